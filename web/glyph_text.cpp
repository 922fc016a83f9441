/*
 * Fills a 256-entry table of the text that each byte becomes, then writes texts through it; Put
 * copies bytes as they are and falls back to PutGlyphs when some byte is not its own text.
 */
#include "web/glyph_text.h"

#include <algorithm>
#include <cstring>

#include "console/cp437.h"

namespace zebu {

GlyphText::GlyphText(std::initializer_list<std::pair<char, std::string_view>> escapes) {
    for (int byte = 0; byte < 256; ++byte) table_[byte] = Cp437Glyph(static_cast<uint8_t>(byte));
    // Escapes come after the glyphs so that they replace them.
    for (const auto& [c, escaped] : escapes) table_[static_cast<unsigned char>(c)] = escaped;
    for (int byte = 0; byte < 256; ++byte) {
        // An escaped byte, such as '&' becoming "&amp;", is not as-is and forces the slow path.
        as_is_[byte] = table_[byte].size() == 1 && table_[byte][0] == static_cast<char>(byte);
        longest_ = std::max(longest_, table_[byte].size());
    }
}

char* GlyphText::PutGlyphs(char* to, std::string_view cp437) const {
    for (const char c : cp437) {
        const std::string_view glyph = table_[static_cast<unsigned char>(c)];
        // No bounds check: the caller leaves longest_ bytes of room for each byte.
        std::memcpy(to, glyph.data(), glyph.size());
        to += glyph.size();
    }
    return to;
}

const GlyphText kPageGlyphs{
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}};
const GlyphText kJsonGlyphs{{'"', "\\\""}, {'\\', "\\\\"}};

void AppendPageText(std::string& page, std::string_view cp437) {
    kPageGlyphs.Append(page, cp437);
}

void AppendJsonString(std::string& json, std::string_view cp437) {
    json += '"';
    kJsonGlyphs.Append(json, cp437);
    json += '"';
}

}  // namespace zebu
