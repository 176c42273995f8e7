#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "driver/csvtable.h"
#include "driver/planningproblem.h"
#include "driver/program.h"
#include "ostrel/ostrel.h"

namespace ostrel {

namespace {

// Everything the program writes to standard output goes through this one
// buffer, written out once at the end (or when a failure ends the run).
class outputbuffer {
 public:
  std::string text;

  void flush() {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    text.clear();
  }
  // Ends what was written so far with a line end, then writes `line`.
  void failure(const std::string& line) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += line;
    text += '\n';
    flush();
  }
};

std::string invalidmodelline(const invalidmodel& e, const csvtable& techniquetable) {
  std::string line = "invalid model: ";
  switch (e.why) {
    case invalidmodel::reason::targetcount:
      line += "the target table gives " + std::to_string(e.got) +
              " products, the technique table " + std::to_string(e.products);
      break;
    case invalidmodel::reason::resourcecount:
      line += "the resource table gives " + std::to_string(e.got) +
              " products, the technique table " + std::to_string(e.products);
      break;
    case invalidmodel::reason::nooutput: {
      line += "technique " + std::to_string(e.technique);
      const array1<cellref>& names = techniquetable.colheaders;
      if (e.technique >= names.lo() && e.technique <= names.hi()) {
        line += " (" + headertext(techniquetable.tree, names[e.technique]) + ")";
      }
      line += " has no output: none of its output rows holds a positive number";
      break;
    }
    case invalidmodel::reason::firsttarget: {
      line += "the target of the first product";
      const array1<cellref>& names = techniquetable.rowheaders;
      if (names.hi() >= 1) line += " (" + headertext(techniquetable.tree, names[1]) + ")";
      line += " is not positive; every target is measured relative to it";
      break;
    }
  }
  return line;
}

std::string initialsearchline(int64_t trys) {
  char count[32];
  std::snprintf(count, sizeof count, "%12lld", static_cast<long long>(trys));
  return std::string("after ") + count + " trys could not find initial resolving multipliers";
}

}  // namespace

int runprogram(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + (argc > 0 ? argc : 0));
  outputbuffer out;
  csvtable techniquetable, targettable, resourcetable;
  try {
    rf(1, args, techniquetable);
    rf(2, args, targettable);
    rf(3, args, resourcetable);
    planningproblem problem = setupproblem(techniquetable, targettable, resourcetable);
    optimiser = optimisers::elvards;
    try {
      ostrelmethod(problem.techniques, problem.targets, problem.resources,
                   problem.multipliers, problem.intensities);
    } catch (const invalidmodel& e) {
      out.failure(invalidmodelline(e, techniquetable));
      return kExitInvalidModel;
    } catch (const initialsearchfailed& e) {
      out.failure(initialsearchline(e.trys));
      return kExitNoInitialMultipliers;
    }
    writereport(techniquetable, problem, out.text);
    out.flush();
    return kExitOk;
  } catch (const loadfailure& e) {
    out.failure(e.what());
    return kExitLoadFailed;
  } catch (const rangecheckerror& e) {
    out.failure(e.what());
    return kExitRangeCheck;
  } catch (const notenoughmemory& e) {
    out.failure(e.what());
    return kExitNoMemory;
  } catch (const std::bad_alloc&) {
    out.failure("not enough memory: an allocation failed");
    return kExitNoMemory;
  } catch (const std::length_error&) {
    out.failure("not enough memory: an allocation was larger than this machine allows");
    return kExitNoMemory;
  }
}

}  // namespace ostrel
