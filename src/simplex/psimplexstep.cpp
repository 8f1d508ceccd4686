/*
 * Carries out one step of the primal simplex: how far a nonbasic item q can move, what stops it,
 * and the change of values, status keys and basis list that follows. psimplex_ratiotest reads the
 * column d by position and yields a kind, a position r and a signed step; psimplex_update consumes
 * these with the same d and head, so neither may change between the two calls.
 * psimplex_grouplongstep can replace a blocking row by bound flips of items whose columns are
 * multiples of the blocking one. psimplex_perturbbounds stands apart from the step and moves
 * coinciding bounds outwards. The random draws here advance stat->seed, so their number and order
 * decide later choices.
 */
#include "simplex/psimplexstep.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "cpub/sort.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "simplex/dsimplexratio.h"
#include "simplex/psimplexsvc.h"
#include "simplex/simplexflip.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// The bounds of basic index h (a row activity when h < m).
struct itembounds {
  int32_t bk;
  double bl, bu;
};

itembounds bounds_of(int32_t h, int32_t m, const int32_t *bkc, const double *blc, const double *buc,
                     const int32_t *bkx, const double *blx, const double *bux)
{
  if (h < m) return {bkc[h], blc[h], buc[h]};
  return {bkx[h - m], blx[h - m], bux[h - m]};
}

// A missing cost array counts as all zeros, for rows and variables separately.
double cost_of(int32_t h, int32_t m, const double *cc, const double *c)
{
  if (h < m) return cc ? cc[h] : 0.0;
  return c ? c[h - m] : 0.0;
}

// Row activities count as one entry, and an empty column is raised to one because choose_near_tie
// divides by this count.
int32_t column_count(const spmatt *a, int32_t h, int32_t m)
{
  if (h < m || a == nullptr) return 1;
  return std::max<int32_t>(1, static_cast<int32_t>(a->end[h - m] - a->begin[h - m]));
}

void check(sysenvt *sys, int line, int64_t demand, int64_t supply)
{
  // A negative supply becomes 0 first; cast directly to unsigned it would look like an enormous
  // workspace and pass the check.
  sysenv_checkspace(sys, __FILE__, line, static_cast<uint64_t>(demand),
                    static_cast<uint64_t>(supply < 0 ? 0 : supply));
}

// The distance q may travel to the bound in its direction; false when it
// has none.
bool own_distance(int32_t dir, double xq, int32_t bkq, double blq, double buq, double *dist)
{
  // The distance comes out negative when xq already lies beyond the bound; no_row turns that into
  // a step of 0.
  if (dir > 0 && simplex_hasupper(bkq)) {
    *dist = buq - xq;
    return true;
  }
  if (dir < 0 && simplex_haslower(bkq)) {
    *dist = xq - blq;
    return true;
  }
  return false;
}

// The end of a ratio test without a leaving row: a flip onto q's own bound,
// the way of a free q to zero, or an unbounded direction.
void no_row(int32_t dir, double xq, int32_t bkq, double blq, double buq, int32_t m, int32_t *kind,
            int32_t *r, double *step)
{
  double dist = 0.0;
  const int32_t flipkind = dir > 0 ? PSIMPLEX_STEP_TOUPPER : PSIMPLEX_STEP_TOLOWER;
  *r = m;
  // The step is a length without sign here; psimplex_ratiotest applies the direction afterwards. A
  // free q at -3 moving up stops after 3, at zero, while one at 2 moving up is unbounded.
  if (own_distance(dir, xq, bkq, blq, buq, &dist)) {
    *step = std::max(dist, 0.0);
    *kind = flipkind;
  } else if (bkq == ZLM_BK_FR && ((xq < 0.0 && dir > 0) || (xq > 0.0 && dir < 0))) {
    *step = std::fabs(xq);
    *kind = flipkind;
  } else {
    *step = 0.0;
    *kind = PSIMPLEX_STEP_UNBOUNDED;
  }
}

// The randomized choice among the candidates of modes 1 and 2 whose exact
// ratio is at most beta; returns the list entry chosen.
int32_t choose_near_tie(simplexstatt *stat, const spmatt *a, int32_t m, const int32_t *head,
                        const double *d, const int32_t *pos, const double *exact, int32_t count,
                        double beta)
{
  // Needs count >= 1. The clamp keeps the starting entry in 0..count-1 even if the product rounds
  // up to count.
  const double p0 = simplex_rand(&stat->seed);
  const int32_t s0 = std::max(0, std::min(count - 1, static_cast<int32_t>(count * p0)));
  const bool forward = simplex_rand(&stat->seed) < 0.5;
  int32_t h = -1, f = -1, hcount = 0;
  double hpiv = 0.0, fpiv = 0.0;
  for (int32_t t = 0; t < count; ++t) {
    // The walk visits each entry once, wrapping around. Adding count keeps the backward index from
    // going negative: s0 = 1, t = 2, count = 4 gives 3.
    const int32_t e = forward ? (s0 + t) % count : (s0 - t + count) % count;
    // Entries stored before theta shrank may lie beyond it and are dropped here. With a margin
    // that is not negative, the entry that set theta has an exact ratio no larger than theta, so
    // at least one candidate remains.
    if (exact[e] > beta) continue;
    const int32_t p = pos[e];
    const double piv = std::fabs(d[p]);
    const int32_t cnt = column_count(a, head[p], m);
    const double rnd = simplex_rand(&stat->seed);
    // Larger pivots and, with less weight, shorter... longer counts than the current choice make a
    // takeover likelier. With equal count and pivot the first factor is 1 and the entry takes over
    // when rnd < 0.4; with twice the pivot it is 0.6 and rnd below about 0.73 is enough.
    if (h < 0 || (0.2 * hcount / cnt + 0.8 * hpiv / piv) * (rnd / 0.1 + 1.0) < 5.0) {
      h = e;
      hcount = cnt;
      hpiv = piv;
    }
    if (f < 0 || piv > fpiv) {
      f = e;
      fpiv = piv;
    }
  }
  // The random choice yields to the largest pivot f when that is more than twice as large, or more
  // than 1.1 times as large if the chosen pivot is below 0.001.
  if (fpiv / hpiv > 2.0 || (hpiv < 0.001 && fpiv / hpiv > 1.1)) return f;
  return h;
}

}  // namespace

// One pass over the nonzeros of d gathers the squared norm, the basic costs times the column, and
// the breakpoints or candidates; the blocking row is then picked by mode and compared with q's own
// bound. On entry *dq holds the caller's reduced cost, on return the value recomputed from the
// costs. r stays m when no row leaves.
void psimplex_ratiotest(sysenvt *sys, const spmatt *a, double tolx, double tols, double tolpiv,
                        double margin, simplexstatt *stat, int32_t m, const double *cc,
                        const double *c, const int32_t *bkc, const double *blc, const double *buc,
                        const int32_t *bkx, const double *blx, const double *bux, int32_t dir,
                        double costq, int32_t nnz, const double *d, const int32_t *dlist, double xq,
                        int32_t bkq, double blq, double buq, int32_t mode, const int32_t *head,
                        const double *xb, int32_t *kind, int32_t *r, double *step, double *dq,
                        double *norm2, int64_t iwsize, int32_t *iwork, int64_t dwsize,
                        double *dwork)
{
  // In mode 0 a row can give two breakpoints, so each list needs 2m places: positions, group
  // starts and group ends in iwork, tolerant ratios, exact ratios and pivot sizes in dwork.
  check(sys, __LINE__, 6 * static_cast<int64_t>(m), iwsize);
  check(sys, __LINE__, 6 * static_cast<int64_t>(m), dwsize);
  // Saved before *dq is cleared, since mode 0 takes its starting slope from it.
  const double g = *dq;
  const double sgn = dir > 0 ? 1.0 : -1.0;
  *step = 0.0;
  *norm2 = 0.0;
  *r = m;
  *dq = 0.0;
  *kind = PSIMPLEX_STEP_UNBOUNDED;
  double accum = 0.0;
  int32_t count = 0;
  double theta = DBL_MAX;
  // Mode 0 keeps breakpoints (position, tolerant, exact, |alpha|), modes 1
  // and 2 candidates (position, exact).
  int32_t *pos = iwork;
  double *tol = dwork, *ex = dwork + 2 * static_cast<int64_t>(m),
         *mag = dwork + 4 * static_cast<int64_t>(m);
  double tmin = DBL_MAX, tmax = 0.0;
  auto breakpoint = [&](int32_t p, double t, double e, double am) {
    pos[count] = p;
    tol[count] = t;
    ex[count] = e;
    mag[count] = am;
    ++count;
    tmin = std::min(tmin, t);
    tmax = std::max(tmax, t);
  };
  for (int32_t t = 0; t < nnz; ++t) {
    const int32_t p = dlist[t];
    // With the direction folded in, the basic value falls by al per unit of step length, so a
    // positive al heads for the lower bound and a negative one for the upper.
    const double al = sgn * d[p];
    *norm2 += al * al;
    const int32_t h = head[p];
    accum += cost_of(h, m, cc, c) * al;
    const itembounds ib = bounds_of(h, m, bkc, blc, buc, bkx, blx, bux);
    const bool hl = simplex_haslower(ib.bk), hu = simplex_hasupper(ib.bk);
    if (mode == 0) {
      // An item that becomes feasible on the way and then reaches its other
      // bound gives both breakpoints.
      if (al > tolpiv) {
        // With bounds 0 and 4, xb = 10, al = 2 and margin 0.01, the upper bound is reached at
        // exact ratio 3 (tolerant 3.005) and the lower one at 5 (tolerant 5.005).
        if (hu && ib.bu - xb[p] < -tolx) {
          const double s = ib.bu - xb[p];
          breakpoint(p, (margin - s) / al, std::max(0.0, -s / al), al);
        }
        // An item already below its lower bound by more than tolx moves further away and meets no
        // bound, so it gives no breakpoint.
        if (hl && xb[p] - ib.bl >= -tolx) {
          const double s = xb[p] - ib.bl;
          breakpoint(p, std::max(s + margin, 0.0) / al, std::max(0.0, s / al), al);
        }
      } else if (al < -tolpiv) {
        const double am = -al;
        if (hl && xb[p] - ib.bl < -tolx) {
          const double s = xb[p] - ib.bl;
          breakpoint(p, (margin - s) / am, std::max(0.0, -s / am), am);
        }
        if (hu && ib.bu - xb[p] >= -tolx) {
          const double s = ib.bu - xb[p];
          breakpoint(p, std::max(s + margin, 0.0) / am, std::max(0.0, s / am), am);
        }
      }
      continue;
    }
    double s;
    if (al > tolpiv && hl)
      s = xb[p] - ib.bl;
    else if (al < -tolpiv && hu)
      s = ib.bu - xb[p];
    else
      continue;
    // Mode 1 lets rows that are already violated beyond tolx pass. Mode 2 keeps them, and their
    // exact ratio is raised to 0, so they block at once.
    if (mode == 1 && s < -tolx) continue;
    const double am = std::fabs(al);
    const double e = std::max(0.0, s / am);
    const double tr = std::max(s + margin, 0.0) / am;
    // theta is the smallest tolerant ratio so far. With margin 0.01, a row with s = 1 and pivot
    // 0.1 has ratios 10 and 10.1, and one with s = 10.05 and pivot 1 has 10.05 and 10.06; theta
    // ends at 10.06, both exact ratios lie below it, and the larger pivot can be chosen.
    if (count == 0 || tr < theta) {
      theta = tr;
    } else if (e > theta) {
      continue;
    }
    pos[count] = p;
    ex[count] = e;
    ++count;
  }
  double dist = 0.0;
  const bool hasown = own_distance(dir, xq, bkq, blq, buq, &dist);
  const int32_t leavelo = PSIMPLEX_STEP_LEAVELOWER, leaveup = PSIMPLEX_STEP_LEAVEUPPER;
  if (mode != 0) {
    // A row must come before q's own bound by more than 1e-12; on a tie the flip wins, which
    // leaves the basis unchanged.
    if (count > 0 && (!hasown || theta + 1e-12 < dist)) {
      const int32_t e =
          choose_near_tie(stat, a, m, head, d, pos, ex, count, std::max(theta, 1e-18));
      *r = pos[e];
      *step = std::max(ex[e], 0.0);
      *kind = sgn * d[*r] > 0.0 ? leavelo : leaveup;
    } else {
      no_row(dir, xq, bkq, blq, buq, m, kind, r, step);
    }
  } else {
    int32_t row = m;
    double rstep = 0.0;
    if (count > 0) {
      int32_t *gstart = iwork + 2 * static_cast<int64_t>(m),
              *gend = iwork + 4 * static_cast<int64_t>(m);
      // The slope starts at the size of the reduced cost but not below tols; a NaN reduced cost
      // also gives tols.
      double slope = std::max(tols, std::isnan(g) ? tols : std::fabs(g));
      double big = 0.0, bound = std::min(tmax, 1.0);
      int32_t passed = 0, ngroups = 0;
      // The entries of the selection are the pivots by position: d itself.
      simplex_longstepselect(sys, stat, count, tol, ex, d, pos, mag, &slope, tols, 0.001, tmin,
                             tmax, tmax, &big, &bound, &passed, &ngroups, gstart, gend);
      bool rejected = false;
      if (ngroups > 0 && bound < DBL_MAX) {
        // The first entry of the last group is the preferred row, because the groups are searched
        // from the farthest back to the nearest.
        const int32_t f = gstart[ngroups - 1];
        row = pos[f];
        rstep = ex[f];
        rejected = !dsimplex_pivot_passes_phase1(std::fabs(d[row]), big);
      }
      // When the preferred pivot is too small against big, or no finite bound was found, earlier
      // groups are tried from the last to the first. If none has an acceptable pivot, row keeps
      // its earlier value, which is m when nothing had been taken.
      if ((rejected || bound >= DBL_MAX) && passed > 0 && ngroups > 0) {
        for (int32_t grp = ngroups - 1; grp >= 0; --grp) {
          const int32_t f = gstart[grp];
          if (dsimplex_pivot_passes_phase1(std::fabs(d[pos[f]]), big)) {
            row = pos[f];
            rstep = ex[f];
            break;
          }
        }
      }
    }
    if (row < m && (!hasown || rstep + 1e-12 < dist)) {
      const itembounds ib = bounds_of(head[row], m, bkc, blc, buc, bkx, blx, bux);
      *r = row;
      *step = std::max(rstep, 0.0);
      if (ib.bk == ZLM_BK_LO) {
        *kind = leavelo;
      } else if (ib.bk == ZLM_BK_UP) {
        *kind = leaveup;
      } else {
        // With two bounds the direction does not tell which one was reached, since an infeasible
        // item may stop at the near one. For bounds 0 and 4, xb = 10, d = 2 and step 3, v is 4 and
        // the item leaves at its upper bound although it was falling. *step has no sign yet, hence
        // sgn.
        const double v = xb[row] - *step * sgn * d[row];
        *kind = std::fabs(v - ib.bu) <= std::fabs(v - ib.bl) ? leaveup : leavelo;
      }
    } else {
      // q's own bound comes first, or no row stops it.
      no_row(dir, xq, bkq, blq, buq, m, kind, r, step);
    }
  }
  // From here on the step is the signed change of q. accum contains the direction's sign, so both
  // forms of *dq equal costq minus the sum of basic cost times d.
  if (dir < 0) *step = -*step;
  *dq = dir > 0 ? costq - accum : costq + accum;
}

// Applies the outcome of the ratio test in a fixed order: progress counters, q's value, all basic
// values, then either q's new status for a flip or the exchange of q and head[r]. The row-wise
// matrix copy is updated last, once the status keys are final.
void psimplex_update(sysenvt *sys, const simplexparamt *par, double tol, simplexstatt *stat,
                     int32_t type, double *scores, int32_t m, int32_t n, const int32_t *bkc,
                     const double *blc, const double *buc, const int32_t *bkx, const double *blx,
                     const double *bux, int32_t *skc, int32_t *skx, double *xx, double *xc,
                     int32_t *head, double *xb, const spmatt *a, spmatt *acolt, int64_t builtnnz,
                     int32_t q, int32_t nnz, const double *d, const int32_t *dlist, int32_t kind,
                     int32_t r, double step, simplexacoltlistt *listed, int32_t *nartif,
                     int32_t *lastprogress, int32_t flag, const int32_t *marks)
{
  const int32_t k = stat->slot;
  bool artificial = false;
  // A fixed row activity leaving the basis counts as an artificial one while *nartif is positive,
  // and its departure counts as progress even at step 0. Testing r < m first keeps head[r] from
  // being read on a flip.
  if (r < m && head[r] < m && bkc[head[r]] == ZLM_BK_FX && *nartif > 0) {
    --*nartif;
    artificial = true;
  }
  bool progress = false;
  if (kind == PSIMPLEX_STEP_TOLOWER || kind == PSIMPLEX_STEP_TOUPPER)
    ++stat->boundswaps[k];
  else if (kind == PSIMPLEX_STEP_LEAVELOWER || kind == PSIMPLEX_STEP_LEAVEUPPER)
    progress = tol < std::fabs(d[r] * step) * 1e4;
  if (artificial || progress)
    *lastprogress = stat->iter[k];
  else
    ++stat->degiter[k];
  double *xq = q < m ? &xc[q] : &xx[q - m];
  *xq += step;
  // Position r is included, so xb[r] holds the leaving item's final value when it is read below.
  for (int32_t t = 0; t < nnz; ++t) xb[dlist[t]] -= step * d[dlist[t]];
  if (scores) scores[q] = 0.0;
  int32_t *skq = q < m ? &skc[q] : &skx[q - m];
  const int32_t bkq = q < m ? bkc[q] : bkx[q - m];
  if (kind == PSIMPLEX_STEP_TOLOWER || kind == PSIMPLEX_STEP_TOUPPER) {
    // A free item stops at zero, which is no bound of its own, so it can only be superbasic.
    if (bkq == ZLM_BK_FR)
      *skq = ZLM_SK_SUPBAS;
    else
      *skq = kind == PSIMPLEX_STEP_TOUPPER ? ZLM_SK_UPR : ZLM_SK_LOW;
    return;
  }
  // An unbounded direction has to be handled by the caller before this call; it is fatal here,
  // after the values have been changed.
  if (kind == PSIMPLEX_STEP_UNBOUNDED) sysenv_fatal(sys, __FILE__, __LINE__, "Unbound model");
  if (kind != PSIMPLEX_STEP_LEAVELOWER && kind != PSIMPLEX_STEP_LEAVEUPPER)
    sysenv_fatal(sys, __FILE__, __LINE__, "%s", "");
  const int32_t h = head[r];
  const itembounds ib = bounds_of(h, m, bkc, blc, buc, bkx, blx, bux);
  const bool hl = simplex_haslower(ib.bk), hu = simplex_hasupper(ib.bk);
  double v = xb[r];
  if (std::isnan(v)) {
    if (hl)
      v = ib.bl - tol;
    else if (hu)
      v = ib.bu + tol;
  } else {
    // The leaving item keeps its computed value and is only pulled back to within tol of its
    // bounds: with lower bound 0 and tol 1e-6, -3e-6 becomes -1e-6, while -5e-7 stays.
    if (hl) v = std::max(v, ib.bl - tol);
    if (hu) v = std::min(v, ib.bu + tol);
  }
  int32_t *skh = h < m ? &skc[h] : &skx[h - m];
  (h < m ? xc[h] : xx[h - m]) = v;
  if (ib.bk == ZLM_BK_FX)
    *skh = ZLM_SK_FIX;
  else
    *skh = kind == PSIMPLEX_STEP_LEAVELOWER ? ZLM_SK_LOW : ZLM_SK_UPR;
  // h was read from this place above, so the list may only be overwritten now; xb[r] then takes
  // over q's value, keeping list and values matched.
  head[r] = q;
  *skq = ZLM_SK_BAS;
  xb[r] = *xq;
  if (type == 1 || type == 11 || acolt == nullptr) return;
  int32_t enter = q, leave = h;
  // The index m + n belongs to no item. For these types nothing is passed on unless flag is set,
  // and then a leaving variable is passed on only if it is marked; a leaving row activity always
  // is.
  if (type >= 6 && type <= 9) {
    if (!flag) {
      enter = leave = m + n;
    } else if (h >= m && (marks == nullptr || marks[h - m] == 0)) {
      leave = m + n;
    }
  }
  simplex_updaterowwise(sys, par, stat, m, n, skx, a, acolt, builtnnz, nullptr, listed, enter,
                        leave);
}

double psimplex_perturbcost(int32_t k, int32_t m, const double *cc, const double *c,
                            const double *rowscale, const double *colscale, double objscale)
{
  // An objective scale of 0 counts as 1, which avoids dividing by zero. Without the matching scale
  // array the plain cost magnitude is returned and objscale has no effect.
  const double os = objscale != 0.0 ? objscale : 1.0;
  if (k < m) {
    const double v = std::fabs(cc ? cc[k] : 0.0);
    return rowscale ? v * rowscale[k] * os : v;
  }
  const double v = std::fabs(c ? c[k - m] : 0.0);
  return colscale ? v / (colscale[k - m] * os) : v;
}

// Sorts the scaled magnitudes of the nonzero finite bounds, judges from their gaps how many
// coincide, derives a shift size eps from that, and moves bounds at random within it. Returns the
// number of bounds moved, 0 if the bounds are already well spread.
int32_t psimplex_perturbbounds(sysenvt *sys, simplexstatt *stat, int32_t m, int32_t n,
                               const double *rowscale, const double *colscale, double objscale,
                               const double *cc, const double *c, const int32_t *bkc, double *blc,
                               double *buc, const int32_t *bkx, double *blx, double *bux,
                               double tols, int32_t pswitch)
{
  const int64_t total = 2 * (static_cast<int64_t>(m) + n);
  std::vector<double> mag;
  std::vector<int32_t> code, work(total + 1);
  mag.reserve(total);
  code.reserve(total);
  const double os = objscale != 0.0 ? objscale : 1.0;
  // The scaled cost magnitude of item k (a row when k < m).
  auto scaledcost = [&](int32_t k) {
    return psimplex_perturbcost(k, m, cc, c, rowscale, colscale, os);
  };
  auto plaincost = [&](int32_t k) {
    return std::fabs(k < m ? (cc ? cc[k] : 0.0) : (c ? c[k - m] : 0.0));
  };
  double maxcost = 0.0, sumcost = 0.0;
  int32_t costcount = 0, nlo = 0, nup = 0, nra = 0, nfixedrows = 0;
  // The code names the bound: with m = 3 and n = 2, row lower bounds are 0 to 2, row upper 3 to 5,
  // variable lower 6 and 7, variable upper 8 and 9. Zero bounds are left to the last loop, which
  // also keeps mag[0] usable as a divisor.
  auto collect = [&](double v, int32_t cd, bool variable, int32_t k) {
    if (v == 0.0 || !std::isfinite(v)) return;
    mag.push_back(std::fabs(v));
    code.push_back(cd);
    if (variable) {
      const double sc = scaledcost(k);
      maxcost = std::max(maxcost, sc);
      sumcost += sc;
      ++costcount;
    }
  };
  auto count_key = [&](int32_t bk) {
    nlo += bk == ZLM_BK_LO;
    nup += bk == ZLM_BK_UP;
    nra += bk == ZLM_BK_RA;
  };
  for (int32_t i = 0; i < m; ++i) {
    count_key(bkc[i]);
    nfixedrows += bkc[i] == ZLM_BK_FX;
    if (bkc[i] == ZLM_BK_FX) continue;
    const double rs = rowscale ? rowscale[i] : 1.0;
    if (simplex_haslower(bkc[i])) collect(blc[i] / rs, i, false, i);
    if (simplex_hasupper(bkc[i])) collect(buc[i] / rs, m + i, false, i);
  }
  for (int32_t j = 0; j < n; ++j) {
    count_key(bkx[j]);
    if (bkx[j] == ZLM_BK_FX) continue;
    const double cs = colscale ? colscale[j] : 1.0;
    if (simplex_haslower(bkx[j])) collect(blx[j] * cs, 2 * m + j, true, m + j);
    if (simplex_hasupper(bkx[j])) collect(bux[j] * cs, 2 * m + n + j, true, m + j);
  }
  const int32_t N = static_cast<int32_t>(mag.size());
  if (N > 1) sort_doublekeys(sys, N, mag.data(), code.data(), 0, total + 1, work.data());
  int32_t apart = 0;
  for (int32_t t = 1; t < N; ++t) apart += mag[t] - mag[t - 1] > tols;
  // The number of bounds on items that are not fixed; a ranged item has two.
  const double B = nlo + nup + 2.0 * nra;
  double eps;
  // Taken when more than a fifth of the bounds are nonzero and fewer than 80% of these stand apart
  // from their lower neighbour. It implies N >= 1, so mag[0] exists.
  if (N > 0.2 * B && apart < 0.8 * N) {
    static const double T[] = {0.1, 0.001, 100, 1000, 1e-5, 1e-4};
    const int32_t i = apart < 0.1 * N ? 1 : 0;
    const double avg = costcount > 0 ? sumcost / costcount : 0.0;
    // With maxcost and avg at most 1 the divisor is 0.5, so i = 0 gives 0.02 for the first term;
    // if the largest magnitude is ten times the smallest, the second is 1e-4 and wins. With few
    // fixed rows the cap below then brings eps to 1e-5.
    eps = std::min(T[i + 2] / ((3.0 * std::max(1.0, maxcost) + std::max(1.0, avg)) * 0.125) * 1e-4,
                   mag[N - 1] / mag[0] * T[i + 4]);
    if (nfixedrows < 0.3 * m)
      eps = std::min(eps, 1e-5);
    else if (nfixedrows < 0.5 * m)
      eps = std::max(std::min(eps, 1e-4), 0.1 * tols);
    else
      eps = std::max(std::min(eps, 0.001), 10.0 * tols);
  } else if (N < 0.5 * B) {
    eps = 0.01 * tols;
  } else {
    return 0;
  }
  if (pswitch == 2) eps *= 10.0;
  int32_t moved = 0;
  // Moves the bound of the given code outwards by amount.
  auto move = [&](int32_t cd, double amount) {
    if (cd < m)
      blc[cd] -= amount;
    else if (cd < 2 * m)
      buc[cd - m] += amount;
    else if (cd < 2 * m + n)
      blx[cd - 2 * m] -= amount;
    else
      bux[cd - 2 * m - n] += amount;
    ++moved;
  };
  auto item_of = [&](int32_t cd) {
    // The remainder folds a lower and an upper code onto one item: with m = 3 and n = 2, code 9
    // gives 3 + 3 % 2 = 4, the second variable.
    return cd < 2 * m ? cd % m : m + (cd - 2 * m) % std::max(n, 1);
  };
  auto cheap = [&](int32_t k) { return scaledcost(k) < 100.0; };
  for (int32_t t = 1; t < N; ++t) {
    if (mag[t] - mag[t - 1] >= tols) continue;
    // The lower neighbour of a close pair moves, so of three equal magnitudes the first two are
    // shifted and the last stays.
    const int32_t cd = code[t - 1], k = item_of(cd);
    // A shifted bound changes the objective by up to the cost times the shift, so very costly
    // items are left alone and those not cheap get a hundredth of eps.
    if (plaincost(k) >= 1e6) continue;
    const double r = simplex_rand(&stat->seed);
    move(cd, r * (cheap(k) ? eps : 0.01 * eps));
  }
  for (int32_t k = 0; k < m + n; ++k) {
    const int32_t bk = k < m ? bkc[k] : bkx[k - m];
    const double lo = k < m ? blc[k] : blx[k - m], up = k < m ? buc[k] : bux[k - m];
    // Zero bounds are shifted by an amount tied to tols alone; eps and pswitch have no influence
    // on it.
    const double size = cheap(k) ? 0.01 * tols : 1e-4 * tols;
    if ((bk == ZLM_BK_LO || bk == ZLM_BK_RA) && lo == 0.0)
      move(k < m ? k : 2 * m + (k - m), simplex_rand(&stat->seed) * size);
    if ((bk == ZLM_BK_UP || bk == ZLM_BK_RA) && up == 0.0)
      move(k < m ? m + k : 2 * m + n + (k - m), simplex_rand(&stat->seed) * size);
  }
  return moved;
}

// Lets the step run past the point where h = head[p] would block, by flipping group members whose
// flip pushes h back from its bound. Returns the number of flips listed in flipitem and flipdelta;
// on 0, kind, r and step are untouched and the ordinary step stands. flipitem and flipdelta need
// room for the usable members of the group.
int32_t psimplex_grouplongstep(int32_t m, const simplex_dupgroups *g, const int32_t *groupof,
                               const double *factor, const double *cc, const double *c,
                               const int32_t *bkc, const double *blc, const double *buc,
                               const int32_t *bkx, const double *blx, const double *bux,
                               const int32_t *skc, const int32_t *skx, int32_t q, int32_t dir,
                               double slope, double tolpiv, double tolslope, int32_t p,
                               const double *d, const int32_t *head, const double *xb, double limit,
                               int32_t *kind, int32_t *r, double *step, int32_t *flipitem,
                               double *flipdelta)
{
  struct member {
    int32_t item;
    double delta, length, rate;
  };
  const int32_t h = head[p];
  const int32_t grp = groupof[h];
  const double alpha = dir > 0 ? d[p] : -d[p];
  if (grp < 0 || std::fabs(alpha) <= tolpiv || factor[h] == 0.0) return 0;
  const itembounds b = bounds_of(h, m, bkc, blc, buc, bkx, blx, bux);
  double dist;
  if (alpha > 0.0 && simplex_haslower(b.bk))
    dist = xb[p] - b.bl;
  else if (alpha < 0.0 && simplex_hasupper(b.bk))
    dist = b.bu - xb[p];
  else
    return 0;
  const double a = std::fabs(alpha), ch = cost_of(h, m, cc, c);
  std::vector<member> members;
  for (int32_t e = g->begin[grp]; e < g->end[grp]; ++e) {
    const int32_t k = g->member[e];
    if (k == h || k == q || groupof[k] != grp || factor[k] == 0.0) continue;
    const int32_t sk = k < m ? skc[k] : skx[k - m];
    const itembounds bk = bounds_of(k, m, bkc, blc, buc, bkx, blx, bux);
    // Only an item resting at one of two bounds can flip to the other.
    if (bk.bk != ZLM_BK_RA || (sk != ZLM_SK_LOW && sk != ZLM_SK_UPR)) continue;
    const double rho = factor[k] / factor[h], range = bk.bu - bk.bl;
    // The flip of k moves xb[p] by -rho delta, which must undo h's move
    // (-alpha per unit of the step).
    const double delta = sk == ZLM_SK_LOW ? range : -range;
    if (!(range > 0.0) || -rho * delta * alpha <= 0.0) continue;
    const double dk = cost_of(k, m, cc, c) - rho * ch;
    // Length is the extra step the flip allows, rate the objective change per unit of step while k
    // moves. With rho = 2, range 3, k at its upper bound and alpha = 1, h is pushed up by 6, so
    // length is 6; with costs 5 for k and 2 for h, dk is 1 and rate is -0.5.
    members.push_back(
        {k, delta, range * std::fabs(rho) / a, (delta > 0.0 ? dk : -dk) * a / std::fabs(rho)});
  }
  // Cheapest members go first, so the loop can stop at the first one that no longer pays; equal
  // rates keep the group's order.
  std::stable_sort(members.begin(), members.end(),
                   [](const member &x, const member &y) { return x.rate < y.rate; });
  // While member k moves in h's place the objective falls by
  // slope - rate(k) per unit of the step (the members passed before it
  // rest at their new bounds).
  int32_t flips = 0, costly = -1;
  // The step at which h would reach its bound with no flips; each accepted flip puts it off by
  // that member's length.
  double at = std::max(dist, 0.0) / a, costlyat = 0.0;
  bool limited = false;
  for (const member &k : members) {
    if (at >= limit) {
      limited = true;
      break;
    }
    if (slope - k.rate <= tolslope) break;
    if (k.rate > 0.0 && costly < 0) {
      costly = flips;
      costlyat = at;
    }
    flipitem[flips] = k.item;
    flipdelta[flips] = k.delta;
    ++flips;
    at += k.length;
  }
  // The limit is tested before each member, so a last flip that carries the step past it has to be
  // caught here.
  if (flips == static_cast<int32_t>(members.size()) && at >= limit) limited = true;
  // A member that paid for its flip is dual infeasible at its new bound
  // while h stays basic: when the limit ends the step, h leaves at the
  // first such flip instead.
  if (limited && costly >= 0) {
    flips = costly;
    at = costlyat;
    limited = false;
  }
  if (flips == 0) return 0;
  if (limited) {
    *r = m;
    // No row leaves: the listed flips are made and the step ends at the caller's limit, with kind
    // and step left as they were.
    return flips;
  }
  *r = p;
  *kind = alpha > 0.0 ? PSIMPLEX_STEP_LEAVELOWER : PSIMPLEX_STEP_LEAVEUPPER;
  *step = dir > 0 ? at : -at;
  return flips;
}
