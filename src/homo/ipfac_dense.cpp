// Dense columns of the normal matrix. The set-up keeps the dense A columns,
// the dense low-rank columns and the dense column pairs out of the sparse
// Cholesky factor L; after L·Lᵀ = M_s is factored the kernel adds them back:
//
//   M = M_s + V·S·Vᵀ = L·(I + Y·S·Yᵀ)·Lᵀ,  Y = L⁻¹·V ≈ Q·R (Q orthonormal),
//   I + Y·S·Yᵀ = (I + Q·(T − I)·Qᵀ)·(I + Q·(T − I)ᵀ·Qᵀ),  T·Tᵀ = I + R·S·Rᵀ,
//
// V holding the G dense vectors (A columns scaled by nothing, images A·w and
// A·p, A·q) in factor order and S their coupling (d_j, the signed weight w_k,
// or the block [0 1; 1 0] of a pair). So M = L̂·L̂ᵀ with
// L̂ = L·(I + Q·(T − I)·Qᵀ), whose halves the solves apply.
//
// Y is sparse: column i has the rows that the forward solve reaches from
// the rows of v_i, found once by a symbolic solve, and is formed by a
// sparse forward solve on that pattern. C = YᵀY comes from Y's rows through
// the product set-up (dense blocks where rows share trailing ranks). R and
// the basis B come from a Cholesky factorization of C with diagonal
// pivoting on the relative residual: a vector whose residual falls below
// the tolerance depends on the basis found before it and adds no column to
// Q, which stays implicit as Q = Y_B·R_B⁻¹. The work per factorization is
// thus the sparse solves, Σ over rows of (count in Y)² for C, and O(G³)
// for the small factorizations, instead of O(m·G²) for a dense Q.
//
// When S is a positive diagonal (dense A columns with their scales,
// low-rank columns with positive weights), the factor comes instead from
// the eigenvalues of S^½·C·S^½: no vector is dropped, and a near-dependent
// one only gives a small eigenvalue, whose weight stays bounded.
//
// Both work from C, whose small eigenvalues sink below its rounding when
// the scales spread far (the end of an interior-point run). A check of the
// factors against I + Y·S·Yᵀ, applied exactly through Y's sparse columns,
// on one vector then sends the factorization to Gram-Schmidt of a dense
// copy of Y, with Q explicit, at the old cost of O(m·G²).
//
// Result: 0, 1 out of space, 4 when I + R·S·Rᵀ is not positive definite,
// or the code of a failed solve.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/sort.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacblkschur.h"
#include "homo/ipfacnextgen2.h"
#include "homo/ipfacnumeric.h"
#include "homo/ipfacsetup.h"
#include "math/mathenv.h"
#include "math/mathenv_kernels.h"
#include "math/spaat.h"
#include "math/spchol/spchol.h"

namespace {

// A residual of C's diagonal below this fraction of the vector's own
// squared norm makes the vector dependent on the basis.
constexpr double kDependent = 1e-13;
// Backward error of the factors from C above which the dense route is
// taken. The solves' refinement contracts with any error below 1, but the
// steps of the interior-point method lose accuracy long before: the bound
// keeps its iterations those of exact factors.
constexpr double kAccurate = 1e-10;
// Factor by which the dense route's work must exceed that of the routes
// from YᵀY (Σ over Y's rows of their counts squared, and g³) for these to
// be taken.
constexpr double kCheaper = 4.0;
// Up to this many vectors the dense route, the most accurate, costs little
// and is always taken.
constexpr int32_t kFew = 16;

// Dense vector v (set-up order): an A column, the image of a low-rank
// column, or one half of a pair.
struct densevec {
  int32_t kind;  // 0 A column, 1 low-rank column, 2 first half, 3 second half
  int32_t index;
};

int32_t densecount(const ipfact *f) {
  int32_t g = 0;
  for (int32_t j = 0; j < f->n; ++j) g += f->adense[j] != 0;
  for (int32_t k = 0; k < f->ngroup1; ++k) g += f->wdense[k] != 0;
  for (int32_t p = 0; p < f->ngroup2; ++p) g += 2 * (f->pdense[p] != 0);
  return g;
}

// The dense vectors in set-up order (g entries).
void listvectors(const ipfact *f, densevec *out)
{
  static_assert(sizeof(densevec) == 2 * sizeof(int32_t));
  int32_t g = 0;
  for (int32_t j = 0; j < f->n; ++j)
    if (f->adense[j] != 0) out[g++] = {0, j};
  for (int32_t k = 0; k < f->ngroup1; ++k)
    if (f->wdense[k] != 0) out[g++] = {1, k};
  for (int32_t p = 0; p < f->ngroup2; ++p)
    if (f->pdense[p] != 0) {
      out[g++] = {2, p};
      out[g++] = {3, p};
    }
}

// Calls add(position, value) for every entry of vector v: an A column's
// entries, or Σ coef·A(:, col) over a column set (positions may repeat).
template <typename Add>
void visit(const ipfact *f, densevec v, const spm32t *W, const spm32t *P, const spm32t *Q,
           const spmatt *A, Add add)
{
  auto column = [&](int32_t c, double x) {
    for (int64_t e = A->begin[c]; e < A->end[c]; ++e) add(f->invperm[A->index[e]], x * A->value[e]);
  };
  if (v.kind == 0) {
    column(v.index, 1.0);
    return;
  }
  const spm32t *set = v.kind == 1 ? W : v.kind == 2 ? P : Q;
  for (int64_t q = set->colstart[v.index]; q < set->colstart[v.index] + set->colnnz[v.index]; ++q)
    column(set->rowidx[q], set->values ? set->values[q] : 1.0);
}

template <typename T>
T *alloc(ipfact *f, int64_t count, bool *ok)
{
  T *p = SYSENV_ALLOC(f->env, count + 1, T);
  if (!p) *ok = false;
  return p;
}

// Scratch of the pattern: V by rows.
struct vpattern {
  ipfact *f;
  int32_t *cnt = nullptr, *idx = nullptr, *mark = nullptr, *list = nullptr;
  int64_t *start = nullptr;
  explicit vpattern(ipfact *fac) : f(fac) {}
  ~vpattern()
  {
    for (int32_t **p : {&cnt, &idx, &mark, &list}) SYSENV_FREE(f->env, *p);
    SYSENV_FREE(f->env, start);
  }
};

// The distinct positions of vector v into list; mark[p] holds the last
// vector that listed p.
int32_t positions(ipfact *f, densevec v, int32_t stamp, const spm32t *W, const spm32t *P,
                  const spm32t *Q, const spmatt *A, int32_t *mark, int32_t *list)
{
  int32_t c = 0;
  visit(f, v, W, P, Q, A, [&](int32_t p, double) {
    if (mark[p] == stamp) return;
    mark[p] = stamp;
    list[c++] = p;
  });
  return c;
}

int32_t blocksize(const ipfact *f, int32_t g)
{
  if (f->numthreads < 2) return 64;
  int32_t t = std::max(cotton_getnumthreads(f->cotton), 1);
  int32_t b = g / (2 * t) / 64 * 64;
  return std::min(std::max(b, 64), 256);
}

// Pattern of Y = L⁻¹V by ranks and by rows, the vectors ranked by ascending
// count in Y, and the product set-up of YᵀY. 0, 1 out of space, or the
// code of a failed symbolic solve.
int32_t makepattern(ipfact *f, const spm32t *W, const spm32t *P, const spm32t *Q, const spmatt *A)
{
  ipfac_densepart *d = &f->dense;
  const densevec *vecs = reinterpret_cast<const densevec *>(d->vecs);
  sysenvt *env = f->env;
  const int32_t m = f->m, g = d->g;
  bool ok = true;
  vpattern v(f);
  v.cnt = SYSENV_CALLOC(env, m + 1, int32_t);
  v.mark = alloc<int32_t>(f, m, &ok);
  v.list = alloc<int32_t>(f, m, &ok);
  v.start = alloc<int64_t>(f, m, &ok);
  if (!ok || !v.cnt) return 1;
  std::fill(v.mark, v.mark + m, -1);
  for (int32_t i = 0; i < g; ++i) {
    int32_t c = positions(f, vecs[i], i, W, P, Q, A, v.mark, v.list);
    for (int32_t t = 0; t < c; ++t) ++v.cnt[v.list[t]];
  }
  int64_t nv = 0;
  for (int32_t p = 0; p < m; ++p) {
    v.start[p] = nv;
    nv += v.cnt[p];
  }
  v.idx = alloc<int32_t>(f, nv, &ok);
  if (!ok) return 1;
  std::fill(v.cnt, v.cnt + m, 0);
  std::fill(v.mark, v.mark + m, -1);
  for (int32_t i = 0; i < g; ++i) {
    int32_t c = positions(f, vecs[i], i, W, P, Q, A, v.mark, v.list);
    for (int32_t t = 0; t < c; ++t) v.idx[v.start[v.list[t]] + v.cnt[v.list[t]]++] = i;
  }
  d->rcnt = SYSENV_CALLOC(env, m + 1, int32_t);
  d->ccnt = SYSENV_CALLOC(env, g + 1, int32_t);
  d->rstart = SYSENV_CALLOC(env, m + 1, int64_t);
  d->cstart = SYSENV_CALLOC(env, g + 1, int64_t);
  if (!d->rcnt || !d->ccnt || !d->rstart || !d->cstart) return 1;
  bigint work;
  bigint_zero(&work);
  int32_t r = ipfac_srcode(env, spchol_symbolicsolve(f->chol, 0, g, v.cnt, v.start, v.idx, d->rcnt,
                                                     d->ccnt, nullptr, nullptr, &work));
  if (r != 0) return r;
  int64_t nnz = 0;
  for (int32_t p = 0; p < m; ++p) nnz += d->rcnt[p];
  d->nnz = nnz;
  // Ranks by ascending count in Y, so that rows end in staircases.
  int32_t *key = alloc<int32_t>(f, g, &ok), *sortwork = alloc<int32_t>(f, g, &ok);
  int32_t *rankof = alloc<int32_t>(f, g, &ok);
  d->rranks = alloc<int32_t>(f, nnz, &ok);
  d->crows = alloc<int32_t>(f, nnz, &ok);
  d->slot = alloc<int64_t>(f, nnz, &ok);
  d->rval = alloc<double>(f, nnz, &ok);
  d->cval = alloc<double>(f, nnz, &ok);
  if (ok) {
    for (int32_t i = 0; i < g; ++i) {
      d->vecof[i] = i;
      key[i] = d->ccnt[i];
    }
    sort_intkeys(env, g, key, d->vecof, 0, g + 1, sortwork);
    for (int32_t i = 0; i < g; ++i) rankof[d->vecof[i]] = i;
    for (int64_t e = 0; e < nv; ++e) v.idx[e] = rankof[v.idx[e]];
    r = ipfac_srcode(env, spchol_symbolicsolve(f->chol, 0, g, v.cnt, v.start, v.idx, d->rcnt,
                                               d->ccnt, d->rstart, d->rranks, &work));
  }
  for (int32_t **p : {&key, &sortwork, &rankof}) SYSENV_FREE(env, *p);
  if (!ok) return 1;
  if (r != 0) return r;
  // By ranks (rows ascending), and back (ranks ascending).
  ipfacsetup_transposepattern(g, m, d->rcnt, d->rstart, d->rranks, nullptr, d->ccnt, d->cstart,
                              d->crows);
  ipfacsetup_transposepattern(m, g, d->ccnt, d->cstart, d->crows, nullptr, d->rcnt, d->rstart,
                              d->rranks);
  // Slot by rows of each entry by ranks: ranks visited in ascending order
  // meet every row's list in order.
  int32_t *cursor = SYSENV_CALLOC(env, m + 1, int32_t);
  if (!cursor) return 1;
  for (int32_t i = 0; i < g; ++i)
    for (int64_t e = d->cstart[i]; e < d->cstart[i] + d->ccnt[i]; ++e) {
      int32_t p = d->crows[e];
      SYSENV_ASSERT(env, d->rranks[d->rstart[p] + cursor[p]] == i);
      d->slot[e] = d->rstart[p] + cursor[p]++;
    }
  SYSENV_FREE(env, cursor);
  // The routes from YᵀY are taken when the dense route costs clearly more.
  double sparsework = static_cast<double>(g) * g * g, densework = 2.0 * m * g * g;
  for (int32_t p = 0; p < m; ++p) sparsework += static_cast<double>(d->rcnt[p]) * d->rcnt[p];
  d->sparse = g > kFew && densework > kCheaper * sparsework ? 1 : 0;
  // Column blocks of C and the product set-up over Y's rows.
  int32_t b = blocksize(f, g), nb = (g + b - 1) / b;
  d->bsize = alloc<int32_t>(f, nb, &ok);
  d->bremain = alloc<int32_t>(f, nb, &ok);
  d->bstart = alloc<int64_t>(f, nb, &ok);
  d->ident = alloc<int32_t>(f, g, &ok);
  if (!ok) return 1;
  d->nblocks = nb;
  for (int32_t k = 0; k < nb; ++k) {
    d->bstart[k] = static_cast<int64_t>(k) * b;
    d->bsize[k] = std::min(b, g - k * b);
    d->bremain[k] = g - k * b;
  }
  std::iota(d->ident, d->ident + g, 0);
  d->prod = spaat_create(env, f->mathenv, f->buf, f->buf2, 1, std::max(f->numthreads, 1), g, m,
                         d->rcnt, d->rstart, d->rranks, 0, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nb,
                         d->bsize, d->bremain, nullptr, nullptr);
  return d->prod ? 0 : 1;
}

// The small arrays of g vectors and the pattern; 0 or the failure.
int32_t prepare(ipfact *f, int32_t g, const spm32t *W, const spm32t *P, const spm32t *Q,
                const spmatt *A)
{
  ipfac_densepart *d = &f->dense;
  if (d->made && d->g == g) return 0;
  ipfac_freedensepart(f);
  d->g = g;
  bool ok = true;
  const int64_t gg = static_cast<int64_t>(g) * g;
  d->sdiag = alloc<double>(f, g, &ok);
  d->partner = alloc<int32_t>(f, g, &ok);
  d->vecof = alloc<int32_t>(f, g, &ok);
  d->basis = alloc<int32_t>(f, g, &ok);
  d->vecs = alloc<int32_t>(f, 2 * static_cast<int64_t>(g), &ok);
  d->work = alloc<double>(f, 3 * static_cast<int64_t>(g), &ok);
  for (double **p : {&d->c, &d->r, &d->rb, &d->t}) *p = alloc<double>(f, gg, &ok);
  int32_t result = ok ? 0 : 1;
  if (result == 0) {
    listvectors(f, reinterpret_cast<densevec *>(d->vecs));
    result = makepattern(f, W, P, Q, A);
  }
  if (result != 0) {
    ipfac_freedensepart(f);
    return result;
  }
  d->made = 1;
  return 0;
}

// Coupling S by ranks for the current scaling.
void coupling(ipfact *f, const double *colscale, const double *weight)
{
  ipfac_densepart *d = &f->dense;
  const int32_t g = d->g;
  int32_t *scratch = d->basis;  // set-up order -> rank, rebuilt by the pivoting
  const densevec *vecs = reinterpret_cast<const densevec *>(d->vecs);
  for (int32_t i = 0; i < g; ++i) scratch[d->vecof[i]] = i;
  for (int32_t i = 0; i < g; ++i) {
    densevec v = vecs[d->vecof[i]];
    d->sdiag[i] = v.kind == 0 ? colscale[v.index] : v.kind == 1 ? weight[v.index] : 0.0;
    d->partner[i] = -1;
    if (v.kind == 2) d->partner[i] = scratch[d->vecof[i] + 1];
    if (v.kind == 3) d->partner[i] = scratch[d->vecof[i] - 1];
  }
}

// Column i of Y (dense row i of the border): the sparse forward solve of
// v_i on its pattern.
struct solvectx {
  ipfact *f;
  const spm32t *W, *P, *Q;
  const spmatt *A;
  int32_t *failed;
};

void ipfac_bordersolve(int32_t i, void *user)
{
  solvectx *ctx = static_cast<solvectx *>(user);
  ipfact *f = ctx->f;
  ipfac_densepart *d = &f->dense;
  const int32_t u = d->ccnt[i];
  const int32_t *rows = d->crows + d->cstart[i];
  double *y = d->cval + d->cstart[i];
  if (u == 0) return;
  int32_t failed = 0;
  double *x = IPFAC_SCRATCH(f, f->m, double, &failed);
  if (failed) {
    ctx->failed[i] = SPCHOL_ERR_SPACE;
    return;
  }
  for (int32_t q = 0; q < u; ++q) x[rows[q]] = 0.0;
  visit(f, reinterpret_cast<const densevec *>(d->vecs)[d->vecof[i]], ctx->W, ctx->P, ctx->Q, ctx->A,
        [&](int32_t p, double a) { x[p] += a; });
  int32_t s = spchol_solvelsparse(f->chol, u, rows, x);
  if (s != 0) ctx->failed[i] = s;
  for (int32_t q = 0; q < u; ++q) {
    y[q] = x[rows[q]];
    d->rval[d->slot[d->cstart[i] + q]] = y[q];
  }
  IPFAC_SCRATCHFREE(f, x);
}

// Y = L⁻¹V, by ranks and by rows. 0, 1 or the code of a failed solve.
int32_t formy(ipfact *f, const spm32t *W, const spm32t *P, const spm32t *Q, const spmatt *A)
{
  ipfac_densepart *d = &f->dense;
  const int32_t g = d->g;
  int32_t *failed = SYSENV_CALLOC(f->env, g + 1, int32_t);
  int32_t result = failed ? 0 : 1;
  if (result == 0) {
    solvectx ctx{f, W, P, Q, A, failed};
    if (cotton_for32(f->cotton, f->numthreads >= 2 ? 1 : 0, 0, g, 1, ipfac_bordersolve, &ctx) != 0)
      result = 1;
    for (int32_t i = 0; i < g && result == 0; ++i)
      if (failed[i] != 0) result = ipfac_srcode(f->env, failed[i]);
  }
  SYSENV_FREE(f->env, failed);
  return result;
}

// C = YᵀY (lower triangle) through the product set-up.
int32_t formc(ipfact *f)
{
  ipfac_densepart *d = &f->dense;
  const int32_t g = d->g;
  std::fill(d->c, d->c + static_cast<int64_t>(g) * g, 0.0);
  ipfacnextgen2_prodctx ctx{f,        f->env,    f->mathenv, g,   d->bremain,
                            d->bsize, d->bstart, d->ident,   d->c};
  int32_t r = spaat_evaluate(d->prod, f->cotton, std::max(f->numthreads, 1), 0, nullptr, d->rcnt,
                             d->rstart, d->rranks, d->rval, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, &ctx, ipfac_densecb_a,
                             ipfac_densecb_b, reinterpret_cast<const void *>(&ipfac_densecb_c));
  return r == 0 ? 0 : 1;
}

}  // namespace

int32_t ipfac_loadborder(ipfact *f, const spm32t *xcolmat, const spmatt *Acol)
{
  return formy(f, xcolmat, nullptr, nullptr, Acol);
}

// C ≈ RᵀR by a Cholesky factorization with diagonal pivoting: each step takes
// the vector of largest residual relative to its own squared norm and stops
// when none is above kDependent. c is g × g, lower triangle column-major
// (overwritten); r receives R (k × g, leading dimension g, columns by rank),
// rb R on the basis (k × k upper, leading dimension g), basis the basis
// ranks in pivot order, work 2·g doubles. Returns k.
int32_t ipfac_densepivot(mathenvt *menv, int32_t g, double *c, double *r, double *rb,
                         int32_t *basis, double *work)
{
  double *resid = work, *norm2 = work + g;
  for (int32_t i = 0; i < g; ++i) resid[i] = norm2[i] = c[i + static_cast<int64_t>(i) * g];
  auto entry = [&](int32_t a, int32_t b) {
    return a >= b ? c[a + static_cast<int64_t>(b) * g] : c[b + static_cast<int64_t>(a) * g];
  };
  std::fill(r, r + static_cast<int64_t>(g) * g, 0.0);
  // Ranks not yet in the basis are basis[k .. g-1].
  std::iota(basis, basis + g, 0);
  int32_t k = 0;
  for (; k < g; ++k) {
    int32_t best = -1;
    double ratio = kDependent;
    for (int32_t t = k; t < g; ++t) {
      int32_t i = basis[t];
      if (norm2[i] > 0.0 && resid[i] > ratio * norm2[i]) {
        ratio = resid[i] / norm2[i];
        best = t;
      }
    }
    if (best < 0) break;
    std::swap(basis[k], basis[best]);
    const int32_t p = basis[k];
    const double piv = std::sqrt(resid[p]);
    // Row k of R over the remaining ranks: (C[p, i] − Σ_l R[l, p]·R[l, i]) / piv.
    for (int32_t t = k + 1; t < g; ++t) {
      int32_t i = basis[t];
      double s = entry(p, i);
      const double *ri = r + static_cast<int64_t>(i) * g, *rp = r + static_cast<int64_t>(p) * g;
      s -= menv->k.dot(k, rp, 1, ri, 1);
      r[k + static_cast<int64_t>(i) * g] = s / piv;
      resid[i] -= (s / piv) * (s / piv);
    }
    r[k + static_cast<int64_t>(p) * g] = piv;
    resid[p] = 0.0;
  }
  for (int32_t b = 0; b < k; ++b)
    for (int32_t a = 0; a < k; ++a)
      rb[a + static_cast<int64_t>(b) * g] =
          a <= b ? r[a + static_cast<int64_t>(basis[b]) * g] : 0.0;
  return k;
}

namespace {

// T := lower Cholesky factor of I + R·S·Rᵀ (k × k), S given by its
// diagonal and the column coupled to each by 1 (or -1), in R's column
// order; 4 for a non-positive pivot, 1 when a dense kernel ran short of
// space. R·S is formed in c.
int32_t couplingfactor(ipfact *f, const double *sdiag, const int32_t *partner)
{
  ipfac_densepart *d = &f->dense;
  mathenvt *menv = f->mathenv;
  const int32_t k = d->k, g = d->g, ld = g;
  if (k == 0) return 0;
  for (int32_t i = 0; i < g; ++i) {
    double *out = d->c + static_cast<int64_t>(i) * ld;
    const double *ri = d->r + static_cast<int64_t>(i) * ld;
    const int32_t q = partner[i];
    const double *rq = q >= 0 ? d->r + static_cast<int64_t>(q) * ld : nullptr;
    for (int32_t l = 0; l < k; ++l) out[l] = sdiag[i] * ri[l] + (rq ? rq[l] : 0.0);
  }
  for (int32_t b = 0; b < k; ++b)
    for (int32_t a = 0; a < k; ++a) d->t[a + static_cast<int64_t>(b) * ld] = a == b ? 1.0 : 0.0;
  int32_t status;
  mathenv_statusinit(menv, 0, &status);
  menv->k.pgemm(menv, f->cotton, f->numthreads, MATHENV_COLMAJOR, MATHENV_NOTRANS, MATHENV_TRANS, k,
                k, g, 1.0, d->c, ld, d->r, ld, 1.0, d->t, ld, &status);
  if (mathenv_statusget(menv, &status) != 0) return 1;
  menv->k.ppotrf(menv, f->cotton, f->numthreads, MATHENV_LOWER, k, d->t, ld, &status);
  const int32_t st = mathenv_statusget(menv, &status);
  if (st == MATHENV_ERR_SPACE) return 1;
  return st == 0 ? 0 : 4;
}

}  // namespace

namespace {

// Columns i0 … i0 + w − 1 of Y (at y, dense) lose, twice over, their parts
// along the columns q0 … q0 + count − 1 of Q, by matrix products; the
// coefficients add to R. Result: 0, or 1 when a dense kernel failed.
int32_t project(ipfact *f, double *y, int32_t i0, int32_t w, int32_t q0, int32_t count)
{
  ipfac_densepart *d = &f->dense;
  mathenvt *menv = f->mathenv;
  const int32_t m = f->m, ld = d->g;
  const double *Q = d->q + static_cast<int64_t>(q0) * m;
  double *c = d->t;  // count × w, leading dimension ld
  for (int32_t pass = 0; pass < 2 && count > 0; ++pass) {
    int32_t status;
    mathenv_statusinit(menv, 0, &status);
    menv->k.pgemm(menv, f->cotton, f->numthreads, MATHENV_COLMAJOR, MATHENV_TRANS, MATHENV_NOTRANS,
                  count, w, m, 1.0, Q, m, y, m, 0.0, c, ld, &status);
    menv->k.pgemm(menv, f->cotton, f->numthreads, MATHENV_COLMAJOR, MATHENV_NOTRANS,
                  MATHENV_NOTRANS, m, w, count, -1.0, Q, m, c, ld, 1.0, y, m, &status);
    if (mathenv_statusget(menv, &status) != 0) return 1;
    for (int32_t t = 0; t < w; ++t)
      for (int32_t l = 0; l < count; ++l)
        d->r[q0 + l + static_cast<int64_t>(i0 + t) * ld] += c[l + static_cast<int64_t>(t) * ld];
  }
  return 0;
}

// Route 2: Y copied dense, then Q·R by Gram-Schmidt with one
// reorthogonalization, in two levels of column blocks: a block is projected
// against the columns of Q found before it by matrix products, and only
// inside the smallest blocks are columns taken one by one. Columns that
// depend on the earlier ones add no column to Q. Result: 0 or 1.
int32_t gramschmidt(ipfact *f, const spm32t *W, const spm32t *P, const spm32t *Q, const spmatt *A)
{
  constexpr int32_t kOuter = 256, kInner = 32;
  ipfac_densepart *d = &f->dense;
  mathenvt *menv = f->mathenv;
  const int32_t m = f->m, g = d->g, ld = g;
  if (!d->q) d->q = SYSENV_ALLOC(f->env, static_cast<int64_t>(m) * g, double);
  if (!d->q) return 1;
  // Columns (and R's) in set-up order, so that of dependent vectors the
  // later ones are dropped. After the routes from YᵀY each column is a copy
  // of Y's; otherwise V's, solved with the whole factor.
  const densevec *vecs = reinterpret_cast<const densevec *>(d->vecs);
  for (int32_t r = 0; r < g; ++r) d->basis[d->vecof[r]] = r;
  for (int32_t i = 0; i < g; ++i) {
    double *y = d->q + static_cast<int64_t>(i) * m;
    std::fill(y, y + m, 0.0);
    if (d->sparse) {
      const int32_t r = d->basis[i];
      for (int64_t e = d->cstart[r]; e < d->cstart[r] + d->ccnt[r]; ++e)
        y[d->crows[e]] = d->cval[e];
      continue;
    }
    visit(f, vecs[i], W, P, Q, A, [&](int32_t p, double a) { y[p] += a; });
    int32_t r = ipfac_srcode(f->env, spchol_solvel(f->chol, f->cotton, f->numthreads, y));
    if (r != 0) return r;
  }

  std::fill(d->r, d->r + static_cast<int64_t>(g) * g, 0.0);
  double *norm0 = d->work;
  int32_t k = 0;
  for (int32_t o0 = 0; o0 < g; o0 += kOuter) {
    const int32_t o1 = std::min(g, o0 + kOuter);
    for (int32_t i = o0; i < o1; ++i)
      norm0[i - o0] = menv->k.nrm2(m, d->q + static_cast<int64_t>(i) * m, 1);
    if (project(f, d->q + static_cast<int64_t>(o0) * m, o0, o1 - o0, 0, k)) return 1;
    const int32_t k0 = k;
    for (int32_t b0 = o0; b0 < o1; b0 += kInner) {
      const int32_t b1 = std::min(o1, b0 + kInner);
      if (project(f, d->q + static_cast<int64_t>(b0) * m, b0, b1 - b0, k0, k - k0)) return 1;
      const int32_t kb = k;
      for (int32_t i = b0; i < b1; ++i) {
        double *y = d->q + static_cast<int64_t>(i) * m;
        for (int32_t pass = 0; pass < 2; ++pass)
          for (int32_t l = kb; l < k; ++l) {
            const double *q = d->q + static_cast<int64_t>(l) * m;
            double c = menv->k.dot(m, q, 1, y, 1);
            menv->k.axpy(m, -c, q, 1, y, 1);
            d->r[l + static_cast<int64_t>(i) * ld] += c;
          }
        double norm = menv->k.nrm2(m, y, 1);
        if (norm <= 1e-12 * norm0[i - o0] || norm == 0.0) continue;
        double *q = d->q + static_cast<int64_t>(k) * m;
        for (int32_t t = 0; t < m; ++t) q[t] = y[t] / norm;
        d->r[k + static_cast<int64_t>(i) * ld] = norm;
        ++k;
      }
    }
  }
  d->k = k;
  return 0;
}

// x += Q·(T⁻¹·Qᵀx − Qᵀx) (transposed: T⁻ᵀ) with the dense Q of route 2.
void densequalf(ipfact *f, double *x, bool transposed)
{
  const ipfac_densepart &d = f->dense;
  const int32_t k = d.k, m = f->m, ld = d.g;
  mathenvt *menv = f->mathenv;
  double *a = d.work, *b = d.work + ld;
  menv->k.gemv(menv, MATHENV_COLMAJOR, MATHENV_TRANS, m, k, 1.0, d.q, m, x, 1, 0.0, a, 1);
  std::memcpy(b, a, sizeof(double) * static_cast<size_t>(k));
  menv->k.trsv(menv, MATHENV_COLMAJOR, MATHENV_LOWER, transposed ? MATHENV_TRANS : MATHENV_NOTRANS,
               MATHENV_NONUNIT, k, d.t, ld, b, 1);
  for (int32_t l = 0; l < k; ++l) b[l] -= a[l];
  menv->k.gemv(menv, MATHENV_COLMAJOR, MATHENV_NOTRANS, m, k, 1.0, d.q, m, b, 1, 1.0, x, 1);
}

}  // namespace

void ipfac_freedensepart(ipfact *f)
{
  ipfac_densepart *d = &f->dense;
  sysenvt *env = f->env;
  for (double **p : {&d->q, &d->sdiag, &d->c, &d->r, &d->rb, &d->t, &d->work, &d->cval, &d->rval})
    SYSENV_FREE(env, *p);
  for (int32_t **p : {&d->vecs, &d->partner, &d->vecof, &d->basis, &d->ccnt, &d->crows, &d->rcnt,
                      &d->rranks, &d->bsize, &d->bremain, &d->ident})
    SYSENV_FREE(env, *p);
  for (int64_t **p : {&d->cstart, &d->slot, &d->rstart, &d->bstart}) SYSENV_FREE(env, *p);
  spaat_free(&d->prod);
  *d = ipfac_densepart{};
}

namespace {

// x += Ŷ·E·diag(h)·Eᵀ·Ŷᵀx (route 1, both halves).
void eigenhalf(ipfact *f, double *x)
{
  ipfac_densepart &d = f->dense;
  const int32_t g = d.g;
  mathenvt *menv = f->mathenv;
  const double *root = d.rb, *h = d.rb + g;
  double *a = d.work, *b = d.work + g;
  for (int32_t i = 0; i < g; ++i) {
    const int32_t *rows = d.crows + d.cstart[i];
    const double *y = d.cval + d.cstart[i];
    double s = 0.0;
    for (int32_t q = 0; q < d.ccnt[i]; ++q) s += y[q] * x[rows[q]];
    a[i] = root[i] * s;
  }
  menv->k.gemv(menv, MATHENV_COLMAJOR, MATHENV_TRANS, g, g, 1.0, d.r, g, a, 1, 0.0, b, 1);
  for (int32_t i = 0; i < g; ++i) b[i] *= h[i];
  menv->k.gemv(menv, MATHENV_COLMAJOR, MATHENV_NOTRANS, g, g, 1.0, d.r, g, b, 1, 0.0, a, 1);
  for (int32_t i = 0; i < g; ++i) {
    const int32_t *rows = d.crows + d.cstart[i];
    const double *y = d.cval + d.cstart[i];
    const double c = root[i] * a[i];
    for (int32_t q = 0; q < d.ccnt[i]; ++q) x[rows[q]] += c * y[q];
  }
}

// Route 1 when S is a positive diagonal: the eigenvalues of ŶᵀŶ. 0, 1 out
// of space, -1 when the route does not apply or the eigenvalue kernel
// failed (route 0 then follows from C, which is kept).
int32_t eigenroute(ipfact *f)
{
  ipfac_densepart *d = &f->dense;
  mathenvt *menv = f->mathenv;
  const int32_t g = d->g;
  for (int32_t i = 0; i < g; ++i)
    if (d->partner[i] >= 0 || !(d->sdiag[i] > 0.0) || !std::isfinite(d->sdiag[i])) return -1;
  double *root = d->rb, *h = d->rb + g, *lambda = d->work;
  for (int32_t i = 0; i < g; ++i) root[i] = std::sqrt(d->sdiag[i]);
  // Ĉ = S^½·C·S^½ (lower) into t, E into r.
  for (int32_t j = 0; j < g; ++j)
    for (int32_t i = j; i < g; ++i) {
      const int64_t at = i + static_cast<int64_t>(j) * g;
      d->t[at] = root[i] * root[j] * d->c[at];
    }
  int32_t status;
  mathenv_statusinit(menv, 0, &status);
  menv->k.syevd(menv, MATHENV_LOWER, d->t, d->r, lambda, g, &status);
  const int32_t st = mathenv_statusget(menv, &status);
  if (st == MATHENV_ERR_SPACE) return 1;
  if (st != 0) return -1;
  for (int32_t i = 0; i < g; ++i) {
    const double sigma = std::sqrt(1.0 + std::max(lambda[i], 0.0));
    h[i] = -1.0 / (sigma * (1.0 + sigma));
  }
  d->route = 1;
  d->k = g;
  return 0;
}

}  // namespace

void ipfac_densehalf(ipfact *f, double *x, bool transposed)
{
  ipfac_densepart &d = f->dense;
  const int32_t k = d.k, ld = d.g;
  if (k <= 0) return;
  if (d.route == 1) {
    eigenhalf(f, x);
    return;
  }
  if (d.route == 2) {
    densequalf(f, x, transposed);
    return;
  }
  mathenvt *menv = f->mathenv;
  double *a = d.work, *b = d.work + ld;
  // a = Qᵀx = R_B⁻ᵀ·Y_Bᵀx.
  for (int32_t l = 0; l < k; ++l) {
    const int32_t i = d.basis[l];
    const int32_t *rows = d.crows + d.cstart[i];
    const double *y = d.cval + d.cstart[i];
    double s = 0.0;
    for (int32_t q = 0; q < d.ccnt[i]; ++q) s += y[q] * x[rows[q]];
    a[l] = s;
  }
  menv->k.trsv(menv, MATHENV_COLMAJOR, MATHENV_UPPER, MATHENV_TRANS, MATHENV_NONUNIT, k, d.rb, ld,
               a, 1);
  // b = (T⁻¹ − I)·a (transposed: T⁻ᵀ), then x += Y_B·R_B⁻¹·b.
  std::memcpy(b, a, sizeof(double) * static_cast<size_t>(k));
  menv->k.trsv(menv, MATHENV_COLMAJOR, MATHENV_LOWER, transposed ? MATHENV_TRANS : MATHENV_NOTRANS,
               MATHENV_NONUNIT, k, d.t, ld, b, 1);
  for (int32_t l = 0; l < k; ++l) b[l] -= a[l];
  menv->k.trsv(menv, MATHENV_COLMAJOR, MATHENV_UPPER, MATHENV_NOTRANS, MATHENV_NONUNIT, k, d.rb, ld,
               b, 1);
  for (int32_t l = 0; l < k; ++l) {
    const int32_t i = d.basis[l];
    const int32_t *rows = d.crows + d.cstart[i];
    const double *y = d.cval + d.cstart[i];
    for (int32_t q = 0; q < d.ccnt[i]; ++q) x[rows[q]] += b[l] * y[q];
  }
}

namespace {

// Largest error, relative to the largest entry of z, of B·Bᵀ·v = z against
// (I + Y·S·Yᵀ)·v with v = B⁻ᵀB⁻¹z, for one fixed z of entries 1 to 2; Y·S·Yᵀ
// is applied through Y's sparse columns, exactly up to rounding. 0 when the
// scratch is short (the check is then skipped).
double backwarderror(ipfact *f)
{
  ipfac_densepart *d = &f->dense;
  const int32_t m = f->m, g = d->g;
  int32_t failed = 0;
  double *z = IPFAC_SCRATCH(f, m, double, &failed);
  double *v = IPFAC_SCRATCH(f, m, double, &failed);
  double *a = IPFAC_SCRATCH(f, 2 * static_cast<int64_t>(g), double, &failed);
  double err = 0.0;
  if (!failed) {
    for (int32_t p = 0; p < m; ++p) v[p] = z[p] = 1.0 + static_cast<double>(p * 7919 % 13) / 13.0;
    ipfac_densehalf(f, v, false);
    ipfac_densehalf(f, v, true);
    for (int32_t i = 0; i < g; ++i) {
      double s = 0.0;
      for (int64_t e = d->cstart[i]; e < d->cstart[i] + d->ccnt[i]; ++e)
        s += d->cval[e] * v[d->crows[e]];
      a[i] = s;
    }
    for (int32_t i = 0; i < g; ++i)
      a[g + i] = d->sdiag[i] * a[i] + (d->partner[i] >= 0 ? a[d->partner[i]] : 0.0);
    for (int32_t i = 0; i < g; ++i)
      for (int64_t e = d->cstart[i]; e < d->cstart[i] + d->ccnt[i]; ++e)
        v[d->crows[e]] += a[g + i] * d->cval[e];
    for (int32_t p = 0; p < m; ++p) err = std::max(err, std::fabs(v[p] - z[p]) / 2.0);
    if (!std::isfinite(err)) err = HUGE_VAL;
  }
  for (double **p : {&a, &v, &z}) IPFAC_SCRATCHFREE(f, *p);
  return err;
}

}  // namespace

int32_t ipfac_densegramschmidt(ipfact *f, const spm32t *W, const spm32t *P, const spm32t *Q,
                               const spmatt *A)
{
  ipfac_densepart *d = &f->dense;
  if (d->g == 0 || !d->made) return 0;
  d->route = 2;
  int32_t result = gramschmidt(f, W, P, Q, A);
  // S in set-up order: the diagonal in rb's first column, the partners in
  // basis's place.
  double *sd = d->rb;
  int32_t *pt = d->basis;
  for (int32_t i = 0; i < d->g; ++i) sd[d->vecof[i]] = d->sdiag[i];
  for (int32_t i = 0; i < d->g; ++i)
    pt[d->vecof[i]] = d->partner[i] >= 0 ? d->vecof[d->partner[i]] : -1;
  if (result == 0) result = couplingfactor(f, sd, pt);
  return result;
}

int32_t ipfac_densefactor(ipfact *f, const double *colscale, const spm32t *xcolmat,
                          const double *xcolweight, const spm32t *gcolmat1,
                          const spm32t *gcolmat2, const spmatt *Acol) {
  ipfac_densepart *d = &f->dense;
  d->k = 0;
  int32_t g = f->m >= 1 ? densecount(f) : 0;
  if (g == 0) {
    if (d->made) ipfac_freedensepart(f);
    return 0;
  }
  systimert t30;
  ipfac_phasebegin(f, &t30);
  int32_t result = prepare(f, g, xcolmat, gcolmat1, gcolmat2, Acol);
  if (result == 0) coupling(f, colscale, xcolweight);
  d->route = 0;
  blkschur *rec = f->blkschur;
  bool bordered = false;
  if (rec && !rec->retired) {
    // The block-Schur record from the border solves and their Gram matrix.
    // A record that fails (K̃ not of the inertia of the coupling, a negative
    // member scale) or solves inaccurately leaves this factorization, and
    // all later ones (the scales only spread further), to the routes below.
    rec->active = 0;
    if (result == 0 && d->g == rec->ndense) {
      result = ipfac_loadborder(f, xcolmat, Acol);
      if (result == 0) result = formc(f);
      bordered = result == 0;
      if (result == 0 && ipfac_blkschur_factor(f, colscale, xcolweight) == 0 &&
          ipfac_blkschur_check(f) <= kAccurate) {
        f->counts[13] = g;
        ipfac_phaseend(f, 30, &t30, 2);
        return 0;
      }
      rec->active = 0;
      if (result == 0) rec->retired = 1;
    }
  }
  if (result == 0 && !d->sparse) {
    result = ipfac_densegramschmidt(f, xcolmat, gcolmat1, gcolmat2, Acol);
  } else if (result == 0 && !bordered) {
    result = formy(f, xcolmat, gcolmat1, gcolmat2, Acol);
    if (result == 0) result = formc(f);
  }
  if (result == 0 && d->route == 0) {
    result = eigenroute(f);
    if (result < 0) {
      d->k = ipfac_densepivot(f->mathenv, g, d->c, d->r, d->rb, d->basis, d->work);
      result = couplingfactor(f, d->sdiag, d->partner);
    }
  }
  if (d->route != 2 && (result == 0 || result == 4) &&
      (result == 4 || backwarderror(f) > kAccurate))
    result = ipfac_densegramschmidt(f, xcolmat, gcolmat1, gcolmat2, Acol);
  if (result != 0) d->k = 0;
  f->counts[13] = g;
  ipfac_phaseend(f, 30, &t30, 2);
  return result;
}
