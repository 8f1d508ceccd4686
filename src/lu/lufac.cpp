// Loading and factoring a matrix in the lu object: P·A·Q = L·U.
//
// The setup stage builds a row-wise copy of the loaded column file and takes
// the triangular parts cheaply: column singletons to the front of the pivot
// order, row singletons to the front (with an L column) or, for pivot rule 1,
// to the back. The remaining nucleus is factored by the Markowitz search and
// elimination of lupiv, and its active part, once dense, by ludense.
// Finishing lays L out by columns and by rows and
// builds the column file of U; a rank-deficient factor (result 0 with
// rank < nrow, state 2) can be completed with unit columns.
//
// Failure meaning: 10/11 work arrays too short; 12 storage too short (enlarge
// and load again); 16 an index out of range while loading; 19 stopped by the
// progress callback; 20 work limit; 21 callback counts do not fit; 24 a row
// repeated within a column of the loaded matrix. Broken invariants and wrong
// states are fatal errors naming src/lu/lufac.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cpub/ivec.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"

namespace {

constexpr const char *SRC = "src/lu/lufac";

// The rowsize3 helper sizes blocks of up to 1024 entries. A longer row gets a power of two, capped
// at ncol because a row without repeats cannot hold more entries than there are columns. With ncol
// = 1800 a row of 1500 entries would be given 2048 and is cut to 1800.
int32_t rowblock(const lut *o, int32_t c)
{
  if (c <= 0) return 0;
  if (c <= 1024) return lusto_rowsize3(o, c);
  int32_t b = c <= 1 ? 1 : 1 << ivec_log2ceil32(c);
  return b < o->ncol ? b : o->ncol;
}

// While factoring, upermb[i] is the position of row i in rowperm. Pivots placed at the front take
// positions 0 to stpf - 1 and those at the back the last stpb, so with nrow = 10, stpf = 3 and
// stpb = 2 the active positions are 3 to 7. lufac_finish turns upermb into list links, after which
// this test has no meaning.
bool active(const lut *o, int32_t i)
{
  int32_t p = o->upermb[i];
  return p >= o->stpf && p < o->nrow - o->stpb;
}

// Deletes the pivot entry (column c) of a pivot row of the setup stage.
void removepivotentry(lut *o, int32_t i, int32_t c)
{
  // When U is not kept, the whole pivot row can go, so there is no entry to look for.
  if (o->dropuwhilefactor) {
    o->uuser[i] = 0;
    return;
  }
  int32_t f = o->ufirr[i], n = o->uuser[i], k = f;
  while (k < f + n && o->subj[k] != c) ++k;
  sysenv_assert(o->env, SRC, __LINE__, k < f + n);
  // The last entry moves into the hole, which is quick but changes the order of the row. Callers
  // must not rely on positions in the row after this.
  o->subj[k] = o->subj[f + n - 1];
  o->valr[k] = o->valr[f + n - 1];
  o->uuser[i] -= 1;
}

// Working arrays of the setup stage inside the integer work.
struct setupwork {
  int32_t *stack;  // max(nrow, ncol)
  int32_t *h;      // column counts over the active rows
  // Column singletons leave these counts right without an update: a column pivoted that way has no
  // entry in any other active row.
  int32_t *c;      // row counts over the unassigned columns
  int32_t *perm;   // rowperm at the start
};

// True when some column of the column file lists a row twice. The setup
// and the elimination count and place entries per (row, column) pair, so a
// repeat would leave row and column counts that disagree with the files.
// mark holds nrow entries.
bool repeatedrow(const lut *o, int32_t *mark)
{
  // mark[i] holds the last column in which row i was seen. The start value -1 differs from every
  // column number, so one fill serves all columns and the test stays linear in the entries.
  for (int32_t i = 0; i < o->nrow; ++i) mark[i] = -1;
  for (int32_t j = 0; j < o->ncol; ++j) {
    for (int32_t s = o->ufirc[j]; s < o->ufirc[j] + o->uusec[j]; ++s) {
      const int32_t i = o->subi[s];
      if (mark[i] == j) return true;
      mark[i] = j;
    }
  }
  return false;
}

// Step 3: the column file from the input; false with *res set on failure.
bool setupinput(lut *o, int32_t *iwork, int32_t *res)
{
  systimert t0;
  lu_tick(o, &t0);
  const int32_t nrow = o->nrow, ncol = o->ncol;
  uint64_t work;
  if (o->coldatafunc) {
    // Zeroed first so that a column the count callback does not set is taken as empty.
    for (int32_t j = 0; j < ncol; ++j) o->uszec[j] = 0;
    if (o->colcountfunc) o->colcountfunc(o->colhandle, o->uszec);
    // The sum is kept in 64 bits so that large counts are caught by the comparison with wsze
    // before anything is narrowed to 32 bits.
    int64_t t = 0;
    for (int32_t j = 0; j < ncol; ++j) {
      o->ufirc[j] = static_cast<int32_t>(t);
      o->uusec[j] = o->uszec[j];
      t += o->uszec[j];
    }
    if (t >= o->wsze) {
      *res = LU_RES_CALLBACKCOUNTS;
      lu_charge(o, LUW_SETUPINPUT, nrow + ncol + static_cast<uint64_t>(t), &t0);
      return false;
    }
    o->uendc = static_cast<int32_t>(t);
    o->coldatafunc(o->colhandle, o->ufirc, o->subi, o->valc);
    // Small values are squeezed out within the column's own block, so the block keeps its size in
    // uszec while uusec falls. A block of 4 with one dropped entry ends with uszec 4 and uusec 3.
    // nzbas still counts the entries before dropping.
    for (int32_t j = 0; j < ncol; ++j) {
      int32_t f = o->ufirc[j], n = 0;
      for (int32_t s = f; s < f + o->uszec[j]; ++s) {
        if (std::fabs(o->valc[s]) <= o->droptol) continue;
        o->subi[f + n] = o->subi[s];
        o->valc[f + n] = o->valc[s];
        ++n;
      }
      o->uusec[j] = n;
    }
    o->nzbas = static_cast<int32_t>(t);
    work = nrow + ncol + static_cast<uint64_t>(t);
  } else {
    int32_t pos = 0;
    for (int32_t j = 0; j < ncol; ++j) {
      o->ufirc[j] = pos;
      pos += o->uusec[j];
    }
    int32_t *fill = iwork;
    ivec_zero32(ncol, fill);
    // An in-place sort by column: fill[j] counts the entries already settled in column j. A
    // foreign entry at p is swapped straight to the next free slot of its own column, so every
    // swap settles one entry. With stored columns 1, 0, 0 and starts 0 and 2, the entry in slot 0
    // swaps with slot 2, giving 0, 0, 1, and nothing else has to move.
    for (int32_t j = 0; j < ncol; ++j) {
      while (fill[j] < o->uusec[j]) {
        int32_t p = o->ufirc[j] + fill[j], cj = o->subj[p];
        if (cj == j) {
          fill[j] += 1;
          continue;
        }
        int32_t d = o->ufirc[cj] + fill[cj]++;
        std::swap(o->valc[p], o->valc[d]);
        std::swap(o->subi[p], o->subi[d]);
        std::swap(o->subj[p], o->subj[d]);
      }
      o->uszec[j] = o->uusec[j];
    }
    o->nzbas = o->uendc;
    work = o->uendc + 3 * static_cast<uint64_t>(nrow + ncol);
  }
  // The integer work holds nrow + ncol + max(nrow, ncol) entries here.
  if (repeatedrow(o, iwork + ncol)) {
    *res = LU_RES_DUPLICATE;
    lu_charge(o, LUW_SETUPINPUT, work, &t0);
    return false;
  }
  // After a finished factorization ordervalid is set and rowperm keeps its pivot order, which then
  // serves as the starting order here. Otherwise the rows start in their natural order.
  if (!o->ordervalid)
    for (int32_t i = 0; i < nrow; ++i) o->rowperm[i] = i;
  // Must be rebuilt on each load because lufac_finish leaves list links in upermb, not positions.
  for (int32_t t = 0; t < nrow; ++t) o->upermb[o->rowperm[t]] = t;
  lu_charge(o, LUW_SETUPINPUT, work, &t0);
  return true;
}

// Steps 4 and 5: row blocks and the row-wise copy.
bool setuprows(lut *o, int64_t ilen, int32_t *iwork, setupwork *sw, int32_t *res)
{
  systimert t0;
  lu_tick(o, &t0);
  const int32_t nrow = o->nrow, ncol = o->ncol;
  for (int32_t i = 0; i < nrow; ++i) o->uuser[i] = 0;
  for (int32_t j = 0; j < ncol; ++j)
    for (int32_t s = o->ufirc[j]; s < o->ufirc[j] + o->uusec[j]; ++s) o->uuser[o->subi[s]] += 1;
  int64_t pos = 0;
  for (int32_t t = 0; t < nrow; ++t) {
    int32_t i = o->rowperm[t];
    // The clamp keeps the cast defined when the total passes the 32-bit range; the total itself is
    // tested against wsze below, before any entry is written.
    o->ufirr[i] = static_cast<int32_t>(pos < INT32_MAX ? pos : INT32_MAX);
    o->uszer[i] = rowblock(o, o->uuser[i]);
    pos += o->uszer[i];
  }
  lu_charge(o, LUW_SETUPARR, (ncol + 4 * static_cast<uint64_t>(nrow)) / 16, &t0);
  if (pos > o->wsze) {
    o->uendr = 0;
    *res = LU_RES_STORAGE;
    return false;
  }
  o->uendr = static_cast<int32_t>(pos);
  lu_tick(o, &t0);
  // The counts are cleared and used again as fill cursors, so they are back at their full values
  // once the copy is done.
  for (int32_t i = 0; i < nrow; ++i) o->uuser[i] = 0;
  for (int32_t j = 0; j < ncol; ++j) {
    for (int32_t s = o->ufirc[j]; s < o->ufirc[j] + o->uusec[j]; ++s) {
      int32_t i = o->subi[s], p = o->ufirr[i] + o->uuser[i]++;
      o->subj[p] = j;
      o->valr[p] = o->valc[s];
    }
  }
  const int32_t x = nrow > ncol ? nrow : ncol;
  sysenv_assert(o->env, SRC, __LINE__,
                ilen >= static_cast<int64_t>(ncol) + 2 * static_cast<int64_t>(nrow) + x);
  sw->stack = iwork;
  sw->h = iwork + x;
  sw->c = sw->h + ncol;
  sw->perm = sw->c + nrow;
  ivec_copy32(ncol, o->uusec, sw->h);
  ivec_copy32(nrow, o->uuser, sw->c);
  // A snapshot of the row order, so that firstcolpass can walk the rows in a fixed order while
  // pivots are being placed.
  ivec_copy32(nrow, o->rowperm, sw->perm);
  lu_charge(o, LUW_SETUPTRANSPOSE, nrow + static_cast<uint64_t>(o->nzbas), &t0);
  return true;
}

// Pivots row i at the front on its entry in column j of the setup stage: the
// column counts of the row fall, the pivot entry leaves the row.
void takecolsingleton(lut *o, setupwork *sw, int32_t i, int32_t j, double v, bool push,
                      int32_t *top)
{
  lupiv_place(o, v, i, j, 1);
  for (int32_t k = o->ufirr[i]; k < o->ufirr[i] + o->uuser[i]; ++k) {
    int32_t cj = o->subj[k];
    sw->h[cj] -= 1;
    if (push && sw->h[cj] == 1) sw->stack[(*top)++] = cj;
  }
  // The loop also lowered the count of j itself, from 1 to 0. Any other value means the counts no
  // longer agree with the row file.
  sysenv_assert(o->env, SRC, __LINE__, sw->h[j] == 0);
  // Must come before the pivot entry is removed, as that changes uuser[i]; the 1 taken off is the
  // pivot, which is kept in diag and not counted in U.
  o->nzu += o->uuser[i] - 1;
  removepivotentry(o, i, j);
}

// Step 6: one pass over the rows for entries in columns of count 1.
uint64_t firstcolpass(lut *o, setupwork *sw)
{
  systimert t0;
  lu_tick(o, &t0);
  uint64_t work = o->nzbas / 8 + o->nrow / 16;
  int32_t top = 0;
  for (int32_t t = 0; t < o->nrow; ++t) {
    int32_t i = sw->perm[t];
    if (o->upermb[i] < o->stpf) continue;
    int32_t count = o->uuser[i], found = -1;
    for (int32_t k = o->ufirr[i]; k < o->ufirr[i] + count; ++k) {
      if (sw->h[o->subj[k]] == 1 && std::fabs(o->valr[k]) > o->abspivtol) {
        found = k;
        break;
      }
    }
    if (found >= 0) {
      work += 4 + count / 8;
      takecolsingleton(o, sw, i, o->subj[found], o->valr[found], false, &top);
    } else {
      work += 4 + count / 16;
    }
  }
  lu_charge(o, LUW_SETUPFIRCOLTRI, work, &t0);
  return work;
}

// Step 7: column singletons with a stack.
void colsingletons(lut *o, setupwork *sw, uint64_t firstwork, bool firstran)
{
  systimert t0;
  lu_tick(o, &t0);
  uint64_t work = o->ncol / 8 + (firstran ? firstwork : 0);
  int32_t top = 0;
  for (int32_t j = 0; j < o->ncol; ++j)
    if (sw->h[j] == 1) sw->stack[top++] = j;
  while (top > 0) {
    int32_t j = sw->stack[--top];
    // The count may have dropped to 0 after the push, when the column's last active row was
    // pivoted on another column.
    if (sw->h[j] != 1) continue;
    // The column file still lists rows that have been pivoted, so the one active row has to be
    // searched for. A count of 1 guarantees that it exists.
    int32_t s = o->ufirc[j];
    while (s < o->ufirc[j] + o->uusec[j] && !active(o, o->subi[s])) ++s;
    sysenv_assert(o->env, SRC, __LINE__, s < o->ufirc[j] + o->uusec[j]);
    int32_t i = o->subi[s];
    double v = o->valc[s], a = std::fabs(v);
    work += o->uusec[j] + 4;
    bool ok = a >= o->abspivtol;
    // Except under rule 1, the pivot must also hold up against the largest entry of its row. With
    // relpivtol = 0.1 and a largest entry of 50, a singleton of 3 is refused because it is below
    // 5.
    if (o->pivotrule != 1) {
      work += o->uuser[i] / 2;
      double rmax = 0;
      for (int32_t k = o->ufirr[i]; k < o->ufirr[i] + o->uuser[i]; ++k)
        rmax = std::fmax(rmax, std::fabs(o->valr[k]));
      ok = ok && a >= o->relpivtol * rmax;
    }
    if (!ok) continue;
    work += o->uuser[i];
    takecolsingleton(o, sw, i, j, v, true, &top);
  }
  lu_charge(o, LUW_SETUPCOLTRI, work, &t0);
}

// First entry of row i in an unassigned column, or -1.
int32_t unassignedentry(const lut *o, int32_t i)
{
  for (int32_t k = o->ufirr[i]; k < o->ufirr[i] + o->uuser[i]; ++k)
    if (o->invq[o->subj[k]] == o->nrow) return k;
  return -1;
}

// Lowers the row counts of the active rows of column j; rows falling to 1
// are pushed.
void lowerrowcounts(lut *o, setupwork *sw, int32_t j, int32_t *top)
{
  for (int32_t s = o->ufirc[j]; s < o->ufirc[j] + o->uusec[j]; ++s) {
    int32_t r = o->subi[s];
    if (!active(o, r)) continue;
    sw->c[r] -= 1;
    if (sw->c[r] == 1) sw->stack[(*top)++] = r;
  }
}

// Step 8: row singletons at the front.
void rowsingletonsfront(lut *o, setupwork *sw)
{
  systimert t0;
  lu_tick(o, &t0);
  uint64_t work = (o->nrow - o->stpf) / 2;
  int32_t top = 0;
  for (int32_t t = o->stpf; t < o->nrow; ++t)
    if (sw->c[o->rowperm[t]] == 1) sw->stack[top++] = o->rowperm[t];
  while (top > 0) {
    int32_t i = sw->stack[--top];
    if (sw->c[i] != 1 || !active(o, i)) continue;
    work += o->uuser[i];
    int32_t k = unassignedentry(o, i);
    if (k < 0) continue;
    int32_t j = o->subj[k];
    double v = o->valr[k];
    if (std::fabs(v) < o->abspivtol) continue;
    // b counts the active rows in column j, pivot row included, and g is their largest absolute
    // value. With b = 4, three entries go to L.
    int32_t b = 0;
    double g = 0;
    for (int32_t s = o->ufirc[j]; s < o->ufirc[j] + o->uusec[j]; ++s) {
      if (!active(o, o->subi[s])) continue;
      ++b;
      g = std::fmax(g, std::fabs(o->valc[s]));
    }
    work += 2 * static_cast<uint64_t>(o->uusec[j]);
    // The relative test is against the column maximum and applies to rules 1 and 2; it bounds the
    // multipliers by 1 / relpivtol. Rule 0 has only the absolute test to pass.
    bool ok = b >= 1 && ((o->pivotrule != 1 && o->pivotrule != 2) ||
                         std::fabs(v) >= o->relpivtol * g);
    if (!ok) continue;
    lupiv_place(o, v, i, j, 1);
    if (b > 1) {
      work += 2 * static_cast<uint64_t>(o->uusec[j]);
      // With b = 1 the pivot is the column's last active entry, so there are no other counts to
      // lower.
      lowerrowcounts(o, sw, j, &top);
      o->nzl += b - 1;
    }
  }
  lu_charge(o, LUW_SETUPROWTRI, work, &t0);
}

// Step 9: row singletons at the back (pivot rule 1).
void rowsingletonsback(lut *o, setupwork *sw)
{
  systimert t0;
  lu_tick(o, &t0);
  uint64_t work = o->nrow - o->stpf;
  int32_t top = 0;
  for (int32_t t = o->stpf; t < o->nrow; ++t)
    if (sw->c[o->rowperm[t]] == 1) sw->stack[top++] = o->rowperm[t];
  while (top > 0) {
    int32_t i = sw->stack[--top];
    if (sw->c[i] != 1 || !active(o, i)) continue;
    work += o->uuser[i];
    int32_t k = unassignedentry(o, i);
    if (k < 0) sysenv_fatal(o->env, SRC, __LINE__, "No pivot element found. pivi: %d\n", i);
    int32_t j = o->subj[k];
    double v = o->valr[k];
    if (std::fabs(v) < o->abspivtol) continue;
    lupiv_place(o, v, i, j, 0);
    const int32_t pos = o->upermb[i];
    // Entries in columns pivoted at a later position are this row's part of U. Those in columns of
    // front pivots belong to L and were counted when the front pivot was taken, and the pivot
    // itself fails the strict comparison. Column j was the last unassigned one of the row, hence
    // the assertion.
    for (int32_t x = o->ufirr[i]; x < o->ufirr[i] + o->uuser[i]; ++x) {
      int32_t r = o->invq[o->subj[x]];
      sysenv_assert(o->env, SRC, __LINE__, r < o->nrow);
      if (o->upermb[r] > pos) o->nzu += 1;
    }
    work += o->uusec[j];
    lowerrowcounts(o, sw, j, &top);
  }
  lu_charge(o, LUW_SETUPCOLTRIEND, work, &t0);
}

// Keeps the entries of row i that pass the filter, in order.
template <typename F>
void filterrow(lut *o, int32_t i, F keep)
{
  int32_t f = o->ufirr[i], n = 0;
  for (int32_t k = f; k < f + o->uuser[i]; ++k) {
    if (!keep(o->subj[k])) continue;
    o->subj[f + n] = o->subj[k];
    o->valr[f + n] = o->valr[k];
    ++n;
  }
  o->uuser[i] = n;
}

// Step 10: the row file keeps U and the active part only.
void setupu(lut *o, int32_t stpf8)
{
  systimert t0;
  lu_tick(o, &t0);
  uint64_t work = o->nrow / 2;
  const int32_t nrow = o->nrow, activeend = nrow - o->stpb;
  auto unassigned = [o](int32_t j) { return o->invq[j] == o->nrow; };
  for (int32_t t = 0; t < nrow; ++t) {
    int32_t i = o->rowperm[t];
    // Without U, the active rows keep just their unassigned columns, which the elimination still
    // needs.
    if (o->dropuwhilefactor) {
      if (t < o->stpf || t >= activeend) {
        o->uuser[i] = 0;
      } else {
        work += o->uuser[i];
        filterrow(o, i, unassigned);
      }
      continue;
    }
    if (t < stpf8) continue;
    if (t < o->stpf) {
      // The other entries of a front row singleton lie in columns pivoted before it, so all of
      // them belong to L and the row has no part in U.
      o->uuser[i] = 0;
    } else if (t < activeend) {
      work += o->uuser[i];
      filterrow(o, i, [o](int32_t j) {
        // Entries in columns of back pivots are final U entries of a row that is still active, so
        // they stay beside the unassigned ones. Entries in columns of front pivots are covered by
        // L and are dropped.
        return o->invq[j] == o->nrow || o->upermb[o->invq[j]] >= o->stpf;
      });
    } else {
      work += o->uuser[i];
      filterrow(o, i, [o, t](int32_t j) {
        return o->invq[j] < o->nrow && o->upermb[o->invq[j]] > t;
      });
    }
  }
  lu_charge(o, LUW_SETUPU, work, &t0);
}

// Step 11: the L columns of the front row singletons.
bool setupl(lut *o, int32_t stpf8, int32_t *res)
{
  systimert t0;
  lu_tick(o, &t0);
  uint64_t work = 0;
  bool ok = true;
  for (int32_t t = stpf8; t < o->stpf && ok; ++t) {
    int32_t r = o->rowperm[t], j = o->q[r];
    int32_t k = 0;
    for (int32_t s = o->ufirc[j]; s < o->ufirc[j] + o->uusec[j]; ++s)
      if (o->upermb[o->subi[s]] > t) ++k;
    work += o->uusec[j];
    // Without entries below the pivot no column is stored, and lcolcnt[r] keeps the 0 set by
    // ludat_startinput.
    if (k < 1) continue;
    work += o->uusec[j];
    if (o->uendr >= o->lbeg - k) {
      *res = LU_RES_STORAGE;
      ok = false;
      break;
    }
    o->lbeg -= k;
    o->lcolbeg[r] = o->lbeg;
    o->lcolcnt[r] = k;
    o->lupds += 1;
    int32_t p = o->lbeg;
    const double piv = o->diag[r];
    for (int32_t s = o->ufirc[j]; s < o->ufirc[j] + o->uusec[j]; ++s) {
      if (o->upermb[o->subi[s]] <= t) continue;
      o->subj[p] = o->subi[s];
      // Multipliers are stored with their sign reversed: a pivot of 4 over an entry of 2 gives
      // -0.5, to be added rather than subtracted.
      o->valr[p] = -(o->valc[s] / piv);
      ++p;
    }
  }
  lu_charge(o, LUW_SETUPL, work, &t0);
  return ok;
}

// Steps 3 to 13. *nucleus tells whether rows are left for the Markowitz stage.
int32_t setupstage(lut *o, int64_t ilen, int32_t *iwork, bool *nucleus)
{
  systimert t0;
  lu_tick(o, &t0);
  *nucleus = false;
  int32_t res = LU_RES_OK;
  setupwork sw{};
  bool ok = setupinput(o, iwork, &res) && setuprows(o, ilen, iwork, &sw, &res);
  if (ok && o->nrow > 0) {
    uint64_t firstwork = 0;
    if (o->pivotrule == 1) firstwork = firstcolpass(o, &sw);
    colsingletons(o, &sw, firstwork, o->pivotrule == 1);
  }
  // Fixes the border between column and row singletons at the front; setupu and setupl treat the
  // rows on its two sides differently.
  int32_t stpf8 = o->stpf;
  if (ok && o->stpf + o->stpb < o->nrow) {
    rowsingletonsfront(o, &sw);
    if (o->pivotrule == 1 && o->stpf + o->stpb < o->nrow) rowsingletonsback(o, &sw);
  }
  if (ok && o->nrow > 0) {
    setupu(o, stpf8);
    if (!o->droplwhilefactor) ok = setupl(o, stpf8, &res);
  }
  if (ok) {
    lusto_clearfree(o, 1);
    lusto_clearfree(o, 0);
    sysenv_assert(o->env, SRC, __LINE__, o->nzl >= 0 && o->nzu >= 0);
  }
  lu_charge(o, LUW_FACTORSETUP, 0, &t0);
  if (!ok) return res;
  // All rows were taken by triangular pivots, so there is no nucleus and the factor has full row
  // rank.
  if (o->stpf + o->stpb == o->nrow) {
    o->stats.trirank = o->stpf + o->stpb;
    o->stats.numtrifactors += 1;
    return LU_RES_OK;
  }
  *nucleus = true;
  return LU_RES_OK;
}

void printprogress(lut *o, const bigint *w)
{
  char wt[96], mt[96], a[32], b[32], c[32], d[32];
  bigint_totext(BIGINT_TEXT_LIMBS, sizeof wt, wt, w);
  bigint_totext(BIGINT_TEXT_LIMBS, sizeof mt, mt, &o->maxwork);
  sysenv_formatsize(0, sizeof a, a, static_cast<uint64_t>(o->numrowgc));
  sysenv_formatsize(0, sizeof b, b, static_cast<uint64_t>(o->numbldcols));
  sysenv_formatsize(0, sizeof c, c, static_cast<uint64_t>(o->numrowresize));
  sysenv_formatsize(0, sizeof d, d, static_cast<uint64_t>(o->numcolresize));
  sysenv_printf(o->env,
                "left: %-8d  work: %-16s  maxwork: %-16s   Num. gar. cols.: %-6s   Num. bld. "
                "cols.: %-6s   #row resizes   : %-6s   #col resizes   : %-6s \n",
                o->nrow - o->stpf - o->stpb, wt, mt, a, b, c, d);
}

// The search and pivot work of the Markowitz stage so far.
double factorwork(const lut *o)
{
  bigint w;
  bigint_copy(&w, &o->cur[LUW_FACTORPIVOT].work);
  bigint_add(&w, &o->cur[LUW_FACTORSEARCH].work);
  return bigint_todouble(&w);
}

}  // namespace

// The work limit is tested on every call, but the log line and the callback wait until the work
// has passed mark. From a zero mark, a call at work 250 reports and moves the mark to 100250. Only
// search and pivot work counts towards the limit, and a nonzero answer from the callback stops the
// factorization.
int32_t lufac_poll(lut *o, bigint *mark, int32_t count)
{
  bigint w;
  bigint_copy(&w, &o->cur[LUW_FACTORPIVOT].work);
  bigint_add(&w, &o->cur[LUW_FACTORSEARCH].work);
  if (o->usemaxwork && bigint_compare(&w, &o->maxwork) > 0) return LU_RES_WORKLIMIT;
  if (bigint_compare(&w, mark) > 0) {
    bigint_copy(mark, &w);
    bigint_adduint64(mark, 100000);
    if (o->factorlog) printprogress(o, &w);
    if (o->progressfunc && o->progressfunc(o->progresshandle, 2, count, 0) != 0)
      return LU_RES_STOPPED;
  }
  return LU_RES_OK;
}

namespace {

// Step 14. Returns the result; *early is set for the short-work result that
// skips the closing steps.
int32_t nucleusstage(lut *o, int64_t ilen, int32_t *iwork, int64_t dlen, double *dwork,
                     bool *early)
{
  *early = false;
  systimert t0;
  lu_tick(o, &t0);
  const int32_t nrow = o->nrow, ncol = o->ncol;
  int64_t bw = 0;
  // setupu shortened the rows, so the column file has to be brought back into line with the row
  // file before the search can trust its counts.
  int32_t res = lusto_buildcols(SRC, __LINE__, o, &bw);
  lu_charge(o, LUW_FACTORBUILDCOL, static_cast<uint64_t>(bw), &t0);
  if (res != LU_RES_OK) return res;
  // marker takes ncol entries, the row queue ncol + 3 * nrow + 1 and the column queue nrow + 3 *
  // ncol + 1, which leaves at least nrow + ncol for rest. With nrow = ncol = 100 the minimum is
  // 1102: 100 for marker, 401 for each queue and 200 for rest.
  if (ilen < 5 * static_cast<int64_t>(nrow) + 6 * static_cast<int64_t>(ncol) + 2) {
    *early = true;
    return LU_RES_ISIZE;
  }
  int32_t *marker = iwork;
  int32_t *rqwork = marker + ncol;
  const int64_t rqlen = ncol + 3 * static_cast<int64_t>(nrow) + 1;
  int32_t *cqwork = rqwork + rqlen;
  const int64_t cqlen = nrow + 3 * static_cast<int64_t>(ncol) + 1;
  int32_t *rest = cqwork + cqlen;
  const int64_t restlen = ilen - (ncol + rqlen + cqlen);
  sysenv_assert(o->env, SRC, __LINE__, restlen >= 0);
  if (!prque_init(o->rowqueue, nrow, ncol, rqlen, rqwork) ||
      !prque_init(o->colqueue, ncol, nrow, cqlen, cqwork))
    sysenv_fatal(o->env, SRC, __LINE__, "%s", "");
  double *rowmax = nullptr, *colmax = nullptr, *dense = nullptr;
  // The pivot rule decides which maxima are kept: rule 1 those of columns, rule 2 those of rows
  // and columns, rule 0 those of rows. The null rowmax under rule 1 is tested below.
  const int32_t rule = o->pivotrule;
  if (rule == 1) {
    sysenv_checkspace(o->env, SRC, __LINE__, 2 * static_cast<uint64_t>(ncol),
                      static_cast<uint64_t>(dlen));
    colmax = dwork;
    dense = dwork + ncol;
  } else if (rule == 2) {
    sysenv_checkspace(o->env, SRC, __LINE__, nrow + 2 * static_cast<uint64_t>(ncol),
                      static_cast<uint64_t>(dlen));
    rowmax = dwork;
    colmax = dwork + nrow;
    dense = colmax + ncol;
  } else if (rule == 0) {
    sysenv_checkspace(o->env, SRC, __LINE__, nrow + static_cast<uint64_t>(ncol),
                      static_cast<uint64_t>(dlen));
    rowmax = dwork;
    // Under rule 0 colmax and dense share the same ncol entries, so colmax holds no column maxima
    // here and is left out of the filling with -1 below.
    colmax = dense = dwork + nrow;
  } else {
    sysenv_fatal(o->env, SRC, __LINE__, "%s", "");
  }
  for (int32_t t = o->stpf; t < nrow - o->stpb; ++t) {
    int32_t i = o->rowperm[t];
    if (rowmax) rowmax[i] = -1;
    // Empty rows and columns stay out of the queues, as they can offer no pivot.
    if (o->uuser[i] > 0) prque_insert(o->rowqueue, i, o->uuser[i]);
  }
  for (int32_t j = 0; j < ncol; ++j) {
    if (o->invq[j] != nrow) continue;
    if (rule != 0) colmax[j] = -1;
    if (o->uusec[j] > 0) prque_insert(o->colqueue, j, o->uusec[j]);
  }
  ivec_zero32(ncol, marker);
  if (o->factorlog)
    sysenv_printf(o->env, "%-8s: %-10d %-8s: %-10d %-8s: %-10d\n", "nrow", nrow, "stpf", o->stpf,
                  "stpb", o->stpb);
  bigint mark;
  bigint_zero(&mark);
  // The dense stage is considered each time a thirty-second of the active
  // rows has been pivoted.
  int32_t densecheck = nrow - o->stpf - o->stpb;
  // The active rows and the search and pivot work at the latest check.
  int32_t checked = densecheck;
  double checkedwork = 0;
  while (o->stpf + o->stpb < nrow) {
    res = lufac_poll(o, &mark, o->stpf + o->stpb);
    if (res != LU_RES_OK) return res;
    const int32_t active = nrow - o->stpf - o->stpb;
    // The check also runs on the first round. From 640 active rows the next one comes at 620 or
    // fewer; below 64 rows active / 32 is at most 1, so it comes after every pivot.
    if (active <= densecheck) {
      densecheck = active - std::max(1, active / 32);
      const double work = factorwork(o);
      // Average work per pivot since the previous check. It is 0 on the first check, where no
      // pivots lie between.
      const double pivotwork =
          checked > active ? (work - checkedwork) / static_cast<double>(checked - active) : 0.0;
      checked = active;
      checkedwork = work;
      if (ludense_wanted(o, pivotwork)) {
        bool taken = false;
        // The queues' work space serves as scratch once the dense stage
        // is taken: the queues are not needed any more.
        res = ludense_factor(o, marker, restlen, rest, rqlen + cqlen, rqwork, dlen, dwork, &mark,
                             &taken);
        // If the dense stage declines without an error, the queues are still intact and the
        // Markowitz loop goes on.
        if (taken || res != LU_RES_OK) return res;
      }
    }
    int32_t r, c, fwd;
    lupiv_search(o, rowmax, colmax, &r, &c, &fwd);
    // Row nrow means that no acceptable pivot is left. The result is still OK, and the caller sees
    // the deficiency from the rank.
    if (r == nrow) return LU_RES_OK;
    res = lupiv_eliminate(o, rowmax, colmax, r, c, fwd, marker, dense, restlen, rest);
    if (res != LU_RES_OK) return res;
  }
  return LU_RES_OK;
}

}  // namespace

// Resets the object for a new load and sets factormode 1, which lufac_factor requires. The
// tolerances, the pivot rule, the callbacks and the row order of an earlier factor are left as
// they are.
int32_t ludat_startinput(lut *o)
{
  o->stats.markowitzearlier += o->stats.markowitz;
  o->stats.markowitz = 0;
  o->factormode = 1;
  o->stpf = o->stpb = 0;
  o->nzbas = o->nzl = o->nzu = 0;
  // L will grow down from wsze and the row file up from 0 in the same arrays, so these two values
  // mean that all of it is free.
  o->lbeg = o->wsze;
  o->uendr = o->uendc = 0;
  o->lupds = 0;
  o->restartrest = 0;
  bigint_zero(&o->updwork);
  o->stats.nzl = o->stats.nzu = 0;
  o->stats.numrowgc = 0;
  o->stats.densedim = 0;
  o->stats.denseentries = 0;
  for (int32_t i = 0; i < o->nrow; ++i) {
    o->lcolcnt[i] = 0;
    // The value ncol in q and nrow in invq means not pivoted. The rank logic and the filters of
    // the row file depend on these markers.
    o->q[i] = o->ncol;
    o->uuser[i] = 0;
    o->diag[i] = 0;
  }
  for (int32_t j = 0; j < o->ncol; ++j) {
    o->invq[j] = o->nrow;
    o->uusec[j] = 0;
  }
  o->numrowgc = o->numrowresize = o->numcolresize = 0;
  ludat_resetworkstats(o);
  // The wishes to drop L or U are copied once per load, and the factorization goes by these
  // copies.
  o->droplwhilefactor = o->dropl;
  o->dropuwhilefactor = o->dropu;
  o->upermdirty = 1;
  return LU_RES_OK;
}

// A null data callback selects entries loaded one by one. The count callback is used together with
// the data callback; without it all columns are taken as empty.
int32_t ludat_putcallbacks(lut *o, void *handle, lu_colcountfunc count, lu_coldatafunc data)
{
  o->colhandle = handle;
  o->colcountfunc = count;
  o->coldatafunc = data;
  return LU_RES_OK;
}

// An entry outside the matrix is refused with 16 instead of being written
// past the count arrays; a repeated one is refused by the factorization.
int32_t ludat_putelement(lut *o, double value, int32_t row, int32_t col)
{
  // Small values are dropped before the indices are looked at, so they return OK and take no
  // storage.
  if (std::fabs(value) <= o->droptol) return LU_RES_OK;
  if (row < 0 || row >= o->nrow || col < 0 || col >= o->ncol) return LU_RES_INDEX;
  if (o->uendc >= o->wsze) return LU_RES_STORAGE;
  // Entries are appended in the order they arrive, with their column in subj; setupinput sorts
  // them by column later. The counts raised here are what it takes the column starts from.
  const int32_t p = o->uendc++;
  o->valc[p] = value;
  o->subi[p] = row;
  o->subj[p] = col;
  o->uuser[row] += 1;
  o->uusec[col] += 1;
  return LU_RES_OK;
}

// Each index goes through rowmap first. Mapped rows at or above limit are skipped silently, which
// lets a caller load just a part of a column, while a negative row gives LU_RES_INDEX. Entries
// stored before a failure stay loaded.
int32_t ludat_putcolumn(lut *o, int32_t col, int32_t k, const double *values,
                        const int32_t *indices, int32_t limit, const int32_t *rowmap)
{
  if (col < 0 || col >= o->ncol) return LU_RES_INDEX;
  for (int32_t i = 0; i < k; ++i) {
    int32_t r = rowmap[indices[i]];
    if (r >= limit) continue;
    if (r < 0 || r >= o->nrow) return LU_RES_INDEX;
    if (std::fabs(values[i]) <= o->droptol) continue;
    if (o->uendc >= o->wsze) return LU_RES_STORAGE;
    int32_t res = ludat_putelement(o, values[i], r, col);
    if (res != LU_RES_OK) return res;
  }
  return LU_RES_OK;
}

// These lengths cover the largest need: the integer part is the minimum nucleusstage asks for, and
// the double part is that of pivot rule 2, with nrow row maxima, ncol column maxima and a dense
// row of ncol.
void lufac_worksizes(int32_t m, int32_t n, int32_t *iwork, int32_t *dwork)
{
  *iwork = 5 * m + 6 * n + 2;
  *dwork = m + 2 * n;
}

// With m = n = 200000000 the integer work comes to 2200000002 entries, beyond the 32-bit range, so
// sizes like this need the 64-bit form.
void lufac_worksizes64(int32_t m, int32_t n, int64_t *iwork, int64_t *dwork)
{
  *iwork = 5 * static_cast<int64_t>(m) + 6 * static_cast<int64_t>(n) + 2;
  *dwork = m + 2 * static_cast<int64_t>(n);
}

int32_t lufac_factor(lut *o, int64_t *out, int64_t ilen, int32_t *iwork, int64_t dlen,
                     double *dwork)
{
  systimert tall;
  lu_tick(o, &tall);
  int32_t res = LU_RES_OK;
  // Stays false when the call is turned down before setup. factormode is then still 1 and the
  // loaded matrix untouched, so the call can be repeated with longer work arrays.
  bool reached2 = false;
  if (o->progressfunc && o->progressfunc(o->progresshandle, 0, 0, 0) != 0) {
    res = LU_RES_STOPPED;
  } else {
    sysenv_assert(o->env, SRC, __LINE__, o->factormode == 1);
    const int32_t x = o->nrow > o->ncol ? o->nrow : o->ncol;
    if (ilen < static_cast<int64_t>(o->nrow) + o->ncol + x)
      res = LU_RES_ISIZE;
    else if (dlen < o->ncol)
      res = LU_RES_DSIZE;
    else
      reached2 = true;
  }
  if (reached2) {
    o->lbeg = o->wsze;
    // From here the loaded form is consumed: the sorting and the pivoting work in place.
    o->factormode = 2;
    bool nucleus = false;
    res = setupstage(o, ilen, iwork, &nucleus);
    if (res == LU_RES_OK && nucleus) {
      bool early = false;
      res = nucleusstage(o, ilen, iwork, dlen, dwork, &early);
      if (early) return res;
    }
    o->rank = o->stpf + o->stpb;
    if (lusto_countingonly(o)) res = LU_RES_STORAGE;
    // Records how large the rest would be if it filled up completely. With 1000 rows and columns
    // and a rank of 900 that is 100 * 100 = 10000 entries.
    if (res == LU_RES_STORAGE && nucleus && o->rank < o->nrow)
      o->restartrest = static_cast<int64_t>(o->nrow - o->rank) * (o->ncol - o->rank);
    // A deficient factor is left in state 2 without the finishing steps, which is the state
    // lufac_completerank expects.
    if (res == LU_RES_OK && o->rank == o->nrow) res = lufac_finish(o);
  }
  if (out) *out = 0;
  lu_charge(o, LUW_FACTOR, 0, &tall);
  // The closing callback is told of the end in any case, but its answer replaces the result only
  // if that was OK, so an earlier failure is not hidden.
  if (o->progressfunc && o->progressfunc(o->progresshandle, 3, 0, 0) != 0 && res == LU_RES_OK)
    res = LU_RES_STOPPED;
  return res;
}

// Needs full rank in state 2. L is laid out first, then the row order becomes a linked list, and
// last the column file of U is rebuilt, since laying out L has written over part of subi and valc.
int32_t lufac_finish(lut *o)
{
  sysenv_assert(o->env, SRC, __LINE__, o->factormode == 2 && o->rank == o->nrow);
  const int32_t nrow = o->nrow;
  // State 3 requires both factors; with L or U dropped the object stays in state 2.
  if (!o->droplwhilefactor && !o->dropuwhilefactor) o->factormode = 3;
  o->lnz = 0;
  bool laidout = false;
  if (nrow > 0 && !o->droplwhilefactor) {
    laidout = true;
    systimert t0;
    lu_tick(o, &t0);
    for (int32_t t = 0; t < nrow; ++t) {
      o->lperm[t] = o->rowperm[t];
      o->linvperm[o->rowperm[t]] = t;
    }
    // The L columns are copied in pivot order from subj and valr to the same range of subi and
    // valc. The copy must be complete before the row-wise form is written, because that overwrites
    // the source.
    int64_t p = o->lbeg, sum = 0;
    for (int32_t t = 0; t < nrow; ++t) {
      int32_t r = o->lperm[t], n = o->lcolcnt[r], f = o->lcolbeg[r];
      for (int32_t k = 0; k < n; ++k) {
        o->valc[p + k] = o->valr[f + k];
        o->subi[p + k] = o->subj[f + k];
      }
      o->lcolbeg[r] = static_cast<int32_t>(p);
      p += n;
      sum += n;
    }
    // The entries counted while pivoting must match those stored; a difference means that an L
    // column was lost or counted twice.
    if (sum != o->nzl)
      sysenv_fatal(o->env, SRC, __LINE__, "lnz: %d lu->nzl: %d droplwhilefactor: %d\n",
                   static_cast<int32_t>(sum), o->nzl, o->droplwhilefactor);
    o->lnz = static_cast<int32_t>(sum);
    systimert t1;
    lu_tick(o, &t1);
    // A counting transpose: count per row, turn the counts into starts in pivot order, then clear
    // the counts and use them as cursors. Afterwards the range from lbeg holds L by columns in
    // subi and valc and by rows in subj and valr.
    for (int32_t i = 0; i < nrow; ++i) o->lrowcnt[i] = 0;
    for (int64_t k = o->lbeg; k < o->lbeg + sum; ++k) o->lrowcnt[o->subi[k]] += 1;
    int32_t pos = o->lbeg;
    for (int32_t t = 0; t < nrow; ++t) {
      int32_t i = o->lperm[t];
      o->lrowbeg[i] = pos;
      pos += o->lrowcnt[i];
      o->lrowcnt[i] = 0;
    }
    for (int32_t r = 0; r < nrow; ++r) {
      for (int32_t k = o->lcolbeg[r]; k < o->lcolbeg[r] + o->lcolcnt[r]; ++k) {
        int32_t i = o->subi[k], d = o->lrowbeg[i] + o->lrowcnt[i]++;
        o->subj[d] = r;
        o->valr[d] = o->valc[k];
      }
    }
    lu_charge(o, LUW_TRANSPOSE, 0, &t1);
    // The columns are now part of the laid out L, so the number of separately stored ones starts
    // again from 0.
    o->lupds = 0;
    lu_charge(o, LUW_FINALIZEL, 0, &t0);
  }
  if (nrow > 0) {
    // The order becomes a doubly linked list with nrow as its end mark, and upermb now means the
    // previous row. For rowperm 2, 0, 1 the list starts at 2, upermf[2] is 0, upermf[0] is 1 and
    // upermf[1] is 3.
    for (int32_t t = 0; t < nrow; ++t) {
      int32_t i = o->rowperm[t];
      o->upermf[i] = t + 1 < nrow ? o->rowperm[t + 1] : nrow;
      o->upermb[i] = t > 0 ? o->rowperm[t - 1] : nrow;
    }
    o->upermfirst = o->rowperm[0];
    o->upermlast = o->rowperm[nrow - 1];
  } else {
    o->upermfirst = o->upermlast = nrow;
  }
  o->upermdirty = 1;
  o->ordervalid = 1;
  o->lbegfac = o->lbeg;
  // Start of a falling row of borders: the entries numbered k lie from lupdbeg[k + 1] up to
  // lupdbeg[k], as lufac_diagstatsfull reads them.
  o->lupdbeg[0] = o->lbeg;
  o->numupd = 0;
  systimert t2;
  lu_tick(o, &t2);
  int64_t bw = 0;
  int32_t res = lusto_buildcols(SRC, __LINE__, o, &bw);
  lu_charge(o, LUW_FINALBLDCOL, static_cast<uint64_t>(bw), &t2);
  // Without the column file the factor cannot be used, so the state goes to 0; for lack of storage
  // resizeflag is raised as well.
  if (res != LU_RES_OK) {
    o->factormode = 0;
    if (res == LU_RES_STORAGE) o->resizeflag = 1;
  }
  lu_charge(o, LUW_FACTORFINALIZE,
            (laidout ? 2 * static_cast<uint64_t>(o->lnz) : static_cast<uint64_t>(nrow)) +
                static_cast<uint64_t>(bw),
            nullptr);
  o->stats.nzbas = o->nzbas;
  o->stats.nzl = o->nzl;
  o->stats.nzu = o->nzu;
  o->stats.numfactor += 1;
  // The rule and tolerances are recorded with the factor, since the settings can be changed before
  // the next one.
  o->factpivotrule = o->pivotrule;
  o->factrelpivtol = o->relpivtol;
  o->factabspivtol = o->abspivtol;
  return res;
}

// Each row without a pivot is paired with a column without one, and that column is replaced by a
// multiple of the unit vector of the row. colmap tells the caller which columns were replaced and
// by which row; the others get filler. A single value in values serves all pairs, otherwise it is
// indexed by row.
int32_t lufac_completerank(lut *o, int32_t nv, const double *values, int32_t filler,
                           int32_t *colmap)
{
  sysenv_assert(o->env, SRC, __LINE__, o->factormode == 2 && (nv == o->nrow || nv == 1));
  const int32_t nrow = o->nrow, ncol = o->ncol;
  int64_t nzu = 0;
  // Entries in the columns about to be replaced leave every row, pivoted rows included, because a
  // unit column has nothing outside its own pivot. nzu is counted anew to match.
  for (int32_t i = 0; i < nrow; ++i) {
    filterrow(o, i, [o](int32_t j) { return o->invq[j] < o->nrow; });
    nzu += o->uuser[i];
  }
  for (int32_t j = 0; j < ncol; ++j) colmap[j] = filler;
  o->nzu = static_cast<int32_t>(nzu);
  int32_t pairs = 0, j = 0;
  // Rows and columns are paired in ascending order. If rows 1 and 3 and columns 0 and 2 of a 4 by
  // 4 matrix are free, colmap becomes 1, filler, 3, filler.
  for (int32_t i = 0; i < nrow; ++i) {
    if (o->q[i] != ncol) continue;
    while (j < ncol && o->invq[j] != nrow) ++j;
    // There are nrow - rank free rows and ncol - rank free columns, so a matrix with fewer columns
    // than rows runs out of columns and stops here.
    sysenv_assert(o->env, SRC, __LINE__, j < ncol);
    colmap[j] = i;
    o->diag[i] = nv == 1 ? values[0] : values[i];
    o->q[i] = j;
    o->invq[j] = i;
    ++pairs;
    ++j;
  }
  sysenv_assert(o->env, SRC, __LINE__, pairs + o->stpf + o->stpb == nrow);
  o->rank += pairs;
  // The completed rows already sit between the front and back pivots in rowperm, so moving the
  // front border over them is enough and no row changes place.
  o->stpf += pairs;
  sysenv_assert(o->env, SRC, __LINE__, o->rank == nrow);
  return lufac_finish(o);
}

// Uses ncol as filler, which is not a valid row number in a square matrix and so marks the columns
// that were kept.
int32_t lufac_fillsingular(lut *o, double value, int32_t *colmap)
{
  return lufac_completerank(o, 1, &value, o->ncol, colmap);
}

int32_t ludat_getrank(const lut *o, int32_t *rank)
{
  *rank = o->rank;
  return LU_RES_OK;
}

namespace {

// A row without a pivot counts as 0, so a deficient factor reports a smallest pivot of 0. NaN
// pivots are passed over, and with no rows the result is infinity and 0.
void pivotrange(const lut *o, double *minpiv, double *maxpiv)
{
  double lo = std::numeric_limits<double>::infinity(), hi = 0;
  for (int32_t i = 0; i < o->nrow; ++i) {
    double a = o->q[i] == o->ncol ? 0.0 : std::fabs(o->diag[i]);
    if (std::isnan(a)) continue;
    lo = std::fmin(lo, a);
    hi = std::fmax(hi, a);
  }
  *minpiv = lo;
  *maxpiv = hi;
}

// An empty range gives 0, and fmax ignores NaN entries.
double maxabsrange(const double *v, int64_t from, int64_t to)
{
  double m = 0;
  for (int64_t k = from; k < to; ++k) m = std::fmax(m, std::fabs(v[k]));
  return m;
}

}  // namespace

// Works on a deficient factor too. umax is the plain largest entry of the row file, not scaled by
// the pivots, and lmax covers the laid out L alone. The row-wise L is read only if lnz is
// positive, as lrowbeg is not set up otherwise. lmax and umax may be null.
int32_t lufac_diagstats(const lut *o, double *minpiv, double *maxpiv, double *lmax,
                        double *umax)
{
  pivotrange(o, minpiv, maxpiv);
  if (lmax) {
    double m = 0;
    for (int32_t i = 0; i < o->nrow && o->lnz > 0; ++i)
      m = std::fmax(m, maxabsrange(o->valr, o->lrowbeg[i], o->lrowbeg[i] + o->lrowcnt[i]));
    *lmax = m;
  }
  if (umax) {
    double m = 0;
    for (int32_t i = 0; i < o->nrow; ++i)
      m = std::fmax(m, maxabsrange(o->valr, o->ufirr[i], o->ufirr[i] + o->uuser[i]));
    *umax = m;
  }
  return LU_RES_OK;
}

// Differs from lufac_diagstats in three ways: it needs full rank, it includes the L entries stored
// after the laid out part, and it takes entries of U relative to the pivot of their row. An entry
// of 6 in a row with pivot 2 counts as 3.
int32_t lufac_diagstatsfull(const lut *o, double *minpiv, double *maxpiv, double *lmax,
                            double *umax)
{
  if (o->rank != o->nrow) return LU_RES_RANKDEFICIENT;
  pivotrange(o, minpiv, maxpiv);
  if (lmax) {
    double m = 0;
    for (int32_t i = 0; i < o->nrow && o->lnz > 0; ++i)
      m = std::fmax(m, maxabsrange(o->valr, o->lrowbeg[i], o->lrowbeg[i] + o->lrowcnt[i]));
    // The borders fall with k, so entry k + 1 is the lower end of the range.
    for (int32_t k = 0; k < o->lupds; ++k)
      m = std::fmax(m, maxabsrange(o->valr, o->lupdbeg[k + 1], o->lupdbeg[k]));
    *lmax = m;
  }
  if (umax) {
    double m = 0;
    for (int32_t i = 0; i < o->nrow; ++i)
      for (int32_t k = o->ufirr[i]; k < o->ufirr[i] + o->uuser[i]; ++k)
        m = std::fmax(m, std::fabs(o->valr[k] / o->diag[i]));
    *umax = m;
  }
  return LU_RES_OK;
}

// In state 2 the row may still be without a pivot; it then returns ncol as the column and the 0
// that ludat_startinput put in diag.
int32_t lufac_getpivot(const lut *o, int32_t row, int32_t *col, double *value)
{
  sysenv_assert(o->env, SRC, __LINE__,
                (o->factormode == 2 || o->factormode == 3) && row >= 0 && row < o->nrow);
  *col = o->q[row];
  *value = o->diag[row];
  return LU_RES_OK;
}
