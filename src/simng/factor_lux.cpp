// The basis factor on the lux LU: loading the basis columns, factoring with
// the pivot-threshold control (a badly scaled factor is made again with
// raised thresholds) and repair of rank deficiency, the sparse solves and
// the column replacements of the basis changes.
#include "simng/factor.h"

#include <algorithm>
#include <cmath>

#include "simng/simcodes.h"

// The lux object is owned by this struct alone: copying is deleted, exchange() hands whole objects
// over, and simfactor_release sets lu to null, so this destructor has nothing left to free after a
// release.
template <class R>
simfactor<R>::~simfactor()
{
  if (lu) lux_free(&lu);
}

// Member-wise swap of two factors. The buffers move with the lux object they belong to, so the
// kept spike, the row of U⁻¹ and the threshold counters still describe the right factor
// afterwards. The two work counters stay where they are, which is why the speed rule's mark is
// rebased at the end.
template <class R>
void simfactor<R>::exchange(simfactor &other) noexcept
{
  using std::swap;
  swap(sys, other.sys);
  swap(lu, other.lu);
  swap(m, other.m);
  swap(nupdates, other.nupdates);
  swap(cache, other.cache);
  // A null view fails the test at the head of simfactor_cache::refresh, which then resets both
  // buffers and gathers every column again.
  for (simfactor *f : {this, &other}) {
    f->cache.view = nullptr;
    f->cache.view_n = -1;
    f->cache.view_nz = -1;
  }
  swap(raise_countdown, other.raise_countdown);
  swap(raise_period, other.raise_period);
  swap(raise_streak, other.raise_streak);
  swap(lux_iopt4, other.lux_iopt4);
  swap(pivtol, other.pivtol);
  swap(lux_dopt6, other.lux_dopt6);
  swap(vwork_size, other.vwork_size);
  swap(iwork_size, other.iwork_size);
  swap(iwork, other.iwork);
  swap(acc, other.acc);
  swap(vwork, other.vwork);
  swap(mid, other.mid);
  swap(unit, other.unit);
  swap(midlist, other.midlist);
  swap(xlist, other.xlist);
  swap(rhslist, other.rhslist);
  swap(nres, other.nres);
  swap(spike, other.spike);
  swap(spikelist, other.spikelist);
  swap(havespike, other.havespike);
  swap(urow, other.urow);
  swap(ulist, other.ulist);
  swap(upos, other.upos);
  // The speed rule counts in the work units of the factor it follows; its
  // marks move with the lux object, rebased onto the work counter that
  // stays.
  const int64_t shift = work - other.work;
  swap(speed, other.speed);
  // Keeps work − work_at_iter unchanged for each rule. With work 1000 here, 300 in the other and
  // the other's mark at 250, 50 units had passed; the shift is 700, the mark becomes 950, and 1000
  // − 950 is again 50.
  speed.work_at_iter += shift;
  other.speed.work_at_iter -= shift;
}

// Sets up the lux object first, because the sizes of the work areas are asked from it. A dimension
// of 0 still makes an object and arrays of size 1, so that no pointer handed on is that of an
// empty array; the solves themselves return early for m = 0.
template <class R>
void simfactor<R>::create(sysenvt *env, int32_t dim)
{
  sys = env;
  m = dim;
  if (int32_t r = lux_create<V>(sys, nullptr, nullptr, dim > 0 ? dim : 1, &lu))
    throw simfactor_error{r};
  // Pivot thresholds of the engine's factor (absolute and drop tolerance).
  const bool dd = sizeof(V) != sizeof(double);
  lux_putdparam(lu, 2, dd ? 1e-20 : 1e-10);
  lux_putdparam(lu, 1, dd ? 1e-24 : 1e-12);
  lux_putdparam(lu, 4, 0.0);
  lux_putdparam(lu, 3, 0.01);
  const size_t n = dim > 0 ? static_cast<size_t>(dim) : 1;
  // One index buffer serves all solves, hence the largest of the three sizes.
  iwork_size = std::max({lux_worksize8n128(lu), lux_worksize12n128(lu), lux_worksize16n128(lu)});
  vwork_size = lux_replacecolworksize(lu);
  iwork.assign(static_cast<size_t>(iwork_size), 0);
  acc.assign(static_cast<size_t>(lux_solveiworksize(lu)), 0);
  vwork.assign(static_cast<size_t>(vwork_size), 0);
  raise_countdown = 0;
  raise_period = 1;
  raise_streak = 0;
  // Read back after the engine's own thresholds are set: these values are the defaults to which
  // raise_thresholds returns, so pivtol is the 0.01 from above. An option set after this point is
  // not part of what gets restored.
  lux_iopt4 = lux_getiparam(lu, 4);
  pivtol = lux_getdparam(lu, 3);
  lux_dopt6 = lux_getdparam(lu, 6);
  // The four value vectors start all zero, and each solve or update relies on finding them so.
  // midlist and xlist get their full length because lux writes them through raw pointers; rhslist
  // and spikelist grow through the vector's own calls and need just the room.
  mid.assign(n, R(0.0));
  spike.assign(n, R(0.0));
  unit.assign(n, R(0.0));
  urow.assign(n, R(0.0));
  midlist.assign(n, 0);
  xlist.assign(n, 0);
  rhslist.reserve(n);
  spikelist.reserve(n);
}

// Clears by the lists, so the cost follows the number of nonzeros and not m. The factorizations
// call this before loading, since both the spike and the row of U⁻¹ belong to the factor about to
// be replaced.
template <class R>
void simfactor<R>::drop_spike()
{
  havespike = false;
  for (int32_t i : ulist) urow[i] = 0.0;
  ulist.clear();
  upos = -1;
  for (int32_t i : spikelist) spike[i] = 0.0;
  spikelist.clear();
}

// The columns are counted by length and taken from the longest down: linear
// in the columns, where sorting their lengths cost a large share of a
// short run's setup.
int64_t simfactor_cache_bound(const lopro &lp)
{
  int32_t longest = 0;
  for (int32_t j = 0; j < lp.ntot; ++j) longest = std::max(longest, lopro_colnnz(lp, j));
  std::vector<int32_t> count(static_cast<size_t>(longest) + 1, 0);
  for (int32_t j = 0; j < lp.ntot; ++j) ++count[lopro_colnnz(lp, j)];
  // Example: m = 3 and column lengths 4, 4, 2, 1, 1, 1. Length 4 takes two columns (8 entries, one
  // place left), length 2 takes one (2 entries), and the bound is 10. Empty columns add nothing,
  // so the loop may stop at length 1.
  int64_t bound = 0;
  int32_t left = std::min(lp.m, lp.ntot);
  for (int32_t len = longest; len > 0 && left > 0; --len) {
    const int32_t take = std::min(left, count[len]);
    bound += int64_t{take} * len;
    left -= take;
  }
  return bound;
}

// Builds the columns for head in the buffer that is not current, alternating between runs copied
// from the current buffer and runs gathered from the view. Both kinds append in position order,
// which keeps the columns back to back, as the next refresh and load_columns need.
void simfactor_cache::refresh(const lopro &lp, const int32_t *head)
{
  const int32_t m = lp.m;
  buffer &old = buf[current], &next = buf[1 - current];
  if (view != &lp || view_n != lp.n || view_nz != lp.numanz_col ||
      static_cast<int32_t>(old.basis.size()) != m) {
    // First use, or another view: nothing to copy from.
    view = &lp;
    // The view is recognized by its address and sizes, not by its values; column values changed in
    // place are not noticed here.
    view_n = lp.n;
    view_nz = lp.numanz_col;
    const int64_t bound = simfactor_cache_bound(lp);
    for (buffer &b : buf) {
      // Basis −1 matches no real column, so each one is gathered. A position of head that itself
      // holds −1 does match, and is then copied as a run of length 0 from start 0, which is the
      // empty column it should be.
      b.basis.assign(m, -1);
      b.length.assign(m, 0);
      b.start.assign(m, 0);
      b.rows.clear();
      b.values.clear();
      // Reserved once for the largest basis, so that the appends of later refreshes need no new
      // storage; the clear() calls below keep the capacity.
      b.rows.reserve(bound);
      b.values.reserve(bound);
    }
  }
  next.rows.clear();
  next.values.clear();
  int64_t t = 0;
  for (int32_t i = 0; i < m;) {
    int32_t e = i;
    if (old.basis[i] == head[i]) {
      // A run of unchanged positions: its columns lie back to back in the
      // current buffer.
      while (e < m && old.basis[e] == head[e]) ++e;
      // Example: old starts 0, 2, 5, 6 with lengths 2, 3, 1, 4, and position 1 gets a column of
      // length 1. When the run 2..3 is reached, three entries are written; the slice is 5..10, the
      // shift 3 − 5 = −2, and the new starts are 3 and 4.
      const int64_t from = old.start[i], to = old.start[e - 1] + old.length[e - 1];
      const int64_t shift = static_cast<int64_t>(next.rows.size()) - from;
      next.rows.insert(next.rows.end(), old.rows.begin() + from, old.rows.begin() + to);
      next.values.insert(next.values.end(), old.values.begin() + from, old.values.begin() + to);
      for (int32_t p = i; p < e; ++p) {
        next.basis[p] = head[p];
        next.length[p] = old.length[p];
        next.start[p] = old.start[p] + shift;
      }
      t += 44 * static_cast<int64_t>(e - i) + 24 * (to - from);
    } else {
      while (e < m && old.basis[e] != head[e]) ++e;
      for (int32_t p = i; p < e; ++p) {
        const int32_t j = head[p];
        next.basis[p] = j;
        // Taken before the entries are appended. The length is set to 0 first because this buffer
        // still holds the numbers of an earlier basis, which an empty column would otherwise keep.
        next.start[p] = static_cast<int64_t>(next.rows.size());
        next.length[p] = 0;
        t += 160;
        if (j < 0) continue;  // no column: an empty one
        // Indices from lp.n on are logicals: j stands for row j − lp.n with the single entry +1.
        if (j >= lp.n) {
          next.rows.push_back(j - lp.n);
          next.values.push_back(1.0);
        } else {
          next.rows.insert(next.rows.end(), lp.cidx.begin() + lp.cbeg[j],
                           lp.cidx.begin() + lp.cbeg[j + 1]);
          next.values.insert(next.values.end(), lp.cval.begin() + lp.cbeg[j],
                             lp.cval.begin() + lp.cbeg[j + 1]);
        }
        next.length[p] = lopro_colnnz(lp, j);
        t += 24 * static_cast<int64_t>(next.length[p]);
      }
    }
    i = e;
  }
  // The buffers change roles after the new one is complete. The references old and next were bound
  // before and do not follow the change, so nothing may use them by role after this line.
  current = 1 - current;
  ticks += t;
}

// Runs the four lux calls until one returns a nonzero code, which is passed on, LUX_RANKDEF
// included. Lux gets lengths but no starts, so rows and values must hold the columns packed in
// position order without gaps.
template <class R>
int32_t simfactor<R>::load_columns(const int32_t *length, const std::vector<int32_t> &rows,
                                   const std::vector<double> &values, int64_t &w)
{
  int32_t r = lux_startinput(lu, m, static_cast<int64_t>(rows.size()), &w);
  if (!r) r = lux_putcolsd(lu, m, length, rows.data(), values.data(), &w);
  if (!r) r = lux_endinput(lu, &w);
  if (!r) r = lux_factor(lu, &w);
  return r;
}

template <class R>
int32_t simfactor<R>::load_cached(const lopro &lp, const int32_t *head, int64_t &w)
{
  cache.refresh(lp, head);
  // Taken after the refresh, which changes the current buffer; a reference fetched earlier would
  // name the old basis.
  const simfactor_cache::buffer &b = cache.now();
  return load_columns(b.length.data(), b.rows, b.values, w);
}

template <class R>
int32_t simfactor<R>::load_direct(const lopro &lp, const int32_t *head, int64_t &w)
{
  std::vector<int32_t> length(static_cast<size_t>(m), 0), rows;
  std::vector<double> values;
  for (int32_t p = 0; p < m; ++p) {
    const int32_t j = head[p];
    // length[p] keeps its initial 0, so the following columns stay packed.
    if (j < 0) continue;  // no column: an empty one
    if (j >= lp.n) {
      rows.push_back(j - lp.n);
      values.push_back(1.0);
    } else {
      rows.insert(rows.end(), lp.cidx.begin() + lp.cbeg[j], lp.cidx.begin() + lp.cbeg[j + 1]);
      values.insert(values.end(), lp.cval.begin() + lp.cbeg[j], lp.cval.begin() + lp.cbeg[j + 1]);
    }
    length[p] = lopro_colnnz(lp, j);
  }
  return load_columns(length.data(), rows, values, w);
}

// Has two modes, by raise_countdown: inside a raised period it may raise further and counts the
// period down; outside it looks for a first detection. On true the caller must load and factor the
// same columns again, as the new options act on the next factorization alone. The loop in factor()
// ends because a repeat needs a threshold that really rose, and they are capped at 1.
template <class R>
bool simfactor<R>::raise_thresholds(bool good)
{
  constexpr double BAD = 1e6;
  const auto option = [this](int32_t k, double v) {
    if (lux_putdparam(lu, k, v)) throw sim_res_error<SIM_RES_INTERNAL>(sys, "factor", __LINE__);
  };
  double uratio = 0.0, lmax = 0.0;
  // Asked for a complete factor; after a singular attempt uratio stays 0 and cannot trigger a
  // raise.
  if (good && lux_geturatiomax(lu, &uratio))
    throw sim_res_error<SIM_RES_INTERNAL>(sys, "factor", __LINE__);
  if (raise_countdown > 0) {
    // Inside a raised period a factor still badly scaled raises further,
    // never below the defaults nor above 1.
    if (good && uratio > BAD) {
      const double p3 = lux_getdparam(lu, 3), p6 = lux_getdparam(lu, 6);
      // Starting from 0.02, repeated raises give 0.064, 0.2048, 0.65536 and then the cap 1. Option
      // 6 grows by 1.8 but is kept at least as large as option 3.
      const double t3 = std::min(std::max(3.2 * p3, pivtol), 1.0);
      const double t6 = std::max(std::min(std::max(1.8 * p6, lux_dopt6), 1.0), t3);
      option(3, t3);
      option(6, t6);
      // With both thresholds already at their caps another attempt would give the same factor, so
      // the code accepts it and goes on to count down the period.
      if (t3 > p3 || t6 > p6) {
        ++raise_streak;
        return true;
      }
    }
    // The factor just made was the last of the period; the defaults apply from the next one. The
    // first detection sets the countdown to 1, so that period covers the repeat alone: it comes
    // here, restores the options and is accepted.
    if (raise_countdown == 1) {
      if (lux_putiparam(lu, 4, lux_iopt4))
        throw sim_res_error<SIM_RES_INTERNAL>(sys, "factor", __LINE__);
      option(3, pivtol);
      option(6, lux_dopt6);
      if (raise_streak > 0) --raise_streak;
    }
    --raise_countdown;
    return false;
  }
  // A singular attempt has no U ratio; its L entries tell alone (lux has
  // them also then).
  if (lux_getlmax(lu, &lmax)) lmax = 0.0;
  double t3 = 0.0, t6 = 0.0;
  // Both measures bad is the strong case: with pivtol 0.01 the threshold becomes 0.032 at streak 0
  // and 0.1024 at streak 1. One bad measure doubles it to 0.02, leaves option 6 at its default and
  // ends the streak.
  if (good && lmax > BAD && uratio > BAD) {
    const int32_t z = std::max(raise_streak, 0);
    t3 = pivtol * std::pow(3.2, z + 1);
    t6 = lux_dopt6 * std::pow(1.8, z + 1);
  } else if (lmax > BAD || (good && uratio > BAD)) {
    raise_streak = 0;
    t3 = 2.0 * pivtol;
    t6 = lux_dopt6;
  } else {
    // A clean factor at the defaults takes one step off the next period, down to 1.
    if (raise_period >= 2) {
      --raise_period;
      raise_streak = 0;
    }
    return false;
  }
  t3 = std::min(std::max(t3, pivtol), 1.0);
  t6 = std::min(std::max(t6, lux_dopt6), 1.0);
  if (lux_putiparam(lu, 4, 1)) throw sim_res_error<SIM_RES_INTERNAL>(sys, "factor", __LINE__);
  option(3, t3);
  option(6, std::max(t6, t3));
  // The current period uses the old length and the next detection gets one more, unless clean
  // factors shorten it in between.
  raise_countdown = raise_period;
  ++raise_period;
  return true;
}

template <class R>
double simfactor<R>::rounding_floor(const std::vector<double> &values)
{
  double big = 0.0;
  for (double v : values) big = std::max(big, std::fabs(v));
  // The sweep over the values is charged as one unit per entry, so it shows in the work counter.
  work += static_cast<int64_t>(values.size());
  return sim_rounding_floor(big);
}

template <class R>
bool simfactor<R>::below_rounding(const std::vector<double> &values)
{
  const double floor = rounding_floor(values);
  // With the tolerance at or above the floor there is nothing to check. A double factor's 1e-10 is
  // passed once the largest entry exceeds about 2.8e4, the double-double 1e-20 already from about
  // 2.8e-6.
  if (!(floor > lux_getdparam(lu, 2))) return false;
  V pivot{};
  if (lux_getminpivot(lu, &pivot)) throw sim_res_error<SIM_RES_INTERNAL>(sys, "factor", __LINE__);
  return std::fabs(tov(*reinterpret_cast<const R *>(&pivot))) < floor;
}

// Factors in up to three steps: attempts under the threshold control, one more attempt with a
// higher absolute tolerance if a pivot is mere rounding, and the repair if the basis is then rank
// deficient. Any code left after that is thrown, with the work already charged.
template <class R>
void simfactor<R>::factor(const lopro &lp, int32_t *head, std::vector<int32_t> *dropped)
{
  nupdates = 0;
  drop_spike();
  if (m == 0) return;
  // The columns are gathered once; a badly scaled factor is made again from
  // them with the raised thresholds.
  cache.refresh(lp, head);
  const simfactor_cache::buffer &cols = cache.now();
  // w is the work of the latest attempt, total that of all of them. The two are kept apart because
  // the speed rule shall see the cost of one factorization, not of the repeats.
  int64_t w = 0, total = 0;
  int32_t r = LUX_OK;
  do {
    w = 0;
    r = load_columns(cols.length.data(), cols.rows, cols.values, w);
    total += w;
  } while ((r == LUX_OK || r == LUX_RANKDEF) && raise_thresholds(r == LUX_OK));
  if (r == LUX_OK && below_rounding(cols.values)) {
    // Made again with the absolute tolerance at the rounding of the
    // columns, so that the rank deficiency shows and is repaired below.
    const double abstol = lux_getdparam(lu, 2);
    if (lux_putdparam(lu, 2, rounding_floor(cols.values)))
      throw sim_res_error<SIM_RES_INTERNAL>(sys, "factor", __LINE__);
    w = 0;
    r = load_columns(cols.length.data(), cols.rows, cols.values, w);
    total += w;
    if (lux_putdparam(lu, 2, abstol))
      throw sim_res_error<SIM_RES_INTERNAL>(sys, "factor", __LINE__);
  }
  // Charges the earlier attempts; the last one's w is handed on to the repair and charged after
  // it.
  work += total - w;
  if (r == LUX_RANKDEF) {
    const std::vector<R> pivots(m, R(1.0));
    int32_t count = 0;
    std::vector<int32_t> prow(m), pcol(m);
    r = lux_repairsingular(lu, reinterpret_cast<const V *>(pivots.data()), &count, prow.data(),
                           pcol.data(), &w);
    for (int32_t k = 0; !r && k < count; ++k) {
      // The old column must be saved before its position is overwritten. Example: with lp.n = 100,
      // an unpivoted position 3 paired with row 5 gives head[3] = 105. The cache still lists the
      // old column there, so the next refresh sees a difference and gathers the logical.
      if (dropped) dropped->push_back(head[pcol[k]]);
      head[pcol[k]] = lp.n + prow[k];
    }
  }
  work += w;
  if (r) throw simfactor_error{r};
  fresh_speed(w);
}

// A single attempt with the options in force: neither the threshold control nor the rounding check
// runs, and a failure is returned instead of thrown.
template <class R>
int32_t simfactor<R>::factor_only(const lopro &lp, const int32_t *head)
{
  nupdates = 0;
  drop_spike();
  if (m == 0) return LUX_OK;
  int64_t w = 0;
  const int32_t r = load_cached(lp, head, w);
  work += w;
  fresh_speed(w);
  return r;
}

template <class R>
int32_t simfactor<R>::recompute_strict(const lopro &lp, const int32_t *head)
{
  nupdates = 0;
  drop_spike();
  if (m == 0) return SIM_TRM_OK;
  // The options of the threshold control, put back on every way out.
  struct restore_options {
    luxt<V> *lu;
    int32_t iopt4;
    double dopt3, dopt2;
    ~restore_options()
    {
      lux_putiparam(lu, 4, iopt4);
      lux_putdparam(lu, 3, dopt3);
      lux_putdparam(lu, 2, dopt2);
    }
  } guard{lu, lux_getiparam(lu, 4), lux_getdparam(lu, 3), lux_getdparam(lu, 2)};
  // The guard has saved the options in force, which may be raised ones, not the defaults of
  // create(); it puts them back by its destructor, so also when a call below throws.
  lux_putiparam(lu, 4, 1);
  lux_putdparam(lu, 3, 1.0);
  lux_putdparam(lu, 2, 0.01);
  int64_t w = 0;
  // One position without a column sends the basis through load_direct, so the cache keeps its last
  // complete basis for later refreshes to copy from.
  const bool complete = std::find(head, head + m, -1) == head + m;
  const int32_t r = complete ? load_cached(lp, head, w) : load_direct(lp, head, w);
  work += w;
  fresh_speed(w);
  return sim_factor_trmcode(r, sys, "factor_lux", __LINE__);
}

// Expects w to be in the work counter already, since the iteration mark is set to its present
// value. The streak needs no reset: the first mean afterwards lies below HUGE_MEAN and sets it to
// 0.
template <class R>
void simfactor<R>::fresh_speed(int64_t w)
{
  speed.ticks_at_fresh_factor = speed.ticks_since_refactor = w;
  speed.iter_since_refactor = 0;
  speed.best_tickmean = speed_rule::HUGE_MEAN;
  speed.work_at_iter = work;
}

// Example: a factorization of 1000 units, then iterations of 100, 150, 700, 700, 700. The first
// sets the base of 100, so the excesses are 0, 50, 600, 600, 600 and the means 1000, 525, 550,
// 562.5, 570. The last three exceed 1.03·525 = 540.75, and the third of them returns true.
template <class R>
bool simfactor<R>::refactor_pays()
{
  speed_rule &s = speed;
  const int64_t since_iter = work - s.work_at_iter;
  s.work_at_iter = work;
  if (s.iter_since_refactor == 0) s.ticks_at_fresh_iter = since_iter;
  // After an update this holds while the L part is still empty. The rule then starts over from the
  // factorization's own work, and the base keeps the dearest iteration met so far.
  if (is_fresh()) {
    s.ticks_at_fresh_iter = std::max(s.ticks_at_fresh_iter, since_iter);
    s.iter_since_refactor = 0;
    s.ticks_since_refactor = s.ticks_at_fresh_factor;
    s.best_tickmean = speed_rule::HUGE_MEAN;
    return false;
  }
  // An iteration cheaper than the base counts as 0 and does not lower the sum.
  s.ticks_since_refactor += std::max<int64_t>(since_iter - s.ticks_at_fresh_iter, 0);
  ++s.iter_since_refactor;
  const double mean =
      static_cast<double>(s.ticks_since_refactor) / static_cast<double>(s.iter_since_refactor);
  bool pays = false;
  // A mean between the best and 3 % above it changes nothing: it neither counts nor ends the
  // streak.
  if (s.best_tickmean > mean) {
    s.best_tickmean = mean;
    s.streak = 0;
  } else if (mean > 1.03 * s.best_tickmean) {
    pays = s.streak >= 2;
    ++s.streak;
  }
  return pays;
}

template <class R>
int32_t simfactor<R>::repair_singular(const lopro &lp, int32_t *count, int32_t *positions,
                                      int32_t *slacks)
{
  *count = 0;
  if (m == 0) return SIM_TRM_OK;
  // Every logical is +e_i: its coefficient is 1.
  const std::vector<R> pivots(m, R(1.0));
  int64_t w = 0;
  const int32_t r = lux_repairsingular(lu, reinterpret_cast<const V *>(pivots.data()), count,
                                       slacks, positions, &w);
  work += w;
  // Lux reports row numbers; adding lp.n turns them into the column indices of the logicals. On a
  // failure they are left unconverted.
  for (int32_t k = 0; !r && k < *count; ++k) slacks[k] += lp.n;
  return sim_factor_trmcode(r, sys, "factor_lux", __LINE__);
}

template <class R>
bool simfactor<R>::is_fresh() const
{
  if (m == 0) return true;
  int32_t updates = 0;
  if (lux_getnumupdates(lu, &updates))
    throw sim_res_error<SIM_RES_INTERNAL>(sys, "factor", __LINE__);
  return updates == 0 || lux_lisempty(lu);
}

// Both directions run two stages with mid between them and write the result over x. An ftran
// leaves urow alone and a btran leaves the spike alone, so the two vectors update() needs can be
// made in either order.
template <class R>
void simfactor<R>::solve(int32_t flag, R *x, bool keep, const int32_t *list, int32_t nlist)
{
  nres = 0;
  // A factorization that failed (out of space) left nothing to solve with:
  // the caller's no-factor code, not the solves' own state check.
  if (!lu || lu->state != LUX_FACTORED) throw simfactor_error{LUX_BADSTATE};
  // The list is copied because it is read again after the second stage has filled xlist; a caller
  // may therefore pass the result() of the previous solve.
  rhslist.clear();
  if (list) {
    rhslist.assign(list, list + nlist);
  } else {
    for (int32_t i = 0; i < m; ++i)
      if (x[i] != R(0.0)) rhslist.push_back(i);
  }
  const double tol = simfactor_solve_drop<R>();
  const auto nb = static_cast<int32_t>(rhslist.size());
  int32_t nmid = 0, nx = 0;
  int64_t w1 = 0, w2 = 0;
  V *xv = reinterpret_cast<V *>(x);
  V *mv = reinterpret_cast<V *>(mid.data());
  // Holds nmid by reference, so it clears whatever the first stage listed, also on a throw.
  // Setting nmid to 0 after a swap below tells it that mid is already zero.
  simfactor_clearguard<R> guard{mid, midlist, nmid};
  // B = L·R⁻¹·U: forwards L and the etas, then U; transposed the reverse.
  int32_t r = flag == 1 ? lux_lsolve(lu, 1, tol, nb, xv, rhslist.data(), &nmid, mv, midlist.data(),
                                     iwork.size(), iwork.data(), acc.size(), acc.data(), &w1)
                        : lux_usolve(lu, 0, tol, nb, xv, rhslist.data(), &nmid, mv, midlist.data(),
                                     iwork.size(), iwork.data(), acc.size(), acc.data(), &w1);
  if (r) throw simfactor_error{r};
  // Bᵀx = e_k: the first stage solved Uᵀy = e_k, the vector a replacement
  // at position k needs; it is kept for that. An ftran with keep keeps its
  // first stage, the spike. Either is taken over from the intermediate
  // once the second stage has read it, by exchanging the two arrays (the
  // kept one's old entries cleared first, so that the intermediate comes
  // back all zero) rather than by copying.
  bool saveu = false;
  if (flag != 1) {
    for (int32_t i : ulist) urow[i] = 0.0;
    ulist.clear();
    upos = -1;
    // Must be read before x is cleared below. The entry has to be exactly 1: a multiple such as
    // 2·e_k would give a scaled row, which update() could not use.
    saveu = nb == 1 && x[rhslist[0]] == R(1.0);
  }
  // The result is scattered into the same x, so the right-hand side has to go first, or its
  // entries would stand between those of the solution.
  for (int32_t i : rhslist) x[i] = 0.0;
  if (keep) {
    for (int32_t i : spikelist) spike[i] = 0.0;
    spikelist.clear();
    havespike = false;
  }
  r = flag == 1 ? lux_usolve(lu, 1, tol, nmid, mv, midlist.data(), &nx, xv, xlist.data(),
                             iwork.size(), iwork.data(), acc.size(), acc.data(), &w2)
                : lux_lsolve(lu, 0, tol, nmid, mv, midlist.data(), &nx, xv, xlist.data(),
                             iwork.size(), iwork.data(), acc.size(), acc.data(), &w2);
  if (r) throw simfactor_error{r};
  if (saveu) {
    upos = rhslist[0];
    ulist.assign(midlist.begin(), midlist.begin() + nmid);
    mid.swap(urow);
    nmid = 0;
  } else if (keep) {
    spikelist.assign(midlist.begin(), midlist.begin() + nmid);
    mid.swap(spike);
    nmid = 0;
    havespike = true;
  }
  // Set at the end, so a solve that throws leaves an empty result list.
  nres = nx;
  work += w1 + w2;
}

template <class R>
void simfactor<R>::ftran(R *x, bool keep)
{
  if (m > 0) solve(1, x, keep);
}

template <class R>
void simfactor<R>::ftran(R *x, const int32_t *list, int32_t nb, bool keep)
{
  if (m > 0) solve(1, x, keep, list, nb);
}

template <class R>
void simfactor<R>::btran(R *x)
{
  if (m > 0) solve(0, x, false);
}

template <class R>
void simfactor<R>::btran(R *x, const int32_t *list, int32_t nb)
{
  if (m > 0) solve(0, x, false, list, nb);
}

// Works in a buffer of its own and touches neither the kept vectors nor the result list. line is
// the caller's line, used when an error is reported.
template <class R>
int32_t simfactor<R>::solve_dense(int32_t flag, int32_t n, const R *in, R *out, long long line)
{
  if (n == 0 && m == 0) return SIM_TRM_OK;
  if (n != lux_getdim(lu)) throw sim_res_error<SIM_RES_INTERNAL>(sys, "factor", line);
  std::vector<unsigned char> buf(static_cast<size_t>(lux_solvedenseworksize(lu)));
  int64_t w = 0;
  const int32_t r = lux_solvedense(lu, flag, reinterpret_cast<const V *>(in),
                                   reinterpret_cast<V *>(out), buf.size(), buf.data(), &w);
  work += w;
  return sim_factor_trmcode(r, sys, "factor_lux", line);
}

// Like solve(), but the intermediate stays in wk and failures come back as termination codes. The
// kept spike and row of U⁻¹ are not touched, so such solves may stand between the keeping solves
// and update().
template <class R>
int32_t simfactor<R>::solve_via(int32_t flag, R *x, const int32_t *list, int32_t nb,
                                simfactor_work<R> &wk, long long line)
{
  // The old intermediate is cleared by its list, or by a full sweep when it fills more than an
  // eighth of the vector: of 1000 entries, 125 listed ones are cleared singly, 126 by the sweep.
  nres = 0;
  // The intermediate of the last solve through the object goes first.
  if (static_cast<int64_t>(8) * wk.count > static_cast<int64_t>(wk.vec.size()))
    std::fill(wk.vec.begin(), wk.vec.end(), R(0.0));
  else
    for (int32_t k = 0; k < wk.count; ++k) wk.vec[wk.list[k]] = 0.0;
  wk.count = 0;
  if (m == 0) return SIM_TRM_OK;
  const double tol = simfactor_solve_drop<R>();
  V *xv = reinterpret_cast<V *>(x);
  V *mv = reinterpret_cast<V *>(wk.vec.data());
  int64_t w1 = 0, w2 = 0;
  int32_t r = flag == 1 ? lux_lsolve(lu, 1, tol, nb, xv, list, &wk.count, mv, wk.list.data(),
                                     iwork.size(), iwork.data(), acc.size(), acc.data(), &w1)
                        : lux_usolve(lu, 0, tol, nb, xv, list, &wk.count, mv, wk.list.data(),
                                     iwork.size(), iwork.data(), acc.size(), acc.data(), &w1);
  if (!r) {
    // x is emptied after the first stage has read it and before the second writes its result
    // there; after a failed first stage it is left as it was.
    for (int32_t k = 0; k < nb; ++k) x[list[k]] = 0.0;
    r = flag == 1 ? lux_usolve(lu, 1, tol, wk.count, mv, wk.list.data(), &nres, xv, xlist.data(),
                               iwork.size(), iwork.data(), acc.size(), acc.data(), &w2)
                  : lux_lsolve(lu, 0, tol, wk.count, mv, wk.list.data(), &nres, xv, xlist.data(),
                               iwork.size(), iwork.data(), acc.size(), acc.data(), &w2);
  }
  work += w1 + w2;
  return sim_factor_trmcode(r, sys, "factor", line);
}

template <class R>
int32_t simfactor<R>::ftran_via(R *x, const int32_t *list, int32_t nb, simfactor_work<R> &wk)
{
  return solve_via(1, x, list, nb, wk, __LINE__);
}

template <class R>
int32_t simfactor<R>::btran_via(R *y, const int32_t *list, int32_t nb, simfactor_work<R> &wk)
{
  return solve_via(0, y, list, nb, wk, __LINE__);
}

template <class R>
int32_t simfactor<R>::ftran_partial(const R *b, const int32_t *list, int32_t nb, int32_t nwant,
                                    const int32_t *want, int32_t *nx, R *x, int32_t *xidx,
                                    simfactor_work<R> *wk)
{
  *nx = 0;
  if (m == 0) return SIM_TRM_OK;
  // Stands in when the caller wants no intermediate; it lives to the end of the function, as wk
  // points to it.
  simfactor_work<R> own;
  if (!wk) {
    own.init(m);
    wk = &own;
  }
  std::fill(wk->vec.begin(), wk->vec.end(), R(0.0));
  wk->count = 0;
  const double tol = simfactor_solve_drop<R>();
  std::vector<unsigned char> order(static_cast<size_t>(lux_partialworksize(lu)));
  std::vector<unsigned char> marks(static_cast<size_t>((sizeof(V) + 4) * m + 64), 0);
  int64_t w1 = 0, w2 = 0;
  V *mv = reinterpret_cast<V *>(wk->vec.data());
  // The first stage is a full one; the saving lies in the U stage, which gets the wanted
  // positions. The result is listed in xidx, so result() still belongs to the solve before.
  int32_t r = lux_lsolve(lu, 1, tol, nb, reinterpret_cast<const V *>(b), list, &wk->count, mv,
                         wk->list.data(), iwork.size(), iwork.data(), acc.size(), acc.data(), &w1);
  if (!r)
    r = lux_usolvepartial(lu, 1, tol, wk->count, mv, wk->list.data(), nwant, want, nx,
                          reinterpret_cast<V *>(x), xidx, order.size(), order.data(), marks.size(),
                          marks.data(), &w2);
  work += w1 + w2;
  return sim_factor_trmcode(r, sys, "factor_lux", __LINE__);
}

template <class R>
int32_t simfactor<R>::ftran_dense(int32_t n, const R *b, R *x)
{
  return solve_dense(1, n, b, x, __LINE__);
}

template <class R>
int32_t simfactor<R>::btran_dense(int32_t n, const R *c, R *y)
{
  return solve_dense(0, n, c, y, __LINE__);
}

// Needs a spike from an ftran with keep, and uses the row of U⁻¹ from a btran of e_r if that was
// the last one. The usual order of an iteration, btran of the leaving row, then ftran of the
// entering column, thus saves a solve here.
template <class R>
bool simfactor<R>::update(int32_t r)
{
  update_trm = SIM_TRM_OK;
  if (m == 0) return true;
  if (!havespike) {
    update_trm = SIM_TRM_NOFACTOR;
    return false;
  }
  // The spike is spent from here on whatever happens: after a refusal a second update() returns
  // SIM_TRM_NOFACTOR until a new column is kept.
  havespike = false;
  // y solves Uᵀy = e_r: the row of U⁻¹ that the replacement eliminates,
  // kept by the last btran of e_r, else solved here.
  int64_t w1 = 0;
  if (upos != r) {
    for (int32_t i : ulist) urow[i] = 0.0;
    int32_t ny = 0;
    unit[r] = 1.0;
    const int32_t res =
        lux_usolve(lu, 0, simfactor_solve_drop<R>(), 1, reinterpret_cast<const V *>(unit.data()),
                   &r, &ny, reinterpret_cast<V *>(urow.data()), midlist.data(), iwork.size(),
                   iwork.data(), acc.size(), acc.data(), &w1);
    // Undone before the code is looked at, so that unit is all zero again also when the error is
    // thrown.
    unit[r] = 0.0;
    if (res) throw simfactor_error{res};
    // The list is what replace_column clears urow by, so it must match the new entries. upos may
    // stay as it is, since replace_column sets it to −1.
    ulist.assign(midlist.begin(), midlist.begin() + ny);
  }
  work += w1;
  update_trm = replace_column(r);
  if (update_trm != SIM_TRM_OK) return false;
  ++nupdates;
  return true;
}

template <class R>
int32_t simfactor<R>::replace_column(int32_t r)
{
  int64_t w = 0;
  const int32_t res = lux_replacecol(lu, r, static_cast<int32_t>(ulist.size()),
                                     reinterpret_cast<const V *>(urow.data()), ulist.data(),
                                     static_cast<int32_t>(spikelist.size()),
                                     reinterpret_cast<const V *>(spike.data()), spikelist.data(), 0,
                                     iwork.data(), vwork.size(), vwork.data(), &w);
  // Cleared whether or not lux took the column: a replacement changes U, so the row fits it no
  // longer, and a refusal leads to a new factorization.
  for (int32_t i : ulist) urow[i] = 0.0;
  ulist.clear();
  upos = -1;
  for (int32_t i : spikelist) spike[i] = 0.0;
  spikelist.clear();
  work += w;
  // A full update file is no numerical failure, so it gets its own code before the general
  // translation.
  if (res == LUX_SPACE) return SIM_TRM_RECOMPUTE;
  return sim_factor_trmcode(res, sys, "factor_lux", __LINE__);
}

template <class R>
void simfactor_create(simfactor<R> &fac, sysenvt *sys, int32_t capacity, int64_t alive_ticks)
{
  fac.create(sys, capacity);
  lux_putdparam(fac.lu, 10, static_cast<double>(alive_ticks));
}

template <class R>
void simfactor_release(simfactor<R> &fac) noexcept
{
  if (fac.lu) lux_free(&fac.lu);
  // A null pointer keeps the destructor and a second release from freeing again. With m at 0 the
  // solves return early without touching the emptied buffers. The work counter is left as it
  // stands.
  fac.lu = nullptr;
  fac.m = 0;
  fac.nupdates = 0;
  fac.cache = simfactor_cache{};
  fac.vwork_size = fac.iwork_size = 0;
  sim_release_vector(fac.iwork);
  sim_release_vector(fac.acc);
  sim_release_vector(fac.vwork);
  sim_release_vector(fac.mid);
  sim_release_vector(fac.unit);
  sim_release_vector(fac.midlist);
  sim_release_vector(fac.xlist);
  sim_release_vector(fac.rhslist);
  sim_release_vector(fac.spike);
  sim_release_vector(fac.spikelist);
  sim_release_vector(fac.urow);
  sim_release_vector(fac.ulist);
  fac.nres = 0;
  fac.havespike = false;
  fac.upos = -1;
}

namespace {

// One stage solve through a column storage (kind LUX_LCOL or LUX_UCOL).
template <class R>
int32_t stage_solve(simfactor<R> &fac, bool lpart, int32_t flag, double tol, int32_t *nb, R *b,
                    int32_t *bidx, int32_t *nx, R *x, int32_t *xidx, int64_t *ticks, long long line)
{
  using V = typename simfactor<R>::V;
  *nx = 0;
  if (fac.m == 0) {
    *nb = 0;
    return SIM_TRM_OK;
  }
  // A lux object holds an empty factorization from its creation on: a
  // factor counts once it is of the factor's own dimension.
  if (!fac.lu || !lux_isfactored(fac.lu) || lux_getdim(fac.lu) != fac.m) {
    // The promise that b comes back all zero with *nb 0 holds on this way out too, so a caller can
    // reuse its vector without looking at the code.
    for (int32_t k = 0; k < *nb; ++k) b[bidx[k]] = 0.0;
    *nb = 0;
    return SIM_TRM_NOFACTOR;
  }
  int64_t w = 0;
  auto solve = lpart ? lux_lsolvecol<V> : lux_usolvecol<V>;
  const int32_t r =
      solve(fac.lu, flag, tol, nb, reinterpret_cast<V *>(b), bidx, nx, reinterpret_cast<V *>(x),
            xidx, fac.iwork.size(), fac.iwork.data(), fac.acc.size(), fac.acc.data(), &w);
  fac.work += w;
  // Added to, not set, so that a caller can sum several stages in one counter.
  if (ticks) *ticks += w;
  return sim_factor_trmcode(r, fac.sys, "factor", line);
}

}  // namespace

template <class R>
int32_t simfactor_lstage(simfactor<R> &fac, int32_t flag, double tol, int32_t *nb, R *b,
                         int32_t *bidx, int32_t *nx, R *x, int32_t *xidx, int64_t *ticks)
{
  return stage_solve(fac, true, flag, tol, nb, b, bidx, nx, x, xidx, ticks, __LINE__);
}

template <class R>
int32_t simfactor_ustage(simfactor<R> &fac, int32_t flag, double tol, int32_t *nb, R *b,
                         int32_t *bidx, int32_t *nx, R *x, int32_t *xidx, int64_t *ticks)
{
  return stage_solve(fac, false, flag, tol, nb, b, bidx, nx, x, xidx, ticks, __LINE__);
}

// The first stage consumes b before the second writes x, which is what allows both to be the same
// array. *nx is 0 from the start, so a failure in the L stage reports an empty result.
template <class R>
int32_t simfactor_ftran(simfactor<R> &fac, double tol, int32_t *nb, R *b, int32_t *bidx,
                        int32_t *nx, R *x, int32_t *xidx, int64_t *ticks)
{
  *nx = 0;
  int32_t nmid = 0;
  // The intermediate is consumed by the second stage; when that does not
  // run, it is cleared here so that the work vector stays all zero.
  simfactor_clearguard<R> guard{fac.mid, fac.midlist, nmid};
  int32_t code =
      simfactor_lstage(fac, 1, tol, nb, b, bidx, &nmid, fac.mid.data(), fac.midlist.data(), ticks);
  if (code == SIM_TRM_OK)
    code = simfactor_ustage(fac, 1, tol, &nmid, fac.mid.data(), fac.midlist.data(), nx, x, xidx,
                            ticks);
  return code;
}

// The member bodies stand in this source file, so other sources link against these two number
// types; a further type needs its own line here and in the macros below.
template struct simfactor<R64>;
template struct simfactor<R128>;
// Instantiating the struct does not cover the free function templates, which are therefore listed
// one by one.
#define SIMFACTOR_SETUP_INSTANCE(R)                                               \
  template void simfactor_create<R>(simfactor<R> &, sysenvt *, int32_t, int64_t); \
  template void simfactor_release<R>(simfactor<R> &) noexcept;
SIMFACTOR_SETUP_INSTANCE(R64)
SIMFACTOR_SETUP_INSTANCE(R128)
#define SIMFACTOR_STAGE_INSTANCE(R)                                                                \
  template int32_t simfactor_lstage<R>(simfactor<R> &, int32_t, double, int32_t *, R *, int32_t *, \
                                       int32_t *, R *, int32_t *, int64_t *);                      \
  template int32_t simfactor_ustage<R>(simfactor<R> &, int32_t, double, int32_t *, R *, int32_t *, \
                                       int32_t *, R *, int32_t *, int64_t *);                      \
  template int32_t simfactor_ftran<R>(simfactor<R> &, double, int32_t *, R *, int32_t *,           \
                                      int32_t *, R *, int32_t *, int64_t *);
SIMFACTOR_STAGE_INSTANCE(R64)
SIMFACTOR_STAGE_INSTANCE(R128)
