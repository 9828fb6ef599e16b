// Signs that a line does not say what its writer meant: the format reads
// every line somehow, so a slip gives a plausible but wrong result. These
// functions only look at lines and report what they find; none changes how
// a line is read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/column_name.h"

namespace natjoin {

// The name of a line that looks like a header: one word (no blank, comma or
// parenthesis) followed by "(", blanks around it allowed; else empty.
//   headerLikeName(" orders (id int)") == "orders";  headerLikeName("1, f(x)") == ""
std::string_view headerLikeName(std::string_view line);

// True for a non-empty line of blanks and tabs only.
bool isBlankLine(std::string_view line);

// A value whose reading differs from what its writer typed: blanks inside it
// are removed (of a run of blanks every second one stays), so "Kovacs Janos"
// is read as "KovacsJanos". Blanks at the edges of a value, a single one
// each, are layout and go unremarked.
struct ChangedValue {
  std::string written;  // the value without its edge blanks
  std::string read;     // the value as the tool reads it
};

// The number of values of `line` whose reading differs from the written
// value; the first of them goes to `first`.
std::size_t changedValues(std::string_view line, ChangedValue& first);

// The values of a data line as their writer sees them: the texts between
// the commas, without the blanks at their edges.
//   writtenValues(" x , y z,") == {"x", "y z", ""}
std::vector<std::string_view> writtenValues(std::string_view line);

// Whether a value (as written) stands in double quotes: straight ones, as
// CSV files write them, or the curly ones of word processors. The quotes
// stay in the value; what they enclose goes to `inside`.
//   inQuotes("\"x\"", inside) == true and inside == "x"
bool inQuotes(std::string_view value, std::string_view& inside);

// A column declaration that does not read as "name int" or "name char(N)".
struct ColumnSlip {
  enum Kind {
    noType,       // the type word is missing or misspelt: it joins the name
    unknownType,  // the type is neither int nor char(N)
    renamed,      // the type rules took letters out of the name
  };
  Kind kind;
  std::string declared;  // the declaration as written, blanks trimmed
  ColumnName column;     // what the tool reads
};

// The slips among the declarations of a header, given the header line, the
// relation's name and the columns read from it. A missing type is a slip
// when some other column of the header has one, or when the type was
// written in capitals ("a INT").
//   columnSlips("R(a int, b itn)", "R", ...) == {{noType, "b itn", {"bitn", ""}}}
std::vector<ColumnSlip> columnSlips(std::string_view header, std::string_view name,
                                    const std::vector<ColumnName>& columns);

// A relation name of the join line that is not what was written.
struct NameSlip {
  enum Kind {
    empty,        // nothing between two commas, or after the last one
    joinRemoved,  // "join" was removed from inside the written name
  };
  Kind kind;
  int32_t index;        // the relation's place on the join line
  std::string written;  // the element as written, blanks trimmed
};

// Calls visit(slip) for the slips of a join line, in order, holding no
// more than one name at a time. The word "join" before the first name is
// the line's usual form and no slip.
//   "join(R, adjoined,)" gives {joinRemoved, 1, "adjoined"}, then {empty, 2, ""}
void forEachJoinLineSlip(std::string_view line, const std::function<void(const NameSlip&)>& visit);

// True when the two texts are equal but for the case of ASCII letters.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// The text with its ASCII capitals made small; other bytes stay.
std::string lowerCase(std::string_view text);

}  // namespace natjoin
