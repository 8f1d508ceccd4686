// Primal fixings and free objective-only members in ACCs.
//
// Records (ints; doubles), n the dimension, k the left part's size:
//   ACCPRIMALZERO     [acc, bkx(n)]; [blx(n), bux(n)]
//   ACCPRIMALFIXRQUAD [acc, new]; [cx0, cx1, blx0, blx1, bux0, bux1]
//   ACCPRIMALFIXLEFT  [acc, new, f, members(f), bkx(f)]; [cx of the first, blx(f), bux(f)]
//   ACCPRIMALFIXMERGE as ACCPRIMALFIXLEFT, the f merged members
//   ACCDUALFIXRQUAD   [acc, new]; [cx0, cx1]
//   ACCDUALFIXLEFT    [acc, new, f, members(f), bkx(f)]; [cx of the first, blx(f), bux(f)]
//   ACCDUALFIXMERGE   as ACCDUALFIXLEFT, the f merged members
//
// Primal side: members that the objective keeps at zero are fixed there
// (ACCPRIMALZERO); fixed heads of a rotated cone become the fixed head
// sqrt(2 X0 X1) of a quadratic cone; fixed left members of a power or
// geometric-mean cone become one fixed member carrying their product (all
// of them: a quadratic cone; some: a power cone). Dual side: free members
// that only the objective and this ACC hold collapse by the dual cone's
// product of their costs: the rotated heads turn by 45 degrees into a
// quadratic cone's head and first member, a whole left part becomes the
// free head of a quadratic cone, a part of it one free member of a power
// cone. The old ACC goes, the new one takes the next index.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cpub/sysenv.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kSqrt2 = 1.4142135623730951;

bool admitszero(int32_t bk, double l, double u)
{
  switch (bk) {
    case BK_FR: return true;
    case BK_LO: return l <= 0.0;
    case BK_UP: return u >= 0.0;
    default: return l <= 0.0 && 0.0 <= u;
  }
}

double fixedvalue(const prslv *p, int32_t j)
{
  return p->blx[j];
}

// The weight of left member q of ACC acc: its power-cone weight, or 1/k.
double leftweight(const prslv *p, int64_t acc, int64_t q, int64_t k)
{
  int32_t code = prslv_acctype(p, acc);
  if (code == AFCOCO_TYPE_PPOW || code == AFCOCO_TYPE_DPOW) {
    double w = p->acc->weights[acc]->values[q];
    SYSENV_ASSERT(p->sysenv, w > 0.0);
    return w;
  }
  return 1.0 / static_cast<double>(k);
}

// The factor of a fixed left member's value X in the cone's product.
double primalterm(int32_t code, double x, double w, int64_t k)
{
  switch (code) {
    case AFCOCO_TYPE_PPOW: return std::pow(x, w);
    case AFCOCO_TYPE_DPOW: return std::pow(x / w, w);
    case AFCOCO_TYPE_PGM: return std::pow(x, 1.0 / static_cast<double>(k));
    default: return std::pow(static_cast<double>(k) * x, 1.0 / static_cast<double>(k));
  }
}

void endrecord(const prslv_settings *settings, prslv *p, prslv_stats *stats, int32_t **ints,
               double **dbls)
{
  SYSENV_ASSERT(p->sysenv, !settings->update_primal && !settings->update_dual);
  prslvstk_commit(p, settings, stats, ints, dbls);
}

// Replaces ACC acc by a new one (the list and the solution have room).
void replace(int line, const prslv_settings *settings, prslv *p, prslv_work *work, int64_t acc,
             int32_t code, int64_t n, afcocovect *weights, const int64_t *members)
{
  prslv_accremove(p, work, acc);
  prslv_accappend(line, settings, p, work, n, code, weights, members);
}

int32_t primalfix_rquad(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, int64_t acc)
{
  sysenvt *env = p->sysenv;
  int64_t n = prslv_accdim(p, acc);
  if (prslv_accroom(p, sol, n - 1)) return PRSLV_SPACE;
  prslv_scratch<int64_t> list(p->bufenv1, n);
  if (!list.ok()) return PRSLV_SPACE;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, ACCPRIMALFIXRQUAD, 2, 6, 0, 0, &ints, &dbls);
  if (r) return r;
  const int64_t *members = prslv_accmembers(p, acc);
  int32_t x0 = static_cast<int32_t>(members[0]), x1 = static_cast<int32_t>(members[1]);
  for (int32_t j : {x0, x1})
    SYSENV_ASSERT(env, work->varnz[j] == 0 && p->bkx[j] == BK_FX && p->blx[j] > settings->tolx);
  ints[0] = static_cast<int32_t>(acc);
  ints[1] = static_cast<int32_t>(p->acc->count);
  const double rec[6] = {p->cx[x0], p->cx[x1], p->blx[x0], p->blx[x1], p->bux[x0], p->bux[x1]};
  std::copy(rec, rec + 6, dbls);
  double v0 = p->blx[x0], v1 = p->blx[x1];
  p->cfix += p->cx[x0] * v0 + p->cx[x1] * v1;
  double w = std::sqrt(2.0 * v0 * v1);
  prslv_chgvarbound(settings, p, stats, work, x0, 0.0, BK_FX, w, w);
  prslv_chgvarbound(settings, p, stats, work, x1, 0.0, BK_FX, 0.0, 0.0);
  list[0] = x0;
  std::copy(members + 2, members + n, list.get() + 1);
  endrecord(settings, p, stats, &ints, &dbls);
  replace(__LINE__, settings, p, work, acc, AFCOCO_TYPE_QUAD, n - 1, nullptr, list.get());
  return PRSLV_OK;
}

int32_t primalfix_left(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                       prslv_work *work, int64_t acc, int64_t h)
{
  sysenvt *env = p->sysenv;
  int32_t code = prslv_acctype(p, acc);
  int64_t n = prslv_accdim(p, acc), k = prslv_acc_shape(p, acc);
  bool all = h == k;
  int64_t newn = n - h + 1;
  prslv_scratch<int64_t> list(p->bufenv1, n);
  prslv_scratch<double> wts(p->bufenv1, k);
  if (!list.ok() || !wts.ok()) return PRSLV_SPACE;
  if (prslv_accroom(p, sol, newn)) return PRSLV_SPACE;
  afcocovect *weights = nullptr;
  if (!all) {
    weights = afcoco_newvec(p->acc, k - h + 1, nullptr);
    if (!weights) return PRSLV_SPACE;
  }
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, all ? ACCPRIMALFIXLEFT : ACCPRIMALFIXMERGE,
                            2 * h + 3, 2 * h + 1, 0, 0, &ints, &dbls);
  if (r) {
    afcoco_freevec(p->acc, &weights);
    return r;
  }
  const int64_t *members = prslv_accmembers(p, acc);
  ints[0] = static_cast<int32_t>(acc);
  ints[1] = static_cast<int32_t>(p->acc->count);
  ints[2] = static_cast<int32_t>(h);
  double s = 0.0, total = 0.0, prod = 1.0;
  int64_t nf = 0, nl = 1;
  int32_t first = -1;
  for (int64_t q = 0; q < k; ++q) {
    int32_t j = static_cast<int32_t>(members[q]);
    double w = leftweight(p, acc, q, k);
    if (p->bkx[j] != BK_FX) {
      list[nl] = j;
      wts[nl] = w;
      ++nl;
      continue;
    }
    if (first < 0) first = j;
    ints[3 + nf] = j;
    ints[3 + h + nf] = p->bkx[j];
    dbls[1 + nf] = p->blx[j];
    dbls[1 + h + nf] = p->bux[j];
    ++nf;
    s += w;
    total += p->cx[j] * fixedvalue(p, j);
    prod *= primalterm(code, fixedvalue(p, j), w, k);
  }
  SYSENV_ASSERT(env, nf == h && first >= 0);
  double g = std::pow(prod, 1.0 / s);
  if (!all && (code == AFCOCO_TYPE_DPOW || code == AFCOCO_TYPE_DGM)) g *= s;
  dbls[0] = p->cx[first];
  list[0] = first;
  wts[0] = s;
  for (int64_t q = 0; q < h; ++q) {
    int32_t j = ints[3 + q];
    if (j == first)
      prslv_chgvarbound(settings, p, stats, work, j, total / g, BK_FX, g, g);
    else
      prslv_chgvarbound(settings, p, stats, work, j, p->cx[j], BK_FX, 0.0, 0.0);
  }
  for (int64_t q = k; q < n; ++q) list[nl++] = members[q];
  SYSENV_ASSERT(env, nl == newn);
  int32_t newcode = AFCOCO_TYPE_QUAD;
  if (!all) {
    afcoco_setvec(p->acc, weights, wts.get());
    newcode =
        code == AFCOCO_TYPE_DPOW || code == AFCOCO_TYPE_DGM ? AFCOCO_TYPE_DPOW : AFCOCO_TYPE_PPOW;
  }
  endrecord(settings, p, stats, &ints, &dbls);
  replace(__LINE__, settings, p, work, acc, newcode, newn, weights, list.get());
  return PRSLV_OK;
}

// A left member of ACC acc that only the objective and this ACC hold.
bool qualifies(const prslv *p, const prslv_work *work, int32_t j)
{
  return p->bkx[j] == BK_FR && work->varnz[j] == 0 && work->varacc[j] == 1;
}

// The factor of a qualifying left member's cost c in the dual cone's
// product (whole left part).
double dualterm(int32_t code, double c, double w, int64_t k)
{
  double kk = static_cast<double>(k);
  switch (code) {
    case AFCOCO_TYPE_PPOW: return std::pow(c / w, w);
    case AFCOCO_TYPE_DPOW: return std::pow(c, w);
    case AFCOCO_TYPE_PGM: return std::pow(kk * c, 1.0 / kk);
    default: return std::pow(c, 1.0 / kk);
  }
}

int32_t dualfix_rquad(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                      prslv_work *work, int64_t acc)
{
  sysenvt *env = p->sysenv;
  int64_t n = prslv_accdim(p, acc);
  if (prslv_accroom(p, sol, n)) return PRSLV_SPACE;
  prslv_scratch<int64_t> list(p->bufenv1, n);
  if (!list.ok()) return PRSLV_SPACE;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, ACCDUALFIXRQUAD, 2, 2, 0, 0, &ints, &dbls);
  if (r) return r;
  const int64_t *members = prslv_accmembers(p, acc);
  int32_t x0 = static_cast<int32_t>(members[0]), x1 = static_cast<int32_t>(members[1]);
  for (int32_t j : {x0, x1}) SYSENV_ASSERT(env, work->varnz[j] == 0 && p->bkx[j] == BK_FR);
  std::copy(members, members + n, list.get());
  double c0 = p->cx[x0], c1 = p->cx[x1];
  ints[0] = static_cast<int32_t>(acc);
  ints[1] = static_cast<int32_t>(p->acc->count);
  dbls[0] = c0;
  dbls[1] = c1;
  prslv_chgvarbound(settings, p, stats, work, x0, (c0 + c1) / kSqrt2, BK_FR, p->blx[x0],
                    p->bux[x0]);
  prslv_chgvarbound(settings, p, stats, work, x1, (c0 - c1) / kSqrt2, BK_FR, p->blx[x1],
                    p->bux[x1]);
  endrecord(settings, p, stats, &ints, &dbls);
  replace(__LINE__, settings, p, work, acc, AFCOCO_TYPE_QUAD, n, nullptr, list.get());
  return PRSLV_OK;
}

int32_t dualfix_left(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                     prslv_work *work, int64_t acc, int64_t q)
{
  sysenvt *env = p->sysenv;
  int32_t code = prslv_acctype(p, acc);
  int64_t n = prslv_accdim(p, acc), k = prslv_acc_shape(p, acc);
  bool all = q == k;
  int64_t newn = n - q + 1;
  prslv_scratch<int64_t> list(p->bufenv1, n);
  prslv_scratch<double> wts(p->bufenv1, k);
  if (!list.ok() || !wts.ok()) return PRSLV_SPACE;
  if (prslv_accroom(p, sol, newn)) return PRSLV_SPACE;
  afcocovect *weights = nullptr;
  if (!all) {
    weights = afcoco_newvec(p->acc, k - q + 1, nullptr);
    if (!weights) return PRSLV_SPACE;
  }
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, all ? ACCDUALFIXLEFT : ACCDUALFIXMERGE, 2 * q + 3,
                            2 * q + 1, 0, 0, &ints, &dbls);
  if (r) {
    afcoco_freevec(p->acc, &weights);
    return r;
  }
  const int64_t *members = prslv_accmembers(p, acc);
  ints[0] = static_cast<int32_t>(acc);
  ints[1] = static_cast<int32_t>(p->acc->count);
  ints[2] = static_cast<int32_t>(q);
  double s = 0.0, prod = 1.0;
  int64_t nq = 0, nl = 1;
  int32_t first = -1;
  for (int64_t m = 0; m < k; ++m) {
    int32_t j = static_cast<int32_t>(members[m]);
    double w = leftweight(p, acc, m, k);
    if (!qualifies(p, work, j)) {
      SYSENV_ASSERT(env, !all);
      list[nl] = j;
      wts[nl] = w;
      ++nl;
      continue;
    }
    if (first < 0) first = j;
    ints[3 + nq] = j;
    ints[3 + q + nq] = p->bkx[j];
    dbls[1 + nq] = p->blx[j];
    dbls[1 + q + nq] = p->bux[j];
    ++nq;
    double c = p->cx[j];
    if (all) {
      prod *= dualterm(code, c, w, k);
    } else {
      s += w;
      bool costbase = code == AFCOCO_TYPE_DPOW || code == AFCOCO_TYPE_DGM;
      prod *= std::pow(costbase ? c : c / w, w);
    }
  }
  SYSENV_ASSERT(env, nq == q && first >= 0);
  double cost = prod;
  if (!all) {
    cost = std::pow(prod, 1.0 / s);
    if (code == AFCOCO_TYPE_PPOW || code == AFCOCO_TYPE_PGM) cost *= s;
  }
  dbls[0] = p->cx[first];
  list[0] = first;
  wts[0] = s;
  for (int64_t m = 0; m < q; ++m) {
    int32_t j = ints[3 + m];
    if (j == first)
      prslv_chgvarbound(settings, p, stats, work, j, cost, BK_FR, all ? 0.0 : -kInf,
                        all ? 0.0 : kInf);
    else
      prslv_chgvarbound(settings, p, stats, work, j, p->cx[j], BK_FX, 0.0, 0.0);
  }
  for (int64_t m = k; m < n; ++m) list[nl++] = members[m];
  SYSENV_ASSERT(env, nl == newn);
  int32_t newcode = AFCOCO_TYPE_QUAD;
  if (!all) {
    afcoco_setvec(p->acc, weights, wts.get());
    newcode =
        code == AFCOCO_TYPE_DPOW || code == AFCOCO_TYPE_DGM ? AFCOCO_TYPE_DPOW : AFCOCO_TYPE_PPOW;
  }
  endrecord(settings, p, stats, &ints, &dbls);
  replace(__LINE__, settings, p, work, acc, newcode, newn, weights, list.get());
  return PRSLV_OK;
}

}  // namespace

int32_t prslv_accprimalzero(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, prslv_work *work, int64_t acc)
{
  sysenvt *env = p->sysenv;
  int64_t n = prslv_accdim(p, acc);
  SYSENV_ASSERT(env, prslv_fits32(acc) && prslv_fits32(n));
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, ACCPRIMALZERO, n + 1, 2 * n, 0, 0, &ints, &dbls);
  if (r) return r;
  prslv_printf(settings, p, 0, "ACC primal is zero\n");
  prslv_printf(settings, p, 0, "acc : %d\n", static_cast<int32_t>(acc));
  prslv_printf(settings, p, 0, "n   : %d\n", static_cast<int32_t>(n));
  const int64_t *members = prslv_accmembers(p, acc);
  ints[0] = static_cast<int32_t>(acc);
  for (int64_t q = 0; q < n; ++q) {
    int32_t j = static_cast<int32_t>(members[q]);
    SYSENV_ASSERT(env, admitszero(p->bkx[j], p->blx[j], p->bux[j]));
    SYSENV_ASSERT(env, work->varnz[j] == 0 && work->varacc[j] == 1);
    ints[1 + q] = p->bkx[j];
    dbls[q] = p->blx[j];
    dbls[n + q] = p->bux[j];
    if (p->bkx[j] != BK_FX) prslv_putvarbound(settings, p, stats, j, p->cx[j], BK_FX, 0.0, 0.0);
  }
  endrecord(settings, p, stats, &ints, &dbls);
  prslv_accremove(p, work, acc);
  return PRSLV_OK;
}

int32_t prslv_accprimalfix(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int64_t acc)
{
  sysenvt *env = p->sysenv;
  if (settings->log_level > 0) sysenv_printf(env, "ACC primal fixings\n");
  int32_t code = prslv_acctype(p, acc);
  if (code < 0 || code > AFCOCO_TYPE_DGM) sysenv_fatal(env, __FILE__, __LINE__, "type: %d", code);
  SYSENV_ASSERT(env, code != 0 && code != 1 && code != AFCOCO_TYPE_QUAD);
  if (code == AFCOCO_TYPE_RQUAD) return primalfix_rquad(settings, p, sol, stats, work, acc);
  if (code < AFCOCO_TYPE_PPOW) return PRSLV_OK;
  int64_t k = prslv_acc_shape(p, acc), h = 0;
  const int64_t *members = prslv_accmembers(p, acc);
  for (int64_t q = 0; q < k; ++q) h += p->bkx[members[q]] == BK_FX;
  SYSENV_ASSERT(env, h > 1);
  if (h < 2) return PRSLV_OK;
  return primalfix_left(settings, p, sol, stats, work, acc, h);
}

int32_t prslv_accdualfix(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, int64_t acc)
{
  sysenvt *env = p->sysenv;
  int32_t code = prslv_acctype(p, acc);
  bool known = code == AFCOCO_TYPE_RQUAD || (code >= AFCOCO_TYPE_PPOW && code <= AFCOCO_TYPE_DGM);
  SYSENV_ASSERT(env, known);
  if (!known) return PRSLV_OK;
  if (code == AFCOCO_TYPE_RQUAD) return dualfix_rquad(settings, p, sol, stats, work, acc);
  int64_t k = prslv_acc_shape(p, acc), q = 0;
  const int64_t *members = prslv_accmembers(p, acc);
  for (int64_t m = 0; m < k; ++m) {
    int32_t j = static_cast<int32_t>(members[m]);
    if (!qualifies(p, work, j)) continue;
    SYSENV_ASSERT(env, p->cx[j] > settings->tols);
    ++q;
  }
  SYSENV_ASSERT(env, q > 1);
  return dualfix_left(settings, p, sol, stats, work, acc, q);
}
