// Loading a CSV file from disk: what is read and what is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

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
  EXPECT_TRUE(parsecsvfile("/dev/null").empty());  // a device with no bytes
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

// Everything a tree holds, node by node, numbers as bit patterns.
std::string contents(const csvtree& tree) {
  std::string s = tree.source() + "|";
  for (cellref r = 0; r <= tree.cellcount(); ++r) {
    switch (tree.kind(r)) {
      case cellkind::linestart: s += "L" + std::to_string(tree.nextrow(r)); break;
      case cellkind::numeric: s += "N" + std::to_string(std::bit_cast<uint32_t>(tree.number(r))); break;
      case cellkind::alpha: s += "A" + std::string(tree.text(r)); break;
    }
    s += ",";
  }
  const parsestop& stop = tree.stop();
  s += "|" + std::to_string(stop.early) + std::to_string(stop.atbyte26) +
       std::to_string(stop.unclosedquote) + " " + std::to_string(stop.line) + ":" +
       std::to_string(stop.column) + " " + std::to_string(static_cast<int>(stop.found)) + " " +
       std::to_string(stop.byte) + " misread " + std::to_string(tree.misreadnumbercount());
  return s;
}

// Feeds bytes into a pipe from a thread of its own, `piece` bytes per write;
// path() names the pipe's reading end.  A reader that stops early leaves the
// rest unwritten: the writer gives up once the reading end is closed.
class pipefeed {
 public:
  pipefeed(std::string bytes, size_t piece) : bytes_(std::move(bytes)) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    in_ = ends[0];
    writer_ = std::thread([this, out = ends[1], piece] {
      while (written_ < bytes_.size()) {
        size_t n = std::min(piece, bytes_.size() - written_);
        ssize_t put = ::write(out, bytes_.data() + written_, n);
        if (put <= 0) break;
        written_ += static_cast<size_t>(put);
      }
      close(out);
    });
  }
  ~pipefeed() { finish(); }
  std::string path() const { return "/dev/fd/" + std::to_string(in_); }
  // Closes the reading end and waits for the writer; returns the bytes it wrote.
  size_t finish() {
    if (in_ >= 0) close(in_);
    in_ = -1;
    if (writer_.joinable()) writer_.join();
    return written_;
  }

 private:
  std::string bytes_;
  int in_ = -1;
  std::atomic<size_t> written_ = 0;
  std::thread writer_;
};

class ParsePipe : public ParseCsvFile {
 protected:
  // A writer whose reader has gone gets an error, not the signal.
  void SetUp() override {
    ParseCsvFile::SetUp();
    oldpipe_ = signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override {
    signal(SIGPIPE, oldpipe_);
    ParseCsvFile::TearDown();
  }
  sighandler_t oldpipe_ = SIG_DFL;
};

TEST_F(ParsePipe, SameTreeAsTheBytes) {
  std::string big;  // longer than a pipe holds at once
  for (int i = 0; i < 20000; ++i) big.append("r").append(std::to_string(i)).append(",1.5,\"q\"\r\n");
  const std::string inputs[] = {
      "c,a,b\r\nr,1,x\nz, 2,.5\n",
      "c,a\nr,1\x1a,2\n3",
      "c,\"open\nr,1\n",
      std::string("c,\0a\n\0,7\n", 10),
      big,
  };
  for (const std::string& bytes : inputs) {
    for (size_t piece : {3, 4099}) {
      SCOPED_TRACE(bytes.substr(0, 20) + " in pieces of " + std::to_string(piece));
      pipefeed feed(bytes, piece);
      const std::string path = feed.path();
      csvtree tree = parsecsvfile(path);
      EXPECT_EQ(feed.finish(), bytes.size());
      EXPECT_EQ(contents(tree), contents(parsecsvbytes(bytes, path)));
    }
  }
}

TEST_F(ParsePipe, SizeLimit) {
  const size_t limit = static_cast<size_t>(kMaxFileSize);
  struct sizecase {
    size_t size;
    bool read;
  };
  for (sizecase c : {sizecase{limit - 1, true}, {limit, false}, {limit + (1 << 20), false}}) {
    SCOPED_TRACE(c.size);
    pipefeed feed(std::string(c.size, '\0'), 1 << 16);
    csvtree tree = parsecsvfile(feed.path());
    EXPECT_EQ(tree.empty(), !c.read);
    if (c.read) {
      EXPECT_EQ(tree.text(getcell(tree, tree.root(), 1, 1)), std::string(79, '\0'));
    }
    // Past the limit the rest is left in the pipe, unread.
    size_t written = feed.finish();
    if (c.size > limit) {
      EXPECT_LT(written, c.size);
    }
  }
}

std::atomic<int> signalled = 0;
void countsignal(int) { signalled = signalled + 1; }

// Signals that come while the reader waits for a FIFO's writer and then for
// its bytes, from a handler that does not restart calls, neither stop nor
// change the read.
TEST_F(ParsePipe, InterruptedWaitsAreResumed) {
  struct sigaction action {}, old {};
  action.sa_handler = countsignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
  std::string fifo = dir_ + "/table.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  signalled = 0;
  pthread_t reader = pthread_self();
  std::thread writer([&] {
    auto interrupt = [reader] {
      for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pthread_kill(reader, SIGUSR1);
      }
    };
    interrupt();  // during the open
    int out = open(fifo.c_str(), O_WRONLY);
    EXPECT_GE(out, 0);
    EXPECT_EQ(::write(out, "c,a\n", 4), 4);
    interrupt();  // during a read
    EXPECT_EQ(::write(out, "r,1.5\n", 6), 6);
    close(out);
  });
  csvtree tree = parsecsvfile(fifo);
  // Should the reader give up, a reading end of our own lets the writer end.
  int spare = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  close(spare);
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_GT(signalled, 0);  // signals close together may arrive as one
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(getdatamatrix(tree)(1, 1), 1.5f);
}

}  // namespace
}  // namespace ostrel
