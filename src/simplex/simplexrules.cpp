/*
 * Measures a simplex starting point and turns the measures into strategy choices. The measuring
 * functions walk constraints and variables with one index k, where k < m is constraint k and the
 * rest are variables k - m, and they fill plain statistics records. The rule functions then read
 * such a record, or counts of keys and dimensions, and return or write small integer codes. No
 * state is kept here between calls; the caller owns the arrays and the decision word of the
 * dualizing rule. The basis variant alone factors a matrix, and works on copies of statuses and
 * values.
 */
#include "simplex/simplexrules.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "cpub/spmat.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// The repair of one item's status against its key (the analysis' rule);
// returns true when the status was unknown or did not fit.
bool repair_item(bool row, int32_t bk, double bl, double bu, double tolx, int32_t *sk, double *x)
{
  const bool hl = simplex_haslower(bk), hu = simplex_hasupper(bk);
  // A nonbasic fixed item goes to its bound whatever its status says. Only an unknown status is
  // replaced and reported; a fixed item marked LOW, for instance, keeps that status and returns
  // false.
  if (bk == ZLM_BK_FX) {
    if (*sk == ZLM_SK_BAS) return false;
    const bool unknown = *sk == ZLM_SK_UNK;
    if (unknown) *sk = ZLM_SK_FIX;
    *x = bl;
    return unknown;
  }
  if (*sk == ZLM_SK_UPR && (bk == ZLM_BK_UP || bk == ZLM_BK_RA)) {
    *x = bu;
    return false;
  }
  if (*sk == ZLM_SK_LOW && (bk == ZLM_BK_LO || bk == ZLM_BK_RA)) {
    *x = bl;
    return false;
  }
  // Basic and superbasic items keep both status and value. What falls through is an unknown status
  // or one naming a bound the key lacks, such as UPR on a LO key.
  if (*sk == ZLM_SK_BAS || *sk == ZLM_SK_SUPBAS) return false;
  *sk = ZLM_SK_SUPBAS;
  if (bk == ZLM_BK_FR) return true;
  // The lower bound is tried first and the test is one-sided, so a value far below it is snapped
  // as well: with bl = 0, x = -5 becomes LOW at 0. A value strictly inside the range stays
  // superbasic. Exactly at bu - tolx a row is snapped and a column is not.
  if (hl && *x <= bl + tolx) {
    *sk = ZLM_SK_LOW;
    *x = bl;
  } else if (hu && (row ? *x >= bu - tolx : *x > bu - tolx)) {
    *sk = ZLM_SK_UPR;
    *x = bu;
  }
  return true;
}

// Adds the violation of x against its bounds beyond tol to sum and count.
void primal_violation(int32_t bk, double bl, double bu, double x, double tol, double *sum,
                      double *mx, int32_t *count)
{
  double v = 0.0;
  // The tolerance only decides whether the violation counts; the full distance is then added. With
  // bl = 0, tol = 1e-6 and x = -0.5 the sum grows by 0.5, while x = -1e-7 adds nothing.
  if (simplex_haslower(bk) && x < bl - tol) v = bl - x;
  if (simplex_hasupper(bk) && x > bu + tol) v = x - bu;
  if (v <= 0.0) return;
  *sum += v;
  // Callers that need no maximum pass null for mx.
  if (mx) *mx = std::max(*mx, v);
  ++*count;
}

// The dual value of the wrong sign for the bounds an item has.
double bound_dual_violation(int32_t bk, double d, double tols)
{
  // A negative d needs an upper bound to carry it and a positive d a lower one. With key LO, d =
  // -3 gives 3 and d = 3 gives 0; fixed and ranged items have both bounds and give 0 for either
  // sign.
  if (!simplex_hasupper(bk) && d < -tols) return -d;
  if (!simplex_haslower(bk) && d > tols) return d;
  return 0.0;
}

double column_dot(const spmatt *a, int32_t j, const double *y)
{
  double s = 0.0;
  for (int64_t e = a->begin[j]; e < a->end[j]; ++e) s += a->value[e] * y[a->index[e]];
  return s;
}

}  // namespace

void simplex_analyzesolution(double tolx, double tols, int32_t numcon, int32_t numvar, double cfix,
                             const double *cc, const double *c, const spmatt *a, const int32_t *bkc,
                             const double *blc, const double *buc, const int32_t *bkx,
                             const double *blx, const double *bux, int32_t *skc, int32_t *skx,
                             double *xc, double *xx, double *y, double *slc, double *suc,
                             double *slx, double *sux, double *r, int32_t repair,
                             simplexanalysist *out)
{
  *out = simplexanalysist{};
  out->pobj = out->dobj = cfix;
  const int32_t m = numcon, n = numvar;
  // Constraints must come before variables: their steps set y[i] and start r[i] at -xc[i], and the
  // variable steps then read the finished y and add their columns to r.
  for (int32_t k = 0; k < m + n; ++k) {
    const bool row = k < m;
    const int32_t i = row ? k : k - m;
    const int32_t bk = row ? bkc[i] : bkx[i];
    const double bl = row ? blc[i] : blx[i], bu = row ? buc[i] : bux[i];
    int32_t *sk = row ? &skc[i] : &skx[i];
    double *x = row ? &xc[i] : &xx[i];
    double *lo = row ? &slc[i] : &slx[i], *up = row ? &suc[i] : &sux[i];
    const double cost = row ? (cc ? cc[i] : 0.0) : (c ? c[i] : 0.0);
    const bool hl = simplex_haslower(bk), hu = simplex_hasupper(bk);
    // This is d = cost + y solved for y, taken from the caller's slc and suc before they are
    // rewritten below.
    if (row) y[i] = slc[i] - suc[i] - cost;
    out->basic += *sk == ZLM_SK_BAS;
    out->fxra += bk == ZLM_BK_FX || bk == ZLM_BK_RA;
    // The distance is taken before the repair, which would move the value onto the bound and hide
    // it.
    if (*sk == ZLM_SK_LOW && hl) out->nbdist += std::fabs(*x - bl);
    if (*sk == ZLM_SK_UPR && hu) out->nbdist += std::fabs(*x - bu);
    if (!repair)
      out->unknown += *sk == ZLM_SK_UNK;
    else
      out->unknown += repair_item(row, bk, bl, bu, tolx, sk, x);
    // For a row the split into lo and up leaves slc - suc unchanged, so d stays consistent with
    // the y computed above.
    const double d = row ? slc[i] - suc[i] : cost - column_dot(a, i, y);
    *lo = std::max(d, 0.0);
    *up = std::max(-d, 0.0);
    if (row) {
      r[i] = -xc[i];
    } else {
      for (int64_t e = a->begin[i]; e < a->end[i]; ++e) r[a->index[e]] += a->value[e] * xx[i];
    }
    out->pobj += cost * *x;
    // Only existing bounds enter the dual objective. A dual on a missing bound is left out here
    // and appears as dual infeasibility instead.
    if (hl) out->dobj += *lo * bl;
    if (hu) out->dobj -= *up * bu;
    primal_violation(bk, bl, bu, *x, tolx, &out->pinfsum, &out->pinfmax, &out->pinfcount);
    auto dual = [&](double v) {
      if (v <= 0.0) return;
      out->dinfsum += v;
      out->dinfmax = std::max(out->dinfmax, v);
      ++out->dinfcount;
    };
    dual(bound_dual_violation(bk, d, tols));
    if (*sk == ZLM_SK_BAS) {
      // For a basic item the wrong-signed dual is entered a second time: key LO with d = -2 adds 4
      // to dinfsum and 2 to dinfcount, while dinfmax sees 2.
      if ((bk == ZLM_BK_LO || bk == ZLM_BK_FR) && d < -tols) dual(-d);
      if ((bk == ZLM_BK_UP || bk == ZLM_BK_FR) && d > tols) dual(d);
      out->basicdual += std::fabs(d) > tols;
    }
    // A free variable or constraint resting at zero is not counted as superbasic, since zero is
    // its natural nonbasic value.
    if (*sk == ZLM_SK_SUPBAS && !(bk == ZLM_BK_FR && std::fabs(*x) <= tolx)) ++out->superbasic;
    // A superbasic item should have a zero dual, so it is charged for either sign; a bound item is
    // charged for one.
    if ((*sk == ZLM_SK_UPR || *sk == ZLM_SK_SUPBAS) && d > tols) out->wrongsign += d;
    if ((*sk == ZLM_SK_LOW || *sk == ZLM_SK_SUPBAS) && d < -tols) out->wrongsign -= d;
  }
  for (int32_t i = 0; i < m; ++i) {
    const double v = std::fabs(r[i]);
    // Small residuals are left out of the sum but still reach resmax, so ressum can be zero while
    // resmax is not.
    if (v > tolx) out->ressum += v;
    out->resmax = std::max(out->resmax, v);
  }
}

simplexkeept simplex_keeprule(int32_t hotstart, int32_t optimizer, double tolx,
                              const simplexanalysist *st)
{
  simplexkeept k{};
  auto keep = [&k](bool p, bool d) {
    k.primal = p;
    k.dual = d;
  };
  if (hotstart == 0) {
    keep(false, false);
  } else if (optimizer == 1) {
    keep(true, false);
  } else if (optimizer == 2) {
    keep(false, true);
  } else if (optimizer == 0 && hotstart == 6) {
    const double ps = st->pinfsum, ds = st->dinfsum;
    // The counts become doubles so that the products of sum and count below cannot overflow an
    // integer.
    const double pc = st->pinfcount, dc = st->dinfcount;
    // A residual beyond tolx means xc does not match A xx, so the primal values are dropped and
    // only the dual point is kept.
    if (st->ressum != 0.0 || std::isnan(st->ressum)) {
      keep(false, true);
    } else if (st->dinfcount == 0) {
      keep(true, true);
    } else if (pc < dc && ps < ds) {
      keep(true, false);
    } else if (ps > ds && pc > dc) {
      keep(false, true);
    } else {
      // Sum and count disagree about which side is better, so their products are compared. With 3
      // primal violations summing to 2 and one dual violation of 70, P = 6 and D = 70; 10 P <= D,
      // so the primal point is kept.
      const double P = ps * pc, D = ds * dc;
      if (P < D) {
        if (10.0 * P <= D)
          keep(true, false);
        else
          keep(!(st->superbasic > 10 * st->basicdual), st->superbasic > 10 * st->basicdual);
      } else if (P < 10.0 * D) {
        // P is at least D but under ten times it, so the status counts decide: the primal point
        // needs basicdual above ten times superbasic, otherwise the dual one is kept.
        keep(st->basicdual > 10 * st->superbasic, !(st->basicdual > 10 * st->superbasic));
      } else {
        keep(false, true);
      }
    }
  } else {
    // By kind: 1 (and 6 outside the automatic choice) both, 4 the primal,
    // 5 the dual point, 2 and 3 nothing.
    const bool both = hotstart == 1 || (optimizer != 0 && hotstart == 6);
    keep(both || hotstart == 4, both || hotstart == 5);
  }
  // A flag can be set only for a point that is kept. The primal one also needs small residuals,
  // because bounds met by an xc that differs from A xx prove nothing.
  k.primalfeasible = k.primal && st->pinfmax < 100.0 * tolx && st->resmax < 100.0 * tolx;
  k.dualfeasible = k.dual && st->dinfmax < 100.0 * tolx;
  return k;
}

void simplex_compressrule(int32_t hotstart, int32_t presolved, int32_t maxiter, int32_t dualrun,
                          int32_t m, int32_t n, const spmatt *a, const int32_t *bkc,
                          const int32_t *skc, const int32_t *bkx, const int32_t *skx,
                          int32_t *compress, int32_t *removefixed, int32_t *removefree)
{
  const double t = hotstart != 0 && !presolved ? 0.05 : 0.0;
  // Here *compress stays as the caller set it; the path below overwrites it.
  if (t == 0.0) {
    *removefixed = *removefree = 1;
    return;
  }
  *compress = 0;
  *removefixed = *removefree = 0;
  int32_t freecons = 0, freenonbasic = 0, fixedvars = 0;
  bool basicfixed = false;
  for (int32_t i = 0; i < m; ++i)
    if (bkc[i] == ZLM_BK_FR) {
      ++freecons;
      freenonbasic += skc[i] != ZLM_SK_BAS;
    }
  for (int32_t j = 0; j < n; ++j)
    if (bkx[j] == ZLM_BK_FX) {
      ++fixedvars;
      // An empty column does not count, as a basic fixed variable without entries has nothing to
      // take out of the rows.
      basicfixed = basicfixed || (skx[j] == ZLM_SK_BAS && a->end[j] > a->begin[j]);
    }
  // The share must exceed t: 6 free constraints out of 100 pass, provided none of them is
  // nonbasic. The test on m guards the division.
  if (m > 0 && static_cast<double>(freecons) / m > t && freenonbasic == 0) *compress = 1;
  if (!*compress && maxiter > 100 &&
      ((n > 0 && static_cast<double>(fixedvars) / n > t) || basicfixed))
    *compress = 1;
  // Both removal flags are still 0 here. Compression chosen for its free constraints alone keeps
  // them at 0, since both flags depend on basicfixed.
  if (!*compress) return;
  *removefixed = dualrun == 0 && basicfixed;
  *removefree = *removefixed && freenonbasic == 0;
}

int32_t simplex_dualizerule(int32_t hotstart, int32_t optimizer, int32_t m, int32_t n,
                            int32_t rangedcons, int32_t rangedvars, int32_t fixedvars,
                            int32_t *decision)
{
  // These hot starts supply a point for the chosen optimizer on the problem as it stands.
  // *decision is left untouched.
  if ((optimizer == 2 && (hotstart == 3 || hotstart == 5)) ||
      (optimizer == 1 && (hotstart == 2 || hotstart == 4)))
    return 0;
  // Here a and b are the rows and columns the dual problem would have, held as doubles so the sums
  // cannot overflow.
  const double a = static_cast<double>(n) + rangedcons;
  const double b = static_cast<double>(m) + 2.0 * rangedcons + rangedvars;
  const double free = std::max(static_cast<double>(n) - fixedvars, 1.0);
  const double M = m, N = n;
  auto set = [decision](int32_t d) {
    *decision = d;
    return d == 1 ? 1 : 0;
  };
  if (hotstart == 0 || hotstart == 9) {
    if (a >= 0.7 * M && b >= 0.7 * N) return set(0);
    if (a <= 0.7 * M && b <= 0.7 * N) return set(1);
    const double r1 = a / std::max(M, 1.0), r2 = M / std::max(a, 1.0);
    if (r1 >= 0.7 && r2 >= 0.7) {
      const double q1 = b / free, q2 = (N - fixedvars) / std::max(b, 1.0);
      if (q1 <= 1.2 && q2 <= 2.5) {
        *decision = 2;
        return 0;
      }
      return set(q1 <= 1.2 ? 1 : 0);
    }
    if (r1 >= 0.7) return set(r2 > 0.6 && (N - fixedvars) / std::max(b, 1.0) > 2.0 ? 1 : 0);
    // The dual has clearly fewer rows but not fewer columns. With m = 100, n = 62 and no ranges, a
    // / M = 0.62; 20 fixed variables leave 42 and 100 / 42 = 2.4 gives 0, while without fixed ones
    // 100 / 62 = 1.6 gives 1.
    return set(r1 > 0.6 && b / free > 2.0 ? 0 : 1);
  }
  if (a >= 0.6 * M && b >= 0.6 * N) return set(0);
  if ((a <= 0.6 * M && b <= 0.6 * N) || a / std::max(M, 1.0) < 0.3) return set(1);
  // In the mixed case a hot start follows the earlier decision, so the form of the problem does
  // not flip between solves. A first-call 3 or an undecided 2 gives 0.
  return *decision == 1 ? 1 : 0;
}

simplexoptstatt simplex_optimizerstats(double tolx, double tols, int32_t hotstart, int32_t m,
                                       int32_t n, const double *cc, const double *c,
                                       const spmatt *a, const int32_t *bkc, const double *blc,
                                       const double *buc, const int32_t *bkx, const double *blx,
                                       const double *bux, const int32_t *skc, const int32_t *skx,
                                       double *xc, double *xx, const double *y, double *slc,
                                       double *suc, double *slx, double *sux)
{
  simplexoptstatt st{};
  // The made-up violation steers simplex_optimizerrule: with pcount 0 and dcount 1 it returns the
  // primal, and the mirrored record for kind 5 returns the dual.
  if (hotstart == 4) {
    st.dcount = 1;
    st.dsum = 1.0;
    return st;
  }
  if (hotstart == 5) {
    st.pcount = 1;
    st.psum = 1.0;
    return st;
  }
  const bool given = hotstart == 6;
  if (!given)
    for (int32_t j = 0; j < n; ++j)
      xx[j] = bkx[j] == ZLM_BK_UP ? bux[j] : (bkx[j] == ZLM_BK_FR ? 0.0 : blx[j]);
  std::vector<double> ax(m, 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) ax[a->index[e]] += a->value[e] * xx[j];
  // Setting xc to A xx leaves no residual, so the residual test below concerns only a given point.
  if (!given) std::copy(ax.begin(), ax.end(), xc);
  for (int32_t k = 0; k < m + n; ++k) {
    const bool row = k < m;
    const int32_t i = row ? k : k - m;
    const int32_t bk = row ? bkc[i] : bkx[i];
    const double bl = row ? blc[i] : blx[i], bu = row ? buc[i] : bux[i];
    const double x = row ? xc[i] : xx[i];
    const double cost = row ? (cc ? cc[i] : 0.0) : (c ? c[i] : 0.0);
    primal_violation(bk, bl, bu, x, tolx, &st.psum, nullptr, &st.pcount);
    // Without a given point y counts as zero and the cost itself is the dual value, judged by the
    // bounds the item has.
    if (!given) {
      const double v = bound_dual_violation(bk, cost, tols);
      if (v > 0.0) {
        st.dsum += v;
        ++st.dcount;
      }
      continue;
    }
    // The residual counts as a primal violation of its own, besides a bound violation of the same
    // row.
    if (row && std::fabs(x - ax[i]) > tolx) {
      st.psum += std::fabs(x - ax[i]);
      ++st.pcount;
    }
    const double d = row ? cost + y[i] : cost - column_dot(a, i, y);
    double *lo = row ? &slc[i] : &slx[i], *up = row ? &suc[i] : &sux[i];
    *lo = std::max(d, 0.0);
    *up = std::max(-d, 0.0);
    const int32_t sk = row ? skc[i] : skx[i];
    double v = 0.0;
    // At most one of *lo and *up is non-zero. A LOW item with d = -2 has *up = 2 and adds 2; a
    // superbasic item is charged for either sign, a basic one only for a missing bound.
    if ((sk == ZLM_SK_LOW || sk == ZLM_SK_SUPBAS) && *up > tols) v += *up;
    if ((sk == ZLM_SK_UPR || sk == ZLM_SK_SUPBAS) && *lo > tols) v += *lo;
    if (sk == ZLM_SK_BAS) v += bound_dual_violation(bk, d, tols);
    if (v > 0.0) {
      st.dsum += v;
      ++st.dcount;
    }
  }
  return st;
}

int32_t simplex_optimizerstats_basis(sysenvt *sys, double tolx, double tols, int32_t m, int32_t n,
                                     const double *cc, const double *c, const spmatt *a,
                                     const int32_t *bkc, const double *blc, const double *buc,
                                     const int32_t *bkx, const double *blx, const double *bux,
                                     const int32_t *skc, const int32_t *skx, const double *xc,
                                     const double *xx, simplexoptstatt *st)
{
  *st = simplexoptstatt{};
  lut *lu = nullptr;
  int32_t code = 0;
  try {
    std::vector<int32_t> head;
    head.reserve(m);
    // head maps a basis position to an item index; the solves below use that order.
    for (int32_t k = 0; k < m + n; ++k)
      if ((k < m ? skc[k] : skx[k - m]) == ZLM_SK_BAS) head.push_back(k);
    if (static_cast<int32_t>(head.size()) != m) return 1;
    std::vector<int32_t> sk(skc, skc + m);
    sk.insert(sk.end(), skx, skx + n);
    std::vector<double> x(m + n, 0.0), y(m, 0.0), rhs(m, 0.0), xb(m, 0.0);
    if (xc) std::copy(xc, xc + m, x.begin());
    if (xx) std::copy(xx, xx + n, x.begin() + m);
    auto cost = [&](int32_t k) { return k < m ? (cc ? cc[k] : 0.0) : (c ? c[k - m] : 0.0); };
    if (m > 0) {
      if (ludat_create(sys, m, m, &lu) != 0) return 1;
      code = simplex_lufactor(sys, m, n, a, head.data(), lu, 0, nullptr, 0, nullptr);
      if (code != 0) {
        ludat_free(&lu);
        return code;
      }
      // The duals of the basis: B'y = c_B, the logical of row i being -e_i.
      for (int32_t p = 0; p < m; ++p) rhs[p] = cost(head[p]);
      lubslv_solvedense(lu, rhs.data(), y.data());
    }
    for (int32_t k = 0; k < m + n; ++k) {
      const bool row = k < m;
      const int32_t i = row ? k : k - m;
      const int32_t bk = row ? bkc[i] : bkx[i];
      const double bl = row ? blc[i] : blx[i], bu = row ? buc[i] : bux[i];
      const double d = row ? cost(k) + y[i] : cost(k) - column_dot(a, i, y.data());
      int32_t &s = sk[k];
      double &v = x[k];
      if (s == ZLM_SK_BAS) {
        // In exact arithmetic a basic reduced cost is zero after the solve for y, so this count
        // reflects numerical error.
        if (!row && std::fabs(d) > tols) ++st->basicdual;
        continue;
      }
      // The status made to fit the key; the value follows a bound status.
      if (bk == ZLM_BK_FR) {
        s = ZLM_SK_SUPBAS;
      } else if (s == ZLM_SK_FIX && bk == ZLM_BK_FX) {
        v = bl;
      } else if (s == ZLM_SK_UPR && simplex_hasupper(bk)) {
        v = bu;
      } else if (s == ZLM_SK_LOW && simplex_haslower(bk)) {
        v = bl;
      } else if (s != ZLM_SK_SUPBAS) {
        s = ZLM_SK_UNK;
        // This also catches values far outside the bound: with no values given v is 0, and a LO
        // item with bl = 2 becomes LOW at 2.
        if (simplex_haslower(bk) && v < bl + tolx) {
          s = ZLM_SK_LOW;
          v = bl;
        } else if (simplex_hasupper(bk) && v > bu - tolx) {
          s = ZLM_SK_UPR;
          v = bu;
        }
      }
      if (!row && s == ZLM_SK_SUPBAS && (bk != ZLM_BK_FR || std::fabs(v) > tolx)) ++st->superbasic;
    }
    if (m > 0) {
      // The basic values: B xb = -(the nonbasic columns times their values).
      std::fill(rhs.begin(), rhs.end(), 0.0);
      for (int32_t i = 0; i < m; ++i)
        if (sk[i] != ZLM_SK_BAS) rhs[i] += x[i];
      for (int32_t j = 0; j < n; ++j) {
        if (sk[m + j] == ZLM_SK_BAS || x[m + j] == 0.0) continue;
        for (int64_t e = a->begin[j]; e < a->end[j]; ++e)
          rhs[a->index[e]] -= a->value[e] * x[m + j];
      }
      lufslv_solvedense(lu, rhs.data(), xb.data());
      ludat_free(&lu);
      // xb is in basis position order, and head puts the values back at their items.
      for (int32_t p = 0; p < m; ++p) x[head[p]] = xb[p];
    }
    for (int32_t k = 0; k < m + n; ++k) {
      const bool row = k < m;
      const int32_t i = row ? k : k - m;
      const int32_t bk = row ? bkc[i] : bkx[i];
      const double bl = row ? blc[i] : blx[i], bu = row ? buc[i] : bux[i];
      primal_violation(bk, bl, bu, x[k], tolx, &st->psum, nullptr, &st->pcount);
      // Basic items are checked against their bounds only; their duals were counted above as
      // basicdual.
      if (sk[k] == ZLM_SK_BAS) continue;
      const double d = row ? cost(k) + y[i] : cost(k) - column_dot(a, i, y.data());
      const double v = bound_dual_violation(bk, d, tols);
      if (v > 0.0) {
        st->dsum += v;
        ++st->dcount;
      }
    }
  } catch (const std::bad_alloc &) {
    ludat_free(&lu);
    return 1;
  }
  return 0;
}

int32_t simplex_optimizerrule(int32_t hotstart, int32_t m, int32_t n, const simplexoptstatt *st)
{
  if (hotstart == 0) {
    const bool primalstart = st->psum == 0.0 && st->dsum != 0.0;
    // Adding 1 avoids a division by zero. With n = 1000 and m = 9 the ratio is 1001 / 10 = 100.1,
    // which picks the primal whatever the sums are.
    if ((static_cast<double>(n) + 1.0) / (static_cast<double>(m) + 1.0) > 100.0 ||
        (n > 10.0 * m && primalstart))
      return 1;
    return m <= 2.0 * n && primalstart ? 1 : 2;
  }
  // One side is already feasible. A tie, with both counts zero, gives the primal.
  if (st->pcount == 0 || st->dcount == 0) return st->dcount < st->pcount ? 2 : 1;
  if (st->superbasic == 0 && st->basicdual > 0) return 1;
  // Each side weighs sum times count, the dual side also by basicdual + 1. With dsum 4, dcount 2
  // and basicdual 0 against psum 3 and pcount 3, 8 <= 9 gives the dual.
  return (st->basicdual + 1.0) * st->dsum * st->dcount <= st->psum * st->pcount ? 2 : 1;
}
