// The primal heuristics of the mixed-integer optimizer. Each heuristic is
// run on its own on small seeded problems (pure binary, general integer
// and mixed), and every point that became the incumbent is judged by the
// shared checker on the original problem: bounds, rows and integrality.
// Then whole runs with the heuristics switched by their parameters must
// agree with enumeration, and the adaptive neighbourhood of RINS and the
// point completion are checked on fixtures that show their rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cmio/heurfixture.h"
#include "cmio/include/heur.h"
#include "cmio/include/heurimpl.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/miotree.h"
#include "cmio/include/presolve.h"
#include "cmio/mioload.h"
#include "common/checker.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::boundkey;
using mioload::enumerate;
using mioload::load;
using mioload::Model;

// Binary knapsack with two capacity rows (maximized).
Model knapsack(uint32_t seed, int32_t n)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> w(5, 40), v(1, 60);
  Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  std::vector<double> a, b;
  double ta = 0, tb = 0;
  for (int32_t j = 0; j < n; ++j) {
    m.addvar(v(rng), 0, 1, true);
    a.push_back(w(rng));
    b.push_back(w(rng));
    ta += a.back();
    tb += b.back();
  }
  m.addrow(a, -inf, std::floor(ta / 2));
  m.addrow(b, -inf, std::floor(tb / 3));
  return m;
}

// Set covering: every element in at least one chosen set.
Model setcover(uint32_t seed, int32_t sets, int32_t elements)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> cost(1, 9), pick(0, sets - 1);
  Model m;
  for (int32_t j = 0; j < sets; ++j) m.addvar(cost(rng), 0, 1, true);
  for (int32_t e = 0; e < elements; ++e) {
    std::vector<double> a(sets, 0.0);
    for (int k = 0; k < 3; ++k) a[pick(rng)] = 1.0;
    m.addrow(a, 1.0, inf);
  }
  return m;
}

// General integers in [-3, 4] with an equality, a ranged row and a row
// that the all-zero point violates; a planted point keeps it feasible.
Model generalint(uint32_t seed)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> coef(-4, 4), val(-3, 4);
  Model m;
  const int32_t n = 6;
  std::vector<double> planted(n);
  for (int32_t j = 0; j < n; ++j) {
    m.addvar(coef(rng), -3, 4, true);
    planted[j] = val(rng);
  }
  for (int32_t r = 0; r < 3; ++r) {
    std::vector<double> a(n);
    double act = 0;
    for (int32_t j = 0; j < n; ++j) {
      a[j] = coef(rng);
      act += a[j] * planted[j];
    }
    if (r == 0)
      m.addrow(a, act, act);
    else if (r == 1)
      m.addrow(a, act - 3, act + 2);
    else
      m.addrow(a, act, inf);
  }
  return m;
}

// Integer and continuous variables: a fixed-charge flow (y_j binary opens
// capacity for x_j) with a demand row and a budget row.
Model fixedcharge(uint32_t seed, int32_t n)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> cap(3, 12), cost(1, 9), fixed(5, 30);
  Model m;
  std::vector<double> capacity(n);
  for (int32_t j = 0; j < n; ++j) m.addvar(cost(rng), 0, inf, false);  // flows x
  for (int32_t j = 0; j < n; ++j) m.addvar(fixed(rng), 0, 1, true);    // openings y
  double total = 0;
  for (int32_t j = 0; j < n; ++j) {
    capacity[j] = cap(rng);
    total += capacity[j];
    std::vector<double> a(2 * n, 0.0);
    a[j] = 1.0;
    a[n + j] = -capacity[j];
    m.addrow(a, -inf, 0.0);  // x_j <= cap_j y_j
  }
  std::vector<double> demand(2 * n, 0.0), opened(2 * n, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    demand[j] = 1.0;
    opened[n + j] = 1.0;
  }
  m.addrow(demand, std::floor(total / 2), inf);
  m.addrow(opened, -inf, n - 1);
  return m;
}

class Heur : public heurtest::HeurFixture {
protected:
  using HeurFixture::prepare;

  // The optimizer object of the model, its bounds prepared, recording every
  // new incumbent.
  void prepare(const Model &m, const std::function<void(ZLMtask_t)> &params = {})
  {
    prepare([&](ZLMtask_t t) {
      load(t, m);
      if (params) params(t);
    });
  }
  // The same for a problem of the test data (a path below it).
  void preparefile(const std::string &file)
  {
    prepare([&](ZLMtask_t t) {
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/" + file;
      ASSERT_EQ(ZLM_readdata(t, path.c_str()), 0);
    });
  }
};

struct Named {
  std::string name;
  Model model;
};

std::vector<Named> fixtures()
{
  std::vector<Named> out;
  for (uint32_t seed : {3u, 17u, 29u}) {
    out.push_back({"knapsack " + std::to_string(seed), knapsack(seed, 14)});
    out.push_back({"setcover " + std::to_string(seed), setcover(seed, 16, 24)});
    out.push_back({"generalint " + std::to_string(seed), generalint(seed)});
    out.push_back({"fixedcharge " + std::to_string(seed), fixedcharge(seed, 6)});
  }
  return out;
}

TEST_F(Heur, EveryHeuristicOffersOnlyFeasiblePoints)
{
  // Each heuristic alone, with no incumbent before it (RINS after the
  // trivial points gave it one); how many fixtures it solved.
  const std::vector<std::pair<int32_t, std::function<int32_t(ZLMI_zlmi *)>>> runs = {
      {ZLMI_HEUR_TRIVIAL, ZLMI_heur_trivial},
      {ZLMI_HEUR_SHIFTPROP, ZLMI_heur_shiftprop},
      {ZLMI_HEUR_FEASLS, ZLMI_heur_feasls},
      {ZLMI_HEUR_RELAXTRIAL, [](ZLMI_zlmi *p) { return ZLMI_heur_relaxtrial(p, p->rootsol.x); }},
      {ZLMI_HEUR_SIMPLEROUND,
       [](ZLMI_zlmi *p) {
         return ZLMI_heur_rounding(p, ZLMI_HEUR_SIMPLEROUND, p->rootsol.x, true);
       }},
      {ZLMI_HEUR_ZIROUND,
       [](ZLMI_zlmi *p) { return ZLMI_heur_rounding(p, ZLMI_HEUR_ZIROUND, p->rootsol.x, true); }},
      {ZLMI_HEUR_ROUNDROWS,
       [](ZLMI_zlmi *p) { return ZLMI_heur_rounding(p, ZLMI_HEUR_ROUNDROWS, p->rootsol.x, true); }},
      {ZLMI_HEUR_SHIFT,
       [](ZLMI_zlmi *p) { return ZLMI_heur_rounding(p, ZLMI_HEUR_SHIFT, p->rootsol.x, true); }},
      {ZLMI_HEUR_FEASPUMP, ZLMI_heur_feaspump},
      {ZLMI_HEUR_RENS, ZLMI_rens_run},
  };
  std::vector<int32_t> solved(ZLMI_HEUR_COUNT, 0);
  for (const Named &f : fixtures()) {
    SCOPED_TRACE(f.name);
    auto params = [](ZLMtask_t t) {
      ZLM_putintparam(t, ZLM_IPAR_MIO_FEASPUMP_LEVEL, 2);
      ZLM_putintparam(t, ZLM_IPAR_MIO_RENS_MAX_NODES, 50);
      ZLM_putintparam(t, ZLM_IPAR_MIO_RINS_MAX_NODES, 50);
      ZLM_putintparam(t, ZLM_IPAR_MIO_CROSSOVER_MAX_NODES, 50);
    };
    for (const auto &[id, run] : runs) {
      prepare(f.model, params);
      solveroot();
      ASSERT_EQ(run(o.get()), ZLMI_RES_OK) << ZLMI_heur_state(o.get()).h[id].name;
      checkincumbents(ZLMI_heur_state(o.get()).h[id].name);
      solved[id] += !incumbents.empty();
    }
    for (int32_t kind :
         {ZLMI_HEUR_MINLOCKDIVE, ZLMI_HEUR_NEARFRACDIVE, ZLMI_HEUR_UPDIVE, ZLMI_HEUR_VECLENDIVE}) {
      prepare(f.model, params);
      solveroot();
      ASSERT_EQ(ZLMI_heur_dive(o.get(), kind, o->glb, o->gub, o->rootsol.x), ZLMI_RES_OK);
      checkincumbents(ZLMI_heur_state(o.get()).h[kind].name);
      solved[kind] += !incumbents.empty();
    }
    // RINS starts from the trivial heuristic's incumbent, in a neighbourhood
    // wide enough that these small problems leave it room to improve.
    prepare(f.model, params);
    solveroot();
    ASSERT_EQ(ZLMI_heur_trivial(o.get()), ZLMI_RES_OK);
    if (o->hasinc) {
      const size_t before = incumbents.size();
      o->stats.relaxiter = 1000000;
      ZLMI_heur_state(o.get()).rins->fix_frac = 0.3;
      ASSERT_EQ(ZLMI_rins_run(ZLMI_heur_state(o.get()).rins, o.get()), ZLMI_RES_OK);
      checkincumbents("RINS");
      solved[ZLMI_HEUR_RINS] += incumbents.size() > before;
    }
    // Crossover between the incumbent and another point the heuristics
    // found (the trivial points and RINS give several).
    if (ZLMI_heur_state(o.get()).pool.size() >= 2) {
      const size_t before = incumbents.size();
      ASSERT_EQ(ZLMI_crossover_run(o.get()), ZLMI_RES_OK);
      checkincumbents("crossover");
      solved[ZLMI_HEUR_CROSSOVER] += incumbents.size() > before;
    }
  }
  // Each heuristic finds something on some of the fixtures, so the checks
  // above saw its points.
  // ("round" and crossover find nothing better here; crossover and the
  // optimal face have their own fixtures below.)
  for (int32_t id = 0; id < ZLMI_HEUR_COUNT; ++id)
    if (id != ZLMI_HEUR_ROUNDROWS && id != ZLMI_HEUR_CROSSOVER && id != ZLMI_HEUR_OPTFACE)
      EXPECT_GT(solved[id], 0) << ZLMI_heur_state(o.get()).h[id].name;
}

TEST_F(Heur, ShiftAndPropagateRepairsFixingsThatPropagationRejects)
{
  // On p0033 (as read, without presolve) a fixing whose propagation is
  // infeasible at both ends of its domain used to end the search with no
  // point; the repair search turns the propagated box into one every row
  // can meet and the search goes on to a point. Whatever it finds meets the
  // problem. Propagating only the rows of the changed variables (and
  // taking failed fixings back from the probing record) finds the same
  // points as passing over every row.
  struct Case {
    const char *file;
    bool finds;
  };
  const Case cases[] = {{"miplib3/p0033.mps.gz", true},   {"miplib3/lseu.mps.gz", true},
                        {"miplib3/enigma.mps.gz", false}, {"miplib3/flugpl.mps.gz", false},
                        {"miplib3/p0201.mps.gz", true},   {"miplib3/mod008.mps.gz", true}};
  for (const Case &c : cases) {
    std::vector<std::vector<double>> found[2];
    for (const bool watched : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.file << (watched ? " watched" : ""));
      preparefile(c.file);
      if (!watched) o->s.debugswitches = {"shiftfull"};
      ASSERT_EQ(ZLMI_heur_shiftprop(o.get()), ZLMI_RES_OK);
      EXPECT_EQ(!incumbents.empty(), c.finds);
      checkincumbents(c.file);
      found[watched] = incumbents;
      EXPECT_GT(ZLMI_heur_state(o.get()).h[ZLMI_HEUR_SHIFTPROP].work, 0);
    }
    EXPECT_EQ(found[0], found[1]) << c.file;
  }
}

TEST_F(Heur, FeasibilityPumpRoundsWithPropagationToFeasiblePoints)
{
  // The pump alone from the root relaxation of public instances (as read):
  // its rounding fixes the variables one at a time inside the propagated
  // bounds, and whatever it offers meets the problem.
  struct Case {
    const char *file;
    bool finds;  // bound to find a point
  };
  // Plain random rounding found points on egout and mod008 only. Where the
  // pump is not bound to find a point it may still find one: the root
  // relaxation's point it starts from differs with the BLAS kernels (with
  // FMA kernels it finds one on flugpl), and any point it offers is checked.
  const Case cases[] = {{"miplib3/p0033.mps.gz", false},  {"miplib3/lseu.mps.gz", true},
                        {"miplib3/egout.mps.gz", true},   {"miplib3/enigma.mps.gz", false},
                        {"miplib3/flugpl.mps.gz", false}, {"miplib3/p0201.mps.gz", true},
                        {"miplib3/mod008.mps.gz", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    prepare([&](ZLMtask_t t) {
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/" + c.file;
      ASSERT_EQ(ZLM_readdata(t, path.c_str()), 0);
      ZLM_putintparam(t, ZLM_IPAR_MIO_FEASPUMP_LEVEL, 2);
    });
    solveroot();
    ASSERT_EQ(ZLMI_heur_feaspump(o.get()), ZLMI_RES_OK);
    if (c.finds) EXPECT_TRUE(o->hasinc);
    checkincumbents("feasibility pump");
  }
}

TEST_F(Heur, OfferRejectsPointsThatMissTheProblem)
{
  const Model m = setcover(5, 10, 12);
  prepare(m);
  // All zeros misses every covering row; a fractional point is not integral;
  // a point beyond a bound misses the bounds.
  std::vector<double> zeros(m.numvar(), 0.0), half(m.numvar(), 0.5), two(m.numvar(), 2.0);
  for (const std::vector<double> *x : {&zeros, &half, &two}) {
    bool accepted = true;
    ASSERT_EQ(ZLMI_heur_offer(o.get(), ZLMI_HEUR_TRIVIAL, *x, &accepted), ZLMI_RES_OK);
    EXPECT_FALSE(accepted);
  }
  std::vector<double> ones(m.numvar(), 1.0);
  bool accepted = false;
  ASSERT_EQ(ZLMI_heur_offer(o.get(), ZLMI_HEUR_TRIVIAL, ones, &accepted), ZLMI_RES_OK);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(ZLMI_heur_state(o.get()).h[ZLMI_HEUR_TRIVIAL].nsols, 1);
}

TEST_F(Heur, PointCompletionRepairsRowsAndPolishes)
{
  // min x0 + 2 x1 + 3 x2 with x0 + x1 >= 1, x1 + x2 >= 1 over binaries: the
  // zero point is repaired (x1 to 1 lowers both violations at once) and
  // nothing polishes further; the all-ones point is polished down to x1.
  Model m;
  for (double c : {1.0, 2.0, 3.0}) m.addvar(c, 0, 1, true);
  m.addrow({1, 1, 0}, 1, inf);
  m.addrow({0, 1, 1}, 1, inf);
  for (const std::vector<double> &start :
       {std::vector<double>{0, 0, 0}, std::vector<double>{1, 1, 1}}) {
    prepare(m);
    std::vector<double> x(start);
    ASSERT_EQ(ZLMI_heur_trypoint(o.get(), ZLMI_HEUR_TRIVIAL, x), ZLMI_RES_OK);
    ASSERT_TRUE(o->hasinc);
    EXPECT_EQ(o->incx, (std::vector<double>{0, 1, 0}));
    checkincumbents("point completion");
  }
}

TEST_F(Heur, LockRoundingNeedsAFreeDirection)
{
  // x0 appears only in a <= row (rounding down is free); x1 in an equality
  // (locked both ways).
  Model m;
  m.addvar(-1, 0, 3, true);
  m.addvar(-1, 0, 3, true);
  m.addrow({2, 0}, -inf, 5);
  m.addrow({0, 2}, 3, 3);
  prepare(m);
  const ZLMI_heurstate &st = ZLMI_heur_state(o.get());
  std::vector<double> x = {2.5, 0.0};
  EXPECT_TRUE(ZLMI_sol_lockround(o->prob, o->s, st, x.data()));
  EXPECT_EQ(x[0], 2.0);
  x = {2.5, 1.5};
  EXPECT_FALSE(ZLMI_sol_lockround(o->prob, o->s, st, x.data()));
}

TEST_F(Heur, RowRepairEndsAtARowWithoutFractionalHelpShiftMovesAnotherVariable)
{
  // x integer, y and z continuous: y - z >= 1 is violated at the start and
  // holds no fractional variable, x + y <= 10 locks x upwards. "round"
  // gives up at that row; "shift" raises y by the row's deficit (z is at
  // its lower bound and cannot fall), then rounds x down, away from its lock.
  Model m;
  m.addvar(1, 0, 5, true);
  m.addvar(1, 0, 10, false);
  m.addvar(1, 0, 10, false);
  m.addrow({0, 1, -1}, 1, inf);
  m.addrow({1, 1, 0}, -inf, 10);
  const std::vector<double> start = {1.5, 0, 0};
  const struct {
    bool shift;
    bool rounded;
    std::vector<double> x;
  } cases[] = {{false, false, start}, {true, true, {1, 1, 0}}};
  for (const auto &c : cases) {
    prepare(m);
    std::vector<double> x(start);
    EXPECT_EQ(ZLMI_sol_roundrepair(o.get(), ZLMI_heur_state(o.get()), x, c.shift), c.rounded)
        << c.shift;
    EXPECT_EQ(x, c.x) << c.shift;
    ASSERT_EQ((c.shift ? ZLMI_heur_shift : ZLMI_heur_roundrows)(o.get(), start, false),
              ZLMI_RES_OK);
    EXPECT_EQ(o->hasinc, c.rounded) << c.shift;
    if (o->hasinc) EXPECT_EQ(o->incx, c.x);
    checkincumbents(c.shift ? "shift" : "round");
  }
}

TEST_F(Heur, ShiftOfAnUnboundedVariableStopsAtTheCap)
{
  // y >= 1e12 + z from 0: the shift is limited to the cap max(1e10, 1.05 x
  // largest start value), and a variable at the cap shifts no further.
  Model m;
  m.addvar(0, 0, inf, false);
  m.addvar(0, 0, 1, false);
  m.addrow({1, -1}, 1e12, inf);
  prepare(m);
  std::vector<double> x = {0, 0};
  EXPECT_FALSE(ZLMI_sol_roundrepair(o.get(), ZLMI_heur_state(o.get()), x, true));
  EXPECT_EQ(x, (std::vector<double>{1e10, 0}));
}

TEST_F(Heur, ZiRoundShiftsWithinSlacksAndBreaksTiesByTheObjective)
{
  // One free integer at 1.5 (a loose row): both shifts reach an integer,
  // so the objective decides, up for c > 0 and down for c <= 0. Two
  // integers at 1.5 in x0 + x1 = 3 have no slack and stay fractional.
  for (const auto &[c, want] : {std::pair{1.0, 2.0}, std::pair{0.0, 1.0}, std::pair{-1.0, 1.0}}) {
    Model m;
    m.addvar(c, 0, 3, true);
    m.addvar(0, 0, 1, false);
    m.addrow({1, 1}, -inf, 10);
    prepare(m);
    std::vector<double> x = {1.5, 0};
    EXPECT_TRUE(ZLMI_sol_ziround(o.get(), x)) << c;
    EXPECT_EQ(x[0], want) << c;
  }
  Model m;
  m.addvar(1, 0, 5, true);
  m.addvar(1, 0, 5, true);
  m.addrow({1, 1}, 3, 3);
  prepare(m);
  std::vector<double> x = {1.5, 1.5};
  EXPECT_FALSE(ZLMI_sol_ziround(o.get(), x));
  EXPECT_EQ(x, (std::vector<double>{1.5, 1.5}));
  std::vector<double> up = {0.0}, down = {0.0};
  ZLMI_ziround_shift(o->prob, o->rowderived, 0, x.data(), 1.5, 0.5, up.data(), down.data());
  EXPECT_EQ(x[0], 2.0);
  EXPECT_EQ(up[0], -0.5);
  EXPECT_EQ(down[0], 0.5);
}

// The largest violation of a row or of a global bound at x, relative to
// the size of the row's terms; integrality is not looked at.
double rowboundviol(const ZLMI_zlmi &o, const std::vector<double> &x)
{
  const ZLMI_prob &p = o.prob;
  double worst = 0.0;
  for (int32_t j = 0; j < p.numvar; ++j)
    worst = std::max({worst, o.glb[j] - x[j], x[j] - o.gub[j]});
  for (int32_t i = 0; i < p.numcon; ++i) {
    double act = 0.0, size = 1.0;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
      act += p.rowval[k] * x[p.rowind[k]];
      size = std::max(size, std::fabs(p.rowval[k] * x[p.rowind[k]]));
    }
    worst = std::max({worst, (p.rlo[i] - act) / size, (act - p.rup[i]) / size});
  }
  return worst;
}

bool integral(const ZLMI_zlmi &o, const std::vector<double> &x)
{
  for (int32_t j = 0; j < o.prob.numvar; ++j)
    if (o.prob.isint[j] && std::fabs(x[j] - std::nearbyint(x[j])) > o.s.inttol) return false;
  return true;
}

TEST_F(Heur, RoundingsOfNodePointsHoldWhatTheyClaim)
{
  // Relaxation points of random nodes (integer bounds tightened around the
  // root point): lock rounding never leaves a row, ZI round never makes a
  // row or bound worse than the start, and whatever a rounding reports as
  // rounded is integral and meets every row and bound. Each rounding must
  // succeed somewhere, so the checks see its points.
  int32_t succeeded[4] = {};
  std::mt19937 rng(11);
  for (const Named &f : fixtures()) {
    SCOPED_TRACE(f.name);
    prepare(f.model);
    solveroot();
    const ZLMI_heurstate &st = ZLMI_heur_state(o.get());
    const double tol = o->s.feastol;
    for (int32_t node = 0; node < 12; ++node) {
      std::vector<double> lb(o->glb), ub(o->gub);
      std::vector<double> x = o->rootsol.x;
      for (int32_t depth = 0; depth < node % 4; ++depth) {
        std::vector<int32_t> fractional;
        for (int32_t j = 0; j < o->prob.numvar; ++j)
          if (o->prob.isint[j] && std::fabs(x[j] - std::nearbyint(x[j])) > o->s.inttol)
            fractional.push_back(j);
        if (fractional.empty()) break;
        const int32_t j = fractional[rng() % fractional.size()];
        (rng() % 2 ? lb[j] : ub[j]) = rng() % 2 ? std::ceil(x[j]) : std::floor(x[j]);
        ZLMI_relaxsol sol;
        ASSERT_EQ(ZLMI_relax_solve(o->relax, lb.data(), ub.data(), -1.0, &sol), 0);
        if (sol.status != ZLMI_RELAX_OPTIMAL) break;
        x = sol.x;
      }
      x.resize(o->prob.numvar);
      const double start = rowboundviol(*o, x);
      ASSERT_LE(start, tol);
      std::vector<double> y(x);
      if (ZLMI_sol_lockround(o->prob, o->s, st, y.data())) {
        EXPECT_TRUE(integral(*o, y));
        ++succeeded[0];
      }
      EXPECT_LE(rowboundviol(*o, y), tol) << "simple round";
      y = x;
      const bool zi = ZLMI_sol_ziround(o.get(), y);
      EXPECT_LE(rowboundviol(*o, y), std::max(start, 1e-9)) << "zi round";
      if (zi) {
        EXPECT_TRUE(integral(*o, y)) << "zi round";
        ++succeeded[1];
      }
      for (const bool shift : {false, true}) {
        y = x;
        if (!ZLMI_sol_roundrepair(o.get(), st, y, shift)) continue;
        EXPECT_TRUE(integral(*o, y)) << shift;
        EXPECT_LE(rowboundviol(*o, y), tol) << shift;
        ++succeeded[2 + shift];
      }
    }
  }
  for (int32_t k = 0; k < 4; ++k) EXPECT_GT(succeeded[k], 0) << k;
}

TEST_F(Heur, RoundingsLeaveDerivedRowsToTheFinalTest)
{
  // Row 1 (x0 <= 1.5) is marked as made from a cut. ZI round ignores its
  // zero slack and takes the tie upwards (c > 0); the row repair ignores
  // its violation at an integral start and reports success. Neither point
  // passes the final test, which reads every row, so nothing is offered.
  Model m;
  m.addvar(1, 0, 4, true);
  m.addvar(0, 0, 10, false);
  m.addrow({1, 1}, -inf, 10);
  m.addrow({1, 0}, -inf, 1.5);
  prepare(m);
  o->rowderived = {0, 1};
  std::vector<double> x = {1.5, 0};
  EXPECT_TRUE(ZLMI_sol_ziround(o.get(), x));
  EXPECT_EQ(x[0], 2.0);
  x = {2, 0};
  for (const bool shift : {false, true}) {
    std::vector<double> y(x);
    EXPECT_TRUE(ZLMI_sol_roundrepair(o.get(), ZLMI_heur_state(o.get()), y, shift)) << shift;
    EXPECT_EQ(y, x) << shift;
  }
  for (const int32_t kind : {ZLMI_HEUR_ZIROUND, ZLMI_HEUR_ROUNDROWS, ZLMI_HEUR_SHIFT}) {
    ASSERT_EQ(
        ZLMI_heur_rounding(o.get(), kind,
                           kind == ZLMI_HEUR_ZIROUND ? std::vector<double>{1.5, 0} : x, false),
        ZLMI_RES_OK);
    EXPECT_FALSE(o->hasinc) << kind;
  }
  // Without the mark the repair gives up at the violated row.
  o->rowderived.clear();
  EXPECT_FALSE(ZLMI_sol_roundrepair(o.get(), ZLMI_heur_state(o.get()), x, false));
}

TEST_F(Heur, RoundingsPolishOnlyBeforeBranchingStarts)
{
  // Lock rounding takes x0 down to 1 (the row locks it upwards); polishing
  // then moves y to its lower bound (c = 1). Once branching has started a
  // root (after a restart, say) is rounded without polishing.
  Model m;
  m.addvar(-1, 0, 3, true);
  m.addvar(1, 0, 5, false);
  m.addrow({1, 1}, -inf, 10);
  for (const bool started : {false, true}) {
    prepare(m);
    o->stats.babstarted = started;
    ASSERT_EQ(ZLMI_heur_simpleround(o.get(), {1.5, 3}, true), ZLMI_RES_OK);
    ASSERT_TRUE(o->hasinc) << started;
    EXPECT_EQ(o->incx[1], started ? 3.0 : 0.0) << started;
    checkincumbents("simple round");
  }
}

TEST_F(Heur, LockPointAndPolishingMoveOnlyWhereTheyShould)
{
  // x0 is locked downwards only (x0 - x2 >= 1), so the locks' point puts it
  // at its upper bound; x1 is free and x2 has no finite lower bound: both
  // keep their values.
  Model m;
  m.addvar(0, 0, 4, true);
  m.addvar(1, -inf, inf, false);
  m.addvar(0, -inf, -3, false);
  m.addvar(1, 0, 4, true);
  m.addrow({1, 0, -1, 0}, 1, inf);
  prepare(m);
  std::vector<double> x = {0, 7, -5, 0};
  ZLMI_prob_setlockpoint(o.get(), ZLMI_heur_state(o.get()), x);
  EXPECT_EQ(x, (std::vector<double>{4, 7, -5, 0}));
  // Polishing moves x3 (c = 1, no rows) to its lower bound and never moves
  // x0, whose objective coefficient is 0.
  x = {2, 7, -5, 3};
  std::vector<double> act(o->prob.numcon);
  ZLMI_prob_activities(o->prob, x.data(), act.data());
  ZLMI_heur_oneopt(o.get(), x, act);
  EXPECT_EQ(x[0], 2);
  EXPECT_EQ(x[3], 0);
  EXPECT_DOUBLE_EQ(act[0], x[0] - x[2]);
}

TEST_F(Heur, LocalSearchJumpsToIntegerBreakpointsAndScoresTheViolationRemoved)
{
  // 2 x + y >= 5 from (0, 0): the integer x meets the row at ceil(2.5) = 3,
  // the continuous y at 5; each jump removes its weighted distance. The
  // free z has no rows: it keeps its value and scores nothing.
  Model m;
  m.addvar(1, 0, 10, true);
  m.addvar(1, 0, 10, false);
  m.addvar(0, -inf, inf, false);
  m.addrow({2, 1, 0}, 5, inf);
  prepare(m);
  ZLMI_feasls ls;
  ZLMI_feasls_init(&ls, o.get());
  ls.values = {0, 0, 7};
  ls.weights.assign(1, 1.0);
  ZLMI_prob_activities(o->prob, ls.values.data(), ls.activities.data());
  const double jumps[] = {3, 5, 7}, scores[] = {3, 5, 0};
  for (int32_t j = 0; j < 3; ++j) {
    ls.jumpvalues[j] = ZLMI_feasls_jumpvalue(&ls, j);
    EXPECT_EQ(ls.jumpvalues[j], jumps[j]) << j;
    ZLMI_feasls_updatescore(&ls, j);
    EXPECT_EQ(ls.scores[j], scores[j]) << j;
    EXPECT_EQ(ls.candidates.has(j), scores[j] > 0) << j;
  }
  EXPECT_EQ(ZLMI_feasls_pickcandidate(&ls, 25), 1);
  ls.violated.add(0);
  ls.violation = 5.0;
  ZLMI_feasls_jump(&ls, 1);
  EXPECT_EQ(ls.values[1], 5.0);
  EXPECT_EQ(ls.activities[0], 5.0);
  EXPECT_EQ(ls.violation, 0.0);
  EXPECT_TRUE(ls.violated.empty());
  EXPECT_FALSE(ls.candidates.has(1));  // at its jump value, nothing left to remove
  ZLMI_feasls_free(&ls);
}

TEST_F(Heur, LocalSearchWithSeedZeroRaisesWeightsAndTakesTheFirstViolatedRow)
{
  Model m;
  for (int32_t j = 0; j < 4; ++j) m.addvar(1, 0, 5, true);
  m.addrow({1, 1, 0, 0}, 3, inf);
  m.addrow({0, 0, 1, 1}, 2, inf);
  prepare(m, [](ZLMtask_t t) { ZLM_putintparam(t, ZLM_IPAR_MIO_SEED, 0); });
  ZLMI_feasls ls;
  ZLMI_feasls_init(&ls, o.get());
  ls.weights.assign(2, 1.0);
  ZLMI_prob_activities(o->prob, ls.values.data(), ls.activities.data());
  for (int32_t i = 0; i < 2; ++i) ls.violated.add(i);
  for (int32_t j = 0; j < 4; ++j) ls.jumpvalues[j] = ZLMI_feasls_jumpvalue(&ls, j);
  // No candidates yet: both rows gain weight, every draw is 0, so the
  // first violated row is taken and its first best-scored variable.
  EXPECT_EQ(ZLMI_feasls_pickviolated(&ls), 0);
  EXPECT_EQ(ls.weights, (std::vector<double>{2, 2}));
  EXPECT_EQ(ls.scores, (std::vector<double>{6, 6, 4, 4}));
  ZLMI_feasls_free(&ls);
  // A whole run ends feasible, and with a solution in the pool it does
  // nothing more.
  ASSERT_EQ(ZLMI_heur_feasls(o.get()), ZLMI_RES_OK);
  ASSERT_TRUE(o->hasinc);
  checkincumbents("feasibility local search");
  const int64_t work = ZLMI_heur_state(o.get()).h[ZLMI_HEUR_FEASLS].work;
  EXPECT_GT(work, 0);
  ASSERT_EQ(ZLMI_heur_feasls(o.get()), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_heur_state(o.get()).h[ZLMI_HEUR_FEASLS].work, work);
}

TEST_F(Heur, ShiftAndPropagateStartsAtABoundAndShiftsToTheFewestViolatedSides)
{
  // x0 in [-inf, 7] starts at 7 and shifts down; the binary x1 with as
  // many down- as up-locks starts at 0; the rows hold at that start, so
  // the point is built without a fixing.
  Model m;
  m.addvar(1, -inf, 7, true);
  m.addvar(1, 0, 1, true);
  m.addrow({1, 1}, -inf, 9);
  m.addrow({1, -1}, -inf, 7);
  prepare(m);
  ZLMI_heurtrivial ht;
  ZLMI_heurtrivial_init(&ht, o.get());
  ASSERT_EQ(ZLMI_heurtrivial_run(&ht), ZLMI_RES_OK);
  EXPECT_EQ(ht.direction, (std::vector<int32_t>{0, 1}));
  // In the copy x0 is 7 - x0 on [0, inf]: its column and objective negated.
  EXPECT_EQ(ht.shiftprob.lb, (std::vector<double>{0, 0}));
  EXPECT_EQ(ht.shiftprob.ub, (std::vector<double>{inf, 1}));
  EXPECT_EQ(ht.shiftprob.c[0], -o->prob.c[0]);
  EXPECT_EQ(ht.shiftprob.rowval, (std::vector<double>{-1, 1, -1, -1}));
  EXPECT_EQ(ht.shiftprob.rup, (std::vector<double>{2, 0}));
  EXPECT_EQ(ht.nfixings, 0);
  EXPECT_TRUE(o->hasinc);
  checkincumbents("shift and propagate");
  ZLMI_heurtrivial_free(&ht);
  // A continuous variable leaves the rows: y in [1, 3] gives x0 + 2 y >= 4
  // the room 6 (x0 >= -2) and x0 - y <= 2 the room 3 (x0 <= 5); its column
  // is empty and it is fixed at 0 in the copy.
  Model c;
  c.addvar(1, 0, 5, true);
  c.addvar(1, 1, 3, false);
  c.addrow({1, 2}, 4, inf);
  c.addrow({1, -1}, -inf, 2);
  prepare(c);
  ZLMI_heurtrivial_init(&ht, o.get());
  ASSERT_TRUE(ZLMI_heurtrivial_transform(&ht));
  EXPECT_EQ(ht.direction, (std::vector<int32_t>{1, -1}));
  EXPECT_EQ(ht.shiftprob.rlo, (std::vector<double>{-2, -inf}));
  EXPECT_EQ(ht.shiftprob.rup, (std::vector<double>{inf, 5}));
  EXPECT_EQ(ht.shiftprob.rowind, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(ht.shiftprob.colbeg, (std::vector<int64_t>{0, 2, 2}));
  EXPECT_EQ(ht.shiftprob.ub, (std::vector<double>{5, 0}));
  EXPECT_EQ(ht.nlbviolated + ht.nubviolated, 0);
  // The owner's problem is left as it was.
  EXPECT_EQ(o->prob.rowind.size(), 4u);
  ZLMI_heurtrivial_free(&ht);
  // The shift walk of x from 0: x + y >= 3 is met at 3, 2 x + y >= 8 at 4
  // and x - y <= 6 is lost at 7; 4 leaves the fewest violated sides.
  Model w;
  w.addvar(0, 0, 10, true);
  w.addvar(0, 0, 10, true);
  w.addrow({1, 1}, 3, inf);
  w.addrow({1, -1}, -inf, 6);
  w.addrow({2, 1}, 8, inf);
  prepare(w);
  ZLMI_heurtrivial_init(&ht, o.get());
  ht.shiftsign = {1, 1};
  ht.lbslacks = {-3, inf, -8};
  ht.ubslacks = {inf, 6, inf};
  EXPECT_EQ(ZLMI_heurtrivial_shiftvalue(&ht, 0), 4.0);
  // Narrowed to [0, 5], the shift past 5 is dropped: still 4; to [0, 3], 3.
  ht.ub[0] = 5;
  EXPECT_EQ(ZLMI_heurtrivial_shiftvalue(&ht, 0), 4.0);
  ht.ub[0] = 3;
  EXPECT_EQ(ZLMI_heurtrivial_shiftvalue(&ht, 0), 3.0);
  ZLMI_heurtrivial_free(&ht);
  // An integer variable without a finite bound: nothing is tried.
  Model f;
  f.addvar(1, -inf, inf, true);
  f.addvar(1, 0, 1, true);
  f.addrow({1, 1}, 1, 4);
  prepare(f);
  ZLMI_heurtrivial_init(&ht, o.get());
  EXPECT_FALSE(ZLMI_heurtrivial_transform(&ht));
  ASSERT_EQ(ZLMI_heurtrivial_run(&ht), ZLMI_RES_OK);
  EXPECT_FALSE(o->hasinc);
  ZLMI_heurtrivial_free(&ht);
}

TEST_F(Heur, BudgetChoiceCyclesThroughTheDivesByPriority)
{
  prepare(knapsack(3, 6));
  ZLMI_heurjob &job = ZLMI_heur_job(o.get(), 0);
  ZLMI_heurlist &list = job.divelist;
  ASSERT_EQ(list.count, 4);
  const auto choose = [&] {
    const ZLMI_heur *h = ZLMI_heurlist_choose(&list, 5);
    return std::string(h ? h->name : "none");
  };
  // Equal priorities: the heap sort's order, then the chosen one goes to
  // the back of the cycle.
  const std::vector<std::string> cycle = {"near fractional diving", "up diving",
                                          "vector length diving", "min var lock diving"};
  for (int pass = 0; pass < 2; ++pass)
    for (const std::string &name : cycle) EXPECT_EQ(choose(), name) << pass;
  // An entry held back by its limits keeps losing priority and is taken
  // first once it may run again.
  ZLMI_heur &up = ZLMI_heurjob_entry(job, ZLMI_HEUR_UPDIVE);
  up.failstreak = up.maxfailstreak + 1;
  EXPECT_EQ(choose(), "near fractional diving");
  EXPECT_EQ(choose(), "vector length diving");
  EXPECT_EQ(choose(), "min var lock diving");
  up.failstreak = 0;
  EXPECT_EQ(choose(), "up diving");
  // None may run: no choice, and every priority drops by 1.
  std::vector<int32_t> before;
  for (int32_t d = ZLMI_HEUR_MINLOCKDIVE; d <= ZLMI_HEUR_VECLENDIVE; ++d) {
    ZLMI_heur &e = ZLMI_heurjob_entry(job, d);
    e.failstreak = e.maxfailstreak + 1;
    before.push_back(e.priority);
  }
  EXPECT_EQ(choose(), "none");
  for (int32_t d = ZLMI_HEUR_MINLOCKDIVE; d <= ZLMI_HEUR_VECLENDIVE; ++d)
    EXPECT_EQ(ZLMI_heurjob_entry(job, d).priority, before[d - ZLMI_HEUR_MINLOCKDIVE] - 1);
  // A list holds 32 heuristics; the next one is refused and not appended.
  std::vector<ZLMI_heur> many(33);
  ZLMI_heurlist full;
  for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(ZLMI_heurlist_add(&full, &many[i], i), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_heurlist_add(&full, &many[32], 7), ZLMI_RES_ERR_SPACE);
  EXPECT_EQ(full.count, 32);
  EXPECT_EQ(ZLMI_heurlist_get(full, 31), &many[31]);
  EXPECT_EQ(many[5].initialpriority, 5);
}

TEST_F(Heur, BudgetChargesAMinimumPerAttempt)
{
  prepare(knapsack(3, 6));
  ZLMI_heurstate &st = ZLMI_heur_state(o.get());
  // Nothing finished yet: no share to spend, so the first round tries no
  // dive.
  EXPECT_FALSE(ZLMI_heur_budgetallows(st, 0.25));
  // The search's work: iterations, 20 per relaxation, 1 per solved node.
  o->stats.relaxiter = 300;
  o->stats.relaxs = 10;
  o->stats.solvednodes = 4;
  EXPECT_EQ(ZLMI_heur_searchwork(o.get()), 504);
  st.roundheurwork = 50;
  ZLMI_heur_endround(o.get());
  EXPECT_EQ(st.totalwork, 504);
  EXPECT_EQ(st.totalheurwork, 50);
  EXPECT_EQ(st.roundheurwork, 0);
  EXPECT_EQ(st.jobroundwork, 126);                // the mean work of a solved node
  EXPECT_TRUE(ZLMI_heur_budgetallows(st, 0.25));  // 126 > 50
  EXPECT_FALSE(ZLMI_heur_budgetallows(st, 0.05));

  st.jobroundwork = 1000;
  struct Case {
    const char *what;
    bool qualifies;  // some dive's limits allow it
    int64_t w;       // the chosen dive's work
    int32_t res;     // its result
    int64_t heurcharge, workcharge;
  };
  const Case cases[] = {
      {"a cheap dive is charged the minimum", true, 30, ZLMI_RES_OK, 5000, 30},
      {"an expensive one its own work", true, 9000, ZLMI_RES_OK, 9000, 9000},
      {"no dive qualifies: still the minimum", false, 0, ZLMI_RES_OK, 5000, 0},
      {"an error charges nothing", true, 70, ZLMI_RES_TRM_USER_CB, 0, 0},
  };
  ZLMI_heurjob &job = ZLMI_heur_job(o.get(), 0);
  const auto entry = [&](int32_t d) -> ZLMI_heur & { return ZLMI_heurjob_entry(job, d); };
  for (const Case &c : cases) {
    for (int32_t d = ZLMI_HEUR_MINLOCKDIVE; d <= ZLMI_HEUR_VECLENDIVE; ++d)
      entry(d).failstreak = c.qualifies ? 0 : entry(d).maxfailstreak + 1;
    std::vector<int32_t> before;
    for (int32_t d = ZLMI_HEUR_MINLOCKDIVE; d <= ZLMI_HEUR_VECLENDIVE; ++d)
      before.push_back(entry(d).priority);
    st.roundheurwork = st.roundwork = 0;
    int32_t calls = 0;
    const int32_t r = ZLMI_heur_budgetattempt(&st, &job.divelist, 5, [&](ZLMI_heur *h) {
      ++calls;
      h->lastwork = c.w;
      return c.res;
    });
    EXPECT_EQ(r, c.res) << c.what;
    EXPECT_EQ(calls, c.qualifies ? 1 : 0) << c.what;
    EXPECT_EQ(st.roundheurwork, c.heurcharge) << c.what;
    EXPECT_EQ(st.roundwork, c.workcharge) << c.what;
    if (!c.qualifies)
      for (int32_t d = ZLMI_HEUR_MINLOCKDIVE; d <= ZLMI_HEUR_VECLENDIVE; ++d)
        EXPECT_EQ(entry(d).priority, before[d - ZLMI_HEUR_MINLOCKDIVE] - 1) << c.what;
  }
  // The budget's dive work enters the totals when the round ends.
  st.roundwork = 700;
  st.roundheurwork = 5000;
  const int64_t heur0 = st.totalheurwork;
  ZLMI_heur_endround(o.get());
  EXPECT_EQ(st.totalwork, 504 + 700);
  EXPECT_EQ(st.totalheurwork, heur0 + 5000);
}

// On a quadratic objective the heuristics share a budget counted in
// relaxation work (iterations plus 20 per solve), never in seconds: ten
// times the root's work plus a share of the search's own work, less what
// the heuristics' runs spent; a nested run is charged once, with its
// outer run, and a spent budget keeps every heuristic from starting.
TEST_F(Heur, QuadraticObjectiveBudgetCountsWorkNotTime)
{
  prepare(knapsack(3, 6));
  EXPECT_TRUE(std::isinf(ZLMI_heur_budgetleft(o.get()))) << "a linear problem is not limited";
  prepare(knapsack(3, 6), [](ZLMtask_t t) {
    const int32_t sub[] = {0, 1};
    const double val[] = {2.0, 2.0};
    ASSERT_EQ(ZLM_putqobj(t, 2, sub, sub, val), 0);
  });
  ASSERT_TRUE(o->prob.nonlinear());
  ZLMI_zlmi *z = o.get();
  EXPECT_EQ(ZLMI_heur_budgetleft(z), 0.0) << "before the root";
  int32_t calls = 0;
  const auto solveonce = [&](int64_t iterations) {
    ++calls;
    o->stats.relaxiter += iterations;
    ++o->stats.relaxs;
    return ZLMI_RES_OK;
  };
  EXPECT_EQ(ZLMI_heur_run(z, ZLMI_HEUR_TRIVIAL, false, [&] { return solveonce(10); }), 0);
  EXPECT_EQ(calls, 0) << "an empty budget starts nothing";

  o->stats.rootrelaxwork = 40;
  o->stats.relaxiter = 20;  // the root's solve, the search's own work
  o->stats.relaxs = 1;
  const double fraction = o->s.heur_work_fraction;
  EXPECT_DOUBLE_EQ(ZLMI_heur_budgetleft(z), 400 + fraction * 40);
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(30)) {
  }
  EXPECT_DOUBLE_EQ(ZLMI_heur_budgetleft(z), 400 + fraction * 40) << "time spends nothing";

  // A run of two solves (10 iterations and 20 for the solve each), one of
  // them inside a nested run, and a dive's own iterations, reported in its
  // record.
  EXPECT_EQ(ZLMI_heur_run(z, ZLMI_HEUR_RELAXTRIAL, false,
                          [&] {
                            solveonce(10);
                            ZLMI_heur_run(z, ZLMI_HEUR_SIMPLEROUND, false,
                                          [&] { return solveonce(10); });
                            ZLMI_heur_state(z).h[ZLMI_HEUR_MINLOCKDIVE].work += 25;
                            EXPECT_DOUBLE_EQ(ZLMI_heur_budgetleft(z), 400 + fraction * 40 - 85)
                                << "work spent while a heuristic runs counts at once";
                            EXPECT_TRUE(ZLMI_heur_spent(z, 400));
                            return ZLMI_RES_OK;
                          }),
            0);
  EXPECT_EQ(calls, 2);
  EXPECT_DOUBLE_EQ(ZLMI_heur_budgetleft(z), 400 + fraction * 40 - 85);
  // The search's work outside the heuristics adds its share.
  o->stats.relaxiter += 380;
  ++o->stats.relaxs;
  EXPECT_DOUBLE_EQ(ZLMI_heur_budgetleft(z), 400 + fraction * 440 - 85);
  EXPECT_FALSE(ZLMI_heur_timeout(z));
  // Spent: nothing starts any more.
  EXPECT_EQ(ZLMI_heur_run(z, ZLMI_HEUR_RELAXTRIAL, false, [&] { return solveonce(1000); }), 0);
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(ZLMI_heur_timeout(z));
  EXPECT_EQ(ZLMI_heur_run(z, ZLMI_HEUR_RELAXTRIAL, false, [&] { return solveonce(10); }), 0);
  EXPECT_EQ(calls, 3);
}

TEST(HeurLimits, RunsUntilTheLimitsAreExceeded)
{
  // The tests are strict: a dive (at most 3 runs without a success, 10
  // failures in a row) runs 4 times while it has no success, and keeps
  // running after 10 failures but not 11.
  struct Case {
    int64_t nruns, globalsucc, failstreak, maxdepth;
    int32_t depth;
    bool allowed;
  };
  const Case cases[] = {
      {0, 0, 0, -1, 7, true}, {3, 0, 3, -1, 7, true},  {4, 0, 4, -1, 7, false},
      {4, 1, 4, -1, 7, true}, {9, 1, 10, -1, 7, true}, {9, 1, 11, -1, 7, false},
      {0, 0, 0, 7, 7, true},  {0, 0, 0, 7, 8, false},  {0, 0, 0, 0, 0, true},
  };
  for (const Case &c : cases) {
    ZLMI_heur h;
    h.maxfailstreak = 10;
    h.maxruns = 3;
    h.nruns = c.nruns;
    h.failstreak = c.failstreak;
    h.maxdepth = c.maxdepth;
    ZLMI_heur_setglobalsucc(&h, c.globalsucc);
    EXPECT_EQ(ZLMI_heur_allowed(h, c.depth), c.allowed)
        << c.nruns << " runs, " << c.globalsucc << " successes, streak " << c.failstreak
        << ", depth " << c.depth << " of " << c.maxdepth;
  }
  // The success count of the limits is the one of the last refresh: a
  // dive's own success does not lift its run limit before it.
  ZLMI_heur h;
  h.maxruns = 3;
  h.nruns = 4;
  h.nsucc = 1;
  EXPECT_FALSE(ZLMI_heur_allowed(h, 1));
}

TEST_F(Heur, DivingStrategiesOrderCandidatesAndChooseDirections)
{
  // x0 general integer, x1..x3 binary, x4 binary but fixed, x5 continuous;
  // objective coefficients of both signs and a zero.
  Model m;
  m.addvar(1, 0, 5, true);
  m.addvar(-2, 0, 1, true);
  m.addvar(0, 0, 1, true);
  m.addvar(3, 0, 1, true);
  m.addvar(1, 1, 1, true);
  m.addvar(1, 0, 4, false);
  m.addrow({1, 1, 1, 1, 1, 1}, -inf, 6);
  m.addrow({1, 0, 1, 0, 0, 1}, 1, inf);
  prepare(m);
  const ZLMI_prob &p = o->prob;
  ASSERT_EQ(p.numvar, 6);
  const ZLMI_heurstate &st = ZLMI_heur_state(o.get());
  const std::vector<double> x = {2.5, 0.3, 0.6, 0.3, 1.0, 0.5};
  const std::vector<double> lb = {0, 0, 0, 0, 1, 0}, ub = {5, 1, 1, 1, 1, 4};
  struct Case {
    int32_t kind;
    std::vector<int32_t> order, directions;
  };
  // Binary candidates first, smallest score first, the larger index first
  // on equal scores; the general integer last.
  const Case cases[] = {
      {ZLMI_HEUR_NEARFRACDIVE, {3, 1, 2, 0}, {-1, -1, 1, 1}},
      {ZLMI_HEUR_UPDIVE, {2, 3, 1, 0}, {1, 1, 1, 1}},
      // (d c + 1e-6) / (length + 1): the zero coefficient of x2 first, then
      // x1 (c = -2, d = -0.3, down), then x3; up exactly for c >= 0.
      {ZLMI_HEUR_VECLENDIVE, {2, 1, 3, 0}, {1, -1, 1, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(st.h[c.kind].name);
    zlmi::divingstrategy s = ZLMI_divingstrategy_create(c.kind, p, st, x);
    for (size_t k = 0; k < c.order.size(); ++k) {
      const zlmi::divingdecision d =
          ZLMI_divingstrategy_next(s, p, lb.data(), ub.data(), x.data(), 1e-5);
      EXPECT_EQ(d.var, c.order[k]) << k;
      EXPECT_EQ(d.direction, c.directions[k]) << k;
      EXPECT_EQ(d.kind, k + 1 == c.order.size() ? 1 : 0) << k;
    }
    // The used-up list is made anew from the point.
    EXPECT_EQ(ZLMI_divingstrategy_next(s, p, lb.data(), ub.data(), x.data(), 1e-5).var, c.order[0]);
  }
  // No fractional integer variable: no candidate.
  const std::vector<double> integral = {2, 0, 1, 1, 1, 0.5};
  zlmi::divingstrategy s = ZLMI_divingstrategy_create(ZLMI_HEUR_MINLOCKDIVE, p, st, integral);
  const zlmi::divingdecision d =
      ZLMI_divingstrategy_next(s, p, lb.data(), ub.data(), integral.data(), 1e-5);
  EXPECT_EQ(d.kind, 2);
  EXPECT_EQ(d.var, -1);
}

TEST_F(Heur, MinimumLockDiveTakesLockedVariablesFirst)
{
  // x0 is in a <= row only (no down lock): it sorts after x1, which the
  // equality locks both ways, and rounds down; x1 goes to the nearer side.
  Model m;
  m.addvar(-1, 0, 1, true);
  m.addvar(-1, 0, 1, true);
  m.addrow({2, 0}, -inf, 1);
  m.addrow({0, 2}, 1, 1);
  m.addrow({0, 1}, -inf, 1);
  prepare(m);
  const ZLMI_heurstate &st = ZLMI_heur_state(o.get());
  const std::vector<double> x = {0.5, 0.4}, lb = {0, 0}, ub = {1, 1};
  zlmi::divingstrategy s = ZLMI_divingstrategy_create(ZLMI_HEUR_MINLOCKDIVE, o->prob, st, x);
  zlmi::divingdecision d =
      ZLMI_divingstrategy_next(s, o->prob, lb.data(), ub.data(), x.data(), 1e-5);
  EXPECT_EQ(d.var, 1);
  EXPECT_EQ(d.direction, -1);
  EXPECT_EQ(d.kind, 0);
  d = ZLMI_divingstrategy_next(s, o->prob, lb.data(), ub.data(), x.data(), 1e-5);
  EXPECT_EQ(d.var, 0);
  EXPECT_EQ(d.direction, -1);
  EXPECT_EQ(d.kind, 1);
}

TEST_F(Heur, OptimalFaceStepSolvesTheFaceOfADeepBestNode)
{
  // min x0 + x1 + x2 + x3, x0 + x1 >= 1, x1 + x2 >= 1, x2 + x3 >= 1 over
  // binaries: the root bound 2 is reached by integer points, and the face
  // of objective 2 holds them. An open node at depth 12 with the root
  // bound is eligible; shallower ones, or a node with a worse bound, are
  // not, and the step waits for a later round.
  Model m;
  for (int32_t j = 0; j < 4; ++j) m.addvar(1, 0, 1, true);
  m.addrow({1, 1, 0, 0}, 1, inf);
  m.addrow({0, 1, 1, 0}, 1, inf);
  m.addrow({0, 0, 1, 1}, 1, inf);
  struct Case {
    int32_t depth;
    double bound;
    int32_t maxnodes, level;
    bool again, solved;
  };
  const Case cases[] = {
      {12, 2.0, 100, 3, false, true}, {12, 2.0, -1, 3, false, false},
      {12, 2.5, 100, 3, true, false}, {10, 2.0, 100, 3, true, false},
      {1, 2.0, 100, 3, true, false},  {12, 2.0, 100, 2, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depth << " bound " << c.bound << " nodes "
                                    << c.maxnodes << " level " << c.level);
    prepare(m, [&](ZLMtask_t t) {
      ZLM_putintparam(t, ZLM_IPAR_MIO_OPT_FACE_MAX_NODES, c.maxnodes);
      ZLM_putintparam(t, ZLM_IPAR_MIO_HEURISTIC_LEVEL, c.level);
    });
    solveroot();
    ASSERT_NEAR(o->rootsol.bound, 2.0, 1e-9);
    auto node = std::make_unique<ZLMI_node>();
    node->id = o->nextid++;
    node->depth = c.depth;
    node->bound = node->estimate = c.bound;
    ZLMI_nodestore_push(&o->store, std::move(node));
    bool again = !c.again;
    ASSERT_EQ(ZLMI_heur_bab_round(o.get(), &again), ZLMI_RES_OK);
    EXPECT_EQ(again, c.again);
    EXPECT_EQ(o->hasinc, c.solved);
    checkincumbents("optimal face");
    if (c.solved) EXPECT_NEAR(o->incobj, 2.0, 1e-9);
  }
  // An empty store: nothing to choose, tried again later.
  prepare(m, [](ZLMtask_t t) { ZLM_putintparam(t, ZLM_IPAR_MIO_OPT_FACE_MAX_NODES, 100); });
  bool again = false;
  ASSERT_EQ(ZLMI_heur_bab_round(o.get(), &again), ZLMI_RES_OK);
  EXPECT_TRUE(again);
}

TEST_F(Heur, DivesEndQuietlyWhenNothingIsLeftToBranchOn)
{
  // 2 x0 + x1 = 1 with x0 integer in [0, 1] and x1 continuous in [0, 0.5]:
  // at x0 = 0.5 (x1 = 0) both roundings of x0 are infeasible by
  // propagation alone, so every dive ends without a relaxation solve and
  // without a point. At an integral point there is no candidate at all.
  Model m;
  m.addvar(1, 0, 1, true);
  m.addvar(1, 0, 0.5, false);
  m.addrow({2, 1}, 1, 1);
  for (int32_t kind = ZLMI_HEUR_MINLOCKDIVE; kind <= ZLMI_HEUR_VECLENDIVE; ++kind) {
    for (const std::vector<double> &x :
         {std::vector<double>{0.5, 0.0}, std::vector<double>{1.0, 0.0}}) {
      prepare(m);
      SCOPED_TRACE(testing::Message() << ZLMI_heur_state(o.get()).h[kind].name << " at " << x[0]);
      ASSERT_EQ(o->glb[0], 0.0);
      ASSERT_EQ(o->gub[0], 1.0);
      ASSERT_EQ(ZLMI_heur_dive(o.get(), kind, o->glb, o->gub, x), ZLMI_RES_OK);
      EXPECT_EQ(ZLMI_heur_state(o.get()).h[kind].work, 0);
      EXPECT_FALSE(o->hasinc);
    }
  }
}

TEST_F(Heur, CrossoverImprovesOnTwoParents)
{
  // Two feasible knapsack points holding one item each: crossover frees the
  // two items (where the parents differ) and their neighbourhood, and the
  // sub-problem packs both.
  const Model m = knapsack(3, 14);
  prepare(m, [](ZLMtask_t t) { ZLM_putintparam(t, ZLM_IPAR_MIO_CROSSOVER_MAX_NODES, 50); });
  std::vector<int32_t> order(m.numvar());
  for (int32_t j = 0; j < m.numvar(); ++j) order[j] = j;
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return m.c[a] > m.c[b]; });
  std::vector<double> first(m.numvar(), 0.0), second(m.numvar(), 0.0);
  first[order[0]] = 1.0;
  second[order[1]] = 1.0;
  bool accepted = false;
  ASSERT_EQ(ZLMI_heur_offer(o.get(), ZLMI_HEUR_TRIVIAL, second, &accepted), 0);
  ASSERT_TRUE(accepted);
  ASSERT_EQ(ZLMI_heur_offer(o.get(), ZLMI_HEUR_TRIVIAL, first, &accepted), 0);
  ASSERT_TRUE(accepted);
  const double before = o->incobj;
  ASSERT_EQ(ZLMI_crossover_run(o.get()), ZLMI_RES_OK);
  EXPECT_LE(o->incobj, before - m.c[order[1]] + 1e-9);
  EXPECT_EQ(ZLMI_heur_state(o.get()).h[ZLMI_HEUR_CROSSOVER].nsols, 1);
  checkincumbents("crossover");
}

TEST_F(Heur, RensNarrowsToFloorAndCeilingLargestReducedCostFirst)
{
  // 2.999995 is fixed at 3 (floor(3.000005) = ceil(2.999985) = 3), 2.5 is
  // narrowed to [2, 3] and not counted, an integral value is fixed.
  {
    Model m;
    for (int32_t j = 0; j < 3; ++j) m.addvar(1, 0, 5, true);
    m.addrow({1, 1, 1}, -inf, 12);
    prepare(m);
    std::vector<double> lb(o->glb), ub(o->gub);
    EXPECT_EQ(ZLMI_rens_fix(o.get(), {2.999995, 2.5, 1.0}, {}, lb, ub), 2);
    EXPECT_EQ(lb, (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(ub, (std::vector<double>{3, 3, 1}));
  }
  // Twenty integral values: fixing goes on while at most 90 % (18) are
  // fixed, so 19 are, and the one of smallest |reduced cost| stays free.
  Model m;
  std::vector<double> row(20, 1.0), x(20), d(20);
  for (int32_t j = 0; j < 20; ++j) {
    m.addvar(1, 0, 5, true);
    x[j] = j % 5;
    d[j] = (j % 2 ? -1.0 : 1.0) * (((j + 7) % 20) + 1);
  }
  m.addrow(row, -inf, 100);
  prepare(m);
  std::vector<double> lb(o->glb), ub(o->gub);
  EXPECT_EQ(ZLMI_rens_fix(o.get(), x, d, lb, ub), 19);
  const int32_t smallest = 13;  // (13 + 7) % 20 + 1 = 1
  for (int32_t j = 0; j < 20; ++j) EXPECT_EQ(lb[j] == ub[j], j != smallest) << j;
}

TEST_F(Heur, CrossoverGrowsLayersOverRowsAndFixesAwayFromDisagreement)
{
  // A chain of rows x_i + x_{i+1} <= 1 over six binaries.
  Model m;
  for (int32_t j = 0; j < 6; ++j) m.addvar(-1, 0, 1, true);
  for (int32_t i = 0; i < 5; ++i) {
    std::vector<double> a(6, 0.0);
    a[i] = a[i + 1] = 1.0;
    m.addrow(a, -inf, 1);
  }
  prepare(m);
  std::vector<int32_t> layer;
  EXPECT_EQ(ZLMI_crossover_grow(o->prob, {0}, 10, &layer), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(layer, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  // With limit 2 the growth stops once the list holds three variables.
  EXPECT_EQ(ZLMI_crossover_grow(o->prob, {0}, 2, &layer), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(layer, (std::vector<int32_t>{0, 1, 2, 3, -1, -1}));
  // The parents differ in x0: the limit 6 - 5.4 lets the growth reach x1
  // only; the unreached x2..x5 and then x1 are fixed at the best parent's
  // values, x0 stays free.
  const std::vector<double> a = {1, 0, 1, 0, 1, 0}, b = {0, 0, 1, 0, 1, 0};
  std::vector<double> lb(o->glb), ub(o->gub);
  EXPECT_EQ(ZLMI_crossover_fix(o.get(), a, b, lb, ub), 5);
  EXPECT_EQ(lb, (std::vector<double>{0, 0, 1, 0, 1, 0}));
  EXPECT_EQ(ub, (std::vector<double>{1, 0, 1, 0, 1, 0}));
}

TEST_F(Heur, RinsNeighbourhoodShrinksWhenSolvedAndKeepsItsLimits)
{
  // The neighbourhood around the optimum is solved to its gap: each such run
  // fails to improve and fixes fewer variables next time, 0.9 - 0.2 = 0.7,
  // then 0.7 - 0.15 = 0.55; after three failures RINS does not run.
  const Model m = knapsack(11, 12);
  prepare(m, [](ZLMtask_t t) { ZLM_putintparam(t, ZLM_IPAR_MIO_RINS_MAX_NODES, 1000); });
  solveroot();
  const double opt = enumerate(m);
  // The optimum as incumbent, found by a full run of a twin task.
  ZLMtask_t twin = nullptr;
  ASSERT_EQ(ZLM_clonetask(task, &twin), 0);
  ASSERT_EQ(ZLM_optimize(twin), 0);
  std::vector<double> best(m.numvar());
  ASSERT_EQ(ZLM_getxx(twin, ZLM_SOL_ITG, best.data()), 0);
  ZLM_deletetask(&twin);
  bool accepted = false;
  ASSERT_EQ(ZLMI_heur_offer(o.get(), ZLMI_HEUR_TRIVIAL, best, &accepted), 0);
  ASSERT_TRUE(accepted);
  EXPECT_NEAR(-o->incobj, opt, 1e-9);
  o->stats.relaxiter = 100000000;
  ZLMI_heurstate &st = ZLMI_heur_state(o.get());
  const double expected[] = {0.7, 0.55, 0.55 - 0.2 * 0.75 * 0.75};
  for (double frac : expected) {
    ASSERT_EQ(ZLMI_rins_run(ZLMI_heur_state(o.get()).rins, o.get()), ZLMI_RES_OK);
    EXPECT_NEAR(st.rins->fix_frac, frac, 1e-12);
  }
  EXPECT_EQ(st.rins->fails, 3);
  const int32_t adaptations = st.rins->adaptations;
  ASSERT_EQ(ZLMI_rins_run(ZLMI_heur_state(o.get()).rins, o.get()), ZLMI_RES_OK);
  EXPECT_EQ(st.rins->adaptations, adaptations);
  // Round 14 with no failure: not a tenth round and past the first ten.
  st.rins->fails = 0;
  st.rounds = 14;
  ASSERT_EQ(ZLMI_rins_run(ZLMI_heur_state(o.get()).rins, o.get()), ZLMI_RES_OK);
  EXPECT_EQ(st.rins->adaptations, adaptations);
  st.rounds = 20;
  ASSERT_EQ(ZLMI_rins_run(ZLMI_heur_state(o.get()).rins, o.get()), ZLMI_RES_OK);
  EXPECT_EQ(st.rins->adaptations, adaptations + 1);
  // The sub-problems' work is summed, and it is what the budget compares:
  // with the search's work a tenth below it, RINS does not run.
  EXPECT_GT(st.rins->subwork, 0);
  EXPECT_GE(st.rins->subbranches, 0);
  st.rins->fails = 0;
  o->stats.relaxiter = 0;
  o->stats.relaxs = 0;
  ASSERT_EQ(ZLMI_rins_run(st.rins, o.get()), ZLMI_RES_OK);
  EXPECT_EQ(st.rins->adaptations, adaptations + 1);
  // The failure limit is the settings' rins_max_fails.
  o->stats.relaxiter = 100000000;
  o->s.rins_max_fails = 0;
  ASSERT_EQ(ZLMI_rins_run(st.rins, o.get()), ZLMI_RES_OK);
  EXPECT_EQ(st.rins->adaptations, adaptations + 1);
  o->s.rins_max_fails = 3;
  ASSERT_EQ(ZLMI_rins_run(st.rins, o.get()), ZLMI_RES_OK);
  EXPECT_EQ(st.rins->adaptations, adaptations + 2);
}

// Whole runs through the public interface with the heuristics switched by
// their parameters agree with enumeration.
TEST_F(Heur, SwitchedHeuristicsKeepTheOptimum)
{
  struct Setting {
    const char *name;
    std::vector<std::pair<int32_t, int32_t>> params;
  };
  const Setting settings[] = {
      {"heuristics off", {{ZLM_IPAR_MIO_HEURISTIC_LEVEL, 0}}},
      {"level 1", {{ZLM_IPAR_MIO_HEURISTIC_LEVEL, 1}}},
      {"default", {}},
      {"pump with objective", {{ZLM_IPAR_MIO_FEASPUMP_LEVEL, 1}}},
      {"pump", {{ZLM_IPAR_MIO_FEASPUMP_LEVEL, 2}}},
      {"neighbourhoods", {{ZLM_IPAR_MIO_RINS_MAX_NODES, 20}, {ZLM_IPAR_MIO_RENS_MAX_NODES, 20}}},
  };
  std::vector<Named> cases;
  for (uint32_t seed : {7u, 41u}) {
    cases.push_back({"knapsack", knapsack(seed, 12)});
    cases.push_back({"setcover", setcover(seed, 12, 18)});
    cases.push_back({"generalint", generalint(seed)});
  }
  for (const Named &c : cases) {
    const double opt = enumerate(c.model);
    for (const Setting &s : settings) {
      SCOPED_TRACE(c.name + ", " + s.name);
      ZLM_deletetask(&task);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      ZLM_putintparam(task, ZLM_IPAR_LOG, 0);
      ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 2);
      load(task, c.model);
      for (auto [k, v] : s.params) ASSERT_EQ(ZLM_putintparam(task, k, v), 0);
      problem = zolmatest::gather(task);
      ASSERT_EQ(ZLM_optimize(task), 0);
      zolmatest::Solution sol = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
      if (std::isnan(opt)) {
        EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
        continue;
      }
      ASSERT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
      const zolmatest::Check ch = zolmatest::check(problem, sol, 1.0, 1e-6);
      EXPECT_LE(ch.pviol, 1e-6 * (1.0 + std::fabs(ch.pobj)));
      EXPECT_LE(ch.intviol, 1e-9);
      EXPECT_NEAR(ch.pobj, opt, 1e-6 * (1.0 + std::fabs(opt)));
    }
  }
}

TEST_F(Heur, RunsWithHeuristicsAreRepeatable)
{
  // The heuristics run between the parallel node solves, on the round's
  // thread: two runs give the same search.
  const Model m = setcover(51, 40, 60);
  for (int32_t threads : {1, 4}) {
    SCOPED_TRACE(threads);
    int32_t relax[2] = {0, 0}, sols[2] = {0, 0};
    double obj[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
      ZLM_deletetask(&task);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      ZLM_putintparam(task, ZLM_IPAR_LOG, 0);
      load(task, m);
      ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, threads);
      ZLM_putintparam(task, ZLM_IPAR_MIO_RINS_MAX_NODES, 50);
      ZLM_putintparam(task, ZLM_IPAR_MIO_FEASPUMP_LEVEL, 1);
      ASSERT_EQ(ZLM_optimize(task), 0);
      ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_MIO_NUM_RELAX, &relax[run]), 0);
      ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_MIO_NUM_INT_SOLUTIONS, &sols[run]), 0);
      ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITG, &obj[run]), 0);
    }
    EXPECT_EQ(relax[0], relax[1]);
    EXPECT_EQ(sols[0], sols[1]);
    EXPECT_EQ(obj[0], obj[1]);
  }
}

TEST_F(Heur, MiplibInstancesWithEveryHeuristicOn)
{
  struct Case {
    const char *file;
    double reference;
  };
  const Case cases[] = {{"p0033.mps.gz", 3089.0}, {"flugpl.mps.gz", 1201500.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ZLM_putintparam(task, ZLM_IPAR_LOG, 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/" + c.file;
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ZLM_putintparam(task, ZLM_IPAR_MIO_FEASPUMP_LEVEL, 1);
    ZLM_putintparam(task, ZLM_IPAR_MIO_RINS_MAX_NODES, 100);
    ZLM_putintparam(task, ZLM_IPAR_MIO_RENS_MAX_NODES, 100);
    ZLM_putintparam(task, ZLM_IPAR_MIO_CROSSOVER_MAX_NODES, 100);
    problem = zolmatest::gather(task);
    ASSERT_EQ(ZLM_optimize(task), 0);
    zolmatest::Solution sol = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
    ASSERT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    const zolmatest::Check ch = zolmatest::check(problem, sol, 1.0, 1e-6);
    EXPECT_LE(ch.pviol, 1e-6 * (1.0 + std::fabs(ch.pobj)));
    EXPECT_LE(ch.intviol, 1e-9);
    EXPECT_LE(std::fabs(ch.pobj - c.reference), 1e-4 * std::fabs(c.reference) + 1e-6);
  }
}

TEST_F(Heur, FeasibilityPumpRunsOncePerSolveAndOnlyWithoutASolution)
{
  // The level decides the runs and the objective's first share.
  struct Level {
    int32_t level, maxruns;
    double objweight;
  };
  for (const Level &l : {Level{-1, 0, 0.0}, Level{0, 0, 0.0}, Level{1, 1, 1.0}, Level{2, 1, 0.0}}) {
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    ZLM_putintparam(t, ZLM_IPAR_MIO_FEASPUMP_LEVEL, l.level);
    const ZLMI_settings s = ZLMI_settings_fromtask(t, 1, 1.0);
    EXPECT_EQ(s.feaspump_max_runs, l.maxruns) << l.level;
    EXPECT_EQ(s.feaspump_objweight, l.objweight) << l.level;
    ZLM_deletetask(&t);
  }
  const Model m = setcover(5, 10, 12);
  auto pumpon = [](ZLMtask_t t) { ZLM_putintparam(t, ZLM_IPAR_MIO_FEASPUMP_LEVEL, 2); };
  // Level 0: no run at all.
  prepare(m);
  solveroot();
  ASSERT_EQ(ZLMI_heur_feaspump(o.get()), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_heur_state(o.get()).pump->runs, 0);
  // A solution exists already: no run, the count stays.
  prepare(m, pumpon);
  solveroot();
  std::vector<double> all(o->prob.numvar, 1.0);
  ASSERT_EQ(ZLMI_heur_offer(o.get(), ZLMI_HEUR_TRIVIAL, all), ZLMI_RES_OK);
  ASSERT_TRUE(o->hasinc);
  ASSERT_EQ(ZLMI_heur_feaspump(o.get()), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_heur_state(o.get()).pump->runs, 0);
  // One run, then none: the second call returns at once.
  prepare(m, pumpon);
  solveroot();
  ASSERT_EQ(ZLMI_heur_feaspump(o.get()), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_heur_state(o.get()).pump->runs, 1);
  const size_t found = incumbents.size();
  ASSERT_EQ(ZLMI_heur_feaspump(o.get()), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_heur_state(o.get()).pump->runs, 1);
  EXPECT_EQ(incumbents.size(), found);
  checkincumbents("feasibility pump");
  // Without integer variables both lists are empty and nothing is offered.
  Model lp;
  lp.addvar(1, 0, 4, false);
  lp.addvar(2, 0, 4, false);
  lp.addrow({1, 1}, 1.5, inf);
  prepare(lp, pumpon);
  solveroot();
  ASSERT_EQ(ZLMI_heur_feaspump(o.get()), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_heur_state(o.get()).pump->runs, 1);
  EXPECT_FALSE(o->hasinc);
}

TEST_F(Heur, FeasibilityPumpOffersAnIntegralStartAndPumpsGeneralIntegers)
{
  auto pumpon = [](ZLMtask_t t) { ZLM_putintparam(t, ZLM_IPAR_MIO_FEASPUMP_LEVEL, 1); };
  // The root relaxation is integral and meets the rows: the first rounding
  // is the point itself, offered at once.
  Model flat;
  flat.addvar(1, 0, 1, true);
  flat.addvar(1, 0, 1, true);
  flat.addrow({1, 1}, 2, inf);
  prepare(flat, pumpon);
  solveroot();
  ASSERT_EQ(ZLMI_heur_feaspump(o.get()), ZLMI_RES_OK);
  ASSERT_EQ(incumbents.size(), 1u);
  EXPECT_EQ(incumbents[0], (std::vector<double>{1, 1}));
  // Only general integers (wide ranges, so that restarts use windows): the
  // general stage alone runs, with its distance rows.
  Model gen;
  gen.addvar(1, 0, 1000, true);
  gen.addvar(1, -500, 500, true);
  gen.addvar(1, 0, 1000, true);
  gen.addrow({2, 2, 0}, 7, inf);
  gen.addrow({0, 3, 3}, 8, inf);
  gen.addrow({2, 0, 4}, 9, inf);
  prepare(gen, pumpon);
  solveroot();
  ASSERT_EQ(ZLMI_heur_feaspump(o.get()), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_heur_state(o.get()).pump->runs, 1);
  EXPECT_TRUE(o->hasinc);
  checkincumbents("feasibility pump, general integers");
  // A binary stage that ends at once (its rounded point meets the rows)
  // leaves the general integers at 0.4, which no rounding of the offer
  // saves: the general stage pumps them to 1.
  Model mixed;
  mixed.addvar(1, 0, 1, true);
  mixed.addvar(1, 0, 10, true);
  mixed.addvar(1, 0, 10, true);
  mixed.addrow({0, 1, 1}, 0.8, inf);
  mixed.addrow({0, 1, -1}, 0, 0);
  prepare(mixed, pumpon);
  solveroot();
  ASSERT_NEAR(o->rootsol.x[1], 0.4, 1e-9);
  ASSERT_EQ(ZLMI_heur_feaspump(o.get()), ZLMI_RES_OK);
  EXPECT_TRUE(o->hasinc);
  checkincumbents("feasibility pump, binaries and general integers");
}

TEST(HeurPump, RowQueueKeepsArrivalOrderAndCheckpointWidensByTheTolerance)
{
  ZLMI_rowqueue q;
  EXPECT_EQ(ZLMI_rowqueue_pop(&q), -1);
  q.in = {3, 1, 4};
  EXPECT_EQ(ZLMI_rowqueue_pop(&q), 3);
  q.in.push_back(9);  // arrives while the outgoing stack still holds rows
  std::vector<int32_t> rest;
  for (int32_t r = ZLMI_rowqueue_pop(&q); r >= 0; r = ZLMI_rowqueue_pop(&q)) rest.push_back(r);
  EXPECT_EQ(rest, (std::vector<int32_t>{1, 4, 9}));

  // x0 + 2 x1 in [1, 3], x0 in [0, 1], x1 in [0, 1].
  ZLMI_prob p;
  p.numvar = 2;
  p.numcon = 1;
  p.lb = {0, 0};
  p.ub = {1, 1};
  p.rlo = {1};
  p.rup = {3};
  p.rowlinear = {1};
  p.rowbeg = {0, 2};
  p.rowind = {0, 1};
  p.rowval = {1, 2};
  struct Case {
    std::vector<double> x;
    bool ok;
  };
  const Case cases[] = {
      {{0.5, 0.5}, true},      // fractional values are no concern
      {{1, 1}, true},          // activity 3 at the upper side
      {{1 + 1e-7, 1}, true},   // bound and row past by less than the tolerance
      {{1, 1 + 1e-5}, false},  // bound past by more
      {{0, 0.4999}, false},    // row below its lower side by more
      {{-1e-7, 0.5 - 4e-7}, true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ZLMI_feaspump_checkpoint(p, c.x.data(), 1e-6), c.ok) << c.x[0] << " " << c.x[1];
}

TEST_F(Heur, ListAtANodeRunsEveryEntryOrOneUnderTheBudget)
{
  prepare(knapsack(3, 8));
  solveroot();
  ZLMI_heurstate &st = ZLMI_heur_state(o.get());
  // Three entries whose runs log their order, report 7 units of work and
  // answer the code kept in the record's user data.
  struct Log {
    std::vector<int32_t> order;
    int32_t fail = -1;  // the heuristic that answers an error
  } log;
  const ZLMI_heurrunfn fake = [](void *user, ZLMI_zlmi *opt, ZLMI_heur *h,
                                 const ZLMI_heurnode &) -> int32_t {
    auto *l = static_cast<Log *>(user);
    const int32_t id = static_cast<int32_t>(h - ZLMI_heur_state(opt).h.data());
    l->order.push_back(id);
    h->work += 7;
    return id == l->fail ? ZLMI_RES_ERR_SPACE : ZLMI_RES_OK;
  };
  const int32_t ids[] = {ZLMI_HEUR_RENS, ZLMI_HEUR_RINS, ZLMI_HEUR_CROSSOVER};
  ZLMI_heurlist *list = nullptr;
  ASSERT_EQ(ZLMI_heurlist_create(&list), ZLMI_RES_OK);
  for (int32_t id : ids) {
    ZLMI_heur_create(&st.h[id], st.h[id].name, fake, -1, 10, 3, &log);
    ASSERT_EQ(ZLMI_heurlist_add(list, &st.h[id], 10), ZLMI_RES_OK);
  }
  const std::vector<double> x(o->prob.numvar, 0.0);
  ZLMI_heurnode root{&o->glb, &o->gub, &x, 0, true};
  // All mode, also at the root: every entry in list order, work charged.
  const int64_t before = st.roundheurwork;
  ASSERT_EQ(ZLMI_heurlist_runatnode(o.get(), list, root, true), ZLMI_RES_OK);
  EXPECT_EQ(log.order, (std::vector<int32_t>(std::begin(ids), std::end(ids))));
  EXPECT_EQ(st.roundheurwork - before, 21);
  for (int32_t id : ids) EXPECT_EQ(st.h[id].nruns, 1);
  // An error stops the list and leaves the failing entry's runs unchanged.
  log.order.clear();
  log.fail = ZLMI_HEUR_RINS;
  EXPECT_EQ(ZLMI_heurlist_runatnode(o.get(), list, root, true), ZLMI_RES_ERR_SPACE);
  EXPECT_EQ(log.order, (std::vector<int32_t>{ZLMI_HEUR_RENS, ZLMI_HEUR_RINS}));
  EXPECT_EQ(st.h[ZLMI_HEUR_RINS].nruns, 1);
  EXPECT_EQ(st.h[ZLMI_HEUR_CROSSOVER].nruns, 1);
  log.fail = -1;
  // Budget mode: nothing at the root, nothing before a round has finished
  // (no work to take a share of), one entry once the budget allows.
  log.order.clear();
  ASSERT_EQ(ZLMI_heurlist_runatnode(o.get(), list, root, false), ZLMI_RES_OK);
  ZLMI_heurnode deep = root;
  deep.depth = 4;
  st.totalwork = st.totalheurwork = st.roundheurwork = 0;
  ASSERT_EQ(ZLMI_heurlist_runatnode(o.get(), list, deep, false), ZLMI_RES_OK);
  EXPECT_TRUE(log.order.empty());
  st.totalwork = 1000000;
  ASSERT_EQ(ZLMI_heurlist_runatnode(o.get(), list, deep, false), ZLMI_RES_OK);
  EXPECT_EQ(log.order.size(), 1u);
  ZLMI_heurlist_free(&list);
  EXPECT_EQ(list, nullptr);
  ZLMI_heurlist_free(&list);
}

TEST_F(Heur, EveryJobRunsItsOwnListsAndSharesSuccessesBetweenRounds)
{
  prepare(knapsack(3, 8));
  solveroot();
  ZLMI_heurstate &st = ZLMI_heur_state(o.get());
  ZLMI_heurjob &first = ZLMI_heur_job(o.get(), 0), &second = ZLMI_heur_job(o.get(), 1);
  ASSERT_EQ(second.divelist.count, 4);
  ASSERT_EQ(second.roundlist.count, 4);
  // The entries are the job's own: a streak in one job holds back only
  // that job's dive.
  ZLMI_heurjob_entry(second, ZLMI_HEUR_UPDIVE).failstreak = 11;
  EXPECT_FALSE(ZLMI_heur_allowed(ZLMI_heurjob_entry(second, ZLMI_HEUR_UPDIVE), 3));
  EXPECT_TRUE(ZLMI_heur_allowed(ZLMI_heurjob_entry(first, ZLMI_HEUR_UPDIVE), 3));
  ZLMI_heurjob_entry(second, ZLMI_HEUR_UPDIVE).failstreak = 0;
  const auto runs = [](ZLMI_heurjob &job, const int32_t *ids, int32_t n) {
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += ZLMI_heurjob_entry(job, ids[i]).nruns;
    return sum;
  };
  // A job without a current node runs nothing.
  ZLMI_babjob job;
  job.optimizer = o.get();
  job.index = 1;
  const int64_t stats0 = st.h[ZLMI_HEUR_SIMPLEROUND].nruns;
  ASSERT_EQ(ZLMI_babjob_runroundings(&job), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_babjob_rundivings(&job, true), ZLMI_RES_OK);
  EXPECT_EQ(st.h[ZLMI_HEUR_SIMPLEROUND].nruns, stats0);
  // At its node every rounding of the job runs once; the optimizer's
  // record of each counts the run, the other job's entries do not.
  ZLMI_heurjob_setnode(second, o->glb.data(), o->gub.data(), o->rootsol.x, 3);
  ASSERT_EQ(ZLMI_babjob_runroundings(&job), ZLMI_RES_OK);
  EXPECT_EQ(runs(second, ZLMI_heurjob::roundings, 4), 4);
  EXPECT_EQ(runs(first, ZLMI_heurjob::roundings, 4), 0);
  EXPECT_EQ(st.h[ZLMI_HEUR_SIMPLEROUND].nruns, stats0 + 1);
  // Budget mode: one dive per node, then the node is dealt with.
  st.totalwork = 1000000;
  st.totalheurwork = st.roundheurwork = 0;
  ASSERT_EQ(ZLMI_babjob_rundivings(&job, false), ZLMI_RES_OK);
  EXPECT_EQ(runs(second, ZLMI_heurjob::dives, 4), 1);
  EXPECT_TRUE(second.done);
  EXPECT_GE(second.heurwork, 5 * st.jobroundwork);
  ASSERT_EQ(ZLMI_babjob_rundivings(&job, false), ZLMI_RES_OK);
  EXPECT_EQ(runs(second, ZLMI_heurjob::dives, 4), 1);
  EXPECT_EQ(runs(first, ZLMI_heurjob::dives, 4), 0);
  // Between rounds the successes of a heuristic are summed over the jobs
  // (matched by heuristic, whatever order the budget left the lists in).
  ZLMI_heurjob_entry(first, ZLMI_HEUR_VECLENDIVE).nsucc = 2;
  ZLMI_heurjob_entry(second, ZLMI_HEUR_VECLENDIVE).nsucc = 1;
  ZLMI_heurjob_entry(first, ZLMI_HEUR_SHIFT).nsucc = 0;
  ZLMI_heurjob_entry(second, ZLMI_HEUR_SHIFT).nsucc = 0;
  ZLMI_heur_refreshsucc(&st);
  EXPECT_EQ(ZLMI_heurjob_entry(first, ZLMI_HEUR_VECLENDIVE).globalsucc, 3);
  EXPECT_EQ(ZLMI_heurjob_entry(second, ZLMI_HEUR_VECLENDIVE).globalsucc, 3);
  EXPECT_EQ(ZLMI_heurjob_entry(second, ZLMI_HEUR_SHIFT).globalsucc, 0);
  // Through the search's entries: a node evaluated by the second job runs
  // that job's roundings, and its dive attempt follows the round.
  o->s.heuristiclevel = 3;
  const int64_t rounds0 = runs(second, ZLMI_heurjob::roundings, 4);
  ASSERT_EQ(ZLMI_heur_node(o.get(), 1, o->glb.data(), o->gub.data(), o->rootsol, 2), ZLMI_RES_OK);
  EXPECT_EQ(runs(second, ZLMI_heurjob::roundings, 4), rounds0 + 4);
  EXPECT_FALSE(second.done);
  EXPECT_EQ(second.depth, 2);
  ASSERT_EQ(ZLMI_heur_round(o.get()), ZLMI_RES_OK);
  EXPECT_TRUE(second.done);
  checkincumbents("the jobs' lists");
}

TEST_F(Heur, FeasibilityPumpStartsFromTheRootBasis)
{
  // min -x0 - 2 x1 - x2 over x0 + x1 + x2 <= 2.5, x1 - x2 <= 0.5, boxes
  // [0, 1]: the root basis, given to a task of the same rows, is optimal
  // there at once.
  Model m;
  m.addvar(-1, 0, 1, true);
  m.addvar(-2, 0, 1, true);
  m.addvar(-1, 0, 1, true);
  m.addrow({1, 1, 1}, -inf, 2.5);
  m.addrow({0, 1, -1}, -inf, 0.5);
  prepare(m, [](ZLMtask_t) {});
  solveroot();
  ASSERT_TRUE(o->rootsol.hasbasis);
  std::vector<int32_t> skc, skx;
  ASSERT_TRUE(ZLMI_feaspump_rootbasis(o->prob, o->rootsol, 0, 2, &skc, &skx));
  ASSERT_EQ(skc.size(), 2u);
  ASSERT_EQ(skx.size(), 3u);
  const auto basic = std::count(skc.begin(), skc.end(), ZLM_SK_BAS) +
                     std::count(skx.begin(), skx.end(), ZLM_SK_BAS);
  EXPECT_EQ(basic, 2);
  ZLMtask_t t = nullptr;
  ASSERT_EQ(ZLM_clonetask(task, &t), 0);
  for (int32_t j = 0; j < 3; ++j) ASSERT_EQ(ZLM_putvartype(t, j, ZLM_VAR_TYPE_CONT), 0);
  ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_SIMPLEX), 0);
  ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, 0), 0);
  ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_SIM_HOTSTART, 2), 0);
  ASSERT_EQ(ZLM_putskc(t, ZLM_SOL_BAS, skc.data()), 0);
  ASSERT_EQ(ZLM_putskx(t, ZLM_SOL_BAS, skx.data()), 0);
  ASSERT_EQ(ZLM_optimize(t), 0);
  int32_t primal = -1, dual = -1;
  ZLM_getintinf(t, ZLM_IINF_SIM_PRIMAL_ITER, &primal);
  ZLM_getintinf(t, ZLM_IINF_SIM_DUAL_ITER, &dual);
  EXPECT_EQ(primal + dual, 0);
  double obj = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(t, ZLM_SOL_BAS, &obj), 0);
  EXPECT_NEAR(obj, -3.5, 1e-9);  // x = (1, 1, 0.5)
  ZLM_deletetask(&t);
  // Rows that differ, auxiliary columns or no basis: no warm start.
  EXPECT_FALSE(ZLMI_feaspump_rootbasis(o->prob, o->rootsol, 0, 3, &skc, &skx));
  EXPECT_FALSE(ZLMI_feaspump_rootbasis(o->prob, o->rootsol, 1, 2, &skc, &skx));
  ZLMI_relaxsol none = o->rootsol;
  none.hasbasis = false;
  EXPECT_FALSE(ZLMI_feaspump_rootbasis(o->prob, none, 0, 2, &skc, &skx));
}

}  // namespace

TEST_F(Heur, SubproblemsSolveThePresolvedRowsAndObjective)
{
  // maximize 5 x0 + 10 x1 + 3 x2 + x3 over integers in [0, 3] with
  // x3 = x1 (a doubleton equality the presolve substitutes). The
  // sub-problem's task holds the reduced rows, minimizing the reduced
  // objective: over the global box it reaches the task's own optimum (19,
  // with x1 = x3 = 1), which the checker judges on the original rows. On the
  // original rows the substituted variable's fixed reduced bound would
  // hold x1 = x3 = 0.
  for (bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "nested optimizer" : "task");
    prepare([](ZLMtask_t t) {
      ZLM_appendvars(t, 4);
      ZLM_appendcons(t, 3);
      const double c[] = {5, 10, 3, 1};
      for (int32_t j = 0; j < 4; ++j) {
        ZLM_putcj(t, j, c[j]);
        ZLM_putvarbound(t, j, ZLM_BK_RA, 0, 3);
        ZLM_putvartype(t, j, ZLM_VAR_TYPE_INT);
      }
      const int32_t r0[] = {0, 1, 2, 3}, r1[] = {1, 3}, r2[] = {0, 2};
      const double v0[] = {2, 3, 1, 1}, v1[] = {1, -1}, v2[] = {1, 1};
      ZLM_putarow(t, 0, 4, r0, v0);
      ZLM_putarow(t, 1, 2, r1, v1);
      ZLM_putarow(t, 2, 2, r2, v2);
      ZLM_putconbound(t, 0, ZLM_BK_UP, -1e30, 7);
      ZLM_putconbound(t, 1, ZLM_BK_FX, 0, 0);
      ZLM_putconbound(t, 2, ZLM_BK_UP, -1e30, 3);
      ZLM_putobjsense(t, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
    });
    ZLMtask_t ref = nullptr;
    ASSERT_EQ(ZLM_clonetask(task, &ref), 0);
    ASSERT_EQ(ZLM_optimize(ref), 0);
    double best = 0.0;
    ASSERT_EQ(ZLM_getprimalobj(ref, ZLM_SOL_ITG, &best), 0);
    ZLM_deletetask(&ref);

    bool infeasible = false;
    ASSERT_EQ(ZLMI_presolve_reduceinplace(o->task, o->s, &o->prob, &o->presolved, &infeasible), 0);
    ASSERT_FALSE(infeasible);
    ASSERT_TRUE(o->presolved.active);
    ASSERT_FALSE(o->presolved.stack.empty());
    o->glb = o->prob.lb;
    o->gub = o->prob.ub;
    ASSERT_TRUE(ZLMI_prob_prepare(o->prob, o->s, o->glb.data(), o->gub.data()));
    ASSERT_EQ(zlmi_renewrowtask(o.get()), 0);
    const ZLMI_prob &p = o->prob;

    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLMI_heur_clonetask(o.get(), &t), ZLMI_RES_OK);
    int32_t numcon = -1;
    int32_t sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
    std::vector<double> c(p.numvar);
    ZLMbooleant itg = 1;
    ZLM_getnumcon(t, &numcon);
    ZLM_getobjsense(t, &sense);
    ZLM_getcslice(t, 0, p.numvar, c.data());
    ZLM_solutiondef(t, ZLM_SOL_ITG, &itg);
    EXPECT_EQ(numcon, p.numcon);
    EXPECT_EQ(sense, ZLM_OBJECTIVE_SENSE_MINIMIZE);
    EXPECT_EQ(c, p.c);
    EXPECT_FALSE(itg);
    ZLM_deletetask(&t);

    // The nested optimizer hands its solutions and counters to the parent
    // while it runs.
    if (nested) o->s.debugswitches = {"nestedsubmip"};
    const int64_t branches = o->stats.branches;
    ZLMI_subresult sub;
    ASSERT_EQ(ZLMI_submip_solve_for_heur(o.get(), ZLMI_HEUR_RENS, o->glb, o->gub, 1000,
                                         ZLM_BRANCH_DIR_UP, nullptr, &sub),
              ZLMI_RES_OK);
    ASSERT_TRUE(sub.found);
    ASSERT_TRUE(o->hasinc);
    std::vector<double> x(o->incx);
    ZLMI_presolve_expand(o->presolved.stack, x.data());
    incumbents = {x};
    EXPECT_NEAR(checkincumbents("sub-problem"), best, 1e-6);
    EXPECT_EQ(o->stats.branches - branches, nested ? sub.branches : 0);
  }
}

TEST_F(Heur, SubproblemRootStartsFromTheGivenBasis)
{
  // The root basis written into a sub-problem's task as status keys: the
  // sub-problem's root relaxation, solved from it, needs no more than a few
  // iterations where the first solve took many, and reaches the same
  // bound; without a basis nothing is solved before the root.
  preparefile("miplib3/p0201.mps.gz");
  solveroot();
  ASSERT_TRUE(o->rootsol.hasbasis);
  ASSERT_GT(o->rootsol.iterations, 20);
  for (const bool withbasis : {true, false}) {
    SCOPED_TRACE(withbasis);
    childtask c;
    ASSERT_EQ(ZLMI_heur_clonetask(o.get(), &c.t), ZLMI_RES_OK);
    if (withbasis) ASSERT_EQ(ZLMI_submip_putstart(o->prob, o->rootsol.basis, c.t), ZLMI_RES_OK);
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(c.t, &prob), 0);
    const ZLMI_settings s = ZLMI_settings_fromtask(c.t, 1, prob.sign);
    ZLMI_zlmi sub(c.t, s, std::move(prob));
    ASSERT_TRUE(ZLMI_prob_prepare(sub.prob, sub.s, sub.glb.data(), sub.gub.data()));
    ASSERT_EQ(ZLMI_relax_create(c.t, sub.prob, sub.s, &sub.relax), 0);
    sub.jobs.push_back(sub.relax);
    ASSERT_EQ(ZLMI_heur_rootwarmstart(&sub), ZLMI_RES_OK);
    EXPECT_EQ(sub.stats.relaxs, withbasis ? 1 : 0);
    if (withbasis) EXPECT_LE(sub.stats.relaxiter, 5);
    ZLMI_relaxsol sol;
    ASSERT_EQ(ZLMI_relax_solve(sub.relax, sub.glb.data(), sub.gub.data(), -1.0, &sol), 0);
    ASSERT_EQ(sol.status, ZLMI_RELAX_OPTIMAL);
    EXPECT_NEAR(sol.bound, o->rootsol.bound, 1e-6 * (1.0 + std::fabs(o->rootsol.bound)));
    if (withbasis) EXPECT_EQ(sol.iterations, 0);
  }
}

TEST_F(Heur, DivesPropagatingChangedRowsFollowTheFullPropagation)
{
  // A dive whose box queues only the rows of the variables it changed (and
  // takes a failed branching back from its probing record) branches as one
  // that propagates every row and copies the bounds: from a propagated
  // node, the same relaxation iterations and the same point from every
  // dive, the points judged by the checker.
  int32_t found = 0;
  for (const char *file : {"miplib3/p0201.mps.gz", "miplib3/lseu.mps.gz", "miplib3/mod008.mps.gz",
                           "miplib3/enigma.mps.gz"})
    for (int32_t kind = ZLMI_HEUR_MINLOCKDIVE; kind <= ZLMI_HEUR_VECLENDIVE; ++kind) {
      int64_t work[2] = {0, 0};
      double obj[2] = {0, 0};
      bool hasinc[2] = {false, false};
      for (const bool watched : {false, true}) {
        preparefile(file);
        o->s.dive_watchrows = watched;
        // A dive starts at a node whose bounds are propagated.
        ASSERT_TRUE(zlmi_propagate(o.get(), o->glb.data(), o->gub.data()));
        solveroot();
        SCOPED_TRACE(testing::Message() << file << " " << ZLMI_heur_state(o.get()).h[kind].name
                                        << (watched ? " watched" : ""));
        ASSERT_EQ(ZLMI_heur_dive(o.get(), kind, o->glb, o->gub, o->rootsol.x), ZLMI_RES_OK);
        work[watched] = ZLMI_heur_state(o.get()).h[kind].work;
        hasinc[watched] = o->hasinc;
        obj[watched] = o->hasinc ? o->incobj : 0.0;
        checkincumbents(file);
      }
      EXPECT_EQ(work[0], work[1]) << file << " " << kind;
      EXPECT_EQ(hasinc[0], hasinc[1]) << file << " " << kind;
      EXPECT_EQ(obj[0], obj[1]) << file << " " << kind;
      found += hasinc[1];
    }
  EXPECT_GT(found, 0);
}

TEST_F(Heur, DivesStartFromTheNodeBasis)
{
  // A dive handed the root relaxation's basis branches as one that follows
  // the root's solve directly, also when another relaxation (every integer
  // variable at its lower bound) was solved in between.
  for (const char *file : {"miplib3/p0201.mps.gz", "miplib3/lseu.mps.gz"})
    for (int32_t kind = ZLMI_HEUR_MINLOCKDIVE; kind <= ZLMI_HEUR_VECLENDIVE; ++kind) {
      int64_t work[2] = {0, 0};
      double obj[2] = {0, 0};
      for (const bool between : {false, true}) {
        preparefile(file);
        ASSERT_TRUE(zlmi_propagate(o.get(), o->glb.data(), o->gub.data()));
        solveroot();
        SCOPED_TRACE(testing::Message() << file << " " << ZLMI_heur_state(o.get()).h[kind].name
                                        << (between ? " after another solve" : ""));
        if (between) {
          std::vector<double> ub(o->gub);
          for (int32_t j = 0; j < o->prob.numvar; ++j)
            if (o->prob.isint[j]) ub[j] = o->glb[j];
          ZLMI_relaxsol other;
          ASSERT_EQ(ZLMI_relax_solve(o->relax, o->glb.data(), ub.data(), -1.0, &other), 0);
        }
        ASSERT_EQ(ZLMI_heur_dive(o.get(), kind, o->glb, o->gub, o->rootsol.x, &o->rootsol.basis),
                  ZLMI_RES_OK);
        work[between] = ZLMI_heur_state(o.get()).h[kind].work;
        obj[between] = o->hasinc ? o->incobj : 0.0;
        checkincumbents(file);
      }
      EXPECT_EQ(work[0], work[1]);
      EXPECT_EQ(obj[0], obj[1]);
    }
}

TEST_F(Heur, DivesOnAChildOfTheirOwnLeaveTheJobsRelaxationAsItWas)
{
  // A dive on its own copy of the job's relaxation branches as one on the
  // job's relaxation itself, and afterwards the job's relaxation still
  // starts from the root's optimal basis: solving the root again takes no
  // iteration.
  for (const char *file : {"miplib3/p0201.mps.gz", "miplib3/lseu.mps.gz"})
    for (int32_t kind = ZLMI_HEUR_MINLOCKDIVE; kind <= ZLMI_HEUR_VECLENDIVE; ++kind) {
      int64_t work[2] = {0, 0};
      double obj[2] = {0, 0};
      for (const bool child : {false, true}) {
        preparefile(file);
        if (child) o->s.debugswitches = {"divechild"};
        ASSERT_TRUE(zlmi_propagate(o.get(), o->glb.data(), o->gub.data()));
        solveroot();
        SCOPED_TRACE(testing::Message() << file << " " << ZLMI_heur_state(o.get()).h[kind].name
                                        << (child ? " on its own child" : ""));
        ZLMI_relax *own = nullptr;
        ASSERT_EQ(ZLMI_babjob_createopti(o.get(), 0, &own), ZLMI_RES_OK);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(ZLMI_relax_numcuts(own), ZLMI_relax_numcuts(o->relax));
        ZLMI_relax_free(&own);
        ASSERT_EQ(ZLMI_heur_dive(o.get(), kind, o->glb, o->gub, o->rootsol.x, &o->rootsol.basis),
                  ZLMI_RES_OK);
        work[child] = ZLMI_heur_state(o.get()).h[kind].work;
        obj[child] = o->hasinc ? o->incobj : 0.0;
        checkincumbents(file);
        if (child) {
          ZLMI_relaxsol again;
          ASSERT_EQ(ZLMI_relax_solve(o->relax, o->glb.data(), o->gub.data(), -1.0, &again), 0);
          EXPECT_EQ(again.iterations, 0);
        }
      }
      EXPECT_EQ(work[0], work[1]);
      EXPECT_EQ(obj[0], obj[1]);
    }
}
