// Solve L W = B for a sparse block B of c columns stored by rows of the
// factor, whose row patterns are already those of W: supernodes in
// increasing order; a single-column supernode pulls the contributions of
// single-column sources through its pull list into a dense row; a supernode
// of several columns solves its rows as dense blocks (over the union of its
// rows' patterns when that is at least three quarters full, else over
// column blocks that stay at least half full) and pushes its contributions
// into the B rows below it.
//
// Result 0, 1 when scratch memory is missing, 4 when a parallel dense
// kernel failed (B is then partly updated).
#include <algorithm>

#include "math/spchol/spchol_detail.h"

namespace {

inline int64_t at(int64_t row, int32_t w) { return row * w; }

enum : int32_t { kSparse = 0, kStair = 2 };

struct spmat {
  spcholt *o;
  cottont *cotton;
  int32_t threads;
  int32_t c;
  const int32_t *cnt;
  const int64_t *start;
  const int32_t *idx;
  double *val;
  double *row;       // dense row, c entries
  int32_t *pos;      // column -> position in the supernode's column order, -1 none
  int32_t *order;    // the supernode's columns in that order
  int32_t *blockof;  // per position: its column block
  int32_t *bfirst;   // per column block: first row (within the supernode)
  int32_t *bcol;     // per column block: first position; bcol[nb] = all
  int64_t *barea;    // per column block: start in the area
  double *area;
  int64_t areasize;
  int32_t *status;
};

// A source takes part in the pull when it is a single-column supernode with
// a non-empty B row.
bool qualifies(const spmat &m, int32_t s)
{
  return m.o->width[s] == 1 && m.o->sched->toend[s] == 1 && m.cnt[spchol_pfirst(m.o, s)] > 0;
}

// Calls add(row, position of row in the source's list) for every listed
// qualifying source of panel p's pull list and every one of the source's
// rows from that position on that lies in [lo, hi).
template <class Add>
void pull_sources(const spmat &m, int32_t p, int32_t lo, int32_t hi, Add add)
{
  spcholt *o = m.o;
  const int32_t *list = o->sched->pull + o->sched->pullstart[p];
  const int32_t *item = list + 1;
  for (int32_t k = 0; k < list[0]; ++k) {
    auto source = [&](int32_t s, int32_t q) {
      if (!qualifies(m, s)) return;
      const int32_t *rl = spchol_prows(o, s);
      for (int32_t i = q; i < o->rows[s] && rl[i] < hi; ++i)
        if (rl[i] >= lo) add(s, i);
    };
    if (item[0] == kStair) {
      const int32_t *st = item + 2;
      for (int32_t t = 0; t < item[1]; ++t) {
        const int32_t V = st[0], W = st[1];
        for (int32_t v = 0; v < V; ++v) source(st[2 + v], o->rows[st[2 + v]] - W);
        st += 2 + V;
      }
      item = st;
    } else {
      SYSENV_ASSERT(o->env, item[0] == kSparse);
      for (int32_t t = 0; t < item[1]; ++t) source(item[2 + 2 * t], item[3 + 2 * t]);
      item += 2 + 2 * item[1];
    }
  }
}

void single_column(spmat &m, int32_t p)
{
  spcholt *o = m.o;
  mathenvt *menv = o->menv;
  const int32_t f = spchol_pfirst(o, p);
  double *bf = m.val + m.start[f];
  const int32_t *cf = m.idx + m.start[f];
  menv->k.sctr(m.cnt[f], bf, cf, m.row);
  pull_sources(m, p, f, f + 1, [&](int32_t s, int32_t i) {
    const int32_t j = spchol_pfirst(o, s);
    menv->k.axpyi(m.cnt[j], -spchol_pvals(o, s)[i], m.val + m.start[j], m.idx + m.start[j],
                  m.row);
  });
  menv->k.gthr(m.cnt[f], m.row, bf, cf);
  menv->k.scal(m.cnt[f], 1.0 / spchol_pvals(o, p)[0], bf, 1);
}

// The columns of the supernode's rows d .. k-1 in order of first appearance,
// cut into column blocks (one block on the dense path).
int32_t column_blocks(spmat &m, int32_t f, int32_t d, int32_t k, bool dense)
{
  int32_t ncols = 0, nb = 0;
  int64_t zeros = 0;
  for (int32_t i = d; i < k; ++i) {
    const int32_t *ci = m.idx + m.start[f + i];
    const int32_t first = ncols;
    for (int32_t t = 0; t < m.cnt[f + i]; ++t)
      if (m.pos[ci[t]] < 0) {
        m.pos[ci[t]] = ncols;
        m.order[ncols++] = ci[t];
      }
    const int32_t fresh = ncols - first;
    if (fresh == 0) continue;
    bool join = nb > 0 && dense;
    if (nb > 0 && !dense) {
      const int64_t cols = first - m.bcol[nb - 1];
      const int64_t rowsin = i - m.bfirst[nb - 1];
      const int64_t z = zeros + static_cast<int64_t>(fresh) * rowsin;
      join = cols <= 255 && 2 * z <= (cols + fresh) * (k - m.bfirst[nb - 1]);
      if (join) zeros = z;
    }
    if (!join) {
      m.bfirst[nb] = i;
      m.bcol[nb] = first;
      ++nb;
      zeros = 0;
    }
    for (int32_t t = first; t < ncols; ++t) m.blockof[t] = nb - 1;
  }
  m.bcol[nb] = ncols;
  return nb;
}

// Area entry of the supernode's row i (block rows continue with the
// external rows) at column position t.
inline double &area_at(const spmat &m, int32_t i, int32_t t)
{
  const int32_t b = m.blockof[t];
  const int32_t w = m.bcol[b + 1] - m.bcol[b];
  return m.area[m.barea[b] + at(i - m.bfirst[b], w) + (t - m.bcol[b])];
}

void multi_column(spmat &m, int32_t p, int32_t k)
{
  spcholt *o = m.o;
  mathenvt *menv = o->menv;
  const spchol_sched *s = o->sched;
  const int32_t f = spchol_pfirst(o, p), r = o->rows[p];
  int32_t d = 0;
  while (m.cnt[f + d] == 0) ++d;
  const int32_t e = m.cnt[f + k - 1];
  int64_t total = 0;
  for (int32_t i = d; i < k; ++i) total += m.cnt[f + i];
  const bool dense = !(4 * total < 3LL * (k - d) * e);
  const int32_t nb = column_blocks(m, f, d, k, dense);
  SYSENV_ASSERT(o->env, m.bcol[nb] == e);
  int64_t size = 0;
  for (int32_t b = 0; b < nb; ++b) {
    m.barea[b] = size;
    size += static_cast<int64_t>(r - m.bfirst[b]) * (m.bcol[b + 1] - m.bcol[b]);
  }
  SYSENV_ASSERT(o->env, size <= m.areasize);
  menv->k.zero(size, m.area, 1);
  for (int32_t i = d; i < k; ++i) {
    const int32_t *ci = m.idx + m.start[f + i];
    const double *vi = m.val + m.start[f + i];
    for (int32_t t = 0; t < m.cnt[f + i]; ++t) area_at(m, i, m.pos[ci[t]]) = vi[t];
  }
  for (int32_t q = p; q < p + s->toend[p]; ++q) {
    const int32_t fq = spchol_pfirst(o, q);
    pull_sources(m, q, fq, fq + o->width[q], [&](int32_t src, int32_t i) {
      const int32_t row = spchol_prows(o, src)[i] - f;
      SYSENV_ASSERT(o->env, row >= d && row < k);
      const int32_t j = spchol_pfirst(o, src);
      const double l = spchol_pvals(o, src)[i];
      for (int64_t t = m.start[j]; t < m.start[j] + m.cnt[j]; ++t)
        area_at(m, row, m.pos[m.idx[t]]) -= l * m.val[t];
    });
  }
  int32_t local;
  mathenv_statusinit(menv, 0, &local);
  for (int32_t b = 0; b < nb; ++b) {
    const int32_t w = m.bcol[b + 1] - m.bcol[b], d0 = m.bfirst[b];
    double *A = m.area + m.barea[b];
    for (int32_t q = p; q < p + s->toend[p]; ++q) {
      const int32_t fq = spchol_pfirst(o, q) - f, wq = o->width[q], rq = o->rows[q];
      if (fq + wq <= d0) continue;
      const int32_t t0 = std::max(0, d0 - fq), cq = wq - t0;
      const double *V = spchol_pvals(o, q);
      double *X = A + at(fq + t0 - d0, w);
      menv->k.ptrsm(menv, m.cotton, m.threads, MATHENV_ROWMAJOR, MATHENV_LEFT, MATHENV_LOWER,
                    MATHENV_NOTRANS, MATHENV_NONUNIT, cq, w, 1.0, V + at(t0, wq) + t0, wq, X, w,
                    &local);
      if (rq > wq)
        menv->k.pgemm(menv, m.cotton, m.threads, MATHENV_ROWMAJOR, MATHENV_NOTRANS,
                      MATHENV_NOTRANS, rq - wq, w, cq, -1.0, V + at(wq, wq) + t0, wq, X, w, 1.0,
                      A + at(fq + wq - d0, w), w, &local);
    }
  }
  if (mathenv_statusget(menv, &local) != 0) {
    spchol_fail(m.status, SPCHOL_ERR_KERNEL);
    return;
  }
  for (int32_t i = d; i < k; ++i) {
    const int32_t *ci = m.idx + m.start[f + i];
    double *vi = m.val + m.start[f + i];
    for (int32_t t = 0; t < m.cnt[f + i]; ++t) vi[t] = area_at(m, i, m.pos[ci[t]]);
  }
  const int32_t *rl = spchol_prows(o, p);
  for (int32_t i = k; i < r; ++i) {
    const int32_t row = rl[i];
    double *vr = m.val + m.start[row];
    const int32_t *cr = m.idx + m.start[row];
    menv->k.sctr(m.cnt[row], vr, cr, m.row);
    for (int32_t t = 0; t < e; ++t) m.row[m.order[t]] += area_at(m, i, t);
    menv->k.gthr(m.cnt[row], m.row, vr, cr);
  }
}

}  // namespace

int32_t spchol_solvespmat(spcholt *chol, cottont *cotton, int32_t threads, int32_t flag,
                          int32_t unused, int32_t c, const int32_t *cnt, const int64_t *start,
                          const int32_t *idx, double *val)
{
  (void)unused;
  if (c < 1) return SPCHOL_OK;
  sysenvt *env = chol->env;
  SYSENV_ASSERT(env, threads > 0 && flag == 0);
  systimert timer;
  spchol_tinfstart(chol, 0, &timer);
  const spchol_sched *s = chol->sched;
  int64_t F = 0;
  for (int32_t p = 0; p < chol->npanels; p += s->toend[p]) {
    const int32_t last = spchol_pfirst(chol, p) + spchol_superwidth(chol, p) - 1;
    F = std::max(F, static_cast<int64_t>(chol->rows[p]) * cnt[last]);
  }
  int32_t status = 0;
  spmat m{chol, cotton, cotton ? threads : 1, c, cnt, start, idx, val, nullptr, nullptr, nullptr,
          nullptr, nullptr, nullptr, nullptr, nullptr, F, &status};
  m.row = SPCHOL_BUF(chol, c, double);
  m.pos = SPCHOL_BUF(chol, c, int32_t);
  m.order = SPCHOL_BUF(chol, c, int32_t);
  m.blockof = SPCHOL_BUF(chol, c, int32_t);
  m.bfirst = SPCHOL_BUF(chol, c + 1, int32_t);
  m.bcol = SPCHOL_BUF(chol, c + 1, int32_t);
  m.barea = SPCHOL_BUF(chol, c + 1, int64_t);
  m.area = SPCHOL_BUF(chol, std::max<int64_t>(F, 1), double);
  int32_t result = SPCHOL_ERR_SPACE;
  if (m.row && m.pos && m.order && m.blockof && m.bfirst && m.bcol && m.barea && m.area) {
    for (int32_t k = 0; k < c; ++k) m.pos[k] = -1;
    for (int32_t p = 0; p < chol->npanels && spchol_status(&status) == 0; p += s->toend[p]) {
      const int32_t k = spchol_superwidth(chol, p);
      const int32_t f = spchol_pfirst(chol, p);
      SYSENV_ASSERT(env, spchol_prows(chol, p)[0] == f);
      if (cnt[f + k - 1] == 0) continue;
      if (k == 1) {
        single_column(m, p);
      } else {
        multi_column(m, p, k);
        for (int32_t t = 0; t < cnt[f + k - 1]; ++t) m.pos[m.order[t]] = -1;
      }
    }
    result = spchol_status(&status);
  }
  SPCHOL_BUFFREE(chol, m.area);
  SPCHOL_BUFFREE(chol, m.barea);
  SPCHOL_BUFFREE(chol, m.bcol);
  SPCHOL_BUFFREE(chol, m.bfirst);
  SPCHOL_BUFFREE(chol, m.blockof);
  SPCHOL_BUFFREE(chol, m.order);
  SPCHOL_BUFFREE(chol, m.pos);
  SPCHOL_BUFFREE(chol, m.row);
  spchol_tinfstop(chol, 0, 46, &timer);
  return result;
}
