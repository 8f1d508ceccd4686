// Pairs of opposite parallel columns, such as the two halves of a split free
// variable.
//
// Records (ints; doubles):
//   DUPVARPAIR [i, j1, j2, old bkx[j1], old bkx[j2]];
//              [blx[j1], bux[j1], blx[j2], bux[j2], m1, m2]
//              with m1 col(j1) = m2 col(j2), m1 m2 < 0.
//   PAIRCHAIN  [k, r_0..r_{k-1}, v_0..v_{2k+1}, their old bkx, n_0..n_k,
//               row indices of the columns of v_0, v_1, ..., v_{2k+1},
//               (primary flag, secondary flag) per link];
//              [(cx, blx, bux of v_{2l}, then of v_{2l+1}) per pair l,
//               the values of the columns, (sigma_n, tau_n) per link]
//
// DUPVARPAIR: two opposite parallel columns with lower bounds 0 share a
// constraint i holding only them whose bound (buc <= 0 or blc >= 0) implies
// the lower bound of one of them once the other is 0: that one is fixed at
// 0 and the other loses its lower bound.
//
// PAIRCHAIN: k homogeneous equality rows r_n, each tying the merged pair
// built so far (primary column C, secondary mu C) to the next pair (a, b)
// of opposite parallel columns (alpha on a, beta on b in r_n). With
// S = C[r_n] the pair is merged in: the new primary value stands for
// |S| x_p and for -alpha x_a (S > 0) or beta x_b (S <= 0), the secondary
// for the other two; its column is C/|S| -+ col(a)/alpha, its cost and upper
// bound follow (the tighter of the two upper bounds, with a flag telling
// which: 1 the new pair's, 0 the scaled old one, 2 none). The chain rows are
// freed, every pair but the first is fixed at 0, and the first pair takes
// the merged column (the secondary its negative).
#include <algorithm>
#include <cmath>

#include "cpub/bitvec.h"
#include "cpub/sysenv.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

int32_t prslv_dupvarpair(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, int32_t j1, double m1, int32_t n1,
                         const int32_t *rows1, const double *vals1, int32_t j2, double m2,
                         int32_t n2, const int32_t *rows2, const double *vals2, int32_t i)
{
  sysenvt *env = p->sysenv;
  SYSENV_ASSERT(env, i >= 0 && i < p->numcon && p->bkc[i] != BK_FR);
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, DUPVARPAIR, 5, 6, 0, 0, &ints, &dbls);
  if (r) return r;
  const int32_t rec[5] = {i, j1, j2, p->bkx[j1], p->bkx[j2]};
  const double drec[6] = {p->blx[j1], p->bux[j1], p->blx[j2], p->bux[j2], m1, m2};
  std::copy(rec, rec + 5, ints);
  std::copy(drec, drec + 6, dbls);
  double a = 0.0;
  bool found = false;
  for (int32_t e = 0; e < n1; ++e)
    if (rows1[e] == i) a = vals1[e], found = true;
  SYSENV_ASSERT(env, found);
  // With j1 at 0 the row leaves a x_j2-term whose sign, with the row's
  // bound, gives x_j2 >= 0 (and the other way round).
  bool upside = prslv_hasupper(p->bkc[i]) && p->buc[i] <= 0.0;
  SYSENV_ASSERT(env, upside || (prslv_haslower(p->bkc[i]) && p->blc[i] >= 0.0));
  int32_t fixed = upside ? (a >= 0.0 ? j1 : j2) : (a <= 0.0 ? j1 : j2);
  int32_t kept = fixed == j1 ? j2 : j1;
  int32_t nk = fixed == j1 ? n2 : n1, nf = fixed == j1 ? n1 : n2;
  const int32_t *rk = fixed == j1 ? rows2 : rows1, *rf = fixed == j1 ? rows1 : rows2;
  const double *vk = fixed == j1 ? vals2 : vals1, *vf = fixed == j1 ? vals1 : vals2;
  int32_t key = prslv_hasupper(p->bkx[kept]) ? BK_UP : BK_FR;
  prslv_elimfixvar(settings, p, stats, work, fixed, nf, rf, vf, 0.0);
  prslv_updconact(settings, p, work, kept, nk, rk, vk, key, 0.0, p->bux[kept]);
  prslv_putvarbound(settings, p, stats, kept, p->cx[kept], key, 0.0, p->bux[kept]);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  SYSENV_ASSERT(env, !settings->update_primal && !settings->update_dual);
  return PRSLV_OK;
}

namespace {

// The merged state of a chain while its links are taken in.
struct chainstate {
  double mu;       // ratio of the secondary column to the primary one
  double k, l;     // costs of primary and secondary
  double g, j;     // upper bounds of primary and secondary
  int32_t kp, ks;  // keys of primary and secondary
};

// One side's new upper bound: the bound from the new pair's variable
// (value nb, present when hasnb) against the scaled old one (value ob,
// present when the key has an upper bound); answers the flag.
int32_t mergeupper(int32_t *key, double *bound, bool hasnb, double nb, double ob)
{
  if (prslv_hasupper(*key)) {
    if (hasnb && ob >= nb) {
      *bound = nb;
      return 1;
    }
    *bound = ob;
    return 0;
  }
  if (!hasnb) return 2;
  *key = BK_RA;
  *bound = nb;
  return 1;
}

}  // namespace

int32_t prslv_pairchain(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, int32_t k, const int32_t *vars,
                        const int32_t *rows, const int32_t *colrows, const double *colvals,
                        double *mult, int32_t *count, int32_t *outrows, double *outvals)
{
  sysenvt *env = p->sysenv;
  SYSENV_ASSERT(env, k >= 1);
  SYSENV_ASSERT(env, !settings->update_primal && !settings->update_dual);
  const int32_t nv = 2 * k + 2;
  prslv_scratch<int32_t> bits(p->bufenv1, p->numcon / 32 + 1, true);
  prslv_scratch<int32_t> list(p->bufenv1, p->numcon);
  prslv_scratch<double> dense(p->bufenv1, p->numcon);
  prslv_scratch<int64_t> start(p->bufenv1, nv + 1);
  if (!bits.ok() || !list.ok() || !dense.ok() || !start.ok()) return PRSLV_SPACE;
  start[0] = 0;
  for (int32_t v = 0; v < nv; ++v) start[v + 1] = start[v] + work->varnz[vars[v & ~1]];
  int64_t d = start[nv];
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, PAIRCHAIN, 8 * k + 6 + d, 8 * k + 6 + d, 0, 0,
                            &ints, &dbls);
  if (r) return r;
  ints[0] = k;
  std::copy(rows, rows + k, ints + 1);
  std::copy(vars, vars + nv, ints + k + 1);
  for (int32_t v = 0; v < nv; ++v) {
    int32_t x = vars[v];
    ints[3 * k + 3 + v] = p->bkx[x];
    dbls[3 * v] = p->cx[x];
    dbls[3 * v + 1] = p->blx[x];
    dbls[3 * v + 2] = p->bux[x];
  }
  for (int32_t l = 0; l <= k; ++l)
    ints[5 * k + 5 + l] = static_cast<int32_t>(start[2 * l + 1] - start[2 * l]);
  std::copy(colrows, colrows + d, ints + 6 * k + 6);
  std::copy(colvals, colvals + d, dbls + 6 * k + 6);
  int32_t *flags = ints + 6 * k + 6 + d;
  double *links = dbls + 6 * k + 6 + d;
  // Entry of column v (position in vars) in row q; 0 when none.
  auto entry = [&](int32_t v, int32_t q) {
    for (int64_t e = start[v]; e < start[v + 1]; ++e)
      if (colrows[e] == q) return colvals[e];
    return 0.0;
  };
  // The merged primary column, dense by row with its row list.
  int32_t nc = 0;
  auto addto = [&](int32_t q, double w) {
    if (!bitvec_get(bits.get(), q)) {
      bits[q >> 5] |= static_cast<int32_t>(1u << (q & 31));
      list[nc++] = q;
      dense[q] = 0.0;
    }
    dense[q] += w;
  };
  for (int64_t e = start[0]; e < start[1]; ++e) addto(colrows[e], colvals[e]);
  SYSENV_ASSERT(env, start[1] > start[0]);
  chainstate cs{};
  cs.mu = entry(1, colrows[start[0]]) / colvals[start[0]];
  cs.k = p->cx[vars[0]];
  cs.l = p->cx[vars[1]];
  cs.g = p->bux[vars[0]];
  cs.j = p->bux[vars[1]];
  cs.kp = p->bkx[vars[0]];
  cs.ks = p->bkx[vars[1]];
  const double tol = settings->tolaij;
  for (int32_t n = 0; n < k; ++n) {
    int32_t q = rows[n], va = 2 * n + 2, vb = 2 * n + 3;
    int32_t a = vars[va], b = vars[vb];
    SYSENV_ASSERT(env, bitvec_get(bits.get(), q));
    double s = dense[q], alpha = entry(va, q), beta = entry(vb, q);
    SYSENV_ASSERT(env, std::fabs(s) > tol && std::fabs(cs.mu * s) > tol);
    SYSENV_ASSERT(env, alpha < -tol && beta > tol);
    SYSENV_ASSERT(env, cs.mu <= 0.0 && cs.mu * cs.k - cs.l <= 0.0);
    links[2 * n] = s;
    cs.mu *= s;
    links[2 * n + 1] = cs.mu;
    bool ua = prslv_hasupper(p->bkx[a]), ub = prslv_hasupper(p->bkx[b]);
    double scale = std::fabs(s);
    for (int32_t e = 0; e < nc; ++e) dense[list[e]] /= scale;
    double sign = s <= 0.0 ? 1.0 : -1.0;
    for (int64_t e = start[va]; e < start[va + 1]; ++e)
      addto(colrows[e], sign * colvals[e] / alpha);
    double kk, ll;
    if (s <= 0.0) {
      flags[2 * n] = mergeupper(&cs.kp, &cs.g, ub, p->bux[b] * beta, cs.g * -s);
      flags[2 * n + 1] = mergeupper(&cs.ks, &cs.j, ua, -alpha * p->bux[a], cs.j * cs.mu);
      kk = p->cx[b] / beta - cs.k / s;
      ll = cs.l / cs.mu - p->cx[a] / alpha;
    } else {
      flags[2 * n] = mergeupper(&cs.kp, &cs.g, ua, -p->bux[a] * alpha, cs.g * s);
      flags[2 * n + 1] = mergeupper(&cs.ks, &cs.j, ub, beta * p->bux[b], cs.j * -cs.mu);
      kk = cs.k / s - p->cx[a] / alpha;
      ll = p->cx[b] / beta - cs.l / cs.mu;
    }
    cs.k = kk;
    cs.l = ll;
    cs.mu = -1.0;
  }
  // The merged column keeps its entries above tolaij.
  int32_t kept = 0;
  for (int32_t e = 0; e < nc; ++e) {
    int32_t q = list[e];
    bits[q >> 5] &= static_cast<int32_t>(~(1u << (q & 31)));
    if (std::fabs(dense[q]) > tol) {
      outrows[kept] = q;
      outvals[kept] = dense[q];
      ++kept;
    }
  }
  for (int32_t v = 0; v < nv; ++v) {
    int32_t x = vars[v];
    for (int64_t e = start[v]; e < start[v + 1]; ++e) {
      int32_t q = colrows[e];
      SYSENV_ASSERT(env, work->conz[q] > 0);
      work->conz[q] -= 1;
      if (work->minninf) prslv_act_remove(p, work, q, p->bkx[x], p->blx[x], p->bux[x], colvals[e]);
      prslv_markset_add(&work->marks, q);
    }
    prslv_putvarbound(settings, p, stats, x, p->cx[x], BK_FX, 0.0, 0.0);
    work->varnz[x] = 0;
  }
  for (int32_t n = 0; n < k; ++n)
    prslv_putconbound(settings, p, stats, rows[n], 0.0, BK_FR, 0.0, 0.0);
  *mult = cs.mu;
  *count = kept;
  const double sides[2] = {1.0, cs.mu};
  for (int32_t side = 0; side < 2; ++side) {
    int32_t x = vars[side];
    int32_t key = side ? cs.ks : cs.kp;
    double lo = dbls[3 * side + 1], up = side ? cs.j : cs.g;
    prslv_putvarbound(settings, p, stats, x, side ? cs.l : cs.k, key, lo, up);
    work->varnz[x] = kept;
    for (int32_t e = 0; e < kept; ++e) {
      double w = outvals[e] * sides[side];
      SYSENV_ASSERT(env, std::fabs(w) > tol);
      work->conz[outrows[e]] += 1;
      if (work->minninf)
        prslv_act_add(p, work->minninf, work->maxninf, work->actmin, work->actmax, outrows[e], key,
                      lo, up, w);
    }
  }
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  return PRSLV_OK;
}
