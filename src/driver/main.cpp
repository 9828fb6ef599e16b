// natjoin INPUT OUTPUT: writes to OUTPUT a copy of INPUT followed by the
// natural join of the relations that INPUT holds.
//
// Only this file chooses messages and exit statuses.
#include <filesystem>
#include <fstream>
#include <new>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "driver/console.h"
#include "driver/line_writer.h"
#include "driver/reader.h"
#include "driver/writer.h"
#include "relation/join.h"

namespace {

using namespace natjoin;

constexpr std::string_view kUsage = "Hianyzo parameter vagy nulla hosszu blokk";
constexpr std::string_view kNotFound = "A megadott fajlt nem talalom!";
constexpr std::string_view kSameFile = "A bemeneti es a kimeneti fajl ugyanaz!";
constexpr std::string_view kCannotRead = "A bemeneti fajlt nem tudom olvasni!";
constexpr std::string_view kCannotWrite = "A kimeneti fajlba nem tudok irni!";
constexpr std::string_view kInputTooLarge = "A bemeneti fajl tul nagy!";
constexpr std::string_view kResultTooLarge = "Az eredmeny tul nagy!";

// Large arrays (a block's cells, an index) are mapped on their own, so that
// freeing one hands its pages back. Otherwise the C library's threshold for
// that rises with each large block freed, and the copies left behind by
// growing arrays stay resident: about a fifth more memory on large inputs.
void returnLargeBlocks() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

int fail(std::string_view message, int status) {
  showMessage(message);
  waitForCharacter();
  return status;
}

// True when both paths name one existing file, whatever the spelling or link.
bool sameFile(const char* a, const char* b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

// The message for a read that did not end well, or empty.
std::string_view readFailure(ReadStatus status) {
  switch (status) {
    case ReadStatus::ok:
      return {};
    case ReadStatus::unreadable:
      return kNotFound;
    case ReadStatus::readError:
      return kCannotRead;
    case ReadStatus::tooLarge:
      return kInputTooLarge;
  }
  return {};
}

int statusOf(std::string_view message) {
  return message == kInputTooLarge || message == kResultTooLarge ? 3 : 2;
}

// Reads, joins and writes; returns the message of a failure, or empty.
std::string_view run(std::ifstream& input, LineWriter& output) {
  ReadStatus read;
  try {
    read = readInput(input, output);
  } catch (const std::bad_alloc&) {
    read = ReadStatus::tooLarge;
  }
  if (read != ReadStatus::ok) return readFailure(read);
  try {
    if (execJoin() != JoinStatus::ok) return kResultTooLarge;
    writeResult(output);
  } catch (const std::bad_alloc&) {
    return kResultTooLarge;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  returnLargeBlocks();
  if (argc != 3) return fail(kUsage, 1);
  // Opening the output truncates it: it must not be the input.
  if (sameFile(argv[1], argv[2])) return fail(kSameFile, 2);
  std::ifstream input(argv[1], std::ios::binary);
  std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
  if (!input || !output) return fail(kNotFound, 2);
  LineWriter writer = openWriter(output);
  const std::string_view failure = run(input, writer);
  const bool written = flushWriter(writer);
  input.close();
  output.close();
  if (!failure.empty()) return fail(failure, statusOf(failure));
  if (!written || !output) return fail(kCannotWrite, 2);
  finalPause();
  return 0;
}
