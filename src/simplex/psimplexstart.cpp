/*
 * Sets up the basis, status keys and values the primal simplex starts from. psimplex_hotstart
 * takes the slack basis, keeps the given list or rebuilds it from the keys; given a factor object,
 * it then has the basis factored, computes the basic values and calls psimplex_crash. The crash
 * trades slacks of violated or fixed rows for variables and on a cold start lets bound_cleanup
 * shift nonbasic values. Basic values live twice, in xb by basis position and in xc and xx by
 * item, so one copy must be brought up to date before it is read. Entry m + n marks an open basis
 * place.
 */
#include "simplex/psimplexstart.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/psimplexiter.h"
#include "simplex/psimplexsvc.h"
#include "simplex/simplexartif.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/simplextighten.h"
#include "simplex/simplexvalues.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// How far x lies outside the bounds of its key.
double violation(double x, int32_t bk, double bl, double bu)
{
  // A bound is read only where the key has it, so the stored number of an absent side does not
  // matter. With bounds 2 and 5, x = 7 gives 2, x = 1.5 gives 0.5 and x = 3 gives 0.
  double v = 0.0;
  if (simplex_haslower(bk)) v = std::max(v, bl - x);
  if (simplex_hasupper(bk)) v = std::max(v, x - bu);
  return v;
}

int32_t veclen(const spmatt *s, int32_t j) { return static_cast<int32_t>(s->end[j] - s->begin[j]); }

// The crash's view of the problem and its running state.
struct crashrun {
  sysenvt *sys;
  int32_t deblev, m, n;
  double tol;
  const double *cc, *c;
  const spmatt *a, *at;
  const int32_t *bkc, *bkx;
  const double *blc, *buc, *blx, *bux;
  int32_t *skc, *skx;
  double *xc, *xx;
  int32_t *basis;
  // Indexed by basis position, while xc and xx are indexed by row and variable. During the crash
  // both copies of an exchanged item are written together in enter.
  double *xb;
  int32_t crashed = 0;

  bool fixedrow(int32_t i) const { return bkc[i] == ZLM_BK_FX; }
  double rowviol(int32_t i, double v) const { return violation(v, bkc[i], blc[i], buc[i]); }
  // A fixed row counts even when its activity is exactly right, because its slack has no room to
  // move while it is basic.
  bool target(int32_t i, double v) const { return fixedrow(i) || rowviol(i, v) > tol; }

  // Variable j takes basis position p of row i's slack, which goes to t.
  void enter(int32_t p, int32_t i, int32_t j, double t, double w)
  {
    // Only the exchanged pair is written here; a caller whose column reaches other rows must have
    // corrected their basic values before. The exact comparison of t with blc[i] works because t
    // is copied from blc or buc, not computed.
    skx[j] = ZLM_SK_BAS;
    xc[i] = t;
    skc[i] = fixedrow(i) ? ZLM_SK_FIX : (t == blc[i] ? ZLM_SK_LOW : ZLM_SK_UPR);
    xx[j] = w;
    xb[p] = w;
    basis[p] = m + j;
    ++crashed;
  }

  void singletons();
  void rows(int32_t *rowcount, int32_t *slackpos, int32_t *order, int32_t *excluded, int32_t *cnt);
};

// Exchanges basic slacks for variables whose column has a single entry. Such a column is a_ij e_i
// where the slack's is -e_i, so the basis stays nonsingular and no basic value but the one at
// position p changes. That is why xb needs no further update and each position can be settled on
// its own.
void crashrun::singletons()
{
  bool any = false;
  for (int32_t j = 0; j < n && !any; ++j) any = skx[j] != ZLM_SK_BAS && veclen(a, j) == 1;
  if (!any) return;
  if (deblev) sysenv_printf(sys, "Try crashing\n");
  for (int32_t p = 0; p < m; ++p) {
    const int32_t i = basis[p];
    if (i >= m) continue;
    const double v = xb[p];
    const bool below = simplex_haslower(bkc[i]) && v < blc[i] - tol;
    const bool above = simplex_hasupper(bkc[i]) && v > buc[i] + tol;
    if (!below && !above && !fixedrow(i)) continue;
    // The slack itself is the first holder of the place: a variable must do better than its
    // violation, or match it and win on cost or on the tie rule. For a fixed row already at its
    // value this starts at 0.
    double bviol = below ? blc[i] - v : (above ? v - buc[i] : 0.0);
    double bmeasure = 0.0, brange = buc[i] - blc[i], bcost = cc ? cc[i] : 0.0, bw = 0.0, bt = 0.0;
    int32_t bkey = bkc[i], bj = -1;
    const double ci = cc ? cc[i] : 0.0;
    for (int64_t e = at->begin[i]; e < at->end[i]; ++e) {
      const int32_t j = at->index[e];
      const double aij = at->value[e];
      const double cj = c ? c[j] : 0.0;
      // The division by aij below turns a small pivot into a large move of the variable, hence the
      // floor of 0.01.
      if (skx[j] == ZLM_SK_BAS || bkx[j] == ZLM_BK_FX || veclen(a, j) != 1 ||
          std::fabs(aij) <= 0.01 || cj >= 1e10)
        continue;
      for (int side = 0; side < 2; ++side) {
        if (side == 0 ? !simplex_haslower(bkc[i]) : !simplex_hasupper(bkc[i])) continue;
        const double t = side == 0 ? blc[i] : buc[i];
        // The value variable j needs for the row activity to arrive at t. With v = 2, t = 6, a_ij
        // = 2 and xx[j] = 1 it is 1 + 4 / 2 = 3.
        const double w = xx[j] + (t - v) / aij;
        double vi = violation(w, bkx[j], blx[j], bux[j]);
        if (vi < tol) vi = 0.0;
        const double measure =
            side == 0 ? ci * (v - t) + cj * (t - v) / aij : ci * (t - v) + cj * (v - t) / aij;
        if (vi > bviol + tol) continue;
        bool wins = false, tie = false;
        // Feasibility comes before cost. While the holder is violated by more than tol, a
        // candidate that differs by at least tol wins outright, the worse ones having been dropped
        // just above; once the holder is within tol, the smaller measure wins. If the slack is off
        // by 3, a candidate with violation 0 replaces it, and later candidates are then compared
        // by measure.
        if (bviol <= tol) {
          if (measure < bmeasure - tol)
            wins = true;
          else if (measure <= bmeasure + tol)
            tie = true;
        } else if (std::fabs(vi - bviol) >= tol) {
          wins = true;
        } else {
          tie = true;
        }
        if (tie) {
          // bkey is the key of the present holder, at first that of the row. A fixed holder yields
          // to whatever candidate ties with it, and a free variable wins over whatever holds the
          // place. A ranged holder otherwise yields only to a wider range, and the remaining
          // holders only to a cheaper variable with one bound.
          if (bkey == ZLM_BK_FX || bkx[j] == ZLM_BK_FR)
            wins = true;
          else if (bkey == ZLM_BK_RA)
            wins = (bkx[j] == ZLM_BK_RA || bkx[j] == ZLM_BK_FX) && bux[j] - blx[j] > brange;
          else
            wins = bkx[j] != ZLM_BK_FX && bkx[j] != ZLM_BK_RA && cj < bcost;
        }
        if (!wins) continue;
        bviol = vi;
        bmeasure = measure;
        bkey = bkx[j];
        brange = bux[j] - blx[j];
        bcost = cj;
        bj = j;
        bw = w;
        bt = t;
      }
    }
    if (bj >= 0) enter(p, i, bj, bt, bw);
  }
}

// Exchanges slacks row by row using columns of more than one entry. A column may enter only while
// the slacks of all its rows are basic, and an exchange in row i bars every other column of that
// row. Later columns therefore have no entry in earlier pivot rows, which makes the exchanged part
// triangular and the basis nonsingular without a factorization.
void crashrun::rows(int32_t *rowcount, int32_t *slackpos, int32_t *order, int32_t *excluded,
                    int32_t *cnt)
{
  if (deblev) sysenv_printf(sys, "Try crashing\n");
  std::fill(rowcount, rowcount + m, 0);
  std::fill(slackpos, slackpos + m, -1);
  for (int32_t p = 0; p < m; ++p)
    if (basis[p] < m) slackpos[basis[p]] = p;
  int32_t lmin = m, lmax = 1;
  for (int32_t j = 0; j < n; ++j) {
    lmin = std::min(lmin, veclen(a, j));
    lmax = std::max(lmax, veclen(a, j));
    if (bkx[j] == ZLM_BK_FX || skx[j] == ZLM_SK_FIX) continue;
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) ++rowcount[a->index[e]];
  }
  // Columns at or above this length are passed over unless they are free. With lengths from 1 to
  // 12 the limit is 1 + 3 + 3 = 7, the product 3.3 being cut to 3.
  const int32_t lenlimit = lmin + 3 + static_cast<int32_t>(0.3 * (lmax - lmin));
  for (int32_t j = 0; j < n; ++j) {
    const bool free = bkx[j] == ZLM_BK_FR;
    // A basic variable stays where it is.
    bool ex = bkx[j] == ZLM_BK_FX || skx[j] == ZLM_SK_BAS ||
              (!free && (veclen(a, j) >= lenlimit || (c ? c[j] : 0.0) > 1e10));
    // One row without a basic slack rules the column out, because its entry there would disturb a
    // row that has been settled already.
    for (int64_t e = a->begin[j]; e < a->end[j] && !ex; ++e) ex = slackpos[a->index[e]] < 0;
    excluded[j] = ex;
  }
  // Rows by their counts, each count from the highest row index down; rows
  // with n entries are not visited.
  std::fill(cnt, cnt + n + 1, 0);
  for (int32_t i = 0; i < m; ++i) ++cnt[rowcount[i]];
  // Turns the counts into start offsets for a counting sort, so rows with few entries choose
  // first, before longer rows bar their columns. Row counts 2, 1, 2 give the order 1, 2, 0.
  for (int32_t k = 0, s = 0; k <= n; ++k) {
    const int32_t t = cnt[k];
    cnt[k] = s;
    s += t;
  }
  for (int32_t i = m - 1; i >= 0; --i) order[cnt[rowcount[i]]++] = i;
  struct trial {
    int32_t j;
    double a, t, w, viol;
  };
  std::vector<trial> trials;
  // The cost per unit of the largest entry, with the sign turned for a variable whose upper bound
  // is below tol, since it can take hardly any positive value. Cost 6 with largest entry 3 gives
  // 2, or -2 when the upper bound is 0. It is called only for trial columns, whose entry above
  // 0.01 keeps amax from being zero.
  auto scaledcost = [&](int32_t j) {
    double amax = 0.0;
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) amax = std::max(amax, std::fabs(a->value[e]));
    double sc = (c ? c[j] : 0.0) / amax;
    if (simplex_hasupper(bkx[j]) && bux[j] < tol) sc = -sc;
    return sc;
  };
  for (int32_t o = 0; o < m; ++o) {
    const int32_t i = order[o];
    // The order is ascending, so every later row has at least as many entries and the loop can end
    // here.
    if (rowcount[i] >= n) break;
    const int32_t p = slackpos[i];
    if (p < 0) continue;
    if (basis[p] != i) sysenv_fatal(sys, __FILE__, __LINE__, "i: %d iinb[i]: %d", i, basis[p]);
    // Read only now, because each earlier exchange may have moved this row's activity.
    const double v = xb[p];
    if (!target(i, v)) continue;
    trials.clear();
    for (int64_t e = at->begin[i]; e < at->end[i]; ++e) {
      const int32_t j = at->index[e];
      const double aij = at->value[e];
      if (excluded[j] || bkx[j] == ZLM_BK_FX || std::fabs(aij) <= 0.01) continue;
      for (int side = 0; side < 2; ++side) {
        if (side == 0 ? !simplex_haslower(bkc[i]) : !simplex_hasupper(bkc[i])) continue;
        const double t = side == 0 ? blc[i] : buc[i];
        const double w = xx[j] + (t - v) / aij;
        trials.push_back({j, aij, t, w, violation(w, bkx[j], blx[j], bux[j])});
      }
    }
    // wlim is the violation a trial may have: the smaller of the row's own and the best trial's,
    // plus tol. If the row is off by 5 and the trials by 2 and 7, the limit is 2 and only the
    // first remains; with trials at 7 and 9 it is 5 and the slack stays. A fixed row at its value
    // admits only trials within tol.
    double wlim = 0.0;
    if (simplex_haslower(bkc[i]) && blc[i] - v > tol) wlim = blc[i] - v;
    if (simplex_hasupper(bkc[i]) && v - buc[i] > tol) wlim = v - buc[i];
    for (const trial &tr : trials) wlim = std::min(wlim, tr.viol);
    wlim += tol;
    double g = 0.0;
    for (const trial &tr : trials)
      if (tr.viol <= wlim) g = std::max(g, std::fabs(tr.a));
    int32_t chosen = -1;
    double best = 0.0;
    for (int32_t t = 0; t < static_cast<int32_t>(trials.size()); ++t) {
      const trial &tr = trials[t];
      if (tr.viol > wlim) continue;
      const double sc = scaledcost(tr.j);
      // The first admissible trial is taken as it stands. A later one replaces it only if it is
      // cheaper and its pivot is at least a hundredth of the largest admissible one, so with g =
      // 50 it needs 0.5 or more.
      if (chosen < 0 || (g <= 100.0 * std::fabs(tr.a) && sc < best)) {
        chosen = t;
        best = sc;
      }
    }
    if (chosen < 0) continue;
    // A second round trades some cost for sparsity: with a best scaled cost of 3, a trial costing
    // up to 6 is taken if its column is shorter than the one held, under the same pivot rule.
    int32_t len = veclen(a, trials[chosen].j);
    for (int32_t t = 0; t < static_cast<int32_t>(trials.size()); ++t) {
      const trial &tr = trials[t];
      if (tr.viol > wlim || g > 100.0 * std::fabs(tr.a)) continue;
      if (scaledcost(tr.j) <= 2.0 * best && veclen(a, tr.j) < len) {
        chosen = t;
        len = veclen(a, tr.j);
      }
    }
    const trial tr = trials[chosen];
    const double dx = tr.w - xx[tr.j];
    // Moving the variable by dx shifts the activity of every row it touches, and those activities
    // are basic values. This must precede enter, which overwrites position p with the variable's
    // own value.
    for (int64_t e = a->begin[tr.j]; e < a->end[tr.j]; ++e) {
      const int32_t r = a->index[e];
      if (slackpos[r] >= 0) xb[slackpos[r]] += dx * a->value[e];
    }
    enter(p, i, tr.j, tr.t, tr.w);
    slackpos[i] = -1;
    for (int64_t e = at->begin[i]; e < at->end[i]; ++e) excluded[at->index[e]] = 1;
  }
}

// The make-up of the basis the crash leaves: its slacks' violations and
// fixed rows, then the entries, column singletons and free variables among
// the basic and among the nonbasic variables.
void print_basis_report(const crashrun &cr)
{
  const int32_t m = cr.m, n = cr.n;
  int32_t viol = 0, fixed = 0, nz = 0, singletons = 0, free = 0, outsingle = 0, outfree = 0;
  std::vector<uint8_t> basic(n, 0);
  for (int32_t p = 0; p < m; ++p) {
    // An open place (m + n) passes neither test below and is counted nowhere.
    const int32_t k = cr.basis[p];
    if (k < m) {
      fixed += cr.fixedrow(k);
      viol += cr.rowviol(k, cr.xb[p]) > cr.tol;
    } else if (k < m + n) {
      const int32_t j = k - m;
      basic[j] = 1;
      nz += veclen(cr.a, j);
      singletons += veclen(cr.a, j) == 1;
      free += cr.bkx[j] == ZLM_BK_FR;
    }
  }
  for (int32_t j = 0; j < n; ++j) {
    if (basic[j]) continue;
    outsingle += veclen(cr.a, j) == 1;
    outfree += cr.bkx[j] == ZLM_BK_FR;
  }
  sysenvt *sys = cr.sys;
  sysenv_printf(sys, "%-20s: %-d\n", "Num. viol", viol);
  sysenv_printf(sys, "%-20s: %-d\n", "Num. fixed", fixed);
  sysenv_printf(sys, "%-20s: %-d\n", "Nz.  bas   ex. slacks", nz);
  sysenv_printf(sys, "%-20s: %-d\n", "Singletons ex. slacks", singletons);
  sysenv_printf(sys, "%-20s: %-d\n", "Free       ex. slacks", free);
  sysenv_printf(sys, "%-20s: %-d\n", "outside : Singletons ex. slacks", outsingle);
  sysenv_printf(sys, "%-20s: %-d\n", "outside : Free       ex. slacks", outfree);
}

// Sum and count of the basic items' bound violations above tol.
double basic_violation(const crashrun &cr, int32_t *count)
{
  double sum = 0.0;
  *count = 0;
  for (int32_t p = 0; p < cr.m; ++p) {
    const int32_t k = cr.basis[p];
    // An open place has no bounds to violate.
    if (k >= cr.m + cr.n) continue;
    const double v =
        k < cr.m ? cr.rowviol(k, cr.xb[p])
                 : violation(cr.xb[p], cr.bkx[k - cr.m], cr.blx[k - cr.m], cr.bux[k - cr.m]);
    if (v > cr.tol) {
      sum += v;
      ++*count;
    }
  }
  return sum;
}

// The bound clean-up of a cold start. While basic items violate their
// bounds, the nonbasic values are moved into the bounds that the rows imply
// (working copies of the keys and bounds, simplex_tightenbounds without the
// random loosening): raised to an implied lower bound, lowered to an
// implied upper one, and for an implied range the implied bound nearer zero.
// Each moved item is superbasic unless it lies within 100 tol of a bound of
// its own, where it is put. The move is kept when the basic values computed
// anew violate their bounds by no more than tol beyond the sum before;
// otherwise the values are put back and every nonbasic item that is not
// fixed sits on a bound of its own within tol, or stays superbasic. Without
// lu the basis is factored here for the basic values (a singular basis is
// left to the caller's repair, and nothing is moved).
void bound_cleanup(const simplexparamt *par, simplexstatt *stat, crashrun &cr, lut *lu,
                   int32_t *sbflag)
{
  sysenvt *sys = cr.sys;
  const int32_t m = cr.m, n = cr.n, slot = stat->slot;
  const double tol = cr.tol;
  // Brings xc and xx up to date with xb first, so that the copies taken below hold the basic
  // values too and the final gather can restore xb from them.
  simplex_scatterbasic(sys, m, cr.basis, cr.xc, cr.xx, cr.xb);
  int32_t count = 0;
  double sum = basic_violation(cr, &count);
  if (count == 0) return;
  const simplexprobt prob{m,      n,      cr.a,   cr.cc,  cr.c,   0.0,
                          cr.bkc, cr.blc, cr.buc, cr.bkx, cr.blx, cr.bux};
  psimplex_luholder own;
  try {
    const std::vector<double> xc0(cr.xc, cr.xc + m), xx0(cr.xx, cr.xx + n);
    std::vector<double> work(2 * static_cast<size_t>(m));
    simplextightenworkt t(&prob);
    int32_t tightened = 0;
    simplex_tightenbounds(sys, par, stat, 1, 0, &tightened, &prob, t.at, &t.work, &t.steps);
    if (!tightened) return;
    if (!lu) {
      if (ludat_create(sys, m, m, &own.lu) != 0) throw std::bad_alloc();
      // Lack of memory goes to the handler at the end and is reported through trmcode; another
      // failure just returns, which is harmless to the start because no value has been moved yet.
      const int32_t r = simplex_lufactor(sys, m, n, cr.a, cr.basis, own.lu, 0, nullptr, 0, nullptr);
      if (r == BSIMPLEX_SPACE) throw std::bad_alloc();
      if (r != 0) return;
      lu = own.lu;
    }
    int32_t changed = 0;
    // One nonbasic item by its own key (bk, bl, bu) and the implied one.
    auto move = [&](int32_t bk, double bl, double bu, int32_t tk, double tl, double tu, int32_t *sk,
                    double *x) {
      if (*sk == ZLM_SK_BAS || *sk == ZLM_SK_FIX) return;
      double v = *x;
      if (tk == ZLM_BK_LO)
        v = std::max(v, tl);
      else if (tk == ZLM_BK_UP)
        v = std::min(v, tu);
      else if (tk == ZLM_BK_RA || tk == ZLM_BK_FX)
        v = std::fabs(tl) < std::fabs(tu) ? tl : tu;
      *sk = ZLM_SK_SUPBAS;
      // The lower bound is tried first, so an item near both bounds goes to the lower one. With
      // tol = 1e-6 a value within 1e-4 of a bound is put on it.
      if (simplex_haslower(bk) && std::fabs(v - bl) <= 100.0 * tol) {
        v = bl;
        *sk = ZLM_SK_LOW;
      } else if (simplex_hasupper(bk) && std::fabs(v - bu) <= 100.0 * tol) {
        v = bu;
        *sk = ZLM_SK_UPR;
      }
      changed += v != *x;
      *x = v;
    };
    for (int32_t i = 0; i < m; ++i)
      move(cr.bkc[i], cr.blc[i], cr.buc[i], t.bkc[i], t.blc[i], t.buc[i], cr.skc + i, cr.xc + i);
    for (int32_t j = 0; j < n; ++j)
      move(cr.bkx[j], cr.blx[j], cr.bux[j], t.bkx[j], t.blx[j], t.bux[j], cr.skx + j, cr.xx + j);
    // Without a moved value the basic values still fit, so no recomputation is needed.
    if (changed == 0) return;
    simplex_gatherbasic(sys, m, cr.basis, cr.xc, cr.xx, cr.xb);
    simplex_recomputexb(sys, par, slot, 0.0, stat, m, n, cr.a, cr.at, cr.xc, cr.xx, cr.basis, cr.xb,
                        lu, nullptr, nullptr, static_cast<int64_t>(work.size()), work.data());
    // sum becomes the old violation less the new one. Going from 3 to 2.5 leaves 0.5 and the move
    // is kept; going from 3 to 4 leaves -1 and it is undone.
    sum -= basic_violation(cr, &count);
    if (sum >= -tol) {
      if (sbflag) *sbflag = 1;
      return;
    }
    std::copy(xc0.begin(), xc0.end(), cr.xc);
    std::copy(xx0.begin(), xx0.end(), cr.xx);
    // The old keys were not saved and move has overwritten them, so they are derived again from
    // the restored values, this time with the narrower tolerance tol.
    auto snap = [tol](int32_t bk, double bl, double bu, int32_t *sk, double *x) {
      if (*sk == ZLM_SK_BAS || *sk == ZLM_SK_FIX) return;
      *sk = ZLM_SK_SUPBAS;
      if (simplex_haslower(bk) && std::fabs(*x - bl) <= tol) {
        *x = bl;
        *sk = ZLM_SK_LOW;
      } else if (simplex_hasupper(bk) && std::fabs(*x - bu) <= tol) {
        *x = bu;
        *sk = ZLM_SK_UPR;
      }
    };
    for (int32_t i = 0; i < m; ++i) snap(cr.bkc[i], cr.blc[i], cr.buc[i], cr.skc + i, cr.xc + i);
    for (int32_t j = 0; j < n; ++j) snap(cr.bkx[j], cr.blx[j], cr.bux[j], cr.skx + j, cr.xx + j);
    simplex_gatherbasic(sys, m, cr.basis, cr.xc, cr.xx, cr.xb);
  } catch (const std::bad_alloc &) {
    stat->trmcode = 1;
  }
}

}  // namespace

// Expects xb to match basis on entry and leaves the number of exchanges in *count. With a crash
// percentage of 0 the exchanges and the bound clean-up are both skipped, but sbflag is still
// worked out. Given a factor object, the basis is refactored after exchanges; without one, xb
// keeps the values the crash itself maintained.
void psimplex_crash(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                    int32_t n, const double *cc, const double *c, const spmatt *a, const spmatt *at,
                    const int32_t *bkc, const double *blc, const double *buc, const int32_t *bkx,
                    const double *blx, const double *bux, int32_t *skc, int32_t *skx, double *xc,
                    double *xx, int32_t *basis, double *xb, lut *lu, int32_t *count,
                    int32_t *sbflag, int64_t iwsize, int32_t *iwork, int64_t dwsize, double *dwork)
{
  const int32_t slot = stat->slot;
  const int32_t pct = par->crash[slot];
  *count = 0;
  if (pct != 0 && m > 0 && n > 0) {
    sysenv_printbegin(sys, "Simple crash", 1, par->deblev);
    sysenv_checkspace(sys, __FILE__, __LINE__, 5 * static_cast<uint64_t>(m) + 2 * n + 1,
                      static_cast<uint64_t>(std::max<int64_t>(iwsize, 0)));
    crashrun cr{
        sys, par->deblev, m,  n,  par->tolx[slot], cc, c, a, at, bkc, bkx, blc, buc, blx, bux,
        skc, skx,         xc, xx, basis,           xb};
    simplex_scatterbasic(sys, m, basis, xc, xx, xb);
    int32_t slacks = 0, nfixed = 0, nviol = 0;
    // Counted before the first exchange, so the decision about rows() and the printed figures
    // describe the incoming basis, not what singletons() leaves.
    for (int32_t p = 0; p < m; ++p) {
      const int32_t i = basis[p];
      if (i >= m) continue;
      ++slacks;
      nfixed += cr.fixedrow(i);
      nviol += cr.rowviol(i, xb[p]) > cr.tol;
    }
    const bool allslack = slacks == m;
    cr.singletons();
    // The row crash runs only from a cold start or an all-slack basis with enough rows to work on.
    // With m = 200 and a percentage of 80, at least 20 * 0.01 * 200 = 40 rows must be violated or
    // fixed. Its five arrays lie end to end in iwork and take 3m + 2n + 1 entries, within the
    // space checked above.
    if ((par->hotstart == 0 || allslack) && std::max(nviol, nfixed) >= (100 - pct) * 0.01 * m)
      cr.rows(iwork, iwork + m, iwork + 2 * static_cast<int64_t>(m),
              iwork + 3 * static_cast<int64_t>(m), iwork + 3 * static_cast<int64_t>(m) + n);
    *count = cr.crashed;
    if (cr.crashed > 0 && lu) {
      // The refactorization works in the first integer and double areas.
      SYSENV_ASSERT(sys, simplex_luworkshort(sys, m, iwsize, dwsize, nullptr, nullptr) == 0);
      int32_t nart = 0, refactored = 0;
      simplexrepairt rep{m,   n,     a,       bkc,     cc,      blc,     buc,   bkx,    c,    blx,
                         bux, skc,   skx,     xc,      xx,      nullptr, basis, xb,     0,    0,
                         lu,  &nart, nullptr, nullptr, nullptr, iwsize,  iwork, dwsize, dwork};
      simplex_handlelresp(sys, par, slot, stat, &rep, 14, &refactored);
      // The repair may have put other items into the basis, so xb is collected again before the
      // values are recomputed with the new factors.
      simplex_gatherbasic(sys, m, basis, xc, xx, xb);
      double res = 0.0, corr = 0.0;
      simplex_recomputexb(sys, par, slot, 0.0, stat, m, n, a, at, xc, xx, basis, xb, lu, &res,
                          &corr, dwsize, dwork);
      if (par->deblev) {
        sysenv_printf(sys, "%-20s: %e\n", "||b-A x|| aft. crh.", res);
        sysenv_printf(sys, "%-20s: %e\n", "||dxb|| aft. crh.", corr);
      }
    }
    if (par->deblev) {
      sysenv_printf(sys, "%-20s: %-.2f\n", "Bas. slack pct", 100.0 * slacks / m);
      sysenv_printf(sys, "%-20s: %-d\n", "Num. viol", nviol);
      sysenv_printf(sys, "%-20s: %-d\n", "Num. fixed", nfixed);
      sysenv_printf(sys, "%-20s: %-d\n", "Num. crashed", cr.crashed);
      print_basis_report(cr);
    }
    if (par->hotstart == 0) bound_cleanup(par, stat, cr, lu, sbflag);
    sysenv_printend(sys, "Simple crash", 1, par->deblev, nullptr);
  }
  // Free items are left out, as being superbasic is their ordinary nonbasic state. The flag is
  // only ever raised here, so the caller must set it to 0 beforehand.
  if (sbflag) {
    for (int32_t i = 0; i < m && !*sbflag; ++i)
      *sbflag = bkc[i] != ZLM_BK_FR && skc[i] == ZLM_SK_SUPBAS;
    for (int32_t j = 0; j < n && !*sbflag; ++j)
      *sbflag = bkx[j] != ZLM_BK_FR && skx[j] == ZLM_SK_SUPBAS;
  }
}

namespace {

// The repair of one item's status and value against its bound key; returns
// true when it is accepted as basic.
bool repair_status(int32_t bk, double bl, double bu, double tolx, bool snap, bool wantbasic,
                   bool rebuild, int32_t *sk, double *x)
{
  const bool hl = simplex_haslower(bk), hu = simplex_hasupper(bk);
  if (rebuild) {
    // With rebuild, a bound status on a fixed item is turned into the fixed one and the value is
    // taken from bu; without it, a status whose bound exists is kept and only the value is set.
    if (*sk == ZLM_SK_FIX && bk == ZLM_BK_FX) {
      *x = bu;
      return false;
    }
    if (*sk == ZLM_SK_UPR && (bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX)) {
      *sk = bk == ZLM_BK_FX ? ZLM_SK_FIX : ZLM_SK_UPR;
      *x = bu;
      return false;
    }
    if (*sk == ZLM_SK_LOW && (bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX)) {
      *sk = bk == ZLM_BK_FX ? ZLM_SK_FIX : ZLM_SK_LOW;
      *x = bk == ZLM_BK_FX ? bu : bl;
      return false;
    }
  } else {
    if (*sk == ZLM_SK_FIX && bk == ZLM_BK_FX) {
      *x = bl;
      return false;
    }
    if (*sk == ZLM_SK_UPR && hu) {
      *x = bu;
      return false;
    }
    if (*sk == ZLM_SK_LOW && hl) {
      *x = bl;
      return false;
    }
  }
  // The value of an accepted basic item is left alone, since it follows later from the nonbasic
  // ones. When the m places are taken, a further basic item falls through and becomes fixed or
  // superbasic.
  if (*sk == ZLM_SK_BAS && wantbasic) return true;
  // Anything else becomes superbasic inside the bounds, or fixed.
  if (bk == ZLM_BK_FX) {
    *sk = ZLM_SK_FIX;
    *x = rebuild ? bu : bl;
    return false;
  }
  *sk = ZLM_SK_SUPBAS;
  // A NaN has to go first: std::max and std::min would hand it back unchanged from the clamping
  // below.
  if (std::isnan(*x)) *x = hl ? bl : (hu ? bu : 0.0);
  if (hl) *x = std::max(*x, bl);
  if (hu) *x = std::min(*x, bu);
  if (!snap) return false;
  // With bl = 0 and tolx = 1e-6 a value of 5e-7 becomes 0 at the lower bound. In a range narrower
  // than tolx the lower bound wins.
  if ((bk == ZLM_BK_LO || bk == ZLM_BK_RA) && *x < bl + tolx) {
    *sk = ZLM_SK_LOW;
    *x = bl;
  } else if ((bk == ZLM_BK_UP || bk == ZLM_BK_RA) && *x > bu - tolx) {
    *sk = ZLM_SK_UPR;
    *x = bu;
  }
  return false;
}

}  // namespace

void psimplex_hotstart(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                       int32_t n, const double *cc, const double *c, const spmatt *a,
                       const spmatt *at, const int32_t *bkc, const double *blc, const double *buc,
                       const int32_t *bkx, const double *blx, const double *bux, int32_t *prosta,
                       int32_t *solsta, int32_t *skc, int32_t *skx, double *xc, double *xx,
                       double *y, double *slc, double *suc, double *slx, double *sux,
                       int32_t *basis, double *xb, int32_t *target1, int32_t *target2,
                       int32_t *sbflag, lut *lu, int64_t iwsize, int32_t *iwork, int64_t dwsize,
                       double *dwork)
{
  const int32_t slot = stat->slot, kind = par->hotstart;
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  sysenv_printbegin(sys, "Setup", 1, par->deblev);
  const double tolx = par->tolx[slot];
  *target1 = m + n;
  *target2 = m;
  stat->trmcode = 0;
  stat->primobj = stat->priminf = stat->dualobj = stat->dualinf = 0.0;
  stat->hotstart_used[slot] = kind != 0;
  stat->initbas_number[slot] = stat->initbas_number[0];
  stat->initbas_rank[slot] = stat->initbas_rank[0];
  stat->initbas_factored[slot] = stat->initbas_factored[0];
  if (par->zeroiter[slot]) {
    stat->iter[slot] = stat->infiter[slot] = 0;
    stat->degiter[slot] = stat->boundswaps[slot] = 0;
  }
  // Must come before the factorization is tested below, or factors left from an earlier run would
  // make a cold start keep the old basis list.
  if (kind == 0 && lu) ludat_invalidate(lu);
  if (par->deblev >= 6) {
    sysenv_printf(sys, "%-20s: %d\n", "prosta", *prosta);
    sysenv_printf(sys, "%-20s: %d\n", "solsta", *solsta);
  }
  // Looks for the basic item with the largest multiplier above 0.1 on a bound it has, and names it
  // in both targets; otherwise they keep m + n and m. It reads *solsta and the incoming basis
  // list, so it has to run before both are replaced.
  if (par->selectifmethod[slot] == 2 && *solsta == 5 && slc && suc && slx && sux) {
    double best = 0.1;
    for (int32_t p = 0; p < m; ++p) {
      const int32_t e = basis[p];
      if (e >= m + n) continue;
      const int32_t bk = e < m ? bkc[e] : bkx[e - m];
      const double lo = e < m ? slc[e] : slx[e - m], up = e < m ? suc[e] : sux[e - m];
      if (simplex_haslower(bk) && lo > best) {
        best = lo;
        *target1 = *target2 = e;
      }
      if (simplex_hasupper(bk) && up > best) {
        best = up;
        *target1 = *target2 = e;
      }
    }
    if (par->deblev >= 6)
      sysenv_printf(sys, *target1 == m + n ? "Located no targetinfj.\n" : "Located targetinfj.\n");
  }
  if (kind == 6) {
    *solsta = *solsta == 1 || *solsta == 2 ? 2 : 0;
  } else {
    *prosta = 0;
    *solsta = 0;
  }
  const bool factored = lu && ludat_isfactored(lu);
  int32_t path;  // 0 slack basis, 1 keep the list, 2 rebuild it
  // Existing factors belong to the basis list as it stands, so they force the list to be kept even
  // for the kinds that would otherwise rebuild it.
  if (factored || kind == 1 || kind == 7 || kind == 9)
    path = 1;
  else if (kind == 4 || kind == 5 || kind == 6)
    path = 2;
  else if (kind == 0)
    path = 0;
  else
    sysenv_fatal(sys, __FILE__, __LINE__, "Hot start implement: %d", kind);
  if (path == 0) {
    for (int32_t i = 0; i < m; ++i) {
      basis[i] = i;
      skc[i] = ZLM_SK_BAS;
      // A starting figure only: when a factor object is given, the recomputation below derives the
      // activities from the nonbasic variables.
      xc[i] = 0.0;
      if (y) y[i] = 0.0;
      if (slc) slc[i] = 0.0;
      if (suc) suc[i] = 0.0;
    }
    for (int32_t j = 0; j < n; ++j) {
      switch (bkx[j]) {
      case ZLM_BK_UP:
        skx[j] = ZLM_SK_UPR;
        xx[j] = bux[j];
        break;
      case ZLM_BK_FX:
        skx[j] = ZLM_SK_FIX;
        xx[j] = blx[j];
        break;
      case ZLM_BK_FR:
        skx[j] = ZLM_SK_SUPBAS;
        xx[j] = 0.0;
        break;
      case ZLM_BK_RA:
        // Picks the bound nearer zero: the range from -2 to 5 starts at -2. On a tie, as with -3
        // and 3, the upper bound is taken.
        skx[j] = std::fabs(bux[j]) > std::fabs(blx[j]) ? ZLM_SK_LOW : ZLM_SK_UPR;
        xx[j] = skx[j] == ZLM_SK_LOW ? blx[j] : bux[j];
        break;
      default: skx[j] = ZLM_SK_LOW; xx[j] = blx[j];
      }
      if (bkx[j] != ZLM_BK_FX) {
        if (slx) slx[j] = 0.0;
        if (sux) sux[j] = 0.0;
      }
    }
  } else {
    const bool rebuild = path == 2, snap = kind != 7 && kind != 9;
    if (rebuild && lu) ludat_invalidate(lu);
    int32_t accepted = 0;
    // Constraints come before variables, so they take the basis places first when too many items
    // are marked basic. With m = 3, two basic rows and two basic variables, the second variable is
    // turned away.
    for (int32_t k = 0; k < m + n; ++k) {
      const bool row = k < m;
      int32_t *sk = row ? &skc[k] : &skx[k - m];
      double *x = row ? &xc[k] : &xx[k - m];
      const int32_t bk = row ? bkc[k] : bkx[k - m];
      const double bl = row ? blc[k] : blx[k - m], bu = row ? buc[k] : bux[k - m];
      if (repair_status(bk, bl, bu, tolx, snap, accepted < m, rebuild, sk, x)) {
        if (rebuild) basis[accepted] = k;
        ++accepted;
      }
    }
    if (rebuild)
      for (int32_t p = accepted; p < m; ++p) basis[p] = m + n;
    stat->initbas_number[slot] = accepted;
  }
  // Every status key is now one of BS, SB, LO, UP, FX.
  int32_t have = 0;
  // Open places count as present, so a rebuilt list always reaches m: 3 accepted items and 2 open
  // places make 5. The message below therefore concerns a kept list whose keys mark too few items.
  for (int32_t p = 0; p < m; ++p) have += basis[p] == m + n;
  for (int32_t i = 0; i < m; ++i) {
    if (skc[i] < ZLM_SK_BAS || skc[i] > ZLM_SK_FIX)
      sysenv_fatal(sys, __FILE__, __LINE__, "Status key error");
    have += skc[i] == ZLM_SK_BAS;
  }
  for (int32_t j = 0; j < n; ++j) {
    if (skx[j] < ZLM_SK_BAS || skx[j] > ZLM_SK_FIX)
      sysenv_fatal(sys, __FILE__, __LINE__, "Status key error skx[%d]: %d", j, skx[j]);
    have += skx[j] == ZLM_SK_BAS;
  }
  if (have < m && par->deblev)
    sysenv_printf(sys, "Missing basic variables. Number: %d (numcon %d)\n", m - have, m);
  if (lu) {
    if (ludat_isfactored(lu)) {
      if (par->deblev) sysenv_printf(sys, "The basis is factorized.(psimplex 2)\n");
    } else {
      if (par->deblev) sysenv_printf(sys, "Refactorizing the initial basis. LU is not valid.\n");
      int32_t nart = 0, refactored = 0;
      simplexrepairt rep{m,   n,     a,       bkc,     cc,      blc,    buc,   bkx,     c,    blx,
                         bux, skc,   skx,     xc,      xx,      y,      basis, nullptr, 0,    0,
                         lu,  &nart, nullptr, nullptr, nullptr, iwsize, iwork, dwsize,  dwork};
      simplex_handlelresp(sys, par, slot, stat, &rep, 14, &refactored);
      // Each artificial stands in for one place the given basis could not fill, so the rank is
      // what remains.
      stat->initbas_rank[slot] = m - nart;
      if (par->deblev) sysenv_printf(sys, "Number of artificial variables insert: %d.\n", nart);
    }
    // Each stage runs only while trmcode is still 0. The gather follows the repair because that
    // may have changed the basis, and the crash comes last because it judges rows by the
    // recomputed xb. Without a factor object none of this happens and xb is not filled here.
    if (stat->trmcode == 0) {
      simplex_gatherbasic(sys, m, basis, xc, xx, xb);
      simplex_recomputexb(sys, par, slot, 0.0, stat, m, n, a, at, xc, xx, basis, xb, lu, nullptr,
                          nullptr, dwsize, dwork);
    }
    if (stat->trmcode == 0) {
      int32_t count = 0;
      psimplex_crash(sys, par, stat, m, n, cc, c, a, at, bkc, blc, buc, bkx, blx, bux, skc, skx, xc,
                     xx, basis, xb, lu, &count, sbflag, iwsize, iwork, dwsize, dwork);
    }
  }
  sysenv_printend(sys, "Setup", 1, par->deblev, nullptr);
  if (par->timing) simplex_timer_add(sys, par, stat, slot, SIMPLEX_TIMER_SETUP, &start);
}
