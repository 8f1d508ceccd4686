// One pass of the classic dual simplex (see the header).
#include "simplex/dsimplexiterate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/dsimplexcrash.h"
#include "simplex/dsimplexpush.h"
#include "simplex/simplexartif.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/simplexvalues.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// The call site's number in the refactorization message.
constexpr int32_t kRefactorSite = 30180;

// Puts a nonbasic value into its bounds and on a bound within t: superbasic
// unless it lies on one (fixed items at the upper bound); a free item keeps
// its value, one that is not a number takes the bound.
void snap(double t, int32_t bk, double lo, double up, int32_t *sk, double *x)
{
  *sk = ZLM_SK_SUPBAS;
  // A value outside the bounds, or one that is not a number, is first moved onto a bound and then
  // found there by the distance tests. The upper test comes second, so it wins when both bounds
  // are within t. In a ranged item with bounds [0, 1] the value 1.3 ends at 1 as upper, while 0.5
  // stays superbasic.
  const bool hl = simplex_haslower(bk), hu = simplex_hasupper(bk);
  if (hl && (*x < lo || std::isnan(*x))) *x = lo;
  if (hu && (*x > up || std::isnan(*x))) *x = up;
  if (!hl && !hu && std::isnan(*x)) *x = 0.0;
  if (hl && std::fabs(*x - lo) < t) {
    *x = lo;
    *sk = ZLM_SK_LOW;
  }
  if (hu && std::fabs(*x - up) < t) {
    *x = up;
    *sk = ZLM_SK_UPR;
  }
  if (bk == ZLM_BK_FX) {
    *x = up;
    *sk = ZLM_SK_FIX;
  }
}

// Brings a value into its bounds without touching the status.
void clamp(int32_t bk, double lo, double up, double *x)
{
  if (simplex_haslower(bk) && !(*x >= lo)) *x = lo;
  if (simplex_hasupper(bk) && !(*x <= up)) *x = up;
}

// The check of a basis given with its heading: values on the bounds their
// statuses name, the others snapped. Returns the number of basic items.
int32_t check_item(double t, int32_t bk, double lo, double up, int32_t *sk, double *x)
{
  // A status naming a bound that the key lacks leaves the switch and is placed by snap according
  // to its value. A LOW or UPR status on a fixed item is turned into FIX.
  switch (*sk) {
  case ZLM_SK_BAS: return 1;
  case ZLM_SK_LOW:
    if (simplex_haslower(bk)) {
      *x = lo;
      if (bk == ZLM_BK_FX) *sk = ZLM_SK_FIX;
      return 0;
    }
    break;
  case ZLM_SK_UPR:
    if (simplex_hasupper(bk)) {
      *x = up;
      if (bk == ZLM_BK_FX) *sk = ZLM_SK_FIX;
      return 0;
    }
    break;
  case ZLM_SK_FIX:
    if (bk == ZLM_BK_FX) {
      *x = lo;
      return 0;
    }
    break;
  case 0:
  case ZLM_SK_SUPBAS: break;
  default: return 0;  // left to the status check
  }
  snap(t, bk, lo, up, sk, x);
  return 0;
}

// The rebuild of an item from its status key. Returns true when the item
// is to be basic; otherwise its status and value are set. byduals places a
// column whose status does not fit its key by its given dual d.
bool rebuild_item(double t, int32_t bk, double lo, double up, bool room, bool byduals, double d,
                  int32_t *sk, double *x)
{
  const int32_t s = *sk;
  if (s == ZLM_SK_FIX && bk == ZLM_BK_FX) {
    *x = up;
    return false;
  }
  if (s == ZLM_SK_UPR && (bk == ZLM_BK_UP || bk == ZLM_BK_RA)) {
    *x = up;
    return false;
  }
  if (s == ZLM_SK_LOW && (bk == ZLM_BK_LO || bk == ZLM_BK_RA)) {
    *x = lo;
    return false;
  }
  if ((s == ZLM_SK_UPR || s == ZLM_SK_LOW) && bk == ZLM_BK_FX) {
    *x = up;
    *sk = ZLM_SK_FIX;
    return false;
  }
  // Once m basic items are listed, a further one is made nonbasic: a fixed one at its bound,
  // another by its value through snap, never by its dual.
  if (s == ZLM_SK_BAS && room) return true;
  if (bk == ZLM_BK_FX && s >= 0 && s <= ZLM_SK_FIX) {
    *x = up;
    *sk = ZLM_SK_FIX;
    return false;
  }
  if (s == 0 || s == ZLM_SK_SUPBAS || s == ZLM_SK_BAS || s == ZLM_SK_LOW || s == ZLM_SK_UPR ||
      s == ZLM_SK_FIX) {
    const bool misfit = s == 0 || s == ZLM_SK_LOW || s == ZLM_SK_UPR || s == ZLM_SK_FIX;
    if (byduals && misfit) {
      // A ranged column with |d| <= t passes both tests and goes to the lower bound, because that
      // is asked first; with d = -2 it goes to the upper one.
      if (d >= -t && (bk == ZLM_BK_LO || bk == ZLM_BK_RA)) {
        *sk = ZLM_SK_LOW;
        *x = lo;
        return false;
      }
      if (d <= t && (bk == ZLM_BK_UP || bk == ZLM_BK_RA)) {
        *sk = ZLM_SK_UPR;
        *x = up;
        return false;
      }
    }
    snap(t, bk, lo, up, sk, x);
    return false;
  }
  // A status outside the known keys is left in place, so the key check in dsimplex_iterate stops
  // on it.
  clamp(bk, lo, up, x);
  return false;
}

// A given dual d = l - u of an item is of the wrong sign for its status
// and key.
bool wrong_sign(double t, double d, int32_t sk, int32_t bk)
{
  // d = -0.1 is wrong at a lower bound or for a superbasic item, and right at an upper bound that
  // exists. A basic item with both bounds is not reported here, whatever its d.
  if (d < -t && (sk == ZLM_SK_SUPBAS || sk == ZLM_SK_LOW || !simplex_hasupper(bk))) return true;
  if (d > t && (sk == ZLM_SK_SUPBAS || sk == ZLM_SK_UPR || !simplex_haslower(bk))) return true;
  return false;
}

}  // namespace

void dsimplex_iterate(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                      int32_t docallback, const dsimplexpasst &p, const dsimplexpasssolt &s,
                      lut *lu)
{
  const int32_t m = p.m, n = p.n, none = m + n, slot = stat->slot;
  const int32_t hotstart = par->hotstart;
  const dsimplexboundsett &wb = p.work;
  int32_t *skc = s.skc, *skx = s.skx, *basis = s.basis;
  double *xc = s.xc, *xx = s.xx, *y = s.y, *slc = s.slc, *suc = s.suc, *slx = s.slx, *sux = s.sux,
         *xb = s.xb;
  *s.prosta = *s.solsta = 0;
  if (stat->trmcode) return;
  systimert setup;
  sysenv_timerstart(sys, &setup);
  if (docallback && stat->progress) {
    int32_t code = stat->dualized ? 53 : 58;
    simplex_prepare_callback(stat, &code);
    (void)simplex_progress(sys, stat, code);
  }
  stat->trmcode = 0;
  stat->primobj = stat->priminf = stat->dualobj = stat->dualinf = 0.0;
  if (!stat->initbas_clear) {
    stat->hotstart_used[slot] = hotstart != 0 ? 1 : 0;
    stat->initbas_number[slot] = stat->initbas_number[0];
    stat->initbas_rank[slot] = stat->initbas_rank[0];
    stat->initbas_factored[slot] = stat->initbas_factored[0];
  } else {
    stat->hotstart_used[slot] = stat->initbas_number[slot] = stat->initbas_rank[slot] =
        stat->initbas_factored[slot] = 0;
  }
  if (par->zeroiter[slot] || hotstart == 0)
    stat->iter[slot] = stat->infiter[slot] = stat->degiter[slot] = stat->boundswaps[slot] = 0;
  // The heading is about to be replaced by the logicals. Dropping the LU also makes factored false
  // below, without which the cold start would take the branch for a given basis.
  if (hotstart == 0) ludat_invalidate(lu);
  const double t = par->tols[slot];

  // The work of the factorization, the crash and the push loop.
  const int64_t mm = std::max(m, 1), nn = std::max(n, 1);
  int64_t faci = 0, facd = 0;
  // Called with sizes 0 to learn what a factorization needs; faci and facd then enter the sizes
  // below. mm and nn are 64 bits wide so that products such as 23 * mm do not overflow.
  simplex_luworkcheck(sys, m, 0, 0, &faci, &facd);
  std::vector<int32_t> iwork1(std::max(23 * mm + 10 * nn, faci) + 4 * mm + nn + 64, 0);
  std::vector<double> dwork1(std::max(3 * mm + 3 * nn, facd) + 64, 0.0);
  std::vector<int32_t> iwork2(7 * mm + 2 * nn + 16, 0);
  std::vector<double> dwork2(8 * mm + nn + 16, 0.0);
  const int64_t isz1 = static_cast<int64_t>(iwork1.size()),
                dsz1 = static_cast<int64_t>(dwork1.size());

  // The starting basis.
  const bool factored = ludat_isfactored(lu);
  // A factored LU takes this branch whatever hotstart says, since heading and LU belong together
  // and the heading must not be rebuilt. Only values and statuses are brought in line; a count of
  // basic items other than m is fatal.
  if (factored || hotstart == 1) {
    int32_t count = 0;
    for (int32_t i = 0; i < m; ++i)
      count += check_item(t, wb.bkc[i], wb.blc[i], wb.buc[i], &skc[i], &xc[i]);
    for (int32_t j = 0; j < n; ++j)
      count += check_item(t, wb.bkx[j], wb.blx[j], wb.bux[j], &skx[j], &xx[j]);
    stat->initbas_number[slot] = count;
    if (count != m)
      sysenv_fatal(sys, __FILE__, __LINE__, "Incorrect number of basic variables: %d numcon: %d",
                   count, m);
  } else if (hotstart == 0) {
    for (int32_t i = 0; i < m; ++i) {
      basis[i] = i;
      xc[i] = 0.0;
      skc[i] = ZLM_SK_BAS;
      y[i] = p.cc[i];
      slc[i] = suc[i] = 0.0;
    }
    for (int32_t j = 0; j < n; ++j) {
      const double lo = wb.blx[j], up = wb.bux[j];
      switch (wb.bkx[j]) {
      case ZLM_BK_LO:
        skx[j] = ZLM_SK_LOW;
        xx[j] = lo;
        break;
      case ZLM_BK_FX:
        skx[j] = ZLM_SK_FIX;
        xx[j] = lo;
        break;
      case ZLM_BK_FR:
        skx[j] = ZLM_SK_SUPBAS;
        xx[j] = 0.0;
        break;
      // The working bounds may differ from those of the problem, so the side is chosen by the
      // problem's bounds and the value taken from the working ones: a problem range of [-5, 2]
      // starts at the upper working bound.
      case ZLM_BK_RA: {
        // At the bound of smaller magnitude as the problem gives it.
        const bool upper = simplex_hasupper(p.problem.bkx[j]) &&
                           std::fabs(p.problem.bux[j]) < std::fabs(p.problem.blx[j]);
        skx[j] = upper ? ZLM_SK_UPR : ZLM_SK_LOW;
        xx[j] = upper ? up : lo;
        break;
      }
      default:
        skx[j] = ZLM_SK_UPR;
        xx[j] = up;
        break;
      }
      if (wb.bkx[j] != ZLM_BK_FX) slx[j] = sux[j] = 0.0;
    }
  } else if (hotstart == 4 || hotstart == 5 || hotstart == 6) {
    ludat_invalidate(lu);
    int32_t count = 0;
    for (int32_t i = 0; i < m; ++i)
      if (rebuild_item(t, wb.bkc[i], wb.blc[i], wb.buc[i], count < m, false, 0.0, &skc[i], &xc[i]))
        basis[count++] = i;
    const bool byduals = hotstart == 5 || hotstart == 6;
    for (int32_t j = 0; j < n; ++j)
      if (rebuild_item(t, wb.bkx[j], wb.blx[j], wb.bux[j], count < m, byduals, slx[j] - sux[j],
                       &skx[j], &xx[j]))
        basis[count++] = m + j;
    stat->initbas_number[slot] = count;
    // A short basis is allowed: with m = 4 and three basic items the last position gets m + n, the
    // mark for empty, which counts towards m in the check below and has the value 0 in value_of.
    for (int32_t i = count; i < m; ++i) basis[i] = none;
  } else if (hotstart != 8 && hotstart != 9) {
    sysenv_fatal(sys, __FILE__, __LINE__, "Implement hotstart: %d", hotstart);
  }

  // Every status a key, and m basic or empty positions.
  int32_t count = 0;
  for (int32_t i = 0; i < m; ++i) count += basis[i] == none ? 1 : 0;
  for (int32_t i = 0; i < m; ++i) {
    if (skc[i] < ZLM_SK_BAS || skc[i] > ZLM_SK_FIX)
      sysenv_fatal(sys, __FILE__, __LINE__, "Status key error i : %d skc : %d bkc : %d\n", i,
                   skc[i], wb.bkc[i]);
    count += skc[i] == ZLM_SK_BAS ? 1 : 0;
  }
  for (int32_t j = 0; j < n; ++j) {
    if (skx[j] < ZLM_SK_BAS || skx[j] > ZLM_SK_FIX)
      sysenv_fatal(sys, __FILE__, __LINE__, "Status key error");
    count += skx[j] == ZLM_SK_BAS ? 1 : 0;
  }
  if (count != m) sysenv_fatal(sys, __FILE__, __LINE__, "Not enough basic variabels");

  // The factorization, singular positions given to logicals.
  simplexrepairt rep{};
  int32_t nart = 0;
  rep.m = m;
  rep.n = n;
  rep.a = p.a;
  rep.bkc = wb.bkc;
  rep.cs = p.cc;
  rep.blc = wb.blc;
  rep.buc = wb.buc;
  rep.bkx = wb.bkx;
  rep.c = p.c;
  rep.blx = wb.blx;
  rep.bux = wb.bux;
  rep.skc = skc;
  rep.skx = skx;
  rep.xc = xc;
  rep.xx = xx;
  rep.heading = basis;
  rep.xb = xb;
  rep.lu = lu;
  rep.nart = &nart;
  rep.isz = isz1;
  rep.iwork = iwork1.data();
  rep.dsz = dsz1;
  rep.dwork = dwork1.data();
  auto value_of = [&](int32_t k) { return k < m ? xc[k] : (k < none ? xx[k - m] : 0.0); };
  auto refactor = [&](double *duals) {
    SYSENV_ASSERT(sys, simplex_luworkcheck(sys, m, isz1, dsz1, nullptr, nullptr) == 0);
    for (int32_t i = 0; i < m; ++i) xb[i] = value_of(basis[i]);
    rep.y = duals;
    int32_t refactored = 0;
    simplex_handle_lresp(sys, par, slot, stat, &rep, 14, &refactored);
  };
  if (ludat_isfactored(lu)) {
    if (par->deblev) sysenv_printf(sys, "The basis is factorized. (dsimplex)\n");
  } else {
    if (par->deblev) sysenv_printf(sys, "%d: Refactorizing the basis\n", kRefactorSite);
    nart = 0;
    if (stat->trmcode == 0) refactor(hotstart != 0 ? y : nullptr);
    stat->initbas_rank[slot] = m - nart;
  }

  // Duals and reduced costs.
  bool inconsistent = false;
  if (stat->trmcode == 0 && hotstart != 8 && hotstart != 9) {
    // keep means that the given slacks stay as they are and only y is derived from them; otherwise
    // y is computed anew and the slacks from it.
    bool recompute = par->recompute_duals != 0, keep = false;
    if (stat->keepduals) {
      for (int32_t i = 0; i < m; ++i) y[i] = (slc[i] - suc[i]) - p.cc[i];
      keep = true;
    } else if (!recompute && (hotstart == 1 || hotstart == 3 || hotstart == 5 || hotstart == 6)) {
      keep = true;
      for (int32_t i = 0; i < m && keep; ++i) {
        const double d = slc[i] - suc[i];
        y[i] = d - p.cc[i];
        // One wrong sign, in a row or a column, discards the given duals as a whole and sends
        // control to the recomputation.
        if (wrong_sign(t, d, skc[i], wb.bkc[i])) keep = false;
      }
      for (int32_t j = 0; j < n && keep; ++j)
        if (wrong_sign(t, slx[j] - sux[j], skx[j], wb.bkx[j])) keep = false;
      recompute = !keep;
    } else if (!recompute) {
      for (int32_t i = 0; i < m; ++i) y[i] = (slc[i] - suc[i]) - p.cc[i];
    }
    if (!keep) {
      // Basic items have reduced cost zero by definition, so their entries are cleared before y is
      // computed for this basis.
      for (int32_t i = 0; i < m; ++i) {
        const int32_t k = basis[i];
        (k < m ? slc[k] : slx[k - m]) = 0.0;
      }
      // With y = 0 the reduced cost of each logical is its own cost, so when these signs suit the
      // row keys the duals need no solve. Ranged and fixed rows accept either sign.
      bool signs = stat->maximize && hotstart == 0;
      for (int32_t i = 0; i < m && signs; ++i) {
        const double cost = p.cc[i];
        switch (wb.bkc[i]) {
        case ZLM_BK_LO: signs = cost >= -t; break;
        case ZLM_BK_UP: signs = cost <= t; break;
        case ZLM_BK_FR: signs = std::fabs(cost) <= t; break;
        default: break;
        }
      }
      if (signs) {
        for (int32_t i = 0; i < m; ++i) y[i] = 0.0;
      } else {
        simplex_refine_y(sys, par, 2, t, stat, m, n, p.cc, p.c, p.a, y, slc, slx, basis, lu,
                         nullptr, nullptr, std::min<int64_t>(2 * m, dsz1), dwork1.data());
      }
      simplex_dual_slacks(sys, par, m, n, p.cc, p.c, p.a, nullptr, y, slc, slx);
    }
    // The start step.
    int32_t structurals = 0;
    dsimplex_crash(sys, par, stat, t, m, n, p.cc, p.c, p.a, p.acolt, p.problem, wb.bkc, wb.blc,
                   wb.buc, wb.bkx, wb.blx, wb.bux, skc, skx, y, slc, suc, slx, sux, xc, xx, basis,
                   lu, &structurals, isz1, iwork1.data(), dsz1, dwork1.data());
    // A heading changed by the crash no longer fits the LU, so the basis is factorized again, with
    // y at hand for the repair, and the slacks are recomputed from y.
    if (structurals != 0) {
      if (stat->trmcode == 0) refactor(y);
      simplex_dual_slacks(sys, par, m, n, p.cc, p.c, p.a, nullptr, y, slc, slx);
    }
    // A basic item has reduced cost zero when the duals match the basis. The test is no finer than
    // 1e-6, so t = 1e-9 does not send a basis to the push loop over rounding.
    const double tc = std::max(t, 1e-6);
    for (int32_t i = 0; i < m && !inconsistent; ++i) {
      const int32_t k = basis[i];
      inconsistent = std::fabs(k < m ? slc[k] : slx[k - m]) > tc;
    }
    for (int32_t i = 0; i < m; ++i) xb[i] = 0.0;
  }
  for (int32_t i = 0; i < m; ++i) xb[i] = value_of(basis[i]);
  if (stat->subrun == 2) {
    for (int32_t i = 0; i < m; ++i)
      dsimplex_boundsuperbasic(t, wb.bkc[i], wb.blc[i], wb.buc[i], slc[i], &skc[i], &xc[i]);
    for (int32_t j = 0; j < n; ++j)
      dsimplex_boundsuperbasic(t, wb.bkx[j], wb.blx[j], wb.bux[j], slx[j], &skx[j], &xx[j]);
  }
  stat->keepduals = 0;
  if (docallback && stat->progress) {
    int32_t code = stat->dualized ? 54 : 59;
    simplex_prepare_callback(stat, &code);
    const int32_t r = simplex_progress(sys, stat, code);
    // An answer other than 0 becomes the trmcode and ends the pass before the loops, unless an
    // earlier code already stands.
    if (stat->trmcode == 0) stat->trmcode = r;
  }
  sysenv_printend(sys, "setup", 1, par->deblev, nullptr);
  simplex_timer_add(sys, par, stat, slot, SIMPLEX_TIMER_SETUP, &setup);

  // The hand-over to the loops.
  const int32_t solsta = *s.solsta;
  if (solsta == 1 || solsta == 5 || solsta == 6 || stat->trmcode) return;
  const bool rerun = hotstart == 8 || hotstart == 9;
  // Duals that do not match the basis go through the push loop before dsimplex_select. Hot starts
  // 8 and 9 enter it in any case and go no further: the last test excludes them.
  if (rerun || inconsistent) {
    dsimplex_push(sys, par, stat, m, n, p.objscale, p.cfix, p.cc, p.c, p.a, p.acolt, wb.bkc, wb.blc,
                  wb.buc, wb.bkx, wb.blx, wb.bux, s.prosta, s.solsta, skc, skx, xc, xx, y, slc, suc,
                  slx, sux, basis, xb, s.weightstate, s.roww, s.colw, lu, nullptr, nullptr, nullptr,
                  rerun ? 0 : 1, static_cast<int32_t>(isz1), iwork1.data(),
                  static_cast<int32_t>(iwork2.size()), iwork2.data(), static_cast<int32_t>(dsz1),
                  dwork1.data(), static_cast<int32_t>(dwork2.size()), dwork2.data());
    if (stat->trmcode) return;
  }
  const int32_t after = *s.solsta;
  if (after != 1 && after != 5 && after != 6 && !rerun) dsimplex_select(sys, par, stat, p, s, lu);
}

void dsimplex_verify_infeasible(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                                const dsimplexpasst &p, const dsimplexpasssolt &s, lut *lu)
{
  stat->slot = stat->dualized ? 1 : 2;
  if (*s.solsta == 5) {
    const int32_t m = p.m, n = p.n;
    double *zc = m > 0 ? SYSENV_CALLOC(sys, m, double) : nullptr;
    double *zx = n > 0 ? SYSENV_CALLOC(sys, n, double) : nullptr;
    stat->objcut_on = 1;
    // The cut must be switched off again on every way out, which is why the failed allocation
    // below does not return early.
    stat->objcut = stat->maximize ? stat->primobj : stat->dualobj;
    if ((m > 0 && !zc) || (n > 0 && !zx)) {
      stat->trmcode = 1;
    } else {
      // A copy with zero costs, so the caller's p stays as it was. The working bounds also stand
      // in for the problem's, so both reruns see a single set of bounds.
      dsimplexpasst zero = p;
      zero.cc = zc;
      zero.c = zx;
      zero.cfix = 0.0;
      zero.problem = zero.work;
      simplexparamt run = *par;
      // Hot start 8 keeps basis and duals and runs the push loop alone. If that still ends with 5,
      // the infeasibility is confirmed without a second run.
      run.hotstart = 8;
      dsimplex_iterate(sys, &run, stat, 0, zero, s, lu);
      if (*s.solsta == 5) {
        *s.prosta = 4;
      } else {
        // The bound duals of the reduced costs by status and key.
        auto split = [](int32_t sk, int32_t bk, double *l, double *u) {
          // After the first run l holds the whole reduced cost. The split is needed because the
          // next pass reads the duals as l - u: a fixed item with -3 becomes l = 0, u = 3. u is
          // computed first, as l is overwritten.
          if (sk == ZLM_SK_FIX) {
            *u = std::max(-*l, 0.0);
            *l = std::max(*l, 0.0);
          } else if (sk == ZLM_SK_UPR) {
            *u = -*l;
            *l = 0.0;
          } else if (sk == ZLM_SK_LOW) {
            *u = 0.0;
          } else {
            *u = simplex_hasupper(bk) ? std::max(-*l, 0.0) : 0.0;
            *l = simplex_haslower(bk) ? std::max(*l, 0.0) : 0.0;
          }
        };
        for (int32_t i = 0; i < m; ++i) split(s.skc[i], p.work.bkc[i], &s.slc[i], &s.suc[i]);
        for (int32_t j = 0; j < n; ++j) split(s.skx[j], p.work.bkx[j], &s.slx[j], &s.sux[j]);
        // The second run takes the basis as given, checks the signs of the split duals and may go
        // on to dsimplex_select, which the first run cannot reach.
        run.hotstart = 1;
        stat->subrun = 2;
        dsimplex_iterate(sys, &run, stat, 0, zero, s, lu);
        if (stat->trmcode == 15) {
          *s.solsta = 5;
          *s.prosta = 4;
        }
        // Without confirmation no status is claimed, and trmcode 7 is set only when no other code
        // is there to say why.
        if (*s.solsta != 5) {
          *s.prosta = *s.solsta = 0;
          if (stat->trmcode == 0) stat->trmcode = 7;
        }
      }
    }
    stat->objcut_on = 0;
    SYSENV_FREE(sys, zc);
    SYSENV_FREE(sys, zx);
  }
  // Reset on every path, since a left-over 2 would change the setup of later passes.
  stat->subrun = 0;
}
