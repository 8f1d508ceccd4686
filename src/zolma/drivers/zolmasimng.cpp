// The hot-started simplex driver: a linear task whose basic solution is to
// start the simplex. It checks the optimizer choice, prepares the basic
// solution, answers crossed bounds with a certificate without running
// anything, copies the problem in minimization form and picks a solve
// path: the presolve path through the linear optimizer's chain (the simplex
// run announced to the callback), or the direct path, which transforms the
// problem for the simplex engine, loads it with the hot start, runs it and
// writes its solution back into the basic solution.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "cpub/bitvec.h"
#include "cpub/ddnum.h"
#include "cpub/osutil.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/linearcopy.h"
#include "prslv/postsolv.h"
#include "prslv/prslv.h"
#include "simng/siminfo.h"
#include "simng/task.h"

#include "zolma.h"
#include "zolma/drivers/zolmaco.h"
#include "zolma/drivers/zolmafarkas.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmaopt_drivers.h"
#include "zolma/drivers/zolmaray.h"
#include "zolma/drivers/zolmasen.h"
#include "zolma/drivers/zolmasimng.h"
#include "zolma/drivers/zolmasimng_state.h"
#include "zolma/drivers/zolmasimng_transform.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadef.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

bool crosses(int32_t bk, double bl, double bu, double tol)
{
  return (bk == ZLM_BK_FX || bk == ZLM_BK_RA) && bl > bu + tol;
}

// A fixed or ranged item whose lower bound exceeds its upper bound by more
// than the basis tolerance makes the problem primal infeasible: the basic
// solution becomes the certificate (on the first crossing constraint, else
// on the first crossing variable), its duals in the task's sense. Tells
// whether one was found.
bool crossedbounds(zlmtaskt *task)
{
  const double tol = zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_X);
  const int32_t m = task->numcon, n = task->numvar;
  int32_t con = -1, var = -1;
  for (int32_t i = 0; i < m && con < 0; ++i)
    if (crosses(task->bkc[i], task->blc[i], task->buc[i], tol)) con = i;
  for (int32_t j = 0; j < n && var < 0 && con < 0; ++j)
    if (crosses(task->bkx[j], task->blx[j], task->bux[j], tol)) var = j;
  if (con < 0 && var < 0) return false;
  const int32_t s = ZLM_SOL_BAS;
  for (double *v : {zolmasol_getxc(task, s), zolmasol_gety(task, s), zolmasol_getslc(task, s),
                    zolmasol_getsuc(task, s)})
    std::fill(v, v + m, 0.0);
  for (double *v : {zolmasol_getxx(task, s), zolmasol_getslx(task, s), zolmasol_getsux(task, s)})
    std::fill(v, v + n, 0.0);
  std::fill(zolmasol_getskc(task, s), zolmasol_getskc(task, s) + m, ZLM_SK_BAS);
  int32_t *skx = zolmasol_getskx(task, s);
  for (int32_t j = 0; j < n; ++j) {
    switch (task->bkx[j]) {
    case ZLM_BK_LO:
    case ZLM_BK_RA: skx[j] = ZLM_SK_LOW; break;
    case ZLM_BK_UP: skx[j] = ZLM_SK_UPR; break;
    case ZLM_BK_FX: skx[j] = ZLM_SK_FIX; break;
    default: skx[j] = ZLM_SK_SUPBAS;
    }
  }
  // The ray blc - buc > 0 of the minimization; a maximization's duals
  // carry the opposite sign (the run returns before the sense is flipped).
  const double ray = zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  if (con >= 0) {
    zolmasol_getslc(task, s)[con] = ray;
    zolmasol_getsuc(task, s)[con] = ray;
  } else {
    zolmasol_getslx(task, s)[var] = ray;
    zolmasol_getsux(task, s)[var] = ray;
  }
  zolmasol_setprosta(task, s, ZLM_PRO_STA_PRIM_INFEAS);
  zolmasol_setsolsta(task, s, ZLM_SOL_STA_PRIM_INFEAS_CER);
  return true;
}

}  // namespace

namespace {

constexpr uint8_t STA_NONE = 255;

bool haslower(int32_t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }
bool hasupper(int32_t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }

// The value a fixed variable takes: its lower bound unless the cost pays
// for the upper one.
double fixedvalue(double c, double bl, double bu) { return c >= 0.0 ? bl : bu; }

uint8_t statusbyte(int32_t sk, double d)
{
  switch (sk) {
  case ZLM_SK_BAS: return SIM_BS;
  case ZLM_SK_SUPBAS: return SIM_SB;
  case ZLM_SK_LOW: return d < 0.0 ? SIM_UL : SIM_LL;
  case ZLM_SK_UPR: return d < 0.0 ? SIM_LL : SIM_UL;
  case ZLM_SK_FIX: return SIM_EQ;
  default: return STA_NONE;
  }
}

int32_t statuskey(uint8_t b, double d)
{
  switch (b) {
  case SIM_SB: return ZLM_SK_SUPBAS;
  case SIM_UL: return d < 0.0 ? ZLM_SK_LOW : ZLM_SK_UPR;
  case SIM_LL: return d < 0.0 ? ZLM_SK_UPR : ZLM_SK_LOW;
  case SIM_EQ: return ZLM_SK_FIX;
  case SIM_BS:
  case SIM_BS + 1:
  case SIM_BS + 2: return ZLM_SK_BAS;
  default: return ZLM_SK_UNK;
  }
}

void checkscale(zlmtaskt *task, int32_t k, double d)
{
  if (d == 0.0 || !std::isfinite(d))
    zolmasys_fatalstop(task, __FILE__, __LINE__, "j: %d scalvarj: %e\n", k, d);
}

}  // namespace

int32_t zolmasimng_loadproblem(zlmtaskt *task, int32_t m, int32_t n, const double *rowcost,
                               const double *c, double cfix, const spmatt *a, const int32_t *bkc,
                               const double *blc, const double *buc, const int32_t *bkx,
                               const double *blx, const double *bux, int32_t usekeys,
                               int32_t useprimal, int32_t usedual, const int32_t *skc,
                               const int32_t *skx, const double *xc, const double *xx,
                               const double *y, const double *slc, const double *suc,
                               const double *slx, const double *sux, const simngtransformt *rec,
                               simtask *engine)
{
  const int32_t numrow = rec->numrow, numcol = rec->numcol;
  int32_t r =
      zolmasimng_simresponse(task, engine->new_problem(numrow, numcol, numcol, rec->numanz));
  if (r != ZLM_RES_OK) return r;
  const double *rs = rec->rowscale, *cs = rec->colscale;
  const auto kept = [&](int32_t i) { return bkc[i] != ZLM_BK_FR; };
  try {
    std::vector<int32_t> item(static_cast<size_t>(numcol) + 1, -1);
    for (int32_t k = 0; k < n + m; ++k)
      if (rec->colmap[k] < numcol) item[rec->colmap[k]] = k;
    std::vector<double> b(static_cast<size_t>(numrow) + 1, 0.0), x, s, rowdual;
    std::vector<uint8_t> sta(static_cast<size_t>(numcol) + 1, STA_NONE);
    if (useprimal) x.assign(static_cast<size_t>(numcol) + 1, 0.0);
    if (usedual) {
      s.assign(static_cast<size_t>(numcol) + 1, 0.0);
      rowdual.assign(static_cast<size_t>(numrow) + 1, 0.0);
    }
    // The fixed variables move to the right-hand side and the constant.
    double constant = cfix;
    for (int32_t j = 0; j < n; ++j) {
      if (!bitvec_get(rec->fixedcols, j)) continue;
      const double f = fixedvalue(c[j], blx[j], bux[j]);
      for (int64_t p = a->begin[j]; p < a->end[j]; ++p)
        if (kept(a->index[p])) b[rec->rowmap[a->index[p]]] -= a->value[p] * f;
      constant += c[j] * f;
    }
    for (int32_t i = 0; i < m; ++i) {
      if (!kept(i)) continue;
      b[rec->rowmap[i]] *= rs[i];
      if (usedual) rowdual[rec->rowmap[i]] = y[i] / rs[i];
    }
    r = zolmasimng_simresponse(task, engine->put_cfix(constant));
    if (r == ZLM_RES_OK) r = zolmasimng_simresponse(task, engine->append_cons(numrow, b.data()));
    std::vector<int32_t> rows;
    std::vector<double> vals;
    double prevcost = 0.0;
    for (int32_t col = 0; col < numcol && r == ZLM_RES_OK;) {
      // A run of pieces counting up from 1, or a single column.
      int32_t len = 1;
      if (rec->piece[col] == 1)
        while (col + len < numcol && rec->piece[col + len] == len + 1) ++len;
      for (int32_t k = 0; k < len && r == ZLM_RES_OK; ++k, ++col) {
        const int32_t q = item[col];
        zolmasys_assert(task, __FILE__, __LINE__, q >= 0 && q < n + m);
        const double d = cs[q];
        checkscale(task, q, d);
        const bool slack = q >= n;
        const int32_t i = q - n;
        const int32_t bk = slack ? bkc[i] : bkx[q];
        const double bl = slack ? blc[i] : blx[q], bu = slack ? buc[i] : bux[q];
        double cost = (slack ? rowcost[i] : c[q]) * d;
        if (k > 0) cost = std::max(cost, prevcost);
        prevcost = cost;
        bool lo = haslower(bk), up = hasupper(bk);
        double lower = lo ? bl / d : 0.0, upper = up ? bu / d : 0.0;
        if (d < 0.0) {
          std::swap(lo, up);
          lower = lo ? bu / d : 0.0;
          upper = up ? bl / d : 0.0;
        }
        if (lo && up && lower > upper) lower = upper = 0.5 * (lower + upper);
        rows.clear();
        vals.clear();
        if (k == 0) {
          if (slack) {
            rows.push_back(rec->rowmap[i]);
            vals.push_back(-d * rs[i]);
          } else {
            for (int64_t p = a->begin[q]; p < a->end[q]; ++p) {
              const int32_t row = a->index[p];
              if (!kept(row)) continue;
              rows.push_back(rec->rowmap[row]);
              vals.push_back(rs[row] * a->value[p] * d);
            }
          }
        }
        if (usekeys) sta[col] = statusbyte(slack ? skc[i] : skx[q], d);
        if (useprimal) x[col] = (slack ? xc[i] : xx[q]) / d;
        if (usedual) {
          s[col] = (slack ? slc[i] - suc[i] : slx[q] - sux[q]) * d;
          if (slack) rowdual[rec->rowmap[i]] = y[i] * d;
        }
        r = zolmasimng_simresponse(
            task,
            engine->append_var(cost, static_cast<int32_t>(rows.size()), rows.data(), vals.data(),
                               lo, lower, up, upper, bitvec_get(rec->crash, col) ? 1 : 0, k, len));
      }
    }
    if (r == ZLM_RES_OK && (usekeys || useprimal || usedual)) {
      // A state the task keeps from its last run (ZLM_IPAR_SIM_CACHE) starts
      // the engine from that run's engine task, its columns paired with the
      // new ones by item; otherwise the plain hot start.
      r = zolmasimng_loadhotstart(task, rec, engine, sta.data(), useprimal ? x.data() : nullptr,
                                  usedual ? rowdual.data() : nullptr, usedual ? s.data() : nullptr);
    }
  } catch (const std::bad_alloc &) {
    r = resreport_err_space(__FILE__, __LINE__, task);
  }
  task->iinf[ZLM_IINF_SIM_NUMCON] = engine->get_numcon();
  task->iinf[ZLM_IINF_SIM_NUMVAR] = engine->get_numvar();
  return r;
}

int32_t zolmasimng_getsolution(zlmtaskt *task, int32_t m, int32_t n, const double *rowcost,
                               const double *c, const spmatt *a, const int32_t *bkc,
                               const double *blc, const int32_t *bkx, const double *blx,
                               const double *bux, const simngtransformt *rec, simtask *engine,
                               int32_t *prosta, int32_t *solsta, int32_t *skc, int32_t *skx,
                               double *xc, double *xx, double *y, double *slc, double *suc,
                               double *slx, double *sux)
{
  (void)rowcost;
  (void)blc;
  const int32_t numrow = rec->numrow, numcol = rec->numcol;
  const double *rs = rec->rowscale, *cs = rec->colscale;
  int32_t t = SIM_SOLSTA_UNKNOWN;
  try {
    std::vector<uint8_t> sta(static_cast<size_t>(numcol) + 1, STA_NONE);
    std::vector<double> x(static_cast<size_t>(numcol) + 1, 0.0),
        yy(static_cast<size_t>(numrow) + 1, 0.0), s(static_cast<size_t>(numcol) + 1, 0.0),
        sl(static_cast<size_t>(numcol) + 1, 0.0), su(static_cast<size_t>(numcol) + 1, 0.0);
    int32_t r = zolmasimng_simresponse(task, engine->get_solsta(&t));
    if (r == ZLM_RES_OK) r = zolmasimng_simresponse(task, engine->get_colsta(sta.data()));
    if (r == ZLM_RES_OK && engine->has_primal())
      r = zolmasimng_simresponse(task, engine->get_x(x.data()));
    if (r == ZLM_RES_OK && engine->has_dual()) {
      double maxfree = 0.0;
      r = zolmasimng_simresponse(task, engine->get_y(yy.data()));
      if (r == ZLM_RES_OK) r = zolmasimng_simresponse(task, engine->get_s(s.data()));
      if (r == ZLM_RES_OK)
        r = zolmasimng_simresponse(task, engine->get_slx_sux(sl.data(), su.data(), &maxfree));
    }
    if (r != ZLM_RES_OK) return r;
    double costfactor = 1.0, primalfactor = 1.0;
    switch (t) {
    case SIM_SOLSTA_OPTIMAL:
      *prosta = ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
      *solsta = ZLM_SOL_STA_OPTIMAL;
      break;
    case SIM_SOLSTA_PRIMAL_FEAS:
      *prosta = ZLM_PRO_STA_PRIM_FEAS;
      *solsta = ZLM_SOL_STA_PRIM_FEAS;
      break;
    case SIM_SOLSTA_PRIMAL_INFEAS_CER:
      *prosta = ZLM_PRO_STA_PRIM_INFEAS;
      *solsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
      costfactor = 0.0;
      break;
    case SIM_SOLSTA_DUAL_FEAS:
      *prosta = ZLM_PRO_STA_DUAL_FEAS;
      *solsta = ZLM_SOL_STA_DUAL_FEAS;
      break;
    case SIM_SOLSTA_DUAL_INFEAS_CER:
      *prosta = ZLM_PRO_STA_DUAL_INFEAS;
      *solsta = ZLM_SOL_STA_DUAL_INFEAS_CER;
      primalfactor = 0.0;
      break;
    default: *prosta = ZLM_PRO_STA_UNKNOWN; *solsta = ZLM_SOL_STA_UNKNOWN;
    }
    const auto kept = [&](int32_t i) { return bkc[i] != ZLM_BK_FR; };
    for (int32_t i = 0; i < m; ++i) {
      y[i] = kept(i) ? yy[rec->rowmap[i]] * rs[i] : 0.0;
      const int32_t p = rec->colmap[n + i];
      if (p >= numcol) {
        skc[i] = ZLM_SK_BAS;
        slc[i] = suc[i] = xc[i] = 0.0;
        continue;
      }
      const double d = cs[n + i];
      checkscale(task, n + i, d);
      skc[i] = statuskey(sta[p], d);
      xc[i] = x[p] * d;
      slc[i] = d < 0.0 ? -su[p] / d : sl[p] / d;
      suc[i] = d < 0.0 ? -sl[p] / d : su[p] / d;
      if (bkc[i] == ZLM_BK_FX) {
        if (skc[i] != ZLM_SK_BAS) skc[i] = ZLM_SK_FIX;
      } else if (skc[i] == ZLM_SK_FIX) {
        skc[i] = suc[i] < slc[i] ? ZLM_SK_LOW : ZLM_SK_UPR;
      }
    }
    for (int32_t j = 0; j < n; ++j) {
      const int32_t p = rec->colmap[j];
      if (p < numcol) {
        const double d = cs[j];
        checkscale(task, j, d);
        skx[j] = statuskey(sta[p], d);
        xx[j] = x[p] * d;
        slx[j] = d < 0.0 ? -su[p] / d : sl[p] / d;
        sux[j] = d < 0.0 ? -sl[p] / d : su[p] / d;
        continue;
      }
      skx[j] = ZLM_SK_FIX;
      xx[j] = fixedvalue(c[j], blx[j], bux[j]) * primalfactor;
      double g = c[j] * costfactor;
      for (int64_t q = a->begin[j]; q < a->end[j]; ++q) g -= a->value[q] * y[a->index[q]];
      slx[j] = std::max(g, 0.0);
      sux[j] = std::max(-g, 0.0);
      if (bkx[j] != ZLM_BK_FX) skx[j] = sux[j] <= slx[j] ? ZLM_SK_LOW : ZLM_SK_UPR;
    }
    // The activities of the free rows.
    for (int32_t j = 0; j < n; ++j)
      for (int64_t q = a->begin[j]; q < a->end[j]; ++q)
        if (!kept(a->index[q])) xc[a->index[q]] += a->value[q] * xx[j];
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  return ZLM_RES_OK;
}

namespace {

// An extended-precision run works in double-double arithmetic, which needs
// the processor's fused multiply-add; without it the run is a double run.
bool extendedprecision(zlmtaskt *task)
{
  return zolmatask_getint(task, ZLM_IPAR_SIM_PRECISION) == ZLM_SIM_PRECISION_EXTENDED &&
         ddnum_hasfma(task->sys);
}

// The precision power P of the run's number type: the engine's tolerances,
// the presolve's and the transformation's are raised to it.
double precisionpower(zlmtaskt *task)
{
  return zolmatask_getdou(task, extendedprecision(task) ? ZLM_DPAR_SIM_PRECISION_SCALING_EXTENDED
                                                        : ZLM_DPAR_SIM_PRECISION_SCALING_NORMAL);
}

}  // namespace

int32_t zolmasimng_putsettings(zlmtaskt *task, double lowercut, double uppercut,
                               const simngtimert *timer, simtask *engine)
{
  const int32_t opt = zolmatask_getint(task, ZLM_IPAR_OPTIMIZER);
  if (opt == ZLM_OPTIMIZER_DUAL_SIMPLEX) engine->set_iparam(SIM_IPAR_OPTIMIZER, 1);
  if (opt == ZLM_OPTIMIZER_PRIMAL_SIMPLEX) engine->set_iparam(SIM_IPAR_OPTIMIZER, 2);
  if (zolmatask_getint(task, ZLM_IPAR_PRESOLVE_USE) == ZLM_PRESOLVE_MODE_OFF)
    engine->set_iparam(SIM_IPAR_SKIP_BOUNDPROPAGATION, 1);
  engine->set_lparam(SIM_LPAR_MAX_ITER, zolmatask_getint(task, ZLM_IPAR_SIM_MAX_ITERATIONS));
  const double maxtime = zolmatask_getdou(task, ZLM_DPAR_OPTIMIZER_MAX_TIME);
  if (maxtime >= 0.0)
    engine->set_dparam(SIM_DPAR_MAX_TIME,
                       std::max(0.0, maxtime - osutil_tickstosec(osutil_elapsed(timer->start))));
  const double maxticks = zolmatask_getdou(task, ZLM_DPAR_OPTIMIZER_MAX_TICKS);
  if (maxticks >= 0.0) {
    const double left =
        std::min(std::max(maxticks - static_cast<double>(timer->used), 0.0), 9.2233720368547748e18);
    engine->set_lparam(SIM_LPAR_MAX_TICKS,
                       left >= 9.2233720368547748e18 ? INT64_MAX : static_cast<int64_t>(left));
  }
  engine->set_dparam(SIM_DPAR_TOL_X, zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_X));
  engine->set_dparam(SIM_DPAR_TOL_S, zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_S));
  // Asked for double-double on a processor without it, the run works in
  // double, its tolerances those of a double run.
  if (zolmatask_getint(task, ZLM_IPAR_SIM_PRECISION) == ZLM_SIM_PRECISION_EXTENDED &&
      !ddnum_hasfma(task->sys))
    resreport_wrn_sim_precision_boosting_is_unvailable(__FILE__, __LINE__, task);
  const bool extended = extendedprecision(task);
  const double power = precisionpower(task);
  const int32_t r = zolmasimng_simresponse(task, engine->scale_tolerances(power));
  engine->set_dparam(SIM_DPAR_MAX_DUAL_OBJ, uppercut);
  engine->set_iparam(SIM_IPAR_MAX_DUAL_OBJ_NA, uppercut >= HUGE_VAL);
  engine->set_dparam(SIM_DPAR_MIN_PRIMAL_OBJ, lowercut);
  engine->set_iparam(SIM_IPAR_MIN_PRIMAL_OBJ_NA, lowercut <= -HUGE_VAL);
  static const int32_t gradscore[6] = {0, 1, 2, 2, 2, 1};
  const int32_t dualsel = zolmatask_getint(task, ZLM_IPAR_SIM_DUAL_SELECTION);
  if (dualsel >= 0 && dualsel <= 5) engine->set_iparam(SIM_IPAR_DUALGRADSCORE, gradscore[dualsel]);
  const int32_t log =
      std::min(zolmatask_getint(task, ZLM_IPAR_LOG), zolmatask_getint(task, ZLM_IPAR_LOG_SIM));
  engine->set_iparam(SIM_IPAR_SIMDEBUG_LOG, log >= 2 ? log : 0);
  if (log >= 5) engine->set_iparam(SIM_IPAR_INTERNALVIEW, 1);
  const int32_t crash = zolmatask_getint(task, ZLM_IPAR_SIM_DUAL_CRASH) & 3;
  if (crash == 0) engine->set_iparam(SIM_IPAR_SPARSESPRINT, 1);
  if (crash == 3) engine->set_iparam(SIM_IPAR_SPARSESPRINT, 2);
  engine->set_iparam(SIM_IPAR_STATETYPE, extended ? SIM_STATETYPE_R128 : SIM_STATETYPE_R64);
  engine->set_iparam(SIM_IPAR_PRECISION_BOOST,
                     zolmatask_getint(task, ZLM_IPAR_SIM_PRECISION_BOOST));
  if (zolmatask_getint(task, ZLM_IPAR_SIM_DEGEN) == ZLM_SIM_DEGEN_NONE)
    engine->set_iparam(SIM_IPAR_STALLSTRATEGY, 1);
  // A frequency truncated to a 64-bit integer, saturated at both ends.
  const auto ticks = [&](int32_t par) {
    const double v = zolmatask_getdou(task, par);
    if (v >= 9.2233720368547758e18) return INT64_MAX;
    if (v <= -9.2233720368547758e18) return INT64_MIN;
    return std::isnan(v) ? int64_t{0} : static_cast<int64_t>(v);
  };
  const int64_t logfreq = ticks(ZLM_DPAR_LOG_SIM_FREQ_TICKS);
  if (logfreq < 0) engine->set_lparam(SIM_LPAR_PROGRESSLOG_FREQ_TICKS, 0);
  if (logfreq == 0) engine->set_lparam(SIM_LPAR_PROGRESSLOG_FREQ_ITER, 1);
  if (logfreq > 0) engine->set_lparam(SIM_LPAR_PROGRESSLOG_FREQ_TICKS, logfreq);
  // A non-positive heartbeat frequency leaves the heartbeat and the log
  // settings as they are.
  const int64_t alive = ticks(ZLM_DPAR_HEARTBEAT_SIM_FREQ_TICKS);
  if (alive > 0) engine->set_lparam(SIM_LPAR_PROGRESSALIVE_FREQ_TICKS, alive);
  engine->set_lparam(SIM_LPAR_RANDOMSEED, zolmatask_getint(task, ZLM_IPAR_SIM_SEED));
  return r;
}

void zolmasimng_putengineinfo(zlmtaskt *task, const simtask_infoout &info)
{
  const auto cap = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); };
  const int64_t *l = info.linf;
  const int32_t *i = info.iinf;
  task->liinf[ZLM_LIINF_SIMPLEX_ITER] = l[SIM_OLINF_ITER];
  task->iinf[ZLM_IINF_SIM_DUAL_ITER] =
      cap(l[SIM_OLINF_ITER_DUAL_PHASE1] + l[SIM_OLINF_ITER_DUAL_PHASE2] +
          l[SIM_OLINF_ITER_DUAL_PURIFY]);
  task->iinf[ZLM_IINF_SIM_PRIMAL_ITER] = cap(l[SIM_OLINF_ITER_PRIMAL]);
  task->iinf[ZLM_IINF_SIM_DUAL_INF_ITER] = cap(l[SIM_OLINF_ITER_DUAL_PHASE1]);
  task->iinf[ZLM_IINF_SIM_DUAL_DEG_ITER] = cap(l[SIM_OLINF_ITER_DUAL_DEGEN]);
  // A run that the engine started from a hot start ("Using hotstart.")
  // marks the simplex that started from it: the one asked for, or with the
  // engine's free choice the one that iterated (the dual unless only the
  // primal did).
  const int32_t opt = zolmatask_getint(task, ZLM_IPAR_OPTIMIZER);
  const bool primal = opt == ZLM_OPTIMIZER_PRIMAL_SIMPLEX ||
                      (opt != ZLM_OPTIMIZER_DUAL_SIMPLEX &&
                       task->iinf[ZLM_IINF_SIM_DUAL_ITER] == 0 && l[SIM_OLINF_ITER_PRIMAL] > 0);
  const bool hot = i[SIM_OIINF_HOTSTART] > 0;
  task->iinf[ZLM_IINF_SIM_PRIMAL_HOTSTART] = hot && primal ? 1 : 0;
  task->iinf[ZLM_IINF_SIM_DUAL_HOTSTART] = hot && !primal ? 1 : 0;
  task->dinf[ZLM_DINF_SIM_TIME] = info.timer[SIM_TIMING_OPTIMIZER];
  task->dinf[ZLM_DINF_SIM_DUAL_TIME] = info.timer[SIM_TIMING_OPTIMIZER_DUAL];
  task->dinf[ZLM_DINF_SIM_PRIMAL_TIME] = info.timer[SIM_TIMING_OPTIMIZER_PRIMAL];
  // The statistics only the statistics file reports.
  int32_t *pi = task->iinfprivate;
  pi[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION] = i[SIM_OIINF_STATETYPE] == SIM_STATETYPE_R128 ? 128 : 64;
  pi[ZOLMA_PIINF_SIMPLEX_HOTSTART] = i[SIM_OIINF_HOTSTART];
  pi[ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE] = i[SIM_OIINF_HOTSTART_TASKSOURCE];
  pi[ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE_BASIS] = i[SIM_OIINF_HOTSTART_TASKSOURCE_BASIS];
  pi[ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE_BASIS_DISTANCE] =
      i[SIM_OIINF_HOTSTART_TASKSOURCE_BASIS_DISTANCE];
  pi[ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE_FACTOR] = i[SIM_OIINF_HOTSTART_TASKSOURCE_FACTOR];
  pi[ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE_DUAL_STEEPEST_EDGE_WEIGHTS] =
      i[SIM_OIINF_HOTSTART_TASKSOURCE_DUAL_STEEPEST_EDGE_WEIGHTS];
  pi[ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE_TRANSPOSE] =
      i[SIM_OIINF_HOTSTART_TASKSOURCE_TRANSPOSE];
  pi[ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE_MATRIX_DISTANCE_ADD] =
      i[SIM_OIINF_HOTSTART_TASKSOURCE_MATRIX_DISTANCE_ADD];
  pi[ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE_MATRIX_DISTANCE_DEL] =
      i[SIM_OIINF_HOTSTART_TASKSOURCE_MATRIX_DISTANCE_DEL];
  pi[ZOLMA_PIINF_SIMPLEX_NUM_SETBACKS] = i[SIM_OIINF_SETBACKS];
  int64_t *pl = task->liinfprivate;
  pl[ZOLMA_PLIINF_CURRENT_SIMPLEX_STAGE] = i[SIM_OIINF_STAGE];
  pl[ZOLMA_PLIINF_SIMPLEX_DUALPURIFY_ITER] = l[SIM_OLINF_ITER_DUAL_PURIFY];
  pl[ZOLMA_PLIINF_SIMPLEX_PRIMAL_ITER] = l[SIM_OLINF_ITER_PRIMAL];
  pl[ZOLMA_PLIINF_SIMPLEX_PRIMAL_TICKS] = info.tickstot[SIM_TIMING_OPTIMIZER_PRIMAL];
  pl[ZOLMA_PLIINF_SIMPLEX_DUAL_TICKS] = info.tickstot[SIM_TIMING_OPTIMIZER_DUAL];
  pl[ZOLMA_PLIINF_SIMPLEX_LU_FACTOR_TICKS] = info.tickstot[SIM_TIMING_FACTOR_RECOMPUTE];
  pl[ZOLMA_PLIINF_SIMPLEX_LU_SOLVE_TICKS] = info.tickstot[SIM_TIMING_GRADSCOREWEIGHTS_SOLVE];
  pl[ZOLMA_PLIINF_SIMPLEX_NUM_CAND] = l[SIM_OLINF_NUM_PRICING_CANDIDATES];
  pl[ZOLMA_PLIINF_SIMPLEX_HOTSTART_NUM_COLSTA_INPUT] = l[SIM_OLINF_HOTSTART_NUM_COLSTA_INPUT];
  pl[ZOLMA_PLIINF_SIMPLEX_HOTSTART_NUM_COLSTA_ACCEPTED] = l[SIM_OLINF_HOTSTART_NUM_COLSTA_ACCEPTED];
  pl[ZOLMA_PLIINF_SIMPLEX_HOTSTART_NUM_BAS_INPUT] = l[SIM_OLINF_HOTSTART_NUM_BAS_INPUT];
  pl[ZOLMA_PLIINF_SIMPLEX_HOTSTART_NUM_BAS_ACCEPTED] = l[SIM_OLINF_HOTSTART_NUM_BAS_ACCEPTED];
  pl[ZOLMA_PLIINF_SIMPLEX_NUM_GRADFREEZE] = l[SIM_OLINF_NUM_GRADFREEZE];
  pl[ZOLMA_PLIINF_SIMPLEX_NUM_MOVELOCK] = l[SIM_OLINF_NUM_MOVELOCK];
  pl[ZOLMA_PLIINF_SIMPLEX_NUM_PROGRESS_STALL] = l[SIM_OLINF_NUM_PROGRESS_STALL];
  pl[ZOLMA_PLIINF_SIMPLEX_NUM_REJECT_STEPVALUE] = l[SIM_OLINF_NUM_REJECT_STEPVALUE];
  pl[ZOLMA_PLIINF_SIMPLEX_NUM_REJECT_PIVOT] = l[SIM_OLINF_NUM_REJECT_PIVOT];
  pl[ZOLMA_PLIINF_SIMPLEX_NUM_REJECT_PINFEASCER] = l[SIM_OLINF_NUM_REJECT_PINFEASCER];
  pl[ZOLMA_PLIINF_SIMPLEX_NUM_UNSTABLE_BASES] = l[SIM_OLINF_NUM_UNSTABLE_BASES];
  pl[ZOLMA_PLIINF_SIMPLEX_NUM_SINGULAR_BASES] = l[SIM_OLINF_NUM_SINGULAR_BASES];
  pl[ZOLMA_PLIINF_SIMPLEX_NUM_FATAL_FEASIBILITY_LOSS] = l[SIM_OLINF_NUM_FATAL_FEASIBILITY_LOSS];
  pl[ZOLMA_PLIINF_SIMPLEX_NUM_FATAL_GRADIENT_STALL] = l[SIM_OLINF_NUM_FATAL_GRADIENT_STALL];
  pl[ZOLMA_PLIINF_SIMPLEX_NUM_FATAL_PURIFICATION_STALL] = l[SIM_OLINF_NUM_FATAL_PURIFICATION_STALL];
  pl[ZOLMA_PLIINF_SIMPLEX_NUM_PREMATURE_GRADSCOREWEIGHTS_INIT] =
      l[SIM_OLINF_NUM_PREMATURE_GRADSCOREWEIGHTS_INIT];
  pl[ZOLMA_PLIINF_SIMPLEX_NUM_PRECISION_BOOST] = i[SIM_OIINF_NUM_PRECISION_BOOST];
  task->dinfprivate[ZOLMA_PDINF_SIMPLEX_MAKESTATE_TIME] =
      info.timer[SIM_TIMING_OPTIMIZER_MAKE_STATE];
  task->dinfprivate[ZOLMA_PDINF_SIM_TICKS] =
      static_cast<double>(info.tickstot[SIM_TIMING_OPTIMIZER]);
}

void zolmasimng_putinfo(zlmtaskt *task, int32_t dual, double sign, const simtask_infoout &info)
{
  task->iinf[ZLM_IINF_SIM_SOLVE_DUAL] = dual ? 1 : 0;
  task->dinf[ZLM_DINF_OPTIMIZER_TICKS] = static_cast<double>(info.tickstot[SIM_TIMING_OPTIMIZER]);
  zolmasimng_putengineinfo(task, info);
  const double nan = std::nan("");
  const int32_t *i = info.iinf;
  const double *d = info.dinf;
  task->dinf[ZLM_DINF_SIM_PRIMAL_OBJ] =
      i[SIM_OIINF_PRIMAL_OBJ_NA] ? nan : sign * d[SIM_ODINF_PRIMAL_OBJ];
  task->dinf[ZLM_DINF_SIM_PRIMAL_FEAS] =
      i[SIM_OIINF_PRIMAL_COLSTAFEAS_NA] ? nan : d[SIM_ODINF_PRIMAL_COLSTAFEAS];
  task->dinf[ZLM_DINF_SIM_DUAL_OBJ] = i[SIM_OIINF_DUAL_OBJ_NA] ? nan : sign * d[SIM_ODINF_DUAL_OBJ];
  task->dinf[ZLM_DINF_SIM_DUAL_FEAS] =
      i[SIM_OIINF_DUAL_COLSTAFEAS_NA] ? nan : d[SIM_ODINF_DUAL_COLSTAFEAS];
}

int32_t zolmasimng_enginecallback(void *handle, int32_t code, int64_t, const simtask_infoout *info)
{
  auto *cb = static_cast<simngcbt *>(handle);
  if (code == SIM_CB_END) return 0;
  int32_t event = ZLM_CALLBACK_HEARTBEAT;
  bool update = false;
  if (code == SIM_CB_BEGIN) event = ZLM_CALLBACK_ITERATING_SIMPLEX, update = true;
  if (code == SIM_CB_PROGRESS) event = ZLM_CALLBACK_SIMPLEX, update = true;
  if (code == SIM_CB_STATETYPE) event = ZLM_CALLBACK_PRECISION_SIMPLEX, update = true;
  if (update && info) zolmasimng_putinfo(cb->task, cb->dual, cb->sign, *info);
  const int32_t answer = zolmalog_logcallbackcode(cb->task, event);
  if (answer == 0) return 0;
  cb->response = answer;
  return 3;
}

namespace {

int32_t termination(int32_t stop, const simngcbt &cb)
{
  switch (stop) {
  case SIM_TRME_OK: return ZLM_RES_OK;
  case SIM_TRME_NUMERICAL_PROBLEM: return ZLM_RES_TRM_NUMERICAL_PROBLEM;
  case SIM_TRME_USERCALLBACK: return cb.response != 0 ? cb.response : ZLM_RES_TRM_USER_CALLBACK;
  case SIM_TRME_MAX_TIME: return ZLM_RES_TRM_MAX_TIME;
  case SIM_TRME_MAX_TICKS: return ZLM_RES_TRM_MAX_TICKS;
  case SIM_TRME_MAX_ITERATIONS: return ZLM_RES_TRM_MAX_ITERATIONS;
  case SIM_TRME_MAX_SETBACKS: return ZLM_RES_TRM_MAX_NUM_SETBACKS;
  case SIM_TRME_OBJECTIVE_RANGE: return ZLM_RES_TRM_OBJECTIVE_RANGE;
  default: return ZLM_RES_TRM_INTERNAL;
  }
}

// A nonbasic item takes the bound its status names exactly: the engine's
// value times its scale, a value rounded from double-double or one that
// postsolve computes may miss it by a rounding. Rays of a certificate stay
// as they are.
void snapnonbasic(int32_t m, int32_t n, const int32_t *bkc, const double *blc, const double *buc,
                  const int32_t *bkx, const double *blx, const double *bux, const int32_t *skc,
                  const int32_t *skx, double *xc, double *xx)
{
  const auto snap = [](int32_t bk, double bl, double bu, int32_t sk, double &v) {
    if ((sk == ZLM_SK_LOW || sk == ZLM_SK_FIX) && haslower(bk))
      v = bl;
    else if (sk == ZLM_SK_UPR && hasupper(bk))
      v = bu;
  };
  for (int32_t i = 0; i < m; ++i) snap(bkc[i], blc[i], buc[i], skc[i], xc[i]);
  for (int32_t j = 0; j < n; ++j) snap(bkx[j], blx[j], bux[j], skx[j], xx[j]);
}

// A primal infeasibility certificate is its dual ray alone: the primal
// items beside it are 0, as the crossed-bounds certificate has them. The
// values a run leaves there depend on its start (a hot start keeps the
// earlier point where the presolve fixed variables or the engine stopped
// before its first iteration), so a hot and a cold run would disagree.
void clearprimal(int32_t m, int32_t n, double *xc, double *xx)
{
  std::fill(xc, xc + m, 0.0);
  std::fill(xx, xx + n, 0.0);
}

// The transformation tolerance: the presolve's primal tolerance raised to
// the precision's power.
double transformtol(zlmtaskt *task)
{
  return std::pow(zolmatask_getdou(task, ZLM_DPAR_PRESOLVE_TOL_X), precisionpower(task));
}

}  // namespace

namespace {

// The engine's part of both paths over the (possibly presolved) arrays:
// transformation, engine task, settings, loading with the hot start,
// optimize, information items and, when nothing failed, the write-back.
// announce frames the run with ZLM_CALLBACK_BEGIN_SIMPLEX /
// ZLM_CALLBACK_END_SIMPLEX and keeps its status and basis condition. After
// the write-back, finish (when given) completes the path's solution; when
// that succeeds too, the engine task and the record go to the task's cached
// state (zolmasimng_keepstate, ZLM_IPAR_SIM_CACHE on).
int32_t runengine(zlmtaskt *task, const simngtimert *timer, double sign, int32_t m, int32_t n,
                  const double *rowcost, const double *c, double cfix, spmatt *a,
                  const int32_t *bkc, const double *blc, const double *buc, const int32_t *bkx,
                  const double *blx, const double *bux, int32_t h, bool announce, int32_t *prosta,
                  int32_t *solsta, int32_t *skc, int32_t *skx, double *xc, double *xx, double *y,
                  double *slc, double *suc, double *slx, double *sux, int32_t *trm,
                  const std::function<int32_t()> &finish = nullptr)
{
  const double tol = transformtol(task);
  simngtransformt *rec = SYSENV_CALLOC(task->sys, 1, simngtransformt);
  std::vector<int32_t> hotcon, hotvar;
  bool room = rec != nullptr;
  try {
    hotcon.assign(static_cast<size_t>(bitvec_numwords(m)) + 1, 0);
    hotvar.assign(static_cast<size_t>(bitvec_numwords(n)) + 1, 0);
  } catch (const std::bad_alloc &) {
    room = false;
  }
  if (!room) {
    zolmasimng_freetransform(task, &rec);
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  if (announce) zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_SIMPLEX);
  const auto mark = [](std::vector<int32_t> &bits, int32_t k) {
    bits[k >> 5] = static_cast<int32_t>(static_cast<uint32_t>(bits[k >> 5]) | (1u << (k & 31)));
  };
  if (h != 0) {
    for (int32_t i = 0; i < m; ++i)
      if (bkc[i] != ZLM_BK_FR && skc[i] == ZLM_SK_BAS) mark(hotcon, i);
    for (int32_t j = 0; j < n; ++j)
      if (skx[j] == ZLM_SK_BAS) mark(hotvar, j);
  }
  int32_t r = zolmasimng_transform(task, tol, m, n, rowcost, c, a, bkc, blc, buc, bkx, blx, bux,
                                   hotcon.data(), hotvar.data(), rec);
  simtask *engine = nullptr;
  simngcbt cb;
  cb.task = task;
  cb.sign = sign;
  if (r == ZLM_RES_OK) {
    engine = simtask_create(task->sys, task->bufa, task->bufb, __FILE__, __LINE__, nullptr);
    if (!engine) r = resreport_err_space(__FILE__, __LINE__, task);
  }
  if (r == ZLM_RES_OK) {
    engine->put_callback(&cb, zolmasimng_enginecallback);
    const double upper = zolmasen_upperobjcutscaled(task, sign);
    const double lower = zolmasen_lowerobjcutscaled(task, sign);
    r = zolmasimng_putsettings(task, lower, upper, timer, engine);
  }
  if (r == ZLM_RES_OK)
    r = zolmasimng_loadproblem(task, m, n, rowcost, c, cfix, a, bkc, blc, buc, bkx, blx, bux,
                               h != 0, h != 0 && h != 2, h != 0 && h != 2, skc, skx, xc, xx, y, slc,
                               suc, slx, sux, rec, engine);
  if (r == ZLM_RES_OK) {
    task->dinfprivate[ZOLMA_PDINF_ZOLMASIMNG_OPTTIME_BEFORE_SOLVE] =
        osutil_tickstosec(osutil_elapsed(timer->start));
    int32_t stop = SIM_TRME_OK;
    r = zolmasimng_simresponse(task, engine->optimize(&stop));
    *trm = termination(stop, cb);
    if (stop != SIM_TRME_OK && r == ZLM_RES_OK) r = zolmasimng_simresponse(task, engine->finish());
    bool status = false;
    if (announce) {
      int32_t t = SIM_SOLSTA_UNKNOWN;
      if (r == ZLM_RES_OK) r = zolmasimng_simresponse(task, engine->get_solsta(&t));
      status = r == ZLM_RES_OK;
      static const int32_t publicsta[6] = {0,
                                           ZLM_SOL_STA_OPTIMAL,
                                           ZLM_SOL_STA_PRIM_FEAS,
                                           ZLM_SOL_STA_PRIM_INFEAS_CER,
                                           ZLM_SOL_STA_DUAL_FEAS,
                                           ZLM_SOL_STA_DUAL_INFEAS_CER};
      task->iinfprivate[ZOLMA_PIINF_SIMPLEX_SOLUTION_STATUS] =
          status && t >= 0 && t <= 5 ? publicsta[t] : 0;
    }
    simtask_infoout info;
    engine->get_info(info);
    zolmasimng_putinfo(task, 0, sign, info);
    if (status) {
      uint8_t unavailable = 1;
      double value = 0.0;
      r = zolmasimng_simresponse(task,
                                 engine->get_measure(SIM_MEASURE_BASIS_COND, &unavailable, &value));
      if (r == ZLM_RES_OK && !unavailable)
        task->dinfprivate[ZOLMA_PDINF_SIMPLEX_BASISCONDITION] = value;
    }
  }
  if (announce) zolmalog_logcallbackcode(task, ZLM_CALLBACK_END_SIMPLEX);
  if (r == ZLM_RES_OK) {
    int32_t pro = 0, sol = 0;
    r = zolmasimng_getsolution(task, m, n, rowcost, c, a, bkc, blc, bkx, blx, bux, rec, engine,
                               &pro, &sol, skc, skx, xc, xx, y, slc, suc, slx, sux);
    if (r == ZLM_RES_OK) {
      *prosta = pro >= 1 && pro <= 7 ? pro : 0;
      *solsta = sol >= 1 && sol <= 9 ? sol : 0;
      if (finish) r = finish();
      // Kept, both are null below; else they are freed there.
      if (r == ZLM_RES_OK) r = zolmasimng_keepstate(task, &rec, &engine);
    }
  }
  simtask_free(&engine, __FILE__, __LINE__);
  zolmasimng_freetransform(task, &rec);
  return r;
}

// A hot start that presolve left with more basic members than kept rows,
// its basic columns alone as many as the kept rows. That is what removed
// dependent equalities leave behind: the basis of the whole problem held
// slacks of the dependency's rows, and its columns, still independent on
// the rows that stay, now fill the basis. Every basic slack leaves it at
// the bound it sits on (an equality's slack at its fixed value, else
// superbasic), so that the engine starts from a square basis instead of
// one it has to rebuild.
void trimbasis(const zlmtaskt *task, const prslv_linearcopy &pre, int32_t m, int32_t n,
               int32_t *skc, const int32_t *skx, const double *xc)
{
  int32_t rows = 0, basic = 0;
  for (int32_t i = 0; i < m; ++i)
    if (pre.bkc[i] != ZLM_BK_FR) {
      ++rows;
      basic += skc[i] == ZLM_SK_BAS;
    }
  const int32_t cols = static_cast<int32_t>(std::count(skx, skx + n, ZLM_SK_BAS));
  if (basic == 0 || cols != rows) return;
  const double tol = zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_X);
  const auto near = [&](double v, double b) {
    return std::fabs(v - b) <= tol * (1.0 + std::fabs(b));
  };
  for (int32_t i = 0; i < m; ++i) {
    if (pre.bkc[i] == ZLM_BK_FR || skc[i] != ZLM_SK_BAS) continue;
    const int32_t bk = pre.bkc[i];
    if (bk == ZLM_BK_FX)
      skc[i] = ZLM_SK_FIX;
    else if (haslower(bk) && near(xc[i], pre.blc[i]))
      skc[i] = ZLM_SK_LOW;
    else if (hasupper(bk) && near(xc[i], pre.buc[i]))
      skc[i] = ZLM_SK_UPR;
    else
      skc[i] = ZLM_SK_SUPBAS;
  }
}

// The presolve's progress: its statistics into the task's information
// items (except for code 90), then the code to the task's router.
int32_t zolmasimng_presolvecallback(void *handle, int32_t code, prslv_stats *stats)
{
  auto *task = static_cast<zlmtaskt *>(handle);
  if (!task) return 0;
  if (code != 90 && stats) zolmaco_storeprslvstats(task, *stats);
  return zolmalog_logcallbackcode_drv(task, code);
}

}  // namespace

int32_t zolmasimng_directpath(zlmtaskt *task, const simngtimert *timer, double sign, int32_t m,
                              int32_t n, const double *c, double cfix, spmatt *a,
                              const int32_t *bkc, const double *blc, const double *buc,
                              const int32_t *bkx, const double *blx, const double *bux, int32_t h,
                              int32_t *prosta, int32_t *solsta, int32_t *skc, int32_t *skx,
                              double *xc, double *xx, double *y, double *slc, double *suc,
                              double *slx, double *sux, int32_t *trm)
{
  *prosta = 0;
  *solsta = 0;
  *trm = ZLM_RES_OK;
  std::vector<double> rowcost;
  try {
    rowcost.assign(static_cast<size_t>(m) + 1, 0.0);
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  return runengine(task, timer, sign, m, n, rowcost.data(), c, cfix, a, bkc, blc, buc, bkx, blx,
                   bux, h, false, prosta, solsta, skc, skx, xc, xx, y, slc, suc, slx, sux, trm);
}

int32_t zolmasimng_presolvepath(zlmtaskt *task, const simngtimert *timer, double sign, int32_t m,
                                int32_t n, const double *c, double cfix, spmatt *a,
                                const int32_t *bkc, const double *blc, const double *buc,
                                const int32_t *bkx, const double *blx, const double *bux, int32_t h,
                                int32_t *prosta, int32_t *solsta, int32_t *skc, int32_t *skx,
                                double *xc, double *xx, double *y, double *slc, double *suc,
                                double *slx, double *sux, int32_t *trm)
{
  *prosta = 0;
  *solsta = 0;
  *trm = ZLM_RES_OK;
  const double power = precisionpower(task);
  const auto tolpar = [&](int32_t par) { return std::pow(zolmatask_getdou(task, par), power); };
  std::vector<double> rowcost;
  try {
    rowcost.assign(static_cast<size_t>(m) + 1, 0.0);
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  prslv_linearinput in;
  in.numcon = m;
  in.numvar = n;
  in.cfix = cfix;
  in.cc = rowcost.data();
  in.c = c;
  in.bkc = bkc;
  in.blc = blc;
  in.buc = buc;
  in.bkx = bkx;
  in.blx = blx;
  in.bux = bux;
  in.a = a;
  // Presolve reduces copies of the working arrays; the copies go back to
  // their state before the reduction when pre is released.
  prslv_linearcopy pre(task->sys);
  bool room = false;
  try {
    room = pre.copy(task->math, in);
  } catch (const std::bad_alloc &) {
    room = false;
  }
  if (!room) return resreport_err_space(__FILE__, __LINE__, task);
  prslv_settings &s = pre.settings;
  prslv_init_settings(&s);
  s.log_level = 0;
  // The doubleton passes (doubleton blocks and chains of doubleton
  // columns) carry the basic solution's statuses and duals through their
  // reductions, so the hot path runs them as the cold one does; without
  // them pilot87's hot start kept 1710 rows against the cold start's 1651.
  s.keep_primal = 0;
  s.keep_dual = h != 0;
  s.update_primal = 0;
  s.update_dual = h != 0;
  s.basis_records = 1;
  s.lindep_use = zolmatask_getint(task, ZLM_IPAR_PRESOLVE_LINDEP_USE) != 0;
  s.lindep_new = zolmatask_getint(task, ZLM_IPAR_PRESOLVE_LINDEP_NEW) != 0;
  s.elim_max_fill = zolmatask_getint(task, ZLM_IPAR_PRESOLVE_ELIMINATOR_MAX_FILL);
  s.elim_max_num_tries = zolmatask_getint(task, ZLM_IPAR_PRESOLVE_ELIMINATOR_MAX_NUM_TRIES);
  s.max_num_reductions = zolmatask_getint(task, ZLM_IPAR_PRESOLVE_MAX_NUM_REDUCTIONS);
  s.tolx = tolpar(ZLM_DPAR_PRESOLVE_TOL_X);
  s.tols = tolpar(ZLM_DPAR_PRESOLVE_TOL_S);
  s.tol_primal_perturbation = tolpar(ZLM_DPAR_PRESOLVE_TOL_PRIMAL_INFEAS_PERTURBATION);
  s.tol_dual_perturbation = tolpar(ZLM_DPAR_PRESOLVE_TOL_DUAL_INFEAS_PERTURBATION);
  s.tol_abs_lindep = zolmatask_getdou(task, ZLM_DPAR_PRESOLVE_TOL_ABS_LINDEP);
  s.tol_rel_lindep = zolmatask_getdou(task, ZLM_DPAR_PRESOLVE_TOL_REL_LINDEP);
  // The basic solution is the start presolve keeps in step with its
  // reductions and the place of an answer it finds itself.
  prslv_sol &link = pre.link;
  if (h != 0) {
    link.skc = skc;
    link.skx = skx;
    link.xc = xc;
    link.xx = xx;
    link.y = y;
    link.slc = slc;
    link.suc = suc;
    link.slx = slx;
    link.sux = sux;
  }
  link.baswanted = 1;
  link.basskc = skc;
  link.basskx = skx;
  link.basxc = xc;
  link.basxx = xx;
  link.basy = y;
  link.basslc = slc;
  link.bassuc = suc;
  link.basslx = slx;
  link.bassux = sux;
  int32_t kind =
      pre.reduce(task->bufa, task->bufb, task->math, in, task, zolmasimng_presolvecallback);
  if (kind != 0) return zolmadef_coderesponse(__FILE__, __LINE__, task, kind);
  const auto poststatus = [&](int32_t pro, int32_t sol) {
    const int32_t e = prslv_postsolve_bas(&pre.settings, pre.obj, &pre.stats, pro, sol, skc, skx,
                                          xc, xx, y, slc, suc, slx, sux);
    if (e != 0) return zolmadef_coderesponse(__FILE__, __LINE__, task, e);
    *prosta = pro >= 1 && pro <= 7 ? pro : 0;
    *solsta = sol >= 1 && sol <= 9 ? sol : 0;
    return static_cast<int32_t>(ZLM_RES_OK);
  };
  if (pre.stats.status != 0) return poststatus(link.basprosta, link.bassolsta);
  if (h != 0) trimbasis(task, pre, m, n, skc, skx, xc);
  // The engine's answer is postsolved before its state is kept.
  int32_t pro = 0, sol = 0;
  return runengine(task, timer, sign, m, n, pre.cc.data(), pre.c.data(), pre.obj->cfix, pre.a,
                   pre.bkc.data(), pre.blc.data(), pre.buc.data(), pre.bkx.data(), pre.blx.data(),
                   pre.bux.data(), h, true, &pro, &sol, skc, skx, xc, xx, y, slc, suc, slx, sux,
                   trm, [&]() { return poststatus(pro, sol); });
}

int32_t zolmasimng_presolvedcold(zlmtaskt *task, const simngtimert *timer, double sign, int32_t m,
                                 int32_t n, const double *c, double cfix, spmatt *a,
                                 const int32_t *bkc, const double *blc, const double *buc,
                                 const int32_t *bkx, const double *blx, const double *bux,
                                 int32_t *prosta, int32_t *solsta, int32_t *skc, int32_t *skx,
                                 double *xc, double *xx, double *y, double *slc, double *suc,
                                 double *slx, double *sux, int32_t *trm)
{
  *trm = ZLM_RES_OK;
  task->iinf[ZLM_IINF_FOLDING_APPLIED] = 0;
  task->dinf[ZLM_DINF_FOLDING_TIME] = 0.0;
  task->dinf[ZLM_DINF_FOLDING_FACTOR] = 0.0;
  task->iinfprivate[ZOLMA_PIINF_FOLDING_STATUS] = 0;
  return zolmasimng_presolvepath(task, timer, sign, m, n, c, cfix, a, bkc, blc, buc, bkx, blx, bux,
                                 0, prosta, solsta, skc, skx, xc, xx, y, slc, suc, slx, sux, trm);
}

namespace {

// A residual of a certificate on a side without a finite bound is taken
// for rounding while it stays within this fraction of the products it is
// formed from; the certificate's objective must clear the rounding of its
// own terms by this share too.
constexpr double CERT_ROUNDING = 1e-9;

// Whether the basic solution's duals, in minimization form, prove the
// problem (a and the bounds) primal infeasible (farkasmeasure, the
// objective clearing the rounding of its terms).
bool farkasholds(int32_t m, int32_t n, const spmatt *a, const int32_t *bkc, const double *blc,
                 const double *buc, const int32_t *bkx, const double *blx, const double *bux,
                 const double *y, const double *slc, const double *suc, const double *slx,
                 const double *sux)
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  const auto lower = [inf](int32_t bk, double l) { return haslower(bk) ? l : -inf; };
  const auto upper = [inf](int32_t bk, double u) { return hasupper(bk) ? u : inf; };
  farkasmeasure f(CERT_ROUNDING);
  for (int32_t i = 0; i < m; ++i)
    f.item(lower(bkc[i], blc[i]), upper(bkc[i], buc[i]), slc[i], suc[i], y[i], std::fabs(y[i]));
  for (int32_t j = 0; j < n; ++j) {
    double aty = 0.0, scale = 0.0;
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
      aty += a->value[q] * y[a->index[q]];
      scale += std::fabs(a->value[q] * y[a->index[q]]);
    }
    f.item(lower(bkx[j], blx[j]), upper(bkx[j], bux[j]), slx[j], sux[j], -aty, scale);
  }
  return f.holds(CERT_ROUNDING);
}

// Writes into the basic solution's certificate, in minimization form, the
// residuals that farkasholds charged to the items' own bounds
// (farkasmeasure::absorb): y stays, the bound duals take them up.
void farkasmend(int32_t m, int32_t n, const spmatt *a, const int32_t *bkc, const double *blc,
                const double *buc, const int32_t *bkx, const double *blx, const double *bux,
                const double *y, double *slc, double *suc, double *slx, double *sux)
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  const auto lower = [inf](int32_t bk, double l) { return haslower(bk) ? l : -inf; };
  const auto upper = [inf](int32_t bk, double u) { return hasupper(bk) ? u : inf; };
  for (int32_t i = 0; i < m; ++i)
    farkasmeasure::absorb(lower(bkc[i], blc[i]), upper(bkc[i], buc[i]), y[i], &slc[i], &suc[i]);
  for (int32_t j = 0; j < n; ++j) {
    double aty = 0.0;
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q) aty += a->value[q] * y[a->index[q]];
    farkasmeasure::absorb(lower(bkx[j], blx[j]), upper(bkx[j], bux[j]), -aty, &slx[j], &sux[j]);
  }
}

// Whether the basic solution's ray xx lowers the objective c (minimization
// form) of the problem (a and the bounds) beyond its rounding (raydescends,
// tol CERT_ROUNDING).
bool rayholds(int32_t m, int32_t n, const spmatt *a, const double *c, const int32_t *bkc,
              const double *blc, const double *buc, const int32_t *bkx, const double *blx,
              const double *bux, const double *xx)
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  const auto rowbounds = [&](int32_t i, double *l, double *u) {
    *l = haslower(bkc[i]) ? blc[i] : -inf;
    *u = hasupper(bkc[i]) ? buc[i] : inf;
  };
  const auto colbounds = [&](int32_t j, double *l, double *u) {
    *l = haslower(bkx[j]) ? blx[j] : -inf;
    *u = hasupper(bkx[j]) ? bux[j] : inf;
  };
  const auto column = [a](int32_t j, int32_t *cnt, const int32_t **sub, const double **val) {
    *cnt = static_cast<int32_t>(a->end[j] - a->begin[j]);
    *sub = a->index + a->begin[j];
    *val = a->value + a->begin[j];
    return true;
  };
  return raydescends(m, n, c, rowbounds, colbounds, column, xx, CERT_ROUNDING);
}

// The share of the objectives' size by which those of an optimum may
// differ: a presolved problem's optimum that misses it on the task (a dual
// of a row of tiny entries, multiplied by the row's residual) is not
// reported.
constexpr double OPT_GAP = 1e-6;

// Whether the objectives of the basic solution (x, and the duals slc, suc,
// slx, sux in minimization form) on the problem (c, cfix and the bounds)
// agree within gap (OPT_GAP unless given) of the smaller one's size.
bool gapholds(int32_t m, int32_t n, const double *c, double cfix, const int32_t *bkc,
              const double *blc, const double *buc, const int32_t *bkx, const double *blx,
              const double *bux, const double *xx, const double *slc, const double *suc,
              const double *slx, const double *sux, double gap = OPT_GAP)
{
  double pobj = cfix, dobj = cfix;
  for (int32_t j = 0; j < n; ++j) {
    pobj += c[j] * xx[j];
    if (haslower(bkx[j])) dobj += slx[j] * blx[j];
    if (hasupper(bkx[j])) dobj -= sux[j] * bux[j];
  }
  for (int32_t i = 0; i < m; ++i) {
    if (haslower(bkc[i])) dobj += slc[i] * blc[i];
    if (hasupper(bkc[i])) dobj -= suc[i] * buc[i];
  }
  return std::fabs(pobj - dobj) <= gap * (1.0 + std::fmin(std::fabs(pobj), std::fabs(dobj)));
}

// Whether the multipliers of the basic solution (slc, suc, slx, sux in
// minimization form) of the wrong sign cost the objective of x no more
// than OPT_GAP of its size (pobj): a multiplier v < 0 on an item boxed by
// its bounds (a span w = u − l) lets the point move w along it, and so
// bounds the optimum no better than |v|·w below the objective. Signs within
// CERT_ROUNDING of the largest cost are the rounding of the costs; an item
// with one bound is left to residualshold. (A presolve that fixed a
// dominated singleton column at its upper bound where it was not dominated
// gave a point 0.36 above the optimum of −16449.8, with suc −0.0218 on a
// row of span 16.55: 2e-7 of the largest cost 97922, which the dual
// tolerance passes.)
bool signsholds(int32_t m, int32_t n, const double *c, const int32_t *bkc, const double *blc,
                const double *buc, const int32_t *bkx, const double *blx, const double *bux,
                const double *slc, const double *suc, const double *slx, const double *sux,
                double pobj)
{
  double cmax = 0.0;
  for (int32_t j = 0; j < n; ++j) cmax = std::fmax(cmax, std::fabs(c[j]));
  const double floor = CERT_ROUNDING * (1.0 + cmax);
  double loss = 0.0;
  const auto item = [&](int32_t bk, double l, double u, double sl, double su) {
    if (bk != ZLM_BK_RA) return;
    const double wrong = std::fmax(0.0, -std::fmin(sl, su));
    if (wrong > floor) loss += wrong * (u - l);
  };
  for (int32_t j = 0; j < n; ++j) item(bkx[j], blx[j], bux[j], slx[j], sux[j]);
  for (int32_t i = 0; i < m; ++i) item(bkc[i], blc[i], buc[i], slc[i], suc[i]);
  return !(loss > OPT_GAP * (1.0 + std::fabs(pobj)));
}

// The share of the tolerances an optimum may miss on the task's data by:
// room for the scaling and the transformation the engine's own tests see
// through; a tolerance below RESIDUAL_FLOOR is judged at the floor.
constexpr double RESIDUAL_FACTOR = 10.0;
constexpr double RESIDUAL_FLOOR = 1e-12;

// Whether the basic solution (x, and y, slc, suc, slx, sux in minimization
// form) meets the rows, the bounds and the dual equations of the problem
// (a, c and the bounds) within RESIDUAL_FACTOR times the basis tolerances:
// the bound violations measured against 1 plus the largest finite bound,
// the dual ones against 1 plus the largest cost. A run that the engine's
// scaling leaves near unbounded can pass its own tests at 1e-12 with a
// point 2e9 off a row of the task. NaN residuals fail.
bool residualshold(zlmtaskt *task, int32_t m, int32_t n, const spmatt *a, const double *c,
                   const int32_t *bkc, const double *blc, const double *buc, const int32_t *bkx,
                   const double *blx, const double *bux, const double *xx, const double *y,
                   const double *slc, const double *suc, const double *slx, const double *sux)
{
  double pviol = 0.0, dviol = 0.0, bmax = 0.0, cmax = 0.0;
  const auto side = [&](int32_t bk, double l, double u, double v, double sl, double su) {
    if (haslower(bk)) {
      pviol = std::fmax(pviol, l - v);
      bmax = std::fmax(bmax, std::fabs(l));
    } else {
      dviol = std::fmax(dviol, std::fabs(sl));
    }
    if (hasupper(bk)) {
      pviol = std::fmax(pviol, v - u);
      bmax = std::fmax(bmax, std::fabs(u));
    } else {
      dviol = std::fmax(dviol, std::fabs(su));
    }
    dviol = std::fmax(dviol, std::fmax(-sl, -su));
  };
  std::vector<double> act(static_cast<size_t>(m) + 1, 0.0);
  bool nan = false;
  for (int32_t j = 0; j < n; ++j) {
    double d = c[j] - slx[j] + sux[j];
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
      act[a->index[q]] += a->value[q] * xx[j];
      d -= a->value[q] * y[a->index[q]];
    }
    side(bkx[j], blx[j], bux[j], xx[j], slx[j], sux[j]);
    dviol = std::fmax(dviol, std::fabs(d));
    cmax = std::fmax(cmax, std::fabs(c[j]));
    nan = nan || std::isnan(d) || std::isnan(xx[j]);
  }
  for (int32_t i = 0; i < m; ++i) {
    side(bkc[i], blc[i], buc[i], act[i], slc[i], suc[i]);
    dviol = std::fmax(dviol, std::fabs(y[i] - slc[i] + suc[i]));
    nan = nan || std::isnan(act[i]) || std::isnan(y[i]);
  }
  const auto allowed = [task](int32_t param) {
    return RESIDUAL_FACTOR * std::fmax(zolmatask_getdou(task, param), RESIDUAL_FLOOR);
  };
  return !nan && pviol / (1.0 + bmax) <= allowed(ZLM_DPAR_BASIS_TOL_X) &&
         dviol / (1.0 + cmax) <= allowed(ZLM_DPAR_BASIS_TOL_S);
}

// The basic solution's nine arrays as a hot start: kept before the
// presolve path writes its answer over them, so that the direct path can
// start where that path started.
// The largest distance of a basic row or column of the basic solution
// beyond one of its bounds, relative to 1 + that bound, the row activities
// summed in long double; infinite for a NaN value.
double basicbeyond(int32_t m, int32_t n, const spmatt *a, const int32_t *bkc, const double *blc,
                   const double *buc, const int32_t *bkx, const double *blx, const double *bux,
                   const int32_t *skc, const int32_t *skx, const double *xx)
{
  double d = 0.0;
  const auto miss = [&](int32_t bk, double l, double u, long double v) {
    if (std::isnan(static_cast<double>(v))) d = HUGE_VAL;
    if (haslower(bk)) d = std::fmax(d, static_cast<double>(l - v) / (1.0 + std::fabs(l)));
    if (hasupper(bk)) d = std::fmax(d, static_cast<double>(v - u) / (1.0 + std::fabs(u)));
  };
  std::vector<long double> act(static_cast<size_t>(m) + 1, 0.0L);
  for (int32_t j = 0; j < n; ++j) {
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q)
      act[a->index[q]] += static_cast<long double>(a->value[q]) * static_cast<long double>(xx[j]);
    if (skx[j] == ZLM_SK_BAS) miss(bkx[j], blx[j], bux[j], xx[j]);
  }
  for (int32_t i = 0; i < m; ++i)
    if (skc[i] == ZLM_SK_BAS) miss(bkc[i], blc[i], buc[i], act[i]);
  return d;
}

struct hotstartcopy {
  std::vector<int32_t> skc, skx;
  std::vector<double> xc, xx, y, slc, suc, slx, sux;
  void save(zlmtaskt *task, int32_t m, int32_t n)
  {
    const int32_t s = ZLM_SOL_BAS;
    skc.assign(zolmasol_getskc(task, s), zolmasol_getskc(task, s) + m);
    skx.assign(zolmasol_getskx(task, s), zolmasol_getskx(task, s) + n);
    xc.assign(zolmasol_getxc(task, s), zolmasol_getxc(task, s) + m);
    y.assign(zolmasol_gety(task, s), zolmasol_gety(task, s) + m);
    slc.assign(zolmasol_getslc(task, s), zolmasol_getslc(task, s) + m);
    suc.assign(zolmasol_getsuc(task, s), zolmasol_getsuc(task, s) + m);
    xx.assign(zolmasol_getxx(task, s), zolmasol_getxx(task, s) + n);
    slx.assign(zolmasol_getslx(task, s), zolmasol_getslx(task, s) + n);
    sux.assign(zolmasol_getsux(task, s), zolmasol_getsux(task, s) + n);
  }
  void restore(zlmtaskt *task) const
  {
    const int32_t s = ZLM_SOL_BAS;
    std::copy(skc.begin(), skc.end(), zolmasol_getskc(task, s));
    std::copy(skx.begin(), skx.end(), zolmasol_getskx(task, s));
    std::copy(xc.begin(), xc.end(), zolmasol_getxc(task, s));
    std::copy(y.begin(), y.end(), zolmasol_gety(task, s));
    std::copy(slc.begin(), slc.end(), zolmasol_getslc(task, s));
    std::copy(suc.begin(), suc.end(), zolmasol_getsuc(task, s));
    std::copy(xx.begin(), xx.end(), zolmasol_getxx(task, s));
    std::copy(slx.begin(), slx.end(), zolmasol_getslx(task, s));
    std::copy(sux.begin(), sux.end(), zolmasol_getsux(task, s));
  }
};

// The cold presolve path in the shape of the other two.
int32_t presolvedcoldpath(zlmtaskt *task, const simngtimert *timer, double sign, int32_t m,
                          int32_t n, const double *c, double cfix, spmatt *a, const int32_t *bkc,
                          const double *blc, const double *buc, const int32_t *bkx,
                          const double *blx, const double *bux, int32_t, int32_t *prosta,
                          int32_t *solsta, int32_t *skc, int32_t *skx, double *xc, double *xx,
                          double *y, double *slc, double *suc, double *slx, double *sux,
                          int32_t *trm)
{
  return zolmasimng_presolvedcold(task, timer, sign, m, n, c, cfix, a, bkc, blc, buc, bkx, blx, bux,
                                  prosta, solsta, skc, skx, xc, xx, y, slc, suc, slx, sux, trm);
}

// A solve path over private copies of the task's linear data in
// minimization form: a maximization negates the task's objective and the
// basic solution's duals for the run and back afterwards. presolve picks
// the presolve path (cold without a hot start), else the direct path.
int32_t solvecopied(zlmtaskt *task, const simngtimert *timer, int32_t h, bool presolve)
{
  const int32_t m = task->numcon, n = task->numvar, s = ZLM_SOL_BAS;
  const bool maximize = zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  const double sign = maximize ? -1.0 : 1.0;
  const auto negate = [&]() {
    task->cfix = -task->cfix;
    for (int32_t j = 0; j < n; ++j) task->c[j] = -task->c[j];
    for (double *v : {zolmasol_gety(task, s), zolmasol_getslc(task, s), zolmasol_getsuc(task, s)})
      for (int32_t i = 0; i < m; ++i) v[i] = -v[i];
    for (double *v : {zolmasol_getslx(task, s), zolmasol_getsux(task, s)})
      for (int32_t j = 0; j < n; ++j) v[j] = -v[j];
  };
  if (maximize) negate();
  int32_t r = ZLM_RES_OK;
  int64_t numanz = 0;
  spmatt *a = nullptr;
  std::vector<int32_t> bkc, bkx;
  std::vector<double> blc, buc, c, blx, bux;
  r = ZLM_getnumanz64(task, &numanz);
  if (r == ZLM_RES_OK) {
    try {
      const size_t items = static_cast<size_t>(n) + static_cast<size_t>(m) + 1;
      bkc.assign(task->bkc, task->bkc + m);
      blc.assign(task->blc, task->blc + m);
      buc.assign(task->buc, task->buc + m);
      c.assign(items, 0.0);
      bkx.assign(items, ZLM_BK_FR);
      blx.assign(items, 0.0);
      bux.assign(items, 0.0);
      std::copy(task->c, task->c + n, c.begin());
      std::copy(task->bkx, task->bkx + n, bkx.begin());
      std::copy(task->blx, task->blx + n, blx.begin());
      std::copy(task->bux, task->bux + n, bux.begin());
    } catch (const std::bad_alloc &) {
      r = resreport_err_space(__FILE__, __LINE__, task);
    }
  }
  if (r == ZLM_RES_OK) {
    a = spmat_create(task->sys, task->math, n + m + 1, std::max(m, 1));
    if (!a || !spmat_alloc(a, numanz + m + numanz / 3 + 1, 1)) {
      r = resreport_err_space(__FILE__, __LINE__, task);
    } else {
      spmat_setnvec(a, n);
      spmat_setvlen(a, m);
    }
  }
  for (int32_t j = 0; j < n && r == ZLM_RES_OK; ++j) {
    int32_t nz = 0;
    r = ZLM_getacolnumnz(task, j, &nz);
    if (r != ZLM_RES_OK) break;
    if (!spmat_reservevec(a, j, nz)) {
      r = resreport_err_space(__FILE__, __LINE__, task);
      break;
    }
    r = ZLM_getacol(task, j, &nz, a->index + a->begin[j], a->value + a->begin[j]);
  }
  hotstartcopy start;
  if (r == ZLM_RES_OK && presolve) {
    try {
      start.save(task, m, n);
    } catch (const std::bad_alloc &) {
      r = resreport_err_space(__FILE__, __LINE__, task);
    }
  }
  if (r == ZLM_RES_OK) {
    int32_t prosta = 0, solsta = 0, trm = 0;
    const auto run = [&](decltype(&zolmasimng_directpath) path, int32_t start_h) {
      return path(task, timer, sign, m, n, c.data(), task->cfix, a, bkc.data(), blc.data(),
                  buc.data(), bkx.data(), blx.data(), bux.data(), start_h, &prosta, &solsta,
                  zolmasol_getskc(task, s), zolmasol_getskx(task, s), zolmasol_getxc(task, s),
                  zolmasol_getxx(task, s), zolmasol_gety(task, s), zolmasol_getslc(task, s),
                  zolmasol_getsuc(task, s), zolmasol_getslx(task, s), zolmasol_getsux(task, s),
                  &trm);
    };
    r = run(!presolve ? zolmasimng_directpath
            : h != 0  ? zolmasimng_presolvepath
                      : presolvedcoldpath,
            h);
    // A certificate that a reduction concluded at its own scale (a bound a
    // rounding past its tolerance on a badly scaled row, an entry taken for
    // zero) can fail on the task's data, a Farkas vector or a ray alike:
    // the run is then done again on the unreduced problem from the start
    // the presolve path was given.
    const auto certfails = [&]() {
      if (solsta == ZLM_SOL_STA_PRIM_INFEAS_CER)
        return !farkasholds(m, n, a, bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(),
                            bux.data(), zolmasol_gety(task, s), zolmasol_getslc(task, s),
                            zolmasol_getsuc(task, s), zolmasol_getslx(task, s),
                            zolmasol_getsux(task, s));
      if (solsta == ZLM_SOL_STA_DUAL_INFEAS_CER)
        return !rayholds(m, n, a, c.data(), bkc.data(), blc.data(), buc.data(), bkx.data(),
                         blx.data(), bux.data(), zolmasol_getxx(task, s));
      return false;
    };
    // An optimum is promised on the task's data: its rows, bounds and dual
    // equations within the tolerances (residualshold), and an objective gap
    // within OPT_GAP, which the duals postsolve recovered for rows of tiny
    // entries can miss by what their residuals multiply.
    const auto residualsfail = [&]() {
      return !residualshold(task, m, n, a, c.data(), bkc.data(), blc.data(), buc.data(), bkx.data(),
                            blx.data(), bux.data(), zolmasol_getxx(task, s), zolmasol_gety(task, s),
                            zolmasol_getslc(task, s), zolmasol_getsuc(task, s),
                            zolmasol_getslx(task, s), zolmasol_getsux(task, s));
    };
    const auto gapfails = [&](double gap) {
      return !gapholds(m, n, c.data(), task->cfix, bkc.data(), blc.data(), buc.data(), bkx.data(),
                       blx.data(), bux.data(), zolmasol_getxx(task, s), zolmasol_getslc(task, s),
                       zolmasol_getsuc(task, s), zolmasol_getslx(task, s), zolmasol_getsux(task, s),
                       gap);
    };
    const auto signsfail = [&]() {
      const double *xx = zolmasol_getxx(task, s);
      double pobj = task->cfix;
      for (int32_t j = 0; j < n; ++j) pobj += c[j] * xx[j];
      return !signsholds(m, n, c.data(), bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(),
                         bux.data(), zolmasol_getslc(task, s), zolmasol_getsuc(task, s),
                         zolmasol_getslx(task, s), zolmasol_getsux(task, s), pobj);
    };
    const auto optimumfails = [&]() {
      return solsta == ZLM_SOL_STA_OPTIMAL && (gapfails(OPT_GAP) || residualsfail() || signsfail());
    };
    if (r == ZLM_RES_OK && presolve && (certfails() || optimumfails())) {
      ZLM_echotask(task, ZLM_STREAM_LOG,
                   solsta == ZLM_SOL_STA_OPTIMAL
                       ? "The optimum of the presolved problem does not hold on the task: the "
                         "simplex runs on the problem without presolve.\n"
                       : "The certificate of the presolved problem does not hold on the task: "
                         "the simplex runs on the problem without presolve.\n");
      start.restore(task);
      r = run(zolmasimng_directpath, h);
    } else if (r == ZLM_RES_OK && presolve && solsta == ZLM_SOL_STA_OPTIMAL &&
               gapfails(ZOLMASIMNG_REFINE_GAP)) {
      // The postsolved basis starts the engine on the task's own rows: its
      // factor gives the point again, and the few iterations a point that
      // moved may need.
      ZLM_echotask(task, ZLM_STREAM_LOG,
                   "The objectives of the presolved optimum differ on the task: the simplex "
                   "makes the point anew from its basis without presolve.\n");
      r = run(zolmasimng_directpath, ZLM_SIM_HOTSTART_STATUS_KEYS);
    } else if (r == ZLM_RES_OK && presolve && solsta == ZLM_SOL_STA_OPTIMAL &&
               basicbeyond(m, n, a, bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(),
                           bux.data(), zolmasol_getskc(task, s), zolmasol_getskx(task, s),
                           zolmasol_getxx(task, s)) > simtask_settings().tol_x) {
      // Basic items of the postsolved optimum beyond their bounds by more
      // than the engine's own primal tolerance hold within the basis
      // tolerances, but can be worth much of the objective (a column of
      // bounds [0, 5.6e-8] at -5.3e-9, its reduced cost at the optimum
      // 2.2e10, left the objective 13.6% below it). The primal simplex
      // goes on from that basis on the task's own rows with the engine's
      // tolerances, judged by the basis tolerances; its answer is taken
      // when it is optimal, otherwise this one stays: with status unknown
      // beside the code of a stop that left it unconfirmed.
      ZLM_echotask(task, ZLM_STREAM_LOG,
                   "The presolved optimum leaves a basic item beyond its bound on the task: the "
                   "primal simplex goes on from its basis without presolve.\n");
      hotstartcopy answer;
      try {
        answer.save(task, m, n);
      } catch (const std::bad_alloc &) {
        r = resreport_err_space(__FILE__, __LINE__, task);
      }
      if (r == ZLM_RES_OK) {
        const int32_t kept[3] = {prosta, solsta, trm};
        const int32_t asked = zolmatask_getint(task, ZLM_IPAR_OPTIMIZER);
        ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_SIMPLEX);
        r = run(zolmasimng_directpath, ZLM_SIM_HOTSTART_STATUS_KEYS);
        ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, asked);
        const bool stopped =
            r == ZLM_RES_OK && (trm == ZLM_RES_TRM_USER_CALLBACK || trm == ZLM_RES_TRM_MAX_TIME ||
                                trm == ZLM_RES_TRM_MAX_TICKS);
        if (stopped) {
          ZLM_echotask(task, ZLM_STREAM_LOG,
                       "The primal simplex was stopped: the presolved optimum is kept with status "
                       "unknown.\n");
          answer.restore(task);
          prosta = ZLM_PRO_STA_UNKNOWN;
          solsta = ZLM_SOL_STA_UNKNOWN;
        } else if (r != ZLM_RES_OK || trm != ZLM_RES_OK || solsta != ZLM_SOL_STA_OPTIMAL) {
          ZLM_echotask(task, ZLM_STREAM_LOG,
                       "The primal simplex ended on no optimum: the presolved optimum stands.\n");
          answer.restore(task);
          prosta = kept[0];
          solsta = kept[1];
          trm = kept[2];
        }
      }
    }
    // A certificate of the run on the problem as it stands is judged on the
    // task's data like one of the presolved problem: from a hot start the
    // engine handed out Farkas vectors whose residual of 1e-13 on a column
    // without the bound it asks for, times bounds of 1e9, outweighs their
    // objective of 3e-5. One that fails is no certificate.
    const bool badcert = r == ZLM_RES_OK && certfails();
    // A Farkas vector that holds on the task's data is handed out with the
    // residuals its test charged to the items' own bounds written into
    // their duals.
    if (r == ZLM_RES_OK && solsta == ZLM_SOL_STA_PRIM_INFEAS_CER && !badcert)
      farkasmend(m, n, a, bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(), bux.data(),
                 zolmasol_gety(task, s), zolmasol_getslc(task, s), zolmasol_getsuc(task, s),
                 zolmasol_getslx(task, s), zolmasol_getsux(task, s));
    zolmasol_setprosta(task, s, prosta);
    zolmasol_setsolsta(task, s, solsta);
    if (r == ZLM_RES_OK && solsta == ZLM_SOL_STA_PRIM_INFEAS_CER)
      clearprimal(m, n, zolmasol_getxc(task, s), zolmasol_getxx(task, s));
    if (r == ZLM_RES_OK && solsta != ZLM_SOL_STA_PRIM_INFEAS_CER &&
        solsta != ZLM_SOL_STA_DUAL_INFEAS_CER)
      snapnonbasic(m, n, bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(), bux.data(),
                   zolmasol_getskc(task, s), zolmasol_getskx(task, s), zolmasol_getxc(task, s),
                   zolmasol_getxx(task, s));
    // An optimum that still misses its rows, bounds or dual equations is an
    // unfinished answer, with the status unknown. After a hot start the
    // task is then solved from the start (zolmasimng_solvetask). So is one
    // whose objectives disagree beyond OPT_GAP: an ill-conditioned basis
    // with duals of 1e10 to 1e14 on rows of entries 1e4..1e8 left 7.00009
    // beside a dual objective of 7.00004 where the optimum is 7, and 7.71
    // beside 6.71 on a problem feasible only within the tolerances.
    const bool badoptimum =
        r == ZLM_RES_OK && solsta == ZLM_SOL_STA_OPTIMAL && (residualsfail() || gapfails(OPT_GAP));
    if (badoptimum || badcert) {
      ZLM_echotask(task, ZLM_STREAM_LOG,
                   badoptimum ? "The simplex optimum does not meet the tolerances on the task: it "
                                "is kept with status unknown.\n"
                              : "The certificate of the simplex does not hold on the task: it is "
                                "kept with status unknown.\n");
      zolmasol_setprosta(task, s, ZLM_PRO_STA_UNKNOWN);
      zolmasol_setsolsta(task, s, ZLM_SOL_STA_UNKNOWN);
      if (trm == ZLM_RES_OK) trm = ZLM_RES_TRM_NUMERICAL_PROBLEM;
    }
    if (r == ZLM_RES_OK) r = trm;
  }
  spmat_destroy(&a);
  if (maximize) negate();
  return r;
}

}  // namespace

int32_t zolmasimng_solvetask(zlmtaskt *task)
{
  const int32_t opt = zolmatask_getint(task, ZLM_IPAR_OPTIMIZER);
  if (opt != ZLM_OPTIMIZER_DUAL_SIMPLEX && opt != ZLM_OPTIMIZER_FREE &&
      opt != ZLM_OPTIMIZER_FREE_SIMPLEX && opt != ZLM_OPTIMIZER_PRIMAL_SIMPLEX)
    return resreport_err_inv_optimizer(__FILE__, __LINE__, task, opt);
  if (zolmatask_getint(task, ZLM_IPAR_REMOVE_UNUSED_SOLUTIONS)) {
    zolmasol_delete(task, ZLM_SOL_ITR);
    zolmasol_delete(task, ZLM_SOL_ITG);
  }
  int32_t h = 0;
  if (zolmasol_isdefined(task, ZLM_SOL_BAS)) {
    h = zolmatask_getint(task, ZLM_IPAR_SIM_HOTSTART);
  } else {
    const int32_t r = zolmasol_alloc(task, ZLM_SOL_BAS);
    if (r != ZLM_RES_OK) return r;
  }
  if (crossedbounds(task)) return ZLM_RES_OK;
  if (zolmatask_getint(task, ZLM_IPAR_SOLVE_FORM) == ZLM_SOLVE_DUAL)
    resreport_wrn_no_dualizer(__FILE__, __LINE__, task);
  simngtimert timer;
  timer.start = osutil_now();
  const int32_t r = solvecopied(
      task, &timer, h, zolmatask_getint(task, ZLM_IPAR_PRESOLVE_USE) != ZLM_PRESOLVE_MODE_OFF);
  // The engine gave up from the given basis, its own retry from a crash
  // basis included. On badly scaled rows the equality form that this
  // driver hands the engine can keep a residual of rounding that no pivot
  // removes, while the linear optimizer's chain (presolve, the dual form,
  // its retries) still decides the problem: the task is then solved as a
  // cold start solves it. The kept engine state belongs to the failed run
  // and goes with it. Without the precision boost a run stops at its first
  // trouble, as the engine's does.
  if (h != 0 && r == ZLM_RES_TRM_NUMERICAL_PROBLEM &&
      zolmatask_getint(task, ZLM_IPAR_SIM_PRECISION_BOOST) != 0 &&
      zolmasol_getsolsta(task, ZLM_SOL_BAS) == ZLM_SOL_STA_UNKNOWN) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The simplex from the basic solution stopped without an answer: the task is "
                 "solved from the start.\n");
    hotstartcopy failed;
    try {
      failed.save(task, task->numcon, task->numvar);
    } catch (const std::bad_alloc &) {
      return resreport_err_space(__FILE__, __LINE__, task);
    }
    zolmasimng_freestate(task);
    zolmasol_delete(task, ZLM_SOL_BAS);
    const int32_t cold = lo_optimize(task);
    // A cold solve that leaves no basic solution (the free simplex's two
    // runs both stopping) gives the hot run's back, its status unknown.
    if (!zolmasol_isdefined(task, ZLM_SOL_BAS) && zolmasol_alloc(task, ZLM_SOL_BAS) == ZLM_RES_OK) {
      failed.restore(task);
      zolmasol_setprosta(task, ZLM_SOL_BAS, ZLM_PRO_STA_UNKNOWN);
      zolmasol_setsolsta(task, ZLM_SOL_BAS, ZLM_SOL_STA_UNKNOWN);
    }
    return cold;
  }
  return r;
}

int32_t zolmasimng_optimize(zlmtaskt *task)
{
  const int32_t r = zolmasimng_solvetask(task);
  // Refinement is announced; the optimal basic solution is kept as it is.
  if (r == ZLM_RES_OK && zolmasol_isdefined(task, ZLM_SOL_BAS) &&
      zolmatask_getint(task, ZLM_IPAR_SIM_SOLUTION_REFINEMENT) == 1 &&
      zolmasol_getsolsta(task, ZLM_SOL_BAS) == ZLM_SOL_STA_OPTIMAL)
    ZLM_echotask(task, ZLM_STREAM_MSG, "Simplex solution refinement started.\n");
  return r;
}
