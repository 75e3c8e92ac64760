#!/usr/bin/env python3
"""Runs the scenario files in tests/scenarios/ against the real program.

  scenarios.py native PATH/TO/nodrel [-k WORD]     the Linux build on the stand-in
  scenarios.py wine PATH/TO/nodrel.exe [-k WORD]   the Windows build under Wine

Each scenario builds drive trees in a throwaway folder, runs the program with
empty input, and compares exactly: the stdout bytes (Big5; CRLF under Wine),
the entries left on every drive and in the working folder, the command
lines the program sent, and its exit status, 0 unless the scenario says. The folder
is kept when the scenario fails.

Scenario file fields:
  drives        {"E": "removable", ...}; types: removable fixed remote cdrom ramdisk noroot, "empty" (a removable
                drive whose folder does not exist: an empty card-reader slot, or a drive not ready), and
                (natively) "subst:C:\\folder" for a SUBST drive of that Windows folder.
                C is the system drive under Wine (the prefix's own C:); natively it is an empty folder.
  tree          {place: [entry, ...]}; places: a drive letter, "work" (the working folder), "outside" (a folder
                on no drive) and "system" (a folder on the system drive C:: natively in the C drive's folder, under
                Wine a folder of the prefix's drive_c that the run owns).
                An entry is "path" or "path [attrs]", a folder ends in "/", or {"path": ..., "attrs": ...,
                "content": ...}, or a symlink {"path": ..., "link": "<place>:<relative path>", "attrs": ...}.
                A file's content is text ("content", UTF-8; default "x"; or "content_pieces", a list of [text,
                times]: each text that many times, "{n}" in it the count from 1, all joined), or bytes: "content_hex"
                (hex digits),
                "content_utf16" (text as UTF-16LE after its byte-order mark), "shortcut" (a shell link that
                tests/shortcut_writer.py makes from the layout given; every well-formed one is also read by
                Debian's lnkinfo, which must agree with the target line the scenario expects for it), or
                "shell_shortcut" ({"target", "arguments", "working_dir"}: under Wine made by the system's shell,
                IShellLinkW::Save, through tests/wine/mklnk.c; natively the writer makes what it saves: an ID
                list, LinkInfo's local path, the working directory and the arguments).
                Paths are any Unicode text (a line feed too) and become UTF-8 names. A dict entry with
                "repeat": N stands for N entries, "{n}" in its path the count from 1.
                attrs: h hidden, s system, r read-only, u unreadable (needs "unprivileged"). On a link they are
                set on its target (a symlink holds no user attributes of its own; Wine reads them through it),
                which must then not have other attrs of its own.
  deleted       {place: ["path", ...]}: what the run must remove; everything else must stay. The walk that
                compares never follows a link: a link is one entry, and must still point where it did.
  shown_again   {place: ["path", ...]}: entries whose hidden and system attributes the run must clear. Given
                (or with "attributes_kept": true), every entry of the tree that stays, links aside, must then
                have exactly the attributes (h, s, r) the tree gave it, but for those two bits of these.
  stdout        the lines after the five start lines, closing line included; the PAUSE prompt follows.
                Unicode text, encoded to Big5 (code page 950) to compare: write "?" where Big5 lacks a character.
                {"cmd": text, "line": text} is a line that begins with what cmd.exe itself wrote (as it writes
                to a pipe), followed by one of ours.
  commands      the command lines between "echo %SYSTEMDRIVE%" and "PAUSE", compared as Unicode text. Several
                commands may go in one start of cmd.exe, joined with " & "; here each is one item.
  starts        how many of those commands went in each start of cmd.exe, in order, e.g. [1, 1, 3, 2].
                In both lists {"any_order": [...]} is a block whose order is free: Windows lists several
                patterns one after the other, Wine in one sorted list.
  system_shown  the letter in the system drive notice (default "C").
  env           native only: SYSTEMDRIVE (null = unset; default "C:"), NODREL_WINDOWS_DIR, NODREL_SYSTEM_DIR.
  native_only   why the case cannot run under Wine.
  wine_modes    "all", or a list of Wine modes (default ["C.UTF-8/pipes"]); each is a run of its own, on a tree
                of its own. Modes: C.UTF-8/pipes, C.UTF-8/console, C.UTF-8/console-chcp950,
                zh_TW.UTF-8/pipes, zh_TW.UTF-8/console (see tests/wine_executor.py). Natively a scenario runs once.
  com1_canary   true: under Wine COM1 is a canary file of the run's own, which must keep its exact content.
                Natively the stand-in has devices of its own; the file is made and checked all the same.
  unprivileged  run natively as an unprivileged user (root reads any file).
  unlistable    a Windows path ("E:\\H", exact names) of a folder that refuses to be read (natively the stand-in's
                NODREL_STANDIN_UNLISTABLE): it cannot be listed, nor anything inside it looked at; the folder
                itself can.
  locked        folders ("work", a letter, or a folder's Windows path "E:\\H") that nothing may be created in or
                deleted from during the run,
                not even by root: they get the immutable flag (chattr +i). Where that flag cannot be set the
                scenario is skipped, with the reason. "temp": under Wine the folders where GetTempPathW may
                point, so that the program can make no temporary file; natively nothing (the stand-in makes none).
  work_on       a drive letter: the program runs in that drive's root instead of a folder of its own.
  marker_absent paths relative to the working folder that must not exist after the run.
  terminal_modes under Wine, runs more in these TERMINAL_MODES of tests/wine_executor.py: stdin and stdout are a
                terminal, as at a console window. There what the terminal shows is checked, not bytes: the lines
                of console_stdout, exactly, no NUL, and at the end PAUSE's prompt exactly as cmd.exe shows it
                there itself (it writes to a console itself; nothing of it passes through the program).
  console_stdout the lines as a console window shows them, in the form of stdout, when they differ from stdout:
                a console shows every character of a name, except control characters and those that reorder or
                hide text (bidirectional controls, zero-width ones), shown as "?". Default: stdout.
  merge_stderr  true: the program's stderr goes to the same pipe or file as its stdout, so anything of
                cmd.exe's that reached either would come between the lines; they are compared exactly all the
                same. Without it, stderr must be empty, unless the scenario gives "stderr".
  becomes_folder a Windows path ("E:\\H\\x.exe") of a file that turns into a folder holding keep.txt just before
                the start of cmd.exe whose command line names it, after the program has looked at it (a race;
                natively the stand-in does it, under Wine the logging cmd.exe). The folder must stay as it is.
  hangs_at      a Windows path ("E:\\H\\x.exe"): the start of cmd.exe whose command line names it in double quotes
                runs only the commands before the first one that names it, and then never ends (natively the
                stand-in does it, under Wine the logging cmd.exe). The program must end that start at its time limit
                (kTimeLimitSeconds in platform/interpreter.h; natively NODREL_STANDIN_TIME_LIMIT shortens it to
                NATIVE_TIME_LIMIT seconds); the run is then allowed that much longer.
  pulled_at     a Windows path ("E:\\boot.cmd"): just before the start of cmd.exe whose command line names it in
                double quotes, its drive's folder is moved aside to "<folder>-pulled", as a stick pulled out
                (natively the stand-in does it, under Wine the logging cmd.exe). The entries the tree and
                "deleted" leave on that drive are then checked there, and the drive's folder must not exist.
  swapped_at    the same, and an empty folder, another volume, takes the drive's place; it must stay empty.
  cannot_stop   with hangs_at, natively only: the start cannot be ended (as when TerminateProcess fails), and the
                program must go on without it.
  pulled_after_look a Windows path ("E:\\H\\a.exe"), natively only: the drive is pulled out (as for pulled_at)
                right after the program's look at that file to learn whether its del removed it.
  not_started_at a Windows path, natively only: the start of cmd.exe whose command line names it in double quotes
                cannot be made (the stand-in fails it with error 1450, as CreateProcessW may); nothing of it runs.
  command_not_started a command the program runs alone ("echo %SYSTEMDRIVE%", "PAUSE"), natively only: its start
                cannot be made, as with not_started_at.
  no_look_below a Windows path ("E:\\d") of a link on a drive: the program must look at nothing through it. Natively
                no path the stand-in's looks were given (NODREL_STANDIN_LOOKS) lies below it; under Wine nothing in
                the folder the link points to is opened or read (inotify).
  stuck_work_file {"name": "file.txt", "after_start": N}: once the N-th start of cmd.exe has ended (counted from 1,
                "echo %SYSTEMDRIVE%" included), the file of that name in the working folder is made read-only
                (made first where missing), so that it cannot be deleted, as a scanner holding it would keep it
                (natively the stand-in, under Wine the logging cmd.exe). It must be left in the working folder.

  logon         the computer's logon entries: Run and RunOnce values, each {"key": "HKCU\\Software\\Microsoft\\
                Windows\\CurrentVersion\\Run" (or HKLM's, or HKLM\\Software\\WOW6432Node\\... for the 32-bit view,
                RunOnce alike), "name": ..., "type": "REG_SZ" (default) or "REG_EXPAND_SZ", and "data" (text) or
                "data_pieces" (as content_pieces)}. Natively the stand-in reads them from a file that
                NODREL_STANDIN_REGISTRY names; under Wine they are written into the prefix's registry (reg import,
                /reg:64, and /reg:32 for the 32-bit view), and every Run and RunOnce key is emptied before and after.
                The user's profile is C:\\users\\root and ProgramData C:\\ProgramData in both runs (natively
                USERPROFILE and ProgramData), so the Startup folders lie below them as Windows puts them.
                A tree place "computer" is the system drive C:'s root (natively the C drive's folder, which the
                scenario must map; under Wine the prefix's drive_c): its entries are made before the run, must be
                there unchanged after it (content and attributes: nothing on the computer is changed), and are
                removed then.

  args          the program's arguments (no blanks in them); default none.
  status        the exit status the run must end with; default 0.
  no_scan       true: the run must not scan: "stdout" is then the whole of stdout (no start lines, no PAUSE
                prompt after), and no command may reach cmd.exe (the transcript, or the logger's log, is empty).
                "commands" and "starts" are not given.
  stderr        the lines of stderr, exactly (Big5), when the run must write there.

Options: -k WORD runs only the scenarios whose file name holds WORD; -m MODE only that Wine mode of each.
"""

import glob
import json
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)  # wine_executor, imported only for the Wine run
SCENARIO_DIR = os.path.join(HERE, "scenarios")
# The stand-in's PAUSE prompt, as the program passes on what cmd.exe /u writes to a pipe: in Big5. Under
# Wine each mode's is measured.
PAUSE_PROMPT = b"Press any key to continue... "
START_LINES = [
    "Nodrel v1.6(20091104) 正在執行.",
    "清除隨身碟上的 autorun 類惡意程式。",
    "您的系統磁碟是 {}:\\",
    "系統磁碟將不會被掃描",
    "正在搜尋可移除式磁碟....",
]
ATTR_BITS = {"r": 0x1, "h": 0x2, "s": 0x4}
UNPRIVILEGED_ID = 65534
# How long a run may take, beyond the time limit of a start that never ends.
RUN_TIMEOUT = 60
# The stand-in's time limit for a start in the scenarios that hang one, in place of the program's.
NATIVE_TIME_LIMIT = 2


def interpreter_time_limit():
    """The program's time limit of a start of cmd.exe, in seconds, as platform/interpreter.h sets it."""
    with open(os.path.join(HERE, "..", "platform", "interpreter.h"), encoding="utf-8") as f:
        found = re.search(r"\bkTimeLimitSeconds = ([0-9]+);", f.read())
    if found is None:
        raise ValueError("platform/interpreter.h sets no kTimeLimitSeconds")
    return int(found.group(1))


def shell_shortcut_layout(fields):
    """The writer's layout of what IShellLinkW saves for a local target: an ID list, LinkInfo's local path, and
    the working directory and arguments where given, each string's count with its terminating NUL."""
    layout = {"id_list_path": fields["target"], "local_base_path": fields["target"], "strings_with_nul": True}
    for key in ("arguments", "working_dir"):
        if key in fields:
            layout[key] = fields[key]
    return layout


def file_content(raw):
    """The bytes of a file entry given as a dict."""
    kinds = [k for k in ("content", "content_hex", "content_utf16", "content_pieces", "shortcut", "shell_shortcut")
             if k in raw]
    if len(kinds) > 1:
        raise ValueError(f"entry {raw['path']!r}: give one of {kinds}")
    if "content_hex" in raw:
        return bytes.fromhex(raw["content_hex"])
    if "content_utf16" in raw:
        return b"\xff\xfe" + raw["content_utf16"].encode("utf-16-le")
    if "content_pieces" in raw:
        return "".join(text.replace("{n}", str(n)) for text, times in raw["content_pieces"]
                       for n in range(1, times + 1)).encode("utf-8")
    if "shortcut" in raw or "shell_shortcut" in raw:
        from shortcut_writer import shortcut_bytes
        return shortcut_bytes(raw.get("shortcut") or shell_shortcut_layout(raw["shell_shortcut"]))
    return raw.get("content", "x").encode("utf-8")


class Entry:
    """One tree entry: path (a folder's ends in "/"), attrs, content, and link ("place:relative path" or None)."""

    def __init__(self, raw):
        self.link = None
        self.content = b"x"
        self.shortcut = None  # the writer's layout of a shortcut
        self.shell_shortcut = None  # the shell's fields of a shortcut made by IShellLinkW under Wine
        if isinstance(raw, dict):
            self.path, self.attrs = raw["path"], raw.get("attrs", "")
            self.content = file_content(raw)
            self.link = raw.get("link")
            self.shortcut = raw.get("shortcut")
            self.shell_shortcut = raw.get("shell_shortcut")
        else:
            self.path, self.attrs = raw, ""
            if raw.endswith("]") and " [" in raw:
                self.path, self.attrs = raw[:-1].rsplit(" [", 1)
        if self.link is not None and self.path.endswith("/"):
            raise ValueError(f"link {self.path!r}: a link's path has no trailing /")
        unknown = set(self.attrs) - set("hsru")
        if unknown:
            raise ValueError(f"entry {self.path!r}: unknown attrs {''.join(sorted(unknown))}")


def link_target(link, places):
    """The host path that "<place>:<relative path>" names."""
    place, colon, relative = link.partition(":")
    if not colon or place not in places:
        raise ValueError(f"link target {link!r}: the place must be one of {sorted(places)}")
    return os.path.join(places[place], relative)


def build_trees(tree, places):
    """Creates every place's entries: files and folders, then links, then attributes (innermost first, so that
    a read-only folder is filled before it is locked). Returns {host path of each link: its target}."""
    made = []  # (host path, attrs) in creation order
    links = {}
    for key in tree:
        os.makedirs(places[key], exist_ok=True)
    for key, entries in tree.items():
        for entry in map(Entry, entries):
            host = os.path.join(places[key], entry.path.rstrip("/"))
            if entry.link is not None:
                continue
            if entry.path.endswith("/"):
                os.makedirs(host, exist_ok=True)
            else:
                os.makedirs(os.path.dirname(host), exist_ok=True)
                with open(host, "wb") as f:
                    f.write(entry.content)
            made.append((host, entry.attrs))
    for key, entries in tree.items():
        for entry in map(Entry, entries):
            if entry.link is None:
                continue
            host = os.path.join(places[key], entry.path)
            os.makedirs(os.path.dirname(host), exist_ok=True)
            links[host] = link_target(entry.link, places)
            os.symlink(links[host], host)
            made.append((host, entry.attrs))
    # Attributes land on the real entry; a link's go to its target. One entry, one set of attrs.
    wanted = {}
    for host, attrs in made:
        real = os.path.realpath(host)
        if attrs and wanted.get(real, attrs) != attrs:
            raise ValueError(f"{host}: attrs {attrs!r} differ from the {wanted[real]!r} of the entry it leads to")
        if attrs:
            if not os.path.lexists(real):
                raise ValueError(f"{host}: attrs on a link whose target does not exist")
            wanted[real] = attrs
    for real, attrs in sorted(wanted.items(), key=lambda item: -item[0].count(os.sep)):
        bits = sum(ATTR_BITS[a] for a in attrs if a in ATTR_BITS)
        if bits:
            os.setxattr(real, "user.DOSATTRIB", b"0x%x" % bits)
        if "r" in attrs:
            os.chmod(real, 0o444)
        if "u" in attrs:
            os.chmod(real, 0o000)
    return links


def build_tree(folder, entries, places=None):
    """Creates one folder's entries (scripts/demo.py builds its stick so); links name places as build_trees."""
    return build_trees({"": entries}, dict(places or {}, **{"": folder}))


def entries_left(folder):
    """Every entry under folder, folders ending in "/"; a link is an entry of its own, never followed."""
    left = set()
    for top, dirs, files in os.walk(folder):
        rel = os.path.relpath(top, folder)
        prefix = "" if rel == "." else rel + "/"
        left.update(prefix + d + ("" if os.path.islink(os.path.join(top, d)) else "/") for d in dirs)
        left.update(prefix + f for f in files)
    return left


def expected_left(entries, deleted):
    return {Entry(e).path for e in entries} - set(deleted)


def any_slot(command):
    """A numbered work file of step 3 ("dir_3.txt") with its number as "#": which folder of a listing gets
    which work file follows the listing's order, which is free in an any_order block."""
    return re.sub(r"\bdir_[0-9]+\.txt\b", r"dir_#.txt", command) if isinstance(command, str) else command


def matches(expected, actual):
    """expected: items and {"any_order": [...]} blocks; actual: a flat list. In a block, "dir_#.txt" stands
    for a work file of any number."""
    pos = 0
    for item in expected:
        if isinstance(item, dict):
            block = item["any_order"]
            got = actual[pos:pos + len(block)]
            if any(isinstance(x, str) and "_#." in x for x in block):
                got = [any_slot(x) for x in got]
            if sorted(got) != sorted(block):
                return False
            pos += len(block)
        else:
            if pos >= len(actual) or actual[pos] != item:
                return False
            pos += 1
    return pos == len(actual)


def flatten_lines(expected):
    """The expected stdout lines in order, any_order blocks opened, a {"cmd", "line"} item as its line."""
    out = []
    for item in expected:
        if isinstance(item, dict) and "any_order" in item:
            out.extend(flatten_lines(item["any_order"]))
        else:
            out.append(item["line"] if isinstance(item, dict) else item)
    return out


def flatten(expected):
    out = []
    for item in expected:
        out.extend(item["any_order"] if isinstance(item, dict) else [item])
    return out


def interpreter_text(text):
    """What cmd.exe writes of its own, as the program passes it on to a pipe: in Big5, "?" where Big5 lacks a
    character."""
    return text.encode("cp950", errors="replace")


def stdout_line(item):
    """The bytes of one expected stdout line (a str or {"cmd": ..., "line": ...}), or an any_order block."""
    if isinstance(item, str):
        return big5(item)
    if "any_order" in item:
        return {"any_order": [stdout_line(x) for x in item["any_order"]]}
    return interpreter_text(item["cmd"]) + big5(item["line"])


def becomes_folder(scn):
    """(place, relative path) of the scenario's file that turns into a folder, or None."""
    if "becomes_folder" not in scn:
        return None
    path = scn["becomes_folder"]
    return path[0], path[3:].replace("\\", "/")


def expected_stdout_lines(scn):
    start = [line.format(scn.get("system_shown", "C")) if "{}" in line else line for line in START_LINES]
    # A start of "echo %SYSTEMDRIVE%" that could not be made says so before the system drive's notice.
    if scn.get("command_not_started") == "echo %SYSTEMDRIVE%":
        start.insert(2, NOT_STARTED_LINE)
    return start + scn["stdout"]


# The line of a start of cmd.exe that the system refused (the stand-in's error 1450).
NOT_STARTED_LINE = "\u7121\u6cd5\u555f\u52d5\u547d\u4ee4\u76f4\u8b6f\u5668 cmd.exe\uff08\u932f\u8aa4 1450\uff09" \
    "\uff0c\u9019\u4e00\u6279\u547d\u4ee4\u6c92\u6709\u57f7\u884c\u3002"


def commands_around(scn):
    """The commands before and after a scenario's own: "echo %SYSTEMDRIVE%" and "PAUSE", but for one whose start
    could not be made."""
    before = [] if scn.get("command_not_started") == "echo %SYSTEMDRIVE%" else ["echo %SYSTEMDRIVE%"]
    after = [] if scn.get("command_not_started") == "PAUSE" else ["PAUSE"]
    return before, after


def split_stdout(data, newline):
    """Splits the program's bytes into lines; returns (lines, rest after the last newline)."""
    parts = data.split(newline)
    return parts[:-1], parts[-1]


def big5(line):
    try:
        return line.encode("cp950")
    except UnicodeEncodeError as error:
        raise ValueError(f"expected stdout line {line!r} holds a character Big5 lacks: write '?' for it "
                         f"({error})")


def read_transcript(path):
    """The command lines of a transcript: UTF-8 lines, each ended by a line feed (bytes that are not UTF-8
    kept as surrogates, so that they show in a report)."""
    with open(path, "rb") as f:
        lines = f.read().decode("utf-8", errors="surrogateescape").split("\n")
    if lines[-1] == "":
        lines.pop()
    return lines


CHAIN_JOIN = " & "


def split_start(line):
    """The commands of one start of cmd.exe: its command line split at " & " outside double quotes."""
    commands, quoted, start, i = [], False, 0, 0
    while i < len(line):
        if line[i] == '"':
            quoted = not quoted
        elif not quoted and line.startswith(CHAIN_JOIN, i):
            commands.append(line[start:i])
            i += len(CHAIN_JOIN)
            start = i
            continue
        i += 1
    commands.append(line[start:])
    return commands


EMPTY_SLOT = "empty"


def drive_entry(letter, kind, folder):
    """One entry of NODREL_DRIVES: "E=removable:/folder", or "S=subst:C:\\folder" as given; an empty slot is a
    removable drive whose folder is never made."""
    if kind == EMPTY_SLOT:
        kind = "removable"
    return "%s=%s" % (letter, kind) if kind.startswith("subst:") else "%s=%s:%s" % (letter, kind, folder)


def looks_record(transcript):
    """The stand-in's record of looks, beside the transcript."""
    return os.path.join(os.path.dirname(transcript), "looks.txt")


def stuck_after(scn):
    """The scenario's stuck_work_file as "<n>:<name>", as the stand-in and the logging cmd.exe take it."""
    stuck = scn["stuck_work_file"]
    return "%d:%s" % (stuck["after_start"], stuck["name"])


# Scenario fields that give the stand-in a Windows path, and the variable each goes to.
STANDIN_PATH_FIELDS = {
    "unlistable": "NODREL_STANDIN_UNLISTABLE",
    "becomes_folder": "NODREL_STANDIN_BECOMES_FOLDER",
    "pulled_at": "NODREL_STANDIN_PULLED_AT",
    "swapped_at": "NODREL_STANDIN_SWAPPED_AT",
    "pulled_after_look": "NODREL_STANDIN_PULLED_AFTER_LOOK",
    "not_started_at": "NODREL_STANDIN_NOT_STARTED_AT",
    "command_not_started": "NODREL_STANDIN_NOT_STARTED_COMMAND",
}


# Where the user's profile and ProgramData lie in both runs (under Wine, run as root, the prefix's own).
PROFILE = "C:\\users\\root"
PROGRAM_DATA = "C:\\ProgramData"
REGISTRY_TYPES = ("REG_SZ", "REG_EXPAND_SZ")


def logon_values(scn):
    """The scenario's Run values as (key, type, name, text)."""
    values = []
    for raw in scn.get("logon", []):
        kind = raw.get("type", "REG_SZ")
        if kind not in REGISTRY_TYPES:
            raise ValueError("logon value %r: type must be one of %s" % (raw["name"], REGISTRY_TYPES))
        if "data_pieces" in raw:
            data = "".join(text.replace("{n}", str(n)) for text, times in raw["data_pieces"]
                           for n in range(1, times + 1))
        else:
            data = raw["data"]
        values.append((raw["key"], kind, raw["name"], data))
    return values


def standin_registry(values, path):
    """Writes the stand-in's registry file: a value a line, its fields parted by tabs."""
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for value in values:
            if any("\t" in field or "\n" in field for field in value):
                raise ValueError("logon value %r: no tab or line end in the stand-in's registry" % (value[2],))
            f.write("\t".join(value) + "\n")


class NativeExecutor:
    def __init__(self, exe):
        self.exe = os.path.abspath(exe)
        self.newline = b"\n"

    def pause_prompt(self, mode):
        return PAUSE_PROMPT

    def system_folder(self, scratch, run_id):
        """A folder on the system drive C:, in the C drive's folder of the scenario."""
        return os.path.join(scratch, "C", "system-files")

    def computer_folder(self, scratch, drives):
        """The system drive's root: the C drive's folder, which the scenario must map."""
        if "C" not in drives:
            raise ValueError("a tree of \"computer\" needs the drive C")
        return drives["C"][1]

    def release_system_folder(self, folder):
        pass

    def run(self, scn, drives, workdir, transcript, mode, canary):
        env = {k: v for k, v in os.environ.items()
               if k not in ("SYSTEMDRIVE", "NODREL_WINDOWS_DIR", "NODREL_SYSTEM_DIR")}
        env["NODREL_DRIVES"] = ";".join(drive_entry(l, t, p) for l, (t, p) in sorted(drives.items()))
        env["NODREL_TRANSCRIPT"] = transcript
        env["USERPROFILE"] = PROFILE
        env["ProgramData"] = PROGRAM_DATA
        registry = os.path.join(os.path.dirname(transcript), "registry.txt")
        standin_registry(logon_values(scn), registry)
        env["NODREL_STANDIN_REGISTRY"] = registry
        settings = scn.get("env", {})
        system_drive = settings.get("SYSTEMDRIVE", "C:")
        if system_drive is not None:
            env["SYSTEMDRIVE"] = system_drive
        for name in ("NODREL_WINDOWS_DIR", "NODREL_SYSTEM_DIR"):
            if name in settings:
                env[name] = settings[name]
        command = [self.exe] + list(scn.get("args", []))
        if scn.get("unprivileged") and os.geteuid() == 0:
            command = ["setpriv", "--reuid=%d" % UNPRIVILEGED_ID, "--regid=%d" % UNPRIVILEGED_ID,
                       "--clear-groups"] + command
        for field, variable in STANDIN_PATH_FIELDS.items():
            if field in scn:
                env[variable] = scn[field]
        if "stuck_work_file" in scn:
            env["NODREL_STANDIN_STUCK_AFTER"] = stuck_after(scn)
        if "no_look_below" in scn:
            env["NODREL_STANDIN_LOOKS"] = looks_record(transcript)
        timeout = RUN_TIMEOUT
        if "hangs_at" in scn:
            env["NODREL_STANDIN_HANGS_AT"] = scn["hangs_at"]
            env["NODREL_STANDIN_TIME_LIMIT"] = str(NATIVE_TIME_LIMIT)
            timeout += NATIVE_TIME_LIMIT
            if scn.get("cannot_stop"):
                env["NODREL_STANDIN_CANNOT_STOP"] = "1"
        proc = subprocess.run(command, cwd=workdir, env=env, input=b"", stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT if scn.get("merge_stderr") else subprocess.PIPE,
                              timeout=timeout)
        return proc.stdout, read_transcript(transcript), proc.returncode, proc.stderr or b""

    def leftover_captures(self):
        """The stand-in hands the interpreter's output over in memory: it makes no temporary files."""
        return []

    def temp_folders(self):
        """The stand-in makes no temporary file: there is no folder of them to lock."""
        return []

    def close(self):
        pass


def shell_shortcuts(scn):
    """(Windows path, target, arguments, working directory) of each shortcut the shell makes under Wine."""
    made = []
    for place, entries in scn.get("tree", {}).items():
        for raw in entries:
            if isinstance(raw, dict) and "shell_shortcut" in raw:
                if len(place) != 1:
                    raise ValueError("a shell_shortcut lies on a drive, not in %r" % place)
                fields = raw["shell_shortcut"]
                made.append(("%s:\\%s" % (place, raw["path"].replace("/", "\\")), fields["target"],
                             fields.get("arguments"), fields.get("working_dir")))
    return made


class WineRun:
    """nodrel.exe under Wine; the prefix's own C: is the system drive, whatever folder C has here."""

    def __init__(self, exe, scratch):
        from wine_executor import WineExecutor
        self.wine = WineExecutor(exe, scratch)
        self.newline = b"\r\n"

    def pause_prompt(self, mode):
        if mode.endswith("/terminal"):
            return self.wine.pause_prompt(mode)  # as the terminal shows it
        # cmd.exe /u writes it in UTF-16LE; the program passes it on in Big5 (stdout is a pipe or a file).
        return interpreter_text(self.wine.pause_prompt(mode).decode("utf-16-le"))

    def system_folder(self, scratch, run_id):
        """A folder of the prefix's drive_c that only this run uses, so that links into it point at C:."""
        folder = os.path.join(self.wine.system_folder(), run_id)
        shutil.rmtree(folder, ignore_errors=True)
        return folder

    def release_system_folder(self, folder):
        shutil.rmtree(folder, ignore_errors=True)

    def computer_folder(self, scratch, drives):
        """The system drive's root: the prefix's drive_c."""
        return os.path.join(str(self.wine.prefix), "drive_c")

    def run(self, scn, drives, workdir, transcript, mode, canary):
        for native in ("cannot_stop", "pulled_after_look", "not_started_at", "command_not_started"):
            if scn.get(native):
                raise ValueError("%s runs natively only: give the scenario a native_only reason" % native)
        timeout = RUN_TIMEOUT + (interpreter_time_limit() if "hangs_at" in scn else 0)
        result = self.wine.run(drives, workdir, mode=mode, com1=canary, becomes_folder=scn.get("becomes_folder"),
                               merge_stderr=bool(scn.get("merge_stderr")) and not mode.endswith("/terminal"),
                               hangs_at=scn.get("hangs_at"), timeout=timeout, arguments=scn.get("args", ()),
                               shell_shortcuts=shell_shortcuts(scn), pulled_at=scn.get("pulled_at"),
                               swapped_at=scn.get("swapped_at"), logon=logon_values(scn),
                               stuck_after=stuck_after(scn) if "stuck_work_file" in scn else None)
        if self.wine.logger_retries:
            print("note: Wine failed to start cmd-real.exe %d time(s) in this run; the logger tried again" %
                  self.wine.logger_retries)
        return result + (self.wine.last_returncode, self.wine.last_stderr)

    def leftover_captures(self):
        """Files in which the program caught what cmd.exe wrote and that are still there: each must go with the
        last handle to it. Searched where GetTempPathW may point: the users' folders (Wine 8: C:\\users\\root\\Temp)
        and the Windows folder's temp."""
        drive_c = os.path.join(str(self.wine.prefix), "drive_c")
        found = glob.glob(os.path.join(drive_c, "users", "**", "nodrel-*"), recursive=True)
        return sorted(found + glob.glob(os.path.join(drive_c, "windows", "temp", "nodrel-*")))

    def temp_folders(self):
        """The folders where GetTempPathW may point: each user's Temp (Wine 8: C:\\users\\root\\Temp, also under
        AppData\\Local) and the Windows folder's temp, those that exist."""
        drive_c = os.path.join(str(self.wine.prefix), "drive_c")
        found = glob.glob(os.path.join(drive_c, "users", "*", "Temp"))
        found += glob.glob(os.path.join(drive_c, "users", "*", "AppData", "Local", "Temp"))
        found += glob.glob(os.path.join(drive_c, "windows", "temp"))
        if not found:
            raise ValueError("the Wine prefix has no temporary folder to lock")
        return sorted(found)

    def close(self):
        self.wine.close()


def hand_over(folder):
    """Gives the scenario folder to the unprivileged user."""
    os.chmod(os.path.dirname(folder), 0o755)
    os.chmod(folder, 0o755)
    for top, dirs, files in os.walk(folder):
        for name in dirs + files:
            os.lchown(os.path.join(top, name), UNPRIVILEGED_ID, UNPRIVILEGED_ID)
        os.lchown(top, UNPRIVILEGED_ID, UNPRIVILEGED_ID)


def locked_folder(key, workdir, drives):
    """The host folder of a "locked" item: "work", a drive letter, or a folder's Windows path ("E:\\H")."""
    if key == "work":
        return workdir
    if len(key) > 3 and key[1:3] == ":\\":
        return os.path.join(drives[key[0]][1], *key[3:].split("\\"))
    return drives[key][1]


class OpenWatch:
    """inotify on one folder: what in it was opened or read (its own name "" for the folder itself)."""
    IN_ACCESS, IN_OPEN, IN_NONBLOCK, IN_CLOEXEC = 0x1, 0x20, 0o4000, 0o2000000

    def __init__(self, folder):
        import ctypes
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(self.IN_NONBLOCK | self.IN_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, folder.encode(), self.IN_OPEN | self.IN_ACCESS) < 0:
            raise OSError(ctypes.get_errno(), "inotify on %s" % folder)

    def opened(self):
        """The names opened or read since the watch began; the watch ends."""
        names = set()
        data = b""
        try:
            while True:
                data += os.read(self.fd, 65536)
        except BlockingIOError:
            pass
        finally:
            os.close(self.fd)
        at = 0
        while at + 16 <= len(data):
            length = int.from_bytes(data[at + 12:at + 16], "little")
            names.add(data[at + 16:at + 16 + length].rstrip(b"\0").decode("utf-8", errors="replace"))
            at += 16 + length
        return names


def link_host_target(scn, places, links):
    """The host folder that the scenario's no_look_below link points to."""
    path = scn["no_look_below"]
    host = os.path.join(places[path[0]], *path[3:].split("\\"))
    if host not in links:
        raise ValueError("no_look_below %r names no link of the tree" % path)
    return links[host]


def looks_below(record, path):
    """The paths in the stand-in's record of looks that lie below path (case aside)."""
    if not os.path.exists(record):
        return []
    prefix = path.upper().rstrip("\\") + "\\"
    with open(record, encoding="utf-8", errors="surrogateescape") as f:
        return [line for line in f.read().split("\n") if line.upper().startswith(prefix)]


class Skip(Exception):
    """The scenario cannot run here; the message says why."""


def pulled_drive(scn):
    """The letter of the drive pulled out or swapped during the run, or None."""
    path = scn.get("pulled_at") or scn.get("swapped_at") or scn.get("pulled_after_look")
    return None if path is None else path[0].upper()


def check_files(scn, tree, drives, places):
    """Problems with the entries left on every drive and in the working folder."""
    problems = []
    pulled = pulled_drive(scn)
    if pulled is not None:
        folder = places[pulled]
        if not os.path.isdir(folder + "-pulled"):
            problems.append("%s: its folder was not moved aside to %s-pulled" % (pulled, folder))
        elif "swapped_at" in scn:
            if not os.path.isdir(folder) or os.listdir(folder):
                problems.append("%s: the volume put in its place is %s" % (
                    pulled, "gone" if not os.path.isdir(folder) else "not empty: %s" % sorted(os.listdir(folder))))
        elif os.path.lexists(folder):
            problems.append("%s: a folder is back where the drive was pulled out" % pulled)
    for letter, (kind, folder) in sorted(drives.items()):
        if kind == EMPTY_SLOT and os.path.lexists(folder):
            problems.append("%s: the empty slot's folder %s was made" % (letter, folder))
    deleted = scn.get("deleted", {})
    # Every drive, and the working folder (the program must leave no work file there) unless it is a drive's.
    compared = set(tree) | set(drives) | ({"work"} if "work_on" not in scn else set())
    # The computer's entries are checked by check_computer: its drive holds much more.
    for key in sorted((compared & set(places)) - {"computer"}):
        folder = places[key]
        if key == "C" and key not in tree:
            continue
        want_left = expected_left(tree.get(key, []), deleted.get(key, []))
        if key == "work" and "stuck_work_file" in scn:
            want_left.add(scn["stuck_work_file"]["name"])
        swapped = becomes_folder(scn)
        if swapped is not None and swapped[0] == key:
            want_left = (want_left - {swapped[1]}) | {swapped[1] + "/", swapped[1] + "/keep.txt"}
        got_left = entries_left(folder + "-pulled" if key == pulled else folder)
        if want_left != got_left:
            problems.append("%s: entries differ; missing %s, unexpected %s" % (
                key, sorted(want_left - got_left), sorted(got_left - want_left)))
    if "shown_again" in scn or scn.get("attributes_kept"):
        problems += check_attributes(scn, tree, places, pulled)
    swapped = becomes_folder(scn)
    if swapped is not None:
        keep = os.path.join(places[swapped[0]], swapped[1], "keep.txt")
        if not os.path.isfile(keep) or open(keep, "rb").read() != b"keep":
            problems.append("%s is not the folder the race made, holding keep.txt" % scn["becomes_folder"])
    return problems


def attribute_bits(host):
    """The read-only, hidden and system bits of an entry as Wine keeps them (user.DOSATTRIB)."""
    try:
        return parse_dosattrib(os.getxattr(host, "user.DOSATTRIB", follow_symlinks=False)) & 0x7
    except OSError:
        return 0


def parse_dosattrib(value):
    text = value.decode("ascii", errors="replace").strip('"\0 \t')
    try:
        return int(text, 16) if text.lower().startswith("0x") else int(text or "0")
    except ValueError:
        return 0


def check_attributes(scn, tree, places, pulled):
    """Problems with the attributes of the entries the tree made and the run left."""
    problems = []
    deleted = scn.get("deleted", {})
    shown = {(key, path.rstrip("/")) for key, paths in scn.get("shown_again", {}).items() for path in paths}
    for key, entries in tree.items():
        for entry in map(Entry, entries):
            if entry.link is not None or entry.path in deleted.get(key, []):
                continue
            rel = entry.path.rstrip("/")
            host = os.path.join(places[key] + ("-pulled" if key == pulled else ""), rel)
            want = sum(ATTR_BITS[a] for a in entry.attrs if a in ATTR_BITS)
            if (key, rel) in shown:
                want &= ~0x6
            got = attribute_bits(host)
            if got != want:
                problems.append("%s:\\%s has attributes 0x%x, not 0x%x" % (key, rel.replace("/", "\\"), got, want))
    for key, rel in sorted(shown - {(k, Entry(e).path.rstrip("/")) for k, es in tree.items() for e in es}):
        problems.append("shown_again names %s:%s, which the tree does not make" % (key, rel))
    return problems


# Writer layout keys that make a shortcut malformed on purpose: lnkinfo is no judge of those.
MALFORMED_SHORTCUT = ("cut_at", "header_size", "link_info_size_past_end", "string_count_past_end")
TARGET_LINE = "  \u76ee\u6a19: "  # "  目標: ", the line after a shortcut's "found" line
FOUND = "\u627e\u5230 "  # "找到 "
SHOWN_CHARACTERS = 300  # a target line shows this many characters, then "…"


def check_shortcuts(scn, tree, places):
    """Every well-formed shortcut in a drive's root, as the run left it, read by Debian's lnkinfo: the line
    after its "found" line must show lnkinfo's target and arguments."""
    from lnkinfo_view import properties_view
    problems = []
    expected = flatten_lines(scn["stdout"])
    for key, entries in tree.items():
        for raw in entries:
            if not isinstance(raw, dict) or ("shortcut" not in raw and "shell_shortcut" not in raw):
                continue
            if any(k in raw.get("shortcut", {}) for k in MALFORMED_SHORTCUT) or "/" in raw["path"]:
                continue
            if not os.path.lexists(os.path.join(places[key], raw["path"])):
                continue  # gone: deleted as the scenario says, or the comparison of entries says so
            target, arguments = properties_view(os.path.join(places[key], raw["path"]))
            shown = target + (" " + arguments if arguments else "")
            line = TARGET_LINE + (shown if len(shown) <= SHOWN_CHARACTERS else shown[:SHOWN_CHARACTERS] + "\u2026")
            found = "%s%s:\\%s" % (FOUND, key, raw["path"])
            at = expected.index(found) if found in expected else None
            if at is None or at + 1 >= len(expected) or expected[at + 1] != line:
                problems.append("lnkinfo reads %s:\\%s as %r; the scenario does not expect that line after "
                                "its found line" % (key, raw["path"], line))
    return problems


def console_line(item):
    """The text of one expected line as a console shows it (a str or {"cmd": ..., "line": ...}), or an any_order
    block."""
    if isinstance(item, str):
        return item
    if "any_order" in item:
        return {"any_order": [console_line(x) for x in item["any_order"]]}
    return item["cmd"] + item["line"]


def expected_console_lines(scn):
    start = [line.format(scn.get("system_shown", "C")) if "{}" in line else line for line in START_LINES]
    return [console_line(x) for x in start + scn.get("console_stdout", scn["stdout"])]


def check_terminal(scn, shown, lines, rest, prompt):
    """Problems with what a terminal showed of a run (UTF-8 text): the program's lines, every character as
    expected, then PAUSE's prompt as cmd.exe itself shows it there."""
    problems = []
    if b"\0" in shown:
        problems.append("the terminal shows NUL bytes")
    want = expected_console_lines(scn)
    got = [line.decode("utf-8", errors="backslashreplace") for line in lines]
    if not matches(want, got):
        problems.append("the terminal shows other lines:\n" + diff_text(flatten(want), got, None, None))
    if rest != prompt:
        problems.append("after the last line the terminal shows %r, not PAUSE's prompt as cmd.exe shows it "
                        "there: %r" % (rest, prompt))
    return problems


def check_stderr(scn, stderr, newline, mode):
    """Problems with the program's own stderr (not merged into stdout): empty, or the scenario's lines."""
    if scn.get("merge_stderr") or (mode is not None and mode.endswith("/terminal")):
        return []
    want = [big5(line) + newline for line in scn.get("stderr", [])]
    if stderr == b"".join(want):
        return []
    return ["stderr differs: want %r\n   got  %r" % (b"".join(want).decode("cp950", errors="replace"),
                                                     stderr.decode("cp950", errors="replace"))]


def check_no_scan(scn, stdout, stderr, commands, newline):
    """Problems with a run that must not scan: stdout and stderr exactly the scenario's lines, nothing more,
    and no command sent to cmd.exe."""
    problems = []
    for name, got in (("stdout", stdout), ("stderr", stderr)):
        want = b"".join(big5(line) + newline for line in scn.get(name, []))
        if got != want:
            problems.append("%s differs: want %r\n   got  %r" % (name, want.decode("cp950", errors="replace"),
                                                               got.decode("cp950", errors="replace")))
    if commands:
        problems.append("commands were sent to cmd.exe: %r" % commands)
    return problems


def run_scenario(executor, scn, scratch, mode=None, run_id="run"):
    """Builds the scenario's trees under scratch, runs the program once (in the Wine mode), and returns the
    list of problems found. The system place may lie outside scratch: it is released only when all is well."""
    drives = {}
    for letter, kind in scn["drives"].items():
        drives[letter] = (kind, os.path.join(scratch, letter))
        if not kind.startswith("subst:") and kind != EMPTY_SLOT:
            os.makedirs(drives[letter][1], exist_ok=True)
    workdir = drives[scn["work_on"]][1] if "work_on" in scn else os.path.join(scratch, "work")
    places = {letter: folder for letter, (kind, folder) in drives.items()
              if not kind.startswith("subst:") and kind != EMPTY_SLOT}
    places.update(work=workdir, outside=os.path.join(scratch, "outside"),
                  system=executor.system_folder(scratch, run_id))
    tree = scn.get("tree", {})
    made_on_computer = []
    if "computer" in tree:
        places["computer"] = executor.computer_folder(scratch, drives)
        made_on_computer = new_entries(places["computer"], tree["computer"])
    unknown = set(tree) - set(places)
    if unknown:
        raise ValueError(f"tree names unknown places {sorted(unknown)}")
    try:
        links = build_trees(tree, places)
        os.makedirs(workdir, exist_ok=True)
        problems = check_run(executor, scn, scratch, mode, run_id, drives, workdir, places, tree, links)
        return problems + check_computer(tree, places)
    finally:
        remove_entries(made_on_computer)


def new_entries(folder, entries):
    """The host paths that making entries in folder creates (files and folders not there yet), deepest
    last."""
    made = []
    for entry in map(Entry, entries):
        parts = entry.path.rstrip("/").split("/")
        for depth in range(1, len(parts) + 1):
            host = os.path.join(folder, *parts[:depth])
            if not os.path.lexists(host) and host not in made:
                made.append(host)
    return made


def remove_entries(made):
    """Removes what new_entries listed, deepest first."""
    for host in reversed(made):
        if os.path.isdir(host) and not os.path.islink(host):
            shutil.rmtree(host, ignore_errors=True)
        elif os.path.lexists(host):
            os.remove(host)


def check_computer(tree, places):
    """Problems with the computer's entries: each must be there as made, content and attributes."""
    problems = []
    for entry in map(Entry, tree.get("computer", [])):
        host = os.path.join(places["computer"], entry.path.rstrip("/"))
        want = sum(ATTR_BITS[a] for a in entry.attrs if a in ATTR_BITS)
        if not os.path.lexists(host):
            problems.append("computer: %s is gone" % entry.path)
        elif not entry.path.endswith("/") and open(host, "rb").read() != entry.content:
            problems.append("computer: %s was changed" % entry.path)
        elif attribute_bits(host) != want:
            problems.append("computer: %s has attributes 0x%x, not 0x%x" % (entry.path, attribute_bits(host), want))
    return problems


def check_run(executor, scn, scratch, mode, run_id, drives, workdir, places, tree, links):
    """Runs the program on the trees made and returns the problems found."""
    transcript = os.path.join(scratch, "transcript.txt")
    open(transcript, "w").close()
    canary, canary_text = None, None
    if scn.get("com1_canary"):
        canary = os.path.join(scratch, "com1-canary")
        canary_text = ("nodrel COM1 canary of %s" % run_id).encode()
        with open(canary, "wb") as f:
            f.write(canary_text)
    if scn.get("unprivileged") and os.geteuid() == 0:
        hand_over(scratch)
    locked = []
    for key in scn.get("locked", []):
        locked += executor.temp_folders() if key == "temp" else [locked_folder(key, workdir, drives)]
    try:
        for folder in locked:
            if subprocess.run(["chattr", "+i", folder], stderr=subprocess.DEVNULL).returncode != 0:
                raise Skip("cannot set the immutable flag on a folder here (needs root on ext4)")
        watch = OpenWatch(link_host_target(scn, places, links)) if "no_look_below" in scn else None
        stdout, commands, status, stderr = executor.run(scn, drives, workdir, transcript, mode, canary)
        opened_through_link = watch.opened() if watch is not None else set()
    finally:
        pulled = pulled_drive(scn)
        for folder in locked:
            subprocess.run(["chattr", "-i", folder], stderr=subprocess.DEVNULL)
            # A folder of a drive pulled out went with it.
            if pulled is not None and folder.startswith(drives[pulled][1] + os.sep):
                aside = drives[pulled][1] + "-pulled" + folder[len(drives[pulled][1]):]
                subprocess.run(["chattr", "-i", aside], stderr=subprocess.DEVNULL)

    want_status = scn.get("status", 0)
    problems = [] if status == want_status else ["the program exited with status %r, not %r" % (status, want_status)]
    if opened_through_link:
        problems.append("through the link %s the run opened %s" % (scn["no_look_below"], sorted(opened_through_link)))
    if "no_look_below" in scn and mode is None:
        below = looks_below(looks_record(transcript), scn["no_look_below"])
        if below:
            problems.append("the stand-in was asked to look below the link %s: %s" % (scn["no_look_below"], below))
    if scn.get("no_scan"):
        return problems + check_no_scan(scn, stdout, stderr, commands, executor.newline) + \
            check_files(scn, tree, drives, places)
    problems += check_stderr(scn, stderr, executor.newline, mode)
    prompt = executor.pause_prompt(mode) if scn.get("command_not_started") != "PAUSE" else b""
    lines, rest = split_stdout(stdout, executor.newline)
    if mode is not None and mode.endswith("/terminal"):
        problems += check_terminal(scn, stdout, lines, rest, prompt) + check_files(scn, tree, drives, places)
        if not problems:
            executor.release_system_folder(places["system"])
        return problems
    want = expected_stdout_lines(scn)
    want_bytes = [stdout_line(x) for x in want]
    # One encoding: every byte of stdout, cmd.exe's text included, is Big5.
    if b"\0" in stdout:
        problems.append("stdout holds %d NUL bytes, the first at offset %d" % (stdout.count(b"\0"), stdout.index(b"\0")))
    # Every line ends as the platform's do; cmd.exe's CR LF passed through a text-mode stream becomes CR CR LF.
    stray = stdout.replace(executor.newline, b"") if executor.newline == b"\r\n" else stdout
    if b"\r" in stray:
        problems.append("stdout holds %d CR bytes that end no line" % stray.count(b"\r"))
    try:
        stdout.decode("cp950", errors="strict")
    except UnicodeDecodeError as error:
        problems.append("stdout is not Big5 (code page 950): %s" % error)
    if not matches(want_bytes, lines) or rest != prompt:
        problems.append("stdout differs:\n" + diff_text(flatten(want_bytes), lines, rest, prompt))
    problems += check_files(scn, tree, drives, places)
    problems += check_shortcuts(scn, tree, places)
    for host, target in sorted(links.items()):
        if os.path.islink(host) and os.readlink(host) != target:
            problems.append("link %s now points at %s, not %s" % (host, os.readlink(host), target))
    if canary is not None:
        if not os.path.isfile(canary) or os.path.islink(canary):
            problems.append("COM1 canary %s is gone: a device name reached the command interpreter" % canary)
        else:
            with open(canary, "rb") as f:
                found = f.read()
            if found != canary_text:
                problems.append("COM1 canary %s changed to %r: a device name was written to" % (canary, found))
    if commands is not None:
        starts = [split_start(line) for line in commands]
        sent = [command for start in starts for command in start]
        before, after = commands_around(scn)
        want_commands = before + scn["commands"] + after
        if not matches(want_commands, sent):
            problems.append("commands differ:\n" + diff_text(flatten(want_commands), sent, None, None))
        want_starts = [1] * len(before) + scn["starts"] + [1] * len(after)
        got_starts = [len(start) for start in starts]
        if got_starts != want_starts:
            problems.append("starts of cmd.exe differ: want %s commands per start, got %s" % (
                want_starts, got_starts))
    for path in executor.leftover_captures():
        problems.append("temporary file %s is left after the run" % path)
    for marker in scn.get("marker_absent", []):
        if os.path.exists(os.path.join(workdir, marker)):
            problems.append("marker %s exists: a name ran as a command" % marker)
    if not problems:
        executor.release_system_folder(places["system"])
    elif os.path.exists(places["system"]) and not places["system"].startswith(scratch + os.sep):
        problems.append("the system place is kept in %s" % places["system"])
    return problems


def show(line):
    return line.decode("cp950", errors="replace") if isinstance(line, bytes) else line


def diff_text(want, got, rest, prompt):
    out = []
    for i in range(max(len(want), len(got))):
        w = show(want[i]) if i < len(want) else "<none>"
        g = show(got[i]) if i < len(got) else "<none>"
        out.append(("   " if w == g else "!! ") + "want %r\n   got  %r" % (w, g))
    if rest is not None and rest != prompt:
        out.append("!! after the last line: %r\n   PAUSE writes here: %r" % (rest, prompt))
    return "\n".join(out)


def scenario_modes(scn, only):
    """The Wine modes a scenario runs in (only: a -m restriction, or None)."""
    from wine_executor import DEFAULT_MODE, MODES, TERMINAL_MODES
    modes = scn.get("wine_modes", [DEFAULT_MODE])
    modes = list(MODES) if modes == "all" else modes
    unknown = [m for m in modes if m not in MODES]
    if unknown or not modes:
        raise ValueError("wine_modes %r: known modes are \"all\" or a list of %s" % (modes, ", ".join(MODES)))
    terminal = scn.get("terminal_modes", [])
    if terminal and scn.get("no_scan"):
        raise ValueError("no_scan compares bytes: it takes no terminal_modes")
    if any(m not in TERMINAL_MODES for m in terminal):
        raise ValueError("terminal_modes %r: known modes are %s" % (terminal, ", ".join(TERMINAL_MODES)))
    return [m for m in modes + terminal if only is None or m == only]


def load_scenarios(word):
    found = []
    for name in sorted(os.listdir(SCENARIO_DIR)):
        if name.endswith(".json") and (word is None or word in name):
            with open(os.path.join(SCENARIO_DIR, name), encoding="utf-8") as f:
                found.append((name[:-5], repeated_entries(json.load(f))))
    return found


def repeated_entries(scn):
    """The scenario with each tree entry that has "repeat": N made N entries, "{n}" in its path the count
    from 1."""
    for place, entries in scn.get("tree", {}).items():
        out = []
        for raw in entries:
            if isinstance(raw, dict) and "repeat" in raw:
                for n in range(1, raw["repeat"] + 1):
                    one = {k: v for k, v in raw.items() if k != "repeat"}
                    one["path"] = raw["path"].replace("{n}", str(n))
                    out.append(one)
            else:
                out.append(raw)
        scn["tree"][place] = out
    return scn


def main(argv):
    if len(argv) < 3 or argv[1] not in ("native", "wine"):
        print(__doc__)
        return 2
    mode, exe = argv[1], argv[2]
    word = argv[argv.index("-k") + 1] if "-k" in argv else None
    only_mode = argv[argv.index("-m") + 1] if "-m" in argv else None
    if hasattr(sys.stdout, "reconfigure"):
        sys.stdout.reconfigure(errors="backslashreplace")
    scenarios = load_scenarios(word)
    # Natively a scenario runs once; under Wine once per mode.
    runs = [(name, scn, [None] if mode == "native" else scenario_modes(scn, only_mode)) for name, scn in scenarios]
    base = tempfile.mkdtemp(prefix="nodrel-%s-" % mode)
    if mode == "native":
        executor = NativeExecutor(exe)
    else:
        from wine_executor import Unsupported32Bit
        try:
            executor = WineRun(exe, os.path.join(base, "wine"))
        except Unsupported32Bit as reason:
            print("SKIP every scenario of %s under Wine: %s" % (exe, reason))
            print("wine %s: 0 ran, 0 passed, 0 failed, %d skipped" % (exe, sum(len(m) for _, _, m in runs)))
            shutil.rmtree(base, ignore_errors=True)
            return 0
    failed, passed, skipped = [], 0, 0
    try:
        for name, scn, modes in runs:
            for wine_mode in modes:
                label = name if wine_mode is None else "%s [%s]" % (name, wine_mode)
                if wine_mode is not None and scn.get("native_only"):
                    print("SKIP %s under Wine: %s" % (label, scn["native_only"]))
                    skipped += 1
                    continue
                run_id = name if wine_mode is None else "%s@%s" % (name, wine_mode.replace("/", "-"))
                scratch = os.path.join(base, run_id)
                os.makedirs(scratch)
                try:
                    problems = run_scenario(executor, scn, scratch, wine_mode, run_id)
                except Skip as reason:
                    print("SKIP %s: %s" % (label, reason))
                    skipped += 1
                    shutil.rmtree(scratch, ignore_errors=True)
                    continue
                except subprocess.TimeoutExpired as expired:
                    problems = ["the run did not end within its time-out of %g s" % expired.timeout]
                if problems:
                    failed.append(label)
                    print("FAIL %s (kept in %s)\n%s" % (label, scratch, "\n".join(problems)))
                else:
                    passed += 1
                    print("ok   %s" % label)
                    shutil.rmtree(scratch, ignore_errors=True)
    finally:
        executor.close()
    print("%s %s: %d ran, %d passed, %d failed, %d skipped" % (
        mode, exe, passed + len(failed), passed, len(failed), skipped))
    if not failed:
        shutil.rmtree(base, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
