// Bound propagation over the rows of a problem view (see lopro.h).
//
// Per row r the activity bounds of A x over the current bounds are split
// into a finite part and the count of infinite contributions. From row r a
// column j with entry a gets an implied bound when the rest of the row is
// finite on the side that limits it, or when j itself is the one infinite
// contribution: for a > 0, x_j ≥ (b_r − max activity of the rest)/a and
// x_j ≤ (b_r − min activity of the rest)/a (the sides swap for a < 0). A
// margin of (1e-6·Σ_k |a_rk| + 1e-9)/|a| keeps the implied bounds on the
// safe side of rounding. A bound is tightened only when it improves by
// the threshold, so the sweeps end.
#include <algorithm>
#include <cmath>
#include <limits>

#include "simng/lopro.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

struct activity_sums {
  std::vector<double> minfin, maxfin, tol;
  std::vector<int32_t> mininf, maxinf;
};

// Calls f(row, value) for every entry of column j.
template <class F>
void for_column(const lopro &lp, int32_t j, F &&f)
{
  if (j >= lp.n) {
    f(j - lp.n, 1.0);
    return;
  }
  for (int64_t k = lp.cbeg[j]; k < lp.cbeg[j + 1]; ++k) f(lp.cidx[k], lp.cval[k]);
}

void activity_bounds(const lopro &lp, const std::vector<double> &lo, const std::vector<double> &up,
                     bool with_tol, activity_sums &act, int64_t &ticks)
{
  const int32_t m = lp.m;
  act.minfin.assign(m, 0.0);
  act.maxfin.assign(m, 0.0);
  act.mininf.assign(m, 0);
  act.maxinf.assign(m, 0);
  if (with_tol) act.tol.assign(m, 0.0);
  ticks += (with_tol ? 32 : 24) * static_cast<int64_t>(m);
  for (int32_t j = 0; j < lp.ntot; ++j) {
    const double l = lo[j], u = up[j];
    ticks += 208;
    for_column(lp, j, [&](int32_t r, double a) {
      ticks += 332;
      if (a == 0.0) return;
      const double lmin = a > 0.0 ? l : u, lmax = a > 0.0 ? u : l;
      if (std::isfinite(lmin))
        act.minfin[r] += a * lmin;
      else
        ++act.mininf[r];
      if (std::isfinite(lmax))
        act.maxfin[r] += a * lmax;
      else
        ++act.maxinf[r];
      if (with_tol) act.tol[r] += 1e-6 * std::fabs(a);
    });
  }
}

// The implied bounds of column j with bounds l, u (already counted in the
// activities), with the rows that give them (-1: none).
void lopro_implied_bounds(const lopro &lp, int32_t j, double l, double u, const activity_sums &act,
                          double &L, int32_t &rL, double &U, int32_t &rU, int64_t &ticks)
{
  L = -INF;
  U = INF;
  rL = rU = -1;
  for_column(lp, j, [&](int32_t r, double a) {
    ticks += 332;
    if (a == 0.0) return;
    const double margin = (act.tol[r] + 1e-9) / std::fabs(a);
    // The bound of j inside the max (min) activity, and the candidate
    // it limits: for a > 0 the max activity bounds x_j from below.
    const double in_max = a > 0.0 ? u : l, in_min = a > 0.0 ? l : u;
    // The rest of the row is finite on that side: either j's bound in it
    // is finite and nothing else is infinite, or j's is the one infinite.
    auto candidate = [&](double in, double fin, int32_t inf, double &out) {
      const bool finite = std::isfinite(in);
      if (inf != (finite ? 0 : 1)) return false;
      out = (lp.b[r] - fin) / a + (finite ? in : 0.0);
      return true;
    };
    double from_max = INF, from_min = INF;
    const bool has_max = candidate(in_max, act.maxfin[r], act.maxinf[r], from_max);
    const bool has_min = candidate(in_min, act.minfin[r], act.mininf[r], from_min);
    // a > 0: max gives a lower bound, min an upper one; a < 0 the reverse.
    const bool lo_has = a > 0.0 ? has_max : has_min, up_has = a > 0.0 ? has_min : has_max;
    const double lo_c = a > 0.0 ? from_max : from_min, up_c = a > 0.0 ? from_min : from_max;
    if (lo_has && lo_c - margin > L) {
      L = lo_c - margin;
      rL = r;
    }
    if (up_has && up_c + margin < U) {
      U = up_c + margin;
      rU = r;
    }
  });
}

// One tightening pass; returns the records made.
int64_t tighten(const lopro &lp, double tolx, const activity_sums &act, lopro_stages &st,
                int64_t capacity)
{
  const int64_t before = static_cast<int64_t>(st.rec_row.size());
  for (int32_t j = 0; j < lp.ntot; ++j) {
    if (static_cast<int64_t>(st.rec_row.size()) >= capacity - 1) break;
    st.ticks += 192;
    const double l = st.lo[j], u = st.up[j];
    double L, U;
    int32_t rL, rU;
    lopro_implied_bounds(lp, j, l, u, act, L, rL, U, rU, st.ticks);
    const bool hasL = L > -INF, hasU = U < INF;
    bool lower = hasL && (l == -INF || L - l > tolx * std::max({std::fabs(l), std::fabs(L), 1.0}));
    bool upper = hasU && (u == INF || u - U > tolx * std::max({std::fabs(u), std::fabs(U), 1.0}));
    if (!lower && !upper) continue;
    if (!lower) L = l;
    if (!upper) U = u;
    if (L > -INF && U < INF && L > U) {
      const double gap = L - U;
      if (U < l && l > -INF) U = l;
      int32_t row;
      uint32_t side;
      if (L <= U) {
        row = rU;
        side = 2u * static_cast<uint32_t>(j);
      } else {
        L = U;
        row = rL;
        side = 2u * static_cast<uint32_t>(j) + 1u;
      }
      if (gap > st.gap) {
        st.gap = gap;
        st.conflict_row = row;
        st.conflict_side = side;
      }
      upper = U < u || u == INF;
      lower = !(l > -INF && L <= l);
      if (!lower && !upper) continue;
    }
    st.lo[j] = L;
    st.up[j] = U;
    if (lower) {
      st.rec_row.push_back(rL);
      st.rec_col.push_back(2u * static_cast<uint32_t>(j) + 1u);
    }
    if (upper) {
      st.rec_row.push_back(rU);
      st.rec_col.push_back(2u * static_cast<uint32_t>(j));
    }
  }
  st.ticks += 16 * static_cast<int64_t>(lp.ntot);
  return static_cast<int64_t>(st.rec_row.size()) - before;
}

// The relaxed set's marking by activity for column j, against its own
// bounds and the activities of the first sweep (over the own bounds, with
// the infinite counts of the bounds dropped so far): a finite own bound
// that the rows imply is dropped and counts from then on as an infinite
// contribution to the activities of its rows, whose finite parts stay as
// they are.
void relax_by_activity(const lopro &lp, int32_t j, activity_sums &act, lopro_stages &st)
{
  st.ticks += 192;
  const double l = lp.l[j], u = lp.u[j];
  if (l == -INF && u == INF) return;
  double L, U;
  int32_t rL, rU;
  lopro_implied_bounds(lp, j, l, u, act, L, rL, U, rU, st.ticks);
  const bool drop_lo = L > -INF && l > -INF && l <= L;
  const bool drop_up = U < INF && u < INF && U <= u;
  if (!drop_lo && !drop_up) return;
  st.relaxed[j] =
      static_cast<uint8_t>((l > -INF && !drop_lo ? 1 : 0) | (u < INF && !drop_up ? 2 : 0));
  for_column(lp, j, [&](int32_t r, double a) {
    st.ticks += 140;
    if (a == 0.0) return;
    if (drop_lo) ++(a > 0.0 ? act.mininf[r] : act.maxinf[r]);
    if (drop_up) ++(a > 0.0 ? act.maxinf[r] : act.mininf[r]);
  });
}

// The relaxed set's marking by the restricted set for column j: an own
// bound still kept that the restricted set moves by more than 1% relative
// is dropped.
void relax_by_restrict(const lopro &lp, int32_t j, lopro_stages &st)
{
  st.ticks += 64;
  const uint8_t rf = st.relaxed[j];
  if (rf == 0) return;
  const double l = lp.l[j], u = lp.u[j], L = st.lo[j], U = st.up[j];
  const bool drop_lo =
      (rf & 1) != 0 && L > -INF && L - l > 0.01 * std::max({std::fabs(l), std::fabs(L), 1.0});
  const bool drop_up =
      (rf & 2) != 0 && U < INF && u - U > 0.01 * std::max({std::fabs(u), std::fabs(U), 1.0});
  if (drop_lo) st.relaxed[j] &= 2;
  if (drop_up) st.relaxed[j] &= 1;
}

// Calls mark(j) for every column when that is cheaper than for the
// columns of records from..end (each column once, in record order).
template <class F>
void for_marked(const lopro &lp, const lopro_stages &st, size_t from, std::vector<uint8_t> &seen,
                int64_t all_ticks, int64_t rec_ticks, int64_t &ticks, F &&mark)
{
  const size_t count = st.rec_col.size() - from;
  if (static_cast<size_t>(lp.ntot) < 5 * count) {
    ticks += all_ticks * lp.ntot;
    for (int32_t j = 0; j < lp.ntot; ++j) mark(j);
    return;
  }
  seen.assign(lp.ntot, 0);
  for (size_t k = from; k < st.rec_col.size(); ++k) {
    ticks += rec_ticks;
    const auto j = static_cast<int32_t>(st.rec_col[k] >> 1);
    if (seen[j]) continue;
    seen[j] = 1;
    mark(j);
  }
}

}  // namespace

void lopro_relaxed_bounds(const lopro &lp, std::vector<double> &lo, std::vector<double> &up)
{
  const lopro_stages &st = lp.stages;
  lo = lp.l;
  up = lp.u;
  for (int32_t j = 0; j < lp.ntot; ++j) {
    if ((st.relaxed[j] & 1) == 0) lo[j] = -INF;
    if ((st.relaxed[j] & 2) == 0) up[j] = INF;
  }
}

double lopro_entry(const lopro &lp, int32_t r, int32_t j)
{
  if (j >= lp.n) return j - lp.n == r ? 1.0 : 0.0;
  for (int64_t k = lp.cbeg[j]; k < lp.cbeg[j + 1]; ++k)
    if (lp.cidx[k] == r) return lp.cval[k];
  return 0.0;
}

void lopro::release_stages() { stages = lopro_stages{}; }

void lopro::make_stages(double tol_x, bool skip)
{
  lopro_stages &st = stages;
  const lopro &lp = *this;
  if (st.built || skip) return;
  const int64_t capacity = static_cast<int64_t>(lp.cidx.size()) + lp.m;
  st.lo = lp.l;
  st.up = lp.u;
  st.rec_row.clear();
  st.rec_col.clear();
  st.rec_row.reserve(static_cast<size_t>(std::min<int64_t>(capacity, 1 << 20)));
  st.gap = 0.0;
  st.conflict_row = -1;
  st.conflict_side = 0;
  // The copies of the bound bits into both sets (8 per word of each) and
  // of the bounds (16 per column).
  st.ticks += 2 * 8 * (static_cast<int64_t>(lp.ntot) / 32 + 1) + 16 * static_cast<int64_t>(lp.ntot);
  st.relaxed.assign(lp.ntot, 0);
  for (int32_t j = 0; j < lp.ntot; ++j)
    st.relaxed[j] = static_cast<uint8_t>((lp.l[j] > -INF ? 1 : 0) | (lp.u[j] < INF ? 2 : 0));
  const double tolx = std::max(tol_x, 1e-4);
  activity_sums act;
  std::vector<uint8_t> seen;
  size_t marked = 0;
  for (int32_t sweep = 0; sweep < 4; ++sweep) {
    activity_bounds(lp, st.lo, st.up, sweep == 0, act, st.ticks);
    if (tighten(lp, tolx, act, st, capacity) == 0) break;
    if (sweep == 0) {
      // The first sweep's activities are those of the own bounds.
      for_marked(lp, st, 0, seen, 16, 132, st.ticks,
                 [&](int32_t j) { relax_by_activity(lp, j, act, st); });
      marked = st.rec_col.size();
    }
  }
  if (st.rec_col.size() > marked && marked > 0)
    for_marked(lp, st, marked, seen, 32, 260, st.ticks,
               [&](int32_t j) { relax_by_restrict(lp, j, st); });
  st.built = true;
}
