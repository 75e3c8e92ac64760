// Builds the bytes of a shell link (.lnk) for the tests, with the positions
// of its parts, so that a test can break one field. Shared by the unit tests
// and the mutation runs (their seeds).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/unicode.h"

namespace unit_test {

struct LinkLayout {
    std::optional<std::string> environment;         // UTF-8; the block and HasExpString
    std::optional<std::string> local_base;          // ANSI bytes
    std::optional<std::string> local_base_unicode;  // UTF-8; LinkInfo header of 0x24 bytes
    std::string suffix;                             // common path suffix, ASCII
    // An ID list: My Computer, the drive ("C:"), then one file entry per name
    // (UTF-8 long name, with a short name of its ASCII letters).
    std::optional<std::vector<std::string>> id_path;
    bool id_long_names = true;  // each file entry has its 0xBEEF0004 block
    std::optional<std::string> name, relative_path, working_dir, arguments, icon_location;  // UTF-8, or ANSI bytes
    bool unicode = true;
    bool strings_with_nul = false;  // each string's count takes in a terminating NUL, as the shell saves it
    uint32_t volume_serial = 0x12345678;  // LinkInfo's VolumeID
    uint32_t extra_flags = 0;  // more LinkFlags
    std::string extra_before = "";  // raw ExtraData blocks before the environment block
};

struct BuiltLink {
    std::string bytes;
    size_t id_list = std::string::npos;      // IDListSize
    size_t link_info = std::string::npos;    // LinkInfoSize
    size_t last_string = std::string::npos;  // the count of the last StringData string
    size_t extra = 0;                        // the first ExtraData block
    size_t terminal = 0;                     // the terminal block
};

inline void put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

inline void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

inline void set16(std::string& s, size_t pos, uint32_t v) {
    s[pos] = static_cast<char>(v & 0xFF);
    s[pos + 1] = static_cast<char>((v >> 8) & 0xFF);
}

inline void set32(std::string& s, size_t pos, uint32_t v) {
    set16(s, pos, v & 0xFFFF);
    set16(s, pos + 2, v >> 16);
}

inline std::string utf16le(const std::string& utf8) {
    std::string out;
    for (char16_t u : text::utf8_to_utf16(utf8)) put16(out, u);
    return out;
}

inline std::string ascii_short_name(const std::string& name) {
    std::string out;
    for (char c : name) {
        if ((c >= 'a' && c <= 'z')) out += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '~' || c == '$') out += c;
    }
    return out.empty() ? "FILE~1" : out;
}

inline std::string file_entry(const std::string& name, bool folder, bool long_name) {
    std::string body;
    body += static_cast<char>(folder ? 0x31 : 0x32);
    body += '\0';
    put32(body, 0);           // file size
    put32(body, 0x3C8A5A21);  // date and time
    put16(body, folder ? 0x10 : 0x20);
    body += ascii_short_name(name) + '\0';
    if ((body.size() + 2) % 2) body += '\0';
    if (long_name) {
        const size_t offset = body.size() + 2;
        std::string block;
        put16(block, 9);
        put32(block, 0xBEEF0004);
        put32(block, 0x3C8A5A21);
        put32(block, 0x3C8A5A21);
        put16(block, 0x2E);
        put16(block, 0);
        block += std::string(16, '\0');  // file reference and an unknown field
        put16(block, 0);                 // long string size
        put32(block, 0);
        put32(block, 0);
        block += utf16le(name) + std::string(2, '\0');
        put16(block, static_cast<uint32_t>(offset));
        std::string sized;
        put16(sized, static_cast<uint32_t>(block.size() + 2));
        body += sized + block;
    }
    std::string item;
    put16(item, static_cast<uint32_t>(body.size() + 2));
    return item + body;
}

inline BuiltLink build_link(const LinkLayout& layout) {
    const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    const unsigned char my_computer[16] = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                           0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
    BuiltLink out;
    uint32_t flags = layout.extra_flags | (layout.unicode ? 0x80 : 0);
    std::string s;
    put32(s, 0x4C);
    s.append(reinterpret_cast<const char*>(clsid), 16);
    put32(s, 0);  // flags, set below
    put32(s, 0x20);
    s += std::string(24, '\0');  // times
    put32(s, 0);                 // file size
    put32(s, 0);                 // icon index
    put32(s, 1);                 // show command
    s += std::string(12, '\0');  // hot key and reserved

    if (layout.id_path) {
        flags |= 0x1;
        std::string list;
        put16(list, 20);
        list += '\x1F';
        list += '\x50';
        list.append(reinterpret_cast<const char*>(my_computer), 16);
        const std::vector<std::string>& names = *layout.id_path;
        for (size_t i = 0; i < names.size(); ++i) {
            if (i == 0) {
                std::string drive;
                put16(drive, 25);
                drive += '\x2F';
                drive += names[0] + "\\";
                drive.resize(25, '\0');
                list += drive;
            } else {
                list += file_entry(names[i], i + 1 < names.size(), layout.id_long_names);
            }
        }
        put16(list, 0);
        out.id_list = s.size();
        put16(s, static_cast<uint32_t>(list.size()));
        s += list;
    }
    if (layout.local_base || layout.local_base_unicode) {
        flags |= 0x2;
        const bool with_unicode = layout.local_base_unicode.has_value();
        const uint32_t header = with_unicode ? 0x24 : 0x1C;
        std::string tail;
        std::string volume;
        put32(volume, 0x11);
        put32(volume, 3);
        put32(volume, layout.volume_serial);
        put32(volume, 0x10);
        volume += '\0';
        const uint32_t volume_at = header;
        tail += volume;
        const uint32_t base_at = header + static_cast<uint32_t>(tail.size());
        tail += (layout.local_base ? *layout.local_base : std::string("?")) + '\0';
        const uint32_t suffix_at = header + static_cast<uint32_t>(tail.size());
        tail += layout.suffix + '\0';
        uint32_t base_unicode_at = 0, suffix_unicode_at = 0;
        if (with_unicode) {
            if (tail.size() % 2) tail += '\0';
            base_unicode_at = header + static_cast<uint32_t>(tail.size());
            tail += utf16le(*layout.local_base_unicode) + std::string(2, '\0');
            suffix_unicode_at = header + static_cast<uint32_t>(tail.size());
            tail += utf16le(layout.suffix) + std::string(2, '\0');
        }
        out.link_info = s.size();
        put32(s, header + static_cast<uint32_t>(tail.size()));
        put32(s, header);
        put32(s, 1);
        put32(s, volume_at);
        put32(s, base_at);
        put32(s, 0);
        put32(s, suffix_at);
        if (with_unicode) {
            put32(s, base_unicode_at);
            put32(s, suffix_unicode_at);
        }
        s += tail;
    }
    const struct {
        const std::optional<std::string>* text;
        uint32_t flag;
    } strings[] = {{&layout.name, 0x4},
                   {&layout.relative_path, 0x8},
                   {&layout.working_dir, 0x10},
                   {&layout.arguments, 0x20},
                   {&layout.icon_location, 0x40}};
    for (const auto& str : strings) {
        if (!str.text->has_value()) continue;
        flags |= str.flag;
        out.last_string = s.size();
        const std::string nul = layout.strings_with_nul ? std::string(layout.unicode ? 2 : 1, '\0') : "";
        if (layout.unicode) {
            const std::string data = utf16le(**str.text) + nul;
            put16(s, static_cast<uint32_t>(data.size() / 2));
            s += data;
        } else {
            put16(s, static_cast<uint32_t>((*str.text)->size() + nul.size()));
            s += **str.text + nul;
        }
    }
    out.extra = s.size();
    s += layout.extra_before;
    if (layout.environment) {
        flags |= 0x200;
        put32(s, 0x314);
        put32(s, 0xA0000001);
        std::string ansi = *layout.environment;
        for (char& c : ansi) {
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        }
        ansi.resize(260, '\0');
        std::string unicode = utf16le(*layout.environment);
        unicode.resize(520, '\0');
        s += ansi + unicode;
    }
    out.terminal = s.size();
    put32(s, 0);
    set32(s, 20, flags);
    out.bytes = s;
    return out;
}

}  // namespace unit_test
