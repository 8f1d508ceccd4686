// The neighbourhood sub-problem heuristics. Each fixes or narrows the
// integer variables of the problem around a reference point and solves
// what is left as a mixed-integer problem of its own, on a child task that
// is a clone of the optimized task, with a branch limit, no neighbourhood
// heuristics of its own, no cut rounds and a single thread. The child's
// integer solution is offered to the optimizer through the checked offer.
//
// - RENS, while no solution exists: the integer variables narrowed to the
//   floor and ceiling of their root relaxation values, largest reduced cost
//   first, up to 90 % of them fixed; solved when more than half of all
//   variables are fixed.
// - RINS, with an incumbent: integer variables fixed at the incumbent's
//   values, those where the relaxation of the best open node (solved again
//   from its basis, with its cuts) agrees best first, up to
//   an adaptive fraction that shrinks when the neighbourhood was solved or
//   infeasible and grows when the sub-problem stopped without improving.
//   It runs at the root, in the first ten rounds while it succeeds and then
//   every tenth round, while its relaxation iterations stay below a tenth
//   of the search's and it has failed fewer than three times in a row. The
//   sub-problem starts with the root cut rows and the node's cuts.
// - crossover, with at least two solutions: the incumbent and a random other
//   solution; integer variables are fixed at the incumbent's values except
//   where the two disagree and in a breadth-first neighbourhood of those
//   variables over the rows (up to a tenth of the integer variables), up
//   to 90 % of them; solved when more than half of all variables are fixed.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "cmio/include/cut.h"
#include "cmio/include/cutgen.h"
#include "cmio/include/heurimpl.h"
#include "cmio/include/miores.h"
#include "cmio/include/miotree.h"
#include "cmio/include/presolve.h"
#include "cmio/include/submip.h"
#include "zolma.h"
#include "zolma/zolmatask.h"

namespace {

int32_t res(int32_t r) { return ZLMI_res_from_taskres(r, __FILE__, __LINE__); }

int32_t putbounds(ZLMtask_t t, const std::vector<double> &lb, const std::vector<double> &ub)
{
  const int32_t n = static_cast<int32_t>(lb.size());
  std::vector<int32_t> bk(n);
  std::vector<double> bl(n), bu(n);
  for (int32_t j = 0; j < n; ++j) {
    const bool hl = std::isfinite(lb[j]), hu = std::isfinite(ub[j]);
    bl[j] = hl ? lb[j] : -std::numeric_limits<double>::infinity();
    bu[j] = hu ? ub[j] : std::numeric_limits<double>::infinity();
    bk[j] = hl && hu ? (lb[j] == ub[j] ? ZLM_BK_FX : ZLM_BK_RA)
            : hl     ? ZLM_BK_LO
            : hu     ? ZLM_BK_UP
                     : ZLM_BK_FR;
  }
  return res(ZLM_putvarboundslice(t, 0, n, bk.data(), bl.data(), bu.data()));
}

// Turns the cuts (a node's, ZLMI_zlmi_copynodecuts) into rows a x <= up
// appended to the sub-problem's task t: every cut holds for every integer
// solution, so the sub-problem's relaxation starts as tight as the node's.
int32_t zlmi_cuts_to_rows(ZLMtask_t t, const std::vector<const ZLMI_cut *> &cuts)
{
  if (cuts.empty()) return ZLMI_RES_OK;
  int32_t m = 0;
  if (int32_t r = res(ZLM_getnumcon(t, &m))) return r;
  if (int32_t r = res(ZLM_appendcons(t, static_cast<int32_t>(cuts.size())))) return r;
  for (const ZLMI_cut *c : cuts) {
    if (int32_t r = res(
            ZLM_putarow(t, m, static_cast<int32_t>(c->ind.size()), c->ind.data(), c->val.data())))
      return r;
    if (int32_t r = res(ZLM_putconbound(t, m, ZLM_BK_UP, -1e30, c->up))) return r;
    ++m;
  }
  return ZLMI_RES_OK;
}

// A task status key of a basis status (1 basic, 2 superbasic, 3 at lower,
// 4 at upper) and back; a key that tells nothing reads as other.
int32_t keyofstatus(int32_t sta)
{
  return sta == 1 ? ZLM_SK_BAS : sta == 2 ? ZLM_SK_SUPBAS : sta == 4 ? ZLM_SK_UPR : ZLM_SK_LOW;
}
int32_t statusofkey(int32_t key, int32_t other)
{
  switch (key) {
  case ZLM_SK_BAS: return 1;
  case ZLM_SK_SUPBAS: return 2;
  case ZLM_SK_UPR: return 4;
  case ZLM_SK_LOW:
  case ZLM_SK_FIX: return 3;
  default: return other;
  }
}

}  // namespace

namespace {

// The sub-problem of the prepared clone t solved by a nested optimizer on
// the parent's own entry: its progress callback hands each new solution of
// the sub-problem to the parent at once, adds the sub-problem's counters
// to the parent's and stops it on the parent's termination test. The best
// solution is offered for heuristic id once more at the end, so that the
// heuristic is credited with it.
int32_t nestedsolve(ZLMI_zlmi *o, int32_t id, ZLMtask_t t, ZLMI_subresult *out)
{
  try {
    ZLMI_settings s = ZLMI_settings_fromtask(t, 1, 1.0);
    ZLMI_prob prob;
    if (int32_t r = miomain_buildfromtask(t, &prob)) return r;
    std::unique_ptr<ZLMI_zlmi> sub;
    if (int32_t r = zlmi_create(t, s, std::move(prob), &sub)) return r;
    const int32_t r = ZLMI_submip_solve_for_heur(o, sub.get(), nullptr, {}, true);
    const ZLMI_stats &st = sub->stats;
    out->work = st.relaxiter + 20 * st.relaxs;
    out->branches = st.branches;
    if (r == ZLMI_RES_ERR_SPACE) return r;
    switch (r) {
    case ZLMI_RES_OK:
      out->res = sub->hasinc ? ZLMI_RES_TRM_MIO_REL_GAP : ZLMI_RES_TRM_MIO_INFEAS;
      break;
    case ZLMI_RES_TRM_MIO_REL_GAP:
    case ZLMI_RES_TRM_MIO_ABS_GAP:
    case ZLMI_RES_TRM_MIO_INFEAS:
    case ZLMI_RES_TRM_MAX_TIME:
    case ZLMI_RES_TRM_MIO_MAX_BRANCHS:
    case ZLMI_RES_TRM_MIO_MAX_RELAXS: out->res = r; break;
    default: out->res = ZLMI_RES_TRM_INTERNAL_STOP; break;
    }
    if (!sub->hasinc) return ZLMI_RES_OK;
    std::vector<double> x(sub->incx);
    ZLMI_presolve_expand(sub->presolved.stack, x.data());
    x.resize(static_cast<size_t>(o->prob.numvar), 0.0);
    out->found = true;
    return ZLMI_heur_offer(o, id, x);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

}  // namespace

int32_t ZLMI_heur_clonetask(const ZLMI_zlmi *o, ZLMtask_t *out)
{
  *out = nullptr;
  const ZLMI_prob &p = o->prob;
  childtask c;
  if (int32_t r = res(ZLM_clonetask(o->presolved.task ? o->presolved.task : o->task, &c.t)))
    return r;
  for (int32_t w : {ZLM_SOL_ITG, ZLM_SOL_BAS, ZLM_SOL_ITR})
    if (int32_t r = res(ZLM_deletesolution(c.t, w))) return r;
  if (int32_t r = res(ZLM_putobjsense(c.t, ZLM_OBJECTIVE_SENSE_MINIMIZE))) return r;
  if (p.numvar > 0)
    if (int32_t r = res(ZLM_putcslice(c.t, 0, p.numvar, p.c.data()))) return r;
  if (int32_t r = res(ZLM_putcfix(c.t, p.cfix))) return r;
  *out = c.t;
  c.t = nullptr;
  return ZLMI_RES_OK;
}

int32_t ZLMI_submip_putstart(const ZLMI_prob &p, const ZLMI_relaxbasis &basis, ZLMtask_t t)
{
  int32_t numcon = 0;
  if (int32_t r = res(ZLM_getnumcon(t, &numcon))) return r;
  ZLMI_probrelax rel;
  if (ZLMI_prob_loadbasissim(basis, p.numvar, &rel) != 0) return ZLMI_RES_OK;
  try {
    std::vector<int32_t> skx(static_cast<size_t>(p.numvar)), skc(static_cast<size_t>(numcon));
    for (int32_t j = 0; j < p.numvar; ++j) skx[j] = keyofstatus(rel.varsta[j]);
    // Rows beyond those of the basis start basic; so does a row whose
    // logical was basic.
    const int32_t known = std::min(numcon, static_cast<int32_t>(rel.consta.size()));
    for (int32_t i = 0; i < numcon; ++i)
      skc[i] = i < known ? keyofstatus(rel.consta[i]) : ZLM_SK_BAS;
    for (int32_t i : rel.logicalrows)
      if (i < numcon) skc[i] = ZLM_SK_BAS;
    if (int32_t r = res(ZLM_putskc(t, ZLM_SOL_BAS, skc.data()))) return r;
    return res(ZLM_putskx(t, ZLM_SOL_BAS, skx.data()));
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

int32_t ZLMI_heur_rootwarmstart(ZLMI_zlmi *o)
{
  const ZLMI_prob &p = o->prob;
  if (o->presolved.active || o->restart.count > 0 || o->stats.relaxs > 0 || !o->relax ||
      p.nonlinear() || ZLMI_relax_numaux(o->relax) != 0)
    return ZLMI_RES_OK;
  ZLMbooleant defined = 0;
  int32_t numvar = 0, numcon = 0;
  if (int32_t r = res(ZLM_solutiondef(o->task, ZLM_SOL_BAS, &defined))) return r;
  if (!defined) return ZLMI_RES_OK;
  if (int32_t r = res(ZLM_getnumvar(o->task, &numvar))) return r;
  if (int32_t r = res(ZLM_getnumcon(o->task, &numcon))) return r;
  if (numvar != p.numvar || numcon != p.numcon) return ZLMI_RES_OK;
  ZLMI_relaxbasis start;
  ZLMI_relaxsol sol;
  try {
    std::vector<int32_t> skx(static_cast<size_t>(numvar)), skc(static_cast<size_t>(numcon));
    if (int32_t r = res(ZLM_getskx(o->task, ZLM_SOL_BAS, skx.data()))) return r;
    if (int32_t r = res(ZLM_getskc(o->task, ZLM_SOL_BAS, skc.data()))) return r;
    ZLMI_probrelax rel;
    rel.varsta.resize(skx.size());
    rel.consta.resize(skc.size());
    for (size_t j = 0; j < skx.size(); ++j) rel.varsta[j] = statusofkey(skx[j], 3);
    for (size_t i = 0; i < skc.size(); ++i) rel.consta[i] = statusofkey(skc[i], 1);
    if (ZLMI_prob_putbasissim(rel, &start) != 0) return ZLMI_RES_ERR_SPACE;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  // The root's relaxation then starts from the basis this solve ends in.
  if (int32_t r = ZLMI_relax_solve_from(o->relax, o->glb.data(), o->gub.data(),
                                        ZLMI_heur_timeleft(o), &start, &sol))
    return r;
  ++o->stats.relaxs;
  o->stats.relaxiter += sol.iterations;
  o->stats.simplexiter += sol.simplexiterations;
  return ZLMI_RES_OK;
}

std::vector<const ZLMI_cut *> ZLMI_zlmi_copynodecuts(const ZLMI_zlmi *o, const ZLMI_node *node)
{
  std::vector<const ZLMI_cut *> cuts;
  if (o->cutgen) cuts.assign(o->cutgen->rows.cuts.begin(), o->cutgen->rows.cuts.end());
  if (node && node->cuts) cuts.insert(cuts.end(), node->cuts->cuts.begin(), node->cuts->cuts.end());
  return cuts;
}

bool ZLMI_node_applybounds(const ZLMI_node &node, std::vector<double> &lb, std::vector<double> &ub)
{
  for (const ZLMI_bndchg &ch : node.changes) {
    lb[ch.j] = std::max(lb[ch.j], ch.lo);
    ub[ch.j] = std::min(ub[ch.j], ch.up);
    if (lb[ch.j] > ub[ch.j]) return false;
  }
  return true;
}

int32_t ZLMI_rins_solvenode(ZLMI_zlmi *o, const ZLMI_node &node, ZLMI_relaxsol *sol)
{
  const ZLMI_prob &p = o->prob;
  std::vector<double> lb(o->glb), ub(o->gub);
  if (!ZLMI_node_applybounds(node, lb, ub)) return ZLMI_RES_OK;
  if (int32_t r = ZLMI_cutgen_loadnode(o, 0, node)) return r;
  ZLMI_relaxbasis start;
  if (node.basis &&
      ZLMI_nodebasis_torelax(*node.basis, p.numvar + ZLMI_relax_numaux(o->relax), &start))
    return ZLMI_RES_ERR_SPACE;
  return ZLMI_relax_solve_from(o->relax, lb.data(), ub.data(), ZLMI_heur_timeleft(o),
                               start.empty() ? nullptr : &start, sol);
}

int32_t ZLMI_rins_create(ZLMI_rins **out)
{
  try {
    *out = new ZLMI_rins;
  } catch (const std::bad_alloc &) {
    *out = nullptr;
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

void ZLMI_rins_free(ZLMI_rins **rins)
{
  if (!rins || !*rins) return;
  delete *rins;
  *rins = nullptr;
}

int32_t ZLMI_settings_forheur(const ZLMI_zlmi *o, int32_t id, ZLMtask_t t, int64_t nodes,
                              int32_t branchdir)
{
  const double left = ZLMI_heur_timeleft(o);
  const std::pair<int32_t, int32_t> ints[] = {
      {ZLM_IPAR_LOG, o->s.dump_log ? 10 : 0},
      {ZLM_IPAR_NUM_THREADS, 1},
      {ZLM_IPAR_MIO_MAX_NUM_BRANCHES, static_cast<int32_t>(std::min<int64_t>(nodes, INT32_MAX))},
      {ZLM_IPAR_MIO_RINS_MAX_NODES, 0},
      {ZLM_IPAR_MIO_RENS_MAX_NODES, 0},
      {ZLM_IPAR_MIO_CROSSOVER_MAX_NODES, 0},
      {ZLM_IPAR_MIO_OPT_FACE_MAX_NODES, -1},
      {ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 0},
      {ZLM_IPAR_MIO_CONSTRUCT_SOL, 0},
      {ZLM_IPAR_MIO_SYMMETRY_LEVEL, 0},
      {ZLM_IPAR_MIO_MAX_NUM_RESTARTS, 0},
      {ZLM_IPAR_MIO_MAX_NUM_SOLUTIONS, -1},
      {ZLM_IPAR_MIO_BRANCH_DIR, branchdir},
      {ZLM_IPAR_MIO_NODE_SELECTION, ZLM_MIO_NODE_SELECTION_FREE},
  };
  for (auto [k, v] : ints)
    if (int32_t r = res(ZLM_putintparam(t, k, v))) return r;
  // The neighbourhoods branch by pseudocosts; the optimal face keeps the
  // parent's choice.
  if (id != ZLMI_HEUR_OPTFACE)
    if (int32_t r =
            res(ZLM_putintparam(t, ZLM_IPAR_MIO_VAR_SELECTION, ZLM_MIO_VAR_SELECTION_PSEUDOCOST)))
      return r;
  for (int32_t k : {ZLM_DPAR_MIO_MAX_TIME, ZLM_DPAR_OPTIMIZER_MAX_TIME})
    if (int32_t r = res(ZLM_putdouparam(t, k, left))) return r;
  if (int32_t r = res(ZLM_putcallbackfunc(t, nullptr, nullptr))) return r;
  // The sub-problem keeps only the relaxations' log switch of the debug text.
  return res(ZLM_putstrparam(t, ZLM_SPAR_MIO_DEBUG_STRING, o->s.dump_log ? "dumplog" : ""));
}

int32_t ZLMI_submip_solve_for_heur(ZLMI_zlmi *o, int32_t id, const std::vector<double> &lb,
                                   const std::vector<double> &ub, int64_t nodes, int32_t branchdir,
                                   const std::function<int32_t(ZLMtask_t)> &prepare,
                                   ZLMI_subresult *out, const ZLMI_relaxbasis *start)
{
  childtask c;
  if (int32_t r = ZLMI_heur_clonetask(o, &c.t)) return r;
  if (int32_t r = ZLMI_settings_forheur(o, id, c.t, nodes, branchdir)) return r;
  if (int32_t r = putbounds(c.t, lb, ub)) return r;
  if (prepare)
    if (int32_t r = prepare(c.t)) return r;
  // The problem is presolved already; a start basis holds only for the
  // rows as they are.
  if (start && o->s.submip_warmstart && !start->empty()) {
    if (int32_t r = res(ZLM_putintparam(c.t, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF)))
      return r;
    if (int32_t r = ZLMI_submip_putstart(o->prob, *start, c.t)) return r;
  }
  if (ZLMI_settings_hasdebugswitch(o->s, "nestedsubmip")) return nestedsolve(o, id, c.t, out);
  ZLMrescodee trm = ZLM_RES_OK;
  const int32_t r = ZLM_optimizetrm(c.t, &trm);
  if (r == ZLM_RES_ERR_SPACE) return ZLMI_RES_ERR_SPACE;
  int32_t relaxs = 0, branches = 0;
  int64_t iters = 0, simplex = 0;
  ZLM_getintinf(c.t, ZLM_IINF_MIO_NUM_RELAX, &relaxs);
  ZLM_getintinf(c.t, ZLM_IINF_MIO_NUM_BRANCH, &branches);
  ZLM_getlintinf(c.t, ZLM_LIINF_MIO_INTPNT_ITER, &iters);
  ZLM_getlintinf(c.t, ZLM_LIINF_MIO_SIMPLEX_ITER, &simplex);
  out->work = iters + simplex + 20 * static_cast<int64_t>(relaxs);
  out->branches = branches;
  if (r != ZLM_RES_OK) {
    out->res = ZLMI_RES_TRM_INTERNAL_STOP;
    return ZLMI_RES_OK;
  }
  out->res = trm == ZLM_RES_TRM_MAX_TIME           ? ZLMI_RES_TRM_MAX_TIME
             : trm == ZLM_RES_TRM_MIO_NUM_BRANCHES ? ZLMI_RES_TRM_MIO_MAX_BRANCHS
             : trm == ZLM_RES_TRM_MIO_NUM_RELAXS   ? ZLMI_RES_TRM_MIO_MAX_RELAXS
             : trm != ZLM_RES_OK                   ? ZLMI_RES_TRM_INTERNAL_STOP
                                                   : ZLMI_RES_TRM_MIO_REL_GAP;
  ZLMbooleant defined = 0;
  if (ZLM_solutiondef(c.t, ZLM_SOL_ITG, &defined) != ZLM_RES_OK || !defined) return ZLMI_RES_OK;
  int32_t prosta = 0, solsta = 0;
  ZLM_getprosta(c.t, ZLM_SOL_ITG, &prosta);
  ZLM_getsolsta(c.t, ZLM_SOL_ITG, &solsta);
  if (trm == ZLM_RES_OK && prosta == ZLM_PRO_STA_PRIM_INFEAS) out->res = ZLMI_RES_TRM_MIO_INFEAS;
  if (solsta != ZLM_SOL_STA_INTEGER_OPTIMAL && solsta != ZLM_SOL_STA_PRIM_FEAS) return ZLMI_RES_OK;
  std::vector<double> x(o->prob.numvar);
  if (int32_t rr = res(ZLM_getxx(c.t, ZLM_SOL_ITG, x.data()))) return rr;
  out->found = true;
  return ZLMI_heur_offer(o, id, x);
}

namespace {

// The root relaxation's basis as a sub-problem's start; null without one.
const ZLMI_relaxbasis *rootstart(const ZLMI_zlmi *o)
{
  return o->rootsol.hasbasis ? &o->rootsol.basis : nullptr;
}

// The tie-breaking random key of a variable: one xorshift64* draw from a
// state made of the variable.
uint64_t randkey(uint64_t state) { return ZLMI_rand_next64(&state); }

}  // namespace

bool ZLMI_approxeq(double a, double b, double rel, double abs)
{
  return std::fabs(a - b) <= abs + rel * std::max(std::fabs(a), std::fabs(b));
}

bool ZLMI_rens_compare(const std::vector<double> &redcost, uint32_t seed, int32_t a, int32_t b)
{
  const double ca = redcost.empty() ? 0.0 : std::fabs(redcost[a]);
  const double cb = redcost.empty() ? 0.0 : std::fabs(redcost[b]);
  if (!ZLMI_approxeq(ca, cb, 1e-6, 1e-9)) return ca > cb;
  return randkey(uint64_t{seed} + static_cast<uint32_t>(static_cast<uint32_t>(a) + seed)) <
         randkey(uint64_t{seed} + static_cast<uint32_t>(static_cast<uint32_t>(b) + seed));
}

int64_t ZLMI_rens_fix(const ZLMI_zlmi *o, const std::vector<double> &x,
                      const std::vector<double> &redcost, std::vector<double> &lb,
                      std::vector<double> &ub)
{
  const ZLMI_prob &p = o->prob;
  std::vector<int32_t> order;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j]) order.push_back(j);
  const uint32_t seed = static_cast<uint32_t>(o->s.seed);
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return ZLMI_rens_compare(redcost, seed, a, b); });
  const double limit = 0.9 * static_cast<double>(order.size());
  int64_t k = 0;
  for (int32_t j : order) {
    if (lb[j] == ub[j]) continue;
    if (static_cast<double>(k) > limit) break;
    lb[j] = std::max(lb[j], std::floor(x[j] + 1e-5));
    ub[j] = std::min(ub[j], std::ceil(x[j] - 1e-5));
    if (lb[j] > ub[j]) lb[j] = ub[j] = std::clamp(std::round(x[j]), o->glb[j], o->gub[j]);
    if (lb[j] == ub[j]) ++k;
  }
  return k;
}

int32_t ZLMI_rens_run(ZLMI_zlmi *o)
{
  const ZLMI_prob &p = o->prob;
  if (o->hasinc || o->s.rensnodes <= 0 || o->rootsol.status != ZLMI_RELAX_OPTIMAL) {
    ZLMI_heur_state(o).declined = true;
    return ZLMI_RES_OK;
  }
  std::vector<double> lb(o->glb), ub(o->gub);
  ZLMI_rens_fix(o, o->rootsol.x, o->rootsol.redcost, lb, ub);
  int64_t fixed = 0;
  for (int32_t j = 0; j < p.numvar; ++j) fixed += lb[j] == ub[j];
  if (2 * fixed <= p.numvar) {
    ZLMI_heur_state(o).declined = true;
    return ZLMI_RES_OK;
  }
  const std::vector<const ZLMI_cut *> cuts = ZLMI_zlmi_copynodecuts(o, nullptr);
  ZLMI_subresult sub;
  const int32_t r = ZLMI_submip_solve_for_heur(
      o, ZLMI_HEUR_RENS, lb, ub, o->s.rensnodes, ZLM_BRANCH_DIR_UP,
      [&](ZLMtask_t t) { return zlmi_cuts_to_rows(t, cuts); }, &sub, rootstart(o));
  ZLMI_heur_state(o).h[ZLMI_HEUR_RENS].work += sub.work;
  return r;
}

bool ZLMI_rins_compare(const ZLMI_zlmi *o, const std::vector<double> &x,
                       const std::vector<double> &redcost, int32_t a, int32_t b)
{
  const double tol = o->s.feastol;
  const double da = std::fabs(x[a] - o->incx[a]), db = std::fabs(x[b] - o->incx[b]);
  if (std::fabs(da - db) > tol) return da < db;
  auto score = [&](int32_t j, double dist) {
    const double s = redcost.empty() ? 0.0 : std::fabs(redcost[j]);
    return dist > tol ? -s : s;
  };
  const double sa = score(a, da), sb = score(b, db);
  if (!ZLMI_approxeq(sa, sb, 1e-6, 1e-9)) return sa > sb;
  const uint64_t salt = static_cast<uint64_t>(o->stats.solvednodes);
  const uint32_t seed = static_cast<uint32_t>(o->s.seed);
  return randkey(salt + static_cast<uint32_t>(static_cast<uint32_t>(a) + seed)) <
         randkey(salt + static_cast<uint32_t>(static_cast<uint32_t>(b) + seed));
}

int64_t ZLMI_rins_fix(const ZLMI_zlmi *o, const std::vector<double> &x,
                      const std::vector<double> &redcost, double fixfrac, std::vector<double> &lb,
                      std::vector<double> &ub)
{
  const ZLMI_prob &p = o->prob;
  std::vector<int32_t> order;
  int64_t count = 0;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j]) (lb[j] == ub[j] ? ++count : (order.push_back(j), count));
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return ZLMI_rins_compare(o, x, redcost, a, b); });
  const double limit = static_cast<double>(p.numint()) * fixfrac;
  for (int32_t j : order) {
    if (static_cast<double>(count) > limit) break;
    lb[j] = ub[j] = std::clamp(std::floor(o->incx[j] + 0.5), o->glb[j], o->gub[j]);
    ++count;
  }
  return count;
}

int32_t ZLMI_rins_run(ZLMI_rins *rins, ZLMI_zlmi *o)
{
  const ZLMI_prob &p = o->prob;
  ZLMI_heurstate &st = ZLMI_heur_state(o);
  const int64_t nint = p.numint();
  const int64_t r10 = st.rounds;
  const std::vector<double> &x = st.nodex.empty() ? o->rootsol.x : st.nodex;
  const std::vector<double> &d = st.nodex.empty() ? o->rootsol.redcost : st.noderedcost;
  const int64_t mainwork = o->stats.relaxiter + 20 * o->stats.relaxs;
  if (!o->hasinc || static_cast<int32_t>(x.size()) != p.numvar ||
      static_cast<int64_t>(p.numvar) >= 1000 * nint || o->s.rinsnodes <= 0 ||
      o->s.rins_work_frac * static_cast<double>(mainwork) < static_cast<double>(rins->subwork) ||
      !(r10 % 10 == 0 || (r10 <= 10 && rins->fails == 0)) || rins->fails >= o->s.rins_max_fails ||
      o->s.heuristiclevel < 2) {
    st.declined = true;
    return ZLMI_RES_OK;
  }
  // The best open node (best bound first, else best estimate): its
  // relaxation, from the node's basis and with its cuts, orders the
  // fixings; its cuts go into the sub-problem. Without one, the last node
  // evaluated (or the root).
  const ZLMI_node *node = zlmi_getbestnode(o, 1);
  if (!node) node = zlmi_getbestnode(o, 0);
  ZLMI_relaxsol nodesol;
  if (node) {
    if (int32_t r = ZLMI_rins_solvenode(o, *node, &nodesol)) return r;
    st.h[ZLMI_HEUR_RINS].work += nodesol.iterations;
  }
  const bool fromnode =
      nodesol.status == ZLMI_RELAX_OPTIMAL && static_cast<int32_t>(nodesol.x.size()) == p.numvar;
  std::vector<double> lb(o->glb), ub(o->gub);
  ZLMI_rins_fix(o, fromnode ? nodesol.x : x, fromnode ? nodesol.redcost : d, rins->fix_frac, lb,
                ub);
  const std::vector<const ZLMI_cut *> cuts = ZLMI_zlmi_copynodecuts(o, node);
  const double before = o->incobj;
  ZLMI_subresult sub;
  if (int32_t r = ZLMI_submip_solve_for_heur(
          o, ZLMI_HEUR_RINS, lb, ub, o->s.rinsnodes, ZLM_BRANCH_DIR_GUIDED,
          [&](ZLMtask_t t) { return zlmi_cuts_to_rows(t, cuts); }, &sub,
          fromnode && nodesol.hasbasis ? &nodesol.basis : rootstart(o)))
    return r;
  st.h[ZLMI_HEUR_RINS].work += sub.work;
  const bool success =
      o->incobj < before && ZLMI_reldiff(before, o->incobj, 1.0) > rins->improve_tol;
  rins->subbranches += sub.branches;
  rins->subwork += sub.work;
  rins->fails = success ? 0 : rins->fails + 1;
  if (sub.res == ZLMI_RES_TRM_MAX_TIME) return ZLMI_RES_OK;
  const int32_t a = sub.res & ~1;
  const double step = 0.2 * std::pow(0.75, rins->adaptations);
  if (!(success && a == ZLMI_RES_TRM_MIO_MAX_BRANCHS)) {
    if (a == ZLMI_RES_TRM_MIO_REL_GAP || a == ZLMI_RES_TRM_MIO_INFEAS)
      rins->fix_frac = std::max(rins->fix_frac - step, 0.1);
    else
      rins->fix_frac = std::min(rins->fix_frac + step, 0.9);
  }
  ++rins->adaptations;
  return ZLMI_RES_OK;
}

std::vector<int32_t> ZLMI_crossover_grow(const ZLMI_prob &p, const std::vector<int32_t> &start,
                                         double limit, std::vector<int32_t> *layer)
{
  layer->assign(p.numvar, -1);
  for (int32_t j : start) (*layer)[j] = 0;
  std::vector<int32_t> frontier(start), next, reached;
  for (int32_t depth = 1; !frontier.empty(); ++depth) {
    next.clear();
    for (int32_t j : frontier)
      for (int64_t k = p.colbeg[j]; k < p.colbeg[j + 1]; ++k) {
        if (static_cast<double>(reached.size()) > limit) return reached;
        const int32_t i = p.colind[k];
        for (int64_t kk = p.rowbeg[i]; kk < p.rowbeg[i + 1]; ++kk) {
          if (static_cast<double>(reached.size()) > limit) return reached;
          const int32_t y = p.rowind[kk];
          if ((*layer)[y] != -1) continue;
          (*layer)[y] = depth;
          next.push_back(y);
          reached.push_back(y);
        }
      }
    frontier.swap(next);
  }
  return reached;
}

int64_t ZLMI_crossover_fix(const ZLMI_zlmi *o, const std::vector<double> &a,
                           const std::vector<double> &b, std::vector<double> &lb,
                           std::vector<double> &ub)
{
  const ZLMI_prob &p = o->prob;
  std::vector<int32_t> differ;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j] && !ZLMI_approxeq(a[j], b[j], 1e-6, 1e-10)) differ.push_back(j);
  const double nint = p.numint();
  std::vector<int32_t> layer;
  const std::vector<int32_t> reached = ZLMI_crossover_grow(p, differ, nint - 0.9 * nint, &layer);
  int64_t fixedhere = 0;
  // Fixes j; false once the count before this fixing had reached 90 %.
  auto fix = [&](int32_t j) {
    lb[j] = ub[j] = std::clamp(std::round(a[j]), o->glb[j], o->gub[j]);
    return static_cast<double>(fixedhere++) < 0.9 * nint;
  };
  bool go = true;
  for (int32_t j = 0; j < p.numvar && go; ++j)
    if (p.isint[j] && layer[j] == -1) go = fix(j);
  for (auto it = reached.rbegin(); it != reached.rend() && go; ++it)
    if (p.isint[*it] && layer[*it] >= 1) go = fix(*it);
  return fixedhere;
}

int32_t ZLMI_crossover_run(ZLMI_zlmi *o)
{
  const ZLMI_prob &p = o->prob;
  ZLMI_heurstate &st = ZLMI_heur_state(o);
  std::vector<const std::vector<double> *> sols;
  if (o->hasinc) sols.push_back(&o->incx);
  for (const std::vector<double> &x : st.pool)
    if (o->hasinc && x != o->incx) sols.push_back(&x);
  if (sols.size() < 2 || o->s.crossovernodes < 1) {
    st.declined = true;
    return ZLMI_RES_OK;
  }
  // The seed moves with the restarts and the rounds of the search.
  const uint32_t seed = static_cast<uint32_t>(o->restart.count + st.rounds + o->s.seed);
  const uint32_t t = ZLMI_rand_next(seed);
  const std::vector<double> &a = *sols[0], &b = *sols[1 + t % (sols.size() - 1)];
  std::vector<double> lb(o->glb), ub(o->gub);
  ZLMI_crossover_fix(o, a, b, lb, ub);
  int64_t fixed = 0;
  for (int32_t j = 0; j < p.numvar; ++j) fixed += lb[j] == ub[j];
  if (2 * fixed <= p.numvar) return ZLMI_RES_OK;
  const std::vector<const ZLMI_cut *> cuts = ZLMI_zlmi_copynodecuts(o, nullptr);
  ZLMI_subresult sub;
  const int32_t r = ZLMI_submip_solve_for_heur(
      o, ZLMI_HEUR_CROSSOVER, lb, ub, o->s.crossovernodes, ZLM_BRANCH_DIR_UP,
      [&](ZLMtask_t t) { return zlmi_cuts_to_rows(t, cuts); }, &sub, rootstart(o));
  st.h[ZLMI_HEUR_CROSSOVER].work += sub.work;
  return r;
}
