// The diving heuristics: from a node's relaxation, integer variables are
// fixed one at a time in a direction given by the dive's strategy, with the
// rows propagated after each fixing; a relaxation is solved once the
// candidate list of the last relaxation point is used up. A fixing whose
// consequences are infeasible is undone and tried the other way; when both
// fail the dive ends. An integral relaxation point, or one that lock
// rounding makes integral, is offered. Limits: 500 relaxation solves,
// 10000 relaxation iterations (each solve gets what is left of them),
// 4 x (integer variables) fixings, max(500000000, 10 x nonzeros)
// propagation work and the optimizer's time limit; past them the remaining
// integer variables are fixed at their rounded values and one last
// relaxation (of at most 10000 iterations) decides. With the objective
// cutoff in propagation the dive's propagation also keeps to points better
// than the incumbent. A relaxation found infeasible gives the next solve
// the basis from before it.
//
// Strategies (smaller score first; binary variables before general ones):
// - "min var lock diving": fractionality plus the smaller lock count (a
//   variable free to round one way last), towards fewer locks;
// - "near fractional diving": fractionality, to the nearer integer;
// - "up diving": distance to the ceiling, always up;
// - "vector length diving": objective change of rounding against the
//   column length, in the direction the objective rises.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cmio/include/cliquetable.h"
#include "cmio/include/conwatch.h"
#include "cmio/include/cutgen.h"
#include "cmio/include/heurimpl.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miores.h"
#include "cmio/include/objprop.h"

namespace {

constexpr int64_t maxlpsolves = 500, maxlpiters = 10000;

double frac(double v) { return std::min(v - std::floor(v), std::ceil(v) - v); }

int32_t nearer(double v) { return (v - std::floor(v)) - (std::ceil(v) - v) < -1e-6 ? -1 : 1; }

}  // namespace

zlmi::divingstrategy ZLMI_divingstrategy_create(int32_t kind, const ZLMI_prob &p,
                                                const ZLMI_heurstate &st,
                                                const std::vector<double> &x)
{
  zlmi::divingstrategy s;
  const ZLMI_prob *pp = &p;
  const ZLMI_heurstate *sp = &st;
  const std::vector<double> *xp = &x;
  switch (kind) {
  case ZLMI_HEUR_MINLOCKDIVE:
    s.score = [pp, sp, xp](int32_t j) {
      const int32_t m = std::min(sp->uplocks[j], sp->downlocks[j]);
      return frac((*xp)[j]) + (m == 0 ? 2.0 * pp->numcon : m);
    };
    s.direction = [sp, xp](int32_t j) {
      if (sp->downlocks[j] < sp->uplocks[j]) return -1;
      if (sp->uplocks[j] < sp->downlocks[j]) return 1;
      return nearer((*xp)[j]);
    };
    break;
  case ZLMI_HEUR_NEARFRACDIVE:
    s.score = [xp](int32_t j) { return frac((*xp)[j]); };
    s.direction = [xp](int32_t j) { return nearer((*xp)[j]); };
    break;
  case ZLMI_HEUR_UPDIVE:
    s.score = [xp](int32_t j) { return std::ceil((*xp)[j]) - (*xp)[j]; };
    s.direction = [](int32_t) { return 1; };
    break;
  default:
    s.score = [pp, xp](int32_t j) {
      const double v = (*xp)[j], c = pp->c[j];
      const double d = c >= 0 ? 1.0 - (v - std::floor(v)) : -(v - std::floor(v));
      const double len = static_cast<double>(pp->colbeg[j + 1] - pp->colbeg[j]);
      return (d * c + 1e-6) / (len + 1.0);
    };
    s.direction = [pp](int32_t j) { return pp->c[j] >= 0 ? 1 : -1; };
    break;
  }
  return s;
}

zlmi::divingdecision ZLMI_divingstrategy_next(zlmi::divingstrategy &s, const ZLMI_prob &p,
                                              const double *lb, const double *ub, const double *x,
                                              double inttol)
{
  std::vector<std::pair<int32_t, double>> &list = s.candidates;
  if (list.empty()) {
    for (int32_t j = 0; j < p.numvar; ++j)
      if (p.isint[j] && lb[j] < ub[j] && frac(x[j]) >= inttol) list.emplace_back(j, s.score(j));
    if (list.empty()) return {-1, 0, 2};
    const auto isbinary = [&](int32_t j) { return lb[j] >= 0.0 && ub[j] <= 1.0; };
    // Taken from the back: binary variables first, the smallest score
    // first, the larger index first on equal scores.
    std::sort(list.begin(), list.end(), [&](const auto &a, const auto &b) {
      const bool ab = isbinary(a.first), bb = isbinary(b.first);
      if (ab != bb) return !ab;
      if (a.second != b.second) return a.second > b.second;
      return a.first < b.first;
    });
  }
  const int32_t j = list.back().first;
  list.pop_back();
  return {j, s.direction(j), list.empty() ? 1 : 0};
}

namespace {

// One dive from a node: its bounds (the copy that all fixings change), its
// relaxation point, its counters and limits. With the settings'
// dive_watchrows the bounds are a propagation box whose row watcher queues
// the rows of the changed variables, so that a propagation visits only
// those, and a probing record takes back what a branching and its
// propagation changed; otherwise each propagation passes over every row
// and a branching is taken back from a copy of the bounds.
struct ZLMI_dive {
  ZLMI_zlmi *o;
  const ZLMI_prob &p;
  int32_t kind;
  // The relaxation the dive solves: its own child, or the job's.
  ZLMI_relax *relax = nullptr;
  ZLMI_relax *child = nullptr;
  std::vector<double> lb, ub, x;
  zlmi::divingstrategy strategy;
  int64_t lpsolves = 0, lpiters = 0, steps = 0, propwork = 0;
  int64_t maxsteps = 0, maxpropwork = 0;
  // The basis before the last relaxation solve; after an infeasible one
  // the next solve starts from it.
  ZLMI_relaxbasis saved;
  bool restore = false;
  bool watched = false;
  ZLMI_propbox box;
  ZLMI_conwatch *watch = nullptr;
  ZLMI_probing probing;
  ZLMI_objprop *cut = nullptr;

  ZLMI_dive(ZLMI_zlmi *oo) : o(oo), p(oo->prob) {}
  ~ZLMI_dive()
  {
    ZLMI_relax_free(&child);
    ZLMI_conwatch_free(&watch);
    ZLMI_objprop_free(&cut);
  }
  ZLMI_dive(const ZLMI_dive &) = delete;
  ZLMI_dive &operator=(const ZLMI_dive &) = delete;

  bool overlimits() const
  {
    return lpsolves > maxlpsolves || steps > maxsteps || lpiters > maxlpiters ||
           propwork > maxpropwork;
  }

  bool propagate()
  {
    if (!watched) {
      propwork += static_cast<int64_t>(p.rowind.size()) + p.numvar;
      return zlmi_propagate(o, lb.data(), ub.data(), nullptr, &o->stats.divecutoffbounds);
    }
    ZLMI_implicationstage impl{o, std::vector<char>(static_cast<size_t>(p.numvar), 0)};
    ZLMI_propstages stages;
    stages.implications = {ZLMI_implicationstage_run, &impl};
    stages.objcutoff = ZLMI_objprop_stage(cut);
    char infeasible = 0;
    const int64_t before = cut ? cut->changes : 0;
    // A budget of row visits keeps long chains of small tightenings in
    // check, as in the search's own propagation; rows left in the queue
    // are dropped with it.
    const int64_t budget = 20 * static_cast<int64_t>(ZLMI_propbox_numrows(box)) + 1000;
    if (ZLMI_propagate_queue(o->s, &box, watch->queue, &stages, &infeasible, &propwork, nullptr,
                             budget))
      throw std::bad_alloc();
    ZLMI_conwatch_drain(watch);
    if (cut) o->stats.divecutoffbounds += cut->changes - before;
    return infeasible == 0;
  }

  // Bound changes go through the box when it is watched.
  void setlb(int32_t j, double v)
  {
    if (!watched)
      lb[j] = v;
    else if (ZLMI_var_setlb(&box, j, v))
      throw std::bad_alloc();
  }
  void setub(int32_t j, double v)
  {
    if (!watched)
      ub[j] = v;
    else if (ZLMI_var_setub(&box, j, v))
      throw std::bad_alloc();
  }
  void fix(int32_t j, double v)
  {
    setlb(j, v);
    setub(j, v);
  }
};

// The dive from a node: the node's bounds, which the dive's fixings
// change, its relaxation point and the strategy of the kind on that point.
void ZLMI_dive_init(ZLMI_dive *d, int32_t kind, const std::vector<double> &lb,
                    const std::vector<double> &ub, const std::vector<double> &x)
{
  d->kind = kind;
  d->lb = lb;
  d->ub = ub;
  d->x = x;
  d->strategy = ZLMI_divingstrategy_create(kind, d->p, ZLMI_heur_state(d->o), d->x);
  const ZLMI_zlmi *o = d->o;
  d->watched = o->s.dive_watchrows;
  if (!d->watched) return;
  // The node's bounds come propagated: no row starts in the queue.
  if (ZLMI_propbox_init(&d->box, d->p, &o->conflicts.compiled, d->lb.data(), d->ub.data()))
    throw std::bad_alloc();
  ZLMI_propbox_setextraintonly(&d->box, !d->p.cones.empty() && !o->s.conicouterapprox);
  if (ZLMI_conwatch_create(&d->box, &d->watch)) throw std::bad_alloc();
  ZLMI_probing_create(&d->probing, d->p.numvar);
  if (o->s.nodeobjprop && ZLMI_objprop_make(&d->box, o->s, zlmi_getcutoff(o), &d->cut))
    throw std::bad_alloc();
}

// Frees what the dive holds: the saved basis, then the strategy's
// candidate list, direction and score.
void ZLMI_dive_free(ZLMI_dive *d)
{
  d->saved = ZLMI_relaxbasis{};
  d->strategy.candidates = {};
  d->strategy.direction = nullptr;
  d->strategy.score = nullptr;
  d->lb = d->ub = d->x = {};
}

void ZLMI_dive_setbranch(ZLMI_dive &d, int32_t j, double v, int32_t dir)
{
  if (dir < 0)
    d.setub(j, std::max(d.lb[j], std::floor(v)));
  else
    d.setlb(j, std::min(d.ub[j], std::ceil(v)));
}

// One relaxation solve at the dive's bounds of at most limit iterations
// (from the saved basis after an infeasible solve); itlim tells whether it
// stopped at the limit. A solve that fails short of the limit is repeated
// in full from scratch.
int32_t ZLMI_dive_solvelp(ZLMI_dive &d, int64_t limit, ZLMI_relaxsol *sol, bool *itlim)
{
  const ZLMI_relaxbasis *start = d.restore && !d.saved.empty() ? &d.saved : nullptr;
  d.restore = false;
  const int64_t maxiter = std::max<int64_t>(0, limit);
  const double left = ZLMI_heur_timeleft(d.o);
  if (int32_t r =
          ZLMI_relax_solvetrial(d.relax, d.lb.data(), d.ub.data(), left, start, maxiter, sol))
    return r;
  *itlim = sol->status == ZLMI_RELAX_UNKNOWN && sol->iterations >= maxiter;
  if (sol->status != ZLMI_RELAX_UNKNOWN || *itlim) return ZLMI_RES_OK;
  const int64_t spent = sol->iterations;
  if (int32_t r = ZLMI_relax_solve_from(d.relax, d.lb.data(), d.ub.data(), left, nullptr, sol))
    return r;
  sol->iterations += spent;
  return ZLMI_RES_OK;
}

// Fixes every integer variable that is not fixed at its rounded relaxation
// value, propagating after each while the work allows; infeasible tells
// whether propagation found the bounds empty.
void ZLMI_dive_fixremaining(ZLMI_dive &d, bool *infeasible)
{
  *infeasible = false;
  for (int32_t j = 0; j < d.p.numvar && !*infeasible; ++j) {
    if (!d.p.isint[j] || d.lb[j] == d.ub[j]) continue;
    d.fix(j, std::clamp(std::round(d.x[j]), d.lb[j], d.ub[j]));
    if (d.propwork < d.maxpropwork && !d.propagate()) *infeasible = true;
  }
}

// Propagation, and with solvelp the relaxation at the current bounds: an
// integral (or lock-roundable) point is offered and ends the dive (stop),
// a relaxation bound at or above the cutoff ends it too. A solve that
// reaches the iteration budget, or one past the solve limit, fixes the
// remaining integer variables and one more solve of at most 10000
// iterations decides.
int32_t ZLMI_dive_resolve(ZLMI_dive &d, bool solvelp, bool *infeasible, bool *stop)
{
  *infeasible = *stop = false;
  if (!d.propagate()) {
    *infeasible = true;
    return ZLMI_RES_OK;
  }
  if (!solvelp) return ZLMI_RES_OK;
  ZLMI_relaxsol sol;
  bool itlim = false;
  if (int32_t r = ZLMI_dive_solvelp(d, maxlpiters - d.lpiters, &sol, &itlim)) return r;
  d.lpiters += sol.iterations;
  ++d.lpsolves;
  const double cutoff = zlmi_getcutoff(d.o);
  if ((sol.status == ZLMI_RELAX_OPTIMAL || sol.dualbound) && sol.bound >= cutoff) {
    *stop = true;
    return ZLMI_RES_OK;
  }
  if (itlim || d.lpsolves > maxlpsolves) {
    bool empty = false;
    ZLMI_dive_fixremaining(d, &empty);
    if (empty) {
      *stop = true;
      return ZLMI_RES_OK;
    }
    if (int32_t r = ZLMI_dive_solvelp(d, maxlpiters, &sol, &itlim)) return r;
  }
  if (sol.status == ZLMI_RELAX_INFEAS) {
    *infeasible = true;
    d.restore = true;
    return ZLMI_RES_OK;
  }
  if (sol.status != ZLMI_RELAX_OPTIMAL || sol.bound >= cutoff) {
    *stop = true;
    return ZLMI_RES_OK;
  }
  if (sol.hasbasis) d.saved = sol.basis;
  d.x = sol.x;
  const ZLMI_prob &p = d.p;
  bool integral = true;
  for (int32_t j = 0; j < p.numvar && integral; ++j)
    integral = !p.isint[j] || frac(d.x[j]) < d.o->s.inttol;
  // The relaxation holds the rows and bounds, not the model's implications.
  integral = integral && ZLMI_sol_checkimpls(d.o, d.x);
  std::vector<double> point(d.x);
  if (integral || ZLMI_sol_lockround(p, d.o->s, ZLMI_heur_state(d.o), point.data())) {
    bool accepted = false;
    if (integral || ZLMI_prob_maxviol(p, point.data()) <= d.o->s.feastol)
      if (int32_t r = ZLMI_heur_offer(d.o, d.kind, point, &accepted)) return r;
    // A lock-rounded point that the pool keeps no better lets the dive go
    // on: ending it there cost branches (bell5, khb05250).
    if (integral || accepted) {
      *stop = true;
      return ZLMI_RES_OK;
    }
  }
  if (d.overlimits()) *stop = true;
  return ZLMI_RES_OK;
}

// Integer variables whose relaxation value agrees with the incumbent are
// fixed there first; a fixing that propagation finds infeasible is undone
// and ends this phase.
void ZLMI_dive_guidedfixing(ZLMI_dive &d)
{
  ZLMI_zlmi *o = d.o;
  if (!o->hasinc) return;
  for (int32_t j = 0; j < d.p.numvar; ++j) {
    if (d.propwork > d.maxpropwork) return;
    if (!d.p.isint[j] || d.lb[j] == d.ub[j] || std::fabs(o->incx[j] - d.x[j]) > o->s.zerotol)
      continue;
    const double v = std::clamp(std::round(o->incx[j]), d.lb[j], d.ub[j]);
    if (d.watched) {
      ZLMI_probing_startrecord(&d.probing, &d.box);
      d.fix(j, v);
      if (!d.propagate()) {
        ZLMI_probing_undo(&d.probing, false);
        return;
      }
      ZLMI_probing_stoprecord(&d.probing);
      continue;
    }
    const std::vector<double> savelb(d.lb), saveub(d.ub);
    d.lb[j] = d.ub[j] = v;
    if (!d.propagate()) {
      d.lb = savelb;
      d.ub = saveub;
      return;
    }
  }
}

int32_t ZLMI_dive_run(ZLMI_dive &d)
{
  d.maxsteps = 4 * static_cast<int64_t>(d.p.numint());
  d.maxpropwork = std::max<int64_t>(500000000, 10 * static_cast<int64_t>(d.p.rowind.size()));
  bool stop = false, infeasible = false;
  ZLMI_dive_guidedfixing(d);
  if (!ZLMI_prob_relaxinbounds(d.p, d.lb.data(), d.ub.data(), d.x.data(), d.o->s.feastol)) {
    if (int32_t r = ZLMI_dive_resolve(d, true, &infeasible, &stop)) return r;
    if (stop || infeasible) return ZLMI_RES_OK;
  }
  for (;;) {
    const zlmi::divingdecision dec = ZLMI_divingstrategy_next(
        d.strategy, d.p, d.lb.data(), d.ub.data(), d.x.data(), d.o->s.inttol);
    if (dec.kind == 2) return ZLMI_RES_OK;
    if (d.overlimits() || ZLMI_heur_spent(d.o, d.lpiters)) {
      // Past the limits: the rounded point, and one more relaxation.
      ZLMI_dive_fixremaining(d, &infeasible);
      if (infeasible) return ZLMI_RES_OK;
      return ZLMI_dive_resolve(d, true, &infeasible, &stop);
    }
    const int32_t j = dec.var;
    const bool last = dec.kind == 1;
    const double v = d.x[j];
    if (d.lb[j] < d.ub[j] && d.lb[j] < v && v < d.ub[j]) {
      ++d.steps;
      std::vector<double> savelb, saveub;
      if (d.watched)
        ZLMI_probing_startrecord(&d.probing, &d.box);
      else
        savelb = d.lb, saveub = d.ub;
      ZLMI_dive_setbranch(d, j, v, dec.direction);
      if (int32_t r = ZLMI_dive_resolve(d, last, &infeasible, &stop)) return r;
      if (d.watched && infeasible) ZLMI_probing_undo(&d.probing, false);
      if (d.watched && !infeasible) ZLMI_probing_stoprecord(&d.probing);
      if (stop) return ZLMI_RES_OK;
      if (infeasible) {
        if (!d.watched) {
          d.lb = savelb;
          d.ub = saveub;
        }
        ZLMI_dive_setbranch(d, j, v, -dec.direction);
        if (int32_t r = ZLMI_dive_resolve(d, last, &infeasible, &stop)) return r;
        if (stop || infeasible) return ZLMI_RES_OK;
      }
    } else {
      if (int32_t r = ZLMI_dive_resolve(d, last, &infeasible, &stop)) return r;
      if (stop || infeasible) return ZLMI_RES_OK;
    }
  }
}

// A dive of a kind from a node of job; its relaxation iterations are its
// work.
int32_t rundive(ZLMI_zlmi *o, int32_t kind, const std::vector<double> &lb,
                const std::vector<double> &ub, const std::vector<double> &x,
                const ZLMI_relaxbasis *start = nullptr, int32_t job = 0)
{
  try {
    ZLMI_dive d(o);
    d.relax = job >= 0 && job < static_cast<int32_t>(o->jobs.size()) ? o->jobs[job] : o->relax;
    // A child of its own costs the making of a relaxation per dive and
    // changes nothing of the search (each dive starts from the node's
    // basis): on request only.
    if (ZLMI_settings_hasdebugswitch(o->s, "divechild")) {
      if (int32_t r = ZLMI_babjob_createopti(o, job, &d.child)) return r;
      if (d.child) d.relax = d.child;
    }
    ZLMI_dive_init(&d, kind, lb, ub, x);
    // The first solve starts from the node's basis.
    if (start && !start->empty()) {
      d.saved = *start;
      d.restore = true;
    }
    const int32_t r = ZLMI_dive_run(d);
    if (r == ZLMI_RES_OK) ZLMI_heur_state(o).h[kind].work += d.lpiters;
    ZLMI_dive_free(&d);
    return r;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

}  // namespace

bool ZLMI_prob_relaxinbounds(const ZLMI_prob &p, const double *lb, const double *ub,
                             const double *x, double tol)
{
  for (int32_t j = 0; j < p.numvar; ++j)
    if (x[j] < lb[j] - tol || x[j] > ub[j] + tol) return false;
  return true;
}

bool ZLMI_sol_checkimpls(const ZLMI_zlmi *o, const std::vector<double> &x)
{
  if (static_cast<int32_t>(o->rels.vars.size()) != o->prob.numvar) return true;
  for (int32_t j : o->rels.implvars)
    if (!ZLMI_var_checkimpls(o->rels, j, x.data(), o->s.feastol, o->s.inttol)) return false;
  return true;
}

int32_t ZLMI_heur_minlockdive(ZLMI_zlmi *o, const std::vector<double> &lb,
                              const std::vector<double> &ub, const std::vector<double> &x)
{
  return rundive(o, ZLMI_HEUR_MINLOCKDIVE, lb, ub, x);
}

int32_t ZLMI_heur_nearfracdive(ZLMI_zlmi *o, const std::vector<double> &lb,
                               const std::vector<double> &ub, const std::vector<double> &x)
{
  return rundive(o, ZLMI_HEUR_NEARFRACDIVE, lb, ub, x);
}

int32_t ZLMI_heur_updive(ZLMI_zlmi *o, const std::vector<double> &lb, const std::vector<double> &ub,
                         const std::vector<double> &x)
{
  return rundive(o, ZLMI_HEUR_UPDIVE, lb, ub, x);
}

int32_t ZLMI_heur_veclendive(ZLMI_zlmi *o, const std::vector<double> &lb,
                             const std::vector<double> &ub, const std::vector<double> &x)
{
  return rundive(o, ZLMI_HEUR_VECLENDIVE, lb, ub, x);
}

int32_t ZLMI_heur_dive(ZLMI_zlmi *o, int32_t kind, const std::vector<double> &lb,
                       const std::vector<double> &ub, const std::vector<double> &x,
                       const ZLMI_relaxbasis *start, int32_t job)
{
  switch (kind) {
  case ZLMI_HEUR_MINLOCKDIVE:
  case ZLMI_HEUR_NEARFRACDIVE:
  case ZLMI_HEUR_UPDIVE: return rundive(o, kind, lb, ub, x, start, job);
  default: return rundive(o, ZLMI_HEUR_VECLENDIVE, lb, ub, x, start, job);
  }
}

int32_t ZLMI_babjob_createopti(const ZLMI_zlmi *o, int32_t job, ZLMI_relax **out)
{
  *out = nullptr;
  const ZLMI_prob &p = o->prob;
  const ZLMI_relax *shared =
      job >= 0 && job < static_cast<int32_t>(o->jobs.size()) ? o->jobs[job] : o->relax;
  if (!shared || p.nonlinear() || !p.cones.empty() || ZLMI_relax_cones(shared) ||
      ZLMI_relax_numaux(shared) != 0)
    return ZLMI_RES_OK;
  ZLMI_relax *r = nullptr;
  if (int32_t res = ZLMI_relax_create(o->presolved.task ? o->presolved.task : o->task, p, o->s, &r))
    return res;
  const ZLMI_cutgen *cg = o->cutgen;
  int32_t res = ZLMI_cutgen_addrows(cg, r);
  if (res == ZLMI_RES_OK && cg && job >= 0 && job < static_cast<int32_t>(cg->jobs.size()) &&
      cg->jobs[job]->loaded)
    for (const ZLMI_cut *c : cg->jobs[job]->loaded->cuts) {
      res = ZLMI_relax_addcut(r, static_cast<int32_t>(c->ind.size()), c->ind.data(), c->val.data(),
                              -std::numeric_limits<double>::infinity(), c->up);
      if (res != ZLMI_RES_OK) break;
    }
  // Rows the job's relaxation holds beyond these (or a failure): the dive
  // stays on the job's relaxation.
  if (res != ZLMI_RES_OK || ZLMI_relax_numcuts(r) != ZLMI_relax_numcuts(shared)) {
    ZLMI_relax_free(&r);
    return res;
  }
  *out = r;
  return ZLMI_RES_OK;
}
