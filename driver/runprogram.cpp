/*
 * Takes the program from its arguments to an exit status: the three tables are loaded in order,
 * set up as a problem, optimised and reported. Text for standard output collects in one string,
 * and a failure adds its line to that same string instead of printing. Exceptions become a line
 * and a status at the innermost handler that knows them: load and optimiser failures close to
 * their calls, range and memory failures in withfailures. Warnings raised while planning go to a
 * separate log, written to standard error after the output.
 */
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "driver/csvtable.h"
#include "driver/planningproblem.h"
#include "driver/program.h"
#include "driver/warnings.h"
#include "ostrel/ostrel.h"

namespace ostrel {

namespace {

// Ends what `out` holds so far with a line end, then appends `line`.
void appendfailure(std::string& out, const std::string& line) {
  // A report can break off in the middle of a line when writereport throws; the line end keeps the
  // message on a line of its own.
  if (!out.empty() && out.back() != '\n') out += '\n';
  out += line;
  out += '\n';
}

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
      // A technique number outside the header array is reported without a name, as reading names
      // there would be out of range.
      if (e.technique >= names.lo() && e.technique <= names.hi()) {
        line += " (" + headertext(techniquetable.tree, names[e.technique]) + ")";
      }
      line += " has no output: none of its output rows holds a positive number";
      break;
    }
    case invalidmodel::reason::firsttarget: {
      line += "the target of the first product";
      const array1<cellref>& names = techniquetable.rowheaders;
      // Row headers count from 1, so a table without data rows has no first name to quote.
      if (names.hi() >= 1) line += " (" + headertext(techniquetable.tree, names[1]) + ")";
      line += " is not positive; every target is measured relative to it";
      break;
    }
  }
  return line;
}

std::string initialsearchline(int64_t trys) {
  char count[32];
  // The count is padded to 12 characters: 1000 is printed after eight blanks. The longest 64-bit
  // value takes 20 characters, so 32 bytes are enough.
  std::snprintf(count, sizeof count, "%12lld", static_cast<long long>(trys));
  return std::string("after ") + count + " trys could not find initial resolving multipliers";
}

// Runs `work`, turning the failures that any stage may raise into their line
// in `out` and their exit status.
template <typename Work>
int withfailures(std::string& out, Work work) {
  try {
    return work();
  } catch (const rangecheckerror& e) {
    appendfailure(out, e.what());
    return kExitRangeCheck;
  } catch (const notenoughmemory& e) {
    appendfailure(out, e.what());
    return kExitNoMemory;
  } catch (const std::bad_alloc&) {
    appendfailure(out, "not enough memory: an allocation failed");
    return kExitNoMemory;
  } catch (const std::length_error&) {
    // Strings and vectors throw length_error, which is not a bad_alloc, when asked for more than
    // their maximum size, so it needs its own handler.
    appendfailure(out, "not enough memory: an allocation was larger than this machine allows");
    return kExitNoMemory;
  }
}

}  // namespace

int planandreport(const csvtable& techniquetable, const csvtable& targettable,
                  const csvtable& resourcetable, std::string& out, warninglog* warnings) {
  // Planning has its own withfailures, so a caller other than runprogram also gets a status and a
  // line rather than an exception of these kinds.
  return withfailures(out, [&]() {
    planningproblem problem = setupproblem(techniquetable, targettable, resourcetable);
    // Logged before the optimiser starts, so these warnings remain even if the run then fails.
    if (warnings != nullptr) {
      warnmisreadnumbers({&techniquetable, &targettable, &resourcetable}, *warnings);
      warnnamesdisagree(techniquetable, targettable, resourcetable, *warnings);
    }
    // Must be set before ostrelmethod, whose arguments do not carry the choice.
    optimiser = optimisers::elvards;
    try {
      ostrelmethod(problem.techniques, problem.targets, problem.resources,
                   problem.multipliers, problem.intensities);
    } catch (const invalidmodel& e) {
      appendfailure(out, invalidmodelline(e, techniquetable));
      return kExitInvalidModel;
    } catch (const initialsearchfailed& e) {
      appendfailure(out, initialsearchline(e.trys));
      if (warnings != nullptr) warnstarvedproducts(techniquetable, problem, e.starved, e.lastattempt, *warnings);
      return kExitNoInitialMultipliers;
    }
    writereport(techniquetable, problem, out);
    return kExitOk;
  });
}

int runprogram(int argc, char** argv) {
  // With argc at 0 or below the list is empty, and rf then takes each path as empty.
  std::vector<std::string> args(argv, argv + (argc > 0 ? argc : 0));
  // Everything for standard output is gathered here and written once.
  std::string out;
  csvtable techniquetable, targettable, resourcetable;
  warninglog warnings;
  int status = withfailures(out, [&]() {
    try {
      // The first table that fails to load ends the run, and later ones are not read.
      rf(1, args, techniquetable);
      rf(2, args, targettable);
      rf(3, args, resourcetable);
    } catch (const loadfailure& e) {
      appendfailure(out, e.what());
      return kExitLoadFailed;
    }
    return planandreport(techniquetable, targettable, resourcetable, out, &warnings);
  });
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Flushed before the log is written, so the output comes ahead of these warnings when both
  // streams share a terminal.
  std::fflush(stdout);
  warnings.writeto(stderr);
  return status;
}

}  // namespace ostrel
