// Characters a reader of the file cannot see: a tab, a carriage return, a
// no-break space, a zero-width character, a byte-order mark. The format
// removes only blanks from values, so such a character stays in the value
// it sits in and keeps it from equalling the value its writer meant. This
// is where the tool tells them apart, to warn of them and to show them.
#pragma once

#include <cstddef>
#include <string_view>

namespace natjoin {

// The bytes that UTF-8 editors on Windows put before a file's first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The line without a byte-order mark at its start.
//   withoutByteOrderMark("\xEF\xBB\xBFjoin(R)") == "join(R)"
std::string_view withoutByteOrderMark(std::string_view line);

// An invisible character found in a text: its bytes and what it is called.
struct Invisible {
  std::string_view bytes;  // empty: none
  std::string_view name;   // "a no-break space", "a tab", ...
};

// The invisible character that starts at position `at` of `text`, or none.
// Control bytes other than the line end count, and so do the UTF-8 spaces
// and marks that show as nothing or as a blank.
//   invisibleAt("x\xC2\xA0", 1).name == "a no-break space"
Invisible invisibleAt(std::string_view text, std::size_t at);

// The first invisible character of `text`, or none; where it starts goes
// to `at`.
Invisible firstInvisible(std::string_view text, std::size_t& at);

}  // namespace natjoin
