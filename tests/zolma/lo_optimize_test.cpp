// Linear tasks solved through ZLM_optimize by the linear optimizer's
// interior-point path. Every answer is judged by an independent check of
// the returned point against the task's data: primal and dual residuals,
// bound and sign conditions and the duality gap for an optimal solution,
// and the Farkas conditions for an infeasibility certificate.
#include "task_fixture.h"

#include "common/checker.h"
#include "cpub/ddnum.h"
#include "lo/lodata.h"
#include "lo/purify.h"
#include "simng/siminfo.h"
#include "simng/simtask.h"
#include "simng/task.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmalo_private.h"
#include "zolma/zolmainfo_private.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kInf = 1e30;

struct Row {
  ZLMint32t bk;
  double bl, bu;
  std::vector<double> a;  // dense, one entry per variable
};
struct Var {
  ZLMint32t bk;
  double bl, bu, c;
};
struct Lp {
  ZLMint32t sense;
  std::vector<Var> vars;
  std::vector<Row> rows;
  double cfix = 0.0;
};

bool haslo(ZLMint32t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX; }
bool hasup(ZLMint32t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX; }

struct Point {
  std::vector<double> xx, xc, y, slc, suc, slx, sux;
  ZLMint32t prosta = -1, solsta = -1;
};

class LoOptimize : public TaskTest {
protected:
  // Reads a free-MPS file of the LP test data into a fresh task, solves it
  // by the interior point with the basis identification given and the
  // integer parameters params, and fetches solution which of it.
  void solvefile(const std::string &file, ZLMint32t basis,
                 std::initializer_list<std::pair<ZLMint32t, ZLMint32t>> params, int32_t which,
                 zolmatest::Problem &p, zolmatest::Solution &s)
  {
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/" + file;
    ASSERT_EQ(ZLM_deletetask(&task), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
    for (const auto &[param, value] : params) ASSERT_EQ(ZLM_putintparam(task, param, value), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, basis), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
    s = zolmatest::fetch(task, p, which);
  }

  void load(const Lp &lp)
  {
    const auto n = static_cast<ZLMint32t>(lp.vars.size());
    const auto m = static_cast<ZLMint32t>(lp.rows.size());
    ASSERT_EQ(ZLM_appendvars(task, n), 0);
    ASSERT_EQ(ZLM_appendcons(task, m), 0);
    ASSERT_EQ(ZLM_putobjsense(task, lp.sense), 0);
    ASSERT_EQ(ZLM_putcfix(task, lp.cfix), 0);
    for (ZLMint32t j = 0; j < n; ++j) {
      const Var &v = lp.vars[j];
      ASSERT_EQ(ZLM_putcj(task, j, v.c), 0);
      ASSERT_EQ(ZLM_putvarbound(task, j, v.bk, v.bl, v.bu), 0);
    }
    for (ZLMint32t i = 0; i < m; ++i) {
      const Row &r = lp.rows[i];
      ASSERT_EQ(ZLM_putconbound(task, i, r.bk, r.bl, r.bu), 0);
      for (ZLMint32t j = 0; j < n; ++j)
        if (r.a[j] != 0.0) ASSERT_EQ(ZLM_putaij(task, i, j, r.a[j]), 0);
    }
  }
  void expectoptimal(const Lp &lp, double *pobj);
  Point get(const Lp &lp, ZLMint32t which = ZLM_SOL_ITR)
  {
    Point p;
    const size_t n = lp.vars.size(), m = lp.rows.size();
    p.xx.assign(n + 1, 0);
    p.slx.assign(n + 1, 0);
    p.sux.assign(n + 1, 0);
    p.xc.assign(m + 1, 0);
    p.y.assign(m + 1, 0);
    p.slc.assign(m + 1, 0);
    p.suc.assign(m + 1, 0);
    EXPECT_EQ(ZLM_getprosta(task, which, &p.prosta), 0);
    EXPECT_EQ(ZLM_getsolsta(task, which, &p.solsta), 0);
    EXPECT_EQ(ZLM_getxx(task, which, p.xx.data()), 0);
    EXPECT_EQ(ZLM_getxc(task, which, p.xc.data()), 0);
    EXPECT_EQ(ZLM_gety(task, which, p.y.data()), 0);
    EXPECT_EQ(ZLM_getslc(task, which, p.slc.data()), 0);
    EXPECT_EQ(ZLM_getsuc(task, which, p.suc.data()), 0);
    EXPECT_EQ(ZLM_getslx(task, which, p.slx.data()), 0);
    EXPECT_EQ(ZLM_getsux(task, which, p.sux.data()), 0);
    return p;
  }
};

// Dual side of a point: the residual c·w − Aᵀy − slx + sux (w = 1 for an
// optimal point, 0 for a certificate), y = slc − suc, the sign of every
// bound dual (nonnegative for minimization, nonpositive for maximization,
// zero without its bound), and the dual objective without the constant.
double dualcheck(const Lp &lp, const Point &p, double w, double *dobj)
{
  const double s = lp.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  double viol = 0.0, obj = 0.0;
  auto sign = [&](bool has, double d, double bound, double side) {
    viol = std::fmax(viol, has ? std::fmax(-s * d, 0.0) : std::fabs(d));
    if (has) obj += side * d * bound;
  };
  for (size_t i = 0; i < lp.rows.size(); ++i) {
    const Row &r = lp.rows[i];
    viol = std::fmax(viol, std::fabs(p.y[i] - (p.slc[i] - p.suc[i])));
    sign(haslo(r.bk), p.slc[i], r.bl, 1.0);
    sign(hasup(r.bk), p.suc[i], r.bu, -1.0);
  }
  for (size_t j = 0; j < lp.vars.size(); ++j) {
    const Var &v = lp.vars[j];
    double res = w * v.c - p.slx[j] + p.sux[j];
    for (size_t i = 0; i < lp.rows.size(); ++i) res -= lp.rows[i].a[j] * p.y[i];
    viol = std::fmax(viol, std::fabs(res));
    sign(haslo(v.bk), p.slx[j], v.bl, 1.0);
    sign(hasup(v.bk), p.sux[j], v.bu, -1.0);
  }
  *dobj = obj;
  return viol;
}

// Primal side: xc = A·xx, and with w = 1 the bounds, with w = 0 the
// recession directions of the bounds; the objective cᵀxx.
double primalcheck(const Lp &lp, const Point &p, double w, double *pobj)
{
  double viol = 0.0, obj = 0.0;
  auto inside = [&](ZLMint32t bk, double l, double u, double x) {
    if (haslo(bk)) viol = std::fmax(viol, w * l - x);
    if (hasup(bk)) viol = std::fmax(viol, x - w * u);
  };
  for (size_t i = 0; i < lp.rows.size(); ++i) {
    double ax = 0.0;
    for (size_t j = 0; j < lp.vars.size(); ++j) ax += lp.rows[i].a[j] * p.xx[j];
    viol = std::fmax(viol, std::fabs(ax - p.xc[i]));
    inside(lp.rows[i].bk, lp.rows[i].bl, lp.rows[i].bu, p.xc[i]);
  }
  for (size_t j = 0; j < lp.vars.size(); ++j) {
    inside(lp.vars[j].bk, lp.vars[j].bl, lp.vars[j].bu, p.xx[j]);
    obj += lp.vars[j].c * p.xx[j];
  }
  *pobj = obj;
  return viol;
}

// Solves lp in a new task and checks the optimal interior solution:
// residuals, signs and the duality gap; *pobj receives cᵀx.
void LoOptimize::expectoptimal(const Lp &lp, double *pobj)
{
  ASSERT_EQ(ZLM_deletetask(&task), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  load(lp);
  ASSERT_EQ(ZLM_optimize(task), 0);
  const Point p = get(lp);
  EXPECT_EQ(p.prosta, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS);
  ASSERT_EQ(p.solsta, ZLM_SOL_STA_OPTIMAL);
  double dobj = 0;
  EXPECT_LT(primalcheck(lp, p, 1.0, pobj), 1e-6);
  EXPECT_LT(dualcheck(lp, p, 1.0, &dobj), 1e-6);
  EXPECT_NEAR(*pobj, dobj, 1e-6 * (1.0 + std::fabs(*pobj)));
}

// The production plan of data/lp1.mps (maximization, optimum 140).
Lp production()
{
  return {ZLM_OBJECTIVE_SENSE_MAXIMIZE,
          {{ZLM_BK_LO, 5, kInf, 3}, {ZLM_BK_LO, 0, kInf, 2}, {ZLM_BK_RA, 0, 20, 4}},
          {{ZLM_BK_UP, -kInf, 100, {2, 1, 3}},
           {ZLM_BK_UP, -kInf, 90, {1, 3, 2}},
           {ZLM_BK_RA, 30, 40, {1, 1, 1}},
           {ZLM_BK_LO, 0, kInf, {1, 0, -1}}}};
}

// Every column class of the interior-point form: one-sided below and
// above, boxed shifted by either bound, symmetric, free, fixed; a free
// row; an equality row.
Lp mixed()
{
  return {ZLM_OBJECTIVE_SENSE_MINIMIZE,
          {{ZLM_BK_LO, 1, kInf, 1},
           {ZLM_BK_UP, -kInf, 4, -1},
           {ZLM_BK_RA, -10, 1, 2},
           {ZLM_BK_RA, -3, 3, 1},
           {ZLM_BK_FR, -kInf, kInf, 0.5},
           {ZLM_BK_RA, 2, 6, -0.5}},
          {{ZLM_BK_FX, 4, 4, {1, 1, 1, 1, 1, 0}},
           {ZLM_BK_RA, -2, 5, {1, 0, -1, 0, 1, 1}},
           {ZLM_BK_FR, -kInf, kInf, {1, 1, 1, 1, 1, 1}},
           {ZLM_BK_LO, -1, kInf, {0, 2, 0, -1, -1, 0}}},
          3.5};
}

TEST_F(LoOptimize, OptimalSolutionsPassTheIndependentCheck)
{
  const struct {
    const char *what;
    Lp lp;
    double known;  // NaN when only the check decides
  } cases[] = {{"production plan, maximization", production(), 140.0},
               {"every column class, minimization", mixed(), std::nan("")}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    double pobj = 0;
    expectoptimal(c.lp, &pobj);
    if (!std::isnan(c.known)) EXPECT_NEAR(pobj + c.lp.cfix, c.known, 1e-6);
    ZLMint32t defined = 0;
    ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &defined), 0);
    EXPECT_EQ(defined, 1);  // basis identification adds the basic solution
  }
}

TEST_F(LoOptimize, MaximizationNegatesTheDualsOfTheMinimization)
{
  Lp lp = production();
  load(lp);
  ASSERT_EQ(ZLM_optimize(task), 0);
  const Point mx = get(lp);
  // The iteration items report the objective in the task's sense.
  double pobj = 0, dobj = 0;
  ZLMint32t iter = 0;
  ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_INTPNT_PRIMAL_OBJ, &pobj), 0);
  ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_INTPNT_DUAL_OBJ, &dobj), 0);
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_ITER, &iter), 0);
  EXPECT_NEAR(pobj, 140.0, 1e-5);
  EXPECT_NEAR(dobj, 140.0, 1e-5);
  EXPECT_GT(iter, 0);
  for (Var &v : lp.vars) v.c = -v.c;
  lp.sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
  for (ZLMint32t j = 0; j < 3; ++j) ASSERT_EQ(ZLM_putcj(task, j, lp.vars[j].c), 0);
  ASSERT_EQ(ZLM_putobjsense(task, lp.sense), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  const Point mn = get(lp);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(mx.y[i], -mn.y[i], 1e-6);
  for (size_t j = 0; j < 3; ++j) EXPECT_NEAR(mx.xx[j], mn.xx[j], 1e-6);
}

TEST_F(LoOptimize, PrimalInfeasibleTaskGivesAFarkasCertificate)
{
  const Lp lp{ZLM_OBJECTIVE_SENSE_MINIMIZE,
              {{ZLM_BK_LO, 0, kInf, 1}, {ZLM_BK_LO, 0, kInf, 1}},
              {{ZLM_BK_UP, -kInf, 1, {1, 1}}, {ZLM_BK_LO, 2, kInf, {1, 1}}}};
  load(lp);
  ASSERT_EQ(ZLM_optimize(task), 0);
  const Point p = get(lp);
  EXPECT_EQ(p.prosta, ZLM_PRO_STA_PRIM_INFEAS);
  ASSERT_EQ(p.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  double dobj = 0;
  EXPECT_LT(dualcheck(lp, p, 0.0, &dobj), 1e-8);
  EXPECT_GT(dobj, 1e-6);
}

// Netlib instances cut off below their optimum z* by the row
// c'x <= z* - 1e-2 max(1, |z*|), solved cold by the dual simplex. With
// presolve on, the engine finds the certificate on the bounds its rows
// imply; released onto the own bounds, every column must rest on the side
// the ray leans on, or the bound duals split by the side miss A'y by up to
// 5 % of the certificate's value (stocfor2, 80bau3b; pilot87 6e-5).
TEST_F(LoOptimize, DualSimplexCertificatesOnImpliedBoundsHoldOnTheOwnBounds)
{
  const struct {
    const char *file;
    double optimum;
  } cases[] = {{"stocfor2", -3.9024408538e+04},
               {"pilot87", 3.0171034734e+02},
               {"80bau3b", 9.8722419241e+05}};
  for (const auto &k : cases)
    for (const ZLMint32t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE(std::string(k.file) + (presolve == ZLM_PRESOLVE_MODE_OFF ? " direct" : ""));
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + k.file + ".mps.gz";
      ZLMtask_t t = zolmatest::readcutbelow(env, path, k.optimum);
      ASSERT_NE(t, nullptr);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      const zolmatest::Problem p = zolmatest::gather(t);
      ASSERT_EQ(ZLM_optimize(t), 0);
      const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
      const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
      EXPECT_GT(c.dobj, 0.0);
      EXPECT_LE(c.dviol, 1e-9 * c.dobj);
      ZLM_deletetask(&t);
    }
}

TEST_F(LoOptimize, DualInfeasibleTaskGivesAnImprovingRay)
{
  const Lp lp{ZLM_OBJECTIVE_SENSE_MINIMIZE,
              {{ZLM_BK_LO, 0, kInf, -1}, {ZLM_BK_LO, 0, kInf, 0}},
              {{ZLM_BK_UP, -kInf, 1, {1, -1}}}};
  load(lp);
  ASSERT_EQ(ZLM_optimize(task), 0);
  const Point p = get(lp);
  EXPECT_EQ(p.prosta, ZLM_PRO_STA_DUAL_INFEAS);
  ASSERT_EQ(p.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
  double pobj = 0;
  EXPECT_LT(primalcheck(lp, p, 0.0, &pobj), 1e-8);
  EXPECT_LT(pobj, -1e-6);
}

// A certificate of the dual form is the other certificate of the task's
// problem: the interior point's status item tells the task's, whether the
// interior point runs alone or as the concurrent optimizer's member.
TEST_F(LoOptimize, InteriorPointStatusItemOfTheDualFormHoldsForTheTask)
{
  struct Case {
    const char *name;
    Lp lp;
    ZLMint32t solsta;
  };
  const Case cases[] = {
      // Infeasible and unbounded problems that no single row or column
      // proves so: the presolve leaves them to the optimizer.
      {"primal infeasible",
       {ZLM_OBJECTIVE_SENSE_MINIMIZE,
        {{ZLM_BK_LO, 0, kInf, 1}, {ZLM_BK_LO, 0, kInf, 1}, {ZLM_BK_LO, 0, kInf, 1}},
        {{ZLM_BK_UP, -kInf, 1, {1, 1, 1}}, {ZLM_BK_LO, 4, kInf, {1, 2, 3}}}},
       ZLM_SOL_STA_PRIM_INFEAS_CER},
      {"dual infeasible",
       {ZLM_OBJECTIVE_SENSE_MINIMIZE,
        {{ZLM_BK_LO, 0, kInf, -1}, {ZLM_BK_LO, 0, kInf, -1}},
        {{ZLM_BK_UP, -kInf, 1, {1, -1}}, {ZLM_BK_UP, -kInf, 1, {-1, 1}}}},
       ZLM_SOL_STA_DUAL_INFEAS_CER},
      {"optimal", production(), ZLM_SOL_STA_OPTIMAL}};
  for (const Case &c : cases)
    for (ZLMint32t optimizer : {ZLM_OPTIMIZER_INTPNT, ZLM_OPTIMIZER_CONCURRENT}) {
      SCOPED_TRACE(std::string(c.name) +
                   (optimizer == ZLM_OPTIMIZER_CONCURRENT ? ", concurrent" : ", alone"));
      ASSERT_EQ(ZLM_deletetask(&task), 0);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      load(c.lp);
      // One thread: the concurrent optimizer's only member is the interior
      // point, which no simplex member can overtake.
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, optimizer), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
      task->iinfprivate[ZOLMA_PIINF_INTPNT_SOLUTION_STATUS] = -1;
      ASSERT_EQ(ZLM_optimize(task), 0);
      ZLMint32t dual = -1, solsta = -1;
      ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_SOLVE_DUAL, &dual), 0);
      ASSERT_EQ(dual, 1);
      ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
      EXPECT_EQ(solsta, c.solsta);
      EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_INTPNT_SOLUTION_STATUS], c.solsta);
    }
}

// The concurrent optimizer's interior point wins on perold (the work of
// the deterministic mode decides) and its solution's basis is identified:
// that identification belongs to the interior point's run, so the float
// precision item is the one the losing simplex members left as they
// ended, here double-double (extended precision) where the platform has it.
TEST_F(LoOptimize, ConcurrentLosersFloatPrecisionOutlastsTheBasisIdentification)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/perold.mps.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_CONCURRENT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 3), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_CONCURRENT_DETERMINISTIC, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_PRECISION, ZLM_SIM_PRECISION_EXTENDED), 0);
  task->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION] = -1;
  ASSERT_EQ(ZLM_optimize(task), 0);
  ZLMint32t winner = -1, solsta = -1;
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_CONCURRENT_WINNING_OPTIMIZER, &winner), 0);
  ASSERT_EQ(winner, ZLM_OPTIMIZER_INTPNT);
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_BAS, &solsta), 0);
  EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
  EXPECT_GT(task->dinf[ZLM_DINF_BI_TIME], 0.0);
  EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION],
            ddnum_hasfma(task->sys) ? 128 : 64);
}

// The primal-dual simplex writes a basic solution alone.
// With one thread the concurrent optimizer's only member is the interior
// point, run on the root's problem that it only reads: its basis
// identification takes that problem over instead of a new copy and must
// give the basis, the point and the work of the interior point alone,
// which identifies from a fresh copy. The primal form keeps the chain at
// the root level, reduced by presolve or not.
TEST_F(LoOptimize, ConcurrentBasisIdentificationMatchesTheInteriorPointAlone)
{
  struct Basic {
    std::vector<ZLMint32t> skc, skx;
    std::vector<double> xx, y;
    ZLMint64t cleanup = -1;
  };
  const auto solve = [&](const std::string &path, ZLMint32t optimizer, ZLMint32t presolve,
                         Basic &out) {
    ASSERT_EQ(ZLM_deletetask(&task), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_PRIMAL), 0);
    ASSERT_EQ(ZLM_optimize(task), 0);
    ZLMint32t solsta = -1, m = 0, n = 0;
    ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_BAS, &solsta), 0);
    ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
    ASSERT_EQ(ZLM_getnumcon(task, &m), 0);
    ASSERT_EQ(ZLM_getnumvar(task, &n), 0);
    out.skc.resize(m);
    out.skx.resize(n);
    out.xx.resize(n);
    out.y.resize(m);
    ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, out.skc.data()), 0);
    ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, out.skx.data()), 0);
    ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_BAS, out.xx.data()), 0);
    ASSERT_EQ(ZLM_gety(task, ZLM_SOL_BAS, out.y.data()), 0);
    ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_BI_CLEAN_ITER, &out.cleanup), 0);
  };
  for (const char *name : {"afiro", "sc50a", "adlittle"})
    for (ZLMint32t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
      SCOPED_TRACE(std::string(name) + (presolve == ZLM_PRESOLVE_MODE_ON ? ", presolve" : ""));
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + name + ".mps.gz";
      Basic alone, concurrent;
      solve(path, ZLM_OPTIMIZER_INTPNT, presolve, alone);
      solve(path, ZLM_OPTIMIZER_CONCURRENT, presolve, concurrent);
      EXPECT_EQ(concurrent.skc, alone.skc);
      EXPECT_EQ(concurrent.skx, alone.skx);
      EXPECT_EQ(concurrent.xx, alone.xx);
      EXPECT_EQ(concurrent.y, alone.y);
      EXPECT_EQ(concurrent.cleanup, alone.cleanup);
    }
}

TEST_F(LoOptimize, PrimalDualSimplexWritesTheBasicSolutionAlone)
{
  load(production());
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX), 0);
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  ZLMint32t defined = 1;
  ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITR, &defined), 0);
  EXPECT_EQ(defined, 0);
  ZLMint32t solsta = -1;
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_BAS, &solsta), 0);
  EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
}

}  // namespace

namespace {

ZLMint32t stopatfirstiteration(ZLMtask_t, void *handle, ZLMint32t code, const ZLMrealt *,
                               const ZLMint32t *, const ZLMint64t *)
{
  auto *seen = static_cast<std::vector<ZLMint32t> *>(handle);
  seen->push_back(code);
  return code == ZLM_CALLBACK_INTPNT ? 1 : 0;
}

TEST_F(LoOptimize, UserStopKeepsTheLastInteriorPoint)
{
  load(production());
  std::vector<ZLMint32t> seen;
  ASSERT_EQ(ZLM_putcallbackfunc(task, stopatfirstiteration, &seen), 0);
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_TRM_USER_CALLBACK);
  ZLMint32t defined = 0, solsta = -1;
  ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITR, &defined), 0);
  EXPECT_NE(defined, 0);
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
  EXPECT_EQ(solsta, ZLM_SOL_STA_UNKNOWN);
  auto count = [&](ZLMint32t code) { return std::count(seen.begin(), seen.end(), code); };
  EXPECT_EQ(count(ZLM_CALLBACK_INTPNT), 1);
  EXPECT_EQ(count(ZLM_CALLBACK_BEGIN_INTPNT), 1);
  EXPECT_EQ(count(ZLM_CALLBACK_END_INTPNT), 1);
}

}  // namespace

namespace {

ZLMint32t stopatonce(ZLMtask_t, void *, ZLMint32t, const ZLMrealt *, const ZLMint32t *,
                     const ZLMint64t *)
{
  return 1;
}

// A stop asked before the optimizer iterates (at the interior-point begin
// code) is not lost: the run ends with it and no interior solution.
TEST_F(LoOptimize, UserStopBeforeTheIterationsLeavesNoSolution)
{
  load(production());
  ASSERT_EQ(ZLM_putcallbackfunc(task, stopatonce, nullptr), 0);
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_TRM_USER_CALLBACK);
  ZLMint32t defined = 1;
  ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITR, &defined), 0);
  EXPECT_EQ(defined, 0);
}

}  // namespace

namespace {

// Small shapes at the edges of the interior-point form: no rows, no
// columns, only free columns (the cone and its head), fixed columns and
// rows, and columns without entries.
TEST_F(LoOptimize, EdgeShapesAreSolved)
{
  const struct {
    const char *what;
    Lp lp;
  } cases[] = {
      {"empty task", {ZLM_OBJECTIVE_SENSE_MINIMIZE, {}, {}, 2.0}},
      {"columns without rows",
       {ZLM_OBJECTIVE_SENSE_MINIMIZE, {{ZLM_BK_LO, 1, kInf, 2}, {ZLM_BK_RA, -1, 3, -1}}, {}}},
      {"free columns only",
       {ZLM_OBJECTIVE_SENSE_MINIMIZE,
        {{ZLM_BK_FR, -kInf, kInf, 1}, {ZLM_BK_FR, -kInf, kInf, 0}},
        {{ZLM_BK_FX, 3, 3, {1, 1}}, {ZLM_BK_FX, 1, 1, {1, -1}}}}},
      {"fixed column and fixed row",
       {ZLM_OBJECTIVE_SENSE_MAXIMIZE,
        {{ZLM_BK_FX, 2, 2, 1}, {ZLM_BK_LO, 0, kInf, -1}},
        {{ZLM_BK_FX, 5, 5, {1, 1}}}}},
      {"free row only",
       {ZLM_OBJECTIVE_SENSE_MINIMIZE, {{ZLM_BK_LO, 0, kInf, 1}}, {{ZLM_BK_FR, -kInf, kInf, {1}}}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    double pobj = 0;
    expectoptimal(c.lp, &pobj);
  }
}

// Parallel columns x1, x2, x3 (multiples of (1, 2) with cost ratios 1, 3
// and 5, boxed, boxed and bounded above by 0) are the consecutive pieces of
// one convex piecewise-linear column, which the LO problem holds as a
// chain (scaled to one common column) when presolve keeps them. Every
// optimizer, with presolve on and off, must give the optimum of the task
// as it stands: with w at cost 4 the chain stops at x1 = 2, x2 = 1.5
// (objective 20); with w at cost 6 it goes on into x3 = −2 (objective
// 22.4).
TEST_F(LoOptimize, ChainsOfParallelColumnsSolveAsTheTaskStands)
{
  const auto chainlp = [](double wcost) {
    return Lp{ZLM_OBJECTIVE_SENSE_MINIMIZE,
              {{ZLM_BK_LO, 0, kInf, wcost},
               {ZLM_BK_UP, -kInf, 0, -5},
               {ZLM_BK_LO, 0, kInf, 0.1},
               {ZLM_BK_RA, 0, 1.5, 6},
               {ZLM_BK_RA, 0, 2, 1}},
              {{ZLM_BK_FX, 7, 7, {1, -1, 0, 2, 1}}, {ZLM_BK_FX, 0, 0, {0, -2, -1, 4, 2}}}};
  };
  const struct {
    double wcost, obj, x3;
  } lps[] = {{4.0, 20.0, 0.0}, {6.0, 22.4, -2.0}};
  const ZLMint32t optimizers[] = {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX,
                                  ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX, ZLM_OPTIMIZER_INTPNT};
  for (const auto &t : lps)
    for (ZLMint32t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON})
      for (ZLMint32t opt : optimizers) {
        SCOPED_TRACE(testing::Message()
                     << "w cost " << t.wcost << " presolve " << presolve << " optimizer " << opt);
        const Lp lp = chainlp(t.wcost);
        ASSERT_EQ(ZLM_deletetask(&task), 0);
        ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
        load(lp);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), 0);
        ASSERT_EQ(ZLM_optimize(task), 0);
        const Point p = get(lp, opt == ZLM_OPTIMIZER_INTPNT ? ZLM_SOL_ITR : ZLM_SOL_BAS);
        ASSERT_EQ(p.solsta, ZLM_SOL_STA_OPTIMAL);
        double pobj = 0, dobj = 0;
        EXPECT_LT(primalcheck(lp, p, 1.0, &pobj), 1e-6);
        EXPECT_LT(dualcheck(lp, p, 1.0, &dobj), 1e-6);
        EXPECT_NEAR(pobj, t.obj, 1e-6);
        EXPECT_NEAR(dobj, t.obj, 1e-6);
        EXPECT_NEAR(p.xx[1], t.x3, 1e-6);
        EXPECT_NEAR(p.xx[4], 2.0, 1e-6);
      }
}

// Seeded random problems made of groups of parallel boxed columns (each a
// multiple, of either sign, of its group's column, with its own cost and
// bounds; multiples and bounds that chain scales do not divide exactly),
// with equality rows met by a planted point and a few rows
// bounded above: every optimizer solves an LO problem that holds the
// groups as chains, each answer must pass the checks of the task as it
// stands (the chain scales undone), and the simplex optimizers must reach
// the objective of the interior point, with presolve on and off.
TEST_F(LoOptimize, ChainsOfRandomParallelColumnsKeepTheOptimum)
{
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    uint64_t state = 0x9E3779B97F4A7C15ull * (seed + 1);
    const auto next = [&]() {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      return static_cast<double>(state % 1000003) / 1000003.0;
    };
    const int32_t m = 5, groups = 4, members = 3;
    Lp lp{ZLM_OBJECTIVE_SENSE_MINIMIZE, {}, {}};
    std::vector<std::vector<double>> cols;
    std::vector<double> planted;
    for (int32_t g = 0; g < groups; ++g) {
      std::vector<double> base(m);
      for (double &a : base) a = std::floor(7.0 * next()) - 3.0;
      base[g % m] = 1.0 + std::floor(3.0 * next());
      const double factors[] = {0.3, 1.0, 0.7, -1.3, 3.0, -0.6};
      for (int32_t k = 0; k < members; ++k) {
        const double f = factors[static_cast<int32_t>(6.0 * next()) % 6];
        std::vector<double> a(base);
        for (double &v : a) v *= f;
        cols.push_back(a);
        const double l = std::floor(40.0 * next()) / 10.0 - 2.0,
                     u = l + 0.9 + std::floor(40.0 * next()) / 10.0;
        lp.vars.push_back({ZLM_BK_RA, l, u, std::floor(20.0 * next()) - 10.0});
        planted.push_back(l + (u - l) * next());
      }
    }
    for (int32_t i = 0; i < m; ++i) {
      Row r{ZLM_BK_FX, 0, 0, {}};
      double ax = 0.0;
      for (size_t j = 0; j < cols.size(); ++j) {
        r.a.push_back(cols[j][i]);
        ax += cols[j][i] * planted[j];
      }
      if (i >= 3) {
        r.bk = ZLM_BK_UP;
        r.bl = -kInf;
        r.bu = ax + 1.0;
      } else {
        r.bl = r.bu = ax;
      }
      lp.rows.push_back(r);
    }
    for (ZLMint32t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
      double ref = 0.0;
      for (ZLMint32t opt : {ZLM_OPTIMIZER_INTPNT, ZLM_OPTIMIZER_DUAL_SIMPLEX,
                            ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX}) {
        SCOPED_TRACE(testing::Message()
                     << "seed " << seed << " presolve " << presolve << " optimizer " << opt);
        ASSERT_EQ(ZLM_deletetask(&task), 0);
        ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
        load(lp);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), 0);
        ASSERT_EQ(ZLM_optimize(task), 0);
        const Point p = get(lp, opt == ZLM_OPTIMIZER_INTPNT ? ZLM_SOL_ITR : ZLM_SOL_BAS);
        ASSERT_EQ(p.solsta, ZLM_SOL_STA_OPTIMAL);
        double pobj = 0, dobj = 0;
        EXPECT_LT(primalcheck(lp, p, 1.0, &pobj), 1e-6);
        EXPECT_LT(dualcheck(lp, p, 1.0, &dobj), 1e-6);
        if (opt == ZLM_OPTIMIZER_INTPNT) {
          ref = pobj;
          continue;
        }
        EXPECT_NEAR(pobj, ref, 1e-6 * (1.0 + std::fabs(ref)));
        // A column of the basis's bound statuses sits exactly on its bound,
        // with presolve too: neither the chain scales nor the split of the
        // columns that presolve merged may move it by a rounding (seed 4
        // with presolve has such a merged pair).
        std::vector<ZLMint32t> skx(lp.vars.size());
        ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
        for (size_t j = 0; j < lp.vars.size(); ++j) {
          if (skx[j] == ZLM_SK_LOW) EXPECT_EQ(p.xx[j], lp.vars[j].bl) << "column " << j;
          if (skx[j] == ZLM_SK_UPR) EXPECT_EQ(p.xx[j], lp.vars[j].bu) << "column " << j;
        }
      }
    }
  }
}

// The engine's settings of the simplex run from the task's parameters,
// read back as the engine's table and as the knobs the engine derives
// from it.
simtask_settings runsettings(zlmtaskt *task, int32_t silent, int32_t primal)
{
  simtask engine(task->sys, nullptr, nullptr, nullptr);
  EXPECT_EQ(lo_simplex_putsettings(task, silent, primal, 1.0, &engine), ZLM_RES_OK);
  simtask_settings set = engine.settings;
  simtask_settings_engine(set);
  return set;
}

TEST_F(LoOptimize, SimplexSettingsFollowTheTaskParameters)
{
  const struct {
    ZLMint32t degen;
    int32_t stallstrategy;
  } cases[] = {{ZLM_SIM_DEGEN_NONE, 1},
               {ZLM_SIM_DEGEN_FREE, 0},
               {ZLM_SIM_DEGEN_AGGRESSIVE, 0},
               {ZLM_SIM_DEGEN_MODERATE, 0},
               {ZLM_SIM_DEGEN_MINIMUM, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.degen);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_DEGEN, c.degen), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_SEED, 777 + c.degen), 0);
    for (int32_t primal : {0, 1}) {
      const simtask_settings set = runsettings(task, 0, primal);
      EXPECT_EQ(set.ipar[SIM_IPAR_STALLSTRATEGY], c.stallstrategy);
      EXPECT_EQ(set.lpar[SIM_LPAR_RANDOMSEED], 777 + c.degen);
      EXPECT_EQ(set.ipar[SIM_IPAR_OPTIMIZER], primal ? 2 : 1);
      EXPECT_EQ(set.algorithm, primal ? SIM_ALG_PRIMAL : SIM_ALG_DUAL);
    }
  }
  // Bound propagation is skipped only without presolve; the log reaches
  // the engine from level 2 on unless the run is silent, its internal
  // view from level 5 on.
  const simtask_settings dflt{};
  EXPECT_EQ(runsettings(task, 0, 0).ipar[SIM_IPAR_SKIP_BOUNDPROPAGATION],
            dflt.ipar[SIM_IPAR_SKIP_BOUNDPROPAGATION]);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  EXPECT_EQ(runsettings(task, 0, 0).ipar[SIM_IPAR_SKIP_BOUNDPROPAGATION], 1);
  const struct {
    ZLMint32t log, logsim;
    int32_t silent, debuglog, internalview;
  } logs[] = {
      {10, 1, 0, 0, 0}, {10, 2, 0, 2, 0}, {4, 10, 0, 4, 0}, {10, 5, 0, 5, 1}, {10, 5, 1, 0, 0}};
  for (const auto &c : logs) {
    SCOPED_TRACE(testing::Message() << c.log << " " << c.logsim << " " << c.silent);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, c.log), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_SIM, c.logsim), 0);
    const simtask_settings set = runsettings(task, c.silent, 0);
    EXPECT_EQ(set.ipar[SIM_IPAR_SIMDEBUG_LOG], c.debuglog);
    EXPECT_EQ(set.ipar[SIM_IPAR_INTERNALVIEW],
              c.internalview ? 1 : dflt.ipar[SIM_IPAR_INTERNALVIEW]);
  }
}

// The engine's pricing, sprint, progress and tolerance settings from the
// task's parameters; a case names the parameters it sets (the others keep
// their defaults) and the engine settings it expects. -1 in an expected
// field: the engine's default stays. The loops' tolerances are raised to
// the precision's power, the check tolerance (the larger basis tolerance)
// and the ray, infeasibility and complementarity tolerances stay.
TEST_F(LoOptimize, SimplexEngineSettingsTable)
{
  const simtask_settings engine{};
  const struct {
    const char *name;
    ZLMint32t dualsel, crash, precision;
    double logticks, aliveticks, tolx, tols, scaling;
    int32_t gradscore, sprint;
    int64_t logfreqticks, logfreqiter, alivefreq;
    double tolcheck, tolpsys;
  } cases[] = {
      {"defaults", ZLM_SIM_SELECTION_FREE, 90, ZLM_SIM_PRECISION_NORMAL, 1e11, 1e9, 1e-6, 1e-6, 1.0,
       0, -1, 100000000000, -1, 1000000000, 1e-6, 1e-9},
      {"full", ZLM_SIM_SELECTION_FULL, 0, ZLM_SIM_PRECISION_NORMAL, 0.0, 0.0, 1e-7, 1e-5, 1.0, 1, 1,
       -1, 1, -1, 1e-5, 1e-9},
      {"ase", ZLM_SIM_SELECTION_ASE, 3, ZLM_SIM_PRECISION_NORMAL, -1.0, 5e8, 1e-6, 1e-6, 1.0, 2, 2,
       0, -1, 500000000, 1e-6, 1e-9},
      {"devex", ZLM_SIM_SELECTION_DEVEX, 1, ZLM_SIM_PRECISION_NORMAL, 7.9, -1.0, 1e-6, 1e-6, 1.0, 2,
       -1, 7, -1, -1, 1e-6, 1e-9},
      {"se", ZLM_SIM_SELECTION_SE, 7, ZLM_SIM_PRECISION_NORMAL, 1e30, 1e30, 1e-6, 1e-6, 1.0, 2, 2,
       INT64_MAX, -1, INT64_MAX, 1e-6, 1e-9},
      {"partial", ZLM_SIM_SELECTION_PARTIAL, 4, ZLM_SIM_PRECISION_NORMAL, 1e11, 1e9, 1e-6, 1e-6,
       1.0, 1, 1, 100000000000, -1, 1000000000, 1e-6, 1e-9},
      {"extended", ZLM_SIM_SELECTION_FREE, 90, ZLM_SIM_PRECISION_EXTENDED, 1e11, 1e9, 1e-6, 1e-6,
       2.0, 0, -1, 100000000000, -1, 1000000000, 1e-6, 1e-18},
      {"extended at power 1.5", ZLM_SIM_SELECTION_FREE, 90, ZLM_SIM_PRECISION_EXTENDED, 1e11, 1e9,
       1e-4, 1e-6, 1.5, 0, -1, 100000000000, -1, 1000000000, 1e-4, std::pow(1e-9, 1.5)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_DUAL_SELECTION, c.dualsel), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_DUAL_CRASH, c.crash), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_PRECISION, c.precision), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_LOG_SIM_FREQ_TICKS, c.logticks), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_HEARTBEAT_SIM_FREQ_TICKS, c.aliveticks), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_BASIS_TOL_X, c.tolx), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_BASIS_TOL_S, c.tols), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_SIM_PRECISION_SCALING_EXTENDED,
                              c.precision == ZLM_SIM_PRECISION_EXTENDED ? c.scaling : 2.0),
              0);
    const simtask_settings set = runsettings(task, 0, 0);
    const auto or_engine = [](int64_t want, int64_t dflt) { return want < 0 ? dflt : want; };
    EXPECT_EQ(set.ipar[SIM_IPAR_DUALGRADSCORE], c.gradscore);
    EXPECT_EQ(set.ipar[SIM_IPAR_SPARSESPRINT],
              or_engine(c.sprint, engine.ipar[SIM_IPAR_SPARSESPRINT]));
    EXPECT_EQ(set.lpar[SIM_LPAR_PROGRESSLOG_FREQ_TICKS],
              or_engine(c.logfreqticks, engine.lpar[SIM_LPAR_PROGRESSLOG_FREQ_TICKS]));
    EXPECT_EQ(set.lpar[SIM_LPAR_PROGRESSLOG_FREQ_ITER],
              or_engine(c.logfreqiter, engine.lpar[SIM_LPAR_PROGRESSLOG_FREQ_ITER]));
    EXPECT_EQ(set.lpar[SIM_LPAR_PROGRESSALIVE_FREQ_TICKS],
              or_engine(c.alivefreq, engine.lpar[SIM_LPAR_PROGRESSALIVE_FREQ_TICKS]));
    EXPECT_DOUBLE_EQ(set.tol_check, c.tolcheck);
    EXPECT_DOUBLE_EQ(set.tol_x, c.tolpsys);
    EXPECT_DOUBLE_EQ(set.tol_s, c.tolpsys);
    EXPECT_EQ(set.dpar[SIM_DPAR_TOL_COMP], engine.dpar[SIM_DPAR_TOL_COMP]);
    EXPECT_EQ(set.dpar[SIM_DPAR_TOL_X_RAY], engine.dpar[SIM_DPAR_TOL_X_RAY]);
  }
}

// The objective cuts reach the dual simplex in the problem's own terms:
// min x1 + 2 x2 + 5 (optimum 9) and its negation max -x1 - 2 x2 - 5
// (optimum -9) over x1 + x2 >= 3, x1 - x2 <= 1, x >= 0. A cut that every
// feasible point violates ends the run with the objective-range code; a
// cut beyond the optimum, or the cut of the other side, changes nothing.
TEST_F(LoOptimize, ObjectiveCutsEndTheDualSimplex)
{
  const struct {
    ZLMint32t sense;
    double lower, upper;
    ZLMrescodee trm;
  } cases[] = {
      {ZLM_OBJECTIVE_SENSE_MINIMIZE, -kInf, 8.0, ZLM_RES_TRM_OBJECTIVE_RANGE},
      {ZLM_OBJECTIVE_SENSE_MINIMIZE, -kInf, 10.0, ZLM_RES_OK},
      {ZLM_OBJECTIVE_SENSE_MINIMIZE, 10.0, kInf, ZLM_RES_OK},
      {ZLM_OBJECTIVE_SENSE_MAXIMIZE, -8.0, kInf, ZLM_RES_TRM_OBJECTIVE_RANGE},
      {ZLM_OBJECTIVE_SENSE_MAXIMIZE, -10.0, kInf, ZLM_RES_OK},
      {ZLM_OBJECTIVE_SENSE_MAXIMIZE, -kInf, -10.0, ZLM_RES_OK},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.sense << " " << c.lower << " " << c.upper);
    const double s = c.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
    const Lp lp{c.sense,
                {{ZLM_BK_LO, 0.0, kInf, s * 1.0}, {ZLM_BK_LO, 0.0, kInf, s * 2.0}},
                {{ZLM_BK_LO, 3.0, kInf, {1.0, 1.0}}, {ZLM_BK_UP, -kInf, 1.0, {1.0, -1.0}}},
                s * 5.0};
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    load(lp);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_LOWER_OBJ_CUT, c.lower), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_UPPER_OBJ_CUT, c.upper), 0);
    ZLMrescodee trm = ZLM_RES_ERR_UNKNOWN;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(trm, c.trm);
    if (c.trm != ZLM_RES_OK) continue;
    ZLMint32t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_BAS, &solsta), 0);
    EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
    double pobj = 0.0;
    ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_BAS, &pobj), 0);
    EXPECT_NEAR(pobj, s * 9.0, 1e-9);
  }
}

// The hot-started driver's presolve path keeps the condition estimate of
// the simplex's final basis: max x1 + x2 over 2 x1 + x2 <= 4, x1 + 3 x2 <= 6, x >= 0 ends on
// B = [2 1; 1 3], whose 1-norm condition is 4 * 4/5 (the estimate is the
// engine's, on its own problem: without scaling that is the task's). The
// direct path leaves the item alone.
TEST_F(LoOptimize, PresolvePathKeepsTheBasisCondition)
{
  const Lp lp{ZLM_OBJECTIVE_SENSE_MAXIMIZE,
              {{ZLM_BK_LO, 0.0, kInf, 1.0}, {ZLM_BK_LO, 0.0, kInf, 1.0}},
              {{ZLM_BK_UP, -kInf, 4.0, {2.0, 1.0}}, {ZLM_BK_UP, -kInf, 6.0, {1.0, 3.0}}}};
  for (const ZLMint32t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
    for (const ZLMint32t opt : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX}) {
      SCOPED_TRACE(testing::Message() << presolve << " " << opt);
      ZLM_deletetask(&task);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      load(lp);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_SCALING, ZLM_SCALING_NONE), 0);
      // The first run leaves the basic solution the hot-started driver
      // starts from in the second.
      ZLMrescodee trm = ZLM_RES_ERR_UNKNOWN;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      ASSERT_EQ(trm, ZLM_RES_OK);
      task->dinfprivate[ZOLMA_PDINF_SIMPLEX_BASISCONDITION] = -7.0;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      ASSERT_EQ(trm, ZLM_RES_OK);
      ZLMint32t solsta = -1;
      ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_BAS, &solsta), 0);
      ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
      const double cond = task->dinfprivate[ZOLMA_PDINF_SIMPLEX_BASISCONDITION];
      if (presolve == ZLM_PRESOLVE_MODE_ON)
        EXPECT_NEAR(cond, 3.2, 1e-9);
      else
        EXPECT_EQ(cond, -7.0);
    }
  }
}

TEST(LoStatusKeys, EveryKeyMapsBackToItself)
{
  const ZLMint32t keys[] = {ZLM_SK_UNK, ZLM_SK_BAS, ZLM_SK_SUPBAS, ZLM_SK_LOW,
                            ZLM_SK_UPR, ZLM_SK_FIX, ZLM_SK_INF};
  std::vector<int32_t> status(7), back(7);
  lo_sk_to_status(nullptr, 7, keys, status.data());
  lo_status_to_sk(nullptr, 7, status.data(), back.data());
  EXPECT_EQ(status, (std::vector<int32_t>{0, 1, 5, 2, 3, 4, 6}));
  for (int k = 0; k < 7; ++k) EXPECT_EQ(back[k], keys[k]);
}

TEST(LoScaling, RowAndColumnScalesOfTheInteriorPointForm)
{
  loproblem p;
  // Column 0: entries 4 (row 0) and 16 (row 1); column 1: a singleton 100
  // in row 2; column 2: empty; column 3: boxed, entries 0.01 and 0.04.
  p.m = 3;
  p.n = 4;
  p.colptr = {0, 2, 3, 3, 5};
  p.sub = {0, 1, 2, 0, 1};
  p.val = {4, -16, 100, 0.01, 0.04};
  p.bl = {0, 0, 0, -1};
  p.bu = {INFINITY, INFINITY, INFINITY, 2};
  std::vector<double> r, s;
  lo_scale(p, LO_SCALE_INTPNT, false, r, s);
  EXPECT_DOUBLE_EQ(r[0], 0.5);
  EXPECT_DOUBLE_EQ(r[1], 0.25);
  EXPECT_DOUBLE_EQ(r[2], 1.0);  // only a singleton column meets row 2
  EXPECT_DOUBLE_EQ(s[0], 0.5);  // largest scaled entry 16·0.25 = 4
  EXPECT_DOUBLE_EQ(s[1], 0.1);
  EXPECT_DOUBLE_EQ(s[2], 1.0);
  EXPECT_DOUBLE_EQ(s[3], 1.0);  // two finite bounds: the pass starts from 1
  // The basis-identification variant starts every column at 0: the boxed
  // column's largest scaled entry 0.04·0.25 decides.
  lo_scale(p, LO_SCALE_BI, false, r, s);
  EXPECT_DOUBLE_EQ(r[1], 0.25);
  EXPECT_DOUBLE_EQ(s[0], 0.5);
  EXPECT_DOUBLE_EQ(s[3], 10.0);
  lo_scale(p, LO_SCALE_INTPNT, true, r, s);
  for (double v : r) EXPECT_EQ(v, 1.0);
  for (double v : s) EXPECT_EQ(v, 1.0);
}

}  // namespace

namespace {

// Write-back of the rows: a free row comes back basic with zero duals, an
// equality row splits its dual into its two sides, and every key is one
// the interior solution may carry.
TEST_F(LoOptimize, RowStatusesAndDualsOfTheWriteBack)
{
  const Lp lp = mixed();
  load(lp);
  ASSERT_EQ(ZLM_optimize(task), 0);
  const Point p = get(lp);
  std::vector<ZLMint32t> skc(lp.rows.size()), skx(lp.vars.size());
  ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_ITR, skc.data()), 0);
  ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_ITR, skx.data()), 0);
  EXPECT_EQ(skc[2], ZLM_SK_BAS);  // the free row
  EXPECT_EQ(p.slc[2], 0.0);
  EXPECT_EQ(p.suc[2], 0.0);
  EXPECT_EQ(p.y[2], 0.0);
  EXPECT_EQ(p.slc[0], std::fmax(p.y[0], 0.0));  // the equality row
  EXPECT_EQ(p.suc[0], std::fmax(-p.y[0], 0.0));
  for (ZLMint32t k : skc) EXPECT_NE(k, ZLM_SK_UNK);
  EXPECT_EQ(skx[4], ZLM_SK_SUPBAS);  // a free column is interior
}

}  // namespace

namespace {

// The basis-identification problem of a presolved problem: a unit singleton
// column of zero cost serves as its row's slack, a row without one gets an
// artificial column fixed at 0, and every slack reads ±1 after scaling.
TEST_F(LoOptimize, BasisIdentificationProblemHasAUnitSlackPerRow)
{
  lolevelt level;
  level.plo = presolvedlo_create(task->sys, task->bufa, task->bufb, task->math, 2, 3, 8);
  ASSERT_NE(level.plo, nullptr);
  ASSERT_EQ(presolvedlo_appendrhs(level.plo, 4.0), 0);
  ASSERT_EQ(presolvedlo_appendrhs(level.plo, 9.0), 0);
  const int32_t s0[] = {0, 1}, s1[] = {0, 1}, s2[] = {0};
  const double v0[] = {2.0, 3.0}, v1[] = {8.0, 1.0}, v2[] = {-1.0};
  ASSERT_EQ(presolvedlo_appendcol(level.plo, 1.0, 2, s0, v0, 0.0, 5.0), 0);
  ASSERT_EQ(presolvedlo_appendcol(level.plo, 2.0, 2, s1, v1, 0.0, 1e300), 0);
  ASSERT_EQ(presolvedlo_appendcol(level.plo, 0.0, 1, s2, v2, 0.0, 7.0), 0);
  for (int32_t slot : {PRESOLVEDLO_IPAR_DUALIZE, PRESOLVEDLO_IPAR_FOLDING})
    presolvedlo_putipar(level.plo, slot, 1);
  presolvedlo_putipar(level.plo, PRESOLVEDLO_IPAR_MAX_NUM_REDUCTIONS, 0);
  ASSERT_EQ(presolvedlo_run(level.plo), 0);

  lodata *lo = nullptr;
  int32_t nart = -1;
  std::vector<double> r, s;
  ASSERT_EQ(lo_bi_makelodata(task, level, &lo, &nart, r, s), 0);
  ASSERT_NE(lo, nullptr);
  EXPECT_EQ(nart, 1);
  EXPECT_EQ(lo->numcon, 2);
  EXPECT_EQ(lo->numvar, 4);
  EXPECT_EQ(lo->slackcol[0], 2);
  EXPECT_EQ(lo->slackcol[1], 3);
  // Rows: 1/√(largest entry of the columns with two entries).
  EXPECT_DOUBLE_EQ(r[0], 1.0 / std::sqrt(8.0));
  EXPECT_DOUBLE_EQ(r[1], 1.0 / std::sqrt(3.0));
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t k = lo->slackcol[i];
    ASSERT_EQ(lo->acolnz[k], 1);
    EXPECT_DOUBLE_EQ(std::fabs(lo->acolval[lo->acolptr[k]]), 1.0);
    EXPECT_DOUBLE_EQ(lo->b[i], r[i] * (i == 0 ? 4.0 : 9.0));
  }
  EXPECT_EQ(lo->blx[3], 0.0);
  EXPECT_EQ(lo->bux[3], 0.0);
  EXPECT_DOUBLE_EQ(lo->bux[2], 7.0 / s[2]);
  // The record is held by columns only; the row-wise copy made from it on
  // request holds the same entries.
  EXPECT_EQ(lo->arownz, nullptr);
  EXPECT_EQ(lo->arowsub, nullptr);
  ASSERT_TRUE(lodata_buildrows(lo));
  int64_t total = 0;
  for (int32_t i = 0; i < 2; ++i) total += lo->arownz[i];
  EXPECT_EQ(total, 6);
  EXPECT_DOUBLE_EQ(lo->arowval[lo->arowptr[1]], r[1] * 3.0 * s[0]);
  lodata_free(&lo);
}

}  // namespace

namespace {

// The natural slack of a row, which the basis-identification problem and
// the primal-dual simplex's starting basis take: the first zero-cost unit
// singleton column of the row; a tiny cost, a coefficient off by more than
// 1e-6 or a second entry rules a column out, and its bounds do not count.
TEST(LoNaturalSlacks, FirstZeroCostUnitSingletonOfEachRow)
{
  loproblem p;
  p.m = 5;
  p.n = 7;
  p.c = {1e-12, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  p.colptr = {0, 1, 2, 3, 4, 5, 7, 8};
  p.sub = {0, 0, 1, 2, 2, 3, 4, 4};
  p.val = {1.0, -1.0, 1.0 + 2e-6, 1.0, 1.0, 1.0, 1.0, 1.0 - 5e-7};
  p.bl = {0.0, 0.0, 0.0, 3.0, 0.0, 0.0, 0.0};
  p.bu = {1.0, 1.0, 1.0, 3.0, 1.0, 1.0, 1.0};
  EXPECT_EQ(lo_naturalslacks(p), (std::vector<int32_t>{1, -1, 3, -1, 6}));
}

}  // namespace

namespace {

// The classification of an interior point for basis identification, one
// column per bound pattern, then the same point read as a certificate.
TEST_F(LoOptimize, InteriorPointClassificationByTheBasisTolerances)
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  lodata *lo = lodata_create(task->sys, 1, 6, 6);
  ASSERT_NE(lo, nullptr);
  lo->numcon = 1;
  lo->numvar = 6;
  const double blx[6] = {-inf, 0.0, -inf, 0.0, 2.0, 0.0}, bux[6] = {inf, inf, 5.0, 10.0, 2.0, 0.0};
  for (int32_t j = 0; j < 6; ++j) {
    lo->blx[j] = blx[j];
    lo->bux[j] = bux[j];
    lo->acolnz[j] = 1;
    lo->acolptr[j] = j;
    lo->acolsub[j] = 0;
    lo->acolval[j] = j == 5 ? -1.0 : 1.0;
  }
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_BASIS_TOL_X, 1e-8), 0);
  // free, lower only reported basic, upper only reported basic, boxed just
  // above its lower bound with a large lower dual, fixed.
  const double x[5] = {3.0, 4.0, 1.0, 1e-9, 2.0}, y[1] = {4.0};
  const double sl[5] = {0.0, 0.0, 0.0, 1e-4, 3.0}, su[5] = {0.0, 0.0, 0.0, 0.0, 1.0};
  const int32_t act[5] = {LO_ACT_STA_ON_LOW, LO_ACT_STA_BASIC, LO_ACT_STA_BASIC,
                          LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_FIXED};
  const std::vector<double> r = {2.0}, s(6, 1.0);
  lobiclass out;
  ASSERT_EQ(lo_bi_classify(task, 1, 5, LO_SOL_STA_OPTIMAL, x, y, sl, su, act, 1, r, s, *lo, out),
            0);
  EXPECT_EQ(out.varact,
            (std::vector<int32_t>{LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_PRIMAL_INTERIOR,
                                  LO_ACT_STA_BASIC, LO_ACT_STA_ON_LOW, LO_ACT_STA_FIXED,
                                  LO_ACT_STA_FIXED}));
  EXPECT_EQ(out.conact[0], LO_ACT_STA_FIXED);
  EXPECT_EQ(out.y[0], 2.0);
  EXPECT_EQ(out.x[0], 3.0);
  EXPECT_EQ(out.x[3], 0.0);
  EXPECT_EQ(out.sl[3], 1e-4);
  EXPECT_EQ(out.sl[4], 2.0);
  // The artificial slack (coefficient −1) takes the reduced cost y'.
  EXPECT_EQ(out.sl[5], 2.0);
  EXPECT_EQ(out.su[5], 0.0);

  // As a certificate every finite bound is 0: the boxed column is fixed.
  ASSERT_EQ(
      lo_bi_classify(task, 1, 5, LO_SOL_STA_PRIM_INFEAS_CER, x, y, sl, su, act, 1, r, s, *lo, out),
      0);
  EXPECT_EQ(out.solsta, LO_SOL_STA_PRIM_INFEAS_CER);
  EXPECT_EQ(out.varact[3], LO_ACT_STA_FIXED);
  EXPECT_EQ(out.x[3], 0.0);
  EXPECT_EQ(out.sl[3], 1e-4);

  // The record of the optimal point: the point satisfies its problem
  // exactly, the basic column starts the basis list.
  ASSERT_EQ(lo_bi_classify(task, 1, 5, LO_SOL_STA_OPTIMAL, x, y, sl, su, act, 1, r, s, *lo, out),
            0);
  lo->c[0] = lo->c[1] = lo->c[2] = lo->c[3] = lo->c[4] = lo->c[5] = 0.0;
  lo->b[0] = 0.0;
  lo->slackcol[0] = 5;
  std::unique_ptr<lobirec> rec;
  ASSERT_EQ(lo_bi_makerec(task, BI_KIND_PLAIN, 0, 1.0, *lo, nullptr, 0, &out.solsta, out.x.data(),
                          out.y.data(), out.sl.data(), out.su.data(), out.conact.data(),
                          out.varact.data(), rec),
            0);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->var_domain, (std::vector<int32_t>{4, 4, 4, 0, 2, 2}));
  EXPECT_EQ(rec->basis, (std::vector<int32_t>{2}));
  double ax = 0.0;
  for (int32_t j = 0; j < 6; ++j) {
    ax += lo->acolval[j] * out.x[j];
    EXPECT_DOUBLE_EQ(rec->c[j], lo->acolval[j] * out.y[0] + rec->d[j]) << j;
  }
  EXPECT_DOUBLE_EQ(rec->b[0], ax);
  EXPECT_NE(rec->lux, nullptr);
  rec.reset();

  // Crossed bounds prove infeasibility without a record.
  lo->blx[3] = 11.0;
  ASSERT_EQ(lo_bi_makerec(task, BI_KIND_PLAIN, 0, 1.0, *lo, nullptr, 0, &out.solsta, out.x.data(),
                          out.y.data(), out.sl.data(), out.su.data(), out.conact.data(),
                          out.varact.data(), rec),
            0);
  EXPECT_EQ(rec, nullptr);
  EXPECT_EQ(out.solsta, LO_SOL_STA_PRIM_INFEAS_CER);
  EXPECT_EQ(out.conact[0], LO_ACT_STA_BASIC);
  EXPECT_EQ(out.varact[3], LO_ACT_STA_ON_LOW);
  EXPECT_EQ(out.sl[3], 1.0);
  lodata_free(&lo);
}

}  // namespace

// The interior point's set-up reports what it chose: a column over every
// row among short ones stays out of the sparse factor as a dense column,
// and the factor's size and work are those of the rest (about the rows,
// where the long column's outer product would fill m²/2 entries).
TEST_F(LoOptimize, InteriorPointReportsTheDenseColumnsAndTheFactor)
{
  const ZLMint32t m = 300;
  Lp lp{ZLM_OBJECTIVE_SENSE_MINIMIZE, {}, {}};
  for (ZLMint32t j = 0; j <= m; ++j) lp.vars.push_back({ZLM_BK_LO, 0, kInf, 1.0 + j % 3});
  for (ZLMint32t i = 0; i < m; ++i) {
    Row r{ZLM_BK_FX, 2, 2, std::vector<double>(m + 1, 0.0)};
    r.a[i] = 1.0;
    if (i + 1 < m) r.a[i + 1] = 1.0;
    r.a[m] = 1.0;
    lp.rows.push_back(r);
  }
  load(lp);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  ZLMint32t dense = -1;
  ZLMint64t nz = -1;
  double flops = -1;
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_FACTOR_DIM_DENSE, &dense), 0);
  ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_INTPNT_FACTOR_NUM_NZ, &nz), 0);
  ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_INTPNT_FACTOR_NUM_FLOPS, &flops), 0);
  EXPECT_GE(dense, 1);
  EXPECT_GE(nz, m);
  EXPECT_LT(nz, 20 * static_cast<ZLMint64t>(m));
  EXPECT_GT(flops, 0.0);
}

namespace {

// The component code maps: each response as the driver returns it.
TEST_F(LoOptimize, PurificationAndFactorResponsesAsResponseCodes)
{
  const std::pair<int32_t, int32_t> purify[] = {
      {PURIFY_RES_OK, ZLM_RES_OK},
      {PURIFY_RES_MAX_ITER, ZLM_RES_TRM_MAX_ITERATIONS},
      {1, ZLM_RES_ERR_SIM_PRECISION_BOOSTING_IS_UNVAILABLE},
      {PURIFY_RES_SPACE, ZLM_RES_ERR_SPACE},
      {PURIFY_RES_INVALID, ZLM_RES_ERR_INTERNAL},
      {PURIFY_RES_SINGULAR, ZLM_RES_ERR_NUMERICAL_FAILURE},
      {6, ZLM_RES_ERR_NUMERICAL_FAILURE},
      {PURIFY_RES_UNSTABLE, ZLM_RES_ERR_NUMERICAL_FAILURE},
      {PURIFY_RES_STOPPED, ZLM_RES_TRM_USER_CALLBACK},
      {PURIFY_RES_TIME_LIMIT, ZLM_RES_TRM_MAX_TIME},
      {PURIFY_RES_TICK_LIMIT, ZLM_RES_TRM_MAX_TICKS},
  };
  for (const auto &[r, code] : purify) EXPECT_EQ(lo_purify_code(__LINE__, task, r), code) << r;
  EXPECT_EQ(lo_lux_code(task, 0), ZLM_RES_OK);
  EXPECT_EQ(lo_lux_code(task, 1), ZLM_RES_ERR_SPACE);
  // An allocation check reports only the first failure and only a real one.
  int32_t code = ZLM_RES_OK;
  const double block = 0.0;
  lo_checkalloc(__FILE__, __LINE__, task, 0, nullptr, &code);
  EXPECT_EQ(code, ZLM_RES_OK);
  lo_checkalloc(__FILE__, __LINE__, task, 4, &block, &code);
  EXPECT_EQ(code, ZLM_RES_OK);
  lo_checkalloc(__FILE__, __LINE__, task, 4, nullptr, &code);
  EXPECT_EQ(code, ZLM_RES_ERR_SPACE);
  code = ZLM_RES_TRM_MAX_TIME;
  lo_checkalloc(__FILE__, __LINE__, task, 4, nullptr, &code);
  EXPECT_EQ(code, ZLM_RES_TRM_MAX_TIME);
}

// A status of a dual form speaks of the task's problem: the feasibility
// statuses and the certificates exchange; the primal form's stay.
TEST_F(LoOptimize, SolutionStatusesOfTheLevelAndOfTheTask)
{
  const int32_t task_of[6] = {ZLM_SOL_STA_UNKNOWN,         ZLM_SOL_STA_OPTIMAL,
                              ZLM_SOL_STA_PRIM_FEAS,       ZLM_SOL_STA_DUAL_FEAS,
                              ZLM_SOL_STA_PRIM_INFEAS_CER, ZLM_SOL_STA_DUAL_INFEAS_CER};
  const int32_t dual_of[6] = {ZLM_SOL_STA_UNKNOWN,         ZLM_SOL_STA_OPTIMAL,
                              ZLM_SOL_STA_DUAL_FEAS,       ZLM_SOL_STA_PRIM_FEAS,
                              ZLM_SOL_STA_DUAL_INFEAS_CER, ZLM_SOL_STA_PRIM_INFEAS_CER};
  for (int32_t s = 0; s < 6; ++s) {
    const int32_t t = lo_losolsta_to_solsta(task, s);
    EXPECT_EQ(t, task_of[s]) << s;
    EXPECT_EQ(lo_solsta_dualmap(task, t, 0), t) << s;
    EXPECT_EQ(lo_solsta_dualmap(task, t, 1), dual_of[s]) << s;
  }
  losolt rec;
  ASSERT_EQ(losol_create(task, 2, 3, rec), ZLM_RES_OK);
  EXPECT_EQ(rec.status, LO_SOL_STA_UNKNOWN);
  EXPECT_EQ(rec.con_act_sta, std::vector<int32_t>(2, LO_ACT_STA_UNKNOWN));
  EXPECT_EQ(rec.var_act_sta, std::vector<int32_t>(3, LO_ACT_STA_UNKNOWN));
  EXPECT_EQ(rec.xx.size() + rec.slx.size() + rec.sux.size() + rec.y.size(), 11u);
  losol_free(task, rec);
  EXPECT_TRUE(rec.xx.empty() && rec.con_act_sta.empty());
}

TEST_F(LoOptimize, LevelSolutionSlotsAllocateStoreAndRelease)
{
  // Empty vectors allocate nothing and succeed.
  losolt empty;
  empty.status = LO_SOL_STA_OPTIMAL;
  ASSERT_EQ(losol_allocvectors(task, 0, 0, empty), ZLM_RES_OK);
  EXPECT_EQ(empty.status, LO_SOL_STA_OPTIMAL);
  EXPECT_TRUE(empty.xx.empty() && empty.y.empty());

  // A level whose presolved problem has 1 row and 2 columns (no
  // reductions): x0 + x1 = 1, both in [0, 1].
  lolevelt level;
  level.plo = presolvedlo_create(task->sys, task->bufa, task->bufb, task->math, 1, 2, 2);
  ASSERT_NE(level.plo, nullptr);
  const int32_t sub[] = {0};
  const double one[] = {1.0};
  ASSERT_EQ(presolvedlo_appendrhs(level.plo, 1.0), 0);
  for (int32_t j = 0; j < 2; ++j)
    ASSERT_EQ(presolvedlo_appendcol(level.plo, 1.0 + j, 1, sub, one, 0.0, 1.0), 0);
  for (int32_t slot : {PRESOLVEDLO_IPAR_DUALIZE, PRESOLVEDLO_IPAR_FOLDING})
    presolvedlo_putipar(level.plo, slot, 1);
  presolvedlo_putipar(level.plo, PRESOLVEDLO_IPAR_MAX_NUM_REDUCTIONS, 0);
  ASSERT_EQ(presolvedlo_run(level.plo), 0);
  ASSERT_EQ(presolvedlo_getnumcon(level.plo), 1);
  ASSERT_EQ(presolvedlo_getnumvar(level.plo), 2);

  // Releasing an undefined slot does nothing; allocating defines it with
  // the level's sizes and leaves it unmapped.
  lo_levelsol_free(task, level, 1);
  EXPECT_FALSE(level.bas.defined);
  ASSERT_EQ(lo_levelsol_alloc(task, level, 1), ZLM_RES_OK);
  EXPECT_TRUE(level.bas.defined);
  EXPECT_FALSE(level.bas.mapped);
  EXPECT_EQ(level.bas.sol.xx.size(), 2u);
  EXPECT_EQ(level.bas.sol.y.size(), 1u);
  // A defined slot keeps its contents when allocated again.
  level.bas.sol.xx[1] = 7.0;
  ASSERT_EQ(lo_levelsol_alloc(task, level, 1), ZLM_RES_OK);
  EXPECT_EQ(level.bas.sol.xx[1], 7.0);

  // Storing into a defined slot overwrites it and marks it mapped.
  losolt sol;
  ASSERT_EQ(losol_create(task, 1, 2, sol), ZLM_RES_OK);
  sol.status = LO_SOL_STA_OPTIMAL;
  sol.xx = {1.0, 0.0};
  ASSERT_EQ(lo_storesolution(task, level, 1, std::move(sol)), ZLM_RES_OK);
  EXPECT_TRUE(level.bas.defined && level.bas.mapped);
  EXPECT_EQ(level.bas.sol.status, LO_SOL_STA_OPTIMAL);
  EXPECT_EQ(level.bas.sol.xx, (std::vector<double>{1.0, 0.0}));
  lo_levelsol_free(task, level, 1);
  EXPECT_FALSE(level.bas.defined || level.bas.mapped);
  EXPECT_TRUE(level.bas.sol.xx.empty());

  // The records of a level: null handles are left alone, held ones go.
  std::unique_ptr<lodual> dual;
  std::unique_ptr<lofoldt> fold = std::make_unique<lofoldt>();
  std::unique_ptr<lobirec> bi = std::make_unique<lobirec>();
  lo_freedual(task, dual);
  lo_freefold(task, fold);
  lo_biinput_free(task, bi);
  EXPECT_EQ(dual, nullptr);
  EXPECT_EQ(fold, nullptr);
  EXPECT_EQ(bi, nullptr);
}

ZLMint32t recordandstopatbegin(ZLMtask_t, void *handle, ZLMint32t code, const ZLMrealt *,
                               const ZLMint32t *, const ZLMint64t *)
{
  static_cast<std::vector<ZLMint32t> *>(handle)->push_back(code);
  return code == ZLM_CALLBACK_BEGIN_PRIMAL_DUAL_SIMPLEX ? 1 : 0;
}

// min x0 + 2 x1 + 3 x2, x0 + x1 + x2 = 4, x1 - x2 = 1, 0 <= x <= 3 (optimum
// 3 + 2 = 5 at x = (3, 1, 0)).
loproblem smallproblem()
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  loproblem p;
  p.m = 2;
  p.n = 3;
  p.c = {1.0, 2.0, 3.0};
  p.b = {4.0, 1.0};
  p.bl = {0.0, 0.0, 0.0};
  p.bu = {3.0, 3.0, inf};
  p.colptr = {0, 1, 3, 5};
  p.sub = {0, 0, 1, 0, 1};
  p.val = {1.0, 1.0, 1.0, 1.0, -1.0};
  return p;
}

// A silent run (a secondary member of a concurrent run) raises neither
// begin nor end code, so that a stop asked at the begin code does not
// reach it; the run in the caller's name stops there and leaves no
// solution.
TEST_F(LoOptimize, PrimalDualSimplexRunRaisesItsCodesUnlessSilent)
{
  const loproblem p = smallproblem();
  std::vector<ZLMint32t> seen;
  ASSERT_EQ(ZLM_putcallbackfunc(task, recordandstopatbegin, &seen), 0);
  losolt bas;
  const lo_progressctx silent{task, nullptr, 1, 0};
  ASSERT_EQ(lo_pds_run(task, p, bas, &silent), ZLM_RES_OK);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), ZLM_CALLBACK_BEGIN_PRIMAL_DUAL_SIMPLEX), 0);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), ZLM_CALLBACK_END_PRIMAL_DUAL_SIMPLEX), 0);
  ASSERT_EQ(bas.status, LO_SOL_STA_OPTIMAL);
  ASSERT_EQ(bas.xx.size(), 3u);
  double obj = 0.0, r0 = -4.0, r1 = -1.0;
  for (int32_t j = 0; j < 3; ++j) {
    EXPECT_GE(bas.xx[j], p.bl[j] - 1e-9);
    EXPECT_LE(bas.xx[j], p.bu[j] + 1e-9);
    obj += p.c[j] * bas.xx[j];
  }
  r0 += bas.xx[0] + bas.xx[1] + bas.xx[2];
  r1 += bas.xx[1] - bas.xx[2];
  EXPECT_NEAR(r0, 0.0, 1e-9);
  EXPECT_NEAR(r1, 0.0, 1e-9);
  EXPECT_NEAR(obj, 5.0, 1e-9);
  const int64_t basic =
      std::count(bas.var_act_sta.begin(), bas.var_act_sta.end(), LO_ACT_STA_BASIC) +
      std::count(bas.con_act_sta.begin(), bas.con_act_sta.end(), LO_ACT_STA_BASIC);
  EXPECT_EQ(basic, 2);
  seen.clear();
  EXPECT_EQ(lo_pds_run(task, p, bas), ZLM_RES_TRM_USER_CALLBACK);
  EXPECT_TRUE(bas.xx.empty());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), ZLM_CALLBACK_BEGIN_PRIMAL_DUAL_SIMPLEX), 1);
}

}  // namespace

namespace {

ZLMint32t recordcodes(ZLMtask_t, void *handle, ZLMint32t code, const ZLMrealt *, const ZLMint32t *,
                      const ZLMint64t *)
{
  static_cast<std::vector<ZLMint32t> *>(handle)->push_back(code);
  return 0;
}

// Basis identification reports by its kind: a plain one (the presolved
// problem's), the repair after unfolding or after undualizing, each with
// its own begin, phase and end codes and its own time item; after
// undualizing the end of the primal-dual simplex clean-up comes as a
// heartbeat. Every kind reaches the same basic optimum.
TEST_F(LoOptimize, BasisIdentificationReportsByItsKind)
{
  const loproblem p = smallproblem();
  losolt itr;
  const lo_progressctx silent{task, nullptr, 1, 0};
  ASSERT_EQ(lo_pds_run(task, p, itr, &silent), ZLM_RES_OK);
  ASSERT_EQ(itr.status, LO_SOL_STA_OPTIMAL);
  const struct {
    int32_t kind;
    ZLMint32t begin, init, optimizer, pdsbegin, pdsend, end;
    ZLMdinfitem_enum time;
  } cases[] = {
      {BI_KIND_PLAIN, ZLM_CALLBACK_BEGIN_BI, ZLM_CALLBACK_BEGIN_BI_INITIALIZE,
       ZLM_CALLBACK_END_BI_OPTIMIZER, ZLM_CALLBACK_BEGIN_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX,
       ZLM_CALLBACK_END_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX, ZLM_CALLBACK_END_BI, ZLM_DINF_BI_TIME},
      {BI_KIND_UNFOLD, ZLM_CALLBACK_BEGIN_UNFOLD_BI, ZLM_CALLBACK_BEGIN_UNFOLD_BI_INITIALIZE,
       ZLM_CALLBACK_END_UNFOLD_BI_OPTIMIZER,
       ZLM_CALLBACK_BEGIN_UNFOLD_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX,
       ZLM_CALLBACK_END_UNFOLD_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX, ZLM_CALLBACK_END_UNFOLD_BI,
       ZLM_DINF_UNFOLD_BI_TIME},
      {BI_KIND_UNDUALIZE, ZLM_CALLBACK_BEGIN_UNDUALIZE_BI,
       ZLM_CALLBACK_BEGIN_UNDUALIZE_BI_INITIALIZE, ZLM_CALLBACK_END_UNDUALIZE_BI_OPTIMIZER,
       ZLM_CALLBACK_BEGIN_UNDUALIZE_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX, ZLM_CALLBACK_HEARTBEAT,
       ZLM_CALLBACK_END_UNDUALIZE_BI, ZLM_DINF_UNDUALIZE_BI_TIME},
  };
  const ZLMint32t plain[] = {ZLM_CALLBACK_BEGIN_BI, ZLM_CALLBACK_END_BI,
                             ZLM_CALLBACK_BEGIN_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX,
                             ZLM_CALLBACK_END_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.kind);
    std::vector<ZLMint32t> seen;
    ASSERT_EQ(ZLM_putcallbackfunc(task, recordcodes, &seen), 0);
    losolt bas;
    ASSERT_EQ(lo_identifybasis(task, p, itr, bas, k.kind), ZLM_RES_OK);
    ASSERT_EQ(bas.status, LO_SOL_STA_OPTIMAL);
    for (int32_t j = 0; j < 3; ++j) EXPECT_NEAR(bas.xx[j], itr.xx[j], 1e-9) << j;
    const auto at = [&](ZLMint32t code) {
      return std::find(seen.begin(), seen.end(), code) - seen.begin();
    };
    const auto none = static_cast<std::ptrdiff_t>(seen.size());
    EXPECT_EQ(at(k.begin), 0);
    EXPECT_EQ(at(k.end), none - 1);
    ASSERT_LT(at(k.init), none);
    ASSERT_LT(at(k.optimizer), none);
    ASSERT_LT(at(k.pdsbegin), none);
    EXPECT_LT(at(k.init), at(k.pdsbegin));
    EXPECT_LT(at(k.pdsbegin), at(k.optimizer));
    if (k.pdsend != ZLM_CALLBACK_HEARTBEAT) {
      EXPECT_LT(at(k.pdsbegin), at(k.pdsend));
      EXPECT_LT(at(k.pdsend), at(k.optimizer));
    } else {
      EXPECT_EQ(at(ZLM_CALLBACK_END_UNDUALIZE_BI_OPIMIZER_PRIMAL_DUAL_SIMPLEX), none);
    }
    if (k.kind != BI_KIND_PLAIN)
      for (ZLMint32t c : plain) EXPECT_EQ(at(c), none) << c;
    double t = -1.0;
    ASSERT_EQ(ZLM_getdouinf(task, k.time, &t), 0);
    EXPECT_GE(t, 0.0);
  }
}

}  // namespace

namespace {

// The primal-dual simplex starts from a singleton column of each row (its
// natural slack here) and the logicals of the rows without one: min x0 + 2 x1 subject to x0 + x1 +
// s0 = 4, x0 − x1 − s1 = −1 (the slacks' coefficients ±1), x, s ≥ 0, is optimal at that basis and
// takes no step; with a third row x0 + 2 x1 = 0 and no slack the logical holds its place and leaves
// through the steps.
TEST_F(LoOptimize, PrimalDualSimplexStartsFromTheNaturalSlacks)
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  loproblem p;
  p.m = 2;
  p.n = 4;
  p.c = {1.0, 2.0, 0.0, 0.0};
  p.b = {4.0, -1.0};
  p.bl = {0.0, 0.0, 0.0, 0.0};
  p.bu = {inf, inf, inf, inf};
  p.colptr = {0, 2, 4, 5, 6};
  p.sub = {0, 1, 0, 1, 0, 1};
  p.val = {1.0, 1.0, 1.0, -1.0, 1.0, -1.0};
  const lo_progressctx silent{task, nullptr, 1, 0};
  losolt bas;
  ASSERT_EQ(lo_pds_run(task, p, bas, &silent), ZLM_RES_OK);
  ASSERT_EQ(bas.status, LO_SOL_STA_OPTIMAL);
  int64_t iter = -1;
  ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_SIMPLEX_ITER, &iter), 0);
  EXPECT_EQ(iter, 0);
  EXPECT_EQ(bas.var_act_sta[2], LO_ACT_STA_BASIC);
  EXPECT_EQ(bas.var_act_sta[3], LO_ACT_STA_BASIC);
  EXPECT_NEAR(bas.xx[2], 4.0, 1e-12);
  EXPECT_NEAR(bas.xx[3], 1.0, 1e-12);
  // A row without a slack.
  p.m = 3;
  p.b = {4.0, -1.0, 0.0};
  p.colptr = {0, 3, 6, 7, 8};
  p.sub = {0, 1, 2, 0, 1, 2, 0, 1};
  p.val = {1.0, 1.0, 1.0, 1.0, -1.0, 2.0, 1.0, -1.0};
  losolt again;
  ASSERT_EQ(lo_pds_run(task, p, again, &silent), ZLM_RES_OK);
  ASSERT_EQ(again.status, LO_SOL_STA_OPTIMAL);
  for (int32_t j = 0; j < 2; ++j) EXPECT_NEAR(again.xx[j], 0.0, 1e-12) << j;
  EXPECT_NEAR(again.xx[2], 4.0, 1e-12);
  EXPECT_NEAR(again.xx[3], 1.0, 1e-12);
}

// The starting basis goes through the purification's set-up: a natural
// slack whose coefficient is tiny (unscaled) is no pivot of its trial
// factorization, so the row's logical takes its place; that basis and its
// factor are the run's first, and the run ends on the optimum: min x0 + x1 subject
// to x0 + x1 + 1e-12 s0 = 1, x0 - x1 - s1 = 0, x >= 0, 0 <= s0 <= 1,
// s1 >= 0 (optimum 1 - 1e-12, 1 within the tolerances).
TEST_F(LoOptimize, PrimalDualSimplexStartsFromTheSetUpsBasis)
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  loproblem p;
  p.m = 2;
  p.n = 4;
  p.c = {1.0, 1.0, 0.0, 0.0};
  p.b = {1.0, 0.0};
  p.bl = {0.0, 0.0, 0.0, 0.0};
  p.bu = {inf, inf, 1.0, inf};
  p.colptr = {0, 2, 4, 5, 6};
  p.sub = {0, 1, 0, 1, 0, 1};
  p.val = {1.0, 1.0, 1.0, -1.0, 1e-12, -1.0};
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_SCALING, ZLM_SCALING_NONE), 0);
  const lo_progressctx silent{task, nullptr, 1, 0};
  losolt bas;
  ASSERT_EQ(lo_pds_run(task, p, bas, &silent), ZLM_RES_OK);
  ASSERT_EQ(bas.status, LO_SOL_STA_OPTIMAL);
  // s0's reduced cost (-1e-12) is within the dual tolerance: s0 may stay
  // at either bound.
  EXPECT_NEAR(bas.xx[0] + bas.xx[1] + 1e-12 * bas.xx[2], 1.0, 1e-12);
  EXPECT_NEAR(bas.xx[0] + bas.xx[1], 1.0, 1e-9);
  EXPECT_GE(bas.xx[2], 0.0);
  EXPECT_LE(bas.xx[2], 1.0);
  EXPECT_NEAR(bas.xx[0] - bas.xx[1] - bas.xx[3], 0.0, 1e-12);
  EXPECT_GE(bas.xx[3], 0.0);
  int64_t basic = 0;
  for (int32_t t : bas.var_act_sta) basic += t == LO_ACT_STA_BASIC;
  for (int32_t t : bas.con_act_sta) basic += t == LO_ACT_STA_BASIC;
  EXPECT_EQ(basic, p.m);
}

// Problems infeasible by small margins, without presolve, where the
// interior point shrank with τ and stalled without a status:
// - margin 1e-4: stalled at τ = 1e-8, where |Aᵀy + s| was 2e-3 of b'y (the
//   size of τ·c), far from its certificate test;
// - stalled at τ = 1e-11; going on without the costs it stalls in its turn,
//   and the last test at the near factor takes its Farkas vector.
// Each goes on without the costs and the Farkas vector comes out, by the
// checker, with and without basis identification.
TEST_F(LoOptimize, StalledRunNearAFarkasVectorGoesOnWithoutTheCosts)
{
  for (const char *file : {"ipm_stalled_farkas.mps.gz", "ipm_stalled_farkas_near.mps.gz"})
    for (const ZLMint32t basis : {ZLM_BI_ALWAYS, ZLM_BI_NEVER}) {
      SCOPED_TRACE(std::string(file) +
                   (basis == ZLM_BI_ALWAYS ? ", with basis identification" : ", without"));
      zolmatest::Problem p;
      zolmatest::Solution s;
      ASSERT_NO_FATAL_FAILURE(solvefile(
          file, basis, {{ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF}}, ZLM_SOL_ITR, p, s));
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
      const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
      EXPECT_GT(c.dobj, 0.0);
      EXPECT_LE(c.dviol, 1e-8 * c.dobj);
    }
}

// A problem infeasible by a margin of 1e-4, solved in its dual form on one
// thread: the dual's run and the primal's without presolve stalled, and the
// primal's continuation without the costs met the Farkas test at 1.2 times
// its bound, then went on past that point and stalled at 3.5e4 times it,
// beyond the near factor, and the interior solution was unknown. The best
// certificate the iterations met is the answer, by the checker. With basis
// identification the basic certificate of the reduced problem holds on the
// task and ends the solve: that one is judged there.
TEST_F(LoOptimize, StalledRunAnswersWithTheBestCertificateItMet)
{
  for (const ZLMint32t basis : {ZLM_BI_ALWAYS, ZLM_BI_NEVER}) {
    SCOPED_TRACE(basis == ZLM_BI_ALWAYS ? "with basis identification" : "without");
    zolmatest::Problem p;
    zolmatest::Solution s;
    ASSERT_NO_FATAL_FAILURE(
        solvefile("ipm_stalled_farkas_past.mps.gz", basis,
                  {{ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL}, {ZLM_IPAR_NUM_THREADS, 1}},
                  basis == ZLM_BI_ALWAYS ? ZLM_SOL_BAS : ZLM_SOL_ITR, p, s));
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
    EXPECT_GT(c.dobj, 0.0);
    EXPECT_LE(c.dviol, 1e-8 * c.dobj);
  }
}

// An unbounded problem without presolve: the interior point stalled at
// τ = 3e-11, its ray keeping τ·b on an equality row that no slack takes up,
// 7e-8 of c'x where the test asks for 1e-8, and the interior solution was
// unknown. The ray projected onto A d = 0 is the answer, by the checker,
// with and without basis identification.
TEST_F(LoOptimize, StalledRunNearARayProjectsItOntoTheRows)
{
  for (const ZLMint32t basis : {ZLM_BI_ALWAYS, ZLM_BI_NEVER}) {
    SCOPED_TRACE(basis == ZLM_BI_ALWAYS ? "with basis identification" : "without");
    zolmatest::Problem p;
    zolmatest::Solution s;
    ASSERT_NO_FATAL_FAILURE(solvefile("ipm_stalled_ray.mps.gz", basis,
                                      {{ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF}}, ZLM_SOL_ITR,
                                      p, s));
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
    const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
    EXPECT_LT(c.pobj, 0.0);
    EXPECT_LE(c.pviol, 1e-8 * -c.pobj);
  }
}

}  // namespace
