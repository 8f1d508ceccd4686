// The lux object: creation and release, options and statistics, loading of
// a matrix column by column and the completion of the input (the row-wise
// copy), accessors, timer slots and small array routines, and the entry
// points that hand the arithmetic to the object's kernel table.
//
// Loading keeps every entry whose magnitude reaches the drop tolerance
// (double option 1); row indices are trusted. Memory shortage gives result 1
// with the object left in the loading state; calls in the wrong state are
// fatal consistency failures.
#include <cmath>
#include <cstring>

#include "lux/lux.h"
#include "lux/lux_ops.h"

namespace {

// The gaps between these slots hold file growth: lux_startinput moves it into slots 2 to 5, and
// lux_endinput moves the growth from loading into 7 to 10 and its own into 12 to 15. A new slot
// number has to stay clear of those ranges.
enum { kSlotStart = 1, kSlotLoad = 6, kSlotEnd = 11 };

double keepmag(double v) { return std::fabs(v); }
// The two parts are added before the absolute value is taken, so a low part of opposite sign
// reduces the magnitude. The sum is rounded to double, which is the precision of the drop test and
// the statistics.
double keepmag(const ddnum &v) { return std::fabs(v.hi + v.lo); }

// The general template has no body. Just the two specializations below can be used, so
// instantiating the loader for another value type fails at build time instead of converting
// silently.
template <class V>
V widen(double x);
template <>
double widen<double>(double x)
{
  return x;
}
template <>
ddnum widen<ddnum>(double x)
{
  return ddnum{x, 0.0};
}

// Integer option 1 switches timing. With it off the clock is not read and 0 is returned, a value
// that clock_stop then ignores because it tests the same option.
template <class V>
int64_t clock_start(const luxt<V> *lu)
{
  return lu->iparam[1] ? osutil_now() : 0;
}

// Adds the elapsed ticks, one call and the given work to a slot. With timing off the work is not
// added to the slot either, although the callers still return it through their work argument.
template <class V>
void clock_stop(luxt<V> *lu, int32_t slot, int64_t start, int64_t work)
{
  if (lu->iparam[1])
    lux_addtimer(lu, slot, static_cast<uint64_t>(osutil_elapsed(start)), 1,
                 static_cast<uint64_t>(work));
}

// Copies slots 21 to 24 (file growth) into first..first+3 and clears them.
template <class V>
void move_growth_slots(luxt<V> *lu, int32_t first)
{
  // With timing off, slots 21 to 24 are neither copied nor cleared.
  if (!lu->iparam[1]) return;
  for (int32_t s = 0; s < 4; ++s) {
    // The copy overwrites the target, so after a move it holds the growth of one phase and not a
    // running sum. Clearing the source right away keeps that growth from being counted again in
    // the next phase.
    lux_copytimer(lu, 21 + s, first + s);
    lux_resettimer(lu, 21 + s);
  }
}

// Allocation of the object's arrays, remembering whether any failed.
struct arrayalloc {
  // A failure sets the flag and the later requests still run. The caller can therefore list its
  // arrays without a test after each one and look at the flag once at the end.
  sysenvt *sys;
  bool failed;
  template <class T>
  void get(T **out, int64_t count)
  {
    *out = static_cast<T *>(sysenv_calloc(sys, __FILE__, __LINE__, static_cast<size_t>(count),
                                          sizeof(T)));
    // A null result for a request of zero elements is not a failure; this happens for the
    // per-dimension arrays when maxdim is 0.
    if (count > 0 && !*out) failed = true;
  }
};

// Splits the single dense block into a d by d matrix, two value vectors of length d and six
// integer vectors of length d. The values come first so that they keep the alignment of the block;
// the integers need less. The order and sizes must agree with densebytes in allocate_arrays.
template <class V>
void layout_dense(luxt<V> *lu, int32_t d)
{
  char *p = static_cast<char *>(lu->denseblock);
  size_t dd = static_cast<size_t>(d);
  lu->densemat = reinterpret_cast<V *>(p);
  p += dd * dd * sizeof(V);
  lu->densediag = reinterpret_cast<V *>(p);
  p += dd * sizeof(V);
  lu->denseinvdiag = reinterpret_cast<V *>(p);
  p += dd * sizeof(V);
  int32_t **ints[] = {&lu->densecols,    &lu->denserows,    &lu->denserowperm,
                      &lu->densecolperm, &lu->denserowswap, &lu->densecolswap};
  // The pointers are set in the order of the list above, so each vector starts d integers after
  // the one before it.
  for (int32_t **slot : ints) {
    *slot = reinterpret_cast<int32_t *>(p);
    p += dd * sizeof(int32_t);
  }
}

// The second parameter is a tag that picks the overload from the value type; lux_create passes a
// null pointer and it is not dereferenced. The double object has one kernel table, while the
// double-double object chooses between two at run time by what ddnum_hasfma reports.
const luxops<double> *ops_for(sysenvt *, double *) { return &luxops_double; }
const luxops<ddnum> *ops_for(sysenvt *sys, ddnum *)
{
  return ddnum_hasfma(sys) ? &luxops_ddfma : &luxops_ddcall;
}

// Also runs on an object whose creation stopped half way, where some of these pointers are null.
// The members are not reset afterwards, so the caller must release or refill the object at once,
// as lux_free does. An array added to allocate_arrays needs an entry here too.
template <class V>
void free_arrays(luxt<V> *lu)
{
  sysenvt *sys = lu->sys;
  void *blocks[] = {lu->colblock, lu->rowblock, lu->lcolblock, lu->lrowblock, lu->etablock,
                    lu->denseblock};
  for (void *b : blocks) sysenv_free(sys, __FILE__, __LINE__, b);
  void *arrays[] = {
      lu->colbeg,    lu->colnnz,    lu->colsize,    lu->colnnzin,   lu->rowbeg,   lu->rownnz,
      lu->rowsize,   lu->lcolbeg,   lu->lcolnnz,    lu->lcolsize,   lu->lrowbeg,  lu->lrownnz,
      lu->lrowsize,  lu->colnext,   lu->colprev,    lu->rownext,    lu->rowprev,  lu->colhead,
      lu->colbnext,  lu->colbprev,  lu->colold,     lu->coltouch,   lu->rowhead,  lu->rowbnext,
      lu->rowbprev,  lu->rowold,    lu->rowtouch,   lu->pivrow,     lu->pivcol,   lu->invpiv,
      lu->rowtocol,  lu->coltorow,  lu->rowactive,  lu->colactive,  lu->pivorder, lu->prownext,
      lu->prowprev,  lu->pcolnext,  lu->pcolprev,   lu->colmax,     lu->ucolref,  lu->urowref,
      lu->colsingles, lu->rowsingles, lu->workval,  lu->workmap,    lu->worklist, lu->workval2,
      lu->etabeg,    lu->etannz,    lu->etasize,    lu->etapiv,     lu->denserowmap};
  for (void *a : arrays) sysenv_free(sys, __FILE__, __LINE__, a);
}

// Allocates what depends on maxdim, the eta limit and the dense capacity. The column, row and L
// files are not allocated here; they grow on demand during loading. On false some arrays may
// exist, and lux_create hands the object to lux_free to release them.
template <class V>
bool allocate_arrays(luxt<V> *lu)
{
  int64_t n = lu->maxdim;
  arrayalloc a{lu->sys, false};
  a.get(&lu->colbeg, n);
  a.get(&lu->colnnz, n);
  a.get(&lu->colsize, n);
  a.get(&lu->colnnzin, n);
  a.get(&lu->rowbeg, n);
  a.get(&lu->rownnz, n);
  a.get(&lu->rowsize, n);
  a.get(&lu->lcolbeg, n);
  a.get(&lu->lcolnnz, n);
  a.get(&lu->lcolsize, n);
  a.get(&lu->lrowbeg, n);
  a.get(&lu->lrownnz, n);
  a.get(&lu->lrowsize, n);
  a.get(&lu->colnext, n);
  a.get(&lu->colprev, n);
  a.get(&lu->rownext, n);
  a.get(&lu->rowprev, n);
  // The head and touch arrays have one element more than the dimension because lux_startinput
  // writes indices 0 to n inclusive.
  a.get(&lu->colhead, n + 1);
  a.get(&lu->colbnext, n);
  a.get(&lu->colbprev, n);
  a.get(&lu->colold, n);
  a.get(&lu->coltouch, n + 1);
  a.get(&lu->rowhead, n + 1);
  a.get(&lu->rowbnext, n);
  a.get(&lu->rowbprev, n);
  a.get(&lu->rowold, n);
  a.get(&lu->rowtouch, n + 1);
  a.get(&lu->pivrow, 2 * n + 10);
  a.get(&lu->pivcol, 2 * n + 10);
  a.get(&lu->invpiv, n);
  a.get(&lu->rowtocol, n);
  a.get(&lu->coltorow, n);
  a.get(&lu->rowactive, n);
  a.get(&lu->colactive, n);
  a.get(&lu->pivorder, n);
  a.get(&lu->prownext, n);
  a.get(&lu->prowprev, n);
  a.get(&lu->pcolnext, n);
  a.get(&lu->pcolprev, n);
  a.get(&lu->colmax, n);
  a.get(&lu->ucolref, n);
  a.get(&lu->urowref, n);
  a.get(&lu->colsingles, n);
  a.get(&lu->rowsingles, n);
  a.get(&lu->workval, n);
  a.get(&lu->workmap, n);
  a.get(&lu->worklist, n);
  a.get(&lu->workval2, n);
  // The eta directory is sized by etalimit, which lux_create sets to at least 100, so a small
  // object still has room for 100 etas: maxdim 30 gives 100 and maxdim 500 gives 500.
  a.get(&lu->etabeg, lu->etalimit);
  a.get(&lu->etannz, lu->etalimit);
  a.get(&lu->etasize, lu->etalimit);
  a.get(&lu->etapiv, lu->etalimit);
  a.get(&lu->denserowmap, n);
  int64_t d = lu->densecap;
  // The size matches layout_dense: the matrix, two value vectors, and six integer vectors of 4
  // bytes per element, hence 24 * d. For double and d = 24 that is 4608 + 384 + 576 = 5568 bytes.
  lu->densebytes = static_cast<int64_t>(sizeof(V)) * d * d + 2 * sizeof(V) * d + 24 * d;
  char *block = nullptr;
  a.get(&block, lu->densebytes);
  lu->denseblock = block;
  // The layout is skipped when the block is missing, since the pointers would be computed from
  // null; the failed flag has already recorded the shortage.
  if (block) layout_dense(lu, lu->densecap);
  return !a.failed;
}

// Appends column j to the column-file order list.
template <class V>
bool link_column(luxt<V> *lu, int32_t j)
{
  // The new column becomes the tail, so its next link is -1 and its previous link is the old tail,
  // which is itself -1 for the first column. The result tells whether there was a predecessor to
  // relink, which load_columns charges as extra work.
  lu->colnext[j] = -1;
  lu->colprev[j] = lu->collast;
  bool behind = lu->collast != -1;
  if (behind)
    lu->colnext[lu->collast] = j;
  else
    lu->colfirst = j;
  lu->collast = j;
  return behind;
}

// Loads columns; entry(c, i, &row, &value) gives entry i of column c.
// kind: 0 lux_putcol/lux_putcols, 1 lux_putcolsd, 2 lux_putcolsidx.
template <class V, class Entry>
int32_t load_columns(luxt<V> *lu, int32_t ncol, const int32_t *counts, Entry entry, int32_t kind,
                     const int64_t *starts, int64_t *work)
{
  int64_t t0 = clock_start(lu);
  // Columns can be added only between lux_startinput and a successful lux_endinput, and a matrix
  // of dimension 0 takes no column calls at all.
  SYSENV_ASSERT(lu->sys, lu->dim != 0 && lu->state == LUX_LOADING);
  const double droptol = lu->dparam[1];
  const int64_t perentry = kind == 2 ? 80 : (kind == 0 && sizeof(V) == 16 ? 108 : 92);
  int64_t w = 128;
  // The maximum is collected in a local and written back after the loop, so a failed call leaves
  // lu->amax as it was before.
  double amax = lu->amax;
  int32_t result = LUX_OK;
  for (int32_t c = 0; c < ncol; ++c) {
    int32_t k = counts[c];
    // The reservation is the full input count rounded up to a power of two, before dropping. A
    // column of 5 entries gets 8 places; if 2 are dropped, 3 are used and 5 stay free as slack in
    // the column's own range.
    int32_t space = lux_nextpow2(lu, k);
    if (lu->colcap < lu->colused + space) {
      // One growth is enough in both cases. With capacity 100, 90 used and 16 wanted, doubling
      // gives 200 where 106 are needed. With capacity 8 and 32 wanted, doubling would give 16, so
      // the request is added instead and gives 40.
      int64_t cap = lu->colcap < space ? lu->colcap + space : 2 * lu->colcap;
      int64_t gw = 0;
      int32_t r = lux_growcolfile(lu, cap, &gw);
      w += gw + 128;
      // The loop stops before column c is touched. The columns stored earlier in this call stay in
      // the object and are counted in ncols, and the work done so far is still reported and timed.
      if (r != LUX_OK) {
        result = r;
        break;
      }
    }
    SYSENV_ASSERT(lu->sys, lu->ncols < lu->dim && k >= 0 && k <= lu->dim);
    int32_t j = lu->ncols;
    // The column takes the next free range of the file, and colused advances by the reserved space
    // rather than by the entries kept. This must follow the growth above, which makes sure that
    // the range exists.
    lu->colbeg[j] = lu->colused;
    lu->colsize[j] = space;
    lu->colused += space;
    int64_t at = lu->colbeg[j];
    for (int32_t i = 0; i < k; ++i) {
      int32_t row;
      V value;
      entry(c, i, &row, &value);
      double m = keepmag(value);
      // The negated comparison also drops a NaN, for which m >= droptol is false. A value exactly
      // equal to the tolerance is kept, and with a tolerance of 0 explicit zeros are kept as well.
      if (!(m >= droptol)) continue;
      lu->colrow[at] = row;
      lu->colval[at] = value;
      ++at;
      // Counts the kept entries of each row; lux_endinput sizes the rows from these counts. Two
      // entries with the same row in one column are not merged, so both are stored and both are
      // counted.
      lu->rownnz[row] += 1;
      if (m > amax) amax = m;
    }
    lu->colnnz[j] = static_cast<int32_t>(at - lu->colbeg[j]);
    lu->ncols += 1;
    if (link_column(lu, j)) w += 192;
    // The test uses the count after dropping, so a column given with three entries of which two
    // fall below the tolerance is listed as a singleton. Empty columns are not listed.
    if (lu->colnnz[j] == 1) {
      lu->colsingles[lu->ncolsingles++] = j;
      w += 64;
    }
    if (kind == 2) {
      // Column c is contiguous when it starts where the previous column of this call ended, for
      // example starts 0 and 3 with counts[0] = 3. The first column of a call does not qualify.
      bool contiguous = c > 0 && starts[c] == starts[c - 1] + counts[c - 1];
      // The work is an estimate computed from the counts, not a measured time. Ten entries cost
      // 800 + 120 + 268 = 1188 units; three entries that do not follow on cost 240 + 128 + 268 =
      // 636.
      w += 80 * static_cast<int64_t>(k) + (k >= 9 || contiguous ? 12 * int64_t{k} : 128) + 268;
    } else {
      w += 132 + perentry * k + 128;
    }
  }
  // Skipped after a failed growth, even though some columns of the call may already be stored.
  if (result == LUX_OK) lu->amax = amax;
  *work = w;
  clock_stop(lu, kSlotLoad, t0, w);
  return result;
}

}  // namespace

// ---- creation and release ---------------------------------------------------

template <class V>
int32_t lux_create(sysenvt *sys, bufenv *bufenv0, bufenv *bufenv1, int32_t maxdim,
                   luxt<V> **handle)
{
  // The zeroed allocation matters: file capacities start at 0, which lux_startinput takes as no
  // column storage yet, and pointers not yet set are null if creation has to be undone.
  luxt<V> *lu = static_cast<luxt<V> *>(sysenv_calloc(sys, __FILE__, __LINE__, 1, sizeof(luxt<V>)));
  *handle = nullptr;
  if (!lu) return LUX_SPACE;
  lu->sys = sys;
  lu->bufenv0 = bufenv0;
  lu->bufenv1 = bufenv1;
  // The table is chosen once here; the arithmetic entry points further down call through it
  // without looking at the value type again.
  lu->ops = ops_for(sys, static_cast<V *>(nullptr));
  lu->maxdim = maxdim;
  // A new object counts as factored with dimension 0. The getters that need a factored state
  // therefore succeed on it, while loading a column fails its state check until lux_startinput has
  // run.
  lu->state = LUX_FACTORED;
  lu->colfirst = lu->collast = lu->rowfirst = lu->rowlast = -1;
  lu->prowfirst = lu->prowlast = lu->pcolfirst = lu->pcollast = -1;
  // These two limits must be set before allocate_arrays, which sizes the eta directory and the
  // dense block from them. The dense capacity is maxdim capped at 24, so maxdim 10 gives 10 and
  // maxdim 1000 gives 24.
  lu->etalimit = maxdim > 100 ? maxdim : 100;
  lu->densecap = maxdim < 24 ? maxdim : 24;
  lux_setdefaults(lu);
  lux_resetstats(lu);
  lux_resettimers(lu);
  if (!allocate_arrays(lu) && maxdim > 0) {
    // Releases whatever was obtained. This clears the local pointer; the caller's handle was set
    // to null further up and stays so.
    lux_free(&lu);
    return LUX_SPACE;
  }
  *handle = lu;
  return LUX_OK;
}

// Accepts a null handle and a handle that is already null. Since the caller's pointer is cleared
// at the end, a second call with the same handle does nothing.
template <class V>
void lux_free(luxt<V> **handle)
{
  if (!handle || !*handle) return;
  luxt<V> *lu = *handle;
  // Copied out because the environment is still needed for the call that releases the object
  // holding it.
  sysenvt *sys = lu->sys;
  free_arrays(lu);
  sysenv_free(sys, __FILE__, __LINE__, lu);
  *handle = nullptr;
}

// ---- loading ----------------------------------------------------------------

template <class V>
int32_t lux_startinput(luxt<V> *lu, int32_t n, int64_t hint, int64_t *work)
{
  int64_t t0 = clock_start(lu);
  // With integer option 6 set, which is the default, the timers cover one matrix. The reset comes
  // before the clock_stop below, so the time of this call is counted in the fresh slots.
  if (lu->iparam[6]) lux_resettimers(lu);
  SYSENV_ASSERT(lu->sys, n >= 0 && n <= lu->maxdim);
  lu->state = LUX_LOADING;
  // The dimension may differ from one matrix to the next as long as it does not exceed maxdim, for
  // which the arrays were allocated.
  lu->dim = n;
  lu->usolvennz = lu->ncols = lu->npiv = 0;
  lu->unnz = lu->lnnz = lu->annz = lu->unnzfact = lu->lnnzfact = 0;
  lu->amax = lu->umaxfact = lu->umax = 0.0;
  // Resets the fill marks of the files but not their capacities, so storage grown for an earlier
  // matrix is used again.
  lu->colused = lu->rowused = lu->lcolused = lu->lrowused = lu->etaused = 0;
  lu->nrows = lu->nlcols = lu->nlrows = 0;
  lu->ncolsingles = lu->nrowsingles = lu->netas = lu->nupdates = lu->factready = 0;
  // These ratios and the L maxima start at 1 and not at 0, so the getters that read them report at
  // least that until a kernel stores something else.
  lu->uratiomax = lu->lmaxfact = lu->lmax = 1.0;
  size_t nn = static_cast<size_t>(n);
  // The row counts must be zero because loading increments them. The column counts must be zero
  // because lux_endinput walks the whole dimension and takes a column that was not loaded as
  // empty.
  int32_t *zeroed[] = {lu->colnnz, lu->colnnzin, lu->rownnz, lu->lcolnnz, lu->lrownnz,
                       lu->colold, lu->rowold,   lu->workmap};
  for (int32_t *a : zeroed)
    if (n > 0) std::memset(a, 0, nn * sizeof(int32_t));
  for (int32_t i = 0; i < n; ++i) lu->colmax[i] = widen<V>(0.0);
  if (n > 0) {
    // The length is in bytes, so this marks n rows and n columns as active only as long as the
    // elements of these arrays are one byte wide.
    std::memset(lu->rowactive, 1, nn);
    std::memset(lu->colactive, 1, nn);
  }
  // Index 0 is a valid row or column, so the links and list heads use -1 for none and cannot be
  // cleared to zero along with the arrays above.
  int32_t *unlinked[] = {lu->colnext,  lu->colprev,  lu->rownext,  lu->rowprev,
                         lu->colbnext, lu->colbprev, lu->rowbnext, lu->rowbprev};
  for (int32_t *a : unlinked)
    for (int32_t i = 0; i < n; ++i) a[i] = -1;
  int32_t *heads[] = {lu->colhead, lu->coltouch, lu->rowhead, lu->rowtouch};
  for (int32_t *a : heads)
    for (int32_t i = 0; i <= n; ++i) a[i] = -1;
  lu->colfirst = lu->collast = lu->rowfirst = lu->rowlast = -1;

  int64_t w = 82 * static_cast<int64_t>(n) + 16;
  int32_t result = LUX_OK;
  // Stays at -1 when the column file is large enough. Without storage the hint is used, or ten
  // entries per column if the hint is below 1: n = 50 and hint 0 ask for 500. An existing file
  // grows just when the hint exceeds its capacity.
  int64_t want = -1;
  if (lu->colcap == 0)
    want = hint >= 1 ? hint : 10 * static_cast<int64_t>(n);
  else if (lu->colcap < hint)
    want = hint;
  if (want >= 0) {
    int64_t gw = 0;
    result = lux_growcolfile(lu, want, &gw);
    // The one case not charged is an empty request that leaves the file empty, as with n = 0 and
    // no hint.
    if (!(lu->colcap == 0 && want == 0)) w += gw + 128;
  }
  // Reached after a failed growth too, so its time is attributed to this phase. The state is then
  // already loading and the error is returned to the caller.
  move_growth_slots(lu, 2);
  *work = w;
  clock_stop(lu, kSlotStart, t0, w);
  return result;
}

// Takes columns stored back to back, with row indices and values in parallel arrays and no array
// of starts. The callback derives the starts from the counts and relies on load_columns visiting
// columns in ascending order.
template <class V>
int32_t lux_putcols(luxt<V> *lu, int32_t ncol, const int32_t *counts, const int32_t *rows,
                    const V *values, int64_t *work)
{
  // Column c starts where column c-1 ended.
  int64_t base = 0;
  int32_t current = -1;
  auto entry = [&](int32_t c, int32_t i, int32_t *row, V *value) {
    if (c != current) {
      // The callback is not invoked for a column with count 0, so the sum has to run over the
      // columns skipped in between. With counts 2, 0, 3 the call for column 2 arrives while
      // current is 0 and adds 2 + 0, giving base 2. If column 0 is itself empty, current is still
      // -1 and the sum starts at 0.
      for (int32_t b = current < 0 ? 0 : current; b < c; ++b) base += counts[b];
      current = c;
    }
    *row = rows[base + i];
    *value = values[base + i];
  };
  return load_columns(lu, ncol, counts, entry, 0, nullptr, work);
}

// A single column is a batch of one, with the address of the local count serving as the array of
// counts.
template <class V>
int32_t lux_putcol(luxt<V> *lu, int32_t count, const int32_t *rows, const V *values,
                   int64_t *work)
{
  return lux_putcols(lu, 1, &count, rows, values, work);
}

// Same packed layout as lux_putcols but with double values for either object. For the
// double-double object the low part becomes 0, and the drop test is applied to the widened value.
template <class V>
int32_t lux_putcolsd(luxt<V> *lu, int32_t ncol, const int32_t *counts, const int32_t *rows,
                     const double *values, int64_t *work)
{
  int64_t base = 0;
  int32_t current = -1;
  auto entry = [&](int32_t c, int32_t i, int32_t *row, V *value) {
    if (c != current) {
      for (int32_t b = current < 0 ? 0 : current; b < c; ++b) base += counts[b];
      current = c;
    }
    *row = rows[base + i];
    *value = widen<V>(values[base + i]);
  };
  return load_columns(lu, ncol, counts, entry, 1, nullptr, work);
}

// Each column has its own start, so columns may lie in any order in the arrays, with gaps between
// them, or share entries. The starts also go to load_columns, where they affect the work estimate
// alone.
template <class V>
int32_t lux_putcolsidx(luxt<V> *lu, int32_t ncol, const int32_t *counts, const int64_t *starts,
                       const int32_t *rows, const double *values, int64_t *work)
{
  auto entry = [&](int32_t c, int32_t i, int32_t *row, V *value) {
    *row = rows[starts[c] + i];
    *value = widen<V>(values[starts[c] + i]);
  };
  return load_columns(lu, ncol, counts, entry, 2, starts, work);
}

// Builds the row file by counting: the row counts gathered during loading fix the size and start
// of each row, then a sweep over the columns drops the entries into place. The state becomes
// loaded only after both possible growths have succeeded.
template <class V>
int32_t lux_endinput(luxt<V> *lu, int64_t *work)
{
  int64_t t0 = clock_start(lu);
  SYSENV_ASSERT(lu->sys, lu->state == LUX_LOADING);
  // Growth slots still hold what the column calls caused. They are moved before this function
  // grows a file itself, otherwise the two phases would be mixed.
  move_growth_slots(lu, 7);
  const int32_t n = lu->dim;
  *work = 0;
  if (n == 0) {
    lu->state = LUX_LOADED;
    return LUX_OK;
  }
  int64_t total = 0;
  for (int32_t i = 0; i < n; ++i) {
    lu->rowsize[i] = lux_nextpow2(lu, lu->rownnz[i]);
    // Once its value has been turned into a size, the count is set to 0 and serves as the fill
    // position of the row in the sweep below, which brings it back to the true count.
    lu->rownnz[i] = 0;
    total += lu->rowsize[i];
  }
  int64_t w = 136 * static_cast<int64_t>(n);
  if (lu->rowcap < total) {
    int64_t gw = 0;
    int32_t r = lux_growrowfile(lu, total, &gw);
    // Replaces the estimate above instead of adding to it: a call that has to grow the row file is
    // charged 264 per row plus the growth, not 136.
    w = 264 * static_cast<int64_t>(n) + gw;
    if (r != LUX_OK) {
      *work = w;
      return r;
    }
  }
  // Rows are laid out in index order, each with its rounded size, and linked in the same order.
  // Row 0 gets the previous link 0 - 1 = -1, which is the end mark.
  for (int32_t i = 0; i < n; ++i) {
    lu->rowbeg[i] = lu->rowused;
    lu->rowused += lu->rowsize[i];
    lu->rownext[i] = i + 1 < n ? i + 1 : -1;
    lu->rowprev[i] = i - 1;
  }
  lu->nrows = n;
  lu->rowfirst = 0;
  lu->rowlast = n - 1;
  w += 16 * static_cast<int64_t>(n);

  double minmag = -1.0, maxmag = 0.0;
  int64_t annz = 0;
  for (int32_t j = 0; j < n; ++j) {
    int32_t cnt = lu->colnnz[j];
    // Keeps the count at input separately from colnnz.
    lu->colnnzin[j] = cnt;
    int64_t cb = lu->colbeg[j];
    for (int32_t k = 0; k < cnt; ++k) {
      int32_t i = lu->colrow[cb + k];
      // q is the entry's offset within its row and k its offset within its column; each copy
      // stores the other's offset. If entry 1 of column 3 lies in row 5, which already holds two
      // entries, then q = 2, rowpos gets 1 and colpos gets 2. As j ascends, the entries of a row
      // end up ordered by column.
      int32_t q = lu->rownnz[i]++;
      int64_t at = lu->rowbeg[i] + q;
      lu->rowcol[at] = j;
      lu->rowpos[at] = k;
      lu->rowval[at] = lu->colval[cb + k];
      lu->colpos[cb + k] = q;
      double m = keepmag(lu->colval[cb + k]);
      // The start value -1 means that no entry has been seen, which no magnitude can equal. A
      // matrix without entries therefore reports a smallest magnitude of -1 and a largest of 0.
      if (minmag < 0.0 || m < minmag) minmag = m;
      if (m > maxmag) maxmag = m;
    }
    annz += cnt;
  }
  w += (sizeof(V) == 16 ? 340 : 332) * annz;
  lu->annz = annz;
  w += 12 * static_cast<int64_t>(n);
  // The L column file is prepared for half the number of matrix entries, rounded up: 7 entries ask
  // for 4. With no entries the request is 0 and nothing grows.
  if (lu->lcolcap < (annz + 1) / 2) {
    int64_t gw = 0;
    int32_t r = lux_growlcolfile(lu, (annz + 1) / 2, &gw);
    w += gw + 128;
    if (r != LUX_OK) {
      *work = w;
      return r;
    }
  }
  lu->stat[4] = annz;
  lu->dstat[3] = minmag;
  lu->dstat[4] = maxmag;
  // The density in percent: 12 entries in dimension 4 give 1200 / 16 = 75. Converting n to double
  // before squaring avoids an integer overflow for large dimensions. Dimension 0 has returned
  // earlier, so the divisor is not zero.
  lu->dstat[1] = static_cast<double>(annz) * 100.0 / (static_cast<double>(n) * n);
  lu->state = LUX_LOADED;
  lu->npiv = 0;
  lu->ncolsingpiv = lu->nrowsingpiv = 0;
  w += 512;
  // Collects the growth of the row file and the L column file caused by this call.
  move_growth_slots(lu, 12);
  *work = w;
  clock_stop(lu, kSlotEnd, t0, w);
  return LUX_OK;
}

// ---- options and statistics -------------------------------------------------

template <class V>
void lux_setdefaults(luxt<V> *lu)
{
  // The size of the value type stands for the precision: 16 bytes is the double-double object,
  // which gets much smaller tolerances. Its drop tolerance is 1e-24 against 1e-12 for double.
  const bool dd = sizeof(V) == 16;
  const int32_t ip[LUX_NIPARAM] = {0, 0, 4, 0, 0, 1, 1, 1};
  const double dp[LUX_NDPARAM] = {0.0, dd ? 1e-24 : 1e-12, dd ? 1e-12 : 1e-6, 0.01, 0.0, 0.5,
                                  0.1, 0.1, 0.1, dd ? 1e-24 : 1e-12, 2e10};
  std::memcpy(lu->iparam, ip, sizeof ip);
  std::memcpy(lu->dparam, dp, sizeof dp);
  // reltol is a second copy of double option 3. It is set here and in lux_putdparam, and other
  // code that writes the option has to do the same.
  lu->reltol = lu->dparam[3];
}

template <class V>
int32_t lux_getiparam(const luxt<V> *lu, int32_t k)
{
  return lu->iparam[k];
}

// Stores the value as given and reports success; k is used directly as an index, so the caller
// must keep it in range.
template <class V>
int32_t lux_putiparam(luxt<V> *lu, int32_t k, int32_t value)
{
  lu->iparam[k] = value;
  return LUX_OK;
}

template <class V>
double lux_getdparam(const luxt<V> *lu, int32_t k)
{
  return lu->dparam[k];
}

template <class V>
int32_t lux_putdparam(luxt<V> *lu, int32_t k, double value)
{
  lu->dparam[k] = value;
  // Keeps the separate copy in step; writing the array alone would leave reltol at its old value.
  if (k == 3) lu->reltol = value;
  return LUX_OK;
}

template <class V>
int64_t lux_getstat(const luxt<V> *lu, int32_t k)
{
  return lu->stat[k];
}

template <class V>
void lux_setstat(luxt<V> *lu, int32_t k, int64_t value)
{
  lu->stat[k] = value;
}

template <class V>
void lux_addstat(luxt<V> *lu, int32_t k, int64_t value)
{
  lu->stat[k] += value;
}

template <class V>
double lux_getdstat(const luxt<V> *lu, int32_t k)
{
  return lu->dstat[k];
}

template <class V>
void lux_setdstat(luxt<V> *lu, int32_t k, double value)
{
  lu->dstat[k] = value;
}

template <class V>
void lux_resetstats(luxt<V> *lu)
{
  std::memset(lu->stat, 0, sizeof lu->stat);
  std::memset(lu->dstat, 0, sizeof lu->dstat);
}

// ---- accessors --------------------------------------------------------------

template <class V>
void lux_putprogressfunc(luxt<V> *lu, lux_progressfunc function, void *handle)
{
  // The function and its handle are replaced together. A null function turns the reports off,
  // since lux_callprogress then returns at once.
  lu->progressfunc = function;
  lu->progresshandle = handle;
}

template <class V>
void lux_getprogressfunc(const luxt<V> *lu, lux_progressfunc *function, void **handle)
{
  *function = lu->progressfunc;
  *handle = lu->progresshandle;
}

template <class V>
int32_t lux_getdim(const luxt<V> *lu)
{
  return lu->dim;
}

// Also true for an object that was just created and has had no matrix yet.
template <class V>
bool lux_isfactored(const luxt<V> *lu)
{
  return lu->state == LUX_FACTORED;
}

// Looks at the stored count without the dimension that lux_getlnnz adds, so an L that is empty
// here still reports dim entries there.
template <class V>
bool lux_lisempty(const luxt<V> *lu)
{
  return lu->lnnz == 0;
}

template <class V>
int32_t lux_getnumpivots(const luxt<V> *lu)
{
  return lu->npiv;
}

namespace {

// Common form of the getters that are valid in the factored state alone; in other states out is
// left untouched. T is deduced from both out and value, so the two types must match exactly, and a
// getter for a field of another width needs a cast.
template <class V, class T>
int32_t give_if_factored(const luxt<V> *lu, T *out, T value)
{
  if (lu->state != LUX_FACTORED) return LUX_BADSTATE;
  *out = value;
  return LUX_OK;
}

}  // namespace

template <class V>
int32_t lux_getnumupdates(const luxt<V> *lu, int32_t *out)
{
  return give_if_factored(lu, out, lu->nupdates);
}

// Adds one entry per dimension to the stored count: dimension 100 with lnnz 250 reports 350. The
// three getters that follow do the same with their own counts.
template <class V>
int32_t lux_getlnnz(const luxt<V> *lu, int64_t *out)
{
  return give_if_factored(lu, out, lu->dim + lu->lnnz);
}

template <class V>
int32_t lux_getunnz(const luxt<V> *lu, int64_t *out)
{
  return give_if_factored(lu, out, lu->dim + lu->unnz);
}

template <class V>
int32_t lux_getlnnzfact(const luxt<V> *lu, int64_t *out)
{
  return give_if_factored(lu, out, lu->dim + lu->lnnzfact);
}

template <class V>
int32_t lux_getunnzfact(const luxt<V> *lu, int64_t *out)
{
  return give_if_factored(lu, out, lu->dim + lu->unnzfact);
}

template <class V>
int32_t lux_getannz(const luxt<V> *lu, int64_t *out)
{
  return give_if_factored(lu, out, lu->annz);
}

template <class V>
int32_t lux_geturatiomax(const luxt<V> *lu, double *out)
{
  return give_if_factored(lu, out, lu->uratiomax);
}

// Unlike the getters above it also answers while a factorization is running, and it returns the
// value in lmaxfact, not lmax.
template <class V>
int32_t lux_getlmax(const luxt<V> *lu, double *out)
{
  if (lu->state != LUX_FACTORED && lu->state != LUX_RUNNING) return LUX_BADSTATE;
  *out = lu->lmaxfact;
  return LUX_OK;
}

// The largest of the matrix, U and L maxima. Because lux_startinput sets the L maximum to 1, a
// matrix with smaller entries can still report 1. The maximum is computed before the state check,
// which then decides whether it is handed out.
template <class V>
int32_t lux_getmaxabs(const luxt<V> *lu, double *out)
{
  double m = lu->amax;
  if (lu->umaxfact > m) m = lu->umaxfact;
  if (lu->lmaxfact > m) m = lu->lmaxfact;
  return give_if_factored(lu, out, m);
}

template <class V>
int32_t lux_getminpivot(const luxt<V> *lu, V *out)
{
  return lu->ops->getminpivot(lu, out);
}

template <class V>
int32_t lux_getpivot(const luxt<V> *lu, int32_t column, int32_t *row, V *pivot)
{
  return lu->ops->getpivot(lu, column, row, pivot);
}

// The caller provides room for npiv rows and columns. Entry k of both arrays describes the same
// pivot. In other states than the two handled here nothing is written, not even the count.
template <class V>
int32_t lux_getpivotseq(const luxt<V> *lu, int32_t *count, int32_t *rows, int32_t *columns)
{
  if (lu->state == LUX_FACTORED) {
    // In the factored state the order is kept in two linked lists, one of rows and one of columns,
    // walked in step. The loop is bounded by npiv and does not test for the end mark.
    int32_t r = lu->prowfirst, c = lu->pcolfirst;
    for (int32_t k = 0; k < lu->npiv; ++k) {
      rows[k] = r;
      columns[k] = c;
      r = lu->prownext[r];
      c = lu->pcolnext[c];
    }
  } else if (lu->state == LUX_RUNNING) {
    // While the factorization runs, the order is read from the plain arrays instead of the lists.
    for (int32_t k = 0; k < lu->npiv; ++k) {
      rows[k] = lu->pivrow[k];
      columns[k] = lu->pivcol[k];
    }
  } else {
    return LUX_BADSTATE;
  }
  *count = lu->npiv;
  return LUX_OK;
}

// ---- entry points of the kernel table ---------------------------------------

template <class V>
int32_t lux_factor(luxt<V> *lu, int64_t *work)
{
  return lu->ops->factor(lu, work);
}

template <class V>
int32_t lux_pivotsingletons(luxt<V> *lu, int32_t count, const int32_t *columns, int64_t *work)
{
  return lu->ops->pivotsingletons(lu, count, columns, work);
}

template <class V>
int32_t lux_buildfactors(luxt<V> *lu, int64_t *work)
{
  return lu->ops->buildfactors(lu, work);
}

template <class V>
int32_t lux_densefactor(int32_t m, int32_t n, V *a, int32_t lda, V *diag, V *invdiag,
                        int32_t *rowswap, int32_t *colswap, luxt<V> *lu, int64_t workdone,
                        int64_t *lastcall, int64_t *work, double tol)
{
  return lu->ops->densefactor(m, n, a, lda, diag, invdiag, rowswap, colswap, lu, workdone,
                              lastcall, work, tol);
}

template <class V>
int32_t lux_repairsingular(luxt<V> *lu, const V *pivots, int32_t *count, int32_t *rows,
                           int32_t *columns, int64_t *work)
{
  return lu->ops->repairsingular(lu, pivots, count, rows, columns, work);
}

// Translates the callback's answer into a result code of this library. Without a callback the
// computation simply continues. The answers 0, 1, 3 and 4 are accepted; 2 or another number is a
// fatal consistency failure.
int32_t lux_callprogress(lux_progressfunc function, void *handle, int32_t npiv, int64_t *work,
                         sysenvt *sys)
{
  if (!function) return LUX_OK;
  int32_t answer = function(handle, npiv, work);
  switch (answer) {
    case 0:
      return LUX_OK;
    case 1:
      return LUX_STOP1;
    case 3:
      return LUX_STOP3;
    case 4:
      return LUX_STOP4;
    default:
      SYSENV_ASSERT(sys, false);
      return LUX_OK;
  }
}

// The workspace sizes are in bytes and follow maxdim, not the current dimension, so a buffer
// allocated once fits whatever matrix the object can take. For maxdim 1000 this gives 8000 bytes
// for double and 16000 for double-double.
template <class V>
int64_t lux_replacecolworksize(const luxt<V> *lu)
{
  return static_cast<int64_t>(sizeof(V)) * lu->maxdim;
}

template <class V>
int32_t lux_replacecol(luxt<V> *lu, int32_t k, int32_t t, const V *yval, const int32_t *yrow,
                       int32_t m, const V *sval, const int32_t *srow, uint64_t isize, void *iwork,
                       uint64_t vsize, void *vwork, int64_t *work)
{
  // This call and the one in lux_replacecolpacked differ in the boolean alone, which tells the
  // kernel that the vectors are not in packed form.
  return lu->ops->replacecol(lu, k, t, yval, yrow, m, sval, srow, vsize, vwork, false, work);
}

template <class V>
int32_t lux_replacecolpacked(luxt<V> *lu, int32_t k, int32_t t, const V *yval,
                             const int32_t *yrow, int32_t m, const V *sval, const int32_t *srow,
                             uint64_t isize, void *iwork, uint64_t vsize, void *vwork,
                             int64_t *work)
{
  return lu->ops->replacecol(lu, k, t, yval, yrow, m, sval, srow, vsize, vwork, true, work);
}

// The size of lux_solvedworksize plus 80 bytes per row for double-double or 48 for double, so a
// change there must be repeated here. For maxdim 1000 the results are 112192 and 72192 bytes.
template <class V>
int64_t lux_conddworksize(const luxt<V> *lu)
{
  int64_t m = lu->maxdim;
  if (sizeof(V) == 16) return 32 * m + 192 + 80 * m;
  return (16 * m > 24 * m + 192 ? 16 * m : 24 * m + 192) + 48 * m;
}

// Room for a sparse solve plus one 4-byte integer per row: for maxdim 1000 and double that is
// 12064 + 4000 = 16064 bytes.
template <class V>
int64_t lux_condiworksize(const luxt<V> *lu)
{
  int64_t m = lu->maxdim;
  return lux_solveiworksize(lu) + 4 * m;
}

template <class V>
int32_t lux_estcond(luxt<V> *lu, double *estimate, uint64_t vsize, void *vwork, uint64_t isize,
                    void *iwork, int64_t *work)
{
  return lu->ops->estcond(lu, estimate, vsize, vwork, isize, iwork, work);
}

template <class V>
int32_t lux_solvedense(luxt<V> *lu, int32_t flag, const V *b, V *x, uint64_t size, void *buffer,
                       int64_t *work)
{
  return lu->ops->solvedense(lu, flag, b, x, size, buffer, work);
}

template <class V>
int32_t lux_lsolve(luxt<V> *lu, int32_t flag, double tol, int32_t nb, const V *bval,
                   const int32_t *bidx, int32_t *nx, V *xval, int32_t *xidx, uint64_t isize,
                   void *iwork, uint64_t asize, void *acc, int64_t *work)
{
  return lu->ops->lsolve(lu, flag, tol, nb, bval, bidx, nx, xval, xidx, isize, iwork, asize, acc,
                         work);
}

template <class V>
int32_t lux_usolve(luxt<V> *lu, int32_t flag, double tol, int32_t nb, const V *bval,
                   const int32_t *bidx, int32_t *nx, V *xval, int32_t *xidx, uint64_t isize,
                   void *iwork, uint64_t asize, void *acc, int64_t *work)
{
  return lu->ops->usolve(lu, flag, tol, nb, bval, bidx, nx, xval, xidx, isize, iwork, asize, acc,
                         work);
}

template <class V>
int32_t lux_solvesparse(luxt<V> *lu, int32_t flag, double tol, int32_t nb, const V *bval,
                        const int32_t *bidx, int32_t *nx, V *xval, int32_t *xidx, uint64_t dsize,
                        void *dwork, uint64_t asize, void *acc, int64_t *work)
{
  return lu->ops->solvesparse(lu, flag, tol, nb, bval, bidx, nx, xval, xidx, dsize, dwork, asize,
                              acc, work);
}

template <class V>
int64_t lux_worksize8n128(const luxt<V> *lu)
{
  // The conversion comes before the multiplication, since the product can exceed 32 bits: maxdim
  // 300000000 needs 2.4 billion bytes. The sizes below do the same.
  return 8 * static_cast<int64_t>(lu->maxdim) + 128;
}

// One value and one 4-byte integer per row plus 64 bytes, so 12 or 20 bytes per row depending on
// the value type. lux_condiworksize builds on this number.
template <class V>
int64_t lux_solveiworksize(const luxt<V> *lu)
{
  return static_cast<int64_t>(sizeof(V) + 4) * lu->maxdim + 64;
}

template <class V>
int64_t lux_solvedworksize(const luxt<V> *lu)
{
  return (sizeof(V) == 16 ? 32 : 24) * static_cast<int64_t>(lu->maxdim) + 192;
}

// Two full vectors of the value type, without the fixed extra bytes of the sparse sizes.
template <class V>
int64_t lux_solvedenseworksize(const luxt<V> *lu)
{
  return 2 * static_cast<int64_t>(sizeof(V)) * lu->maxdim;
}

// This and the three functions after it share one kernel routine, and the constant selects the
// factor and the direction. The right-hand side is passed by non-const pointers together with its
// count, so unlike in lux_lsolve the kernel is able to change it.
template <class V>
int32_t lux_lsolvecol(luxt<V> *lu, int32_t flag, double tol, int32_t *nb, V *bval, int32_t *bidx,
                      int32_t *nx, V *xval, int32_t *xidx, uint64_t isize, void *iwork,
                      uint64_t msize, void *marks, int64_t *work)
{
  return lu->ops->simplexsolve(lu, LUX_LCOL, flag, tol, nb, bval, bidx, nx, xval, xidx, isize,
                               iwork, msize, marks, work);
}

template <class V>
int32_t lux_lsolverow(luxt<V> *lu, int32_t flag, double tol, int32_t *nb, V *bval, int32_t *bidx,
                      int32_t *nx, V *xval, int32_t *xidx, uint64_t isize, void *iwork,
                      uint64_t msize, void *marks, int64_t *work)
{
  return lu->ops->simplexsolve(lu, LUX_LROW, flag, tol, nb, bval, bidx, nx, xval, xidx, isize,
                               iwork, msize, marks, work);
}

template <class V>
int32_t lux_usolvecol(luxt<V> *lu, int32_t flag, double tol, int32_t *nb, V *bval, int32_t *bidx,
                      int32_t *nx, V *xval, int32_t *xidx, uint64_t isize, void *iwork,
                      uint64_t msize, void *marks, int64_t *work)
{
  return lu->ops->simplexsolve(lu, LUX_UCOL, flag, tol, nb, bval, bidx, nx, xval, xidx, isize,
                               iwork, msize, marks, work);
}

template <class V>
int32_t lux_usolverow(luxt<V> *lu, int32_t flag, double tol, int32_t *nb, V *bval, int32_t *bidx,
                      int32_t *nx, V *xval, int32_t *xidx, uint64_t isize, void *iwork,
                      uint64_t msize, void *marks, int64_t *work)
{
  return lu->ops->simplexsolve(lu, LUX_UROW, flag, tol, nb, bval, bidx, nx, xval, xidx, isize,
                               iwork, msize, marks, work);
}

// Runs the partial solve unconditionally; whether it pays off against a full one is a separate
// question that the caller can put to lux_preferpartial.
template <class V>
int32_t lux_usolvepartial(luxt<V> *lu, int32_t flag, double tol, int32_t nb, const V *y,
                          const int32_t *bidx, int32_t nwant, const int32_t *want, int32_t *nx,
                          V *xval, int32_t *xidx, uint64_t size1, void *buf1, uint64_t size2,
                          void *buf2, int64_t *work)
{
  return lu->ops->usolvepartial(lu, flag, tol, y, nwant, want, nx, xval, xidx, size1, buf1,
                                size2, buf2, work);
}

int32_t lux_preferpartial(int32_t flag, int32_t nb, const int32_t *bidx, int32_t nwant,
                          const int32_t *want, int64_t *work)
{
  *work = 0;
  // Partial solving is preferred for flag 1 when the right-hand side has more than twice as many
  // entries as are wanted. With nb = 10, four wanted entries give 1 because 10 > 8, and five give
  // 0 because 10 > 10 fails.
  return flag == 1 && nb > 2 * nwant ? 1 : 0;
}

template <class V>
int64_t lux_worksize12n128(const luxt<V> *lu)
{
  return 12 * static_cast<int64_t>(lu->maxdim) + 128;
}

template <class V>
int64_t lux_worksize16n128(const luxt<V> *lu)
{
  return 16 * static_cast<int64_t>(lu->maxdim) + 128;
}

template <class V>
int64_t lux_worksize4n64(const luxt<V> *lu)
{
  return 4 * static_cast<int64_t>(lu->maxdim) + 64;
}

template <class V>
int64_t lux_partialworksize(const luxt<V> *lu)
{
  return 8 * static_cast<int64_t>(lu->maxdim) + 64;
}

// ---- timer slots and small array routines -----------------------------------

template <class V>
void lux_resettimers(luxt<V> *lu)
{
  // Starts at slot 1, so slot 0 is not reset here.
  for (int32_t k = 1; k < LUX_NTIMERS; ++k) lux_resettimer(lu, k);
}

template <class V>
void lux_resettimer(luxt<V> *lu, int32_t k)
{
  osutil_zeroticks(&lu->timeticks[k]);
  lu->timecalls[k] = 0;
  lu->timework[k] = 0;
}

// The ticks go through an atomic add, but calls and work are plain additions, so threads that
// charge the same slot at once need their own ordering.
template <class V>
void lux_addtimer(luxt<V> *lu, int32_t k, uint64_t ticks, uint64_t calls, uint64_t work)
{
  lu->timecalls[k] += static_cast<int64_t>(calls);
  osutil_atomicadd(&lu->timeticks[k], static_cast<int64_t>(ticks));
  lu->timework[k] += static_cast<int64_t>(work);
}

// Overwrites the target slot and leaves the source as it is; move_growth_slots clears the source
// itself.
template <class V>
void lux_copytimer(luxt<V> *lu, int32_t from, int32_t to)
{
  lu->timeticks[to] = lu->timeticks[from];
  lu->timecalls[to] = lu->timecalls[from];
  lu->timework[to] = lu->timework[from];
}

void lux_copyints(const void *, int64_t n, const int32_t *src, int32_t *dst)
{
  // Copies in ascending order, so overlapping ranges come out right when dst lies below src but
  // not the other way round.
  for (int64_t i = 0; i < n; ++i) dst[i] = src[i];
}

template <class V>
void lux_copyvalues(const luxt<V> *, int64_t n, const V *src, V *dst)
{
  for (int64_t i = 0; i < n; ++i) dst[i] = src[i];
}

// The sum is kept in 64 bits, which is wide enough for as many 32-bit values as n can count.
template <class V>
int64_t lux_sumint(const luxt<V> *, int32_t n, const int32_t *a)
{
  int64_t s = 0;
  for (int32_t i = 0; i < n; ++i) s += a[i];
  return s;
}

// The smallest power of two that is not below n: 1 gives 1, 5 gives 8, 8 gives 8. Zero stays zero,
// so empty rows and columns reserve nothing. n must not exceed 1073741824, as the next doubling no
// longer fits in 32 bits.
int32_t lux_nextpow2(const void *, int32_t n)
{
  if (n == 0) return 0;
  int32_t p = 1;
  while (p < n) p *= 2;
  return p;
}

// ---- instances: the double object and the double-double object ------------------

template decltype(lux_create<double>) lux_create<double>;
// The template bodies are in this source file, so a new templated entry point needs a pair of
// lines here or callers elsewhere will not link. The decltype form takes the function type from
// the template itself, and a changed parameter list needs no edit here. Plain functions such as
// lux_nextpow2 need no entry.
template decltype(lux_create<ddnum>) lux_create<ddnum>;
template decltype(lux_free<double>) lux_free<double>;
template decltype(lux_free<ddnum>) lux_free<ddnum>;
template decltype(lux_startinput<double>) lux_startinput<double>;
template decltype(lux_startinput<ddnum>) lux_startinput<ddnum>;
template decltype(lux_putcol<double>) lux_putcol<double>;
template decltype(lux_putcol<ddnum>) lux_putcol<ddnum>;
template decltype(lux_putcols<double>) lux_putcols<double>;
template decltype(lux_putcols<ddnum>) lux_putcols<ddnum>;
template decltype(lux_putcolsd<double>) lux_putcolsd<double>;
template decltype(lux_putcolsd<ddnum>) lux_putcolsd<ddnum>;
template decltype(lux_putcolsidx<double>) lux_putcolsidx<double>;
template decltype(lux_putcolsidx<ddnum>) lux_putcolsidx<ddnum>;
template decltype(lux_endinput<double>) lux_endinput<double>;
template decltype(lux_endinput<ddnum>) lux_endinput<ddnum>;
template decltype(lux_setdefaults<double>) lux_setdefaults<double>;
template decltype(lux_setdefaults<ddnum>) lux_setdefaults<ddnum>;
template decltype(lux_getiparam<double>) lux_getiparam<double>;
template decltype(lux_getiparam<ddnum>) lux_getiparam<ddnum>;
template decltype(lux_putiparam<double>) lux_putiparam<double>;
template decltype(lux_putiparam<ddnum>) lux_putiparam<ddnum>;
template decltype(lux_getdparam<double>) lux_getdparam<double>;
template decltype(lux_getdparam<ddnum>) lux_getdparam<ddnum>;
template decltype(lux_putdparam<double>) lux_putdparam<double>;
template decltype(lux_putdparam<ddnum>) lux_putdparam<ddnum>;
template decltype(lux_getstat<double>) lux_getstat<double>;
template decltype(lux_getstat<ddnum>) lux_getstat<ddnum>;
template decltype(lux_setstat<double>) lux_setstat<double>;
template decltype(lux_setstat<ddnum>) lux_setstat<ddnum>;
template decltype(lux_addstat<double>) lux_addstat<double>;
template decltype(lux_addstat<ddnum>) lux_addstat<ddnum>;
template decltype(lux_getdstat<double>) lux_getdstat<double>;
template decltype(lux_getdstat<ddnum>) lux_getdstat<ddnum>;
template decltype(lux_setdstat<double>) lux_setdstat<double>;
template decltype(lux_setdstat<ddnum>) lux_setdstat<ddnum>;
template decltype(lux_resetstats<double>) lux_resetstats<double>;
template decltype(lux_resetstats<ddnum>) lux_resetstats<ddnum>;
template decltype(lux_putprogressfunc<double>) lux_putprogressfunc<double>;
template decltype(lux_putprogressfunc<ddnum>) lux_putprogressfunc<ddnum>;
template decltype(lux_getprogressfunc<double>) lux_getprogressfunc<double>;
template decltype(lux_getprogressfunc<ddnum>) lux_getprogressfunc<ddnum>;
template decltype(lux_getdim<double>) lux_getdim<double>;
template decltype(lux_getdim<ddnum>) lux_getdim<ddnum>;
template decltype(lux_isfactored<double>) lux_isfactored<double>;
template decltype(lux_isfactored<ddnum>) lux_isfactored<ddnum>;
template decltype(lux_lisempty<double>) lux_lisempty<double>;
template decltype(lux_lisempty<ddnum>) lux_lisempty<ddnum>;
template decltype(lux_getnumpivots<double>) lux_getnumpivots<double>;
template decltype(lux_getnumpivots<ddnum>) lux_getnumpivots<ddnum>;
template decltype(lux_getnumupdates<double>) lux_getnumupdates<double>;
template decltype(lux_getnumupdates<ddnum>) lux_getnumupdates<ddnum>;
template decltype(lux_getlnnz<double>) lux_getlnnz<double>;
template decltype(lux_getlnnz<ddnum>) lux_getlnnz<ddnum>;
template decltype(lux_getunnz<double>) lux_getunnz<double>;
template decltype(lux_getunnz<ddnum>) lux_getunnz<ddnum>;
template decltype(lux_getlnnzfact<double>) lux_getlnnzfact<double>;
template decltype(lux_getlnnzfact<ddnum>) lux_getlnnzfact<ddnum>;
template decltype(lux_getunnzfact<double>) lux_getunnzfact<double>;
template decltype(lux_getunnzfact<ddnum>) lux_getunnzfact<ddnum>;
template decltype(lux_getannz<double>) lux_getannz<double>;
template decltype(lux_getannz<ddnum>) lux_getannz<ddnum>;
template decltype(lux_geturatiomax<double>) lux_geturatiomax<double>;
template decltype(lux_geturatiomax<ddnum>) lux_geturatiomax<ddnum>;
template decltype(lux_getlmax<double>) lux_getlmax<double>;
template decltype(lux_getlmax<ddnum>) lux_getlmax<ddnum>;
template decltype(lux_getmaxabs<double>) lux_getmaxabs<double>;
template decltype(lux_getmaxabs<ddnum>) lux_getmaxabs<ddnum>;
template decltype(lux_getminpivot<double>) lux_getminpivot<double>;
template decltype(lux_getminpivot<ddnum>) lux_getminpivot<ddnum>;
template decltype(lux_getpivot<double>) lux_getpivot<double>;
template decltype(lux_getpivot<ddnum>) lux_getpivot<ddnum>;
template decltype(lux_getpivotseq<double>) lux_getpivotseq<double>;
template decltype(lux_getpivotseq<ddnum>) lux_getpivotseq<ddnum>;
template decltype(lux_factor<double>) lux_factor<double>;
template decltype(lux_factor<ddnum>) lux_factor<ddnum>;
template decltype(lux_pivotsingletons<double>) lux_pivotsingletons<double>;
template decltype(lux_pivotsingletons<ddnum>) lux_pivotsingletons<ddnum>;
template decltype(lux_buildfactors<double>) lux_buildfactors<double>;
template decltype(lux_buildfactors<ddnum>) lux_buildfactors<ddnum>;
template decltype(lux_densefactor<double>) lux_densefactor<double>;
template decltype(lux_densefactor<ddnum>) lux_densefactor<ddnum>;
template decltype(lux_repairsingular<double>) lux_repairsingular<double>;
template decltype(lux_repairsingular<ddnum>) lux_repairsingular<ddnum>;
template decltype(lux_replacecolworksize<double>) lux_replacecolworksize<double>;
template decltype(lux_replacecolworksize<ddnum>) lux_replacecolworksize<ddnum>;
template decltype(lux_replacecol<double>) lux_replacecol<double>;
template decltype(lux_replacecol<ddnum>) lux_replacecol<ddnum>;
template decltype(lux_replacecolpacked<double>) lux_replacecolpacked<double>;
template decltype(lux_replacecolpacked<ddnum>) lux_replacecolpacked<ddnum>;
template decltype(lux_conddworksize<double>) lux_conddworksize<double>;
template decltype(lux_conddworksize<ddnum>) lux_conddworksize<ddnum>;
template decltype(lux_condiworksize<double>) lux_condiworksize<double>;
template decltype(lux_condiworksize<ddnum>) lux_condiworksize<ddnum>;
template decltype(lux_estcond<double>) lux_estcond<double>;
template decltype(lux_estcond<ddnum>) lux_estcond<ddnum>;
template decltype(lux_solvedense<double>) lux_solvedense<double>;
template decltype(lux_solvedense<ddnum>) lux_solvedense<ddnum>;
template decltype(lux_lsolve<double>) lux_lsolve<double>;
template decltype(lux_lsolve<ddnum>) lux_lsolve<ddnum>;
template decltype(lux_usolve<double>) lux_usolve<double>;
template decltype(lux_usolve<ddnum>) lux_usolve<ddnum>;
template decltype(lux_solvesparse<double>) lux_solvesparse<double>;
template decltype(lux_solvesparse<ddnum>) lux_solvesparse<ddnum>;
template decltype(lux_worksize8n128<double>) lux_worksize8n128<double>;
template decltype(lux_worksize8n128<ddnum>) lux_worksize8n128<ddnum>;
template decltype(lux_solveiworksize<double>) lux_solveiworksize<double>;
template decltype(lux_solveiworksize<ddnum>) lux_solveiworksize<ddnum>;
template decltype(lux_solvedworksize<double>) lux_solvedworksize<double>;
template decltype(lux_solvedworksize<ddnum>) lux_solvedworksize<ddnum>;
template decltype(lux_solvedenseworksize<double>) lux_solvedenseworksize<double>;
template decltype(lux_solvedenseworksize<ddnum>) lux_solvedenseworksize<ddnum>;
template decltype(lux_lsolvecol<double>) lux_lsolvecol<double>;
template decltype(lux_lsolvecol<ddnum>) lux_lsolvecol<ddnum>;
template decltype(lux_lsolverow<double>) lux_lsolverow<double>;
template decltype(lux_lsolverow<ddnum>) lux_lsolverow<ddnum>;
template decltype(lux_usolvecol<double>) lux_usolvecol<double>;
template decltype(lux_usolvecol<ddnum>) lux_usolvecol<ddnum>;
template decltype(lux_usolverow<double>) lux_usolverow<double>;
template decltype(lux_usolverow<ddnum>) lux_usolverow<ddnum>;
template decltype(lux_usolvepartial<double>) lux_usolvepartial<double>;
template decltype(lux_usolvepartial<ddnum>) lux_usolvepartial<ddnum>;
template decltype(lux_worksize12n128<double>) lux_worksize12n128<double>;
template decltype(lux_worksize12n128<ddnum>) lux_worksize12n128<ddnum>;
template decltype(lux_worksize16n128<double>) lux_worksize16n128<double>;
template decltype(lux_worksize16n128<ddnum>) lux_worksize16n128<ddnum>;
template decltype(lux_worksize4n64<double>) lux_worksize4n64<double>;
template decltype(lux_worksize4n64<ddnum>) lux_worksize4n64<ddnum>;
template decltype(lux_partialworksize<double>) lux_partialworksize<double>;
template decltype(lux_partialworksize<ddnum>) lux_partialworksize<ddnum>;
template decltype(lux_resettimers<double>) lux_resettimers<double>;
template decltype(lux_resettimers<ddnum>) lux_resettimers<ddnum>;
template decltype(lux_resettimer<double>) lux_resettimer<double>;
template decltype(lux_resettimer<ddnum>) lux_resettimer<ddnum>;
template decltype(lux_addtimer<double>) lux_addtimer<double>;
template decltype(lux_addtimer<ddnum>) lux_addtimer<ddnum>;
template decltype(lux_copytimer<double>) lux_copytimer<double>;
template decltype(lux_copytimer<ddnum>) lux_copytimer<ddnum>;
template decltype(lux_copyvalues<double>) lux_copyvalues<double>;
template decltype(lux_copyvalues<ddnum>) lux_copyvalues<ddnum>;
template decltype(lux_sumint<double>) lux_sumint<double>;
template decltype(lux_sumint<ddnum>) lux_sumint<ddnum>;
