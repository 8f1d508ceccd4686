// Dense columns of the normal matrix. The set-up keeps the dense A columns,
// the dense low-rank columns and the dense column pairs out of the sparse
// Cholesky factor L; after L·Lᵀ = M_s is factored the kernel adds them back:
//
//   M = M_s + V·S·Vᵀ = L·(I + Y·S·Yᵀ)·Lᵀ,  Y = L⁻¹·V = Q·R (Q orthonormal),
//   I + Y·S·Yᵀ = (I + Q·(T − I)·Qᵀ)·(I + Q·(T − I)ᵀ·Qᵀ),  T·Tᵀ = I + R·S·Rᵀ,
//
// V holding the G dense vectors (A columns scaled by nothing, images A·w and
// A·p, A·q) in factor order and S their coupling (d_j, the signed weight w_k,
// or the block [0 1; 1 0] of a pair). So M = L̂·L̂ᵀ with
// L̂ = L·(I + Q·(T − I)·Qᵀ), whose halves the solves apply.
//
// Result: 0, 1 out of space, 4 when I + R·S·Rᵀ is not positive definite.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacnumeric.h"
#include "math/mathenv.h"
#include "math/mathenv_kernels.h"
#include "math/spchol/spchol.h"

namespace {

// Number of dense vectors of the set-up's flags.
int32_t densecount(const ipfact *f) {
  int32_t g = 0;
  for (int32_t j = 0; j < f->n; ++j) g += f->adense[j] != 0;
  for (int32_t k = 0; k < f->ngroup1; ++k) g += f->wdense[k] != 0;
  for (int32_t p = 0; p < f->ngroup2; ++p) g += 2 * (f->pdense[p] != 0);
  return g;
}

int32_t reserve(ipfact *f, int32_t g) {
  ipfac_densepart *d = &f->dense;
  if (g <= d->cap) return 0;
  ipfac_freedensepart(f);
  int64_t m = std::max(f->m, 1);
  d->v = SYSENV_ALLOC(f->env, m * g, double);
  d->s = SYSENV_ALLOC(f->env, static_cast<int64_t>(g) * g, double);
  d->r = SYSENV_ALLOC(f->env, static_cast<int64_t>(g) * g, double);
  d->t = SYSENV_ALLOC(f->env, static_cast<int64_t>(g) * g, double);
  d->work = SYSENV_ALLOC(f->env, 2 * static_cast<int64_t>(g), double);
  if (!d->v || !d->s || !d->r || !d->t || !d->work) {
    ipfac_freedensepart(f);
    return 1;
  }
  d->cap = g;
  return 0;
}

// Column of V: the combination Σ coef·A(:, col) of a column set in factor
// order (dense A columns included).
void image(const ipfact *f, const spm32t *set, int32_t k, const spmatt *A, double *v) {
  for (int64_t q = set->colstart[k]; q < set->colstart[k] + set->colnnz[k]; ++q) {
    int32_t c = set->rowidx[q];
    for (int64_t e = A->begin[c]; e < A->end[c]; ++e)
      v[f->invperm[A->index[e]]] += set->values[q] * A->value[e];
  }
}

// V and S of the current iteration.
void fillvectors(ipfact *f, const double *colscale, const spm32t *W, const double *weight,
                 const spm32t *P, const spm32t *Q, const spmatt *A) {
  ipfac_densepart *d = &f->dense;
  int32_t m = f->m, ld = d->cap, g = 0;
  std::fill(d->v, d->v + static_cast<int64_t>(m) * d->g, 0.0);
  std::fill(d->s, d->s + static_cast<int64_t>(ld) * ld, 0.0);
  auto col = [&](int32_t i) { return d->v + static_cast<int64_t>(i) * m; };
  for (int32_t j = 0; j < f->n; ++j) {
    if (f->adense[j] == 0) continue;
    for (int64_t e = A->begin[j]; e < A->end[j]; ++e) col(g)[f->invperm[A->index[e]]] = A->value[e];
    d->s[g + g * ld] = colscale[j];
    ++g;
  }
  for (int32_t k = 0; k < f->ngroup1; ++k) {
    if (f->wdense[k] == 0) continue;
    image(f, W, k, A, col(g));
    d->s[g + g * ld] = weight[k];
    ++g;
  }
  for (int32_t p = 0; p < f->ngroup2; ++p) {
    if (f->pdense[p] == 0) continue;
    image(f, P, p, A, col(g));
    image(f, Q, p, A, col(g + 1));
    d->s[g + (g + 1) * ld] = d->s[g + 1 + g * ld] = 1.0;
    g += 2;
  }
}

// Columns i0 … i0 + w − 1 of V (at Y) lose, twice over, their parts along
// the columns q0 … q0 + count − 1 of Q, by matrix products; the
// coefficients add to R. Result: 0, or 1 when a dense kernel failed.
int32_t project(ipfact *f, double *Y, int32_t i0, int32_t w, int32_t q0, int32_t count)
{
  ipfac_densepart *d = &f->dense;
  mathenvt *menv = f->mathenv;
  const int32_t m = f->m, ld = d->cap;
  const double *Q = d->v + static_cast<int64_t>(q0) * m;
  double *C = d->t;  // count × w, leading dimension ld
  for (int32_t pass = 0; pass < 2 && count > 0; ++pass) {
    int32_t status;
    mathenv_statusinit(menv, 0, &status);
    menv->k.pgemm(menv, f->cotton, f->numthreads, MATHENV_COLMAJOR, MATHENV_TRANS, MATHENV_NOTRANS,
                  count, w, m, 1.0, Q, m, Y, m, 0.0, C, ld, &status);
    menv->k.pgemm(menv, f->cotton, f->numthreads, MATHENV_COLMAJOR, MATHENV_NOTRANS,
                  MATHENV_NOTRANS, m, w, count, -1.0, Q, m, C, ld, 1.0, Y, m, &status);
    if (mathenv_statusget(menv, &status) != 0) return 1;
    for (int32_t c = 0; c < w; ++c)
      for (int32_t l = 0; l < count; ++l)
        d->r[q0 + l + static_cast<int64_t>(i0 + c) * ld] += C[l + static_cast<int64_t>(c) * ld];
  }
  return 0;
}

// Y = L⁻¹V, then Q·R by Gram-Schmidt with one reorthogonalization, in two
// levels of column blocks: a block is projected against the columns of Q
// found before it by matrix products (project), and only inside the
// smallest blocks are columns taken one by one. Columns that depend on the
// earlier ones add no column to Q. Result: 0, 1 out of space or a failed
// dense kernel, or the code of a failed solve.
int32_t orthonormalize(ipfact *f) {
  constexpr int32_t kOuter = 256, kInner = 32;
  ipfac_densepart *d = &f->dense;
  mathenvt *menv = f->mathenv;
  const int32_t m = f->m, ld = d->cap;
  int32_t k = 0;
  std::fill(d->r, d->r + static_cast<int64_t>(ld) * ld, 0.0);
  double *norm0 = d->work;
  for (int32_t o0 = 0; o0 < d->g; o0 += kOuter) {
    const int32_t o1 = std::min(d->g, o0 + kOuter);
    for (int32_t i = o0; i < o1; ++i) {
      double *y = d->v + static_cast<int64_t>(i) * m;
      int32_t r = ipfac_srcode(f->env, spchol_solvel(f->chol, f->cotton, f->numthreads, y));
      if (r != 0) return r;
      norm0[i - o0] = menv->k.nrm2(m, y, 1);
    }
    if (project(f, d->v + static_cast<int64_t>(o0) * m, o0, o1 - o0, 0, k)) return 1;
    const int32_t k0 = k;
    for (int32_t b0 = o0; b0 < o1; b0 += kInner) {
      const int32_t b1 = std::min(o1, b0 + kInner);
      if (project(f, d->v + static_cast<int64_t>(b0) * m, b0, b1 - b0, k0, k - k0)) return 1;
      const int32_t kb = k;
      for (int32_t i = b0; i < b1; ++i) {
        double *y = d->v + static_cast<int64_t>(i) * m;
        for (int32_t pass = 0; pass < 2; ++pass)
          for (int32_t l = kb; l < k; ++l) {
            const double *q = d->v + static_cast<int64_t>(l) * m;
            double c = menv->k.dot(m, q, 1, y, 1);
            menv->k.axpy(m, -c, q, 1, y, 1);
            d->r[l + static_cast<int64_t>(i) * ld] += c;
          }
        double norm = menv->k.nrm2(m, y, 1);
        if (norm <= 1e-12 * norm0[i - o0] || norm == 0.0) continue;
        double *q = d->v + static_cast<int64_t>(k) * m;
        for (int32_t t = 0; t < m; ++t) q[t] = y[t] / norm;
        d->r[k + static_cast<int64_t>(i) * ld] = norm;
        ++k;
      }
    }
  }
  d->k = k;
  return 0;
}

// T := lower Cholesky factor of I + R·S·Rᵀ (k × k); 4 for a non-positive
// pivot, 1 when a dense kernel ran short of space. S couples each vector
// with itself (a column scale or a weight) or a pair of neighbours (the
// block [0 1; 1 0]), so R·S is formed column by column in S's storage (S is
// filled anew at every factorization) and T by one matrix product.
int32_t couplingfactor(ipfact *f) {
  ipfac_densepart *d = &f->dense;
  mathenvt *menv = f->mathenv;
  const int32_t k = d->k, g = d->g, ld = d->cap;
  if (k == 0) return 0;
  // Column i of S has its entries in rows i − 1, i and i + 1; they are read
  // before column i of R·S is written over them.
  for (int32_t i = 0; i < g; ++i) {
    double *c = d->s + static_cast<int64_t>(i) * ld;
    const double below = i > 0 ? c[i - 1] : 0.0, diag = c[i], above = i + 1 < g ? c[i + 1] : 0.0;
    const double *ri = d->r + static_cast<int64_t>(i) * ld;
    for (int32_t l = 0; l < k; ++l) {
      double v = diag * ri[l];
      if (below != 0.0) v += below * ri[l - ld];
      if (above != 0.0) v += above * ri[l + ld];
      c[l] = v;
    }
  }
  for (int32_t b = 0; b < k; ++b)
    for (int32_t a = 0; a < k; ++a) d->t[a + static_cast<int64_t>(b) * ld] = a == b ? 1.0 : 0.0;
  int32_t status;
  mathenv_statusinit(menv, 0, &status);
  menv->k.pgemm(menv, f->cotton, f->numthreads, MATHENV_COLMAJOR, MATHENV_NOTRANS, MATHENV_TRANS, k,
                k, g, 1.0, d->s, ld, d->r, ld, 1.0, d->t, ld, &status);
  if (mathenv_statusget(menv, &status) != 0) return 1;
  menv->k.ppotrf(menv, f->cotton, f->numthreads, MATHENV_LOWER, k, d->t, ld, &status);
  const int32_t st = mathenv_statusget(menv, &status);
  if (st == MATHENV_ERR_SPACE) return 1;
  return st == 0 ? 0 : 4;
}

}  // namespace

int32_t ipfac_densefactor(ipfact *f, const double *colscale, const spm32t *xcolmat,
                          const double *xcolweight, const spm32t *gcolmat1,
                          const spm32t *gcolmat2, const spmatt *Acol) {
  ipfac_densepart *d = &f->dense;
  d->g = d->k = 0;
  int32_t g = f->m >= 1 ? densecount(f) : 0;
  if (g == 0) return 0;
  systimert t30;
  ipfac_phasebegin(f, &t30);
  int32_t result = reserve(f, g);
  if (result == 0) {
    d->g = g;
    fillvectors(f, colscale, xcolmat, xcolweight, gcolmat1, gcolmat2, Acol);
    result = orthonormalize(f);
  }
  if (result == 0) result = couplingfactor(f);
  if (result != 0) d->g = d->k = 0;
  f->counts[13] = g;
  ipfac_phaseend(f, 30, &t30, 2);
  return result;
}
