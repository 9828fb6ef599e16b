// One column definition of a relation: its name and its type text.
#pragma once

#include "text/short_text.h"

namespace natjoin {

// `type` is "int", a text that begins with "char" ("char20" for a column
// declared char(20)), or empty when the declaration names neither. Two
// definitions stand for the same column when name and type are equal byte
// for byte.
struct ColumnName {
  ShortText name;
  ShortText type;
};

inline bool operator==(const ColumnName& a, const ColumnName& b) {
  return a.name == b.name && a.type == b.type;
}
inline bool operator!=(const ColumnName& a, const ColumnName& b) {
  return !(a == b);
}

}  // namespace natjoin
