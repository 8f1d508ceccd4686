// Singleton ACCs: every member but one is fixed, so the cone says no more
// than an interval for the one left (S its position, j its variable).
//
// Record ACCSINGLETON: [acc, S, old bkx[j]]; [old blx[j], old bux[j]].
//
// The interval by domain code, X the fixed members' values (the midpoint of
// their bounds; the lower bound for codes 7 and 8):
//   6  head fixed: |x_S| <= sqrt(X0^2 - V); head free: x0 >= sqrt(V)
//   7  a head free: x_S >= V / (2 X_h); both fixed: |x_S| <= sqrt(2 X0 X1 - V)
//      (a head bounded above by 0 goes to the zero-root reduction)
//   8  x0 >= X1 exp(X2 / X1); x2 <= X1 log(X0 / X1); x1 between the roots
//      of x1 exp(X2 / x1) = X0 through the Lambert W branches (x0 bounded
//      above by 0 goes to the zero-member reduction; X0 < e X2 is infeasible)
//   10, 11  a left member from the product of the others against the norm
//      of the right part; a right member within the norm the product allows
// The ACC goes; the interval tightens j's bounds, which are then checked
// for crossing and fixed when they meet.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cpub/sysenv.h"
#include "math/mathext.h"
#include "prslv/optdat.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

constexpr double kE = 2.718281828459045;
constexpr double kInvE = 0.36787944117144233;

// The interval for x_S; handover: the code of another reduction that took
// the ACC (then result holds its answer).
struct interval {
  int64_t s = -1;
  bool haslo = false, hasup = false;
  double lo = 0.0, up = 0.0;
  bool handed = false;
  int32_t result = PRSLV_OK;
};

struct sglctx {
  const prslv_settings *settings;
  prslv *p;
  prslv_sol *sol;
  prslv_stats *stats;
  prslv_work *work;
  int64_t acc, n;
  const int64_t *members;
  double tol, tol15;
};

int32_t var(const sglctx &c, int64_t q)
{
  return static_cast<int32_t>(c.members[q]);
}
bool fixed(const sglctx &c, int64_t q)
{
  return c.p->bkx[var(c, q)] == BK_FX;
}
double mid(const sglctx &c, int64_t q)
{
  int32_t j = var(c, q);
  return 0.5 * c.p->blx[j] + 0.5 * c.p->bux[j];
}
double lower(const sglctx &c, int64_t q)
{
  return c.p->blx[var(c, q)];
}

double lambertw(sysenvt *env, double z, bool lowerbranch)
{
  double w = 0.0;
  int32_t r = lowerbranch ? mathext_lambertwm1(env, z, &w) : mathext_lambertw(env, z, &w);
  if (r == MATHEXT_ERR_ARGUMENT)
    sysenv_fatal(env, __FILE__, __LINE__,
                 lowerbranch ? "LambertW1: bad argument %g, exiting.\n"
                             : "LambertW: bad argument %g, exiting.\n",
                 z);
  return w;
}

interval quad(const sglctx &c)
{
  sysenvt *env = c.p->sysenv;
  interval v;
  double sum = 0.0;
  int64_t free = -1;
  for (int64_t q = 1; q < c.n; ++q) {
    if (fixed(c, q)) {
      sum += mid(c, q) * mid(c, q);
    } else {
      SYSENV_ASSERT(env, free < 0);
      free = q;
    }
  }
  if (fixed(c, 0)) {
    double x0 = mid(c, 0), s = x0 - std::sqrt(sum);
    SYSENV_ASSERT(env, s >= -c.tol);
    if (s <= c.tol15) {
      int32_t j = var(c, 0);
      optdat_printbound(env, "xx", static_cast<uint32_t>(j), x0, static_cast<uint32_t>(c.p->bkx[j]),
                        c.p->blx[j], c.p->bux[j]);
      sysenv_fatal(env, __FILE__, __LINE__, "viol: %e\n", s);
    }
    SYSENV_ASSERT(env, free >= 0);
    double r = std::sqrt(std::max(x0 * x0 - sum, 0.0));
    v.s = free;
    v.haslo = v.hasup = true;
    v.lo = -r;
    v.up = r;
  } else {
    SYSENV_ASSERT(env, free < 0);
    v.s = 0;
    v.haslo = true;
    v.lo = std::sqrt(sum);
  }
  return v;
}

interval rquad(const sglctx &c)
{
  sysenvt *env = c.p->sysenv;
  interval v;
  for (int64_t h = 0; h < 2; ++h) {
    int32_t j = var(c, h);
    if (prslv_hasupper(c.p->bkx[j]) && c.p->bux[j] <= c.tol15) {
      int32_t other = c.p->bkx[var(c, 1 - h)];
      v.handed = true;
      // The zero-root reduction leaves a cone whose other root is bounded
      // above and whose tail is not fixed; that one stays for the optimizer.
      if (other != BK_LO && other != BK_FR) return v;
      v.result = prslv_rquadprimalzeroroot(c.settings, c.p, c.sol, c.stats, c.work, c.acc, j);
      return v;
    }
  }
  double sum = 0.0;
  int64_t free = -1;
  for (int64_t q = 2; q < c.n; ++q) {
    if (fixed(c, q)) {
      sum += lower(c, q) * lower(c, q);
    } else {
      SYSENV_ASSERT(env, free < 0);
      free = q;
    }
  }
  if (!fixed(c, 0) || !fixed(c, 1)) {
    SYSENV_ASSERT(env, free < 0 && (fixed(c, 0) || fixed(c, 1)));
    int64_t h = fixed(c, 0) ? 0 : 1;
    v.s = 1 - h;
    v.haslo = true;
    v.lo = sum / (2.0 * lower(c, h));
    return v;
  }
  double x0 = lower(c, 0), x1 = lower(c, 1);
  double m = (x0 + x1) / std::sqrt(2.0), d = (x0 - x1) / std::sqrt(2.0);
  double s = m - std::sqrt(d * d + sum);
  if (s < -c.tol || s <= c.tol15)
    sysenv_fatal(env, __FILE__, __LINE__, "x0: %e x1: %e rtemp: %e tolx: %e", m, d, sum, c.tol);
  SYSENV_ASSERT(env, free >= 0);
  double r = std::sqrt(std::max(m * m - d * d - sum, 0.0));
  v.s = free;
  v.haslo = v.hasup = true;
  v.lo = -r;
  v.up = r;
  return v;
}

interval pexp(const sglctx &c)
{
  sysenvt *env = c.p->sysenv;
  interval v;
  int32_t j0 = var(c, 0);
  if (prslv_hasupper(c.p->bkx[j0]) && c.p->bux[j0] <= c.tol15) {
    v.handed = true;
    v.result = prslv_pexpzerox0(c.settings, c.p, c.sol, c.stats, c.work, c.acc);
    return v;
  }
  auto positive_x1 = [&](double x1) {
    if (x1 <= 0.0)
      sysenv_fatal(env, __FILE__, __LINE__, "prslv_getblvarj(prslv, varidx[1]=%e\n", x1);
  };
  if (!fixed(c, 0)) {
    double x1 = lower(c, 1), x2 = lower(c, 2);
    positive_x1(x1);
    // The zero rule above took an upper bound at the rounding level; one
    // below tolx but above it bounds x0 as any other (the crossing check
    // judges the two).
    if (prslv_hasupper(c.p->bkx[j0])) SYSENV_ASSERT(env, c.p->bux[j0] > c.tol15);
    v.s = 0;
    v.haslo = true;
    v.lo = x1 * std::exp(x2 / x1);
    return v;
  }
  double x0 = lower(c, 0);
  if (fixed(c, 1)) {
    double x1 = lower(c, 1);
    SYSENV_ASSERT(env, x0 > c.tol15);
    positive_x1(x1);
    v.s = 2;
    v.hasup = true;
    v.up = x1 * std::log(x0 / x1);
    return v;
  }
  double a = lower(c, 2);
  // x0 fixed above the rounding level, also below tolx: the bounds of x1
  // below hold for every positive x0.
  SYSENV_ASSERT(env, x0 > c.tol15);
  v.s = 1;
  if (x0 < kE * a) {
    // No x1 > 0 gives x1 exp(a / x1) <= x0: the certificate (1/e, 0, -1).
    prslv_scratch<double> y(c.p->bufenv1, c.n, true);
    if (!y.ok()) {
      v.handed = true;
      v.result = PRSLV_SPACE;
      return v;
    }
    y[0] = kInvE;
    y[2] = -1.0;
    v.handed = true;
    v.result = prslv_certaccprimalinfeas(c.settings, c.p, c.sol, c.stats, c.acc, y.get());
    return v;
  }
  v.haslo = v.hasup = true;
  if (a < -c.tol) {
    v.lo = 0.0;
    v.up = -a / lambertw(env, -a / x0, false);
  } else if (a > c.tol) {
    v.lo = -a / lambertw(env, -a / x0, true);
    v.up = -a / lambertw(env, -a / x0, false);
    SYSENV_ASSERT(env, 0.0 <= v.lo && v.lo <= v.up);
  } else {
    v.lo = 0.0;
    v.up = x0;
  }
  return v;
}

interval power(const sglctx &c, int32_t code)
{
  sysenvt *env = c.p->sysenv;
  const afcocovect *w = c.p->acc->weights[c.acc];
  int64_t k = w->n;
  interval v;
  double prod = 1.0, rsq = 0.0;
  int64_t free = -1;
  for (int64_t q = 0; q < c.n; ++q) {
    if (!fixed(c, q)) {
      SYSENV_ASSERT(env, free < 0);
      free = q;
      continue;
    }
    double x = mid(c, q);
    // A left member fixed a rounding below zero (the presolve's tests take
    // it for nonnegative) is the zero it stands for: its power is not a
    // number otherwise.
    if (q < k) x = std::max(x, 0.0);
    if (q < k)
      prod *= code == AFCOCO_TYPE_PPOW ? std::pow(x, w->values[q])
                                       : std::pow(x / w->values[q], w->values[q]);
    else
      rsq += x * x;
  }
  SYSENV_ASSERT(env, free >= 0);
  double r = std::sqrt(rsq);
  v.s = free;
  if (free < k) {
    double a = w->values[free], base = std::pow(r / prod, 1.0 / a);
    v.haslo = true;
    v.lo = code == AFCOCO_TYPE_PPOW ? base : a * base;
    int32_t j = var(c, free);
    if (prslv_hasupper(c.p->bkx[j])) SYSENV_ASSERT(env, v.lo <= c.p->bux[j] + c.tol);
  } else {
    SYSENV_ASSERT(env, prod + r >= 0.0 && prod - r >= 0.0);
    double b = std::sqrt(prod + r) * std::sqrt(prod - r);
    SYSENV_ASSERT(env, !std::isnan(b));
    v.haslo = v.hasup = true;
    v.lo = -b;
    v.up = b;
  }
  return v;
}

// The one member pinned at zero by fixed members that are not all zero: the
// cone's dual at that point lies on the ray the fixed members leave it and
// has no entry at the pinned member (a power cone's (1.98, 0, x) asks the
// left duals (0, s) and the right one 0), so an optimum's dual gives the
// member none, while its interval takes any. A reduced answer that gave it
// one left the undo no dual in the cone but along that ray without end, and
// the run answered ill-posedness where the optimum has a dual. The ACC
// stays for the optimizer, whose duals keep the cone's complementarity. At
// the apex (all fixed members zero) the interval is exact.
bool pinnedoffapex(const sglctx &c, const interval &v)
{
  if (!v.haslo || !v.hasup || v.lo < -c.tol15 || v.up > c.tol15) return false;
  for (int64_t q = 0; q < c.n; ++q)
    if (q != v.s && fixed(c, q) && std::fabs(mid(c, q)) > c.tol15) return true;
  return false;
}

}  // namespace

int32_t prslv_accsingleton(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int64_t acc)
{
  sysenvt *env = p->sysenv;
  int32_t code = prslv_acctype(p, acc);
  prslv_printf(settings, p, 0, "Singleton ACC: %lld type: %d\n", static_cast<long long>(acc), code);
  sysenv_printf(env, "accidx: %lld type: %d\n", static_cast<long long>(acc), code);
  if (code == 0 || code == 1) {
    sysenv_printf(env, "%s(%d)\n", __FILE__, __LINE__);
    return PRSLV_OK;
  }
  sglctx c{
      settings,       p,  sol, stats, work, acc, prslv_accdim(p, acc), prslv_accmembers(p, acc),
      settings->tolx, 0.0};
  c.tol15 = c.tol * std::sqrt(c.tol);
  interval v;
  switch (code) {
    case AFCOCO_TYPE_QUAD: v = quad(c); break;
    case AFCOCO_TYPE_RQUAD: v = rquad(c); break;
    case AFCOCO_TYPE_PEXP: v = pexp(c); break;
    case AFCOCO_TYPE_PPOW:
    case AFCOCO_TYPE_DPOW: v = power(c, code); break;
    default: return PRSLV_OK;
  }
  if (v.handed) return v.result;
  if (stats->status || (!v.haslo && !v.hasup) || pinnedoffapex(c, v)) return PRSLV_OK;
  SYSENV_ASSERT(env, v.s >= 0 && v.s < c.n && prslv_fits32(acc));
  int32_t j = var(c, v.s);
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, ACCSINGLETON, 3, 2, 0, 0, &ints, &dbls);
  if (r) return r;
  stats->acc_singletons += 1;
  int32_t bk0 = p->bkx[j];
  double bl0 = p->blx[j], bu0 = p->bux[j];
  ints[0] = static_cast<int32_t>(acc);
  ints[1] = static_cast<int32_t>(v.s);
  ints[2] = bk0;
  dbls[0] = bl0;
  dbls[1] = bu0;
  bool haslo = prslv_haslower(bk0) || v.haslo, hasup = prslv_hasupper(bk0) || v.hasup;
  double lo = !v.haslo ? bl0 : !prslv_haslower(bk0) || std::isnan(bl0) ? v.lo : std::max(v.lo, bl0);
  double up = !v.hasup ? bu0 : !prslv_hasupper(bk0) || std::isnan(bu0) ? v.up : std::min(v.up, bu0);
  int32_t key = haslo && hasup ? BK_RA : haslo ? BK_LO : BK_UP;
  prslv_accsetbounds(settings, p, stats, work, j, key, lo, up);
  SYSENV_ASSERT(env, !settings->update_primal && !settings->update_dual);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  prslv_accremove(p, work, acc);
  return prslv_accfollowup(settings, p, sol, stats, work, j);
}
