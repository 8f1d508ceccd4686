// The root cut loop: separate on the root relaxation's point, select, add
// the selected cuts as rows of the relaxation, solve again; stop when a
// round adds nothing, when the bound stalls, or at the round limit.
//
// A round stalls when it improves the bound by no more than the relative
// tolerance (ZLMI_cutgen_stalledround) and by no more than the rounds
// before it together (root_cut_gain_factor); after a first round that
// leaves the bound unmoved the loop allows up to three stalled rounds in a
// row, otherwise it stops at the first. Failures of the relaxation end the loop
// without error: the search goes on with the cuts added so far.
#include "cmio/include/cutgen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <unordered_set>

#include "cmio/include/heur.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/miores.h"
#include "cmio/include/miotree.h"
#include "cmio/include/redcost.h"
#include "zolma.h"
#include "zolma/zolmainfo.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// A root round takes the stall test only when its bound gained at most this
// factor times the gain of all rounds before it (at least 1e-6); with +inf
// every round takes it. At 2 a round that gains more than all rounds before
// it together goes on however small its gain is against the bound's size,
// so the first round with any gain never ends the loop. On the public test
// set (seeds 42 and 1 to 4) this changes only bell5, whose first round
// moved a bound of 8.9e6 by 7.5e-4 relative and ended the loop: five rounds
// now close 79.5% of its root gap instead of 12.4% (the set's mean 71.4%
// against 66.6%) and its search takes 288 branches instead of 329. Factors
// from 1.25 to 4 give the same.
constexpr double root_cut_gain_factor = 2.0;

struct familyitems {
  int32_t family;
  int32_t selected, separated, septime, seltime;
};

constexpr familyitems items[] = {
    {ZLMI_SEP_CMIR, ZLM_IINF_MIO_NUM_SELECTED_CMIR_CUTS, ZLM_IINF_MIO_NUM_SEPARATED_CMIR_CUTS,
     ZLM_DINF_MIO_CMIR_SEPARATION_TIME, ZLM_DINF_MIO_CMIR_SELECTION_TIME},
    {ZLMI_SEP_GMI, ZLM_IINF_MIO_NUM_SELECTED_GOMORY_CUTS, ZLM_IINF_MIO_NUM_SEPARATED_GOMORY_CUTS,
     ZLM_DINF_MIO_GMI_SEPARATION_TIME, ZLM_DINF_MIO_GMI_SELECTION_TIME},
    {ZLMI_SEP_CLIQUE, ZLM_IINF_MIO_NUM_SELECTED_CLIQUE_CUTS, ZLM_IINF_MIO_NUM_SEPARATED_CLIQUE_CUTS,
     ZLM_DINF_MIO_CLIQUE_SEPARATION_TIME, ZLM_DINF_MIO_CLIQUE_SELECTION_TIME},
    {ZLMI_SEP_KNAPSACK_COVER, ZLM_IINF_MIO_NUM_SELECTED_KNAPSACK_COVER_CUTS,
     ZLM_IINF_MIO_NUM_SEPARATED_KNAPSACK_COVER_CUTS, ZLM_DINF_MIO_KNAPSACK_COVER_SEPARATION_TIME,
     ZLM_DINF_MIO_KNAPSACK_COVER_SELECTION_TIME},
    {ZLMI_SEP_IMPLIED_BOUND, ZLM_IINF_MIO_NUM_SELECTED_IMPLIED_BOUND_CUTS,
     ZLM_IINF_MIO_NUM_SEPARATED_IMPLIED_BOUND_CUTS, ZLM_DINF_MIO_IMPLIED_BOUND_SEPARATION_TIME,
     ZLM_DINF_MIO_IMPLIED_BOUND_SELECTION_TIME},
    {ZLMI_SEP_LIPRO, ZLM_IINF_MIO_NUM_SELECTED_LIPRO_CUTS, ZLM_IINF_MIO_NUM_SEPARATED_LIPRO_CUTS,
     ZLM_DINF_MIO_LIPRO_SEPARATION_TIME, ZLM_DINF_MIO_LIPRO_SELECTION_TIME},
};

// Appends a separator (null: its creation ran out of space) to a list; the
// separator is freed when the list cannot take it. 0 or ZLMI_RES_ERR_SPACE.
int32_t zlmi_add_separator(std::vector<ZLMI_separator *> *seps, ZLMI_separator *sep)
{
  if (!sep) return ZLMI_RES_ERR_SPACE;
  try {
    seps->push_back(sep);
  } catch (const std::bad_alloc &) {
    ZLMI_separator_free(&sep);
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

// Publishes the separators' counts and times as information items.
void putinfo(ZLMI_zlmi *o)
{
  const ZLMI_cutgen *cg = o->cutgen;
  int64_t totsel = 0, totsep = 0;
  double septime = 0.0, seltime = 0.0;
  for (const familyitems &it : items) {
    int64_t sel = 0, sep = 0;
    double t1 = 0.0, t2 = 0.0;
    for (const ZLMI_separator *s : cg->seps) {
      if (s->family != it.family) continue;
      sel += s->totalselected;
      sep += s->totalfound;
      t1 += s->totaltime;
      t2 += s->totalselecttime;
    }
    zolmainfo_putiinf(o->task, it.selected, static_cast<int32_t>(sel));
    zolmainfo_putiinf(o->task, it.separated, static_cast<int32_t>(sep));
    zolmainfo_putdinf(o->task, it.septime, t1);
    zolmainfo_putdinf(o->task, it.seltime, t2);
    totsel += sel;
    totsep += sep;
    septime += t1;
    seltime += t2;
  }
  zolmainfo_putiinf(o->task, ZLM_IINF_MIO_TOTAL_NUM_SELECTED_CUTS, static_cast<int32_t>(totsel));
  zolmainfo_putiinf(o->task, ZLM_IINF_MIO_TOTAL_NUM_SEPARATED_CUTS, static_cast<int32_t>(totsep));
  zolmainfo_putdinf(o->task, ZLM_DINF_MIO_ROOT_CUT_SEPARATION_TIME, septime);
  zolmainfo_putdinf(o->task, ZLM_DINF_MIO_ROOT_CUT_SELECTION_TIME, seltime);
  zolmainfo_putiinf(o->task, ZLM_IINF_MIO_NUM_ROOT_CUT_ROUNDS, cg->rounds);
  zolmainfo_putiinf(o->task, ZLM_IINF_MIO_NUM_ACTIVE_ROOT_CUTS, cg->rows.size());
}

// A conic separator for the outer approximation: every cut that the point
// violates is taken (a secant the point already meets is of no use).
ZLMI_separator *makeconesep(const ZLMI_settings &s)
{
  ZLMI_separator *sep = ZLMI_separator_cone_create(s);
  if (sep) sep->mineff = 1e-9;
  return sep;
}

// A relaxation's point over the variables and the auxiliary columns of its
// lifted cones, which the conic cuts and the cut rows may use.
std::vector<double> fullpoint(const ZLMI_relaxsol &sol)
{
  std::vector<double> x = sol.x;
  x.insert(x.end(), sol.aux.begin(), sol.aux.end());
  return x;
}

// Separates the cones at x (cones violated by more than tol) and appends
// the violated cuts to list; x is a full point of the variables and the
// auxiliary columns. A ZLMI_res_e.
int32_t separatecones(ZLMI_separator *sep, const ZLMI_zlmi *o, const std::vector<ZLMI_cone> &cones,
                      const std::vector<double> &x, double tol, int32_t round, bool atroot,
                      ZLMI_cutlist *list)
{
  ZLMI_settings s = o->s;
  s.feastol = tol;
  ZLMI_sepdata d;
  d.prob = &o->prob;
  d.s = &s;
  d.lb = o->glb.data();
  d.ub = o->gub.data();
  d.x = x.data();
  d.cones = &cones;
  d.seed = s.seed;
  int32_t result = 0;
  if (int32_t r = ZLMI_separator_execute(sep, d, atroot, -1, round, &result)) return r;
  sep->boundchanges.clear();
  // A node takes the four most efficacious cuts per cone: the sub-cones of
  // a lifted cone give many cuts at once, and a node relaxation with all of
  // them costs more than the solves they save.
  const int32_t limit = atroot ? -1 : 4 * static_cast<int32_t>(cones.size());
  return ZLMI_separator_select(sep, x.data(), static_cast<int32_t>(x.size()), limit, list);
}

// Selects from every separator's candidates into the round's list.
int32_t ZLMI_cutgen_selectphase(ZLMI_zlmi *o, const ZLMI_relaxsol &sol, ZLMI_cutlist *added)
{
  ZLMI_cutgen *cg = o->cutgen;
  const ZLMI_prob &p = o->prob;
  // The relaxation's solves slow down with many dense rows: a round adds
  // at most a fifth of the problem's rows (at least 100), and the
  // relaxation holds at most as many cut rows as the problem has rows (at
  // least 500).
  const int32_t roundcap = std::max(100, p.numcon / 5);
  const int32_t room = std::max(500, p.numcon) - cg->rows.size();
  for (ZLMI_separator *sep : cg->seps) {
    const int32_t left = std::min(roundcap - added->size(), room - added->size());
    if (left <= 0) {
      sep->candidates.clear();
      continue;
    }
    const int32_t limit = std::min(left, sep->family == ZLMI_SEP_CMIR ? 10000 : 1000);
    if (int32_t r = ZLMI_separator_select(sep, sol.x.data(), p.numvar, limit, added)) return r;
  }
  return ZLMI_RES_OK;
}

// One root round: runs the separators on the point and selects from each into
// the round's list; every violated conic cut is taken as well.
int32_t separateround(ZLMI_zlmi *o, const ZLMI_relaxsol &sol, int32_t round, ZLMI_cutlist *added)
{
  ZLMI_cutgen *cg = o->cutgen;
  const ZLMI_prob &p = o->prob;
  std::vector<double> act(p.numcon);
  ZLMI_prob_activities(p, sol.x.data(), act.data());
  // The cut rows may use auxiliary columns: the separators read the full point.
  const std::vector<double> x = fullpoint(sol);
  ZLMI_sepdata d;
  d.prob = &p;
  d.s = &o->s;
  d.lb = o->glb.data();
  d.ub = o->gub.data();
  d.x = x.data();
  d.act = act.data();
  d.redcost = sol.redcost.empty() ? nullptr : sol.redcost.data();
  d.rowdual = static_cast<int64_t>(sol.y.size()) >= p.numcon ? sol.y.data() : nullptr;
  d.rowderived =
      static_cast<int64_t>(o->rowderived.size()) >= p.numcon ? o->rowderived.data() : nullptr;
  d.cutoff = zlmi_getcutoff(o);
  d.bound = sol.bound;
  d.seed = o->s.seed;
  d.rels = o->relsbuilt ? &o->rels : nullptr;
  d.cliques = o->relsbuilt ? &o->cliques : nullptr;
  d.relax = o->relax;
  d.cutrows = &cg->rows;
  d.task = o->task;
  d.checkpoint = [o]() -> int32_t {
    const double limit = o->s.timelimit;
    return limit >= 0 && zlmi_elapsed(o) > limit ? ZLMI_RES_TRM_MAX_TIME : ZLMI_RES_OK;
  };
  if (int32_t r = ZLMI_cutgen_runseparators(cg->seps, d, nullptr, -1, true, round, nullptr, &p,
                                            o->glb.data(), o->gub.data(), &cg->cutoff))
    return r;
  if (int32_t r = ZLMI_cutgen_selectphase(o, sol, added)) return r;
  // Every violated conic cut is taken, beyond the caps of the others.
  if (const std::vector<ZLMI_cone> *cones = cg->cone ? ZLMI_relax_cones(o->relax) : nullptr)
    return separatecones(cg->cone, o, *cones, x, o->s.feastol, round, true, added);
  return ZLMI_RES_OK;
}

// Whether a root relaxation's answer gives a point to cut: optimal, or
// integral but outside a cone of an outer approximation.
bool cutpoint(const ZLMI_relaxsol &sol)
{
  return sol.status == ZLMI_RELAX_OPTIMAL || sol.status == ZLMI_RELAX_CONEVIOLATED;
}

// Tightens the global bounds of the integer variables by the nonbasic
// reduced-cost fixing of the relaxation sol over the global bounds (which
// leaves them as they are where its duals prove nothing); the changes of
// continuous variables are dropped. The number of bounds tightened.
int32_t rootredcostfix(ZLMI_zlmi *o, const ZLMI_relaxsol &sol)
{
  const ZLMI_prob &p = o->prob;
  if (!o->s.redcostfixing) return 0;
  std::vector<ZLMI_bndchg> changes;
  ZLMI_redcost_nonbasic(p, o->s, sol, o->glb.data(), o->gub.data(), zlmi_getcutoff(o), &changes);
  int32_t tightened = 0;
  for (const ZLMI_bndchg &c : changes) {
    const int32_t j = c.j;
    if (!p.isint[j]) continue;
    o->glb[j] = std::max(o->glb[j], c.lo);
    o->gub[j] = std::min(o->gub[j], c.up);
    ++tightened;
  }
  return tightened;
}

// Whether the integer variables of x are integral.
bool integral(const ZLMI_zlmi *o, const std::vector<double> &x)
{
  const ZLMI_prob &p = o->prob;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j] && std::fabs(x[j] - std::round(x[j])) > o->s.inttol) return false;
  return true;
}

// The root's processing after each solve of the root cut loop, as a node's
// evaluation does it: an integral point is offered as a solution, a
// fractional one goes to the rounding heuristics; with a cutoff the
// reduced costs tighten the global bounds, which the rows then propagate,
// and a point left outside the tightened bounds is solved again (into sol)
// within them (in at most timelimit seconds, -1 none). *done is set when
// the root needs no more cuts: its point is integral, its bound reaches the
// cutoff or its bounds are infeasible. A ZLMI_res_e.
int32_t processroot(ZLMI_zlmi *o, ZLMI_relaxsol *sol, double timelimit, bool *done)
{
  *done = false;
  const ZLMI_prob &p = o->prob;
  if (sol->status != ZLMI_RELAX_OPTIMAL || p.nonlinear() ||
      static_cast<int32_t>(sol->x.size()) < p.numvar)
    return ZLMI_RES_OK;
  if (integral(o, sol->x)) {
    bool accepted = false;
    if (int32_t r = zlmi_offersolution(o, sol->x, &accepted)) return r;
    *done = accepted;
  } else if (o->s.heuristiclevel > 0) {
    const std::vector<double> lb(o->glb), ub(o->gub);
    if (int32_t r = ZLMI_heur_node(o, lb.data(), ub.data(), *sol, 0)) return r;
  }
  if (*done || sol->bound >= zlmi_getcutoff(o)) {
    *done = true;
    return ZLMI_RES_OK;
  }
  if (rootredcostfix(o, *sol) == 0) return ZLMI_RES_OK;
  std::vector<double> lb(o->glb), ub(o->gub);
  if (!zlmi_propagate(o, lb.data(), ub.data())) {
    *done = true;  // the search finds the infeasibility on its own
    return ZLMI_RES_OK;
  }
  o->glb = std::move(lb);
  o->gub = std::move(ub);
  const double tol = o->s.feastol;
  bool inside = true;
  for (int32_t j = 0; j < p.numvar && inside; ++j)
    inside = sol->x[j] >= o->glb[j] - tol && sol->x[j] <= o->gub[j] + tol;
  if (inside) return ZLMI_RES_OK;
  return ZLMI_relax_solve(o->relax, o->glb.data(), o->gub.data(), timelimit, sol);
}

int32_t addtorelax(ZLMI_relax *relax, const ZLMI_cut *cut)
{
  return ZLMI_relax_addcut(relax, static_cast<int32_t>(cut->ind.size()), cut->ind.data(),
                           cut->val.data(), -inf, cut->up);
}

// Appends the cut to the root relaxation's rows, which number it.
int32_t addrootrow(ZLMI_zlmi *o, ZLMI_cut *cut)
{
  ZLMI_cutgen *cg = o->cutgen;
  if (int32_t r = addtorelax(o->relax, cut)) return r;
  if (int32_t r = cg->rows.add(cut)) return r;
  cut->conid = o->prob.numcon + cg->rows.size() - 1;
  return ZLMI_RES_OK;
}

// Takes the cut rows from position first on out of the relaxation.
int32_t droplast(ZLMI_zlmi *o, int32_t first)
{
  ZLMI_cutgen *cg = o->cutgen;
  std::vector<int32_t> gone;
  for (int32_t k = cg->rows.size(); k-- > first;) {
    gone.push_back(k);
    cg->rows.cuts[k]->conid = -1;
    ZLMI_cut_release(&cg->rows.cuts[k], true);
  }
  cg->rows.cuts.resize(first);
  if (gone.empty()) return ZLMI_RES_OK;
  return ZLMI_relax_removecuts(o->relax, static_cast<int32_t>(gone.size()), gone.data());
}

// Takes the cuts that are slack at x out of the relaxation. The test is the
// slack, not the basis status of the cut's row: a cut whose row is basic
// at zero slack (a degenerate vertex) stays. Dropping every basic row
// instead made the searches of the public test set take far more branches
// (3671 against 2132), most of them on enigma and gt2. With the debug
// switch "dropbasiccuts" and a basis of the last solve, the rows that are
// basic or superbasic in it go instead (ZLMI_cut_isbasic).
int32_t dropslack(ZLMI_zlmi *o, const std::vector<double> &x, const std::vector<uint8_t> &basis)
{
  ZLMI_cutgen *cg = o->cutgen;
  const bool bybasis = !basis.empty() && ZLMI_settings_hasdebugswitch(o->s, "dropbasiccuts");
  std::vector<int32_t> gone;
  std::vector<ZLMI_cut *> keep;
  for (int32_t k = 0; k < cg->rows.size(); ++k) {
    ZLMI_cut *cut = cg->rows.cuts[k];
    const double slack = cut->up - ZLMI_cut_activity(cut, x.data());
    if (bybasis ? ZLMI_cut_isbasic(cut, basis, o->prob.numvar)
                : slack > 1e-6 * std::max(1.0, std::fabs(cut->up))) {
      gone.push_back(k);
      cut->conid = -1;
      ZLMI_cut_release(&cut, true);
    } else {
      cut->conid = o->prob.numcon + static_cast<int32_t>(keep.size());
      keep.push_back(cut);
    }
  }
  cg->rows.cuts = std::move(keep);
  if (gone.empty()) return ZLMI_RES_OK;
  return ZLMI_relax_removecuts(o->relax, static_cast<int32_t>(gone.size()), gone.data());
}

void debugprint(const ZLMI_zlmi *o)
{
  if (!ZLMI_settings_hasdebugswitch(o->s, "dumpcuts")) return;
  const ZLMI_cutgen *cg = o->cutgen;
  std::printf("root cuts: rounds %d bound %.10g -> %.10g rows %d at %.2f s\n", cg->rounds,
              cg->startbound, cg->endbound, cg->rows.size(), zlmi_elapsed(o));
  for (const ZLMI_separator *s : cg->seps)
    std::printf("root cuts: %s separated %lld selected %lld time %.3f\n", s->name.c_str(),
                static_cast<long long>(s->totalfound), static_cast<long long>(s->totalselected),
                s->totaltime);
  std::fflush(stdout);
}

}  // namespace

// ---- Outer approximation of the cones ----------------------------------------------------------

namespace {

// Whether an integer variable lacks a bound at the node.
bool freeinteger(const ZLMI_prob &p, const double *lb, const double *ub)
{
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j] && (std::isinf(lb[j]) || std::isinf(ub[j]))) return true;
  return false;
}

// The largest absolute value of a cone member at x, at least 1.
double conescale(const std::vector<ZLMI_cone> &cones, const double *x)
{
  double big = 1.0;
  for (const ZLMI_cone &c : cones)
    for (int32_t j : c.members) big = std::max(big, std::fabs(x[j]));
  return big;
}

// Ends the outer approximation: the cut rows leave the relaxation, which
// becomes the conic one, and relaxations made later are conic from the start.
int32_t endouterapprox(ZLMI_zlmi *o)
{
  ZLMI_cutgen *cg = o->cutgen;
  if (int32_t r = droplast(o, 0)) return r;
  for (ZLMI_relax *relax : o->jobs) ZLMI_relax_endouterapprox(relax);
  o->s.conicouterapprox = false;
  cg->outerapprox = false;
  return ZLMI_RES_OK;
}

// The root loop of the outer approximation. A relaxation without enough
// cuts may be unbounded: it is then solved within the box |x_j| <= 1e6,
// whose point (cut while its relative violation exceeds the tolerance)
// gives cuts as well as any other, until the relaxation without the box is
// bounded. The loop stops when the point meets the cones, after five
// rounds in a row that move the bound by no more than the relative
// tolerance, or after 500 rounds.
int32_t oarootrounds(ZLMI_zlmi *o, const std::vector<ZLMI_cone> &cones)
{
  const ZLMI_settings &s = o->s;
  const ZLMI_prob &p = o->prob;
  if (!o->cutgen)
    if (int32_t r = ZLMI_cutgen_create(s, &o->cutgen)) return r;
  ZLMI_cutgen *cg = o->cutgen;
  cg->outerapprox = true;
  if (!cg->cone) cg->cone = makeconesep(s);
  if (!cg->cone) return ZLMI_RES_ERR_SPACE;
  cg->cone->pool = &cg->conepool;
  constexpr double box = 1e6;
  constexpr int32_t maxrounds = 500, maxboxes = 20, maxstalls = 5;
  std::vector<double> blb(p.numvar), bub(p.numvar);
  for (int32_t j = 0; j < p.numvar; ++j) {
    blb[j] = std::max(o->glb[j], std::min(-box, o->gub[j]));
    bub[j] = std::min(o->gub[j], std::max(box, o->glb[j]));
  }
  bool boxed = false, bounded = false;
  int32_t boxes = 0, stalls = 0;
  double b = -inf;
  ZLMI_relaxsol sol;
  for (int32_t k = 1; k <= maxrounds; ++k) {
    if (s.timelimit >= 0 && zlmi_elapsed(o) > s.timelimit) break;
    const double left = s.timelimit < 0 ? -1.0 : std::max(0.0, s.timelimit - zlmi_elapsed(o));
    const double *lb = boxed ? blb.data() : o->glb.data();
    const double *ub = boxed ? bub.data() : o->gub.data();
    if (int32_t r = ZLMI_relax_solve(o->relax, lb, ub, left, &sol)) return r;
    if (sol.status == ZLMI_RELAX_UNBOUNDED && !boxed && ++boxes <= maxboxes) {
      boxed = true;
      continue;
    }
    if (sol.status == ZLMI_RELAX_INFEAS && boxed) {
      boxed = false;  // the box, not the problem, may be infeasible
      continue;
    }
    if (sol.status != ZLMI_RELAX_OPTIMAL && sol.status != ZLMI_RELAX_CONEVIOLATED) {
      bounded = !boxed && sol.status != ZLMI_RELAX_UNBOUNDED;
      break;
    }
    bounded = !boxed;
    const double tol = boxed ? s.feastol * conescale(cones, sol.x.data()) : s.feastol;
    ZLMI_cutlist added(false);
    if (int32_t r = separatecones(cg->cone, o, cones, fullpoint(sol), tol, k, true, &added))
      return r;
    cg->conerounds = k;
    if (added.size() == 0) {
      if (!boxed) break;
      boxed = false;
      continue;
    }
    for (ZLMI_cut *cut : added.cuts) {
      if (int32_t r = addrootrow(o, cut)) return r;
    }
    cg->conecuts += added.size();
    if (boxed) continue;
    const double prev = b;
    b = std::max(b, sol.bound);
    stalls = ZLMI_reldiff(b, prev, 1.0) <= s.reldualboundimprovement ? stalls + 1 : 0;
    if (stalls >= maxstalls) break;
  }
  if (boxed || !bounded) {
    // The last cuts came from a boxed point: the relaxation without the box
    // must be bounded now, or the approximation ends.
    const double left = s.timelimit < 0 ? -1.0 : std::max(0.0, s.timelimit - zlmi_elapsed(o));
    if (int32_t r = ZLMI_relax_solve(o->relax, o->glb.data(), o->gub.data(), left, &sol)) return r;
    if (sol.status == ZLMI_RELAX_UNBOUNDED) return endouterapprox(o);
  }
  zolmainfo_putiinf(o->task, ZLM_IINF_MIO_NUM_ROOT_CUT_ROUNDS, cg->conerounds);
  zolmainfo_putiinf(o->task, ZLM_IINF_MIO_NUM_ACTIVE_ROOT_CUTS, cg->rows.size());
  if (ZLMI_settings_hasdebugswitch(s, "dumpcuts"))
    std::printf("conic cuts: rounds %d cuts %lld rows %d bound %.10g at %.2f s\n", cg->conerounds,
                static_cast<long long>(cg->conecuts), cg->rows.size(), b, zlmi_elapsed(o));
  return ZLMI_RES_OK;
}

// The node's cuts in a list of the round's own, for a round to append to
// (the selections skip the cuts a list holds).
int32_t roundlist(const ZLMI_node &node, std::unique_ptr<ZLMI_cutlist> *next)
{
  *next = std::make_unique<ZLMI_cutlist>(false);
  if (node.cuts)
    for (ZLMI_cut *cut : node.cuts->cuts)
      if (int32_t r = (*next)->add(cut)) return r;
  return ZLMI_RES_OK;
}

// Gives the node the cuts the round appended to next (past the first c0,
// the node's own), counts the round, loads the rows into the job's
// relaxation and solves it again into again; *before keeps the node's
// former list.
int32_t solvewith(const ZLMI_zlmi *o, int32_t job, ZLMI_node *node, const ZLMI_cutlist &next,
                  int32_t c0, const double *lb, const double *ub, double timelimit,
                  std::shared_ptr<ZLMI_cutlist> *before, ZLMI_relaxsol *again)
{
  ZLMI_jobcuts &jc = *o->cutgen->jobs[job];
  ++jc.rounds;
  jc.added += next.size() - c0;
  *before = node->cuts;
  for (int32_t k = c0; k < next.size(); ++k)
    if (ZLMI_node_addcut(node, next.cuts[k])) return ZLMI_RES_ERR_SPACE;
  if (int32_t r = ZLMI_cutgen_loadnode(o, job, *node)) return r;
  return ZLMI_relax_solve(o->jobs[job], lb, ub, timelimit, again);
}

// Takes a round back: the node's former list and rows.
int32_t restore(const ZLMI_zlmi *o, int32_t job, ZLMI_node *node,
                std::shared_ptr<ZLMI_cutlist> before)
{
  node->cuts = std::move(before);
  return ZLMI_cutgen_loadnode(o, job, *node);
}

}  // namespace

// The node loop of the outer approximation. Each round adds to the node's
// cut rows every cut of the job's conic pool chain that the point violates
// and, when the point is integral and violates a cone
// (ZLMI_RELAX_CONEVIOLATED), the conic cuts at the point itself (at most
// four per cone, the most efficacious); the relaxation is then solved
// again, at most 50 times. A fractional point is separated afresh in the
// first round only: its rounds end when no pool cut came in and the bound
// moved by no more than the relative dual-bound improvement. A point still
// violating a cone stays ZLMI_RELAX_CONEVIOLATED: its integer values are
// then completed and the node is split rather than taken.
int32_t ZLMI_cutgen_separatecones(const ZLMI_zlmi *o, int32_t job, ZLMI_node *node,
                                  const double *lb, const double *ub, double timelimit,
                                  ZLMI_relaxsol *sol)
{
  ZLMI_cutgen *cg = o->cutgen;
  ZLMI_relax *relax = o->jobs[job];
  const std::vector<ZLMI_cone> *cones = ZLMI_relax_cones(relax);
  if (!cones || job >= static_cast<int32_t>(cg->jobs.size())) return ZLMI_RES_OK;
  ZLMI_jobcuts &jc = *cg->jobs[job];
  if (!jc.cone) return ZLMI_RES_OK;
  const double cutoff = zlmi_getcutoff(o);
  try {
    const bool slides = freeinteger(o->prob, lb, ub);
    for (int32_t k = 1; k <= 50; ++k) {
      const bool integral = sol->status == ZLMI_RELAX_CONEVIOLATED;
      if (!integral && (sol->status != ZLMI_RELAX_OPTIMAL || sol->bound >= cutoff)) break;
      if (int32_t r = ZLMI_cutgen_loadnode(o, job, *node)) return r;
      std::unique_ptr<ZLMI_cutlist> next;
      if (int32_t r = roundlist(*node, &next)) return r;
      const int32_t c0 = next->size();
      const std::vector<double> x = fullpoint(*sol);
      // Every cut of the pool that the point violates. An integral point,
      // which could otherwise be taken as a solution that violates a cone,
      // is separated afresh in every round, a fractional one in the first
      // when an integer variable lacks a bound: without its cuts the linear
      // point of free integer variables slides along the pool's cuts, its
      // bound unmoved, and a branching at it gives children as loose as the
      // node (a lattice point of eight integers took 650000 branches
      // without closing once it had an incumbent, 74 with them). Bounded
      // integers do not slide, and those cuts cost their nodes time (a
      // portfolio of thirty binaries took 2.6 times as long).
      if (int32_t r =
              ZLMI_cutpool_addviolated(&jc.conepool, x.data(), o->s.feastol + 1e-9, -1, next.get()))
        return r;
      const int32_t c1 = next->size();
      if (integral || (k == 1 && slides))
        if (int32_t r = separatecones(jc.cone, o, *cones, x, o->s.feastol, k, false, next.get()))
          return r;
      if (next->size() == c0) break;
      std::shared_ptr<ZLMI_cutlist> before;
      ZLMI_relaxsol again;
      if (int32_t r = solvewith(o, job, node, *next, c0, lb, ub, timelimit, &before, &again))
        return r;
      again.iterations += sol->iterations;
      again.simplexiterations += sol->simplexiterations;
      if (again.status == ZLMI_RELAX_UNKNOWN || again.status == ZLMI_RELAX_UNBOUNDED) {
        if (int32_t r = restore(o, job, node, std::move(before))) return r;
        break;
      }
      const double prev = sol->bound;
      *sol = std::move(again);
      if (!integral && c1 == c0 && sol->status == ZLMI_RELAX_OPTIMAL &&
          ZLMI_reldiff(sol->bound, prev, 1.0) <= o->s.reldualboundimprovement)
        break;
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

ZLMI_jobcuts::~ZLMI_jobcuts()
{
  for (ZLMI_separator *&sep : seps) ZLMI_separator_free(&sep);
  ZLMI_separator_free(&cone);
  loaded.reset();
  ZLMI_cutpool_destroy(&conepool);
  ZLMI_cutpool_destroy(&pool);
}

ZLMI_cutgen::~ZLMI_cutgen()
{
  jobs.clear();
  for (ZLMI_separator *&sep : seps) ZLMI_separator_free(&sep);
  ZLMI_separator_free(&cone);
  for (ZLMI_cut *cut : rows.cuts) cut->conid = -1;
  rows.clear();
  ZLMI_cutpool_destroy(&conepool);
  ZLMI_cutpool_destroy(&pool);
}

double ZLMI_reldiff(double a, double b, double c)
{
  const double d = a - b;
  if (!std::isfinite(d)) return d;
  return d / std::max({std::fabs(a), std::fabs(b), c});
}

bool ZLMI_cutgen_stalledround(double b, double prev, const ZLMI_settings &s)
{
  return ZLMI_reldiff(b, prev, 1.0) <= s.reldualboundimprovement;
}

bool ZLMI_cutgen_rootstalled(double b, double prev, double start, const ZLMI_settings &s)
{
  return std::max(prev - start, 1e-6) * root_cut_gain_factor >= b - start &&
         ZLMI_cutgen_stalledround(b, prev, s);
}

int32_t ZLMI_cutgen_runseparators(const std::vector<ZLMI_separator *> &list, const ZLMI_sepdata &d,
                                  ZLMI_cutlist *candidates, int32_t budget, bool atroot,
                                  int32_t round, ZLMI_node *node, const ZLMI_prob *prob, double *lb,
                                  double *ub, bool *cutoff)
{
  *cutoff = false;
  int64_t sum = 0;
  for (ZLMI_separator *sep : list) {
    const int32_t remaining =
        budget == -1 ? -1 : static_cast<int32_t>(std::max<int64_t>(budget - sum, 0));
    int32_t result = 0;
    if (int32_t r = ZLMI_separator_execute(sep, d, atroot, remaining, round, &result)) return r;
    if (node && result != ZLMI_SEPARATORRES_NO_EXEC && sep->listindex >= 0 &&
        sep->listindex < ZLMI_NODESEP_SLOTS)
      node->sepdepth[sep->listindex] = node->depth;
    if (candidates)
      if (int32_t r = ZLMI_separator_takecandidates(sep, candidates)) return r;
    if (result == ZLMI_SEPARATORRES_CUT_OFF) *cutoff = true;
    sum += sep->found;
  }
  for (ZLMI_separator *sep : list) {
    if (prob && lb && ub)
      ZLMI_separator_applyboundchanges(sep, *prob, lb, ub);
    else
      sep->boundchanges.clear();
  }
  return ZLMI_RES_OK;
}

int32_t ZLMI_cutgen_duelist(const std::vector<ZLMI_separator *> &list, const int32_t *freq,
                            const ZLMI_node &node, std::vector<ZLMI_separator *> *due)
{
  due->clear();
  try {
    for (ZLMI_separator *sep : list) {
      const int32_t i = sep->listindex;
      if (i < 0 || i >= ZLMI_NODESEP_SLOTS) continue;
      if (node.depth - node.sepdepth[i] >= freq[i]) due->push_back(sep);
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

int32_t ZLMI_cutgen_nodefrequency(const ZLMI_separator &sep, int64_t executions, int64_t fruitless,
                                  int32_t current)
{
  const int32_t f = sep.basefreq;
  if (f < 0 || executions <= sep.minexec) return current;
  const double q =
      std::clamp(static_cast<double>(fruitless) / static_cast<double>(executions), 0.0, 1.0);
  const double rho = sep.failratio;
  if (q <= rho) return f;
  const double t = (q - rho) / (1.0 - rho);
  return static_cast<int32_t>(std::floor(f + (100 - f) * t * t + 0.5));
}

int32_t ZLMI_cutgen_create(const ZLMI_settings &s, ZLMI_cutgen **out)
{
  *out = nullptr;
  ZLMI_cutgen *cg = new (std::nothrow) ZLMI_cutgen;
  if (!cg) return ZLMI_RES_ERR_SPACE;
  ZLMI_cutpool_init(&cg->pool, nullptr, s.cutpool_max_size, s.cutpool_max_age, s.cutpool_min_checks,
                    true);
  ZLMI_cutpool_init(&cg->conepool, nullptr, -1, -1, -1, true);
  int32_t r = ZLMI_RES_OK;
  if (r == 0 && s.cutcmir)
    r = zlmi_add_separator(&cg->seps, ZLMI_separator_cmir_create(s, 20000, 50000000000LL, 3));
  if (r == 0 && s.cutgmi) r = zlmi_add_separator(&cg->seps, ZLMI_separator_gmi_create(s));
  if (r == 0 && s.cutclique) r = zlmi_add_separator(&cg->seps, ZLMI_separator_clique_create(s));
  if (r == 0 && s.cutknapsack)
    r = zlmi_add_separator(&cg->seps, ZLMI_separator_knapsackcover_create(s));
  if (r == 0 && s.cut_implied_bound)
    r = zlmi_add_separator(&cg->seps, ZLMI_separator_impliedbound_create(s));
  if (r == 0 && s.cut_projected_implied_bound)
    r = zlmi_add_separator(&cg->seps, ZLMI_separator_projimpliedbound_create(s, &cg->seps));
  if (r == 0 && s.cutlipro) r = zlmi_add_separator(&cg->seps, ZLMI_separator_lipro_create(s));
  if (r != ZLMI_RES_OK) {
    delete cg;
    return r;
  }
  // The root separators keep their cuts in the global pool unless the
  // pool link is off.
  if (s.separator_pool_link)
    for (ZLMI_separator *sep : cg->seps) sep->pool = &cg->pool;
  *out = cg;
  return ZLMI_RES_OK;
}

void ZLMI_cutgen_free(ZLMI_cutgen **cg)
{
  if (!cg || !*cg) return;
  delete *cg;
  *cg = nullptr;
}

bool ZLMI_cutgen_rootcutoff(const ZLMI_zlmi *o) { return o->cutgen && o->cutgen->cutoff; }

namespace {

// The cuts of from that rows does not hold, with a new reference each, into
// the own array of to (its map is built when the pool is renewed).
void keepcuts(const ZLMI_cutpool &from, const std::unordered_set<const ZLMI_cut *> &rows,
              ZLMI_cutpool *to)
{
  to->cuts.reserve(to->cuts.size() + from.cuts.size());
  for (ZLMI_cut *cut : from.cuts)
    if (!rows.count(cut)) {
      to->cuts.push_back(cut);
      ZLMI_cut_addref(cut, false);
    }
}

// Rewrites the kept pools in the variables of the problem presolved since
// the restart; a ZLMI_res_e.
int32_t renewpools(ZLMI_zlmi *o)
{
  ZLMI_cutgen *cg = o->cutgen;
  const auto first = static_cast<size_t>(cg->renewfrom);
  cg->renewfrom = -1;
  const std::vector<ZLMI_presolve_record> &stack = o->presolved.stack;
  if (ZLMI_cutpool_renew(&cg->pool, stack, first, o->prob.numvar) ||
      ZLMI_cutpool_renew(&cg->conepool, stack, first, o->prob.numvar))
    return ZLMI_RES_ERR_SPACE;
  return ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_cutgen_restart(ZLMI_zlmi *o)
{
  ZLMI_cutgen *cg = o->cutgen;
  if (!cg) return ZLMI_RES_OK;
  ZLMI_cutgen *fresh = nullptr;
  int32_t r = ZLMI_cutgen_create(o->s, &fresh);
  try {
    // The first job's own cuts join the global ones, as after a new
    // presolve; the other jobs' go with their jobs.
    if (r == ZLMI_RES_OK && !cg->jobs.empty())
      if (ZLMI_cutpool_flush(&cg->jobs[0]->pool) || ZLMI_cutpool_flush(&cg->jobs[0]->conepool))
        r = ZLMI_RES_ERR_SPACE;
    if (r == ZLMI_RES_OK) {
      const std::unordered_set<const ZLMI_cut *> rows(cg->rows.cuts.begin(), cg->rows.cuts.end());
      keepcuts(cg->pool, rows, &fresh->pool);
      keepcuts(cg->conepool, rows, &fresh->conepool);
    }
  } catch (const std::bad_alloc &) {
    r = ZLMI_RES_ERR_SPACE;
  }
  ZLMI_cutgen_free(&o->cutgen);
  if (r != ZLMI_RES_OK) {
    ZLMI_cutgen_free(&fresh);
    return r;
  }
  fresh->renewfrom = static_cast<int64_t>(o->presolved.stack.size());
  o->cutgen = fresh;
  return ZLMI_RES_OK;
}

int32_t ZLMI_cutgen_addrows(const ZLMI_cutgen *cg, ZLMI_relax *relax)
{
  if (!cg) return ZLMI_RES_OK;
  for (const ZLMI_cut *cut : cg->rows.cuts)
    if (int32_t r = addtorelax(relax, cut)) return r;
  return ZLMI_RES_OK;
}

bool ZLMI_cutgen_buildrelations(ZLMI_zlmi *o)
{
  const ZLMI_settings &s = o->s;
  const ZLMI_prob &p = o->prob;
  if (o->relsbuilt) return !o->relsinfeasible;
  if (s.rootcutrounds == 0 || p.nonlinear() || p.numint() == 0) return true;
  if (!s.cut_implied_bound && !s.cut_projected_implied_bound && !s.cutclique) return true;
  std::vector<ZLMI_boundchange> fixings;
  // The presolve records made after probing may have given a variable of
  // its findings another meaning: a removed variable, a merged one, or a
  // column that now holds a new variable.
  const std::vector<ZLMI_presolve_record> &stack = o->presolved.stack;
  if (o->probed.mark < stack.size()) {
    std::vector<char> changed(static_cast<size_t>(p.numvar), 0);
    for (size_t k = o->probed.mark; k < stack.size(); ++k)
      for (const int32_t j : {stack[k].j, stack[k].k})
        if (j >= 0 && j < p.numvar) changed[static_cast<size_t>(j)] = 1;
    ZLMI_probedrelations_forget(&o->probed, changed);
    o->probed.mark = stack.size();
  }
  o->relsbuilt = true;
  o->relsinfeasible = !ZLMI_relations_build(p, s, o->glb.data(), o->gub.data(), 30000000, &o->rels,
                                            &o->cliques, &fixings, &o->probed);
  return !o->relsinfeasible;
}

int32_t zlmi_run_cut_rounds(ZLMI_zlmi *o)
{
  const ZLMI_settings &s = o->s;
  const ZLMI_prob &p = o->prob;
  // A start basis in the task (a heuristic sub-problem's) warms the root.
  if (int32_t r = ZLMI_heur_rootwarmstart(o)) return r;
  if (o->cutgen && o->cutgen->renewfrom >= 0) {
    if (int32_t r = renewpools(o)) return r;
    // Cuts kept for a problem that no longer takes them go with the rest.
    if (s.rootcutrounds == 0 || p.nonlinear() || p.numint() == 0 || ZLMI_relax_cones(o->relax))
      ZLMI_cutgen_free(&o->cutgen);
  }
  // Under outer approximation the cones are approximated first; the other
  // families then cut the linear relaxation, whose rows and bounds the conic
  // problem also meets, with conic cuts taken in every round.
  bool outer = false;
  if (const std::vector<ZLMI_cone> *cones = ZLMI_relax_cones(o->relax)) {
    try {
      if (int32_t r = oarootrounds(o, *cones)) return r;
    } catch (const std::bad_alloc &) {
      return ZLMI_RES_ERR_SPACE;
    }
    outer = ZLMI_relax_cones(o->relax) != nullptr;
    if (!outer) return ZLMI_RES_OK;
  }
  if (s.rootcutrounds == 0 || (p.nonlinear() && !outer) || p.numint() == 0) return ZLMI_RES_OK;
  if (!o->cutgen)
    if (int32_t r = ZLMI_cutgen_create(s, &o->cutgen)) return r;
  if (o->cutgen->seps.empty()) return ZLMI_RES_OK;
  return ZLMI_cutgen_rootrounds(o, s.rootcutrounds, outer);
}

int32_t ZLMI_cutgen_rootrounds(ZLMI_zlmi *o, int32_t maxrounds, bool outer)
{
  const ZLMI_settings &s = o->s;
  ZLMI_cutgen *cg = o->cutgen;
  try {
    // Infeasible global bounds: the search finds that out on its own.
    if (!ZLMI_cutgen_buildrelations(o)) return ZLMI_RES_OK;
    const auto remaining = [&]() {
      return s.timelimit < 0 ? -1.0 : std::max(0.0, s.timelimit - zlmi_elapsed(o));
    };
    ZLMI_relaxsol sol;
    const double t0 = zlmi_elapsed(o);
    if (int32_t r = ZLMI_relax_solve(o->relax, o->glb.data(), o->gub.data(), remaining(), &sol))
      return r;
    if (!cutpoint(sol)) return ZLMI_RES_OK;
    // A solve with the cuts may take some multiple of the first one; a
    // round whose solve fails to finish in that time is taken back.
    const double solvebudget = std::max(1.0, 20.0 * (zlmi_elapsed(o) - t0));
    // The gain of the loop is measured from the relaxation's first bound.
    cg->startbound = cg->endbound = sol.bound;
    bool done = false;
    if (!outer)
      if (int32_t r = processroot(o, &sol, remaining(), &done)) return r;
    if (done || !cutpoint(sol)) {
      putinfo(o);
      debugprint(o);
      return ZLMI_RES_OK;
    }
    cg->endbound = std::max(cg->endbound, sol.bound);
    std::vector<double> lastx = fullpoint(sol);
    std::vector<uint8_t> lastbasis;
    if (sol.hasbasis) lastbasis = sol.basis;
    double b = sol.bound;
    int32_t stalls = 0, need = 1;
    for (int32_t k = 0;;) {
      if (k >= maxrounds) break;
      if (s.timelimit >= 0 && zlmi_elapsed(o) > s.timelimit) break;
      ZLMI_cutlist added(false);
      ++k;
      if (int32_t r = separateround(o, sol, k, &added)) {
        // The time limit met inside a separation ends the loop as it does
        // between rounds: the search goes on with the cuts added so far and
        // stops at its own time check, with the root's bound known.
        if (r != ZLMI_RES_TRM_MAX_TIME) return r;
        for (ZLMI_separator *sep : cg->seps) sep->candidates.clear();
        break;
      }
      cg->rounds = k;
      if (cg->cutoff || added.size() == 0) break;
      const int32_t first = cg->rows.size();
      for (ZLMI_cut *cut : added.cuts) {
        if (int32_t r = addrootrow(o, cut)) return r;
      }
      const double left = remaining();
      const double limit = left < 0 ? solvebudget : std::min(left, solvebudget);
      if (int32_t r = ZLMI_relax_solve(o->relax, o->glb.data(), o->gub.data(), limit, &sol))
        return r;
      if (!cutpoint(sol)) {
        if (int32_t r = droplast(o, first)) return r;
        break;
      }
      if (!outer) {
        if (int32_t r = processroot(o, &sol, limit, &done)) return r;
        if (!cutpoint(sol)) break;
      }
      lastx = fullpoint(sol);
      lastbasis.clear();
      if (sol.hasbasis) lastbasis = sol.basis;
      const double prev = b;
      b = std::max(b, sol.bound);
      cg->endbound = b;
      int32_t stalled = 0;
      if (ZLMI_cutgen_rootstalled(b, prev, cg->startbound, s)) stalled = stalls + 1;
      stalls = stalled;
      if (ZLMI_settings_hasdebugswitch(s, "dumpcuts"))
        std::printf("root cuts: round %d added %d bound %.10g stalls %d\n", k, added.size(), b,
                    stalls);
      if (k == 1) need = 3;
      const int32_t required = ZLMI_reldiff(b, prev, 1.0) > 1e-9 ? 1 : need;
      if (stalls >= required || done) break;
      need = required;
    }
    if (s.cutselectionlevel != 1)
      if (int32_t r = dropslack(o, lastx, lastbasis)) return r;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  putinfo(o);
  debugprint(o);
  return ZLMI_RES_OK;
}

// ---- Node rounds -------------------------------------------------------------------------------

int32_t ZLMI_cutgen_preparejobs(ZLMI_zlmi *o)
{
  ZLMI_cutgen *cg = o->cutgen;
  if (!cg || (!o->s.nodecuts && !cg->outerapprox)) return ZLMI_RES_OK;
  const ZLMI_settings &s = o->s;
  try {
    while (cg->jobs.size() < o->jobs.size()) {
      auto jc = std::make_unique<ZLMI_jobcuts>();
      ZLMI_cutpool_init(&jc->pool, &cg->pool, -1, -1, -1, true);
      ZLMI_cutpool_init(&jc->conepool, &cg->conepool, -1, -1, -1, true);
      if (cg->outerapprox) {
        jc->cone = makeconesep(s);
        if (!jc->cone) return ZLMI_RES_ERR_SPACE;
        jc->cone->pool = &jc->conepool;
      } else if (int32_t r = ZLMI_cutgen_makenodelist(s, &jc->pool, &jc->seps)) {
        return r;
      }
      // The tree search starts every node separator at its base frequency.
      if (cg->jobs.empty())
        for (const ZLMI_separator *sep : jc->seps)
          if (sep->basefreq >= 0) cg->nodefreq[sep->listindex] = sep->basefreq;
      cg->jobs.push_back(std::move(jc));
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

int32_t ZLMI_cutgen_makenodelist(const ZLMI_settings &s, ZLMI_cutpool *pool,
                                 std::vector<ZLMI_separator *> *list)
{
  if (!s.job_separators) return ZLMI_RES_OK;
  // Each node separator runs every 10 levels at first; once it ran more
  // than 5 times, the more of its runs beyond 30% find nothing, the longer
  // its interval. The selection of the node round decides on its cuts, so
  // its own thresholds pass everything.
  const auto place = [&](ZLMI_separator *sep) -> int32_t {
    if (!sep) return ZLMI_RES_ERR_SPACE;
    ZLMI_separator_setminefficacy(sep, -1.0);
    ZLMI_separator_setrelefficacy(sep, -1.0);
    ZLMI_separator_setminorthogonality(sep, -1.0);
    ZLMI_separator_setfrequency(sep, 10, 0.3, 5);
    if (s.separator_pool_link) ZLMI_separator_setpool(sep, pool);
    sep->listindex = static_cast<int32_t>(list->size());
    return zlmi_add_separator(list, sep);
  };
  try {
    if (s.cutcmir)
      if (int32_t r = place(ZLMI_separator_cmir_create(s, 100, 500000000LL, 1))) return r;
    // More families at nodes, each by its own debug switch: the rounding
    // separator alone serves the node rounds by default.
    struct extra {
      const char *sw;
      bool on;
      ZLMI_separator *(*make)(const ZLMI_settings &);
    };
    const extra extras[] = {
        {"nodeknapsack", s.cutknapsack, ZLMI_separator_knapsackcover_create},
        {"nodeclique", s.cutclique, ZLMI_separator_clique_create},
        {"nodeimplied", s.cut_implied_bound, ZLMI_separator_impliedbound_create},
    };
    for (const extra &e : extras) {
      if (!e.on || !ZLMI_settings_hasdebugswitch(s, e.sw) ||
          list->size() >= static_cast<size_t>(ZLMI_NODESEP_SLOTS))
        continue;
      if (int32_t r = place(e.make(s))) return r;
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

int32_t ZLMI_cutgen_loadnode(const ZLMI_zlmi *o, int32_t job, const ZLMI_node &node)
{
  ZLMI_cutgen *cg = o->cutgen;
  if (!cg || job >= static_cast<int32_t>(cg->jobs.size())) return ZLMI_RES_OK;
  ZLMI_jobcuts &jc = *cg->jobs[job];
  if (jc.loaded == node.cuts) return ZLMI_RES_OK;
  ZLMI_relax *relax = o->jobs[job];
  const int32_t first = cg->rows.size();
  try {
    // A child keeps its parent's rows and adds its own after them: only
    // the rows past the common start change.
    int32_t keep = 0;
    if (jc.loaded && node.cuts) {
      const std::vector<ZLMI_cut *> &a = jc.loaded->cuts, &b = node.cuts->cuts;
      while (keep < static_cast<int32_t>(std::min(a.size(), b.size())) && a[keep] == b[keep])
        ++keep;
    }
    const int32_t held = ZLMI_relax_numcuts(relax) - first;
    std::vector<int32_t> gone;
    for (int32_t k = keep; k < held; ++k) gone.push_back(first + k);
    if (!gone.empty())
      if (int32_t r = ZLMI_relax_removecuts(relax, static_cast<int32_t>(gone.size()), gone.data()))
        return r;
    jc.loaded.reset();
    if (node.cuts)
      for (int32_t k = keep; k < node.cuts->size(); ++k)
        if (int32_t r = addtorelax(relax, node.cuts->cuts[k])) return r;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  jc.loaded = node.cuts;
  return ZLMI_RES_OK;
}

int32_t ZLMI_cutgen_separate(const ZLMI_zlmi *o, int32_t job, ZLMI_node *node, const double *lb,
                             const double *ub, double timelimit, ZLMI_relaxsol *sol)
{
  ZLMI_cutgen *cg = o->cutgen;
  const ZLMI_settings &s = o->s;
  const ZLMI_prob &p = o->prob;
  if (cg && cg->outerapprox) return ZLMI_cutgen_separatecones(o, job, node, lb, ub, timelimit, sol);
  if (!cg || !s.nodecuts || job >= static_cast<int32_t>(cg->jobs.size()) || node->depth == 0 ||
      !node->separate || p.nonlinear() || sol->status != ZLMI_RELAX_OPTIMAL)
    return ZLMI_RES_OK;
  ZLMI_jobcuts &jc = *cg->jobs[job];
  const double cutoff = zlmi_getcutoff(o);
  std::vector<ZLMI_separator *> duelist;
  if (s.job_separators)
    if (int32_t r = ZLMI_cutgen_duelist(jc.seps, cg->nodefreq.data(), *node, &duelist)) return r;
  const bool due = !duelist.empty();
  const bool usepool = s.separator_pool_link && ZLMI_cutpool_getsize(&jc.pool) > 0;
  if (!due && !usepool) return ZLMI_RES_OK;
  try {
    if (int32_t r = ZLMI_cutgen_loadnode(o, job, *node)) return r;
    std::vector<double> act(p.numcon);
    double b = sol->bound;
    // The rows a path gathers slow its relaxations down: a node holds at
    // most as many cuts of its own as the problem has rows (at least 500).
    const int32_t room = std::max(500, p.numcon);
    for (int32_t k = 1; b < cutoff && (!node->cuts || node->cuts->size() < room); ++k) {
      ZLMI_cutlist candidates(false);
      if (usepool)
        if (int32_t r = ZLMI_cutpool_getcandidates(&jc.pool, sol->x.data(), s.cut_min_efficacy,
                                                   node->cuts.get(), &candidates))
          return r;
      if (due) {
        ZLMI_prob_activities(p, sol->x.data(), act.data());
        ZLMI_sepdata d;
        d.prob = &p;
        d.s = &s;
        d.lb = o->glb.data();
        d.ub = o->gub.data();
        d.x = sol->x.data();
        d.act = act.data();
        d.redcost = sol->redcost.empty() ? nullptr : sol->redcost.data();
        d.rowdual = static_cast<int64_t>(sol->y.size()) >= p.numcon ? sol->y.data() : nullptr;
        d.rowderived =
            static_cast<int64_t>(o->rowderived.size()) >= p.numcon ? o->rowderived.data() : nullptr;
        d.cutoff = cutoff;
        d.seed = s.seed + node->id;
        d.rels = o->relsbuilt ? &o->rels : nullptr;
        d.cliques = o->relsbuilt ? &o->cliques : nullptr;
        const int32_t budget = std::max(s.node_cut_limit - candidates.size(), 0);
        // Bound changes found here hold globally, but the global bounds
        // change only between rounds: the node's own bounds are enough, and
        // the separators' queues are dropped. The node's relaxation, not a
        // separator's cut-off, decides on the node.
        bool cutoffflag = false;
        if (int32_t r = ZLMI_cutgen_runseparators(duelist, d, &candidates, budget, false, k, node,
                                                  nullptr, nullptr, nullptr, &cutoffflag))
          return r;
      }
      std::unique_ptr<ZLMI_cutlist> next;
      if (int32_t r = roundlist(*node, &next)) return r;
      const int32_t c0 = next->size();
      const int32_t limit = std::min(s.node_cut_limit, room - c0);
      if (int32_t r =
              ZLMI_cutsel_select(&candidates, sol->x.data(), p.numvar, limit, s.cut_min_efficacy,
                                 s.cut_rel_efficacy, s.cut_min_orthogonality, next.get()))
        return r;
      if (next->size() == c0) break;
      // Each due separator is credited with the new cuts of its family.
      for (ZLMI_separator *sep : duelist) {
        sep->selected = 0;
        for (int32_t q = c0; q < next->size(); ++q)
          if (next->cuts[q]->family == sep->family) ++sep->selected;
        sep->totalselected += sep->selected;
      }
      std::shared_ptr<ZLMI_cutlist> before;
      ZLMI_relaxsol again;
      if (int32_t r = solvewith(o, job, node, *next, c0, lb, ub, timelimit, &before, &again))
        return r;
      if (again.status == ZLMI_RELAX_INFEAS) {
        // The node holds no integer point: its cuts proved it.
        *sol = std::move(again);
        break;
      }
      if (again.status != ZLMI_RELAX_OPTIMAL) {
        if (int32_t r = restore(o, job, node, std::move(before))) return r;
        break;
      }
      const double prev = b;
      b = std::max(b, again.bound);
      again.iterations += sol->iterations;
      again.simplexiterations += sol->simplexiterations;
      *sol = std::move(again);
      if (ZLMI_reldiff(b, prev, 1.0) <= s.reldualboundimprovement) break;
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

void ZLMI_cutgen_betweenrounds(ZLMI_zlmi *o)
{
  ZLMI_cutgen *cg = o->cutgen;
  if (!cg || !o->s.nodecuts) return;
  ZLMI_cutpool_age(&cg->pool);
  for (const auto &jc : cg->jobs) {
    cg->noderounds += jc->rounds;
    cg->nodecutsadded += jc->added;
    jc->rounds = jc->added = 0;
  }
  // Per list index of the first job's node list: the counts of every job's
  // separator at that index, and the index's frequency from their totals.
  if (o->s.job_separators && !cg->jobs.empty()) {
    const std::vector<ZLMI_separator *> &first = cg->jobs[0]->seps;
    for (size_t i = 0; i < first.size() && i < static_cast<size_t>(ZLMI_NODESEP_SLOTS); ++i) {
      for (const auto &jc : cg->jobs)
        if (i < jc->seps.size())
          ZLMI_separator_takecounts(jc->seps[i], &cg->nodeexec[i], &cg->nodefruitless[i]);
      cg->nodefreq[i] = ZLMI_cutgen_nodefrequency(*first[i], cg->nodeexec[i], cg->nodefruitless[i],
                                                  cg->nodefreq[i]);
    }
  }
  if (ZLMI_settings_hasdebugswitch(o->s, "dumpcuts")) {
    std::printf("node cuts: rounds %lld cuts %lld frequency %d at %.2f s\n",
                static_cast<long long>(cg->noderounds), static_cast<long long>(cg->nodecutsadded),
                cg->nodefreq[0], zlmi_elapsed(o));
    if (!cg->jobs.empty())
      for (const ZLMI_separator *sep : cg->jobs[0]->seps)
        std::printf("node cuts: %s at index %d frequency %d runs %lld fruitless %lld\n",
                    sep->name.c_str(), sep->listindex, cg->nodefreq[sep->listindex],
                    static_cast<long long>(cg->nodeexec[sep->listindex]),
                    static_cast<long long>(cg->nodefruitless[sep->listindex]));
  }
}
