/*
 * Rewrites a text so that values differing only in how they were written become equal: in accents,
 * look-alike letters, punctuation, encoding, case, blanks or leading zeros. keyForm applies the
 * one rewriting its caller names, while nameForm chains four of them for names. formsThatMayChange
 * scans a value's bytes and returns a bit for each rewriting that could alter it, so the others
 * need not be tried. The rewritings return new strings and share nothing but constant tables.
 */
#include "text/key_forms.h"

#include <algorithm>
#include <iterator>

#include "text/invisible.h"
#include "text/utf8.h"

namespace natjoin {

namespace {

// A Latin letter with one mark, composed, and its decomposed form: the
// plain letter and the combining mark.
struct Composed {
  // Two UTF-8 bytes and the closing zero. They must begin with C3, C4 or C5: decomposed looks at
  // no other lead byte, so an entry with another would not be found.
  char bytes[3];
  char base;
  // Appended as a C string, so the closing zero has to fit as well.
  char mark[3];
};

// The Latin-1 and Latin Extended-A letters that decompose into an ASCII
// letter and one of the common marks.
constexpr Composed kComposed[] = {
    {"\xC3\x80", 'A', "\xCC\x80"}, {"\xC3\x81", 'A', "\xCC\x81"}, {"\xC3\x82", 'A', "\xCC\x82"},
    {"\xC3\x83", 'A', "\xCC\x83"}, {"\xC3\x84", 'A', "\xCC\x88"}, {"\xC3\x85", 'A', "\xCC\x8A"},
    {"\xC3\x87", 'C', "\xCC\xA7"}, {"\xC3\x88", 'E', "\xCC\x80"}, {"\xC3\x89", 'E', "\xCC\x81"},
    {"\xC3\x8A", 'E', "\xCC\x82"}, {"\xC3\x8B", 'E', "\xCC\x88"}, {"\xC3\x8C", 'I', "\xCC\x80"},
    {"\xC3\x8D", 'I', "\xCC\x81"}, {"\xC3\x8E", 'I', "\xCC\x82"}, {"\xC3\x8F", 'I', "\xCC\x88"},
    {"\xC3\x91", 'N', "\xCC\x83"}, {"\xC3\x92", 'O', "\xCC\x80"}, {"\xC3\x93", 'O', "\xCC\x81"},
    {"\xC3\x94", 'O', "\xCC\x82"}, {"\xC3\x95", 'O', "\xCC\x83"}, {"\xC3\x96", 'O', "\xCC\x88"},
    {"\xC3\x99", 'U', "\xCC\x80"}, {"\xC3\x9A", 'U', "\xCC\x81"}, {"\xC3\x9B", 'U', "\xCC\x82"},
    {"\xC3\x9C", 'U', "\xCC\x88"}, {"\xC3\x9D", 'Y', "\xCC\x81"}, {"\xC3\xA0", 'a', "\xCC\x80"},
    {"\xC3\xA1", 'a', "\xCC\x81"}, {"\xC3\xA2", 'a', "\xCC\x82"}, {"\xC3\xA3", 'a', "\xCC\x83"},
    {"\xC3\xA4", 'a', "\xCC\x88"}, {"\xC3\xA5", 'a', "\xCC\x8A"}, {"\xC3\xA7", 'c', "\xCC\xA7"},
    {"\xC3\xA8", 'e', "\xCC\x80"}, {"\xC3\xA9", 'e', "\xCC\x81"}, {"\xC3\xAA", 'e', "\xCC\x82"},
    {"\xC3\xAB", 'e', "\xCC\x88"}, {"\xC3\xAC", 'i', "\xCC\x80"}, {"\xC3\xAD", 'i', "\xCC\x81"},
    {"\xC3\xAE", 'i', "\xCC\x82"}, {"\xC3\xAF", 'i', "\xCC\x88"}, {"\xC3\xB1", 'n', "\xCC\x83"},
    {"\xC3\xB2", 'o', "\xCC\x80"}, {"\xC3\xB3", 'o', "\xCC\x81"}, {"\xC3\xB4", 'o', "\xCC\x82"},
    {"\xC3\xB5", 'o', "\xCC\x83"}, {"\xC3\xB6", 'o', "\xCC\x88"}, {"\xC3\xB9", 'u', "\xCC\x80"},
    {"\xC3\xBA", 'u', "\xCC\x81"}, {"\xC3\xBB", 'u', "\xCC\x82"}, {"\xC3\xBC", 'u', "\xCC\x88"},
    {"\xC3\xBD", 'y', "\xCC\x81"}, {"\xC3\xBF", 'y', "\xCC\x88"}, {"\xC4\x84", 'A', "\xCC\xA8"},
    {"\xC4\x85", 'a', "\xCC\xA8"}, {"\xC4\x86", 'C', "\xCC\x81"}, {"\xC4\x87", 'c', "\xCC\x81"},
    {"\xC4\x8C", 'C', "\xCC\x8C"}, {"\xC4\x8D", 'c', "\xCC\x8C"}, {"\xC4\x8E", 'D', "\xCC\x8C"},
    {"\xC4\x8F", 'd', "\xCC\x8C"}, {"\xC4\x98", 'E', "\xCC\xA8"}, {"\xC4\x99", 'e', "\xCC\xA8"},
    {"\xC4\x9A", 'E', "\xCC\x8C"}, {"\xC4\x9B", 'e', "\xCC\x8C"}, {"\xC4\xB9", 'L', "\xCC\x81"},
    {"\xC4\xBA", 'l', "\xCC\x81"}, {"\xC4\xBD", 'L', "\xCC\x8C"}, {"\xC4\xBE", 'l', "\xCC\x8C"},
    {"\xC5\x83", 'N', "\xCC\x81"}, {"\xC5\x84", 'n', "\xCC\x81"}, {"\xC5\x87", 'N', "\xCC\x8C"},
    {"\xC5\x88", 'n', "\xCC\x8C"}, {"\xC5\x90", 'O', "\xCC\x8B"}, {"\xC5\x91", 'o', "\xCC\x8B"},
    {"\xC5\x94", 'R', "\xCC\x81"}, {"\xC5\x95", 'r', "\xCC\x81"}, {"\xC5\x98", 'R', "\xCC\x8C"},
    {"\xC5\x99", 'r', "\xCC\x8C"}, {"\xC5\x9A", 'S', "\xCC\x81"}, {"\xC5\x9B", 's', "\xCC\x81"},
    {"\xC5\x9E", 'S', "\xCC\xA7"}, {"\xC5\x9F", 's', "\xCC\xA7"}, {"\xC5\xA0", 'S', "\xCC\x8C"},
    {"\xC5\xA1", 's', "\xCC\x8C"}, {"\xC5\xA2", 'T', "\xCC\xA7"}, {"\xC5\xA3", 't', "\xCC\xA7"},
    {"\xC5\xA4", 'T', "\xCC\x8C"}, {"\xC5\xA5", 't', "\xCC\x8C"}, {"\xC5\xA8", 'U', "\xCC\x83"},
    {"\xC5\xA9", 'u', "\xCC\x83"}, {"\xC5\xAE", 'U', "\xCC\x8A"}, {"\xC5\xAF", 'u', "\xCC\x8A"},
    {"\xC5\xB0", 'U', "\xCC\x8B"}, {"\xC5\xB1", 'u', "\xCC\x8B"}, {"\xC5\xB8", 'Y', "\xCC\x88"},
    {"\xC5\xB9", 'Z', "\xCC\x81"}, {"\xC5\xBA", 'z', "\xCC\x81"}, {"\xC5\xBD", 'Z', "\xCC\x8C"},
    {"\xC5\xBE", 'z', "\xCC\x8C"},
};

// Windows-1250's letters beyond ASCII in UTF-8: what an 8-bit file from a
// Central European Windows means by its bytes.
struct EightBit {
  unsigned char byte;
  // Two bytes and a closing zero, appended as a C string.
  char utf8[3];
};
// Searched from front to back, so the order of entries does not matter. A byte from 0x80 that is
// missing here takes the Latin-1 path in fromWindows1250.
constexpr EightBit kWindows1250[] = {
    {0x8A, "\xC5\xA0"}, {0x8C, "\xC5\x9A"}, {0x8D, "\xC5\xA4"}, {0x8E, "\xC5\xBD"},
    {0x8F, "\xC5\xB9"}, {0x9A, "\xC5\xA1"}, {0x9C, "\xC5\x9B"}, {0x9D, "\xC5\xA5"},
    {0x9E, "\xC5\xBE"}, {0x9F, "\xC5\xBA"}, {0xA3, "\xC5\x81"}, {0xA5, "\xC4\x84"},
    {0xAA, "\xC5\x9E"}, {0xAF, "\xC5\xBB"}, {0xB3, "\xC5\x82"}, {0xB9, "\xC4\x85"},
    {0xBA, "\xC5\x9F"}, {0xBC, "\xC4\xBD"}, {0xBE, "\xC4\xBE"}, {0xBF, "\xC5\xBC"},
    {0xC0, "\xC5\x94"}, {0xC1, "\xC3\x81"}, {0xC2, "\xC3\x82"}, {0xC3, "\xC4\x82"},
    {0xC4, "\xC3\x84"}, {0xC5, "\xC4\xB9"}, {0xC6, "\xC4\x86"}, {0xC7, "\xC3\x87"},
    {0xC8, "\xC4\x8C"}, {0xC9, "\xC3\x89"}, {0xCA, "\xC4\x98"}, {0xCB, "\xC3\x8B"},
    {0xCC, "\xC4\x9A"}, {0xCD, "\xC3\x8D"}, {0xCE, "\xC3\x8E"}, {0xCF, "\xC4\x8E"},
    {0xD0, "\xC4\x90"}, {0xD1, "\xC5\x83"}, {0xD2, "\xC5\x87"}, {0xD3, "\xC3\x93"},
    {0xD4, "\xC3\x94"}, {0xD5, "\xC5\x90"}, {0xD6, "\xC3\x96"}, {0xD8, "\xC5\x98"},
    {0xD9, "\xC5\xAE"}, {0xDA, "\xC3\x9A"}, {0xDB, "\xC5\xB0"}, {0xDC, "\xC3\x9C"},
    {0xDD, "\xC3\x9D"}, {0xDE, "\xC5\xA2"}, {0xDF, "\xC3\x9F"}, {0xE0, "\xC5\x95"},
    {0xE1, "\xC3\xA1"}, {0xE2, "\xC3\xA2"}, {0xE3, "\xC4\x83"}, {0xE4, "\xC3\xA4"},
    {0xE5, "\xC4\xBA"}, {0xE6, "\xC4\x87"}, {0xE7, "\xC3\xA7"}, {0xE8, "\xC4\x8D"},
    {0xE9, "\xC3\xA9"}, {0xEA, "\xC4\x99"}, {0xEB, "\xC3\xAB"}, {0xEC, "\xC4\x9B"},
    {0xED, "\xC3\xAD"}, {0xEE, "\xC3\xAE"}, {0xEF, "\xC4\x8F"}, {0xF0, "\xC4\x91"},
    {0xF1, "\xC5\x84"}, {0xF2, "\xC5\x88"}, {0xF3, "\xC3\xB3"}, {0xF4, "\xC3\xB4"},
    {0xF5, "\xC5\x91"}, {0xF6, "\xC3\xB6"}, {0xF8, "\xC5\x99"}, {0xF9, "\xC5\xAF"},
    {0xFA, "\xC3\xBA"}, {0xFB, "\xC5\xB1"}, {0xFC, "\xC3\xBC"}, {0xFD, "\xC3\xBD"},
    {0xFE, "\xC5\xA3"},
};

// A character's bytes and what stands for it.
struct Replacement {
  // The two may differ in length: the three bytes EF AC 81 stand for the two letters "fi".
  std::string_view bytes, meant;
};

// Characters that PDFs and word processors put where a writer typed a
// plain one.
constexpr Replacement kTypographic[] = {
    {"\xE2\x80\x90", "-"},   {"\xE2\x80\x91", "-"},   {"\xE2\x80\x92", "-"},
    {"\xE2\x80\x93", "-"},   {"\xE2\x80\x94", "-"},   {"\xE2\x88\x92", "-"},
    {"\xE2\x80\x98", "'"},   {"\xE2\x80\x99", "'"},   {"\xE2\x80\x9A", "'"},
    {"\xE2\x80\xB2", "'"},   {"\xE2\x80\x9C", "\""},  {"\xE2\x80\x9D", "\""},
    {"\xE2\x80\x9E", "\""},  {"\xC2\xAB", "\""},      {"\xC2\xBB", "\""},
    {"\xEF\xAC\x80", "ff"},  {"\xEF\xAC\x81", "fi"},  {"\xEF\xAC\x82", "fl"},
    {"\xEF\xAC\x83", "ffi"}, {"\xEF\xAC\x84", "ffl"},
};

// `at` may be at most text.size(), beyond which substr throws. A text that ends within the prefix
// does not match.
bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.substr(at, prefix.size()) == prefix;
}

// `text` with each character of `table` replaced by what stands for it.
template <std::size_t N>
std::string replaced(std::string_view text, const Replacement (&table)[N]) {
  // What is put in is not scanned again, so one replacement cannot set off another. The entries'
  // `bytes` must not be empty: an empty one would match everywhere and never move `i` on.
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto found = std::find_if(std::begin(table), std::end(table), [&](const Replacement& r) {
      return startsWith(text, i, r.bytes);
    });
    if (found == std::end(table)) {
      // Bytes that begin no entry are copied singly, so other multi-byte characters pass through
      // whole.
      out += text[i++];
    } else {
      out += found->meant;
      i += found->bytes.size();
    }
  }
  return out;
}

// Text that is already decomposed stays as it is, so both spellings of a letter meet in one form:
// C3 A9 becomes 'e' CC 81, and 'e' CC 81 is left alone.
std::string decomposed(std::string_view text) {
  std::string out;
  // Each letter found grows from two bytes to three, so this holds up to four of them without
  // another allocation.
  out.reserve(text.size() + 4);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Composed* found = nullptr;
    // Both sides are char, so the range test works whether char is signed or not. The size check
    // keeps a lead byte at the very end from being paired with a byte beyond the text.
    if (text[i] >= '\xC3' && text[i] <= '\xC5' && i + 1 < text.size())
      for (const Composed& c : kComposed)
        if (c.bytes[0] == text[i] && c.bytes[1] == text[i + 1]) found = &c;
    if (found == nullptr) {
      out += text[i];
      continue;
    }
    out += found->base;
    out += found->mark;
    // Passes over the letter's second byte, which the base and the mark have already replaced.
    ++i;
  }
  return out;
}

// O and u with tilde or circumflex, composed, which a Latin-1 keyboard
// offers for the Hungarian double acute, as the double acute letters.
std::string withDoubleAcutes(std::string_view text) {
  // Tilde and circumflex fall together: C3 B5 and C3 B4 both become C5 91. Values that differ only
  // in these marks therefore get the same form. Only composed letters are matched, not a plain
  // letter followed by a combining mark.
  constexpr Replacement kLookAlikes[] = {
      {"\xC3\xB5", "\xC5\x91"}, {"\xC3\xB4", "\xC5\x91"}, {"\xC3\xBB", "\xC5\xB1"},
      {"\xC5\xA9", "\xC5\xB1"}, {"\xC3\x95", "\xC5\x90"}, {"\xC3\x94", "\xC5\x90"},
      {"\xC3\x9B", "\xC5\xB0"}, {"\xC5\xA8", "\xC5\xB0"},
  };
  return replaced(text, kLookAlikes);
}

std::string plainPunctuation(std::string_view text) {
  return replaced(text, kTypographic);
}

// Bytes that Windows-1250 leaves unassigned, or gives to signs, are taken
// as Latin-1, so that the text becomes UTF-8 in any case.
std::string fromWindows1250(std::string_view text) {
  // Text that is UTF-8 already must return here, or the two bytes of one letter would be
  // translated as two letters. When the test fails, each byte is translated on its own, even where
  // some of them form a UTF-8 character.
  if (isUtf8(text)) return std::string(text);
  std::string out;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    const auto found = std::find_if(std::begin(kWindows1250), std::end(kWindows1250),
                                    [&](const EightBit& e) { return e.byte == byte; });
    if (byte < 0x80) {
      out += c;
    } else if (found != std::end(kWindows1250)) {
      out += found->utf8;
    } else {
      // A Latin-1 byte is its own code point, and below 0x100 that takes two UTF-8 bytes. For 0xA9
      // the top two bits give C0 | 2 = C2 and the low six give 80 | 29 = A9.
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

// Removing a character may join the bytes around it into another one, so
// the removal is repeated until nothing is left to remove.
std::string withoutInvisible(std::string_view text) {
  // For example, E2 E2 80 8B 80 8B loses its inner E2 80 8B in the first round. The E2 80 8B that
  // is left is itself a zero-width space and goes in the second.
  std::string out(text);
  for (bool removed = true; removed;) {
    std::string next;
    for (std::size_t i = 0; i < out.size();) {
      const std::size_t n = invisibleAt(out, i).bytes.size();
      if (n == 0) next += out[i];
      // A visible byte reports length 0, so the step is at least 1 to keep the loop moving.
      i += std::max<std::size_t>(n, 1);
    }
    // Each further round needs a shorter text than the one before, so the loop ends.
    removed = next.size() < out.size();
    out = std::move(next);
  }
  return out;
}

// The code point of a two-byte character of Latin-1 or Latin Extended-A
// made small: in Latin-1 the capitals are 0x20 below, in Extended-A they
// pair with the next code point, even or odd by range.
char32_t smallLatin(char32_t c) {
  // 0xD7 is the multiplication sign, which has no small form. 0xDF lies past the range and is a
  // small letter already.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  // In these two ranges the capitals are the odd code points: 0x141 becomes 0x142, while 0x142
  // stays.
  const bool oddCapital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  const bool pairs = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || oddCapital;
  // Adds 1 only when the parity is that of a capital in its range: 0x150 is even in an even range
  // and becomes 0x151, which then stays. 0x138, 0x149 and 0x178 are in no range and come back
  // unchanged.
  if (pairs && (c % 2 == 1) == oddCapital) return c + 1;
  return c;
}

std::string smallLetters(std::string_view text) {
  std::string out;
  // The result is as long as the input, because a two-byte letter stays two bytes.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (c >= 0xC3 && c <= 0xC5 && utf8Length(text, i) == 2) {
      // C5 90 decodes to (5 << 6) | 0x10 = 0x150, becomes 0x151 and is written back as C5 91. Lead
      // bytes C3 to C5 cover 0xC0 to 0x17F, and smallLatin's results stay within two bytes.
      const char32_t small =
          smallLatin(((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu));
      out += static_cast<char>(0xC0 | (small >> 6));
      out += static_cast<char>(0x80 | (small & 0x3F));
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string withoutBlanks(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c != ' ' && c != '\t') out += c;
  return out;
}

// "+007" and "7" as the same number; other text as it stands.
std::string plainNumber(std::string_view text) {
  // Works on the digits as text, so a number of any length is handled without overflow.
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits[0] == '-';
  if (!digits.empty() && (digits[0] == '+' || negative)) digits.remove_prefix(1);
  // A sign alone or an empty text has no digits and is returned as it came, and so is "1.5".
  const bool number = !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
  if (!number) return std::string(text);
  // Keeps at least one digit: for "000" the search finds nothing and the minimum picks index 2,
  // which leaves "0". For "007" both are 2, which leaves "7".
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
  // A plus is dropped but a minus is kept, so "-007" becomes "-7", and "-0" remains different from
  // "0".
  return (negative ? "-" : "") + std::string(digits.substr(first));
}

// Takes off combining marks only. A composed letter holds its mark inside its own bytes, so the
// text has to go through decomposed first.
std::string withoutMarks(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // U+0300 to U+036F, the combining marks, are CC 80 to CD AF.
    if ((c == 0xCC || c == 0xCD) && i + 1 < text.size()) {
      // Together with the loop's own step this drops both bytes of the mark. A CC or CD that ends
      // the text has no second byte and is kept.
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace

std::string keyForm(std::string_view value, KeyForm form) {
  switch (form) {
    case KeyForm::invisible:
      return withoutInvisible(value);
    case KeyForm::blanks:
      return withoutBlanks(value);
    case KeyForm::composition:
      return decomposed(value);
    case KeyForm::lookAlike:
      return withDoubleAcutes(value);
    case KeyForm::punctuation:
      return plainPunctuation(value);
    case KeyForm::encoding:
      return fromWindows1250(value);
    case KeyForm::letterCase:
      return smallLetters(value);
    case KeyForm::leadingZeros:
      return plainNumber(value);
    // Names no rewriting, so the value is returned unchanged. With no default label, a compiler
    // can warn when a new form is missing from the switch.
    case KeyForm::kinds:
      break;
  }
  return std::string(value);
}

// A set bit says only that the form may change the value; a clear one means keyForm would return
// it unchanged. A rewriting that learns to touch more characters must be reflected here too. The
// bit's place is the form's number, which has to stay below 32.
uint32_t formsThatMayChange(std::string_view value) {
  const auto bit = [](KeyForm f) { return uint32_t{1} << static_cast<int>(f); };
  uint32_t forms = 0;
  for (const char c : value) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // The character is not decoded here, so a byte from 0x80 sets the bit of each form that
    // handles characters beyond ASCII. A tab sets two bits, as both the invisible and the blanks
    // form remove it.
    if (byte >= 0x80)
      forms |= bit(KeyForm::invisible) | bit(KeyForm::composition) | bit(KeyForm::lookAlike) |
               bit(KeyForm::punctuation) | bit(KeyForm::encoding) | bit(KeyForm::letterCase);
    else if (byte < 0x20 || byte == 0x7f)
      forms |= bit(KeyForm::invisible) | (c == '\t' ? bit(KeyForm::blanks) : 0);
    else if (c == ' ')
      forms |= bit(KeyForm::blanks);
    else if (c >= 'A' && c <= 'Z')
      forms |= bit(KeyForm::letterCase);
  }
  // Looks past a minus, as plainNumber does: "-07" gives "07" and sets the bit, while "0" and "-0"
  // have a single digit and do not.
  const std::string_view digits = value.substr(!value.empty() && value[0] == '-' ? 1 : 0);
  // A plus sets the bit whatever follows, so "+abc" is reported although plainNumber leaves it
  // alone.
  if (!value.empty() && (value[0] == '+' || (digits.size() > 1 && digits[0] == '0')))
    forms |= bit(KeyForm::leadingZeros);
  return forms;
}

// Invisible characters go first, since one may split the bytes of a letter, and decomposing comes
// before the marks are removed. C3 89 "va" becomes 'E' CC 81 "va", then "Eva", then "eva". A
// letter without a decomposition in the table, such as C5 81, keeps its stroke and is only made
// small. Blanks stay.
std::string nameForm(std::string_view name) {
  return smallLetters(withoutMarks(decomposed(withoutInvisible(name))));
}

}  // namespace natjoin
