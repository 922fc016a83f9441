#include "web/glyph_text.h"

#include <algorithm>

#include "console/cp437.h"

namespace zebu {

GlyphText::GlyphText(std::initializer_list<std::pair<char, std::string_view>> escapes) {
    for (int byte = 0; byte < 256; ++byte) table_[byte] = Cp437Glyph(static_cast<uint8_t>(byte));
    for (const auto& [c, escaped] : escapes) table_[static_cast<unsigned char>(c)] = escaped;
    for (int byte = 0; byte < 256; ++byte) {
        as_is_[byte] = table_[byte].size() == 1 && table_[byte][0] == static_cast<char>(byte);
        max_bytes_ = std::max(max_bytes_, table_[byte].size());
    }
}

namespace {

const GlyphText& PageGlyphs() {
    static const GlyphText kPage{
        {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}};
    return kPage;
}

const GlyphText& JsonGlyphs() {
    static const GlyphText kJson{{'"', "\\\""}, {'\\', "\\\\"}};
    return kJson;
}

}  // namespace

void AppendPageText(std::string& page, std::string_view cp437) {
    PageGlyphs().Append(page, cp437);
}

void AppendJsonString(std::string& json, std::string_view cp437) {
    json += '"';
    JsonGlyphs().Append(json, cp437);
    json += '"';
}

char* PutPageText(char* to, std::string_view cp437) {
    return PageGlyphs().Put(to, cp437);
}

size_t PageTextRoom(size_t cp437_bytes) {
    return cp437_bytes * PageGlyphs().MaxBytes();
}

char* PutJsonString(char* to, std::string_view cp437) {
    *to++ = '"';
    to = JsonGlyphs().Put(to, cp437);
    *to++ = '"';
    return to;
}

size_t JsonStringRoom(size_t cp437_bytes) {
    return cp437_bytes * JsonGlyphs().MaxBytes() + 2;
}

}  // namespace zebu
