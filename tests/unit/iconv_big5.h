// Big5 of a text that Big5 holds whole, and back, converted with iconv,
// independently of the program's own conversion. A character Big5 lacks, or a
// byte that is no Big5, fails the test.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace unit_test {

inline std::string iconv_convert(const char* to, const char* from, const std::string& input) {
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in = input;
    std::string out(in.size() * 3 + 8, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t src_left = in.size();
    size_t dst_left = out.size();
    EXPECT_NE(iconv(cd, &src, &src_left, &dst, &dst_left), static_cast<size_t>(-1)) << input;
    iconv_close(cd);
    out.resize(out.size() - dst_left);
    return out;
}

inline std::string iconv_big5(const std::string& utf8) { return iconv_convert("BIG5", "UTF-8", utf8); }

inline std::string iconv_from_big5(const std::string& big5) { return iconv_convert("UTF-8", "BIG5", big5); }

}  // namespace unit_test
