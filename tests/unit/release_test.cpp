#include "driver/release.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/literal_text.h"

namespace natjoin {
namespace {

// R(a, b) and S(b, c), R's text of many morsels of 64 KiB; the values of other allocations made
// among and after the relations' must survive the release untouched.
TEST(ReleaseRun, FreesTheArraysAndLeavesOtherMemoryAlone) {
  std::vector<std::vector<std::string>> r, s;
  std::vector<std::string> around;
  for (int i = 0; i < 200000; ++i) {
    r.push_back({"a" + std::to_string(i) + std::string(60, 'x'), std::to_string(i % 5000)});
    if (i < 5000) s.push_back({std::to_string(i), "c" + std::to_string(i)});
    if (i % 1000 == 0) around.push_back(std::string(100, static_cast<char>('a' + i / 1000 % 26)));
  }
  std::vector<Tabla> relations{makeTabla("R", {{"a", "char(70)"}, {"b", "int"}}, r),
                               makeTabla("S", {{"b", "int"}, {"c", "char(6)"}}, s)};
  for (int i = 0; i < 200; ++i)
    around.push_back(std::string(5000, static_cast<char>('A' + i % 26)));
  Pool pool(4, int64_t{1} << 16);
  JoinStatus status;
  std::unique_ptr<PreparedJoin> join = prepareJoin(relations, status, pool);
  ASSERT_EQ(status, JoinStatus::ok);
  ASSERT_GE(arraysOf(*join).size(), 2u);
  EXPECT_EQ(arraysOf(*join)[0].data, relations[0].matrix->text.data());

  releaseRun(join, relations, pool);
  EXPECT_EQ(join, nullptr);
  EXPECT_TRUE(relations.empty());
  for (std::size_t k = 0; k < around.size(); ++k) {
    const char expected =
        k < 200 ? static_cast<char>('a' + k % 26) : static_cast<char>('A' + (k - 200) % 26);
    ASSERT_EQ(around[k], std::string(around[k].size(), expected)) << k;
  }
}

}  // namespace
}  // namespace natjoin
