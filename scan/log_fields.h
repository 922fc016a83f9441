// The text operations that take facts out of log lines: the last occurrence of a pattern, pieces
// between separators, the number value of a text, and the test that tells mail packets and mail
// bundles from ordinary files. Positions are 1-based columns; 0 means "not found". None of these
// knows what a log line means.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zebu {

// The column where the last occurrence of `pattern` begins, 0 when there is none.
size_t LastPosition(std::string_view text, std::string_view pattern);

// True when `keyword` occurs at `column` or anywhere to the right of it.
inline bool ContainsFrom(std::string_view text, std::string_view keyword, size_t column) {
    size_t from = column > 0 ? column - 1 : 0;
    return from <= text.size() && text.find(keyword, from) != std::string_view::npos;
}

// Columns `first` to `last` of a text, as far as the text reaches.
std::string_view Columns(std::string_view text, size_t first, size_t last);

// The text after the last `x`: from column LastPosition + 1 to the end, the whole text when `x`
// does not occur.
std::string_view TextAfterLast(std::string_view text, char x);

// The number value of a text: blanks (space, tab, LF, CR) are ignored wherever they stand; the
// longest leading decimal number (sign, digits, point and fraction, exponent with E or D) is
// read, rounded to the nearest integer with halves to the even neighbour, and held to the
// 64-bit range. A text that does not begin with a number is 0.
int64_t NumberValue(std::string_view text);

// The number value of the text after the last `x`.
inline int64_t NumberAfterLast(std::string_view text, char x) {
    return NumberValue(TextAfterLast(text, x));
}

// Takes the first piece off `rest`: separators before it are skipped, a run of separators after it
// counts as one. `rest` keeps what follows; both are views into the same text.
void NextPiece(std::string_view& rest, std::string_view separators, std::string_view& piece);

// Fills `pieces` from element 1 with the pieces of `text`; the loop stops right after the first
// empty piece is stored, and the elements after it keep what an earlier split left in them.
template <size_t N>
void SplitIntoPieces(std::string_view text, std::string_view separators,
                     std::array<std::string, N>& pieces) {
    std::string_view rest = text;
    for (std::string& element : pieces) {
        std::string_view piece;
        NextPiece(rest, separators, piece);
        element.assign(piece);
        if (piece.empty()) break;
    }
}

// The column where the right-most occurrence of `pattern` begins among those that end at or before
// column start + pattern length - 1 (start -1: the whole text). "?" in the pattern matches any
// character. 0 when there is none.
size_t BackwardMatch(int64_t start, std::string_view text, std::string_view pattern);

// True when the two characters after the last "." of the line (that is not its last character)
// are one of the mail packet and bundle codes "MO" ... "DU".
bool IsMailFile(std::string_view line);

}  // namespace zebu
