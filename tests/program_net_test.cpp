// The whole program under --balance=net: the example and the US 1997 net
// tables against their exact optima, with the printed plan held to every
// balance row and the valuations to the dual's conditions; an unbounded
// level, a product nothing makes, joint production, and the method, which
// cannot take the option.  (program_simplex_test tampers with the answer
// under both balances.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "model/model.h"
#include "program/program.h"
#include "setup/csvtable.h"
#include "setup/planningproblem.h"
#include "tests/jsonplan.h"
#include "tests/planfromtext.h"
#include "tests/processrunner.h"
#include "tests/tableof.h"

namespace ostrel {
namespace {

using ostreltest::jsonplan;
using ostreltest::modelpaths;
using ostreltest::processresult;
using ostreltest::readjson;
using ostreltest::readwhole;
using ostreltest::runprocess;
using ostreltest::tempdir;

const std::string kSource = OSTREL_SOURCE_DIR;
const std::string kExamples = kSource + "/examples/";

double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Runs the program on `paths` with `options` and --format=json.
jsonplan runjson(std::vector<std::string> options, const std::vector<std::string>& paths) {
  options.push_back("--format=json");
  options.insert(options.end(), paths.begin(), paths.end());
  processresult r = runprocess(OSTREL_BINARY, options);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  jsonplan plan = readjson(r.out);
  EXPECT_TRUE(plan.parsed) << r.out;
  return plan;
}

// Checks a net plan from its JSON against the tables as read, in double:
// the printed intensities keep every balance row (made - used + stock >= 0)
// to 1e-7 of the row's terms and reach `exact` on every target row, give
// or take 2^-22 of the row's terms and 1e-6 of the level; the valuations
// meet the dual's conditions to the share that printing them as floats
// leaves: no technique gains in value, the targets are worth 1 or more,
// the stocks are worth the optimum.
void expectnetplan(const std::vector<std::string>& paths, const jsonplan& plan, double exact) {
  csvtable techniques = tableof(readwhole(paths[0]));
  planningproblem problem =
      setupproblem(techniques, tableof(readwhole(paths[1])), tableof(readwhole(paths[2])));
  // The US tables are small: a dense copy keeps the check plain.
  const array3<float> dense = densefrommodel(problem.techniques);
  const int64_t T = dense.hi1(), K = dense.hi3();
  ASSERT_EQ(static_cast<int64_t>(plan.intensities.size()), T);
  ASSERT_EQ(static_cast<int64_t>(plan.valuations.size()), K + 1);
  // Inputs are stored negated: out + in is what a technique makes less what it uses.
  auto net = [&](int64_t t, int64_t j) {
    return static_cast<double>(dense(t, 0, j)) + dense(t, 1, j);
  };
  std::vector<double> price(static_cast<size_t>(K) + 1);
  for (int64_t j = 0; j <= K; j++) {
    price[static_cast<size_t>(j)] = number(plan.valuations[static_cast<size_t>(j)]);
    EXPECT_GE(price[static_cast<size_t>(j)], 0.0) << "product " << j + 1;
  }
  double worth = 0.0, stocks = 0.0;
  for (int64_t j = 0; j <= K; j++) {
    double left = problem.resources[j], size = std::fabs(left);
    for (int64_t t = 1; t <= T; t++) {
      const double term = net(t, j) * number(plan.intensities[static_cast<size_t>(t - 1)]);
      left += term;
      size += std::fabs(term);
    }
    const double target = problem.targets[j];
    EXPECT_GE(left, -1e-7 * size) << "product " << j + 1;
    if (target > 0.0) {
      EXPECT_GE(left, target * exact * (1 - 1e-6) - 0x1p-22 * size) << "product " << j + 1;
      worth += target * price[static_cast<size_t>(j)];
    }
    stocks += problem.resources[j] * price[static_cast<size_t>(j)];
  }
  EXPECT_GE(worth, 1.0 - 1e-6);
  EXPECT_NEAR(stocks, exact, 1e-6 * exact);
  for (int64_t t = 1; t <= T; t++) {
    double gain = 0.0, size = 0.0;
    for (int64_t j = 0; j <= K; j++) {
      const double term = net(t, j) * price[static_cast<size_t>(j)];
      gain += term;
      size += std::fabs(term);
    }
    EXPECT_LE(gain, 1e-6 * size) << "technique " << t;
  }
}

// The example under both balances.  From the stocks alone the bakery has
// only the 20 of flour in stock: 0.25 of the target, flour the one stock
// that binds (1 / 80 per unit).  Under the net balance the mill's flour
// reaches the bakery, the farms' grain the mill, and the level is 3.5525
// (glpsol --exact on the file --lp writes: 3.552520241), every product
// priced.
TEST(NetBalance, ExampleUnderBothBalances) {
  const std::vector<std::string> paths = modelpaths(kExamples);
  jsonplan stocks = runjson({"--optimiser=simplex", "--balance=stocks"}, paths);
  EXPECT_EQ(stocks.top.count("balance"), 0u);
  EXPECT_NEAR(number(stocks.top["optimum"]), 0.25, 1e-8);
  EXPECT_EQ(stocks.valuations[1], "0.0125");

  jsonplan net = runjson({"--optimiser=simplex", "--balance=net"}, paths);
  EXPECT_EQ(net.top["balance"], "net");
  EXPECT_NEAR(number(net.top["optimum"]), 3.552520241, 1e-6 * 3.552520241);
  EXPECT_NEAR(number(net.top["level"]), 3.552520241, 1e-6 * 3.552520241);
  expectnetplan(paths, net, 3.552520241);
  for (const std::string& v : net.valuations) EXPECT_GT(number(v), 0.0);
}

// The US 1997 net tables: labour, capital and imports as the only stocks.
// The optima as clp with its robust settings, clp's primal simplex and
// glpsol give them on the files --lp writes (they agree to 1e-9; glpsol
// --exact takes more than an hour on these).
TEST(NetBalance, UnitedStates1997NetTables) {
  struct us {
    const char* model;
    double exact;
  } models[] = {
      {"iot-net", 0.983025997},
      {"sut-net", 0.995874253},
  };
  for (const us& m : models) {
    SCOPED_TRACE(m.model);
    const std::vector<std::string> paths = modelpaths(kExamples + "us1997/" + m.model + "/");
    jsonplan plan = runjson({"--optimiser=simplex", "--balance=net"}, paths);
    EXPECT_NEAR(number(plan.top["optimum"]), m.exact, 1e-6 * m.exact);
    expectnetplan(paths, plan, m.exact);
  }
}

// Plans from in-memory tables under the net balance.
int plannet(const std::string& t, const std::string& g, const std::string& r, std::string& out,
            outputformat format = outputformat::report,
            optimiserchoice optimiser = optimiserchoice::simplex) {
  runoptions options;
  options.optimiser = optimiser;
  options.pdhg.limits.maxiterations = 2000;
  options.balance = lpbalance::net;
  options.format = format;
  return planfromtext(t, g, r, out, options);
}

// Techniques that together make more of everything than they use, and of
// a target product: status 3, naming them, under either optimiser of the
// linear program.  The mill turns 1 grain into 2
// flour, the farm 1 flour into 2 grain.
TEST(NetBalance, UnboundedLevelNamesTheTechniques) {
  struct unbounded {
    const char* what;
    std::string t;
    std::vector<std::string> says;
  } models[] = {
      {"a cycle", "t,mill,farm,oven\ngrain,1,0,0\nflour,0,1,1\nlabour,0,0,1\n"
                  "grain,0,2,0\nflour,2,0,0\nlabour,0,0,0\n",
       {"technique 1 (mill) and technique 2 (farm) together make more of every product than they "
        "use, and more of product 1 (grain)"}},
      {"one technique from nothing", "t,mill,farm,oven\ngrain,0,0,0\nflour,0,0,1\nlabour,0,0,1\n"
                                     "grain,1,0,0\nflour,0,0,0\nlabour,0,0,0\n",
       {"technique 1 (mill)", "using no stock"}},
  };
  for (const unbounded& m : models) {
    for (optimiserchoice optimiser : {optimiserchoice::simplex, optimiserchoice::pdhg}) {
      std::string out;
      EXPECT_EQ(plannet(m.t, "g,grain,flour,labour\ng,1,0,0\n", "r,grain,flour,labour\nr,1,1,1\n", out,
                        outputformat::report, optimiser),
                kExitInvalidModel)
          << m.what << ": " << out;
      EXPECT_EQ(out.rfind("invalid model: ", 0), 0u) << m.what << ": " << out;
      for (const std::string& s : m.says) EXPECT_NE(out.find(s), std::string::npos) << m.what << ": " << out;
    }
  }
}

// Flour is used by the oven and neither made nor stocked.  With a target
// of bread the level is 0 (the run succeeds, and the warning names bread);
// with a target of porridge only, from 10 of grain at 2 a pot, it is 5.
TEST(NetBalance, ProductOnlyUsed) {
  const std::string t = "t,oven,pot\nbread,0,0\nporridge,0,0\nflour,1,0\ngrain,0,2\n"
                        "bread,1,0\nporridge,0,1\nflour,0,0\ngrain,0,0\n";
  tempdir dir;
  const std::string techniques = dir.write("t.csv", t);
  const std::string stocks = dir.write("r.csv", "r,bread,porridge,flour,grain\nr,0,0,0,10\n");
  struct run {
    std::string targets;
    double level;
  } runs[] = {{"g,bread,porridge,flour,grain\ng,1,1,0,0\n", 0.0},
              {"g,bread,porridge,flour,grain\ng,0,1,0,0\n", 5.0}};
  for (const run& r : runs) {
    processresult p = runprocess(OSTREL_BINARY, {"--optimiser=simplex", "--balance=net", "--format=json",
                                                 techniques, dir.write("g.csv", r.targets), stocks});
    ASSERT_EQ(p.status, 0) << p.out;
    EXPECT_NEAR(number(readjson(p.out).top["optimum"]), r.level, 1e-9) << r.targets;
    const bool starved = r.level == 0.0;
    EXPECT_EQ(p.err.find("'bread' (product 1) has a target but the plan delivers none of it") !=
                  std::string::npos,
              starved)
        << p.err;
  }
}

// Joint production, and one technique's output another's input: the
// refinery makes 0.6 petrol and 0.4 diesel from 1 crude (10 in stock), the
// cracker 0.9 diesel from 1 petrol.  Targets 3 petrol and 4 diesel: the
// cracker runs at y with (6 - y) / 3 = (4 + 0.9 y) / 4, y = 12 / 6.7, and
// L* = 28.2 / 20.1.
TEST(NetBalance, JointProductionFlowsOn) {
  const std::string t = "t,refinery,cracker\ncrude,1,0\npetrol,0,1\ndiesel,0,0\n"
                        "crude,0,0\npetrol,0.6,0\ndiesel,0.4,0.9\n";
  std::string out;
  ASSERT_EQ(plannet(t, "g,crude,petrol,diesel\ng,0,3,4\n", "r,crude,petrol,diesel\nr,10,0,0\n", out,
                    outputformat::json),
            kExitOk)
      << out;
  jsonplan plan = readjson(out);
  EXPECT_NEAR(number(plan.top["optimum"]), 28.2 / 20.1, 1e-6);
  EXPECT_NEAR(number(plan.intensities[1]), 12 / 6.7, 1e-5);
}

// The method plans from the stocks alone: --balance=net with it is a bad
// option, status 2, and standard error says to use the simplex optimiser.
// --balance=stocks changes nothing.
TEST(NetBalance, TheMethodTakesOnlyTheStocks) {
  const std::vector<std::string> paths = modelpaths(kExamples);
  for (std::vector<std::string> options : {std::vector<std::string>{"--balance=net"},
                                           {"--balance=net", "--optimiser=ostrels"},
                                           {"--optimiser=elvards", "--balance=net", "--explain"}}) {
    options.insert(options.end(), paths.begin(), paths.end());
    processresult r = runprocess(OSTREL_BINARY, options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("use --optimiser=simplex"), std::string::npos) << r.err;
  }
  std::vector<std::string> stocks = {"--balance=stocks"};
  stocks.insert(stocks.end(), paths.begin(), paths.end());
  EXPECT_EQ(runprocess(OSTREL_BINARY, stocks).out, readwhole(kExamples + "expected-report.txt"));
}

// The first-order optimiser under the net balance, on the example and the
// US 1997 net tables: the gap reached, the simplex optimum between the
// bounds, the printed plan within every balance row at the lower bound
// and the valuations near the dual's conditions, as the simplex's.
TEST(NetBalance, FirstOrderOptimiserWithinTheGap) {
  for (const std::string folder : {kExamples, kExamples + "us1997/iot-net/", kExamples + "us1997/sut-net/"}) {
    SCOPED_TRACE(folder);
    const std::vector<std::string> paths = modelpaths(folder);
    jsonplan simplex = runjson({"--optimiser=simplex", "--balance=net"}, paths);
    jsonplan pdhg = runjson({"--optimiser=pdhg", "--balance=net"}, paths);
    const double optimum = number(simplex.top["optimum"]);
    EXPECT_EQ(pdhg.top["balance"], "net");
    EXPECT_EQ(pdhg.top["stop"], "gap");
    // As the reader shows a list: ['A', 'B'].
    std::string bounds = pdhg.top["bounds"];
    for (char& c : bounds) c = c == '[' || c == ']' || c == '\'' || c == ',' ? ' ' : c;
    double lower = NAN, upper = NAN;
    std::istringstream(bounds) >> lower >> upper;
    EXPECT_LE(lower, optimum * (1 + 1e-9)) << bounds;
    EXPECT_GE(upper, optimum * (1 - 1e-9)) << bounds;
    EXPECT_LE(upper - lower, 1e-6 * upper) << bounds;
    expectnetplan(paths, pdhg, lower);
  }
}

}  // namespace
}  // namespace ostrel
