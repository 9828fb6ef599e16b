#include "text/slips.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "text/lists.h"
#include "text/strings.h"

namespace natjoin {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t';
}

char lowerLetter(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isWordBreak(char c) {
  return isSpace(c) || c == '(' || c == ')';
}

// Takes the test as a parameter because edges differ: data values lose blanks only, declarations
// lose tabs too, and names on the join line also lose parentheses.
std::string_view trimmed(std::string_view text, bool (*drop)(char)) {
  while (!text.empty() && drop(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && drop(text.back()))
    text.remove_suffix(1);
  return text;
}

bool isBlank(char c) {
  return c == ' ';
}

// The text cut at `separator`: every piece, the empty ones and the one after
// the last separator too.
std::vector<std::string_view> pieces(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  out.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), separator)) + 1);
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    out.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

// The first words of a declaration, what blanks, tabs and parentheses
// separate: as many as `Words` holds, and how many there are up to one
// more (a declaration of more words is of no known form).
struct Words {
  std::array<std::string_view, 3> w;
  std::size_t size = 0;
  std::string_view operator[](std::size_t i) const { return w[i]; }
};

Words words(std::string_view text) {
  Words out;
  forEachWord(text, isWordBreak, [&](std::string_view word) {
    if (out.size < out.w.size()) out.w[out.size] = word;
    return ++out.size <= out.w.size();
  });
  return out;
}

// True when every blank of the line stands alone beside a comma or an end of
// the line: blanks that only lay the values out.
bool onlyLayoutBlanks(std::string_view line) {
  for (std::size_t i = line.find(' '); i != std::string_view::npos; i = line.find(' ', i + 1)) {
    const bool first = i == 0, last = i + 1 == line.size();
    // Two blanks in a row fail even beside a comma, so "1,  x" is not mere layout while "1, x" is.
    if ((!first && line[i - 1] == ' ') || (!last && line[i + 1] == ' ')) return false;
    if (!first && !last && line[i - 1] != ',' && line[i + 1] != ',') return false;
  }
  return true;
}

// The text of the header after the relation's name: the name is matched
// over the characters that normalisation removes.
std::string_view afterName(std::string_view header, std::string_view name) {
  // Blanks, tabs and parentheses in the header are skipped unless the name wants that very
  // character. For "R (a int)" and "R" the result is " (a int)". A mismatch gives an empty text,
  // which later yields no words and so no slips.
  std::size_t i = 0;
  for (char c : name) {
    while (i < header.size() && isWordBreak(header[i]) && header[i] != c)
      ++i;
    if (i == header.size() || header[i] != c) return {};
    ++i;
  }
  return header.substr(i);
}

bool isDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isKnownType(const Words& w) {
  if (w.size == 2 && w[1] == "int") return true;
  return w.size == 3 && w[1] == "char" && isDigits(w[2]);
}

// Whether the declaration's second word is a type written in other letter
// case ("a INT"): a type, to its writer, whatever the other columns say.
bool typedInOtherCase(const Words& w) {
  return w.size >= 2 && (equalIgnoringCase(w[1], "int") || equalIgnoringCase(w[1], "char"));
}

// The declaration as its writer sees it: without the header's own
// parentheses around the list.
std::string declaredText(std::string_view element, bool first, bool last) {
  element = trimmed(element, isSpace);
  // One parenthesis at most goes from each end, so a last element "b char(20))" keeps the one that
  // belongs to its type.
  if (first && !element.empty() && element.front() == '(') element.remove_prefix(1);
  if (last && !element.empty() && element.back() == ')') element.remove_suffix(1);
  return std::string(trimmed(element, isSpace));
}

}  // namespace

std::string_view headerLikeName(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  std::size_t end = start;
  // A comma ends the word as well: in "1, f(x)" the word is "1", and the comma after it is no "(",
  // so the line is not taken for a header.
  while (end < line.size() && !isWordBreak(line[end]) && line[end] != ',')
    ++end;
  std::size_t open = end;
  while (open < line.size() && isSpace(line[open]))
    ++open;
  if (end == start || open == line.size() || line[open] != '(') return {};
  return line.substr(start, end - start);
}

bool isBlankLine(std::string_view line) {
  return !line.empty() && line.find_first_not_of(" \t") == std::string_view::npos;
}

std::size_t changedValues(std::string_view line, ChangedValue& first) {
  // Most of the work is avoided here: lines without blanks, or with layout blanks only, return
  // before any string is built.
  if (line.find(' ') == std::string_view::npos || onlyLayoutBlanks(line)) return 0;
  std::size_t count = 0;
  for (std::string_view value : pieces(line, ',')) {
    const std::string_view written = trimmed(value, isBlank);
    std::string read = replaceAll(value, " ", "");
    if (read == written) continue;
    // Only the first difference is stored; `first` stays untouched when the count is 0.
    if (count++ == 0) first = ChangedValue{std::string(written), std::move(read)};
  }
  return count;
}

std::vector<std::string_view> writtenValues(std::string_view line) {
  std::vector<std::string_view> values = pieces(line, ',');
  for (std::string_view& value : values)
    value = trimmed(value, isBlank);
  return values;
}

bool inQuotes(std::string_view value, std::string_view& inside) {
  struct Quotes {
    std::string_view open, close;
  };
  constexpr Quotes kQuotes[] = {
      {"\"", "\""}, {"\xE2\x80\x9C", "\xE2\x80\x9D"}, {"\xE2\x80\x9E", "\xE2\x80\x9D"}};
  for (const Quotes& q : kQuotes) {
    // The value must have room for both marks, or a lone quote would serve as opening and closing
    // at once.
    if (value.size() < q.open.size() + q.close.size()) continue;
    if (value.substr(0, q.open.size()) != q.open ||
        value.substr(value.size() - q.close.size()) != q.close)
      continue;
    inside = value.substr(q.open.size(), value.size() - q.open.size() - q.close.size());
    return true;
  }
  return false;
}

std::vector<ColumnSlip> columnSlips(std::string_view header, std::string_view name,
                                    const std::vector<ColumnName>& columns) {
  std::vector<ColumnSlip> slips;
  const std::string_view list = afterName(header, name);
  const bool typed = std::any_of(columns.begin(), columns.end(),
                                 [](const ColumnName& c) { return !c.type.empty(); });
  // The declarations are the list's pieces between commas, looked at in
  // place: most headers hold no slip, and cost no copy.
  std::size_t start = 0;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    const std::string_view element = list.substr(start, end - start);
    const bool last = end == list.size();
    const Words w = words(element);
    const ColumnName& column = columns[k];
    if (w.size > 0 && (!column.type.empty() || typed || typedInOtherCase(w))) {
      ColumnSlip::Kind kind = ColumnSlip::noType;
      bool slip = true;
      if (column.type.empty()) {
        kind = ColumnSlip::noType;
      } else if (w.size < 2 || column.name.view() != w[0]) {
        kind = ColumnSlip::renamed;
      } else if (!isKnownType(w)) {
        kind = ColumnSlip::unknownType;
      } else {
        slip = false;
      }
      if (slip) slips.push_back({kind, declaredText(element, k == 0, last), column});
    }
    if (last) break;
    start = end + 1;
  }
  return slips;
}

void forEachJoinLineSlip(std::string_view line, const std::function<void(const NameSlip&)>& visit) {
  std::string name;
  for (std::size_t start = 0, k = 0;; ++k) {
    const std::size_t end = line.find(',', start);
    const std::string_view element = line.substr(start, end - start);
    name.assign(element);
    // `name` imitates the reading, without blanks, tabs and parentheses, while `written` keeps the
    // inner ones for the report. The string is reused for each element.
    name.erase(std::remove_if(name.begin(), name.end(), isWordBreak), name.end());
    std::string_view written = trimmed(element, isSpace);
    // Only the first element may begin with the keyword: "join(R" becomes "joinR", then "R". A
    // "join" still found below was part of a name.
    if (k == 0 && name.compare(0, 4, "join") == 0) {
      name.erase(0, 4);
      written = trimmed(written.substr(std::min<std::size_t>(4, written.size())), isWordBreak);
    }
    // The line's closing parenthesis sits in the last element, so "R3)" is reported as "R3".
    if (end == std::string_view::npos) written = trimmed(written, isWordBreak);
    const int32_t index = static_cast<int32_t>(k);
    if (name.find("join") != std::string::npos) {
      visit({NameSlip::joinRemoved, index, std::string(written)});
    } else if (name.empty()) {
      visit({NameSlip::empty, index, std::string(written)});
    }
    // Tested after the visit, so the element behind the last comma is examined too: "join(R,)"
    // reports an empty name at index 1.
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  // Only A to Z change, whatever the locale, so the bytes of UTF-8 characters pass through as they
  // are.
  std::transform(out.begin(), out.end(), out.begin(), lowerLetter);
  return out;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  // Sizes are compared first because this form of std::equal reads as many characters from b as a
  // has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerLetter(x) == lowerLetter(y);
         });
}

}  // namespace natjoin
