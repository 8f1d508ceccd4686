// Crash basis: marked logicals, then candidate structurals from the
// triangular crash (accepted when the inverse-norm estimate of its basis
// stays below 1e8, else retried with looser tolerances), the structural
// matching and the greedy row-count pass; the result is factorized with
// tighter LU tolerances and repaired by logicals. Failed factorizations are
// reported through trmcode; allocation failures return true.
#include "simplex/simplexcrash.h"

#include <cmath>
#include <initializer_list>

#include "cpub/ivec.h"
#include "cpub/prque.h"
#include "cpub/rvector.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/simplexartif.h"
#include "simplex/simplexcrashmatch.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

// Working state of one crash run: the caller's problem, status keys, factor and work arrays, plus
// six index arrays of its own. simplex_crash drives it in a fixed order: allocate, setup, then
// triangular, matching and greedy, each extending the heading behind the entries already there.
// roworder and cand are reordered along the way so that the rows and columns already used stand in
// front.
struct crashrun {
  sysenvt *sys;
  const simplexparamt *par;
  simplexstatt *stat;
  int32_t m, n;
  const spmatt *a, *at;
  const int32_t *bkc;
  const double *blc, *buc;
  const int32_t *bkx;
  const double *blx, *bux;
  int32_t *heading, *skc, *skx;
  const double *xx;
  lut *lu;
  int64_t iwlen;
  int32_t *iwork;
  int64_t dwlen;
  double *dwork;
  int32_t *roworder = nullptr, *rowpos = nullptr, *cand = nullptr;
  int32_t *savedc = nullptr, *savedx = nullptr, *trial = nullptr;
  // J counts the filled heading entries, r the rows without a marked logical (they take roworder[0
  // .. r-1]), and G the candidate columns in cand.
  int32_t J = 0, r = 0, G = 0;

  double colmax(int32_t j) const
  {
    const int64_t b = a->begin[j];
    return rvec_maxabs(static_cast<int32_t>(a->end[j] - b), a->value + b);
  }
  // Factorizes h (with the status keys when keys is set), completing it with
  // logicals; the outcome is in trmcode.
  void factor(int32_t *h, bool keys, int64_t dsz)
  {
    // With keys false the two status slots are null, so a trial basis can be factorized without
    // touching skc and skx.
    simplexrepairt rep{m,       n,       a,       bkc,     nullptr, blc,     buc,
                       bkx,     nullptr, blx,     bux,     keys ? skc : nullptr,
                       keys ? skx : nullptr,      nullptr, nullptr, nullptr, h,
                       nullptr, 0,       0,       lu,      nullptr, nullptr, nullptr,
                       nullptr, iwlen,   iwork,   dsz,     dwork};
    simplex_insert_artificials(sys, par, 0, stat, &rep);
  }
  void append(int32_t j)
  {
    // A full heading or an already basic column makes this a no-op, so callers may offer more
    // columns than fit.
    if (J >= m || skx[j] == ZLM_SK_BAS) return;
    heading[J++] = m + j;
    skx[j] = ZLM_SK_BAS;
  }
  // Every reordering of unmarked rows has to go through here, because rowpos must remain the
  // inverse of roworder.
  void swap_rows(int32_t p, int32_t q)
  {
    ivec_swap32i(p, q, roworder);
    rowpos[roworder[p]] = p;
    rowpos[roworder[q]] = q;
  }
  // Gives each item that did not end up basic its key from before the crash. It must run after the
  // final factorization, since the repair there may still change which items are basic.
  void restore_keys()
  {
    for (int32_t i = 0; i < m; ++i)
      if (skc[i] != ZLM_SK_BAS) skc[i] = savedc[i];
    for (int32_t j = 0; j < n; ++j)
      if (skx[j] != ZLM_SK_BAS) skx[j] = savedx[j];
  }
  bool allocate();
  void release();
  void setup(const int32_t *rowmark, const int32_t *colmark);
  int32_t triangular(const int32_t *rowprio, const int32_t *colprio);
  int32_t matching(int32_t K);
  bool greedy(int32_t H);
  void factor_checked(const char *message);
};

bool crashrun::allocate()
{
  // The extra entry keeps each request nonempty when m or n is 0.
  roworder = SYSENV_ALLOC(sys, m + 1, int32_t);
  rowpos = SYSENV_ALLOC(sys, m + 1, int32_t);
  cand = SYSENV_ALLOC(sys, n + 1, int32_t);
  savedc = SYSENV_ALLOC(sys, m + 1, int32_t);
  savedx = SYSENV_ALLOC(sys, n + 1, int32_t);
  trial = SYSENV_ALLOC(sys, m + 1, int32_t);
  return roworder && rowpos && cand && savedc && savedx && trial;
}

void crashrun::release()
{
  // Null pointers are skipped, so this also cleans up after an allocation that failed halfway.
  for (int32_t **p : {&roworder, &rowpos, &cand, &savedc, &savedx, &trial}) {
    if (*p) SYSENV_FREE(sys, *p);
    *p = nullptr;
  }
}

// Marked logicals first in the heading and at the back of the row order;
// candidates visited with stride 500 on large problems.
void crashrun::setup(const int32_t *rowmark, const int32_t *colmark)
{
  // The value m + n denotes no item; slots that still hold it at the factorization are left for
  // logicals to fill.
  ivec_fill32(m, m + n, heading);
  int32_t back = m;
  for (int32_t i = 0; i < m; ++i) {
    if (rowmark[i] == ZLM_SK_SUPBAS) {
      heading[J++] = i;
      skc[i] = ZLM_SK_BAS;
      roworder[--back] = i;
    } else {
      roworder[r++] = i;
    }
  }
  for (int32_t p = 0; p < m; ++p) rowpos[roworder[p]] = p;
  // Without an unmarked row there is nothing to cover, so G stays 0 and the caller takes the
  // all-logical branch.
  if (m == 0 || r == 0) return;
  // With n = 1200 the visits run 0, 500, 1000, 1, 501, 1001 and so on, which spreads neighbouring
  // columns apart in cand.
  const int32_t stride = n < 500 ? 1 : 500;
  for (int32_t k = 0; k < stride; ++k)
    for (int32_t j = k; j < n; j += stride)
      if (colmark[j] == ZLM_SK_SUPBAS && colmax(j) >= 0.001) cand[G++] = j;
}

// Each round leaves its K chosen columns in cand[0 .. K-1] and tests them in a trial heading; the
// real heading is filled only after the loop. If no round passes the norm test, the result of the
// third is used all the same. A nonzero trmcode returns before anything is appended.
int32_t crashrun::triangular(const int32_t *rowprio, const int32_t *colprio)
{
  static const double tols[3][2] = {{1e-6, 1e-4}, {0.01, 0.001}, {1.0, 0.01}};
  int32_t K = 0;
  for (int32_t t = 0; t < 3; ++t) {
    K = simplex_crash_triangular(sys, stat, a, at, m, n, r, roworder, rowpos, G, cand, rowprio,
                                 colprio, tols[t][0], tols[t][1], iwlen, iwork);
    if (stat->trmcode != 0) return K;
    for (int32_t p = 0; p < m; ++p) trial[p] = p < K ? m + cand[p] : m + n;
    factor(trial, false, 3 * static_cast<int64_t>(m));
    if (stat->trmcode != 0) return K;
    double basisnorm = 0.0, inversenorm = 0.0;
    const int32_t code = bsimplex_norm_estimates(sys, lu, m, trial, a, &basisnorm, &inversenorm,
                                                 3 * static_cast<int64_t>(m), dwork);
    if (code == 0 && inversenorm < 1e8) break;
  }
  for (int32_t p = 0; p < K; ++p) append(cand[p]);
  return K;
}

// Matches the candidates the triangular crash left to the rows it left; the
// crash pairs are parked behind the matched region and brought back after.
int32_t crashrun::matching(int32_t K)
{
  // With r = 5 and K = 2, rows a b c d e become e d c b a, so the matching sees only e d c. If it
  // matches two of them in place, the loop below gives e d a b c, and the first K + M = 4 rows are
  // again the covered ones, which is what greedy expects of its start position H.
  for (int32_t l = 0; l < K; ++l) {
    swap_rows(l, r - 1 - l);
    ivec_swap32i(l, G - 1 - l, cand);
  }
  const int32_t M = simplex_crash_matching(sys, a, r - K, roworder, rowpos, G - K, cand, iwlen,
                                           iwork);
  for (int32_t l = 0; l < K; ++l) {
    swap_rows(M + l, r - 1 - l);
    ivec_swap32i(M + l, G - 1 - l, cand);
  }
  for (int32_t p = 0; p < M; ++p) append(cand[p]);
  return M;
}

// Rows by increasing count of candidate columns each take the candidate
// farthest from its bounds relative to its length. False when the queue
// record cannot be made.
bool crashrun::greedy(int32_t H)
{
  prquet *q = prque_create(sys);
  if (!q) return false;
  // The queue works behind the first m entries of iwork, so the space on offer is iwlen - m; when
  // it does not suffice, the shortage is reported with both sizes.
  const int64_t need = 3 * static_cast<int64_t>(m) + n + 2;
  const int64_t avail = iwlen - m;
  if (!prque_init(q, m, n + 1, avail < need ? avail : need, iwork + m))
    sysenv_checkspace(sys, __FILE__, __LINE__, static_cast<uint64_t>(need),
                      static_cast<uint64_t>(avail < 0 ? 0 : avail));
  for (int32_t p = H; p < m; ++p) {
    const int32_t i = roworder[p];
    // Rows of marked logicals also lie behind position H, but are already covered.
    if (skc[i] == ZLM_SK_BAS) continue;
    int32_t count = 0;
    for (int64_t e = at->begin[i]; e < at->end[i]; ++e) count += skx[at->index[e]] == ZLM_SK_SUPBAS;
    prque_insert(q, i, count);
  }
  while (prque_first(q)) {
    int32_t i = 0, prio = 0;
    prque_current(q, &i, &prio);
    prque_remove(q, i);
    // A row without remaining candidates gets no column here; its place in the basis is left to
    // the repair.
    if (prio == 0) continue;
    int32_t best = -1;
    double bestscore = 0.0;
    for (int64_t e = at->begin[i]; e < at->end[i]; ++e) {
      const int32_t j = at->index[e];
      // The row counts ignore the size of a column's entries, so a row with a positive count can
      // still end without a best column.
      if (skx[j] != ZLM_SK_SUPBAS || colmax(j) < 0.001) continue;
      double d;
      switch (bkx[j]) {
        case ZLM_BK_LO: d = std::fabs(xx[j] - blx[j]); break;
        case ZLM_BK_UP: d = std::fabs(xx[j] - bux[j]); break;
        case ZLM_BK_FX:
        case ZLM_BK_RA: d = std::fmin(std::fabs(xx[j] - blx[j]), std::fabs(xx[j] - bux[j])); break;
        default: d = std::fabs(xx[j]);
      }
      // The cap keeps the score finite when the distance is huge or infinite.
      d = std::fmin(d, 1e30);
      // A distance of 6 with 2 entries scores 6 / 3 = 2 and beats a distance of 9 with 5 entries,
      // 9 / 6 = 1.5. On a tie the earlier entry of the row stays.
      const double score = d / (static_cast<double>(a->end[j] - a->begin[j]) + 1.0);
      if (best < 0 || score > bestscore) {
        best = j;
        bestscore = score;
      }
    }
    if (best < 0 || J == m) continue;
    append(best);
    // The chosen column is no longer superbasic, so the rows it meets have one candidate fewer and
    // move forward in the queue. Rows whose stored priority exceeds maxp are passed over.
    for (int64_t e = a->begin[best]; e < a->end[best]; ++e) {
      const int32_t k = a->index[e];
      if (q->priority[k] <= q->maxp) prque_decrease(q, k, 1);
    }
  }
  prque_destroy(&q);
  return true;
}

// Factorizes the heading with the status keys; a poor factor is refactored
// once in the LU's second pivoting mode with the threshold 0.3.
void crashrun::factor_checked(const char *message)
{
  factor(heading, true, dwlen);
  for (int32_t round = 0; round < 2; ++round) {
    if (simplex_improvelu(sys, lu) != 1) break;
    // This has to follow simplex_improvelu, which sets the same tolerance to 0.001.
    ludat_puttol(lu, LU_TOL_RELPIV, 0.3);
    sysenv_printf(sys, "%s", message);
    // The second round only judges the refactored basis; it never factorizes a third time.
    if (round == 1 || stat->trmcode != 0) break;
    factor(heading, true, dwlen);
  }
}

}  // namespace

// Judges a fresh factor and, when it is poor, switches the settings for the next factorization. It
// does not refactorize: on a return of 1 the caller has to do that. A factor that already carries
// updates gives 0.
int32_t simplex_improvelu(sysenvt *sys, lut *lu)
{
  if (!ludat_isfactored(lu) || ludat_getnumupdates(lu) > 0) return 0;
  int32_t rule = 0;
  double rel = 0.0, abs = 0.0;
  SYSENV_ASSERT(sys, ludat_getfactorsettings(lu, &rule, &rel, &abs) == 0);
  // A factor already made in the second mode is not reported again, which keeps callers from
  // retrying without end.
  if (ludat_getrefactorflag(lu) == 2 && rule == 2) return 0;
  double minpiv = 0.0, maxpiv = 0.0, lmax = 0.0, umax = 0.0;
  SYSENV_ASSERT(sys, lufac_diagstatsfull(lu, &minpiv, &maxpiv, &lmax, &umax) == 0);
  // Ratios are taken against the smallest pivot, but at least 1. Pivots from 100 to 1e9 give 1e7
  // and pass; pivots from 1e-6 to 1e9 give 1e9 and count as poor.
  const double p = std::fmax(minpiv, 1.0);
  const bool poor = maxpiv > 1e12 || minpiv < 1e-10 || lmax > 1e12 || lmax / p > 1e8 ||
                    maxpiv / p > 1e8 || umax / p > 1e8;
  if (!poor) return 0;
  ludat_putrefactorflag(lu, 2);
  ludat_puttol(lu, LU_TOL_RELPIV, 0.001);
  return 1;
}

// Two outcomes are separate: the return value is true only when memory or the queue record could
// not be had, while numerical failure shows in stat->trmcode with a return of false.
bool simplex_crash(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                   int32_t n, const spmatt *a, const spmatt *at, const int32_t *bkc,
                   const double *blc, const double *buc, const int32_t *bkx, const double *blx,
                   const double *bux, int32_t *heading, int32_t *skc, int32_t *skx,
                   const double *xx, const int32_t *rowmark, const int32_t *colmark,
                   const int32_t *rowprio, const int32_t *colprio, lut *lu, int64_t iwlen,
                   int32_t *iwork, int64_t dwlen, double *dwork, uint32_t method)
{
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  crashrun cr{sys, par, stat, m,   n,  a,     at,    bkc,   blc,   buc,   bkx,
              blx, bux, heading, skc, skx, xx, lu, iwlen, iwork, dwlen, dwork};
  if (!cr.allocate()) {
    cr.release();
    return true;
  }
  // The keys must be saved before setup, which already overwrites those of marked logicals.
  ivec_copy32(m, skc, cr.savedc);
  ivec_copy32(n, skx, cr.savedx);
  cr.setup(rowmark, colmark);
  bool failed = false;
  // With no row to cover or no candidate column, the basis consists of all m logicals.
  if (m == 0 || cr.r == 0 || cr.G == 0) {
    if (stat->trmcode == 0) {
      for (int32_t i = 0; i < m; ++i) {
        heading[i] = i;
        skc[i] = ZLM_SK_BAS;
      }
      cr.factor_checked("simplex_crash 2 : simplex_improvelu failed\n");
      cr.restore_keys();
    }
  } else {
    const int32_t K = cr.triangular(rowprio, colprio);
    int32_t M = 0;
    // Methods other than 6 stop after the triangular crash and leave the open places to logicals.
    if (method == 6 && stat->trmcode == 0) M = cr.matching(K);
    if (method == 6 && stat->trmcode == 0 && cr.G > K + M && K + M < m)
      failed = !cr.greedy(K + M);
    if (!failed && stat->trmcode == 0) {
      // Both pivot tolerances are raised tenfold for this factorization only and put back below
      // even when it fails, so the caller's settings survive, including the changes made in
      // factor_checked.
      const double tol1 = ludat_gettol(lu, LU_TOL_ABSPIV), tol2 = ludat_gettol(lu, LU_TOL_RELPIV);
      ludat_puttol(lu, LU_TOL_ABSPIV, 10.0 * tol1);
      ludat_puttol(lu, LU_TOL_RELPIV, 10.0 * tol2);
      int64_t ineed = 0, dneed = 0;
      lufac_worksizes64(m, m, &ineed, &dneed);
      SYSENV_ASSERT(sys, iwlen >= ineed && dwlen >= dneed);
      cr.factor_checked("simplex_crash 1 : simplex_improvelu failed\n");
      if (stat->trmcode == 0) cr.restore_keys();
      ludat_puttol(lu, LU_TOL_ABSPIV, tol1);
      ludat_puttol(lu, LU_TOL_RELPIV, tol2);
    }
  }
  cr.release();
  if (stat->trmcode != 0) stat->cleanup = 0;
  simplex_timer_add(sys, par, stat, 0, SIMPLEX_TIMER_CRASH, &start);
  return failed;
}
