// The linear relaxation on the simplex engine's task layer. The engine takes
// the whole problem per run and returns the basis it ends in, so a hot start
// is the statuses of the previous basis; between runs only the bound arrays
// change, and the column-wise matrix is rebuilt when cut rows come or go.
#include "cmio/include/simopt.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include "cmio/include/cut.h"
#include "cmio/include/heurimpl.h"
#include "cmio/include/miomem.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/miotree.h"
#include "cmio/include/opti.h"
#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "simng/factor.h"
#include "simng/lopro.h"
#include "simng/task.h"
#include "zolma.h"
#include "zolma/drivers/zolmaray.h"

// The factored basis of the last solve, kept for tableau rows until the
// next solve or change of the problem.
struct ZLMI_simfactor {
  lopro lp;
  simfactor<R64> fac;
  std::vector<int32_t> head;   // per engine row the basic engine column
  std::vector<int32_t> where;  // per caller column its basis position, -1 nonbasic
  std::vector<double> rho;
};

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

int32_t numrows(const ZLMI_simopt *so) { return so->m + static_cast<int32_t>(so->cuts.size()); }

void invalidate(ZLMI_simopt *so)
{
  so->basisvalid = false;
  so->factor.reset();
}

// The matrix with the constraint rows, the cut rows and the slack columns;
// the slack bounds from the rows and cuts.
void build(ZLMI_simopt *so)
{
  const ZLMI_prob &p = *so->prob;
  const int32_t n = so->n, m = so->m, q = static_cast<int32_t>(so->cuts.size());
  // Cut coefficients by variable: counts, starts, fill.
  std::vector<int64_t> cutbeg(n + 1, 0);
  for (const ZLMI_simcut &cut : so->cuts)
    for (int32_t j : cut.ind) ++cutbeg[j + 1];
  for (int32_t j = 0; j < n; ++j) cutbeg[j + 1] += cutbeg[j];
  std::vector<int64_t> fill(cutbeg.begin(), cutbeg.end() - 1);
  std::vector<int32_t> cutrow(cutbeg[n]);
  std::vector<double> cutval(cutbeg[n]);
  for (int32_t k = 0; k < q; ++k) {
    const ZLMI_simcut &cut = so->cuts[k];
    for (size_t t = 0; t < cut.ind.size(); ++t) {
      const int64_t at = fill[cut.ind[t]]++;
      cutrow[at] = m + k;
      cutval[at] = cut.val[t];
    }
  }
  const int32_t cols = n + m + q;
  so->colptr.assign(cols + 1, 0);
  so->sub.clear();
  so->val.clear();
  so->sub.reserve(p.colind.size() + cutrow.size() + m + q);
  so->val.reserve(p.colind.size() + cutrow.size() + m + q);
  for (int32_t j = 0; j < n; ++j) {
    // Entries of rows beyond the loaded ones are left out.
    for (int64_t k = p.colbeg[j]; k < p.colbeg[j + 1]; ++k) {
      if (p.colind[k] >= m) continue;
      so->sub.push_back(p.colind[k]);
      so->val.push_back(p.colval[k]);
    }
    so->sub.insert(so->sub.end(), cutrow.begin() + cutbeg[j], cutrow.begin() + cutbeg[j + 1]);
    so->val.insert(so->val.end(), cutval.begin() + cutbeg[j], cutval.begin() + cutbeg[j + 1]);
    so->colptr[j + 1] = static_cast<int64_t>(so->sub.size());
  }
  for (int32_t i = 0; i < m + q; ++i) {
    so->sub.push_back(i);
    so->val.push_back(-1.0);
    so->colptr[n + i + 1] = static_cast<int64_t>(so->sub.size());
  }
  so->c.resize(cols, 0.0);
  so->lb.resize(cols);
  so->ub.resize(cols);
  for (int32_t i = 0; i < m; ++i) {
    so->lb[n + i] = p.rlo[i];
    so->ub[n + i] = p.rup[i];
  }
  for (int32_t k = 0; k < q; ++k) {
    so->lb[n + m + k] = so->cuts[k].lo;
    so->ub[n + m + k] = so->cuts[k].up;
  }
  so->rhs.assign(m + q, 0.0);
  so->built = true;
}

simlp_input input(const ZLMI_simopt *so)
{
  simlp_input in;
  in.m = numrows(so);
  in.n = so->n + in.m;
  in.colptr = so->colptr.data();
  in.sub = so->sub.data();
  in.val = so->val.data();
  in.c = so->c.data();
  in.b = so->rhs.data();
  in.bl = so->lb.data();
  in.bu = so->ub.data();
  return in;
}

// The engine's problem of a solve with variables left out (elim_fixed).
struct engineproblem {
  std::vector<int64_t> colptr;
  std::vector<int32_t> sub;
  std::vector<double> val, c, lb, ub, rhs;
  double k = 0.0;  // objective of the variables left out
  simlp_input in;
};

// Leaves out the structural variables that are fixed and nonbasic in the
// hot start; false (and the maps cleared) when none is.
bool leaveoutfixed(ZLMI_simopt *so, const simlp_input &full, engineproblem *e)
{
  so->fixed.clear();
  so->eng2mio.clear();
  so->mio2eng.clear();
  const size_t total = static_cast<size_t>(full.n) + static_cast<size_t>(full.m);
  if (!so->elim_fixed || !so->hotstart_basis || so->varsta.size() != total) return false;
  for (int32_t j = 0; j < so->n; ++j)
    if (so->lb[j] == so->ub[j] && std::isfinite(so->lb[j]) && so->varsta[j] != SIM_BS)
      so->fixed.emplace_back(j, so->lb[j]);
  if (so->fixed.empty()) return false;
  so->mio2eng.assign(full.n, 0);
  for (const auto &[j, v] : so->fixed) so->mio2eng[j] = -1;
  e->rhs.assign(full.b, full.b + full.m);
  e->colptr.assign(1, 0);
  for (int32_t j = 0; j < full.n; ++j) {
    const int64_t beg = full.colptr[j], end = full.colptr[j + 1];
    if (so->mio2eng[j] < 0) {
      const double v = so->lb[j];
      for (int64_t k = beg; k < end; ++k) e->rhs[full.sub[k]] -= full.val[k] * v;
      e->k += full.c[j] * v;
      continue;
    }
    so->mio2eng[j] = static_cast<int32_t>(so->eng2mio.size());
    so->eng2mio.push_back(j);
    e->sub.insert(e->sub.end(), full.sub + beg, full.sub + end);
    e->val.insert(e->val.end(), full.val + beg, full.val + end);
    e->colptr.push_back(static_cast<int64_t>(e->sub.size()));
    e->c.push_back(full.c[j]);
    e->lb.push_back(full.bl[j]);
    e->ub.push_back(full.bu[j]);
  }
  e->in = full;
  e->in.n = static_cast<int32_t>(so->eng2mio.size());
  e->in.colptr = e->colptr.data();
  e->in.sub = e->sub.data();
  e->in.val = e->val.data();
  e->in.c = e->c.data();
  e->in.b = e->rhs.data();
  e->in.bl = e->lb.data();
  e->in.bu = e->ub.data();
  return true;
}

// The engine's result of a problem with variables left out, for every
// column: a left-out variable at its value (a ray does not move it), with
// reduced cost c - aᵀy (-aᵀy for a certificate of infeasibility) and
// status EQ; the objectives
// with the constant of the left-out variables (not those of a ray).
void restorefixed(const ZLMI_simopt *so, const simlp_input &full, const engineproblem &e,
                  simtask_result *r)
{
  const int32_t ne = e.in.n, n = full.n, m = full.m;
  const bool expanded = r->colsta.size() == static_cast<size_t>(ne) + static_cast<size_t>(m);
  std::vector<double> x(n, 0.0), sv(n, 0.0);
  std::vector<uint8_t> sta;
  if (expanded) sta.assign(static_cast<size_t>(n) + m, SIM_EQ);
  const bool hasx = r->x.size() == static_cast<size_t>(ne);
  const bool hass = r->s.size() == static_cast<size_t>(ne);
  for (int32_t k = 0; k < ne; ++k) {
    const int32_t j = so->eng2mio[k];
    if (hasx) x[j] = r->x[k];
    if (hass) sv[j] = r->s[k];
    if (expanded) sta[j] = r->colsta[k];
  }
  const bool ray = r->solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER;
  const bool dualray = r->solsta == SIM_SOLSTA_DUAL_INFEAS_CER;
  const bool hasy = r->y.size() == static_cast<size_t>(m);
  for (const auto &[j, v] : so->fixed) {
    x[j] = dualray ? 0.0 : v;
    double d = ray ? 0.0 : full.c[j];
    if (hasy)
      for (int64_t k = full.colptr[j]; k < full.colptr[j + 1]; ++k)
        d -= full.val[k] * r->y[full.sub[k]];
    sv[j] = d;
  }
  if (expanded) {
    std::copy(r->colsta.begin() + ne, r->colsta.end(), sta.begin() + n);
    r->colsta = std::move(sta);
  }
  if (hasx) r->x = std::move(x);
  if (hass) r->s = std::move(sv);
  if (r->solsta != SIM_SOLSTA_PRIMAL_INFEAS_CER && r->solsta != SIM_SOLSTA_DUAL_INFEAS_CER) {
    r->pobj += e.k;
    r->dobj += e.k;
  }
}

}  // namespace

void ZLMI_simopt_toengine(const ZLMI_simopt *so, const std::vector<double> &v,
                          std::vector<double> *eng)
{
  if (so->eng2mio.empty()) {
    *eng = v;
    return;
  }
  eng->resize(so->eng2mio.size());
  for (size_t k = 0; k < so->eng2mio.size(); ++k) (*eng)[k] = v[so->eng2mio[k]];
}

void ZLMI_simopt_init(ZLMI_simopt *so, sysenvt *sys, const ZLMI_prob &prob, const ZLMI_settings &s)
{
  so->sys = sys;
  so->prob = &prob;
  so->n = prob.numvar;
  so->m = prob.numcon;
  so->cuts.clear();
  so->c.assign(prob.c.begin(), prob.c.end());
  so->lb.assign(prob.lb.begin(), prob.lb.end());
  so->ub.assign(prob.ub.begin(), prob.ub.end());
  so->built = false;
  so->varsta.clear();
  // The engine's tolerances are those of its scaled view; the final check on
  // the unscaled problem decides optimality and uses the combined tolerance.
  so->settings = simtask_settings{};
  // The node relaxations take the plain ratio test: with the long step the
  // re-solves end at other optimal vertices and the search branches far
  // more (miplib3 1510 → 5260 branches).
  so->settings.ipar[SIM_IPAR_DUAL_LONG_STEP] = 0;
  so->settings.tol_check = std::min(1e-6, s.combinedtol);
  so->settings.dpar[SIM_DPAR_TOL_X] = so->settings.tol_check;
  so->settings.dpar[SIM_DPAR_TOL_S] = so->settings.tol_check;
  invalidate(so);
}

bool ZLMI_simopt_loadprob(ZLMI_simopt *so, const ZLMI_prob &prob,
                          const std::vector<ZLMI_simcut> *cuts, int32_t m,
                          const std::vector<uint8_t> *basis)
{
  if (m < -1 || m > prob.numcon) return false;
  so->prob = &prob;
  so->n = prob.numvar;
  so->m = m < 0 ? prob.numcon : m;
  so->cuts.clear();
  so->c.assign(prob.c.begin(), prob.c.end());
  so->lb.assign(prob.lb.begin(), prob.lb.end());
  so->ub.assign(prob.ub.begin(), prob.ub.end());
  so->c.resize(static_cast<size_t>(so->n) + so->m, 0.0);
  so->lb.resize(static_cast<size_t>(so->n) + so->m, -inf);
  so->ub.resize(static_cast<size_t>(so->n) + so->m, inf);
  so->built = false;
  so->varsta.clear();
  invalidate(so);
  if (cuts)
    for (const ZLMI_simcut &cut : *cuts)
      if (cut.ind.size() != cut.val.size() ||
          !ZLMI_simopt_addcut(so, static_cast<int32_t>(cut.ind.size()), cut.ind.data(),
                              cut.val.data(), cut.lo, cut.up)) {
        std::vector<int32_t> all(so->cuts.size());
        for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int32_t>(k);
        ZLMI_simopt_removecuts(so, static_cast<int32_t>(all.size()), all.data());
        return false;
      }
  ZLMI_simopt_setbasis(so, basis);
  return true;
}

bool ZLMI_simopt_load(ZLMI_simopt *so, const ZLMI_babjob &job, const ZLMI_node *node)
{
  const ZLMI_zlmi &o = *job.optimizer;
  const ZLMI_prob &p = o.prob;
  std::vector<double> lb(o.glb), ub(o.gub);
  if (lb.size() != static_cast<size_t>(p.numvar) || ub.size() != lb.size()) {
    lb = p.lb;
    ub = p.ub;
  }
  if (node && !ZLMI_node_applybounds(*node, lb, ub)) return false;
  // The cuts are rows sum a x <= up.
  std::vector<ZLMI_simcut> cuts;
  for (const ZLMI_cut *cut : ZLMI_zlmi_copynodecuts(&o, node)) {
    ZLMI_simcut &c = cuts.emplace_back();
    c.ind = cut->ind;
    c.val = cut->val;
    c.lo = -inf;
    c.up = cut->up;
  }
  ZLMI_relaxbasis start;
  if (node && node->basis && ZLMI_nodebasis_torelax(*node->basis, p.numvar, &start))
    throw std::bad_alloc();
  if (!ZLMI_simopt_loadprob(so, p, &cuts, -1, start.empty() ? nullptr : &start)) return false;
  ZLMI_simopt_setbounds(so, lb.data(), ub.data());
  return true;
}

void ZLMI_simopt_destroy(ZLMI_simopt *so) { *so = ZLMI_simopt{}; }

void ZLMI_simopt_setbounds(ZLMI_simopt *so, const double *lb, const double *ub)
{
  std::copy(lb, lb + so->n, so->lb.begin());
  std::copy(ub, ub + so->n, so->ub.begin());
  invalidate(so);
}

void ZLMI_simopt_setbasis(ZLMI_simopt *so, const std::vector<uint8_t> *basis)
{
  invalidate(so);
  if (!basis || basis->empty()) {
    so->varsta.clear();
    return;
  }
  const int32_t n = so->n, m = so->m, rows = numrows(so);
  const size_t want = static_cast<size_t>(n) + 2 * static_cast<size_t>(rows);
  if (basis->size() == want) {
    so->varsta = *basis;
    return;
  }
  const size_t base = static_cast<size_t>(n) + 2 * static_cast<size_t>(m);
  if (basis->size() < base || (basis->size() - base) % 2 != 0) {
    so->varsta.clear();
    return;
  }
  // A basis made for other cut rows: the variables and the constraint rows
  // keep their statuses, every cut slack is basic and its logical at 0.
  const int32_t oldrows = static_cast<int32_t>((basis->size() - n) / 2);
  so->varsta.assign(want, SIM_EQ);
  std::copy(basis->begin(), basis->begin() + n + m, so->varsta.begin());
  for (int32_t k = m; k < rows; ++k) so->varsta[n + k] = SIM_BS;
  std::copy(basis->begin() + n + oldrows, basis->begin() + n + oldrows + m,
            so->varsta.begin() + n + rows);
}

int32_t ZLMI_simopt_numcuts(const ZLMI_simopt *so) { return static_cast<int32_t>(so->cuts.size()); }

bool ZLMI_simopt_addcut(ZLMI_simopt *so, int32_t nz, const int32_t *ind, const double *val,
                        double lo, double up)
{
  if (nz < 0 || std::isnan(lo) || std::isnan(up) || lo > up || lo == inf || up == -inf)
    return false;
  std::vector<char> seen(so->n, 0);
  for (int32_t k = 0; k < nz; ++k) {
    if (ind[k] < 0 || ind[k] >= so->n || seen[ind[k]] || !std::isfinite(val[k])) return false;
    seen[ind[k]] = 1;
  }
  ZLMI_simcut cut;
  cut.ind.assign(ind, ind + nz);
  cut.val.assign(val, val + nz);
  cut.lo = lo;
  cut.up = up;
  const int32_t n = so->n, rows = numrows(so);
  so->cuts.push_back(std::move(cut));
  so->c.push_back(0.0);
  so->lb.push_back(lo);
  so->ub.push_back(up);
  so->built = false;
  // The stored basis grows by the new cut's slack, basic, and its logical.
  if (so->varsta.size() == static_cast<size_t>(n) + 2 * static_cast<size_t>(rows)) {
    so->varsta.insert(so->varsta.begin() + n + rows, SIM_BS);
    so->varsta.push_back(SIM_EQ);
  } else {
    so->varsta.clear();
  }
  invalidate(so);
  return true;
}

bool ZLMI_simopt_removecuts(ZLMI_simopt *so, int32_t num, const int32_t *which)
{
  const int32_t q = static_cast<int32_t>(so->cuts.size());
  std::vector<char> drop(q, 0);
  for (int32_t k = 0; k < num; ++k) {
    if (which[k] < 0 || which[k] >= q || drop[which[k]]) return false;
    drop[which[k]] = 1;
  }
  if (num == 0) return true;
  const int32_t n = so->n, m = so->m, rows = m + q;
  const bool hasbasis = so->varsta.size() == static_cast<size_t>(n) + 2 * static_cast<size_t>(rows);
  std::vector<uint8_t> sta;
  std::vector<ZLMI_simcut> kept;
  for (int32_t k = 0; k < q; ++k)
    if (!drop[k]) kept.push_back(std::move(so->cuts[k]));
  if (hasbasis) {
    // Dropping a row whose slack is nonbasic leaves one basic column too
    // many; the engine makes such a start a basis again.
    sta.assign(so->varsta.begin(), so->varsta.begin() + n + m);
    for (int32_t k = 0; k < q; ++k)
      if (!drop[k]) sta.push_back(so->varsta[n + m + k]);
    sta.insert(sta.end(), so->varsta.begin() + n + rows, so->varsta.begin() + n + rows + m);
    for (int32_t k = 0; k < q; ++k)
      if (!drop[k]) sta.push_back(so->varsta[n + rows + m + k]);
  }
  so->cuts = std::move(kept);
  const int32_t newrows = numrows(so);
  so->c.resize(n + newrows);
  so->lb.resize(n + newrows);
  so->ub.resize(n + newrows);
  for (int32_t k = 0; k < newrows - m; ++k) {
    so->lb[n + m + k] = so->cuts[k].lo;
    so->ub[n + m + k] = so->cuts[k].up;
  }
  so->varsta = std::move(sta);
  so->built = false;
  invalidate(so);
  return true;
}

namespace {

// Whether the point of the last solve (x of every column, slacks included)
// meets the relaxation within tol: each column within its bounds, relative
// to the bound, and each row's a x - s = 0 relative to its activity s. The
// rows carry their sides on their slacks and a right-hand side of 0, so
// that the engine's check, which measures a row's residual against its
// right-hand side, asks for an absolute tol: a row whose side is 3.4e12,
// where neighbouring doubles lie 4.9e-4 apart, is never met, and every
// relaxation of such a problem ended without a status.
bool meetsrows(const ZLMI_simopt *so, double tol)
{
  const int32_t rows = numrows(so), cols = so->n + rows;
  const auto ucols = static_cast<size_t>(cols);
  if (so->x.size() != ucols || so->lb.size() < ucols || so->ub.size() < ucols ||
      so->colptr.size() <= static_cast<size_t>(so->n))
    return false;
  for (size_t j = 0; j < ucols; ++j) {
    const double v = so->x[j], l = so->lb[j], u = so->ub[j];
    if (!std::isfinite(v) || l - v > tol * (1.0 + std::fabs(l)) ||
        v - u > tol * (1.0 + std::fabs(u)))
      return false;
  }
  std::vector<double> ax(static_cast<size_t>(rows), 0.0);
  for (int32_t j = 0; j < so->n; ++j)
    for (int64_t k = so->colptr[j]; k < so->colptr[j + 1]; ++k)
      ax[static_cast<size_t>(so->sub[k])] += so->val[k] * so->x[j];
  for (int32_t i = 0; i < rows; ++i) {
    const double s = so->x[static_cast<size_t>(so->n + i)];
    if (std::fabs(ax[i] - s) > tol * (1.0 + std::fabs(s))) return false;
  }
  return true;
}

}  // namespace

int32_t ZLMI_simopt_solve(ZLMI_simopt *so, double timelimit)
{
  invalidate(so);
  if (!so->built) build(so);
  if (so->dump_prob) ZLMI_simopt_dump(so, 0);
  const simlp_input full = input(so);
  engineproblem reduced;
  const bool left = leaveoutfixed(so, full, &reduced);
  const simlp_input &in = left ? reduced.in : full;
  const auto t0 = std::chrono::steady_clock::now();
  simtask_settings set = so->settings;
  // The engine's objective leaves out the constant of the variables left
  // out: its objective limits move by it.
  if (left) {
    double &maxdual = set.dpar[SIM_DPAR_MAX_DUAL_OBJ];
    double &minprimal = set.dpar[SIM_DPAR_MIN_PRIMAL_OBJ];
    if (std::isfinite(maxdual)) maxdual -= reduced.k;
    if (std::isfinite(minprimal)) minprimal -= reduced.k;
  }
  if (so->verbose) {
    ZLMI_simopt_printstats(so);
    // The engine's progress lines, printed while verbose stays on.
    set.watch = simtask_progress_callback;
    set.watchhandle = &so->verbose;
    sysenv_setprintfunc(so->sys, 0, nullptr, ZLMI_simopt_printfunc);
  }
  simtask_result r;
  so->iter = 0;
  so->dual_iter = 0;
  so->primal_iter = 0;
  bool outoftime = false;
  const bool hot = so->hotstart_basis &&
                   so->varsta.size() == static_cast<size_t>(full.n) + static_cast<size_t>(full.m);
  std::vector<uint8_t> start;
  if (hot && left) {
    // The statuses of the engine's columns, then those of its rows.
    start.reserve(static_cast<size_t>(in.n) + in.m);
    for (int32_t j : so->eng2mio) start.push_back(so->varsta[j]);
    start.insert(start.end(), so->varsta.end() - in.m, so->varsta.end());
  } else if (hot) {
    start = so->varsta;
  }
  // The last solve's point goes with the statuses when asked for and the
  // statuses hold one basic column per engine row; only the first round
  // takes it.
  std::vector<double> xeng, seng;
  const double *point[3] = {nullptr, nullptr, nullptr};
  if (!start.empty() && so->hotstart_solution && so->x.size() == static_cast<size_t>(full.n) &&
      so->s.size() == static_cast<size_t>(full.n) && so->y.size() == static_cast<size_t>(full.m) &&
      std::count_if(start.begin(), start.end(), [](uint8_t k) { return sim_colsta_basic(k); }) ==
          in.m) {
    ZLMI_simopt_toengine(so, so->x, &xeng);
    ZLMI_simopt_toengine(so, so->s, &seng);
    point[0] = xeng.data();
    point[1] = so->y.data();
    point[2] = seng.data();
  }
  // Rounds of iterations, each continuing from the basis the last ended in,
  // so that a long solve looks at the time now and then.
  int64_t round = 2000;
  for (;;) {
    set.max_iter = round;
    if (so->maxiter >= 0)
      set.max_iter = std::min(round, std::max<int64_t>(0, so->maxiter - so->iter));
    so->res = simtask_optimize_warm(so->sys, in, set, start.empty() ? nullptr : start.data(),
                                    point[0], point[1], point[2], r);
    point[0] = point[1] = point[2] = nullptr;
    so->iter += r.iter;
    so->dual_iter += r.iter_dual;
    so->primal_iter += r.iter_primal;
    if (so->res == SIM_RES_SPACE) throw std::bad_alloc();
    if (so->res != SIM_RES_MAX_ITER ||
        r.colsta.size() != static_cast<size_t>(in.n) + static_cast<size_t>(in.m))
      break;
    if (so->maxiter >= 0 && so->iter >= so->maxiter) break;
    // A run far beyond any iteration count a sound solve needs is cycling
    // or stalling, also without a time limit.
    if (so->iter >= 100000 + 50 * (static_cast<int64_t>(in.m) + in.n)) break;
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (timelimit >= 0 && spent >= timelimit) {
      outoftime = true;
      break;
    }
    start = r.colsta;
    // Longer rounds lose less to the restarts, shorter ones look at the
    // time more often.
    round = std::min<int64_t>(2 * round, 20000);
  }
  switch (so->res) {
  case SIM_RES_OK: so->trm = ZLMI_SIMTRM_OK; break;
  case SIM_RES_MAX_ITER:
    so->trm = outoftime ? ZLMI_SIMTRM_MAX_TIME : ZLMI_SIMTRM_MAX_ITERATIONS;
    break;
  case SIM_RES_STALL: so->trm = ZLMI_SIMTRM_MAX_SETBACKS; break;
  case SIM_RES_USER_STOP: so->trm = ZLMI_SIMTRM_USER_CALLBACK; break;
  case SIM_RES_OBJECTIVE_RANGE: so->trm = ZLMI_SIMTRM_OBJECTIVE_RANGE; break;
  default: so->trm = ZLMI_SIMTRM_NUMERICAL_PROBLEM;
  }
  so->solsta = so->res == SIM_RES_OK || so->res == SIM_RES_MAX_ITER || so->res == SIM_RES_STALL ||
                       so->res == SIM_RES_OBJECTIVE_RANGE
                   ? r.solsta
                   : SIM_SOLSTA_UNKNOWN;
  if (left) restorefixed(so, full, reduced, &r);
  so->x = std::move(r.x);
  so->y = std::move(r.y);
  so->s = std::move(r.s);
  so->pobj = r.pobj;
  so->dobj = r.dobj;
  if (r.colsta.size() == static_cast<size_t>(full.n) + static_cast<size_t>(full.m))
    so->varsta = std::move(r.colsta);
  // A point the engine's check left without a status is optimal when it
  // meets the rows against their activities, its duals passed that check,
  // and its two objectives agree.
  if (so->res == SIM_RES_OK && so->solsta == SIM_SOLSTA_UNKNOWN && r.dviol <= set.tol_check &&
      std::fabs(so->pobj - so->dobj) <= set.tol_check * (1.0 + std::fabs(so->pobj)) &&
      meetsrows(so, set.tol_check))
    so->solsta = SIM_SOLSTA_OPTIMAL;
  so->basisvalid = so->solsta == SIM_SOLSTA_OPTIMAL &&
                   so->varsta.size() == static_cast<size_t>(full.n) + static_cast<size_t>(full.m);
  if (so->verbose) ZLMI_simopt_printresult(so);
  return so->res;
}

bool ZLMI_certificate_addcolumn(long double q, long double mag, double lb, double ub,
                                long double *top, long double *scale)
{
  if (q == 0.0L) return true;
  const double v = q > 0.0L ? ub : lb;
  if (std::isfinite(v)) {
    *top += q * v;
    *scale += std::fabs(q * v);
    return true;
  }
  // 10 times and once a row that hold 0.5 x5 and -5 x5 leave 1e-16 x5 of a
  // free x5: rounding, not a term.
  return std::fabs(q) <= 1e-12L * mag;
}

bool ZLMI_simopt_certificateok(const ZLMI_simopt *so, double tol)
{
  if (so->solsta != SIM_SOLSTA_PRIMAL_INFEAS_CER) return false;
  const int32_t rows = numrows(so), cols = so->n + rows;
  const size_t ucols = static_cast<size_t>(cols);
  if (!so->built || so->y.size() != static_cast<size_t>(rows) || so->lb.size() < ucols ||
      so->ub.size() < ucols || so->colptr.size() <= ucols)
    return false;
  // The engine's reduced costs may take a tiny combined coefficient as
  // zero (-1/30 times one row and once another left 9.67e-12 of a column
  // unbounded above): each is formed again from y, with its terms' size.
  // Their negation is the combination that stays below zero on the box.
  long double top = 0.0L, scale = 0.0L, big = 0.0L;
  for (int32_t j = 0; j < cols; ++j) {
    long double q = 0.0L, mag = 0.0L;
    for (int64_t k = so->colptr[j]; k < so->colptr[j + 1]; ++k) {
      const long double t = static_cast<long double>(so->val[k]) * so->y[so->sub[k]];
      q += t;
      mag += std::fabs(t);
    }
    if (!std::isfinite(static_cast<double>(mag))) return false;
    big = std::max(big, std::fabs(q));
    if (!ZLMI_certificate_addcolumn(q, mag, so->lb[j], so->ub[j], &top, &scale)) return false;
  }
  const long double d = -top;
  return d > 0.0L && d > 1e-12L * scale && d >= tol * big;
}

bool ZLMI_simopt_rayok(const ZLMI_simopt *so, double tol)
{
  if (so->solsta != SIM_SOLSTA_DUAL_INFEAS_CER) return false;
  const int32_t n = so->n, rows = numrows(so);
  const size_t cols = static_cast<size_t>(n) + static_cast<size_t>(rows);
  if (!so->built || so->x.size() < static_cast<size_t>(n) || so->c.size() < cols ||
      so->lb.size() < cols || so->ub.size() < cols || so->colptr.size() <= cols)
    return false;
  // The engine's rows are equations against slack columns: the ray is
  // judged on the rows with their sides, which are the slacks' bounds.
  const auto rowbounds = [so, n](int32_t i, double *l, double *u) {
    *l = so->lb[static_cast<size_t>(n + i)];
    *u = so->ub[static_cast<size_t>(n + i)];
  };
  const auto colbounds = [so](int32_t j, double *l, double *u) {
    *l = so->lb[static_cast<size_t>(j)];
    *u = so->ub[static_cast<size_t>(j)];
  };
  const auto column = [so](int32_t j, int32_t *cnt, const int32_t **sub, const double **val) {
    const int64_t beg = so->colptr[static_cast<size_t>(j)];
    *cnt = static_cast<int32_t>(so->colptr[static_cast<size_t>(j) + 1] - beg);
    *sub = so->sub.data() + beg;
    *val = so->val.data() + beg;
    return true;
  };
  return raydescends(rows, n, so->c.data(), rowbounds, colbounds, column, so->x.data(), tol);
}

namespace {

// A sum of products carried in twice the working precision (Ogita, Rump
// and Oishi's Dot2): each product's error from fma, each addition's from
// TwoSum.
struct sum2 {
  double hi = 0.0, lo = 0.0;
  void add(double a, double b)
  {
    const double p = a * b, pe = std::fma(a, b, -p);
    const double t = hi + p, z = t - hi;
    lo += (hi - (t - z)) + (p - z) + pe;
    hi = t;
  }
  double value() const { return hi + lo; }
};

}  // namespace

double ZLMI_simopt_lagrangebound(const ZLMI_simopt *so)
{
  const int32_t rows = numrows(so), cols = so->n + rows;
  const size_t ucols = static_cast<size_t>(cols);
  if (!so->built || so->y.size() != static_cast<size_t>(rows) || so->c.size() < ucols ||
      so->lb.size() < ucols || so->ub.size() < ucols || so->colptr.size() <= ucols)
    return -inf;
  // Row i's slack column has the entry -1: its reduced cost is y[i].
  std::vector<double> y(so->y);
  for (int32_t i = 0; i < rows; ++i) {
    if (!(so->lb[so->n + i] > -inf)) y[i] = std::min(y[i], 0.0);
    if (!(so->ub[so->n + i] < inf)) y[i] = std::max(y[i], 0.0);
    if (!std::isfinite(y[i])) return -inf;
  }
  sum2 bound;
  for (int32_t j = 0; j < cols; ++j) {
    sum2 d;
    d.add(so->c[j], 1.0);
    for (int64_t k = so->colptr[j]; k < so->colptr[j + 1]; ++k) d.add(-so->val[k], y[so->sub[k]]);
    const double dj = d.value();
    if (dj == 0.0) continue;
    const double side = dj > 0.0 ? so->lb[j] : so->ub[j];
    if (!std::isfinite(side)) return -inf;
    bound.add(d.hi, side);
    bound.add(d.lo, side);
  }
  return bound.value();
}

bool ZLMI_simopt_getbasis(const ZLMI_simopt *so, std::vector<int32_t> *head)
{
  head->clear();
  if (!so->basisvalid) return false;
  const int32_t rows = numrows(so), cols = so->n + rows;
  for (int32_t j = 0; j < cols + rows; ++j)
    if (so->varsta[j] == SIM_BS) head->push_back(j < cols ? j : -1);
  if (static_cast<int32_t>(head->size()) != rows) {
    head->clear();
    return false;
  }
  return true;
}

namespace {

// Row p of the inverse of the last solve's basis (positions as in
// ZLMI_simopt_getbasis) into the factor's rho; the factor is made on first
// use. False without a valid basis or when it is singular.
bool binvrow(ZLMI_simopt *so, int32_t p)
{
  const int32_t rows = numrows(so), cols = so->n + rows;
  if (!so->basisvalid || p < 0 || p >= rows) return false;
  if (!so->factor) {
    auto f = std::make_shared<ZLMI_simfactor>();
    if (!lopro_build(f->lp, input(so), false)) return false;
    for (int32_t j = 0; j < cols + rows; ++j)
      if (so->varsta[j] == SIM_BS) f->head.push_back(j);
    if (static_cast<int32_t>(f->head.size()) != rows) return false;
    try {
      f->fac.create(so->sys, rows);
      std::vector<int32_t> dropped;
      f->fac.factor(f->lp, f->head.data(), &dropped);
      if (!dropped.empty()) return false;
    } catch (const simfactor_error &e) {
      if (e.code == LUX_SPACE) throw std::bad_alloc();
      return false;
    }
    f->where.assign(cols, -1);
    for (int32_t k = 0; k < rows; ++k)
      if (f->head[k] < cols) f->where[f->head[k]] = k;
    f->rho.assign(rows, 0.0);
    so->factor = std::move(f);
  }
  ZLMI_simfactor &f = *so->factor;
  std::fill(f.rho.begin(), f.rho.end(), 0.0);
  f.rho[p] = 1.0;
  try {
    f.fac.btran(f.rho.data());
  } catch (const simfactor_error &e) {
    if (e.code == LUX_SPACE) throw std::bad_alloc();
    return false;
  }
  return true;
}

}  // namespace

bool ZLMI_simopt_binvrow(ZLMI_simopt *so, int32_t p, std::vector<int32_t> *ind,
                         std::vector<double> *val)
{
  ind->clear();
  val->clear();
  if (!binvrow(so, p)) return false;
  const std::vector<double> &rho = so->factor->rho;
  for (int32_t i = 0; i < static_cast<int32_t>(rho.size()); ++i)
    if (rho[i] != 0.0) {
      ind->push_back(i);
      val->push_back(rho[i]);
    }
  return true;
}

bool ZLMI_simopt_tableaurow(ZLMI_simopt *so, int32_t pos, std::vector<int32_t> *ind,
                            std::vector<double> *val)
{
  ind->clear();
  val->clear();
  const int32_t rows = numrows(so), cols = so->n + rows;
  if (!so->basisvalid || pos < 0 || pos >= cols || so->varsta[pos] != SIM_BS) return false;
  // The basis position of pos: its rank among the basic columns.
  int32_t r = 0;
  for (int32_t j = 0; j < pos; ++j) r += so->varsta[j] == SIM_BS;
  if (!binvrow(so, r)) return false;
  ZLMI_simfactor &f = *so->factor;
  // An entry is rounding noise when it is small beside the largest and
  // within the rounding of its own products. A small entry that is no
  // cancellation stays: 3.3e-7 on a slack that ranges over 1e6, dropped
  // beside 1e6, moved the row's sum by 0.33 and its Gomory cut cut off the
  // optimum.
  double big = 1.0;
  std::vector<double> row(cols, 0.0), size(cols, 0.0);
  for (int32_t j = 0; j < cols; ++j) {
    if (f.where[j] >= 0) continue;
    double d = 0.0, m = 0.0;
    for (int64_t k = so->colptr[j]; k < so->colptr[j + 1]; ++k) {
      d += so->val[k] * f.rho[so->sub[k]];
      m += std::fabs(so->val[k] * f.rho[so->sub[k]]);
    }
    row[j] = d;
    size[j] = m;
    big = std::max(big, std::fabs(d));
  }
  row[pos] = 1.0;
  const double noise = 1e4 * std::numeric_limits<double>::epsilon();
  for (int32_t j = 0; j < cols; ++j)
    if (j == pos || std::fabs(row[j]) > 1e-12 * big || std::fabs(row[j]) > noise * size[j]) {
      ind->push_back(j);
      val->push_back(row[j]);
    }
  return true;
}

int32_t ZLMI_simopt_putbound(ZLMI_simopt *so, int32_t j, double lower, double upper)
{
  // The matrix is built first: building sets every slack's bounds from
  // its row, and a bound put on a cut added since would be lost at the
  // next solve.
  if (so->prob && !so->built) build(so);
  if (j < 0 || j >= so->n + numrows(so) || static_cast<size_t>(j) >= so->lb.size())
    return SIM_RES_INVALID_INDEX;
  if (std::isnan(lower) || std::isnan(upper) || lower > upper || lower == inf || upper == -inf)
    return SIM_RES_INCONSISTENT_BOUND;
  so->lb[j] = lower;
  so->ub[j] = upper;
  invalidate(so);
  return SIM_RES_OK;
}

void ZLMI_simopt_putmaxiter(ZLMI_simopt *so, int64_t n) { so->maxiter = n < 0 ? -1 : n; }

double ZLMI_simopt_getdualobj(const ZLMI_simopt *so)
{
  // A certificate's dual objective is that of the ray alone.
  return so->solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER ? so->dobj : so->dobj + so->prob->cfix;
}

void ZLMI_simopt_putdparam(ZLMI_simopt *so, int32_t i, double value)
{
  static const int32_t table[] = {SIM_DPAR_TOL_DSYS,       SIM_DPAR_TOL_PSYS,    SIM_DPAR_TOL_X,
                                  SIM_DPAR_TOL_S,          SIM_DPAR_TOL_X_RAY,   SIM_DPAR_TOL_S_RAY,
                                  SIM_DPAR_TOL_INFEAS,     SIM_DPAR_TOL_COMP,    SIM_DPAR_MAX_TIME,
                                  SIM_DPAR_MIN_PRIMAL_OBJ, SIM_DPAR_MAX_DUAL_OBJ};
  if (i < 0 || i > 10) return;
  simtask_settings &set = so->settings;
  set.dpar[table[i]] = value;
  // The run takes its tolerances from the knobs (simtask_settings_from_knobs).
  if (i == 0) set.tol_s = value;
  if (i == 1) set.tol_x = value;
  if (i == 2 || i == 3)
    set.tol_check = std::max(set.dpar[SIM_DPAR_TOL_X], set.dpar[SIM_DPAR_TOL_S]);
  set.ipar[SIM_IPAR_MAX_DUAL_OBJ_NA] = set.dpar[SIM_DPAR_MAX_DUAL_OBJ] >= inf ? 1 : 0;
}

int32_t ZLMI_simopt_getvarsta(const ZLMI_simopt *so, int32_t j)
{
  const int32_t cols = so->n + numrows(so);
  if (j < 0 || j >= cols || so->varsta.size() != static_cast<size_t>(cols) + numrows(so)) return 0;
  switch (so->varsta[j]) {
  case SIM_SB: return ZLM_SK_SUPBAS;
  case SIM_UL: return ZLM_SK_UPR;
  case SIM_LL: return ZLM_SK_LOW;
  case SIM_EQ:
    return static_cast<size_t>(j) < so->s.size() && so->s[j] < 0.0 ? ZLM_SK_UPR : ZLM_SK_LOW;
  case SIM_BS: return ZLM_SK_BAS;
  default: return 0;
  }
}

void ZLMI_simopt_printfunc(void *, const char *text)
{
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void ZLMI_simopt_printstats(const ZLMI_simopt *so)
{
  const int32_t rows = numrows(so);
  std::printf("Problem statistics:\n");
  std::printf("  Variables: %d (original: %d, slack: %d)\n", so->n + rows, so->n, rows);
  std::printf("  Constraints: %d\n", rows);
  if (!so->varsta.empty()) {
    const size_t cols = std::min(so->varsta.size(), static_cast<size_t>(so->n) + rows);
    const auto basic = std::count(so->varsta.begin(), so->varsta.begin() + cols, SIM_BS);
    std::printf("  Basic variables: %d\n", static_cast<int>(basic));
  }
}

double ZLMI_simopt_getprimalobj(const ZLMI_simopt *so)
{
  double z = so->solsta == SIM_SOLSTA_DUAL_INFEAS_CER ? 0.0 : so->prob->cfix;
  const size_t n = std::min(so->x.size(), static_cast<size_t>(so->n));
  for (size_t j = 0; j < n; ++j) z += so->c[j] * so->x[j];
  return z;
}

void ZLMI_simopt_printresult(const ZLMI_simopt *so)
{
  std::printf("Termination reason: %s\n", ZLMI_simopt_trmtext(so->trm));
  std::printf("Solution status: %d\n", ZLMI_simopt_getsolsta(so));
  std::printf("Primal objective value: %f\n", ZLMI_simopt_getprimalobj(so));
  std::printf("Dual objective value: %f\n", ZLMI_simopt_getdualobj(so));
  std::printf("Primal simplex iterations: %d\n", static_cast<int>(so->primal_iter));
  std::printf("Dual simplex iterations: %d\n", static_cast<int>(so->dual_iter));
}

// ---- Problem files --------------------------------------------------------------------------

namespace {

class sectionwriter {
public:
  template <class T>
  void put(const T &v)
  {
    const char *p = reinterpret_cast<const char *>(&v);
    buf_.insert(buf_.end(), p, p + sizeof(T));
  }
  template <class T>
  void putarray(const T *v, int64_t n)
  {
    put<int64_t>(n);
    const char *p = reinterpret_cast<const char *>(v);
    buf_.insert(buf_.end(), p, p + n * static_cast<int64_t>(sizeof(T)));
  }
  template <class T>
  void putarray(const std::vector<T> &v)
  {
    putarray(v.data(), static_cast<int64_t>(v.size()));
  }
  void flush(std::FILE *f, int32_t tag)
  {
    const int64_t len = static_cast<int64_t>(buf_.size());
    std::fwrite(&tag, sizeof tag, 1, f);
    std::fwrite(&len, sizeof len, 1, f);
    if (len > 0) std::fwrite(buf_.data(), 1, buf_.size(), f);
    buf_.clear();
  }

private:
  std::vector<char> buf_;
};

// Reads from one section's payload, never past its end.
class sectionreader {
public:
  sectionreader(const char *p, int64_t len) : p_(p), left_(len) {}
  template <class T>
  bool get(T *v)
  {
    if (left_ < static_cast<int64_t>(sizeof(T))) return false;
    std::memcpy(v, p_, sizeof(T));
    p_ += sizeof(T);
    left_ -= sizeof(T);
    return true;
  }
  // The count is checked against the bytes left before anything is
  // allocated.
  template <class T>
  bool getarray(std::vector<T> *v)
  {
    int64_t n = 0;
    if (!get(&n) || n < 0 || n > left_ / static_cast<int64_t>(sizeof(T))) return false;
    v->resize(static_cast<size_t>(n));
    if (n > 0) std::memcpy(v->data(), p_, static_cast<size_t>(n) * sizeof(T));
    p_ += n * static_cast<int64_t>(sizeof(T));
    left_ -= n * static_cast<int64_t>(sizeof(T));
    return true;
  }

private:
  const char *p_;
  int64_t left_;
};

std::mutex dumpmutex;
int32_t dumpcounter = 0;

// The engine's solution status as the library numbers it.
int32_t libsolsta(int32_t solsta)
{
  switch (solsta) {
  case SIM_SOLSTA_OPTIMAL: return 1;
  case SIM_SOLSTA_PRIMAL_FEAS: return 2;
  case SIM_SOLSTA_DUAL_FEAS: return 3;
  case SIM_SOLSTA_PRIMAL_INFEAS_CER: return 5;
  case SIM_SOLSTA_DUAL_INFEAS_CER: return 6;
  default: return 0;
  }
}

}  // namespace

int32_t ZLMI_simopt_getsolsta(const ZLMI_simopt *so) { return libsolsta(so->solsta); }

const char *ZLMI_simopt_trmtext(uint32_t trm)
{
  static const char *const texts[] = {"OK",
                                      "Numerical problem",
                                      "Breakpoint",
                                      "User callback",
                                      "Maximum time reached",
                                      "Maximum ticks reached",
                                      "Maximum iterations reached",
                                      "Maximum setbacks reached",
                                      "Objective range reached"};
  return trm <= 8 ? texts[trm] : "Unknown termination reason";
}

void ZLMI_simopt_writetask(ZLMI_simopt *so, const char *path)
{
  if (!so->built) build(so);
  std::FILE *f = std::fopen(path, "wb");
  if (!f) return;
  const int32_t rows = numrows(so), cols = so->n + rows;
  sectionwriter w;
  w.put<char>('P');
  w.put<char>('Z');
  w.put<char>('O');
  w.put<char>('L');
  w.put<int32_t>(1);
  w.flush(f, 1);
  w.put<int32_t>(cols);
  w.put<int32_t>(rows);
  w.flush(f, 2);
  w.put<double>(so->prob->cfix);
  w.putarray(so->c.data(), cols);
  w.flush(f, 3);
  w.putarray(so->lb.data(), cols);
  w.putarray(so->ub.data(), cols);
  w.flush(f, 4);
  w.putarray(so->rhs);
  w.flush(f, 5);
  w.put<int64_t>(so->colptr[cols]);
  w.putarray(so->colptr);
  w.putarray(so->sub);
  w.putarray(so->val);
  w.flush(f, 6);
  std::vector<double> x(so->x), sv(so->s);
  x.resize(cols, 0.0);
  sv.resize(cols, 0.0);
  std::vector<double> y(so->y);
  y.resize(rows, 0.0);
  w.putarray(x);
  w.flush(f, 7);
  w.putarray(y);
  w.putarray(sv);
  w.flush(f, 8);
  const bool hasbasis = so->varsta.size() == static_cast<size_t>(cols) + static_cast<size_t>(rows);
  w.putarray(so->varsta.data(), hasbasis ? cols : 0);
  w.flush(f, 9);
  w.put<uint32_t>(so->trm);
  w.put<int64_t>(so->dual_iter);
  w.put<int64_t>(so->primal_iter);
  w.flush(f, 10);
  // The engine's settings as its table, numbered by table position.
  const simtask_settings table = simtask_settings_from_knobs(so->settings);
  const auto numbers = [](int32_t count) {
    std::vector<int32_t> v(count);
    for (int32_t k = 0; k < count; ++k) v[k] = k;
    return v;
  };
  w.putarray(numbers(SIM_DPAR_COUNT));
  w.putarray(table.dpar, SIM_DPAR_COUNT);
  w.flush(f, 11);
  w.putarray(numbers(SIM_LPAR_COUNT));
  w.putarray(table.lpar, SIM_LPAR_COUNT);
  w.flush(f, 12);
  w.putarray(numbers(SIM_IPAR_COUNT));
  w.putarray(table.ipar, SIM_IPAR_COUNT);
  w.flush(f, 13);
  w.put<uint8_t>(so->hotstart_basis ? 1 : 0);
  w.flush(f, 14);
  w.put<uint8_t>(so->hotstart_solution ? 1 : 0);
  w.flush(f, 15);
  w.flush(f, 255);
  std::fclose(f);
}

void ZLMI_simopt_dump(ZLMI_simopt *so, int32_t threshold)
{
  std::lock_guard<std::mutex> lock(dumpmutex);
  if (dumpcounter >= threshold) {
    char path[256];
    std::snprintf(path, sizeof path, "dump/simopt_debug_%d.task", dumpcounter);
    ZLMI_simopt_writetask(so, path);
    std::printf("Wrote debug file: %s\n", path);
  }
  ++dumpcounter;
}

bool ZLMI_simopt_readtask(const char *path, ZLMI_simfile *file)
{
  *file = ZLMI_simfile{};
  std::FILE *f = std::fopen(path, "rb");
  if (!f) {
    std::printf("failed to open file for reading: %s", path);
    return false;
  }
  std::vector<double> dvalues;
  std::vector<int32_t> dnumbers, lnumbers, inumbers, ivalues;
  std::vector<int64_t> lvalues;
  int64_t nnz = 0;
  bool ended = false, bad = false;
  while (!ended && !bad) {
    int32_t tag = 0;
    int64_t len = 0;
    if (std::fread(&tag, sizeof tag, 1, f) != 1 || std::fread(&len, sizeof len, 1, f) != 1) {
      std::fclose(f);
      std::printf("unexpected end of file");
      return false;
    }
    if (tag == 255) break;
    // The length is checked against what the file still holds before the
    // payload is read into memory.
    const long here = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    const long end = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    if (len < 0 || len > end - here) {
      std::fclose(f);
      std::printf("unexpected end of file");
      return false;
    }
    if (tag == 10) {
      std::fseek(f, 20, SEEK_CUR);
      continue;
    }
    if (tag < 1 || tag > 15) {
      std::fseek(f, static_cast<long>(len), SEEK_CUR);
      continue;
    }
    std::vector<char> payload(static_cast<size_t>(len));
    if (len > 0 && std::fread(payload.data(), 1, payload.size(), f) != payload.size()) {
      std::fclose(f);
      std::printf("unexpected end of file");
      return false;
    }
    sectionreader r(payload.data(), len);
    switch (tag) {
    case 1: {
      char magic[4] = {0, 0, 0, 0};
      uint32_t version = 0;
      for (char &ch : magic) bad = bad || !r.get(&ch);
      bad = bad || !r.get(&version);
      if (!bad && std::memcmp(magic, "PZOL", 4) != 0) {
        std::fclose(f);
        std::printf("invalid file format");
        return false;
      }
      if (!bad && version != 1) {
        std::fclose(f);
        std::printf("unsupported file version: %u", version);
        return false;
      }
      break;
    }
    case 2: bad = !r.get(&file->nvars) || !r.get(&file->ncons); break;
    case 3: bad = !r.get(&file->cfix) || !r.getarray(&file->c); break;
    case 4: bad = !r.getarray(&file->lb) || !r.getarray(&file->ub); break;
    case 5: bad = !r.getarray(&file->rhs); break;
    case 6:
      bad = !r.get(&nnz) || !r.getarray(&file->colptr) || !r.getarray(&file->rows) ||
            !r.getarray(&file->vals);
      break;
    case 7: bad = !r.getarray(&file->x); break;
    case 8: bad = !r.getarray(&file->y) || !r.getarray(&file->s); break;
    case 9: bad = !r.getarray(&file->codes); break;
    case 11: bad = !r.getarray(&dnumbers) || !r.getarray(&dvalues); break;
    case 12: bad = !r.getarray(&lnumbers) || !r.getarray(&lvalues); break;
    case 13: bad = !r.getarray(&inumbers) || !r.getarray(&ivalues); break;
    case 14: {
      uint8_t b = 0;
      bad = !r.get(&b);
      file->hotstart_basis = b != 0;
      break;
    }
    case 15: {
      uint8_t b = 0;
      bad = !r.get(&b);
      file->hotstart_solution = b != 0;
      break;
    }
    default: break;
    }
  }
  std::fclose(f);
  if (bad) {
    std::printf("invalid file format");
    return false;
  }
  const int32_t nv = file->nvars, nc = file->ncons;
  if (nv <= 0 || nc <= 0) {
    std::printf("invalid problem dimensions: nvars=%u, ncons=%u", static_cast<uint32_t>(nv),
                static_cast<uint32_t>(nc));
    return false;
  }
  // Every array must fit the dimensions and the columns their rows.
  const auto sized = [](const auto &v, int64_t n) { return static_cast<int64_t>(v.size()) == n; };
  bool ok = nc <= nv && sized(file->c, nv) && sized(file->lb, nv) && sized(file->ub, nv) &&
            sized(file->rhs, nc) && sized(file->colptr, int64_t{nv} + 1) && nnz >= 0 &&
            sized(file->rows, nnz) && sized(file->vals, nnz) && file->colptr[0] == 0 &&
            file->colptr[nv] == nnz && dnumbers.size() <= dvalues.size() &&
            lnumbers.size() <= lvalues.size() && inumbers.size() <= ivalues.size();
  for (int32_t j = 0; ok && j < nv; ++j) ok = file->colptr[j] <= file->colptr[j + 1];
  for (int64_t k = 0; ok && k < nnz; ++k) ok = file->rows[k] >= 0 && file->rows[k] < nc;
  if (!ok) {
    std::printf("inconsistent problem data");
    return false;
  }
  // Positions run over the number arrays; a number outside its group is
  // passed over.
  simtask_settings &st = file->settings;
  for (size_t k = 0; k < dnumbers.size(); ++k)
    if (dnumbers[k] >= 0 && dnumbers[k] < SIM_DPAR_COUNT) st.dpar[dnumbers[k]] = dvalues[k];
  for (size_t k = 0; k < lnumbers.size(); ++k)
    if (lnumbers[k] >= 0 && lnumbers[k] < SIM_LPAR_COUNT) st.lpar[lnumbers[k]] = lvalues[k];
  for (size_t k = 0; k < inumbers.size(); ++k)
    if (inumbers[k] >= 0 && inumbers[k] < SIM_IPAR_COUNT) st.ipar[inumbers[k]] = ivalues[k];
  simtask_settings_engine(st);
  if (sized(file->codes, nv)) {
    std::printf("Hotsstart basis ? %d, Hotstart solution ? %d\n", file->hotstart_basis ? 1 : 0,
                file->hotstart_solution ? 1 : 0);
  } else {
    file->codes.clear();
  }
  return true;
}

simtask *ZLMI_simopt_newtask(sysenvt *sys, bufenv *buffers, bufenv *zbuffers, const char *file,
                             int32_t line)
{
  simtask *task = simtask_create(sys, buffers, zbuffers, file, line, nullptr);
  if (!task) throw std::bad_alloc();
  return task;
}

simtask *ZLMI_simopt_taskfromfile(const ZLMI_simfile &file, sysenvt *sys, bufenv *buffers,
                                  bufenv *zbuffers)
{
  simtask *task = nullptr;
  try {
    task = ZLMI_simopt_newtask(sys, buffers, zbuffers, __FILE__, __LINE__);
  } catch (const std::bad_alloc &) {
    std::printf("failed to allocate simtask");
    return nullptr;
  }
  const int32_t nv = file.nvars, nc = file.ncons;
  bool ok = task->new_problem(nc, nv, 0, file.colptr[nv]) == SIM_RES_OK &&
            task->put_cfix(file.cfix) == SIM_RES_OK &&
            task->append_cons(nc, file.rhs.data()) == SIM_RES_OK;
  // The columns in file order, the last ncons the rows' slacks.
  for (int32_t j = 0; ok && j < nv; ++j) {
    const int64_t k0 = file.colptr[j];
    const int32_t count = static_cast<int32_t>(file.colptr[j + 1] - k0);
    ok = task->append_var(file.c[j], count, file.rows.data() + k0, file.vals.data() + k0,
                          file.lb[j] > -inf, file.lb[j], file.ub[j] < inf, file.ub[j],
                          j >= nv - nc ? 1 : 0, 0, 1) == SIM_RES_OK;
  }
  if (ok) {
    simtask_settings_copy(file.settings, task->settings);
    if (file.codes.size() == static_cast<size_t>(nv)) {
      const bool sol = file.hotstart_solution;
      const bool hasx = sol && file.x.size() == static_cast<size_t>(nv);
      const bool hasys = sol && file.y.size() == static_cast<size_t>(nc) &&
                         file.s.size() == static_cast<size_t>(nv);
      ok = task->load_hotstart(file.hotstart_basis ? file.codes.data() : nullptr,
                               hasx ? file.x.data() : nullptr, hasys ? file.y.data() : nullptr,
                               hasys ? file.s.data() : nullptr) == SIM_RES_OK;
    }
  }
  if (!ok) {
    std::printf("inconsistent problem data");
    simtask_free(&task, __FILE__, __LINE__);
    return nullptr;
  }
  return task;
}

namespace {

[[noreturn]] void runfile_fail(const char *message)
{
  std::fputs(message, stderr);
  std::abort();
}

}  // namespace

int32_t ZLMI_simopt_runfile(const char *path)
{
  // The environments a mixed-integer run of the problem would have.
  sysenvt *sys = sysenv_createdefault(0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!sys) runfile_fail("Failed to create sysenv\n");
  ZLMI_mem *mem = nullptr;
  if (ZLMI_mem_create(&mem, nullptr) != ZLMI_RES_OK)
    runfile_fail("Failed to create memory manager\n");
  ZLMI_settings settings;
  try {
    settings = ZLMI_settings_create(42, 8, false, 0, ZLMI_NODESEL_AUTO);
  } catch (const std::bad_alloc &) {
    runfile_fail("Failed to create settings\n");
  }
  ZLMenv_t env = nullptr;
  if (ZLM_makeenv(&env, nullptr) != ZLM_RES_OK)
    runfile_fail("Failed to create ZOLMA environment\n");
  ZLMI_optienv *optienv = nullptr;
  if (ZLMI_optienv_create(env, &settings, &optienv) != ZLMI_RES_OK)
    runfile_fail("Failed to create optienv\n");
  // The optimizer object a relaxation of the file would belong to, without
  // task or problem.
  std::unique_ptr<ZLMI_zlmi> zlmi;
  if (zlmi_create(nullptr, settings, ZLMI_prob(), &zlmi) != ZLMI_RES_OK)
    runfile_fail("Failed to create ZLMI\n");
  bufenv *buffers = bufenv_create(sys, 16, 0);
  bufenv *zbuffers = buffers ? bufenv_create(sys, 16, 1) : nullptr;
  if (!buffers) std::fputs("Failed to create bufenv\n", stderr);
  if (buffers && !zbuffers) std::fputs("Failed to create zbufenv\n", stderr);
  if (buffers && zbuffers) {
    ZLMI_simfile file;
    simtask *task = nullptr;
    try {
      if (ZLMI_simopt_readtask(path, &file))
        task = ZLMI_simopt_taskfromfile(file, sys, buffers, zbuffers);
    } catch (const std::bad_alloc &) {
      std::printf("failed to allocate simtask");
    }
    if (!task) {
      std::fprintf(stderr, "Failed to read simtask from file: %s\n", path);
    } else {
      std::printf("Optimizing simtask read from file: %s\n", path);
      uint8_t printall = 1;
      task->put_callback(&printall, simtask_progress_callback);
      task->callback.pending = 0;
      sysenv_setprintfunc(sys, 0, nullptr, ZLMI_simopt_printfunc);
      int32_t stop = SIM_TRME_END;
      const int32_t r = task->optimize(&stop);
      if (r != SIM_RES_OK) {
        std::printf("Simplex exception: %d\n", static_cast<int>(r));
      } else {
        const int64_t *li = task->info.linf;
        std::printf(
            "Total simplex iterations: %lld\n",
            static_cast<long long>(li[SIM_LINF_ITER_DUAL_PHASE1] + li[SIM_LINF_ITER_DUAL_PHASE2]));
        std::printf("Optimization terminated with code: %d\n", static_cast<int>(stop));
        const int32_t rs = task->print_solution_summary();
        if (rs != SIM_RES_OK) std::printf("Simplex exception: %d\n", static_cast<int>(rs));
      }
      std::fflush(stdout);
      simtask_free(&task, __FILE__, __LINE__);
    }
  }
  bufenv_destroy(&zbuffers);
  bufenv_destroy(&buffers);
  zlmi_free(&zlmi);
  ZLMI_optienv_free(&optienv);
  ZLM_deleteenv(&env);
  ZLMI_mem_destroy(&mem);
  sysenv_destroy(&sys);
  return 0;
}

ZLMint32t ZLM_runsimplexfromfile(const char *path) { return path ? ZLMI_simopt_runfile(path) : 0; }
