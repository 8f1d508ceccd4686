// The conflict store and the two analyses that fill it.
//
// Propagation conflicts (ZLMI_conflict_analyze). The conflicting row is
// read with one side as a row violated under the bounds at the failure
// (after the bound it implies for the conflict variable, when the row
// emptied that domain by rounding between its two sides);
// the bound changes are walked from the newest back. A change with a reason
// row that pushed the conflict row towards its violation is eliminated: the
// reason row, scaled so that the variable x has coefficient 1, is
// subtracted times x's coefficient in the conflict row, so that x cancels.
// The combination keeps the direction of every inequality (the relevance
// test makes the multiplier of each reason side nonnegative), so the result
// is implied by the rows. A reason that propagated an integer variable
// further than its linear bound (by rounding) is first replaced by its
// mixed-integer rounding over variables shifted or complemented against
// their global bounds, which implies the rounded bound. The walk stops at a
// change that restores a bound looser than the global one, or at the
// oldest change.
//
// Dual rays (ZLMI_conflict_dualray): an aggregation of the rows by the
// relaxation's multipliers; terms too small to keep are relaxed by the
// global bounds.
#include "cmio/include/conflict.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "cmio/include/cut.h"
#include "cmio/include/miores.h"
#include "cmio/include/zlmipqueue.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// ---- Rows as read by the analysis --------------------------------------------------------------

// A row being combined, dense over the variables with its nonzero list.
struct denserow {
  std::vector<double> coef;
  std::vector<int32_t> nz;
  std::vector<char> in;

  explicit denserow(int32_t n) : coef(n, 0.0), in(n, 0) {}
  void add(int32_t j, double v)
  {
    if (!in[j]) {
      in[j] = 1;
      nz.push_back(j);
    }
    coef[j] += v;
  }
};

// A sparse row with one side: sum val x >= rhs (ge) or <= rhs.
struct siderow {
  std::vector<int32_t> ind;
  std::vector<double> val;
  double rhs = 0.0;
  bool ge = true;
};

void readrow(const ZLMI_prob &p, const ZLMI_prob &store, int32_t r, std::vector<int32_t> *ind,
             std::vector<double> *val, double *lo, double *up)
{
  const ZLMI_prob &q = r < p.numcon ? p : store;
  const int32_t i = r < p.numcon ? r : r - p.numcon;
  ind->assign(q.rowind.begin() + q.rowbeg[i], q.rowind.begin() + q.rowbeg[i + 1]);
  val->assign(q.rowval.begin() + q.rowbeg[i], q.rowval.begin() + q.rowbeg[i + 1]);
  *lo = q.rlo[i];
  *up = q.rup[i];
}

// The slack of a row side under bounds LB, UB, terms of magnitude at most t
// ignored: for ge the maximal activity minus rhs, else rhs minus the
// minimal activity. Negative when the side cannot be met; +inf when
// unbounded.
double ZLMI_conflict_maxslack(const int32_t *ind, const double *val, size_t n, double rhs, bool ge,
                              const double *LB, const double *UB, double t)
{
  double s = ge ? -rhs : rhs;
  for (size_t k = 0; k < n; ++k) {
    const double c = val[k];
    if (std::fabs(c) <= t) continue;
    const double b = (c > 0) == ge ? UB[ind[k]] : LB[ind[k]];
    if (std::isinf(b)) return inf;
    s += ge ? c * b : -c * b;
  }
  return s;
}

// Whether a change pushes a row side towards violation: a lower-bound rise
// of a variable with positive coefficient raises the minimal activity
// (against a <= side), and so on.
bool ZLMI_conflict_isrelevant(double c, bool ge, bool islower)
{
  if (c == 0.0) return false;
  return ge ? (islower ? c < 0 : c > 0) : (islower ? c > 0 : c < 0);
}

// Whether the reason side implies the change's new bound n for variable x
// (coefficient b) exactly, within t, under LB, UB.
bool ZLMI_conflict_istight(const siderow &r, int32_t x, double b, double n, const double *LB,
                           const double *UB, double t)
{
  const double s =
      ZLMI_conflict_maxslack(r.ind.data(), r.val.data(), r.ind.size(), r.rhs, r.ge, LB, UB, t);
  if (!std::isfinite(s)) return false;
  double implied;
  if (r.ge)
    implied = b > 0 ? UB[x] - s / b : LB[x] - s / b;
  else
    implied = b > 0 ? LB[x] + s / b : UB[x] + s / b;
  return std::isfinite(implied) && std::fabs(implied - n) <= t;
}

// A >= row over shifted variables: term k is a[k] y_k with y_k = x_j - glb_j
// (comp[k] = 0) or y_k = gub_j - x_j (comp[k] = 1), both nonnegative.
struct shiftedrow {
  std::vector<int32_t> ind;
  std::vector<double> a;
  std::vector<char> comp;
  double beta = 0.0;
};

// Rewrites the >= row sum val x >= rhs over variables shifted to their
// global lower bound or complemented against their global upper bound
// (complement[k]); false when a bound needed is infinite.
bool ZLMI_conflict_normalize(const std::vector<int32_t> &ind, const std::vector<double> &val,
                             double rhs, const std::vector<char> &complement, const double *glb,
                             const double *gub, shiftedrow *out)
{
  out->ind = ind;
  out->a.resize(ind.size());
  out->comp = complement;
  out->beta = rhs;
  for (size_t k = 0; k < ind.size(); ++k) {
    const int32_t j = ind[k];
    const double bound = complement[k] ? gub[j] : glb[j];
    if (!std::isfinite(bound)) return false;
    out->beta -= val[k] * bound;
    out->a[k] = complement[k] ? -val[k] : val[k];
  }
  return true;
}

// Relaxes away the non-integral terms whose variable the node left at its
// global upper bound (shifted: at the far end of its global range); x is
// kept. Valid as a_k y_k <= a_k range_k for a_k >= 0.
void ZLMI_conflict_weaken(const ZLMI_prob &p, shiftedrow *r, int32_t x, const double *glb,
                          const double *gub, const double *LB, const double *UB, double t)
{
  size_t keep = 0;
  for (size_t k = 0; k < r->ind.size(); ++k) {
    const int32_t j = r->ind[k];
    const double range = gub[j] - glb[j];
    const double local = r->comp[k] ? gub[j] - LB[j] : UB[j] - glb[j];
    const double frac = r->a[k] - std::floor(r->a[k]);
    const bool integral = p.isint[j] && (frac <= t || frac >= 1.0 - t);
    if (j != x && r->a[k] >= 0 && !integral && std::isfinite(range) &&
        std::fabs(local - range) <= t) {
      r->beta -= r->a[k] * range;
      continue;
    }
    r->ind[keep] = j;
    r->a[keep] = r->a[k];
    r->comp[keep] = r->comp[k];
    ++keep;
  }
  r->ind.resize(keep);
  r->a.resize(keep);
  r->comp.resize(keep);
}

// Mixed-integer rounding of a >= row over nonnegative variables with
// f0 = beta - floor(beta): an integer coefficient alpha becomes
// ceil(alpha) when its fraction exceeds f0, else floor(alpha) + frac / f0;
// a continuous one alpha / f0 when positive, else 0; the right-hand side
// ceil(beta). false when beta is integral within t (nothing to round), or
// when f0 is so small against beta that the rounding error of beta, divided
// by f0, would spoil the coefficients: a side 3.000001 summed from terms of
// 2e6 gave x2 the coefficient 0.49999999993 for 0.5, and the conflict row
// built from it cut off the optimum. f0out (when given) receives f0: the
// rounding of beta, and the miss of a point that meets the row to its
// rounding, reach the rounded row divided by it.
bool ZLMI_conflict_mirround(const ZLMI_prob &p, shiftedrow *r, double t, double *f0out = nullptr)
{
  const double f0 = r->beta - std::floor(r->beta);
  if (f0 <= t || f0 >= 1.0 - t || f0 < 1e-5 * std::max(1.0, std::fabs(r->beta))) return false;
  if (f0out) *f0out = f0;
  for (size_t k = 0; k < r->ind.size(); ++k) {
    if (p.isint[r->ind[k]]) {
      const double fl = std::floor(r->a[k]), fa = r->a[k] - fl;
      r->a[k] = fa > f0 ? fl + 1.0 : fl + fa / f0;
    } else {
      r->a[k] = r->a[k] > 0 ? r->a[k] / f0 : 0.0;
    }
  }
  r->beta = std::ceil(r->beta);
  return true;
}

// Back to the original variables: the >= row sum val x >= rhs.
void ZLMI_conflict_denormalize(const shiftedrow &r, const double *glb, const double *gub,
                               siderow *out)
{
  out->ind.clear();
  out->val.clear();
  out->rhs = r.beta;
  out->ge = true;
  for (size_t k = 0; k < r.ind.size(); ++k) {
    if (r.a[k] == 0.0) continue;
    const int32_t j = r.ind[k];
    out->ind.push_back(j);
    out->val.push_back(r.comp[k] ? -r.a[k] : r.a[k]);
    out->rhs += r.comp[k] ? -r.a[k] * gub[j] : r.a[k] * glb[j];
  }
}

// Replaces the reason side (x with coefficient b) by its mixed-integer
// rounding, scaled so that x has coefficient 1 (in a >= row) or the row
// negated to a <= row with x at 1 when x had to be complemented. Every
// term is made nonnegative: a negative one complemented, a nonnegative
// one shifted. false when the rounding gives nothing (a global bound
// needed is infinite, or the right-hand side is integral); f0 receives the
// fraction the rounding divided by.
bool mirstrengthen(const ZLMI_prob &p, siderow *r, int32_t x, double b, const double *glb,
                   const double *gub, const double *LB, const double *UB, double t, double *f0)
{
  const double div = r->ge ? std::fabs(b) : -std::fabs(b);
  std::vector<double> val(r->val.size());
  std::vector<char> comp(r->val.size());
  bool xcomp = false;
  for (size_t k = 0; k < val.size(); ++k) {
    val[k] = r->val[k] / div;
    comp[k] = val[k] < 0;
    if (r->ind[k] == x) xcomp = comp[k] != 0;
  }
  shiftedrow sr;
  if (!ZLMI_conflict_normalize(r->ind, val, r->rhs / div, comp, glb, gub, &sr)) return false;
  ZLMI_conflict_weaken(p, &sr, x, glb, gub, LB, UB, t);
  if (!ZLMI_conflict_mirround(p, &sr, t, f0)) return false;
  ZLMI_conflict_denormalize(sr, glb, gub, r);
  if (xcomp) {
    for (double &v : r->val) v = -v;
    r->rhs = -r->rhs;
    r->ge = false;
  }
  return true;
}

// The side of a change's reason row that made it: for a lower-bound rise
// of a variable with positive coefficient the >= side, and so on; false
// when the variable's coefficient is tiny or the side is absent.
bool ZLMI_conflict_reasonside(const ZLMI_prob &p, const ZLMI_prob &store, const ZLMI_propentry &e,
                              double t, siderow *r, double *b)
{
  double lo = 0, up = 0;
  readrow(p, store, e.reason, &r->ind, &r->val, &lo, &up);
  *b = 0.0;
  for (size_t k = 0; k < r->ind.size(); ++k)
    if (r->ind[k] == e.j) *b = r->val[k];
  if (std::fabs(*b) <= t) return false;
  r->ge = (e.islower && *b > 0) || (!e.islower && *b < 0);
  r->rhs = r->ge ? lo : up;
  return std::isfinite(r->rhs);
}

int32_t ZLMI_conflict_countcontinuous(const ZLMI_prob &p, const siderow &r)
{
  int32_t count = 0;
  for (int32_t j : r.ind) count += !p.isint[j];
  return count;
}

// Eliminates continuous variables from the reason r of integer variable x
// (coefficient b): for each older change (before position at), newest
// first, of a continuous y in r that pushed r's side towards violation,
// the side of y's reason that made it is added with the multiplier that
// cancels y (nonnegative on the side's direction, by the relevance of the
// change). A step that would make x's coefficient tiny or change its sign
// is left out. Tiny coefficients are relaxed by the global bounds at the
// end; b receives x's new coefficient.
void ZLMI_conflict_elimcontinuous(const ZLMI_prob &p, const ZLMI_prob &store,
                                  const std::vector<ZLMI_propentry> &entries, size_t at, int32_t x,
                                  const double *glb, const double *gub, double t, denserow *d,
                                  siderow *r, double *b)
{
  for (int32_t j : d->nz) d->coef[j] = 0.0, d->in[j] = 0;
  d->nz.clear();
  for (size_t k = 0; k < r->ind.size(); ++k) d->add(r->ind[k], r->val[k]);
  int32_t continuous = ZLMI_conflict_countcontinuous(p, *r);
  siderow other;
  for (size_t at2 = at; at2-- > 0 && continuous > 0;) {
    const ZLMI_propentry &e = entries[at2];
    if (p.isint[e.j] || e.reason < 0 || std::fabs(e.oldbound - e.newbound) <= t) continue;
    const double cy = d->coef[e.j];
    if (std::fabs(cy) <= t || !ZLMI_conflict_isrelevant(cy, r->ge, e.islower)) continue;
    double by = 0.0;
    if (!ZLMI_conflict_reasonside(p, store, e, t, &other, &by)) continue;
    const double u = cy / by;
    double bx = 0.0;
    for (size_t k = 0; k < other.ind.size(); ++k)
      if (other.ind[k] == x) bx = other.val[k];
    const double nx = d->coef[x] - u * bx;
    if (std::fabs(nx) <= t || (nx > 0) != (*b > 0)) continue;
    for (size_t k = 0; k < other.ind.size(); ++k) {
      const int32_t j = other.ind[k];
      const bool was = std::fabs(d->coef[j]) > t;
      d->add(j, -u * other.val[k]);
      if (j == e.j) d->coef[j] = 0.0;
      const bool is = std::fabs(d->coef[j]) > t;
      if (!p.isint[j]) continuous += static_cast<int32_t>(is) - static_cast<int32_t>(was);
    }
    r->rhs -= u * other.rhs;
  }
  r->ind.clear();
  r->val.clear();
  for (int32_t j : d->nz) {
    const double c = d->coef[j];
    if (c == 0.0) continue;
    if (std::fabs(c) <= t) {
      // c x <= max(c glb, c gub) under >=, c x >= min(...) under <=.
      const double bound = (c > 0) == r->ge ? gub[j] : glb[j];
      if (std::isfinite(bound)) {
        r->rhs -= c * bound;
        continue;
      }
    }
    r->ind.push_back(j);
    r->val.push_back(c);
  }
  *b = d->coef[x];
}

// The reason of a change as the side of its row that made it, scaled so
// that x has coefficient 1 (strengthened by rounding, after eliminating
// continuous variables, when the side alone does not imply the change).
// false when the reason cannot be used or the rounding gives nothing (end
// of the analysis, *stop set). amp receives the factor by which the
// rounding of the row's terms reaches it: 1, or 1 / f0 of the rounding.
bool reasonrow(const ZLMI_prob &p, const ZLMI_prob &store,
               const std::vector<ZLMI_propentry> &entries, size_t at, const double *glb,
               const double *gub, const double *LB, const double *UB, double t, denserow *scratch,
               siderow *r, bool *stop, double *amp)
{
  *stop = false;
  *amp = 1.0;
  const ZLMI_propentry &e = entries[at];
  double b = 0.0;
  if (!ZLMI_conflict_reasonside(p, store, e, t, r, &b)) return false;
  if (!p.isint[e.j] || ZLMI_conflict_istight(*r, e.j, b, e.newbound, LB, UB, t)) {
    for (double &v : r->val) v /= b;
    r->rhs /= b;
    if (b < 0) r->ge = !r->ge;
    return true;
  }
  if (ZLMI_conflict_countcontinuous(p, *r) > 0)
    ZLMI_conflict_elimcontinuous(p, store, entries, at, e.j, glb, gub, t, scratch, r, &b);
  double f0 = 1.0;
  if (!mirstrengthen(p, r, e.j, b, glb, gub, LB, UB, t, &f0)) {
    *stop = true;
    return false;
  }
  *amp = 1.0 / f0;
  return true;
}

// The size of the terms of a row with side rhs at the global bounds, the
// scale of the rounding that its combination into others carries (bounds
// that are infinite on both sides add nothing: such a term stays in the
// row).
double termsize(const int32_t *ind, const double *val, size_t n, double rhs, const double *glb,
                const double *gub)
{
  double size = std::fabs(rhs);
  for (size_t k = 0; k < n; ++k) {
    const double l = std::fabs(glb[ind[k]]), u = std::fabs(gub[ind[k]]);
    const double b = std::isfinite(l) && std::isfinite(u) ? std::max(l, u)
                     : std::isfinite(l)                   ? l
                     : std::isfinite(u)                   ? u
                                                          : 0.0;
    size += std::fabs(val[k]) * b;
  }
  return size;
}

// The final row from the combined one: small terms relaxed with the global
// bounds, and the side moved out by the rounding of the terms that met in
// it (round: the units of 2^-52 times their size), as the solution check
// grants the rows themselves. A combination whose large terms cancel keeps
// in its side the rounding of theirs, which beside small coefficients
// would cut off the points that meet the rows to their rounding
// (2e6 x0 + 3e6 x1 + 1e6 x4 + 2 x2 + 3e-6 x3 + 2e-6 x7 >= 10000000.0000045
// met to 2e-9 at x7 = 5.24987 left 2 x2 + 2e-6 x7 >= 1.0501539e-5, and
// x2 = 0 with it). false when a small term's bound is infinite (the row
// would need the tiny coefficient).
bool finishrow(const denserow &w, bool ge, double v, double round, const double *glb,
               const double *gub, double t, ZLMI_conflictrow *out)
{
  out->ind.clear();
  out->val.clear();
  for (int32_t j : w.nz) {
    const double c = w.coef[j];
    if (c == 0.0) continue;
    if (std::fabs(c) <= t) {
      // Under ge, c x <= max(c glb, c gub); under <=, c x >= min(...).
      const double b = (c > 0) == ge ? gub[j] : glb[j];
      if (!std::isfinite(b)) return false;
      v -= c * b;
      continue;
    }
    out->ind.push_back(j);
    out->val.push_back(c);
  }
  v += ge ? -round : round;
  out->lo = ge ? v : -inf;
  out->up = ge ? inf : v;
  return true;
}

}  // namespace

// ---- Store
// ---------------------------------------------------------------------------------------

int32_t ZLMI_conflictstore_create(const ZLMI_prob &prob, ZLMI_conflictstore **out)
{
  *out = nullptr;
  try {
    ZLMI_conflictstore *store = new ZLMI_conflictstore;
    try {
      ZLMI_conflictstore_init(store, prob);
    } catch (const std::bad_alloc &) {
      delete store;
      throw;
    }
    *out = store;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

void ZLMI_conflictstore_free(ZLMI_conflictstore **store)
{
  if (!*store) return;
  ZLMI_conflicthist_detach(&(*store)->history);
  delete *store;
  *store = nullptr;
}

void ZLMI_conflictstore_init(ZLMI_conflictstore *store, const ZLMI_prob &prob)
{
  *store = ZLMI_conflictstore{};
  store->compiled.numvar = prob.numvar;
  store->compiled.isint = prob.isint;
  store->dirty = true;
}

int32_t ZLMI_conflict_onboundchange(void *user, const ZLMI_event *ev)
{
  ZLMI_conflicthist *hist = static_cast<ZLMI_conflicthist *>(user);
  const int32_t j = ZLMI_event_getvar(ev);
  const bool lower = ZLMI_event_gettype(ev) == ZLMI_EVENTTYPE_LBCHANGED;
  try {
    hist->trail.entries.push_back(
        {j, ZLMI_event_getvalue(ev), lower ? hist->lb[j] : hist->ub[j], lower, -1});
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

int32_t ZLMI_conflict_onreduction(void *user, const ZLMI_event *ev)
{
  ZLMI_conflicthist *hist = static_cast<ZLMI_conflicthist *>(user);
  if (!hist->trail.entries.empty())
    hist->trail.entries.back().reason = ZLMI_event_getcon(ev) + hist->rowoffset;
  return ZLMI_RES_OK;
}

int32_t ZLMI_conflict_onconflict(void *user, const ZLMI_event *ev)
{
  ZLMI_conflicthist *hist = static_cast<ZLMI_conflicthist *>(user);
  hist->trail.conflictrow = ZLMI_event_getcon(ev) + hist->rowoffset;
  hist->trail.conflictvar = ZLMI_event_getvar(ev);
  return ZLMI_RES_OK;
}

int32_t ZLMI_conflicthist_attach(ZLMI_conflicthist *hist, ZLMI_propbox *box)
{
  ZLMI_conflicthist_detach(hist);
  static const ZLMI_eventcallback callbacks[3] = {
      ZLMI_conflict_onboundchange, ZLMI_conflict_onreduction, ZLMI_conflict_onconflict};
  static const char *const names[3] = {"Var bound modified conflict analysis event handler",
                                       "Domprop reduction event handler",
                                       "Domprop conflict event handler"};
  static const int32_t types[4][2] = {{ZLMI_EVENTTYPE_LBCHANGED, 0},
                                      {ZLMI_EVENTTYPE_UBCHANGED, 0},
                                      {ZLMI_EVENTTYPE_DOMREDUCTION, 1},
                                      {ZLMI_EVENTTYPE_CONFLICT, 2}};
  try {
    for (int32_t h = 0; h < 3; ++h) {
      hist->handlers[h].name = names[h];
      hist->handlers[h].callback = callbacks[h];
      hist->handlers[h].user = hist;
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  for (int32_t t = 0; t < 4; ++t)
    if (ZLMI_eventdispatcher_subscribe(&box->events, &hist->handlers[types[t][1]], types[t][0])) {
      for (int32_t u = 0; u < t; ++u)
        ZLMI_eventdispatcher_unsubscribe(&box->events, &hist->handlers[types[u][1]], types[u][0]);
      return ZLMI_RES_ERR_SPACE;
    }
  hist->dispatcher = &box->events;
  hist->lb = box->lb;
  hist->ub = box->ub;
  hist->rowoffset = box->rowoffset;
  return ZLMI_RES_OK;
}

void ZLMI_conflicthist_detach(ZLMI_conflicthist *hist)
{
  if (!hist->dispatcher) return;
  ZLMI_eventdispatcher *d = hist->dispatcher;
  ZLMI_eventdispatcher_unsubscribe(d, &hist->handlers[0], ZLMI_EVENTTYPE_LBCHANGED);
  ZLMI_eventdispatcher_unsubscribe(d, &hist->handlers[0], ZLMI_EVENTTYPE_UBCHANGED);
  ZLMI_eventdispatcher_unsubscribe(d, &hist->handlers[1], ZLMI_EVENTTYPE_DOMREDUCTION);
  ZLMI_eventdispatcher_unsubscribe(d, &hist->handlers[2], ZLMI_EVENTTYPE_CONFLICT);
  hist->dispatcher = nullptr;
}

void ZLMI_conflictstore_resethistory(ZLMI_conflictstore *store)
{
  store->history.trail.entries.clear();
  store->history.trail.conflictrow = -1;
  store->history.trail.conflictvar = -1;
}

int32_t ZLMI_conflictstore_getnumrows(const ZLMI_conflictstore &store)
{
  return static_cast<int32_t>(store.rows.size());
}

void ZLMI_conflictstore_clearrows(ZLMI_conflictstore *store, const ZLMI_prob &prob)
{
  int64_t calls[3];
  double score[3];
  int32_t strikes[3];
  for (int32_t kind = 0; kind < 3; ++kind) {
    calls[kind] = store->removedcalls[kind];
    score[kind] = store->removedscore[kind];
    strikes[kind] = store->strikes[kind];
  }
  for (int32_t r = 0; r < ZLMI_conflictstore_getnumrows(*store); ++r) {
    calls[store->kind[r]] += store->passes[r];
    score[store->kind[r]] += store->score[r];
  }
  ZLMI_conflictstore_init(store, prob);
  for (int32_t kind = 0; kind < 3; ++kind) {
    store->removedcalls[kind] = calls[kind];
    store->removedscore[kind] = score[kind];
    store->strikes[kind] = strikes[kind];
  }
}

uint64_t ZLMI_conflictrow_hash(const ZLMI_conflictrow &row)
{
  uint64_t h = 0x9e3779b97f4a7c15ull;
  auto mix = [&h](uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
  };
  auto bits = [](double d) {
    uint64_t u = 0;
    std::memcpy(&u, &d, sizeof u);
    return u;
  };
  mix(bits(row.lo));
  mix(bits(row.up));
  for (size_t k = 0; k < row.ind.size(); ++k) {
    mix(static_cast<uint64_t>(row.ind[k]));
    mix(bits(row.val[k]));
  }
  return h;
}

bool ZLMI_conflict_acceptrow(const ZLMI_settings &s, const ZLMI_prob &prob,
                             const ZLMI_conflictrow &row, double *glb, double *gub,
                             int64_t *tightened)
{
  if (row.ind.empty()) return false;
  double big = 0.0, small = inf;
  for (double v : row.val) {
    big = std::max(big, std::fabs(v));
    small = std::min(small, std::fabs(v));
  }
  if (big > 1e8 * small) return false;
  if (row.ind.size() > 1) return true;
  // One term a x within [lo, up]: bounds of x.
  const int32_t j = row.ind[0];
  const double a = row.val[0];
  double l = (a > 0 ? row.lo : row.up) / a, u = (a > 0 ? row.up : row.lo) / a;
  if (std::isnan(l)) l = -inf;
  if (std::isnan(u)) u = inf;
  if (prob.isint[j]) {
    if (std::isfinite(l)) l = std::ceil(l - s.feastol);
    if (std::isfinite(u)) u = std::floor(u + s.feastol);
  } else {
    // A continuous bound is loosened a little against rounding.
    if (std::isfinite(l)) l -= 1e-9 * std::max(1.0, std::fabs(l));
    if (std::isfinite(u)) u += 1e-9 * std::max(1.0, std::fabs(u));
  }
  // A bound past the opposite one is left to the search (which proves the
  // node infeasible); only consistent tightenings are applied.
  if (l > glb[j] + s.minboundchange && l <= gub[j]) {
    glb[j] = l;
    ++*tightened;
  }
  if (u < gub[j] - s.minboundchange && u >= glb[j]) {
    gub[j] = u;
    ++*tightened;
  }
  return false;
}

bool ZLMI_conflictstore_addrow(ZLMI_conflictstore *store, ZLMI_conflictrow row, int32_t kind)
{
  const uint64_t key = ZLMI_conflictrow_hash(row);
  if (kind == ZLMI_CONFLICT_PROPAGATION) {
    if (store->keymap.count(key)) return false;
    store->keymap[key] = static_cast<int32_t>(store->rows.size());
  }
  store->rows.push_back(std::move(row));
  store->kind.push_back(kind);
  store->age.push_back(0);
  store->passes.push_back(0);
  store->score.push_back(0.0);
  store->key.push_back(key);
  store->dirty = true;
  return true;
}

namespace {

// Removes row r: its statistics go to the removed figures, the last row
// takes its place.
void removerow(ZLMI_conflictstore *store, int32_t r)
{
  const int32_t kind = store->kind[r];
  store->removedcalls[kind] += store->passes[r];
  store->removedscore[kind] += store->score[r];
  if (kind == ZLMI_CONFLICT_PROPAGATION) store->keymap.erase(store->key[r]);
  const int32_t last = static_cast<int32_t>(store->rows.size()) - 1;
  if (r != last) {
    store->rows[r] = std::move(store->rows[last]);
    store->kind[r] = store->kind[last];
    store->age[r] = store->age[last];
    store->passes[r] = store->passes[last];
    store->score[r] = store->score[last];
    store->key[r] = store->key[last];
    if (store->kind[r] == ZLMI_CONFLICT_PROPAGATION) store->keymap[store->key[r]] = r;
  }
  store->rows.pop_back();
  store->kind.pop_back();
  store->age.pop_back();
  store->passes.pop_back();
  store->score.pop_back();
  store->key.pop_back();
  store->dirty = true;
}

}  // namespace

void ZLMI_conflictstore_trim(ZLMI_conflictstore *store, int32_t kind, int32_t cap)
{
  for (;;) {
    int32_t count = 0, oldest = -1;
    for (int32_t r = 0; r < ZLMI_conflictstore_getnumrows(*store); ++r) {
      if (store->kind[r] != kind) continue;
      ++count;
      if (oldest < 0 || store->age[r] > store->age[oldest]) oldest = r;
    }
    if (count <= cap) return;
    removerow(store, oldest);
  }
}

void ZLMI_conflictstore_purgeold(ZLMI_conflictstore *store, const ZLMI_settings &s)
{
  for (int32_t r = ZLMI_conflictstore_getnumrows(*store) - 1; r >= 0; --r) {
    const int64_t limit =
        store->kind[r] == ZLMI_CONFLICT_PROPAGATION ? s.conflictage : s.dualrayage;
    if (store->age[r] > limit) removerow(store, r);
  }
}

void ZLMI_conflictstore_removekind(ZLMI_conflictstore *store, int32_t kind)
{
  for (int32_t r = ZLMI_conflictstore_getnumrows(*store) - 1; r >= 0; --r)
    if (store->kind[r] == kind) removerow(store, r);
}

void ZLMI_conflictstore_removepropagation(ZLMI_conflictstore *store)
{
  ZLMI_conflictstore_removekind(store, ZLMI_CONFLICT_PROPAGATION);
}

void ZLMI_conflictstore_sumstats(const ZLMI_conflictstore &store, int64_t calls[3], double score[3])
{
  for (int32_t r = 0; r < ZLMI_conflictstore_getnumrows(store); ++r) {
    const int32_t kind = store.kind[static_cast<size_t>(r)];
    if (kind < 0 || kind > 2) continue;
    calls[kind] += store.passes[static_cast<size_t>(r)];
    score[kind] += store.score[static_cast<size_t>(r)];
  }
}

namespace {

// Younger first, then the higher score per pass (+inf for a row never
// passed).
bool figurecompare(int64_t agea, int64_t passesa, double scorea, int64_t ageb, int64_t passesb,
                   double scoreb)
{
  if (agea != ageb) return agea < ageb;
  auto ratio = [](int64_t passes, double score) {
    return passes == 0 ? std::numeric_limits<double>::infinity()
                       : score / static_cast<double>(passes);
  };
  return ratio(passesa, scorea) > ratio(passesb, scoreb);
}

}  // namespace

bool ZLMI_conflict_rowcompare(const ZLMI_conflictstore &store, int32_t a, int32_t b)
{
  const size_t i = static_cast<size_t>(a), k = static_cast<size_t>(b);
  return figurecompare(store.age[i], store.passes[i], store.score[i], store.age[k], store.passes[k],
                       store.score[k]);
}

bool ZLMI_conflict_exportcompare(const ZLMI_conflictexport &a, const ZLMI_conflictexport &b)
{
  return figurecompare(a.age, a.passes, a.score, b.age, b.passes, b.score);
}

int32_t ZLMI_conflict_cap(int32_t kind)
{
  return kind == ZLMI_CONFLICT_DUALRAY ? 100 : kind == ZLMI_CONFLICT_CUTOFF ? 75 : 1000;
}

int32_t ZLMI_conflictstore_export(const ZLMI_conflictstore &store,
                                  std::vector<ZLMI_conflictexport> *out[3],
                                  std::unordered_set<uint64_t> *keyset, bool usefulonly)
{
  try {
    for (size_t r = 0; r < store.rows.size(); ++r) {
      const int32_t kind = store.kind[r];
      if (!out[kind] || (usefulonly && store.passes[r] != 0 && store.score[r] == 0.0)) continue;
      if (kind == ZLMI_CONFLICT_PROPAGATION && keyset && !keyset->insert(store.key[r]).second)
        continue;
      out[kind]->push_back(
          {store.rows[r], store.age[r], store.passes[r], store.score[r], store.key[r]});
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

void ZLMI_conflict_trimexport(std::vector<ZLMI_conflictexport> *out[3])
{
  for (int32_t kind = 0; kind < 3; ++kind) {
    std::vector<ZLMI_conflictexport> *v = out[kind];
    const size_t cap = static_cast<size_t>(ZLMI_conflict_cap(kind));
    if (!v || v->size() <= cap) continue;
    // The heap sort moves the elements that compare smallest to the back:
    // the rows the order ranks last.
    int64_t work = 0;
    ZLMI_heapsort(
        v->data(), static_cast<int64_t>(v->size()),
        [](const ZLMI_conflictexport &a, const ZLMI_conflictexport &b) {
          return ZLMI_conflict_exportcompare(a, b) ? 1 : ZLMI_conflict_exportcompare(b, a) ? -1 : 0;
        },
        &work);
    v->resize(cap);
  }
}

int32_t ZLMI_conflictstore_addrows(ZLMI_conflictstore *store, std::vector<ZLMI_conflictrow> rows,
                                   const std::vector<int32_t> &kinds, int32_t *added)
{
  if (added) *added = 0;
  try {
    for (size_t k = 0; k < rows.size() && k < kinds.size(); ++k)
      if (ZLMI_conflictstore_addrow(store, std::move(rows[k]), kinds[k]) && added) ++*added;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

void ZLMI_conflictstore_compile(ZLMI_conflictstore *store, const ZLMI_prob &prob)
{
  if (!store->dirty) return;
  ZLMI_prob &q = store->compiled;
  q.numvar = prob.numvar;
  q.isint = prob.isint;
  q.numcon = ZLMI_conflictstore_getnumrows(*store);
  q.rowbeg.assign(1, 0);
  q.rowind.clear();
  q.rowval.clear();
  q.rlo.clear();
  q.rup.clear();
  for (const ZLMI_conflictrow &r : store->rows) {
    q.rowind.insert(q.rowind.end(), r.ind.begin(), r.ind.end());
    q.rowval.insert(q.rowval.end(), r.val.begin(), r.val.end());
    q.rowbeg.push_back(static_cast<int64_t>(q.rowind.size()));
    q.rlo.push_back(r.lo);
    q.rup.push_back(r.up);
  }
  q.rowlinear.assign(q.numcon, 1);
  ZLMI_prob_buildcolumns(&q);
  store->dirty = false;
}

void ZLMI_conflictstore_record(ZLMI_conflictstore *store, int64_t nodes,
                               const std::vector<int32_t> &reduced)
{
  const int32_t n = ZLMI_conflictstore_getnumrows(*store);
  for (int32_t r = 0; r < n; ++r) {
    store->passes[r] += nodes;
    store->age[r] += nodes;
  }
  // A short row that tightens scores more: the number of variables over
  // its nonzeros.
  for (int32_t r : reduced) {
    if (r < 0 || r >= n) continue;
    store->age[r] = 0;
    store->score[r] += static_cast<double>(store->compiled.numvar) /
                       static_cast<double>(std::max<size_t>(1, store->rows[r].ind.size()));
  }
}

void ZLMI_conflictstore_judge(ZLMI_conflictstore *store, const ZLMI_settings &s, bool on[3])
{
  for (int32_t kind = 0; kind < 3; ++kind) {
    if (!on[kind]) continue;
    const int32_t limit =
        kind == ZLMI_CONFLICT_PROPAGATION ? s.conflictswitchoff : s.dualrayswitchoff;
    if (limit < 0) continue;
    int64_t held[3] = {0, 0, 0};
    double heldscore[3] = {0.0, 0.0, 0.0};
    ZLMI_conflictstore_sumstats(*store, held, heldscore);
    const int64_t calls = store->removedcalls[kind] + held[kind];
    const double score = store->removedscore[kind] + heldscore[kind];
    if (calls <= 1000) continue;
    const double ratio = score / static_cast<double>(calls);
    if (ratio >= 0.1) {
      store->strikes[kind] = 0;
      continue;
    }
    store->strikes[kind] += 1 + (ratio < 0.05) + (ratio < 0.025);
    if (store->strikes[kind] >= limit) {
      on[kind] = false;
      if (kind == ZLMI_CONFLICT_PROPAGATION) ZLMI_conflictstore_removepropagation(store);
    }
  }
}

// ---- Propagation conflicts -------------------------------------------------------------------

bool ZLMI_conflict_analyze(const ZLMI_prob &p, const ZLMI_prob &storerows, const ZLMI_settings &s,
                           const double *glb, const double *gub, const double *lb, const double *ub,
                           const ZLMI_proptrail &trail, ZLMI_conflictrow *out)
{
  if (trail.conflictrow < 0 || trail.entries.empty()) return false;
  const double t = s.minboundchange;
  const int32_t n = p.numvar;
  std::vector<double> LB(lb, lb + n), UB(ub, ub + n);
  std::vector<int32_t> ind;
  std::vector<double> val;
  double lo = 0, up = 0;
  readrow(p, storerows, trail.conflictrow, &ind, &val, &lo, &up);
  auto slacks = [&](double *f, double *d) {
    *f = std::isfinite(lo) ? ZLMI_conflict_maxslack(ind.data(), val.data(), ind.size(), lo, true,
                                                    LB.data(), UB.data(), t)
                           : 0.0;
    *d = std::isfinite(up) ? ZLMI_conflict_maxslack(ind.data(), val.data(), ind.size(), up, false,
                                                    LB.data(), UB.data(), t)
                           : 0.0;
  };
  double f = 0.0, d = 0.0;
  slacks(&f, &d);
  // A row that neither side alone shows violated emptied the domain of the
  // conflict variable x by rounding between its two sides: the lower bound
  // that the row implies for x at x's upper bound becomes the newest change
  // (without a reason), after which a side is violated.
  const std::vector<ZLMI_propentry> *entries = &trail.entries;
  std::vector<ZLMI_propentry> withbound;
  if (f > -t && d > -t) {
    const int32_t x = trail.conflictvar;
    if (x < 0 || x >= n || !std::isfinite(lo) || !std::isfinite(up)) return false;
    double a = 0.0;
    for (size_t k = 0; k < ind.size(); ++k)
      if (ind[k] == x) a += val[k];
    if (std::fabs(a) <= t || !std::isfinite(UB[x])) return false;
    double implied = a > 0 ? UB[x] - f / a : UB[x] + d / a;
    if (!std::isfinite(implied)) return false;
    if (p.isint[x]) implied = std::ceil(implied - t);
    withbound = trail.entries;
    withbound.push_back({x, LB[x], implied, true, -1});
    entries = &withbound;
    LB[x] = implied;
    slacks(&f, &d);
  }
  const bool ge = f < d;
  double v = ge ? lo : up;
  size_t count = ind.size() + 1;
  double size = termsize(ind.data(), val.data(), ind.size(), v, glb, gub);
  denserow w(n);
  for (size_t k = 0; k < ind.size(); ++k) w.add(ind[k], val[k]);
  int32_t resolutions = 0;
  siderow r;
  denserow scratch(n);
  for (size_t at = entries->size(); at-- > 0;) {
    const ZLMI_propentry &e = (*entries)[at];
    if (e.reason >= 0 && std::fabs(e.oldbound - e.newbound) > t &&
        ZLMI_conflict_isrelevant(std::fabs(w.coef[e.j]) > t ? w.coef[e.j] : 0.0, ge, e.islower)) {
      bool stop = false;
      double amp = 1.0;
      if (reasonrow(p, storerows, *entries, at, glb, gub, LB.data(), UB.data(), t, &scratch, &r,
                    &stop, &amp)) {
        const double c = w.coef[e.j];
        for (size_t k = 0; k < r.ind.size(); ++k) w.add(r.ind[k], -c * r.val[k]);
        v -= c * r.rhs;
        count += r.ind.size() + 1;
        // A rounded reason carries its rounding divided by its fraction: the
        // side 3.000021 of -1e6 x3 - 1e6 x1 - 3 x4 - 3e-6 x5, rounded with
        // f0 = 1.2e-5 and added times 1e6, learned a row 4e-5 past the
        // optimum, which meets the row to 2.1e-10.
        size += std::fabs(c) * amp *
                termsize(r.ind.data(), r.val.data(), r.ind.size(), r.rhs, glb, gub);
        w.coef[e.j] = 0.0;
        ++resolutions;
      } else if (stop) {
        return false;
      }
    }
    if (e.islower)
      LB[e.j] = e.oldbound;
    else
      UB[e.j] = e.oldbound;
    if (e.islower ? e.oldbound < glb[e.j] - t : e.oldbound > gub[e.j] + t) break;
  }
  if (resolutions == 0) return false;
  const double round = static_cast<double>(count) * size * 0x1p-52;
  return finishrow(w, ge, v, round, glb, gub, t, out) && !out->ind.empty();
}

// ---- Dual rays ---------------------------------------------------------------------------------

namespace {

// The violation of sum val x >= lo at the point x, over the row's norm.
double normviolation(const ZLMI_conflictrow &r, const std::vector<double> &x)
{
  double act = 0.0, norm = 0.0;
  for (size_t k = 0; k < r.ind.size(); ++k) {
    act += r.val[k] * x[r.ind[k]];
    norm += r.val[k] * r.val[k];
  }
  return (r.lo - act) / std::max(std::sqrt(norm), 1e-6);
}

}  // namespace

bool ZLMI_conflict_strengthen(const ZLMI_prob &p, const ZLMI_settings &s, const double *glb,
                              const double *gub, const double *lb, const double *ub,
                              const ZLMI_conflictrow &row, ZLMI_conflictrow *out)
{
  // Each variable is shifted to or complemented against a finite global
  // bound: the upper one when the node's bound on the side its coefficient
  // points to lies in the upper half of the global domain.
  const size_t n = row.ind.size();
  std::vector<char> comp(n);
  std::vector<double> point(p.numvar, 0.0);
  for (size_t k = 0; k < n; ++k) {
    const int32_t j = row.ind[k];
    const bool hasl = std::isfinite(glb[j]), hasu = std::isfinite(gub[j]);
    if (!hasl && !hasu) return false;
    if (hasl && hasu) {
      const double local = row.val[k] > 0 ? ub[j] : lb[j];
      comp[k] = local >= 0.5 * (glb[j] + gub[j]);
    } else {
      comp[k] = hasu;
    }
    point[j] = comp[k] ? gub[j] : glb[j];
  }
  shiftedrow sr;
  if (!ZLMI_conflict_normalize(row.ind, row.val, row.lo, comp, glb, gub, &sr)) return false;
  if (!ZLMI_conflict_mirround(p, &sr, s.minboundchange)) return false;
  siderow r;
  ZLMI_conflict_denormalize(sr, glb, gub, &r);
  out->ind = std::move(r.ind);
  out->val = std::move(r.val);
  out->lo = r.rhs;
  out->up = inf;
  if (out->ind.empty()) return false;
  return normviolation(*out, point) >= normviolation(row, point);
}

bool ZLMI_conflict_dualray(const ZLMI_prob &p, const ZLMI_settings &s, const double *glb,
                           const double *gub, const double *lb, const double *ub,
                           const std::vector<double> &y, bool infeasible, double cutoff,
                           ZLMI_conflictrow *out, const std::vector<const ZLMI_cut *> *cuts)
{
  const double t = s.minboundchange;
  if (static_cast<int32_t>(y.size()) < p.numcon) return false;
  // q: the combined coefficients; mag: the magnitudes of their terms.
  std::vector<double> q(p.numvar, 0.0), mag(q);
  double r = 0.0;
  for (int32_t i = 0; i < p.numcon; ++i) {
    const double yi = y[i];
    if (std::fabs(yi) <= t) continue;
    const double side = yi > 0 ? p.rlo[i] : p.rup[i];
    if (!std::isfinite(side) || !p.rowlinear[i]) return false;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
      q[p.rowind[k]] += yi * p.rowval[k];
      mag[p.rowind[k]] += std::fabs(yi * p.rowval[k]);
    }
    r += yi * side;
  }
  if (cuts && y.size() == static_cast<size_t>(p.numcon) + cuts->size())
    for (size_t k = 0; k < cuts->size(); ++k) {
      const double yi = y[static_cast<size_t>(p.numcon) + k];
      if (std::fabs(yi) <= t) continue;
      if (yi > 0) return false;  // a cut has no lower side
      const ZLMI_cut &cut = *(*cuts)[k];
      for (size_t e = 0; e < cut.ind.size(); ++e) {
        q[cut.ind[e]] += yi * cut.val[e];
        mag[cut.ind[e]] += std::fabs(yi * cut.val[e]);
      }
      r += yi * cut.up;
    }
  out->ind.clear();
  out->val.clear();
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (!infeasible) q[j] -= p.c[j];
    if (std::fabs(q[j]) > t) {
      out->ind.push_back(j);
      out->val.push_back(q[j]);
    } else if (q[j] != 0.0) {
      // A small term leaves the row through the global bound on its side.
      // Without that bound the row does not hold unless the term is the
      // rounding of its parts: 1e-13 x1 of an x1 unbounded above, left out
      // of x0 + 1e-13 x1 >= 1, cuts off x0 = 0.5, x1 = 5e12.
      const double bound = q[j] > 0 ? gub[j] : glb[j];
      if (std::isfinite(bound))
        r -= q[j] * bound;
      else if (std::fabs(q[j]) > 1e-12 * mag[j])
        return false;
    }
  }
  // Dense rows lose continuous terms whose variable the node left at the
  // global bound the term's sign points to.
  for (size_t k = out->ind.size(); k-- > 0;) {
    if (static_cast<double>(out->ind.size()) <= 0.15 * p.numvar) break;
    const int32_t j = out->ind[k];
    const double c = out->val[k];
    if (p.isint[j]) continue;
    const bool atub = c > 0 && std::isfinite(gub[j]) && std::fabs(ub[j] - gub[j]) <= t;
    const bool atlb = c < 0 && std::isfinite(glb[j]) && std::fabs(lb[j] - glb[j]) <= t;
    if (!atub && !atlb) continue;
    r -= c * (atub ? gub[j] : glb[j]);
    out->ind.erase(out->ind.begin() + static_cast<std::ptrdiff_t>(k));
    out->val.erase(out->val.begin() + static_cast<std::ptrdiff_t>(k));
  }
  if (!infeasible) r += p.cfix - cutoff;
  out->lo = r;
  out->up = inf;
  if (out->ind.empty() || !std::isfinite(r)) return false;
  ZLMI_conflictrow strong;
  if (ZLMI_conflict_strengthen(p, s, glb, gub, lb, ub, *out, &strong)) {
    *out = std::move(strong);
    r = out->lo;
  }
  // Kept only when it shows the node infeasible.
  const double slack = ZLMI_conflict_maxslack(out->ind.data(), out->val.data(), out->ind.size(), r,
                                              true, lb, ub, 0.0);
  return slack < -t * std::max(1.0, std::fabs(r));
}
