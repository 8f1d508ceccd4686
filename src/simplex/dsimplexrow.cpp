// acolt, the backward solve and the pivot row of the classic dual simplex.
#include "simplex/dsimplexrow.h"

#include <algorithm>
#include <cmath>

#include "cpub/bigint.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/psimplexrow.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// Maps one draw to a start position: len 10 and a draw of 0.37 give 3. Each call advances the
// seed, so adding or dropping a call changes all later random choices of the run.
int32_t random_start(simplexstatt *stat, int32_t len)
{
  return static_cast<int32_t>(std::floor(len * simplex_random(&stat->seed)));
}

// The row being formed: sparse with markers until it fills limit columns,
// then dense.
struct rowacc {
  // While the row is sparse, marks is 1 exactly on the listed columns. Once it is dense, list and
  // marks carry no meaning and count stands still.
  int32_t *list, *marks;
  double *value;
  int32_t count;
  int32_t limit;
  bool dense;
  void scatter(const spmatt *acolt, const int32_t *rowlen, int32_t i, double r, uint64_t *work)
  {
    // The filled length comes from rowlen, not from acolt's end, because a row's room can be
    // larger than its filled part.
    const int64_t b = acolt->begin[i];
    const int32_t len = rowlen[i];
    *work += static_cast<uint64_t>(len);
    if (dense) {
      // Adding without a marker test needs value to be zero in every column not reached before,
      // hence a result that is zero on entry.
      for (int32_t k = 0; k < len; ++k) value[acolt->index[b + k]] += acolt->value[b + k] * r;
      return;
    }
    for (int32_t k = 0; k < len; ++k) {
      const int32_t j = acolt->index[b + k];
      if (marks[j]) {
        value[j] += acolt->value[b + k] * r;
      } else {
        // The first hit assigns and later hits add. A column with entry 3 in a row with r = 2 and
        // entry 4 in a row with r = -1 goes from 6 to 2, and is listed once.
        value[j] = acolt->value[b + k] * r;
        marks[j] = 1;
        list[count++] = j;
      }
    }
  }
  // Past the fill limit the markers are dropped and the row is dense.
  void check_fill()
  {
    // The test comes after a whole row, so count may pass the limit before the switch. For n = 10
    // the limit is 4; for n <= 2 it is 0 and the first check already makes the row dense.
    if (dense || count < limit) return;
    for (int32_t k = 0; k < count; ++k) marks[list[k]] = 0;
    dense = true;
  }
};

}  // namespace

int64_t dsimplex_buildacolt(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                            int32_t n, const spmatt *a, spmatt *acolt, int32_t *rowlen,
                            const int32_t *skx)
{
  int64_t entries = 0;
  psimplex_buildacolt(sys, stat, par, m, n, a, acolt, &entries, skx, 0, 0, nullptr);
  // The row lengths are taken right after the refill, when begin and end of acolt bound exactly
  // the placed entries.
  for (int32_t i = 0; i < m; ++i) rowlen[i] = static_cast<int32_t>(acolt->end[i] - acolt->begin[i]);
  return entries;
}

int32_t dsimplex_btran(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t timing,
                       lut *lu, int32_t rhscount, double *rhs, const int32_t *rhslist,
                       int32_t *rescount, double *res, int32_t *reslist, int32_t *resmarks,
                       int32_t isize, int32_t *iwork, int32_t dsize, double *dwork)
{
  SYSENV_ASSERT(sys, isize >= 0 && dsize >= 0);
  SYSENV_ASSERT(sys, ludat_isfactored(lu));
  // For an empty right-hand side only the count is set; res, its list and its markers are not
  // touched.
  if (rhscount <= 0) {
    *rescount = 0;
    return 0;
  }
  systimert start;
  if (timing) sysenv_timerstart(sys, &start);
  lubslv_solvesparse(1e-18, lu, rhs, rhscount, rhslist, res, rescount, reslist, resmarks, isize,
                     iwork, dsize, dwork, nullptr);
  if (timing) simplex_timer_add(sys, par, stat, stat->slot, SIMPLEX_TIMER_BTRAN, &start);
  return 0;
}

void dsimplex_ftran(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                    int32_t n, const spmatt *a, int32_t *list, int32_t *marks, double *values,
                    int32_t *count, int32_t *list2, int32_t *marks2, double *values2,
                    int32_t *count2, int32_t *reslist, int32_t *rescount, double *res, int32_t q,
                    lut *lu, int32_t onlyfirst, int32_t isz, int32_t *iwork, int32_t dsz,
                    double *dwork)
{
  // Items are numbered with the logicals first: for m = 5, q = 3 is the column -e_3 and q = 7 is
  // column 2 of A.
  SYSENV_ASSERT(sys, q >= 0 && q < m + n);
  SYSENV_ASSERT(sys, marks != nullptr);
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  *count = 0;
  if (q < m) {
    values[q] = -1.0;
    marks[q] = 1;
    list[(*count)++] = q;
  } else {
    for (int64_t e = a->begin[q - m]; e < a->end[q - m]; ++e) {
      const int32_t i = a->index[e];
      values[i] = a->value[e];
      marks[i] = 1;
      list[(*count)++] = i;
    }
  }
  // The solve works in place and updates count, so from here on list covers the fill as well as
  // the entries of a_q.
  lufslv_solvesparse(lu, values, count, list, marks, std::min(isz, 2 * m), iwork, dwork, nullptr);
  (void)dsz;
  int32_t solved = *count;
  // The markers are cleared over the list as the solve left it; using the list of a_q alone would
  // leave marks on fill positions.
  for (int32_t k = 0; k < *count; ++k) marks[list[k]] = 0;
  if (!onlyfirst) {
    // The second stage gets a copy, so that the partly solved column in values survives for the
    // caller.
    for (int32_t k = 0; k < *count; ++k) {
      const int32_t i = list[k];
      list2[k] = i;
      values2[i] = values[i];
    }
    *count2 = *count;
    lufslv_solvegeneral(1e-18, lu, values2, *count2, list2, res, rescount, reslist, isz, iwork, m,
                        marks2, nullptr);
    *count2 = 0;
    solved = *rescount;
  }
  bigint_adduint64(&stat->work_ftran, static_cast<uint64_t>(solved));
  if (par->timing) simplex_timer_add(sys, par, stat, stat->slot, SIMPLEX_TIMER_UPDATECOL, &start);
}

int32_t dsimplex_solvecolumn(lut *lu, int32_t m, bool sparse, double *b, int32_t *blist,
                             int32_t blen, int32_t *bmarks, double *x, int32_t *xlist,
                             int32_t *iwork, double *dwork)
{
  if (m <= 0) return 0;
  int32_t xlen = 0;
  if (sparse) {
    // The solve changes the length, and everything below must run over the new list, fill
    // included.
    int32_t len = blen;
    lufslv_solvesparse(lu, b, &len, blist, bmarks, 2 * m, iwork, dwork, nullptr);
    // bmarks serves as the mark area of the second stage, so it has to be zero before that call
    // and not only on return.
    for (int32_t t = 0; t < len; ++t) bmarks[blist[t]] = 0;
    if (len > 0)
      lufslv_solvegeneral(1e-18, lu, b, len, blist, x, &xlen, xlist, 2 * m, iwork, m, bmarks,
                          nullptr);
    for (int32_t t = 0; t < len; ++t) b[blist[t]] = 0.0;
    // The result may list positions whose value is exactly zero. They are squeezed out in place,
    // which works because nz never passes t.
    int32_t nz = 0;
    for (int32_t t = 0; t < xlen; ++t)
      if (x[xlist[t]] != 0.0) xlist[nz++] = xlist[t];
    return nz;
  }
  // The dense solve uses neither list nor markers, so the markers are cleared over the original
  // blen entries.
  for (int32_t t = 0; t < blen; ++t) bmarks[blist[t]] = 0;
  lufslv_solvedense(lu, b, x);
  // All m values are cleared, not just the listed ones, because no list describes b after the
  // dense solve.
  std::fill(b, b + m, 0.0);
  for (int32_t i = 0; i < m; ++i)
    if (x[i] != 0.0) xlist[xlen++] = i;
  return xlen;
}

void dsimplex_pivotrow(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                       int32_t n, const spmatt *a, const spmatt *acolt, const int32_t *skx,
                       const int32_t *rowlen, const int32_t *rholist, const double *rho,
                       const int32_t *rhocount, int32_t *reslist, int32_t *resmarks, double *res,
                       int32_t *rescount, int32_t listcount, const int32_t *list)
{
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  const int32_t h = *rhocount;
  rowacc acc{reslist, resmarks, res, 0, static_cast<int32_t>(0.4 * n), false};
  uint64_t work = 0;
  // A short rho is walked through its list. From 0.4 m on all m positions are scanned and rholist
  // is not read, so rho must then be valid in every row.
  if (h < 0.4 * m) {
    // One row cannot hit a column twice, so it is copied with its factor, without marker tests,
    // fill check or random draw. The result stays sparse however long the row is.
    if (h == 1) {
      const int32_t i = rholist[0];
      const double r = rho[i];
      if (r != 0.0) {
        const int64_t b = acolt->begin[i];
        for (int32_t k = 0; k < rowlen[i]; ++k) {
          const int32_t j = acolt->index[b + k];
          reslist[k] = j;
          res[j] = acolt->value[b + k] * r;
          resmarks[j] = 1;
        }
        acc.count = rowlen[i];
        work += static_cast<uint64_t>(rowlen[i]);
      }
    } else if (h > 1) {
      // The start only changes the order of the additions, and with it the rounding and the moment
      // the row turns dense.
      const int32_t t = random_start(stat, h);
      for (int32_t s = 0; s < h; ++s) {
        const int32_t i = rholist[(t + s) % h];
        const double r = rho[i];
        // A tiny factor is skipped while sparse because it would add fill for almost nothing. In a
        // dense row fill costs nothing, so only exact zeros are skipped.
        if (acc.dense ? r == 0.0 : std::fabs(r) <= 1e-20) continue;
        acc.scatter(acolt, rowlen, i, r, &work);
        acc.check_fill();
      }
    }
  } else {
    const int32_t t = random_start(stat, m);
    for (int32_t s = 0; s < m; ++s) {
      const int32_t i = (t + s) % m;
      const double r = rho[i];
      if (r == 0.0) continue;
      acc.scatter(acolt, rowlen, i, r, &work);
      acc.check_fill();
    }
  }
  // This must follow the row pass: the full product replaces whatever acolt contributed to a
  // listed column, so the value is right whether or not the column was present there.
  if (listcount > 0) {
    const int32_t u = random_start(stat, listcount);
    for (int32_t s = 0; s < listcount; ++s) {
      const int32_t j = list[(u + s) % listcount];
      // A skipped column keeps the value the row pass left in it.
      if (skx[j] == ZLM_SK_FIX) continue;
      const double v = spmat_dotvec(a, j, rho);
      work += static_cast<uint64_t>(a->end[j] - a->begin[j]);
      if (acc.dense) {
        res[j] = v;
      } else if (std::fabs(v) > 1e-20) {
        res[j] = v;
        // The row pass may have listed the column already; a second entry would make callers
        // handle it twice.
        if (!resmarks[j]) {
          resmarks[j] = 1;
          reslist[acc.count++] = j;
        }
      } else {
        // A column already listed stays in the list with value 0, so readers of the result must
        // expect zeros there.
        res[j] = 0.0;
      }
    }
  }
  *rescount = acc.dense ? n : acc.count;
  bigint_adduint64(&stat->acolt_work, work);
  if (par->timing) simplex_timer_add(sys, par, stat, stat->slot, SIMPLEX_TIMER_VACOLT, &start);
}

int32_t dsimplex_replacecolumn(lut *lu, const spmatt *a, int32_t m, int32_t q, int32_t r, double P,
                               double *spike, int32_t *spikelist, int32_t iws, int32_t *iw,
                               int32_t *marks, int64_t dws, double *dw)
{
  int32_t len = 0;
  if (q < m) {
    spike[q] = -1.0;
    spikelist[len++] = q;
  } else {
    for (int64_t e = a->begin[q - m]; e < a->end[q - m]; ++e) {
      spike[a->index[e]] = a->value[e];
      spikelist[len++] = a->index[e];
    }
  }
  const double tol1 = ludat_gettol(lu, LU_TOL_ABSPIV);
  // The tolerance is only ever lowered: with P = 1e-6 it becomes 1e-7, unless the LU's own value
  // is smaller still.
  ludat_puttol(lu, LU_TOL_ABSPIV, std::min(tol1, 0.1 * P));
  const int32_t lcode =
      luupd_replacecol(lu, r, r, &len, spike, spikelist, nullptr, iws, iw, iws, marks, dws, dw);
  // The old tolerance is put back whatever code the update returned, so the change does not reach
  // later factorizations.
  ludat_puttol(lu, LU_TOL_ABSPIV, tol1);
  // Clearing all m values keeps the promise of a zero spike without relying on what the update did
  // to the list.
  std::fill(spike, spike + m, 0.0);
  return lcode;
}
