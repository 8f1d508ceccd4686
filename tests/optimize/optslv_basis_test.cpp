// The basic solution that the deprecated interior-point path identifies on
// the primal standard form it solved (power-of-two scaling, the crash of
// column singletons, the purification) and maps back through the restore
// and the basic postsolve. Every basic solution is judged by the shared
// checker: one basic entry per row, a nonsingular basis, nonbasic values at
// their bounds, and the optimum within the tolerances. That the path
// identified it (and not the entry's second identification on the problem
// itself) shows in the log: only the path announces its identification.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

constexpr double inf = 1e30;

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

size_t occurrences(const std::string &text, const std::string &what)
{
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

struct Outcome {
  ZLMrescodee trm = ZLM_RES_ERR_UNKNOWN;
  zolmatest::Problem p;
  zolmatest::Solution bas;
  std::vector<int32_t> skc, skx;
  bool defined = false;
  std::string log;
};

// Optimizes the task on the deprecated path and fetches its basic solution.
void optimize(ZLMtask_t task, int32_t form, int32_t presolve, Outcome *out)
{
  ASSERT_EQ(ZLM_linkfunctotaskstream(task, ZLM_STREAM_MSG, &out->log, collect), 0);
  out->p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
  ASSERT_EQ(ZLM_optimizetrm(task, &out->trm), 0);
  ZLMbooleant defined = 0;
  ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &defined), 0);
  out->defined = defined != 0;
  if (!out->defined) return;
  out->bas = zolmatest::fetch(task, out->p, ZLM_SOL_BAS);
  out->skc.resize(out->p.numcon);
  out->skx.resize(out->p.numvar);
  ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, out->skc.data()), 0);
  ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, out->skx.data()), 0);
}

// Reads the file of the test data folder and optimizes it as optimize does.
void solvefile(const char *file, int32_t form, int32_t presolve, Outcome *out)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + file;
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  optimize(task, form, presolve, out);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

// The basic solution is optimal and its basis valid.
void expectbasicoptimum(const Outcome &out, double optimum)
{
  EXPECT_EQ(out.trm, ZLM_RES_OK);
  ASSERT_TRUE(out.defined);
  ASSERT_EQ(out.bas.solsta, ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(zolmatest::check_basis(out.p, out.skc, out.skx, out.bas, 1e-9), "");
  const zolmatest::Check c = zolmatest::check(out.p, out.bas, 1.0, 1e-6);
  const double scale = 1.0 + std::fabs(optimum);
  EXPECT_LE(c.pviol, 1e-7 * scale);
  EXPECT_LE(c.dviol, 1e-7 * scale);
  EXPECT_NEAR(c.pobj, optimum, 1e-8 * scale);
}

// The basic solution is optimal, its basis valid, and the path found it.
void expectpathbasis(const Outcome &out, double optimum)
{
  expectbasicoptimum(out, optimum);
  // The path identifies once per run of the iteration whose interior
  // solution holds (a rejected one is solved again).
  EXPECT_GE(occurrences(out.log, "Basis identification started."), 1u) << out.log;
  EXPECT_EQ(out.log.find("Incorrect number of basis variables"), std::string::npos) << out.log;
}

TEST(PathBasis, NetlibWithAndWithoutPresolve)
{
  struct Instance {
    const char *name;
    double optimum;
  };
  for (const Instance inst :
       {Instance{"afiro", -4.6475314286e+02}, Instance{"sc50a", -6.4575077059e+01},
        Instance{"adlittle", 2.2549496316e+05}, Instance{"scfxm1", 1.8416759028e+04},
        Instance{"e226", -1.16389290724e+01}, Instance{"25fv47", 5.5018458883e+03},
        Instance{"degen3", -9.8729400000e+02}, Instance{"stocfor2", -3.9024408538e+04},
        Instance{"woodw", 1.3044763331e+00}})
    for (const int32_t form : {ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
      for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
        SCOPED_TRACE(testing::Message() << inst.name << (form == ZLM_SOLVE_DUAL ? " dual" : "")
                                        << (presolve ? "" : " no presolve"));
        ZLMenv_t env = nullptr;
        ZLMtask_t task = nullptr;
        ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
        ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
        const std::string path =
            std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + inst.name + ".mps.gz";
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
        ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
        Outcome out;
        optimize(task, form, presolve, &out);
        ZLM_deletetask(&task);
        ZLM_deleteenv(&env);
        expectpathbasis(out, inst.optimum);
      }
}

// A wide degenerate LP whose presolved optimum misses the tolerances on the
// scales of the reduced problem and holds on the problem itself: the path
// identifies its basis from that
// optimum, judged after the postsolve, instead of leaving it to the
// identification on the task (which on a larger such LP found none).
TEST(PathBasis, PresolvedOptimumJudgedOnTheProblemItself)
{
  for (const int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL}) {
    SCOPED_TRACE(form == ZLM_SOLVE_FREE ? "free form" : "primal form");
    Outcome out;
    ASSERT_NO_FATAL_FAILURE(
        solvefile("/optimize/wide_presolved_optimum.mps", form, ZLM_PRESOLVE_MODE_ON, &out));
    expectpathbasis(out, 203.04296875);
    EXPECT_EQ(occurrences(out.log, "Basis identification initialization started."), 1u);
  }
}

// A random LP of 10 rows whose columns are scaled by 1e-9 to 1e9; one
// column has entries of 5e-9, the cost -2.3e-9 and the upper bound 2.4e9,
// and is basic at 1.05e9 in the optimum. Its bound is so large that the
// identification's scaling by the bound gave it the factor 1, the scaled
// form kept its entries, its reduced cost of -4.1e-9 passed the dual
// tolerance there, and the basis left it at zero: optimal on the scales
// of the problem, with the objective -633.148 for the optimum -637.473.
TEST(PathBasis, AColumnWithAHugeBoundKeepsItsScale)
{
  for (const int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL})
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE(testing::Message() << "form " << form << ", presolve " << presolve);
      Outcome out;
      ASSERT_NO_FATAL_FAILURE(
          solvefile("/lp/deprecated_bi_huge_bound_column.mps.gz", form, presolve, &out));
      expectpathbasis(out, -637.472873085);
    }
}

// Random LPs whose columns are scaled by 1e-9 to 1e9, where a basic
// optimum within the tolerances of the problem's scales is far from the
// optimum (both agree with clp). The primal simplex goes on from that
// basis, in every form, and an interior optimum beside it must agree with
// it.
TEST(PathBasis, ABasicOptimumThatMissesItsItemsIsFinished)
{
  struct Case {
    const char *file, *what;
    double optimum;
  };
  const Case cases[] = {
      // The dual form's basis left a column of entries near 1e-8, cost
      // -2.3e-7 and bounds [0, 9.2e8] at zero with the reduced cost
      // -2.27e-7, within the dual tolerance of costs up to 4270, and was
      // reported optimal at -112.668: the cost of the wrong sign is worth
      // 209 over the column's range.
      {"deprecated_dual_form_wrong_sign_column", "a wrong-signed cost of a wide column",
       -159.354540932},
      // The presolved basis left a column of bounds [0, 1.4e-8] basic at
      // 1.87e-8, within the tolerances of the problem's bounds, and was
      // reported optimal at -76.624 beside an interior optimum there.
      {"deprecated_presolved_basic_beyond_bound", "a basic column beyond its narrow box",
       -66.6493209924},
      // The dual form's basis ended optimal at -625.454 beside its interior
      // optimum at the optimum, its dual equations within the tolerances.
      {"deprecated_dual_form_basis_above_interior", "a basis above its interior optimum",
       -636.102559191},
      // The dual form's presolved interior point missed a column's narrow
      // box by 7e-9 and was reported optimal at -1108.42, 8.8% below the
      // basic optimum beside it.
      {"deprecated_interior_below_basis", "an interior optimum below its basis", -1018.3799952},
  };
  for (const Case &k : cases)
    for (const int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
      for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
        SCOPED_TRACE(testing::Message()
                     << k.what << ", form " << form << ", presolve " << presolve);
        ZLMenv_t env = nullptr;
        ZLMtask_t task = nullptr;
        ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
        ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
        const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/" + k.file + ".mps.gz";
        ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
        Outcome out;
        optimize(task, form, presolve, &out);
        int32_t itrsta = ZLM_SOL_STA_UNKNOWN;
        double itrobj = 0.0;
        ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &itrsta), 0);
        ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITR, &itrobj), 0);
        ZLM_deletetask(&task);
        ZLM_deleteenv(&env);
        expectpathbasis(out, k.optimum);
        if (itrsta == ZLM_SOL_STA_OPTIMAL)
          EXPECT_NEAR(itrobj, k.optimum, 1e-6 * (1.0 + std::fabs(k.optimum)));
      }
}

// An LP infeasible by 1e-8 (gen2 seed 934799), optimal within the
// tolerances at 4.778855464: its basis (the path's, or presolve's, which
// settles it) leaves a basic item 7e-8 beyond its bound, past the simplex
// engine's primal tolerance, and the primal simplex that goes on from it
// ends with a certificate of primal infeasibility that holds on the task.
// The run ends on either answer, never on a basis left without a status:
// the basic optimum, which held within the tolerances, stands unless the
// certificate settles the problem.
TEST(PathBasis, ABasicOptimumWithinTheTolerancesIsKeptOrSettledByTheFinish)
{
  for (const int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE(testing::Message() << "form " << form << ", presolve " << presolve);
      Outcome out;
      ASSERT_NO_FATAL_FAILURE(
          solvefile("/lp/deprecated_near_infeasible_slip.mps.gz", form, presolve, &out));
      ASSERT_TRUE(out.defined);
      if (out.bas.solsta != ZLM_SOL_STA_PRIM_INFEAS_CER) {
        expectbasicoptimum(out, 4.778855464);
        continue;
      }
      // A Farkas vector: y scaled to unit size proves b'y > 0 beyond its
      // dual residuals.
      zolmatest::Solution y = out.bas;
      double size = 0.0;
      for (auto *v : {&y.y, &y.slc, &y.suc, &y.slx, &y.sux})
        for (const double e : *v) size = std::max(size, std::fabs(e));
      ASSERT_GT(size, 0.0);
      for (auto *v : {&y.y, &y.slc, &y.suc, &y.slx, &y.sux})
        for (double &e : *v) e /= size;
      const zolmatest::Check c = zolmatest::check(out.p, y, 0.0, 1e-6);
      EXPECT_GT(c.dobj, 0.0);
      EXPECT_LE(c.dviol, 1e-6 * c.dobj) << c.dobj;
    }
}

// Small problems with every kind of bound on the rows and the columns:
// upper-bounded columns (flipped in the form), ranged columns whose upper
// bound has the smaller magnitude (flipped too), fixed columns (removed),
// free columns, free rows (removed), ranged, upper-bounded and fixed rows
// (slack columns of both kinds), and column singletons (the crash), in
// both senses of the objective.
TEST(PathBasis, EveryBoundKindThroughTheRestore)
{
  struct Case {
    const char *what;
    int32_t sense;
    std::vector<double> c;
    std::vector<std::vector<double>> rows;
    std::vector<int32_t> bkc;
    std::vector<double> blc, buc;
    std::vector<int32_t> bkx;
    std::vector<double> blx, bux;
  };
  const int32_t LO = ZLM_BK_LO, UP = ZLM_BK_UP, FX = ZLM_BK_FX, FR = ZLM_BK_FR, RA = ZLM_BK_RA;
  const Case cases[] = {
      {"ranged and upper rows, flipped columns",
       ZLM_OBJECTIVE_SENSE_MINIMIZE,
       {1, -2, 3, -1},
       {{1, 1, 0, 1}, {1, 0, 2, -1}, {0, 1, 1, 1}},
       {RA, UP, LO},
       {1, -inf, 2},
       {4, 6, inf},
       {LO, UP, RA, RA},
       {0, -inf, -8, -10},
       {inf, 3, 5, -1}},
      {"fixed and free columns, a free row, a fixed row",
       ZLM_OBJECTIVE_SENSE_MINIMIZE,
       {2, 1, 1, 0, 3},
       {{1, 1, 0, 0, 1}, {0, 1, 1, 1, 0}, {1, 0, 1, 0, 0}, {1, 2, 3, 4, 5}},
       {LO, FX, RA, FR},
       {1, 2, -1, -inf},
       {inf, 2, 3, inf},
       {LO, FR, LO, FX, RA},
       {0, -inf, 0, 0.5, 0},
       {inf, inf, inf, 0.5, 2}},
      {"column singletons with costs, maximized",
       ZLM_OBJECTIVE_SENSE_MAXIMIZE,
       {3, 2, -1, 1, 4},
       {{1, 1, 1, 0, 0}, {2, 1, 0, 1, 0}, {1, 3, 0, 0, 1}},
       {UP, UP, RA},
       {-inf, -inf, 1},
       {4, 5, 9},
       {LO, LO, LO, RA, UP},
       {0, 0, 0, 0, -inf},
       {inf, inf, inf, 1, 1}},
      // Equality rows, each with a singleton of its own kind: a negative
      // entry, a ranged one, a free one and an upper-bounded one (the rows
      // take their bounds through the entries); the optimum is -13.
      {"singletons of every bound kind on equality rows",
       ZLM_OBJECTIVE_SENSE_MINIMIZE,
       {1, 1, -1, 2, -3, 1},
       {{1, 1, -1, 0, 0, 0}, {1, 2, 0, -2, 0, 0}, {-1, 1, 0, 0, 1, 0}, {1, 1, 0, 0, 0, 1}},
       {FX, FX, FX, FX},
       {1, 2, 1, 3},
       {1, 2, 1, 3},
       {RA, LO, LO, RA, FR, UP},
       {0, 0, 0, 0, -inf, -inf},
       {4, inf, inf, 3, inf, 2}},
      // The only entry is the singleton x3 in the equation r0 (x3 = -2 at
      // its lower bound); the other rows are empty, and the dual form has
      // no rows at all. The optimum is -15.
      {"one singleton in an equation, empty rows",
       ZLM_OBJECTIVE_SENSE_MINIMIZE,
       {3, 2, -3, 3, 0, 0, 0, 0, 0},
       {{0, 0, 0, 1, 0, 0, 0, 0, 0}, {}, {}, {}, {}, {}, {}},
       {FX, UP, UP, RA, LO, RA, LO},
       {-2, -inf, -inf, 0, 0, -1, 0},
       {-2, 0, 0, 1, inf, 0, inf},
       {LO, LO, RA, LO, RA, FR, RA, RA, FR},
       {0, 0, 0, -2, -2, -inf, -3, -1, -inf},
       {inf, inf, 3, inf, 2, inf, 0, 4, inf}},
      // No rows: each column sits at the bound its cost points to, the
      // free ones and a ranged one of zero cost anywhere; the dual form has
      // neither rows nor columns. The optimum is 0.
      {"no rows, every column kind",
       ZLM_OBJECTIVE_SENSE_MINIMIZE,
       {-1, 1, 2, 0, 0, 2, 0, 0, 0, -3},
       {},
       {},
       {},
       {},
       {UP, LO, LO, UP, UP, LO, FR, FR, RA, FX},
       {-inf, -3, 0, -inf, -inf, 2, -inf, -inf, -1, 1},
       {1, inf, inf, -1, 3, inf, inf, inf, 4, 1}},
  };
  for (const Case &k : cases)
    for (const int32_t form : {ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
      for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
        SCOPED_TRACE(testing::Message() << k.what << (form == ZLM_SOLVE_DUAL ? " dual" : "")
                                        << (presolve ? "" : " no presolve"));
        ZLMenv_t env = nullptr;
        ZLMtask_t task = nullptr;
        ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
        ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
        const int32_t m = static_cast<int32_t>(k.rows.size()), n = static_cast<int32_t>(k.c.size());
        ASSERT_EQ(ZLM_appendcons(task, m), 0);
        ASSERT_EQ(ZLM_appendvars(task, n), 0);
        ASSERT_EQ(ZLM_putobjsense(task, k.sense), 0);
        for (int32_t j = 0; j < n; ++j) {
          ASSERT_EQ(ZLM_putcj(task, j, k.c[j]), 0);
          ASSERT_EQ(ZLM_putvarbound(task, j, k.bkx[j], k.blx[j], k.bux[j]), 0);
        }
        for (int32_t i = 0; i < m; ++i) {
          ASSERT_EQ(ZLM_putconbound(task, i, k.bkc[i], k.blc[i], k.buc[i]), 0);
          for (int32_t j = 0; j < n; ++j)
            if (j < static_cast<int32_t>(k.rows[i].size()) && k.rows[i][j] != 0.0)
              ASSERT_EQ(ZLM_putaij(task, i, j, k.rows[i][j]), 0);
        }
        Outcome out;
        optimize(task, form, presolve, &out);
        // The interior solution's objective is the reference.
        double optimum = 0.0;
        ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITR, &optimum), 0);
        int32_t solsta = 0;
        ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
        ZLM_deletetask(&task);
        ZLM_deleteenv(&env);
        ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
        // Presolve may settle these small problems itself; then its own basic
        // answer is what the path reports.
        EXPECT_EQ(out.trm, ZLM_RES_OK);
        ASSERT_TRUE(out.defined);
        ASSERT_EQ(out.bas.solsta, ZLM_SOL_STA_OPTIMAL);
        EXPECT_EQ(zolmatest::check_basis(out.p, out.skc, out.skx, out.bas, 1e-9), "");
        const zolmatest::Check c = zolmatest::check(out.p, out.bas, 1.0, 1e-6);
        EXPECT_LE(c.pviol, 1e-8);
        EXPECT_LE(c.dviol, 1e-8);
        EXPECT_NEAR(c.pobj, optimum, 1e-6 * (1.0 + std::fabs(optimum)));
        // Without presolve the path's identification runs once, and its
        // basis is the answer: the entry's own identification on the
        // problem itself, which follows a refused one, would begin a
        // second purification.
        if (!presolve) {
          EXPECT_EQ(occurrences(out.log, "Basis identification started."), 1u);
          EXPECT_EQ(occurrences(out.log, "Basis identification initialization started."), 1u)
              << out.log;
        }
      }
}

// With the basis switch off there is no basic solution and no
// identification at all.
TEST(PathBasis, NeverIdentifiesWhenSwitchedOff)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/afiro.mps.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER), 0);
  Outcome out;
  optimize(task, ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_ON, &out);
  int32_t solsta = 0;
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  EXPECT_EQ(out.trm, ZLM_RES_OK);
  EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
  EXPECT_FALSE(out.defined);
  EXPECT_EQ(out.log.find("Basis identification"), std::string::npos);
}

}  // namespace

namespace {

// The bases that need a long clean-up after the purification's phases on
// the standard form are still taken from the path: its identification is
// the only one (no second one on the problem itself).
TEST(PathBasis, LongCleanUpsStayOnThePath)
{
  struct Instance {
    const char *name;
    double optimum;
  };
  for (const Instance inst :
       {Instance{"greenbea", -7.255524813e+07}, Instance{"pilot87", 3.017103473e+02}}) {
    SCOPED_TRACE(inst.name);
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + inst.name + ".mps.gz";
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    Outcome out;
    optimize(task, ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_ON, &out);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
    expectpathbasis(out, inst.optimum);
    EXPECT_EQ(occurrences(out.log, "Basis identification initialization started."), 1u);
  }
}

// A random LP whose rows and columns were scaled by 10^-4 to 10^4. The
// purification measured its basic solution on the power-of-two scaled
// form, where a row 1.27e-6 below its bound was 6.3e-7 off; the basis was
// taken as OPTIMAL at 15.567278526 (1.7e-4 relative off). The violation is
// judged in absolute terms on the rows: relative to the optimum it stays
// within the checker's scale.
TEST(PathBasis, BadlyScaledRowsAreFeasibleInTheProblemsUnits)
{
  const double optimum = 15.569977195985;
  for (const int32_t form : {ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE(testing::Message() << (form == ZLM_SOLVE_DUAL ? "dual" : "primal")
                                      << (presolve ? "" : " no presolve"));
      ZLMenv_t env = nullptr;
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/badscale/lp408.mps.gz";
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
      Outcome out;
      optimize(task, form, presolve, &out);
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
      expectpathbasis(out, optimum);
      const zolmatest::Check c = zolmatest::check(out.p, out.bas, 1.0, 1e-6);
      EXPECT_LE(c.pviol, 1e-6);
      EXPECT_NEAR(c.pobj, optimum, 1e-8 * std::fabs(optimum));
    }
}

// greenbea's basis needs the clean-up simplex after the purification's
// phases: with five clean-up iterations neither identification gives
// a basic solution, and the run still ends normally with the interior
// optimum (the identification's limit is not the iteration's).
TEST(PathBasis, AnIdentificationWithoutBasisLeavesTheInteriorAnswer)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/greenbea.mps.gz";
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_BI_MAX_ITERATIONS, 5), 0);
  Outcome out;
  optimize(task, ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_ON, &out);
  const zolmatest::Solution itr = zolmatest::fetch(task, out.p, ZLM_SOL_ITR);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  EXPECT_EQ(out.trm, ZLM_RES_OK);
  ASSERT_EQ(itr.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check c = zolmatest::check(out.p, itr, 1.0, 1e-6);
  EXPECT_NEAR(c.pobj, -7.2555248130e+07, 1e-6 * 7.2555248130e+07);
  EXPECT_FALSE(out.defined && out.bas.solsta == ZLM_SOL_STA_OPTIMAL &&
               zolmatest::check_basis(out.p, out.skc, out.skx, out.bas, 1e-9) != "");
}

}  // namespace

namespace {

// Small primal- and dual-infeasible problems through the path in both
// forms: the basic solution, when there is one, is a certificate judged by
// the shared checker (weight 0), and its basis is valid with the bounds of
// the ray's problem (every finite bound 0).
TEST(PathBasis, CertificatesInBothForms)
{
  struct Case {
    const char *what;
    int32_t solsta;
    std::vector<double> c;
    std::vector<std::vector<double>> rows;
    std::vector<int32_t> bkc;
    std::vector<double> blc, buc;
    std::vector<int32_t> bkx;
    std::vector<double> blx, bux;
  };
  const int32_t LO = ZLM_BK_LO, UP = ZLM_BK_UP, FX = ZLM_BK_FX, FR = ZLM_BK_FR, RA = ZLM_BK_RA;
  const int32_t PI = ZLM_SOL_STA_PRIM_INFEAS_CER, DI = ZLM_SOL_STA_DUAL_INFEAS_CER;
  const Case cases[] = {
      // x1 ≥ 2 from the first and third rows, x2 ≥ x1 + 5 from the second,
      // and x2 ≤ 2.
      {"equality and upper rows",
       PI,
       {1, 1, 1},
       {{1, 1, 1}, {1, -1, 0}, {0, 1, 1}},
       {FX, UP, UP},
       {4, -inf, -inf},
       {4, -5, 2},
       {LO, LO, LO},
       {0, 0, 0},
       {inf, inf, inf}},
      // On the dual form (dual infeasible there) the purification's clean-up
      // simplex ends this one with a ray and no basis of its own.
      {"ranged rows and columns",
       PI,
       {1, -1, 2, 0},
       {{1, 1, 0, 1}, {1, 0, 1, -1}, {0, 1, 1, 1}, {1, 1, 1, 1}},
       {RA, LO, RA, UP},
       {6, 5, -1, -inf},
       {9, inf, 3, 4},
       {RA, UP, RA, FR},
       {0, -inf, -2, -inf},
       {2, 3, 1, inf}},
      // The ray (1, 1, 0) keeps every row and lowers the objective.
      {"unbounded along two columns",
       DI,
       {-1, -1, 1},
       {{1, -1, 0}, {1, 2, 1}, {1, -1, 1}},
       {UP, LO, RA},
       {-inf, 1, -3},
       {1, inf, 5},
       {LO, LO, LO},
       {0, 0, 0},
       {inf, inf, inf}},
      {"unbounded with free and upper columns",
       DI,
       {1, 2, -1, 0},
       {{1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, -1, 0}},
       {LO, FX, UP},
       {1, 2, -inf},
       {inf, 2, 4},
       {FR, UP, LO, RA},
       {-inf, -inf, 0, -1},
       {inf, 5, inf, 1}},
      // Column singletons that bound the rows' duals: x3 ≤ 0 alone in the
      // first row (whose left side then reaches at most 2), x2 ≥ 0 alone in
      // the second. The dual form's clean-up ends with a ray here too.
      {"singletons owning dual bounds",
       PI,
       {1, 1, 1, -1},
       {{1, 1, 0, 1}, {1, -1, 1, 0}},
       {LO, FX},
       {5, 1},
       {inf, 1},
       {RA, RA, LO, UP},
       {0, 0, 0, -inf},
       {1, 1, inf, 0}},
      // The free singleton x2 fixes the first row's dual; the ray (1, 1, 0,
      // 0) keeps both rows.
      {"unbounded beside a free singleton",
       DI,
       {-1, -1, 2, 1},
       {{1, -1, 1, 0}, {1, -1, 0, 1}},
       {FX, UP},
       {0, -inf},
       {0, 3},
       {LO, LO, FR, LO},
       {0, 0, -inf, 0},
       {inf, inf, inf, inf}},
  };
  for (const Case &k : cases)
    for (const int32_t form : {ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
      for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
        SCOPED_TRACE(testing::Message() << k.what << (form == ZLM_SOLVE_DUAL ? " dual" : "")
                                        << (presolve ? "" : " no presolve"));
        ZLMenv_t env = nullptr;
        ZLMtask_t task = nullptr;
        ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
        ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
        const int32_t m = static_cast<int32_t>(k.rows.size()), n = static_cast<int32_t>(k.c.size());
        ASSERT_EQ(ZLM_appendcons(task, m), 0);
        ASSERT_EQ(ZLM_appendvars(task, n), 0);
        for (int32_t j = 0; j < n; ++j) {
          ASSERT_EQ(ZLM_putcj(task, j, k.c[j]), 0);
          ASSERT_EQ(ZLM_putvarbound(task, j, k.bkx[j], k.blx[j], k.bux[j]), 0);
        }
        for (int32_t i = 0; i < m; ++i) {
          ASSERT_EQ(ZLM_putconbound(task, i, k.bkc[i], k.blc[i], k.buc[i]), 0);
          for (int32_t j = 0; j < n; ++j)
            if (k.rows[i][j] != 0.0) ASSERT_EQ(ZLM_putaij(task, i, j, k.rows[i][j]), 0);
        }
        Outcome out;
        optimize(task, form, presolve, &out);
        const zolmatest::Solution itr = zolmatest::fetch(task, out.p, ZLM_SOL_ITR);
        ZLM_deletetask(&task);
        ZLM_deleteenv(&env);
        EXPECT_EQ(out.trm, ZLM_RES_OK);
        // Both records are certificates of the kind the problem has (the
        // interior one relative to its size).
        ASSERT_EQ(itr.solsta, k.solsta);
        ASSERT_TRUE(out.defined) << out.log;
        ASSERT_EQ(out.bas.solsta, k.solsta) << out.log;
        const zolmatest::Solution &bas = out.bas;
        for (const zolmatest::Solution *s : {&itr, &bas}) {
          const zolmatest::Check c = zolmatest::check(out.p, *s, 0.0, 1e-6);
          if (k.solsta == PI) {
            EXPECT_LE(c.dviol, 1e-6 * c.dobj);
            EXPECT_GT(c.dobj, 1e-6);
          } else {
            EXPECT_LE(c.pviol, -1e-6 * c.pobj);
            EXPECT_LT(c.pobj, -1e-6);
          }
        }
        // The basis, on the ray's problem: a column the ray moves along
        // without being basic is superbasic (free there, at zero).
        zolmatest::Problem ray = out.p;
        zolmatest::Solution at = out.bas;
        for (std::vector<double> *b : {&ray.blc, &ray.buc, &ray.blx, &ray.bux})
          for (double &v : *b)
            if (std::fabs(v) < inf) v = 0.0;
        for (int32_t j = 0; j < n; ++j)
          if (k.solsta == DI && out.skx[j] == ZLM_SK_SUPBAS) {
            ray.bkx[j] = FR;
            at.xx[j] = 0.0;
          }
        EXPECT_EQ(zolmatest::check_basis(ray, out.skc, out.skx, at, 1e-9), "");
        // The path's identification (when the presolve leaves one to do)
        // gives the basis: the entry's own, on the problem itself, never runs.
        EXPECT_LE(occurrences(out.log, "Basis identification initialization started."), 1u)
            << out.log;
      }
}

}  // namespace

namespace {

// An equation's multiplier is a free column of the dual form, and a column
// with one entry there: the crash of singletons must not hand it to its row
// as the row's logical. That row would be free, its logical nonbasic at
// zero a finished item to the clean-up simplex, and the multiplier it
// stood for superbasic at b/a: this problem, cut off after two iterations,
// came back optimal with an equation basic and its dual 68.57. Every basic
// item of the basic solution carries no bound dual.
TEST(PathBasis, AFreeMultiplierOfTheDualFormIsNoRowsLogical)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/lp/dualform_free_multiplier_crash.mps.gz";
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_MAX_ITERATIONS, 2), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_BI_IGNORE_MAX_ITER, ZLM_ON), 0);
  Outcome out;
  optimize(task, ZLM_SOLVE_DUAL, ZLM_PRESOLVE_MODE_OFF, &out);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  ASSERT_TRUE(out.defined) << out.log;
  ASSERT_EQ(out.bas.solsta, ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(zolmatest::check_basis(out.p, out.skc, out.skx, out.bas, 1e-9), "");
  const zolmatest::Check c = zolmatest::check(out.p, out.bas, 1.0, 1e-6);
  EXPECT_NEAR(c.pobj, -131.75, 1e-9 * 131.75);
  EXPECT_LE(c.pviol, 1e-9);
  EXPECT_LE(c.dviol, 1e-9);
  for (int32_t i = 0; i < out.p.numcon; ++i)
    if (out.skc[i] == ZLM_SK_BAS)
      EXPECT_LE(std::max(std::fabs(out.bas.slc[i]), std::fabs(out.bas.suc[i])), 1e-9)
          << "row " << i;
  for (int32_t j = 0; j < out.p.numvar; ++j)
    if (out.skx[j] == ZLM_SK_BAS)
      EXPECT_LE(std::max(std::fabs(out.bas.slx[j]), std::fabs(out.bas.sux[j])), 1e-9)
          << "column " << j;
}

}  // namespace
