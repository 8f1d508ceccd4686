// Activity statuses of an interior solution for basis identification: the
// point of the presolved problem mapped into the scaled basis-identification
// problem, every column placed at a bound, fixed or between its bounds by
// the basis tolerances. A column reported at a bound stays there unless its
// bound dual is at most tol_s and its distance from the bound at least
// 10000 times that dual; a column reported interior moves to a bound when
// its distance is at most tol_x and the bound dual at least 10000 times
// that distance; the lower bound is tried first. The artificial slack
// columns are fixed at 0 with the duals that make their reduced costs
// consistent.
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "cpub/sysenv.h"
#include "lo/lodata.h"
#include "zolma.h"
#include "zolma/resreport.h"
#include "zolma/zolmalo.h"
#include "zolma/zolmalo_private.h"
#include "zolma/zolmatask.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

struct point {
  double x = 0.0, sl = 0.0, su = 0.0;
  int32_t act = LO_ACT_STA_UNKNOWN;
};

// Lower bound finite only.
bool lowonly(double l, double w, double D, int32_t a, double tolx, double tols, point &p)
{
  const double inside = std::isnan(w) ? l : std::fmax(l, w);
  if (a == LO_ACT_STA_BASIC) {
    p = {w, 0.0, 0.0, LO_ACT_STA_PRIMAL_INTERIOR};
  } else if (a == LO_ACT_STA_ON_LOW) {
    if (tols >= D && w - l >= 10000.0 * D)
      p = {inside, 0.0, 0.0, LO_ACT_STA_PRIMAL_INTERIOR};
    else
      p = {l, std::fmax(D, 0.0), 0.0, LO_ACT_STA_ON_LOW};
  } else if (a == LO_ACT_STA_PRIMAL_INTERIOR) {
    if (tolx >= w - l && D >= 10000.0 * (w - l))
      p = {l, std::fmax(D, 0.0), 0.0, LO_ACT_STA_ON_LOW};
    else
      p = {inside, 0.0, 0.0, LO_ACT_STA_PRIMAL_INTERIOR};
  } else {
    return false;
  }
  return true;
}

// Upper bound finite only.
bool uponly(double u, double w, double C, int32_t a, double tolx, double tols, point &p)
{
  if (a == LO_ACT_STA_DUAL_INTERIOR) a = LO_ACT_STA_ON_UP;
  if (a == LO_ACT_STA_BASIC) {
    p = {w, 0.0, 0.0, LO_ACT_STA_BASIC};
  } else if (a == LO_ACT_STA_ON_UP) {
    if (tols >= C && u - w >= 10000.0 * C)
      p = {w, 0.0, 0.0, LO_ACT_STA_PRIMAL_INTERIOR};
    else
      p = {u, 0.0, std::fmax(C, 0.0), LO_ACT_STA_ON_UP};
  } else if (a == LO_ACT_STA_PRIMAL_INTERIOR) {
    if (tolx >= u - w && C >= 10000.0 * (u - w))
      p = {u, 0.0, std::fmax(C, 0.0), LO_ACT_STA_ON_UP};
    else
      p = {w, 0.0, 0.0, LO_ACT_STA_PRIMAL_INTERIOR};
  } else {
    return false;
  }
  return true;
}

// Two finite, different bounds.
bool boxed(double l, double u, double w, double D, double C, int32_t a, double tolx, double tols,
           point &p)
{
  const double clamped = std::isnan(w) ? l : std::fmin(u, std::fmax(l, w));
  const point inside{clamped, 0.0, 0.0, LO_ACT_STA_PRIMAL_INTERIOR};
  const point atlow{l, std::fmax(D, 0.0), 0.0, LO_ACT_STA_ON_LOW};
  const point atup{u, 0.0, std::fmax(C, 0.0), LO_ACT_STA_ON_UP};
  switch (a) {
    case LO_ACT_STA_BASIC: p = {w, 0.0, 0.0, LO_ACT_STA_PRIMAL_INTERIOR}; return true;
    case LO_ACT_STA_ON_LOW: p = tols >= D && w - l >= 10000.0 * D ? inside : atlow; return true;
    case LO_ACT_STA_ON_UP: p = tols >= C && u - w >= 10000.0 * C ? inside : atup; return true;
    case LO_ACT_STA_PRIMAL_INTERIOR:
      if (tolx >= w - l && D >= 10000.0 * (w - l))
        p = atlow;
      else if (tolx >= u - w && C >= 10000.0 * (u - w))
        p = atup;
      else
        p = inside;
      return true;
    default: return false;
  }
}

}  // namespace

int32_t lo_bi_classify(zlmtaskt *task, int32_t m, int32_t nvar, int32_t solsta, const double *x,
                       const double *y, const double *sl, const double *su, const int32_t *act,
                       int32_t nart, const std::vector<double> &r, const std::vector<double> &s,
                       const lodatat<double> &lo, lobiclass &out)
{
  SYSENV_ASSERT(task->sys, m == lo.numcon);
  SYSENV_ASSERT(task->sys, nvar + nart == lo.numvar);
  try {
    out.x.assign(int64_t{nvar} + nart, 0.0);
    out.sl.assign(int64_t{nvar} + nart, 0.0);
    out.su.assign(int64_t{nvar} + nart, 0.0);
    out.y.assign(m, 0.0);
    out.conact.assign(m, LO_ACT_STA_FIXED);
    out.varact.assign(int64_t{nvar} + nart, LO_ACT_STA_UNKNOWN);
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  const double tols = zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_S);
  const double tolx = zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_X);
  out.solsta = solsta;
  if (solsta < 0 || solsta > 5)
    sysenv_fatal(task->sys, __FILE__, __LINE__, "lo_sol_status=%d", solsta);
  const bool cert = solsta == LO_SOL_STA_PRIM_INFEAS_CER || solsta == LO_SOL_STA_DUAL_INFEAS_CER;
  for (int32_t i = 0; i < m; ++i) out.y[i] = y[i] / r[i];
  for (int32_t j = 0; j < nvar; ++j) {
    double l = lo.blx[j], u = lo.bux[j];
    if (cert) {
      if (std::isfinite(l)) l = 0.0;
      if (std::isfinite(u)) u = 0.0;
    }
    const double w = x[j] / s[j], D = sl[j] * s[j], C = su[j] * s[j];
    const int32_t a = act[j];
    if (a < 0 || a > 8)
      sysenv_fatal(task->sys, __FILE__, __LINE__,
                   "var_lo_j: %e var_up_j: %e\nactive_var_act_sta[%d]: %d\n", l, u, j, a);
    point p;
    bool ok = true;
    const bool lf = std::isfinite(l), uf = std::isfinite(u);
    if (!lf && !uf) {
      p = {w, 0.0, 0.0, LO_ACT_STA_PRIMAL_INTERIOR};
    } else if (lf && !uf) {
      ok = lowonly(l, w, D, a, tolx, tols, p);
    } else if (!lf && uf) {
      ok = uponly(u, w, C, a, tolx, tols, p);
    } else if (l == u) {
      p = {l, std::fmax(D - C, 0.0), -std::fmin(D - C, 0.0), LO_ACT_STA_FIXED};
    } else {
      ok = boxed(l, u, w, D, C, a, tolx, tols, p);
    }
    if (!ok) return resreport_err_internal(__FILE__, __LINE__, task, "Unexpected data");
    out.x[j] = p.x;
    out.sl[j] = p.sl;
    out.su[j] = p.su;
    out.varact[j] = p.act;
  }
  for (int32_t j = nvar; j < nvar + nart; ++j) {
    double t = 0.0;
    for (int64_t k = lo.acolptr[j]; k < lo.acolptr[j] + lo.acolnz[j]; ++k)
      t -= lo.acolval[k] * out.y[lo.acolsub[k]];
    out.varact[j] = LO_ACT_STA_FIXED;
    out.x[j] = 0.0;
    out.sl[j] = std::fmax(t, 0.0);
    out.su[j] = t < 0.0 ? -t : 0.0;
  }
  return ZLM_RES_OK;
}
