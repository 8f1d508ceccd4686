// Decomposition into independent blocks: the component search, the blocks'
// tasks and optimizers, the small blocks solved in presolve and the
// decomposed solve in rounds of branch quotas with the merge of the blocks'
// statistics, bounds and solutions into the parent after every round.
#include "cmio/include/decomp.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "cmio/include/mioopt.h"
#include "cmio/include/miores.h"
#include "cmio/include/submip.h"
#include "cpub/cotton.h"
#include "zolma.h"
#include "zolma/zolmaparam.h"
#include "zolma/zolmatask.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double smallshare = 5.0;  // percent of the row nonzeros
constexpr int32_t smallints = 50;
constexpr int64_t presolvebranches = 15;
constexpr double improvetol = 1e-6;

int32_t res(int32_t r) { return ZLMI_res_from_taskres(r, __FILE__, __LINE__); }

bool issmall(const ZLMI_block &b) { return b.share < smallshare && b.nints <= smallints; }

int32_t boundkey(double lo, double up)
{
  if (std::isfinite(lo) && std::isfinite(up)) return lo == up ? ZLM_BK_FX : ZLM_BK_RA;
  return std::isfinite(lo) ? ZLM_BK_LO : std::isfinite(up) ? ZLM_BK_UP : ZLM_BK_FR;
}

// The settings of a block: the parent's derived settings, without limits,
// objective cuts, debug switches or decomposition, the parent's time left,
// and a share of the parent's threads.
ZLMI_settings blocksettings(const ZLMI_zlmi *o, int32_t numblocks)
{
  const ZLMI_settings defaults =
      ZLMI_settings_create(o->s.seed, 1, o->s.conicouterapprox, o->s.branchdir, o->s.nodeselection);
  ZLMI_settings s = o->s;
  s.maxsols = -1;
  s.maxbranches = -1;
  s.maxrelaxs = -1;
  s.timelimit = o->s.timelimit < 0 ? -1.0 : std::max(0.0, o->s.timelimit - zlmi_elapsed(o));
  s.upperobjcut = defaults.upperobjcut;
  s.lowerobjcut = defaults.lowerobjcut;
  s.constructsol = false;
  s.blocklevel = 0;
  s.debugtext.clear();
  s.debugswitches.clear();
  s.dump_log = s.dump_prob = s.dumppresolve = false;
  const bool lean = zolmaparam_getint(&o->task->param, ZLM_IPAR_MIO_MEMORY_EMPHASIS_LEVEL) > 0;
  s.numthreads = lean ? 1 : std::max(1, o->s.numthreads / std::max(1, numblocks));
  return s;
}

// The block's task: its variables with the global bounds, objective and
// types of the parent's, and its rows with the fixed variables' terms
// moved into the sides.
int32_t maketask(const ZLMI_zlmi *o, const std::vector<int32_t> &vars,
                 const std::vector<int32_t> &rows, const std::vector<int32_t> &local,
                 zlmtaskt **out)
{
  const ZLMI_prob &p = o->prob;
  const int32_t n = static_cast<int32_t>(vars.size()), m = static_cast<int32_t>(rows.size());
  zlmtaskt *t = nullptr;
  if (int32_t r = res(ZLM_maketask(o->task->env, m, n, &t))) return r;
  *out = t;
  if (int32_t r = res(zolmaparam_copy(&t->param, &o->task->param))) return r;
  t->cotton = o->task->cotton;  // borrowed
  if (int32_t r = res(ZLM_putintparam(t, ZLM_IPAR_MIO_INDEPENDENT_BLOCK_LEVEL, 0))) return r;
  if (int32_t r = res(ZLM_putintparam(t, ZLM_IPAR_LOG, 0))) return r;
  if (int32_t r = res(ZLM_appendvars(t, n))) return r;
  std::vector<int32_t> sub(n), bk(n), types(n);
  std::vector<double> c(n), bl(n), bu(n);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = vars[i];
    sub[i] = i;
    c[i] = p.c[j];
    bl[i] = o->glb[j];
    bu[i] = o->gub[j];
    bk[i] = boundkey(bl[i], bu[i]);
    types[i] = p.isint[j] ? ZLM_VAR_TYPE_INT : ZLM_VAR_TYPE_CONT;
  }
  if (n > 0) {
    if (int32_t r = res(ZLM_putclist(t, n, sub.data(), c.data()))) return r;
    if (int32_t r = res(ZLM_putvarboundslice(t, 0, n, bk.data(), bl.data(), bu.data()))) return r;
    if (int32_t r = res(ZLM_putvartypelist(t, n, sub.data(), types.data()))) return r;
  }
  if (m == 0) return ZLMI_RES_OK;
  if (int32_t r = res(ZLM_appendcons(t, m))) return r;
  std::vector<int32_t> ck(m), ind;
  std::vector<double> cl(m), cu(m), val;
  for (int32_t k = 0; k < m; ++k) {
    const int32_t i = rows[k];
    ind.clear();
    val.clear();
    double fixed = 0.0;
    for (int64_t e = p.rowbeg[i]; e < p.rowbeg[i + 1]; ++e) {
      const int32_t j = p.rowind[e];
      if (local[j] >= 0) {
        ind.push_back(local[j]);
        val.push_back(p.rowval[e]);
      } else {
        fixed += p.rowval[e] * o->glb[j];
      }
    }
    if (int32_t r =
            res(ZLM_putarow(t, k, static_cast<int32_t>(ind.size()), ind.data(), val.data())))
      return r;
    cl[k] = std::isfinite(p.rlo[i]) ? p.rlo[i] - fixed : p.rlo[i];
    cu[k] = std::isfinite(p.rup[i]) ? p.rup[i] - fixed : p.rup[i];
    ck[k] = boundkey(cl[k], cu[k]);
  }
  return res(ZLM_putconboundslice(t, 0, m, ck.data(), cl.data(), cu.data()));
}

// A block of the variables vars (in the parent's order) and the rows rows
// is appended to the held ones; local is scratch space of the parent's
// size, all -1 on entry and return.
int32_t ZLMI_decomp_addblock(ZLMI_decomp *d, const ZLMI_zlmi *o, std::vector<int32_t> vars,
                             const std::vector<int32_t> &rows, int32_t nints, double share,
                             int32_t numblocks, std::vector<int32_t> *local)
{
  auto b = std::make_unique<ZLMI_block>();
  b->id = d->nextid++;
  b->nvars = static_cast<int32_t>(vars.size());
  b->nints = nints;
  b->nrows = static_cast<int32_t>(rows.size());
  b->share = share;
  b->settings = blocksettings(o, numblocks);
  for (int32_t i = 0; i < b->nvars; ++i) (*local)[vars[i]] = i;
  const int32_t r = maketask(o, vars, rows, *local, &b->task);
  for (int32_t j : vars) (*local)[j] = -1;
  if (r) return r;
  b->varmap = std::move(vars);
  d->blocks.push_back(std::move(b));
  return ZLMI_RES_OK;
}

// Takes the sub-optimizer's bound and, when it has a new incumbent, its
// solution over the block's variables.
void ZLMI_block_onprogress(ZLMI_block *b)
{
  const ZLMI_zlmi *s = b->submip.get();
  if (!s) return;
  double bound = 0.0;
  if (zlmi_getbestbound(s, &bound)) b->bound = bound;
  if (s->hasinc && s->incversion != b->seen) {
    b->seen = s->incversion;
    b->best = s->incx;
    ZLMI_presolve_expand(s->presolved.stack, b->best.data());
  }
}

// One run of a block: its presolve and root with a quota of 0 branches at
// the first run, else the search resumed for at most quota branches (-1:
// no quota). A used-up quota leaves the result 0. Failures are returned;
// the block's termination is kept in its result.
int32_t runblock(ZLMI_block *b, int64_t quota)
{
  ZLMI_zlmi *s = b->submip.get();
  const bool first = s == nullptr;
  if (first) {
    ZLMI_prob prob;
    if (int32_t r = miomain_buildfromtask(b->task, &prob)) return r;
    if (int32_t r = zlmi_create(b->task, b->settings, std::move(prob), &b->submip)) return r;
    s = b->submip.get();
  }
  s->s.maxbranches = quota < 0 ? b->settings.maxbranches : s->stats.branches + quota;
  int32_t r = ZLMI_submip_solve(nullptr, s, nullptr, {}, nullptr, false, true);
  if (r == ZLMI_RES_TRM_MIO_MAX_BRANCHS && quota >= 0) r = ZLMI_RES_OK;
  b->result = r;
  ZLMI_block_onprogress(b);
  return r == ZLMI_RES_ERR_SPACE ? r : ZLMI_RES_OK;
}

struct runitem {
  ZLMI_block *block;
  int64_t quota;
  int32_t res = ZLMI_RES_OK;
};

void runone(int32_t i, void *user)
{
  runitem &it = (*static_cast<std::vector<runitem> *>(user))[i];
  try {
    it.res = runblock(it.block, it.quota);
  } catch (const std::bad_alloc &) {
    it.res = ZLMI_RES_ERR_SPACE;
  } catch (...) {
    it.res = ZLMI_RES_ERR_MIO_INTERNAL;
  }
}

// Runs the items side by side on the parent's parallel-loop context; the
// first failure.
int32_t runround(ZLMI_zlmi *o, std::vector<runitem> *items)
{
  const int32_t n = static_cast<int32_t>(items->size());
  const int32_t c = cotton_for32(o->cotton, 1, 0, n, 1, runone, items);
  if (c == COTTON_ERR_SPACE) return ZLMI_RES_ERR_SPACE;
  if (c != COTTON_OK) return ZLMI_RES_ERR_MIO_INTERNAL;
  for (const runitem &it : *items)
    if (it.res) return it.res;
  return ZLMI_RES_OK;
}

}  // namespace

void ZLMI_block_syncstats(ZLMI_block *b, ZLMI_zlmi *o)
{
  const ZLMI_zlmi *s = b->submip.get();
  if (!s) return;
  const ZLMI_stats &st = s->stats;
  zlmi_stats_merge(st, &b->merged, &o->stats);
  o->stats.depth = std::max(o->stats.depth, st.depth);
}

namespace {

// Forgets a block's sub-optimizer, so that a later run starts it anew.
void resetblock(ZLMI_block *b)
{
  b->submip.reset();
  b->merged = ZLMI_stats{};
  b->best.clear();
  b->seen = 0;
  b->bound = -inf;
  b->result = ZLMI_RES_OK;
}

bool solved(int32_t result)
{
  return result == ZLMI_RES_TRM_MIO_REL_GAP || result == ZLMI_RES_TRM_MIO_ABS_GAP;
}

bool infeasible(int32_t result)
{
  return result == ZLMI_RES_TRM_MIO_INFEAS || result == ZLMI_RES_TRM_MIO_INFEAS_OR_UNBOUNDED;
}

// Whether the parent's gap tolerances hold between its incumbent and a
// bound.
bool meetsgap(const ZLMI_zlmi *o, double bound)
{
  if (!o->hasinc || !std::isfinite(bound)) return false;
  const double g = std::max(0.0, o->incobj - bound);
  return g <= o->s.absgaptol ||
         g / std::max(std::fabs(o->incobj), o->s.relgapconst) <= o->s.relgaptol;
}

// Writes a block's solution into the parent's point x, while complete:
// with compare set and an incumbent, only when it improves the parent's
// objective over the incumbent's values of the block's variables. A block
// without a solution leaves the point incomplete unless the incumbent
// fills in.
void ZLMI_block_mergesol(const ZLMI_block &b, const ZLMI_zlmi *o, std::vector<double> *x,
                         bool compare, bool *complete)
{
  if (!*complete) return;
  if (b.best.empty()) {
    *complete = o->hasinc;
    return;
  }
  if (compare && o->hasinc) {
    double delta = 0.0;
    for (int32_t i = 0; i < b.nvars; ++i) {
      const int32_t j = b.varmap[i];
      delta += o->prob.c[j] * (b.best[i] - o->incx[j]);
    }
    if (delta >= -improvetol) return;
  }
  for (int32_t i = 0; i < b.nvars; ++i) (*x)[b.varmap[i]] = b.best[i];
}

// The state of the decomposed solve after a round's merge.
struct mergestate {
  bool finished = true;  // every block solved
  bool failed = false;   // a block ended without a proof (numerical trouble, a stop)
  bool timeout = false;
  int32_t infeasible = ZLMI_RES_OK;  // the infeasibility a block proved
  double bound = -inf;               // the parent's bound from the blocks
};

// Merges every block into the parent: statistics, the sum of the bounds,
// and the combined solution, offered to the parent when every block
// contributes (finished blocks always, running ones where they improve on
// the incumbent).
int32_t ZLMI_decomp_mergeround(ZLMI_decomp *d, ZLMI_zlmi *o, mergestate *st)
{
  *st = mergestate{};
  std::vector<double> x = o->hasinc ? o->incx : o->glb;
  bool complete = true, allfinite = true;
  double sum = d->constant;
  for (auto &bp : d->blocks) {
    ZLMI_block *b = bp.get();
    ZLMI_block_syncstats(b, o);
    const int32_t r = b->result;
    if (infeasible(r)) st->infeasible = r;
    if (r == ZLMI_RES_TRM_MAX_TIME) st->timeout = true;
    if (!solved(r)) st->finished = false;
    if (r != ZLMI_RES_OK && !solved(r) && !infeasible(r) && r != ZLMI_RES_TRM_MAX_TIME)
      st->failed = true;
    if (std::isfinite(b->bound))
      sum += b->bound;
    else
      allfinite = false;
    ZLMI_block_mergesol(*b, o, &x, !solved(r), &complete);
  }
  if (allfinite) st->bound = sum;
  if (complete && st->infeasible == ZLMI_RES_OK) {
    bool accepted = false;
    if (int32_t r = zlmi_offersolution(o, x, &accepted)) return r;
  }
  return ZLMI_RES_OK;
}

// Keeps the parent's placeholder node at the bound; before the parent's
// search has made its root, the placeholder stands for it.
void setplaceholder(ZLMI_zlmi *o, double bound)
{
  ZLMI_nodestore_clear(&o->store);
  auto node = std::make_unique<ZLMI_node>();
  node->id = zlmi_newnodeid(o, 0);
  node->bound = bound;
  node->estimate = bound;
  ZLMI_nodestore_push(&o->store, std::move(node));
  o->rootpending = false;
}

// While the blocks stand for the whole problem the parent's open nodes (those
// its root left) are set aside, and one placeholder node holds the best bound
// known: the smallest of their bounds, or the blocks' sum when larger. Its
// termination test then judges gaps and limits as in its own search, and
// the nodes come back when the decomposed solve cannot prove the outcome.
struct standin {
  std::vector<std::unique_ptr<ZLMI_node>> saved;
  double ownbound = -inf;  // the smallest bound of the saved nodes

  explicit standin(ZLMI_zlmi *o)
  {
    if (ZLMI_nodestore_count(&o->store) > 0) ownbound = ZLMI_nodestore_minbound(&o->store);
    std::vector<int64_t> ids;
    for (const auto &[id, node] : o->store.nodes) ids.push_back(id);
    for (int64_t id : ids) saved.push_back(ZLMI_nodestore_take(&o->store, id));
    setplaceholder(o, ownbound);
  }
  // Raises the placeholder to the blocks' bound when that improves it.
  void raise(ZLMI_zlmi *o, double blocksbound) const
  {
    const double b = std::max(ownbound, blocksbound);
    if (b > ZLMI_nodestore_minbound(&o->store) + improvetol) setplaceholder(o, b);
  }
  // The parent's own search goes on from its saved nodes.
  void restore(ZLMI_zlmi *o)
  {
    ZLMI_nodestore_clear(&o->store);
    for (auto &node : saved) ZLMI_nodestore_push(&o->store, std::move(node));
    saved.clear();
  }
};

// The last unfinished block solved alone: the bound of the other blocks
// (their sum and the constant), the combination of their solutions with
// the block's latest, and the parent's answer that stopped the block.
struct lastblock {
  ZLMI_zlmi *parent = nullptr;
  ZLMI_block *block = nullptr;
  const standin *stand = nullptr;
  double offset = 0.0;
  std::vector<double> combined;
  bool complete = true;  // every other block contributes to combined
  int64_t offered = 0;   // the block's incumbent version last offered
  int32_t stop = ZLMI_RES_OK;
};

// Called on every event of the last block's optimizer. At the end of each
// of its rounds the parent takes its statistics, the bound of the whole
// problem (the block's bound plus the others') and, when the block has a
// new solution, its combination with the others' through the checked
// offer; the parent's callback then hears of the round, and its answer or
// the parent's termination test decides whether the block goes on. Other
// events of the block (its restarts, its solutions as they come) stay
// with it.
int32_t ZLMI_block_onlastprogress(lastblock *c, int32_t event)
{
  ZLMI_block *b = c->block;
  ZLMI_zlmi *o = c->parent;
  ZLMI_block_syncstats(b, o);
  if (event != ZLMI_EVENT_PROGRESS) return ZLMI_RES_OK;
  ZLMI_block_onprogress(b);
  if (std::isfinite(b->bound)) c->stand->raise(o, c->offset + b->bound);
  if (c->complete && !b->best.empty() && b->seen != c->offered) {
    c->offered = b->seen;
    for (int32_t i = 0; i < b->nvars; ++i) c->combined[b->varmap[i]] = b->best[i];
    bool accepted = false;
    if (int32_t r = zlmi_offersolution(o, c->combined, &accepted)) return c->stop = r;
  }
  if (int32_t r = zlmi_event(o, ZLMI_EVENT_PROGRESS)) return c->stop = r;
  return c->stop = zlmi_check_termination(o);
}

// Solves the last unfinished block b alone to its end (within the parent's
// branch budget), every other block being finished and solved. *stop
// receives the parent's answer that ended it, 0 when the block ended on its
// own (its result then tells how). Failures are returned.
int32_t ZLMI_block_solvelast(ZLMI_decomp *d, ZLMI_zlmi *o, ZLMI_block *b, const standin &stand,
                             int32_t *stop)
{
  lastblock c;
  c.parent = o;
  c.block = b;
  c.stand = &stand;
  c.offset = d->constant;
  c.combined = o->hasinc ? o->incx : o->glb;
  c.offered = b->seen;
  for (const auto &other : d->blocks) {
    if (other.get() == b) continue;
    c.offset += other->bound;
    if (other->best.empty())
      c.complete = c.complete && o->hasinc;
    else
      for (int32_t i = 0; i < other->nvars; ++i) c.combined[other->varmap[i]] = other->best[i];
  }
  const int64_t quota =
      o->s.maxbranches == -1 ? -1 : std::max<int64_t>(0, o->s.maxbranches - o->stats.branches);
  // The callback lives as long as this call, also when a failure throws.
  struct unhook {
    ZLMI_zlmi *s;
    ~unhook() { s->callback = nullptr; }
  } hook{b->submip.get()};
  hook.s->callback = [&c](int32_t event) { return ZLMI_block_onlastprogress(&c, event); };
  const int32_t r = runblock(b, quota);
  *stop = c.stop != ZLMI_RES_OK && b->result == c.stop ? c.stop : ZLMI_RES_OK;
  return r;
}

}  // namespace

ZLMI_block::~ZLMI_block()
{
  submip.reset();
  if (task) {
    task->cotton = nullptr;  // borrowed from the parent's task
    ZLM_deletetask(&task);
  }
}

int32_t ZLMI_decomp_create(ZLMI_decomp **out)
{
  *out = new (std::nothrow) ZLMI_decomp;
  return *out ? ZLMI_RES_OK : ZLMI_RES_ERR_SPACE;
}

void ZLMI_decomp_free(ZLMI_decomp **d)
{
  delete *d;
  *d = nullptr;
}

int64_t ZLMI_decomp_quota(int64_t base, int32_t held, int32_t blockvars, int32_t totalvars)
{
  const double f =
      std::clamp(totalvars > 0 ? static_cast<double>(blockvars) / totalvars : 0.0, 0.1, 0.9);
  const double q = std::floor(static_cast<double>(base) * (1.0 - f) / std::max(1, held - 1) + 0.5);
  return std::max<int64_t>(1, static_cast<int64_t>(q));
}

int32_t ZLMI_decomp_find(ZLMI_decomp *d, ZLMI_zlmi *o)
{
  d->blocks.clear();
  d->found = d->presolved = 0;
  const ZLMI_prob &p = o->prob;
  if (p.nonlinear()) return ZLMI_RES_OK;
  const int32_t n = p.numvar, m = p.numcon;
  auto isfree = [&](int32_t j) { return o->glb[j] < o->gub[j]; };
  // Rows a restart made from cuts link nothing: as cuts they cut off no
  // solution better than the incumbent, so the blocks may do without them
  // (the parent's checked offer still judges every combined solution on
  // them).
  auto derived = [&](int32_t i) {
    return static_cast<size_t>(i) < o->rowderived.size() && o->rowderived[i];
  };
  // Columns over the free variables and the problem's own rows.
  std::vector<int64_t> colbeg(n + 1, 0);
  for (int32_t i = 0; i < m; ++i)
    if (!derived(i))
      for (int64_t e = p.rowbeg[i]; e < p.rowbeg[i + 1]; ++e)
        if (isfree(p.rowind[e])) ++colbeg[p.rowind[e] + 1];
  for (int32_t j = 0; j < n; ++j) colbeg[j + 1] += colbeg[j];
  std::vector<int32_t> colrow(colbeg[n]);
  {
    std::vector<int64_t> fill(colbeg.begin(), colbeg.end() - 1);
    for (int32_t i = 0; i < m; ++i)
      if (!derived(i))
        for (int64_t e = p.rowbeg[i]; e < p.rowbeg[i + 1]; ++e)
          if (isfree(p.rowind[e])) colrow[fill[p.rowind[e]]++] = i;
  }
  // Breadth-first search from each free variable not yet in a component.
  struct counts {
    int32_t nvars = 0, nints = 0;
    int64_t nnz = 0;
  };
  std::vector<int32_t> varcomp(n, -1), rowcomp(m, -1), queue;
  std::vector<counts> comps;
  int64_t totalnnz = 0;
  // Puts variable j into component k unless it has one: counts it (and
  // whether it is integer) and queues it.
  auto ZLMI_decomp_assignvar = [&](int32_t j, int32_t k) {
    if (varcomp[j] >= 0) return;
    varcomp[j] = k;
    ++comps[k].nvars;
    comps[k].nints += p.isint[j] != 0;
    queue.push_back(j);
  };
  for (int32_t start = 0; start < n; ++start) {
    if (varcomp[start] >= 0 || !isfree(start)) continue;
    const int32_t k = static_cast<int32_t>(comps.size());
    comps.emplace_back();
    queue.clear();
    ZLMI_decomp_assignvar(start, k);
    for (size_t head = 0; head < queue.size(); ++head) {
      const int32_t j = queue[head];
      for (int64_t e = colbeg[j]; e < colbeg[j + 1]; ++e) {
        const int32_t i = colrow[e];
        if (rowcomp[i] >= 0) continue;
        rowcomp[i] = k;
        const int64_t len = p.rowbeg[i + 1] - p.rowbeg[i];
        comps[k].nnz += len;
        totalnnz += len;
        for (int64_t f = p.rowbeg[i]; f < p.rowbeg[i + 1]; ++f)
          if (isfree(p.rowind[f])) ZLMI_decomp_assignvar(p.rowind[f], k);
      }
    }
  }
  const int32_t numcomp = static_cast<int32_t>(comps.size());
  d->found = static_cast<uint32_t>(numcomp);
  if (numcomp < 2 || o->s.blocklevel <= 0) return ZLMI_RES_OK;
  std::vector<std::vector<int32_t>> vars(numcomp), rows(numcomp);
  for (int32_t j = 0; j < n; ++j)
    if (varcomp[j] >= 0) vars[varcomp[j]].push_back(j);
  for (int32_t i = 0; i < m; ++i)
    if (rowcomp[i] >= 0) rows[rowcomp[i]].push_back(i);
  std::vector<int32_t> local(n, -1);
  std::vector<char> build(numcomp, 0);
  std::vector<double> shares(numcomp, 0.0);
  int32_t numblocks = 0;
  for (int32_t k = 0; k < numcomp; ++k) {
    if (totalnnz > 0)
      shares[k] = 100.0 * static_cast<double>(comps[k].nnz) / static_cast<double>(totalnnz);
    build[k] = o->s.blocklevel >= 2 || (shares[k] < smallshare && comps[k].nints <= smallints);
    numblocks += build[k];
  }
  for (int32_t k = 0; k < numcomp; ++k)
    if (build[k])
      if (int32_t r = ZLMI_decomp_addblock(d, o, std::move(vars[k]), rows[k], comps[k].nints,
                                           shares[k], numblocks, &local))
        return r;
  return ZLMI_RES_OK;
}

int32_t ZLMI_decomp_presolveblocks(ZLMI_decomp *d, ZLMI_zlmi *o)
{
  std::vector<runitem> items;
  for (auto &b : d->blocks) {
    if (!issmall(*b) || b->submip) continue;
    // A variable in no row takes the bound its cost points to (0 when it
    // has none, kept within the bounds) without a search.
    if (b->nrows == 0 && b->nvars == 1) {
      const int32_t j = b->varmap[0];
      const double c = o->prob.c[j];
      const double v = c > 0   ? o->glb[j]
                       : c < 0 ? o->gub[j]
                               : std::clamp(0.0, o->glb[j], o->gub[j]);
      if (std::isfinite(v)) {
        b->best.assign(1, v);
        b->result = ZLMI_RES_TRM_MIO_ABS_GAP;
        continue;
      }
    }
    // A block fixed for good must be optimal exactly, not within gaps.
    b->settings.absgaptol = 0.0;
    b->settings.relgaptol = 0.0;
    items.push_back({b.get(), presolvebranches});
  }
  if (int32_t r = runround(o, &items)) return r;
  std::vector<std::unique_ptr<ZLMI_block>> held;
  int32_t result = ZLMI_RES_OK;
  for (auto &bp : d->blocks) {
    ZLMI_block *b = bp.get();
    ZLMI_block_syncstats(b, o);
    const int32_t r = b->result;
    if (infeasible(r) || r == ZLMI_RES_TRM_MAX_TIME) {
      if (result == ZLMI_RES_OK) result = r;
    } else if (solved(r) && !b->best.empty()) {
      for (int32_t i = 0; i < b->nvars; ++i) {
        const int32_t j = b->varmap[i];
        double v = o->prob.isint[j] ? std::nearbyint(b->best[i]) : b->best[i];
        v = std::clamp(v, o->glb[j], o->gub[j]);
        o->glb[j] = o->gub[j] = v;
      }
      ++d->presolved;
      continue;
    } else if (r != ZLMI_RES_OK) {
      resetblock(b);
    }
    held.push_back(std::move(bp));
  }
  d->blocks = std::move(held);
  return result;
}

bool ZLMI_decomp_isdecomposed(const ZLMI_decomp *d)
{
  if (!d) return false;
  const size_t held = d->blocks.size();
  return held >= 2 && held + d->presolved == d->found;
}

int32_t ZLMI_decomp_getnumblocks(const ZLMI_decomp *d)
{
  return d ? static_cast<int32_t>(d->blocks.size()) : 0;
}

int32_t ZLMI_decomp_getnumpresolvedblocks(const ZLMI_decomp *d)
{
  return d ? static_cast<int32_t>(d->presolved) : 0;
}

namespace {

int32_t decompsolve(ZLMI_decomp *d, ZLMI_zlmi *o)
{
  const int32_t held = static_cast<int32_t>(d->blocks.size());
  d->bbblocks = held;
  if (int32_t r = zlmi_event(o, ZLMI_EVENT_DECOMP)) return r;
  // The variables outside the blocks are fixed; their objective is the
  // constant of the blocks' sum.
  std::vector<char> inblock(o->prob.numvar, 0);
  int32_t totalvars = 0;
  for (auto &b : d->blocks) {
    for (int32_t j : b->varmap) inblock[j] = 1;
    totalvars += b->nvars;
    b->settings.absgaptol = o->s.absgaptol / held;
    b->settings.relgaptol = o->s.relgaptol;
    if (b->submip) {
      b->submip->s.absgaptol = b->settings.absgaptol;
      b->submip->s.relgaptol = b->settings.relgaptol;
    }
  }
  d->constant = o->prob.cfix;
  for (int32_t j = 0; j < o->prob.numvar; ++j)
    if (!inblock[j]) d->constant += o->prob.c[j] * o->glb[j];
  standin stand(o);
  const int64_t base = o->s.logfreq;
  for (;;) {
    ZLMI_block *last = nullptr;
    int32_t running = 0;
    for (auto &b : d->blocks)
      if (b->result == ZLMI_RES_OK) {
        ++running;
        last = b.get();
      }
    if (running == 1 && last->submip) {
      // The hand-over: the last unfinished block runs alone to its end,
      // reporting to the parent after each of its rounds.
      int32_t stop = ZLMI_RES_OK;
      if (int32_t r = ZLMI_block_solvelast(d, o, last, stand, &stop)) return r;
      if (stop != ZLMI_RES_OK) return stop;
    } else {
      std::vector<runitem> items;
      for (auto &b : d->blocks) {
        if (b->result != ZLMI_RES_OK) continue;
        int64_t quota = 0;
        if (b->submip) {
          quota = ZLMI_decomp_quota(base, held, b->nvars, totalvars);
          if (o->s.maxbranches != -1)
            quota = std::min(quota, std::max<int64_t>(0, o->s.maxbranches - o->stats.branches));
          if (quota == 0) continue;
        }
        items.push_back({b.get(), quota});
      }
      if (int32_t r = runround(o, &items)) return r;
    }
    mergestate st;
    if (int32_t r = ZLMI_decomp_mergeround(d, o, &st)) return r;
    stand.raise(o, st.bound);
    // Infeasibility of a block is the parent's, unless the parent holds a
    // solution that says otherwise.
    if (st.infeasible != ZLMI_RES_OK) {
      if (o->hasinc) break;
      zlmi_clearnodes(o);
      return st.infeasible;
    }
    if (st.timeout) return ZLMI_RES_TRM_MAX_TIME;
    if (st.finished) {
      const double bound = std::max(stand.ownbound, st.bound);
      if (!meetsgap(o, bound)) break;
      zlmi_clearnodes(o);
      o->gapbound = std::min(o->gapbound, bound);
      return zlmi_check_termination(o);
    }
    if (st.failed) break;
    if (int32_t r = zlmi_event(o, ZLMI_EVENT_PROGRESS)) return r;
    if (int32_t r = zlmi_check_termination(o)) return r;
  }
  stand.restore(o);
  return ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_decomp_solve(ZLMI_decomp *d, ZLMI_zlmi *o)
{
  try {
    return decompsolve(d, o);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}
