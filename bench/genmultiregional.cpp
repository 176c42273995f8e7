// Writes a multi-regional economy as long tables: R regions of S sectors,
// each sector's product made by a technique of its region (and by a second
// one for a share of the products), from inputs of other sectors, some of
// them from other regions, and from the region's labour and capital.
//
//   genmultiregional DIR [--regions R] [--sectors S] [--inputs K]
//                    [--trade SHARE] [--alternatives SHARE] [--capacity]
//                    [--tight] [--seed N] [--lp FILE]
//
// DIR gets techniques.csv, targets.csv and resources.csv (read with
// --tables=long).  Products: region by region, its sectors, then its labour
// and its capital; with --capacity one more per technique, its capacity,
// which only that technique uses (one unit per unit of intensity).
// Every product with a sector has a target; every product has a stock.  The
// same arguments give the same bytes.
//
// With --capacity every other stock is also raised, where it falls short,
// to 1.25 times what all its users take when each runs at its full
// capacity.  Then no intensity reaches its capacity and no stock runs out
// while the method hands out the stocks, so the first attempt of its
// initial search gives every technique an intensity above 0 and every
// target an output: the method starts at every size.  --tight keeps the
// stocks as drawn (the model --capacity made before): there labour or
// capital of some region runs out as regions grow, and from about 200
// regions the initial search fails.  --lp also writes the planning
// problem's linear program (maximise L subject to output >= target x L for
// every product with a target and use <= stock for every product used) in
// CPLEX LP format, as bench/planlp.py writes it from wide tables, for clp.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct options {
  std::string dir;
  int64_t regions = 49;
  int64_t sectors = 200;
  int64_t inputs = 12;
  double trade = 0.3;
  double alternatives = 0.2;
  bool capacity = false;
  bool tight = false;
  uint64_t seed = 1;
  std::string lp;
};

// splitmix64: small, fast and the same everywhere.
struct generator {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  int64_t below(int64_t n) { return static_cast<int64_t>(next() % static_cast<uint64_t>(n)); }
  // A value in [lo, hi) with four significant digits or fewer, as a float.
  float amount(double lo, double hi) {
    const double x = lo + (hi - lo) * uniform();
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", x);
    return std::strtof(text, nullptr);
  }
};

// A file written through a large buffer.
class sink {
 public:
  explicit sink(const std::string& path) : f_(std::fopen(path.c_str(), "wb")), path_(path) {
    if (f_ == nullptr) fail();
  }
  ~sink() {
    flush();
    if (std::fclose(f_) != 0) fail();
  }
  void put(std::string_view s) {
    buffer_.append(s);
    if (buffer_.size() > (size_t{16} << 20)) flush();
  }
  void put(char c) { buffer_ += c; }
  void put(float x) {
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, x);
    buffer_.append(text, r.ptr);
  }
  void put(int64_t x) {
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, x);
    buffer_.append(text, r.ptr);
  }

 private:
  void flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), f_) != buffer_.size()) fail();
    buffer_.clear();
  }
  [[noreturn]] void fail() {
    std::perror(path_.c_str());
    std::exit(1);
  }
  std::FILE* f_;
  std::string path_;
  std::string buffer_;
};

struct entry {
  int32_t product;
  int32_t technique;
  float amount;
};

std::string productname(int64_t r, int64_t s) {
  return "r" + std::to_string(r) + "s" + std::to_string(s);
}

// Writes the linear program from the entries, grouped by product.
void writelp(const std::string& path, int64_t products, int64_t techniques,
             std::vector<entry>& makes, std::vector<entry>& uses,
             const std::vector<float>& targets, const std::vector<float>& stocks) {
  auto byproduct = [&](std::vector<entry>& list) {
    std::vector<int64_t> start(static_cast<size_t>(products) + 1, 0);
    for (const entry& e : list) ++start[static_cast<size_t>(e.product) + 1];
    for (size_t j = 1; j < start.size(); ++j) start[j] += start[j - 1];
    std::vector<entry> sorted(list.size());
    std::vector<int64_t> at(start.begin(), start.end() - 1);
    // Techniques ascend in the list, so each product's terms come out in
    // technique order.
    for (const entry& e : list) sorted[static_cast<size_t>(at[static_cast<size_t>(e.product)]++)] = e;
    list.swap(sorted);
    return start;
  };
  const std::vector<int64_t> makers = byproduct(makes);
  const std::vector<int64_t> users = byproduct(uses);
  sink f(path);
  auto terms = [&](const std::vector<entry>& list, int64_t from, int64_t to) {
    for (int64_t k = from; k < to; ++k) {
      if (k > from) f.put((k - from) % 8 == 0 ? "\n   + " : " + ");
      f.put(list[static_cast<size_t>(k)].amount);
      f.put(" x");
      f.put(static_cast<int64_t>(list[static_cast<size_t>(k)].technique) + 1);
    }
  };
  f.put("\\ planning problem: ");
  f.put(products);
  f.put(" products, ");
  f.put(techniques);
  f.put(" techniques\nMaximize\n obj: L\nSubject To\n");
  for (int64_t j = 0; j < products; ++j) {
    if (!(targets[static_cast<size_t>(j)] > 0.0f)) continue;
    f.put(" g");
    f.put(j);
    f.put(": ");
    terms(makes, makers[static_cast<size_t>(j)], makers[static_cast<size_t>(j) + 1]);
    f.put(makers[static_cast<size_t>(j)] < makers[static_cast<size_t>(j) + 1] ? " - " : "- ");
    f.put(targets[static_cast<size_t>(j)]);
    f.put(" L >= 0\n");
  }
  for (int64_t j = 0; j < products; ++j) {
    if (users[static_cast<size_t>(j)] == users[static_cast<size_t>(j) + 1]) continue;
    f.put(" s");
    f.put(j);
    f.put(": ");
    terms(uses, users[static_cast<size_t>(j)], users[static_cast<size_t>(j) + 1]);
    f.put(" <= ");
    f.put(stocks[static_cast<size_t>(j)]);
    f.put('\n');
  }
  f.put("End\n");
}

// Raises every stock below `base` (the capacities' start) that falls short
// of 1.25 times what its users take at their full capacity, the stocks from
// `base` on, to that figure rounded up to four significant digits.
void raisestocks(std::vector<float>& stocks, const std::vector<entry>& uses, int64_t base) {
  std::vector<double> demand(static_cast<size_t>(base), 0.0);
  for (const entry& e : uses) {
    if (e.product >= base) continue;
    demand[static_cast<size_t>(e.product)] +=
        static_cast<double>(e.amount) * stocks[static_cast<size_t>(base + e.technique)];
  }
  for (int64_t j = 0; j < base; ++j) {
    const double want = 1.25 * demand[static_cast<size_t>(j)];
    if (!(want > stocks[static_cast<size_t>(j)])) continue;
    const double unit = std::pow(10.0, std::floor(std::log10(want)) - 3.0);
    float raised = static_cast<float>(std::ceil(want / unit) * unit);
    // Never below the figure, whatever the rounding to a float did.
    while (static_cast<double>(raised) < want) raised = std::nextafter(raised, HUGE_VALF);
    stocks[static_cast<size_t>(j)] = raised;
  }
}

int run(const options& o) {
  generator g{o.seed};
  const int64_t regional = o.sectors + 2;  // a region's products: sectors, labour, capital
  const int64_t base = o.regions * regional;
  auto product = [&](int64_t r, int64_t s) { return r * regional + s; };
  // The names of the products, capacities last (they are known once the
  // techniques are).
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(base));
  for (int64_t r = 0; r < o.regions; ++r) {
    for (int64_t s = 0; s < o.sectors; ++s) names.push_back(productname(r, s));
    names.push_back("r" + std::to_string(r) + "labour");
    names.push_back("r" + std::to_string(r) + "capital");
  }
  std::vector<entry> makes, uses;
  std::vector<std::string> techniques;
  std::vector<int64_t> picked;
  std::vector<char> taken(static_cast<size_t>(o.sectors), 0);
  {
    sink t(o.dir + "/techniques.csv");
    t.put("technique,product,uses,makes\n");
    auto row = [&](const std::string& technique, const std::string& productname, float in,
                   float out) {
      t.put(technique);
      t.put(',');
      t.put(productname);
      t.put(',');
      if (in != 0.0f) t.put(in);
      t.put(',');
      if (out != 0.0f) t.put(out);
      t.put('\n');
    };
    for (int64_t r = 0; r < o.regions; ++r) {
      for (int64_t s = 0; s < o.sectors; ++s) {
        const int count = g.uniform() < o.alternatives ? 2 : 1;
        for (int a = 0; a < count; ++a) {
          const int32_t number = static_cast<int32_t>(techniques.size());
          techniques.push_back(productname(r, s) + (a == 0 ? "a" : "b"));
          const std::string& name = techniques.back();
          const float out = g.amount(0.8, 1.2);
          row(name, names[static_cast<size_t>(product(r, s))], 0.0f, out);
          makes.push_back({static_cast<int32_t>(product(r, s)), number, out});
          // Distinct input sectors other than its own.
          picked.clear();
          const int64_t k = std::min<int64_t>(o.inputs, o.sectors - 1);
          while (static_cast<int64_t>(picked.size()) < k) {
            const int64_t x = g.below(o.sectors);
            if (x == s || taken[static_cast<size_t>(x)]) continue;
            taken[static_cast<size_t>(x)] = 1;
            picked.push_back(x);
          }
          for (int64_t x : picked) {
            taken[static_cast<size_t>(x)] = 0;
            int64_t from = r;
            if (o.regions > 1 && g.uniform() < o.trade) {
              from = (r + 1 + g.below(o.regions - 1)) % o.regions;
            }
            const float in = g.amount(0.005, 0.06);
            row(name, names[static_cast<size_t>(product(from, x))], in, 0.0f);
            uses.push_back({static_cast<int32_t>(product(from, x)), number, in});
          }
          for (int64_t f = 0; f < 2; ++f) {
            const float in = g.amount(0.05, 0.5);
            row(name, names[static_cast<size_t>(product(r, o.sectors + f))], in, 0.0f);
            uses.push_back({static_cast<int32_t>(product(r, o.sectors + f)), number, in});
          }
          if (o.capacity) {
            const int64_t cap = base + number;
            row(name, name + "cap", 1.0f, 0.0f);
            uses.push_back({static_cast<int32_t>(cap), number, 1.0f});
          }
        }
      }
    }
  }
  const int64_t products = base + (o.capacity ? static_cast<int64_t>(techniques.size()) : 0);
  std::vector<float> targets(static_cast<size_t>(products), 0.0f);
  std::vector<float> stocks(static_cast<size_t>(products), 0.0f);
  for (int64_t j = 0; j < products; ++j) {
    const int64_t s = j < base ? j % regional : -1;
    if (s >= 0 && s < o.sectors) {
      targets[static_cast<size_t>(j)] = g.amount(1.0, 10.0);
      stocks[static_cast<size_t>(j)] = g.amount(20.0, 200.0);
    } else if (s >= o.sectors) {
      stocks[static_cast<size_t>(j)] = g.amount(500.0, 2000.0);  // labour and capital
    } else {
      stocks[static_cast<size_t>(j)] = g.amount(5.0, 50.0);  // a technique's capacity
    }
  }
  if (o.capacity && !o.tight) raisestocks(stocks, uses, base);
  {
    sink gt(o.dir + "/targets.csv");
    sink st(o.dir + "/resources.csv");
    gt.put("product,target\n");
    st.put("product,stock\n");
    for (int64_t j = 0; j < products; ++j) {
      const std::string name = j < base ? names[static_cast<size_t>(j)]
                                        : techniques[static_cast<size_t>(j - base)] + "cap";
      if (targets[static_cast<size_t>(j)] > 0.0f) {
        gt.put(name);
        gt.put(',');
        gt.put(targets[static_cast<size_t>(j)]);
        gt.put('\n');
      }
      st.put(name);
      st.put(',');
      st.put(stocks[static_cast<size_t>(j)]);
      st.put('\n');
    }
  }
  if (!o.lp.empty()) {
    writelp(o.lp, products, static_cast<int64_t>(techniques.size()), makes, uses, targets, stocks);
  }
  std::fprintf(stderr, "%lld products, %lld techniques, %zu amounts\n",
               static_cast<long long>(products), static_cast<long long>(techniques.size()),
               makes.size() + uses.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "genmultiregional: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--regions") o.regions = std::atoll(value());
    else if (a == "--sectors") o.sectors = std::atoll(value());
    else if (a == "--inputs") o.inputs = std::atoll(value());
    else if (a == "--trade") o.trade = std::atof(value());
    else if (a == "--alternatives") o.alternatives = std::atof(value());
    else if (a == "--capacity") o.capacity = true;
    else if (a == "--tight") o.tight = true;
    else if (a == "--seed") o.seed = std::strtoull(value(), nullptr, 10);
    else if (a == "--lp") o.lp = value();
    else if (o.dir.empty() && a.substr(0, 2) != "--") o.dir = a;
    else {
      std::fprintf(stderr, "genmultiregional: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (o.dir.empty() || o.regions < 1 || o.sectors < 2 || o.inputs < 0) {
    std::fprintf(stderr,
                 "usage: genmultiregional DIR [--regions R] [--sectors S] [--inputs K] "
                 "[--trade SHARE] [--alternatives SHARE] [--capacity] [--tight] [--seed N] "
                 "[--lp FILE]\n");
    return 2;
  }
  std::string mk = "mkdir -p '" + o.dir + "'";
  if (std::system(mk.c_str()) != 0) return 1;
  return run(o);
}
