// The reader's watch for slips (see text/slips.h): each line is looked at
// as it is read, and what it shows goes to the diagnostics. Nothing here
// changes what is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "driver/checks/diagnostics.h"
#include "driver/checks/shape_checks.h"
#include "text/column_name.h"
#include "text/slips.h"

namespace natjoin {

struct InputWatch {
  explicit InputWatch(Diagnostics& d) : diagnostics(d) {}

  Diagnostics& diagnostics;
  std::string_view names;  // the join line's names, each followed by ','
  // Each name of the join line by its lower-case form, made when first needed.
  std::unordered_map<std::string, std::string_view> byLowerName;
  // A block whose name differs from the expected relation's in letter case
  // only, while that relation is expected.
  uint64_t caseVariantLine = 0;
  std::string caseVariant;
  // Values whose blanks were removed, and the first of them.
  uint64_t changedValues = 0;
  uint64_t firstChangedLine = 0;
  ChangedValue firstChanged;
  // Values that hold a character that cannot be seen, and values in double
  // quotes; the first of each, as written.
  uint64_t invisibleValues = 0;
  uint64_t firstInvisibleLine = 0;
  std::string firstInvisible;
  uint64_t quotedValues = 0;
  uint64_t firstQuotedLine = 0;
  std::string firstQuoted;
  ShapeWatch shape;
};

// What the watch knows of the block being read.
struct BlockWatch {
  std::string_view relation;
  uint64_t headerLine = 0;
  std::string_view header;  // the header line, valid until the next line is read
  bool headerLooksLikeOne = true;
  // The header line kept for the rows' warnings where it does not look like
  // a header: a row that does may be the header its writer meant.
  std::string keptHeader{};
  std::size_t colNumber = 0;
  const std::vector<ColumnName>* columns = nullptr;  // while the block is read
  bool rowSeen = false;                              // whether a data line has been looked at
  bool countWarned = false;
  bool blankWarned = false;
  bool intWarned = false;
};

// The names of the join line (raw `line`, normalised `names`) that are not
// what was written.
void checkJoinLine(InputWatch& w, std::string_view line, std::string_view names);

// The header of a block and its column declarations.
void checkHeader(InputWatch& w, BlockWatch& b, const std::vector<ColumnName>& columns);

// False for a data line that can show no slip: most lines, told at once.
// `slipBytes` tells whether the line holds a slip byte (holdsSlipBytes).
inline bool mayShowSlips(const BlockWatch& b, std::string_view line, std::size_t values,
                         bool innerBlank, bool slipBytes) {
  return !b.rowSeen || values != b.colNumber || innerBlank || line.front() == ' ' || slipBytes;
}

// One data line of the block, which holds `values` values and, where
// `innerBlank`, blanks that may be inside values.
void checkDataLine(InputWatch& w, BlockWatch& b, uint64_t number, std::string_view line,
                   std::size_t values, bool innerBlank);

// A line outside the blocks while `expected` is the relation looked for;
// `allRead` once every relation has its block.
void checkOtherLine(InputWatch& w, uint64_t number, std::string_view line,
                    std::string_view expected, bool allRead);

// The relations whose blocks never came: `missing` lists them, each name
// followed by ','; the reader looked for the first of them from line `from`
// on, up to the last line, `last`.
void checkMissingBlocks(InputWatch& w, std::string_view missing, uint64_t from, uint64_t last);

// Warnings that sum up the whole file.
void finishInputChecks(InputWatch& w);

}  // namespace natjoin
