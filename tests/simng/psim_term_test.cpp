// Piecewise-linear terms through the engine's primal loops: convex costs
// of three and four pieces, loaded once as terms and once as plain columns
// with the same entries. The primal step passes the breakpoints of the
// entering term and of the basic terms within one iteration; the answers
// are those of the plain form, and a term whose last piece has no upper
// bound and a falling cost gives an unbounded direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "simng/simcodes.h"
#include "simng/siminfo.h"
#include "task_fixture.h"

namespace {

using simtask_test::Env;
using simtask_test::TaskPtr;

constexpr double INF = std::numeric_limits<double>::infinity();

using Entries = std::vector<std::pair<int32_t, double>>;

struct Piece {
  double cost, up;  // lower bound 0; up = INF: none (last piece only)
};
struct Term {
  std::vector<Piece> pieces;
  Entries entries;
};
struct Col {
  double cost;
  Entries entries;
  double lo, up;  // ±INF: none
  bool singleton;
};
struct Lp {
  std::vector<double> b;
  std::vector<Term> terms;  // the terms' pieces come first, then cols
  std::vector<Col> cols;
  int32_t ncols() const
  {
    int32_t n = static_cast<int32_t>(cols.size());
    for (const Term &t : terms) n += static_cast<int32_t>(t.pieces.size());
    return n;
  }
};

void append(simtask &t, double cost, const Entries &e, double lo, double up, bool singleton,
            int32_t position, int32_t size)
{
  std::vector<int32_t> idx;
  std::vector<double> val;
  for (const auto &[i, v] : e) {
    idx.push_back(i);
    val.push_back(v);
  }
  ASSERT_EQ(t.append_var(cost, static_cast<int32_t>(idx.size()), idx.data(), val.data(),
                         lo > -INF ? 1 : 0, lo > -INF ? lo : 0.0, up < INF ? 1 : 0,
                         up < INF ? up : 0.0, singleton ? 1 : 0, position, size),
            SIM_RES_OK);
}

void load(simtask &t, const Lp &lp, bool term)
{
  const int32_t m = static_cast<int32_t>(lp.b.size());
  ASSERT_EQ(t.new_problem(m, lp.ncols(), term ? static_cast<int32_t>(lp.terms.size()) : 0, 64),
            SIM_RES_OK);
  ASSERT_EQ(t.append_cons(m, lp.b.data()), SIM_RES_OK);
  for (const Term &g : lp.terms) {
    const int32_t size = static_cast<int32_t>(g.pieces.size());
    for (int32_t k = 0; k < size; ++k) {
      // A continuation piece of a term takes the term's entries.
      const bool shared = term && k > 0;
      append(t, g.pieces[k].cost, shared ? Entries{} : g.entries, 0.0, g.pieces[k].up, false,
             term ? k : 0, term ? size : 1);
    }
  }
  for (const Col &c : lp.cols) append(t, c.cost, c.entries, c.lo, c.up, c.singleton, 0, 1);
}

struct Outcome {
  int32_t solsta = -1;
  double obj = 0.0;
  std::vector<double> x;
  int64_t iter = 0;
};

Outcome solve(const Lp &lp, bool term, const std::vector<uint8_t> &start,
              int32_t statetype = SIM_STATETYPE_R64)
{
  Env env;
  TaskPtr t(env.sys);
  Outcome run;
  t->set_iparam(SIM_IPAR_OPTIMIZER, 2);  // the primal simplex
  t->set_iparam(SIM_IPAR_STATETYPE, statetype);
  load(*t, lp, term);
  if (!start.empty()) EXPECT_EQ(t->load_hotstart(start.data(), nullptr, nullptr, nullptr), 0);
  int32_t stop = -1;
  EXPECT_EQ(t->optimize(&stop), SIM_RES_OK);
  EXPECT_EQ(t->get_solsta(&run.solsta), SIM_RES_OK);
  // An unbounded problem hands back its ray in place of x.
  if (run.solsta == SIM_SOLSTA_OPTIMAL || run.solsta == SIM_SOLSTA_DUAL_INFEAS_CER) {
    run.x.assign(lp.ncols(), 0.0);
    EXPECT_EQ(t->get_x(run.x.data()), SIM_RES_OK);
    int32_t j = 0;
    for (const Term &g : lp.terms)
      for (const Piece &p : g.pieces) run.obj += p.cost * run.x[j++];
    for (const Col &c : lp.cols) run.obj += c.cost * run.x[j++];
  }
  simtask_infoout out;
  t->get_info(out);
  run.iter = out.linf[SIM_OLINF_ITER];
  return run;
}

// min  Σ costs of the pieces + zc·z
// s.t. A + B − z + s0 = 0    (s0 fixed at 0)
//      z + u = cap           (u ≥ 0)
//      A − B + v = 0         (v ∈ [−20, 20])
//      z ∈ [0, 10],
// A the sum of the pieces of a three-piece term (costs 1, 3, 6), B of a
// four-piece one (costs −2, 0, 2, 5), every piece but the last of a term
// in [0, 1]. z takes the pieces in order of their costs while a piece
// costs less than −zc, up to cap.
Lp two_terms(double cap, double zc)
{
  Lp lp;
  lp.b = {0.0, cap, 0.0};
  lp.terms = {{{{1.0, 1.0}, {3.0, 1.0}, {6.0, INF}}, {{0, 1.0}, {2, 1.0}}},
              {{{-2.0, 1.0}, {0.0, 1.0}, {2.0, 1.0}, {5.0, INF}}, {{0, 1.0}, {2, -1.0}}}};
  lp.cols = {{zc, {{0, -1.0}, {1, 1.0}}, 0.0, 10.0, false},
             {0.0, {{0, 1.0}}, 0.0, 0.0, true},
             {0.0, {{1, 1.0}}, 0.0, INF, true},
             {0.0, {{2, 1.0}}, -20.0, 20.0, true}};
  return lp;
}

// The optimal pieces of two_terms: the cheapest first while they pay.
std::vector<double> greedy(const Lp &lp, double cap, double zc)
{
  std::vector<std::pair<double, int32_t>> order;
  std::vector<double> up;
  for (const Term &g : lp.terms)
    for (const Piece &p : g.pieces) {
      order.push_back({p.cost, static_cast<int32_t>(up.size())});
      up.push_back(p.up);
    }
  std::sort(order.begin(), order.end());
  std::vector<double> x(up.size(), 0.0);
  double room = std::min(cap, 10.0);
  for (const auto &[c, j] : order) {
    if (c + zc >= 0.0 || room <= 0.0) break;
    x[j] = std::min(up[j], room);
    room -= x[j];
  }
  return x;
}

TEST(PsimTerms, TermsReachThePlainColumnsOptimumFromEveryStart)
{
  const uint8_t B = SIM_BS, L = SIM_LL, U = SIM_UL, E = SIM_EQ;
  // Statuses of A0 … A2, B0 … B3, z, s0, u, v.
  const std::vector<std::vector<uint8_t>> starts = {
      {},                                 // cold
      {L, L, L, L, L, L, L, L, B, B, B},  // every piece at its lower bound
      {U, U, L, U, U, U, L, L, B, B, B},  // pieces full beyond the optimum
      {U, U, B, U, U, U, L, L, E, B, B},  // a dear piece basic, infeasible
      {L, U, L, U, L, U, L, L, B, B, B},  // pieces full out of cost order
      {L, L, L, B, L, L, L, L, E, B, B},  // a cheap piece basic
  };
  struct Case {
    double cap, zc;
  };
  // cap 10: z stops where the pieces cost more than 4 (at 5); cap 3.5 ends
  // inside the fourth cheapest piece; zc = −1.5 stops after two pieces.
  const Case cases[] = {{10.0, -4.0}, {3.5, -4.0}, {10.0, -1.5}};
  int32_t fewer = 0;
  for (const Case &c : cases) {
    const Lp lp = two_terms(c.cap, c.zc);
    const std::vector<double> want = greedy(lp, c.cap, c.zc);
    double obj = 0.0, sum = 0.0;
    for (size_t j = 0; j < want.size(); ++j) sum += want[j];
    obj += c.zc * sum;
    {
      int32_t j = 0;
      for (const Term &g : lp.terms)
        for (const Piece &p : g.pieces) obj += p.cost * want[j++];
    }
    for (size_t k = 0; k < starts.size(); ++k)
      for (const int32_t type : {SIM_STATETYPE_R64, SIM_STATETYPE_R128}) {
        const Outcome plain = solve(lp, false, starts[k], type);
        const Outcome term = solve(lp, true, starts[k], type);
        for (const Outcome *r : {&plain, &term}) {
          const bool is_term = r == &term;
          ASSERT_EQ(r->solsta, SIM_SOLSTA_OPTIMAL)
              << c.cap << " " << c.zc << " start " << k << " type " << type << " term " << is_term;
          EXPECT_NEAR(r->obj, obj, 1e-9)
              << c.cap << " " << c.zc << " start " << k << " type " << type << " term " << is_term;
          for (size_t j = 0; j < want.size(); ++j)
            EXPECT_NEAR(r->x[j], want[j], 1e-9)
                << c.cap << " " << c.zc << " start " << k << " type " << type << " term " << is_term
                << " piece " << j;
        }
        EXPECT_LE(term.iter, plain.iter) << c.cap << " " << c.zc << " start " << k << " " << type;
        fewer += term.iter < plain.iter;
      }
  }
  // Passing breakpoints within a step saves iterations on most starts (32
  // of the 36 runs).
  EXPECT_GE(fewer, 24);
}

// One four-piece term (costs 1, 2, 3, 4) against z of cost −10:
//   B − z + s0 = 0 (s0 fixed at 0), z + u = 10, B + v = 0 (v ∈ [−20, 20]).
Lp one_term()
{
  Lp lp;
  lp.b = {0.0, 10.0, 0.0};
  lp.terms = {{{{1.0, 1.0}, {2.0, 1.0}, {3.0, 1.0}, {4.0, INF}}, {{0, 1.0}, {2, 1.0}}}};
  lp.cols = {{-10.0, {{0, -1.0}, {1, 1.0}}, 0.0, 10.0, false},
             {0.0, {{0, 1.0}}, 0.0, 0.0, true},
             {0.0, {{1, 1.0}}, 0.0, INF, true},
             {0.0, {{2, 1.0}}, -20.0, 20.0, true}};
  return lp;
}

TEST(PsimTerms, OneStepPassesSeveralBreakpoints)
{
  const Lp lp = one_term();
  const uint8_t B = SIM_BS, L = SIM_LL, E = SIM_EQ;
  // Statuses of B0 … B3, z, s0, u, v.
  struct Start {
    const char *what;
    std::vector<uint8_t> sta;
  };
  const Start starts[] = {
      // z enters and the basic first piece hands its row on to the next
      // pieces as the term grows: three breakpoints in the step.
      {"basic term", {B, L, L, L, L, E, B, B}},
      // the term enters with z basic: its pieces pass in one step.
      {"entering term", {L, L, L, L, B, E, B, B}},
  };
  for (const Start &s : starts) {
    const Outcome plain = solve(lp, false, s.sta);
    const Outcome term = solve(lp, true, s.sta);
    ASSERT_EQ(term.solsta, SIM_SOLSTA_OPTIMAL) << s.what;
    ASSERT_EQ(plain.solsta, SIM_SOLSTA_OPTIMAL) << s.what;
    // z = 10: the pieces 1, 1, 1, 7.
    const double want[] = {1.0, 1.0, 1.0, 7.0, 10.0};
    for (int32_t j = 0; j < 5; ++j) {
      EXPECT_NEAR(term.x[j], want[j], 1e-9) << s.what << " " << j;
      EXPECT_NEAR(plain.x[j], want[j], 1e-9) << s.what << " " << j;
    }
    EXPECT_NEAR(term.obj, plain.obj, 1e-9) << s.what;
    // One iteration against one per piece on the plain columns.
    EXPECT_EQ(term.iter, 1) << s.what;
    EXPECT_GE(plain.iter, 3) << s.what;
  }
}

TEST(PsimTerms, ATermWithoutUpperBoundAndFallingCostIsUnbounded)
{
  // min −3 p0 − 2 p1 − p2 s.t. p0 + p1 + p2 − w = 0, w ≥ 0: the term grows
  // without bound along its last piece.
  Lp lp;
  lp.b = {0.0};
  lp.terms = {{{{-3.0, 1.0}, {-2.0, 1.0}, {-1.0, INF}}, {{0, 1.0}}}};
  lp.cols = {{0.0, {{0, -1.0}}, 0.0, INF, true}};
  const uint8_t B = SIM_BS, L = SIM_LL, U = SIM_UL;
  const std::vector<std::vector<uint8_t>> starts = {
      {}, {L, L, L, B}, {U, L, L, B}, {U, U, B, L}, {B, L, L, L}};
  for (size_t k = 0; k < starts.size(); ++k)
    for (const bool term : {false, true}) {
      const Outcome r = solve(lp, term, starts[k]);
      ASSERT_EQ(r.solsta, SIM_SOLSTA_DUAL_INFEAS_CER) << "start " << k << " term " << term;
      // The ray: along the last piece (the others are bounded), with w,
      // keeping the row, at a falling cost.
      ASSERT_EQ(r.x.size(), 4u);
      EXPECT_EQ(r.x[0], 0.0) << "start " << k << " term " << term;
      EXPECT_EQ(r.x[1], 0.0) << "start " << k << " term " << term;
      EXPECT_GT(r.x[2], 0.0) << "start " << k << " term " << term;
      EXPECT_NEAR(r.x[0] + r.x[1] + r.x[2] - r.x[3], 0.0, 1e-12) << "start " << k;
      EXPECT_LT(r.obj, 0.0) << "start " << k << " term " << term;
    }
}

}  // namespace
