#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "ostrel/ostrel.h"
#include "longtables/longtables.h"
#include "program/commandline.h"
#include "program/program.h"
#include "pdhg/pdhg.h"
#include "program/rf.h"
#include "program/terminalprogress.h"
#include "setup/csvtable.h"
#include "setup/modelnames.h"
#include "setup/planfigures.h"
#include "setup/planguards.h"
#include "setup/planningproblem.h"
#include "warnings/warnings.h"
#include "writers/outputfile.h"
#include "writers/writelongtables.h"
#include "writers/writelp.h"
#include "writers/writers.h"

namespace ostrel {

namespace {

// Ends what `out` holds so far with a line end, then appends `line`.
void appendfailure(std::string& out, const std::string& line) {
  if (!out.empty() && out.back() != '\n') out += '\n';
  out += line;
  out += '\n';
}

// The last line of `text`, without its line end.
std::string lastline(const std::string& text) {
  size_t end = text.size();
  if (end > 0 && text[end - 1] == '\n') end--;
  size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  start = start == std::string::npos || end == 0 ? 0 : start + 1;
  return text.substr(start, end - start);
}

// The optimiser's line for a refused model, naming the technique or the
// product concerned by its name.
std::string invalidmodelline(const invalidmodel& e, const modelnames& names) {
  std::optional<std::string> name;
  if (e.why == invalidmodel::reason::nooutput) {
    if (e.technique >= 1 && e.technique <= names.techniques()) name = names.technique(e.technique);
  } else if (e.why == invalidmodel::reason::firsttarget) {
    if (names.products() >= 1) name = names.product(0);
  }
  return e.line(name);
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
    appendfailure(out, "not enough memory: an allocation was larger than this machine allows");
    return kExitNoMemory;
  }
}

// The bound that the method's valuations prove, taken per unit as the
// tables write them: the method measures a product with a target in units
// of its target relative to product 0's.  Valuations below 0 count as 0.
double methodvaluationbound(const planninglp& program, const planningproblem& problem) {
  const array1<float>& m = problem.multipliers;
  array1<float> valuations("valuations", m.lo(), m.hi());
  for (int64_t j = m.lo(); j <= m.hi(); j++) {
    const float target = problem.targets[j];
    // As the method forms it, in single precision.
    const float relative = target / problem.targets[0];
    valuations[j] = target != 0.0f ? m[j] / relative : m[j];
  }
  return boundfromvaluations(program, valuations).upper;
}

// Plans `problem`, set up from tables whose techniques and products
// `names` names, and appends the report to `out`: planandreport after the
// warnings about the tables themselves.
int planmodel(planningproblem& problem, const modelnames& names, std::string& out,
              warninglog* warnings, const runoptions& options, std::string* writefailure) {
  if (!options.tablesdir.empty()) {
    std::string why;
    if (!writelongtables(names, problem, options.tablesdir, why)) {
      if (writefailure != nullptr) *writefailure = "ostrel: cannot write long tables: " + why;
      return kExitWriteFailed;
    }
  }
  const bool simplex = options.optimiser == optimiserchoice::simplex;
  const bool firstorder = options.optimiser == optimiserchoice::pdhg;
  // The optimisers of the linear program, as against the method's.
  const bool linear = simplex || firstorder;
  if (!linear) {
    optimiser =
        options.optimiser == optimiserchoice::ostrels ? optimisers::ostrels : optimisers::elvards;
  }
  // What the plan makes and uses is measured on the table as read: the
  // run gives the table back only up to rounding.  The zero-output warning
  // alone needs only the outputs, which take little memory; the inputs are
  // kept only for the figures the user asked for.
  const bool figuresasked = options.explain || options.format == outputformat::json;
  const bool measure = warnings != nullptr || figuresasked;
  // The net balance is the linear program's alone (the command line
  // refuses it with the method); a product's level then counts what the
  // plan uses of it, so the inputs are kept too.
  const lpbalance balance = linear ? options.balance : lpbalance::stocks;
  const bool net = balance == lpbalance::net;
  asreadmodel kept;
  runresult result;
  optimumfigures lp;
  // The method's run under --explain: the program its valuations are
  // bounded on, built from the tables as read.
  planninglp methodprogram;
  bool methodbounded = false;
  try {
    // The models each optimiser takes: the linear program is written from
    // the model as read, so only once it passes those checks, and before
    // the run.
    if (linear) {
      checkcounts(problem.techniques, problem.targets, problem.resources);
      // Without an LP file the solve itself refuses the model, with the
      // same line.
      if (!options.lpfile.empty()) {
        const optimumfigures refused = refuseoptimum(names, problem, balance);
        if (!refused.failure.ok()) {
          appendfailure(out, refused.whynone);
          return kExitInvalidModel;
        }
      }
    } else {
      // What single precision cannot plan is refused before the run.
      checkmodel(problem.techniques, problem.targets, problem.resources, problem.multipliers,
                 problem.intensities);
      const optimumfigures refused = refusemethodmodel(names, problem);
      if (!refused.failure.ok()) {
        appendfailure(out, refused.whynone);
        return kExitInvalidModel;
      }
      checktargetratios(names, problem.targets);
    }
    if (!options.lpfile.empty()) {
      outputfile lpfile(options.lpfile);
      if (lpfile.ok()) writelp(names, problem, lpfile, balance);
      if (!lpfile.finish()) {
        if (writefailure != nullptr) {
          *writefailure = "ostrel: cannot write " + options.lpfile + ": " + lpfile.error();
        }
        return kExitWriteFailed;
      }
    }
    // The linear program is solved from the tables as read, so before the
    // method's run, which gives them back only up to rounding.
    const int64_t products = problem.techniques.products;
    if (simplex || (options.explain && !linear && products <= kSimplexProducts)) {
      lpsettings settings = options.simplex;
      settings.phase2 = simplex;
      settings.balance = balance;
      lp = solveoptimum(names, problem, settings);
    } else if (firstorder) {
      lp = solvefirstorder(names, problem, options.pdhg, balance);
    } else if (options.explain) {
      lp.toolarge = true;
    }
    if (options.explain && !linear) {
      methodbounded =
          buildplanninglp(problem.techniques, problem.targets, problem.resources, methodprogram)
              .ok();
    }
    if (firstorder) {
      if (!lp.failure.ok()) {
        appendfailure(out, lp.whynone);
        return kExitInvalidModel;
      }
      problem.intensities = lp.bounds.intensities;
      problem.multipliers = lp.bounds.valuations;
      result.steps = lp.bounds.stats.iterations;
      if (measure) kept = keepasread(problem, figuresasked || net);
    } else if (simplex) {
      if (!lp.failure.ok()) {
        appendfailure(out, lp.whynone);
        return lp.failure.invalidmodel() ? kExitInvalidModel : kExitNoCertifiedOptimum;
      }
      problem.intensities = lp.optimum.intensities;
      problem.multipliers = lp.optimum.valuations;
      result.steps = lp.optimum.iterations;
      if (measure) kept = keepasread(problem, figuresasked || net);
    } else {
      if (measure) kept = keepasread(problem, figuresasked);
      const array1<float> stocks = problem.resources;
      ostrelmethod(problem.techniques, problem.targets, problem.resources, problem.multipliers,
                   problem.intensities, &result,
                   options.pdhg.limits.threads);  // --threads serves the method too
      // The last guard, on the plan as it would be printed.
      checkplan(names, stocks, problem);
      if (methodbounded) lp.valuationbound = methodvaluationbound(methodprogram, problem);
    }
  } catch (const invalidmodel& e) {
    appendfailure(out, invalidmodelline(e, names));
    return kExitInvalidModel;
  } catch (const unplannable& e) {
    appendfailure(out, e.what());
    return kExitInvalidModel;
  } catch (const initialsearchfailed& e) {
    appendfailure(out, e.what());
    if (warnings != nullptr) {
      warnstarvedproducts(names, problem, e.starved, e.lastattempt, *warnings);
    }
    return kExitNoInitialMultipliers;
  }
  if (!measure) {
    writereport(names, problem, out);
    return kExitOk;
  }
  const planfigures figures = measureplan(kept, problem, linear, balance);
  if (linear) {
    // The method's count of equated products, on the plan as measured:
    // the products with a target whose level is within 0.001 of the least.
    result.targetproducts = static_cast<int64_t>(figures.bylevel.size());
    for (int64_t j : figures.bylevel) {
      result.equatedproducts += figures.level[j] - figures.planlevel <= 0.001f;
    }
  }
  const finishedrun run{names, problem, figures, result, options, lp};
  if (options.format == outputformat::json) {
    writejson(run, out);
  } else {
    writereport(names, problem, out);
    if (options.explain) writeexplanation(run, out);
  }
  if (warnings != nullptr) {
    warnzerooutput(names, problem, figures, *warnings);
    warnnegativeintensities(names, problem, *warnings);
    if (firstorder) warngapnotreached(lp.bounds, options.pdhg, *warnings);
  }
  return kExitOk;
}

}  // namespace

int planandreport(csvtable& techniquetable, const csvtable& targettable,
                  const csvtable& resourcetable, std::string& out, warninglog* warnings,
                  const runoptions& options, std::string* writefailure) {
  return withfailures(out, [&]() {
    planningproblem problem = setupproblem(techniquetable, targettable, resourcetable);
    // The body is in the model now; the run needs only the names.
    keepheadersonly(techniquetable);
    if (warnings != nullptr) {
      warnmisreadnumbers({&techniquetable, &targettable, &resourcetable}, *warnings);
      warnmisreadnames({&techniquetable, &targettable, &resourcetable}, *warnings);
      warnnamesdisagree(techniquetable, targettable, resourcetable, *warnings);
      warnsharednames(techniquetable, *warnings);
      warnutf8names(techniquetable, *warnings);
    }
    return planmodel(problem, techniquetable, out, warnings, options, writefailure);
  });
}

int planlongmodel(longmodel& read, std::string& out, warninglog* warnings,
                  const runoptions& options, std::string* writefailure) {
  return withfailures(out, [&]() {
    planningproblem problem = setuplongproblem(read);
    const modelnames names(std::move(read.techniques), std::move(read.products));
    return planmodel(problem, names, out, warnings, options, writefailure);
  });
}

namespace {

// Writes `text` to standard error; a failure there has nowhere to go.
void writestderr(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// Writes `text` to standard output.  Returns `status`, or kExitWriteFailed
// when the text could not be written in full, having said why on standard
// error: unless the reader of a pipe went away, where a filter ends quietly
// (by default the broken pipe's signal has ended the process already).
int writestdout(const std::string& text, int status) {
  outputfile out(stdout);
  out.write(text);
  if (out.finish()) return status;
  if (out.errornumber() != EPIPE) writestderr("ostrel: cannot write the report: " + out.error() + "\n");
  return kExitWriteFailed;
}

}  // namespace

int runprogram(int argc, char** argv) {
  std::vector<std::string> argv_(argv, argv + (argc > 0 ? argc : 0));
  commandline cl;
  std::string error;
  if (!parsecommandline(argv_, cl, error)) {
    writestderr(error + "\n" + usageline());
    return kExitLoadFailed;
  }
  if (cl.help) return writestdout(helptext(), kExitOk);
  if (cl.version) return writestdout(versionline(), kExitOk);

  const std::vector<std::string>& args = cl.args;
  // Everything for standard output is gathered here and written once.
  std::string out;
  std::string writefailure;
  csvtable techniquetable, targettable, resourcetable;
  warninglog warnings;
  runoptions options;
  options.optimiser = cl.optimiser;
  options.lpfile = cl.lpfile;
  options.explain = cl.explain;
  options.format = cl.format;
  options.balance = cl.balance;
  options.tablesdir = cl.tablesdir;
  options.pdhg = cl.pdhg;
  warnextrapaths(args);
  // A long run says what it is doing on standard error, when that is a
  // terminal; the line is gone before anything else is written.
  terminalprogress progress;
  if (progress.terminal()) setprogress(&progress);
  int status = withfailures(out, [&]() {
    try {
      if (cl.longtables) {
        auto path = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
        longmodel read = readlongtables(path(1), path(2), path(3));
        return planlongmodel(read, out, &warnings, options, &writefailure);
      }
      rf(1, args, techniquetable);
      rf(2, args, targettable);
      rf(3, args, resourcetable);
    } catch (const loadfailure& e) {
      appendfailure(out, e.what());
      return kExitLoadFailed;
    } catch (const longtableerror& e) {
      appendfailure(out, e.what());
      return e.why == longtableerror::kind::invalid ? kExitInvalidModel : kExitLoadFailed;
    }
    return planandreport(techniquetable, targettable, resourcetable, out, &warnings, options,
                         &writefailure);
  });
  setprogress(nullptr);
  progress.clear();
  // A failure's line becomes the JSON document; a failure with nothing on
  // standard output (an LP file that cannot be written) stays without one.
  if (cl.format == outputformat::json && status != kExitOk && !out.empty()) {
    out = jsonfailure(status == kExitNoInitialMultipliers ? status & 0xff : status,
                      lastline(out));
  }
  status = writestdout(out, status);
  warnings.writeto(stderr);
  if (!writefailure.empty()) writestderr(writefailure + "\n");
  // Without all three paths the line above, for the empty path, is all
  // standard output says.
  const size_t paths = args.empty() ? 0 : args.size() - 1;
  if (paths < 3) writestderr("ostrel: " + missingtablesline(paths) + "\n" + usageline());
  return status;
}

}  // namespace ostrel
