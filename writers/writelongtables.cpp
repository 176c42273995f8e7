/*
 * Turns a planning problem into three CSV texts keyed by technique and product name, and writes
 * them into one directory. The names, table sizes and amounts are checked while the texts are
 * built in memory, so a model that is refused leaves neither directory nor file behind. The
 * helpers share one convention: a failing check puts its reason in `why` and returns false, and
 * the caller passes that straight up. Disk work comes last, one file after another.
 */
#include "writers/writelongtables.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/model.h"
#include "warnings/warnings.h"
#include "writers/outputfile.h"

namespace ostrel {

namespace {

// Appends `name` as a CSV field, quoted when it holds a comma, a quote or a
// line end.
void appendfield(std::string& out, std::string_view name) {
  if (name.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(name);
    return;
  }
  out += '"';
  for (char c : name) {
    // An inner quote is doubled, so a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The shortest text that reads back as `x`; nothing for 0.
void appendamount(std::string& out, float x) {
  if (x == 0.0f) return;
  // The shortest form of a float is at most about 15 characters, as in -1.1754944e-38, so 32
  // always suffice. Infinities and NaN come out as words, which the message of amountok relies on.
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, x);
  out.append(text, r.ptr);
}

// Whether the names are keys: none empty, none twice.  Otherwise says why.
bool keyed(const std::vector<std::string>& names, const char* what, std::string& why) {
  std::unordered_map<std::string_view, size_t> seen;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) {
      why = std::string(what) + " " + std::to_string(i + 1) + " has an empty name";
      return false;
    }
    // emplace keeps the first index when the name is already there, so A, B, A reports numbers 1
    // and 3. The keys are views into `names`, which must not change while `seen` lives.
    auto [at, added] = seen.emplace(names[i], i);
    if (!added) {
      why = std::string(what) + "s " + std::to_string(at->second + 1) + " and " +
            std::to_string(i + 1) + " share the name " + shownname(names[i]);
      return false;
    }
  }
  return true;
}

// Whether long tables can hold amount `x` of `column` in `name`'s row for
// `product`.  Otherwise says why.
bool amountok(float x, const std::string& name, const std::string& product, const char* column,
              std::string& why) {
  // NaN and the infinities fail isfinite. Negative zero passes, and appendamount then writes it as
  // empty, like any zero.
  if (std::isfinite(x) && !(x < 0.0f)) return true;
  std::string text;
  appendamount(text, x);
  why = "the " + std::string(column) + " amount of " + shownname(name) +
        (product.empty() ? std::string() : " for " + shownname(product)) + " is " + text +
        ", which long tables cannot hold";
  return false;
}

bool writefile(const std::string& path, const std::string& text, std::string& why) {
  outputfile f(path);
  if (f.ok()) f.write(text);
  // finish() is called even when the file did not open, and it alone decides the result.
  if (f.finish()) return true;
  why = path + ": " + f.error();
  return false;
}

}  // namespace

bool writelongtables(const modelnames& names, const planningproblem& problem,
                     const std::string& dir, std::string& why) {
  const model& m = problem.techniques;
  const int64_t t_count = m.T();
  const int64_t r = m.products;
  // The loops below index targets and resources by product up to r - 1, so both sizes must match
  // first.
  if (problem.targets.size() != r || problem.resources.size() != r) {
    why = "the target table gives " + std::to_string(problem.targets.size()) +
          " values and the resource table " + std::to_string(problem.resources.size()) + " for " +
          std::to_string(r) + " products; long tables give every product one of each";
    return false;
  }
  // This also guarantees that products[r - 1] exists for the row of a technique without amounts.
  if (t_count > 0 && r == 0) {
    why = "techniques without products cannot be written as long tables";
    return false;
  }
  std::vector<std::string> products, techniques;
  for (int64_t j = 0; j < r; ++j) products.push_back(names.product(j));
  for (int64_t t = 1; t <= t_count; ++t) techniques.push_back(names.technique(t));
  if (!keyed(products, "product", why) || !keyed(techniques, "technique", why)) return false;

  std::string text = "technique,product,uses,makes\n";
  const modelside outputs = outputsof(m);
  const modelside inputs = inputsof(m);
  for (int64_t t = 1; t <= t_count; ++t) {
    // The technique's outputs and inputs (stored negated) are each sorted by
    // product; they are merged so that its rows run products upwards.
    const std::string& name = techniques[static_cast<size_t>(t - 1)];
    int64_t o = outputs.start[t], oend = outputs.start[t + 1];
    int64_t i = inputs.start[t], iend = inputs.start[t + 1];
    bool any = false;
    while (o < oend || i < iend) {
      // r is above every product index, so a side that has run out never gives the minimum.
      // Outputs for products 2 and 5 with inputs for 2 and 3 give rows 2, 3 and 5, the first
      // holding both amounts.
      const int64_t oj = o < oend ? outputs.product[o] : r;
      const int64_t ij = i < iend ? inputs.product[i] : r;
      const int64_t j = oj < ij ? oj : ij;
      const float makes = oj == j ? outputs.amount[o++] : 0.0f;
      const float uses = ij == j ? -inputs.amount[i++] : 0.0f;
      // An entry may be stored with amount 0. Its cursor has already moved on, so skipping it
      // cannot stall the loop.
      if (uses == 0.0f && makes == 0.0f) continue;
      const std::string& product = products[static_cast<size_t>(j)];
      if (!amountok(uses, name, product, "uses", why) ||
          !amountok(makes, name, product, "makes", why)) {
        return false;
      }
      any = true;
      appendfield(text, name);
      text += ',';
      appendfield(text, product);
      text += ',';
      appendamount(text, uses);
      text += ',';
      appendamount(text, makes);
      text += '\n';
    }
    if (!any) {
      // A technique with no amount is declared by a row of empty amounts.
      appendfield(text, name);
      text += ',';
      appendfield(text, products[static_cast<size_t>(r - 1)]);
      text += ",,\n";
    }
  }
  std::string targets = "product,target\n";
  std::string stocks = "product,stock\n";
  for (int64_t j = 0; j < r; ++j) {
    const std::string& product = products[static_cast<size_t>(j)];
    if (!amountok(problem.targets[j], product, "", "target", why) ||
        !amountok(problem.resources[j], product, "", "stock", why)) {
      return false;
    }
    if (problem.targets[j] != 0.0f) {
      appendfield(targets, product);
      targets += ',';
      appendamount(targets, problem.targets[j]);
      targets += '\n';
    }
    appendfield(stocks, product);
    stocks += ',';
    appendamount(stocks, problem.resources[j]);
    // appendamount leaves zero empty, so the digit is added here: every product gets a stock row
    // with a number in it, whereas a zero target gets no row.
    if (problem.resources[j] == 0.0f) stocks += '0';
    stocks += '\n';
  }
  // A directory that already exists is accepted. Only the last component of the path is created,
  // so its parent must exist.
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    why = dir + ": " + std::strerror(errno);
    return false;
  }
  // The first failure stops the chain, and files written before it stay.
  return writefile(dir + "/techniques.csv", text, why) &&
         writefile(dir + "/targets.csv", targets, why) &&
         writefile(dir + "/resources.csv", stocks, why);
}

}  // namespace ostrel
