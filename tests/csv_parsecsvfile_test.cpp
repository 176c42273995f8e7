// Loading a CSV file from disk: what is read and what is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "csvfilereader/csvfilereader.h"

namespace ostrel {
namespace {

class ParseCsvFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ostrel-csv-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  // Writes `bytes` to a file named `name` in the test's directory.
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    return path;
  }

  // A file of `size` NUL bytes that takes no disk space.
  std::string sparse(const std::string& name, off_t size) {
    std::string path = write(name, "");
    EXPECT_EQ(truncate(path.c_str(), size), 0);
    return path;
  }

  std::string dir_;
};

TEST_F(ParseCsvFile, ReadsTheWholeFile) {
  std::string path = write("table.csv", "c,a\nr,1.5\n");
  csvtree tree = parsecsvfile(path);
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree.source(), path);
  EXPECT_EQ(rowcount(tree), 2);
  EXPECT_EQ(getdatamatrix(tree)(1, 1), 1.5f);
}

TEST_F(ParseCsvFile, SizeLimit) {
  // One byte under the limit is read: one bare field of NULs, kept as 79.
  csvtree under = parsecsvfile(sparse("under.csv", kMaxFileSize - 1));
  ASSERT_FALSE(under.empty());
  EXPECT_EQ(under.text(getcell(under, under.root(), 1, 1)), std::string(79, '\0'));
  EXPECT_TRUE(parsecsvfile(sparse("limit.csv", kMaxFileSize)).empty());
  EXPECT_TRUE(parsecsvfile(sparse("over.csv", kMaxFileSize + 4096)).empty());
}

TEST_F(ParseCsvFile, FailuresGiveTheEmptyTree) {
  std::string path = dir_ + "/missing.csv";
  csvtree missing = parsecsvfile(path);
  EXPECT_TRUE(missing.empty());
  EXPECT_EQ(missing.source(), path);
  EXPECT_TRUE(parsecsvfile(dir_).empty());  // a directory
  EXPECT_TRUE(parsecsvfile("").empty());
  EXPECT_TRUE(parsecsvfile(write("empty.csv", "")).empty());
  EXPECT_TRUE(parsecsvfile(write("onlyempty.csv", "\x1a" "a,b\n")).empty());
  // The path is used whole: a NUL byte does not cut it to an existing file.
  std::string real = write("real.csv", "a\n");
  EXPECT_TRUE(parsecsvfile(real + std::string(1, '\0') + "x").empty());
}

TEST_F(ParseCsvFile, UnreadableFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  std::string path = write("secret.csv", "a\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  EXPECT_TRUE(parsecsvfile(path).empty());
}

TEST_F(ParseCsvFile, LongPathIsUsedWhole) {
  // A path of over 255 characters names its file, not a shorter one.
  std::string sub = dir_;
  for (int i = 0; i < 6; ++i) {
    sub += "/" + std::string(50, static_cast<char>('a' + i));
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  }
  std::string path = sub + "/table.csv";
  ASSERT_GT(path.size(), 255u);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "x,y\n", 4), 4);
  close(fd);
  csvtree tree = parsecsvfile(path);
  EXPECT_EQ(colcount(tree), 2);
  EXPECT_EQ(tree.source(), path);
}

}  // namespace
}  // namespace ostrel
