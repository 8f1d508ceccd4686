// The dual ratio test and the small steps around it (see the header).
#include "simplex/dsimplexratio.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/simplexflip.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// A true result tells the caller to loop over the index list, false to loop over the full range:
// with d = 100, a count of 20 uses the list and 40 does not. The two loops agree only if the list
// holds every nonzero.
bool walk_list(int32_t count, int32_t d) { return count != d && count < 0.3 * d; }

bool is_range_key(int32_t bk) { return bk == ZLM_BK_FX || bk == ZLM_BK_RA; }

// The pivot-size rule of the dual feasible phase: a pick p much smaller than
// the largest chosen pivot big is rejected.
bool pivot_passes(double p, double big)
{
  // A zero pick gets an infinite ratio and is rejected. With big = 1, p = 0.05 passes (ratio 20)
  // and p = 0.015 fails (about 67, above 50); a pick of 10 or more passes whatever big is.
  const double r = p > 0.0 ? big / p : DBL_MAX;
  return !((p < 1e-4 && r > 5.0) || (p < 0.001 && r > 10.0) || (p < 1.0 && r > 50.0) ||
           (p < 10.0 && r > 1000.0));
}

// Each call advances stat->seed, so adding, dropping or reordering calls changes every later
// random pick.
double score(simplexstatt *stat, double absa)
{
  return (10.0 * simplex_random(&stat->seed) + 0.5) * absa;
}

double bad_tau(const simplexstatt *stat)
{
  // The pivot size below which a candidate counts as weak: 0.1 with no bad events in the current
  // slot, then 10 after one and 30 after three.
  const int32_t bad = stat->badevents[stat->slot];
  return bad == 0 ? 0.1 : 10.0 * bad;
}

// The entry of a variable in the row: -rho(i) for a logical, alpha(j).
double entry_of(int32_t m, int32_t k, const double *rho, const double *alpha)
{
  // Logicals are numbered 0 to m-1 and structurals from m on, so with m = 3, k = 4 reads alpha[1].
  // The value m+n stands for no variable and must not be passed here.
  return k < m ? -rho[k] : alpha[k - m];
}

// One nonbasic variable of the row (k, its key, status, bounds, reduced cost
// d and entry a; logical: the pivot test is strict) in the dual feasible
// phase: the candidate rules, the flip rules and the two best candidates.
void feasible_candidate(simplexstatt *stat, int32_t n, dsimplexminratiot *mr, int32_t k, int32_t bk,
                        int32_t sk, double lo, double up, double d, double a, bool logical)
{
  const double p = mr->p, absa = std::fabs(a);
  const bool big = logical ? absa > p : absa >= p;
  if (!big) return;
  double h, e;
  bool increasing;
  // A superbasic item appears in both branches because the sign of its entry alone decides the
  // side that blocks.
  if ((sk == ZLM_SK_SUPBAS || sk == ZLM_SK_LOW) && a >= p) {
    // h is the ratio with the reduced cost relaxed by delta, and e below is the exact one. For d =
    // 0.02, delta = 0.001 and a = 0.5 they are 0.042 and 0.04.
    h = (d + mr->delta) / a;
    increasing = true;
  } else if ((sk == ZLM_SK_UPR || sk == ZLM_SK_SUPBAS) && a <= -p) {
    h = (d - mr->delta) / a;
    increasing = false;
  } else {
    return;
  }
  // A reduced cost already beyond delta on the wrong side would ask for a negative step, so both
  // ratios become zero.
  if (h < 0.0)
    h = e = 0.0;
  else
    e = std::max(d / a, 0.0);
  // Beyond the smallest relaxed front ratio a candidate cannot block. The 1e-18 floor keeps ties
  // at zero when y has dropped to zero.
  if (e > std::max(mr->y, 1e-18)) return;
  const double slopelimit = std::max(10.0 * mr->theta0, 1e-5);
  // Only a variable that also has a finite bound on the opposite side can jump there instead of
  // blocking.
  const bool farside = increasing ? (bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA)
                                  : (bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA);
  // Once the slopes collected from short steps cover dx, a candidate with a longer ratio is no
  // longer taken as a flip and goes to the front list.
  const bool flip = mr->allowflips && !mr->tiny && farside && sk != ZLM_SK_SUPBAS &&
                    !(mr->dx < mr->tolx + mr->slopesum && h > slopelimit);
  if (flip) {
    // Both lists share the same arrays: blocking candidates fill them from 0 upward, flip
    // candidates from n-1 downward. Only n of the m+n variables are nonbasic and each is stored at
    // most once, so the lists cannot meet.
    const int32_t at = n - 1 - mr->nback++;
    // Passing this breakpoint lowers the remaining slope by the bound range times the entry: range
    // 4 and entry 0.5 give 2.
    const double slope = (up - lo) * absa;
    mr->index[at] = k;
    mr->harris[at] = h;
    mr->exact[at] = e;
    mr->slope[at] = slope;
    mr->x = std::min(mr->x, h);
    mr->w = std::max(mr->w, h);
    if (h <= slopelimit) mr->slopesum += slope;
    // A nearly zero step whose slope alone uses up dx ends the collection of flips. Capping y by x
    // makes the flip candidates found so far limit the step like blocking ones.
    if (e < 1e-7 && slope > mr->dx - mr->t) {
      mr->tiny = 1;
      mr->y = std::min(mr->y, mr->x);
    }
  } else {
    const int32_t at = mr->nfront++;
    mr->index[at] = k;
    mr->harris[at] = h;
    mr->exact[at] = e;
    mr->slope[at] = 0.0;
    // Must come before y is lowered, or the test could never see a new minimum.
    if (h < mr->y) mr->harrismin = k;
    mr->y = std::min(mr->y, h);
  }
  // The running best and second must have exact ratios within the smallest relaxed ratio of both
  // lists. As beta can fall with each candidate, an earlier entry may go stale, which the beste
  // and seconde tests catch.
  const double beta = std::min(mr->x, mr->y);
  if (e > beta) return;
  const double tau = bad_tau(stat);
  const double s = score(stat, absa);
  const bool hasbest = mr->best >= 0;
  if (!hasbest || s < mr->bests || (mr->besta < absa && mr->besta < tau) || mr->beste > beta) {
    // The displaced best moves down to second place only if that place is empty, stale or weaker.
    if (hasbest && (mr->second < 0 || mr->bests < mr->seconds ||
                    (mr->seconda < tau && mr->seconda < mr->besta) || mr->seconde > beta)) {
      mr->second = mr->best;
      mr->seconds = mr->bests;
      mr->seconda = mr->besta;
      mr->seconde = mr->beste;
    }
    mr->best = k;
    mr->bests = s;
    mr->besta = absa;
    mr->beste = e;
    return;
  }
  // The second place is contested with a fresh random draw, not with the score that just lost.
  const double s2 = score(stat, absa);
  if (mr->second < 0 || s2 < mr->seconds || (mr->seconda < absa && mr->seconda < tau) ||
      mr->seconde > beta) {
    mr->second = k;
    mr->seconds = s2;
    mr->seconda = absa;
    mr->seconde = e;
  }
}

// One nonbasic variable in the dual infeasible phase: the phase-1 rate by
// its direction mark, and the candidate of the table by status and mark.
void infeasible_candidate(int32_t n, dsimplexminratiot *mr, int32_t k, int32_t bk, int32_t sk,
                          int32_t mark, double d, double a, bool logical)
{
  const double p = mr->p, absa = std::fabs(a);
  const bool big = logical ? absa > p : absa >= p;
  // The rates are summed before the size and key tests below, because entries too small to pivot
  // on and boxed variables still change the infeasibility sum.
  if (mark == 2 || mark == 1) {
    const double s = mark == 2 ? a : -a;
    mr->rate += s;
    if (absa >= p) mr->rate2 += s;
  }
  if (!big) return;
  // When flips are allowed, a variable with two finite bounds can change bound once its reduced
  // cost changes sign, so it never blocks.
  if (!mr->noflip && is_range_key(bk)) return;
  double h, e, slope = absa;
  const bool marked = mark == 1 || mark == 2;
  // A marked variable becomes feasible when its reduced cost reaches zero, at e = d / a: d = 0.6
  // and a = 2 give 0.3. The relaxed ratio lies delta beyond that.
  if (sk == ZLM_SK_UPR && marked && a >= p) {
    h = (d + mr->delta) / a;
    e = d / a;
  } else if (sk == ZLM_SK_LOW && marked && a <= -p) {
    h = (d - mr->delta) / a;
    e = d / a;
  } else if (sk == ZLM_SK_SUPBAS && ((mark == 2 && a >= p) || (mark == 1 && a <= -p))) {
    h = e = std::max(d / a, 0.0);
    // A superbasic item is infeasible on either side of zero, so crossing zero turns a gain of |a|
    // into a loss of |a|, a change of twice |a|.
    slope = 2.0 * absa;
  } else if (sk == ZLM_SK_UPR && mark == 0 && a <= -p) {
    // An unmarked variable is feasible now and breaks once its reduced cost crosses zero, so it
    // adds to the infeasibility only after that point.
    h = std::max((d - mr->delta) / a, 0.0);
    e = std::max(d / a, 0.0);
  } else if (sk == ZLM_SK_LOW && mark == 0 && a >= p) {
    h = std::max((d + mr->delta) / a, 0.0);
    e = std::max(d / a, 0.0);
  } else if (sk == ZLM_SK_SUPBAS && mark == 0) {
    // An unmarked superbasic item has a reduced cost of about zero, and a move in either direction
    // spoils it, so it blocks at once whatever the sign of its entry.
    h = e = 0.0;
  } else {
    return;
  }
  mr->x = std::min(mr->x, h);
  mr->w = std::max(mr->w, h);
  // Without flips only the first breakpoint matters, so later ones are dropped. With flips they
  // must all stay, since the step may pass several.
  if (mr->noflip && e > mr->x) return;
  const int32_t at = n - 1 - mr->nback++;
  mr->index[at] = k;
  mr->harris[at] = h;
  mr->exact[at] = e;
  mr->slope[at] = slope;
}

void check_mode(sysenvt *sys, int32_t mode)
{
  // The mode selects the candidate rules and the final choice: 3 is the dual feasible phase, 0 the
  // infeasible one. Any other value is fatal before a pass starts.
  if (mode != 0 && mode != 3) sysenv_fatal(sys, __FILE__, __LINE__, "Unknown solsta in minratio\n");
}

// Bounds of variable k as double pair; infinite sides by key.
void bounds_of(int32_t m, int32_t k, const int32_t *bkc, const double *blc, const double *buc,
               const int32_t *bkx, const double *blx, const double *bux, int32_t *bk, double *lo,
               double *up)
{
  if (k < m) {
    *bk = bkc[k];
    *lo = blc[k];
    *up = buc[k];
  } else {
    *bk = bkx[k - m];
    *lo = blx[k - m];
    *up = bux[k - m];
  }
}

struct tiepick {
  int32_t var;
  double ratio;
};

tiepick tie(simplexstatt *stat, int32_t m, int32_t n, const int32_t *var, const double *ratio,
            int32_t count, const double *rho, const double *alpha, const spmatt *a, double limit)
{
  // m + n is one past the last variable and means that nothing was chosen; the ratio then stays at
  // DBL_MAX.
  tiepick t{m + n, DBL_MAX};
  dsimplex_choose_tie(stat, m, n, count, var, ratio, rho, alpha, a, limit, &t.var, &t.ratio);
  return t;
}

// The flip mode's scan of the last group [gs, ge) for another pick. On
// success the pick moves and the candidates passed on the way are added to
// the flips with their slopes subtracted from *remaining.
void flip_mode_scan(const simplexparamt *par, simplexstatt *stat, int32_t m, const double *rho,
                    const double *alpha, dsimplexminratiot *mr, int32_t gs, int32_t ge, double big,
                    int32_t *pickpos, double *remaining)
{
  const double tolx = mr->tolx;
  const int32_t first = *pickpos;
  const double pa = std::fabs(entry_of(m, mr->index[first], rho, alpha));
  // Another pick is wanted in mode 0 when the current slope does not use up what remains, and in
  // mode 1 when the remainder divided by the pivot fails simplex_fracbelow. Other modes never
  // scan.
  bool want;
  if (par->flip_mode == 0)
    want = mr->slope[first] < *remaining - tolx;
  else if (par->flip_mode == 1)
    want = pa > 0.0 && !simplex_fracbelow(*remaining / pa, tolx);
  else
    want = false;
  if (!want || ge - gs < 2) return;
  const int32_t len = ge - gs;
  // The scan starts at a random member and wraps round: with gs = 5, four members and start = 7 it
  // visits 7, 8, 5, 6.
  const int32_t start = gs + static_cast<int32_t>(simplex_random(&stat->seed) * len);
  // The candidates passed are listed behind the flips and kept on success.
  int32_t npassed = 0;
  // The remainder is tracked in a copy, so a scan that finds nothing leaves *remaining, the pick
  // and nflips as they were.
  double rem = *remaining;
  for (int32_t step = 0; step < len; ++step) {
    const int32_t i = gs + (start - gs + step) % len;
    if (i == first) continue;
    const double ai = std::fabs(entry_of(m, mr->index[i], rho, alpha));
    const bool ok = pivot_passes(ai, big);
    bool hit, passflip;
    if (par->flip_mode == 0) {
      // With 3 remaining and slopes of 2 and then 1.5, the first is passed and leaves 1, and the
      // second covers that and becomes the pick if its pivot passes.
      hit = ok && mr->slope[i] >= rem - tolx;
      passflip = rem - mr->slope[i] > -tolx;
    } else {
      hit = ok && ai > 0.0 && simplex_fracbelow(rem / ai, tolx);
      passflip = !simplex_fracbelow(rem, tolx) && simplex_fracbelow(rem - mr->slope[i], tolx);
    }
    if (hit) {
      mr->nflips += npassed;
      *remaining = rem;
      *pickpos = i;
      return;
    }
    if (passflip) {
      // Written beyond nflips, so these entries count only if a later hit raises nflips.
      mr->flips[mr->nflips + npassed++] = mr->index[i];
      rem -= mr->slope[i];
    }
  }
}

// The choice of the dual feasible phase after both passes.
void choose_feasible(const simplexparamt *par, simplexstatt *stat, int32_t m, int32_t n,
                     const spmatt *a, const int32_t *bkc, const double *blc, const double *buc,
                     const int32_t *bkx, const double *blx, const double *bux, const double *rho,
                     const double *alpha, int32_t *q, double *theta, dsimplexminratiot *mr)
{
  const double tau = bad_tau(stat);
  if (mr->lea_on_low) {
    // The sums are negated in place so that value can be compared with the bound the variable
    // leaves to. A second call without new passes would turn the sign back.
    mr->value = -mr->value;
    mr->value2 = -mr->value2;
  }
  const double target = mr->lea_on_low ? mr->leavelo : mr->leaveup;
  // The distance to the bound is the slope available for flips, and is at least tolx so that it
  // never starts at zero.
  const double gap = std::max(mr->tolx, std::fabs(mr->value - target));
  *q = m + n;
  mr->nflips = 0;
  // With no candidates *q stays m+n and *theta is not written, so callers must test *q first.
  if (mr->nfront + mr->nback == 0) return;
  bool wanttie = mr->best < 0;
  if (!wanttie) {
    int32_t bk;
    double lo, up;
    bounds_of(m, mr->best, bkc, blc, buc, bkx, blx, bux, &bk, &lo, &up);
    // The best found during the passes is given up when it is weak and a usable second exists,
    // when its ratio went stale as y or x fell, or when its range is too short to absorb the gap.
    // A range of zero always meets the last test.
    wanttie = (mr->besta < tau && mr->second >= 0 && mr->seconde <= mr->y) ||
              mr->beste > std::min(mr->y, mr->x) || (is_range_key(bk) && up - lo <= gap - mr->tolx);
  }
  const int32_t *front = mr->index;
  // The flip candidates occupy positions bs to n-1; the groups returned further down are relative
  // to bs.
  const int32_t bs = n - mr->nback;
  auto take = [&](tiepick t) {
    if (t.var != m + n) {
      *q = t.var;
      *theta = std::max(t.ratio, 0.0);
    }
  };
  auto take_best = [&]() {
    *q = mr->best;
    *theta = std::max(mr->beste, 0.0);
  };
  if (mr->nback == 0) {
    if (wanttie)
      take(tie(stat, m, n, front, mr->exact, mr->nfront, rho, alpha, a, mr->y));
    else
      take_best();
    return;
  }
  if (mr->tiny) {
    // In the tiny case no flips are made, and both lists compete as ordinary blocking candidates.
    if (!wanttie) {
      take_best();
    } else if (mr->y < mr->x) {
      take(tie(stat, m, n, front, mr->exact, mr->nfront, rho, alpha, a, mr->y));
    } else {
      const double lim = std::min(mr->y, mr->x);
      tiepick b = tie(stat, m, n, mr->index + bs, mr->exact + bs, mr->nback, rho, alpha, a, lim);
      if (mr->nfront > 0) {
        tiepick f = tie(stat, m, n, front, mr->exact, mr->nfront, rho, alpha, a, lim);
        if (f.var != m + n && b.var != m + n) {
          // The random weight runs from 1 up to about 21, so the larger entry is favoured but does
          // not always win.
          const double sb = std::fabs(entry_of(m, b.var, rho, alpha)) *
                            (simplex_random(&stat->seed) / 0.05 + 1.0);
          const double sf = std::fabs(entry_of(m, f.var, rho, alpha)) *
                            (simplex_random(&stat->seed) / 0.05 + 1.0);
          if (sf > sb) b = f;
        } else if (b.var == m + n) {
          b = f;
        }
      }
      take(b);
    }
    return;
  }
  // A blocking candidate comes before the first flip candidate, so no bound can be flipped on the
  // way.
  if (mr->nfront > 0 && mr->y < mr->x) {
    take(tie(stat, m, n, front, mr->exact, mr->nfront, rho, alpha, a, mr->y));
    return;
  }
  // Bound flipping over the back candidates.
  double remaining = gap, big = 0.0, step = mr->x;
  int32_t flipped = 0, ngroups = 0;
  int32_t *gstart = mr->gstart, *gend = mr->gend;
  // Sorts the flip candidates into groups along the step, up to y when blocking candidates exist
  // and without limit otherwise. The last group holds the entering candidates and the groups
  // before it are flipped.
  simplex_flipselect(nullptr, stat, m, n, mr->nback, mr->harris + bs, mr->exact + bs, rho, alpha,
                     mr->index + bs, mr->slope + bs, &remaining, mr->tolx, 0.001, mr->x, step,
                     mr->nfront > 0 ? mr->y : DBL_MAX, &big, &step, &flipped, &ngroups, gstart,
                     gend);
  if (ngroups == 0) {
    if (mr->nfront > 0) take(tie(stat, m, n, front, mr->exact, mr->nfront, rho, alpha, a, mr->y));
    return;
  }
  int32_t last = ngroups - 1;
  int32_t pick = bs + gstart[last];
  double pa = std::fabs(entry_of(m, mr->index[pick], rho, alpha));
  int32_t flipend = gstart[last];  // positions below flip
  bool passes = pivot_passes(pa, big);
  // If the last group's pivot is too small, the step is cut back to the previous group, provided
  // that its pivot passes. Otherwise the small pivot is used all the same.
  if (!passes && ngroups >= 2) {
    const int32_t prev = bs + gstart[last - 1];
    const double pp = std::fabs(entry_of(m, mr->index[prev], rho, alpha));
    if (pivot_passes(pp, big)) {
      pick = prev;
      flipend = gstart[last - 1];
      for (int32_t i = 0; i < flipend; ++i) mr->flips[mr->nflips++] = mr->index[bs + i];
      // Members of the chosen group with a smaller exact ratio than the pick are passed by the
      // step too, so they flip as well.
      for (int32_t i = gstart[last - 1] + 1; i < gend[last - 1]; ++i)
        if (mr->exact[bs + i] < mr->exact[pick]) mr->flips[mr->nflips++] = mr->index[bs + i];
      // The flips are already listed; -1 keeps the loop below from listing them again.
      flipend = -1;
    }
  }
  if (flipend >= 0)
    for (int32_t i = 0; i < flipend; ++i) mr->flips[mr->nflips++] = mr->index[bs + i];
  // The scan appends to the flips, so it has to run after the passed groups are listed.
  if (passes)
    flip_mode_scan(par, stat, m, rho, alpha, mr, bs + gstart[last], bs + gend[last], big, &pick,
                   &remaining);
  *q = mr->index[pick];
  *theta = std::max(mr->exact[pick], 0.0);
  // A blocking candidate within the step may still win on a randomly weighted comparison of pivot
  // sizes.
  if (mr->nfront > 0 && mr->exact[pick] <= mr->y) {
    tiepick f = tie(stat, m, n, front, mr->exact, mr->nfront, rho, alpha, a, std::min(mr->y, step));
    if (f.var != m + n) {
      const double sp =
          std::fabs(entry_of(m, *q, rho, alpha)) * (1.0 + simplex_random(&stat->seed));
      const double sf =
          std::fabs(entry_of(m, f.var, rho, alpha)) * (1.0 + simplex_random(&stat->seed));
      if (!(sp > sf)) {
        // The flipped groups lie below the selection's step, which bounds
        // the front pick's ratio: those passed by it are flipped.
        *q = f.var;
        *theta = std::max(f.ratio, 0.0);
        // The list is rebuilt for the new, possibly shorter step: with flip candidates at 0.1 and
        // 0.3 and a front ratio of 0.2, only the first is flipped.
        mr->nflips = 0;
        for (int32_t i = 0; i < flipped; ++i)
          if (mr->exact[bs + i] < *theta) mr->flips[mr->nflips++] = mr->index[bs + i];
      }
    }
  }
}

// The choice of the dual infeasible phase after both passes.
void choose_infeasible(simplexstatt *stat, int32_t m, int32_t n, const spmatt *a, const double *rho,
                       const double *alpha, int32_t *q, double *theta, dsimplexminratiot *mr)
{
  *q = m + n;
  // This phase reports no flips, even when the step passes breakpoints.
  mr->nflips = 0;
  const int32_t bs = n - mr->nback;
  if (mr->nback == 0) return;
  if (mr->noflip) {
    tiepick t = tie(stat, m, n, mr->index + bs, mr->exact + bs, mr->nback, rho, alpha, a, mr->x);
    if (t.var != m + n) {
      *q = t.var;
      *theta = std::max(t.ratio, 0.0);
    }
    return;
  }
  int32_t *gstart = mr->gstart, *gend = mr->gend, flipped = 0, ngroups = 0;
  // The infeasibility sum keeps improving until the slopes passed exceed the starting rate: with a
  // rate of -5 and slopes 2, 2 and 3, the third breakpoint ends the step.
  double slope = std::fabs(mr->rate), big = 0.0, step = mr->x;
  simplex_flipselect(nullptr, stat, m, n, mr->nback, mr->harris + bs, mr->exact + bs, rho, alpha,
                     mr->index + bs, mr->slope + bs, &slope, mr->tolx, 0.001, mr->x, step, mr->w,
                     &big, &step, &flipped, &ngroups, gstart, gend);
  if (ngroups == 0) return;
  int32_t pick = bs + gstart[ngroups - 1];
  const double pa = std::fabs(entry_of(m, mr->index[pick], rho, alpha));
  if (step == DBL_MAX || !dsimplex_pivot_passes_phase1(pa, big)) {
    // Walks back to the nearest earlier group with an acceptable pivot, giving up step length for
    // stability. If none passes, the last group's pick stays.
    for (int32_t g = ngroups - 2; g >= 0; --g) {
      const int32_t c = bs + gstart[g];
      if (dsimplex_pivot_passes_phase1(std::fabs(entry_of(m, mr->index[c], rho, alpha)), big)) {
        pick = c;
        break;
      }
    }
  }
  *q = mr->index[pick];
  *theta = std::max(mr->exact[pick], 0.0);
}

}  // namespace

// Stricter than the feasible phase's rule: any pick below 100 must be at least a fifth of big, and
// one below 0.001 at least a third. With big = 2, p = 0.5 passes (ratio 4); with big = 3 it fails
// (ratio 6).
bool dsimplex_pivot_passes_phase1(double p, double big)
{
  const double r = p > 0.0 ? big / p : DBL_MAX;
  return !((p < 0.001 && r > 3.0) || (p < 0.01 && r > 5.0) || (p < 1.0 && r > 50.0) ||
           (p < 10.0 && r > 1000.0) || (p < 100.0 && r > 5.0));
}

double simplex_sparsedot(const int32_t *list, const int32_t *marker, const double *x,
                         const int32_t *count, int32_t n, const double *y)
{
  (void)marker;
  if (n <= 0) return 0.0;
  double s = 0.0;
  // The list is read only when it is short, so it need not be filled when *count equals n. The
  // short sum is right only if x is zero off the list.
  if (walk_list(*count, n)) {
    for (int32_t k = 0; k < *count; ++k) s += x[list[k]] * y[list[k]];
  } else {
    for (int32_t i = 0; i < n; ++i) s += x[i] * y[i];
  }
  return s;
}

// Picks at random among the candidates within limit, weighing short columns against large entries.
// When none qualifies *chosen is m+n and *chosenratio is not written.
void dsimplex_choose_tie(simplexstatt *stat, int32_t m, int32_t n, int32_t b, const int32_t *var,
                         const double *ratio, const double *rows, const double *cols,
                         const spmatt *a, double limit, int32_t *chosen, double *chosenratio)
{
  *chosen = m + n;
  if (b <= 0) return;
  int32_t start = static_cast<int32_t>(std::floor(b * simplex_random(&stat->seed)));
  // Guards against a random value of 1, which would start one past the end.
  start = std::min(b - 1, start);
  if (start < 1) start = 0;
  const bool forward = simplex_random(&stat->seed) < 0.5;
  // Keeps candidates with a ratio of exactly zero, or a rounding error above it, eligible when the
  // limit is zero or negative.
  limit = std::max(limit, 1e-18);
  // f is the running random pick and l the position of the largest entry, kept as a fallback.
  int32_t f = -1, l = -1;
  double ef = 0.0, hf = 0.0, g = 0.0;
  for (int32_t step = 0; step < b; ++step) {
    const int32_t k = forward ? (start + step) % b : (start - step + b) % b;
    if (ratio[k] > limit) continue;
    const int32_t v = var[k];
    int32_t c = 1;
    if (v >= m) spmat_getvecnnz(a, v - m, &c);
    const double t = std::fabs(v < m ? rows[v] : cols[v - m]);
    const double u = simplex_random(&stat->seed);
    // Column length counts 0.2 and entry size 0.8, relative to the current pick, times noise of 1
    // to 11. An equal candidate scores 1 + 10u and so replaces the pick when u is below 0.4.
    if (f < 0 || (0.2 * c / ef + 0.8 * hf / t) * (1.0 + u / 0.1) < 5.0) {
      f = k;
      ef = std::max(c, 1);
      hf = t;
    }
    if (l < 0 || t > g) {
      l = k;
      g = t;
    }
  }
  if (f < 0) return;
  // The largest entry overrides the random pick when it is more than twice as large, as with 0.5
  // against 0.2, or more than 1.1 times as large when the pick is below 0.001.
  const int32_t k = (g / hf > 2.0 || (hf < 0.001 && g / hf > 1.1)) ? l : f;
  *chosen = var[k];
  *chosenratio = std::max(ratio[k], 0.0);
}

// Decides between a pivot and a pure dual step for the basic variable at position r. With *pivot 0
// the basis stays, *q is m+n and the step brings the reduced cost exactly to zero.
void dsimplex_pushstep(double t, int32_t m, int32_t n, int32_t solsta, const double *slc,
                       const double *slx, const int32_t *basis, int32_t lea_on_low, int32_t r,
                       double *theta, int32_t *q, double *newd, int32_t *pivot, const int32_t *test)
{
  const int32_t none = m + n, k = basis[r];
  const double d = k < m ? slc[k] : slx[k - m];
  *pivot = 1;
  // In phase 3 with *test zero, a missing entering variable is let through: *pivot stays 1 and *q
  // stays m+n for the caller to handle.
  if (*test || (solsta != 3 && *q == none)) {
    if (*q == none) {
      *pivot = 0;
      *theta = std::fabs(d);
      *newd = 0.0;
      return;
    }
    // True when the step moves the reduced cost away from zero, so it can never be brought there.
    // Otherwise, leaving at the lower bound with d = -0.3 and a ratio of 0.5, zero is reached
    // first at 0.3 and no pivot is needed.
    const bool keeps = lea_on_low ? d > t : d < -t;
    if (*theta >= std::fabs(d) && !keeps) {
      *pivot = 0;
      *theta = std::fabs(d);
      *q = none;
      *newd = 0.0;
      return;
    }
  }
  *newd = lea_on_low ? d + *theta : d - *theta;
}

namespace {

// One entry u of the ray on an item with key bk, status sk and bounds; adds
// its bound share to *s. True on a violation. A basic column
// takes the lower bound for any positive entry and the upper for a
// negative one, and its fixed key has no rule of its own.
bool ray_entry(double u, int32_t bk, int32_t sk, double lo, double up, double eps, bool column,
               bool fixedact, double *s)
{
  // A fixed row has equal bounds, so an entry of either sign is allowed and contributes u times
  // that value, whatever the status.
  if (!column && bk == ZLM_BK_FX) {
    *s += u * lo;
    return false;
  }
  switch (sk) {
  case ZLM_SK_LOW:
    if (u < -eps) return true;
    *s += u * lo;
    return false;
  case ZLM_SK_UPR:
    if (u > eps) return true;
    *s += u * up;
    return false;
  // With no bound to rest on, a superbasic item allows only entries within eps of zero.
  case ZLM_SK_SUPBAS: return std::fabs(u) > eps;
  case ZLM_SK_FIX:
    // Without the fixed activity the pivot row holds the fixed columns,
    // whose share enters here.
    if (column && !fixedact) *s += u * lo;
    return false;
  case ZLM_SK_BAS:
    if ((bk == ZLM_BK_LO && u < -eps) || (bk == ZLM_BK_UP && u > eps) ||
        (bk == ZLM_BK_FR && std::fabs(u) > eps))
      return true;
    if (column) {
      if (bk == ZLM_BK_FX) return false;
      if (u > 0.0 && (bk == ZLM_BK_LO || bk == ZLM_BK_RA)) *s += u * lo;
      if (u < 0.0 && (bk == ZLM_BK_UP || bk == ZLM_BK_RA)) *s += u * up;
      return false;
    }
    // Unlike for columns, a basic row entry within eps adds nothing to the sum.
    if (u > eps && (bk == ZLM_BK_LO || bk == ZLM_BK_RA)) *s += u * lo;
    if (u < -eps && (bk == ZLM_BK_UP || bk == ZLM_BK_RA)) *s += u * up;
    return false;
  default: return false;
  }
}

}  // namespace

// Tests whether the pivot row proves primal infeasibility: every entry must have a sign its bounds
// support, and the bound terms must sum to more than zero. Returns 0 if both hold and 2 otherwise.
int32_t dsimplex_checkray(int32_t m, int32_t n, const spmatt *a, const int32_t *bkc,
                          const double *blc, const double *buc, const int32_t *bkx,
                          const double *blx, const double *bux, const int32_t *skc,
                          const int32_t *skx, const int32_t *basis, dsimplexspvect rho,
                          dsimplexspvect row, int32_t sigma, int32_t r, double t, int32_t fixedact)
{
  const double h = sigma == 1 ? 1.0 : -1.0, eps = 10.0 * t;
  const int32_t leave = basis[r];
  double s = 0.0;
  bool violated = false, metleave = false;
  for (int32_t k = 0; k < rho.count && !violated; ++k) {
    const int32_t i = rho.list[k];
    // The leaving variable's own entry is set to exactly 1 or -1 by sigma, not read from the
    // computed vector.
    const double u = i == leave ? h : rho.value[i];
    if (i == leave) metleave = true;
    violated = ray_entry(u, bkc[i], skc[i], blc[i], buc[i], eps, false, false, &s);
  }
  // The leaving logical may be absent from the list, yet its unit entry belongs to the ray.
  if (!violated && leave < m && !metleave)
    violated = ray_entry(h, bkc[leave], skc[leave], blc[leave], buc[leave], eps, false, false, &s);
  const bool sparse = walk_list(row.count, n);
  const int32_t lj = leave >= m ? leave - m : -1;
  bool metcol = false;
  const int32_t len = sparse ? row.count : n;
  for (int32_t k = 0; k < len && !violated; ++k) {
    const int32_t j = sparse ? row.list[k] : k;
    const double u = j == lj ? h : -row.value[j];
    if (j == lj) metcol = true;
    violated = ray_entry(u, bkx[j], skx[j], blx[j], bux[j], eps, true, fixedact != 0, &s);
  }
  if (!violated && lj >= 0 && !metcol && bkx[lj] == ZLM_BK_FX) s += h * blx[lj];
  // With fixed activity the pivot row leaves out the nonbasic fixed columns, so their entries are
  // computed here from rho, with the same minus sign as in the loop above.
  if (!violated && fixedact) {
    for (int32_t j = 0; j < n; ++j) {
      if (bkx[j] != ZLM_BK_FX || skx[j] == ZLM_SK_BAS) continue;
      s -= spmat_dotvec(a, j, rho.value) * blx[j];
    }
  }
  // A violation ends the loops early and leaves s partial, which does no harm because both returns
  // then give 2.
  if (s <= 0.0) return 2;
  return violated ? 2 : 0;
}

void dsimplex_progress(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, double value,
                       double objective, int32_t iterated, int32_t *noiter)
{
  if (!stat->progress) return;
  const int32_t s = stat->slot, f = par->logfreq[s];
  // With a frequency of 10 a report is due at iterations 10, 20 and so on; from 2 up it is also
  // due while *noiter is -1.
  const bool due = (f > 0 && stat->iter[s] % f == 0) || (f >= 2 && *noiter == -1);
  (stat->maximize ? stat->priminf : stat->dualinf) = value;
  stat->dualobj = objective;
  stat->primobj = objective;
  int32_t code = 90;
  if (due && iterated) {
    code = 60;
    *noiter = 0;
    // Takes the code by address, so the value passed on below is the one it leaves there.
    simplex_prepare_callback(stat, &code);
  }
  stat->trmcode = simplex_progress(sys, stat, code);
}

void dsimplex_relaxlu(lut *lu)
{
  // Raises the relative pivot tolerance by half up to a cap of 0.1: 0.01 becomes 0.015, and 0.08
  // becomes 0.1 instead of 0.12.
  ludat_puttol(lu, LU_TOL_RELPIV, std::min(1.5 * ludat_gettol(lu, LU_TOL_RELPIV), 0.1));
}

// Resets the candidate lists and running extremes before a ratio test. The mode, tolerances, value
// sums and rates are not touched, so the caller must set them before the passes, which add to the
// sums.
void dsimplex_minratio_init(dsimplexminratiot *mr)
{
  mr->nfront = mr->nback = 0;
  mr->y = mr->x = DBL_MAX;
  mr->w = 0.0;
  mr->best = mr->second = -1;
  mr->beste = mr->seconde = DBL_MAX;
  mr->bests = mr->seconds = 0.0;
  mr->besta = mr->seconda = 0.0;
  mr->harrismin = -1;
  mr->slopesum = 0.0;
  mr->tiny = 0;
  mr->norm2 = 0.0;
  mr->nflips = 0;
}

// First pass of the ratio test, over the logicals. It only collects candidates into mr; the choice
// is made at the end of dsimplex_minratio_var, which must follow with the same mr.
void dsimplex_minratio_con(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                           int32_t n, const int32_t *bkc, const double *blc, const double *buc,
                           const double *xc, const int32_t *skc, const double *slc,
                           const int32_t *rholist, const double *rho, int32_t rhocount,
                           dsimplexminratiot *mr)
{
  check_mode(sys, mr->mode);
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  if (mr->mode == 3 && mr->fixedact)
    mr->value -= simplex_sparsedot(rholist, nullptr, rho, &rhocount, m, mr->fixvec);
  const bool sparse = walk_list(rhocount, m);
  const int32_t len = sparse ? rhocount : m;
  for (int32_t k = 0; k < len; ++k) {
    const int32_t i = sparse ? rholist[k] : k;
    const double r = rho[i];
    if (r == 0.0) continue;
    // Basic entries count towards the norm, so this comes before the status test.
    mr->norm2 += r * r;
    if (skc[i] == ZLM_SK_BAS) continue;
    // A logical's entry in the row is minus rho, so adding x times r here matches subtracting x
    // times alpha in the column pass.
    const double a = -r;
    if (mr->mode == 3) {
      mr->value += xc[i] * r;
      if (std::fabs(a) >= mr->p) mr->value2 += xc[i] * r;
      feasible_candidate(stat, n, mr, i, bkc[i], skc[i], blc[i], buc[i], slc[i], a, true);
    } else {
      mr->value += xc[i] * r;
      infeasible_candidate(n, mr, i, bkc[i], skc[i], mr->rowmark ? mr->rowmark[i] : 0, slc[i], a,
                           true);
    }
  }
  if (par->timing) simplex_timer_add(sys, par, stat, stat->slot, SIMPLEX_TIMER_STEPSIZE, &start);
}

// Second pass, over the structurals, followed by the choice of the entering variable. It continues
// the lists, sums and best candidates left by the row pass.
void dsimplex_minratio_var(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                           int32_t n, const spmatt *a, const int32_t *bkc, const double *blc,
                           const double *buc, const int32_t *bkx, const double *blx,
                           const double *bux, const double *xx, const int32_t *skx,
                           const double *slx, const double *rho, const int32_t *rowlist,
                           const double *alpha, int32_t rowcount, int32_t *q, double *theta,
                           dsimplexminratiot *mr)
{
  check_mode(sys, mr->mode);
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  // Candidates kept from the row pass get new random scores before they meet the structurals.
  if (mr->best >= 0) mr->bests = score(stat, mr->besta);
  if (mr->second >= 0) mr->seconds = score(stat, mr->seconda);
  const bool sparse = walk_list(rowcount, n);
  const int32_t len = sparse ? rowcount : n;
  for (int32_t k = 0; k < len; ++k) {
    const int32_t j = sparse ? rowlist[k] : k;
    const double al = alpha[j];
    if (al == 0.0) continue;
    mr->norm2 += al * al;
    if (skx[j] == ZLM_SK_BAS) continue;
    mr->value -= xx[j] * al;
    if (mr->mode == 3) {
      if (std::fabs(al) >= mr->p) mr->value2 -= xx[j] * al;
      feasible_candidate(stat, n, mr, m + j, bkx[j], skx[j], blx[j], bux[j], slx[j], al, false);
    } else {
      infeasible_candidate(n, mr, m + j, bkx[j], skx[j], mr->colmark ? mr->colmark[j] : 0, slx[j],
                           al, false);
    }
  }
  // The timer is stopped before the choice, whose time is therefore not counted here.
  if (par->timing) simplex_timer_add(sys, par, stat, stat->slot, SIMPLEX_TIMER_UPROW, &start);
  if (mr->mode == 3)
    choose_feasible(par, stat, m, n, a, bkc, blc, buc, bkx, blx, bux, rho, alpha, q, theta, mr);
  else
    choose_infeasible(stat, m, n, a, rho, alpha, q, theta, mr);
}
