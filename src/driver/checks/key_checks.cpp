#include "driver/checks/key_checks.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "text/invisible.h"
#include "text/key_forms.h"
#include "text/slips.h"

namespace natjoin {

namespace {

// The sample: the first relations of the join line, the first columns of
// each and the first rows of each column. A file's slips show in its first
// rows as well as in the rest.
constexpr int32_t kSampledRelations = 256;
constexpr int32_t kSampledColumns = 256;
constexpr int32_t kSampledRows = 500;
constexpr int32_t kSampledPairs = 64;

int32_t sampled(int32_t n, int32_t limit) {
  return std::min(std::max(n, 0), limit);
}

// A join column of relation `relation` and the column of an earlier
// relation with the same definition.
struct KeyPair {
  int32_t first, firstColumn;
  int32_t relation, column;
};

// Calls each(r, c) for the sampled columns of the sampled relations, in
// order.
template <typename Each>
void forSampledColumns(const std::vector<Tabla>& relations, Each each) {
  const int32_t n = sampled(static_cast<int32_t>(relations.size()), kSampledRelations);
  for (int32_t r = 0; r < n; ++r) {
    const int32_t columns =
        sampled(relations[static_cast<std::size_t>(r)].colNumber, kSampledColumns);
    for (int32_t c = 0; c < columns; ++c)
      each(r, c);
  }
}

std::vector<KeyPair> keyPairs(const std::vector<Tabla>& relations) {
  std::vector<KeyPair> pairs;
  std::unordered_map<std::string, std::pair<int32_t, int32_t>> firstOf;
  forSampledColumns(relations, [&](int32_t r, int32_t c) {
    const ColumnName& column = columnAt(relations[static_cast<std::size_t>(r)], c);
    std::string key = std::string(column.name.view()) + '\0' + std::string(column.type.view());
    const auto [at, added] = firstOf.try_emplace(std::move(key), r, c);
    if (!added && at->second.first != r && pairs.size() < kSampledPairs)
      pairs.push_back({at->second.first, at->second.second, r, c});
  });
  return pairs;
}

// The sampled values of one column, each with the row it first appears in.
using Values = std::unordered_map<std::string_view, int32_t>;

Values sampledValues(const Tabla& t, int32_t column) {
  Values values;
  const int32_t rows = sampled(t.rowNumber, kSampledRows);
  if (rows == 0) return values;
  RowCursor cursor(t, 0);
  for (int32_t r = 0; r < rows; ++r, cursor.next()) {
    const std::string_view cell = cellOf(cursor.row(), column);
    if (!cell.empty()) values.try_emplace(cell, r);
  }
  return values;
}

// What a key form would add to the values that meet.
struct Gain {
  KeyForm form = KeyForm::kinds;
  int32_t values = 0;  // distinct values of the later column that would meet
  int32_t rows = 0;    // sampled rows of the later relation that would join
  std::string_view firstValue, laterValue;
  int32_t firstRow = 0, laterRow = 0;
};

// What `form` adds for the later relation's sampled rows against the
// values of the first column.
Gain gainOf(KeyForm form, const Values& first, const Tabla& laterTable, int32_t laterColumn) {
  std::unordered_map<std::string, std::pair<std::string_view, int32_t>> forms;
  for (const auto& [value, row] : first)
    forms.try_emplace(keyForm(value, form), value, row);
  Gain gain;
  gain.form = form;
  std::unordered_set<std::string_view> gained;
  const int32_t rows = sampled(laterTable.rowNumber, kSampledRows);
  RowCursor cursor(laterTable, 0);
  for (int32_t r = 0; r < rows; ++r, cursor.next()) {
    const std::string_view cell = cellOf(cursor.row(), laterColumn);
    if (cell.empty() || first.count(cell) > 0) continue;
    const auto found = forms.find(keyForm(cell, form));
    if (found == forms.end()) continue;
    ++gain.rows;
    if (gained.insert(cell).second && gain.values++ == 0) {
      gain.firstValue = found->second.first;
      gain.firstRow = found->second.second;
      gain.laterValue = cell;
      gain.laterRow = r;
    }
  }
  return gain;
}

std::string_view formText(KeyForm form) {
  switch (form) {
    case KeyForm::invisible:
      return "without the characters that cannot be seen";
    case KeyForm::blanks:
      return "without the blanks left in them";
    case KeyForm::composition:
      return "if accented letters were written one way (composed, or decomposed as macOS "
             "writes them)";
    case KeyForm::lookAlike:
      return "if \xC3\xB5 and \xC5\x91, \xC3\xBB and \xC5\xB1 were one letter";
    case KeyForm::punctuation:
      return "if dashes, typographic quotes and ligatures were plain ASCII";
    case KeyForm::encoding:
      return "if both were UTF-8 (one is in an 8-bit encoding, such as Windows-1250)";
    case KeyForm::letterCase:
      return "if letter case did not count";
    case KeyForm::leadingZeros:
      return "without leading zeros and a leading '+'";
    case KeyForm::kinds:
      break;
  }
  return {};
}

// A value as the warning on `form` shows it: where the difference is a
// combining mark, which shows on the letter before it, the mark's bytes
// are written out, so that the two values look as different as they are.
std::string shownValue(std::string_view value, KeyForm form) {
  if (form != KeyForm::composition) return inDoubleQuotes(value);
  std::string marked;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if ((c == 0xCC || c == 0xCD) && i + 1 < value.size()) {
      marked += escapedBytes(value.substr(i, 2));
      ++i;
    } else {
      marked += value[i];
    }
  }
  return inDoubleQuotes(marked);
}

uint64_t lineOfRow(const Diagnostics& d, int32_t relation, int32_t row) {
  const std::size_t i = static_cast<std::size_t>(relation);
  if (i >= d.headerLine.size() || d.headerLine[i] == 0) return 0;
  return d.headerLine[i] + 1 + static_cast<uint64_t>(row);
}

std::string lineText(uint64_t line) {
  return line == 0 ? std::string("a row") : "line " + std::to_string(line);
}

// The warning's text: the values that meet, those that would under the
// best form, its example pair and the other forms that would add some.
std::string nearMissText(const Diagnostics& d, const std::vector<Tabla>& relations,
                         const KeyPair& p, int32_t meets, std::size_t values,
                         const std::vector<Gain>& gains, const Gain& best) {
  const Tabla& first = relations[static_cast<std::size_t>(p.first)];
  const Tabla& later = relations[static_cast<std::size_t>(p.relation)];
  const bool cut = first.rowNumber > kSampledRows || later.rowNumber > kSampledRows;
  std::string text = quoted(first.name.view()) + " and " + quoted(later.name.view()) + " meet on " +
                     std::to_string(meets) + " of " + std::to_string(values) +
                     (values == 1 ? " value" : " values") + " of column " +
                     quoted(columnAt(later, p.column).name.view());
  if (cut) text += " (in their first " + std::to_string(kSampledRows) + " rows)";
  text += ", but would meet on " + std::to_string(meets + best.values) + " " +
          std::string(formText(best.form)) + ", joining " + std::to_string(best.rows) + " more " +
          (best.rows == 1 ? "row" : "rows") + " of " + quoted(later.name.view()) + ": " +
          lineText(lineOfRow(d, p.relation, best.laterRow)) + " " +
          shownValue(best.laterValue, best.form) + " and " +
          lineText(lineOfRow(d, p.first, best.firstRow)) + " " +
          shownValue(best.firstValue, best.form);
  for (const Gain& g : gains)
    if (g.values > 0 && g.form != best.form)
      text += "; " + std::to_string(g.values) + " more would meet " + std::string(formText(g.form));
  return text;
}

void checkPair(Diagnostics& d, const std::vector<Tabla>& relations, const KeyPair& p) {
  const Tabla& first = relations[static_cast<std::size_t>(p.first)];
  const Tabla& later = relations[static_cast<std::size_t>(p.relation)];
  const Values a = sampledValues(first, p.firstColumn);
  const Values b = sampledValues(later, p.column);
  if (a.empty() || b.empty()) return;
  const int32_t meets = static_cast<int32_t>(
      std::count_if(b.begin(), b.end(), [&](const auto& v) { return a.count(v.first) > 0; }));
  const int32_t fewer = static_cast<int32_t>(std::min(a.size(), b.size()));
  const int32_t more = static_cast<int32_t>(std::max(a.size(), b.size()));
  if (meets * 2 >= fewer) return;  // most values meet: as the writer meant
  uint32_t forms = 0;
  for (const Values* side : {&a, &b})
    for (const auto& value : *side)
      forms |= formsThatMayChange(value.first);
  std::vector<Gain> gains;
  for (int f = 0; f < static_cast<int>(KeyForm::kinds); ++f)
    if ((forms >> f) & 1) gains.push_back(gainOf(static_cast<KeyForm>(f), a, later, p.column));
  if (gains.empty()) return;
  const Gain best = *std::max_element(
      gains.begin(), gains.end(), [](const Gain& x, const Gain& y) { return x.values < y.values; });
  // A form that makes half the values of one side and a quarter of the
  // other's meet shows what the writers meant; one pair among many ("02"
  // and "2" among random codes) may be chance.
  if (best.values <= meets || best.values * 2 < fewer || best.values * 4 < more ||
      !counted(d, Slip::nearMissKey))
    return;
  d.shown.push_back({Slip::nearMissKey, lineOfRow(d, p.relation, best.laterRow),
                     nearMissText(d, relations, p, meets, b.size(), gains, best)});
}

bool hasColumnNamed(const Tabla& t, std::string_view name) {
  for (int32_t c = 0; c < sampled(t.colNumber, kSampledColumns); ++c)
    if (columnAt(t, c).name.view() == name) return true;
  return false;
}

std::string_view nameDifference(std::string_view a, std::string_view b) {
  if (equalIgnoringCase(a, b)) return "differ in letter case";
  std::size_t at = 0;
  if (!firstInvisible(a, at).bytes.empty() || !firstInvisible(b, at).bytes.empty())
    return "differ in a character that cannot be seen";
  return "differ in accents or letter case";
}

}  // namespace

void checkNearMisses(Diagnostics& d, const std::vector<Tabla>& relations) {
  checkNearMissNames(d, relations);
  for (const KeyPair& p : keyPairs(relations))
    checkPair(d, relations, p);
}

void checkNearMissNames(Diagnostics& d, const std::vector<Tabla>& relations) {
  std::unordered_map<std::string, std::pair<int32_t, int32_t>> firstOf;
  forSampledColumns(relations, [&](int32_t r, int32_t c) {
    const Tabla& t = relations[static_cast<std::size_t>(r)];
    const ColumnName& column = columnAt(t, c);
    if (column.name.empty()) return;
    const auto [at, added] = firstOf.try_emplace(nameForm(column.name.view()), r, c);
    if (added || at->second.first == r) return;
    const Tabla& first = relations[static_cast<std::size_t>(at->second.first)];
    const ColumnName& other = columnAt(first, at->second.second);
    if (other.name == column.name || other.type != column.type ||
        hasColumnNamed(t, other.name.view()) || !counted(d, Slip::nearMissName))
      return;
    const std::size_t i = static_cast<std::size_t>(r);
    d.shown.push_back({Slip::nearMissName, i < d.headerLine.size() ? d.headerLine[i] : 0,
                       "column " + quoted(column.name.view()) + " of " + quoted(t.name.view()) +
                           " is not joined with column " + quoted(other.name.view()) + " of " +
                           quoted(first.name.view()) + ": the names " +
                           std::string(nameDifference(column.name.view(), other.name.view())) +
                           ", and names are compared byte for byte"});
  });
}

}  // namespace natjoin
