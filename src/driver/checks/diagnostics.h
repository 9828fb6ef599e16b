// Warnings about the input: what the file says that its writer probably did
// not mean. They are found while the input is read and joined, kept here as
// data, and printed once, compiler style:
//   natjoin: in.txt:5: warning: column 'customer_iditn' of 'orders' has no type ...
// Each kind shows its first few; the rest are counted.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace natjoin {

enum class Slip {
  missingBlock,
  skippedBlock,
  headerName,
  valueCount,
  headerLikeRow,
  blankLine,
  typeClash,
  columnType,
  columnName,
  joinLineName,
  product,
  blanksInValues,
  emptyColumn,
  emptyRelation,
  invisibleInValues,
  quotedValues,
  namesAsRow,
  encoding,
  nearMissKey,
  nearMissName,
  lineEnds,
  rowsAfterGap,
  secondBlock,
  repeatedName,
  titleLine,
  sqlLine,
  markdown,
  intValues,
  kinds,  // not a kind: how many there are
};
constexpr std::size_t kSlipKinds = static_cast<std::size_t>(Slip::kinds);

// The most warnings of one kind that are printed.
constexpr int64_t kShownPerKind = 10;

struct Warning {
  Slip kind;
  uint64_t line;  // 0: the file as a whole
  std::string text;
  bool note = false;  // a remark, not a sign of a mistake
};

struct Diagnostics {
  std::vector<Warning> shown;
  std::array<int64_t, kSlipKinds> counts{};
  // Per relation of the join line, the line of its header; 0 for none, and
  // for those past the end (the array ends at the last relation read). The
  // warnings about the join name relations by where they were declared.
  std::vector<uint64_t> headerLine;
};

// Counts one warning of `kind`; true when it is among those shown, so that
// the caller builds its text only then.
bool counted(Diagnostics& d, Slip kind);

// Counts and keeps one warning.
void warn(Diagnostics& d, Slip kind, uint64_t line, std::string text, bool note = false);

// True when the file shows a sign of a misspelt declaration: a reason to
// take a product of relations for a mistake rather than a choice.
bool showsTypoSigns(const Diagnostics& d);

// Prints the warnings in order of their lines, then how many of each kind
// were not shown, each line starting "natjoin: INPUT".
void printDiagnostics(const Diagnostics& d, std::string_view input, std::ostream& out);

// Text from the input as a warning shows it: control bytes written as \xNN,
// so that no byte of a file can steer the terminal, and so are the bytes of
// characters that cannot be seen (text/invisible.h), so that a text that
// differs from what it looks like shows how; a long text cut to its first
// `limit` bytes and "...".
constexpr std::size_t kShownBytes = 80;
std::string shown(std::string_view text, std::size_t limit = kShownBytes);

// Every byte of `text` as \xNN.
std::string escapedBytes(std::string_view text);

// shown(text) in single quotes, for names, and in double quotes, for lines
// and values.
std::string quoted(std::string_view text);
std::string inDoubleQuotes(std::string_view text);

// A file name in single quotes, whole, its control bytes written as \xNN.
std::string quotedPath(std::string_view path);

}  // namespace natjoin
