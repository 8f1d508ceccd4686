// Store of semidefinite data matrices: building, packed products A(X) and
// A^T(y), pattern and grouping helpers, row-wise views and reorderings,
// scaling and statistics. See mosm.h for the packed form.
//
// Every capacity or index violation is a fatal assertion of the system
// environment; only mosm_create reports failure (none when out of memory).
#include "math/mosm.h"

#include <cmath>

#include "cpub/bitvec.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"

namespace {

// Entries in the lower triangle of a d x d block, diagonal included: d = 3 gives 6. The factors
// are 64-bit, so the product does not wrap at 32 bits for large blocks.
int64_t packedsize(int64_t d) { return d * (d + 1) / 2; }

// Needs i >= l. For d = 3 the columns occupy positions 0-2, 3-4 and 5, so entry (2, 1) gives 3 + 2
// - 1 = 4. unpack is the inverse, so the two must change together.
int64_t packedpos(int64_t i, int64_t l, int64_t d) { return l * d + i - l * (l + 1) / 2; }

// Start of column l of a packed d x d block.
int64_t colstart(int64_t l, int64_t d) { return l * d - l * (l - 1) / 2; }

// Row and column of a packed position: the column l whose range
// [start_l, start_l + d - l) holds it.
void unpack(int64_t p, int64_t d, int32_t *i, int32_t *l)
{
  // Estimate from the continuous inverse, then correct by at most a step.
  double dd = static_cast<double>(d) + 0.5;
  // Setting colstart(c, d) = p gives c^2 - 2 dd c + 2p = 0 with dd = d + 0.5, and this is its
  // smaller root. For d = 3, p = 4: 3.5 - sqrt(12.25 - 8) is about 1.44, so c = 1 and i = 4 - 3 +
  // 1 = 2.
  int64_t c = static_cast<int64_t>(dd - std::sqrt(dd * dd - 2.0 * static_cast<double>(p)));
  // Rounding can push the estimate just outside the columns; clamping it to 0 .. d - 1 first lets
  // the integer loops below settle the exact column.
  if (c < 0) c = 0;
  if (c > d - 1) c = d - 1;
  while (c > 0 && colstart(c, d) > p) --c;
  while (c < d - 1 && colstart(c + 1, d) <= p) ++c;
  *l = static_cast<int32_t>(c);
  *i = static_cast<int32_t>(p - colstart(c, d) + c);
}

// Index of matrix k of block j after the bounds checks of every accessor.
int64_t matindex(const mosmt *s, int32_t j, int32_t k)
{
  SYSENV_ASSERT(s->sys, j >= 0 && j < s->nblocks);
  SYSENV_ASSERT(s->sys, k >= 0 && k < s->nummat[j]);
  return s->blockfirst[j] + k;
}

bool isdiagonal(int64_t p, int64_t d)
{
  int32_t i, l;
  unpack(p, d, &i, &l);
  return i == l;
}

// The matrix value of a stored entry: off-diagonal values are stored doubled.
double matvalue(int64_t p, int64_t d, double stored)
{
  return isdiagonal(p, d) ? stored : 0.5 * stored;
}

// Calls f(block, matrix index) for every matrix, blocks in order.
template <typename F>
void for_each_matrix(const mosmt *s, F f)
{
  for (int32_t j = 0; j < s->nblocks; ++j)
    for (int32_t k = 0; k < s->nummat[j]; ++k) f(j, s->blockfirst[j] + k);
}

// Doubles (factor 2) or halves (0.5) the off-diagonal entries of a packed
// block: every entry of a column after its first.
void scale_offdiagonal(double *X, int64_t d, double factor)
{
  // The first entry of each column is the diagonal, so for d = 3 positions 1, 2 and 4 change while
  // 0, 3 and 5 stay.
  for (int64_t l = 0; l < d; ++l) {
    double *col = X + colstart(l, d);
    for (int64_t i = 1; i < d - l; ++i) col[i] *= factor;
  }
}

// Sets bit i and tells whether it was already set, so a caller can list an index on first sight
// only. Index 37 lands in word 1, bit 5.
bool testset(int32_t *bits, int32_t i)
{
  int32_t mask = static_cast<int32_t>(1u << (i & 31));
  if (bits[i >> 5] & mask) return true;
  bits[i >> 5] |= mask;
  return false;
}

}  // namespace

mosmt *mosm_create(sysenvt *sys, mathenvt *menv, int32_t maxrows, int32_t maxblocks, int64_t maxmat,
                   int64_t maxnz)
{
  SYSENV_ASSERT(sys, maxrows >= 0 && maxblocks >= 0 && maxmat >= 0 && maxnz >= 0);
  mosmt *s = SYSENV_CALLOC(sys, 1, mosmt);
  if (!s) return nullptr;
  // Both environments are borrowed: mosm_free releases the arrays and the record but leaves sys
  // and menv alone.
  s->sys = sys;
  s->menv = menv;
  s->maxrows = maxrows;
  s->maxblocks = maxblocks;
  s->maxnz = maxnz;
  s->maxmat = maxmat;
  s->pos = SYSENV_ALLOC(sys, maxnz, int64_t);
  s->val = SYSENV_ALLOC(sys, maxnz, double);
  s->blockfirst = SYSENV_ALLOC(sys, maxblocks, int64_t);
  s->nummat = SYSENV_ALLOC(sys, maxblocks, int32_t);
  s->dim = SYSENV_ALLOC(sys, maxblocks, int32_t);
  s->matrow = SYSENV_ALLOC(sys, maxmat, int32_t);
  s->matstart = SYSENV_ALLOC(sys, maxmat, int64_t);
  s->matnnz = SYSENV_ALLOC(sys, maxmat, int64_t);
  // A null array counts as a failure only when its capacity is positive, so a store with no room
  // for entries, blocks or matrices can still be created.
  bool ok = (s->pos && s->val) || maxnz == 0;
  ok = ok && ((s->blockfirst && s->nummat && s->dim) || maxblocks == 0);
  ok = ok && ((s->matrow && s->matstart && s->matnnz) || maxmat == 0);
  // mosm_free also sets s to null, which makes the return below report the failure.
  if (!ok) mosm_free(&s);
  return s;
}

void mosm_free(mosmt **store)
{
  mosmt *s = *store;
  if (!s) return;
  // Taken out first because the record that holds it is itself freed last.
  sysenvt *sys = s->sys;
  SYSENV_FREE(sys, s->matnnz);
  SYSENV_FREE(sys, s->matstart);
  SYSENV_FREE(sys, s->matrow);
  SYSENV_FREE(sys, s->dim);
  SYSENV_FREE(sys, s->nummat);
  SYSENV_FREE(sys, s->blockfirst);
  SYSENV_FREE(sys, s->val);
  SYSENV_FREE(sys, s->pos);
  SYSENV_FREE(sys, s);
  *store = nullptr;
}

void mosm_addrows(mosmt *s, int32_t k)
{
  // The sum is formed in 64 bits so that a large k cannot wrap around and pass the check.
  SYSENV_ASSERT(s->sys, k >= 0 && static_cast<int64_t>(s->nrows) + k <= s->maxrows);
  s->nrows += k;
}

void mosm_beginblock(mosmt *s, int32_t d)
{
  SYSENV_ASSERT(s->sys, s->nblocks < s->maxblocks && d >= 0);
  // The open block sits at index nblocks without being counted yet. Loops over the blocks do not
  // see it until mosm_endblock raises nblocks.
  s->blockfirst[s->nblocks] = s->nmat;
  s->nummat[s->nblocks] = 0;
  s->dim[s->nblocks] = d;
}

void mosm_addmat(mosmt *s, int32_t r, int64_t nnz, const int32_t *rows, const int32_t *cols,
                 const double *values)
{
  int32_t b = s->nblocks;
  SYSENV_ASSERT(s->sys, b < s->maxblocks && s->nmat < s->maxmat);
  SYSENV_ASSERT(s->sys, r >= 0 && r < s->nrows);
  SYSENV_ASSERT(s->sys, nnz >= 0 && s->nz + nnz <= s->maxnz);
  // Matrices of a block must be contiguous, because the readers find matrix k of block j at
  // blockfirst[j] + k.
  SYSENV_ASSERT(s->sys, s->blockfirst[b] + s->nummat[b] == s->nmat);
  int64_t d = s->dim[b];
  s->nummat[b] += 1;
  int64_t m = s->nmat++;
  s->matstart[m] = s->nz;
  s->matnnz[m] = nnz;
  s->matrow[m] = r;
  for (int64_t e = 0; e < nnz; ++e) {
    int32_t i = rows[e], l = cols[e];
    // Only lower-triangle entries are accepted; an upper one would be given the packed position of
    // some other entry.
    SYSENV_ASSERT(s->sys, l >= 0 && l <= i && i < d);
    s->pos[s->nz + e] = packedpos(i, l, d);
    // An off-diagonal entry stands for both (i, l) and (l, i). With value 3 it is stored as 6, and
    // against X(i, l) = 2 the dot product adds 12 = 3*2 + 3*2.
    s->val[s->nz + e] = i == l ? values[e] : 2.0 * values[e];
  }
  // Advanced only after the loop, since the writes above use the old nz as the start of this
  // matrix.
  s->nz += nnz;
}

void mosm_endblock(mosmt *s)
{
  SYSENV_ASSERT(s->sys, s->nblocks < s->maxblocks);
  s->nblocks += 1;
}

int32_t mosm_getdim(const mosmt *s, int32_t j) { return s->dim[j]; }

int32_t mosm_getmaxdim(const mosmt *s)
{
  int32_t d = 0;
  for (int32_t j = 0; j < s->nblocks; ++j)
    if (s->dim[j] > d) d = s->dim[j];
  return d;
}

int32_t mosm_getnummat(const mosmt *s, int32_t j) { return s->nummat[j]; }

const int32_t *mosm_getnummatlist(const mosmt *s) { return s->nummat; }

const int32_t *mosm_getrowlist(const mosmt *s) { return s->matrow; }

void mosm_getmat(const mosmt *s, int32_t j, int32_t k, int32_t *row, int64_t *nnz)
{
  int64_t m = matindex(s, j, k);
  *row = s->matrow[m];
  *nnz = s->matnnz[m];
}

int64_t mosm_getmattriplets(const mosmt *s, int32_t j, int32_t k, int32_t *rows, int32_t *cols,
                            double *values)
{
  int64_t m = matindex(s, j, k);
  int64_t d = s->dim[j];
  for (int64_t e = 0; e < s->matnnz[m]; ++e) {
    int64_t q = s->matstart[m] + e;
    unpack(s->pos[q], d, &rows[e], &cols[e]);
    // Halving undoes the doubling done in mosm_addmat; the row and column are already at hand, so
    // matvalue's second unpacking is avoided.
    if (values) values[e] = rows[e] == cols[e] ? s->val[q] : 0.5 * s->val[q];
  }
  return d;
}

void mosm_getmatcolumns(const mosmt *s, int32_t j, int32_t k, int32_t *row, int32_t *d,
                        int32_t *ncols, int32_t *colkey, int64_t *colstart_, int32_t *colcount,
                        int32_t *entryrow, double *entryvalue, int64_t offset, int64_t capacity,
                        int32_t *scratch)
{
  int64_t m = matindex(s, j, k);
  *row = s->matrow[m];
  *d = s->dim[j];
  // An offset beyond the capacity counts as no room instead of becoming a huge unsigned number in
  // the check.
  int64_t room = capacity > offset ? capacity - offset : 0;
  sysenv_checkspace(s->sys, __FILE__, __LINE__, static_cast<uint64_t>(*d),
                    static_cast<uint64_t>(room));
  *ncols = 0;
  if (*d <= 0) return;
  int32_t *group = scratch + offset;
  const int64_t *pos = s->pos + s->matstart[m];
  const double *val = s->val + s->matstart[m];
  int64_t nnz = s->matnnz[m];
  int32_t g = 0;
  for (int64_t e = 0; e < nnz; ++e) {
    int32_t i, l;
    unpack(pos[e], *d, &i, &l);
    // group[l] holds the column's group number plus one, so zero means not seen yet. That is why
    // scratch must be zero on entry.
    if (group[l] == 0) {
      colkey[g] = l;
      colcount[g] = 1;
      group[l] = ++g;
    } else {
      colcount[group[l] - 1] += 1;
    }
  }
  // Counts become starts: 2, 1, 3 give 0, 2, 5. The counts are reset to serve as fill cursors in
  // the next loop, which brings them back to their old values.
  int64_t start = 0;
  for (int32_t c = 0; c < g; ++c) {
    colstart_[c] = start;
    start += colcount[c];
    colcount[c] = 0;
  }
  for (int64_t e = 0; e < nnz; ++e) {
    int32_t i, l;
    unpack(pos[e], *d, &i, &l);
    int32_t c = group[l] - 1;
    int64_t slot = colstart_[c] + colcount[c]++;
    entryrow[slot] = i;
    // Values are passed on as stored, so off-diagonals come out doubled here, unlike in
    // mosm_getmattriplets.
    if (entryvalue) entryvalue[slot] = val[e];
  }
  // Clears just the slots that were used, which restores the all-zero scratch without a pass over
  // all d columns.
  for (int32_t c = 0; c < g; ++c) group[colkey[c]] = 0;
  *ncols = g;
}

const int64_t *mosm_listnewpattern(const mosmt *s, int32_t j, int32_t k, int32_t *counts,
                                 int64_t *counter, int32_t *rows, int32_t *cols)
{
  int64_t m = matindex(s, j, k);
  bool lists = rows && cols;
  SYSENV_ASSERT(s->sys, counter != nullptr);
  const int64_t *pos = s->pos + s->matstart[m];
  for (int64_t e = 0; e < s->matnnz[m]; ++e) {
    int64_t p = pos[e];
    // counts is indexed by packed position and needs d(d+1)/2 slots. A duplicate entry raises the
    // count twice but is listed once. *counter is not reset, so successive calls build the union
    // of several patterns.
    if (counts[p] == 0) {
      if (lists) unpack(p, s->dim[j], &rows[*counter], &cols[*counter]);
      *counter += 1;
    }
    counts[p] += 1;
  }
  return pos;
}

void mosm_clearpatternmarks(const mosmt *s, int32_t j, int32_t k, int32_t *counts)
{
  int64_t m = matindex(s, j, k);
  const int64_t *pos = s->pos + s->matstart[m];
  // Zeroes the counts at this matrix's positions entirely, including what other matrices sharing
  // them added. To reset after a union, call it for each matrix that was counted.
  for (int64_t e = 0; e < s->matnnz[m]; ++e) counts[pos[e]] = 0;
}

int32_t mosm_usedindices(const mosmt *s, int32_t j, int64_t offset, int64_t capacity, int32_t *work)
{
  if (!s) return 0;
  int32_t d = s->dim[j];
  // The work area is split in two: d slots for the index list, then d slots in which the bit set
  // is kept.
  SYSENV_ASSERT(s->sys, capacity >= offset + 2 * static_cast<int64_t>(d));
  int32_t *list = work + offset;
  int32_t *bits = work + offset + d;
  bitvec_zero(d, bits);
  int32_t count = 0;
  for (int32_t k = 0; k < s->nummat[j]; ++k) {
    int64_t m = s->blockfirst[j] + k;
    for (int64_t e = 0; e < s->matnnz[m]; ++e) {
      int32_t i, l;
      unpack(s->pos[s->matstart[m] + e], d, &i, &l);
      if (!testset(bits, i)) list[count++] = i;
      if (!testset(bits, l)) list[count++] = l;
    }
  }
  SYSENV_ASSERT(s->sys, count <= d);
  return d - count;
}

void mosm_mulx(const mosmt *s, double a, double *y, double b, const double *X)
{
  mathenvt *menv = s->menv;
  menv->k.scal(s->nrows, a, y, 1);
  for (int32_t j = 0; j < s->nblocks; ++j) {
    for (int32_t k = 0; k < s->nummat[j]; ++k) {
      int64_t m = s->blockfirst[j] + k;
      y[s->matrow[m]] +=
          b * menv->k.doti64(s->matnnz[m], s->val + s->matstart[m], s->pos + s->matstart[m], X);
    }
    // X moves on by the whole packed block even when the block has no matrices, which keeps later
    // blocks aligned.
    X += packedsize(s->dim[j]);
  }
}

void mosm_multy(const mosmt *s, double a, double *X, double b, const double *y)
{
  mathenvt *menv = s->menv;
  for (int32_t j = 0; j < s->nblocks; ++j) {
    int64_t d = s->dim[j];
    int64_t len = packedsize(d);
    // The stored values carry doubled off-diagonals: work on a doubled block,
    // then halve it back.
    if (a != 0.0 || std::isnan(a)) {
      menv->k.scal64(len, a, X, 1);
      scale_offdiagonal(X, d, 2.0);
    } else {
      menv->k.zero(len, X, 1);
    }
    for (int32_t k = 0; k < s->nummat[j]; ++k) {
      int64_t m = s->blockfirst[j] + k;
      // An off-diagonal value v is stored as 2v and added to a doubled X, so the sum is 2(aX + b y
      // v), and the final halving leaves the wanted result.
      menv->k.axpyi64(s->matnnz[m], b * y[s->matrow[m]], s->val + s->matstart[m],
                      s->pos + s->matstart[m], X);
    }
    scale_offdiagonal(X, d, 0.5);
    X += len;
  }
}

double mosm_dotpacked(mathenvt *menv, const mosmt *s, int32_t j, int32_t k, const double *Xj)
{
  // Xj points at the start of block j's own packed part, not at the concatenated X that mosm_mulx
  // takes.
  int64_t m = matindex(s, j, k);
  return menv->k.doti64(s->matnnz[m], s->val + s->matstart[m], s->pos + s->matstart[m], Xj);
}

void mosm_rowcounts(const mosmt *s, int32_t *counts)
{
  for (int32_t r = 0; r < s->nrows; ++r) counts[r] = 0;
  for_each_matrix(
      s, [&](int32_t, int64_t m) { counts[s->matrow[m]] += static_cast<int32_t>(s->matnnz[m]); });
}

void mosm_torows(const mosmt *s, int32_t *fill, const int64_t *rowstart, int32_t *index,
                 double *value)
{
  for (int32_t r = 0; r < s->nrows; ++r) fill[r] = 0;
  int64_t base = 0;
  for (int32_t j = 0; j < s->nblocks; ++j) {
    int64_t d = s->dim[j];
    for (int32_t k = 0; k < s->nummat[j]; ++k) {
      int64_t m = s->blockfirst[j] + k;
      int32_t r = s->matrow[m];
      for (int64_t e = 0; e < s->matnnz[m]; ++e) {
        int64_t q = s->matstart[m] + e;
        // rowstart must leave room for the row counts that mosm_rowcounts gives; fill is the
        // cursor within each row and ends equal to those counts.
        int64_t slot = rowstart[r] + fill[r]++;
        // Column numbers run through all blocks: base is the packed length of the earlier ones.
        // The index is 32-bit, so the total packed length has to fit that range.
        index[slot] = static_cast<int32_t>(base + s->pos[q]);
        value[slot] = matvalue(s->pos[q], d, s->val[q]);
      }
    }
    base += packedsize(d);
  }
}

bool mosm_byrow(const mosmt *s, int64_t *rowstart, int32_t *fill, int32_t *block, int64_t *start,
                int64_t *count)
{
  // With no blocks the outputs, rowstart included, are left unwritten.
  if (s->nblocks == 0) return true;
  for_each_matrix(s, [&](int32_t, int64_t m) { fill[s->matrow[m]] += 1; });
  int64_t sum = 0;
  // Turns the counts into starts and clears fill, which the second pass uses as a cursor and
  // leaves holding the counts again. Within a row the matrices stay in block order.
  for (int32_t r = 0; r < s->nrows; ++r) {
    rowstart[r] = sum;
    sum += fill[r];
    fill[r] = 0;
  }
  for_each_matrix(s, [&](int32_t j, int64_t m) {
    int32_t r = s->matrow[m];
    int64_t slot = rowstart[r] + fill[r]++;
    block[slot] = j;
    start[slot] = s->matstart[m];
    count[slot] = s->matnnz[m];
  });
  return true;
}

void mosm_permuterows(mosmt *s, const int64_t *rowstart, const int32_t *rowcount,
                      const int32_t *block, const int64_t *start, const int64_t *count,
                      int32_t renumber, const int32_t *order)
{
  // nummat is rebuilt as a fill cursor while blockfirst stays, so order must name every row once
  // for each block to get all its matrices back.
  for (int32_t j = 0; j < s->nblocks; ++j) s->nummat[j] = 0;
  for (int32_t t = 0; t < s->nrows; ++t) {
    int32_t r = order[t];
    for (int64_t e = rowstart[r]; e < rowstart[r] + rowcount[r]; ++e) {
      int32_t b = block[e];
      int64_t m = s->blockfirst[b] + s->nummat[b]++;
      s->matrow[m] = renumber ? t : r;
      // Only the descriptors move; pos and val stay in place. The input arrays must be separate
      // copies, such as those from mosm_byrow, because the store's own are overwritten here.
      s->matstart[m] = start[e];
      s->matnnz[m] = count[e];
    }
  }
}

void mosm_scale(mosmt *s, double alpha)
{
  if (!s) return;
  for_each_matrix(s, [&](int32_t, int64_t m) {
    s->menv->k.scal64(s->matnnz[m], alpha, s->val + s->matstart[m], 1);
  });
}

void mosm_scalerows(mosmt *s, const double *scale)
{
  if (!s) return;
  for_each_matrix(s, [&](int32_t, int64_t m) {
    double f = scale[s->matrow[m]];
    for (int64_t e = 0; e < s->matnnz[m]; ++e) s->val[s->matstart[m] + e] *= f;
  });
}

void mosm_scaleblock(mosmt *s, int32_t j, const double *scale)
{
  if (!s) return;
  int64_t d = s->dim[j];
  for (int32_t k = 0; k < s->nummat[j]; ++k) {
    int64_t m = s->blockfirst[j] + k;
    for (int64_t e = 0; e < s->matnnz[m]; ++e) {
      int64_t q = s->matstart[m] + e;
      int32_t i, l;
      unpack(s->pos[q], d, &i, &l);
      // Applies D A D with D = diag(scale): for scale = (2, 3), entry (1, 0) is multiplied by 6
      // and (1, 1) by 9. The doubling of off-diagonals is unaffected.
      s->val[q] *= scale[i] * scale[l];
    }
  }
}

double mosm_rowmaxabs(const mosmt *s, int32_t r)
{
  SYSENV_ASSERT(s->sys, r >= 0 && r < s->nrows);
  double best = 0.0;
  for_each_matrix(s, [&](int32_t j, int64_t m) {
    if (s->matrow[m] != r) return;
    for (int64_t e = 0; e < s->matnnz[m]; ++e) {
      int64_t q = s->matstart[m] + e;
      double v = std::fabs(matvalue(s->pos[q], s->dim[j], s->val[q]));
      if (v > best) best = v;
    }
  });
  return best;
}

void mosm_rowminmaxabs(const mosmt *s, double *minv, double *maxv)
{
  if (!s) return;
  // Magnitudes are never negative, so -1 marks a row with no entry yet. Such a row ends with
  // minimum -1 and maximum 0.
  s->menv->k.fill(s->nrows, -1.0, minv, 1);
  s->menv->k.zero(s->nrows, maxv, 1);
  for_each_matrix(s, [&](int32_t j, int64_t m) {
    int32_t r = s->matrow[m];
    for (int64_t e = 0; e < s->matnnz[m]; ++e) {
      int64_t q = s->matstart[m] + e;
      double v = std::fabs(matvalue(s->pos[q], s->dim[j], s->val[q]));
      if (minv[r] == -1.0 || v < minv[r]) minv[r] = v;
      if (v > maxv[r] || std::isnan(maxv[r])) maxv[r] = v;
    }
  });
}

void mosm_blockdiagmax(const mosmt *s, int32_t j, int32_t *count, int32_t *list, double *diag,
                       int32_t *bits)
{
  *count = 0;
  if (!s) return;
  int64_t d = s->dim[j];
  // Starting from 1 gives the lower bound: a diagonal of 0.25 reports 1, one of -4 reports 4.
  s->menv->k.fill(d, 1.0, diag, 1);
  for (int32_t k = 0; k < s->nummat[j]; ++k) {
    int64_t m = s->blockfirst[j] + k;
    for (int64_t e = 0; e < s->matnnz[m]; ++e) {
      int64_t q = s->matstart[m] + e;
      int32_t i, l;
      unpack(s->pos[q], d, &i, &l);
      // bits must be clear on entry, or indices already marked would be missing from the list.
      if (!testset(bits, i)) list[(*count)++] = i;
      if (!testset(bits, l)) list[(*count)++] = l;
      // The stored value serves directly because it is used only when i == l, and diagonals are
      // not doubled.
      double v = std::fabs(s->val[q]);
      if (i == l && (v > diag[i] || std::isnan(diag[i]))) diag[i] = v;
    }
  }
  // Clearing goes through the list, which holds exactly the indices marked above.
  bitvec_clearlisted(*count, bits, list);
}
