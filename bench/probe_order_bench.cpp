// What a partitioned join would save on the index lookups: the slots of a
// table the size of chain3 x10's indexes (100 MiB, in plain pages as the
// join's tables are), read in the order the walk reads them (random, in
// the walk's batches, fetched ahead) against the same lookups put in slot order
// a window at a time by a radix partition, as a partitioned probe would.
// The partition pass and the lookups in partitioned order are timed apart.
// Only the slots are read: a lookup's other miss, the row's text, stays at
// random in any order of the slots unless the text is copied in slot order.
// SlotThenRowBatched adds that miss, for the memory a whole lookup waits on.
//   build/probe_order_bench [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "relation/join/walk/join_walk.h"
#include "relation/unset_values.h"

namespace {

using natjoin::UnsetValues;

constexpr std::size_t kSlots = std::size_t{100} << 17;  // 100 MiB of 8-byte slots
constexpr std::size_t kProbes = 10'000'000;
constexpr int kPartitionBits = 11;  // 2048 parts of 50 KiB of slots each

using Table = std::vector<uint64_t, UnsetValues<uint64_t>>;

const Table& table() {
  static const Table slots = [] {
    Table t(kSlots);
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = i * 0x9E3779B97F4A7C15ull;
    return t;
  }();
  return slots;
}

// Each probe's home slot, uniform over the table as a good hash makes it.
const std::vector<uint32_t>& probes() {
  static const std::vector<uint32_t> all = [] {
    std::vector<uint32_t> p(kProbes);
    std::mt19937_64 random(1);
    for (uint32_t& slot : p)
      slot = static_cast<uint32_t>(random() % kSlots);
    return p;
  }();
  return all;
}

// The walk's order: batches of its size, every slot of a batch fetched ahead.
void RandomOrderBatched(benchmark::State& state) {
  const Table& slots = table();
  const std::vector<uint32_t>& p = probes();
  for (auto _ : state) {
    uint64_t sum = 0;
    constexpr std::size_t kBatch = natjoin::walk_detail::kBatch;
    for (std::size_t b = 0; b < p.size(); b += kBatch) {
      const std::size_t end = std::min(p.size(), b + kBatch);
      for (std::size_t i = b; i < end; ++i)
        __builtin_prefetch(&slots[p[i]]);
      for (std::size_t i = b; i < end; ++i)
        sum += slots[p[i]];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * p.size()));
}

// A text of chain3 x10's size (10 million rows of 16 bytes), in plain
// pages as a block's text is.
constexpr std::size_t kRowBytes = 16;
constexpr std::size_t kRows = 10'000'000;

const Table& text() {
  static const Table words = [] {
    Table t(kRows * kRowBytes / sizeof(uint64_t));
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = i;
    return t;
  }();
  return words;
}

// Where the row of a slot starts: anywhere in the text, as in an index.
std::size_t rowWordOf(uint64_t slot) {
  return (slot >> 8) % kRows * (kRowBytes / sizeof(uint64_t));
}

// A whole lookup's memory, as the walk reaches it: the slot, then the row's
// text that the slot points to, each round of a batch fetched first: the
// least a lookup of the walk waits for. Inside a run it waits longer
// (doc/engine.md has both figures).
void SlotThenRowBatched(benchmark::State& state) {
  const Table& slots = table();
  const Table& rows = text();
  const std::vector<uint32_t>& p = probes();
  constexpr std::size_t kBatch = natjoin::walk_detail::kBatch;
  std::size_t at[kBatch];
  for (auto _ : state) {
    uint64_t sum = 0;
    for (std::size_t b = 0; b < p.size(); b += kBatch) {
      const std::size_t n = std::min(p.size() - b, kBatch);
      for (std::size_t i = 0; i < n; ++i)
        __builtin_prefetch(&slots[p[b + i]]);
      for (std::size_t i = 0; i < n; ++i) {
        at[i] = rowWordOf(slots[p[b + i]]);
        __builtin_prefetch(&rows[at[i]]);
      }
      for (std::size_t i = 0; i < n; ++i)
        sum += rows[at[i]];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * p.size()));
}

// One window of probes into slot order by their top bits (one counting
// pass), each keeping its place in the window so that results can go back.
void partition(const uint32_t* probe, std::size_t n, std::vector<std::size_t>& counts,
               std::vector<uint64_t>& out) {
  const auto part = [](uint32_t slot) { return (uint64_t{slot} << kPartitionBits) / kSlots; };
  counts.assign(std::size_t{1} << kPartitionBits, 0);
  for (std::size_t i = 0; i < n; ++i)
    ++counts[part(probe[i])];
  std::size_t at = 0;
  for (std::size_t& c : counts)
    at += std::exchange(c, at);
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    out[counts[part(probe[i])]++] = uint64_t{probe[i]} << 32 | i;
}

void PartitionPass(benchmark::State& state) {
  const std::vector<uint32_t>& p = probes();
  const auto window = static_cast<std::size_t>(state.range(0));
  std::vector<std::size_t> counts;
  std::vector<uint64_t> out;
  for (auto _ : state) {
    for (std::size_t b = 0; b < p.size(); b += window)
      partition(p.data() + b, std::min(window, p.size() - b), counts, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * p.size()));
}

// The lookups in partitioned order, each result written back to its
// probe's place in the window (the product order must be restored).
void PartitionedLookups(benchmark::State& state) {
  const Table& slots = table();
  const std::vector<uint32_t>& p = probes();
  const auto window = static_cast<std::size_t>(state.range(0));
  std::vector<std::vector<uint64_t>> windows;
  std::vector<std::size_t> counts;
  for (std::size_t b = 0; b < p.size(); b += window) {
    windows.emplace_back();
    partition(p.data() + b, std::min(window, p.size() - b), counts, windows.back());
  }
  std::vector<uint64_t> results(window);
  for (auto _ : state) {
    for (const std::vector<uint64_t>& w : windows) {
      for (std::size_t i = 0; i < w.size(); ++i) {
        if (i + 16 < w.size()) __builtin_prefetch(&slots[w[i + 16] >> 32]);
        results[w[i] & 0xffffffffu] = slots[w[i] >> 32];
      }
      benchmark::DoNotOptimize(results.data());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * p.size()));
}

}  // namespace

BENCHMARK(RandomOrderBatched)->Unit(benchmark::kMillisecond);
BENCHMARK(SlotThenRowBatched)->Unit(benchmark::kMillisecond);
BENCHMARK(PartitionPass)->Arg(1 << 16)->Arg(1 << 20)->Arg(kProbes)->Unit(benchmark::kMillisecond);
BENCHMARK(PartitionedLookups)
    ->Arg(1 << 16)
    ->Arg(1 << 20)
    ->Arg(kProbes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
