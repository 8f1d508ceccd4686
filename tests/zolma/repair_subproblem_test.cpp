// The infeasible subproblem of a certificate put by hand, and the primal
// repair: a failure of its optimization must leave the task as it was.
#include "solution_fixture.h"

#include "zolma/drivers/zolmafeasrep.h"

#include <string>
#include <vector>

namespace {

// The fixture for both test groups in this file. A test calls build() to fill the task, puts a
// solution and its status by hand, extracts into sub and checks the result with bound(). No
// optimizer has to run to get a certificate, so the numbers a test expects follow directly from
// those it puts.
class Subproblem : public SolTest {
protected:
  // sub is deleted before the base fixture is torn down. Tests that never fill it come through
  // here too, so the delete must return 0 for a handle that is still null.
  void TearDown() override
  {
    EXPECT_EQ(ZLM_deletetask(&sub), 0);
    SolTest::TearDown();
  }
  // c0: x0 + x1 in [1, 2] (RA, "ra"), c1: x0 - x1 >= 0, c2: x1 = 3 (FX);
  // x0 in [0, 10] (RA), x1 >= 0, x2 free in a quadratic cone with x0, x1.
  void build()
  {
    // A failing ASSERT leaves only build(), not the test that called it, so the first message in a
    // log is the one to trust.
    ASSERT_EQ(ZLM_appendcons(task, 3), 0);
    ASSERT_EQ(ZLM_appendvars(task, 3), 0);
    ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putcj(task, 2, 5.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 1, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 1, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 1, 1, -1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 2, 1, 1.0), 0);
    // Together these bounds have no solution: c2 forces x1 = 3, so c0's upper side needs x0 <= -1,
    // while x0 may not go below 0. c1 plays no part in that conflict.
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_RA, 1.0, 2.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_LO, 0.0, 1e30), 0);
    ASSERT_EQ(ZLM_putconbound(task, 2, ZLM_BK_FX, 3.0, 3.0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_RA, 0.0, 10.0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_LO, 0.0, 1e30), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 2, ZLM_BK_FR, -1e30, 1e30), 0);
    ASSERT_EQ(ZLM_putconname(task, 0, "ra"), 0);
    ASSERT_EQ(ZLM_putvarname(task, 1, "v1"), 0);
  }
  // Checks one bound of constraint or variable k. The key is compared in every case, but a value
  // only on a side the key makes finite, so callers pass 0 for the others: under ZLM_BK_UP bl is
  // ignored, under ZLM_BK_FR both are.
  void bound(ZLMtask_t t, bool con, int k, ZLMint32t key, double bl, double bu)
  {
    ZLMint32t bk = -1;
    double l = 0, u = 0;
    ASSERT_EQ(con ? ZLM_getconbound(t, k, &bk, &l, &u) : ZLM_getvarbound(t, k, &bk, &l, &u), 0);
    EXPECT_EQ(bk, key) << (con ? "con " : "var ") << k;
    if (key == ZLM_BK_LO || key == ZLM_BK_RA || key == ZLM_BK_FX) EXPECT_EQ(l, bl) << k;
    if (key == ZLM_BK_UP || key == ZLM_BK_RA || key == ZLM_BK_FX) EXPECT_EQ(u, bu) << k;
  }
  // Null until an extraction succeeds; from then on the fixture owns the task and deletes it in
  // TearDown().
  ZLMtask_t sub = nullptr;
};

TEST_F(Subproblem, PrimalCertificateKeepsTheInvolvedBounds)
{
  build();
  define(ZLM_SOL_BAS);
  // c0's upper side (not its lower) and c2 take part; x0's lower bound.
  const double slc[] = {0.0, 0.0, 1.0}, suc[] = {2.0, 0.0, 0.0}, slx[] = {1.0, 0.0, 0.0};
  ASSERT_EQ(ZLM_putslc(task, ZLM_SOL_BAS, slc), 0);
  ASSERT_EQ(ZLM_putsuc(task, ZLM_SOL_BAS, suc), 0);
  ASSERT_EQ(ZLM_putslx(task, ZLM_SOL_BAS, slx), 0);
  setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
  ASSERT_EQ(ZLM_getinfeasiblesubproblem(task, 3, &sub), 0);
  ZLMint32t m = -1, n = -1, numcone = -1;
  ASSERT_EQ(ZLM_getnumcon(sub, &m), 0);
  ASSERT_EQ(ZLM_getnumvar(sub, &n), 0);
  ASSERT_EQ(ZLM_getnumcone(sub, &numcone), 0);
  // With c1 gone, the old c2 becomes row 1 of the subproblem. Variables are not dropped here, not
  // even x2, so column indices stay as they were.
  EXPECT_EQ(m, 2);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(numcone, 0);
  bound(sub, true, 0, ZLM_BK_UP, 0, 2.0);  // ranged, lower dual not involved
  bound(sub, true, 1, ZLM_BK_FX, 3.0, 3.0);
  // x0 was ranged [0, 10]; only its lower multiplier is set, so the upper side is gone.
  bound(sub, false, 0, ZLM_BK_LO, 0.0, 0);
  // x1 had a lower bound of 0 with a zero multiplier, which makes it free.
  bound(sub, false, 1, ZLM_BK_FR, 0, 0);
  char name[16];
  ASSERT_EQ(ZLM_getconname(sub, 0, sizeof name, name), 0);
  EXPECT_STREQ(name, "ra");
  ASSERT_EQ(ZLM_getvarname(sub, 1, sizeof name, name), 0);
  EXPECT_STREQ(name, "v1");
  // Starts at -1 so that the expected 0 has to come from the call. The cost of x0 was 1 in the
  // task; this kind of subproblem carries no objective.
  double c = -1, a = 0;
  ASSERT_EQ(ZLM_getcj(sub, 0, &c), 0);
  EXPECT_EQ(c, 0.0);
  // Row 1 is the old c2, whose single coefficient is 1 on x1. The old row 1 would give -1 here.
  ASSERT_EQ(ZLM_getaij(sub, 1, 1, &a), 0);
  EXPECT_EQ(a, 1.0);
}

TEST_F(Subproblem, DualCertificateKeepsTheRayAndConeMembers)
{
  build();
  // Deliberately not in ascending order, so that the checks at the end can tell a kept member
  // order from a sorted one.
  const ZLMint32t members[] = {2, 0};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 2, members), 0);
  define(ZLM_SOL_ITR);
  // Only x1 moves along the ray. x0 and x2 have zero entries and stay solely because the cone
  // needs its members.
  const double xx[] = {0.0, 2.0, 0.0};
  ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITR, xx), 0);
  setstatus(ZLM_SOL_ITR, ZLM_PRO_STA_DUAL_INFEAS, ZLM_SOL_STA_DUAL_INFEAS_CER);
  ASSERT_EQ(ZLM_getinfeasiblesubproblem(task, 3, &sub), 0);
  ZLMint32t m = -1, n = -1;
  ASSERT_EQ(ZLM_getnumcon(sub, &m), 0);
  ASSERT_EQ(ZLM_getnumvar(sub, &n), 0);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(n, 3);  // x1 from the ray, x0 and x2 as cone members
  // Finite sides become 0 while the keys stay: [1, 2] turns into [0, 0] and the fixed 3 into a
  // fixed 0, since a ray is a direction and may not change these activities.
  bound(sub, true, 0, ZLM_BK_RA, 0.0, 0.0);
  bound(sub, true, 2, ZLM_BK_FX, 0.0, 0.0);
  // Unlike in the primal case the costs are kept, because the ray is judged by the objective.
  double c = 0;
  ASSERT_EQ(ZLM_getcj(sub, 2, &c), 0);
  EXPECT_EQ(c, 5.0);
  ZLMint32t ct = -1, nummem = 0, sm[2] = {-1, -1};
  double par = 0;
  ASSERT_EQ(ZLM_getcone(sub, 0, &ct, &par, &nummem, sm), 0);
  EXPECT_EQ(sm[0], 2);
  EXPECT_EQ(sm[1], 0);
}

// The order of the calls shows which check wins. The argument errors come back although no
// solution is defined yet, and the problem type is refused although the solution's status would be
// refused as well.
TEST_F(Subproblem, Refusals)
{
  build();
  EXPECT_EQ(ZLM_getinfeasiblesubproblem(task, ZLM_SOL_BAS, nullptr), ZLM_RES_ERR_NULL_POINTER);
  // A copy of the handle, so that the call has no way to overwrite the fixture's own task pointer.
  ZLMtask_t same = task;
  EXPECT_EQ(ZLM_getinfeasiblesubproblem(task, ZLM_SOL_BAS, &same), ZLM_RES_ERR_IDENTICAL_TASKS);
  EXPECT_EQ(ZLM_getinfeasiblesubproblem(task, 3, &sub), ZLM_RES_ERR_INVALID_WHICHSOL);
  EXPECT_EQ(ZLM_getinfeasiblesubproblem(task, ZLM_SOL_BAS, &sub), ZLM_RES_ERR_UNDEF_SOLUTION);
  define(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(ZLM_getinfeasiblesubproblem(task, ZLM_SOL_BAS, &sub),
            ZLM_RES_ERR_UNHANDLED_SOLUTION_STATUS);
  ASSERT_EQ(ZLM_putqobjij(task, 0, 0, 1.0), 0);
  EXPECT_EQ(ZLM_getinfeasiblesubproblem(task, ZLM_SOL_BAS, &sub), ZLM_RES_ERR_INVALID_PROBLEM_TYPE);
  // No refusal may write the output.
  EXPECT_EQ(sub, nullptr);
  reports.clear();
}

// Reuses the model and bound() under a test group of its own; sub stays null in these tests.
class Repair : public Subproblem {};

// The repair works on the caller's task itself, so everything it may alter is first given a
// recognizable value and read back after the failure.
TEST_F(Repair, FailedOptimizationRestoresTheTask)
{
  build();
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  ASSERT_EQ(ZLM_putcfix(task, 7.0), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
  // A simplex allowed no iteration makes the elastic solve fail.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRIMAL_REPAIR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_MAX_ITERATIONS, 0), 0);
  // Without presolve the small problem cannot be settled before the simplex meets its limit of 0
  // iterations.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  // Gives the repair a solution to delete; otherwise the check near the end would hold trivially.
  define(ZLM_SOL_BAS);
  const double wlc[] = {1.0, -1.0, 2.0};
  const ZLMrescodee r = ZLM_primalrepair(task, wlc, nullptr, nullptr, nullptr);
  // No optimal elastic solution.
  EXPECT_EQ(r, ZLM_RES_ERR_REPAIR_OPTIMIZATION_FAILED);
  ZLMint32t m = -1, n = -1, sense = -1, optimizer = -1;
  double cfix = 0, c0 = 0, c2 = 0;
  ASSERT_EQ(ZLM_getnumcon(task, &m), 0);
  ASSERT_EQ(ZLM_getnumvar(task, &n), 0);
  // Back at 3 and 3, so no row or column added for the elastic problem is left behind.
  EXPECT_EQ(m, 3);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(ZLM_getobjsense(task, &sense), 0);
  EXPECT_EQ(sense, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  ASSERT_EQ(ZLM_getcfix(task, &cfix), 0);
  EXPECT_EQ(cfix, 7.0);
  ASSERT_EQ(ZLM_getcj(task, 0, &c0), 0);
  ASSERT_EQ(ZLM_getcj(task, 2, &c2), 0);
  EXPECT_EQ(c0, 1.0);
  EXPECT_EQ(c2, 5.0);
  ASSERT_EQ(ZLM_getintparam(task, ZLM_IPAR_OPTIMIZER, &optimizer), 0);
  EXPECT_EQ(optimizer, ZLM_OPTIMIZER_DUAL_SIMPLEX);
  bound(task, false, 0, ZLM_BK_RA, 0.0, 10.0);
  bound(task, false, 2, ZLM_BK_FR, 0, 0);
  bound(task, true, 0, ZLM_BK_RA, 1.0, 2.0);
  double a = 0;
  ASSERT_EQ(ZLM_getaij(task, 0, 1, &a), 0);
  EXPECT_EQ(a, 1.0);
  EXPECT_FALSE(defined(ZLM_SOL_BAS));  // the solutions were deleted first
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().code, ZLM_RES_ERR_REPAIR_OPTIMIZATION_FAILED);
  reports.clear();
}

TEST_F(Repair, QuadraticTasksAreRefusedUntouched)
{
  build();
  ASSERT_EQ(ZLM_putqobjij(task, 0, 0, 1.0), 0);
  // The message stream shows how far the call got: a refusal logs the closing line but never the
  // opening one.
  Sink msg;
  link(ZLM_STREAM_MSG, msg);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_FEAS_REPAIR, 1), 0);
  EXPECT_EQ(ZLM_primalrepair(task, nullptr, nullptr, nullptr, nullptr),
            ZLM_RES_ERR_REPAIR_INVALID_PROBLEM);
  EXPECT_EQ(only(), "The feasibility repair does not support to the specified problem type.");
  EXPECT_EQ(msg.all().find("started"), std::string::npos);
  EXPECT_NE(msg.all().find("Primal feasibility repair terminated.\n"), std::string::npos);
  ZLMint32t n = -1;
  ASSERT_EQ(ZLM_getnumvar(task, &n), 0);
  EXPECT_EQ(n, 3);
}

// Calls the internal step directly. Constraint bounds are changed in the task, variable bounds in
// the caller's arrays, which is why the two are checked differently. A side moves only when the
// point lies beyond it.
TEST_F(Repair, BoundsWidenToThePoint)
{
  build();
  // Activities a = (0.5, 4, 2.5): c0's lower bound drops to 0.5, c1 stays,
  // c2 is fixed at 2.5. x = (-1, 1, 7): x0's lower bound drops to -1.
  const double act[] = {0.5, 4.0, 2.5}, x[] = {-1.0, 1.0, 7.0};
  const ZLMint32t bkx[] = {ZLM_BK_RA, ZLM_BK_LO, ZLM_BK_FR};
  double blx[] = {0.0, 0.0, -1e30}, bux[] = {10.0, 1e30, 1e30};
  ASSERT_EQ(zolmafeasrep_repairbounds(task, 3, 3, act, x, bkx, blx, bux), 0);
  bound(task, true, 0, ZLM_BK_RA, 0.5, 2.0);
  bound(task, true, 1, ZLM_BK_LO, 0.0, 0);
  // A fixed bound has to move both sides together to stay fixed.
  bound(task, true, 2, ZLM_BK_FX, 2.5, 2.5);
  EXPECT_EQ(blx[0], -1.0);
  EXPECT_EQ(bux[0], 10.0);
  EXPECT_EQ(blx[1], 0.0);
  EXPECT_EQ(blx[2], -1e30);
}

}  // namespace
