// Restarts of branch and bound: the rule, the hull of the open nodes, and
// the rebuild of the search with the root cut rows as problem rows.
#include "cmio/include/restart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>
#include <unordered_set>

#include "cmio/include/cliquetable.h"
#include "cmio/include/cutgen.h"
#include "cmio/include/heurimpl.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/miores.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The leaves of the current search's tree: nodes made, less those that were
// branched, less the open ones.
int64_t closedleaves(const ZLMI_zlmi *o)
{
  const ZLMI_restartstate &r = o->restart;
  const int64_t made = o->nextid - r.baseid;
  const int64_t inner = o->stats.branches - r.basebranches;
  return std::max<int64_t>(0, made - inner - ZLMI_nodestore_count(&o->store));
}

// The share of the search's variables that are not fixed, in [0, 1]. The
// search's variables are those that the last presolve run left free: the
// columns it removed keep their places with fixed bounds, and counting them
// as fixed would lower the restart threshold of every problem the presolve
// reduced.
double unfixedshare(const ZLMI_zlmi *o)
{
  int32_t unfixed = 0;
  for (int32_t j = 0; j < o->prob.numvar; ++j) unfixed += o->glb[j] != o->gub[j];
  const int32_t vars = o->stats.presolved.numvar > 0 ? o->stats.presolved.numvar : o->prob.numvar;
  return vars > 0 ? std::clamp(static_cast<double>(unfixed) / vars, 0.0, 1.0) : 0.0;
}

// Appends the root cut rows sum a x <= up to the problem and makes the task
// of its rows the one the relaxations are made from. A ZLMI_res_e.
int32_t cutstorows(ZLMI_zlmi *o)
{
  const ZLMI_cutgen *cg = o->cutgen;
  if (!cg || cg->rows.size() == 0) return ZLMI_RES_OK;
  ZLMI_prob &p = o->prob;
  try {
    o->rowderived.resize(static_cast<size_t>(p.numcon), 0);
    o->rowderived.resize(static_cast<size_t>(p.numcon) + cg->rows.cuts.size(), 1);
    if (ZLMI_cutlist_addrows(cg->rows, &p)) return ZLMI_RES_ERR_SPACE;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return zlmi_renewrowtask(o);
}

}  // namespace

int32_t zlmi_restart_presolve(ZLMI_zlmi *o, bool noparallelrows)
{
  if (o->prob.nonlinear()) return ZLMI_RES_OK;
  // Without the reductions the problem keeps its variables, but its rows
  // (the root cut rows joined them) and its global bounds (the hull of the
  // open nodes) are not those the relations were derived from.
  if (!o->presolved.active || !o->s.presolve) return zlmi_rederive_relations(o);
  const ZLMI_settings &s = o->s;
  try {
    ZLMI_prob p = o->prob;
    p.lb = o->glb;
    p.ub = o->gub;
    // The model implications keep their variables locked and may become
    // big-M rows; the reduced ones replace them once the result is taken.
    const bool withimpls =
        o->rels.nummodel > 0 && o->rels.vars.size() == static_cast<size_t>(p.numvar);
    ZLMI_relations rels;
    if (withimpls && ZLMI_relations_clone(o->rels, false, false, &rels)) return ZLMI_RES_ERR_SPACE;
    ZLMI_presolve presolver;
    ZLMI_presolve_create(s, &presolver);
    if (noparallelrows)
      ZLMI_presolve_setenabled(&presolver,
                               ZLMI_PRESOLVETYPE_PAIRWISE_CON_LINEAR_DEPENDENCY_DETECTION, false);
    if (withimpls)
      if (int32_t r = ZLM_getdouparam(o->task, ZLM_DPAR_MIO_DJC_MAX_BIGM, &presolver.bigmlimit))
        return ZLMI_res_from_taskres(r, __FILE__, __LINE__);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(p, s, &res, o->hasinc ? o->incobj : inf, &presolver,
                         withimpls ? &rels : nullptr);
    // Infeasible under the cutoff: the open nodes hold no point as good as
    // the incumbent (none at all without one). The problem stays as it was
    // and the caller closes the root.
    if (res.infeasible) {
      if (int32_t r = zlmi_rederive_relations(o)) return r;
      return ZLMI_RES_TRM_MIO_INFEAS;
    }
    if (res.stack.empty() && !res.rowschanged) return zlmi_rederive_relations(o);
    std::vector<ZLMI_presolve_record> &stack = o->presolved.stack;
    const size_t first = stack.size();
    stack.insert(stack.end(), res.stack.begin(), res.stack.end());
    if (o->hasinc) {
      std::vector<double> x(o->incx);
      ZLMI_presolve_crushpoint(stack, first, x.data());
      std::vector<double> y(x);
      ZLMI_presolve_expand(stack, y.data());
      const double obj = ZLMI_prob_linobj(o->presolved.original, y.data());
      if (ZLMI_prob_maxviol(o->presolved.original, y.data()) > s.feastol ||
          std::fabs(obj - o->incobj) > 1e-7 * std::max(1.0, std::fabs(o->incobj))) {
        stack.resize(first);
        return zlmi_rederive_relations(o);
      }
      o->incx = std::move(x);
      o->incobj = std::max(o->incobj, obj);
    }
    std::vector<ZLMI_conflictrow> kept[3];
    if (int32_t r = zlmi_collect_rows(o, kept, false)) {
      stack.resize(first);
      return r;
    }
    if (res.rowschanged) {
      zlmtaskt *rows = nullptr;
      if (int32_t r = ZLMI_presolve_maketask(o->task, res.reduced, &rows)) {
        stack.resize(first);
        return r;
      }
      if (o->presolved.task) ZLM_deletetask(&o->presolved.task);
      o->presolved.task = rows;
    }
    for (int32_t k = 0; k < ZLMI_PRESOLVETYPE_NUM; ++k) o->presolved.stats[k] += res.stats[k];
    o->presolved.rowsremoved += res.rowsremoved;
    o->presolved.colsremoved += res.colsremoved;
    // A row past the problem's rows is a big-M row of a model implication:
    // a row of the model, not one derived by the search.
    std::vector<char> derived(res.roworigin.size(), 0);
    const auto numcon = std::min(static_cast<size_t>(o->prob.numcon), o->rowderived.size());
    for (size_t i = 0; i < derived.size(); ++i) {
      const int32_t from = res.roworigin[i];
      derived[i] = from >= 0 && static_cast<size_t>(from) < numcon ? o->rowderived[from] : 0;
    }
    o->rowderived = std::move(derived);
    o->prob = std::move(res.reduced);
    o->glb = o->prob.lb;
    o->gub = o->prob.ub;
    ZLMI_prob_prepare(o->prob, s, o->glb.data(), o->gub.data());
    o->objstep = zlmi_objectivestep(o->prob);
    ZLMI_conflictstore_clearrows(&o->conflicts, o->prob);
    if (int32_t r = zlmi_distribute_rows(o, kept, first)) return r;
    // Relations and heuristic state were made over the variables' former
    // meaning.
    o->rels = withimpls ? std::move(rels) : ZLMI_relations{};
    ZLMI_cliquetable_clear(&o->cliques);
    o->relsbuilt = o->relsinfeasible = false;
    o->heur.reset();
    ZLMI_cutgen_buildrelations(o);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

int32_t zlmi_collect_rows(ZLMI_zlmi *o, std::vector<ZLMI_conflictrow> rows[3], bool usefulonly)
{
  try {
    std::vector<ZLMI_conflictexport> gathered[3];
    std::vector<ZLMI_conflictexport> *out[3] = {&gathered[0], &gathered[1], &gathered[2]};
    std::unordered_set<uint64_t> keys;
    if (int32_t r = ZLMI_conflictstore_export(o->conflicts, out, &keys, usefulonly)) return r;
    ZLMI_conflict_trimexport(out);
    for (int32_t k = 0; k < 3; ++k)
      for (ZLMI_conflictexport &e : gathered[k]) rows[k].push_back(std::move(e.row));
  } catch (const std::bad_alloc &) {
    for (int32_t k = 0; k < 3; ++k) rows[k].clear();
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

int32_t zlmi_distribute_rows(ZLMI_zlmi *o, std::vector<ZLMI_conflictrow> rows[3], size_t first)
{
  try {
    ZLMI_presolve_crushwork work;
    std::vector<ZLMI_conflictrow> batch;
    std::vector<int32_t> kinds;
    for (int32_t kind = 0; kind < 3; ++kind) {
      for (ZLMI_conflictrow &row : rows[kind])
        if (ZLMI_con_crush(&row, o->presolved.stack, first, o->prob.numvar, &work) &&
            !row.ind.empty()) {
          batch.push_back(std::move(row));
          kinds.push_back(kind);
        }
      rows[kind].clear();
    }
    return ZLMI_conflictstore_addrows(&o->conflicts, std::move(batch), kinds, nullptr);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

double zlmi_closedfraction(const ZLMI_zlmi *o)
{
  double open = 0.0;
  for (const auto &[id, node] : o->store.nodes)
    open += std::ldexp(1.0, -std::min(node->depth, 1000));
  return std::clamp(1.0 - open, 0.0, 1.0);
}

void zlmi_tighten_to_open_nodes(ZLMI_zlmi *o, int64_t *tightened)
{
  if (tightened) *tightened = 0;
  const int32_t n = o->prob.numvar;
  if (ZLMI_nodestore_count(&o->store) == 0) return;
  // Per variable and side: the number of open nodes that hold a bound
  // tighter than the global one, and the loosest of those bounds; a node's
  // own bound is the tightest of its changes (scratch lo, up with the
  // touched variables in list).
  std::vector<int64_t> cntlo(n, 0), cntup(n, 0);
  std::vector<double> hulllo(n, inf), hullup(n, -inf);
  std::vector<double> lo(n, -inf), up(n, inf);
  std::vector<int32_t> list;
  int64_t live = 0;  // open nodes whose bounds are not empty
  for (const auto &[id, node] : o->store.nodes) {
    list.clear();
    bool empty = false;
    for (const ZLMI_bndchg &c : node->changes) {
      if (lo[c.j] == -inf && up[c.j] == inf) list.push_back(c.j);
      lo[c.j] = std::max(lo[c.j], c.lo);
      up[c.j] = std::min(up[c.j], c.up);
    }
    for (int32_t j : list)
      if (std::max(lo[j], o->glb[j]) > std::min(up[j], o->gub[j])) empty = true;
    for (int32_t j : list) {
      // An empty node holds no solution and takes no part in the hull.
      if (!empty) {
        if (lo[j] > o->glb[j]) {
          ++cntlo[j];
          hulllo[j] = std::min(hulllo[j], lo[j]);
        }
        if (up[j] < o->gub[j]) {
          ++cntup[j];
          hullup[j] = std::max(hullup[j], up[j]);
        }
      }
      lo[j] = -inf;
      up[j] = inf;
    }
    live += !empty;
  }
  if (live == 0) return;
  int64_t moved = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (o->glb[j] == o->gub[j]) continue;
    if (cntlo[j] == live && std::isfinite(hulllo[j]) && hulllo[j] >= o->glb[j] + 1e-9) {
      o->glb[j] = std::min(hulllo[j], o->gub[j]);
      ++moved;
    }
    if (cntup[j] == live && std::isfinite(hullup[j]) && hullup[j] <= o->gub[j] - 1e-9) {
      o->gub[j] = std::max(hullup[j], o->glb[j]);
      ++moved;
    }
  }
  if (tightened) *tightened = moved;
}

int32_t zlmi_pass_without_presolve(ZLMI_zlmi *o)
{
  if (int32_t r = zlmi_rederive_relations(o)) return r;
  if (int32_t r = ZLMI_symmetry_pass(o)) return r;
  ++o->restart.presolveruns;
  // Told as the end of the problem's preparation; the answer does not stop
  // the pass.
  (void)zlmi_event(o, ZLMI_EVENT_END_PRESOLVE);
  return ZLMI_RES_OK;
}

int32_t zlmi_rederive_relations(ZLMI_zlmi *o)
{
  ZLMI_prob_prepare(o->prob, o->s, o->glb.data(), o->gub.data());
  o->objstep = zlmi_objectivestep(o->prob);
  try {
    // The model implications are part of the problem; what was derived
    // from the rows goes and is derived anew.
    ZLMI_relations rels;
    if (o->rels.vars.size() == static_cast<size_t>(o->prob.numvar) &&
        ZLMI_relations_clone(o->rels, false, false, &rels))
      return ZLMI_RES_ERR_SPACE;
    o->rels = std::move(rels);
    ZLMI_cliquetable_clear(&o->cliques);
    o->relsbuilt = o->relsinfeasible = false;
    ZLMI_cutgen_buildrelations(o);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

namespace {

// Whether the incumbent, if there is one, meets the original problem: a
// presolve under its objective as cutoff that finds the problem infeasible
// then proves it optimal; one that cuts off an incumbent which fails the
// problem proves nothing.
bool incumbentholds(const ZLMI_zlmi *o)
{
  if (!o->hasinc) return true;
  if (!o->presolved.active) return ZLMI_prob_maxviol(o->prob, o->incx.data()) <= o->s.feastol;
  std::vector<double> y(o->incx);
  ZLMI_presolve_expand(o->presolved.stack, y.data());
  return ZLMI_prob_maxviol(o->presolved.original, y.data()) <= o->s.feastol;
}

// The presolve of the new search found its problem infeasible: the root is
// closed before it is made, and the termination test ends the search (the
// incumbent optimal, or no solution at all).
int32_t closeroot(ZLMI_zlmi *o)
{
  o->rootpending = false;
  return zlmi_check_termination(o);
}

// The search begins anew on the problem as the current one leaves it: the
// root cut rows become problem rows, the jobs and the tree go, the presolve
// runs on the tightened problem (the incumbent mapped through it), or,
// without presolve, a further root pass prepares the problem and derives
// its relations anew, and the search starts again. A restart counts as
// one and starts a new series of presolve runs; a further root pass stays
// in the series. The result is that of the new search. A ZLMI_res_e.
int32_t rebuildsearch(ZLMI_zlmi *o, bool restart)
{
  // The best bound of the search so far stays a floor of the new search's
  // bound: the open nodes' hull and the closed nodes hold every solution.
  double bound = 0.0;
  if (zlmi_getbestbound(o, &bound) && std::isfinite(bound)) zlmi_setglobalbound(o, bound);
  zlmi_tighten_to_open_nodes(o, nullptr);
  if (int32_t r = cutstorows(o)) return r;
  if (restart) ++o->restart.count;
  // The root's reduced costs belong to the former root.
  o->rootsol = ZLMI_relaxsol{};
  o->rootimplied.clear();
  o->rootlb.clear();
  o->rootub.clear();
  if (restart)
    if (int32_t r = zlmi_event(o, ZLMI_EVENT_RESTART)) return r;
  // The jobs, their cut state and the tree go; the incumbent, pseudocosts,
  // learned rows, relations, counters and the global pools' cuts stay.
  if (int32_t r = zlmi_free_jobs(o, true)) return r;
  // Until the new search makes its root, its whole problem is open: the
  // empty store is no exhausted tree, and the bound is the one kept above.
  o->rootpending = true;
  // The pseudocosts keep each variable's history as one observation of its
  // mean, so that the new search's own observations soon outweigh it; the
  // variables keep their positions through the presolve.
  {
    std::vector<int32_t> same(static_cast<size_t>(o->prob.numvar));
    std::iota(same.begin(), same.end(), 0);
    if (int32_t r = zlmi_map_pseudocosts(o, same.data(), o->prob.numvar)) return r;
  }
  if (restart) o->restart.presolveruns = 0;
  o->restart.laterpass = !restart;
  if (restart || (o->s.presolve && o->presolved.active)) {
    const int32_t r = ZLMI_presolve_run(o, zlmi_presolvesetting(o));
    if (r == ZLMI_RES_TRM_MIO_INFEAS && incumbentholds(o)) return closeroot(o);
    if (r != ZLMI_RES_OK && r != ZLMI_RES_TRM_MIO_INFEAS) return r;
  } else if (int32_t r = zlmi_pass_without_presolve(o)) {
    return r;
  }
  try {
    o->conflicts.dirty = true;
    ZLMI_conflictstore_compile(&o->conflicts, o->prob);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  // The tighter bounds propagate; when they are infeasible no solution
  // better than the cutoff remains, which the root finds out.
  ZLMI_prob_propagate(o->prob, o->s, o->glb.data(), o->gub.data(), nullptr);
  return zlmi_search(o);
}

}  // namespace

int32_t zlmi_restart(ZLMI_zlmi *o, bool *restarted)
{
  *restarted = false;
  if (o->restart.count >= o->s.restartlimit || o->prob.nonlinear()) return ZLMI_RES_OK;
  if (ZLMI_nodestore_count(&o->store) == 0) return ZLMI_RES_OK;
  *restarted = true;
  return rebuildsearch(o, true);
}

bool zlmi_root_pass_due(const ZLMI_zlmi *o, int64_t fixedbefore)
{
  const ZLMI_prob &p = o->prob;
  if (o->restart.presolveruns >= ZLMI_PRESOLVE_MAXRUNS || p.nonlinear() ||
      ZLMI_nodestore_count(&o->store) == 0)
    return false;
  return static_cast<double>(zlmi_numfixed(o) - fixedbefore) > 0.01 * p.numvar;
}

int32_t zlmi_root_pass(ZLMI_zlmi *o)
{
  ++o->stats.rootpasses;
  return rebuildsearch(o, false);
}

int64_t zlmi_numfixed(const ZLMI_zlmi *o)
{
  int64_t fixed = 0;
  for (int32_t j = 0; j < o->prob.numvar; ++j) fixed += o->glb[j] == o->gub[j];
  return fixed;
}

int32_t zlmi_check_restart(ZLMI_zlmi *o, bool *restarted)
{
  *restarted = false;
  ZLMI_restartstate &st = o->restart;
  const int64_t N = o->stats.solvednodes - st.basenodes;
  if (st.count >= o->s.restartlimit || N < st.nextcheck || o->prob.nonlinear()) return ZLMI_RES_OK;
  const double F = zlmi_closedfraction(o);
  const double d =
      2.0 * std::max(0.0, (static_cast<double>(closedleaves(o)) - 0.5) / static_cast<double>(N));
  if (d - st.lastleaf < 0.01) {
    const double T = std::trunc(static_cast<double>(N - st.lastnodes) * (1.0 - F) /
                                    std::max(F - st.lastfraction, o->s.minboundchange) +
                                static_cast<double>(N));
    if (T >= 20.0 * static_cast<double>(N)) {
      ++st.votes;
      const double m = unfixedshare(o);
      const double threshold = std::floor(std::pow(1.5, st.count) * m * 10.0 + 0.5);
      if (st.votes >= threshold)
        if (int32_t r = zlmi_restart(o, restarted); r != ZLMI_RES_OK || *restarted) return r;
      // A vote waits a while for the next; a check that only records the
      // tree is repeated after the next round.
      st.nextcheck = N + std::max<int64_t>(100, std::llround(static_cast<double>(N) / 100.0));
      return ZLMI_RES_OK;
    }
  }
  st.lastnodes = N;
  st.lastfraction = F;
  st.lastleaf = d;
  st.votes = 0;
  return ZLMI_RES_OK;
}
