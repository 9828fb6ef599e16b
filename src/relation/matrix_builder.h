// Builds a relation's cells from its data lines in one pass.
//
// The rows are cut from all values of a block by counting, as if from its
// data text (the lines, each followed by a comma): blanks removed by the
// scan rule of replaceAll, row r made of the cells after comma n*r up to
// comma n*(r+1), missing cells empty, surplus values dropped. So a line with
// too many or too few values shifts the rows after it. Each byte of a line
// is looked at once.
#pragma once

#include <cstdint>
#include <string_view>

#include "relation/tabla.h"

namespace natjoin {

struct MatrixBuilder {
  int32_t colNumber = 0;
  std::size_t byteLimit = SIZE_MAX;  // most bytes the matrix may take
  Matrix matrix;                     // its rows are the complete rows found so far
  int32_t cellsInRow = 0;            // cells of the row not yet complete
  bool tooLarge = false;             // set once the limit was reached
  // What the last data line showed, so that callers checking lines need not
  // scan them again: its commas, whether a blank stood inside a value or
  // beside another blank (one that did not only lay the values out), and
  // whether it holds a slip byte.
  std::size_t lineCommas = 0;
  bool lineInnerBlank = false;
  bool lineSlipBytes = false;  // a byte that a slip may show in (holdsSlipBytes)
};

// Starts a matrix of `colNumber` cells per row that may take `byteLimit`
// bytes. Its arrays grow by doubling as lines come, and give back what is
// left spare when the matrix is finished.
MatrixBuilder startMatrix(int32_t colNumber, std::size_t byteLimit);

// Takes the values of one data line (the line, then a comma). Returns false,
// and sets tooLarge, when the matrix would exceed its byte limit.
bool addDataLine(MatrixBuilder& b, std::string_view line);

// What addPlainLines took: whole lines, their line ends included.
struct PlainLines {
  std::size_t bytes = 0;
  std::size_t lines = 0;
};

// Takes the leading plain lines of `text`, each ended by '\n', in one pass,
// as addDataLine would take them one by one. A plain line holds colNumber
// values, no slip byte (holdsSlipBytes) and no blank but single ones
// beside a comma or at its end, none first: it completes one row, and
// tells nothing that a look at it could warn of. Stops before the first
// line that is not plain, is empty or has no line end, after `mostLines`
// lines, and where the limit would be reached (addDataLine then tells);
// takes nothing while a row is incomplete.
PlainLines addPlainLines(MatrixBuilder& b, std::string_view text, std::size_t mostLines);

// The whole lines at the front of `text` that may be taken at once: those
// that fit the text's room, while no row is incomplete; none otherwise.
std::string_view plainPiece(const MatrixBuilder& b, std::string_view text);

// Room in the marks for `rows` more rows, within the byte limit; false,
// with nothing changed, when it would pass it.
bool reserveMarks(MatrixBuilder& b, std::size_t rows);

// Ends the matrix with exactly `rowNumber` rows: surplus cells dropped,
// missing ones empty. Returns false when the padding would exceed the limit.
bool finishMatrix(MatrixBuilder& b, int32_t rowNumber);

}  // namespace natjoin
