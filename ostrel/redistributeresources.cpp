// Handing the spare stock of every product to its most valuable users.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>

#include "ostrel/float4.h"
#include "common/prefetch.h"
#include "ostrel/runstate.h"

namespace ostrel {
namespace {

// A raised technique takes this share of what its scarcest input allows.
constexpr float kRaiseShare = 0.5f;

// The increment of a raise whose smallest headroom is `smallest`; `capped`
// when the technique leaves some product unused, whose headroom is the cap.
float raiseincrement(float smallest, bool capped) {
  if (capped && kHeadroomCap < smallest) smallest = kHeadroomCap;
  return smallest * kRaiseShare;
}
// A product whose users the ranking missed this many times in a row waits
// 2^kMostRankMisses - 1 redistributions between tries.
constexpr int kMostRankMisses = 6;

// Most groups of four headrooms cannot go below the smallest one found so
// far, and a bound on each quotient tells so without dividing.  For an input
// c < 0 and a smallest headroom m >= 0, the headroom 0 - a / c rounds a / |c|
// (a zero to +0), and rounding is monotone, so it is not below m whenever
// a >= m x |c| exactly.  `bound` is above m x |c|: the rounded product is
// within half an ulp of it when normal (multiplying by 1 + 2^-22 adds at
// least one ulp) and within 2^-150 when subnormal (the 2^-149 added covers
// that); an overflow gives infinity, which only a = +inf reaches, whose
// headroom is +inf or NaN.  A NaN anywhere fails a comparison, as does
// c > 0, and m < 0 is not tested at all: such groups are divided.  A lane
// with c = 0 may pass; its headroom is left to the caller anyway.  This
// needs gradual underflow, which the build keeps (no fast-math).
constexpr float kBoundMargin = 1.0f + 0x1p-22f;
constexpr float kSmallestSubnormal = 0x1p-149f;

// True when no lane's headroom 0 - a / c can be strictly below m, given
// negm = -m for an m >= 0 (not NaN).  With `uses` the caller knows every c
// is below 0, and the test of c is left out.
template <bool uses = false>
bool cannotgobelow(float4 a, float4 c, float4 negm) {
  const float4 bound = (negm * c) * splat(kBoundMargin) + splat(kSmallestSubnormal);
  if (uses) return alllanes(a >= bound);
  return alllanes((c <= splat(0.0f)) & (a >= bound));
}

// A smallest headroom and where it is: a product, or an entry of the
// index; -1 while it is the start value kLargestFloat.
struct lowest {
  float value;
  int64_t at;
};

// `best` lowered by the four headrooms in h, which are at at..at+3, by the
// same strict test.
lowest lower(lowest best, float4 h, int64_t at) {
  for (int l = 0; l < 4; l++) {
    if (h[l] < best.value) best = {h[l], at + l};
  }
  return best;
}

// `best` lowered by the headrooms 0 - a[j] / c[j - from] of the products
// from..to-1 with c[j - from] not 0.  The products with a coefficient 0 are
// the caller's to add: their headroom is the cap.
lowest smallestheadroom(const float* a, const float* c, int64_t from, int64_t to, lowest best) {
  float4 negm = splat(-best.value);
  int64_t j = from;
  for (; j + 4 <= to; j += 4) {
    const float4 av = load4(a + j), cv = load4(c + (j - from));
    if (best.value >= 0.0f && cannotgobelow(av, cv, negm)) continue;
    const float4 h = splat(0.0f) - av / cv;
    best = lower(best, select(cv == splat(0.0f), splat(kLargestFloat), h), j);
    negm = splat(-best.value);
  }
  for (; j < to; j++) {
    if (c[j - from] == 0.0f) continue;
    const float h = 0.0f - a[j] / c[j - from];
    if (h < best.value) best = {h, j};
  }
  return best;
}

// The same over the entries first..last-1 of one technique's inputs in the
// index: product products[i] with coefficient coefficients[i], none 0.  The
// availabilities read go to gathered[i - first] on the way, for the update
// that follows.
lowest smallestheadroom(uncheckedview<const float, 0> a, uncheckedview<const int32_t, 0> products,
                        uncheckedview<const float, 0> coefficients, int64_t first, int64_t last,
                        float* gathered, lowest best) {
  float4 negm = splat(-best.value);
  int64_t i = first;
  for (; i + 4 <= last; i += 4) {
    const float4 av{a[products[i]], a[products[i + 1]], a[products[i + 2]], a[products[i + 3]]};
    store4(gathered + (i - first), av);
    const float4 cv = load4(&coefficients[i]);
    if (best.value >= 0.0f && cannotgobelow(av, cv, negm)) continue;
    best = lower(best, splat(0.0f) - av / cv, i);
    negm = splat(-best.value);
  }
  for (; i < last; i++) {
    gathered[i - first] = a[products[i]];
    const float h = 0.0f - gathered[i - first] / coefficients[i];
    if (h < best.value) best = {h, i};
  }
  return best;
}

// One pass of a raise over the entries first..last-1 of one technique's
// inputs, taking `increment` from them on the guess that no headroom is
// strictly below m (> 0), the headroom of the input that was scarcest at
// the technique's last raise: a group of four whose headrooms the bound
// cannot place at m or above is divided, as the search divides it.  Each
// availability goes to gathered[i - first] as it is read and is then
// updated as raisetechnique updates it.  Returns -1 when it has raised, or
// else the first entry of the group in which some headroom is below m after
// all, having put back every availability it updated: every headroom before
// that entry is m or above, and its availability is in gathered.
template <bool uses>
int64_t raisealongside(uncheckedview<float, 0> a, uncheckedview<const int32_t, 0> products,
                       uncheckedview<const float, 0> coefficients, int64_t first, int64_t last,
                       float* gathered, float m, float increment) {
  const float4 negm = splat(-m), by = splat(increment);
  int64_t i = first;
  for (; i + 4 <= last; i += 4) {
    const int32_t p0 = products[i], p1 = products[i + 1], p2 = products[i + 2],
                  p3 = products[i + 3];
    const float4 av{a[p0], a[p1], a[p2], a[p3]};
    store4(gathered + (i - first), av);
    const float4 cv = load4(&coefficients[i]);
    if (!cannotgobelow<uses>(av, cv, negm) && lanemask((splat(0.0f) - av / cv) < splat(m)) != 0) {
      break;
    }
    const float4 sum = cv * by + av;
    a[p0] = sum[0];
    a[p1] = sum[1];
    a[p2] = sum[2];
    a[p3] = sum[3];
  }
  if (i + 4 <= last) {
    for (int64_t k = first; k < i; k++) a[products[k]] = gathered[k - first];
    return i;
  }
  for (; i < last; i++) {
    gathered[i - first] = a[products[i]];
    if (0.0f - gathered[i - first] / coefficients[i] < m) {
      for (int64_t k = first; k < i; k++) a[products[k]] = gathered[k - first];
      return i;
    }
    a[products[i]] = coefficients[i] * increment + gathered[i - first];
  }
  return -1;
}

// The same for a technique swept over runs: the products from[s]..to[s]-1
// of the runs s in runs..endruns-1, coefficients coefficients[base[s] + j -
// from[s]] (zero ones among them), the availabilities read going to `saved`
// in the order met.  A group of four whose bound fails is divided, and only
// its lanes with a coefficient other than 0 count (the others' headroom is
// the caller's cap, as in smallestheadroom).  Each group is then updated as
// raisetechnique updates the runs, zeros included.  Returns true when it has
// raised, or false having put back every availability it updated.
template <bool uses>
bool sweepalongside(uncheckedview<float, 0> a, const float* coefficients,
                    uncheckedview<const int64_t, 0> base, uncheckedview<const int32_t, 0> from,
                    uncheckedview<const int32_t, 0> to, int64_t runs, int64_t endruns,
                    float* saved, float m, float increment) {
  const float4 negm = splat(-m), by = splat(increment);
  float* const at = &a[0];
  int64_t k = 0;
  bool raised = true;
  for (int64_t s = runs; raised && s < endruns; s++) {
    const float* c = coefficients + base[s];  // c[0] is product from[s]
    const int64_t f = from[s];
    int64_t j = f;
    for (; j + 4 <= to[s]; j += 4, k += 4) {
      const float4 av = load4(at + j), cv = load4(c + (j - f));
      store4(saved + k, av);
      if (!cannotgobelow<uses>(av, cv, negm) &&
          lanemask(((splat(0.0f) - av / cv) < splat(m)) & (cv != splat(0.0f))) != 0) {
        raised = false;
        break;
      }
      store4(at + j, cv * by + av);
    }
    for (; raised && j < to[s]; j++, k++) {
      saved[k] = a[j];
      if (c[j - f] != 0.0f && 0.0f - saved[k] / c[j - f] < m) {
        raised = false;
        break;
      }
      a[j] = c[j - f] * increment + saved[k];
    }
  }
  if (raised) return true;
  // Every entry before the k-th was updated: put them back, runs in order.
  int64_t back = 0;
  for (int64_t s = runs; back < k; s++) {
    for (int64_t j = from[s]; j < to[s] && back < k; j++, back++) a[j] = saved[back];
  }
  return false;
}

// The greatest of the values value[users[i]], i in first..last-1, by a
// strict test from -kLargestFloat, and a range at..end-1 outside which no
// user has it: from the first that has it, or `first` when it is
// -kLargestFloat itself, which no user passes, to one past the last that
// equals it.
struct bestusers {
  float value;
  int64_t at;
  int64_t end;
};

// Four users at a time, each lane keeping its own greatest value, where it
// first passed it (offset 0 while nothing has passed the start, so that
// users equal to the start value are looked for from `first`) and one past
// where it last met it; then the lanes, and the users left over in order.
// A strict test never takes NaN, so the greatest value and the first and
// last users equal to it (+0 and -0 alike) do not depend on how the users
// are split up.
bestusers findbestusers(uncheckedview<const float, 1> value,
                        uncheckedview<const int32_t, 0> users, int64_t first, int64_t last) {
  float4 greatest = splat(-kLargestFloat);
  int4 at = splat(int32_t{0});
  int4 end = splat(int32_t{0});
  int4 here{0, 1, 2, 3};
  int64_t i = first;
  for (; i + 4 <= last; i += 4) {
    const float4 v{value[users[i]], value[users[i + 1]], value[users[i + 2]],
                   value[users[i + 3]]};
    const int4 above = v > greatest;
    greatest = select(above, v, greatest);
    at = select(above, here, at);
    here += 4;
    end = select(v == greatest, here - 3, end);
  }
  bestusers best{-kLargestFloat, last, first};
  for (int l = 0; l < 4; l++) {
    if (greatest[l] > best.value) best.value = greatest[l];
  }
  for (int l = 0; l < 4; l++) {
    if (greatest[l] != best.value) continue;
    if (first + at[l] < best.at) best.at = first + at[l];
    if (first + end[l] > best.end) best.end = first + end[l];
  }
  for (; i < last; i++) {
    const float v = value[users[i]];
    if (v > best.value) {
      best = {v, i, i + 1};
    } else if (v == best.value) {
      if (i < best.at) best.at = i;
      best.end = i + 1;
    }
  }
  return best;
}

// The products a redistribution comes to next, looked at ahead of it so
// that what their raises read is on its way from memory meanwhile.  Which
// users of a product are the best depends only on the technique values,
// which a redistribution does not change, so the best users found ahead are
// those found in turn; only whether a product is handed out at all depends
// on the raises before it, and that is still decided in turn.  The rest is
// prefetching, which changes no value.  Product q goes through four stages,
// kAhead, 3/4, 1/2 and 1/4 of that many products before its turn: its users'
// values are fetched; its best users are found and the first one's
// bookkeeping fetched; that technique's list of inputs is fetched; and the
// availabilities of those inputs.  Products with a bitmap of their users are
// left to their turn (raiserankedusers keeps state from one to the next),
// and so are techniques swept over runs.  With a second thread finding the
// best users (findusersahead), the first two stages take what it found
// when it is there, and find it as above when not.
class lookahead {
 public:
  // `ahead` and `found`: what a second thread finds, or null without one.
  explicit lookahead(const runstate& run, const std::atomic<int64_t>* ahead = nullptr,
                     const runstate::foundusers* found = nullptr)
      : ahead_(ahead),
        foundahead_(found),
        n_(run.K() + 1),
        value_(run.techniquevalues.unchecked<1>()),
        a_(run.availability.data()),
        x_(run.intensities.data()),
        ustart_(run.index.userstart.unchecked<0>()),
        u_(run.index.users.unchecked<0>()),
        bitsat_(run.index.userbitsat.unchecked<0>()),
        books_(run.raisebooks.unchecked<1>()),
        products_(run.index.inputproducts.data()),
        coefficients_(run.index.inputcoefficients.data()) {
    for (int64_t q = 0; q < kAhead && q < n_; q++) slots_[q & kMask].found = false;
  }

  // Moves the stages on as product k's turn comes.
  void advance(int64_t k) {
    if (k + kAhead < n_) fetchvalues(k + kAhead);
    if (k + kAhead * 3 / 4 < n_) findbest(k + kAhead * 3 / 4);
    if (k + kAhead / 2 < n_) fetchinputs(k + kAhead / 2);
    if (k + kAhead / 4 < n_) fetchavailabilities(k + kAhead / 4);
  }
  // Whether product k's best users were found ahead, and what they are.
  bool found(int64_t k) const { return slots_[k & kMask].found; }
  bestusers best(int64_t k) const { return slots_[k & kMask].best; }

 private:
  static constexpr int64_t kAhead = 16;
  static constexpr int64_t kMask = 31;  // the slots outnumber kAhead
  struct slot {
    bestusers best;
    int32_t technique;  // the first best user, or -1
    bool found;
  };

  bool lookedat(int64_t q) const { return a_[q] > 0.0f && bitsat_[q] < 0; }
  // Whether the second thread has found product q's best users.
  bool foundbyother(int64_t q) {
    if (foundahead_ == nullptr) return false;
    if (q >= ready_) ready_ = ahead_->load(std::memory_order_acquire);
    return q < ready_;
  }
  void fetchvalues(int64_t q) {
    slots_[q & kMask].found = false;
    if (!lookedat(q) || foundbyother(q)) return;
    for (int64_t i = ustart_[q]; i < ustart_[q + 1]; i++) prefetchread(&value_[u_[i]]);
  }
  void findbest(int64_t q) {
    slot& s = slots_[q & kMask];
    s.technique = -1;
    if (!lookedat(q)) return;
    if (foundbyother(q)) {
      const runstate::foundusers f = foundahead_[q];
      const int64_t first = ustart_[q];
      s.best = {f.value, first + f.at, first + f.end};
    } else {
      s.best = findbestusers(value_, u_, ustart_[q], ustart_[q + 1]);
    }
    s.found = true;
    if (s.best.at >= s.best.end) return;
    const int32_t t = u_[s.best.at];
    s.technique = t;
    prefetchread(&books_[t]);
    prefetchwrite(&x_[t - 1]);
  }
  void fetchinputs(int64_t q) {
    const slot& s = slots_[q & kMask];
    if (!s.found || s.technique < 0) return;
    const runstate::raisebook& b = books_[s.technique];
    if (b.dense || b.last <= b.first) return;  // swept over runs, or no inputs
    prefetchread(products_ + b.first);
    prefetchread(products_ + b.last - 1);
    prefetchread(coefficients_ + b.first);
    prefetchread(coefficients_ + b.last - 1);
    if (b.scarceproduct >= 0) prefetchread(a_ + b.scarceproduct);
  }
  void fetchavailabilities(int64_t q) {
    const slot& s = slots_[q & kMask];
    if (!s.found || s.technique < 0) return;
    const runstate::raisebook& b = books_[s.technique];
    if (b.dense) return;
    for (int64_t i = b.first; i < b.last; i++) prefetchwrite(a_ + products_[i]);
  }

  const std::atomic<int64_t>* const ahead_;
  const runstate::foundusers* const foundahead_;
  int64_t ready_ = 0;  // what ahead_ last said
  const int64_t n_;
  const uncheckedview<const float, 1> value_;
  const float* const a_;
  const float* const x_;
  const uncheckedview<const int64_t, 0> ustart_;
  const uncheckedview<const int32_t, 0> u_;
  const uncheckedview<const int64_t, 0> bitsat_;
  const uncheckedview<const runstate::raisebook, 1> books_;
  const int32_t* const products_;
  const float* const coefficients_;
  slot slots_[kMask + 1];
};

// The second thread of a redistribution: the best users of every product
// without a bitmap of its users, as findbestusers gives them, products
// upwards into run.foundahead; `ready` tells, block by block, up to which
// product they are found.  It reads only the technique values and the
// index, which the redistribution does not change, so it may run beside
// the raises; it stops early once `done` is set.
void findusersahead(runstate& run, std::atomic<int64_t>& ready, const std::atomic<bool>& done) {
  constexpr int64_t kBlock = 256;
  const int64_t n = run.K() + 1;
  const auto value = run.techniquevalues.unchecked<1>();
  const auto ustart = run.index.userstart.unchecked<0>();
  const auto u = run.index.users.unchecked<0>();
  const auto bitsat = run.index.userbitsat.unchecked<0>();
  runstate::foundusers* found = run.foundahead.data();
  for (int64_t from = 0; from < n && !done.load(std::memory_order_relaxed); from += kBlock) {
    const int64_t to = std::min(n, from + kBlock);
    for (int64_t q = from; q < to; q++) {
      if (bitsat[q] >= 0) continue;
      const int64_t first = ustart[q];
      const bestusers best = findbestusers(value, u, first, ustart[q + 1]);
      found[q] = {best.value, static_cast<int32_t>(best.at - first),
                  static_cast<int32_t>(best.end - first)};
    }
    ready.store(to, std::memory_order_release);
  }
}

}  // namespace

void runstate::computetechniquevalues() {
  const int64_t n = K() + 1;
  const auto m = multipliers.unchecked<0>();
  const bool finite = everyrange(0, n, [&](int64_t from, int64_t to) {
    bool all = true;
    for (int64_t j = from; j < to; j++) all = all && std::isfinite(m[j]);
    return all;
  });

  const auto value = techniquevalues.unchecked<1>();
  const auto ostart = index.outputstart.unchecked<1>();
  const auto oproducts = index.outputproducts.unchecked<0>();
  const auto ocoefficients = index.outputcoefficients.unchecked<0>();
  // Techniques from..to-1, each summed products upwards from 0, as the
  // plain form sums outputvalues.
  auto sum = [&](int64_t from, int64_t to) {
    for (int64_t t = from; t < to; t++) {
      float sum = 0.0f;
      for (int64_t i = ostart[t]; i < ostart[t + 1]; i++) {
        sum = sum + ocoefficients[i] * m[oproducts[i]];
      }
      value[t] = sum;
    }
  };
  if (!finite) {
    for (int64_t t = 1; t <= T(); t++) {
      float sum = 0.0f;
      const float* o = wholerow(t, 0);
      for (int64_t j = 0; j < n; j++) sum = sum + o[j] * m[j];
      value[t] = sum;
    }
  } else if (parts() == 1) {
    sum(1, T() + 1);
  } else {
    // Each value is its own sum: the threads take pieces of techniques.
    sharepieces(1, T() + 1, piece, sum);
  }
}

// The plain form spends T x (K + 1) on every product with spare stock.  This
// one differs in four places, each giving the same bits:
//  - A technique's output value does not depend on the product being handed
//    out, so it is summed once per call, over the technique's non-zero
//    outputs only.  A term left out is a zero output times a finite
//    multiplier, a zero; with a non-finite multiplier somewhere every sum
//    runs over all products instead.  The sum can then differ from the
//    plain one only in the sign of a zero, and values are only compared.
//  - The best value is the greatest value among the product's users, and 0
//    as well when some technique does not use the product (its entry in
//    consumervalues is 0).  Ties and NaN do not depend on the scan order:
//    a strict test never takes NaN, and equal values are only compared for
//    equality.  When the best value is 0 and there are non-users, every
//    technique whose entry is 0 is raised, users and non-users in turn.
//  - raisetechnique walks only the runs or the list of the raised
//    technique's inputs.
//  - A product with a bitmap of its users (mapusers) may find its best
//    users through the techniques ranked by value, highest first and NaN
//    left out (rankbyvalue).  The first user met has the greatest value of
//    any user that is not NaN, which is the scan's best value, and the tied
//    users are the users ranked with that value, upwards, in the order the
//    scan raises them.  This holds when that value is above 0, so that no
//    non-user's 0 comes into it; otherwise, or when the search would take
//    more steps than the product has users, the scan finds them
//    (raiserankedusers).
void runstate::redistributeresources() {
  const int64_t n = K() + 1;
  lastredistribution = {};
  if (plainforms || availability.lo() != 0 || availability.size() != n ||
      resources.lo() != 0 || resources.size() != n || multipliers.lo() != 0 ||
      multipliers.size() != n) {
    handout.recording = false;
    return redistributeresourcesplain();
  }
  computetechniquevalues();
  const auto value = techniquevalues.unchecked<1>();
  getavailability();
  lastredistribution = {availabilityisbounded(), 0, true};
  bool ranked = false;  // made by the first product that looks through it

  const auto a = availability.unchecked<0>();
  const auto ustart = index.userstart.unchecked<0>();
  const auto u = index.users.unchecked<0>();
  const auto bitsat = index.userbitsat.unchecked<0>();
  // Products upwards: each raise lowers the availabilities that the later
  // products see.
  auto handoutall = [&](lookahead& ahead) {
    for (int64_t k = 0; k < n; k++) {
      ahead.advance(k);
      if (!(a[k] > 0.0f)) continue;
      if (handout.recording) handout.beginproduct(k);
      const int64_t first = ustart[k], last = ustart[k + 1];
      if (bitsat[k] >= 0 && raiserankedusers(k, last - first, ranked)) continue;
      const bestusers best =
          ahead.found(k) ? ahead.best(k) : findbestusers(value, u, first, last);
      float bestvalue = best.value;
      const bool nonusers = last - first < T();
      if (nonusers && 0.0f > bestvalue) bestvalue = 0.0f;

      if (nonusers && bestvalue == 0.0f) {
        handout.recording = false;  // raises non-users: not a record to keep
        // Techniques upwards; the users list is walked alongside.
        int64_t i = first;
        for (int64_t t = 1; t <= T(); t++) {
          float consumervalue = 0.0f;
          const bool user = i < last && u[i] == t;
          if (user) {
            consumervalue = value[t];
            i++;
          }
          if (consumervalue == bestvalue) {
            if (!user) lastredistribution.usersonly = false;
            raisetechnique(t);
          }
        }
      } else {
        // Here bestvalue is the users' best: its tied users upwards.  The
        // first is the user at best.at when some user passed the start
        // value, and its value need not be read again.
        int64_t i = best.at;
        if (i < best.end && bestvalue > -kLargestFloat) raisetechnique(u[i++]);
        for (; i < best.end; i++) {
          if (value[u[i]] == bestvalue) raisetechnique(u[i]);
        }
      }
    }
  };
  if (parts() == 1) {
    lookahead ahead(*this);
    return handoutall(ahead);
  }
  // The best users are found on a second thread meanwhile; the hand-out
  // stays on this one.  An exception ends the hand-out and is thrown once
  // the other thread has stopped.
  std::atomic<int64_t> ready{0};
  std::atomic<bool> done{false};
  std::exception_ptr failed;
  pool->run([&](int p) {
    if (p == 1) return findusersahead(*this, ready, done);
    if (p != 0) return;
    try {
      lookahead ahead(*this, &ready, foundahead.data());
      handoutall(ahead);
    } catch (...) {
      failed = std::current_exception();
    }
    done.store(true, std::memory_order_relaxed);
  });
  if (failed) std::rethrow_exception(failed);
}

bool runstate::raiserankedusers(int64_t k, int64_t users, bool& ranked) {
  uint8_t& wait = rankwait.unchecked<0>()[k];
  uint8_t& misses = rankmisses.unchecked<0>()[k];
  if (wait > 0) {
    wait--;
    return false;
  }
  if (!ranked) rankbyvalue();
  ranked = true;
  const auto value = techniquevalues.unchecked<1>();
  const int32_t* order = valueorder.data();
  const int32_t* runend = valuerunend.data();
  const uint64_t* bits = index.userbits.data() + index.userbitsat.unchecked<0>()[k];
  auto uses = [bits](uint32_t t) { return ((bits[t >> 6] >> (t & 63)) & 1) != 0; };
  const int64_t budget = std::min(users, rankedtechniques);
  int64_t s = 0;
  while (s < budget && !uses(order[s])) s++;
  if (s < budget && value[order[s]] > 0.0f && runend[s] - s <= users) {
    misses = 0;
    for (const int64_t end = runend[s]; s < end; s++) {
      if (uses(order[s])) raisetechnique(order[s]);
    }
    return true;
  }
  // Where the ranking did not serve, it is tried again only after a wait
  // that doubles with every miss in a row.
  if (misses < kMostRankMisses) misses++;
  wait = static_cast<uint8_t>((1 << misses) - 1);
  return false;
}

// The smallest headroom is found without writing the headroom array, four
// quotients at a time.  It is the same whichever way it is scanned: no
// headroom is -0 (0 - x is +0 for x = ±0), a strict test never takes NaN,
// and equal non-zero floats are equal bits.  Each lane of a float4 is
// computed exactly as the scalar expression is, so a group of four may be
// taken into the running minimum together, or passed over when none of its
// lanes can go below it, and one headroom taken twice (first, then again in
// its place), and the minimum is the same.
//
// Every input a use (c < 0) and finite, and no availability below 0: then
// no headroom is below +0 (0 - a / c is +0 or above for a >= 0, NaN for a
// NaN, and the rest have the cap), and a zero availability gives +0.  So
// when the product that was scarcest at t's last raise has an availability
// of ±0, the smallest headroom is +0, found at that product, and the
// increment is +0, which changes no availability but the sign of a zero
// (see the update below): the raise needs no scan.  No raise takes an
// availability below 0 then, so the condition holds from getavailability to
// the end of the redistribution.  For an input with x = a / |c| exactly and
// q = fl(x), the smallest headroom m is at most q and the increment fl(m / 2)
// at most fl(q / 2), which is at most x: both roundings err by at most half
// an ulp of q, so fl(q / 2) <= x / 2 + 3/4 ulp(q) <= x once x >= 3/2 ulp(q),
// which holds unless q is 0 or 2^-149, and fl(2^-150) is 0.  (For q = +inf,
// m is at most kLargestFloat, and fl(m / 2) below x.)  So |c| x increment
// <= a exactly, its rounding too, and a less it is >= 0, rounded or not.
// A zero coefficient adds 0 x increment, +0; an infinite or NaN
// availability stays what it is or turns NaN.
//
// A listed technique whose input that was scarcest at its last raise has a
// headroom m above 0 is raised in one pass on the guess that m is the
// smallest (raisealongside): the pass takes each group's availabilities
// and, once no headroom of the group is found below m by the bound or by
// dividing, updates them with the increment m gives.  When every group
// passes, the search would have found m, there, as the smallest (a strict
// test keeps the first), so the increment and every update are the same;
// the products of one technique are distinct, so no update is read by a
// later group.  When a group fails, the pass puts back what it updated, and
// the search goes on from that group with m still the smallest (no group
// before it has a headroom below m), then the update as written.
void runstate::raisetechnique(int64_t t) {
  lastredistribution.raises++;
  if (handout.recording) handout.raised.push_back(static_cast<int32_t>(t));
  if (givesnothing(t)) {
    intensities[t] = intensities[t] + 0.0f;
    return;
  }
  const int64_t n = K() + 1;
  const auto a = availability.unchecked<0>();
  const auto products = index.inputproducts.unchecked<0>();
  const auto coefficients = index.inputcoefficients.unchecked<0>();
  raisebook& book = raisebooks.unchecked<1>()[t];
  const int64_t first = book.first, last = book.last;
  const bool dense = book.dense != 0;
  const int64_t runs = dense ? index.segmentstart.unchecked<1>()[t] : 0,
                endruns = dense ? index.segmentstart.unchecked<1>()[t + 1] : 0;
  const auto from = index.segmentfrom.unchecked<0>();
  const auto to = index.segmentto.unchecked<0>();
  const auto base = index.segmentbase.unchecked<0>();
  const float* swept = index.segmentcoefficients.data();

  // The input that was scarcest when t was last raised is likely to be so
  // again: its headroom, taken first, lets the bound pass over most groups.
  // Taken as the start only when below it, as the scan would take it.
  // Its product and coefficient are kept beside t, so that the headroom is
  // formed without reaching into t's inputs first.
  int32_t& scarce = book.scarcest;
  int32_t& scarcep = book.scarceproduct;
  float& scarcec = book.scarcecoefficient;
  float* gathered = this->gathered.data();
  lowest best{kLargestFloat, -1};
  if (scarce >= 0 && scarcec != 0.0f) {
    best = {0.0f - a[scarcep] / scarcec, dense ? scarce : first + scarce};
  }
  if (!(best.value < kLargestFloat)) best = {kLargestFloat, -1};
  const bool capped = last - first < n;
  // Where the search of a listed technique starts: the entries before it
  // are gathered and none has a headroom below the smallest so far.
  int64_t searchfrom = first;
  if (!dense && best.at >= 0 && best.value > 0.0f) {
    // The scarcest input is most often the same as at t's last raise: then
    // its headroom is the smallest, and one pass both proves that and
    // takes the increment.
    const float increment = raiseincrement(best.value, capped);
    if (std::isfinite(increment) && increment != 0.0f) {
      auto raise = index.negativeinputs ? raisealongside<true> : raisealongside<false>;
      searchfrom = raise(a, products, coefficients, first, last, gathered, best.value, increment);
      if (searchfrom < 0) {
        intensities[t] = intensities[t] + increment;
        return;
      }
    }
  }
  if (dense && best.at >= 0 && best.value > 0.0f) {
    // The same guess over the runs; when it fails, the search below starts
    // afresh from the same start value.
    const float increment = raiseincrement(best.value, capped);
    if (std::isfinite(increment) && increment != 0.0f) {
      auto raise = index.negativeinputs ? sweepalongside<true> : sweepalongside<false>;
      if (raise(a, swept, base, from, to, runs, endruns, gathered, best.value, increment)) {
        intensities[t] = intensities[t] + increment;
        return;
      }
    }
  }
  if (dense) {
    int64_t bestrun = -1;
    for (int64_t s = runs; s < endruns; s++) {
      const int64_t before = best.at;
      best = smallestheadroom(&a[0], swept + base[s], from[s], to[s], best);
      if (best.at != before) bestrun = s;
    }
    if (best.at >= 0) {
      scarce = static_cast<int32_t>(best.at);
      scarcep = scarce;
      // The coefficient of the guess's own product when it still stands.
      scarcec = bestrun >= 0 ? swept[base[bestrun] + scarce - from[bestrun]]
                             : coefficient(t, 1, scarce);
    }
  } else {
    best = smallestheadroom(a, products, coefficients, searchfrom, last,
                            gathered + (searchfrom - first), best);
    if (best.at >= 0) {
      scarce = static_cast<int32_t>(best.at - first);
      scarcep = products[best.at];
      scarcec = coefficients[best.at];
    }
  }
  const float increment = raiseincrement(best.value, capped);
  intensities[t] = intensities[t] + increment;
  // A zero coefficient times a finite increment adds a zero: only the runs
  // or the list of inputs are walked unless the increment is infinite, and
  // none when the increment is itself a zero and every input finite.
  if (!std::isfinite(increment)) {
    const float* c = wholerow(t, 1);
    for (int64_t j = 0; j < n; j++) a[j] = c[j] * increment + a[j];
  } else if (increment == 0.0f && index.finiteinputs) {
    return;
  } else if (dense) {
    for (int64_t s = runs; s < endruns; s++) {
      const float* c = swept + base[s];  // c[0] is product from[s]
      for (int64_t j = from[s]; j < to[s]; j++) a[j] = c[j - from[s]] * increment + a[j];
    }
  } else {
    // The availabilities as the search for the smallest headroom gathered
    // them: the products of one technique are distinct, so each is still
    // what it was until its own update.
    const float4 by = splat(increment);
    int64_t i = first;
    for (; i + 4 <= last; i += 4) {
      const float4 sum = load4(&coefficients[i]) * by + load4(gathered + (i - first));
      a[products[i]] = sum[0];
      a[products[i + 1]] = sum[1];
      a[products[i + 2]] = sum[2];
      a[products[i + 3]] = sum[3];
    }
    for (; i < last; i++) {
      a[products[i]] = coefficients[i] * increment + gathered[i - first];
    }
  }
}

void runstate::redistributeresourcesplain() {
  lastredistribution = {};
  if (outputvalues.size() != T()) outputvalues = array1<float>("outputvalues", 1, T());
  // Each technique's output value, products upwards: the same sum for every
  // product handed out below.
  for (int64_t t = 1; t <= T(); t++) {
    float value = 0.0f;
    for (int64_t j = 0; j <= K(); j++) {
      const float term = coefficient(t, 0, j) * multipliers[j];
      value = value + term;
    }
    outputvalues[t] = value;
  }
  getavailabilityplain();

  // Products upwards: each raise lowers the availabilities that the later
  // products see.
  for (int64_t k = 0; k <= K(); k++) {
    if (!(availability[k] > 0.0f)) continue;

    consumervalues.fill(0.0f);
    for (int64_t t = 1; t <= T(); t++) {
      if (coefficient(t, 1, k) < 0.0f) consumervalues[t] = outputvalues[t];
    }

    // Scanned downwards with a strict test; the value found is the same
    // either way, and all techniques that reach it are raised below.
    float bestvalue = -kLargestFloat;
    for (int64_t t = T(); t >= 1; t--) {
      if (consumervalues[t] > bestvalue) bestvalue = consumervalues[t];
    }

    // Tied techniques upwards, each seeing the availabilities left by the
    // ones before it.
    for (int64_t t = 1; t <= T(); t++) {
      if (!(consumervalues[t] == bestvalue)) continue;
      for (int64_t j = 0; j <= K(); j++) {
        float c = coefficient(t, 1, j);
        if (c == 0.0f) {
          headroom[j] = kHeadroomCap;
        } else {
          headroom[j] = 0.0f - availability[j] / c;
        }
      }
      // Scanned downwards; a NaN headroom never wins.
      float smallest = kLargestFloat;
      for (int64_t j = K(); j >= 0; j--) {
        if (headroom[j] < smallest) smallest = headroom[j];
      }
      float increment = smallest * kRaiseShare;
      intensities[t] = intensities[t] + increment;
      for (int64_t j = availability.lo(); j <= availability.hi(); j++) {
        float use = coefficient(t, 1, j) * increment;
        availability[j] = use + availability[j];
      }
    }
  }
}

}  // namespace ostrel
