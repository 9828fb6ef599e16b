// How fast the reader takes an input apart: bytes per second from an input
// in memory into relations, with the input copy written to a stream that
// drops it, so that only the reading is measured. The shapes: rows of two
// numbers (as chain3's), wide rows of fifty short values, and rows of a few
// long text values.
//   build/read_bench [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <sstream>
#include <streambuf>
#include <string>

#include "driver/checks/diagnostics.h"
#include "driver/read/reader.h"
#include "driver/write/line_writer.h"
#include "relation/globals.h"

namespace {

using namespace natjoin;

// Takes every byte and keeps none.
class DroppingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// One relation R of `rows` rows, each `value(row, column)` for `columns` columns.
template <typename Value>
std::string relationInput(int rows, int columns, Value value) {
  std::string text = "join(R)\n\nR(";
  for (int c = 0; c < columns; ++c)
    text += (c ? ", c" : "c") + std::to_string(c) + " char(40)";
  text += ")\n";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c)
      text += (c ? ", " : "") + value(r, c);
    text += '\n';
  }
  return text;
}

void readAll(benchmark::State& state, const std::string& input) {
  DroppingBuffer dropped;
  std::ostream sink(&dropped);
  for (auto _ : state) {
    std::istringstream in(input);
    LineWriter out = openWriter(sink);
    Diagnostics diagnostics;
    benchmark::DoNotOptimize(readInput(in, out, diagnostics, nullptr, nullptr));
    benchmark::DoNotOptimize(tablak.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(input.size()));
}

void twoNumbers(benchmark::State& state) {
  static const std::string input = relationInput(1000000, 2, [](int r, int c) {
    return std::to_string(c == 0 ? r : (int64_t{r} * 7919) % 1000000);
  });
  readAll(state, input);
}

void fiftyValues(benchmark::State& state) {
  static const std::string input =
      relationInput(40000, 50, [](int r, int c) { return "v" + std::to_string(r % 997 + c); });
  readAll(state, input);
}

void longValues(benchmark::State& state) {
  static const std::string input = relationInput(200000, 3, [](int r, int c) {
    return "a_somewhat_longer_text_value_number_" + std::to_string(r + c);
  });
  readAll(state, input);
}

}  // namespace

BENCHMARK(twoNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(fiftyValues)->Unit(benchmark::kMillisecond);
BENCHMARK(longValues)->Unit(benchmark::kMillisecond);

// Every run takes its arrays fresh from the system, as one natjoin process
// does. Left to itself, the C library raises its threshold for taking
// memory from the system after the first run frees its arrays, and later
// runs then reuse memory already touched or not, by a few bytes' difference
// in an array's size.
int main(int argc, char** argv) {
#ifdef M_MMAP_THRESHOLD
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
