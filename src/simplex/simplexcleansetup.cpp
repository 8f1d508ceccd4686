// The set-up of the clean-up run's first dual simplex: the one-row dual
// ratio test with its breakpoint accumulation, the dual passes over the rows
// whose basic slack is alone in its row, the exchange of such a slack for a
// column of its row, and the certificate of one row. Internal
// inconsistencies are the fatal "Setup error"; nothing else fails.
#include "simplex/simplexcleansetup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "simplex/simplexparam.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

void breakpoint(double h, double *step)
{
  if (*step < 0.0)
    *step = h;
  else
    *step = std::isnan(*step) ? h : std::min(*step, h);
}

// The accumulators of one direction of the one-row test.
struct direction {
  double step = -1.0, slope = 0.0, rate = 0.0;
};

// The leaving status of a basic item of key bk with dual value d, and its
// value (unchanged for a free item).
int32_t leaving_status(int32_t bk, double d, double tau)
{
  if (bk == ZLM_BK_LO) return ZLM_SK_LOW;
  if (bk == ZLM_BK_UP) return ZLM_SK_UPR;
  if (bk == ZLM_BK_FX || bk == ZLM_BK_RA) return d <= -tau ? ZLM_SK_UPR : ZLM_SK_LOW;
  return ZLM_SK_SUPBAS;
}

int32_t rowlen(const spmatt *at, int32_t i)
{
  return static_cast<int32_t>(at->end[i] - at->begin[i]);
}

}  // namespace

void simplex_cleanbreakpoint(int32_t bk, double bl, double bu, int32_t sk, double d, double e,
                             double a, double *step, double *slope, double *rate)
{
  const double g = -e * a;
  if (g == 0.0 || std::isnan(g)) return;
  const bool lo = simplex_haslower(bk), up = simplex_hasupper(bk);
  const bool bs = sk == ZLM_SK_BAS, sb = sk == ZLM_SK_SUPBAS;
  const bool atlo = sk == ZLM_SK_LOW, atup = sk == ZLM_SK_UPR;
  if (g > 0.0 && d >= 0.0) {
    if (lo) {
      if (bs || atlo) *slope += bl * g;
      if (sb) {
        *slope += bl * g;
        *rate += g;
      }
      if (atup) {
        *slope += bu * g;
        *rate += g;
      }
    } else {
      if (bk == ZLM_BK_UP) *slope += bu * g;
      *rate += g;
    }
  } else if (g > 0.0) {
    if (up) {
      if (bs || atup) *slope += bu * g;
      if (sb) {
        *slope += bu * g;
        *rate -= g;
      }
      if (atlo) {
        *slope += bl * g;
        *rate += g;
      }
      if (bs || atup || sb || atlo) breakpoint(-d / g, step);
    } else {
      if (bk == ZLM_BK_LO) *slope += bl * g;
      *rate -= g;
      breakpoint(-d / g, step);
    }
  } else if (d <= 0.0) {
    if (up) {
      if (bs || atup) *slope += bu * g;
      if (sb) {
        *slope += bu * g;
        *rate -= g;
      }
      if (atlo) {
        *slope += bl * g;
        *rate -= g;
      }
    } else {
      if (bk == ZLM_BK_LO) *slope += bl * g;
      *rate -= g;
      *step = 0.0;
    }
  } else {
    if (lo) {
      if (bs || atlo) *slope += bl * g;
      if (sb) {
        *slope += bl * g;
        *rate += g;
      }
      if (atup) {
        *slope += bu * g;
        *rate += g;
      }
      if (bs || atlo || sb || atup) breakpoint(-d / g, step);
    } else {
      if (bk == ZLM_BK_UP) *slope += bu * g;
      *rate += g;
      breakpoint(-d / g, step);
    }
  }
}

void simplex_cleanrowstep(sysenvt *sys, double t, int32_t signstate, const spmatt *at,
                          const int32_t *bkc, const double *blc, const double *buc,
                          const int32_t *bkx, const double *blx, const double *bux,
                          const int32_t *skc, const int32_t *skx, const int32_t *skc0,
                          const int32_t *skx0, const double *slc, const double *slx, int32_t i,
                          int32_t *dir, double *step, double *slope, double *rate)
{
  direction U, Dn;
  const bool wantup = *dir >= 0, wantdown = *dir <= 0;
  bool blocked = skc0[i] == ZLM_SK_SUPBAS && std::fabs(slc[i]) < t;
  if (!blocked) {
    if (skc[i] != ZLM_SK_FIX) {
      if (wantup)
        simplex_cleanbreakpoint(bkc[i], blc[i], buc[i], skc[i], slc[i], 1.0, -1.0, &U.step,
                                &U.slope, &U.rate);
      if (wantdown)
        simplex_cleanbreakpoint(bkc[i], blc[i], buc[i], skc[i], slc[i], -1.0, -1.0, &Dn.step,
                                &Dn.slope, &Dn.rate);
    }
    for (int64_t e = at->begin[i]; e < at->end[i]; ++e) {
      const int32_t j = at->index[e];
      const double a = at->value[e];
      if (skx0[j] == ZLM_SK_SUPBAS && std::fabs(slx[j]) < t) {
        blocked = true;
        break;
      }
      if (skx[j] == ZLM_SK_FIX) continue;
      if (wantup)
        simplex_cleanbreakpoint(bkx[j], blx[j], bux[j], skx[j], slx[j], 1.0, a, &U.step, &U.slope,
                                &U.rate);
      if (wantdown)
        simplex_cleanbreakpoint(bkx[j], blx[j], bux[j], skx[j], slx[j], -1.0, a, &Dn.step,
                                &Dn.slope, &Dn.rate);
    }
  }
  if (blocked) U.step = Dn.step = 0.0;

  // First choice: a move that brings the row's own dual value to zero.
  const double d = slc[i];
  int32_t choice = 0;
  if (std::fabs(d) > t) {
    if (U.step > 0.0 && std::fabs(d + U.step) < t) {
      if (U.slope * U.step > -10.0 * t && U.step * U.rate < 10.0 * t) choice = 1;
    } else if (Dn.step > 0.0 && std::fabs(d - Dn.step) < t && Dn.slope * Dn.step > -10.0 * t) {
      if (Dn.step * Dn.rate < 10.0 * t) choice = -1;
    }
  }
  if (signstate == 0) {
    if (U.step < 0.0 && U.rate * U.step < t && Dn.step < 0.0 && Dn.step * Dn.rate < t)
      sysenv_fatal(sys, __FILE__, __LINE__, "Setup error");
  } else {
    // No breakpoint (step -1) in a direction whose slope gains more than t
    // per unit: the dual objective grows without bound along it.
    if (U.step < 0.0 && -U.slope * U.step > t) {
      *dir = 2;
      return;
    }
    if (Dn.step < 0.0 && -Dn.step * Dn.slope > t) {
      *dir = -2;
      return;
    }
  }
  if (choice == 0) {
    const double vU = U.slope * U.step, vD = Dn.slope * Dn.step;
    const double mU = std::isnan(vU) ? -t : std::max(vU, -t);
    const double mD = std::isnan(vD) ? -t : std::max(vD, -t);
    if (U.step >= 0.0 && Dn.step >= 0.0) {
      if (mU <= vD) {
        if (Dn.step * Dn.rate <= t)
          choice = -1;
        else if (U.rate * U.step <= t && vU >= -t)
          choice = 1;
      } else if (mD <= vU) {
        if (U.rate * U.step <= t)
          choice = 1;
        else if (Dn.step * Dn.rate <= t && vD >= -t)
          choice = -1;
      }
    } else if (Dn.step >= 0.0) {
      if (vD > -t && Dn.step * Dn.rate < t) choice = -1;
    } else if (U.step >= 0.0) {
      if (vU > -t && U.rate * U.step < t) choice = 1;
    }
  }
  if (choice == 0) {
    *step = -1.0;
    return;
  }
  const direction &c = choice > 0 ? U : Dn;
  double s = c.step;
  if (choice < 0 && d >= 0.0) s = std::isnan(c.step) ? d : std::min(c.step, d);
  if (choice > 0 && d <= 0.0) s = std::isnan(c.step) ? -d : std::min(c.step, -d);
  *step = s;
  *slope = c.slope;
  *rate = c.rate;
  *dir = choice;
}

namespace {

// The dual move of row i by delta * s.
void dual_move(const spmatt *at, int32_t i, double delta, double s, double *yA, double *slc,
               double *slx)
{
  slc[i] += delta * s;
  yA[i] += delta * s;
  for (int64_t e = at->begin[i]; e < at->end[i]; ++e) slx[at->index[e]] -= at->value[e] * delta * s;
}

}  // namespace

int32_t simplex_cleansetup(sysenvt *sys, const simplexparamt *par, simplexstatt *, int32_t *prosta,
                           int32_t *solsta, int32_t m, int32_t n, const spmatt *a, const spmatt *at,
                           const int32_t *bkc, const double *blc, const double *buc,
                           const int32_t *bkx, const double *blx, const double *bux, int32_t *skc,
                           int32_t *skx, const int32_t *skc0, const int32_t *skx0, double *yA,
                           double *slc, double *slx, double *xcA, double *xxA, int32_t *head)
{
  const double tau = par->tols[2];
  auto dual = [&](int32_t k) -> double & { return k < m ? slc[k] : slx[k - m]; };
  auto key = [&](int32_t k) { return k < m ? bkc[k] : bkx[k - m]; };

  // The sign state and the count of items away from dual value 0.
  int32_t signstate = 3, away = 0;
  for (int32_t k = 0; k < m + n; ++k) {
    const double dv = dual(k);
    const int32_t bk = key(k);
    if ((bk == ZLM_BK_LO && dv < -tau) || (bk == ZLM_BK_UP && dv > tau) ||
        (bk != ZLM_BK_LO && bk != ZLM_BK_UP && bk != ZLM_BK_FX && bk != ZLM_BK_RA &&
         std::fabs(dv) > tau))
      signstate = 0;
    const int32_t saved = k < m ? skc0[k] : skx0[k - m];
    if (saved != ZLM_SK_SUPBAS && std::fabs(dv) > tau) ++away;
  }
  if (away == 0) return 0;

  // Rows by their number of entries, longest first (within a length the
  // higher row index first); the number of basic entries touching each row.
  std::vector<int32_t> order(m);
  for (int32_t i = 0; i < m; ++i) order[i] = m - 1 - i;
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t x, int32_t y) { return rowlen(at, x) > rowlen(at, y); });
  std::vector<int32_t> count(m, 0);
  auto recount = [&]() {
    std::fill(count.begin(), count.end(), 0);
    for (int32_t p = 0; p < m; ++p) {
      const int32_t e = head[p];
      if (e < m) {
        ++count[e];
      } else if (e < m + n) {
        for (int64_t t = a->begin[e - m]; t < a->end[e - m]; ++t) ++count[a->index[t]];
      }
    }
  };
  recount();

  int32_t certrow = -1;
  double sigma = 0.0;
  auto rowstep = [&](int32_t i, int32_t *dir, double *s) {
    double slope = 0.0, rate = 0.0;
    *dir = 0;
    simplex_cleanrowstep(sys, tau, signstate, at, bkc, blc, buc, bkx, blx, bux, skc, skx, skc0,
                         skx0, slc, slx, i, dir, s, &slope, &rate);
  };

  // First dual pass.
  for (int32_t t = 0; t < m;) {
    const int32_t len = rowlen(at, order[t]);
    for (; t < m && rowlen(at, order[t]) == len; ++t) {
      const int32_t i = order[t];
      if (count[i] != 1 || skc[i] != ZLM_SK_BAS || std::fabs(slc[i]) <= tau) continue;
      int32_t dir = 0;
      double s = -1.0;
      rowstep(i, &dir, &s);
      if (dir == 2 || dir == -2) {
        signstate = 5;
        certrow = i;
        sigma = dir == 2 ? 1.0 : -1.0;
        while (t < m && rowlen(at, order[t]) == len) ++t;
        break;
      }
      if ((dir == 1 || dir == -1) && s > tau) dual_move(at, i, dir, s, yA, slc, slx);
    }
  }

  // Replacement: each row touched by a single basic entry whose dual value
  // is away from zero (and which was not superbasic) gets a slot; nonbasic
  // columns whose dual value is near zero (or that were superbasic) replace
  // the owners of those rows, a column taking the one slot row it touches
  // (singletons first) when its entry there exceeds rho. A column chosen so
  // touches no slot row left to later choices, so the new basis stays
  // triangular over the replaced rows and nonsingular.
  bool changed = false;
  if (signstate != 5) {
    const double rho = par->pivottol[2];
    std::vector<int32_t> owner(m, -1), slot(m, m), slotrow, slotentry;
    for (int32_t p = 0; p < m; ++p) {
      const int32_t e = head[p];
      if (e < m) {
        owner[e] = p;
      } else if (e < m + n) {
        for (int64_t t = a->begin[e - m]; t < a->end[e - m]; ++t) owner[a->index[t]] = p;
      }
    }
    // One slot per owner (a singular start could have an owner alone in
    // two rows).
    std::vector<uint8_t> owns(m, 0);
    for (int32_t i = 0; i < m; ++i) {
      if (count[i] != 1 || owner[i] < 0 || owns[owner[i]]) continue;
      const int32_t e = head[owner[i]];
      const int32_t saved = e < m ? skc0[e] : skx0[e - m];
      if (std::fabs(dual(e)) > tau && saved != ZLM_SK_SUPBAS) {
        owns[owner[i]] = 1;
        slot[i] = static_cast<int32_t>(slotrow.size());
        slotrow.push_back(i);
        slotentry.push_back(e);
      }
    }
    int32_t W = static_cast<int32_t>(slotrow.size());
    std::vector<uint8_t> candidate(n, 0);
    std::vector<int32_t> hits(n, 0), candcount(m, 0), stack;
    bool anycand = false;
    for (int32_t j = 0; j < n; ++j) {
      if (skx[j] == ZLM_SK_BAS || !(skx0[j] == ZLM_SK_SUPBAS || std::fabs(slx[j]) < tau)) continue;
      candidate[j] = 1;
      anycand = true;
      for (int64_t t = a->begin[j]; t < a->end[j]; ++t) {
        const int32_t i = a->index[t];
        ++candcount[i];
        if (slot[i] < W) ++hits[j];
      }
      if (hits[j] == 1) stack.push_back(j);
    }
    auto swap_slots = [&](int32_t s1, int32_t s2) {
      std::swap(slotrow[s1], slotrow[s2]);
      std::swap(slotentry[s1], slotentry[s2]);
      slot[slotrow[s1]] = s1;
      slot[slotrow[s2]] = s2;
    };
    auto lose_hits = [&](int32_t r) {
      for (int64_t t = at->begin[r]; t < at->end[r]; ++t) {
        const int32_t c = at->index[t];
        if (!candidate[c]) continue;
        if (--hits[c] == 1) stack.push_back(c);
      }
    };
    int32_t resume = 0;  // where the fallback walk over the rows goes on
    while (anycand && W > 0) {
      if (!stack.empty()) {
        const int32_t j = stack.back();
        stack.pop_back();
        if (!candidate[j] || hits[j] != 1) continue;
        int32_t r = -1;
        double v = 0.0;
        for (int64_t t = a->begin[j]; t < a->end[j] && r < 0; ++t)
          if (slot[a->index[t]] < W) {
            r = a->index[t];
            v = a->value[t];
          }
        if (r < 0) sysenv_fatal(sys, __FILE__, __LINE__, "Setup error");
        if (std::fabs(v) <= rho) continue;
        slotentry[slot[r]] = m + j;
        swap_slots(slot[r], W - 1);
        --W;
        candidate[j] = 0;
        changed = true;
        lose_hits(r);
        continue;
      }
      while (resume < m && slot[order[resume]] >= W) ++resume;
      if (resume == m) sysenv_fatal(sys, __FILE__, __LINE__, "Setup error");
      const int32_t r = order[resume];
      swap_slots(slot[r], W - 1);
      --W;
      if (candcount[r] != 0) lose_hits(r);
    }
    if (changed) {
      // The old basic entries leave to a bound, then the new list is basic.
      std::vector<uint8_t> replaced(m + n, 0);
      for (size_t k = 0; k < slotrow.size(); ++k)
        if (slotentry[k] != head[owner[slotrow[k]]]) replaced[head[owner[slotrow[k]]]] = 1;
      for (int32_t p = 0; p < m; ++p) {
        const int32_t e = head[p];
        if (!replaced[e]) continue;
        int32_t &sk = e < m ? skc[e] : skx[e - m];
        sk = leaving_status(key(e), dual(e), tau);
        double &x = e < m ? xcA[e] : xxA[e - m];
        if (sk == ZLM_SK_LOW) x = e < m ? blc[e] : blx[e - m];
        if (sk == ZLM_SK_UPR) x = e < m ? buc[e] : bux[e - m];
      }
      for (size_t k = 0; k < slotrow.size(); ++k) {
        const int32_t p = owner[slotrow[k]];
        const int32_t e = slotentry[k];
        if (e == head[p]) continue;
        head[p] = e;
        (e < m ? skc[e] : skx[e - m]) = ZLM_SK_BAS;
      }
    }
  }

  // Refinement: the rows a basic slack is alone in get a second dual pass;
  // then the basis is peeled from those rows (each row covered by the one
  // entry left touching it) into a triangular part, in which, from the
  // last peeled row back, an entry away from dual value zero makes way for
  // the shortest candidate column that touches no row peeled before.
  if (signstate != 5 && m > 0) {
    bool anyaway = false;
    for (int32_t p = 0; p < m; ++p)
      if (head[p] < m + n && std::fabs(dual(head[p])) > tau) anyaway = true;
    if (anyaway) {
      std::vector<int32_t> pos(m + n, 0), stack;
      for (int32_t p = 0; p < m; ++p)
        if (head[p] < m + n) pos[head[p]] = p + 1;
      recount();
      for (int32_t i = 0; i < m && signstate != 5; ++i) {
        if (skc[i] != ZLM_SK_BAS || count[i] != 1) continue;
        if (std::fabs(slc[i]) > tau) {
          int32_t dir = 0;
          double s = -1.0;
          rowstep(i, &dir, &s);
          if (dir == 2 || dir == -2) {
            signstate = 5;
            certrow = i;
            sigma = dir == 2 ? 1.0 : -1.0;
            break;
          }
          if ((dir == 1 || dir == -1) && s > tau) dual_move(at, i, dir, s, yA, slc, slx);
        }
        stack.push_back(i);
      }
      std::vector<int32_t> rowslot(m, m), slotrows(m, m);
      int32_t peeled = 0;
      auto dec = [&](int32_t i) {
        if (--count[i] == 1) stack.push_back(i);
      };
      while (signstate != 5 && !stack.empty()) {
        const int32_t r = stack.back();
        stack.pop_back();
        if (count[r] != 1) continue;
        if (rowslot[r] != m) sysenv_fatal(sys, __FILE__, __LINE__, "Setup error");
        int32_t e = pos[r] ? r : -1;
        for (int64_t t = at->begin[r]; t < at->end[r] && e < 0; ++t)
          if (pos[m + at->index[t]]) e = m + at->index[t];
        if (e < 0 || pos[e] == 0) sysenv_fatal(sys, __FILE__, __LINE__, "Setup error");
        const int32_t p = pos[e] - 1;
        pos[e] = 0;
        if (e < m) {
          dec(e);
        } else {
          for (int64_t t = a->begin[e - m]; t < a->end[e - m]; ++t) dec(a->index[t]);
        }
        if (count[r] != 0) sysenv_fatal(sys, __FILE__, __LINE__, "Setup error");
        std::swap(head[p], head[peeled]);
        if (p != peeled && head[p] < m + n) pos[head[p]] = p + 1;
        slotrows[peeled] = r;
        rowslot[r] = peeled;
        ++peeled;
      }
      // The candidates and their hits among the peeled rows.
      std::vector<int32_t> hits(n, 0), candcount(m, 0);
      std::vector<uint8_t> candidate(n, 0);
      bool anycand = false;
      for (int32_t j = 0; j < n && signstate != 5; ++j) {
        if (skx[j] == ZLM_SK_BAS || !(skx0[j] == ZLM_SK_SUPBAS || std::fabs(slx[j]) < tau))
          continue;
        candidate[j] = 1;
        anycand = true;
        for (int64_t t = a->begin[j]; t < a->end[j]; ++t) {
          ++candcount[a->index[t]];
          if (rowslot[a->index[t]] < peeled) ++hits[j];
        }
      }
      for (int32_t k = peeled - 1; anycand && k >= 0; --k) {
        const int32_t r = slotrows[k];
        if (candcount[r] == 0) continue;
        const int32_t e = head[k];
        int32_t best = -1, bestlen = 0;
        if (e < m + n && std::fabs(dual(e)) > tau)
          for (int64_t t = at->begin[r]; t < at->end[r]; ++t) {
            const int32_t c = at->index[t];
            if (!candidate[c] || hits[c] != 1) continue;
            const int32_t len = static_cast<int32_t>(a->end[c] - a->begin[c]);
            if (best < 0 || len <= bestlen) {
              best = c;
              bestlen = len;
            }
          }
        for (int64_t t = at->begin[r]; t < at->end[r]; ++t) --hits[at->index[t]];
        if (best < 0) continue;
        int32_t &sk = e < m ? skc[e] : skx[e - m];
        sk = leaving_status(key(e), dual(e), tau);
        double &x = e < m ? xcA[e] : xxA[e - m];
        if (sk == ZLM_SK_LOW) x = e < m ? blc[e] : blx[e - m];
        if (sk == ZLM_SK_UPR) x = e < m ? buc[e] : bux[e - m];
        head[k] = m + best;
        skx[best] = ZLM_SK_BAS;
        candidate[best] = 0;
        changed = true;
      }
    }
  }

  // Final pass: a basic slack alone in its row and still away from zero
  // makes way for the column of its row with the most entries among those
  // whose dual value is near zero (or that are superbasic).
  if (signstate != 5) {
    recount();
    for (int32_t p = 0; p < m; ++p) {
      const int32_t i = head[p];
      if (i >= m || skc[i] != ZLM_SK_BAS || count[i] != 1 || std::fabs(slc[i]) <= tau) continue;
      int32_t dir = 0;
      double s = -1.0;
      rowstep(i, &dir, &s);
      if (dir == 2 || dir == -2) {
        signstate = 5;
        certrow = i;
        sigma = dir == 2 ? 1.0 : -1.0;
        break;
      }
      if ((dir == 1 || dir == -1) && s > tau) dual_move(at, i, dir, s, yA, slc, slx);
      int32_t best = -1, bestlen = -1;
      for (int64_t e = at->begin[i]; e < at->end[i]; ++e) {
        const int32_t j = at->index[e];
        SYSENV_ASSERT(sys, skx[j] != ZLM_SK_BAS);
        if (!(std::fabs(slx[j]) < tau || skx[j] == ZLM_SK_SUPBAS)) continue;
        const int32_t len = static_cast<int32_t>(a->end[j] - a->begin[j]);
        if (len >= bestlen) {
          best = j;
          bestlen = len;
        }
      }
      if (best < 0) continue;
      head[p] = m + best;
      skx[best] = ZLM_SK_BAS;
      skc[i] = leaving_status(bkc[i], slc[i], tau);
      if (skc[i] == ZLM_SK_LOW) xcA[i] = blc[i];
      if (skc[i] == ZLM_SK_UPR) xcA[i] = buc[i];
      for (int64_t e = a->begin[best]; e < a->end[best]; ++e) ++count[a->index[e]];
      --count[i];
      changed = true;
    }
  }
  (void)xxA;

  if (signstate == 5) {
    *prosta = ZLM_PRO_STA_PRIM_INFEAS;
    *solsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    std::fill(yA, yA + m, 0.0);
    std::fill(slc, slc + m, 0.0);
    std::fill(slx, slx + n, 0.0);
    for (int64_t e = at->begin[certrow]; e < at->end[certrow]; ++e)
      slx[at->index[e]] -= sigma * at->value[e];
    for (int32_t k = 0; k < m + n; ++k) {
      int32_t &sk = k < m ? skc[k] : skx[k - m];
      if (sk != ZLM_SK_SUPBAS) continue;
      const int32_t bk = key(k);
      if (bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA) sk = ZLM_SK_LOW;
      if (bk == ZLM_BK_UP) sk = ZLM_SK_UPR;
    }
    slc[certrow] = sigma;
    yA[certrow] = sigma;
  }
  return changed ? 1 : 0;
}
