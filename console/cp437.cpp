/*
 * Maps each code page 437 byte to the UTF-8 text of its glyph, and maps back, using one 256-entry
 * table. Cp437Glyph indexes the table and Cp437ToUtf8 joins the glyphs of a whole text.
 * UnicodeToCp437 encodes a code point as UTF-8 and searches the table's upper half for the same
 * text. Utf8ToCp437 decodes its input one sequence at a time and sends each non-ASCII code point
 * through that search.
 */
#include "console/cp437.h"

#include <array>

namespace zebu {

namespace {

// Glyphs of bytes 0x00 to 0xFF; the first 32 are the PC's glyphs for control codes.
// clang-format off
constexpr std::array<std::string_view, 256> kGlyphs = {
    " ", "\xE2\x98\xBA", "\xE2\x98\xBB", "\xE2\x99\xA5", "\xE2\x99\xA6", "\xE2\x99\xA3", "\xE2\x99\xA0", "\xE2\x80\xA2",
    "\xE2\x97\x98", "\xE2\x97\x8B", "\xE2\x97\x99", "\xE2\x99\x82", "\xE2\x99\x80", "\xE2\x99\xAA", "\xE2\x99\xAB", "\xE2\x98\xBC",
    "\xE2\x96\xBA", "\xE2\x97\x84", "\xE2\x86\x95", "\xE2\x80\xBC", "\xC2\xB6", "\xC2\xA7", "\xE2\x96\xAC", "\xE2\x86\xA8",
    "\xE2\x86\x91", "\xE2\x86\x93", "\xE2\x86\x92", "\xE2\x86\x90", "\xE2\x88\x9F", "\xE2\x86\x94", "\xE2\x96\xB2", "\xE2\x96\xBC",
    " ", "!", "\"", "#", "$", "%", "&", "'",
    "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G",
    "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g",
    "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "{", "|", "}", "~", "\xE2\x8C\x82",
    "\xC3\x87", "\xC3\xBC", "\xC3\xA9", "\xC3\xA2", "\xC3\xA4", "\xC3\xA0", "\xC3\xA5", "\xC3\xA7",
    "\xC3\xAA", "\xC3\xAB", "\xC3\xA8", "\xC3\xAF", "\xC3\xAE", "\xC3\xAC", "\xC3\x84", "\xC3\x85",
    "\xC3\x89", "\xC3\xA6", "\xC3\x86", "\xC3\xB4", "\xC3\xB6", "\xC3\xB2", "\xC3\xBB", "\xC3\xB9",
    "\xC3\xBF", "\xC3\x96", "\xC3\x9C", "\xC2\xA2", "\xC2\xA3", "\xC2\xA5", "\xE2\x82\xA7", "\xC6\x92",
    "\xC3\xA1", "\xC3\xAD", "\xC3\xB3", "\xC3\xBA", "\xC3\xB1", "\xC3\x91", "\xC2\xAA", "\xC2\xBA",
    "\xC2\xBF", "\xE2\x8C\x90", "\xC2\xAC", "\xC2\xBD", "\xC2\xBC", "\xC2\xA1", "\xC2\xAB", "\xC2\xBB",
    "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x94\x82", "\xE2\x94\xA4", "\xE2\x95\xA1", "\xE2\x95\xA2", "\xE2\x95\x96",
    "\xE2\x95\x95", "\xE2\x95\xA3", "\xE2\x95\x91", "\xE2\x95\x97", "\xE2\x95\x9D", "\xE2\x95\x9C", "\xE2\x95\x9B", "\xE2\x94\x90",
    "\xE2\x94\x94", "\xE2\x94\xB4", "\xE2\x94\xAC", "\xE2\x94\x9C", "\xE2\x94\x80", "\xE2\x94\xBC", "\xE2\x95\x9E", "\xE2\x95\x9F",
    "\xE2\x95\x9A", "\xE2\x95\x94", "\xE2\x95\xA9", "\xE2\x95\xA6", "\xE2\x95\xA0", "\xE2\x95\x90", "\xE2\x95\xAC", "\xE2\x95\xA7",
    "\xE2\x95\xA8", "\xE2\x95\xA4", "\xE2\x95\xA5", "\xE2\x95\x99", "\xE2\x95\x98", "\xE2\x95\x92", "\xE2\x95\x93", "\xE2\x95\xAB",
    "\xE2\x95\xAA", "\xE2\x94\x98", "\xE2\x94\x8C", "\xE2\x96\x88", "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90", "\xE2\x96\x80",
    "\xCE\xB1", "\xC3\x9F", "\xCE\x93", "\xCF\x80", "\xCE\xA3", "\xCF\x83", "\xC2\xB5", "\xCF\x84",
    "\xCE\xA6", "\xCE\x98", "\xCE\xA9", "\xCE\xB4", "\xE2\x88\x9E", "\xCF\x86", "\xCE\xB5", "\xE2\x88\xA9",
    "\xE2\x89\xA1", "\xC2\xB1", "\xE2\x89\xA5", "\xE2\x89\xA4", "\xE2\x8C\xA0", "\xE2\x8C\xA1", "\xC3\xB7", "\xE2\x89\x88",
    "\xC2\xB0", "\xE2\x88\x99", "\xC2\xB7", "\xE2\x88\x9A", "\xE2\x81\xBF", "\xC2\xB2", "\xE2\x96\xA0", "\xC2\xA0",
};
// clang-format on

}  // namespace

std::string_view Cp437Glyph(uint8_t byte) {
    // A uint8_t cannot exceed 255, so the index always lies within the table's 256 entries.
    return kGlyphs[byte];
}

std::string Cp437ToUtf8(std::string_view text) {
    std::string out;
    // Every glyph is at least one byte, so this is a lower bound; non-ASCII glyphs take two or
    // three bytes, and the string may still grow.
    out.reserve(text.size());
    // The cast matters where char is signed: a char holding -1 becomes index 255 instead of a
    // negative index.
    for (char c : text) out += Cp437Glyph(static_cast<uint8_t>(c));
    return out;
}

int UnicodeToCp437(char32_t code_point) {
    // Printable ASCII maps to itself without a search; control code points and 0x7F do not take
    // this shortcut and go on to the search below.
    if (code_point >= 0x20 && code_point < 0x7F) return static_cast<int>(code_point);
    std::string utf8;
    if (code_point < 0x80) {
        utf8.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        // Two-byte form for 0x80 to 0x7FF. For example, 0x100 gives 0xC0|4 = 0xC4 and 0x80|0 =
        // 0x80.
        utf8.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        utf8.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        utf8.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        utf8.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        // Code points from 0x10000 up need four UTF-8 bytes and give -1 without a search.
        return -1;
    }
    // Only bytes 0x80 to 0xFF are searched, so bytes below 0x80 can come only from the ASCII
    // shortcut; when two entries match, the lower byte wins.
    for (int byte = 0x80; byte < 0x100; ++byte) {
        if (kGlyphs[byte] == utf8) return byte;
    }
    return -1;
}

std::string Utf8ToCp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        // The sequence length is read from the lead byte alone: below 0x80 gives 1, below 0xE0
        // gives 2, below 0xF0 gives 3, and anything else gives 4.
        int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        // The loop stops at the end of the input, so a sequence cut short there is built only from
        // the bytes that are present.
        for (int k = 1; k < length && i + k < utf8.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        // ASCII, control codes included, passes through as its own byte; every other code point
        // needs the table.
        int byte = code < 0x80 ? static_cast<int>(code) : UnicodeToCp437(code);
        // A code point the table lacks (-1) is written as '?'.
        out.push_back(static_cast<char>(byte < 0 ? '?' : byte));
        // This may step past the end when the last sequence is cut short, and the loop condition
        // then ends the loop.
        i += static_cast<size_t>(length);
    }
    return out;
}

}  // namespace zebu
