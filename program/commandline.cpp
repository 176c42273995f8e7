/*
 * Turns the argument list into a settings record and supplies the usage, help and version texts.
 * The parser walks the arguments once, splitting each option at its '=' and checking its value
 * before storing it. Rules that tie two options together wait until the walk is over, so options
 * may come in any order. What is left is copied behind the program's name as positional arguments.
 * The first failure ends the parse with a message, and the record then holds whatever was stored
 * up to that point.
 */
#include "program/commandline.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace ostrel {

namespace {

// More threads than this only add hand-overs: the products are bound by
// reads from memory.
constexpr int kMostThreads = 64;

// Splits "--name=value" into its name and value; `hasvalue` says whether
// there was an '='.
void splitoption(std::string_view arg, std::string_view& name, std::string_view& value,
                 bool& hasvalue) {
  // The first '=' splits, so a value may hold more of them: "--lp=a=b.lp" gives "--lp" and
  // "a=b.lp". Both results are views into the caller's characters and live only as long as those
  // do.
  size_t eq = arg.find('=');
  hasvalue = eq != std::string_view::npos;
  name = hasvalue ? arg.substr(0, eq) : arg;
  value = hasvalue ? arg.substr(eq + 1) : std::string_view();
}

// For messages only: a quote inside the text is passed through without escaping.
std::string quoted(std::string_view s) {
  std::string q = "'";
  q.append(s);
  q += '\'';
  return q;
}

// Reads all of `text` as a number at or above `least`.
bool readnumber(std::string_view text, double least, double& value) {
  // strtod needs a terminated string, which a view does not promise, hence the copy.
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  // The end test refuses trailing text such as "5x", and errno refuses values out of double's
  // range. An empty text would pass the end test as 0, so callers must turn empty values away
  // first. `value` is untouched on failure.
  if (end != s.c_str() + s.size() || errno != 0 || !std::isfinite(v) || !(v >= least)) return false;
  value = v;
  return true;
}

}  // namespace

bool parsecommandline(const std::vector<std::string>& argv, commandline& cl, std::string& error) {
  // Starting from the defaults keeps settings of an earlier call from leaking into this one.
  cl = commandline();
  std::string firstorderoption;  // the last option of the first-order method given
  bool threads = false;          // --threads given
  if (!argv.empty()) cl.args.push_back(argv[0]);
  size_t i = 1;
  for (; i < argv.size(); i++) {
    std::string_view arg = argv[i];
    // A shorter argument, even an empty one, is safe in substr and simply ends the options, as
    // does one with a single dash.
    if (arg.substr(0, 2) != "--") break;
    // The marker itself is stepped over, so a path that begins with "--" can follow it.
    if (arg == "--") {
      i++;
      break;
    }
    std::string_view name, value;
    bool hasvalue;
    splitoption(arg, name, value, hasvalue);
    const bool firstorder =
        name == "--gap" || name == "--iterations" || name == "--seconds" || name == "--threads";
    // An option that takes a value must be listed here; otherwise it falls into the branch for
    // plain flags and is reported as unknown.
    const bool takesvalue = name == "--format" || name == "--optimiser" || name == "--lp" ||
                            name == "--balance" || name == "--tables" || name == "--write-tables" ||
                            firstorder;
    if (!takesvalue) {
      if (name != "--help" && name != "--version" && name != "--explain") {
        error = "ostrel: unknown option " + quoted(name);
        return false;
      }
      if (hasvalue) {
        error = "ostrel: option " + quoted(name) + " takes no value";
        return false;
      }
      // Parsing goes on after a flag, so a bad option behind --help still fails the whole call.
      if (name == "--help") cl.help = true;
      if (name == "--version") cl.version = true;
      if (name == "--explain") cl.explain = true;
      continue;
    }
    // "--gap=" is treated like "--gap": an empty value counts as missing.
    if (!hasvalue || value.empty()) {
      // The last arm serves --optimiser by elimination, so a new option with a value needs an arm
      // of its own before it.
      error = "ostrel: option " + quoted(name) + " needs a value: " + std::string(name) +
              (name == "--lp"             ? "=FILE"
               : name == "--format"       ? "=report|json"
               : name == "--balance"      ? "=stocks|net"
               : name == "--tables"       ? "=wide|long"
               : name == "--write-tables" ? "=DIR"
               : name == "--gap"          ? "=G"
               : name == "--iterations"   ? "=N"
               : name == "--threads"      ? "=N"
               : name == "--seconds"      ? "=S"
                                          : "=elvards|ostrels|simplex|pdhg");
      return false;
    }
    if (name == "--format") {
      if (value == "report") {
        cl.format = outputformat::report;
      } else if (value == "json") {
        cl.format = outputformat::json;
      } else {
        error = "ostrel: option '--format' takes report or json, not " + quoted(value);
        return false;
      }
    } else if (name == "--optimiser") {
      if (value == "elvards") {
        cl.optimiser = optimiserchoice::elvards;
      } else if (value == "ostrels") {
        cl.optimiser = optimiserchoice::ostrels;
      } else if (value == "simplex") {
        cl.optimiser = optimiserchoice::simplex;
      } else if (value == "pdhg") {
        cl.optimiser = optimiserchoice::pdhg;
      } else {
        error = "ostrel: option '--optimiser' takes elvards, ostrels, simplex or pdhg, not " +
                quoted(value);
        return false;
      }
    } else if (name == "--balance") {
      if (value == "stocks") {
        cl.balance = lpbalance::stocks;
      } else if (value == "net") {
        cl.balance = lpbalance::net;
      } else {
        error = "ostrel: option '--balance' takes stocks or net, not " + quoted(value);
        return false;
      }
    } else if (name == "--tables") {
      if (value != "wide" && value != "long") {
        error = "ostrel: option '--tables' takes wide or long, not " + quoted(value);
        return false;
      }
      // Both spellings assign, so the last one given wins; the same holds for the other options
      // with values.
      cl.longtables = value == "long";
    } else if (name == "--write-tables") {
      cl.tablesdir = std::string(value);
    } else if (firstorder) {
      // --threads is left out because it also works with elvards and ostrels. Later options
      // overwrite earlier ones here: after "--gap=1 --seconds=5" an error would name --seconds.
      if (name != "--threads") firstorderoption = std::string(name);
      double v = 0.0;
      if (name == "--gap") {
        if (!readnumber(value, 0.0, v)) {
          error = "ostrel: option '--gap' takes a number at or above 0, not " + quoted(value);
          return false;
        }
        cl.pdhg.gap = v;
      } else if (name == "--iterations") {
        // The number is read as a double, so "1e3" means 1000 and "2.5" fails the floor test. Up
        // to 1e15 a double holds every whole number exactly, and the cast to int64_t cannot
        // overflow.
        if (!readnumber(value, 1.0, v) || v != std::floor(v) || v > 1e15) {
          error = "ostrel: option '--iterations' takes a whole number at or above 1, not " +
                  quoted(value);
          return false;
        }
        cl.pdhg.limits.maxiterations = static_cast<int64_t>(v);
      } else if (name == "--threads") {
        // The range is tested before the cast, which would be undefined for a value too large for
        // an int.
        if (!readnumber(value, 1.0, v) || v != std::floor(v) || v > kMostThreads) {
          error = "ostrel: option '--threads' takes a whole number from 1 to " +
                  std::to_string(kMostThreads) + ", not " + quoted(value);
          return false;
        }
        cl.pdhg.limits.threads = static_cast<int>(v);
        threads = true;
      } else {
        // readnumber's limit is inclusive, so 0 needs the second test to be refused.
        if (!readnumber(value, 0.0, v) || !(v > 0.0)) {
          error = "ostrel: option '--seconds' takes a number above 0, not " + quoted(value);
          return false;
        }
        cl.pdhg.limits.maxseconds = v;
      }
    } else {
      // Only --lp is left by now.
      cl.lpfile = std::string(value);
    }
  }
  // Tested after the loop because the optimiser may be named last: "--gap=0.01 --optimiser=pdhg"
  // is valid.
  if (!firstorderoption.empty() && cl.optimiser != optimiserchoice::pdhg) {
    error = "ostrel: option " + quoted(firstorderoption) + " needs --optimiser=pdhg";
    return false;
  }
  if (threads && cl.optimiser == optimiserchoice::simplex) {
    error = "ostrel: option '--threads' needs --optimiser=pdhg, elvards or ostrels";
    return false;
  }
  // "--balance=net" alone ends here too, since the default optimiser is elvards.
  if (cl.balance == lpbalance::net && cl.optimiser != optimiserchoice::simplex &&
      cl.optimiser != optimiserchoice::pdhg) {
    error = std::string("ostrel: option '--balance=net' plans with the simplex or first-order ") +
            "optimiser only (the method plans from the stocks alone): use --optimiser=simplex";
    return false;
  }
  // `i` stands at the first argument that is no option, or just past "--". From here on nothing is
  // interpreted, so a later "--help" is kept as a plain argument.
  for (; i < argv.size(); i++) cl.args.push_back(argv[i]);
  return true;
}

std::string usageline() { return "usage: ostrel [OPTION]... TECHNIQUES TARGETS RESOURCES\n"; }

// The defaults and limits quoted in this text are typed in by hand, so a change to a default or to
// an accepted value has to be repeated here.
std::string helptext() {
  return usageline() +
         "Plans a linear production model by the method of resolving multipliers and\n"
         "writes the intensity of every technique and the valuation of every product.\n"
         "\n"
         "  TECHNIQUES  CSV table: a column per technique; the inputs of every product,\n"
         "              then, in the same order, the outputs of every product\n"
         "  TARGETS     CSV table: its first data row gives every product's target\n"
         "  RESOURCES   CSV table: its first data row gives every product's stock\n"
         "\n"
         "Options (before the paths; -- ends them):\n"
         "  --explain            after the report, a summary of what the plan achieves\n"
         "                       and of the best level the stocks allow\n"
         "  --format=json        one JSON document in place of the report\n"
         "  --format=report      the six-line report (the default)\n"
         "  --optimiser=elvards  the inner optimiser of the method (the default)\n"
         "  --optimiser=ostrels  the first inner optimiser\n"
         "  --optimiser=simplex  the best plan the stocks allow: the linear program\n"
         "                       solved by the simplex method and certified\n"
         "  --optimiser=pdhg     a plan within a proven gap of the best: the linear\n"
         "                       program solved by a first-order method (PDHG)\n"
         "  --gap=G              pdhg: stop at relative gap G (default 1e-6)\n"
         "  --iterations=N       pdhg: stop after N iterations (default 100000)\n"
         "  --seconds=S          pdhg: stop after S seconds (default none)\n"
         "  --threads=N          pdhg and the method: share the work among N threads\n"
         "                       (default: the cores, on models of 250,000 amounts\n"
         "                       or more); the output is the same for any N\n"
         "  --balance=net        with --optimiser=simplex or pdhg: what one technique\n"
         "                       makes can be used by another; the stocks are what the\n"
         "                       period starts with\n"
         "  --balance=stocks     every input comes from the stocks (the default)\n"
         "  --lp=FILE            also write the planning problem as a linear program\n"
         "                       (CPLEX LP format) to FILE\n"
         "  --tables=long        the three paths name long tables: techniques.csv with\n"
         "                       technique,product,uses,makes; targets.csv with\n"
         "                       product,target; the stocks with product,stock\n"
         "  --tables=wide        the tables described above (the default)\n"
         "  --write-tables=DIR   also write the model as long tables to DIR/techniques.csv,\n"
         "                       DIR/targets.csv and DIR/resources.csv\n"
         "  --help               this summary\n"
         "  --version            the program's version\n"
         "\n"
         "Exit status: 0 a complete run, 2 a table cannot be loaded or a bad option,\n"
         "3 an invalid model, 4 not enough memory, 5 an output cannot be written,\n"
         "6 no certified optimum (simplex), 201 a range check failed,\n"
         "231 no initial multipliers found.\n";
}

// The std::string on the left makes + join the parts; two bare literals cannot be added.
std::string versionline() { return std::string("ostrel ") + OSTREL_VERSION + "\n"; }

}  // namespace ostrel
