/*
 * Judges one byte position at a time: invisibleAt settles control bytes directly and compares only
 * bytes from 0x80 with the table, and firstInvisible asks it at each position in turn. For a
 * control byte the returned bytes are a view into the caller's text and last only as long as that
 * text.
 */
#include "text/invisible.h"

namespace natjoin {

namespace {

// The UTF-8 characters that show as nothing, or as a blank that the format
// does not take for one.
constexpr Invisible kWide[] = {
    {"\xC2\xA0", "a no-break space"},         {"\xC2\xAD", "a soft hyphen"},
    {"\xE2\x80\x8B", "a zero-width space"},   {"\xE2\x80\x8C", "a zero-width non-joiner"},
    {"\xE2\x80\x8D", "a zero-width joiner"},  {"\xE2\x80\x8E", "a left-to-right mark"},
    {"\xE2\x80\x8F", "a right-to-left mark"}, {"\xE2\x80\xAF", "a narrow no-break space"},
    {"\xE2\x81\xA0", "a word joiner"},        {kByteOrderMark, "a byte-order mark"},
    {"\xE2\x80\xA8", "a line separator"},     {"\xE2\x80\xA9", "a paragraph separator"},
    {"\xE2\x80\xAA", "a direction mark"},     {"\xE2\x80\xAB", "a direction mark"},
    {"\xE2\x80\xAC", "a direction mark"},     {"\xE2\x80\xAD", "a direction mark"},
    {"\xE2\x80\xAE", "a direction mark"},     {"\xE2\x81\xA6", "a direction mark"},
    {"\xE2\x81\xA7", "a direction mark"},     {"\xE2\x81\xA8", "a direction mark"},
    {"\xE2\x81\xA9", "a direction mark"},
};

}  // namespace

std::string_view withoutByteOrderMark(std::string_view line) {
  // A line shorter than the mark, even an empty one, gives a shorter piece here and compares
  // unequal.
  if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    line.remove_prefix(kByteOrderMark.size());
  return line;
}

// `at` must be below text.size(), since text[at] is read unchecked.
Invisible invisibleAt(std::string_view text, std::size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c == '\t') return {text.substr(at, 1), "a tab"};
  if (c == '\r') return {text.substr(at, 1), "a carriage return"};
  if (c < 0x20 || c == 0x7f) return {text.substr(at, 1), "a control character"};
  if (c < 0x80) return {};
  const std::string_view rest = text.substr(at);
  for (const Invisible& wide : kWide)
    if (rest.substr(0, wide.bytes.size()) == wide.bytes) return wide;
  return {};
}

Invisible firstInvisible(std::string_view text, std::size_t& at) {
  // Stepping by bytes finds no false match inside valid UTF-8, as each table entry begins with a
  // lead byte. Without a find, `at` ends as text.size().
  for (at = 0; at < text.size(); ++at) {
    const Invisible found = invisibleAt(text, at);
    if (!found.bytes.empty()) return found;
  }
  return {};
}

}  // namespace natjoin
