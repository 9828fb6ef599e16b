// The reader's watch for where a file's shape breaks: line ends and
// encodings that split or join its lines, blocks cut short by an empty
// line, blocks and names given twice, and lines written in another format
// (SQL, Markdown, a title above the join line). Each names its line; none
// changes what is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/checks/diagnostics.h"
#include "text/column_name.h"

namespace natjoin {

struct ShapeWatch {
  std::string joinLine;  // its first bytes, to show it where it seems a title
  bool lineEndsWarned = false;
  bool nulWarned = false;
  bool markdownWarned = false;
  bool titleWarned = false;
  uint64_t firstEightBitLine = 0;  // the first line that is no UTF-8
  uint64_t firstUtf8Line = 0;      // the first line of UTF-8 beyond ASCII
  bool blockSeen = false;
  // The block read last, and the ignored lines after it that look like
  // its rows. Its name is a view into the join line's names, which outlive
  // the reading.
  std::string_view lastName;
  uint64_t lastHeaderLine = 0;
  std::vector<uint8_t> lastIntColumns;  // per column, whether it is int
  bool afterBlock = false;
  struct Gap {
    uint64_t line;  // the first line like a row
    std::string_view relation;
    uint64_t rows;
  };
  std::vector<Gap> gaps;
};

// The join line's shape; true when it is no join line at all (the whole
// file in one line, or UTF-16), so that its names are not looked at.
bool checkJoinLineShape(Diagnostics& d, ShapeWatch& s, std::string_view line,
                        std::string_view names);

// A header of `relation` at line `number`, with its `columns`.
void checkHeaderShape(Diagnostics& d, ShapeWatch& s, std::string_view relation, uint64_t number,
                      std::string_view header, const std::vector<ColumnName>& columns);

// A data line of `relation`, whose header declared `columns`; `intWarned`
// is the block's, set once it has been warned of a value in an int column.
void checkRowShape(Diagnostics& d, ShapeWatch& s, std::string_view relation,
                   const std::vector<ColumnName>& columns, uint64_t number, std::string_view line,
                   bool& intWarned);

// A line outside the blocks; true when what it shows explains it, so that
// no other warning need name it.
bool checkOtherLineShape(Diagnostics& d, ShapeWatch& s, uint64_t number, std::string_view line);

// Warnings that sum up the whole file.
void finishShapeChecks(Diagnostics& d, ShapeWatch& s);

}  // namespace natjoin
