// Searching and removing text in byte strings.
//
// Every text here is a sequence of bytes: no locale, no encoding, exact and
// case-sensitive comparison. The functions keep no state and never change
// their arguments.
#pragma once

#include <string>
#include <string_view>

namespace natjoin {

// True when `pattern` occurs in `text` at a position before the end of the
// text. So the empty text contains nothing, not even the empty pattern.
//   isContain("abc", "bc") == true;  isContain("", "") == false
bool isContain(std::string_view text, std::string_view pattern);

// One left-to-right scan that replaces each occurrence of `pattern` it meets.
// After a replacement the scan resumes one past the start of the inserted
// text, so with an empty replacement the character that moves up is never
// examined: of two adjacent occurrences one survives.
//   replaceAll("a  b", " ", "") == "a b";  replaceAll("ababab", "ab", "") == "ab"
// Precondition: `replacement` is empty, or `pattern` is non-empty and occurs
// in `replacement` at no position but 0 (otherwise the scan never ends).
std::string replaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement);

// Appends to `out` what replaceAll(text, pattern, "") returns, in one pass.
void appendRemovingAll(std::string& out, std::string_view text, std::string_view pattern);

// The normalised line: blanks, "(", ")" and tabs removed by the scan rule of
// replaceAll, in that order, then one comma appended. Never empty.
//   replaceES("R1 (a int, b char(20))") == "R1aint,bchar20),"
std::string replaceES(std::string_view text);

// Calls onWord(word) for each run of bytes between breaks (the bytes for
// which isBreak holds), left to right, for as long as it returns true.
template <typename IsBreak, typename OnWord>
void forEachWord(std::string_view text, IsBreak isBreak, OnWord onWord) {
  for (std::size_t i = 0; i < text.size();) {
    if (isBreak(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !isBreak(text[end]))
      ++end;
    if (!onWord(text.substr(i, end - i))) return;
    i = end;
  }
}

}  // namespace natjoin
