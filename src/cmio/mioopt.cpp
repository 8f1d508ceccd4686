// The solve of the mixed-integer optimizer: root preparation and
// propagation, then the branch-and-bound loop. Each node is evaluated in
// these steps: its bounds (global bounds and the node's changes), bound
// propagation, the relaxation, the cutoff test, the pseudocost update,
// reduced-cost fixing, and then either an integer solution or a branching.
//
// A node is closed only for a proved reason: infeasible propagation or
// relaxation, a bound at or above the cutoff, an integer solution, an
// integral point no better than the incumbent from a relaxation exact for
// the node, or a bound within the gap tolerances of the incumbent (these
// two remembered, so that the reported bound stays true). A node whose
// relaxation gives no answer and that cannot be branched further is kept
// as unresolved: the search then cannot claim optimality below its bound.
#include "cmio/include/mioopt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <numeric>
#include <utility>

#include "cmio/include/conwatch.h"
#include "cmio/include/cutgen.h"
#include "cmio/include/decomp.h"
#include "cmio/include/heur.h"
#include "cmio/include/heurimpl.h"
#include "cmio/include/miores.h"
#include "cmio/include/mioutil.h"
#include "cmio/include/nodesel.h"
#include "cmio/include/objprop.h"
#include "cmio/include/orbitope.h"
#include "cmio/include/presol_check.h"
#include "cmio/include/redcost.h"
#include "cmio/include/simopt.h"
#include "cmio/include/symmetry.h"
#include "cpub/cotton.h"
#include "zolma.h"
#include "zolma/zolmatask.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

double scale(double v) { return std::max(1.0, std::fabs(v)); }

// The task whose clones solve the relaxations: the presolved rows when the
// presolve changed them, else the task's own.
zlmtaskt *relaxtask(const ZLMI_zlmi *o) { return o->presolved.task ? o->presolved.task : o->task; }

// A relaxation of the problem; an outer-approximated one has its large
// cones lifted into three-member sub-cones before any cut row.
int32_t makerelax(const ZLMI_zlmi *o, ZLMI_relax **relax)
{
  if (int32_t r = ZLMI_relax_create(relaxtask(o), o->prob, o->s, relax)) return r;
  if (!ZLMI_relax_cones(*relax)) return ZLMI_RES_OK;
  const int32_t r = ZLMI_relax_liftcones(*relax);
  if (r) ZLMI_relax_free(relax);
  return r;
}

// ---- Incumbent ----------------------------------------------------------------------------------

// Bound fixing by cutoff: global reduced-cost fixing from the root
// relaxation, run with each new incumbent, whose cutoff is the one the
// fixings test: the root's reduced costs bound every solution in the root's
// box, which holds all solutions.
int32_t zlmi_cutoff_fixing(ZLMI_zlmi *o);

// Counts a solved relaxation in the statistics.
void countrelaxation(ZLMI_zlmi *o, const ZLMI_relaxsol &sol)
{
  ++o->stats.relaxs;
  o->stats.relaxiter += sol.iterations;
  o->stats.simplexiter += sol.simplexiterations;
}

// Solves the relaxation in the box lb..ub within the time the run has left
// (and within cap seconds when cap is not negative), and counts it.
int32_t solvecounted(ZLMI_zlmi *o, const double *lb, const double *ub, ZLMI_relaxsol *sol,
                     double cap = -1.0)
{
  double left = o->s.timelimit < 0 ? -1.0 : std::max(0.0, o->s.timelimit - zlmi_elapsed(o));
  if (cap >= 0.0) left = left < 0.0 ? cap : std::min(left, cap);
  if (int32_t r = ZLMI_relax_solve(o->relax, lb, ub, left, sol)) return r;
  countrelaxation(o, *sol);
  return ZLMI_RES_OK;
}

bool exactleafbounds(const ZLMI_prob &p, double slack, std::vector<double> *lb,
                     std::vector<double> *ub, bool rounding = false);

// Solves the continuous part of the problem with the integer variables
// fixed by lb = ub (within cap seconds when cap is not negative); solved
// tells whether the answer was optimal, and then point is its point with
// the integer variables at their values and obj its objective.
int32_t solvefixed(ZLMI_zlmi *o, const std::vector<double> &lb, const std::vector<double> &ub,
                   double cap, std::vector<double> *point, double *obj, bool *solved)
{
  *solved = false;
  const ZLMI_prob &p = o->prob;
  ZLMI_relaxsol sol;
  if (int32_t r = solvecounted(o, lb.data(), ub.data(), &sol, cap)) return r;
  if (sol.status != ZLMI_RELAX_OPTIMAL) return ZLMI_RES_OK;
  *solved = true;
  auto exact = [&p, &lb](const ZLMI_relaxsol &answer) {
    std::vector<double> x(answer.x);
    for (int32_t j = 0; j < p.numvar; ++j)
      if (p.isint[j]) x[j] = lb[j];
    return x;
  };
  *point = exact(sol);
  // The relaxation keeps the fixed integer variables within its tolerance
  // of their values; with large coefficients the exact values can move a
  // row farther out of its sides than the relaxation's point is. The
  // continuous part is then solved once more within the bounds that the
  // linear rows give it at the exact values (exactleafbounds), and that
  // point is taken when it meets the rows: the drift of an integer column
  // buys nothing there. A binary left at 3.3e-10 by the relaxation let
  // x3 <= 1e5 x1 give x3 = 3.3e-5, and the point of objective -1.50005 beat
  // the optimum -1.5 of the problem. When those bounds cross even with the
  // check's whole tolerance and the rounding of the rows' sums, no point
  // of the exact values meets the rows, and the relaxation's point holds
  // only through its drift: x4 = 1.00000087 past its bound 1, times -6.791
  // in an equation beside -1e5 x8, freed 1e-5 x6 of another equation
  // beside -1e6 x8 to take x6 = 2 for 8, and that point beat the optimum
  // by 54. It is not kept then: the exact point, which misses a row, is
  // left. Otherwise the relaxation's point, integral within the tolerance,
  // is kept.
  if (ZLMI_prob_maxviol(p, point->data()) > o->s.feastol &&
      ZLMI_prob_maxviol(p, sol.x.data()) <= o->s.feastol) {
    std::vector<double> el(lb), eu(ub);
    ZLMI_relaxsol again;
    bool empty = false;
    if (!p.nonlinear()) {
      if (exactleafbounds(p, 0.5 * o->s.feastol, &el, &eu)) {
        if (int32_t r = solvecounted(o, el.data(), eu.data(), &again, cap)) return r;
      } else {
        el = lb;
        eu = ub;
        empty = p.numint() > 0 && !exactleafbounds(p, o->s.feastol, &el, &eu, true);
      }
    }
    std::vector<double> y;
    if (again.status == ZLMI_RELAX_OPTIMAL) y = exact(again);
    if (!y.empty() && ZLMI_prob_maxviol(p, y.data()) <= o->s.feastol)
      *point = std::move(y);
    else if (!empty)
      *point = sol.x;
  }
  *obj = p.nonlinear() ? sol.objval : ZLMI_prob_linobj(p, point->data());
  return ZLMI_RES_OK;
}

bool repairconicpoint(const ZLMI_zlmi *o, const std::vector<double> &lb,
                      const std::vector<double> &ub, std::vector<double> *point, double *obj);

// Completes a point that is integral on the integer variables: they are
// rounded, and for problems with continuous variables or nonlinear parts the
// continuous part is solved anew with the integer variables fixed. feasible
// tells whether the result meets the problem within the feasibility
// tolerance; obj is its minimized objective. The solve gets at most cap
// seconds when cap is not negative.
int32_t completesolution(ZLMI_zlmi *o, const std::vector<double> &x, std::vector<double> *point,
                         double *obj, bool *feasible, double cap = -1.0)
{
  *feasible = false;
  const ZLMI_prob &p = o->prob;
  *point = x;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j]) (*point)[j] = std::nearbyint((*point)[j]);
  *obj = ZLMI_prob_linobj(p, point->data());
  // A linear problem's rounded point that already meets the rows needs no
  // solve.
  const bool rounded = !p.nonlinear() && ZLMI_prob_maxviol(p, point->data()) <= o->s.feastol;
  const bool continuous = p.numint() < p.numvar;
  if (!rounded && (continuous || p.nonlinear())) {
    std::vector<double> lb(o->glb), ub(o->gub);
    for (int32_t j = 0; j < p.numvar; ++j)
      if (p.isint[j]) lb[j] = ub[j] = (*point)[j];
    bool solved = false;
    if (int32_t r = solvefixed(o, lb, ub, cap, point, obj, &solved)) return r;
    if (!solved) return ZLMI_RES_OK;
    // An interior-point answer meets its rows relative to their size: a row
    // with the constant 187311.86 of a rotated cone's member met at 3.7e-6,
    // 2e-11 of its size, which the optimal answer allows and the check of
    // the point does not. Such a point is solved again with the relaxation's
    // tolerances at 1e-12 and that answer taken when it misses less (a
    // linear leaf has the same second solve, closebyprecise). The point is
    // held to the given problem too, which the incumbent's check
    // (acceptsolution) measures: a row that presolve scaled or turned into
    // a bound is met more loosely by the relaxation than by the given row
    // (x6 <= 1.2421358 of the row 0.604 x6 - 1.132 x1 + ... <= -4.14275,
    // with a second-order cone: the leaf's point at x6 = 1.2421383 met the
    // reduced problem within 9.1e-7 and missed the given row by 1.6e-6, and
    // the search ended without a solution on numerical trouble).
    const auto missed = [o, &p](const std::vector<double> &y) {
      return std::max(ZLMI_prob_maxviol(p, y.data()), ZLMI_presolve_violation(o->presolved, y));
    };
    if (p.nonlinear() && missed(*point) > o->s.feastol) {
      std::vector<double> again;
      double againobj = 0.0;
      if (int32_t r = ZLMI_relax_setprecise(o->relax, true)) return r;
      int32_t r = solvefixed(o, lb, ub, cap, &again, &againobj, &solved);
      if (int32_t rr = ZLMI_relax_setprecise(o->relax, false); r == ZLMI_RES_OK) r = rr;
      if (r != ZLMI_RES_OK) return r;
      if (solved && missed(again) < missed(*point)) {
        *point = std::move(again);
        *obj = againobj;
      }
      if (ZLMI_prob_maxviol(p, point->data()) > o->s.feastol)
        repairconicpoint(o, lb, ub, point, obj);
    }
  }
  // Without integer variables the problem is a continuous one, and its
  // answer is the relaxation's, judged as a continuous optimizer's answer
  // is: relative to the size of each row (sched_50_50_orig: a row of 2503
  // terms summing to 1e5 held within 3.9e-6 of its side 0, 4e-11 of its
  // size, and the search ended without a solution).
  *feasible = ZLMI_prob_maxviol(p, point->data(), p.numint() == 0) <= o->s.feastol;
  return ZLMI_RES_OK;
}

// Completes anew, on the problem as given, a point of the presolved
// problem whose expansion misses a row of the given one: a presolve that
// fixed a column to a sliver of the values a dropped row allows, and
// recovers another column from it, can expand a point of the sliver's end
// into one that misses the dropped row by its coefficients' scale times the
// sliver's rounding. The expansion's integer values are fixed and its
// continuous part is solved on the given problem; repaired tells whether
// that point meets the given problem and, taken back to the presolved
// variables, expands into a point that does. point and obj are then the
// presolved point and its objective. Linear problems only.
int32_t repairpoint(ZLMI_zlmi *o, std::vector<double> *point, double *obj, bool *repaired)
{
  *repaired = false;
  const ZLMI_prob &given = o->presolved.original;
  if (given.nonlinear() || !given.cones.empty() || given.numint() == given.numvar)
    return ZLMI_RES_OK;
  std::vector<double> y(*point);
  y.resize(static_cast<size_t>(given.numvar), 0.0);
  ZLMI_presolve_expand(o->presolved.stack, y.data());
  std::vector<double> lb(given.lb), ub(given.ub);
  for (int32_t j = 0; j < given.numvar; ++j) {
    if (!given.isint[j]) continue;
    y[j] = std::nearbyint(y[j]);
    if (y[j] < lb[j] || y[j] > ub[j]) return ZLMI_RES_OK;
    lb[j] = ub[j] = y[j];
  }
  if (!o->givenrelax)
    if (int32_t r = ZLMI_relax_create(o->task, given, o->s, &o->givenrelax)) return r;
  const double left = o->s.timelimit < 0 ? -1.0 : std::max(0.0, o->s.timelimit - zlmi_elapsed(o));
  ZLMI_relaxsol sol;
  if (int32_t r = ZLMI_relax_solve(o->givenrelax, lb.data(), ub.data(), left, &sol)) return r;
  countrelaxation(o, sol);
  if (sol.status != ZLMI_RELAX_OPTIMAL) return ZLMI_RES_OK;
  y = sol.x;
  for (int32_t j = 0; j < given.numvar; ++j)
    if (given.isint[j]) y[j] = lb[j];
  if (ZLMI_prob_maxviol(given, y.data()) > o->s.feastol) return ZLMI_RES_OK;
  std::vector<double> x(y);
  ZLMI_presolve_crushpoint(o->presolved.stack, 0, x.data());
  x.resize(static_cast<size_t>(o->prob.numvar));
  if (!ZLMI_presolve_check(o->presolved, o->s, x)) return ZLMI_RES_OK;
  *obj = ZLMI_prob_linobj(o->prob, x.data());
  *point = std::move(x);
  *repaired = true;
  return ZLMI_RES_OK;
}

// Whether the run holds as many solutions as the solution limit allows.
bool solutionlimitreached(const ZLMI_zlmi *o)
{
  return o->s.maxsols != -1 && o->numsols >= o->s.maxsols;
}

// Makes a feasible point the incumbent when it improves the objective. Once
// the solution limit is reached no later point is taken, also not from the
// other jobs of the same round: the run stops at the limit's solution.
int32_t acceptsolution(ZLMI_zlmi *o, std::vector<double> point, double obj, bool *accepted)
{
  *accepted = false;
  if (o->hasinc && obj >= o->incobj) return ZLMI_RES_OK;
  if (!ZLMI_presolve_check(o->presolved, o->s, point)) {
    bool repaired = false;
    if (int32_t r = repairpoint(o, &point, &obj, &repaired)) return r;
    if (!repaired || (o->hasinc && obj >= o->incobj)) return ZLMI_RES_OK;
  }
  if (solutionlimitreached(o)) return ZLMI_RES_OK;
  if (!o->hasinc) o->stats.firstsoltime = zlmi_elapsed(o);
  o->hasinc = true;
  o->incobj = obj;
  o->incx = std::move(point);
  ++o->numsols;
  ++o->incversion;
  *accepted = true;
  ZLMI_nodestore_prune(&o->store, zlmi_getcutoff(o));
  if (o->s.redcostfixing)
    if (int32_t r = zlmi_cutoff_fixing(o)) return r;
  return zlmi_event(o, ZLMI_EVENT_NEW_SOLUTION);
}

// Offers a point that is integral on the integer variables; accepted tells
// whether it became the incumbent, tied (when given) whether its completion
// meets the problem but does not improve on the incumbent, and pointobj
// (when given) the objective of that completion (+inf when it fails); cap
// limits the completion's solve (seconds, when not negative).
int32_t offersolution(ZLMI_zlmi *o, const std::vector<double> &x, bool *accepted,
                      bool *tied = nullptr, double *pointobj = nullptr, double cap = -1.0)
{
  *accepted = false;
  if (tied) *tied = false;
  if (pointobj) *pointobj = std::numeric_limits<double>::infinity();
  std::vector<double> point;
  double obj = 0.0;
  bool feasible = false;
  if (int32_t r = completesolution(o, x, &point, &obj, &feasible, cap)) return r;
  if (!feasible) return ZLMI_RES_OK;
  if (tied) *tied = o->hasinc && obj >= o->incobj;
  if (pointobj) *pointobj = obj;
  return acceptsolution(o, std::move(point), obj, accepted);
}

}  // namespace

void zlmi_fix_implied(const ZLMI_relations &rels, int32_t j, int32_t l, double *lb, double *ub)
{
  if (j >= static_cast<int32_t>(rels.vars.size())) return;
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t i = 0, n = ZLMI_var_getnumimpls(rels, j, l, r, 1); i < n; ++i) {
      const ZLMI_implentry &e = ZLMI_var_getimpl(rels, j, i, l, r, 1);
      const int32_t y = ZLMI_impl_getvar(e);
      const double v = ZLMI_impl_getvalue(e);
      if (r == 1)
        lb[y] = std::max(v, lb[y]);
      else
        ub[y] = std::min(v, ub[y]);
    }
}

bool zlmi_fix_to_startsol(const ZLMI_settings &s, const ZLMI_prob &p, const ZLMI_relations &rels,
                          const std::vector<double> &x, double slack, double *lb, double *ub)
{
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (!p.isint[j]) continue;
    if (ZLMI_fracpart(x[j]) > s.inttol) return false;
    const double v = std::nearbyint(x[j]);
    lb[j] = v - slack;
    ub[j] = v + slack;
    zlmi_fix_implied(rels, j, std::fabs(v) <= s.inttol ? 1 : 0, lb, ub);
  }
  return true;
}

namespace {

// The constructed solution when the integer variables fixed exactly at their
// start values leave the rows infeasible: the rows and the model
// implications are solved once more with each integer variable free to
// move a tenth of the integrality tolerance, which a row whose coefficients
// make it meet the start values only up to rounding then admits. The point
// keeps the solved values: they lie within the integrality tolerance.
int32_t constructloosely(ZLMI_zlmi *o, std::vector<double> *point, double *obj, bool *feasible)
{
  *feasible = false;
  const ZLMI_prob &p = o->prob;
  if (p.numint() == p.numvar && !p.nonlinear()) return ZLMI_RES_OK;
  std::vector<double> lb(o->glb), ub(o->gub);
  if (!zlmi_fix_to_startsol(o->s, p, o->rels, o->startx, o->s.inttol / 10, lb.data(), ub.data()))
    return ZLMI_RES_OK;
  ZLMI_relaxsol sol;
  if (int32_t r = solvecounted(o, lb.data(), ub.data(), &sol)) return r;
  if (sol.status != ZLMI_RELAX_OPTIMAL) return ZLMI_RES_OK;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j] && ZLMI_fracpart(sol.x[j]) > o->s.inttol) return ZLMI_RES_OK;
  *point = sol.x;
  *obj = p.nonlinear() ? sol.objval : ZLMI_prob_linobj(p, point->data());
  *feasible = ZLMI_prob_maxviol(p, point->data()) <= o->s.feastol;
  return ZLMI_RES_OK;
}

// The start values given with the task: taken as they are when they meet a
// linear problem (the initial solution), and, when asked, completed by
// solving the continuous part with the integer variables fixed at their
// rounded values (the constructed solution).
int32_t trystart(ZLMI_zlmi *o)
{
  const ZLMI_prob &p = o->prob;
  // The start is a solution of the task, so it is judged on the problem as
  // given, integer variables included (presolve may have made continuous
  // ones integer); the search takes it in the presolved variables when it
  // passes there too (a presolve that kept only better points may have cut
  // it off).
  const ZLMI_prob &given = o->presolved.active ? o->presolved.original : p;
  if (static_cast<int32_t>(o->startx.size()) != given.numvar) return ZLMI_RES_OK;
  bool integral = true;
  for (int32_t j = 0; j < given.numvar; ++j)
    if (given.isint[j] && ZLMI_fracpart(o->startx[j]) > o->s.inttol) integral = false;
  bool accepted = false;
  std::vector<double> rounded(o->startx);
  for (int32_t j = 0; j < given.numvar; ++j)
    if (given.isint[j]) rounded[j] = std::nearbyint(rounded[j]);
  if (!p.nonlinear() && integral && ZLMI_prob_maxviol(given, rounded.data()) <= o->s.feastol) {
    o->stats.initialfound = true;
    o->stats.initialobj = ZLMI_prob_linobj(given, rounded.data());
    std::vector<double> point(rounded);
    if (o->presolved.active) ZLMI_presolve_crushpoint(o->presolved.stack, 0, point.data());
    if (ZLMI_prob_maxviol(p, point.data()) <= o->s.feastol) {
      const double obj = ZLMI_prob_linobj(p, point.data());
      if (int32_t r = acceptsolution(o, std::move(point), obj, &accepted)) return r;
    }
  }
  if (!o->s.constructsol) return ZLMI_RES_OK;
  o->stats.construct = -1;
  if (!integral) return ZLMI_RES_OK;
  std::vector<double> point;
  double obj = 0.0;
  bool feasible = false;
  if (int32_t r = completesolution(o, o->startx, &point, &obj, &feasible)) return r;
  if (!feasible)
    if (int32_t r = constructloosely(o, &point, &obj, &feasible)) return r;
  if (!feasible) return ZLMI_RES_OK;
  o->stats.construct = 1;
  o->stats.constructobj = obj;
  return acceptsolution(o, std::move(point), obj, &accepted);
}

// ---- Node evaluation ----------------------------------------------------------------------------

// Whether the gap tolerances hold between an objective value z and a
// bound b.
bool gapholds(const ZLMI_zlmi *o, double z, double b)
{
  const double g = std::max(0.0, z - b);
  return g <= o->s.absgaptol || g / std::max(std::fabs(z), o->s.relgapconst) <= o->s.relgaptol;
}

// Whether the gap tolerances already hold between the incumbent and a bound.
bool withingap(const ZLMI_zlmi *o, double bound)
{
  return o->hasinc && gapholds(o, o->incobj, bound);
}

using nodebounds = ZLMI_nodebounds;

// The optimum that an optimal relaxation's answer vouches for. An
// interior-point answer's primal objective: its bound lies ten times the
// optimizer's gap tolerance below it, which near an objective of 0 never
// meets the relative gap tolerance. A simplex answer's bound, the smaller
// of its two objectives: reduced costs within the dual tolerance on wide
// ranges can leave its primal objective far above the optimum (8.5e-11 on a
// basic variable across 5.3e5 left an integral point 4.5e-5 above the
// node's optimum of -4.16e-4, and the node closed by that point lost it).
double relaxoptimum(const ZLMI_relaxsol &sol) { return sol.hasbasis ? sol.bound : sol.objval; }

// Whether a relaxation's point (a ray of an unbounded one) moves a variable
// that is not isolated, one of a cone, by more than the zero tolerance. A
// ray of a linear relaxation with rational data scales to an integral one,
// so a point of the problem starts a ray of the problem itself; a ray
// through a cone can have irrational ratios that no integral point follows
// (x0 >= sqrt(2) |x1| beside 2 x1^2 >= x0^2 keeps x0 = sqrt(2) x1, and the
// one integral point is 0). An answer without its ray moves every variable
// as far as anyone knows.
bool zlmi_has_nonisolated_value(const ZLMI_settings &s, const ZLMI_prob &p,
                                const std::vector<double> &x)
{
  const bool known = x.size() == static_cast<size_t>(p.numvar);
  for (int32_t j = 0; j < p.numvar; ++j)
    if ((!known || std::fabs(x[j]) > s.zerotol) && !ZLMI_var_isisolated(p, j)) return true;
  return false;
}

// Whether the node's bounds fix every integer variable.
bool integersfixed(const ZLMI_prob &p, const nodebounds &b)
{
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j] && b.lb[j] < b.ub[j]) return false;
  return true;
}

std::unique_ptr<ZLMI_node> child(ZLMI_zlmi *o, ZLMI_babjob *job, const ZLMI_node &parent,
                                 const std::vector<ZLMI_bndchg> &extra, double bound)
{
  std::unique_ptr<ZLMI_node> n;
  if (ZLMI_node_create(zlmi_newnodeid(o, job->index), &parent, -1, 0, 0.0, &n))
    throw std::bad_alloc();
  n->bound = bound;
  n->estimate = bound;
  n->changes.append(extra.begin(), extra.end());
  ZLMI_node_compactchanges(n.get(), o->prob.numvar);
  return n;
}

// Splits the domain of an integer variable that is not fixed, for nodes
// whose relaxation gave no usable point: at value v when given (three
// children: below, at and above v), else in the middle. false when every
// integer variable is fixed.
bool splitdomain(ZLMI_zlmi *o, ZLMI_babjob *job, const ZLMI_node &node, const nodebounds &b,
                 const double *x)
{
  const ZLMI_prob &p = o->prob;
  int32_t pick = -1;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j] && b.lb[j] < b.ub[j] &&
        (pick < 0 || b.ub[j] - b.lb[j] > b.ub[pick] - b.lb[pick]))
      pick = j;
  if (pick < 0) return false;
  const double l = b.lb[pick], u = b.ub[pick];
  std::vector<std::pair<double, double>> parts;
  if (x) {
    const double v = std::clamp(std::nearbyint(x[pick]), l, u);
    if (l <= v - 1) parts.push_back({l, v - 1});
    parts.push_back({v, v});
    if (v + 1 <= u) parts.push_back({v + 1, u});
  } else {
    double mid = std::isfinite(l) && std::isfinite(u) ? std::floor(0.5 * (l + u))
                 : std::isfinite(l)                   ? l
                 : std::isfinite(u)                   ? u - 1
                                                      : 0.0;
    parts.push_back({l, mid});
    parts.push_back({mid + 1, u});
  }
  for (auto [lo, up] : parts) {
    auto c = child(o, job, node, {{pick, lo, up}}, node.bound);
    c->path.push_back(pick);
    ZLMI_nodestore_push(&o->store, std::move(c));
  }
  ++o->stats.branches;
  return true;
}

// The reduced-cost fixings of a node's optimal relaxation sol over its
// bounds b with the current cutoff, counted in the statistics.
void redcostfix(ZLMI_zlmi *o, const ZLMI_relaxsol &sol, const nodebounds &b,
                const std::vector<ZLMI_redcostbasic> &implied,
                const std::vector<ZLMI_bndchg> &fixed, std::vector<ZLMI_bndchg> *out)
{
  o->stats.redcostfixed += ZLMI_redcost_fix(o->prob, o->s, sol, b.lb.data(), b.ub.data(),
                                            zlmi_getcutoff(o), implied, fixed, out);
}

int32_t zlmi_cutoff_fixing(ZLMI_zlmi *o)
{
  if (o->rootsol.redcost.empty()) return ZLMI_RES_OK;
  nodebounds b{o->rootlb, o->rootub};
  std::vector<ZLMI_bndchg> fixes;
  redcostfix(o, o->rootsol, b, o->rootimplied, {}, &fixes);
  for (const ZLMI_bndchg &c : fixes) {
    if (int32_t r = zlmi_setgloballb(o, c.j, std::max(o->glb[c.j], c.lo))) return r;
    if (int32_t r = zlmi_setglobalub(o, c.j, std::min(o->gub[c.j], c.up))) return r;
  }
  return ZLMI_RES_OK;
}

// The value of an integer variable in the node's relaxation x, taken within
// the node's bounds: the relaxation may leave them by its feasibility
// tolerance, relative to the data, which can exceed the integrality
// tolerance (x = -22.000013 on x >= -22 next to a cone head of 2.4e7), and
// a branching at such a value gives one empty child and one equal to the
// node, without end.
double nodevalue(double x, double lb, double ub) { return std::min(std::max(x, lb), ub); }

// The integer variables the node can branch on (unfixed, fractional at x)
// with their pseudocost products, and their pseudocost and inference
// scores normalized against the mean product and the mean up-inference
// ratio; sorted by ZLMI_branch_candcompare.
std::vector<ZLMI_branchcand> branchcands(const ZLMI_zlmi *o, const ZLMI_pscost &ps,
                                         const std::vector<double> &x, const nodebounds &b)
{
  const ZLMI_prob &p = o->prob;
  const double meanproduct = std::max(std::max(0.5 * ZLMI_pscost_getaverage(ps, 1), 1e-6) *
                                          std::max(0.5 * ZLMI_pscost_getaverage(ps, 0), 1e-6),
                                      1e-6);
  const double meanratio = std::max(ZLMI_branch_avginference(p, o->inference), 1e-6);
  std::vector<ZLMI_branchcand> cands;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (!p.isint[j] || b.lb[j] == b.ub[j]) continue;
    const double v = nodevalue(x[j], b.lb[j], b.ub[j]);
    const double f = v - std::floor(v);
    if (f <= o->s.inttol || f >= 1.0 - o->s.inttol) continue;
    const double down = ZLMI_pscost_get(ps, j, 0) * f, up = ZLMI_pscost_get(ps, j, 1) * (1.0 - f);
    ZLMI_branchcand c;
    c.j = j;
    c.binary = b.lb[j] == 0.0 && b.ub[j] == 1.0;
    c.product = std::max(down, 1e-6) * std::max(up, 1e-6);
    const double rel = c.product / meanproduct;
    c.pscorenorm = rel / (rel + 1.0);
    c.inference = ZLMI_inference_ratio(o->inference, j);
    const double infrel = c.inference / meanratio;
    c.infscorenorm = infrel / (infrel + 1.0);
    // The sort key is the product itself. Mixing in the inference score
    // as pscorenorm / V + 1e-4 V infscorenorm, V the degeneracy factor of
    // the node's relaxation (ZLMI_branch_degeneracy), grew the MIPLIB 3 trees by a
    // tenth (2132 to 2331 branches, most on enigma, p0201 and stein27),
    // and pscorenorm / V alone, the same order in exact arithmetic, turns
    // products equal but for rounding into ties that also grew them.
    c.score = c.product;
    cands.push_back(c);
  }
  std::sort(cands.begin(), cands.end(), ZLMI_branch_candcompare);
  return cands;
}

}  // namespace

int32_t zlmi_branchvar(const ZLMI_zlmi *o, const std::vector<double> &x,
                       const std::vector<double> &lb, const std::vector<double> &ub,
                       const ZLMI_pscost *ps)
{
  const std::vector<ZLMI_branchcand> cands =
      branchcands(o, ps ? *ps : o->pscost, x, nodebounds{lb, ub});
  return cands.empty() ? -1 : cands[0].j;
}

void ZLMI_node_computeestimate(const ZLMI_prob &p, const ZLMI_pscost &ps, const double *x,
                               ZLMI_node *node)
{
  double bound = 0.0;
  if (!ZLMI_node_getbound(*node, &bound)) return;
  double sum = 0.0;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j])
      sum += std::min((std::ceil(x[j]) - x[j]) * ZLMI_pscost_get(ps, j, 1),
                      (x[j] - std::floor(x[j])) * ZLMI_pscost_get(ps, j, 0));
  node->estimate = bound + sum;
}

bool ZLMI_branch_candcompare(const ZLMI_branchcand &a, const ZLMI_branchcand &b)
{
  if (a.binary != b.binary) return a.binary;
  if (a.score != b.score) return a.score > b.score;
  return a.j < b.j;
}

double ZLMI_branch_avginference(const ZLMI_prob &p, const ZLMI_inference &inf)
{
  double sum = 0.0;
  int32_t n = 0;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j]) {
      sum += ZLMI_inference_ratio(inf, j);
      ++n;
    }
  return sum / static_cast<double>(std::max(n, 1));
}

double ZLMI_branch_degeneracy(const ZLMI_prob &p, const ZLMI_settings &s, const ZLMI_relaxsol &sol,
                              const double *lb, const double *ub)
{
  const int32_t n = ZLMI_babjob_getnumcols(p), rows = ZLMI_babjob_getnumrows(p, sol);
  std::vector<int32_t> sta(static_cast<size_t>(n + rows));
  std::vector<double> y(static_cast<size_t>(rows)), lo(static_cast<size_t>(n)),
      up(static_cast<size_t>(n));
  if (!ZLMI_babjob_getbasis(p, sol, sta.data()) || !ZLMI_babjob_getrowdual(p, sol, y.data()) ||
      !ZLMI_babjob_getredcostlo(p, sol, lo.data()) || !ZLMI_babjob_getredcostup(p, sol, up.data()))
    return 1.0;
  int64_t ineq = 0, degrows = 0, eqbasic = 0, degvars = 0, fixed = 0;
  for (int32_t i = 0; i < rows; ++i) {
    // Cut rows are inequalities.
    const bool equality = i < p.numcon && p.rlo[i] == p.rup[i];
    const bool basic = sta[static_cast<size_t>(n + i)] == 1;
    if (equality) {
      if (basic) ++eqbasic;
      continue;
    }
    ++ineq;
    if (!basic && std::fabs(y[i]) > 1e-9) ++degrows;
  }
  for (int32_t j = 0; j < n; ++j) {
    if (sta[j] == 1) continue;
    if (lo[j] + up[j] > s.feastol)
      ++degvars;
    else if (lb[j] == ub[j])
      ++fixed;
  }
  const double big = static_cast<double>(n + ineq + eqbasic - rows - fixed);
  const double dual = big <= 0.0 ? 0.0 : 1.0 - static_cast<double>(degrows + degvars) / big;
  const double ratio = rows <= 0
                           ? 1.0
                           : static_cast<double>(ineq + eqbasic + n - degrows - degvars - fixed) /
                                 static_cast<double>(rows);
  return (ratio < 2.0 ? 1.0 : 10.0 * ratio) *
         (dual < 0.8 ? 1.0 : std::pow(10.0, 10.0 * (dual - 0.7)));
}

bool ZLMI_branch_firstunfixed(const ZLMI_settings &s, const ZLMI_prob &p, const double *lb,
                              const double *ub, int32_t *var, double *value)
{
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (!p.isint[j]) continue;
    const double l = lb[j], u = ub[j];
    if (l == u) continue;
    *var = j;
    if (std::isinf(l) && std::isinf(u)) {
      *value = 0.5;
    } else if (std::isinf(l)) {
      *value = u - 0.5;
    } else if (std::isinf(u)) {
      *value = l + 0.5;
    } else {
      const double m = l + (u - l) / 2.0;
      *value = s.inttol >= m - std::floor(m + s.inttol) ? m - 0.5 : m;
    }
    return true;
  }
  return false;
}

namespace {

int32_t preferredbycode(const ZLMI_zlmi *o, int32_t code, int32_t j, double v, double lb, double ub,
                        const ZLMI_pscost *ps)
{
  const double f = v - std::floor(v);
  switch (code) {
  case ZLM_BRANCH_DIR_DOWN: return 0;
  case ZLM_BRANCH_DIR_NEAR: return f >= 0.5 ? 1 : 0;
  case ZLM_BRANCH_DIR_FAR: return f < 0.5 ? 1 : 0;
  case ZLM_BRANCH_DIR_ROOT_LP:
    // Down when the value lies below the root relaxation's value: the
    // variable continues its move away from the root.
    if (o->rootsol.x.size() > static_cast<size_t>(j))
      return ZLMI_tol_lt(o->s, v, o->rootsol.x[j]) ? 0 : 1;
    return 1;
  case ZLM_BRANCH_DIR_GUIDED:
    // Towards the incumbent's value.
    return !o->hasinc || v < o->incx[j] ? 1 : 0;
  case ZLM_BRANCH_DIR_PSEUDOCOST: {
    // The direction whose estimated bound gain is the smaller.
    const bool integral = f <= o->s.inttol || f >= 1.0 - o->s.inttol;
    const double dup = integral ? 0.5 : std::ceil(v) - v, ddown = integral ? 0.5 : f;
    return ddown * ZLMI_pscost_get(*ps, j, 0) > dup * ZLMI_pscost_get(*ps, j, 1) ? 1 : 0;
  }
  case ZLMI_BRANCHDIR_ROOM:
    // Up unless there is more room above than below.
    return std::max(0.0, ub - std::ceil(v)) > std::max(0.0, std::floor(v) - lb) + 0.5 ? 0 : 1;
  default: return 1;
  }
}

}  // namespace

int32_t zlmi_preferreddir(const ZLMI_zlmi *o, int32_t j, double v, double lb, double ub,
                          const ZLMI_pscost *ps)
{
  return preferredbycode(o, o->s.branchdir, j, v, lb, ub, ps ? ps : &o->pscost);
}

namespace {

// Branches on variable j at the relaxation value (node bounds b); returns
// the id of the child a dive continues with.
int64_t branch(ZLMI_zlmi *o, ZLMI_babjob *job, const ZLMI_node &node, const nodebounds &b,
               int32_t j, double xj, double bound)
{
  const ZLMI_pscost &ps = job->pscost;
  const double f = xj - std::floor(xj);
  const int32_t preferred = ZLMI_babjob_preferreddir(job, j, xj, b.lb[j], b.ub[j]);
  int64_t ids[2];
  for (int32_t dir = 0; dir < 2; ++dir) {
    auto c = child(o, job, node, {}, bound);
    ZLMI_node_applybranching(o->s, c.get(), j, xj, b.ub[j], dir);
    const double dist = dir == 0 ? f : 1.0 - f;
    c->estimate = bound + ZLMI_pscost_get(ps, j, dir) * dist;
    c->path.push_back(j);
    c->branchdist = dist;
    c->parentobj = bound;
    c->preferred = dir == preferred ? 1 : 0;
    ids[dir] = c->id;
    ZLMI_nodestore_push(&o->store, std::move(c));
  }
  ++o->stats.branches;
  return ids[preferred];
}

// Marks a node that no relaxation could decide and no branching can split.
void unresolved(ZLMI_zlmi *o, double bound)
{
  ++o->numunresolved;
  o->unresolvedbound = std::min(o->unresolvedbound, bound);
}

// Puts the node back among the open nodes.
void requeue(ZLMI_zlmi *o, ZLMI_nodework &w)
{
  w.requeued = true;
  ZLMI_nodestore_push(&o->store, std::move(w.node));
}

// A node left undecided once the time limit has passed (its relaxation
// stopped by the limit, or an answer cut short that no split divides) goes
// back among the open nodes, so that the search ends on the time limit
// rather than on an undecided node. Whether it went back.
bool requeuedontime(ZLMI_zlmi *o, ZLMI_nodework &w)
{
  if (o->s.timelimit < 0 || zlmi_elapsed(o) <= o->s.timelimit) return false;
  requeue(o, w);
  return true;
}

}  // namespace

namespace {

using nodework = ZLMI_nodework;
using sbtrial = ZLMI_sbtrial;

// Passes the bound changes a stage made directly on the box's bounds
// (against l0, u0 before it) through the box's setter without a reason
// row: into the trail, the bound events and the marks of their columns.
int32_t notechanges(ZLMI_propbox *box, const std::vector<double> &l0, const std::vector<double> &u0)
{
  for (int32_t j = 0; j < box->prob->numvar; ++j) {
    const double l = box->lb[j], u = box->ub[j];
    if (l > l0[j]) {
      box->lb[j] = l0[j];
      if (int32_t r = ZLMI_propbox_setbound(box, j, l, false, -1)) return r;
    }
    if (u < u0[j]) {
      box->ub[j] = u0[j];
      if (int32_t r = ZLMI_propbox_setbound(box, j, u, true, -1)) return r;
    }
  }
  return ZLMI_RES_OK;
}

// The symmetry stage of a node: the symmetry propagation of the job along
// the node's path, at most 20 passes; the variables the propagation
// changed (against the node's bounds l0, u0 before it) touch their
// components first. empty tells that the symmetry reasoning emptied the
// node.
struct symstage {
  const ZLMI_zlmi *o;
  ZLMI_symmetry *sym;
  const ZLMI_node *node;
  int32_t job;
  std::vector<double> l0, u0;
  std::vector<int32_t> path;  // the node's branchings from the first on
  int32_t passes = 0;
  bool empty = false;
};

int32_t runsymmetry(void *user, ZLMI_propbox *box, char *infeasible)
{
  symstage *st = static_cast<symstage *>(user);
  if (*infeasible || st->passes >= 20) return ZLMI_RES_OK;
  ++st->passes;
  const ZLMI_prob &p = st->o->prob;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (box->lb[j] != st->l0[j] || box->ub[j] != st->u0[j])
      ZLMI_symmetry_touch(st->sym, st->job, j);
  std::vector<double> l1(box->lb, box->lb + p.numvar), u1(box->ub, box->ub + p.numvar);
  int64_t changed = 0;
  ZLMI_symmetry_propagate(st->sym, st->o->s, p, box->lb, box->ub, st->path, st->node->depth,
                          st->job, &st->empty, &changed);
  if (st->empty) {
    *infeasible = 1;
    return ZLMI_RES_OK;
  }
  return changed > 0 ? notechanges(box, l1, u1) : ZLMI_RES_OK;
}

// The objective cutoff row over box when the settings ask for it and there
// is an incumbent, else null.
ZLMI_objprop *makecutoff(const ZLMI_zlmi *o, ZLMI_propbox *box)
{
  ZLMI_objprop *cut = nullptr;
  if (o->s.nodeobjprop && ZLMI_objprop_make(box, o->s, zlmi_getcutoff(o), &cut)) {
    ZLMI_objprop_free(&cut);
    throw std::bad_alloc();
  }
  return cut;
}

// Propagates the bounds lb, ub: the problem's rows and the learned rows
// (on integer variables only when the relaxations keep the cones) in one
// queue, then the cones, the symmetry stage when given, the implications of the
// fixed variables and, when cutoffchanges is given, the settings ask for it
// and there is an incumbent, the objective cutoff (its tightened bounds
// added to *cutoffchanges), until nothing is queued. With a stable box
// (slb, sub) on which every problem row is stable and that holds lb, ub,
// only the rows of the variables whose bounds differ from it start in the
// queue; otherwise every row. The learned rows always start in it. The
// rows' windows of continuous variables keep the feasibility tolerance in
// a tolerant run; *exact tells whether an exact window moved or crossed a
// continuous bound.
bool propagateboxonce(const ZLMI_zlmi *o, double *lb, double *ub, ZLMI_proptrail *trail,
                      const double *slb, const double *sub, symstage *sym, int64_t *cutoffchanges,
                      bool tolerant, bool *exact)
{
  const ZLMI_prob &p = o->prob;
  ZLMI_propbox box;
  if (ZLMI_propbox_init(&box, p, &o->conflicts.compiled, lb, ub)) throw std::bad_alloc();
  box.trail = trail;
  box.tolerant = tolerant;
  ZLMI_propbox_setextraintonly(&box, !p.cones.empty() && !o->s.conicouterapprox);
  for (int32_t j = 0; slb && j < p.numvar; ++j)
    if (lb[j] != slb[j] || ub[j] != sub[j]) ZLMI_propbox_markcolumn(&box, j);
  for (int32_t i = 0; !slb && i < p.numcon; ++i) box.modified[i] = p.rowlinear[i];
  const int32_t n = ZLMI_propbox_numrows(box);
  std::fill(box.modified.begin() + p.numcon, box.modified.end(), 1);
  ZLMI_implicationstage impl{o, std::vector<char>(p.numvar, 0)};
  ZLMI_propstages stages;
  stages.implications = {ZLMI_implicationstage_run, &impl};
  ZLMI_conestage cones{&p.cones, &p.isint, &o->s, {}, {}, 0};
  // The power-family rows of the relaxation are over the problem's
  // variables only while its relaxation is that of this problem.
  const std::vector<ZLMI_powerrow> *rows = o->relax ? &ZLMI_relax_powerrows(o->relax) : nullptr;
  if (rows && !rows->empty()) cones.powerrows = rows;
  if (!p.cones.empty() || cones.powerrows) stages.cones = {ZLMI_conestage_run, &cones};
  if (sym) stages.symmetry = {runsymmetry, sym};
  ZLMI_objprop *cut = cutoffchanges ? makecutoff(o, &box) : nullptr;
  stages.objcutoff = ZLMI_objprop_stage(cut);
  // A budget of row visits keeps long chains of small tightenings in check.
  const int64_t budget = 20 * static_cast<int64_t>(n) + 1000;
  char infeasible = 0;
  const int32_t r = ZLMI_propagate_marked(o->s, &box, &stages, &infeasible, nullptr, budget);
  if (cut) *cutoffchanges += cut->changes;
  ZLMI_objprop_free(&cut);
  if (r) throw std::bad_alloc();
  *exact = box.exact;
  return infeasible == 0;
}

// The same on the exact windows of the continuous variables; but they
// prove the bounds infeasible only when the windows that keep the rows'
// feasibility tolerance do too (as in the rows' propagation of the
// problem, mioprob.cpp): then the bounds and the trail go back to where
// the propagation began, and it runs again over every row on those
// windows. A run with the symmetry stage, which keeps its own record of
// the bounds it saw, is not run again.
bool propagatebox(const ZLMI_zlmi *o, double *lb, double *ub, ZLMI_proptrail *trail,
                  const double *slb, const double *sub, symstage *sym, int64_t *cutoffchanges)
{
  const auto n = static_cast<size_t>(o->prob.numvar);
  const std::vector<double> startlb(lb, lb + n), startub(ub, ub + n);
  const size_t mark = trail ? trail->entries.size() : 0;
  const int32_t conflictrow = trail ? trail->conflictrow : -1;
  const int32_t conflictvar = trail ? trail->conflictvar : -1;
  bool exact = false;
  if (propagateboxonce(o, lb, ub, trail, slb, sub, sym, cutoffchanges, false, &exact)) return true;
  if (!exact || sym) return false;
  std::copy(startlb.begin(), startlb.end(), lb);
  std::copy(startub.begin(), startub.end(), ub);
  if (trail) {
    trail->entries.resize(mark);
    trail->conflictrow = conflictrow;
    trail->conflictvar = conflictvar;
  }
  return propagateboxonce(o, lb, ub, trail, nullptr, nullptr, nullptr, cutoffchanges, true, &exact);
}

// Starts a node's bounds lb, ub from the propagated global box slb, sub:
// their intersection, where a crossing within the feasibility tolerance
// keeps the node's own bound; false when they leave nothing.
bool startfrombase(const ZLMI_settings &s, int32_t n, const double *slb, const double *sub,
                   double *lb, double *ub)
{
  for (int32_t j = 0; j < n; ++j) {
    const double l = std::max(lb[j], slb[j]), u = std::min(ub[j], sub[j]);
    if (l <= u) {
      lb[j] = l;
      ub[j] = u;
    } else if (l - u <= s.feastol * scale(u)) {
      // The node's bound is the one that crosses the box's.
      if (lb[j] > sub[j])
        lb[j] = ub[j] = lb[j];
      else
        lb[j] = ub[j] = ub[j];
    } else {
      return false;
    }
  }
  return true;
}

// Propagates the node's bounds from the propagated global box when there is
// one (only the rows of the variables the node changes start in the
// queue), from the global bounds otherwise; with learned rows or conflict
// analysis the changes are recorded (the node's own changes first, as
// decisions without a reason), the store rows that tightened bounds are
// noted, and an infeasible propagation is analysed against the box the
// propagation started from. With symmetries the symmetry propagation of job
// is a stage of the propagation; its changes enter the history without a
// reason, and its own proofs of an empty node are not analysed.
bool propagatenode(const ZLMI_zlmi *o, int32_t job, nodework *w)
{
  const ZLMI_prob &p = o->prob;
  ZLMI_symmetry *sym = o->symmetry.get();
  double *lb = w->b.lb.data(), *ub = w->b.ub.data();
  const bool analyse = o->analysison[ZLMI_CONFLICT_PROPAGATION] && w->node->depth > 0;
  const bool recorded = analyse || ZLMI_conflictstore_getnumrows(o->conflicts) > 0;
  const bool usebase = o->propbase.valid && o->propbase.lb.size() == static_cast<size_t>(p.numvar);
  const double *glb = usebase ? o->propbase.lb.data() : o->glb.data();
  const double *gub = usebase ? o->propbase.ub.data() : o->gub.data();
  std::unique_ptr<symstage> ss;
  if (sym) {
    ss.reset(new symstage{o, sym, w->node.get(), job, w->b.lb, w->b.ub, w->node->path.tovector()});
    ZLMI_symmetry_clearflags(sym, job);
    if (!w->node->path.empty()) ZLMI_symmetry_touch(sym, job, w->node->path.back());
  }
  if (usebase && !startfrombase(o->s, p.numvar, glb, gub, lb, ub)) return false;
  // A learned row must hold for every point of the global bounds: when the
  // cutoff tightened the propagated global box, the analysis starts from the
  // global bounds themselves and takes the box's bounds as decisions.
  const bool cutbase = usebase && o->propbase.cutoffchanges > 0;
  const double *alb = cutbase ? o->glb.data() : glb;
  const double *aub = cutbase ? o->gub.data() : gub;
  ZLMI_proptrail trail;
  ZLMI_proptrail *t = recorded ? &trail : nullptr;
  if (recorded)
    for (int32_t j = 0; j < p.numvar; ++j) {
      if (lb[j] > alb[j]) trail.entries.push_back({j, alb[j], lb[j], true, -1});
      if (ub[j] < aub[j]) trail.entries.push_back({j, aub[j], ub[j], false, -1});
    }
  std::vector<double> lb0, ub0;
  if (w->node->branchvar >= 0) {
    lb0.assign(lb, lb + p.numvar);
    ub0.assign(ub, ub + p.numvar);
  }
  const bool feasible = propagatebox(o, lb, ub, t, usebase ? glb : nullptr, usebase ? gub : nullptr,
                                     ss.get(), &w->cutoffbounds);
  for (size_t j = 0; j < lb0.size(); ++j)
    w->reductions += (lb[j] != lb0[j] ? 1 : 0) + (ub[j] != ub0[j] ? 1 : 0);
  for (const ZLMI_propentry &e : trail.entries)
    if (e.reason >= p.numcon) w->reduced.push_back(e.reason - p.numcon);
  // A row's pass at the node counts once, however many bounds it tightened.
  std::sort(w->reduced.begin(), w->reduced.end());
  w->reduced.erase(std::unique(w->reduced.begin(), w->reduced.end()), w->reduced.end());
  if (!feasible && analyse && !(ss && ss->empty))
    w->learned = ZLMI_conflict_analyze(p, o->conflicts.compiled, o->s, alb, aub, lb, ub, trail,
                                       &w->conflict);
  return feasible;
}

// The reliability threshold of the settings: the minimum reliability for
// strong selection, 0 (pure pseudocosts) otherwise; lowered towards 1 and
// then to 0 as the strong-branching iterations use up their budget (100000
// plus half the other relaxation iterations). The free selection keeps to
// pseudocosts: on the MIPLIB 3 set the trials cost more time than the
// smaller trees save.
int32_t reliabilitythreshold(const ZLMI_zlmi *o)
{
  const ZLMI_settings &s = o->s;
  const int64_t d = s.varselection == 2 ? s.minreliability : 0;
  if (d <= 0) return 0;
  const int64_t sb = o->stats.sbiter;
  // The node relaxations' iterations, which do not count the trials'.
  const int64_t budget = 100000 + o->stats.relaxiter / 2;
  if (sb > budget) return 0;
  if (sb <= budget / 2) return static_cast<int32_t>(d);
  const int64_t half = budget / 2;
  return static_cast<int32_t>(
      std::min<int64_t>(d, d - (d - 1) * (sb - half) / std::max<int64_t>(1, budget - half)));
}

// Simplex iterations of one strong-branching trial.
constexpr int64_t trialiterations = 500;

// Reliability branching at a node whose linear relaxation is optimal and
// fractional: the fractional candidates in the order of their pseudocost
// product; a candidate whose pseudocosts have fewer observations than the
// threshold in a direction gets its two child relaxations solved (from the
// node's basis, within trialiterations; a trial stopped there gives its
// dual bound), and the product of their bound gains replaces the
// estimate. The best product wins; a child that is infeasible or cut off
// ends the walk with its variable, and so do six trials in a row without
// improvement. The trials feed the pseudocosts when the node is completed.
int32_t ZLMI_branch_reliability(const ZLMI_zlmi *o, ZLMI_relax *relax, double timelimit,
                                nodework *w)
{
  const ZLMI_prob &p = o->prob;
  const ZLMI_relaxsol &sol = w->sol;
  if (sol.status != ZLMI_RELAX_OPTIMAL || p.nonlinear() || !sol.hasbasis) return ZLMI_RES_OK;
  const double cutoff = zlmi_getcutoff(o);
  if (sol.bound >= cutoff) return ZLMI_RES_OK;
  // A highly dual-degenerate relaxation makes the trials' gains say little.
  const int32_t threshold = w->degeneracy > 10.0 ? 0 : reliabilitythreshold(o);
  if (threshold <= 0) return ZLMI_RES_OK;
  const ZLMI_pscost &ps = o->babjobs[w->job]->pscost;
  const std::vector<ZLMI_branchcand> cands = branchcands(o, ps, sol.x, w->b);
  if (cands.empty()) return ZLMI_RES_OK;
  int32_t best = cands[0].j, stall = 0;
  double bestproduct = cands[0].product;
  bool trialsmade = false;
  std::vector<double> lb(w->b.lb), ub(w->b.ub);
  ZLMI_relaxsol child;
  for (const ZLMI_branchcand &c : cands) {
    if (stall >= 6) break;
    if (std::min(ZLMI_pscost_getcount(ps, c.j, 0), ZLMI_pscost_getcount(ps, c.j, 1)) >= threshold)
      continue;
    sbtrial t;
    t.j = c.j;
    t.x = sol.x[c.j];
    for (int32_t dir = 0; dir < 2; ++dir) {
      if (dir == 0)
        ub[c.j] = std::floor(t.x);
      else
        lb[c.j] = std::ceil(t.x);
      const int32_t r = ZLMI_relax_solvetrial(relax, lb.data(), ub.data(), timelimit, &sol.basis,
                                              trialiterations, &child);
      lb[c.j] = w->b.lb[c.j];
      ub[c.j] = w->b.ub[c.j];
      if (r != ZLMI_RES_OK) return r;
      t.iterations += child.iterations;
      if (child.status == ZLMI_RELAX_OPTIMAL || child.dualbound) {
        t.solved[dir] = true;
        t.gain[dir] = std::max(0.0, child.bound - sol.bound);
        t.closed[dir] = child.bound >= cutoff;
      } else if (child.status == ZLMI_RELAX_INFEAS) {
        t.closed[dir] = true;
      }
    }
    trialsmade = true;
    w->trials.push_back(t);
    if (t.closed[0] || t.closed[1]) {
      best = c.j;
      break;
    }
    const double product = std::max(t.gain[0], 1e-6) * std::max(t.gain[1], 1e-6);
    if (product > bestproduct) {
      best = c.j;
      bestproduct = product;
      stall = 0;
    } else {
      ++stall;
    }
  }
  if (trialsmade) w->sbchoice = best;
  return ZLMI_RES_OK;
}

// The basic pass of reduced-cost fixing, while the job's relaxation still
// holds the node's basis. At the root it runs for every basic integer
// variable at a bound, and what it finds is kept for later cutoffs; at
// other nodes only with a finite cutoff and when the nonbasic pass tightens
// an integer variable, for implied reduced costs above the gap.
int32_t basicfixing(const ZLMI_zlmi *o, ZLMI_relax *relax, nodework *w)
{
  const ZLMI_relaxsol &sol = w->sol;
  if (!o->s.redcostfixing || sol.status != ZLMI_RELAX_OPTIMAL || o->prob.nonlinear() ||
      !sol.hasbasis)
    return ZLMI_RES_OK;
  const double cutoff = zlmi_getcutoff(o);
  double threshold = o->s.zerotol;
  if (w->node->depth > 0) {
    std::vector<ZLMI_bndchg> nonbasic;
    if (!std::isfinite(cutoff) || ZLMI_redcost_nonbasic(o->prob, o->s, sol, w->b.lb.data(),
                                                        w->b.ub.data(), cutoff, &nonbasic) == 0)
      return ZLMI_RES_OK;
    threshold = std::max(threshold, cutoff - sol.bound);
  }
  return ZLMI_redcost_basic(relax, o->prob, o->s, sol, w->b.lb.data(), w->b.ub.data(), threshold,
                            &w->implied, &w->rayfixed);
}

}  // namespace

int32_t ZLMI_babjob_applyglobalbounds(const ZLMI_babjob *job, const ZLMI_node &node, nodebounds *b,
                                      bool *infeasible)
{
  const ZLMI_zlmi *o = job->optimizer;
  b->lb = o->glb;
  b->ub = o->gub;
  *infeasible = false;
  for (const ZLMI_bndchg &c : node.changes)
    if (!zlmi_applyglobalbound(o->s, c.lo, c.up, &b->lb[c.j], &b->ub[c.j])) {
      *infeasible = true;
      break;
    }
  return ZLMI_RES_OK;
}

bool ZLMI_babjob_isintegral(const ZLMI_babjob *job, const nodebounds &b,
                            const std::vector<double> &x)
{
  const ZLMI_zlmi *o = job->optimizer;
  const ZLMI_prob &p = o->prob;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (!p.isint[j] || b.lb[j] == b.ub[j]) continue;
    const double v = nodevalue(x[j], b.lb[j], b.ub[j]);
    const double f = v - std::floor(v);
    if (f > o->s.inttol && f < 1.0 - o->s.inttol) return false;
  }
  return true;
}

int32_t ZLMI_babjob_solverelax(ZLMI_babjob *job, const ZLMI_node &node, const nodebounds &b,
                               double timelimit, ZLMI_relaxsol *sol)
{
  const ZLMI_zlmi *o = job->optimizer;
  ZLMI_relax *relax = o->jobs[job->index];
  // The node's cut rows go into the relaxation first: the stored basis
  // covers them.
  if (int32_t r = ZLMI_node_addcutrows(node, job)) return r;
  // The hot start: the statuses of the basis the node took from its parent.
  ZLMI_relaxbasis start;
  if (node.basis) {
    ZLMI_probrelax rel;
    bool restored = false;
    if (ZLMI_prob_restorebasis(node.basis.get(), o->prob.numvar + ZLMI_relax_numaux(relax), &rel,
                               &restored) ||
        (restored && ZLMI_prob_putbasissim(rel, &start)))
      return ZLMI_RES_ERR_SPACE;
  }
  // The hot start takes at most the job's iteration limit; one that fails
  // is tried again from the root's basis.
  const ZLMI_relaxbasis *root = node.depth > 0 && o->rootsol.hasbasis ? &o->rootsol.basis : nullptr;
  return ZLMI_relax_solvenode(relax, *job, node, b.lb.data(), b.ub.data(), timelimit,
                              start.empty() ? nullptr : &start, root,
                              job->iterlimit > 0 ? job->iterlimit : -1, zlmi_getcutoff(o), sol);
}

int32_t ZLMI_node_addcutrows(const ZLMI_node &node, ZLMI_babjob *job)
{
  return ZLMI_cutgen_loadnode(job->optimizer, job->index, node);
}

namespace {

// The cuts of the node whose rows are basic, with superbasic too when
// inactive is set, leave the node (ZLMI_node_dropbasiccuts).
int32_t dropcuts(ZLMI_node *node, ZLMI_babjob *job, nodework *w, bool inactive, bool *removed)
{
  *removed = false;
  const ZLMI_zlmi *o = job->optimizer;
  const ZLMI_cutgen *cg = o->cutgen;
  ZLMI_relax *relax = o->jobs[job->index];
  ZLMI_relaxsol &sol = w->sol;
  if (!cg || !node->cuts || !sol.hasbasis || ZLMI_relax_numaux(relax) != 0) return ZLMI_RES_OK;
  // The engine's basis: the columns, then each row's status, then whether
  // each row's logical is basic. The node's k-th cut is the row after the
  // problem's rows and the root cut rows.
  const int32_t n = o->prob.numvar, first = o->prob.numcon + cg->rows.size();
  const int32_t count = node->cuts->size(), m = first + count;
  if (ZLMI_relax_numcuts(relax) != cg->rows.size() + count ||
      sol.basis.size() != static_cast<size_t>(n) + 2 * static_cast<size_t>(m))
    return ZLMI_RES_OK;
  try {
    std::vector<uint8_t> removable(static_cast<size_t>(count), 0);
    for (int32_t k = 0; k < count; ++k) {
      // The engine's row codes: 0 superbasic, 4 to 6 basic.
      const uint8_t sta = sol.basis[static_cast<size_t>(n + first + k)];
      removable[static_cast<size_t>(k)] = (sta >= 4 && sta <= 6) || (inactive && sta == 0);
    }
    if (std::find(removable.begin(), removable.end(), 1) == removable.end()) return ZLMI_RES_OK;
    // The reduced basis first: the node keeps its cuts when it cannot be had.
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < first; ++i) rows.push_back(i);
    for (int32_t k = 0; k < count; ++k)
      if (!removable[static_cast<size_t>(k)]) rows.push_back(first + k);
    std::vector<uint8_t> reduced(sol.basis.begin(), sol.basis.begin() + n);
    for (int32_t i : rows) reduced.push_back(sol.basis[static_cast<size_t>(n + i)]);
    for (int32_t i : rows) reduced.push_back(sol.basis[static_cast<size_t>(n + m + i)]);
    ZLMI_node trial;
    if (ZLMI_node_setbasis(&trial, n, reduced)) return ZLMI_RES_ERR_SPACE;
    const int32_t dropped = ZLMI_node_dropremovablecuts(node, removable, nullptr);
    if (dropped < 0) return ZLMI_RES_ERR_SPACE;
    *removed = true;
    job->cutsdropped += dropped;
    ZLMI_node_adoptbasis(node, std::move(trial.basis));
    sol.basis = std::move(reduced);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_node_dropbasiccuts(ZLMI_node *node, ZLMI_babjob *job, nodework *w, bool *removed)
{
  return dropcuts(node, job, w, false, removed);
}

int32_t ZLMI_node_dropinactivecuts(ZLMI_node *node, ZLMI_babjob *job, nodework *w, bool *removed)
{
  return dropcuts(node, job, w, true, removed);
}

int32_t ZLMI_babjob_resetnodebasis(ZLMI_babjob *job, ZLMI_node *node)
{
  const ZLMI_zlmi *o = job->optimizer;
  const ZLMI_relaxsol &root = o->rootsol;
  if (!root.hasbasis) {
    ZLMI_node_dropbasis(node);
    return ZLMI_RES_OK;
  }
  if (ZLMI_node_setbasis(node, o->prob.numvar + ZLMI_relax_numaux(o->jobs[job->index]), root.basis))
    return ZLMI_RES_ERR_SPACE;
  return ZLMI_RES_OK;
}

int32_t ZLMI_node_solverelax(ZLMI_node *node, ZLMI_babjob *job, nodework *w)
{
  const double timelimit = job->roundtime;
  if (int32_t r = ZLMI_babjob_solverelax(job, *node, w->b, timelimit, &w->sol)) return r;
  // A stored basis the simplex engine failed on was traded for the root's:
  // the node keeps the root's, so that its children do not start from the
  // failing one (an optimal answer's basis replaces it when it is stored).
  if (w->sol.fromroot && node->basis)
    if (int32_t r = ZLMI_babjob_resetnodebasis(job, node)) return r;
  if (w->sol.status == ZLMI_RELAX_OPTIMAL || w->sol.dualbound)
    node->bound = std::max(node->bound, w->sol.bound);
  return ZLMI_RES_OK;
}

int32_t ZLMI_node_relaxandcut(ZLMI_node *node, ZLMI_babjob *job, nodework *w)
{
  const ZLMI_zlmi *o = job->optimizer;
  const ZLMI_prob &p = o->prob;
  ZLMI_relax *relax = o->jobs[job->index];
  const double cutoff = zlmi_getcutoff(o);
  if (ZLMI_node_canprune(*node, cutoff)) {
    w->status = ZLMI_NODESTA_OBJ_CUTOFF;
    return ZLMI_RES_OK;
  }
  w->solved = true;
  w->cutoff = cutoff;
  const double inherited = node->bound;
  if (int32_t r = ZLMI_node_solverelax(node, job, w)) return r;
  // The node cut round solves the relaxation again after each round of cuts
  // it adds; the answer is that of its last solve, the iterations those of
  // all.
  const ZLMI_cutlist *held = node->cuts.get();
  if (int32_t r = ZLMI_cutgen_separate(o, job->index, node, w->b.lb.data(), w->b.ub.data(),
                                       job->roundtime, &w->sol))
    return r;
  // With the debug switch "dropnodebasiccuts" the cuts whose rows are basic
  // after the cut round leave the node ("dropnodeinactivecuts": basic or
  // superbasic), and the relaxation is solved again without them (from the
  // reduced basis: no iterations when the dropped rows were basic in an
  // optimal basis). Keeping them is the default: the MIPLIB 3 trees took
  // 1362 branches against 1522 with the basic ones dropped, but more on
  // five of the seven instances that changed (p0201 81 -> 106, misc03 44 ->
  // 50, flugpl 190 -> 196), the gain being enigma's (534 -> 350).
  const bool added = node->cuts.get() != held && w->sol.status == ZLMI_RELAX_OPTIMAL;
  const bool dropinactive = added && ZLMI_settings_hasdebugswitch(o->s, "dropnodeinactivecuts");
  if (dropinactive || (added && ZLMI_settings_hasdebugswitch(o->s, "dropnodebasiccuts"))) {
    bool removed = false;
    if (int32_t r = dropinactive ? ZLMI_node_dropinactivecuts(node, job, w, &removed)
                                 : ZLMI_node_dropbasiccuts(node, job, w, &removed))
      return r;
    if (removed) {
      const int64_t iterations = w->sol.iterations, simplex = w->sol.simplexiterations;
      if (int32_t r = ZLMI_babjob_solverelax(job, *node, w->b, job->roundtime, &w->sol)) return r;
      w->sol.iterations += iterations;
      w->sol.simplexiterations += simplex;
    }
  }
  // An unfinished answer whose bound holds raises the node's bound all
  // the same: a node left unresolved keeps it.
  if (w->sol.status != ZLMI_RELAX_OPTIMAL && w->sol.dualbound)
    node->bound = std::max(inherited, w->sol.bound);
  if (w->sol.status == ZLMI_RELAX_OPTIMAL) {
    node->bound = std::max(inherited, w->sol.bound);
    w->degeneracy = ZLMI_branch_degeneracy(p, o->s, w->sol, w->b.lb.data(), w->b.ub.data());
  }
  if (int32_t r = basicfixing(o, relax, w)) return r;
  if (int32_t r = ZLMI_branch_reliability(o, relax, job->roundtime, w)) return r;
  // The status by the relaxation's answer; the bound is held against the
  // cutoff again when the node is completed, after the nodes selected
  // before it in the round.
  switch (w->sol.status) {
  case ZLMI_RELAX_OPTIMAL:
    w->status = node->bound >= cutoff ? ZLMI_NODESTA_OBJ_CUTOFF : ZLMI_NODESTA_RELAX_OPTIMAL;
    break;
  case ZLMI_RELAX_INFEAS: w->status = ZLMI_NODESTA_INFEAS; break;
  case ZLMI_RELAX_UNBOUNDED: w->status = ZLMI_NODESTA_INFEAS_OR_UNBOUNDED; break;
  default:
    // A relaxation stopped at the objective cutoff proves the node cut off,
    // as does an unfinished answer whose bound holds and reaches the cutoff;
    // an ill-posed answer of the child task decides nothing else but is
    // counted.
    w->status = w->sol.stop == 8 || (w->sol.dualbound && node->bound >= cutoff)
                    ? ZLMI_NODESTA_OBJ_CUTOFF
                    : ZLMI_NODESTA_UNKNOWN;
    if (w->sol.solsta == 7) ++job->primalillposed;
    if (w->sol.solsta == 8) ++job->dualillposed;
    break;
  }
  return ZLMI_RES_OK;
}

int32_t ZLMI_node_evaluate(ZLMI_node *node, ZLMI_babjob *job, nodework *w)
{
  const ZLMI_zlmi *o = job->optimizer;
  const ZLMI_prob &p = o->prob;
  w->status = ZLMI_NODESTA_UNKNOWN;
  // The node's box: the global bounds with the node's changes, its
  // branching bound the last of them.
  bool infeasible = false;
  if (int32_t r = ZLMI_babjob_applyglobalbounds(job, *node, &w->b, &infeasible)) return r;
  // The node presolve: propagation of the box.
  w->empty = infeasible || !propagatenode(o, job->index, w);
  if (w->empty) {
    w->status = ZLMI_NODESTA_INFEAS;
    return ZLMI_RES_OK;
  }
  // A linear node with every variable fixed is its own solution: no
  // relaxation to solve. Its point meets the rows within the feasibility
  // tolerance or not; a relaxation of it could only fail to say so (the
  // propagation fixes a continuous variable whose bounds cross within the
  // tolerance, leaving its rows violated by that much).
  w->allfixed = !p.nonlinear() && std::equal(w->b.lb.begin(), w->b.lb.end(), w->b.ub.begin());
  if (w->allfixed) return ZLMI_RES_OK;
  const auto t0 = std::chrono::steady_clock::now();
  const int32_t r = ZLMI_node_relaxandcut(node, job, w);
  w->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

namespace {

// Dual-ray analysis of a node's infeasible or cut-off linear relaxation
// (not at the root); a row found waits for the end of the round.
void learndualray(ZLMI_zlmi *o, ZLMI_babjob *job, const nodework &w, bool infeasible)
{
  const int32_t kind = infeasible ? ZLMI_CONFLICT_DUALRAY : ZLMI_CONFLICT_CUTOFF;
  if (!o->analysison[kind] || w.node->depth == 0 || o->prob.nonlinear()) return;
  // The relaxation's cut rows: the root cut rows, then the node's.
  std::vector<const ZLMI_cut *> cuts;
  if (o->cutgen) cuts.assign(o->cutgen->rows.cuts.begin(), o->cutgen->rows.cuts.end());
  if (w.node->cuts) cuts.insert(cuts.end(), w.node->cuts->cuts.begin(), w.node->cuts->cuts.end());
  ZLMI_conflictrow row;
  if (ZLMI_conflict_dualray(o->prob, o->s, o->glb.data(), o->gub.data(), w.b.lb.data(),
                            w.b.ub.data(), w.sol.y, infeasible, zlmi_getcutoff(o), &row, &cuts))
    job->learned.push_back({kind, std::move(row)});
}

// Raises the bound-changed events of variable j whose global bounds were
// l0, u0 before they were written directly. A ZLMI_res_e.
int32_t notifyglobal(ZLMI_zlmi *o, int32_t j, double l0, double u0)
{
  if (o->glb[j] != l0)
    if (int32_t r = ZLMI_eventdispatcher_raiselbchanged(&o->boundevents, j, l0)) return r;
  if (o->gub[j] != u0)
    if (int32_t r = ZLMI_eventdispatcher_raiseubchanged(&o->boundevents, j, u0)) return r;
  return ZLMI_RES_OK;
}

// Takes the round's learned rows into the store job by job, which is the
// order of selection (a job evaluates one node of a round): the passes and
// reductions of the store rows, then the new rows (a row of one variable
// tightening its global bounds instead), each kind kept to its cap; then
// the old rows leave, and every 16 nodes the kinds that do not pay are
// switched off.
void takelearned(ZLMI_zlmi *o, int32_t nodes)
{
  ZLMI_conflictstore *store = &o->conflicts;
  std::vector<int32_t> reduced;
  for (ZLMI_babjob *job : o->babjobs) {
    reduced.insert(reduced.end(), job->reduced.begin(), job->reduced.end());
    job->reduced.clear();
  }
  ZLMI_conflictstore_record(store, nodes, reduced);
  for (ZLMI_babjob *job : o->babjobs) {
    for (auto &[kind, row] : job->learned) {
      // A row of one variable tightens its global bounds instead.
      const int32_t j = row.ind.size() == 1 ? row.ind[0] : -1;
      const double l0 = j >= 0 ? o->glb[j] : 0.0, u0 = j >= 0 ? o->gub[j] : 0.0;
      const bool add = ZLMI_conflict_acceptrow(o->s, o->prob, row, o->glb.data(), o->gub.data(),
                                               &o->stats.learnedbounds);
      if (j >= 0 && notifyglobal(o, j, l0, u0)) throw std::bad_alloc();
      if (!add) continue;
      if (!ZLMI_conflictstore_addrow(store, std::move(row), kind)) continue;
      ++o->stats.learnedrows[kind];
      ZLMI_conflictstore_trim(store, kind, ZLMI_conflict_cap(kind));
    }
    job->learned.clear();
  }
  ZLMI_conflictstore_purgeold(store, o->s);
  o->nodessincejudge += nodes;
  if (o->nodessincejudge >= 16) {
    ZLMI_conflictstore_judge(store, o->s, o->analysison);
    o->nodessincejudge = 0;
  }
  ZLMI_conflictstore_compile(store, o->prob);
}

// Reports a branched node's bound gain over its parent (its relaxation's
// bound against the parent's) to the job's pseudocosts; the root has none.
void ZLMI_node_updatepseudocosts(const ZLMI_settings &s, const ZLMI_node &node, double bound,
                                 ZLMI_pscost *ps)
{
  if (node.branchvar >= 0)
    ZLMI_pscost_update(s, ps, node.branchdir, node.branchvar, node.branchvalue,
                       bound - node.parentobj);
}

// An outer-approximated relaxation whose point is integral on the integer
// variables and still outside a cone after the conic cuts: its integer
// values are completed (the relaxation with every integer variable fixed
// is solved by the conic optimizer, so the completed point meets the cones
// themselves) and offered, and the node is split at those values. The
// linear relaxation's bound holds for the node: its cut rows are valid for
// the cones.
int32_t coneviolated(ZLMI_zlmi *o, ZLMI_babjob *job, ZLMI_nodework &w)
{
  const ZLMI_relaxsol &sol = w.sol;
  ZLMI_node here = *w.node;
  here.bound = std::max(here.bound, sol.bound);
  bool accepted = false;
  if (int32_t r = offersolution(o, sol.x, &accepted)) return r;
  if (here.bound >= zlmi_getcutoff(o)) {
    w.status = ZLMI_NODESTA_OBJ_CUTOFF;
    return ZLMI_RES_OK;
  }
  if (withingap(o, here.bound)) {
    w.status = ZLMI_NODESTA_OBJ_CUTOFF;
    o->gapbound = std::min(o->gapbound, here.bound);
    return ZLMI_RES_OK;
  }
  w.status = ZLMI_NODESTA_UNKNOWN;
  if (requeuedontime(o, w)) return ZLMI_RES_OK;
  if (!splitdomain(o, job, here, w.b, sol.x.data())) unresolved(o, here.bound);
  return ZLMI_RES_OK;
}

// Whether a node whose integer variables are all fixed holds no point that
// the problem's check could accept: with the integer variables at their
// values and the others within the node's bounds, some linear row's
// activity stays farther from a side than the check's tolerance (the
// feasibility tolerance beyond the rounding error of the sum, taken at the
// largest terms the bounds allow, twice). The relaxation may still call
// such a node optimal through its scaling: a fixed integer variable held
// 3.3e-12 off its value by a coefficient of 3e6 moves a row by 1e-5, and
// the leaf of x0 + 2e-6 x1 + 1e6 x2 - 3e-6 x3 + 3e6 x4 + 3 x6 >= 5000018.000001
// at x0 = 3, x1 = 1, x2 = 2, x3 = 1, x4 = 1 and x6 <= 5, which misses the
// side by 2e-6 at every point, bounded the search 2.9e-7 below its optimum.
bool leafmissesrow(const ZLMI_zlmi *o, const nodebounds &b)
{
  const ZLMI_prob &p = o->prob;
  for (int32_t i = 0; i < p.numcon; ++i) {
    if (!p.rowlinear[i]) continue;
    double mn = 0.0, mx = 0.0, size = 0.0;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
      const int32_t j = p.rowind[k];
      const double a = p.rowval[k];
      const double l = p.isint[j] ? std::nearbyint(b.lb[j]) : b.lb[j];
      const double u = p.isint[j] ? l : b.ub[j];
      mn += a > 0.0 ? a * l : a * u;
      mx += a > 0.0 ? a * u : a * l;
      size += std::max(std::fabs(a * l), std::fabs(a * u));
    }
    if (!std::isfinite(size)) continue;
    const double n = static_cast<double>(p.rowbeg[i + 1] - p.rowbeg[i] + 1);
    const double tol = o->s.feastol + 2.0 * n * size * 0x1p-52;
    if (p.rlo[i] - mx > tol || mn - p.rup[i] > tol) return true;
  }
  // Rows that only together leave the continuous variables no value (with
  // integer variables, whose points the check holds to the tolerance
  // itself, not to its share of a row's size).
  if (p.numint() == 0) return false;
  std::vector<double> lb(b.lb), ub(b.ub);
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j]) lb[j] = ub[j] = std::nearbyint(b.lb[j]);
  return !exactleafbounds(p, o->s.feastol, &lb, &ub, true);
}

// The bounds of a leaf's continuous variables tightened by its linear rows
// with the integer variables at their values, each side widened by half
// the tolerance of the check (slack), without the margins of the node's
// propagation: a point moved into them meets the rows that bound it. Of
// 3e6 x1 + 3e6 x6 <= 8999999 at x1 = 2 the propagation left x6 <= 0.99999966767,
// which misses the row by 3e-3; 0.99999966667 meets it, and the equation
// 2 x0 + 3e-6 x1 - 2e6 x5 + 3e-6 x6 = 1999998.000009, exact only at x6 = 1,
// allows it within 1e-12. A few sweeps; false when the bounds cross. With
// rounding each side is widened also by the rounding error of the row's
// sum (taken at its finite terms and sides, twice), so that crossed bounds
// prove that no point of the leaf meets its rows within slack.
bool exactleafbounds(const ZLMI_prob &p, double slack, std::vector<double> *lb,
                     std::vector<double> *ub, bool rounding)
{
  for (int32_t sweep = 0; sweep < 3; ++sweep) {
    bool moved = false;
    for (int32_t i = 0; i < p.numcon; ++i) {
      if (!p.rowlinear[i]) continue;
      double mn = 0.0, mx = 0.0, size = 0.0;
      int32_t mninf = 0, mxinf = 0;
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
        const double a = p.rowval[k], l = (*lb)[p.rowind[k]], u = (*ub)[p.rowind[k]];
        const double lo = a > 0.0 ? a * l : a * u, hi = a > 0.0 ? a * u : a * l;
        size += std::max(std::isfinite(lo) ? std::fabs(lo) : 0.0,
                         std::isfinite(hi) ? std::fabs(hi) : 0.0);
        if (std::isinf(lo))
          ++mninf;
        else
          mn += lo;
        if (std::isinf(hi))
          ++mxinf;
        else
          mx += hi;
      }
      double widen = slack;
      if (rounding) {
        for (double side : {p.rlo[i], p.rup[i]})
          if (std::isfinite(side)) size += std::fabs(side);
        const double n = static_cast<double>(p.rowbeg[i + 1] - p.rowbeg[i] + 1);
        widen += 2.0 * n * size * 0x1p-52;
      }
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
        const int32_t j = p.rowind[k];
        const double a = p.rowval[k], l = (*lb)[j], u = (*ub)[j];
        if (p.isint[j] || l == u) continue;
        const double lo = a > 0.0 ? a * l : a * u, hi = a > 0.0 ? a * u : a * l;
        // The others' least and largest activity.
        const bool othermn = std::isinf(lo) ? mninf == 1 : mninf == 0;
        const bool othermx = std::isinf(hi) ? mxinf == 1 : mxinf == 0;
        const double restmn = mn - (std::isinf(lo) ? 0.0 : lo);
        const double restmx = mx - (std::isinf(hi) ? 0.0 : hi);
        double nl = l, nu = u;
        if (std::isfinite(p.rup[i]) && othermn) {
          const double t = (p.rup[i] + widen - restmn) / a;
          if (a > 0.0)
            nu = std::min(nu, t);
          else
            nl = std::max(nl, t);
        }
        if (std::isfinite(p.rlo[i]) && othermx) {
          const double t = (p.rlo[i] - widen - restmx) / a;
          if (a > 0.0)
            nl = std::max(nl, t);
          else
            nu = std::min(nu, t);
        }
        if (nl > nu) return false;
        moved = moved || nl > l || nu < u;
        (*lb)[j] = nl;
        (*ub)[j] = nu;
      }
    }
    if (!moved) break;
  }
  return true;
}

// Moves the continuous variables of a leaf's point, its integer variables
// held, until every linear row holds within slack: a row that misses it
// moves, by the row's miss, the continuous variable of the largest
// coefficient that its bound lets move that way. A few sweeps; false when
// a row stays missed. It finds the points of a leaf whose rows meet only
// within the tolerances, where the relaxation gives no answer: with
// x4 <= 5 and x5 in [3.5, 4.25], -3 x4 <= -15 holds for x4 >= 5 and
// -2e6 x4 - 3e-6 x5 >= -9999999.999998687 for x4 <= 5 - 6e-12; x4 =
// 5 - 7e-12 misses the first by 2.1e-11. With fewest set the variable in
// the fewest rows moves instead, of those the one of the largest
// coefficient: a lifted member of a cone, alone in the row that defines it,
// takes the miss and no other row changes. With keeps given, a variable
// moves only to a value v that keeps(j, v) allows.
bool repairleafpoint(const ZLMI_prob &p, double slack, const nodebounds &b, std::vector<double> *x,
                     bool fewest = false,
                     const std::function<bool(int32_t j, double v)> &keeps = nullptr)
{
  // Of two equal coefficients the variable in fewer rows moves, as it
  // misses fewer others: the lifted member x7 of x5 - x7 = -2319754996.13
  // rather than x5, which the next row -1.5 x5 - x8 = ... moved back, the
  // two rows taking turns through every sweep.
  const bool columns = p.colbeg.size() == static_cast<size_t>(p.numvar) + 1;
  auto rowcount = [&](int32_t j) { return columns ? ZLMI_var_getnumnz(p, j) : 0; };
  for (int32_t sweep = 0; sweep < 8; ++sweep) {
    bool missed = false;
    for (int32_t i = 0; i < p.numcon; ++i) {
      if (!p.rowlinear[i]) continue;
      double act = 0.0;
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
        act += p.rowval[k] * (*x)[p.rowind[k]];
      double need = 0.0;  // the change of the activity that reaches the missed side
      if (act > p.rup[i] + slack)
        need = p.rup[i] - act;
      else if (act < p.rlo[i] - slack)
        need = p.rlo[i] - act;
      else
        continue;
      missed = true;
      int32_t best = -1;
      double bestcoef = 0.0, bestvalue = 0.0;
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
        const int32_t j = p.rowind[k];
        const double a = p.rowval[k];
        if (p.isint[j] || b.lb[j] == b.ub[j] || a == 0.0) continue;
        if (best >= 0) {
          const int32_t rows = rowcount(j), bestrows = rowcount(best);
          const bool larger = std::fabs(a) > bestcoef, equal = std::fabs(a) == bestcoef;
          if (fewest ? rows > bestrows || (rows == bestrows && !larger)
                     : !larger && !(equal && rows < bestrows))
            continue;
        }
        const double v = std::clamp((*x)[j] + need / a, b.lb[j], b.ub[j]);
        if (v == (*x)[j] || (keeps && !keeps(j, v))) continue;
        best = j;
        bestcoef = std::fabs(a);
        bestvalue = v;
      }
      if (best < 0) return false;
      (*x)[best] = bestvalue;
    }
    if (!missed) return true;
  }
  return false;
}

// Moves the continuous variables of a leaf's point, its integer variables
// held, so that the linear rows that it misses by more than slack meet
// their sides together: the move of least length that takes each of them
// to its nearest side and keeps the rows missed before where they are, the
// rows that it makes miss joining them, a few rounds. A variable that the
// move takes past its bound is put onto the bound and moves no more. It
// meets the rows that the moves of one variable each leave taking turns
// (repairleafpoint): with the rows -3 x8 - 0.667 x9 = -4.449,
// 2 x8 + 447.7 x9 <= 1033.38 and -x5 + 2 x8 + 141.8 x9 = 327.89 the
// second, missed by 2.1e-6, moved x9 and the third moved it back, and the
// variables of the fewest rows took turns between the first two; the leaf
// of the optimum -5.19 stayed unsolved, and the search ended on numerical
// trouble at -3.19. False when a row stays missed, or the rows met
// together pass 64.
bool projectleafrows(const ZLMI_prob &p, double slack, const nodebounds &b, std::vector<double> *x)
{
  constexpr size_t most = 64;
  std::vector<int32_t> rows, local(static_cast<size_t>(p.numvar), -1), cols;
  std::vector<char> met(static_cast<size_t>(p.numcon), 0), held(static_cast<size_t>(p.numvar), 0);
  for (int32_t j = 0; j < p.numvar; ++j) held[j] = p.isint[j] || b.lb[j] == b.ub[j];
  auto activity = [&](int32_t i) {
    double act = 0.0;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) act += p.rowval[k] * (*x)[p.rowind[k]];
    return act;
  };
  for (int32_t round = 0;; ++round) {
    bool missed = false;
    for (int32_t i = 0; i < p.numcon; ++i) {
      if (!p.rowlinear[i]) continue;
      const double act = activity(i);
      if (act <= p.rup[i] + slack && act >= p.rlo[i] - slack) continue;
      missed = true;
      if (!met[i]) rows.push_back(i);
      met[i] = 1;
    }
    if (!missed) return true;
    if (round == 8 || rows.size() > most) return false;
    // The rows' coefficients of the variables that move, dense.
    for (const int32_t j : cols) local[j] = -1;
    cols.clear();
    for (const int32_t i : rows)
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
        if (const int32_t j = p.rowind[k]; !held[j] && local[j] < 0) {
          local[j] = static_cast<int32_t>(cols.size());
          cols.push_back(j);
        }
    const size_t m = rows.size(), n = cols.size();
    std::vector<double> a(m * n, 0.0), gram(m * m, 0.0), need(m);
    for (size_t q = 0; q < m; ++q) {
      const int32_t i = rows[q];
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
        if (const int32_t j = p.rowind[k]; !held[j])
          a[q * n + static_cast<size_t>(local[j])] += p.rowval[k];
      const double act = activity(i);
      need[q] = std::clamp(act, p.rlo[i], p.rup[i]) - act;
    }
    for (size_t q = 0; q < m; ++q)
      for (size_t r = 0; r < m; ++r)
        for (size_t c = 0; c < n; ++c) gram[q * m + r] += a[q * n + c] * a[r * n + c];
    // gram y = need by elimination with the largest pivot of each column;
    // a row that depends on those before it (its pivot below 1e-12 of the
    // largest diagonal) takes no part: its need is met with theirs or not
    // at all, which the next round sees.
    double diag = 0.0;
    for (size_t q = 0; q < m; ++q) diag = std::max(diag, gram[q * m + q]);
    std::vector<char> pivoted(m, 0);
    std::vector<size_t> pivotrow(m, m);
    for (size_t c = 0; c < m; ++c) {
      size_t best = m;
      for (size_t q = 0; q < m; ++q)
        if (!pivoted[q] &&
            (best == m || std::fabs(gram[q * m + c]) > std::fabs(gram[best * m + c])))
          best = q;
      if (best == m || std::fabs(gram[best * m + c]) <= 1e-12 * diag) continue;
      pivoted[best] = 1;
      pivotrow[c] = best;
      for (size_t q = 0; q < m; ++q) {
        if (pivoted[q]) continue;
        const double f = gram[q * m + c] / gram[best * m + c];
        for (size_t r = c; r < m; ++r) gram[q * m + r] -= f * gram[best * m + r];
        need[q] -= f * need[best];
      }
    }
    std::vector<double> y(m, 0.0);
    for (size_t c = m; c-- > 0;) {
      const size_t q = pivotrow[c];
      if (q == m) continue;
      double v = need[q];
      for (size_t r = c + 1; r < m; ++r) v -= gram[q * m + r] * y[r];
      y[c] = v / gram[q * m + c];
    }
    for (size_t c = 0; c < n; ++c) {
      double d = 0.0;
      for (size_t q = 0; q < m; ++q) d += a[q * n + c] * y[q];
      const int32_t j = cols[c];
      const double v = (*x)[j] + d;
      (*x)[j] = std::clamp(v, b.lb[j], b.ub[j]);
      if ((*x)[j] != v) held[j] = 1;
    }
  }
}

// Repairs the answer of a conic problem's continuous part, its integer
// variables fixed by lb = ub, that misses a linear row: an interior-point
// answer meets its rows relative to their size, and the precise solve no
// better (a row x7 + 2 x3 - x5 = 2319754996.13 of a rotated cone's member
// with a constant of 2.3e9 was missed by 3.4e-3, 1.5e-12 of its size, by
// every answer of each leaf, and the search ended on numerical trouble). The
// point's rows are repaired (repairleafpoint), and the repair taken when
// every cone holds at it: a cone whose members moved when its distance
// (ZLMI_cone_distance, the exponential and power cones through the task's
// math environment) is within the feasibility tolerance, a cone whose
// distance is not measured only with its members unmoved. Only for a
// problem that holds the whole task in its rows, bounds and cones
// (ZLMI_relax_holdsall) and has no quadratic parts, whose rows the check
// does not measure. A repair that the cones refuse is made once more from
// the answer with the variables of the fewest rows moving: the rows
// x0 - 2440.7 x3 + 4 x4 - x6 - x7 = -2438.88 and x0 + x3 + 4 x4 - 0.5 x6
// - x8 = 0 of the lifted members x7 >= |x8|, tight at x7 = 2434.43, were
// missed by 6e-6; x3, of the largest coefficient, took the miss of the
// first and x8 that of the second, leaving |x8| above x7 by 6e-6, while x7
// and x8 moving together keep the cone. When both repairs fail, they are
// made once more with each move kept to values at which the moved
// variable's cones hold: the row -x0 + 2 x2 + 0.0043 x3 - x4 - 0.0021 x5
// - x10 = -1 that defines the member x10 = 2.4e-5 of a rotated cone, tight
// in it, was missed by 4.7e-6; both repairs moved x10 by the miss and broke
// the cone, and the leaf of the optimum stayed unsolved, while x5 takes the
// miss and the cone holds. Each repair starts from the answer's continuous
// values put into the leaf's bounds, which an interior-point answer passes
// by about its tolerances: x4 = 3.0000016 of x4 <= 3 stayed where it was
// while the rows around it were repaired, every repair ended 1.6e-6 off
// that bound, and the search ended on numerical trouble with 13702.31,
// outside the gap tolerance of the optimum 13699.30. When those repairs
// fail, the rows that the point misses are met together (projectleafrows),
// and that point taken when each cone whose members moved holds within a
// tenth of the tolerance: the rows' moves, all at once, can take a cone's
// members up to the rows' misses off (on one of the BLAS kernels the leaf
// of the optimum 13699.30 above came 7e-7 off a rotated cone, whose
// product form 2 x y >= z^2 the point then missed beyond the tolerance). When that fails too, the
// rows are repaired with the variables of the fewest rows moving, each cone this leaves beyond the
// tolerance has its tail pulled onto it (ZLMI_cone_pulltail), and the rows are repaired again with
// the moves kept, a few rounds: the row -x4 + x8 = 9767150.84 of members of a power and a rotated
// cone, x8 at its bound, was missed by 2.3e-6, and only x4 could take the miss, which left the
// power cone, tight in it, 1.7e-6 off; the leaf of the optimum -8.0313 stayed unsolved and -3.5066
// was reported with numerical trouble. With the power cone's tail pulled in, the row of that tail
// takes its miss onto the member x5, which keeps the cone. Whether the point was repaired; obj is
// then its objective.
bool repairconicpoint(const ZLMI_zlmi *o, const std::vector<double> &lb,
                      const std::vector<double> &ub, std::vector<double> *point, double *obj)
{
  const ZLMI_prob &p = o->prob;
  if (!p.conic || p.quadobj || p.quadcon || !ZLMI_relax_holdsall(o->relax)) return false;
  const nodebounds b{lb, ub};
  mathenvt *menv = o->task ? o->task->math : nullptr;
  auto coneholds = [&](const ZLMI_probcone &cone, const std::vector<double> &y, double tol) {
    bool holds = false;
    return !ZLMI_cone_issolfeas(cone, y.data(), tol, &holds, menv) && holds;
  };
  auto conesheld = [&](const std::vector<double> &y, double tol) {
    for (const ZLMI_probcone &cone : p.cones) {
      const bool moved = std::any_of(cone.members.begin(), cone.members.end(),
                                     [&](int32_t j) { return y[j] != (*point)[j]; });
      if (moved && !coneholds(cone, y, tol)) return false;
    }
    return true;
  };
  std::vector<std::vector<const ZLMI_probcone *>> conesof(static_cast<size_t>(p.numvar));
  for (const ZLMI_probcone &cone : p.cones)
    for (int32_t j : cone.members) conesof[j].push_back(&cone);
  // The moves of y that keep the moved variable's cones.
  auto keepsat = [&](std::vector<double> *y) {
    return std::function<bool(int32_t, double)>([&, y](int32_t j, double v) {
      const double was = (*y)[j];
      (*y)[j] = v;
      const bool held = std::all_of(
          conesof[j].begin(), conesof[j].end(),
          [&](const ZLMI_probcone *cone) { return coneholds(*cone, *y, o->s.feastol); });
      (*y)[j] = was;
      return held;
    });
  };
  std::vector<double> start(*point);
  for (int32_t j = 0; j < p.numvar; ++j)
    if (!p.isint[j]) start[j] = std::clamp(start[j], lb[j], ub[j]);
  const double slack = 0.5 * o->s.feastol;
  auto take = [&](std::vector<double> *y) {
    if (ZLMI_prob_maxviol(p, y->data()) > o->s.feastol || !conesheld(*y, o->s.feastol))
      return false;
    *point = std::move(*y);
    *obj = ZLMI_prob_linobj(p, point->data());
    return true;
  };
  for (const bool kept : {false, true})
    for (const bool fewest : {false, true}) {
      std::vector<double> y(start);
      if (repairleafpoint(p, slack, b, &y, fewest, kept ? keepsat(&y) : nullptr) && take(&y))
        return true;
    }
  if (std::vector<double> y(start);
      projectleafrows(p, slack, b, &y) && conesheld(y, 0.1 * o->s.feastol) && take(&y))
    return true;
  std::vector<double> y(start);
  if (!repairleafpoint(p, slack, b, &y, true)) return false;
  for (int32_t round = 0; round < 4; ++round) {
    for (const ZLMI_probcone &cone : p.cones)
      if (!coneholds(cone, y, o->s.feastol) &&
          !ZLMI_cone_pulltail(cone, p.isint, lb.data(), ub.data(), y.data()))
        return false;
    if (repairleafpoint(p, slack, b, &y, true, keepsat(&y)) && take(&y)) return true;
  }
  return false;
}

// Offers a leaf's point x and the corner of the leaf's bounds that is best
// for the objective (x's values where the objective does not move a
// variable or the bound is infinite), each repaired row by row
// (repairleafpoint); accepted, tied and pointobj as of offersolution for
// the better of the two that meet the problem. The point may lie off the
// slice of the bounds that the rows leave, and the corner finds the
// slice's best end when one variable's move meets the rows.
int32_t offerrepaired(ZLMI_zlmi *o, const nodebounds &b, const std::vector<double> &x,
                      bool *accepted, bool *tied, double *pointobj)
{
  const ZLMI_prob &p = o->prob;
  *accepted = *tied = false;
  *pointobj = std::numeric_limits<double>::infinity();
  std::vector<double> point(x), corner(x);
  for (int32_t j = 0; j < p.numvar; ++j) {
    const double bound = p.c[j] < 0.0 ? b.ub[j] : p.c[j] > 0.0 ? b.lb[j] : corner[j];
    if (!p.isint[j] && std::isfinite(bound)) corner[j] = bound;
  }
  for (std::vector<double> *start : {&point, &corner}) {
    if (!repairleafpoint(p, 0.5 * o->s.feastol, b, start)) continue;
    bool a = false, t = false;
    double obj = 0.0;
    if (int32_t r = offersolution(o, *start, &a, &t, &obj)) return r;
    if (!(a || t)) continue;
    *accepted = *accepted || a;
    *tied = *tied || t;
    *pointobj = std::min(*pointobj, obj);
  }
  return ZLMI_RES_OK;
}

// Closes a node whose integer variables are all fixed by the candidate
// point of an answer (ZLMI_relaxsol's candx, its integers put at the
// node's values and the rest into the node's bounds) when the problem's
// own check accepts it and its objective lies within the gap tolerances of
// the node's bound, the larger of the node's own and the answer's
// candbound. The engine keeps its points within its bounds in its scaled
// view only: x4 <= -2.5 of -3e6 x0 - 3e-6 x4 >= -8999999.9999925 at x0 = 3
// takes the rounding of the side as 3e-4 in x4, and every run ends at
// x4 = -2.50029, below its bound -2.5, which meets the row within 1e-9.
int32_t closebycandidate(ZLMI_zlmi *o, nodework &w, const ZLMI_relaxsol &sol, bool *closed)
{
  *closed = false;
  if (sol.candx.size() != static_cast<size_t>(o->prob.numvar)) return ZLMI_RES_OK;
  std::vector<double> x(sol.candx);
  for (int32_t j = 0; j < o->prob.numvar; ++j)
    x[j] = o->prob.isint[j] ? w.b.lb[j] : std::clamp(x[j], w.b.lb[j], w.b.ub[j]);
  bool accepted = false, tied = false;
  double pointobj = 0.0;
  if (int32_t r = offersolution(o, x, &accepted, &tied, &pointobj)) return r;
  // Failed, the point moves into the leaf's exact bounds and is judged again.
  if (!accepted && !tied) {
    std::vector<double> lb(w.b.lb), ub(w.b.ub);
    for (int32_t j = 0; j < o->prob.numvar; ++j)
      if (o->prob.isint[j]) lb[j] = ub[j] = x[j];
    if (exactleafbounds(o->prob, 0.5 * o->s.feastol, &lb, &ub)) {
      bool moved = false;
      for (int32_t j = 0; j < o->prob.numvar; ++j) {
        const double v = std::clamp(x[j], lb[j], ub[j]);
        moved = moved || v != x[j];
        x[j] = v;
      }
      if (moved)
        if (int32_t r = offersolution(o, x, &accepted, &tied, &pointobj)) return r;
    }
  }
  // Failed again, the point and the leaf's best corner are repaired.
  if (!accepted && !tied)
    if (int32_t r = offerrepaired(o, w.b, x, &accepted, &tied, &pointobj)) return r;
  const double leafbound = std::max(w.node->bound, sol.candbound);
  if ((accepted || tied) && gapholds(o, pointobj, leafbound)) {
    w.status = ZLMI_NODESTA_SOL_CUTOFF;
    o->gapbound = std::min(o->gapbound, leafbound);
    *closed = true;
  }
  return ZLMI_RES_OK;
}

// Offers as it is the point of a conic leaf's unfinished answer, every
// integer variable fixed: an interior point stalls short of an infimum that
// no point attains (x3 -> 3.8415 in a dual exponential cone takes x2 to
// infinity) or on an objective without end that no ray proves, and the
// completion of its integer values gets no answer either. The point counts
// when the problem's check accepts it, repaired row by row
// (repairconicpoint) when it misses a row, with each cone held within the
// feasibility tolerance. It bounds the optimum from above only: the leaf
// stays undecided.
int32_t offerunfinished(ZLMI_zlmi *o, const nodework &w)
{
  const ZLMI_prob &p = o->prob;
  if (!p.conic || p.quadobj || p.quadcon || !ZLMI_relax_holdsall(o->relax) ||
      w.sol.x.size() != static_cast<size_t>(p.numvar))
    return ZLMI_RES_OK;
  std::vector<double> point(w.sol.x);
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j]) point[j] = w.b.lb[j];
  double obj = ZLMI_prob_linobj(p, point.data());
  if (ZLMI_prob_maxviol(p, point.data()) > o->s.feastol &&
      !repairconicpoint(o, w.b.lb, w.b.ub, &point, &obj))
    return ZLMI_RES_OK;
  // The leaf's bound holds for every point that meets it exactly: a point
  // below it meets the leaf through the tolerances only.
  if (obj < w.node->bound - ZLMI_RELAX_BOUNDROUNDING * scale(w.node->bound)) return ZLMI_RES_OK;
  mathenvt *menv = o->task ? o->task->math : nullptr;
  for (const ZLMI_probcone &cone : p.cones) {
    bool holds = false;
    if (ZLMI_cone_issolfeas(cone, point.data(), o->s.feastol, &holds, menv) || !holds)
      return ZLMI_RES_OK;
  }
  bool accepted = false;
  return acceptsolution(o, std::move(point), obj, &accepted);
}

// Keeps a conic leaf that no relaxation decided among the deferred ones
// (zlmi_requeue_deferred), without its basis and cuts: a relaxation solved
// under a cutoff above the optimum cannot prove the leaf beyond it
// (runchild). Whether it was kept; the root is not (a root pass changes
// the problem).
bool deferleaf(ZLMI_zlmi *o, nodework &w)
{
  const ZLMI_prob &p = o->prob;
  if (!p.conic || p.quadobj || p.quadcon || w.node->depth == 0) return false;
  ZLMI_node_dropbasis(w.node.get());
  ZLMI_node_releasecuts(w.node.get());
  o->deferred.push_back({std::move(w.node), w.cutoff});
  return true;
}

// Decides a linear node whose integer variables are all fixed, so that no
// split is left, and whose relaxation gave no answer, from what the runs
// of its relaxation showed (ZLMI_relaxsol). The Lagrangian bound of the
// runs' duals closes it by the cutoff or the gap tolerances, as a
// relaxation's bound does (x6 = 4.25 of
// 2 x0 + 3e6 x4 + 1e-6 x6 >= -11999995.999992749 at x0 = 2, x4 = -4 costs
// 12.875, above the incumbent -39). A point that the check accepts closes
// it when its objective lies within the gap tolerances of the node's
// bound. A certificate whose margin is positive but small beside its duals
// closes it as infeasible: every point of its bounds misses a row, by
// about the tolerances (1e6 x3 >= 5000001 at x3 <= 5, the bounds that
// presolve let meet). A conic leaf offers its answer's point
// (offerunfinished). Anything else leaves it unresolved, with its bound:
// the search ends on numerical trouble unless a later incumbent is within
// the gap tolerances of that bound (zlmi_check_termination).
int32_t decideleaf(ZLMI_zlmi *o, nodework &w)
{
  if (!o->prob.nonlinear()) {
    const double bound = std::max(w.node->bound, w.sol.candbound);
    if (!w.sol.candx.empty() && (bound >= zlmi_getcutoff(o) || withingap(o, bound))) {
      w.status = ZLMI_NODESTA_OBJ_CUTOFF;
      if (bound < zlmi_getcutoff(o)) o->gapbound = std::min(o->gapbound, bound);
      return ZLMI_RES_OK;
    }
    bool closed = false;
    if (int32_t r = closebycandidate(o, w, w.sol, &closed); r != ZLMI_RES_OK || closed) return r;
    if (w.sol.weakinfeas || leafmissesrow(o, w.b)) {
      w.status = ZLMI_NODESTA_INFEAS;
      return ZLMI_RES_OK;
    }
    // Its bound stays: an incumbent found later may still pass it.
    if (!w.sol.candx.empty()) {
      unresolved(o, bound);
      return ZLMI_RES_OK;
    }
  } else {
    if (int32_t r = offerunfinished(o, w)) return r;
    if (deferleaf(o, w)) return ZLMI_RES_OK;
  }
  unresolved(o, w.node->bound);
  return ZLMI_RES_OK;
}

// Whether the multipliers of an infeasible linear answer prove that no
// point of the node's box meets its rows (ZLMI_relax_certificateholds).
// Nonlinear answers, and answers without multipliers, are taken as they
// are.
bool certificateholds(const ZLMI_zlmi *o, const nodebounds &b, const ZLMI_relaxsol &sol,
                      const std::vector<const ZLMI_cut *> &cuts)
{
  if (o->prob.nonlinear() || sol.y.empty()) return true;
  return ZLMI_relax_certificateholds(o->prob, b.lb.data(), b.ub.data(), sol.y, cuts);
}

// The cut rows of a node's relaxation: the root's, then the node's own.
std::vector<const ZLMI_cut *> relaxcuts(const ZLMI_zlmi *o, const ZLMI_node &node)
{
  std::vector<const ZLMI_cut *> cuts;
  if (o->cutgen) cuts.assign(o->cutgen->rows.cuts.begin(), o->cutgen->rows.cuts.end());
  if (node.cuts) cuts.insert(cuts.end(), node.cuts->cuts.begin(), node.cuts->cuts.end());
  return cuts;
}

// Whether the point of objective pointobj made from the optimal answer of
// a leaf, every integer variable fixed, solves the leaf: the relaxation is
// the leaf's problem itself, and the point solves it when its objective
// lies within the gap tolerances of the leaf's optimum that the answer
// vouches for. A simplex answer vouches for its primal objective only when
// its bound lies within the bound's rounding of it
// (ZLMI_RELAX_BOUNDROUNDING), for its bound otherwise (the test of
// finishnode before): reduced costs within the dual tolerance on wide
// ranges leave the primal objective far above the leaf's optimum (-5e-13 on
// a free pair of columns held within 1e13 left the point of 1 where the
// optimum is -4, with the bound -4). An interior-point answer vouches for
// its primal objective (relaxoptimum) within the optimizer's tolerances
// only: the point, the answer of another solve of the leaf or that answer
// repaired (repairconicpoint), solves it within the bound's rounding of
// that objective as well.
bool leafsolved(const ZLMI_zlmi *o, const ZLMI_relaxsol &sol, double pointobj)
{
  const double rounding = ZLMI_RELAX_BOUNDROUNDING * std::max(1.0, std::fabs(sol.objval));
  if (sol.hasbasis) return sol.objval - sol.bound <= rounding && gapholds(o, pointobj, sol.objval);
  return pointobj - sol.objval <= rounding || gapholds(o, pointobj, sol.objval);
}

// Closes a leaf, every integer variable fixed, by the relaxation solved
// with its tolerances at 1e-12 when that answer is optimal and its point
// meets the problem and solves the leaf (leafsolved).
int32_t closebyprecise(ZLMI_zlmi *o, nodework &w, bool *closed)
{
  *closed = false;
  if (o->prob.nonlinear() || !integersfixed(o->prob, w.b)) return ZLMI_RES_OK;
  ZLMI_relaxsol sol;
  if (int32_t r = ZLMI_relax_setprecise(o->relax, true)) return r;
  int32_t r = solvecounted(o, w.b.lb.data(), w.b.ub.data(), &sol);
  if (int32_t rr = ZLMI_relax_setprecise(o->relax, false); r == ZLMI_RES_OK) r = rr;
  if (r != ZLMI_RES_OK || sol.status != ZLMI_RELAX_OPTIMAL) return r;
  bool accepted = false, tied = false;
  double pointobj = 0.0;
  if (int32_t rr = offersolution(o, sol.x, &accepted, &tied, &pointobj)) return rr;
  if ((accepted || tied) && leafsolved(o, sol, pointobj)) {
    w.status = ZLMI_NODESTA_SOL_CUTOFF;
    *closed = true;
  }
  return ZLMI_RES_OK;
}

// Completes a node's evaluation (ZLMI_node_evaluate) on the round's thread,
// in the order of selection, with what it shares with the other jobs: the
// learned rows and inferences, the relaxation's counters, the cutoff and
// gap tests against the incumbent as the nodes before it left it, the
// pseudocosts, reduced-cost fixing, and an integral relaxation offered as
// a solution (ZLMI_babjob_isintegral) or a branching. *dive receives the
// id of a child to continue with (-1 none). A ZLMI_res_e.
int32_t finishnode(ZLMI_zlmi *o, nodework &w, int64_t *dive)
{
  *dive = -1;
  ZLMI_node &node = *w.node;
  ZLMI_babjob *job = o->babjobs[w.job];
  const bool root = node.depth == 0;
  ++job->nodesevaluated;
  ZLMI_babjob_addwork(job, 1);
  job->deepest = std::max(job->deepest, node.depth);
  o->stats.depth = node.depth;
  job->reduced.insert(job->reduced.end(), w.reduced.begin(), w.reduced.end());
  o->stats.cutoffbounds += w.cutoffbounds;
  if (node.branchvar >= 0)
    job->inferences.push_back({node.branchvar, node.branchdir, w.reductions});
  if (w.learned) job->learned.push_back({ZLMI_CONFLICT_PROPAGATION, std::move(w.conflict)});
  if (w.empty) return ZLMI_RES_OK;
  if (w.allfixed) {
    bool accepted = false, tied = false;
    double pointobj = inf;
    w.status = ZLMI_NODESTA_SOL_CUTOFF;
    if (int32_t r = offersolution(o, w.b.lb, &accepted, &tied, &pointobj)) return r;
    // A point better than the incumbent that the solution limit kept out
    // leaves its node open at the point's value: the run ends on the limit
    // with that bound. Closed, the node took the point's value out of the
    // search, and an exhausted tree proved the incumbent -5 optimal beside
    // the point -9.
    if (!accepted && !tied && pointobj < inf && solutionlimitreached(o)) {
      w.node->bound = std::max(w.node->bound, pointobj);
      requeue(o, w);
    }
    return ZLMI_RES_OK;
  }
  if (w.res != ZLMI_RES_OK) return w.res;
  // Closed by its bound before its relaxation was solved.
  if (!w.solved) return ZLMI_RES_OK;
  const nodebounds &b = w.b;
  const ZLMI_relaxsol &sol = w.sol;
  ++job->relaxsolved;
  job->dualiter += sol.simplexiterations;
  job->intpntiter += sol.iterations - sol.simplexiterations;
  ZLMI_babjob_addwork(job, sol.iterations + 20);
  if (root) {
    o->stats.rootrelaxtime += w.seconds;
    o->stats.rootrelaxwork += sol.iterations + 20;
  }

  if (sol.status == ZLMI_RELAX_INFEAS) {
    if (certificateholds(o, b, sol, relaxcuts(o, node))) {
      learndualray(o, job, w, true);
      return ZLMI_RES_OK;
    }
    // A certificate that the node's box does not bear out decides nothing:
    // the node is split as after an unfinished answer.
    w.status = ZLMI_NODESTA_UNKNOWN;
    if (requeuedontime(o, w)) return ZLMI_RES_OK;
    if (splitdomain(o, job, node, b, nullptr)) return ZLMI_RES_OK;
    bool closed = false;
    if (int32_t r = closebyprecise(o, w, &closed); r != ZLMI_RES_OK || closed) return r;
    return decideleaf(o, w);
  }
  // An unbounded root proves the problem infeasible or unbounded when its
  // ray keeps to isolated variables, and so does a node whose integer
  // variables are all fixed: its ray moves none of them, and it recedes
  // from every point of the relaxation, so every point of the problem
  // starts a ray of the problem. Any other unbounded node is split as an
  // unfinished answer is.
  if (sol.status == ZLMI_RELAX_UNBOUNDED &&
      ((root && !zlmi_has_nonisolated_value(o->s, o->prob, sol.x)) || integersfixed(o->prob, b)))
    return ZLMI_RES_TRM_MIO_INFEAS_OR_UNBOUNDED;
  if (sol.status != ZLMI_RELAX_OPTIMAL && w.status == ZLMI_NODESTA_OBJ_CUTOFF) {
    learndualray(o, job, w, false);
    return ZLMI_RES_OK;
  }
  if (sol.status == ZLMI_RELAX_CONEVIOLATED) return coneviolated(o, job, w);
  if (sol.status != ZLMI_RELAX_OPTIMAL) {
    if (requeuedontime(o, w)) return ZLMI_RES_OK;
    if (!splitdomain(o, job, node, b, nullptr)) return decideleaf(o, w);
    return ZLMI_RES_OK;
  }

  // The evaluation raised the node's bound to its relaxation's.
  const double bound = node.bound;
  if (root) zlmi_setrootbound(o, bound);
  ZLMI_pscost &ps = job->pscost;
  ZLMI_node_updatepseudocosts(o->s, node, sol.bound, &ps);
  // The trials' iterations count apart from the node relaxations': the
  // reliability budget compares the two.
  for (const sbtrial &t : w.trials) {
    for (int32_t dir = 0; dir < 2; ++dir)
      if (t.solved[dir]) ZLMI_pscost_update(o->s, &ps, dir, t.j, t.x, t.gain[dir]);
    job->sbtrials += 2;
    job->relaxsolved += 2;
    job->sbiter += t.iterations;
    ZLMI_babjob_addwork(job, t.iterations + 40);
  }
  // A leaf's relaxation bounds the points that meet its rows exactly. When
  // two rows meet only within the tolerances, its duals (1e12 for
  // -3 x4 <= -15 beside -2e6 x4 - 3e-6 x5 >= -9999999.999998687) put that
  // bound far above points that the check accepts (x0 = 5, x3 = 3: -12.75
  // at x4 = 5, x5 = -0.44, against -31.5 at x4 = 5 - 7e-12, x5 = 4.25): the
  // leaf's best corner, repaired, is offered before the bound closes it.
  if (!o->prob.nonlinear() && integersfixed(o->prob, b)) {
    bool accepted = false, tied = false;
    double pointobj = 0.0;
    if (int32_t r = offerrepaired(o, b, sol.x, &accepted, &tied, &pointobj)) return r;
  }
  if (bound >= zlmi_getcutoff(o)) {
    w.status = ZLMI_NODESTA_OBJ_CUTOFF;
    learndualray(o, job, w, false);
    return ZLMI_RES_OK;
  }
  if (withingap(o, bound)) {
    w.status = ZLMI_NODESTA_OBJ_CUTOFF;
    o->gapbound = std::min(o->gapbound, bound);
    return ZLMI_RES_OK;
  }
  w.status = ZLMI_NODESTA_RELAX_OPTIMAL;

  std::vector<ZLMI_bndchg> reductions;
  if (root) {
    o->rootsol = sol;
    o->rootlb = b.lb;
    o->rootub = b.ub;
    o->rootimplied = w.implied;
  }
  if (o->s.redcostfixing) redcostfix(o, sol, b, w.implied, w.rayfixed, &reductions);
  // The root's fixings hold for every solution better than the cutoff:
  // they become global bounds after the round.
  if (root) {
    for (const ZLMI_bndchg &c : reductions) {
      if (c.lo > o->glb[c.j] && ZLMI_babjob_pushgloballb(job, c.j, c.lo)) return ZLMI_RES_ERR_SPACE;
      if (c.up < o->gub[c.j] && ZLMI_babjob_pushglobalub(job, c.j, c.up)) return ZLMI_RES_ERR_SPACE;
    }
    reductions.clear();
  }

  ZLMI_node here = node;
  here.bound = bound;
  // The reductions hold in every child: the children share them as changes
  // of this node instead of holding a copy each.
  here.changes.append(reductions.begin(), reductions.end());
  reductions.clear();
  // The children hot-start from this node's basis, packed two bits a
  // status, while the open nodes' bases stay within about 512 MB.
  here.basis.reset();
  if (w.sol.hasbasis && static_cast<double>(ZLMI_nodestore_count(&o->store) + 2) *
                                static_cast<double>(w.sol.basis.size()) * 0.25 <
                            5.12e8) {
    // Out of space the children start without one.
    ZLMI_node_setbasis(&here, o->prob.numvar + ZLMI_relax_numaux(o->jobs[w.job]), w.sol.basis);
  }
  // A variable of a symmetric orbit, else strong branching's choice, else
  // the pseudocosts'.
  int32_t j = ZLMI_symmetry_branch(o->symmetry.get(), o->s, o->prob, b.lb.data(), b.ub.data(),
                                   sol.x.data());
  if (j < 0 && !ZLMI_babjob_isintegral(job, b, sol.x))
    j = w.sbchoice >= 0 ? w.sbchoice : zlmi_branchvar(o, sol.x, b.lb, b.ub, &ps);
  if (j >= 0) {
    if (int32_t r = ZLMI_heur_node(o, w.job, b.lb.data(), b.ub.data(), sol, node.depth)) return r;
    if (bound >= zlmi_getcutoff(o)) {
      w.status = ZLMI_NODESTA_OBJ_CUTOFF;
      return ZLMI_RES_OK;
    }
    *dive = branch(o, job, here, b, j, sol.x[j], bound);
    return ZLMI_RES_OK;
  }
  bool accepted = false, tied = false;
  double pointobj = 0.0;
  if (int32_t r = offersolution(o, sol.x, &accepted, &tied, &pointobj)) return r;
  if (o->hasinc && bound >= zlmi_getcutoff(o)) {
    w.status = ZLMI_NODESTA_SOL_CUTOFF;
    return ZLMI_RES_OK;
  }
  // A feasible point made from the relaxation's bounds the node from above
  // and the relaxation from below. The node closes when the two meet within
  // the gap tolerances; when the point is as good as the relaxation's own,
  // within the gap tolerances of the optimum the relaxation vouches for
  // (relaxoptimum); or when every integer variable is fixed, so that the
  // relaxation is the node's problem itself (an outer-approximated point of
  // such a node that violates a cone is answered by the conic optimizer),
  // and the point solves it (leafsolved). A leaf that its point does not
  // solve is solved again precisely, and when that answer's point does not
  // solve it either, it stays unresolved with its bound. Otherwise the node
  // is split at the relaxation's values: a relaxation
  // point integral only within the integrality tolerance can lie far below
  // every point with its integer values (min (x - 5)^2 + 10 z, x <= 1e6 z:
  // z = 5e-6 costs 5e-5, z = 0 costs 25, the optimum z = 1 costs 10, and the
  // root closed by its point proved 25 optimal). The bound of a closed node
  // is remembered when the gap tolerances closed it, so that the reported
  // bound stays true. A node closed by its own point is solved: its value is
  // the point's, which the incumbent already bounds, and its relaxation's
  // bound (below the point by the relaxation's tolerances, or by the
  // rounding of an integer variable that a large coefficient scales) is not
  // counted; otherwise an exhausted tree would report a bound that misses
  // the gap tolerances of its optimal solution.
  const bool fixed = integersfixed(o->prob, b);
  if ((accepted || tied) && (withingap(o, bound) || gapholds(o, pointobj, relaxoptimum(sol)) ||
                             (fixed && leafsolved(o, sol, pointobj)))) {
    w.status = ZLMI_NODESTA_SOL_CUTOFF;
    if (withingap(o, bound)) o->gapbound = std::min(o->gapbound, bound);
    return ZLMI_RES_OK;
  }
  if ((accepted || tied) && fixed) {
    bool closed = false;
    if (int32_t r = closebyprecise(o, w, &closed); r != ZLMI_RES_OK || closed) return r;
  }
  // Every integer variable fixed and no point the check accepts: the
  // relaxation's point and bound came from its scaling.
  if (fixed && leafmissesrow(o, b)) {
    w.status = ZLMI_NODESTA_INFEAS;
    return ZLMI_RES_OK;
  }
  w.status = ZLMI_NODESTA_UNKNOWN;
  // An integral relaxation whose rounded point fails the problem: split at
  // the relaxation's values until the integer variables are fixed.
  if (!splitdomain(o, job, here, b, sol.x.data()) && !requeuedontime(o, w)) unresolved(o, bound);
  return ZLMI_RES_OK;
}

// ---- Root ------------------------------------------------------------------------------------

// Prepares and propagates the global bounds; 16 when they are infeasible.
ZLMI_probcounts countproblem(const ZLMI_prob &p, const double *lb, const double *ub)
{
  ZLMI_probcounts c;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (lb[j] == ub[j]) continue;
    ++c.numvar;
    if (!p.isint[j])
      ++c.numcont;
    else if (lb[j] == 0.0 && ub[j] == 1.0)
      ++c.numbin;
    else
      ++c.numint;
  }
  for (int32_t i = 0; i < p.numcon; ++i) {
    int64_t live = 0;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
      live += lb[p.rowind[k]] != ub[p.rowind[k]];
    c.anz += live;
    c.numcon += live > 0;
  }
  return c;
}

// The symmetries of the problem under its global bounds, kept for the
// search when there are generators.
//
// The record's static orbitope fixings on the global bounds, with the
// number of bounds they moved in *moved. False when the fixings cannot be
// listed, so that the search runs without symmetry.
bool staticfixings(ZLMI_zlmi *o, ZLMI_symmetry *sym, int64_t *moved)
{
  *moved = 0;
  std::vector<int32_t> fixone, fixzero;
  if (ZLMI_symmetry_getstaticfixings(sym, &fixone, &fixzero) != ZLMI_RES_OK) return false;
  // Fixings that the bounds already contradict leave the bounds alone; the
  // search then finds the contradiction itself.
  for (int32_t j : fixone)
    if (o->gub[j] < 1.0) return true;
  for (int32_t j : fixzero)
    if (o->glb[j] > 0.0) return true;
  for (int32_t j : fixone) {
    *moved += o->glb[j] != 1.0;
    o->glb[j] = 1.0;
  }
  for (int32_t j : fixzero) {
    *moved += o->gub[j] != 0.0;
    o->gub[j] = 0.0;
  }
  o->stats.symmetryfixed += static_cast<int64_t>(fixone.size() + fixzero.size());
  return true;
}

// Orbitopes come first: their components are propagated through them in
// the search, and those of a static kind are fixed here once, on the global
// bounds, and leave the record. False when the orbitopes cannot be made.
bool orbitopefixings(ZLMI_zlmi *o, const ZLMI_prob &q, ZLMI_symmetry *sym, int64_t *moved)
{
  *moved = 0;
  return ZLMI_symmetry_findorbitopes(sym, o->s, q, true) == ZLMI_RES_OK &&
         staticfixings(o, sym, moved);
}

// The symmetries of the problem under its global bounds, kept for the
// search when there are generators; the bounds the static fixings moved in
// *moved.
void detectsymmetry(ZLMI_zlmi *o, int64_t *moved)
{
  *moved = 0;
  const ZLMI_prob &p = o->prob;
  o->symmetry.reset();
  o->symmetryrestarts = o->restart.count;
  o->symmetryrootpasses = o->stats.rootpasses;
  if (o->s.symmetrylevel <= 0 || p.quadobj || p.quadcon || p.semidefinite ||
      p.rowind.size() > 5000000)
    return;
  // Conic rows the problem does not hold as cones would be broken unseen.
  if (p.conic) {
    bool all = false;
    if (!o->task || ZLMI_prob_conicrowsascones(o->task, &all) != ZLMI_RES_OK || !all) return;
  }
  const auto ts = std::chrono::steady_clock::now();
  ZLMI_prob q = p;
  q.lb = o->glb;
  q.ub = o->gub;
  auto sym = std::make_unique<ZLMI_symmetry>();
  const bool withrels = o->rels.vars.size() == static_cast<size_t>(q.numvar);
  bool found = ZLMI_symmetry_detect(q, o->s, sym.get(), withrels ? &o->rels : nullptr) > 0;
  ++o->stats.symmetrydetections;
  o->stats.symmetrywork += sym->work;
  // The factor told is that of the first search, or of a later one that
  // gives the search its symmetries.
  if (o->stats.symmetrydetections == 1 || found) o->stats.symmetryfactor = sym->factor;
  if (found) found = orbitopefixings(o, q, sym.get(), moved);
  if (found) o->symmetry = std::move(sym);
  o->stats.symmetrytime +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - ts).count();
}

}  // namespace

int32_t zlmi_renewrowtask(ZLMI_zlmi *o)
{
  zlmtaskt *rows = nullptr;
  if (int32_t r = ZLMI_presolve_maketask(o->task, o->prob, &rows)) return r;
  if (o->presolved.task) ZLM_deletetask(&o->presolved.task);
  o->presolved.task = rows;
  return ZLMI_RES_OK;
}

namespace {

// Replaces the members of each aggregation orbit of the symmetries after
// the first by the first (x_k = x_f, kept on the presolve's stack for the
// way back): their columns join the first's, their costs move onto it and
// they leave the problem. A ZLMI_res_e.
int32_t aggregateorbits(ZLMI_zlmi *o)
{
  std::vector<std::vector<int32_t>> orbits;
  ZLMI_symmetry *sym = o->symmetry.get();
  // A member's model implications would not follow it onto the first; in
  // a later pass the incumbent, the learned rows and the pseudocosts are
  // those of the variables as they are.
  if (!sym || !o->presolved.active || o->rels.nummodel > 0) return ZLMI_RES_OK;
  if (int32_t r = ZLMI_symmetry_getaggregationorbits(sym, o->prob, &orbits)) return r;
  if (ZLMI_symmetry_getnumgenerators(sym) == 0) o->symmetry.reset();
  // In a later pass the orbits' components leave the record all the same,
  // as they do in the first.
  if (orbits.empty() || o->hasinc || o->restart.count > 0 || o->restart.laterpass)
    return ZLMI_RES_OK;
  ZLMI_prob &p = o->prob;
  try {
    std::vector<int32_t> into(static_cast<size_t>(p.numvar), -1);
    for (const auto &orbit : orbits) {
      const int32_t f = orbit[0];
      for (size_t q = 1; q < orbit.size(); ++q) {
        const int32_t k = orbit[q];
        into[static_cast<size_t>(k)] = f;
        ZLMI_presolve_record rec;
        rec.kind = ZLMI_presolve_record::SUBSTITUTION;
        rec.j = k;
        rec.aj = 1.0;
        rec.rhs = 0.0;
        rec.ind = {f};
        rec.val = {-1.0};
        o->presolved.stack.push_back(std::move(rec));
        p.c[static_cast<size_t>(f)] += p.c[static_cast<size_t>(k)];
        p.c[static_cast<size_t>(k)] = 0.0;
        for (auto *b : {&p.lb, &p.ub, &o->glb, &o->gub}) (*b)[static_cast<size_t>(k)] = 0.0;
        ++o->stats.symmetryaggregated;
      }
    }
    // The rows with each member's coefficient added to its orbit's first.
    std::vector<int64_t> beg{0};
    std::vector<int32_t> ind;
    std::vector<double> val;
    std::vector<int64_t> at(static_cast<size_t>(p.numvar), -1);
    for (int32_t i = 0; i < p.numcon; ++i) {
      const auto start = static_cast<int64_t>(ind.size());
      for (int64_t e = p.rowbeg[static_cast<size_t>(i)]; e < p.rowbeg[static_cast<size_t>(i) + 1];
           ++e) {
        int32_t j = p.rowind[static_cast<size_t>(e)];
        if (into[static_cast<size_t>(j)] >= 0) j = into[static_cast<size_t>(j)];
        if (at[static_cast<size_t>(j)] >= start) {
          val[static_cast<size_t>(at[static_cast<size_t>(j)])] += p.rowval[static_cast<size_t>(e)];
          continue;
        }
        at[static_cast<size_t>(j)] = static_cast<int64_t>(ind.size());
        ind.push_back(j);
        val.push_back(p.rowval[static_cast<size_t>(e)]);
      }
      size_t put = static_cast<size_t>(start);
      for (size_t e = put; e < ind.size(); ++e)
        if (val[e] != 0.0) {
          ind[put] = ind[e];
          val[put++] = val[e];
        }
      ind.resize(put);
      val.resize(put);
      beg.push_back(static_cast<int64_t>(ind.size()));
    }
    p.rowbeg = std::move(beg);
    p.rowind = std::move(ind);
    p.rowval = std::move(val);
    ZLMI_prob_buildcolumns(&p);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return zlmi_renewrowtask(o);
}

// After a restart's presolve the symmetries found before are checked
// against the changed problem rather than searched for again; generators
// the change broke go, with the orbitopes of their components.
void revalidatesymmetry(ZLMI_zlmi *o)
{
  o->symmetryrestarts = o->restart.count;
  o->symmetryrootpasses = o->stats.rootpasses;
  ZLMI_symmetry *sym = o->symmetry.get();
  if (!sym) return;
  const auto ts = std::chrono::steady_clock::now();
  ZLMI_prob q = o->prob;
  q.lb = o->glb;
  q.ub = o->gub;
  std::vector<char> removed(static_cast<size_t>(q.numvar), 0);
  for (const ZLMI_presolve_record &r : o->presolved.stack) {
    // A substitution that names its own variable keeps the column.
    const bool keeps = r.kind == ZLMI_presolve_record::SUBSTITUTION &&
                       std::find(r.ind.begin(), r.ind.end(), r.j) != r.ind.end();
    const int32_t j = r.kind == ZLMI_presolve_record::MERGE ? r.k : r.j;
    if (!keeps && j >= 0 && j < q.numvar) removed[static_cast<size_t>(j)] = 1;
  }
  if (ZLMI_symmetry_revalidate(sym, q, removed, o->rowderived, &o->rels) != ZLMI_RES_OK ||
      ZLMI_symmetry_getnumgenerators(sym) == 0)
    o->symmetry.reset();
  o->stats.symmetrytime +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - ts).count();
}

// The model implications over the problem's variables, when there are any:
// the reductions must keep the points that meet them (and may turn them into
// big-M rows).
ZLMI_relations *modelimplications(ZLMI_zlmi *o)
{
  const bool any =
      o->rels.nummodel > 0 && o->rels.vars.size() == static_cast<size_t>(o->prob.numvar);
  return any ? &o->rels : nullptr;
}

// The global bounds propagated over the rows after symmetry fixings;
// false when they prove the problem infeasible.
bool propagatefixings(ZLMI_zlmi *o)
{
  return ZLMI_prob_propagate(o->prob, o->s, o->glb.data(), o->gub.data(), nullptr);
}

}  // namespace

int32_t ZLMI_presolve_symmetry(ZLMI_zlmi *o)
{
  // Passes while the static fixings move bounds: the fixings propagate over
  // the rows, and the generators left are checked on what that gives before
  // their fixings and orbits are taken.
  for (int32_t pass = 0;; ++pass) {
    int64_t moved = 0;
    if (o->symmetry || pass > 0) {
      revalidatesymmetry(o);
      if (o->symmetry && !staticfixings(o, o->symmetry.get(), &moved)) o->symmetry.reset();
    }
    if (pass == 0 && zlmi_symmetry_detectagain(o)) {
      int64_t fixed = 0;
      detectsymmetry(o, &fixed);
      moved += fixed;
    }
    ++o->stats.symmetrypasses;
    if (!o->symmetry)
      return moved > 0 && !propagatefixings(o) ? ZLMI_RES_TRM_MIO_INFEAS : ZLMI_RES_OK;
    if (int32_t r = aggregateorbits(o)) return r;
    if (moved == 0) return ZLMI_RES_OK;
    if (!propagatefixings(o)) return ZLMI_RES_TRM_MIO_INFEAS;
  }
}

bool zlmi_symmetry_detectagain(const ZLMI_zlmi *o)
{
  if (o->s.symmetrylevel <= 0 || o->symmetry) return false;
  if (o->stats.symmetrydetections == 0) return true;
  ZLMI_symmetry level;
  if (!ZLMI_symmetry_create(o->s.symmetrylevel, &level)) return false;
  return static_cast<double>(o->stats.symmetrywork) < 0.2 * static_cast<double>(level.worklimit);
}

int32_t ZLMI_symmetry_pass(ZLMI_zlmi *o)
{
  const int32_t r = ZLMI_presolve_symmetry(o);
  return r == ZLMI_RES_TRM_MIO_INFEAS ? ZLMI_RES_OK : r;
}

int32_t ZLMI_presolve_decompose(ZLMI_zlmi *o)
{
  if (o->s.blocklevel <= 0 || !o->s.presolve || o->prob.nonlinear()) return ZLMI_RES_OK;
  if (!o->decomp)
    if (int32_t r = ZLMI_decomp_create(&o->decomp)) return r;
  if (int32_t r = ZLMI_decomp_find(o->decomp, o)) return r;
  const int32_t before = ZLMI_decomp_getnumpresolvedblocks(o->decomp);
  if (int32_t r = ZLMI_decomp_presolveblocks(o->decomp, o)) return r;
  // The blocks solved here fixed their variables: generators that no longer
  // map the problem onto itself go (with no block solved nothing changed).
  if (ZLMI_decomp_getnumpresolvedblocks(o->decomp) != before) revalidatesymmetry(o);
  return ZLMI_RES_OK;
}

namespace {

// The steps of the presolve run: the reductions, the global bounds
// prepared and propagated (with the cones), probing and the reductions in
// turn, the symmetry step, the decomposition step and the clique table.
// 16 when the problem is infeasible.
int32_t presolvesteps(ZLMI_zlmi *o, const ZLMI_presolvesetting &setting)
{
  const ZLMI_prob &p = o->prob;
  const auto t0 = std::chrono::steady_clock::now();
  bool infeasible = false;
  // The reductions keep the cones, which stay in the task; quadratic terms
  // and semidefinite parts would not pass the task of the reduced rows.
  if (o->s.presolve && !p.quadobj && !p.quadcon && !p.semidefinite) {
    if (int32_t r = ZLMI_presolve_reduceinplace(o->task, o->s, &o->prob, &o->presolved, &infeasible,
                                                modelimplications(o), setting.noparallelrows))
      return r;
    o->glb = p.lb;
    o->gub = p.ub;
    o->objstep = zlmi_objectivestep(p);  // implied integers may make the objective integral
  }
  bool feasible = !infeasible && ZLMI_prob_prepare(p, o->s, o->glb.data(), o->gub.data());
  if (feasible && o->s.presolve)
    feasible = ZLMI_prob_propagate(p, o->s, o->glb.data(), o->gub.data(), nullptr);
  // The cones and the rows in turn, while the cones tighten bounds.
  for (int32_t round = 0; feasible && o->s.presolve && !p.cones.empty() && round < 5; ++round) {
    int64_t changed = 0;
    feasible = ZLMI_cones_propagate(p.cones, p.isint, o->s, o->glb.data(), o->gub.data(), &changed);
    o->presolved.stats[ZLMI_PRESOLVETYPE_VAR_BOUND_STRENGTHENING] += changed;
    if (!feasible || changed == 0) break;
    feasible = ZLMI_prob_propagate(p, o->s, o->glb.data(), o->gub.data(), nullptr);
  }
  // Probing and the reductions in turn: after the reductions that a run's
  // findings set off, the prober runs again on what they left, in all at
  // most the prober's number of passes and within its one budget.
  for (int32_t pass = 0; feasible; ++pass) {
    ZLMI_proberesult probing;
    if (feasible && o->s.presolve && o->s.probinglevel != 0) {
      // The probing budget in touched entries grows with the level.
      const int64_t budget = (o->s.probinglevel < 0 ? 1 : o->s.probinglevel) * int64_t{20000000};
      const auto tp = std::chrono::steady_clock::now();
      if (pass > 0) {
        // The earlier runs' findings that the reductions since changed go;
        // the others are applied in the new run's probes.
        std::vector<char> changed(static_cast<size_t>(p.numvar), 0);
        const std::vector<ZLMI_presolve_record> &stack = o->presolved.stack;
        for (size_t k = o->probed.mark; k < stack.size(); ++k)
          for (const int32_t j : {stack[k].j, stack[k].k})
            if (j >= 0 && j < p.numvar) changed[static_cast<size_t>(j)] = 1;
        ZLMI_probedrelations_forget(&o->probed, changed);
        o->probed.mark = stack.size();
        o->prober.stored = &o->probed.impls;
      }
      feasible = ZLMI_prober_run(&o->prober, p, o->s, o->glb.data(), o->gub.data(), budget, true,
                                 nullptr, &probing);
      o->prober.stored = nullptr;
      o->stats.probingtime +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - tp).count();
      const std::pair<int32_t, int64_t> counts[] = {
          {ZLMI_PRESOLVETYPE_PROBING_BOUND_IMPROVEMENTS, probing.tightened},
          {ZLMI_PRESOLVETYPE_PROBING_BOUND_FIXED, probing.fixed},
          {ZLMI_PRESOLVETYPE_PROBING_SUBST, static_cast<int64_t>(probing.subst.size())}};
      for (const auto &[kind, count] : counts) {
        o->presolved.stats[kind] += count;
        if (count != 0 && ZLMI_settings_hasdebugswitch(o->s, "presolve_stat"))
          std::printf("  %-48s %lld\n", ZLMI_presolvetype_name(kind),
                      static_cast<long long>(count));
      }
      if (pass == 0) {
        o->probed = {std::move(probing.impls), std::move(probing.pairs), o->presolved.stack.size()};
      } else {
        o->probed.impls.insert(o->probed.impls.end(), probing.impls.begin(), probing.impls.end());
        o->probed.pairs.insert(o->probed.pairs.end(), probing.pairs.begin(), probing.pairs.end());
      }
    }
    // A substitution y = c + f x found by probing holds at every integer
    // point: it joins the rows as the equation y - f x = c, which the
    // reductions' next run aggregates.
    const bool substitute = feasible && o->presolved.active && !probing.subst.empty();
    if (substitute) {
      const size_t count = probing.subst.size();
      std::vector<int64_t> beg;
      std::vector<int32_t> ind;
      std::vector<double> val, rhs;
      try {
        beg.assign(count + 1, 0);
        ind.resize(2 * count);
        val.resize(2 * count);
        rhs.resize(count);
      } catch (const std::bad_alloc &) {
        return ZLMI_RES_ERR_SPACE;
      }
      for (size_t r = 0; r < count; ++r) {
        const ZLMI_probesubst &t = probing.subst[r];
        beg[r + 1] = static_cast<int64_t>(2 * r + 2);
        ind[2 * r] = t.y;
        ind[2 * r + 1] = t.x;
        val[2 * r] = 1.0;
        val[2 * r + 1] = -t.f;
        rhs[r] = t.c;
      }
      if (ZLMI_prob_addcons(&o->prob, static_cast<int32_t>(count), beg.data(), ind.data(),
                            val.data(), rhs.data(), rhs.data()))
        return ZLMI_RES_ERR_SPACE;
    }
    // When probing fixed more than 1% of the variables or found substitutions
    // the reductions run once more on the tightened bounds.
    int64_t probed = 0;
    for (int32_t j = 0; j < p.numvar; ++j) probed += o->glb[j] == o->gub[j] && p.lb[j] != p.ub[j];
    const bool reduce = feasible && o->presolved.active && (probed * 100 > p.numvar || substitute);
    if (reduce) {
      o->prob.lb = o->glb;
      o->prob.ub = o->gub;
      if (int32_t r =
              ZLMI_presolve_reduceinplace(o->task, o->s, &o->prob, &o->presolved, &infeasible,
                                          modelimplications(o), setting.noparallelrows))
        return r;
      feasible = !infeasible;
      o->glb = p.lb;
      o->gub = p.ub;
      o->objstep = zlmi_objectivestep(p);
      // Equations the reductions kept must reach the relaxations as well.
      if (feasible && substitute)
        if (int32_t r = zlmi_renewrowtask(o)) return r;
    }
    if (!reduce || !feasible || pass + 1 >= o->prober.passes) break;
  }
  if (feasible) {
    const int32_t r = ZLMI_presolve_symmetry(o);
    if (r == ZLMI_RES_TRM_MIO_INFEAS)
      feasible = false;
    else if (r != ZLMI_RES_OK)
      return r;
  }
  if (feasible) {
    const int32_t r = ZLMI_presolve_decompose(o);
    if (r == ZLMI_RES_TRM_MIO_INFEAS)
      feasible = false;
    else if (r != ZLMI_RES_OK)
      return r;
  }
  o->stats.presolvetime =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const ZLMI_prob &orig = o->presolved.active ? o->presolved.original : p;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (o->glb[j] == o->gub[j] && orig.lb[j] != orig.ub[j]) ++o->stats.presolvefixed;
  // The clique table is part of the presolved problem's description.
  if (feasible) try {
      ZLMI_cutgen_buildrelations(o);
    } catch (const std::bad_alloc &) {
      return ZLMI_RES_ERR_SPACE;
    }
  o->stats.presolved = countproblem(p, o->glb.data(), o->gub.data());
  return feasible ? ZLMI_RES_OK : ZLMI_RES_TRM_MIO_INFEAS;
}

}  // namespace

namespace {

// The totals of the reductions by kind, appended to the settings'
// statistics file when it has one. A ZLMI_res_e.
int32_t writestatsfile(const ZLMI_zlmi *o)
{
  const ZLMI_settings &s = o->s;
  if (s.statpath.empty()) return ZLMI_RES_OK;
  std::FILE *f = std::fopen(s.statpath.c_str(), "a");
  if (!f) return ZLMI_RES_ERR_FOPEN;
  for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k) {
    char value[32];
    std::snprintf(value, sizeof value, "%lld", static_cast<long long>(o->presolved.stats[k]));
    ZLMI_debug_writestatline(s, f, ZLMI_presolvetype_name(k), value);
  }
  std::fclose(f);
  return ZLMI_RES_OK;
}

// A restart's run: the reductions on the problem as the search leaves it.
int32_t restartsteps(ZLMI_zlmi *o, const ZLMI_presolvesetting &setting)
{
  const auto t0 = std::chrono::steady_clock::now();
  int32_t r = zlmi_restart_presolve(o, setting.noparallelrows);
  if (r == ZLMI_RES_OK) r = ZLMI_symmetry_pass(o);
  o->stats.presolvetime +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  o->stats.presolved = countproblem(o->prob, o->glb.data(), o->gub.data());
  return r;
}

}  // namespace

ZLMI_presolvesetting zlmi_presolvesetting(const ZLMI_zlmi *o)
{
  ZLMI_presolvesetting setting;
  setting.noparallelrows = o->cutgen && o->cutgen->rows.size() > 0;
  setting.statsfile = !o->is_heur_submip && o->restart.count == 0 && o->stats.presolveruns == 0;
  return setting;
}

int32_t ZLMI_presolve_run(ZLMI_zlmi *o, const ZLMI_presolvesetting &setting)
{
  const ZLMI_prob &p = o->prob;
  // The run of a restart or of a further root pass reduces the problem as
  // the search left it.
  const bool restarted = o->restart.count > 0 || o->restart.laterpass;
  if (!restarted) o->stats.original = countproblem(p, p.lb.data(), p.ub.data());
  ++o->stats.presolveruns;
  ++o->restart.presolveruns;
  // A sub-problem's callback answers from its parent's termination test,
  // which reads the node store that a parent before its root has empty:
  // only the callback of a solve of its own can stop the run at its begin
  // and end.
  const bool own = !o->is_heur_submip;
  int32_t r = zlmi_event(o, ZLMI_EVENT_BEGIN_PRESOLVE);
  if (!own) r = ZLMI_RES_OK;
  if (r == ZLMI_RES_OK) r = restarted ? restartsteps(o, setting) : presolvesteps(o, setting);
  // The end of the presolve is told on every way out; its answer counts
  // only when the run went well.
  const int32_t answer = zlmi_event(o, ZLMI_EVENT_END_PRESOLVE);
  if (r == ZLMI_RES_OK && own) r = answer;
  if (setting.statsfile)
    if (int32_t w = writestatsfile(o)) r = w;
  return r;
}

ZLMI_zlmi::ZLMI_zlmi(zlmtaskt *t, const ZLMI_settings &settings, ZLMI_prob p)
    : task(t),
      s(settings),
      prob(std::move(p)),
      glb(prob.lb),
      gub(prob.ub),
      store(settings.nodeselection, settings.seed),
      gapbound(inf),
      unresolvedbound(inf),
      start(std::chrono::steady_clock::now())
{
  cotton = t ? t->cotton : nullptr;
  objstep = zlmi_objectivestep(prob);
  if (ZLMI_pscost_create(prob.numvar, &pscost, nullptr)) throw std::bad_alloc();
}

ZLMI_zlmi::~ZLMI_zlmi()
{
  zlmi_unwatch_global_bounds(this);
  zlmi_free_jobs(this, false);
}

int32_t zlmi_create(zlmtaskt *task, const ZLMI_settings &s, ZLMI_prob prob,
                    std::unique_ptr<ZLMI_zlmi> *out)
{
  out->reset();
  try {
    *out = std::make_unique<ZLMI_zlmi>(task, s, std::move(prob));
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

void zlmi_free(std::unique_ptr<ZLMI_zlmi> *o) { o->reset(); }

int32_t zlmi_alloc(ZLMI_zlmi *o)
{
  if (!o->relax) {
    if (int32_t r = makerelax(o, &o->relax)) return r;
    o->jobs.push_back(o->relax);
  }
  return zlmi_jobs_syncprob(o);
}

int32_t zlmi_free_jobs(ZLMI_zlmi *o, bool keep)
{
  if (keep) {
    if (int32_t r = ZLMI_cutgen_restart(o)) return r;
  } else {
    ZLMI_decomp_free(&o->decomp);
    ZLMI_cutgen_free(&o->cutgen);
    for (ZLMI_babjob *&job : o->babjobs) ZLMI_babjob_free(&job);
    o->babjobs.clear();
  }
  for (ZLMI_relax *&job : o->jobs) ZLMI_relax_free(&job);
  if (o->jobs.empty()) ZLMI_relax_free(&o->relax);
  if (!keep) ZLMI_relax_free(&o->givenrelax);
  o->jobs.clear();
  o->relax = nullptr;
  for (ZLMI_babjob *job : o->babjobs) job->relax = nullptr;
  ZLMI_nodestore_clear(&o->store);
  for (ZLMI_babjob *job : o->babjobs) {
    job->learned.clear();
    job->reduced.clear();
  }
  if (o->heur)
    for (auto &job : o->heur->jobs) job->hasnode = false;
  return ZLMI_RES_OK;
}

double zlmi_objectivestep(const ZLMI_prob &p)
{
  if (p.quadobj) return 0.0;
  int64_t g = 0;
  for (int32_t j = 0; j < p.numvar; ++j) {
    const double c = p.c[j];
    if (c == 0.0) continue;
    if (!p.isint[j] || std::fabs(c) > 1e9 || c != std::nearbyint(c)) return 0.0;
    g = std::gcd(g, static_cast<int64_t>(std::fabs(c)));
  }
  return static_cast<double>(g);
}

double zlmi_elapsed(const ZLMI_zlmi *o)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - o->start).count();
}

void zlmi_setcallback(ZLMI_zlmi *o, std::function<int32_t(int32_t event)> callback)
{
  o->callback = std::move(callback);
}

int32_t zlmi_callback(ZLMI_zlmi *o, int32_t event) { return o->callback ? o->callback(event) : 0; }

void zlmi_clearnodes(ZLMI_zlmi *o) { ZLMI_nodestore_clear(&o->store); }

void zlmi_setglobalbound(ZLMI_zlmi *o, double value)
{
  o->globalbound = value;
  o->globalboundset = true;
}

void zlmi_setrootbound(ZLMI_zlmi *o, double value) { o->rootbound = value; }
double zlmi_getrootbound(const ZLMI_zlmi *o) { return o->rootbound; }

bool zlmi_getbestobj(const ZLMI_zlmi *o, double *out)
{
  if (o->hasinc) *out = o->incobj;
  return o->hasinc;
}

int32_t zlmi_getnumsols(const ZLMI_zlmi *o) { return o->numsols; }

const ZLMI_node *zlmi_getbestnode(const ZLMI_zlmi *o, int32_t ordering)
{
  return ZLMI_nodestore_best(&o->store, ordering);
}

double zlmi_numeric_eps(const ZLMI_settings &s, const ZLMI_prob &p)
{
  double m = 0.0;
  for (int32_t j = 0; j < p.numvar && j < static_cast<int32_t>(p.c.size()); ++j)
    m = std::max(m, std::fabs(p.c[j]));
  const double eps = 1e-16 * std::pow(10.0, std::ceil(std::log10(std::max(m, 1.0))));
  return std::clamp(eps, s.epsfloor, s.epsceil);
}

int32_t zlmi_check_time(const ZLMI_zlmi *o)
{
  return o->s.timelimit != -1 && zlmi_elapsed(o) > o->s.timelimit ? ZLMI_RES_TRM_MAX_TIME
                                                                  : ZLMI_RES_OK;
}

int64_t zlmi_getnumsolvednodes(const ZLMI_zlmi *o) { return o->stats.solvednodes; }
int64_t zlmi_getnumbranches(const ZLMI_zlmi *o) { return o->stats.branches; }
int64_t zlmi_getnumrelaxs(const ZLMI_zlmi *o) { return o->stats.relaxs; }
int64_t zlmi_getsimplexiters(const ZLMI_zlmi *o) { return o->stats.simplexiter; }
int64_t zlmi_getintpntiters(const ZLMI_zlmi *o)
{
  return o->stats.relaxiter - o->stats.simplexiter;
}
void zlmi_stats_merge(const ZLMI_stats &now, ZLMI_stats *seen, ZLMI_stats *total)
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
  add(now.work, &seen->work, &total->work);
  add(now.heurwork, &seen->heurwork, &total->heurwork);
  add(now.primalillposed, &seen->primalillposed, &total->primalillposed);
  add(now.dualillposed, &seen->dualillposed, &total->dualillposed);
}

int64_t zlmi_getnumprimillposedcer(const ZLMI_zlmi *o) { return o->stats.primalillposed; }
int64_t zlmi_getnumdualillposedcer(const ZLMI_zlmi *o) { return o->stats.dualillposed; }
double zlmi_getprobingtime(const ZLMI_zlmi *o) { return o->stats.probingtime; }
double zlmi_getrootpresolvetime(const ZLMI_zlmi *o) { return o->stats.presolvetime; }
double zlmi_getroottime(const ZLMI_zlmi *o) { return o->stats.roottime; }
double zlmi_getrootoptimizertime(const ZLMI_zlmi *o) { return o->stats.rootrelaxtime; }

double zlmi_getcutoff(const ZLMI_zlmi *o)
{
  return o->hasinc ? zlmi_integral_cutoff(o, o->incobj) : inf;
}

double zlmi_integral_cutoff(const ZLMI_zlmi *o, double z)
{
  if (o->objstep > 0) {
    const double cut =
        z - o->objstep + 10.0 * o->s.zerotol * std::pow(10.0, std::ceil(std::log10(scale(z))));
    if (cut < z) return cut;
  }
  return z - 1e-9 * scale(z);
}

bool zlmi_getbestbound(const ZLMI_zlmi *o, double *bound)
{
  // The root to come is an open node without a bound.
  if (o->rootpending) {
    *bound = o->globalboundset ? o->globalbound : -inf;
    return o->globalboundset;
  }
  double b = std::min({ZLMI_nodestore_minbound(&o->store), o->gapbound, o->unresolvedbound});
  for (const ZLMI_zlmi::deferredleaf &d : o->deferred) b = std::min(b, d.node->bound);
  if (o->hasinc) b = std::min(b, o->incobj);
  if (o->globalboundset) b = std::max(b, o->globalbound);
  *bound = b;
  return b != inf || ZLMI_nodestore_count(&o->store) == 0;
}

bool zlmi_getgap(const ZLMI_zlmi *o, double *absgap, double *relgap)
{
  double b = 0.0;
  if (!o->hasinc || !zlmi_getbestbound(o, &b) || std::isinf(b)) return false;
  const double g = std::max(0.0, o->incobj - b);
  if (absgap) *absgap = g;
  if (relgap) *relgap = g / std::max(std::fabs(o->incobj), o->s.relgapconst);
  return true;
}

void zlmi_requeue_deferred(ZLMI_zlmi *o)
{
  if (o->rootpending || ZLMI_nodestore_count(&o->store) > 0) return;
  const double cutoff = zlmi_getcutoff(o);
  auto &d = o->deferred;
  const auto kept = std::stable_partition(
      d.begin(), d.end(),
      [cutoff](const ZLMI_zlmi::deferredleaf &l) { return l.cutoff <= cutoff; });
  for (auto it = kept; it != d.end(); ++it) ZLMI_nodestore_push(&o->store, std::move(it->node));
  d.erase(kept, d.end());
}

int32_t zlmi_check_termination(ZLMI_zlmi *o)
{
  const ZLMI_settings &s = o->s;
  double g = 0.0, rel = 0.0;
  if (zlmi_getgap(o, &g, &rel)) {
    if (s.absgaptol >= g) return ZLMI_RES_TRM_MIO_ABS_GAP;
    if (s.relgaptol >= rel) return ZLMI_RES_TRM_MIO_REL_GAP;
  }
  // Nodes that no relaxation could decide stay open nodes that no step can
  // process: the tree is exhausted only without them, and with them the
  // limits come first, the numerical trouble last.
  const bool noneopen = !o->rootpending && ZLMI_nodestore_count(&o->store) == 0;
  if (noneopen && o->numunresolved == 0 && o->deferred.empty())
    return o->hasinc ? ZLMI_RES_TRM_MIO_ABS_GAP : ZLMI_RES_TRM_MIO_INFEAS;
  if (s.maxbranches != -1 && o->stats.branches >= s.maxbranches)
    return ZLMI_RES_TRM_MIO_MAX_BRANCHS;
  if (s.maxrelaxs != -1 && o->stats.relaxs > s.maxrelaxs) return ZLMI_RES_TRM_MIO_MAX_RELAXS;
  if (solutionlimitreached(o)) return ZLMI_RES_TRM_MIO_MAX_SOLS;
  if (int32_t r = zlmi_check_time(o)) return r;
  double b = 0.0;
  if ((o->hasinc && o->incobj <= s.lowerobjcut) || (zlmi_getbestbound(o, &b) && b >= s.upperobjcut))
    return ZLMI_RES_TRM_OBJ_RANGE;
  return noneopen ? ZLMI_RES_ERR_NUMERIC : ZLMI_RES_OK;
}

int32_t zlmi_solve(ZLMI_zlmi *o)
{
  if (!ZLMI_settings_resolveconflicts(&o->s, o->prob.conic)) return ZLMI_RES_ERR_MIO_INTERNAL;
  if (int32_t r = ZLMI_presolve_checkprob(o->s, &o->prob)) return r;
  o->restart.laterpass = false;
  o->glb = o->prob.lb;
  o->gub = o->prob.ub;
  if (o->restart.presolveruns < ZLMI_PRESOLVE_MAXRUNS)
    if (int32_t r = ZLMI_presolve_run(o, zlmi_presolvesetting(o))) return r;
  o->numericeps = zlmi_numeric_eps(o->s, o->prob);
  ZLMI_conflictstore_init(&o->conflicts, o->prob);
  o->analysison[ZLMI_CONFLICT_DUALRAY] = o->s.dualrayon[0];
  o->analysison[ZLMI_CONFLICT_CUTOFF] = o->s.dualrayon[1];
  o->analysison[ZLMI_CONFLICT_PROPAGATION] = o->s.conflicton;
  if (int32_t r = zlmi_alloc(o)) return r;
  if (int32_t r = trystart(o)) return r;
  if (o->s.blocklevel >= 3 && ZLMI_decomp_isdecomposed(o->decomp))
    if (int32_t r = ZLMI_decomp_solve(o->decomp, o)) return r;
  return zlmi_search(o);
}

namespace {

int32_t searchwatched(ZLMI_zlmi *o);

}  // namespace

int32_t zlmi_search(ZLMI_zlmi *o)
{
  if (int32_t r = zlmi_alloc(o)) return r;
  // The propagated global box is made anew for the problem of this search.
  o->propbase = ZLMI_propbase{};
  // The global bounds change between the rounds and whenever a solution
  // tightens them by reduced costs, so their handler watches them for the
  // whole search (a restart's search keeps the handler of the one around
  // it).
  bool own = false;
  if (int32_t r = zlmi_watch_global_bounds(o, &own)) return r;
  const int32_t r = searchwatched(o);
  if (own) zlmi_unwatch_global_bounds(o);
  return r;
}

namespace {

// The root's answer bounds the objective of the points of the box it was
// solved in (lb0, ub0): every point of it that meets the rows costs at
// least its bound less its dualloss plus d_j (x_j - xbar_j) over the
// columns. In the root's bounds as they stand now, wider where the orbitope
// fixings went, a column can move against its reduced cost from where the
// answer has it, and each unit of that move lowers the bound by |d_j|: the
// moves are charged to the answer's dualloss, which the later fixings by
// reduced costs read with these bounds (zlmi_cutoff_fixing). The implied
// reduced costs of its basic pass took the narrower box in their ratio
// tests and go. Without the charge, x(0, 0) of a partitioning orbitope,
// fixed at 1 at the root with the reduced cost 10/3 and given back [0, 1],
// was fixed at 0 by the cutoff of the first incumbent, as if it sat on its
// lower bound, and the search proved a makespan of 14 for the optimum 13.
void chargewidening(ZLMI_zlmi *o, const std::vector<double> &lb0, const std::vector<double> &ub0)
{
  ZLMI_relaxsol &sol = o->rootsol;
  const auto n = static_cast<size_t>(o->prob.numvar);
  bool widened = false;
  double loss = 0.0;
  for (size_t j = 0; j < n; ++j) {
    if (o->rootlb[j] >= lb0[j] && o->rootub[j] <= ub0[j]) continue;
    widened = true;
    const double d = j < sol.redcost.size() ? sol.redcost[j] : 0.0;
    if (d == 0.0) continue;
    const double x = j < sol.x.size() ? sol.x[j] : NAN;
    const double move = d > 0.0 ? x - o->rootlb[j] : o->rootub[j] - x;
    if (std::isnan(move))
      loss = inf;
    else if (move > 0.0)
      loss += std::fabs(d) * move;
  }
  if (!widened) return;
  sol.dualloss += loss;
  o->rootimplied.clear();
}

// Once the root has been processed, the root's bounds (kept for the fixings
// by reduced costs from its solution) lose what the orbitope propagation
// fixed there: those fixings hold only for the representatives of this
// search's orbitopes, which a restart may choose anew. Bounds tightened
// globally since the orbitopes were made stay. A ZLMI_res_e.
int32_t restoreorbitopebounds(ZLMI_zlmi *o)
{
  const auto n = static_cast<size_t>(o->prob.numvar);
  if (!o->symmetry || o->symmetry->numvar != o->prob.numvar || o->rootlb.size() != n ||
      o->rootub.size() != n)
    return ZLMI_RES_OK;
  const std::vector<double> lb0 = o->rootlb, ub0 = o->rootub;
  ZLMI_orbitopebounds b;
  b.lb = o->rootlb.data();
  b.ub = o->rootub.data();
  b.isint = o->prob.isint.data();
  if (int32_t r = ZLMI_symmetry_restoreorbitopebounds(o->symmetry.get(), b)) return r;
  for (size_t j = 0; j < n; ++j) {
    o->rootlb[j] = std::max(o->rootlb[j], o->glb[j]);
    o->rootub[j] = std::min(o->rootub[j], o->gub[j]);
  }
  chargewidening(o, lb0, ub0);
  return ZLMI_RES_OK;
}

int32_t searchwatched(ZLMI_zlmi *o)
{
  ZLMI_restartstate &rs = o->restart;
  o->rootpending = true;
  rs.basenodes = o->stats.solvednodes;
  rs.baseid = o->nextid;
  rs.basebranches = o->stats.branches;
  rs.nextcheck = 1000;
  rs.lastnodes = 0;
  rs.lastfraction = rs.lastleaf = 0.0;
  rs.votes = 0;
  if (o->restart.count != o->symmetryrestarts || o->stats.rootpasses != o->symmetryrootpasses)
    revalidatesymmetry(o);
  zlmi_symmetry_setup(o->symmetry.get(), static_cast<int32_t>(o->jobs.size()));
  const int64_t fixedbefore = zlmi_numfixed(o);
  if (int32_t r = zlmi_run_pre_root_heuristics(o)) return r;
  {
    // The cut rounds belong to the first root pass: a later pass takes the
    // cuts of the earlier ones as rows and runs none. The cut pools are
    // still carried over to the presolved variables, which the loop does
    // before it looks at its separators (held back meanwhile); the
    // information items keep the first pass's rounds.
    const ZLMI_prob &p = o->prob;
    std::vector<ZLMI_separator *> held;
    const bool hold = rs.laterpass && o->cutgen && o->s.rootcutrounds != 0 && !p.nonlinear() &&
                      p.numint() > 0 && !ZLMI_relax_cones(o->relax);
    if (hold) held.swap(o->cutgen->seps);
    const int32_t r = zlmi_run_cut_rounds(o);
    if (hold) o->cutgen->seps.swap(held);
    if (r != ZLMI_RES_OK) return r;
  }
  std::vector<int64_t> dives;
  if (int32_t r = zlmi_first_round(o, &dives)) return r;
  if (int32_t r = restoreorbitopebounds(o)) return r;
  if (rs.count == 0) o->stats.roottime = zlmi_elapsed(o);
  if (ZLMI_nodestore_count(&o->store) > 0)
    if (int32_t r = ZLMI_heur_root(o)) return r;
  // When the root fixed more than 1% of the variables, the presolve (or,
  // with the presolve off, the preparation of the problem and its
  // relations) runs again on what the root left and the search starts
  // over; a search that ends here (a limit reached, the gap closed) goes on
  // to branch and bound, whose first termination test ends it.
  if (zlmi_root_pass_due(o, fixedbefore) && zlmi_check_termination(o) == ZLMI_RES_OK)
    return zlmi_root_pass(o);
  if (int32_t r = zlmi_event(o, ZLMI_EVENT_END_ROOT)) return r;
  if (o->s.blocklevel == 2 && rs.count == 0 && ZLMI_nodestore_count(&o->store) > 0 &&
      ZLMI_decomp_isdecomposed(o->decomp))
    if (int32_t r = ZLMI_decomp_solve(o->decomp, o)) return r;
  if (int32_t r = zlmi_jobs_prepare(o)) return r;
  zlmi_symmetry_setup(o->symmetry.get(), static_cast<int32_t>(o->jobs.size()));
  return zlmi_bab_loop(o, &dives);
}

}  // namespace

int32_t zlmi_first_round(ZLMI_zlmi *o, std::vector<int64_t> *dives)
{
  // The root cut loop may have proved that nothing better than the cutoff
  // remains: the search then has no root.
  if (ZLMI_cutgen_rootcutoff(o)) {
    o->rootpending = false;
    return ZLMI_RES_OK;
  }
  std::unique_ptr<ZLMI_node> root;
  if (ZLMI_node_create(zlmi_newnodeid(o, 0), nullptr, -1, 0, 0.0, &root)) return ZLMI_RES_ERR_SPACE;
  ZLMI_nodestore_push(&o->store, std::move(root));
  o->rootpending = false;
  zlmi_event(o, ZLMI_EVENT_BEGIN_ROOT_RELAX);
  if (int32_t r = zlmi_parallel_solve_nodes(o, 1, dives)) return r;
  zlmi_event(o, ZLMI_EVENT_END_ROOT_RELAX);
  return ZLMI_RES_OK;
}

int32_t zlmi_bab_loop(ZLMI_zlmi *o, std::vector<int64_t> *pending)
{
  std::vector<int64_t> dives;
  if (pending) dives = std::move(*pending);
  o->stats.babstarted = true;
  for (ZLMI_babjob *job : o->babjobs) ZLMI_babjob_setbranchrule(job, o->s.branchdir);
  // One node per job and round; with the debug switch "nodequota" the open
  // nodes are shared among the jobs (zlmi_nodequota). Sharing them made the
  // MIPLIB 3 trees larger (1920 branches against 1522, enigma 534 -> 924 at
  // 32 jobs): the nodes of a round are chosen before any of them is
  // completed, so that the round's children and solutions guide none of
  // them.
  const bool shared = ZLMI_settings_hasdebugswitch(o->s, "nodequota");
  o->roundlargest = 1000000;
  for (;;) {
    zlmi_requeue_deferred(o);
    if (int32_t r = zlmi_check_termination(o)) return r;
    const int64_t quota =
        shared ? zlmi_nodequota(ZLMI_nodestore_count(&o->store),
                                static_cast<int32_t>(o->babjobs.size()), o->roundlargest)
               : 1;
    if (int32_t r = zlmi_parallel_solve_nodes(o, quota, &dives)) return r;
    ZLMI_cutgen_betweenrounds(o);
    if (int32_t r = ZLMI_heur_round(o)) return r;
    if (int32_t r = zlmi_event(o, ZLMI_EVENT_PROGRESS)) return r;
    bool restarted = false;
    if (int32_t r = zlmi_check_restart(o, &restarted); restarted || r != ZLMI_RES_OK) return r;
  }
}

int32_t zlmi_offersolution(ZLMI_zlmi *o, const std::vector<double> &x, bool *accepted,
                           double seconds)
{
  return offersolution(o, x, accepted, nullptr, nullptr, seconds);
}

int32_t zlmi_polish(ZLMI_zlmi *o)
{
  const ZLMI_prob &p = o->prob;
  // A stop inside a restart leaves no relaxation to polish on.
  if (!o->hasinc || !o->relax || (p.numint() == p.numvar && !p.nonlinear())) return ZLMI_RES_OK;
  // The polish is an improvement only: it runs within what is left of the
  // time limit, and not at all once the limit has passed.
  const double left = o->s.timelimit < 0 ? -1.0 : o->s.timelimit - zlmi_elapsed(o);
  if (o->s.timelimit >= 0 && left <= 0.0) return ZLMI_RES_OK;
  std::vector<double> lb(o->glb), ub(o->gub);
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j]) lb[j] = ub[j] = o->incx[j];
  ZLMI_relaxsol sol;
  if (int32_t r = ZLMI_relax_setprecise(o->relax, true)) return r;
  int32_t r = ZLMI_relax_solve(o->relax, lb.data(), ub.data(), left, &sol);
  if (int32_t rr = ZLMI_relax_setprecise(o->relax, false); r == ZLMI_RES_OK) r = rr;
  if (r != ZLMI_RES_OK || sol.status != ZLMI_RELAX_OPTIMAL) return r;
  std::vector<double> point(sol.x);
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j]) point[j] = lb[j];
  const double obj = p.nonlinear() ? sol.objval : ZLMI_prob_linobj(p, point.data());
  if (ZLMI_prob_maxviol(p, point.data()) > ZLMI_prob_maxviol(p, o->incx.data()) ||
      obj > o->incobj + 1e-6 * scale(o->incobj))
    return ZLMI_RES_OK;
  // A restart's presolve works over the global bounds, which may exclude the
  // incumbent; its objective and rows then no longer measure the incumbent's
  // integer values, so the polished point is also judged on the problem as
  // given.
  if (o->presolved.active) {
    const ZLMI_prob &given = o->presolved.original;
    std::vector<double> y(point), yinc(o->incx);
    ZLMI_presolve_expand(o->presolved.stack, y.data());
    ZLMI_presolve_expand(o->presolved.stack, yinc.data());
    if (ZLMI_prob_linobj(given, y.data()) > o->incobj + 1e-6 * scale(o->incobj) ||
        ZLMI_prob_maxviol(given, y.data()) >
            std::max(o->s.feastol, ZLMI_prob_maxviol(given, yinc.data())))
      return ZLMI_RES_OK;
  }
  // The objective may rise a little with the violation gone; the gap
  // tolerances that ended the search must still hold. The incumbent's
  // objective is the polished point's, so that the reported objective and
  // gaps are those of the solution handed back.
  double bound = 0.0;
  const bool hadgap = zlmi_getbestbound(o, &bound) && withingap(o, bound);
  const double old = o->incobj;
  o->incobj = obj;
  if (hadgap && !withingap(o, bound)) {
    o->incobj = old;
    return ZLMI_RES_OK;
  }
  o->incx = std::move(point);
  ++o->incversion;
  return ZLMI_RES_OK;
}

// ---- Jobs --------------------------------------------------------------------------------------

void ZLMI_babjob_init(ZLMI_babjob *job, ZLMI_zlmi *o, int32_t index)
{
  job->optimizer = o;
  job->usesopti = true;
  job->index = index;
  job->nextid = index;
  job->stride = 1;
  ZLMI_babjob_resetstats(job);
  job->nodequota = o->s.initialnodequota;
  job->iterlimit = static_cast<int32_t>(std::min<int64_t>(o->s.initialworklimit, INT32_MAX));
  job->deepest = 0;
  job->branchrule = o->s.branchdir;
  job->loopresult = ZLMI_RES_OK;
}

int32_t ZLMI_babjob_create(ZLMI_zlmi *o, int32_t index, ZLMI_babjob **out)
{
  *out = nullptr;
  try {
    auto job = std::make_unique<ZLMI_babjob>();
    ZLMI_babjob_init(job.get(), o, index);
    *out = job.release();
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

void ZLMI_babjob_releasemembers(ZLMI_babjob *job)
{
  ZLMI_pscost_free(&job->pscost);
  job->relax = nullptr;
}

void ZLMI_babjob_destroy(ZLMI_babjob *job)
{
  ZLMI_babjob_releasemembers(job);
  job->pendinglb = {};
  job->pendingub = {};
  job->learned = {};
  job->reduced = {};
}

void ZLMI_babjob_free(ZLMI_babjob **job)
{
  if (!job || !*job) return;
  ZLMI_babjob_destroy(*job);
  delete *job;
  *job = nullptr;
}

int32_t ZLMI_babjob_setup(ZLMI_babjob *job, ZLMI_zlmi *o)
{
  const int32_t n = o->prob.numvar;
  ZLMI_pscost &ps = job->pscost;
  if (ps.parent != &o->pscost || static_cast<int32_t>(ps.downsum.size()) != n)
    if (ZLMI_pscost_create(n, &ps, &o->pscost)) return ZLMI_RES_ERR_SPACE;
  return ZLMI_RES_OK;
}

bool ZLMI_babjob_usesopti(const ZLMI_babjob *job) { return job->usesopti; }

int32_t ZLMI_babjob_flushcutpools(ZLMI_babjob *job)
{
  ZLMI_cutgen *cg = job->optimizer->cutgen;
  if (!cg || job->index >= static_cast<int32_t>(cg->jobs.size())) return ZLMI_RES_OK;
  ZLMI_jobcuts &jc = *cg->jobs[job->index];
  if (ZLMI_cutpool_flush(&jc.pool) || ZLMI_cutpool_flush(&jc.conepool)) return ZLMI_RES_ERR_SPACE;
  return ZLMI_RES_OK;
}

void ZLMI_babjob_addwork(ZLMI_babjob *job, int64_t n) { job->work += n; }

int32_t ZLMI_babjob_getcutoff(const ZLMI_babjob *job, double *value)
{
  // The optimizer's incumbent is the best of the job's pool chain.
  *value = zlmi_getcutoff(job->optimizer);
  return ZLMI_RES_OK;
}

int32_t ZLMI_babjob_getbranchpath(const ZLMI_babjob *job, const ZLMI_node &node,
                                  std::vector<int32_t> *path)
{
  (void)job;
  try {
    *path = node.path.reversed();
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

namespace {

int32_t pushpending(std::vector<std::pair<int32_t, double>> *list, int32_t var, double bound)
{
  try {
    if (list->size() == list->capacity())
      list->reserve(list->size() + std::max<size_t>(1, list->size() / 2));
    list->emplace_back(var, bound);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

// Adds the jobs' round counters into the statistics and zeroes them.
void takejobstats(ZLMI_zlmi *o)
{
  for (ZLMI_babjob *job : o->babjobs) {
    ZLMI_babjob_addstats(job, &o->stats);
    ZLMI_babjob_resetstats(job);
  }
}

}  // namespace

int32_t ZLMI_babjob_pushgloballb(ZLMI_babjob *job, int32_t var, double bound)
{
  return pushpending(&job->pendinglb, var, bound);
}

int32_t ZLMI_babjob_pushglobalub(ZLMI_babjob *job, int32_t var, double bound)
{
  return pushpending(&job->pendingub, var, bound);
}

int64_t ZLMI_babjob_nextnodeid(ZLMI_babjob *job)
{
  const int64_t id = job->nextid;
  job->nextid += job->stride;
  return id;
}

void ZLMI_babjob_resetstats(ZLMI_babjob *job)
{
  job->nodesevaluated = 0;
  job->nodesclosed = 0;
  job->cutsdropped = 0;
  job->work = job->heurwork = 0;
  job->relaxsolved = job->sbtrials = 0;
  job->dualiter = job->primaliter = job->sbiter = job->intpntiter = 0;
  job->primalillposed = job->dualillposed = 0;
  job->closedweight = 0.0;
}

double ZLMI_babjob_addstats(const ZLMI_babjob *job, ZLMI_stats *stats)
{
  stats->solvednodes += job->nodesevaluated;
  stats->closednodes += job->nodesclosed;
  stats->nodecutsdropped += job->cutsdropped;
  stats->work += job->work;
  stats->heurwork += job->heurwork;
  stats->relaxs += job->relaxsolved;
  stats->sbrelaxs += job->sbtrials;
  stats->relaxiter += job->dualiter + job->primaliter + job->intpntiter;
  stats->simplexiter += job->dualiter + job->primaliter;
  stats->sbiter += job->sbiter;
  stats->primalillposed += job->primalillposed;
  stats->dualillposed += job->dualillposed;
  stats->treeweight += job->closedweight;
  return stats->treeweight;
}

void ZLMI_babjob_setbranchrule(ZLMI_babjob *job, int32_t code)
{
  if (code >= 0 && code <= ZLMI_BRANCHDIR_ROOM) job->branchrule = code;
}

int32_t ZLMI_babjob_preferreddir(const ZLMI_babjob *job, int32_t j, double v, double lb, double ub)
{
  return preferredbycode(job->optimizer, job->branchrule, j, v, lb, ub, &job->pscost);
}

int32_t zlmi_setgloballb(ZLMI_zlmi *o, int32_t j, double v)
{
  const double old = o->glb[j];
  if (v == old) return ZLMI_RES_OK;
  o->glb[j] = v;
  return ZLMI_eventdispatcher_raiselbchanged(&o->boundevents, j, old);
}

int32_t zlmi_setglobalub(ZLMI_zlmi *o, int32_t j, double v)
{
  const double old = o->gub[j];
  if (v == old) return ZLMI_RES_OK;
  o->gub[j] = v;
  return ZLMI_eventdispatcher_raiseubchanged(&o->boundevents, j, old);
}

int32_t zlmi_boundchange_handler(void *user, const ZLMI_event *ev)
{
  auto *o = static_cast<ZLMI_zlmi *>(user);
  const int32_t j = ZLMI_event_getvar(ev);
  if (j < 0) return ZLMI_RES_OK;
  const auto at = static_cast<size_t>(j);
  try {
    if (o->changeduses.size() <= at)
      o->changeduses.resize(std::max(at + 1, static_cast<size_t>(o->prob.numvar)), 0);
    if (o->changeduses[at] == 0) {
      std::vector<int32_t> &stack = o->changedvars;
      if (stack.size() == stack.capacity()) stack.reserve(std::max<size_t>(16, 2 * stack.size()));
      stack.push_back(j);
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  ++o->changeduses[at];
  return ZLMI_RES_OK;
}

int32_t zlmi_watch_global_bounds(ZLMI_zlmi *o, bool *own)
{
  *own = false;
  if (o->boundhandler) return ZLMI_RES_OK;
  ZLMI_eventhandler *h = nullptr;
  if (int32_t r = ZLMI_eventhandler_create(zlmi_boundchange_handler, o,
                                           "Global var bound change event handler", &h))
    return r;
  if (ZLMI_eventdispatcher_subscribe(&o->boundevents, h, ZLMI_EVENTTYPE_LBCHANGED)) {
    ZLMI_eventhandler_free(&h);
    return ZLMI_RES_ERR_SPACE;
  }
  if (ZLMI_eventdispatcher_subscribe(&o->boundevents, h, ZLMI_EVENTTYPE_UBCHANGED)) {
    ZLMI_eventdispatcher_unsubscribe(&o->boundevents, h, ZLMI_EVENTTYPE_LBCHANGED);
    ZLMI_eventhandler_free(&h);
    return ZLMI_RES_ERR_SPACE;
  }
  o->boundhandler = h;
  *own = true;
  return ZLMI_RES_OK;
}

void zlmi_unwatch_global_bounds(ZLMI_zlmi *o)
{
  if (!o->boundhandler) return;
  ZLMI_eventdispatcher_unsubscribe(&o->boundevents, o->boundhandler, ZLMI_EVENTTYPE_LBCHANGED);
  ZLMI_eventdispatcher_unsubscribe(&o->boundevents, o->boundhandler, ZLMI_EVENTTYPE_UBCHANGED);
  ZLMI_eventhandler_free(&o->boundhandler);
  // Later changes are not tracked.
  o->propbase.tracked = false;
}

int32_t zlmi_apply_pending_bounds(ZLMI_zlmi *o, int64_t *count)
{
  const ZLMI_settings &s = o->s;
  *count = 0;
  int32_t r = ZLMI_RES_OK;
  for (ZLMI_babjob *job : o->babjobs) {
    for (auto [j, v] : job->pendinglb) {
      const double lb = o->glb[j], ub = o->gub[j];
      if (v - ub <= s.feastol && v - ub >= -s.snaptol) v = ub;
      if (v - lb > s.minboundchange) {
        const int32_t e = zlmi_setgloballb(o, j, v);
        r = r ? r : e;
        ++*count;
      }
    }
    for (auto [j, v] : job->pendingub) {
      const double lb = o->glb[j], ub = o->gub[j];
      if (lb - v <= s.feastol && lb - v >= -s.snaptol) v = lb;
      if (ub - v > s.minboundchange) {
        const int32_t e = zlmi_setglobalub(o, j, v);
        r = r ? r : e;
        ++*count;
      }
    }
    job->pendinglb.clear();
    job->pendingub.clear();
  }
  return r;
}

int64_t zlmi_newnodeid(ZLMI_zlmi *o, int32_t job)
{
  if (job < 0 || job >= static_cast<int32_t>(o->babjobs.size())) return o->nextid++;
  ++o->nextid;
  return ZLMI_babjob_nextnodeid(o->babjobs[job]);
}

int32_t zlmi_jobs_syncprob(ZLMI_zlmi *o)
{
  const size_t want = o->jobs.size();
  std::vector<ZLMI_babjob *> &jobs = o->babjobs;
  if (jobs.size() != want) {
    // Every id given so far lies below the base.
    int64_t base = o->nextid;
    for (const ZLMI_babjob *job : jobs) base = std::max(base, job->nextid);
    while (jobs.size() > want) {
      zlmi_merge_pscosts(o);
      ZLMI_babjob_addstats(jobs.back(), &o->stats);
      ZLMI_babjob_free(&jobs.back());
      jobs.pop_back();
    }
    try {
      jobs.reserve(want);
    } catch (const std::bad_alloc &) {
      return ZLMI_RES_ERR_SPACE;
    }
    while (jobs.size() < want) {
      ZLMI_babjob *job = nullptr;
      if (int32_t r = ZLMI_babjob_create(o, static_cast<int32_t>(jobs.size()), &job)) return r;
      jobs.push_back(job);
    }
    for (ZLMI_babjob *job : jobs) {
      job->nextid = base + job->index;
      job->stride = static_cast<int32_t>(want);
    }
  }
  for (size_t i = 0; i < want; ++i) jobs[i]->relax = o->jobs[i];
  if (o->changedvars.size() > o->changedseen) o->propbase.tracked = false;
  for (const int32_t j : o->changedvars) o->changeduses[static_cast<size_t>(j)] = 0;
  o->changedvars.clear();
  o->changedseen = 0;
  return ZLMI_RES_OK;
}

int32_t zlmi_jobs_prepare(ZLMI_zlmi *o)
{
  // Each job holds a copy of the problem: their number is kept to copies of
  // about 5e7 entries in all and, under an address-space limit, to what half
  // the room left holds at a thread and a copy per job.
  const ZLMI_prob &p = o->prob;
  const int64_t size = static_cast<int64_t>(p.rowind.size()) + p.numvar + p.numcon + 1;
  int64_t copies = std::max<int64_t>(1, 50000000 / size);
  if (const int64_t room = cotton_addressroom(); room >= 0)
    copies = std::min(copies, room / 2 / (COTTON_THREAD_BYTES + 64 * size));
  const int32_t want =
      static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>({o->s.numthreads, 32, copies})));
  while (static_cast<int32_t>(o->jobs.size()) < want) {
    ZLMI_relax *relax = nullptr;
    if (int32_t r = makerelax(o, &relax)) return r;
    if (int32_t r = ZLMI_cutgen_addrows(o->cutgen, relax)) {
      ZLMI_relax_free(&relax);
      return r;
    }
    o->jobs.push_back(relax);
  }
  if (int32_t r = zlmi_jobs_syncprob(o)) return r;
  return ZLMI_cutgen_preparejobs(o);
}

namespace {

void solveone(int32_t i, void *user)
{
  ZLMI_babjob_solve_nodes(static_cast<ZLMI_zlmi *>(user)->babjobs[i]);
}

}  // namespace

int64_t ZLMI_nodework_cost(const ZLMI_nodework &w)
{
  int64_t cost = 1;
  if (w.empty || w.allfixed || w.res != ZLMI_RES_OK || !w.solved) return cost;
  cost += w.sol.iterations + 20;
  for (const ZLMI_sbtrial &t : w.trials) cost += t.iterations + 40;
  return cost;
}

void ZLMI_babjob_solve_nodes(ZLMI_babjob *job)
{
  job->loopresult = ZLMI_RES_OK;
  if (!job->round) return;
  const int64_t limit = job->optimizer->s.job_round_work;
  int64_t spent = 0;
  for (int64_t k = 0; k < job->roundnodes; ++k) {
    ZLMI_nodework *w = job->round + k * job->roundstride;
    if (k >= job->nodequota || (k > 0 && spent >= limit)) {
      w->skipped = true;
      continue;
    }
    // After a failure the job's later nodes are not evaluated: they carry
    // the failure to their completion.
    if (job->loopresult != ZLMI_RES_OK) {
      w->res = job->loopresult;
      continue;
    }
    try {
      w->res = ZLMI_node_evaluate(w->node.get(), job, w);
    } catch (const std::bad_alloc &) {
      w->res = ZLMI_RES_ERR_SPACE;
    }
    job->loopresult = w->res;
    spent += ZLMI_nodework_cost(*w);
  }
}

bool zlmi_propagate(const ZLMI_zlmi *o, double *lb, double *ub, ZLMI_proptrail *trail,
                    int64_t *cutoffchanges)
{
  return propagatebox(o, lb, ub, trail, nullptr, nullptr, nullptr, cutoffchanges);
}

void zlmi_propagate_global(ZLMI_zlmi *o)
{
  ZLMI_propbase &b = o->propbase;
  const ZLMI_prob &p = o->prob;
  if (b.off) return;
  const size_t n = static_cast<size_t>(p.numvar);
  bool fresh = !b.valid || b.lb.size() != n || b.fromlb.size() != n;
  // The variables whose global bounds may differ from those the box was
  // propagated from: the changed-variable stack when it holds every change
  // since, else all.
  std::vector<int32_t> all;
  const bool tracked = !fresh && b.tracked;
  if (!tracked) {
    all.resize(n);
    std::iota(all.begin(), all.end(), 0);
  }
  const std::vector<int32_t> &changed = tracked ? o->changedvars : all;
  for (size_t q = 0; !fresh && q < changed.size(); ++q) {
    const auto j = static_cast<size_t>(changed[q]);
    fresh = j >= n || o->glb[j] < b.fromlb[j] || o->gub[j] > b.fromub[j];
  }
  if (fresh) {
    b.lb = o->glb;
    b.ub = o->gub;
    b.cutoffchanges = 0;
  }
  ZLMI_propbox box;
  if (ZLMI_propbox_init(&box, p, nullptr, b.lb.data(), b.ub.data())) throw std::bad_alloc();
  for (int32_t i = 0; fresh && i < p.numcon; ++i) box.modified[i] = p.rowlinear[i];
  bool empty = false, crossed = false;
  for (size_t q = 0; !fresh && q < changed.size(); ++q) {
    const auto j = static_cast<size_t>(changed[q]);
    if (o->glb[j] == b.fromlb[j] && o->gub[j] == b.fromub[j]) continue;
    b.lb[j] = std::max(b.lb[j], o->glb[j]);
    b.ub[j] = std::min(b.ub[j], o->gub[j]);
    // A crossing within the feasibility tolerance proves nothing.
    if (b.lb[j] > b.ub[j]) crossed = true;
    empty = empty || b.lb[j] - b.ub[j] > o->s.feastol * scale(b.ub[j]);
    ZLMI_propbox_markcolumn(&box, static_cast<int32_t>(j));
  }
  if (fresh) {
    b.fromlb = o->glb;
    b.fromub = o->gub;
  } else {
    for (const int32_t j : changed) {
      b.fromlb[static_cast<size_t>(j)] = o->glb[static_cast<size_t>(j)];
      b.fromub[static_cast<size_t>(j)] = o->gub[static_cast<size_t>(j)];
    }
  }
  b.tracked = o->boundhandler != nullptr;
  o->changedseen = o->changedvars.size();
  // Only points below the cutoff matter to the search, and the cutoff only
  // falls: its row tightens the box for every later node.
  char infeasible = 0;
  auto run = [&](ZLMI_propbox *into) {
    ZLMI_objprop *cut = makecutoff(o, into);
    ZLMI_propstages stages;
    stages.objcutoff = ZLMI_objprop_stage(cut);
    const int64_t budget = 20 * static_cast<int64_t>(p.numcon) + 1000;
    const int32_t r = ZLMI_propagate_marked(o->s, into, &stages, &infeasible, nullptr, budget);
    if (cut) {
      b.cutoffchanges += cut->changes;
      o->stats.globalcutoffbounds += cut->changes;
    }
    ZLMI_objprop_free(&cut);
    if (r) throw std::bad_alloc();
  };
  // The exact windows of the continuous variables prove the box empty only
  // when the windows that keep the rows' feasibility tolerance do too (as
  // in the rows' propagation of the problem): the box then runs again over
  // every row from where it began, its bounds from those windows.
  const std::vector<double> startlb = b.lb, startub = b.ub;
  if (!crossed) run(&box);
  ZLMI_propbox again;
  if (infeasible && box.exact) {
    b.lb = startlb;
    b.ub = startub;
    if (ZLMI_propbox_init(&again, p, nullptr, b.lb.data(), b.ub.data())) throw std::bad_alloc();
    again.tolerant = true;
    for (int32_t i = 0; i < p.numcon; ++i) again.modified[i] = p.rowlinear[i];
    infeasible = 0;
    run(&again);
  }
  const std::vector<char> &left = again.prob ? again.modified : box.modified;
  const bool finished = std::find(left.begin(), left.end(), 1) == left.end();
  b.valid = !crossed && !infeasible && finished;
  // The global bounds (with the incumbent's reduced-cost fixings) and the
  // cutoff, which only falls, hold for every point a later node could
  // improve the incumbent with: an empty box leaves none.
  b.empty = empty || infeasible;
  // A global box that propagation cannot finish is left to the nodes,
  // which then propagate all rows from the global bounds.
  b.off = !b.valid;
}

ZLMI_bndchg zlmi_applybranching(const ZLMI_settings &s, int32_t j, double v, double ub, int32_t dir)
{
  const double d = std::floor(v + s.inttol);
  if (v - d > s.inttol) return dir == 0 ? ZLMI_bndchg{j, -inf, d} : ZLMI_bndchg{j, d + 1.0, inf};
  const double below = d < ub ? d : d - 1.0;
  return dir == 0 ? ZLMI_bndchg{j, -inf, below} : ZLMI_bndchg{j, below + 1.0, inf};
}

void ZLMI_node_applybranching(const ZLMI_settings &s, ZLMI_node *child, int32_t j, double v,
                              double ub, int32_t dir)
{
  child->changes.push_back(zlmi_applybranching(s, j, v, ub, dir));
  child->branchvar = j;
  child->branchdir = dir;
  child->branchvalue = v;
}

bool zlmi_applyglobalbound(const ZLMI_settings &s, double lo, double up, double *lb, double *ub)
{
  if (std::isfinite(lo)) {
    const double over = lo - *ub;
    if (over > s.feastol) return false;
    if (over >= -s.snaptol) lo = *ub;
    if (lo - *lb > s.zerotol) *lb = lo;
  }
  if (std::isfinite(up)) {
    const double over = *lb - up;
    if (over > s.feastol) return false;
    if (over >= -s.snaptol) up = *lb;
    if (*ub - up > s.zerotol) *ub = up;
  }
  return true;
}

void zlmi_drop_open_nodes(ZLMI_zlmi *o)
{
  o->stats.globalprunednodes += ZLMI_nodestore_count(&o->store);
  ZLMI_nodestore_clear(&o->store);
}

int64_t zlmi_nodequota(int64_t open, int32_t jobs, int64_t largest)
{
  int64_t q = open / std::max(jobs, 1);
  if (q < 2) q = 1;
  return std::min(q, 2 * largest + 1);
}

int32_t zlmi_parallel_solve_nodes(ZLMI_zlmi *o, int64_t quota, std::vector<int64_t> *dives)
{
  try {
    zlmi_propagate_global(o);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  if (o->propbase.empty) {
    zlmi_drop_open_nodes(o);
    dives->clear();
    return ZLMI_RES_OK;
  }
  if (int32_t r = zlmi_jobs_syncprob(o)) return r;
  if (int32_t r = zlmi_jobs_pscost(o)) return r;
  // Every job takes one node of the round. The iteration limit follows the
  // average simplex iterations per relaxation once more than 100 were
  // solved; it bounds the hot start of a node's relaxation, whose repairs
  // run to their end.
  int64_t iterlimit = o->s.initialworklimit;
  if (o->stats.relaxs > 100)
    iterlimit = std::max<int64_t>(2000, o->stats.simplexiter / o->stats.relaxs * 25);
  const int32_t numjobs = static_cast<int32_t>(o->babjobs.size());
  for (ZLMI_babjob *job : o->babjobs) {
    job->nodequota = quota;
    job->iterlimit = static_cast<int32_t>(std::min<int64_t>(iterlimit, INT32_MAX));
    job->loopresult = ZLMI_RES_OK;
  }
  std::vector<nodework> work;
  const int32_t numint = o->prob.numint();
  // In automatic selection the last round's dive children are the pending
  // nodes the selector continues with.
  ZLMI_nodestore_setpending(
      &o->store, o->s.nodeselection == ZLMI_NODESEL_AUTO ? *dives : std::vector<int64_t>{});
  while (static_cast<int64_t>(work.size()) < quota * numjobs) {
    ZLMI_nodeselctx ctx;
    ctx.numint = numint;
    ctx.cutoff = zlmi_getcutoff(o);
    ctx.maxdepth = o->stats.depth;
    bool pending = false;
    std::unique_ptr<ZLMI_node> node = ZLMI_nodestore_select(&o->store, ctx, &pending);
    if (!node) break;
    if (pending) node->separate = false;
    if (withingap(o, node->bound)) {
      o->gapbound = std::min(o->gapbound, node->bound);
      ZLMI_node_release(&node);
      continue;
    }
    work.emplace_back();
    work.back().node = std::move(node);
    work.back().job = (static_cast<int32_t>(work.size()) - 1) % numjobs;
  }
  dives->clear();
  // Node i goes to job i modulo the number of jobs.
  const double left = o->s.timelimit < 0 ? -1.0 : std::max(0.0, o->s.timelimit - zlmi_elapsed(o));
  const int32_t n = static_cast<int32_t>(work.size());
  const int32_t busy = std::min(n, numjobs);
  for (int32_t i = 0; i < numjobs; ++i) {
    ZLMI_babjob *job = o->babjobs[i];
    job->round = i < n ? &work[i] : nullptr;
    job->roundnodes = i < n ? (n - i + numjobs - 1) / numjobs : 0;
    job->roundstride = numjobs;
    job->roundtime = left;
  }
  o->roundlargest = busy > 0 ? o->babjobs[0]->roundnodes : 0;
  int32_t r = ZLMI_RES_OK;
  if (busy > 1 && o->cotton) {
    if (cotton_for32(o->cotton, 1, 0, busy, 1, solveone, o) != COTTON_OK) r = ZLMI_RES_ERR_SPACE;
  } else {
    for (int32_t i = 0; i < busy; ++i) solveone(i, o);
  }
  for (ZLMI_babjob *job : o->babjobs) {
    job->round = nullptr;
    job->roundnodes = 0;
  }
  if (r != ZLMI_RES_OK) return r;
  // The results are taken in the order the nodes were selected, so that the
  // search does not depend on which job finished first.
  for (int32_t i = 0; i < n; ++i) {
    if (work[i].skipped) {
      // Back among the open nodes, no longer a dive child evaluated
      // without separation.
      work[i].node->separate = true;
      ZLMI_nodestore_push(&o->store, std::move(work[i].node));
      continue;
    }
    int64_t next = -1;
    const int64_t made = o->nextid;
    const int32_t depth = work[i].node->depth;
    if (int32_t r = finishnode(o, work[i], &next)) {
      o->babjobs[work[i].job]->loopresult = r;
      for (int32_t k = i + 1; k < n; ++k) ZLMI_nodestore_push(&o->store, std::move(work[k].node));
      takejobstats(o);
      zlmi_merge_pscosts(o);
      return r;
    }
    // A node that made no children and did not go back to the store is
    // closed: infeasible, cut off, closed by a solution, or one that no
    // relaxation decided and no split divides; a deferred leaf (no longer
    // here) is not closed yet.
    if (!work[i].requeued && work[i].node && o->nextid == made) {
      ZLMI_babjob *job = o->babjobs[work[i].job];
      ++job->nodesclosed;
      job->closedweight += std::ldexp(1.0, -depth);
    }
    // Closed or branched, the node leaves the search (its children hold
    // their own references to its basis and cuts); a node that went back
    // to the store is no longer here.
    ZLMI_node_free(&work[i].node);
    if (next >= 0) dives->push_back(next);
  }
  return zlmi_process_global_bounds(o, n);
}

int32_t zlmi_process_global_bounds(ZLMI_zlmi *o, int32_t nodes)
{
  takejobstats(o);
  for (ZLMI_babjob *job : o->babjobs) {
    for (const ZLMI_babjob::inferred &f : job->inferences)
      ZLMI_inference_add(&o->inference, f.var, f.dir, f.reductions);
    job->inferences.clear();
  }
  int32_t deepest = 0;
  for (const ZLMI_babjob *job : o->babjobs) deepest = std::max(deepest, job->deepest);
  for (ZLMI_babjob *job : o->babjobs) job->deepest = deepest;
  zlmi_merge_pscosts(o);
  // The jobs keep their own cuts over the rounds (ZLMI_babjob_flushcutpools
  // is for a restart): emptying them into the global pool after every
  // round made the MIPLIB 3 trees larger.
  int64_t changes = 0;
  if (int32_t r = zlmi_apply_pending_bounds(o, &changes)) return r;
  try {
    takelearned(o, nodes);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

int32_t zlmi_jobs_pscost(ZLMI_zlmi *o)
{
  const int32_t n = o->prob.numvar;
  if (static_cast<int32_t>(o->pscost.downsum.size()) != n) {
    // A problem of another size: the positions up to the smaller size are
    // taken to hold the same variables.
    zlmi_merge_pscosts(o);
    std::vector<int32_t> same(static_cast<size_t>(n));
    std::iota(same.begin(), same.end(), 0);
    ZLMI_pscost_remap(&o->pscost, n, same);
    if (static_cast<int32_t>(o->pscost.downsum.size()) != n) return ZLMI_RES_ERR_SPACE;
  }
  if (static_cast<int32_t>(o->inference.sum[0].size()) != n &&
      ZLMI_inference_resize(&o->inference, n))
    return ZLMI_RES_ERR_SPACE;
  for (ZLMI_babjob *job : o->babjobs)
    if (int32_t r = ZLMI_babjob_setup(job, o)) return r;
  return ZLMI_RES_OK;
}

void zlmi_merge_pscosts(ZLMI_zlmi *o)
{
  for (ZLMI_babjob *job : o->babjobs) {
    ZLMI_pscost &ps = job->pscost;
    if (ps.parent == &o->pscost && ps.downsum.size() == o->pscost.downsum.size())
      ZLMI_pscost_merge(&ps);
  }
}

int32_t zlmi_map_pseudocosts(ZLMI_zlmi *o, const int32_t *ids, int32_t count)
{
  zlmi_merge_pscosts(o);
  try {
    const std::vector<int32_t> oldpos(ids, ids + count);
    if (ZLMI_inference_remap(&o->inference, count, oldpos)) return ZLMI_RES_ERR_SPACE;
    return ZLMI_pscost_remap(&o->pscost, count, oldpos) ? ZLMI_RES_ERR_SPACE : ZLMI_RES_OK;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

int32_t ZLMI_implicationstage_run(void *user, ZLMI_propbox *box, char *infeasible)
{
  auto *st = static_cast<ZLMI_implicationstage *>(user);
  const ZLMI_zlmi *o = st->o;
  const ZLMI_prob &p = o->prob;
  if (!o->relsbuilt) return ZLMI_RES_OK;
  std::vector<int32_t> vars;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (box->lb[j] == box->ub[j] && o->glb[j] != o->gub[j] && !st->passed[j]) {
      st->passed[j] = 1;
      vars.push_back(j);
    }
  if (vars.empty()) return ZLMI_RES_OK;
  std::vector<double> l0(box->lb, box->lb + p.numvar), u0(box->ub, box->ub + p.numvar);
  int64_t changed = 0;
  const int64_t budget = 2 * static_cast<int64_t>(p.rowind.size()) + 1000;
  if (!ZLMI_relations_propagate(o->rels, o->cliques, p, o->s, vars, box->lb, box->ub, budget,
                                &changed)) {
    *infeasible = 1;
    return ZLMI_RES_OK;
  }
  return changed > 0 ? notechanges(box, l0, u0) : ZLMI_RES_OK;
}
