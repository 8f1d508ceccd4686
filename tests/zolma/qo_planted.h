// Random convex QPs with a planted optimum: a point x*, an active set and
// duals meeting it with complementarity, Q = L L' of any rank, and the cost
// c = -Q x* + A'y* + s* that makes (x*, y*, s*) a KKT point, so that the
// optimum is c'x* + x*'Q x*/2 whatever the optimizer does. Variables are
// free, one-sided, boxed or fixed; rows free, one-sided, ranged or
// equalities. A degenerate draw leaves some active bounds with a zero dual
// and repeats rows; a scaled draw multiplies rows and columns by powers of
// ten up to 10^±2.5, which the optimum does not notice.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/xorshift.h"
#include "zolma.h"

namespace zolmatest {

struct PlantedQp {
  int32_t n = 0, m = 0;
  std::vector<double> c, blx, bux, blc, buc;
  std::vector<int32_t> bkx, bkc;
  std::vector<int32_t> ai, aj;  // A as triplets
  std::vector<double> av;
  std::vector<int32_t> qi, qj;  // the lower triangle of Q
  std::vector<double> qv;
  std::vector<double> x;  // the planted optimum
  double optimum = 0.0;
};

struct PlantedShape {
  int32_t n = 10;
  double rowshare = 0.5;   // rows per variable
  double rankshare = 1.0;  // rank of Q per variable
  bool degenerate = false, scaled = false;
};

class PlantedDraw {
public:
  explicit PlantedDraw(uint32_t seed) : rng_{seed ? seed : 1u}
  {
    for (int k = 0; k < 8; ++k) rng_();
  }
  double uniform(double lo, double hi) { return lo + (hi - lo) * (rng_() / 4294967296.0); }
  int32_t below(int32_t k) { return static_cast<int32_t>(rng_() % static_cast<uint32_t>(k)); }
  bool chance(double p) { return uniform(0.0, 1.0) < p; }

private:
  xorshift32 rng_;
};

namespace planted_detail {

// Bounds around the value v with net dual d (d > 0: at the lower bound, d
// < 0: at the upper, 0: active with probability when degenerate, else
// inside). kind: 0 free, 1 lower, 2 upper, 3 ranged, 4 fixed.
inline void place(PlantedDraw &r, int32_t kind, double v, bool active, bool degenerate, double &d,
                  int32_t &bk, double &lo, double &hi)
{
  const double gap1 = r.uniform(0.1, 5.0), gap2 = r.uniform(0.1, 5.0);
  const double dual = degenerate && r.chance(0.3) ? 0.0 : r.uniform(0.05, 10.0);
  d = 0.0;
  lo = 0.0, hi = 0.0;
  switch (kind) {
  case 0: bk = ZLM_BK_FR; break;
  case 1:
    bk = ZLM_BK_LO;
    lo = active ? v : v - gap1;
    d = active ? dual : 0.0;
    break;
  case 2:
    bk = ZLM_BK_UP;
    hi = active ? v : v + gap1;
    d = active ? -dual : 0.0;
    break;
  case 3: {
    bk = ZLM_BK_RA;
    const bool atlower = r.chance(0.5);
    lo = active && atlower ? v : v - gap1;
    hi = active && !atlower ? v : v + gap2;
    d = active ? (atlower ? dual : -dual) : 0.0;
    break;
  }
  default:
    bk = ZLM_BK_FX;
    lo = hi = v;
    d = degenerate && r.chance(0.3) ? 0.0 : r.uniform(-10.0, 10.0);
    break;
  }
}

inline int32_t drawkind(PlantedDraw &r, const double *share)
{
  double u = r.uniform(0.0, 1.0);
  for (int32_t k = 0; k < 4; ++k) {
    if (u < share[k]) return k;
    u -= share[k];
  }
  return 4;
}

}  // namespace planted_detail

// The m x n linear part, row by row: rows [0, base) of a few entries each,
// rows [base, repeated) copies of drawn ones (a degenerate draw), the rest
// zero.
inline std::vector<double> drawrows(PlantedDraw &r, int32_t base, int32_t repeated, int32_t m,
                                    int32_t n)
{
  std::vector<double> a(static_cast<size_t>(m) * n, 0.0);
  for (int32_t i = 0; i < base; ++i) {
    const int32_t k = 1 + r.below(std::min(n, 6));
    for (int32_t t = 0; t < k; ++t) a[static_cast<size_t>(i) * n + r.below(n)] = r.uniform(-5, 5);
  }
  for (int32_t i = base; i < repeated; ++i) {
    const int32_t from = r.below(base);
    for (int32_t j = 0; j < n; ++j)
      a[static_cast<size_t>(i) * n + j] = a[static_cast<size_t>(from) * n + j];
  }
  return a;
}

inline PlantedQp plantqp(uint32_t seed, const PlantedShape &shape)
{
  PlantedDraw r(seed);
  PlantedQp p;
  const int32_t n = shape.n;
  const int32_t base = std::max(1, static_cast<int32_t>(shape.rowshare * n));
  const int32_t repeats = shape.degenerate ? std::max(1, base / 10) : 0;
  const int32_t m = base + repeats;
  p.n = n;
  p.m = m;
  p.x.resize(n);
  for (double &v : p.x) v = r.uniform(-10.0, 10.0);

  // A: a few entries per row, rows of the degenerate draw repeated.
  std::vector<double> a = drawrows(r, base, m, m, n);

  // Q = L L' with L of n x rank, three entries per column.
  const int32_t rank = std::clamp(static_cast<int32_t>(shape.rankshare * n), 0, n);
  std::vector<double> q(static_cast<size_t>(n) * n, 0.0);
  for (int32_t k = 0; k < rank; ++k) {
    int32_t rows[3];
    double vals[3];
    for (int32_t t = 0; t < 3; ++t) rows[t] = r.below(n), vals[t] = r.uniform(-3.0, 3.0);
    for (int32_t s = 0; s < 3; ++s)
      for (int32_t t = 0; t < 3; ++t)
        q[static_cast<size_t>(rows[s]) * n + rows[t]] += vals[s] * vals[t];
  }

  // Variables and rows with their duals.
  const double varshare[4] = {0.15, 0.25, 0.15, 0.3}, rowshare[4] = {0.05, 0.25, 0.25, 0.2};
  std::vector<double> s(n), y(m);
  p.bkx.resize(n), p.blx.resize(n), p.bux.resize(n);
  for (int32_t j = 0; j < n; ++j)
    planted_detail::place(r, planted_detail::drawkind(r, varshare), p.x[j], r.chance(0.4),
                          shape.degenerate, s[j], p.bkx[j], p.blx[j], p.bux[j]);
  p.bkc.resize(m), p.blc.resize(m), p.buc.resize(m);
  for (int32_t i = 0; i < m; ++i) {
    double ax = 0.0;
    for (int32_t j = 0; j < n; ++j) ax += a[static_cast<size_t>(i) * n + j] * p.x[j];
    planted_detail::place(r, planted_detail::drawkind(r, rowshare), ax, r.chance(0.5),
                          shape.degenerate, y[i], p.bkc[i], p.blc[i], p.buc[i]);
  }

  // Rows and columns scaled: x = D x', rows by R; y' = R^-1 y, s' = D s.
  std::vector<double> rs(m, 1.0), cs(n, 1.0);
  if (shape.scaled) {
    for (double &v : rs) v = std::pow(10.0, r.uniform(-2.5, 2.5));
    for (double &v : cs) v = std::pow(10.0, r.uniform(-2.5, 2.5));
  }
  for (int32_t i = 0; i < m; ++i) {
    for (int32_t j = 0; j < n; ++j) a[static_cast<size_t>(i) * n + j] *= rs[i] * cs[j];
    p.blc[i] *= rs[i], p.buc[i] *= rs[i], y[i] /= rs[i];
  }
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t k = 0; k < n; ++k) q[static_cast<size_t>(j) * n + k] *= cs[j] * cs[k];
    p.x[j] /= cs[j], p.blx[j] /= cs[j], p.bux[j] /= cs[j], s[j] *= cs[j];
  }
  // A fixed variable or an equality row keeps both bounds exactly equal.
  for (int32_t j = 0; j < n; ++j)
    if (p.bkx[j] == ZLM_BK_FX) p.bux[j] = p.blx[j];
  for (int32_t i = 0; i < m; ++i)
    if (p.bkc[i] == ZLM_BK_FX) p.buc[i] = p.blc[i];

  // c = -Q x* + A'y* + s*, and the optimum at x*.
  p.c.assign(n, 0.0);
  long double obj = 0.0L;
  for (int32_t j = 0; j < n; ++j) {
    long double cj = s[j], qx = 0.0L;
    for (int32_t k = 0; k < n; ++k) qx += q[static_cast<size_t>(j) * n + k] * p.x[k];
    for (int32_t i = 0; i < m; ++i) cj += a[static_cast<size_t>(i) * n + j] * y[i];
    p.c[j] = static_cast<double>(cj - qx);
    obj += (static_cast<long double>(p.c[j]) + 0.5L * qx) * p.x[j];
  }
  p.optimum = static_cast<double>(obj);
  for (int32_t i = 0; i < m; ++i)
    for (int32_t j = 0; j < n; ++j)
      if (const double v = a[static_cast<size_t>(i) * n + j]; v != 0.0)
        p.ai.push_back(i), p.aj.push_back(j), p.av.push_back(v);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t k = 0; k <= j; ++k)
      if (const double v = q[static_cast<size_t>(j) * n + k]; v != 0.0)
        p.qi.push_back(j), p.qj.push_back(k), p.qv.push_back(v);
  return p;
}

// Puts the planted QP into an empty task; the first failing call's code.
inline ZLMrescodee putplanted(ZLMtask_t task, const PlantedQp &p)
{
  ZLMrescodee r = ZLM_appendvars(task, p.n);
  if (r == ZLM_RES_OK) r = ZLM_appendcons(task, p.m);
  if (r == ZLM_RES_OK) r = ZLM_putcslice(task, 0, p.n, p.c.data());
  if (r == ZLM_RES_OK)
    r = ZLM_putvarboundslice(task, 0, p.n, p.bkx.data(), p.blx.data(), p.bux.data());
  if (r == ZLM_RES_OK && p.m > 0)
    r = ZLM_putconboundslice(task, 0, p.m, p.bkc.data(), p.blc.data(), p.buc.data());
  if (r == ZLM_RES_OK && !p.av.empty())
    r = ZLM_putaijlist(task, static_cast<int32_t>(p.av.size()), p.ai.data(), p.aj.data(),
                       p.av.data());
  if (r == ZLM_RES_OK && !p.qv.empty())
    r = ZLM_putqobj(task, static_cast<int32_t>(p.qv.size()), p.qi.data(), p.qj.data(), p.qv.data());
  return r;
}

// Convex QCQPs with a planted optimum: the QP's linear rows and bounds,
// objective Q0 = L0 L0', and after the linear rows a few quadratic rows
// a_k'x + x'Q_k x/2 <= u_k with Q_k = L_k L_k' of any rank. The rows drawn
// active hold at x* with a multiplier lambda_k > 0, the others keep a
// slack; c = -Q0 x* - sum lambda_k (Q_k x* + a_k) + A'y* + s* makes x* a
// KKT point, so that the optimum is the objective at x*. A concave row is
// written as -a_k'x - x'Q_k x/2 >= -u_k, the same set; a maximized task
// holds the negated objective (its optimum is -c'x* - x*'Q0 x*/2).
struct PlantedQuadRow {
  std::vector<int32_t> qi, qj;  // the lower triangle of the row's Q
  std::vector<double> qv;
};

struct PlantedQcqp {
  PlantedQp qp;                      // rows 0..m-1 linear, then the quadratic rows
  std::vector<PlantedQuadRow> rows;  // one per quadratic row, in order
  int32_t sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
  double optimum = 0.0;  // in the task's own sense
};

struct PlantedQcShape {
  int32_t n = 10;
  int32_t quadrows = 2;
  double rowshare = 0.5, rankshare = 1.0, qrankshare = 0.5;
  double activeshare = 0.6;  // quadratic rows drawn active
  bool degenerate = false, scaled = false, maximize = false, concave = false;
};

namespace planted_detail {

// L L' added to the dense n x n q for L of n x rank, k entries per column.
inline void addgram(PlantedDraw &r, int32_t n, int32_t rank, int32_t k, std::vector<double> &q)
{
  std::vector<int32_t> rows(static_cast<size_t>(k));
  std::vector<double> vals(static_cast<size_t>(k));
  for (int32_t c = 0; c < rank; ++c) {
    for (int32_t t = 0; t < k; ++t) rows[t] = r.below(n), vals[t] = r.uniform(-3.0, 3.0);
    for (int32_t s = 0; s < k; ++s)
      for (int32_t t = 0; t < k; ++t)
        q[static_cast<size_t>(rows[s]) * n + rows[t]] += vals[s] * vals[t];
  }
}

inline void lowertriangle(int32_t n, const std::vector<double> &q, double sign,
                          std::vector<int32_t> &qi, std::vector<int32_t> &qj,
                          std::vector<double> &qv)
{
  for (int32_t j = 0; j < n; ++j)
    for (int32_t k = 0; k <= j; ++k)
      if (const double v = q[static_cast<size_t>(j) * n + k]; v != 0.0)
        qi.push_back(j), qj.push_back(k), qv.push_back(sign * v);
}

}  // namespace planted_detail

inline PlantedQcqp plantqcqp(uint32_t seed, const PlantedQcShape &shape)
{
  PlantedDraw r(seed);
  PlantedQcqp out;
  PlantedQp &p = out.qp;
  const int32_t n = shape.n, mq = shape.quadrows;
  const int32_t base = static_cast<int32_t>(shape.rowshare * n);
  const int32_t repeats = shape.degenerate && base > 0 ? std::max(1, base / 10) : 0;
  const int32_t ml = base + repeats, m = ml + mq;
  p.n = n;
  p.m = m;
  p.x.resize(n);
  for (double &v : p.x) v = r.uniform(-10.0, 10.0);

  // Linear rows first, repeated ones among them when degenerate.
  std::vector<double> a = drawrows(r, base, ml, m, n);
  // The quadratic rows' linear parts (some empty) and their Q_k.
  std::vector<std::vector<double>> qk(static_cast<size_t>(mq),
                                      std::vector<double>(static_cast<size_t>(n) * n, 0.0));
  for (int32_t k = 0; k < mq; ++k) {
    const int32_t i = ml + k;
    if (!r.chance(0.2)) {
      const int32_t cnt = 1 + r.below(std::min(n, 8));
      for (int32_t t = 0; t < cnt; ++t)
        a[static_cast<size_t>(i) * n + r.below(n)] = r.uniform(-5, 5);
    }
    const double share = r.chance(0.3) ? r.uniform(0.02, 0.3) : shape.qrankshare;
    const int32_t rank = std::clamp(static_cast<int32_t>(share * n), 1, n);
    planted_detail::addgram(r, n, rank, 1 + r.below(std::min(n, 4)), qk[k]);
  }
  const int32_t rank = std::clamp(static_cast<int32_t>(shape.rankshare * n), 0, n);
  std::vector<double> q(static_cast<size_t>(n) * n, 0.0);
  planted_detail::addgram(r, n, rank, std::min(n, 3), q);

  // Bounds and linear rows with their duals as in the QP; the quadratic
  // rows at their bound with y_k = -lambda_k, or with a slack.
  const double varshare[4] = {0.15, 0.25, 0.15, 0.3}, rowshare[4] = {0.05, 0.25, 0.25, 0.2};
  std::vector<double> s(n), y(m, 0.0), act(m, 0.0);
  p.bkx.resize(n), p.blx.resize(n), p.bux.resize(n);
  for (int32_t j = 0; j < n; ++j)
    planted_detail::place(r, planted_detail::drawkind(r, varshare), p.x[j], r.chance(0.4),
                          shape.degenerate, s[j], p.bkx[j], p.blx[j], p.bux[j]);
  p.bkc.resize(m), p.blc.resize(m), p.buc.resize(m);
  for (int32_t i = 0; i < m; ++i) {
    long double ax = 0.0L;
    for (int32_t j = 0; j < n; ++j) ax += a[static_cast<size_t>(i) * n + j] * p.x[j];
    if (i >= ml) {
      const std::vector<double> &qq = qk[i - ml];
      for (int32_t j = 0; j < n; ++j)
        for (int32_t l = 0; l < n; ++l)
          ax += 0.5L * p.x[j] * qq[static_cast<size_t>(j) * n + l] * p.x[l];
    }
    act[i] = static_cast<double>(ax);
  }
  for (int32_t i = 0; i < ml; ++i)
    planted_detail::place(r, planted_detail::drawkind(r, rowshare), act[i], r.chance(0.5),
                          shape.degenerate, y[i], p.bkc[i], p.blc[i], p.buc[i]);
  for (int32_t i = ml; i < m; ++i) {
    const bool active = r.chance(shape.activeshare);
    p.bkc[i] = ZLM_BK_UP;
    p.blc[i] = 0.0;
    p.buc[i] = active ? act[i] : act[i] + r.uniform(0.1, 5.0) * std::fmax(1.0, std::fabs(act[i]));
    y[i] = active ? -(shape.degenerate && r.chance(0.2) ? 0.0 : r.uniform(0.05, 10.0)) : 0.0;
  }

  // Scaled: x = D x', rows by R (a quadratic row's Q_k too), y' = R^-1 y,
  // s' = D s.
  std::vector<double> rs(m, 1.0), cs(n, 1.0);
  if (shape.scaled) {
    for (double &v : rs) v = std::pow(10.0, r.uniform(-2.5, 2.5));
    for (double &v : cs) v = std::pow(10.0, r.uniform(-2.5, 2.5));
  }
  for (int32_t i = 0; i < m; ++i) {
    for (int32_t j = 0; j < n; ++j) a[static_cast<size_t>(i) * n + j] *= rs[i] * cs[j];
    p.blc[i] *= rs[i], p.buc[i] *= rs[i], y[i] /= rs[i];
    if (i >= ml)
      for (int32_t j = 0; j < n; ++j)
        for (int32_t l = 0; l < n; ++l)
          qk[i - ml][static_cast<size_t>(j) * n + l] *= rs[i] * cs[j] * cs[l];
  }
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t k = 0; k < n; ++k) q[static_cast<size_t>(j) * n + k] *= cs[j] * cs[k];
    p.x[j] /= cs[j], p.blx[j] /= cs[j], p.bux[j] /= cs[j], s[j] *= cs[j];
  }
  for (int32_t j = 0; j < n; ++j)
    if (p.bkx[j] == ZLM_BK_FX) p.bux[j] = p.blx[j];
  for (int32_t i = 0; i < ml; ++i)
    if (p.bkc[i] == ZLM_BK_FX) p.buc[i] = p.blc[i];

  // c = -Q0 x* + sum_i y_i grad_i(x*) + s*, grad_k = a_k + Q_k x*.
  p.c.assign(n, 0.0);
  std::vector<long double> cj(static_cast<size_t>(n), 0.0L);
  for (int32_t j = 0; j < n; ++j) {
    cj[j] = s[j];
    for (int32_t k = 0; k < n; ++k)
      cj[j] -= static_cast<long double>(q[static_cast<size_t>(j) * n + k]) * p.x[k];
    for (int32_t i = 0; i < m; ++i)
      cj[j] += static_cast<long double>(a[static_cast<size_t>(i) * n + j]) * y[i];
  }
  for (int32_t i = ml; i < m; ++i) {
    if (y[i] == 0.0) continue;
    const std::vector<double> &qq = qk[i - ml];
    for (int32_t j = 0; j < n; ++j) {
      long double qx = 0.0L;
      for (int32_t l = 0; l < n; ++l)
        qx += static_cast<long double>(qq[static_cast<size_t>(j) * n + l]) * p.x[l];
      cj[j] += qx * y[i];
    }
  }
  long double obj = 0.0L;
  for (int32_t j = 0; j < n; ++j) {
    p.c[j] = static_cast<double>(cj[j]);
    long double qx = 0.0L;
    for (int32_t k = 0; k < n; ++k)
      qx += static_cast<long double>(q[static_cast<size_t>(j) * n + k]) * p.x[k];
    obj += (static_cast<long double>(p.c[j]) + 0.5L * qx) * p.x[j];
  }
  p.optimum = static_cast<double>(obj);

  // A concave row flips its sign and bound; a maximized task its objective.
  std::vector<double> rowsign(m, 1.0);
  for (int32_t i = ml; i < m; ++i)
    if (shape.concave && r.chance(0.5)) {
      rowsign[i] = -1.0;
      p.bkc[i] = ZLM_BK_LO;
      p.blc[i] = -p.buc[i];
      p.buc[i] = 0.0;
    }
  const double objsign = shape.maximize ? -1.0 : 1.0;
  out.sense = shape.maximize ? ZLM_OBJECTIVE_SENSE_MAXIMIZE : ZLM_OBJECTIVE_SENSE_MINIMIZE;
  out.optimum = objsign * p.optimum;
  for (double &v : p.c) v *= objsign;
  for (int32_t i = 0; i < m; ++i)
    for (int32_t j = 0; j < n; ++j)
      if (const double v = a[static_cast<size_t>(i) * n + j]; v != 0.0)
        p.ai.push_back(i), p.aj.push_back(j), p.av.push_back(rowsign[i] * v);
  planted_detail::lowertriangle(n, q, objsign, p.qi, p.qj, p.qv);
  out.rows.resize(static_cast<size_t>(mq));
  for (int32_t k = 0; k < mq; ++k)
    planted_detail::lowertriangle(n, qk[k], rowsign[ml + k], out.rows[k].qi, out.rows[k].qj,
                                  out.rows[k].qv);
  return out;
}

// The shape the planted-QCQP sweep draws for a seed: 3 to 100 variables, 1
// to 10 quadratic rows, 0 to 1.2 linear rows per variable, Q0 and Q_k of any
// rank, some draws degenerate, scaled, maximized or with concave rows. Every
// test that names a planted QCQP by its seed takes its shape from here, so
// that a seed names the same problem everywhere.
inline PlantedQcShape qcshapeof(uint32_t seed)
{
  PlantedDraw d(seed * 7919u + 17u);
  PlantedQcShape shape;
  shape.n = 3 + d.below(98);
  shape.quadrows = 1 + d.below(10);
  shape.rowshare = d.chance(0.15) ? 0.0 : d.uniform(0.1, 1.2);
  shape.rankshare = d.chance(0.3)   ? 0.0
                    : d.chance(0.3) ? d.uniform(0.05, 0.6)
                                    : d.uniform(0.6, 1.5);
  shape.qrankshare = d.chance(0.4) ? d.uniform(0.05, 0.5) : d.uniform(0.5, 1.5);
  shape.activeshare = d.uniform(0.2, 1.0);
  shape.degenerate = d.chance(0.3);
  shape.scaled = d.chance(0.3);
  shape.maximize = d.chance(0.3);
  shape.concave = d.chance(0.3);
  return shape;
}

// Puts the planted QCQP into an empty task; the first failing call's code.
inline ZLMrescodee putplanted(ZLMtask_t task, const PlantedQcqp &p)
{
  ZLMrescodee r = putplanted(task, p.qp);
  if (r == ZLM_RES_OK) r = ZLM_putobjsense(task, p.sense);
  const int32_t first = p.qp.m - static_cast<int32_t>(p.rows.size());
  for (size_t k = 0; r == ZLM_RES_OK && k < p.rows.size(); ++k)
    r = ZLM_putqconk(task, first + static_cast<int32_t>(k),
                     static_cast<int32_t>(p.rows[k].qv.size()), p.rows[k].qi.data(),
                     p.rows[k].qj.data(), p.rows[k].qv.data());
  return r;
}

}  // namespace zolmatest
