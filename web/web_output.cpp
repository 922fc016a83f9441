#include "web/web_output.h"

namespace zebu {

void AppendGroupedNumber(std::string& out, int64_t value) {
    // Room for the 19 digits of the largest 64-bit value.
    static constexpr NumberTemplate kGrouped("###,###,###,###,###,###,###");
    AppendFigure(out, kGrouped, value);
}

void AppendJsonNumber(std::string& json, int64_t value) {
    char digits[kJsonNumberRoom];
    json.append(digits, PutJsonNumber(digits, value));
}

void AppendJsonNumber(std::string& json, float value) {
    char digits[kJsonNumberRoom];
    json.append(digits, PutJsonNumber(digits, value));
}

}  // namespace zebu
