// Conic driver: checks that the task is a conic problem, builds the front
// end's problem, runs it with the settings from the task's parameters,
// stores the interior solution and keeps the information items current
// while the optimizer runs. The front end minimizes s times the task's
// objective (s = -1 when maximizing), so every dual value it returns is
// multiplied by s on the way back.
#include "zolma/drivers/zolmaco.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "cpub/bigint.h"
#include "cpub/cotton.h"
#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "math/denseqr.h"
#include "math/mathenv.h"
#include "optimize/optconic.h"
#include "optimize/optconic_solve.h"
#include "prslv/afcoco.h"
#include "zolma.h"
#include "zolma/drivers/zolmaco_eval.h"
#include "zolma/drivers/zolmacoutil.h"
#include "zolma/drivers/zolmaopt_drivers.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/messages/zolmalog_stats.h"
#include "zolma/zolmaa.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadef.h"
#include "zolma/zolmadomain.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

static double conicgaptolerance(zlmtaskt *task, bool stalled, double *factor);

namespace {

struct zolmacohandlet {
  zlmtaskt *task;
  int64_t start;
};

double objsign(const zlmtaskt *task)
{
  return zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
}

struct slot {
  int32_t item, from;
};

// Private integer items from integer items of the front end record.
constexpr slot privint[] = {
    {ZOLMA_PIINF_INTPNT_NUMCON, 1},
    {ZOLMA_PIINF_INTPNT_NUMVAR, 2},
    {ZOLMA_PIINF_INTPNT_NUMBARVAR, 3},
    {ZOLMA_PIINF_INTPNT_NUMBLO, 4},
    {ZOLMA_PIINF_INTPNT_NUMBUP, 5},
    {ZOLMA_PIINF_INTPNT_NUMBFR, 6},
    {ZOLMA_PIINF_INTPNT_NUMBFX, 7},
    {ZOLMA_PIINF_INTPNT_NUMCONE, 8},
    {ZOLMA_PIINF_INTPNT_NUMCONEVAR, 9},
    {ZOLMA_PIINF_INTPNT_NUMBNDCONE, 10},
    {ZOLMA_PIINF_INTPNT_NUMQCONES, 11},
    {ZOLMA_PIINF_INTPNT_NUMRQCONES, 12},
    {ZOLMA_PIINF_INTPNT_NUMPEXPCONES, 13},
    {ZOLMA_PIINF_INTPNT_NUMPPOWCONES, 14},
    {ZOLMA_PIINF_INTPNT_MINCONEDIM, 15},
    {ZOLMA_PIINF_INTPNT_MAXCONEDIM, 16},
    {ZOLMA_PIINF_INTPNT_MAXBARVARDIM, 17},
    {ZOLMA_PIINF_INTPNT_FACTOR_DIM, 25},
    {ZOLMA_PIINF_INTPNT_FACTOR_L_DIM, 26},
    {ZOLMA_PIINF_INTPNT_FACTOR_SCHUR_NUM_DUP, 20},
    {ZOLMA_PIINF_INTPNT_FACTOR_SCHUR_NUM_BLK, 21},
    {ZOLMA_PIINF_INTPNT_FACTOR_SCHUR_MIN_BLK_DIM, 22},
    {ZOLMA_PIINF_INTPNT_FACTOR_SCHUR_MAX_BLK_DIM, 23},
    {ZOLMA_PIINF_INTPNT_FACTOR_SCHUR_NUM_SINGULAR, 24},
    {ZOLMA_PIINF_INTPNT_FACTOR_NUM_DENSE_A, 28},
    {ZOLMA_PIINF_INTPNT_FACTOR_NUM_DENSE_A_DUP, 29},
    {ZOLMA_PIINF_INTPNT_FACTOR_NUM_DENSE_W, 30},
    {ZOLMA_PIINF_INTPNT_FACTOR_ORDER_ML_L_NUM_DENSE, 31},
    {ZOLMA_PIINF_INTPNT_FACTOR_ORDER_ML_L_MAX_HEIGHT, 33},
    {ZOLMA_PIINF_INTPNT_FACTOR_ORDER_GP_L_MAX_HEIGHT, 35},
    {ZOLMA_PIINF_INTPNT_FACTOR_NUM, 37},
    {ZOLMA_PIINF_INTPNT_FACTOR_NUM_SOLVE, 38},
    {ZOLMA_PIINF_INTPNT_GP_ORDER_EMPLOYED, 19},
    {ZOLMA_PIINF_INTPNT_NUM_REF_STEPS, 39},
};

constexpr slot privlong[] = {
    {ZOLMA_PLIINF_INTPNT_LENBARVAR, 1},
    {ZOLMA_PLIINF_INTPNT_FACTOR_NUM_NZ_BEFORE, 3},
    {ZOLMA_PLIINF_INTPNT_FACTOR_GP_ORDER_SAVED_NZS, 5},
};

constexpr slot privwork[] = {
    {ZOLMA_PDINF_INTPNT_FACTOR_SETUP_FLOPS, 1},
    {ZOLMA_PDINF_INTPNT_FACTOR_SETUP_HAT_SCHUR_FLOPS, 2},
    {ZOLMA_PDINF_INTPNT_FACTOR_SCHUR_FLOPS, 3},
    {ZOLMA_PDINF_INTPNT_FACTOR_HAT_SCHUR_FLOPS, 4},
    {ZOLMA_PDINF_INTPNT_FACTOR_HAT_SCHUR_PUSH_FLOPS, 6},
    {ZOLMA_PDINF_INTPNT_FACTOR_HAT_SCHUR_PULL_FLOPS, 5},
    {ZOLMA_PDINF_INTPNT_FACTOR_BAR_SCHUR_FLOPS, 8},
    {ZOLMA_PDINF_INTPNT_FACTOR_SPARSE_L_FLOPS, 10},
    {ZOLMA_PDINF_INTPNT_FACTOR_SPARSE_L_UPDATE_LAST_FLOPS, 11},
    {ZOLMA_PDINF_INTPNT_FACTOR_SPARSE_L_FACTOR_LAST_FLOPS, 12},
    {ZOLMA_PDINF_INTPNT_FACTOR_ML_ORDER_SPARSE_L_FLOPS, 22},
    {ZOLMA_PDINF_INTPNT_FACTOR_DENSE_L_FLOPS, 14},
    {ZOLMA_PDINF_INTPNT_ITER_NON_CORRECTOR_FLOPS, 24},
    {ZOLMA_PDINF_INTPNT_ITER_ONE_CORRECTOR_FLOPS, 25},
    {ZOLMA_PDINF_INTPNT_FACTOR_DENSE_FLOPS, 21},
    {ZOLMA_PDINF_INTPNT_FACTOR_DENSE_DOTA_FLOPS, 15},
    {ZOLMA_PDINF_INTPNT_FACTOR_DENSE_DOTATDOTA_FLOPS, 16},
    {ZOLMA_PDINF_INTPNT_FACTOR_DENSE_DOTL11_FACTOR_FLOPS, 17},
    {ZOLMA_PDINF_INTPNT_FACTOR_DENSE_DOTL21_FACTOR_FLOPS, 18},
    {ZOLMA_PDINF_INTPNT_FACTOR_DENSE_DOTL22_FACTOR_FLOPS, 19},
    {ZOLMA_PDINF_INTPNT_GP_ORDER_SAVED_FLOPS, 23},
};

constexpr slot privtimer[] = {
    {ZOLMA_PDINF_INTPNT_FACTOR_SETUP_TIME, 1},
    {ZOLMA_PDINF_INTPNT_INIT_ITER_TIME, 3},
    {ZOLMA_PDINF_INTPNT_FACTOR_TIME, 2},
    {ZOLMA_PDINF_INTPNT_INIT_SEARCH_TIME, 4},
    {ZOLMA_PDINF_INTPNT_FORM_SEARCH_TIME, 5},
    {ZOLMA_PDINF_INTPNT_UPDATE_TIME, 6},
    {ZOLMA_PDINF_INTPNT_FACTOR_SETUP_DETECT_DENSE_TIME, 8},
    {ZOLMA_PDINF_INTPNT_FACTOR_SETUP_ML_ORDER_TIME, 10},
    {ZOLMA_PDINF_INTPNT_FACTOR_SETUP_GP_ORDER_TIME, 11},
    {ZOLMA_PDINF_INTPNT_FACTOR_SETUP_GP_ORDER_POST_TIME, 12},
    {ZOLMA_PDINF_INTPNT_FACTOR_SCHUR_TIME, 13},
    {ZOLMA_PDINF_INTPNT_FACTOR_HAT_SCHUR_PUSH_TIME, 16},
    {ZOLMA_PDINF_INTPNT_FACTOR_HAT_SCHUR_PULL_TIME, 15},
    {ZOLMA_PDINF_INTPNT_FACTOR_HAT_SCHUR_TIME, 14},
    {ZOLMA_PDINF_INTPNT_FACTOR_BAR_SCHUR_TIME, 17},
    {ZOLMA_PDINF_INTPNT_FACTOR_BAR_SCHUR_DE_TAB_TIME, 18},
    {ZOLMA_PDINF_INTPNT_FACTOR_BAR_SCHUR_SP_TAB_TIME, 19},
    {ZOLMA_PDINF_INTPNT_FACTOR_SPARSE_L_TIME, 20},
    {ZOLMA_PDINF_INTPNT_FACTOR_SPARSE_L_UPDATE_LAST_TIME, 21},
    {ZOLMA_PDINF_INTPNT_FACTOR_SPARSE_L_FACTOR_LAST_TIME, 22},
    {ZOLMA_PDINF_INTPNT_FACTOR_DENSE_TIME, 24},
    {ZOLMA_PDINF_INTPNT_FACTOR_DENSE_DOTA_TIME, 25},
    {ZOLMA_PDINF_INTPNT_FACTOR_DENSE_DOTA_SOLVE_TIME, 26},
    {ZOLMA_PDINF_INTPNT_FACTOR_DENSE_L_TIME, 23},
    {ZOLMA_PDINF_INTPNT_FACTOR_DENSE_DOTATDOTA_TIME, 27},
    {ZOLMA_PDINF_INTPNT_FACTOR_DENSE_DOTL_FACTOR_TIME, 29},
};

constexpr slot privticks[] = {
    {ZOLMA_PDINF_INTPNT_FACTOR_BAR_SCHUR_TIME, 1},
    {ZOLMA_PDINF_INTPNT_FACTOR_BAR_SCHUR_UPDATE_TIME, 2},
    {ZOLMA_PDINF_INTPNT_FACTOR_BAR_SCHUR_UPDATE_COMPRESSED_E_TIME, 3},
    {ZOLMA_PDINF_INTPNT_FACTOR_BAR_SCHUR_UPDATE_SPARSE_TIME, 4},
    {ZOLMA_PDINF_INTPNT_FACTOR_BAR_SCHUR_UPDATE_SPARSE_SYR2K_TIME, 5},
    {ZOLMA_PDINF_INTPNT_FACTOR_BAR_SCHUR_UPDATE_SPARSE_DOT_TIME, 6},
    {ZOLMA_PDINF_INTPNT_FACTOR_BAR_SCHUR_UPDATE_DENSE_TIME, 7},
    {ZOLMA_PDINF_INTPNT_FACTOR_BAR_SCHUR_UPDATE_DENSE_SYR2K_TIME, 8},
    {ZOLMA_PDINF_INTPNT_FACTOR_BAR_SCHUR_UPDATE_DENSE_DOT_TIME, 9},
    {ZOLMA_PDINF_INTPNT_FACTOR_BAR_SCHUR_PUSH_TIME, 10},
};

constexpr slot privtimer2[] = {
    {ZOLMA_PDINF_INTPNT_SOLVE_TIME, 30},
    {ZOLMA_PDINF_INTPNT_SOLVE_SPARSE_L_TIME, 31},
    {ZOLMA_PDINF_INTPNT_SOLVE_DENSE_L_TIME, 32},
    {ZOLMA_PDINF_INTPNT_ITER_REF_TIME, 35},
};

double timersec(zlmtaskt *task, const optconicinfot *info, int32_t i)
{
  return sysenv_timersec(task->sys, optconicinfo_gettimer(info, i));
}

}  // namespace

void zolmaco_storeprslvstats(zlmtaskt *task, const prslv_stats &p)
{
  zolmalog_presolvestatst s{};
  s.primalperturbations = p.primal_perturbations;
  s.totalprimalperturbation = p.primal_perturbation;
  s.time = p.stage_time[PRSLV_STAGE_TOTAL];
  s.subdomvartime = p.stage_time[PRSLV_STAGE_DOMVAR];
  s.subrelaxtime = p.stage_time[PRSLV_STAGE_SIMPLE_RELAX];
  s.numelimns = p.eliminations;
  s.elinumtries = p.elim_runs;
  s.elinumfreedcon = p.elim_freed_last;
  s.elinumfreedcontotal = p.elim_freed_total;
  s.lindepnumtries = p.num_lindep_checks;
  s.numprimallindeps = p.num_lindep_rows;
  s.numduallindeps = p.num_lindep_cols;
  s.forceconnum = p.forcing_cons;
  s.forceconnumvar = p.forcing_con_vars;
  s.forcevarnum = p.forcing_vars;
  s.forcevarnumcon = p.forcing_var_cons;
  s.numdoublocks = p.doubleton_blocks;
  s.numsimplifieddoublocks = p.simpl_blocks;
  s.sizesimplifieddoublocks = p.simpl_block_cons;
  s.accnumdupvarinnrmtwo = p.acc_dupvars;
  s.accnumdoubletonchaininnrmtwo = p.acc_doubletons;
  s.before = {p.free_con_before, p.fixed_con_before, p.lower_con_before, 0, p.numcon_before,
              p.ranged_con_before, p.upper_con_before, p.nnz_before, p.numvar_before,
              p.free_var_before, p.fixed_var_before, p.lower_var_before, 0,
              p.ranged_var_before, p.upper_var_before};
  s.after = {p.free_con_after, p.fixed_con_after, p.lower_con_after, 0, p.numcon_after,
             p.ranged_con_after, p.upper_con_after, p.nnz_after, p.numvar_after,
             p.free_var_after, p.fixed_var_after, p.lower_var_after, 0,
             p.ranged_var_after, p.upper_var_after};
  s.stacksize = p.stack_bytes;
  s.lindepskipped = p.num_lindep_incomplete;
  s.outofspace = p.out_of_space;
  zolmalog_storepresolvestats(task, &s);
}

namespace {

int32_t zolmaco_progress(void *handle, int32_t code, optconicinfot *info)
{
  auto *h = static_cast<zolmacohandlet *>(handle);
  switch (code) {
  case 45:
  case 47:
  case 48:
  case 49: zolmaco_storeprslvstats(h->task, info->prslvstat); [[fallthrough]];
  case 3:
  case 6:
  case 8:
  case 89: zolmacoutil_storeinfo(h->task, info, h->start); break;
  default: break;
  }
  return zolmalog_logcallbackcode_drv(h->task, code);
}

// Entry checks of the driver: a held optimizer error is returned before the
// quadratic test reports.
int32_t checktask(zlmtaskt *task)
{
  int32_t r = ZLM_RES_OK;
  const int32_t opt = zolmatask_getint(task, ZLM_IPAR_OPTIMIZER);
  if (opt != ZLM_OPTIMIZER_CONIC && opt != ZLM_OPTIMIZER_FREE)
    r = resreport_err_inv_optimizer(__FILE__, __LINE__, task, opt);
  if (zolmadat_getnumqobjnz(task) > 0 || zolmadat_hasqcon(task)) {
    if (r) return r;
    const bool conic = task->numcone > 0 || task->numbarvar > 0 || zolmaacc_getnumacc(task) > 0;
    return conic ? resreport_err_mixed_conic_and_nl(__FILE__, __LINE__, task)
                 : resreport_err_inv_optimizer(__FILE__, __LINE__, task, ZLM_OPTIMIZER_CONIC);
  }
  return r;
}

double sumabs(const double *v, int64_t n)
{
  double t = 0.0;
  for (int64_t i = 0; v && i < n; ++i) t += std::fabs(v[i]);
  return t;
}

double norm2(const double *v, int64_t n)
{
  double t = 0.0;
  for (int64_t i = 0; v && i < n; ++i) t += v[i] * v[i];
  return std::sqrt(t);
}

// The distance of u to a linear domain (primal) or to its dual (dual), as
// the solution's violations measure it: R's dual is {0}, {0}'s dual is R,
// and the half-lines are their own duals.
double lineardistance(int32_t type, bool primal, double u)
{
  switch (type) {
  case ZLM_DOMAIN_R: return primal ? 0.0 : std::fabs(u);
  case ZLM_DOMAIN_RZERO: return primal ? std::fabs(u) : 0.0;
  case ZLM_DOMAIN_RPLUS: return std::fmax(-u, 0.0);
  default: return std::fmax(u, 0.0);
  }
}

bool lineardomain(int32_t type)
{
  return type == ZLM_DOMAIN_R || type == ZLM_DOMAIN_RZERO || type == ZLM_DOMAIN_RPLUS ||
         type == ZLM_DOMAIN_RMINUS;
}

// What a residual r of a conic item, at distance viol from its set, can
// move the objective by through the item's other side v (the dual for a
// primal residual, the point for a dual one): the first-order term <r, v>.
// On a linear domain r is known row by row (r_t the distance of row t,
// u its value, each its own part of viol) and the bound is the sum of
// |r_t| |v_t|. On a nonlinear cone viol is the Euclidean distance |r|_2 and
// |<r, v>| <= viol |v|_2. On the semidefinite cone viol is the magnitude of
// the most negative eigenvalue of R, and |<R, V>| <= viol times V's nuclear
// norm, which is at most sqrt(order) |v|_2 and sqrt(2) |v|_1 (v
// vectorized with off-diagonal entries scaled by sqrt(2)).
double conicerror(int32_t type, bool primal, double sign, int64_t d, const double *u, double viol,
                  const double *v)
{
  if (lineardomain(type)) {
    double sum = 0.0;
    for (int64_t t = 0; t < d; ++t)
      sum += lineardistance(type, primal, sign * u[t]) * std::fabs(v[t]);
    return sum;
  }
  if (viol == 0.0) return 0.0;
  if (type == ZLM_DOMAIN_SVEC_PSD_CONE) {
    const double order =
        std::floor((std::sqrt(8.0 * static_cast<double>(d) + 1.0) - 1.0) / 2.0 + 0.5);
    return viol * std::fmin(std::sqrt(order) * norm2(v, d), std::sqrt(2.0) * sumabs(v, d));
  }
  return viol * norm2(v, d);
}

// The full column-major matrix t M of the symmetric d x d matrix M whose
// lower triangle is packed column by column.
void unpack(const double *packed, int32_t d, double t, double *full)
{
  for (int32_t j = 0, p = 0; j < d; ++j)
    for (int32_t i = j; i < d; ++i, ++p)
      full[i + int64_t{j} * d] = full[j + int64_t{i} * d] = t * packed[p];
}

// The eigenvalues w of a d x d decomposition, with their eigenvectors the
// columns of v, in ascending order: the order-3 solver of the math
// environment leaves them in the order of its iteration. A 3 x 3 barX =
// diag(1e5, 0, 0) came back as 1e5, 0, 0: its size was read as 0 and its
// kernel as empty, and a residual whose negative eigenvalue came after a
// positive one had no negative part.
void ascending(double *w, double *v, int32_t d)
{
  for (int32_t q = 1; q < d; ++q)
    for (int32_t p = q; p > 0 && w[p - 1] > w[p]; --p) {
      std::swap(w[p - 1], w[p]);
      std::swap_ranges(v + int64_t{p - 1} * d, v + int64_t{p} * d, v + int64_t{p} * d);
    }
}

// The eigenvalues of t times the packed d x d matrix into w, in ascending
// order, with their eigenvectors in the columns of v; a is scratch of d x d.
// False when they cannot be computed.
bool eigenpacked(zlmtaskt *task, const double *packed, int32_t d, double t, double *a, double *v,
                 double *w)
{
  unpack(packed, d, t, a);
  mathenvt *math = task->math;
  int32_t status = 0;
  math->k.statusinit(math, 0, &status);
  math->k.syevd(math, MATHENV_LOWER, a, v, w, d, &status);
  if (status != 0) return false;
  ascending(w, v, d);
  return true;
}

// What the negative part of t N can move the inner product with M by: the
// sum over the negative eigenvalues lambda_i of t N, with eigenvectors v_i,
// of |lambda_i| |v_i' M v_i| (M and N packed as for unpack). Measured per
// eigenvalue, since the largest one times the size of all of M overstates
// it where M is large away from the violating directions. False when the
// eigenvalues cannot be computed.
bool negativepart(zlmtaskt *task, const double *m, const double *n, int32_t d, double t,
                  double *out)
{
  const size_t dd = static_cast<size_t>(d) * static_cast<size_t>(d);
  std::vector<double> a(dd), v(dd), w(static_cast<size_t>(d)), mv(static_cast<size_t>(d));
  if (!eigenpacked(task, n, d, t, a.data(), v.data(), w.data())) return false;
  mathenvt *math = task->math;
  unpack(m, d, 1.0, a.data());
  double sum = 0.0;
  for (int32_t q = 0; q < d && w[q] < 0.0; ++q) {
    const double *vq = v.data() + int64_t{q} * d;
    math->k.gemv(math, MATHENV_COLMAJOR, MATHENV_NOTRANS, d, d, 1.0, a.data(), d, vq, 1, 0.0,
                 mv.data(), 1);
    sum += -w[q] * std::fabs(math->k.dot(d, vq, 1, mv.data(), 1));
  }
  *out = sum;
  return true;
}

// The reach of a semidefinite variable's residual on the kernel of its
// value x, as a scalar column's at 0 (zolmaco_bracketpart): along a
// direction u with u' x u = 0 the optimum may lie anywhere from 0 to the
// variable's size, its largest eigenvalue, and a negative eigenvalue mu
// of the residual R = t (c - s) compressed to that kernel, c = barC -
// sum_i y_i barA_i and s = barS, reaches |mu| times that size beyond
// <R, x>. Eigenvalues of x within level of that size are its kernel, and
// a mu within level of the residual's terms (barc = barC, c - barc and s
// entry by entry) is taken where the point is; an interior answer's
// smallest eigenvalues lie far above that level, and only a kernel costs
// the compressed residual's eigenvalues. A 2 x 2 X with X11 fixed at 1e5
// and C22 = -1e-9, answered at X = diag(1e5, 0) with y = 0 and barS = 0,
// had <R, X> = 0 and a gap of 0, and held 1e-4 above its optimum -1e-4.
// The dual may take the residual in: with t c semidefinite within level
// of its entries, c itself is a feasible barS and nothing reaches; else
// its positive part is one, whose residual, the negative part of t c,
// reaches at most its size times the variable's, and the smaller reach
// counts. Badly scaled planted answers on their optimum with eigenvalues
// of 1e-11 to 1e-8 beside 1e4 to 1e6 had residuals of -1e-5 to -2e-3 on
// that kernel beside a c negative by 1e-12 to 1e-10 of its entries. The
// answer's size over all variables in place of the variable's own turned
// 28 more of them unknown. A variable that is all kernel has no size of
// its own, and the answer's, answer, stands in, as for a scalar column at
// 0: min -1e-9 X11 with X11 + x = 1e5, x >= 0, answered at X = 0 and x =
// 1e5 with y = 0 and barS = 0, reached nothing to a size of 0 and held
// 1e-4 above its optimum -1e-4.
//
// Away from the kernel the point's value stands in for the optimum's, and
// only a dual point that no barS can repair says otherwise: a negative
// eigenvalue of t c beyond the dual tolerance dtol of the residual's
// terms along its eigenvector is a direction of descent the dual does not
// cancel, and along it the optimum may lie as far out as the answer's
// size, which it reaches beyond what it meets x with. min -1e-9
// X11 over a 3 x 3 X with X11 + x = 1e5, x >= 0, ended after one
// iteration at X = I, x = 99999 with barS = diag(1e-9, 2e-9, 2e-9), y =
// -5e-15 and c = diag(-1e-9, 0, 0), within every tolerance on 1 + |barC|,
// and was called optimal 1e-4 above its optimum -1e-4. A residual that
// comes from a barS slightly off leaves c semidefinite, and one of a
// converged answer lies within the tolerance of its terms. All packed as
// for unpack; farpart receives the part of out that the directions of
// descent make; false when the eigenvalues cannot be computed.
bool kernelreach(zlmtaskt *task, const double *x, const double *c, const double *s,
                 const double *barc, int32_t d, double t, double level, double answer, double dtol,
                 double *out, double *farpart)
{
  *out = 0.0;
  *farpart = 0.0;
  const size_t dd = static_cast<size_t>(d) * static_cast<size_t>(d);
  std::vector<double> a(dd), v(dd), w(static_cast<size_t>(d));
  if (!eigenpacked(task, x, d, 1.0, a.data(), v.data(), w.data())) return false;
  mathenvt *math = task->math;
  int32_t status = 0;
  math->k.statusinit(math, 0, &status);
  double size = std::fmax(w[d - 1], 0.0);
  int32_t kd = 0;
  while (kd < d && w[kd] <= level * (1.0 + size)) ++kd;
  if (kd == d) size = std::fmax(size, answer);
  const size_t len = static_cast<size_t>(d) * static_cast<size_t>(d + 1) / 2;
  std::vector<double> terms(len), r(len);
  double csize = 0.0, rsize = 0.0;
  for (int32_t j = 0, p = 0; j < d; ++j)
    for (int32_t i = j; i < d; ++i, ++p) {
      r[p] = c[p] - s[p];
      terms[p] = std::fabs(barc[p]) + std::fabs(barc[p] - c[p]) + std::fabs(s[p]);
      csize = std::fmax(csize, std::fabs(c[p]));
      rsize = std::fmax(rsize, terms[p]);
    }
  // The eigenvalues lambda_q of t c with eigenvectors u_q: each negative
  // one beyond dtol of the terms along u_q, |u_q|' T |u_q| with T the
  // terms' sizes entry by entry, reaches |lambda_q| (answer - u_q' x u_q).
  // Along u_q, not over the whole matrix: a cost of 1 on X11 beside one of
  // -1e-9 on X22 left the latter's residual within 1e-8 of the largest
  // term.
  double negative = 0.0, far = 0.0;
  {
    std::vector<double> cv(dd), lambda(static_cast<size_t>(d)), full(dd),
        au(static_cast<size_t>(d)), tu(static_cast<size_t>(d));
    if (!eigenpacked(task, c, d, t, a.data(), cv.data(), lambda.data())) return false;
    unpack(terms.data(), d, 1.0, full.data());
    unpack(x, d, 1.0, a.data());
    for (int32_t q = 0; q < d && lambda[q] < 0.0; ++q) {
      const double *u = cv.data() + int64_t{q} * d;
      negative += -lambda[q];
      for (int32_t i = 0; i < d; ++i) au[i] = std::fabs(u[i]);
      math->k.gemv(math, MATHENV_COLMAJOR, MATHENV_NOTRANS, d, d, 1.0, full.data(), d, au.data(), 1,
                   0.0, tu.data(), 1);
      if (-lambda[q] <= dtol * math->k.dot(d, au.data(), 1, tu.data(), 1)) continue;
      math->k.gemv(math, MATHENV_COLMAJOR, MATHENV_NOTRANS, d, d, 1.0, a.data(), d, u, 1, 0.0,
                   tu.data(), 1);
      far += -lambda[q] * std::fmax(0.0, answer - std::fabs(math->k.dot(d, u, 1, tu.data(), 1)));
    }
  }
  *out = far;
  *farpart = far;
  if (kd == 0) return true;
  // K = V_k' R V_k over the kernel's eigenvectors, the first kd columns.
  const size_t kk = static_cast<size_t>(kd) * static_cast<size_t>(kd);
  std::vector<double> rv(static_cast<size_t>(d) * static_cast<size_t>(kd)), kern(kk), kv(kk),
      mu(static_cast<size_t>(kd));
  unpack(r.data(), d, t, a.data());
  math->k.gemm(math, MATHENV_COLMAJOR, MATHENV_NOTRANS, MATHENV_NOTRANS, d, kd, d, 1.0, a.data(), d,
               v.data(), d, 0.0, rv.data(), d, &status);
  math->k.gemm(math, MATHENV_COLMAJOR, MATHENV_TRANS, MATHENV_NOTRANS, kd, kd, d, 1.0, v.data(), d,
               rv.data(), d, 0.0, kern.data(), kd, &status);
  if (status != 0) return false;
  math->k.syevd(math, MATHENV_LOWER, kern.data(), kv.data(), mu.data(), kd, &status);
  if (status != 0) return false;
  double reach = 0.0;
  for (int32_t q = 0; q < kd; ++q)
    reach += zolmaco_bracketpart(ZLM_BK_LO, 0.0, HUGE_VAL, 0.0, mu[q], level * rsize, size).above;
  if (reach > 0.0 && negative > level * csize)
    *out = std::fmax(far, std::fmin(reach, negative * size));
  return true;
}

// A certificate of dual infeasibility is its ray xx (with barX): the rows
// it moves are A xx + barA(barX) on the task's own data, which the
// optimizer's xc, from the scaled and presolved problem, only approaches.
// On a badly scaled LP xc missed them by 6e-9 of their size, 3.9e-4 on a
// row of 6.2e4 whose recession cone the ray meets exactly, and the miss
// was judged as the ray's residual.
int32_t rayactivities(zlmtaskt *task)
{
  const int32_t k = ZLM_SOL_ITR;
  if (zolmasol_getsolsta(task, k) != ZLM_SOL_STA_DUAL_INFEAS_CER || task->numcon == 0)
    return ZLM_RES_OK;
  return zolmaco_evalactivities(task, k, zolmasol_getxc(task, k), 0.0, nullptr, nullptr, nullptr);
}

// A run that stalled while its point grew along a direction of descent
// leaves, on the task, a point that scaled down may be a ray. In the dual
// form that ray is the optimizer's multiplier y, and the optimizer judges
// it by its dual residual, which includes the slacks the reformulation
// gave the ACCs; the way back recomputes the ACCs from the task's rows
// instead. A planted unbounded problem with power-cone, positive and zero
// ACCs stalled so: the optimizer's measure was 4.7e-8 of its objective
// against the 1e-9 of its relaxed test, while the task's point, of size
// 7e12 and objective -2.8e9, missed its rows by 1.4e-12 of the objective.
// The point divided by its largest entry is judged as any certificate is
// (zolmaco_certholds) and kept only when it passes; otherwise the point
// goes back as it was. True when kept.
//
// A point whose objectives agree as an optimal answer's must, within the
// stalled gap test's level, is a near optimal pair, which the checks of an
// optimal answer refused for another reason, and no ray however small its
// rows' miss looks once scaled down: its dual objective bounds the descent.
// On a ray the gap carries much of the descent (0.38 of it on the ray
// above). A planted semidefinite problem with a row of entries near 1e-2
// and a dual near 2e7 stalled 1e-8 off its optimum -4236.46 with a gap of
// 5e-5; its point of size 3.9e5, scaled down, missed the rows by the
// right-hand side's share, 5e-10 beside an objective of -1.1e-2, and
// passed for a certificate of dual infeasibility.
//
// The status value of the last iteration row tells which way the run was
// heading: near -1 while kappa outgrows tau (a certificate), near +1 while
// tau dominates (an optimum); a run that reports none leaves it 0. A run
// heading for an optimum has a point of bounded size, which scaled down
// misses its rows and cones by the bounds over that size alone. A conic
// leaf with an optimum of -3.5e6 at a point of size 2.4e6 stalled at
// status 1 with a dual 1.7e-3 off; its point, scaled down, missed the rows
// by 8e-7 and a rotated cone by 1.3e-6 beside an objective of -1.5, and
// passed for a certificate of dual infeasibility.
bool stalledray(zlmtaskt *task)
{
  const int32_t k = ZLM_SOL_ITR;
  if (zolmasol_getsolsta(task, k) != ZLM_SOL_STA_UNKNOWN) return false;
  if (zolmainfo_getdinf(task, ZLM_DINF_INTPNT_OPT_STATUS) > 0.0) return false;
  double pobj = 0.0, dobj = 0.0;
  if (zolmaco_primalobj(task, k, &pobj) != ZLM_RES_OK ||
      zolmaco_dualobj(task, k, &dobj) != ZLM_RES_OK)
    return false;
  double factor = 1.0;
  const double level = conicgaptolerance(task, true, &factor);
  if (std::fabs(dobj - pobj) <= level * factor * std::fmax(1.0, std::fabs(pobj))) return false;
  const int32_t n = task->numvar;
  const int64_t nbar = task->numbarvar > 0 ? zolmadat_getlenbarvartot(task) : 0;
  if (nbar > 0 && zolmasol_syncbarx(task, k) != ZLM_RES_OK) return false;
  double *xx = zolmasol_getxx(task, k), *xc = zolmasol_getxc(task, k);
  double *barx = nbar > 0 ? zolmasol_getbarx(task, k) : nullptr;
  double size = 0.0;
  for (int32_t j = 0; j < n; ++j) size = std::fmax(size, std::fabs(xx[j]));
  for (int64_t t = 0; t < nbar; ++t) size = std::fmax(size, std::fabs(barx[t]));
  if (!(size > 1.0) || !std::isfinite(size)) return false;
  const int32_t prosta = zolmasol_getprosta(task, k);
  std::vector<double> keptx(xx, xx + n), keptc(xc, xc + task->numcon);
  std::vector<double> keptbar(barx, barx + nbar);
  for (int32_t j = 0; j < n; ++j) xx[j] /= size;
  for (int64_t t = 0; t < nbar; ++t) barx[t] /= size;
  zolmasol_setprosta(task, k, ZLM_PRO_STA_DUAL_INFEAS);
  zolmasol_setsolsta(task, k, ZLM_SOL_STA_DUAL_INFEAS_CER);
  if (rayactivities(task) == ZLM_RES_OK &&
      zolmaco_certholds(task, zolmatask_getdou(task, ZLM_DPAR_INTPNT_CO_TOL_INFEAS)))
    return true;
  std::copy(keptx.begin(), keptx.end(), xx);
  std::copy(keptc.begin(), keptc.end(), xc);
  std::copy(keptbar.begin(), keptbar.end(), barx);
  zolmasol_setprosta(task, k, prosta);
  zolmasol_setsolsta(task, k, ZLM_SOL_STA_UNKNOWN);
  return false;
}

int32_t runfrontend(zlmtaskt *task, zolmacoprobt *p, zolmacohandlet *h)
{
  optsett sett;
  zolmaco_fillsettings(task, &sett);
  // The columns after the task's are the members of the affine conic rows,
  // whose duals are stored from the members' cone duals.
  sett.presolve_row_members = p->numcol - task->numvar;
  auto info = static_cast<optconicinfot *>(SYSENV_CALLOC(task->sys, 1, optconicinfot));
  if (!info) return resreport_err_space(__FILE__, __LINE__, task);
  const char *name = zolmaparam_getstr(&task->param, ZLM_SPAR_STAT_NAME);
  int32_t extra1 = 0, extra2 = 0;
  const int32_t kind = optconic_optimize(
      task->sys, task->cotton, task->bufa, task->bufb, task->math, name ? name : "", &sett,
      p->numrow, p->numcol, p->numbar, p->c, p->barc, p->cfix, p->acap, p->aextra, p->aptrb,
      p->aptre, p->asub, p->aval, p->bara, p->bkc, p->blc, p->buc, p->bkx, p->blx, p->bux,
      p->cones, p->bardim, 0, &p->prosta, &p->solsta, p->skc, p->skx, p->conesta, p->conestaptr,
      p->xc, p->xx, p->barx, p->y, p->conedual, p->conedualptr, p->slc, p->suc, p->slx, p->sux,
      p->bars, 0, &extra1, &extra2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, info, h, zolmaco_progress);
  zolmacoutil_storeinfo(task, info, h->start);
  SYSENV_FREE(task->sys, info);
  // A tick-limit stop of the optimizer (kind 4) ends like the other limits.
  const int32_t r = kind == 4 ? ZLM_RES_TRM_MAX_TICKS
                              : zolmadef_coderesponse(__FILE__, __LINE__, task, kind);
  if (r == ZLM_RES_ERR_SPACE) return r;
  int32_t s = zolmaco_storesolution(task, p);
  if (s == ZLM_RES_OK) s = rayactivities(task);
  if (r == ZLM_RES_TRM_STALL && s == ZLM_RES_OK &&
      zolmasol_getsolsta(task, ZLM_SOL_ITR) == ZLM_SOL_STA_OPTIMAL &&
      !zolmaco_gapholds(task, true)) {
    zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_UNKNOWN);
    zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
  }
  // A relaxation or heuristic subproblem of the mixed-integer optimizer
  // (a task it made or adopted) steers the search, which promises only its
  // integer solution and judges that itself. Any other optimal answer must
  // also enclose the optimum: a violation within the near level of the
  // largest bound can still move the objective far (below).
  const bool relaxation = task->conicallowed != 0;
  if (s == ZLM_RES_OK && zolmasol_getsolsta(task, ZLM_SOL_ITR) == ZLM_SOL_STA_OPTIMAL &&
      (!zolmaco_primalholds(task) ||
       (!relaxation &&
        (!zolmaco_nearholds(task) || !zolmaco_gapholds(task, r == ZLM_RES_TRM_STALL) ||
         !zolmaco_primalkept(task, r == ZLM_RES_TRM_STALL))))) {
    zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_UNKNOWN);
    zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
  }
  if (s == ZLM_RES_OK)
    zolmaco_absorbfarkas(task, zolmatask_getdou(task, ZLM_DPAR_INTPNT_CO_TOL_INFEAS));
  // A certificate is a promise as well: a loosened infeasibility tolerance
  // (1e-4) let the optimizer's test pass at the fourth iterate of control1,
  // whose dual residuals were 12 times its objective.
  if (s == ZLM_RES_OK &&
      (!zolmaco_certholds(task, zolmatask_getdou(task, ZLM_DPAR_INTPNT_CO_TOL_INFEAS)) ||
       !zolmaco_illposedholds(task, zolmatask_getdou(task, ZLM_DPAR_INTPNT_CO_TOL_INFEAS)))) {
    zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_UNKNOWN);
    zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
  }
  if (r == ZLM_RES_TRM_STALL && s == ZLM_RES_OK) stalledray(task);
  return r ? r : s;
}

}  // namespace

// The factor by which the gap bound of a converged answer may exceed the
// tolerances: the near factor's default, which a smaller setting does not
// lower.
constexpr double CONVERGED_NEAR_FACTOR = 1000.0;
// The default gap and feasibility tolerances of the interior-point
// optimizers.
constexpr double DEFAULT_IPM_TOL = 1e-8;

double zolmaco_neargaptol(double relgap, double pfeas, double dfeas, double nearrel, bool stalled,
                          double *factor)
{
  // The violations' part of the error comes from the feasibility
  // tolerances, not from the gap's: a gap tolerance tightened below them
  // (1e-12) asks the optimizer for a closer gap, not the checks for more
  // than the residuals it was allowed can give. They lift the tolerance up
  // to the default 1e-8 only, so that loosened feasibility tolerances do
  // not let the violations move the objective further. The near factor
  // widens the exit test of a stalled run only; a run that converged met
  // the ordinary test, and a factor of 1 there turned every converged
  // answer of cblib and sdplib whose residual products exceed the bare gap
  // tolerance into an unknown one.
  const double near = std::fmax(nearrel, 1.0);
  *factor = stalled ? near : std::fmax(near, CONVERGED_NEAR_FACTOR);
  return std::fmax(relgap, std::fmin(std::fmax(pfeas, dfeas), DEFAULT_IPM_TOL));
}

// Row afe of F into sub and val (resized to its entries); false when the
// task cannot give it. Allocation failures are the caller's to catch.
static bool afefrow(zlmtaskt *task, int64_t afe, std::vector<int32_t> *sub,
                    std::vector<double> *val)
{
  int32_t nz = 0;
  if (ZLM_getafefrownumnz(task, afe, &nz) != ZLM_RES_OK) return false;
  sub->resize(static_cast<size_t>(nz));
  val->resize(static_cast<size_t>(nz));
  return nz == 0 || ZLM_getafefrow(task, afe, &nz, sub->data(), val->data()) == ZLM_RES_OK;
}

// Per variable of solution k the sum of the magnitudes of the terms of its
// reduced cost c_j - (A'y)_j - (F'doty)_j - snx_j, whose rounding bounds
// what it can be known to. False when the data cannot be read.
static bool reducedcostsizes(zlmtaskt *task, int32_t k, std::vector<double> *sizes)
{
  const int32_t n = task->numvar;
  const double *y = zolmasol_gety(task, k);
  const double *snx = zolmasol_getsnx(task, k);
  try {
    sizes->assign(static_cast<size_t>(n), 0.0);
    for (int32_t j = 0; j < n; ++j) (*sizes)[j] = std::fabs(task->c[j]) + std::fabs(snx[j]);
    const int64_t *ptrb = nullptr, *ptre = nullptr;
    const int32_t *sub = nullptr;
    const double *val = nullptr;
    if (n > 0 && task->numcon > 0) {
      if (zolmaa_getcolumnview(task, &ptrb, &ptre, &sub, &val) != ZLM_RES_OK) return false;
      for (int32_t j = 0; j < n; ++j)
        for (int64_t p = ptrb[j]; p < ptre[j]; ++p) (*sizes)[j] += std::fabs(val[p] * y[sub[p]]);
    }
    std::vector<int32_t> rowsub;
    std::vector<double> rowval;
    for (int64_t a = 0; a < zolmaacc_getnumacc(task); ++a) {
      const int64_t *afe = zolmaacc_getafeidx(task, a);
      const double *doty = zolmasol_getdoty(task, k, a);
      for (int64_t t = 0; t < zolmaacc_getdim(task, a); ++t) {
        if (doty[t] == 0.0) continue;
        if (!afefrow(task, afe[t], &rowsub, &rowval)) return false;
        const int32_t nz = static_cast<int32_t>(rowsub.size());
        for (int32_t q = 0; q < nz; ++q) (*sizes)[rowsub[q]] += std::fabs(rowval[q] * doty[t]);
      }
    }
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// The reach of columns that ACCs meet, lowered where an ACC's dual takes
// in their reduced costs, as a legacy cone's dual does its members'. A
// move delta of ACC i's dual doty_i, with its row block F_i, changes the
// reduced costs by -F_i' delta and the dual objective by -g_i' delta:
// together the bound the dual point gives at the answer moves by delta'
// (F_i x + g_i), the move met with the ACC's value. Column by column,
// the least move that cancels a charged reduced cost z_j, delta = z_j
// F_i(:, j) / |F_i(:, j)|^2, is kept when doty_i + delta stays in the dual
// domain and the reach it leaves on the columns it changes, plus what it
// meets the activity and the ACC's primal miss with, is below the reach
// before it (planted problems with ACCs, badly scaled and answered on
// their optimum, carried reduced costs of 4e-8 and 1.1e-6 of the wrong
// sign on columns at their lower bounds, whose reach of 1e-4 and 2e-4 to
// the answer's size turned them unknown). ACCs among
// whose columns is a member of a holding legacy cone are left as they
// are: the move would change what that cone's dual takes in. The tries
// stop, with the reach kept, past a few passes over the ACCs' data. False
// when the data cannot be read.
template <typename Reach>
static bool accreach(zlmtaskt *task, int32_t k, double sense, const std::vector<char> &held,
                     const Reach &reachof, std::vector<double> *dcol, double *reach)
{
  constexpr int64_t PASSES = 8;
  const int64_t numacc = zolmaacc_getnumacc(task);
  std::vector<int32_t> rowsub, col, touched;
  std::vector<double> rowval, act, doty, delta, change;
  std::vector<char> marked;
  // The ACC's block by rows, entries (slot of the column, value), and the
  // rows of each slot's column.
  std::vector<int64_t> rowstart;
  std::vector<std::pair<int32_t, double>> entries;
  std::vector<std::vector<int64_t>> colrows;
  try {
    std::vector<int32_t> slot(static_cast<size_t>(task->numvar), -1);
    int64_t budget = 0, work = 0;
    for (int64_t a = 0; a < numacc; ++a) {
      int64_t nnz = zolmaacc_getdim(task, a);
      for (int64_t t = 0; t < zolmaacc_getdim(task, a); ++t) {
        int32_t nz = 0;
        if (ZLM_getafefrownumnz(task, zolmaacc_getafeidx(task, a)[t], &nz) != ZLM_RES_OK)
          return false;
        nnz += nz;
      }
      budget += PASSES * nnz;
    }
    for (int64_t a = 0; a < numacc && work <= budget; ++a) {
      const int64_t d = zolmaacc_getdim(task, a);
      const int64_t *afe = zolmaacc_getafeidx(task, a);
      for (int32_t j : col) slot[j] = -1;
      col.clear();
      colrows.clear();
      entries.clear();
      rowstart.assign(1, 0);
      bool touchesheld = false;
      for (int64_t t = 0; t < d; ++t) {
        if (!afefrow(task, afe[t], &rowsub, &rowval)) return false;
        const int32_t nz = static_cast<int32_t>(rowsub.size());
        for (int32_t q = 0; q < nz; ++q) {
          if (rowval[q] == 0.0) continue;
          const int32_t j = rowsub[q];
          if (!held.empty() && held[j]) touchesheld = true;
          if (slot[j] < 0) {
            slot[j] = static_cast<int32_t>(col.size());
            col.push_back(j);
            colrows.emplace_back();
          }
          colrows[slot[j]].push_back(static_cast<int64_t>(entries.size()));
          entries.emplace_back(slot[j], rowval[q]);
        }
        rowstart.push_back(static_cast<int64_t>(entries.size()));
      }
      work += static_cast<int64_t>(entries.size()) + d;
      if (touchesheld || col.empty()) continue;
      // The row of each entry, for the moves below.
      std::vector<int64_t> rowof(entries.size());
      for (int64_t t = 0; t < d; ++t)
        for (int64_t e = rowstart[t]; e < rowstart[t + 1]; ++e) rowof[e] = t;
      act.resize(static_cast<size_t>(d));
      if (ZLM_evaluateacc(task, k, a, act.data()) != ZLM_RES_OK) return false;
      const double *own = zolmasol_getdoty(task, k, a);
      doty.assign(own, own + d);
      delta.assign(own, own + d);
      change.assign(col.size(), 0.0);
      marked.assign(col.size(), 0);
      // The ACC's primal miss meets the move as it meets doty.
      double pviol = 0.0;
      if (ZLM_getpviolacc(task, k, 1, &a, &pviol) != ZLM_RES_OK) return false;
      const int64_t dom = zolmaacc_getdomidx(task, a);
      for (size_t p = 0; p < col.size() && work <= budget; ++p) {
        const int32_t j = col[p];
        if (reachof(j, (*dcol)[j]) <= 0.0) continue;
        double norm2 = 0.0;
        for (int64_t e : colrows[p]) norm2 += entries[e].second * entries[e].second;
        // z_j = sense d_j in the task's own sense, as doty is.
        const double scale = sense * (*dcol)[j] / norm2;
        double cost = 0.0;
        for (int64_t e : colrows[p]) {
          const int64_t t = rowof[e];
          delta[t] += scale * entries[e].second;
          cost += std::fabs(delta[t] - doty[t]) * (std::fabs(act[t]) + pviol);
        }
        double viol = 0.0;
        if (zolmasol_domainviolation(task, dom, false, sense, delta.data(), &viol) != ZLM_RES_OK)
          return false;
        work += d;
        // The columns the move changes, and their reach before and after.
        touched.clear();
        for (int64_t e : colrows[p]) {
          const int64_t t = rowof[e];
          for (int64_t f = rowstart[t]; f < rowstart[t + 1]; ++f) {
            const int32_t q = entries[f].first;
            if (!marked[q]) touched.push_back(q);
            marked[q] = 1;
            change[q] += entries[f].second * (delta[t] - doty[t]);
          }
          work += rowstart[t + 1] - rowstart[t];
        }
        double before = 0.0, after = 0.0;
        for (int32_t q : touched) {
          before += reachof(col[q], (*dcol)[col[q]]);
          after += reachof(col[q], (*dcol)[col[q]] - sense * change[q]);
        }
        const bool keep = viol <= 0.0 && after + cost < before;
        if (keep) *reach -= before - after - cost;
        for (int32_t q : touched) {
          if (keep) (*dcol)[col[q]] -= sense * change[q];
          change[q] = 0.0;
          marked[q] = 0;
        }
        for (int64_t e : colrows[p]) {
          const int64_t t = rowof[e];
          if (keep)
            doty[t] = delta[t];
          else
            delta[t] = doty[t];
        }
      }
    }
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// The size of the objective's terms at the answer: sum_j |c_j x_j| and the
// entries of barC times those of barX. False when barC cannot be read.
static bool objectivetermsizes(zlmtaskt *task, const double *xx, double *size)
{
  double sum = 0.0;
  for (int32_t j = 0; j < task->numvar; ++j) sum += std::fabs(task->c[j] * xx[j]);
  if (task->numbarvar > 0) {
    const int32_t *dims = zolmadat_getbarvardims(task);
    const double *barx = zolmasol_getbarx(task, ZLM_SOL_ITR);
    std::vector<double> barc(static_cast<size_t>(zolmadat_getlenbarvartot(task)));
    if (zolmaco_barcpacked(task, barc.data()) != ZLM_RES_OK) return false;
    for (int32_t j = 0, p = 0; j < task->numbarvar; ++j)
      for (int32_t c = 0; c < dims[j]; ++c)
        for (int32_t i = c; i < dims[j]; ++i, ++p)
          sum += (i == c ? 1.0 : 2.0) * std::fabs(barc[p] * barx[p]);
  }
  *size = sum;
  return true;
}

// The columns ACC i's rows touch, each once, into cols; false when the rows
// cannot be read.
static bool accolumns(zlmtaskt *task, int64_t i, std::vector<int32_t> *cols)
{
  const int64_t d = zolmaacc_getdim(task, i);
  const int64_t *afe = zolmaacc_getafeidx(task, i);
  std::vector<int32_t> sub;
  std::vector<double> val;
  cols->clear();
  for (int64_t t = 0; t < d; ++t) {
    if (!afefrow(task, afe[t], &sub, &val)) return false;
    cols->insert(cols->end(), sub.begin(), sub.end());
  }
  std::sort(cols->begin(), cols->end());
  cols->erase(std::unique(cols->begin(), cols->end()), cols->end());
  return true;
}

// Per column the count of ACCs whose rows touch it; false when the rows
// cannot be read.
static bool accspercolumn(zlmtaskt *task, std::vector<int32_t> *count)
{
  count->assign(static_cast<size_t>(task->numvar), 0);
  std::vector<int32_t> cols;
  for (int64_t i = 0, numacc = zolmaacc_getnumacc(task); i < numacc; ++i) {
    if (!accolumns(task, i, &cols)) return false;
    for (int32_t j : cols) ++(*count)[j];
  }
  return true;
}

// The scales of ACC i's rows at the answer xx of size largest: over its
// rows the largest of |g| + |b| plus max_j |F_j| largest (wide) and plus
// sum_j |F_j x_j| (own), and the ACC's share of the objective's terms
// (costs): |c_j x_j| over the columns its rows touch, each divided among
// the sharers[j] ACCs that touch it. Both scales are 0 for an ACC with
// semidefinite terms, whose rows this does not measure. False when the rows
// cannot be read.
struct accscalet {
  double wide = 0.0, own = 0.0, costs = 0.0;
};

static bool accrowscale(zlmtaskt *task, int64_t i, const double *xx, double largest,
                        const std::vector<int32_t> &sharers, accscalet *scale)
{
  const int64_t d = zolmaacc_getdim(task, i);
  const int64_t *afe = zolmaacc_getafeidx(task, i);
  const double *b = zolmaacc_getb(task, i);
  std::vector<int32_t> sub;
  std::vector<double> val;
  *scale = accscalet{};
  for (int64_t t = 0; t < d; ++t) {
    int32_t numbar = 0;
    double g = 0.0;
    if (ZLM_getafebarfnumrowentries(task, afe[t], &numbar) != ZLM_RES_OK ||
        ZLM_getafeg(task, afe[t], &g) != ZLM_RES_OK || !afefrow(task, afe[t], &sub, &val))
      return false;
    if (numbar > 0) {
      *scale = accscalet{};
      return true;
    }
    double f = 0.0, terms = 0.0;
    for (size_t q = 0; q < val.size(); ++q) {
      f = std::fmax(f, std::fabs(val[q]));
      terms += std::fabs(val[q] * xx[sub[q]]);
    }
    const double constant = std::fabs(g) + std::fabs(b[t]);
    scale->wide = std::fmax(scale->wide, constant + f * largest);
    scale->own = std::fmax(scale->own, constant + terms);
  }
  if (!accolumns(task, i, &sub)) return false;
  for (int32_t j : sub) scale->costs += std::fabs(task->c[j] * xx[j]) / sharers[j];
  return true;
}

// A shift t of one dual: of a fixed row (its slc or suc takes it), or of
// one member of an ACC on a zero domain.
struct dualshiftt {
  int32_t row = -1;
  int64_t acc = -1, member = 0;
  double t = 0.0;
};

// The dual objective's coefficient of the shifted dual: the row's bound,
// or b - g of the ACC's member.
static double shiftobjective(zlmtaskt *task, const dualshiftt &shift)
{
  if (shift.row >= 0) return task->blc[shift.row];
  const int64_t d = zolmaacc_getdim(task, shift.acc);
  std::vector<double> unit(static_cast<size_t>(d), 0.0);
  unit[shift.member] = 1.0;
  return zolmaacc_getb(task, shift.acc)[shift.member] - zolmaacc_dotg(task, shift.acc, unit.data());
}

// rx -= t a and bars -= t barA, (a, barA) the shifted dual's row of the
// constraints (either output may be null).
static bool shiftresiduals(zlmtaskt *task, const dualshiftt &shift, double t, double *rx,
                           double *bars)
{
  if (shift.row >= 0) {
    std::vector<double> dy(static_cast<size_t>(task->numcon), 0.0);
    dy[shift.row] = t;
    return zolmaco_subtransposed(task, dy.data(), rx, bars) == ZLM_RES_OK;
  }
  const int64_t d = zolmaacc_getdim(task, shift.acc);
  std::vector<double> unit(static_cast<size_t>(d), 0.0), xs, ss;
  unit[shift.member] = t;
  if (!rx) xs.assign(static_cast<size_t>(std::max(task->numvar, 1)), 0.0);
  if (!bars)
    ss.assign(static_cast<size_t>(std::max<int64_t>(zolmadat_getlenbarvartot(task), 1)), 0.0);
  return zolmaacc_addtransposed(task, shift.acc, -1.0, unit.data(), rx ? rx : xs.data(),
                                bars ? bars : ss.data(), task->barvaroffset) == ZLM_RES_OK;
}

// Whether the objective of a solution called optimal is within the near gap
// tolerance of the optimum. The two objectives enclose the optimum only when
// both points are feasible: a dual residual on an item can move the dual
// objective's bound by up to its size times the size of the primal item,
// and a primal residual the primal objective by its size times the size of
// the dual item. The gap plus the sum of these products must stay within
// the tolerance. At a stall the scaled problem met only its widened
// tolerances: a dual violation of 6e-7 on variables of total size 5e4 moved
// the objective by 6e-4 while the measured gap stayed at 5e-7. A converged
// run can miss as well: the quadratic objective of LISWET1 in conic form,
// cut below its optimum 36.12 (so infeasible), ended at 32.03 with a gap of
// 7e-9 and its rotated cone missed by 1.65e-3, within the near level of the
// cut row's bound 2490; with the cone's duals (of total size 9e3) that
// miss can move the objective by 15. Measured here with the duals of the
// interior solution moved by shifts: the dual objective moves by t times
// each shifted dual's right-hand side, the residuals by -t times its row.
static zolmacoobjerrort objectiveerror(zlmtaskt *task, const std::vector<dualshiftt> &shifts)
{
  zolmacoobjerrort out;
  const int32_t k = ZLM_SOL_ITR;
  double pobj = 0.0, pcon = 0.0, pvar = 0.0, pbar = 0.0, pcone = 0.0, pitg = 0.0;
  double dobj = 0.0, dcon = 0.0, dvar = 0.0, dbar = 0.0, dcone = 0.0;
  if (ZLM_getsolutioninfo(task, k, &pobj, &pcon, &pvar, &pbar, &pcone, &pitg, &dobj, &dcon, &dvar,
                          &dbar, &dcone) != ZLM_RES_OK)
    return out;
  const int32_t m = task->numcon, n = task->numvar, nc = task->numcone, nb = task->numbarvar;
  std::vector<int32_t> sub(static_cast<size_t>(std::max({m, n, nc, nb})));
  for (size_t i = 0; i < sub.size(); ++i) sub[i] = static_cast<int32_t>(i);
  std::vector<double> pv(sub.size()), dv(sub.size());
  double primal = 0.0, dual = 0.0;
  const double *xx = zolmasol_getxx(task, k), *xc = zolmasol_getxc(task, k);
  const double *y = zolmasol_gety(task, k), *snx = zolmasol_getsnx(task, k);
  const double *slc = zolmasol_getslc(task, k), *suc = zolmasol_getsuc(task, k);
  const double *slx = zolmasol_getslx(task, k), *sux = zolmasol_getsux(task, k);
  if (ZLM_getpviolcon(task, k, m, sub.data(), pv.data()) != ZLM_RES_OK ||
      ZLM_getdviolcon(task, k, m, sub.data(), dv.data()) != ZLM_RES_OK)
    return out;
  for (int32_t i = 0; i < m; ++i) {
    double moved = 0.0;
    for (const dualshiftt &shift : shifts)
      if (shift.row == i) moved += 2.0 * std::fabs(shift.t);
    primal += pv[i] * (std::fabs(y[i]) + std::fabs(slc[i]) + std::fabs(suc[i]) + moved);
    dual += dv[i] * std::fabs(xc[i]);
  }
  for (const dualshiftt &shift : shifts) dobj += shiftobjective(task, shift) * shift.t;
  // A variable's dual violation is the larger of its residual r_j = c_j -
  // (A'y)_j - (F'doty)_j - slx_j + sux_j - snx_j and the sign misses of its
  // bound duals. A sign miss meets x_j alone. The residuals, of the scalar
  // and the semidefinite variables alike (below), meet the point together:
  // the dual bound moves by <r, x> + <R, barX>, a single number. Residuals
  // that come from a y slightly off lie along the rows, A'dy and sum_i dy_i
  // barA_i, and meet a feasible point with dy'b, little. Bounds per item
  // overstate it: on planted problems whose residuals of 3e-6 to 2e-5
  // had both signs, |r_j| |x_j| over entries of x up to 980 summed to 3.9e-3
  // while <r, x> was 1e-6, and <r, x> of -1.55e-2 met <R, barX> of
  // +1.55e-2; each rejected an answer within 1e-8 of the optimum.
  const double sense = objsign(task);
  std::vector<double> rx(static_cast<size_t>(n));
  std::vector<double> rbar(static_cast<size_t>(nb > 0 ? zolmadat_getlenbarvartot(task) : 0));
  if (ZLM_getpviolvar(task, k, n, sub.data(), pv.data()) != ZLM_RES_OK ||
      ((n > 0 || nb > 0) &&
       zolmasol_evalactivities(task, k, nullptr, nullptr, zolmasol_isprimalfeaslike(task, k),
                               n > 0 ? rx.data() : nullptr,
                               nb > 0 ? rbar.data() : nullptr) != ZLM_RES_OK))
    return out;
  for (const dualshiftt &shift : shifts)
    if (!shiftresiduals(task, shift, shift.t, n > 0 ? rx.data() : nullptr,
                        nb > 0 ? rbar.data() : nullptr))
      return out;
  // Both stand in for what the residual and the sign misses meet at the
  // optimum x*, which the point's own value measures only where x* may lie
  // within about |x_j| of it. A column at 0 says nothing of x*_j, nor a
  // column at the bound its reduced cost z_j = c_j - (A'y)_j - (F'doty)_j -
  // snx_j points away from (in the minimization form, z_j > 0 pushes
  // towards the lower bound): there the reach of z_j that x_j does not
  // carry, to the bound it points to or the answer's size
  // (zolmaco_bracketpart, as the quadratic driver's bracket measures it),
  // is added as its own term. A reduced cost within the rounding of its
  // own terms is taken where the point is. min 1e-9 x over x >= -1e5
  // answered at x = 0 without a bound dual has a gap of 0 and a residual
  // of 1e-9, within the dual tolerance, that meets x = 0: it held 1e-4
  // above the optimum -1e-4. The same holds for a cone member at 0 whose
  // cone dual is 0. A quadratic task's answer is bracketed so by the
  // quadratic driver itself, with Q x in its reduced costs.
  const bool reaches = zolmadat_hasnoq(task);
  std::vector<double> rcsize;
  if (reaches && !reducedcostsizes(task, k, &rcsize)) return out;
  // The rounding of a sum relative to its terms' magnitudes: a column
  // within it of 0 or of a bound is there, a reduced cost within it of its
  // terms is 0.
  const double atlevel = 64.0 * std::numeric_limits<double>::epsilon();
  // The answer's size counts barX's entries with the columns': min -1e-9
  // x with X11 + x = 1e5, x >= 0, answered at x = 0 and X = diag(1e5, 0),
  // gave x a reach of 0 and held 1e-4 above its optimum -1e-4.
  double largest = 0.0;
  for (int32_t j = 0; j < n; ++j) largest = std::fmax(largest, std::fabs(xx[j]));
  if (nb > 0) {
    const double *bx = zolmasol_getbarx(task, k);
    for (int64_t p = 0, len = zolmadat_getlenbarvartot(task); p < len; ++p)
      largest = std::fmax(largest, std::fabs(bx[p]));
  }
  // What a shifted dual moves the scalar residuals by, d_j, meets the
  // columns wherever their optimum lies: the point's value stands in only
  // for the residuals the optimizer left. d_j (x*_j - x_j) is at least
  // -d_j (x_j - l_j) for d_j > 0 (in the minimization form) and -|d_j| (u_j
  // - x_j) for d_j < 0, the answer's size standing in for a missing bound;
  // a column at the bound d_j points to loses nothing. A shift that lifted
  // a direction of descent of barX onto a column inside its bounds would
  // otherwise pass it on unseen: min -1e-9 X11 with X11 - x = 0, x + z =
  // 1e5, at X = I, x = 1, moves it onto x with t = -1e-9 on the first row,
  // and x may grow to 1e5.
  if (!shifts.empty() && n > 0) {
    std::vector<double> moved(static_cast<size_t>(n), 0.0);
    for (const dualshiftt &shift : shifts)
      if (!shiftresiduals(task, shift, shift.t, moved.data(), nullptr)) return out;
    const double size = std::fmax(largest, 1.0);
    for (int32_t j = 0; j < n; ++j) {
      const double d = sense * moved[j];
      if (d == 0.0) continue;
      const int32_t bk = task->bkx[j];
      const bool lower = bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
      const bool upper = bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
      const double room = d > 0.0 ? (lower ? xx[j] - task->blx[j] : size + std::fabs(xx[j]))
                                  : (upper ? task->bux[j] - xx[j] : size + std::fabs(xx[j]));
      dual += std::fabs(d) * std::fmax(room, 0.0);
    }
  }
  // The members of a legacy cone whose dual takes in their residuals,
  // snx_j + r_j = (c - A'y - F'doty)_j - slx_j + sux_j still in the dual
  // cone, are held there: the residuals are then part of a feasible cone
  // dual, whose product with x* the dual objective already bounds (planted
  // cones at 0 with duals inside their dual cones carried residuals of
  // 1e-8 of their terms, whose reach at the answer's size refused answers
  // on their optimum). A zero cone holds its members at 0.
  std::vector<char> held;
  if (reaches && nc > 0) {
    held.assign(static_cast<size_t>(n), 0);
    std::vector<double> absorbed(rx.begin(), rx.end());
    for (int32_t j = 0; j < n; ++j) absorbed[j] += -slx[j] + sux[j];
    for (int32_t c = 0; c < nc; ++c) {
      const int32_t d = zolmadat_getconesize(task, c);
      const int32_t *mem = zolmadat_getconemembers(task, c);
      double viol = 0.0;
      if (zolmadat_getconetype(task, c) != ZLM_CT_ZERO &&
          (zolmasol_coneviolation(task, c, false, sense, absorbed.data(), &viol) != ZLM_RES_OK ||
           viol > 0.0))
        continue;
      for (int32_t t = 0; t < d; ++t) held[mem[t]] = 1;
    }
  }
  // The reach of column j with reduced cost d (in the minimization form):
  // what d meets beyond the point's value where the column is at 0 or at
  // the bound d points away from.
  auto reachof = [&](int32_t j, double d) {
    if (!reaches || (!held.empty() && held[j])) return 0.0;
    const int32_t bk = task->bkx[j];
    const bool lower = bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
    const bool upper = bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
    const double l = task->blx[j], u = task->bux[j], v = xx[j];
    const bool atzero = std::fabs(v) <= atlevel * (1.0 + largest);
    const bool awayfrom = (d < 0.0 && lower && v - l <= atlevel * (1.0 + std::fabs(l))) ||
                          (d > 0.0 && upper && u - v <= atlevel * (1.0 + std::fabs(u)));
    if (!atzero && !awayfrom) return 0.0;
    const zolmacobracketpartt part =
        zolmaco_bracketpart(bk, l, u, v, d, atlevel * rcsize[j], largest);
    return std::fmax(0.0, part.above - std::fabs(d * v));
  };
  std::vector<double> dcol(static_cast<size_t>(n));
  double residual = 0.0, residualterms = 0.0, reach = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    primal += pv[j] * (std::fabs(slx[j]) + std::fabs(sux[j]) + std::fabs(snx[j]));
    const double r = rx[j] - slx[j] + sux[j] - snx[j];
    const double term = r * xx[j];
    residual += term;
    residualterms += std::fabs(term);
    const int32_t bk = task->bkx[j];
    const bool lower = bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
    const bool upper = bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
    const double sign = std::fmax(lower ? -sense * slx[j] : std::fabs(slx[j]),
                                  upper ? -sense * sux[j] : std::fabs(sux[j]));
    dual += std::fmax(sign, 0.0) * std::fabs(xx[j]);
    dcol[j] = sense * (rx[j] - snx[j]);
    reach += reachof(j, dcol[j]);
  }
  // An ACC's dual takes in the reduced costs of its columns as a legacy
  // cone's dual does (accreach).
  if (reaches && reach > 0.0 && !accreach(task, k, sense, held, reachof, &dcol, &reach)) return out;
  if (nc > 0 && (ZLM_getpviolcones(task, k, nc, sub.data(), pv.data()) != ZLM_RES_OK ||
                 ZLM_getdviolcones(task, k, nc, sub.data(), dv.data()) != ZLM_RES_OK))
    return out;
  std::vector<double> cx, cs;
  for (int32_t c = 0; c < nc; ++c) {
    const int32_t d = zolmadat_getconesize(task, c);
    const int32_t *mem = zolmadat_getconemembers(task, c);
    cx.resize(static_cast<size_t>(d));
    cs.resize(static_cast<size_t>(d));
    for (int32_t t = 0; t < d; ++t) {
      cx[t] = xx[mem[t]];
      cs[t] = snx[mem[t]];
    }
    // A zero cone is a linear domain; every other legacy cone is measured
    // by its Euclidean distance.
    const int32_t type =
        zolmadat_getconetype(task, c) == ZLM_CT_ZERO ? ZLM_DOMAIN_RZERO : ZLM_DOMAIN_QUADRATIC_CONE;
    primal += conicerror(type, true, 1.0, d, cx.data(), pv[c], cs.data());
    if (type != ZLM_DOMAIN_RZERO)
      dual += conicerror(type, false, 1.0, d, cs.data(), dv[c], cx.data());
  }
  const int64_t numacc = zolmaacc_getnumacc(task);
  std::vector<int64_t> accs(static_cast<size_t>(numacc));
  for (int64_t i = 0; i < numacc; ++i) accs[i] = i;
  std::vector<double> pa(accs.size()), da(accs.size()), act, shifted;
  // The answer's duals stand in for the optimum's, which a miss of an ACC
  // meets: where they fall short, a point outside its cones can carry an
  // objective below the optimum, with a gap of 0 to a dual point feasible
  // but not optimal. An ACC's dual at the optimum scales inversely with its
  // rows: a cone's miss is charged at least the objective's terms over the
  // scale of the rows at the answer's size, and at least its share of the
  // terms of the columns it touches over the scale of the rows' own terms
  // at the answer (accrowscale). A planted problem whose power-cone ACC had
  // rows of 3e-6 to 7.5e-6 answered 7% below its optimum 28.445 with that
  // ACC missed by 4.2e-6, its answer's dual of norm 1.07 against 6e5 at the
  // optimum, and every other charge within the tolerances. The answer's
  // size may lie in a column the ACC does not touch: a rotated ACC of size
  // 4.2e-6 missed by 1.8e-8 beside a dual of norm 270, priced at the
  // answer's size 983, let an answer 0.6% below its optimum through. A
  // column's costs are carried by all the ACCs it meets, each charged its
  // share: with each charged all of them, or with the rows' own terms set
  // beside all of the objective's terms, a miss harmless where other ACCs
  // carry the costs withdrew answers within 3e-9 of their optimum, among
  // them one missing a dual exponential ACC near its apex, where the rows'
  // own terms vanish.
  // The rows of a linear domain keep their own duals, each the share of
  // the costs its row carries, which a scale shared by the rows would
  // override.
  double objterms = 0.0;
  if (numacc > 0 && !objectivetermsizes(task, xx, &objterms)) return out;
  std::vector<int32_t> sharers;
  if (numacc > 0 && (ZLM_getpviolacc(task, k, numacc, accs.data(), pa.data()) != ZLM_RES_OK ||
                     ZLM_getdviolacc(task, k, numacc, accs.data(), da.data()) != ZLM_RES_OK))
    return out;
  // An ACC's residuals meet its duals row by row on a linear domain: the
  // largest row violation times the sum of all duals overstated the error
  // of an answer within 1e-8 of its planted optimum by 5e3 where the rows
  // carried residuals from 1e-11 to 3e-7 beside duals from 1e-3 to 22.
  for (int64_t i = 0; i < numacc; ++i) {
    const int64_t d = zolmaacc_getdim(task, i);
    const int32_t type = zolmadomain_gettype(task, zolmaacc_getdomidx(task, i));
    const double *doty = zolmasol_getdoty(task, k, i);
    for (const dualshiftt &shift : shifts) {
      if (shift.acc != i) continue;
      if (doty != shifted.data()) shifted.assign(doty, doty + d);
      shifted[shift.member] += shift.t;
      doty = shifted.data();
    }
    act.resize(static_cast<size_t>(d));
    if (ZLM_evaluateacc(task, k, i, act.data()) != ZLM_RES_OK) return out;
    double charge = conicerror(type, true, 1.0, d, act.data(), pa[i], doty);
    if (pa[i] > 0.0 && !lineardomain(type)) {
      accscalet scale;
      if ((sharers.empty() && !accspercolumn(task, &sharers)) ||
          !accrowscale(task, i, xx, largest, sharers, &scale))
        return out;
      if (scale.wide > 0.0) charge = std::fmax(charge, pa[i] * objterms / scale.wide);
      if (scale.own > 0.0) charge = std::fmax(charge, pa[i] * scale.costs / scale.own);
    }
    primal += charge;
    dual += conicerror(type, false, sense, d, doty, da[i], act.data());
  }
  if (nb > 0 && (ZLM_getpviolbarvar(task, k, nb, sub.data(), pv.data()) != ZLM_RES_OK ||
                 ZLM_getdviolbarvar(task, k, nb, sub.data(), dv.data()) != ZLM_RES_OK))
    return out;
  // The dual violation of a semidefinite variable is the larger of two
  // parts, each meeting barx in its own way: the residual R = barC -
  // sum_i y_i barA_i - barS through the inner product <R, barx> (summed
  // with the scalar residuals'), the negative part of barS through its
  // eigenvectors (negativepart). Bounds by sizes overstate it: on a
  // variable of order 9 with entries of barx and barS near 5e2, R's entries
  // up to 5.5e-8 of both signs met barx with 1.2e-6, their absolute values
  // with 1.2e-4 and their largest times the sum of barx's with 5.8e-4,
  // which rejected an answer within 5e-9 of the optimum.
  const int32_t *dims = nb > 0 ? zolmadat_getbarvardims(task) : nullptr;
  const double *barx = nb > 0 ? zolmasol_getbarx(task, k) : nullptr;
  const double *bars = nb > 0 ? zolmasol_getbars(task, k) : nullptr;
  // A residual that meets the kernel of barx reaches as a scalar column's
  // at 0 does (kernelreach).
  std::vector<double> barc;
  const double dtol = zolmatask_getdou(task, ZLM_DPAR_INTPNT_CO_TOL_DFEAS);
  if (reaches && nb > 0) {
    barc.resize(rbar.size());
    if (zolmaco_barcpacked(task, barc.data()) != ZLM_RES_OK) return out;
  }
  int64_t p = 0;
  for (int32_t j = 0; j < nb; ++j) {
    const int32_t d = dims[j];
    const double *x = barx + p, *s = bars + p;
    double kernel = 0.0, far = 0.0;
    if (reaches && !kernelreach(task, x, rbar.data() + p, s, barc.data() + p, d, sense, atlevel,
                                largest, dtol, &kernel, &far))
      return out;
    reach += kernel;
    out.far += far;
    // The packed lower triangle holds each off-diagonal entry once; the
    // inner product counts it twice.
    for (int32_t c = 0; c < d; ++c)
      for (int32_t i = c; i < d; ++i, ++p) {
        const double term = (i == c ? 1.0 : 2.0) * (rbar[p] - bars[p]) * barx[p];
        residual += term;
        residualterms += std::fabs(term);
      }
    double primalcone = 0.0, dualcone = 0.0;
    if ((pv[j] > 0.0 && !negativepart(task, s, x, d, 1.0, &primalcone)) ||
        (dv[j] > 0.0 && !negativepart(task, x, s, d, sense, &dualcone)))
      return out;
    primal += primalcone;
    dual += dualcone;
  }
  out.ok = true;
  dual += reach;
  out.dualterms = dual + residualterms;
  dual += std::fabs(residual);
  out.pobj = pobj;
  out.dobj = dobj;
  out.gap = std::fabs(pobj - dobj);
  out.primal = primal;
  out.dual = dual;
  return out;
}

zolmacoobjerrort zolmaco_objectiveerror(zlmtaskt *task) { return objectiveerror(task, {}); }

// The bound on the objective's error that the checks of an optimal answer
// hold to: a stalled answer's residuals count term by term
// (zolmaco_gapholds).
static double errorbound(const zolmacoobjerrort &e, bool stalled)
{
  return e.gap + e.primal + (stalled ? e.dualterms : e.dual);
}

// The gap tolerance of the checks of an optimal answer (zolmaco_neargaptol)
// with the conic tolerances; factor receives the near factor.
static double conicgaptolerance(zlmtaskt *task, bool stalled, double *factor)
{
  return zolmaco_neargaptol(zolmatask_getdou(task, ZLM_DPAR_INTPNT_CO_TOL_REL_GAP),
                            zolmatask_getdou(task, ZLM_DPAR_INTPNT_CO_TOL_PFEAS),
                            zolmatask_getdou(task, ZLM_DPAR_INTPNT_CO_TOL_DFEAS),
                            zolmatask_getdou(task, ZLM_DPAR_INTPNT_CO_TOL_NEAR_REL), stalled,
                            factor);
}

// The largest order of a semidefinite variable whose dual a repair below
// tries: every trial step decomposes it.
constexpr int32_t REPAIR_MAX_ORDER = 64;
// The duals a repair tries: those whose constraint's barA meets the
// directions of descent most for the size of their right-hand side.
constexpr int32_t REPAIR_ROWS = 8;
// The steps of the searches along one dual.
constexpr int32_t REPAIR_STEPS = 60;
// The duals a repair shifts one after the other at most.
constexpr int32_t REPAIR_ROUNDS = 4;

// Whether another dual point than the answer's holds its primal objective
// within limit (error as zolmaco_gapholds measures it): the answer's with
// the duals of fixed rows or of members of ACCs on a zero domain moved, one
// after the other, each by the t that lifts the least eigenvalue of barC -
// sum_i y_i barA_i most on the semidefinite variables that still have a
// negative one. A direction of descent of the residual that the
// optimizer's duals leave is charged to the answer's size (kernelreach),
// which a large scalar column sets, and
// the constraints may cancel it at a small price: a 2 x 2 X whose X21 one
// constraint fixes, X22 another with a column of 7e5 and X11 free at cost
// 0, answered 1e-11 off its optimum 0.233, left C - sum_i y_i A_i with an
// entry of -4.7e-9 at X21 and a negative eigenvalue of 5.8e-10 along an
// eigenvector near e_1, charged 4e-4. The shifted point is judged in
// full, its dual objective moved by t b_i and its residuals by t barA_i
// and t A_i, so a repair that the objective pays for is refused as any
// dual point is: min -1e-9 X11 with X11 + x = 1e5, x >= 0, at X = I,
// repairs only with t = -1e-9 on the row, which moves the dual objective
// by 1e-4. One dual may not be enough: a 2 x 2 and a 3 x 3 X beside four
// columns, answered 2.4e-10 off its optimum with costs near 1e-9, were
// charged 6.8e-5 for negative eigenvalues of 1.3e-13; the best single
// dual left 5.1e-5, a second one after it 6.5e-6.
static bool repairholds(zlmtaskt *task, bool stalled, double limit)
{
  const int32_t k = ZLM_SOL_ITR;
  const int32_t m = task->numcon, n = task->numvar, nb = task->numbarvar;
  const int64_t len = zolmadat_getlenbarvartot(task);
  const double sense = objsign(task);
  const int32_t *dims = zolmadat_getbarvardims(task);
  const int64_t *offset = task->barvaroffset;
  std::vector<double> c(static_cast<size_t>(len)), w(static_cast<size_t>(len));
  if (zolmasol_evalactivities(task, k, nullptr, nullptr, zolmasol_isprimalfeaslike(task, k),
                              nullptr, c.data()) != ZLM_RES_OK)
    return false;
  // The shifts taken so far, c moved by them, and the best of a round
  // with its constraint's barA.
  std::vector<dualshiftt> kept, trial;
  std::vector<double> ai(static_cast<size_t>(len)), nextai(static_cast<size_t>(len)), shifted;
  for (int32_t round = 0; round < REPAIR_ROUNDS; ++round) {
    // The variables whose sense c has a negative eigenvalue, with w = u u'
    // of its eigenvector u packed in their places.
    std::fill(w.begin(), w.end(), 0.0);
    std::vector<int32_t> blocks;
    for (int32_t j = 0; j < nb; ++j) {
      const int32_t d = dims[j];
      if (d > REPAIR_MAX_ORDER) continue;
      const size_t dd = static_cast<size_t>(d) * static_cast<size_t>(d);
      std::vector<double> a(dd), v(dd), lambda(static_cast<size_t>(d));
      if (!eigenpacked(task, c.data() + offset[j], d, sense, a.data(), v.data(), lambda.data()))
        return false;
      if (!(lambda[0] < 0.0)) continue;
      blocks.push_back(j);
      for (int32_t q = 0, p = 0; q < d; ++q)
        for (int32_t i = q; i < d; ++i, ++p) w[offset[j] + p] = v[i] * v[q];
    }
    if (blocks.empty()) return false;
    // The candidates with g = <barA, u u'> of their constraint.
    struct candidatet {
      dualshiftt shift;
      double g = 0.0, score = 0.0;
    };
    std::vector<candidatet> candidates;
    // rhs: the shifted dual's coefficient in the dual objective.
    auto consider = [&](const dualshiftt &shift, double g, double rhs) {
      if (g == 0.0 || !std::isfinite(g)) return;
      candidatet cand;
      cand.shift = shift;
      cand.g = g;
      cand.score = std::fabs(g) / (1.0 + std::fabs(rhs));
      candidates.push_back(cand);
    };
    {
      std::vector<double> g(static_cast<size_t>(m), 0.0);
      if (zolmaco_addbarprod(task, 0.0, g.data(), 1.0, w.data()) != ZLM_RES_OK) return false;
      for (int32_t i = 0; i < m; ++i) {
        if (task->bkc[i] != ZLM_BK_FX) continue;
        dualshiftt shift;
        shift.row = i;
        consider(shift, g[i], task->blc[i]);
      }
      const std::vector<double> zero(static_cast<size_t>(std::max(n, 1)), 0.0);
      std::vector<double> act, rhs;
      for (int64_t i = 0, numacc = zolmaacc_getnumacc(task); i < numacc; ++i) {
        if (zolmadomain_gettype(task, zolmaacc_getdomidx(task, i)) != ZLM_DOMAIN_RZERO) continue;
        const int64_t d = zolmaacc_getdim(task, i);
        act.assign(static_cast<size_t>(d), 0.0);
        rhs.assign(static_cast<size_t>(d), 0.0);
        // act = barF(w) and rhs = g - b over the ACC's members.
        if (zolmaacc_evalactivity(task, i, 1.0, 0.0, 0.0, zero.data(), w.data(), offset, 0.0,
                                  act.data()) != ZLM_RES_OK ||
            zolmaacc_evalactivity(task, i, 0.0, 1.0, 1.0, zero.data(), w.data(), offset, 0.0,
                                  rhs.data()) != ZLM_RES_OK)
          return false;
        for (int64_t r = 0; r < d; ++r) {
          dualshiftt shift;
          shift.acc = i;
          shift.member = r;
          consider(shift, act[r], rhs[r]);
        }
      }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const candidatet &a, const candidatet &b) { return a.score > b.score; });
    if (candidates.size() > static_cast<size_t>(REPAIR_ROWS)) candidates.resize(REPAIR_ROWS);
    dualshiftt next;
    double nextleast = -HUGE_VAL;
    for (candidatet &cand : candidates) {
      // The constraint's barA packed: the shift by -1 adds it to zero.
      std::fill(ai.begin(), ai.end(), 0.0);
      if (!shiftresiduals(task, cand.shift, -1.0, nullptr, ai.data())) return false;
      // The least eigenvalue over the variables of sense (c - t barA),
      // concave in t; NaN when it cannot be computed.
      auto least = [&](double t) {
        double out = HUGE_VAL;
        for (const int32_t j : blocks) {
          const int32_t d = dims[j];
          const size_t dd = static_cast<size_t>(d) * static_cast<size_t>(d);
          const int64_t packed = int64_t{d} * (d + 1) / 2;
          shifted.resize(static_cast<size_t>(packed));
          for (int64_t p = 0; p < packed; ++p)
            shifted[p] = c[offset[j] + p] - t * ai[offset[j] + p];
          std::vector<double> a(dd), v(dd), lambda(static_cast<size_t>(d));
          if (!eigenpacked(task, shifted.data(), d, sense, a.data(), v.data(), lambda.data()))
            return std::numeric_limits<double>::quiet_NaN();
          out = std::fmin(out, lambda[0]);
        }
        return out;
      };
      // Along the side where the least eigenvalue rises, doubling the step
      // from the one that would lift it to first order until it falls
      // again, then the largest within that bracket.
      const double f0 = least(0.0);
      if (!(f0 < 0.0)) continue;
      const double dir = -sense * cand.g > 0.0 ? 1.0 : -1.0;
      double lo = 0.0, mid = 0.0, fmid = f0, hi = -f0 / std::fabs(cand.g);
      bool rises = false;
      for (int32_t q = 0; q < REPAIR_STEPS && std::isfinite(hi); ++q, hi *= 2.0) {
        const double f = least(dir * hi);
        if (std::isnan(f)) return false;
        if (f <= fmid) break;
        rises = true;
        lo = mid;
        mid = hi;
        fmid = f;
      }
      if (!rises || !std::isfinite(hi)) continue;
      const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
      for (int32_t q = 0; q < REPAIR_STEPS; ++q) {
        const double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
        const double fa = least(dir * a), fb = least(dir * b);
        if (std::isnan(fa) || std::isnan(fb)) return false;
        if (fa < fb)
          lo = a;
        else
          hi = b;
      }
      const double best = (lo + hi) / 2.0;
      const double fbest = least(dir * best);
      if (std::isnan(fbest)) return false;
      // Where the best step lifts the least eigenvalue above 0, the shortest
      // step that does so moves the dual objective least.
      double steps[2] = {best, best};
      if (fbest >= 0.0) {
        double below = 0.0, above = best;
        for (int32_t q = 0; q < REPAIR_STEPS; ++q) {
          const double t = (below + above) / 2.0, f = least(dir * t);
          if (std::isnan(f)) return false;
          (f >= 0.0 ? above : below) = t;
        }
        steps[1] = above;
      }
      for (const double t : steps) {
        cand.shift.t = dir * t;
        trial = kept;
        trial.push_back(cand.shift);
        const zolmacoobjerrort e = objectiveerror(task, trial);
        if (e.ok && errorbound(e, stalled) <= limit) return true;
      }
      if (fbest > nextleast) {
        nextleast = fbest;
        next = cand.shift;
        next.t = dir * best;
        nextai.swap(ai);
      }
    }
    // The next round starts from the shift that lifted the least eigenvalue
    // most.
    if (next.row < 0 && next.acc < 0) return false;
    for (int64_t p = 0; p < len; ++p) c[p] -= next.t * nextai[p];
    kept.push_back(next);
  }
  return false;
}

// The largest count of duals, of entries of their rows and of the work of
// one factorization (entries times duals) whose dependence minimalduals
// resolves: it factors their rows densely, at most DEPENDENT_ROUNDS times.
constexpr int64_t DEPENDENT_MAX_DUALS = 256;
constexpr int64_t DEPENDENT_MAX_ENTRIES = int64_t{1} << 20;
constexpr int64_t DEPENDENT_MAX_WORK = int64_t{1} << 25;
constexpr int64_t DEPENDENT_ROUNDS = 8;
// A pivot of the rows' factorization within this fraction of the first
// marks a row that depends on those before it.
constexpr double DEPENDENT_LEVEL = 1e-12;

// Whether the answer's primal objective holds within limit, as
// zolmaco_gapholds measures it, with the duals of its rows (fixed or with
// one bound) and of the members of its ACCs on a linear domain at the
// least-norm values that keep their combination sum_i y_i (a_i, barA_i): a
// part of y along dependent rows changes no dual residual and, where the
// rows meet, nor the dual objective, but the primal residuals meet it in
// full. A 2 x 2 X beside four columns with six L= rows, one a combination
// of two others, stalled on its planted optimum with duals of 9e5 along
// that combination; with the rows' residuals of 1e-10 of their bounds they
// were charged 5.5e-5 against the limit 1e-5, the least-norm duals 3e-17.
// A dual that has a side keeps it: the move stops where the first one
// reaches 0, which then stays, and the others move again (an L+ dual of
// -4e-14 stopped a like answer's at once; held, the other duals fell from
// 4.4e3 to 7e-9). The duals are put in place and judged
// by the whole measure, a direction of descent of their residual, computed
// afresh, repaired by the rows as the answer's own would be, and by the
// near test; the answer's own duals are restored.
static bool minimalduals(zlmtaskt *task, bool stalled, double limit)
{
  const int32_t k = ZLM_SOL_ITR;
  const int32_t m = task->numcon, n = task->numvar;
  const int64_t len = task->numbarvar > 0 ? zolmadat_getlenbarvartot(task) : 0;
  const double sense = objsign(task);
  // The duals that may move, each with the sign s of its side (s y >= 0,
  // or 0 where free): of rows with one bound or fixed, and of members of
  // ACCs on a linear domain.
  struct movablet {
    dualshiftt at;
    double sign = 0.0;
  };
  std::vector<movablet> duals;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t bk = task->bkc[i];
    if (bk != ZLM_BK_FX && bk != ZLM_BK_LO && bk != ZLM_BK_UP) continue;
    movablet d;
    d.at.row = i;
    d.sign = bk == ZLM_BK_FX ? 0.0 : bk == ZLM_BK_LO ? sense : -sense;
    duals.push_back(d);
  }
  for (int64_t i = 0, numacc = zolmaacc_getnumacc(task); i < numacc; ++i) {
    const int32_t type = zolmadomain_gettype(task, zolmaacc_getdomidx(task, i));
    if (type != ZLM_DOMAIN_RZERO && type != ZLM_DOMAIN_RPLUS && type != ZLM_DOMAIN_RMINUS) continue;
    for (int64_t r = 0, d = zolmaacc_getdim(task, i); r < d; ++r) {
      movablet e;
      e.at.acc = i;
      e.at.member = r;
      e.sign = type == ZLM_DOMAIN_RZERO ? 0.0 : type == ZLM_DOMAIN_RPLUS ? sense : -sense;
      duals.push_back(e);
    }
  }
  const int64_t N = int64_t{n} + len, p = static_cast<int64_t>(duals.size());
  if (p < 2 || p > DEPENDENT_MAX_DUALS || N * p > DEPENDENT_MAX_ENTRIES ||
      N * p * p > DEPENDENT_MAX_WORK)
    return false;
  // The rows (a_i, barA_i) as unit columns; scale holds their norms.
  std::vector<double> rows(static_cast<size_t>(N * p), 0.0), scale(static_cast<size_t>(p));
  for (int64_t q = 0; q < p; ++q) {
    double *c = rows.data() + q * N;
    if (!shiftresiduals(task, duals[q].at, -1.0, n > 0 ? c : nullptr, len > 0 ? c + n : nullptr))
      return false;
    double s = 0.0;
    for (int64_t i = 0; i < N; ++i) s += c[i] * c[i];
    scale[q] = std::sqrt(s);
    if (!(scale[q] > 0.0)) return false;
    for (int64_t i = 0; i < N; ++i) c[i] /= scale[q];
  }
  double *y = zolmasol_gety(task, k), *slc = zolmasol_getslc(task, k);
  double *suc = zolmasol_getsuc(task, k);
  auto value = [&](const dualshiftt &d) -> double & {
    return d.row >= 0 ? y[d.row] : zolmasol_getdoty(task, k, d.acc)[d.member];
  };
  std::vector<double> kept(static_cast<size_t>(p)), least(static_cast<size_t>(p));
  for (int64_t q = 0; q < p; ++q) kept[q] = least[q] = value(duals[q].at);
  // A null vector u of the unit columns is D^-1 u of the rows (D the
  // rows' norms): the duals scaled by D, D y, lose their part along the
  // orthonormal u, which leaves the least-norm scaled duals. The move stops
  // where a dual with a side reaches 0; that dual stays there and the
  // others move again, as long as they depend.
  std::vector<char> held(static_cast<size_t>(p), 0);
  std::vector<int64_t> movable;
  std::vector<double> a, null, move;
  for (int64_t round = 0; round < DEPENDENT_ROUNDS; ++round) {
    movable.clear();
    for (int64_t q = 0; q < p; ++q)
      if (!held[q]) movable.push_back(q);
    const auto f = static_cast<int32_t>(movable.size());
    if (f < 2) break;
    a.resize(static_cast<size_t>(N) * static_cast<size_t>(f));
    for (int32_t j = 0; j < f; ++j)
      std::copy(rows.begin() + movable[j] * N, rows.begin() + (movable[j] + 1) * N,
                a.begin() + j * N);
    null = denseqr<long double>(a, static_cast<size_t>(N), static_cast<size_t>(f), DEPENDENT_LEVEL)
               .nullspace();
    if (null.empty()) break;
    move.assign(static_cast<size_t>(f), 0.0);
    for (size_t b = 0; b < null.size(); b += static_cast<size_t>(f)) {
      double s = 0.0;
      for (int32_t j = 0; j < f; ++j) s += null[b + j] * scale[movable[j]] * least[movable[j]];
      for (int32_t j = 0; j < f; ++j) move[j] += s * null[b + j] / scale[movable[j]];
    }
    double step = 1.0;
    for (int32_t j = 0; j < f; ++j) {
      const double sign = duals[movable[j]].sign, toward = sign * move[j];
      if (toward > 0.0) step = std::fmin(step, std::fmax(sign * least[movable[j]], 0.0) / toward);
    }
    for (int32_t j = 0; j < f; ++j) {
      const int64_t q = movable[j];
      const double sign = duals[q].sign, toward = sign * move[j];
      if (step < 1.0 && toward > 0.0 && std::fmax(sign * least[q], 0.0) / toward <= step)
        held[q] = 1;
      least[q] -= step * move[j];
    }
    if (step >= 1.0) break;
  }
  if (least == kept) return false;
  std::vector<double> keptslc, keptsuc;
  if (m > 0) {
    keptslc.assign(slc, slc + m);
    keptsuc.assign(suc, suc + m);
  }
  for (int64_t q = 0; q < p; ++q) {
    const dualshiftt &at = duals[q].at;
    const double delta = least[q] - kept[q];
    value(at) = least[q];
    if (at.row < 0) continue;
    // The bound duals follow: a one-sided row's on its side, a fixed row's
    // on the side of its new sign.
    const int32_t i = at.row;
    if (task->bkc[i] == ZLM_BK_LO) {
      slc[i] += delta;
    } else if (task->bkc[i] == ZLM_BK_UP) {
      suc[i] -= delta;
    } else {
      const double both = slc[i] - suc[i] + delta;
      slc[i] = sense * both >= 0.0 ? both : 0.0;
      suc[i] = sense * both >= 0.0 ? 0.0 : -both;
    }
  }
  // The answer's own duals come back however the judgement ends.
  bool holds = false;
  try {
    // A direction of descent that the new duals leave may be one the rows
    // repair, as for the answer's own.
    const zolmacoobjerrort e = objectiveerror(task, {});
    holds = e.ok &&
            (errorbound(e, stalled) <= limit ||
             (e.far > 0.0 && zolmadat_hasnoq(task) && repairholds(task, stalled, limit))) &&
            zolmaco_nearholds(task);
  } catch (const std::bad_alloc &) {
    holds = false;
  }
  for (int64_t q = 0; q < p; ++q) value(duals[q].at) = kept[q];
  if (m > 0) {
    std::copy(keptslc.begin(), keptslc.end(), slc);
    std::copy(keptsuc.begin(), keptsuc.end(), suc);
  }
  return holds;
}

bool zolmaco_gapholds(zlmtaskt *task, bool stalled)
{
  const zolmacoobjerrort e = zolmaco_objectiveerror(task);
  if (!e.ok) return false;
  // A converged run drove its residuals down together, and their signed
  // product with the point is the dual objective's error. A stalled one
  // did not: its residuals are whatever the last iterate left, and their
  // cancellation is luck. Costs from 1e-8 to 3e-3 against a point of size
  // 2e4 stalled in the dual form with terms |r_j x_j| summing to 6e-4 that
  // cancelled to far below the near tolerance 1e-5, and the answer was
  // 2.6e-5 above its optimum 4.03e-3. A stalled answer is held to the sum
  // of the terms.
  const double error = errorbound(e, stalled);
  double factor = 1.0;
  const double tol = conicgaptolerance(task, stalled, &factor);
  const double limit = tol * factor * std::fmax(1.0, std::fabs(e.pobj));
  if (error <= limit) return true;
  // A charge for directions of descent of the semidefinite residuals may
  // be one the rows repair.
  if (e.far > 0.0 && zolmadat_hasnoq(task) && repairholds(task, stalled, limit)) return true;
  // A charge for primal residuals may be one of duals along dependent rows.
  return e.primal > 0.0 && minimalduals(task, stalled, limit);
}

// How far beyond the gap tolerance the way back may move the primal
// objective of a converged answer: the scaling's and the exact reductions'
// roundings, which moved it by at most 8e-10 relative over 6700 planted
// answers, well within 10 times the default tolerance.
constexpr double PRIMAL_MOVE_SLACK = 10.0;

// The way back maps the optimizer's point, which its gap test judged, to the
// task's: scaling, the reformulation's undo and the exact reductions of
// presolve keep c'x + cfix, so a primal objective that moves shows a point
// that moved. The eliminator's postsolve of big_socp_8479 carried the
// reduced rows' residuals into substituted members of a rotated cone, 3.5e-7
// outside it, and moved the primal objective by 1.2e-6 from an iterate of
// gap 4e-11 while the dual objective stayed: a task gap 100 times the
// tolerance, which the violations' bound of zolmaco_gapholds, widened by the
// near factor, let pass. The dual objective is not compared: the task's is
// recomputed from its own duals, which moved it by up to 5e-7 on planted
// answers that met their optimum.
//
// In the dual form the optimizer's point is the task's dual one and its
// multipliers are the task's x, and the way back recomputes either side
// from the other, depending on the cones: there a point that moved shows in
// both objectives, and one of them kept is enough. A planted problem with
// rotated cones, solved in its dual form, ended with the task's dual
// objective equal to the one reported and the primal one 1.5e-7 from the
// optimizer's dual objective (and 1e-8 from the optimum); held to that,
// the answer was turned unknown. Planted exponential-cone problems in the
// dual form kept the primal objective and moved the dual one by 3e-7.
bool zolmaco_primalkept(zlmtaskt *task, bool stalled)
{
  if (zolmainfo_getiinf(task, ZLM_IINF_INTPNT_ITER) <= 0) return true;
  const zolmacoobjerrort e = zolmaco_objectiveerror(task);
  if (!e.ok) return false;
  const double size = 1.0 + std::fmin(std::fabs(e.pobj), std::fabs(e.dobj));
  double moved = std::fabs(e.pobj - zolmainfo_getdinf(task, ZLM_DINF_INTPNT_PRIMAL_OBJ));
  if (zolmainfo_getiinf(task, ZLM_IINF_INTPNT_SOLVE_DUAL) != 0)
    moved = std::fmin(moved, std::fabs(e.dobj - zolmainfo_getdinf(task, ZLM_DINF_INTPNT_DUAL_OBJ)));
  double factor = 1.0;
  const double tol = conicgaptolerance(task, stalled, &factor);
  return moved <= tol * (stalled ? factor : PRIMAL_MOVE_SLACK) * size;
}

// The least objective a certificate needs relative to the rounding its
// terms can carry (below).
constexpr double RAY_OBJECTIVE_FLOOR = 1e-12;
// The largest residual of a certificate relative to its objective that
// charging its residuals can let pass: the near factor's default times the
// least infeasibility level of 1e-6.
constexpr double RAY_CHARGE_LIMIT = 1e-3;

// The largest entry of the ray of solution k: its dual part for a primal
// certificate, its primal variables for a dual one; -1 when the norms
// cannot be read.
static double raynorm(zlmtaskt *task, bool primalcer, int32_t k = ZLM_SOL_ITR)
{
  if (primalcer) {
    double ny = 0.0, nslc = 0.0, nsuc = 0.0, nslx = 0.0, nsux = 0.0, nsnx = 0.0, nbars = 0.0;
    if (ZLM_getdualsolutionnorms(task, k, &ny, &nslc, &nsuc, &nslx, &nsux, &nsnx, &nbars) !=
        ZLM_RES_OK)
      return -1.0;
    return std::fmax(std::fmax(std::fmax(ny, nslc), std::fmax(nsuc, nslx)),
                     std::fmax(std::fmax(nsux, nsnx), nbars));
  }
  double nxc = 0.0, nxx = 0.0, nbarx = 0.0;
  if (ZLM_getprimalsolutionnorms(task, k, &nxc, &nxx, &nbarx) != ZLM_RES_OK) return -1.0;
  return std::fmax(nxx, nbarx);
}

// sum over items of |bl sl| on a finite lower side and |bu su| on a finite
// upper side: the terms of the items' part of a dual objective.
static double boundtermsizes(int32_t n, const int32_t *bk, const double *bl, const double *bu,
                             const double *sl, const double *su)
{
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    if (bk[i] == ZLM_BK_LO || bk[i] == ZLM_BK_FX || bk[i] == ZLM_BK_RA)
      sum += std::fabs(bl[i] * sl[i]);
    if (bk[i] == ZLM_BK_UP || bk[i] == ZLM_BK_FX || bk[i] == ZLM_BK_RA)
      sum += std::fabs(bu[i] * su[i]);
  }
  return sum;
}

// The sum of |<barC_j, barX_j>|'s products, entry by entry over the packed
// lower triangles (an off-diagonal entry counts twice); false when barC
// cannot be formed.
static bool barctermsizes(zlmtaskt *task, int32_t k, double *out)
{
  *out = 0.0;
  if (task->numbarvar == 0) return true;
  if (zolmasol_syncbarx(task, k) != ZLM_RES_OK) return false;
  try {
    std::vector<double> barc(static_cast<size_t>(zolmadat_getlenbarvartot(task)));
    if (zolmaco_barcpacked(task, barc.data()) != ZLM_RES_OK) return false;
    const double *barx = zolmasol_getbarx(task, k);
    const int32_t *dims = zolmadat_getbarvardims(task);
    double sum = 0.0;
    int64_t p = 0;
    for (int32_t j = 0; j < task->numbarvar; ++j)
      for (int32_t c = 0; c < dims[j]; ++c)
        for (int32_t i = c; i < dims[j]; ++i, ++p)
          sum += (i == c ? 1.0 : 2.0) * std::fabs(barc[p] * barx[p]);
    *out = sum;
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

// What rounding alone can give the objective of the certificate in
// solution k: each of its terms is a datum times the ray's entry that
// meets it, and each datum is known to within rounding of its own size,
// so the terms' sizes bound the error column by column, row by row and
// cone by cone. For a dual ray the terms are the finite bounds with their
// duals and the ACC constants b - g with the ACC's duals; for a primal ray
// the costs with the variables and barC with barX. A datum near zero is
// known only to within rounding of 1 (a dualized power cone's constant of
// -2.2e-16 was the rounding of zero), which the ray's largest entry adds.
// Measured by the largest entry times the largest bound instead, the ray
// of a badly scaled LP whose largest dual, 3.6e6, met a bound of 1e-4
// while a row elsewhere had a bound of 6.2e5 needed an objective above 2.2;
// it had 0.92 from terms of 1.2e4 in all, with residuals of 6e-11. -1 when
// the solution cannot be read.
static double roundinglevel(zlmtaskt *task, bool primalcer, int32_t k)
{
  const double size = raynorm(task, primalcer, k);
  if (size < 0.0) return -1.0;
  double sum = size;
  if (primalcer) {
    sum += boundtermsizes(task->numcon, task->bkc, task->blc, task->buc, zolmasol_getslc(task, k),
                          zolmasol_getsuc(task, k));
    sum += boundtermsizes(task->numvar, task->bkx, task->blx, task->bux, zolmasol_getslx(task, k),
                          zolmasol_getsux(task, k));
    for (int64_t i = 0; i < zolmaacc_getnumacc(task); ++i) {
      const double *doty = zolmasol_getdoty(task, k, i), *b = zolmaacc_getb(task, i);
      const int64_t *afe = zolmaacc_getafeidx(task, i);
      for (int64_t t = 0; t < zolmaacc_getdim(task, i); ++t)
        sum += std::fabs(doty[t]) * (std::fabs(b[t]) + std::fabs(task->afeg[afe[t]]));
    }
    return sum;
  }
  const double *xx = zolmasol_getxx(task, k);
  for (int32_t j = 0; j < task->numvar; ++j) sum += std::fabs(task->c[j] * xx[j]);
  double bar = 0.0;
  if (!barctermsizes(task, k, &bar)) return -1.0;
  return sum + bar;
}

// A residual of a certificate of primal infeasibility on a side without a
// finite bound is taken for rounding while it stays within this fraction of
// the products it is formed from.
constexpr double ROUNDING_RESIDUAL = 1e-9;

// The dual ray of solution k judged row by row and column by column, in
// the minimization form: every row and column wants its value z (y_i for a
// row, -(A'y + F'doty)_j - snx_j for a column) to equal sl - su, its duals
// nonnegative and only on finite bounds. A negative dual or one on an
// infinite bound leaves the objective and joins the residual r; a residual
// is absorbed by the item's own dual on the side r asks for, which lowers
// the objective by at most |r| times that side's bound. adjusted receives
// the objective obj less what leaving those duals out takes from it;
// charge the sum of the absorptions. With apply set the solution's duals
// become those the charge counts: the left-out duals 0 and each absorbed
// residual on its item's side, so that the certificate handed back meets
// the test it was judged by. False when a residual falls on a side
// without a finite bound beyond rounding (ROUNDING_RESIDUAL of the item's
// products), where nothing absorbs it, or when the data cannot be read.
static bool farkascharge(zlmtaskt *task, int32_t k, double obj, double *adjusted, double *charge,
                         bool apply = false)
{
  const int32_t m = task->numcon, n = task->numvar;
  const double h = objsign(task);
  const double *y = zolmasol_gety(task, k), *snx = zolmasol_getsnx(task, k);
  double *slc = zolmasol_getslc(task, k), *suc = zolmasol_getsuc(task, k);
  double *slx = zolmasol_getslx(task, k), *sux = zolmasol_getsux(task, k);
  std::vector<double> rx, scale;
  try {
    rx.assign(static_cast<size_t>(n), 0.0);
    scale.assign(static_cast<size_t>(n), 0.0);
  } catch (const std::bad_alloc &) {
    return false;
  }
  if (n > 0 &&
      zolmaco_evalactivities(task, k, nullptr, 0.0, nullptr, rx.data(), nullptr) != ZLM_RES_OK)
    return false;
  int64_t total = 0, surplus = 0, *ptrb = nullptr, *ptre = nullptr;
  int32_t *sub = nullptr;
  double *val = nullptr;
  if (n > 0 &&
      zolmaa_getcolumnarrays(task, n, 0, &total, &surplus, &ptrb, &ptre, &sub, &val) != ZLM_RES_OK)
    return false;
  for (int32_t j = 0; ptrb && j < n; ++j)
    for (int64_t p = ptrb[j]; p < ptre[j]; ++p) scale[j] += std::fabs(val[p] * y[sub[p]]);
  zolmaa_releasecolumnarrays(task, &ptrb, &ptre, &sub, &val);
  bool absorbed = true;
  double moved = 0.0, cost = 0.0;
  const auto item = [&](int32_t bk, double l, double u, double &slv, double &suv, double z,
                        double size) {
    const bool lower = bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
    const bool upper = bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
    const double sl = h * slv, su = h * suv;
    const double sle = lower ? std::fmax(sl, 0.0) : 0.0, sue = upper ? std::fmax(su, 0.0) : 0.0;
    if (lower) moved += l * (sl - sle);
    if (upper) moved -= u * (su - sue);
    // r > 0 asks for more of the lower side's dual, r < 0 for more of the
    // upper side's.
    const double r = z - (sle - sue);
    const bool held = r > 0.0 ? lower : upper;
    if (apply) {
      slv = h * (sle + (held && r > 0.0 ? r : 0.0));
      suv = h * (sue + (held && r < 0.0 ? -r : 0.0));
    }
    if (r == 0.0) return;
    if (held)
      cost += std::fabs(r * (r > 0.0 ? l : u));
    else if (!(std::fabs(r) <= ROUNDING_RESIDUAL * (size + std::fabs(sl) + std::fabs(su))))
      absorbed = false;
  };
  for (int32_t i = 0; i < m; ++i)
    item(task->bkc[i], task->blc[i], task->buc[i], slc[i], suc[i], h * y[i], std::fabs(y[i]));
  for (int32_t j = 0; j < n; ++j)
    item(task->bkx[j], task->blx[j], task->bux[j], slx[j], sux[j], h * (rx[j] - snx[j]),
         scale[j] + std::fabs(snx[j]));
  *adjusted = obj - moved;
  *charge = cost;
  return absorbed;
}

// The moves of the columns that correct the cones and ACCs of the ray d of
// solution k, for raydrift: an ACC whose value misses its domain by v asks
// each of its rows to move by up to v plus tol times the row's terms
// (sum_j |f_ij d_j|), each of the row's columns j by that over |f_ij|; a
// cone that misses by v asks each of its members j to move by v plus tol
// |d_j|; a column receives the largest of the asks. An ACC's miss is the
// rounding of its terms as much as the rows' is, and it costs what the
// columns' moves cost: a bounded problem with ACC entries from 1e-8 to 0.2
// and costs up to 1.6e7 (ACC duals near 1e8) ended at a ray whose ACC
// missed its cone by 4e-17, 1.6e-8 of the ray's objective of -2.5e-9,
// while those duals made the miss worth the whole descent. A cone's miss
// costs the same: the like problem with plain rotated cones, without
// presolve, ended at a ray of size 1.8e-11 whose one cone of costs near
// 1e7 missed by 5e-17, 2e-7 of the objective of -2.4e-10, and the head of
// that cone, 4.8e-17 below zero, gave the whole descent. A semidefinite
// variable that misses its cone moves as a whole, along the identity, into
// barmove: min 1e7 X11 + X22 over a semidefinite X, bounded at 0, took the
// ray diag(-1e-12, 0), whose miss of 1e-12 is 1e-7 of its objective -1e-5
// and the whole descent. Empty moves when nothing misses; false when the
// data cannot be read.
static bool conemoves(zlmtaskt *task, int32_t k, double tol, std::vector<double> *move,
                      std::vector<double> *barmove)
{
  const int64_t numacc = zolmaacc_getnumacc(task);
  const int32_t numcone = task->numcone, numbar = task->numbarvar;
  if (numacc == 0 && numcone == 0 && numbar == 0) return true;
  const double *d = zolmasol_getxx(task, k);
  auto ask = [&](int32_t j, double v) {
    if (move->empty()) move->assign(static_cast<size_t>(task->numvar), 0.0);
    (*move)[j] = std::fmax((*move)[j], v);
  };
  try {
    std::vector<double> viol(static_cast<size_t>(std::max<int64_t>(numacc, numcone)), 0.0), val;
    std::vector<int32_t> sub(static_cast<size_t>(numcone));
    for (int32_t c = 0; c < numcone; ++c) sub[c] = c;
    if (numcone > 0 && ZLM_getpviolcones(task, k, numcone, sub.data(), viol.data()) != ZLM_RES_OK)
      return false;
    for (int32_t c = 0; c < numcone; ++c) {
      if (!(viol[c] > 0.0)) continue;
      const int32_t *mem = zolmadat_getconemembers(task, c);
      for (int32_t t = 0; t < zolmadat_getconesize(task, c); ++t)
        ask(mem[t], viol[c] + tol * std::fabs(d[mem[t]]));
    }
    if (numacc > 0 && zolmasol_accviolations(task, k, numacc, nullptr, viol.data()) != ZLM_RES_OK)
      return false;
    for (int64_t a = 0; a < numacc; ++a) {
      if (!(viol[a] > 0.0)) continue;
      const int64_t *afe = zolmaacc_getafeidx(task, a);
      for (int64_t t = 0; t < zolmaacc_getdim(task, a); ++t) {
        if (!afefrow(task, afe[t], &sub, &val)) return false;
        const int32_t nz = static_cast<int32_t>(sub.size());
        double terms = 0.0;
        for (int32_t q = 0; q < nz; ++q) terms += std::fabs(val[q] * d[sub[q]]);
        for (int32_t q = 0; q < nz; ++q)
          if (val[q] != 0.0) ask(sub[q], (viol[a] + tol * terms) / std::fabs(val[q]));
      }
    }
    // A semidefinite variable whose smallest eigenvalue misses by v moves
    // by (v + tol |barX|) I, |barX| its largest entry.
    if (numbar > 0) {
      viol.assign(static_cast<size_t>(numbar), 0.0);
      sub.resize(static_cast<size_t>(numbar));
      for (int32_t j = 0; j < numbar; ++j) sub[j] = j;
      if (ZLM_getpviolbarvar(task, k, numbar, sub.data(), viol.data()) != ZLM_RES_OK) return false;
      const double *barx = zolmasol_getbarx(task, k);
      const int32_t *dims = zolmadat_getbarvardims(task);
      int64_t p = 0;
      for (int32_t j = 0; j < numbar; ++j) {
        const int64_t len = static_cast<int64_t>(dims[j]) * (dims[j] + 1) / 2;
        double size = 0.0;
        for (int64_t t = 0; t < len; ++t) size = std::fmax(size, std::fabs(barx[p + t]));
        p += len;
        if (!(viol[j] > 0.0)) continue;
        if (barmove->empty()) barmove->assign(static_cast<size_t>(numbar), 0.0);
        (*barmove)[j] = viol[j] + tol * size;
      }
    }
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// The improving ray d of solution k judged row by row, in the minimization
// form: each row's move a_i = A_i d + barA_i(barX) must lie in the
// recession cone of the row's bounds (a_i >= 0 with a finite lower bound,
// a_i <= 0 with a finite upper one) within eps of its own terms, s_i =
// sum_j |a_ij d_j| plus |barA_i(barX)|, or within eps of the objective
// obj. The residuals can still take from the objective what correcting
// them costs, as the LO driver's raydescends measures it: a row that holds
// the ray (at its recession cone's boundary within tol s_i, or beyond it)
// may move each of its columns j by its residual plus tol s_i over
// |a_ij|, the largest over the column's rows, and a column moved towards a
// finite bound may lose its whole move; drift receives the sum of |c_j|
// times these moves. An ACC whose value misses its domain moves the
// columns of its rows likewise, a cone that misses moves its members, and
// a semidefinite variable that misses moves along the identity (conemoves).
// False when a row fails its test or the data cannot be read.
static bool raydrift(zlmtaskt *task, int32_t k, double obj, double eps, double tol, double *drift)
{
  const int32_t m = task->numcon, n = task->numvar;
  const double h = objsign(task);
  const double *d = zolmasol_getxx(task, k);
  std::vector<double> act, ad, size, err;
  try {
    act.assign(static_cast<size_t>(m), 0.0);
    ad.assign(static_cast<size_t>(m), 0.0);
    size.assign(static_cast<size_t>(m), 0.0);
    err.assign(static_cast<size_t>(m), -1.0);
  } catch (const std::bad_alloc &) {
    return false;
  }
  if (m > 0 &&
      zolmaco_evalactivities(task, k, act.data(), 0.0, nullptr, nullptr, nullptr) != ZLM_RES_OK)
    return false;
  const int64_t *ptrb = nullptr, *ptre = nullptr;
  const int32_t *sub = nullptr;
  const double *val = nullptr;
  if (n > 0 && zolmaa_getcolumnview(task, &ptrb, &ptre, &sub, &val) != ZLM_RES_OK) return false;
  for (int32_t j = 0; ptrb && j < n; ++j)
    for (int64_t p = ptrb[j]; p < ptre[j]; ++p) {
      ad[sub[p]] += val[p] * d[j];
      size[sub[p]] += std::fabs(val[p] * d[j]);
    }
  // Per row the error of its move; negative for a row that does not hold
  // the ray. The semidefinite part of a move counts by its value.
  for (int32_t i = 0; i < m; ++i) {
    const int32_t bk = task->bkc[i];
    const bool lower = bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
    const bool upper = bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
    const double a = act[i], s = size[i] + std::fabs(act[i] - ad[i]);
    double viol = 0.0;
    if (lower) viol = std::fmax(viol, -a);
    if (upper) viol = std::fmax(viol, a);
    if (!(viol <= eps * s || viol <= eps * obj)) return false;
    const double round = tol * s;
    if ((lower && a <= round) || (upper && a >= -round)) err[i] = viol + round;
  }
  std::vector<double> conemove, barmove;
  if (!conemoves(task, k, tol, &conemove, &barmove)) return false;
  double sum = 0.0;
  // A semidefinite variable moved by t I changes the objective by
  // t tr(barC_j), at most t times the sum of its diagonal's magnitudes.
  if (!barmove.empty()) {
    int64_t num = 0;
    if (ZLM_getnumbarcblocktriplets(task, &num) != ZLM_RES_OK) return false;
    std::vector<int32_t> bj, bk, bl;
    std::vector<double> bv;
    try {
      bj.resize(static_cast<size_t>(num));
      bk.resize(static_cast<size_t>(num));
      bl.resize(static_cast<size_t>(num));
      bv.resize(static_cast<size_t>(num));
    } catch (const std::bad_alloc &) {
      return false;
    }
    if (num > 0 && ZLM_getbarcblocktriplet(task, num, &num, bj.data(), bk.data(), bl.data(),
                                           bv.data()) != ZLM_RES_OK)
      return false;
    for (int64_t t = 0; t < num; ++t)
      if (bk[t] == bl[t]) sum += std::fabs(bv[t]) * barmove[bj[t]];
  }
  for (int32_t j = 0; j < n; ++j) {
    const double cj = task->c[j];
    if (d[j] == 0.0 || cj == 0.0) continue;
    const int32_t bk = task->bkx[j];
    const bool lower = bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
    const bool upper = bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
    double e = (d[j] > 0.0 && upper) || (d[j] < 0.0 && lower) ? std::fabs(d[j]) : 0.0;
    if (!conemove.empty()) e = std::fmax(e, conemove[j]);
    for (int64_t p = ptrb ? ptrb[j] : 0; ptrb && p < ptre[j]; ++p)
      if (err[sub[p]] >= 0.0 && val[p] != 0.0) e = std::fmax(e, err[sub[p]] / std::fabs(val[p]));
    sum += std::fabs(h * cj) * e;
  }
  *drift = sum;
  return true;
}

bool zolmaco_certholds(zlmtaskt *task, double tolinfeas, double extraviol, double objpart,
                       int32_t k)
{
  const int32_t solsta = zolmasol_getsolsta(task, k);
  const bool primalcer = solsta == ZLM_SOL_STA_PRIM_INFEAS_CER;
  if (!primalcer && solsta != ZLM_SOL_STA_DUAL_INFEAS_CER) return true;
  double pobj = 0.0, pcon = 0.0, pvar = 0.0, pbar = 0.0, pcone = 0.0, pacc = 0.0, pdjc = 0.0;
  double pitg = 0.0, dobj = 0.0, dcon = 0.0, dvar = 0.0, dbar = 0.0, dcone = 0.0, dacc = 0.0;
  if (ZLM_getsolutioninfonew(task, k, &pobj, &pcon, &pvar, &pbar, &pcone, &pacc, &pdjc, &pitg,
                             &dobj, &dcon, &dvar, &dbar, &dcone, &dacc) != ZLM_RES_OK)
    return true;
  // The optimizer's test met the tolerance on its scaled problem; the
  // certificate must meet it on the task's own data. Ten times it let the
  // fifth-iterate "certificate" of scfxm1 (a feasible LP solved by the conic
  // optimizer at 1e-4), whose dual residual was 7.5e-4 of its objective,
  // pass.
  const double eps = std::fmax(1e-6, tolinfeas);
  // The objective of the certificate, turned to the side that must be
  // positive, and the residuals of the side that must hold.
  double obj = 0.0, viol = 0.0;
  if (primalcer) {
    dobj -= objpart;
    obj = task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -dobj : dobj;
    viol = std::fmax(std::fmax(std::fmax(dcon, dvar), std::fmax(dbar, dcone)), dacc);
  } else {
    pobj -= objpart;
    obj = task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? pobj : -pobj;
    viol = std::fmax(std::fmax(std::fmax(pcon, pvar), std::fmax(pbar, pcone)), pacc);
  }
  viol = std::fmax(viol, extraviol);
  // The charges below judge residuals beyond eps of the objective by what
  // correcting them costs, column by column to first order; they make no
  // certificate of a residual beyond RAY_CHARGE_LIMIT of its objective. A
  // feasible, bounded semidefinite problem with entries near 1e7 got a
  // certificate of dual infeasibility whose objective -1.1e-9 was the
  // cancellation of terms near 0.5 and whose row residual was 2.6e-8, 24
  // times that: moving its linear column to correct the row cost 5e-11,
  // but broke the equation row beside it, which only the semidefinite
  // variables could mend at a cost of 4e-9.
  if (!(viol <= RAY_CHARGE_LIMIT * obj)) return false;
  // A feasible exponential-cone problem without presolve, t >= e^20 fixed
  // by its cone and a row w - t >= -1e10, got a certificate of objective
  // 0.16 with a dual residual of 3e-10: on points of size 1e10 the
  // residual alone is worth 3.
  const double bscale = primalcer ? zolmaco_boundscale(task) : 1.0;
  if (primalcer && (viol * bscale > obj || viol > eps * obj)) {
    // Measured by the largest residual and the largest bound, a residual on
    // a column of small bounds counts as if it met the largest: the ray of
    // a badly scaled LP of objective 0.05 had a largest residual of 5e-7
    // (1e-5 of the objective, 0.07 at the largest bound, 1.3e5), while its
    // residuals absorbed at their own bounds cost 4e-10. Without quadratic
    // terms the rows' and columns' residuals are charged so (farkascharge),
    // which may take at most half of the objective, and the cones', ACCs'
    // and semidefinite variables' are held to the tests as before.
    const double rest = std::fmax(std::fmax(dbar, dcone), std::fmax(dacc, extraviol));
    double adjusted = 0.0, charge = 0.0;
    if (!zolmadat_hasnoq(task) || rest * bscale > obj || rest > eps * obj ||
        !farkascharge(task, k, obj, &adjusted, &charge) || !(adjusted - charge > 0.5 * obj))
      return false;
    viol = rest;
  }
  if (!primalcer &&
      (viol > eps * obj || ((pacc > 0.0 || pcone > 0.0 || pbar > 0.0) && zolmadat_hasnoq(task)))) {
    // Measured by the largest residual and the objective, a row of large
    // terms counts as if its rounding were the objective's: the ray of a
    // badly scaled LP of objective 8.8 missed a row by 1.15e-5, 3e-9 of
    // that row's terms. Without quadratic terms the rows are judged by
    // their own terms (raydrift), whose correction may take at most half
    // of the objective, and the columns', cones', ACCs' and semidefinite
    // variables' residuals are held to the test as before. A cone, an ACC
    // or a semidefinite variable that misses its domain at all is charged
    // so too, however small its miss beside the objective.
    const double rest =
        std::fmax(std::fmax(std::fmax(pvar, pbar), std::fmax(pcone, pacc)), extraviol);
    double drift = 0.0;
    if (!zolmadat_hasnoq(task) || rest > eps * obj ||
        !raydrift(task, k, obj, eps, tolinfeas, &drift) || !(drift < 0.5 * obj))
      return false;
    viol = rest;
  }
  // An objective at the rounding level of its terms proves nothing: a dual
  // power cone's constant of -2.2e-16 once gave a ray of size 4 and
  // objective 2.2e-16, with no residual at all. What was taken off carries
  // its own rounding.
  const double level = roundinglevel(task, primalcer, k);
  if (level < 0.0) return false;
  if (!(obj > RAY_OBJECTIVE_FLOOR * (level + std::fabs(objpart)))) return false;
  return obj > 0.0 && !(viol > eps * obj);
}

void zolmaco_absorbfarkas(zlmtaskt *task, double tolinfeas)
{
  const int32_t k = ZLM_SOL_ITR;
  if (zolmasol_getsolsta(task, k) != ZLM_SOL_STA_PRIM_INFEAS_CER || !zolmadat_hasnoq(task) ||
      !zolmaco_certholds(task, tolinfeas))
    return;
  const int32_t m = task->numcon, n = task->numvar;
  double *slc = zolmasol_getslc(task, k), *suc = zolmasol_getsuc(task, k);
  double *slx = zolmasol_getslx(task, k), *sux = zolmasol_getsux(task, k);
  std::vector<double> kept;
  try {
    kept.reserve(2 * static_cast<size_t>(m) + 2 * static_cast<size_t>(n));
  } catch (const std::bad_alloc &) {
    return;
  }
  kept.insert(kept.end(), slc, slc + m);
  kept.insert(kept.end(), suc, suc + m);
  kept.insert(kept.end(), slx, slx + n);
  kept.insert(kept.end(), sux, sux + n);
  double adjusted = 0.0, charge = 0.0;
  if (farkascharge(task, k, 0.0, &adjusted, &charge, true) && zolmaco_certholds(task, tolinfeas))
    return;
  const double *p = kept.data();
  std::copy(p, p + m, slc);
  std::copy(p + m, p + 2 * m, suc);
  std::copy(p + 2 * m, p + 2 * m + n, slx);
  std::copy(p + 2 * m + n, p + 2 * m + 2 * n, sux);
}

bool zolmaco_illposedholds(zlmtaskt *task, double tolinfeas, double extraviol, double objpart)
{
  const int32_t k = ZLM_SOL_ITR;
  const int32_t solsta = zolmasol_getsolsta(task, k);
  const bool primalcer = solsta == ZLM_SOL_STA_PRIM_ILLPOSED_CER;
  if (!primalcer && solsta != ZLM_SOL_STA_DUAL_ILLPOSED_CER) return true;
  double pobj = 0.0, pcon = 0.0, pvar = 0.0, pbar = 0.0, pcone = 0.0, pacc = 0.0, pdjc = 0.0;
  double pitg = 0.0, dobj = 0.0, dcon = 0.0, dvar = 0.0, dbar = 0.0, dcone = 0.0, dacc = 0.0;
  if (ZLM_getsolutioninfonew(task, k, &pobj, &pcon, &pvar, &pbar, &pcone, &pacc, &pdjc, &pitg,
                             &dobj, &dcon, &dvar, &dbar, &dcone, &dacc) != ZLM_RES_OK)
    return true;
  const double size = raynorm(task, primalcer);
  if (size < 0.0) return true;
  const double viol = std::fmax(
      primalcer ? std::fmax(std::fmax(std::fmax(dcon, dvar), std::fmax(dbar, dcone)), dacc)
                : std::fmax(std::fmax(std::fmax(pcon, pvar), std::fmax(pbar, pcone)), pacc),
      extraviol);
  const double eps = std::fmax(1e-6, tolinfeas);
  if (!(size > 0.0) || viol > eps * size) return false;
  // The optimizer calls a problem ill-posed when its objectives, as its
  // residuals, vanish against the size of its iterate. On the side a
  // certificate of infeasibility would take (b'y of the duals above 0, c'x
  // of the direction below 0) the claim only grows; on the other side the
  // certificate proves nothing beyond the rounding of its own terms: the
  // duals of x0 + x1 = 1 with y = -1 on x >= 0, or the direction (1, 1) of
  // x0 - x1 = 0 with costs (1, 1), meet their residuals exactly on problems
  // with strictly feasible points.
  const double level = roundinglevel(task, primalcer, k);
  const bool maximize = task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  const double obj =
      primalcer ? (maximize ? -dobj : dobj) : (maximize ? pobj - objpart : objpart - pobj);
  return level >= 0.0 && !(obj < -eps * (level + std::fabs(objpart)));
}

// The least value of x1 exp(x2 / x1) over x1 in [l1, u1], x1 > 0, and
// x2 >= l2: the least head of an exponential cone whose other members keep
// to that box. The product is convex in x1 with its least value at x1 = x2
// when x2 > 0, and falls towards 0 with x1 otherwise; 0 when the box
// reaches x1 = 0 there or misses x1 > 0.
static double leastexphead(double l1, double u1, double l2)
{
  if (!(u1 > 0.0)) return 0.0;
  if (!(l2 > 0.0)) return l1 > 0.0 ? l1 * std::exp(l2 / l1) : 0.0;
  const double x1 = std::fmin(std::fmax(l2, l1), u1);
  return x1 * std::exp(l2 / x1);
}

// The bounds of the variables, tightened by the ACC rows of a linear
// domain over one variable (x2 + 1 in the zero domain fixes x2 at -1):
// the box within which the exponential ACCs' members are ranged below.
static void accbox(zlmtaskt *task, std::vector<double> *lo, std::vector<double> *up)
{
  const int32_t n = task->numvar;
  lo->assign(static_cast<size_t>(n), -HUGE_VAL);
  up->assign(static_cast<size_t>(n), HUGE_VAL);
  for (int32_t j = 0; j < n; ++j) {
    const int32_t bk = task->bkx[j];
    if (bk != ZLM_BK_FR && bk != ZLM_BK_UP) (*lo)[j] = task->blx[j];
    if (bk != ZLM_BK_FR && bk != ZLM_BK_LO) (*up)[j] = task->bux[j];
  }
  std::vector<int32_t> sub;
  std::vector<double> val;
  for (int64_t a = 0; a < zolmaacc_getnumacc(task); ++a) {
    const int32_t type = zolmadomain_gettype(task, zolmaacc_getdomidx(task, a));
    if (type != ZLM_DOMAIN_RZERO && type != ZLM_DOMAIN_RPLUS && type != ZLM_DOMAIN_RMINUS) continue;
    const int64_t *afe = zolmaacc_getafeidx(task, a);
    const double *b = zolmaacc_getb(task, a);
    for (int64_t t = 0; t < zolmaacc_getdim(task, a); ++t) {
      int32_t nbar = 0;
      if (!afefrow(task, afe[t], &sub, &val) || sub.size() != 1 || val[0] == 0.0 ||
          ZLM_getafebarfnumrowentries(task, afe[t], &nbar) != ZLM_RES_OK || nbar != 0)
        continue;
      // f x + g - b in the domain: x at, above or below (b - g) / f.
      const int32_t j = sub[0];
      const double at = (b[t] - task->afeg[afe[t]]) / val[0];
      const bool above = type == ZLM_DOMAIN_RZERO || (type == ZLM_DOMAIN_RPLUS) == (val[0] > 0.0);
      const bool below = type == ZLM_DOMAIN_RZERO || (type == ZLM_DOMAIN_RMINUS) == (val[0] > 0.0);
      if (above) (*lo)[j] = std::fmax((*lo)[j], at);
      if (below) (*up)[j] = std::fmin((*up)[j], at);
    }
  }
}

// The range of row t of ACC a (its affine value less the ACC's constant)
// over the box [lo, up]; unbounded on a side where a term's variable is, or
// where the row has a semidefinite term. False when the row cannot be read.
static bool accrowrange(zlmtaskt *task, int64_t a, int64_t t, const std::vector<double> &lo,
                        const std::vector<double> &up, double *rlo, double *rhi)
{
  const int64_t afe = zolmaacc_getafeidx(task, a)[t];
  std::vector<int32_t> sub;
  std::vector<double> val;
  int32_t nbar = 0;
  if (!afefrow(task, afe, &sub, &val) ||
      ZLM_getafebarfnumrowentries(task, afe, &nbar) != ZLM_RES_OK)
    return false;
  *rlo = *rhi = task->afeg[afe] - zolmaacc_getb(task, a)[t];
  if (nbar != 0) {
    *rlo = -HUGE_VAL;
    *rhi = HUGE_VAL;
    return true;
  }
  for (size_t q = 0; q < sub.size(); ++q) {
    const double f = val[q], l = lo[sub[q]], u = up[sub[q]];
    if (f == 0.0) continue;
    *rlo += f > 0.0 ? f * l : f * u;
    *rhi += f > 0.0 ? f * u : f * l;
  }
  return true;
}

// The least head an exponential ACC of the task must have at any of its
// points, the largest over the ACCs: the other two members ranged over the
// box of accbox. min t on (t, 1, -z) in the exponential cone with z fixed
// at 44 has t = e^44 at its one point. 0 when the data cannot be read.
static double leastconehead(zlmtaskt *task)
{
  double most = 0.0;
  try {
    std::vector<double> lo, up;
    bool boxed = false;
    for (int64_t a = 0; a < zolmaacc_getnumacc(task); ++a) {
      const int32_t type = zolmadomain_gettype(task, zolmaacc_getdomidx(task, a));
      if (type != ZLM_DOMAIN_PRIMAL_EXP_CONE && type != ZLM_DOMAIN_DUAL_EXP_CONE) continue;
      if (!boxed) accbox(task, &lo, &up);
      boxed = true;
      double l1 = 0.0, u1 = 0.0, l2 = 0.0, u2 = 0.0;
      if (!accrowrange(task, a, 1, lo, up, &l1, &u1) || !accrowrange(task, a, 2, lo, up, &l2, &u2))
        return 0.0;
      // (s0, s1, s2) lies in the dual exponential cone exactly when
      // (s0, -s2 / e, -s1 / e) lies in the exponential cone.
      const double e = std::exp(1.0);
      const double head = type == ZLM_DOMAIN_PRIMAL_EXP_CONE
                              ? leastexphead(l1, u1, l2)
                              : leastexphead(-u2 / e, -l2 / e, -u1 / e);
      most = std::fmax(most, std::fmin(head, std::numeric_limits<double>::max()));
    }
  } catch (const std::bad_alloc &) {
    return 0.0;
  }
  return most;
}

double zolmaco_boundscale(zlmtaskt *task)
{
  int32_t n = 0, m = 0;
  int64_t numafe = 0;
  if (ZLM_getnumvar(task, &n) != ZLM_RES_OK || ZLM_getnumcon(task, &m) != ZLM_RES_OK ||
      ZLM_getnumafe(task, &numafe) != ZLM_RES_OK)
    return 1.0;
  try {
    const size_t big = std::max<size_t>(
        {static_cast<size_t>(n), static_cast<size_t>(m), static_cast<size_t>(numafe), 1});
    std::vector<int32_t> bk(big);
    std::vector<double> lo(big), up(big);
    double scale = 1.0;
    const auto widen = [&](size_t count) {
      for (size_t k = 0; k < count; ++k) {
        if (bk[k] != ZLM_BK_FR && bk[k] != ZLM_BK_UP) scale = std::fmax(scale, std::fabs(lo[k]));
        if (bk[k] != ZLM_BK_FR && bk[k] != ZLM_BK_LO) scale = std::fmax(scale, std::fabs(up[k]));
      }
    };
    if (n > 0 && ZLM_getvarboundslice(task, 0, n, bk.data(), lo.data(), up.data()) == ZLM_RES_OK)
      widen(static_cast<size_t>(n));
    if (m > 0 && ZLM_getconboundslice(task, 0, m, bk.data(), lo.data(), up.data()) == ZLM_RES_OK)
      widen(static_cast<size_t>(m));
    if (numafe > 0 && ZLM_getafegslice(task, 0, numafe, lo.data()) == ZLM_RES_OK)
      for (int64_t k = 0; k < numafe; ++k) scale = std::fmax(scale, std::fabs(lo[k]));
    return std::fmax(scale, leastconehead(task));
  } catch (const std::bad_alloc &) {
    return 1.0;
  }
}

// Whether the point of an optimal interior solution, as restored to the
// task, still meets the rows, bounds, cones and ACCs. The optimizer only
// judged the reformulated, presolved problem; a restoration that lost a
// constraint leaves a point violated by far more than the optimizer's
// tolerances. The test is loose (1e-2 of the point's size): restored points
// of hard instances miss a bound by a few 1e-4 of it.
bool zolmaco_primalholds(zlmtaskt *task)
{
  const int32_t k = ZLM_SOL_ITR;
  double pobj = 0.0, pcon = 0.0, pvar = 0.0, pbar = 0.0, pcone = 0.0, pacc = 0.0, pdjc = 0.0;
  double pitg = 0.0, dobj = 0.0, dcon = 0.0, dvar = 0.0, dbar = 0.0, dcone = 0.0, dacc = 0.0;
  double nxc = 0.0, nxx = 0.0, nbarx = 0.0;
  if (ZLM_getsolutioninfonew(task, k, &pobj, &pcon, &pvar, &pbar, &pcone, &pacc, &pdjc, &pitg,
                             &dobj, &dcon, &dvar, &dbar, &dcone, &dacc) != ZLM_RES_OK ||
      ZLM_getprimalsolutionnorms(task, k, &nxc, &nxx, &nbarx) != ZLM_RES_OK)
    return true;
  const double v = std::fmax(std::fmax(std::fmax(pcon, pvar), std::fmax(pbar, pcone)), pacc);
  return !(v > 1e-2 * std::fmax(1.0, std::fmax(std::fmax(nxc, nxx), nbarx)));
}

// How far beyond its tolerances an optimal answer may miss the task's own
// data: the optimizer meets them on its scaled problem, whose power-of-two
// row and column factors and presolve move the residuals by a little.
constexpr double OPTIMAL_SLACK = 100.0;

// The level an optimal answer's residuals on the task's own data must meet
// for a tolerance t: OPTIMAL_SLACK times t, but no more than 1e-6 or 10 t,
// whichever is larger. Near the default tolerances the slack covers the
// scaling's and presolve's movement; a loose tolerance (1e-4) is already far
// above that movement, and 100 t would call a point optimal whose dual
// equations miss by 20 times what was asked.
static double nearlevel(double t)
{
  return std::fmax(10.0 * t, std::fmin(OPTIMAL_SLACK * t, 1e-6));
}

// Whether the task's interior solution, which the optimizer calls optimal,
// meets the problem as handed in: the largest primal violation (rows,
// bounds, cones, ACCs, semidefinite variables) within the near level of
// the primal tolerance of 1 + the largest finite bound or ACC constant,
// the largest dual violation within the near level of the dual tolerance
// of 1 + the largest cost (of c or barC). The optimizer judges the scaled, reformulated
// and presolved problem; its promise must also hold for the task's own
// solution after the way back.
bool zolmaco_nearholds(zlmtaskt *task)
{
  const int32_t k = ZLM_SOL_ITR;
  double pobj = 0.0, pcon = 0.0, pvar = 0.0, pbar = 0.0, pcone = 0.0, pacc = 0.0, pdjc = 0.0;
  double pitg = 0.0, dobj = 0.0, dcon = 0.0, dvar = 0.0, dbar = 0.0, dcone = 0.0, dacc = 0.0;
  if (ZLM_getsolutioninfonew(task, k, &pobj, &pcon, &pvar, &pbar, &pcone, &pacc, &pdjc, &pitg,
                             &dobj, &dcon, &dvar, &dbar, &dcone, &dacc) != ZLM_RES_OK)
    return true;
  const double tolp = nearlevel(zolmatask_getdou(task, ZLM_DPAR_INTPNT_CO_TOL_PFEAS));
  const double told = nearlevel(zolmatask_getdou(task, ZLM_DPAR_INTPNT_CO_TOL_DFEAS));
  double cmax = 0.0, bmax = 0.0;
  auto finite = [](double v) { return std::fabs(v) < 1e20 ? std::fabs(v) : 0.0; };
  for (int32_t j = 0; j < task->numvar; ++j) {
    cmax = std::fmax(cmax, std::fabs(task->c[j]));
    bmax = std::fmax(bmax, std::fmax(finite(task->blx[j]), finite(task->bux[j])));
  }
  for (int32_t i = 0; i < task->numcon; ++i)
    bmax = std::fmax(bmax, std::fmax(finite(task->blc[i]), finite(task->buc[i])));
  int64_t numafe = 0;
  if (ZLM_getnumafe(task, &numafe) == ZLM_RES_OK && numafe > 0) {
    std::vector<double> g(static_cast<size_t>(numafe));
    if (ZLM_getafegslice(task, 0, numafe, g.data()) != ZLM_RES_OK) return true;
    for (double v : g) bmax = std::fmax(bmax, finite(v));
  }
  // A semidefinite problem's costs may all sit in barC (none in c): its
  // dual residuals are measured against those.
  if (task->numbarvar > 0) {
    try {
      std::vector<double> barc(static_cast<size_t>(zolmadat_getlenbarvartot(task)));
      if (zolmaco_barcpacked(task, barc.data()) != ZLM_RES_OK) return true;
      for (double v : barc) cmax = std::fmax(cmax, std::fabs(v));
    } catch (const std::bad_alloc &) {
      return true;
    }
  }
  const double pv = std::fmax(std::fmax(std::fmax(pcon, pvar), std::fmax(pbar, pcone)), pacc);
  const double dv = std::fmax(std::fmax(std::fmax(dcon, dvar), std::fmax(dbar, dcone)), dacc);
  return !(pv > tolp * (1.0 + bmax)) && !(dv > told * (1.0 + cmax));
}

const int32_t *zolmadat_getbkc(const zlmtaskt *task) { return task->bkc; }
const double *zolmadat_getblc(const zlmtaskt *task) { return task->blc; }
const double *zolmadat_getbuc(const zlmtaskt *task) { return task->buc; }
const int32_t *zolmadat_getbkx(const zlmtaskt *task) { return task->bkx; }
const double *zolmadat_getblx(const zlmtaskt *task) { return task->blx; }
const double *zolmadat_getbux(const zlmtaskt *task) { return task->bux; }

void zolmacoutil_storepresolvestats(zlmtaskt *task, const optconicinfot *info)
{
  zolmaco_storeprslvstats(task, info->prslvstat);
}

void zolmacoutil_storeinfo(zlmtaskt *task, const optconicinfot *info, int64_t start)
{
  const double s = objsign(task);
  const int32_t dual = info->solvedual;
  zolmainfo_putdinf(task, ZLM_DINF_INTPNT_TIME, osutil_tickstosec(osutil_now() - start));
  zolmainfo_putiinf(task, ZLM_IINF_INTPNT_SOLVE_DUAL, dual);
  zolmainfo_putdinf(task, ZLM_DINF_PRESOLVE_TOTAL_PRIMAL_PERTURBATION, 0.0);
  zolmainfo_putdinf(task, ZLM_DINF_INTPNT_FACTOR_NUM_FLOPS,
                    bigint_todouble(optconicinfo_getwork(info, 9)));
  zolmainfo_putiinf(task, ZLM_IINF_INTPNT_FACTOR_DIM_DENSE, optconicinfo_getint(info, 27));
  zolmainfo_putliinf(task, ZLM_LIINF_INTPNT_FACTOR_NUM_NZ, optconicinfo_getlong(info, 4));
  zolmainfo_putdinf(task, ZLM_DINF_INTPNT_ORDER_TIME, timersec(task, info, 9));
  zolmainfo_putiinf(task, ZLM_IINF_INTPNT_ITER, optconicinfo_getint(info, 36));

  zolmainfo_putiinfprivate(task, ZOLMA_PIINF_VERSION_MAJOR, 12);
  zolmainfo_putiinfprivate(task, ZOLMA_PIINF_VERSION_MINOR, 0);
  zolmainfo_putiinfprivate(task, ZOLMA_PIINF_VERSION_REVISION, 2);
  for (const slot &e : privint) zolmainfo_putiinfprivate(task, e.item, optconicinfo_getint(info, e.from));
  for (const slot &e : privlong)
    zolmainfo_putliinfprivate(task, e.item, optconicinfo_getlong(info, e.from));
  for (const slot &e : privwork)
    zolmainfo_putdinfprivate(task, e.item, bigint_todouble(optconicinfo_getwork(info, e.from)));
  for (const slot &e : privtimer) zolmainfo_putdinfprivate(task, e.item, timersec(task, info, e.from));
  for (const slot &e : privticks)
    zolmainfo_putdinfprivate(task, e.item, osutil_tickstosec(optconicinfo_getticks(info, e.from)));
  for (const slot &e : privtimer2) zolmainfo_putdinfprivate(task, e.item, timersec(task, info, e.from));

  zolmainfo_putdinf(task, ZLM_DINF_INTPNT_PRIMAL_OBJ, s * optconicinfo_getdouble(info, 1));
  zolmainfo_putdinf(task, ZLM_DINF_INTPNT_DUAL_OBJ, s * optconicinfo_getdouble(info, 2));
  zolmainfo_putdinf(task, ZLM_DINF_INTPNT_PRIMAL_FEAS, optconicinfo_getdouble(info, 3));
  zolmainfo_putdinf(task, ZLM_DINF_INTPNT_DUAL_FEAS, optconicinfo_getdouble(info, 4));
  zolmainfo_putdinf(task, ZLM_DINF_INTPNT_OPT_STATUS, optconicinfo_getdouble(info, 6));
  zolmainfo_putiinf(task, ZLM_IINF_PURIFY_PRIMAL_SUCCESS, optconicinfo_getint(info, dual ? 43 : 42));
  zolmainfo_putiinf(task, ZLM_IINF_PURIFY_DUAL_SUCCESS, optconicinfo_getint(info, dual ? 42 : 43));
  zolmainfo_putdinfprivate(task, ZOLMA_PDINF_INTPNT_GFEAS, optconicinfo_getdouble(info, 5));
  zolmainfo_putdinfprivate(task, ZOLMA_PDINF_INTPNT_MU, optconicinfo_getdouble(info, 7));
  zolmainfo_putdinfprivate(task, ZOLMA_PDINF_INTPNT_PURIFY_TIME, timersec(task, info, 36));
}

int32_t zolmaco_storesolution(zlmtaskt *task, const zolmacoprobt *p)
{
  const double s = objsign(task);
  const int32_t k = ZLM_SOL_ITR;
  zolmasol_setprosta(task, k, p->prosta >= 1 && p->prosta <= 7 ? p->prosta : ZLM_PRO_STA_UNKNOWN);
  zolmasol_setsolsta(task, k, p->solsta >= 1 && p->solsta <= 9 ? p->solsta : ZLM_SOL_STA_UNKNOWN);
  int32_t *skx = zolmasol_getskx(task, k), *skc = zolmasol_getskc(task, k);
  double *xx = zolmasol_getxx(task, k), *slx = zolmasol_getslx(task, k);
  double *sux = zolmasol_getsux(task, k), *snx = zolmasol_getsnx(task, k);
  for (int32_t j = 0; j < task->numvar; ++j) {
    skx[j] = p->skx[j];
    xx[j] = p->xx[j];
    slx[j] = s * p->slx[j];
    sux[j] = s * p->sux[j];
    snx[j] = 0.0;
  }
  double *xc = zolmasol_getxc(task, k), *y = zolmasol_gety(task, k);
  double *slc = zolmasol_getslc(task, k), *suc = zolmasol_getsuc(task, k);
  for (int32_t i = 0; i < task->numcon; ++i) {
    skc[i] = p->skc[i];
    xc[i] = p->xc[i];
    y[i] = s * p->y[i];
    slc[i] = s * p->slc[i];
    suc[i] = s * p->suc[i];
  }
  int64_t e = task->numcon, cone = 0;
  int32_t *skn = zolmasol_getskn(task, k);
  for (int32_t c = 0; c < task->numcone; ++c) {
    const int32_t d = zolmadat_getconesize(task, c);
    const int32_t *mem = zolmadat_getconemembers(task, c);
    if (zolmadat_getconetype(task, c) == ZLM_CT_ZERO) {
      for (int32_t t = 0; t < d; ++t) snx[mem[t]] = s * p->y[e + t];
      e += d;
      continue;
    }
    if (skn) skn[c] = 0;
    const double *dual = p->conedual + p->conedualptr[cone++];
    for (int32_t t = 0; t < d; ++t) snx[mem[t]] = s * dual[t];
  }
  for (int64_t i = 0; i < p->numacc; ++i) {
    const int64_t d = zolmaacc_getdim(task, i);
    const int32_t type = zolmadomain_gettype(task, zolmaacc_getdomidx(task, i));
    double *doty = zolmasol_getdoty(task, k, i);
    const double *from = nullptr;
    if (type < ZLM_DOMAIN_QUADRATIC_CONE || type == ZLM_DOMAIN_SVEC_PSD_CONE)
      from = p->y + e;
    else
      from = p->conedual + p->conedualptr[cone++];
    const double f = p->accfactor ? p->accfactor[i] : 1.0;
    for (int64_t t = 0; t < d; ++t) doty[t] = s * from[t] / f;
    if (!p->accplaced || !p->accplaced[i]) e += d;
  }
  zolmasys_assert(task, __FILE__, __LINE__, e == p->numrow);
  if (task->numbarvar > 0) {
    const int32_t *dims = zolmadat_getbarvardims(task);
    int64_t len = 0;
    for (int32_t j = 0; j < task->numbarvar; ++j) len += int64_t{dims[j]} * (dims[j] + 1) / 2;
    double *barx = zolmasol_getbarx(task, k), *bars = zolmasol_getbars(task, k);
    for (int64_t t = 0; t < len; ++t) {
      barx[t] = p->barx[t];
      bars[t] = s * p->bars[t];
    }
  }
  return ZLM_RES_OK;
}

int32_t zolmaco_optimize(zlmtaskt *task)
{
  zolmacohandlet h{task, osutil_now()};
  zolmasys_assert(task, __FILE__, __LINE__,
                  zolmaparam_getstr(&task->param, ZLM_SPAR_STAT_NAME) != nullptr);
  if (const int32_t r = checktask(task)) return r;
  if (zolmatask_getint(task, ZLM_IPAR_REMOVE_UNUSED_SOLUTIONS)) {
    zolmasol_delete(task, ZLM_SOL_BAS);
    zolmasol_delete(task, ZLM_SOL_ITG);
  }
  int32_t counts[7];
  zolmadat_countconetypes(task, counts);
  if (zolmatask_getint(task, ZLM_IPAR_SOLVE_FORM) == ZLM_SOLVE_DUAL &&
      (task->numbarvar > 0 || counts[ZLM_CT_ZERO] > 0))
    resreport_wrn_no_dualizer(__FILE__, __LINE__, task);
  if (!optconic_available())
    return resreport_err_internal(__FILE__, __LINE__, task,
                                  "the conic optimizer is not available yet");
  if (const int32_t r = zolmasol_alloc(task, ZLM_SOL_ITR)) return r;
  zolmainfo_putiinf(task, ZLM_IINF_INTPNT_NUM_THREADS,
                    task->cotton ? cotton_getnumthreads(task->cotton) : 1);
  zolmacoprobt p;
  int32_t r = zolmaco_buildproblem(task, &p);
  if (r == ZLM_RES_OK) r = runfrontend(task, &p, &h);
  zolmaco_freeproblem(task, &p);
  return r;
}
