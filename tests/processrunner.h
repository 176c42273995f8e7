// Runs the built ostrel binary (or any program) as a real process, for the
// whole-program tests.
#ifndef OSTREL_TESTS_PROCESSRUNNER_H_
#define OSTREL_TESTS_PROCESSRUNNER_H_

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ostreltest {

struct processresult {
  int status = -1;        // the exit status as the shell sees it, -1 when a signal ended it
  int signal = 0;         // the signal that ended it, 0 for an exit
  bool coredump = false;  // whether that signal would have dumped core
  bool timedout = false;  // killed at the time limit
  std::string out;        // standard output
  std::string err;        // standard error
  double seconds = 0;     // wall time
  long maxrsskib = 0;     // peak resident memory of the child
};

inline std::string readwhole(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs `program` with `args` (not including argv[0]) in directory `cwd`
// (the current one when empty), standard input from /dev/null, standard
// output and error to files read back afterwards.  A program without a
// slash is looked up in PATH.  The child may not dump core, and is killed
// after `limitseconds`.  Memory is the child's own only when this process
// is small at the time: a forked child starts with its parent's peak.
inline processresult runprocess(const std::string& program, const std::vector<std::string>& args,
                                const std::filesystem::path& cwd = {}, int limitseconds = 300) {
  namespace fs = std::filesystem;
  static int counter = 0;
  fs::path dir = fs::temp_directory_path() /
                 ("ostrel-run-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::create_directories(dir);
  const std::string outpath = (dir / "out").string(), errpath = (dir / "err").string();
  const std::string where = cwd.string();

  std::vector<std::string> argvstrings{program};
  argvstrings.insert(argvstrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvstrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  processresult r;
  const pid_t pid = fork();
  if (pid == 0) {
    rlimit nocore{0, 0};
    setrlimit(RLIMIT_CORE, &nocore);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        (!where.empty() && chdir(where.c_str()) != 0)) {
      _exit(127);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (pid > 0) {
    int wstatus = 0;
    rusage usage{};
    for (;;) {
      if (wait4(pid, &wstatus, WNOHANG, &usage) == pid) break;
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(limitseconds)) {
        kill(pid, SIGKILL);
        wait4(pid, &wstatus, 0, &usage);
        r.timedout = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.maxrsskib = usage.ru_maxrss;
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) {
      r.signal = WTERMSIG(wstatus);
      r.coredump = WCOREDUMP(wstatus);
    }
  }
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

// The three table paths of the model in `folder` (ending in '/').
inline std::vector<std::string> modelpaths(const std::string& folder) {
  return {folder + "techniques.csv", folder + "targets.csv", folder + "resources.csv"};
}

// `options`, then `paths`: a command line's arguments.
inline std::vector<std::string> withoptions(std::vector<std::string> options,
                                            const std::vector<std::string>& paths) {
  options.insert(options.end(), paths.begin(), paths.end());
  return options;
}

}  // namespace ostreltest

#endif  // OSTREL_TESTS_PROCESSRUNNER_H_
