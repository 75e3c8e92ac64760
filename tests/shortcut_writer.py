#!/usr/bin/python3
"""Writes shell links (.lnk) for the tests, after Microsoft's [MS-SHLLINK].

shortcut_bytes(layout) gives the bytes of one shortcut. Every key of layout is
optional:

  target_env               the environment-variables data block's target
  local_base_path          LinkInfo's local base path (ANSI)
  local_base_path_unicode  its Unicode form (LinkInfo header of 0x24 bytes)
  common_path_suffix       LinkInfo's common path suffix (ANSI and Unicode)
  id_list_path             "C:\\dir\\file.exe": an ID list of My Computer, the
                           drive and one file entry per name
  relative_path, working_dir, arguments, name (the description), icon_location
  unicode                  StringData in UTF-16 (default True), else ANSI
  strings_with_nul         each StringData count takes in a terminating NUL, written after the text, as the
                           system's shell (IShellLinkW) saves them (default False)
  volume_serial            LinkInfo's VolumeID serial number (default 0x12345678)

and malformations:

  cut_at                   keep only that many bytes
  header_size              the header's size field (0x4C when well-formed)
  link_info_size_past_end  LinkInfoSize runs past the end of the file
  string_count_past_end    the last string's count runs past the end

ANSI text is cp1252, a character it lacks written as "?".

  python3 tests/shortcut_writer.py OUT.lnk '{"target_env": "%windir%\\\\x.exe"}'
"""

import json
import struct
import sys

LINK_CLSID = bytes([0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46])
MY_COMPUTER_CLSID = bytes([0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                           0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D])

HAS_LINK_TARGET_ID_LIST = 0x1
HAS_LINK_INFO = 0x2
HAS_NAME = 0x4
HAS_RELATIVE_PATH = 0x8
HAS_WORKING_DIR = 0x10
HAS_ARGUMENTS = 0x20
HAS_ICON_LOCATION = 0x40
IS_UNICODE = 0x80
HAS_EXP_STRING = 0x200

ENVIRONMENT_BLOCK_SIGNATURE = 0xA0000001
ENVIRONMENT_BLOCK_SIZE = 0x314
FILE_ENTRY_EXTENSION_SIGNATURE = 0xBEEF0004
FAT_DATE_TIME = 0x3C8A5A21  # any fixed FAT date and time: the same bytes on every run


def ansi(text):
    return text.encode("cp1252", errors="replace")


def utf16(text):
    return text.encode("utf-16-le")


def short_name(name):
    """An 8.3-style short name for a file entry: the name itself where cp1252
    holds it and it fits, else a stand-in such as "NAME~1.EXE"."""
    stem, dot, ext = name.rpartition(".")
    if not dot:
        stem, ext = name, ""
    fits = len(stem) <= 8 and len(ext) <= 3 and " " not in name and name.count(".") <= 1
    try:
        name.encode("ascii")
    except UnicodeEncodeError:
        fits = False
    if fits:
        return name.upper().encode("ascii")
    plain = "".join(c for c in stem.upper() if c.isascii() and c.isalnum())[:6] or "FILE"
    plain_ext = "".join(c for c in ext.upper() if c.isascii() and c.isalnum())[:3]
    return (plain + "~1" + ("." + plain_ext if plain_ext else "")).encode("ascii")


def file_entry_item(name, is_folder):
    """A file entry item: its short name, then the 0xBEEF0004 extension block
    (version 9) with the long name in UTF-16."""
    short = short_name(name) + b"\0"
    if len(short) % 2:
        short += b"\0"
    long_name = utf16(name) + b"\0\0"
    block_body = struct.pack("<HIIIHHQQHII", 9, FILE_ENTRY_EXTENSION_SIGNATURE, FAT_DATE_TIME,
                             FAT_DATE_TIME, 0x2E, 0, 0, 0, 0, 0, 0)
    # size(2) version(2) signature(4) creation(4) access(4) identifier(2)
    # unknown(2) file reference(8) unknown(8) long string size(2) unknown(4)
    # unknown(4), then the long name, then the offset of the block in the item.
    block_size = 2 + len(block_body) + len(long_name) + 2
    head = struct.pack("<BBIIH", 0x31 if is_folder else 0x32, 0, 0, FAT_DATE_TIME,
                       0x10 if is_folder else 0x20)
    block_offset = 2 + len(head) + len(short)
    block = struct.pack("<H", block_size) + block_body + long_name + struct.pack("<H", block_offset)
    body = head + short + block
    return struct.pack("<H", 2 + len(body)) + body


def id_list(path):
    drive, _, rest = path.partition("\\")
    if len(drive) != 2 or drive[1] != ":":
        raise ValueError("id_list_path must begin with a drive, such as C:\\")
    items = [struct.pack("<HBB", 20, 0x1F, 0x50) + MY_COMPUTER_CLSID]
    items.append(struct.pack("<HB", 25, 0x2F) + (drive + "\\").encode("ascii").ljust(22, b"\0"))
    names = [n for n in rest.split("\\") if n]
    for i, n in enumerate(names):
        items.append(file_entry_item(n, is_folder=i + 1 < len(names)))
    body = b"".join(items) + b"\0\0"
    return struct.pack("<H", len(body)) + body


def link_info(layout):
    """LinkInfo with a VolumeID and a local base path; a header of 0x24 bytes
    with the Unicode forms when local_base_path_unicode is given."""
    with_unicode = "local_base_path_unicode" in layout
    base_text = layout.get("local_base_path", layout.get("local_base_path_unicode", ""))
    suffix_text = layout.get("common_path_suffix", "")
    header_size = 0x24 if with_unicode else 0x1C
    volume_id = struct.pack("<IIII", 0x11, 3, layout.get("volume_serial", 0x12345678), 0x10) + b"\0"
    parts = [volume_id]
    offset = header_size
    volume_offset = offset
    offset += len(volume_id)
    base = ansi(base_text) + b"\0"
    base_offset = offset
    parts.append(base)
    offset += len(base)
    suffix = ansi(suffix_text) + b"\0"
    suffix_offset = offset
    parts.append(suffix)
    offset += len(suffix)
    extra = b""
    if with_unicode:
        if offset % 2:
            parts.append(b"\0")
            offset += 1
        base_unicode = utf16(layout["local_base_path_unicode"]) + b"\0\0"
        base_unicode_offset = offset
        parts.append(base_unicode)
        offset += len(base_unicode)
        suffix_unicode = utf16(suffix_text) + b"\0\0"
        suffix_unicode_offset = offset
        parts.append(suffix_unicode)
        offset += len(suffix_unicode)
        extra = struct.pack("<II", base_unicode_offset, suffix_unicode_offset)
    size = offset
    header = struct.pack("<IIIIIII", size, header_size, 1, volume_offset, base_offset, 0, suffix_offset) + extra
    return header + b"".join(parts)


def string_data(text, unicode, with_nul=False):
    data = utf16(text) if unicode else ansi(text)
    if with_nul:
        data += b"\0\0" if unicode else b"\0"
    count = len(data) // 2 if unicode else len(data)
    return struct.pack("<H", count) + data


def environment_block(target):
    ansi_field = ansi(target)[:259].ljust(260, b"\0")
    unicode_field = utf16(target)[:518].ljust(520, b"\0")
    return struct.pack("<II", ENVIRONMENT_BLOCK_SIZE, ENVIRONMENT_BLOCK_SIGNATURE) + ansi_field + unicode_field


def shortcut_bytes(layout):
    unicode = layout.get("unicode", True)
    flags = IS_UNICODE if unicode else 0
    body = b""
    if "id_list_path" in layout:
        flags |= HAS_LINK_TARGET_ID_LIST
        body += id_list(layout["id_list_path"])
    link_info_at = None
    if "local_base_path" in layout or "local_base_path_unicode" in layout:
        flags |= HAS_LINK_INFO
        link_info_at = 0x4C + len(body)
        body += link_info(layout)
    strings = []
    for key, flag in (("name", HAS_NAME), ("relative_path", HAS_RELATIVE_PATH),
                      ("working_dir", HAS_WORKING_DIR), ("arguments", HAS_ARGUMENTS),
                      ("icon_location", HAS_ICON_LOCATION)):
        if key in layout:
            flags |= flag
            strings.append(len(body))
            body += string_data(layout[key], unicode, layout.get("strings_with_nul", False))
    if "target_env" in layout:
        flags |= HAS_EXP_STRING
        body += environment_block(layout["target_env"])
    body += b"\0\0\0\0"  # the terminal block

    header = struct.pack("<I16sII8s8s8sIIIHHII", layout.get("header_size", 0x4C), LINK_CLSID, flags, 0x20,
                         bytes(8), bytes(8), bytes(8), 0, 0, 1, 0, 0, 0, 0)
    data = bytearray(header + body)
    if layout.get("link_info_size_past_end"):
        if link_info_at is None:
            raise ValueError("link_info_size_past_end needs a LinkInfo")
        struct.pack_into("<I", data, link_info_at, len(data) - link_info_at + 1)
    if layout.get("string_count_past_end"):
        if not strings:
            raise ValueError("string_count_past_end needs a string")
        struct.pack_into("<H", data, 0x4C + strings[-1], 0xFFFF)
    if "cut_at" in layout:
        data = data[:layout["cut_at"]]
    return bytes(data)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: shortcut_writer.py OUT.lnk '{json layout}'")
    with open(sys.argv[1], "wb") as out:
        out.write(shortcut_bytes(json.loads(sys.argv[2])))


if __name__ == "__main__":
    main()
