// The relation state one run passes from stage to stage: the reader sets
// relNumber and tablak, the join sets result, the writer prints result.
#pragma once

#include <cstdint>
#include <vector>

#include "relation/tabla.h"

namespace natjoin {

extern int32_t relNumber;          // relations named on the join line
extern std::vector<Tabla> tablak;  // the relations read, in join-line order
extern Tabla result;               // the joined relation; default until joined

}  // namespace natjoin
