// Routines over symmetric matrices in triplet form (see symmat.h). The
// normal form groups triplets by column in place with per-column cursors and
// reduces each group through a mark per row; the sorted form sorts rows with
// a permutation and then the columns within each run of equal rows.
#include "cpub/symmat.h"

#include "cpub/bufenv.h"
#include "cpub/mathbridge.h"
#include "cpub/rvector.h"
#include "cpub/sort.h"
#include "cpub/sysenv.h"

#include <utility>

namespace {

void swaptriplet(int32_t *rows, int32_t *cols, double *values, int64_t a, int64_t b)
{
  std::swap(rows[a], rows[b]);
  std::swap(cols[a], cols[b]);
  if (values) std::swap(values[a], values[b]);
}

// Groups the triplets by column in place; list holds the m columns in order
// of first occurrence, count the size of each group. Cursors and starts are
// offsets from start.
void groupbycolumn(int64_t start, int32_t m, const int32_t *list, const int32_t *count,
                   int32_t *cstart, int32_t *cursor, int32_t *rows, int32_t *cols, double *values)
{
  int32_t run = 0;
  for (int32_t q = 0; q < m; ++q) {
    cstart[list[q]] = run;
    cursor[list[q]] = run;
    run += count[list[q]];
  }
  for (int32_t q = 0; q < m; ++q) {
    const int32_t c = list[q];
    const int32_t last = cstart[c] + count[c];
    while (cursor[c] < last) {
      const int64_t k = start + cursor[c];
      const int32_t other = cols[k];
      if (other == c) {
        cursor[c] += 1;
        continue;
      }
      swaptriplet(rows, cols, values, k, start + cursor[other]);
      cursor[other] += 1;
    }
  }
}

}  // namespace

void symmat_normalize(sysenvt *env, int32_t n, int64_t start, int64_t end, int64_t *newend,
                      int32_t *rows, int32_t *cols, double *values, int64_t iworksize,
                      int32_t *iwork, int64_t dworksize, double *dwork)
{
  sysenv_checkspace(env, __FILE__, __LINE__, 4 * static_cast<uint64_t>(n),
                    static_cast<uint64_t>(iworksize));
  int32_t *list = iwork, *cstart = iwork + n, *cursor = iwork + 2 * static_cast<int64_t>(n),
          *count = iwork + 3 * static_cast<int64_t>(n);
  for (int64_t k = start; k < end; ++k) count[rows[k]] = count[cols[k]] = 0;
  for (int64_t k = start; k < end; ++k)
    if (rows[k] < cols[k]) std::swap(rows[k], cols[k]);
  int32_t m = 0;
  for (int64_t k = start; k < end; ++k)
    if (count[cols[k]]++ == 0) list[m++] = cols[k];
  groupbycolumn(start, m, list, count, cstart, cursor, rows, cols, values);
  for (int32_t q = 0; q < m; ++q) count[list[q]] = 0;

  if (values)
    sysenv_checkspace(env, __FILE__, __LINE__, static_cast<uint64_t>(n),
                      static_cast<uint64_t>(dworksize));
  // Each group becomes one triplet per distinct row; count marks the rows
  // met in the current group. Output never overtakes input.
  int64_t out = start;
  for (int32_t q = 0; q < m; ++q) {
    const int32_t c = list[q];
    const int64_t first = out;
    for (int64_t k = start + cstart[c]; k < start + cursor[c]; ++k) {
      const int32_t r = rows[k];
      const double v = values ? values[k] : 0.0;
      if (count[r] == 0) {
        count[r] = 1;
        if (values) dwork[r] = v;
        rows[out] = r;
        cols[out] = c;
        ++out;
      } else if (values) {
        dwork[r] += v;
      }
    }
    for (int64_t k = first; k < out; ++k) {
      count[rows[k]] = 0;
      if (values) values[k] = dwork[rows[k]];
    }
  }
  *newend = out;
}

int32_t symmat_sortsum(sysenvt *env, bufenv *buffers, mathenvt *menv, int64_t start, int64_t end,
                       int32_t *rows, int32_t *cols, double *values, int64_t *count)
{
  const int64_t n = end > start ? end - start : 0;
  auto *perm =
      static_cast<int64_t *>(bufenv_alloc(__FILE__, __LINE__, buffers, n * sizeof(int64_t)));
  auto *work =
      static_cast<int32_t *>(bufenv_alloc(__FILE__, __LINE__, buffers, 3 * n * sizeof(int32_t)));
  int32_t result = 0;
  int32_t flag = 0;
  if ((perm && work) || n == 0) {
    mathbridge_clearflag(menv, env, &flag);
    int32_t *r = rows + start, *c = cols + start;
    for (int64_t k = 0; k < n; ++k) perm[k] = k;
    sort_int64bykeys(env, n, r, perm, 0, 3 * n, work);
    for (int64_t k = 0; k < n; ++k) work[k] = c[perm[k]];
    for (int64_t k = 0; k < n; ++k) c[k] = work[k];
    for (int64_t a = 0, b; a < n; a = b) {
      for (b = a + 1; b < n && r[b] == r[a];) ++b;
      if (b - a > 1) sort_int64bykeys(env, b - a, c + a, perm + a, 0, 3 * n, work);
    }
    mathbridge_permute(menv, buffers, n, values + start, perm, &flag);
    if (mathbridge_readflag(menv, &flag) == 0) {
      int64_t out = 0;
      for (int64_t k = 0; k < n; ++k) {
        if (out > 0 && r[out - 1] == r[k] && c[out - 1] == c[k]) {
          values[start + out - 1] += values[start + k];
          continue;
        }
        r[out] = r[k];
        c[out] = c[k];
        values[start + out] = values[start + k];
        ++out;
      }
      *count = out;
      result = 1;
    }
  }
  if (perm) bufenv_free(__FILE__, __LINE__, buffers, reinterpret_cast<void **>(&perm));
  if (work) bufenv_free(__FILE__, __LINE__, buffers, reinterpret_cast<void **>(&work));
  return result;
}

double symmat_quadform(double a, int64_t start, int64_t end, const int32_t *rows,
                       const int32_t *cols, const double *values, const double *y)
{
  double diag = 0.0, off = 0.0;
  for (int64_t k = start; k < end; ++k) {
    const int32_t i = rows[k], j = cols[k];
    if (i == j)
      diag += values[k] * (y[i] * y[i]);
    else
      off += values[k] * y[i] * y[j];
  }
  return a * (2.0 * off + diag);
}

void symmat_mulvec(int32_t n, double alpha, int64_t start, int64_t end, const int32_t *rows,
                   const int32_t *cols, const double *values, const double *x, double beta,
                   double *y)
{
  rvec_scale(n, beta, y);
  const bool unit = alpha == 1.0;
  for (int64_t k = start; k < end; ++k) {
    const int32_t i = rows[k], j = cols[k];
    const double v = unit ? values[k] : alpha * values[k];
    if (i != j) y[i] += v * x[j];
    y[j] += v * x[i];
  }
}
