// Activity statuses of an interior solution for basis identification: the
// point of the presolved problem mapped into the scaled basis-identification
// problem, every column placed at a bound, fixed or between its bounds by
// the basis tolerances. A column reported at a bound stays there unless its
// bound dual is at most tol_s and its distance from the bound at least
// 10000 times that dual; a column reported interior moves to a bound when
// its distance is at most tol_x and the bound dual at least 10000 times
// that distance; the lower bound is tried first. The artificial slack
// columns are fixed at 0 with the duals that make their reduced costs
// consistent. The basis-identification record then holds a problem that the
// classified point satisfies exactly (its objective and right-hand side
// recomputed from the point), the purification's class of every column, a
// starting basis list and the basis factor object.
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "cpub/sysenv.h"
#include "lo/lodata.h"
#include "zolma.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmalo_private.h"
#include "zolma/messages/resreport.h"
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

namespace {

// The purification's class of a column: 0 held at its lower bound, 1 at its
// upper bound, 2 fixed, 4 between its bounds and free to move.
enum : int32_t { DOMAIN_LOW = 0, DOMAIN_UP = 1, DOMAIN_FIXED = 2, DOMAIN_FREE = 4 };

// The column's new bounds, domain, value and reduced cost; false for a
// status the bound pattern does not allow.
bool columnrecord(zlmtaskt *task, lobirec &rec, int32_t j, bool pcert, bool dcert, double *x,
                  const double *sl, const double *su, int32_t a)
{
  const lodatat<double> &lo = *rec.lo;
  const double l = lo.blx[j], u = lo.bux[j];
  const double lp = dcert ? (std::isfinite(l) ? 0.0 : -INF) : l;
  const double up = dcert ? (std::isfinite(u) ? 0.0 : INF) : u;
  rec.blx[j] = lp;
  rec.bux[j] = up;
  const bool lf = std::isfinite(lp), uf = std::isfinite(up);
  int32_t &dom = rec.var_domain[j];
  double &d = rec.d[j];
  if (!lf && !uf) {
    dom = DOMAIN_FREE;
    d = 0.0;
  } else if (lf && uf && lp == up) {
    dom = DOMAIN_FIXED;
    x[j] = lp;
    d = sl[j] - su[j];
  } else if (lf && uf) {
    if (pcert) {
      dom = sl[j] - su[j] >= 0.0 ? DOMAIN_LOW : DOMAIN_UP;
      x[j] = 0.0;
      d = sl[j] - su[j];
    } else if (a == LO_ACT_STA_BASIC || a == LO_ACT_STA_PRIMAL_INTERIOR) {
      dom = DOMAIN_FREE;
      x[j] = std::fmin(up, std::fmax(lp, x[j]));
      d = 0.0;
    } else if (a == LO_ACT_STA_ON_LOW) {
      dom = DOMAIN_LOW;
      x[j] = lp;
      d = std::fmax(sl[j], 0.0);
    } else if (a == LO_ACT_STA_ON_UP) {
      dom = DOMAIN_UP;
      x[j] = up;
      d = -std::fmax(su[j], 0.0);
    } else {
      return false;
    }
  } else if (lf) {
    if (a == LO_ACT_STA_BASIC || a == LO_ACT_STA_PRIMAL_INTERIOR) {
      dom = DOMAIN_FREE;
      x[j] = std::fmax(lp, x[j]);
      d = 0.0;
    } else if (a == LO_ACT_STA_ON_LOW) {
      dom = DOMAIN_LOW;
      x[j] = lp;
      d = std::fmax(sl[j], 0.0);
    } else {
      if (a == LO_ACT_STA_DUAL_INTERIOR)
        sysenv_fatal(task->sys, __FILE__, __LINE__, "var_act_sta_j: %d =  LO_ACT_STA_DUAL_INTERIOR",
                     a);
      sysenv_fatal(task->sys, __FILE__, __LINE__, "j: %d var_act_sta_j: %d", j, a);
    }
  } else {
    if (a == LO_ACT_STA_PRIMAL_INTERIOR || a == LO_ACT_STA_BASIC) {
      dom = DOMAIN_FREE;
      if (std::isnan(x[j])) x[j] = -INF;
      d = 0.0;
    } else if (a == LO_ACT_STA_ON_UP) {
      dom = DOMAIN_UP;
      x[j] = up;
      d = -std::fmax(su[j], 0.0);
    } else {
      sysenv_fatal(task->sys, __FILE__, __LINE__, "j: %d var_act_sta_j: %d", j, a);
    }
  }
  return true;
}

}  // namespace

lobirec::~lobirec() { lux_free(&lux); }

void lo_biinput_free(zlmtaskt *, std::unique_ptr<lobirec> &rec) { rec.reset(); }

int32_t lo_bi_makerec(zlmtaskt *task, int32_t kind, int32_t dualized, double sign,
                      const lodatat<double> &lo, const int32_t *basislist, int32_t basislen,
                      int32_t *solsta, double *x, double *y, double *sl, double *su,
                      int32_t *conact, int32_t *varact, std::unique_ptr<lobirec> &out)
{
  out.reset();
  const int32_t m = lo.numcon, n = lo.numvar;
  const double tolx = zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_X);
  bool crossed = false;
  for (int32_t j = 0; j < n && !crossed; ++j)
    crossed = std::isfinite(lo.blx[j]) && std::isfinite(lo.bux[j]) && lo.blx[j] > lo.bux[j] + tolx;
  if (crossed) {
    // The bounds alone prove the problem primal infeasible.
    *solsta = LO_SOL_STA_PRIM_INFEAS_CER;
    for (int32_t i = 0; i < m; ++i) {
      conact[i] = LO_ACT_STA_BASIC;
      y[i] = 0.0;
    }
    for (int32_t j = 0; j < n; ++j) {
      const bool c =
          std::isfinite(lo.blx[j]) && std::isfinite(lo.bux[j]) && lo.blx[j] > lo.bux[j] + tolx;
      varact[j] = c ? LO_ACT_STA_ON_LOW : LO_ACT_STA_PRIMAL_INTERIOR;
      sl[j] = su[j] = c ? 1.0 : 0.0;
    }
    return ZLM_RES_OK;
  }
  std::unique_ptr<lobirec> rec;
  try {
    rec = std::make_unique<lobirec>();
    rec->c.assign(n, 0.0);
    rec->b.assign(m, 0.0);
    rec->blx.assign(n, 0.0);
    rec->bux.assign(n, 0.0);
    rec->d.assign(n, 0.0);
    rec->var_domain.assign(n, 0);
    rec->basis.reserve(n);
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  rec->dualized = dualized;
  rec->sign = sign;
  rec->kind = kind;
  rec->lo = &lo;
  rec->var_act_sta = varact;
  rec->xx = x;
  rec->y = y;
  rec->slx = sl;
  rec->sux = su;
  rec->solsta = solsta;
  SYSENV_ASSERT(task->sys, *solsta >= 0 && *solsta <= 5);
  const bool pfeas = *solsta == LO_SOL_STA_PRIM_FEAS, dfeas = *solsta == LO_SOL_STA_DUAL_FEAS;
  const bool pcert = *solsta == LO_SOL_STA_PRIM_INFEAS_CER;
  const bool dcert = *solsta == LO_SOL_STA_DUAL_INFEAS_CER;
  for (int32_t i = 0; i < m; ++i)
    if (conact[i] == LO_ACT_STA_BASIC) rec->basis.push_back(lo.slackcol[i]);
  for (int32_t j = 0; j < n; ++j) {
    const int32_t a = varact[j];
    if (a == LO_ACT_STA_BASIC && static_cast<int32_t>(rec->basis.size()) < m)
      rec->basis.push_back(j);
    if (!columnrecord(task, *rec, j, pcert, dcert, x, sl, su, a))
      return resreport_err_internal(__FILE__, __LINE__, task, "Unexpected data");
    // The objective makes the point's reduced costs exactly d.
    if (pfeas || dcert) {
      rec->c[j] = lo.c[j];
    } else {
      double t = rec->d[j];
      for (int64_t k = lo.acolptr[j]; k < lo.acolptr[j] + lo.acolnz[j]; ++k)
        t += lo.acolval[k] * y[lo.acolsub[k]];
      rec->c[j] = t;
    }
  }
  // The right-hand side makes the point's rows exactly satisfied.
  if (dfeas || pcert) {
    for (int32_t i = 0; i < m; ++i) rec->b[i] = lo.b[i];
  } else {
    for (int32_t j = 0; j < n; ++j)
      for (int64_t k = lo.acolptr[j]; k < lo.acolptr[j] + lo.acolnz[j]; ++k)
        rec->b[lo.acolsub[k]] += lo.acolval[k] * x[j];
  }
  const int32_t r = lux_create(task->sys, task->bufa, task->bufb, m, &rec->lux);
  if (r == 1) return resreport_err_space(__FILE__, __LINE__, task);
  SYSENV_ASSERT(task->sys, r == 0);
  if (basislist) {
    SYSENV_ASSERT(task->sys, n >= basislen);
    rec->basis.assign(basislist, basislist + basislen);
  }
  rec->basislen = static_cast<int32_t>(rec->basis.size());
  out = std::move(rec);
  return ZLM_RES_OK;
}
