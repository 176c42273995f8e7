// The working state of one optimisation run and the routines of the run.
//
// One runstate is one call of indexedmethod: it refers to the six arrays the
// run works on, owns the working arrays, and its methods are the routines of
// the run.  They take no arguments and share the state instead.
//
// Products are numbered 0..K, techniques 1..T.  Every formula is evaluated in
// single precision in the order its routine writes it, and every running sum,
// minimum and maximum keeps its scan direction: both decide rounding and ties,
// and a faster form of any routine must give the same bits.
#ifndef OSTREL_OSTREL_RUNSTATE_H_
#define OSTREL_OSTREL_RUNSTATE_H_

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "common/checkedarray.h"
#include "common/workerpool.h"
#include "ostrel/randomgenerator.h"
#include "ostrel/techniqueindex.h"
#include "ostrel/ostrel.h"

namespace ostrel {

// Start of the maximum searches over gains and mpp values, and what mpp and
// marginalgain return for a technique that does not touch the product.
constexpr float kSentinelLow = -2147483648.0f;
// Start of the search for the lowest target total.
constexpr float kSentinelHigh = 2147483648.0f;
// Start of the minimum and maximum searches over availabilities.
constexpr float kLargestFloat = std::numeric_limits<float>::max();
// Headroom of a product the raised technique does not use: just below the
// largest finite float, so any real headroom wins the minimum.
constexpr float kHeadroomCap = 3.4e38f;
// Step size at the start of the initial search and of the main loop.
constexpr float kStartStepsize = 0.1f;
// Decay of the step size per attempt of the initial search and per step of
// elvardsoptimiser.
constexpr float kStepsizeDecay = 0.99f;
// The main loop ends once the step size is below this.
constexpr double kSmallestStepsize = 0.001;
// The main loop makes at most this many steps plus one.
constexpr int64_t kMostSteps = 500;
// The initial search may make this many attempts per technique.
constexpr double kAttemptsPerTechnique = 10000.0;
// A product is equated when its total lies strictly within this of the
// lowest target total.
constexpr double kEquatedWithin = 0.001;
// Share of a product's current use that marginalgain moves.
constexpr float kMarginalShare = 0.001f;

class runstate {
 public:
  // Refers to the arrays of the run; allocates nothing yet.
  runstate(array1<int64_t>& outputindex, model& techniques,
           array1<float>& targets, array1<float>& resources,
           array1<float>& multipliers, array1<float>& intensities);

  // The whole run: claims the working arrays, runs initialsearch and
  // mainloop, scales the plan to the scarcest stock and frees the arrays.
  // Throws initialsearchfailed when no initial multipliers are found.
  void indexedmethod();

  // Creates the working arrays and sets firstinput.
  void claimheapspace();
  // Releases the working arrays.
  void freeheapspace();
  // The lowest product with a strictly positive entry in the input layer of
  // some technique; K when there is none.
  int64_t findfirstinput() const;

  // The routines below use the working arrays.
  // REQUIRES: claimheapspace has run (indexedmethod calls it first).

  // Attempts until every product with a positive target has a positive
  // total, raising the starved products' multipliers between attempts.
  // Throws initialsearchfailed(trys) once trys exceeds 10000 x T.
  void initialsearch();
  // One attempt of initialsearch: hands out the stocks under the current
  // multipliers and sets resolved, or raises the starved multipliers.
  void initialattempt();
  // Multiplies the multiplier of every product with a positive target and a
  // total not above 0 by raisefactor, one draw of `random` each, products
  // upwards; returns whether there was any.
  bool raisestarvedmultipliers();
  // The factor a starved multiplier is raised by for the low three bits
  // (0..7) of a draw.
  static float raisefactor(float stepsize, int draw);
  // Whether raisefactor is exactly 1 for every draw at this step size.
  static bool raisesnothing(float stepsize);
  // The products with a target above 0 that are no technique's product,
  // upwards.
  std::vector<int64_t> targetswithoutmaker() const;
  // Steps of the inner optimiser until the positive-target products are
  // equated, more than 500 steps have run or the step size is below 0.001.
  void mainloop();
  // How many products have a target above 0.
  int64_t numpostargets() const;
  // What the run knows at its end: steps, stop, and the equated products
  // among those with a target above 0.  REQUIRES: mainloop has run; the
  // arrays the run refers to still exist.
  runresult result() const;
  // True when some product has a target above 0 and a total not above 0.
  bool somepositivetargetsstillzero() const;
  // Those products, upwards: what initialsearchfailed reports.
  std::vector<int64_t> starvedproducts() const;

  // Sets totals from the intensities and marks the equated products.
  // REQUIRES: claimheapspace has run.
  void computetotalsetc();

  // Sets availability to the stocks less what the plan consumes, and
  // availabilitynotnegative.
  void getavailability();
  // The same without availabilitynotnegative: the sum alone.
  void sumavailability();
  // Hands the spare stock of every product to its most valuable users.
  void redistributeresources();
  // The same two routines written out over every coefficient.  The forms
  // above walk only the non-zero coefficients and give the same intensities
  // bit for bit and an availability that differs at most in the sign of a
  // zero (which no later step can see).  They keep their technique values
  // and headrooms to themselves: headroom and consumervalues are the plain
  // form's working arrays only.
  void getavailabilityplain();
  // getavailability summed product by product over the index's columns,
  // which is faster when most techniques are walked as lists (see
  // techniqueindex::productmajor).
  void getavailabilitybyproduct();
  void redistributeresourcesplain();
  // Sets techniquevalues[t] to the value of technique t's outputs at the
  // multipliers, products upwards, as redistributeresources sums them.
  void computetechniquevalues();
  // In an attempt of the initial search whose raise factors are all exactly
  // 1: gives intensities, availability and what rescaleafterredistribution
  // reads the values redistributeresources would give them, from the kept
  // record of an earlier such attempt, when it is certain that every product
  // would be handed out to the same techniques.  Returns false, having
  // changed nothing but techniquevalues, when it is not.
  bool reusehandout();
  // Ends the record redistributeresources made while handout.recording:
  // keeps it for reusehandout when it can serve, or drops it.
  void keephandout();
  // Ranks the techniques by techniquevalues for redistributeresources: sets
  // rankedtechniques, valueorder and valuerunend.
  void rankbyvalue();
  // Raises the best users of product k, which has a bitmap of its `users`
  // users, as redistributeresources does, when a search through the
  // techniques ranked by value finds them; `ranked` says whether the
  // ranking is made for this redistribution, and is set once it is.
  // Returns false, having raised nothing, when the search gives way to the
  // scan of the product's users: it gives way without looking for a while
  // after it has given way before.
  bool raiserankedusers(int64_t k, int64_t users, bool& ranked);
  // Raises technique t by half of what its scarcest input allows, as
  // redistributeresources does for each best user.
  void raisetechnique(int64_t t);
  // True when raising t gives it +0 and changes no availability, as
  // raisetechnique finds without a scan: every input a use and finite, no
  // availability below 0 since getavailability, and nothing left of the
  // product that was scarcest at t's last raise.
  // REQUIRES: 1 <= t <= T; availability changed since getavailability only
  // by raisetechnique.
  bool givesnothing(int64_t t) const {
    const int32_t product = raisebooks.unchecked<1>()[t].scarceproduct;
    return product >= 0 && availabilitynotnegative && index.negativeinputs &&
           index.finiteinputs && availability.unchecked<0>()[product] == 0.0f;
  }
  // Scales every intensity so that the scarcest stock is used up exactly.
  void rescaleall();
  // The same, right after redistributeresources, the intensities as it left
  // them: the availability the raises kept up to date tells which products
  // can be the scarcest, and only those are summed.  It then leaves
  // availability as the raises left it, but for the products summed.  Where
  // that cannot be certain, it is rescaleall.
  void rescaleafterredistribution();
  // True when the availability just summed bounds what the raises after it
  // can make of it, as rescaleafterredistribution needs: every input a use
  // and finite, every stock finite, every intensity finite and 0 or above,
  // and no availability below 0.  REQUIRES: getavailability has just run.
  bool availabilityisbounded() const;

  // One step of the second optimiser.
  void elvardsoptimiser();
  // Lowers the multipliers of the products not equated, then renormalises.
  void lowernonequatedmultipliers();
  // Lowers the intensities of the techniques whose product is not equated.
  void lowernonequatedintensities();
  // Divides every multiplier by the mean of the multipliers.
  void renormalisemultipliers();
  // Whether the three above may share their loops among threads: the
  // arrays they walk have the run's sizes.
  bool sizedforranges() const;

  // One step of the first optimiser.
  void ostrelsoptimiser();
  // The product whose marginal gain in an equated-product technique is
  // highest, that technique in `technique`; firstinput and 1 when none.
  int64_t findscoop(int64_t& technique);
  // The technique from whose intensity the step of the first optimiser
  // takes what it adds to the donor's: techniques upwards, the last whose
  // equated[outputindex[t]] x mpp(t, j) is above the mpp last kept (from
  // kSentinelLow); technique 1 when none.
  int64_t findrecipient(int64_t j);
  // The technique that consumes product j and whose output is worth most per
  // unit of j; technique 1 when no value is above 0.
  int64_t mostproductivetechniquefor(int64_t j) const;
  // The same three written out over every technique with mpp and
  // marginalgain.  The forms above walk only the techniques with a non-zero
  // input of the product and give the same results; they read the technique
  // table through the technique index and mainoutputs, so they REQUIRE that
  // the table has not changed since claimheapspace.
  int64_t findscoopplain(int64_t& technique);
  int64_t findrecipientplain(int64_t j) const;
  int64_t mostproductivetechniqueforplain(int64_t j) const;
  // Output of t's product per unit of its coefficient for j; kSentinelLow
  // when that coefficient is 0.
  float mpp(int64_t t, int64_t j) const;
  // Value won by t absorbing a thousandth of the use of j, less a thousandth
  // of the output value of every user of j; kSentinelLow when t has no
  // coefficient for j.
  float marginalgain(int64_t t, int64_t j) const;

  // Highest product index K and technique count T of the technique table.
  int64_t K() const { return techniques.K(); }
  int64_t T() const { return techniques.T(); }

  // Technique t's coefficient of product j in the input layer (1, negated)
  // or the output layer (0), as the model holds it, or the rescaled zero
  // of j (scaledzeros) where it holds none: what the plain forms read.
  float coefficient(int64_t t, int layer, int64_t j) const;
  // Writes technique t's whole input (1) or output (0) layer, as
  // coefficient gives it, into rowscratch and returns it: for the sweeps
  // that take every product, zeros included.  REQUIRES: claimheapspace has
  // run.
  const float* wholerow(int64_t t, int layer);

  // The arrays of the run.
  array1<int64_t>& outputindex;  // [1..T] each technique's product
  model& techniques;             // outputs and negated inputs, rescaled
  array1<float>& targets;        // [0..K] relative targets; only signs count
  array1<float>& resources;      // [0..K] stocks
  array1<float>& multipliers;    // [0..K] valuations
  array1<float>& intensities;    // [1..T] the plan

  // Working arrays, made by claimheapspace.
  array1<float> headroom;        // [0..K] redistributeresourcesplain
  array1<float> outputvalues;    // [1..T] redistributeresourcesplain: each technique's output value
  array1<float> rowscratch;      // [0..K] wholerow
  array1<float> availability;    // bounds of resources: stock left
  array1<float> consumervalues;  // [1..T] redistributeresourcesplain
  array1<float> totals;          // [0..K] output of each product
  array1<float> equated;         // [0..K] 1.0 equated, else 0.0

  // Where the technique table's non-zero coefficients are, made by
  // claimheapspace from the table as the run sees it, rescaling done.
  techniqueindex index;
  array1<float> techniquevalues;  // [1..T] each technique's output value, per redistribution
  array1<float> mainoutputs;      // [1..T] coefficient(t, 0, outputindex[t])
  // The techniques whose value is not NaN, highest value first and upwards
  // among equal values (+0 and -0 alike): valueorder[0..rankedtechniques - 1].
  // valuerunend[s] is one past the last position whose technique has the
  // value of valueorder[s].  rankkeys and the two spares are rankbyvalue's.
  array1<int32_t> valueorder;     // [0..T-1]
  array1<int32_t> valuerunend;    // [0..T-1]
  array1<uint32_t> rankkeys;      // [0..T-1]
  array1<uint32_t> sparekeys;     // [0..T-1]
  array1<int32_t> spareorder;     // [0..T-1]
  int64_t rankedtechniques = 0;
  // [0..K] per product with a bitmap of its users: how often in a row the
  // search through the ranking did not find its best users, and how many
  // more redistributions go by before it is tried again.
  array1<uint8_t> rankmisses;
  array1<uint8_t> rankwait;
  // [0..most inputs of a technique - 1, or the most products of its runs
  // if more] the availabilities of the inputs of the technique being
  // raised, as raisetechnique reads them.
  array1<float> gathered;
  // What a raise of technique t reads before its inputs, side by side so
  // that one cache line brings it all.
  struct raisebook {
    int64_t first;  // index.inputstart[t]
    int64_t last;   // index.inputstart[t + 1]
    // Where the smallest headroom was at t's last raise: a product when its
    // inputs are swept, an entry of its list counted from its first when
    // walked; -1 before its first raise.
    int32_t scarcest;
    // The product at scarcest and t's coefficient for it; -1 and 0 before
    // t's first raise.
    int32_t scarceproduct;
    float scarcecoefficient;
    int32_t dense;  // index.denseinputs(t)
  };
  array1<raisebook> raisebooks;  // [1..T]
  // True when getavailability found no availability below 0 (NaN is not
  // below 0).  With every input a use and finite, no raise takes one below
  // 0, so it stays true until availability is next set (see
  // raisetechnique).
  bool availabilitynotnegative = false;

  // Product j's non-zero inputs, techniques upwards: technique[i] with
  // coefficient[i] = coefficient(technique[i], 1, j), for i in 0..size-1.
  // The first optimiser's fast forms read the index only through columnof
  // and rowof.
  struct column {
    const int32_t* technique;
    const float* coefficient;
    int64_t size;
  };
  column columnof(int64_t j) const {
    const auto start = index.columnstart.unchecked<0>();
    const int64_t first = start[j];
    return {index.columntechniques.data() + first, index.columncoefficients.data() + first,
            start[j + 1] - first};
  }

  // Technique t's non-zero inputs, products upwards: product[i] with
  // coefficient[i] = coefficient(t, 1, product[i]), for i in 0..size-1.
  struct row {
    const int32_t* product;
    const float* coefficient;
    int64_t size;
  };
  row rowof(int64_t t) const {
    const auto start = index.inputstart.unchecked<1>();
    const int64_t first = start[t];
    return {index.inputproducts.data() + first, index.inputcoefficients.data() + first,
            start[t + 1] - first};
  }

  // findscoop's measures, kept from one call to the next.  A call forms
  // them afresh for the techniques whose intensity or multiplier has
  // changed since the last call and for the products those techniques use.
  // With o standing for outputindex[t]:
  struct scooptechnique {
    float intensity;   // intensities[t] and
    float multiplier;  // multipliers[o] that the measures below are for
    float main;        // coefficient(t, 0, o)
    float value;       // (main x multiplier) x intensity, as mostproductivetechniquefor forms it
    float loss;        // ((main x intensity) x kMarginalShare) x multiplier: t's loss term
  };
  struct scoopproduct {
    float step;    // the use of the product x kMarginalShare
    float loss;    // marginalgain's loss
    int32_t most;  // mostproductivetechniquefor
  };
  array1<scooptechnique> scooptechniques;  // [1..T]
  array1<scoopproduct> scoopproducts;      // [0..K]
  array1<uint8_t> scoopstale;              // [0..K] per call: 1 where a product's measures are to be formed
  // True when the kept measures hold for the intensities and multipliers
  // they record: after a call in which every intensity was finite.
  bool scoopmeasured = false;
  // [0..T] the highest technique s <= t whose product is not equated (0
  // when none), per findrecipient.
  array1<int32_t> lastnotequated;

  // Lets initialsearch end a search that cannot succeed once that is
  // certain, with the full loop's count; false runs every attempt (tests
  // compare the two).
  bool shortcuts = true;
  // What the last redistributeresources leaves for
  // rescaleafterredistribution: whether it started from an availability
  // summed at finite intensities of 0 or above, with every input a use and
  // finite, every stock finite and no availability below 0 (`bounded`), and
  // how many raises it made since that sum.
  // `usersonly` says that every raise was of a user of the product handed
  // out: then no technique was raised more often than it has inputs.
  struct redistributionrecord {
    bool bounded = false;
    int64_t raises = 0;
    bool usersonly = false;
  };
  redistributionrecord lastredistribution;
  // The input entries the last rescaleafterredistribution summed: every
  // one when it rescaled as rescaleall.
  int64_t rescaledentries = 0;
  // [0..K] rescaleafterredistribution's least possible ratio of each product.
  array1<double> leastratios;
  // [0..K] the inputs of product j's users, summed over its column: what
  // bounds the raises that reach j's availability in a redistribution
  // whose raises are all of users.
  array1<int64_t> userinputs;
  // Products with fewer users get no bitmap of them from claimheapspace
  // (see mapusers); tests lower it to send small models through the search
  // by rank.
  int64_t leastmappedusers = kLeastMappedUsers;
  // One attempt's hand-out of the stocks, kept for the attempts after it
  // while every raise factor is exactly 1: their multipliers then differ
  // from its own only by the renormalisations in between.
  struct handoutrecord {
    bool recording = false;  // redistributeresources records what it raises
    bool kept = false;       // the record below can serve reusehandout
    int64_t attempt = 0;     // trys in the attempt that made it
    // The products handed out, in order, and the techniques raised for
    // products[i]: raised[raisedstart[i]] .. raised[raisedstart[i + 1] - 1].
    std::vector<int32_t> products;
    std::vector<int64_t> raisedstart;
    std::vector<int32_t> raised;
    // Per products[i]: the value of the one technique raised over the
    // greatest value of the product's other users (+inf with none, 1 when
    // several were raised); bygap lists the i whose gap reusehandout may look
    // at (below 1.5 and a little), gaps upwards.
    std::vector<double> gap;
    std::vector<int32_t> bygap;
    // Four times what summing a technique's value may err by, relatively.
    double rounding = 0.0;
    // What the hand-out left.
    std::vector<float> intensities, availability;
    redistributionrecord last;
    bool notnegative = false;
    // How many attempts this record has served.  A record that served none
    // is a miss; after `misses` in a row, `wait` hand-outs go unrecorded
    // (2^misses - 1, misses at most kMostRecordMisses), since recording and
    // keeping a record costs about half a hand-out.
    int64_t served = 0;
    int misses = 0;
    int64_t wait = 0;
    void beginproduct(int64_t k) {
      raisedstart.push_back(static_cast<int64_t>(raised.size()));
      products.push_back(static_cast<int32_t>(k));
    }
  };
  handoutrecord handout;
  // False makes every attempt hand out the stocks itself (tests compare the
  // two); reusedhandouts counts the attempts reusehandout served.
  bool reusehandouts = true;
  int64_t reusedhandouts = 0;
  // Makes getavailability, redistributeresources, findscoop, findrecipient
  // and mostproductivetechniquefor run their plain forms, and
  // rescaleafterredistribution rescaleall (tests compare whole runs both
  // ways).
  bool plainforms = false;

  // [0..K] what a zero coefficient of product j is once the model is
  // rescaled (0 / its relative target); empty for +0.0 everywhere.  Set by
  // ostrelmethod before the run.
  array1<float> scaledzeros;

  // How many threads share the run's sums and look ahead of its
  // redistributions: 0 chooses by the model's size (defaultthreads), 1
  // keeps everything on the caller's thread.  Every sum is still formed by
  // one thread in its written order, so the plan is the same bytes for any
  // number.  Read by claimheapspace.
  int threads = 0;
  // Whether outputindex never goes down from one technique to the next, as
  // claimheapspace finds it: then each product's makers are adjacent.
  bool outputsupwards = false;
  // The threads beyond the caller's, made by claimheapspace; null with one.
  std::unique_ptr<workerpool> pool;
  int parts() const { return pool ? pool->parts() : 1; }
  // Calls part(lo, hi, p) for every p in 0..parts()-1, each on its own
  // thread: [from, to) cut into parts() ranges of about equal length, in
  // order.  REQUIRES: part does not throw.
  void shareranges(int64_t from, int64_t to,
                   const std::function<void(int64_t, int64_t, int)>& part) const;
  // Calls part(lo, hi) over [from, to) cut into pieces of `piece` (the last
  // one shorter), each piece once, the threads taking the next piece as
  // they come free: for work whose pieces are independent, so that a thread
  // the system holds back delays the others little.  REQUIRES: piece > 0;
  // part does not throw.
  void sharepieces(int64_t from, int64_t to, int64_t piece,
                   const std::function<void(int64_t, int64_t)>& part) const;
  // Whether part(lo, hi) holds for every range that shareranges cuts
  // [from, to) into: each range is tested, then the answers are and-ed.
  // REQUIRES: part does not throw.
  bool everyrange(int64_t from, int64_t to,
                  const std::function<bool(int64_t, int64_t)>& part) const;
  // The pieces of the availability sums and the technique values: a
  // multiple of 4; tests lower it so that small models are split too.
  int64_t piece = 16384;
  // [0..K] with a pool: each product's best users as findbestusers gives
  // them (their range counted from the product's first user), found during
  // a redistribution by a second thread ahead of the products' turns.
  struct foundusers {
    float value;
    int32_t at;
    int32_t end;
  };
  array1<foundusers> foundahead;

  // The run's pseudo-random numbers, from the start of their sequence.
  randomgenerator random;

  int64_t firstinput = 0;  // findscoop's default product
  int64_t trys = 0;        // attempts of initialsearch, then main loop steps
  stopreason stop = stopreason::equated;  // why mainloop ended
  int64_t equatedtargets = 0;  // products with a target above 0 equated when mainloop ended
  bool resolved = false;   // initialsearch found its multipliers
};

}  // namespace ostrel

#endif  // OSTREL_OSTREL_RUNSTATE_H_
