#pragma once

#include <cstddef>
#include <string>

// The one UTF-8 rule of the tree, for the few places that decode or encode a
// code point themselves: the JSON scanner, its explaining pass and the find
// field's folding. Whole documents are validated by simdjson, which holds to
// the same rule.
namespace Utf8 {

inline bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed sequence at `p` (1 to 4 bytes) with its code
// point in `codePoint`, or 0 where none starts there: a stray continuation
// byte, an overlong form, a surrogate, a code point past U+10FFFF, or a
// sequence cut short by `end`.
inline size_t decode(const char *p, const char *end, char32_t &codePoint)
{
    const auto lead = static_cast<unsigned char>(*p);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (size_t(end - p) < length)
        return 0;
    char32_t value = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(p[i]);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return 0;
        value = value << 6 | (next & 0x3F);
    }
    codePoint = value;
    return length;
}

// The same, for the length alone.
inline size_t sequenceLength(const char *p, const char *end)
{
    char32_t codePoint = 0;
    return decode(p, end, codePoint);
}

// `codePoint`, at most U+10FFFF and no surrogate, appended as UTF-8.
inline void append(std::string &out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

} // namespace Utf8
