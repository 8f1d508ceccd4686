// The long-step dual ratio test with bound flipping (see dsim_step.h).
#include "simng/dsim_step.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

#include "simng/simcodes.h"
#include "simng/simstate.h"

namespace {
constexpr double BIG = std::numeric_limits<double>::max();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr int32_t SMALL_RANGE = 24, NINTHER_RANGE = 128;
// Twice the unit roundoff: a bound on the relative error of one rounded
// operation on sums of positive terms, with room to spare.
constexpr double kRound = 2.3e-16;
}  // namespace

dsim_lazy_order::dsim_lazy_order(int32_t *list, int32_t n, const double *k, std::vector<int32_t> &r)
    : a(list), key(k), ranges(r)
{
  ranges.clear();
  if (n > 0) {
    const int32_t depth = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(n))) - 1;
    ranges.insert(ranges.end(), {0, n, depth});
  }
}

int32_t dsim_lazy_order::median3(int32_t i, int32_t j, int32_t k) const
{
  const double x = key[a[i]], y = key[a[j]], z = key[a[k]];
  if (x < y) return y < z ? j : (x < z ? k : i);
  return x < z ? i : (y < z ? k : j);
}

void dsim_lazy_order::insertion(int32_t lo, int32_t hi)
{
  for (int32_t i = lo + 1; i < hi; ++i) {
    const int32_t v = a[i];
    int32_t j = i;
    for (; j > lo && key[a[j - 1]] > key[v]; --j) a[j] = a[j - 1];
    a[j] = v;
  }
}

void dsim_lazy_order::heapsort(int32_t lo, int32_t hi)
{
  int32_t *h = a + lo;
  const int32_t n = hi - lo;
  auto sift = [&](int32_t i, int32_t size) {
    for (;;) {
      int32_t c = 2 * i + 1;
      if (c >= size) return;
      if (c + 1 < size && key[h[c + 1]] > key[h[c]]) ++c;
      if (!(key[h[c]] > key[h[i]])) return;
      std::swap(h[c], h[i]);
      i = c;
    }
  };
  for (int32_t i = n / 2 - 1; i >= 0; --i) sift(i, n);
  for (int32_t end = n - 1; end > 0; --end) {
    std::swap(h[0], h[end]);
    sift(0, end);
  }
}

// Makes the entries from done on ready up to the end of the leftmost
// range, partitioning it (left part first) until that part is sorted.
void dsim_lazy_order::prepare()
{
  while (!ranges.empty()) {
    const int32_t depth = ranges.back();
    ranges.pop_back();
    const int32_t hi = ranges.back();
    ranges.pop_back();
    const int32_t lo = ranges.back();
    ranges.pop_back();
    const int32_t n = hi - lo;
    if (depth < 0) {
      ready = hi;
      return;
    }
    if (n < SMALL_RANGE) {
      insertion(lo, hi);
      ready = hi;
      return;
    }
    if (depth == 0) {
      heapsort(lo, hi);
      ready = hi;
      return;
    }
    int32_t p = 0;
    const int32_t mid = lo + n / 2, last = hi - 1;
    if (n > NINTHER_RANGE) {
      const int32_t e = n / 8;
      p = median3(median3(lo, lo + e, lo + 2 * e), median3(mid - e, mid, mid + e),
                  median3(last - 2 * e, last - e, last));
    } else {
      p = median3(lo, mid, last);
    }
    const double pk = key[a[p]];
    // Three-way partition: [lo, lt) below, [lt, gt) equal, [gt, hi) above.
    int32_t lt = lo, i = lo, gt = hi;
    while (i < gt) {
      const double k = key[a[i]];
      if (k < pk)
        std::swap(a[lt++], a[i++]);
      else if (k > pk)
        std::swap(a[i], a[--gt]);
      else
        ++i;
    }
    // An unbalanced split uses up one level of the depth allowance; the
    // block of equal keys (depth −1) needs no sorting.
    const bool unbalanced = std::min(lt - lo, hi - gt) < n / 8;
    const int32_t d = unbalanced ? depth - 1 : depth;
    if (gt < hi) ranges.insert(ranges.end(), {gt, hi, d});
    ranges.insert(ranges.end(), {lt, gt, -1});
    if (lo < lt) ranges.insert(ranges.end(), {lo, lt, d});
  }
}

int32_t dsim_lazy_order::next()
{
  if (done == ready) prepare();
  if (done == ready) return -1;
  return a[done++];
}

double dsim_step::pow100(double x)
{
  const double e = x * 6.643856189774724;
  const double t = std::trunc(e);
  const double f = e - t;
  const int64_t n = static_cast<int64_t>(std::clamp(t, -1023.0, 1024.0));
  // 2^n from the exponent bits (n = 1024 gives infinity, n = −1023 zero).
  const double two_n = std::bit_cast<double>(static_cast<uint64_t>(n + 1023) << 52);
  return (1.0 + f * (0.6931471805599453 + f * 0.2402265069591007)) * two_n;
}

void dsim_step::init(double budget_s)
{
  budget = budget_s;
  const int32_t nc = in.ncand;
  if (w.theta.size() < static_cast<size_t>(nc)) w.theta.resize(nc);
  if (w.drop.size() < static_cast<size_t>(nc)) w.drop.resize(nc);
  if (w.relaxed.size() < static_cast<size_t>(nc)) w.relaxed.resize(nc);
  if (w.kept.size() < static_cast<size_t>(nc)) w.kept.resize(nc);
  if (w.allflips.size() < static_cast<size_t>(nc)) w.allflips.resize(nc);
  w.fliplist.clear();
  flips = nullptr;
  // The leaving variable's own breakpoint (a basic status that names a
  // bound it may return to).
  const int32_t j = in.leaving;
  const uint8_t kj = j >= 0 ? in.colsta[j] : static_cast<uint8_t>(SIM_BS);
  self = kj != SIM_BS && ((in.direction == 1 && !sim_colsta_atupper(kj)) ||
                          (in.direction == 0 && !sim_colsta_atlower(kj)));
  if (self) {
    bound = std::min(in.direction == 1 ? in.leaving_s : -in.leaving_s, BIG);
    largest = 1.0;
  } else {
    bound = BIG;
    largest = 0.0;
  }
  self_theta = bound;
  smallest = bound;
  // The pass over a row that may hold most of the columns works on local
  // copies: the stores into the work arrays would otherwise make every
  // entry reload the inputs and the running bound.
  const int32_t *index = in.index;
  const double *pivot = in.pivot, *dj = in.dj, *lo = in.lo, *up = in.up;
  const uint8_t *colsta = in.colsta;
  const double tol_breakpoint = in.tol_breakpoint, tol_harris = in.tol_harris;
  double *theta_of = w.theta.data();
  int32_t *kept = w.kept.data(), *allflips = w.allflips.data();
  int32_t nk = 0, na = 0;
  double big = largest, u = bound, low = smallest;
  // The walk below reads the flip candidates by relaxed breakpoint only
  // until their drops use up the budget. Beside the list of every
  // candidate, a heap by relaxed breakpoint keeps just the smallest
  // candidates whose drops exceed the budget (with a margin above the
  // rounding of both sums); a candidate at or beyond the largest of them
  // never reaches the walk. The walk takes the heap unless two candidates
  // it meets, or one it meets and one the heap let go, share a relaxed
  // breakpoint: the order of ties is the full list's. On a pivot row of
  // 40000 candidates of which the walk reads 6, the full list's ordering
  // was a tenth of the dual loop's time.
  // The heap's entries carry their relaxed breakpoints; the comparisons
  // are those of a heap of positions ordered by w.relaxed, so that equal
  // breakpoints end in the same places.
  std::vector<dsim_flip_entry> &heap = w.heap;
  heap.clear();
  const auto later = [](const dsim_flip_entry &x, const dsim_flip_entry &y) {
    return x.relaxed < y.relaxed;
  };
  const double enough = budget * (1.0 + 1e-9);
  double cut = INF, held = 0.0, err = 0.0;
  bool tie = false;
  // One pass per kind of test, the statuses read only when the caller did
  // not leave out the entries that cannot break.
  const auto pass = [&](auto long_step, auto filtered) {
    constexpr bool budgeted = decltype(long_step)::value, breakable = decltype(filtered)::value;
    for (int32_t i = 0; i < nc; ++i) {
      const int32_t k = index[i];
      const double a = pivot[i], m = std::fabs(a);
      if (!(m > tol_breakpoint)) continue;
      if (!breakable && !may_break(colsta[k], a)) continue;
      big = std::max(big, m);
      const double theta = -dj[i] / a;
      // The relaxed breakpoint (a second division) only for the entries
      // that are kept.
      if constexpr (budgeted) {
        if (theta >= u) continue;
        theta_of[i] = theta;
        kept[nk++] = i;
        const double relaxed = theta + tol_harris / m;
        const bool boxed = lo[k] > -INF && up[k] < INF;
        const double drop = boxed ? (m + (m + 1.0) * 1e-9) * (up[k] - lo[k]) : INF;
        if (boxed && budget > drop) {
          w.drop[i] = drop;
          w.relaxed[i] = relaxed;
          allflips[na++] = i;
          if (!(relaxed < cut)) {
            tie |= !(relaxed > cut);
            continue;
          }
          heap.push_back({relaxed, i});
          std::push_heap(heap.begin(), heap.end(), later);
          held += drop;
          err += kRound * held;
          while (heap.size() > 1) {
            const double top = w.drop[heap.front().i];
            if (!((held - top) * (1.0 - kRound) - err > enough)) break;
            std::pop_heap(heap.begin(), heap.end(), later);
            tie |= !(heap.back().relaxed > heap.front().relaxed);
            heap.pop_back();
            held -= top;
            err += kRound * (held + top);
          }
          if (held * (1.0 - kRound) - err > enough) cut = heap.front().relaxed;
        } else {
          u = std::min(u, relaxed);
          low = std::min(low, theta);
        }
      } else if (theta <= u) {
        theta_of[i] = theta;
        kept[nk++] = i;
        u = std::min(u, theta + tol_harris / m);
        low = std::min(low, theta);
      }
    }
  };
  const bool flips_paid = budget > 0.0;
  if (flips_paid && in.breakable)
    pass(std::true_type{}, std::true_type{});
  else if (flips_paid)
    pass(std::true_type{}, std::false_type{});
  else if (in.breakable)
    pass(std::false_type{}, std::true_type{});
  else
    pass(std::false_type{}, std::false_type{});
  largest = big;
  bound = u;
  smallest = low;
  nkept = nk;
  nall = na;
  ticks += 12 * static_cast<int64_t>(in.nrow >= 0 ? in.nrow : nc);
  nflips = 0;
  const auto all = static_cast<int64_t>(na);
  if (all == 0) return;
  bool walked = false;
  if (!tie) {
    std::vector<int32_t> &list = w.fliplist;
    list.resize(heap.size());
    for (size_t k = 0; k < heap.size(); ++k) list[k] = heap[k].i;
    walked = walk(list.data(), static_cast<int32_t>(list.size()), true);
    flips = list.data();
  }
  if (!walked) {
    walk(allflips, na, false);
    flips = allflips;
  }
  ticks += 8 * all;
}

// The flips the budget pays for, by relaxed breakpoint: the walk stops at
// the first that would leave the budget negative or that lies beyond the
// bound; that one bounds the step. Watching, the walk gives up (false) on
// two equal relaxed breakpoints among those it reads and the one after
// the last.
bool dsim_step::walk(int32_t *list, int32_t n, bool watch)
{
  const double u = bound, low = smallest;
  nflips = 0;
  dsim_lazy_order order(list, n, w.relaxed.data(), w.ranges);
  double left = budget, prev = -INF;
  for (int32_t i = order.next(); i >= 0; i = order.next()) {
    if (watch && !(w.relaxed[i] > prev)) {
      bound = u;
      smallest = low;
      return false;
    }
    prev = w.relaxed[i];
    if (w.relaxed[i] >= bound || left - w.drop[i] < 0.0) {
      bound = std::min(bound, w.relaxed[i]);
      smallest = std::min(smallest, w.theta[i]);
      if (watch) {
        const int32_t j = order.next();
        if (j >= 0 && !(w.relaxed[j] > prev)) {
          bound = u;
          smallest = low;
          return false;
        }
      }
      break;
    }
    left -= w.drop[i];
    ++nflips;
  }
  return true;
}

int32_t dsim_step::select(const dsim_step_input &in, dsim_step_work &work, double slope,
                          uint64_t &rand, dsim_step_result &res, int64_t *ticks)
{
  dsim_step st(in, work);
  st.init(0.95 * slope - 0.01);
  res.entering = -1;
  res.flip_pos.clear();
  res.flip_neg.clear();
  int32_t e = -1, epos = -1;
  double g = 0.0, theta_e = 0.0;
  if (st.self && st.self_theta <= st.bound && st.self_theta < BIG) {
    e = in.leaving;
    g = in.direction == 1 ? -1.0 : 1.0;
    theta_e = st.self_theta;
  } else if (st.largest > in.tol_s_ray) {
    double best = -INF;
    const double scale = 1.0 / std::max(st.bound, 1e-7);
    // The entries that took a breakpoint, in row order.
    for (int32_t t = 0; t < st.nkept; ++t) {
      const int32_t i = work.kept[t];
      const double th = work.theta[i];
      if (!(th <= st.bound)) continue;
      const int32_t k = in.index[i];
      const double nk = in.norm ? in.norm[k] : 1.0;
      double score = pow100(std::max(th, 0.0) * scale) * std::fabs(in.pivot[i]) / nk;
      if (st.bound <= 0.0) score *= 1.0 + sim_xorshift_draw(rand) * 1e-14;
      if (score > best) {
        best = score;
        epos = i;
      }
    }
    st.ticks += 20 * static_cast<int64_t>(in.nrow >= 0 ? in.nrow : in.ncand);
    if (epos >= 0) {
      e = in.index[epos];
      g = in.pivot[epos];
      theta_e = work.theta[epos];
    }
  }
  if (ticks) *ticks += st.ticks;
  if (e < 0) return -1;
  // The flips that go with the step to θ_e: every kept candidate whose
  // relaxed breakpoint lies before it, then, while the budget lasts, those
  // close behind it with a pivot not much smaller than the entering one.
  const double mg = std::fabs(g);
  double left = 0.0;
  if (in.lo[e] > -INF && in.up[e] < INF)
    left = 0.5 * st.budget - 0.5 * (in.up[e] - in.lo[e]) * (mg + (1.0 + mg) * 1e-9);
  double used = 0.0;
  auto flip = [&](int32_t i) {
    (in.pivot[i] > 0.0 ? res.flip_pos : res.flip_neg).push_back(in.index[i]);
    left -= work.drop[i];
    used += work.drop[i];
  };
  int32_t k = 0;
  for (; k < st.nflips && work.relaxed[st.flips[k]] < theta_e; ++k)
    if (st.flips[k] != epos) flip(st.flips[k]);
  const double reach = theta_e + in.tol_harris / (0.01 * mg);
  for (; k < st.nflips && left > 0.0; ++k) {
    const int32_t i = st.flips[k];
    if (!(work.relaxed[i] < reach)) break;
    if (i != epos && work.theta[i] <= theta_e && std::fabs(in.pivot[i]) >= 0.01 * mg &&
        work.drop[i] <= left)
      flip(i);
  }
  res.entering = e;
  res.pivot = g;
  res.theta = theta_e;
  res.slope = slope - used;
  return e;
}
