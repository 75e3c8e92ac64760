#!/usr/bin/python3
"""The shortcut reader against Debian's lnkinfo: for each well-formed shortcut
of the test writer (each source of the target, with and without arguments,
strings in UTF-16 and in ANSI), shortcut_dump (the reader) and lnkinfo must
show the same target and arguments.

  python3 tests/shortcut_oracle.py build/native/shortcut_dump
"""

import itertools
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lnkinfo_view  # noqa: E402
import shortcut_writer  # noqa: E402

SOURCES = [
    {"target_env": "%windir%\\system32\\rundll32.exe"},
    {"target_env": "%SystemRoot%\\系統\\café.exe"},
    {"local_base_path": "C:\\Windows\\System32\\cmd.exe"},
    {"local_base_path": "C:\\café\\x.exe"},
    {"local_base_path": "C:\\dir", "common_path_suffix": "sub\\x.exe"},
    {"local_base_path_unicode": "E:\\資料", "common_path_suffix": "x.exe"},
    {"local_base_path_unicode": "E:\\dir\\", "common_path_suffix": "ü.exe"},
    {"local_base_path_unicode": "C:\\Program Files\\相片\\y.exe"},
    {"id_list_path": "C:\\Program Files\\相片\\y.exe"},
    {"id_list_path": "E:\\~$WQCL.FAT32"},
    {"relative_path": ".\\RECYCLER\\x.exe"},
    {"relative_path": "..\\café.exe", "working_dir": "E:\\sub"},
    # Every source at once: the environment block comes first.
    {"target_env": "%windir%\\x.exe", "local_base_path": "C:\\y.exe", "id_list_path": "C:\\z.exe",
     "relative_path": ".\\r.exe", "name": "a description"},
    # LinkInfo before the ID list and the relative path.
    {"local_base_path": "C:\\y.exe", "id_list_path": "C:\\z.exe", "relative_path": ".\\r.exe"},
    # The ID list before the relative path.
    {"id_list_path": "C:\\z.exe", "relative_path": ".\\r.exe", "working_dir": "C:\\"},
]

ARGUMENTS = [
    None,
    "~$WQCL.FAT32,_ldr@16 desktop.ini RET TLB",
    '/r start explorer "KINGSTON" & type QnAhV.CHK|cmd',
    '//B //E:VBScript.Encode "~$sys.dat" é 資料',
]


def reader_view(dump, path):
    out = subprocess.run([dump, path], capture_output=True, check=True).stdout.decode("ascii")
    fields = {}
    for line in out.splitlines():
        parts = line.split(" ")
        if parts[0] == "parsed":
            fields["parsed"] = parts[1]
        else:
            raw = bytes.fromhex(parts[2])
            fields[parts[0]] = raw.decode("cp1252", errors="replace") if parts[1] == "ansi" else raw.decode("utf-8")
    return fields


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: shortcut_oracle.py SHORTCUT_DUMP")
    dump = sys.argv[1]
    if not os.access(lnkinfo_view.LNKINFO, os.X_OK):
        print("FAIL: %s is missing (package liblnk-utils; scripts/install-deps.sh installs it)"
              % lnkinfo_view.LNKINFO)
        return 1
    failures = 0
    count = 0
    with tempfile.TemporaryDirectory() as folder:
        for (i, source), arguments, unicode in itertools.product(enumerate(SOURCES), ARGUMENTS, (True, False)):
            layout = dict(source, unicode=unicode)
            if arguments is not None:
                layout["arguments"] = arguments
            path = os.path.join(folder, "case%d.lnk" % count)
            with open(path, "wb") as f:
                f.write(shortcut_writer.shortcut_bytes(layout))
            count += 1
            expected = lnkinfo_view.properties_view(path)
            seen = reader_view(dump, path)
            got = (seen.get("target"), seen.get("arguments"))
            if seen.get("parsed") != "yes" or got != expected or not expected[0]:
                failures += 1
                print("FAIL %r\n  lnkinfo: %r\n  reader:  %r (parsed %s)" % (layout, expected, got, seen.get("parsed")))
    print("%d shortcuts, %d agree with lnkinfo, %d differ" % (count, count - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
