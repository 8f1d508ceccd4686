// Triangular-solve kernels of the sparse Cholesky factor: the forward and
// backward steps of one panel, the parallel forward worker over the solve
// blocks (each block solved in its own work area, its external rows handed
// to the parent through the parent map), the dense task graph of the
// forward step for wide supernodes, the parallel backward worker and the
// per-supernode backward solve by halving with an explicit stack.
//
// A worker that cannot obtain scratch memory sets the shared failure word
// to 1; the others stop after their current step.
#include <algorithm>

#include "cpub/cotton.h"
#include "math/spchol/spchol_detail.h"

namespace {

inline int64_t at(int32_t row, int32_t w) { return static_cast<int64_t>(row) * w; }

// ---- Forward solve over the block work areas -----------------------------------------------

// Forward steps of the panels [p, p + o) of one supernode inside the block
// area A, rows addressed through the row map of the supernode's first panel.
void forward_mapped(spcholt *o, int32_t p0, int32_t p1, double *A, double *scratch)
{
  const spchol_sched *s = o->sched;
  mathenvt *menv = o->menv;
  const int32_t F = p0 - (s->position[p0] - 1);
  const int32_t *map0 = s->rowmap + s->rowmapstart[F];
  const int32_t first = spchol_pfirst(o, F);
  for (int32_t p = p0; p < p1; ++p) {
    const int32_t w = o->width[p], r = o->rows[p];
    const int32_t *map = map0 + (spchol_pfirst(o, p) - first);
    const double *V = spchol_pvals(o, p);
    if (w == 1) {
      const double xc = A[map[0]] / V[0];
      A[map[0]] = xc;
      for (int32_t k = 1; k < r; ++k) A[map[k]] -= V[k] * xc;
      continue;
    }
    double *xc = A + map[0];
    menv->k.trsv(menv, MATHENV_ROWMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, MATHENV_NONUNIT, w, V, w,
                 xc, 1);
    if (r > w) {
      menv->k.gemv(menv, MATHENV_ROWMAJOR, MATHENV_NOTRANS, r - w, w, 1.0, V + at(w, w), w, xc, 1,
                   0.0, scratch, 1);
      for (int32_t k = w; k < r; ++k) A[map[k]] -= scratch[k - w];
    }
  }
}

struct densestep {
  spcholt *chol;
  cottont *cotton;
  int32_t threads;
  int32_t nb;   // row blocks
  int32_t h;    // first panel
  int32_t o;    // panels of the part
  int32_t v;    // columns of the part
  int32_t k, e; // current task
  sysatomict *counters;
  double *x;  // work-area entries of the part's columns
  double *K;  // r_h x o, column-major, leading dimension r_h
  int32_t ldk;
};

void dense_task(densestep *d);

void dense_body(int32_t k, void *closure)
{
  densestep copy = *static_cast<const densestep *>(closure);
  copy.k = k;
  dense_task(&copy);
}

// Task (k, e): k = e solves panel h + k's columns and starts the tasks of
// column e = k; k < o updates panel h + k's rows from panel h + e and hands
// the diagonal task to the last updater; k >= o updates a block of 256 of
// the rows below.
void dense_task(densestep *d)
{
  spcholt *o = d->chol;
  mathenvt *menv = o->menv;
  SYSENV_ASSERT(o->env, d->e <= d->k && d->k < d->nb && d->e < d->o && d->ldk == o->rows[d->h]);
  const int32_t fh = spchol_pfirst(o, d->h);
  if (d->k == d->e) {
    const int32_t pk = d->h + d->k, wk = o->width[pk], ok = spchol_pfirst(o, pk) - fh;
    for (int32_t e = 0; e < d->k; ++e) {
      const double *col = d->K + at(e, d->ldk) + ok;
      for (int32_t i = 0; i < wk; ++i) d->x[ok + i] += col[i];
    }
    menv->k.trsv(menv, MATHENV_ROWMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, MATHENV_NONUNIT, wk,
                 spchol_pvals(o, pk), wk, d->x + ok, 1);
    densestep next = *d;
    next.e = d->k;
    cotton_for32(d->cotton, d->threads > 1, d->k + 1, d->nb, 1, dense_body, &next);
    return;
  }
  const int32_t pe = d->h + d->e, we = o->width[pe], oe = spchol_pfirst(o, pe) - fh;
  const double *Ve = spchol_pvals(o, pe);
  if (d->k < d->o) {
    const int32_t pk = d->h + d->k, wk = o->width[pk], ok = spchol_pfirst(o, pk) - fh;
    menv->k.gemv(menv, MATHENV_ROWMAJOR, MATHENV_NOTRANS, wk, we, -1.0, Ve + at(ok - oe, we), we,
                 d->x + oe, 1, 1.0, d->K + at(d->e, d->ldk) + ok, 1);
    if (sysatomic_decrement(d->counters, d->k) == 0) {
      densestep diag = *d;
      diag.e = d->k;
      dense_task(&diag);
    }
    return;
  }
  const int32_t R = d->ldk - d->v;
  const int32_t b0 = (d->k - d->o) * 256, rows = std::min(256, R - b0);
  SYSENV_ASSERT(o->env, oe < d->v);
  menv->k.gemv(menv, MATHENV_ROWMAJOR, MATHENV_NOTRANS, rows, we, -1.0,
               Ve + at(d->v - oe + b0, we), we, d->x + oe, 1, 1.0,
               d->K + at(d->e, d->ldk) + d->v + b0, 1);
}

// The dense forward step of the supernode part [h, h + o) inside block
// area A.
void forward_dense(spcholt *o, cottont *cotton, int32_t threads, int32_t h, int32_t np,
                   double *A, int32_t *failed)
{
  const spchol_sched *s = o->sched;
  const int32_t rh = o->rows[h];
  int32_t v = 0;
  for (int32_t q = h; q < h + np; ++q) v += o->width[q];
  const int32_t R = rh - v;
  const int32_t nb = np + (R + 255) / 256;
  SYSENV_ASSERT(o->env, v + 256LL * (nb - np) >= rh);
  sysatomict *counters = sysatomic_create(o->env, np);
  double *K = SPCHOL_BUF(o, static_cast<int64_t>(rh) * np, double);
  if (!counters || !K) {
    SPCHOL_BUFFREE(o, K);
    sysatomic_destroy(&counters);
    spchol_fail(failed, 1);
    return;
  }
  for (int32_t k = 0; k < np; ++k) counters->counters[k] = k;
  o->menv->k.gezero(o->menv, rh, np, K, rh);
  const int32_t F = h - (s->position[h] - 1);
  const int32_t *map = s->rowmap + s->rowmapstart[F] + (spchol_pfirst(o, h) - spchol_pfirst(o, F));
  // The tasks run in parallel only when the part's products are worth it;
  // on one thread they run in the same order as the loops nest.
  const int32_t spread = mathenv_spread(static_cast<double>(rh) * v) ? threads : 1;
  densestep d{o, cotton, spread, nb, h, np, v, 0, 0, counters, A + map[0], K, rh};
  dense_task(&d);
  if (spchol_status(failed) == 0)
    for (int32_t e = 0; e < np; ++e) {
      const double *col = K + at(e, rh);
      for (int32_t i = v; i < rh; ++i) A[map[i]] += col[i];
    }
  SPCHOL_BUFFREE(o, K);
  sysatomic_destroy(&counters);
}

// ---- Backward ----------------------------------------------------------------------------------

struct backupdate {
  spcholt *chol;
  int32_t p0, g, m;
  const double *y;
  double *z;
};

void backward_update_panel(const backupdate *u, int32_t p)
{
  spcholt *o = u->chol;
  const int32_t w = o->width[p], fp = spchol_pfirst(o, p);
  const double *B = spchol_pvals(o, p) + at(u->g - fp, w);
  o->menv->k.gemv(o->menv, MATHENV_COLMAJOR, MATHENV_NOTRANS, w, u->m, -1.0, B, w, u->y, 1, 1.0,
                  u->z + (fp - spchol_pfirst(o, u->p0)), 1);
}

void backward_update_body(int32_t p, void *closure)
{
  backward_update_panel(static_cast<const backupdate *>(closure), p);
}

// Whether the single column of panel q reads no entry of x up to row c.
bool reads_beyond(const spcholt *o, int32_t q, int32_t c)
{
  return o->rows[q] == 1 || spchol_prows(o, q)[1] > c;
}

// The backward steps of the single columns of panels p - 3, ..., p, none of
// which reads the pivot of another. Each column's sum is added up in the
// order of spcholsolve_backwardstep; only the four chains of additions,
// each waiting on its own last sum, overlap.
void backward_four(spcholt *o, int32_t p, double *x)
{
  const int32_t *r0 = spchol_prows(o, p), *r1 = spchol_prows(o, p - 1);
  const int32_t *r2 = spchol_prows(o, p - 2), *r3 = spchol_prows(o, p - 3);
  const double *v0 = spchol_pvals(o, p), *v1 = spchol_pvals(o, p - 1);
  const double *v2 = spchol_pvals(o, p - 2), *v3 = spchol_pvals(o, p - 3);
  const int32_t n0 = o->rows[p], n1 = o->rows[p - 1], n2 = o->rows[p - 2], n3 = o->rows[p - 3];
  const int32_t common = std::min(std::min(n0, n1), std::min(n2, n3));
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  for (int32_t k = 1; k < common; ++k) {
    s0 += v0[k] * x[r0[k]];
    s1 += v1[k] * x[r1[k]];
    s2 += v2[k] * x[r2[k]];
    s3 += v3[k] * x[r3[k]];
  }
  for (int32_t k = common; k < n0; ++k) s0 += v0[k] * x[r0[k]];
  for (int32_t k = common; k < n1; ++k) s1 += v1[k] * x[r1[k]];
  for (int32_t k = common; k < n2; ++k) s2 += v2[k] * x[r2[k]];
  for (int32_t k = common; k < n3; ++k) s3 += v3[k] * x[r3[k]];
  x[r0[0]] = (x[r0[0]] - s0) / v0[0];
  x[r1[0]] = (x[r1[0]] - s1) / v1[0];
  x[r2[0]] = (x[r2[0]] - s2) / v2[0];
  x[r3[0]] = (x[r3[0]] - s3) / v3[0];
}

}  // namespace

void spcholsolve_forwardstep(spcholt *chol, int32_t p, double *x, double *work)
{
  mathenvt *menv = chol->menv;
  const int32_t w = chol->width[p], r = chol->rows[p];
  const int32_t *rl = spchol_prows(chol, p);
  const double *V = spchol_pvals(chol, p);
  if (w == 1) {
    const int32_t c = rl[0];
    const double xc = x[c] / V[0];
    x[c] = xc;
    int32_t k = 1;
    for (; k + 3 < r; k += 4) {
      x[rl[k]] -= V[k] * xc;
      x[rl[k + 1]] -= V[k + 1] * xc;
      x[rl[k + 2]] -= V[k + 2] * xc;
      x[rl[k + 3]] -= V[k + 3] * xc;
    }
    for (; k < r; ++k) x[rl[k]] -= V[k] * xc;
    return;
  }
  menv->k.gthr(r, x, work, rl);
  menv->k.trsv(menv, MATHENV_ROWMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, MATHENV_NONUNIT, w, V, w,
               work, 1);
  if (r > w)
    menv->k.gemv(menv, MATHENV_ROWMAJOR, MATHENV_NOTRANS, r - w, w, -1.0, V + at(w, w), w, work, 1,
                 1.0, work + w, 1);
  menv->k.sctr(r, work, rl, x);
}

void spcholsolve_backwardstep(spcholt *chol, int32_t p, double *x, double *work)
{
  mathenvt *menv = chol->menv;
  const int32_t w = chol->width[p], r = chol->rows[p];
  const int32_t *rl = spchol_prows(chol, p);
  const double *V = spchol_pvals(chol, p);
  if (w == 1) {
    const int32_t c = rl[0];
    double s = 0.0;
    if (rl[r - 1] == c + r - 1) {
      const double *xx = x + c;
      for (int32_t k = 1; k < r; ++k) s += V[k] * xx[k];
    } else {
      for (int32_t k = 1; k < r; ++k) s += V[k] * x[rl[k]];
    }
    x[c] = (x[c] - s) / V[0];
    return;
  }
  menv->k.gthr(r, x, work, rl);
  if (r > w)
    menv->k.gemv(menv, MATHENV_COLMAJOR, MATHENV_NOTRANS, w, r - w, -1.0, V + at(w, w), w,
                 work + w, 1, 1.0, work, 1);
  menv->k.trsv(menv, MATHENV_COLMAJOR, MATHENV_UPPER, MATHENV_NOTRANS, MATHENV_NONUNIT, w, V, w,
               work, 1);
  menv->k.sctr(r, work, rl, x);
}

void spcholsolve_backwardrange(spcholt *chol, int32_t p0, int32_t p1, double *x, double *work)
{
  const int32_t *width = chol->width;
  for (int32_t p = p1 - 1; p >= p0;) {
    if (p - 3 >= p0 && width[p] == 1 && width[p - 1] == 1 && width[p - 2] == 1 &&
        width[p - 3] == 1) {
      const int32_t c = spchol_pfirst(chol, p);
      if (reads_beyond(chol, p - 1, c) && reads_beyond(chol, p - 2, c) &&
          reads_beyond(chol, p - 3, c)) {
        backward_four(chol, p, x);
        p -= 4;
        continue;
      }
    }
    spcholsolve_backwardstep(chol, p, x, work);
    --p;
  }
}

void spcholsolve_forward_worker(int32_t i, void *closure)
{
  const spcholsolve_forward *fw = static_cast<const spcholsolve_forward *>(closure);
  spcholt *o = fw->chol;
  const spchol_sched *s = o->sched;
  const int32_t c = s->nblocks;
  double *scratch = SPCHOL_BUF(o, o->n, double);
  if (!scratch) {
    spchol_fail(fw->failed, 1);
    return;
  }
  int32_t j = fw->leaves[i];
  SYSENV_ASSERT(o->env, j >= 0 && j < c);
  for (;;) {
    double *A = fw->work + s->workoffset[j];
    for (int32_t q = s->blockchildstart[j]; q < s->blockchildstart[j + 1]; ++q) {
      const int32_t m = s->blockchildlist[q];
      if (m < fw->nsmall) continue;
      const int64_t u0 = s->extoffset[m];
      const double *ext = fw->work + s->workoffset[m + 1] - (s->extoffset[m + 1] - u0);
      for (int64_t k = u0; k < s->extoffset[m + 1]; ++k) A[s->parentmap[k]] += ext[k - u0];
    }
    for (int32_t p = s->blockfirst[j]; p < s->blockfirst[j + 1];) {
      const int32_t np = s->toend[p];
      if (np >= 3 && o->width[p] > 64)
        forward_dense(o, fw->cotton, fw->threads, p, np, A, fw->failed);
      else
        forward_mapped(o, p, p + np, A, scratch);
      p += np;
    }
    j = s->blockparent[j];
    if (spchol_status(fw->failed) != 0 || j == c || sysatomic_decrement(fw->counters, j) != 0)
      break;
  }
  SPCHOL_BUFFREE(o, scratch);
}

void spcholsolve_backward_worker(int32_t i, void *closure)
{
  const spcholsolve_backward *bw = static_cast<const spcholsolve_backward *>(closure);
  spcholt *o = bw->chol;
  const spchol_sched *s = o->sched;
  const int64_t t39 = osutil_now();
  const int32_t j = bw->list[i];
  if (spchol_status(bw->failed) != 0 || j < bw->nsmall) return;
  double *work = SPCHOL_BUF(o, o->n, double);
  if (!work) {
    spchol_fail(bw->failed, 1);
    return;
  }
  mathenvt *menv = o->menv;
  for (int32_t g = s->blockfirst[j + 1]; g > s->blockfirst[j];) {
    const int32_t h = g - s->position[g - 1];
    if (s->toend[h] == 1 && o->width[h] == 1) {
      // The single-column supernodes down to the next wider one, in one
      // range.
      int32_t a = h;
      while (a > s->blockfirst[j] && s->position[a - 1] == 1 && o->width[a - 1] == 1) --a;
      spcholsolve_backwardrange(o, a, g, bw->x, work);
      g = a;
    } else {
      const int64_t t40 = osutil_now();
      const int32_t *rl = spchol_prows(o, h);
      menv->k.gthr(o->rows[h], bw->x, work, rl);
      spcholsolve_backward_super(o, bw->cotton, bw->threads, h, work);
      menv->k.sctr(spchol_superwidth(o, h), work, rl, bw->x);
      spchol_tick(o, 40, t40);
      g = h;
    }
  }
  SPCHOL_BUFFREE(o, work);
  const int32_t cs = s->blockchildstart[j], ce = s->blockchildstart[j + 1];
  if (ce > cs) {
    spcholsolve_backward children{o, bw->cotton, bw->threads, bw->failed,
                                  s->blockchildlist + cs, bw->nsmall, bw->x};
    if (cotton_for32(bw->cotton, bw->threads > 1, 0, ce - cs, 1, spcholsolve_backward_worker,
                     &children) != COTTON_OK)
      spchol_fail(bw->failed, 1);
  }
  spchol_tick(o, 39, t39);
}

void spcholsolve_backward_super(spcholt *chol, cottont *cotton, int32_t threads, int32_t h,
                                double *u)
{
  sysenvt *env = chol->env;
  mathenvt *menv = chol->menv;
  const int32_t o = chol->sched->toend[h];
  const int32_t f = spchol_pfirst(chol, h);
  int32_t v = 0;
  for (int32_t q = h; q < h + o; ++q) v += chol->width[q];
  const int32_t m = chol->rows[h] - v;
  spcholsolve_backward_update(chol, cotton, threads, h, h + o, f + v, m, u + v, u);
  int32_t stack[3 * 64];
  int32_t top = 0;
  stack[0] = h;
  stack[1] = h + o;
  stack[2] = h + o;
  top = 1;
  while (top > 0) {
    int32_t *t = stack + 3 * (top - 1);
    const int32_t start = t[0], mid = t[1], end = t[2];
    SYSENV_ASSERT(env, end >= mid && start < mid);
    if (mid < end) {
      const int32_t fm = spchol_pfirst(chol, mid);
      const int32_t rows = spchol_pfirst(chol, end - 1) + chol->width[end - 1] - fm;
      spcholsolve_backward_update(chol, cotton, threads, start, mid, fm, rows, u + (fm - f),
                                  u + (spchol_pfirst(chol, start) - f));
    }
    if (mid - start > 1) {
      const int32_t s2 = start + (mid - start) / 2;
      t[1] = s2;
      t[2] = mid;
      SYSENV_ASSERT(env, top < 64);
      int32_t *pushed = stack + 3 * top;
      pushed[0] = s2;
      pushed[1] = mid;
      pushed[2] = mid;
      ++top;
    } else {
      const int32_t w = chol->width[start];
      menv->k.trsv(menv, MATHENV_ROWMAJOR, MATHENV_LOWER, MATHENV_TRANS, MATHENV_NONUNIT, w,
                   spchol_pvals(chol, start), w, u + (spchol_pfirst(chol, start) - f), 1);
      --top;
    }
  }
}

void spcholsolve_backward_update(spcholt *chol, cottont *cotton, int32_t threads, int32_t p0,
                                 int32_t p1, int32_t g, int32_t m, const double *y, double *z)
{
  if (p1 <= p0 || m <= 0) return;
  backupdate u{chol, p0, g, m, y, z};
  const int32_t columns =
      spchol_pfirst(chol, p1 - 1) + chol->width[p1 - 1] - spchol_pfirst(chol, p0);
  if (threads <= 1 || !cotton || !mathenv_spread(static_cast<double>(m) * columns)) {
    for (int32_t p = p0; p < p1; ++p) backward_update_panel(&u, p);
    return;
  }
  cotton_for32(cotton, 1, p0, p1, 1, backward_update_body, &u);
}
