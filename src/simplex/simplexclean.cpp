// The clean-up run of the classic simplex driver: preparation of the working
// problem (cost shift, bound zeroing, superbasic items onto bounds), the
// recomputation of the starting point from its basis, the cycles of primal
// and dual runs with the restore of the true costs and bounds, and the
// measurement that ends them. Out of memory is trmcode 1; a bioptimizer word
// other than 0, 1 or 2 when the chooser is reached is fatal.
#include "simplex/simplexclean.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "cpub/rvector.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/dsimplex.h"
#include "simplex/simplexcleansetup.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexvalues.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// Adds up a_j'y over the half-open entry range begin[j] to end[j], so an empty column gives 0. The
// callers form a variable's reduced cost as c[j] less this sum, while a row's is cc[i] + y[i].
double column_dot(const spmatt *a, int32_t j, const double *y)
{
  double s = 0.0;
  for (int64_t e = a->begin[j]; e < a->end[j]; ++e) s += a->value[e] * y[a->index[e]];
  return s;
}

// The part of d that presses on a bound of key bk beyond tol, as the term
// bound * d of the dual objective (lower bounds for a positive d, upper
// bounds for a negative one; ranged keys have both).
double bound_term(int32_t bk, double bl, double bu, double d, double neg, double pos)
{
  // A one-sided key uses its single bound for both signs of d: a LO item with bl 3 and d -2 gives
  // -6. A ranged item picks by sign: with bounds 1 and 4, d -2 gives -8 and d 2 gives 2.
  if (d < -neg) {
    if (bk == ZLM_BK_LO) return bl * d;
    if (bk == ZLM_BK_UP || bk == ZLM_BK_RA) return bu * d;
  } else if (d > pos) {
    if (bk == ZLM_BK_LO || bk == ZLM_BK_RA) return bl * d;
    if (bk == ZLM_BK_UP) return bu * d;
  }
  // Reached when d lies between -neg and pos, and also for a free key, which has no bound to
  // multiply.
  return 0.0;
}

// The working problem and the points of the run: the cost and bound copies,
// the saved status keys, and the snapshot sets A (dual runs) and B (primal
// runs) of (xc, xx, y).
struct cleanwork {
  std::vector<double> cc, c, blc, buc, blx, bux;
  // The keys as they stood before the runs. simplex_cleanpush changes them together with the live
  // keys, whereas superbasics_to_bounds changes the live keys alone, so an item that it moved
  // still counts as superbasic in simplex_cleanbasicduals.
  std::vector<int32_t> skc0, skx0;
  // Sized once by copy_problem; the later std::copy calls write through begin() and rely on these
  // lengths. An inner run of the first cycle works in one of the sets, so the caller's point stays
  // as it was until a snapshot is copied back.
  std::vector<double> xcA, xxA, yA, xcB, xxB, yB;
  // Zero while shifted costs or zeroed bounds are in force, and set to the caller's constant again
  // when the true data come back.
  double cfix = 0.0;
};

// The basis of the status keys with its factorization; empty when the keys
// do not name numcon basic items or the basis does not factor.
struct keybasis {
  sysenvt *sys = nullptr;
  std::vector<int32_t> head;
  lut *lu = nullptr;
  keybasis(sysenvt *s, int32_t m, int32_t n, const spmatt *a, const int32_t *skc,
           const int32_t *skx)
      : sys(s)
  {
    // Walking k upwards puts basic row activities before basic variables, and write_heading lists
    // the keys in the same order.
    for (int32_t k = 0; k < m + n; ++k)
      if ((k < m ? skc[k] : skx[k - m]) == ZLM_SK_BAS) head.push_back(k);
    if (static_cast<int32_t>(head.size()) != m) {
      head.clear();
      return;
    }
    // With no rows there is nothing to factor; valid() then answers true although lu is null, so
    // users of lu test m > 0 as well.
    if (m == 0) return;
    // The exception leaves through cleanrun::run and ends as trmcode 1 in
    // simplex_cleanandoptimize.
    if (ludat_create(sys, m, m, &lu) != 0) throw std::bad_alloc();
    if (simplex_lufactor(sys, m, n, a, head.data(), lu, 0, nullptr, 0, nullptr) != 0) {
      // valid() judges by lu alone when there are rows, so a basis that does not factor must not
      // leave a handle behind. The list is emptied too, which makes basic_violation return 0.
      ludat_free(&lu);
      head.clear();
    }
  }
  ~keybasis() { ludat_free(&lu); }
  // The object owns the factorization and frees it in its destructor; a copy would free the same
  // one twice.
  keybasis(const keybasis &) = delete;
  keybasis &operator=(const keybasis &) = delete;
  bool valid(int32_t m) const { return m == 0 || lu != nullptr; }
};

// Sum of the bound violations of the basic values.
double basic_violation(int32_t m, const std::vector<int32_t> &head, const int32_t *bkc,
                       const double *blc, const double *buc, const int32_t *bkx, const double *blx,
                       const double *bux, const double *xc, const double *xx)
{
  // Violations are summed in full, without a tolerance: a value of 1.5 under a lower bound of 2
  // adds 0.5. Callers compare the total with their own threshold, and an empty list gives 0.
  double s = 0.0;
  for (int32_t p = 0; p < static_cast<int32_t>(head.size()); ++p) {
    const int32_t e = head[p];
    const bool row = e < m;
    const int32_t i = row ? e : e - m;
    const int32_t bk = row ? bkc[i] : bkx[i];
    const double v = row ? xc[i] : xx[i];
    const double bl = row ? blc[i] : blx[i], bu = row ? buc[i] : bux[i];
    if (simplex_haslower(bk) && v < bl) s += bl - v;
    if (simplex_hasupper(bk) && v > bu) s += v - bu;
  }
  return s;
}

// The dual infeasibility of y by status (the clean-up's own measure).
double dual_violation(int32_t m, int32_t n, const double *cc, const double *c, const spmatt *a,
                      const int32_t *bkc, const int32_t *bkx, const int32_t *skc,
                      const int32_t *skx, const double *y)
{
  // An item at its lower bound wants a reduced cost g of at least 0, one at its upper bound at
  // most 0, and a superbasic one exactly 0. For basic items the bound key decides which sign
  // counts, and basic ranged or fixed ones add nothing; neither do items with the fixed status.
  double s = 0.0;
  for (int32_t k = 0; k < m + n; ++k) {
    const bool row = k < m;
    const int32_t i = row ? k : k - m;
    const double g = row ? cc[i] + y[i] : c[i] - column_dot(a, i, y);
    const int32_t sk = row ? skc[i] : skx[i], bk = row ? bkc[i] : bkx[i];
    if (sk == ZLM_SK_LOW)
      s += std::max(-g, 0.0);
    else if (sk == ZLM_SK_UPR)
      s += std::max(g, 0.0);
    else if (sk == ZLM_SK_SUPBAS)
      s += std::fabs(g);
    else if (sk == ZLM_SK_BAS)
      s += bk == ZLM_BK_UP
               ? std::max(g, 0.0)
               : (bk == ZLM_BK_LO ? std::max(-g, 0.0) : (bk == ZLM_BK_FR ? std::fabs(g) : 0.0));
  }
  return s;
}

// Basic values recomputed from the basis: xcB, xxB from xc, xx with the
// basic values refined through the factorization; a refinement that makes
// the bound violations much worse is redone from the given values with a
// residual threshold. With copy, set A gets the same values.
void simplex_cleanprimal(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                         int32_t n, const spmatt *a, const int32_t *bkc, const int32_t *bkx,
                         const cleanwork &w, const double *xc, const double *xx, const keybasis &kb,
                         bool copy, std::vector<double> *xcA, std::vector<double> *xxA,
                         std::vector<double> *xcB, std::vector<double> *xxB)
{
  const double tp = par->tolx[0];
  // The given point is copied first, so a basis that did not factor simply passes these values on
  // unrefined.
  std::copy(xc, xc + m, xcB->begin());
  std::copy(xx, xx + n, xxB->begin());
  if (kb.valid(m) && m > 0) {
    const double before = basic_violation(m, kb.head, bkc, w.blc.data(), w.buc.data(), bkx,
                                          w.blx.data(), w.bux.data(), xcB->data(), xxB->data());
    std::vector<double> xb(m), work(2 * static_cast<size_t>(m));
    auto refine = [&](double tol) {
      // xb is gathered afresh on each call, because a second call starts from restored values and
      // must not carry on from the basic values of the first.
      simplex_gather_xb(sys, m, kb.head.data(), xcB->data(), xxB->data(), xb.data());
      for (int32_t step = 0; step < 2; ++step)
        simplex_refine_xb(sys, par, 0, tol, stat, m, n, a, nullptr, xcB->data(), xxB->data(),
                          kb.head.data(), xb.data(), kb.lu, nullptr, nullptr,
                          static_cast<int64_t>(work.size()), work.data());
    };
    refine(0.0);
    const double after = basic_violation(m, kb.head, bkc, w.blc.data(), w.buc.data(), bkx,
                                         w.blx.data(), w.bux.data(), xcB->data(), xxB->data());
    // With tp 1e-6, a violation that grows from 5e-7 to 2e-5 triggers the redo, and so does growth
    // from 1e-5 to 6e-5, a factor of 6. Growth from 1e-5 to 4e-5 is accepted, as is any result at
    // or below tp that started above it.
    if ((before < tp && after > 10.0 * tp) || (before > tp && after > tp && after / before > 5.0)) {
      // The rejected refinement has written into these vectors, so both go back to the given point
      // before the second attempt.
      std::copy(xc, xc + m, xcB->begin());
      std::copy(xx, xx + n, xxB->begin());
      refine(0.01 * tp);
    }
  }
  if (copy) {
    *xcA = *xcB;
    *xxA = *xxB;
  }
}

// Duals from the basis: yA from y, recomputed through the factorization
// when hotstart is 9 (redone with the dual threshold when that makes the
// dual infeasibility much worse); then slc = cc' + yA, slx = c' - A'yA.
void simplex_cleandual(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                       int32_t n, const spmatt *a, const int32_t *bkc, const int32_t *bkx,
                       const int32_t *skc, const int32_t *skx, const cleanwork &w, const double *y,
                       const keybasis &kb, bool copy, std::vector<double> *yA,
                       std::vector<double> *yB, double *slc, double *slx)
{
  const double tp = par->tolx[0], td = par->tols[0];
  std::copy(y, y + m, yA->begin());
  // Only hotstart 9 recomputes y. Under hotstart 8 the working costs were built by shift_costs
  // around the given y, so that y has to be kept for the costs to fit it.
  if (par->hotstart == 9 && kb.valid(m) && m > 0) {
    const double before =
        dual_violation(m, n, w.cc.data(), w.c.data(), a, bkc, bkx, skc, skx, yA->data());
    // The zero vectors stand where simplex_cleanbasicduals passes the real slc and slx, so here
    // the basic items are all asked for a reduced cost of zero.
    std::vector<double> zc(m, 0.0), zx(n, 0.0), work(2 * static_cast<size_t>(m));
    auto refine = [&](double tol) {
      for (int32_t step = 0; step < 2; ++step)
        simplex_refine_y(sys, par, 0, tol, stat, m, n, w.cc.data(), w.c.data(), a, yA->data(),
                         zc.data(), zx.data(), kb.head.data(), kb.lu, nullptr, nullptr,
                         static_cast<int64_t>(work.size()), work.data());
    };
    refine(0.0);
    const double after =
        dual_violation(m, n, w.cc.data(), w.c.data(), a, bkc, bkx, skc, skx, yA->data());
    if ((before < tp && after > 10.0 * tp) || (before > tp && after > tp && after / before > 5.0)) {
      std::copy(y, y + m, yA->begin());
      refine(td);
    }
  }
  // Done on every path, since slc and slx must belong to the y that was finally kept and to the
  // working costs, not to the duals that the caller handed in.
  simplex_dual_slacks(sys, par, m, n, w.cc.data(), w.c.data(), a, nullptr, yA->data(), slc, slx);
  if (copy) *yB = *yA;
}

// The dual values of the basic entries that are meant to be zero (a saved
// superbasic status, or within tols[1] of zero; fixed keys keep theirs) are
// set to zero and yA re-solved so that they are, with the reduced costs
// formed again.
void simplex_cleanbasicduals(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                             int32_t n, const spmatt *a, const int32_t *bkc, const int32_t *bkx,
                             const cleanwork &w, const keybasis &kb, std::vector<double> *yA,
                             double *slc, double *slx)
{
  if (!kb.valid(m) || m == 0) return;
  const double sigma = par->tols[1];
  int32_t count = 0;
  for (int32_t p = 0; p < m; ++p) {
    const int32_t e = kb.head[p];
    const bool row = e < m;
    const int32_t i = row ? e : e - m;
    // A reference into slc or slx, so that setting it to zero below changes the array that is then
    // handed to simplex_refine_y.
    double &s = row ? slc[i] : slx[i];
    const int32_t bk = row ? bkc[i] : bkx[i], saved = row ? w.skc0[i] : w.skx0[i];
    if (bk != ZLM_BK_FX && (saved == ZLM_SK_SUPBAS || std::fabs(s) < sigma)) {
      s = 0.0;
      ++count;
    }
  }
  // When no entry was set to zero, yA and the reduced costs already agree and both are left alone.
  if (count == 0) return;
  std::vector<double> work(2 * static_cast<size_t>(m));
  simplex_refine_y(sys, par, 0, 1e-4 * sigma, stat, m, n, w.cc.data(), w.c.data(), a, yA->data(),
                   slc, slx, kb.head.data(), kb.lu, nullptr, nullptr,
                   static_cast<int64_t>(work.size()), work.data());
  // A new yA changes the reduced costs of nonbasic items as well, so all of them are formed again,
  // not just the ones that were set to zero.
  simplex_dual_slacks(sys, par, m, n, w.cc.data(), w.c.data(), a, nullptr, yA->data(), slc, slx);
}

}  // namespace

// Turns a progress code of an inner run into the clean-up's own. Codes without an entry become 90,
// which cleanrun::run also reports itself after the crash stage.
int32_t simplex_cleancode(int32_t code)
{
  switch (code) {
  case 52: return 62;
  case 55: return 63;
  case 56: return 64;
  case 57: return 65;
  case 60: return 66;
  case 61: return 67;
  default: return 90;
  }
}

// The handle is the pair that cleanrun::inner keeps on its stack, holding the caller's function
// and handle. The caller's answer is returned unchanged, so its wish to stop reaches the inner
// run; without a function the answer is 0.
int32_t simplex_cleancallback(void *handle, int32_t code, const simplexstatt *stat)
{
  const simplexcleanpairt *pair = static_cast<const simplexcleanpairt *>(handle);
  if (pair == nullptr || pair->func == nullptr) return 0;
  return pair->func(pair->handle, simplex_cleancode(code), stat);
}

// Adds to start, item by item, the reduced cost times the bound that the item rests on. Items with
// a fixed key use the value formed from y even when slc or slx is given; the others prefer the
// given arrays. Null cc or c count as zero costs.
double simplex_dualobj(sysenvt *sys, int32_t group, const simplexparamt *par, simplexstatt *stat,
                       int32_t status, int32_t numcon, int32_t numvar, double tol, const double *cc,
                       const double *c, double start, const spmatt *a, const int32_t *bkc,
                       const double *blc, const double *buc, const int32_t *bkx, const double *blx,
                       const double *bux, const double *y, const int32_t *skc, const double *slc,
                       const int32_t *skx, const double *slx, const double *xc, const double *xx)
{
  systimert t0;
  if (par->timing) sysenv_timerstart(sys, &t0);
  double v = start;
  for (int32_t i = 0; i < numcon; ++i) {
    const int32_t bk = bkc[i];
    const double own = (cc ? cc[i] : 0.0) + y[i];
    if (bk == ZLM_BK_FX) {
      // A fixed row counts with either sign of its reduced cost: with cost 0, y 2 and bound 3 it
      // adds 6. When it is nonbasic and xc is given, its stored activity takes the place of the
      // bound.
      v += own * (skc && skc[i] != ZLM_SK_BAS && xc ? xc[i] : blc[i]);
      continue;
    }
    const double d = slc ? slc[i] : own;
    if (!skc) {
      v += bound_term(bk, blc[i], buc[i], d, tol, 0.0);
    } else if (skc[i] == ZLM_SK_LOW) {
      v += blc[i] * (status == 3 ? std::max(d, 0.0) : d);
    } else if (skc[i] == ZLM_SK_UPR) {
      v += buc[i] * (status == 3 ? std::min(d, 0.0) : d);
    } else if (skc[i] == ZLM_SK_BAS || skc[i] == ZLM_SK_SUPBAS) {
      // Basic and superbasic items should have a reduced cost of zero, so they add a term only
      // when it lies beyond tol.
      v += bound_term(bk, blc[i], buc[i], d, tol, tol);
    }
  }
  for (int32_t j = 0; j < numvar; ++j) {
    const int32_t bk = bkx[j];
    const double own = (c ? c[j] : 0.0) - column_dot(a, j, y);
    if (bk == ZLM_BK_FX) {
      v += own * (skx && skx[j] != ZLM_SK_BAS && xx ? xx[j] : blx[j]);
      continue;
    }
    const double d = slx ? slx[j] : own;
    if (!skx) {
      v += bound_term(bk, blx[j], bux[j], d, tol, tol);
    } else if (skx[j] == ZLM_SK_LOW) {
      v += blx[j] * (status != 3 ? std::max(d, 0.0) : d);
    } else if (skx[j] == ZLM_SK_UPR) {
      v += bux[j] * (status != 3 ? std::min(d, 0.0) : d);
    } else if (skx[j] == ZLM_SK_BAS || skx[j] == ZLM_SK_SUPBAS) {
      v += bound_term(bk, blx[j], bux[j], d, tol, tol);
    }
  }
  if (par->timing && group >= 0 && group < SIMPLEX_SLOTS)
    simplex_timer_add(sys, par, stat, group, SIMPLEX_TIMER_DUALOBJ, &t0);
  return v;
}

simplexcleanmeasuret simplex_cleanmeasure(int32_t m, int32_t n, double tp, double td,
                                          const double *cc, const double *c, const spmatt *a,
                                          const int32_t *bkc, const double *blc, const double *buc,
                                          const int32_t *bkx, const double *blx, const double *bux,
                                          const int32_t *skc, const int32_t *skx, const double *xc,
                                          const double *xx, const double *y, double *slc,
                                          double *suc, double *slx, double *sux)
{
  simplexcleanmeasuret ms{};
  for (int32_t k = 0; k < m + n; ++k) {
    const bool row = k < m;
    const int32_t i = row ? k : k - m;
    const int32_t bk = row ? bkc[i] : bkx[i], sk = row ? skc[i] : skx[i];
    const double bl = row ? blc[i] : blx[i], bu = row ? buc[i] : bux[i];
    const double x = row ? xc[i] : xx[i];
    const double s = row ? (cc ? cc[i] : 0.0) + y[i] : (c ? c[i] : 0.0) - column_dot(a, i, y);
    const bool lo = simplex_haslower(bk), up = simplex_hasupper(bk);
    const bool basicish = sk == ZLM_SK_BAS || sk == ZLM_SK_SUPBAS;
    // td only decides whether an item counts; once it does, the whole of s enters the sum, not the
    // excess over td. Items with the fixed status accept either sign and are left out.
    if (s < -td && (basicish || sk == ZLM_SK_LOW)) {
      ms.dsum += -s;
      ++ms.dcount;
      // flipsum collects the part of dsum on items that have a bound on the other side. An item at
      // its lower bound with s = -2 and a finite upper bound would be dual feasible there, so its
      // 2 goes into both sums.
      if (up) ms.flipsum += -s;
    } else if (s > td && (basicish || sk == ZLM_SK_UPR)) {
      ms.dsum += s;
      ++ms.dcount;
      if (lo) ms.flipsum += s;
    }
    if (lo && bl - tp > x) {
      ms.psum += bl - x;
      ++ms.pcount;
    } else if (up && x > bu + tp) {
      ms.psum += x - bu;
      ++ms.pcount;
    }
    // Splits s into the multipliers of the two bounds: at the upper bound, s = -2 gives 0 for the
    // lower and 2 for the upper one. Basic items get two zeros, and superbasic ones get a part
    // only on a side where they have a bound. What slc, suc, slx and sux held before is
    // overwritten.
    double pos = 0.0, neg = 0.0;
    switch (sk) {
    case ZLM_SK_BAS: break;
    case ZLM_SK_LOW: pos = std::max(s, 0.0); break;
    case ZLM_SK_UPR: neg = std::max(-s, 0.0); break;
    case ZLM_SK_FIX:
      pos = std::max(s, 0.0);
      neg = std::max(-s, 0.0);
      break;
    default:
      pos = lo ? std::max(s, 0.0) : 0.0;
      neg = up ? std::max(-s, 0.0) : 0.0;
      break;
    }
    (row ? slc : slx)[i] = pos;
    (row ? suc : sux)[i] = neg;
  }
  return ms;
}

int32_t simplex_cleanchooseoptimizer(double tp, double td, double ymax,
                                     const simplexcleanmeasuret *ms)
{
  // The dual infeasibility that would remain after moving every boxed offender to its other bound.
  // Such items are cheap for the dual simplex to repair, so they do not count against it at first.
  const double diff = ms->dsum - ms->flipsum;
  const double t = std::isnan(diff) ? 0.5 * td : std::max(0.5 * td, diff);
  // Large duals make the dual infeasibility weigh more. With td 1e-6 and diff 0, t is 5e-7: a ymax
  // of 1000 keeps v at 5e-7, below td, which picks the dual (2) if psum exceeds tp, while a ymax
  // of 4e6 lifts v to 2e-6 and the later tests decide.
  const double v = std::max(ymax / 1e6, 1.0) * t;
  if (v < td && ms->psum > tp) return 2;
  if (ms->psum <= tp || v <= td) return 1;
  const double w = std::isnan(ms->dsum) ? ms->psum : std::max(ms->psum, ms->dsum);
  // With both sums below 1 the sizes say little, so the counts decide, except that duals of 1e5 or
  // more always lead to the primal.
  if (w < 1.0) return ms->dcount >= ms->pcount || ymax >= 1e5 ? 1 : 2;
  // Held as doubles because the cubes below soon pass the range of int32_t: 2000 cubed is 8e9.
  const double pc = ms->pcount, dc = ms->dcount;
  // Weighs each sum by the cube of its count. With psum 10 on 10 items against dsum 2 on 20 items
  // and ymax up to 1e4, it compares 10000 with 16000 and returns 1, the primal.
  return ms->psum * pc * pc * pc <= std::max(ymax / 1e4, 1.0) * ms->dsum * dc * dc * dc ? 1 : 2;
}

// Moves superbasic variables onto a bound, or until a row activity reaches one, while xc follows
// each move. Fills the columns into buckets by length, then makes two passes over them. Returns
// the number of moves; a variable that can neither reach a bound nor be stopped by a row stays as
// it is.
int32_t simplex_cleanpush(double tau, int32_t m, int32_t n, const spmatt *a, const int32_t *bkc,
                          const double *blc, const double *buc, const int32_t *bkx,
                          const double *blx, const double *bux, int32_t *skc, int32_t *skx,
                          int32_t *skc0, int32_t *skx0, double *xc, double *xx)
{
  // The columns whose rows all pass, by their number of entries; the count
  // of each row is the number of passing scans that reached it.
  std::vector<int32_t> count(m, 0);
  std::vector<std::vector<int32_t>> bucket(m + 1);
  for (int32_t j = 0; j < n; ++j) {
    if (skx0[j] != ZLM_SK_SUPBAS) continue;
    bool all = true;
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) {
      const int32_t i = a->index[e];
      if (!(skc0[i] == ZLM_SK_SUPBAS || (bkc[i] == ZLM_BK_FR && std::fabs(xc[i]) < tau))) {
        all = false;
        break;
      }
      ++count[i];
    }
    // The key is the number of entries, capped at m so that it fits the m + 1 buckets. The passes
    // go down to key 1, so a column without entries stays where it is.
    if (all) bucket[std::min<int64_t>(a->end[j] - a->begin[j], m)].push_back(j);
  }
  struct limit {
    int32_t row = -1, status = 0;
    double step = 0.0;
  };
  int32_t moves = 0;
  // dx is taken before xx[j] changes, and xc gets the column times dx, so the activities follow
  // the variable. Live and saved key change together; the saved one is what later tests in this
  // routine read.
  auto set_value = [&](int32_t j, double v, int32_t sk) {
    const double dx = v - xx[j];
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) xc[a->index[e]] += a->value[e] * dx;
    xx[j] = v;
    skx[j] = skx0[j] = sk;
  };
  // The first pass makes only moves that end on a bound of the variable itself. The second also
  // allows a stop at a row's bound, which uses up that row for other columns. Both take the
  // longest columns first and, within a length, the last one entered.
  for (int32_t pass = 0; pass < 2; ++pass)
    for (int32_t key = m; key >= 1; --key)
      for (auto it = bucket[key].rbegin(); it != bucket[key].rend(); ++it) {
        const int32_t j = *it;
        // The buckets are not updated, so a column that the first pass put onto a bound turns up
        // again and has to be passed over.
        if (skx0[j] != ZLM_SK_SUPBAS) continue;
        limit U, Dn;
        bool stopped = false;
        auto offer = [&](limit *l, int32_t i, double num, double den, int32_t sk) {
          // The candidate's ratio is padded by 1e-8 / den while the stored step is not: num 2 and
          // den 4 compare as 0.5000000025 and are stored as 0.5. A row thus has to stop the move
          // sooner by more than its pad to displace the held one; within 1e-12 the row with the
          // smaller count wins.
          const double r = (num + 1e-8) / den;
          if (l->row < 0 || r + 1e-12 < l->step ||
              (r - 1e-12 <= l->step && count[i] < count[l->row])) {
            l->row = i;
            l->status = sk;
            l->step = num / den;
          }
        };
        for (int64_t e = a->begin[j]; e < a->end[j] && !stopped; ++e) {
          const int32_t i = a->index[e];
          const double v = a->value[e];
          // An earlier partial move may have put this row onto a bound since the buckets were
          // filled. Moving another column through it would push the activity off that bound, so
          // the column is given up.
          if (skc0[i] != ZLM_SK_SUPBAS) {
            stopped = true;
            break;
          }
          const bool lo = simplex_haslower(bkc[i]), up = simplex_hasupper(bkc[i]);
          // For a positive entry the activity rises with the variable, so the row's upper bound
          // limits the way up and its lower bound the way down; for a negative entry the two
          // change places. A stored zero limits nothing.
          if (v > 0.0) {
            if (lo) offer(&Dn, i, xc[i] - blc[i], v, ZLM_SK_LOW);
            if (up) offer(&U, i, buc[i] - xc[i], v, ZLM_SK_UPR);
          } else if (v < 0.0) {
            if (up) offer(&Dn, i, buc[i] - xc[i], -v, ZLM_SK_UPR);
            if (lo) offer(&U, i, xc[i] - blc[i], -v, ZLM_SK_LOW);
          }
        }
        if (stopped) continue;
        const bool hu = simplex_hasupper(bkx[j]), hl = simplex_haslower(bkx[j]);
        const bool hasU = U.row >= 0, hasD = Dn.row >= 0;
        auto full = [&](bool upper) {
          // The variable leaves the superbasic set here, so its rows are then counted as reached
          // by one column fewer, which shifts the ties in later ratio tests.
          set_value(j, upper ? bux[j] : blx[j], upper ? ZLM_SK_UPR : ZLM_SK_LOW);
          for (int64_t e = a->begin[j]; e < a->end[j]; ++e) --count[a->index[e]];
          ++moves;
        };
        // The variable stays superbasic and the row takes the bound status instead. With activity
        // 3, upper bound 5 and entry 2 the step is 1: the variable rises by 1 and the activity
        // reaches 5.
        auto partial = [&](const limit &l, double dir) {
          const double dx = dir * l.step;
          for (int64_t e = a->begin[j]; e < a->end[j]; ++e) xc[a->index[e]] += a->value[e] * dx;
          xx[j] += dx;
          skc[l.row] = skc0[l.row] = l.status;
          // Written from the bound itself, so that a row with a bound status sits exactly on it
          // despite rounding in the update above.
          xc[l.row] = l.status == ZLM_SK_LOW ? blc[l.row] : buc[l.row];
          ++moves;
        };
        // The upper bound is taken when no row blocks the way up. If rows block only the way up,
        // or nothing blocks and there is no upper bound, the lower bound is taken. When rows block
        // both ways, a bound that comes before its row limit is preferred, the upper one first,
        // and only then a partial move, downwards if possible.
        if (!hasU && hu) {
          full(true);
        } else if (hasU && !hasD && hl) {
          full(false);
        } else if (!hasU && !hasD && !hu && hl) {
          full(false);
        } else if (hasU && hu && bux[j] <= xx[j] + U.step + 1e-12) {
          full(true);
        } else if (hasD) {
          if (hl && xx[j] - Dn.step <= blx[j] + 1e-12)
            full(false);
          else if (pass == 1)
            partial(Dn, -1.0);
        } else if (hasU && pass == 1) {
          partial(U, 1.0);
        }
      }
  return moves;
}

namespace {

// One clean-up call: the working problem, the points and the loop state.
class cleanrun {
public:
  cleanrun(sysenvt *sys, simplexparamt *par, simplexstatt *stat, const simplexprobt *prob,
           simplexsolt *sol)
      : sys_(sys),
        par_(par),
        stat_(stat),
        prob_(prob),
        sol_(sol),
        m_(prob->numcon),
        n_(prob->numvar)
  {}

  void run(int32_t solsta, int32_t crash);

private:
  sysenvt *sys_;
  simplexparamt *par_;
  simplexstatt *stat_;
  const simplexprobt *prob_;
  simplexsolt *sol_;
  int32_t m_, n_;
  cleanwork w_;
  // True while the working costs or bounds differ from the caller's. As long as either is set, the
  // loop in run does not accept a point as optimal.
  bool shift_ = false, zeroing_ = false;
  bool verified_ = false;  // the start's basis factored and its point was recomputed
  bool ran_ = false;       // an inner run has written the heading
  int32_t prosta_ = 0, solsta_ = 0;

  bool lower(int32_t k) const
  {
    return simplex_haslower(k < m_ ? prob_->bkc[k] : prob_->bkx[k - m_]);
  }
  bool upper(int32_t k) const
  {
    return simplex_hasupper(k < m_ ? prob_->bkc[k] : prob_->bkx[k - m_]);
  }
  int32_t &status(int32_t k) { return k < m_ ? sol_->skc[k] : sol_->skx[k - m_]; }
  double &value(int32_t k) { return k < m_ ? sol_->xc[k] : sol_->xx[k - m_]; }
  // The working bound, which differs from the caller's while zeroing_ is set. The keys do not
  // change with it, so lower(k) and upper(k) still tell whether the value means anything.
  double wlower(int32_t k) const { return k < m_ ? w_.blc[k] : w_.blx[k - m_]; }
  double wupper(int32_t k) const { return k < m_ ? w_.buc[k] : w_.bux[k - m_]; }

  void copy_problem();
  void zero_bounds();
  void shift_costs();
  void snap_superbasics();
  void superbasics_to_bounds();
  void inner(bool primal, bool firstcycle, double *xc, double *xx, double *y);
  bool any_superbasic() const;
  bool consistent(const double *xc, const double *xx) const;
  bool basic_duals_off() const;
  void write_heading();
  bool setup();
  bool ray_valid(const double *slc, const double *slx) const;
};

// Whether the dual values of a ray (y with zero costs) certify primal
// infeasibility: each presses only on bounds its item has, and the dual
// objective is positive beyond the dual tolerance.
bool cleanrun::ray_valid(const double *slc, const double *slx) const
{
  double obj = 0.0, big = 0.0;
  const double tol = par_->tols[0];
  for (int32_t k = 0; k < m_ + n_; ++k) {
    const double d = k < m_ ? slc[k] : slx[k - m_];
    const bool row = k < m_;
    const int32_t i = row ? k : k - m_;
    // Checked against the caller's bounds, not the working ones. A dual value within tol on a side
    // without a bound is tolerated, but adds nothing to the objective below.
    if (d > tol && !lower(k)) return false;
    if (d < -tol && !upper(k)) return false;
    if (d > 0.0 && lower(k)) obj += d * (row ? prob_->blc[i] : prob_->blx[i]);
    if (d < 0.0 && upper(k)) obj += d * (row ? prob_->buc[i] : prob_->bux[i]);
    big = std::max(big, std::fabs(d));
  }
  // The test is relative to the size of the ray, since a ray may be scaled at will: with tol 1e-6
  // and a largest entry of 1000 the objective has to exceed 1e-3. An all-zero ray fails.
  return big > 0.0 && obj > tol * big;
}

// The set-up of the first dual run on set A: dual moves and slack exchanges
// in the rows whose basic slack is alone in its row. A certificate it finds
// is taken (set A with split bound duals) when it holds; true then.
bool cleanrun::setup()
{
  const int32_t m = m_, n = n_;
  std::vector<int32_t> head;
  for (int32_t k = 0; k < m + n; ++k)
    if (status(k) == ZLM_SK_BAS) head.push_back(k);
  if (static_cast<int32_t>(head.size()) != m || m == 0) return false;
  // The matrix by rows.
  const spmatt *a = prob_->a;
  // Counts go one place to the right, so the running sum turns them into row starts: rows of 2 and
  // 1 entries give 0, 2, 3. re begins as a copy of the starts and moves to the row ends as entries
  // are filled in.
  std::vector<int64_t> rb(m + 1, 0), re(m);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) ++rb[a->index[e] + 1];
  for (int32_t i = 0; i < m; ++i) rb[i + 1] += rb[i];
  // The extra element keeps the arrays non-empty for a matrix without entries.
  std::vector<int32_t> ri(static_cast<size_t>(rb[m]) + 1, 0);
  std::vector<double> rv(static_cast<size_t>(rb[m]) + 1, 0.0);
  for (int32_t i = 0; i < m; ++i) re[i] = rb[i];
  for (int32_t j = 0; j < n; ++j)
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) {
      const int64_t at = re[a->index[e]]++;
      ri[at] = j;
      rv[at] = a->value[e];
    }
  rb.pop_back();
  spmatt *at = spmat_createover(sys_, nullptr, m, n, m, n, 0, static_cast<int64_t>(ri.size()),
                                rb.data(), re.data(), ri.data(), rv.data());
  if (!at) throw std::bad_alloc();
  // simplex_cleansetup works directly on the keys, yA and the reduced costs. These copies allow a
  // return to the start if its certificate turns out not to hold.
  const std::vector<int32_t> skc(sol_->skc, sol_->skc + m), skx(sol_->skx, sol_->skx + n);
  const std::vector<double> y(w_.yA), slc(sol_->slc, sol_->slc + m), slx(sol_->slx, sol_->slx + n);
  int32_t ps = 0, ss = 0;
  simplex_cleansetup(sys_, par_, stat_, &ps, &ss, m, n, a, at, prob_->bkc, w_.blc.data(),
                     w_.buc.data(), prob_->bkx, w_.blx.data(), w_.bux.data(), sol_->skc, sol_->skx,
                     w_.skc0.data(), w_.skx0.data(), w_.yA.data(), sol_->slc, sol_->slx,
                     w_.xcA.data(), w_.xxA.data(), head.data());
  spmat_destroy(&at);
  // With any other outcome the changes made by the set-up are kept, and the dual run starts from
  // them.
  if (ss != ZLM_SOL_STA_PRIM_INFEAS_CER) return false;
  if (ray_valid(sol_->slc, sol_->slx)) {
    prosta_ = ps;
    solsta_ = ss;
    std::copy(w_.yA.begin(), w_.yA.end(), sol_->y);
    std::copy(w_.xcA.begin(), w_.xcA.end(), sol_->xc);
    std::copy(w_.xxA.begin(), w_.xxA.end(), sol_->xx);
    for (int32_t k = 0; k < m + n; ++k) {
      double &l = k < m ? sol_->slc[k] : sol_->slx[k - m];
      double &u = k < m ? sol_->suc[k] : sol_->sux[k - m];
      // slc and slx hold signed reduced costs up to here. The upper part has to be taken first,
      // since the next line overwrites the value: -3 becomes 3 for the upper bound and 0 for the
      // lower.
      u = std::max(-l, 0.0);
      l = std::max(l, 0.0);
    }
    return true;
  }
  // A ray that does not hold: the start goes on as it was.
  std::copy(skc.begin(), skc.end(), sol_->skc);
  std::copy(skx.begin(), skx.end(), sol_->skx);
  w_.yA = y;
  std::copy(slc.begin(), slc.end(), sol_->slc);
  std::copy(slx.begin(), slx.end(), sol_->slx);
  return false;
}

void cleanrun::copy_problem()
{
  const int32_t m = m_, n = n_;
  // The working costs are full vectors even where the caller gave none, so code that reads w_
  // needs no null test.
  w_.cc.assign(m, 0.0);
  if (prob_->cc) std::copy(prob_->cc, prob_->cc + m, w_.cc.begin());
  w_.c.assign(n, 0.0);
  if (prob_->c) std::copy(prob_->c, prob_->c + n, w_.c.begin());
  w_.blc.assign(prob_->blc, prob_->blc + m);
  w_.buc.assign(prob_->buc, prob_->buc + m);
  w_.blx.assign(prob_->blx, prob_->blx + n);
  w_.bux.assign(prob_->bux, prob_->bux + n);
  w_.cfix = prob_->cfix;
  for (std::vector<double> *v : {&w_.xcA, &w_.yA, &w_.xcB, &w_.yB}) v->assign(m, 0.0);
  for (std::vector<double> *v : {&w_.xxA, &w_.xxB}) v->assign(n, 0.0);
}

// A certificate of dual infeasibility: every finite bound becomes 0, so that
// every basic solution is primal feasible, and the duals are cleared.
void cleanrun::zero_bounds()
{
  for (int32_t k = 0; k < m_ + n_; ++k) {
    if (lower(k)) (k < m_ ? w_.blc[k] : w_.blx[k - m_]) = 0.0;
    if (upper(k)) (k < m_ ? w_.buc[k] : w_.bux[k - m_]) = 0.0;
  }
  std::fill(sol_->y, sol_->y + m_, 0.0);
  std::fill(sol_->slc, sol_->slc + m_, 0.0);
  std::fill(sol_->suc, sol_->suc + m_, 0.0);
  std::fill(sol_->slx, sol_->slx + n_, 0.0);
  std::fill(sol_->sux, sol_->sux + n_, 0.0);
  zeroing_ = true;
  // Leads run to its primal branch. It is written into the caller's parameters, in place of the
  // hotstart they held.
  par_->hotstart = 7;
  w_.cfix = 0.0;
}

// A certificate of primal infeasibility: the nonbasic items go onto their
// bounds and the working costs become those for which the given duals are
// exactly dual feasible.
void cleanrun::shift_costs()
{
  for (int32_t k = 0; k < m_ + n_; ++k) {
    const int32_t sk = status(k);
    // Status and value are made to agree before the duals are used. Superbasic items stay where
    // they are; superbasics_to_bounds deals with them later.
    if (sk == ZLM_SK_LOW) value(k) = wlower(k);
    if (sk == ZLM_SK_UPR || sk == ZLM_SK_FIX) value(k) = wupper(k);
  }
  const double *y = sol_->y;
  // Chooses cc so that cc + y equals sl - su: at the upper bound with y 2, sl 0 and su 3 it
  // becomes -5, a reduced cost of -3. If the difference has the wrong sign for the status, cc is
  // -y and the reduced cost 0. Basic and fixed rows keep their true cost. Needs slc and suc still
  // apart, so it runs before run subtracts them.
  for (int32_t i = 0; i < m_; ++i) {
    const double sl = sol_->slc[i], su = sol_->suc[i];
    const int32_t sk = sol_->skc[i];
    if (sk == ZLM_SK_UPR)
      w_.cc[i] = su < sl ? -y[i] : sl - y[i] - su;
    else if (sk == ZLM_SK_LOW)
      w_.cc[i] = sl < su ? -y[i] : sl - y[i] - su;
    else if (sk == ZLM_SK_SUPBAS)
      w_.cc[i] = -y[i];
  }
  for (int32_t j = 0; j < n_; ++j) {
    const double sl = sol_->slx[j], su = sol_->sux[j];
    const double t = column_dot(prob_->a, j, y);
    const int32_t sk = sol_->skx[j];
    if (sk == ZLM_SK_UPR)
      w_.c[j] = su < sl ? t : t + sl - su;
    else if (sk == ZLM_SK_LOW)
      w_.c[j] = sl < su ? t : t + sl - su;
    else if (sk == ZLM_SK_SUPBAS)
      w_.c[j] = t;
  }
  shift_ = true;
  par_->hotstart = 8;
  w_.cfix = 0.0;
}

// Kind 9: superbasic items on or beyond a working bound go onto it; then
// every item at a bound takes the caller's bound value.
void cleanrun::snap_superbasics()
{
  for (int32_t k = 0; k < m_ + n_; ++k) {
    int32_t &sk = status(k);
    double &x = value(k);
    bool changed = false;
    if (sk == ZLM_SK_SUPBAS && lower(k) && x <= wlower(k)) {
      sk = ZLM_SK_LOW;
      x = wlower(k);
      changed = true;
    }
    // An item that was just put onto its lower bound is tested again, so one with equal bounds
    // ends at the upper: with both at 5, a value of 4 first becomes 5 at lower and then 5 at
    // upper.
    if ((sk == ZLM_SK_SUPBAS || changed) && upper(k) && wupper(k) <= x) {
      sk = ZLM_SK_UPR;
      x = wupper(k);
    }
  }
  for (int32_t k = 0; k < m_ + n_; ++k) {
    const int32_t sk = status(k);
    const bool row = k < m_;
    const int32_t i = row ? k : k - m_;
    if (sk == ZLM_SK_UPR || sk == ZLM_SK_FIX) value(k) = row ? prob_->buc[i] : prob_->bux[i];
    if (sk == ZLM_SK_LOW) value(k) = row ? prob_->blc[i] : prob_->blx[i];
  }
}

// After a cost shift: the superbasic items left go onto a bound (a free one
// stays superbasic at zero).
void cleanrun::superbasics_to_bounds()
{
  for (int32_t k = 0; k < m_ + n_; ++k) {
    int32_t &sk = status(k);
    if (sk != ZLM_SK_SUPBAS) continue;
    const int32_t bk = k < m_ ? prob_->bkc[k] : prob_->bkx[k - m_];
    if (bk == ZLM_BK_UP) {
      sk = ZLM_SK_UPR;
      value(k) = wupper(k);
    } else if (bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA) {
      sk = ZLM_SK_LOW;
      value(k) = wlower(k);
    } else {
      value(k) = 0.0;
    }
  }
}

bool cleanrun::any_superbasic() const
{
  const double tol = par_->tolx[0];
  for (int32_t k = 0; k < m_ + n_; ++k) {
    const bool row = k < m_;
    const int32_t i = row ? k : k - m_;
    if ((row ? sol_->skc[i] : sol_->skx[i]) != ZLM_SK_SUPBAS) continue;
    const int32_t bk = row ? prob_->bkc[i] : prob_->bkx[i];
    // A free item that is superbasic near zero is no reason for a run, since it has no bound to go
    // to.
    if (bk != ZLM_BK_FR || std::fabs(row ? sol_->xc[i] : sol_->xx[i]) >= tol) return true;
  }
  return false;
}

// Whether the activities are those of the values: |(A xx)_i - xc_i| within
// tolx[0] (1 + |xc_i|).
bool cleanrun::consistent(const double *xc, const double *xx) const
{
  // r starts as -xc and gathers A xx column by column, which leaves the residual of each row. With
  // tolx[0] 1e-6, an activity of 99 may differ by up to 1e-4.
  std::vector<double> r(xc, xc + m_);
  for (double &v : r) v = -v;
  for (int32_t j = 0; j < n_; ++j) spmat_axpyvec(xx[j], prob_->a, j, r.data());
  for (int32_t i = 0; i < m_; ++i)
    if (std::fabs(r[i]) > par_->tolx[0] * (1.0 + std::fabs(xc[i]))) return false;
  return true;
}

// Whether a basic entry has a dual value beyond tols[0].
bool cleanrun::basic_duals_off() const
{
  const double tol = par_->tols[0];
  for (int32_t k = 0; k < m_ + n_; ++k) {
    const bool row = k < m_;
    const int32_t i = row ? k : k - m_;
    if ((row ? sol_->skc[i] : sol_->skx[i]) != ZLM_SK_BAS) continue;
    // Reads slc and slx as signed reduced costs, so it has to be called while they are not yet
    // split into lower and upper parts.
    if (std::fabs(row ? sol_->slc[i] : sol_->slx[i]) > tol) return true;
  }
  return false;
}

// One run of the primal or the dual simplex on the working problem from
// the caller's status keys and the given point; the first cycle's runs
// report through the clean-up's own progress codes.
void cleanrun::inner(bool primal, bool firstcycle, double *xc, double *xx, double *y)
{
  const simplexprobt wp{m_,
                        n_,
                        prob_->a,
                        w_.cc.data(),
                        w_.c.data(),
                        w_.cfix,
                        prob_->bkc,
                        w_.blc.data(),
                        w_.buc.data(),
                        prob_->bkx,
                        w_.blx.data(),
                        w_.bux.data()};
  // The keys, duals and heading are the caller's arrays, so the run's final basis lands there
  // directly. Only xc, xx and y may point to a snapshot set.
  simplexsolt s{0,         0,         sol_->skc, sol_->skx, xc,          xx,  y,
                sol_->slc, sol_->suc, sol_->slx, sol_->sux, sol_->basis, 0.0, 0.0};
  simplexparamt ip = *par_;
  // Changed in a copy only: par_->hotstart still tells the loop in run which kind of clean-up is
  // under way.
  ip.hotstart = 1;
  // Remembers the caller's callback, which is put back after the run. The pair lives on this stack
  // frame, so stat_ must not go on pointing to it after the return.
  simplexcleanpairt pair{stat_->progresshandle, stat_->progress};
  if (firstcycle && stat_->progress) {
    stat_->progress = simplex_cleancallback;
    stat_->progresshandle = &pair;
  }
  if (primal)
    psimplex_optimize(sys_, &ip, stat_, &wp, 1, &s);
  else
    dsimplex_optimize(sys_, &ip, stat_, &wp, 1, &s);
  stat_->progress = pair.func;
  stat_->progresshandle = pair.handle;
  prosta_ = s.prosta;
  solsta_ = s.solsta;
  ran_ = true;
}

void cleanrun::write_heading()
{
  // An inner run has already left its heading in sol_->basis, and rebuilding it from the keys
  // could change its order.
  if (ran_ || !sol_->basis) return;
  int32_t p = 0;
  for (int32_t k = 0; k < m_ + n_ && p < m_; ++k)
    if (status(k) == ZLM_SK_BAS) sol_->basis[p++] = k;
  // m + n is one past the last item and marks an empty position: with 3 rows, 4 variables and only
  // two basic items the third slot gets 7.
  for (; p < m_; ++p) sol_->basis[p] = m_ + n_;
}

void cleanrun::run(int32_t given, int32_t crash)
{
  const int32_t m = m_, n = n_;
  copy_problem();
  if (given == 6) zero_bounds();
  if (given == 5) shift_costs();
  // From here slc and slx hold signed reduced costs. This comes after shift_costs, which needs the
  // two parts, and after zero_bounds, which clears them.
  for (int32_t i = 0; i < m; ++i) sol_->slc[i] -= sol_->suc[i];
  for (int32_t j = 0; j < n; ++j) sol_->slx[j] -= sol_->sux[j];
  w_.skc0.assign(sol_->skc, sol_->skc + m);
  w_.skx0.assign(sol_->skx, sol_->skx + n);
  if (par_->hotstart == 9) {
    // Snapping changes the live keys only, so the saved ones are taken again afterwards. Hotstart
    // is still 9 here only if neither kind of certificate was given, as those two set 7 or 8.
    snap_superbasics();
    w_.skc0.assign(sol_->skc, sol_->skc + m);
    w_.skx0.assign(sol_->skx, sol_->skx + n);
  }
  if (crash != 0) {
    if (given != 5)
      simplex_cleanpush(par_->tols[2], m, n, prob_->a, prob_->bkc, w_.blc.data(), w_.buc.data(),
                        prob_->bkx, w_.blx.data(), w_.bux.data(), sol_->skc, sol_->skx,
                        w_.skc0.data(), w_.skx0.data(), sol_->xc, sol_->xx);
    stat_->trmcode = simplex_progress(sys_, stat_, 90);
    // The user's stop leaves at once, with both statuses still 0 and the heading not written.
    if (stat_->trmcode != 0) return;
  }
  if (given == 5) superbasics_to_bounds();

  bool P = false, D = false;
  // Kept apart because par_->hotstart becomes 1 after the first cycle, while the order of the runs
  // depends on the first value throughout.
  const int32_t entry = par_->hotstart;
  {
    // The block ends the life of this factorization before the loop starts, where the runs change
    // the basis and dual_part factors its own.
    const keybasis kb(sys_, m, n, prob_->a, sol_->skc, sol_->skx);
    verified_ = kb.valid(m) && static_cast<int32_t>(kb.head.size()) == m;
    if (entry == 8) {
      std::copy(sol_->y, sol_->y + m, w_.yA.begin());
      std::copy(sol_->xc, sol_->xc + m, w_.xcA.begin());
      std::copy(sol_->xx, sol_->xx + n, w_.xxA.begin());
      D = true;
    }
    if (entry == 9) {
      P = D = true;
      simplex_cleanprimal(sys_, par_, stat_, m, n, prob_->a, prob_->bkc, prob_->bkx, w_, sol_->xc,
                          sol_->xx, kb, true, &w_.xcA, &w_.xxA, &w_.xcB, &w_.xxB);
      simplex_cleandual(sys_, par_, stat_, m, n, prob_->a, prob_->bkc, prob_->bkx, sol_->skc,
                        sol_->skx, w_, sol_->y, kb, true, &w_.yA, &w_.yB, sol_->slc, sol_->slx);
    } else if (entry == 7) {
      std::copy(sol_->y, sol_->y + m, w_.yB.begin());
      P = true;
      simplex_cleanprimal(sys_, par_, stat_, m, n, prob_->a, prob_->bkc, prob_->bkx, w_, sol_->xc,
                          sol_->xx, kb, false, &w_.xcA, &w_.xxA, &w_.xcB, &w_.xxB);
    } else if (entry == 8) {
      simplex_cleandual(sys_, par_, stat_, m, n, prob_->a, prob_->bkc, prob_->bkx, sol_->skc,
                        sol_->skx, w_, sol_->y, kb, false, &w_.yA, &w_.yB, sol_->slc, sol_->slx);
    }
  }

  bool first = true, cont = true;
  double F = 1.0;
  bool done = false;
  // P and D say which runs the cycle makes. If hotstart is none of 7, 8 and 9, both are false, and
  // the call ends without a run and with both statuses 0.
  while (!done && stat_->trmcode == 0 && (P || D)) {
    auto primal_part = [&]() {
      std::fill(sol_->slc, sol_->slc + m, 0.0);
      std::fill(sol_->suc, sol_->suc + m, 0.0);
      std::fill(sol_->slx, sol_->slx + n, 0.0);
      std::fill(sol_->sux, sol_->sux + n, 0.0);
      if (!first)
        inner(true, false, sol_->xc, sol_->xx, sol_->y);
      else if (!verified_ || any_superbasic())
        inner(true, true, w_.xcB.data(), w_.xxB.data(), w_.yB.data());
      if (first) {
        if (solsta_ == 6) {
          std::copy(w_.yB.begin(), w_.yB.end(), sol_->y);
          std::copy(w_.xcB.begin(), w_.xcB.end(), sol_->xc);
          std::copy(w_.xxB.begin(), w_.xxB.end(), sol_->xx);
          done = true;
          return;
        }
        // Any other status of a first run holds for the working problem only, so it is dropped and
        // the measurement decides.
        prosta_ = solsta_ = 0;
        // The dual run that follows in the same cycle is to start from the point that the primal
        // run reached.
        if (D && entry != 8) {
          w_.xcA = w_.xcB;
          w_.xxA = w_.xxB;
        }
      }
    };
    auto dual_part = [&]() {
      if (first) {
        // primal_part has cleared slc and slx and may have changed the basis, so the reduced costs
        // are formed again for yA before the set-up reads them.
        simplex_dual_slacks(sys_, par_, m, n, w_.cc.data(), w_.c.data(), prob_->a, nullptr,
                            w_.yA.data(), sol_->slc, sol_->slx);
        if (setup()) {
          done = true;
          return;
        }
        // The primal run or the set-up may have exchanged basic items, so the factorization is
        // built from the present keys rather than kept from the start.
        const keybasis kb(sys_, m, n, prob_->a, sol_->skc, sol_->skx);
        simplex_cleanbasicduals(sys_, par_, stat_, m, n, prob_->a, prob_->bkc, prob_->bkx, w_, kb,
                                &w_.yA, sol_->slc, sol_->slx);
        verified_ = verified_ && kb.valid(m);
      }
      if (!first)
        inner(false, false, sol_->xc, sol_->xx, sol_->y);
      else if (m > 0 && (!verified_ || basic_duals_off()))
        inner(false, true, w_.xcA.data(), w_.xxA.data(), w_.yA.data());
      if (first) {
        if (solsta_ == 5) {
          std::copy(w_.yA.begin(), w_.yA.end(), sol_->y);
          std::copy(w_.xcA.begin(), w_.xcA.end(), sol_->xc);
          std::copy(w_.xxA.begin(), w_.xxA.end(), sol_->xx);
          done = true;
          return;
        }
        prosta_ = solsta_ = 0;
      }
      if (entry == 8 && P) {
        for (int32_t i = 0; i < m; ++i)
          if (sol_->skc[i] != ZLM_SK_BAS) sol_->skc[i] = w_.skc0[i];
        for (int32_t j = 0; j < n; ++j)
          if (sol_->skx[j] != ZLM_SK_BAS) sol_->skx[j] = w_.skx0[j];
        const double *xc = first ? w_.xcA.data() : sol_->xc;
        const double *xx = first ? w_.xxA.data() : sol_->xx;
        std::copy(xc, xc + m, w_.xcB.begin());
        std::copy(xx, xx + n, w_.xxB.begin());
      }
    };
    // Shifted costs are made for a dual feasible start, so the dual run goes first there. In the
    // other cases the primal run goes first, and the dual one, if wanted, takes over its point.
    if (entry == 8) {
      if (D) dual_part();
      if (!done && P && stat_->trmcode == 0) primal_part();
    } else {
      if (P) primal_part();
      if (!done && D && stat_->trmcode == 0) dual_part();
    }
    if (done || stat_->trmcode != 0) break;

    // The true costs and bounds come back in the second cycle.
    const bool inforce = shift_ || zeroing_;
    // F is 1 in the first cycle and 0 after it, so the second cycle's run still works on the
    // shifted costs and the true ones return after it. If that run ends with status 5, cont
    // becomes false and the certificate stands; otherwise its point is measured on the true costs.
    if (shift_ && F == 0.0) {
      w_.cc.assign(m, 0.0);
      if (prob_->cc) std::copy(prob_->cc, prob_->cc + m, w_.cc.begin());
      w_.c.assign(n, 0.0);
      if (prob_->c) std::copy(prob_->c, prob_->c + n, w_.c.begin());
      shift_ = false;
      cont = solsta_ != 5;
      if (cont) prosta_ = solsta_ = 0;
      std::copy(sol_->y, sol_->y + m, w_.yA.begin());
      std::copy(sol_->xc, sol_->xc + m, w_.xcA.begin());
      std::copy(sol_->xx, sol_->xx + n, w_.xxA.begin());
      w_.cfix = prob_->cfix;
    }
    if (zeroing_ && F == 0.0) {
      w_.blc.assign(prob_->blc, prob_->blc + m);
      w_.buc.assign(prob_->buc, prob_->buc + m);
      w_.blx.assign(prob_->blx, prob_->blx + n);
      w_.bux.assign(prob_->bux, prob_->bux + n);
      zeroing_ = false;
      cont = solsta_ != 6;
      if (cont) prosta_ = solsta_ = 0;
      std::copy(sol_->y, sol_->y + m, w_.yB.begin());
      std::copy(sol_->xc, sol_->xc + m, w_.xcB.begin());
      std::copy(sol_->xx, sol_->xx + n, w_.xxB.begin());
      w_.cfix = prob_->cfix;
    }
    // Uses the flags as they were before the restore above, so the first cycle with altered data
    // sets F to 0 and the second one finds it so.
    if (inforce) F = 0.0;
    // Without altered data, cont is still false from the end of the first cycle, so the second
    // cycle's own statuses are the result and nothing is measured again.
    if (!first && !cont) break;

    // The measurement of the snapshot.
    const bool setB = entry == 8 ? P : !D;
    double *sx = first ? (setB ? w_.xcB.data() : w_.xcA.data()) : sol_->xc;
    double *sxx = first ? (setB ? w_.xxB.data() : w_.xxA.data()) : sol_->xx;
    double *sy = first ? (setB ? w_.yB.data() : w_.yA.data()) : sol_->y;
    if (!cont) break;
    const double tp = par_->tolx[0], td = par_->tols[0];
    const simplexcleanmeasuret ms = simplex_cleanmeasure(
        m, n, tp, td, w_.cc.data(), w_.c.data(), prob_->a, prob_->bkc, w_.blc.data(), w_.buc.data(),
        prob_->bkx, w_.blx.data(), w_.bux.data(), sol_->skc, sol_->skx, sx, sxx, sy, sol_->slc,
        sol_->suc, sol_->slx, sol_->sux);
    auto take_snapshot = [&]() {
      if (sx != sol_->xc) std::copy(sx, sx + m, sol_->xc);
      if (sxx != sol_->xx) std::copy(sxx, sxx + n, sol_->xx);
      if (sy != sol_->y) std::copy(sy, sy + m, sol_->y);
    };
    // Optimal only on the true costs and bounds, from a point whose basic
    // values follow from its basis.
    if (ms.pcount == 0 && ms.dcount == 0 && !shift_ && !zeroing_ && consistent(sx, sxx)) {
      prosta_ = ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
      solsta_ = ZLM_SOL_STA_OPTIMAL;
      take_snapshot();
      break;
    }
    prosta_ = solsta_ = 0;
    cont = false;
    P = D = false;
    const int32_t hot = par_->hotstart;
    if (hot >= 7 && hot <= 9) {
      // With hotstart 1 this branch is not entered again, so P and D stay false after a second
      // measurement and the loop ends, with both statuses 0 unless the point was optimal.
      par_->hotstart = 1;
      if (hot == 7) P = true;
      if (hot == 8) D = true;
      if (hot == 9) {
        if (par_->bioptimizer == 0) {
          const double ymax = rvec_maxabs(m, sol_->y);
          // The measurement has left slc and slx as lower parts only, so the signed values are
          // formed again. The loop after the choice splits them by sign alone, without regard to
          // status or bound key.
          simplex_dual_slacks(sys_, par_, m, n, w_.cc.data(), w_.c.data(), prob_->a, nullptr, sy,
                              sol_->slc, sol_->slx);
          (simplex_cleanchooseoptimizer(tp, td, ymax, &ms) == 1 ? P : D) = true;
          for (int32_t k = 0; k < m + n; ++k) {
            double &l = k < m ? sol_->slc[k] : sol_->slx[k - m];
            double &u = k < m ? sol_->suc[k] : sol_->sux[k - m];
            u = l < 0.0 ? -l : 0.0;
            if (l < 0.0) l = 0.0;
          }
        } else if (par_->bioptimizer == 1 || par_->bioptimizer == 2) {
          (par_->bioptimizer == 1 ? P : D) = true;
        } else {
          sysenv_fatal(sys_, __FILE__, __LINE__,
                       "simplex_cleanchooseoptimizer : BiOptimizer : %d\n", par_->bioptimizer);
        }
      }
      // The next cycle's run starts from the caller's arrays, so the measured point has to be
      // there first.
      take_snapshot();
    }
    first = false;
  }

  if (par_->deblev != 0) {
    if (stat_->trmcode != 0)
      sysenv_printf(sys_, "simplex_cleanandoptimize : Back from simplex resp: %d\n",
                    stat_->trmcode);
    const keybasis kb(sys_, m, n, prob_->a, sol_->skc, sol_->skx);
    sysenv_printf(sys_, kb.valid(m) && static_cast<int32_t>(kb.head.size()) == m
                            ? "simplex_cleanandoptimize : LU is factored.\n"
                            : "simplex_cleanandoptimize : LU is ***NOT*** factored.\n");
  }
  sol_->prosta = prosta_;
  sol_->solsta = solsta_;
  write_heading();
  // The objectives are computed from the caller's costs and bounds, and only for an optimal point;
  // otherwise primobj and dualobj are not written here.
  if (solsta_ == ZLM_SOL_STA_OPTIMAL) {
    double pobj = prob_->cfix;
    for (int32_t i = 0; i < m; ++i) pobj += (prob_->cc ? prob_->cc[i] : 0.0) * sol_->xc[i];
    for (int32_t j = 0; j < n; ++j) pobj += (prob_->c ? prob_->c[j] : 0.0) * sol_->xx[j];
    sol_->primobj = pobj;
    // Null stands for the reduced costs, so they are formed from y and the true costs; slc and slx
    // hold only the lower parts by now.
    sol_->dualobj = simplex_dualobj(sys_, 0, par_, stat_, 3, m, n, par_->tols[0], prob_->cc,
                                    prob_->c, prob_->cfix, prob_->a, prob_->bkc, prob_->blc,
                                    prob_->buc, prob_->bkx, prob_->blx, prob_->bux, sol_->y,
                                    sol_->skc, nullptr, sol_->skx, nullptr, sol_->xc, sol_->xx);
  }
}

}  // namespace

// The entry point: clears the outcome, then lets one cleanrun do the work. When memory runs out
// the statuses go back to 0, but the arrays of sol may already be partly rewritten, and a change
// to par->hotstart is not undone in any case.
void simplex_cleanandoptimize(sysenvt *sys, simplexparamt *par, simplexstatt *stat,
                              const simplexprobt *prob, int32_t solsta, int32_t crash,
                              simplexsolt *sol)
{
  stat->trmcode = 0;
  sol->prosta = 0;
  sol->solsta = 0;
  try {
    cleanrun r(sys, par, stat, prob, sol);
    r.run(solsta, crash);
  } catch (const std::bad_alloc &) {
    sol->prosta = 0;
    sol->solsta = 0;
    stat->trmcode = 1;
  }
}
