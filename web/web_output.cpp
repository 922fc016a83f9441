#include "web/web_output.h"

#include <charconv>
#include <cmath>

namespace zebu {

void AppendGroupedNumber(std::string& out, int64_t value) {
    // Room for the 19 digits of the largest 64-bit value.
    static constexpr NumberTemplate kGrouped("###,###,###,###,###,###,###");
    AppendFigure(out, kGrouped, value);
}

void AppendJsonNumber(std::string& json, int64_t value) {
    char digits[24];
    json.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void AppendJsonNumber(std::string& json, float value) {
    if (!std::isfinite(value)) {
        json += "null";
        return;
    }
    char digits[32];
    json.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace zebu
