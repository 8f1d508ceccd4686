// The block-Schur record: its layout from the set-up's dense flags, its
// numeric content and block-system factorization per factorization, and the
// stage that the solves run between the two halves of the sparse factor
// (see homo/ipfacblkschur.h for the system it eliminates).
#include "homo/ipfacblkschur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cpub/sysenv.h"
#include "homo/ipfac.h"
#include "math/mathenv.h"
#include "math/mathenv_kernels.h"

namespace {

template <typename T>
T *take(sysenvt *env, int64_t count, bool *ok)
{
  T *p = SYSENV_CALLOC(env, count + 1, T);
  if (!p) *ok = false;
  return p;
}

}  // namespace

void ipfac_blkschur_free(ipfact *f)
{
  blkschur *r = f->blkschur;
  if (!r) return;
  sysenvt *env = f->env;
  for (int32_t **p :
       {&r->blkkind, &r->blkcnt, &r->blkxcnt, &r->blkfirst, &r->blklead, &r->blkmemstart,
        &r->blkxstart, &r->xentcol, &r->blkmem, &r->xentcnt, &r->xentstart, &r->xentidx, &r->blkrec,
        &r->dotxent, &r->xentpos, &r->dotxorder, &r->dotxinv, &r->densemap1, &r->densemap2})
    SYSENV_FREE(env, *p);
  for (double **p : {&r->xentval, &r->blkval, &r->dvec, &r->blkchol, &r->work})
    SYSENV_FREE(env, *p);
  SYSENV_FREE(env, f->blkschur);
}

int32_t ipfac_blkschur_setup(ipfact *f)
{
  ipfac_blkschur_free(f);
  if (f->iparam[IPFAC_IPAR_BLKSCHUR] <= 0 || f->keepscratch || f->m < 1 || !f->adense) return 0;
  for (int32_t k = 0; k < f->ngroup1; ++k)
    if (f->wdense && f->wdense[k] != 0) return 0;
  for (int32_t p = 0; p < f->ngroup2; ++p)
    if (f->pdense && f->pdense[p] != 0) return 0;
  int32_t nb = 0;
  for (int32_t j = 0; j < f->n; ++j) nb += f->adense[j] != 0;
  if (nb == 0) return 0;
  sysenvt *env = f->env;
  blkschur *r = SYSENV_CALLOC(env, 1, blkschur);
  if (!r) return 1;
  f->blkschur = r;
  bool ok = true;
  for (int32_t **p :
       {&r->blkkind, &r->blkcnt, &r->blkxcnt, &r->blkfirst, &r->blklead, &r->blkmemstart,
        &r->blkxstart, &r->xentcol, &r->blkmem, &r->xentstart, &r->xentidx, &r->blkrec, &r->dotxent,
        &r->xentpos, &r->dotxorder, &r->dotxinv, &r->densemap1, &r->densemap2})
    *p = take<int32_t>(env, nb, &ok);
  r->xentcnt = take<int32_t>(env, 2 * static_cast<int64_t>(nb), &ok);
  for (double **p : {&r->xentval, &r->blkval, &r->dvec}) *p = take<double>(env, nb, &ok);
  r->blkchol = take<double>(env, static_cast<int64_t>(nb) * nb, &ok);
  r->work = take<double>(env, 2 * static_cast<int64_t>(nb), &ok);
  if (!ok) {
    ipfac_blkschur_free(f);
    return 1;
  }
  r->nblock = r->nxent = r->p2 = r->ndense = nb;
  int32_t b = 0;
  for (int32_t j = 0; j < f->n; ++j) {
    if (f->adense[j] == 0) continue;
    r->blkkind[b] = BLKSCHUR_KIND_SINGLE;
    r->blkcnt[b] = r->blkxcnt[b] = r->blklead[b] = 1;
    r->blkmemstart[b] = r->blkxstart[b] = r->blkrec[b] = b;
    r->blkmem[b] = r->xentcol[b] = r->xentidx[b] = j;
    r->xentcnt[2 * b] = 1;
    r->xentstart[b] = b;
    r->dotxent[b] = r->xentpos[b] = b;
    r->dotxorder[b] = r->dotxinv[b] = b;
    ++b;
  }
  return 0;
}

int32_t ipfac_blkschur_factor(ipfact *f, const double *colscale)
{
  blkschur *r = f->blkschur;
  const ipfac_densepart &d = f->dense;
  sysenvt *env = f->env;
  SYSENV_ASSERT(env, r && d.made && d.g == r->ndense && r->p1 == 0 && r->p3 == 0);
  r->active = 0;
  const int32_t p2 = r->p2;
  // Member values: slot √d_j, the unit entry's first value 1.
  for (int32_t b = 0; b < r->nblock; ++b) {
    SYSENV_ASSERT(env, r->blkkind[b] == BLKSCHUR_KIND_SINGLE && r->blkfirst[b] == 0);
    const int32_t j = r->blkmem[r->blkmemstart[b]];
    SYSENV_ASSERT(env, j >= 0 && j < f->n && r->xentcol[r->blkxstart[b]] == j);
    if (!(colscale[j] >= 0.0) || !std::isfinite(colscale[j])) return 4;
    r->blkval[r->blkrec[b]] = std::sqrt(colscale[j]);
    r->xentval[r->xentstart[r->blkxstart[b]]] = 1.0;
  }
  // dvec over the p2 part in block order.
  for (int32_t b = 0; b < r->nblock; ++b) r->dvec[r->p1 + b] = r->blkval[r->blkrec[b]];
  // Dense rows (ranks of Y) to extended positions: the ranks order the
  // dense vectors, which are the blocks' members in block order.
  for (int32_t i = 0; i < p2; ++i) {
    r->densemap1[i] = d.vecof[i];
    r->densemap2[d.vecof[i]] = i;
  }
  // K = I + Δ·S·Δ with S = YᵀY reordered into the extended positions
  // (lower triangle, column-major).
  const int32_t g = d.g;
  double *K = r->blkchol;
  for (int32_t jr = 0; jr < g; ++jr)
    for (int32_t ir = jr; ir < g; ++ir) {
      const int32_t a = r->dotxinv[r->densemap1[ir]], c = r->dotxinv[r->densemap1[jr]];
      const int32_t hi = std::max(a, c), lo = std::min(a, c);
      K[hi + static_cast<int64_t>(lo) * p2] =
          d.c[ir + static_cast<int64_t>(jr) * g] * r->dvec[r->p1 + hi] * r->dvec[r->p1 + lo];
    }
  for (int32_t t = 0; t < p2; ++t) K[t + static_cast<int64_t>(t) * p2] += 1.0;
  mathenvt *menv = f->mathenv;
  int32_t status;
  mathenv_statusinit(menv, 0, &status);
  menv->k.ppotrf(menv, f->cotton, f->numthreads, MATHENV_LOWER, p2, K, p2, &status);
  const int32_t st = mathenv_statusget(menv, &status);
  if (st == MATHENV_ERR_SPACE) return 1;
  if (st != 0) return 4;
  r->active = 1;
  return 0;
}

void ipfac_blkschur_coupling(ipfact *f, int32_t, const spmatt *, const double *y, double *c)
{
  const blkschur *r = f->blkschur;
  const ipfac_densepart &d = f->dense;
  for (int32_t i = 0; i < r->ndense; ++i) {
    const int32_t *rows = d.crows + d.cstart[i];
    const double *v = d.cval + d.cstart[i];
    double s = 0.0;
    for (int32_t q = 0; q < d.ccnt[i]; ++q) s += v[q] * y[rows[q]];
    c[r->dotxinv[r->densemap1[i]]] = s;
  }
}

int32_t ipfac_blkschur_update(ipfact *f, const spmatt *, int32_t, const double *u, double *y)
{
  const blkschur *r = f->blkschur;
  const ipfac_densepart &d = f->dense;
  for (int32_t i = 0; i < r->ndense; ++i) {
    const double ui = u[r->dotxinv[r->densemap1[i]]];
    if (ui == 0.0) continue;
    const int32_t *rows = d.crows + d.cstart[i];
    const double *v = d.cval + d.cstart[i];
    for (int32_t q = 0; q < d.ccnt[i]; ++q) y[rows[q]] -= ui * v[q];
  }
  return 0;
}

namespace {

// u := Δ·Yᵀy over the extended positions.
void scaledcoupling(ipfact *f, const double *y, double *u)
{
  const blkschur *r = f->blkschur;
  ipfac_blkschur_coupling(f, f->numthreads, nullptr, y, u);
  for (int32_t t = 0; t < r->p2; ++t) u[t] *= r->dvec[r->p1 + t];
}

// u := K⁻¹·u.
void blocksolve(ipfact *f, double *u)
{
  const blkschur *r = f->blkschur;
  mathenvt *menv = f->mathenv;
  menv->k.trsv(menv, MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, MATHENV_NONUNIT, r->p2,
               r->blkchol, r->p2, u, 1);
  menv->k.trsv(menv, MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_TRANS, MATHENV_NONUNIT, r->p2,
               r->blkchol, r->p2, u, 1);
}

// y := y − Y·Δ·u; u is left scaled by Δ.
void scaledupdate(ipfact *f, double *u, double *y)
{
  const blkschur *r = f->blkschur;
  for (int32_t t = 0; t < r->p2; ++t) u[t] *= r->dvec[r->p1 + t];
  ipfac_blkschur_update(f, nullptr, f->numthreads, u, y);
}

}  // namespace

int32_t ipfac_blkschur_solve(ipfact *f, double *y)
{
  blkschur *r = f->blkschur;
  if (!r || !r->active) return 0;
  const int32_t p2 = r->p2;
  double *u = r->work, *e = r->work + p2;
  // The extended unknowns ẋ = Δ·Yᵀy of the solution solve K·ẋ = Δ·Yᵀŷ,
  // and y = ŷ − Y·Δ·ẋ. One refinement step on ẋ against the residual
  // Δ·Yᵀy − ẋ of the first y: with large scales the products lose digits
  // that the step wins back.
  scaledcoupling(f, y, u);
  blocksolve(f, u);
  std::memcpy(e, u, sizeof(double) * static_cast<size_t>(p2));
  scaledupdate(f, e, y);
  scaledcoupling(f, y, e);
  for (int32_t t = 0; t < p2; ++t) e[t] -= u[t];
  blocksolve(f, e);
  scaledupdate(f, e, y);
  return 0;
}

double ipfac_blkschur_check(ipfact *f)
{
  blkschur *r = f->blkschur;
  if (!r || !r->active) return 0.0;
  const int32_t m = f->m, p2 = r->p2;
  int32_t failed = 0;
  double *z = IPFAC_SCRATCH(f, m, double, &failed);
  double *v = IPFAC_SCRATCH(f, m, double, &failed);
  double *a = IPFAC_SCRATCH(f, p2, double, &failed);
  double err = 0.0;
  if (!failed) {
    for (int32_t p = 0; p < m; ++p) v[p] = z[p] = 1.0 + static_cast<double>(p * 7919 % 13) / 13.0;
    ipfac_blkschur_solve(f, v);
    // v + Y·D·Yᵀv must give z back.
    ipfac_blkschur_coupling(f, f->numthreads, nullptr, v, a);
    for (int32_t t = 0; t < p2; ++t) a[t] *= -r->dvec[r->p1 + t] * r->dvec[r->p1 + t];
    ipfac_blkschur_update(f, nullptr, f->numthreads, a, v);
    for (int32_t p = 0; p < m; ++p) err = std::max(err, std::fabs(v[p] - z[p]) / 2.0);
    if (!std::isfinite(err)) err = HUGE_VAL;
  }
  for (double **p : {&a, &v, &z}) IPFAC_SCRATCHFREE(f, *p);
  return err;
}
