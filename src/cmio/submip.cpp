// Sub-problem solving with a nested optimizer: the one entry the
// heuristics and the decomposition solve through, and the heuristics'
// progress callback that passes solutions and statistics to the parent.
#include "cmio/include/submip.h"

#include <algorithm>
#include <new>
#include <utility>

#include "cmio/include/miores.h"
#include "cmio/include/miotree.h"
#include "cmio/include/presolve.h"
#include "cpub/cotton.h"

// Runs a nested optimizer for a parent and carries its results back. The heuristics' wrapper and
// the round-based driver both go through one solve entry, which starts a fresh search or resumes a
// started one, so a sub-optimizer can be advanced in several calls. The wrapper adds a callback
// that offers new incumbents to the parent and merges statistics against a record of what was
// passed before. The driver gives each sub-problem a branch quota per round, drops the finished
// ones and reports how many remain.
int32_t ZLMI_submip_solve(ZLMI_zlmi *parent, ZLMI_zlmi *sub, ZLMI_prob *problem,
                          const std::vector<std::vector<double>> &initial,
                          std::function<int32_t(int32_t event)> callback, bool mark, bool direct)
{
  // A heuristic's sub-optimizer gets no sub-solves of its own. The skip returns OK, so the code
  // alone does not tell it from a solve.
  if (parent && parent->is_heur_submip) return ZLMI_RES_OK;
  if (problem) {
    try {
      // With direct set, the caller's problem is moved from and must not be read afterwards.
      if (direct)
        sub->prob = std::move(*problem);
      else
        sub->prob = *problem;
      // What the optimizer derived from the problem it was made with.
      sub->glb = sub->prob.lb;
      sub->gub = sub->prob.ub;
      sub->objstep = zlmi_objectivestep(sub->prob);
    } catch (const std::bad_alloc &) {
      return ZLMI_RES_ERR_SPACE;
    }
    if (ZLMI_pscost_create(sub->prob.numvar, &sub->pscost, nullptr)) return ZLMI_RES_ERR_SPACE;
    if (parent && parent->is_heur_submip) return ZLMI_RES_OK;
  }
  const int64_t branchlimit = sub->s.maxbranches;
  if (parent) sub->s.debugswitches = parent->s.debugswitches;
  if (mark) sub->is_heur_submip = true;
  if (callback) zlmi_setcallback(sub, std::move(callback));
  int32_t r = ZLMI_RES_OK;
  // A resumed search ignores the initial points; a fresh one takes the first of them and no other.
  if (sub->stats.babstarted) {
    r = zlmi_bab_loop(sub);
  } else {
    if (!initial.empty()) sub->startx = initial.front();
    r = zlmi_solve(sub);
  }
  sub->s.maxbranches = branchlimit;
  return r;
}

int32_t ZLMI_submip_heurcallback(ZLMI_submip_heurprogress *rec, int32_t event)
{
  ZLMI_zlmi *parent = rec->parent, *sub = rec->sub;
  const int64_t k = zlmi_getnumsols(sub);
  // Only the current incumbent is offered: if the count went from 2 to 5 since the last event, the
  // parent sees one vector, not three.
  if (k > rec->passed && sub->hasinc) {
    try {
      // The sub-problem's own variables first, then the parent's.
      std::vector<double> x(sub->incx);
      ZLMI_presolve_expand(sub->presolved.stack, x.data());
      x.resize(static_cast<size_t>(parent->prob.numvar), 0.0);
      bool accepted = false;
      if (int32_t r = zlmi_offersolution(parent, x, &accepted)) return r;
    } catch (const std::bad_alloc &) {
      return ZLMI_RES_ERR_SPACE;
    }
  }
  if (event != ZLMI_EVENT_END) zlmi_stats_merge(sub->stats, &rec->seen, &parent->stats);
  if (int32_t r = zlmi_callback(parent, ZLMI_EVENT_PROGRESS)) return r;
  if (int32_t r = zlmi_check_termination(parent)) return r;
  // Reached only when every step above succeeded, so after an error the same incumbent still
  // counts as new.
  rec->passed = k;
  return ZLMI_RES_OK;
}

int32_t ZLMI_submip_solve_for_heur(ZLMI_zlmi *parent, ZLMI_zlmi *sub, ZLMI_prob *problem,
                                   const std::vector<std::vector<double>> &initial, bool direct)
{
  ZLMI_submip_heurprogress rec;
  rec.parent = parent;
  rec.sub = sub;
  // A sub-optimizer that ran before has counters the parent holds already.
  rec.seen = sub->stats;
  rec.passed = zlmi_getnumsols(sub);
  const int32_t r = ZLMI_submip_solve(
      parent, sub, problem, initial,
      [&rec](int32_t event) { return ZLMI_submip_heurcallback(&rec, event); }, true, direct);
  // The record lives for this call only.
  zlmi_setcallback(sub, nullptr);
  return r;
}

namespace {

struct parallelround {
  ZLMI_zlmi *parent;
  std::vector<zlmi::parallel_submip> *subs;
  const std::set<int32_t> *finals;
};

// One sub-problem's part of a round.
void advance(ZLMI_zlmi *parent, zlmi::parallel_submip &e, const std::set<int32_t> &finals)
{
  int64_t q = e.quota;
  const int64_t b = parent->s.maxbranches;
  // With a parent limit of 1000, 970 branches done and a quota of 50, q becomes 30. A quota of -1
  // means no quota and is not cut.
  if (b >= 0 && q != -1) q = std::min(q, std::max<int64_t>(b - parent->stats.branches, 0));
  if (q == 0) return;
  if (!*e.slot) {
    e.createres = zlmi_create(e.task, e.settings, std::move(e.prob), e.slot);
    if (e.createres != ZLMI_RES_OK) return;
  }
  ZLMI_zlmi *sub = e.slot->get();
  int32_t r = ZLMI_RES_OK;
  if (!parent->is_heur_submip) {
    // f is the sub-problem's own limit. For a started search with f = 100, before = 40 and q = 30
    // the run may go to 70; with before = 90 it stops at 100.
    const int64_t f = sub->s.maxbranches, before = sub->stats.branches;
    const bool started = sub->stats.babstarted;
    // Without a search yet and with a quota, the first run is the root:
    // no branch beyond those it holds.
    if (q != -1)
      sub->s.maxbranches = started ? (f == -1 ? before + q : std::min(f, before + q)) : before;
    try {
      r = ZLMI_submip_solve(parent, sub, nullptr, {}, e.callback, false, true);
    } catch (const std::bad_alloc &) {
      r = ZLMI_RES_ERR_SPACE;
    }
    sub->s.maxbranches = f;
    // A stop at the quota is a pause; the sub-problem's own branch limit
    // ends it.
    if (r == ZLMI_RES_TRM_MIO_MAX_BRANCHS && q != -1) {
      // In the first of those cases the stop at 70 is below f, so the result becomes OK and the
      // sub-problem stays in the list. In the second, 100 reaches f and 100 < 120, so the limit
      // code stands and the round drops it.
      const bool own = f >= 0 && sub->stats.branches >= f && (!started || f < before + q);
      if (!own) r = ZLMI_RES_OK;
    }
  }
  sub->result = r;
  if (finals.count(r)) ZLMI_nodestore_clear(&sub->store);
}

void advanceone(int32_t i, void *user)
{
  parallelround &pr = *static_cast<parallelround *>(user);
  advance(pr.parent, (*pr.subs)[static_cast<size_t>(i)], *pr.finals);
}

}  // namespace

int32_t ZLMI_submip_solve_submips_in_parallel(
    ZLMI_zlmi *parent, std::vector<zlmi::parallel_submip> *subs,
    const std::function<int32_t(ZLMI_zlmi *parent, int64_t remaining)> &roundcb,
    const std::set<int32_t> &finals, int64_t rounds)
{
  // An empty list does not end the loop. With negative rounds it runs until the round callback,
  // the termination check or a failure returns a code.
  for (int64_t round = 0;; ++round) {
    if (rounds >= 0 && round >= rounds) return ZLMI_RES_OK;
    parallelround pr{parent, subs, &finals};
    const int32_t n = static_cast<int32_t>(subs->size());
    if (n > 1 && parent->cotton) {
      const int32_t c = cotton_for32(parent->cotton, 1, 0, n, 1, advanceone, &pr);
      if (c == COTTON_ERR_SPACE) return ZLMI_RES_ERR_SPACE;
      if (c != COTTON_OK) return ZLMI_RES_ERR_MIO_INTERNAL;
    } else {
      for (int32_t i = 0; i < n; ++i) advanceone(i, &pr);
    }
    // Compacts the list in place and keeps its order: with results OK, limit, OK, entries 0 and 2
    // end up at 0 and 1.
    size_t kept = 0;
    for (size_t i = 0; i < subs->size(); ++i) {
      zlmi::parallel_submip &e = (*subs)[i];
      if (e.createres) return e.createres;
      const ZLMI_zlmi *sub = e.slot->get();
      if (sub && sub->result == ZLMI_RES_TRM_MAX_TIME) return sub->result;
      if (sub && sub->result != ZLMI_RES_OK) continue;
      if (kept != i) (*subs)[kept] = std::move(e);
      ++kept;
    }
    subs->resize(kept);
    if (roundcb)
      if (int32_t r = roundcb(parent, static_cast<int64_t>(kept))) return r;
    if (int32_t r = zlmi_check_termination(parent)) return r;
  }
}
