// ostrel_ceiling: the measurements and counts behind bench/ceiling.py.
//
//   ostrel_ceiling count TECHNIQUES TARGETS RESOURCES
//       the work of one elvards run on the model, as name=value lines
//   ostrel_ceiling time TECHNIQUES TARGETS RESOURCES
//       seconds of the program's loading and of its method on the model
//   ostrel_ceiling scan FILE...
//       seconds of a plain scan of the files (read whole, line feeds
//       counted): the first, into a fresh buffer, and the median of five
//       more into the same buffer
//   ostrel_ceiling bandwidth BYTES [SECONDS]
//       bytes per second of summing an array of BYTES bytes of floats
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "bench/ceilingwork.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 4 && args[0] == "count") {
      const ostrel::runwork w = ostrel::countwork(args[1], args[2], args[3]);
      std::printf(
          "products=%lld\ntechniques=%lld\ninputs=%lld\noutputs=%lld\ncolumnbytes=%lld\n"
          "rowbytes=%lld\nuserbytes=%lld\nattempts=%lld\nsteps=%lld\nresolved=%d\n"
          "searchraises=%lld\nsearchraisebytes=%lld\nstepraises=%lld\nstepraisebytes=%lld\n"
          "searchnothing=%lld\nstepnothing=%lld\nrescaleentries=%lld\nagrees=%d\n",
          static_cast<long long>(w.products), static_cast<long long>(w.techniques),
          static_cast<long long>(w.inputs), static_cast<long long>(w.outputs),
          static_cast<long long>(w.columnbytes), static_cast<long long>(w.rowbytes),
          static_cast<long long>(w.userbytes), static_cast<long long>(w.attempts),
          static_cast<long long>(w.steps), w.resolved ? 1 : 0,
          static_cast<long long>(w.search.raises), static_cast<long long>(w.search.bytes),
          static_cast<long long>(w.mainloop.raises), static_cast<long long>(w.mainloop.bytes),
          static_cast<long long>(w.search.nothing), static_cast<long long>(w.mainloop.nothing),
          static_cast<long long>(w.rescaleentries), w.agrees ? 1 : 0);
      return 0;
    }
    if (args.size() == 4 && args[0] == "time") {
      const ostrel::runtimes t = ostrel::timerun(args[1], args[2], args[3]);
      std::printf("load=%.6f\nmethod=%.6f\n", t.load, t.method);
      return 0;
    }
    if (args.size() >= 2 && args[0] == "scan") {
      const std::vector<std::string> paths(args.begin() + 1, args.end());
      int64_t lines = 0;
      const double first = ostrel::scanfiles(paths, lines);
      std::vector<double> again;
      for (int i = 0; i < 5; i++) again.push_back(ostrel::scanfiles(paths, lines));
      std::sort(again.begin(), again.end());
      std::printf("first=%.6f\nseconds=%.6f\nlines=%lld\n", first, again[again.size() / 2],
                  static_cast<long long>(lines));
      return 0;
    }
    if ((args.size() == 2 || args.size() == 3) && args[0] == "bandwidth") {
      const double seconds = args.size() == 3 ? std::atof(args[2].c_str()) : 0.2;
      std::printf("bytespersecond=%.0f\n",
                  ostrel::readbandwidth(std::atoll(args[1].c_str()), seconds));
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ostrel_ceiling: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: ostrel_ceiling count TECHNIQUES TARGETS RESOURCES\n"
               "       ostrel_ceiling time TECHNIQUES TARGETS RESOURCES\n"
               "       ostrel_ceiling scan FILE...\n"
               "       ostrel_ceiling bandwidth BYTES [SECONDS]\n");
  return 2;
}
