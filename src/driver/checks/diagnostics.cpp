/*
 * Collects warnings and prints them together. Adding a warning first counts its kind and keeps the
 * text only while that count is at most kShownPerKind, so the counts hold the totals while the
 * list stays short. Printing sorts what was kept by line and works out from the counts how many
 * were left out. Text from the input goes through shown, which escapes bytes that would mislead on
 * a terminal.
 */
#include "driver/checks/diagnostics.h"

#include <algorithm>
#include <iterator>

#include "text/invisible.h"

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
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A character that shows as nothing, or as a blank, is written out
    // byte by byte too, so that the text shown does not look right.
    const std::size_t invisible = c >= 0x80 ? invisibleAt(text, i).bytes.size() : 0;
    if (c < 0x20 || c == 0x7f) {
      appendEscaped(out, c);
      ++i;
    } else if (invisible == 0) {
      out += static_cast<char>(c);
      ++i;
    } else {
      // Such a character is escaped whole, even where its bytes run past the limit.
      for (const std::size_t end = i + invisible; i < end; ++i)
        appendEscaped(out, static_cast<unsigned char>(text[i]));
    }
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
