// Lifted knapsack cover cuts.
//
// A row side sum a_j x_j <= b becomes a knapsack over binaries: every other
// variable is put on the bound that minimizes its term (a relaxation; a
// variable bound y >= d z + k or y <= d z + k on a binary z moves d onto z), a
// binary with a negative coefficient is complemented (x~ = 1 - x), the row
// is scaled to integral weights where a small factor does it and the weights
// are rounded down, the capacity down. A cover C (weights above the
// capacity) gives sum_C x~ <= |C| - 1; the cover is found greedily from the
// relaxation point and made minimal, items at one are fixed and lifted down,
// the others lifted up, by exact sequential lifting over a table of the
// least weight that reaches each left-hand side. Besides the rows, the
// objective bounded below by the relaxation's bound is such a row side.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>

#include "cmio/include/separator.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int64_t bigw = std::numeric_limits<int64_t>::max() / 4;

struct item {
  int32_t var;
  bool comp;
  int64_t w;
  double xt;  // relaxation value in knapsack space
};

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
        if (std::fabs(v.d) > 100000.0) continue;
        (aa > 0 ? vb->upper : vb->lower)[y].push_back(v);
      }
    }
  }
}

// The knapsack of the inequality sum_k sign val[k] x_ind[k] <= b; false
// when it gives none.
bool build(const ZLMI_sepdata &d, const varbounds &vb, const int32_t *ind, const double *val,
           int64_t nz, double sign, double b, std::vector<item> *items, int64_t *cap)
{
  if (!std::isfinite(b)) return false;
  items->clear();
  std::vector<std::pair<int32_t, double>> bin;
  for (int64_t k = 0; k < nz; ++k) {
    const int32_t j = ind[k];
    const double a = sign * val[k];
    if (a == 0.0) continue;
    if (d.lb[j] == d.ub[j]) {
      b -= a * d.lb[j];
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
        b -= a * best->k;
        bin.push_back({best->z, a * best->d});
      } else {
        if (!std::isfinite(bd)) return false;
        b -= a * bd;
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
  if (bin.size() < 2) return false;
  for (auto &[j, a] : bin)
    if (a < 0) b -= a;  // complemented: a x = a + |a| (1 - x)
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
  const double capd = std::floor(b * scale + 1e-6);
  if (!(std::fabs(capd) <= 2147483647.0)) return false;
  *cap = static_cast<int64_t>(capd);
  int64_t maxact = 0;
  for (auto &[j, a] : bin) {
    const double wd = std::floor(std::fabs(a) * scale + 1e-9);
    if (wd > 2147483647.0) return false;
    const bool comp = a < 0;
    items->push_back({j, comp, static_cast<int64_t>(wd), comp ? 1.0 - d.x[j] : d.x[j]});
    maxact += static_cast<int64_t>(wd);
  }
  return *cap >= 0 && maxact > *cap;
}

// Cover, minimal cover and lifting; appends the cut in knapsack space as
// alpha (per item) and right-hand side; false when no cover.
bool liftedcover(std::vector<item> &it, int64_t b, bool byratio, std::vector<int64_t> *alpha,
                 int64_t *rhs)
{
  const double tol = 1e-6;
  std::vector<int32_t> F1, F0, C;
  int64_t W1 = 0, WC = 0;
  for (int32_t q = 0; q < static_cast<int32_t>(it.size()); ++q) {
    if (it[q].xt >= 1.0 - tol && W1 + it[q].w <= b) {
      F1.push_back(q);
      W1 += it[q].w;
    } else if (it[q].xt <= tol) {
      F0.push_back(q);
    } else {
      C.push_back(q);
      WC += it[q].w;
    }
  }
  if (C.empty() || W1 + WC <= b) return false;
  // Items far from one leave the cover first; by ratio, far from one per
  // unit of weight.
  const auto key = [&](int32_t q) {
    return byratio ? (1 - it[q].xt) / static_cast<double>(std::max<int64_t>(it[q].w, 1))
                   : 1 - it[q].xt;
  };
  std::stable_sort(C.begin(), C.end(), [&](int32_t a, int32_t c) { return key(a) > key(c); });
  std::vector<int32_t> R;
  int64_t excl = 0;
  size_t first = 0;
  while (first < C.size() && excl + it[C[first]].w <= W1 + WC - b - 1) {
    excl += it[C[first]].w;
    R.push_back(C[first++]);
  }
  std::vector<int32_t> C2;
  int64_t Wc = WC - excl;
  for (size_t q = first; q < C.size(); ++q) {
    const int64_t w = it[C[q]].w;
    if (b < W1 + Wc - w) {
      R.push_back(C[q]);
      Wc -= w;
    } else {
      C2.push_back(C[q]);
    }
  }
  std::sort(F1.begin(), F1.end(), [&](int32_t a, int32_t c) { return it[a].w > it[c].w; });
  while (!F1.empty() && b < Wc + W1 - it[F1.back()].w) {
    W1 -= it[F1.back()].w;
    R.push_back(F1.back());
    F1.pop_back();
  }
  while (F1.size() > 50) {
    Wc += it[F1.back()].w;
    W1 -= it[F1.back()].w;
    C2.push_back(F1.back());
    F1.pop_back();
  }
  if (C2.empty()) return false;
  alpha->assign(it.size(), 0);
  for (int32_t q : C2) (*alpha)[q] = 1;
  int64_t dd = static_cast<int64_t>(C2.size()) - 1;
  int64_t L = static_cast<int64_t>(C2.size());
  auto bydesc = [&](int32_t a, int32_t c) { return it[a].w > it[c].w; };
  std::sort(R.begin(), R.end(), bydesc);
  std::sort(F0.begin(), F0.end(), bydesc);
  if (F0.size() > 1000) F0.resize(1000);
  std::vector<std::pair<int32_t, int>> seq;
  for (int32_t q : R) seq.push_back({q, 0});
  for (int32_t q : F1) seq.push_back({q, 1});
  for (int32_t q : F0) seq.push_back({q, 0});
  // T[v]: least weight of lifted items whose left-hand side reaches v.
  std::vector<int64_t> T(L + 1, 0);
  std::vector<int64_t> ws;
  for (int32_t q : C2) ws.push_back(it[q].w);
  std::sort(ws.begin(), ws.end());
  for (int64_t v = 1; v <= L; ++v) T[v] = T[v - 1] + ws[v - 1];
  int64_t a = W1;
  for (auto [q, mark] : seq) {
    const int64_t w = it[q].w;
    int64_t al = 0;
    if (mark == 0 && b - a < w) {
      // The item cannot be at one with the fixed items: any value is valid
      // on that face; the down-lifting that follows accounts for it.
      al = dd >= 2 ? dd : 1;
    } else {
      const int64_t r = mark == 1 ? b - a + w : b - a - w;
      const int64_t M = mark == 1 ? L : dd;
      int64_t vs = 0;
      for (int64_t v = 0; v <= std::min<int64_t>(M, L); ++v)
        if (T[v] <= r) vs = v;
      al = mark == 1 ? vs - dd : dd - vs;
    }
    (*alpha)[q] = al;
    if (mark == 1) {
      dd += al;
      a -= w;
    }
    if (al > 0) {
      const int64_t oldL = L;
      L += al;
      T.resize(L + 1, bigw);
      for (int64_t v = L; v > oldL; --v) T[v] = bigw;
      for (int64_t v = L; v >= 0; --v) {
        const int64_t base = v > al ? T[v - al] : 0;
        if (base < bigw) T[v] = std::min(T[v], w + base);
      }
      // T stays nondecreasing in v: the least weight to reach at least v.
      for (int64_t v = L; v-- > 0;) T[v] = std::min(T[v], T[v + 1]);
    }
  }
  *rhs = dd;
  return true;
}

int32_t execute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool, int32_t budget, int32_t,
                int32_t *result)
{
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  if (budget == 0) return 0;
  *result = ZLMI_SEPARATORRES_EXEC;
  const ZLMI_prob &p = *d.prob;
  try {
    varbounds vb;
    findvarbounds(d, &vb);
    std::vector<item> items;
    std::vector<int64_t> alpha;
    std::vector<int32_t> ind;
    std::vector<double> val;
    // The row sides, then the objective bounded below by the relaxation's
    // dual bound: c x >= bound - cfix holds for every solution the search
    // still looks for (a linear objective only: the bound of a quadratic
    // one counts terms that c x leaves out).
    std::vector<int32_t> objind;
    std::vector<double> objval;
    if (std::isfinite(d.bound) && !p.quadobj)
      for (int32_t j = 0; j < p.numvar; ++j)
        if (p.c[j] != 0.0) {
          objind.push_back(j);
          objval.push_back(p.c[j]);
        }
    for (int32_t i = 0; i <= p.numcon; ++i) {
      const bool objective = i == p.numcon;
      if (objective ? objind.empty() : !p.rowlinear[i]) continue;
      for (double sign : {1.0, -1.0}) {
        int64_t cap = 0, rhs = 0;
        if (objective) {
          if (sign > 0) continue;
          if (!build(d, vb, objind.data(), objval.data(), static_cast<int64_t>(objind.size()), sign,
                     p.cfix - d.bound, &items, &cap))
            continue;
        } else {
          const int64_t k0 = p.rowbeg[i];
          if (!build(d, vb, p.rowind.data() + k0, p.rowval.data() + k0, p.rowbeg[i + 1] - k0, sign,
                     sign > 0 ? p.rup[i] : -p.rlo[i], &items, &cap))
            continue;
        }
        // Two covers: by distance from one and by that distance per unit
        // of weight; a second cover equal to the first is a duplicate the
        // selection drops.
        for (const bool byratio : {false, true}) {
          if (!liftedcover(items, cap, byratio, &alpha, &rhs)) continue;
          ind.clear();
          val.clear();
          double up = static_cast<double>(rhs), act = 0.0, sq = 0.0;
          for (size_t q = 0; q < items.size(); ++q) {
            if (alpha[q] == 0) continue;
            const double c = static_cast<double>(alpha[q]);
            ind.push_back(items[q].var);
            val.push_back(items[q].comp ? -c : c);
            if (items[q].comp) up -= c;
            act += val.back() * d.x[items[q].var];
            sq += c * c;
          }
          if (ind.empty()) continue;
          if ((act - up) / std::max(std::sqrt(sq), 1e-9) < d.s->cutminefficacy) continue;
          if (int32_t r = ZLMI_separator_addcut(sep, ind.data(), val.data(),
                                                static_cast<int32_t>(ind.size()), up))
            return r;
          if (budget >= 0 && sep->found >= budget) return 0;
        }
      }
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

}  // namespace

ZLMI_separator *ZLMI_separator_knapsackcover_create(const ZLMI_settings &s)
{
  return ZLMI_separator_create("SEPARATOR_KNAPSACK_COVER", ZLMI_SEP_KNAPSACK_COVER, execute,
                               nullptr, s);
}
