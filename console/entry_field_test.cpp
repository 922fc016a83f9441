/*
 * Tests TextEntryField and YesNoField by feeding them scripted keys on a Console and checking the
 * text that comes back, the ending key, the used length, the cursor and the screen's cells and
 * cursor shapes. FieldRig runs one edit at row 11, column 18; its TextEntryState lasts across
 * edits made with the same rig, which is how the resume tests chain calls. ScriptedKeys can run a
 * callback at each read, and the tests use it to sample the screen while the field waits for a
 * key.
 */
#include "console/entry_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"

namespace zebu {
namespace {

constexpr uint8_t kEdit = 0x70;
constexpr uint8_t kExit = 0x1E;
constexpr int kRow = 11;
constexpr int kColumn = 18;

struct FieldResult {
    std::string text;
    // Starts at -1 so that a call which never writes used_length can be told apart.
    int used_length = -1;
    int key = 0;
    int cursor_column = 0;
};

// One edit of `text` in a field at row 11, column 18, with the keys of `script`.
struct FieldRig {
    Console console;
    TextEntryState state;

    // The default key 0 is neither resume code, so an edit starts fresh unless a resume is asked
    // for.
    FieldResult Edit(std::string text, std::vector<int> script, int key = 0, bool numeric = false,
                     bool upper = false, int column = kColumn) {
        // The script lives only for this edit; console.keys is cleared below, before `keys` is
        // destroyed, so the console keeps no pointer to it.
        ScriptedKeys keys(std::move(script));
        console.keys = &keys;
        FieldResult result;
        result.key = key;
        TextEntryField(console, state, text, result.used_length, result.key, numeric, upper, kExit,
                       kEdit, kRow, column);
        // Keys left unread mean that the field ended before the script ran out.
        EXPECT_TRUE(keys.AllRead()) << "the edit ended before its last key";
        result.text = text;
        result.cursor_column = console.screen.CursorColumn();
        console.keys = nullptr;
        return result;
    }
};

struct EditCase {
    const char* name;
    std::string text;
    std::vector<int> keys;
    bool tall_cursor = false;  // a tall cursor starts the field in insert mode
    std::string expected_text;
    int expected_key;
    int expected_used;
};

// Each case traces the key handling. In "Backspace elsewhere", two Rights put the cursor on the
// third column and Backspace removes 'B', giving "ACDE " with used length 4. In "Del on the last
// column", End on a full field stops on the last column, so Del blanks only 'E'. In "Right on the
// last column", four Rights reach column 5 and the fifth Right ends the field.
TEST(TextEntryField, KeysOfTheTable) {
    using namespace key;
    const std::vector<EditCase> cases = {
        {"typing overtypes", "ABCDE", {'x', 'y', kEnter}, false, "xyCDE", kEnter, 5},
        {"insert with a full field pushes the last character out",
         "ABCDE",
         {'X', kEnter},
         true,
         "XABCD",
         kEnter,
         5},
        {"Ins switches to insert mode",
         "ABCDE",
         {kRight, kIns, 'X', kEnter},
         false,
         "AXBCD",
         kEnter,
         5},
        {"Backspace on column 1 ends and deletes nothing",
         "ABCDE",
         {kBackspace},
         false,
         "ABCDE",
         kBackspace,
         5},
        {"Backspace elsewhere deletes left of the cursor",
         "ABCDE",
         {kRight, kRight, kBackspace, kEnter},
         false,
         "ACDE ",
         kEnter,
         4},
        {"Del on the last column only blanks it",
         "ABCDE",
         {kEnd, kDel, kTab},
         false,
         "ABCD ",
         kTab,
         4},
        {"Del pulls the rest left", "ABCDE", {kRight, kDel, kEsc}, false, "ACDE ", kEsc, 4},
        {"Left on the first column ends", "AB   ", {kLeft}, false, "AB   ", kLeft, 2},
        {"Right on the last column ends",
         "AB   ",
         {kRight, kRight, kRight, kRight, kRight},
         false,
         "AB   ",
         kRight,
         2},
        {"End goes after the last non-blank",
         "AB   ",
         {kEnd, 'C', kEnter},
         false,
         "ABC  ",
         kEnter,
         3},
        {"End on a blank field goes to column 1",
         "     ",
         {kEnd, 'Q', kEnter},
         false,
         "Q    ",
         kEnter,
         1},
        {"Home goes to column 1",
         "ABCDE",
         {kRight, kRight, kHome, 'z', kEnter},
         false,
         "zBCDE",
         kEnter,
         5},
        {"Alt-C blanks the field", "ABCDE", {kRight, kAltC, kEnter}, false, "     ", kEnter, 0},
        {"Alt-R brings the text of the call's start back",
         "ABCDE",
         {'1', '2', kAltR, kEnter},
         false,
         "ABCDE",
         kEnter,
         5},
        {"a key without a character ends", "ABCDE", {kF1}, false, "ABCDE", kF1, 5},
        {"a control key ends", "ABCDE", {1}, false, "ABCDE", 1, 5},
        {"the last column's character ends at once", "ABC", {'x', 'y', 'z'}, false, "xyz", 'z', 3},
        {"a redraw (resize, continue after Ctrl-Z) is no key",
         "ABCDE",
         {kRight, kRedraw, 'x', kEnter},
         false,
         "AxCDE",
         kEnter,
         5},
    };
    // A new rig for each case, so no insert mode or resume state carries from one case to the
    // next.
    for (const EditCase& c : cases) {
        FieldRig rig;
        // A tall cursor makes the fresh start begin in insert mode.
        rig.console.screen.SetCursorShape(c.tall_cursor ? kHalfBlockCursor : kUnderlineCursor);
        FieldResult result = rig.Edit(c.text, c.keys);
        EXPECT_EQ(result.text, c.expected_text) << c.name;
        EXPECT_EQ(result.key, c.expected_key) << c.name;
        EXPECT_EQ(result.used_length, c.expected_used) << c.name;
    }
}

TEST(TextEntryField, FortiethCharacterEndsTheNameFieldAtOnce) {
    FieldRig rig;
    std::vector<int> keys;
    std::string typed;
    // Letters cycle a to z, then a to n, giving 40 characters and no Enter in the script.
    for (int i = 0; i < 40; ++i) {
        typed.push_back(static_cast<char>('a' + i % 26));
        keys.push_back(typed.back());
    }
    FieldResult result = rig.Edit(std::string(40, ' '), keys);
    EXPECT_EQ(result.text, typed);
    EXPECT_EQ(result.key, typed.back());
    EXPECT_EQ(result.used_length, 40);
    EXPECT_EQ(result.cursor_column, kColumn + 39);  // the cursor stays where the key was pressed
    EXPECT_EQ(rig.console.screen.Text(kRow, kColumn, 40), typed);
    for (int c = kColumn; c < kColumn + 40; ++c)
        EXPECT_EQ(rig.console.screen.At(kRow, c).attribute, kExit);
    EXPECT_EQ(rig.console.screen.At(kRow, kColumn + 40).character, ' ');  // nothing past the field
}

TEST(TextEntryField, FiltersAndConvertsTypedCharacters) {
    FieldRig numeric;
    // 'a', 'x' and the space are dropped; '1', '-', 'E' and '.' land in the first four columns,
    // and the fifth stays blank.
    EXPECT_EQ(numeric.Edit("     ", {'a', '1', 'x', '-', 'E', ' ', '.', key::kEnter}, 0, true).text,
              "1-E. ");
    FieldRig upper;
    FieldResult result = upper.Edit("ab", {'q', 'z'}, 0, false, true);
    EXPECT_EQ(result.text, "QZ");
    EXPECT_EQ(result.key, 'Z');  // reported after the conversion
    FieldRig shown_upper;
    // Even with only Enter pressed, the drawn text comes back upper-cased.
    EXPECT_EQ(shown_upper.Edit("abc", {key::kEnter}, 0, false, true).text, "ABC");
}

TEST(TextEntryField, CursorShapeAndAttributesWhileEditing) {
    Console console;
    TextEntryState state;
    console.screen.SetCursorShape(kUnderlineCursor);
    std::vector<CursorShape> shapes;
    std::vector<uint8_t> attributes;
    // The callback runs at each of the four reads and records the cursor shape and the attribute
    // of the field's fourth cell.
    ScriptedKeys keys({'a', key::kIns, 'b', key::kEnter}, [&](size_t) {
        shapes.push_back(console.screen.GetCursorShape());
        attributes.push_back(console.screen.At(kRow, kColumn + 3).attribute);
    });
    console.keys = &keys;
    std::string text = "wxyz";
    int used = 0, key = 0;
    TextEntryField(console, state, text, used, key, false, false, kExit, kEdit, kRow, kColumn);
    // The first two reads ('a' and Ins) come before the toggle takes effect, and the last two come
    // after it. 'a' overtypes 'w', then 'b' is inserted at the second column, giving "abxy".
    EXPECT_EQ(shapes, (std::vector<CursorShape>{kUnderlineCursor, kUnderlineCursor,
                                                kHalfBlockCursor, kHalfBlockCursor}));
    EXPECT_EQ(attributes, std::vector<uint8_t>(4, kEdit));
    EXPECT_EQ(console.screen.GetCursorShape(), kUnderlineCursor);  // the shape of the start is back
    EXPECT_EQ(console.screen.At(kRow, kColumn + 3).attribute, kExit);
    EXPECT_EQ(text, "abxy");
}

TEST(TextEntryField, ResumesWhereTheLastEditEndedOrAtTheGivenColumn) {
    FieldRig rig;
    // The first edit ends with the cursor on the third column.
    FieldResult first = rig.Edit(std::string(10, ' '), {'A', 'B', 1});
    ASSERT_EQ(first.key, 1);
    // Ctrl-A: resume at that column. The text argument is not drawn again: the field is what
    // the screen shows.
    FieldResult resumed = rig.Edit("ignored   ", {'C', key::kEnter}, kResumeAtEndColumn);
    EXPECT_EQ(resumed.text, "ABC       ");
    // Ctrl-B: resume at the given column, which is the field's first column here.
    FieldResult at_start = rig.Edit("ignored   ", {'Z', key::kEnter}, kResumeAtGivenColumn);
    EXPECT_EQ(at_start.text, "ZBC       ");
    // A given column outside the field is held to it: here the last column, where a typed
    // character ends the edit.
    FieldResult held = rig.Edit("ignored   ", {'Y'}, kResumeAtGivenColumn, false, false, 70);
    EXPECT_EQ(held.text, "ZBC      Y");
    // Any other key starts afresh from the text.
    FieldResult fresh = rig.Edit("fresh     ", {key::kEnter}, 13);
    EXPECT_EQ(fresh.text, "fresh     ");
}

TEST(TextEntryField, ResumeKeepsInsertModeAndTheFreshStartsAttribute) {
    FieldRig rig;
    rig.console.screen.SetCursorShape(kUnderlineCursor);
    rig.Edit("ABCDE", {key::kIns, key::kEnter});
    // Insert mode set with Ins carries into the resumed edit.
    EXPECT_EQ(rig.Edit("ABCDE", {'x', key::kEnter}, kResumeAtGivenColumn).text, "xABCD");
    // A fresh start sets the mode again from the cursor's height.
    EXPECT_EQ(rig.Edit("ABCDE", {'x', key::kEnter}).text, "xBCDE");
}

TEST(TextEntryField, ResumeWithoutAnEarlierFieldStartsFresh) {
    FieldRig rig;
    // No field has been drawn yet, so the resume request falls back to a fresh start with "abc".
    FieldResult result = rig.Edit("abc", {'Q', key::kEnter}, kResumeAtEndColumn);
    EXPECT_EQ(result.text, "Qbc");
}

TEST(TextEntryField, WidthZeroReturnsAtOnce) {
    FieldRig rig;
    std::string text;
    int used = 7, key = 42;
    ScriptedKeys keys({});
    rig.console.keys = &keys;
    TextEntryField(rig.console, rig.state, text, used, key, false, false, kExit, kEdit, kRow,
                   kColumn);
    EXPECT_EQ(used, 7);
    EXPECT_EQ(key, 42);
    // The field's first cell still has the attribute the test expects of a cell no one has
    // written, not kEdit or kExit.
    EXPECT_EQ(rig.console.screen.At(kRow, kColumn).attribute, 0x07);
}

TEST(TextEntryField, AFieldPastColumn80GoesOnInTheNextRow) {
    FieldRig rig;
    // The field covers columns 78 to 81, and column 81 is offset 10*80+80 = 880, which is row 12,
    // column 1. End on the full field stops on that column, where 'e' replaces 'D' and ends the
    // edit.
    FieldResult result = rig.Edit("ABCD", {key::kEnd, 'e'}, 0, false, false, 78);
    EXPECT_EQ(result.text, "ABCe");
    EXPECT_EQ(rig.console.screen.Text(kRow, 78, 3), "ABC");
    EXPECT_EQ(rig.console.screen.At(kRow + 1, 1).character, 'e');
}

struct YesNoCase {
    int key_pressed;
    int expected_key;
    char expected_answer;
};

TEST(YesNoField, AnswersAndKeys) {
    const std::vector<YesNoCase> cases = {
        {'y', 'Y', 'Y'},      {'Y', 'Y', 'Y'},      {'n', 'N', 'N'}, {key::kEnter, 13, 'N'},
        {key::kEsc, 27, 'N'}, {key::kUp, -72, 'N'}, {'q', 'Q', 'N'}, {1, 1, 'N'},
    };
    // Each key also after a redraw (a resize, a continue after Ctrl-Z), which is no key.
    for (const YesNoCase& c : cases) {
        // Each key is also tried after a leading redraw, which must be read and passed over
        // without ending the wait.
        for (bool redraw_first : {false, true}) {
            Console console;
            console.screen.SetCursorShape(kHalfBlockCursor);
            uint8_t waiting_attribute = 0;
            CursorShape waiting_shape{};
            std::vector<int> pressed{c.key_pressed};
            if (redraw_first) pressed.insert(pressed.begin(), key::kRedraw);
            ScriptedKeys keys(pressed, [&](size_t) {
                // Column 6 is the answer's cell: column 1 plus the five characters of the prompt.
                waiting_attribute = console.screen.At(12, 6).attribute;
                waiting_shape = console.screen.GetCursorShape();
            });
            console.keys = &keys;
            std::string answer = "N";
            int key = 0;
            YesNoField(console, answer, "OK?  ", key, 0x07, 0x70, 12, 1);
            EXPECT_EQ(key, c.expected_key) << c.key_pressed;
            EXPECT_EQ(answer[0], c.expected_answer) << c.key_pressed;
            EXPECT_EQ(console.screen.Text(12, 1, 6), std::string("OK?  ") + c.expected_answer);
            EXPECT_EQ(waiting_attribute, 0x70);
            EXPECT_EQ(waiting_shape, kUnderlineCursor);
            EXPECT_EQ(console.screen.At(12, 6).attribute, 0x07);
            EXPECT_EQ(console.screen.GetCursorShape(), kHalfBlockCursor);
            EXPECT_EQ(console.screen.CursorColumn(), 6);
            EXPECT_TRUE(keys.AllRead());
        }
    }
}

}  // namespace
}  // namespace zebu
