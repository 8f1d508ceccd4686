// Lifted cover inequalities of one binary knapsack sum w_j x~_j <= b
// (nonnegative integer weights, x~_j = x_j or 1 - x_j).
//
// The items split by their relaxation value: F1 at one (while they fit
// together), F0 at zero and C the others. A cover is searched greedily in C
// beside F1 (items far from one leave first), made minimal, and its core C2
// gives sum_C2 x~ <= |C2| - 1 on the face where F1 is at one and the rest at
// zero. Sequential lifting then takes the items that left the cover up,
// F1 down (at most 50 of them), then F0 up (the 1000 heaviest), each with
// the exact coefficient: the largest left-hand side that the items lifted
// so far reach within the capacity left, from a table T[v] of the least
// weight whose coefficients sum to at least v. The result is valid for
// every binary point of the knapsack.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cmio/include/separator.h"

namespace {

constexpr int64_t bigw = std::numeric_limits<int64_t>::max();

// Orders of item lists by decreasing and increasing weight; equal weights
// compare equal.
struct ZLMI_knapsack_cmpweightdesc {
  const std::vector<ZLMI_knapitem> &it;
  bool operator()(int32_t a, int32_t b) const { return it[a].w > it[b].w; }
};
struct ZLMI_knapsack_cmpweightasc {
  const std::vector<ZLMI_knapitem> &it;
  bool operator()(int32_t a, int32_t b) const { return it[a].w < it[b].w; }
};

// The cover search: F1, F0, C with their weights, and after the reduction
// the core C2, the items that left the cover R and the weight of F1.
struct coverstate {
  std::vector<int32_t> F1, F0, C, C2, R;
  int64_t W1 = 0, WC = 0, Wc = 0;
  size_t first = 0;  // C[first..] is the cover part of C after the exclusion
};

// False when there is no cover: no item off its bounds, or F1 and C fit.
bool ZLMI_knapsack_findcover(const std::vector<ZLMI_knapitem> &it, int64_t b, bool byratio,
                             const ZLMI_settings &s, coverstate *cs)
{
  if (it.empty()) return false;
  for (int32_t q = 0; q < static_cast<int32_t>(it.size()); ++q) {
    const double xt = it[q].xt;
    if (ZLMI_reltol_ge(s, xt, 1.0) && cs->W1 + it[q].w <= b) {
      cs->F1.push_back(q);
      cs->W1 += it[q].w;
    } else if (ZLMI_reltol_le(s, xt, 0.0)) {
      cs->F0.push_back(q);
    } else {
      cs->C.push_back(q);
      cs->WC += it[q].w;
    }
  }
  if (cs->C.empty() || cs->W1 + cs->WC <= b) return false;
  // Items far from one leave the cover first; by ratio, far from one per
  // unit of weight.
  const auto key = [&](int32_t q) {
    return byratio ? (1 - it[q].xt) / static_cast<double>(std::max<int64_t>(it[q].w, 1))
                   : 1 - it[q].xt;
  };
  std::stable_sort(cs->C.begin(), cs->C.end(),
                   [&](int32_t a, int32_t c) { return key(a) > key(c); });
  int64_t excl = 0;
  while (cs->first < cs->C.size() && excl + it[cs->C[cs->first]].w <= cs->W1 + cs->WC - b - 1) {
    excl += it[cs->C[cs->first]].w;
    cs->R.push_back(cs->C[cs->first++]);
  }
  cs->Wc = cs->WC - excl;
  return true;
}

// Drops items the cover does not need: of C in its order (the walk goes on
// past an item that must stay), then of F1 from the lightest (it stops at
// the first that must stay); F1 beyond its 50 heaviest joins the core.
void ZLMI_knapsack_mincover(const std::vector<ZLMI_knapitem> &it, int64_t b, coverstate *cs)
{
  for (size_t q = cs->first; q < cs->C.size(); ++q) {
    const int64_t w = it[cs->C[q]].w;
    if (b < cs->W1 + cs->Wc - w) {
      cs->R.push_back(cs->C[q]);
      cs->Wc -= w;
    } else {
      cs->C2.push_back(cs->C[q]);
    }
  }
  std::vector<int32_t> &F1 = cs->F1;
  std::sort(F1.begin(), F1.end(), ZLMI_knapsack_cmpweightdesc{it});
  while (!F1.empty() && b < cs->Wc + cs->W1 - it[F1.back()].w) {
    cs->W1 -= it[F1.back()].w;
    cs->R.push_back(F1.back());
    F1.pop_back();
  }
  while (F1.size() > 50) {
    cs->Wc += it[F1.back()].w;
    cs->W1 -= it[F1.back()].w;
    cs->C2.push_back(F1.back());
    F1.pop_back();
  }
}

// R up, F1 down, then the 1000 heaviest of F0 up; each by decreasing
// weight. The mark is 1 for a down-lift.
std::vector<std::pair<int32_t, int>> ZLMI_knapsack_liftorder(const std::vector<ZLMI_knapitem> &it,
                                                             coverstate *cs)
{
  std::sort(cs->R.begin(), cs->R.end(), ZLMI_knapsack_cmpweightdesc{it});
  std::sort(cs->F0.begin(), cs->F0.end(), ZLMI_knapsack_cmpweightdesc{it});
  if (cs->F0.size() > 1000) cs->F0.resize(1000);
  std::vector<std::pair<int32_t, int>> seq;
  seq.reserve(cs->R.size() + cs->F1.size() + cs->F0.size());
  for (int32_t q : cs->R) seq.push_back({q, 0});
  for (int32_t q : cs->F1) seq.push_back({q, 1});
  for (int32_t q : cs->F0) seq.push_back({q, 0});
  return seq;
}

// Sequential lifting of sum_C2 x~ <= |C2| - 1 along the sequence with F1's
// weight a fixed at one at the start; alpha (per item) must hold 1 on C2.
// The right-hand side in *rhs.
void ZLMI_knapsack_lift(const std::vector<ZLMI_knapitem> &it, int64_t b, const coverstate &cs,
                        const std::vector<std::pair<int32_t, int>> &seq,
                        std::vector<int64_t> *alpha, int64_t *rhs)
{
  int64_t d = static_cast<int64_t>(cs.C2.size()) - 1;
  int64_t L = static_cast<int64_t>(cs.C2.size());
  // T[v]: the least weight of lifted items whose coefficients reach v; it
  // grows with v.
  std::vector<int32_t> core = cs.C2;
  std::sort(core.begin(), core.end(), ZLMI_knapsack_cmpweightasc{it});
  std::vector<int64_t> T(static_cast<size_t>(L) + 1, 0);
  for (int64_t v = 1; v <= L; ++v) T[v] = T[v - 1] + it[core[v - 1]].w;
  int64_t a = cs.W1;
  for (const auto &[q, mark] : seq) {
    const int64_t w = it[q].w;
    int64_t al = 0;
    if (mark == 0 && b - a < w) {
      // The item cannot be at one with the fixed items: any value is valid
      // on that face, and the down-lifting that follows accounts for it.
      al = d >= 2 ? d : 1;
    } else {
      const int64_t r = mark == 1 ? b - a + w : b - a - w;
      const int64_t M = mark == 1 ? L : d;
      // The largest v <= M with T[v] <= r.
      int64_t vs = 0;
      if (M > 0) {
        const auto end = T.begin() + std::min(M, static_cast<int64_t>(T.size()) - 1) + 1;
        vs = std::upper_bound(T.begin(), end, r) - T.begin() - 1;
        vs = std::max<int64_t>(vs, 0);
      }
      al = mark == 1 ? vs - d : d - vs;
    }
    (*alpha)[q] = al;
    if (mark == 1) {
      d += al;
      a -= w;
    }
    if (al <= 0) continue;
    L += al;
    // While items are still fixed at one (all of positive weight: the
    // reduction moves an item of weight 0 out of F1) the right-hand side may
    // grow and the whole table is kept; afterwards only entries up to d are
    // read.
    int64_t top = d;
    if (a > 0) {
      T.resize(static_cast<size_t>(L) + 1, bigw);
      top = L;
    }
    top = std::min<int64_t>(top, static_cast<int64_t>(T.size()) - 1);
    for (int64_t v = top; v >= 0; --v) {
      const int64_t base = v > al ? T[v - al] : 0;
      if (base < bigw) T[v] = std::min(T[v], w + base);
    }
  }
  *rhs = d;
}

}  // namespace

bool ZLMI_knapsack_liftedcover(const std::vector<ZLMI_knapitem> &items, int64_t capacity,
                               bool byratio, const ZLMI_settings &s, std::vector<int64_t> *alpha,
                               int64_t *rhs)
{
  coverstate cs;
  if (!ZLMI_knapsack_findcover(items, capacity, byratio, s, &cs)) return false;
  ZLMI_knapsack_mincover(items, capacity, &cs);
  if (cs.C2.empty()) return false;
  alpha->assign(items.size(), 0);
  for (int32_t q : cs.C2) (*alpha)[q] = 1;
  const std::vector<std::pair<int32_t, int>> seq = ZLMI_knapsack_liftorder(items, &cs);
  ZLMI_knapsack_lift(items, capacity, cs, seq, alpha, rhs);
  return true;
}

int32_t ZLMI_knapsack_addcut(ZLMI_separator *sep, const double *x,
                             const std::vector<ZLMI_knapitem> &items,
                             const std::vector<int64_t> &alpha, int64_t rhs, double minefficacy,
                             bool *added)
{
  *added = false;
  std::vector<int32_t> ind;
  std::vector<double> val;
  double up = static_cast<double>(rhs), act = 0.0, sq = 0.0;
  for (size_t q = 0; q < items.size(); ++q) {
    if (alpha[q] == 0) continue;
    const double c = static_cast<double>(alpha[q]);
    ind.push_back(items[q].var);
    val.push_back(items[q].comp ? -c : c);
    if (items[q].comp) up -= c;
    act += val.back() * x[items[q].var];
    sq += c * c;
  }
  if (ind.empty()) return 0;
  if (std::max(act - up, 0.0) / std::max(std::sqrt(sq), 1e-9) < minefficacy) return 0;
  if (int32_t r =
          ZLMI_separator_addcut(sep, ind.data(), val.data(), static_cast<int32_t>(ind.size()), up))
    return r;
  *added = true;
  return 0;
}
