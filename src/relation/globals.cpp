/*
 * Defines the relation state the stages share, empty at program start.
 */
#include "relation/globals.h"

namespace natjoin {

int32_t relNumber = 0;
std::vector<Tabla> tablak;
Tabla result;

}  // namespace natjoin
