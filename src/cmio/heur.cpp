// The heuristic framework: the records of the heuristics with their run
// limits, the calls of the search (before and after the root relaxation, at
// nodes, between rounds), the work budget that keeps the dives to a share of
// the search's work (a minimum charged per attempt), and the checked offer through which
// every heuristic hands a point to the optimizer.
//
// Where they run: the trivial points, shift-and-propagate and the
// feasibility local search before the root (heuristic level at least 1);
// the relaxation point, the four dives and the feasibility pump after the
// root relaxation (level at least 2); RENS, RINS and crossover after them
// and RINS again between rounds (their branch limits positive); the rounding heuristics at
// every node with a fractional relaxation (level at least 1); after each
// round one budget attempt from the node each job evaluated, and once per
// search the optimal-face sub-problem (level at least 3).
//
// Every branch-and-bound job has its own entries of the dives and the
// roundings (limits, priorities, success counts), so that a job's streak of
// failures holds back only its own entries; the optimizer's record of each
// heuristic sums the runs of all jobs for the statistics. A job evaluates
// one node per round and the jobs' relaxations are solved in parallel, so
// the budget attempt that follows a job's node is made between rounds, job
// by job. The budget counts the charges of all jobs of the
// round together, which keeps the dives to their share however many jobs
// there are.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <tuple>

#include "cmio/include/cutgen.h"
#include "cmio/include/heur.h"
#include "cmio/include/heurimpl.h"
#include "cmio/include/miores.h"
#include "cmio/include/miotree.h"
#include "cmio/include/nodepqueue.h"
#include "cmio/include/repair.h"
#include "cmio/include/zlmipqueue.h"

namespace {

struct heurdef {
  int32_t id;
  const char *name;
  int64_t maxfailstreak, maxruns;
  ZLMI_heurrunfn run;
};

// The runs of the list entries at a node.
int32_t rundive(void *, ZLMI_zlmi *o, ZLMI_heur *h, const ZLMI_heurnode &node)
{
  const int32_t id = static_cast<int32_t>(h - ZLMI_heur_state(o).h.data());
  return ZLMI_heur_dive(o, id, *node.lb, *node.ub, *node.x, node.basis, node.job);
}
template <int32_t (*round)(ZLMI_zlmi *, const std::vector<double> &, bool)>
int32_t runround(void *, ZLMI_zlmi *o, ZLMI_heur *, const ZLMI_heurnode &node)
{
  return round(o, *node.x, node.polish);
}

// Names, node limits (-1: none) and list runs of the heuristics.
constexpr heurdef heurdefs[] = {
    {ZLMI_HEUR_TRIVIAL, "trivial", -1, -1, nullptr},
    {ZLMI_HEUR_SHIFTPROP, "shift and propagate", -1, -1, nullptr},
    {ZLMI_HEUR_FEASLS, "feasibility local search", -1, -1, nullptr},
    {ZLMI_HEUR_RELAXTRIAL, "relaxation point", -1, -1, nullptr},
    {ZLMI_HEUR_SIMPLEROUND, "simple round", -1, -1, runround<ZLMI_heur_simpleround>},
    {ZLMI_HEUR_ZIROUND, "zi round", 500, -1, runround<ZLMI_heur_ziround>},
    {ZLMI_HEUR_ROUNDROWS, "round", 500, -1, runround<ZLMI_heur_roundrows>},
    {ZLMI_HEUR_SHIFT, "shift", 100, -1, runround<ZLMI_heur_shift>},
    {ZLMI_HEUR_MINLOCKDIVE, "min var lock diving", 10, 3, rundive},
    {ZLMI_HEUR_NEARFRACDIVE, "near fractional diving", 10, 3, rundive},
    {ZLMI_HEUR_UPDIVE, "up diving", 10, 3, rundive},
    {ZLMI_HEUR_VECLENDIVE, "vector length diving", 10, 3, rundive},
    {ZLMI_HEUR_FEASPUMP, "feasibility pump", -1, -1, nullptr},
    {ZLMI_HEUR_RENS, "RENS", -1, -1, nullptr},
    {ZLMI_HEUR_RINS, "RINS", -1, -1, nullptr},
    {ZLMI_HEUR_CROSSOVER, "crossover", -1, -1, nullptr},
    {ZLMI_HEUR_OPTFACE, "optimal face", -1, -1, nullptr},
};
static_assert(std::size(heurdefs) == ZLMI_HEUR_COUNT);

void makestate(ZLMI_zlmi *o)
{
  auto st = std::make_shared<ZLMI_heurstate>();
  if (ZLMI_feaspump_create(o, &st->pump) != ZLMI_RES_OK) throw std::bad_alloc();
  if (ZLMI_rins_create(&st->rins) != ZLMI_RES_OK) throw std::bad_alloc();
  st->jobroundwork = o->s.job_round_work;
  for (const heurdef &d : heurdefs)
    ZLMI_heur_create(&st->h[d.id], d.name, d.run, -1, d.maxfailstreak, d.maxruns, nullptr);
  const ZLMI_prob &p = o->prob;
  st->uplocks.assign(p.numvar, 0);
  st->downlocks.assign(p.numvar, 0);
  for (int32_t i = 0; i < p.numcon; ++i) {
    const bool hasup = std::isfinite(p.rup[i]), haslo = std::isfinite(p.rlo[i]);
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
      const int32_t j = p.rowind[k];
      const double a = p.rowval[k];
      if (a == 0.0) continue;
      if ((a > 0 && hasup) || (a < 0 && haslo)) ++st->uplocks[j];
      if ((a > 0 && haslo) || (a < 0 && hasup)) ++st->downlocks[j];
    }
  }
  o->heur = std::move(st);
}

// A job's lists: its own entries, copies of the optimizer's records of the
// heuristics (name, run, limits) with the counters of the job.
std::unique_ptr<ZLMI_heurjob> makejob(const ZLMI_heurstate &st)
{
  auto job = std::make_unique<ZLMI_heurjob>();
  int32_t k = 0;
  const auto add = [&](ZLMI_heurlist *list, int32_t id) {
    const ZLMI_heur &t = st.h[id];
    ZLMI_heur &e = job->h[k++];
    ZLMI_heur_create(&e, t.name, t.run, t.maxdepth, t.maxfailstreak, t.maxruns, t.user);
    e.id = id;
    ZLMI_heurlist_add(list, &e, 10);
  };
  for (int32_t id : ZLMI_heurjob::dives) add(&job->divelist, id);
  for (int32_t id : ZLMI_heurjob::roundings) add(&job->roundlist, id);
  return job;
}

// All four dives of the root job from the root, each under its limits
// (which matter only when a restart brings the search back to a root).
int32_t rundives(ZLMI_zlmi *o, const std::vector<double> &lb, const std::vector<double> &ub,
                 const std::vector<double> &x)
{
  ZLMI_heurjob_setnode(ZLMI_heur_job(o, 0), lb.data(), ub.data(), x, 0,
                       o->rootsol.hasbasis ? &o->rootsol.basis : nullptr);
  return ZLMI_heur_rundivings(o, 0, true);
}

// One budget attempt from every job's last evaluated node (never the
// root), while the heuristic work charged so far is within its share of
// the search's work: the dive the job's priorities choose. The jobs'
// nodes are solved in parallel, so these dives run between rounds, job by
// job.
int32_t budgetdives(ZLMI_zlmi *o)
{
  ZLMI_heurstate &st = ZLMI_heur_state(o);
  for (int32_t i = 0; i < static_cast<int32_t>(st.jobs.size()); ++i)
    if (int32_t r = ZLMI_heur_rundivings(o, i, false)) return r;
  return ZLMI_RES_OK;
}

// Restricts task t to the face of its points whose objective (the nonzero
// coefficients val of the variables sub) equals face: one fixed row.
int32_t zlmi_fixobjective(ZLMtask_t t, const std::vector<int32_t> &sub,
                          const std::vector<double> &val, double face)
{
  int32_t m = 0;
  int32_t r = ZLM_getnumcon(t, &m);
  if (r == ZLM_RES_OK) r = ZLM_appendcons(t, 1);
  if (r == ZLM_RES_OK)
    r = ZLM_putarow(t, m, static_cast<int32_t>(sub.size()), sub.data(), val.data());
  if (r == ZLM_RES_OK) r = ZLM_putconbound(t, m, ZLM_BK_FX, face, face);
  return r == ZLM_RES_OK ? ZLMI_RES_OK : ZLMI_res_from_taskres(r, __FILE__, __LINE__);
}

// The optimal-face sub-problem: the problem in the node's box with the
// objective fixed at the node's bound, solved with the branch limit of
// ZLM_IPAR_MIO_OPT_FACE_MAX_NODES (-1, the default: not built).
int32_t ZLMI_heur_optface(ZLMI_zlmi *o, const ZLMI_node &node)
{
  int32_t nodes = -1;
  if (int32_t r = ZLM_getintparam(o->task, ZLM_IPAR_MIO_OPT_FACE_MAX_NODES, &nodes))
    return ZLMI_res_from_taskres(r, __FILE__, __LINE__);
  if (nodes == -1) return ZLMI_RES_OK;
  std::vector<double> lb(o->glb), ub(o->gub);
  for (const ZLMI_bndchg &c : node.changes) {
    lb[c.j] = std::max(lb[c.j], c.lo);
    ub[c.j] = std::min(ub[c.j], c.up);
    if (lb[c.j] > ub[c.j]) return ZLMI_RES_OK;
  }
  const ZLMI_prob &p = o->prob;
  std::vector<int32_t> sub;
  std::vector<double> val;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.c[j] != 0.0) {
      sub.push_back(j);
      val.push_back(p.c[j]);
    }
  const double face = node.bound - p.cfix;
  // The face row in the minimized sense of the problem, whatever the
  // task's sense.
  const auto prepareface = [&](ZLMtask_t t) {
    const std::pair<int32_t, int32_t> ints[] = {
        {ZLM_IPAR_MIO_NODE_SELECTION, ZLM_MIO_NODE_SELECTION_PSEUDO},
        {ZLM_IPAR_MIO_BRANCH_DIR, 0},
        {ZLM_IPAR_MIO_CONIC_OUTER_APPROXIMATION, 0},
        {ZLM_IPAR_PRESOLVE_USE, 0},
    };
    for (auto [k, v] : ints)
      if (int32_t r = ZLM_putintparam(t, k, v)) return ZLMI_res_from_taskres(r, __FILE__, __LINE__);
    return zlmi_fixobjective(t, sub, val, face);
  };
  ZLMI_subresult out;
  if (int32_t r =
          ZLMI_submip_solve_for_heur(o, ZLMI_HEUR_OPTFACE, lb, ub, nodes, 0, prepareface, &out))
    return r;
  return out.res == ZLMI_RES_TRM_MAX_TIME ? out.res : ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_heur_bab_round(ZLMI_zlmi *o, bool *again)
{
  *again = true;
  const ZLMI_prob &p = o->prob;
  const bool hasobjective = std::any_of(p.c.begin(), p.c.end(), [](double v) { return v != 0.0; });
  if (!hasobjective || o->s.heuristiclevel < 3) {
    *again = false;
    return ZLMI_RES_OK;
  }
  // The best estimated open node, else the best bounded one. The store
  // keeps no parents: for a node deeper than 1 its own box, inside its
  // parent's, and its bound, the parent's when it was made, stand in.
  const ZLMI_node *n = nullptr;
  if (ZLMI_nodepqueue_hasordering(o->store.queue, 1)) n = ZLMI_nodestore_best(&o->store, 1);
  if (!n) n = ZLMI_nodestore_best(&o->store, 0);
  if (!n || n->depth == 1) return ZLMI_RES_OK;
  const int32_t depth = n->depth == 0 ? 0 : n->depth - 1;
  if (depth < 10 || !std::isfinite(n->bound)) return ZLMI_RES_OK;
  if (std::fabs(ZLMI_reldiff(o->rootsol.bound, n->bound, 1.0)) > 1e-9) return ZLMI_RES_OK;
  const ZLMI_node &q = *n;
  int32_t r = ZLMI_RES_OK;
  if (int32_t rr = ZLMI_heur_run(o, ZLMI_HEUR_OPTFACE, false, [&] {
        r = ZLMI_heur_optface(o, q);
        return r;
      }))
    return rr;
  *again = false;
  return ZLMI_RES_OK;
}

void ZLMI_heur_create(ZLMI_heur *h, const char *name, ZLMI_heurrunfn run, int64_t maxdepth,
                      int64_t maxfailstreak, int64_t maxruns, void *user)
{
  *h = ZLMI_heur{};
  h->name = name;
  h->run = run;
  h->maxdepth = maxdepth;
  h->maxfailstreak = maxfailstreak;
  h->maxruns = maxruns;
  h->user = user;
}

int32_t ZLMI_heurlist_create(ZLMI_heurlist **out)
{
  try {
    *out = new ZLMI_heurlist;
  } catch (const std::bad_alloc &) {
    *out = nullptr;
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

void ZLMI_heurlist_free(ZLMI_heurlist **list)
{
  if (!list || !*list) return;
  delete *list;
  *list = nullptr;
}

int32_t ZLMI_heurlist_runatnode(ZLMI_zlmi *o, ZLMI_heurlist *list, const ZLMI_heurnode &node,
                                bool all)
{
  ZLMI_heurstate &st = ZLMI_heur_state(o);
  auto runone = [&](ZLMI_heur *h) -> int32_t {
    if (h->id < 0)
      return ZLMI_heur_runrecord(
          o, *h, true, [&] { return h->run(h->user, o, h, node); }, node.depth);
    // A job's entry: its own limits and counters; the run is timed and its
    // work counted on the optimizer's record of the heuristic.
    ZLMI_heur &g = st.h[h->id];
    h->lastwork = 0;
    if (!ZLMI_heur_allowed(*h, node.depth)) return ZLMI_RES_OK;
    const int64_t runs = g.nruns, succ = g.nsucc;
    if (int32_t r = ZLMI_heur_runrecord(
            o, g, false, [&] { return h->run(h->user, o, &g, node); }, node.depth))
      return r;
    if (g.nruns == runs) return ZLMI_RES_OK;  // declined, or out of time
    h->lastwork = g.lastwork;
    ++h->nruns;
    if (g.nsucc != succ) {
      ++h->nsucc;
      h->failstreak = 0;
    } else {
      ++h->failstreak;
    }
    return ZLMI_RES_OK;
  };
  if (all) {
    for (int32_t i = 0; i < list->count; ++i) {
      ZLMI_heur *h = list->slot[i];
      if (int32_t r = runone(h)) return r;
      st.roundheurwork += h->lastwork;
    }
    return ZLMI_RES_OK;
  }
  if (node.depth == 0 || !ZLMI_heur_budgetallows(st, o->s.heur_work_fraction)) return ZLMI_RES_OK;
  return ZLMI_heur_budgetattempt(&st, list, node.depth, runone);
}

bool ZLMI_heur_allowed(const ZLMI_heur &h, int32_t depth)
{
  if (h.maxfailstreak >= 0 && h.failstreak > h.maxfailstreak) return false;
  if (h.maxruns >= 0 && h.nruns > h.maxruns && h.globalsucc == 0) return false;
  return h.maxdepth == -1 || depth <= h.maxdepth;
}

int32_t ZLMI_heurlist_add(ZLMI_heurlist *list, ZLMI_heur *h, int32_t priority)
{
  if (list->count >= ZLMI_heurlist::room) return ZLMI_RES_ERR_SPACE;
  h->priority = h->initialpriority = priority;
  list->slot[list->count++] = h;
  return ZLMI_RES_OK;
}

ZLMI_heur *ZLMI_heurlist_choose(ZLMI_heurlist *list, int32_t depth)
{
  ZLMI_heapsort(
      list->slot.data(), list->count,
      [](const ZLMI_heur *a, const ZLMI_heur *b) {
        return (b->priority > a->priority) - (b->priority < a->priority);
      },
      nullptr);
  ZLMI_heur *pick = nullptr;
  for (int32_t i = 0; i < list->count && !pick; ++i)
    if (ZLMI_heur_allowed(*list->slot[i], depth)) pick = list->slot[i];
  for (int32_t i = 0; i < list->count; ++i) {
    ZLMI_heur *h = list->slot[i];
    h->priority = h == pick ? h->initialpriority : h->priority - 1;
  }
  return pick;
}

ZLMI_heurjob &ZLMI_heur_job(ZLMI_zlmi *o, int32_t index)
{
  ZLMI_heurstate &st = ZLMI_heur_state(o);
  while (static_cast<int32_t>(st.jobs.size()) <= index) st.jobs.push_back(makejob(st));
  return *st.jobs[index];
}

ZLMI_heur &ZLMI_heurjob_entry(ZLMI_heurjob &job, int32_t id)
{
  for (ZLMI_heur &h : job.h)
    if (h.id == id) return h;
  return job.h[0];
}

void ZLMI_heurjob_setnode(ZLMI_heurjob &job, const double *lb, const double *ub,
                          const std::vector<double> &x, int32_t depth, const ZLMI_relaxbasis *basis)
{
  const size_t n = x.size();
  job.lb.assign(lb, lb + n);
  job.ub.assign(ub, ub + n);
  job.x = x;
  if (basis)
    job.basis = *basis;
  else
    job.basis.clear();
  job.depth = depth;
  job.hasnode = true;
  job.done = false;
}

int32_t ZLMI_heur_rundivings(ZLMI_zlmi *o, int32_t index, bool all)
{
  ZLMI_heurjob &job = ZLMI_heur_job(o, index);
  if (!job.hasnode || job.done) return ZLMI_RES_OK;
  const ZLMI_heurnode node{&job.lb,   &job.ub,        &job.x,
                           job.depth, job.depth == 0, job.basis.empty() ? nullptr : &job.basis,
                           index};
  if (all) return ZLMI_heurlist_runatnode(o, &job.divelist, node, true);
  // One budget attempt per node.
  job.done = true;
  ZLMI_heurstate &st = ZLMI_heur_state(o);
  const int64_t heur0 = st.roundheurwork, work0 = st.roundwork;
  const int32_t r = ZLMI_heurlist_runatnode(o, &job.divelist, node, false);
  job.heurwork += st.roundheurwork - heur0;
  job.work += st.roundwork - work0;
  return r;
}

int32_t ZLMI_heur_runroundings(ZLMI_zlmi *o, int32_t index)
{
  ZLMI_heurjob &job = ZLMI_heur_job(o, index);
  if (!job.hasnode || job.done) return ZLMI_RES_OK;
  const ZLMI_heurnode node{&job.lb,   &job.ub,        &job.x,
                           job.depth, job.depth == 0, job.basis.empty() ? nullptr : &job.basis};
  return ZLMI_heurlist_runatnode(o, &job.roundlist, node, true);
}

void ZLMI_heur_refreshsucc(ZLMI_heurstate *st)
{
  // The entries are matched by heuristic, which the array position of a
  // job's records is (the budget reorders only the lists' slots).
  for (size_t k = 0; k < std::tuple_size_v<decltype(ZLMI_heurjob::h)>; ++k) {
    int64_t sum = 0;
    for (const auto &job : st->jobs) sum += job->h[k].nsucc;
    for (auto &job : st->jobs) ZLMI_heur_setglobalsucc(&job->h[k], sum);
  }
  for (ZLMI_heur &h : st->h) ZLMI_heur_setglobalsucc(&h, h.nsucc);
}

int32_t ZLMI_babjob_rundivings(ZLMI_babjob *job, bool all)
{
  try {
    return ZLMI_heur_rundivings(job->optimizer, job->index, all);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

int32_t ZLMI_babjob_runroundings(ZLMI_babjob *job)
{
  try {
    return ZLMI_heur_runroundings(job->optimizer, job->index);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

int64_t ZLMI_heur_searchwork(const ZLMI_zlmi *o)
{
  return o->stats.relaxiter + 20 * o->stats.relaxs + o->stats.solvednodes;
}

void ZLMI_heur_endround(ZLMI_zlmi *o)
{
  ZLMI_heurstate &st = ZLMI_heur_state(o);
  st.budgetwork += st.roundwork;
  st.totalwork = ZLMI_heur_searchwork(o) + st.budgetwork;
  st.totalheurwork += st.roundheurwork;
  st.roundwork = st.roundheurwork = 0;
  if (o->stats.solvednodes > 0)
    st.jobroundwork = std::max<int64_t>(1, ZLMI_heur_searchwork(o) / o->stats.solvednodes);
}

bool ZLMI_heur_budgetallows(const ZLMI_heurstate &st, double heur_work_fraction)
{
  return static_cast<double>(st.totalwork) * heur_work_fraction >
         static_cast<double>(st.roundheurwork) + static_cast<double>(st.totalheurwork);
}

int32_t ZLMI_heur_budgetattempt(ZLMI_heurstate *st, ZLMI_heurlist *list, int32_t depth,
                                const std::function<int32_t(ZLMI_heur *)> &run)
{
  ZLMI_heur *pick = ZLMI_heurlist_choose(list, depth);
  int64_t w = 0;
  if (pick) {
    if (int32_t r = run(pick)) return r;
    w = pick->lastwork;
  }
  st->roundheurwork += std::max(5 * st->jobroundwork, w);
  st->roundwork += w;
  return ZLMI_RES_OK;
}

ZLMI_heurstate::~ZLMI_heurstate()
{
  ZLMI_feaspump_free(&pump);
  ZLMI_rins_free(&rins);
}

int32_t ZLMI_heur_feaspump(ZLMI_zlmi *o)
{
  ZLMI_heurstate &st = ZLMI_heur_state(o);
  ZLMI_feaspump_attach(nullptr, &o->rootsol, st.pump);
  return ZLMI_feaspump_run(st.pump);
}

ZLMI_heurstate &ZLMI_heur_state(ZLMI_zlmi *o)
{
  if (!o->heur) makestate(o);
  return *o->heur;
}

int64_t ZLMI_heur_relaxwork(const ZLMI_zlmi *o)
{
  int64_t work = o->stats.relaxiter + 20 * o->stats.relaxs;
  if (const ZLMI_heurstate *st = o->heur.get())
    for (int32_t id : {ZLMI_HEUR_MINLOCKDIVE, ZLMI_HEUR_NEARFRACDIVE, ZLMI_HEUR_UPDIVE,
                       ZLMI_HEUR_VECLENDIVE, ZLMI_HEUR_FEASPUMP, ZLMI_HEUR_RENS, ZLMI_HEUR_RINS,
                       ZLMI_HEUR_CROSSOVER, ZLMI_HEUR_OPTFACE})
      work += st->h[id].work;
  return work;
}

double ZLMI_heur_budgetleft(const ZLMI_zlmi *o)
{
  const ZLMI_prob &p = o->prob;
  if (!p.nonlinear()) return std::numeric_limits<double>::infinity();
  const int64_t root = o->stats.rootrelaxwork;
  if (root <= 0) return 0.0;
  const int64_t now = ZLMI_heur_relaxwork(o);
  int64_t spent = 0;
  if (const ZLMI_heurstate *st = o->heur.get()) {
    spent = st->spentwork;
    if (st->runstartwork >= 0) spent += now - st->runstartwork;
  }
  const double search = static_cast<double>(std::max<int64_t>(0, now - spent));
  return static_cast<double>(10 * root) + o->s.heur_work_fraction * search -
         static_cast<double>(spent);
}

double ZLMI_heur_timeleft(const ZLMI_zlmi *o)
{
  if (o->s.timelimit < 0) return -1.0;
  return std::max(0.0, o->s.timelimit - zlmi_elapsed(o));
}

bool ZLMI_heur_timeout(const ZLMI_zlmi *o) { return ZLMI_heur_spent(o, 0); }

bool ZLMI_heur_spent(const ZLMI_zlmi *o, int64_t pending)
{
  return (o->s.timelimit >= 0 && zlmi_elapsed(o) >= o->s.timelimit) ||
         ZLMI_heur_budgetleft(o) <= static_cast<double>(pending);
}

bool ZLMI_heur_applies(const ZLMI_zlmi *o)
{
  const ZLMI_prob &p = o->prob;
  return !p.quadcon && !p.conic && p.numint() > 0;
}

int32_t ZLMI_heur_offer(ZLMI_zlmi *o, int32_t id, const std::vector<double> &x, bool *accepted)
{
  if (accepted) *accepted = false;
  const ZLMI_prob &p = o->prob;
  if (p.nonlinear()) {
    // FNV-1a over the rounded integer values.
    uint64_t hash = 1469598103934665603ull;
    for (int32_t j = 0; j < p.numvar && j < static_cast<int32_t>(x.size()); ++j) {
      if (!p.isint[j]) continue;
      const double v = std::nearbyint(x[j]) + 0.0;
      uint64_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      hash = (hash ^ bits) * 1099511628211ull;
    }
    if (!ZLMI_heur_state(o).offered.insert(hash).second) return ZLMI_RES_OK;
  }
  bool ok = false;
  const bool first = !o->hasinc;
  const double t = zlmi_elapsed(o);
  const int32_t r = zlmi_offersolution(o, x, &ok, ZLMI_heur_timeleft(o));
  if (accepted) *accepted = ok;
  if (ok) {
    ZLMI_heur &h = ZLMI_heur_state(o).h[id];
    ++h.nsols;
    if (h.firsttime < 0) h.firsttime = first ? o->stats.firstsoltime : t;
    std::vector<std::vector<double>> &pool = ZLMI_heur_state(o).pool;
    pool.insert(pool.begin(), o->incx);
    if (pool.size() > 10) pool.pop_back();
  }
  return r;
}

int32_t zlmi_run_pre_root_heuristics(ZLMI_zlmi *o)
{
  if (o->s.heuristiclevel < 1 || !ZLMI_heur_applies(o)) return ZLMI_RES_OK;
  try {
    if (int32_t r =
            ZLMI_heur_run(o, ZLMI_HEUR_TRIVIAL, false, [&] { return ZLMI_heur_trivial(o); }))
      return r;
    if (int32_t r =
            ZLMI_heur_run(o, ZLMI_HEUR_SHIFTPROP, false, [&] { return ZLMI_heur_shiftprop(o); }))
      return r;
    if (int32_t r = ZLMI_heur_run(o, ZLMI_HEUR_FEASLS, false, [&] { return ZLMI_heur_feasls(o); }))
      return r;
    return ZLMI_auxprob_preroot(o);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

int32_t ZLMI_heur_root(ZLMI_zlmi *o)
{
  if (o->s.heuristiclevel < 1) return ZLMI_RES_OK;
  if (!ZLMI_heur_applies(o)) return ZLMI_heur_completionsonly(o);
  try {
    ZLMI_heurstate &st = ZLMI_heur_state(o);
    st.optfaceagain = true;
    // A search's root may follow a presolve that changed the variables.
    st.offered.clear();
    // The root round has ended: its work enters the budget's totals.
    ZLMI_heur_endround(o);
    const bool relaxed = o->rootsol.status == ZLMI_RELAX_OPTIMAL &&
                         static_cast<int32_t>(o->rootsol.x.size()) == o->prob.numvar;
    if (o->s.heuristiclevel >= 2 && relaxed) {
      const std::vector<double> x(o->rootsol.x);
      if (int32_t r = ZLMI_heur_run(o, ZLMI_HEUR_RELAXTRIAL, false,
                                    [&] { return ZLMI_heur_relaxtrial(o, x); }))
        return r;
      if (int32_t r = rundives(o, o->glb, o->gub, x)) return r;
      if (st.pump->runs < o->s.feaspump_max_runs && !o->hasinc)
        if (int32_t r =
                ZLMI_heur_run(o, ZLMI_HEUR_FEASPUMP, false, [&] { return ZLMI_heur_feaspump(o); }))
          return r;
    }
    if (relaxed)
      if (int32_t r = ZLMI_heur_run(o, ZLMI_HEUR_RENS, false, [&] { return ZLMI_rens_run(o); }))
        return r;
    if (int32_t r = ZLMI_heur_run(o, ZLMI_HEUR_RINS, false,
                                  [&] { return ZLMI_rins_run(ZLMI_heur_state(o).rins, o); }))
      return r;
    return ZLMI_heur_run(o, ZLMI_HEUR_CROSSOVER, false, [&] { return ZLMI_crossover_run(o); });
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

int32_t ZLMI_heur_completionsonly(ZLMI_zlmi *o)
{
  if (o->prob.numint() == 0) return ZLMI_RES_OK;
  try {
    // As at every root: the variables may be those of a new presolve.
    ZLMI_heur_state(o).offered.clear();
    ZLMI_heur_endround(o);
    if (o->s.heuristiclevel >= 2 && o->rootsol.status == ZLMI_RELAX_OPTIMAL &&
        static_cast<int32_t>(o->rootsol.x.size()) == o->prob.numvar) {
      const std::vector<double> x(o->rootsol.x);
      if (int32_t r = ZLMI_heur_run(o, ZLMI_HEUR_RELAXTRIAL, false,
                                    [&] { return ZLMI_heur_relaxtrial(o, x); }))
        return r;
    }
    return ZLMI_heur_run(o, ZLMI_HEUR_TRIVIAL, false, [&] { return ZLMI_heur_trivial(o); });
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

int32_t ZLMI_heur_node(ZLMI_zlmi *o, const double *lb, const double *ub, const ZLMI_relaxsol &sol,
                       int32_t depth)
{
  return ZLMI_heur_node(o, 0, lb, ub, sol, depth);
}

int32_t ZLMI_heur_node(ZLMI_zlmi *o, int32_t job, const double *lb, const double *ub,
                       const ZLMI_relaxsol &sol, int32_t depth)
{
  if (o->s.heuristiclevel < 1 || !ZLMI_heur_applies(o)) return ZLMI_RES_OK;
  try {
    ZLMI_heurstate &st = ZLMI_heur_state(o);
    // The node becomes the job's current one: the roundings run at it now
    // (they read only the point, polished at the root), a budget dive
    // from it after the round.
    ZLMI_heurjob &jb = ZLMI_heur_job(o, job);
    ZLMI_heurjob_setnode(jb, lb, ub, sol.x, depth, sol.hasbasis ? &sol.basis : nullptr);
    // On nonlinear relaxations every point a rounding offers costs a
    // relaxation solve, and the roundings run at the root only (QAFIRO with
    // twelve integers, presolve off: after its first solution "shift"
    // offered a point at 75 nodes, none better, and the search solved 331
    // relaxations instead of 250).
    if (!o->prob.nonlinear() || depth == 0)
      if (int32_t r = ZLMI_heur_runroundings(o, job)) return r;
    st.nodex = sol.x;
    st.noderedcost = sol.redcost;
    if (o->s.heuristiclevel < 3) jb.done = true;
    return ZLMI_RES_OK;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

int32_t ZLMI_heur_round(ZLMI_zlmi *o)
{
  if (o->s.heuristiclevel < 1 || !ZLMI_heur_applies(o)) return ZLMI_RES_OK;
  try {
    ZLMI_heurstate &st = ZLMI_heur_state(o);
    ++st.rounds;
    ZLMI_heur_refreshsucc(&st);
    if (o->s.heuristiclevel >= 3)
      if (int32_t r = budgetdives(o)) return r;
    ZLMI_heur_endround(o);
    if (st.optfaceagain)
      if (int32_t r = ZLMI_heur_bab_round(o, &st.optfaceagain)) return r;
    return ZLMI_heur_run(o, ZLMI_HEUR_RINS, false,
                         [&] { return ZLMI_rins_run(ZLMI_heur_state(o).rins, o); });
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

void ZLMI_heur_printstats(const ZLMI_zlmi *o)
{
  std::fprintf(stderr, "heur first incumbent at %.3f\n", o->stats.firstsoltime);
  if (!o->heur) return;
  for (const ZLMI_heur &h : o->heur->h)
    std::fprintf(stderr,
                 "heur %-26s runs %8" PRId64 " succ %6" PRId64 " sols %6" PRId64 " work %10" PRId64
                 " time %9.3f first %9.3f\n",
                 h.name, h.nruns, h.nsucc, h.nsols, h.work, h.seconds, h.firsttime);
}
