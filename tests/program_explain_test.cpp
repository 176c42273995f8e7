// What the planner sees beyond the report: --format=json read back by a real
// JSON parser (python3's json module, run as a process), --explain on the
// example, and the warning for target products the plan makes none of.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/processrunner.h"

namespace {

using ostreltest::processresult;
using ostreltest::readwhole;
using ostreltest::runprocess;
using ostreltest::tempdir;

const std::string kSource = OSTREL_SOURCE_DIR;
const std::string kExamples = kSource + "/examples/";
const std::vector<std::string> kExample = {kExamples + "techniques.csv",
                                           kExamples + "targets.csv",
                                           kExamples + "resources.csv"};

std::vector<std::string> withoptions(std::vector<std::string> options,
                                     const std::vector<std::string>& paths) {
  options.insert(options.end(), paths.begin(), paths.end());
  return options;
}

// Reads a JSON document strictly (no NaN or Infinity, nothing after it) and
// prints it as lines of blank-separated fields:
//   top KEY VALUE          for every member of the top object but the arrays
//   technique NAME INTENSITY
//   product NAME VALUATION TARGET OUTPUT LEVEL STOCK USED LEFT
// Strings are printed as the hex of their UTF-8 bytes, integers as they are,
// other numbers as the float they read back as (the intensity and valuation
// as the report writes a number), null as "null".
const char* const kJsonReader = R"PY(
import json, struct, sys
def constant(c):
    raise ValueError("not JSON: " + c)
def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]
def show(v, report=False):
    if v is None: return "null"
    if isinstance(v, bool): raise ValueError("a boolean")
    if isinstance(v, str): return v.encode("utf-8").hex() or "-"
    if isinstance(v, (int, float)) and report: return ("%12.5f" % f32(v)).strip()
    if isinstance(v, int): return str(v)
    if isinstance(v, float): return repr(f32(v))
    raise ValueError("unexpected " + repr(v))
d = json.loads(open(sys.argv[1], encoding="utf-8").read(), parse_constant=constant)
for k, v in d.items():
    if k not in ("techniques", "products"):
        print("top", k, show(v))
for t in d.get("techniques", []):
    assert set(t) == {"name", "intensity"}, t
    print("technique", show(t["name"]), show(t["intensity"], True))
keys = ["name", "valuation", "target", "output", "level", "stock", "used", "left"]
for p in d.get("products", []):
    assert set(p) == set(keys), p
    print("product", " ".join(show(p[k], k == "valuation") for k in keys))
)PY";

std::string unhex(const std::string& h) {
  if (h == "-") return "";
  std::string s;
  for (size_t i = 0; i + 1 < h.size(); i += 2) {
    s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  }
  return s;
}

// A JSON document as kJsonReader gives it back.
struct jsonplan {
  bool parsed = false;
  std::string parseerror;
  std::map<std::string, std::string> top;  // strings decoded, numbers as printed
  std::vector<std::vector<std::string>> techniques;  // name, intensity
  std::vector<std::vector<std::string>> products;    // name, valuation, target, ...
};

jsonplan readjson(const std::string& document) {
  tempdir dir;
  std::string path = dir.write("plan.json", document);
  std::string script = dir.write("read.py", kJsonReader);
  processresult r = runprocess("python3", {script, path});
  jsonplan plan;
  plan.parsed = r.status == 0;
  plan.parseerror = r.err;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string kind;
    std::vector<std::string> f;
    fields >> kind;
    for (std::string x; fields >> x;) f.push_back(x);
    if (kind == "top" && f.size() == 2) {
      bool string = f[0] == "optimiser" || f[0] == "stop" || f[0] == "level_product" ||
                    f[0] == "error";
      plan.top[f[0]] = string && f[1] != "null" ? unhex(f[1]) : f[1];
    } else {
      if (!f.empty()) f[0] = unhex(f[0]);
      (kind == "technique" ? plan.techniques : plan.products).push_back(f);
    }
  }
  return plan;
}

// The comma-separated fields of a report line after its leading comma.
std::vector<std::string> reportfields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream s(line.substr(1));
  while (std::getline(s, field, ',')) {
    size_t first = field.find_first_not_of(' ');
    fields.push_back(first == std::string::npos ? field : field.substr(first));
  }
  return fields;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

float number(const std::string& s) { return std::strtof(s.c_str(), nullptr); }

TEST(JsonOutput, ExampleReadsBackWithTheReportsFiguresAndTheLevelsByHand) {
  processresult report = runprocess(OSTREL_BINARY, kExample);
  processresult json = runprocess(OSTREL_BINARY, withoptions({"--format=json"}, kExample));
  ASSERT_EQ(report.status, 0);
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, "");
  jsonplan plan = readjson(json.out);
  ASSERT_TRUE(plan.parsed) << plan.parseerror << json.out;

  // Names and the intensities and valuations, field for field as the report.
  std::vector<std::string> r = lines(report.out);
  ASSERT_EQ(r.size(), 6u);
  std::vector<std::string> names = reportfields(r[1]), intensities = reportfields(r[2]);
  ASSERT_EQ(plan.techniques.size(), names.size());
  for (size_t t = 0; t < names.size(); t++) {
    EXPECT_EQ(plan.techniques[t][0], names[t]);
    EXPECT_EQ(plan.techniques[t][1], intensities[t]) << names[t];
  }
  std::vector<std::string> products = reportfields(r[4]), valuations = reportfields(r[5]);
  ASSERT_EQ(plan.products.size(), products.size());
  for (size_t j = 0; j < products.size(); j++) {
    EXPECT_EQ(plan.products[j][0], products[j]);
    EXPECT_EQ(plan.products[j][1], valuations[j]) << products[j];
  }

  EXPECT_EQ(plan.top["status"], "0");
  EXPECT_EQ(plan.top["optimiser"], "elvards");
  // elvards' step size falls below 0.001 at its 459th step; bread and steel
  // are level, machines far ahead.
  EXPECT_EQ(plan.top["stop"], "stepsize");
  EXPECT_EQ(plan.top["steps"], "459");
  EXPECT_EQ(plan.top["target_products"], "3");
  EXPECT_EQ(plan.top["equated_products"], "2");

  // By hand from the tables and the report: the bakery runs at 25 and makes
  // 1 bread each (target 100); it uses 0.8 flour each, 20 in all, the whole
  // stock of flour.  The mill's 31.96764 make as much flour, which has no
  // target; the machine shop's 19.97977 machines are near 4 x their target 5.
  EXPECT_EQ(number(plan.top["level"]), 0.25f);
  EXPECT_EQ(plan.top["level_product"], "bread");
  std::map<std::string, std::vector<float>> byname;
  for (const auto& p : plan.products) {
    std::vector<float>& figures = byname[p[0]];
    // target, output, level, stock, used, left; NaN for null
    for (size_t i = 2; i < p.size(); i++) figures.push_back(p[i] == "null" ? NAN : number(p[i]));
  }
  using figures = std::vector<float>;
  EXPECT_EQ(byname["bread"], (figures{100, 25, 0.25f, 0, 0, 0}));
  EXPECT_EQ(byname["flour"][0], 0.0f);
  EXPECT_NEAR(byname["flour"][1], 31.96764f, 1e-5f);
  EXPECT_TRUE(std::isnan(byname["flour"][2]));
  EXPECT_EQ((figures{byname["flour"][3], byname["flour"][4], byname["flour"][5]}),
            (figures{20, 20, 0}));
  EXPECT_NEAR(byname["steel"][2], 0.250004f, 1e-6f);
  EXPECT_NEAR(byname["machines"][1], 19.97977f, 1e-5f);
  EXPECT_NEAR(byname["machines"][2], 19.97977f / 5, 1e-5f);
  // Coal: 0.1 per bread, 1.5 per steel and 0.2 per machine, of 30 in stock.
  EXPECT_NEAR(byname["coal"][4], 0.1f * 25 + 1.5f * 2.50004f + 0.2f * 19.97977f, 1e-4f);
  EXPECT_EQ(byname["labour"][3], 1000.0f);

  EXPECT_NE(readwhole(kSource + "/README.md").find("```\n" + json.out + "```\n"), std::string::npos)
      << "README.md does not show the JSON of the example";
}

TEST(JsonOutput, IsTheWholeOfStandardOutputWithExplainToo) {
  processresult json = runprocess(OSTREL_BINARY, withoptions({"--format=json"}, kExample));
  processresult both =
      runprocess(OSTREL_BINARY, withoptions({"--explain", "--format=json"}, kExample));
  EXPECT_EQ(both.status, 0);
  // --explain adds only the optimum of the linear program: 20 flour at 0.8
  // (in single precision) a bread, of a target of 100.
  const std::string key = "\"optimum\": ";
  const size_t at = both.out.find(key);
  ASSERT_NE(at, std::string::npos);
  const size_t end = both.out.find(',', at);
  const double optimum = std::stod(both.out.substr(at + key.size(), end - at - key.size()));
  EXPECT_NEAR(optimum, 20.0 / static_cast<double>(0.8f) / 100.0, 1e-9);
  std::string expected = json.out;
  const std::string none = key + "null";
  ASSERT_NE(expected.find(none), std::string::npos);
  expected.replace(expected.find(none), none.size(), both.out.substr(at, end - at));
  EXPECT_EQ(both.out, expected);
  EXPECT_TRUE(readjson(both.out).parsed);
}

// Names are JSON strings of the report's UTF-8, control bytes escaped; a
// figure that is not finite is null.  The techniques other than the first use
// no stock at all, so they run without limit and their stone overflows.
TEST(JsonOutput, NamesRoundTripAndNonFiniteFiguresAreNull) {
  tempdir dir;
  std::vector<std::string> paths = {
      dir.write("t.csv",
                "per unit,\"say \"\"hi\"\"\",back\\slash,tab\there,ctl\x01x,caf\xe9\n"
                "bread,0,0,0,0,0\nflour,1,0,0,0,1\nstone,0,0,0,0,0\nsand,0,0,0,0,0\n"
                "bread,2,0,0,0,0\nflour,0,0,0,0,0\nstone,0,1,1,1,1\nsand,0,0,0,0,0\n"),
      dir.write("g.csv", "g,bread,flour,stone,sand\ng,10,0,0,0\n"),
      dir.write("r.csv", "s,bread,flour,stone,sand\ns,0,50,0,5\n")};
  processresult report = runprocess(OSTREL_BINARY, paths);
  processresult json = runprocess(OSTREL_BINARY, withoptions({"--format=json"}, paths));
  ASSERT_EQ(json.status, 0);
  jsonplan plan = readjson(json.out);
  ASSERT_TRUE(plan.parsed) << plan.parseerror << json.out;
  std::vector<std::string> names = reportfields(lines(report.out)[1]);
  ASSERT_EQ(plan.techniques.size(), 5u);
  for (size_t t = 0; t < names.size(); t++) EXPECT_EQ(plan.techniques[t][0], names[t]);
  EXPECT_EQ(plan.techniques[4][0], "caf\xc3\xa9");
  EXPECT_EQ(plan.products[2][0], "stone");
  EXPECT_EQ(plan.products[2][3], "null");  // output: inf
}

// A failed run is {"status", "error"}: the status the process ends with and
// the line the report would have been replaced by.
TEST(JsonOutput, FailuresCarryTheirStatusAndLine) {
  tempdir dir;
  std::string t = dir.write("t.csv", "t,a,b\nx,0,0\ny,0,0\nx,1,0\ny,0,1\n");
  std::string g = dir.write("g.csv", "g,x,y\ng,1,1\n");
  std::string r = dir.write("r.csv", "r,x,y\nr,1,1\n");
  struct failure {
    const char* what;
    std::vector<std::string> paths;
    int status;
  } failures[] = {
      {"missing file", {t, g, dir.path().string() + "/none.csv"}, 2},
      {"no arguments", {}, 2},
      {"too few targets", {t, dir.write("g1.csv", "g,x\ng,1\n"), r}, 3},
      {"no data row", {t, dir.write("g0.csv", "g,x,y\n"), r}, 201},
      // y's only maker needs x, which there is none of.
      {"no initial multipliers",
       {dir.write("t2.csv", "t,a,b\nx,0,1\ny,1,0\nx,1,0\ny,0,1\n"), g,
        dir.write("r0.csv", "r,x,y\nr,0,1\n")},
       231},
  };
  for (const failure& f : failures) {
    processresult report = runprocess(OSTREL_BINARY, f.paths);
    processresult json = runprocess(OSTREL_BINARY, withoptions({"--format=json"}, f.paths));
    EXPECT_EQ(report.status, f.status) << f.what << report.out;
    EXPECT_EQ(json.status, f.status) << f.what;
    jsonplan plan = readjson(json.out);
    ASSERT_TRUE(plan.parsed) << f.what << plan.parseerror << json.out;
    EXPECT_EQ(plan.top.size(), 2u) << f.what;
    EXPECT_EQ(plan.top["status"], std::to_string(f.status)) << f.what;
    std::vector<std::string> reportlines = lines(report.out);
    ASSERT_FALSE(reportlines.empty()) << f.what;
    EXPECT_EQ(plan.top["error"], reportlines.back()) << f.what;
  }
}

// The summary after the report says what the README works out by hand:
// flour binds, the plan makes a quarter of the target mix, machines run far
// ahead, the colliery stands idle.
TEST(Explain, ExampleSummary) {
  processresult r = runprocess(OSTREL_BINARY, withoptions({"--explain"}, kExample));
  ASSERT_EQ(r.status, 0);
  std::string report = readwhole(kExamples + "expected-report.txt");
  ASSERT_EQ(r.out.substr(0, report.size() + 1), report + "\n");
  const std::string& s = r.out;
  EXPECT_NE(s.find("Optimiser: elvards.\n"), std::string::npos);
  EXPECT_NE(s.find("stopped by the step size (below 0.001) after 459 steps;\n"
                   "  2 of 3 target products equated.\n"),
            std::string::npos);
  EXPECT_NE(s.find("The plan's level: 0.25, set by bread.\n"), std::string::npos);
  EXPECT_NE(s.find("highest 3.99595 (machines)"), std::string::npos);

  // Each table: the lines after its title up to the blank line.
  auto table = [&](const std::string& title) {
    std::vector<std::string> rows;
    size_t at = s.find(title);
    if (at == std::string::npos) return rows;
    std::istringstream rest(s.substr(at + title.size()));
    std::string line;
    std::getline(rest, line);  // the title's line end
    std::getline(rest, line);  // the column heads
    while (std::getline(rest, line) && !line.empty()) rows.push_back(line.substr(0, line.find("  ", 2)));
    return rows;
  };
  EXPECT_EQ(table("Products by level, lowest first:"),
            (std::vector<std::string>{"  bread", "  steel", "  machines"}));
  EXPECT_EQ(table("Binding stocks (at least 99.99% used):"), (std::vector<std::string>{"  flour"}));
  EXPECT_EQ(table("Stocks left idle in part (less than 99.99% used), least used first:"),
            (std::vector<std::string>{"  coal", "  labour", "  machines", "  grain", "  steel",
                                      "  land"}));
  EXPECT_EQ(table("Techniques at 0, with the product each is counted under:"),
            (std::vector<std::string>{"  colliery"}));
  EXPECT_EQ(r.err, "");

  // README shows the summary as the program prints it.
  std::string readme = readwhole(kSource + "/README.md");
  EXPECT_NE(readme.find(s.substr(report.size() + 1)), std::string::npos)
      << "README.md does not show the output of --explain on the example";
}

TEST(Explain, NamesTheOptimiserAndTheLinearProgram) {
  tempdir dir;
  std::string lp = (dir.path() / "plan.lp").string();
  processresult r = runprocess(
      OSTREL_BINARY, withoptions({"--explain", "--optimiser=ostrels", "--lp=" + lp}, kExample));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Optimiser: ostrels.\n"), std::string::npos);
  EXPECT_NE(r.out.find("written to " + lp + ".\n"), std::string::npos);
}

// At thousands of products every table shows its first rows and counts the
// rest.
TEST(Explain, LongTablesAreCut) {
  constexpr int kProducts = 40;  // each made from its own stock, one technique each
  std::string t = "t", g = "g", r = "r", head;
  for (int j = 0; j < kProducts; j++) head.append(",p").append(std::to_string(j));
  t += head + "\n";
  g += head + "\ng";
  r += head + "\nr";
  for (int half = 0; half < 2; half++) {
    for (int j = 0; j < kProducts; j++) {
      t.append("p").append(std::to_string(j));
      for (int k = 0; k < kProducts; k++) {
        // Inputs: technique k uses one of product k + 1 (the last, of p0);
        // outputs: it makes one of p k.
        int product = half == 0 ? (k + 1) % kProducts : k;
        t += j == product ? ",1" : ",0";
      }
      t += "\n";
    }
  }
  for (int j = 0; j < kProducts; j++) {
    g += ",1";
    r.append(",").append(std::to_string(10 + j));
  }
  tempdir dir;
  processresult run = runprocess(OSTREL_BINARY, {"--explain", dir.write("t.csv", t),
                                                 dir.write("g.csv", g + "\n"),
                                                 dir.write("r.csv", r + "\n")});
  ASSERT_EQ(run.status, 0) << run.out;
  size_t at = run.out.find("Products by level, lowest first:\n");
  ASSERT_NE(at, std::string::npos);
  std::vector<std::string> rest = lines(run.out.substr(at));
  // Title, column heads, ten rows, the count.
  ASSERT_GE(rest.size(), 13u);
  EXPECT_EQ(rest[12], "  ... and 30 more");
}

// The fixture runs the first optimiser, which here drives intensities below
// 0: two products with targets come out with negative output, and three
// techniques run backwards.
TEST(PlanWarnings, NameTargetProductsMadeNoneOfAndTechniquesRunBackwards) {
  tempdir dir;
  std::vector<std::string> paths = {
      dir.write("t.csv",
                "techniques,wool,tannery,quarry,kiln\n"
                "milk,1.66,0,1,2\nwood,0.7,0,0,0\nlime,0,0,0,0\nhide,0.76,0,0,0\n"
                "bark,0,1.54,0,0\nsalt,0,0,0,2\ncoal,0,1.62,0,0\noil,0,0,0.82,0\n"
                "milk,10,0,0,0\nwood,0,0,0,0\nlime,0,0,0,8.1\nhide,0,5.7,0,0\n"
                "bark,0,0,0,0\nsalt,0,0,0,0\ncoal,0,0,7.18,0\noil,0,0,0,0\n"),
      dir.write("g.csv", "targets,milk,wood,lime,hide,bark,salt,coal,oil\n"
                         "target,36,0,42.73,76,0,0,27,0\n"),
      dir.write("r.csv", "stocks,milk,wood,lime,hide,bark,salt,coal,oil\n"
                         "stock,27,46,0,29,19,4,23,46\n")};
  processresult r = runprocess(OSTREL_BINARY, withoptions({"--optimiser=ostrels"}, paths));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(lines(r.out).size(), 6u);
  EXPECT_EQ(r.err,
            "ostrel: warning: 'lime' (product 3) has a target but the plan makes none of it\n"
            "ostrel: warning: 'hide' (product 4) has a target but the plan makes none of it\n"
            "ostrel: warning: 'coal' (product 7) has a target but the plan makes none of it\n"
            "ostrel: warning: 'tannery' (technique 2) runs at a negative intensity (-2532.49), "
            "backwards: the result is not a plan\n"
            "ostrel: warning: 'quarry' (technique 3) runs at a negative intensity (-230.923), "
            "backwards: the result is not a plan\n"
            "ostrel: warning: 'kiln' (technique 4) runs at a negative intensity (-4191.72), "
            "backwards: the result is not a plan\n");
  // --explain says so before any figure, and lists them.
  std::string explained =
      runprocess(OSTREL_BINARY, withoptions({"--optimiser=ostrels", "--explain"}, paths)).out;
  EXPECT_NE(explained.find("\nNot a plan: 3 techniques run at a negative intensity, backwards,\n"),
            std::string::npos)
      << explained;
  size_t at = explained.find("\nTechniques at a negative intensity, run backwards:\n");
  ASSERT_NE(at, std::string::npos) << explained;
  std::vector<std::string> table = lines(explained.substr(at + 1));
  ASSERT_GE(table.size(), 5u);
  EXPECT_EQ(table[2].rfind("  tannery ", 0), 0u) << table[2];
  EXPECT_EQ(table[4].rfind("  kiln ", 0), 0u) << table[4];
  // The JSON says the same in figures.
  jsonplan plan = readjson(
      runprocess(OSTREL_BINARY, withoptions({"--optimiser=ostrels", "--format=json"}, paths)).out);
  ASSERT_TRUE(plan.parsed);
  EXPECT_LE(number(plan.products[2][3]), 0.0f);
  EXPECT_EQ(plan.top["level_product"], "lime");
}

}  // namespace
