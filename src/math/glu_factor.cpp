// Pre-ordering and factorization driver of the general sparse LU (see
// glu.h). The pre-ordering looks for a triangular block by column singletons
// (pass A), row singletons (pass B) or both interleaved with the column
// ordering of the kernel that is left (pass C). Phase 1 factors the columns in
// that order, steering the pivots to sparse rows by row weights that the fill
// sets of the pivots keep up to date; phase 2, once few rows are left,
// examines each remaining row: its residual over the columns without a pivot
// names the column that can eliminate it.
//
// Failure meaning: 1 when scratch memory, the column ordering or a store runs
// out; 5 when the work limit is reached. Broken invariants are fatal checks
// naming src/math/glu_c_template.
#include <cmath>
#include <vector>

#include "cpub/bitvec.h"
#include "cpub/sysenv.h"
#include "math/glu.h"
#include "order/colord.h"

namespace {

// Chooses a column order with proposed pivot rows, factors the columns in that order and finishes
// the last rows one at a time. glu_preorder fills order and proposed, where the value m in
// proposed means that no row is suggested. glu_factor then feeds the columns to glu_factorcolumn
// and calls updateweights after each pivot, so that rows expected to fill up become less
// attractive. When phase 1 ends with rank still to gain and columns left, phase2 continues on the
// same factor object. The object, the rank and pivcols are the state shared by both phases, and
// rank only grows by one per pivot found.
constexpr const char *SRC = "src/math/glu_c_template";

#define GLU_CHECK(sys, cond) sysenv_assert((sys), SRC, __LINE__, (cond) ? 1 : 0)

// Scratch blocks of one call, taken from a buffer environment (or from the
// system environment when there is none) and released in reverse order.
class scratchset {
 public:
  // A null buf selects the system environment for every block of the set. The destructor makes the
  // same choice, so a block goes back to where it came from.
  scratchset(sysenvt *sys, bufenv *buf) : sys_(sys), buf_(buf) {}
  scratchset(const scratchset &) = delete;
  scratchset &operator=(const scratchset &) = delete;
  ~scratchset()
  {
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
      void *p = *it;
      if (buf_)
        bufenv_free(SRC, __LINE__, buf_, &p);
      else
        sysenv_free(sys_, SRC, __LINE__, p);
    }
  }
  template <typename T>
  T *get(int64_t n)
  {
    // A request for zero or fewer items still asks for one, so a null pointer means only that
    // memory ran out, as for an empty matrix with n = 0.
    const size_t bytes = static_cast<size_t>(n > 0 ? n : 1) * sizeof(T);
    void *p = buf_ ? bufenv_alloc(SRC, __LINE__, buf_, bytes)
                   : sysenv_calloc(sys_, SRC, __LINE__, 1, bytes);
    // The flag stays false after the first failure. Callers can therefore request a whole group of
    // blocks and test ok() once before using any of them.
    if (!p) ok_ = false;
    if (p) blocks_.push_back(p);
    return static_cast<T *>(p);
  }
  bool ok() const { return ok_; }

 private:
  sysenvt *sys_;
  bufenv *buf_;
  std::vector<void *> blocks_;
  bool ok_ = true;
};

// One matrix held twice, by columns and by rows, with line k occupying begin[k] … begin[k] +
// count[k] − 1. The arrays are borrowed. Both halves must describe the same entries, because the
// passes count in one and walk the other.
struct matrix {
  int32_t m, n;
  const int32_t *ccnt;
  const int64_t *cbeg;
  const int32_t *crow;
  const double *cval;
  const int32_t *rcnt;
  const int64_t *rbeg;
  const int32_t *rcol;
  const double *rval;
};

// Linked buckets of items by count; items are added at the front.
struct buckets {
  // head is indexed by count and needs nb + 1 places, next by item. none ends a chain and must be
  // a number that no item has; singletonpass uses nx, one past its last cross line.
  int32_t *head, *next;
  int32_t none;
  void init(int32_t nb)
  {
    for (int32_t b = 0; b <= nb; ++b) head[b] = none;
  }
  void add(int32_t b, int32_t e)
  {
    next[e] = head[b];
    head[b] = e;
  }
  int32_t pop(int32_t b)
  {
    // The bucket must not be empty, otherwise next would be read at the end marker.
    int32_t e = head[b];
    head[b] = next[e];
    return e;
  }
};

// Pass A (transpose = false) or pass B (transpose = true): singleton pairs
// found by the stack, the densest line removed by the buckets when the stack
// is empty. Returns the number of pairs; the result fills proposed and order.
int32_t singletonpass(sysenvt *sys, const matrix &a, bool transpose, double tol1, double tol2,
                      int32_t *lc, int32_t *lr, int32_t *stack, int32_t *bhead, int32_t *bnext,
                      int32_t *paired, int32_t *proposed, int32_t *order)
{
  // "lines" are the stacked side (columns in A, rows in B), "cross" the other.
  const int32_t nl = transpose ? a.m : a.n, nx = transpose ? a.n : a.m;
  // Swapping the two halves lets one loop serve both passes: with transpose the lines are rows and
  // the cross lines are columns.
  const int32_t *lcnt = transpose ? a.rcnt : a.ccnt, *xcnt = transpose ? a.ccnt : a.rcnt;
  const int64_t *lbeg = transpose ? a.rbeg : a.cbeg, *xbeg = transpose ? a.cbeg : a.rbeg;
  const int32_t *lidx = transpose ? a.rcol : a.crow, *xidx = transpose ? a.crow : a.rcol;
  const double *lval = transpose ? a.rval : a.cval, *xval = transpose ? a.cval : a.rval;
  // lc counts the entries of a line in cross lines not yet removed. lr is positive while a cross
  // line is present and 0 once it is gone.
  for (int32_t t = 0; t < nl; ++t) lc[t] = lcnt[t];
  for (int32_t t = 0; t < nx; ++t) lr[t] = xcnt[t];
  const int32_t maxb = nl;
  buckets bk{bhead, bnext, nx};
  bk.init(maxb);
  for (int32_t x = 0; x < nx; ++x)
    if (lr[x] > 0) bk.add(lr[x], x);
  int32_t top = 0;
  for (int32_t l = 0; l < nl; ++l)
    if (lc[l] == 1) stack[top++] = l;
  int32_t npairs = 0, b = maxb;
  // Takes cross line x out and lowers the count of every line still alive that meets it. A count
  // passes through 1 at most once, so a line is stacked at most once and nl places are enough for
  // the stack.
  auto removecross = [&](int32_t x) {
    lr[x] = 0;
    for (int64_t s = xbeg[x]; s < xbeg[x] + xcnt[x]; ++s) {
      const int32_t l = xidx[s];
      if (lc[l] <= 0) continue;
      if (--lc[l] == 1) stack[top++] = l;
    }
  };
  while (true) {
    if (top > 0) {
      const int32_t l = stack[--top];
      // A line stacked with count 1 may have lost that last entry to a later removal, so the count
      // is tested again here.
      if (lc[l] < 1) continue;
      // With one live entry left, the first entry whose cross line is still present is that entry.
      // Finding none would mean that the row and column halves disagree.
      int64_t s = lbeg[l];
      while (s < lbeg[l] + lcnt[l] && lr[lidx[s]] <= 0) ++s;
      GLU_CHECK(sys, s < lbeg[l] + lcnt[l]);
      const int32_t x = lidx[s];
      const double v = std::fabs(lval[s]);
      // A column singleton must exceed tol1. A row singleton may equal it but must also reach tol2
      // times the largest entry of its whole column: with tol2 = 0.1 and a column maximum of 5, it
      // needs at least 0.5.
      bool take = !transpose ? v > tol1 : v >= tol1;
      if (take && transpose) {
        double cmax = 0;
        for (int64_t q = xbeg[x]; q < xbeg[x] + xcnt[x]; ++q) cmax = std::fmax(cmax, std::fabs(xval[q]));
        take = v >= tol2 * cmax;
      }
      if (take) {
        const int32_t col = transpose ? x : l, row = transpose ? l : x;
        order[npairs] = col;
        proposed[npairs] = row;
        ++npairs;
      }
      // This happens for a rejected entry too: line and cross line both leave the search, but no
      // pair is recorded. For columns {r0} and {r0, r1}, taking r0 lowers the second count from 2
      // to 1, which stacks that column and pairs it with r1 next.
      lc[l] = 0;
      removecross(x);
      continue;
    }
    while (b > 0 && bk.head[b] == nx) --b;
    // Bucket 0 is never filled, so reaching it means that no cross line is left. b only moves down
    // because no count grows during the pass.
    if (b == 0) break;
    const int32_t x = bk.pop(b);
    if (lr[x] <= 0) continue;
    if (lr[x] < b) {
      bk.add(lr[x], x);
      continue;
    }
    // Giving up the densest cross line costs at most one pair but lowers many line counts, which
    // may bring new singletons. It stays unpaired.
    removecross(x);
  }
  for (int32_t j = 0; j < a.n; ++j) paired[j] = 0;
  for (int32_t t = 0; t < npairs; ++t) paired[order[t]] = 1;
  int32_t f = npairs;
  for (int32_t j = 0; j < a.n; ++j)
    if (!paired[j]) {
      // Columns without a pair follow in increasing index, with m as the mark for no proposed row,
      // so order is a full permutation of the columns.
      order[f] = j;
      proposed[f] = a.m;
      ++f;
    }
  GLU_CHECK(sys, f == a.n);
  return npairs;
}

bool accepted(const matrix &a, int32_t npairs, const int32_t *order)
{
  const int64_t mn = a.m < a.n ? a.m : a.n;
  // Pairs must cover at least 90 percent of the smaller dimension: with min(m, n) = 50, 45 pairs
  // pass (4500 ≥ 4500) and 44 do not. The product is formed in 64 bits so that large counts cannot
  // overflow.
  if (100 * static_cast<int64_t>(npairs) < 90 * mn) return false;
  // The test uses the full entry count, so a single paired column with three or more entries
  // rejects the pass.
  for (int32_t t = 0; t < npairs; ++t)
    if (a.ccnt[order[t]] >= 3) return false;
  return true;
}

// Pass C: interleaved singletons, then the kernel ordered by colord_order.
int32_t passc(sysenvt *sys, bufenv *scratch, bufenv *scratch2, const matrix &a, double tol1,
              double tol2, int32_t *wc, int32_t *wr, int32_t *cstack, int32_t *rstack,
              int32_t *rowpaired, int32_t *colpaired, int32_t *proposed, int32_t *order)
{
  const int32_t m = a.m, n = a.n;
  for (int32_t t = 0; t < n; ++t) {
    // Kernel columns and empty columns never write to proposed, so they keep this mark for no row.
    proposed[t] = m;
    order[t] = n;
  }
  int32_t ct = 0, rt = 0;
  for (int32_t j = 0; j < n; ++j) {
    wc[j] = a.ccnt[j];
    colpaired[j] = 0;
  }
  for (int32_t i = 0; i < m; ++i) {
    wr[i] = a.rcnt[i];
    rowpaired[i] = 0;
  }
  for (int32_t i = 0; i < m; ++i)
    if (wr[i] == 1) rstack[rt++] = i;
  for (int32_t j = 0; j < n; ++j)
    if (wc[j] == 1) cstack[ct++] = j;
  int32_t f = 0;
  while (ct > 0 || rt > 0) {
    int32_t pi = -1, pj = -1;
    if (ct > 0) {
      const int32_t j = cstack[--ct];
      // Stack entries can be out of date, because a column may have been paired from the row side
      // since it was stacked. Its count is then 0.
      if (wc[j] == 1 && a.ccnt[j] > 0) {
        for (int64_t s = a.cbeg[j]; s < a.cbeg[j] + a.ccnt[j]; ++s) {
          if (wr[a.crow[s]] > 0 && std::fabs(a.cval[s]) >= tol1) {
            pi = a.crow[s];
            pj = j;
            break;
          }
        }
      }
    }
    // Also reached when the popped column gave no pair, so one round may pop from both stacks.
    // Each round pops at least one entry, which is why the loop ends.
    if (pj < 0 && rt > 0) {
      const int32_t i = rstack[--rt];
      if (wr[i] == 1 && a.rcnt[i] > 0) {
        for (int64_t s = a.rbeg[i]; s < a.rbeg[i] + a.rcnt[i] && pj < 0; ++s) {
          const int32_t j = a.rcol[s];
          if (wc[j] <= 0) continue;
          const double u = std::fabs(a.rval[s]);
          // t is the largest entry of column j in the other rows still active. With tol2 = 0.1 and
          // t = 4, the row singleton must have magnitude 0.4 or more; otherwise the next active
          // column of the row is tried.
          double t = 0;
          for (int64_t q = a.cbeg[j]; q < a.cbeg[j] + a.ccnt[j]; ++q)
            if (a.crow[q] != i && wr[a.crow[q]] > 0) t = std::fmax(t, std::fabs(a.cval[q]));
          if (u >= tol1 && u >= tol2 * t) {
            pi = i;
            pj = j;
          }
        }
      }
    }
    if (pj < 0) continue;
    order[f] = pj;
    proposed[f] = pi;
    ++f;
    rowpaired[pi] = colpaired[pj] = 1;
    // Zero counts take the pair out before its neighbours are updated, so neither member can be
    // stacked or matched again.
    wr[pi] = wc[pj] = 0;
    for (int64_t s = a.rbeg[pi]; s < a.rbeg[pi] + a.rcnt[pi]; ++s) {
      const int32_t j = a.rcol[s];
      // The count of an unpaired column stops at 1 even when its last active row goes. A positive
      // wc thus means unpaired, and the search above simply finds no row for such a column.
      if (wc[j] > 1 && --wc[j] == 1) cstack[ct++] = j;
    }
    for (int64_t s = a.cbeg[pj]; s < a.cbeg[pj] + a.ccnt[pj]; ++s) {
      const int32_t i = a.crow[s];
      if (wr[i] > 0 && --wr[i] == 1) rstack[rt++] = i;
    }
  }
  const int32_t npairs = f;
  // The kernel: unpaired rows and unpaired columns with entries.
  int32_t *rownum = wr, *colnum = wc;
  int32_t mk = 0, nk = 0;
  // The counts are no longer needed, so their arrays now hold kernel numbers, with −1 for lines
  // outside the kernel. Unpaired rows are numbered even when empty; empty columns are left out and
  // placed at the end.
  for (int32_t i = 0; i < m; ++i) rownum[i] = rowpaired[i] ? -1 : mk++;
  for (int32_t j = 0; j < n; ++j) colnum[j] = (colpaired[j] || a.ccnt[j] == 0) ? -1 : nk++;
  if (nk > 0) {
    scratchset sc(sys, scratch);
    int32_t *kccnt = sc.get<int32_t>(nk), *krcnt = sc.get<int32_t>(mk);
    int64_t *kcbeg = sc.get<int64_t>(nk), *krbeg = sc.get<int64_t>(mk);
    int32_t *kcols = sc.get<int32_t>(nk), *korder = sc.get<int32_t>(nk);
    if (!sc.ok()) return -1;
    int64_t cz = 0, rz = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (colnum[j] < 0) continue;
      // Only entries whose row and column both lie in the kernel count. The sizes must be known
      // before the index arrays can be requested.
      int32_t c = 0;
      for (int64_t s = a.cbeg[j]; s < a.cbeg[j] + a.ccnt[j]; ++s) c += rownum[a.crow[s]] >= 0;
      kccnt[colnum[j]] = c;
      kcbeg[colnum[j]] = cz;
      cz += c;
      kcols[colnum[j]] = j;
    }
    for (int32_t i = 0; i < m; ++i) {
      if (rownum[i] < 0) continue;
      int32_t c = 0;
      for (int64_t s = a.rbeg[i]; s < a.rbeg[i] + a.rcnt[i]; ++s) c += colnum[a.rcol[s]] >= 0;
      krcnt[rownum[i]] = c;
      krbeg[rownum[i]] = rz;
      rz += c;
    }
    // Both directions counted the same kernel entries, so the totals must agree; the fill loops
    // below rely on it.
    GLU_CHECK(sys, cz == rz);
    int32_t *kcrow = sc.get<int32_t>(cz), *krcol = sc.get<int32_t>(rz);
    if (!sc.ok()) return -1;
    for (int32_t j = 0; j < n; ++j) {
      if (colnum[j] < 0) continue;
      int64_t p = kcbeg[colnum[j]];
      for (int64_t s = a.cbeg[j]; s < a.cbeg[j] + a.ccnt[j]; ++s)
        if (rownum[a.crow[s]] >= 0) kcrow[p++] = rownum[a.crow[s]];
    }
    for (int32_t i = 0; i < m; ++i) {
      if (rownum[i] < 0) continue;
      int64_t p = krbeg[rownum[i]];
      for (int64_t s = a.rbeg[i]; s < a.rbeg[i] + a.rcnt[i]; ++s)
        if (colnum[a.rcol[s]] >= 0) krcol[p++] = colnum[a.rcol[s]];
    }
    int64_t cw = 0;
    const int32_t r = colord_order(sys, scratch, scratch2, mk, nk, kccnt, kcbeg, kcrow, krcnt,
                                   krbeg, krcol, korder, &cw);
    // Out of memory becomes −1, since 0 is a valid number of pairs.
    if (r == 1) return -1;
    GLU_CHECK(sys, r == 0);
    // korder lists kernel numbers; kcols turns them back into column numbers of the whole matrix.
    for (int32_t t = 0; t < nk; ++t) order[f++] = kcols[korder[t]];
  }
  for (int32_t j = 0; j < n; ++j)
    if (!colpaired[j] && a.ccnt[j] == 0) order[f++] = j;
  GLU_CHECK(sys, f == n);
  return npairs;
}

}  // namespace

int32_t glu_preorder(sysenvt *sys, bufenv *scratch, bufenv *scratch2, double tol1, double tol2,
                     int32_t m, int32_t n, const int32_t *ccnt, const int64_t *cbeg,
                     const int32_t *crow, const double *cval, const int32_t *rcnt,
                     const int64_t *rbeg, const int32_t *rcol, const double *rval,
                     int32_t *proposed, int32_t *order)
{
  const matrix a{m, n, ccnt, cbeg, crow, cval, rcnt, rbeg, rcol, rval};
  scratchset sc(sys, scratch);
  // Each array must fit rows as well as columns, because pass B exchanges their roles. The bucket
  // heads in w4 also need a place for count 0.
  const int32_t mx = (m > n ? m : n) + 1;
  int32_t *w1 = sc.get<int32_t>(mx), *w2 = sc.get<int32_t>(mx), *w3 = sc.get<int32_t>(mx);
  int32_t *w4 = sc.get<int32_t>(mx + 1), *w5 = sc.get<int32_t>(mx), *w6 = sc.get<int32_t>(mx);
  if (!sc.ok()) return 1;
  int32_t np = singletonpass(sys, a, false, tol1, tol2, w1, w2, w3, w4, w5, w6, proposed, order);
  // Each pass rewrites proposed and order completely, so a rejected attempt leaves nothing behind.
  // Pass C has no acceptance test: its result is used unless memory ran out.
  if (accepted(a, np, order)) return 0;
  np = singletonpass(sys, a, true, tol1, tol2, w2, w1, w3, w4, w5, w6, proposed, order);
  if (accepted(a, np, order)) return 0;
  np = passc(sys, scratch, scratch2, a, tol1, tol2, w1, w2, w3, w4, w5, w6, proposed, order);
  return np < 0 ? 1 : 0;
}

namespace {

// Phase 1 weight update after the pivot at position q (column place).
bool updateweights(glut *o, const matrix &a, int32_t q, int32_t place, int32_t *weight,
                   int32_t *bits, int64_t *fsstart, int32_t **fsstore, int64_t *fscap,
                   int32_t *collected, int32_t *lrowcols)
{
  // A column of L holding just its first entry touches no other row, so no weight changes. Its
  // fill set may stay empty, as this pivot cannot turn up in the L row of a later one.
  if (o->lcnt[q] <= 1) return true;
  const int32_t p = o->rowat[q];
  int32_t nf = 0;
  for (int64_t s = a.rbeg[p]; s < a.rbeg[p] + a.rcnt[p]; ++s) {
    const int32_t c = a.rcol[s];
    // bits marks columns already taken from the order and, for the moment, those collected here.
    // The union of row p and the fill sets of its earlier pivots therefore has no duplicates and
    // no finished columns.
    if (bitvec_get(bits, c)) continue;
    bitvec_setlisted(1, bits, &c);
    collected[nf++] = c;
  }
  int32_t cnt = 0;
  glu_getpivlrow(o, p, &cnt, lrowcols);
  for (int32_t t = 0; t < cnt; ++t) {
    const int32_t pos = lrowcols[t];
    if (pos == q) continue;
    for (int64_t s = fsstart[pos]; s < fsstart[pos + 1]; ++s) {
      const int32_t c = (*fsstore)[s];
      if (bitvec_get(bits, c)) continue;
      bitvec_setlisted(1, bits, &c);
      collected[nf++] = c;
    }
  }
  // Clears just the collected columns, so the marks of the finished ones survive for the next
  // pivot.
  bitvec_clearlisted(nf, bits, collected);
  if (nf == 0) return true;
  // The sets lie one after another in pivot order, so the newest must still be empty and last when
  // it is written.
  GLU_CHECK(o->sys, fsstart[q] == fsstart[q + 1]);
  if (fsstart[q] + nf > *fscap) {
    // At least doubles the store, with a floor of 2n: from capacity 0 with n = 100 and nf = 7, the
    // result is 200. If the allocation fails, the old store is still in place and glu_factor
    // releases it.
    int64_t cap = *fscap + std::max<int64_t>(*fscap, nf);
    cap = std::max<int64_t>(cap, 2 * static_cast<int64_t>(a.n));
    int32_t *b = static_cast<int32_t *>(sysenv_alloc(o->sys, SRC, __LINE__, cap, sizeof(int32_t)));
    if (!b) return false;
    for (int64_t s = 0; s < fsstart[q]; ++s) b[s] = (*fsstore)[s];
    sysenv_free(o->sys, SRC, __LINE__, *fsstore);
    *fsstore = b;
    *fscap = cap;
  }
  for (int32_t t = 0; t < nf; ++t) (*fsstore)[fsstart[q] + t] = collected[t];
  fsstart[q + 1] = fsstart[q] + nf;
  // Each row below the pivot is assumed to gain the whole fill set, up to n − place. With n = 10,
  // place = 5, weight 4 and nf = 3, the sum 7 is cut to 5.
  const int32_t limit = a.n - place;
  for (int64_t s = o->lbeg[q] + 1; s < o->lbeg[q] + o->lcnt[q]; ++s) {
    const int32_t r = o->rowat[o->lind[s]];
    const int64_t w = static_cast<int64_t>(weight[r]) + nf;
    weight[r] = static_cast<int32_t>(w < limit ? w : limit);
  }
  return true;
}

// Phase 2: each remaining row names the column that can eliminate it.
int32_t phase2(glut *o, const matrix &a, int32_t maxrank, int32_t *rank, int32_t *pivcols)
{
  const int32_t m = a.m, n = a.n;
  scratchset sc(o->sys, o->scratch);
  int32_t *rows = sc.get<int32_t>(m), *lcols = sc.get<int32_t>(m);
  double *lvals = sc.get<double>(m);
  int32_t *outlist = sc.get<int32_t>(m);
  double *xsol = sc.get<double>(m);
  int32_t *stack = sc.get<int32_t>(m);
  int32_t *state = sc.get<int32_t>(n);
  double *res = sc.get<double>(n);
  int32_t *reslist = sc.get<int32_t>(n);
  scratchset sc2(o->sys, o->scratch2);
  int32_t *marks = sc2.get<int32_t>(m);
  if (!sc.ok() || !sc2.ok()) return GLU_RES_SPACE;
  enum { FREE = 0, PIVOT = 1, LISTED = 2 };
  for (int32_t j = 0; j < n; ++j) state[j] = FREE;
  for (int32_t t = 0; t < *rank; ++t) state[pivcols[t]] = PIVOT;
  GLU_CHECK(o->sys, *rank < m);
  const int32_t nrows = m - *rank;
  // Row numbers are kept rather than positions, because every new pivot may move rows to other
  // positions.
  for (int32_t t = 0; t < nrows; ++t) rows[t] = o->rowat[*rank + t];
  for (int32_t t = 0; t < nrows && *rank < maxrank;) {
    const int32_t s = rows[t];
    // The row has received a pivot meanwhile, possibly from a column chosen for another row.
    if (o->posof[s] < o->npiv) {
      ++t;
      continue;
    }
    int32_t cnt = 0, nout = 0;
    glu_getlrow(o, o->posof[s], &cnt, lcols, lvals, nullptr);
    // Gives y with yᵀLp equal to the L row of s. Subtracting y times the original pivot rows from
    // row s then leaves its residual, without U being needed.
    glu_solveltsparse(o, 0, cnt, lcols, lvals, &nout, outlist, xsol, stack, marks, nullptr);
    int32_t nres = 0;
    // Starts a column on first contact and ignores pivot columns, whose residual the elimination
    // cancels. If row s has 2 in a column and a pivot row has 3 there with y = 0.5, the residual
    // is 2 − 1.5 = 0.5.
    auto touch = [&](int32_t c, double v) {
      if (state[c] == FREE) {
        state[c] = LISTED;
        reslist[nres++] = c;
        res[c] = v;
      }
    };
    for (int64_t q = a.rbeg[s]; q < a.rbeg[s] + a.rcnt[s]; ++q) touch(a.rcol[q], a.rval[q]);
    for (int32_t u = 0; u < nout; ++u) {
      const int32_t p = o->rowat[outlist[u]];
      const double y = xsol[outlist[u]];
      for (int64_t q = a.rbeg[p]; q < a.rbeg[p] + a.rcnt[p]; ++q) {
        const int32_t c = a.rcol[q];
        touch(c, 0.0);
        if (state[c] == LISTED) res[c] -= a.rval[q] * y;
      }
    }
    // Row s reaches no column without a pivot, so nothing can eliminate it.
    if (nres == 0) {
      ++t;
      continue;
    }
    int32_t best = reslist[0];
    for (int32_t u = 1; u < nres; ++u)
      if (std::fabs(res[reslist[u]]) > std::fabs(res[best])) best = reslist[u];
    // The listed marks go back to free before the column is factored, so the next row starts with
    // just pivot and free columns.
    for (int32_t u = 0; u < nres; ++u) state[reslist[u]] = FREE;
    GLU_CHECK(o->sys, state[best] == FREE);
    int32_t found = 0;
    int64_t w = 0;
    const int32_t c = best;
    if (glu_factorcolumn(o, a.rcnt, a.ccnt[c], a.crow + a.cbeg[c], a.cval + a.cbeg[c], &found,
                         &w) != GLU_RES_OK)
      return GLU_RES_SPACE;
    // t stays put after a success, because the pivot may have landed in a different row; row s is
    // then looked at again. Each repeat raises the rank, so the loop ends.
    if (found) {
      state[c] = PIVOT;
      pivcols[(*rank)++] = c;
    } else {
      ++t;
    }
  }
  return GLU_RES_OK;
}

}  // namespace

int32_t glu_factor(glut *obj, const int64_t *worklimit, int32_t n, const int32_t *ccnt,
                   const int64_t *cbeg, const int32_t *crow, const double *cval,
                   const int32_t *rcnt, const int64_t *rbeg, const int32_t *rcol,
                   const double *rval, int32_t *rank, int32_t *pivcols, double *value)
{
  glut *o = obj;
  const int32_t m = o->m;
  const matrix a{m, n, ccnt, cbeg, crow, cval, rcnt, rbeg, rcol, rval};
  *rank = 0;
  int32_t res = GLU_RES_OK;
  // Fill sets grow from the system environment, not from scratch, so they are released separately
  // at the end on every path.
  int32_t *fsstore = nullptr;
  {
    scratchset sc(o->sys, o->scratch);
    int32_t *proposed = sc.get<int32_t>(n), *order = sc.get<int32_t>(n);
    int32_t *weight = sc.get<int32_t>(m);
    int32_t *bits = sc.get<int32_t>(bitvec_numwords(n));
    int64_t *fsstart = sc.get<int64_t>(static_cast<int64_t>(m) + 1);
    int32_t *lrowcols = sc.get<int32_t>(m), *collected = sc.get<int32_t>(n);
    int64_t fscap = 0;
    int32_t place = 0;
    if (!sc.ok()) res = GLU_RES_SPACE;
    if (res == GLU_RES_OK &&
        glu_preorder(o->sys, o->scratch, o->scratch2, o->tolabs, o->tolrel, m, n, ccnt, cbeg,
                     crow, cval, rcnt, rbeg, rcol, rval, proposed, order) != 0)
      res = GLU_RES_SPACE;
    const int32_t maxrank = m < n ? m : n;
    if (res == GLU_RES_OK) {
      bitvec_zero(n, bits);
      for (int32_t i = 0; i < m; ++i) weight[i] = rcnt[i];
      fsstart[0] = 0;
      for (; place < n && *rank < maxrank && res == GLU_RES_OK; ++place) {
        const int32_t j = order[place], r = proposed[place];
        // Marked before the column is factored, so that the fill set of its own pivot does not
        // include it.
        bitvec_setlisted(1, bits, &j);
        int32_t found = 0, kr;
        int64_t w = 0;
        bool more = true;
        if (r == m) {
          // Taken from the rank before this column. With m = 200 and rank 150 the test is 50 > 50,
          // so this column is still factored and phase 1 then stops. Columns with a proposed row
          // never end the phase.
          more = m - *rank > 50;
          kr = glu_factorcolumn(o, weight, ccnt[j], crow + cbeg[j], cval + cbeg[j], &found, &w);
        } else {
          const int32_t save = weight[r];
          // Smaller weights are preferred, so 0 favours the proposed row among the candidates. The
          // saved weight is put back at once because updateweights builds on it.
          weight[r] = 0;
          kr = glu_factorcolumn(o, weight, ccnt[j], crow + cbeg[j], cval + cbeg[j], &found, &w);
          weight[r] = save;
        }
        o->work += w;
        if (kr != GLU_RES_OK) {
          res = GLU_RES_SPACE;
        } else if (worklimit && o->work >= *worklimit) {
          res = GLU_RES_WORKLIMIT;
        } else if (found) {
          pivcols[*rank] = j;
          // Opens an empty fill set for the new pivot. It must exist even when updateweights
          // returns early, since later pivots read both of its bounds.
          fsstart[*rank + 1] = fsstart[*rank];
          *rank += 1;
          if (!updateweights(o, a, *rank - 1, place, weight, bits, fsstart, &fsstore, &fscap,
                             collected, lrowcols))
            res = GLU_RES_SPACE;
        }
        if (!more) {
          // The break skips the loop's own increment. Without this step the column just factored
          // would count as left over in the test before phase2.
          ++place;
          break;
        }
      }
    }
    if (res == GLU_RES_OK && *rank < maxrank && place < n) res = phase2(o, a, maxrank, rank, pivcols);
  }
  sysenv_free(o->sys, SRC, __LINE__, fsstore);
  if (value) *value = 0;
  return res;
}
