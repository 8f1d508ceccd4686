// The dualizer of the classic simplex: the dual's shape under both methods,
// and small problems solved through their dual by the classic simplex and
// mapped back, each primal solution and basis judged by the shared checker
// against a direct solve of the primal.
#include "dualize/dualize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lo/netlib_fixture.h"
#include "simplex/columns.h"
#include "simplex/dsimplex.h"
#include "simplex/rowproblem.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

using simplextest::Builder;
using simplextest::columns_of;
using simplextest::Env;
using simplextest::random_problem;
using simplextest::zero_solution;
using zolmatest::Problem;
using zolmatest::Solution;

// Written on each absent side of a bound in the problems below, such as the upper side of a row
// with only a lower bound; the bound key beside it tells which sides count.
constexpr double INF = 1e30;

// What one solve leaves behind. Both solvers size these vectors first and then hand raw pointers
// into them to the code under test, so the vectors must not be resized between that point and the
// end of the solve.
struct Outcome {
  Solution sol;
  std::vector<int32_t> skc, skx;
  int32_t iterations = 0;
};

// One classic simplex run on a problem in the simplex's form.
int32_t simplex_solve(sysenvt *sys, const simplexprobt &prob, simplexsolt *sol,
                      int32_t hotstart = 0)
{
  // A nonzero hotstart makes the simplex start from the basis keys already in sol. Statuses, keys
  // and values come back through sol; the return value is only the sum of two of the run's
  // iteration counters.
  simplexparamt par;
  simplex_default_settings(&par);
  par.optimizer = 0;
  simplexstatt stat;
  simplex_stat_init(sys, &stat);
  simplex_optimize(sys, &par, &stat, &prob, hotstart, sol);
  return stat.iter[1] + stat.iter[2];
}

Outcome solve_direct(sysenvt *sys, const Problem &p)
{
  // prob keeps the pointer a.a, so the column store has to live until the simplex returns.
  Columns a(sys, p.numcon, columns_of(p));
  const simplexprobt prob{p.numcon,     p.numvar,     a.a,          nullptr,
                          p.c.data(),   p.cfix,       p.bkc.data(), p.blc.data(),
                          p.buc.data(), p.bkx.data(), p.blx.data(), p.bux.data()};
  Outcome r;
  r.sol = zero_solution(p.numcon, p.numvar);
  r.skc.assign(p.numcon, 0);
  r.skx.assign(p.numvar, 0);
  std::vector<int32_t> basis(p.numcon, 0);
  // A reference, not a copy: the record built from s writes straight into the Outcome that is
  // returned.
  Solution &s = r.sol;
  simplexsolt sol = simplextest::solution_record(r.skc, r.skx, s, basis.data());
  r.iterations = simplex_solve(sys, prob, &sol);
  // The statuses are plain members of the record and not pointers into s, so they need copying by
  // hand.
  s.prosta = sol.prosta;
  s.solsta = sol.solsta;
  return r;
}

// Solves p through its dual (method 0 standard, 1 plain), from the dual of
// the start's solution and basis by the hot-start code when one is given.
Outcome solve_dual(sysenvt *sys, const Problem &p, int32_t method, int32_t *statusword = nullptr,
                   const Outcome *start = nullptr, int32_t hotstart = 0)
{
  // at starts out null and is passed by address in pr.at. It belongs to this function, which
  // destroys it after the dualizer is freed.
  const int32_t m = p.numcon, n = p.numvar;
  Columns a(sys, m, columns_of(p));
  spmatt *at = nullptr;
  Outcome r;
  r.sol = zero_solution(m, n);
  r.skc.assign(m, 0);
  r.skx.assign(n, 0);
  // The start must be copied in before pr takes its pointers, because assigning a vector may move
  // its storage. The same arrays serve both ways: the starting keys and values are read from them,
  // and dualize_getprimal has no other place to put the primal solution.
  if (start) {
    r.sol = start->sol;
    r.skc = start->skc;
    r.skx = start->skx;
  }
  Solution &s = r.sol;
  dualize_primal pr;
  pr.m = m;
  pr.n = n;
  pr.a = a.a;
  pr.at = &at;
  pr.bkc = p.bkc.data();
  pr.blc = p.blc.data();
  pr.buc = p.buc.data();
  pr.bkx = p.bkx.data();
  pr.blx = p.blx.data();
  pr.bux = p.bux.data();
  pr.c = p.c.data();
  pr.cfix = p.cfix;
  pr.skc = r.skc.data();
  pr.skx = r.skx.data();
  pr.xc = s.xc.data();
  pr.xx = s.xx.data();
  pr.y = s.y.data();
  pr.slc = s.slc.data();
  pr.suc = s.suc.data();
  pr.slx = s.slx.data();
  pr.sux = s.sux.data();
  // The two halves differ so that an exchange shows: tol[0] must read 1e-7 while the dual is being
  // solved and 1e-8 again once the primal is mapped back.
  double tol[8] = {1e-8, 1e-8, 1e-8, 1e-8, 1e-7, 1e-7, 1e-7, 1e-7};
  // First word 0: a superbasic item raises the status word.
  dualize_simplexlink link{tol, 0, nullptr, 0, 0, nullptr, nullptr};
  // The checks in this function are EXPECT ones because a fatal ASSERT cannot be used where a
  // value is returned; the null test below does the early exit instead.
  dualizet *d = nullptr;
  EXPECT_EQ(dualize_create(sys, nullptr, &d, &link, method, hotstart, pr), 0);
  if (!d) return r;
  // Both statuses go in as those of the primal start and are rewritten in place as those of the
  // dual.
  int32_t prosta = start ? start->sol.prosta : 0, solsta = start ? start->sol.solsta : 0;
  dualize_dual du{};
  EXPECT_EQ(dualize_getdual(sys, d, &link, 0, &prosta, &solsta, &du), 0);
  EXPECT_EQ(tol[0], 1e-7) << "the tolerances are exchanged for the run on the dual";
  const simplexprobt prob{du.numrow, du.numcol, du.a,     du.rowcost, du.colcost, du.cfix,
                          du.rowbk,  du.rowbl,  du.rowbu, du.colbk,   du.colbl,   du.colbu};
  // At least one entry, so that data() points to real storage even when the dual has no rows.
  std::vector<int32_t> basis(std::max(du.numrow, 1), 0);
  // The record points at the key and value arrays handed out in du. dualize_getprimal is not given
  // this record, so the dual solution reaches it only because the simplex writes into those
  // arrays.
  simplexsolt sol{0,         0,         du.rowsk,  du.colsk,  du.rowact,    du.colval, du.rowmult,
                  du.rowpos, du.rowneg, du.colpos, du.colneg, basis.data(), 0.0,       0.0};
  if (hotstart) {
    // Each comparison adds 0 or 1. A basis of the dual holds numrow items, counted over rows and
    // columns together, so a mapped start may have fewer basic items but not more.
    int32_t rows = 0, cols = 0;
    for (int32_t k = 0; k < du.numrow; ++k) rows += du.rowsk[k] == ZLM_SK_BAS;
    for (int32_t k = 0; k < du.numcol; ++k) cols += du.colsk[k] == ZLM_SK_BAS;
    if (hotstart == 1) EXPECT_LE(rows + cols, du.numrow) << "a start from a basis has room limits";
    if (hotstart >= 7) EXPECT_EQ(cols, 0) << "a start without a basis has no basic column";
    // dualize_getdual swaps the codes in pairs: 4 becomes 5 and 5 becomes 4, 7 becomes 8 and 8
    // becomes 7, while 1, 6 and 9 stay as they are.
    EXPECT_EQ(dualize_gethotstart(d), hotstart == 4 || hotstart == 7   ? hotstart + 1
                                      : hotstart == 5 || hotstart == 8 ? hotstart - 1
                                                                       : hotstart);
  }
  // The simplex sees just 0 or 1, whichever code was given, because the dualizer has already
  // turned the start into keys and values of the dual.
  r.iterations = simplex_solve(sys, prob, &sol, hotstart ? 1 : 0);
  // Set between the run and the mapping back: the call below learns of the run only through the
  // link, the two statuses and the arrays in du.
  link.solution = 1;
  // The dual's statuses go in and the primal's come out in the same variables, so s takes them
  // only after the call.
  prosta = sol.prosta;
  solsta = sol.solsta;
  EXPECT_EQ(dualize_getprimal(sys, d, &link, 0, &prosta, &solsta), 0);
  EXPECT_EQ(tol[0], 1e-8) << "the tolerances are exchanged back";
  s.prosta = prosta;
  s.solsta = solsta;
  // The word is kept in the handle and has to be read before the handle is freed.
  if (statusword) *statusword = dualize_getstatusword(d);
  dualize_free(&d);
  EXPECT_EQ(d, nullptr);
  spmat_destroy(&at);
  return r;
}

// Every kind of bound key on rows and columns, and a fixed variable.
Problem mixed()
{
  // Five rows and five variables with 15 coefficients; the shape test below relies on these counts
  // only through p itself.
  Builder b;
  const int32_t r0 = b.row(ZLM_BK_LO, 2, INF), r1 = b.row(ZLM_BK_UP, -INF, 3),
                r2 = b.row(ZLM_BK_FX, 4, 4), r3 = b.row(ZLM_BK_RA, -1, 1),
                r4 = b.row(ZLM_BK_FR, -INF, INF);
  const int32_t x0 = b.var(ZLM_BK_LO, 0, INF, 1), x1 = b.var(ZLM_BK_UP, -INF, 5, 2),
                x2 = b.var(ZLM_BK_RA, -1, 3, -1), x3 = b.var(ZLM_BK_FR, -INF, INF, 0.5),
                x4 = b.var(ZLM_BK_FX, 2, 2, 1);
  b.a(r0, x0, 1), b.a(r0, x1, 1), b.a(r0, x2, 1), b.a(r0, x4, 0.5);
  b.a(r1, x0, 1), b.a(r1, x2, -1), b.a(r1, x3, 1), b.a(r1, x4, 1);
  b.a(r2, x1, 1), b.a(r2, x2, 1), b.a(r2, x3, 1);
  b.a(r3, x0, 1), b.a(r3, x1, -1);
  b.a(r4, x0, 1), b.a(r4, x3, 1);
  // A nonzero constant makes a lost or wrongly signed objective constant visible; the dual must
  // carry -1.5.
  b.p.cfix = 1.5;
  return b.p;
}

// The mapped-back primal against the direct solve: the same status, and
// for an optimum a solution and basis the checker accepts at the same
// objective value.
void expect_same(const Problem &p, const Outcome &direct, const Outcome &viadual,
                 const std::string &what)
{
  // Fatal, because the branches below pick their checks by the direct solve's status. It leaves
  // only this helper, so the caller goes on with its next method or seed.
  ASSERT_EQ(viadual.sol.solsta, direct.sol.solsta) << what;
  EXPECT_EQ(viadual.sol.prosta, direct.sol.prosta) << what;
  if (direct.sol.solsta == ZLM_SOL_STA_OPTIMAL) {
    const zolmatest::Check k = zolmatest::check(p, viadual.sol, 1.0, 1e-6);
    const zolmatest::Check kd = zolmatest::check(p, direct.sol, 1.0, 1e-6);
    EXPECT_LT(k.pviol, 1e-7) << what;
    EXPECT_LT(k.dviol, 1e-7) << what;
    // The first comparison closes the gap between primal and dual objective of the mapped
    // solution, the second ties it to the direct solve. Values of x are not compared, since an
    // optimum need not be unique. At an objective of 100 the tolerance is 1.01e-5.
    EXPECT_NEAR(k.pobj, k.dobj, 1e-7 * (1.0 + std::fabs(k.pobj))) << what;
    EXPECT_NEAR(k.pobj, kd.pobj, 1e-7 * (1.0 + std::fabs(kd.pobj))) << what;
    EXPECT_EQ(zolmatest::check_basis(p, viadual.skc, viadual.skx, viadual.sol, 1e-7), "") << what;
  } else if (direct.sol.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER ||
             direct.sol.solsta == ZLM_SOL_STA_DUAL_INFEAS_CER) {
    // A certificate is a ray, not a point. Primal infeasibility needs a dual ray with a positive
    // dual objective, and dual infeasibility needs a primal ray along which the cost falls, hence
    // the opposite signs below.
    const zolmatest::Check k = zolmatest::check(p, viadual.sol, 0.0, 1e-6);
    if (direct.sol.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
      EXPECT_LT(k.dviol, 1e-7) << what;
      EXPECT_GT(k.dobj, 0.0) << what;
    } else {
      EXPECT_LT(k.pviol, 1e-7) << what;
      EXPECT_LT(k.pobj, 0.0) << what;
    }
  }
}

TEST(ClassicDualize, MixedKeysSolvedThroughTheDualUnderBothMethods)
{
  Env env;
  const Problem p = mixed();
  const Outcome direct = solve_direct(env.sys, p);
  ASSERT_EQ(direct.sol.solsta, ZLM_SOL_STA_OPTIMAL);
  for (int32_t method : {0, 1}) {
    int32_t word = -1;
    const Outcome r = solve_dual(env.sys, p, method, &word);
    expect_same(p, direct, r, "method " + std::to_string(method));
    EXPECT_EQ(word, 0) << "a basic solution has no superbasic item";
  }
}

TEST(ClassicDualize, RandomProblemsMatchTheDirectSolve)
{
  Env env;
  int32_t optimal = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    // The sizes run over 3 to 7 and 4 to 10. As 5 and 7 have no common factor, the first 35 seeds
    // already meet each pairing of the two.
    const Problem p = random_problem(seed, 3 + seed % 5, 4 + seed % 7);
    const Outcome direct = solve_direct(env.sys, p);
    // Counted so that the test cannot pass on a set made up almost wholly of infeasible or
    // unbounded problems.
    optimal += direct.sol.solsta == ZLM_SOL_STA_OPTIMAL;
    for (int32_t method : {0, 1})
      expect_same(p, direct, solve_dual(env.sys, p, method),
                  "seed " + std::to_string(seed) + " method " + std::to_string(method));
  }
  EXPECT_GT(optimal, 10) << "the set should mostly hold problems with an optimum";
}

TEST(ClassicDualize, StartsFromThePrimalOptimumLeadBackToIt)
{
  Env env;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const Problem p = random_problem(seed, 3 + seed % 5, 4 + seed % 7);
    const Outcome direct = solve_direct(env.sys, p);
    // The starts under test are built from an optimal solution and basis, which other outcomes do
    // not have.
    if (direct.sol.solsta != ZLM_SOL_STA_OPTIMAL) continue;
    for (int32_t method : {0, 1}) {
      for (int32_t code : {1, 4, 5, 6, 7, 8, 9}) {
        const std::string what = "seed " + std::to_string(seed) + " method " +
                                 std::to_string(method) + " code " + std::to_string(code);
        const Outcome hot = solve_dual(env.sys, p, method, nullptr, &direct, code);
        // A start may change the path but not the answer, so the result is held to the same checks
        // as a solve from scratch.
        expect_same(p, direct, hot, what);
      }
    }
  }
}

TEST(ClassicDualize, InfeasiblePrimalGivesItsCertificateFromTheDualRay)
{
  Env env;
  Builder b;
  // x0 + x1 <= 1 and x0 + x1 >= 3 contradict each other. Row prices (-1, 1) cancel both columns
  // and give 3 - 1 = 2 > 0, which is the certificate. With costs of 1 the zero price vector is
  // dual feasible, so the dual is unbounded along this ray rather than infeasible.
  const int32_t r0 = b.row(ZLM_BK_UP, -INF, 1), r1 = b.row(ZLM_BK_LO, 3, INF);
  const int32_t x0 = b.var(ZLM_BK_LO, 0, INF, 1), x1 = b.var(ZLM_BK_LO, 0, INF, 1);
  b.a(r0, x0, 1), b.a(r0, x1, 1), b.a(r1, x0, 1), b.a(r1, x1, 1);
  const Outcome direct = solve_direct(env.sys, b.p);
  ASSERT_EQ(direct.sol.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  for (int32_t method : {0, 1}) {
    const Outcome r = solve_dual(env.sys, b.p, method);
    EXPECT_EQ(r.sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
    expect_same(b.p, direct, r, "method " + std::to_string(method));
  }
}

// The shape of the dual and its substitutions.
struct Formed {
  // Declared first and so destroyed last; the destructor body frees the handle and both matrices
  // while the environment they came from still exists.
  Env env;
  Columns *a = nullptr;
  spmatt *at = nullptr;
  dualizet *d = nullptr;
  dualize_dual du{};
  // Eight different values show where each one moves: entry i changes places with entry i + 4, so
  // tol[0] becomes 5 and tol[6] becomes 3.
  double tol[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  dualize_simplexlink link{tol, 0, nullptr, 0, 1, nullptr, nullptr};
  std::vector<int32_t> skc, skx;
  std::vector<double> xc, xx, y, slc, suc, slx, sux;
  Formed(const Problem &p, int32_t method, int32_t hotstart = 0)
  {
    a = new Columns(env.sys, p.numcon, columns_of(p));
    skc.assign(p.numcon, 0);
    skx.assign(p.numvar, 0);
    for (std::vector<double> *v : {&xc, &y, &slc, &suc}) v->assign(p.numcon, 0.0);
    for (std::vector<double> *v : {&xx, &slx, &sux}) v->assign(p.numvar, 0.0);
    dualize_primal pr;
    pr.m = p.numcon;
    pr.n = p.numvar;
    pr.a = a->a;
    pr.at = &at;
    pr.bkc = p.bkc.data();
    pr.blc = p.blc.data();
    pr.buc = p.buc.data();
    pr.bkx = p.bkx.data();
    pr.blx = p.blx.data();
    pr.bux = p.bux.data();
    pr.c = p.c.data();
    pr.cfix = p.cfix;
    pr.skc = skc.data();
    pr.skx = skx.data();
    pr.xc = xc.data();
    pr.xx = xx.data();
    pr.y = y.data();
    pr.slc = slc.data();
    pr.suc = suc.data();
    pr.slx = slx.data();
    pr.sux = sux.data();
    EXPECT_EQ(dualize_create(env.sys, nullptr, &d, &link, method, hotstart, pr), 0);
    // A point feasible for the primal is feasible for the dual side of the dual problem, so the
    // primal-feasible status has to come back as dual feasible.
    int32_t prosta = 0, solsta = ZLM_SOL_STA_PRIM_FEAS;
    EXPECT_EQ(dualize_getdual(env.sys, d, &link, 0, &prosta, &solsta, &du), 0);
    EXPECT_EQ(solsta, ZLM_SOL_STA_DUAL_FEAS);
    EXPECT_EQ(prosta, ZLM_PRO_STA_DUAL_FEAS);
  }
  ~Formed()
  {
    dualize_free(&d);
    dualize_free(&d);  // a released handle is none: nothing happens
    spmat_destroy(&at);
    delete a;
  }
};

TEST(ClassicDualize, PlainMethodHandsOutTheFullDual)
{
  const Problem p = mixed();
  Formed f(p, 1);
  // Each primal row gives a dual row tying its price to two bound multipliers, and each variable
  // gives one with its own two multipliers. With 5 rows and 5 variables that makes 10 rows, 3·5 +
  // 2·5 = 25 columns and 15 + 25 = 40 nonzeros, as all multipliers enter as singletons besides the
  // coefficients.
  EXPECT_EQ(f.du.numrow, p.numcon + p.numvar);
  EXPECT_EQ(f.du.numcol, 3 * p.numcon + 2 * p.numvar);
  EXPECT_EQ(spmat_nnz(f.du.a), static_cast<int64_t>(p.aval.size()) + f.du.numcol);
  EXPECT_EQ(f.du.cfix, -p.cfix);
  EXPECT_EQ(f.tol[0], 5);
  EXPECT_EQ(f.tol[6], 3);
  int32_t fixedvar = 0, rows = 0, cols = 0;
  int64_t nz = 0, nza = 0;
  std::vector<int32_t> singletons(p.numcon);
  // The size count must agree with the dual actually formed; its return value is the number of
  // primal coefficients it counted.
  EXPECT_EQ(dualize_size(f.env.sys, 1, p.numcon, p.numvar, &fixedvar, f.a->a, p.bkc.data(),
                         p.bkx.data(), &rows, &cols, &nz, &nza, p.numcon, singletons.data()),
            static_cast<int64_t>(p.aval.size()));
  EXPECT_EQ(rows, f.du.numrow);
  EXPECT_EQ(cols, f.du.numcol);
  EXPECT_EQ(nz, nza + cols);
  EXPECT_EQ(fixedvar, 0) << "the plain method counts nothing";
}

TEST(ClassicDualize, EqualitiesOverFreeVariablesKeepOnlyTheRowPrices)
{
  Builder b;
  b.row(ZLM_BK_FX, 3, 3);
  b.row(ZLM_BK_FX, -2, -2);
  b.var(ZLM_BK_FR, -INF, INF, 1);
  b.var(ZLM_BK_FR, -INF, INF, 4);
  b.var(ZLM_BK_FR, -INF, INF, -1);
  b.a(0, 0, 1), b.a(0, 1, 2), b.a(1, 1, 1), b.a(1, 2, 1);
  Formed f(b.p, 0);
  // Equality rows leave their prices free, and free variables have no bound multipliers, so only
  // y0 and y1 remain. Maximizing 3 y0 - 2 y1 becomes minimizing -3 y0 + 2 y1, which gives the
  // costs -3 and 2. Only the shape is checked: y0 = 1 and y1 = -1 do not satisfy 2 y0 + y1 = 4.
  ASSERT_EQ(f.du.numcol, 2);
  ASSERT_EQ(f.du.numrow, 3);
  EXPECT_EQ(f.du.colcost[0], -3);
  EXPECT_EQ(f.du.colcost[1], 2);
  for (int32_t k = 0; k < 2; ++k) EXPECT_EQ(f.du.colbk[k], ZLM_BK_FR);
  for (int32_t j = 0; j < 3; ++j) {
    EXPECT_EQ(f.du.rowbk[j], ZLM_BK_FX);
    EXPECT_EQ(f.du.rowbl[j], b.p.c[j]);
  }
  EXPECT_EQ(spmat_nnz(f.du.a), 4);
}

TEST(ClassicDualize, OneSidedBoundsBecomeBoundsOfTheRowPriceAndRowCosts)
{
  // Row 0: x0 + x1 <= 5 (only upper); x0 >= 2 (only lower), x1 boxed.
  Builder b;
  b.row(ZLM_BK_UP, -INF, 5);
  b.var(ZLM_BK_LO, 2, INF, 3);
  b.var(ZLM_BK_RA, 0, 1, -1);
  b.a(0, 0, 1), b.a(0, 1, 1);
  Formed f(b.p, 0);
  // Kept columns: y0, slx1 (the lower multiplier of the boxed column).
  ASSERT_EQ(f.du.numcol, 2);
  ASSERT_EQ(f.du.numrow, 2);
  // Without a lower bound on the row, its price is minus the upper multiplier and thus at most 0.
  // Maximizing 5 y0 turns into the cost -5.
  EXPECT_EQ(f.du.colbk[0], ZLM_BK_UP);
  EXPECT_EQ(f.du.colbu[0], 0.0);
  EXPECT_EQ(f.du.colcost[0], -5);
  // y0 + slx0 = 3 with slx0 >= 0 becomes y0 <= 3. Putting slx0 = 3 - y0 into the objective term -2
  // slx0 leaves the cost 2 on the row's activity and the constant -6.
  EXPECT_EQ(f.du.rowbk[0], ZLM_BK_UP) << "a column with a lower bound gives a <= row";
  EXPECT_EQ(f.du.rowcost[0], 2);
  // For the boxed column, sux1 = y0 + slx1 + 1 >= 0 makes the activity y0 + slx1 at least -1. Its
  // objective term 1·sux1 leaves the cost 1 on that activity and the constant +1.
  EXPECT_EQ(f.du.rowbk[1], ZLM_BK_LO) << "a column with an upper bound gives a >= row";
  EXPECT_EQ(f.du.rowcost[1], 1);
  // −cfix − l·c0 − u·c1 = −(2·3) − (1·(−1)).
  EXPECT_DOUBLE_EQ(f.du.cfix, -6 + 1);
  int32_t fixedvar = 0, rows = 0, cols = 0;
  int64_t nz = 0, nza = 0;
  std::vector<int32_t> singletons(1);
  dualize_size(f.env.sys, 0, 1, 2, &fixedvar, f.a->a, b.p.bkc.data(), b.p.bkx.data(), &rows, &cols,
               &nz, &nza, 1, singletons.data());
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cols, 3 + 4 - 2 - 2 - 1) << "the estimate keeps a boxed column's upper multiplier";
}

TEST(ClassicDualize, WithoutASolutionOfTheDualTheStatusesAreUnknown)
{
  const Problem p = mixed();
  Formed f(p, 0);
  EXPECT_EQ(dualize_gethotstart(f.d), 0);
  // Nonzero values go in, so the zeros checked below must have been written by the call.
  int32_t prosta = 3, solsta = ZLM_SOL_STA_DUAL_INFEAS_CER;
  EXPECT_EQ(dualize_getprimal(f.env.sys, f.d, &f.link, 0, &prosta, &solsta), 0);
  EXPECT_EQ(solsta, 0);
  EXPECT_EQ(prosta, 0);
  EXPECT_EQ(f.tol[0], 1) << "the tolerances are back";
}

}  // namespace

namespace {

TEST(ClassicDualize, HotStartCodeFourRaisesTheFlagAndMapsBackOnTheNextCall)
{
  const Problem p = mixed();
  Formed f(p, 0, 4);
  // The constructor has already called dualize_getdual once, which turned 4 into 5. The call below
  // arrives with 5, goes back to 4 and leaves the flag alone; the one after it arrives with 4 and
  // raises the flag.
  EXPECT_EQ(dualize_gethotstart(f.d), 5);
  int32_t flag = 0, prosta = 0, solsta = 0;
  // The link is passed anew on each call, so a flag attached now counts from the next call on; the
  // constructor's call ran with a null pointer here.
  f.link.hotstartflag = &flag;
  dualize_dual du{};
  EXPECT_EQ(dualize_getdual(f.env.sys, f.d, &f.link, 0, &prosta, &solsta, &du), 0);
  EXPECT_EQ(dualize_gethotstart(f.d), 4);
  EXPECT_EQ(flag, 0) << "code 5 raises no flag";
  EXPECT_EQ(dualize_getdual(f.env.sys, f.d, &f.link, 0, &prosta, &solsta, &du), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(du.numrow, f.du.numrow);
}

}  // namespace

namespace {

// Public instances solved through their dual under both methods: the
// checker judges the mapped-back solution and basis and the optimum is the
// published one.
class ClassicDualizeNetlib : public ::testing::TestWithParam<lotest::Instance> {};

TEST_P(ClassicDualizeNetlib, ReachesThePublishedOptimum)
{
  Env env;
  ZLMenv_t zenv = nullptr;
  ASSERT_EQ(ZLM_makeenv(&zenv, nullptr), 0);
  ZLMtask_t task = lotest::readinstance(zenv, GetParam().file);
  // p has to hold its own copy of the data, because the task and its environment are deleted
  // before anything is solved.
  const Problem p = zolmatest::gather(task);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&zenv);
  // Neither the simplex problem nor dualize_primal is given an objective sense here, so the costs
  // must already be those of a minimization.
  ASSERT_EQ(p.sense, ZLM_OBJECTIVE_SENSE_MINIMIZE);
  const Outcome direct = solve_direct(env.sys, p);
  ASSERT_EQ(direct.sol.solsta, ZLM_SOL_STA_OPTIMAL);
  for (int32_t method : {0, 1}) {
    int32_t word = 0;
    const Outcome r = solve_dual(env.sys, p, method, &word);
    const std::string what = std::string(GetParam().file) + " method " + std::to_string(method);
    ASSERT_EQ(r.sol.solsta, ZLM_SOL_STA_OPTIMAL) << what;
    const zolmatest::Check k = zolmatest::check(p, r.sol, 1.0, 1e-6);
    // Tolerances grow with the published optimum: for an optimum of -464 the scale is 465 and the
    // primal objective may be off by 4.65e-6.
    const double scale = 1.0 + std::fabs(GetParam().optimum);
    EXPECT_LT(k.pviol, 1e-6 * scale) << what;
    EXPECT_LT(k.dviol, 1e-6 * scale) << what;
    EXPECT_NEAR(k.pobj, GetParam().optimum, 1e-8 * scale) << what;
    EXPECT_NEAR(k.dobj, GetParam().optimum, 1e-7 * scale) << what;
    // A degenerate dual basis may leave an item superbasic; the status word
    // then asks the classic simplex driver to finish with the primal simplex.
    const std::string fault = zolmatest::check_basis(p, r.skc, r.skx, r.sol, 1e-6);
    // check_basis returns a text, empty when it accepts the basis. The word 7 has to go with a
    // complaint about a superbasic item, and with another word no complaint is allowed.
    if (word == 7)
      EXPECT_NE(fault.find("superbasic"), std::string::npos) << what << ": " << fault;
    else
      EXPECT_EQ(fault, "") << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Small, ClassicDualizeNetlib,
                         ::testing::Values(lotest::kNetlib[0], lotest::kNetlib[1],
                                           lotest::kNetlib[2], lotest::kNetlib[3],
                                           lotest::kNetlib[5]),
                         lotest::instancename);

}  // namespace
