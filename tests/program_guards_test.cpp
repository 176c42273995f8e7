// Hostile values on the example: what single precision cannot plan is
// refused with status 3 and a line that names the input, never printed as a
// plan; the simplex optimiser gives the same plan in any units; the plan
// check's rounding allowance on plans made by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "program/program.h"
#include "setup/csvtable.h"
#include "setup/planguards.h"
#include "tests/processrunner.h"
#include "tests/tableof.h"

namespace ostrel {
namespace {

const std::string kExamples = std::string(OSTREL_SOURCE_DIR) + "/examples/";
const std::string kTechniques = ostreltest::readwhole(kExamples + "techniques.csv");
const std::string kTargets = ostreltest::readwhole(kExamples + "targets.csv");
const std::string kStocks = ostreltest::readwhole(kExamples + "resources.csv");

// `s` with its first `from` replaced by `to`.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

int plan(const std::string& t, const std::string& g, const std::string& r, optimiserchoice optimiser,
         std::string& out, outputformat format = outputformat::report) {
  csvtable techniques = tableof(t), targets = tableof(g), stocks = tableof(r);
  runoptions options;
  options.optimiser = optimiser;
  options.format = format;
  return planandreport(techniques, targets, stocks, out, nullptr, options);
}

// The plan's level from the JSON document; NaN when there is none.
double jsonlevel(const std::string& json) {
  const size_t at = json.find("\"level\": ");
  if (at == std::string::npos) return std::nan("");
  return std::strtod(json.c_str() + at + 9, nullptr);
}

constexpr optimiserchoice kElvards = optimiserchoice::elvards;
constexpr optimiserchoice kOstrels = optimiserchoice::ostrels;
constexpr optimiserchoice kSimplex = optimiserchoice::simplex;

// One row of the example changed.  Status 0 cases give the level the plan
// must reach; the others the whole line.
TEST(Guards, HostileValuesOnTheExample) {
  const std::string flour = "target,100,0,";
  const std::string labour = "labour,0.5,0.2,1,2,1.5,1,2";
  struct hostile {
    const char* what;
    std::string t, g, r;
    optimiserchoice optimiser;
    int status;
    std::string line;    // status 3
    double level = 0.0;  // status 0
  } cases[] = {
      {"a flour target of 1e-38", kTechniques, replaced(kTargets, flour, "target,100,1e-38,"),
       kStocks, kElvards, 3,
       "invalid model: the target of product 2 (flour), 1e-38, is 1e-40 times the first product's "
       "target of 100, outside the range of single precision, in which the method measures it"},
      {"a flour target of 1e-45", kTechniques, replaced(kTargets, flour, "target,100,1e-45,"), kStocks,
       kOstrels, 3,
       "invalid model: the target of product 2 (flour), 1e-45, is 0 times the first product's "
       "target of 100, outside the range of single precision, in which the method measures it"},
      // Its ratio is a float, but flour's stock over it is not: the plan
      // the method makes of it overdraws the flour.
      {"a flour target of 1.2e-36", kTechniques, replaced(kTargets, flour, "target,100,1.2e-36,"),
       kStocks, kElvards, 3,
       "invalid model: the method's plan uses 83.1903333 of product 2 (flour), beyond its stock of 20 "
       "by more than rounding allows (0.000123012463); single precision cannot plan these tables"},
      {"a flour target of 1e-30", kTechniques, replaced(kTargets, flour, "target,100,1e-30,"), kStocks,
       kElvards, 0, "", 0.25},
      {"a bread target of 1e999", kTechniques, replaced(kTargets, "target,100,", "target,1e999,"),
       kStocks, kElvards, 3, "invalid model: the target of product 1 (bread) is inf, not a finite number"},
      {"a bread target of 3.5e38", kTechniques, replaced(kTargets, "target,100,", "target,3.5e38,"),
       kStocks, kOstrels, 3, "invalid model: the target of product 1 (bread) is inf, not a finite number"},
      {"a coefficient of 1e999", replaced(kTechniques, "flour,0.8,", "flour,1e999,"), kTargets, kStocks,
       kElvards, 3,
       "invalid model: technique 1 (bakery) has an input of product 2 (flour) of inf, not a finite number"},
      {"labour of 1e-30 and 1e30", replaced(kTechniques, labour, "labour,1e-30,1e30,1e-30,1e30,1e-30,1e30,1e-30"),
       kTargets, kStocks, kElvards, 3,
       "invalid model: the method's plan runs technique 1 (bakery) at -nan, not a finite number; "
       "single precision cannot plan these tables"},
      {"a technique that makes its target from nothing", "per unit,t\nx,0\nx,1\n", "targets,x\ntarget,1\n",
       "stocks,x\nstock,10\n", kElvards, 3,
       "invalid model: technique 1 (t) makes product 1 (x), which has a target, using no stock, so "
       "nothing bounds the level"},
      // A stock of 1e999 is a stock without limit: the method plans as it
      // always has.
      {"a labour stock of 1e999", kTechniques, kTargets, replaced(kStocks, "1000", "1e999"), kElvards, 0,
       "", 0.25},
      {"simplex: targets x 1e12", kTechniques, replaced(kTargets, "target,100,0,0,10,0,5,", "target,1e14,0,0,1e13,0,5e12,"),
       kStocks, kSimplex, 0, "", 0.25e-12},
      {"simplex: stocks / 1e12", kTechniques, kTargets,
       replaced(kStocks, "stock,0,20,40,10,30,25,1000,400", "stock,0,20e-12,40e-12,10e-12,30e-12,25e-12,1e-9,400e-12"),
       kSimplex, 0, "", 0.25e-12},
      {"simplex: a flour target of 1e-20", kTechniques, replaced(kTargets, flour, "target,100,1e-20,"),
       kStocks, kSimplex, 0, "", 0.25},
      {"simplex: a flour target of 1e-30", kTechniques, replaced(kTargets, flour, "target,100,1e-30,"),
       kStocks, kSimplex, 0, "", 0.25},
  };
  for (const hostile& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    const int status = plan(c.t, c.g, c.r, c.optimiser, out, outputformat::json);
    ASSERT_EQ(status, c.status) << out;
    if (c.status == 0) {
      EXPECT_NEAR(jsonlevel(out), c.level, 1e-6 * c.level) << out;
    } else {
      EXPECT_EQ(out, c.line + "\n");
    }
  }
}

// Every target, or every stock, times 10^k: the simplex optimiser's level
// is L* / 10^k, or L* x 10^k, within 1e-6; the method's, for the targets.
// Scaling every stock changes the method's plan (its tests of equal output
// are absolute), so there each run only has to end in a plan or a refusal.
TEST(Guards, UnitsSweep) {
  const double optimum = 0.25;
  const std::vector<double> targets = {100, 0, 0, 10, 0, 5, 0, 0};
  const std::vector<double> stocks = {0, 20, 40, 10, 30, 25, 1000, 400};
  // A row of `values` x 10^k, or "" when one of them leaves the floats.
  auto row = [](const char* head, const std::vector<double>& values, int k) {
    std::string s = head;
    for (double v : values) {
      const double x = v * std::pow(10.0, k);
      const float f = static_cast<float>(x);
      if (v != 0 && !(std::fabs(f) >= std::numeric_limits<float>::min() && std::isfinite(f))) return std::string();
      char buf[32];
      std::snprintf(buf, sizeof buf, ",%.9g", x);
      s += buf;
    }
    return s + "\n";
  };
  const std::string gh = "targets,bread,flour,grain,steel,coal,machines,labour,land\n";
  const std::string rh = "stocks,bread,flour,grain,steel,coal,machines,labour,land\n";
  for (optimiserchoice optimiser : {kElvards, kSimplex}) {
    for (int k = -30; k <= 30; k++) {
      for (bool scalestocks : {false, true}) {
        SCOPED_TRACE((optimiser == kSimplex ? "simplex, " : "elvards, ") +
                     std::string(scalestocks ? "stocks x 1e" : "targets x 1e") + std::to_string(k));
        const std::string g = scalestocks ? row("target", targets, 0) : row("target", targets, k);
        const std::string r = scalestocks ? row("stock", stocks, k) : row("stock", stocks, 0);
        if (g.empty() || r.empty()) continue;
        std::string out;
        const int status = plan(kTechniques, gh + g, rh + r, optimiser, out, outputformat::json);
        if (optimiser == kElvards && scalestocks) {
          EXPECT_TRUE(status == 0 || status == 3) << out;
          continue;
        }
        ASSERT_EQ(status, 0) << out;
        const double want = scalestocks ? optimum * std::pow(10.0, k) : optimum / std::pow(10.0, k);
        EXPECT_NEAR(jsonlevel(out), want, 1e-6 * want) << out;
      }
    }
  }
}

// The plan check on plans made by hand: x makes y from one x a unit, and
// 20 of x are in stock.  Rounding allows 5 x 2^-22 x (20 + the use).
TEST(Guards, CheckPlanAllowsRoundingAndNoMore) {
  csvtable techniques = tableof("t,make\nx,1\ny,0\nx,0\ny,1\n");
  const float stock = 20.0f;
  const double allowed = roundingallowance(1, 20.0, 20.0, 1.0);
  EXPECT_NEAR(allowed, 5 * 40 * std::ldexp(1.0, -22), 1e-12);
  struct run {
    const char* what;
    float intensity, valuation, stock;
    bool passes;
  } runs[] = {
      {"all the stock", 20.0f, 1.0f, stock, true},
      {"the example's 20.0000003", 20.0000003f, 1.0f, stock, true},
      {"within the allowance", static_cast<float>(20.0 + allowed / 2), 1.0f, stock, true},
      {"beyond it", static_cast<float>(20.0 + 2 * allowed), 1.0f, stock, false},
      {"an infinite intensity", std::numeric_limits<float>::infinity(), 1.0f, stock, false},
      {"a valuation not a number", 20.0f, std::nanf(""), stock, false},
      // Not checked: a stock without limit, a technique run backwards.
      {"a stock of inf", std::numeric_limits<float>::infinity(), 1.0f, std::numeric_limits<float>::infinity(), true},
      {"backwards", -30.0f, 1.0f, stock, true},
  };
  for (const run& r : runs) {
    SCOPED_TRACE(r.what);
    planningproblem problem;
    problem.targets = array1<float>("targets", 0, 1);
    problem.targets[0] = 1.0f;
    problem.intensities = array1<float>("intensities", 1, 1);
    problem.intensities[1] = r.intensity;
    problem.multipliers = array1<float>("multipliers", 0, 1);
    problem.multipliers[0] = r.valuation;
    // The technique's input of x, stored negated, and its output of y.
    problem.techniques = modelfromentries(1, 2, {{1, 0, 1.0f, 0.0f}, {1, 1, 0.0f, 1.0f}});
    array1<float> stocks("stocks", 0, 1);
    stocks[0] = r.stock;
    if (r.passes) {
      EXPECT_NO_THROW(checkplan(techniques, stocks, problem));
    } else {
      EXPECT_THROW(checkplan(techniques, stocks, problem), unplannable);
    }
  }
}

}  // namespace
}  // namespace ostrel
