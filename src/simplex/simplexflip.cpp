// The bisection over ratio thresholds behind both forms of the selection.
// A deliberate addition to the plain bisection: a sweep that accepts no
// candidate (the threshold lies below every remaining ratio) does not close
// an empty group but raises the threshold into the rejected set.
//
// Every sweep draws one score per accepted candidate, but only the sweep
// that closes a group uses them: the scores are drawn and compared when the
// group closes, and a sweep that only narrows the threshold advances the
// generator past its draws at once.
//
// Sweeps that accept the same group again are not run. When every member
// of the group lies within the next threshold, the sweep would pass the
// same candidates in the same order: its sums, its smallest ratio and its
// slope test are those of the sweep before, and its largest ratio and its
// run-out ratio are minima of the threshold with order statistics of the
// group. The thresholds of such sweeps follow from those statistics alone
// (with degenerate steps, ratios of zero draw the threshold down through
// about a thousand halvings); the skipped sweeps only advance the
// generator, one draw per member. The sweep that ends the search or
// changes the group runs as usual, so the result is that of the full
// bisection.
#include "simplex/simplexflip.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"

namespace {

// The number of sweeps the selection runs at most.
constexpr int32_t kMaxSweeps = 10000;

// Advances the generator of simplex_random by n draws. Its step is the affine
// map x -> (10278 x + 3) mod 32749, whose n-th power is composed by squaring
// once the state lies in [0, 32749) (the states the generator keeps).
void skip_draws(int32_t *state, int64_t n)
{
  constexpr int64_t p = 32749;
  for (; n > 0 && (*state < 0 || *state >= p); --n) simplex_random(state);
  if (n == 0) return;
  int64_t a = 1, c = 0;            // the map of the draws taken so far
  int64_t pa = 10278 % p, pc = 3;  // the map of 2^k draws
  for (; n > 0; n >>= 1) {
    if (n & 1) {
      a = (pa * a) % p;
      c = (pa * c + pc) % p;
    }
    pc = (pa * pc + pc) % p;
    pa = (pa * pa) % p;
  }
  *state = static_cast<int32_t>((a * *state + c) % p);
}

// The statistics of a group [first, last) in sweep order that fix the
// outcome of a sweep accepting it again at any threshold w: the largest
// acceptance value min(ratio, exact), the largest ratio, the smallest ratio
// of a member whose own slope exceeds sigma + b, and the largest ratio up to
// the member at which the running slope sum first exceeds sigma + b. Only
// for ratios that are neither NaN, negative nor -0, where every minimum and
// maximum of the sweep is one value whatever the order it is taken in.
struct groupstats {
  double accept = -DBL_MAX, rmax = 0.0, own = DBL_MAX, runout = DBL_MAX;
  bool hasown = false, hasrunout = false;
};

bool group_stats(const double *ratio, const double *exact, const double *slopes, int32_t first,
                 int32_t last, double sigma, double b, groupstats *st)
{
  double K = 0.0;
  for (int32_t i = first; i < last; ++i) {
    const double r = ratio[i];
    if (!(r >= 0.0) || std::signbit(r)) return false;
    st->accept = std::max(st->accept, std::min(r, exact[i]));
    st->rmax = std::max(st->rmax, r);
    if (slopes[i] > sigma + b) {
      st->own = std::min(st->own, r);
      st->hasown = true;
    }
    K += slopes[i];
    if (!st->hasrunout && K > sigma + b) {
      st->runout = st->rmax;
      st->hasrunout = true;
    }
  }
  return true;
}

// The number of sweeps from threshold *w on that accept the group
// [first, last) again and go on bisecting (at most limit), with *w moved to
// the threshold of the first sweep that must run: one that ends the search,
// or one that leaves members out. G is the group's smallest ratio.
int32_t repeated_sweeps(const double *ratio, const double *exact, const double *slopes,
                        int32_t first, int32_t last, double sigma, double b, double G,
                        int32_t limit, double *w)
{
  groupstats st;
  if (!(*w >= 0.0) || std::signbit(*w) ||
      !group_stats(ratio, exact, slopes, first, last, sigma, b, &st) || st.accept > *w)
    return 0;
  int32_t skipped = 0;
  for (double t = *w; skipped < limit;) {
    // The sweep at t: J, h and the next threshold as the sweep computes them.
    const double J = std::min(st.rmax, t);
    double h = DBL_MAX;
    if (st.hasown) h = std::min(h, std::min(st.own, t));
    if (st.hasrunout) h = std::min(h, std::min(st.runout, t));
    const double top = std::min(h, J);
    const double g = std::min(G, t);
    double next = 0.5 * (g + top);
    next = next == top ? g : std::min(std::max(g, top), std::max(std::min(g, top), next));
    if (t == g || next == t) break;
    ++skipped;
    t = next;
    *w = t;
    if (st.accept > t) break;
  }
  return skipped;
}

template <class Pivot>
void flipselect(simplexstatt *stat, int32_t count, double *ratio, double *exact, int32_t *index,
                double *slopes, double *slope, double b, double c, double lower, double start,
                double hard, const Pivot &pivot, double *maxpivot, double *step, int32_t *flipped,
                int32_t *ngroups, int32_t *gstart, int32_t *gend)
{
  auto swap = [&](int32_t i, int32_t k) {
    std::swap(ratio[i], ratio[k]);
    std::swap(exact[i], exact[k]);
    std::swap(index[i], index[k]);
    std::swap(slopes[i], slopes[k]);
  };
  double sigma = *slope;
  double w = std::max(lower, start);
  *maxpivot = 0.0;
  *flipped = 0;
  *ngroups = 0;
  *step = DBL_MAX;
  // Candidates beyond the hard bound are set apart behind the others.
  int32_t hi = count;
  for (int32_t k = 0; k < hi;)
    if (ratio[k] > hard)
      swap(k, --hi);
    else
      ++k;
  int32_t lo = 0;     // start of the unclassified range
  int32_t end = hi;   // end of the range the next sweep reads
  bool fresh = true;  // a new sweep over the rejected set (L and M anew)
  double L = DBL_MAX, M = 0.0;
  // The group [first, last) is closed with its chosen candidate at its
  // start. Its members draw their scores in the order the sweep accepted
  // them, which is their order in the group.
  auto close = [&](int32_t first, int32_t last) {
    int32_t chosen = first;
    double cpiv = 0.0, cscore = 0.0;
    for (int32_t i = first; i < last; ++i) {
      const double piv = std::fabs(pivot(index[i]));
      const double score = piv * (1.0 + simplex_random(&stat->seed) / 0.3);
      if (i == first || (cpiv < c && piv > cpiv) || (cpiv >= c && score > cscore)) {
        chosen = i;
        cpiv = piv;
        cscore = score;
      }
    }
    swap(first, chosen);
    gstart[*ngroups] = first;
    gend[*ngroups] = last;
    ++*ngroups;
    *maxpivot = std::max(*maxpivot, cpiv);
  };
  for (int32_t guard = 0; lo < hi && guard < kMaxSweeps; ++guard) {
    if (fresh) {
      L = DBL_MAX;
      M = 0.0;
    }
    int32_t acc = lo;
    double K = 0.0, G = DBL_MAX, J = 0.0, h = DBL_MAX;
    for (int32_t k = lo; k < end; ++k) {
      if (std::min(ratio[k], exact[k]) > w) {
        L = std::min(L, ratio[k]);
        M = std::max(M, ratio[k]);
        continue;
      }
      if (k != acc) swap(k, acc);
      const int32_t i = acc++;
      K += slopes[i];
      G = std::min(G, ratio[i]);
      J = std::max(J, std::min(ratio[i], w));
      if (slopes[i] > sigma + b) h = std::min(h, std::min(ratio[i], w));
      if (K > sigma + b) h = std::min(h, std::min(J, w));
    }
    const bool rejected = acc < hi;
    if (acc == lo) {
      // Nothing below the threshold: raise it into the rejected set.
      w = L < M ? std::min(M, std::max(L, 0.5 * (L + M))) : L;
      if (0.5 * (L + M) == M) w = L;
      end = hi;
      fresh = true;
      continue;
    }
    if (sigma - K > b) {
      close(lo, acc);
      *flipped += acc - lo;
      sigma -= K;
      if (!rejected) break;
      lo = acc;
      end = hi;
      const double mid = 0.5 * (L + M);
      w = mid == M ? L : std::min(M, std::max(L, mid));
      fresh = true;
      continue;
    }
    const double top = std::min(h, J);
    const double g = std::min(G, w);
    double neww = 0.5 * (g + top);
    neww = neww == top ? g : std::min(std::max(g, top), std::max(std::min(g, top), neww));
    if (w == g || neww == w) {
      close(lo, acc);
      *step = g;
      break;
    }
    // The group is not closed: its draws are only taken. A sweep that kept
    // its whole range may be followed by sweeps that accept the same group
    // again.
    const bool kept = acc == end;
    w = neww;
    end = acc;
    fresh = false;
    int32_t skipped = 0;
    if (kept && w > G)
      skipped =
          repeated_sweeps(ratio, exact, slopes, lo, acc, sigma, b, G, kMaxSweeps - 1 - guard, &w);
    skip_draws(&stat->seed, (1 + static_cast<int64_t>(skipped)) * (acc - lo));
    guard += skipped;
  }
  *slope = sigma;
}

}  // namespace

void simplex_flipselect(sysenvt *, simplexstatt *stat, int32_t m, int32_t, int32_t count,
                        double *ratio, double *exact, const double *rows, const double *cols,
                        int32_t *index, double *slopes, double *slope, double b, double c,
                        double lower, double, double hard, double *maxpivot, double *step,
                        int32_t *flipped, int32_t *ngroups, int32_t *gstart, int32_t *gend)
{
  const auto pivot = [rows, cols, m](int32_t k) { return k < m ? rows[k] : cols[k - m]; };
  flipselect(stat, count, ratio, exact, index, slopes, slope, b, c, lower, std::min(*step, 1e15),
             hard, pivot, maxpivot, step, flipped, ngroups, gstart, gend);
}

void simplex_flipselect_vec(sysenvt *, simplexstatt *stat, int32_t count, double *ratio,
                            double *exact, const double *entries, int32_t *index, double *slopes,
                            double *slope, double b, double c, double lower, double, double hard,
                            double *maxpivot, double *step, int32_t *flipped, int32_t *ngroups,
                            int32_t *gstart, int32_t *gend)
{
  const auto pivot = [entries](int32_t k) { return entries[k]; };
  flipselect(stat, count, ratio, exact, index, slopes, slope, b, c, lower, *step, hard, pivot,
             maxpivot, step, flipped, ngroups, gstart, gend);
}
