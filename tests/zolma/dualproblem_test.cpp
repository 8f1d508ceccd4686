// The dual problem built as a new task, and the conversion of plain
// semidefinite-cone ACCs into semidefinite variables.
#include "solution_fixture.h"

#include <string>
#include <vector>

namespace {

// Holds the dual built by a test and the helpers that read it. The tests build into the member
// dual, so TearDown can release it even when an ASSERT ends a test early.
class DualProblem : public SolTest {
protected:
  void TearDown() override
  {
    // Runs before the base class takes down its part. Some tests have already deleted their dual,
    // so the call must also return 0 for the handle that a deletion leaves behind.
    EXPECT_EQ(ZLM_deletetask(&dual), 0);
    SolTest::TearDown();
  }

  // The documented example: every bound kind, one quadratic cone.
  void example(ZLMint32t sense)
  {
    // Five constraints and five variables, one for each bound kind, so that index k has the same
    // kind on both sides: 0 lower, 1 upper, 2 fixed, 3 free, 4 ranged.
    ASSERT_EQ(ZLM_appendcons(task, 5), 0);
    ASSERT_EQ(ZLM_appendvars(task, 5), 0);
    const char *cn[] = {"r0", "r1", "r2", "r3", "r4"};
    const char *vn[] = {"x0", "x1", "x2", "x3", "x4"};
    for (int k = 0; k < 5; ++k) {
      ASSERT_EQ(ZLM_putconname(task, k, cn[k]), 0);
      ASSERT_EQ(ZLM_putvarname(task, k, vn[k]), 0);
      // Costs 1 to 5 and diagonal entries 10 to 14 all differ, so a swapped index shows up as a
      // wrong number in the dual.
      ASSERT_EQ(ZLM_putcj(task, k, k + 1.0), 0);
      ASSERT_EQ(ZLM_putaij(task, k, k, 10.0 + k), 0);
    }
    // The one entry off the diagonal: it gives the dual row of x4 a second y term and shows that A
    // is transposed.
    ASSERT_EQ(ZLM_putaij(task, 0, 4, 0.5), 0);
    ASSERT_EQ(ZLM_putcfix(task, 10.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, 3.0, 0.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_UP, 0.0, 7.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 2, ZLM_BK_FX, 1.0, 1.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 3, ZLM_BK_FR, 0.0, 0.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 4, ZLM_BK_RA, -1.0, 6.0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 1.0, 0.0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_UP, 0.0, 4.0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 2, ZLM_BK_FX, 2.0, 2.0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 3, ZLM_BK_FR, 0.0, 0.0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 4, ZLM_BK_RA, 0.0, 5.0), 0);
    // Deliberately not sorted: the dual cone has to keep the order x3, x0, x1.
    const ZLMint32t members[] = {3, 0, 1};
    ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 3, members), 0);
    ASSERT_EQ(ZLM_putconename(task, 0, "k"), 0);
    ASSERT_EQ(ZLM_putobjname(task, "obj"), 0);
    ASSERT_EQ(ZLM_puttaskname(task, "lp"), 0);
    ASSERT_EQ(ZLM_putobjsense(task, sense), 0);
  }

  std::string varname(ZLMint32t j)
  {
    // Starts as an empty string, so a failed call returns "" and not stray bytes.
    char b[64] = "";
    EXPECT_EQ(ZLM_getvarname(dual, j, sizeof b, b), 0);
    return b;
  }
  std::string conname(ZLMint32t i)
  {
    char b[64] = "";
    EXPECT_EQ(ZLM_getconname(dual, i, sizeof b, b), 0);
    return b;
  }
  double aij(ZLMint32t i, ZLMint32t j)
  {
    // No coefficient of the example is -99, so a value the getter never wrote can't pass for a
    // real one.
    double v = -99;
    EXPECT_EQ(ZLM_getaij(dual, i, j, &v), 0);
    return v;
  }

  // Null until a test builds a dual; the failure tests also check that it stays null.
  ZLMtask_t dual = nullptr;
};

TEST_F(DualProblem, DocumentedExampleMinimized)
{
  example(ZLM_OBJECTIVE_SENSE_MINIMIZE);
  ASSERT_EQ(ZLM_getdualproblem(task, &dual), 0);
  ZLMint32t n = 0, m = 0;
  ASSERT_EQ(ZLM_getnumvar(dual, &n), 0);
  ASSERT_EQ(ZLM_getnumcon(dual, &m), 0);
  // 5 y, then 2 + 2 for the lower and upper bounds of constraints, 1 for the fixed variable, 2 + 2
  // for the lower and upper bounds of variables, and 3 for the cone members.
  ASSERT_EQ(n, 17);
  // One row for each primal variable, plus one for each constraint that isn't fixed. r2 needs
  // none, because its value goes into the objective through r2_y directly.
  ASSERT_EQ(m, 9);
  const std::vector<std::string> names = {
      "r0_y",   "r1_y",   "r2_y",   "r3_y",   "r4_y",   "r0_slc", "r4_slc", "r1_suc", "r4_suc",
      "x2_sfx", "x0_slx", "x4_slx", "x1_sux", "x4_sux", "x3_snx", "x0_snx", "x1_snx"};
  // Lower bounds enter with their own sign and upper bounds negated: r4 in [-1, 6] gives -1 for
  // r4_slc and -6 for r4_suc. The fixed values 1 of r2 and 2 of x2 stand on r2_y and x2_sfx.
  const std::vector<double> c = {0, 0, 1, 0, 0, 3, -1, -7, -6, 2, 1, 0, -4, -5, 0, 0, 0};
  // The multipliers of one-sided bounds are bounded below, while y, the fixed variable's
  // multiplier and the cone variables are free; the ACC restricts the cone variables instead.
  const std::vector<int> keys = {ZLM_BK_FR, ZLM_BK_FR, ZLM_BK_FR, ZLM_BK_FR, ZLM_BK_FR, ZLM_BK_LO,
                                 ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_FR, ZLM_BK_LO, ZLM_BK_LO,
                                 ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_FR, ZLM_BK_FR, ZLM_BK_FR};
  for (int j = 0; j < 17; ++j) {
    EXPECT_EQ(varname(j), names[j]) << j;
    double cj = -99, bl = -99, bu = -99;
    ZLMint32t bk = -1;
    ASSERT_EQ(ZLM_getcj(dual, j, &cj), 0);
    ASSERT_EQ(ZLM_getvarbound(dual, j, &bk, &bl, &bu), 0);
    EXPECT_EQ(cj, c[j]) << names[j];
    EXPECT_EQ(bk, keys[j]) << names[j];
  }
  const std::vector<std::string> rows = {"x0_dx", "x1_dx", "x2_dx", "x3_dx", "x4_dx",
                                         "r0_dc", "r1_dc", "r3_dc", "r4_dc"};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(conname(i), rows[i]);
    ZLMint32t bk = -1;
    double bl = -1, bu = -1;
    ASSERT_EQ(ZLM_getconbound(dual, i, &bk, &bl, &bu), 0);
    EXPECT_EQ(bk, ZLM_BK_FX);
    // The rows of the variables equal the primal cost, 1 to 5; the four constraint rows equal 0.
    EXPECT_EQ(bl, i < 5 ? i + 1.0 : 0.0);
  }
  // Row x0: 10 y0 + x0_slx + x0_snx; row x4: 0.5 y0 + 14 y4 + x4_slx - x4_sux.
  EXPECT_EQ(aij(0, 0), 10.0);
  // Columns follow the name list above: 10 is x0_slx and 15 is x0_snx.
  EXPECT_EQ(aij(0, 10), 1.0);
  EXPECT_EQ(aij(0, 15), 1.0);
  EXPECT_EQ(aij(1, 12), -1.0);
  EXPECT_EQ(aij(2, 9), 1.0);
  EXPECT_EQ(aij(4, 0), 0.5);
  EXPECT_EQ(aij(4, 4), 14.0);
  EXPECT_EQ(aij(4, 11), 1.0);
  EXPECT_EQ(aij(4, 13), -1.0);
  // r4_dc: -y4 + r4_slc - r4_suc.
  EXPECT_EQ(aij(8, 4), -1.0);
  EXPECT_EQ(aij(8, 6), 1.0);
  EXPECT_EQ(aij(8, 8), -1.0);
  // Row 7 belongs to the free constraint r3, which has no bound variables. With a right side of 0
  // it forces r3_y to 0.
  EXPECT_EQ(aij(7, 3), -1.0);
  ZLMint32t sense = -1;
  double cfix = 0;
  ASSERT_EQ(ZLM_getobjsense(dual, &sense), 0);
  ASSERT_EQ(ZLM_getcfix(dual, &cfix), 0);
  // The sense turns round, while the fixed term of the objective carries over unchanged.
  EXPECT_EQ(sense, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  EXPECT_EQ(cfix, 10.0);
  char b[64];
  ASSERT_EQ(ZLM_getobjname(dual, sizeof b, b), 0);
  EXPECT_STREQ(b, "obj_dual");
  ASSERT_EQ(ZLM_gettaskname(dual, sizeof b, b), 0);
  EXPECT_STREQ(b, "lp_dual");
  // One ACC k_dcone, a quadratic cone over the AFEs x3_snx, x0_snx, x1_snx.
  ZLMint64t numacc = 0, numafe = 0, dom = -1;
  ASSERT_EQ(ZLM_getnumacc(dual, &numacc), 0);
  ASSERT_EQ(ZLM_getnumafe(dual, &numafe), 0);
  ASSERT_EQ(numacc, 1);
  ASSERT_EQ(numafe, 3);
  ASSERT_EQ(ZLM_getaccdomain(dual, 0, &dom), 0);
  ZLMint32t type = -1;
  ASSERT_EQ(ZLM_getdomaintype(dual, dom, &type), 0);
  EXPECT_EQ(type, ZLM_DOMAIN_QUADRATIC_CONE);
  ASSERT_EQ(ZLM_getaccname(dual, 0, sizeof b, b), 0);
  EXPECT_STREQ(b, "k_dcone");
  for (int t = 0; t < 3; ++t) {
    ZLMint32t nz = 0, var = -1;
    double v = 0;
    // Single variables serve as the output buffers here, which works only because each AFE has
    // exactly one entry.
    ASSERT_EQ(ZLM_getafefrow(dual, t, &nz, &var, &v), 0);
    EXPECT_EQ(nz, 1);
    // The cone variables start at column 14, so AFE t holds column 14 + t in the member order 3,
    // 0, 1.
    EXPECT_EQ(var, 14 + t);
    EXPECT_EQ(v, 1.0);
  }
}

TEST_F(DualProblem, MaximizedFlipsBoundsAndAfeSigns)
{
  example(ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  ASSERT_EQ(ZLM_getdualproblem(task, &dual), 0);
  // Columns 5 to 13 are the bound multipliers. In a maximization they have an upper bound in place
  // of a lower one, except column 9, x2_sfx, which is free in both senses.
  for (int j = 5; j < 14; ++j) {
    ZLMint32t bk = -1;
    double bl = 1, bu = 1;
    ASSERT_EQ(ZLM_getvarbound(dual, j, &bk, &bl, &bu), 0);
    EXPECT_EQ(bk, j == 9 ? ZLM_BK_FR : ZLM_BK_UP) << j;
  }
  ZLMint32t sense = -1, nz = 0, var = -1;
  double v = 0;
  ASSERT_EQ(ZLM_getobjsense(dual, &sense), 0);
  EXPECT_EQ(sense, ZLM_OBJECTIVE_SENSE_MINIMIZE);
  ASSERT_EQ(ZLM_getafefrow(dual, 1, &nz, &var, &v), 0);
  // The cone variable enters its AFE with -1, where the minimized example has 1, so the same cone
  // now holds for the negated variable.
  EXPECT_EQ(v, -1.0);
}

TEST_F(DualProblem, SemidefinitePrimalGivesConstantsScaledByTheDecimalKappa)
{
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  const ZLMint32t dim[] = {2};
  ASSERT_EQ(ZLM_appendbarvars(task, 1, dim), 0);
  ASSERT_EQ(ZLM_putbarvarname(task, 0, "X"), 0);
  // Lower triangle of the cost matrix: 1 at (0,0) and 0.5 at (1,0), nothing at (1,1).
  const ZLMint32t cj[] = {0, 0}, ck[] = {0, 1}, cl[] = {0, 0};
  const double cv[] = {1.0, 0.5};
  ASSERT_EQ(ZLM_putbarcblocktriplet(task, 2, cj, ck, cl, cv), 0);
  // The constraint matrix has a single entry, 2 at (1,1), so only the last AFE will depend on y.
  const ZLMint32t ai[] = {0}, aj[] = {0}, ak[] = {1}, al[] = {1};
  const double av[] = {2.0};
  ASSERT_EQ(ZLM_putbarablocktriplet(task, 1, ai, aj, ak, al, av), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FX, 1.0, 1.0), 0);
  ASSERT_EQ(ZLM_getdualproblem(task, &dual), 0);
  ZLMint64t numafe = 0;
  ASSERT_EQ(ZLM_getnumafe(dual, &numafe), 0);
  // A symmetric matrix of order 2 has 3 entries in its lower triangle, one AFE for each, in the
  // order (0,0), (1,0), (1,1).
  ASSERT_EQ(numafe, 3);
  double g[3] = {-1, -1, -1};
  ASSERT_EQ(ZLM_getafegslice(dual, 0, 3, g), 0);
  EXPECT_EQ(g[0], 1.0);
  // An exact comparison on purpose: the scale is this shortened decimal. Using std::sqrt(2.0) on
  // either side would change the last digits and break the equality.
  EXPECT_EQ(g[1], 0.5 * 1.41421356237);
  EXPECT_EQ(g[2], 0.0);
  ZLMint32t nz = 0, var = -1;
  double v = 0;
  ASSERT_EQ(ZLM_getafefrow(dual, 2, &nz, &var, &v), 0);
  EXPECT_EQ(nz, 1);
  EXPECT_EQ(var, 0);
  // The AFE is cost minus y times constraint matrix, here 0 - 2 y at (1,1).
  EXPECT_EQ(v, -2.0);
  char b[64];
  ASSERT_EQ(ZLM_getaccname(dual, 0, sizeof b, b), 0);
  EXPECT_STREQ(b, "X_bars");
  ZLMint32t numbarvar = -1;
  ASSERT_EQ(ZLM_getnumbarvar(dual, &numbarvar), 0);
  EXPECT_EQ(numbarvar, 0);  // constants keep the ACC from conversion
}

TEST_F(DualProblem, PsdAccBecomesASemidefiniteVariable)
{
  // Both senses are run because the sign of the converted objective depends on them. Each pass
  // builds its own primal, so nothing carries over from the pass before.
  for (const ZLMint32t sense : {ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_OBJECTIVE_SENSE_MAXIMIZE}) {
    ZLMtask_t primal = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &primal), 0);
    ASSERT_EQ(ZLM_appendvars(primal, 1), 0);
    // A free variable adds no bound multiplier to the dual, so only the variables of the ACC are
    // left to count.
    ASSERT_EQ(ZLM_putvarbound(primal, 0, ZLM_BK_FR, 0, 0), 0);
    ASSERT_EQ(ZLM_appendafes(primal, 3), 0);
    const ZLMint64t afe[] = {0, 1, 2};
    const ZLMint32t var[] = {0, 0, 0};
    const double val[] = {1.0, 2.0, 3.0};
    ASSERT_EQ(ZLM_putafefentrylist(primal, 3, afe, var, val), 0);
    ZLMint64t dom = -1;
    ASSERT_EQ(ZLM_appendsvecpsdconedomain(primal, 3, &dom), 0);
    const double b[] = {4.0, 5.0, 6.0};
    ASSERT_EQ(ZLM_appendaccseq(primal, dom, 3, 0, b), 0);
    ASSERT_EQ(ZLM_putaccname(primal, 0, "L"), 0);
    ASSERT_EQ(ZLM_putobjsense(primal, sense), 0);
    // Without the conversion the three w variables stay.
    ASSERT_EQ(ZLM_putintparam(primal, ZLM_IPAR_GETDUAL_CONVERT_LMIS, ZLM_OFF), 0);
    ASSERT_EQ(ZLM_getdualproblem(primal, &dual), 0);
    ZLMint32t kept = -1;
    ASSERT_EQ(ZLM_getnumvar(dual, &kept), 0);
    EXPECT_EQ(kept, 3);
    // The next call stores a new task in the same handle, so the first dual has to be released
    // before it.
    ASSERT_EQ(ZLM_deletetask(&dual), 0);
    ASSERT_EQ(ZLM_putintparam(primal, ZLM_IPAR_GETDUAL_CONVERT_LMIS, ZLM_ON), 0);
    ASSERT_EQ(ZLM_getdualproblem(primal, &dual), 0);
    // Deleted before the dual is examined, so the dual has to stand on its own and may not lean on
    // data of the primal.
    ASSERT_EQ(ZLM_deletetask(&primal), 0);
    // The w variables are gone; a 2 × 2 semidefinite variable named L_dacc
    // takes their place.
    ZLMint32t numvar = -1, numbarvar = -1, d = -1;
    ASSERT_EQ(ZLM_getnumvar(dual, &numvar), 0);
    ASSERT_EQ(ZLM_getnumbarvar(dual, &numbarvar), 0);
    EXPECT_EQ(numvar, 0);
    ASSERT_EQ(numbarvar, 1);
    ASSERT_EQ(ZLM_getdimbarvarj(dual, 0, &d), 0);
    EXPECT_EQ(d, 2);
    char name[64] = "";
    ASSERT_EQ(ZLM_getbarvarname(dual, 0, sizeof name, name), 0);
    EXPECT_STREQ(name, "L_dacc");
    ZLMint32t len = -1;
    // The ACC isn't removed but left with dimension 0 and no name. The number and indexes of the
    // ACCs stay as they were, and its name has moved to the semidefinite variable.
    ASSERT_EQ(ZLM_getaccnamelen(dual, 0, &len), 0);
    EXPECT_EQ(len, 0);
    ZLMint64t n = -1;
    ASSERT_EQ(ZLM_getaccn(dual, 0, &n), 0);
    EXPECT_EQ(n, 0);
    // Objective: -(g - b) = b on each w, times the scales σ, σκ/2, σ.
    const double s = sense == ZLM_OBJECTIVE_SENSE_MINIMIZE ? 1.0 : -1.0;
    ZLMint64t num = 0;
    ASSERT_EQ(ZLM_getnumbarcblocktriplets(dual, &num), 0);
    ASSERT_EQ(num, 3);
    ZLMint32t sj[3], sk[3], sl[3];
    double sv[3];
    ASSERT_EQ(ZLM_getbarcblocktriplet(dual, 3, &num, sj, sk, sl, sv), 0);
    // The middle factor is half of κ = 1.41421356237. An entry at (1,0) counts twice in the matrix
    // product, so 5 κ on that element is stored as 5 κ / 2.
    std::vector<double> expect = {4.0 * s, 5.0 * s * 0.707106781185, 6.0 * s};
    for (int t = 0; t < 3; ++t) {
      // The getter's order isn't assumed: (0,0) maps to 0, (1,0) to 1 and (1,1) to 2.
      const int pos = sk[t] == 0 ? 0 : (sl[t] == 0 ? 1 : 2);
      EXPECT_NEAR(sv[t], expect[pos], 1e-15) << t;
    }
    // Row 0 of the dual (primal variable x0): 1·w0 + 2·w1 + 3·w2.
    ASSERT_EQ(ZLM_getnumbarablocktriplets(dual, &num), 0);
    EXPECT_EQ(num, 3);
    ASSERT_EQ(ZLM_deletetask(&dual), 0);
  }
}

TEST_F(DualProblem, QuadraticTermsAreRefusedIntegralityIgnored)
{
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_putqobjij(task, 0, 0, 1.0), 0);
  // A single quadratic term in the objective is enough for the refusal, and no task is handed out.
  EXPECT_EQ(ZLM_getdualproblem(task, &dual), ZLM_RES_ERR_GETDUAL_NOT_AVAILABLE);
  EXPECT_EQ(dual, nullptr);
  EXPECT_EQ(only(),
            "Dualizer not available for this problem class. Reason: quadratic objective or "
            "constraints.");
  ASSERT_EQ(ZLM_putqobjij(task, 0, 0, 0.0), 0);
  ZLMint32t nq = -1;
  ASSERT_EQ(ZLM_getnumqobjnz(task, &nq), 0);
  // Writing 0 may leave a stored entry behind, and the dualizer might still refuse the task. The
  // integrality part runs only when the count of entries has really gone to 0.
  if (nq == 0) {
    ASSERT_EQ(ZLM_putvartype(task, 1, ZLM_VAR_TYPE_INT), 0);
    // Clears what came before, so that the count of one below belongs to this call alone.
    reports.clear();
    EXPECT_EQ(ZLM_getdualproblem(task, &dual), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, ZLM_RES_WRN_GETDUAL_IGNORES_INTEGRALITY);
    ZLMint32t numint = -1;
    ASSERT_EQ(ZLM_getnumintvar(dual, &numint), 0);
    // Integrality costs only a warning: the call returns 0 and the dual is purely continuous.
    EXPECT_EQ(numint, 0);
    ASSERT_EQ(ZLM_deletetask(&dual), 0);
  }
  EXPECT_EQ(ZLM_getdualproblem(nullptr, &dual), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(ZLM_getdualproblem(task, nullptr), ZLM_RES_ERR_NULL_POINTER);
  reports.clear();
}

TEST_F(DualProblem, NoMemoryForTheNewTask)
{
  example(ZLM_OBJECTIVE_SENSE_MINIMIZE);
  // Failing allocations are limited to this one call. The result is kept in r and checked after
  // they work again.
  failallocations(env->sys, true);
  const ZLMrescodee r = ZLM_getdualproblem(task, &dual);
  failallocations(env->sys, false);
  EXPECT_EQ(r, ZLM_RES_ERR_SPACE);
  // A task that couldn't be completed isn't handed out; the handle stays null.
  EXPECT_EQ(dual, nullptr);
  reports.clear();
  // The primal is untouched and the next call succeeds.
  ASSERT_EQ(ZLM_getdualproblem(task, &dual), 0);
  ZLMint32t n = 0;
  ASSERT_EQ(ZLM_getnumvar(dual, &n), 0);
  EXPECT_EQ(n, 17);
}

// Every ACC and every legacy cone gets a dual domain of its own (two ACCs
// sharing one domain give two), of the dual kind: exponential to dual
// exponential, zero to free, free to zero, a zero cone to a free ACC. A
// named ACC names the rows of its dual variables by their place in it.
TEST_F(DualProblem, DualDomainsOnePerAccAndCone)
{
  ASSERT_EQ(ZLM_appendvars(task, 6), 0);
  // Free variables bring no bound multipliers, and with no constraints there is no y either, so
  // the dual's variables come from the ACCs and the cone alone.
  for (ZLMint32t j = 0; j < 6; ++j) ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_FR, 0.0, 0.0), 0);
  ASSERT_EQ(ZLM_appendafes(task, 6), 0);
  // AFE k is simply x_k, so each ACC below covers a known run of variables: 0 to 2, 3, 4 and 5.
  for (ZLMint64t k = 0; k < 6; ++k) ASSERT_EQ(ZLM_putafefentry(task, k, k, 1.0), 0);
  ZLMint64t exp = -1, zero = -1, free = -1;
  ASSERT_EQ(ZLM_appendprimalexpconedomain(task, &exp), 0);
  ASSERT_EQ(ZLM_appendrzerodomain(task, 1, &zero), 0);
  ASSERT_EQ(ZLM_appendrdomain(task, 1, &free), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, exp, 3, 0, nullptr), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, zero, 1, 3, nullptr), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, free, 1, 4, nullptr), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, free, 1, 5, nullptr), 0);
  ASSERT_EQ(ZLM_putaccname(task, 0, "e"), 0);
  // The legacy cone reuses x5 and x4, which already stand in ACCs, and still gets an entry of its
  // own in the dual.
  const ZLMint32t members[] = {5, 4};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_ZERO, 0.0, 2, members), 0);
  ASSERT_EQ(ZLM_getdualproblem(task, &dual), 0);
  ZLMint64t numacc = 0, numdomain = 0;
  ASSERT_EQ(ZLM_getnumacc(dual, &numacc), 0);
  ASSERT_EQ(ZLM_getnumdomain(dual, &numdomain), 0);
  // Indexed by the dual ACC: the four primal ACCs in their order, then the legacy cone with
  // dimension 2.
  const struct {
    ZLMint32t type;
    ZLMint64t n;
  } expected[] = {{ZLM_DOMAIN_DUAL_EXP_CONE, 3},
                  {ZLM_DOMAIN_R, 1},
                  {ZLM_DOMAIN_RZERO, 1},
                  {ZLM_DOMAIN_RZERO, 1},
                  {ZLM_DOMAIN_R, 2}};
  ASSERT_EQ(numacc, 5);
  // The primal has three domains and the dual five, because the domain shared by the last two ACCs
  // isn't shared there.
  EXPECT_EQ(numdomain, 5);
  for (ZLMint64t a = 0; a < numacc; ++a) {
    SCOPED_TRACE(a);
    ZLMint64t dom = -1, n = -1;
    ZLMint32t type = -1;
    ASSERT_EQ(ZLM_getaccdomain(dual, a, &dom), 0);
    ASSERT_EQ(ZLM_getdomaintype(dual, dom, &type), 0);
    ASSERT_EQ(ZLM_getaccn(dual, a, &n), 0);
    EXPECT_EQ(type, expected[a].type);
    EXPECT_EQ(n, expected[a].n);
  }
  // No constraints and free variables: the w variables come first.
  EXPECT_EQ(varname(0), "e_doty_0");
  EXPECT_EQ(varname(2), "e_doty_2");
  // Variable 3 belongs to the second ACC, which has no name, so it gets none either.
  EXPECT_EQ(varname(3), "");
}

// ACCs of dimension 0 and nothing else that makes an AFE: the dual has no
// AFE at all and still one empty ACC per primal ACC.
TEST_F(DualProblem, ZeroDimensionalAccsWithoutAnyAfe)
{
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  ZLMint64t free = -1;
  ASSERT_EQ(ZLM_appendrdomain(task, 0, &free), 0);
  // Null lists are fine for an ACC with no AFEs.
  ASSERT_EQ(ZLM_appendacc(task, free, 0, nullptr, nullptr), 0);
  ASSERT_EQ(ZLM_appendacc(task, free, 0, nullptr, nullptr), 0);
  // Only the second ACC is named, to show that the suffix is added to an existing name and an
  // unnamed ACC stays unnamed.
  ASSERT_EQ(ZLM_putaccname(task, 1, "b"), 0);
  ASSERT_EQ(ZLM_getdualproblem(task, &dual), 0);
  ZLMint64t numacc = -1, numafe = -1, n = -1;
  ASSERT_EQ(ZLM_getnumacc(dual, &numacc), 0);
  ASSERT_EQ(ZLM_getnumafe(dual, &numafe), 0);
  EXPECT_EQ(numacc, 2);
  EXPECT_EQ(numafe, 0);
  ASSERT_EQ(ZLM_getaccn(dual, 1, &n), 0);
  EXPECT_EQ(n, 0);
  char name[16] = "";
  ASSERT_EQ(ZLM_getaccname(dual, 1, sizeof name, name), 0);
  EXPECT_STREQ(name, "b_dacc");
  ASSERT_EQ(ZLM_getaccname(dual, 0, sizeof name, name), 0);
  EXPECT_STREQ(name, "");
}

}  // namespace
