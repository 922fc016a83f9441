// A strict JSON reader for the tests (RFC 8259: no trailing commas, no comments, no control
// characters or invalid UTF-8 in strings, numbers in their one grammar; and, as zebu writes none,
// no \u escapes either), giving a small tree.
#pragma once

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zebu::json_test {

// A parsed value of any kind; only the fields of its kind are filled. An object keeps names and
// items in parallel, so member i has its name at names[i] and its value at items[i]. A number
// stays as written, and AsInteger and AsNumber convert it with strtoll and strtod only when asked.
struct Value {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    std::string text;  // a string's value, or a number as written
    std::vector<Value> items;         // an array's elements, or an object's member values
    std::vector<std::string> names;   // an object's member names, in the order written

    double AsNumber() const { return std::strtod(text.c_str(), nullptr); }
    long long AsInteger() const { return std::strtoll(text.c_str(), nullptr, 10); }
    bool Has(std::string_view name) const {
        for (const std::string& key : names) {
            if (key == name) return true;
        }
        return false;
    }
    // A linear search that returns the first member of that name. A missing member throws, so the
    // test fails naming it rather than reading a default.
    const Value& operator[](std::string_view name) const {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return items[i];
        }
        throw std::runtime_error("no member " + std::string(name));
    }
    // at() throws std::out_of_range for an index past the end.
    const Value& operator[](size_t index) const { return items.at(index); }
};

// Recursive descent over a string_view it does not own, so the text must outlive the parser. at_
// is the byte offset read next and is named in every failure.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    // The whole text must be one value with only blanks after it.
    Value Document() {
        Value value = Parse();
        SkipBlanks();
        if (at_ != text_.size()) Fail("text after the value");
        return value;
    }

  private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at byte " + std::to_string(at_));
    }
    // Only the four blanks JSON allows; any other byte ends the run.
    void SkipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                      text_[at_] == '\r' || text_[at_] == '\t')) {
            ++at_;
        }
    }
    bool Take(char c) {
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Take(c)) Fail(std::string("expected ") + c);
    }
    // Skips no blanks, since Parse already has. substr stops at the end, so "tru" at the end of
    // the text compares unequal here and then fails in ParseNumber.
    bool TakeWord(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // Dispatches on the first byte. Anything that is not a bracket, quote or keyword is read as a
    // number, which fails unless it starts with a minus or a digit.
    Value Parse() {
        SkipBlanks();
        if (at_ >= text_.size()) Fail("end of text");
        Value v;
        char c = text_[at_];
        if (c == '{') {
            v.kind = Value::Object;
            ++at_;
            // An empty object is {} alone. After a comma a member name must follow, so a trailing
            // comma fails in ParseString.
            if (Take('}')) return v;
            do {
                SkipBlanks();
                v.names.push_back(ParseString());
                Expect(':');
                v.items.push_back(Parse());
            } while (Take(','));
            Expect('}');
        } else if (c == '[') {
            v.kind = Value::Array;
            ++at_;
            if (Take(']')) return v;
            // After a comma a value must follow, so in [1,] the ']' reaches ParseNumber and fails
            // there as "a value".
            do v.items.push_back(Parse());
            while (Take(','));
            Expect(']');
        } else if (c == '"') {
            v.kind = Value::String;
            v.text = ParseString();
        } else if (TakeWord("true") || TakeWord("false")) {
            v.kind = Value::Bool;
            // "true" ends in "ue" and "false" in "se", so the last two bytes taken tell them
            // apart.
            v.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
        } else if (TakeWord("null")) {
            v.kind = Value::Null;
        } else {
            v.kind = Value::Number;
            v.text = ParseNumber();
        }
        return v;
    }

    // A leading zero is taken alone, so in "01" the '1' is left over and fails in the caller. The
    // point and the exponent each need at least one digit.
    std::string ParseNumber() {
        size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        if (at_ < text_.size() && text_[at_] == '0') {
            ++at_;
        } else if (at_ < text_.size() && IsDigit(text_[at_])) {
            while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
        } else {
            Fail("a value");
        }
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (at_ >= text_.size() || !IsDigit(text_[at_])) Fail("digits after the point");
            while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (at_ >= text_.size() || !IsDigit(text_[at_])) Fail("digits of the exponent");
            while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
        }
        return std::string(text_.substr(start, at_ - start));
    }

    std::string ParseString() {
        if (at_ >= text_.size() || text_[at_] != '"') Fail("a string");
        ++at_;
        std::string out;
        while (true) {
            if (at_ >= text_.size()) Fail("an unended string");
            auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return out;
            }
            if (c < 0x20) Fail("a control character in a string");
            if (c == '\\') {
                if (++at_ >= text_.size()) Fail("an unended escape");
                char e = text_[at_++];
                switch (e) {
                    case '"':
                        out += '"';
                        break;
                    case '\\':
                        out += '\\';
                        break;
                    case '/':
                        out += '/';
                        break;
                    case 'b':
                        out += '\b';
                        break;
                    case 'f':
                        out += '\f';
                        break;
                    case 'n':
                        out += '\n';
                        break;
                    case 'r':
                        out += '\r';
                        break;
                    case 't':
                        out += '\t';
                        break;
                    // Fail never returns, so neither of these cases falls through.
                    case 'u':
                        Fail("\\u escapes are not written by zebu");
                    default:
                        Fail("an unknown escape");
                }
                continue;
            }
            // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
            // 11110xxx four, and anything else, such as a lone continuation byte, none. For
            // example, 0xC3 >> 5 is 6, so two bytes; each byte after the lead must be 10xxxxxx.
            size_t length = c < 0x80         ? 1
                            : (c >> 5) == 6  ? 2
                            : (c >> 4) == 14 ? 3
                            : (c >> 3) == 30 ? 4
                                             : 0;
            if (length == 0 || at_ + length > text_.size()) Fail("invalid UTF-8");
            for (size_t k = 1; k < length; ++k) {
                if ((static_cast<unsigned char>(text_[at_ + k]) & 0xC0) != 0x80)
                    Fail("invalid UTF-8");
            }
            out.append(text_.substr(at_, length));
            at_ += length;
        }
    }

    std::string_view text_;
    size_t at_ = 0;
};

inline Value Parse(std::string_view text) {
    return Parser(text).Document();
}

}  // namespace zebu::json_test
