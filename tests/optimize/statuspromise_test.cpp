// The status promise under settings a user sets: an answer reported optimal
// (or integer optimal) meets the tolerances on the task's own data, judged
// by the shared checker, whichever optimizer, solve form, presolve or
// objective sense produced it, and after a round trip through any format
// the task can be written to. Each case that once broke the promise names
// the fault it showed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

std::string datafile(const std::string &name)
{
  return std::string(ZOLMA_TEST_DATA_DIR) + "/" + name;
}

struct Env {
  ZLMenv_t env = nullptr;
  Env() { EXPECT_EQ(ZLM_makeenv(&env, nullptr), 0); }
  ~Env() { ZLM_deleteenv(&env); }
};

struct Task {
  ZLMtask_t task = nullptr;
  explicit Task(ZLMenv_t env) { EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0); }
  ~Task() { ZLM_deletetask(&task); }
};

void readinto(ZLMtask_t task, const std::string &path)
{
  ASSERT_EQ(ZLM_putparam(task, "ZLM_IPAR_READ_MPS_FORMAT", "ZLM_MPS_FORMAT_RELAXED"), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
}

void putsettings(ZLMtask_t task, const Settings &settings)
{
  for (const auto &[name, value] : settings)
    ASSERT_EQ(ZLM_putparam(task, name.c_str(), value.c_str()), 0) << name << " " << value;
}

// The maximization twin: every objective term negated and the sense
// flipped, so the optimum is the negated one and the optimal point the same.
void maximize(ZLMtask_t task)
{
  int32_t n = 0;
  ASSERT_EQ(ZLM_getnumvar(task, &n), 0);
  std::vector<double> c(n);
  if (n > 0) ASSERT_EQ(ZLM_getc(task, c.data()), 0);
  for (int32_t j = 0; j < n; ++j) ASSERT_EQ(ZLM_putcj(task, j, -c[j]), 0);
  double cfix = 0.0;
  ASSERT_EQ(ZLM_getcfix(task, &cfix), 0);
  ASSERT_EQ(ZLM_putcfix(task, -cfix), 0);
  int32_t nq = 0;
  ASSERT_EQ(ZLM_getnumqobjnz(task, &nq), 0);
  if (nq > 0) {
    std::vector<int32_t> qi(nq), qj(nq);
    std::vector<double> qv(nq);
    int32_t got = 0;
    ASSERT_EQ(ZLM_getqobj(task, nq, &got, qi.data(), qj.data(), qv.data()), 0);
    for (double &v : qv) v = -v;
    ASSERT_EQ(ZLM_putqobj(task, got, qi.data(), qj.data(), qv.data()), 0);
  }
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
}

using zolmatest::finitemax;

// What the checker makes of one solution, the violations relative to the
// data's size: primal to 1 + the largest finite bound, dual to 1 + the
// largest cost.
struct Verdict {
  int32_t solsta = -1;
  double pobj = 0.0, relp = 0.0, reld = 0.0, intviol = 0.0;
  double gap = 0.0;    // |pobj - dobj| / max(1, |pobj|)
  double reldq = 0.0;  // dual to 1 + the largest cost + the largest |(Qx)_j|
  double gapq = 0.0;   // |pobj - dobj| / (1 + the smaller of |pobj|, |dobj|)
  bool cones = true;
};

Verdict judge(ZLMtask_t task, int32_t whichsol)
{
  const zolmatest::Problem p = zolmatest::gather(task);
  const zolmatest::Solution s = zolmatest::fetch(task, p, whichsol);
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
  Verdict v;
  v.solsta = s.solsta;
  v.pobj = c.pobj;
  v.gap = std::fabs(c.pobj - c.dobj) / std::max(1.0, std::fabs(c.pobj));
  const zolmatest::Relative r = zolmatest::relative(p, c);
  v.relp = r.primal;
  v.reld = c.dviol / (1.0 + finitemax(p.c));
  v.reldq = r.dual;
  v.gapq = r.gap;
  v.intviol = c.intviol;
  v.cones = c.pcone && c.dcone;
  return v;
}

// Reads the file, applies the twin and the settings, optimizes and judges
// the interior solution (or the integer one of a problem with integers).
Verdict solve(const std::string &file, const Settings &settings, bool twin,
              int32_t whichsol = ZLM_SOL_ITR)
{
  Env e;
  Task t(e.env);
  readinto(t.task, datafile(file));
  if (twin) maximize(t.task);
  putsettings(t.task, settings);
  ZLMrescodee trm = ZLM_RES_OK;
  EXPECT_EQ(ZLM_optimizetrm(t.task, &trm), 0) << file;
  return judge(t.task, whichsol);
}

// Every optimizer that takes a linear problem answers the maximization twin
// of afiro with the negated optimum and duals that hold in the twin's sense,
// from the original form and from the dual one.
TEST(StatusPromise, LinearOptimizersAnswerTheMaximizationTwin)
{
  const char *optimizers[] = {"ZLM_OPTIMIZER_FREE",         "ZLM_OPTIMIZER_INTPNT",
                              "ZLM_OPTIMIZER_CONIC",        "ZLM_OPTIMIZER_DEPRECATED_INTPNT",
                              "ZLM_OPTIMIZER_DUAL_SIMPLEX", "ZLM_OPTIMIZER_PRIMAL_SIMPLEX",
                              "ZLM_OPTIMIZER_FREE_SIMPLEX", "ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX",
                              "ZLM_OPTIMIZER_CONCURRENT"};
  for (const char *o : optimizers)
    for (const char *form : {"ZLM_SOLVE_PRIMAL", "ZLM_SOLVE_DUAL"}) {
      SCOPED_TRACE(std::string(o) + " " + form);
      // The concurrent optimizer's answer is basic whichever member wins (a
      // simplex member leaves no interior solution).
      const bool simplex = std::string(o).find("SIMPLEX") != std::string::npos ||
                           std::string(o) == "ZLM_OPTIMIZER_CONCURRENT";
      const Verdict v =
          solve("netlib/afiro.mps.gz", {{"ZLM_IPAR_OPTIMIZER", o}, {"ZLM_IPAR_SOLVE_FORM", form}},
                true, simplex ? ZLM_SOL_BAS : ZLM_SOL_ITR);
      EXPECT_EQ(v.solsta, ZLM_SOL_STA_OPTIMAL);
      EXPECT_NEAR(v.pobj, 464.75314286, 1e-6 * 464.75314286);
      EXPECT_LT(v.relp, 1e-8);
      EXPECT_LT(v.reld, 1e-8);
    }
}

// Written to each format the task goes to and read back, a problem of each
// class has the same optimum, and the re-read task's answer holds on its own
// data. LP names are generic since the public files' names are no LP names.
TEST(StatusPromise, RoundTripThroughEveryWritableFormat)
{
  struct Case {
    const char *file;
    double optimum;
    std::vector<const char *> formats;
  };
  const Case cases[] = {
      {"netlib/afiro.mps.gz",
       -464.75314286,
       {"mps", "fmps", "lp", "opf", "ptf", "task", "jtask", "cbf"}},
      {"public/QAFIRO.QPS.gz", -1.5907818, {"mps", "fmps", "lp", "opf", "task", "jtask"}},
      {"miplib3/p0033.mps.gz", 3089.0, {"mps", "fmps", "lp", "opf", "ptf", "task", "jtask"}},
      {"public/beck751.cbf.gz", 7.500951981, {"cbf", "ptf", "task", "jtask"}},
  };
  const std::string dir = zolmatest::scratch().string();
  for (const Case &c : cases)
    for (const char *ext : c.formats) {
      SCOPED_TRACE(std::string(c.file) + " as " + ext);
      Env e;
      Task t(e.env);
      readinto(t.task, datafile(c.file));
      ASSERT_EQ(ZLM_putparam(t.task, "ZLM_IPAR_WRITE_GENERIC_NAMES", "ZLM_ON"), 0);
      const std::string copy = dir + "/statuspromise_roundtrip." + ext;
      ASSERT_EQ(ZLM_writedata(t.task, copy.c_str()), 0);
      Task back(e.env);
      ASSERT_EQ(ZLM_readdata(back.task, copy.c_str()), 0);
      std::remove(copy.c_str());
      int32_t numint = 0;
      ASSERT_EQ(ZLM_getnumintvar(back.task, &numint), 0);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(back.task, &trm), 0);
      const Verdict v = judge(back.task, numint > 0 ? ZLM_SOL_ITG : ZLM_SOL_ITR);
      EXPECT_EQ(v.solsta, numint > 0 ? ZLM_SOL_STA_INTEGER_OPTIMAL : ZLM_SOL_STA_OPTIMAL);
      EXPECT_NEAR(v.pobj, c.optimum, 1e-6 * std::max(1.0, std::fabs(c.optimum)));
      EXPECT_LT(v.relp, 1e-6);
      if (numint == 0) EXPECT_LT(v.reld, 1e-6);
      EXPECT_TRUE(v.cones);
      EXPECT_LT(v.intviol, 1e-6);
    }
}

// The maximization twin of a QP runs the minimization's iterations and must
// get its duals, negated: the quadratic driver's dual corrections after the
// run (absorbduals, primalform_duals) once served a minimization only, and
// CVXQP1_S's twin missed its dual equations by 2.7e-3 relative (presolve off
// 2.1e-2) where the minimization has 3e-8; relative to the size of the
// equations c + Qx - A'y - s (its c is zero, |Qx| about 1100).
TEST(StatusPromise, MaximizedQuadraticKeepsItsDuals)
{
  for (const Settings &s :
       {Settings{}, Settings{{"ZLM_IPAR_PRESOLVE_USE", "ZLM_PRESOLVE_MODE_OFF"}}}) {
    SCOPED_TRACE(s.empty() ? "presolve on" : "presolve off");
    const Verdict v = solve("public/CVXQP1_S.QPS.gz", s, true);
    ASSERT_EQ(v.solsta, ZLM_SOL_STA_OPTIMAL);
    EXPECT_NEAR(v.pobj, -11590.718, 1e-6 * 11590.718);
    EXPECT_LT(v.reldq, 1e-6);
  }
}

// With loose quadratic tolerances an optimal answer must meet them on the
// task itself, to the factor 10 the driver allows: primal violations
// relative to 1 + the largest bound, dual ones relative to 1 + |c| + |Qx|
// (the gradient of the objective), the gap relative to 1 + the smaller
// objective. The quadratic driver once passed CVXQP1_S with a dual
// violation of 1.4 (1.2e-3 relative) and LISWET1 with a gap of 1.4e-3 and
// an objective 30 % below the optimum, both met on the conic form only
// (the epigraph's duals meet Q x only to the square root of the final
// complementarity). The problem is solved once: an answer that misses is
// unknown, not solved again (CVXQP1_S and LISWET1 here).
TEST(StatusPromise, LooseQuadraticTolerancesStillHold)
{
  const struct {
    const char *file;
    double optimum;
    const char *tol;
    const char *form;
    bool optimal;  // the one run's answer meets the tolerances (else either)
  } cases[] = {
      {"public/CVXQP1_S.QPS.gz", 11590.718, "1e-4", "ZLM_SOLVE_FREE", false},
      {"public/LISWET1.QPS.gz", 36.122402, "1e-4", "ZLM_SOLVE_FREE", false},
      {"public/CVXQP2_M.QPS.gz", 820155.43, "1e-4", "ZLM_SOLVE_FREE", true},
      {"public/DUAL1.QPS.gz", 0.035012966, "1e-4", "ZLM_SOLVE_DUAL", true},
      {"public/HS118.QPS.gz", 664.82045, "1e-6", "ZLM_SOLVE_PRIMAL", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.tol + " " + c.form);
    Env e;
    Task t(e.env);
    readinto(t.task, datafile(c.file));
    putsettings(t.task, {{"ZLM_DPAR_INTPNT_QO_TOL_PFEAS", c.tol},
                         {"ZLM_DPAR_INTPNT_QO_TOL_DFEAS", c.tol},
                         {"ZLM_DPAR_INTPNT_QO_TOL_REL_GAP", c.tol},
                         {"ZLM_IPAR_SOLVE_FORM", c.form}});
    int32_t builds = 0;
    auto cb = [](ZLMtask_t, void *handle, ZLMint32t caller, const ZLMrealt *, const ZLMint32t *,
                 const ZLMint64t *) -> ZLMint32t {
      if (caller == ZLM_CALLBACK_BEGIN_QCQO_REFORMULATE) ++*static_cast<int32_t *>(handle);
      return 0;
    };
    ASSERT_EQ(ZLM_putcallbackfunc(t.task, cb, &builds), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(t.task, &trm), 0);
    EXPECT_EQ(builds, 1);
    const Verdict v = judge(t.task, ZLM_SOL_ITR);
    const double limit = 10.0 * std::atof(c.tol);
    if (v.solsta == ZLM_SOL_STA_OPTIMAL) {
      EXPECT_LT(v.relp, limit);
      EXPECT_LT(v.reldq, limit);
      EXPECT_LT(v.gapq, limit);
      EXPECT_NEAR(v.pobj, c.optimum, 10.0 * limit * c.optimum);
    } else {
      EXPECT_EQ(v.solsta, ZLM_SOL_STA_UNKNOWN);
    }
    if (c.optimal) EXPECT_EQ(v.solsta, ZLM_SOL_STA_OPTIMAL);
  }
}

// fit2p through the conic optimizer (which picks the dual form) or the
// interior-point one in the dual form without basis identification came
// back optimal with the dual equations of its dense columns 0 to 12 off by
// 1.7e-3 (1.6e-4 relative; 6.4e-5 through the interior point). The primal
// form, or the dual form without presolve, meets them to 1e-10. Presolve
// there works on the dual, whose free variables (the row duals of the task)
// it substitutes out (fit2p: 300 free-column, 3000 doubleton substitutions
// and 3000 doubleton blocks); a generated L1 fit (300 rows, two bounded
// columns per row, four dense ones) shows the same with its free variables
// eliminated. How far it misses changes with
// ZLM_IPAR_PRESOLVE_MAX_NUM_REDUCTIONS without one reduction to blame. The
// duals are still lost there, but neither driver calls such an answer
// optimal: the conic one stores it as unknown
// (tests/optimize/conicnear_test.cpp), the linear one judges it on the
// task's data against its tolerances and solves the problem once more as
// it stands, which gives the optimum with duals that hold.
TEST(StatusPromise, DualFormAfterPresolveKeepsTheDuals)
{
  const Settings paths[] = {{{"ZLM_IPAR_OPTIMIZER", "ZLM_OPTIMIZER_CONIC"}},
                            {{"ZLM_IPAR_OPTIMIZER", "ZLM_OPTIMIZER_INTPNT"},
                             {"ZLM_IPAR_INTPNT_BASIS", "ZLM_BI_NEVER"},
                             {"ZLM_IPAR_SOLVE_FORM", "ZLM_SOLVE_DUAL"}}};
  for (const Settings &s : paths) {
    SCOPED_TRACE(s[0].second);
    const bool conic = s[0].second == "ZLM_OPTIMIZER_CONIC";
    const Verdict v = solve("netlib/fit2p.mps.gz", s, false);
    if (conic && v.solsta != ZLM_SOL_STA_OPTIMAL) continue;
    ASSERT_EQ(v.solsta, ZLM_SOL_STA_OPTIMAL);
    EXPECT_NEAR(v.pobj, 68464.293232, 1e-6 * 68464.293232);
    EXPECT_LT(v.reld, 1e-6);
  }
}

// The linear interior point's answers against its own tolerances, with and
// without basis identification: an interior solution reported optimal
// meets the feasibility and gap tolerances on the task's data within a
// factor 10 (a basic one the basis tolerances, 1e-6); any other status
// keeps the promise as well. Without basis identification, woodw at 1e-4
// came back optimal with constraint violations of 6e-3 (3.5e-3 relative to
// 1 + the largest bound, 35 times the tolerance), fit2p's dual form
// (above) at every tolerance, and with basis identification fit2p's
// interior solution with a dual violation of 5.7e-7 relative beside its
// right basic one. The optimizer met its tolerances on its scaled, reduced
// problem (woodw: PFEAS 1.5e-3 of 1 + the largest scaled right-hand side,
// accepted as a near optimum), and the driver's check after postsolve let
// residuals up to 1e-2 through whatever the tolerances. stocfor2's reduced
// problem at loose tolerances ends 96 times off in the primal (the rerun
// without reductions meets them).
TEST(StatusPromise, LooseLinearTolerancesStillHold)
{
  const struct {
    const char *file;
    double tol;
    bool identify;
  } cases[] = {{"netlib/woodw.mps.gz", 1e-4, false},    {"netlib/woodw.mps.gz", 1e-6, false},
               {"netlib/stocfor2.mps.gz", 1e-4, false}, {"netlib/stocfor2.mps.gz", 1e-6, false},
               {"netlib/fit2p.mps.gz", 1e-4, false},    {"netlib/fit2p.mps.gz", 1e-8, false},
               {"netlib/fit2p.mps.gz", 1e-8, true},     {"netlib/perold.mps.gz", 1e-4, true}};
  for (const auto &c : cases) {
    char tol[32];
    std::snprintf(tol, sizeof(tol), "%g", c.tol);
    SCOPED_TRACE(std::string(c.file) + " at " + tol + (c.identify ? " with" : " without") +
                 " basis identification");
    const Settings s = {{"ZLM_IPAR_OPTIMIZER", "ZLM_OPTIMIZER_INTPNT"},
                        {"ZLM_IPAR_INTPNT_BASIS", c.identify ? "ZLM_BI_ALWAYS" : "ZLM_BI_NEVER"},
                        {"ZLM_DPAR_INTPNT_TOL_PFEAS", tol},
                        {"ZLM_DPAR_INTPNT_TOL_DFEAS", tol},
                        {"ZLM_DPAR_INTPNT_TOL_REL_GAP", tol}};
    Env e;
    Task t(e.env);
    readinto(t.task, datafile(c.file));
    putsettings(t.task, s);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(t.task, &trm), 0);
    const Verdict itr = judge(t.task, ZLM_SOL_ITR);
    if (itr.solsta == ZLM_SOL_STA_OPTIMAL) {
      EXPECT_LE(itr.relp, 10 * c.tol);
      EXPECT_LE(itr.reld, 10 * c.tol);
      EXPECT_LE(itr.gap, 10 * c.tol);
    }
    if (!c.identify) continue;
    // Basis identification from a point that misses its tolerances still
    // gives the optimal basic solution.
    const Verdict bas = judge(t.task, ZLM_SOL_BAS);
    ASSERT_EQ(bas.solsta, ZLM_SOL_STA_OPTIMAL);
    EXPECT_LE(bas.relp, 1e-6);
    EXPECT_LE(bas.reld, 1e-6);
  }
}

}  // namespace
