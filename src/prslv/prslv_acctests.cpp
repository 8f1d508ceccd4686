// Primal and dual tests of one affine conic constraint by cone type.
//
// Primal side: a root bounded above by a negative value leaves the cone
// empty (certificate: the unit dual vector at that root); a root bounded to
// zero forces the tail to zero (ill posed when the tail's bounds keep it
// away); at the box point v (roots at their upper bounds, tail nearest to
// zero) an ACC with slack relaxes tail bounds that the cone implies, and one
// without slack is forced to v.
//
// Dual side: a free root that only the ACC holds and that the objective
// pays for going up (cx < 0) is a dual ray; with cost 0 the ACC is dual
// forcing; costs inside the dual cone with every member free to be zero
// make the whole ACC zero; an unbounded cost-free root makes the ACC
// redundant. With several roots the forcing and the redundancy need every
// root free to grow (a rotated cone: the other root bounded away from
// zero), since a zero root forces the tail to zero.
#include <cmath>
#include <vector>

#include "cpub/sysenv.h"
#include "prslv/afcoco.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslv_acc.h"

namespace {

bool acconly(const prslv_work *w, int32_t j)
{
  return w->varnz[j] == 0 && w->varacc[j] == 1;
}

// The box of j contains zero.
bool boxzero(const prslv *p, int32_t j)
{
  int32_t bk = p->bkx[j];
  return (!prslv_haslower(bk) || p->blx[j] <= 0.0) && (!prslv_hasupper(bk) || p->bux[j] >= 0.0);
}

// A free cost-free x0 leaves of a primal exponential cone the set
// {x1 > 0} + {x1 = 0, x2 <= 0} of (x1, x2), whose closure x1 >= 0 the
// reduction keeps. Where the bounds of x1 and x2 allow x1 = 0 with x2 > 0,
// the reduced problem may answer such a point, which no x0 brings into the
// cone (the undo could only call the problem ill-posed): there the cone
// stays. With x2 <= 0, x0 = x1 exp(x2 / x1) is at most x1; with x1 >= l > 0
// and x2 <= u it is at most x1 exp(u / l), kept moderate by u <= 10 l.
bool pexpfreex0exact(const prslv *p, int32_t j1, int32_t j2)
{
  bool up2 = prslv_hasupper(p->bkx[j2]);
  if (up2 && p->bux[j2] <= 0.0) return true;
  bool lo1 = prslv_haslower(p->bkx[j1]) && p->blx[j1] > 0.0;
  return lo1 && up2 && p->bux[j2] <= 10.0 * p->blx[j1];
}

int32_t member(const prslv *p, int64_t k, int64_t t)
{
  return static_cast<int32_t>(prslv_accmembers(p, k)[t]);
}

bool active(const prslv *p, int64_t k)
{
  return afcoco_isactive(p->acc, k) != 0;
}

// Drops bounds of column j (its live entries read from the matrix).
int32_t relax(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
              prslv_work *work, int32_t j, int32_t lower, int32_t upper)
{
  int32_t n = prslv_acclivecol(p, j, nullptr, nullptr);
  prslv_scratch<int32_t> rows(p->bufenv1, n);
  prslv_scratch<double> vals(p->bufenv1, n);
  if (!rows.ok() || !vals.ok()) return PRSLV_SPACE;
  prslv_acclivecol(p, j, rows.get(), vals.get());
  int32_t refused = 0;
  return prslv_relaxcolbound(settings, p, sol, stats, work, j, n, rows.get(), vals.get(), lower,
                             upper, &refused);
}

// Fixes j (no live entries) at its upper bound.
int32_t fix_at_upper(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                     prslv_work *work, int32_t j)
{
  return prslv_fixcolbound(settings, p, sol, stats, work, PRSLV_DUMP_FIXING, j, 0, nullptr,
                           nullptr, 0, 0);
}

// Tail bounds that the cone implies (|x_t| <= d) are relaxed.
int32_t relax_tail(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                   prslv_work *work, int64_t k, int64_t r, double d)
{
  double tolx = settings->tolx;
  for (int64_t t = r; t < prslv_accdim(p, k) && stats->status == 0; ++t) {
    int32_t j = member(p, k, t), bk = p->bkx[j];
    if (bk == BK_FX) continue;
    bool up = (bk == BK_UP || bk == BK_RA) && d - tolx < p->bux[j];
    bool lo = (bk == BK_LO || bk == BK_RA) && p->blx[j] <= tolx - d;
    if (!up && !lo) continue;
    int32_t res = relax(settings, p, sol, stats, work, j, lo, up);
    if (res) return res;
  }
  return 0;
}

// Status key of a tail member at the forced point.
int32_t tail_key(const prslv *p, int32_t j, double lotol, double uptol)
{
  int32_t bk = p->bkx[j];
  if ((bk == BK_LO || bk == BK_RA) && p->blx[j] >= lotol) return 3;
  if ((bk == BK_UP || bk == BK_RA) && p->bux[j] <= uptol) return 4;
  if (bk == BK_FX) return 5;
  return 2;
}

int32_t forcing_rquad(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                      prslv_work *work, int64_t k, const double *v)
{
  double tolx = settings->tolx, t15 = tolx * std::sqrt(tolx);
  int64_t n = prslv_accdim(p, k);
  for (int64_t t = 0; t < 2; ++t) {
    int32_t j = member(p, k, t);
    if (prslv_hasupper(p->bkx[j]) && p->bux[j] <= t15)
      return prslv_rquadprimalzeroroot(settings, p, sol, stats, work, k, j);
  }
  int32_t r0 = member(p, k, 0), r1 = member(p, k, 1);
  if (!prslv_hasupper(p->bkx[r0]) || !prslv_hasupper(p->bkx[r1])) return 0;
  double tail = 0.0;
  for (int64_t t = 2; t < n; ++t) tail += v[t] * v[t];
  double s2 = std::sqrt(2.0);
  double s = (v[0] + v[1]) / s2 - std::sqrt(((v[0] - v[1]) / s2) * ((v[0] - v[1]) / s2) + tail);
  if (s > t15)
    return relax_tail(settings, p, sol, stats, work, k, 2,
                      std::sqrt(2.0 * p->bux[r0] * p->bux[r1]));
  prslv_scratch<int32_t> keys(p->bufenv1, n);
  prslv_scratch<double> w(p->bufenv1, n);
  if (!keys.ok() || !w.ok()) return PRSLV_SPACE;
  double o = -(v[0] - v[1]) / (v[0] + v[1]);
  keys[0] = keys[1] = 4;
  w[0] = (1.0 + o) / s2;
  w[1] = (1.0 - o) / s2;
  for (int64_t t = 2; t < n; ++t) {
    keys[t] = tail_key(p, member(p, k, t), tolx, -tolx);
    w[t] = -s2 * v[t] / (v[0] + v[1]);
  }
  return prslv_accprimalforcing(__FILE__, __LINE__, settings, p, sol, stats, work, k, keys.get(),
                                w.get());
}

// The largest norm the tail of a norm ACC may have with the roots at v.
double root_value(const prslv *p, int64_t k, int32_t type, int64_t r, const double *v)
{
  const afcocovect *wv = p->acc->weights[k];
  double d = 1.0;
  switch (type) {
    case AFCOCO_TYPE_QUAD: return v[0];
    case AFCOCO_TYPE_PPOW:
      for (int64_t t = 0; t < r; ++t) d *= std::pow(v[t], wv->values[t]);
      return d;
    case AFCOCO_TYPE_DPOW:
      for (int64_t t = 0; t < r; ++t) d *= std::pow(v[t] / wv->values[t], wv->values[t]);
      return d;
    case AFCOCO_TYPE_PGM:
      for (int64_t t = 0; t < r; ++t) d *= std::pow(v[t], 1.0 / static_cast<double>(r));
      return d;
    default:
      // The dual geometric-mean cone: the dual power cone with weights 1/r.
      for (int64_t t = 0; t < r; ++t) d *= std::pow(v[t] * static_cast<double>(r), 1.0 / r);
      return d;
  }
}

}  // namespace

void prslv_exp_boxpoint(const prslv *p, int64_t k, int32_t *flag, double *point)
{
  int32_t type = prslv_acctype(p, k);
  if (type != AFCOCO_TYPE_PEXP && type != AFCOCO_TYPE_DEXP)
    sysenv_fatal(p->sysenv, __FILE__, __LINE__, "type: %d\n", type);
  int32_t x0 = member(p, k, 0), x1 = member(p, k, 1), x2 = member(p, k, 2);
  *flag = prslv_hasupper(p->bkx[x0]) && p->bkx[x1] == BK_FX && p->bkx[x2] == BK_FX;
  if (!*flag) return;
  point[0] = p->bux[x0];
  point[1] = p->blx[x1];
  point[2] = p->blx[x2];
}

int32_t prslv_acc_dualproj(const prslv *p, int64_t k, const double *x, double *polar,
                           double *dist)
{
  static const int32_t dualcone[14] = {0, 0, 0, 0, 0, 0, 6, 7, 9, 8, 11, 10, 13, 12};
  int64_t n = prslv_accdim(p, k);
  int32_t type = prslv_acctype(p, k);
  prslv_scratch<double> proj(p->bufenv1, n);
  if (!proj.ok()) return PRSLV_SPACE;
  int32_t r = prslv_acc_projection(p, dualcone[type], n, p->acc->weights[k], x, proj.get(), polar,
                                   dist);
  return prslv_check_01(p, r);
}

int32_t prslv_acc_primal_fixings(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                 prslv_stats *stats, prslv_work *work, int64_t k)
{
  double tolx = settings->tolx;
  int64_t r = prslv_acc_shape(p, k), n = prslv_accdim(p, k);
  prslv_scratch<double> y(p->bufenv1, n, true);
  if (!y.ok()) return PRSLV_SPACE;
  bool negative = false, zero = false;
  int32_t nfixed = 0;
  for (int64_t t = 0; t < r && !negative; ++t) {
    int32_t j = member(p, k, t), bk = p->bkx[j];
    if ((bk == BK_LO || bk == BK_RA) && p->blx[j] <= tolx) {
      int32_t res = relax(settings, p, sol, stats, work, j, 1, 0);
      if (res || stats->status) return res;
      bk = p->bkx[j];
    }
    if (prslv_hasupper(bk)) {
      if (p->bux[j] < -tolx)
        negative = true;
      else if (p->bux[j] <= tolx)
        zero = true;
    }
    nfixed += bk == BK_FX;
  }
  if (negative) {
    for (int64_t t = 0; t < r; ++t) {
      int32_t j = member(p, k, t);
      y[t] = prslv_hasupper(p->bkx[j]) && p->bux[j] < -tolx ? 1.0 : 0.0;
    }
    return prslv_certaccprimalinfeas(settings, p, sol, stats, k, y.get());
  }
  if (zero) {
    for (int64_t t = 0; t < r; ++t) {
      int32_t j = member(p, k, t);
      y[t] = prslv_hasupper(p->bkx[j]) && p->bux[j] <= tolx ? 1.0 : 0.0;
    }
    bool away = false;
    for (int64_t t = r; t < n && !away; ++t) {
      int32_t j = member(p, k, t), bk = p->bkx[j];
      double l = p->blx[j], u = p->bux[j];
      away = ((bk == BK_LO || bk == BK_RA) && l >= 0.0 && std::fabs(l) > tolx) ||
             ((bk == BK_UP || (bk == BK_RA && l < 0.0)) && u <= 0.0 && std::fabs(u) > tolx) ||
             (bk == BK_FX && std::fabs(l) > tolx);
    }
    if (away) return prslv_certaccprimalillposed(settings, p, sol, stats, k, y.get());
  }
  if (active(p, k) && nfixed > 1 && !zero) {
    int32_t res = prslv_accprimalfix(settings, p, sol, stats, work, k);
    if (res || stats->status) return res;
  }
  if (!active(p, k)) return 0;
  for (int64_t t = r; t < n; ++t) {
    int32_t j = member(p, k, t);
    if (p->bkx[j] != BK_FX || std::fabs(p->blx[j]) > tolx) return 0;
  }
  return prslv_acczeroright(__FILE__, __LINE__, settings, p, sol, stats, work, k);
}

int32_t prslv_exp_zero_root(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, prslv_work *work, int64_t k)
{
  double tolx = settings->tolx, t15 = tolx * std::sqrt(tolx);
  int32_t type = prslv_acctype(p, k);
  int32_t x0 = member(p, k, 0), x1 = member(p, k, 1), x2 = member(p, k, 2);
  bool up0 = prslv_hasupper(p->bkx[x0]) && p->bux[x0] <= t15;
  if (type == AFCOCO_TYPE_PEXP) {
    if (up0) return prslv_pexpzerox0(settings, p, sol, stats, work, k);
    if (prslv_hasupper(p->bkx[x1]) && p->bux[x1] <= t15)
      return prslv_pexpzerox1(settings, p, sol, stats, work, k);
    return 0;
  }
  if (type != AFCOCO_TYPE_DEXP) sysenv_fatal(p->sysenv, __FILE__, __LINE__, "type: %d\n", type);
  // With a zero member the cone needs x1 >= 0 (and x0 >= 0); bounds that
  // keep x1 below zero leave no exact certificate, and the ACC is left to
  // the optimizer.
  auto below = [&](int32_t j) { return prslv_hasupper(p->bkx[j]) && p->bux[j] < -tolx; };
  if (up0) {
    SYSENV_ASSERT(p->sysenv, p->bux[x0] >= -tolx);
    if (below(x1)) return 0;
    // x0 = 0 leaves x1 >= 0, x2 = 0, whose dual (y1 >= 0, y2 free) is the
    // closure of what the cone's dual allows: y1 = 0 needs y2 <= 0. A
    // reduced answer y1 = 0, y2 > 0 is reached by no y0, and the undo could
    // only call the problem ill-posed. The reduction is exact where a bound
    // of x1 or x2 at zero takes the surplus: x1 fixed at zero, or x2 with a
    // lower bound at zero of its own. Bounds that keep x2 away from zero
    // are answered by a certificate. Elsewhere the cone stays.
    bool x1zero = p->bkx[x1] == BK_FX && std::fabs(p->blx[x1]) <= t15;
    bool x2low = prslv_haslower(p->bkx[x2]) && std::fabs(p->blx[x2]) <= t15;
    bool x2away = (prslv_haslower(p->bkx[x2]) && p->blx[x2] > tolx) ||
                  (prslv_hasupper(p->bkx[x2]) && p->bux[x2] < -tolx);
    if (!x1zero && !x2low && !x2away) return 0;
    return prslv_dexpzerox0(settings, p, sol, stats, work, k);
  }
  if (prslv_haslower(p->bkx[x2]) && p->blx[x2] >= -t15) {
    SYSENV_ASSERT(p->sysenv, p->blx[x2] <= tolx);
    return below(x0) || below(x1) ? 0 : prslv_dexpzerox2(settings, p, sol, stats, work, k);
  }
  return 0;
}

int32_t prslv_acc_primal_forcing(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                 prslv_stats *stats, prslv_work *work, int64_t k,
                                 const double *v)
{
  int32_t type = prslv_acctype(p, k);
  if (type == AFCOCO_TYPE_RQUAD) return forcing_rquad(settings, p, sol, stats, work, k, v);
  if (type < AFCOCO_TYPE_QUAD || type > AFCOCO_TYPE_DGM || type == AFCOCO_TYPE_PEXP ||
      type == AFCOCO_TYPE_DEXP)
    sysenv_fatal(p->sysenv, __FILE__, __LINE__, "%s(%d): type: %d\n", __FILE__, __LINE__, type);
  double tolx = settings->tolx, t15 = tolx * std::sqrt(tolx);
  int64_t r = prslv_acc_shape(p, k), n = prslv_accdim(p, k);
  prslv_scratch<int32_t> keys(p->bufenv1, n);
  prslv_scratch<double> w(p->bufenv1, n);
  if (!keys.ok() || !w.ok()) return PRSLV_SPACE;
  int32_t nzero = 0;
  for (int64_t t = 0; t < r; ++t) {
    int32_t j = member(p, k, t);
    if (prslv_hasupper(p->bkx[j]) && p->bux[j] <= tolx) keys[nzero++] = static_cast<int32_t>(t);
  }
  if (nzero > 0) {
    // A zero left member beside one that may be positive makes the right
    // part zero too, but the dual of the cone then needs the right part's
    // reduced costs at zero: its dual entry at the positive member is held
    // at zero by complementarity and no entry at the zero member covers a
    // right-part dual beside it. The reduced problem, with the right part
    // fixed, no longer asks for that, and a reduced answer whose right part
    // had reduced costs (15.8, 68.2) left the undo no dual in the cone, only
    // a certificate of ill-posedness or a dual of norm 1e11. So with a right
    // part, every left member must be zero for the reduction; else the ACC
    // stays for the optimizer, which holds the zero members by their bounds.
    // A zero member fixed already would reach it as a constant, which its
    // cone set-up takes only one of and its interior point not at all well
    // (a rotated cone with such a root ended unknown): the reduction stays
    // there, as it does for an ACC with one member free. Beside a left
    // member fixed positive, though, the fixed zero pins the right part at
    // zero away from the apex, and the optimum's dual has no right entry
    // there: a reduced answer that gave (1.98, 0, x)'s x a reduced cost
    // left the undo only a certificate of ill-posedness where the problem
    // has an optimum. That ACC stays too; the optimizer takes its fixed
    // members as constants and holds their cone's complementarity.
    int64_t nfree = 0;
    bool zerofixed = false, positivefixed = false;
    for (int64_t t = 0; t < n; ++t) nfree += p->bkx[member(p, k, t)] != BK_FX;
    for (int32_t t = 0; t < nzero; ++t) zerofixed |= p->bkx[member(p, k, keys[t])] == BK_FX;
    for (int64_t t = 0; t < r; ++t) {
      int32_t j = member(p, k, t);
      positivefixed |= p->bkx[j] == BK_FX && p->blx[j] > t15;
    }
    if (nzero < r && n > r && ((nfree > 1 && !zerofixed) || positivefixed)) return 0;
    // A zero root makes the tail 0 and leaves the other roots nonnegative,
    // which the reduction puts into their bounds. Bounds that keep a tail
    // member off 0 (or a root below it) leave the ACC as it is: the
    // optimizer's cone reductions prove that case infeasible.
    auto allows = [&](int32_t j, bool root) {
      int32_t bk = p->bkx[j];
      if (prslv_hasupper(bk) && p->bux[j] < -tolx) return false;
      return root || !prslv_haslower(bk) || p->blx[j] <= tolx;
    };
    for (int64_t t = 0; t < n; ++t)
      if (!allows(member(p, k, t), t < r)) return 0;
    return prslv_acczeroleft(settings, p, sol, stats, work, k, nzero, keys.get());
  }
  double o = 0.0;
  for (int64_t t = r; t < n; ++t) o += v[t] * v[t];
  o = std::sqrt(o);
  for (int64_t t = 0; t < r; ++t) {
    int32_t j = member(p, k, t);
    SYSENV_ASSERT(p->sysenv, prslv_hasupper(p->bkx[j]) && v[t] >= 0.0);
  }
  double d = root_value(p, k, type, r, v);
  if (d - o > t15) return relax_tail(settings, p, sol, stats, work, k, r, d);
  // A forced dual power or dual geometric-mean ACC has no reduction.
  if (type == AFCOCO_TYPE_DPOW || type == AFCOCO_TYPE_DGM) return 0;
  for (int64_t t = 0; t < r; ++t)
    if (!(p->bux[member(p, k, t)] > tolx)) return 0;
  const afcocovect *wv = p->acc->weights[k];
  for (int64_t t = 0; t < r; ++t) {
    keys[t] = p->bkx[member(p, k, t)] == BK_FX ? 5 : 4;
    if (type == AFCOCO_TYPE_QUAD)
      w[t] = v[0];
    else if (type == AFCOCO_TYPE_PPOW)
      w[t] = wv->values[t] * d * d / v[t];
    else
      w[t] = d * d / (static_cast<double>(r) * v[t]);
  }
  for (int64_t t = r; t < n; ++t) {
    keys[t] = tail_key(p, member(p, k, t), 0.0, 0.0);
    w[t] = -v[t];
  }
  return prslv_accprimalforcing(__FILE__, __LINE__, settings, p, sol, stats, work, k, keys.get(),
                                w.get());
}

namespace {

// Every member of ACC k belongs to it alone, has no row and a cost below
// the dual tests' zero threshold.
bool costfree_alone(const prslv_settings *settings, const prslv *p, const prslv_work *work,
                    int64_t k)
{
  double tols = settings->tols, s15 = tols * std::sqrt(tols);
  for (int64_t t = 0; t < prslv_accdim(p, k); ++t) {
    int32_t j = member(p, k, t);
    if (!acconly(work, j) || std::fabs(p->cx[j]) > s15) return false;
  }
  return true;
}

}  // namespace

int32_t prslv_acc_quad_zero_roots(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                  prslv_stats *stats, prslv_work *work)
{
  double tolx = settings->tolx, t15 = tolx * std::sqrt(tolx);
  int32_t r = 0;
  for (int64_t k = 0; p->acc && k < p->acc->count && r == 0 && stats->status == 0; ++k) {
    if (!active(p, k)) continue;
    int32_t type = prslv_acctype(p, k);
    if (costfree_alone(settings, p, work, k)) {
      // Costs that rounded to zero in the last sweep: nothing holds the
      // cone but itself, and its dual tests take it out (an interior point
      // on a cone without rows or costs has no direction to go).
      bool exp = type == AFCOCO_TYPE_PEXP || type == AFCOCO_TYPE_DEXP;
      r = exp ? prslv_exp_dual_tests(settings, p, sol, stats, work, k)
              : prslv_acc_dual_tests(settings, p, sol, stats, work, k);
      continue;
    }
    if (type == AFCOCO_TYPE_RQUAD) {
      // Either root pinned at zero, as the ACC stage finds it. A cone of
      // fixed members only is left to the all-fixed removal, which keeps
      // the members' reduced costs in their bound duals: the zero root's
      // repair would need a dual of the other root that a fixed root's
      // reduced cost need not give.
      bool allfixed = true;
      for (int64_t t = 0; t < prslv_accdim(p, k) && allfixed; ++t)
        allfixed = p->bkx[member(p, k, t)] == BK_FX;
      if (allfixed) continue;
      for (int64_t t = 0; t < 2; ++t) {
        int32_t j = member(p, k, t);
        if (!prslv_hasupper(p->bkx[j]) || p->bux[j] > t15) continue;
        r = prslv_rquadprimalzeroroot(settings, p, sol, stats, work, k, j);
        break;
      }
      continue;
    }
    if (prslv_acctype(p, k) != AFCOCO_TYPE_QUAD) continue;
    int32_t j = member(p, k, 0);
    int32_t bk = p->bkx[j];
    if (!prslv_hasupper(bk) || std::fabs(p->bux[j]) > tolx) continue;
    // The zero-root path never reads the box point.
    r = prslv_acc_primal_forcing(settings, p, sol, stats, work, k, nullptr);
  }
  return r;
}

int32_t prslv_row_dual_drop(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, prslv_work *work, int32_t i, int32_t uselower,
                            double yl, int32_t useupper, double yu)
{
  int32_t bk = p->bkc[i];
  if (bk == BK_FX) return 0;
  double tols = settings->tols;
  if (useupper && (bk == BK_UP || bk == BK_RA) && yu + p->cc[i] <= tols)
    return prslv_fixconbound(__FILE__, __LINE__, settings, p, sol, stats, work, i, 0);
  if (uselower && (bk == BK_LO || bk == BK_RA) && yl + p->cc[i] >= -tols)
    return prslv_fixconbound(__FILE__, __LINE__, settings, p, sol, stats, work, i, 1);
  return 0;
}

int32_t prslv_acc_dual_tests(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int64_t k)
{
  int32_t type = prslv_acctype(p, k);
  if (type < AFCOCO_TYPE_QUAD || type > AFCOCO_TYPE_DGM || type == AFCOCO_TYPE_PEXP ||
      type == AFCOCO_TYPE_DEXP)
    sysenv_fatal(p->sysenv, __FILE__, __LINE__, "type: %d\n", type);
  double tols = settings->tols, s15 = tols * std::sqrt(tols);
  int64_t r = prslv_acc_shape(p, k), n = prslv_accdim(p, k);
  int32_t res = 0;
  for (int64_t t = 0; t < r && res == 0 && stats->status == 0; ++t) {
    int32_t j = member(p, k, t);
    if (work->varacc[j] != 1) continue;
    int32_t bk = p->bkx[j];
    if (work->varnz[j] == 1 && !prslv_hasupper(bk)) {
      int32_t i = 0;
      double a = 0.0;
      prslv_col_first_active(p, j, &i, &a);
      double y = p->cx[j] / a;
      res = prslv_row_dual_drop(settings, p, sol, stats, work, i, a < 0.0, y, a > 0.0, y);
    } else if (work->varnz[j] == 0 && (bk == BK_UP || bk == BK_RA) && p->cx[j] <= 0.0) {
      res = fix_at_upper(settings, p, sol, stats, work, j);
    }
  }
  if (res || stats->status || !active(p, k)) return res;
  prslv_scratch<double> c(p->bufenv1, n);
  if (!c.ok()) return 0;
  bool allrootsfree = true, allzerobox = true, zerofree = false, dualinf = false;
  for (int64_t t = 0; t < n; ++t) c[t] = p->cx[member(p, k, t)];
  for (int64_t t = 0; t < r && !dualinf; ++t) {
    int32_t j = member(p, k, t);
    if (!acconly(work, j)) {
      allrootsfree = allzerobox = false;
      continue;
    }
    allzerobox = allzerobox && boxzero(p, j);
    if (p->bkx[j] != BK_FR) {
      allrootsfree = false;
      continue;
    }
    if (c[t] < -tols)
      dualinf = true;
    else if (c[t] <= s15)
      zerofree = true;
  }
  for (int64_t t = r; t < n && !dualinf; ++t) {
    int32_t j = member(p, k, t);
    allzerobox = allzerobox && acconly(work, j) && boxzero(p, j);
  }
  prslv_scratch<double> y(p->bufenv1, n, true);
  prslv_scratch<int32_t> f(p->bufenv1, n, true);
  if (!y.ok() || !f.ok()) return PRSLV_SPACE;
  auto freeroot = [&](int64_t t) {
    int32_t j = member(p, k, t);
    return acconly(work, j) && p->bkx[j] == BK_FR;
  };
  if (dualinf) {
    for (int64_t t = 0; t < r; ++t) y[t] = freeroot(t) && c[t] < -tols ? 1.0 : 0.0;
    return prslv_certaccdualinfeas(settings, p, sol, stats, k, y.get());
  }
  bool allflagged = true;
  if (zerofree) {
    for (int64_t t = 0; t < r; ++t)
      if (freeroot(t) && c[t] <= s15) {
        SYSENV_ASSERT(p->sysenv, c[t] >= -tols);
        f[t] = 1;
        y[t] = 1.0;
      } else {
        allflagged = false;
      }
  }
  // A free cost-free root meets the cone whatever the tail is only when no
  // other root can be zero: with a second root at zero the tail must be
  // zero too, so a reduced solution with a nonzero tail (the other root
  // relaxed to >= 0 and then fixed at 0 by a later reduction) has no point
  // of the cone to come back to. Every root must then be free to grow.
  // Roots that grow at no cost pin the cone's dual slack at zero, so each
  // tail member's cost must be met by the duals of its rows. A tail member
  // with a cost and a single row only fixes that row's dual: the problem may
  // still have an attained optimum (the dual then just has no interior
  // point), so no ill-posedness is concluded from it. The ACC can always be
  // met whatever the tail is, and is dropped as dual forcing; the reduced
  // problem decides the rest.
  if (zerofree && allflagged) {
    res = prslv_accdualforcing(__FILE__, __LINE__, settings, p, sol, stats, work, k, f.get(),
                               y.get());
  } else if (allrootsfree && allzerobox) {
    double dist = 0.0;
    prslv_scratch<double> polar(p->bufenv1, n);
    if (!polar.ok()) return PRSLV_SPACE;
    res = prslv_acc_dualproj(p, k, c.get(), polar.get(), &dist);
    if (res == 0 && dist <= tols) res = prslv_accprimalzero(settings, p, sol, stats, work, k);
  }
  if (res || stats->status || !active(p, k)) return res;
  auto unbounded = [&](int64_t t) {
    int32_t j = member(p, k, t);
    return acconly(work, j) && !prslv_hasupper(p->bkx[j]) && p->cx[j] < s15;
  };
  // A root that grows at no cost makes the ACC redundant only when the
  // other roots stay away from zero: every root grows along the direction,
  // or (rotated cone) the other root keeps a positive lower bound.
  int64_t grow = 0;
  for (int64_t t = 0; t < r; ++t) grow += unbounded(t) ? 1 : 0;
  if (grow == 0) return 0;
  if (type == AFCOCO_TYPE_RQUAD && grow == 1) {
    int64_t t = unbounded(0) ? 0 : 1;
    int32_t o = member(p, k, 1 - t);
    if (!prslv_haslower(p->bkx[o]) || p->blx[o] <= settings->tolx) return 0;
    return prslv_rquaddualzeroroot(settings, p, sol, stats, work, k, member(p, k, t));
  }
  if (grow < r) return 0;
  for (int64_t q = 0; q < n; ++q) y[q] = q < r ? 1.0 : 0.0;
  return prslv_accdualredundant(settings, p, sol, stats, work, k, y.get());
}

int32_t prslv_exp_dual_tests(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int64_t k)
{
  int32_t type = prslv_acctype(p, k);
  if (type != AFCOCO_TYPE_PEXP && type != AFCOCO_TYPE_DEXP)
    sysenv_fatal(p->sysenv, __FILE__, __LINE__, "type: %d\n", type);
  double tols = settings->tols, s15 = tols * std::sqrt(tols);
  int32_t x[3] = {member(p, k, 0), member(p, k, 1), member(p, k, 2)};
  int32_t res = 0;
  // Rows of the members whose reduced costs the dual cone signs: x0 (no
  // upper bound) of both cones, with x2 (no lower bound) of the primal
  // cone and x1 (no upper bound) of the dual cone. The dual cone's x2 has
  // a free reduced cost (the primal cone's x2 is free): a singleton x2 of
  // a dual cone in a ranged row had that row fixed at its lower side, which
  // cut the optimum from -7.14 to -4.48.
  const bool dual = type == AFCOCO_TYPE_DEXP;
  for (int32_t q : {0, dual ? 1 : 2}) {
    int32_t j = x[q];
    const bool grows = q < 2;
    bool open = grows ? !prslv_hasupper(p->bkx[j]) : !prslv_haslower(p->bkx[j]);
    if (stats->status || work->varacc[j] != 1 || work->varnz[j] != 1 || !open) continue;
    int32_t i = 0;
    double a = 0.0;
    prslv_col_first_active(p, j, &i, &a);
    double yv = p->cx[j] / a;
    bool up = grows ? a > 0.0 : a < 0.0;
    res = prslv_row_dual_drop(settings, p, sol, stats, work, i, !up, yv, up, yv);
    if (res) return res;
  }
  if (stats->status) return 0;
  double ray[3] = {0.0, 0.0, 0.0};
  int32_t j0 = x[0];
  bool up0 = prslv_hasupper(p->bkx[j0]);
  if (acconly(work, j0) && p->bkx[j0] != BK_FX) {
    if ((p->bkx[j0] == BK_UP || p->bkx[j0] == BK_RA) && p->cx[j0] <= s15) {
      res = fix_at_upper(settings, p, sol, stats, work, j0);
    } else if (!up0 && p->cx[j0] < -tols) {
      ray[0] = 1.0;
      return prslv_certaccdualinfeas(settings, p, sol, stats, k, ray);
    } else if (!up0 && std::fabs(p->cx[j0]) < s15) {
      if (type == AFCOCO_TYPE_DEXP) {
        res = prslv_dexpdualzeros0(settings, p, sol, stats, work, k);
      } else {
        int32_t j1 = x[1];
        if (acconly(work, j1) && !prslv_hasupper(p->bkx[j1]) && p->cx[j1] <= s15) {
          double y[3] = {1.0 + std::exp(1.0), 1.0, 0.0};
          return prslv_accdualredundant(settings, p, sol, stats, work, k, y);
        }
        if (pexpfreex0exact(p, j1, x[2]))
          res = prslv_pexpdualzeros0(settings, p, sol, stats, work, k);
      }
    }
  }
  if (res || stats->status || !active(p, k)) return res;
  if (type == AFCOCO_TYPE_DEXP) {
    int32_t j1 = x[1];
    if (acconly(work, j1) && !prslv_hasupper(p->bkx[j1]) && std::fabs(p->cx[j1]) < s15)
      res = prslv_dexpdualzeros1(settings, p, sol, stats, work, k);
  } else {
    int32_t j2 = x[2];
    if (acconly(work, j2) && !prslv_haslower(p->bkx[j2])) {
      if (p->cx[j2] > tols) {
        ray[2] = -1.0;
        return prslv_certaccdualinfeas(settings, p, sol, stats, k, ray);
      }
      if (std::fabs(p->cx[j2]) < s15) res = prslv_pexpdualzeros2(settings, p, sol, stats, work, k);
    }
  }
  if (res || stats->status || !active(p, k)) return res;
  for (int32_t q = 0; q < 3; ++q)
    if (!acconly(work, x[q]) || !boxzero(p, x[q])) return 0;
  double c[3] = {p->cx[x[0]], p->cx[x[1]], p->cx[x[2]]}, polar[3], dist = 0.0;
  res = prslv_acc_dualproj(p, k, c, polar, &dist);
  if (res == 0 && dist <= tols) res = prslv_accprimalzero(settings, p, sol, stats, work, k);
  return res;
}
