#include "driver/index_ahead.h"

#include <algorithm>
#include <system_error>

#include "driver/memory.h"
#include "relation/definitions.h"

namespace natjoin {

namespace {

// Smaller relations index faster than a thread starts to pay.
constexpr int32_t kLeastRows = 1 << 15;
// Planning a step looks at every relation and column before it.
constexpr std::size_t kMostRelations = 256;
constexpr std::size_t kMostColumns = 4096;

#if defined(NATJOIN_NO_EARLY_INDEX)
constexpr bool kEnabled = false;
#else
constexpr bool kEnabled = true;
#endif

bool pays(const std::vector<Tabla>& relations, std::size_t k) {
  if (!kEnabled || k == 0 || k >= kMostRelations || relations[k].rowNumber < kLeastRows)
    return false;
  if (relations[k].matrix->text.size() > kMaxRowStart) return false;
  return columnCount(relations, k + 1) <= kMostColumns && !addressSpaceLimited();
}

void finishBuild(IndexAhead& ahead) {
  if (ahead.worker.joinable()) ahead.worker.join();
  if (ahead.building && !ahead.buildFailed) ahead.built.push_back(std::move(*ahead.building));
  ahead.building.reset();
  ahead.buildFailed = false;
}

}  // namespace

IndexAhead::~IndexAhead() {
  if (worker.joinable()) worker.join();
}

void indexAhead(IndexAhead& ahead, const std::vector<Tabla>& relations, std::size_t k) {
  if (!pays(relations, k)) return;
  // Only a new build waits for the one in progress: blocks too small to
  // index are read on meanwhile.
  finishBuild(ahead);
  // A block read again replaces the relation: what was built for it is
  // stale (the join would not take it, as its rows differ), so it goes now.
  const int32_t position = static_cast<int32_t>(k);
  ahead.built.erase(
      std::remove_if(ahead.built.begin(), ahead.built.end(),
                     [&](const EarlyIndex& e) { return e.steps.relation[0] == position; }),
      ahead.built.end());
  ahead.building = std::make_unique<EarlyIndex>(planEarlyIndex(relations, k));
  EarlyIndex& early = *ahead.building;
  bool& failed = ahead.buildFailed;
  try {
    ahead.worker = std::thread([&early, &failed] {
      try {
        buildEarlyIndex(early);
      } catch (...) {
        failed = true;  // the join builds it again and meets the failure itself
      }
    });
  } catch (const std::system_error&) {
    ahead.building.reset();
  }
}

std::vector<EarlyIndex> takeIndexesAhead(IndexAhead& ahead) {
  finishBuild(ahead);
  return std::move(ahead.built);
}

}  // namespace natjoin
