#!/usr/bin/python3
"""What Debian's lnkinfo (liblnk-utils) shows of a shortcut, taken the way the
Properties dialog takes it: properties_view(path) -> (target, arguments).

The target is the environment-variables block's location, else LinkInfo's
local path (lnkinfo joins the local base path and the common path suffix,
in their Unicode forms where present), else the path of the ID list (the
volume's name, then each file entry's long name, or its short name where no
extension block holds one), else the relative path. ANSI strings are read
as windows-1252, as the test writer writes them.
"""

import subprocess
import sys

LNKINFO = "/usr/bin/lnkinfo"


def _value(line):
    # "\tKey\t\t\t: value": the value is everything after the first ": ".
    return line.partition(": ")[2]


def _fields(output):
    """The fields of lnkinfo's "Link information" section, and the ID list's
    shell items, each a dict of its fields."""
    fields = {}
    items = []
    section = None
    for raw in output.split("\n"):
        line = raw.strip("\t")
        if not raw.startswith("\t"):
            section = raw.rstrip(":") if raw.endswith(":") else section
            continue
        key = line.partition(":")[0].strip()
        if section == "Link information" and ":" in line:
            fields[key] = _value(line)
        elif section == "Link target identifier":
            if key.startswith("Shell item") and not key.startswith("Shell item list"):
                items.append({})
            elif items and ":" in line:
                items[-1].setdefault(key, _value(line))
    return fields, items


def _id_list_path(items):
    """The file-system path of a list of My Computer, a volume and file
    entries; None for any other list."""
    path = None
    for item in items:
        kind = item.get("Item type")
        if kind == "Root folder" and path is None and item.get("Shell folder name") == "My Computer":
            continue
        if kind == "Volume" and path is None:
            path = item.get("Volume name", "")
            continue
        if kind == "File entry" and path is not None:
            name = item.get("Long name") or item.get("Name", "")
            path = path + name if path.endswith("\\") else path + "\\" + name
            continue
        return None
    return path


def properties_view(path):
    result = subprocess.run([LNKINFO, "-c", "windows-1252", path], capture_output=True, check=True)
    output = result.stdout.decode("utf-8")
    fields, items = _fields(output)
    arguments = fields.get("Command line arguments", "")
    for key in ("Environment variables location", "Local path"):
        if fields.get(key):
            return fields[key], arguments
    id_path = _id_list_path(items)
    if id_path:
        return id_path, arguments
    return fields.get("Relative path", ""), arguments


if __name__ == "__main__":
    for name in sys.argv[1:]:
        print(name, properties_view(name))
