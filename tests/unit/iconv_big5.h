// Big5 of a text that Big5 holds whole, converted with iconv, independently
// of the program's own conversion. A character Big5 lacks fails the test.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace unit_test {

inline std::string iconv_big5(const std::string& utf8) {
    iconv_t cd = iconv_open("BIG5", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in = utf8;
    std::string out(in.size() * 2 + 8, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t src_left = in.size();
    size_t dst_left = out.size();
    EXPECT_NE(iconv(cd, &src, &src_left, &dst, &dst_left), static_cast<size_t>(-1)) << utf8;
    iconv_close(cd);
    out.resize(out.size() - dst_left);
    return out;
}

// Big5 bytes as UTF-8, converted with iconv (code page 950's Big5); a byte
// that Big5 lacks fails the test.
inline std::string iconv_from_big5(const std::string& big5) {
    iconv_t cd = iconv_open("UTF-8", "BIG5");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in = big5;
    std::string out(in.size() * 3 + 8, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t src_left = in.size();
    size_t dst_left = out.size();
    EXPECT_NE(iconv(cd, &src, &src_left, &dst, &dst_left), static_cast<size_t>(-1)) << big5;
    iconv_close(cd);
    out.resize(out.size() - dst_left);
    return out;
}

}  // namespace unit_test
