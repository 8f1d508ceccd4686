// The LO dualizer. For the primal
//   minimize cᵀx + cfix  subject to  blc ≤ A x ≤ buc,  blx ≤ x ≤ bux
// the dual is
//   maximize Σ blc_i yl_i + Σ buc_i yu_i + Σ blx_j zl_j + Σ bux_j zu_j + cfix'
//   subject to  A_jᵀ(yl + yu) + zl_j + zu_j = c_j  for every non-fixed j,
//               yl, zl ≥ 0,  yu, zu ≤ 0,
// where a fixed variable moves into the constraint bounds (fixact) and the
// constant, an equality constraint has one free multiplier, and an infinite
// bound has none. The primal solution is read back from the multipliers of
// the dual constraints (x) and the dual variables (the bound duals).
#include "lo/dualizelo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "cpub/sysenv.h"
#include "prslv/lo.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// A dual constraint's multiplier at most this far from 0 is the 0 of its
// basic logical.
constexpr double ZERO_MULTIPLIER = 1e-9;

// Bound states: 0 equal bounds, 1 finite, 2 infinite.
void classify(double l, double u, uint8_t *lo, uint8_t *up)
{
  const bool linf = l <= -INF, uinf = u >= INF;
  if (linf && uinf) {
    *lo = *up = 2;
  } else if (linf || uinf) {
    *lo = linf ? 2 : 1;
    *up = uinf ? 2 : 1;
  } else if (l != u) {
    *lo = *up = 1;
  } else {
    *lo = *up = 0;
  }
}

}  // namespace

struct dualizelo {
  sysenvt *sys = nullptr;
  mathenvt *mathenv = nullptr;
  const dualizelo_problem *p = nullptr;
  int32_t formed = 0, primalformed = 0;
  std::vector<uint8_t> con_lo_state, con_up_state, var_lo_state, var_up_state;
  int32_t ncondual = 0, nvardual = 0;
  std::vector<int32_t> rownz, rowvar;
  std::vector<double> rowb;
  std::vector<int32_t> condlo, condup;          // per primal constraint
  std::vector<int32_t> vardlo, vardup, varcon;  // per primal variable
  std::vector<double> fixact;
  std::vector<double> dc, dbl, dbu;
  double dcfix = 0.0;
  // The primal solution formed by dualizelo_soltoprimal.
  int32_t is_basic = 0, solsta = 0;
  std::vector<int32_t> skc, skx;
  std::vector<double> xx, slc, suc, slx, sux;
};

namespace {

void form(dualizelo *d)
{
  const dualizelo_problem &p = *d->p;
  const int32_t m = p.numcon, n = p.numvar;
  d->con_lo_state.resize(m);
  d->con_up_state.resize(m);
  d->var_lo_state.resize(n);
  d->var_up_state.resize(n);
  for (int32_t i = 0; i < m; ++i)
    classify(p.blc[i], p.buc[i], &d->con_lo_state[i], &d->con_up_state[i]);
  for (int32_t j = 0; j < n; ++j)
    classify(p.blx[j], p.bux[j], &d->var_lo_state[j], &d->var_up_state[j]);
  d->condlo.assign(m, 0);
  d->condup.assign(m, 0);
  d->vardlo.assign(n, 0);
  d->vardup.assign(n, 0);
  d->varcon.assign(n, 0);
  d->fixact.assign(m, 0.0);
  // Constraint multipliers first; an infinite side is numbered later as
  // "none" (nvardual), once the count is known.
  std::vector<int32_t> lo(m, -1), up(m, -1), xlo(n, -1), xup(n, -1);
  int32_t k = 0;
  for (int32_t i = 0; i < m; ++i) {
    const uint8_t a = d->con_lo_state[i], b = d->con_up_state[i];
    // The pairs the classification gives; any other is a broken state.
    const bool known =
        (a == 0 && b == 0) || (a == 1 && b >= 1 && b <= 2) || (a == 2 && b >= 1 && b <= 2);
    if (!known)
      sysenv_fatal(d->sys, __FILE__, __LINE__, "i: %d con_lo_state: %d con_up_state: %d", i,
                   int32_t{a}, int32_t{b});
    if (a == 0) {
      lo[i] = up[i] = k++;
      continue;
    }
    if (a == 1) lo[i] = k++;
    if (b == 1) up[i] = k++;
  }
  double constant = 0.0;
  int32_t r = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (d->var_lo_state[j] == 0) {
      const double x = p.blx[j];
      for (int64_t e = p.acolptr[j]; e < p.acolptr[j] + p.acolnz[j]; ++e)
        d->fixact[p.acolsub[e]] += x * p.acolval[e];
      constant += p.c[j] * x;
      continue;
    }
    // Without a lower bound the upper one is finite, or the variable free.
    SYSENV_ASSERT(d->sys,
                  d->var_lo_state[j] != 2 || d->var_up_state[j] == 1 || d->var_up_state[j] == 2);
    d->varcon[j] = r++;
    if (d->var_lo_state[j] == 1) xlo[j] = k++;
    if (d->var_up_state[j] == 1) xup[j] = k++;
  }
  d->ncondual = r;
  d->nvardual = k;
  d->dcfix = p.cfix + constant;
  d->dc.assign(k, 0.0);
  d->dbl.assign(k, -INF);
  d->dbu.assign(k, INF);
  for (int32_t i = 0; i < m; ++i) {
    d->condlo[i] = lo[i] < 0 ? k : lo[i];
    d->condup[i] = up[i] < 0 ? k : up[i];
    if (d->con_lo_state[i] == 0) {
      d->dc[lo[i]] = 0.5 * p.buc[i] + 0.5 * p.blc[i] - d->fixact[i];
      continue;
    }
    if (lo[i] >= 0) {
      d->dc[lo[i]] = p.blc[i] - d->fixact[i];
      d->dbl[lo[i]] = 0.0;
    }
    if (up[i] >= 0) {
      d->dc[up[i]] = p.buc[i] - d->fixact[i];
      d->dbu[up[i]] = 0.0;
    }
  }
  d->rownz.assign(r, 0);
  d->rowvar.assign(r, 0);
  d->rowb.assign(r, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    d->vardlo[j] = xlo[j] < 0 ? k : xlo[j];
    d->vardup[j] = xup[j] < 0 ? k : xup[j];
    if (d->var_lo_state[j] == 0) continue;
    const int32_t q = d->varcon[j];
    d->rowvar[q] = j;
    int32_t cnt = 0;
    for (int64_t e = p.acolptr[j]; e < p.acolptr[j] + p.acolnz[j]; ++e) {
      const int32_t i = p.acolsub[e];
      if (d->con_lo_state[i] == 0)
        ++cnt;
      else
        cnt += (lo[i] >= 0) + (up[i] >= 0);
    }
    cnt += (xlo[j] >= 0) + (xup[j] >= 0);
    d->rownz[q] = cnt;
    d->rowb[q] = p.c[j];
    if (xlo[j] >= 0) {
      d->dc[xlo[j]] = p.blx[j];
      d->dbl[xlo[j]] = 0.0;
    }
    if (xup[j] >= 0) {
      d->dc[xup[j]] = p.bux[j];
      d->dbu[xup[j]] = 0.0;
    }
  }
  d->formed = 1;
}

// A multiplier away from zero (basic, or strictly inside its bound in an
// interior solution) means its bound is active.
bool active(int32_t s) { return s == LO_ACT_STA_BASIC || s == LO_ACT_STA_PRIMAL_INTERIOR; }

// Whether status s can belong to a multiplier with the sign bound [0, +inf)
// (lower) or (−inf, 0] (upper): a code of the enumeration that does not
// call it fixed, nor a lower one at its infinite upper side. (An upper one
// said to be on its lower side is read as not known.)
bool possible(int32_t s, bool lower)
{
  if (s < LO_ACT_STA_UNKNOWN || s > LO_ACT_STA_DUAL_INTERIOR || s == LO_ACT_STA_FIXED) return false;
  return !lower || s != LO_ACT_STA_ON_UP;
}

// The dump of a ranged constraint i whose multipliers' statuses no dual
// solution gives, before the stop.
[[noreturn]] void badranged(const dualizelo *d, const dualizelo_sol *sol_to_dual, int32_t i)
{
  const int32_t k = d->condlo[i], q = d->condup[i];
  const int32_t *s = sol_to_dual->var_act_status;
  sysenv_printf(d->sys, "con_lo[i]: %e con_up[i]: %e\n", d->p->blc[i], d->p->buc[i]);
  sysenv_printf(d->sys, "sol_to_dual->is_basic: %d\n", sol_to_dual->is_basic);
  sysenv_printf(d->sys, "LO_ACT_STA_ON_LOW         : %d\n", int32_t{LO_ACT_STA_ON_LOW});
  sysenv_printf(d->sys, "LO_ACT_STA_PRIMAL_INTERIOR: %d\n", int32_t{LO_ACT_STA_PRIMAL_INTERIOR});
  sysenv_printf(d->sys, "%d %d\n", k, q);
  sysenv_printf(d->sys, "%d %d\n", s[k], s[q]);
  sysenv_fatal(d->sys, __FILE__, __LINE__, "sol_to_dual->var_act_status[%d]: %d", k, s[k]);
}

// Status of primal constraint i from the statuses of its multipliers k
// (lower) and q (upper); K (nvardual) stands for no multiplier. Pairs that
// a consistent dual solution does not produce (both multipliers of a ranged
// row basic, a zero-bound multiplier with an unknown status) answer from
// the multipliers that are active rather than stopping the run; a status
// no multiplier of its sign can have (fixed, a code outside the
// enumeration, a lower multiplier on its infinite side) is a broken
// solution and stops it.
int32_t constatus(const dualizelo *d, const dualizelo_sol *sol_to_dual, int32_t i, int32_t inactive)
{
  const int32_t K = d->nvardual, k = d->condlo[i], q = d->condup[i];
  const int32_t *s = sol_to_dual->var_act_status;
  if (d->con_lo_state[i] == 0) return s[k] == LO_ACT_STA_BASIC ? LO_ACT_STA_FIXED : inactive;
  if (k == K && q == K) return inactive;
  // A status no multiplier of its sign can have is a broken solution.
  if (k < K && q == K && !possible(s[k], true))
    sysenv_fatal(d->sys, __FILE__, __LINE__, "sol_to_dual->var_act_status[dual_lo_j]: %d", s[k]);
  if (k == K && q < K && !possible(s[q], false)) {
    sysenv_printf(d->sys, "dual_var_lo: %e dual_var_up: %e\n", d->dbl[q], d->dbu[q]);
    sysenv_fatal(d->sys, __FILE__, __LINE__, "sol_to_dual->var_act_status[%d]: %d\n", q, s[q]);
  }
  if (k < K && q < K && (!possible(s[k], true) || !possible(s[q], false)))
    badranged(d, sol_to_dual, i);
  if (k == K && s[q] == LO_ACT_STA_ON_LOW) return LO_ACT_STA_UNKNOWN;
  const bool la = k < K && active(s[k]), ua = q < K && active(s[q]);
  if (la && !ua) return LO_ACT_STA_ON_LOW;
  if (ua) return LO_ACT_STA_ON_UP;
  if ((k == K || s[k] != LO_ACT_STA_UNKNOWN) && (q == K || s[q] != LO_ACT_STA_UNKNOWN))
    return inactive;
  return LO_ACT_STA_UNKNOWN;
}

// Status of non-fixed primal variable j from the statuses of its bound
// multipliers k, q and of its dual constraint (rs).
//
// In a basic solution a basic logical of the dual constraint, with no bound
// multiplier basic, makes j nonbasic in the complementary basis at the
// value 0 of the constraint's multiplier x. A one-sided j whose bound is
// that value is nonbasic on it, as a boxed one is; otherwise it is nonbasic
// inside its bounds (primal interior), which the driver repairs. In a
// certificate (f = 0) every bound is scaled to 0 and j is nonbasic on its
// finite bound, also where x is the ray's step along it (the basic logical
// the certificate was read from).
int32_t varstatus(const dualizelo *d, const dualizelo_sol *sol_to_dual, int32_t j, int32_t inactive,
                  double f, double x)
{
  const dualizelo_problem &p = *d->p;
  const int32_t K = d->nvardual, k = d->vardlo[j], q = d->vardup[j];
  const int32_t *s = sol_to_dual->var_act_status;
  const int32_t rs = sol_to_dual->con_act_status[d->varcon[j]];
  const int32_t off = rs == LO_ACT_STA_BASIC ? LO_ACT_STA_PRIMAL_INTERIOR : inactive;
  const bool atzero = sol_to_dual->is_basic && rs == LO_ACT_STA_BASIC &&
                      (f == 0.0 || std::fabs(x) <= ZERO_MULTIPLIER);
  const uint8_t lo = d->var_lo_state[j], up = d->var_up_state[j];
  if (lo == 2 && up == 2) return off;
  if (lo == 1 && up != 1 && up != 2)
    sysenv_fatal(d->sys, __FILE__, __LINE__, "var_up_state: %d\n", int32_t{up});
  if (up == 1 && lo != 1 && lo != 2)
    sysenv_fatal(d->sys, __FILE__, __LINE__, "var_lo_state: %d\n", int32_t{lo});
  if (lo == 1 && up == 2) {
    if (!possible(s[k], true))
      sysenv_fatal(d->sys, __FILE__, __LINE__, "sol_to_dual->var_act_status[%d]: %d", k, s[k]);
    if (s[k] == LO_ACT_STA_UNKNOWN) return LO_ACT_STA_UNKNOWN;
    if (active(s[k])) return LO_ACT_STA_ON_LOW;
    return atzero && f * p.blx[j] == 0.0 ? LO_ACT_STA_ON_LOW : off;
  }
  if (lo == 2 && up == 1) {
    SYSENV_ASSERT(d->sys, k == K && q < K);
    if (!possible(s[q], false)) {
      sysenv_printf(d->sys, "dual_j: %d sol_to_dual->var_act_status[dual_j]: %d\n", q, s[q]);
      SYSENV_ASSERT(d->sys, false);
    }
    if (s[q] == LO_ACT_STA_UNKNOWN || s[q] == LO_ACT_STA_ON_LOW) return LO_ACT_STA_UNKNOWN;
    if (active(s[q])) return LO_ACT_STA_ON_UP;
    if (s[q] == LO_ACT_STA_DUAL_INTERIOR) return LO_ACT_STA_PRIMAL_INTERIOR;
    return atzero && f * p.bux[j] == 0.0 ? LO_ACT_STA_ON_UP : off;
  }
  SYSENV_ASSERT(d->sys, k < K && q < K);
  // Both bounds finite: one multiplier active and the other at zero decide;
  // otherwise the value of x on a bound does.
  if (active(s[k]) && s[q] == LO_ACT_STA_ON_UP) return LO_ACT_STA_ON_LOW;
  if (s[k] == LO_ACT_STA_ON_LOW && active(s[q])) return LO_ACT_STA_ON_UP;
  if (s[k] == LO_ACT_STA_ON_LOW && s[q] == LO_ACT_STA_ON_UP && rs != LO_ACT_STA_BASIC)
    return inactive;
  if (f * p.blx[j] == 0.0) return LO_ACT_STA_ON_LOW;
  if (f * p.bux[j] == 0.0) return LO_ACT_STA_ON_UP;
  return LO_ACT_STA_PRIMAL_INTERIOR;
}

void toprimal(dualizelo *d, const dualizelo_sol *sol_to_dual)
{
  const dualizelo_problem &p = *d->p;
  const int32_t m = p.numcon, n = p.numvar, K = d->nvardual;
  static const int32_t statusmap[6] = {0, 1, 3, 2, 5, 4};
  SYSENV_ASSERT(d->sys, sol_to_dual->solsta >= 0 && sol_to_dual->solsta <= 5);
  const int32_t ds = sol_to_dual->solsta >= 0 && sol_to_dual->solsta <= 5 ? sol_to_dual->solsta : 0;
  const double f = ds == 4 || ds == 5 ? 0.0 : 1.0;
  d->primalformed = 1;
  d->is_basic = sol_to_dual->is_basic;
  d->solsta = statusmap[ds];
  const int32_t inactive = sol_to_dual->is_basic ? LO_ACT_STA_BASIC : LO_ACT_STA_PRIMAL_INTERIOR;
  const double *v = sol_to_dual->xx;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = d->condlo[i], q = d->condup[i];
    d->skc[i] = constatus(d, sol_to_dual, i, inactive);
    d->slc[i] = d->suc[i] = 0.0;
    if (d->con_lo_state[i] == 0) {
      d->slc[i] = std::max(v[k], 0.0);
      d->suc[i] = std::max(-v[k], 0.0);
      continue;
    }
    if (k < K) d->slc[i] = v[k];
    if (q < K) d->suc[i] = -v[q];
  }
  for (int32_t j = 0; j < n; ++j) {
    if (d->var_lo_state[j] == 0) {
      d->skx[j] = LO_ACT_STA_FIXED;
      d->xx[j] = f * p.blx[j];
      double z = f * p.c[j];
      for (int64_t e = p.acolptr[j]; e < p.acolptr[j] + p.acolnz[j]; ++e)
        z -= p.acolval[e] * (d->slc[p.acolsub[e]] - d->suc[p.acolsub[e]]);
      d->slx[j] = std::max(z, 0.0);
      d->sux[j] = std::max(-z, 0.0);
      continue;
    }
    const int32_t r = d->varcon[j], k = d->vardlo[j], q = d->vardup[j];
    d->xx[j] = sol_to_dual->slc[r] - sol_to_dual->suc[r];
    d->slx[j] = k < K ? v[k] : 0.0;
    d->sux[j] = q < K ? -v[q] : 0.0;
    d->skx[j] = varstatus(d, sol_to_dual, j, inactive, f, d->xx[j]);
  }
}

}  // namespace

dualizelo *dualizelo_create(sysenvt *sys, mathenvt *mathenv, const dualizelo_problem *problem)
{
  dualizelo *d = new (std::nothrow) dualizelo;
  if (!d) return nullptr;
  d->sys = sys;
  d->mathenv = mathenv;
  d->p = problem;
  try {
    form(d);
  } catch (const std::bad_alloc &) {
    delete d;
    return nullptr;
  }
  return d;
}

void dualizelo_free(dualizelo **d)
{
  if (!d || !*d) return;
  delete *d;
  *d = nullptr;
}

int32_t dualizelo_isformed(const dualizelo *d) { return d && d->formed; }
int32_t dualizelo_getncondual(const dualizelo *d) { return d->ncondual; }
int32_t dualizelo_getnvardual(const dualizelo *d) { return d->nvardual; }

int32_t dualizelo_getnumanz(const dualizelo *d, int64_t *nz)
{
  if (!d->formed) return 2;
  int64_t t = 0;
  for (int32_t c : d->rownz) t += c;
  *nz = t;
  return 0;
}

int32_t dualizelo_getcslice(const dualizelo *d, int32_t first, int32_t last, double *c)
{
  if (!d->formed) return 2;
  SYSENV_ASSERT(d->sys, first >= 0 && last <= d->nvardual);
  std::copy(d->dc.begin() + first, d->dc.begin() + last, c);
  return 0;
}

int32_t dualizelo_getcfix(const dualizelo *d, double *cfix)
{
  if (!d->formed) return 2;
  *cfix = d->dcfix;
  return 0;
}

int32_t dualizelo_getvarboundslice(const dualizelo *d, int32_t first, int32_t last, double *bl,
                                   double *bu)
{
  if (!d->formed) return 2;
  SYSENV_ASSERT(d->sys, first >= 0 && last <= d->nvardual);
  std::copy(d->dbl.begin() + first, d->dbl.begin() + last, bl);
  std::copy(d->dbu.begin() + first, d->dbu.begin() + last, bu);
  return 0;
}

int32_t dualizelo_getrow(const dualizelo *d, int32_t r, double *bl, int32_t *nz, int32_t *sub,
                         double *val, double *bu)
{
  if (!d->formed) return 2;
  const dualizelo_problem &p = *d->p;
  const int32_t j = d->rowvar[r], K = d->nvardual;
  int32_t k = 0;
  auto put = [&](int32_t v, double a) {
    sub[k] = v;
    val[k++] = a;
  };
  for (int64_t e = p.acolptr[j]; e < p.acolptr[j] + p.acolnz[j]; ++e) {
    const int32_t i = p.acolsub[e];
    const double a = p.acolval[e];
    if (d->con_lo_state[i] == 0) {
      put(d->condlo[i], a);
      continue;
    }
    if (d->condlo[i] < K) put(d->condlo[i], a);
    if (d->condup[i] < K) put(d->condup[i], a);
  }
  if (d->vardlo[j] < K) put(d->vardlo[j], 1.0);
  if (d->vardup[j] < K) put(d->vardup[j], 1.0);
  *nz = k;
  *bl = *bu = d->rowb[r];
  return 0;
}

int32_t dualizelo_soltoprimal(dualizelo *d, const dualizelo_sol *sol_to_dual)
{
  if (!d->formed) return 2;
  const int32_t m = d->p->numcon, n = d->p->numvar;
  try {
    d->skc.resize(m);
    d->skx.resize(n);
    for (auto *v : {&d->slc, &d->suc}) v->resize(m);
    for (auto *v : {&d->xx, &d->slx, &d->sux}) v->resize(n);
  } catch (const std::bad_alloc &) {
    d->primalformed = 0;
    return 1;
  }
  toprimal(d, sol_to_dual);
  return 0;
}

int32_t dualizelo_getprimalsol(const dualizelo *d, dualizelo_sol *sol)
{
  if (!d->formed) return 2;
  if (!d->primalformed) return 3;
  sol->is_basic = d->is_basic;
  sol->solsta = d->solsta;
  std::copy(d->skc.begin(), d->skc.end(), sol->con_act_status);
  std::copy(d->skx.begin(), d->skx.end(), sol->var_act_status);
  std::copy(d->xx.begin(), d->xx.end(), sol->xx);
  std::copy(d->slc.begin(), d->slc.end(), sol->slc);
  std::copy(d->suc.begin(), d->suc.end(), sol->suc);
  std::copy(d->slx.begin(), d->slx.end(), sol->slx);
  std::copy(d->sux.begin(), d->sux.end(), sol->sux);
  return 0;
}
