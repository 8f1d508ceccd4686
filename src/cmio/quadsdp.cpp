// Method 6 of the quadratic reformulation: convexification by a
// semidefinite relaxation of the whole task. One matrix
//   X = [ x x'  x ; x'  1 ]   (the distinct variables, then the corner)
// holds every product; the relaxation drops X = x x' for X psd, keeps the
// products of the linear rows and objective, models the squares of bounded
// integers by their secant and tangent rows, and is tightened by McCormick
// cuts on the products it finds violated. The dual matrix S of X is a
// convex quadratic form that the objective takes over: for every product
// the relaxation modelled exactly, the part of its coefficient that S
// carries stays quadratic and the rest is linearized exactly afterwards.
// Constraints keep only their kept products.
//
// Failure of the relaxation (a status other than optimal or dual feasible)
// or an objective that stays nonconvex after the safety shifts makes the
// method decline without writing the clone.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "cmio/include/miores.h"
#include "cmio/include/quadterm.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int32_t maxpasses = 10000;

int32_t res(int32_t r) { return ZLMI_res_from_taskres(r, __FILE__, __LINE__); }

// Block and scalar entries of rows under construction.
struct blockrows {
  std::vector<int32_t> bi, bk, bl;  // row, larger index, smaller index
  std::vector<double> bv;
  std::vector<std::vector<std::pair<int32_t, double>>> scalar;  // per row
  std::vector<int32_t> key;
  std::vector<double> lo, up;

  int32_t addrow(int32_t k, double l, double u)
  {
    scalar.emplace_back();
    key.push_back(k);
    lo.push_back(l);
    up.push_back(u);
    return static_cast<int32_t>(key.size()) - 1;
  }
  void block(int32_t row, int32_t a, int32_t b, double v)
  {
    bi.push_back(row);
    bk.push_back(std::max(a, b));
    bl.push_back(std::min(a, b));
    bv.push_back(v);
  }
};

// Appends the rows of rs to the relaxation, the first at row first.
int32_t putrows(zlmtaskt *relax, int32_t first, const blockrows &rs)
{
  const auto count = static_cast<int32_t>(rs.key.size());
  if (count == 0) return ZLMI_RES_OK;
  if (int32_t r = ZLM_appendcons(relax, count)) return res(r);
  for (int32_t k = 0; k < count; ++k) {
    std::vector<int32_t> sub;
    std::vector<double> val;
    for (auto [j, v] : rs.scalar[k]) {
      sub.push_back(j);
      val.push_back(v);
    }
    if (!sub.empty())
      if (int32_t r = ZLM_putarow(relax, first + k, static_cast<int32_t>(sub.size()), sub.data(),
                                  val.data()))
        return res(r);
  }
  std::vector<int32_t> rows(rs.bi), zero(rs.bi.size(), 0);
  for (int32_t &i : rows) i += first;
  if (!rows.empty())
    if (int32_t r = ZLM_putbarablocktriplet(relax, static_cast<int64_t>(rows.size()), rows.data(),
                                            zero.data(), rs.bk.data(), rs.bl.data(), rs.bv.data()))
      return res(r);
  if (int32_t r = ZLM_putconboundslice(relax, first, first + count, rs.key.data(), rs.lo.data(),
                                       rs.up.data()))
    return res(r);
  return ZLMI_RES_OK;
}

// The relaxation without cuts: objective, the clone's rows, the square rows
// and the corner row. *numrows receives the relaxation's row count, *entries
// the block entries of the rows.
int32_t buildrelaxation(ZLMI_qrun *run, zlmtaskt *clone, zlmtaskt *relax, int32_t *numrows,
                        int64_t *entries)
{
  const int32_t n = run->numvar, m = run->numcon;
  const auto nd = static_cast<int32_t>(run->dvars.size());
  const int32_t dim = nd + 1;
  if (int32_t r = ZLM_putintparam(relax, ZLM_IPAR_LOG, 0)) return res(r);
  if (int32_t r = ZLM_putintparam(relax, ZLM_IPAR_NUM_THREADS, 1)) return res(r);
  if (int32_t r = ZLM_putobjsense(relax, run->sense)) return res(r);
  if (int32_t r = ZLM_appendbarvars(relax, 1, &dim)) return res(r);
  if (int32_t r = ZLM_appendvars(relax, n)) return res(r);
  // Objective.
  std::vector<int32_t> ck, cl, cz;
  std::vector<double> cv, c(n, 0.0);
  for (const ZLMI_qtriplist *list : {&run->E, &run->L, &run->K})
    for (int64_t t = list->beg[0]; t < list->end[0]; ++t) {
      const int32_t a = run->dpos[list->t[t].i], b = run->dpos[list->t[t].j];
      if (a < 0 || b < 0) continue;
      ck.push_back(std::max(a, b));
      cl.push_back(std::min(a, b));
      cv.push_back(list->t[t].v / 2.0);
    }
  if (n > 0)
    if (int32_t r = ZLM_getc(clone, c.data())) return res(r);
  for (int32_t j = 0; j < n; ++j) {
    const int32_t p = run->dpos[j];
    if (p < 0) {
      int32_t key = run->bk[j];
      double lo = run->bl[j], up = run->bu[j];
      ZLMI_boundkey_frombounds(&key, &lo, &up);
      if (int32_t r = ZLM_putvarbound(relax, j, key, lo, up)) return res(r);
      continue;
    }
    if (c[j] != 0.0) {
      ck.push_back(nd);
      cl.push_back(p);
      cv.push_back(c[j] / 2.0);
    }
    c[j] = 0.0;
  }
  if (n > 0)
    if (int32_t r = ZLM_putcslice(relax, 0, n, c.data())) return res(r);
  cz.assign(ck.size(), 0);
  if (!ck.empty())
    if (int32_t r = ZLM_putbarcblocktriplet(relax, static_cast<int64_t>(ck.size()), cz.data(),
                                            ck.data(), cl.data(), cv.data()))
      return res(r);
  // The clone's rows: linearizable products and linear entries of distinct
  // variables on X, the rest on the scalar variables.
  blockrows rows;
  std::vector<int32_t> sub(std::max(n, 1));
  std::vector<double> val(std::max(n, 1));
  for (int32_t i = 0; i < m; ++i) {
    int32_t key = 0;
    double lo = 0, up = 0;
    if (int32_t r = ZLM_getconbound(clone, i, &key, &lo, &up)) return res(r);
    const int32_t row = rows.addrow(key, lo, up);
    for (const ZLMI_qtriplist *list : {&run->E, &run->L})
      for (int64_t t = list->beg[i + 1]; t < list->end[i + 1]; ++t)
        rows.block(row, run->dpos[list->t[t].i], run->dpos[list->t[t].j], list->t[t].v / 2.0);
    int32_t nz = 0;
    if (int32_t r = ZLM_getarow(clone, i, &nz, sub.data(), val.data())) return res(r);
    for (int32_t k = 0; k < nz; ++k) {
      const int32_t p = run->dpos[sub[k]];
      if (p >= 0)
        rows.block(row, nd, p, val[k] / 2.0);
      else
        rows.scalar[row].push_back({sub[k], val[k]});
    }
  }
  // Square rows of the bounded integers among the distinct variables.
  for (int32_t k = 0; k < nd; ++k) {
    const int32_t v = run->dvars[k];
    const double l = run->bl[v], u = run->bu[v];
    if (!run->dflag[k] || !(std::fabs(l) <= 1e6 && std::fabs(u) <= 1e6)) continue;
    ZLMI_qterm *sq = nullptr;
    if (int32_t r = ZLMI_qrun_term(run, v, v, true, &sq)) return r;
    sq->linearize = true;
    if (l == 0.0 && u == 1.0) {
      const int32_t row = rows.addrow(ZLM_BK_FX, 0.0, 0.0);
      rows.block(row, k, k, 1.0);
      rows.block(row, nd, k, -0.5);
      continue;
    }
    // (x - L)(x - U) <= 0 and the tangents x^2 >= 2 t x - t^2 at t = L, U, 0.
    int32_t row = rows.addrow(ZLM_BK_UP, -1e30, -l * u);
    rows.block(row, k, k, 1.0);
    if (std::fabs(l + u) > run->s->zerotol) rows.block(row, nd, k, -(l + u) / 2.0);
    if (std::fabs(l) > 1.0) {
      row = rows.addrow(ZLM_BK_LO, -l * l, 1e30);
      rows.block(row, k, k, 1.0);
      rows.block(row, nd, k, -l);
    }
    if (std::fabs(u) > 1.0) {
      row = rows.addrow(ZLM_BK_LO, -u * u, 1e30);
      rows.block(row, k, k, 1.0);
      rows.block(row, nd, k, -u);
    }
    if (u > 0.0 && l <= 0.0) {
      row = rows.addrow(ZLM_BK_LO, 0.0, 1e30);
      rows.block(row, k, k, 1.0);
      rows.block(row, nd, k, -0.5);
    }
    if (l < 0.0 && u >= 0.0) {
      row = rows.addrow(ZLM_BK_LO, 0.0, 1e30);
      rows.block(row, k, k, 1.0);
      rows.block(row, nd, k, 0.5);
    }
  }
  const int32_t corner = rows.addrow(ZLM_BK_FX, 1.0, 1.0);
  rows.block(corner, nd, nd, 1.0);
  if (int32_t r = putrows(relax, 0, rows)) return r;
  *numrows = static_cast<int32_t>(rows.key.size());
  *entries = static_cast<int64_t>(rows.bv.size());
  return ZLMI_RES_OK;
}

// Entry (l, k), l >= k, of a lower triangle packed column by column.
double packed(const std::vector<double> &x, int32_t dim, int32_t l, int32_t k)
{
  const int64_t col = static_cast<int64_t>(k) * dim - static_cast<int64_t>(k) * (k - 1) / 2;
  return x[col + (l - k)];
}

bool solved(int32_t trm, int32_t solsta)
{
  return (trm == ZLM_RES_OK || trm == ZLM_RES_TRM_STALL) &&
         (solsta == ZLM_SOL_STA_OPTIMAL || solsta == ZLM_SOL_STA_DUAL_FEAS);
}

}  // namespace

int32_t ZLMI_quadreform_sdpcuts(ZLMI_qrun *run, zlmtaskt *relax, int32_t firstrow, double score,
                                double flops, int32_t *solsta, double *dualobj)
{
  const auto nd = static_cast<int32_t>(run->dvars.size());
  const int32_t dim = nd + 1;
  std::vector<double> x(static_cast<size_t>(dim) * (dim + 1) / 2);
  double prev = run->sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? inf : -inf;
  int32_t nextrow = firstrow;
  for (int32_t pass = 1; pass <= maxpasses; ++pass) {
    const double d = *dualobj;
    if (!(std::fabs(prev - d) / std::max(std::fabs(d), 1.0) > 0.1)) break;
    if (*solsta != ZLM_SOL_STA_OPTIMAL && *solsta != ZLM_SOL_STA_PRIM_FEAS) break;
    if (!((1.0 / pass + 1.0) * flops < 1e8)) break;
    if (int32_t r = ZLM_getbarxj(relax, ZLM_SOL_ITR, 0, x.data())) return res(r);
    struct candidate {
      ZLMI_qterm *term;
      int32_t code;
      double viol;
    };
    std::vector<candidate> cands;
    for (auto &t : run->terms) {
      if (t->kind < ZLMI_QKIND_EXPANDED || t->kind > ZLMI_QKIND_BINSQUARE) continue;
      if (t->objcoef == 0.0 && t->occcon.empty()) continue;
      const int32_t pf = run->dpos[t->first], ps = run->dpos[t->second];
      if (pf < 0 || ps < 0 || pf == ps) continue;
      const int32_t w = pf > ps ? t->first : t->second, a = pf > ps ? t->second : t->first;
      const int32_t pw = std::max(pf, ps), pa = std::min(pf, ps);
      const double xw = packed(x, dim, nd, pw), xa = packed(x, dim, nd, pa);
      const double y = packed(x, dim, pw, pa);
      const double lw = run->bl[w], uw = run->bu[w], la = run->bl[a], ua = run->bu[a];
      const double v[4] = {
          y - ua * xw - lw * xa + ua * lw - 1e-4, y - la * xw - uw * xa + uw * la - 1e-4,
          lw * xa + la * xw - y - lw * la - 1e-4, uw * xa + ua * xw - y - uw * ua - 1e-4};
      for (int32_t code = 0; code < 4; ++code)
        if (v[code] > 0.0 && std::isfinite(v[code])) cands.push_back({t.get(), code, v[code]});
    }
    const double budget =
        std::min<double>(nd, std::floor((1.0 - score) * 33333.333333333336 + 0.5));
    if (budget <= 0.0 || cands.empty()) break;
    if (static_cast<double>(cands.size()) > budget) {
      std::stable_sort(cands.begin(), cands.end(),
                       [](const candidate &p, const candidate &q) { return p.viol > q.viol; });
      cands.resize(static_cast<size_t>(budget));
    }
    blockrows rows;
    for (const candidate &cd : cands) {
      const ZLMI_qterm &t = *cd.term;
      const int32_t pf = run->dpos[t.first], ps = run->dpos[t.second];
      const int32_t w = pf > ps ? t.first : t.second, a = pf > ps ? t.second : t.first;
      const int32_t pw = std::max(pf, ps), pa = std::min(pf, ps);
      const double lw = run->bl[w], uw = run->bu[w], la = run->bl[a], ua = run->bu[a];
      // Coefficients of x_w and x_a and the bound, by the code.
      double cw = 0, ca = 0, rhs = 0;
      bool upper = true;
      switch (cd.code) {
      case 0: cw = -ua, ca = -lw, rhs = -lw * ua; break;
      case 1: cw = -la, ca = -uw, rhs = -la * uw; break;
      case 2: cw = -la, ca = -lw, rhs = -lw * la, upper = false; break;
      default: cw = -ua, ca = -uw, rhs = -uw * ua, upper = false; break;
      }
      const int32_t row =
          upper ? rows.addrow(ZLM_BK_UP, -1e30, rhs) : rows.addrow(ZLM_BK_LO, rhs, 1e30);
      rows.block(row, pw, pa, 0.5);
      if (std::fabs(cw) > run->s->zerotol) rows.block(row, nd, pw, cw / 2.0);
      if (std::fabs(ca) > run->s->zerotol) rows.block(row, nd, pa, ca / 2.0);
      cd.term->linearize = true;
    }
    if (int32_t r = putrows(relax, nextrow, rows)) return r;
    nextrow += static_cast<int32_t>(rows.key.size());
    prev = d;
    int32_t trm = 0;
    if (int32_t r = ZLMI_quadreform_solvechild(run, relax, &trm, solsta, dualobj)) return r;
    if (trm != ZLM_RES_OK && trm != ZLM_RES_TRM_STALL) break;
    double f = 0.0;
    if (int32_t r = ZLM_getdouinf(relax, ZLM_DINF_INTPNT_FACTOR_NUM_FLOPS, &f)) return res(r);
    flops += f;
    score += static_cast<double>(rows.bv.size()) / 1e5;
    if (*solsta != ZLM_SOL_STA_OPTIMAL && *solsta != ZLM_SOL_STA_DUAL_FEAS) break;
  }
  return ZLMI_RES_OK;
}

namespace {

// The new objective from the dual matrix S; the coefficient moves are
// recorded in the terms' working copies.
int32_t extract(ZLMI_qrun *run, zlmtaskt *relax, std::vector<ZLMI_qtrip> *diag,
                std::vector<ZLMI_qtrip> *off)
{
  const auto nd = static_cast<int32_t>(run->dvars.size());
  const int32_t dim = nd + 1;
  std::vector<double> s(static_cast<size_t>(dim) * (dim + 1) / 2);
  if (int32_t r = ZLM_getbarsj(relax, ZLM_SOL_ITR, 0, s.data())) return res(r);
  std::vector<char> moved(run->terms.size(), 0);
  for (int32_t k = 0; k < nd; ++k)
    for (int32_t l = k; l < nd; ++l) {
      const double sv = packed(s, dim, l, k);
      const int32_t u = run->dvars[l], v = run->dvars[k];
      if (!(std::fabs(sv) > run->s->zerotol)) continue;
      ZLMI_qterm *t = nullptr;
      if (int32_t r = ZLMI_qrun_term(run, std::max(u, v), std::min(u, v), false, &t)) return r;
      if (!t) continue;
      double coef;
      if (t->linearize) {
        coef = 2.0 * sv;
        t->wobjcoef -= l == k ? sv : 2.0 * sv;
      } else {
        coef = l == k ? 2.0 * t->wobjcoef : t->wobjcoef;
        t->wobjcoef = 0.0;
      }
      moved[t->index] = 1;
      if (l == k)
        diag->push_back({u, u, coef});
      else
        off->push_back({std::max(u, v), std::min(u, v), coef});
    }
  // A kept product stays quadratic with its own coefficient, also when S
  // happens to have no entry for it: it cannot be linearized.
  for (auto &t : run->terms) {
    if (t->kind != ZLMI_QKIND_KEPT || t->wobjcoef == 0.0 || moved[t->index]) continue;
    const int32_t a = std::max(t->first, t->second), b = std::min(t->first, t->second);
    if (a == b)
      diag->push_back({a, a, 2.0 * t->wobjcoef});
    else
      off->push_back({a, b, t->wobjcoef});
    t->wobjcoef = 0.0;
  }
  return ZLMI_RES_OK;
}

int32_t relaxsdp(ZLMI_qrun *run, zlmtaskt *clone, zlmtaskt *relax, bool *success)
{
  int32_t numrows = 0;
  int64_t entries = 0;
  if (int32_t r = buildrelaxation(run, clone, relax, &numrows, &entries)) return r;
  const auto nd = static_cast<double>(run->dvars.size());
  const double score = static_cast<double>(entries) / 1e5 + nd / 1e3 + numrows / 5e3;
  int32_t trm = 0, solsta = 0;
  double dobj = 0.0, flops = 0.0;
  if (int32_t r = ZLMI_quadreform_solvechild(run, relax, &trm, &solsta, &dobj)) return r;
  if (!solved(trm, solsta)) return ZLMI_RES_OK;
  if (int32_t r = ZLM_getdouinf(relax, ZLM_DINF_INTPNT_FACTOR_NUM_FLOPS, &flops)) return res(r);
  if (int32_t r = ZLMI_quadreform_sdpcuts(run, relax, numrows, score, flops, &solsta, &dobj))
    return r;
  std::vector<ZLMI_qtrip> diag, off;
  if (int32_t r = extract(run, relax, &diag, &off)) return r;
  std::vector<ZLMI_qtrip> trips = off;
  const size_t diagfirst = trips.size();
  trips.insert(trips.end(), diag.begin(), diag.end());
  bool convex = false;
  if (int32_t r =
          ZLMI_quadreform_perturb(run, clone, 0, &trips, diagfirst,
                                  run->sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE, false, &convex))
    return r;
  if (!convex) return ZLMI_RES_OK;
  std::vector<int32_t> si, sj;
  std::vector<double> sv;
  for (const ZLMI_qtrip &t : trips) {
    si.push_back(t.i);
    sj.push_back(t.j);
    sv.push_back(t.v);
  }
  if (int32_t r =
          ZLM_putqobj(clone, static_cast<int32_t>(si.size()), si.data(), sj.data(), sv.data()))
    return res(r);
  for (int32_t i = 0; i < run->numcon; ++i) {
    si.clear();
    sj.clear();
    sv.clear();
    for (int64_t t = run->K.beg[i + 1]; t < run->K.end[i + 1]; ++t) {
      si.push_back(run->K.t[t].i);
      sj.push_back(run->K.t[t].j);
      sv.push_back(run->K.t[t].v);
    }
    if (int32_t r = ZLM_putqconk(clone, i, static_cast<int32_t>(si.size()), si.data(), sj.data(),
                                 sv.data()))
      return res(r);
  }
  *success = true;
  return ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_quadreform_relaxsdp(ZLMI_qrun *run, zlmtaskt *clone, bool *success)
{
  *success = false;
  ZLMenv_t env = nullptr;
  if (int32_t r = ZLM_getenv(clone, &env)) return res(r);
  ZLMtask_t relax = nullptr;
  if (int32_t r = ZLM_maketask(env, 0, 0, &relax)) return res(r);
  const int32_t r = relaxsdp(run, clone, relax, success);
  ZLM_deletetask(&relax);
  if (r != ZLMI_RES_OK) *success = false;
  return r;
}
