// How much more memory the process can take, so that large data is refused
// before it is built rather than ending in a failed allocation or, where the
// system overcommits, in the process being killed.
#pragma once

#include <cstddef>

namespace natjoin {

// The bytes still available to this process: the smaller of the system's
// available physical memory and what the address-space limit leaves; the
// largest size_t when neither can be told.
std::size_t availableMemory();

// Whether an address-space limit (ulimit -v) applies to this process.
bool addressSpaceLimited();

}  // namespace natjoin
