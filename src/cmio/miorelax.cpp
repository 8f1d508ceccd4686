// The node relaxation. A linear problem is solved by the simplex engine
// directly (ZLMI_simopt): the engine keeps no state between runs and takes
// a basis as hot start, so a node starts from its parent's optimal basis
// and usually needs a few dual simplex iterations, where a child task of the
// library would go through its optimize dispatch, presolve and the
// interior-point method from scratch. An answer of the simplex is trusted
// only after the engine's residual check (optimal) or the certificate test
// below (infeasible); a doubtful one is solved again without the hot start,
// then in double-double arithmetic, and at last by the interior-point
// optimizer on the child task, so that an undecided solve never prunes a
// node.
//
// The child task of a linear or conic problem is made from the problem
// and kept in step with it (ZLMI_prob_createopti), so that it solves the
// rows and cones the optimizer holds, with the task's parameters; the
// child of a problem with parts that the model leaves in the task
// (quadratic terms, affine conic rows, semidefinite variables) is a clone
// of the task. Its integer variables are continuous, and it is solved by the
// interior-point optimizer (the conic one for conic tasks) without basis
// identification. A child whose objective is
// linear minimizes the model's objective (so that a linear task's reduced
// costs bound it directly, and a presolved conic task has its objective);
// children with a quadratic objective keep the task's sense and their
// objectives are turned by the sign. The child carries no cut rows: without them it is a
// weaker relaxation, whose bound and infeasibility still hold.
//
// The bound of a solved relaxation is the smaller of the primal and the dual
// objective, which stays below the optimum within the optimizer's tolerances.
//
// Outer approximation: a conic task whose cones are all quadratic or
// rotated quadratic may have its relaxations solved without the cones, as
// linear problems on the simplex engine, while the conic cuts added as cut
// rows approximate the cones from outside. The bound of such a relaxation
// holds (it relaxes the conic one), but its point may violate a cone. Where
// that matters, at a point whose integer variables are all fixed, the
// continuous conic problem is solved on the child task instead, so that a
// point completed there meets the cones.
#include "cmio/include/miorelax.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <set>
#include <utility>

#include "cmio/include/cut.h"
#include "cmio/include/miores.h"
#include "cmio/include/opti.h"
#include "cmio/include/separator.h"
#include "cmio/include/simopt.h"
#include "simng/simcodes.h"
#include "zolma.h"
#include "zolma/drivers/zolmaco.h"
#include "zolma/drivers/zolmaray.h"
#include "zolma/zolmaparam.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

// A conic row of the child outside the problem's cones, for the box test
// of a node (boxmissescone): the model's cone type of its domain, its left
// members (of a power cone) and its members f'x + g, each with the size of
// its constants.
// A member f'x + g of an ACC as read from a task: g is the AFE's constant
// less the ACC's b, size the sum of their magnitudes.
struct ZLMI_accmember {
  std::vector<std::pair<int32_t, double>> f;
  double g = 0.0, size = 0.0;
};

struct ZLMI_boxrow {
  int32_t type = 0;
  size_t nleft = 0;
  std::vector<ZLMI_accmember> members;
};

struct ZLMI_relax {
  ZLMI_optienv *optienv = nullptr;  // owned: the environment of the child
  ZLMI_opti *opti = nullptr;        // owned: the child task
  ZLMtask_t child = nullptr;        // the child's task (opti->task)
  const ZLMI_prob *prob = nullptr;
  bool minimizes = true;  // the child minimizes the optimizer's objective
  std::vector<int32_t> bk;
  std::vector<double> bl, bu;
  // The variables of the last child solve handed over fixed within their
  // slivers (see pinslivers), and those slivers.
  std::vector<int32_t> pinned;
  std::vector<std::pair<double, double>> slivers;
  // The child's conic rows of cone domains (a clone of the task keeps
  // them), read at the first box test.
  std::vector<ZLMI_boxrow> boxrows;
  bool boxrowsread = false;
  double tolerances[3] = {0.0, 0.0, 0.0};  // the task's, in the order of precisetolerances
  bool linear = false;                     // the relaxation is linear
  bool holdsall = false;                   // the child is made from the problem (modelholdsall)
  bool usesimplex = false;                 // solved by the simplex engine
  bool precise = false;
  bool unscaledhot = true;  // hot starts are solved without scaling
  int64_t unscaledtries = 0, unscaledfails = 0;
  int64_t rootretries = 0;  // node solves tried again from the root's basis
  double combinedtol = 1e-6;
  double feastol = 1e-6, inttol = 1e-5;
  bool outerapprox = false;              // cones left out of the simplex path
  std::vector<ZLMI_cone> cones;          // the task's cones, under outer approximation
  std::vector<double> conicfailed;       // bounds (lb then ub) of the last failed conic solve
  std::vector<ZLMI_powerrow> powerrows;  // ZLMI_relax_powerrows
  ZLMI_settings settings;
  // Lifted cones: the simplex engine solves ext, the problem with the
  // auxiliary columns and the linking rows; extlb, extub hold its bounds.
  ZLMI_prob ext;
  int32_t numaux = 0;
  std::vector<double> extlb, extub;
  ZLMI_simopt simopt;
  // The objective cutoff of the next solve (ZLMI_relax_setcutoff); +inf:
  // none.
  double cutoff = std::numeric_limits<double>::infinity();
  // The search's cutoff for the conic child's solve of the current node
  // (ZLMI_relax_solvenode); +inf: none.
  double childcutoff = std::numeric_limits<double>::infinity();
  // A solve that starts from the basis the last optimal solve ended in
  // (the node solved last, or its child) hands the engine that solve's
  // point besides the basis. Off: set by no parameter.
  bool simopt_warm_solution = false;
};

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

int32_t res(int32_t r) { return ZLMI_res_from_taskres(r, __FILE__, __LINE__); }

// The primal feasibility tolerances of the linear, conic and quadratic
// interior-point paths.
constexpr int32_t precisetolerances[3] = {ZLM_DPAR_INTPNT_TOL_PFEAS, ZLM_DPAR_INTPNT_CO_TOL_PFEAS,
                                          ZLM_DPAR_INTPNT_QO_TOL_PFEAS};

int32_t setup(ZLMI_relax *rx, const ZLMI_prob &p, const ZLMI_settings &s)
{
  ZLMtask_t t = rx->child;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j])
      if (int32_t r = ZLM_putvartype(t, j, ZLM_VAR_TYPE_CONT)) return res(r);
  if (int32_t r = ZLM_deletesolution(t, ZLM_SOL_ITG)) return res(r);
  // Answers are read from the basic solution when there is one: none may
  // be left from the task.
  if (int32_t r = ZLM_deletesolution(t, ZLM_SOL_BAS)) return res(r);
  const int32_t optimizer = p.conic ? ZLM_OPTIMIZER_CONIC : ZLM_OPTIMIZER_INTPNT;
  // The relaxations log only under the debug switch "dumplog".
  const std::pair<int32_t, int32_t> params[] = {{ZLM_IPAR_LOG, s.dump_log ? 10 : 0},
                                                {ZLM_IPAR_OPTIMIZER, optimizer},
                                                {ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER},
                                                {ZLM_IPAR_NUM_THREADS, 1}};
  for (auto [k, v] : params)
    if (int32_t r = ZLM_putintparam(t, k, v)) return res(r);
  // A conic child always presolves: the task's switch governs the
  // mixed-integer presolve, and without it the model's cones lie on slack
  // variables tied to their affine rows, which the interior-point path would
  // factor as they stand (cx02-100's root: 41779 rows and 8.6e6 nonzeros in
  // the factor, 0.5 s an iteration, against 10593 rows and 1.0e5 nonzeros
  // after the child's presolve).
  if (p.conic) {
    ZLMint32t presolve = ZLM_PRESOLVE_MODE_OFF;
    if (int32_t r = ZLM_getintparam(t, ZLM_IPAR_PRESOLVE_USE, &presolve)) return res(r);
    if (presolve == ZLM_PRESOLVE_MODE_OFF)
      if (int32_t r = ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_ON))
        return res(r);
  }
  if (int32_t r = ZLM_putcallbackfunc(t, nullptr, nullptr)) return res(r);
  // The child keeps one single-threaded parallel-loop context for all its
  // solves instead of making one per solve.
  if (zolmasys_createcotton(t->env, 1, &t->cotton)) return ZLMI_RES_ERR_SPACE;
  for (int32_t k = 0; k < 3; ++k)
    if (int32_t r = ZLM_getdouparam(t, precisetolerances[k], &rx->tolerances[k])) return res(r);
  // Without quadratic terms in the objective the child minimizes the
  // model's objective, which presolve may have changed.
  rx->minimizes = !p.quadobj;
  if (rx->minimizes) {
    if (int32_t r = ZLM_putobjsense(t, ZLM_OBJECTIVE_SENSE_MINIMIZE)) return res(r);
    if (int32_t r = ZLM_putcslice(t, 0, p.numvar, p.c.data())) return res(r);
    if (int32_t r = ZLMI_opti_putcfix(rx->opti, p.cfix)) return r;
  }
  return ZLMI_RES_OK;
}

// The task's form of the bounds l <= x <= u, infinite where absent.
template <class Key>
void taskbound(double l, double u, Key *bk, double *bl, double *bu)
{
  const bool hl = std::isfinite(l), hu = std::isfinite(u);
  *bl = hl ? l : -std::numeric_limits<double>::infinity();
  *bu = hu ? u : std::numeric_limits<double>::infinity();
  if (hl && hu)
    *bk = l == u ? ZLM_BK_FX : ZLM_BK_RA;
  else
    *bk = hl ? ZLM_BK_LO : hu ? ZLM_BK_UP : ZLM_BK_FR;
}

void putbounds(ZLMI_relax *rx, const double *lb, const double *ub, int32_t n)
{
  for (int32_t j = 0; j < n; ++j) taskbound(lb[j], ub[j], &rx->bk[j], &rx->bl[j], &rx->bu[j]);
}

// Propagation loosens the continuous bounds it derives by a relative 1e-9,
// so a variable it pins keeps a sliver of a few 1e-9 about the value. The
// interior-point path fixes such a variable at the middle of its sliver and
// then judges the answer on the sliver, where the middle misses the optimum
// by the variable's dual times half the sliver: DUAL1's reformulated nodes
// (hundreds of product variables pinned to [0, 2e-9] with duals of 10 to 25)
// missed the quadratic gap tolerance by that and ended without an answer.
// The child of a minimizing relaxation therefore takes a continuous
// variable whose bounds lie within a relative 1e-8 of each other, and
// within the feasibility tolerance, as fixed (the relative test alone took
// the domain [178482301, 178482302] of an exponential cone head x + 1.8e8
// for a sliver: pinned at x = -8.5, min -2x over x in [-9, -8] closed at
// 17 as integer optimal, its bound at 16):
// at 0 when the sliver holds it, else at its middle. 0 is the value that
// the products of a binary at 0 have: at their middles, all 1e-9 off, the
// rows of DUAL1's node with a binary at 1 were infeasible in the child's
// presolve, and at the side their duals favour, an integral point's
// objective on the reformulation came out 2.5e-4 below its value on DUAL2
// itself. The bound of the answer is brought back onto the slivers
// (sliverloss).
void pinslivers(ZLMI_relax *rx, const double *lb, const double *ub, int32_t n)
{
  rx->pinned.clear();
  rx->slivers.clear();
  for (int32_t j = 0; j < n; ++j) {
    const double l = lb[j], u = ub[j];
    if (rx->prob->isint[j] ||
        !(l < u && std::isfinite(l) && u - l <= 1e-8 * std::max(1.0, std::fabs(l)) &&
          u - l <= rx->feastol))
      continue;
    rx->pinned.push_back(j);
    rx->slivers.emplace_back(l, u);
    rx->bk[j] = ZLM_BK_FX;
    rx->bl[j] = rx->bu[j] = l <= 0.0 && u >= 0.0 ? 0.0 : 0.5 * (l + u);
  }
}

// How much lower the dual objective of the child's answer is on the
// slivers than on the pinned values: a pinned variable's net bound dual
// d = slx - sux stands, on its sliver [l, u], for the bound dual of the
// side it rests on, which weighs l (d > 0) or u (d < 0) where the pinned
// value v was weighed. The answer's dual point is feasible for both
// problems, so its dual objective less this loss bounds the relaxation on
// the slivers (weak duality).
double sliverloss(ZLMI_relax *rx, const double *lb, const double *ub)
{
  double loss = 0.0;
  for (const int32_t j : rx->pinned) {
    const double d = ZLMI_opti_getslxj(rx->opti, j) - ZLMI_opti_getsuxj(rx->opti, j);
    const double v = rx->bl[j];
    loss += d > 0.0 ? d * (v - lb[j]) : -d * (ub[j] - v);
  }
  return loss;
}

// Hands the variables' bounds to the engine, the auxiliary columns keeping
// theirs.
void setsimbounds(ZLMI_relax *rx, const double *lb, const double *ub)
{
  if (rx->numaux == 0) {
    ZLMI_simopt_setbounds(&rx->simopt, lb, ub);
    return;
  }
  const int32_t n = rx->prob->numvar;
  std::copy(lb, lb + n, rx->extlb.begin());
  std::copy(ub, ub + n, rx->extub.begin());
  ZLMI_simopt_setbounds(&rx->simopt, rx->extlb.data(), rx->extub.data());
}

// The auxiliary values of a point of the optimizer's variables: the least
// t_i = x_i^2 / (2 x_0) of each sub-cone (0 where x_0 is not positive), so
// that a point in the cone meets the linking row.
void fillaux(const ZLMI_relax *rx, ZLMI_relaxsol *sol)
{
  sol->aux.assign(rx->numaux, 0.0);
  if (rx->numaux == 0) return;
  const int32_t n = rx->prob->numvar;
  for (const ZLMI_cone &cone : rx->cones) {
    const size_t first = cone.type == ZLMI_CONE_ROTATED ? 2 : 1;
    const double x0 = sol->x[cone.members[0]];
    for (size_t i = first, j = 0; j < cone.aux.size(); ++i, ++j) {
      const double xi = sol->x[cone.members[i]];
      sol->aux[cone.aux[j] - n] = x0 > 0.0 ? xi * xi / (2.0 * x0) : 0.0;
    }
  }
}

// The objectives of an optimal answer loaded by ZLMI_prob_loadrelaxsol;
// its reduced costs are kept only for a linear child minimizing the
// model's objective.
int32_t readsolution(ZLMI_relax *rx, ZLMI_relaxsol *sol)
{
  const ZLMI_prob &p = *rx->prob;
  double pobj = 0, dobj = 0;
  if (int32_t r = ZLMI_opti_getprimalobj(rx->opti, &pobj)) return r;
  if (int32_t r = ZLMI_opti_getdualobj(rx->opti, &dobj)) return r;
  const double sign = rx->minimizes ? 1.0 : p.sign;
  sol->objval = sign * pobj;
  sol->bound = std::min(sign * pobj, sign * dobj);
  if (!rx->minimizes || p.nonlinear()) sol->redcost.clear();
  fillaux(rx, sol);
  return ZLMI_RES_OK;
}

// The cones of a task whose conic part is only quadratic and rotated
// quadratic cones (no semidefinite variables, no affine conic rows, no
// quadratic terms); false for any other task.
bool readcones(zlmtaskt *task, const ZLMI_prob &p, std::vector<ZLMI_cone> *cones)
{
  cones->clear();
  if (!p.conic || p.quadobj || p.quadcon) return false;
  int32_t numcone = 0, numbarvar = 0;
  int64_t numacc = 0;
  if (ZLM_getnumcone(task, &numcone) || ZLM_getnumbarvar(task, &numbarvar) ||
      ZLM_getnumacc(task, &numacc))
    return false;
  if (numcone == 0 || numbarvar > 0 || numacc > 0) return false;
  for (int32_t k = 0; k < numcone; ++k) {
    int32_t ct = 0, nummem = 0;
    double par = 0.0;
    if (ZLM_getconeinfo(task, k, &ct, &par, &nummem)) return false;
    if ((ct != ZLM_CT_QUAD && ct != ZLM_CT_RQUAD) || nummem < 1) return false;
    ZLMI_cone c;
    c.type = ct == ZLM_CT_QUAD ? ZLMI_CONE_QUADRATIC : ZLMI_CONE_ROTATED;
    c.members.resize(nummem);
    if (ZLM_getcone(task, k, &ct, &par, &nummem, c.members.data())) return false;
    cones->push_back(std::move(c));
  }
  return true;
}

// The model holds the whole problem when its only nonlinear parts are
// cones: no quadratic terms, no semidefinite variables and no affine
// conic rows in the task.
int32_t modelholdsall(zlmtaskt *task, const ZLMI_prob &p, bool *holds)
{
  *holds = false;
  if (p.quadobj || p.quadcon || p.semidefinite) return ZLMI_RES_OK;
  int64_t numacc = 0;
  if (int32_t r = ZLM_getnumacc(task, &numacc)) return res(r);
  *holds = numacc == 0;
  return ZLMI_RES_OK;
}

// The member of expression f of a conic row (b its constant in the row): the
// variable when f is a single variable with coefficient 1 and no constant,
// else -1.
int32_t singlemember(zlmtaskt *task, int64_t f, double b, int32_t numvar)
{
  int32_t nz = 0, j = -1;
  double g = 0.0, a = 0.0;
  if (b != 0.0 || ZLM_getafefrownumnz(task, f, &nz) || nz != 1 ||
      ZLM_getafefrow(task, f, &nz, &j, &a) || ZLM_getafeg(task, f, &g))
    return -1;
  return a == 1.0 && g == 0.0 && j >= 0 && j < numvar ? j : -1;
}

// The task's conic rows of the power family (ZLMI_powerrow) with a member
// of each part among the problem's variables.
int32_t readpowerrows(zlmtaskt *task, const ZLMI_prob &p, std::vector<ZLMI_powerrow> *rows)
{
  rows->clear();
  int64_t numacc = 0;
  if (p.semidefinite) return ZLMI_RES_OK;  // expressions may hold semidefinite terms
  if (int32_t r = ZLM_getnumacc(task, &numacc)) return res(r);
  std::vector<int64_t> afes;
  std::vector<double> b;
  for (int64_t a = 0; a < numacc; ++a) {
    int64_t n = 0, dom = 0, nleft = 0, size = 0;
    int32_t type = 0;
    if (int32_t r = ZLM_getaccn(task, a, &n)) return res(r);
    if (int32_t r = ZLM_getaccdomain(task, a, &dom)) return res(r);
    if (int32_t r = ZLM_getdomaintype(task, dom, &type)) return res(r);
    if (type == ZLM_DOMAIN_PRIMAL_POWER_CONE || type == ZLM_DOMAIN_DUAL_POWER_CONE) {
      if (int32_t r = ZLM_getpowerdomaininfo(task, dom, &size, &nleft)) return res(r);
    } else if (type == ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE || type == ZLM_DOMAIN_DUAL_GEO_MEAN_CONE) {
      nleft = n - 1;
    } else {
      continue;
    }
    if (nleft < 1 || nleft >= n) continue;
    afes.resize(static_cast<size_t>(n));
    b.resize(static_cast<size_t>(n));
    if (int32_t r = ZLM_getaccafeidxlist(task, a, afes.data())) return res(r);
    if (int32_t r = ZLM_getaccb(task, a, b.data())) return res(r);
    ZLMI_powerrow row;
    for (int64_t k = 0; k < n; ++k) {
      const auto q = static_cast<size_t>(k);
      const int32_t j = singlemember(task, afes[q], b[q], p.numvar);
      if (j >= 0) (k < nleft ? row.left : row.right).push_back(j);
    }
    if (!row.left.empty() && !row.right.empty()) rows->push_back(std::move(row));
  }
  return ZLMI_RES_OK;
}

// The child task: made from the problem and given the task's parameters
// when the model holds the whole problem, else a clone of the task.
int32_t makechild(ZLMI_relax *rx, zlmtaskt *task, const ZLMI_prob &p)
{
  if (int32_t r = ZLMI_optienv_create(task->env, &rx->settings, &rx->optienv)) return r;
  bool holds = false;
  if (int32_t r = modelholdsall(task, p, &holds)) return r;
  rx->holdsall = holds;
  if (holds) {
    if (int32_t r = ZLMI_prob_createopti(p, rx->settings, rx->optienv, &rx->opti)) return r;
    rx->child = rx->opti->task;
    if (zolmaparam_copy(&rx->child->param, &task->param) != 0) return ZLMI_RES_ERR_SPACE;
    return ZLMI_RES_OK;
  }
  ZLMtask_t clone = nullptr;
  if (int32_t r = ZLM_clonetask(task, &clone)) return res(r);
  if (int32_t r = ZLMI_opti_adopt(rx->optienv, clone, &rx->opti)) return r;
  rx->child = rx->opti->task;
  return readpowerrows(rx->child, p, &rx->powerrows);
}

}  // namespace

int32_t ZLMI_relax_create(zlmtaskt *task, const ZLMI_prob &prob, const ZLMI_settings &s,
                          ZLMI_relax **out)
{
  *out = nullptr;
  ZLMI_relax *rx = nullptr;
  try {
    rx = new ZLMI_relax;
    rx->prob = &prob;
    rx->bk.resize(prob.numvar);
    rx->bl.resize(prob.numvar);
    rx->bu.resize(prob.numvar);
  } catch (const std::bad_alloc &) {
    delete rx;
    return ZLMI_RES_ERR_SPACE;
  }
  rx->settings = s;
  int32_t r = makechild(rx, task, prob);
  if (r == ZLMI_RES_OK) r = setup(rx, prob, s);
  if (r == ZLMI_RES_OK && s.conicouterapprox) {
    try {
      rx->outerapprox = readcones(task, prob, &rx->cones);
    } catch (const std::bad_alloc &) {
      r = ZLMI_RES_ERR_SPACE;
    }
  }
  rx->feastol = s.feastol;
  rx->inttol = s.inttol;
  if (r == ZLMI_RES_OK && (!prob.nonlinear() || rx->outerapprox)) {
    try {
      rx->linear = true;
      rx->usesimplex = true;
      rx->combinedtol = s.combinedtol;
      ZLMI_simopt_init(&rx->simopt, rx->child->sys, prob, s);
      rx->simopt.dump_prob = s.dump_prob;
    } catch (const std::bad_alloc &) {
      r = ZLMI_RES_ERR_SPACE;
    }
  }
  if (r != ZLMI_RES_OK) {
    ZLMI_relax_free(&rx);
    return r;
  }
  *out = rx;
  return ZLMI_RES_OK;
}

void ZLMI_relax_free(ZLMI_relax **relax)
{
  if (!relax || !*relax) return;
  // The engine's factor lives in the child task's environment: it goes first.
  (*relax)->simopt.factor.reset();
  if ((*relax)->child) zolmasys_destroycotton(&(*relax)->child->cotton);
  ZLMI_opti_free(&(*relax)->opti);
  ZLMI_optienv_free(&(*relax)->optienv);
  delete *relax;
  *relax = nullptr;
}

int32_t ZLMI_relax_setprecise(ZLMI_relax *rx, bool precise)
{
  rx->precise = precise;
  for (int32_t k = 0; k < 3; ++k)
    if (int32_t r =
            ZLM_putdouparam(rx->child, precisetolerances[k], precise ? 1e-12 : rx->tolerances[k]))
      return res(r);
  return ZLMI_RES_OK;
}

namespace {

// The row multipliers of the child's infeasibility certificate, slc - suc
// per row (the child has no cut rows), with the sign of the simplex ones.
int32_t readchildcertificate(ZLMI_relax *rx, std::vector<double> *y)
{
  std::vector<double> suc;
  if (int32_t r = ZLMI_opti_getslcvec(rx->opti, y)) return r;
  if (int32_t r = ZLMI_opti_getsucvec(rx->opti, &suc)) return r;
  for (size_t i = 0; i < y->size(); ++i) (*y)[i] -= suc[i];
  return ZLMI_RES_OK;
}

// Whether the margin of a conic child's certificate of primal
// infeasibility (its dual objective) clears what its dual violations can
// move over the bounds: a residual of size v in the certificate's rows
// changes its value at a point x by up to v |x|, so a margin below v times
// the largest finite bound, row side or cone constant proves nothing. The
// interior point's certificate for min t on (t, 1, z) in the exponential
// cone, t in [1318815707, 1318815741], z in [-1, 21] had a margin of 5.03
// beside violations of 4e-9 on bounds of 1.3e9. A task that cannot be read
// keeps its certificate.
bool conicmarginholds(ZLMtask_t t)
{
  double pobj = 0, pcon = 0, pvar = 0, pbar = 0, pcone = 0, pacc = 0, pdjc = 0, pitg = 0;
  double dobj = 0, dcon = 0, dvar = 0, dbar = 0, dcone = 0, dacc = 0;
  if (ZLM_getsolutioninfonew(t, ZLM_SOL_ITR, &pobj, &pcon, &pvar, &pbar, &pcone, &pacc, &pdjc,
                             &pitg, &dobj, &dcon, &dvar, &dbar, &dcone, &dacc) != ZLM_RES_OK)
    return true;
  const double viol = std::max({dcon, dvar, dbar, dcone, dacc, 0.0});
  return dobj > viol * zolmaco_boundscale(t);
}

int32_t certificateproves(ZLMI_relax *rx, bool *proves);

// Whether the ray d of the child's certificate of dual infeasibility bends
// its quadratic objective: along a ray that proves the relaxation
// unbounded the objective is linear, d'Q0 d = 0, while a ray with
// d'Q0 d > 1e-8 max|Q0| |d|^2 runs into the growing quadratic term. The
// quadratic problem's presolve answered min x^2 - 20 x + 10 z, x <= 1e7 z,
// x >= 0, 0 <= z <= 1 with a ray of norm 2e-25 along x, and the search took
// its root for unbounded. False when the ray or the terms cannot be read.
bool curvedray(ZLMtask_t t)
{
  ZLMint32t n = 0, nz = 0;
  if (ZLM_getnumvar(t, &n) != ZLM_RES_OK || ZLM_getnumqobjnz(t, &nz) != ZLM_RES_OK || nz == 0 ||
      n == 0)
    return false;
  try {
    std::vector<double> d(static_cast<size_t>(n)), qv(static_cast<size_t>(nz));
    std::vector<ZLMint32t> qi(static_cast<size_t>(nz)), qj(static_cast<size_t>(nz));
    ZLMint32t got = 0;
    if (ZLM_getxx(t, ZLM_SOL_ITR, d.data()) != ZLM_RES_OK ||
        ZLM_getqobj(t, nz, &got, qi.data(), qj.data(), qv.data()) != ZLM_RES_OK || got != nz)
      return false;
    double norm2 = 0.0, qmax = 0.0, curve = 0.0;
    for (const double v : d) norm2 += v * v;
    for (ZLMint32t k = 0; k < nz; ++k) {
      const double a = d[static_cast<size_t>(qi[k])], b = d[static_cast<size_t>(qj[k])];
      qmax = std::max(qmax, std::fabs(qv[k]));
      curve += (qi[k] == qj[k] ? 1.0 : 2.0) * qv[k] * a * b;
    }
    return norm2 > 0.0 && curve > 1e-8 * qmax * norm2;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

// The share of a ray's terms, in its slope and in each row it meets, taken
// for the rounding of the solve (ZLMI_simopt_rayok).
constexpr double rayrounding = 1e-9;

// Whether the ray d of the child's answer to a linear relaxation lowers the
// objective beyond what rounding and its residuals make of its slope, on
// the problem's rows with their sides and the solved bounds (raydescends,
// as ZLMI_simopt_rayok judges the simplex engine's rays): the child's
// optimizer judges its ray on its own form of the task, and the ray is
// taken only as the rows the search holds bear it out, as a certificate of
// infeasibility is.
bool linearrayholds(const ZLMI_relax *rx, const std::vector<double> &d)
{
  const ZLMI_prob &p = *rx->prob;
  const auto n = static_cast<size_t>(p.numvar);
  if (d.size() != n || p.c.size() != n || p.colbeg.size() != n + 1 || rx->bl.size() < n ||
      rx->bu.size() < n)
    return false;
  const auto rowbounds = [&p](int32_t i, double *l, double *u) {
    *l = p.rlo[static_cast<size_t>(i)];
    *u = p.rup[static_cast<size_t>(i)];
  };
  const auto colbounds = [rx](int32_t j, double *l, double *u) {
    *l = rx->bl[static_cast<size_t>(j)];
    *u = rx->bu[static_cast<size_t>(j)];
  };
  const auto column = [&p](int32_t j, int32_t *cnt, const int32_t **sub, const double **val) {
    const int64_t beg = p.colbeg[static_cast<size_t>(j)];
    *cnt = static_cast<int32_t>(p.colbeg[static_cast<size_t>(j) + 1] - beg);
    *sub = p.colind.data() + beg;
    *val = p.colval.data() + beg;
    return true;
  };
  return raydescends(p.numcon, p.numvar, p.c.data(), rowbounds, colbounds, column, d.data(),
                     rayrounding);
}

// The time limit of one relaxation solve, shared by every run of the child
// that it makes (the first and its retries): each run gets what is left of
// it as its own limit, so that retries after a stall do not start the limit
// again. A negative limit is none.
struct childclock {
  double limit = -1.0;
  std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();

  bool spent() const { return limit >= 0 && left() <= 0.0; }
  double left() const
  {
    if (limit < 0) return -1.0;
    const double used =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return std::max(0.0, limit - used);
  }
};

// One more run of the child within what is left of the clock's limit; a
// clock already spent makes no run and leaves the last stop code as it is
// (the caller's test of the answer then sees the run before).
int32_t rerun(ZLMtask_t t, const childclock &clock, ZLMrescodee *trm)
{
  if (clock.spent()) return ZLM_RES_OK;
  if (int32_t r = ZLM_putdouparam(t, ZLM_DPAR_OPTIMIZER_MAX_TIME, clock.left())) return r;
  return ZLM_optimizetrm(t, trm);
}

// Whether the child's last solve left the relaxation without an answer
// that another solve may give: it ended regularly, stalled or ran into
// numerical trouble, without an optimal solution or a certificate (a ray
// that bends the objective is none).
bool unanswered(ZLMtask_t t, ZLMrescodee trm)
{
  if (trm != ZLM_RES_OK && trm != ZLM_RES_TRM_STALL && trm != ZLM_RES_TRM_NUMERICAL_PROBLEM)
    return false;
  ZLMint32t solsta = ZLM_SOL_STA_UNKNOWN;
  ZLMbooleant defined = 0;
  return ZLM_solutiondef(t, ZLM_SOL_ITR, &defined) != ZLM_RES_OK || !defined ||
         ZLM_getsolsta(t, ZLM_SOL_ITR, &solsta) != ZLM_RES_OK ||
         (solsta != ZLM_SOL_STA_OPTIMAL && solsta != ZLM_SOL_STA_PRIM_INFEAS_CER &&
          (solsta != ZLM_SOL_STA_DUAL_INFEAS_CER || curvedray(t)));
}

// A quadratic relaxation left without an answer is solved again with the
// quadratic tolerances a hundred times tighter, and once more ten thousand
// times tighter (no tighter than 1e-14): an answer that meets them meets
// the tolerances as they were. Mapped back from the conic form, a run that
// its conic form calls converged can miss the dual tolerance on the
// quadratic problem, by about the square root of its complementarity
// (DTOC3 with twelve integers: bound duals of the wrong sign by 3e-6 at a
// gap of 2e-9, a quarter of its nodes unknown and the search unable to
// close a gap of 2e-4); so the dual gains a tenth of the factor, and the
// node x2 >= -1, x3 <= -2 of DTOC3 needs the second step.
int32_t retrytighter(ZLMtask_t t, const childclock &clock, ZLMrescodee *trm)
{
  constexpr int32_t tolerances[3] = {ZLM_DPAR_INTPNT_QO_TOL_PFEAS, ZLM_DPAR_INTPNT_QO_TOL_DFEAS,
                                     ZLM_DPAR_INTPNT_QO_TOL_REL_GAP};
  double saved[3] = {0.0, 0.0, 0.0};
  for (int32_t k = 0; k < 3; ++k)
    if (int32_t r = ZLM_getdouparam(t, tolerances[k], &saved[k])) return r;
  int32_t r = ZLM_RES_OK;
  for (const double factor : {1e-2, 1e-4}) {
    if (r != ZLM_RES_OK || clock.spent() || !unanswered(t, *trm)) break;
    for (int32_t k = 0; k < 3 && r == ZLM_RES_OK; ++k)
      r = ZLM_putdouparam(t, tolerances[k], std::max(1e-14, std::min(saved[k], factor * saved[k])));
    if (r == ZLM_RES_OK) r = rerun(t, clock, trm);
  }
  for (int32_t k = 0; k < 3; ++k)
    if (int32_t back = ZLM_putdouparam(t, tolerances[k], saved[k]); r == ZLM_RES_OK) r = back;
  return r;
}

// A conic relaxation whose answer the child could not call optimal, nor a
// certificate, is solved once more with presolve the other way round. The
// answer that the presolved form gives may miss the tolerances on the
// child's own problem (DUAL1 with a binary fixed at 0 drifts on its
// presolved form and ends unknown, while the problem as it stands solves in
// 18 iterations). Without presolve the interior point works on every
// variable the node fixes and on every row they empty, so that a node whose
// continuous part has no interior point, or whose fixed products leave rows
// without slack, stalls or reports an ill-posed or doubtful certificate
// (QAFIRO with twelve integers and presolve off: every node with its
// integers fixed; DUAL2 with twelve binaries: the node of the optimum),
// while its presolved form solves at once. A node left without an answer
// ends the search on a numerical problem.
int32_t retryotherpresolve(ZLMtask_t t, const childclock &clock, ZLMrescodee *trm)
{
  if (clock.spent() || !unanswered(t, *trm)) return ZLM_RES_OK;
  ZLMint32t presolve = ZLM_PRESOLVE_MODE_OFF;
  if (int32_t r = ZLM_getintparam(t, ZLM_IPAR_PRESOLVE_USE, &presolve)) return r;
  const ZLMint32t other =
      presolve == ZLM_PRESOLVE_MODE_OFF ? ZLM_PRESOLVE_MODE_ON : ZLM_PRESOLVE_MODE_OFF;
  if (int32_t r = ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, other)) return r;
  const int32_t r = rerun(t, clock, trm);
  const int32_t back = ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, presolve);
  return r != ZLM_RES_OK ? r : back;
}

// A conic relaxation that neither presolve setting answers is solved in the
// other form as well, the dual one when the child chose its form or solved
// the primal (and the primal after the dual), first with presolve as it
// stands and then the other way round. A continuous part without an
// interior can leave one form with ill-posed certificates on both presolve
// settings while the other gives an answer, or at least multipliers that
// bound the node (conicbound): x2 in [0, 1] fixed at 0 in a rotated
// quadratic and two dual power cones answers in its primal form with
// certificates of primal ill-posedness, and stalls without presolve in the
// dual form within 2e-7 of its optimum.
int32_t retryotherform(ZLMtask_t t, const childclock &clock, ZLMrescodee *trm, bool refused)
{
  if (clock.spent() || !(refused || unanswered(t, *trm))) return ZLM_RES_OK;
  ZLMint32t form = ZLM_SOLVE_FREE;
  if (int32_t r = ZLM_getintparam(t, ZLM_IPAR_SOLVE_FORM, &form)) return r;
  const ZLMint32t other = form == ZLM_SOLVE_DUAL ? ZLM_SOLVE_PRIMAL : ZLM_SOLVE_DUAL;
  if (int32_t r = ZLM_putintparam(t, ZLM_IPAR_SOLVE_FORM, other)) return r;
  int32_t r = rerun(t, clock, trm);
  if (r == ZLM_RES_OK) r = retryotherpresolve(t, clock, trm);
  const int32_t back = ZLM_putintparam(t, ZLM_IPAR_SOLVE_FORM, form);
  return r != ZLM_RES_OK ? r : back;
}

// Whether the child's answer is a conic certificate of infeasibility that
// does not prove the node infeasible (certificateproves).
int32_t conicmarginfails(ZLMI_relax *rx, bool *fails)
{
  *fails = false;
  ZLMint32t solsta = ZLM_SOL_STA_UNKNOWN;
  if (!rx->prob->conic || ZLM_getsolsta(rx->child, ZLM_SOL_ITR, &solsta) != ZLM_RES_OK ||
      solsta != ZLM_SOL_STA_PRIM_INFEAS_CER)
    return ZLMI_RES_OK;
  bool proves = false;
  if (int32_t r = certificateproves(rx, &proves)) return r;
  *fails = !proves;
  return ZLMI_RES_OK;
}

// A conic relaxation that neither presolve setting answers, or whose
// certificate of infeasibility does not prove the node infeasible, is
// solved once more with every continuous variable that is not pinned on the
// bounds of the problem instead of those of the node. The node's continuous
// bounds come from propagation, loosened by a relative 1e-9: implied by the
// rest, they add nothing to the relaxation, but they leave the interior
// point faces a few 1e-9 from the optimum, and on such a form it stalls
// (NQL30: the root bounds 1043 free variables through the rows and all
// members of the 900 cones; the first solve stalls after 11 iterations with
// its primal infeasibility growing, the second ends at once, while without
// those bounds the child is optimal in 16 iterations). Propagation through a
// cone can also give a member a bound far beyond the problem's scale (3.1e16
// for a member of a rotated cone whose others it bounded at 9.2), and a
// certificate with a margin of 1 then proves nothing beside its residuals of
// 1e-15; on the problem's bounds the same node has one with a margin of 0.47
// at a scale of 9.2. The loosened problem holds the node's: its certificate
// of infeasibility holds for the node, its optimum is the node's only when
// it meets the node's bounds (withinnode), and a ray that may leave them
// proves nothing.
int32_t retryloosened(ZLMI_relax *rx, const childclock &clock, ZLMrescodee *trm, bool *loosened)
{
  *loosened = false;
  ZLMtask_t t = rx->child;
  bool fails = false;
  if (!clock.spent() && !unanswered(t, *trm) && conicmarginfails(rx, &fails) != ZLMI_RES_OK)
    return ZLM_RES_ERR_SPACE;
  if (clock.spent() || !(unanswered(t, *trm) || fails)) return ZLM_RES_OK;
  const ZLMI_prob &p = *rx->prob;
  decltype(rx->bk) bk;
  std::vector<double> bl, bu;
  std::vector<char> pinned;
  try {
    bk.assign(rx->bk.begin(), rx->bk.end());
    bl.assign(rx->bl.begin(), rx->bl.end());
    bu.assign(rx->bu.begin(), rx->bu.end());
    pinned.assign(p.numvar, 0);
  } catch (const std::bad_alloc &) {
    return ZLM_RES_ERR_SPACE;
  }
  for (const int32_t j : rx->pinned) pinned[j] = 1;
  bool changed = false;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (p.isint[j] || pinned[j] || (bl[j] == p.lb[j] && bu[j] == p.ub[j])) continue;
    taskbound(p.lb[j], p.ub[j], &bk[j], &bl[j], &bu[j]);
    changed = true;
  }
  if (!changed) return ZLM_RES_OK;
  if (int32_t r = ZLM_putvarboundslice(t, 0, p.numvar, bk.data(), bl.data(), bu.data())) return r;
  *loosened = true;
  return rerun(t, clock, trm);
}

// Whether x meets the node's bounds (those the child was first given) to
// the feasibility tolerance, relative to the bound's size.
bool withinnode(const ZLMI_relax *rx, const std::vector<double> &x)
{
  for (int32_t j = 0; j < rx->prob->numvar; ++j) {
    const double l = rx->bl[j], u = rx->bu[j];
    if (x[j] < l - rx->feastol * std::max(1.0, std::fabs(l)) ||
        x[j] > u + rx->feastol * std::max(1.0, std::fabs(u)))
      return false;
  }
  return true;
}

// The smallest value of r d + h d^2 / 2 on lo <= d <= hi (either side
// possibly infinite); -inf when it has none.
double minquad1(double r, double h, double lo, double hi)
{
  if (h > 0.0) {
    const double d = std::clamp(-r / h, lo, hi);
    return r * d + 0.5 * h * d * d;
  }
  if ((lo == -inf && (h < 0.0 || r > 0.0)) || (hi == inf && (h < 0.0 || r < 0.0))) return -inf;
  double v = inf;
  if (lo > -inf) v = std::min(v, r * lo + 0.5 * h * lo * lo);
  if (hi < inf) v = std::min(v, r * hi + 0.5 * h * hi * hi);
  return v == inf ? 0.0 : v;
}

// A sparse symmetric matrix given by its lower triangle (the task's form
// of quadratic terms): adds w x'Qx / 2 to *val, w Qx to grad and w Q to
// the diagonal diag and to the absolute off-diagonal row sums off.
struct lowertri {
  std::vector<ZLMint32t> i, j;
  std::vector<double> v;
};

void addquad(const lowertri &q, double w, const std::vector<double> &x, double *val,
             std::vector<double> *grad, std::vector<double> *diag, std::vector<double> *off)
{
  if (w == 0.0) return;
  for (size_t k = 0; k < q.v.size(); ++k) {
    const int32_t a = q.i[k], b = q.j[k];
    const double e = w * q.v[k];
    if (a == b) {
      *val += 0.5 * e * x[a] * x[a];
      (*grad)[a] += e * x[a];
      (*diag)[a] += e;
    } else {
      *val += e * x[a] * x[b];
      (*grad)[a] += e * x[b];
      (*grad)[b] += e * x[a];
      (*off)[a] += std::fabs(e);
      (*off)[b] += std::fabs(e);
    }
  }
}

// A multiplier w of a child's answer that enters a weak-duality bound: of
// the right sign s w >= 0 (the child minimizes s f) on a finite side of
// the bound key bk, none elsewhere.
double sidemultiplier(double w, ZLMint32t bk, bool lower, double s)
{
  const bool finite = lower ? (bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX)
                            : (bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX);
  return finite && std::isfinite(w) ? std::max(0.0, s * w) : 0.0;
}

// The rows' sides of a child and the multipliers of its answer on them.
struct rowsides {
  std::vector<double> wl, wu, lc, uc;
  std::vector<ZLMint32t> bk;
};

// Whether the m rows' sides and multipliers of the child t were read.
bool readrowsides(ZLMtask_t t, ZLMint32t m, double s, rowsides *r)
{
  const auto um = static_cast<size_t>(m);
  std::vector<double> slc(um), suc(um);
  std::vector<ZLMint32t> bkc(um);
  r->lc.assign(um, 0.0);
  r->uc.assign(um, 0.0);
  r->wl.assign(um, 0.0);
  r->wu.assign(um, 0.0);
  if (m == 0) return true;
  if (ZLM_getslc(t, ZLM_SOL_ITR, slc.data()) != ZLM_RES_OK ||
      ZLM_getsuc(t, ZLM_SOL_ITR, suc.data()) != ZLM_RES_OK ||
      ZLM_getconboundslice(t, 0, m, bkc.data(), r->lc.data(), r->uc.data()) != ZLM_RES_OK)
    return false;
  for (size_t i = 0; i < um; ++i) {
    r->wl[i] = sidemultiplier(slc[i], bkc[i], true, s);
    r->wu[i] = sidemultiplier(suc[i], bkc[i], false, s);
  }
  r->bk = std::move(bkc);
  return true;
}

// The Lagrangian bound of an answer of a child with quadratic terms. With
// the answer's multipliers, their signs enforced and those of infinite
// sides dropped, the Lagrangian L is a quadratic function below the
// objective on every feasible point, and
//   L(x) = L(xs) + r'(x - xs) + (x - xs)'H(x - xs) / 2
// at the answer's point xs, with r the gradient (the dual residual) and H
// the Hessian there. Two bounds of L on the box of the variables follow,
// each a sum of one-variable minimizations, and the larger is taken. H is
// positive semidefinite on every problem the optimizer takes (a convex
// objective and convex rows, the multipliers' signs enforced), so that
// L(x) >= L(xs) + r'(x - xs): an optimal answer's bound then loses only
// what its small residual can move over the box. An answer called optimal
// can still report objectives above the optimum (a node of DUAL1 with its
// twelve integers, without presolve: both 3.5e-6 above it, with
// violations of 6e-9 on 2e3-sized duals), and its bound is the smaller of
// its own and this one. The second bound takes the diagonal of H less the
// absolute off-diagonal row sums below its quadratic form: it holds
// whatever the quality of the answer, and is tight when the residual is
// small next to the curvature. A node whose feasible set has no interior
// may have no multipliers at all (min x + y on x^2 + y^2 <= 1, x <= -1 has
// the single point (-1, 0)): its answer stalls with multipliers that grow
// without end and a residual that does not vanish, and this bound comes
// within 1e-5 of the optimum where its parent's was 40% off. No bound for
// children with cones or semidefinite variables: *out is -inf then.
int32_t lagrangebound(ZLMI_relax *rx, double *out)
{
  *out = -inf;
  ZLMtask_t t = rx->child;
  ZLMint32t n = 0, m = 0, numcone = 0, numbarvar = 0, sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
  ZLMint64t numacc = 0;
  if (ZLM_getnumvar(t, &n) != ZLM_RES_OK || ZLM_getnumcon(t, &m) != ZLM_RES_OK ||
      ZLM_getnumcone(t, &numcone) != ZLM_RES_OK || ZLM_getnumacc(t, &numacc) != ZLM_RES_OK ||
      ZLM_getnumbarvar(t, &numbarvar) != ZLM_RES_OK || ZLM_getobjsense(t, &sense) != ZLM_RES_OK)
    return ZLMI_RES_OK;
  if (numcone > 0 || numacc > 0 || numbarvar > 0 || n == 0) return ZLMI_RES_OK;
  // The child minimizes s f(x); a maximizing answer's multipliers are
  // nonpositive.
  const double s = sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  try {
    const size_t un = static_cast<size_t>(n);
    std::vector<double> x(un), c(un), lx(un), ux(un), slx(un), sux(un);
    std::vector<ZLMint32t> bkx(un);
    double cfix = 0.0;
    rowsides rows;
    if (ZLM_getxx(t, ZLM_SOL_ITR, x.data()) != ZLM_RES_OK ||
        ZLM_getslx(t, ZLM_SOL_ITR, slx.data()) != ZLM_RES_OK ||
        ZLM_getsux(t, ZLM_SOL_ITR, sux.data()) != ZLM_RES_OK ||
        ZLM_getc(t, c.data()) != ZLM_RES_OK || ZLM_getcfix(t, &cfix) != ZLM_RES_OK ||
        ZLM_getvarboundslice(t, 0, n, bkx.data(), lx.data(), ux.data()) != ZLM_RES_OK ||
        !readrowsides(t, m, s, &rows))
      return ZLMI_RES_OK;
    const std::vector<double> &lc = rows.lc, &uc = rows.uc;
    auto side = [s](double w, ZLMint32t bk, bool lower) { return sidemultiplier(w, bk, lower, s); };
    auto lowside = [](ZLMint32t bk, double l) {
      return bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX ? l : -inf;
    };
    auto upside = [](ZLMint32t bk, double u) {
      return bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX ? u : inf;
    };
    std::vector<double> grad(un, 0.0), diag(un, 0.0), off(un, 0.0);
    double val = 0.0, scale = 0.0;
    lowertri q;
    auto readq = [&](int32_t k) {
      ZLMint32t nz = 0;
      if ((k < 0 ? ZLM_getnumqobjnz(t, &nz) : ZLM_getnumqconknz(t, k, &nz)) != ZLM_RES_OK)
        return false;
      q.i.resize(static_cast<size_t>(nz));
      q.j.resize(static_cast<size_t>(nz));
      q.v.resize(static_cast<size_t>(nz));
      ZLMint32t got = 0;
      if (nz == 0) return true;
      return (k < 0 ? ZLM_getqobj(t, nz, &got, q.i.data(), q.j.data(), q.v.data())
                    : ZLM_getqconk(t, k, nz, &got, q.i.data(), q.j.data(), q.v.data())) ==
                 ZLM_RES_OK &&
             got == nz;
    };
    // The objective s (c'x + x'Q0x/2 + cfix).
    val = s * cfix;
    for (size_t j = 0; j < un; ++j) {
      val += s * c[j] * x[j];
      grad[j] += s * c[j];
    }
    if (!readq(-1)) return ZLMI_RES_OK;
    addquad(q, s, x, &val, &grad, &diag, &off);
    // Less wl (g(x) - l) + wu (u - g(x)) per row, g(x) = a'x + x'Qx/2.
    std::vector<ZLMint32t> sub;
    std::vector<double> a;
    for (int32_t i = 0; i < m; ++i) {
      const double wl = rows.wl[i], wu = rows.wu[i];
      if (wl == 0.0 && wu == 0.0) continue;
      const double w = wl - wu;
      ZLMint32t nz = 0;
      if (ZLM_getarownumnz(t, i, &nz) != ZLM_RES_OK) return ZLMI_RES_OK;
      sub.resize(static_cast<size_t>(nz));
      a.resize(static_cast<size_t>(nz));
      if (nz > 0 && ZLM_getarow(t, i, &nz, sub.data(), a.data()) != ZLM_RES_OK) return ZLMI_RES_OK;
      double g = 0.0, quad = 0.0;
      for (ZLMint32t k = 0; k < nz; ++k) {
        g += a[k] * x[sub[k]];
        grad[sub[k]] -= w * a[k];
      }
      if (!readq(i)) return ZLMI_RES_OK;
      addquad(q, -w, x, &quad, &grad, &diag, &off);
      // quad holds -w x'Qx/2.
      val += -w * g + quad;
      if (wl > 0.0) val += wl * lc[i];
      if (wu > 0.0) val -= wu * uc[i];
      scale += std::fabs(w * g) + std::fabs(quad) + wl * std::fabs(lc[i]) + wu * std::fabs(uc[i]);
    }
    // Less vl (x - lx) + vu (ux - x) per variable, and the box.
    double bound = val, curved = 0.0, linear = 0.0;
    for (size_t j = 0; j < un; ++j) {
      const double vl = side(slx[j], bkx[j], true), vu = side(sux[j], bkx[j], false);
      const double lo = lowside(bkx[j], lx[j]), hi = upside(bkx[j], ux[j]);
      bound -= (vl > 0.0 ? vl * (x[j] - lo) : 0.0) + (vu > 0.0 ? vu * (hi - x[j]) : 0.0);
      scale += (vl > 0.0 ? vl * std::fabs(x[j] - lo) : 0.0) +
               (vu > 0.0 ? vu * std::fabs(hi - x[j]) : 0.0);
      const double r = grad[j] - vl + vu;
      const double part = minquad1(r, diag[j] - off[j], lo - x[j], hi - x[j]);
      const double flat = minquad1(r, 0.0, lo - x[j], hi - x[j]);
      curved += part;
      linear += flat;
      scale += std::max(std::fabs(part), std::fabs(flat));
    }
    bound += std::max(curved, linear);
    scale += std::fabs(val);
    // Rounding of the sums above.
    bound -= 1e-12 * (1.0 + scale) * static_cast<double>(n + m + 1);
    if (std::isfinite(bound)) *out = bound;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

// The cone of the dual of an affine conic row's domain, for measuring how
// far its multipliers are from it (ZLMI_cone_distance): the quadratic
// cones are their own duals, the exponential and power cones trade primal
// for dual (a power cone of two weighted members keeps its share a).
// false for the linear domains (dualdistance measures them) and for the
// domains without a measured cone (geometric mean, semidefinite, power
// cones of other shapes).
bool dualcone(ZLMtask_t t, int64_t dom, int32_t type, int64_t n, ZLMI_probcone *cone)
{
  cone->members.resize(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) cone->members[static_cast<size_t>(k)] = static_cast<int32_t>(k);
  cone->params.clear();
  switch (type) {
  case ZLM_DOMAIN_QUADRATIC_CONE: cone->type = ZLMI_PROBCONE_QUAD; return true;
  case ZLM_DOMAIN_RQUADRATIC_CONE: cone->type = ZLMI_PROBCONE_ROTATED_QUAD; return true;
  case ZLM_DOMAIN_PRIMAL_EXP_CONE: cone->type = ZLMI_PROBCONE_DUAL_EXP; return n == 3;
  case ZLM_DOMAIN_DUAL_EXP_CONE: cone->type = ZLMI_PROBCONE_PRIMAL_EXP; return n == 3;
  case ZLM_DOMAIN_PRIMAL_POWER_CONE:
  case ZLM_DOMAIN_DUAL_POWER_CONE: {
    int64_t size = 0, nleft = 0;
    double alpha[2] = {0.0, 0.0};
    if (ZLM_getpowerdomaininfo(t, dom, &size, &nleft) != ZLM_RES_OK || nleft != 2 ||
        ZLM_getpowerdomainalpha(t, dom, alpha) != ZLM_RES_OK || !(alpha[0] > 0.0) ||
        !(alpha[1] > 0.0))
      return false;
    cone->type =
        type == ZLM_DOMAIN_PRIMAL_POWER_CONE ? ZLMI_PROBCONE_DUAL_POW : ZLMI_PROBCONE_PRIMAL_POW;
    cone->params.assign(1, alpha[0] / (alpha[0] + alpha[1]));
    return true;
  }
  default: return false;
  }
}

// The type of the dual of a cone of variables (ZLM_CT_*, which the
// model's types follow), -1 for another.
int32_t dualconetype(ZLMint32t ct)
{
  switch (ct) {
  case ZLM_CT_QUAD: return ZLMI_PROBCONE_QUAD;
  case ZLM_CT_RQUAD: return ZLMI_PROBCONE_ROTATED_QUAD;
  case ZLM_CT_PEXP: return ZLMI_PROBCONE_DUAL_EXP;
  case ZLM_CT_DEXP: return ZLMI_PROBCONE_PRIMAL_EXP;
  case ZLM_CT_PPOW: return ZLMI_PROBCONE_DUAL_POW;
  case ZLM_CT_DPOW: return ZLMI_PROBCONE_PRIMAL_POW;
  default: return -1;
  }
}

// A bound on the distance of z (n members, the first nleft of weights a,
// summing to 1, on the left) from the power cone prod z_i^a_i >= |z_rest|,
// z_left >= 0, or with dual set from the dual power cone prod (z_i /
// a_i)^a_i >= |z_rest|: the distance to z' of the left members put at 0
// where negative and the rest shrunk onto the measure G of those, which
// lies in the cone, with G taken 1e-12 short for its rounding. 0 when z
// meets its cone as the projections judge it, in floating point.
double powerdistance(const double *z, int64_t n, int64_t nleft, const std::vector<double> &a,
                     bool dual)
{
  double logg = 0.0, off2 = 0.0, rest2 = 0.0;
  for (int64_t k = 0; k < nleft; ++k) {
    const double v = std::max(z[k], 0.0), w = a[static_cast<size_t>(k)];
    off2 += (z[k] - v) * (z[k] - v);
    logg += w * std::log(dual ? v / w : v);
  }
  for (int64_t k = nleft; k < n; ++k) rest2 += z[k] * z[k];
  const double measure = std::exp(logg), rest = std::sqrt(rest2);
  if (off2 == 0.0 && rest <= measure) return 0.0;
  const double g = measure * (1.0 - 1e-12), f = rest > g ? g / rest : 1.0;
  return std::sqrt(off2 + (1.0 - f) * (1.0 - f) * rest2) * (1.0 + 1e-12);
}

// The weights of a power or geometric mean domain dom of n members, summing
// to 1, and its left members; false for another domain or one not read.
bool powerweights(ZLMtask_t t, int64_t dom, int32_t type, int64_t n, int64_t *nleft,
                  std::vector<double> *a)
{
  if (type == ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE || type == ZLM_DOMAIN_DUAL_GEO_MEAN_CONE) {
    if (n < 2) return false;
    *nleft = n - 1;
    a->assign(static_cast<size_t>(n - 1), 1.0 / static_cast<double>(n - 1));
    return true;
  }
  if (type != ZLM_DOMAIN_PRIMAL_POWER_CONE && type != ZLM_DOMAIN_DUAL_POWER_CONE) return false;
  int64_t size = 0;
  if (ZLM_getpowerdomaininfo(t, dom, &size, nleft) != ZLM_RES_OK || size != n || *nleft < 1 ||
      *nleft > n)
    return false;
  a->resize(static_cast<size_t>(*nleft));
  if (ZLM_getpowerdomainalpha(t, dom, a->data()) != ZLM_RES_OK) return false;
  double sum = 0.0;
  for (const double w : *a) {
    if (!(w > 0.0) || !std::isfinite(w)) return false;
    sum += w;
  }
  for (double &w : *a) w /= sum;
  return true;
}

// The distance of the multipliers z of an affine conic row to the dual of
// its domain; false when it is not measured. The power cones of other than
// two left members and the geometric mean cones, which no projection
// measures, are bounded by powerdistance: the dual of a primal power (or
// geometric mean) cone is the dual power cone of its weights, and the
// other way round.
bool dualdistance(ZLMtask_t t, int64_t dom, const double *z, int64_t n, double *distance)
{
  ZLMint32t type = 0;
  if (ZLM_getdomaintype(t, dom, &type) != ZLM_RES_OK) return false;
  double d2 = 0.0;
  switch (type) {
  case ZLM_DOMAIN_RZERO: *distance = 0.0; return true;
  case ZLM_DOMAIN_R:
  case ZLM_DOMAIN_RPLUS:
  case ZLM_DOMAIN_RMINUS:
    for (int64_t k = 0; k < n; ++k) {
      const double v = type == ZLM_DOMAIN_R       ? z[k]
                       : type == ZLM_DOMAIN_RPLUS ? std::min(z[k], 0.0)
                                                  : std::max(z[k], 0.0);
      d2 += v * v;
    }
    *distance = std::sqrt(d2);
    return std::isfinite(*distance);
  default: break;
  }
  int64_t nleft = 0;
  std::vector<double> a;
  if (powerweights(t, dom, type, n, &nleft, &a) &&
      (nleft != 2 || type == ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE ||
       type == ZLM_DOMAIN_DUAL_GEO_MEAN_CONE)) {
    *distance = powerdistance(
        z, n, nleft, a,
        type == ZLM_DOMAIN_PRIMAL_POWER_CONE || type == ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE);
    return std::isfinite(*distance);
  }
  ZLMI_probcone cone;
  return dualcone(t, dom, type, n, &cone) && ZLMI_cone_distance(cone, z, distance, t->math) == 0 &&
         std::isfinite(*distance);
}

// The largest of |f'x + g| over the box lx, ux; inf when a term is
// unbounded there.
double largestabs(const std::vector<std::pair<int32_t, double>> &f, double g,
                  const std::vector<double> &lx, const std::vector<double> &ux)
{
  double lo = g, hi = g;
  for (const auto &[j, a] : f) {
    const auto q = static_cast<size_t>(j);
    lo += a > 0.0 ? a * lx[q] : a * ux[q];
    hi += a > 0.0 ? a * ux[q] : a * lx[q];
  }
  return std::max(std::fabs(lo), std::fabs(hi));
}

// The smallest rho x over rho in [r - e, r + e] and x in [lo, hi] (either
// side possibly infinite): -inf when some rho of the range lowers x
// without end. A column without end whose r lies within the rounding e of
// its own terms counts as one of r = 0 on that side: no floating-point
// certificate meets its rows more exactly.
double boxmin(double r, double e, double lo, double hi)
{
  if (std::fabs(r) <= e && !(std::isfinite(lo) && std::isfinite(hi)))
    return -(std::fabs(r) + e) * std::max(std::isfinite(lo) ? std::fabs(lo) : 0.0,
                                          std::isfinite(hi) ? std::fabs(hi) : 0.0);
  double v = inf;
  for (const double rho : {r - e, r + e}) {
    if (rho == 0.0)
      v = std::min(v, 0.0);
    else
      v = std::min(v, rho * (rho > 0.0 ? lo : hi));
  }
  return v;
}

// What a weak-duality value of a conic child reads: its box, its rows with
// their multipliers, its conic rows (each member f'x + g - b) with their
// duals z and its cones of variables with their duals snx.
struct dualdata {
  std::vector<double> c, lx, ux;
  double cfix = 0.0;
  rowsides rows;
  // The terms of the rows read (those with a multiplier, or all of them).
  std::vector<std::vector<std::pair<int32_t, double>>> rowterms;
  struct conicrow {
    int64_t dom = 0;
    size_t at = 0;  // the position of its first member in z
    std::vector<ZLMI_accmember> members;
  };
  std::vector<conicrow> conicrows;
  std::vector<double> z;
  std::vector<ZLMI_probcone> cones;  // the dual cones (type -1: a zero cone)
  std::vector<double> snx;
};

// Reads the terms of row i of the child into d.
bool readrowterms(ZLMtask_t t, size_t i, dualdata *d)
{
  ZLMint32t nz = 0;
  if (ZLM_getarownumnz(t, static_cast<ZLMint32t>(i), &nz) != ZLM_RES_OK) return false;
  std::vector<ZLMint32t> sub(static_cast<size_t>(nz));
  std::vector<double> a(static_cast<size_t>(nz));
  if (nz > 0 && ZLM_getarow(t, static_cast<ZLMint32t>(i), &nz, sub.data(), a.data()) != ZLM_RES_OK)
    return false;
  auto &terms = d->rowterms[i];
  terms.clear();
  for (ZLMint32t k = 0; k < nz; ++k) terms.emplace_back(sub[k], a[k]);
  return true;
}

// The members of ACC k of t; false when they are not read.
bool readaccmembers(ZLMtask_t t, ZLMint64t k, std::vector<ZLMI_accmember> *members)
{
  ZLMint64t dim = 0;
  if (ZLM_getaccn(t, k, &dim) != ZLM_RES_OK) return false;
  const auto ud = static_cast<size_t>(dim);
  std::vector<int64_t> afes(ud);
  std::vector<double> b(ud), val;
  std::vector<ZLMint32t> col;
  if (dim > 0 && (ZLM_getaccafeidxlist(t, k, afes.data()) != ZLM_RES_OK ||
                  ZLM_getaccb(t, k, b.data()) != ZLM_RES_OK))
    return false;
  members->assign(ud, {});
  for (size_t q = 0; q < ud; ++q) {
    ZLMint32t nz = 0;
    double g = 0.0;
    if (ZLM_getafefrownumnz(t, afes[q], &nz) != ZLM_RES_OK ||
        ZLM_getafeg(t, afes[q], &g) != ZLM_RES_OK)
      return false;
    col.resize(static_cast<size_t>(nz));
    val.resize(static_cast<size_t>(nz));
    if (nz > 0 && ZLM_getafefrow(t, afes[q], &nz, col.data(), val.data()) != ZLM_RES_OK)
      return false;
    ZLMI_accmember &mem = (*members)[q];
    mem.g = g - b[q];
    mem.size = std::fabs(g) + std::fabs(b[q]);
    for (ZLMint32t e = 0; e < nz; ++e) mem.f.emplace_back(col[e], val[e]);
  }
  return true;
}

// Reads what weakdualvalue needs of the child t; false when something is
// not read or a domain's dual is not measured.
bool readdualdata(ZLMtask_t t, bool homogeneous, ZLMint32t n, ZLMint32t m, ZLMint32t numcone,
                  ZLMint64t numacc, dualdata *d)
{
  const auto un = static_cast<size_t>(n), um = static_cast<size_t>(m);
  std::vector<ZLMint32t> bkx(un);
  d->c.assign(un, 0.0);
  d->lx.resize(un);
  d->ux.resize(un);
  if ((!homogeneous &&
       (ZLM_getc(t, d->c.data()) != ZLM_RES_OK || ZLM_getcfix(t, &d->cfix) != ZLM_RES_OK)) ||
      ZLM_getvarboundslice(t, 0, n, bkx.data(), d->lx.data(), d->ux.data()) != ZLM_RES_OK ||
      !readrowsides(t, m, 1.0, &d->rows))
    return false;
  for (size_t j = 0; j < un; ++j) {
    if (bkx[j] == ZLM_BK_FR || bkx[j] == ZLM_BK_UP) d->lx[j] = -inf;
    if (bkx[j] == ZLM_BK_FR || bkx[j] == ZLM_BK_LO) d->ux[j] = inf;
  }
  d->rowterms.assign(um, {});
  for (size_t i = 0; i < um; ++i)
    if ((d->rows.wl[i] != 0.0 || d->rows.wu[i] != 0.0) && !readrowterms(t, i, d)) return false;
  ZLMint64t total = 0;
  if (ZLM_getaccntot(t, &total) != ZLM_RES_OK) return false;
  d->z.assign(static_cast<size_t>(total), 0.0);
  if (total > 0 && ZLM_getaccdotys(t, ZLM_SOL_ITR, d->z.data()) != ZLM_RES_OK) return false;
  size_t at = 0;
  d->conicrows.resize(static_cast<size_t>(numacc));
  for (ZLMint64t k = 0; k < numacc; ++k) {
    auto &row = d->conicrows[static_cast<size_t>(k)];
    if (ZLM_getaccdomain(t, k, &row.dom) != ZLM_RES_OK || !readaccmembers(t, k, &row.members))
      return false;
    const size_t ud = row.members.size();
    double distance = 0.0;
    if (!dualdistance(t, row.dom, d->z.data() + at, static_cast<int64_t>(ud), &distance))
      return false;
    row.at = at;
    at += ud;
  }
  if (numcone > 0) {
    d->snx.assign(un, 0.0);
    if (ZLM_getsnx(t, ZLM_SOL_ITR, d->snx.data()) != ZLM_RES_OK) return false;
    d->cones.resize(static_cast<size_t>(numcone));
    for (ZLMint32t k = 0; k < numcone; ++k) {
      auto &cone = d->cones[static_cast<size_t>(k)];
      ZLMint32t ct = 0, nummem = 0;
      double par = 0.0;
      if (ZLM_getconeinfo(t, k, &ct, &par, &nummem) != ZLM_RES_OK) return false;
      cone.members.resize(static_cast<size_t>(nummem));
      if (ZLM_getcone(t, k, &ct, &par, &nummem, cone.members.data()) != ZLM_RES_OK) return false;
      cone.type = ct == ZLM_CT_ZERO ? -1 : dualconetype(ct);
      cone.params.assign(1, par);
      if (ct != ZLM_CT_ZERO && cone.type < 0) return false;
    }
  }
  return true;
}

// The weak-duality value of the multipliers in d (weakdualvalue), with the
// reduced costs r, the sizes of their terms and their counts, and a flag
// per conic row, then per cone of variables, whose duals miss their dual
// cone where the box lets its members grow without end; false when a
// distance to a dual cone is not measured.
bool dualvalue(ZLMtask_t t, const dualdata &d, std::vector<double> *r, std::vector<double> *mag,
               std::vector<int32_t> *terms, std::vector<char> *endlesscones, double *out)
{
  endlesscones->assign(d.conicrows.size() + d.cones.size(), 0);
  size_t cone = 0;
  const size_t un = d.c.size();
  r->assign(d.c.begin(), d.c.end());
  mag->resize(un);
  terms->assign(un, 0);
  for (size_t j = 0; j < un; ++j) (*mag)[j] = std::fabs(d.c[j]);
  const auto addterm = [&](int32_t j, double v) {
    const auto q = static_cast<size_t>(j);
    (*r)[q] -= v;
    (*mag)[q] += std::fabs(v);
    ++(*terms)[q];
  };
  double val = d.cfix, scale = std::fabs(d.cfix), loss = 0.0;
  const rowsides &rows = d.rows;
  for (size_t i = 0; i < rows.wl.size(); ++i) {
    const double wl = rows.wl[i], wu = rows.wu[i];
    if (wl == 0.0 && wu == 0.0) continue;
    for (const auto &[j, a] : d.rowterms[i]) addterm(j, (wl - wu) * a);
    val += (wl > 0.0 ? wl * rows.lc[i] : 0.0) - (wu > 0.0 ? wu * rows.uc[i] : 0.0);
    scale += (wl > 0.0 ? wl * std::fabs(rows.lc[i]) : 0.0) +
             (wu > 0.0 ? wu * std::fabs(rows.uc[i]) : 0.0);
  }
  for (const auto &row : d.conicrows) {
    double distance = 0.0, reach2 = 0.0;
    if (!dualdistance(t, row.dom, d.z.data() + row.at, static_cast<int64_t>(row.members.size()),
                      &distance))
      return false;
    for (size_t q = 0; q < row.members.size(); ++q) {
      const double w = d.z[row.at + q];
      const auto &mem = row.members[q];
      for (const auto &[j, a] : mem.f) addterm(j, w * a);
      val -= w * mem.g;
      scale += std::fabs(w * mem.g);
      if (distance > 0.0) {
        const double reach = largestabs(mem.f, mem.g, d.lx, d.ux);
        reach2 += reach * reach;
      }
    }
    if (distance > 0.0) loss += distance * std::sqrt(reach2);
    (*endlesscones)[cone++] = distance > 0.0 && !(reach2 < inf);
  }
  for (const auto &vars : d.cones) {
    double distance = 0.0, reach2 = 0.0;
    if (vars.type >= 0 && (ZLMI_cone_distance(vars, d.snx.data(), &distance, t->math) != 0 ||
                           !std::isfinite(distance)))
      return false;

    for (const int32_t j : vars.members) {
      const auto q = static_cast<size_t>(j);
      const double reach = std::max(std::fabs(d.lx[q]), std::fabs(d.ux[q]));
      reach2 += reach * reach;
    }
    if (distance > 0.0) loss += distance * std::sqrt(reach2);
    (*endlesscones)[cone++] = distance > 0.0 && !(reach2 < inf);
  }
  if (!d.cones.empty())
    for (size_t j = 0; j < un; ++j) addterm(static_cast<int32_t>(j), d.snx[j]);
  // The box: each reduced cost, within the rounding of its terms, at the
  // end of its column that it prefers.
  for (size_t j = 0; j < un; ++j) {
    const double e = 4.5e-16 * static_cast<double>((*terms)[j] + 2) * (*mag)[j];
    if ((*r)[j] == 0.0 && e == 0.0) continue;
    const double v = boxmin((*r)[j], e, d.lx[j], d.ux[j]);
    val += v;
    scale += std::fabs(v);
  }
  // Rounding of the sums above.
  *out = val - loss -
         1e-12 * (1.0 + scale) * static_cast<double>(un + rows.wl.size() + d.z.size() + 1);
  return true;
}

// Moves the multipliers of d so that each column j of an infinite side
// that its reduced cost r_j leans to (whose box term is -inf) gets
// r_j = 0: through the member of a conic row, the cone of variables or the
// row of j's largest coefficient, a row only where the move keeps its
// multipliers on finite sides, and no cone flagged in zeroed (whose duals
// were set to 0). The distances of the moved duals to their dual cones are
// measured again by the next value: a certificate whose conic duals lie
// inside their cones takes such a move, one whose problem is feasible
// cannot. The rows without a multiplier are read first (t).
bool absorbendless(ZLMtask_t t, const std::vector<double> &r0, const std::vector<double> &mag,
                   const std::vector<int32_t> &terms, const std::vector<char> &zeroed,
                   bool rowsfirst, dualdata *d)
{
  const size_t un = d->c.size();
  std::vector<double> r(r0);
  std::vector<char> endless(un, 0);
  // Whether r_j lowers the box's term of column j without end.
  const auto unbounded = [&](size_t j) {
    const double e = 4.5e-16 * static_cast<double>(terms[j] + 2) * mag[j];
    return (r[j] != 0.0 || e != 0.0) && boxmin(r[j], e, d->lx[j], d->ux[j]) == -inf;
  };
  bool any = false;
  for (size_t j = 0; j < un; ++j) {
    endless[j] = unbounded(j);
    any = any || endless[j];
  }
  if (!any) return true;
  const size_t um = d->rows.wl.size();
  for (size_t i = 0; i < um; ++i)
    if (d->rows.wl[i] == 0.0 && d->rows.wu[i] == 0.0 && !readrowterms(t, i, d)) return false;
  // The absorbing entries of each such column: kind 0 a conic row's member
  // (index its place in z), 1 its cone of variables (index the column), 2
  // a row that can take the move; each column takes its cone's dual, or
  // else the entry of its largest coefficient, that no column before it
  // took, so that the moves of two columns do not undo each other. The
  // other columns without end come after them, to the conic duals alone,
  // and move where the moves leave them a residual toward their open side
  // (a head x's r moved through the row y - x = 0 that lifts it onto the
  // member y of its cone).
  struct entry {
    int32_t kind = -1;
    size_t index = 0;
    double coef = 0.0;
  };
  std::vector<std::vector<entry>> offers(un);
  const auto open = [d](size_t j) { return d->lx[j] == -inf || d->ux[j] == inf; };
  const auto offer = [&](size_t j, int32_t kind, size_t index, double coef) {
    if ((endless[j] || (open(j) && kind != 2)) && coef != 0.0)
      offers[j].push_back({kind, index, coef});
  };
  const size_t numrows = d->conicrows.size();
  std::vector<const std::vector<std::pair<int32_t, double>> *> members(d->z.size(), nullptr);
  for (size_t k = 0; k < numrows; ++k) {
    const auto &row = d->conicrows[k];
    for (size_t q = 0; q < row.members.size(); ++q) {
      members[row.at + q] = &row.members[q].f;
      if (zeroed[k]) continue;
      for (const auto &[j, a] : row.members[q].f) offer(static_cast<size_t>(j), 0, row.at + q, a);
    }
  }
  for (size_t k = 0; k < d->cones.size(); ++k)
    for (const int32_t j : d->cones[k].members)
      if (!zeroed[numrows + k]) offer(static_cast<size_t>(j), 1, static_cast<size_t>(j), 1.0);
  for (size_t i = 0; i < um; ++i)
    for (const auto &[j, a] : d->rowterms[i]) offer(static_cast<size_t>(j), 2, i, a);
  const auto lowerside = [d](size_t i) {
    const ZLMint32t bk = d->rows.bk[i];
    return bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX;
  };
  const auto upperside = [d](size_t i) {
    const ZLMint32t bk = d->rows.bk[i];
    return bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX;
  };
  // Whether row i can take w = wl - wu growing by delta on a finite side.
  const auto rowtakes = [&](size_t i, double delta) {
    const double wl = d->rows.wl[i], wu = d->rows.wu[i];
    return delta > 0.0 ? wu >= delta || lowerside(i) : wl >= -delta || upperside(i);
  };
  std::vector<entry> best(un);
  std::set<std::pair<int32_t, size_t>> taken;
  std::vector<size_t> order;
  for (size_t j = 0; j < un; ++j)
    if (endless[j]) order.push_back(j);
  for (size_t j = 0; j < un; ++j)
    if (!endless[j] && !offers[j].empty()) order.push_back(j);
  for (const size_t j : order) {
    // Its cone's own dual first (it moves r_j alone), or the rows first,
    // then by coefficient.
    const int32_t first = rowsfirst ? 2 : 1;
    std::sort(offers[j].begin(), offers[j].end(), [first](const entry &a, const entry &b) {
      return (a.kind == first) != (b.kind == first) ? a.kind == first
                                                    : std::fabs(a.coef) > std::fabs(b.coef);
    });
    for (const entry &o : offers[j]) {
      if (o.kind == 2 && !rowtakes(o.index, r[j] / o.coef)) continue;
      const std::pair<int32_t, size_t> key{o.kind, o.index};
      if (!taken.insert(key).second) continue;
      best[j] = o;
      break;
    }
  }
  // The moves of columns that share a conic row or a row disturb each
  // other: a few sweeps settle them.
  for (int32_t sweep = 0; sweep < 8; ++sweep)
    for (size_t j = 0; j < un; ++j) {
      const entry &b = best[j];
      if (b.kind < 0 || r[j] == 0.0 || (!endless[j] && !unbounded(j))) continue;
      const double delta = r[j] / b.coef;
      if (b.kind == 0) {
        d->z[b.index] += delta;
        for (const auto &[k, a] : *members[b.index]) r[static_cast<size_t>(k)] -= delta * a;
      } else if (b.kind == 1) {
        d->snx[j] += delta;
        r[j] -= delta;
      } else {
        // w = wl - wu grows by delta on a finite side.
        double &wl = d->rows.wl[b.index], &wu = d->rows.wu[b.index];
        if (delta > 0.0 && wu >= delta)
          wu -= delta;
        else if (delta > 0.0 && lowerside(b.index))
          wl += delta;
        else if (delta < 0.0 && wl >= -delta)
          wl += delta;
        else if (delta < 0.0 && upperside(b.index))
          wu -= delta;
        else
          continue;
        for (const auto &[k, a] : d->rowterms[b.index]) r[static_cast<size_t>(k)] -= delta * a;
      }
    }
  return true;
}

// Narrows the child's box lx, ux to the node's bounds, the slivers for the
// variables pinned in them.
void narrowtonode(const ZLMI_relax *rx, std::vector<double> *lx, std::vector<double> *ux)
{
  const auto nodevars = std::min(lx->size(), static_cast<size_t>(rx->prob->numvar));
  for (size_t j = 0; j < nodevars; ++j) {
    (*lx)[j] = std::max((*lx)[j], rx->bl[j]);
    (*ux)[j] = std::min((*ux)[j], rx->bu[j]);
  }
  for (size_t k = 0; k < rx->pinned.size() && k < rx->slivers.size(); ++k) {
    const auto j = static_cast<size_t>(rx->pinned[k]);
    if (j >= nodevars) continue;
    (*lx)[j] = rx->slivers[k].first;
    (*ux)[j] = rx->slivers[k].second;
  }
}

// The weak-duality value of a conic child's multipliers on a box of its
// variables, whatever answer holds them: for the linear rows' duals wl, wu
// (of the right sign on finite sides), the conic rows' duals z and the box,
//   c'x + cfix >= cfix + wl'lc - wu'uc - z'(g - b) + min over the box of r'x,
//   r = c - A'(wl - wu) - F'z,
// for every x of the rows, the box and the cones, as long as each row's z
// lies in the dual of its domain, z'(Fx + g - b) >= 0. A z at distance d
// from that dual cone costs at most d |Fx + g - b| (the closest point of
// the dual cone keeps the inequality), taken at the largest the box
// allows. Each r_j is taken with the rounding of its terms, which on a
// column of large bounds outweighs a small r_j itself. With homogeneous,
// c and cfix count as 0: a value above 0 then proves that no point of the
// box meets the rows and the cones. When it is not finite, the duals of a
// cone that miss it where its members grow without end are set to 0 (the
// portfolio searches' certificates of linear rows, the duals of their
// quadratic cone 1e-17 off it, the head free above), and the multipliers
// are moved to take up what r leaves on columns without end
// (absorbendless): cone_divergingbounds leaves -1.4e-12 on a column
// without upper bound, which its power cone's duals take up. The box is
// the child's, narrowed to the node's bounds when nodebox is set (the
// node's slivers for the variables pinned in them). *out is -inf for a
// maximizing child, one with quadratic terms or semidefinite variables, a
// domain whose dual is not measured, or a value that is not finite;
// *measured tells whether the value was taken (it may then be -inf all the
// same).
int32_t weakdualvalue(ZLMI_relax *rx, bool homogeneous, bool nodebox, double *out, bool *measured)
{
  *out = -inf;
  *measured = false;
  ZLMtask_t t = rx->child;
  ZLMint32t n = 0, m = 0, numcone = 0, numbarvar = 0, qnz = 0, sense = 0;
  ZLMint64t numacc = 0;
  if (ZLM_getnumvar(t, &n) != ZLM_RES_OK || ZLM_getnumcon(t, &m) != ZLM_RES_OK ||
      ZLM_getnumcone(t, &numcone) != ZLM_RES_OK || ZLM_getnumacc(t, &numacc) != ZLM_RES_OK ||
      ZLM_getnumbarvar(t, &numbarvar) != ZLM_RES_OK || ZLM_getnumqobjnz(t, &qnz) != ZLM_RES_OK ||
      ZLM_getobjsense(t, &sense) != ZLM_RES_OK)
    return ZLMI_RES_OK;
  if (numbarvar > 0 || qnz > 0 || n == 0 || sense != ZLM_OBJECTIVE_SENSE_MINIMIZE ||
      rx->prob->quadcon)
    return ZLMI_RES_OK;
  try {
    dualdata d;
    if (!readdualdata(t, homogeneous, n, m, numcone, numacc, &d)) return ZLMI_RES_OK;
    if (nodebox) narrowtonode(rx, &d.lx, &d.ux);
    std::vector<double> r, mag;
    std::vector<int32_t> terms;
    std::vector<char> endless;
    double value = -inf;
    if (!dualvalue(t, d, &r, &mag, &terms, &endless, &value)) return ZLMI_RES_OK;
    if (homogeneous && !std::isfinite(value)) {
      // The duals of a cone that miss it where its members grow without
      // end go first (a certificate of linear rows holds without them).
      bool zero = false;
      const size_t numrows = d.conicrows.size();
      for (size_t k = 0; k < endless.size(); ++k) {
        if (!endless[k]) continue;
        zero = true;
        if (k < numrows) {
          const auto &row = d.conicrows[k];
          std::fill_n(d.z.begin() + static_cast<std::ptrdiff_t>(row.at), row.members.size(), 0.0);
        } else {
          for (const int32_t j : d.cones[k - numrows].members) d.snx[static_cast<size_t>(j)] = 0.0;
        }
      }
      const std::vector<char> zeroed(endless);
      if (zero && !dualvalue(t, d, &r, &mag, &terms, &endless, &value)) return ZLMI_RES_OK;
      // The cones' own duals take the residuals first; where they leave
      // their cones, the rows (the lifted members' equations of
      // fdexp510120's nodes).
      const dualdata kept(d);
      const std::vector<double> rkept(r), magkept(mag);
      const std::vector<int32_t> termskept(terms);
      for (const bool rowsfirst : {false, true}) {
        if (rowsfirst) d = kept;
        if (!absorbendless(t, rkept, magkept, termskept, zeroed, rowsfirst, &d) ||
            !dualvalue(t, d, &r, &mag, &terms, &endless, &value))
          return ZLMI_RES_OK;
        if (std::isfinite(value)) break;
      }
    }
    *measured = true;
    if (std::isfinite(value)) *out = value;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

// A lower bound of a conic child's optimum on the box of its variables
// from whatever multipliers its answer holds, optimal or not
// (weakdualvalue). The answer of an interior point that stalls, or a
// certificate that proves neither infeasibility nor optimality, still
// bounds its node this way: x2 in [0, 1] fixed at 0 in a rotated quadratic
// and two dual power cones has no interior, its primal form answers with
// ill-posed certificates, the dual form without presolve stalls within
// 2e-7 of its optimum -4.376, and the multipliers of that stall bound it at
// -4.38, above the incumbent -6.27. -inf when there is no such bound.
int32_t conicbound(ZLMI_relax *rx, double *out)
{
  bool measured = false;
  return weakdualvalue(rx, false, false, out, &measured);
}

// Whether the child's certificate of primal infeasibility proves that no
// point of the node's box meets the rows and the cones: its weak-duality
// value without the objective (weakdualvalue) is above 0. A certificate of
// dual objective d whose residuals are v rules out the points up to about
// d / v only, and where a column can grow without end it proves nothing,
// however small its residual there: x6 >= exp(3.49 + 1.84 x1 - 45.5 x3 +
// ...) with x6 free above, x3 in [-2, -1], had certificates of d near 1
// with residuals of 5e-14 at its root, and its feasible points lie at
// x6 = 4.9e19 and beyond. A child beyond the reach of that value
// (semidefinite variables, a domain whose dual is not measured) is held to
// its dual objective against its residuals at the largest finite bound
// (conicmarginholds).
int32_t certificateproves(ZLMI_relax *rx, bool *proves)
{
  double value = -inf;
  bool measured = false;
  if (int32_t r = weakdualvalue(rx, true, true, &value, &measured)) return r;
  *proves = measured ? value > 0.0 : conicmarginholds(rx->child);
  return ZLMI_RES_OK;
}

// Lowers the bound of an optimal interior-point answer without a Lagrangian
// bound (a conic child) by ten times the optimizer's relative gap
// tolerance: its objectives hold the optimum only within the tolerances.
// Against the cutoff of an integral objective, one step below a solution
// and within 1e-8 of that step, the bound must not pass the point of the
// step: x5 >= ||(x0, 1, x1, x4)|| over integers with x5 <= 2 has its
// optimum -2 of 6 + 2 x5 - 6 x0 + 5 x1 + x4 on the cone's side, at
// (2, 1, -1, -1), where the answer's bound was -1.99999996, above the
// cutoff -1.99999999 that the solution -1 gave, and the node of the
// optimum was closed. A Lagrangian bound holds whatever the answer's
// accuracy and is taken as it is.
int32_t loosenbound(ZLMI_relax *rx, ZLMI_relaxsol *sol)
{
  const ZLMI_prob &p = *rx->prob;
  const int32_t which = p.conic ? ZLM_DPAR_INTPNT_CO_TOL_REL_GAP : ZLM_DPAR_INTPNT_QO_TOL_REL_GAP;
  double gap = 0.0;
  if (int32_t r = ZLM_getdouparam(rx->child, which, &gap)) return res(r);
  sol->bound -= 10.0 * gap * std::max(1.0, std::fabs(sol->bound));
  return ZLMI_RES_OK;
}

// One solve of the child on the bounds held in rx->bk, bl, bu, its retries
// included, within what is left of the clock: its stop code, its iterations
// added to the answer's, and the answer when the child has one.
int32_t answerchild(ZLMI_relax *rx, const childclock &clock, ZLMI_relaxsol *sol)
{
  const ZLMI_prob &p = *rx->prob;
  ZLMtask_t t = rx->child;
  sol->status = ZLMI_RELAX_UNKNOWN;
  sol->dualbound = false;
  if (int32_t r = ZLM_putvarboundslice(t, 0, p.numvar, rx->bk.data(), rx->bl.data(), rx->bu.data()))
    return res(r);
  if (int32_t r = ZLM_putdouparam(t, ZLM_DPAR_OPTIMIZER_MAX_TIME, clock.left())) return res(r);
  ZLMrescodee trm = ZLM_RES_OK;
  int32_t r = ZLM_optimizetrm(t, &trm);
  if ((p.quadobj || p.quadcon) && r == ZLM_RES_OK) r = retrytighter(t, clock, &trm);
  if (!rx->linear && r == ZLM_RES_OK) r = retryotherpresolve(t, clock, &trm);
  bool loosened = false;
  if (!rx->linear && r == ZLM_RES_OK) r = retryloosened(rx, clock, &trm, &loosened);
  // The other form solves the node's own bounds.
  bool refused = false;
  if (p.conic && !rx->linear && r == ZLM_RES_OK && !clock.spent() && !unanswered(t, trm))
    if (int32_t rr = conicmarginfails(rx, &refused)) return rr;
  if (p.conic && !rx->linear && r == ZLM_RES_OK && !clock.spent() &&
      (refused || unanswered(t, trm))) {
    if (loosened)
      r = ZLM_putvarboundslice(t, 0, p.numvar, rx->bk.data(), rx->bl.data(), rx->bu.data());
    loosened = false;
    if (r == ZLM_RES_OK) r = retryotherform(t, clock, &trm, refused);
  }
  // A run that had no time left for its retries ended on the time limit.
  if (r == ZLM_RES_OK && clock.spent() && unanswered(t, trm)) trm = ZLM_RES_TRM_MAX_TIME;
  sol->stop = trm == ZLM_RES_TRM_NUMERICAL_PROBLEM ? ZLMI_SIMTRM_NUMERICAL_PROBLEM
              : trm == ZLM_RES_TRM_MAX_TIME        ? ZLMI_SIMTRM_MAX_TIME
              : trm == ZLM_RES_TRM_MAX_ITERATIONS  ? ZLMI_SIMTRM_MAX_ITERATIONS
              : trm == ZLM_RES_TRM_OBJECTIVE_RANGE ? 8u
                                                   : 0u;
  int32_t ipiter = 0, primal = 0, dual = 0;
  ZLMI_opti_getintinf18(rx->opti, &ipiter);
  ZLMI_opti_getintinf129(rx->opti, &primal);
  ZLMI_opti_getintinf122(rx->opti, &dual);
  const int64_t simplex = static_cast<int64_t>(primal) + dual;
  sol->simplexiterations += simplex;
  sol->iterations += ipiter + simplex;
  if (r == ZLM_RES_ERR_SPACE) return ZLMI_RES_ERR_SPACE;
  ZLMbooleant defined = 0;
  if (r != ZLM_RES_OK || ZLM_solutiondef(t, ZLM_SOL_ITR, &defined) != ZLM_RES_OK || !defined)
    return ZLMI_RES_OK;
  if (int32_t rr = ZLMI_prob_loadrelaxsol(p, rx->opti, sol)) return rr;
  const int32_t solsta = sol->solsta;
  if (solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
    // A certificate of linear rows is checked as such, also when the
    // objective is quadratic: it leaves the objective out. The interior
    // point's certificate of a node of DUAL2 with twelve binaries (without
    // presolve) had a negative dual objective, and taking it cut off the
    // node of the optimum (0.035) and proved 35.03 optimal.
    // A conic child's certificate also has to prove the node infeasible
    // on the node's box (certificateproves), when the search outer
    // approximates the cones as well: the check of the rows alone weighs
    // the dual objective against the violations without the size of the
    // points they act on.
    bool ok = true, weak = false;
    if (rx->linear || !(p.quadcon || p.conic))
      if (int32_t rr = ZLMI_opti_certificateok(rx->opti, &ok, &weak)) return rr;
    if (ok && p.conic)
      if (int32_t rr = certificateproves(rx, &ok)) return rr;
    if (ok) sol->status = ZLMI_RELAX_INFEAS;
    if (ok && rx->linear)
      if (int32_t rr = readchildcertificate(rx, &sol->y)) return rr;
    // A weak certificate closes a leaf as infeasible with no further check
    // (ZLMI_relaxsol's weakinfeas): it counts only when its multipliers
    // prove on the node's box that no point meets the rows. The child's
    // judgement weighs the dual objective against the violations alone.
    if (weak && !p.nonlinear()) {
      std::vector<double> y;
      if (int32_t rr = readchildcertificate(rx, &y)) return rr;
      if (ZLMI_relax_certificateholds(p, rx->bl.data(), rx->bu.data(), y, {}))
        sol->weakinfeas = true;
    }
  }
  if (solsta == ZLM_SOL_STA_DUAL_INFEAS_CER && !curvedray(t) && !loosened &&
      (p.nonlinear() || p.semidefinite || linearrayholds(rx, sol->x)))
    sol->status = ZLMI_RELAX_UNBOUNDED;
  if (solsta != ZLM_SOL_STA_OPTIMAL || (loosened && !withinnode(rx, sol->x))) {
    // Reduced costs belong to an optimal answer only.
    sol->redcost.clear();
    if (sol->status == ZLMI_RELAX_UNKNOWN && (p.quadobj || p.quadcon || p.conic)) {
      double bound = -inf;
      if (int32_t rr = p.conic ? conicbound(rx, &bound) : lagrangebound(rx, &bound)) return rr;
      if (bound > -inf) {
        sol->dualbound = true;
        sol->bound = bound;
      }
    }
    return ZLMI_RES_OK;
  }
  if (int32_t rr = readsolution(rx, sol)) return rr;
  sol->status = ZLMI_RELAX_OPTIMAL;
  double bound = -inf;
  if (p.quadobj || p.quadcon)
    if (int32_t rr = lagrangebound(rx, &bound)) return rr;
  if (bound > -inf)
    sol->bound = std::min(sol->bound, bound);
  else if (!rx->linear)
    if (int32_t rr = loosenbound(rx, sol)) return rr;
  return ZLMI_RES_OK;
}

// Whether no point of the node's box meets the child's rows and cones with
// an objective at most cutoff: the child is solved once more with that
// objective as a row, and its certificate of infeasibility must prove it
// on the node's box (certificateproves, the row's dual in it). The row
// leaves the child after the solve.
int32_t provesbeyond(ZLMI_relax *rx, const childclock &clock, double cutoff, bool *beyond)
{
  *beyond = false;
  ZLMtask_t t = rx->child;
  ZLMint32t n = 0, m = 0, sense = 0;
  double cfix = 0.0;
  if (int32_t r = ZLM_getnumvar(t, &n)) return res(r);
  if (int32_t r = ZLM_getnumcon(t, &m)) return res(r);
  if (int32_t r = ZLM_getobjsense(t, &sense)) return res(r);
  if (int32_t r = ZLM_getcfix(t, &cfix)) return res(r);
  if (sense != ZLM_OBJECTIVE_SENSE_MINIMIZE || !rx->minimizes) return ZLMI_RES_OK;
  std::vector<double> c, val;
  std::vector<ZLMint32t> sub;
  try {
    c.resize(static_cast<size_t>(n));
    if (int32_t r = ZLM_getc(t, c.data())) return res(r);
    for (ZLMint32t j = 0; j < n; ++j)
      if (c[static_cast<size_t>(j)] != 0.0) {
        sub.push_back(j);
        val.push_back(c[static_cast<size_t>(j)]);
      }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  if (sub.empty()) return ZLMI_RES_OK;
  int32_t r = ZLM_appendcons(t, 1);
  if (r != ZLM_RES_OK) return res(r);
  r = ZLM_putarow(t, m, static_cast<ZLMint32t>(sub.size()), sub.data(), val.data());
  if (r == ZLM_RES_OK) r = ZLM_putconbound(t, m, ZLM_BK_UP, -inf, cutoff - cfix);
  ZLMrescodee trm = ZLM_RES_OK;
  if (r == ZLM_RES_OK) r = rerun(t, clock, &trm);
  ZLMint32t solsta = ZLM_SOL_STA_UNKNOWN;
  ZLMbooleant defined = 0;
  int32_t proved = ZLMI_RES_OK;
  if (r == ZLM_RES_OK && !clock.spent() && trm == ZLM_RES_OK &&
      ZLM_solutiondef(t, ZLM_SOL_ITR, &defined) == ZLM_RES_OK && defined &&
      ZLM_getsolsta(t, ZLM_SOL_ITR, &solsta) == ZLM_RES_OK && solsta == ZLM_SOL_STA_PRIM_INFEAS_CER)
    proved = certificateproves(rx, beyond);
  if (int32_t back = ZLM_removecons(t, 1, &m); r == ZLM_RES_OK) r = back;
  return r != ZLM_RES_OK ? res(r) : proved;
}

// Solves the child with the node's bounds and reads its answer
// (answerchild). A conic node that the answer leaves undecided (no answer,
// a certificate that proves nothing on its box, multipliers whose bound
// stays below the search's cutoff) may still lie wholly beyond the cutoff
// (provesbeyond): the answer then stops at the cutoff. The node of
// eh512154 with (x0, x1, x2, x3, x4) = (2, -3, 1, -1, -1) holds its least
// objective at x5 = exp(114.45), whose certificates (of residuals that the
// free head x5 takes without end) prove nothing, and the multipliers of a
// bound at that height are beyond the interior point's reach: 162 of the
// search's 167 node answers were such certificates, and its optimum
// -4.1969 stayed unproved. With the objective held at most -4.1969 the
// head would have to be below 0, and the certificate of dual objective
// 1.3 has residuals of 1e-16.
int32_t runchild(ZLMI_relax *rx, const childclock &clock, ZLMI_relaxsol *sol)
{
  if (int32_t r = answerchild(rx, clock, sol)) return r;
  const ZLMI_prob &p = *rx->prob;
  const double cutoff = rx->childcutoff;
  if (!(cutoff < inf) || !p.conic || rx->linear || p.quadobj || p.quadcon || clock.spent() ||
      sol->status != ZLMI_RELAX_UNKNOWN || sol->stop == ZLMI_SIMTRM_MAX_TIME ||
      (sol->dualbound && sol->bound >= cutoff))
    return ZLMI_RES_OK;
  bool beyond = false;
  if (int32_t r = provesbeyond(rx, clock, cutoff, &beyond)) return r;
  if (beyond) {
    sol->stop = 8u;
    sol->dualbound = true;
    sol->bound = cutoff;
  }
  return ZLMI_RES_OK;
}

// Whether members of the ranges l, h meet no point of a cone of the
// model's type (nleft left members of a power cone): a member below 0
// where the cone wants it at least 0, or a member held at 0 that forces
// another's sign (the others of a quadratic cone, the tail of a rotated
// quadratic or power cone, x2 <= 0 of a primal and x1 >= 0 of a dual
// exponential cone).
bool rangesmisscone(int32_t type, size_t nleft, const std::vector<double> &l,
                    const std::vector<double> &h)
{
  const size_t size = l.size();
  // The squared distance from 0 of the members from the first-th on.
  const auto apart2 = [&](size_t first) {
    double s = 0.0;
    for (size_t k = first; k < size; ++k) {
      const double v = l[k] > 0.0 ? l[k] : h[k] < 0.0 ? -h[k] : 0.0;
      s += v * v;
    }
    return s;
  };
  switch (type) {
  case ZLMI_PROBCONE_QUAD:
    // x0 >= |(x1, ...)|: with x0 held at 0 the others are 0.
    return size > 0 && (h[0] < 0.0 || (h[0] <= 0.0 && apart2(1) > 0.0));
  case ZLMI_PROBCONE_ROTATED_QUAD: nleft = 2; [[fallthrough]];
  case ZLMI_PROBCONE_PRIMAL_POW:
  case ZLMI_PROBCONE_DUAL_POW: {
    // The left members >= 0, and the members past them are 0 where one
    // of them is.
    if (size < nleft || nleft == 0) return false;
    bool zero = false;
    for (size_t k = 0; k < nleft; ++k) {
      if (h[k] < 0.0) return true;
      zero = zero || h[k] <= 0.0;
    }
    return zero && apart2(nleft) > 0.0;
  }
  case ZLMI_PROBCONE_PRIMAL_EXP:
    // x0 >= x1 exp(x2 / x1), x0, x1 >= 0: x2 <= 0 where x1 is 0.
    return size == 3 && (h[0] < 0.0 || h[1] < 0.0 || (h[1] <= 0.0 && l[2] > 0.0));
  case ZLMI_PROBCONE_DUAL_EXP:
    // x0 >= -x2 exp(x1 / x2 - 1), x0 >= 0, x2 <= 0: x1 >= 0 where x2 is 0.
    return size == 3 && (h[0] < 0.0 || l[2] > 0.0 || (l[2] >= 0.0 && h[1] < 0.0));
  default: return false;
  }
}

// The child's conic rows of cone domains into rows, their members f'x + g
// - b; false when the child is not read. The power and geometric mean
// domains keep their left members (powerweights).
bool readboxrows(ZLMtask_t t, std::vector<ZLMI_boxrow> *rows)
{
  ZLMint64t numacc = 0;
  if (ZLM_getnumacc(t, &numacc) != ZLM_RES_OK) return false;
  for (ZLMint64t k = 0; k < numacc; ++k) {
    ZLMint64t dom = 0, dim = 0;
    ZLMint32t type = 0;
    if (ZLM_getaccdomain(t, k, &dom) != ZLM_RES_OK ||
        ZLM_getdomaintype(t, dom, &type) != ZLM_RES_OK || ZLM_getaccn(t, k, &dim) != ZLM_RES_OK)
      return false;
    ZLMI_boxrow row;
    std::vector<double> weights;
    int64_t nleft = 0;
    switch (type) {
    case ZLM_DOMAIN_QUADRATIC_CONE: row.type = ZLMI_PROBCONE_QUAD; break;
    case ZLM_DOMAIN_RQUADRATIC_CONE: row.type = ZLMI_PROBCONE_ROTATED_QUAD; break;
    case ZLM_DOMAIN_PRIMAL_EXP_CONE: row.type = ZLMI_PROBCONE_PRIMAL_EXP; break;
    case ZLM_DOMAIN_DUAL_EXP_CONE: row.type = ZLMI_PROBCONE_DUAL_EXP; break;
    default:
      if (!powerweights(t, dom, type, dim, &nleft, &weights)) continue;
      row.type = ZLMI_PROBCONE_PRIMAL_POW;
      row.nleft = static_cast<size_t>(nleft);
      break;
    }
    if (!readaccmembers(t, k, &row.members)) return false;
    rows->push_back(std::move(row));
  }
  return true;
}

// Whether the node's box lb, ub keeps some cone of the problem empty,
// whatever its other columns do: each member is held to its bounds and to
// what each of its rows allows with the bounds of the row's other columns,
// both widened by their rounding, and members whose ranges no point of the
// cone meets prove the node infeasible on their own. A member held at 0
// forces the others: x4 = 0 with the member x8 = 1.5 x4 of the primal
// exponential cone (x7, x8, x9), x9 = x0 + 1.55 and x0 in [-1, 2], leaves
// the cone x9 <= 0 only, however large x7; the child's certificates of
// that node lie on the edge of the dual cone with a residual on the free
// x7 that no move of the duals inside the cone takes up, and the node
// stayed undecided. Only the cones' signs and their members held at 0 are
// weighed (the cones' curvature is the certificates'). The child's conic
// rows outside the problem's cones (rows) are weighed on their members'
// ranges over the box: the power cones of three left members that a clone
// of the task keeps had certificates of z0 = 0 on a free head with the
// tail's multiplier 1e-7 to 1e-6 off 0, no proof, and nodes of a left
// member held at 0 beside a tail apart from 0 were split without end on
// the integer heads.
bool boxmissescone(const ZLMI_prob &p, const std::vector<ZLMI_boxrow> &rows, const double *lb,
                   const double *ub)
{
  for (const ZLMI_boxrow &row : rows) {
    std::vector<double> l, h;
    for (const auto &mem : row.members) {
      double least = mem.g, most = mem.g, mag = mem.size;
      for (const auto &[j, a] : mem.f) {
        if (j < 0 || j >= p.numvar) {
          least = -inf, most = mag = inf;
          break;
        }
        if (a == 0.0) continue;
        least += a > 0.0 ? a * lb[j] : a * ub[j];
        most += a > 0.0 ? a * ub[j] : a * lb[j];
        mag += std::fabs(a) * std::max(std::fabs(lb[j]), std::fabs(ub[j]));
      }
      const double e =
          4.5e-16 * static_cast<double>(mem.f.size() + 2) * mag + 4.5e-16 * std::fabs(least);
      l.push_back(std::isfinite(e) && !std::isnan(least) ? least - e : -inf);
      h.push_back(std::isfinite(e) && !std::isnan(most) ? most + e : inf);
    }
    if (rangesmisscone(row.type, row.nleft, l, h)) return true;
  }
  if (p.cones.empty()) return false;
  const auto n = static_cast<size_t>(p.numvar);
  std::vector<double> lo(lb, lb + n), hi(ub, ub + n);
  // The rows' bounds on each member: a_j x_j within [rlo - most, rup -
  // least] of the row's other terms.
  for (const auto &cone : p.cones)
    for (const int32_t member : cone.members) {
      const auto j = static_cast<size_t>(member);
      for (int64_t k = p.colbeg[j]; k < p.colbeg[j + 1]; ++k) {
        const auto i = static_cast<size_t>(p.colind[static_cast<size_t>(k)]);
        const double aj = p.colval[static_cast<size_t>(k)];
        if (aj == 0.0 || !p.rowlinear[i]) continue;
        double least = 0.0, most = 0.0, mag = 0.0;
        for (int64_t e = p.rowbeg[i]; e < p.rowbeg[i + 1]; ++e) {
          const auto q = static_cast<size_t>(p.rowind[static_cast<size_t>(e)]);
          const double a = p.rowval[static_cast<size_t>(e)];
          if (q == j || a == 0.0) continue;
          least += a > 0.0 ? a * lb[q] : a * ub[q];
          most += a > 0.0 ? a * ub[q] : a * lb[q];
          mag += std::fabs(a) * std::max(std::fabs(lb[q]), std::fabs(ub[q]));
        }
        const double top = p.rup[i] - least, bottom = p.rlo[i] - most;
        const double e = 4.5e-16 * static_cast<double>(p.rowbeg[i + 1] - p.rowbeg[i] + 2) *
                         (mag + (std::isfinite(p.rup[i]) ? std::fabs(p.rup[i]) : 0.0) +
                          (std::isfinite(p.rlo[i]) ? std::fabs(p.rlo[i]) : 0.0));
        if (!std::isfinite(e)) continue;
        const double up = (aj > 0.0 ? top + e : bottom - e) / aj;
        const double down = (aj > 0.0 ? bottom - e : top + e) / aj;
        // The division rounds too.
        if (up < inf) hi[j] = std::min(hi[j], up + 4.5e-16 * std::fabs(up));
        if (down > -inf) lo[j] = std::max(lo[j], down - 4.5e-16 * std::fabs(down));
      }
    }
  for (const auto &cone : p.cones) {
    std::vector<double> l, h;
    for (const int32_t member : cone.members) {
      l.push_back(lo[static_cast<size_t>(member)]);
      h.push_back(hi[static_cast<size_t>(member)]);
    }
    if (rangesmisscone(cone.type, 2, l, h)) return true;
  }
  return false;
}

// Solves the relaxation on the child, slivers pinned (pinslivers); an
// optimal answer's bound is that of the slivers. A certificate of the
// pinned problem holds on the slivers when its margin (its dual objective,
// positive) loses at most a thousandth there (sliverloss with its bound
// duals), an unbounded answer holds as it is; any other answer on pinned
// values is no answer on the slivers, and the child solves the slivers as
// they are (QSHIP04S with twelve integers: a quarter of its nodes are
// infeasible, each solved twice before the check). A node whose box keeps
// a cone empty (boxmissescone) is infeasible without a solve.
int32_t solvechild(ZLMI_relax *rx, const double *lb, const double *ub, double timelimit,
                   ZLMI_relaxsol *sol)
{
  const ZLMI_prob &p = *rx->prob;
  childclock clock;
  clock.limit = timelimit;
  sol->hasbasis = false;
  sol->iterations = sol->simplexiterations = 0;
  if (!rx->linear && p.conic) {
    bool empty = false;
    try {
      if (!rx->boxrowsread) {
        rx->boxrowsread = true;
        if (!readboxrows(rx->child, &rx->boxrows)) rx->boxrows.clear();
      }
      empty = boxmissescone(p, rx->boxrows, lb, ub);
    } catch (const std::bad_alloc &) {
      return ZLMI_RES_ERR_SPACE;
    }
    if (empty) {
      sol->status = ZLMI_RELAX_INFEAS;
      sol->stop = 0;
      sol->solsta = 0;
      sol->dualbound = false;
      sol->dualloss = 0.0;
      sol->x.clear();
      sol->redcost.clear();
      sol->y.clear();
      sol->aux.clear();
      return ZLMI_RES_OK;
    }
  }
  putbounds(rx, lb, ub, p.numvar);
  rx->pinned.clear();
  rx->slivers.clear();
  ZLMint32t sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
  if (!rx->linear && ZLM_getobjsense(rx->child, &sense) == ZLM_RES_OK &&
      sense == ZLM_OBJECTIVE_SENSE_MINIMIZE)
    pinslivers(rx, lb, ub, p.numvar);
  if (int32_t r = runchild(rx, clock, sol)) return r;
  if (rx->pinned.empty() || sol->status == ZLMI_RELAX_UNBOUNDED || ZLMI_babjob_relaxhitcutoff(*sol))
    return ZLMI_RES_OK;
  double margin = 0.0;
  if (sol->status == ZLMI_RELAX_INFEAS && ZLMI_opti_getdualobj(rx->opti, &margin) == ZLMI_RES_OK &&
      margin > 0.0 && sliverloss(rx, lb, ub) <= 1e-3 * margin)
    return ZLMI_RES_OK;
  if (sol->status != ZLMI_RELAX_OPTIMAL) {
    // A run stopped by the time limit is not made again: the answer stays
    // unknown with its time-limit stop.
    if (sol->stop == ZLMI_SIMTRM_MAX_TIME || clock.spent()) {
      sol->status = ZLMI_RELAX_UNKNOWN;
      sol->stop = ZLMI_SIMTRM_MAX_TIME;
      return ZLMI_RES_OK;
    }
    putbounds(rx, lb, ub, p.numvar);
    rx->pinned.clear();
    rx->slivers.clear();
    return runchild(rx, clock, sol);
  }
  const double loss = sliverloss(rx, lb, ub);
  if (!(loss >= 0.0 && loss < inf)) sol->status = ZLMI_RELAX_UNKNOWN;
  sol->bound -= loss;
  return ZLMI_RES_OK;
}

// The smallest and largest a x of each row of a simplex problem over the
// structural bounds lo, up: their finite parts and the numbers of their
// infinite terms.
struct rowsums {
  std::vector<double> lo, up;
  std::vector<int32_t> nlo, nup;
};

rowsums activities(const ZLMI_simopt &so, const std::vector<double> &lo,
                   const std::vector<double> &up)
{
  const size_t n = static_cast<size_t>(so.n), rows = so.colptr.size() - 1 - n;
  rowsums r{std::vector<double>(rows, 0.0), std::vector<double>(rows, 0.0),
            std::vector<int32_t>(rows, 0), std::vector<int32_t>(rows, 0)};
  for (size_t j = 0; j < n; ++j)
    for (int64_t k = so.colptr[j]; k < so.colptr[j + 1]; ++k) {
      const double a = so.val[k];
      if (a == 0.0) continue;
      const auto i = static_cast<size_t>(so.sub[k]);
      const double least = a > 0 ? a * lo[j] : a * up[j], most = a > 0 ? a * up[j] : a * lo[j];
      if (std::isinf(least))
        ++r.nlo[i];
      else
        r.lo[i] += least;
      if (std::isinf(most))
        ++r.nup[i];
      else
        r.up[i] += most;
    }
  return r;
}

// How far each column of a simplex problem ranges over the points of its
// bounds that meet its rows: a structural column within its bounds, an
// infinite one tightened by what its rows allow with the others' bounds (x4
// free in 4.1e6 x1 - 3 x2 - 0.5 x4 = 2.05e6 stays within 4.1e6 + 12), a
// slack within its sides and the activities those bounds allow.
void columnranges(const ZLMI_simopt &so, std::vector<double> *lo, std::vector<double> *up)
{
  const size_t n = static_cast<size_t>(so.n), cols = so.colptr.size() - 1;
  lo->assign(so.lb.begin(), so.lb.begin() + cols);
  up->assign(so.ub.begin(), so.ub.begin() + cols);
  const rowsums r = activities(so, *lo, *up);
  std::vector<double> l(lo->begin(), lo->begin() + n), u(up->begin(), up->begin() + n);
  for (size_t j = 0; j < n; ++j) {
    if (std::isfinite((*lo)[j]) && std::isfinite((*up)[j])) continue;
    for (int64_t k = so.colptr[j]; k < so.colptr[j + 1]; ++k) {
      const double a = so.val[k];
      if (a == 0.0) continue;
      const auto i = static_cast<size_t>(so.sub[k]);
      const double least = a > 0 ? a * (*lo)[j] : a * (*up)[j];
      const double most = a > 0 ? a * (*up)[j] : a * (*lo)[j];
      // The least and the most the row's other terms reach.
      const int32_t otherlo = r.nlo[i] - (std::isinf(least) ? 1 : 0);
      const int32_t otherup = r.nup[i] - (std::isinf(most) ? 1 : 0);
      const double restlo = otherlo > 0 ? -inf : r.lo[i] - (std::isinf(least) ? 0.0 : least);
      const double restup = otherup > 0 ? inf : r.up[i] - (std::isinf(most) ? 0.0 : most);
      // a x_j within [bottom, top], widened for the rounding of the sums.
      const double L = so.lb[n + i], U = so.ub[n + i];
      const double top = U - restlo + 1e-9 * (1.0 + std::fabs(U) + std::fabs(restlo));
      const double bottom = L - restup - 1e-9 * (1.0 + std::fabs(L) + std::fabs(restup));
      if (a > 0) {
        if (std::isfinite(top)) u[j] = std::min(u[j], top / a);
        if (std::isfinite(bottom)) l[j] = std::max(l[j], bottom / a);
      } else {
        if (std::isfinite(top)) l[j] = std::max(l[j], top / a);
        if (std::isfinite(bottom)) u[j] = std::min(u[j], bottom / a);
      }
    }
  }
  const rowsums t = activities(so, l, u);
  std::copy(l.begin(), l.end(), lo->begin());
  std::copy(u.begin(), u.end(), up->begin());
  for (size_t i = 0; i + n < cols; ++i) {
    if (t.nlo[i] == 0) (*lo)[n + i] = std::max((*lo)[n + i], t.lo[i]);
    if (t.nup[i] == 0) (*up)[n + i] = std::min((*up)[n + i], t.up[i]);
  }
}

// Whether the reduced cost d of column k of a simplex problem lies within
// the rounding of the terms that form it, c_k less its entries times the
// row duals (1e-14 of their magnitudes), as the engine's reduced costs of
// basic columns do: the free integers of a lattice under outer
// approximation, basic, had 1e-16 beside terms of size 1 at most nodes,
// and a loss made infinite by them left every node without a bound, so
// that the search never ended. Rounding, not a cost, as in a
// certificate's combined coefficients (ZLMI_certificate_addcolumn); the
// cost -5e-13 of a free column beside row duals of 1 is a cost.
bool roundingcost(const ZLMI_simopt &so, size_t k, double d)
{
  double mag = k < so.c.size() ? std::fabs(so.c[k]) : 0.0;
  for (int64_t e = so.colptr[k]; e < so.colptr[k + 1]; ++e) {
    const auto i = static_cast<size_t>(so.sub[e]);
    if (i < so.y.size()) mag += std::fabs(so.val[e] * so.y[i]);
  }
  return std::fabs(d) <= 1e-14 * mag;
}

// The dualloss of the last optimal simplex answer (see ZLMI_relaxsol). The
// objective of a point x is the sum of s_k x_k over the columns k, slacks
// included, with s = c - A'y (a slack's entry is -1: its reduced cost is
// y_i, its value the row's activity). A nonbasic column at its lower bound
// with s_k < 0 can rise by as much as its range, one at its upper with
// s_k > 0 fall as far, and a basic one with s_k != 0 move either way, each
// losing |s_k| per unit against the bound, over the ranges of
// columnranges: c3: -3 x3 + 2936 x4 <= -469 at its side with the dual
// 8.3e-11 of the wrong sign, and x4 free but for its equation, let the row
// fall by 1.2e10, a loss of 1; left out, a point of objective 3 beat the
// cutoff 3.345 with x2 = 2 where the reduced cost 4 of x2 had fixed it at 1.
double dualloss(const ZLMI_simopt &so)
{
  const size_t n = static_cast<size_t>(so.n);
  if (!so.built || so.colptr.size() <= n) return inf;
  const size_t cols = so.colptr.size() - 1;
  if (so.s.size() < cols || so.x.size() < cols || so.varsta.size() < cols || so.lb.size() < cols ||
      so.ub.size() < cols)
    return inf;
  // The ranges of the columns, made on first need.
  std::vector<double> lo, up;
  double loss = 0.0;
  for (size_t k = 0; k < cols; ++k) {
    const double d = so.s[k];
    const uint8_t st = so.varsta[k];
    const bool lower = st == SIM_LL, upper = st == SIM_UL;
    // Only a cost against the way the column can move loses.
    if (d == 0.0 || st == SIM_EQ || (lower && d > 0) || (upper && d < 0)) continue;
    if (lo.empty()) columnranges(so, &lo, &up);
    // The column's value: its bound when nonbasic.
    const double at = lower ? so.lb[k] : upper ? so.ub[k] : so.x[k];
    const double move = d > 0 ? at - lo[k] : up[k] - at;
    if (!(move < inf)) {
      if (roundingcost(so, k, d)) continue;
      return inf;
    }
    loss += std::fabs(d) * std::max(move, 0.0);
  }
  return loss;
}

// The bound that the duals of a simplex answer of objective z (constant
// included) and their loss prove: z less a finite loss beyond its
// rounding, z itself for a loss within it. Duals that a column's cost of
// the wrong sign drives without end (an infinite loss) prove nothing of z:
// the Lagrangian bound of the row duals, each kept to the sides its row
// has, stands in, -inf when it leaves a cost on a column without a bound
// that way, and the node keeps what its parent proved.
double provedbound(const ZLMI_simopt &so, double z, double loss)
{
  if (!(loss < inf)) return std::min(z, ZLMI_simopt_lagrangebound(&so) + so.prob->cfix);
  return loss > ZLMI_RELAX_BOUNDROUNDING * std::max(1.0, std::fabs(z)) ? z - loss : z;
}

// The dual tolerance of the engine's scaled view for pricing again an
// answer whose duals do not prove its bound within the gap.
constexpr double repricetol = 1e-12;
// The same for a precise solve (ZLMI_relax_setprecise): a leaf whose point
// its duals do not prove is solved again so (closebyprecise), and the
// reduced cost -5e-13 of a column held within 1e13, which passes 1e-12, is
// worth 5 of objective.
constexpr double precisereprice = 1e-14;

// Whether the duals of the last optimal simplex answer prove its bound
// within the search's gap tolerances: what they miss (its dualloss) stays
// below a tenth of the gap the search may close with. An answer of fixed
// integers missing by more ends the search with an incumbent that better
// points of the same integers beat.
bool provesgap(const ZLMI_settings &s, const ZLMI_simopt &so)
{
  const double z = std::min(so.pobj, so.dobj) + so.prob->cfix;
  const double gap = std::max(s.absgaptol, s.relgaptol * std::max(std::fabs(z), s.relgapconst));
  return dualloss(so) <= 0.1 * std::max(gap, 0.0);
}

// Reads an optimal simplex answer.
void readsimplex(ZLMI_relax *rx, ZLMI_relaxsol *sol)
{
  const ZLMI_simopt &so = rx->simopt;
  const ZLMI_prob &p = *rx->prob;
  sol->status = ZLMI_RELAX_OPTIMAL;
  sol->x.assign(so.x.begin(), so.x.begin() + p.numvar);
  sol->aux.assign(so.x.begin() + p.numvar, so.x.begin() + p.numvar + rx->numaux);
  sol->redcost.assign(so.s.begin(), so.s.begin() + p.numvar);
  // The duals of the linking rows have no place among the rows'.
  if (rx->numaux == 0) sol->y = so.y;
  sol->objval = so.pobj + p.cfix;
  sol->bound = std::min(so.pobj, so.dobj) + p.cfix;
  sol->basis = so.varsta;
  sol->hasbasis = true;
  // A finite loss beyond the rounding of the bound lowers the bound itself:
  // the node's points are held to it (a point of objective 12 in a node
  // whose answer had the bound 13 would have been cut off by a cutoff of
  // 13); what is left within it stays for reduced-cost fixing. An infinite
  // loss leaves the bound that the row duals prove without the reduced
  // costs (provedbound), and stays, so that reduced-cost fixing leaves the
  // node alone.
  sol->dualloss = dualloss(so);
  const double bound = provedbound(so, sol->bound, sol->dualloss);
  if (bound != sol->bound) {
    sol->bound = bound;
    if (sol->dualloss < inf) sol->dualloss = 0.0;
  }
}

// The row multipliers of a trusted infeasibility certificate, one per row
// then per cut row: the reduced costs of the row slacks. A positive
// multiplier rests on the row's lower side, a negative one on its upper
// side, so that the rows weighted by them give sum_i y_i a_i x >= sum_i y_i
// side_i, which no point within the solved bounds meets.
void readcertificate(ZLMI_relax *rx, ZLMI_relaxsol *sol)
{
  const ZLMI_simopt &so = rx->simopt;
  // A lifted relaxation's certificate rests on its linking rows as well:
  // the rows alone do not give it.
  if (rx->numaux > 0) return;
  const auto first = so.s.begin() + so.n;
  sol->y.assign(first, so.s.end());
}

double since(std::chrono::steady_clock::time_point t0)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A node of a branch-and-bound job, with the basis its relaxation is solved
// from again when the hot start fails, and the hot start's iteration limit
// (negative: none).
struct noderetry {
  const ZLMI_babjob *job = nullptr;
  const ZLMI_node *node = nullptr;
  const ZLMI_relaxbasis *root = nullptr;
  int64_t limit = -1;
  double cutoff = inf;  // the search's cutoff (runchild)
};

// Loads the node's relaxation again with the root's basis: the matrix is
// rebuilt from the job's problem, its root cut rows and the node's cuts,
// which are the rows the relaxation holds. A lifted relaxation (whose
// engine problem is not the job's) keeps its rows and takes the basis only.
void reloadfromroot(ZLMI_relax *rx, const noderetry &retry, const double *lb, const double *ub)
{
  ZLMI_simopt &so = rx->simopt;
  if (rx->numaux == 0 && retry.job && retry.node) {
    // A load that fails leaves no cut loaded, and a node whose cut rows are
    // not all in the relaxation gets other rows: then the rows stay.
    const std::vector<ZLMI_simcut> held(so.cuts);
    const ZLMI_prob *prob = so.prob;
    const int32_t m = so.m;
    if (!ZLMI_simopt_load(&so, *retry.job, retry.node) || so.cuts.size() != held.size())
      ZLMI_simopt_loadprob(&so, *prob, &held, m, nullptr);
  }
  setsimbounds(rx, lb, ub);
  ZLMI_simopt_setbasis(&so, retry.root);
}

// Whether an optimal answer of an unscaled run stays dual feasible once the
// rows are scaled to a largest entry of 1, and then the columns: a column
// (a row's slack or a variable) can move where its reduced cost improves
// the objective, and that reduced cost in the scaled view (times the row's
// largest entry for a slack, over the column's largest scaled entry for a
// variable) exceeds the engine's dual tolerance. Unscaled, a row with an
// entry of 6.5e6 and a reduced cost of 5.7e-12 on its free slack passes,
// yet moving that slack by 1.6e10 is worth 0.09 of objective; a basic
// variable whose only entry is 1.1e-5 keeps a reduced cost of 8.5e-11 across
// a range of 5.3e5, 4.5e-5 of objective, where the scaled run prices
// another variable in.
bool dualfeasiblescaled(const ZLMI_simopt &so)
{
  const auto n = static_cast<size_t>(so.n);
  const size_t cols = so.s.size();
  if (so.x.size() != cols || so.lb.size() != cols || so.ub.size() != cols || cols < n ||
      so.colptr.size() < n + 1)
    return true;
  const double told = so.settings.dpar[SIM_DPAR_TOL_S], tolx = so.settings.tol_x;
  std::vector<size_t> doubtful;
  for (size_t k = 0; k < cols; ++k) {
    const double d = so.s[k];
    if ((d > 0.0 && so.x[k] > so.lb[k] + tolx) || (d < 0.0 && so.x[k] < so.ub[k] - tolx))
      doubtful.push_back(k);
  }
  if (doubtful.empty()) return true;
  const auto entries = [&so](size_t j) {
    return std::pair(static_cast<size_t>(so.colptr[j]), static_cast<size_t>(so.colptr[j + 1]));
  };
  std::vector<double> rowmax(cols - n, 0.0);
  for (size_t j = 0; j < n; ++j)
    for (auto [e, end] = entries(j); e < end; ++e) {
      double &r = rowmax[static_cast<size_t>(so.sub[e])];
      r = std::max(r, std::fabs(so.val[e]));
    }
  for (const size_t k : doubtful) {
    double scaled = std::fabs(so.s[k]);
    if (k >= n) {
      scaled *= rowmax[k - n];
    } else {
      double colmax = 0.0;
      for (auto [e, end] = entries(k); e < end; ++e)
        if (const double r = rowmax[static_cast<size_t>(so.sub[e])]; r > 0.0)
          colmax = std::max(colmax, std::fabs(so.val[e]) / r);
      if (colmax > 0.0) scaled /= colmax;
    }
    if (scaled > told) return false;
  }
  return true;
}

// Keeps what an undecided run of the simplex engine showed (ZLMI_relaxsol's
// weakinfeas, candx, candobj and candbound), for a linear relaxation.
void noteundecided(const ZLMI_relax *rx, ZLMI_relaxsol *sol)
{
  const ZLMI_simopt &so = rx->simopt;
  const ZLMI_prob &p = *rx->prob;
  if (rx->numaux > 0 || rx->outerapprox) return;
  if (so.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER &&
      ZLMI_simopt_certificateok(&so, ZLMI_WEAKCERTIFICATE))
    sol->weakinfeas = true;
  if (so.trm != ZLMI_SIMTRM_OK || so.solsta != SIM_SOLSTA_UNKNOWN ||
      so.x.size() < static_cast<size_t>(p.numvar) || !std::isfinite(so.pobj))
    return;
  const double lagrange = ZLMI_simopt_lagrangebound(&so);
  if (!(lagrange > -inf)) return;
  // Every run's bound holds: the node's is the best of them.
  const double bound = lagrange + p.cfix;
  sol->candbound = sol->candx.empty() ? bound : std::max(sol->candbound, bound);
  if (sol->candx.empty() || so.pobj + p.cfix < sol->candobj) {
    sol->candx.assign(so.x.begin(), so.x.begin() + p.numvar);
    sol->candobj = so.pobj + p.cfix;
  }
}

// Leaves the cut rows out of the engine's solves while it lives: their
// slacks go free, so that their duals are 0 and the answer's bound is the
// one its duals prove on the problem's own rows. A precise solve is of a
// leaf, every integer variable fixed (ZLMI_relax_setprecise), whose problem
// those rows are: the cuts, valid for each of its points, add nothing but
// the rounding of their duals: with a Gomory cut in its rows, the answer of
// a leaf whose point met its optimum -4 proved only -4.00044, what a
// reduced cost of 4.4e-17 is worth on a column held within 1e13.
class withoutcuts {
public:
  explicit withoutcuts(ZLMI_simopt &so, bool on) : so_(so), on_(on)
  {
    for (int32_t k = 0; on_ && k < ZLMI_simopt_numcuts(&so_); ++k)
      ZLMI_simopt_putbound(&so_, so_.n + so_.m + k, -inf, inf);
  }
  ~withoutcuts()
  {
    for (int32_t k = 0; on_ && k < ZLMI_simopt_numcuts(&so_); ++k) {
      const ZLMI_simcut &cut = so_.cuts[static_cast<size_t>(k)];
      ZLMI_simopt_putbound(&so_, so_.n + so_.m + k, cut.lo, cut.up);
    }
  }
  withoutcuts(const withoutcuts &) = delete;
  withoutcuts &operator=(const withoutcuts &) = delete;

private:
  ZLMI_simopt &so_;
  const bool on_;
};

// The simplex path: hot start, then the repairs of a doubtful answer. false
// when no simplex run gave a trusted answer. A trial (maxiter >= 0) makes
// the hot-start run only, within maxiter iterations; stopped dual feasible,
// its dual objective is a bound of the relaxation. A node's hot start that
// ends without a solution status or at its limit is followed by a run from
// the root's basis within ten times the limit.
bool solvesimplex(ZLMI_relax *rx, const double *lb, const double *ub, double timelimit,
                  const ZLMI_relaxbasis *start, int64_t maxiter, ZLMI_relaxsol *sol,
                  const noderetry *retry = nullptr)
{
  ZLMI_simopt &so = rx->simopt;
  const auto t0 = std::chrono::steady_clock::now();
  const bool trial = maxiter >= 0;
  // The cutoff holds for this solve only; the engine's objective leaves out
  // the constant.
  const double cutoff = trial ? inf : rx->cutoff;
  rx->cutoff = inf;
  const double maxdualobj = so.settings.dpar[SIM_DPAR_MAX_DUAL_OBJ];
  const int32_t maxdualobjna = so.settings.ipar[SIM_IPAR_MAX_DUAL_OBJ_NA];
  if (cutoff < inf) ZLMI_simopt_putdparam(&so, 10, cutoff - so.prob->cfix);
  const int64_t limit = trial ? maxiter : (retry ? retry->limit : -1);
  ZLMI_simopt_putmaxiter(&so, limit);
  so.hotstart_solution = rx->simopt_warm_solution && so.solsta == SIM_SOLSTA_OPTIMAL &&
                         (!start || *start == so.varsta);
  setsimbounds(rx, lb, ub);
  const withoutcuts bare(so, rx->precise);
  if (start) ZLMI_simopt_setbasis(&so, start);
  so.settings.tol_check = rx->precise ? 1e-9 : std::min(1e-6, rx->combinedtol);
  so.settings.statetype = SIM_STATETYPE_R64;
  const double tolx = so.settings.tol_x;
  // Attempts: from the hot start, from the root's basis (a node whose hot
  // start gave no solution status or stopped at its limit), from scratch,
  // from scratch in double-double arithmetic, and at last from scratch
  // without scaling and with the engine's primal feasibility tolerance
  // raised to half the check's. The engine keeps its points within 1e-9 of
  // their bounds in its scaled view, far inside the relaxation's own
  // tolerance: a row whose variables are all fixed and that misses its side
  // by 1e-8 (which the scaling may blow up to 1e-4: an emptied row gets any
  // scale), or a cut row that such a point misses by 1.4e-7, can be neither
  // met nor proved infeasible, and each of the first runs stops undecided.
  // The final check on the unscaled problem still decides what the last
  // run's point is.
  enum { hot, fromroot, scratch, precise, loose, attempts };
  bool resumed = false, repriced = false;
  for (int32_t attempt = hot; attempt < (trial ? fromroot : attempts); ++attempt) {
    const double left = timelimit < 0 ? -1.0 : timelimit - since(t0);
    if (attempt > hot && timelimit >= 0 && left <= 0) break;
    if (attempt == fromroot) {
      // A ray reaching here was refused.
      const bool failed = so.solsta == SIM_SOLSTA_UNKNOWN ||
                          so.solsta == SIM_SOLSTA_DUAL_INFEAS_CER ||
                          so.trm == ZLMI_SIMTRM_MAX_ITERATIONS;
      if (!retry || !retry->root || retry->root->empty() || !failed ||
          (start && *start == *retry->root))
        continue;
      reloadfromroot(rx, *retry, lb, ub);
      so.hotstart_basis = true;
      so.hotstart_solution = false;
      ZLMI_simopt_putmaxiter(&so, limit < 0 ? -1 : 10 * limit);
      sol->fromroot = true;
      ++rx->rootretries;
    }
    if (attempt >= scratch) {
      ZLMI_simopt_setbasis(&so, nullptr);
      ZLMI_simopt_putmaxiter(&so, -1);
    }
    if (attempt == precise) so.settings.statetype = SIM_STATETYPE_R128;
    if (attempt == loose) {
      so.settings.statetype = SIM_STATETYPE_R64;
      so.settings.tol_x = std::max(tolx, 0.5 * so.settings.tol_check);
    }
    // A hot start is solved without scaling: a node needs few iterations,
    // and computing the scale factors would cost more than all of them.
    // When that leaves too many nodes undecided the relaxation scales again.
    // A precise solve (the polish of the incumbent) always scales: unscaled,
    // a reduced cost of 5.7e-12 on the slack of a row with a 6.5e6 entry
    // passes the dual tolerance, yet moving that slack by 1.6e10 is worth 0.09
    // of objective, which the incumbent with its integers fixed then misses.
    const bool unscaled =
        attempt <= fromroot && !so.varsta.empty() && rx->unscaledhot && !rx->precise;
    so.settings.scale = unscaled || attempt == loose ? 0 : 1;
    ZLMI_simopt_solve(&so, left);
    sol->stop = so.trm;
    sol->iterations += so.iter;
    sol->simplexiterations += so.iter;
    if (unscaled) {
      ++rx->unscaledtries;
      // A run stopped at its limit is no failure of the unscaled start.
      const bool limited = so.trm == ZLMI_SIMTRM_MAX_ITERATIONS;
      const bool answered =
          so.solsta == SIM_SOLSTA_OPTIMAL || so.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER ||
          (so.solsta == SIM_SOLSTA_DUAL_INFEAS_CER && ZLMI_simopt_rayok(&so, rayrounding));
      if (!answered && !limited) ++rx->unscaledfails;
      if (rx->unscaledtries >= 100 && 10 * rx->unscaledfails > rx->unscaledtries)
        rx->unscaledhot = false;
    }
    // An unscaled answer whose duals the scaling would reject is tried
    // again scaled, from scratch.
    if (so.solsta == SIM_SOLSTA_OPTIMAL && unscaled && !dualfeasiblescaled(so)) {
      ++rx->unscaledfails;
      so.varsta.clear();
      continue;
    }
    // An optimal answer whose duals miss by more than the gap allows is
    // priced once more from its basis with a far tighter dual tolerance: a
    // root stopped with the dual of c3 (a row of -2.5e6 x6) of the wrong
    // sign by 4.4e-10, within the tolerance, while the vertex one iteration
    // on, 3.6e6 along c3's slack, was better by 1.6e-3 (1.4e-4 relative)
    // at the same integers; the search closed on the worse one.
    if (so.solsta == SIM_SOLSTA_OPTIMAL && !repriced && !provesgap(rx->settings, so)) {
      repriced = true;
      const double tols = so.settings.tol_s;
      so.settings.tol_s = std::min(tols, rx->precise ? precisereprice : repricetol);
      so.hotstart_basis = true;
      ZLMI_simopt_solve(&so, timelimit < 0 ? -1.0 : std::max(0.0, timelimit - since(t0)));
      so.settings.tol_s = tols;
      sol->stop = so.trm;
      sol->iterations += so.iter;
      sol->simplexiterations += so.iter;
    }
    if (so.solsta == SIM_SOLSTA_OPTIMAL) {
      readsimplex(rx, sol);
      break;
    }
    if (so.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER &&
        ZLMI_simopt_certificateok(&so, rx->combinedtol)) {
      sol->status = ZLMI_RELAX_INFEAS;
      readcertificate(rx, sol);
      break;
    }
    // A ray that the rows do not bear out is no answer, and the next
    // attempt solves again: the engine's own test lets a row's residual
    // pass beside the row's coefficients, and the ray of a column whose
    // only entry is 1e-11, in an equation with an entry of 1e6, moves that
    // row by 1e-11 per unit, while the equation holds the column to about
    // 1e13 and the relaxation is bounded.
    if (so.solsta == SIM_SOLSTA_DUAL_INFEAS_CER && ZLMI_simopt_rayok(&so, rayrounding)) {
      sol->status = ZLMI_RELAX_UNBOUNDED;
      break;
    }
    // Stopped at the cutoff: the dual objective, which passed it, bounds
    // every point of the relaxation, and the duals that give it stay for
    // the conflict of the cutoff. Less the loss of its duals it may no
    // longer pass (the dual objective 6 of a box that held a point of -3
    // against the cutoff -2.5): the solve then goes on without the cutoff.
    if (so.trm == ZLMI_SIMTRM_OBJECTIVE_RANGE && so.solsta == SIM_SOLSTA_DUAL_FEAS &&
        std::isfinite(so.dobj)) {
      const double bound = provedbound(so, so.dobj + so.prob->cfix, dualloss(so));
      if (cutoff < inf && bound < cutoff && !resumed) {
        resumed = true;
        so.settings.dpar[SIM_DPAR_MAX_DUAL_OBJ] = maxdualobj;
        so.settings.ipar[SIM_IPAR_MAX_DUAL_OBJ_NA] = maxdualobjna;
        --attempt;
        continue;
      }
      sol->dualbound = true;
      sol->bound = bound;
      if (rx->numaux == 0) sol->y = so.y;
      break;
    }
    if (trial && so.solsta == SIM_SOLSTA_DUAL_FEAS && std::isfinite(so.dobj)) {
      sol->dualbound = true;
      sol->bound = so.dobj + rx->prob->cfix;
    }
    if (!trial) noteundecided(rx, sol);
    // A failed run leaves a basis that may be a poor start for the next
    // node: the next solve without a start begins from scratch.
    so.varsta.clear();
  }
  ZLMI_simopt_putmaxiter(&so, -1);
  so.hotstart_solution = false;
  so.settings.dpar[SIM_DPAR_MAX_DUAL_OBJ] = maxdualobj;
  so.settings.ipar[SIM_IPAR_MAX_DUAL_OBJ_NA] = maxdualobjna;
  so.settings.statetype = SIM_STATETYPE_R64;
  so.settings.tol_x = tolx;
  so.settings.scale = 1;
  return sol->status != ZLMI_RELAX_UNKNOWN || ZLMI_babjob_relaxhitcutoff(*sol);
}

// The distance below which a linear point of fixed integers counts as on
// its cones: the conic optimizer's answer is no closer.
constexpr double oncones = 1e-9;

// Checks an outer-approximated optimal answer against the cones: true when
// it must be replaced by the conic one (every integer variable fixed and a
// cone not met exactly: the relaxation is then the problem of those
// integers, whose answer is a candidate solution, and it is the cones'
// own); an integral point that violates a cone otherwise becomes
// ZLMI_RELAX_CONEVIOLATED.
bool needsconic(const ZLMI_relax *rx, const double *lb, const double *ub, ZLMI_relaxsol *sol)
{
  if (!rx->outerapprox || sol->status != ZLMI_RELAX_OPTIMAL) return false;
  const ZLMI_prob &p = *rx->prob;
  bool fixed = true;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (!p.isint[j]) continue;
    if (std::fabs(sol->x[j] - std::nearbyint(sol->x[j])) > rx->inttol) return false;
    fixed = fixed && lb[j] == ub[j];
  }
  const double dist = ZLMI_cones_maxdist(rx->cones, sol->x.data());
  if (fixed && dist > oncones) return true;
  if (dist <= rx->feastol) return false;
  sol->status = ZLMI_RELAX_CONEVIOLATED;
  return false;
}

// The linear answer of fixed integers that the conic optimizer did not
// replace: taken when it meets the cones within the feasibility tolerance,
// else left to the conic cuts.
void keeplinear(const ZLMI_relax *rx, ZLMI_relaxsol *sol)
{
  if (ZLMI_cones_maxdist(rx->cones, sol->x.data()) > rx->feastol)
    sol->status = ZLMI_RELAX_CONEVIOLATED;
}

}  // namespace

void ZLMI_relax_setcutoff(ZLMI_relax *rx, double cutoff)
{
  rx->cutoff = std::isnan(cutoff) ? inf : cutoff;
}

int32_t ZLMI_relax_solve(ZLMI_relax *rx, const double *lb, const double *ub, double timelimit,
                         ZLMI_relaxsol *sol)
{
  return ZLMI_relax_solve_from(rx, lb, ub, timelimit, nullptr, sol);
}

namespace {

void clearsol(ZLMI_relaxsol *sol)
{
  sol->status = ZLMI_RELAX_UNKNOWN;
  sol->hasbasis = false;
  sol->dualloss = 0.0;
  sol->dualbound = false;
  sol->basis.clear();
  sol->y.clear();
  sol->aux.clear();
  sol->iterations = sol->simplexiterations = 0;
  sol->stop = 0;
  sol->solsta = 0;
  sol->fromroot = false;
  sol->weakinfeas = false;
  sol->candx.clear();
}

}  // namespace

int32_t ZLMI_relax_solvetrial(ZLMI_relax *rx, const double *lb, const double *ub, double timelimit,
                              const ZLMI_relaxbasis *start, int64_t maxiter, ZLMI_relaxsol *sol)
{
  rx->cutoff = inf;
  if (!rx->usesimplex || rx->outerapprox)
    return ZLMI_relax_solve_from(rx, lb, ub, timelimit, start, sol);
  clearsol(sol);
  try {
    solvesimplex(rx, lb, ub, timelimit, start, std::max<int64_t>(0, maxiter), sol);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

namespace {

int32_t solvefrom(ZLMI_relax *rx, const double *lb, const double *ub, double timelimit,
                  const ZLMI_relaxbasis *start, const noderetry *retry, ZLMI_relaxsol *sol)
{
  clearsol(sol);
  rx->childcutoff = retry ? retry->cutoff : inf;
  if (!rx->usesimplex) {
    rx->cutoff = inf;
    // The simplex basis no longer belongs to the bounds solved.
    if (rx->linear) setsimbounds(rx, lb, ub);
    return solvechild(rx, lb, ub, timelimit, sol);
  }
  const auto t0 = std::chrono::steady_clock::now();
  ZLMI_relaxsol linear;
  try {
    const bool solved = solvesimplex(rx, lb, ub, timelimit, start, -1, sol, retry);
    if (solved && !needsconic(rx, lb, ub, sol)) return ZLMI_RES_OK;
    if (solved) {
      // The conic solve of these fixed integers failed before: the linear
      // point is taken or left to the conic cuts.
      const int32_t n = rx->prob->numvar;
      if (rx->conicfailed.size() == 2 * static_cast<size_t>(n) &&
          std::equal(lb, lb + n, rx->conicfailed.begin()) &&
          std::equal(ub, ub + n, rx->conicfailed.begin() + n)) {
        keeplinear(rx, sol);
        return ZLMI_RES_OK;
      }
      linear = *sol;
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  const double left = timelimit < 0 ? -1.0 : timelimit - since(t0);
  if (timelimit >= 0 && left <= 0) {
    // No time for the conic solve.
    if (linear.status == ZLMI_RELAX_OPTIMAL) keeplinear(rx, sol);
    return ZLMI_RES_OK;
  }
  const int64_t iterations = sol->iterations, simplexiterations = sol->simplexiterations;
  // No time limit stays none (a limit of 0 would stop the child at once).
  const int32_t r = solvechild(rx, lb, ub, timelimit < 0 ? -1.0 : std::max(0.0, left), sol);
  sol->iterations += iterations;
  sol->simplexiterations += simplexiterations;
  if (r == ZLMI_RES_OK && linear.status == ZLMI_RELAX_OPTIMAL &&
      (sol->status == ZLMI_RELAX_UNKNOWN || sol->status == ZLMI_RELAX_UNBOUNDED)) {
    // The conic optimizer gave no answer: the linear point, which violates
    // a cone, goes to the conic cuts instead of leaving the node undecided.
    try {
      const int32_t n = rx->prob->numvar;
      rx->conicfailed.assign(lb, lb + n);
      rx->conicfailed.insert(rx->conicfailed.end(), ub, ub + n);
    } catch (const std::bad_alloc &) {
      return ZLMI_RES_ERR_SPACE;
    }
    linear.iterations = sol->iterations;
    linear.simplexiterations = sol->simplexiterations;
    *sol = std::move(linear);
    keeplinear(rx, sol);
  }
  return r;
}

}  // namespace

int32_t ZLMI_relax_solve_from(ZLMI_relax *rx, const double *lb, const double *ub, double timelimit,
                              const ZLMI_relaxbasis *start, ZLMI_relaxsol *sol)
{
  return solvefrom(rx, lb, ub, timelimit, start, nullptr, sol);
}

int32_t ZLMI_relax_solvenode(ZLMI_relax *rx, const ZLMI_babjob &job, const ZLMI_node &node,
                             const double *lb, const double *ub, double timelimit,
                             const ZLMI_relaxbasis *start, const ZLMI_relaxbasis *root,
                             int64_t limit, double cutoff, ZLMI_relaxsol *sol)
{
  const noderetry retry{&job, &node, root, limit, cutoff};
  return solvefrom(rx, lb, ub, timelimit, start, &retry, sol);
}

int64_t ZLMI_relax_numrootretries(const ZLMI_relax *rx) { return rx->rootretries; }

bool ZLMI_relax_holdsall(const ZLMI_relax *rx) { return rx->holdsall; }

int32_t ZLMI_relax_setmode(ZLMI_relax *rx, int32_t mode)
{
  if (mode == ZLMI_RELAXMODE_SIMPLEX && !rx->linear) return ZLMI_RES_ERR_MIO_INTERNAL;
  if (mode != ZLMI_RELAXMODE_SIMPLEX && mode != ZLMI_RELAXMODE_CHILD)
    return ZLMI_RES_ERR_MIO_INTERNAL;
  rx->usesimplex = mode == ZLMI_RELAXMODE_SIMPLEX;
  return ZLMI_RES_OK;
}

// The engine may take a column's tiny combined coefficient as zero: -0.5
// times a row with -2e-6 x6 and -1 times one with 1e-6 x6 + 1e-11 x7 leave
// -1e-11 x7, which a free x7 drives to any value, and the node of the
// optimum was closed as infeasible: each column is formed again here.
bool ZLMI_relax_certificateholds(const ZLMI_prob &p, const double *lb, const double *ub,
                                 const std::vector<double> &y,
                                 const std::vector<const ZLMI_cut *> &cuts)
{
  if (y.size() != static_cast<size_t>(p.numcon) + cuts.size()) return false;
  // q: the combined coefficients; mag: the magnitudes of their terms.
  std::vector<long double> q(static_cast<size_t>(p.numvar), 0.0L), mag(q);
  long double side = 0.0L, scale = 0.0L;
  for (int32_t i = 0; i < p.numcon; ++i) {
    const double yi = y[i];
    if (yi == 0.0) continue;
    const double r = yi > 0.0 ? p.rlo[i] : p.rup[i];
    if (!std::isfinite(r) || !std::isfinite(yi) || !p.rowlinear[i]) return false;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
      q[p.rowind[k]] += static_cast<long double>(yi) * p.rowval[k];
      mag[p.rowind[k]] += std::fabs(static_cast<long double>(yi) * p.rowval[k]);
    }
    side += static_cast<long double>(yi) * r;
    scale += std::fabs(static_cast<long double>(yi) * r);
  }
  for (size_t k = 0; k < cuts.size(); ++k) {
    const double yi = y[static_cast<size_t>(p.numcon) + k];
    if (yi == 0.0) continue;
    // A cut has no lower side.
    if (yi > 0.0 || !std::isfinite(yi)) return false;
    const ZLMI_cut &cut = *cuts[k];
    for (size_t e = 0; e < cut.ind.size(); ++e) {
      q[cut.ind[e]] += static_cast<long double>(yi) * cut.val[e];
      mag[cut.ind[e]] += std::fabs(static_cast<long double>(yi) * cut.val[e]);
    }
    side += static_cast<long double>(yi) * cut.up;
    scale += std::fabs(static_cast<long double>(yi) * cut.up);
  }
  // The combination's largest value over the box.
  long double top = 0.0L;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (!ZLMI_certificate_addcolumn(q[j], mag[j], lb[j], ub[j], &top, &scale)) return false;
  // The margin must pass the rounding of the sums.
  return side - top > 1e-12L * scale;
}

int32_t ZLMI_relax_numcuts(const ZLMI_relax *rx) { return ZLMI_simopt_numcuts(&rx->simopt); }

int32_t ZLMI_relax_addcut(ZLMI_relax *rx, int32_t nz, const int32_t *ind, const double *val,
                          double lo, double up)
{
  if (!rx->linear) return ZLMI_RES_ERR_MIO_INTERNAL;
  try {
    return ZLMI_simopt_addcut(&rx->simopt, nz, ind, val, lo, up) ? ZLMI_RES_OK
                                                                 : ZLMI_RES_ERR_MIO_INTERNAL;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

int32_t ZLMI_relax_removecuts(ZLMI_relax *rx, int32_t num, const int32_t *cuts)
{
  if (num == 0) return ZLMI_RES_OK;
  if (!rx->linear) return ZLMI_RES_ERR_MIO_INTERNAL;
  try {
    return ZLMI_simopt_removecuts(&rx->simopt, num, cuts) ? ZLMI_RES_OK : ZLMI_RES_ERR_MIO_INTERNAL;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

bool ZLMI_relax_basishead(const ZLMI_relax *rx, std::vector<int32_t> *head)
{
  head->clear();
  return rx->linear && rx->numaux == 0 && ZLMI_simopt_getbasis(&rx->simopt, head);
}

int32_t ZLMI_relax_tableaurow(ZLMI_relax *rx, int32_t pos, std::vector<int32_t> *ind,
                              std::vector<double> *val, bool *ok)
{
  ind->clear();
  val->clear();
  *ok = false;
  if (!rx->linear || rx->numaux > 0) return ZLMI_RES_OK;
  try {
    *ok = ZLMI_simopt_tableaurow(&rx->simopt, pos, ind, val);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

const std::vector<ZLMI_cone> *ZLMI_relax_cones(const ZLMI_relax *rx)
{
  return rx->outerapprox ? &rx->cones : nullptr;
}

void ZLMI_relax_endouterapprox(ZLMI_relax *rx)
{
  if (!rx->outerapprox) return;
  rx->outerapprox = false;
  rx->usesimplex = false;
}

int32_t ZLMI_relax_numaux(const ZLMI_relax *rx) { return rx->numaux; }

const std::vector<ZLMI_powerrow> &ZLMI_relax_powerrows(const ZLMI_relax *rx)
{
  return rx->powerrows;
}

int32_t ZLMI_relax_liftcones(ZLMI_relax *rx)
{
  if (rx->numaux > 0) return ZLMI_RES_OK;
  if (!rx->outerapprox || !rx->usesimplex || ZLMI_simopt_numcuts(&rx->simopt) > 0)
    return ZLMI_RES_ERR_MIO_INTERNAL;
  try {
    ZLMI_prob ext = *rx->prob;
    std::vector<ZLMI_cone> cones = rx->cones;
    for (ZLMI_cone &cone : cones) {
      const size_t first = cone.type == ZLMI_CONE_ROTATED ? 2 : 1;
      if (cone.members.size() < 4 || !cone.aux.empty()) continue;
      // sum_i t_i - x_0 / 2 <= 0, or sum_i t_i - x_1 <= 0 for a rotated cone.
      for (size_t i = first; i < cone.members.size(); ++i) {
        cone.aux.push_back(ext.numvar++);
        ext.c.push_back(0.0);
        ext.lb.push_back(0.0);
        ext.ub.push_back(inf);
        ext.isint.push_back(0);
        ext.rowind.push_back(cone.aux.back());
        ext.rowval.push_back(1.0);
      }
      ext.rowind.push_back(cone.members[first - 1]);
      ext.rowval.push_back(first == 1 ? -0.5 : -1.0);
      ext.rowbeg.push_back(static_cast<int64_t>(ext.rowind.size()));
      ext.rlo.push_back(-inf);
      ext.rup.push_back(0.0);
      ext.rowlinear.push_back(1);
      ++ext.numcon;
    }
    const int32_t numaux = ext.numvar - rx->prob->numvar;
    if (numaux == 0) return ZLMI_RES_OK;
    ZLMI_prob_buildcolumns(&ext);
    rx->ext = std::move(ext);
    rx->cones = std::move(cones);
    rx->numaux = numaux;
    rx->extlb = rx->ext.lb;
    rx->extub = rx->ext.ub;
    ZLMI_simopt_init(&rx->simopt, rx->child->sys, rx->ext, rx->settings);
    rx->simopt.dump_prob = rx->settings.dump_prob;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

int32_t ZLMI_prob_loadrelaxsol(const ZLMI_prob &prob, ZLMI_opti *child, ZLMI_relaxsol *sol)
{
  if (int32_t r = ZLMI_opti_getsolsta(child, &sol->solsta)) return r;
  if (int32_t r = ZLMI_opti_getxxslice(child, &sol->x)) return r;
  std::vector<double> sux;
  try {
    if (int32_t r = ZLMI_opti_getslx(child, &sol->redcost)) return r;
    if (int32_t r = ZLMI_opti_getsux(child, &sux)) return r;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  sol->x.resize(prob.numvar);
  sol->redcost.resize(prob.numvar);
  for (int32_t j = 0; j < prob.numvar; ++j) sol->redcost[j] -= sux[j];
  return ZLMI_RES_OK;
}

int32_t ZLMI_babjob_getnumrows(const ZLMI_prob &p, const ZLMI_relaxsol &sol)
{
  // The basis holds the n + m + q columns and then the m + q logicals.
  const int64_t size = static_cast<int64_t>(sol.basis.size());
  if (sol.hasbasis && size >= p.numvar && (size - p.numvar) % 2 == 0)
    return static_cast<int32_t>((size - p.numvar) / 2);
  return static_cast<int32_t>(sol.y.size());
}

bool ZLMI_babjob_getobjval(const ZLMI_relaxsol &sol, double *out)
{
  if (sol.status != ZLMI_RELAX_OPTIMAL && !sol.dualbound) return false;
  *out = sol.bound;
  return true;
}

bool ZLMI_babjob_getprimal(const ZLMI_prob &p, const ZLMI_relaxsol &sol, double *out)
{
  if (sol.x.size() < static_cast<size_t>(p.numvar)) return false;
  std::copy(sol.x.begin(), sol.x.begin() + p.numvar, out);
  return true;
}

namespace {

bool splitredcost(const ZLMI_prob &p, const ZLMI_relaxsol &sol, double sign, double *out)
{
  if (sol.redcost.size() < static_cast<size_t>(p.numvar)) return false;
  for (int32_t j = 0; j < p.numvar; ++j) out[j] = std::max(sign * sol.redcost[j], 0.0);
  return true;
}

}  // namespace

bool ZLMI_babjob_getredcostlo(const ZLMI_prob &p, const ZLMI_relaxsol &sol, double *out)
{
  return splitredcost(p, sol, 1.0, out);
}

bool ZLMI_babjob_getredcostup(const ZLMI_prob &p, const ZLMI_relaxsol &sol, double *out)
{
  return splitredcost(p, sol, -1.0, out);
}

bool ZLMI_babjob_getrowdual(const ZLMI_prob &p, const ZLMI_relaxsol &sol, double *out)
{
  const int32_t m = ZLMI_babjob_getnumrows(p, sol);
  if (sol.y.size() < static_cast<size_t>(m)) return false;
  std::copy(sol.y.begin(), sol.y.begin() + m, out);
  return true;
}

bool ZLMI_babjob_getrowact(const ZLMI_prob &p, const ZLMI_relaxsol &sol, double *out)
{
  if (sol.x.size() < static_cast<size_t>(p.numvar)) return false;
  for (int32_t i = 0; i < p.numcon; ++i) {
    double a = 0.0;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) a += p.rowval[k] * sol.x[p.rowind[k]];
    out[i] = a;
  }
  return true;
}

bool ZLMI_babjob_getbasis(const ZLMI_prob &p, const ZLMI_relaxsol &sol, int32_t *out)
{
  const int64_t size = static_cast<int64_t>(sol.basis.size());
  if (!sol.hasbasis || size < p.numvar || (size - p.numvar) % 2 != 0) return false;
  const int64_t cols = p.numvar + (size - p.numvar) / 2;
  for (int64_t k = 0; k < cols; ++k)
    out[k] = ZLMI_prob_statusofsim(sol.basis[static_cast<size_t>(k)]);
  return true;
}
