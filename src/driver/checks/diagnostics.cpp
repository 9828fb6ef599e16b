#include "driver/checks/diagnostics.h"

#include <algorithm>
#include <iterator>

#include "text/invisible.h"
#include "text/utf8.h"

namespace natjoin {

namespace {

// The byte is unsigned because a negative char would index before kHex; 0x1f splits into 1 and 15
// and gives \x1f.
void appendEscaped(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// The length of the character at `at` when it may be shown as it stands;
// 0 for a byte that is no UTF-8 character, and for a character that shows
// as nothing or as a blank (text/invisible.h) or that steers the terminal:
// a control byte, DEL, a C1 control.
std::size_t printableLength(std::string_view text, std::size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c < 0x20 || c == 0x7f) return 0;
  if (c < 0x80) return 1;
  const std::size_t length = utf8Length(text, at);
  if (length == 0 || (c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0)) return 0;
  return invisibleAt(text, at).bytes.empty() ? length : 0;
}

std::size_t indexOf(Slip kind) {
  return static_cast<std::size_t>(kind);
}

// What the "N more" line calls the warnings of each kind.
// The warnings about values are one each for the whole file, never more
// than are shown, so they need no name here.
constexpr std::string_view kPlural[] = {
    "relations without a block",
    "blocks skipped",
    "headers taken for another relation's",
    "blocks with rows of the wrong value count",
    "rows that look like headers",
    "lines of blanks read as rows",
    "columns of one name and different types",
    "columns without a known type",
    "columns renamed by the type rules",
    "empty or changed names on the join line",
    "products of unrelated relations",
    "",
    "empty column declarations",
    "relations without rows",
    "",
    "",
    "rows that repeat their columns' names",
    "",
    "key columns that would meet if normalised",
    "column names that would pair if normalised",
    "",
    "blocks ended by an empty line before rows",
    "second blocks for one relation",
    "names given twice",
    "",
    "lines written in SQL",
    "",
    "int columns holding other values",
};
// This checks how many names there are, not their order: a new Slip needs its name at the same
// place in the list.
static_assert(std::size(kPlural) == kSlipKinds, "one name per kind of warning");

}  // namespace

bool counted(Diagnostics& d, Slip kind) {
  // Counting goes on past the limit: the eleventh warning makes 11 and returns false, and
  // printDiagnostics then reports 1 more.
  return ++d.counts[indexOf(kind)] <= kShownPerKind;
}

void warn(Diagnostics& d, Slip kind, uint64_t line, std::string text, bool note) {
  if (counted(d, kind)) d.shown.push_back({kind, line, std::move(text), note});
}

bool showsTypoSigns(const Diagnostics& d) {
  return d.counts[indexOf(Slip::typeClash)] + d.counts[indexOf(Slip::columnType)] +
             d.counts[indexOf(Slip::columnName)] >
         0;
}

void printDiagnostics(const Diagnostics& d, std::string_view input, std::ostream& out) {
  std::vector<const Warning*> order;
  for (const Warning& w : d.shown)
    order.push_back(&w);
  std::stable_sort(order.begin(), order.end(),
                   [](const Warning* a, const Warning* b) { return a->line < b->line; });
  for (const Warning* w : order) {
    out << "natjoin: " << shown(input, input.size());
    if (w->line > 0) out << ':' << w->line;
    // The text is printed as it stands, so whoever builds a warning must pass input text through
    // shown or its quoting forms first.
    out << (w->note ? ": note: " : ": warning: ") << w->text << '\n';
  }
  for (std::size_t k = 0; k < kSlipKinds; ++k) {
    if (d.counts[k] > kShownPerKind)
      out << "natjoin: " << shown(input, input.size())
          << ": warning: " << d.counts[k] - kShownPerKind << " more " << kPlural[k]
          << " not shown\n";
  }
}

std::string shown(std::string_view text, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < limit;) {
    const std::size_t shownAsIs = printableLength(text, i);
    if (shownAsIs > 0) {
      out.append(text, i, shownAsIs);
      i += shownAsIs;
      continue;
    }
    const std::size_t escaped = std::max<std::size_t>(utf8Length(text, i), 1);
    for (const std::size_t end = i + escaped; i < end; ++i)
      appendEscaped(out, static_cast<unsigned char>(text[i]));
  }
  if (text.size() > limit) out += "...";
  return out;
}

std::string escapedBytes(std::string_view text) {
  std::string out;
  for (const char c : text)
    appendEscaped(out, static_cast<unsigned char>(c));
  return out;
}

std::string quoted(std::string_view text) {
  return "'" + shown(text) + "'";
}

std::string quotedPath(std::string_view path) {
  return "'" + shown(path, path.size()) + "'";
}

std::string inDoubleQuotes(std::string_view text) {
  return "\"" + shown(text) + "\"";
}

}  // namespace natjoin
