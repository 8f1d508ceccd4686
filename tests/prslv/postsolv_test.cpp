// Postsolve drivers on small hand-made presolve histories: the reductions
// run on a problem, the reduced problem's optimum is written as an optimizer
// would return it (and checked against the reduced problem), postsolve maps
// it back, and the result must satisfy the optimality conditions of the
// problem as handed in. Then the frame's own rules: factors by solution
// status, refusals of records without an undo, the empty stack.
#include <gtest/gtest.h>

#include "cpub/fatal_expect.h"
#include "prslv/afcoco.h"
#include "prslv/checkcon.h"
#include "prslv/postsolv.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "prslv_fixture.h"
#include "zolma.h"

namespace {

// min x0 + 2 x1 + x2 + 0.5 (x1 + x2)
//   c0: x0 + x1 + x2 >= 3,  c1: x1 + x2 <= 10,  x0 in [1, 1],  x1, x2 in [0, 5].
// Optimum x = (1, 0, 2), y = (1.5, -0.5); x0 sits on its upper bound.
Lp fixed_and_dropped()
{
  Lp lp;
  lp.bkc = {BK_LO, BK_UP};
  lp.blc = {3.0, -kInf};
  lp.buc = {kInf, 10.0};
  lp.cc = {0.0, 0.5};
  lp.bkx = {BK_RA, BK_RA, BK_RA};
  lp.blx = {1.0, 0.0, 0.0};
  lp.bux = {1.0, 5.0, 5.0};
  lp.cx = {1.0, 2.0, 1.0};
  lp.cols = {{{0, 1.0}}, {{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, 1.0}}};
  return lp;
}

// Runs FIXVAR on x0 and DROPCON on c1.
void reduce_fixed_and_dropped(PresolveFixture &f)
{
  prslv *p = f.p();
  ASSERT_EQ(prslv_save_problem(p), 0);
  std::vector<int32_t> rows = f.colrows(0);
  std::vector<double> vals = f.colvals(0);
  ASSERT_EQ(prslv_removefixvar(&f.settings(), p, &f.sol(), &f.stats(), &f.work(), 0, 1, rows.data(),
                               vals.data(), 1.0, 0),
            0);
  std::vector<int32_t> cols = f.rowcols(1);
  std::vector<double> cvals = f.rowvals(1);
  int32_t refused = -1;
  ASSERT_EQ(prslv_dropconbound(&f.settings(), p, &f.sol(), &f.stats(), &f.work(), 1, 2, cols.data(),
                               cvals.data(), 1, 1, &refused),
            0);
  EXPECT_EQ(refused, 0);
  int64_t nnz = 0;
  prslv_clean_a(p, 0, f.work().varnz, &nnz, nullptr);
}

// The reduced optimum: c0 reads x1 + x2 >= 2, the costs of x1, x2 carry
// c1's share.
Solution reduced_optimum_fixed_and_dropped(bool basic)
{
  Solution s(2, 3);
  s.xx = {1.0, 0.0, 2.0};
  s.xc = {2.0, 0.0};
  s.y = {1.5, 0.0};
  s.slc = {1.5, 0.0};
  s.slx = {1.0, 1.0, 0.0};
  s.skc = {ZLM_SK_LOW, basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS};
  s.skx = {ZLM_SK_FIX, ZLM_SK_LOW, basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS};
  return s;
}

int32_t postsolve(PresolveFixture &f, Solution &s, bool basic, int32_t solsta)
{
  int32_t prosta = 1;
  if (basic)
    return prslv_postsolve_bas(&f.settings(), f.p(), &f.stats(), prosta, solsta, s.skc.data(),
                               s.skx.data(), s.xc.data(), s.xx.data(), s.y.data(), s.slc.data(),
                               s.suc.data(), s.slx.data(), s.sux.data());
  return prslv_postsolve_itr(&f.settings(), f.p(), &f.stats(), &prosta, &solsta, s.skc.data(),
                             s.skx.data(), nullptr, nullptr, s.xc.data(), s.xx.data(), s.y.data(),
                             nullptr, nullptr, s.slc.data(), s.suc.data(), s.slx.data(),
                             s.sux.data());
}

TEST(Postsolve, FixedVariableAndDroppedConstraintRecoverTheOptimum)
{
  for (bool basic : {false, true}) {
    Lp original = fixed_and_dropped();
    PresolveFixture f(original);
    reduce_fixed_and_dropped(f);
    f.expect_consistent();
    // The reduced problem keeps the objective on its feasible set.
    EXPECT_DOUBLE_EQ(f.objective({1.0, 0.0, 2.0}), 4.0);
    Solution s = reduced_optimum_fixed_and_dropped(basic);
    ASSERT_LE(kkt_violation(f.current(), s), 1e-12);
    ASSERT_EQ(postsolve(f, s, basic, ZLM_SOL_STA_OPTIMAL), 0);
    EXPECT_LE(kkt_violation(original, s), 1e-12) << "basic " << basic;
    EXPECT_DOUBLE_EQ(s.xc[0], 3.0);
    EXPECT_DOUBLE_EQ(s.xc[1], 2.0);
    EXPECT_DOUBLE_EQ(s.y[1], -0.5);
    EXPECT_DOUBLE_EQ(s.sux[0], 0.5);
    EXPECT_EQ(s.skx[0], ZLM_SK_UPR);
    EXPECT_EQ(s.skc[1], basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS);
    EXPECT_EQ(f.stats().stage_count[basic ? PRSLV_STAGE_POSTSOLVE_BAS : PRSLV_STAGE_POSTSOLVE], 1);
    // The restore gives back what was handed in.
    prslv_restore_problem(&f.settings(), f.p());
    EXPECT_EQ(f.lp().bkc, original.bkc);
    EXPECT_EQ(f.lp().blc, original.blc);
    EXPECT_EQ(f.lp().cx, original.cx);
    EXPECT_EQ(f.lp().bkx, original.bkx);
    EXPECT_EQ(f.lp().cc, original.cc);
    EXPECT_EQ(f.p()->cfix, original.cfix);
  }
}

// min x0 + x1 + 2 x2 + 3 x3 - x4
//   c0: x0 + x1 in [1, 4],  c1: x1 + x2 in [2, 2],  c2: x2 + x3 in [1, 3]
//   x0 in [1, 10], x1, x2, x3 in [0, 10], x4 in [0, 5] and x5 free without
//   entries. Optimum x = (1, 1, 1, 0, 5, 0), y = (0, 1, 1).
Lp bound_reductions()
{
  Lp lp;
  lp.bkc = {BK_RA, BK_RA, BK_RA};
  lp.blc = {1.0, 2.0, 1.0};
  lp.buc = {4.0, 2.0, 3.0};
  lp.cc = {0.0, 0.0, 0.0};
  lp.bkx = {BK_RA, BK_RA, BK_RA, BK_RA, BK_RA, BK_FR};
  lp.blx = {1.0, 0.0, 0.0, 0.0, 0.0, -kInf};
  lp.bux = {10.0, 10.0, 10.0, 10.0, 5.0, kInf};
  lp.cx = {1.0, 1.0, 2.0, 3.0, -1.0, 0.0};
  lp.cols = {{{0, 1.0}}, {{0, 1.0}, {1, 1.0}}, {{1, 1.0}, {2, 1.0}}, {{2, 1.0}}, {}, {}};
  return lp;
}

TEST(Postsolve, BoundReductionsRecoverTheOptimum)
{
  for (bool basic : {false, true}) {
    Lp original = bound_reductions();
    PresolveFixture f(original);
    prslv *p = f.p();
    const prslv_settings *st = &f.settings();
    int32_t refused = -1;
    std::vector<int32_t> cols = f.rowcols(0);
    std::vector<double> vals = f.rowvals(0);
    ASSERT_EQ(prslv_dropconbound(st, p, &f.sol(), &f.stats(), &f.work(), 0, 2, cols.data(),
                                 vals.data(), 1, 0, &refused),
              0);
    ASSERT_EQ(prslv_fixconval(st, p, &f.sol(), &f.stats(), &f.work(), 1, 2.0), 0);
    ASSERT_EQ(prslv_fixconbound(__FILE__, __LINE__, st, p, &f.sol(), &f.stats(), &f.work(), 2, 1),
              0);
    std::vector<int32_t> rows = f.colrows(2);
    std::vector<double> rvals = f.colvals(2);
    ASSERT_EQ(prslv_relaxcolbound(st, p, &f.sol(), &f.stats(), &f.work(), 2, 2, rows.data(),
                                  rvals.data(), 0, 1, nullptr),
              0);
    ASSERT_EQ(prslv_empty_vars(st, p, &f.sol(), &f.stats(), &f.work()), 0);
    f.expect_consistent();
    EXPECT_EQ(f.lp().bkx[4], BK_FX);
    EXPECT_EQ(f.lp().blx[4], 5.0);
    EXPECT_EQ(f.lp().bkx[5], BK_FX);
    EXPECT_EQ(f.lp().bkx[2], BK_LO);
    EXPECT_EQ(p->stk_num, 6);

    Solution s(3, 6);
    s.xx = {1.0, 1.0, 1.0, 0.0, 5.0, 0.0};
    s.xc = {2.0, 2.0, 1.0};
    s.y = {0.0, 1.0, 1.0};
    s.slc = {0.0, 1.0, 1.0};
    s.slx = {1.0, 0.0, 0.0, 2.0, 0.0, 0.0};
    s.sux = {0.0, 0.0, 0.0, 0.0, 1.0, 0.0};
    int32_t b = basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
    s.skc = {b, ZLM_SK_FIX, ZLM_SK_FIX};
    s.skx = {ZLM_SK_LOW, b, b, ZLM_SK_LOW, ZLM_SK_FIX, ZLM_SK_FIX};
    ASSERT_LE(kkt_violation(f.current(), s), 1e-12);
    ASSERT_EQ(postsolve(f, s, basic, ZLM_SOL_STA_OPTIMAL), 0);
    EXPECT_LE(kkt_violation(original, s), 1e-12) << "basic " << basic;
    EXPECT_EQ(s.skc[1], ZLM_SK_LOW);
    EXPECT_EQ(s.skc[2], ZLM_SK_LOW);
    EXPECT_EQ(s.skx[4], ZLM_SK_UPR);
    EXPECT_EQ(s.skx[5], ZLM_SK_SUPBAS);
  }
}

// min x0 + 2 x1 with c0: 2974.7 x0 + x1 - r = 0, x0 fixed at 0, x1 in
// [0, 5], r and t free and (r, t) in a quadratic cone: r stands for c0's
// affine expression, as the conic driver makes it, and the caller reports
// c0's dual through r's cone dual 0.5. The reduced problem (x0 taken out)
// is answered with y0 = 0.5 + 1e-8, the gap an optimizer leaves on r's
// dual equation -(-1) y0 - doty_r = 0. Told of r, postsolve takes y0 from
// that equation, and x0's bound dual agrees with the dual the caller
// reports (2974.7 times the gap otherwise); not told (the dual form, whose
// cone duals map back to no row's dual, or another caller), y0 is kept.
TEST(Postsolve, RowMembersGiveTheirRowsTheirConeDuals)
{
  const double gap = 1e-8, a = 2974.7;
  for (int32_t first : {-1, 2}) {
    Lp lp;
    lp.bkc = {BK_FX};
    lp.blc = {0.0};
    lp.buc = {0.0};
    lp.cc = {0.0};
    lp.bkx = {BK_FX, BK_RA, BK_FR, BK_FR};
    lp.blx = {0.0, 0.0, -kInf, -kInf};
    lp.bux = {0.0, 5.0, kInf, kInf};
    lp.cx = {1.0, 2.0, 0.0, 0.0};
    lp.cols = {{{0, a}}, {{0, 1.0}}, {{0, -1.0}}, {}};
    PresolveFixture f(lp);
    afcocot *acc = afcoco_create(f.env(), f.menv(), 4, 1, 2);
    const int64_t members[2] = {2, 3};
    afcoco_append(acc, AFCOCO_TYPE_QUAD, 2, nullptr, members);
    f.p()->acc = acc;
    f.settings().acc_rowmember_first = first;
    ASSERT_EQ(prslv_save_problem(f.p()), 0);
    ASSERT_EQ(prslv_save_rowmembers(&f.settings(), f.p()), 0);
    std::vector<int32_t> rows = f.colrows(0);
    std::vector<double> vals = f.colvals(0);
    ASSERT_EQ(prslv_removefixvar(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, 1,
                                 rows.data(), vals.data(), 0.0, 0),
              0);

    Solution s(1, 4);
    s.y = {0.5 + gap};
    s.slc = {0.5 + gap};
    s.slx = {1.0, 1.5 - gap, 0.0, 0.0};  // the fixed x0 carries its cost
    s.skc = {ZLM_SK_FIX};
    s.skx = {ZLM_SK_FIX, ZLM_SK_LOW, ZLM_SK_SUPBAS, ZLM_SK_SUPBAS};
    std::vector<double> doty = {0.5, 0.0};
    const int64_t dotystart[1] = {0};
    int32_t prosta = ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, solsta = ZLM_SOL_STA_OPTIMAL;
    ASSERT_EQ(prslv_postsolve_itr(&f.settings(), f.p(), &f.stats(), &prosta, &solsta, s.skc.data(),
                                  s.skx.data(), nullptr, nullptr, s.xc.data(), s.xx.data(),
                                  s.y.data(), doty.data(), dotystart, s.slc.data(), s.suc.data(),
                                  s.slx.data(), s.sux.data()),
              0);
    const double y0 = first < 0 ? 0.5 + gap : 0.5;
    EXPECT_EQ(s.y[0], y0) << first;
    EXPECT_EQ(s.slc[0], y0) << first;
    // x0's reduced cost 1 - a y0 goes to its upper bound's dual.
    EXPECT_NEAR(s.sux[0] - s.slx[0], a * y0 - 1.0, 1e-12 * a) << first;
    EXPECT_EQ(s.slx[1], 1.5 - gap) << first;
    afcoco_free(&acc);
  }
}

TEST(Postsolve, FactorsFollowTheSolutionStatus)
{
  struct Case {
    int32_t solsta;
    double xc0;  // x0's share a pf x = pf comes on top of the reduced 2
    double y1;   // -df cc1
  } cases[] = {
      {ZLM_SOL_STA_UNKNOWN, 3.0, -0.5},        {ZLM_SOL_STA_PRIM_FEAS, 3.0, 0.0},
      {ZLM_SOL_STA_DUAL_FEAS, 2.0, -0.5},      {ZLM_SOL_STA_PRIM_AND_DUAL_FEAS, 3.0, -0.5},
      {ZLM_SOL_STA_PRIM_INFEAS_CER, 2.0, 0.0}, {ZLM_SOL_STA_DUAL_ILLPOSED_CER, 2.0, 0.0},
  };
  for (const Case &c : cases) {
    PresolveFixture f(fixed_and_dropped());
    reduce_fixed_and_dropped(f);
    Solution s = reduced_optimum_fixed_and_dropped(false);
    ASSERT_EQ(postsolve(f, s, false, c.solsta), 0);
    EXPECT_EQ(s.xc[0], c.xc0) << c.solsta;
    EXPECT_EQ(s.y[1], c.y1) << c.solsta;
  }
}

TEST(Postsolve, EmptyStackLeavesTheSolutionAndBracketsTheStage)
{
  PresolveFixture f(fixed_and_dropped());
  f.settings().log_level = 2;
  Solution s = reduced_optimum_fixed_and_dropped(false);
  Solution before = s;
  ASSERT_EQ(postsolve(f, s, false, ZLM_SOL_STA_OPTIMAL), 0);
  EXPECT_EQ(s.xx, before.xx);
  EXPECT_EQ(s.y, before.y);
  EXPECT_EQ(s.skc, before.skc);
  EXPECT_NE(captured().find("--- BEGIN Postsolve\n"), std::string::npos);
  EXPECT_NE(captured().find("--- END Postsolve [0]"), std::string::npos);
}

// A record type whose undo is not built is refused, never skipped.
TEST(Postsolve, RecordsWithoutAnUndoAreRefused)
{
  PresolveFixture f(fixed_and_dropped());
  reduce_fixed_and_dropped(f);
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  // Code 7 is produced by no reduction and has no undo.
  ASSERT_EQ(prslvstk_push(f.p(), &f.settings(), &f.stats(), 7, 1, 0, 0, 0, &ints, &dbls), 0);
  ints[0] = 0;
  prslvstk_commit(f.p(), &f.settings(), &f.stats(), &ints, &dbls);
  Solution s = reduced_optimum_fixed_and_dropped(false);
  EXPECT_EQ(postsolve(f, s, false, ZLM_SOL_STA_OPTIMAL), PRSLV_CANNOT_UNDO);
  EXPECT_EQ(s.xc[0], 2.0);  // the records below it were not undone
  EXPECT_FATAL(postsolve(f, s, true, ZLM_SOL_STA_OPTIMAL), "Unknown rtype: 7");
  EXPECT_FATAL(postsolve(f, s, false, 9), "prslv_postsetup solsta=9");
}

}  // namespace
