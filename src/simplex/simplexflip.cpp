// The bisection over ratio thresholds behind both forms of the selection.
// A deliberate addition to the plain bisection: a sweep that accepts no
// candidate (the threshold lies below every remaining ratio) does not close
// an empty group but raises the threshold into the rejected set.
#include "simplex/simplexflip.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"

namespace {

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
  auto close = [&](int32_t first, int32_t last, int32_t chosen, double piv) {
    swap(first, chosen);
    gstart[*ngroups] = first;
    gend[*ngroups] = last;
    ++*ngroups;
    *maxpivot = std::max(*maxpivot, piv);
  };
  for (int32_t guard = 0; lo < hi && guard < 10000; ++guard) {
    if (fresh) {
      L = DBL_MAX;
      M = 0.0;
    }
    int32_t acc = lo;
    double K = 0.0, G = DBL_MAX, J = 0.0, h = DBL_MAX;
    int32_t chosen = -1;
    double cpiv = 0.0, cscore = 0.0;
    for (int32_t k = lo; k < end; ++k) {
      if (std::min(ratio[k], exact[k]) > w) {
        L = std::min(L, ratio[k]);
        M = std::max(M, ratio[k]);
        continue;
      }
      swap(k, acc);
      const int32_t i = acc++;
      K += slopes[i];
      G = std::min(G, ratio[i]);
      J = std::max(J, std::min(ratio[i], w));
      if (slopes[i] > sigma + b) h = std::min(h, std::min(ratio[i], w));
      if (K > sigma + b) h = std::min(h, std::min(J, w));
      const double piv = std::fabs(pivot(index[i]));
      const double score = piv * (1.0 + simplex_random(&stat->seed) / 0.3);
      if (chosen < 0 || (cpiv < c && piv > cpiv) || (cpiv >= c && score > cscore)) {
        chosen = i;
        cpiv = piv;
        cscore = score;
      }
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
      close(lo, acc, chosen, cpiv);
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
      close(lo, acc, chosen, cpiv);
      *step = g;
      break;
    }
    w = neww;
    end = acc;
    fresh = false;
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
