// Left-looking ("pull") numeric factorization of the sparse Cholesky
// object. Each worker owns a list of start supernodes (leaves); after a
// supernode it climbs to the parent only when the atomic decrement of the
// parent's child counter reaches 0, so every supernode is processed once,
// after all its children. A supernode first pulls into each of its panels
// the updates of the earlier supernodes listed in the panel's pull list
// (staircases through one dense temporary, lone wide sources, sparse
// single-column pairs), then is factored by itself.
//
// Three modes share this frame: ONLY_L factors L; ONLY_L_AND_B also
// forward-substitutes the sparse extra columns B along; ONLY_B does the B
// work alone with a final factor. The border rows travel inside every panel
// as its last nc rows.
//
// Failures go to the pass's status word (first failure wins): 1 scratch
// memory, 3 a pivot not acceptable, 4 a dense kernel failed.
#include <algorithm>
#include <cmath>

#include "cpub/cotton.h"
#include "math/spchol/spchol_detail.h"

namespace {

// Widened before multiplying, since row 50000 in a panel of width 50000 gives 2.5e9, beyond 32
// bits.
inline int64_t at(int32_t row, int32_t w) { return static_cast<int64_t>(row) * w; }

// First word of a pull list item. A sparse item is tag, K, then K pairs (source panel, row
// position). A staircase is tag, S, then S stairs, each being V, W and V source supernodes, where
// W is the number of trailing rows that take part.
enum : int32_t { kSparse = 0, kStair = 2 };

// B column map of a wider target: position of each column of the target
// supernode's pattern list.
struct bmap {
  int32_t patsize = 0;
  // Only the columns in the target's pattern are filled in; the other slots stay unset, so a
  // source column outside the pattern must not be looked up.
  int32_t *colmap = nullptr;
};

// The dense column x of a single-column target holds p's values by row.
bool contiguous_rows(const int32_t *rl, int32_t count) { return rl[count - 1] == rl[0] + count - 1; }

// Pivot mode 2 of a single column with no border rows.
double pivot2(const spcholt *o, double d, const double *below, int32_t nbelow, double *side,
              int32_t *status)
{
  // The matrix diagonal waits in the side slot while d holds only the pulled updates, so the pivot
  // is their sum p.
  const double v = *side;
  const double O = o->menv->k.amax(nbelow, below, 1);
  const double p = d + v;
  // Smallest pivot accepted as it is, relative to both the diagonal and the column: v = 4 and O =
  // 100 give max(4e-14, 1e-4) = 1e-4.
  const double N = std::max(std::max(std::fabs(v), 1.0) * 1e-14, O * 1e-6);
  if (p >= N) {
    *side = 0.0;
    return std::sqrt(p);
  }
  // Pivot and column are both negligible next to the diagonal, e.g. v = 1, O = 1e-13, p = 1e-15:
  // the pivot becomes 1 and the side slot records the amount added.
  if (std::max(v, 1.0) * 1e-12 >= std::max(O, std::fabs(p))) {
    // The pivot is at least (100 O)^2, so O divided by its root is at most 0.01 and the scaled
    // column stays small.
    const double pivot = std::max(1e4 * O * O, 1.0);
    *side = pivot - p;
    return std::sqrt(pivot);
  }
  // Reached only when the column or the pivot is not negligible: a clearly negative p, such as
  // -1e-3 with v = 1 and O = 1, is a failure and not something to perturb.
  if (p <= -1e-12 * v) {
    spchol_fail(status, SPCHOL_ERR_PIVOT);
    return 0.0;
  }
  *side = N - p;
  // What remains is a pivot just under the threshold. It is lifted to N, and the side slot keeps N
  // - p so that the perturbation can be known later.
  return std::sqrt(N);
}

// The pivot of a single-column supernode and the scaling of its column.
void single_pivot(spchol_pass *pass, int32_t F)
{
  spcholt *o = pass->chol;
  const int32_t r = o->rows[F], nc = o->nc;
  double *V = spchol_pvals(o, F);
  double *side = spchol_pside(o, F);
  double l;
  const int32_t mode = o->ipar[SPCHOL_IPAR_PIVOTMODE];
  if (mode == 1) {
    l = spchol_pivot1(o, V[0], side, pass->status);
    // On failure the column is left unscaled; the status stops the later steps.
    if (spchol_status(pass->status) != 0) return;
    V[0] = l;
    // A width of 1 makes the column contiguous, so stride 1 covers the rows below and the border
    // rows in one call.
    if (r + nc > 1) o->menv->k.scal(r + nc - 1, 1.0 / l, V + 1, 1);
    return;
  }
  // The mode 2 rule looks only at the r - 1 entries below the diagonal and scales only those, so
  // it requires that there are no border rows.
  SYSENV_ASSERT(o->env, mode == 2 && nc == 0);
  l = pivot2(o, V[0], V + 1, r - 1, side, pass->status);
  if (spchol_status(pass->status) != 0) return;
  V[0] = l;
  if (r > 1) o->menv->k.scal(r - 1, 1.0 / l, V + 1, 1);
}

// ---- Pull into a single-column target --------------------------------------------------------

struct colpull {
  spchol_pass *pass;
  int32_t p, j;
  double *x, *y;     // L: dense column by row and the staircase temporary
  double *b, *btmp;  // B: dense row of the target and a source row temporary
  // Kept because b must be gathered back through the same columns it was scattered by.
  const int32_t *bcols;  // the columns b was loaded by
  int32_t bcount;
};

// B row j loaded into b by its columns (pattern order in a multi-column
// supernode).
void load_brow(colpull &c)
{
  const spchol_bstore &B = c.pass->b;
  spcholt *o = c.pass->chol;
  // Positions within a supernode count from 1: panel 7 at position 3 belongs to the supernode
  // starting at panel 5.
  const int32_t F = c.p - (o->sched->position[c.p] - 1);
  c.bcount = B.cnt[c.j];
  if (spchol_superwidth(o, F) > 1) {
    const int32_t *pl = B.patlist + B.patoffset[F];
    // Rows of a wider supernode store a tail of the shared pattern. With 5 pattern columns and a
    // row count of 3, the row's columns are the last 3, so the pointer skips 2.
    c.bcols = pl + 2 + (pl[0] - c.bcount);
  } else {
    c.bcols = B.idx + B.start[c.j];
  }
  // Only these columns of b are set, the rest holds whatever the buffer had. The columns of each
  // source row must therefore lie within them, or the update would be lost when b is gathered.
  o->menv->k.sctr(c.bcount, B.val + B.start[c.j], c.bcols, c.b);
}

// b -= L(j, s) W(s, .) for a single-column source supernode (panel) s.
void brow_sparse(colpull &c, int32_t s, double ljs)
{
  const spchol_bstore &B = c.pass->b;
  // B rows are indexed by matrix column, not by panel, hence the translation.
  const int32_t col = spchol_pfirst(c.pass->chol, s);
  c.pass->chol->menv->k.axpyi(B.cnt[col], -ljs, B.val + B.start[col], B.idx + B.start[col], c.b);
}

// Sums the products of all stairs in y, aligned at the bottom, and subtracts them from x once at
// the end. The B part has no such temporary for the sum and goes straight into b source by source.
void col_staircase(colpull &c, const int32_t *item, bool lwork, bool bwork)
{
  spchol_pass *pass = c.pass;
  spcholt *o = pass->chol;
  mathenvt *menv = o->menv;
  const spchol_sched *s = o->sched;
  const int32_t nc = o->nc;
  const int32_t S = item[1];
  // The first stair is the tallest: y is sized by its W1 rows, and its first source s1 supplies
  // the row numbers for the whole staircase.
  const int32_t W1 = item[3], s1 = item[4];
  if (lwork) menv->k.zero(nc + W1, c.y, 1);
  const int32_t *st = item + 2;
  for (int32_t k = 0; k < S; ++k) {
    const int32_t V = st[0], W = st[1];
    for (int32_t v = 0; v < V; ++v) {
      // A source is a whole supernode given by its first panel; the L part visits each of its
      // panels, since their widths and row counts differ.
      const int32_t q = st[2 + v];
      if (lwork)
        for (int32_t qq = q; qq < q + s->toend[q]; ++qq) {
          const int32_t wq = o->width[qq];
          // The last W rows and the border rows of the source. The first of them is the target's
          // own row, which is why A serves below as both matrix and vector.
          const double *A = spchol_pvals(o, qq) + at(o->rows[qq] - W, wq);
          menv->k.gemv(menv, MATHENV_ROWMAJOR, MATHENV_NOTRANS, W + nc, wq, 1.0, A, wq, A, 1,
                       1.0, c.y + (W1 - W), 1);
        }
      if (bwork && c.bcount > 0) {
        // Position of the target row in the source's first panel, counted from the end of its row
        // list.
        const int32_t pos = o->rows[q] - W;
        if (o->width[q] == 1 && s->toend[q] == 1) {
          brow_sparse(c, q, spchol_pvals(o, q)[pos]);
        } else {
          const int32_t *pl = pass->b.patlist + pass->b.patoffset[q];
          spcholpull_super_b_update(pass, q, pos, 1, c.btmp);
          // btmp is ordered by the source's pattern and b by column number, so the pattern list
          // translates between them.
          for (int32_t i = 0; i < pl[0]; ++i) c.b[pl[2 + i]] -= c.btmp[i];
        }
      }
    }
    st += 2 + V;
  }
  if (lwork) {
    // A shorter stair shares the last rows of this list. With W1 = 10 and W = 6 its products went
    // to y + 4, so one list fits the sum of all stairs.
    const int32_t *rl = spchol_prows(o, s1) + (o->rows[s1] - W1);
    for (int32_t i = 0; i < W1 + nc; ++i) c.x[rl[i]] -= c.y[i];
  }
}

// Each pair names a single-column source and the position of the target row in it, so V[q] is the
// multiplier for both the rows from q down and the B row.
void col_sparse(colpull &c, const int32_t *item, bool lwork, bool bwork)
{
  spcholt *o = c.pass->chol;
  const int32_t K = item[1], nc = o->nc;
  for (int32_t k = 0; k < K; ++k) {
    const int32_t s = item[2 + 2 * k], q = item[3 + 2 * k];
    const double *V = spchol_pvals(o, s);
    const double a = V[q];
    if (lwork) {
      const int32_t *rl = spchol_prows(o, s);
      for (int32_t i = q; i < o->rows[s] + nc; ++i) c.x[rl[i]] -= a * V[i];
    }
    if (bwork && c.bcount > 0) brow_sparse(c, s, a);
  }
}

void pull_column(spchol_pass *pass, int32_t p, const int32_t *list)
{
  spcholt *o = pass->chol;
  mathenvt *menv = o->menv;
  const int32_t n = o->n, nc = o->nc, r = o->rows[p];
  const bool lwork = pass->mode != SPCHOL_ONLY_B;
  const bool bwork = pass->mode != SPCHOL_ONLY_L && pass->b.c > 0;
  const int64_t t0 = osutil_now();
  colpull c{pass, p, spchol_pfirst(o, p), nullptr, nullptr, nullptr, nullptr, nullptr, 0};
  if (lwork) {
    // x and y share one buffer, so only x is freed at the end. Both are indexed up to n + nc
    // because border rows have row numbers past the matrix.
    c.x = SPCHOL_BUF(o, 2 * (static_cast<int64_t>(n) + nc), double);
    if (!c.x) {
      spchol_fail(pass->status, SPCHOL_ERR_SPACE);
      return;
    }
    c.y = c.x + n + nc;
  }
  if (bwork) {
    c.b = SPCHOL_BUF(o, 2 * static_cast<int64_t>(pass->b.c), double);
    if (!c.b) {
      SPCHOL_BUFFREE(o, c.x);
      spchol_fail(pass->status, SPCHOL_ERR_SPACE);
      return;
    }
    c.btmp = c.b + pass->b.c;
    load_brow(c);
  }
  const int32_t *rl = spchol_prows(o, p);
  double *V = spchol_pvals(o, p);
  // Rows 7, 8, 9, 10 pass the test as 10 = 7 + 4 - 1; a plain copy then replaces the indexed
  // scatter and gather.
  const bool contiguous = contiguous_rows(rl, r + nc);
  if (lwork) {
    // x is set only at the target's rows. Updates must stay within them, since the gather below
    // reads nothing else.
    if (contiguous)
      menv->k.copy(r + nc, V, 1, c.x + rl[0], 1);
    else
      menv->k.sctr(r + nc, V, rl, c.x);
  }
  const int32_t items = list[0];
  const int32_t *item = list + 1;
  for (int32_t k = 0; k < items && spchol_status(pass->status) == 0; ++k) {
    if (item[0] == kStair) {
      col_staircase(c, item, lwork, bwork);
      // Staircase items vary in length, so the stairs are walked: two stairs with 1 and 3 sources
      // give 2 + 3 + 5 = 10 words.
      int32_t len = 2;
      for (int32_t st = 0; st < item[1]; ++st) len += 2 + item[len];
      item += len;
    } else {
      SYSENV_ASSERT(o->env, item[0] == kSparse);
      col_sparse(c, item, lwork, bwork);
      item += 2 + 2 * item[1];
    }
  }
  if (lwork) {
    if (contiguous)
      menv->k.copy(r + nc, c.x + rl[0], 1, V, 1);
    else
      menv->k.gthr(r + nc, c.x, V, rl);
  }
  // Writes back through the columns chosen by load_brow, which leaves the stored order of the row
  // unchanged.
  if (bwork) menv->k.gthr(c.bcount, c.b, pass->b.val + pass->b.start[c.j], c.bcols);
  SPCHOL_BUFFREE(o, c.b);
  SPCHOL_BUFFREE(o, c.x);
  spchol_tick(o, 8, t0);
}

// ---- Pull into a wider target ------------------------------------------------------------

struct panelpull {
  spchol_pass *pass;
  int32_t p, f, w;
  int32_t *map1, *map2;  // row -> position in p's list; stair rows -> positions
  bmap bm;
  bool lwork, bwork;
};

// The several-stair case: narrow panels through a ring of columns multiplied
// 256 at a time, wide ones straight into T.
void stairs_ring(panelpull &pp, const int32_t *item, double *T, int32_t ldt, int32_t a)
{
  spchol_pass *pass = pp.pass;
  spcholt *o = pass->chol;
  mathenvt *menv = o->menv;
  const spchol_sched *s = o->sched;
  const int32_t nc = o->nc, W1 = item[3];
  const int32_t *st = item + 2;
  for (int32_t k = 0; k < item[1] && spchol_status(pass->status) == 0; ++k) {
    // A shorter stair starts off rows further down and reaches only the last aa of the a target
    // columns: W1 = 10, W = 7 and a = 4 give off = 3 and aa = 1.
    const int32_t V = st[0], W = st[1], off = W1 - W, aa = a - off;
    if (pp.lwork) {
      const int64_t t16 = osutil_now();
      const int32_t ld = menv->k.padld(menv, nc + W);
      // Room for two batches of 256 columns. Full flushes move flushed in steps of 256, so a batch
      // starts at slot 0 or 256 and does not wrap around the end.
      double *ring = SPCHOL_BUF(o, 512 * static_cast<int64_t>(ld), double);
      double *acc = SPCHOL_BUF(o, static_cast<int64_t>(ld) * aa, double);
      spchol_tick(o, 16, t16);
      if (!ring || !acc) {
        SPCHOL_BUFFREE(o, acc);
        SPCHOL_BUFFREE(o, ring);
        spchol_fail(pass->status, SPCHOL_ERR_SPACE);
        return;
      }
      int64_t copied = 0, flushed = 0;
      bool anyflush = false;
      // Multiplies the columns copied since the last flush into acc. The accumulator is cleared on
      // the first real flush only, so a stair made of wide panels alone does no work on it.
      auto flush = [&](int64_t upto) {
        if (upto == flushed) return;
        const int64_t t32 = osutil_now();
        if (!anyflush) menv->k.gezero(menv, ld, aa, acc, ld);
        anyflush = true;
        int32_t local;
        mathenv_statusinit(menv, 0, &local);
        menv->k.psyrktrap(menv, pass->cotton, pass->threads, MATHENV_COLMAJOR, MATHENV_LOWER,
                          MATHENV_NOTRANS, W + nc, static_cast<int32_t>(upto - flushed), aa, 1.0,
                          ring + (flushed % 512) * ld, ld, 1.0, acc, ld, &local);
        if (mathenv_statusget(menv, &local) != 0) spchol_fail(pass->status, SPCHOL_ERR_KERNEL);
        flushed = upto;
        spchol_tick(o, 32, t32);
      };
      for (int32_t v = 0; v < V; ++v) {
        const int32_t q = st[2 + v];
        for (int32_t qq = q; qq < q + s->toend[q]; ++qq) {
          const int32_t wq = o->width[qq];
          const double *A = spchol_pvals(o, qq) + at(o->rows[qq] - W, wq);
          // Panels of 32 or more columns are multiplied straight into T; copying pays only for
          // narrow ones, which are too thin to be multiplied efficiently one by one.
          if (wq >= 32) {
            const int64_t t17 = osutil_now();
            // Offset by off rows and off columns, so the stair's diagonal falls on the diagonal of
            // T.
            spchol_partialsyrk(o, pass->cotton, pass->threads, 0, wq, W + nc, aa, 1.0, A, wq,
                               T + at(off, ldt) + off, ldt, pass->status);
            spchol_tick(o, 17, t17);
            continue;
          }
          for (int32_t col = 0; col < wq; ++col) {
            const int64_t t18 = osutil_now();
            // Source columns have stride wq in the row-ordered panel and become contiguous in the
            // ring.
            menv->k.copy(W + nc, A + col, wq, ring + (copied % 512) * ld, 1);
            ++copied;
            spchol_tick(o, 18, t18);
            if (copied - flushed == 256) flush(copied);
          }
        }
      }
      // Handles the last batch of fewer than 256 columns and does nothing when none are waiting.
      flush(copied);
      // acc is ordered by columns and T by rows, so the sum is converted while being added.
      // Without a flush acc was not cleared and must not be read.
      if (anyflush && spchol_status(pass->status) == 0) {
        const int64_t t22 = osutil_now();
        int32_t local;
        mathenv_statusinit(menv, 0, &local);
        menv->k.trapadd(menv, W + nc, aa, MATHENV_COLMAJOR, MATHENV_ROWMAJOR, 1.0, acc, ld,
                        T + at(off, ldt) + off, ldt, &local);
        if (mathenv_statusget(menv, &local) != 0) spchol_fail(pass->status, SPCHOL_ERR_KERNEL);
        spchol_tick(o, 22, t22);
      }
      const int64_t t19 = osutil_now();
      SPCHOL_BUFFREE(o, acc);
      SPCHOL_BUFFREE(o, ring);
      spchol_tick(o, 19, t19);
    }
    if (pp.bwork) {
      const int64_t t21 = osutil_now();
      for (int32_t v = 0; v < V; ++v) {
        const int32_t q = st[2 + v];
        spcholpull_super_to_panel_b(pass, q, o->rows[q] - W, aa, pp.bm.patsize, pp.bm.colmap);
      }
      spchol_tick(o, 21, t21);
    }
    st += 2 + V;
  }
}

// Gathers the products of all sources in the dense temporary T, then subtracts T from the target
// in one scatter, so the indexed access to the target happens once per staircase. The B part
// updates the target's rows directly and needs no T.
void panel_staircase(panelpull &pp, const int32_t *item)
{
  spchol_pass *pass = pp.pass;
  spcholt *o = pass->chol;
  mathenvt *menv = o->menv;
  const spchol_sched *s = o->sched;
  const int32_t nc = o->nc;
  const int64_t t11 = osutil_now();
  const int32_t W1 = item[3], s1 = item[4];
  const int32_t *rl = spchol_prows(o, s1) + (o->rows[s1] - W1);
  // Number of source rows that are columns of the target: with f = 20, w = 4 and rows 21, 23, 30,
  // a is 2.
  int32_t a = 0;
  while (a < W1 && rl[a] < pp.f + pp.w) ++a;
  const bool onestair = item[1] == 1 && item[2] == 1;
  double *T = nullptr;
  int32_t ldt = 0;
  if (pp.lwork) {
    // Joins the two lists, so T's row i goes to position map2[i] of the target. The first a
    // entries also serve as column offsets, because a panel's row list begins with its own
    // columns.
    for (int32_t i = 0; i < W1 + nc; ++i) pp.map2[i] = pp.map1[rl[i]];
    ldt = menv->k.padld(menv, a);
    T = SPCHOL_BUF(o, static_cast<int64_t>(W1 + nc) * ldt, double);
    if (!T) {
      spchol_fail(pass->status, SPCHOL_ERR_SPACE);
      return;
    }
    // Both branches below add to T, so it must start at zero.
    menv->k.zero(static_cast<int64_t>(W1 + nc) * ldt, T, 1);
  }
  // A single source has nothing to batch with others and goes straight into T without the ring.
  if (onestair) {
    const int64_t t12 = osutil_now();
    if (pp.lwork)
      for (int32_t qq = s1; qq < s1 + s->toend[s1]; ++qq) {
        const int32_t wq = o->width[qq];
        const int64_t t13 = osutil_now();
        spchol_partialsyrk(o, pass->cotton, pass->threads, 0, wq, W1 + nc, a, 1.0,
                           spchol_pvals(o, qq) + at(o->rows[qq] - W1, wq), wq, T, ldt,
                           pass->status);
        spchol_tick(o, 13, t13);
      }
    if (pp.bwork) {
      const int64_t t14 = osutil_now();
      spcholpull_super_to_panel_b(pass, s1, o->rows[s1] - W1, a, pp.bm.patsize, pp.bm.colmap);
      spchol_tick(o, 14, t14);
    }
    spchol_tick(o, 12, t12);
  } else {
    const int64_t t15 = osutil_now();
    stairs_ring(pp, item, T, ldt, a);
    spchol_tick(o, 15, t15);
  }
  if (pp.lwork) {
    // After a failure T may be incomplete, so it is dropped without touching the target but still
    // freed.
    if (spchol_status(pass->status) == 0) {
      const int64_t t24 = osutil_now();
      int32_t local;
      mathenv_statusinit(menv, 0, &local);
      menv->k.trapscatter(menv, W1 + nc, a, MATHENV_ROWMAJOR, 0, 0, MATHENV_ROWMAJOR, pp.map2,
                          -1.0, T, ldt, spchol_pvals(o, pp.p), pp.w, &local);
      spchol_tick(o, 24, t24);
    }
    const int64_t t23 = osutil_now();
    SPCHOL_BUFFREE(o, T);
    spchol_tick(o, 23, t23);
  }
  spchol_tick(o, 11, t11);
}

void panel_sparse(panelpull &pp, const int32_t *item)
{
  spchol_pass *pass = pp.pass;
  spcholt *o = pass->chol;
  const int64_t t10 = osutil_now();
  const int32_t K = item[1], nc = o->nc, f = pp.f, w = pp.w;
  const int32_t rp = o->rows[pp.p];
  const int32_t *rlp = spchol_prows(o, pp.p);
  double *Vp = spchol_pvals(o, pp.p);
  for (int32_t k = 0; k < K && spchol_status(pass->status) == 0; ++k) {
    const int32_t sidx = item[2 + 2 * k], q = item[3 + 2 * k];
    const int32_t rs = o->rows[sidx];
    const int32_t *rls = spchol_prows(o, sidx);
    const double *Vs = spchol_pvals(o, sidx);
    const int32_t c0 = rls[q], m = rs + nc - q;
    // Counts the source rows from q on that are columns of the target, i.e. the number of target
    // columns this source updates.
    int32_t e = 0;
    while (e < rs - q && rls[q + e] < f + w) ++e;
    if (pp.lwork) {
      // When as many rows remain in the source as in the target from c0 down and both end in the
      // same row, the two tails coincide and no map is needed. With f = 20, c0 = 22, rp = 10, rs =
      // 12 and q = 4, both have 8.
      if (rs - q == rp - (c0 - f) && rls[rs - 1] == rlp[rp - 1]) {
        const int32_t K2 = std::min(f + w - c0, rs - q);
        for (int32_t kk = 0; kk < K2; ++kk) {
          const double vk = Vs[q + kk];
          // Points at the row of c0 in target column c0 + kk, so i = kk lands on the diagonal and
          // the loop stays in the lower part.
          double *col = Vp + at(c0 - f, w) + (c0 - f + kk);
          for (int32_t i = kk; i < m; ++i) col[at(i, w)] -= Vs[q + i] * vk;
        }
      } else {
        for (int32_t i = 0; i < m; ++i) pp.map2[i] = pp.map1[rls[q + i]];
        spchol_scattercolupdate(o, m, e, Vs + q, pp.map2, Vp, w, pass->status);
      }
    }
    if (pp.bwork) {
      const spchol_bstore &B = pass->b;
      for (int32_t kk = 0; kk < e; ++kk) {
        const int32_t i = rls[q + kk];
        const double a = Vs[q + kk];
        // Shifted back by the pattern columns the row does not store, so full pattern positions
        // can index it: with 5 columns and a count of 3, position 2 is the row's first value.
        double *wi = B.val + B.start[i] - (pp.bm.patsize - B.cnt[i]);
        // The source has a single column, so its first row number is also its row in B.
        const int32_t col = rls[0];
        for (int64_t t = B.start[col]; t < B.start[col] + B.cnt[col]; ++t)
          wi[pp.bm.colmap[B.idx[t]]] -= a * B.val[t];
      }
    }
  }
  spchol_tick(o, 10, t10);
}

void pull_panel(spchol_pass *pass, int32_t p, const int32_t *list)
{
  spcholt *o = pass->chol;
  const int32_t n = o->n, nc = o->nc, r = o->rows[p];
  const int64_t t9 = osutil_now();
  panelpull pp{pass, p, spchol_pfirst(o, p), o->width[p], nullptr, nullptr, bmap{}, false, false};
  pp.lwork = pass->mode != SPCHOL_ONLY_B;
  pp.bwork = pass->mode != SPCHOL_ONLY_L && pass->b.c > 0;
  pp.map1 = SPCHOL_BUF(o, 2 * (static_cast<int64_t>(n) + nc), int32_t);
  if (pp.bwork) pp.bm.colmap = SPCHOL_BUF(o, pass->b.c, int32_t);
  // A null column map counts as a failure only when there is B work, since otherwise none was
  // requested.
  if (!pp.map1 || (pp.bwork && !pp.bm.colmap)) {
    SPCHOL_BUFFREE(o, pp.bm.colmap);
    SPCHOL_BUFFREE(o, pp.map1);
    spchol_fail(pass->status, SPCHOL_ERR_SPACE);
    return;
  }
  pp.map2 = pp.map1 + n + nc;
  const int32_t *rl = spchol_prows(o, p);
  // Only the target's rows get an entry. A source row missing from the target's list would read an
  // unset position.
  for (int32_t k = 0; k < r + nc; ++k) pp.map1[rl[k]] = k;
  if (pp.bwork) {
    const int32_t F = p - (o->sched->position[p] - 1);
    const int32_t *pl = pass->b.patlist + pass->b.patoffset[F];
    pp.bm.patsize = pl[0];
    for (int32_t i = 0; i < pl[0]; ++i) pp.bm.colmap[pl[2 + i]] = i;
  }
  const int32_t items = list[0];
  const int32_t *item = list + 1;
  for (int32_t k = 0; k < items && spchol_status(pass->status) == 0; ++k) {
    if (item[0] == kStair) {
      panel_staircase(pp, item);
      int32_t len = 2;
      for (int32_t st = 0; st < item[1]; ++st) len += 2 + item[len];
      item += len;
    } else if (item[0] == kSparse) {
      panel_sparse(pp, item);
      item += 2 + 2 * item[1];
    } else {
      const char *name = pass->mode == SPCHOL_ONLY_L         ? "ONLY_L Invalid pull panel: %d"
                         : pass->mode == SPCHOL_ONLY_L_AND_B ? "ONLY_L_AND_B Invalid pull"
                                                             : "ONLY_B Invalid pull";
      // An unknown tag leaves the item's length unknown, so the rest of the list could not be
      // walked.
      sysenv_fatal(o->env, __FILE__, __LINE__, name, p);
    }
  }
  SPCHOL_BUFFREE(o, pp.bm.colmap);
  SPCHOL_BUFFREE(o, pp.map1);
  spchol_tick(o, 9, t9);
}

// Pulls every item of p's list into p, in the pass's mode.
void pull(spchol_pass *pass, int32_t p)
{
  spcholt *o = pass->chol;
  const int64_t t7 = osutil_now();
  const int32_t *list = o->sched->pull + o->sched->pullstart[p];
  // The first word is the number of items; with none, the work buffers are not allocated at all.
  if (list[0] > 0) {
    if (o->width[p] == 1)
      pull_column(pass, p, list);
    else
      pull_panel(pass, p, list);
  }
  spchol_tick(o, 7, t7);
}

struct panelbody {
  spchol_pass *pass;
  int32_t F;
};

void panel_body(int32_t i, void *closure)
{
  const panelbody *pb = static_cast<const panelbody *>(closure);
  // Once one panel has failed, the remaining iterations return without work.
  if (spchol_status(pb->pass->status) == 0) pull(pb->pass, pb->F + i);
}

// One worker: its start supernodes, and the parents it finishes last.
void worker(int32_t i, spchol_pass *pass)
{
  spcholt *o = pass->chol;
  const spchol_sched *s = o->sched;
  for (int32_t k = s->groupstart[i]; k < s->groupstart[i + 1]; ++k) {
    for (int32_t F = s->grouplist[k];;) {
      // Skipped after a failure, which also ends the climb below before the parent's counter is
      // touched.
      if (spchol_status(pass->status) == 0) spcholpull_supernode(pass, F);
      F = s->parent[F];
      // A parent of n marks a root. For a parent with three children, the first two workers to
      // arrive bring the counter to 2 and 1 and leave; the one that reaches 0 goes on with the
      // parent. The counters are used up by this and must be set again before another run.
      if (spchol_status(pass->status) != 0 || F == o->n ||
          sysatomic_decrement(s->counters, F) != 0)
        break;
    }
  }
}

}  // namespace

void spcholpull_panel_l(spcholt *chol, cottont *cotton, int32_t threads, int32_t p,
                        int32_t *status)
{
  // The empty B store is harmless because ONLY_L switches off the B work before it is read.
  spchol_pass pass{chol, cotton, threads, SPCHOL_ONLY_L, spchol_bstore{}, status};
  pull(&pass, p);
}

// Both variants run the same code, since the mode travels in the pass.
void spcholpull_panel_lb(spchol_pass *pass, int32_t p) { pull(pass, p); }
void spcholpull_panel_b(spchol_pass *pass, int32_t p) { pull(pass, p); }
void spcholpull_panel_l_body(int32_t i, void *closure) { panel_body(i, closure); }
void spcholpull_panel_lb_body(int32_t i, void *closure) { panel_body(i, closure); }
void spcholpull_panel_b_body(int32_t i, void *closure) { panel_body(i, closure); }

// Requires that all sources in the pull lists are finished. The order is fixed: pull all updates,
// factor the supernode, then solve for its B rows, which needs the final diagonal.
void spcholpull_supernode(spchol_pass *pass, int32_t F)
{
  spcholt *o = pass->chol;
  const spchol_sched *s = o->sched;
  const int32_t P = s->toend[F];
  const int32_t *list = s->pull + s->pullstart[F];
  const bool bwork = pass->mode != SPCHOL_ONLY_L && pass->b.c > 0;
  if (P == 1 && o->width[F] == 1) {
    if (list[0] > 0) pull(pass, F);
    if (spchol_status(pass->status) != 0) return;
    if (pass->mode != SPCHOL_ONLY_B) single_pivot(pass, F);
    if (bwork && spchol_status(pass->status) == 0) {
      const int32_t j = spchol_pfirst(o, F);
      // Divides the B row by the diagonal of L, so this must follow the pivot step; in ONLY_B the
      // diagonal is the one already stored.
      o->menv->k.scal(pass->b.cnt[j], 1.0 / spchol_pvals(o, F)[0], pass->b.val + pass->b.start[j],
                      1);
    }
    return;
  }
  const int64_t t0 = osutil_now();
  const int32_t threads = pass->cotton ? pass->threads : 1;
  const bool last = F + P == o->npanels;
  // Small supernodes pull one panel after another: 5 panels give 15 and stay sequential, 6 give 21
  // and go parallel.
  if (threads == 1 || P == 1 || P * (P + 1) / 2 < 17) {
    for (int32_t q = F; q < F + P && spchol_status(pass->status) == 0; ++q) pull(pass, q);
  } else {
    panelbody pb{pass, F};
    // Panels can be pulled at the same time because each iteration writes only its own panel and B
    // rows and reads supernodes that are already finished.
    if (cotton_for32(pass->cotton, threads > 1, 0, P, 1, panel_body, &pb) != COTTON_OK)
      spchol_fail(pass->status, SPCHOL_ERR_SPACE);
  }
  spchol_tick(o, last ? 3 : 2, t0);
  spchol_tick(o, 42, t0);
  // Must come before the factorization, which would otherwise work on panels with missing updates.
  if (spchol_status(pass->status) != 0) return;
  if (pass->mode != SPCHOL_ONLY_B) {
    const int64_t t43 = osutil_now();
    // The panel factorization uses the spchol_pivot1 rule, so mode 2 is limited to single-column
    // supernodes.
    SYSENV_ASSERT(o->env, o->ipar[SPCHOL_IPAR_PIVOTMODE] == 1);
    if (P < 3 || threads == 1)
      spcholfactorsuper_sequential(o, pass->cotton, threads, F, pass->status);
    else
      spcholfactorsuper_super(o, pass->cotton, threads, F, 0, P, pass->status);
    spchol_tick(o, 43, t43);
    if (last) spchol_tick(o, 5, t43);
  }
  if (bwork && spchol_status(pass->status) == 0) spcholpull_super_bsolve(pass, F);
}

// Handles one panel instead of a whole supernode. The panels of a supernode must be given in
// order, because the step applies the updates of the panels from F up to p, which have to be
// factored by then.
void spcholpull_panelstep(spchol_pass *pass, int32_t p)
{
  spcholt *o = pass->chol;
  const spchol_sched *s = o->sched;
  SYSENV_ASSERT(o->env, pass->mode == SPCHOL_ONLY_L);
  const int32_t F = p - (s->position[p] - 1);
  // A single-column supernode is complete in one step and has its own pivot code, which also
  // covers mode 2.
  if (s->toend[F] == 1 && o->width[F] == 1) {
    spcholpull_supernode(pass, F);
    return;
  }
  pull(pass, p);
  if (spchol_status(pass->status) != 0) return;
  SYSENV_ASSERT(o->env, o->ipar[SPCHOL_IPAR_PIVOTMODE] == 1);
  spcholfactorsuper_step(o, pass->cotton, pass->cotton ? pass->threads : 1, F, p, pass->status);
}

void spcholpull_worker_l(int32_t i, void *closure)
{
  worker(i, static_cast<spchol_pass *>(closure));
}

void spcholpull_worker_lb(int32_t i, void *closure)
{
  worker(i, static_cast<spchol_pass *>(closure));
}

void spcholpull_worker_b(int32_t i, void *closure)
{
  worker(i, static_cast<spchol_pass *>(closure));
}

void spcholpull_run(spchol_pass *pass)
{
  spcholt *o = pass->chol;
  const spchol_sched *s = o->sched;
  cotton_body32 body = pass->mode == SPCHOL_ONLY_L         ? spcholpull_worker_l
                       : pass->mode == SPCHOL_ONLY_L_AND_B ? spcholpull_worker_lb
                                                           : spcholpull_worker_b;
  // Needs at least two groups, as a group is the unit of work handed to a thread. Otherwise the
  // groups run one after another in the same loop.
  const int32_t parallel = s->parallel && pass->threads > 1 && s->ngroups >= 2;
  if (cotton_for32(pass->cotton, parallel, 0, s->ngroups, 1, body, pass) != COTTON_OK)
    spchol_fail(pass->status, SPCHOL_ERR_SPACE);
}
