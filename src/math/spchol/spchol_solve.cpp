// Solves with the factor L of the sparse Cholesky object, in place and in
// the factor's numbering: L y = b and L^T x = y for one vector (serially or
// in parallel over the solve blocks), L X = B for a dense block of
// right-hand sides, and L y = b over a list of reached columns.
//
// Results 0, 1 when scratch memory is missing or a parallel worker failed,
// and for the dense block 4 when a math-environment kernel failed.
#include <algorithm>

#include "cpub/cotton.h"
#include "math/spchol/spchol_detail.h"

namespace {

// Widens row before multiplying, so an offset into an n by m block cannot overflow 32 bits: row
// 100000 at width 30000 gives 3000000000.
inline int64_t at(int32_t row, int32_t w) { return static_cast<int64_t>(row) * w; }

// Panels [p0, p1) forward (work holds n doubles).
void forward_range(spcholt *o, int32_t p0, int32_t p1, double *x, double *work)
{
  for (int32_t p = p0; p < p1; ++p) spcholsolve_forwardstep(o, p, x, work);
}

// Runs the small blocks [0, b) serially in x, then gives each large block [b, c) its own piece of
// one shared area, so workers do not write into a common x. The caller makes sure that at least
// one large block exists.
int32_t solvel_parallel(spcholt *o, cottont *cotton, int32_t threads, double *x)
{
  const spchol_sched *s = o->sched;
  const int32_t c = s->nblocks, b = s->nsmall;
  const int64_t t35 = osutil_now();
  if (b > 0) {
    double *work = SPCHOL_BUF(o, o->n, double);
    if (!work) {
      spchol_tick(o, 35, t35);
      return SPCHOL_ERR_SPACE;
    }
    forward_range(o, 0, s->blockfirst[b], x, work);
    SPCHOL_BUFFREE(o, work);
  }
  spchol_tick(o, 35, t35);
  sysatomict *counters = sysatomic_create(o->env, c);
  double *area = SPCHOL_BUF(o, s->workoffset[c], double);
  // A null area counts as a failure only when a nonzero size was requested. By this point the
  // small blocks have already changed x, so an error return does not leave b intact.
  if (!counters || (!area && s->workoffset[c] > 0)) {
    SPCHOL_BUFFREE(o, area);
    sysatomic_destroy(&counters);
    return SPCHOL_ERR_SPACE;
  }
  const int64_t t36 = osutil_now();
  mathenvt *menv = o->menv;
  for (int32_t j = b; j < c; ++j) {
    // Each large block's counter starts at its number of child blocks. All counters and area
    // pieces must be set before the loop below starts its workers.
    counters->counters[j] = s->blockchildstart[j + 1] - s->blockchildstart[j];
    const int32_t first = spchol_pfirst(o, s->blockfirst[j]);
    const int32_t lastp = s->blockfirst[j + 1] - 1;
    // Columns of block j: if it starts at column 10 and its last panel starts at 17 with width 3,
    // v is 17 + 3 - 10 = 10.
    const int32_t v = spchol_pfirst(o, lastp) + o->width[lastp] - first;
    SYSENV_ASSERT(o->env, s->workoffset[j + 1] >= s->workoffset[j] + v);
    menv->k.copy(v, x + first, 1, area + s->workoffset[j], 1);
    // The piece past the v copied entries starts at zero; it is scratch, and only the first v
    // entries go back to x.
    menv->k.zero(s->workoffset[j + 1] - s->workoffset[j] - v, area + s->workoffset[j] + v, 1);
  }
  int32_t failed = 0;
  spcholsolve_forward closure{o, cotton, threads, counters, s->largeleaves, b, area, &failed};
  if (cotton_for32(cotton, threads >= 2, 0, s->nlargeleaves, 1, spcholsolve_forward_worker,
                   &closure) != COTTON_OK)
    spchol_fail(&failed, 1);
  for (int32_t j = b; j < c; ++j) {
    const int32_t first = spchol_pfirst(o, s->blockfirst[j]);
    const int32_t lastp = s->blockfirst[j + 1] - 1;
    const int32_t v = spchol_pfirst(o, lastp) + o->width[lastp] - first;
    menv->k.copy(v, area + s->workoffset[j], 1, x + first, 1);
  }
  spchol_tick(o, 36, t36);
  SPCHOL_BUFFREE(o, area);
  sysatomic_destroy(&counters);
  return spchol_status(&failed) != 0 ? SPCHOL_ERR_SPACE : SPCHOL_OK;
}

// Used when there is a single large block, so there are no separate subtrees to share out and the
// threads work inside each wide supernode instead. Walks the supernodes from last to first, as L^T
// requires.
int32_t solvelt_onelarge(spcholt *o, cottont *cotton, int32_t threads, double *x)
{
  const spchol_sched *s = o->sched;
  double *work = SPCHOL_BUF(o, o->n, double);
  if (!work) return SPCHOL_ERR_SPACE;
  mathenvt *menv = o->menv;
  for (int32_t g = o->npanels; g > 0;) {
    // position counts panels from 1 within a supernode, so h is the supernode's first panel: with
    // g = 9 and position[8] = 4, h is 5 and panels 5 to 8 are solved together.
    const int32_t h = g - s->position[g - 1];
    if (g - h >= 3) {
      const int32_t *rl = spchol_prows(o, h);
      menv->k.gthr(o->rows[h], x, work, rl);
      spcholsolve_backward_super(o, cotton, threads, h, work);
      // Only the supernode's own columns are scattered back. The gathered entries after them
      // belong to later rows, which are already solved and were only inputs.
      menv->k.sctr(spchol_superwidth(o, h), work, rl, x);
      g = h;
    } else {
      // The supernodes of fewer than three panels down to the next wider
      // one, in one range.
      int32_t a = h;
      while (a > 0 && s->position[a - 1] < 3) a -= s->position[a - 1];
      spcholsolve_backwardrange(o, a, g, x, work);
      g = a;
    }
  }
  SPCHOL_BUFFREE(o, work);
  return SPCHOL_OK;
}

// Reverses the forward order: the large blocks come first, from the roots down, then the small
// blocks from last to first, because each unknown depends on later ones.
int32_t solvelt_parallel(spcholt *o, cottont *cotton, int32_t threads, double *x)
{
  const spchol_sched *s = o->sched;
  const int32_t c = s->nblocks, b = s->nsmall;
  int32_t *roots = SPCHOL_BUF(o, std::max(c, 1), int32_t);
  if (!roots) return SPCHOL_ERR_SPACE;
  int32_t nroots = 0;
  for (int32_t j = b; j < c; ++j)
    if (s->blockparent[j] == c) roots[nroots++] = j;
  SYSENV_ASSERT(o->env, nroots <= c);
  int32_t failed = 0;
  const int64_t t38 = osutil_now();
  spcholsolve_backward closure{o, cotton, threads, &failed, roots, b, x};
  if (cotton_for32(cotton, threads >= 2, 0, nroots, 1, spcholsolve_backward_worker, &closure) !=
      COTTON_OK)
    spchol_fail(&failed, 1);
  spchol_tick(o, 38, t38);
  int32_t result = spchol_status(&failed) != 0 ? SPCHOL_ERR_SPACE : SPCHOL_OK;
  // With no large blocks nroots is 0 and this serial part does the whole solve. After a worker
  // failure it is skipped, leaving x partly solved.
  if (result == SPCHOL_OK && b > 0) {
    const int64_t t41 = osutil_now();
    double *work = SPCHOL_BUF(o, o->n, double);
    if (!work) {
      result = SPCHOL_ERR_SPACE;
    } else {
      for (int32_t j = b - 1; j >= 0; --j)
        spcholsolve_backwardrange(o, s->blockfirst[j], s->blockfirst[j + 1], x, work);
      SPCHOL_BUFFREE(o, work);
    }
    spchol_tick(o, 41, t41);
  }
  SPCHOL_BUFFREE(o, roots);
  return result;
}

}  // namespace

int32_t spchol_solvel(spcholt *chol, cottont *cotton, int32_t threads, double *x)
{
  const int64_t t34 = osutil_now();
  int32_t result = SPCHOL_OK;
  const spchol_sched *s = chol->sched;
  if (chol->npanels > 0) {
    // When every block is small the parallel routine would have nothing to share out, so the
    // serial sweep is used.
    if (threads == 1 || !cotton || s->nsmall == s->nblocks) {
      double *work = SPCHOL_BUF(chol, chol->n, double);
      if (!work) {
        result = SPCHOL_ERR_SPACE;
      } else {
        forward_range(chol, 0, chol->npanels, x, work);
        SPCHOL_BUFFREE(chol, work);
      }
    } else {
      result = solvel_parallel(chol, cotton, threads, x);
    }
  }
  spchol_tick(chol, 34, t34);
  return result;
}

int32_t spchol_solvelt(spcholt *chol, cottont *cotton, int32_t threads, double *x)
{
  const int64_t t37 = osutil_now();
  int32_t result = SPCHOL_OK;
  const spchol_sched *s = chol->sched;
  if (chol->n > 0) {
    if (threads == 1 || !cotton) {
      double *work = SPCHOL_BUF(chol, chol->n, double);
      if (!work) {
        result = SPCHOL_ERR_SPACE;
      } else {
        spcholsolve_backwardrange(chol, 0, chol->npanels, x, work);
        SPCHOL_BUFFREE(chol, work);
      }
    } else if (s->nsmall + 1 == s->nblocks) {
      result = solvelt_onelarge(chol, cotton, threads, x);
    } else {
      result = solvelt_parallel(chol, cotton, threads, x);
    }
  }
  spchol_tick(chol, 37, t37);
  return result;
}

int32_t spchol_solveldense(spcholt *chol, cottont *cotton, int32_t threads, int32_t lower,
                           int32_t transposed, int32_t m, double *B, int32_t ldb)
{
  if (m <= 0) return SPCHOL_OK;
  const int64_t t60 = osutil_now();
  SYSENV_ASSERT(chol->env, lower != 0 && transposed == 0);
  const int32_t n = chol->n;
  if (!cotton) threads = 1;
  mathenvt *menv = chol->menv;
  // S holds B transposed, so the m values of one factor row are contiguous and row i starts at S +
  // i * m. T takes a panel's product for the rows below it; there are fewer than n of those, so n
  // * m entries suffice.
  double *S = SPCHOL_BUF(chol, static_cast<int64_t>(n) * m, double);
  double *T = SPCHOL_BUF(chol, static_cast<int64_t>(n) * m, double);
  int32_t result = SPCHOL_ERR_SPACE;
  if (S && T) {
    int32_t status;
    mathenv_statusinit(menv, 0, &status);
    menv->k.transpose(menv, MATHENV_COLMAJOR, n, m, B, ldb, S, m);
    for (int32_t p = 0; p < chol->npanels; ++p) {
      const int32_t c = spchol_pfirst(chol, p), w = chol->width[p], r = chol->rows[p];
      const int32_t *rl = spchol_prows(chol, p);
      const double *V = spchol_pvals(chol, p);
      double *Sc = S + at(c, m);
      if (w == 1) {
        menv->k.scal(m, 1.0 / V[0], Sc, 1);
        for (int32_t k = 1; k < r; ++k) menv->k.axpy(m, -V[k], Sc, 1, S + at(rl[k], m), 1);
        continue;
      }
      // V stores the lower triangle by rows, which read by columns is the upper triangle L^T.
      // Solving X L^T = S from the right on the transposed data is therefore the same as solving L
      // X = B.
      menv->k.ptrsm(menv, cotton, threads, MATHENV_COLMAJOR, MATHENV_RIGHT, MATHENV_UPPER,
                    MATHENV_NOTRANS, MATHENV_NONUNIT, m, w, 1.0, V, w, Sc, m, &status);
      if (r > w) {
        menv->k.pgemm(menv, cotton, threads, MATHENV_ROWMAJOR, MATHENV_NOTRANS, MATHENV_NOTRANS,
                      r - w, m, w, 1.0, V + at(w, w), w, Sc, m, 0.0, T, m, &status);
        // The product is dense but its target rows are scattered, so row k - w of T is subtracted
        // from the row of S named by rl[k].
        for (int32_t k = w; k < r; ++k)
          menv->k.axpy(m, -1.0, T + at(k - w, m), 1, S + at(rl[k], m), 1);
      }
    }
    // This also runs after a kernel failure, so B is overwritten with unusable values when the
    // result is 4. When memory is missing, B is left unchanged.
    menv->k.transpose(menv, MATHENV_COLMAJOR, m, n, S, m, B, ldb);
    result = mathenv_statusget(menv, &status) != 0 ? SPCHOL_ERR_KERNEL : SPCHOL_OK;
  }
  SPCHOL_BUFFREE(chol, T);
  SPCHOL_BUFFREE(chol, S);
  spchol_tick(chol, 60, t60);
  return result;
}

// The list must name columns in an order where each comes after those it depends on. Once a column
// of a wide panel appears, the rest of that panel must follow it directly. Entries of x in
// unlisted columns are taken as zero.
int32_t spchol_solvelsparse(spcholt *chol, int32_t count, const int32_t *list, double *x)
{
  const int32_t n = chol->n;
  if (n <= 0) return SPCHOL_OK;
  double *u = SPCHOL_BUF(chol, n, double);
  if (!u) return SPCHOL_ERR_SPACE;
  mathenvt *menv = chol->menv;
  for (int32_t g = 0; g < count;) {
    const int32_t h = list[g], p = chol->colpanel[h];
    const int32_t w = chol->width[p], r = chol->rows[p], f = spchol_pfirst(chol, p);
    const int32_t *rl = spchol_prows(chol, p);
    const double *V = spchol_pvals(chol, p);
    if (w == 1) {
      spcholsolve_forwardstep(chol, p, x, u);
      ++g;
      continue;
    }
    // Skips the panel's leading k columns, which were not reached. For columns 20 to 25 and h =
    // 23, k = 3 and d = 3, so the list must continue 23, 24, 25 and the triangle starts at V + 3 *
    // 6 + 3.
    const int32_t k = h - f, d = w - k;
    SYSENV_ASSERT(chol->env, d > 0);
    g += d;
    SYSENV_ASSERT(chol->env, g <= count && list[g - 1] == f + w - 1);
    menv->k.trsv(menv, MATHENV_ROWMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, MATHENV_NONUNIT, d,
                 V + at(k, w) + k, w, x + h, 1);
    if (r > w) {
      // The product below is added to u, which earlier panels may have used, so the part needed
      // here is cleared first.
      menv->k.zero(r - w, u, 1);
      menv->k.gemv(menv, MATHENV_ROWMAJOR, MATHENV_NOTRANS, r - w, d, 1.0, V + at(w, w) + k, w,
                   x + h, 1, 1.0, u, 1);
      for (int32_t i = 0; i < r - w; ++i) x[rl[w + i]] -= u[i];
    }
  }
  SPCHOL_BUFFREE(chol, u);
  return SPCHOL_OK;
}
