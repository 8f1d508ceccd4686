// The problem model of the mixed-integer optimizer built from the task, its
// evaluation, and the bound reductions over linear rows: preparation and
// activity-based propagation.
//
// Propagation: for a row lo <= a'x <= up with minimal activity m (finite
// part and the number of infinite contributions), the residual of variable j
// is m - min(a_j x_j); then a_j x_j <= up - residual bounds x_j from one
// side. The same from the maximal activity and lo. New integer bounds are
// rounded inward with the feasibility tolerance; new continuous bounds are
// kept only when they tighten by more than the minimal bound change, and are
// loosened by a relative 1e-9 so that rounding cannot cut off a solution.
#include "cmio/include/mioprob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "cmio/include/conwatch.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/miotree.h"
#include "cmio/include/mioutil.h"
#include "cmio/include/opti.h"
#include "cmio/include/presol_dioph.h"
#include "cmio/include/zlmipqueue.h"
#include "simng/simcodes.h"
#include "zolma.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmatask.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

int32_t res(int32_t r) { return ZLMI_res_from_taskres(r, __FILE__, __LINE__); }

void tobounds(int32_t bk, double bl, double bu, double *lo, double *up)
{
  *lo = bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA ? bl : -inf;
  *up = bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA ? bu : inf;
  if (bk == ZLM_BK_FX) *up = bl;
}

int32_t buildrows(zlmtaskt *task, ZLMI_prob *p)
{
  p->rowbeg.assign(p->numcon + 1, 0);
  std::vector<int32_t> sub;
  std::vector<double> val;
  for (int32_t i = 0; i < p->numcon; ++i) {
    int32_t nz = 0;
    if (int32_t r = ZLM_getarownumnz(task, i, &nz)) return res(r);
    sub.resize(nz);
    val.resize(nz);
    if (int32_t r = ZLM_getarow(task, i, &nz, sub.data(), val.data())) return res(r);
    for (int32_t k = 0; k < nz; ++k)
      if (val[k] != 0.0) {
        p->rowind.push_back(sub[k]);
        p->rowval.push_back(val[k]);
      }
    p->rowbeg[i + 1] = static_cast<int64_t>(p->rowind.size());
    int32_t bk = 0;
    double bl = 0, bu = 0;
    if (int32_t r = ZLM_getconbound(task, i, &bk, &bl, &bu)) return res(r);
    tobounds(bk, bl, bu, &p->rlo[i], &p->rup[i]);
    int32_t qnz = 0;
    if (p->quadcon)
      if (int32_t r = ZLM_getnumqconknz(task, i, &qnz)) return res(r);
    p->rowlinear[i] = qnz == 0;
  }
  return ZLMI_RES_OK;
}

}  // namespace

void ZLMI_prob_buildcolumns(ZLMI_prob *p)
{
  p->colbeg.assign(p->numvar + 1, 0);
  for (int32_t j : p->rowind) ++p->colbeg[j + 1];
  for (int32_t j = 0; j < p->numvar; ++j) p->colbeg[j + 1] += p->colbeg[j];
  std::vector<int64_t> next(p->colbeg.begin(), p->colbeg.end() - 1);
  p->colind.resize(p->rowind.size());
  p->colval.resize(p->rowind.size());
  for (int32_t i = 0; i < p->numcon; ++i)
    for (int64_t k = p->rowbeg[i]; k < p->rowbeg[i + 1]; ++k) {
      const int64_t at = next[p->rowind[k]]++;
      p->colind[at] = i;
      p->colval[at] = p->rowval[k];
    }
}

namespace {

// ---- Propagation ------------------------------------------------------------------------------

// Adds the term a x at the bound x takes at the extreme to an activity.
void addterm(ZLMI_conact *act, double a, double bound)
{
  if (std::isinf(bound)) {
    ++act->ninf;
  } else {
    act->finite += a * bound;
    act->magnitude += std::fabs(a * bound);
  }
}

// An activity with the term a x removed, x at bound at the extreme, its
// infinite contribution counted in *ninf; unchanged for |a| <= eps.
void removeterm(double a, double bound, double eps, double *finite, int32_t *ninf)
{
  if (std::fabs(a) <= eps) return;
  if (std::isinf(bound))
    --*ninf;
  else
    *finite -= a * bound;
}

// The activity without the term a x, x at bound at the extreme; unknown
// (infinite, of the sign given) for |a| <= eps or when another term is
// infinite.
double residual(const ZLMI_conact &act, double eps, double a, double bound, double infsign)
{
  if (!(std::fabs(a) > eps)) return infsign * inf;
  if (std::isinf(bound)) return act.ninf == 1 ? act.finite : infsign * inf;
  return act.ninf == 0 ? act.finite - a * bound : infsign * inf;
}

// The two-term residual: x's and y's terms removed, b v added.
double residual2(const ZLMI_conact &act, double eps, double a, double xbound, double b,
                 double ybound, double v, double infsign)
{
  double finite = act.finite;
  int32_t ninf = act.ninf;
  removeterm(a, xbound, eps, &finite, &ninf);
  removeterm(b, ybound, eps, &finite, &ninf);
  return ninf > 0 ? infsign * inf : finite + b * v;
}

double scale(double v) { return std::max(1.0, std::fabs(v)); }

// Both activity ranges of a row in one pass over its nonzeros; the sums
// are those of ZLMI_con_computeminact and ZLMI_con_computemaxact. The pass
// also finds the reach, the largest |a| (u - l - margin) over the
// nonzeros: +inf when an integer's bound is fractional.
struct rowactivities {
  ZLMI_conact mn, mx;
  double reach = -inf;
};

void computeactivities(const ZLMI_prob &p, int32_t row, const double *lb, const double *ub,
                       double margin, rowactivities *act)
{
  *act = rowactivities{};
  bool fractional = false;
  for (int64_t k = p.rowbeg[row]; k < p.rowbeg[row + 1]; ++k) {
    const double a = p.rowval[k];
    if (a == 0.0) continue;
    const int32_t j = p.rowind[k];
    const double l = lb[j], u = ub[j];
    addterm(&act->mn, a, a > 0 ? l : u);
    addterm(&act->mx, a, a > 0 ? u : l);
    act->reach = std::max(act->reach, std::fabs(a) * (u - l - margin));
    if (p.isint[j]) fractional |= l != std::floor(l) || u != std::floor(u);
  }
  if (fractional) act->reach = inf;
}

// ZLMI_propbox_tighten's body, inlined into the row loop, where almost
// every call finds no tighter bound.
[[gnu::always_inline]] inline int32_t tightenbound(ZLMI_propbox *box, const ZLMI_settings &s,
                                                   int32_t j, double bound, double error,
                                                   bool upper, int32_t reason, bool *crossed,
                                                   int64_t *changes)
{
  *crossed = false;
  if (!std::isfinite(bound) || std::fabs(bound) > 1e9) return ZLMI_RES_OK;
  // The bound computed is off by up to error, so the margin includes it,
  // the rounding of an integer bound too.
  double nb = bound + (upper ? error : -error);
  if (box->prob->isint[j])
    nb = upper ? std::floor(nb + s.feastol) : std::ceil(nb - s.feastol);
  else
    nb += (upper ? 1.0 : -1.0) * 1e-9 * scale(bound);
  const double mine = upper ? box->ub[j] : box->lb[j];
  const double other = upper ? box->lb[j] : box->ub[j];
  const bool tighter =
      upper ? nb < mine - s.minboundchange * scale(nb) : nb > mine + s.minboundchange * scale(nb);
  if (!tighter) return ZLMI_RES_OK;
  if (upper ? nb < other : nb > other) {
    if (std::fabs(nb - other) > s.feastol * scale(other)) {
      *crossed = true;
      return ZLMI_RES_OK;
    }
    nb = other;
  }
  if (changes) ++*changes;
  return ZLMI_propbox_setbound(box, j, nb, upper, reason);
}

// The row set and local number of a row of the box.
const ZLMI_prob &rowset(const ZLMI_propbox &box, int32_t row, int32_t *i)
{
  const int32_t n0 = box.prob->numcon;
  *i = row < n0 ? row : row - n0;
  return row < n0 ? *box.prob : *box.extra;
}

// Propagation of one row of a box.
// Whether row i of integer variables holds no integral point within the
// bounds: its free entries move the activity in steps of their real common
// divisor, the fixed ones add a constant, and no step lies within the
// sides widened by the feasibility tolerance and what the integrality
// tolerance lets each term move (7 y - 7 z = -8 once x of 2 x + 7 y - 7 z
// = -6 is fixed at 1). Only rows whose sides lie closer together than
// their smallest free coefficient are looked at: any other holds a step.
bool nomultiple(const ZLMI_prob &p, int32_t i, const double *lb, const double *ub,
                const ZLMI_settings &s)
{
  const double lo = p.rlo[i], up = p.rup[i];
  if (!std::isfinite(lo) || !std::isfinite(up)) return false;
  double fixed = 0.0, slack = s.feastol, least = inf;
  int32_t nfree = 0;
  bool integral = true;
  for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
    const int32_t j = p.rowind[k];
    const double a = p.rowval[k];
    if (a == 0.0) continue;
    if (!p.isint[j]) return false;
    slack += s.inttol * std::fabs(a);
    if (lb[j] == ub[j]) {
      fixed += a * lb[j];
      continue;
    }
    ++nfree;
    least = std::min(least, std::fabs(a));
    integral = integral && a == std::nearbyint(a) && std::fabs(a) < 0x1p52;
  }
  if (nfree < 2 || !(up - lo < least) || !(least > 1e-10)) return false;
  double step = 1.0;
  if (integral) {
    uint64_t g = 0;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1] && g != 1; ++k) {
      const int32_t j = p.rowind[k];
      if (p.rowval[k] != 0.0 && lb[j] != ub[j])
        g = ZLMI_gcd64(static_cast<int64_t>(g), static_cast<int64_t>(p.rowval[k]));
    }
    step = static_cast<double>(g);
  } else {
    thread_local std::vector<double> free;
    free.clear();
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
      if (p.rowval[k] != 0.0 && lb[p.rowind[k]] != ub[p.rowind[k]]) free.push_back(p.rowval[k]);
    double m = 0.0;
    if (!ZLMI_integralscale(free.data(), static_cast<int64_t>(free.size()), &m, 1e-10, 10000000) ||
        !(m > 0.0))
      return false;
    step = 1.0 / m;
  }
  if (!(step > 0.0)) return false;
  const double l = (lo - fixed - slack) / step, h = (up - fixed + slack) / step;
  // Far from 0 the multiples of the step are not told apart.
  if (!(std::fabs(l) <= 1e12 && std::fabs(h) <= 1e12)) return false;
  return std::ceil(l) > std::floor(h);
}

struct rowpropagator {
  ZLMI_propbox &box;
  const ZLMI_settings &s;
  int32_t row;  // the row's number in the box
  int64_t changes = 0;
  int32_t err = ZLMI_RES_OK;
  int32_t conflictvar = -1;
  bool counted = false;  // the pass got past the redundancy test
  // The row has no integral point, which no bound of the conflict's
  // variables explains: the conflict analysis, which walks back bound
  // changes to a row's violated side, is not asked.
  bool divisor = false;

  bool several = false;  // the row has more than one nonzero

  // A new bound of variable j from the row; false on infeasibility or an
  // error. A first bound of a variable unbounded on that side is taken
  // from a row of several nonzeros only within 1e6 in magnitude: a larger
  // one would only spoil the relaxations' numerics.
  bool tighten(int32_t j, double bound, double error, bool upper)
  {
    if (several && (upper ? box.ub[j] == inf && bound > 1e6 : box.lb[j] == -inf && bound < -1e6))
      return true;
    bool crossed = false;
    const int64_t before = changes;
    err = tightenbound(&box, s, j, bound, error, upper, row + box.rowoffset, &crossed, &changes);
    if (crossed) conflictvar = j;
    if (!box.tolerant && !box.prob->isint[j] && (crossed || changes != before)) box.exact = true;
    return err == ZLMI_RES_OK && !crossed;
  }

  // False when the row proves the bounds infeasible or an error occurred.
  // A row without integral points also moves its free integers' bounds by
  // at least a unit a pass until they cross (y - z = -6.3 once x of
  // 0.9 x + y - z = 0 is fixed at 7), and the conflict analysis learns from
  // that crossing, which flugpl's search needs (164 branches on one thread
  // with the learned rows, 272 when the divisor test cut those nodes
  // short). So the divisor test comes after a pass that tightened nothing,
  // or at once when a variable of the row spans more than a hundred units,
  // which so many passes would take to cross, or never cross at all.
  bool run(const ZLMI_prob &p, int32_t i)
  {
    if (!pass(p, i)) return false;
    if ((changes == 0 || widefree(p, i)) && nomultiple(p, i, box.lb, box.ub, s)) {
      divisor = true;
      return false;
    }
    return true;
  }

  // Whether a variable of row i spans more than a hundred units.
  bool widefree(const ZLMI_prob &p, int32_t i) const
  {
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
      const int32_t j = p.rowind[k];
      if (p.rowval[k] != 0.0 && !(box.ub[j] - box.lb[j] <= 100.0)) return true;
    }
    return false;
  }

  // One pass of the row over its variables' bounds.
  bool pass(const ZLMI_prob &p, int32_t i)
  {
    const double *lb = box.lb, *ub = box.ub;
    // A variable whose bounds are off the implied ones by less than a
    // quarter of the smaller of the bound change and feasibility
    // tolerances is not tightened.
    const double margin = 0.25 * std::max(0.0, std::min(s.minboundchange, s.feastol));
    rowactivities act;
    computeactivities(p, i, lb, ub, margin, &act);
    const ZLMI_conact &mn = act.mn, &mx = act.mx;
    const double lo = p.rlo[i], up = p.rup[i];
    // Redundant: each side holds over the whole activity range (to the
    // machine epsilon).
    const double eps = std::numeric_limits<double>::epsilon();
    const bool lodominated = mn.ninf > 0 ? lo == -inf : lo <= mn.finite + eps;
    const bool updominated = mx.ninf > 0 ? up == inf : up >= mx.finite - eps;
    counted = !(lodominated && updominated);
    // The rounding error of a sum is far below 1e-12 of its terms' size.
    const double errmin = 1e-12 * mn.magnitude, errmax = 1e-12 * mx.magnitude;
    if ((mn.ninf == 0 && mn.finite > up + s.feastol * scale(up) + errmin) ||
        (mx.ninf == 0 && mx.finite < lo - s.feastol * scale(lo) - errmax))
      return false;
    const bool useup = std::isfinite(up) && mn.ninf <= 1;
    const bool uselo = std::isfinite(lo) && mx.ninf <= 1;
    if (!useup && !uselo) return true;
    // No variable can tighten when the slack of each side used covers the
    // reach: a bound implied is then within the margin of the variable's
    // own (less than tighten forgives, rounding included), so the pass
    // ends as one without tightening.
    if (std::isfinite(act.reach) && (!useup || (mn.ninf == 0 && up - mn.finite >= act.reach)) &&
        (!uselo || (mx.ninf == 0 && mx.finite - lo >= act.reach)))
      return true;
    const bool intonly = box.propstat[static_cast<size_t>(row)].intonly;
    several = p.rowbeg[i + 1] - p.rowbeg[i] > 1;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
      const int32_t j = p.rowind[k];
      const double a = p.rowval[k];
      if (std::fabs(a) < 1e-9 || (intonly && !p.isint[j])) continue;
      // The residuals take the bounds the activities were computed with.
      const double l = lb[j], u = ub[j];
      // A point meets the row within the feasibility tolerance, so an
      // integer's bound keeps that slack, which a small coefficient makes
      // wide (3e-9 x >= 1e-12 holds at x = 0); taken absolute, so that the
      // rows of large sides still bound their integers. A continuous
      // variable's bound keeps it in a tolerant box.
      const double tol = p.isint[j] || box.tolerant ? s.feastol / std::fabs(a) : 0.0;
      if (useup) {
        const double rest = ZLMI_con_residualminact(mn, s, a, l, u);
        if (std::isfinite(rest) &&
            !tighten(j, (up - rest) / a, (errmin + 1e-12 * std::fabs(up)) / std::fabs(a) + tol,
                     a > 0))
          return false;
      }
      if (uselo) {
        const double rest = ZLMI_con_residualmaxact(mx, s, a, l, u);
        if (std::isfinite(rest) &&
            !tighten(j, (lo - rest) / a, (errmax + 1e-12 * std::fabs(lo)) / std::fabs(a) + tol,
                     a < 0))
          return false;
      }
    }
    return true;
  }
};

}  // namespace

void ZLMI_con_computeminact(const ZLMI_prob &p, int32_t row, const double *lb, const double *ub,
                            ZLMI_conact *act)
{
  *act = ZLMI_conact{};
  for (int64_t k = p.rowbeg[row]; k < p.rowbeg[row + 1]; ++k) {
    const double a = p.rowval[k];
    if (a != 0.0) addterm(act, a, a > 0 ? lb[p.rowind[k]] : ub[p.rowind[k]]);
  }
}

void ZLMI_con_computemaxact(const ZLMI_prob &p, int32_t row, const double *lb, const double *ub,
                            ZLMI_conact *act)
{
  *act = ZLMI_conact{};
  for (int64_t k = p.rowbeg[row]; k < p.rowbeg[row + 1]; ++k) {
    const double a = p.rowval[k];
    if (a != 0.0) addterm(act, a, a > 0 ? ub[p.rowind[k]] : lb[p.rowind[k]]);
  }
}

double ZLMI_con_residualminact(const ZLMI_conact &mn, const ZLMI_settings &s, double a, double l,
                               double u)
{
  return residual(mn, s.zerotol, a, a > 0 ? l : u, -1.0);
}

double ZLMI_con_residualmaxact(const ZLMI_conact &mx, const ZLMI_settings &s, double a, double l,
                               double u)
{
  return residual(mx, s.zerotol, a, a > 0 ? u : l, 1.0);
}

double ZLMI_con_residualminact2(const ZLMI_conact &mn, const ZLMI_settings &s, double a, double lx,
                                double ux, double b, double ly, double uy, double v)
{
  return residual2(mn, s.zerotol, a, a > 0 ? lx : ux, b, b > 0 ? ly : uy, v, -1.0);
}

double ZLMI_con_residualmaxact2(const ZLMI_conact &mx, const ZLMI_settings &s, double a, double lx,
                                double ux, double b, double ly, double uy, double v)
{
  return residual2(mx, s.zerotol, a, a > 0 ? ux : lx, b, b > 0 ? uy : ly, v, 1.0);
}

int32_t ZLMI_propbox_tighten(ZLMI_propbox *box, const ZLMI_settings &s, int32_t j, double bound,
                             double error, bool upper, int32_t reason, bool *crossed,
                             int64_t *changes)
{
  return tightenbound(box, s, j, bound, error, upper, reason, crossed, changes);
}

int32_t ZLMI_propbox_init(ZLMI_propbox *box, const ZLMI_prob &prob, const ZLMI_prob *extra,
                          double *lb, double *ub)
{
  box->prob = &prob;
  box->extra = extra && extra->numcon > 0 && extra->numvar == prob.numvar ? extra : nullptr;
  box->lb = lb;
  box->ub = ub;
  box->changed = false;
  try {
    const int32_t n = ZLMI_propbox_numrows(*box);
    box->modified.assign(n, 0);
    box->propstat.assign(n, ZLMI_conpropstat{});
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  for (size_t r = static_cast<size_t>(prob.numcon); r < box->propstat.size(); ++r)
    box->propstat[r].idlepasses = 0;
  return ZLMI_RES_OK;
}

int32_t ZLMI_propbox_numrows(const ZLMI_propbox &box)
{
  return box.prob->numcon + (box.extra ? box.extra->numcon : 0);
}

void ZLMI_propbox_setextraintonly(ZLMI_propbox *box, bool flag)
{
  for (size_t r = static_cast<size_t>(box->prob->numcon); r < box->propstat.size(); ++r)
    box->propstat[r].intonly = flag;
}

void ZLMI_con_setintonly(ZLMI_propbox *box, int32_t row, bool flag)
{
  box->propstat[static_cast<size_t>(row)].intonly = flag;
}

bool ZLMI_con_getintonly(const ZLMI_propbox &box, int32_t row)
{
  return box.propstat[static_cast<size_t>(row)].intonly;
}

void ZLMI_con_setidlepasses(ZLMI_propbox *box, int32_t row, int64_t n)
{
  box->propstat[static_cast<size_t>(row)].idlepasses = n;
}

int64_t ZLMI_con_getidlepasses(const ZLMI_propbox &box, int32_t row)
{
  return box.propstat[static_cast<size_t>(row)].idlepasses;
}

double ZLMI_con_getpropscore(const ZLMI_propbox &box, int32_t row)
{
  return box.propstat[static_cast<size_t>(row)].score;
}

uint64_t ZLMI_con_getpropcalls(const ZLMI_propbox &box, int32_t row)
{
  return box.propstat[static_cast<size_t>(row)].calls;
}

bool ZLMI_con_ismodified(const ZLMI_propbox &box, int32_t row)
{
  return box.modified[static_cast<size_t>(row)] != 0;
}

int32_t ZLMI_con_setmodified(ZLMI_propbox *box, int32_t row, int32_t flag)
{
  if (!flag) {
    box->modified[row] = 0;
    return ZLMI_RES_OK;
  }
  box->changed = true;
  if (int32_t r = ZLMI_eventdispatcher_raiseconmodified(&box->events, row)) return r;
  box->modified[row] = 1;
  return ZLMI_RES_OK;
}

int32_t ZLMI_propbox_markcolumn(ZLMI_propbox *box, int32_t j)
{
  const ZLMI_prob *sets[2] = {box->prob, box->extra};
  int32_t first = 0;
  for (const ZLMI_prob *q : sets) {
    if (!q) continue;
    for (int64_t k = q->colbeg[j]; k < q->colbeg[j + 1]; ++k)
      if (q->rowlinear[q->colind[k]])
        if (int32_t r = ZLMI_con_setmodified(box, first + q->colind[k], 1)) return r;
    first += q->numcon;
  }
  return ZLMI_RES_OK;
}

int32_t ZLMI_propbox_setbound(ZLMI_propbox *box, int32_t j, double value, bool upper,
                              int32_t reason)
{
  double &mine = upper ? box->ub[j] : box->lb[j];
  const double old = mine;
  if (box->trail) box->trail->entries.push_back({j, old, value, !upper, reason});
  mine = value;
  if (int32_t r = upper ? ZLMI_eventdispatcher_raiseubchanged(&box->events, j, old)
                        : ZLMI_eventdispatcher_raiselbchanged(&box->events, j, old))
    return r;
  if (reason >= 0)
    if (int32_t r =
            ZLMI_eventdispatcher_raisedomreduction(&box->events, reason - box->rowoffset, j))
      return r;
  return ZLMI_propbox_markcolumn(box, j);
}

int32_t ZLMI_var_setlbx(ZLMI_propbox *box, int32_t j, double value, bool notify)
{
  if (value == box->lb[j]) return ZLMI_RES_OK;
  if (notify) return ZLMI_propbox_setbound(box, j, value, false, -1);
  const double old = box->lb[j];
  if (box->trail) box->trail->entries.push_back({j, old, value, true, -1});
  box->lb[j] = value;
  return ZLMI_eventdispatcher_raiselbchanged(&box->events, j, old);
}

int32_t ZLMI_var_setubx(ZLMI_propbox *box, int32_t j, double value, bool notify)
{
  if (value == box->ub[j]) return ZLMI_RES_OK;
  if (notify) return ZLMI_propbox_setbound(box, j, value, true, -1);
  const double old = box->ub[j];
  if (box->trail) box->trail->entries.push_back({j, old, value, false, -1});
  box->ub[j] = value;
  return ZLMI_eventdispatcher_raiseubchanged(&box->events, j, old);
}

int32_t ZLMI_con_propagate(ZLMI_propbox *box, int32_t row, const ZLMI_settings &s, char *infeasible,
                           int64_t *changes, int64_t *work, bool reportconflict)
{
  int32_t i = 0;
  const ZLMI_prob &p = rowset(*box, row, &i);
  if (!p.rowlinear[i]) return ZLMI_RES_OK;
  const int64_t nnz = p.rowbeg[i + 1] - p.rowbeg[i];
  if (work) *work += nnz;
  rowpropagator rp{*box, s, row};
  const bool ok = rp.run(p, i);
  if (rp.counted) {
    ZLMI_conpropstat &st = box->propstat[static_cast<size_t>(row)];
    ++st.calls;
    if (rp.changes > 0) {
      st.score += static_cast<double>(p.numvar) / static_cast<double>(nnz);
      if (st.idlepasses != -1) st.idlepasses = 0;
    } else if (st.idlepasses != -1) {
      ++st.idlepasses;
    }
  }
  if (changes) *changes += rp.changes;
  if (rp.err != ZLMI_RES_OK) return rp.err;
  if (ok) return ZLMI_RES_OK;
  *infeasible = 1;
  if (rp.divisor) {
    if (box->trail) box->trail->conflictrow = -1;
    return ZLMI_RES_OK;
  }
  if (box->trail) {
    box->trail->conflictrow = row + box->rowoffset;
    box->trail->conflictvar = rp.conflictvar;
  }
  return reportconflict ? ZLMI_eventdispatcher_raiseconflict(&box->events, row, rp.conflictvar)
                        : ZLMI_RES_OK;
}

namespace {

// The conic row a as a model cone when it is one: a cone domain of the
// model's types (a power cone of one left-hand member as the quadratic
// cone, of two as a power cone; a geometric mean cone of two or three
// members) over expressions that are single variables (single, by
// expression) and no constants.
int32_t readacc(zlmtaskt *task, int64_t a, const std::vector<int32_t> &single,
                std::vector<int64_t> *afes, std::vector<double> *b, ZLMI_prob *p)
{
  int64_t n = 0, dom = 0;
  int32_t type = 0;
  if (int32_t r = ZLM_getaccn(task, a, &n)) return res(r);
  if (int32_t r = ZLM_getaccdomain(task, a, &dom)) return res(r);
  if (int32_t r = ZLM_getdomaintype(task, dom, &type)) return res(r);
  afes->resize(static_cast<size_t>(n));
  b->resize(static_cast<size_t>(n));
  if (int32_t r = ZLM_getaccafeidxlist(task, a, afes->data())) return res(r);
  if (int32_t r = ZLM_getaccb(task, a, b->data())) return res(r);
  ZLMI_probcone c;
  switch (type) {
  case ZLM_DOMAIN_QUADRATIC_CONE: c.type = ZLMI_PROBCONE_QUAD; break;
  case ZLM_DOMAIN_RQUADRATIC_CONE: c.type = ZLMI_PROBCONE_ROTATED_QUAD; break;
  case ZLM_DOMAIN_PRIMAL_EXP_CONE: c.type = ZLMI_PROBCONE_PRIMAL_EXP; break;
  case ZLM_DOMAIN_DUAL_EXP_CONE: c.type = ZLMI_PROBCONE_DUAL_EXP; break;
  case ZLM_DOMAIN_PRIMAL_POWER_CONE:
  case ZLM_DOMAIN_DUAL_POWER_CONE: {
    int64_t size = 0, nleft = 0;
    if (int32_t r = ZLM_getpowerdomaininfo(task, dom, &size, &nleft)) return res(r);
    // One left member: x_1 >= ||x_2..||, the quadratic cone.
    if (nleft == 1) break;
    if (nleft != 2) return ZLMI_RES_OK;
    double alpha[2] = {0.0, 0.0};
    if (int32_t r = ZLM_getpowerdomainalpha(task, dom, alpha)) return res(r);
    if (!(alpha[0] > 0.0 && alpha[1] > 0.0)) return ZLMI_RES_OK;
    c.type =
        type == ZLM_DOMAIN_PRIMAL_POWER_CONE ? ZLMI_PROBCONE_PRIMAL_POW : ZLMI_PROBCONE_DUAL_POW;
    c.params = {alpha[0] / (alpha[0] + alpha[1])};
    break;
  }
  // The geometric mean cones of three members are the power cones of equal
  // weights; of two, x_1 >= |x_2|, the quadratic cone. Larger ones need
  // more weights than a cone of the model has.
  case ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE:
  case ZLM_DOMAIN_DUAL_GEO_MEAN_CONE:
    if (n == 3) {
      c.type = type == ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE ? ZLMI_PROBCONE_PRIMAL_POW
                                                       : ZLMI_PROBCONE_DUAL_POW;
      c.params = {0.5};
    } else if (n != 2) {
      return ZLMI_RES_OK;
    }
    break;
  default: return ZLMI_RES_OK;
  }
  for (size_t k = 0; k < afes->size(); ++k) {
    const int32_t j = single[static_cast<size_t>((*afes)[k])];
    if (j < 0 || (*b)[k] != 0.0) return ZLMI_RES_OK;
    ZLMI_cone_addvar(&c, j);
  }
  p->cones.push_back(std::move(c));
  return ZLMI_RES_OK;
}

// The task's cones as model cones, and the conic variables: the cones'
// members and the variables of every affine expression, which conic rows
// and disjunctions read.
int32_t buildcones(zlmtaskt *task, ZLMI_prob *p)
{
  int32_t numcone = 0, numbarvar = 0;
  int64_t numafe = 0;
  if (int32_t r = ZLM_getnumcone(task, &numcone)) return res(r);
  if (int32_t r = ZLM_getnumbarvar(task, &numbarvar)) return res(r);
  if (int32_t r = ZLM_getnumafe(task, &numafe)) return res(r);
  p->semidefinite = numbarvar > 0;
  p->incone.assign(p->numvar, 0);
  for (int32_t k = 0; k < numcone; ++k) {
    int32_t ct = 0, nummem = 0;
    double par = 0.0;
    if (int32_t r = ZLM_getconeinfo(task, k, &ct, &par, &nummem)) return res(r);
    ZLMI_probcone c;
    c.type = ct;
    if (ct == ZLM_CT_PPOW || ct == ZLM_CT_DPOW) c.params = {par};
    c.members.resize(nummem);
    if (int32_t r = ZLM_getcone(task, k, &ct, &par, &nummem, c.members.data())) return res(r);
    for (int32_t j : c.members) p->incone[j] = 1;
    p->cones.push_back(std::move(c));
  }
  // An expression of one variable with coefficient 1 and no constant is
  // that variable (-1 for another expression).
  std::vector<int32_t> single(static_cast<size_t>(numafe), -1);
  std::vector<int32_t> sub;
  std::vector<double> val;
  for (int64_t f = 0; f < numafe; ++f) {
    int32_t nz = 0;
    double g = 0.0;
    if (int32_t r = ZLM_getafefrownumnz(task, f, &nz)) return res(r);
    sub.resize(nz);
    val.resize(nz);
    if (int32_t r = ZLM_getafefrow(task, f, &nz, sub.data(), val.data())) return res(r);
    if (int32_t r = ZLM_getafeg(task, f, &g)) return res(r);
    for (int32_t k = 0; k < nz; ++k) p->incone[sub[k]] = 1;
    if (nz == 1 && val[0] == 1.0 && g == 0.0) single[f] = sub[0];
  }
  if (p->semidefinite) return ZLMI_RES_OK;  // expressions may hold semidefinite terms
  int64_t made = 0;
  return miomain_convertaccs(task, single, p, &made);
}

}  // namespace

int32_t miomain_convertaccs(zlmtaskt *task, const std::vector<int32_t> &single, ZLMI_prob *p,
                            int64_t *numcones)
{
  *numcones = 0;
  int64_t numacc = 0;
  if (int32_t r = ZLM_getnumacc(task, &numacc)) return res(r);
  const size_t before = p->cones.size();
  std::vector<int64_t> afes;
  std::vector<double> b;
  for (int64_t a = 0; a < numacc; ++a) {
    if (int32_t r = readacc(task, a, single, &afes, &b, p)) return r;
  }
  *numcones = static_cast<int64_t>(p->cones.size() - before);
  return ZLMI_RES_OK;
}

namespace {

// Brings the ids of one kind in line with its n positions.
void syncids(std::vector<int32_t> *ids, std::vector<int32_t> *pos, int32_t *next, int32_t n)
{
  const auto have = static_cast<int32_t>(ids->size());
  if (pos->size() < static_cast<size_t>(*next)) pos->resize(static_cast<size_t>(*next), -1);
  if (have > n) {
    for (int32_t q = n; q < have; ++q) (*pos)[static_cast<size_t>((*ids)[q])] = -1;
    ids->resize(static_cast<size_t>(n));
  }
  if (have >= n) return;
  ids->reserve(static_cast<size_t>(n));
  pos->resize(static_cast<size_t>(*next) + static_cast<size_t>(n - have), -1);
  for (int32_t q = have; q < n; ++q) {
    ids->push_back(*next);
    (*pos)[static_cast<size_t>(*next)] = q;
    ++*next;
  }
}

int32_t idat(const std::vector<int32_t> &ids, int32_t next, int32_t i)
{
  const auto have = static_cast<int32_t>(ids.size());
  return i < have ? ids[static_cast<size_t>(i)] : next + (i - have);
}

int32_t posofid(const std::vector<int32_t> &ids, const std::vector<int32_t> &pos, int32_t next,
                int32_t n, int32_t id)
{
  const auto have = static_cast<int32_t>(ids.size());
  if (id < 0) return -1;
  if (id >= next) {
    const int64_t q = static_cast<int64_t>(have) + (id - next);
    return q < n ? static_cast<int32_t>(q) : -1;
  }
  if (static_cast<size_t>(id) >= pos.size()) return -1;
  const int32_t q = pos[static_cast<size_t>(id)];
  return q >= 0 && q < n && q < have && ids[static_cast<size_t>(q)] == id ? q : -1;
}

// The ids follow a permutation of the positions (perm[new] = old).
void permuteids(std::vector<int32_t> *ids, std::vector<int32_t> *pos, const int32_t *perm)
{
  const std::vector<int32_t> old(*ids);
  for (size_t q = 0; q < old.size(); ++q) {
    (*ids)[q] = old[static_cast<size_t>(perm[q])];
    (*pos)[static_cast<size_t>((*ids)[q])] = static_cast<int32_t>(q);
  }
}

// Position i takes the id of the last position, whose id leaves; the arrays
// are in step with the positions before the removal.
void removeid(std::vector<int32_t> *ids, std::vector<int32_t> *pos, int32_t i)
{
  const size_t q = static_cast<size_t>(i);
  (*pos)[static_cast<size_t>((*ids)[q])] = -1;
  if (q + 1 != ids->size()) {
    (*ids)[q] = ids->back();
    (*pos)[static_cast<size_t>((*ids)[q])] = i;
  }
  ids->pop_back();
}

// The cached objective row holds exactly the objective's nonzeros.
bool holdsobjective(const ZLMI_prob &p)
{
  const ZLMI_objcon &o = p.objcon;
  size_t k = 0;
  for (int32_t j = 0; j < p.numvar; ++j) {
    const double cj = p.c[j];
    if (cj == 0.0) continue;
    if (k >= o.ind.size() || o.ind[k] != j) return false;
    if (!(o.val[k] == cj) && !(std::isnan(o.val[k]) && std::isnan(cj))) return false;
    ++k;
  }
  return k == o.ind.size();
}

}  // namespace

void ZLMI_prob_syncids(ZLMI_prob *p)
{
  syncids(&p->varid, &p->varpos, &p->nextvarid, p->numvar);
  syncids(&p->conid, &p->conpos, &p->nextconid, p->numcon);
}

int32_t ZLMI_prob_getvarid(const ZLMI_prob &p, int32_t i) { return idat(p.varid, p.nextvarid, i); }

int32_t ZLMI_prob_getconid(const ZLMI_prob &p, int32_t i) { return idat(p.conid, p.nextconid, i); }

int32_t ZLMI_prob_getvarbyid(const ZLMI_prob &p, int32_t id)
{
  return posofid(p.varid, p.varpos, p.nextvarid, p.numvar, id);
}

int32_t ZLMI_prob_getconbyid(const ZLMI_prob &p, int32_t id)
{
  return posofid(p.conid, p.conpos, p.nextconid, p.numcon, id);
}

int32_t ZLMI_prob_getnumvarids(const ZLMI_prob &p)
{
  return p.nextvarid + std::max(0, p.numvar - static_cast<int32_t>(p.varid.size()));
}

int32_t ZLMI_prob_getnumconids(const ZLMI_prob &p)
{
  return p.nextconid + std::max(0, p.numcon - static_cast<int32_t>(p.conid.size()));
}

int32_t ZLMI_prob_nextvarid(ZLMI_prob *p)
{
  syncids(&p->varid, &p->varpos, &p->nextvarid, p->numvar);
  p->varpos.push_back(-1);
  return p->nextvarid++;
}

int32_t ZLMI_prob_nextconid(ZLMI_prob *p)
{
  syncids(&p->conid, &p->conpos, &p->nextconid, p->numcon);
  p->conpos.push_back(-1);
  return p->nextconid++;
}

int32_t ZLMI_prob_nextconeid(ZLMI_prob *p) { return p->nextconeid++; }

void ZLMI_prob_updateobjcon(ZLMI_prob *p)
{
  if (!p->objstale && p->objcon.id >= 0 && holdsobjective(*p)) return;
  ZLMI_objcon row;
  row.ind.reserve(static_cast<size_t>(p->numvar));
  row.val.reserve(static_cast<size_t>(p->numvar));
  for (int32_t j = 0; j < p->numvar; ++j)
    if (p->c[j] != 0.0) {
      row.ind.push_back(j);
      row.val.push_back(p->c[j]);
    }
  row.id = ZLMI_prob_nextconid(p);
  p->objcon = std::move(row);
  p->objstale = false;
}

const ZLMI_objcon &ZLMI_prob_getobjcon(ZLMI_prob *p)
{
  ZLMI_prob_updateobjcon(p);
  return p->objcon;
}

int32_t ZLMI_prob_load(ZLMI_prob *p, ZLMI_relations *rels, int32_t m, int32_t n, const double *obj,
                       double cfix, const int64_t *rowstart, const int64_t *rowend,
                       const int32_t *ind, const double *val, const double *rlo, const double *rup,
                       const double *lb, const double *ub, const std::vector<ZLMI_probcone> &cones,
                       const std::vector<ZLMI_modelimpl> &impls, const int32_t *types)
{
  *p = ZLMI_prob{};
  const auto outside = [n](int32_t j) { return j < 0 || j >= n; };
  for (int32_t i = 0; i < m; ++i) {
    if (rowend[i] < rowstart[i]) return ZLMI_RES_ERR_MIO_INTERNAL;
    if (std::any_of(ind + rowstart[i], ind + rowend[i], outside)) return ZLMI_RES_ERR_MIO_INTERNAL;
  }
  for (const ZLMI_probcone &cone : cones)
    if (std::any_of(cone.members.begin(), cone.members.end(), outside) ||
        std::any_of(cone.aux.begin(), cone.aux.end(), outside))
      return ZLMI_RES_ERR_MIO_INTERNAL;
  for (const ZLMI_modelimpl &e : impls)
    if (outside(e.x) || outside(e.y)) return ZLMI_RES_ERR_MIO_INTERNAL;
  try {
    p->numvar = n;
    p->numcon = m;
    p->cfix = cfix;
    p->c.assign(obj, obj + n);
    p->lb.assign(lb, lb + n);
    p->ub.assign(ub, ub + n);
    p->isint.resize(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) p->isint[j] = types[j] != 0 ? 1 : 0;
    p->rlo.assign(rlo, rlo + m);
    p->rup.assign(rup, rup + m);
    p->rowlinear.assign(static_cast<size_t>(m), 1);
    int64_t nnz = 0;
    for (int32_t i = 0; i < m; ++i) nnz += rowend[i] - rowstart[i];
    p->rowind.reserve(static_cast<size_t>(nnz));
    p->rowval.reserve(static_cast<size_t>(nnz));
    p->rowbeg.reserve(static_cast<size_t>(m) + 1);
    p->rowbeg.push_back(0);
    for (int32_t i = 0; i < m; ++i) {
      p->rowind.insert(p->rowind.end(), ind + rowstart[i], ind + rowend[i]);
      p->rowval.insert(p->rowval.end(), val + rowstart[i], val + rowend[i]);
      p->rowbeg.push_back(static_cast<int64_t>(p->rowind.size()));
    }
    ZLMI_prob_buildcolumns(p);
    for (const ZLMI_probcone &cone : cones)
      if (ZLMI_prob_addcone(p, cone) < 0) throw std::bad_alloc();
  } catch (const std::bad_alloc &) {
    *p = ZLMI_prob{};
    return ZLMI_RES_ERR_SPACE;
  }
  if (!rels) return ZLMI_RES_OK;
  ZLMI_relations_reset(rels, n);
  for (const ZLMI_modelimpl &e : impls)
    if (ZLMI_var_addimpl(rels, e.x, e.y, e.literal, e.bound, e.direction, 1))
      return ZLMI_RES_ERR_SPACE;
  return ZLMI_RES_OK;
}

int32_t ZLMI_prob::numint() const
{
  return static_cast<int32_t>(std::count(isint.begin(), isint.end(), 1));
}

int32_t ZLMI_prob_conicrowsascones(zlmtaskt *task, bool *all)
{
  *all = false;
  ZLMI_prob q;
  int32_t numcone = 0;
  int64_t numacc = 0;
  if (int32_t r = ZLM_getnumvar(task, &q.numvar)) return res(r);
  if (int32_t r = ZLM_getnumcone(task, &numcone)) return res(r);
  if (int32_t r = ZLM_getnumacc(task, &numacc)) return res(r);
  try {
    if (int32_t r = buildcones(task, &q)) return r;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  *all = !q.semidefinite && static_cast<int64_t>(q.cones.size()) == numcone + numacc;
  return ZLMI_RES_OK;
}

int32_t miomain_buildfromtask(zlmtaskt *task, ZLMI_prob *p)
{
  *p = ZLMI_prob{};
  int32_t sense = 0;
  if (int32_t r = ZLM_getnumvar(task, &p->numvar)) return res(r);
  if (int32_t r = ZLM_getnumcon(task, &p->numcon)) return res(r);
  if (int32_t r = ZLM_getobjsense(task, &sense)) return res(r);
  p->sign = sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  int64_t qonz = 0;
  if (int32_t r = ZLM_getnumqobjnz64(task, &qonz)) return res(r);
  p->quadobj = qonz > 0;
  p->quadcon = zolmadat_hasqcon(task);
  p->conic = zolmadat_hasconic(task);
  try {
    p->c.resize(p->numvar);
    p->lb.resize(p->numvar);
    p->ub.resize(p->numvar);
    p->isint.resize(p->numvar);
    p->rlo.resize(p->numcon);
    p->rup.resize(p->numcon);
    p->rowlinear.resize(p->numcon);
    if (int32_t r = ZLM_getc(task, p->c.data())) return res(r);
    if (int32_t r = ZLM_getcfix(task, &p->cfix)) return res(r);
    p->cfix *= p->sign;
    for (int32_t j = 0; j < p->numvar; ++j) {
      p->c[j] *= p->sign;
      int32_t bk = 0, type = 0;
      double bl = 0, bu = 0;
      if (int32_t r = ZLM_getvarbound(task, j, &bk, &bl, &bu)) return res(r);
      tobounds(bk, bl, bu, &p->lb[j], &p->ub[j]);
      if (int32_t r = ZLM_getvartype(task, j, &type)) return res(r);
      p->isint[j] = type == ZLM_VAR_TYPE_INT;
    }
    if (int32_t r = buildrows(task, p)) return r;
    ZLMI_prob_buildcolumns(p);
    if (p->conic)
      if (int32_t r = buildcones(task, p)) return r;
    for (ZLMI_probcone &cone : p->cones) cone.id = ZLMI_prob_nextconeid(p);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

int32_t miomain_countaccdjc(zlmtaskt *task, ZLMI_accdjccounts *counts)
{
  *counts = ZLMI_accdjccounts{};
  ZLMI_accdjccounts k;
  std::vector<int64_t> afes;
  // The affine expressions of one ACC or DJC into k's sums.
  const auto addexprs = [&](int64_t n, int64_t *count, int64_t *nz) -> int32_t {
    k.maxafe = std::max(k.maxafe, n);
    *count += n;
    for (int64_t f : afes) {
      int32_t numnz = 0;
      if (int32_t r = ZLM_getafefrownumnz(task, f, &numnz)) return res(r);
      *nz += numnz + 1;
    }
    return ZLMI_RES_OK;
  };
  try {
    if (int32_t r = ZLM_getnumacc(task, &k.numacc)) return res(r);
    for (int64_t a = 0; a < k.numacc; ++a) {
      int64_t n = 0;
      if (int32_t r = ZLM_getaccn(task, a, &n)) return res(r);
      afes.resize(static_cast<size_t>(n));
      if (int32_t r = ZLM_getaccafeidxlist(task, a, afes.data())) return res(r);
      if (int32_t r = addexprs(n, &k.accafe, &k.accnz)) return r;
    }
    if (int32_t r = ZLM_getnumdjc(task, &k.numdjc)) return res(r);
    for (int64_t d = 0; d < k.numdjc; ++d) {
      int64_t n = 0, terms = 0;
      if (int32_t r = ZLM_getdjcnumterm(task, d, &terms)) return res(r);
      if (int32_t r = ZLM_getdjcnumafe(task, d, &n)) return res(r);
      afes.resize(static_cast<size_t>(n));
      if (int32_t r = ZLM_getdjcafeidxlist(task, d, afes.data())) return res(r);
      k.djcterm += terms;
      if (int32_t r = addexprs(n, &k.djcafe, &k.djcnz)) return r;
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  k.djcimpl = 2 * k.djcafe;
  *counts = k;
  return ZLMI_RES_OK;
}

int32_t miomain_buildprob(ZLMI_settings *settings, zlmtaskt *task, bool permute, ZLMI_prob *prob,
                          std::vector<double> *start, bool *defined)
{
  *defined = false;
  ZLMI_accdjccounts counts;
  if (int32_t r = miomain_countaccdjc(task, &counts)) return r;
  if (counts.numdjc > 0) return ZLMI_RES_ERR_MIO_INTERNAL;
  if (int32_t r = miomain_buildfromtask(task, prob)) return r;
  if (int32_t r = miomain_getstartsol(settings, task, prob->numvar, start, defined)) return r;
  if (int32_t r = miomain_setnames(task, settings->namingmode, prob)) return r;
  int32_t method = 0;
  if (int32_t r = ZLM_getintparam(task, ZLM_IPAR_MIO_DATA_PERMUTATION_METHOD, &method))
    return res(r);
  if (!permute || method == ZLM_MIO_DATA_PERMUTATION_METHOD_NONE) return ZLMI_RES_OK;
  return miomain_permute(prob, method, static_cast<uint32_t>(settings->seed), nullptr, nullptr,
                         nullptr);
}

double ZLMI_prob_linobj(const ZLMI_prob &p, const double *x)
{
  double z = p.cfix;
  for (int32_t j = 0; j < p.numvar; ++j) z += p.c[j] * x[j];
  return z;
}

void ZLMI_prob_activities(const ZLMI_prob &p, const double *x, double *act)
{
  for (int32_t i = 0; i < p.numcon; ++i) act[i] = ZLMI_con_dot(p, i, x);
}

double ZLMI_con_dot(const ZLMI_prob &p, int32_t row, const double *x)
{
  const int64_t beg = p.rowbeg[row];
  return ZLMI_sparse_dot(x, p.rowval.data() + beg, p.rowind.data() + beg,
                         static_cast<int32_t>(p.rowbeg[row + 1] - beg));
}

double ZLMI_con_violation(const ZLMI_prob &p, int32_t row, double act)
{
  return std::max({act - p.rup[row], p.rlo[row] - act, 0.0});
}

bool ZLMI_con_isfeasact(const ZLMI_prob &p, int32_t row, double act, double tol)
{
  return act - p.rup[row] <= tol && act - p.rlo[row] >= -tol;
}

namespace {

void addwork(int64_t *work, int64_t n)
{
  if (work) *work += n;
}

// round(v) as a 64-bit integer, halves away from zero; saturated beyond
// the range so that huge bounds still hash deterministically.
uint64_t hashround(double v)
{
  if (!(std::fabs(v) < 9.2e18)) return v > 0 ? 0x7fffffffffffffffULL : 0x8000000000000000ULL;
  return static_cast<uint64_t>(std::llround(v));
}

}  // namespace

double ZLMI_con_norm(const ZLMI_prob &p, int32_t row, int64_t *work)
{
  const double *a = p.rowval.data() + p.rowbeg[row];
  const int32_t n = ZLMI_con_getnumnz(p, row);
  addwork(work, n);
  return std::sqrt(ZLMI_dot(a, a, n));
}

double ZLMI_con_normwithbounds(const ZLMI_prob &p, int32_t row, int64_t *work)
{
  const double *a = p.rowval.data() + p.rowbeg[row];
  const int32_t n = ZLMI_con_getnumnz(p, row);
  addwork(work, n + 2);
  double s = ZLMI_dot(a, a, n);
  if (std::isfinite(p.rlo[row])) s += p.rlo[row] * p.rlo[row];
  if (std::isfinite(p.rup[row])) s += p.rup[row] * p.rup[row];
  return std::sqrt(s);
}

double ZLMI_con_maxabscoef(const ZLMI_prob &p, int32_t row, int64_t *work)
{
  const int32_t n = ZLMI_con_getnumnz(p, row);
  addwork(work, n);
  return ZLMI_maxabs(p.rowval.data() + p.rowbeg[row], n);
}

void ZLMI_con_scatter(const ZLMI_prob &p, int32_t row, double *dense)
{
  for (int64_t k = p.rowbeg[row]; k < p.rowbeg[row + 1]; ++k) dense[p.rowind[k]] = p.rowval[k];
}

int32_t ZLMI_con_getnumintvars(const ZLMI_prob &p, int32_t row)
{
  int32_t n = 0;
  for (int64_t k = p.rowbeg[row]; k < p.rowbeg[row + 1]; ++k) n += p.isint[p.rowind[k]] ? 1 : 0;
  return n;
}

void ZLMI_var_getlocks(const ZLMI_prob &p, int32_t j, int32_t *down, int32_t *up)
{
  *down = *up = 0;
  for (int64_t e = p.colbeg[j]; e < p.colbeg[j + 1]; ++e) {
    const int32_t i = p.colind[e];
    const double a = p.colval[e];
    const bool lo = ZLMI_con_haslb(p, i), hi = ZLMI_con_hasub(p, i);
    if (!p.rowlinear[i]) {
      ++*down, ++*up;
      continue;
    }
    *up += a > 0 ? hi : lo;
    *down += a > 0 ? lo : hi;
  }
}

int32_t ZLMI_var_getnlocksdown(const ZLMI_prob &p, int32_t j)
{
  int32_t down = 0, up = 0;
  ZLMI_var_getlocks(p, j, &down, &up);
  return down;
}

int32_t ZLMI_var_getnlocksup(const ZLMI_prob &p, int32_t j)
{
  int32_t down = 0, up = 0;
  ZLMI_var_getlocks(p, j, &down, &up);
  return up;
}

double ZLMI_con_getintstep(const ZLMI_prob &p, int32_t row)
{
  const int64_t beg = p.rowbeg[row];
  const int32_t n = ZLMI_con_getnumnz(p, row);
  if (ZLMI_con_getnumintvars(p, row) < n) return 0.0;
  if (n == 0) return 1.0;
  if (n == 1) return p.rowval[beg];
  for (int32_t k = 0; k < n; ++k)
    if (std::fabs(p.rowval[beg + k]) <= 1e-10) return -1.0;
  double m = 0.0;
  if (!ZLMI_integralscale(p.rowval.data() + beg, n, &m, 1e-10, 10000000)) return -1.0;
  return 1.0 / m;
}

double ZLMI_var_boundviolation(const ZLMI_prob &p, int32_t j, double v)
{
  return std::max({v - p.ub[j], p.lb[j] - v, 0.0});
}

void ZLMI_var_impliedbounds(const ZLMI_settings &s, bool isint, double l, double u, double a,
                            double slower, double supper, bool several, int64_t *work, double *outl,
                            double *outu)
{
  const double eps = s.zerotol;
  double nl = l, nu = u;
  if (std::isfinite(supper)) {
    const double b = supper / a;
    if (a > eps && b < u) nu = b;
    if (a < -eps && b > l) nl = b;
  }
  if (std::isfinite(slower)) {
    const double b = slower / a;
    if (a > eps) nl = std::max(b, l);
    if (a < -eps) nu = std::min(b, u);
  }
  if (several) {
    if (nl > l) nl = std::max(std::floor(nl * 100000.0 + 1e-5) * 1e-5, l);
    if (nu < u) nu = std::min(std::ceil(nu * 100000.0 - 1e-5) * 1e-5, u);
  }
  if (isint) {
    const double tau = std::max(std::fabs(s.roundtol / a), s.roundtol);
    nu = std::min(std::floor(nu + tau), u);
    nl = std::max(std::ceil(nl - tau), l);
  }
  if (nl - nu <= s.feastol && !(nl - nu < -s.snaptol)) nl = nu = std::max(l, nu);
  addwork(work, 2);
  *outl = nl;
  *outu = nu;
}

void ZLMI_con_impliedbounds(const ZLMI_prob &p, const ZLMI_settings &s, int32_t row, int64_t k,
                            const double *lb, const double *ub, const ZLMI_conact &mn,
                            const ZLMI_conact &mx, const double *minres, const double *maxres,
                            int64_t *work, double *outl, double *outu)
{
  addwork(work, 4);
  const int64_t e = p.rowbeg[row] + k;
  const int32_t j = p.rowind[e];
  const double a = p.rowval[e], l = lb[j], u = ub[j];
  const double up = p.rup[row], lo = p.rlo[row];
  const double rmin = minres ? minres[k] : ZLMI_con_residualminact(mn, s, a, l, u);
  const double rmax = maxres ? maxres[k] : ZLMI_con_residualmaxact(mx, s, a, l, u);
  const double supper = std::isinf(up) ? inf : up - rmin;
  const double slower = std::isinf(lo) ? -inf : lo - rmax;
  ZLMI_var_impliedbounds(s, p.isint[j] != 0, l, u, a, slower, supper, ZLMI_con_getnumnz(p, row) > 1,
                         work, outl, outu);
}

void ZLMI_var_rowimpliedbounds(const ZLMI_prob &p, const ZLMI_settings &s, int32_t j,
                               const double *lb, const double *ub, double *outl, double *outu)
{
  const double eps = s.zerotol;
  double L = -inf, U = inf;
  for (int64_t e = p.colbeg[j]; e < p.colbeg[j + 1]; ++e) {
    const int32_t i = p.colind[e];
    const double a = p.colval[e];
    if (!p.rowlinear[i] || !(std::fabs(a) > eps)) continue;
    ZLMI_conact mn, mx;
    if (std::isfinite(p.rup[i])) {
      ZLMI_con_computeminact(p, i, lb, ub, &mn);
      const double r = ZLMI_con_residualminact(mn, s, a, lb[j], ub[j]);
      const double b = (p.rup[i] - r) / a;
      if (r > -inf && a > 0) U = std::min(U, b);
      if (r > -inf && a < 0) L = std::max(L, b);
    }
    if (std::isfinite(p.rlo[i])) {
      ZLMI_con_computemaxact(p, i, lb, ub, &mx);
      const double r = ZLMI_con_residualmaxact(mx, s, a, lb[j], ub[j]);
      const double b = (p.rlo[i] - r) / a;
      if (r < inf && a > 0) L = std::max(L, b);
      if (r < inf && a < 0) U = std::min(U, b);
    }
  }
  *outl = L;
  *outu = U;
}

uint64_t ZLMI_con_hash(const ZLMI_prob &p, int32_t row)
{
  constexpr double scale = 100000.0;
  constexpr uint64_t tup = 0x5f6c0c0c3fd3a1e4ULL, tlo = 0xec3385ea775ab285ULL;
  const int64_t beg = p.rowbeg[row], end = p.rowbeg[row + 1];
  double c = 1.0, d = -scale;
  if (end > beg) {
    int64_t first = beg;
    for (int64_t k = beg; k < end; ++k)
      if (p.rowind[k] < p.rowind[first]) first = k;
    c = p.rowval[first] > 0 ? 1.0 : (p.rowval[first] < 0 ? -1.0 : 0.0);
    d = scale * c / ZLMI_maxabs(p.rowval.data() + beg, static_cast<int32_t>(end - beg));
  }
  uint64_t sum = 0;
  for (int64_t k = beg; k < end; ++k) {
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(p.rowind[k])) << 32) |
                         (hashround(p.rowval[k] * d) & 0xffffffffULL);
    sum += ZLMI_hashmix64(key);
  }
  const bool positive = c >= 1.0;
  if (std::isfinite(p.rup[row]))
    sum += ZLMI_hashmix64((positive ? tup : tlo) + hashround(p.rup[row] * d));
  if (std::isfinite(p.rlo[row]))
    sum += ZLMI_hashmix64((positive ? tlo : tup) + hashround(p.rlo[row] * d));
  return sum;
}

double ZLMI_prob_maxviol(const ZLMI_prob &p, const double *x, bool relative)
{
  double worst = 0.0;
  const auto scaled = [relative](double d, double size) {
    return relative ? d / std::max(1.0, size) : d;
  };
  auto outside = [&](double v, double lo, double up) {
    if (v < lo) worst = std::max(worst, scaled(lo - v, std::fabs(lo)));
    if (v > up) worst = std::max(worst, scaled(v - up, std::fabs(up)));
    if (std::isnan(v)) worst = inf;
  };
  for (int32_t j = 0; j < p.numvar; ++j) {
    outside(x[j], p.lb[j], p.ub[j]);
    if (p.isint[j]) worst = std::max(worst, ZLMI_fracpart(x[j]));
  }
  // A row's violation is its activity's distance to the sides beyond the
  // rounding error of the sum (n 2^-52 times the sum of |a_j x_j|): an
  // integer solution holds each row within the feasibility tolerance itself,
  // while a row of huge terms is judged no finer than its sum is computed.
  for (int32_t i = 0; i < p.numcon; ++i) {
    if (!p.rowlinear[i]) continue;
    double act = 0.0, size = 0.0;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
      const double term = p.rowval[k] * x[p.rowind[k]];
      act += term;
      size += std::fabs(term);
    }
    const double err = static_cast<double>(p.rowbeg[i + 1] - p.rowbeg[i] + 1) * size * 0x1p-52;
    if (act < p.rlo[i])
      worst = std::max(worst, scaled(p.rlo[i] - act - err, std::max(std::fabs(p.rlo[i]), size)));
    if (act > p.rup[i])
      worst = std::max(worst, scaled(act - p.rup[i] - err, std::max(std::fabs(p.rup[i]), size)));
    if (std::isnan(act)) worst = inf;
  }
  return worst;
}

bool ZLMI_prob_prepare(const ZLMI_prob &p, const ZLMI_settings &s, double *lb, double *ub)
{
  for (int32_t i = 0; i < p.numcon; ++i)
    if (p.rlo[i] > p.rup[i]) return false;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (p.isint[j]) {
      if (std::isfinite(lb[j])) lb[j] = std::ceil(lb[j] - s.inttol);
      if (std::isfinite(ub[j])) ub[j] = std::floor(ub[j] + s.inttol);
    }
    if (lb[j] > ub[j] || lb[j] == inf || ub[j] == -inf) return false;
  }
  return true;
}

void ZLMI_probing_create(ZLMI_probing *node, int32_t numvar)
{
  *node = ZLMI_probing{};
  node->lowermark.assign(static_cast<size_t>(numvar), 0);
  node->uppermark.assign(static_cast<size_t>(numvar), 0);
  node->lowerreached.assign(static_cast<size_t>(numvar), 0.0);
  node->upperreached.assign(static_cast<size_t>(numvar), 0.0);
}

void ZLMI_probing_begin(ZLMI_probing *node, ZLMI_propbox *box)
{
  for (const int32_t j : node->lowerpos) node->lowermark[j] = 0;
  for (const int32_t j : node->upperpos) node->uppermark[j] = 0;
  node->lowerpos.clear();
  node->upperpos.clear();
  node->oldlb.clear();
  node->oldub.clear();
  node->trail.entries.clear();
  node->box = box;
  box->trail = &node->trail;
}

namespace {

// Turns the trail into the records: each bound's first change.
void takerecords(ZLMI_probing *node)
{
  for (const ZLMI_propentry &e : node->trail.entries) {
    char &mark = e.islower ? node->lowermark[e.j] : node->uppermark[e.j];
    if (mark) continue;
    mark = 1;
    (e.islower ? node->lowerpos : node->upperpos).push_back(e.j);
    (e.islower ? node->oldlb : node->oldub).push_back(e.oldbound);
  }
  node->trail.entries.clear();
  if (node->box) node->box->trail = nullptr;
}

}  // namespace

void ZLMI_probing_end(ZLMI_probing *node)
{
  takerecords(node);
  node->box = nullptr;
}

void ZLMI_probing_undo(ZLMI_probing *node, bool allrows)
{
  ZLMI_propbox *box = node->box;
  takerecords(node);
  if (!box) return;
  const ZLMI_prob &p = *box->prob;
  const auto unmark = [&](int32_t j) {
    for (int64_t e = p.colbeg[j]; e < p.colbeg[j + 1]; ++e) box->modified[p.colind[e]] = 0;
  };
  for (size_t i = 0; i < node->lowerpos.size(); ++i) {
    const int32_t j = node->lowerpos[i];
    node->lowerreached[j] = box->lb[j];
    box->lb[j] = node->oldlb[i];
    unmark(j);
  }
  for (size_t i = 0; i < node->upperpos.size(); ++i) {
    const int32_t j = node->upperpos[i];
    node->upperreached[j] = box->ub[j];
    box->ub[j] = node->oldub[i];
    unmark(j);
  }
  if (allrows) std::fill(box->modified.begin(), box->modified.end(), 0);
  box->changed = false;
  node->box = nullptr;
}

bool ZLMI_prob_propagate(const ZLMI_prob &p, const ZLMI_settings &s, double *lb, double *ub,
                         int64_t *changed)
{
  return ZLMI_prob_propagate_trail(p, s, lb, ub, changed, nullptr, 0);
}

namespace {

void markall(ZLMI_propbox *box)
{
  for (int32_t i = 0; i < box->prob->numcon; ++i) box->modified[i] = box->prob->rowlinear[i];
}

// Propagates the rows marked in the box within a budget of row visits,
// which keeps long chains of small tightenings in check; false when the
// bounds are proved infeasible. stable, when given, tells whether every
// queued row was propagated, so that all rows are stable on the bounds.
bool propagateonce(const ZLMI_settings &s, ZLMI_propbox *box, int64_t *changed, bool *stable)
{
  const int64_t budget = 20 * static_cast<int64_t>(box->prob->numcon) + 1000;
  char infeasible = 0;
  if (ZLMI_propagate_marked(s, box, nullptr, &infeasible, changed, budget)) throw std::bad_alloc();
  if (stable)
    *stable = infeasible == 0 &&
              std::find(box->modified.begin(), box->modified.end(), 1) == box->modified.end();
  return infeasible == 0;
}

// The same on the exact windows of the continuous variables, which give
// the tightest bounds. But rows that agree only within their tolerance
// leave such windows empty: 4.87e-5 x6 and 6770 x6 in two rows fix x6 at
// values 6.6e-6 apart, and the rows still hold both at x6 = -0.13440928
// to 3.2e-10. So when the bounds are proved infeasible after an exact
// window moved or crossed a continuous bound, the bound changes of the
// propagation are taken back (by the box's trail, or one of its own), and
// it runs again over every row with each window keeping the feasibility
// tolerance: only that proves the bounds infeasible, and its bounds hold
// every point that meets the rows within the tolerance.
bool propagatemarked(const ZLMI_settings &s, ZLMI_propbox *box, int64_t *changed, bool *stable)
{
  ZLMI_proptrail own;
  ZLMI_proptrail *trail = box->trail ? box->trail : &own;
  box->trail = trail;
  const size_t mark = trail->entries.size();
  const int32_t conflictrow = trail->conflictrow, conflictvar = trail->conflictvar;
  box->tolerant = box->exact = false;
  int64_t count = 0;
  bool feasible = propagateonce(s, box, &count, stable);
  if (!feasible && box->exact) {
    for (size_t k = trail->entries.size(); k-- > mark;) {
      const ZLMI_propentry &e = trail->entries[k];
      (e.islower ? box->lb : box->ub)[e.j] = e.oldbound;
    }
    trail->entries.resize(mark);
    trail->conflictrow = conflictrow;
    trail->conflictvar = conflictvar;
    markall(box);
    box->tolerant = true;
    count = 0;
    feasible = propagateonce(s, box, &count, stable);
    box->tolerant = false;
  }
  if (trail == &own) box->trail = nullptr;
  if (changed) *changed += count;
  return feasible;
}

}  // namespace

bool ZLMI_prob_propagate_trail(const ZLMI_prob &p, const ZLMI_settings &s, double *lb, double *ub,
                               int64_t *changed, ZLMI_proptrail *trail, int32_t rowoffset)
{
  ZLMI_propbox box;
  if (ZLMI_propbox_init(&box, p, nullptr, lb, ub)) throw std::bad_alloc();
  box.trail = trail;
  box.rowoffset = rowoffset;
  markall(&box);
  int64_t count = 0;
  const bool feasible = propagatemarked(s, &box, &count, nullptr);
  if (changed) *changed = count;
  return feasible;
}

namespace {

// The options of a probing run: ordered runs take the binaries by score,
// skip the sides that cannot tighten anything, look for substitutions and
// end after a streak of fruitless probes; plain runs probe the binaries in
// position order and only fix and tighten bounds.
struct probeoptions {
  bool ordered = false;
  bool implications = false;
  double theta = 0.01;
  ZLMI_probeplan *plan = nullptr;  // order, visits and budget of a persistent prober
};

double maxabscoef(const ZLMI_prob &p, int32_t j)
{
  double m = 0.0;
  for (int64_t e = p.colbeg[j]; e < p.colbeg[j + 1]; ++e) m = std::max(m, std::fabs(p.colval[e]));
  return m;
}

// The value at which a continuous k that propagation pinned to a sliver on
// one side of a probe can be fixed there, or NaN when it cannot. The rows
// of k, over the bounds the other variables reached on that side (bounds(q,
// &l, &u)) and k's own bounds lk, uk, leave k an interval without the
// loosening of propagation. Fixing k in it moves each row's activity by up
// to |a_k| times its width: that width is the freedom of the row's other
// terms (a 1e6 k beside 2e-6 terms), which a fixed k takes away. k is fixed
// at the interval's middle only when that move stays within 1e-9 and the
// rounding of the row's terms.
template <class Bounds>
double slivervalue(const ZLMI_prob &p, int32_t k, double lk, double uk, const Bounds &bounds,
                   int64_t *work)
{
  double lo = lk, up = uk, maxwidth = inf;
  for (int64_t e = p.colbeg[k]; e < p.colbeg[k + 1]; ++e) {
    const int32_t i = p.colind[e];
    const double ak = p.colval[e];
    if (!p.rowlinear[i]) return NAN;
    // The least and most activity of the row's other terms, and their size.
    double least = 0.0, most = 0.0, size = 0.0;
    for (int64_t f = p.rowbeg[i]; f < p.rowbeg[i + 1]; ++f) {
      const int32_t q = p.rowind[f];
      if (q == k) continue;
      double l = 0.0, u = 0.0;
      bounds(q, &l, &u);
      const double a = p.rowval[f];
      least += a > 0 ? a * l : a * u;
      most += a > 0 ? a * u : a * l;
      size += std::fabs(a) * std::max(std::fabs(l), std::fabs(u));
    }
    *work += p.rowbeg[i + 1] - p.rowbeg[i];
    // a_k k >= rlo - most and a_k k <= rup - least.
    const double fromlo = (p.rlo[i] - most) / ak, fromup = (p.rup[i] - least) / ak;
    if (ak > 0) {
      if (std::isfinite(fromlo)) lo = std::max(lo, fromlo);
      if (std::isfinite(fromup)) up = std::min(up, fromup);
    } else {
      if (std::isfinite(fromlo)) up = std::min(up, fromlo);
      if (std::isfinite(fromup)) lo = std::max(lo, fromup);
    }
    const double side = std::max(std::isfinite(p.rlo[i]) ? std::fabs(p.rlo[i]) : 0.0,
                                 std::isfinite(p.rup[i]) ? std::fabs(p.rup[i]) : 0.0);
    const double rounding = 4.0 * std::numeric_limits<double>::epsilon() * (side + size);
    maxwidth = std::min(maxwidth, (1e-9 + rounding) / std::fabs(ak));
  }
  if (!std::isfinite(lo) || !std::isfinite(up) || up - lo > maxwidth) return NAN;
  return 0.5 * (lo + up);
}

// The binaries y that one row of x's column forces when x is fixed at v
// over the bounds lb, ub: bit w of forced[y] is set for y forced to w, and
// touched lists the binaries marked. These are the pairs of literals that
// the clique table finds in the rows.
void rowforced(const ZLMI_prob &p, const ZLMI_settings &s, const double *lb, const double *ub,
               int32_t x, double v, std::vector<char> *forced, std::vector<int32_t> *touched)
{
  for (int64_t e = p.colbeg[x]; e < p.colbeg[x + 1]; ++e) {
    const int32_t i = p.colind[e];
    if (!p.rowlinear[i]) continue;
    // The row's activity range with x at v, and its infinite terms.
    double lo = 0.0, hi = 0.0;
    int32_t nlo = 0, nhi = 0;
    for (int64_t f = p.rowbeg[i]; f < p.rowbeg[i + 1]; ++f) {
      const int32_t k = p.rowind[f];
      const double a = p.rowval[f], l = k == x ? v : lb[k], u = k == x ? v : ub[k];
      const double least = a > 0 ? a * l : a * u, most = a > 0 ? a * u : a * l;
      if (std::isfinite(least))
        lo += least;
      else
        ++nlo;
      if (std::isfinite(most))
        hi += most;
      else
        ++nhi;
    }
    for (int64_t f = p.rowbeg[i]; f < p.rowbeg[i + 1]; ++f) {
      const int32_t y = p.rowind[f];
      if (y == x || !p.isint[y] || lb[y] != 0.0 || ub[y] != 1.0) continue;
      const double a = p.rowval[f];
      for (int32_t w = 0; w < 2; ++w) {
        // The activity range with y at w.
        const double least = lo - std::min(a, 0.0) + a * w, most = hi - std::max(a, 0.0) + a * w;
        const bool cut = (nlo == 0 && ZLMI_con_hasub(p, i) && least > p.rup[i] + s.feastol) ||
                         (nhi == 0 && ZLMI_con_haslb(p, i) && most < p.rlo[i] - s.feastol);
        if (!cut) continue;
        char &mark = (*forced)[static_cast<size_t>(y)];
        if (mark == 0) touched->push_back(y);
        mark = static_cast<char>(mark | (1 << (1 - w)));
      }
    }
  }
}

// The binaries of the bounds, in probing order.
std::vector<int32_t> candidates(const ZLMI_prob &p, const double *lb, const double *ub,
                                bool ordered)
{
  std::vector<std::pair<double, int32_t>> cand;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (!p.isint[j] || lb[j] != 0.0 || ub[j] != 1.0) continue;
    double score = 0.0;
    if (ordered) {
      int32_t down = 0, up = 0;
      ZLMI_var_getlocks(p, j, &down, &up);
      score = std::log((down + 1.0) * (up + 1.0));
    }
    cand.emplace_back(-score, j);
  }
  std::stable_sort(cand.begin(), cand.end());
  std::vector<int32_t> order;
  order.reserve(cand.size());
  for (const auto &c : cand) order.push_back(c.second);
  return order;
}

bool probeall(const ZLMI_prob &p, const ZLMI_settings &s, double *lb, double *ub,
              int64_t workbudget, const probeoptions &opt, ZLMI_proberesult *out)
{
  int64_t work = 0;
  // The probes start from bounds on which every row is stable, so that a
  // probe propagates only the rows of its variable's column (all rows when
  // the bounds could not be made stable within the budget).
  ZLMI_propbox base;
  if (ZLMI_propbox_init(&base, p, nullptr, lb, ub)) throw std::bad_alloc();
  markall(&base);
  bool stable = false;
  if (!propagatemarked(s, &base, nullptr, &stable)) return false;
  auto repropagate = [&]() {
    if (!stable) markall(&base);
    return propagatemarked(s, &base, nullptr, &stable);
  };
  // One side of the probe, j = v, on the bounds themselves, recorded by
  // node v and taken back; a side whose fixing of j cannot tighten any
  // row's other variables changes nothing.
  ZLMI_propbox box;
  if (ZLMI_propbox_init(&box, p, nullptr, lb, ub)) throw std::bad_alloc();
  ZLMI_probing nodes[2];
  for (ZLMI_probing &node : nodes) ZLMI_probing_create(&node, p.numvar);
  // The implications that earlier runs stored, by probed variable and
  // value; applied[v] marks, by variable, the bounds (1 upper, 2 lower) that
  // one of them set in the side v of the current probe.
  const std::vector<ZLMI_probeimpl> *stored = opt.plan ? opt.plan->stored : nullptr;
  std::vector<std::vector<int32_t>> storedof[2];
  std::vector<char> applied[2];
  std::vector<int32_t> appliedvars[2];
  if (stored && !stored->empty())
    for (int32_t v = 0; v < 2; ++v) {
      storedof[v].resize(static_cast<size_t>(p.numvar));
      applied[v].assign(static_cast<size_t>(p.numvar), 0);
    }
  if (!storedof[0].empty())
    for (size_t q = 0; q < stored->size(); ++q) {
      const ZLMI_probeimpl &e = (*stored)[q];
      if (e.x >= 0 && e.x < p.numvar && e.y >= 0 && e.y < p.numvar && (e.value & ~1) == 0)
        storedof[e.value][static_cast<size_t>(e.x)].push_back(static_cast<int32_t>(q));
    }
  // Sets the bounds that the stored implications of j = v give; false on
  // a bound they put past the other.
  auto ZLMI_probing_applyimpls = [&](int32_t j, int32_t v) {
    for (const int32_t y : appliedvars[v]) applied[v][static_cast<size_t>(y)] = 0;
    appliedvars[v].clear();
    if (storedof[v].empty()) return true;
    for (const int32_t q : storedof[v][static_cast<size_t>(j)]) {
      const ZLMI_probeimpl &e = (*stored)[static_cast<size_t>(q)];
      const auto y = static_cast<size_t>(e.y);
      work += 2;
      if (e.upper ? e.bound < lb[y] - s.feastol : e.bound > ub[y] + s.feastol) return false;
      if (e.upper ? !(e.bound < ub[y]) : !(e.bound > lb[y])) continue;
      const double b = e.upper ? std::max(e.bound, lb[y]) : std::min(e.bound, ub[y]);
      if (ZLMI_propbox_setbound(&box, e.y, b, e.upper, -1)) throw std::bad_alloc();
      if (applied[v][y] == 0) appliedvars[v].push_back(e.y);
      applied[v][y] = static_cast<char>(applied[v][y] | (e.upper ? 1 : 2));
    }
    return true;
  };
  auto ZLMI_prober_probeside = [&](int32_t j, int32_t v, bool skip) {
    ZLMI_probing_begin(&nodes[v], &box);
    bool feasible = true;
    if (!skip) {
      if (ZLMI_propbox_setbound(&box, j, v, v == 0, -1)) throw std::bad_alloc();
      feasible = ZLMI_probing_applyimpls(j, v);
      if (feasible && !stable) markall(&box);
      if (feasible) feasible = propagatemarked(s, &box, nullptr, nullptr);
    }
    ZLMI_probing_undo(&nodes[v], !stable);
    return feasible;
  };
  // The variables either side changed, in position order.
  std::vector<int32_t> changedvars;
  std::vector<char> listed(static_cast<size_t>(p.numvar), 0);
  // An ordered run that keeps deriving fixings and substitutions gets more
  // work: the budget grows with their average a per probe to (5a + 1) times
  // the given one.
  auto budget = [&](const ZLMI_proberesult &r) {
    if (!opt.ordered) return workbudget;
    const double avg = static_cast<double>(r.fixed + static_cast<int64_t>(r.subst.size())) /
                       static_cast<double>(std::max<int64_t>(r.probes, 1));
    return static_cast<int64_t>(std::min(5.0 * avg + 1.0, 6.0) * static_cast<double>(workbudget));
  };
  std::vector<char> substituted(static_cast<size_t>(p.numvar), 0);
  // Implications and pairs are kept to a size in proportion to the problem.
  const size_t roomfor =
      static_cast<size_t>(std::max<int64_t>(2000000, 10 * static_cast<int64_t>(p.rowind.size())));
  std::vector<char> forced[2];
  std::vector<int32_t> touched[2];
  if (opt.implications)
    for (std::vector<char> &f : forced) f.assign(static_cast<size_t>(p.numvar), 0);
  int32_t fruitless = 0;
  ZLMI_probeplan *plan = opt.plan;
  // The work done, where the plan keeps it, also when the run ends early.
  struct keepwork {
    ZLMI_probeplan *plan;
    const int64_t &work;
    ~keepwork()
    {
      if (plan) plan->work = work;
    }
  } kept{plan, work};
  // k fixed on each side of the probe of j, at different values (its
  // bounds reached there l0, u0 and l1, u1): k = l0 + (l1 - l0) j.
  // Propagation leaves a continuous k a sliver about the value it pins (its
  // bounds loosened by a relative 1e-9 and the rounding error): a sliver of
  // a relative 1e-8 counts as fixed, at the value its rows give it there
  // (k's own bounds before the probe are lk, uk). A side with an infinite
  // end is no sliver (a free x7 below 0.2625 and 1.2625 on the two sides
  // passed as one, and x7 = -3.4e10 + 20406 x0 cut off the optimum).
  auto ZLMI_probing_trysubst = [&](int32_t j, int32_t k, double lk, double uk, double l0, double u0,
                                   double l1, double u1) {
    const auto pinned = [&](double l, double u) {
      if (p.isint[k]) return l == u;
      return std::isfinite(l) && std::isfinite(u) && u - l <= 1e-8 * std::max(1.0, std::fabs(l));
    };
    if (!pinned(l0, u0) || !pinned(l1, u1)) return;
    const auto value = [&](int32_t v, double l, double u) {
      if (p.isint[k]) return l;
      const auto bounds = [&](int32_t q, double *ql, double *qu) {
        *ql = q == j ? v : ZLMI_probing_reachedlb(nodes[v], q, lb[q]);
        *qu = q == j ? v : ZLMI_probing_reachedub(nodes[v], q, ub[q]);
      };
      return std::clamp(slivervalue(p, k, lk, uk, bounds, &work), l, u);
    };
    const double c0 = value(0, l0, u0), c1 = value(1, l1, u1);
    if (std::isnan(c0) || std::isnan(c1)) return;
    const double f = c1 - c0;
    if (!(std::fabs(f) > (p.isint[k] ? 0.0 : 1e-6))) return;
    if (std::fabs(f) * opt.theta > 1.0 && opt.theta * maxabscoef(p, k) > 1.0) return;
    substituted[static_cast<size_t>(k)] = 1;
    out->subst.push_back({k, j, c0, f});
  };
  const std::vector<int32_t> order = plan ? plan->order : candidates(p, lb, ub, opt.ordered);
  // Probes j on both sides and applies what they show: a side that fails
  // fixes j to the other, else the bounds of the union of both sides, the
  // implications and pairs of one side alone and the substitutions. false
  // when the problem is infeasible.
  auto ZLMI_prober_probevar = [&](int32_t j) {
    int32_t down = 1, up = 1;
    if (opt.ordered) ZLMI_var_getlocks(p, j, &down, &up);
    const bool zero = ZLMI_prober_probeside(j, 0, down == 0);
    const bool one = zero || !opt.ordered ? ZLMI_prober_probeside(j, 1, up == 0) : true;
    if (!zero && !one) return false;
    if (!zero || !one) {
      lb[j] = ub[j] = zero ? 0.0 : 1.0;
      ++out->fixed;
      ZLMI_propbox_markcolumn(&base, j);
      return repropagate();
    }
    // Both sides feasible: every variable lies in the union of the two
    // propagated boxes; the rows of the tightened variables propagate then.
    const bool implications = opt.implications && out->impls.size() + out->pairs.size() < roomfor;
    if (implications)
      for (int32_t v = 0; v < 2; ++v) {
        for (const int32_t y : touched[v]) forced[v][static_cast<size_t>(y)] = 0;
        touched[v].clear();
        if (v == 0 ? down != 0 : up != 0) rowforced(p, s, lb, ub, j, v, &forced[v], &touched[v]);
      }
    changedvars.clear();
    for (const ZLMI_probing &node : nodes)
      for (const std::vector<int32_t> *pos : {&node.lowerpos, &node.upperpos})
        for (const int32_t k : *pos)
          if (!listed[static_cast<size_t>(k)]) {
            listed[static_cast<size_t>(k)] = 1;
            changedvars.push_back(k);
          }
    std::sort(changedvars.begin(), changedvars.end());
    for (const int32_t k : changedvars) listed[static_cast<size_t>(k)] = 0;
    base.changed = false;
    for (const int32_t k : changedvars) {
      if (k == j || (!p.isint[k] && !opt.ordered)) continue;
      // A continuous bound moves only by more than the feasibility tolerance.
      const double t = p.isint[k] ? 0.0 : s.feastol;
      // The bounds each side reached (k's own bounds are the probe's until
      // k's turn here).
      const double l0k = ZLMI_probing_reachedlb(nodes[0], k, lb[k]);
      const double l1k = ZLMI_probing_reachedlb(nodes[1], k, lb[k]);
      const double u0k = ZLMI_probing_reachedub(nodes[0], k, ub[k]);
      const double u1k = ZLMI_probing_reachedub(nodes[1], k, ub[k]);
      const double nl = std::min(l0k, l1k), nu = std::max(u0k, u1k);
      const double lk = lb[k], uk = ub[k];
      const bool wasfixed = lb[k] == ub[k];
      const bool raise = nl - lb[k] > t, lower = ub[k] - nu > t;
      const bool tightened = raise || lower;
      if (raise) lb[k] = nl, ++out->tightened;
      if (lower) ub[k] = nu, ++out->tightened;
      if (tightened && !wasfixed && lb[k] == ub[k]) --out->tightened, ++out->fixed;
      if (tightened) ZLMI_propbox_markcolumn(&base, k);
      if (implications) {
        // What only one value of j forces beyond the new bounds.
        const bool binary = p.isint[k] && lb[k] == 0.0 && ub[k] == 1.0;
        for (int32_t v = 0; v < 2; ++v) {
          const double lv = v == 1 ? l1k : l0k, uv = v == 1 ? u1k : u0k;
          const int32_t rowmark = forced[v][static_cast<size_t>(k)];
          for (const bool upper : {false, true}) {
            if (upper ? !(ub[k] - uv > t) : !(lv - lb[k] > t)) continue;
            // What a stored implication set is known already.
            if (!applied[v].empty() && (applied[v][static_cast<size_t>(k)] & (upper ? 1 : 2)))
              continue;
            if (!binary) {
              out->impls.push_back({j, k, v, upper, upper ? uv : lv});
              ++out->implications;
            } else if (!(rowmark & (upper ? 1 : 2))) {
              // j = v forces k to 0 (upper) or 1: j = v and k = 1 (or 0)
              // are never both true.
              out->pairs.push_back({j, v, k, upper ? 1 : 0});
            }
          }
        }
      }
      // A substitution of k by j when k is fixed on each side.
      if (opt.ordered && lb[k] != ub[k] && !substituted[static_cast<size_t>(k)])
        ZLMI_probing_trysubst(j, k, lk, uk, l0k, u0k, l1k, u1k);
    }
    return !base.changed || repropagate();
  };
  for (const int32_t j : order) {
    if (plan ? plan->overbudget(work, *out) : work >= budget(*out)) break;
    if (plan) ++(*plan->visits)[static_cast<size_t>(j)];
    if (lb[j] != 0.0 || ub[j] != 1.0 || substituted[static_cast<size_t>(j)]) continue;
    work += static_cast<int64_t>(p.numvar) + (p.colbeg[j + 1] - p.colbeg[j]) * 8;
    ++out->probes;
    const int64_t before =
        out->fixed + out->tightened + out->implications + static_cast<int64_t>(out->subst.size());
    if (!ZLMI_prober_probevar(j)) return false;
    const int64_t after =
        out->fixed + out->tightened + out->implications + static_cast<int64_t>(out->subst.size());
    if (after > before) {
      fruitless = 0;
    } else if (opt.ordered && ++fruitless > 500) {
      break;
    }
  }
  return true;
}

}  // namespace

bool ZLMI_prob_probe(const ZLMI_prob &p, const ZLMI_settings &s, double *lb, double *ub,
                     int64_t workbudget, int64_t *fixed)
{
  ZLMI_proberesult res;
  const bool feasible = probeall(p, s, lb, ub, workbudget, probeoptions{}, &res);
  if (fixed) *fixed = res.fixed + res.tightened;
  return feasible;
}

bool ZLMI_prober_run(const ZLMI_prob &p, const ZLMI_settings &s, double *lb, double *ub,
                     int64_t workbudget, double theta, bool implications, ZLMI_proberesult *out)
{
  *out = ZLMI_proberesult{};
  return probeall(p, s, lb, ub, workbudget, probeoptions{true, implications, theta}, out);
}

bool ZLMI_prob_probeplanned(const ZLMI_prob &p, const ZLMI_settings &s, double *lb, double *ub,
                            double theta, bool implications, ZLMI_probeplan *plan,
                            ZLMI_proberesult *out)
{
  *out = ZLMI_proberesult{};
  plan->work = 0;
  return probeall(p, s, lb, ub, 0, probeoptions{true, implications, theta, plan}, out);
}

// ---- Row and problem measures ---------------------------------------------------------------

bool ZLMI_con_isintegral(const ZLMI_prob &p, int32_t i)
{
  for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
    if (!p.isint[p.rowind[k]] || ZLMI_fracpart(p.rowval[k]) > 1e-16) return false;
  return true;
}

double ZLMI_con_updatedomwidth(const ZLMI_prob &p, int32_t i, const double *lb, const double *ub)
{
  double widest = -inf;
  for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
    const int32_t j = p.rowind[k];
    if (!std::isfinite(lb[j]) || !std::isfinite(ub[j])) return inf;
    widest = std::max(widest, ub[j] - lb[j]);
  }
  return widest;
}

double ZLMI_con_updatemaxcoef(const ZLMI_prob &p, int32_t i)
{
  double largest = -1.0;
  for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
    largest = std::max(largest, std::fabs(p.rowval[k]));
  return largest;
}

double ZLMI_con_efficacy(const ZLMI_prob &p, int32_t i, const double *x, double distance,
                         const double *rel, const double *lb, const double *ub)
{
  const double viol = std::max(ZLMI_con_dot(p, i, x) - p.rup[i], 0.0);
  double norm = 0.0;
  if (distance == 0.0) {
    norm = ZLMI_con_norm(p, i, nullptr);
  } else {
    double sum = 0.0;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
      const int32_t j = p.rowind[k];
      const double a = p.rowval[k];
      const double room = a > 0 ? rel[j] - lb[j] : ub[j] - rel[j];
      if (room > distance) sum += a * a;
    }
    norm = std::sqrt(sum);
  }
  return viol / std::max(norm, 1e-9);
}

double ZLMI_con_parallelism(const ZLMI_prob &p, int32_t i, const double *dense, double othernorm)
{
  const double dot = ZLMI_con_dot(p, i, dense);
  if (dot == 0.0) return 0.0;
  return std::fabs(dot) / (ZLMI_con_norm(p, i, nullptr) * othernorm);
}

double ZLMI_con_scaletointegral(ZLMI_prob *p, int32_t i, bool tryintegral)
{
  const int64_t beg = p->rowbeg[i];
  const int32_t n = ZLMI_con_getnumnz(*p, i);
  double *a = p->rowval.data() + beg;
  if (tryintegral && ZLMI_con_getnumintvars(*p, i) == n) {
    double m = 0.0;
    if (ZLMI_integralscale(a, n, &m, 1e-14, 1000)) {
      m = std::fabs(m);
      if (std::fabs(m - 1.0) <= 1e-14) return 1.0;
      for (int32_t k = n - 1; k >= 0; --k) a[k] *= m;
      if (ZLMI_con_haslb(*p, i)) ZLMI_con_setlb(p, i, std::ceil(p->rlo[i] * m - 1e-6));
      if (ZLMI_con_hasub(*p, i)) ZLMI_con_setub(p, i, std::floor(p->rup[i] * m + 1e-6));
      ZLMI_prob_buildcolumns(p);
      return m;
    }
  }
  double b = 0.0;
  for (int32_t k = 0; k < n; ++k)
    if (!p->isint[p->rowind[beg + k]]) b = std::max(b, std::fabs(a[k]));
  if (b == 0.0) return 1.0;
  const double c = std::ldexp(1.0, static_cast<int32_t>(std::lround(-std::log2(b))));
  if (c == 1.0) return 1.0;
  for (int32_t k = n - 1; k >= 0; --k) a[k] *= c;
  if (ZLMI_con_haslb(*p, i)) ZLMI_con_setlb(p, i, p->rlo[i] * c);
  if (ZLMI_con_hasub(*p, i)) ZLMI_con_setub(p, i, p->rup[i] * c);
  ZLMI_prob_buildcolumns(p);
  return c;
}

int32_t ZLMI_con_dropsmallcoefs(ZLMI_prob *p, int32_t i, const ZLMI_settings &s, const double *lb,
                                const double *ub)
{
  const int64_t beg = p->rowbeg[i];
  int64_t end = p->rowbeg[i + 1];
  for (int64_t k = end - 1; k >= beg; --k) {
    const int32_t j = p->rowind[k];
    const double a = p->rowval[k], l = lb[j], u = ub[j];
    if (l >= u) continue;
    const double n = static_cast<double>(end - beg);
    const bool tiny = std::isfinite(l) && std::isfinite(u) && std::fabs(a) <= 0.001 &&
                      n * std::fabs(a) * (u - l) <= 0.01 * s.feastol;
    if (tiny) {
      if (ZLMI_con_hasub(*p, i)) ZLMI_con_addtoub(p, i, -(a > 0 ? a * l : a * u));
      if (ZLMI_con_haslb(*p, i)) ZLMI_con_addtolb(p, i, -(a > 0 ? a * u : a * l));
    } else if (!(std::fabs(a) <= s.zerotol)) {
      continue;
    }
    --end;
    p->rowind[k] = p->rowind[end];
    p->rowval[k] = p->rowval[end];
  }
  const int64_t removed = p->rowbeg[i + 1] - end;
  if (removed == 0) return 0;
  p->rowind.erase(p->rowind.begin() + end, p->rowind.begin() + p->rowbeg[i + 1]);
  p->rowval.erase(p->rowval.begin() + end, p->rowval.begin() + p->rowbeg[i + 1]);
  for (int32_t r = i + 1; r <= p->numcon; ++r) p->rowbeg[r] -= removed;
  ZLMI_prob_buildcolumns(p);
  return static_cast<int32_t>(removed);
}

int32_t ZLMI_prob_getnumbinvars(const ZLMI_prob &p)
{
  int32_t n = 0;
  for (int32_t j = 0; j < p.numvar; ++j) n += ZLMI_var_isbinary(p, j) ? 1 : 0;
  return n;
}

int32_t ZLMI_prob_getnumfixedvars(const ZLMI_prob &p)
{
  int32_t n = 0;
  for (int32_t j = 0; j < p.numvar; ++j) n += ZLMI_var_isfixed(p, j) ? 1 : 0;
  return n;
}

int32_t ZLMI_prob_maxconlen(const ZLMI_prob &p)
{
  int32_t longest = 0;
  for (int32_t i = 0; i < p.numcon; ++i) longest = std::max(longest, ZLMI_con_getnumnz(p, i));
  return longest;
}

void ZLMI_prob_getvarbounds(const ZLMI_prob &p, double *lower, double *upper)
{
  std::copy(p.lb.begin(), p.lb.begin() + p.numvar, lower);
  std::copy(p.ub.begin(), p.ub.begin() + p.numvar, upper);
}

void ZLMI_prob_getconbounds(const ZLMI_prob &p, double *lower, double *upper)
{
  std::copy(p.rlo.begin(), p.rlo.begin() + p.numcon, lower);
  std::copy(p.rup.begin(), p.rup.begin() + p.numcon, upper);
}

void ZLMI_prob_getobjnz(const ZLMI_prob &p, double *values, char *flags, int32_t *list,
                        int32_t *count)
{
  for (int32_t j = 0; j < p.numvar; ++j) {
    values[j] = p.c[j];
    if (p.c[j] != 0.0) {  // NaN too
      flags[j] = 1;
      list[(*count)++] = j;
    }
  }
}

double ZLMI_prob_objnorm(const ZLMI_prob &p)
{
  return std::sqrt(ZLMI_dot(p.c.data(), p.c.data(), p.numvar));
}

void ZLMI_prob_getconetypecounts(const ZLMI_prob &p, int32_t counts[6])
{
  std::fill(counts, counts + 6, 0);
  for (const ZLMI_probcone &c : p.cones)
    if (c.type >= 0 && c.type < 6) ++counts[c.type];
}

void ZLMI_prob_getconevarcounts(const ZLMI_prob &p, int32_t *members, int32_t *binary,
                                int32_t *integer, int32_t *continuous)
{
  *members = *binary = *integer = *continuous = 0;
  for (const ZLMI_probcone &c : p.cones)
    for (int32_t j : c.members) {
      ++*members;
      if (!ZLMI_var_isinteger(p, j)) {
        ++*continuous;
        continue;
      }
      ++*integer;
      if (ZLMI_var_isbinary(p, j)) ++*binary;
    }
}

bool ZLMI_prob_relaxsolinbounds(const ZLMI_prob &p, const double *x, double tol)
{
  for (int32_t j = 0; j < p.numvar; ++j)
    if (!(x[j] >= p.lb[j] - tol && x[j] <= p.ub[j] + tol)) return false;
  return true;
}

std::string ZLMI_var_formatname(const ZLMI_prob &p, int32_t j, const char *prefix)
{
  const char *format = "%scx%d";
  if (ZLMI_var_isinteger(p, j)) format = p.lb[j] >= 0.0 && p.ub[j] <= 1.0 ? "%sbx%d" : "%sgx%d";
  char name[512];
  std::snprintf(name, sizeof name, format, prefix, ZLMI_prob_getvarid(p, j));
  return name;
}

namespace {

// Stores a copy of the text as the name of the id, or removes it.
int32_t setnamebyid(std::vector<std::string> *names, int32_t id, const char *text)
{
  const auto at = static_cast<size_t>(id);
  try {
    if (!text) {
      if (at < names->size()) std::string().swap((*names)[at]);
      return ZLMI_RES_OK;
    }
    std::string copy(text);
    if (at >= names->size()) names->resize(at + 1);
    (*names)[at] = std::move(copy);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

const char *namebyid(const std::vector<std::string> &names, int32_t id)
{
  const auto at = static_cast<size_t>(id);
  return at < names.size() && !names[at].empty() ? names[at].c_str() : nullptr;
}

}  // namespace

int32_t ZLMI_var_setrawname(ZLMI_prob *p, int32_t j, const char *text)
{
  return setnamebyid(&p->varname, ZLMI_prob_getvarid(*p, j), text);
}

int32_t ZLMI_var_setname(ZLMI_prob *p, int32_t j, const char *prefix)
{
  std::string name;
  try {
    name = ZLMI_var_formatname(*p, j, prefix);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_var_setrawname(p, j, name.c_str());
}

const char *ZLMI_var_getname(const ZLMI_prob &p, int32_t j)
{
  return namebyid(p.varname, ZLMI_prob_getvarid(p, j));
}

int32_t ZLMI_con_setname(ZLMI_prob *p, int32_t i, const char *text)
{
  return setnamebyid(&p->conname, ZLMI_prob_getconid(*p, i), text);
}

int32_t ZLMI_con_setdefaultname(ZLMI_prob *p, int32_t i, const char *prefix)
{
  char name[512];
  std::snprintf(name, sizeof name, "%sc%d", prefix, ZLMI_prob_getconid(*p, i));
  return ZLMI_con_setname(p, i, name);
}

const char *ZLMI_con_getname(const ZLMI_prob &p, int32_t i)
{
  return namebyid(p.conname, ZLMI_prob_getconid(p, i));
}

int32_t miomain_setnames(zlmtaskt *task, int32_t mode, ZLMI_prob *p)
{
  int32_t numcone = 0;
  if (int32_t r = ZLM_getnumcone(task, &numcone)) return res(r);
  const int32_t legacy = std::min(numcone, ZLMI_prob_getnumcones(*p));
  std::vector<char> text;
  // The task's name of item k through its length and getter.
  const auto taskname = [&](auto getlen, auto get, int32_t k, const char **out) -> int32_t {
    int32_t len = 0;
    if (int32_t r = getlen(task, k, &len)) return res(r);
    text.resize(static_cast<size_t>(len) + 1);
    if (int32_t r = get(task, k, len + 1, text.data())) return res(r);
    *out = text.data();
    return ZLMI_RES_OK;
  };
  try {
    for (int32_t j = 0; mode != 0 && j < p->numvar; ++j) {
      const char *name = nullptr;
      if (mode == 1) {
        if (int32_t r = taskname(ZLM_getvarnamelen, ZLM_getvarname, j, &name)) return r;
      }
      if (int32_t r = mode == 1 ? ZLMI_var_setrawname(p, j, name) : ZLMI_var_setname(p, j, ""))
        return r;
    }
    for (int32_t i = 0; mode != 0 && i < p->numcon; ++i) {
      const char *name = nullptr;
      if (mode == 1) {
        if (int32_t r = taskname(ZLM_getconnamelen, ZLM_getconname, i, &name)) return r;
      }
      if (int32_t r = mode == 1 ? ZLMI_con_setname(p, i, name) : ZLMI_con_setdefaultname(p, i, ""))
        return r;
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  for (int32_t k = 0; k < ZLMI_prob_getnumcones(*p); ++k) {
    ZLMI_probcone *cone = &p->cones[static_cast<size_t>(k)];
    int32_t r = ZLMI_RES_OK;
    if (k >= legacy)
      r = mode == 0 ? ZLMI_cone_setdefaultname(cone, "acc_aux_") : ZLMI_RES_OK;
    else if (mode == 2)
      r = ZLMI_cone_setdefaultname(cone, "");
    else if (mode == 1) {
      const char *name = nullptr;
      try {
        r = taskname(ZLM_getconenamelen, ZLM_getconename, k, &name);
      } catch (const std::bad_alloc &) {
        r = ZLMI_RES_ERR_SPACE;
      }
      if (r == ZLMI_RES_OK) r = ZLMI_cone_setname(cone, name);
    }
    if (r) return r;
  }
  return ZLMI_RES_OK;
}

namespace {

// The implications of x in table t over its four lists.
int32_t implcount(const ZLMI_relations &rels, int32_t x, int32_t t)
{
  int32_t n = 0;
  for (int32_t l = 0; l < 2; ++l)
    for (int32_t r = 0; r < 2; ++r) n += ZLMI_var_getnumimpls(rels, x, l, r, t);
  return n;
}

}  // namespace

int32_t ZLMI_prob_getnumvlbs(const ZLMI_prob &p, const ZLMI_relations &rels)
{
  int32_t n = 0;
  for (int32_t j = 0; j < p.numvar; ++j)
    n += static_cast<int32_t>(rels.vars[static_cast<size_t>(j)].vlbs.size());
  return n;
}

int32_t ZLMI_prob_getnumvubs(const ZLMI_prob &p, const ZLMI_relations &rels)
{
  int32_t n = 0;
  for (int32_t j = 0; j < p.numvar; ++j)
    n += static_cast<int32_t>(rels.vars[static_cast<size_t>(j)].vubs.size());
  return n;
}

int32_t ZLMI_prob_getnumimpls(const ZLMI_prob &, const ZLMI_relations &rels)
{
  int32_t n = 0;
  for (int32_t x : rels.implvars) n += implcount(rels, x, 1);
  return n;
}

void ZLMI_prob_printstats(const ZLMI_prob &p, const ZLMI_relations *rels)
{
  int32_t general = 0, binary = 0, continuous = 0, fixed = 0, derived = 0, vbs = 0;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (ZLMI_var_isfixed(p, j))
      ++fixed;
    else if (ZLMI_var_isbinary(p, j))
      ++binary;
    else if (ZLMI_var_isinteger(p, j))
      ++general;
    else
      ++continuous;
    if (rels) derived += implcount(*rels, j, 0);
  }
  if (rels) vbs = ZLMI_prob_getnumvlbs(p, *rels) + ZLMI_prob_getnumvubs(p, *rels);
  std::printf("%-30s %d\n", "Variables", p.numvar);
  std::printf("  %-28s %d\n", "General integer", general);
  std::printf("  %-28s %d\n", "Binary", binary);
  std::printf("  %-28s %d\n", "Cont.", continuous);
  std::printf("  %-28s %d\n", "Fixed", fixed);
  std::printf("%-30s %d\n", "Constraints", p.numcon);
  std::printf("%-30s %lld\n", "ANZ", static_cast<long long>(ZLMI_prob_getnumnz(p)));
  std::printf("Implicaitons %d\n", derived);
  std::printf("Variable bounds %d\n", vbs);
  std::fflush(stdout);
}

int32_t ZLMI_prob_clone(const ZLMI_prob &source, ZLMI_prob *copy)
{
  try {
    *copy = source;
  } catch (const std::bad_alloc &) {
    *copy = ZLMI_prob{};
    return ZLMI_RES_ERR_SPACE;
  }
  // The copy builds its own objective row when asked for it.
  copy->objcon = ZLMI_objcon{};
  copy->objstale = true;
  return ZLMI_RES_OK;
}

int32_t ZLMI_prob_copyboundsto(const ZLMI_prob &source, ZLMI_propbox *destination)
{
  for (int32_t j = 0; j < source.numvar; ++j) {
    const int32_t d = ZLMI_prob_getvarbyid(*destination->prob, ZLMI_prob_getvarid(source, j));
    if (d < 0) continue;
    if (int32_t r = ZLMI_var_setub(destination, d, source.ub[j])) return r;
    if (int32_t r = ZLMI_var_setlb(destination, d, source.lb[j])) return r;
  }
  return ZLMI_RES_OK;
}

namespace {

// Removes the child's entries from count on (one list), or appends the
// missing ones, so that it holds count of them.
int32_t resize(ZLMtask_t t, int32_t have, int32_t count,
               ZLMrescodee (*remove)(ZLMtask_t, ZLMint32t, const ZLMint32t *),
               ZLMrescodee (*append)(ZLMtask_t, ZLMint32t))
{
  if (have < count) return res(append(t, count - have));
  if (have == count) return ZLMI_RES_OK;
  std::vector<int32_t> surplus(static_cast<size_t>(have - count));
  for (int32_t k = count; k < have; ++k) surplus[k - count] = k;
  return res(remove(t, have - count, surplus.data()));
}

int32_t removecones(ZLMtask_t t)
{
  int32_t numcone = 0;
  if (int32_t r = ZLM_getnumcone(t, &numcone)) return res(r);
  if (numcone == 0) return ZLMI_RES_OK;
  std::vector<int32_t> all(static_cast<size_t>(numcone));
  for (int32_t k = 0; k < numcone; ++k) all[k] = k;
  return res(ZLM_removecones(t, numcone, all.data()));
}

}  // namespace

int32_t ZLMI_prob_createopti(const ZLMI_prob &p, const ZLMI_settings &s, ZLMI_optienv *optienv,
                             ZLMI_opti **out)
{
  *out = nullptr;
  ZLMI_opti *child = nullptr;
  if (int32_t r = ZLMI_opti_create(optienv, &child)) return r;
  int32_t r = ZLMI_opti_putlogparams(child, s.dump_log);
  if (r == ZLMI_RES_OK) r = res(ZLM_putmaxnumvar(child->task, p.numvar));
  if (r == ZLMI_RES_OK) r = res(ZLM_putmaxnumcon(child->task, p.numcon));
  if (r == ZLMI_RES_OK) r = res(ZLM_putmaxnumanz(child->task, ZLMI_prob_getnumnz(p)));
  if (r == ZLMI_RES_OK) r = ZLMI_prob_syncopti(p, child, true, true, true);
  if (r != ZLMI_RES_OK) {
    ZLMI_opti_free(&child);
    return r;
  }
  *out = child;
  return ZLMI_RES_OK;
}

namespace {

// The problem's names onto the child's variables and constraints, when
// the problem names any of the kind; an item without a name gets an empty
// one.
int32_t putnames(const ZLMI_prob &p, ZLMtask_t t)
{
  const auto text = [](const char *name) { return name ? name : ""; };
  if (!p.varname.empty())
    for (int32_t j = 0; j < p.numvar; ++j)
      if (int32_t r = ZLM_putvarname(t, j, text(ZLMI_var_getname(p, j)))) return res(r);
  if (!p.conname.empty())
    for (int32_t i = 0; i < p.numcon; ++i)
      if (int32_t r = ZLM_putconname(t, i, text(ZLMI_con_getname(p, i)))) return res(r);
  return ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_prob_syncopti(const ZLMI_prob &p, ZLMI_opti *child, bool names, bool inttypes,
                           bool cones)
{
  ZLMtask_t t = child->task;
  try {
    if (cones)
      if (int32_t r = removecones(t)) return r;
    int32_t numvar = 0, numcon = 0;
    if (int32_t r = ZLM_getnumvar(t, &numvar)) return res(r);
    if (int32_t r = resize(t, numvar, p.numvar, ZLM_removevars, ZLM_appendvars)) return r;
    if (int32_t r = ZLM_getnumcon(t, &numcon)) return res(r);
    if (int32_t r = resize(t, numcon, p.numcon, ZLM_removecons, ZLM_appendcons)) return r;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  for (int32_t i = 0; i < p.numcon; ++i) {
    const int64_t b = p.rowbeg[i];
    const auto nz = static_cast<int32_t>(p.rowbeg[i + 1] - b);
    if (int32_t r = ZLM_putarow(t, i, nz, p.rowind.data() + b, p.rowval.data() + b)) return res(r);
    if (int32_t r = ZLMI_opti_putconbound(child, i, p.rlo[i], p.rup[i])) return r;
  }
  if (p.numvar > 0)
    if (int32_t r = ZLM_putcslice(t, 0, p.numvar, p.c.data())) return res(r);
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (int32_t r = ZLMI_opti_putvarbound(child, j, p.lb[j], p.ub[j])) return r;
    if (inttypes && p.isint[j])
      if (int32_t r = ZLM_putvartype(t, j, ZLM_VAR_TYPE_INT)) return res(r);
  }
  if (int32_t r = ZLM_putcfix(t, p.cfix)) return res(r);
  if (int32_t r = cones ? ZLMI_prob_synccones(p, child) : ZLMI_RES_OK) return r;
  return names ? putnames(p, t) : ZLMI_RES_OK;
}

int32_t ZLMI_prob_synccones(const ZLMI_prob &p, ZLMI_opti *child)
{
  ZLMtask_t t = child->task;
  try {
    if (int32_t r = removecones(t)) return r;
    std::vector<int32_t> members(static_cast<size_t>(p.numvar));
    for (const ZLMI_probcone &cone : p.cones) {
      ZLMI_cone_getvarpositions(cone, members.data());
      const double par = cone.params.empty() ? 0.0 : cone.params[0];
      if (int32_t r = ZLM_appendcone(t, cone.type, par, ZLMI_cone_getsize(cone), members.data()))
        return res(r);
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

namespace {

void sortrow(ZLMI_prob *p, int32_t i)
{
  const int64_t beg = p->rowbeg[i], n = p->rowbeg[i + 1] - beg;
  std::vector<std::pair<int32_t, double>> entries(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) entries[k] = {p->rowind[beg + k], p->rowval[beg + k]};
  std::sort(entries.begin(), entries.end(), [](const auto &x, const auto &y) {
    const double ax = std::fabs(x.second), ay = std::fabs(y.second);
    return ax != ay ? ax > ay : x.first < y.first;
  });
  for (int64_t k = 0; k < n; ++k) {
    p->rowind[beg + k] = entries[k].first;
    p->rowval[beg + k] = entries[k].second;
  }
}

}  // namespace

void ZLMI_con_sortbycoef(ZLMI_prob *p, int32_t i)
{
  sortrow(p, i);
  ZLMI_prob_buildcolumns(p);
}

void ZLMI_prob_sortrowsbycoef(ZLMI_prob *p)
{
  for (int32_t i = 0; i < p->numcon; ++i) sortrow(p, i);
  ZLMI_prob_buildcolumns(p);
}

namespace {

void eraseentry(ZLMI_prob *p, int32_t i, int64_t e)
{
  p->rowind.erase(p->rowind.begin() + e);
  p->rowval.erase(p->rowval.begin() + e);
  for (int32_t r = i + 1; r <= p->numcon; ++r) --p->rowbeg[r];
}

void appendentry(ZLMI_prob *p, int32_t i, int32_t j, double a)
{
  const int64_t e = p->rowbeg[i + 1];
  p->rowind.insert(p->rowind.begin() + e, j);
  p->rowval.insert(p->rowval.begin() + e, a);
  for (int32_t r = i + 1; r <= p->numcon; ++r) ++p->rowbeg[r];
}

// Nonzero k of row i set to value, or removed (the row's last into its
// place) when value is within the zero tolerance; the columns untouched.
void setentry(ZLMI_prob *p, int32_t i, int64_t k, double value, double zerotol)
{
  const int64_t e = p->rowbeg[i] + k, last = p->rowbeg[i + 1] - 1;
  if (!(std::fabs(value) <= zerotol)) {
    p->rowval[e] = value;
    return;
  }
  p->rowind[e] = p->rowind[last];
  p->rowval[e] = p->rowval[last];
  eraseentry(p, i, last);
}

}  // namespace

void ZLMI_con_setcoef(ZLMI_prob *p, int32_t i, int64_t k, double value, const ZLMI_settings &s)
{
  setentry(p, i, k, value, s.zerotol);
  ZLMI_prob_buildcolumns(p);
}

void ZLMI_con_addnz(ZLMI_prob *p, int32_t i, int32_t j, double a)
{
  appendentry(p, i, j, a);
  ZLMI_prob_buildcolumns(p);
}

void ZLMI_con_addnzs(ZLMI_prob *p, int32_t i, const double *values, const int32_t *positions,
                     int32_t count)
{
  p->rowind.reserve(p->rowind.size() + static_cast<size_t>(count));
  p->rowval.reserve(p->rowval.size() + static_cast<size_t>(count));
  for (int32_t q = 0; q < count; ++q) appendentry(p, i, positions[q], values[positions[q]]);
  ZLMI_prob_buildcolumns(p);
}

namespace {

// Adds v to entry (i, j) of the rows, appending the entry when the row has
// none and v is not zero; the columns are not rebuilt.
void addtoentry(ZLMI_prob *p, int32_t i, int32_t j, double v, const ZLMI_settings &s)
{
  int64_t k = -1;
  for (int64_t e = p->rowbeg[i]; e < p->rowbeg[i + 1] && k < 0; ++e)
    if (p->rowind[e] == j) k = e - p->rowbeg[i];
  if (k >= 0)
    setentry(p, i, k, ZLMI_con_getcoef(*p, i, k) + v, s.zerotol);
  else if (!(std::fabs(v) <= s.zerotol))
    appendentry(p, i, j, v);
}

}  // namespace

void ZLMI_con_addvec(ZLMI_prob *p, int32_t i, const double *values, const int32_t *positions,
                     int32_t count, const ZLMI_settings &s)
{
  for (int32_t q = 0; q < count; ++q) addtoentry(p, i, positions[q], values[positions[q]], s);
  ZLMI_prob_buildcolumns(p);
}

void ZLMI_con_clear(ZLMI_prob *p, int32_t i)
{
  ZLMI_con_setlb(p, i, -inf);
  ZLMI_con_setub(p, i, inf);
  while (ZLMI_con_getnumnz(*p, i) > 0) eraseentry(p, i, p->rowbeg[i + 1] - 1);
  ZLMI_prob_buildcolumns(p);
}

int32_t ZLMI_prob_addcon(ZLMI_prob *p, const int32_t *indices, const double *values, int32_t n,
                         double lo, double up)
{
  const int64_t beg[2] = {0, n};
  if (ZLMI_prob_addcons(p, 1, beg, indices, values, &lo, &up)) throw std::bad_alloc();
  return p->numcon - 1;
}

int32_t ZLMI_prob_addcons(ZLMI_prob *p, int32_t count, const int64_t *beg, const int32_t *ind,
                          const double *val, const double *lo, const double *up)
{
  if (count <= 0) return ZLMI_RES_OK;
  const int64_t added = beg[count] - beg[0];
  const size_t nnz = p->rowind.size(), rows = static_cast<size_t>(count);
  // at[j + 1] counts the batch's entries on column j.
  std::vector<int64_t> at;
  try {
    at.assign(static_cast<size_t>(p->numvar) + 1, 0);
    p->rowind.reserve(nnz + static_cast<size_t>(added));
    p->rowval.reserve(nnz + static_cast<size_t>(added));
    p->rowbeg.reserve(p->rowbeg.size() + rows);
    p->rlo.reserve(p->rlo.size() + rows);
    p->rup.reserve(p->rup.size() + rows);
    p->rowlinear.reserve(p->rowlinear.size() + rows);
    p->colind.reserve(p->colind.size() + static_cast<size_t>(added));
    p->colval.reserve(p->colval.size() + static_cast<size_t>(added));
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  const int32_t firstrow = p->numcon;
  for (int32_t r = 0; r < count; ++r) {
    for (int64_t k = beg[r]; k < beg[r + 1]; ++k) ++at[static_cast<size_t>(ind[k]) + 1];
    p->rowind.insert(p->rowind.end(), ind + beg[r], ind + beg[r + 1]);
    p->rowval.insert(p->rowval.end(), val + beg[r], val + beg[r + 1]);
    p->rowbeg.push_back(static_cast<int64_t>(p->rowind.size()));
    p->rlo.push_back(lo[r]);
    p->rup.push_back(up[r]);
    p->rowlinear.push_back(1);
  }
  p->numcon += count;
  syncids(&p->conid, &p->conpos, &p->nextconid, p->numcon);
  // Columns out of step with the rows (rows edited in place) are built anew.
  if (p->colbeg.size() != static_cast<size_t>(p->numvar) + 1 || p->colind.size() != nnz) {
    ZLMI_prob_buildcolumns(p);
    return ZLMI_RES_OK;
  }
  // at[j] becomes the number of new entries on the columns before j: column
  // j's old entries move up by it, from the last column down.
  for (int32_t j = 0; j < p->numvar; ++j) at[j + 1] += at[j];
  p->colind.resize(p->colind.size() + static_cast<size_t>(added));
  p->colval.resize(p->colval.size() + static_cast<size_t>(added));
  for (int32_t j = p->numvar - 1; j >= 0; --j) {
    if (at[j] == 0) break;
    const int64_t b = p->colbeg[j], e = p->colbeg[j + 1];
    std::move_backward(p->colind.begin() + b, p->colind.begin() + e, p->colind.begin() + e + at[j]);
    std::move_backward(p->colval.begin() + b, p->colval.begin() + e, p->colval.begin() + e + at[j]);
  }
  // Then at[j] is where column j's next new entry goes: after its old ones.
  for (int32_t j = 0; j < p->numvar; ++j) {
    const int64_t next = p->colbeg[j + 1] + at[j];
    p->colbeg[j] += at[j];
    at[j] = next;
  }
  p->colbeg[p->numvar] += at[p->numvar];
  for (int32_t r = 0; r < count; ++r)
    for (int64_t k = beg[r]; k < beg[r + 1]; ++k) {
      const int64_t e = at[ind[k]]++;
      p->colind[e] = firstrow + r;
      p->colval[e] = val[k];
    }
  return ZLMI_RES_OK;
}

void ZLMI_prob_removecon(ZLMI_prob *p, int32_t i)
{
  syncids(&p->conid, &p->conpos, &p->nextconid, p->numcon);
  removeid(&p->conid, &p->conpos, i);
  const int32_t last = p->numcon - 1;
  if (i != last) {
    // Row i takes the last row's nonzeros and bounds.
    const std::vector<int32_t> ind(p->rowind.begin() + p->rowbeg[last], p->rowind.end());
    const std::vector<double> val(p->rowval.begin() + p->rowbeg[last], p->rowval.end());
    while (ZLMI_con_getnumnz(*p, i) > 0) eraseentry(p, i, p->rowbeg[i + 1] - 1);
    for (size_t k = 0; k < ind.size(); ++k) appendentry(p, i, ind[k], val[k]);
    p->rlo[i] = p->rlo[last];
    p->rup[i] = p->rup[last];
    p->rowlinear[i] = p->rowlinear[last];
  }
  p->rowind.resize(static_cast<size_t>(p->rowbeg[last]));
  p->rowval.resize(static_cast<size_t>(p->rowbeg[last]));
  p->rowbeg.pop_back();
  p->rlo.pop_back();
  p->rup.pop_back();
  p->rowlinear.pop_back();
  p->numcon = last;
  ZLMI_prob_buildcolumns(p);
}

int64_t ZLMI_var_getnzpos(const ZLMI_prob &p, int32_t j, int64_t k)
{
  const int32_t i = ZLMI_var_getcon(p, j, k);
  for (int64_t e = p.rowbeg[i]; e < p.rowbeg[i + 1]; ++e)
    if (p.rowind[e] == j) return e - p.rowbeg[i];
  return -1;
}

void ZLMI_var_setcoef(ZLMI_prob *p, int32_t j, int64_t k, double value, const ZLMI_settings &s)
{
  const int32_t i = ZLMI_var_getcon(*p, j, k);
  ZLMI_con_setcoef(p, i, ZLMI_var_getnzpos(*p, j, k), value, s);
}

void ZLMI_var_addcolvec(ZLMI_prob *p, int32_t j, const double *values, const int32_t *rows,
                        int32_t count, const ZLMI_settings &s)
{
  for (int32_t q = 0; q < count; ++q) addtoentry(p, rows[q], j, values[rows[q]], s);
  ZLMI_prob_buildcolumns(p);
}

namespace {

template <class T>
void permutearray(std::vector<T> *a, const int32_t *perm)
{
  if (a->empty()) return;
  std::vector<T> old(*a);
  for (size_t k = 0; k < old.size(); ++k) (*a)[k] = old[static_cast<size_t>(perm[k])];
}

std::vector<int32_t> identity(int32_t n)
{
  std::vector<int32_t> perm(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) perm[k] = k;
  return perm;
}

// The positions sorted by ascending key, ties in position order.
std::vector<int32_t> keyorder(const int64_t *keys, int32_t n)
{
  std::vector<int32_t> perm = identity(n);
  std::stable_sort(perm.begin(), perm.end(),
                   [keys](int32_t a, int32_t b) { return keys[a] < keys[b]; });
  return perm;
}

void sortrowbyvar(ZLMI_prob *p, int32_t i)
{
  const int64_t beg = p->rowbeg[i], n = p->rowbeg[i + 1] - beg;
  std::vector<std::pair<int32_t, double>> entries(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) entries[k] = {p->rowind[beg + k], p->rowval[beg + k]};
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto &x, const auto &y) { return x.first < y.first; });
  for (int64_t k = 0; k < n; ++k) {
    p->rowind[beg + k] = entries[k].first;
    p->rowval[beg + k] = entries[k].second;
  }
}

}  // namespace

int32_t ZLMI_prob_newvar(ZLMI_prob *p, double lower, double upper, double obj, int32_t type)
{
  p->c.push_back(obj);
  p->lb.push_back(lower);
  p->ub.push_back(upper);
  p->isint.push_back(type != 0 ? 1 : 0);
  if (!p->incone.empty()) p->incone.push_back(0);
  ++p->numvar;
  syncids(&p->varid, &p->varpos, &p->nextvarid, p->numvar);
  // An empty column; columns out of step with the rows are built anew.
  if (p->colbeg.size() == static_cast<size_t>(p->numvar) && p->colind.size() == p->rowind.size())
    p->colbeg.push_back(p->colbeg.back());
  else
    ZLMI_prob_buildcolumns(p);
  return p->numvar - 1;
}

int32_t ZLMI_cone_addauxvars(ZLMI_prob *p, int32_t i)
{
  ZLMI_probcone &cone = p->cones[static_cast<size_t>(i)];
  const int32_t size = ZLMI_cone_getsize(cone), s = ZLMI_cone_firstlifted(cone);
  if ((cone.type != ZLMI_PROBCONE_QUAD && cone.type != ZLMI_PROBCONE_ROTATED_QUAD) || size < 4 ||
      !cone.aux.empty())
    return 0;
  const size_t count = static_cast<size_t>(size - s), n = static_cast<size_t>(p->numvar) + count;
  try {
    if (p->incone.empty()) p->incone.assign(static_cast<size_t>(p->numvar), 0);
    p->c.reserve(n);
    p->lb.reserve(n);
    p->ub.reserve(n);
    p->isint.reserve(n);
    p->incone.reserve(n);
    p->colbeg.reserve(n + 1);
    cone.aux.reserve(count);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  for (size_t k = 0; k < count; ++k) {
    const int32_t j = ZLMI_prob_newvar(p, 0.0, std::numeric_limits<double>::infinity(), 0.0, 0);
    p->incone[j] = 1;
    cone.aux.push_back(j);
  }
  return static_cast<int32_t>(count);
}

int32_t ZLMI_prob_addconeliftrows(ZLMI_prob *p)
{
  std::vector<int64_t> beg(1, 0);
  std::vector<int32_t> ind;
  std::vector<double> val, lo, up;
  try {
    for (int32_t i = 0; i < ZLMI_prob_getnumcones(*p); ++i) {
      if (ZLMI_cone_addauxvars(p, i) < 0) return ZLMI_RES_ERR_SPACE;
      const ZLMI_probcone &cone = p->cones[static_cast<size_t>(i)];
      if (cone.aux.empty()) continue;
      const int32_t s = ZLMI_cone_firstlifted(cone);
      for (int32_t t : cone.aux) {
        ind.push_back(t);
        val.push_back(1.0);
      }
      ind.push_back(ZLMI_cone_getvar(cone, s - 1));
      val.push_back(s == 1 ? -0.5 : -1.0);
      beg.push_back(static_cast<int64_t>(ind.size()));
      lo.push_back(-std::numeric_limits<double>::infinity());
      up.push_back(0.0);
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_prob_addcons(p, static_cast<int32_t>(lo.size()), beg.data(), ind.data(), val.data(),
                           lo.data(), up.data());
}

void ZLMI_prob_removevar(ZLMI_prob *p, int32_t j)
{
  // j's nonzeros leave the rows, then j goes last and the arrays shrink.
  for (int32_t i = 0; i < p->numcon; ++i)
    for (int64_t e = p->rowbeg[i + 1] - 1; e >= p->rowbeg[i]; --e)
      if (p->rowind[e] == j) eraseentry(p, i, e);
  const int32_t last = p->numvar - 1;
  std::vector<int32_t> perm = identity(p->numvar);
  std::swap(perm[j], perm[last]);
  ZLMI_prob_permutevars(p, perm.data());
  removeid(&p->varid, &p->varpos, last);
  p->c.pop_back();
  p->lb.pop_back();
  p->ub.pop_back();
  p->isint.pop_back();
  if (!p->incone.empty()) p->incone.pop_back();
  p->numvar = last;
  ZLMI_prob_buildcolumns(p);
}

int32_t ZLMI_prob_newcone(ZLMI_prob *p, int32_t type, const double *params, int32_t numparams,
                          const int32_t *members, int32_t nummembers)
{
  ZLMI_probcone cone;
  cone.type = type;
  cone.params.assign(params, params + numparams);
  for (int32_t k = 0; k < nummembers; ++k) ZLMI_cone_addvar(&cone, members[k]);
  const int32_t at = ZLMI_prob_addcone(p, std::move(cone));
  if (at < 0) throw std::bad_alloc();
  return at;
}

int32_t ZLMI_prob_addcone(ZLMI_prob *p, ZLMI_probcone cone)
{
  try {
    if (p->incone.empty()) p->incone.assign(static_cast<size_t>(p->numvar), 0);
    p->cones.reserve(p->cones.size() + 1);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  for (int32_t j : cone.members) p->incone[j] = 1;
  for (int32_t j : cone.aux) p->incone[j] = 1;
  cone.id = ZLMI_prob_nextconeid(p);
  p->cones.push_back(std::move(cone));
  p->conic = true;
  return static_cast<int32_t>(p->cones.size()) - 1;
}

int32_t ZLMI_cone_clone(const ZLMI_probcone &source, ZLMI_prob *target)
{
  const auto outside = [&](int32_t j) { return j < 0 || j >= target->numvar; };
  if (std::any_of(source.members.begin(), source.members.end(), outside) ||
      std::any_of(source.aux.begin(), source.aux.end(), outside))
    return -ZLMI_RES_ERR_MIO_INTERNAL;
  ZLMI_probcone copy;
  try {
    copy = source;
  } catch (const std::bad_alloc &) {
    return -1;
  }
  return ZLMI_prob_addcone(target, std::move(copy));
}

void ZLMI_prob_removecone(ZLMI_prob *p, int32_t i, ZLMI_probcone *removed)
{
  if (removed) *removed = std::move(p->cones[i]);
  if (static_cast<size_t>(i) + 1 != p->cones.size()) p->cones[i] = std::move(p->cones.back());
  p->cones.pop_back();
}

void ZLMI_prob_permutevars(ZLMI_prob *p, const int32_t *perm)
{
  std::vector<int32_t> inv(static_cast<size_t>(p->numvar));
  for (int32_t k = 0; k < p->numvar; ++k) inv[perm[k]] = k;
  syncids(&p->varid, &p->varpos, &p->nextvarid, p->numvar);
  permuteids(&p->varid, &p->varpos, perm);
  p->objstale = true;
  permutearray(&p->c, perm);
  permutearray(&p->lb, perm);
  permutearray(&p->ub, perm);
  permutearray(&p->isint, perm);
  permutearray(&p->incone, perm);
  for (int32_t &j : p->rowind) j = inv[j];
  for (ZLMI_probcone &cone : p->cones) {
    for (int32_t &m : cone.members) m = inv[m];
    for (int32_t &t : cone.aux) t = inv[t];
  }
  ZLMI_prob_buildcolumns(p);
}

void ZLMI_prob_permutecons(ZLMI_prob *p, const int32_t *perm)
{
  syncids(&p->conid, &p->conpos, &p->nextconid, p->numcon);
  permuteids(&p->conid, &p->conpos, perm);
  std::vector<int64_t> beg(1, 0);
  std::vector<int32_t> ind;
  std::vector<double> val;
  ind.reserve(p->rowind.size());
  val.reserve(p->rowval.size());
  for (int32_t r = 0; r < p->numcon; ++r) {
    const int32_t i = perm[r];
    ind.insert(ind.end(), p->rowind.begin() + p->rowbeg[i], p->rowind.begin() + p->rowbeg[i + 1]);
    val.insert(val.end(), p->rowval.begin() + p->rowbeg[i], p->rowval.begin() + p->rowbeg[i + 1]);
    beg.push_back(static_cast<int64_t>(ind.size()));
  }
  p->rowbeg = std::move(beg);
  p->rowind = std::move(ind);
  p->rowval = std::move(val);
  permutearray(&p->rlo, perm);
  permutearray(&p->rup, perm);
  permutearray(&p->rowlinear, perm);
  ZLMI_prob_buildcolumns(p);
}

void ZLMI_prob_swapvars(ZLMI_prob *p, int32_t i, int32_t j)
{
  if (i == j) return;
  std::vector<int32_t> perm = identity(p->numvar);
  std::swap(perm[i], perm[j]);
  ZLMI_prob_permutevars(p, perm.data());
}

void ZLMI_prob_swapcons(ZLMI_prob *p, int32_t i, int32_t j)
{
  if (i == j) return;
  std::vector<int32_t> perm = identity(p->numcon);
  std::swap(perm[i], perm[j]);
  ZLMI_prob_permutecons(p, perm.data());
}

void ZLMI_prob_normalize(ZLMI_prob *p, std::vector<int32_t> *perm)
{
  std::vector<int32_t> order = identity(p->numvar);
  const int32_t nint = p->numint();
  int32_t next = nint;
  for (int32_t j = 0; j < nint; ++j) {
    if (p->isint[order[j]]) continue;
    while (!p->isint[order[next]]) ++next;
    std::swap(order[j], order[next]);
    ++next;
  }
  ZLMI_prob_permutevars(p, order.data());
  if (perm) *perm = std::move(order);
}

void ZLMI_prob_permute(ZLMI_prob *p, const int64_t *varkeys, const int64_t *rowkeys,
                       std::vector<int32_t> *varperm, std::vector<int32_t> *rowperm)
{
  if (varkeys) {
    std::vector<int32_t> order = keyorder(varkeys, p->numvar);
    ZLMI_prob_permutevars(p, order.data());
    if (varperm) *varperm = std::move(order);
  }
  if (rowkeys) {
    std::vector<int32_t> order = keyorder(rowkeys, p->numcon);
    ZLMI_prob_permutecons(p, order.data());
    if (rowperm) *rowperm = std::move(order);
  }
}

int32_t miomain_permute(ZLMI_prob *p, int32_t method, uint32_t seed, std::vector<int32_t> *varperm,
                        std::vector<int32_t> *conperm, std::vector<int32_t> *coneperm)
{
  if (method == ZLM_MIO_DATA_PERMUTATION_METHOD_NONE) return ZLMI_RES_OK;
  const int32_t counts[3] = {p->numvar, p->numcon, ZLMI_prob_getnumcones(*p)};
  std::vector<int32_t> perms[3];
  try {
    uint32_t state = seed;
    for (int32_t w = 0; w < 3; ++w) {
      const int32_t c = counts[w];
      perms[w] = identity(c);
      if (method == ZLM_MIO_DATA_PERMUTATION_METHOD_CYCLIC_SHIFT) {
        int64_t shift = 0;
        if (c > 1) {
          state = ZLMI_rand_next(state);
          shift = static_cast<int64_t>(state % static_cast<uint32_t>(c - 1)) + 1;
        }
        for (int32_t i = 0; i < c; ++i) perms[w][i] = static_cast<int32_t>((shift + i) % c);
      } else if (c > 0) {
        ZLMI_shuffle(perms[w].data(), c, seed);
      }
    }
    ZLMI_prob_permutevars(p, perms[0].data());
    ZLMI_prob_permutecons(p, perms[1].data());
    std::vector<ZLMI_probcone> cones(p->cones.size());
    for (size_t k = 0; k < cones.size(); ++k)
      cones[k] = std::move(p->cones[static_cast<size_t>(perms[2][k])]);
    p->cones = std::move(cones);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  if (varperm) *varperm = std::move(perms[0]);
  if (conperm) *conperm = std::move(perms[1]);
  if (coneperm) *coneperm = std::move(perms[2]);
  return ZLMI_RES_OK;
}

void ZLMI_prob_sort(ZLMI_prob *p, bool vars, bool nonzeros, bool intfirst,
                    std::vector<int32_t> *varperm)
{
  if (vars) {
    std::vector<int32_t> order = identity(p->numvar);
    std::stable_sort(order.begin(), order.end(), [p](int32_t a, int32_t b) {
      return ZLMI_prob_getvarid(*p, a) < ZLMI_prob_getvarid(*p, b);
    });
    if (intfirst)
      std::stable_partition(order.begin(), order.end(),
                            [p](int32_t j) { return p->isint[j] != 0; });
    ZLMI_prob_permutevars(p, order.data());
    if (varperm) *varperm = std::move(order);
  }
  if (nonzeros) {
    for (int32_t i = 0; i < p->numcon; ++i) sortrowbyvar(p, i);
    ZLMI_prob_buildcolumns(p);
  }
}

void ZLMI_con_sortbyvarid(ZLMI_prob *p, int32_t i)
{
  sortrowbyvar(p, i);
  ZLMI_prob_buildcolumns(p);
}

int32_t ZLMI_prob_removeemptyfreecons(ZLMI_prob *p, std::vector<int32_t> *origin)
{
  std::vector<int32_t> order = identity(p->numcon);
  std::stable_partition(order.begin(), order.end(),
                        [p](int32_t i) { return ZLMI_con_getnumnz(*p, i) > 0; });
  ZLMI_prob_permutecons(p, order.data());
  int32_t removed = 0;
  for (int32_t i = p->numcon - 1; i >= 0; --i) {
    if (ZLMI_con_getnumnz(*p, i) > 0 || ZLMI_con_haslb(*p, i) || ZLMI_con_hasub(*p, i)) continue;
    // Empty rows are at the end: the last one fills the gap.
    order[i] = order[p->numcon - 1];
    order.pop_back();
    ZLMI_prob_removecon(p, i);
    ++removed;
  }
  if (origin) *origin = std::move(order);
  return removed;
}

void ZLMI_prob_updatedomwidths(const ZLMI_prob &p, const double *lb, const double *ub, double *out)
{
  for (int32_t i = 0; i < p.numcon; ++i) out[i] = ZLMI_con_updatedomwidth(p, i, lb, ub);
}

void ZLMI_prob_updatemaxcoefs(const ZLMI_prob &p, double *out)
{
  for (int32_t i = 0; i < p.numcon; ++i) out[i] = ZLMI_con_updatemaxcoef(p, i);
}

bool ZLMI_prob_updateobjintegral(const ZLMI_prob &p)
{
  if (!(ZLMI_fracpart(p.cfix) <= 1e-16)) return false;
  for (int32_t j = 0; j < p.numvar; ++j) {
    const double cj = p.c[j];
    if (cj == 0.0) continue;
    if (!p.isint[j] || !(ZLMI_fracpart(cj) <= 1e-16)) return false;
  }
  return true;
}

int32_t ZLMI_var_getcone(const ZLMI_prob &p, int32_t j)
{
  for (size_t c = 0; c < p.cones.size(); ++c)
    for (int32_t m : p.cones[c].members)
      if (m == j) return static_cast<int32_t>(c);
  return -1;
}

// ---- Relaxation results and bases --------------------------------------------------------------

namespace {

// The engine column status of a basis status.
uint8_t simofstatus(int32_t status)
{
  switch (status) {
  case 1: return SIM_BS;
  case 2: return SIM_SB;
  case 4: return SIM_UL;
  default: return SIM_LL;
  }
}

// The child task's solution status of a relaxation answer.
int32_t solstaofanswer(const ZLMI_relaxsol &sol)
{
  if (sol.solsta != 0) return sol.solsta;
  switch (sol.status) {
  case ZLMI_RELAX_OPTIMAL: return ZLM_SOL_STA_OPTIMAL;
  case ZLMI_RELAX_INFEAS: return ZLM_SOL_STA_PRIM_INFEAS_CER;
  case ZLMI_RELAX_UNBOUNDED: return ZLM_SOL_STA_DUAL_INFEAS_CER;
  default: return sol.dualbound ? ZLM_SOL_STA_DUAL_FEAS : ZLM_SOL_STA_UNKNOWN;
  }
}

}  // namespace

int32_t ZLMI_prob_loadrelaxsolsim(const ZLMI_prob &prob, const ZLMI_relaxsol &sol,
                                  ZLMI_probrelax *rel)
{
  const size_t n = static_cast<size_t>(prob.numvar);
  try {
    std::vector<double> x(n, 0.0), redcost(n, 0.0);
    std::copy_n(sol.x.begin(), std::min(n, sol.x.size()), x.begin());
    std::copy_n(sol.redcost.begin(), std::min(n, sol.redcost.size()), redcost.begin());
    rel->x = std::move(x);
    rel->redcost = std::move(redcost);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  rel->solsta = solstaofanswer(sol);
  return 0;
}

int32_t ZLMI_prob_loadrelaxsol(const ZLMI_prob &prob, ZLMI_opti *child, ZLMI_probrelax *rel)
{
  ZLMI_relaxsol sol;
  if (int32_t r = ZLMI_prob_loadrelaxsol(prob, child, &sol)) return r;
  return ZLMI_prob_loadrelaxsolsim(prob, sol, rel) ? ZLMI_RES_ERR_SPACE : ZLMI_RES_OK;
}

bool ZLMI_prob_relaxsolinbounds(const ZLMI_prob &prob, const ZLMI_probrelax &rel, double tol)
{
  if (rel.x.size() < static_cast<size_t>(prob.numvar)) return false;
  return ZLMI_prob_relaxsolinbounds(prob, rel.x.data(), tol);
}

int32_t ZLMI_prob_statusofsim(uint8_t sta)
{
  if (sim_colsta_basic(sta)) return 1;
  if (sta == SIM_SB) return 2;
  return sta == SIM_UL ? 4 : 3;
}

int32_t ZLMI_prob_loadbasissim(const std::vector<uint8_t> &sta, int32_t numcols,
                               ZLMI_probrelax *rel)
{
  const int64_t size = static_cast<int64_t>(sta.size());
  if (numcols < 0 || size < numcols || (size - numcols) % 2 != 0) return 1;
  const int64_t rows = (size - numcols) / 2;
  if (rows > std::numeric_limits<int32_t>::max()) return 1;
  try {
    std::vector<int32_t> varsta(static_cast<size_t>(numcols));
    std::vector<int32_t> consta(static_cast<size_t>(rows));
    std::vector<int32_t> logicalrows;
    for (int32_t j = 0; j < numcols; ++j)
      varsta[j] = ZLMI_prob_statusofsim(sta[static_cast<size_t>(j)]);
    for (int64_t i = 0; i < rows; ++i) {
      consta[static_cast<size_t>(i)] = ZLMI_prob_statusofsim(sta[static_cast<size_t>(numcols + i)]);
      if (sim_colsta_basic(sta[static_cast<size_t>(numcols + rows + i)]))
        logicalrows.push_back(static_cast<int32_t>(i));
    }
    rel->varsta = std::move(varsta);
    rel->consta = std::move(consta);
    rel->logicalrows = std::move(logicalrows);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

int32_t ZLMI_prob_putbasissim(const ZLMI_probrelax &rel, std::vector<uint8_t> *out)
{
  const size_t ncols = rel.varsta.size(), rows = rel.consta.size();
  try {
    out->assign(ncols + 2 * rows, SIM_EQ);
  } catch (const std::bad_alloc &) {
    out->clear();
    return 1;
  }
  for (size_t j = 0; j < ncols; ++j) (*out)[j] = simofstatus(rel.varsta[j]);
  for (size_t i = 0; i < rows; ++i) (*out)[ncols + i] = simofstatus(rel.consta[i]);
  for (int32_t i : rel.logicalrows) (*out)[ncols + rows + static_cast<size_t>(i)] = SIM_BS;
  return 0;
}

int32_t ZLMI_prob_loadbasis(const ZLMI_prob &prob, ZLMI_opti *child, ZLMI_probrelax *rel)
{
  try {
    std::vector<int32_t> consta, varsta;
    if (int32_t r = ZLMI_opti_getbasis(child, &consta, &varsta)) return r;
    // The child's variables are the problem's active ones by position.
    varsta.resize(std::min(varsta.size(), static_cast<size_t>(prob.numvar)));
    rel->varsta = std::move(varsta);
    rel->consta = std::move(consta);
    rel->logicalrows.clear();
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

int32_t ZLMI_prob_putbasis(const ZLMI_prob &prob, const ZLMI_probrelax &rel, ZLMI_opti *child)
{
  if (!prob.cones.empty()) return ZLMI_RES_OK;
  int32_t numcon = 0, numvar = 0;
  if (int32_t r = ZLM_getnumcon(child->task, &numcon)) return res(r);
  if (int32_t r = ZLM_getnumvar(child->task, &numvar)) return res(r);
  if (rel.varsta.size() < static_cast<size_t>(numvar)) return ZLMI_RES_OK;
  try {
    std::vector<int32_t> skc(static_cast<size_t>(numcon), 1);
    std::vector<int32_t> skx(rel.varsta.begin(), rel.varsta.begin() + numvar);
    std::copy_n(rel.consta.begin(), std::min(skc.size(), rel.consta.size()), skc.begin());
    return ZLMI_opti_putbasis(child, skc, skx);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

int32_t ZLMI_prob_storebasis(const ZLMI_probrelax &rel, ZLMI_nodebasis *stored)
{
  try {
    std::vector<int32_t> logicalrows = rel.logicalrows;
    if (ZLMI_nodebasis_store(stored, rel.varsta.data(), static_cast<int32_t>(rel.varsta.size()),
                             rel.consta.data(), static_cast<int32_t>(rel.consta.size())))
      return 1;
    stored->logicalrows = std::move(logicalrows);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

int32_t ZLMI_prob_restorebasis(const ZLMI_nodebasis *stored, int32_t numcols, ZLMI_probrelax *rel,
                               bool *restored)
{
  *restored = false;
  if (!stored || numcols < 0) return 0;
  const int32_t rows = stored->numrows;
  // A record made for fewer columns gives nothing.
  if (stored->varwords.size() < static_cast<size_t>(ZLMI_basis_numwords(numcols)) ||
      stored->rowwords.size() < static_cast<size_t>(ZLMI_basis_numwords(rows)))
    return 0;
  try {
    std::vector<int32_t> varsta(static_cast<size_t>(numcols)), consta(static_cast<size_t>(rows));
    std::vector<int32_t> logicalrows = stored->logicalrows;
    ZLMI_nodebasis_unpack(*stored, consta.data(), rows, varsta.data(), numcols);
    rel->varsta = std::move(varsta);
    rel->consta = std::move(consta);
    rel->logicalrows = std::move(logicalrows);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  *restored = true;
  return 0;
}
