// Lifted knapsack cover cuts.
//
// A row side sum a_j x_j <= b becomes a knapsack over binaries: every other
// variable is put on the bound that minimizes its term (a relaxation; a
// variable bound y >= d z + k or y <= d z + k on a binary z moves d onto z), a
// binary with a negative coefficient is complemented (x~ = 1 - x), the row
// is scaled to integral weights where a small factor does it and the weights
// are rounded down, the capacity down. Its lifted cover inequalities
// (separator_knapsack_cover.cpp), one with the cover found by distance from
// one and one by that distance per unit of weight, are handed over when
// their efficacy is large enough. A knapsack whose capacity is negative has
// no point within the global bounds: the execution reports the cut-off.
//
// The rows are scored from the relaxation point (tightness, slack, length,
// fractional binaries), ordered, and walked in four passes. Every row side
// may start an aggregation of up to six rows: a non-binary or fractional
// binary variable of the aggregated row is eliminated by adding a side of
// another row of its column (scaled to cancel it within a window of
// multipliers, or, in the second pass, a tight side unscaled), and after
// every step the aggregated row is tried as a knapsack. A nonnegative
// combination of row sides holds wherever the rows do, so its covers are
// valid. A pass that finds nothing starts from the objective bounded below
// by the relaxation's bound (in the first pass also tried on its own).
// Scores of used sides and variables decay so that starts spread.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>

#include "cmio/include/aggrdrop.h"
#include "cmio/include/separator.h"
#include "cmio/include/zlmipqueue.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The rounding of a term of size a as it moves into a right-hand side.
double roundingof(double a) { return std::numeric_limits<double>::epsilon() * a; }

bool isbinary(const ZLMI_sepdata &d, int32_t j)
{
  return d.prob->isint[j] && d.lb[j] == 0.0 && d.ub[j] == 1.0;
}

// The knapsack of one row side (coefficients sign * a, bound sign-side);
// false when the row gives none.
// Variable bounds y >= d z + k (lower) and y <= d z + k (upper) of a
// non-binary y on a binary z, from rows with two nonzeros.
struct varbound {
  int32_t z;
  double d, k;
};
struct varbounds {
  std::vector<std::vector<varbound>> lower, upper;
};

void findvarbounds(const ZLMI_sepdata &d, varbounds *vb)
{
  const ZLMI_prob &p = *d.prob;
  vb->lower.assign(p.numvar, {});
  vb->upper.assign(p.numvar, {});
  for (int32_t i = 0; i < p.numcon; ++i) {
    if (!p.rowlinear[i] || p.rowbeg[i + 1] - p.rowbeg[i] != 2) continue;
    const int64_t k0 = p.rowbeg[i];
    for (int q = 0; q < 2; ++q) {
      const int32_t y = p.rowind[k0 + q], z = p.rowind[k0 + 1 - q];
      const double a = p.rowval[k0 + q], c = p.rowval[k0 + 1 - q];
      if (isbinary(d, y) || !isbinary(d, z) || a == 0.0) continue;
      for (int side = 0; side < 2; ++side) {
        const double b = side == 0 ? p.rup[i] : -p.rlo[i];
        if (!std::isfinite(b)) continue;
        const double aa = side == 0 ? a : -a, cc = side == 0 ? c : -c;
        // aa y + cc z <= b.
        const varbound v{z, -cc / aa, b / aa};
        if (std::fabs(v.d) > 100000.0 || std::fabs(v.k) > 100000.0) continue;
        (aa > 0 ? vb->upper : vb->lower)[y].push_back(v);
      }
    }
  }
}

// The inequality sum_k sign val[k] x_ind[k] <= b as a knapsack over
// binaries, sum_j w_j y_j <= capacity with y_j = x_j, or 1 - x_j for an item
// whose w_j (the scaled coefficient) is negative; false when it gives none.
// slack is how far a point that meets the rows within their tolerance may
// exceed b: the knapsack keeps room for it, since a cover of the exact side
// can cut off such a point when the side is the small rest of cancelled
// large terms. cutoff is set when the knapsack has no point at all (its capacity below 0
// by more than the feasibility tolerance and the rounding of b, err to start
// with and then that of the terms moved into it): no point within the
// global bounds satisfies the inequality. An aggregated row whose terms all
// cancelled kept 3.8e-16 x2 <= -1.5e-4, the rounding of sides of 2.7e13,
// and the node of the optimum was cut off.
bool ZLMI_con_toknapsack(const ZLMI_sepdata &d, const varbounds &vb, const int32_t *ind,
                         const double *val, int64_t nz, double sign, double b, double err,
                         double slack, std::vector<std::pair<int32_t, double>> *knapsack,
                         double *capacity, bool *cutoff)
{
  const auto intoside = [&b, &err](double term) {
    b -= term;
    err += roundingof(std::fabs(term) + std::fabs(b));
  };
  if (!std::isfinite(b)) return false;
  const double b0 = b;
  b += slack;
  std::vector<std::pair<int32_t, double>> &bin = *knapsack;
  bin.clear();
  for (int64_t k = 0; k < nz; ++k) {
    const int32_t j = ind[k];
    const double a = sign * val[k];
    if (a == 0.0) continue;
    if (d.lb[j] == d.ub[j]) {
      intoside(a * d.lb[j]);
    } else if (isbinary(d, j)) {
      bin.push_back({j, a});
    } else {
      // The bound that minimizes a y: a simple bound, or a variable bound on
      // a binary when that lies nearer to the point.
      double bd = a > 0 ? d.lb[j] : d.ub[j];
      const varbound *best = nullptr;
      double dist = std::isfinite(bd) ? std::fabs(d.x[j] - bd) : inf;
      for (const varbound &v : a > 0 ? vb.lower[j] : vb.upper[j]) {
        const double h = std::fabs(d.x[j] - (v.d * d.x[v.z] + v.k));
        if (h < dist - 1e-9) {
          dist = h;
          best = &v;
        }
      }
      if (best) {
        intoside(a * best->k);
        bin.push_back({best->z, a * best->d});
      } else {
        if (!std::isfinite(bd)) return false;
        intoside(a * bd);
      }
    }
  }
  // A binary met twice (in the row and through a variable bound) is one item.
  std::sort(bin.begin(), bin.end());
  size_t w = 0;
  for (size_t q = 0; q < bin.size(); ++q) {
    if (w > 0 && bin[w - 1].first == bin[q].first)
      bin[w - 1].second += bin[q].second;
    else
      bin[w++] = bin[q];
  }
  bin.resize(w);
  bin.erase(std::remove_if(bin.begin(), bin.end(), [](const auto &e) { return e.second == 0.0; }),
            bin.end());
  for (auto &[j, a] : bin)
    if (a < 0) intoside(a);  // complemented: a x = a + |a| (1 - x)
  if (b < -d.s->feastol * std::max(1.0, std::fabs(b0)) - err) {
    *cutoff = true;
    return false;
  }
  // The capacity keeps room for the rounding of b too: the side of an
  // aggregation 6.0000015 x0 + 2.100001 x4 + ... <= 2.0999756 was the rest
  // of sides of 2.7e12 with a rounding of 5.5e-4, 2.3e-5 short of the
  // optimum's left-hand side, and its cover x0 + x4 <= 0 cut off x4 = 1 of
  // the optimum.
  b += err;
  if (bin.size() < 2) return false;
  // The smallest factor up to 1000 that makes the weights integral, else a
  // scale that keeps the heaviest weight near 1e6; rounding the weights down
  // and the capacity down keeps the knapsack a relaxation.
  double amax = 0.0;
  for (auto &[j, a] : bin) amax = std::max(amax, std::fabs(a));
  double scale = 0.0;
  for (int32_t f = 1; f <= 1000 && scale == 0.0; ++f) {
    bool ok = true;
    for (auto &[j, a] : bin) {
      const double v = std::fabs(a) * f;
      ok = ok && std::fabs(v - std::round(v)) <= 1e-9 * std::max(1.0, v);
    }
    if (ok) scale = f;
  }
  if (scale == 0.0) scale = 1e6 / amax;
  *capacity = b * scale;
  for (auto &[j, a] : bin) a *= scale;
  return true;
}

// The knapsack of the inequality sum_k sign val[k] x_ind[k] <= b, b with
// the rounding err, with integral weights and capacity (ZLMI_con_toknapsack,
// then the weights and the capacity rounded down, which keeps it a
// relaxation); false when it gives none or cannot be violated. slack and cutoff as
// for the conversion.
bool ZLMI_knapsack_build(const ZLMI_sepdata &d, const varbounds &vb, const int32_t *ind,
                         const double *val, int64_t nz, double sign, double b, double err,
                         double slack, std::vector<ZLMI_knapitem> *items, int64_t *cap,
                         bool *cutoff)
{
  items->clear();
  std::vector<std::pair<int32_t, double>> bin;
  double capacity = 0.0;
  if (!ZLMI_con_toknapsack(d, vb, ind, val, nz, sign, b, err, slack, &bin, &capacity, cutoff))
    return false;
  const double capd = std::floor(capacity + 1e-6);
  if (!(std::fabs(capd) <= 2147483647.0)) return false;
  *cap = static_cast<int64_t>(capd);
  int64_t maxact = 0;
  for (auto &[j, a] : bin) {
    const double wd = std::floor(std::fabs(a) + 1e-9);
    if (wd > 2147483647.0) return false;
    const bool comp = a < 0;
    items->push_back({j, comp, static_cast<int64_t>(wd), comp ? 1.0 - d.x[j] : d.x[j]});
    maxact += static_cast<int64_t>(wd);
  }
  return *cap >= 0 && maxact > *cap;
}

// What the knapsack attempts of one execution share. Each attempt takes
// the knapsack of one inequality and its two lifted covers (by distance
// from one and by that distance per unit of weight; a second cover equal to
// the first is a duplicate the selection drops), each handed over when its
// efficacy is large enough.
struct attempt {
  ZLMI_separator *sep;
  const ZLMI_sepdata &d;
  const varbounds &vb;
  int32_t budget;
  std::vector<ZLMI_knapitem> items;
  std::vector<int64_t> alpha;
  int32_t *result;  // turns ZLMI_SEPARATORRES_CUT_OFF at a knapsack without points

  bool budgetreached() const { return budget >= 0 && sep->found >= budget; }
  // A cut-off or the budget ends the execution.
  bool done() const { return *result == ZLMI_SEPARATORRES_CUT_OFF || budgetreached(); }
};

// The knapsack of sum sign rval x_rind <= b, b with the rounding err (and
// which points within the rows' tolerance exceed by up to slack), and its
// lifted covers; the cuts handed over in *ncuts; an error code.
int32_t ZLMI_knapsack_separate(attempt *at, const int32_t *rind, const double *rval, int64_t nz,
                               double sign, double b, double err, double slack, int32_t *ncuts)
{
  *ncuts = 0;
  int64_t cap = 0, rhs = 0;
  bool cutoff = false;
  if (!ZLMI_knapsack_build(at->d, at->vb, rind, rval, nz, sign, b, err, slack, &at->items, &cap,
                           &cutoff)) {
    if (cutoff) *at->result = ZLMI_SEPARATORRES_CUT_OFF;
    return 0;
  }
  for (const bool byratio : {false, true}) {
    if (!ZLMI_knapsack_liftedcover(at->items, cap, byratio, *at->d.s, &at->alpha, &rhs)) continue;
    bool added = false;
    if (int32_t r = ZLMI_knapsack_addcut(at->sep, at->d.x, at->items, at->alpha, rhs,
                                         at->d.s->cut_min_efficacy, &added))
      return r;
    if (!added) continue;
    ++*ncuts;
    if (at->budgetreached()) return 0;
  }
  return 0;
}

// Aggregation of row sides into one row agg x <= rhs, a nonnegative
// combination of row sides and therefore valid wherever the rows are. Side
// s < m is the upper side of row s, side m + p the lower side of row p taken
// as -a x <= -lb. The scores steer which variable is eliminated next and by
// which row; they decay as variables and sides are used so that later starts
// spread over the problem.
struct aggregation {
  const ZLMI_sepdata &d;
  const ZLMI_prob &p;
  int32_t n, m;
  // Per variable: distance of a non-binary from its lower (Alo) and upper
  // (Aup) bound or variable bound, -inf at the bound, +inf without one;
  // fractionality of a binary (Blo = x, Bup = 1 - x, +inf when integral).
  ZLMI_separray<double> Alo, Aup, Blo, Bup, g;
  ZLMI_separray<int32_t> elimcount, varsucc;
  // Per side: dual score D, slack score S (minus the scaled slack), tries
  // and successes; per row the fractional share F, the length N, the
  // interior counts W (fractional binaries at p, non-binaries away from
  // their bounds at m + p) and the non-binary count.
  ZLMI_separray<double> D, S, F, N, W;
  ZLMI_separray<int32_t> tries, succ, nonbin;
  // The column copy of the linear rows.
  ZLMI_separray<int64_t> cb;
  ZLMI_separray<int32_t> ci;
  ZLMI_separray<double> cv;
  // The aggregated row.
  ZLMI_separray<double> agg;
  ZLMI_separray<char> inlist, used, elim, tried;
  std::vector<int32_t> list, usedlist, elimlist, triedlist;
  double rhs = 0.0, mmax = 1.0, mmin = 1.0;
  double err = 0.0;  // the rounding rhs carries from the sides added
  // slack: how far a point within the rows' tolerance may exceed rhs, the
  // multipliers' sum times the feasibility tolerance.
  double slack = 0.0;
  int64_t work = 0;

  // Every array of one execution is lent by the store.
  aggregation(const ZLMI_sepdata &dd, ZLMI_bufferstore *store)
      : d(dd),
        p(*dd.prob),
        n(dd.prob->numvar),
        m(dd.prob->numcon),
        Alo(store),
        Aup(store),
        Blo(store),
        Bup(store),
        g(store),
        elimcount(store),
        varsucc(store),
        D(store),
        S(store),
        F(store),
        N(store),
        W(store),
        tries(store),
        succ(store),
        nonbin(store),
        cb(store),
        ci(store),
        cv(store),
        agg(store),
        inlist(store),
        used(store),
        elim(store),
        tried(store)
  {}

  bool isbin(int32_t j) const { return isbinary(d, j); }
  double sidebound(int32_t s) const { return s < m ? p.rup[s] : -p.rlo[s - m]; }

  void scores(const varbounds &vb, uint32_t *rng)
  {
    const double ft = d.s->feastol;
    const auto gt = [ft](double a, double b) {
      return (a - b) / std::max({std::fabs(a), std::fabs(b), 1.0}) > ft;
    };
    Alo.assign(n, inf);
    Aup.assign(n, inf);
    Blo.assign(n, inf);
    Bup.assign(n, inf);
    g.assign(n, 0.0);
    elimcount.assign(n, 0);
    varsucc.assign(n, 0);
    for (int32_t j = 0; j < n; ++j) {
      const double x = d.x[j];
      if (isbin(j)) {
        if (gt(x, 0.0) && gt(1.0, x)) {
          Blo[j] = x;
          Bup[j] = 1.0 - x;
        }
      } else {
        Blo[j] = Bup[j] = -inf;
        double l = d.lb[j], u = d.ub[j];
        for (const varbound &v : vb.lower[j]) l = std::max(l, v.d * d.x[v.z] + v.k);
        for (const varbound &v : vb.upper[j]) u = std::min(u, v.d * d.x[v.z] + v.k);
        if (std::isfinite(l)) Alo[j] = gt(x, l) ? x - l : -inf;
        if (std::isfinite(u)) Aup[j] = gt(u, x) ? u - x : -inf;
      }
      // A linear congruential step: xorshift keys (ZLMI_rand_uniform) made
      // the MIPLIB 3 trees larger over seeds 0 to 3 (10405 branches against
      // 10062, p0201 647 against 321).
      *rng = *rng * 1664525u + 1013904223u;
      g[j] = static_cast<double>(*rng >> 8) / 16777216.0;
    }
    D.assign(2 * m, -inf);
    S.assign(2 * m, -inf);
    F.assign(m, 0.0);
    N.assign(m, 0.0);
    W.assign(2 * m, 0.0);
    tries.assign(2 * m, 0);
    succ.assign(2 * m, 0);
    nonbin.assign(m, 0);
    cb.assign(n + 1, 0);
    for (int32_t i = 0; i < m; ++i) {
      if (!p.rowlinear[i]) continue;
      double act = 0.0, sq = 0.0;
      int32_t bins = 0, frac = 0, inner = 0;
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
        const int32_t j = p.rowind[k];
        act += p.rowval[k] * d.x[j];
        sq += p.rowval[k] * p.rowval[k];
        ++cb[j + 1];
        if (isbin(j)) {
          ++bins;
          if (std::isfinite(Blo[j])) ++frac;
        } else {
          ++nonbin[i];
          if (Alo[j] != -inf || Aup[j] != -inf) ++inner;
        }
      }
      const double q = std::max(0.1, std::sqrt(sq));
      // A side's dual score is its share of the row's dual; without the
      // relaxation's duals a tight side stands for one whose dual may be
      // nonzero.
      if (std::isfinite(p.rup[i])) {
        S[i] = -std::max(p.rup[i] - act, 0.0) / q;
        D[i] = d.rowdual ? std::max(-d.rowdual[i], 0.0) : (S[i] >= -d.s->zerotol ? 1.0 : 0.0);
      }
      if (std::isfinite(p.rlo[i])) {
        S[m + i] = -std::max(act - p.rlo[i], 0.0) / q;
        D[m + i] =
            d.rowdual ? std::max(d.rowdual[i], 0.0) : (S[m + i] >= -d.s->zerotol ? 1.0 : 0.0);
      }
      W[i] = frac;
      W[m + i] = inner;
      F[i] = static_cast<double>(frac) / std::max(1, bins);
      N[i] = static_cast<double>(p.rowbeg[i + 1] - p.rowbeg[i]);
    }
    // The column copy of the linear rows.
    for (int32_t j = 0; j < n; ++j) cb[j + 1] += cb[j];
    ci.assign(cb[n], 0);
    cv.assign(cb[n], 0.0);
    std::vector<int64_t> fill(cb.data(), cb.data() + n);
    for (int32_t i = 0; i < m; ++i) {
      if (!p.rowlinear[i]) continue;
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
        const int64_t at = fill[p.rowind[k]]++;
        ci[at] = i;
        cv[at] = p.rowval[k];
      }
    }
    agg.assign(n, 0.0);
    inlist.assign(n, 0);
    elim.assign(n, 0);
    tried.assign(n, 0);
    used.assign(2 * m, 0);
  }

  // Empties the aggregated row and the marks of the current aggregation.
  void clear()
  {
    for (int32_t j : list) {
      agg[j] = 0.0;
      inlist[j] = 0;
    }
    for (int32_t j : elimlist) elim[j] = 0;
    for (int32_t j : triedlist) tried[j] = 0;
    for (int32_t s : usedlist) used[s] = 0;
    list.clear();
    elimlist.clear();
    triedlist.clear();
    usedlist.clear();
    rhs = err = slack = 0.0;
    mmax = mmin = 1.0;
  }

  void addentry(int32_t j, double v)
  {
    if (!inlist[j]) {
      inlist[j] = 1;
      list.push_back(j);
    }
    agg[j] += v;
  }

  // Adds lambda times the side to the aggregated row.
  void addside(int32_t s, double lambda)
  {
    const int32_t i = s < m ? s : s - m;
    const double f = s < m ? lambda : -lambda;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) addentry(p.rowind[k], f * p.rowval[k]);
    rhs += lambda * sidebound(s);
    err += roundingof(std::fabs(lambda * sidebound(s)) + std::fabs(rhs));
    slack += lambda * d.s->feastol;
    work += p.rowbeg[i + 1] - p.rowbeg[i];
    if (!used[s]) {
      used[s] = 1;
      usedlist.push_back(s);
    }
  }

  // The entry of j after a side scaled to cancel it, a before, f r added:
  // what is left, a + f r exactly (one rounding), leaves the row as the
  // shared rule for tiny entries allows, else stays. A free column's rest
  // of 0.1 - 0.3 (0.1 / 0.3), -1.85e-18 but 0 as computed, was dropped,
  // and the knapsack 3 x0 + 3 x1 + 3 x2 <= 5 cut off (1, 1, 0) with
  // y = 2^60.
  void cancel(int32_t j, double a, double f, double r)
  {
    const double left = std::fma(f, r, a);
    agg[j] = ZLMI_aggr_droptiny(left, d.lb[j], d.ub[j], &err) ? 0.0 : left;
  }

  int32_t nonzeros() const
  {
    int32_t c = 0;
    for (int32_t j : list) c += agg[j] != 0.0;
    return c;
  }

  static void decay(double *v, double f)
  {
    if (std::isfinite(*v)) *v *= f;
  }
  void decayside(int32_t s)
  {
    const int32_t i = s < m ? s : s - m;
    decay(&D[s], 0.9);
    decay(&S[s], 0.9);
    decay(&F[i], 0.9);
    N[i] *= 0.9;
    W[i] *= 0.9;
    W[m + i] *= 0.9;
  }

  // One step: eliminates one more variable of the aggregated row by adding
  // a side of another row of its column. binelim: fractional binaries may be
  // eliminated (before the non-binaries); countmode: ties by fewer
  // eliminations, rows by fewer tries; scaled: the side is scaled to cancel
  // the variable within a window of multipliers, else a tight side is added
  // unscaled. False when no variable and row were found.
  bool step(bool binelim, bool countmode, bool scaled)
  {
    struct cand {
      int32_t j;
      bool bin;
      double key;
    };
    std::vector<cand> cands;
    for (int32_t j : list) {
      const double a = agg[j];
      if (a == 0.0 || tried[j]) continue;
      if (isbin(j)) {
        const double fs = a > 0 ? Blo[j] : Bup[j];
        if (binelim && std::isfinite(fs)) cands.push_back({j, true, fs});
      } else {
        const double ds = a > 0 ? Alo[j] : Aup[j];
        if (ds != -inf) cands.push_back({j, false, ds * std::fabs(a)});
      }
    }
    work += static_cast<int64_t>(list.size());
    const auto before = [&](const cand &u, const cand &v) {
      if (u.bin != v.bin) return u.bin;
      if (u.key != v.key) return u.bin ? u.key < v.key : u.key > v.key;
      if (countmode && elimcount[u.j] != elimcount[v.j]) return elimcount[u.j] < elimcount[v.j];
      return g[u.j] > g[v.j];
    };
    const size_t examined = std::min<size_t>(cands.size(), 100);
    std::partial_sort(cands.begin(), cands.begin() + static_cast<std::ptrdiff_t>(examined),
                      cands.end(), before);
    for (size_t c = 0; c < std::min<size_t>(examined, 10); ++c) {
      const int32_t j = cands[c].j;
      const double a = agg[j];
      tried[j] = 1;
      triedlist.push_back(j);
      int32_t best = -1, accepted = 0;
      double bestlambda = 0.0, bestr = 0.0;
      const int64_t end = std::min(cb[j + 1], cb[j] + 1000);
      for (int64_t k = cb[j]; k < end && accepted < 500; ++k) {
        const int32_t i = ci[k];
        const double r = cv[k];
        // The side whose coefficient of j has the opposite sign of a.
        const int32_t s = (r > 0) != (a > 0) ? i : m + i;
        if (used[s] || !std::isfinite(sidebound(s))) continue;
        double lambda = 1.0;
        if (scaled) {
          lambda = std::fabs(a / r);
          if (lambda < std::max(mmax, lambda) / 10000.0 ||
              lambda > std::min(mmin, lambda) * 10000.0)
            continue;
        } else if (S[s] < -d.s->zerotol) {
          continue;
        }
        ++accepted;
        const bool better = best < 0 || (countmode ? tries[s] < tries[best] ||
                                                         (tries[s] == tries[best] && D[s] > D[best])
                                                   : D[s] > D[best]);
        if (better) {
          best = s;
          bestlambda = lambda;
          bestr = r;
        }
      }
      work += end - cb[j];
      if (best < 0) continue;
      addside(best, bestlambda);
      if (scaled) cancel(j, a, best < m ? bestlambda : -bestlambda, bestr);
      elim[j] = 1;
      elimlist.push_back(j);
      ++tries[best];
      ++elimcount[j];
      decayside(best);
      decay(&Alo[j], 0.9);
      decay(&Aup[j], 0.9);
      g[j] *= 0.9;
      decay(&Blo[j], 1.1);
      decay(&Bup[j], 1.1);
      mmax = std::max(mmax, bestlambda);
      mmin = std::min(mmin, bestlambda);
      return true;
    }
    return false;
  }
};

// Row order: positive when row a compares greater than row b and goes
// first (longer than five nonzeros, larger dual score, tight, shorter,
// larger slack score, more interior variables, larger fractional share), 0
// when they compare equal.
int ZLMI_knapsack_cmprows(const aggregation &w, double zerotol, int32_t a, int32_t b)
{
  const int32_t m = w.m;
  const auto before = [](bool c) { return c ? 1 : -1; };
  const double Na = w.N[a], Nb = w.N[b];
  if ((Na > 5) != (Nb > 5)) return before(Na > 5);
  const double da = std::max(w.D[a], w.D[m + a]), db = std::max(w.D[b], w.D[m + b]);
  if (da != db) return before(da > db);
  const double sa = std::max(w.S[a], w.S[m + a]), sb = std::max(w.S[b], w.S[m + b]);
  const bool ta = std::fabs(sa) <= zerotol, tb = std::fabs(sb) <= zerotol;
  if (ta != tb) return before(ta);
  if (Na != Nb) return before(Na < Nb);
  if (sa != sb) return before(sa > sb);
  const double wa = w.W[a] + w.W[m + a], wb = w.W[b] + w.W[m + b];
  if (wa != wb) return before(wa > wb);
  if (w.F[a] != w.F[b]) return before(w.F[a] > w.F[b]);
  return 0;
}

// The separator's state across executions: its random state.
struct kcstate {
  uint32_t rng;
};

int32_t ZLMI_separator_knapsackcover_init(ZLMI_separator *sep, uint32_t seed)
{
  sep->user = new (std::nothrow) kcstate{seed};
  return sep->user ? 0 : 1;
}

void ZLMI_separator_knapsackcover_free(ZLMI_separator *sep)
{
  delete static_cast<kcstate *>(sep->user);
  sep->user = nullptr;
}

int32_t ZLMI_separator_knapsackcover_execute(ZLMI_separator *sep, const ZLMI_sepdata &d,
                                             bool atroot, int32_t budget, int32_t, int32_t *result)
{
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  const ZLMI_prob &p = *d.prob;
  if ((atroot && sep->executions > 10) || budget == 0 || p.numvar == 0 || p.numcon == 0) return 0;
  *result = ZLMI_SEPARATORRES_EXEC;
  try {
    varbounds vb;
    findvarbounds(d, &vb);
    attempt at{sep, d, vb, budget, {}, {}, result};
    const int32_t m = p.numcon;
    aggregation w(d, &sep->store);
    w.scores(vb, &static_cast<kcstate *>(sep->user)->rng);
    ZLMI_scratch<int32_t> orderbuffer(&sep->store, false);
    if (orderbuffer.get(static_cast<size_t>(m))) return 1;
    int32_t *order = orderbuffer.data();
    std::iota(order, order + m, 0);
    ZLMI_heapsort(
        order, m,
        [&](int32_t a, int32_t b) { return ZLMI_knapsack_cmprows(w, d.s->zerotol, a, b); },
        &w.work);
    // The objective bounded below by the relaxation's dual bound:
    // -c x <= cfix - bound holds for every solution the search still looks
    // for (a linear objective only: the bound of a quadratic one counts
    // terms that c x leaves out).
    std::vector<int32_t> objind;
    std::vector<double> objval;
    const double objslack = d.s->feastol * std::max(1.0, std::fabs(p.cfix - d.bound));
    if (std::isfinite(d.bound) && !p.quadobj)
      for (int32_t j = 0; j < p.numvar; ++j)
        if (p.c[j] != 0.0) {
          objind.push_back(j);
          objval.push_back(p.c[j]);
        }
    const int64_t worklimit =
        std::max<int64_t>(20000000, 50 * static_cast<int64_t>(p.rowind.size()));
    const int32_t maxfail = std::min(1000, std::max(300, m / 5));
    int32_t K = 0;
    std::vector<int32_t> ind;
    std::vector<double> val;
    // Tries the aggregated row as a knapsack; the cuts in *nc.
    const auto tryagg = [&](int32_t *nc) {
      ind.clear();
      val.clear();
      for (int32_t j : w.list)
        if (w.agg[j] != 0.0) {
          ind.push_back(j);
          val.push_back(w.agg[j]);
        }
      return ZLMI_knapsack_separate(&at, ind.data(), val.data(), static_cast<int64_t>(ind.size()),
                                    1.0, w.rhs, w.err, w.slack, nc);
    };
    // Up to five aggregation steps from the current aggregated row, each
    // tried as a knapsack; r counts the cuts of this start. A success counts
    // for every used side until the start has produced cuts, then for the
    // last side only. stop is set when the budget is reached.
    const auto aggregate = [&](bool fromrow, int32_t startside, bool binelim, bool countmode,
                               bool scaled, int32_t *r, bool *stop) -> int32_t {
      for (int32_t s = 0; s < 5; ++s) {
        if (s > 0 && fromrow && w.nonzeros() > 500) break;
        if (s == 0 && fromrow) {
          w.clear();
          w.addside(startside, 1.0);
        }
        if (!w.step(binelim, countmode, scaled)) break;
        int32_t nc = 0;
        if (int32_t e = tryagg(&nc)) return e;
        if (nc > 0) {
          if (*r > 0)
            ++w.succ[w.usedlist.back()];
          else
            for (int32_t u : w.usedlist) ++w.succ[u];
          ++w.varsucc[w.elimlist.back()];
          *r += nc;
          K += nc;
        }
        if (at.done()) {
          *stop = true;
          return 0;
        }
      }
      return 0;
    };
    bool stop = false;
    for (int32_t pass = 1; pass <= 4 && !stop; ++pass) {
      const bool binelim = pass != 3, countmode = pass == 4, scaled = pass != 2;
      const int32_t found0 = K;
      int32_t k = 0, toggle = 0;
      for (int32_t pos = 0; pos < m && !stop; ++pos) {
        const int32_t i = order[pos];
        if (K > 699 || w.work > worklimit) break;
        if (!p.rowlinear[i] || (pass == 3 && w.nonbin[i] == 0)) continue;
        int32_t side = w.D[m + i] > w.D[i] ? m + i : i;
        if (toggle == 1) side = side == i ? m + i : i;
        if (!std::isfinite(w.sidebound(side))) {
          toggle = 0;
          continue;
        }
        int32_t r = 0;
        if (pass == 1) {
          const int64_t k0 = p.rowbeg[i];
          if (int32_t e = ZLMI_knapsack_separate(&at, p.rowind.data() + k0, p.rowval.data() + k0,
                                                 p.rowbeg[i + 1] - k0, side == i ? 1.0 : -1.0,
                                                 w.sidebound(side), 0.0, d.s->feastol, &r))
            return e;
          if (at.done()) return 0;
          if (r > 0) ++w.succ[side];
          K += r;
        } else if (w.succ[side] > 0) {
          toggle = 0;
          continue;
        }
        ++w.tries[side];
        w.decayside(side);
        if (k > maxfail) break;
        if (int32_t e = aggregate(true, side, binelim, countmode, scaled, &r, &stop)) return e;
        if (stop) return 0;
        if (toggle == 1) {
          toggle = 0;
          k = r > 0 ? 0 : k + 1;
        } else if (r == 0) {
          if (std::isfinite(p.rlo[i]) && std::isfinite(p.rup[i]) &&
              p.rlo[i] >= p.rup[i] - d.s->zerotol) {
            toggle = 1;
            --pos;  // the same row again, from its other side
          } else {
            ++k;
          }
        } else {
          k = 0;
        }
      }
      if (K != found0 || K > 699 || objind.empty()) continue;
      // The pass found nothing: the objective as the start row.
      int32_t r = 0;
      if (pass == 1) {
        if (int32_t e = ZLMI_knapsack_separate(&at, objind.data(), objval.data(),
                                               static_cast<int64_t>(objind.size()), -1.0,
                                               p.cfix - d.bound, 0.0, objslack, &r))
          return e;
        if (at.done()) return 0;
        K += r;
      }
      w.clear();
      for (size_t q = 0; q < objind.size(); ++q) w.addentry(objind[q], -objval[q]);
      w.rhs = p.cfix - d.bound;
      w.slack = objslack;
      if (int32_t e = aggregate(false, -1, binelim, countmode, scaled, &r, &stop)) return e;
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

}  // namespace

ZLMI_separator *ZLMI_separator_knapsackcover_create(const ZLMI_settings &s)
{
  ZLMI_separator *sep = ZLMI_separator_create("SEPARATOR_KNAPSACK_COVER", ZLMI_SEP_KNAPSACK_COVER,
                                              ZLMI_separator_knapsackcover_execute,
                                              ZLMI_separator_knapsackcover_free, s);
  if (sep && ZLMI_separator_knapsackcover_init(sep, static_cast<uint32_t>(s.seed)))
    ZLMI_separator_free(&sep);
  return sep;
}
