// natjoin INPUT OUTPUT: writes to OUTPUT a copy of INPUT followed by the
// natural join of the relations that INPUT holds.
//
// Only this file chooses messages, exit statuses and what goes to standard
// error: on standard output the tool's own short message, on standard error
// the warnings about the input and, with a failure, which file and why.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "driver/arguments.h"
#include "driver/checks/diagnostics.h"
#include "driver/checks/join_checks.h"
#include "driver/checks/key_checks.h"
#include "driver/console.h"
#include "driver/progress.h"
#include "driver/read/reader.h"
#include "driver/write/line_writer.h"
#include "driver/write/writer.h"
#include "relation/globals.h"
#include "relation/join/join.h"
#include "text/count_limit.h"

namespace {

using namespace natjoin;

constexpr std::string_view kUsage = "Hianyzo parameter vagy nulla hosszu blokk";
constexpr std::string_view kNotFound = "A megadott fajlt nem talalom!";
constexpr std::string_view kSameFile = "A bemeneti es a kimeneti fajl ugyanaz!";
constexpr std::string_view kCannotRead = "A bemeneti fajlt nem tudom olvasni!";
constexpr std::string_view kCannotWrite = "A kimeneti fajlba nem tudok irni!";
constexpr std::string_view kInputTooLarge = "A bemeneti fajl tul nagy!";
constexpr std::string_view kResultTooLarge = "Az eredmeny tul nagy!";

// A run that did not end well: the message, and for standard error which
// file and why.
struct Failure {
  std::string_view message;
  std::string detail;
};

// Large arrays (a block's cells, an index) are mapped on their own, so that
// freeing one hands its pages back. Otherwise the C library's threshold for
// that rises with each large block freed, and the copies left behind by
// growing arrays stay resident: about a fifth more memory on large inputs.
void returnLargeBlocks() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

// A write beyond the file-size limit fails like a write to a full disk,
// instead of ending the process with a cut line.
void failWritesBeyondSizeLimit() {
#if defined(SIGXFSZ)
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

std::string reason(int error) {
  return error != 0 ? std::strerror(error) : "the system gave no reason";
}

int fail(const Failure& failure, int status) {
  if (!failure.detail.empty()) std::cerr << "natjoin: " << failure.detail << '\n' << std::flush;
  showMessage(failure.message);
  waitForCharacter();
  return status;
}

int failUsage() {
  std::cerr << "usage: natjoin INPUT OUTPUT\n"
               "Writes to OUTPUT a copy of INPUT followed by the natural join of the relations "
               "that INPUT holds.\n";
  return fail({kUsage, {}}, 1);
}

namespace fs = std::filesystem;

// True when both paths name one existing file, whatever the spelling or link.
bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

// Opens the file `name` as the `role` ("input" or "output") stream with
// `mode`; what went wrong, or empty.
template <typename Stream>
std::string openFile(const std::string& name, std::string_view role, Stream& stream,
                     std::ios::openmode mode) {
  const fs::path path = pathOf(name);
  std::error_code error;
  if (fs::is_directory(path, error)) return quotedPath(name) + " is a folder";
  errno = 0;
  stream.open(path, mode);
  if (!stream)
    return "cannot open " + std::string(role) + " " + quotedPath(name) + ": " + reason(errno);
  return {};
}

Failure readFailure(ReadStatus status, int error, const std::string& path) {
  switch (status) {
    case ReadStatus::ok:
      break;
    case ReadStatus::unreadable:
      return {kNotFound, "cannot read input " + quotedPath(path) + ": " + reason(error)};
    case ReadStatus::readError:
      return {kCannotRead, "reading " + quotedPath(path) + " failed part-way: " + reason(error)};
    case ReadStatus::tooLarge:
      return {kInputTooLarge, quotedPath(path) + " is too large: a count passes " +
                                  std::to_string(kMaxCount) +
                                  " or its data does not fit in the memory available"};
  }
  return {};
}

int statusOf(std::string_view message) {
  return message == kInputTooLarge || message == kResultTooLarge ? 3 : 2;
}

// Reads, joins and writes; returns what failed, or an empty message.
Failure readJoinWrite(std::ifstream& input, const std::string& path, LineWriter& output,
                      Diagnostics& diagnostics, Progress& progress) {
  ReadStatus read;
  int error = 0;
  IndexAhead ahead;
  try {
    read = readInput(input, output, diagnostics, &error, &progress, &ahead);
  } catch (const std::bad_alloc&) {
    read = ReadStatus::tooLarge;
  }
  if (read != ReadStatus::ok) return readFailure(read, error, path);
  try {
    checkColumnTypes(diagnostics, tablak);
    checkEmptyRelations(diagnostics, tablak);
    checkNearMisses(diagnostics, tablak);
    showProgress(progress, Stage::indexing, 0);
    std::unique_ptr<PreparedJoin> join;
    if (execJoin(join, takeIndexesAhead(ahead)) != JoinStatus::ok)
      return {kResultTooLarge,
              "the result would hold more than " + std::to_string(kMaxCount) + " rows"};
    const uint64_t rows = writeResult(output, join.get(), &progress);
    checkProducts(diagnostics, tablak, rows);
  } catch (const std::bad_alloc&) {
    return {kResultTooLarge, "the join does not fit in the memory available"};
  }
  return {};
}

// Reads, joins and writes, with a progress line for a long run.
Failure run(std::ifstream& input, const std::string& path, LineWriter& output,
            Diagnostics& diagnostics) {
  std::error_code sizeError;
  const std::uintmax_t size = fs::file_size(pathOf(path), sizeError);
  Progress progress = startProgress(sizeError ? 0 : size);
  const Failure failure = readJoinWrite(input, path, output, diagnostics, progress);
  clearProgress(progress);
  return failure;
}

}  // namespace

int main(int argc, char** argv) {
  returnLargeBlocks();
  failWritesBeyondSizeLimit();
  writeStreamsAsBytes();
  const std::vector<std::string> arguments = commandLineArguments(argc, argv);
  if (arguments.size() != 2) return failUsage();
  const std::string& inPath = arguments[0];
  const std::string& outPath = arguments[1];
  // Opening the output empties it: it must not be the input, and it is
  // opened only once the input is known to be readable.
  if (sameFile(pathOf(inPath), pathOf(outPath)))
    return fail({kSameFile, quotedPath(inPath) + " and " + quotedPath(outPath) + " are one file"},
                2);
  std::ifstream input;
  std::string problem = openFile(inPath, "input", input, std::ios::binary);
  if (!problem.empty()) return fail({kNotFound, problem}, 2);
  std::ofstream output;
  // Opening the output empties it.
  problem = openFile(outPath, "output", output, std::ios::binary | std::ios::trunc);
  if (!problem.empty()) return fail({kNotFound, problem}, 2);
  LineWriter writer = openWriter(output);
  Diagnostics diagnostics;
  const Failure failure = run(input, inPath, writer, diagnostics);
  const bool written = flushWriter(writer);
  input.close();
  errno = 0;
  output.close();
  printDiagnostics(diagnostics, inPath, std::cerr);
  if (!failure.message.empty()) return fail(failure, statusOf(failure.message));
  if (!written || !output)
    return fail({kCannotWrite, "cannot write " + quotedPath(outPath) + ": " +
                                   reason(written ? errno : writer.error)},
                2);
  finalPause();
  return 0;
}
