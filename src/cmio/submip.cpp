// Sub-problem solving with a nested optimizer: the one entry the
// heuristics and the decomposition solve through, and the heuristics'
// progress callback that passes solutions and statistics to the parent.
#include "cmio/include/submip.h"

#include <new>
#include <utility>

#include "cmio/include/miores.h"
#include "cmio/include/presolve.h"

namespace {

// Adds what the counters of now grew by since seen to total; seen takes
// the new values. The sub-optimizer keeps its own counters (its limits
// are judged on them), so the parent is given the growth only.
void addgrowth(const ZLMI_stats &now, ZLMI_stats *seen, ZLMI_stats *total)
{
  auto add = [](int64_t n, int64_t *s, int64_t *t) {
    *t += n - *s;
    *s = n;
  };
  add(now.relaxs, &seen->relaxs, &total->relaxs);
  add(now.branches, &seen->branches, &total->branches);
  add(now.solvednodes, &seen->solvednodes, &total->solvednodes);
  add(now.relaxiter, &seen->relaxiter, &total->relaxiter);
  add(now.simplexiter, &seen->simplexiter, &total->simplexiter);
  add(now.sbrelaxs, &seen->sbrelaxs, &total->sbrelaxs);
  add(now.sbiter, &seen->sbiter, &total->sbiter);
}

}  // namespace

int32_t ZLMI_submip_solve(ZLMI_zlmi *parent, ZLMI_zlmi *sub, ZLMI_prob *problem,
                          const std::vector<std::vector<double>> &initial,
                          std::function<int32_t(int32_t event)> callback, bool mark, bool direct)
{
  if (parent && parent->issubmip) return ZLMI_RES_OK;
  if (problem) {
    try {
      if (direct)
        sub->prob = std::move(*problem);
      else
        sub->prob = *problem;
    } catch (const std::bad_alloc &) {
      return ZLMI_RES_ERR_SPACE;
    }
    if (parent && parent->issubmip) return ZLMI_RES_OK;
  }
  const int64_t branchlimit = sub->s.maxbranches;
  if (parent) sub->s.debugswitches = parent->s.debugswitches;
  if (mark) sub->issubmip = true;
  if (callback) zlmi_setcallback(sub, std::move(callback));
  int32_t r = ZLMI_RES_OK;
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
  if (event != ZLMI_EVENT_END) addgrowth(sub->stats, &rec->seen, &parent->stats);
  if (int32_t r = zlmi_callback(parent, ZLMI_EVENT_PROGRESS)) return r;
  if (int32_t r = zlmi_check_termination(parent)) return r;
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
