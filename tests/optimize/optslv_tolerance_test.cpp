// The deprecated interior-point path's optimal status, judged by the
// shared checker for each form with presolve on and off.
//
// p2064 (26 rows, 23 columns, entries from 1e-7 to 1e7, right-hand sides
// up to 4.9e6; its optimum 17.5049786088204, from an exact simplex): its
// primal form ended near optimal, through the iteration's relaxed test
// under a large regularization, with a primal residual of 0.49 (5 times
// the tolerance relative to the data) and a gap 6.5 times the tolerance on
// the problem itself: the check on the problem, which allowed a hundred
// times the tolerances, passed it as optimal with the objective off by
// 7.6e-6. It must now end optimal within the tolerances or say that it did
// not finish.
//
// fastend (19 rows, 30 columns, small integer data; optimum -1.75): with a
// basis to identify, the iteration may end at its fast-convergence test,
// relaxed a hundredfold; the check on the problem refused that answer, and
// each further run (the tighter tolerances, the other form) stopped at the
// same test again, so that the run ended stalled with its interior
// solution unknown. It must end optimal.
//
// gap_unfinished (15 rows, 37 columns, small integer data; optimum 30.25): with
// presolve, the primal form's strict end left residuals of 1.5e-6 on the
// problem and its gap 1.8e-7, which the check refused; the run with the
// tighter tolerances then stopped at the same point through the
// fast-convergence test, relaxed a hundredfold, and the dual form as well,
// so that the run ended stalled with its interior solution unknown. It
// must end optimal.
//
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

struct Case {
  const char *file;
  double optimum;
  int32_t basis;  // ZLM_IPAR_INTPNT_BASIS
  bool finishes;  // optimal, or also allowed to say that it did not finish
};

const Case kCases[] = {
    {"deprecated_p2064.mps", 17.5049786088204, ZLM_BI_NEVER, false},
    {"deprecated_fastend.mps", -1.75, ZLM_BI_ALWAYS, true},
    {"deprecated_gap_unfinished.mps.gz", 30.25, ZLM_BI_ALWAYS, true},
};

// The deprecated interior point's run on a file in one solve form and
// presolve setting, with the given basis identification (or the default
// for a negative one) and MPS format (the default for a negative one): the
// problem as read, its interior and basic solutions and the termination
// code.
struct DeprecatedRun {
  zolmatest::Problem p;
  zolmatest::Solution itr, bas;   // bas: solution status unknown when there is none
  std::vector<int32_t> skc, skx;  // the basic solution's status keys
  ZLMrescodee trm = -1;
};

void rundeprecated(const std::string &path, int32_t form, int32_t presolve, int32_t basis,
                   DeprecatedRun &run, int32_t mpsformat = -1)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  if (mpsformat >= 0) ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, mpsformat), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  run.p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
  if (basis >= 0) ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, basis), 0);
  ASSERT_EQ(ZLM_optimizetrm(task, &run.trm), 0);
  run.itr = zolmatest::fetch(task, run.p, ZLM_SOL_ITR);
  int32_t defined = 0;
  ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &defined), 0);
  if (defined) {
    run.bas = zolmatest::fetch(task, run.p, ZLM_SOL_BAS);
    run.skc.resize(run.p.numcon);
    run.skx.resize(run.p.numvar);
    ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, run.skc.data()), 0);
    ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, run.skx.data()), 0);
  }
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

TEST(DeprecatedInteriorPoint, AnOptimumMeetsTheTolerances)
{
  for (const Case &c : kCases)
    for (int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
      for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_FREE}) {
        SCOPED_TRACE(testing::Message()
                     << c.file << ", form " << form << ", presolve " << presolve);
        const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/" + c.file;
        DeprecatedRun run;
        ASSERT_NO_FATAL_FAILURE(rundeprecated(path, form, presolve, c.basis, run));
        const zolmatest::Problem &p = run.p;
        const zolmatest::Solution &itr = run.itr;
        const ZLMrescodee trm = run.trm;
        if (itr.solsta == ZLM_SOL_STA_OPTIMAL) {
          const zolmatest::Check k = zolmatest::check(p, itr, 1.0, 1e-7);
          const zolmatest::Relative rel = zolmatest::relative(p, k);
          EXPECT_EQ(trm, ZLM_RES_OK);
          EXPECT_LE(rel.primal, 1e-8);
          EXPECT_LE(rel.dual, 1e-8);
          EXPECT_LE(rel.gap, 1e-8);
          // The tolerances bound residuals and gap, not the distance to the
          // optimum: p2064 with presolve, on SkylakeX's kernels, ends 2.4e-8
          // off with every measure within 1e-8.
          EXPECT_NEAR(k.pobj, c.optimum, 1e-7 * std::fabs(c.optimum));
        } else {
          // An unfinished run says so.
          EXPECT_FALSE(c.finishes) << "solution status " << itr.solsta;
          EXPECT_EQ(itr.solsta, ZLM_SOL_STA_UNKNOWN);
          EXPECT_EQ(trm, ZLM_RES_TRM_STALL);
        }
      }
}

// A random LP of 8 rows and 3 columns with costs up to 5 (optimum -24):
// rows of right-hand side 0 force x1 to zero through entries up to 4000, so
// the dual optimal face is unbounded. Without presolve the primal form
// drifted along it to duals of 1e3 and ended with x1's dual equation off by
// 3e-5, 5e-6 of the costs; the check on the problem measured that against
// 1 + 4000, its largest entry, and passed it as optimal. A dual residual is
// measured against the costs: every optimal answer meets the dual
// tolerance a hundredfold on their scale (the check's own room).
TEST(DeprecatedInteriorPoint, ADualResidualIsMeasuredAgainstTheCosts)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/deprecated_dual_face_drift.mps";
  for (int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
    for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_FREE}) {
      SCOPED_TRACE(testing::Message() << "form " << form << ", presolve " << presolve);
      DeprecatedRun run;
      ASSERT_NO_FATAL_FAILURE(rundeprecated(path, form, presolve, ZLM_BI_ALWAYS, run));
      ASSERT_EQ(run.itr.solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Check k = zolmatest::check(run.p, run.itr, 1.0, 1e-7);
      const zolmatest::Relative rel = zolmatest::relative(run.p, k);
      EXPECT_LE(rel.primal, 1e-6);
      EXPECT_LE(rel.dual, 1e-6);
      EXPECT_LE(rel.gap, 1e-6);
      EXPECT_NEAR(k.pobj, -24.0, 1e-6);
    }
}

// A random LP of 60 rows (optimum 114.25, from an exact simplex): its
// primal form's strict end of the iteration left the gap 4.3 and the
// primal residual 28 times the tolerances on the problem itself, the
// objective 3e-7 off, and was passed as optimal. The feasibility residuals
// of a strict end may exceed the tolerances on the problem, whose scale
// the iteration's own does not see, but the objective values are the
// problem's own: the gap must meet its tolerance. (With presolve the
// answer now ends 2.2e-8 off.)
TEST(DeprecatedInteriorPoint, AnOptimumClosesTheGap)
{
  constexpr double optimum = 114.25;
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/deprecated_loose_optimal.mps.gz";
  for (int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
    for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_FREE}) {
      SCOPED_TRACE(testing::Message() << "form " << form << ", presolve " << presolve);
      DeprecatedRun run;
      ASSERT_NO_FATAL_FAILURE(rundeprecated(path, form, presolve, -1, run));
      const zolmatest::Problem &p = run.p;
      const zolmatest::Solution &itr = run.itr;
      const ZLMrescodee trm = run.trm;
      if (itr.solsta != ZLM_SOL_STA_OPTIMAL) {
        EXPECT_EQ(itr.solsta, ZLM_SOL_STA_UNKNOWN);
        EXPECT_EQ(trm, ZLM_RES_TRM_STALL);
        continue;
      }
      const zolmatest::Check k = zolmatest::check(p, itr, 1.0, 1e-7);
      const zolmatest::Relative rel = zolmatest::relative(p, k);
      EXPECT_EQ(trm, ZLM_RES_OK);
      EXPECT_LE(rel.primal, 1e-6);
      EXPECT_LE(rel.dual, 1e-6);
      EXPECT_LE(rel.gap, 1e-8);
      EXPECT_NEAR(k.pobj, optimum, 1e-7 * optimum);
    }
}

// The largest residual of the dual equations c − Aᵀy − slx + sux, each
// summed exactly, relative to 1 + the largest cost.
double exactdualresidual(const zolmatest::Problem &p, const zolmatest::Solution &s)
{
  std::vector<zolmatest::ExactSum> d(p.numvar);
  for (int32_t j = 0; j < p.numvar; ++j) {
    d[j].add(p.c[j]);
    d[j].add(-s.slx[j]);
    d[j].add(s.sux[j]);
  }
  for (size_t e = 0; e < p.aval.size(); ++e) d[p.asubj[e]].addproduct(-p.aval[e], s.y[p.asubi[e]]);
  double worst = 0.0;
  for (const zolmatest::ExactSum &t : d) worst = std::max(worst, std::fabs(t.value()));
  return worst / (1.0 + zolmatest::finitemax(p.c));
}

// Two random LPs (10 rows, 12 columns; 16 rows, 7 columns) with entries of
// A up to 1.8e6 that presolve settles by itself. Its answers came back
// with duals of 7.7e15 and 4.9e16, their dual equations off by 0.30 and
// 0.87 (4.6e-6 and 2.8e-7 of the largest cost), which sums in doubles
// show as zero, and were passed as optimal. An optimum must hold on the
// problem summed exactly: it now comes from the run without presolve.
TEST(DeprecatedInteriorPoint, APresolvedOptimumHoldsSummedExactly)
{
  const struct {
    const char *file;
    double optimum;
  } cases[] = {{"deprecated_settled_bigdual_a.mps", 4767.611945},
               {"deprecated_settled_bigdual_b.mps", -4769970.849}};
  for (const auto &c : cases)
    for (int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_DUAL}) {
      SCOPED_TRACE(testing::Message() << c.file << ", form " << form);
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/" + c.file;
      DeprecatedRun run;
      ASSERT_NO_FATAL_FAILURE(rundeprecated(path, form, ZLM_PRESOLVE_MODE_FREE, ZLM_BI_ALWAYS, run,
                                            ZLM_MPS_FORMAT_FREE));
      EXPECT_EQ(run.trm, ZLM_RES_OK);
      for (const zolmatest::Solution *s : {&run.itr, &run.bas}) {
        ASSERT_EQ(s->solsta, ZLM_SOL_STA_OPTIMAL);
        EXPECT_LE(exactdualresidual(run.p, *s), 1e-8);
        const zolmatest::Check k = zolmatest::check(run.p, *s, 1.0, 1e-7);
        EXPECT_LE(zolmatest::relative(run.p, k).primal, 1e-8);
        EXPECT_NEAR(k.pobj, c.optimum, 1e-7 * std::fabs(c.optimum));
      }
    }
}

// An LP of 7 rows and 9 columns whose only entry is x3 in the equality row
// r0 (x3 = -2 at its lower bound, cost 3; the other rows are empty;
// optimum -15). Without presolve
// the path's identification answered a basis of the seven logicals with
// r0's dual 3 kept and x3 at its bound with its dual 0: every equation
// held, but a basic item carried a dual, and the basis was passed as
// optimal. Its basic items must carry none.
TEST(DeprecatedInteriorPoint, ABasicOptimumLeavesNoDualOnABasicItem)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/deprecated_basic_row_dual.mps";
  for (int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
    for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_FREE}) {
      SCOPED_TRACE(testing::Message() << "form " << form << ", presolve " << presolve);
      DeprecatedRun run;
      ASSERT_NO_FATAL_FAILURE(
          rundeprecated(path, form, presolve, ZLM_BI_ALWAYS, run, ZLM_MPS_FORMAT_FREE));
      const zolmatest::Solution &bas = run.bas;
      ASSERT_EQ(bas.solsta, ZLM_SOL_STA_OPTIMAL);
      for (int32_t i = 0; i < run.p.numcon; ++i)
        if (run.skc[i] == ZLM_SK_BAS) {
          EXPECT_EQ(bas.slc[i], 0.0) << "row " << i;
          EXPECT_EQ(bas.suc[i], 0.0) << "row " << i;
        }
      for (int32_t j = 0; j < run.p.numvar; ++j)
        if (run.skx[j] == ZLM_SK_BAS) {
          EXPECT_EQ(bas.slx[j], 0.0) << "column " << j;
          EXPECT_EQ(bas.sux[j], 0.0) << "column " << j;
        }
      EXPECT_EQ(zolmatest::check_basis(run.p, run.skc, run.skx, bas, 1e-9), "");
      EXPECT_NEAR(zolmatest::check(run.p, bas, 1.0, 1e-9).pobj, -15.0, 1e-9);
    }
}

}  // namespace
