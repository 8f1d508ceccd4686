// The feasibility pump: looks for a first solution when the root
// relaxation gave none. It alternates between a rounded point xr (the
// relaxation point with its integer variables randomly rounded one at a
// time inside the bounds that propagating the earlier roundings left) and a
// relaxation point x that minimises the distance to xr, mixed with a share
// alpha of the objective that decays by 0.9 per iteration (alpha starts at
// 1 at pump level 1, at 0 above). Binary variables are pumped first; general
// integer variables join in a second stage, their distance |x - xr| carried
// by an auxiliary variable d >= x - xr, d >= xr - x. A rounded point that
// repeats is perturbed by flipping its farthest variables; one seen before
// (a cycle) by a random restart. A stage stops at an integral relaxation
// point, at a rounded point that meets the problem, when the best distance
// has not fallen by 70 % in ten iterations, after 100 iterations or when
// the relaxations have used their iteration budget.
//
// The distance relaxations are solved on a child task cloned from the
// optimized task with every variable continuous, by the primal simplex
// (warm-started from the previous one) after a first relaxation by the dual
// simplex, which is solved only when the root relaxation's point does not
// meet the rows; by the interior point when the root relaxation used it
// alone. Between distance relaxations only objective coefficients
// and the bounds of the distance rows change. The pump is not tried after
// a root relaxation of more than 20000 iterations. The final point is
// offered through the checked offer, which completes the continuous part
// with the integers fixed.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "cmio/include/event.h"
#include "cmio/include/heurimpl.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "simng/simcodes.h"
#include "zolma.h"

namespace {

constexpr int32_t maxiter = 100;
constexpr int64_t maxsimiters = 100000;
constexpr int64_t maxipiters = 500;
constexpr int64_t maxrootiters = 20000;

int32_t res(int32_t r) { return ZLMI_res_from_taskres(r, __FILE__, __LINE__); }

// The working data of one run.
struct fprun {
  ZLMI_zlmi *o = nullptr;
  const ZLMI_prob *p = nullptr;
  childtask c;  // P: the distance relaxation
  // R: the rounding's bounds under propagation, the job's bounds again
  // after every rounding.
  std::vector<double> rlb, rub;
  ZLMI_propbox box;
  ZLMI_rowqueue queue;
  std::vector<double> lb0, ub0;
  std::vector<int32_t> binaries, generals;
  std::vector<double> x, xr;
  std::vector<double> c0;
  double objnorm = 0.0, alpha = 0.0;
  int32_t K = 0;
  uint32_t seed = 0;
  bool propflag = true;
  double propwork = 0.0;
  int32_t niter = 0;
  int64_t simiters = 0, ipiters = 0;
  // The first relaxation by the dual simplex, the distance relaxations by
  // the primal simplex, read from the basic solution; the interior point
  // when the root relaxation used it alone, the conic optimizer with cones
  // (ZLMI_feaspump_choosealgorithm).
  int32_t optimizer1 = ZLM_OPTIMIZER_DUAL_SIMPLEX, optimizer2 = ZLM_OPTIMIZER_PRIMAL_SIMPLEX;
  int32_t soltype = ZLM_SOL_BAS;
  bool general = false;                   // the general stage is on
  int32_t distfirst = -1, rowfirst = -1;  // d_0 and row m + 0, once added
};

uint32_t uniformbits(fprun *f)
{
  f->seed = ZLMI_rand_next(f->seed);
  return f->seed;
}
double uniform(fprun *f) { return static_cast<double>(uniformbits(f)) / 4294967296.0; }

// The rounding threshold drawn near 1/2: p = 2w(1 - w), 1 - p above 1/2.
double threshold(fprun *f)
{
  const double w = uniform(f), pr = 2.0 * w * (1.0 - w);
  return w > 0.5 ? 1.0 - pr : pr;
}

// A permutation of 0 .. count - 1 from a copy of the seed (the seed stays).
std::vector<int32_t> shuffled(uint32_t s, int32_t count)
{
  std::vector<int32_t> r(static_cast<size_t>(count));
  std::iota(r.begin(), r.end(), 0);
  for (int32_t k = count; k > 1; --k) {
    s = ZLMI_rand_next(s);
    std::swap(r[k - 1], r[s % static_cast<uint32_t>(k)]);
  }
  return r;
}

int32_t putbound(ZLMtask_t t, int32_t j, double l, double u)
{
  const bool hl = std::isfinite(l), hu = std::isfinite(u);
  const int32_t bk = hl && hu ? (l == u ? ZLM_BK_FX : ZLM_BK_RA)
                     : hl     ? ZLM_BK_LO
                     : hu     ? ZLM_BK_UP
                              : ZLM_BK_FR;
  return ZLM_putvarbound(t, j, bk, hl ? l : -1e30, hu ? u : 1e30);
}

int32_t setint(fprun *f, int32_t k, int32_t v) { return res(ZLM_putintparam(f->c.t, k, v)); }
int32_t setdou(fprun *f, int32_t k, double v) { return res(ZLM_putdouparam(f->c.t, k, v)); }

// The row-modified event of R: the row joins the incoming stack unless it
// is marked modified already.
int32_t onrowmodified(void *user, const ZLMI_event *ev)
{
  auto *f = static_cast<fprun *>(user);
  const int32_t row = ZLMI_event_getcon(ev);
  if (!f->box.modified[row]) f->queue.in.push_back(row);
  return ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_rowqueue_pop(ZLMI_rowqueue *q)
{
  if (q->out.empty()) {
    while (!q->in.empty()) {
      q->out.push_back(q->in.back());
      q->in.pop_back();
    }
  }
  if (q->out.empty()) return -1;
  const int32_t row = q->out.back();
  q->out.pop_back();
  return row;
}

void ZLMI_prob_splitintvars(const ZLMI_prob &p, const std::vector<double> &lb0,
                            const std::vector<double> &ub0, std::vector<int32_t> *binaries,
                            std::vector<int32_t> *generals)
{
  binaries->clear();
  generals->clear();
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j]) (lb0[j] >= 0 && ub0[j] <= 1 ? binaries : generals)->push_back(j);
}

int32_t ZLMI_feaspump_create(ZLMI_zlmi *zlmi, ZLMI_feaspump **out)
{
  try {
    *out = new ZLMI_feaspump;
  } catch (const std::bad_alloc &) {
    *out = nullptr;
    return ZLMI_RES_ERR_SPACE;
  }
  (*out)->zlmi = zlmi;
  return ZLMI_RES_OK;
}

void ZLMI_feaspump_free(ZLMI_feaspump **pump)
{
  if (!pump || !*pump) return;
  delete *pump;
  *pump = nullptr;
}

void ZLMI_feaspump_attach(ZLMI_optienv *optienv, const ZLMI_relaxsol *rootopti, ZLMI_feaspump *pump)
{
  pump->optienv = optienv;
  pump->rootopti = rootopti;
}

bool ZLMI_feaspump_rootbasis(const ZLMI_prob &p, const ZLMI_relaxsol &root, int32_t numaux,
                             int32_t numcon, std::vector<int32_t> *skc, std::vector<int32_t> *skx)
{
  const size_t n = static_cast<size_t>(p.numvar), size = root.basis.size();
  if (!root.hasbasis || numaux != 0 || numcon != p.numcon || size < n || (size - n) % 2 != 0 ||
      (size - n) / 2 < static_cast<size_t>(numcon))
    return false;
  // The engine's status of a column as a status key; a row takes that of
  // its slack column, which follows the variables.
  const auto key = [](uint8_t sta) {
    switch (sta) {
    case SIM_SB: return ZLM_SK_SUPBAS;
    case SIM_UL: return ZLM_SK_UPR;
    case SIM_LL: return ZLM_SK_LOW;
    case SIM_EQ: return ZLM_SK_FIX;
    default: return ZLM_SK_BAS;
    }
  };
  skx->resize(n);
  skc->resize(numcon);
  for (size_t j = 0; j < n; ++j) (*skx)[j] = key(root.basis[j]);
  for (int32_t i = 0; i < numcon; ++i) (*skc)[i] = key(root.basis[n + i]);
  return true;
}

bool ZLMI_feaspump_checkpoint(const ZLMI_prob &p, const double *x, double tol)
{
  for (int32_t j = 0; j < p.numvar; ++j)
    if (x[j] < p.lb[j] - tol || x[j] > p.ub[j] + tol) return false;
  for (int32_t i = 0; i < p.numcon; ++i) {
    if (!p.rowlinear[i]) return false;
    double act = 0.0;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) act += p.rowval[k] * x[p.rowind[k]];
    if (act < p.rlo[i] - tol || act > p.rup[i] + tol) return false;
  }
  return p.cones.empty();
}

int32_t ZLMI_feaspump_lpfailed(ZLMtask_t task, int32_t soltype, bool *failed)
{
  *failed = true;
  ZLMbooleant defined = 0;
  if (ZLM_solutiondef(task, soltype, &defined) != ZLM_RES_OK || !defined) return ZLMI_RES_OK;
  int32_t solsta = 0;
  if (int32_t r = res(ZLM_getsolsta(task, soltype, &solsta))) return r;
  *failed = solsta != ZLM_SOL_STA_OPTIMAL && solsta != ZLM_SOL_STA_PRIM_FEAS &&
            solsta != ZLM_SOL_STA_PRIM_AND_DUAL_FEAS;
  return ZLMI_RES_OK;
}

void ZLMI_feaspump_choosealgorithm(const ZLMI_prob &p, const ZLMI_relaxsol *root,
                                   int32_t *optimizer1, int32_t *optimizer2, int32_t *soltype)
{
  const int64_t simplex = root ? root->simplexiterations : 0;
  const int64_t interior = root ? root->iterations - simplex : 0;
  if (!p.cones.empty()) {
    *optimizer1 = *optimizer2 = ZLM_OPTIMIZER_CONIC;
    *soltype = ZLM_SOL_ITR;
  } else if (simplex == 0 && interior > 0) {
    *optimizer1 = *optimizer2 = ZLM_OPTIMIZER_INTPNT;
    *soltype = ZLM_SOL_ITR;
  } else {
    *optimizer1 = ZLM_OPTIMIZER_DUAL_SIMPLEX;
    *optimizer2 = ZLM_OPTIMIZER_PRIMAL_SIMPLEX;
    *soltype = ZLM_SOL_BAS;
  }
}

int32_t ZLMI_feaspump_getx(ZLMtask_t task, int32_t soltype, int32_t n, double *x)
{
  ZLMbooleant defined = 0;
  if (ZLM_solutiondef(task, soltype, &defined) != ZLM_RES_OK || !defined) return ZLMI_RES_OK;
  return res(ZLM_getxxslice(task, soltype, 0, n, x));
}

namespace {

// The child's parameters, made once.
int32_t ZLMI_feaspump_putparams(fprun *f)
{
  const ZLMI_settings &s = f->o->s;
  if (s.seed != 42)
    if (int32_t r = setint(f, ZLM_IPAR_SIM_SEED,
                           static_cast<int32_t>(static_cast<uint32_t>(s.seed) % 32749u)))
      return r;
  const std::pair<int32_t, int32_t> ints[] = {{ZLM_IPAR_LOG, s.dump_log ? 10 : 0},
                                              {ZLM_IPAR_TIMING_LEVEL, 0},
                                              {ZLM_IPAR_MIO_MODE, ZLM_MIO_MODE_IGNORED},
                                              {ZLM_IPAR_AUTO_UPDATE_SOL_INFO, 0},
                                              {ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_STATUS_KEYS},
                                              {ZLM_IPAR_NUM_THREADS, 1}};
  for (auto [k, v] : ints)
    if (int32_t r = setint(f, k, v)) return r;
  const std::pair<int32_t, double> dous[] = {{ZLM_DPAR_BASIS_TOL_S, 1e-9},
                                             {ZLM_DPAR_BASIS_REL_TOL_S, 0.0},
                                             {ZLM_DPAR_BASIS_TOL_X, std::min(s.inttol, s.feastol)},
                                             {ZLM_DPAR_INTPNT_CO_TOL_PFEAS, 1e-10},
                                             {ZLM_DPAR_INTPNT_CO_TOL_DFEAS, 1e-10}};
  for (auto [k, v] : dous)
    if (int32_t r = setdou(f, k, v)) return r;
  if (s.dump_log) {
    const std::pair<int32_t, int32_t> logs[] = {{ZLM_IPAR_LOG_PRESOLVE, 100000},
                                                {ZLM_IPAR_LOG_SIM, 1000000},
                                                {ZLM_IPAR_LOG_CUT_SECOND_OPT, 0}};
    for (auto [k, v] : logs)
      if (int32_t r = setint(f, k, v)) return r;
  }
  return ZLMI_RES_OK;
}

// The first relaxation's parameters.
int32_t ZLMI_feaspump_putlpparams(fprun *f)
{
  if (int32_t r = setint(f, ZLM_IPAR_PRESOLVE_USE, 1)) return r;
  if (int32_t r = setint(f, ZLM_IPAR_OPTIMIZER, f->optimizer1)) return r;
  if (f->optimizer1 == ZLM_OPTIMIZER_INTPNT)
    return setint(f, ZLM_IPAR_INTPNT_BASIS,
                  f->soltype == ZLM_SOL_BAS ? ZLM_BI_ALWAYS : ZLM_BI_NEVER);
  return ZLMI_RES_OK;
}

// The distance relaxations' parameters.
int32_t ZLMI_feaspump_putpumpparams(fprun *f)
{
  const std::pair<int32_t, int32_t> ints[] = {{ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_PRIMAL},
                                              {ZLM_IPAR_SIM_SWITCH_OPTIMIZER, 0},
                                              {ZLM_IPAR_SIM_DUAL_RESTRICT_SELECTION, 0},
                                              {ZLM_IPAR_SIM_PRIMAL_RESTRICT_SELECTION, 0},
                                              {ZLM_IPAR_SIM_MAX_ITERATIONS, 10000},
                                              {ZLM_IPAR_AUTO_UPDATE_SOL_INFO, 1},
                                              {ZLM_IPAR_PRESOLVE_USE, 0},
                                              {ZLM_IPAR_OPTIMIZER, f->optimizer2}};
  for (auto [k, v] : ints)
    if (int32_t r = setint(f, k, v)) return r;
  if (f->optimizer2 == ZLM_OPTIMIZER_INTPNT)
    return setint(f, ZLM_IPAR_INTPNT_BASIS,
                  f->soltype == ZLM_SOL_BAS ? ZLM_BI_ALWAYS : ZLM_BI_NEVER);
  return ZLMI_RES_OK;
}

// One optimize of P within the time left; the iterations go into the
// run's sums.
int32_t optimize(fprun *f, bool first)
{
  ZLMtask_t t = f->c.t;
  if (int32_t r = setdou(f, ZLM_DPAR_OPTIMIZER_MAX_TIME, ZLMI_heur_timeleft(f->o))) return r;
  ZLMrescodee trm = ZLM_RES_OK;
  const int32_t r = ZLM_optimizetrm(t, &trm);
  if (r == ZLM_RES_ERR_SPACE) return ZLMI_RES_ERR_SPACE;
  int32_t primal = 0, dual = 0, ip = 0;
  ZLM_getintinf(t, ZLM_IINF_SIM_PRIMAL_ITER, &primal);
  ZLM_getintinf(t, ZLM_IINF_SIM_DUAL_ITER, &dual);
  ZLM_getintinf(t, ZLM_IINF_INTPNT_ITER, &ip);
  const int32_t opt = first ? f->optimizer1 : f->optimizer2;
  if (opt == ZLM_OPTIMIZER_INTPNT || opt == ZLM_OPTIMIZER_CONIC)
    f->ipiters += ip;
  else
    f->simiters += first ? dual : primal;
  if (trm == ZLM_RES_TRM_MAX_TIME) return ZLMI_RES_TRM_MAX_TIME;
  return ZLMI_RES_OK;
}

// Marks every row of R modified afresh, which queues them all.
int32_t ZLMI_prob_refreshrows(ZLMI_propbox *box)
{
  for (int32_t i = 0; i < ZLMI_propbox_numrows(*box); ++i) {
    ZLMI_con_setmodified(box, i, 0);
    if (int32_t r = ZLMI_con_setmodified(box, i, 1)) return r;
  }
  return ZLMI_RES_OK;
}

// Rounding with propagation at iteration t: the pumped variables,
// binaries then general integers, each group nearest to an integer first
// (every tenth iteration with a twentieth of each group's entries
// swapped), rounded one at a time inside the bounds that the fixings
// before them propagated in R (an infeasible propagation is not acted
// upon). Propagation stops for the rest of the run once its work (row
// lengths / 1000) exceeds 1e6.
int32_t ZLMI_feaspump_roundprop(fprun *f, int32_t t)
{
  const ZLMI_prob &p = *f->p;
  for (int32_t j = 0; j < p.numvar; ++j) f->xr[j] = std::clamp(f->x[j], f->lb0[j], f->ub0[j]);
  std::vector<int32_t> order;
  for (const std::vector<int32_t> *group : {&f->binaries, &f->generals}) {
    if (group == &f->generals && !f->general && !f->binaries.empty()) continue;
    std::vector<int32_t> part(*group);
    auto near = [&](int32_t j) { return std::fabs(f->x[j] - std::floor(f->x[j] + 0.5)); };
    std::stable_sort(part.begin(), part.end(),
                     [&](int32_t a, int32_t b) { return near(a) < near(b); });
    const int32_t count = static_cast<int32_t>(part.size());
    const int32_t B = static_cast<int32_t>(std::floor(count * 0.1 * 0.5 + 0.5));
    if (t > 0 && t % 10 == 0 && B > 0) {
      const std::vector<int32_t> r = shuffled(f->seed, count);
      for (int32_t i = 0; i < B; ++i) std::swap(part[r[i]], part[r[i + B]]);
    }
    order.insert(order.end(), part.begin(), part.end());
  }
  ZLMI_eventhandler handler{"Rounding propagation event handler", onrowmodified, f};
  if (int32_t r =
          ZLMI_eventdispatcher_subscribe(&f->box.events, &handler, ZLMI_EVENTTYPE_CONMODIFIED))
    return r;
  int32_t err = ZLMI_prob_refreshrows(&f->box);
  for (size_t k = 0; k < order.size() && err == ZLMI_RES_OK; ++k) {
    const int32_t j = order[k];
    const double lbR = f->rlb[j], ubR = f->rub[j];
    const double lo = std::floor(std::max(f->lb0[j], std::min(lbR, ubR)) + 0.5);
    const double hi = std::floor(std::min(f->ub0[j], std::max(lbR, ubR)) + 0.5);
    const double v = f->xr[j];
    if (lo <= v && v <= hi)
      f->xr[j] = std::floor(v + threshold(f));
    else
      f->xr[j] = v < lo ? lo : hi;
    if ((err = ZLMI_var_setlb(&f->box, j, f->xr[j]))) break;
    if ((err = ZLMI_var_setub(&f->box, j, f->xr[j]))) break;
    while (f->propflag) {
      const int32_t row = ZLMI_rowqueue_pop(&f->queue);
      if (row < 0) break;
      ZLMI_con_setmodified(&f->box, row, 0);
      char infeasible = 0;
      if ((err = ZLMI_con_propagate(&f->box, row, f->o->s, &infeasible, nullptr, nullptr, false)))
        break;
      f->propwork += static_cast<double>(p.rowbeg[row + 1] - p.rowbeg[row]) / 1000.0;
      if (f->propwork > 1e6) f->propflag = false;
    }
  }
  ZLMI_eventdispatcher_unsubscribe(&f->box.events, &handler, ZLMI_EVENTTYPE_CONMODIFIED);
  f->queue.in.clear();
  f->queue.out.clear();
  std::fill(f->box.modified.begin(), f->box.modified.end(), 0);
  f->rlb = f->lb0;
  f->rub = f->ub0;
  return err;
}

// Plain random rounding of the pumped variables.
void ZLMI_feaspump_roundplain(fprun *f)
{
  const ZLMI_prob &p = *f->p;
  for (int32_t j = 0; j < p.numvar; ++j) f->xr[j] = std::clamp(f->x[j], f->lb0[j], f->ub0[j]);
  for (const std::vector<int32_t> *group : {&f->binaries, &f->generals}) {
    if (group == &f->generals && !f->general && !f->binaries.empty()) continue;
    for (int32_t j : *group)
      f->xr[j] = std::clamp(std::floor(f->xr[j] + threshold(f)), f->lb0[j], f->ub0[j]);
  }
}

int32_t round(fprun *f, int32_t t)
{
  if (f->propflag) return ZLMI_feaspump_roundprop(f, t);
  ZLMI_feaspump_roundplain(f);
  return ZLMI_RES_OK;
}

void flipone(fprun *f, int32_t j)
{
  f->xr[j] = std::clamp(f->xr[j] > f->x[j] ? f->xr[j] - 1 : f->xr[j] + 1, f->lb0[j], f->ub0[j]);
}

using candidates = std::vector<std::pair<double, int32_t>>;

// Flips the T farthest candidates (T from 10 to 29) towards x, none of
// distance below 0.02 (below the integrality tolerance when no candidate
// is farther than 0.02).
void ZLMI_feaspump_flip(fprun *f, const candidates &cands)
{
  candidates order(cands);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto &a, const auto &b) { return a.first > b.first; });
  const int32_t T = static_cast<int32_t>(uniformbits(f) % 20) + 10;
  const double d = !order.empty() && order[0].first > 0.02 ? 0.02 : f->o->s.inttol;
  int32_t flipped = 0;
  for (const auto &[dist, j] : order) {
    if (flipped >= T || dist < d) break;
    flipone(f, j);
    ++flipped;
  }
}

// A random restart: in the binary stage candidates flipped at random, the
// farther ones likelier; in the general stage v general integers, chosen
// at random, get a random value of a window of at most 100 values.
void ZLMI_feaspump_restart(fprun *f, const candidates &cands, int32_t v)
{
  if (!f->general) {
    double largest = 0.0;
    for (const auto &c : cands) largest = std::max(largest, c.first);
    const double d = largest > 0.02 ? 0.02 : f->o->s.inttol;
    for (const auto &[dist, j] : cands)
      if (std::max(uniform(f) - 0.3, 0.0) + dist > 0.5 && dist > d) flipone(f, j);
    return;
  }
  const std::vector<int32_t> r = shuffled(f->seed, static_cast<int32_t>(f->generals.size()));
  for (int32_t k = 0; k < std::min<int32_t>(v, static_cast<int32_t>(r.size())); ++k) {
    const int32_t j = f->generals[r[k]];
    const double lb = f->lb0[j], ub = f->ub0[j], fv = f->xr[j];
    double lo = std::floor(lb), top = std::ceil(ub);
    if (top - lo == 0) {
      f->xr[j] = ub;
      continue;
    }
    if (!(top - lo < 100)) {
      if (std::fabs(fv - lb) < 100) {
        top = std::ceil(lb + 100);
      } else if (std::fabs(ub - fv) < 100) {
        lo = std::floor(ub - 100);
      } else {
        lo = std::floor(fv - 50);
        top = std::ceil(fv + 50);
      }
    }
    const int64_t g = static_cast<int64_t>(top - lo);
    if (g <= 0) continue;
    const int64_t kk = static_cast<int64_t>(uniformbits(f) % static_cast<uint64_t>(g));
    double nv = lo + static_cast<double>(kk);
    if (kk == static_cast<int64_t>(std::floor(fv + 0.5) - lo)) nv += 1;
    f->xr[j] = std::clamp(nv, lb, ub);
  }
}

// An auxiliary variable d_J and the rows -x + d_J, x + d_J for every
// general integer variable (their bounds are put with the objective).
int32_t ZLMI_feaspump_adddistrows(fprun *f)
{
  ZLMtask_t t = f->c.t;
  const int32_t g = static_cast<int32_t>(f->generals.size());
  if (g == 0 || f->distfirst >= 0) return ZLMI_RES_OK;
  int32_t nv = 0, nc = 0;
  if (int32_t r = res(ZLM_getnumvar(t, &nv))) return r;
  if (int32_t r = res(ZLM_getnumcon(t, &nc))) return r;
  f->distfirst = nv;
  f->rowfirst = nc;
  if (int32_t r = res(ZLM_appendvars(t, g))) return r;
  if (int32_t r = res(ZLM_appendcons(t, 2 * g))) return r;
  for (int32_t k = 0; k < g; ++k) {
    if (int32_t r = res(ZLM_putvarbound(t, nv + k, ZLM_BK_FR, -1e30, 1e30))) return r;
    const int32_t sub[2] = {f->generals[k], nv + k};
    const double lo[2] = {-1.0, 1.0}, hi[2] = {1.0, 1.0};
    if (int32_t r = res(ZLM_putarow(t, nc + k, 2, sub, lo))) return r;
    if (int32_t r = res(ZLM_putarow(t, nc + g + k, 2, sub, hi))) return r;
    if (int32_t r = res(ZLM_putconbound(t, nc + k, ZLM_BK_FR, -1e30, 1e30))) return r;
    if (int32_t r = res(ZLM_putconbound(t, nc + g + k, ZLM_BK_FR, -1e30, 1e30))) return r;
  }
  return ZLMI_RES_OK;
}

// In simplex mode the warm start gains the new columns and rows: every d_J
// basic, and of its two rows the one that x holds tight at its lower side,
// the other basic.
int32_t ZLMI_feaspump_syncdist(fprun *f)
{
  if (f->soltype != ZLM_SOL_BAS || f->distfirst < 0) return ZLMI_RES_OK;
  ZLMtask_t t = f->c.t;
  ZLMbooleant defined = 0;
  if (ZLM_solutiondef(t, ZLM_SOL_BAS, &defined) != ZLM_RES_OK || !defined) return ZLMI_RES_OK;
  const int32_t g = static_cast<int32_t>(f->generals.size());
  std::vector<int32_t> skx(g, ZLM_SK_BAS), skc(2 * static_cast<size_t>(g));
  for (int32_t k = 0; k < g; ++k) {
    const int32_t j = f->generals[k];
    const bool above = f->x[j] >= f->xr[j];
    skc[k] = above ? ZLM_SK_LOW : ZLM_SK_BAS;
    skc[g + k] = above ? ZLM_SK_BAS : ZLM_SK_LOW;
  }
  if (int32_t r = res(ZLM_putskxslice(t, ZLM_SOL_BAS, f->distfirst, f->distfirst + g, skx.data())))
    return r;
  return res(ZLM_putskcslice(t, ZLM_SOL_BAS, f->rowfirst, f->rowfirst + 2 * g, skc.data()));
}

// The distance objective of xr, mixed with alpha of the objective.
int32_t putobjective(fprun *f)
{
  ZLMtask_t t = f->c.t;
  const ZLMI_prob &p = *f->p;
  const int32_t n = p.numvar, g = static_cast<int32_t>(f->generals.size());
  const double alpha = f->alpha;
  std::vector<double> c(n, 0.0);
  if (alpha > 0)
    for (int32_t j = 0; j < n; ++j)
      c[j] = alpha * std::sqrt(static_cast<double>(f->binaries.size())) / f->objnorm * f->c0[j];
  for (int32_t j : f->binaries) c[j] += f->xr[j] == 0.0 ? 1.0 - alpha : alpha - 1.0;
  if (f->general && f->distfirst >= 0) {
    for (int32_t k = 0; k < g; ++k) {
      const int32_t j = f->generals[k];
      double dc = 0.0;
      if (f->lb0[j] < f->xr[j] && f->xr[j] < f->ub0[j]) {
        dc = 1.0;
        if (int32_t r = res(ZLM_putconbound(t, f->rowfirst + k, ZLM_BK_LO, -f->xr[j], 1e30)))
          return r;
        if (int32_t r = res(ZLM_putconbound(t, f->rowfirst + g + k, ZLM_BK_LO, f->xr[j], 1e30)))
          return r;
      } else {
        if (int32_t r = res(ZLM_putconbound(t, f->rowfirst + k, ZLM_BK_FR, -1e30, 1e30))) return r;
        if (int32_t r = res(ZLM_putconbound(t, f->rowfirst + g + k, ZLM_BK_FR, -1e30, 1e30)))
          return r;
        c[j] += f->xr[j] == f->lb0[j] ? 1.0 - alpha : alpha - 1.0;
      }
      if (int32_t r = res(ZLM_putcj(t, f->distfirst + k, dc))) return r;
    }
  }
  return res(ZLM_putcslice(t, 0, n, c.data()));
}

// The pump loop over the pumped variables; status 1 relaxation failed,
// 2 stalled, 3 iteration limit, 4 relaxation iteration budget, 5 restarts
// spent, 6 found.
int32_t ZLMI_feaspump_loop(fprun *f, int32_t *status)
{
  const ZLMI_settings &s = f->o->s;
  const int32_t n = f->p->numvar;
  std::vector<int32_t> pumped(f->binaries);
  if (f->general) pumped.insert(pumped.end(), f->generals.begin(), f->generals.end());
  const int32_t g = static_cast<int32_t>(f->generals.size());
  int32_t v = static_cast<int32_t>(std::floor(0.25 * g + 0.5));
  const int32_t vmin = static_cast<int32_t>(std::floor(0.1 * g + 0.5));
  double dmin = std::numeric_limits<double>::infinity();
  std::vector<double> best(f->xr), prev(f->xr), history;
  std::vector<std::pair<double, std::vector<double>>> stored;
  int32_t restarts = 0;
  const int32_t entry = f->niter;
  auto equal = [&](const std::vector<double> &a, const std::vector<double> &b) {
    for (int32_t j = 0; j < n; ++j)
      if (!ZLMI_tol_eq(s, a[j], b[j])) return false;
    return true;
  };
  for (int32_t j = f->niter;; j = f->niter) {
    candidates cands;
    double dist = 0.0;
    for (int32_t k : pumped) {
      const double d = std::fabs(f->xr[k] - f->x[k]);
      dist += d;
      if (d > s.inttol) cands.push_back({d, k});
    }
    if (dist < dmin) {
      best = f->xr;
      dmin = dist;
    }
    if (j > entry) {
      history.push_back(dmin);
      const size_t i = history.size() - 1;
      // The best distance has to fall by 70 % in ten iterations.
      if (i >= 10 && history[i - 10] > 0 && (history[i - 10] - dmin) / history[i - 10] < 0.7) {
        f->xr = best;
        *status = 2;
        return ZLMI_RES_OK;
      }
      if (equal(f->xr, prev)) ZLMI_feaspump_flip(f, cands);
      if (j >= f->K) {
        const bool cycle = std::any_of(stored.begin(), stored.end(), [&](const auto &st) {
          return std::fabs(st.first - f->alpha) < 0.005 && equal(st.second, f->xr);
        });
        if (cycle) {
          if (f->general && restarts >= 50) {
            *status = 5;
            return ZLMI_RES_OK;
          }
          ZLMI_feaspump_restart(f, cands, v);
          if (f->general) v = std::min(g, v + 5);
          ++restarts;
        } else if (f->general) {
          v = std::max(vmin, static_cast<int32_t>(std::floor(0.9 * v + 0.5)));
        }
      }
    }
    if (ZLMI_feaspump_checkpoint(*f->p, f->xr.data(), s.feastol)) {
      *status = 6;
      return ZLMI_RES_OK;
    }
    f->niter = j + 1;
    if (f->niter >= f->K) stored.push_back({f->alpha, f->xr});
    f->alpha = f->alpha * 0.9 < 1e-4 ? 0.0 : f->alpha * 0.9;
    if (j >= maxiter || ZLMI_heur_timeout(f->o)) {
      f->xr = best;
      *status = 3;
      return ZLMI_RES_OK;
    }
    if (int32_t r = putobjective(f)) return r;
    if (int32_t r = optimize(f, false)) return r;
    bool failed = true;
    if (int32_t r = ZLMI_feaspump_lpfailed(f->c.t, f->soltype, &failed)) return r;
    if (int32_t r = ZLMI_feaspump_getx(f->c.t, f->soltype, n, f->x.data())) return r;
    if (f->simiters > maxsimiters || f->ipiters > maxipiters) {
      f->xr = best;
      *status = 4;
      return ZLMI_RES_OK;
    }
    if (failed) {
      f->xr = best;
      *status = 1;
      return ZLMI_RES_OK;
    }
    const bool integral = std::all_of(pumped.begin(), pumped.end(), [&](int32_t k) {
      return std::fabs(f->x[k] - std::floor(f->x[k] + 0.5)) <= s.inttol;
    });
    if (integral) {
      f->xr = f->x;
      *status = 6;
      return ZLMI_RES_OK;
    }
    prev = f->xr;
    if (int32_t r = round(f, f->niter)) return r;
  }
}

// P's child task: a task of the searched problem's rows with every
// variable continuous, minimising from the job's bounds.
int32_t makechild(fprun *f)
{
  ZLMI_zlmi *o = f->o;
  if (int32_t r = ZLMI_heur_clonetask(o, &f->c.t)) return r;
  ZLMtask_t t = f->c.t;
  for (int32_t j = 0; j < f->p->numvar; ++j)
    if (f->p->isint[j])
      if (int32_t r = res(ZLM_putvartype(t, j, ZLM_VAR_TYPE_CONT))) return r;
  if (int32_t r = res(ZLM_deletesolution(t, ZLM_SOL_ITG))) return r;
  if (int32_t r = res(ZLM_putcallbackfunc(t, nullptr, nullptr))) return r;
  if (int32_t r = res(ZLM_putobjsense(t, ZLM_OBJECTIVE_SENSE_MINIMIZE))) return r;
  if (int32_t r = res(ZLM_putcfix(t, 0.0))) return r;
  for (int32_t j = 0; j < f->p->numvar; ++j)
    if (int32_t r = res(putbound(t, j, f->lb0[j], f->ub0[j]))) return r;
  return ZLMI_feaspump_putparams(f);
}

// In simplex mode the distance relaxations start from the root
// relaxation's basis when the pump starts from its point.
int32_t copyrootbasis(fprun *f, const ZLMI_relaxsol &root)
{
  if (f->soltype != ZLM_SOL_BAS) return ZLMI_RES_OK;
  ZLMtask_t t = f->c.t;
  int32_t numcon = 0;
  if (int32_t r = res(ZLM_getnumcon(t, &numcon))) return r;
  std::vector<int32_t> skc, skx;
  if (!ZLMI_feaspump_rootbasis(*f->p, root, ZLMI_relax_numaux(f->o->relax), numcon, &skc, &skx))
    return ZLMI_RES_OK;
  if (int32_t r = res(ZLM_putskc(t, ZLM_SOL_BAS, skc.data()))) return r;
  return res(ZLM_putskx(t, ZLM_SOL_BAS, skx.data()));
}

int32_t pumprun(ZLMI_feaspump *pump, fprun *f, bool interior)
{
  ZLMI_zlmi *o = pump->zlmi;
  const ZLMI_settings &s = o->s;
  const ZLMI_prob &p = o->prob;
  const int32_t n = p.numvar;
  f->o = o;
  f->p = &p;
  const ZLMI_relaxsol *root = pump->rootopti;
  const bool hasroot =
      root && root->status == ZLMI_RELAX_OPTIMAL && static_cast<int32_t>(root->x.size()) == n;
  // A root relaxation that took long says the distance relaxations would.
  if (hasroot && p.cones.empty() && root->iterations > maxrootiters) return ZLMI_RES_OK;
  ZLMI_feaspump_choosealgorithm(p, root, &f->optimizer1, &f->optimizer2, &f->soltype);
  if (interior && f->soltype == ZLM_SOL_BAS) {
    f->optimizer1 = f->optimizer2 = ZLM_OPTIMIZER_INTPNT;
    f->soltype = ZLM_SOL_ITR;
  }
  f->lb0 = o->glb;
  f->ub0 = o->gub;
  f->rlb = f->lb0;
  f->rub = f->ub0;
  if (int32_t r = ZLMI_propbox_init(&f->box, p, nullptr, f->rlb.data(), f->rub.data())) return r;
  ZLMI_prob_splitintvars(p, f->lb0, f->ub0, &f->binaries, &f->generals);
  if (f->binaries.empty() && f->generals.empty()) return ZLMI_RES_OK;
  f->seed = static_cast<uint32_t>(s.seed == -1 ? 0 : s.seed);
  f->x.assign(n, 0.0);
  f->xr.assign(n, 0.0);
  if (int32_t r = makechild(f)) return r;
  bool started = false;
  if (hasroot) {
    f->x = root->x;
    started = ZLMI_feaspump_checkpoint(p, f->x.data(), s.feastol);
    if (started)
      if (int32_t r = copyrootbasis(f, *root)) return r;
  }
  if (!started) {
    if (int32_t r = ZLMI_feaspump_putlpparams(f)) return r;
    if (int32_t r = optimize(f, true)) return r;
    if (int32_t r = ZLMI_feaspump_getx(f->c.t, f->soltype, n, f->x.data())) return r;
  }
  if (int32_t r = ZLMI_feaspump_putpumpparams(f)) return r;
  f->alpha = std::clamp(s.feaspump_objweight, 0.0, 1.0);
  f->c0 = p.c;
  f->objnorm = 0.0;
  for (double c : p.c) f->objnorm += c * c;
  f->objnorm = std::sqrt(f->objnorm);
  f->K = 0;
  if (f->objnorm < 0.01 && f->alpha > 0) {
    f->alpha = 0.0;
  } else if (f->alpha > 0) {
    // The iteration from which the objective's share is below 0.005.
    f->K = static_cast<int32_t>(
        std::ceil(std::log(0.005 / (f->alpha * (1.0 - 0.9))) / std::log(0.9) + 1));
  }
  f->general = f->binaries.empty();
  if (f->general)
    if (int32_t r = ZLMI_feaspump_adddistrows(f)) return r;
  if (int32_t r = round(f, 0)) return r;
  int32_t status = 0;
  if (!f->binaries.empty()) {
    if (int32_t r = ZLMI_feaspump_loop(f, &status)) return r;
  }
  // A binary stage that ends at a point meeting the rows still leaves the
  // general integers to be made integral.
  if (!f->generals.empty()) {
    if (!f->binaries.empty()) {
      f->general = true;
      if (int32_t r = round(f, f->niter)) return r;
      if (int32_t r = ZLMI_feaspump_adddistrows(f)) return r;
    }
    if (int32_t r = ZLMI_feaspump_syncdist(f)) return r;
    if (int32_t r = ZLMI_feaspump_loop(f, &status)) return r;
  }
  // Statuses 2 to 5 leave the best rounded point, which the checked offer
  // judges after completing its continuous part.
  if (status == 0) return ZLMI_RES_OK;
  return ZLMI_heur_offer(o, ZLMI_HEUR_FEASPUMP, f->xr);
}

}  // namespace

int32_t ZLMI_feaspump_run(ZLMI_feaspump *pump)
{
  ZLMI_zlmi *o = pump->zlmi;
  if (pump->runs >= o->s.feaspump_max_runs || o->hasinc) {
    ZLMI_heur_state(o).declined = true;
    return ZLMI_RES_OK;
  }
  ++pump->runs;
  try {
    // Simplex relaxations end at vertices, where the rounded points cycle
    // sooner than at the interior point's central points; a simplex run
    // that found nothing is followed by one on the interior point.
    for (bool interior : {false, true}) {
      fprun f;
      const int32_t r = pumprun(pump, &f, interior);
      ZLMI_heur_state(o).h[ZLMI_HEUR_FEASPUMP].work += f.simiters + f.ipiters;
      if (r != ZLMI_RES_OK || o->hasinc || f.soltype != ZLM_SOL_BAS || f.niter == 0) return r;
    }
    return ZLMI_RES_OK;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}
