// Panel update kernels of the sparse Cholesky factor: a rank-k update of a
// lower trapezoid (C += alpha A A_top^T), the subtraction of one column's
// outer product through target positions, and the addition of a dense
// symmetric block into the stored factor over a sorted list of rows.
//
// The first two leave the target untouched when the caller's status word is
// already set, so that a failure stops the later updates of a pass; a
// failing math-environment kernel sets it to 4.
#include "math/spchol/spchol_detail.h"

// A and C are stored by rows, and A_top is the first w rows of A, which is why rows >= w is
// required. An earlier failure is returned as the result; a kernel failure in this call shows up
// only in the status word, with 0 returned.
int32_t spchol_partialsyrk(spcholt *chol, cottont *cotton, int32_t threads, int32_t parallel,
                           int32_t k, int32_t rows, int32_t w, double alpha, const double *A,
                           int32_t lda, double *C, int32_t ldc, int32_t *status)
{
  const int32_t state = spchol_status(status);
  if (state != 0) return state;
  if (k < 1 || rows < 1) return 0;
  const int64_t t0 = osutil_now();
  mathenvt *menv = chol->menv;
  SYSENV_ASSERT(chol->env, rows >= w);
  if (ldc < w) sysenv_fatal(chol->env, __FILE__, __LINE__, "wupdate: %d ldtarget: %d\n", w, ldc);
  // Needs lda == 1 because A[i] is then the entry of row i. A single column with a wider stride
  // goes to the general kernel.
  if (k == 1 && lda == 1) {
    for (int32_t i = 0; i < rows; ++i) {
      const double ai = alpha * A[i];
      double *c = C + static_cast<int64_t>(i) * ldc;
      // Rows inside the top triangle stop at the diagonal, later ones take the full width: with w
      // = 3, row 1 updates 2 entries and row 5 updates 3.
      const int32_t last = i < w ? i + 1 : w;
      for (int32_t j = 0; j < last; ++j) c[j] += ai * A[j];
    }
  } else if (k == 4) {
    // Four columns are handled inline: entry (i, j) gets alpha times the dot product of rows i and
    // j of A.
    for (int32_t i = 0; i < rows; ++i) {
      const double *a = A + static_cast<int64_t>(i) * lda;
      double *c = C + static_cast<int64_t>(i) * ldc;
      const int32_t last = i < w ? i + 1 : w;
      for (int32_t j = 0; j < last; ++j) {
        const double *b = A + static_cast<int64_t>(j) * lda;
        c[j] += alpha * (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
      }
    }
  } else {
    int32_t local;
    mathenv_statusinit(menv, 0, &local);
    // Without a cotton object the sequential kernel runs. With one, it runs only for parallel == 0
    // and threads == 1; parallel = 0 with threads = 4 still takes the threaded kernel.
    if (cotton && !(parallel == 0 && threads == 1))
      menv->k.psyrktrap(menv, cotton, threads, MATHENV_ROWMAJOR, MATHENV_LOWER, MATHENV_NOTRANS,
                        rows, k, w, alpha, A, lda, 1.0, C, ldc, &local);
    else
      menv->k.syrktrap(menv, MATHENV_ROWMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, rows, k, w, alpha,
                       A, lda, 1.0, C, ldc, &local);
    if (mathenv_statusget(menv, &local) != 0) spchol_fail(status, SPCHOL_ERR_KERNEL);
  }
  spchol_tick(chol, 32, t0);
  return 0;
}

// Entry i of p belongs to position idx[i], and the first m positions are also the target columns.
// They must ascend without repeats, both to stay in the lower triangle and for the contiguity test
// below.
void spchol_scattercolupdate(spcholt *chol, int32_t count, int32_t m, const double *p,
                             const int32_t *idx, double *T, int32_t ld, int32_t *status)
{
  if (spchol_status(status) != 0 || m < 1) return;
  auto at = [T, ld](int32_t a, int32_t b) -> double & {
    return T[static_cast<int64_t>(a) * ld + b];
  };
  if (m == 1) {
    const int32_t col = idx[0];
    for (int32_t i = 0; i < count; ++i) at(idx[i], col) -= p[i] * p[0];
    return;
  }
  // For ascending positions, equal ends mean no gaps: 3, 4, 5 passes since 5 == 3 + 3 - 1. The
  // triangle is then one dense block for syr, and the rows from m on are still scattered by idx,
  // though their columns are contiguous.
  if (idx[m - 1] == idx[0] + m - 1) {
    const int32_t c0 = idx[0];
    chol->menv->k.syr(chol->menv, MATHENV_ROWMAJOR, MATHENV_LOWER, m, -1.0, p, 1, &at(c0, c0), ld);
    for (int32_t i = m; i < count; ++i) {
      double *row = &at(idx[i], c0);
      const double pi = p[i];
      for (int32_t j = 0; j < m; ++j) row[j] -= pi * p[j];
    }
    return;
  }
  // With gaps, both row and column go through idx: for idx 2, 5, 9 and m = 2 the last row updates
  // (9, 2) and (9, 5).
  at(idx[0], idx[0]) -= p[0] * p[0];
  for (int32_t i = 1; i < count; ++i) {
    const int32_t last = i < m ? i + 1 : m;
    const double pi = p[i];
    for (int32_t j = 0; j < last; ++j) at(idx[i], idx[j]) -= pi * p[j];
  }
}

// P is read as a column-major lower triangle whose rows and columns both follow list. The outer
// loop takes the list entries of one panel at a time.
void spchol_adddenseblock(spcholt *chol, int32_t count, const int32_t *list, const double *P,
                          int32_t ldp)
{
  sysenvt *env = chol->env;
  for (int32_t s = 0; s < count;) {
    const int32_t p = chol->colpanel[list[s]];
    const int32_t f = spchol_pfirst(chol, p), w = chol->width[p], r = chol->rows[p];
    const int32_t *rl = spchol_prows(chol, p);
    double *V = spchol_pvals(chol, p);
    int32_t e = s;
    while (e < count && list[e] < f + w) {
      SYSENV_ASSERT(env, (e == s || list[e] > list[e - 1]) && list[e] >= f);
      // A panel's first w rows are its own columns, so column c lies at panel row c - f and needs
      // no search.
      SYSENV_ASSERT(env, rl[list[e] - f] == list[e]);
      ++e;
    }
    for (int32_t j = s; j < e; ++j) {
      const int32_t cj = list[j] - f;
      const double *pc = P + static_cast<int64_t>(j) * ldp;
      for (int32_t i = j; i < e; ++i) V[static_cast<int64_t>(list[i] - f) * w + cj] += pc[i];
    }
    // pos only moves forward, which relies on both lists ascending. With f = 4, w = 2, panel rows
    // 4, 5, 8, 11 and list 5, 11, it steps from 2 to 3 and adds P[1] to column 1 of that row.
    int32_t pos = w;
    for (int32_t i = e; i < count; ++i) {
      while (pos < r && rl[pos] < list[i]) ++pos;
      // A row missing from the pattern is fatal here, whereas spchol_adddense skips it.
      SYSENV_ASSERT(env, pos < r && rl[pos] == list[i]);
      double *row = V + static_cast<int64_t>(pos) * w;
      for (int32_t j = s; j < e; ++j) row[list[j] - f] += P[i + static_cast<int64_t>(j) * ldp];
    }
    s = e;
  }
}
