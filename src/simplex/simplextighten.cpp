// Implied-bound tightening of the classic simplex problem on working bound
// copies, and its undoing after the run. Magnitudes of 1e10 or more count as
// infinite wherever a bound is derived.
#include "simplex/simplextighten.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "simplex/dsimplex.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// Derives bounds from row activities, records where each new bound came from, and takes those
// bounds out again after the run. simplex_tightenbounds refreshes the row view at, lets the
// tightener sweep the rows, then settles the working bounds against the problem's own. Each row
// that changes something forms a numbered step, and a bound it creates carries that number.
// simplex_relaxbounds walks the steps backwards, moves duals off the withdrawn bounds and repairs
// the status keys; simplex_untightenbounds then copies the problem's bounds back.
// simplextightenworkt owns the arrays that these calls share, and the working bounds must start as
// copies of the problem's.
constexpr double kHuge = 1e10;
constexpr double kTinyEntry = 1e-10;
constexpr double kCrossed = 1e-7;
constexpr int32_t kMaxPasses = 10;
constexpr int32_t kMaxHotPasses = 2;
constexpr double kMinGain = 0.08;

// Both helpers expect a key that lacks the side being added: a lower bound turns FR into LO and UP
// into RA.
int32_t add_lower(int32_t bk) { return bk == ZLM_BK_FR ? ZLM_BK_LO : ZLM_BK_RA; }
int32_t add_upper(int32_t bk) { return bk == ZLM_BK_FR ? ZLM_BK_UP : ZLM_BK_RA; }

// The keys left when a bound is withdrawn.
int32_t drop_lower(int32_t bk)
{
  // A fixed key falls back to UP and keeps its value in bu. LO and FR have no upper side, so they
  // end as FR.
  switch (bk) {
  case ZLM_BK_UP:
  case ZLM_BK_FX:
  case ZLM_BK_RA: return ZLM_BK_UP;
  default: return ZLM_BK_FR;
  }
}
int32_t drop_upper(int32_t bk)
{
  switch (bk) {
  case ZLM_BK_LO:
  case ZLM_BK_FX:
  case ZLM_BK_RA: return ZLM_BK_LO;
  default: return ZLM_BK_FR;
  }
}

// One element of the bound arrays: its key, bounds and step records.
struct element {
  int32_t *bk;
  double *bl, *bu;
  int32_t *steplo, *stepup;  // none when not recorded
};

// Sweeps the rows and tightens the working bounds in w. The problem's own bounds are never written
// here, which is what lets the later undo tell a derived bound from an original one.
struct tightener {
  const simplexparamt *par;
  const simplexprobt *prob;
  const spmatt *at;
  const simplexworkboundst *w;
  const simplexstepst *st;
  // Runs one ahead of *st->count, so step k belongs to list entry k - 1. Numbers start at 1
  // because 0 in a step array means that no bound was created.
  int32_t step = 1;
  int32_t tightened = 0, created = 0;  // of the current row
  bool infeasible = false;

  element row(int32_t i) const
  {
    return {w->bkc + i, w->blc + i, w->buc + i, st->rowlo ? st->rowlo + i : nullptr,
            st->rowup ? st->rowup + i : nullptr};
  }
  element col(int32_t j) const
  {
    return {w->bkx + j, w->blx + j, w->bux + j, st->collo ? st->collo + j : nullptr,
            st->colup ? st->colup + j : nullptr};
  }

  // Applies the candidate b as a lower (upper) bound of e.
  void apply(const element &e, bool lower, double b)
  {
    const double tolx = par->tolx[0];
    const bool has = lower ? simplex_haslower(*e.bk) : simplex_hasupper(*e.bk);
    double *bound = lower ? e.bl : e.bu;
    if (has) {
      const double next = lower ? std::max(*bound, b) : std::min(*bound, b);
      // A move within tolx is neither stored nor counted, so tiny gains cannot keep the passes
      // going.
      if (std::fabs(next - *bound) > tolx) {
        *bound = next;
        ++tightened;
      }
    } else if (std::fabs(b) < kHuge) {
      *e.bk = lower ? add_lower(*e.bk) : add_upper(*e.bk);
      *bound = b;
      // Only a created bound gets a step number. A bound that was merely moved stays part of the
      // key, and undo_step has nothing to withdraw for it.
      int32_t *steps = lower ? e.steplo : e.stepup;
      if (steps) *steps = step;
      ++created;
    }
    // Bounds that cross by no more than 1e-7 are tolerated as rounding; a wider crossing proves
    // the problem infeasible and ends all passes.
    if (simplex_haslower(*e.bk) && simplex_hasupper(*e.bk) && *e.bl - *e.bu > kCrossed)
      infeasible = true;
  }

  // One side of row i: upper (the least activity bounds every element from
  // above) or lower (the greatest activity, mirrored).
  struct side {
    bool alive = true;
    double sum = 0.0;
    int32_t unbounded = 0;
    int32_t last = -1;  // column of the last unbounded element; -1 the row
    double coef = 0.0;
  };

  void start_side(side &s, bool upper, int32_t i) const
  {
    const int32_t bk = w->bkc[i];
    const bool has = upper ? simplex_hasupper(bk) : simplex_haslower(bk);
    const double b = upper ? w->buc[i] : w->blc[i];
    if (!has) {
      s.unbounded = 1;
      // A row without this bound is treated as one more unbounded element with coefficient -1. If
      // the columns are all bounded, their activity then bounds the row itself.
      s.last = -1;
      s.coef = -1.0;
    } else if (std::fabs(b) < kHuge) {
      s.sum = -b;
    } else {
      // A bound that is present but 1e10 or larger gives up the side, unlike a missing one, which
      // still lets the row's own bound be derived.
      s.alive = false;
    }
  }

  // Adds column j with entry a to side s: the upper side takes the bound
  // that minimizes a x_j, the lower side the one that maximizes it.
  void scan_entry(side &s, bool upper, int32_t j, double a) const
  {
    // With two unbounded elements neither can be bounded by the other, so further summing is
    // useless.
    if (!s.alive || s.unbounded >= 2) return;
    // For the upper side a positive entry is least at its lower bound and a negative one at its
    // upper bound; the lower side takes the opposite choice.
    const bool uselower = (a > 0.0) == upper;
    const int32_t bk = w->bkx[j];
    if (uselower ? !simplex_haslower(bk) : !simplex_hasupper(bk)) {
      ++s.unbounded;
      s.last = j;
      s.coef = a;
    } else {
      s.sum += a * (uselower ? w->blx[j] : w->bux[j]);
    }
  }

  // Derives the candidates of one side: upper side sum + c x_k <= 0 for
  // the element k left out, lower side sum + c x_k >= 0.
  void derive(const side &s, bool upper, int32_t i)
  {
    if (!s.alive) return;
    // Every element is bounded, so each can be isolated in turn. For x + 2y <= 10 with x >= 1 and
    // y >= 0 the upper side sums to -10 + 1 + 0 = -9.
    if (s.unbounded == 0 && std::fabs(s.sum) < kHuge) {
      for (int64_t k = at->begin[i]; k < at->end[i] && !infeasible; ++k) {
        const int32_t j = at->index[k];
        const double a = at->value[k];
        if (a == 0.0 || w->bkx[j] == ZLM_BK_FX) continue;
        // The bound of column j inside the sum; the derived one is opposite.
        const bool uselower = (a > 0.0) == upper;
        const double own = uselower ? w->blx[j] : w->bux[j];
        // Taking the column's own term out of the sum leaves the rest of the row. In that example
        // x gets -(-9 - 1) / 1 = 10 and y gets -(-9 - 0) / 2 = 4.5, both as upper bounds.
        apply(col(j), !uselower, -(s.sum - a * own) / a);
      }
      // Adding the row bound back cancels it from the sum and leaves the activity of the columns
      // alone: 10 - 9 = 1 becomes the row's lower bound in the example.
      if (!infeasible && w->bkc[i] != ZLM_BK_FX)
        apply(row(i), upper, upper ? w->buc[i] + s.sum : w->blc[i] + s.sum);
    } else if (s.unbounded == 1) {
      if (s.last < 0) {
        apply(row(i), upper, s.sum);
      } else {
        // Only the unbounded column can gain, as its missing term leaves the sum complete for the
        // others. For 2x + 3y <= 12 with x free and y >= 2 the sum is -6 and the coefficient 2, so
        // x <= 3. A negative coefficient flips the side.
        const bool colupper = (s.coef > 0.0) == upper;
        apply(col(s.last), !colupper, -s.sum / s.coef);
      }
    }
  }

  // Processes row i; returns whether it changed anything.
  bool process_row(int32_t i)
  {
    tightened = created = 0;
    if (w->bkc[i] == ZLM_BK_FR || at->begin[i] == at->end[i]) return false;
    side up, lo;
    start_side(up, true, i);
    start_side(lo, false, i);
    for (int64_t k = at->begin[i]; k < at->end[i]; ++k) {
      const double a = at->value[k];
      if (a == 0.0) continue;
      // A nonzero entry below 1e-10 drops the whole row, since dividing by it would blow up the
      // candidate and skipping it would falsify the sum.
      if (std::fabs(a) < kTinyEntry) {
        up.alive = lo.alive = false;
        break;
      }
      scan_entry(up, true, at->index[k], a);
      scan_entry(lo, false, at->index[k], a);
      if ((!up.alive || up.unbounded >= 2) && (!lo.alive || lo.unbounded >= 2)) break;
    }
    derive(up, true, i);
    if (!infeasible) derive(lo, false, i);
    return tightened + created > 0;
  }

  // All passes; returns false on infeasibility.
  bool passes(int32_t hotstart)
  {
    const int32_t m = prob->numcon, n = prob->numvar;
    // Stops the recording one short of the 2(m + n) entries that simplextightenworkt gives the
    // list. With m = 2 and n = 3 the limit is 9 of 10 entries, so the write below stays in range.
    const int64_t limit = 2 * (static_cast<int64_t>(m) + n) - 1;
    const int32_t maxpasses = hotstart ? kMaxHotPasses : kMaxPasses;
    int64_t earlier = 0;
    bool full = false;
    for (int32_t pass = 0; pass < maxpasses && !full; ++pass) {
      int64_t changes = 0;
      for (int32_t i = 0; i < m && !full; ++i) {
        const bool changed = process_row(i);
        if (infeasible) return false;
        changes += tightened + created;
        if (!changed || !st->count) continue;
        // Rows are stored from 1 so that row 0 can carry a sign as well. The sign marks a step
        // that moved an existing bound; undo takes the absolute value.
        if (st->list) st->list[*st->count] = tightened ? -(i + 1) : i + 1;
        ++*st->count;
        ++step;
        full = *st->count >= limit;
      }
      // A pass must bring at least 8 percent of all earlier changes to earn another one: after 100
      // changes, a pass with 7 ends the sweep. In the first pass nothing is earlier, so only zero
      // changes stop it.
      if (changes == 0 || static_cast<double>(changes) < kMinGain * static_cast<double>(earlier))
        break;
      earlier += changes;
    }
    return true;
  }
};

// Gives back the problem's lower bound where the working one is close to
// it, withdraws a huge derived one, else moves it outwards. Returns false
// when the lower bound was withdrawn for its size (the upper side is then
// not looked at).
bool loosen_lower(simplexstatt *stat, double tolx, bool loosen, bool column, int32_t pbk, double pl,
                  int32_t *bk, double *l)
{
  if (!simplex_haslower(*bk)) return true;
  const bool has = simplex_haslower(pbk);
  // With tolx 1e-6 and pl = 2 the window is max(0.01, 0.1) = 0.1, so a working bound of 2.08 goes
  // back to 2.
  if (has && std::fabs(*l - pl) <= std::max(1e4 * tolx, 0.05 * pl)) {
    *l = pl;
  } else if (std::fabs(*l) > kHuge) {
    if (has) {
      *l = pl;
    } else {
      if (*bk != ZLM_BK_FX) *bk = drop_lower(*bk);
      return false;
    }
  } else if (loosen) {
    const double delta = std::max(100.0 * tolx, 0.01 * *l);
    // The draw works on stat->seed, so the order in which elements are settled decides which
    // random number each one gets.
    const double r = simplex_random(&stat->seed);
    *l -= (column ? 1.0 + r : r) * delta;
    // The outward move may not pass the problem's own bound, or the run could accept points the
    // problem forbids.
    if (has) *l = std::max(*l, pl);
  }
  return true;
}

void loosen_upper(simplexstatt *stat, double tolx, bool loosen, int32_t pbk, double pu, int32_t *bk,
                  double *u)
{
  if (!simplex_hasupper(*bk)) return;
  const bool has = simplex_hasupper(pbk);
  if (has && std::fabs(*u - pu) <= std::max(1e4 * tolx, 0.05 * pu)) {
    *u = pu;
  } else if (std::fabs(*u) > kHuge) {
    if (has)
      *u = pu;
    else if (*bk != ZLM_BK_FX)
      *bk = drop_upper(*bk);
  } else if (loosen) {
    // With tolx 1e-6 and u = 50, delta is 0.5 and the bound moves out by 0.5 times a factor 1 + r.
    const double delta = std::max(100.0 * tolx, 0.01 * std::fabs(*u));
    const double r = simplex_random(&stat->seed);
    *u += (1.0 + r) * delta;
    if (has) *u = std::min(*u, pu);
  }
}

// Loosening, withdrawal and the final restoring of one element against the
// problem's key pbk and bounds pl, pu.
void settle(simplexstatt *stat, double tolx, bool loosen, bool column, int32_t pbk, double pl,
            double pu, int32_t *bk, double *l, double *u)
{
  if (loosen_lower(stat, tolx, loosen, column, pbk, pl, bk, l))
    loosen_upper(stat, tolx, loosen, pbk, pu, bk, u);
  // A range that has closed up gets the fixed key, and l is set to u so that both sides agree
  // exactly.
  if (*bk == ZLM_BK_RA && std::fabs(*u - *l) < 1e-12) {
    *bk = ZLM_BK_FX;
    *l = *u;
  }
}

void restore(double tolx, int32_t pbk, double pl, double pu, int32_t *bk, double *l, double *u)
{
  // Gives the lower bound back when the gain is below 10 tolx or small in proportion: pl = 100
  // replaces 104, because 0.95 * 104 = 98.8 lies below 100.
  if (simplex_haslower(*bk) && simplex_haslower(pbk) && (pl + 10.0 * tolx > *l || pl > 0.95 * *l))
    *l = pl;
  if (simplex_hasupper(*bk) && simplex_hasupper(pbk) && (*u > pu - 10.0 * tolx || *u > 0.95 * pu))
    *u = pu;
  // One side may have gone back to the problem's bound while the other stayed, and a fixed key
  // would then hide the gap.
  if (*bk == ZLM_BK_FX && *l != *u) *bk = ZLM_BK_RA;
}

// The net dual (lower minus upper bound dual) of variable k.
double net_dual(const simplexsolt *sol, int32_t m, int32_t k)
{
  // Uses the same numbering as the basis: indices below m are constraints, the others variables
  // shifted by m.
  return k < m ? sol->slc[k] - sol->suc[k] : sol->slx[k - m] - sol->sux[k - m];
}

// A part whose side the key lacks is dropped, so callers must withdraw the bound from the key
// before they split.
void split_dual(int32_t bk, double d, double *sl, double *su)
{
  *sl = simplex_haslower(bk) ? std::max(d, 0.0) : 0.0;
  *su = simplex_hasupper(bk) ? std::max(-d, 0.0) : 0.0;
}

// Undoes step k (1-based) of row i.
void undo_step(const simplexparamt *par, const simplexprobt *prob, const spmatt *at,
               const simplexworkboundst *w, simplexsolt *sol, const simplexstepst *st, int32_t k,
               int32_t i)
{
  const double tols = par->tols[0];
  double size = 0.0, sign = 0.0;
  // Taken before y changes, because the split at the end needs the row's old net dual plus the
  // shift.
  double d = sol->slc[i] - sol->suc[i];
  // Both tests are needed: the step number says this row created the bound, and the problem's key
  // confirms that it is not an original one.
  if (st->rowlo && st->rowlo[i] == k && !simplex_haslower(prob->bkc[i])) {
    if (d > tols) {
      size = d;
      sign = -1.0;
    }
    w->bkc[i] = drop_lower(w->bkc[i]);
  }
  if (st->rowup && st->rowup[i] == k && !simplex_hasupper(prob->bkc[i])) {
    if (d < -tols) {
      size = std::max(size, -d);
      sign = 1.0;
    }
    w->bkc[i] = drop_upper(w->bkc[i]);
  }
  for (int64_t e = at->begin[i]; e < at->end[i]; ++e) {
    const int32_t j = at->index[e];
    const double a = at->value[e];
    const double dj = sol->slx[j] - sol->sux[j];
    const bool lower = st->collo && st->collo[j] == k && !simplex_haslower(prob->bkx[j]);
    const bool upper = st->colup && st->colup[j] == k && !simplex_hasupper(prob->bkx[j]);
    if ((lower && dj > tols) || (upper && dj < -tols)) {
      // Shifting the row dual by q = dj / a brings this column's dual to zero. With dj = 3 and a =
      // 2, q is 1.5 and 3 - 2 * 1.5 = 0.
      const double q = dj / a;
      // One shift serves the whole row, so the largest magnitude wins. Should another column need
      // 4, the dual above becomes 3 - 2 * 4 = -5, which no longer rests on the withdrawn lower
      // bound.
      size = std::max(size, std::fabs(q));
      sign = q > 0.0 ? 1.0 : -1.0;
    }
    if (lower) w->bkx[j] = drop_lower(w->bkx[j]);
    if (upper) w->bkx[j] = drop_upper(w->bkx[j]);
  }
  // No withdrawn bound carried a dual beyond tols, so the keys change and the duals stay.
  if (size == 0.0) return;
  const double s = size * sign;
  sol->y[i] += s;
  split_dual(w->bkc[i], d + s, sol->slc + i, sol->suc + i);
  for (int64_t e = at->begin[i]; e < at->end[i]; ++e) {
    const int32_t j = at->index[e];
    // Every column of the row takes the shift, not just those that lost a bound; otherwise the
    // duals would no longer match y.
    const double dj = sol->slx[j] - sol->sux[j] - at->value[e] * s;
    split_dual(w->bkx[j], dj, sol->slx + j, sol->sux + j);
  }
}

// Repairs the status key of one element against the problem's key pbk and
// bounds pl, pu (wu, wl the working bounds); returns 1 when the element is
// left superbasic and counts.
int32_t repair_status(const simplexparamt *par, int32_t solsta, int32_t pbk, double pl, double pu,
                      double wl, double wu, double d, int32_t *sk, double *x)
{
  const double tolx = par->tolx[0], tols = par->tols[0];
  const int32_t was = *sk;
  bool displaced = false;
  if (was == ZLM_SK_FIX) {
    // The element was fixed only by derived bounds. If its value lies within tolx of one of the
    // problem's bounds, it is snapped there and needs no cleanup.
    if ((pbk == ZLM_BK_LO || pbk == ZLM_BK_RA) && std::fabs(*x - pl) < tolx) {
      *x = pl;
      *sk = ZLM_SK_LOW;
    } else if ((pbk == ZLM_BK_RA || pbk == ZLM_BK_UP) && std::fabs(*x - pu) < tolx) {
      *x = pu;
      *sk = ZLM_SK_UPR;
    } else {
      displaced = pbk != ZLM_BK_FX;
    }
  } else if (was == ZLM_SK_UPR) {
    // The comparison is exact on purpose: a working bound that differs at all from the problem's
    // means the element does not sit on a real bound.
    displaced = !(simplex_hasupper(pbk) && pu == wu);
  } else if (was == ZLM_SK_LOW) {
    displaced = !(simplex_haslower(pbk) && pl == wl);
  }
  if (!displaced) return 0;
  *sk = ZLM_SK_SUPBAS;
  // A free element resting at zero is marked superbasic but not counted, so it asks for no
  // cleanup.
  if ((was == ZLM_SK_LOW || was == ZLM_SK_UPR) && pbk == ZLM_BK_FR && std::fabs(*x) <= tolx)
    return 0;
  // For the other solution statuses the value may jump to the problem bound that the sign of d
  // points to. With statuses 1, 2 and 6 the value stays and the element counts as superbasic.
  if (solsta != 1 && solsta != 2 && solsta != 6) {
    if (d < -tols && simplex_hasupper(pbk)) {
      *x = pu;
      *sk = ZLM_SK_UPR;
    } else if (d > tols && simplex_haslower(pbk)) {
      *x = pl;
      *sk = ZLM_SK_LOW;
    }
  }
  return *sk == ZLM_SK_SUPBAS ? 1 : 0;
}

// A status at a bound the problem's key lacks becomes superbasic.
void final_status(int32_t pbk, int32_t *sk)
{
  if ((pbk == ZLM_BK_LO && *sk == ZLM_SK_UPR) || (pbk == ZLM_BK_UP && *sk == ZLM_SK_LOW) ||
      ((pbk == ZLM_BK_FR || pbk > ZLM_BK_RA) && (*sk == ZLM_SK_LOW || *sk == ZLM_SK_UPR)))
    *sk = ZLM_SK_SUPBAS;
}

void refill_rows(sysenvt *sys, const simplexprobt *prob, spmatt *at)
{
  // The transpose is written into the caller's existing matrix, so at must already be allocated.
  // Refilling it on each use keeps the rows in line with the present prob->a.
  SYSENV_ASSERT(sys, at != nullptr);
  if (!spmat_transpose(prob->a, nullptr, 0, 0, &at))
    sysenv_fatal(sys, __FILE__, __LINE__, "%s", "spmat_transpose");
}

}  // namespace

void simplex_tightenbounds(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t run,
                           int32_t loosen, int32_t *success, const simplexprobt *prob, spmatt *at,
                           const simplexworkboundst *work, const simplexstepst *steps)
{
  if (steps->count) *steps->count = 0;
  // Without a run, *success and the working bounds are left untouched, so the caller must have set
  // both.
  if (!run) return;
  refill_rows(sys, prob, at);
  tightener t{par, prob, at, work, steps};
  // On infeasibility the working bounds stay as the passes left them, without settling. The count
  // goes back to 0, so a later undo finds no steps.
  if (!t.passes(par->hotstart)) {
    if (steps->count) *steps->count = 0;
    *success = 0;
    return;
  }
  const double tolx = par->tolx[0];
  const simplexworkboundst *w = work;
  for (int32_t i = 0; i < prob->numcon; ++i)
    settle(stat, tolx, loosen != 0, false, prob->bkc[i], prob->blc[i], prob->buc[i], w->bkc + i,
           w->blc + i, w->buc + i);
  for (int32_t j = 0; j < prob->numvar; ++j)
    settle(stat, tolx, loosen != 0, true, prob->bkx[j], prob->blx[j], prob->bux[j], w->bkx + j,
           w->blx + j, w->bux + j);
  for (int32_t i = 0; i < prob->numcon; ++i)
    restore(tolx, prob->bkc[i], prob->blc[i], prob->buc[i], w->bkc + i, w->blc + i, w->buc + i);
  for (int32_t j = 0; j < prob->numvar; ++j)
    restore(tolx, prob->bkx[j], prob->blx[j], prob->bux[j], w->bkx + j, w->blx + j, w->bux + j);
  *success = 1;
}

void simplex_relaxbounds(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t run,
                         int32_t *cleanup, const simplexprobt *prob, spmatt *at,
                         const simplexworkboundst *work, simplexsolt *sol,
                         const simplexstepst *steps)
{
  (void)stat;
  if (!run) return;
  refill_rows(sys, prob, at);
  const int32_t m = prob->numcon, n = prob->numvar;
  const int32_t count = steps->count ? *steps->count : 0;
  // Runs from the last step to the first, because a shift can put a dual on a bound created by an
  // earlier step, and that step's own undo then removes it.
  if (sol->solsta != 6 && steps->list)
    for (int32_t k = count; k >= 1; --k)
      undo_step(par, prob, at, work, sol, steps, k, std::abs(steps->list[k - 1]) - 1);
  int32_t displaced = 0;
  for (int32_t i = 0; i < m; ++i)
    displaced +=
        repair_status(par, sol->solsta, prob->bkc[i], prob->blc[i], prob->buc[i], work->blc[i],
                      work->buc[i], sol->slc[i] - sol->suc[i], sol->skc + i, sol->xc + i);
  for (int32_t j = 0; j < n; ++j)
    displaced +=
        repair_status(par, sol->solsta, prob->bkx[j], prob->blx[j], prob->bux[j], work->blx[j],
                      work->bux[j], sol->slx[j] - sol->sux[j], sol->skx + j, sol->xx + j);
  int32_t dualbasic = 0;
  // A basic variable should have a zero net dual, so each one beyond tols shows that the basis no
  // longer fits the shifted duals.
  if (sol->basis && (sol->solsta == 1 || sol->solsta == 5 || sol->solsta == 6))
    for (int32_t p = 0; p < m; ++p) {
      const int32_t k = sol->basis[p];
      if (k >= 0 && k < m + n && std::fabs(net_dual(sol, m, k)) > par->tols[0]) ++dualbasic;
    }
  // The result is -1 for several such variables under status 5, 1 for any other leftover and 0
  // when nothing remains.
  if (dualbasic > 1 && sol->solsta == 5)
    *cleanup = -1;
  else
    *cleanup = dualbasic != 0 || displaced != 0 ? 1 : 0;
  // Comes after the verdict, so a status changed here does not raise cleanup.
  for (int32_t i = 0; i < m; ++i) final_status(prob->bkc[i], sol->skc + i);
  for (int32_t j = 0; j < n; ++j) final_status(prob->bkx[j], sol->skx + j);
}

void simplex_untightenbounds(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                             int32_t finished, int32_t *superbasic, const simplexprobt *prob,
                             spmatt *at, const simplexworkboundst *work, simplexsolt *sol,
                             const simplexstepst *steps)
{
  *superbasic = 0;
  if (!finished) return;
  int32_t cleanup = 0;
  // Must come before the copies below: the status repair compares the working bounds with the
  // problem's, and after copying they would all look equal.
  simplex_relaxbounds(sys, par, stat, 1, &cleanup, prob, at, work, sol, steps);
  const int32_t m = prob->numcon, n = prob->numvar;
  std::copy(prob->bkc, prob->bkc + m, work->bkc);
  std::copy(prob->blc, prob->blc + m, work->blc);
  std::copy(prob->buc, prob->buc + m, work->buc);
  std::copy(prob->bkx, prob->bkx + n, work->bkx);
  std::copy(prob->blx, prob->blx + n, work->blx);
  std::copy(prob->bux, prob->bux + n, work->bux);
  *superbasic = cleanup != 0 ? 1 : 0;
}

// work and steps hold raw pointers into the vectors, so the vectors must be declared ahead of them
// in the class and must not be resized afterwards.
simplextightenworkt::simplextightenworkt(const simplexprobt *prob)
    : bkc(prob->bkc, prob->bkc + prob->numcon),
      bkx(prob->bkx, prob->bkx + prob->numvar),
      blc(prob->blc, prob->blc + prob->numcon),
      buc(prob->buc, prob->buc + prob->numcon),
      blx(prob->blx, prob->blx + prob->numvar),
      bux(prob->bux, prob->bux + prob->numvar),
      rowlo(prob->numcon, 0),
      rowup(prob->numcon, 0),
      collo(prob->numvar, 0),
      colup(prob->numvar, 0),
      list(2 * (static_cast<size_t>(prob->numcon) + prob->numvar), 0),
      work{bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(), bux.data()},
      steps{rowlo.data(), rowup.data(), collo.data(), colup.data(), list.data(), &count},
      tight(*prob)
{
  if (!spmat_transpose(prob->a, nullptr, 0, 0, &at)) throw std::bad_alloc();
  // tight starts as a copy of the problem, and only its bound pointers are redirected. What is
  // written through work therefore shows in tight at once, while the caller's bounds stay as they
  // were.
  tight.bkc = bkc.data();
  tight.blc = blc.data();
  tight.buc = buc.data();
  tight.bkx = bkx.data();
  tight.blx = blx.data();
  tight.bux = bux.data();
}

simplextightenworkt::~simplextightenworkt() { spmat_destroy(&at); }
