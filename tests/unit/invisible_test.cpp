#include "text/invisible.h"

#include <gtest/gtest.h>

#include "driver/checks/diagnostics.h"
#include "text/slip_bytes.h"

namespace natjoin {
namespace {

TEST(Invisible, NamesWhatCannotBeSeenAndNothingElse) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\xC2\xA0", "a no-break space"},
      {"\xE2\x80\x8B", "a zero-width space"},
      {"\xEF\xBB\xBF", "a byte-order mark"},
      {"\t", "a tab"},
      {"\r", "a carriage return"},
      {std::string_view("\0", 1), "a control character"},
      {"x", ""},
      {" ", ""},
      {"\xC3\xA9", ""},      // an e with an accent: seen
      {"\xE2\x80\x9C", ""},  // a curly quote: seen
      {"\xC2", ""},          // a character cut short
  };
  for (const auto& [text, name] : cases)
    EXPECT_EQ(invisibleAt(text, 0).name, name) << shown(text);
}

TEST(Invisible, FirstOneIsFoundWhereItStarts) {
  std::size_t at = 99;
  EXPECT_EQ(firstInvisible("ab\xE2\x80\x8B", at).bytes, "\xE2\x80\x8B");
  EXPECT_EQ(at, 2u);
  EXPECT_TRUE(firstInvisible("Kov\xC3\xA1"
                             "cs",
                             at)
                  .bytes.empty());
}

// Only a mark at the very start is the editor's.
TEST(Invisible, ByteOrderMarkIsDroppedFromTheStartOnly) {
  EXPECT_EQ(withoutByteOrderMark("\xEF\xBB\xBFjoin(R)"), "join(R)");
  EXPECT_EQ(withoutByteOrderMark("join(\xEF\xBB\xBFR)"), "join(\xEF\xBB\xBFR)");
  EXPECT_EQ(withoutByteOrderMark("\xEF\xBB"), "\xEF\xBB");
}

// A warning shows an invisible character as its bytes, and other text as
// it is.
TEST(Shown, EscapesWhatCannotBeSeen) {
  EXPECT_EQ(shown("x\xC2\xA0"), "x\\xc2\\xa0");
  EXPECT_EQ(shown("\xEF\xBB\xBFS"), "\\xef\\xbb\\xbfS");
  EXPECT_EQ(shown("a\tb"), "a\\x09b");
  EXPECT_EQ(shown("Kov\xC3\xA1"
                  "cs"),
            "Kov\xC3\xA1"
            "cs");
  EXPECT_EQ(shown("\xC2\xA0xyz", 2), "\\xc2\\xa0...");
}

// No byte of a file reaches the terminal unless it is part of a character
// that shows as itself: bytes that are no UTF-8, C1 controls and marks
// that turn the text around are written out, and a limit never cuts a
// character in two.
TEST(Shown, LetsOnlyWellFormedVisibleCharactersThrough) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\xFE\xFF", "\\xfe\\xff"},
      {"L\xF5rinc", "L\\xf5rinc"},          // Windows-1250: no UTF-8
      {"\xC3", "\\xc3"},                    // cut short
      {"\xC0\xAF", "\\xc0\\xaf"},           // overlong "/"
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},  // a surrogate
      {"\xC2\x9B"
       "2J",
       "\\xc2\\x9b"
       "2J"},                                   // C1: the terminal's CSI
      {"a\xE2\x80\xAE" "b", "a\\xe2\\x80\\xae" "b"},  // right-to-left override
      {"x\x7f", "x\\x7f"},
      {"L\xC5\x91rinc", "L\xC5\x91rinc"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(shown(text), expected) << expected;
  EXPECT_EQ(shown("ab\xC5\x91", 3), "ab\xC5\x91...");
}

// The bytes are looked at sixteen at a time: a slip byte is found in
// every place of a block and of the short block at the end, and the
// padding of that block shows none.
TEST(SlipBytes, AreFoundWhereverTheyStand) {
  for (const char odd : {'(', '"', '\t', '\x7f', '\xc2', '\0'}) {
    for (std::size_t size : {1u, 15u, 16u, 17u, 40u}) {
      for (std::size_t at = 0; at < size; ++at) {
        std::string line(size, 'x');
        line[at] = odd;
        EXPECT_TRUE(holdsSlipBytes(line)) << int(odd) << " at " << at << " of " << size;
      }
      EXPECT_FALSE(holdsSlipBytes(std::string(size, 'x'))) << size;
    }
  }
  EXPECT_FALSE(holdsSlipBytes(""));
  EXPECT_FALSE(holdsSlipBytes("0, 845545 ~ ) ' x"));
}

}  // namespace
}  // namespace natjoin
