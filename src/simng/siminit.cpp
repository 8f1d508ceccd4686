// Start statuses of the simplex engine (see siminit.h).
#include "simng/siminit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "simng/factor.h"
#include "simng/import/number.h"
#include "simng/lopro.h"

// Chooses the basic columns and column statuses a simplex run starts from. The crash routines
// propose one candidate column per row, with -1 for none, and siminit_basis turns candidates or
// random picks into heads, statuses and the inverse map. A hot start takes the other path: it
// checks the given statuses, lists the basic columns as heads and, when a factor is supplied, has
// siminit_complete_basis fill gaps and replace columns of a singular basis. Work is added to the
// callers' tick counters along the way.
void siminit_colsta_by_bounds(int32_t nt, const double *lo, const double *up, const int32_t *basic,
                              int32_t m, uint8_t *sta)
{
  for (int32_t j = 0; j < nt; ++j) sta[j] = siminit_colsta_by_bounds(lo[j], up[j]);
  // The basic mark has to come after the loop over all columns, which would overwrite it. A null
  // basic leaves the statuses by bounds alone.
  if (!basic) return;
  for (int32_t i = 0; i < m; ++i) sta[basic[i]] = SIM_BS;
}

// A status already given wins, then the bounds if x has no finite value, then the clamped point.
// With bounds 0 and 10 and a tolerance of 1e-6, x = -3 is clamped to 0 and gives SIM_LL, while x =
// 5 gives SIM_SB.
uint8_t siminit_colsta_from_point(int32_t j, const uint8_t *sta, const double *x, double l,
                                  double u, double tol_x)
{
  if (sta && sta[j] != SIM_COLSTA_NONE) return sta[j];
  // Written as a negated comparison so that NaN is caught along with the infinities.
  if (!x || !(std::fabs(x[j]) <= std::numeric_limits<double>::max()))
    return siminit_colsta_by_bounds(l, u);
  const bool hl = l > -std::numeric_limits<double>::infinity();
  const bool hu = u < std::numeric_limits<double>::infinity();
  if (hl && hu && l == u) return SIM_EQ;
  double v = x[j];
  if (hl) v = std::max(v, l);
  if (hu) v = std::min(v, u);
  const bool near_lo = hl && v - l <= tol_x;
  const bool near_up = hu && u - v <= tol_x;
  // On a range narrower than the tolerance both bounds are near; the closer one wins and a tie
  // goes to the lower.
  if (near_lo && near_up) return v - l <= u - v ? SIM_LL : SIM_UL;
  if (near_lo) return SIM_LL;
  return near_up ? SIM_UL : SIM_SB;
}

void siminit_random_heads(int32_t m, int32_t nt, int64_t seed, int32_t *head)
{
  // The generator never leaves the word 0, so a seed whose low half is 0
  // starts from all bits set.
  uint32_t w = static_cast<uint32_t>(static_cast<uint64_t>(seed) & 0xffffffffu);
  if (w == 0) w = 0xffffffffu;
  // Reservoir sampling: the heads start as the first m columns, and each later column i draws r
  // from 0..i and takes slot r if there is one. For m = 2, column 2 enters in about two of three
  // draws. The heads stay distinct, nt must be at least m, and equal seeds give equal heads.
  for (int32_t i = 0; i < m; ++i) head[i] = i;
  for (int32_t i = m; i < nt; ++i) {
    w ^= w << 13;
    w ^= w >> 17;
    w ^= w << 5;
    const uint32_t r = w % static_cast<uint32_t>(i + 1);
    if (r < static_cast<uint32_t>(m)) head[r] = i;
  }
}

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// The status-by-bounds ticks of the columns 0..nt−1: 64 for a fixed
// column, 256 for any other, and 2 per column.
int64_t by_bounds_ticks(int32_t nt, const double *l, const double *u)
{
  int64_t t = 2 * static_cast<int64_t>(nt);
  for (int32_t j = 0; j < nt; ++j) t += l[j] == u[j] ? 64 : 256;
  return t;
}

// The single entry of a column with exactly one (false for any other):
// its row and value. Logical n + i is +e_i.
bool singleton(const lopro &lp, int32_t j, int32_t *row, double *val)
{
  if (j >= lp.n) {
    *row = j - lp.n;
    *val = 1.0;
    return true;
  }
  if (lp.cbeg[j + 1] - lp.cbeg[j] != 1) return false;
  *row = lp.cidx[lp.cbeg[j]];
  *val = lp.cval[lp.cbeg[j]];
  return true;
}

}  // namespace

// Among the singleton columns of each row, logicals included, takes the one with the smallest
// absolute cost; a cost tie goes to the larger scaled width, and a full tie keeps the earlier
// column.
void siminit_dual_crash_rows(const lopro &lp, const double *c, const double *l, const double *u,
                             int32_t *rows, int64_t *ticks)
{
  constexpr double BIG = 1e6;
  const int32_t m = lp.m;
  std::fill(rows, rows + m, -1);
  std::vector<double> best_cost(m), best_width(m);
  int64_t t = 4 * static_cast<int64_t>(m);
  for (int32_t j = 0; j < lp.ntot; ++j) {
    int32_t r = 0;
    double a = 0.0;
    if (!singleton(lp, j, &r, &a)) continue;
    t += 640;
    const double cj = std::fabs(c[j]);
    const double lo = l[j] > -INF ? std::max(l[j], -BIG) : -BIG;
    const double up = u[j] < INF ? std::min(u[j], BIG) : BIG;
    // Open bounds count as 1e6, so [0, inf) with entry 2 has a width of about 2e6. The added 1e-12
    // keeps a fixed column above zero, so the entry's size still decides between two of them.
    const double w = (up - lo + 1e-12) * std::fabs(a);
    if (rows[r] < 0 || cj < best_cost[r] || (cj == best_cost[r] && w > best_width[r])) {
      rows[r] = j;
      best_cost[r] = cj;
      best_width[r] = w;
    }
  }
  *ticks += t + 4 * static_cast<int64_t>(lp.ntot);
}

void siminit_primal_crash_rows(const lopro &lp, int32_t *rows, int64_t *ticks)
{
  const int32_t m = lp.m;
  // With the summary at 2, the columns before idslack are skipped in the search and serve as
  // fallback instead: row i below that number takes column i, a later row its logical. Every row
  // therefore ends with a candidate.
  const int32_t slackblock = lp.colsummary_built == 2 ? lp.idslack : 0;
  std::fill(rows, rows + m, -1);
  std::vector<double> best(m);
  int64_t t = 4 * static_cast<int64_t>(m);
  for (int32_t j = slackblock; j < lp.n; ++j) {
    t += 4;
    int32_t r = 0;
    double a = 0.0;
    if (!singleton(lp, j, &r, &a)) continue;
    t += 320;
    if (rows[r] < 0 || std::fabs(a) > best[r]) {
      rows[r] = j;
      best[r] = std::fabs(a);
    }
  }
  for (int32_t i = 0; i < m; ++i) {
    if (rows[i] >= 0) continue;
    rows[i] = i < slackblock ? i : lp.n + i;
    t += 4;
  }
  *ticks += t;
}

void siminit_singleton_rows(const lopro &lp, const double *l, const double *u, int32_t *rows,
                            int64_t *ticks)
{
  std::fill(rows, rows + lp.m, -1);
  for (int32_t j = 0; j < lp.n; ++j) {
    // Fixed columns are passed over, and the first match per row stays. Rows left at -1 get their
    // logical in siminit_basis.
    if (lp.cbeg[j + 1] - lp.cbeg[j] != 1 || l[j] == u[j]) continue;
    const int32_t i = lp.cidx[lp.cbeg[j]];
    if (rows[i] < 0) rows[i] = j;
  }
  *ticks += 4 * static_cast<int64_t>(lp.n);
}

// Walks the pieces of k's group, earlier ones at their upper bounds and later ones at their lower,
// and scores how far the resulting range lies from 0, with cost weighing far more. With zero costs
// and bounds [-4,-1] and [0,3], the first piece scores 1; the second spans -1 to 2, scores 0 and
// wins. A column outside any group comes back unchanged.
int32_t siminit_pwl_piece(const lopro &lp, const double *c, const double *l, const double *u,
                          int32_t k, int64_t *ticks)
{
  if (k < 0 || k >= static_cast<int32_t>(lp.colpwl.size()) || lp.colpwl[k] < 0) return k;
  const int32_t g = lp.colpwl[k];
  const int32_t f = lp.pwlfirst[g], p = lp.pwlsize[g];
  if (p <= 0) return k;
  double below = 0.0;  // S: the lower bounds of the pieces after the current one
  for (int32_t j = f + 1; j < f + p; ++j) below += l[j];
  double before = 0.0;  // U: the upper bounds of the pieces before it
  double best = std::numeric_limits<double>::max();
  int64_t t = 8 * static_cast<int64_t>(p);
  int32_t chosen = k;
  for (int32_t j = f; j < f + p; ++j) {
    t += 192;
    const double lo = before + l[j] + below, hi = before + u[j] + below;
    double h = 0.0;
    if (l[j] > -INF && lo > 0.0)
      h = lo;
    else if (u[j] < INF && hi < 0.0)
      h = std::fabs(hi);
    const double score = std::fabs(c[j]) * 1e6 + h;
    // The walk ends at the first piece that does not improve, so a better score further on is not
    // looked for.
    if (score >= best) break;
    best = score;
    chosen = j;
    // Leaves before l[j + 1] is read past the end of the group.
    if (j == f + p - 1) break;
    before += u[j];
    below -= l[j + 1];
  }
  *ticks += t;
  return chosen;
}

void siminit_pwl_candidates(const lopro &lp, const double *c, const double *l, const double *u,
                            int32_t *rows, int64_t *ticks)
{
  if (lp.numpwl == 0) return;
  for (int32_t i = 0; i < lp.m; ++i) rows[i] = siminit_pwl_piece(lp, c, l, u, rows[i], ticks);
}

void siminit_pwl_basic(const lopro &lp, const int32_t *head, uint8_t *pwlbasic, int64_t *ticks)
{
  std::fill(pwlbasic, pwlbasic + lp.numpwl, uint8_t{0});
  for (int32_t i = 0; i < lp.m; ++i) {
    const int32_t j = head[i];
    if (j >= 0 && j < static_cast<int32_t>(lp.colpwl.size()) && lp.colpwl[j] >= 0)
      pwlbasic[lp.colpwl[j]] = 1;
  }
  *ticks += lp.numpwl;
}

// Modes 0, 2 and 3 set nonbasic statuses by bounds, mode 1 makes every nonfixed column SIM_SB, and
// mode 5 ignores cand. The heads must be distinct, or the inverse map would lose a row. An unknown
// mode returns with all outputs untouched.
void siminit_basis(sysenvt *sys, const lopro &lp, const double *l, const double *u, int32_t mode,
                   const int32_t *cand, int64_t seed, int32_t *head, int32_t *where,
                   uint8_t *colsta, int64_t *nnz, int64_t *ticks, const double *c,
                   uint8_t *pwlbasic)
{
  const int32_t m = lp.m, nt = lp.ntot;
  int64_t t = 0;
  switch (mode) {
  case 0:
  case 2:
    for (int32_t i = 0; i < m; ++i) head[i] = cand[i] >= 0 ? cand[i] : lp.n + i;
    siminit_colsta_by_bounds(nt, l, u, head, m, colsta);
    t += by_bounds_ticks(nt, l, u) + 132 * static_cast<int64_t>(m);
    break;
  case 3:
    // A piece of a group gives way to the piece the group's rule picks.
    for (int32_t i = 0; i < m; ++i) {
      const int32_t k = cand[i] >= 0 ? cand[i] : lp.n + i;
      head[i] = c ? siminit_pwl_piece(lp, c, l, u, k, &t) : k;
    }
    siminit_colsta_by_bounds(nt, l, u, head, m, colsta);
    t += by_bounds_ticks(nt, l, u) + 132 * static_cast<int64_t>(m);
    break;
  case 1:
    for (int32_t j = 0; j < nt; ++j) colsta[j] = l[j] == u[j] ? SIM_EQ : SIM_SB;
    for (int32_t i = 0; i < m; ++i) {
      head[i] = cand[i] >= 0 ? cand[i] : lp.n + i;
      colsta[head[i]] = SIM_BS;
    }
    t += 64 + nt + 68 * static_cast<int64_t>(m);
    break;
  // Has no break: SIM_RAISE must not return, or control would run on into the random heads.
  case 4: SIM_RAISE(sys, SIM_RES_INTERNAL);
  case 5:
    siminit_random_heads(m, nt, seed, head);
    siminit_colsta_by_bounds(nt, l, u, head, m, colsta);
    t += by_bounds_ticks(nt, l, u) + 132 * static_cast<int64_t>(m);
    break;
  default: return;
  }
  std::fill(where, where + nt, -1);
  int64_t count = 0;
  for (int32_t i = 0; i < m; ++i) {
    where[head[i]] = i;
    count += lopro_colnnz(lp, head[i]);
  }
  *nnz = count;
  if (pwlbasic) siminit_pwl_basic(lp, head, pwlbasic, &t);
  *ticks += t + 264 * static_cast<int64_t>(m);
}

namespace {

template <class R>
bool finite_value(const R *v, int32_t j)
{
  return v && std::fabs(tov(v[j])) <= std::numeric_limits<double>::max();
}

// The status from the point of the hot start's inputs.
template <class R>
uint8_t point_status(const siminit_hotstart_input<R> &in, int32_t j)
{
  if (in.sta2 && in.sta2[j] != SIM_COLSTA_NONE) return in.sta2[j];
  double xj = 0.0;
  if (in.x) xj = tov(in.x[j]);
  const double one = xj;
  // The point is converted for this one column, so it is passed as an array of length one with
  // index 0.
  return siminit_colsta_from_point(0, nullptr, in.x ? &one : nullptr, in.l[j], in.u[j], in.tol_x);
}

// The basic status of column j: the basic status array's entry, else that
// of its reduced cost, else BS.
template <class R>
uint8_t basic_status(const siminit_hotstart_input<R> &in, int32_t j, int64_t *t)
{
  if (in.bsta && in.bsta[j] != SIM_COLSTA_NONE) return in.bsta[j];
  if (in.s) {
    if (finite_value(in.s, j)) *t += 128;
    return siminit_basic_status(in.l[j], in.u[j], tov(in.s[j]), in.tol_s);
  }
  return SIM_BS;
}

}  // namespace

// Keeps a given status only where the bounds allow it and derives the others anew, writing into
// in.sta. SIM_COLSTA_NONE entries are filled in but not counted as examined. Without head, only
// statuses and counts are produced.
template <class R>
void siminit_hotstart_basis(sysenvt *sys, const siminit_hotstart_input<R> &in, int32_t *head,
                            simfactor<R> *fac, siminit_stats *stats, int64_t *ticks)
{
  const lopro &lp = *in.lp;
  const int32_t m = lp.m, nt = lp.ntot;
  siminit_stats st;
  int64_t t = 0;
  for (int32_t j = 0; j < nt; ++j) {
    const uint8_t e = in.sta[j];
    if (e == SIM_COLSTA_NONE) {
      in.sta[j] = point_status(in, j);
      continue;
    }
    ++st.examined;
    t += 192;
    const bool hl = in.l[j] > -INF, hu = in.u[j] < INF, fixed = hl && hu && in.l[j] == in.u[j];
    bool ok = false;
    switch (e) {
    case SIM_UL: ok = hu && !fixed; break;
    case SIM_LL: ok = hl && !fixed; break;
    case SIM_EQ: ok = fixed; break;
    case SIM_BS: ok = true; break;
    case SIM_SB: ok = !fixed; break;
    case SIM_BM: ok = hu; break;
    case SIM_BP: ok = hl; break;
    default: ok = false;
    }
    const bool variant = e == SIM_BM || e == SIM_BP;
    if (ok) {
      ++st.accepted;
      if (e == SIM_SB && !finite_value(in.x, j)) in.sta[j] = point_status(in, j);
      if (variant && !finite_value(in.s, j)) in.sta[j] = basic_status(in, j, &t);
    } else if (variant) {
      in.sta[j] = basic_status(in, j, &t);
    } else {
      in.sta[j] = point_status(in, j);
      // A rejected status still counts as accepted when the column turns out fixed, as with SIM_LL
      // on equal bounds that becomes SIM_EQ.
      st.accepted += in.sta[j] == SIM_EQ;
    }
  }
  int32_t filled = 0;
  for (int32_t j = 0; j < nt; ++j) {
    if (!sim_colsta_basic(in.sta[j])) continue;
    ++st.basic;
    // The first m basic columns by index get a head; the surplus takes its status from the point,
    // though st.basic has already counted it.
    if (filled < m) {
      if (head) head[filled] = j;
      ++filled;
    } else {
      in.sta[j] = point_status(in, j);
    }
  }
  st.placed = filled;
  if (head)
    for (int32_t i = filled; i < m; ++i) {
      head[i] = -1;
      t += 4;
    }
  if (ticks) *ticks += t;
  if (head && fac) siminit_complete_basis(sys, in, head, *fac, &st, ticks);
  // Copied last, because completing the basis may still lower st.placed.
  if (stats) *stats = st;
}

// With all heads present the factorization itself may swap columns, found by comparing with a
// saved copy. With gaps of -1 a strict factorization is tried first, and the repair's list of
// positions and columns is applied only if that fails.
template <class R>
void siminit_complete_basis(sysenvt *sys, const siminit_hotstart_input<R> &in, int32_t *head,
                            simfactor<R> &fac, siminit_stats *stats, int64_t *ticks)
{
  const lopro &lp = *in.lp;
  const int32_t m = lp.m;
  int64_t t = 0;
  // The destructor adds the ticks on every way out, exceptions included.
  struct charge {
    int64_t *to;
    const int64_t &t;
    ~charge()
    {
      if (to) *to += t;
    }
  } charged{ticks, t};
  bool complete = true;
  for (int32_t i = 0; i < m; ++i) complete = complete && head[i] >= 0;
  if (complete) {
    // The factorization repairs a singular basis itself; the columns it
    // replaced are read off the heads.
    std::vector<int32_t> before(head, head + m);
    try {
      fac.factor(lp, head, nullptr);
    } catch (const simfactor_error &e) {
      // No memory stays an allocation failure.
      sim_factor_trmcode(e.code, sys, "siminit", __LINE__);
      SIM_RAISE(sys, SIM_RES_INVALID_SINGLETON);
    }
    int64_t replaced = 0;
    for (int32_t k = 0; k < m; ++k) {
      if (head[k] == before[k]) continue;
      in.sta[head[k]] = basic_status(in, head[k], &t);
      in.sta[before[k]] = point_status(in, before[k]);
      ++replaced;
    }
    if (stats) stats->placed -= replaced;
    return;
  }
  if (fac.recompute_strict(lp, head) == SIM_TRM_OK) return;
  int32_t count = 0;
  std::vector<int32_t> pos(m), slack(m);
  if (fac.repair_singular(lp, &count, pos.data(), slack.data()) != SIM_TRM_OK)
    SIM_RAISE(sys, SIM_RES_INVALID_SINGLETON);
  bool same = false;
  int64_t replaced = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t old = head[pos[k]], j = slack[k];
    // A repair that puts back the column already there makes no progress, so it ends in an error.
    same = same || old == j;
    head[pos[k]] = j;
    in.sta[j] = basic_status(in, j, &t);
    // A gap has no old column to demote and is not counted. With heads 4, -1, 7 and positions 1
    // and 2 repaired, only 7 is demoted and placed drops from 2 to 1.
    if (old == -1) continue;
    in.sta[old] = point_status(in, old);
    ++replaced;
  }
  if (same) SIM_RAISE(sys, SIM_RES_INVALID_SINGLETON);
  if (stats) stats->placed -= replaced;
}

// The template bodies live here, so a further number type needs its own line below to link.
#define SIMINIT_INSTANCE(R)                                                                        \
  template void siminit_hotstart_basis<R>(sysenvt *, const siminit_hotstart_input<R> &, int32_t *, \
                                          simfactor<R> *, siminit_stats *, int64_t *);             \
  template void siminit_complete_basis<R>(sysenvt *, const siminit_hotstart_input<R> &, int32_t *, \
                                          simfactor<R> &, siminit_stats *, int64_t *);
SIMINIT_INSTANCE(R64)
SIMINIT_INSTANCE(R128)
