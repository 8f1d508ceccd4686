// Storage kernels of the lux object: enlarging its five sparse files (column
// file, row file, L column file, L row file, eta file) and moving one line of
// the column or row file to the end of its file with a larger reserve.
//
// A file is one block with 64 bytes of slack; its arrays start at the first
// 64-byte boundary: values, then indices, then (column and row files) the
// positions of the twin entries. Enlarging the column or row file compacts
// its lines in list order; the L and eta files keep every line at its start.
// A block that cannot be obtained gives result 1 and leaves the file as it
// was. Requests that would shrink a file or overrun it are fatal.
#include <cstring>

#include "lux/lux.h"

namespace {

// Slots of the timer table touched by these kernels.
enum { kSlotGrowAny = 21, kSlotGrowCol = 22, kSlotGrowRow = 23, kSlotGrowLCol = 24,
       kSlotGrowLRow = 25, kSlotMove = 26, kSlotMoveCol = 27, kSlotMoveRow = 28 };

template <class V>
int64_t clock_start(const luxt<V> *lu)
{
  return lu->iparam[1] ? osutil_now() : 0;
}

template <class V>
void clock_stop(luxt<V> *lu, int32_t slot, int64_t start, int64_t work)
{
  if (!lu->iparam[1]) return;
  int64_t ticks = osutil_elapsed(start);
  lux_addtimer(lu, slot, static_cast<uint64_t>(ticks), 1, static_cast<uint64_t>(work));
}

// The arrays of one file inside its block.
template <class V>
struct fileview {
  void *block;
  V *val;
  int32_t *idx;
  int32_t *pos;  // null for the L files and the eta file
};

template <class V>
bool obtain_file(luxt<V> *lu, int64_t cap, bool withpos, fileview<V> *f)
{
  size_t perentry = sizeof(V) + sizeof(int32_t) + (withpos ? sizeof(int32_t) : 0);
  size_t bytes = static_cast<size_t>(cap) * perentry + 64;
  f->block = sysenv_alloc(lu->sys, __FILE__, __LINE__, bytes, 1);
  if (!f->block) return false;
  uintptr_t base = (reinterpret_cast<uintptr_t>(f->block) + 63) & ~static_cast<uintptr_t>(63);
  char *p = reinterpret_cast<char *>(base);
  f->val = reinterpret_cast<V *>(p);
  p += static_cast<size_t>(cap) * sizeof(V);
  f->idx = reinterpret_cast<int32_t *>(p);
  p += static_cast<size_t>(cap) * sizeof(int32_t);
  f->pos = withpos ? reinterpret_cast<int32_t *>(p) : nullptr;
  return true;
}

// One of the two cross-linked U files seen through its fields.
template <class V>
struct ufile {
  int64_t *cap, *used;
  int64_t *beg;
  int32_t *nnz, *size;
  int32_t **idx, **pos;
  V **val;
  void **block;
  int32_t *first, *last;
  int32_t *next, *prev;
  luxt_lineref *mirror;     // ucolref or urowref
  const int32_t *partner;   // coltorow or rowtocol: where a line's mirror sits
  bool values;              // false for the column file in state 1
};

template <class V>
ufile<V> colfile(luxt<V> *lu)
{
  return ufile<V>{&lu->colcap, &lu->colused, lu->colbeg, lu->colnnz, lu->colsize, &lu->colrow,
                  &lu->colpos, &lu->colval, &lu->colblock, &lu->colfirst, &lu->collast,
                  lu->colnext, lu->colprev, lu->ucolref, lu->coltorow,
                  lu->state != LUX_LOADED};
}

template <class V>
ufile<V> rowfile(luxt<V> *lu)
{
  return ufile<V>{&lu->rowcap, &lu->rowused, lu->rowbeg, lu->rownnz, lu->rowsize, &lu->rowcol,
                  &lu->rowpos, &lu->rowval, &lu->rowblock, &lu->rowfirst, &lu->rowlast,
                  lu->rownext, lu->rowprev, lu->urowref, lu->rowtocol, true};
}

template <class V>
void set_start(luxt<V> *lu, const ufile<V> &f, int32_t line, int64_t start)
{
  f.beg[line] = start;
  if (lu->state == LUX_FACTORED) f.mirror[f.partner[line]].start = start;
}

template <class V>
void copy_entries(const ufile<V> &f, int64_t from, int64_t to, int32_t count)
{
  if (count <= 0 || from == to) return;
  size_t c = static_cast<size_t>(count);
  std::memmove(*f.idx + to, *f.idx + from, c * sizeof(int32_t));
  std::memmove(*f.pos + to, *f.pos + from, c * sizeof(int32_t));
  if (f.values) std::memmove(*f.val + to, *f.val + from, c * sizeof(V));
}

// Enlarges a U file with a compacting copy of its lines in list order.
template <class V>
int32_t grow_ufile(luxt<V> *lu, const ufile<V> &f, int64_t capacity, int64_t *work)
{
  constexpr int64_t kValueCost = 2 * sizeof(V);
  SYSENV_ASSERT(lu->sys, capacity > *f.cap);
  fileview<V> nf;
  if (*f.cap == 0) {
    if (!obtain_file(lu, capacity, true, &nf)) {
      *work = 13536;
      return LUX_SPACE;
    }
    *f.block = nf.block;
    *f.val = nf.val;
    *f.idx = nf.idx;
    *f.pos = nf.pos;
    *f.cap = capacity;
    *work = 12384;
    return LUX_OK;
  }
  if (!obtain_file(lu, capacity, true, &nf)) {
    *work = 13536;
    return LUX_SPACE;
  }
  int64_t w = 13536;
  int64_t at = 0;
  for (int32_t line = *f.first; line != -1; line = f.next[line]) {
    int32_t c = f.nnz[line];
    int64_t from = f.beg[line];
    w += 192;
    if (c > 0) {
      size_t cc = static_cast<size_t>(c);
      std::memcpy(nf.idx + at, *f.idx + from, cc * sizeof(int32_t));
      std::memcpy(nf.pos + at, *f.pos + from, cc * sizeof(int32_t));
      w += 16 * c + 320;
      if (f.values) {
        std::memcpy(nf.val + at, *f.val + from, cc * sizeof(V));
        w += kValueCost * c + 128;
      }
    } else {
      f.size[line] = 0;
    }
    set_start(lu, f, line, at);
    if (lu->state == LUX_FACTORED) w += 128;
    at += f.size[line];
  }
  sysenv_free(lu->sys, __FILE__, __LINE__, *f.block);
  *f.block = nf.block;
  *f.val = nf.val;
  *f.idx = nf.idx;
  *f.pos = nf.pos;
  *f.cap = capacity;
  *f.used = at;
  *work = w;
  return LUX_OK;
}

// Enlarges an L file or the eta file, every line keeping its start.
template <class V>
int32_t grow_keepfile(luxt<V> *lu, int64_t *cap, void **block, V **val, int32_t **idx,
                      int32_t nlines, const int64_t *beg, const int32_t *nnz, bool eta,
                      int64_t capacity, int64_t *work)
{
  constexpr int64_t kEntryCost = 8 + 2 * sizeof(V);
  SYSENV_ASSERT(lu->sys, capacity > *cap);
  fileview<V> nf;
  bool first = *cap == 0;
  if (!obtain_file(lu, capacity, false, &nf)) {
    *work = first ? 9280 : 9024;
    return LUX_SPACE;
  }
  int64_t w = first ? 8256 : 9024 + (eta ? 0 : 4 * static_cast<int64_t>(nlines));
  if (!first) {
    for (int32_t line = 0; line < nlines; ++line) {
      int32_t c = nnz[line];
      if (c <= 0) {
        if (eta) w += 268;
        continue;
      }
      size_t cc = static_cast<size_t>(c);
      std::memcpy(nf.idx + beg[line], *idx + beg[line], cc * sizeof(int32_t));
      std::memcpy(nf.val + beg[line], *val + beg[line], cc * sizeof(V));
      w += kEntryCost * c + (eta ? 268 : 264);
    }
    sysenv_free(lu->sys, __FILE__, __LINE__, *block);
  }
  *block = nf.block;
  *val = nf.val;
  *idx = nf.idx;
  *cap = capacity;
  *work = w;
  return LUX_OK;
}

template <class V>
void move_line(luxt<V> *lu, const ufile<V> &f, int32_t v, int32_t space, int64_t *work)
{
  constexpr int64_t kValueCost = 2 * sizeof(V);
  SYSENV_ASSERT(lu->sys, space > f.size[v]);
  int64_t mirrorcost = lu->state == LUX_FACTORED ? 128 : 0;
  if (*f.last == v) {
    SYSENV_ASSERT(lu->sys, f.beg[v] + space <= *f.cap);
    f.size[v] = space;
    *f.used = f.beg[v] + space;
    *work = 128;
    return;
  }
  SYSENV_ASSERT(lu->sys, *f.used + space <= *f.cap);
  int32_t c = f.nnz[v];
  int64_t w = 16 * static_cast<int64_t>(c) + mirrorcost + (f.values ? kValueCost * c : 0);
  copy_entries(f, f.beg[v], *f.used, c);
  set_start(lu, f, v, *f.used);
  f.size[v] = space;
  int32_t succ = f.next[v];
  if (*f.first != v) {
    int32_t pred = f.prev[v];
    SYSENV_ASSERT(lu->sys, pred != -1);
    f.prev[succ] = pred;
    f.next[pred] = succ;
    f.size[pred] = static_cast<int32_t>(f.beg[succ] - f.beg[pred]);
    f.next[*f.last] = v;
    f.prev[v] = *f.last;
    f.next[v] = -1;
    *f.last = v;
    w += 768;
  } else {
    *f.first = succ;
    f.prev[succ] = -1;
    f.next[*f.last] = v;
    f.prev[v] = *f.last;
    f.next[v] = -1;
    *f.last = v;
    int32_t cb = f.nnz[succ];
    copy_entries(f, f.beg[succ], 0, cb);
    set_start(lu, f, succ, 0);
    f.size[succ] = static_cast<int32_t>(f.beg[f.next[succ]]);
    w += 256 + 16 * static_cast<int64_t>(cb) + mirrorcost + (f.values ? kValueCost * cb : 0) +
         576;
  }
  *f.used += space;
  *work = w;
}

}  // namespace

template <class V>
int32_t lux_growcolfile(luxt<V> *lu, int64_t capacity, int64_t *work)
{
  *work = 0;
  if (lu->colcap == 0 && capacity == 0) return LUX_OK;
  int64_t t0 = clock_start(lu);
  int32_t r = grow_ufile(lu, colfile(lu), capacity, work);
  clock_stop(lu, kSlotGrowAny, t0, *work);
  clock_stop(lu, kSlotGrowCol, t0, *work);
  return r;
}

template <class V>
int32_t lux_growrowfile(luxt<V> *lu, int64_t capacity, int64_t *work)
{
  int64_t t0 = clock_start(lu);
  int32_t r = grow_ufile(lu, rowfile(lu), capacity, work);
  clock_stop(lu, kSlotGrowAny, t0, *work);
  clock_stop(lu, kSlotGrowRow, t0, *work);
  return r;
}

template <class V>
int32_t lux_growlcolfile(luxt<V> *lu, int64_t capacity, int64_t *work)
{
  int64_t t0 = clock_start(lu);
  int32_t r = grow_keepfile(lu, &lu->lcolcap, &lu->lcolblock, &lu->lcolval, &lu->lcolrow,
                            lu->dim, lu->lcolbeg, lu->lcolnnz, false, capacity, work);
  clock_stop(lu, kSlotGrowAny, t0, *work);
  clock_stop(lu, kSlotGrowLCol, t0, *work);
  return r;
}

template <class V>
int32_t lux_growlrowfile(luxt<V> *lu, int64_t capacity, int64_t *work)
{
  int64_t t0 = clock_start(lu);
  int32_t r = grow_keepfile(lu, &lu->lrowcap, &lu->lrowblock, &lu->lrowval, &lu->lrowcol,
                            lu->dim, lu->lrowbeg, lu->lrownnz, false, capacity, work);
  clock_stop(lu, kSlotGrowAny, t0, *work);
  clock_stop(lu, kSlotGrowLRow, t0, *work);
  return r;
}

template <class V>
int32_t lux_growetafile(luxt<V> *lu, int64_t capacity, int64_t *work)
{
  int64_t t0 = clock_start(lu);
  int32_t r = grow_keepfile(lu, &lu->etacap, &lu->etablock, &lu->etaval, &lu->etaidx, lu->netas,
                            lu->etabeg, lu->etannz, true, capacity, work);
  clock_stop(lu, kSlotGrowAny, t0, *work);
  clock_stop(lu, kSlotGrowLRow, t0, *work);
  return r;
}

template <class V>
void lux_movecol(luxt<V> *lu, int32_t j, int32_t space, int64_t *work)
{
  int64_t t0 = clock_start(lu);
  move_line(lu, colfile(lu), j, space, work);
  clock_stop(lu, kSlotMove, t0, *work);
  clock_stop(lu, kSlotMoveCol, t0, *work);
}

template <class V>
void lux_moverow(luxt<V> *lu, int32_t i, int32_t space, int64_t *work)
{
  int64_t t0 = clock_start(lu);
  move_line(lu, rowfile(lu), i, space, work);
  clock_stop(lu, kSlotMove, t0, *work);
  clock_stop(lu, kSlotMoveRow, t0, *work);
}

template int32_t lux_growcolfile(luxt<double> *, int64_t, int64_t *);
template int32_t lux_growcolfile(luxt<ddnum> *, int64_t, int64_t *);
template int32_t lux_growrowfile(luxt<double> *, int64_t, int64_t *);
template int32_t lux_growrowfile(luxt<ddnum> *, int64_t, int64_t *);
template int32_t lux_growlcolfile(luxt<double> *, int64_t, int64_t *);
template int32_t lux_growlcolfile(luxt<ddnum> *, int64_t, int64_t *);
template int32_t lux_growlrowfile(luxt<double> *, int64_t, int64_t *);
template int32_t lux_growlrowfile(luxt<ddnum> *, int64_t, int64_t *);
template int32_t lux_growetafile(luxt<double> *, int64_t, int64_t *);
template int32_t lux_growetafile(luxt<ddnum> *, int64_t, int64_t *);
template void lux_movecol(luxt<double> *, int32_t, int32_t, int64_t *);
template void lux_movecol(luxt<ddnum> *, int32_t, int32_t, int64_t *);
template void lux_moverow(luxt<double> *, int32_t, int32_t, int64_t *);
template void lux_moverow(luxt<ddnum> *, int32_t, int32_t, int64_t *);
