#include "driver/write/formatted_tails.h"

#include <gtest/gtest.h>

#include <sstream>

#include "driver/write/row_sink.h"
#include "relation_helpers.h"
#include "support/literal_text.h"

namespace natjoin {
namespace {

// The result rows of `relations` written with the last relation's rows
// formatted once per repeated group (`keep`) or cut anew for every line.
std::string rowsWritten(const std::vector<Tabla>& relations, bool keep) {
  JoinStatus status;
  Pool pool(1);
  const auto join = prepareJoin(relations, status, pool);
  EXPECT_EQ(status, JoinStatus::ok);
  std::ostringstream out;
  LineWriter w = openWriter(out);
  FormattedTails tails(*join);
  RowSink sink{*join, w, {}, false};
  if (keep) sink.tails = &tails;
  forEachResultRow(*join, sink);
  flushWriter(w);
  return out.str();
}

const ColumnName a{"a", "int"}, b{"b", "int"}, c{"c", "int"};

// Groups met again and again give the lines they give when cut anew: with
// cells dropped from the last relation, with a first relation that adds no
// cell (no separator before the last relation's), and with a last relation
// that adds none (the line is the partial row's alone).
TEST(FormattedTails, RepeatedGroupsWrittenAsWhenCutAnew) {
  const Rows keys = {{"1"}, {"2"}, {"1"}, {"1"}, {"2"}, {"3"}, {"1"}};
  const Rows groups = {{"x", "1", "p"}, {"", "2", "q"}, {"y", "1", ""}, {"z", "2", "r"}};
  const std::vector<std::vector<Tabla>> cases = {
      {makeTabla("R", {a}, keys), makeTabla("S", {c, a, b}, groups)},
      {makeTabla("R", {}, {{}, {}, {}}), makeTabla("S", {a, b}, {{"1", "2"}, {"3", ""}})},
      {makeTabla("R", {a, b}, {{"1", "p"}, {"1", "q"}, {"1", "r"}}),
       makeTabla("S", {a}, {{"1"}, {"1"}})},
  };
  for (const std::vector<Tabla>& relations : cases)
    EXPECT_EQ(rowsWritten(relations, true), rowsWritten(relations, false));
  const std::string start = "1, x, p\n1, y, \n2, , q\n2, z, r\n1, x, p\n1, y, \n";
  EXPECT_EQ(rowsWritten(cases[0], true).substr(0, start.size()), start);
}

// Groups whose formatted rows pass the budget together are dropped and
// formatted anew; a group that passes it alone is cut anew at every line.
// Lines longer than the output buffer, with a long partial row, pass whole.
TEST(FormattedTails, GroupsBeyondTheBudgetAndTheBuffer) {
  const std::string third(FormattedTails::kBudget / 3, 'x'), whole(FormattedTails::kBudget, 'y');
  const std::string half(kWriterCapacity / 2 + 1, 'p'), most(kWriterCapacity * 3 / 5, 'q');
  Rows keys, groups;
  for (int round = 0; round < 3; ++round)
    for (const char* key : {"1", "1", "2", "2", "3", "3", "4", "4"})
      keys.push_back({key, ""});
  for (int round = 0; round < 3; ++round)
    keys.push_back({"5", half});
  for (const char* key : {"1", "2", "3"})
    for (int copy = 0; copy < 2; ++copy)
      groups.push_back({key, third});
  for (const std::string& cell : {whole, std::string("short")})
    groups.push_back({"4", cell});
  for (const std::string& cell : {std::string("s"), most})
    groups.push_back({"5", cell});
  const std::vector<Tabla> relations = {makeTabla("R", {a, c}, keys),
                                        makeTabla("S", {a, b}, groups)};
  EXPECT_EQ(rowsWritten(relations, true), rowsWritten(relations, false));
}

}  // namespace
}  // namespace natjoin
