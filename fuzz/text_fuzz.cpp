// Fuzz target: the text functions on arbitrary texts and counts, each held
// against a plain reference written from its rule.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "relation/matrix_builder.h"
#include "support/literal_text.h"
#include "text/columns.h"
#include "text/key_forms.h"
#include "text/lists.h"
#include "text/slips.h"
#include "text/strings.h"

namespace {

using namespace natjoin;

void require(bool condition) {
  if (!condition) std::abort();
}

// The removal scan done literally: erase, then step one past.
std::string removeAllLiterally(std::string text, const std::string& pattern) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, pattern.size(), pattern) == 0) text.erase(i, pattern.size());
  }
  return text;
}

// Splits the fuzz input at NUL-free separators: the first byte picks counts,
// the rest is cut into text and pattern at the first 0xff byte.
struct Args {
  std::string text, pattern;
  int32_t n = 0, r = 0;
};

Args argsOf(const uint8_t* data, std::size_t size) {
  Args a;
  if (size == 0) return a;
  a.n = data[0] % 8;
  a.r = (data[0] >> 3) % 8;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t cut = rest.find('\xff');
  a.text = rest.substr(0, cut);
  if (cut != std::string::npos) a.pattern = rest.substr(cut + 1, 4);
  return a;
}

// Each row found by its number, from the marks.
std::vector<std::vector<std::string>> rowsOfMatrix(const Matrix& m, int32_t colNumber) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t r = 0; r < m.rows.rows(); ++r) {
    const std::size_t begin = rowStartIn(m, colNumber, r);
    const std::size_t end = rowStartIn(m, colNumber, r + 1);
    rows.emplace_back();
    std::string_view row(m.text.data() + begin, end - begin);
    while (!row.empty())
      rows.back().emplace_back(popCell(row));
  }
  return rows;
}

}  // namespace

// The builder's cheap report on a line never misses what the exact finder
// sees: a line with a value whose blanks change it is always flagged.
void checkSlipFinders(const Args& a) {
  MatrixBuilder b = startMatrix(2, SIZE_MAX);
  require(addDataLine(b, a.text));
  require(b.lineCommas == static_cast<std::size_t>(std::count(a.text.begin(), a.text.end(), ',')));
  ChangedValue first;
  if (changedValues(a.text, first) > 0) require(b.lineInnerBlank && first.read != first.written);
  const std::string_view name = headerLikeName(a.text);
  require(name.find_first_of(" \t(),") == std::string_view::npos);
  (void)columnSlips(a.text, a.pattern, fillColumnNames(a.text, a.n));
  forEachJoinLineSlip(a.text, [](const NameSlip&) {});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Args a = argsOf(data, size);
  const bool literalContains = !a.text.empty() && a.text.find(a.pattern) != std::string::npos;
  require(isContain(a.text, a.pattern) == literalContains);
  require(replaceAll(a.text, a.pattern, "") == removeAllLiterally(a.text, a.pattern));
  // "!" holds no pattern but "!" itself, and that at 0: the scan stays finite.
  if (!a.pattern.empty()) (void)replaceAll(a.text, a.pattern, "!");
  std::string first = a.text;
  if (literalContains) first.replace(a.text.find(a.pattern), a.pattern.size(), "#");
  require(replaceFirst(a.text, a.pattern, "#") == first);
  const std::string normalised = replaceES(a.text);
  require(!normalised.empty() && normalised.back() == ',');
  require(countElements(a.text) == static_cast<int32_t>(countCommas(a.text)));
  require(fillTomb(a.text, a.n).size() == static_cast<std::size_t>(a.n));
  require(fillColumnNames(a.text, a.n).size() == static_cast<std::size_t>(a.n));
  (void)findType(a.text);
  const Matrix m = cutRows(a.text, a.n, a.r);
  const auto rows = rowsOfMatrix(m, a.n);
  require(rows.size() == static_cast<std::size_t>(a.r));
  for (int32_t r = 0; r < a.r; ++r)
    require(rows[static_cast<std::size_t>(r)] == fillMatrix(a.text, a.n, r));
  checkSlipFinders(a);
  // A form undoes its kind of difference at once: applied again it
  // changes nothing; and it changes no value that the quick look passes.
  const uint32_t forms = formsThatMayChange(a.text);
  for (int f = 0; f < static_cast<int>(KeyForm::kinds); ++f) {
    const KeyForm form = static_cast<KeyForm>(f);
    const std::string once = keyForm(a.text, form);
    require(keyForm(once, form) == once);
    require(((forms >> f) & 1) == 1 || once == a.text);
  }
  (void)nameForm(a.text);
  return 0;
}
