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
  SYSENV_FREE(env, r);
  f->blkschur = nullptr;
}

int32_t ipfac_blkschur_setup(ipfact *f)
{
  ipfac_blkschur_free(f);
  if (f->iparam[IPFAC_IPAR_BLKSCHUR] <= 0 || f->m < 1 || !f->adense) return 0;
  for (int32_t p = 0; p < f->ngroup2; ++p)
    if (f->pdense && f->pdense[p] != 0) return 0;
  int32_t na = 0, nw = 0;
  for (int32_t j = 0; j < f->n; ++j) na += f->adense[j] != 0;
  for (int32_t k = 0; k < f->ngroup1; ++k) nw += f->wdense && f->wdense[k] != 0;
  const int32_t nb = na + nw;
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
  r->work = take<double>(env, 4 * static_cast<int64_t>(nb), &ok);
  if (!ok) {
    ipfac_blkschur_free(f);
    return 1;
  }
  r->nblock = r->nxent = r->ndense = nb;
  r->p2 = na;
  r->p3 = nw;
  // The blocks in the dense-column part's set-up order: the dense A columns
  // ascending (p2), then the dense low-rank columns ascending (p3).
  int32_t b = 0;
  for (int32_t j = 0; j < f->n; ++j) {
    if (f->adense[j] == 0) continue;
    r->blkkind[b] = BLKSCHUR_KIND_SINGLE;
    r->blkcnt[b] = r->blklead[b] = 1;
    r->blkmem[b] = r->xentcol[b] = r->xentidx[b] = j;
    r->xentcnt[2 * b] = 1;
    ++b;
  }
  for (int32_t k = 0; k < f->ngroup1; ++k) {
    if (!f->wdense || f->wdense[k] == 0) continue;
    r->blkkind[b] = BLKSCHUR_KIND_EXTRA;
    r->xentcol[b] = f->n + k;
    ++b;
  }
  for (b = 0; b < nb; ++b) {
    r->blkxcnt[b] = 1;
    r->blkmemstart[b] = r->blkxstart[b] = r->blkrec[b] = r->xentstart[b] = b;
    r->dotxent[b] = r->xentpos[b] = b;
    r->dotxorder[b] = r->dotxinv[b] = b;
  }
  return 0;
}

int32_t ipfac_mresmap(int32_t line, ipfact *f, int32_t status)
{
  switch (status) {
  case 0:
  case MATHENV_ERR_SPACE: return status;
  case MATHENV_ERR_NOTPOSDEF: return 4;
  default: sysenv_fatal(f->env, __FILE__, line, "mres: %d\n", status);
  }
}

namespace {

// The split factorization of K̃ (order p, lower, column-major), whose first
// npos sorted positions have sign +1 and the others −1: L11 := chol(K11),
// L21 := K21·L11⁻ᵀ, L22 := chol(L21·L21ᵀ − K22). 0, 1 or 4.
int32_t splitfactor(ipfact *f, int32_t p, int32_t npos, double *K)
{
  mathenvt *menv = f->mathenv;
  const int32_t q = p - npos;
  int32_t status;
  mathenv_statusinit(menv, 0, &status);
  if (npos > 0) menv->k.ppotrf(menv, f->cotton, f->numthreads, MATHENV_LOWER, npos, K, p, &status);
  int32_t st = mathenv_statusget(menv, &status);
  if (st == 0 && q > 0) {
    double *K21 = K + npos, *K22 = K + npos + static_cast<int64_t>(npos) * p;
    if (npos > 0) {
      menv->k.trsm(menv, MATHENV_COLMAJOR, MATHENV_RIGHT, MATHENV_LOWER, MATHENV_TRANS,
                   MATHENV_NONUNIT, q, npos, 1.0, K, p, K21, p, &status);
      st = mathenv_statusget(menv, &status);
      if (st == 0)
        menv->k.syrk(menv, MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, q, npos, -1.0, K21, p,
                     1.0, K22, p, &status);
      st = st == 0 ? mathenv_statusget(menv, &status) : st;
    }
    if (st == 0) {
      for (int32_t c = 0; c < q; ++c)
        for (int32_t i = c; i < q; ++i) K22[i + static_cast<int64_t>(c) * p] *= -1.0;
      menv->k.ppotrf(menv, f->cotton, f->numthreads, MATHENV_LOWER, q, K22, p, &status);
      st = mathenv_statusget(menv, &status);
    }
  }
  return ipfac_mresmap(__LINE__, f, st);
}

}  // namespace

int32_t ipfac_blkschur_factor(ipfact *f, const double *colscale, const double *xcolweight)
{
  blkschur *r = f->blkschur;
  const ipfac_densepart &d = f->dense;
  sysenvt *env = f->env;
  SYSENV_ASSERT(env, r && d.made && d.g == r->ndense && r->p1 == 0 && r->p4 == 0);
  r->active = 0;
  const int32_t p = r->p2 + r->p3;
  double *sign = r->work + 2 * static_cast<int64_t>(p);  // by block
  // Member values and the extra columns' weights: dvec holds √|s|, sign
  // the sign of s, for s = d_j (which must be non-negative) or the weight.
  for (int32_t b = 0; b < r->nblock; ++b) {
    const int32_t e = r->blkxstart[b];
    if (r->blkkind[b] == BLKSCHUR_KIND_SINGLE) {
      SYSENV_ASSERT(env, r->blkfirst[b] == 0 && r->blkcnt[b] == 1);
      const int32_t j = r->blkmem[r->blkmemstart[b]];
      SYSENV_ASSERT(env, j >= 0 && j < f->n && r->xentcol[e] == j);
      if (!(colscale[j] >= 0.0) || !std::isfinite(colscale[j])) return 4;
      r->blkval[r->blkrec[b]] = std::sqrt(colscale[j]);
      r->xentval[r->xentstart[e]] = 1.0;
      sign[b] = 1.0;
    } else {
      SYSENV_ASSERT(env, r->blkkind[b] == BLKSCHUR_KIND_EXTRA && r->blkcnt[b] == 0);
      const int32_t k = r->xentcol[e] - f->n;
      SYSENV_ASSERT(env, k >= 0 && k < f->ngroup1 && xcolweight);
      const double w = xcolweight[k];
      if (!std::isfinite(w)) return 4;
      r->blkval[r->blkrec[b]] = std::sqrt(std::fabs(w));
      sign[b] = w < 0.0 ? -1.0 : 1.0;
    }
    r->dvec[b] = r->blkval[r->blkrec[b]];
  }
  // Positions with sign +1 first (stable), then those with −1.
  int32_t npos = 0;
  for (int32_t b = 0; b < p; ++b)
    if (sign[b] > 0.0) r->dotxorder[npos++] = b;
  r->nneg = p - npos;
  for (int32_t b = 0, t = npos; b < p; ++b)
    if (sign[b] < 0.0) r->dotxorder[t++] = b;
  for (int32_t t = 0; t < p; ++t) r->dotxinv[r->dotxorder[t]] = t;
  // Dense rows (ranks of Y) to blocks: the ranks order the dense vectors,
  // whose set-up order is the block order.
  for (int32_t i = 0; i < p; ++i) {
    r->densemap1[i] = d.vecof[i];
    r->densemap2[d.vecof[i]] = i;
  }
  // K̃ = E + Δ·YᵀY·Δ in the sorted order (lower triangle, column-major).
  const int32_t g = d.g;
  double *K = r->blkchol;
  for (int32_t jr = 0; jr < g; ++jr)
    for (int32_t ir = jr; ir < g; ++ir) {
      const int32_t bi = r->densemap1[ir], bj = r->densemap1[jr];
      const int32_t a = r->dotxinv[bi], c = r->dotxinv[bj];
      K[std::max(a, c) + static_cast<int64_t>(std::min(a, c)) * p] =
          d.c[ir + static_cast<int64_t>(jr) * g] * r->dvec[bi] * r->dvec[bj];
    }
  for (int32_t b = 0; b < p; ++b) {
    const int32_t t = r->dotxinv[b];
    K[t + static_cast<int64_t>(t) * p] += sign[b];
  }
  const int32_t st = splitfactor(f, p, npos, K);
  if (st != 0) return st;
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

// u := Δ·Yᵀy over the sorted positions.
void scaledcoupling(ipfact *f, const double *y, double *u)
{
  const blkschur *r = f->blkschur;
  ipfac_blkschur_coupling(f, f->numthreads, nullptr, y, u);
  for (int32_t t = 0; t < r->p2 + r->p3; ++t) u[t] *= r->dvec[r->dotxorder[t]];
}

// u := K̃⁻¹·u through the split factors.
void blocksolve(ipfact *f, double *u)
{
  const blkschur *r = f->blkschur;
  mathenvt *menv = f->mathenv;
  const int32_t p = r->p2 + r->p3, npos = p - r->nneg;
  const double *L = r->blkchol;
  menv->k.trsv(menv, MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, MATHENV_NONUNIT, p, L, p, u,
               1);
  for (int32_t t = npos; t < p; ++t) u[t] = -u[t];
  menv->k.trsv(menv, MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_TRANS, MATHENV_NONUNIT, p, L, p, u,
               1);
}

// y := y − Y·Δ·u; u is left scaled by Δ.
void scaledupdate(ipfact *f, double *u, double *y)
{
  const blkschur *r = f->blkschur;
  for (int32_t t = 0; t < r->p2 + r->p3; ++t) u[t] *= r->dvec[r->dotxorder[t]];
  ipfac_blkschur_update(f, nullptr, f->numthreads, u, y);
}

}  // namespace

int32_t ipfac_blkschur_solve(ipfact *f, int32_t numthreads, const spmatt *Acol, int32_t k,
                             double *dotx, int32_t lddotx, double *y, int32_t ldy)
{
  blkschur *r = f->blkschur;
  if (!r || !r->active) return 0;
  const int32_t p = r->p2 + r->p3, npos = p - r->nneg;
  SYSENV_ASSERT(f->env, r->p1 == 0 && r->p4 == 0 && (!dotx || lddotx >= p));
  int32_t failed = 0;
  double *c = IPFAC_SCRATCH(f, p + 1, double, &failed);
  if (failed) return 1;
  double *u = r->work, *e = r->work + p;
  for (int32_t q = 0; q < k; ++q) {
    double *yq = y + static_cast<int64_t>(q) * ldy;
    const double *xq = dotx ? dotx + static_cast<int64_t>(q) * lddotx : nullptr;
    // The right-hand side Δ·(Yᵀŷ − x_members) over the sorted positions.
    ipfac_blkschur_coupling(f, numthreads, Acol, yq, c);
    for (int32_t t = 0; t < p; ++t) {
      const int32_t b = r->dotxorder[t];
      c[t] = r->dvec[b] * (xq ? c[t] - xq[b] : c[t]);
      u[t] = c[t];
    }
    blocksolve(f, u);
    std::memcpy(e, u, sizeof(double) * static_cast<size_t>(p));
    scaledupdate(f, e, yq);
    // One refinement step on u against the residual of its own row,
    // Δ·(Yᵀy − x_members) − E·u with y = ŷ − Y·Δ·u: with large scales the
    // products lose digits that the step wins back.
    scaledcoupling(f, yq, e);
    for (int32_t t = 0; t < p; ++t) {
      const int32_t b = r->dotxorder[t];
      if (xq) e[t] -= r->dvec[b] * xq[b];
      e[t] -= t < npos ? u[t] : -u[t];
    }
    blocksolve(f, e);
    for (int32_t t = 0; t < p; ++t) u[t] += e[t];
    scaledupdate(f, e, yq);
    if (dotx) {
      double *dq = dotx + static_cast<int64_t>(q) * lddotx;
      for (int32_t t = 0; t < p; ++t) dq[r->dotxorder[t]] = u[t];
    }
  }
  IPFAC_SCRATCHFREE(f, c);
  return 0;
}

int32_t ipfac_blkschur_size(const blkschur *r) { return r ? r->p1 + r->p2 + r->p3 + r->p4 : 0; }

namespace {

// body(j, i) for the members i (from `from` on, which is blkfirst, blklead
// or 0) of every block, j = blkmem of member i.
template <class Body>
void formembers(const blkschur *r, int32_t which, Body body)
{
  if (!r) return;
  for (int32_t b = 0; b < r->nblock; ++b) {
    const int32_t from = which == 0 ? 0 : which == 1 ? r->blkfirst[b] : r->blklead[b];
    for (int32_t i = from; i < r->blkcnt[b]; ++i) body(b, i, r->blkmem[r->blkmemstart[b] + i]);
  }
}

// The sparse dot product of x with the first part of the value list of
// extra entry e.
double entrydot(const blkschur *r, int32_t e, const double *x)
{
  double s = 0.0;
  for (int32_t q = 0; q < r->xentcnt[2 * e]; ++q)
    s += r->xentval[r->xentstart[e] + q] * x[r->xentidx[r->xentstart[e] + q]];
  return s;
}

// Walk of the leading members of the blocks with the three dotx positions
// (t from p1 over the p2 and p3 parts, t1 over the p1 part, t4 over the p4
// part): body(pos, member) for each leading member at its dotx position,
// extra(pos, entry) for each extra entry after them that lives in dotx.
template <class Member, class Extra>
void walkleading(sysenvt *env, const blkschur *r, bool expanding, Member member, Extra extra)
{
  int32_t t = r->p1, t1 = 0, t4 = r->p1 + r->p2 + r->p3;
  for (int32_t b = 0; b < r->nblock; ++b) {
    const int32_t *mem = r->blkmem + r->blkmemstart[b];
    const int32_t xs = r->blkxstart[b];
    switch (r->blkkind[b]) {
    case BLKSCHUR_KIND_SINGLE:
      if (r->blkfirst[b] == 1)
        member(t1++, mem[0]);
      else
        member(t++, mem[0]);
      break;
    case BLKSCHUR_KIND_EXTRA:
      // A block of the record's low-rank columns: no member, one position.
      SYSENV_ASSERT(env, r->blkcnt[b] == 0);
      ++t;
      break;
    case 7:
      SYSENV_ASSERT(env, expanding);
      t += r->blkcnt[b];
      break;
    case 3:
    case 5:
      SYSENV_ASSERT(env, r->blkfirst[b] == 0 && r->blklead[b] == r->blkxcnt[b] - 2);
      for (int32_t i = 0; i < r->blklead[b]; ++i) member(t + i, mem[i]);
      t += r->blklead[b];
      if (expanding)
        for (int32_t e = xs + r->blklead[b]; e < xs + r->blkxcnt[b]; ++e)
          extra(r->p1 + r->dotxinv[r->xentpos[e] - r->p1], e);
      break;
    case 4:
      SYSENV_ASSERT(env, r->blkfirst[b] == 0);
      for (int32_t i = 0; i < r->blklead[b]; ++i) member(t + i, mem[i]);
      t += r->blklead[b];
      if (expanding) {
        const int32_t e = xs + r->blklead[b];
        extra(r->p1 + r->dotxinv[r->xentpos[e] - r->p1], e);
        extra(t4++, e + 1);
      }
      break;
    default: SYSENV_ASSERT(env, false);
    }
  }
}

}  // namespace

void ipfac_blkschur_zero(const ipfact *f, double *v)
{
  formembers(f->blkschur, 0, [&](int32_t, int32_t, int32_t j) { v[j] = 0.0; });
}

void ipfac_blkschur_copyscaled(const ipfact *f, double s, const double *in, double *out)
{
  formembers(f->blkschur, 2, [&](int32_t, int32_t, int32_t j) { out[j] = s * in[j]; });
}

void ipfac_blkschur_diagscale(const ipfact *f, int32_t divide, double *v)
{
  const blkschur *r = f->blkschur;
  formembers(r, 1, [&](int32_t b, int32_t i, int32_t j) {
    const double slot = r->blkval[r->blkrec[b] + i];
    v[j] = divide ? v[j] / slot : v[j] * slot;
  });
}

void ipfac_blkschur_expand(const ipfact *f, double s, const double *x, double *dotx)
{
  const blkschur *r = f->blkschur;
  if (!r) return;
  std::memset(dotx, 0, sizeof(double) * static_cast<size_t>(ipfac_blkschur_size(r)));
  walkleading(
      f->env, r, true, [&](int32_t t, int32_t j) { dotx[t] += s * x[j]; },
      [&](int32_t t, int32_t e) { dotx[t] = s * entrydot(r, e, x); });
}

void ipfac_blkschur_contract(sysenvt *env, const blkschur *r, double s, const double *dotx,
                             double *v)
{
  if (!r) return;
  walkleading(
      env, r, false, [&](int32_t t, int32_t j) { v[j] = s * dotx[t]; }, [](int32_t, int32_t) {});
}

double ipfac_blkschur_check(ipfact *f)
{
  blkschur *r = f->blkschur;
  if (!r || !r->active) return 0.0;
  const int32_t m = f->m, p = r->p2 + r->p3, npos = p - r->nneg;
  int32_t failed = 0;
  double *z = IPFAC_SCRATCH(f, m, double, &failed);
  double *v = IPFAC_SCRATCH(f, m, double, &failed);
  double *a = IPFAC_SCRATCH(f, p, double, &failed);
  double err = 0.0;
  if (!failed) {
    for (int32_t p = 0; p < m; ++p) v[p] = z[p] = 1.0 + static_cast<double>(p * 7919 % 13) / 13.0;
    ipfac_blkschur_solve(f, f->numthreads, nullptr, 1, nullptr, 0, v, m);
    // v + Y·S·Yᵀv must give z back.
    ipfac_blkschur_coupling(f, f->numthreads, nullptr, v, a);
    for (int32_t t = 0; t < p; ++t) {
      const double s = r->dvec[r->dotxorder[t]];
      a[t] *= t < npos ? -s * s : s * s;
    }
    ipfac_blkschur_update(f, nullptr, f->numthreads, a, v);
    for (int32_t p = 0; p < m; ++p) err = std::max(err, std::fabs(v[p] - z[p]) / 2.0);
    if (!std::isfinite(err)) err = HUGE_VAL;
  }
  for (double **p : {&a, &v, &z}) IPFAC_SCRATCHFREE(f, *p);
  return err;
}
