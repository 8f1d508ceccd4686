// The reformulation methods that keep products of bounded integers
// quadratic and make each row convex by moving a diagonal d out of it:
// x'Qx/2 = x'(Q - D)x/2 + sum d_k x_k x_k / 2, where every square x_k x_k of
// an integer is linearized exactly afterwards. Code 4 takes d_k = the row's
// extreme eigenvalue for all its variables, code 5 the per-variable d of a
// small semidefinite program (max sum d subject to Q - D psd). Both end with
// a safety loop of small extra shifts until the row factors as convex.
//
// Also the method dispatch with code 3 (linearization only), the working
// copies of the term coefficients and the child-task solve shared with the
// SDP relaxation method. A method writes the clone only once every row has
// succeeded, so that a failed method leaves the clone as it found it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "cmio/include/miores.h"
#include "cmio/include/quadterm.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

int32_t res(int32_t r) { return ZLMI_res_from_taskres(r, __FILE__, __LINE__); }

// Writes a row's quadratic part into the clone (row 0: the objective).
int32_t putrow(zlmtaskt *clone, int32_t row, const std::vector<ZLMI_qtrip> &trips)
{
  std::vector<int32_t> si(trips.size()), sj(trips.size());
  std::vector<double> sv(trips.size());
  for (size_t k = 0; k < trips.size(); ++k) {
    si[k] = trips[k].i;
    sj[k] = trips[k].j;
    sv[k] = trips[k].v;
  }
  const auto n = static_cast<int32_t>(trips.size());
  const int32_t r = row == 0 ? ZLM_putqobj(clone, n, si.data(), sj.data(), sv.data())
                             : ZLM_putqconk(clone, row - 1, n, si.data(), sj.data(), sv.data());
  return res(r);
}

void append(std::vector<ZLMI_qtrip> *to, const ZLMI_qtriplist &list, int32_t row)
{
  to->insert(to->end(), list.t.begin() + list.beg[row], list.t.begin() + list.end[row]);
}

bool hastriplets(const ZLMI_qrun &run, int32_t row)
{
  return run.E.end[row] > run.E.beg[row] || run.L.end[row] > run.L.beg[row] ||
         run.K.end[row] > run.K.beg[row];
}

// Whether the clone's row still holds quadratic entries: a row whose
// products all have a fixed factor is in none of the triplet lists, but
// its products become linear terms and must leave the quadratic part.
int32_t hasquadratic(zlmtaskt *clone, int32_t row, bool *has)
{
  int32_t count = 0;
  const int32_t r =
      row == 0 ? ZLM_getnumqobjnz(clone, &count) : ZLM_getnumqconknz(clone, row - 1, &count);
  *has = count > 0;
  return res(r);
}

// Code 3: every row keeps its kept products; everything else is linearized.
int32_t linearizeonly(ZLMI_qrun *run, zlmtaskt *clone, bool *success)
{
  for (int32_t row = 0; row <= run->numcon; ++row) {
    std::vector<ZLMI_qtrip> trips;
    append(&trips, run->K, row);
    if (int32_t r = putrow(clone, row, trips)) return r;
  }
  *success = true;
  return ZLMI_RES_OK;
}

void prologue(ZLMI_qrun *run)
{
  for (auto &t : run->terms) {
    t->wobjcoef = t->objcoef;
    t->wcon = t->occcon;
    t->wval = t->occval;
  }
}

void epilogue(ZLMI_qrun *run, bool success)
{
  for (auto &t : run->terms) {
    if (success) {
      t->objcoef = t->wobjcoef;
      std::swap(t->occcon, t->wcon);
      std::swap(t->occval, t->wval);
    }
    t->wobjcoef = 0.0;
    t->wcon.clear();
    t->wval.clear();
  }
}

bool squarelinearizable(const ZLMI_qterm *t)
{
  return t && (t->kind == ZLMI_QKIND_EXPANDED || t->kind == ZLMI_QKIND_BINSQUARE);
}

}  // namespace

int32_t ZLMI_quadreform_diagsdp(ZLMI_qrun *run, zlmtaskt *clone, const ZLMI_qtrip *trips,
                                int64_t count, bool negated, ZLMI_rowmatrix *rm,
                                std::vector<double> *shifts, bool *success)
{
  *success = false;
  if (int32_t r = ZLMI_quadreform_rowmatrix(clone, trips, count, negated, false, rm, nullptr))
    return r;
  const auto p = static_cast<int32_t>(rm->vars.size());
  if (p == 0) return ZLMI_RES_OK;
  std::unordered_map<int32_t, int32_t> local;  // variable -> local number
  for (int32_t k = 0; k < p; ++k) local.emplace(rm->vars[k], k);
  ZLMenv_t env = nullptr;
  if (int32_t r = ZLM_getenv(clone, &env)) return res(r);
  ZLMtask_t child = nullptr;
  if (int32_t r = ZLM_maketask(env, 0, 0, &child)) return res(r);
  int32_t result = ZLMI_RES_OK;
  auto step = [&](int32_t r) {
    if (result == ZLMI_RES_OK && r) result = res(r);
    return result == ZLMI_RES_OK;
  };
  std::vector<int32_t> zero(std::max<int64_t>(count, p), 0), ck, cl, ai, ak;
  std::vector<double> cv, av(p, 1.0), ones(p, 1.0);
  std::vector<int32_t> fx(p, ZLM_BK_FX);
  for (int64_t k = 0; k < count; ++k) {
    const int32_t a = local.at(trips[k].i), b = local.at(trips[k].j);
    ck.push_back(std::max(a, b));
    cl.push_back(std::min(a, b));
    cv.push_back(negated ? -trips[k].v : trips[k].v);
  }
  for (int32_t k = 0; k < p; ++k) {
    ai.push_back(k);
    ak.push_back(k);
  }
  int32_t trm = 0, solsta = 0;
  double dobj = 0.0;
  if (step(ZLM_putintparam(child, ZLM_IPAR_LOG, 0)) &&
      step(ZLM_putintparam(child, ZLM_IPAR_NUM_THREADS, 1)) &&
      step(ZLM_putobjsense(child, ZLM_OBJECTIVE_SENSE_MINIMIZE)) &&
      step(ZLM_appendbarvars(child, 1, &p)) && step(ZLM_appendcons(child, p)) &&
      step(ZLM_putbarcblocktriplet(child, count, zero.data(), ck.data(), cl.data(), cv.data())) &&
      step(ZLM_putbarablocktriplet(child, p, ai.data(), zero.data(), ak.data(), ak.data(),
                                   av.data())) &&
      step(ZLM_putconboundslice(child, 0, p, fx.data(), ones.data(), ones.data()))) {
    result = ZLMI_quadreform_solvechild(run, child, &trm, &solsta, &dobj);
    if (result == ZLMI_RES_OK && (trm == ZLM_RES_OK || trm == ZLM_RES_TRM_STALL) &&
        (solsta == ZLM_SOL_STA_OPTIMAL || solsta == ZLM_SOL_STA_DUAL_FEAS)) {
      shifts->assign(p, 0.0);
      if (step(ZLM_gety(child, ZLM_SOL_ITR, shifts->data()))) {
        if (negated)
          for (double &d : *shifts) d = -d;
        *success = true;
      }
    }
  }
  ZLM_deletetask(&child);
  return result;
}

namespace {

// Codes 4 and 5.
int32_t diagonal(ZLMI_qrun *run, int32_t code, zlmtaskt *clone, bool *success)
{
  for (auto &t : run->terms)
    if (t->narrow && t->kind >= ZLMI_QKIND_EXPANDED && t->kind <= ZLMI_QKIND_BINSQUARE) {
      t->wobjcoef = 0.0;
      t->wcon.clear();
      t->wval.clear();
    }
  std::vector<std::vector<ZLMI_qtrip>> newrows(run->numcon + 1);
  ZLMI_rowmatrix rm;
  std::vector<double> shifts;
  for (int32_t row = 0; row <= run->numcon; ++row) {
    if (!hastriplets(*run, row)) continue;
    const int64_t z = run->E.end[row] - run->E.beg[row];
    const ZLMI_qtrip *etrips = run->E.t.data() + run->E.beg[row];
    const bool negated = run->negate[row] != 0;
    bool apply = false;
    if (code == 4 || z == 1) {
      double lambda = inf;
      if (int32_t r =
              ZLMI_quadreform_rowmatrix(clone, etrips, z, negated, !run->haseig, &rm, &lambda))
        return r;
      if (run->haseig) lambda = run->eig[row];
      apply = std::isfinite(lambda) && std::fabs(lambda) > 1e-12;
      shifts.assign(rm.vars.size(), apply ? lambda : 0.0);
    } else {
      if (int32_t r = ZLMI_quadreform_diagsdp(run, clone, etrips, z, negated, &rm, &shifts, &apply))
        return r;
    }
    if (apply) {
      *success = true;
      for (size_t k = 0; k < rm.vars.size(); ++k) {
        const int32_t v = rm.vars[k];
        ZLMI_qterm *sq = nullptr;
        if (int32_t r = ZLMI_qrun_term(run, v, v, true, &sq)) return r;
        // A variable whose square cannot be linearized keeps its diagonal.
        if (!squarelinearizable(sq) || shifts[k] == 0.0) continue;
        if (rm.diagpos[k] >= 0) {
          rm.dval[rm.diagpos[k]] -= shifts[k];
        } else {
          rm.dvar.push_back(v);
          rm.dval.push_back(-shifts[k]);
        }
        ZLMI_qterm_addworking(sq, row, shifts[k] / 2.0);
      }
    }
    std::vector<ZLMI_qtrip> &trips = newrows[row];
    trips = rm.off;
    append(&trips, run->K, row);
    const size_t diagfirst = trips.size();
    for (size_t k = 0; k < rm.dvar.size(); ++k)
      trips.push_back({rm.dvar[k], rm.dvar[k], rm.dval[k]});
    bool convex = false;
    if (int32_t r =
            ZLMI_quadreform_perturb(run, clone, row, &trips, diagfirst, negated, true, &convex))
      return r;
    if (!convex) {
      *success = false;
      return ZLMI_RES_OK;
    }
  }
  if (!*success) return ZLMI_RES_OK;
  for (int32_t row = 0; row <= run->numcon; ++row) {
    bool write = hastriplets(*run, row);
    if (!write)
      if (int32_t r = hasquadratic(clone, row, &write)) return r;
    if (write)
      if (int32_t r = putrow(clone, row, newrows[row])) return r;
  }
  return ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_quadreform_perturb(ZLMI_qrun *run, zlmtaskt *clone, int32_t row,
                                std::vector<ZLMI_qtrip> *trips, size_t diagfirst, bool negated,
                                bool alladjustable, bool *convex)
{
  double b = 1e-4;
  for (int32_t shift = 0;; ++shift) {
    const size_t n = trips->size();
    std::vector<int32_t> si(n), sj(n);
    std::vector<double> sv(n);
    for (size_t k = 0; k < n; ++k) {
      si[k] = (*trips)[k].i;
      sj[k] = (*trips)[k].j;
      sv[k] = (*trips)[k].v;
    }
    if (int32_t r = ZLMI_quadreform_isconvex(clone, row, si.data(), sj.data(), sv.data(),
                                             static_cast<int64_t>(n), nullptr, nullptr, convex))
      return r;
    if (*convex || shift == 5) return ZLMI_RES_OK;
    const double c = negated ? -b : b;
    for (size_t k = diagfirst; k < n; ++k) {
      ZLMI_qterm *sq = nullptr;
      const int32_t v = (*trips)[k].i;
      if (int32_t r = ZLMI_qrun_term(run, v, v, false, &sq)) return r;
      if (!squarelinearizable(sq) || !(alladjustable || sq->linearize)) continue;
      ZLMI_qterm_addworking(sq, row, -c / 2.0);
      (*trips)[k].v += c;
    }
    b *= 10.0;
  }
}

int32_t ZLMI_quadreform_solvechild(ZLMI_qrun *run, zlmtaskt *child, int32_t *trm, int32_t *solsta,
                                   double *dualobj)
{
  double limit = -1.0;
  if (run->s->timelimit >= 0.0) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - run->start).count();
    limit = std::max(0.0, run->s->timelimit - elapsed);
  }
  if (int32_t r = ZLM_putdouparam(child, ZLM_DPAR_OPTIMIZER_MAX_TIME, limit)) return res(r);
  ZLMrescodee t = ZLM_RES_OK;
  if (int32_t r = ZLM_optimizetrm(child, &t)) return res(r);
  *trm = t;
  int32_t prosta = 0;
  double pobj = 0.0;
  if (int32_t r = ZLM_getsolsta(child, ZLM_SOL_ITR, solsta)) return res(r);
  if (int32_t r = ZLM_getprosta(child, ZLM_SOL_ITR, &prosta)) return res(r);
  if (int32_t r = ZLM_getprimalobj(child, ZLM_SOL_ITR, &pobj)) return res(r);
  if (int32_t r = ZLM_getdualobj(child, ZLM_SOL_ITR, dualobj)) return res(r);
  return ZLMI_RES_OK;
}

int32_t ZLMI_quadreform_apply(ZLMI_qrun *run, int32_t code, zlmtaskt *clone, bool *success)
{
  *success = false;
  if (code == 3) return linearizeonly(run, clone, success);
  if (code < 4 || code > 6) return ZLMI_RES_ERR_MIO_INTERNAL;
  prologue(run);
  const int32_t r = code == 6 ? ZLMI_quadreform_relaxsdp(run, clone, success)
                              : diagonal(run, code, clone, success);
  epilogue(run, r == ZLMI_RES_OK && *success);
  if (r != ZLMI_RES_OK) *success = false;
  return r;
}
