#include "readers/shortcut.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/ascii.h"
#include "text/unicode.h"

namespace readers {

namespace {

// LinkFlags of the header.
const uint32_t kHasLinkTargetIdList = 0x1;
const uint32_t kHasLinkInfo = 0x2;
const uint32_t kHasName = 0x4;
const uint32_t kHasRelativePath = 0x8;
const uint32_t kHasWorkingDir = 0x10;
const uint32_t kHasArguments = 0x20;
const uint32_t kHasIconLocation = 0x40;
const uint32_t kIsUnicode = 0x80;
const uint32_t kForceNoLinkInfo = 0x100;
const uint32_t kHasExpString = 0x200;

const uint32_t kHeaderSize = 0x4C;
const unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// The "My Computer" folder, the root of an ID list to a file of a drive.
const unsigned char kMyComputerClsid[16] = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                            0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};

// LinkInfo.
const uint32_t kLinkInfoMinHeaderSize = 0x1C;
const uint32_t kLinkInfoUnicodeHeaderSize = 0x24;
const uint32_t kVolumeIdAndLocalBasePath = 0x1;

// ExtraData.
const uint32_t kEnvironmentBlockSignature = 0xA0000001;
const uint32_t kEnvironmentBlockSize = 0x314;
const size_t kEnvironmentAnsiSize = 260;
const size_t kEnvironmentUnicodeSize = 520;

// The extension block of a file entry that holds its long name.
const uint32_t kFileEntryExtensionSignature = 0xBEEF0004;

// The bytes of the file and the checked reads of them. Every read says
// whether it fitted; a position or a size never wraps around.
struct Bytes {
    std::string_view data;

    bool fits(size_t pos, size_t count) const { return pos <= data.size() && count <= data.size() - pos; }
    unsigned char byte(size_t pos) const { return static_cast<unsigned char>(data[pos]); }
    uint32_t u16(size_t pos) const { return byte(pos) | (byte(pos + 1) << 8); }
    uint32_t u32(size_t pos) const {
        return byte(pos) | (byte(pos + 1) << 8) | (byte(pos + 2) << 16) | (static_cast<uint32_t>(byte(pos + 3)) << 24);
    }
    bool same(size_t pos, const unsigned char* expected, size_t count) const {
        return fits(pos, count) && std::memcmp(data.data() + pos, expected, count) == 0;
    }
};

// A NUL-terminated ANSI string that starts at pos and ends before end (its
// NUL included). False when no NUL comes before end.
bool ansi_string(const Bytes& b, size_t pos, size_t end, std::string& out) {
    for (size_t i = pos; i < end; ++i) {
        if (b.byte(i) == 0) {
            out.assign(b.data.data() + pos, i - pos);
            return true;
        }
    }
    return false;
}

// A NUL-terminated UTF-16LE string that starts at pos and ends before end,
// as UTF-8; `after` is the position past its NUL. False when no NUL unit
// comes before end.
bool utf16_string(const Bytes& b, size_t pos, size_t end, std::string& out, size_t* after = nullptr) {
    for (size_t i = pos; i < end && end - i >= 2; i += 2) {
        if (b.u16(i) == 0) {
            out = text::utf16le_to_utf8(std::string(b.data.substr(pos, i - pos)));
            if (after) *after = i + 2;
            return true;
        }
    }
    return false;
}

bool has_high_byte(const std::string& s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    }
    return false;
}

// The file-system path an ID list names, in two forms: with long names
// (UTF-8, but holding ANSI short names where no long name is stored) and
// with the ANSI short names only.
struct IdListPath {
    bool found = false;
    std::string unicode;
    bool unicode_has_ansi = false;  // a short name with a byte past ASCII went into `unicode`
    std::string ansi;
};

// One file entry item's names: its short name (ANSI, or UTF-16 when the item
// says so) and the long name of its 0xBEEF0004 extension block, if any.
bool file_entry_names(const Bytes& b, size_t item, size_t item_end, std::string& short_name, bool& short_is_ansi,
                      std::string& long_name) {
    const size_t name_pos = item + 14;  // size, type, unknown, file size, date and time, attributes
    if (name_pos >= item_end) return false;
    const bool unicode_name = (b.byte(item + 2) & 0x04) != 0;
    size_t after_name;
    if (unicode_name) {
        if (!utf16_string(b, name_pos, item_end, short_name, &after_name)) return false;
        short_is_ansi = false;
    } else {
        if (!ansi_string(b, name_pos, item_end, short_name)) return false;
        after_name = name_pos + short_name.size() + 1;
        short_is_ansi = true;
    }
    if ((after_name - item) % 2 != 0) ++after_name;
    // Extension blocks: size, version, signature, then their own fields.
    size_t pos = after_name;
    while (pos < item_end && item_end - pos >= 8) {
        const size_t size = b.u16(pos);
        if (size < 8 || size > item_end - pos) break;
        if (b.u32(pos + 4) == kFileEntryExtensionSignature) {
            const uint32_t version = b.u16(pos + 2);
            size_t offset = 0;
            if (version >= 9) {
                offset = 46;
            } else if (version == 8) {
                offset = 42;
            } else if (version == 7) {
                offset = 38;
            } else if (version >= 3) {
                offset = 20;
            }
            if (offset != 0 && offset < size) utf16_string(b, pos + offset, pos + size, long_name);
            break;
        }
        pos += size;
    }
    return !short_name.empty() || !long_name.empty();
}

// Walks the ID list that starts at pos (its IDListSize) and ends before end.
// False when a size does not fit: the file is malformed. The path is found
// for a list of My Computer (optional), a drive and file entries only.
bool read_id_list(const Bytes& b, size_t pos, size_t& next, IdListPath& path) {
    if (!b.fits(pos, 2)) return false;
    const size_t list_size = b.u16(pos);
    const size_t list_begin = pos + 2;
    if (!b.fits(list_begin, list_size)) return false;
    const size_t list_end = list_begin + list_size;
    next = list_end;

    bool usable = true;
    bool have_drive = false;
    bool terminated = false;
    size_t index = 0;
    for (size_t item = list_begin; item < list_end; ++index) {
        if (list_end - item < 2) return false;
        const size_t item_size = b.u16(item);
        if (item_size == 0) {
            terminated = true;
            break;
        }
        if (item_size < 3 || item_size > list_end - item) return false;
        const size_t item_end = item + item_size;
        const unsigned char type = b.byte(item + 2);
        if (!usable) {
            // The path is lost already; the sizes still must fit.
        } else if (index == 0 && type == 0x1F && item_size >= 20 && b.same(item + 4, kMyComputerClsid, 16)) {
            // My Computer: the drives follow.
        } else if (!have_drive && (type & 0x70) == 0x20) {
            std::string drive;
            if (ansi_string(b, item + 3, item_end, drive) && drive.size() >= 2 && drive[1] == ':' &&
                text::is_ascii_letter(drive[0])) {
                path.unicode = path.ansi = drive.substr(0, 2) + "\\";
                have_drive = true;
            } else {
                usable = false;
            }
        } else if (have_drive && (type & 0x70) == 0x30) {
            std::string short_name, long_name;
            bool short_is_ansi = true;
            if (file_entry_names(b, item, item_end, short_name, short_is_ansi, long_name)) {
                const std::string separator =
                    path.unicode.empty() || path.unicode.back() == '\\' ? "" : "\\";
                if (!long_name.empty()) {
                    path.unicode += separator + long_name;
                } else {
                    path.unicode += separator + short_name;
                    if (short_is_ansi && has_high_byte(short_name)) path.unicode_has_ansi = true;
                }
                // The ANSI form needs ANSI names; a UTF-16 short name has none.
                path.ansi += separator + (short_is_ansi ? short_name : std::string("?"));
            } else {
                usable = false;
            }
        } else {
            usable = false;
        }
        item = item_end;
    }
    if (!terminated) return false;
    path.found = usable && have_drive;
    return true;
}

// LinkInfo's local path: the local base path joined with the common path
// suffix, each in its Unicode form where present, and both in their ANSI
// form; and the serial number of its VolumeID.
struct LocalPath {
    bool found = false;
    LinkText text;
    LinkText ansi_form;
    bool has_volume_serial = false;
    uint32_t volume_serial = 0;
};

// The suffix follows the base after a backslash, unless the base ends in
// one already or the suffix is empty.
std::string joined(const std::string& base, const std::string& suffix) {
    if (base.empty() || suffix.empty() || base.back() == '\\') return base + suffix;
    return base + "\\" + suffix;
}

LinkText join_local(const std::string& base, bool base_ansi, const std::string& suffix, bool suffix_ansi,
                    const std::string& base_ansi_form, const std::string& suffix_ansi_form) {
    LinkText out;
    // A UTF-8 part joins an ANSI part only when the ANSI part is plain ASCII;
    // otherwise both parts are taken in their ANSI form.
    const bool mixed = base_ansi != suffix_ansi;
    const std::string& ansi_part = base_ansi ? base : suffix;
    if (!base_ansi && !suffix_ansi) {
        out.text = joined(base, suffix);
        out.ansi = false;
    } else if (mixed && !has_high_byte(ansi_part)) {
        out.text = joined(base, suffix);
        out.ansi = false;
    } else {
        out.text = joined(base_ansi_form, suffix_ansi_form);
        out.ansi = true;
    }
    return out;
}

// Reads the LinkInfo at pos; false when it is malformed (a size or an offset
// past its end or the file's).
bool read_link_info(const Bytes& b, size_t pos, size_t& next, LocalPath& local) {
    if (!b.fits(pos, 4)) return false;
    const size_t size = b.u32(pos);
    if (size < kLinkInfoMinHeaderSize || !b.fits(pos, size)) return false;
    const size_t end = pos + size;
    next = end;
    const size_t header_size = b.u32(pos + 4);
    if (header_size < kLinkInfoMinHeaderSize || header_size > size) return false;
    const uint32_t flags = b.u32(pos + 8);
    const size_t volume_offset = b.u32(pos + 12);
    const size_t base_offset = b.u32(pos + 16);
    const size_t suffix_offset = b.u32(pos + 24);
    size_t base_offset_unicode = 0;
    size_t suffix_offset_unicode = 0;
    if (header_size >= kLinkInfoUnicodeHeaderSize) {
        base_offset_unicode = b.u32(pos + 28);
        suffix_offset_unicode = b.u32(pos + 32);
    }
    if (!(flags & kVolumeIdAndLocalBasePath)) return true;  // a network path only: not a local one

    std::string base_ansi, suffix_ansi, base_unicode, suffix_unicode;
    if (base_offset >= size || !ansi_string(b, pos + base_offset, end, base_ansi)) return false;
    if (suffix_offset != 0 && (suffix_offset >= size || !ansi_string(b, pos + suffix_offset, end, suffix_ansi)))
        return false;
    const bool have_base_unicode = base_offset_unicode != 0;
    const bool have_suffix_unicode = suffix_offset_unicode != 0;
    if (have_base_unicode &&
        (base_offset_unicode >= size || !utf16_string(b, pos + base_offset_unicode, end, base_unicode)))
        return false;
    if (have_suffix_unicode &&
        (suffix_offset_unicode >= size || !utf16_string(b, pos + suffix_offset_unicode, end, suffix_unicode)))
        return false;

    local.text = join_local(have_base_unicode ? base_unicode : base_ansi, !have_base_unicode,
                            have_suffix_unicode ? suffix_unicode : suffix_ansi, !have_suffix_unicode, base_ansi,
                            suffix_ansi);
    local.ansi_form = LinkText{joined(base_ansi, suffix_ansi), true};
    local.found = !local.text.text.empty();
    // VolumeID: its size, the drive type, then the serial number. One that
    // does not fit is no fault: the path stands without it.
    if (volume_offset < size && size - volume_offset >= 12 && b.u32(pos + volume_offset) >= 12 &&
        b.u32(pos + volume_offset) <= size - volume_offset) {
        local.has_volume_serial = true;
        local.volume_serial = b.u32(pos + volume_offset + 8);
    }
    return true;
}

// One string of StringData: a 16-bit count of characters, then the
// characters (UTF-16 or ANSI). The string ends at its first NUL: the shell
// counts the terminating NUL in, and Windows reads the field as a C string.
// False when the count runs past the end.
bool read_string_data(const Bytes& b, size_t& pos, bool unicode, LinkText& out) {
    if (!b.fits(pos, 2)) return false;
    const size_t count = b.u16(pos);
    const size_t bytes = unicode ? 2 * count : count;
    if (!b.fits(pos + 2, bytes)) return false;
    const size_t end = pos + 2 + bytes;
    const bool ended = unicode ? utf16_string(b, pos + 2, end, out.text) : ansi_string(b, pos + 2, end, out.text);
    if (!ended) {
        const std::string raw(b.data.substr(pos + 2, bytes));
        out.text = unicode ? text::utf16le_to_utf8(raw) : raw;
    }
    out.ansi = !unicode;
    pos = end;
    return true;
}

// The environment-variables block's two forms of the target. Each field
// ends at its first NUL, or at its end.
struct Environment {
    bool found = false;
    LinkText unicode;
    LinkText ansi;
    // The target as shown: the Unicode form where it is not empty, else the ANSI one.
    const LinkText& shown() const { return unicode.text.empty() ? ansi : unicode; }
};

Environment environment_forms(const Bytes& b, size_t block) {
    Environment out;
    out.found = true;
    const size_t ansi_pos = block + 8;
    const size_t unicode_pos = ansi_pos + kEnvironmentAnsiSize;
    if (!utf16_string(b, unicode_pos, unicode_pos + kEnvironmentUnicodeSize, out.unicode.text))
        out.unicode.text = text::utf16le_to_utf8(std::string(b.data.substr(unicode_pos, kEnvironmentUnicodeSize)));
    if (!ansi_string(b, ansi_pos, ansi_pos + kEnvironmentAnsiSize, out.ansi.text))
        out.ansi.text = std::string(b.data.substr(ansi_pos, kEnvironmentAnsiSize));
    out.ansi.ansi = true;
    return out;
}

// Walks ExtraData up to its terminal block (a size below 4). False when a
// block's size does not fit or the terminal block is missing.
bool read_extra_data(const Bytes& b, size_t pos, Environment& environment) {
    for (;;) {
        if (!b.fits(pos, 4)) return false;
        const size_t size = b.u32(pos);
        if (size < 4) return true;
        if (size < 8 || !b.fits(pos, size)) return false;
        if (b.u32(pos + 4) == kEnvironmentBlockSignature) {
            if (size != kEnvironmentBlockSize) return false;
            if (!environment.found) environment = environment_forms(b, pos);
        }
        pos += size;  // at least 8: the walk always advances
    }
}

}  // namespace

Shortcut read_shortcut(std::string_view bytes) {
    Shortcut result;
    const Bytes b{bytes};
    if (!b.fits(0, kHeaderSize) || b.u32(0) != kHeaderSize || !b.same(4, kLinkClsid, 16)) return result;
    const uint32_t flags = b.u32(20);
    size_t pos = kHeaderSize;

    IdListPath id_path;
    if (flags & kHasLinkTargetIdList) {
        if (!read_id_list(b, pos, pos, id_path)) return result;
    }
    LocalPath local;
    if (flags & kHasLinkInfo) {
        if (!read_link_info(b, pos, pos, local)) return result;
        if (flags & kForceNoLinkInfo) local.found = false;  // Windows ignores it then
    }

    const bool unicode = (flags & kIsUnicode) != 0;
    LinkText name, relative_path, working_directory, arguments, icon_location;
    const struct {
        uint32_t flag;
        LinkText* out;
    } strings[] = {{kHasName, &name},
                   {kHasRelativePath, &relative_path},
                   {kHasWorkingDir, &working_directory},
                   {kHasArguments, &arguments},
                   {kHasIconLocation, &icon_location}};
    for (const auto& s : strings) {
        if ((flags & s.flag) && !read_string_data(b, pos, unicode, *s.out)) return result;
    }

    Environment environment;
    if (!read_extra_data(b, pos, environment)) return result;
    const bool use_environment = (flags & kHasExpString) && environment.found;
    const LinkText id_unicode{id_path.unicode, id_path.unicode_has_ansi};
    const LinkText id_ansi{id_path.ansi, true};

    if (use_environment && !environment.shown().text.empty()) {
        result.target = environment.shown();
    } else if (local.found) {
        result.target = local.text;
    } else if (id_path.found) {
        result.target = id_path.unicode_has_ansi ? id_ansi : id_unicode;
    } else if (flags & kHasRelativePath) {
        result.target = relative_path;
    }
    auto add_target = [&result](const LinkText& target) {
        if (target.text.empty()) return;
        for (const LinkText& known : result.targets) {
            if (known == target) return;
        }
        result.targets.push_back(target);
    };
    if (use_environment) {
        add_target(environment.unicode);
        add_target(environment.ansi);
    }
    if (local.found) {
        add_target(local.text);
        add_target(local.ansi_form);
    }
    if (id_path.found) {
        add_target(id_unicode);
        add_target(id_ansi);
    }
    if (flags & kHasRelativePath) add_target(relative_path);
    result.has_volume_serial = local.has_volume_serial && !(flags & kForceNoLinkInfo);
    result.volume_serial = local.volume_serial;
    result.arguments = arguments;
    result.working_directory = working_directory;
    result.icon_location = icon_location;
    result.id_list_without_path = (flags & kHasLinkTargetIdList) && !id_path.found;
    result.parsed = true;
    return result;
}

}  // namespace readers
