// The fixed problem of an integer solution: rounding, fixing, widening of
// the other bounds and the refusals.
#include "task_fixture.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmasol.h"

#include <functional>

namespace {

// Tests turning a task with an integer solution into its fixed problem, in place with
// ZLM_tofixedproblem or as a new task with ZLM_getfixedproblem. A test calls build, which adds the
// variables and stores x through putx, then picks a rule with method and makes the call. Bounds
// and types are then read back through expect_fixed, and the summed and largest shifts through
// perturbation. The helpers share the fixture's task, so build expects one that has no variables
// yet.
class FixedProblem : public TaskTest {
protected:
  // Variables with bounds [lo, up] (integer where asked) and the integer
  // solution x.
  void build(const std::vector<double> &x, const std::vector<bool> &integer, double lo = 0.0,
             double up = 10.0)
  {
    const int n = static_cast<int>(x.size());
    ASSERT_EQ(ZLM_appendvars(task, n), 0);
    for (int j = 0; j < n; ++j) {
      ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, lo, up), 0);
      if (integer[j]) ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
    }
    putx(x);
  }
  // Stores x as the integer solution with no statuses or duals, then marks the problem status
  // feasible by hand, so that a case about feasibility has to take that mark away again.
  void putx(const std::vector<double> &x)
  {
    ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_ITG, nullptr, nullptr, nullptr, nullptr, x.data(),
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    zolmasol_setprosta(task, ZLM_SOL_ITG, ZLM_PRO_STA_PRIM_FEAS);
  }
  void method(int m) { ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_FIXING_METHOD, m), 0); }
  // Fixed means key FX with both bounds exactly equal to value, and a type turned from integer to
  // continuous.
  void expect_fixed(ZLMtask_t t, int j, double value)
  {
    ZLMint32t bk, type;
    double bl, bu;
    ASSERT_EQ(ZLM_getvarbound(t, j, &bk, &bl, &bu), 0);
    EXPECT_EQ(bk, ZLM_BK_FX);
    EXPECT_EQ(bl, value);
    EXPECT_EQ(bu, value);
    ASSERT_EQ(ZLM_getvartype(t, j, &type), 0);
    EXPECT_EQ(type, ZLM_VAR_TYPE_CONT);
  }
  // Returns (total, maximum) as recorded in the information items of t, the task that was fixed or
  // newly made.
  std::pair<double, double> perturbation(ZLMtask_t t)
  {
    return {zolmainfo_getdinf(t, ZLM_DINF_FIXING_TOTAL_PERTURBATION),
            zolmainfo_getdinf(t, ZLM_DINF_FIXING_MAX_PERTURBATION)};
  }
};

TEST_F(FixedProblem, RoundingFixesAtTiesToEven)
{
  build({2.5, 3.5, 0.7}, {true, true, false});
  method(ZLM_FIXING_ROUND);
  ASSERT_EQ(ZLM_tofixedproblem(task), 0) << lastresponse(task).message;
  // Ties go to the even neighbour: 2.5 drops to 2 and 3.5 rises to 4. Each moves by 0.5, giving
  // total 1.0 and maximum 0.5; the continuous 0.7 adds nothing.
  expect_fixed(task, 0, 2.0);
  expect_fixed(task, 1, 4.0);
  EXPECT_EQ(perturbation(task), std::make_pair(1.0, 0.5));
  // The values stay readable; both statuses are now unknown.
  double x[3];
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITG, x), 0);
  EXPECT_EQ(x[0], 2.5);
  EXPECT_EQ(zolmasol_getprosta(task, ZLM_SOL_ITG), ZLM_PRO_STA_UNKNOWN);
  EXPECT_EQ(zolmasol_getsolsta(task, ZLM_SOL_ITG), ZLM_SOL_STA_UNKNOWN);
}

TEST_F(FixedProblem, DirectFixingKeepsTheValue)
{
  build({2.9999999}, {true});
  method(ZLM_FIXING_DIRECT);
  ZLMtask_t fixed = nullptr;
  ASSERT_EQ(ZLM_getfixedproblem(task, &fixed), 0);
  ASSERT_NE(fixed, nullptr);
  expect_fixed(fixed, 0, 2.9999999);
  EXPECT_EQ(perturbation(fixed), std::make_pair(0.0, 0.0));
  // The new task has no solution; the given one is unchanged.
  ZLMint32t defined = 1, type;
  // defined starts at 1, so the 0 below must come from the call.
  ASSERT_EQ(ZLM_solutiondef(fixed, ZLM_SOL_ITG, &defined), 0);
  EXPECT_EQ(defined, 0);
  ASSERT_EQ(ZLM_getvartype(task, 0, &type), 0);
  EXPECT_EQ(type, ZLM_VAR_TYPE_INT);
  ASSERT_EQ(ZLM_deletetask(&fixed), 0);
}

TEST_F(FixedProblem, PerturbingWidensVariablesConstraintsAndAccs)
{
  // x0 integer at 2, x1 continuous in [0, 1] at 1.2; constraint x0 + x1
  // fixed at 4 (activity 3.2); ACC x1 - 3 in R+ (activity -1.8).
  build({2.0, 1.2}, {true, false}, 0.0, 1.0);
  // build gave both variables [0, 1]; x0 = 2 needs a wider range, so that only x1 breaks its
  // bound.
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_RA, 0.0, 5.0), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  const ZLMint32t sub[] = {0, 1};
  const double val[] = {1.0, 1.0};
  ASSERT_EQ(ZLM_putarow(task, 0, 2, sub, val), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FX, 4.0, 4.0), 0);
  ASSERT_EQ(ZLM_appendafes(task, 1), 0);
  ASSERT_EQ(ZLM_putafefentry(task, 0, 1, 1.0), 0);
  ASSERT_EQ(ZLM_putafeg(task, 0, -3.0), 0);
  ZLMint64t dom;
  ASSERT_EQ(ZLM_appendrplusdomain(task, 1, &dom), 0);
  const ZLMint64t afe[] = {0};
  ASSERT_EQ(ZLM_appendacc(task, dom, 1, afe, nullptr), 0);
  // build stored the solution before the row and the ACC existed, so it is put again for the
  // complete task.
  putx({2.0, 1.2});
  method(ZLM_FIXING_PERTURB);

  ASSERT_EQ(ZLM_tofixedproblem(task), 0);
  ZLMint32t bk;
  double bl, bu;
  ASSERT_EQ(ZLM_getvarbound(task, 1, &bk, &bl, &bu), 0);
  EXPECT_EQ(bk, ZLM_BK_RA);
  // The upper bound moves from 1 to the value 1.2, a shift of 0.2.
  EXPECT_EQ(bu, 1.2);
  ASSERT_EQ(ZLM_getconbound(task, 0, &bk, &bl, &bu), 0);
  EXPECT_EQ(bk, ZLM_BK_FX);
  // The row stays an equality, so both sides move from 4 to the activity 2 + 1.2 = 3.2, a shift of
  // 0.8.
  EXPECT_DOUBLE_EQ(bl, 3.2);
  EXPECT_DOUBLE_EQ(bu, 3.2);
  double b = 0.0;
  ASSERT_EQ(ZLM_getaccb(task, 0, &b), 0);
  // With b = -1.8 the ACC reads 1.2 - 3 + 1.8 = 0, just inside R+.
  EXPECT_DOUBLE_EQ(b, -1.8);
  const auto [total, max] = perturbation(task);
  EXPECT_NEAR(total, 0.2 + 0.8 + 1.8, 1e-12);
  EXPECT_DOUBLE_EQ(max, 1.8);
}

TEST_F(FixedProblem, Refusals)
{
  const struct {
    const char *reason;
    std::function<void()> setup;
  } cases[] = {
      {"There are no integer variables", [this] { build({1.0}, {false}); }},
      {"Missing integer solution",
       [this] {
         // Bypasses build, which would store a solution.
         ASSERT_EQ(ZLM_appendvars(task, 1), 0);
         ASSERT_EQ(ZLM_putvartype(task, 0, ZLM_VAR_TYPE_INT), 0);
       }},
      {"Integer solution status is not feasible",
       [this] {
         build({1.0}, {true});
         ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_FIXING_REQUIRE_FEAS, 1), 0);
         zolmasol_setprosta(task, ZLM_SOL_ITG, ZLM_PRO_STA_UNKNOWN);
       }},
      {"There are semidefinite variables",
       [this] {
         build({1.0}, {true});
         const ZLMint32t dim[] = {2};
         ASSERT_EQ(ZLM_appendbarvars(task, 1, dim), 0);
       }},
      {"There are deprecated cones",
       [this] {
         build({1.0, 2.0, 2.0}, {true, false, false});
         const ZLMint32t members[] = {0, 1, 2};
         ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 3, members), 0);
       }},
  };
  for (const auto &c : cases) {
    // Gives each case an empty task. The last one stays alive for the checks after the loop, which
    // need its three variables and cone, so that case must remain last.
    TearDown();
    SetUp();
    c.setup();
    // A non-null dummy that is never dereferenced here; it shows that a refusal resets the output
    // to null.
    ZLMtask_t fixed = reinterpret_cast<ZLMtask_t>(this);
    EXPECT_EQ(ZLM_getfixedproblem(task, &fixed), ZLM_RES_ERR_FIXING_NOT_POSSIBLE) << c.reason;
    EXPECT_EQ(fixed, nullptr);
    EXPECT_NE(lastresponse(task).message.find(std::string("Reason: ") + c.reason + "."),
              std::string::npos)
        << lastresponse(task).message;
    EXPECT_EQ(ZLM_tofixedproblem(task), ZLM_RES_ERR_FIXING_NOT_POSSIBLE);
  }
  // Legacy cones are accepted when nothing is perturbed.
  putx({1.0, 2.0, 2.0});
  method(ZLM_FIXING_ROUND);
  EXPECT_EQ(ZLM_tofixedproblem(task), 0) << lastresponse(task).message;
  EXPECT_EQ(ZLM_getfixedproblem(nullptr, nullptr), ZLM_RES_ERR_NULL_TASK);
}

}  // namespace
