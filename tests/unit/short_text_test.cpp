#include "text/short_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace natjoin {
namespace {

using namespace std::string_literals;

// Texts on both sides of the inline limit, with zero bytes and the byte
// that marks a heap text, survive copies, moves and assignments unchanged.
TEST(ShortText, KeepsEveryTextWhateverItsLength) {
  const std::string texts[] = {"",
                               "a",
                               "\0"s,
                               "fifteen bytes!!",
                               "sixteen bytes!!!",
                               std::string(14, '\xff') + "\xff",
                               std::string(300, 'x') + "\0y"s};
  for (const std::string& text : texts) {
    ShortText t(text);
    EXPECT_EQ(t.view(), text);
    EXPECT_EQ(t.size(), text.size());
    ShortText copy = t;
    ShortText moved = std::move(t);
    EXPECT_EQ(copy.view(), text);
    EXPECT_EQ(moved.view(), text);
    EXPECT_TRUE(t.empty());  // NOLINT: a moved-from text is empty
    t = copy;                // assigned again after the move
    copy = "other";          // the copy shares nothing with the source
    EXPECT_EQ(t.view(), text);
    EXPECT_EQ(moved, t);
    moved = std::move(moved);
    EXPECT_EQ(moved.view(), text);
  }
}

TEST(ShortText, ComparesByteForByte) {
  EXPECT_EQ(ShortText("int"), "int");
  EXPECT_NE(ShortText("int"), "in");
  EXPECT_NE(ShortText("a\0b"s), ShortText("a\0c"s));
  EXPECT_NE(ShortText(std::string(20, 'a')), ShortText(std::string(21, 'a')));
  EXPECT_EQ(ShortText(std::string(20, 'a')), std::string(20, 'a'));
}

}  // namespace
}  // namespace natjoin
