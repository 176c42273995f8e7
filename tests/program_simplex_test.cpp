// The whole program under --optimiser=simplex: the example's report by hand,
// the optimum in --explain and JSON, models it refuses, a wrong answer that
// must not be reported, the US 1997 models against their exact optima, and
// random models against glpsol's exact arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "program/program.h"
#include "setup/csvtable.h"
#include "setup/planningproblem.h"
#include "tests/processrunner.h"
#include "tests/tableof.h"

namespace ostrel {
namespace {

using ostreltest::modelpaths;
using ostreltest::processresult;
using ostreltest::readwhole;
using ostreltest::runprocess;
using ostreltest::tempdir;
using ostreltest::withoptions;

const std::string kSource = OSTREL_SOURCE_DIR;
const std::string kExamples = kSource + "/examples/";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

// Reads a JSON document strictly and prints, numbers exactly as written:
//   top KEY VALUE      every member of the top object but the arrays
//   technique INTENSITY
//   product STOCK USED
const char* const kJsonReader = R"PY(
import json, sys
def constant(c):
    raise ValueError("not JSON: " + c)
d = json.loads(open(sys.argv[1], encoding="utf-8").read(), parse_constant=constant,
               parse_float=str, parse_int=str)
def show(v):
    return "null" if v is None else str(v)
for k, v in d.items():
    if k not in ("techniques", "products"):
        print("top", k, show(v))
for t in d.get("techniques", []):
    print("technique", show(t["intensity"]))
for p in d.get("products", []):
    print("product", show(p["stock"]), show(p["used"]))
)PY";

struct jsonplan {
  bool parsed = false;
  std::map<std::string, std::string> top;
  std::vector<std::string> intensities;
  std::vector<std::string> stocks;
  std::vector<std::string> used;
};

jsonplan readjson(const std::string& document) {
  tempdir dir;
  processresult r = runprocess("python3", {dir.write("read.py", kJsonReader),
                                           dir.write("plan.json", document)});
  jsonplan plan;
  plan.parsed = r.status == 0;
  for (const std::string& line : lines(r.out)) {
    std::istringstream fields(line);
    std::string kind, a, b;
    fields >> kind >> a;
    if (kind == "product") fields >> b;
    if (kind == "top") {
      std::getline(fields, b);
      plan.top[a] = b.empty() ? b : b.substr(1);
    } else if (kind == "technique") {
      plan.intensities.push_back(a);
    } else if (kind == "product") {
      plan.stocks.push_back(a);
      plan.used.push_back(b);
    }
  }
  return plan;
}

double relativeerror(double x, double exact) { return std::fabs(x - exact) / std::fabs(exact); }

// The bakery alone makes bread and uses the 20 of flour: 20 / 0.8 = 25.
// Phase 2 spends the rest: the steel stock lets the machine shop make 20
// machines, the coal left runs the steelworks at (30 - 2.5 - 4) / 1.5.
// Flour is the one stock that binds the level: one more unit adds
// 1 / (0.8 x 100) to the level.
TEST(SimplexProgram, ExampleReportByHand) {
  processresult r = runprocess(OSTREL_BINARY, withoptions({"--optimiser=simplex"}, modelpaths(kExamples)));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "intensities\n"
            ",bakery,mill,farm,terrace farm,colliery,steelworks,machine shop\n"
            ",    25.00000,     0.00000,     0.00000,     0.00000,     0.00000,    15.66667,    20.00000\n"
            "odvs\n"
            ",bread,flour,grain,steel,coal,machines,labour,land\n"
            ",     0.00000,     0.01250,     0.00000,     0.00000,     0.00000,     0.00000,"
            "     0.00000,     0.00000\n");
}

// JSON gives the certified optimum (20 / 0.8 / 100 with 0.8 in single
// precision) and, under simplex, what phase 2 maximised: 25/100 + steel/10 +
// 20/5.  Under elvards the optimum is computed only for --explain.
TEST(SimplexProgram, JsonOptimumAndPhaseTwo) {
  const std::vector<std::string> paths = modelpaths(kExamples);
  const double level = 20.0 / static_cast<double>(0.8f) / 100.0;
  const double steel = (30.0 - static_cast<double>(0.1f) * 100 * level - static_cast<double>(0.2f) * 20) / 1.5;

  jsonplan simplex = readjson(
      runprocess(OSTREL_BINARY, withoptions({"--optimiser=simplex", "--format=json"}, paths)).out);
  ASSERT_TRUE(simplex.parsed);
  EXPECT_EQ(simplex.top["status"], "0");
  EXPECT_EQ(simplex.top["optimiser"], "simplex");
  EXPECT_EQ(simplex.top["stop"], "optimum");
  EXPECT_LT(relativeerror(std::strtod(simplex.top["optimum"].c_str(), nullptr), level), 1e-9);
  ASSERT_EQ(simplex.top.count("phase2"), 1u);
  EXPECT_LT(relativeerror(std::strtod(simplex.top["phase2"].c_str(), nullptr), level + steel / 10 + 4), 1e-8);

  jsonplan elvards = readjson(runprocess(OSTREL_BINARY, withoptions({"--format=json"}, paths)).out);
  ASSERT_TRUE(elvards.parsed);
  EXPECT_EQ(elvards.top["optimum"], "null");
  EXPECT_EQ(elvards.top.count("phase2"), 0u);
  EXPECT_EQ(elvards.top.count("optimum_error"), 0u);
  jsonplan explained =
      readjson(runprocess(OSTREL_BINARY, withoptions({"--explain", "--format=json"}, paths)).out);
  ASSERT_TRUE(explained.parsed);
  EXPECT_LT(relativeerror(std::strtod(explained.top["optimum"].c_str(), nullptr), level), 1e-9);
  EXPECT_EQ(explained.top.count("phase2"), 0u);
}

// --explain gives L* to six significant digits under either optimiser.
TEST(SimplexProgram, ExplainGivesTheBestLevel) {
  struct run {
    std::string folder;
    const char* optimiser;
    const char* line;
  } runs[] = {
      {kExamples, "--optimiser=simplex",
       "The best level these stocks allow: 0.25 (certified optimum of the linear program);\n"
       "  this plan reaches it.\n"},
      {kExamples, "--optimiser=elvards",
       "The best level these stocks allow: 0.25 (certified optimum of the linear program);\n"
       "  this plan reaches it.\n"},
      {kExamples + "us1997/iot-obs/", "--optimiser=simplex",
       "The best level these stocks allow: 1.51115 (certified optimum of the linear program);\n"
       "  this plan reaches it.\n"},
      {kExamples + "us1997/sut-tight30/", "--optimiser=simplex",
       "The best level these stocks allow: 0.375911 (certified optimum of the linear program);\n"
       "  this plan reaches it.\n"},
  };
  for (const run& r : runs) {
    processresult p = runprocess(OSTREL_BINARY, withoptions({"--explain", r.optimiser}, modelpaths(r.folder)));
    EXPECT_EQ(p.status, 0) << r.folder << r.optimiser;
    EXPECT_NE(p.out.find(r.line), std::string::npos) << r.folder << r.optimiser << "\n" << p.out;
  }
}

// The exact optimum of each model's program, from glpsol --exact on the
// file --lp writes (see examples/us1997/README.md).
TEST(SimplexProgram, UnitedStates1997AgreesWithTheExactOptimumAndKeepsWithinTheStocks) {
  struct us {
    const char* model;
    double exact;
  } models[] = {
      {"iot-obs", 1.51114645496124},
      {"iot-tight30", 0.453343936488371},
      {"sut-obs", 1.25290308072865},
      {"sut-tight30", 0.375911371992843},
  };
  for (const us& m : models) {
    SCOPED_TRACE(m.model);
    const std::vector<std::string> paths = modelpaths(kExamples + "us1997/" + m.model + "/");
    processresult r =
        runprocess(OSTREL_BINARY, withoptions({"--optimiser=simplex", "--format=json"}, paths));
    ASSERT_EQ(r.status, 0) << r.out;
    jsonplan plan = readjson(r.out);
    ASSERT_TRUE(plan.parsed);
    EXPECT_LT(relativeerror(std::strtod(plan.top["optimum"].c_str(), nullptr), m.exact), 1e-6);
    EXPECT_LT(relativeerror(std::strtod(plan.top["level"].c_str(), nullptr), m.exact), 1e-6);

    // Each stock, summed in double from the tables as read and the
    // intensities as written: never more than there is.
    csvtable techniques = tableof(readwhole(paths[0]));
    planningproblem problem =
        setupproblem(techniques, tableof(readwhole(paths[1])), tableof(readwhole(paths[2])));
    const int64_t T = problem.techniques.T(), K = problem.techniques.K();
    ASSERT_EQ(static_cast<int64_t>(plan.intensities.size()), T);
    std::vector<double> x(static_cast<size_t>(T) + 1, 0.0);
    for (int64_t t = 1; t <= T; t++) {
      const float f = std::strtof(plan.intensities[static_cast<size_t>(t - 1)].c_str(), nullptr);
      EXPECT_GE(f, 0.0f) << "technique " << t;
      x[static_cast<size_t>(t)] = f;
    }
    for (int64_t j = 0; j <= K; j++) {
      double used = 0.0;
      bool any = false;
      for (int64_t t = 1; t <= T; t++) {
        // Inputs are stored negated.
        const double in = -static_cast<double>(inputof(problem.techniques, t, j));
        any = any || in != 0.0;
        used += in * x[static_cast<size_t>(t)];
      }
      if (any) {
        EXPECT_LE(used, static_cast<double>(problem.resources[j])) << "product " << j + 1;
      }
      // And the figures the JSON shows say so too.
      const size_t i = static_cast<size_t>(j);
      ASSERT_LT(i, plan.used.size());
      EXPECT_LE(std::strtof(plan.used[i].c_str(), nullptr), std::strtof(plan.stocks[i].c_str(), nullptr))
          << "product " << j + 1;
    }
  }
}

// Plans from in-memory tables with the simplex optimiser.
int plansimplex(const std::string& t, const std::string& g, const std::string& r, std::string& out,
                const lpsettings& settings = {}) {
  csvtable techniques = tableof(t), targets = tableof(g), stocks = tableof(r);
  runoptions options;
  options.optimiser = optimiserchoice::simplex;
  options.simplex = settings;
  return planandreport(techniques, targets, stocks, out, nullptr, options);
}

const std::string kExampleTechniques = readwhole(kExamples + "techniques.csv");
const std::string kExampleTargets = readwhole(kExamples + "targets.csv");
const std::string kExampleStocks = readwhole(kExamples + "resources.csv");

// A wrong answer from the solver is never reported: the run ends with
// status 6 and the one line that says why.
TEST(SimplexProgram, WrongAnswerEndsWithStatusSix) {
  ASSERT_FALSE(kExampleTechniques.empty());
  struct tamper {
    const char* what;
    std::function<void(lpcandidate&)> change;
  } tampers[] = {
      {"a level above the plan", [](lpcandidate& c) { c.level *= 1.5; }},
      {"a level below the optimum", [](lpcandidate& c) { c.level *= 0.5; }},
      {"a plan over the flour", [](lpcandidate& c) { c.plan[0] *= 2; }},
      {"duals that do not price bread", [](lpcandidate& c) { c.stockprices.assign(c.stockprices.size(), 0.0); }},
  };
  for (const tamper& t : tampers) {
    lpsettings settings;
    settings.tamper = t.change;
    std::string out;
    EXPECT_EQ(plansimplex(kExampleTechniques, kExampleTargets, kExampleStocks, out, settings),
              kExitNoCertifiedOptimum)
        << t.what;
    EXPECT_EQ(out.rfind("no certified optimum: ", 0), 0u) << t.what << ": " << out;
    EXPECT_EQ(lines(out).size(), 1u) << t.what << ": " << out;
  }
  // Untouched, the same run is certified.
  std::string out;
  EXPECT_EQ(plansimplex(kExampleTechniques, kExampleTargets, kExampleStocks, out), kExitOk) << out;
}

// Models the linear program cannot take end with status 3 and a line that
// names the cell or the technique.  1e999 reads as infinity.
TEST(SimplexProgram, InvalidModelsNameTheCellOrTechnique) {
  const std::string head = "t,mill,oven\n";
  const std::string ok = "grain,0,0\nbread,0,0\nflour,0,0\ngrain,1,0\nbread,0,1\nflour,0,0\n";
  struct invalid {
    const char* what;
    std::string t, g, r;
    std::vector<std::string> says;
  } models[] = {
      // The mill makes grain from flour, the oven bread from grain.
      {"an input not finite", head + "grain,0,1\nbread,0,0\nflour,1e999,0\ngrain,1,0\nbread,0,1\nflour,0,0\n",
       "g,grain,bread,flour\ng,0,1,0\n", "r,grain,bread,flour\nr,0,0,5\n",
       {"technique 1 (mill)", "input", "product 3 (flour)", "inf"}},
      {"an output not finite", head + "grain,0,1\nbread,0,0\nflour,1,0\ngrain,1,0\nbread,0,1e999\nflour,0,0\n",
       "g,grain,bread,flour\ng,0,1,0\n", "r,grain,bread,flour\nr,0,0,5\n",
       {"technique 2 (oven)", "output", "product 2 (bread)", "inf"}},
      {"a target not finite", head + "grain,0,1\nbread,0,0\nflour,1,0\n" + ok.substr(ok.find("grain,1")),
       "g,grain,bread,flour\ng,0,1e999,0\n", "r,grain,bread,flour\nr,0,0,5\n",
       {"target", "product 2 (bread)", "inf"}},
      {"a stock not finite", head + "grain,0,1\nbread,0,0\nflour,1,0\n" + ok.substr(ok.find("grain,1")),
       "g,grain,bread,flour\ng,0,1,0\n", "r,grain,bread,flour\nr,0,0,1e999\n",
       {"stock", "product 3 (flour)", "inf"}},
      {"no target above 0", head + "grain,0,1\nbread,0,0\nflour,1,0\n" + ok.substr(ok.find("grain,1")),
       "g,grain,bread,flour\ng,0,0,0\n", "r,grain,bread,flour\nr,0,0,5\n",
       {"no product has a target above 0"}},
      // The oven needs nothing: bread without limit.
      {"a target made from no stock", head + "grain,0,0\nbread,0,0\nflour,1,0\n" + ok.substr(ok.find("grain,1")),
       "g,grain,bread,flour\ng,0,1,0\n", "r,grain,bread,flour\nr,0,0,5\n",
       {"technique 2 (oven)", "product 2 (bread)", "using no stock"}},
  };
  for (const invalid& m : models) {
    std::string out;
    EXPECT_EQ(plansimplex(m.t, m.g, m.r, out), kExitInvalidModel) << m.what << ": " << out;
    EXPECT_EQ(out.rfind("invalid model: ", 0), 0u) << m.what << ": " << out;
    EXPECT_EQ(lines(out).size(), 1u) << m.what << ": " << out;
    for (const std::string& s : m.says) EXPECT_NE(out.find(s), std::string::npos) << m.what << ": " << out;
  }
}

// A model the linear program cannot take leaves no --lp file behind: the
// file is written only once the model has passed the optimiser's checks.
TEST(SimplexProgram, RefusedModelWritesNoLpFile) {
  tempdir dir;
  const std::string lp = (dir.path() / "plan.lp").string();
  processresult r = runprocess(
      OSTREL_BINARY,
      {"--optimiser=simplex", "--lp=" + lp, dir.write("t.csv", "t,a,b\nx,1,0\ny,0,1\nx,0,0\ny,1,1\n"),
       dir.write("g.csv", "g,x,y\ng,1,1\n"), dir.write("r.csv", "r,x,y\nr,1e999,1\n")});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out.rfind("invalid model: the stock of product 1 (x)", 0), 0u) << r.out;
  EXPECT_FALSE(std::filesystem::exists(lp)) << readwhole(lp);
}

// Bread is made only from flour, of which there is none: L* = 0.  The run
// still succeeds, phase 2 spends the 10 of grain on porridge (2 each), and
// the warning names bread.
TEST(SimplexProgram, LevelZeroReportsPhaseTwoAndWarns) {
  tempdir dir;
  processresult r = runprocess(
      OSTREL_BINARY,
      {"--optimiser=simplex",
       dir.write("t.csv", "t,oven,pot\nbread,0,0\nporridge,0,0\nflour,1,0\ngrain,0,2\n"
                          "bread,1,0\nporridge,0,1\nflour,0,0\ngrain,0,0\n"),
       dir.write("g.csv", "g,bread,porridge,flour,grain\ng,1,1,0,0\n"),
       dir.write("r.csv", "r,bread,porridge,flour,grain\nr,0,0,0,10\n")});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "intensities\n,oven,pot\n,     0.00000,     5.00000\n"
            "odvs\n,bread,porridge,flour,grain\n" +
                lines(r.out).back() + "\n");
  EXPECT_EQ(r.err, "ostrel: warning: 'bread' (product 1) has a target but the plan makes none of it\n");
}

// A small deterministic generator: the models stay the same on every run.
class lcg {
 public:
  uint32_t next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(state_ >> 33);
  }
  // One of `n` values, 0 .. n-1.
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

 private:
  uint64_t state_ = 20260101;
};

// The objective value in glpsol's solution report.
double glpsolobjective(const std::string& report) {
  const std::string key = "obj = ";
  size_t at = report.find(key);
  return at == std::string::npos ? NAN : std::strtod(report.c_str() + at + key.size(), nullptr);
}

// Random small models, their coefficients decimals of a few digits (most
// not exact in binary): the simplex optimum agrees with glpsol's rational
// arithmetic on the file --lp writes.
TEST(SimplexProgram, RandomModelsAgreeWithExactArithmetic) {
  lcg random;
  for (int n = 0; n < 6; n++) {
    SCOPED_TRACE("model " + std::to_string(n));
    const int products = 3 + random.below(5), T = 2 + random.below(5);
    std::string head;
    for (int j = 0; j < products; j++) head += ",p" + std::to_string(j);
    // A decimal above 0 with up to three places: 12.5, 3.07, 40.125.
    auto number = [&]() {
      return std::to_string(1 + random.below(99)) + "." + std::to_string(random.below(1000));
    };
    std::string g = "g" + head + "\ng", r = "r" + head + "\nr";
    std::vector<bool> target(static_cast<size_t>(products));
    for (int j = 0; j < products; j++) {
      target[static_cast<size_t>(j)] = j == 0 || random.below(2) == 0;
      g += target[static_cast<size_t>(j)] ? "," + number() : ",0";
      r += random.below(8) == 0 ? ",0" : "," + number() + "0";
    }
    std::vector<std::vector<std::string>> in(static_cast<size_t>(products),
                                             std::vector<std::string>(static_cast<size_t>(T), "0")),
        out = in;
    for (int k = 0; k < T; k++) {
      for (int j = 0; j < products; j++) {
        const int c = random.below(3);
        if (c == 0) in[static_cast<size_t>(j)][static_cast<size_t>(k)] = number();
        if (c == 1) out[static_cast<size_t>(j)][static_cast<size_t>(k)] = number();
      }
      // Every technique uses some stock.
      in[static_cast<size_t>(random.below(products))][static_cast<size_t>(k)] =
          "0." + std::to_string(1 + random.below(9));
    }
    // Every target product has a maker.
    for (int j = 0; j < products; j++) {
      if (target[static_cast<size_t>(j)]) out[static_cast<size_t>(j)][static_cast<size_t>(random.below(T))] = number();
    }
    std::string t = "t";
    for (int k = 0; k < T; k++) t += ",x" + std::to_string(k);
    t += "\n";
    for (const auto* half : {&in, &out}) {
      for (int j = 0; j < products; j++) {
        t += "p" + std::to_string(j);
        for (const std::string& c : (*half)[static_cast<size_t>(j)]) t += "," + c;
        t += "\n";
      }
    }
    tempdir dir;
    const std::string lp = (dir.path() / "plan.lp").string();
    processresult run = runprocess(
        OSTREL_BINARY, {"--optimiser=simplex", "--format=json", "--lp=" + lp, dir.write("t.csv", t),
                        dir.write("g.csv", g + "\n"), dir.write("r.csv", r + "\n")});
    ASSERT_EQ(run.status, 0) << t << g << "\n" << r << "\n" << run.out;
    const std::string solution = (dir.path() / "plan.sol").string();
    processresult exact = runprocess("glpsol", {"--lp", lp, "--exact", "-o", solution});
    ASSERT_EQ(exact.status, 0) << "glpsol (package glpk-utils) is needed: " << exact.err;
    const double expected = glpsolobjective(readwhole(solution));
    ASSERT_FALSE(std::isnan(expected)) << readwhole(solution);
    const double optimum = std::strtod(readjson(run.out).top["optimum"].c_str(), nullptr);
    EXPECT_LE(std::fabs(optimum - expected), 1e-6 * std::fabs(expected) + 1e-12)
        << "simplex " << optimum << ", exact " << expected << "\n" << t << g << "\n" << r;
  }
}

}  // namespace
}  // namespace ostrel
