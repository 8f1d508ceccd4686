// Loading values into the factor storage of the sparse Cholesky object: a
// whole matrix given by rows of its permuted lower triangle, and the
// accumulating loads (a dense vector into one column, a scaled dense block
// into one panel, a dense outer product into one panel, a signed dense
// product over a set of rows).
//
// Only positions of the factor's pattern are written. Status 0, 1 when
// scratch memory is missing, 4 when a math-environment kernel failed.
#include <algorithm>

#include "math/spchol/spchol_detail.h"

namespace {

// Widened before multiplying: row 70000 with w = 40000 gives 2800000000, beyond the 32-bit range.
inline int64_t at(int32_t row, int32_t w) { return static_cast<int64_t>(row) * w; }

}  // namespace

// Goes through the matrix once by rows. Row j is scattered into the dense vector x, and the panels
// with j in their pattern copy their w columns from it. They are found through chains: head[j]
// starts the list of panels whose next unfilled row is j, next links them, and pos[p] is that
// row's index in the panel.
int32_t spchol_loadvalues(spcholt *chol, int32_t layout, const int32_t *cnt,
                          const int64_t *start, const int32_t *idx, const double *val)
{
  const int32_t n = chol->n, np = chol->npanels;
  if (n <= 0) return SPCHOL_OK;
  // Comes before the scratch buffers are requested, so on status 1 the previous values are already
  // gone.
  spchol_clearvalues(chol);
  SYSENV_ASSERT(chol->env, layout == 0);
  mathenvt *menv = chol->menv;
  int32_t *pos = SPCHOL_BUF(chol, np, int32_t);
  int32_t *head = SPCHOL_BUF(chol, n, int32_t);
  int32_t *next = SPCHOL_BUF(chol, np, int32_t);
  double *x = SPCHOL_BUF(chol, n, double);
  int32_t status = SPCHOL_ERR_SPACE;
  if (pos && head && next && x) {
    status = SPCHOL_OK;
    menv->k.zero(n, x, 1);
    for (int32_t i = 0; i < n; ++i) head[i] = -1;
    for (int32_t p = 0; p < np; ++p) {
      pos[p] = 0;
      // A panel's first pattern row is its own first column, so it starts out chained under f.
      const int32_t f = spchol_pfirst(chol, p);
      next[p] = head[f];
      head[f] = p;
    }
    for (int32_t j = 0; j < n; ++j) {
      menv->k.sctr(cnt[j], val + start[j], idx + start[j], x);
      for (int32_t p = head[j]; p >= 0;) {
        // Saved first because re-chaining the panel below overwrites next[p].
        const int32_t nextp = next[p];
        const int32_t k = pos[p], w = chol->width[p], f = spchol_pfirst(chol, p);
        const int32_t *rl = spchol_prows(chol, p);
        SYSENV_ASSERT(chol->env, k < chol->rows[p] && rl[k] == j);
        // Copies the full width, so pattern positions without a matrix entry receive the zeros of
        // x.
        menv->k.copy(w, x + f, 1, spchol_pvals(chol, p) + at(k, w), 1);
        ++pos[p];
        // Pattern rows ascend, so the panel moves to a chain that is still to come. One with rows
        // 3, 4, 7, 9 is visited at those four values of j and then drops out.
        if (pos[p] < chol->rows[p]) {
          const int32_t row = rl[pos[p]];
          next[p] = head[row];
          head[row] = p;
        }
        p = nextp;
      }
      // Every entry of row j lies in the columns of the panels chained under
      // j, whose copies above consumed it: clear them all at once.
      for (int64_t t = start[j]; t < start[j] + cnt[j]; ++t) x[idx[t]] = 0.0;
    }
  }
  SPCHOL_BUFFREE(chol, x);
  SPCHOL_BUFFREE(chol, next);
  SPCHOL_BUFFREE(chol, head);
  SPCHOL_BUFFREE(chol, pos);
  return status;
}

// x is indexed by matrix row. Entries in the pattern of column j, from the diagonal down, are
// added and set to zero so that x can be reused; entries elsewhere are neither added nor cleared.
void spchol_addcolumn(spcholt *chol, int32_t j, double *x)
{
  const int64_t t0 = osutil_now();
  const int32_t p = chol->colpanel[j];
  const int32_t f = spchol_pfirst(chol, p), w = chol->width[p], r = chol->rows[p];
  const int32_t *rl = spchol_prows(chol, p);
  double *V = spchol_pvals(chol, p);
  // Row j - f of the panel is row j itself, the diagonal: with f = 4 and j = 6 the walk starts at
  // panel row 2.
  for (int32_t k = j - f; k < r; ++k) {
    V[at(k, w) + (j - f)] += x[rl[k]];
    x[rl[k]] = 0.0;
  }
  spchol_tick(chol, 59, t0);
}

// B has the shape of the whole panel, rows[p] by width[p], in either storage order; the panel
// itself is stored by rows with stride width[p].
int32_t spchol_addpanel(spcholt *chol, int32_t p, int32_t colmajor, double alpha,
                        const double *B, int32_t ldb)
{
  mathenvt *menv = chol->menv;
  int32_t status;
  mathenv_statusinit(menv, 0, &status);
  menv->k.trapadd(menv, chol->rows[p], chol->width[p],
                  colmajor ? MATHENV_COLMAJOR : MATHENV_ROWMAJOR, MATHENV_ROWMAJOR, alpha, B, ldb,
                  spchol_pvals(chol, p), chol->width[p], &status);
  return mathenv_statusget(menv, &status) != 0 ? SPCHOL_ERR_KERNEL : SPCHOL_OK;
}

// Adds V V^T, with V an m x k column-major block, to panel p. map turns a matrix row into its
// position in the panel and must cover the listed rows.
int32_t spchol_updatesuper(spcholt *chol, cottont *cotton, int32_t threads, int32_t p,
                           const int32_t *map, double scale, int32_t colmajor, int32_t m,
                           int32_t k, const int32_t *rows, const double *V, int32_t ld)
{
  sysenvt *env = chol->env;
  mathenvt *menv = chol->menv;
  SYSENV_ASSERT(env, scale == 1.0);
  if (!colmajor) sysenv_fatal(env, __FILE__, __LINE__, "Row major is not implemented\n");
  const int32_t w = chol->width[p];
  double *S = spchol_pvals(chol, p);
  // t counts the leading rows that fall on the panel's own columns; they supply the target
  // columns. Counting stops at the first position >= w, so the mapped positions have to ascend.
  int32_t t = 0;
  while (t < std::min(w, m) && map[rows[t]] < w) ++t;
  // The same map gives row and column: positions 6 and 1 with w = 3 address entry 19.
  auto cell = [&](int32_t i, int32_t l) -> double & {
    return S[at(map[rows[i]], w) + map[rows[l]]];
  };
  if (k <= 1) {
    if (t < 1 || k < 1) return SPCHOL_OK;
    const double *v = V;
    // Positions 2, 3, 4 pass, since 4 == 2 + 3 - 1, and the triangle is then written without going
    // through map for each entry. The return above guarantees t >= 1, so rows[t - 1] exists.
    const bool consecutive = map[rows[t - 1]] == map[rows[0]] + t - 1;
    const int32_t c0 = map[rows[0]];
    for (int32_t i = 0; i < t; ++i) {
      if (consecutive) {
        double *row = S + at(c0 + i, w) + c0;
        for (int32_t l = 0; l <= i; ++l) row[l] += v[i] * v[l];
      } else {
        for (int32_t l = 0; l <= i; ++l) cell(i, l) += v[i] * v[l];
      }
    }
    for (int32_t i = t; i < m; ++i)
      for (int32_t l = 0; l < t; ++l) cell(i, l) += v[i] * v[l];
    return SPCHOL_OK;
  }
  // The target rows may be scattered, so the product is built in a zeroed dense block of t columns
  // and then added entry by entry, from the diagonal down.
  if (t >= 2) {
    const int32_t ldw = menv->k.padld(menv, m);
    double *Wk = SPCHOL_BUF(chol, static_cast<int64_t>(ldw) * t, double);
    if (!Wk) return SPCHOL_ERR_SPACE;
    menv->k.gezero(menv, m, t, Wk, ldw);
    int32_t status;
    mathenv_statusinit(menv, 0, &status);
    if (cotton)
      menv->k.psyrktrap(menv, cotton, threads, MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, m,
                        k, t, 1.0, V, ld, 1.0, Wk, ldw, &status);
    else
      menv->k.syrktrap(menv, MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, m, k, t, 1.0, V,
                       ld, 1.0, Wk, ldw, &status);
    for (int32_t l = 0; l < t; ++l) {
      const double *col = Wk + at(l, ldw);
      for (int32_t i = l; i < m; ++i) cell(i, l) += col[i];
    }
    SPCHOL_BUFFREE(chol, Wk);
    return SPCHOL_OK;
  }
  // A single target column needs no scratch: the columns of V are added one after the other. With
  // t == 0 nothing falls on this panel and the result is 0.
  if (t == 1) {
    for (int32_t c = 0; c < k; ++c) {
      const double *v = V + at(c, ld);
      for (int32_t i = 0; i < m; ++i) cell(i, 0) += v[0] * v[i];
    }
  }
  return SPCHOL_OK;
}

// Forms the lower triangle of the m x m product in W, then spreads it over the panels. rows must
// ascend, and products on rows outside a panel's pattern are dropped.
int32_t spchol_adddense(spcholt *chol, cottont *cotton, int32_t threads, double alpha,
                        int32_t mode, int32_t m, int32_t b, int32_t c, const int32_t *rows,
                        const double *V, int32_t ld)
{
  sysenvt *env = chol->env;
  mathenvt *menv = chol->menv;
  SYSENV_ASSERT(env, b >= c);
  if (m <= 0) return SPCHOL_OK;
  const int32_t ldw = menv->k.padld(menv, m);
  double *W = SPCHOL_BUF(chol, static_cast<int64_t>(ldw) * m, double);
  int32_t *posn = SPCHOL_BUF(chol, m, int32_t);
  int32_t result = SPCHOL_ERR_SPACE;
  const int32_t level = chol->ipar[SPCHOL_IPAR_PROFILE];
  systimert timer;
  if (W && posn) {
    result = SPCHOL_OK;
    menv->k.gezero(menv, m, m, W, ldw);
    int32_t status;
    mathenv_statusinit(menv, 0, &status);
    // Here V is column-major and its columns carry signs: the first c are added with alpha, the
    // other b - c with -alpha. With b = 5 and c = 3, columns 3 and 4 are subtracted for a positive
    // alpha.
    if (mode != 0) {
      if (c > 0)
        menv->k.psyrk(menv, cotton, threads, MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, m,
                      c, alpha, V, ld, 1.0, W, ldw, &status);
      if (b - c > 0)
        menv->k.psyrk(menv, cotton, threads, MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, m,
                      b - c, -alpha, V + at(c, ld), ld, 1.0, W, ldw, &status);
    } else {
      SYSENV_ASSERT(env, m > 0 && b > 0 && b == c);
      if (level > 0) sysenv_timerstart(env, &timer);
      // V is m x b row-major, so V V^T is the column-major product of its
      // transpose view; W is symmetric, stored as the column-major lower
      // triangle either way.
      menv->k.psyrk(menv, cotton, threads, MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_TRANS, m, b,
                    alpha, V, ld, 1.0, W, ldw, &status);
      if (level > 0) {
        sysenv_timeraccum(env, &chol->tinf[42], nullptr, &timer);
        ++chol->tinfcount[42];
        // Restarted so that slot 42 covers the product and slot 43 the spreading alone.
        sysenv_timerstart(env, &timer);
      }
    }
    // Checked before the factor is touched, so a failed kernel leaves the stored values unchanged.
    if (mathenv_statusget(menv, &status) != 0) result = SPCHOL_ERR_KERNEL;
    if (result == SPCHOL_OK) {
      // Runs of R inside one panel; the rows of R from the run on are found
      // in the panel's list by merging (both ascending).
      for (int32_t s = 0; s < m;) {
        const int32_t p = chol->colpanel[rows[s]];
        const int32_t f = spchol_pfirst(chol, p), w = chol->width[p], r = chol->rows[p];
        const int32_t *rl = spchol_prows(chol, p);
        double *S = spchol_pvals(chol, p);
        int32_t e = s;
        while (e < m && rows[e] < f + w) ++e;
        int32_t k = rows[s] - f;
        for (int32_t i = s; i < m; ++i) {
          while (k < r && rl[k] < rows[i]) ++k;
          // With f = 4, panel rows 4, 5, 8, 11 and rows 5, 9, 11, the positions become 1, -1, 3;
          // the -1 makes the loop below skip row 9.
          posn[i] = (k < r && rl[k] == rows[i]) ? k : -1;
        }
        for (int32_t l = s; l < e; ++l) {
          const double *col = W + at(l, ldw);
          const int32_t cl = rows[l] - f;
          for (int32_t i = l; i < m; ++i)
            if (posn[i] >= 0) S[at(posn[i], w) + cl] += col[i];
        }
        // The next run starts in a later panel, and posn is computed afresh for it from s on.
        s = e;
      }
      if (mode == 0 && level > 0) {
        sysenv_timeraccum(env, &chol->tinf[43], nullptr, &timer);
        ++chol->tinfcount[43];
      }
    }
  }
  SPCHOL_BUFFREE(chol, posn);
  SPCHOL_BUFFREE(chol, W);
  return result;
}
