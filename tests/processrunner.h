// Runs the built ostrel binary as a real process, for whole-program tests.
#ifndef OSTREL_TESTS_PROCESSRUNNER_H_
#define OSTREL_TESTS_PROCESSRUNNER_H_

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ostreltest {

struct processresult {
  int status = -1;  // the exit status as the shell sees it, -1 when killed
  std::string out;  // standard output
  std::string err;  // standard error
  long maxrsskib = 0;  // peak resident memory of the process and the children it waited for
};

inline std::string readwhole(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs `program` with `args` (not including argv[0]) in directory `cwd`
// (the current one when empty), standard input from /dev/null.  A program
// without a slash is looked up in PATH.
inline processresult runprocess(const std::string& program, const std::vector<std::string>& args,
                                const std::filesystem::path& cwd = {}) {
  namespace fs = std::filesystem;
  static int counter = 0;
  fs::path dir = fs::temp_directory_path() /
                 ("ostrel-run-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::create_directories(dir);
  fs::path outpath = dir / "out", errpath = dir / "err";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string oldcwd;
  if (!cwd.empty()) {
    oldcwd = fs::current_path();
    fs::current_path(cwd);
  }
  std::vector<std::string> argvstrings{program};
  argvstrings.insert(argvstrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvstrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  processresult r;
  if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int wstatus = 0;
    rusage usage{};
    wait4(pid, &wstatus, 0, &usage);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.maxrsskib = usage.ru_maxrss;
  }
  if (!oldcwd.empty()) fs::current_path(oldcwd);
  posix_spawn_file_actions_destroy(&actions);
  r.out = readwhole(outpath);
  r.err = readwhole(errpath);
  fs::remove_all(dir);
  return r;
}

// A fresh temporary directory, removed when the object goes.
class tempdir {
 public:
  tempdir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("ostrel-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~tempdir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to the file `name` in the directory; returns its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(path_ / name, std::ios::binary);
    f << bytes;
    return (path_ / name).string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace ostreltest

#endif  // OSTREL_TESTS_PROCESSRUNNER_H_
