// A convex piecewise-linear cost through the engine's primal and dual
// algorithms, loaded once as a term of four pieces and once as four plain
// columns with the same entries, from a cold start and from hot starts
// that put the pieces on either side of the optimum: every run reaches the
// same optimum, and the pieces below the optimal value are full.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "simng/simcodes.h"
#include "simng/siminfo.h"
#include "task_fixture.h"

namespace {

using simtask_test::Env;
using simtask_test::TaskPtr;

// min  p0 + 2 p1 + 4 p2 + 7 p3 − 5 z
// s.t. p0 + p1 + p2 + p3 − z + s0 = 0   (s0 fixed at 0)
//      z + u = cap                       (u ≥ 0)
//      p0, p1, p2 ∈ [0, 1], p3 ≥ 0, z ∈ [0, 10].
// The pieces p0 … p3 form one term (x = their sum has the convex cost
// with breakpoints 1, 2, 3); z takes x up to the last piece cheaper than 5,
// or up to cap.
constexpr int32_t kPieces = 4;
constexpr int32_t kCols = kPieces + 3;  // pieces, z, s0, u
const double kCost[kCols] = {1.0, 2.0, 4.0, 7.0, -5.0, 0.0, 0.0};

void load(simtask &t, bool term, double cap)
{
  ASSERT_EQ(t.new_problem(2, kCols, term ? 1 : 0, 16), SIM_RES_OK);
  const double b[2] = {0.0, cap};
  ASSERT_EQ(t.append_cons(2, b), SIM_RES_OK);
  const int32_t r0 = 0, r1 = 1, rz[2] = {0, 1};
  const double one = 1.0, vz[2] = {-1.0, 1.0};
  for (int32_t k = 0; k < kPieces; ++k) {
    const bool last = k == kPieces - 1;
    // A continuation piece of the term takes the term's entries.
    const bool shared = term && k > 0;
    ASSERT_EQ(
        t.append_var(kCost[k], shared ? 0 : 1, shared ? nullptr : &r0, shared ? nullptr : &one, 1,
                     0.0, last ? 0 : 1, last ? 0.0 : 1.0, 0, term ? k : 0, term ? kPieces : 1),
        SIM_RES_OK)
        << k;
  }
  ASSERT_EQ(t.append_var(kCost[4], 2, rz, vz, 1, 0.0, 1, 10.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t.append_var(0.0, 1, &r0, &one, 1, 0.0, 1, 0.0, 1, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t.append_var(0.0, 1, &r1, &one, 1, 0.0, 0, 0.0, 1, 0, 1), SIM_RES_OK);
}

struct Outcome {
  int32_t solsta = -1;
  double obj = 0.0;
  std::vector<double> x;
  int64_t iter = 0;
};

Outcome solve(bool term, double cap, int32_t optimizer, const std::vector<uint8_t> &start)
{
  Env env;
  TaskPtr t(env.sys);
  Outcome run;
  t->set_iparam(SIM_IPAR_OPTIMIZER, optimizer);
  load(*t, term, cap);
  if (!start.empty()) EXPECT_EQ(t->load_hotstart(start.data(), nullptr, nullptr, nullptr), 0);
  int32_t stop = -1;
  EXPECT_EQ(t->optimize(&stop), SIM_RES_OK);
  EXPECT_EQ(t->get_solsta(&run.solsta), SIM_RES_OK);
  run.x.assign(kCols, 0.0);
  EXPECT_EQ(t->get_x(run.x.data()), SIM_RES_OK);
  for (int32_t j = 0; j < kCols; ++j) run.obj += kCost[j] * run.x[j];
  simtask_infoout out;
  t->get_info(out);
  run.iter = out.linf[SIM_OLINF_ITER];
  return run;
}

TEST(TaskPiecewiseLinear, TermAndPlainColumnsReachTheSameOptimumFromEveryStart)
{
  struct Cap {
    double cap, x, obj;  // the optimal sum of the pieces and objective
  };
  // cap 10: x stops at the third breakpoint (the fourth piece costs 7 > 5);
  // cap 2.5 ends inside the third piece, cap 0.5 inside the first.
  const Cap caps[] = {{10.0, 3.0, -8.0}, {2.5, 2.5, -7.5}, {0.5, 0.5, -2.0}};
  const uint8_t B = SIM_BS, L = SIM_LL, U = SIM_UL, E = SIM_EQ;
  // Statuses of p0 … p3, z, s0, u.
  const std::vector<std::vector<uint8_t>> starts = {
      {},                     // cold
      {L, L, L, L, L, B, B},  // every piece at its lower bound
      {U, U, U, B, U, E, B},  // past the optimum: the dearest piece basic
      {U, L, L, L, B, E, B},  // a piece at its upper bound below the others
      {L, U, U, L, L, B, B},  // pieces full out of cost order
  };
  for (const Cap &c : caps)
    for (const int32_t optimizer : {1, 2})
      for (size_t k = 0; k < starts.size(); ++k) {
        const Outcome plain = solve(false, c.cap, optimizer, starts[k]);
        const Outcome term = solve(true, c.cap, optimizer, starts[k]);
        for (const Outcome *r : {&plain, &term}) {
          const bool is_term = r == &term;
          EXPECT_EQ(r->solsta, SIM_SOLSTA_OPTIMAL)
              << c.cap << " opt " << optimizer << " start " << k << " term " << is_term;
          EXPECT_NEAR(r->obj, c.obj, 1e-9)
              << c.cap << " opt " << optimizer << " start " << k << " term " << is_term;
          // The pieces fill in cost order: each piece is full before the
          // next one is used.
          double sum = 0.0;
          for (int32_t p = 0; p < kPieces; ++p) {
            const double want = std::min(1.0, std::max(0.0, c.x - p));
            EXPECT_NEAR(r->x[p], p + 1 < kPieces ? want : std::max(0.0, c.x - 3.0), 1e-9)
                << c.cap << " opt " << optimizer << " start " << k << " piece " << p;
            sum += r->x[p];
          }
          EXPECT_NEAR(sum, r->x[4], 1e-9);
        }
        // The dual solves a term as its plain columns: the same path. The
        // primal passes the term's breakpoints within a step, never taking
        // more iterations than on the plain columns.
        if (optimizer == 1)
          EXPECT_EQ(term.iter, plain.iter) << c.cap << " start " << k;
        else
          EXPECT_LE(term.iter, plain.iter) << c.cap << " start " << k;
      }
}

TEST(TaskPiecewiseLinear, BothLoopsCrossSeveralBreakpointsInOneStep)
{
  // From every piece at its lower bound with room for three pieces, the
  // dual's bound-flipping ratio test passes the breakpoints 1 and 2 and
  // stops at 3 in one iteration; the primal's step passes the term's
  // breakpoints too (as plain columns it flipped one piece per iteration:
  // three flips and the exchange with z).
  const uint8_t B = SIM_BS, L = SIM_LL;
  const std::vector<uint8_t> low = {L, L, L, L, L, B, B};
  const Outcome dual = solve(true, 10.0, 1, low);
  const Outcome primal = solve(true, 10.0, 2, low);
  EXPECT_EQ(dual.solsta, SIM_SOLSTA_OPTIMAL);
  EXPECT_EQ(primal.solsta, SIM_SOLSTA_OPTIMAL);
  EXPECT_EQ(dual.iter, 1);
  EXPECT_LE(primal.iter, 2);
  EXPECT_EQ(solve(false, 10.0, 2, low).iter, 4);
  EXPECT_NEAR(dual.x[4], 3.0, 1e-12);
  EXPECT_NEAR(primal.x[4], 3.0, 1e-12);
}

}  // namespace
