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
#include <system_error>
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
#include "driver/release.h"
#include "driver/workers.h"
#include "driver/write/line_writer.h"
#include "driver/write/output_file.h"
#include "driver/write/writer.h"
#include "relation/column_links.h"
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

// A write beyond the file-size limit, or to a pipe whose reader has gone,
// fails like a write to a full disk (status 2, the write message, the
// reason on standard error), instead of ending the process by a signal
// with no word.
void failWritesInsteadOfSignals() {
#if defined(SIGXFSZ)
  std::signal(SIGXFSZ, SIG_IGN);
#endif
#if defined(SIGPIPE)
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

std::string reason(int error) {
  return error != 0 ? std::strerror(error) : "the system gave no reason";
}

std::string reason(const std::error_code& error) {
  return error ? error.message() : reason(0);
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

// Opens the input; what went wrong, or empty.
std::string openInputFile(const std::string& name, std::ifstream& stream) {
  const fs::path path = pathOf(name);
  std::error_code error;
  if (fs::is_directory(path, error)) return quotedPath(name) + " is a folder";
  errno = 0;
  stream.open(path, std::ios::binary);
  if (!stream) return "cannot open input " + quotedPath(name) + ": " + reason(errno);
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
    case ReadStatus::lineTooLong:
      return {kInputTooLarge, quotedPath(path) + " is too large: a line of it is longer than " +
                                  "the memory available lets a line be read"};
  }
  return {};
}

int statusOf(std::string_view message) {
  return message == kInputTooLarge || message == kResultTooLarge ? 3 : 2;
}

// What a run tells on standard error while it goes: the progress line, and
// the warnings, once, as soon as they are all known: before the result
// section is written, so that a note on a huge result comes before it, or
// when the run ends without one.
struct Report {
  std::string input;
  Progress progress;
  Diagnostics diagnostics;
  bool warned = false;
};

void printWarnings(Report& report) {
  if (report.warned) return;
  report.warned = true;
  clearProgress(report.progress);
  printDiagnostics(report.diagnostics, report.input, std::cerr);
}

Failure readAll(std::ifstream& input, LineWriter& output, Pool& pool, Report& report) {
  ReadStatus read;
  int error = 0;
  try {
    read = readInput(input, output, report.diagnostics, &error, &report.progress, &pool);
  } catch (const std::bad_alloc&) {
    return {kInputTooLarge, "out of memory while reading " + quotedPath(report.input)};
  }
  // The lines before a line too long to read say little about the file.
  if (read == ReadStatus::lineTooLong) report.warned = true;
  return readFailure(read, error, report.input);
}

// True when some relations share no column, directly or through others.
bool formsProduct(const std::vector<Tabla>& relations) {
  const std::vector<int32_t> group = linkedGroups(relations);
  for (std::size_t i = 1; i < group.size(); ++i)
    if (group[i] == static_cast<int32_t>(i)) return true;
  return false;
}

Failure joinFailure(JoinStatus status, const std::string& path) {
  switch (status) {
    case JoinStatus::ok:
      break;
    case JoinStatus::tooManyRows:
      return {kResultTooLarge,
              "the result would hold more than " + std::to_string(kMaxCount) + " rows"};
    case JoinStatus::tooLarge:
      return {kInputTooLarge, quotedPath(path) + " is too large: the data of a relation passes " +
                                  std::to_string(uint64_t{kMaxRowStart}) +
                                  " bytes, the most that the join can index"};
  }
  return {};
}

// Plans, indexes and sizes the join, and notes the warnings about it: all
// of them, the result's size too, before any row is written.
Failure prepare(std::unique_ptr<PreparedJoin>& join, Pool& pool, Report& report) {
  try {
    checkColumnTypes(report.diagnostics, tablak);
    checkEmptyRelations(report.diagnostics, tablak);
    checkNearMisses(report.diagnostics, tablak);
    showProgress(report.progress, Stage::indexing, 0);
    const Failure failure = joinFailure(execJoin(join, pool), report.input);
    if (!failure.message.empty()) return failure;
    if (join && join->input && formsProduct(tablak))
      checkProducts(report.diagnostics, tablak, countRows(*join->input));
  } catch (const std::bad_alloc&) {
    return {kResultTooLarge, "out of memory while joining the relations"};
  }
  return {};
}

// Reads, joins and writes; returns what failed, or an empty message.
Failure run(std::ifstream& input, LineWriter& output, Report& report) {
  Pool pool(runWorkers());
  Failure failure = readAll(input, output, pool, report);
  std::unique_ptr<PreparedJoin> join;
  if (failure.message.empty()) failure = prepare(join, pool, report);
  if (!failure.message.empty()) return failure;
  printWarnings(report);
  try {
    writeResult(output, join.get(), pool, &report.progress);
    releaseRun(join, tablak, pool);
  } catch (const std::bad_alloc&) {
    return {kResultTooLarge, "out of memory while writing the result"};
  }
  return {};
}

uint64_t fileSize(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(pathOf(path), error);
  return error ? 0 : size;
}

// Opens the output; what went wrong, or empty.
std::string openOutputFile(const std::string& name, OutputFile& output) {
  const fs::path path = pathOf(name);
  std::error_code error;
  if (fs::is_directory(path, error)) return quotedPath(name) + " is a folder";
  if (openOutput(path, output, error)) return {};
  return "cannot open output " + quotedPath(name) + ": " + reason(error);
}

}  // namespace

int main(int argc, char** argv) {
  returnLargeBlocks();
  failWritesInsteadOfSignals();
  writeStreamsAsBytes();
  const std::vector<std::string> arguments = commandLineArguments(argc, argv);
  if (arguments.size() != 2) return failUsage();
  const std::string& inPath = arguments[0];
  const std::string& outPath = arguments[1];
  // The output must not be the input, and it is opened only once the
  // input is known to be readable.
  if (sameFile(pathOf(inPath), pathOf(outPath)))
    return fail({kSameFile, quotedPath(inPath) + " and " + quotedPath(outPath) + " are one file"},
                2);
  std::ifstream input;
  std::string problem = openInputFile(inPath, input);
  if (!problem.empty()) return fail({kNotFound, problem}, 2);
  OutputFile output;
  problem = openOutputFile(outPath, output);
  if (!problem.empty()) return fail({kNotFound, problem}, 2);
  LineWriter writer = openWriter(output.stream);
  Report report{inPath, startProgress(fileSize(inPath)), {}};
  const Failure failure = run(input, writer, report);
  const bool written = flushWriter(writer);
  input.close();
  printWarnings(report);
  clearProgress(report.progress);
  std::error_code error;
  if (failure.message.empty() && written && commitOutput(output, error)) {
    finalPause();
    return 0;
  }
  discardOutput(output);
  if (!failure.message.empty()) return fail(failure, statusOf(failure.message));
  return fail({kCannotWrite, "cannot write " + quotedPath(outPath) + ": " +
                                 (written ? reason(error) : reason(writer.error))},
              2);
}
