// UTF-8 as far as the tool needs it: telling a well-formed character from
// bytes that are not one, without decoding anything.
#pragma once

#include <cstddef>
#include <string_view>

namespace natjoin {

// The length of the well-formed UTF-8 character that starts at `at`, 1 for
// an ASCII byte, 0 for a byte that starts none: a stray continuation byte,
// a cut sequence, an overlong form, a surrogate or a code point past
// U+10FFFF.
//   utf8Length("\xC5\x91", 0) == 2;  utf8Length("\xF5", 0) == 0
std::size_t utf8Length(std::string_view text, std::size_t at);

// Whether every byte of `text` is ASCII and none is below a blank: the
// text holds no control byte, no tab and no character beyond ASCII.
// Eight bytes are looked at a time, as most lines are such.
bool isAsciiText(std::string_view text);

// Whether every byte of `text` belongs to a well-formed UTF-8 character.
bool isUtf8(std::string_view text);

// Whether `text` is well-formed UTF-8 and holds a character beyond ASCII.
bool holdsWideUtf8(std::string_view text);

}  // namespace natjoin
