#include "driver/checks/diagnostics.h"

#include <algorithm>
#include <iterator>

namespace natjoin {

namespace {

std::size_t indexOf(Slip kind) {
  return static_cast<std::size_t>(kind);
}

// What the "N more" line calls the warnings of each kind.
// The blanks removed from values are one warning for the whole file, never
// more than are shown, so they need no name here.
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
};
static_assert(std::size(kPlural) == kSlipKinds, "one name per kind of warning");

}  // namespace

bool counted(Diagnostics& d, Slip kind) {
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
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (text.size() > limit) out += "...";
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
