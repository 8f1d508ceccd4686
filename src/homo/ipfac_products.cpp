// Products of the factorization object with the constraint matrix A (m × n):
// y := β·y + α·A·x and y := β·y + α·Aᵀ·x for one or a few vectors, split into
// the chunks of about max(m, n, 2^18) entries that the set-up computed and
// run as parallel loops over those chunks (each chunk writes its own part of
// y). Two or three right-hand sides share one pass over the matrix, read in
// place (no copy of their x vectors).
//
// Failure: ipfac_mulmatrix returns 1 when a scratch vector cannot be had
// (nothing is computed); the others cannot fail.
#include <algorithm>
#include <atomic>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacops.h"
#include "homo/ipfacsupport.h"
#include "math/mathenv.h"

namespace {

// Product record over the stored vectors of M (the rows of the product).
ipfac_spmvrec spmvrec(ipfact *f, const spmatt *M, const int32_t *bound, double alpha,
                      const double *x, double beta, double *y) {
  ipfac_spmvrec r{};
  r.menv = f->mathenv;
  r.bound = bound;
  r.begin = M->begin;
  r.end = M->end;
  r.idx = M->index;
  r.val = M->value;
  r.alpha = alpha;
  r.x = x;
  r.beta = beta;
  r.y = y;
  r.k = 1;
  r.cotton = f->numthreads >= 2 ? f->cotton : nullptr;
  return r;
}

// Scatter form over A by columns for k = 2 or 3: one pass over the columns
// accumulates the k products into an interleaved m × k scratch.
template <int32_t K>
int32_t scattercolumns(ipfact *f, const spmatt *A, double alpha, const double *X, int64_t ldx,
                       double beta, double *Y, int64_t ldy) {
  int32_t m = f->m;
  double *acc = static_cast<double *>(
      bufenv_alloc(__FILE__, __LINE__, f->buf, sizeof(double) * (static_cast<size_t>(m) * K + 1)));
  if (!acc) return 1;
  f->mathenv->k.zero(static_cast<int64_t>(m) * K, acc, 1);
  for (int32_t j = 0; j < f->n; ++j) {
    double xs[K];
    for (int32_t r = 0; r < K; ++r) xs[r] = alpha * X[r * ldx + j];
    for (int64_t e = A->begin[j]; e < A->end[j]; ++e) {
      double a = A->value[e];
      double *t = acc + static_cast<int64_t>(A->index[e]) * K;
      for (int32_t r = 0; r < K; ++r) t[r] += xs[r] * a;
    }
  }
  for (int32_t i = 0; i < m; ++i)
    for (int32_t r = 0; r < K; ++r) Y[r * ldy + i] = beta * Y[r * ldy + i] + acc[i * K + r];
  bufenv_free(__FILE__, __LINE__, f->buf, reinterpret_cast<void **>(&acc));
  return 0;
}

// Row form for k = 2 or 3 over the row chunks: one pass over each row forms
// its k sums, the x vectors read where they lie.
template <int32_t K>
void rowsk(ipfact *f, const spmatt *At, double alpha, const double *X, int64_t ldx, double beta,
           double *Y, int64_t ldy)
{
  ipfac_spmvrec rec = spmvrec(f, At, f->rowchunks, alpha, X, beta, Y);
  rec.k = K;
  rec.xstride = ldx;
  rec.ystride = ldy;
  cotton_for32(f->cotton, 1, 0, f->numchunks, 1, K == 2 ? ipfac_spmv2body : ipfac_spmv3body, &rec);
}

// y += α·A·x over the columns of A. The columns are short (a few entries
// each): the update runs here, with spmat_axpyvec's arithmetic (y += v * a,
// nothing for a = 0; its a = ±1 cases give the same values), not through a
// call per column.
void scatter(const spmatt *A, int32_t n, double alpha, const double *x, double *y)
{
  const int64_t *begin = A->begin, *end = A->end;
  const int32_t *index = A->index;
  const double *value = A->value;
  for (int32_t j = 0; j < n; ++j) {
    if (x[j] == 0.0) continue;
    const double a = alpha * x[j];
    if (a == 0.0) continue;
    for (int64_t e = begin[j], last = end[j]; e < last; ++e)
      y[index[e]] = value[e] * a + y[index[e]];
  }
}

// The same sums over the rows of A, each listing its columns in increasing
// order: every y_i takes the same terms in the same order as in scatter, so
// the results agree bit for bit. y is written once per row instead of once
// per entry, and the ranges read are the m rows' rather than the n columns'.
void gatherrows(const spmatt *At, int32_t m, double alpha, const double *x, double *y)
{
  const int64_t *begin = At->begin, *end = At->end;
  const int32_t *index = At->index;
  const double *value = At->value;
  for (int32_t i = 0; i < m; ++i) {
    double s = y[i];
    for (int64_t e = begin[i], last = end[i]; e < last; ++e) {
      const double xj = x[index[e]];
      if (xj == 0.0) continue;
      const double a = alpha * xj;
      if (a == 0.0) continue;
      s = value[e] * a + s;
    }
    y[i] = s;
  }
}

void scaley(ipfact *f, int32_t len, double beta, double *y) {
  if (len <= 0) return;
  if (beta == 0.0)
    f->mathenv->k.zero(len, y, 1);
  else
    f->mathenv->k.scal(len, beta, y, 1);
}

// Time of stage i when profiling, and count more runs of it. The count is
// atomic: the products may run on several threads at once for distinct
// outputs.
void countvectors(ipfact *f, int32_t i, const systimert *start, int32_t count) {
  if (ipfac_profiling(f)) sysenv_timeraccum(f->env, &f->timers[i], nullptr, start);
  std::atomic_ref<int32_t>(f->timercounts[i]).fetch_add(count);
}

}  // namespace

void ipfac_mulvecs(ipfact *f, const spmatt *Arow, int32_t k, double alpha, const double *const *x,
                   double beta, double *const *y) {
  systimert t;
  ipfac_phasebegin(f, &t);
  for (int32_t i = 0; i < k; ++i) {
    ipfac_spmvrec rec = spmvrec(f, Arow, f->rowchunks, alpha, x[i], beta, y[i]);
    cotton_for32(f->cotton, f->numthreads >= 2, 0, f->numchunks, 1, ipfac_spmvbody, &rec);
  }
  countvectors(f, 142, &t, 1);
}

void ipfac_mulblock(ipfact *f, const spmatt *Acol, int32_t k, double alpha, const double *X,
                    int64_t ldx, double beta, double *Y, int64_t ldy) {
  systimert t;
  ipfac_phasebegin(f, &t);
  for (int32_t i = 0; i < k; ++i) {
    ipfac_spmvrec rec = spmvrec(f, Acol, f->colchunks, alpha, X + i * ldx, beta, Y + i * ldy);
    cotton_for32(f->cotton, f->numthreads >= 2, 0, f->numchunks, 1, ipfac_spmvbody, &rec);
  }
  countvectors(f, 143, &t, k);
}

int32_t ipfac_mulmatrix(ipfact *f, const spmatt *Acol, const spmatt *Arow, int32_t k, double alpha,
                        const double *X, int64_t ldx, double beta, double *Y, int64_t ldy) {
  SYSENV_ASSERT(f->env, Acol || Arow);
  systimert t;
  ipfac_phasebegin(f, &t);
  int32_t result = 0;
  bool serial = f->numthreads == 1 || !Arow;
  if (serial && Acol && (k == 2 || k == 3)) {
    result = k == 2 ? scattercolumns<2>(f, Acol, alpha, X, ldx, beta, Y, ldy)
                    : scattercolumns<3>(f, Acol, alpha, X, ldx, beta, Y, ldy);
  } else if (serial && Acol) {
    for (int32_t i = 0; i < k; ++i) {
      double *y = Y + i * ldy;
      scaley(f, f->m, beta, y);
      if (Arow && Arow == f->orderedrows)
        gatherrows(Arow, f->m, alpha, X + i * ldx, y);
      else
        scatter(Acol, f->n, alpha, X + i * ldx, y);
    }
  } else if (k == 2) {
    rowsk<2>(f, Arow, alpha, X, ldx, beta, Y, ldy);
  } else if (k == 3) {
    rowsk<3>(f, Arow, alpha, X, ldx, beta, Y, ldy);
  } else if (k >= 1) {
    ipfac_spmvrec rec = spmvrec(f, Arow, f->rowchunks, alpha, X, beta, Y);
    rec.k = k;
    rec.xstride = ldx;
    rec.ystride = ldy;
    cotton_for32(f->cotton, 1, 0, f->numchunks, 1, ipfac_spmvkbody, &rec);
  }
  countvectors(f, 142, &t, k);
  return result;
}
