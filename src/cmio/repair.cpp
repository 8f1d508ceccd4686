// Repair search on an auxiliary domain (see repair.h).
#include "cmio/include/repair.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "cmio/include/conwatch.h"
#include "cmio/include/event.h"
#include "cmio/include/heurimpl.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/miores.h"

namespace {

// Searches for a target box, held in the caller's two vectors, that violates no row, guided by a
// second, auxiliary domain that is propagated. Each step of the depth-first search takes an entry
// off a stack, rolls both domains back to the trail lengths stored in it, sets one auxiliary bound
// and propagates. The target is then pulled into the auxiliary domain, the violations of the
// touched rows are refreshed, and a shift chosen from a violated row yields two further entries.
// Target changes go through event handlers that record the trail and the outdated rows. The last
// function runs the search from a single point and offers the result as a solution.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int32_t maxsteps = 200;

int64_t collen(const ZLMI_prob &p, int32_t j) { return p.colbeg[j + 1] - p.colbeg[j]; }

// The target's activity range of row i.
void rowrange(const ZLMI_auxprob *rs, int32_t i, double *mn, double *mx)
{
  const ZLMI_prob &p = *rs->prob;
  const std::vector<double> &lb = *rs->tlb, &ub = *rs->tub;
  double a0 = 0.0, a1 = 0.0;
  for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
    const double c = p.rowval[k];
    const int32_t j = p.rowind[k];
    // A negative coefficient takes the opposite bound: c = -2 on [1, 3] adds -6 to the minimum and
    // -2 to the maximum.
    a0 += c > 0 ? c * lb[j] : c * ub[j];
    a1 += c > 0 ? c * ub[j] : c * lb[j];
  }
  *mn = a0;
  *mx = a1;
}

// max(lower - maximum activity, minimum activity - upper, 0), 0 when not
// above the feasibility tolerance.
double violation(const ZLMI_auxprob *rs, int32_t i)
{
  const ZLMI_prob &p = *rs->prob;
  const double v = std::max({p.rlo[i] - rs->maxact[i], rs->minact[i] - p.rup[i], 0.0});
  // Anything within the tolerance becomes exactly 0, so that viol > 0 can serve as the test for a
  // violated row.
  return v > rs->s->feastol ? v : 0.0;
}

// The target's handlers: a bound change joins the target trail, a
// modified row the list of rows whose violation is out of date.
int32_t ontargetbound(void *user, const ZLMI_event *ev)
{
  auto *rs = static_cast<ZLMI_auxprob *>(user);
  const int32_t j = ZLMI_event_getvar(ev);
  const bool lower = ZLMI_event_gettype(ev) == ZLMI_EVENTTYPE_LBCHANGED;
  // The event carries the old value, while the target already holds the new one, because settarget
  // writes the bound before it raises the event.
  rs->ttrail.push_back(
      {j, ZLMI_event_getvalue(ev), lower ? (*rs->tlb)[j] : (*rs->tub)[j], lower, -1});
  return ZLMI_RES_OK;
}

int32_t ontargetrow(void *user, const ZLMI_event *ev)
{
  auto *rs = static_cast<ZLMI_auxprob *>(user);
  const int32_t i = ZLMI_event_getcon(ev);
  // The mark keeps a row from being listed twice; updateviolations clears it.
  if (!rs->mark[i]) {
    rs->mark[i] = 1;
    rs->modified.push_back(i);
  }
  return ZLMI_RES_OK;
}

// Sets a target bound, notifying: the rows of the variable's column first,
// then the bound change. The handlers answer 0.
void settarget(ZLMI_auxprob *rs, int32_t j, bool lower, double v)
{
  double &b = lower ? (*rs->tlb)[j] : (*rs->tub)[j];
  if (b == v) return;
  const ZLMI_prob &p = *rs->prob;
  ZLMI_eventdispatcher *d = &rs->target;
  ZLMI_eventhandler *const *rows = ZLMI_eventdispatcher_gethandlers(d, ZLMI_EVENTTYPE_CONMODIFIED);
  const int32_t count = ZLMI_eventdispatcher_getnumhandlers(d, ZLMI_EVENTTYPE_CONMODIFIED);
  // The rows can be announced before the bound changes because their handler only lists them;
  // activities are recomputed later, from the new bounds.
  if (count > 0)
    for (int64_t k = p.colbeg[j]; k < p.colbeg[j + 1]; ++k)
      ZLMI_eventdispatcher_raiseconmodifiedlist(rows, count, p.colind[k]);
  const double old = b;
  b = v;
  if (lower)
    ZLMI_eventdispatcher_raiselbchanged(d, j, old);
  else
    ZLMI_eventdispatcher_raiseubchanged(d, j, old);
}

// Queues the rows of variable j for the propagation of the auxiliary
// domain (box, when given).
void markaux(ZLMI_propbox *box, int32_t j)
{
  // box is null when changes are undone before a propagation box exists.
  if (box && ZLMI_propbox_markcolumn(box, j)) throw std::bad_alloc();
}

void setaux(ZLMI_auxprob *rs, int32_t j, bool lower, double v, ZLMI_propbox *box)
{
  double &b = lower ? rs->alb[j] : rs->aub[j];
  if (b == v) return;
  // The old bound goes on the trail before it is overwritten; undoaux has nothing else to restore
  // it from.
  rs->atrail.entries.push_back({j, b, v, lower, -1});
  b = v;
  markaux(box, j);
}

void undoaux(ZLMI_auxprob *rs, size_t k, ZLMI_propbox *box)
{
  std::vector<ZLMI_propentry> &t = rs->atrail.entries;
  // Newest first, so that a bound changed twice ends at its earliest value: 10, 7, 4 goes back to
  // 7 and then to 10.
  while (t.size() > k) {
    const ZLMI_propentry e = t.back();
    (e.islower ? rs->alb : rs->aub)[e.j] = e.oldbound;
    rs->work += 4 * collen(*rs->prob, e.j) + 4;
    t.pop_back();
    markaux(box, e.j);
  }
}

// The row watcher of a run's auxiliary domain, freed with the run.
struct auxwatch {
  ZLMI_conwatch *w = nullptr;
  ~auxwatch() { ZLMI_conwatch_free(&w); }
};

// Undone with the bound handler unsubscribed: the rows still learn of it.
void undotarget(ZLMI_auxprob *rs, size_t k)
{
  std::vector<ZLMI_propentry> &t = rs->ttrail;
  while (t.size() > k) {
    const ZLMI_propentry e = t.back();
    t.pop_back();
    // With the bound handler subscribed, each restored bound would push a new trail entry and the
    // trail would not shrink to k.
    settarget(rs, e.j, e.islower, e.oldbound);
    rs->work += 4 * collen(*rs->prob, e.j) + 4;
  }
}

void subscribebound(ZLMI_auxprob *rs, bool on)
{
  for (int32_t type : {ZLMI_EVENTTYPE_LBCHANGED, ZLMI_EVENTTYPE_UBCHANGED})
    if (on)
      ZLMI_eventdispatcher_subscribe(&rs->target, &rs->boundhandler, type);
    else
      ZLMI_eventdispatcher_unsubscribe(&rs->target, &rs->boundhandler, type);
}

void updateviolations(ZLMI_auxprob *rs)
{
  for (int32_t i : rs->modified) {
    const double old = rs->viol[i];
    rowrange(rs, i, &rs->minact[i], &rs->maxact[i]);
    const double now = violation(rs, i);
    // total and numviolated are kept by differences: a row going from 3 to 0 takes 3 off the total
    // and 1 off the count.
    rs->total += now - old;
    rs->numviolated += (now > 0) - (old > 0);
    rs->viol[i] = now;
    rs->mark[i] = 0;
    rs->work += 4;
  }
  rs->modified.clear();
  // Drops the rounding error that the differences have left in the total.
  if (rs->numviolated == 0) rs->total = 0.0;
}

// Pulls the target into the auxiliary domain for the domain's changes from
// trail position c on, newest first.
void pull(ZLMI_auxprob *rs, size_t c)
{
  const ZLMI_prob &p = *rs->prob;
  const double tau = rs->s->minboundchange;
  const std::vector<ZLMI_propentry> &t = rs->atrail.entries;
  rs->work += 5 * static_cast<int64_t>(t.size() - std::min(c, t.size()));
  std::vector<double> &tlb = *rs->tlb, &tub = *rs->tub;
  // A variable may occur several times on the trail; the current auxiliary bounds are read each
  // time, so a repeat finds the target already pulled in.
  for (size_t q = t.size(); q-- > c;) {
    const int32_t j = t[q].j;
    const double al = rs->alb[j], au = rs->aub[j];
    // The target lies wholly above the auxiliary range and collapses onto its upper end. The lower
    // bound moves first so that the box does not cross in between: target [5, 5] with auxiliary
    // upper bound 3 goes to [3, 5], then [3, 3].
    if (au - tlb[j] < -tau) {
      settarget(rs, j, true, au);
      settarget(rs, j, false, au);
      rs->work += 8 * collen(p, j) + 8;
    } else if (al - tub[j] > tau) {
      settarget(rs, j, false, al);
      settarget(rs, j, true, al);
      rs->work += 8 * collen(p, j) + 8;
    } else {
      // The ranges overlap, so just the sides that stick out are cut: [0, 8] against [2, 6]
      // becomes [2, 6].
      if (al - tlb[j] > tau) {
        settarget(rs, j, true, al);
        rs->work += 4 * collen(p, j) + 4;
      }
      if (au - tub[j] < -tau) {
        settarget(rs, j, false, au);
        rs->work += 4 * collen(p, j) + 4;
      }
    }
  }
}

uint32_t draw(ZLMI_auxprob *rs)
{
  rs->rand = ZLMI_rand_next(rs->rand);
  return rs->rand;
}

size_t pickindex(uint32_t r, size_t n) { return r < n ? r : r % n; }

struct candidate {
  double score, shift;
  int32_t j;
};

// A shift of one variable of a violated row at random; false when none.
bool pickmove(ZLMI_auxprob *rs, int32_t *var, double *shift)
{
  // Reads minact and maxact as they stand, so updateviolations must have run since the last target
  // change.
  const ZLMI_prob &p = *rs->prob;
  const double eps = rs->s->feastol, tau = rs->s->minboundchange;
  const std::vector<double> &tlb = *rs->tlb, &tub = *rs->tub;
  rs->work += 8 * static_cast<int64_t>(p.numcon);
  std::vector<int32_t> violated;
  for (int32_t i = 0; i < p.numcon; ++i)
    if (p.rlo[i] - rs->maxact[i] > eps || rs->minact[i] - p.rup[i] > eps) violated.push_back(i);
  if (violated.empty()) return false;
  const int32_t h = violated[pickindex(draw(rs), violated.size())];
  const double lo = p.rlo[h], up = p.rup[h], mn = rs->minact[h], mx = rs->maxact[h];
  const double e = std::max(mn - up, 0.0);
  // rise: even the maximum activity is below the lower side, so the activity has to go up;
  // otherwise the minimum is above the upper side and it has to come down.
  const bool rise = lo - mx > 0;
  std::vector<candidate> cands;
  double best = inf;
  for (int64_t k = p.rowbeg[h]; k < p.rowbeg[h + 1]; ++k) {
    const double c = p.rowval[k];
    const int32_t j = p.rowind[k];
    const bool integer = p.isint[j];
    // How far each target bound can travel before it meets the auxiliary bound on that side; a
    // downward shift is negative.
    const double roomup = rs->aub[j] - tub[j], roomdown = rs->alb[j] - tlb[j];
    double s = 0.0;
    const bool up_ = rise == (c > 0);  // the shift raises x_j
    // The signed shift that just repairs the row: with lo = 10, mx = 4 and c = 2 it is 3, with c =
    // -2 it is -3.
    const double o = rise ? (lo - mx) / c : (up - mn) / c;
    if (up_) {
      s = std::min(roomup, o);
      // Rounds away from zero so that the row is still repaired, 2.5 becoming 3; tau keeps a value
      // a hair above 3 from becoming 4.
      if (integer) s = std::ceil(s - tau);
    } else {
      s = std::max(roomdown, o);
      if (integer) s = std::floor(s + tau);
    }
    // The row must not end up as badly violated on its other side. An equality at 5 with activity
    // 4 and an integer of coefficient 3 gets shift 1 and activity 7: an excess of 2 against a
    // shortfall of 1, so the shift is dropped.
    const bool accepted = rise ? c * s + mn - up < lo - mx : lo - (c * s + mx) < e;
    if (!accepted) s = 0.0;
    rs->work += 9 * (p.rowbeg[h + 1] - p.rowbeg[h]);
    if (std::fabs(s) <= tau) continue;
    // The shifted target would coincide with the auxiliary range, so a branch at its bounds would
    // leave that range as it is.
    if (std::fabs(rs->alb[j] - (tlb[j] + s)) <= tau && std::fabs(rs->aub[j] - (tub[j] + s)) <= tau)
      continue;
    rs->work += 11 * collen(p, j) + 2;
    double score = 0.0;
    for (int64_t q = p.colbeg[j]; q < p.colbeg[j + 1]; ++q) {
      const int32_t g = p.colind[q];
      const double w = p.colval[q] * s;
      double now, old;
      // A rising activity can only worsen the upper side of a row, a falling one only the lower
      // side.
      if (w > 0) {
        now = w + rs->minact[g] - p.rup[g];
        old = std::max(rs->minact[g] - p.rup[g], 0.0);
      } else {
        now = p.rlo[g] - (w + rs->maxact[g]);
        old = std::max(p.rlo[g] - rs->maxact[g], 0.0);
      }
      // Only added violation counts and improvements earn nothing, so the score is at least 0, and
      // 0 means that no row gets worse beyond the tolerance.
      if (std::max(now, 0.0) > std::max(old, eps)) score += std::max(now, 0.0) - old;
    }
    cands.push_back({score, s, j});
    best = std::min(best, score);
  }
  if (cands.empty()) return false;
  // Keeps the candidates of nearly the best score whenever some shift harms no row, else in about
  // a quarter of the cases; the rest of the time any candidate may be drawn. The number is drawn
  // only when best is not 0, which affects the later draws of the sequence.
  if (best == 0.0 || draw(rs) / 4294967295.0 > 0.75) {
    std::vector<candidate> close;
    for (const candidate &c : cands)
      if (c.score <= best + tau) close.push_back(c);
    cands.swap(close);
  }
  const candidate &c = cands[pickindex(draw(rs), cands.size())];
  *var = c.j;
  *shift = c.shift;
  return true;
}

// An open branch: the trail lengths of its parent state and the one auxiliary bound to set from
// there.
struct entry {
  size_t alen, tlen;
  int32_t var;  // -1 none
  bool lower;   // sets the auxiliary lower bound, else the upper
  double value;
};

}  // namespace

void ZLMI_auxprob_init(ZLMI_auxprob *rs, const ZLMI_settings &s)
{
  *rs = ZLMI_auxprob{};
  rs->s = &s;
  // Both handlers store the address of rs, so the object must stay where it is after this call.
  // The settings are kept by pointer as well and must outlive it.
  rs->boundhandler = {"infeasprobvarboundmodifiedeventhandler", ontargetbound, rs};
  rs->rowhandler = {"infeasprobconmodifiedeventhandler", ontargetrow, rs};
  rs->rand = s.seed == -1 ? 0u : static_cast<uint32_t>(s.seed);
}

void ZLMI_auxprob_attach(ZLMI_auxprob *rs, const ZLMI_prob &prob, const double *glb,
                         const double *gub)
{
  rs->prob = &prob;
  rs->alb.assign(glb, glb + prob.numvar);
  rs->aub.assign(gub, gub + prob.numvar);
  // Old entries refer to the bounds just replaced; undoing them would damage the new ones.
  rs->atrail.entries.clear();
}

void ZLMI_auxprob_free(ZLMI_auxprob *rs)
{
  // Saved before the reset, since the object returns to its initialized state with the same
  // settings. The random state starts again from the seed, and a new attach is needed before the
  // next repair.
  const ZLMI_settings *s = rs->s;
  *rs = ZLMI_auxprob{};
  if (s) ZLMI_auxprob_init(rs, *s);
}

void ZLMI_auxprob_repair(ZLMI_auxprob *rs, std::vector<double> *tlb, std::vector<double> *tub,
                         bool *satisfied, int64_t worklimit)
{
  const ZLMI_prob &p = *rs->prob;
  rs->steps = 0;
  rs->work = 0;
  // The previous run leaves its auxiliary changes in place; taking them back makes each run start
  // from the attached bounds.
  undoaux(rs, 0, nullptr);
  rs->tlb = tlb;
  rs->tub = tub;
  rs->ttrail.clear();
  rs->modified.clear();
  rs->mark.assign(p.numcon, 0);
  rs->minact.assign(p.numcon, 0.0);
  rs->maxact.assign(p.numcon, 0.0);
  rs->viol.assign(p.numcon, 0.0);
  rs->numviolated = 0;
  rs->total = 0.0;
  for (int32_t i = 0; i < p.numcon; ++i) {
    rowrange(rs, i, &rs->minact[i], &rs->maxact[i]);
    rs->viol[i] = violation(rs, i);
    rs->total += rs->viol[i];
    rs->numviolated += rs->viol[i] > 0;
  }
  // The auxiliary domain is propagated from the rows that its changes
  // touch: every row at the first step, then the rows of the variables set
  // or restored since, which a watcher queues. The domain a step starts from
  // is one that an earlier step propagated, so that only those rows can
  // tighten it further.
  ZLMI_propbox box;
  if (ZLMI_propbox_init(&box, p, nullptr, rs->alb.data(), rs->aub.data())) throw std::bad_alloc();
  // Tightenings found by propagation land on the same trail as the branching bounds, so undoaux
  // reverts them and pull sees them.
  box.trail = &rs->atrail;
  // Declared after box, so it is destroyed before it, also when an exception leaves the function.
  auxwatch watch;
  if (ZLMI_conwatch_create(&box, &watch.w)) throw std::bad_alloc();
  const int64_t budget = 20 * static_cast<int64_t>(p.numcon) + 1000;
  const int64_t nnz = static_cast<int64_t>(p.rowind.size());
  ZLMI_eventdispatcher_subscribe(&rs->target, &rs->rowhandler, ZLMI_EVENTTYPE_CONMODIFIED);
  // The root entry sets no bound; its step only propagates the attached domain.
  std::vector<entry> stack{{rs->atrail.entries.size(), 0, -1, true, 0.0}};
  while (!stack.empty() && rs->numviolated > 0 && rs->steps < maxsteps &&
         (worklimit < 0 || rs->work < worklimit)) {
    // Copied, because the entry is popped here and the stack grows further down.
    const entry e = stack.back();
    stack.pop_back();
    undoaux(rs, e.alen, &box);
    // Runs before subscribebound turns the handler on. The rows it restores are refreshed next, so
    // that the step starts with the violations of its parent state.
    undotarget(rs, e.tlen);
    updateviolations(rs);
    subscribebound(rs, true);
    bool feasible = true;
    if (e.var >= 0) {
      setaux(rs, e.var, e.lower, e.value, &box);
      rs->work += 4 * collen(p, e.var) + 4;
      // Crossed bounds end the branch without propagation, as when the alternative starts beyond
      // the auxiliary upper bound.
      feasible = rs->alb[e.var] <= rs->aub[e.var];
    } else {
      for (int32_t i = 0; i < p.numcon; ++i)
        if (p.rowlinear[i] && ZLMI_con_setmodified(&box, i, 1)) throw std::bad_alloc();
    }
    if (feasible) {
      // A step is charged a pass over the matrix, as when every row was
      // propagated, so that the budgets of the searches and of the
      // heuristics that share them buy as many steps as before.
      char infeasible = 0;
      if (ZLMI_propagate_queue(*rs->s, &box, watch.w->queue, nullptr, &infeasible, nullptr, nullptr,
                               budget))
        throw std::bad_alloc();
      feasible = infeasible == 0;
      rs->work += nnz;
    }
    ZLMI_conwatch_drain(watch.w);
    if (feasible) {
      // From e.alen on the trail holds the branching bound and everything propagated from it.
      pull(rs, e.alen);
      updateviolations(rs);
      int32_t m = -1;
      double v = 0.0;
      if (rs->numviolated > 0 && pickmove(rs, &m, &v)) {
        const size_t al = rs->atrail.entries.size(), tl = rs->ttrail.size();
        const double newup = (*tub)[m] + v, newlo = (*tlb)[m] + v;
        // Integer branches exclude each other, at most 5 or at least 6; continuous ones share the
        // boundary point.
        const double step = p.isint[m] ? 1.0 : 0.0;
        // The move first, the opposite side of the domain as the alternative.
        if (rs->aub[m] - newup >= newlo - rs->alb[m]) {
          stack.push_back({al, tl, m, true, newup + step});
          stack.push_back({al, tl, m, false, newup});
        } else {
          stack.push_back({al, tl, m, false, newlo - step});
          stack.push_back({al, tl, m, true, newlo});
        }
      }
    }
    ++rs->steps;
    // Must come before the next undotarget; infeasible steps pass here and count as steps too.
    subscribebound(rs, false);
  }
  ZLMI_eventdispatcher_unsubscribe(&rs->target, &rs->rowhandler, ZLMI_EVENTTYPE_CONMODIFIED);
  // Cleared without being undone: the caller's vectors keep the box reached last, whether or not
  // it satisfies the rows.
  rs->ttrail.clear();
  updateviolations(rs);
  rs->tlb = rs->tub = nullptr;
  *satisfied = rs->numviolated == 0;
}

int32_t ZLMI_auxprob_preroot(ZLMI_zlmi *o)
{
  const ZLMI_prob &p = o->prob;
  if (p.nonlinear() || p.numcon == 0) return ZLMI_RES_OK;
  try {
    std::vector<double> x(p.numvar);
    for (int32_t j = 0; j < p.numvar; ++j) {
      // Crossed bounds would break the precondition of std::clamp.
      if (o->glb[j] > o->gub[j]) return ZLMI_RES_OK;
      // The point of the range nearest to 0: [-7, -2] gives -2. Integers are then rounded and
      // clamped again.
      x[j] = std::clamp(0.0, o->glb[j], o->gub[j]);
      if (p.isint[j]) x[j] = std::clamp(std::nearbyint(x[j]), o->glb[j], o->gub[j]);
    }
    // The target starts as a single point, and pull moves both bounds of a point together, so lb
    // alone is the solution offered below.
    std::vector<double> lb(x), ub(x);
    ZLMI_auxprob rs;
    ZLMI_auxprob_init(&rs, o->s);
    ZLMI_auxprob_attach(&rs, p, o->glb.data(), o->gub.data());
    bool satisfied = false;
    // The size term takes over once nonzeros, variables and rows together exceed 25000.
    const int64_t limit = std::max<int64_t>(
        5000000, 200 * (static_cast<int64_t>(p.rowind.size()) + p.numvar + p.numcon));
    ZLMI_auxprob_repair(&rs, &lb, &ub, &satisfied, limit);
    ZLMI_auxprob_free(&rs);
    // Finding no repair is no error; the caller gets the same answer as when there was nothing to
    // do.
    if (!satisfied) return ZLMI_RES_OK;
    bool accepted = false;
    return zlmi_offersolution(o, lb, &accepted);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}
