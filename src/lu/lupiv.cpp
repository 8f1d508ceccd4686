// Pivot search and elimination of the Markowitz stage of the lu
// factorization. Active rows and columns sit in bucket queues keyed by their
// entry counts; rule 1 takes column and row singletons first and then walks
// the buckets upward looking for the least Markowitz cost
// (row count − 1)·(column count − 1) among entries that pass the threshold
// test |a| >= max(abspivtol, relpivtol·column maximum); rule 2 applies the
// threshold to both the column and the row maximum. The elimination
// subtracts multiples of the pivot row from the rows of the pivot column in
// the row file, stores the negated multipliers as an L column in the L file
// and keeps the column-file pattern and the queues up to date.
//
// Failure meaning: 12 when the storage runs out and L is still kept (the
// factorization then ends and the caller enlarges the storage); a pivot rule
// other than 1 or 2 and broken invariants are fatal (src/lu/lupiv).
#include <algorithm>
#include <cmath>

#include "cpub/sysenv.h"
#include "lu/lu.h"

namespace {

constexpr const char *SRC = "src/lu/lupiv";

void swappos(lut *o, int32_t a, int32_t b)
{
  int32_t ra = o->rowperm[a], rb = o->rowperm[b];
  o->rowperm[a] = rb;
  o->rowperm[b] = ra;
  o->upermb[ra] = b;
  o->upermb[rb] = a;
}

bool inqueue(const prquet *q, int32_t e) { return q->priority[e] != q->notqueued; }

// max(m, |v|) for m >= 0 that keeps m when v is NaN, as std::fmax does, without
// its library call in the innermost loops.
inline double maxmag(double m, double v)
{
  const double a = std::fabs(v);
  return a > m ? a : m;
}

// Column maximum over the column's active entries (through the row file).
double colmaxfresh(lut *o, double *colmax, int32_t j, uint64_t *work)
{
  if (colmax[j] < 0) {
    double m = 0;
    for (int32_t s = o->ufirc[j]; s < o->ufirc[j] + o->uusec[j]; ++s)
      m = maxmag(m, o->valr[o->posr[s]]);
    colmax[j] = m;
    *work += o->uusec[j];
  }
  return colmax[j];
}

double rowmaxfresh(lut *o, double *rowmax, int32_t i, uint64_t *work)
{
  if (rowmax[i] < 0) {
    double m = 0;
    for (int32_t k = o->ufirr[i]; k < o->ufirr[i] + o->uuser[i]; ++k) m = maxmag(m, o->valr[k]);
    rowmax[i] = m;
    *work += o->uuser[i];
  }
  return rowmax[i];
}

struct best {
  bool found = false;
  int64_t cost = 0;
  int32_t row = 0, col = 0;
  int64_t examined = 0;
  void offer(int64_t c, int32_t i, int32_t j)
  {
    if (!found || c < cost) {
      cost = c;
      row = i;
      col = j;
      found = true;
    }
  }
};

// Removes every element of count 0 from a queue; work 1 each.
void dropempty(prquet *q, uint64_t *work)
{
  int32_t e, p;
  while (prque_headof(q, 0) && prque_current(q, &e, &p)) {
    prque_remove(q, e);
    *work += 1;
  }
}

// Rule 1 singleton passes: true with the pivot when one is taken.
bool singletons1(lut *o, int32_t *prow, int32_t *pcol, int32_t *forward, uint64_t *work)
{
  prquet *cq = o->colqueue, *rq = o->rowqueue;
  int32_t e, p;
  if (prque_headof(cq, 1)) {
    while (prque_current(cq, &e, &p)) {
      int32_t s = o->ufirc[e];
      if (std::fabs(o->valr[o->posr[s]]) >= o->abspivtol) {
        *prow = o->subi[s];
        *pcol = e;
        return true;
      }
      prque_next(cq);
    }
  }
  dropempty(rq, work);
  if (prque_headof(rq, 1)) {
    while (prque_current(rq, &e, &p)) {
      int32_t k = o->ufirr[e], j = o->subj[k];
      if (!inqueue(cq, j)) {
        prque_unlink(rq, e);
        continue;
      }
      if (std::fabs(o->valr[k]) >= o->abspivtol) {
        *prow = e;
        *pcol = j;
        *forward = 0;
        return true;
      }
      prque_next(rq);
    }
  }
  return false;
}

void markowitz1(lut *o, double *colmax, best &b, uint64_t *work)
{
  prquet *cq = o->colqueue, *rq = o->rowqueue;
  const double u = o->relpivtol, t = o->abspivtol;
  const int64_t lim = o->searchlimit;
  int32_t kmax = o->ncol - o->stpf;
  if (o->nrow - o->stpf - o->stpb < kmax) kmax = o->nrow - o->stpf - o->stpb;
  if (kmax <= 1) return;
  int32_t e, p;
  for (int64_t k = 2; k <= kmax; ++k) {
    if (b.found && (b.examined >= lim || b.cost <= (k - 1) * (k - 1))) return;
    if (k <= o->nrow && prque_headof(cq, static_cast<int32_t>(k))) {
      while (prque_current(cq, &e, &p)) {
        *work += 2;
        double m = colmaxfresh(o, colmax, e, work);
        if (m < t) {
          prque_unlink(cq, e);
        } else {
          double h = std::fmax(t, m * u);
          for (int32_t s = o->ufirc[e]; s < o->ufirc[e] + o->uusec[e]; ++s) {
            if (std::fabs(o->valr[o->posr[s]]) >= h) {
              int32_t i = o->subi[s];
              b.offer((o->uuser[i] - 1) * (k - 1), i, e);
            }
          }
          *work += o->uusec[e];
          prque_next(cq);
        }
        b.examined += 1;
        if (b.found && (b.cost <= (k - 1) * (k - 1) || b.examined >= lim)) return;
      }
    }
    if (k > o->ncol || !prque_headof(rq, static_cast<int32_t>(k))) continue;
    *work += 2;
    if (b.found && (b.examined >= lim || b.cost <= k * (k - 1))) return;
    while (prque_current(rq, &e, &p)) {
      if (o->uuser[e] < 1) {
        prque_unlink(rq, e);
        b.examined += 1;
        continue;
      }
      bool acceptable = false;
      for (int32_t x = o->ufirr[e]; x < o->ufirr[e] + o->uuser[e]; ++x) {
        int32_t j = o->subj[x];
        if (o->invq[j] != o->nrow) continue;
        double a = std::fabs(o->valr[x]);
        double m = colmaxfresh(o, colmax, j, work);
        if (a >= t && a >= m * u) {
          acceptable = true;
          if (o->uusec[j] > k) b.offer((o->uusec[j] - 1) * (k - 1), e, j);
        }
      }
      *work += o->uuser[e];
      b.examined += 1;
      if (!acceptable) {
        prque_unlink(rq, e);
        continue;
      }
      if (b.found && (b.cost <= k * (k - 1) || b.examined >= lim)) return;
      prque_next(rq);
    }
  }
}

void search2(lut *o, double *rowmax, double *colmax, best &b, uint64_t *work)
{
  prquet *cq = o->colqueue, *rq = o->rowqueue;
  const double u = o->relpivtol, t = o->abspivtol;
  const int64_t lim = o->searchlimit;
  dropempty(cq, work);
  dropempty(rq, work);
  if (cq->count == 0) return;
  int64_t c = cq->lowest, r = rq->count > 0 ? rq->lowest : 0;
  const int64_t cmax = o->nrow - o->stpf - o->stpb, rmax = o->ncol - o->stpf;
  if (r > rmax || c > cmax) return;
  int64_t k = r < c ? r : c;
  int32_t e, p;
  do {
    for (; c <= k; ++c) {
      int64_t bound = (c - 1) * (r - 1);
      if (b.found && (b.examined >= lim || b.cost <= bound)) return;
      if (c > o->nrow || !prque_headof(cq, static_cast<int32_t>(c))) continue;
      while (prque_current(cq, &e, &p)) {
        double m = colmaxfresh(o, colmax, e, work);
        if (m < t) {
          prque_unlink(cq, e);
        } else {
          double h = std::fmax(t, m * u);
          for (int32_t s = o->ufirc[e]; s < o->ufirc[e] + o->uusec[e]; ++s) {
            double a = std::fabs(o->valr[o->posr[s]]);
            int32_t i = o->subi[s];
            if (a < h || o->uuser[i] < k) continue;
            int64_t cost = (o->uuser[i] - 1) * (c - 1);
            if (!b.found || cost < b.cost) {
              if (a >= rowmaxfresh(o, rowmax, i, work) * u) b.offer(cost, i, e);
            }
          }
          *work += o->uusec[e];
          prque_next(cq);
        }
        b.examined += 1;
        if (b.found && (b.cost <= bound || b.examined >= lim)) return;
      }
    }
    for (; r <= k; ++r) {
      int64_t bound = (r - 1) * (c - 1);
      if (b.found && (b.examined >= lim || b.cost <= bound)) return;
      if (r > o->ncol || !prque_headof(rq, static_cast<int32_t>(r))) continue;
      while (prque_current(rq, &e, &p)) {
        double m = rowmaxfresh(o, rowmax, e, work);
        if (m < t) {
          prque_unlink(rq, e);
        } else {
          double h = std::fmax(t, m * u);
          for (int32_t x = o->ufirr[e]; x < o->ufirr[e] + o->uuser[e]; ++x) {
            int32_t j = o->subj[x];
            double a = std::fabs(o->valr[x]);
            if (a < h || o->uusec[j] <= k || !inqueue(cq, j)) continue;
            int64_t cost = (o->uusec[j] - 1) * (r - 1);
            if (!b.found || cost < b.cost) {
              if (a >= colmaxfresh(o, colmax, j, work) * u) b.offer(cost, e, j);
            }
          }
          *work += o->uuser[e];
          prque_next(rq);
        }
        b.examined += 1;
        if (b.found && (b.cost <= bound || b.examined >= lim)) return;
      }
    }
    if (r > rmax) return;
    ++k;
  } while (c <= cmax);
}

}  // namespace

void lupiv_search(lut *o, double *rowmax, double *colmax, int32_t *prow, int32_t *pcol,
                  int32_t *forward)
{
  systimert t0;
  lu_tick(o, &t0);
  *prow = o->nrow;
  *pcol = o->ncol;
  *forward = 1;
  uint64_t work = 0;
  best b;
  if (o->pivotrule == 1) {
    dropempty(o->colqueue, &work);
    if (o->colqueue->count > 0) {
      if (!singletons1(o, prow, pcol, forward, &work)) {
        markowitz1(o, colmax, b, &work);
        if (b.found) {
          *prow = b.row;
          *pcol = b.col;
        }
      }
    }
  } else if (o->pivotrule == 2) {
    search2(o, rowmax, colmax, b, &work);
    if (b.found) {
      *prow = b.row;
      *pcol = b.col;
    }
  } else {
    sysenv_fatal(o->env, SRC, __LINE__, "%s", "");
  }
  lu_charge(o, LUW_FACTORSEARCH, work, &t0);
}

void lupiv_place(lut *o, double value, int32_t r, int32_t c, int32_t forward)
{
  o->diag[r] = value;
  if (forward) {
    swappos(o, o->upermb[r], o->stpf);
    o->stpf += 1;
  } else {
    o->stpb += 1;
    swappos(o, o->upermb[r], o->nrow - o->stpb);
  }
  o->q[r] = c;
  if (c != o->ncol) o->invq[c] = r;
}

int32_t lupiv_makeroom(lut *o)
{
  if (o->factormode != 2) return LU_RES_STORAGE;
  // While L and U are kept, a larger storage saves the elimination done so
  // far: the storage at least doubles, and by more than any one request (a
  // row, a column and an L column) can ask for.
  if (o->growwhilefactor && !o->droplwhilefactor && !o->dropuwhilefactor &&
      lusto_grow(o, 2 * (static_cast<int64_t>(o->nrow) + o->ncol)) == LU_RES_OK)
    return LU_RES_OK;
  if (!o->droplwhilefactor) {
    o->droplwhilefactor = 1;
    o->lbeg = o->wsze;
    o->lupds = 0;
  }
  if (!o->dropuwhilefactor) {
    o->dropuwhilefactor = 1;
    auto emptyrow = [o](int32_t i) {
      sysenv_assert(o->env, SRC, __LINE__, o->uuser[i] >= 0 && o->uuser[i] <= o->uszer[i]);
      o->uuser[i] = 0;
      return lusto_resizerow(o, i, 0);
    };
    for (int32_t t = 0; t < o->stpf; ++t) {
      int32_t r = emptyrow(o->rowperm[t]);
      if (r != LU_RES_OK) return r;
    }
    for (int32_t t = o->nrow - o->stpb; t < o->nrow; ++t) {
      int32_t r = emptyrow(o->rowperm[t]);
      if (r != LU_RES_OK) return r;
    }
    int64_t w = 0;
    int32_t r = lusto_buildcols(SRC, __LINE__, o, &w);
    if (r != LU_RES_OK) return r;
  }
  return lusto_compressrows(o);
}

namespace {

// Removes the column-file entry at s of column j (the column's last entry
// moves into the hole).
void colremove(lut *o, int32_t j, int32_t s)
{
  int32_t last = o->ufirc[j] + o->uusec[j] - 1;
  if (s != last) {
    o->subi[s] = o->subi[last];
    o->posr[s] = o->posr[last];
    o->posc[o->posr[s]] = s;
  }
  o->uusec[j] -= 1;
}

// Removes the row-file entry at p of active row i.
void rowremove(lut *o, int32_t i, int32_t p)
{
  int32_t last = o->ufirr[i] + o->uuser[i] - 1;
  if (p != last) {
    o->subj[p] = o->subj[last];
    o->valr[p] = o->valr[last];
    o->posc[p] = o->posc[last];
    o->posr[o->posc[p]] = p;
  }
  o->uuser[i] -= 1;
}

// Appends (k, x) to row k and its twin to column j; both have room.
void appendentry(lut *o, int32_t k, int32_t j, double x)
{
  int32_t p = o->ufirr[k] + o->uuser[k]++;
  int32_t s = o->ufirc[j] + o->uusec[j]++;
  o->subj[p] = j;
  o->valr[p] = x;
  o->posc[p] = s;
  o->subi[s] = k;
  o->posr[s] = p;
}

// Fill of row k in column j with room made as the elimination rules say.
int32_t fillone(lut *o, int32_t k, int32_t j, double x, int32_t keepsize)
{
  if (o->uusec[j] == o->uszec[j]) {
    int32_t r = lusto_resizecol(o, j, o->uusec[j] + 1);
    if (r == LU_RES_STORAGE) {
      r = lupiv_makeroom(o);
      if (r != LU_RES_OK) return r;
      if (keepsize < 0) {
        if (o->uuser[k] == o->uszer[k]) r = lusto_resizerow(o, k, o->uuser[k] + 1);
      } else if (o->uszer[k] < keepsize) {
        r = lusto_resizerow(o, k, keepsize);
      }
      if (r != LU_RES_OK) return r;
      r = lusto_resizecol(o, j, o->uusec[j] + 1);
    }
    if (r != LU_RES_OK) return r;
  }
  appendentry(o, k, j, x);
  return LU_RES_OK;
}

}  // namespace

namespace {

// The state of one elimination step shared by its parts.
struct elimination {
  lut *o;
  double *rowmax, *colmax;
  int32_t *mark;
  double *dense;
  int32_t *list;
  int32_t nlist = 0;
  int32_t nr = 0, nc = 0;
  int32_t stamp = 1;
  // The next L entry to write, as an offset into the L column of the pivot
  // row (the column moves when the storage grows); -1 while L is not kept.
  int32_t lrow = -1, lpos = -1;
  uint64_t work = 0;
};

// Steps 1 to 5: the pivot row leaves the column file (its values spread into
// dense for a forward elimination), the pivot is placed and its entry leaves
// the row, which becomes row r of U. Returns the pivot value.
double takepivotrow(elimination &e, int32_t r, int32_t c, int32_t forward, bool elim)
{
  lut *o = e.o;
  e.nr = o->uuser[r];
  e.nc = o->uusec[c];
  const int64_t a = e.nc > 1 ? e.nc - 1 : 0, b = (e.nr > 1 ? e.nr : 1) - 1;
  o->stats.markowitz += static_cast<double>(a * b);
  if (e.rowmax)
    for (int32_t s = o->ufirc[c]; s < o->ufirc[c] + o->uusec[c]; ++s) e.rowmax[o->subi[s]] = -1;
  int32_t pivpos = -1;
  double d = 0;
  for (int32_t p = o->ufirr[r]; p < o->ufirr[r] + e.nr; ++p) {
    const int32_t j = o->subj[p];
    e.colmax[j] = -1;
    colremove(o, j, o->posc[p]);
    if (elim) {
      e.mark[j] = 1;
      e.dense[j] = o->valr[p];
    } else if (inqueue(o->colqueue, j)) {
      prque_decrease(o->colqueue, j, 1);
    }
    if (j == c) {
      pivpos = p;
      d = o->valr[p];
    } else {
      e.list[e.nlist++] = j;
    }
  }
  e.mark[c] = 0;
  lupiv_place(o, d, r, c, forward);
  sysenv_assert(o->env, SRC, __LINE__, e.nr > 0 && pivpos >= 0);
  const int32_t last = o->ufirr[r] + e.nr - 1;
  o->valr[pivpos] = o->valr[last];
  o->subj[pivpos] = o->subj[last];
  o->valr[last] = d;
  o->subj[last] = c;
  o->uuser[r] -= 1;
  o->nzu += e.nr - 1;
  if (o->dropuwhilefactor) {
    o->uuser[r] = 0;
    sysenv_assert(o->env, SRC, __LINE__, lusto_resizerow(o, r, 0) == LU_RES_OK);
  }
  return d;
}

// Step 7b: room for the L column of pivot row r below the L file.
int32_t reservelcolumn(elimination &e, int32_t r)
{
  lut *o = e.o;
  const int32_t nc = e.nc;
  if (o->droplwhilefactor) return LU_RES_OK;
  // Both files must stay below the L file once it grows.
  auto shortroom = [o, nc]() { return o->lbeg < std::max(o->uendr, o->uendc) + nc; };
  int32_t res = LU_RES_OK;
  if (shortroom()) {
    res = lusto_compressrows(o);
    if (res == LU_RES_OK && shortroom()) res = lupiv_makeroom(o);
    if (res == LU_RES_OK && !o->droplwhilefactor && shortroom()) res = LU_RES_STORAGE;
  }
  if (res == LU_RES_OK && !o->droplwhilefactor) {
    o->lbeg -= nc - 1;
    o->lcolbeg[r] = o->lbeg;
    o->lcolcnt[r] = nc - 1;
    o->lupds += 1;
    e.lrow = r;
    e.lpos = 0;
  }
  return res;
}

// Steps 7d to 7g for the row k of the pivot column whose entry sits at row
// position p: the multiplier joins the L column, the row is updated by the
// pivot row with drops, and the pivot-row columns it lacks are filled in.
int32_t eliminaterow(elimination &e, int32_t k, int32_t p, double d)
{
  lut *o = e.o;
  const double m = -o->valr[p] / d;
  if (!o->droplwhilefactor && e.lpos >= 0) {
    const int32_t at = o->lcolbeg[e.lrow] + e.lpos++;
    o->valr[at] = m;
    o->subj[at] = k;
  }
  rowremove(o, k, p);
  const int32_t stamp = ++e.stamp;
  int32_t hits = 0;
  // The innermost loop of the factorization: its arrays are held in locals,
  // which a removal (the only write besides the values) leaves in place.
  int32_t *const mark = e.mark;
  const double *const dense = e.dense;
  double *const valr = o->valr;
  const int32_t *const subj = o->subj;
  const double droptol = o->droptol;
  for (int32_t x = o->ufirr[k], end = x + o->uuser[k]; x < end;) {
    const int32_t j = subj[x];
    if (mark[j] == 0) {
      ++x;
      continue;
    }
    mark[j] = stamp;
    ++hits;
    const double v = valr[x] + m * dense[j];
    if (std::fabs(v) <= droptol) {
      colremove(o, j, o->posc[x]);
      rowremove(o, k, x);
      --end;
      continue;
    }
    valr[x] = v;
    ++x;
  }
  e.work += 3 * static_cast<uint64_t>(o->uuser[k]);
  const int32_t f = (e.nr - 1) - hits;
  int32_t res = LU_RES_OK;
  if (f == 1) {
    e.work += e.nr;
    for (int32_t t = 0; t < e.nlist; ++t) {
      const int32_t j = e.list[t];
      if (e.mark[j] == stamp) continue;
      const double x = m * e.dense[j];
      if (std::fabs(x) > o->droptol) res = fillone(o, k, j, x, -1);
      break;
    }
  } else if (f >= 2) {
    if (o->uszer[k] < o->uuser[k] + f) {
      res = lusto_resizerow(o, k, o->uuser[k] + f);
      if (res == LU_RES_STORAGE) {
        res = lupiv_makeroom(o);
        if (res == LU_RES_OK) res = lusto_resizerow(o, k, o->uuser[k] + f);
      }
    }
    e.work += 4 * static_cast<uint64_t>(e.nr);
    const int32_t keep = o->uszer[k];
    for (int32_t t = 0; res == LU_RES_OK && t < e.nlist; ++t) {
      const int32_t j = e.list[t];
      if (e.mark[j] == stamp) continue;
      const double x = e.dense[j] * m;
      if (std::fabs(x) > o->droptol) res = fillone(o, k, j, x, keep);
    }
  }
  if (e.rowmax) e.rowmax[k] = -1;
  prquet *rq = o->rowqueue;
  if (inqueue(rq, k) ? rq->priority[k] != o->uuser[k] : o->pivotrule == 2)
    prque_insert(rq, k, o->uuser[k]);
  return res;
}

}  // namespace

int32_t lupiv_eliminate(lut *o, double *rowmax, double *colmax, int32_t r, int32_t c,
                        int32_t forward, int32_t *mark, double *dense, int64_t worksize,
                        int32_t *list)
{
  systimert t0;
  lu_tick(o, &t0);
  sysenv_assert(o->env, SRC, __LINE__, worksize >= o->ncol);
  const bool elim = forward && o->uusec[c] > 1;
  elimination e{o, rowmax, colmax, mark, dense, list};
  const double d = takepivotrow(e, r, c, forward, elim);
  e.work = 2 * static_cast<uint64_t>(e.nr + e.nc);
  int32_t res = LU_RES_OK;
  if (elim) {
    o->nzl += e.nc - 1;
    res = reservelcolumn(e, r);
    if (res == LU_RES_OK) {
      for (int32_t s = o->ufirc[c]; s < o->ufirc[c] + o->uusec[c]; ++s)
        swappos(o, o->upermb[o->subi[s]], o->stpf + (s - o->ufirc[c]));
    }
    // The column is re-read each time: a storage step may rebuild it.
    while (res == LU_RES_OK && o->uusec[c] > 0) {
      const int32_t s = o->ufirc[c] + o->uusec[c] - 1;
      const int32_t k = o->subi[s], p = o->posr[s];
      o->uusec[c] -= 1;
      res = eliminaterow(e, k, p, d);
    }
    if (res == LU_RES_OK)
      sysenv_assert(o->env, SRC, __LINE__, lusto_resizecol(o, c, 0) == LU_RES_OK);
  } else if (o->uusec[c] == 0) {
    sysenv_assert(o->env, SRC, __LINE__, lusto_resizecol(o, c, 0) == LU_RES_OK);
  }
  prque_remove(o->colqueue, c);
  for (int32_t t = 0; t < e.nlist; ++t) {
    const int32_t j = list[t];
    mark[j] = 0;
    if (o->invq[j] == o->nrow && o->colqueue->priority[j] != o->uusec[j])
      prque_insert(o->colqueue, j, o->uusec[j]);
  }
  prque_remove(o->rowqueue, r);
  lu_charge(o, LUW_FACTORPIVOT, e.work, &t0);
  return res;
}
