#!/usr/bin/env python3
"""Runs nodrel.exe under Wine on a sample infected stick made on the fly, in a
computer whose Run key starts a hidden copy of the stick's worm, and shows
the console text in UTF-8 and the stick's files before and after."""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from scenarios import build_tree, split_start  # noqa: E402
from wine_executor import WineExecutor  # noqa: E402

STICK = [
    {"path": "autorun.inf", "attrs": "h", "content": "[autorun]\r\nopen=RECYCLER\\svchost.exe\r\n"},
    "svchost.exe [hs]",
    "boot.cmd [h]",
    "Photos/ [h]",
    "Photos/beach.jpg",
    "Photos/Photos.exe",
    "Photos/helper.com [h]",
    "Photos/album/",
    "Photos/album/viewer.exe",
    "Photos.exe",
    "setup.exe",
    "report.docx",
    "Music/",
    "Music/song.mp3",
    "功課/ [h]",
    "功課/作業.doc",
    "功課.exe",
    # A shortcut worm: the user's folder hidden, a shortcut in its place that
    # runs the worm's DLL, hidden in the root under a name no rule looks at.
    "KINGSTON/ [hs]",
    "KINGSTON/報告.docx",
    {"path": "KINGSTON.lnk", "shortcut": {
        "target_env": "%windir%\\system32\\rundll32.exe",
        "id_list_path": "C:\\Windows\\System32\\rundll32.exe",
        "arguments": "~$WQCL.FAT32,_ldr@16 desktop.ini RET TLB"}},
    {"path": "~$WQCL.FAT32", "attrs": "hs", "content": "MZ the worm's own DLL"},
]
# The computer that gave the stick the worm keeps a hidden copy of its DLL
# (another name, the same bytes) and starts it at every logon.
COMPUTER = [
    {"path": "ProgramData/WinUpdate/", "attrs": "h"},
    {"path": "ProgramData/WinUpdate/wupd.dat", "attrs": "h", "content": "MZ the worm's own DLL"},
]
LOGON = [("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "REG_SZ", "WinUpdate",
          "rundll32.exe C:\\ProgramData\\WinUpdate\\wupd.dat,_ldr@16")]
ATTRS = [(0x2, "H"), (0x4, "S"), (0x1, "R")]


def attributes(path):
    try:
        bits = int(os.getxattr(path, "user.DOSATTRIB").strip(b'"\0'), 16)
    except OSError:
        bits = 0
    if not os.path.isdir(path) and not os.access(path, os.W_OK) and os.geteuid() != 0:
        bits |= 0x1
    return "".join(letter if bits & bit else "-" for bit, letter in ATTRS)


def show_tree(title, folder):
    print("== %s" % title)
    for top, dirs, files in sorted(os.walk(folder)):
        dirs.sort()
        for name in sorted(dirs) + sorted(files):
            path = os.path.join(top, name)
            rel = os.path.relpath(path, folder).replace("/", "\\")
            print("  %s  E:\\%s%s" % (attributes(path), rel, "\\" if os.path.isdir(path) else ""))
    print()


def run_once(executor, stick, work, arguments, title):
    """One run of the program on the stick as it is, with its console text, commands and the stick after."""
    stdout, commands = executor.run({"E": ("removable", stick)}, work, b"\r\n", arguments=arguments,
                                    logon=LOGON)
    print("== console of %s (Big5 converted to UTF-8)" % title)
    # Through a pipe every byte is Big5, PAUSE's prompt at the end included.
    print(stdout.decode("cp950", errors="replace").replace("\r\n", "\n"))
    print()
    print("== commands that %s sent to cmd.exe, one start of it per paragraph" % title)
    for start in commands:
        for command in split_start(start):
            print("  " + command)
        print()
    print()
    show_tree("the stick after %s" % title, stick)


def main(exe):
    base = tempfile.mkdtemp(prefix="nodrel-demo-")
    try:
        executor = WineExecutor(exe, os.path.join(base, "wine"))
        drive_c = os.path.join(str(executor.prefix), "drive_c")
        try:
            build_tree(drive_c, COMPUTER)
            print("== the computer: HKCU\\...\\Run\\WinUpdate = %s" % LOGON[0][3])
            print("   and C:\\ProgramData\\WinUpdate\\wupd.dat (hidden), the same bytes as the stick's ~$WQCL.FAT32")
            print()
            # The same infected stick twice: the plain run, then the repair.
            for arguments, title in (((), "nodrel.exe"), (("/repair",), "nodrel.exe /repair")):
                stick = os.path.join(base, "stick-%d" % len(arguments))
                work = os.path.join(base, "work-%d" % len(arguments))
                os.makedirs(work)
                build_tree(stick, STICK)
                show_tree("the stick before %s (H hidden, S system, R read-only)" % title, stick)
                run_once(executor, stick, work, arguments, title)
        finally:
            shutil.rmtree(os.path.join(drive_c, "ProgramData", "WinUpdate"), ignore_errors=True)
            executor.close()
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1])
