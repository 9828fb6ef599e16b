/*
 * Checks how two spellings of one value are brought together for comparison, and how stray text is
 * recognised for what it is. keyForm rewrites a value under one form, and formsThatMayChange tells
 * as a bit mask which forms are worth trying on it, so the two are tested against each other. The
 * later tests cover nameForm, which pairs column names more loosely, then the UTF-8 helpers, then
 * the guesses at Markdown, SQL and join lines. Non-ASCII text is written as byte escapes, so each
 * case fixes its exact bytes.
 */
#include "text/key_forms.h"

#include <gtest/gtest.h>

#include "driver/checks/diagnostics.h"
#include "text/shapes.h"
#include "text/utf8.h"

namespace natjoin {
namespace {

// `kinds` serves as the number of forms, so every value from 0 up to it, itself excluded, is cast
// to a KeyForm in the loops below.
constexpr int kForms = static_cast<int>(KeyForm::kinds);

struct NearMiss {
  std::string_view a, b;
  KeyForm form;  // the one form under which they are equal
};

// Each pair is what two writers typed for one value: equal under its form
// and under no form before it, so that the warning names its cause.
TEST(KeyForms, EachUndoesItsOwnDifference) {
  // A hex escape swallows every hex digit after it, so a literal is split where the next character
  // is a digit or a letter from a to f: "\x81" "d" is two characters, while "\x81d" would be a
  // single escape too large for a byte.
  const NearMiss cases[] = {
      {"A1\xC2\xA0", "A1", KeyForm::invisible},
      {"x\xE2\x80\x8By", "xy", KeyForm::invisible},
      {"AB 12", "AB12", KeyForm::blanks},
      {"G\xC3\xA9za", "Ge\xCC\x81za", KeyForm::composition},
      {"\xC3\x81"
       "d\xC3\xA1m",
       "A\xCC\x81"
       "da\xCC\x81m",
       KeyForm::composition},
      {"L\xC3\xB5rinc", "L\xC5\x91rinc", KeyForm::lookAlike},
      {"T\xC3\xBBz", "T\xC5\xB1z", KeyForm::lookAlike},
      {"AB\xE2\x80\x93"
       "12",
       "AB-12", KeyForm::punctuation},
      {"O\xE2\x80\x99"
       "Brien",
       "O'Brien", KeyForm::punctuation},
      {"\xEF\xAC\x81nance", "finance", KeyForm::punctuation},
      {"L\xF5rinc", "L\xC5\x91rinc", KeyForm::encoding},
      {"\xC1rp\xE1"
       "d",
       "\xC3\x81rp\xC3\xA1"
       "d",
       KeyForm::encoding},
      {"Anna@x.hu", "anna@x.hu", KeyForm::letterCase},
      {"\xC3\x89VA", "\xC3\xA9va", KeyForm::letterCase},
      {"\xC5\x90Z", "\xC5\x91z", KeyForm::letterCase},
      {"\xC4\xB9"
       "a",
       "\xC4\xBA"
       "a",
       KeyForm::letterCase},  // an odd capital
      {"007", "7", KeyForm::leadingZeros},
      {"+100", "100", KeyForm::leadingZeros},
      {"-0012", "-12", KeyForm::leadingZeros},
      {"000", "0", KeyForm::leadingZeros},
  };
  for (const NearMiss& c : cases) {
    // The masks are joined because one side alone may carry the difference: with "007" and "7"
    // only the first has zeros to drop.
    const uint32_t forms = formsThatMayChange(c.a) | formsThatMayChange(c.b);
    EXPECT_TRUE((forms >> static_cast<int>(c.form)) & 1) << shown(c.a) << " / " << shown(c.b);
    for (int f = 0; f < kForms; ++f) {
      const KeyForm form = static_cast<KeyForm>(f);
      const bool equal = keyForm(c.a, form) == keyForm(c.b, form);
      if (form == c.form) {
        EXPECT_TRUE(equal) << shown(c.a) << " / " << shown(c.b);
      } else if (form < c.form) {
        // Forms after the expected one are not asserted, since a pair may be equal under those
        // too. The order of the enumerators therefore decides what is checked here.
        EXPECT_FALSE(equal) << shown(c.a) << " / " << shown(c.b) << " " << f;
      }
    }
  }
}

// Values that differ in what their writers meant stay apart under every
// form.
TEST(KeyForms, KeepDifferentValuesApart) {
  // Several pairs sit just outside a form's reach: "+100" equals "100" but "-7" is not "7", and
  // zeros stay in "07a" because it is no number. The last pair differs by 0x20 in its second byte,
  // just as the capital and small letters \xC3\x89 and \xC3\xA9 do, so folding case by that offset
  // alone would merge two signs.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"7", "8"},        {"-7", "7"},
      {"0x7", "7"},      {"abc", "abd"},
      {"12", "1.2"},     {"\xC3\xA9", "e"},
      {"\xC5\x91", "o"}, {"a-b", "a_b"},
      {"07a", "7a"},     {"\xC3\x97", "\xC3\xB7"},  // the signs for times and divided by
  };
  for (const auto& [a, b] : cases)
    for (int f = 0; f < kForms; ++f)
      EXPECT_NE(keyForm(a, static_cast<KeyForm>(f)), keyForm(b, static_cast<KeyForm>(f)))
          << shown(a) << " / " << shown(b) << " " << f;
}

// A value of plain digits and small letters is what every form makes it.
TEST(KeyForms, PlainValuesNeedNoForm) {
  EXPECT_EQ(formsThatMayChange("12"), 0u);
  EXPECT_EQ(formsThatMayChange("0"), 0u);
  EXPECT_EQ(formsThatMayChange("-1"), 0u);
  EXPECT_EQ(formsThatMayChange("abc_1.x@y"), 0u);
  // Comparing the whole mask also shows that the minus sign flags no other form.
  EXPECT_EQ(formsThatMayChange("-07"), 1u << static_cast<int>(KeyForm::leadingZeros));
}

// Names are matched more loosely than values: an accented letter pairs with its bare one here,
// while \xC3\xA9 and "e" stay apart as values under every form.
TEST(KeyForms, NamesPairWithoutCaseAccentsAndInvisibleCharacters) {
  EXPECT_EQ(nameForm("CustomerID"), nameForm("customerId"));
  EXPECT_EQ(nameForm("v\xC3\xA1ros"), nameForm("varos"));
  EXPECT_EQ(nameForm("id\xE2\x80\x8B"), nameForm("id"));
  EXPECT_NE(nameForm("id"), nameForm("ids"));
}

TEST(Utf8, TellsCharactersFromStrayBytes) {
  // Length 0 means that no well-formed character starts there. The zero cases are, in order, a
  // lead byte beyond the range, a lone continuation byte, a cut character, two overlong encodings,
  // a surrogate, a code point above U+10FFFF and another cut character.
  const std::pair<std::string_view, std::size_t> cases[] = {
      {"a", 1},
      {"\xC5\x91", 2},
      {"\xE2\x80\x93", 3},
      {"\xF0\x9F\x98\x80", 4},
      {"\xF5", 0},
      {"\x80", 0},
      {"\xC5", 0},
      {"\xC0\x80", 0},
      {"\xE0\x80\x80", 0},
      {"\xED\xA0\x80", 0},
      {"\xF4\x90\x80\x80", 0},
      {"\xE2\x80", 0},
  };
  for (const auto& [text, length] : cases)
    EXPECT_EQ(utf8Length(text, 0), length) << shown(text);
  EXPECT_TRUE(holdsWideUtf8("L\xC5\x91rinc"));
  EXPECT_FALSE(holdsWideUtf8("Lorinc"));
  // One stray byte makes the whole text fail, even though a valid two-byte character follows it.
  EXPECT_FALSE(holdsWideUtf8("L\xF5rinc \xC5\x91"));
}

TEST(Shapes, TellOtherFormatsApart) {
  EXPECT_TRUE(isMarkdownRow("| 1 | x |"));
  EXPECT_TRUE(isMarkdownRow("  |---|---|"));
  EXPECT_FALSE(isMarkdownRow("1, x|y"));
  EXPECT_FALSE(isMarkdownRow("|"));
  EXPECT_EQ(sqlTableName("CREATE TABLE `orders` (id INT)"), "orders");
  EXPECT_EQ(sqlTableName("create table if not exists \"t\"(a int)"), "t");
  // The keyword must be a whole word, and a line that names no table gives an empty name.
  EXPECT_EQ(sqlTableName("created table x"), "");
  EXPECT_EQ(joinLineShape("SELECT * FROM R NATURAL JOIN S"), JoinLineShape::sql);
  EXPECT_EQ(joinLineShape("R NATURAL JOIN S"), JoinLineShape::sql);
  EXPECT_EQ(joinLineShape("JOIN(R, S)"), JoinLineShape::capitals);
  EXPECT_EQ(joinLineShape("join(R, S)"), JoinLineShape::plain);
  // The capitalised word counts even as an argument, and "fromage" does not pass for the SQL
  // keyword it begins with.
  EXPECT_EQ(joinLineShape("join(Join, fromage)"), JoinLineShape::capitals);
  EXPECT_TRUE(looksLikeJoinLine("join(R, S)"));
  EXPECT_TRUE(looksLikeJoinLine("  JOIN (R, S)"));
  EXPECT_TRUE(looksLikeJoinLine("join R, S"));
  EXPECT_FALSE(looksLikeJoinLine("joined, 1"));
  EXPECT_TRUE(isInteger("-12"));
  EXPECT_TRUE(isInteger("+0"));
  EXPECT_FALSE(isInteger("1.5"));
  EXPECT_FALSE(isInteger("-"));
  EXPECT_FALSE(isInteger(""));
}

}  // namespace
}  // namespace natjoin
