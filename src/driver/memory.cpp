#include "driver/memory.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace natjoin {

namespace {

constexpr std::size_t kUnknown = SIZE_MAX;

#if defined(_WIN32)

// Physical memory free to take, and what is left of the process's own
// address space (small only for 32-bit processes).
std::size_t physicalAvailable() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status)) return kUnknown;
  return static_cast<std::size_t>(status.ullAvailPhys);
}

std::size_t addressSpaceLeft() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status)) return kUnknown;
  return static_cast<std::size_t>(status.ullAvailVirtual);
}

#elif defined(__unix__) || defined(__APPLE__)

std::size_t pageSize() {
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// MemAvailable counts the page cache that the kernel can give back too.
std::size_t physicalAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::size_t kib = 0;
  while (meminfo >> key >> kib) {
    if (key == "MemAvailable:") return kib * 1024;
    meminfo.ignore(256, '\n');
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  return pages > 0 ? static_cast<std::size_t>(pages) * pageSize() : kUnknown;
}

// The address-space limit (ulimit -v); RLIM_INFINITY when none applies.
rlim_t addressSpaceCap() {
  rlimit limit{};
  return getrlimit(RLIMIT_AS, &limit) == 0 ? limit.rlim_cur : RLIM_INFINITY;
}

std::size_t addressSpaceLeft() {
  const rlim_t limit = addressSpaceCap();
  if (limit == RLIM_INFINITY) return kUnknown;
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  if (!(statm >> pages)) return kUnknown;
  const std::size_t used = pages * pageSize();
  const std::size_t cap = static_cast<std::size_t>(limit);
  return used < cap ? cap - used : 0;
}

#else

std::size_t physicalAvailable() {
  return kUnknown;
}
std::size_t addressSpaceLeft() {
  return kUnknown;
}

#endif

}  // namespace

std::size_t availableMemory() {
  return std::min(physicalAvailable(), addressSpaceLeft());
}

bool addressSpaceLimited() {
#if defined(__unix__) || defined(__APPLE__)
  return addressSpaceCap() != RLIM_INFINITY;
#else
  return false;
#endif
}

}  // namespace natjoin
