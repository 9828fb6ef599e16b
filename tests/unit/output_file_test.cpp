/*
 * Checks that output opened over a path replaces what was there only on commit, in a real folder
 * on disk. Each test opens an OutputFile, writes to its stream, then ends with commitOutput or
 * discardOutput and reads the folder back. The field `temporary` tells the two ways of writing
 * apart: it holds a path when a separate file is to take the output's place, and is empty when the
 * bytes go straight to the target.
 */
#include "driver/write/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace natjoin {
namespace {

namespace fs = std::filesystem;

// A fresh folder of its own for each test.
class OutputFileTest : public ::testing::Test {
 protected:
  // The folder's name depends only on the test's name, so a run that was killed may have left
  // files in it; they are removed first, as names() would list them.
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("natjoin-output-") + test->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path at(const std::string& name) const { return dir_ / name; }

  // The stream is a temporary, closed at the end of the statement, so the text can be read back on
  // the next line.
  static void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // A missing file gives an empty string, just as an empty one does; names() tells them apart.
  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // The names in the folder: no temporary file is left behind.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
      found.push_back(entry.path().filename().string());
    // A directory iterator promises no order.
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path dir_;
};

TEST_F(OutputFileTest, OldOutputStaysUntilTheRunSucceeds) {
  put(at("out.txt"), "old\n");
  OutputFile out;
  std::error_code error;
  ASSERT_TRUE(openOutput(at("out.txt"), out, error));
  EXPECT_FALSE(out.temporary.empty());
  out.stream << "new\n";
  EXPECT_EQ(contents(at("out.txt")), "old\n");
  discardOutput(out);
  EXPECT_EQ(contents(at("out.txt")), "old\n");
  EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});

  // The same OutputFile is opened again, so a discard has to leave it ready for another run.
  ASSERT_TRUE(openOutput(at("out.txt"), out, error));
  out.stream << "new\n";
  ASSERT_TRUE(commitOutput(out, error));
  EXPECT_EQ(contents(at("out.txt")), "new\n");
  EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});
}

TEST_F(OutputFileTest, NewOutputAppearsOnlyOnSuccess) {
  OutputFile out;
  std::error_code error;
  ASSERT_TRUE(openOutput(at("out.txt"), out, error));
  out.stream << "x\n";
  discardOutput(out);
  EXPECT_TRUE(names().empty());
  ASSERT_TRUE(openOutput(at("out.txt"), out, error));
  out.stream << "x\n";
  ASSERT_TRUE(commitOutput(out, error));
  EXPECT_EQ(contents(at("out.txt")), "x\n");
}

TEST_F(OutputFileTest, MissingFolderIsRefusedWithTheSystemsReason) {
  OutputFile out;
  std::error_code error;
  EXPECT_FALSE(openOutput(at("none") / "out.txt", out, error));
  // Comparing with std::errc goes by meaning, so a platform's own error number matches if it maps
  // to this condition.
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  EXPECT_TRUE(names().empty());
}

#if !defined(_WIN32)

TEST_F(OutputFileTest, ReplacedOutputKeepsItsPermissions) {
  put(at("out.txt"), "old\n");
  // Mode 0640: a file newly created under the common umask 022 would get 0644, so the check below
  // notices a mode that wasn't carried over.
  fs::permissions(at("out.txt"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  OutputFile out;
  std::error_code error;
  ASSERT_TRUE(openOutput(at("out.txt"), out, error));
  out.stream << "new\n";
  ASSERT_TRUE(commitOutput(out, error));
  EXPECT_EQ(fs::status(at("out.txt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A link stays a link, to the file it names, and a file of two names is
// written in place, so that both keep naming it.
TEST_F(OutputFileTest, LinksKeepNamingTheOutput) {
  put(at("target.txt"), "old\n");
  // The relative target is resolved from the link's folder, not from the working directory.
  fs::create_symlink("target.txt", at("link.txt"));
  OutputFile out;
  std::error_code error;
  ASSERT_TRUE(openOutput(at("link.txt"), out, error));
  out.stream << "new\n";
  ASSERT_TRUE(commitOutput(out, error));
  EXPECT_TRUE(fs::is_symlink(at("link.txt")));
  EXPECT_EQ(contents(at("target.txt")), "new\n");

  // Renaming a new file over second.txt would part the two names and leave target.txt at "new\n";
  // hence no temporary, and "both\n" read through the other name.
  fs::create_hard_link(at("target.txt"), at("second.txt"));
  ASSERT_TRUE(openOutput(at("second.txt"), out, error));
  EXPECT_TRUE(out.temporary.empty());
  out.stream << "both\n";
  ASSERT_TRUE(commitOutput(out, error));
  EXPECT_EQ(contents(at("target.txt")), "both\n");
}

// Devices, and links to them, are written directly (the pipe of
// /dev/stdout is checked end to end).
TEST_F(OutputFileTest, DevicesAreWrittenDirectly) {
  fs::create_symlink("/dev/null", at("null"));
  for (const fs::path& device : {fs::path("/dev/null"), at("null")}) {
    OutputFile out;
    std::error_code error;
    ASSERT_TRUE(openOutput(device, out, error)) << device;
    EXPECT_TRUE(out.temporary.empty()) << device;
    discardOutput(out);
  }
}

#endif

}  // namespace
}  // namespace natjoin
