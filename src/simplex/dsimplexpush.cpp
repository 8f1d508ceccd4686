// The push loop's candidates and dual infeasibility count (see the header).
#include "simplex/dsimplexpush.h"

#include <algorithm>
#include <cmath>

#include "cpub/iheap.h"
#include "cpub/spmat.h"
#include "simplex/simplexparam.h"
#include "simplex/usimplex.h"
#include "zolma.h"

void dsimplex_pushcandidates(double threshold, int32_t m, const spmatt *a, const double *slc,
                             const double *slx, const int32_t *basis, int32_t *count, int32_t *list,
                             int32_t *marker, int32_t *keys)
{
  int32_t len = 0;
  for (int32_t j = 0; j < m; ++j) {
    const int32_t k = basis[j];
    const double d = std::fabs(k < m ? slc[k] : slx[k - m]);
    if (d < threshold) continue;
    int32_t key = 0;
    if (d > 1e8) {
      key = m;
    } else if (k >= m) {
      spmat_getvecnnz(a, k - m, &key);
    }
    keys[j] = key;
    list[len++] = j;
  }
  *count = len;
  if (len == 0) return;
  // Popped items go behind the shrinking heap, the largest key last; the
  // reversal puts it first.
  iheap_build(len, list, keys);
  int32_t left = len, top = 0;
  while (iheap_pop(&left, list, keys, &top)) list[left] = top;
  std::reverse(list, list + len);
  for (int32_t t = 0; t < len; ++t) marker[list[t]] = 1;
}

void dsimplex_dualinfeas(int32_t slot, const simplexparamt *par, int32_t *phase, double *sumdbi,
                         int32_t *numdbi, int32_t m, int32_t n, const int32_t *bkc,
                         const int32_t *bkx, const double *blc, const double *buc,
                         const double *blx, const double *bux, int32_t *skc, int32_t *skx,
                         double *xc, double *xx, const double *slc, const double *slx,
                         int32_t *rowmark, int32_t *colmark, int32_t flip)
{
  const double tols = par->tols[slot];
  *phase = 3;
  *numdbi = 0;
  *sumdbi = 0.0;
  auto one = [&](int32_t bk, double lo, double up, int32_t *sk, double *x, double r,
                 int32_t *mark) {
    *mark = 0;
    auto count = [&](int32_t dir) {
      *mark = dir;
      ++*numdbi;
      *sumdbi += std::fabs(r);
    };
    const bool anykey = bk > ZLM_BK_RA;
    if (*sk == ZLM_SK_BAS) {
      if (r > tols && (bk == ZLM_BK_UP || bk == ZLM_BK_FR || anykey))
        count(2);
      else if (r < -tols && (bk == ZLM_BK_LO || bk == ZLM_BK_FR || anykey))
        count(1);
      return;
    }
    if (r > tols && (*sk == ZLM_SK_SUPBAS || *sk == ZLM_SK_UPR)) {
      if (flip && simplex_haslower(bk)) {
        *sk = ZLM_SK_LOW;
        *x = lo;
      } else {
        count(2);
      }
    } else if (r < -tols && (*sk == ZLM_SK_SUPBAS || *sk == ZLM_SK_LOW)) {
      if (flip && simplex_hasupper(bk)) {
        *sk = ZLM_SK_UPR;
        *x = up;
      } else {
        count(1);
      }
    }
  };
  for (int32_t i = 0; i < m; ++i) one(bkc[i], blc[i], buc[i], &skc[i], &xc[i], slc[i], &rowmark[i]);
  for (int32_t j = 0; j < n; ++j) one(bkx[j], blx[j], bux[j], &skx[j], &xx[j], slx[j], &colmark[j]);
  if (*numdbi > 0) *phase = 0;
}
