// Storage of the lu object: the row file and the column file in blocks of
// power-of-two size classes with per-class free lists, the resizing and
// moving of single rows and columns, the compression of the row file and the
// rebuild of the column file from the row file.
//
// While factoring (state 2) the column file holds only the pattern of the
// active rows; factored (state 3) it holds U by columns with values. Every
// used row entry and its column twin point at each other (posc, posr).
//
// Failure meaning: 12 when the storage below the L file cannot hold the
// request even after compression (the object may then drop to state 0);
// broken invariants are fatal errors naming src/lu/lusto.
#include <algorithm>
#include <cstdint>

#include "cpub/ivec.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"

namespace {

constexpr const char *SRC = "src/lu/lusto";

// T[k]: 0, 2, then the smallest power of two >= k, for k <= 1024.
int32_t tablesize(int32_t k)
{
  if (k <= 0) return 0;
  if (k == 1) return 2;
  return 1 << ivec_log2ceil32(k);
}

int32_t pow2atleast(int32_t k) { return k <= 1 ? 1 : 1 << ivec_log2ceil32(k); }

int32_t classof(int32_t size) { return ivec_log2ceil32(size); }

int32_t rowsize2(const lut *o, int32_t count)
{
  if (count <= 0) return 0;
  int32_t b = pow2atleast(count);
  return b < o->ncol ? b : o->ncol;
}

int32_t colsize2(const lut *o, int32_t count)
{
  if (count <= 0) return 0;
  int32_t b = pow2atleast(count);
  return b < o->nrow ? b : o->nrow;
}

// A row whose entries have twins in the column file: every row outside state
// 2, only the active rows while factoring.
bool rowlinked(const lut *o, int32_t i)
{
  if (o->factormode != 2) return true;
  int32_t p = o->upermb[i];
  return p >= o->stpf && p < o->nrow - o->stpb;
}

// While factoring with growth allowed (L and U kept), a compression or a
// rebuild that leaves less than an eighth of the storage free is followed by
// a doubling of the storage, and so is one that leaves less than half free
// from the third compression of the run on: a nucleus that fills in then
// compresses a few times (about log2 of its growth) instead of each time the
// fill has used up an eighth of the storage (26 compressions, each with a
// rebuild of the columns, and a fifth of the time of a 10000-row LP basis at
// threshold 0.5), while a storage that holds the factor with one or two
// compressions (the one a previous factorization grew to) stays as it is.
// A growth that fails leaves the storage as the compression left it.
//
// Where the storage cannot grow, a compression that leaves less than an
// eighth free is followed by another within a few fills, each over the
// whole storage (on a 150 x 150 grid operator, 360 compressions and 8 s in
// one run). Such a compression answers 12, as a storage without room does,
// once the run only counts (L or U given up although they were to be kept:
// it ends with 12 whatever happens) and, before that, from the sixteenth
// compression of the run on (the elimination then gives up L and U, or the
// run ends). The restart is sized by the dense bound of the part not yet
// factored (ludat_getneededcapacity).
constexpr int64_t kCrampedFreeDivisor = 8;
constexpr int64_t kRepeatedFreeDivisor = 2;
constexpr int64_t kRepeatedCompressions = 3;
constexpr int64_t kCrampedCompressions = 16;

int32_t aftercompress(lut *o)
{
  if (o->factormode != 2) return LU_RES_OK;
  const int64_t gap = static_cast<int64_t>(o->lbeg) - std::max(o->uendr, o->uendc);
  const bool dropping = o->droplwhilefactor || o->dropuwhilefactor;
  if (o->growwhilefactor && !dropping) {
    const int64_t divisor =
        o->numrowgc >= kRepeatedCompressions ? kRepeatedFreeDivisor : kCrampedFreeDivisor;
    if (gap < o->wsze / divisor) lusto_grow(o, 2 * (static_cast<int64_t>(o->nrow) + o->ncol));
    return LU_RES_OK;
  }
  if (gap >= o->wsze / kCrampedFreeDivisor) return LU_RES_OK;
  if (lusto_countingonly(o) || (!dropping && o->numrowgc >= kCrampedCompressions))
    return LU_RES_STORAGE;
  return LU_RES_OK;
}

}  // namespace

bool lusto_countingonly(const lut *o)
{
  return (o->droplwhilefactor && !o->dropl) || (o->dropuwhilefactor && !o->dropu);
}

int32_t lusto_rowsize3(const lut *o, int32_t count)
{
  if (count <= 1024) return tablesize(count);
  int32_t b = pow2atleast(count);
  return b < o->ncol ? b : o->ncol;
}

int32_t lusto_colsize3(const lut *o, int32_t count)
{
  if (count < 1024) return tablesize(count + 1);
  int32_t b = pow2atleast(count + 1);
  return b < o->nrow ? b : o->nrow;
}

void lusto_clearfree(lut *o, int32_t rows)
{
  int32_t *heads = rows ? o->rowfree : o->colfree;
  for (int32_t s = 0; s < LU_NUMCLASSES; ++s) heads[s] = o->wsze;
}

void lusto_moverow(lut *o, int32_t i, int32_t start, int32_t size)
{
  systimert t0;
  lu_tick(o, &t0);
  const int32_t old = o->ufirr[i], oldsize = o->uszer[i], n = o->uuser[i];
  const bool linked = rowlinked(o, i);
  for (int32_t k = 0; k < n; ++k) {
    o->valr[start + k] = o->valr[old + k];
    o->subj[start + k] = o->subj[old + k];
    o->posc[start + k] = o->posc[old + k];
    if (linked) o->posr[o->posc[start + k]] = start + k;
  }
  if (oldsize > 0) {
    int32_t s = classof(oldsize);
    o->posc[old] = o->rowfree[s];
    o->rowfree[s] = old;
  }
  o->ufirr[i] = start;
  o->uszer[i] = size;
  lu_charge(o, o->factormode == 2 ? LUW_FACTORMOVEROW : LUW_UPDMOVEROW, n, &t0);
}

void lusto_movecol(lut *o, int32_t j, int32_t start, int32_t size)
{
  systimert t0;
  lu_tick(o, &t0);
  const int32_t old = o->ufirc[j], oldsize = o->uszec[j], n = o->uusec[j];
  const bool values = o->factormode != 2;
  for (int32_t k = 0; k < n; ++k) {
    o->subi[start + k] = o->subi[old + k];
    o->posr[start + k] = o->posr[old + k];
    if (values) o->valc[start + k] = o->valc[old + k];
    o->posc[o->posr[start + k]] = start + k;
  }
  if (oldsize > 0) {
    int32_t s = classof(oldsize);
    o->posr[old] = o->colfree[s];
    o->colfree[s] = old;
  }
  o->ufirc[j] = start;
  o->uszec[j] = size;
  lu_charge(o, o->factormode == 2 ? LUW_FACTORMOVECOL : LUW_UPDMOVECOL, n, &t0);
}

int32_t lusto_resizerow(lut *o, int32_t i, int32_t z)
{
  int32_t b = 0;
  if (z <= 0) {
    if (o->uszer[i] == 0) return LU_RES_OK;
  } else {
    int32_t s = classof(z);
    b = s >= 31 ? o->ncol : ((1 << s) < o->ncol ? (1 << s) : o->ncol);
    if (b == o->uszer[i]) return LU_RES_OK;
    o->numrowresize += 1;
    if (o->rowfree[s] != o->wsze) {
      int32_t h = o->rowfree[s];
      o->rowfree[s] = o->posc[h];
      lusto_moverow(o, i, h, b);
      return LU_RES_OK;
    }
  }
  if (o->lbeg < o->uendr + b) {
    int32_t r = lusto_compressrows(o);
    if (r != LU_RES_OK) return r;
    if (o->lbeg < o->uendr + b) return LU_RES_STORAGE;
  }
  lusto_moverow(o, i, o->uendr, b);
  o->uendr += b;
  if (o->uendr > o->lbeg) sysenv_fatal(o->env, SRC, __LINE__, "lu->uendr>lu->lbeg");
  return LU_RES_OK;
}

int32_t lusto_resizecol(lut *o, int32_t j, int32_t z)
{
  sysenv_assert(o->env, SRC, __LINE__, o->lbeg >= o->uendc);
  int32_t b = 0;
  if (z <= 0) {
    if (o->uszec[j] == 0) return LU_RES_OK;
  } else {
    int32_t s = classof(z);
    b = s >= 31 ? o->nrow : ((1 << s) < o->nrow ? (1 << s) : o->nrow);
    if (b == o->uszec[j]) return LU_RES_OK;
    o->numcolresize += 1;
    if (o->colfree[s] != o->wsze) {
      int32_t h = o->colfree[s];
      o->colfree[s] = o->posr[h];
      lusto_movecol(o, j, h, b);
      return LU_RES_OK;
    }
  }
  if (o->lbeg < o->uendc + b) {
    int64_t w = 0;
    int32_t r = lusto_buildcols(SRC, __LINE__, o, &w);
    if (r == LU_RES_OK) r = aftercompress(o);
    if (r != LU_RES_OK) return r;
    if (o->lbeg < o->uendc + b) return LU_RES_STORAGE;
  }
  lusto_movecol(o, j, o->uendc, b);
  o->uendc += b;
  sysenv_assert(o->env, SRC, __LINE__, o->uendc <= o->lbeg);
  return LU_RES_OK;
}

namespace {

int32_t compress3(lut *o)
{
  sysenv_assert(o->env, SRC, __LINE__, o->ordervalid);
  int64_t total = 0;
  for (int32_t i = 0; i < o->nrow; ++i) total += lusto_rowsize3(o, o->uuser[i]);
  if (total > o->lbeg) {
    o->factormode = 0;
    return LU_RES_STORAGE;
  }
  int32_t pos = 0;
  for (int32_t t = 0; t < o->nrow; ++t) {
    int32_t i = o->rowperm[t], f = o->ufirr[i], n = o->uuser[i];
    for (int32_t k = 0; k < n; ++k) {
      o->subi[pos + k] = o->subj[f + k];
      o->valc[pos + k] = o->valr[f + k];
    }
    o->ufirr[i] = pos;
    o->uszer[i] = lusto_rowsize3(o, n);
    pos += o->uszer[i];
  }
  for (int32_t k = 0; k < pos; ++k) {
    o->subj[k] = o->subi[k];
    o->valr[k] = o->valc[k];
  }
  o->uendr = pos;
  sysenv_assert(o->env, SRC, __LINE__, o->uendr <= o->lbeg);
  return LU_RES_OK;
}

int32_t compress2(lut *o)
{
  int32_t t = 0, pos = 0;
  for (; t < o->nrow; ++t) {
    int32_t i = o->rowperm[t], b = rowsize2(o, o->uuser[i]);
    if (o->ufirr[i] != pos || o->uszer[i] != b) break;
    pos += b;
  }
  int64_t end = pos;
  for (int32_t u = t; u < o->nrow; ++u) end += rowsize2(o, o->uuser[o->rowperm[u]]);
  if (end > o->lbeg) {
    o->factormode = 0;
    return LU_RES_STORAGE;
  }
  int32_t s = 0;
  for (int32_t u = t; u < o->nrow; ++u) {
    int32_t i = o->rowperm[u], f = o->ufirr[i];
    for (int32_t k = 0; k < o->uuser[i]; ++k, ++s) {
      o->subi[s] = o->subj[f + k];
      o->valc[s] = o->valr[f + k];
    }
  }
  s = 0;
  for (int32_t u = t; u < o->nrow; ++u) {
    int32_t i = o->rowperm[u];
    for (int32_t k = 0; k < o->uuser[i]; ++k, ++s) {
      o->subj[pos + k] = o->subi[s];
      o->valr[pos + k] = o->valc[s];
    }
    o->ufirr[i] = pos;
    o->uszer[i] = rowsize2(o, o->uuser[i]);
    pos += o->uszer[i];
  }
  o->uendr = pos;
  sysenv_assert(o->env, SRC, __LINE__, o->uendr <= o->lbeg);
  return LU_RES_OK;
}

}  // namespace

int32_t lusto_compressrows(lut *o)
{
  o->numrowgc += 1;
  o->stats.numrowgctotal += 1;
  o->stats.numrowgc += 1;
  int32_t r = LU_RES_OK;
  if (o->nrow >= 1) {
    if (o->factormode == 3)
      r = compress3(o);
    else if (o->factormode == 2)
      r = compress2(o);
    else
      sysenv_assert(o->env, SRC, __LINE__, 0);
    if (r == LU_RES_OK) {
      int64_t w = 0;
      r = lusto_buildcols(SRC, __LINE__, o, &w);
    }
  }
  lusto_clearfree(o, 1);
  if (r == LU_RES_OK) r = aftercompress(o);
  return r;
}

int32_t lusto_buildcols(const char *file, int line, lut *o, int64_t *work)
{
  systimert t0;
  lu_tick(o, &t0);
  o->numbldcols += 1;
  const int32_t mode = o->factormode;
  if (mode != 2 && mode != 3) sysenv_fatal(o->env, file, line, "mode: %d\n", mode);
  int32_t tfirst = 0, tend = o->nrow;
  if (mode == 2) {
    tfirst = o->stpf;
    tend = o->nrow - o->stpb;
  }
  for (int32_t j = 0; j < o->ncol; ++j) o->uusec[j] = 0;
  int64_t counted = 0;
  for (int32_t t = tfirst; t < tend; ++t) {
    int32_t i = o->rowperm[t];
    for (int32_t k = o->ufirr[i]; k < o->ufirr[i] + o->uuser[i]; ++k) o->uusec[o->subj[k]] += 1;
    counted += o->uuser[i];
  }
  int64_t pos = 0;
  if (mode == 3) {
    sysenv_assert(o->env, SRC, __LINE__, o->nrow == o->ncol);
    int64_t sum = 0;
    for (int32_t j = 0; j < o->ncol; ++j) sum += lusto_colsize3(o, o->uusec[j]);
    for (int32_t i = 0; i < o->nrow; ++i) {
      int32_t j = o->q[i];
      o->ufirc[j] = static_cast<int32_t>(pos);
      o->uszec[j] = lusto_colsize3(o, o->uusec[j]);
      pos += o->uszec[j];
    }
    if (pos != sum)
      sysenv_fatal(o->env, SRC, __LINE__, "k: %d uendc: %d\n", static_cast<int32_t>(pos),
                   static_cast<int32_t>(sum));
  } else {
    for (int32_t j = 0; j < o->ncol; ++j) {
      o->ufirc[j] = static_cast<int32_t>(pos);
      o->uszec[j] = colsize2(o, o->uusec[j]);
      pos += o->uszec[j];
    }
  }
  *work = o->ncol + 4 * counted;
  if (o->ncol <= 0) pos = 0;
  if (pos > o->lbeg) {
    o->uendc = pos > INT32_MAX ? INT32_MAX : static_cast<int32_t>(pos);
    o->resizeflag = 1;
    o->factormode = 0;
    return LU_RES_STORAGE;
  }
  o->uendc = static_cast<int32_t>(pos);
  if (mode == 3) sysenv_assert(o->env, SRC, __LINE__, o->ordervalid);
  for (int32_t j = 0; j < o->ncol; ++j) o->uusec[j] = 0;
  for (int32_t t = tfirst; t < tend; ++t) {
    int32_t i = o->rowperm[t];
    for (int32_t k = o->ufirr[i]; k < o->ufirr[i] + o->uuser[i]; ++k) {
      int32_t j = o->subj[k];
      int32_t s = o->ufirc[j] + o->uusec[j]++;
      o->subi[s] = i;
      o->posr[s] = k;
      o->posc[k] = s;
      if (mode == 3) o->valc[s] = o->valr[k];
    }
  }
  lusto_clearfree(o, 0);
  if (o->uendc > o->lbeg)
    sysenv_fatal(o->env, SRC, __LINE__, "uendc: %d wsze: %d", o->uendc, o->wsze);
  lu_charge(o, LUW_BUILDCOLS, static_cast<uint64_t>(*work), &t0);
  return LU_RES_OK;
}

void lusto_delentry(lut *o, int32_t row, int32_t p)
{
  const int32_t j = o->subj[p], s = o->posc[p];
  const int32_t clast = o->ufirc[j] + o->uusec[j] - 1;
  if (s != clast) {
    o->subi[s] = o->subi[clast];
    o->posr[s] = o->posr[clast];
    o->valc[s] = o->valc[clast];
    o->posc[o->posr[s]] = s;
  }
  o->uusec[j] -= 1;
  const int32_t rlast = o->ufirr[row] + o->uuser[row] - 1;
  if (p != rlast) {
    o->subj[p] = o->subj[rlast];
    o->valr[p] = o->valr[rlast];
    o->posc[p] = o->posc[rlast];
    o->posr[o->posc[p]] = p;
  }
  o->uuser[row] -= 1;
}

namespace {

// Moves the end marker of the free lists of one file from the old capacity
// to the new one; the links are stored at each block's start in `link`.
void retargetfree(int32_t *heads, int32_t *link, int32_t oldend, int32_t newend)
{
  for (int32_t s = 0; s < LU_NUMCLASSES; ++s) {
    int32_t *at = &heads[s];
    while (*at != oldend) at = &link[*at];
    *at = newend;
  }
}

template <class T>
void copyrange(T *to, const T *from, int64_t begin, int64_t end, int64_t shift)
{
  for (int64_t k = begin; k < end; ++k) to[k + shift] = from[k];
}

// Frees the six arrays of one set of files.
void freefiles(sysenvt *env, double *valr, double *valc, int32_t *subi, int32_t *subj,
               int32_t *posr, int32_t *posc)
{
  SYSENV_FREE(env, valr);
  SYSENV_FREE(env, valc);
  SYSENV_FREE(env, subi);
  SYSENV_FREE(env, subj);
  SYSENV_FREE(env, posr);
  SYSENV_FREE(env, posc);
}

}  // namespace

int32_t lusto_grow(lut *o, int64_t need)
{
  systimert t0;
  lu_tick(o, &t0);
  sysenv_assert(o->env, SRC, __LINE__, o->factormode == 2 && need >= 0);
  const int64_t old = o->wsze;
  int64_t cap = std::max(2 * old, old + need);
  if (cap > INT32_MAX) cap = INT32_MAX;
  if (cap - old < need || cap == old) return LU_RES_STORAGE;
  sysenvt *env = o->env;
  double *valr = SYSENV_ALLOC(env, cap, double), *valc = SYSENV_ALLOC(env, cap, double);
  int32_t *subi = SYSENV_ALLOC(env, cap, int32_t), *subj = SYSENV_ALLOC(env, cap, int32_t);
  int32_t *posr = SYSENV_ALLOC(env, cap, int32_t), *posc = SYSENV_ALLOC(env, cap, int32_t);
  if (!valr || !valc || !subi || !subj || !posr || !posc) {
    freefiles(env, valr, valc, subi, subj, posr, posc);
    return LU_RES_STORAGE;
  }
  const int64_t shift = cap - old;
  copyrange(valr, o->valr, 0, o->uendr, 0);
  copyrange(subj, o->subj, 0, o->uendr, 0);
  copyrange(posc, o->posc, 0, o->uendr, 0);
  copyrange(valr, o->valr, o->lbeg, old, shift);
  copyrange(subj, o->subj, o->lbeg, old, shift);
  copyrange(valc, o->valc, 0, o->uendc, 0);
  copyrange(subi, o->subi, 0, o->uendc, 0);
  copyrange(posr, o->posr, 0, o->uendc, 0);
  std::swap(o->valr, valr);
  std::swap(o->valc, valc);
  std::swap(o->subi, subi);
  std::swap(o->subj, subj);
  std::swap(o->posr, posr);
  std::swap(o->posc, posc);
  freefiles(env, valr, valc, subi, subj, posr, posc);
  for (int32_t r = 0; r < o->nrow; ++r)
    if (o->lcolcnt[r] > 0) o->lcolbeg[r] += static_cast<int32_t>(shift);
  retargetfree(o->rowfree, o->posc, static_cast<int32_t>(old), static_cast<int32_t>(cap));
  retargetfree(o->colfree, o->posr, static_cast<int32_t>(old), static_cast<int32_t>(cap));
  o->lbeg += static_cast<int32_t>(shift);
  o->wsze = static_cast<int32_t>(cap);
  lu_charge(o, LUW_FACTORRESIZE, 0, &t0);
  return LU_RES_OK;
}
