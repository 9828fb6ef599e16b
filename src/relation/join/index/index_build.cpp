#include "relation/join/index/index_build.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "relation/join/index/index_slots.h"
#include "relation/join/prefetch.h"

namespace natjoin {

using namespace slots;

namespace {

// A usable row made ready for insertion: the slot that it takes as the
// first row of its group, and where its probe starts. The slot is made
// while the row's text is at hand, so that inserting touches the table
// only.
struct Hashed {
  uint64_t slot;
  uint32_t home;
};

// A row of a group that joined it after its first: where its text starts,
// and its group's slot.
struct LaterRow {
  RowStart start;
  uint32_t slot;
};

// What one region's build keeps; only the worker building the region
// touches it.
struct Region {
  std::vector<LaterRow> later;  // in row order
  std::size_t groups = 0;       // of several rows
  bool overflowed = false;      // a probe reached the region's last slot
  Cells keys, scratch;          // of the row being inserted
};

// How the table is cut: regions of homes and a tail each.
struct Layout {
  std::size_t regions, homes, tail;
  std::size_t regionSlots() const { return homes + tail; }
};

// Rows are hashed a round at a time, morsel by morsel, each morsel's rows
// sorted into one bucket per region; then each region takes its buckets'
// rows, morsel after morsel, so that a group's rows come in row order. A
// round holds a morsel a worker, at least four: its hashed rows take
// 256 KiB a morsel. A table larger than the caches takes rounds of many
// more rows, so that a region's slots, once fetched, take several rows
// each (a smaller table's slots stay cached from one round to the next).
constexpr int64_t kHashMorselRows = int64_t{1} << 14;
constexpr int64_t kLeastRoundMorsels = 4;
constexpr std::size_t kCachedSlots = std::size_t{1} << 23;
constexpr int64_t kLargeRoundRows = int64_t{1} << 21;
// Regions of about 2^15 rows: a region's slots (320 KiB) stay in a
// core's cache while its rows are inserted.
constexpr std::size_t kRegionRows = std::size_t{1} << 15;
constexpr std::size_t kMostTail = 1024;

// The integer square root of `n`: a region or a bucket whose share of the
// rows is `n` gets by chance up to a few times that more.
std::size_t squareRoot(std::size_t n) {
  std::size_t root = 0;
  while ((root + 1) * (root + 1) <= n)
    ++root;
  return root;
}

// A probe passes at most `rows` used slots, so a tail of rows + 1 slots is
// never overflowed; larger tables take a shorter tail, which a probe
// overflows only with a hash that is far from uniform (see buildTable).
Layout layoutFor(std::size_t rows) {
  std::size_t regions = 1;
  while (regions < (std::size_t{1} << kMostRegionBits) && rows / (2 * regions) >= kRegionRows)
    regions *= 2;
  const std::size_t n = rows / regions;
  // Room for the rows a region gets beyond its share by chance: four
  // standard deviations, four square roots of the share.
  const std::size_t spread = 4 * squareRoot(n);
  return {regions, homesFor(regions == 1 ? rows : n + spread), std::min(rows + 1, kMostTail)};
}

// One region for all rows, with a tail that no probe overflows.
Layout safeLayout(std::size_t rows) {
  return {1, std::min(homesFor(rows), kMostSlots / 2), std::min(rows + 1, kMostSlots / 2)};
}

// What one worker's hashing cuts rows into.
struct Scratch {
  Cells keys, split, cells;
};

// The state of one index's build, shared by the workers.
struct Build {
  RowIndex& index;
  const Tabla& relation;
  const StepPlan& plan;
  Pool& pool;
  Layout layout;
  std::vector<Region> regions;
  std::vector<std::vector<Hashed>> buckets;  // [morsel of the round * regions + region]
  std::vector<Scratch> scratch;              // of each worker
  int64_t hashMorselRows = 0;
  int64_t roundRows = 0;
};

// The hash of the key of `row`; a key of one cell is hashed where it
// stands, without being gathered first.
uint64_t hashOfKey(const RowIndex& index, std::string_view row, Scratch& own) {
  if (index.keyCols.size() == 1) {
    const std::string_view key = cellOf(row, index.keyCols[0]);
    return hashKey(&key, 1);
  }
  own.keys.clear();
  appendCellsAt(row, index.keyCols, own.keys, own.split);
  return hashKey(own.keys.data(), index.keyCols.size());
}

// Hashes the keys of the usable rows `from` to `to` - 1 into the buckets
// of morsel `m`.
void hashRows(Build& b, int64_t m, int32_t from, int32_t to, int32_t worker) {
  const RowIndex& index = b.index;
  Scratch& own = b.scratch[static_cast<std::size_t>(worker)];
  std::vector<Hashed>* buckets = &b.buckets[static_cast<std::size_t>(m) * b.layout.regions];
  for (std::size_t r = 0; r < b.layout.regions; ++r)
    buckets[r].clear();
  const IndexTable& table = *index.table;
  for (RowCursor row(b.relation, from); row.number() < to; row.next()) {
    if (!selfPairsAgree(b.plan, row.row(), own.cells)) continue;
    const uint64_t hash = hashOfKey(index, row.row(), own);
    const std::size_t region = static_cast<std::size_t>(hash >> kRegionShift) & table.regionMask;
    buckets[region].push_back(
        {makeSlot(hash, row.start()), static_cast<uint32_t>(homeSlot(table, hash))});
  }
}

// Whether the row of `h` has the key of the row that starts at `start`. Its
// key is taken from its text at the first call (`keyTaken`).
bool sameKey(const Build& b, const Hashed& h, RowStart start, Region& region, bool& keyTaken) {
  if (!keyTaken) {
    region.keys.clear();
    appendCellsAt(rowFrom(b.relation, h.slot & kValue), b.index.keyCols, region.keys,
                  region.scratch);
    keyTaken = true;
  }
  return keyMatches(b.index, b.relation, start, region.keys.data());
}

// The slot of the row's group, or the free slot where it belongs, while
// every used slot holds the start of its group's first row; `last` when
// the probe reaches the region's last slot, which stays free.
std::size_t findBuildSlot(const Build& b, const uint64_t* slots, const Hashed& h, Region& region,
                          std::size_t last) {
  bool keyTaken = false;
  for (std::size_t i = h.home; i != last; ++i) {
    const uint64_t slot = slots[i];
    if (slot == 0) return i;
    if (tagMatches(slot, h.slot) && sameKey(b, h, slot & kValue, region, keyTaken)) return i;
  }
  return last;
}

// Inserting a row fetches the home slot of the row this many on: far
// enough for the fetch to land before the insert, near enough that the
// slot is still cached.
constexpr std::size_t kInsertAhead = 24;

// Gives the rows of one bucket to their groups in region `r`. The table
// and the bucket are read through pointers held here: followed through
// the records at each probe (the compiler reloads them after every call
// and store), their loads delayed each slot's (index builds a quarter
// slower).
void insertBucket(Build& b, std::size_t r, const std::vector<Hashed>& bucket) {
  Region& region = b.regions[r];
  if (region.overflowed) return;
  uint64_t* const slots = b.index.table->slots.data();
  const Hashed* const rows = bucket.data();
  const std::size_t count = bucket.size();
  const std::size_t last = (r + 1) * b.layout.regionSlots() - 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kInsertAhead < count) prefetch(&slots[rows[i + kInsertAhead].home]);
    const Hashed& h = rows[i];
    const std::size_t found = findBuildSlot(b, slots, h, region, last);
    if (found == last) {
      region.overflowed = true;
      return;
    }
    uint64_t& slot = slots[found];
    if (slot == 0) {
      slot = h.slot;
      continue;
    }
    // Rows come in row order, so a later row joins its group.
    if (!(slot & kSeveral)) ++region.groups;
    slot |= kSeveral;
    region.later.push_back({h.slot & kValue, static_cast<uint32_t>(found)});
  }
}

// Hashes the rows of the round from row `first` (at most roundRows), then
// inserts them region by region. Returns the usable rows of the round.
int64_t buildRound(Build& b, int64_t first, bool firstRound) {
  const int32_t rows = b.relation.rowNumber;
  const int64_t roundRows = std::min<int64_t>(b.roundRows, int64_t{rows} - first);
  const int64_t morsels = morselCount(roundRows, b.hashMorselRows);
  const int64_t firstMorsel = first / b.hashMorselRows;  // rounds hold whole morsels
  b.pool.forEachMorsel(morsels, [&](int64_t m, int32_t worker) {
    const MorselRows r = morselRows(firstMorsel + m, b.hashMorselRows, rows);
    hashRows(b, m, r.from, r.to, worker);
  });
  const std::size_t regions = b.layout.regions;
  b.pool.forEachMorsel(static_cast<int64_t>(regions), [&](int64_t r, int32_t) {
    const auto region = static_cast<std::size_t>(r);
    // Each region's slots are cleared by the worker that fills them first,
    // so that the table's pages are taken by every worker at once.
    if (firstRound)
      std::memset(&b.index.table->slots[region * b.layout.regionSlots()], 0,
                  b.layout.regionSlots() * sizeof(uint64_t));
    for (int64_t m = 0; m < morsels; ++m)
      insertBucket(b, region, b.buckets[static_cast<std::size_t>(m) * regions + region]);
  });
  int64_t usable = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(morsels) * regions; ++k)
    usable += static_cast<int64_t>(b.buckets[k].size());
  return usable;
}

// Whether the table is larger than the caches (see kLeastRoundMorsels).
bool takesLargeRounds(const Build& b) {
#if defined(NATJOIN_NO_LARGE_ROUNDS)
  (void)b;
  return false;
#else
  return b.index.table->slots.size() > kCachedSlots;
#endif
}

// The morsels of a round; a large round shrinks with a test's morsels.
int64_t roundMorsels(const Build& b) {
  const int64_t least = std::max<int64_t>(kLeastRoundMorsels, b.pool.workers());
  if (!takesLargeRounds(b)) return least;
  return std::max(least, b.pool.morselSize(kLargeRoundRows) / b.hashMorselRows);
}

// Groups the rows by key in a table cut as `layout`; false when a probe
// overflowed its region's tail.
bool groupByKey(Build& b) {
  IndexTable& table = *b.index.table;
  const Layout& layout = b.layout;
  table.regionSlots = layout.regionSlots();
  table.regionHomes = layout.homes;
  table.regionMask = layout.regions - 1;
  table.slots.resize(layout.regions * layout.regionSlots());  // left unwritten: see buildRound
  b.regions.assign(layout.regions, Region());
  b.hashMorselRows = b.pool.morselSize(kHashMorselRows);
  const int64_t morsels = roundMorsels(b);
  b.roundRows = morsels * b.hashMorselRows;
  b.buckets.resize(static_cast<std::size_t>(morsels) * layout.regions);
  if (takesLargeRounds(b)) {
    // Room for a bucket's share and two square roots more, so that few
    // of the many buckets of a large round grow.
    const auto share = static_cast<std::size_t>(b.hashMorselRows) / layout.regions;
    for (std::vector<Hashed>& bucket : b.buckets)
      bucket.reserve(share + 2 * squareRoot(share) + 2);
  }
  b.scratch.resize(static_cast<std::size_t>(b.pool.workers()));
  int64_t usable = 0;
  const int32_t rows = b.relation.rowNumber;
  for (int64_t first = 0; first < rows; first += b.roundRows)
    usable += buildRound(b, first, first == 0);
  b.index.usableRows = static_cast<int32_t>(usable);
  b.buckets = {};
  return std::none_of(b.regions.begin(), b.regions.end(),
                      [](const Region& r) { return r.overflowed; });
}

// Numbers the groups of several rows in slot order and points their slots
// at them; each group's first row goes to firstRows[group]. Each region's
// groups take the numbers after those of the regions before it.
void numberGroups(Build& b, std::vector<std::size_t>& firstGroup,
                  std::vector<RowStart>& firstRows) {
  IndexTable& table = *b.index.table;
  firstGroup.assign(b.regions.size() + 1, 0);
  for (std::size_t r = 0; r < b.regions.size(); ++r)
    firstGroup[r + 1] = firstGroup[r] + b.regions[r].groups;
  firstRows.resize(firstGroup.back());
  b.pool.forEachMorsel(static_cast<int64_t>(b.regions.size()), [&](int64_t m, int32_t) {
    const auto r = static_cast<std::size_t>(m);
    uint64_t g = firstGroup[r];
    uint64_t* slot = &table.slots[r * table.regionSlots];
    for (uint64_t* end = slot + table.regionSlots; slot != end; ++slot) {
      if (!(*slot & kSeveral)) continue;
      firstRows[g] = *slot & kValue;
      *slot = (*slot & ~kValue) | g++;
    }
  });
}

// Lays the groups' rows out in `rows`, each group in row order: its first
// row, then its later ones. Each region writes only its own groups' rows.
void placeGroups(Build& b) {
  IndexTable& table = *b.index.table;
  std::size_t laterRows = 0;
  for (const Region& r : b.regions)
    laterRows += r.later.size();
  if (laterRows == 0) return;  // every group has one row, kept in its slot
  std::vector<std::size_t> firstGroup;
  std::vector<RowStart> firstRows;
  numberGroups(b, firstGroup, firstRows);
  const std::size_t groups = firstRows.size();
  std::vector<uint32_t>& start = table.groupStart;
  start.assign(groups + 1, 0);
  for (const Region& r : b.regions)
    for (const LaterRow& row : r.later)
      ++start[(table.slots[row.slot] & kValue) + 1];
  for (std::size_t g = 1; g <= groups; ++g)
    start[g] += start[g - 1] + 1;  // the group's first row, and its later ones
  table.rows.resize(groups + laterRows);
  b.pool.forEachMorsel(static_cast<int64_t>(b.regions.size()), [&](int64_t m, int32_t) {
    const auto r = static_cast<std::size_t>(m);
    std::vector<uint32_t> next(firstGroup[r + 1] - firstGroup[r]);
    for (std::size_t g = firstGroup[r]; g < firstGroup[r + 1]; ++g) {
      table.rows[start[g]] = firstRows[g];
      next[g - firstGroup[r]] = start[g] + 1;
    }
    for (const LaterRow& row : b.regions[r].later)
      table.rows[next[(table.slots[row.slot] & kValue) - firstGroup[r]]++] = row.start;
  });
}

}  // namespace

void buildTable(RowIndex& index, const Tabla& t, const StepPlan& plan, Pool& pool) {
  const auto rows = static_cast<std::size_t>(t.rowNumber);
  Build b{index, t, plan, pool, layoutFor(rows), {}, {}, {}, 0, 0};
  if (!groupByKey(b)) {
    // A probe ran past its region's tail: the keys' hashes are far from
    // uniform. Built again as one region whose tail no probe overflows.
    index.table->slots = {};
    b.layout = safeLayout(rows);
    if (!groupByKey(b)) throw std::bad_alloc();
  }
  placeGroups(b);
}

}  // namespace natjoin
