// Affine expressions of a task (see zolmaafe.h): the list with its room,
// the constants g, the exported functions on the F matrix, evaluation, and
// cloning and clearing.
//
// Value rule of F[afe, j] = v, for every put: v not finite is
// ZLM_RES_ERR_INVALID_FIJ; |v| >= ZLM_DPAR_DATA_TOL_AIJ_HUGE is
// ZLM_RES_ERR_HUGE_FIJ; |v| >= ZLM_DPAR_DATA_TOL_AIJ_LARGE is the warning
// ZLM_RES_WRN_LARGE_FIJ and the element is kept. An invalid g is
// ZLM_RES_ERR_INVALID_G with the position of the value in the caller's
// input. Argument and value errors leave F and g unchanged, except in the g
// list and slice puts, which write item by item.
#include "zolma/zolmaafe.h"

#include <algorithm>
#include <cmath>

#include "cpub/bitvec.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmabarf.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Turns a status of the sparse matrix module into a task response code. Successful calls pass
// through here too, so a zero status has to come back as ZLM_RES_OK for the callers that test the
// result with a plain if.
int32_t storeres(zlmtaskt *task, int status)
{
  return zolmasys_storeerrtores(__FILE__, __LINE__, task, status);
}

// Bit i lives in word i / 32 at place i % 32: i = 37 sets bit 5 of word 1. The change is made on
// unsigned values because place 31 is the sign bit of the int32_t word.
void setbit(int32_t *words, int64_t i)
{
  words[i >> 5] = static_cast<int32_t>(static_cast<uint32_t>(words[i >> 5]) | (1u << (i & 31)));
}

void clearbit(int32_t *words, int64_t i)
{
  words[i >> 5] = static_cast<int32_t>(static_cast<uint32_t>(words[i >> 5]) & ~(1u << (i & 31)));
}

// The value rule of F for one element.
int32_t checkfij(zlmtaskt *task, int64_t afe, int32_t j, double v)
{
  // Callers stop on a nonzero result, so a large value gets stored only when its reporting call
  // returns zero. The afe and j passed in are the caller's indexes and serve just for the message.
  switch (zolmaframe_classify(task, v)) {
  case ZOLMAFRAME_VALUE_INVALID: return resreport_err_invalid_fij(__FILE__, __LINE__, task, afe, j);
  case ZOLMAFRAME_VALUE_HUGE: return resreport_err_huge_fij(__FILE__, __LINE__, task, v, afe, j);
  case ZOLMAFRAME_VALUE_LARGE: return resreport_wrn_large_fij(__FILE__, __LINE__, task, v, afe, j);
  default: return ZLM_RES_OK;
  }
}

// One vector of F (a row when rowwise: index = variable; else a column:
// index = AFE) replaced by the entries of magnitude above the truncation
// tolerance. Repeated indexes and bad values are refused with F unchanged;
// the bit set over the index dimension is handed back clear on every path.
int32_t replacevector(zlmtaskt *task, bool rowwise, int64_t vec, int64_t n, const int64_t *idx,
                      const double *val)
{
  // A row is indexed by variables and a column by AFEs, so this length bounds both the bit set and
  // the kept entries. The indexes must be checked against it beforehand; nothing below does so
  // before using them as bit positions.
  const int64_t dim = rowwise ? task->numvar : task->numafe;
  // Without a store every vector is already empty.
  if (n <= 0 && !task->fstore) return ZLM_RES_OK;
  // Reached only with a store present: an empty list is a valid request that clears the vector,
  // and it needs no buffers.
  if (n <= 0)
    return storeres(task, sprmat64_putvec(task->fstore, rowwise ? 1 : 0, vec, 0, nullptr, nullptr));
  int32_t result = 0;
  // Room for dim entries is enough even when n is larger. With dim = 3 and four entries in range,
  // the fourth at the latest repeats an index and ends the loop before anything is written past
  // the end.
  int64_t *keptidx = ZOLMABUF_ALLOC(task, dim, int64_t, &result);
  double *keptval = ZOLMABUF_ALLOC(task, dim, double, &result);
  // Read without being cleared first, so it relies on these buffers being all zero when handed
  // out. That is why the bits must be taken back before the buffer is returned.
  int32_t *seen = ZOLMABUF_ALLOC2(task, bitvec_numwords(dim), int32_t, &result);
  int64_t kept = 0, k = 0;
  if (result == 0) {
    for (; k < n; ++k) {
      const int64_t afe = rowwise ? vec : idx[k];
      const int32_t j = static_cast<int32_t>(rowwise ? idx[k] : vec);
      if (bitvec_get(seen, idx[k])) {
        result = resreport_err_duplicate_fij(__FILE__, __LINE__, task, afe, j);
        // k is not advanced here: the bit of idx[k] belongs to the earlier entry with the same
        // index, and the clearing loop already covers that one.
        break;
      }
      setbit(seen, idx[k]);
      if ((result = checkfij(task, afe, j, val[k])) != 0) {
        // The bit of this entry has just been set, so k must step past it for the clearing loop to
        // include it.
        ++k;
        break;
      }
      // Entries exactly at the tolerance are dropped. They still count as seen, so a repeated
      // index is refused even if one of its values is tiny.
      if (std::fabs(val[k]) > task->atruncatetol) {
        keptidx[kept] = idx[k];
        keptval[kept] = val[k];
        ++kept;
      }
    }
    // Clears just the bits that were set, at a cost that follows the entries read and not the
    // dimension.
    for (int64_t p = 0; p < k; ++p) clearbit(seen, idx[p]);
  }
  // F is touched only now, after every entry has passed. If all values were at or below the
  // tolerance, kept is 0 and the vector becomes empty.
  if (result == 0)
    result =
        storeres(task, sprmat64_putvec(task->fstore, rowwise ? 1 : 0, vec, kept, keptidx, keptval));
  ZOLMABUF_FREE(task, keptidx);
  ZOLMABUF_FREE(task, keptval);
  ZOLMABUF_FREE2(task, seen);
  return result;
}

// Row put for callers with 32-bit variable indexes: the matrix store takes 64-bit ones, so they
// are widened into a buffer first. The buffer is released on failure as well.
int32_t replacerow32(zlmtaskt *task, int64_t afe, int32_t n, const int32_t *varidx,
                     const double *val)
{
  int32_t result = 0;
  int64_t *wide = zolmaframe_widen(task, n, varidx, &result);
  if (result == 0) result = replacevector(task, true, afe, n, wide, val);
  ZOLMABUF_FREE(task, wide);
  return result;
}

// Writes one constant after checking first the index and then the value. position is used only in
// the message for a bad value; it counts from the start of the caller's input and is not the AFE
// index.
int32_t putg(zlmtaskt *task, int64_t afe, double g, int64_t position)
{
  if (const int32_t r = zolmaafe_checkidx(task, afe)) return r;
  if (!zolmaframe_isfinite(g)) return resreport_err_invalid_g(__FILE__, __LINE__, task, position);
  task->afeg[afe] = g;
  return ZLM_RES_OK;
}

// Creates F with room for n rows and the task's variables.
int32_t ensurefstore(zlmtaskt *task, int64_t n)
{
  // With a store present only its row room changes. Its columns are expected to follow the task's
  // variables already.
  if (task->fstore) return storeres(task, sprmat64_setmaxrows(task->fstore, n));
  sprmat64t *s = sprmat64_create(task->sys, n, std::max(task->maxnumvar, task->numvar));
  if (!s) return resreport_err_space(__FILE__, __LINE__, task);
  // The variables that exist already must become columns at once, since later puts address them.
  // Rows are not added here; ZLM_appendafes does that. The store is attached to the task only
  // after this succeeds, so a failure leaves task->fstore null.
  if (const int status = sprmat64_appendcols(s, task->numvar)) {
    sprmat64_destroy(&s);
    return storeres(task, status);
  }
  task->fstore = s;
  return ZLM_RES_OK;
}

void freeg(zlmtaskt *task) { zolmaframe_freevalues(task, &task->afeg); }

// Values of the compressed rows checked in row order; counts the entries
// at or below the truncation tolerance.
int32_t checkrowvalues(zlmtaskt *task, int64_t m, const int64_t *afeidx, const int32_t *numnzrow,
                       const int64_t *ptrrow, const int32_t *varidx, const double *val,
                       int64_t *small)
{
  *small = 0;
  // The first bad value in row order ends the scan, before the caller has changed F. The test for
  // small entries must match the one used for packing in ZLM_putafefrowlist, which picks its path
  // by this count.
  for (int64_t r = 0; r < m; ++r) {
    for (int64_t p = ptrrow[r]; p < ptrrow[r] + numnzrow[r]; ++p) {
      if (const int32_t c = checkfij(task, afeidx[r], varidx[p], val[p])) return c;
      if (std::fabs(val[p]) <= task->atruncatetol) *small += 1;
    }
  }
  return ZLM_RES_OK;
}

}  // namespace

// ---- Task side -------------------------------------------------------------------------

int32_t zolmaafe_checkidx(zlmtaskt *task, int64_t i)
{
  if (i >= 0 && i < task->numafe) return ZLM_RES_OK;
  return resreport_err_afe_invalid_index(__FILE__, __LINE__, task, i, task->numafe);
}

// Checks a list of AFE indexes in order and stops at the first bad one. With unique set, a
// repeated index is refused too, by means of a bit per AFE; without it repeats pass and no buffer
// is needed.
int32_t zolmaafe_checkidxlist(zlmtaskt *task, int32_t unique, int64_t n, const int64_t *list)
{
  if (const int32_t r = zolmaframe_checkarrays(task, n, {{list, "afeidx"}})) return r;
  if (!unique || n <= 0) {
    for (int64_t k = 0; k < n; ++k)
      if (const int32_t r = zolmaafe_checkidx(task, list[k])) return r;
    return ZLM_RES_OK;
  }
  int32_t result = 0;
  int32_t *seen = ZOLMABUF_ALLOC2(task, bitvec_numwords(task->numafe), int32_t, &result);
  if (result) return result;
  int64_t k = 0;
  for (; k < n; ++k) {
    // The range check has to come before the bit is read, as a bad index would address outside the
    // bit set.
    if ((result = zolmaafe_checkidx(task, list[k])) != 0) break;
    if (bitvec_get(seen, list[k])) {
      result = resreport_err_duplicate_index_in_afeidx_list(__FILE__, __LINE__, task,
                                                            static_cast<int32_t>(list[k]));
      break;
    }
    setbit(seen, list[k]);
  }
  // Entries 0 to k - 1 are the ones whose bits were set, on success and on either kind of failure,
  // so the buffer goes back clear.
  bitvec_clearlisted64(k, seen, list);
  ZOLMABUF_FREE2(task, seen);
  return result;
}

int64_t zolmaafe_getnumafe(const zlmtaskt *task) { return task->numafe; }
// No range check: i must already be known to lie in 0 to numafe - 1.
double zolmaafe_getg(const zlmtaskt *task, int64_t i) { return task->afeg[i]; }

// Sets the room for AFEs, up or down. A request below the number in use, negative ones included,
// is ignored and returns ZLM_RES_OK. While maxnumafe is positive, the store of F exists; code that
// holds a valid AFE index relies on this and uses task->fstore without a test.
int32_t zolmaafe_setmaxnumafe(zlmtaskt *task, int64_t n)
{
  if (n == task->maxnumafe || n < task->numafe) return ZLM_RES_OK;
  // The constant of each expression, its row start and end in F and its row
  // count, head and tail in the matrix-variable part.
  constexpr size_t afebytes = sizeof(double) + 5 * sizeof(int64_t);
  // Per AFE this counts 8 + 5 * 8 = 48 bytes, checked before any of the allocations.
  if (const int32_t r = zolmasys_checkroom(__FILE__, __LINE__, task, n, afebytes)) return r;
  // Zero gets this far only when numafe is 0, so no expression is lost when the storage is
  // released.
  if (n == 0) {
    sprmat64_destroy(&task->fstore);
    zolmabarf_destroy(task);
    freeg(task);
    task->maxnumafe = 0;
    return ZLM_RES_OK;
  }
  if (const int32_t r = ensurefstore(task, n)) return r;
  if (const int32_t r = zolmabarf_putmaxnumafe(task, n)) return r;
  // The new array is filled before the old one is freed, so a failed allocation keeps the
  // constants. Places from numafe on stay unset until ZLM_appendafes zeroes them.
  double *g = zolmaframe_allocvalues(task, n);
  if (!g) return resreport_err_space(__FILE__, __LINE__, task);
  std::copy_n(task->afeg, task->numafe, g);
  freeg(task);
  task->afeg = g;
  // Raised last: when growing, a failure in any of the three parts leaves the old limit in force.
  task->maxnumafe = n;
  return ZLM_RES_OK;
}

void zolmaafe_clear(zlmtaskt *task)
{
  // ACCs and disjunctive constraints refer to AFEs by index, so they have to be removed before the
  // expressions go.
  SYSENV_ASSERT(task->sys, task->accs.num == 0 && task->djcs.num == 0);
  sprmat64_destroy(&task->fstore);
  zolmabarf_destroy(task);
  freeg(task);
  task->numafe = task->maxnumafe = 0;
}

// Copies g, F and the matrix-variable part into a task without AFEs. Variable, matrix-variable and
// term indexes are carried over unchanged, so the target must already hold the items they refer to
// under the same numbers. After a failure the rows copied so far remain in the target.
int32_t zolmaafe_clone(zlmtaskt *task, zlmtaskt *source)
{
  SYSENV_ASSERT(task->sys, task->numafe == 0);
  const int64_t n = source->numafe;
  if (n == 0) return ZLM_RES_OK;
  if (const int32_t r = zolmaafe_setmaxnumafe(task, n)) return r;
  if (const int32_t r = ZLM_appendafes(task, n)) return r;
  std::copy_n(source->afeg, n, task->afeg);
  int32_t result = 0;
  // One row has at most one element per variable, and one entry per matrix variable, so these
  // buffers fit every row of the source.
  int32_t *idx = ZOLMABUF_ALLOC(task, source->numvar, int32_t, &result);
  double *val = ZOLMABUF_ALLOC(task, source->numvar, double, &result);
  int64_t *cols = ZOLMABUF_ALLOC(task, source->numbarvar, int64_t, &result);
  int64_t *entries = ZOLMABUF_ALLOC(task, source->numbarvar, int64_t, &result);
  for (int64_t i = 0; i < n && result == 0; ++i) {
    int32_t nz = 0;
    result = zolmaf_getrow(source, i, &nz, idx, val);
    // Goes through the normal row put, so the target's own value limits and truncation tolerance
    // apply. Empty rows are skipped because appended rows start empty.
    if (result == 0 && nz > 0) result = replacerow32(task, i, nz, idx, val);
    int64_t count = 0;
    if (result == 0) result = zolmabarf_getrow(source, i, &count, cols, entries);
    for (int64_t e = 0; e < count && result == 0; ++e)
      result = zolmabarf_putentry(task, i, static_cast<int32_t>(cols[e]),
                                  zolmabarf_getentrynumterm(source, entries[e]),
                                  zolmabarf_getentrytermidx(source, entries[e]),
                                  zolmabarf_getentrytermweight(source, entries[e]));
  }
  ZOLMABUF_FREE(task, idx);
  ZOLMABUF_FREE(task, val);
  ZOLMABUF_FREE(task, cols);
  ZOLMABUF_FREE(task, entries);
  return result;
}

// For each k, with l = list[k], sets out[k] = c out[k] + b g[l] + a (F x + barF . barX)[l]. With c
// = 0, b = 1, g = 3, a = 2, F x = 4 and a matrix part of 1 the result is 3 + 2 * 5 = 13. Indexes
// in list are not checked, and repeats are evaluated again.
int32_t zolmaafe_eval(zlmtaskt *task, double a, double b, int64_t n, const int64_t *list,
                      const double *x, const double *barx, const int64_t *barvaroffset, double c,
                      double *out)
{
  if (n <= 0) return ZLM_RES_OK;
  int32_t result = 0;
  double *bar = ZOLMABUF_ALLOC(task, n, double, &result);
  // The products below read F one row at a time, so the store is brought into row order first.
  if (result == 0 && task->fstore) result = storeres(task, sprmat64_makerowwise(task->fstore));
  // All matrix parts are computed before the first write to out, so a failure leaves out
  // untouched.
  if (result == 0) result = zolmabarf_evalrows(task, n, list, barvaroffset, barx, bar);
  for (int64_t k = 0; k < n && result == 0; ++k) {
    const int64_t l = list[k];
    const double fx = task->fstore ? sprmat64_dotvec(task->fstore, l, x) : 0.0;
    // With c zero the old value is not read, so out may be uninitialised or hold a NaN that would
    // otherwise survive the product.
    const double old = c == 0.0 ? 0.0 : c * out[k];
    out[k] = old + b * task->afeg[l] + a * (fx + bar[k]);
  }
  ZOLMABUF_FREE(task, bar);
  return result;
}

// The transposed counterpart of zolmaafe_eval: adds s y[k] times row list[k] of F into x, and the
// matrix part into barx. Both outputs accumulate, so the caller sets their starting values, and a
// row listed twice counts twice. The constants g play no part. If the matrix part fails, x has
// already been changed.
int32_t zolmaafe_evaltrans(zlmtaskt *task, int64_t n, const int64_t *list, double s,
                           const double *y, double *x, double *barx, const int64_t *barvaroffset)
{
  if (n <= 0) return ZLM_RES_OK;
  if (task->fstore) {
    if (const int32_t r = storeres(task, sprmat64_makerowwise(task->fstore))) return r;
    for (int64_t k = 0; k < n; ++k) sprmat64_axpyvec(task->fstore, s * y[k], list[k], x);
  }
  return zolmabarf_addrowsadjoint(task, n, list, s, y, barvaroffset, barx);
}

// ---- The AFE list and g ---------------------------------------------------------------

ZLMrescodee ZLM_getnumafe(ZLMtask_t task, ZLMint64t *numafe)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (numafe) *numafe = task->numafe;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_appendafes(ZLMtask_t task, ZLMint64t num)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaframe_checkappend(task, num, "affine expressions")) return r;
  // Also keeps the code below from using the store when there is none, as in a task that never had
  // room for AFEs.
  if (num == 0) return ZLM_RES_OK;
  int64_t room = 0;
  if (const int32_t r =
          zolmasys_growth(__FILE__, __LINE__, task, task->numafe, task->maxnumafe, num, &room))
    return r;
  // Growing the room is what creates the store on the first append, so it must come before the
  // rows are added.
  if (room > task->maxnumafe)
    if (const int32_t r = zolmaafe_setmaxnumafe(task, room)) return r;
  if (const int32_t r = storeres(task, sprmat64_appendrows(task->fstore, num))) return r;
  zolmabarf_appendafes(task, num);
  // The room past the old expressions may hold anything, so new constants are zeroed. numafe rises
  // only after all parts have their new rows, which keeps a failed append invisible.
  std::fill_n(task->afeg + task->numafe, num, 0.0);
  task->numafe += num;
  return ZLM_RES_OK;
}

// A limit below the current number of AFEs is not an error: nothing changes and ZLM_RES_OK is
// returned.
ZLMrescodee ZLM_putmaxnumafe(ZLMtask_t task, ZLMint64t maxnumafe)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaafe_setmaxnumafe(task, maxnumafe);
}

ZLMrescodee ZLM_putafeg(ZLMtask_t task, ZLMint64t afeidx, ZLMrealt g)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return putg(task, afeidx, g, 0);
}

ZLMrescodee ZLM_getafeg(ZLMtask_t task, ZLMint64t afeidx, ZLMrealt *g)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaafe_checkidx(task, afeidx)) return r;
  if (g) *g = task->afeg[afeidx];
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putafeglist(ZLMtask_t task, ZLMint64t numafeidx, const ZLMint64t *afeidx,
                            const ZLMrealt *g)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // The arrays are checked as a whole up front, but each index and value only when its turn comes,
  // so the items before a bad one are already written.
  if (const int32_t r = zolmaframe_checkarrays(task, numafeidx, {{afeidx, "afeidx"}, {g, "g"}}))
    return r;
  for (int64_t k = 0; k < numafeidx; ++k)
    if (const int32_t r = putg(task, afeidx[k], g[k], k)) return r;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putafegslice(ZLMtask_t task, ZLMint64t first, ZLMint64t last, const ZLMrealt *slice)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaframe_checkslice(task, first, last, task->numafe, false)) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, last - first, {{slice, "slice"}})) return r;
  // slice holds the range only, starting at first: for first = 4 and last = 7, slice[0] to
  // slice[2] go to AFEs 4 to 6, and a bad value for AFE 6 is reported at position 2.
  for (int64_t i = first; i < last; ++i)
    if (const int32_t r = putg(task, i, slice[i - first], i - first)) return r;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getafegslice(ZLMtask_t task, ZLMint64t first, ZLMint64t last, ZLMrealt *g)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaframe_checkslice(task, first, last, task->numafe, false)) return r;
  if (first < last && g) std::copy(task->afeg + first, task->afeg + last, g);
  return ZLM_RES_OK;
}

// ---- F -----------------------------------------------------------------------------------

ZLMrescodee ZLM_putafefentry(ZLMtask_t task, ZLMint64t afeidx, ZLMint32t varidx, ZLMrealt value)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaafe_checkidx(task, afeidx)) return r;
  if (const int32_t r = zolmadat_checkvaridx(task, "j", varidx)) return r;
  if (const int32_t r = checkfij(task, afeidx, varidx, value)) return r;
  // The store receives the tolerance itself here, while the row and column puts filter small
  // values before calling it.
  return storeres(task, sprmat64_putentry(task->fstore, task->atruncatetol, afeidx, varidx, value));
}

ZLMrescodee ZLM_putafefentrylist(ZLMtask_t task, ZLMint64t numentr, const ZLMint64t *afeidx,
                                 const ZLMint32t *varidx, const ZLMrealt *val)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // Repeated AFE indexes must pass here, as several entries of one row are normal in a triplet
  // list. All indexes and values are checked before F is changed.
  if (const int32_t r = zolmaafe_checkidxlist(task, 0, numentr, afeidx)) return r;
  if (const int32_t r = zolmadat_checkvaridxlist(task, numentr, varidx, "varidx")) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, numentr, {{val, "val"}})) return r;
  for (int64_t k = 0; k < numentr; ++k)
    if (const int32_t r = checkfij(task, afeidx[k], varidx[k], val[k])) return r;
  // An empty list can reach this point in a task without a store, so it must not go on.
  if (numentr <= 0) return ZLM_RES_OK;
  int32_t result = 0;
  int64_t *wide = zolmaframe_widen(task, numentr, varidx, &result);
  if (result == 0)
    result = storeres(
        task, sprmat64_putlist(task->fstore, task->atruncatetol, numentr, afeidx, wide, val));
  ZOLMABUF_FREE(task, wide);
  return result;
}

ZLMrescodee ZLM_putafefrow(ZLMtask_t task, ZLMint64t afeidx, ZLMint32t numnz,
                           const ZLMint32t *varidx, const ZLMrealt *val)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaafe_checkidx(task, afeidx)) return r;
  if (numnz < 0) return resreport_err_arg_is_too_small(__FILE__, __LINE__, task, numnz, "numnz");
  // The indexes have to be in range before replacevector uses them as bit positions. A row put
  // with numnz = 0 is valid and empties the row.
  if (const int32_t r = zolmadat_checkvaridxset(task, 1, numnz, "varidx", varidx)) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, numnz, {{val, "val"}})) return r;
  return replacerow32(task, afeidx, numnz, varidx, val);
}

ZLMrescodee ZLM_putafefrowlist(ZLMtask_t task, ZLMint64t numafeidx, const ZLMint64t *afeidx,
                               const ZLMint32t *numnzrow, const ZLMint64t *ptrrow,
                               ZLMint64t lenidxval, const ZLMint32t *varidx, const ZLMrealt *val)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // A row may be listed only once, since each listed row is replaced as a whole.
  if (const int32_t r = zolmaafe_checkidxlist(task, 1, numafeidx, afeidx)) return r;
  if (const int32_t r =
          zolmadat_checkafefrowlist(task, 0, numafeidx, task->numvar, "nzrow", numnzrow, "ptrrow",
                                    ptrrow, lenidxval, "idxrow", varidx))
    return r;
  int64_t small = 0;
  if (const int32_t r = zolmaframe_checkarrays(task, lenidxval, {{val, "val"}})) return r;
  if (const int32_t r =
          checkrowvalues(task, numafeidx, afeidx, numnzrow, ptrrow, varidx, val, &small))
    return r;
  if (numafeidx <= 0) return ZLM_RES_OK;
  // The rows as the store takes them: counts, starts, indexes and values,
  // packed without the small entries when there are any.
  int64_t total = 0;
  // Summed from the row counts and not taken from lenidxval: the packed copy holds each row
  // separately, even where rows share a stretch of the input.
  for (int64_t r = 0; r < numafeidx; ++r) total += numnzrow[r];
  int32_t result = 0;
  int64_t *lengths = ZOLMABUF_ALLOC(task, numafeidx, int64_t, &result);
  // Needed only when entries are dropped. Otherwise the caller's ptrrow and val are used directly,
  // and the pointers stay null up to the free calls.
  int64_t *starts = small ? ZOLMABUF_ALLOC(task, numafeidx, int64_t, &result) : nullptr;
  int64_t *idx = ZOLMABUF_ALLOC(task, small ? total : lenidxval, int64_t, &result);
  double *packed = small ? ZOLMABUF_ALLOC(task, total, double, &result) : nullptr;
  if (result == 0) {
    if (small == 0) {
      for (int64_t r = 0; r < numafeidx; ++r) lengths[r] = numnzrow[r];
      // The whole input is widened, gaps between rows included, so that the positions in ptrrow
      // stay valid for idx.
      for (int64_t p = 0; p < lenidxval; ++p) idx[p] = varidx[p];
    } else {
      int64_t pos = 0;
      // Rows are packed back to back. With counts 3 and 2 and one small entry in the first row,
      // starts becomes 0, 2 and lengths 2, 2. A row with only small entries gets length 0 and so
      // ends up empty.
      for (int64_t r = 0; r < numafeidx; ++r) {
        starts[r] = pos;
        for (int64_t p = ptrrow[r]; p < ptrrow[r] + numnzrow[r]; ++p) {
          if (std::fabs(val[p]) <= task->atruncatetol) continue;
          idx[pos] = varidx[p];
          packed[pos] = val[p];
          ++pos;
        }
        lengths[r] = pos - starts[r];
      }
    }
    result = storeres(task, sprmat64_putrowsnz(task->fstore, numafeidx, afeidx, lengths,
                                               small ? starts : ptrrow, idx, small ? packed : val));
  }
  ZOLMABUF_FREE(task, lengths);
  ZOLMABUF_FREE(task, starts);
  ZOLMABUF_FREE(task, idx);
  ZOLMABUF_FREE(task, packed);
  return result;
}

ZLMrescodee ZLM_putafefcol(ZLMtask_t task, ZLMint32t varidx, ZLMint64t numnz,
                           const ZLMint64t *afeidx, const ZLMrealt *val)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (numnz < 0) return resreport_err_arg_is_too_small(__FILE__, __LINE__, task, numnz, "numnz");
  if (const int32_t r = zolmaafe_checkidxlist(task, 1, numnz, afeidx)) return r;
  if (const int32_t r = zolmadat_checkvaridx(task, "varidx", varidx)) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, numnz, {{val, "val"}})) return r;
  // With numnz = 0 this empties the column, and does nothing if the task has no store. With
  // entries present, the index check has shown that AFEs exist, and so does the store.
  return replacevector(task, false, varidx, numnz, afeidx, val);
}

ZLMrescodee ZLM_emptyafefrow(ZLMtask_t task, ZLMint64t afeidx)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaafe_checkidx(task, afeidx)) return r;
  return storeres(task, sprmat64_clearrows(task->fstore, 1, &afeidx));
}

ZLMrescodee ZLM_emptyafefrowlist(ZLMtask_t task, ZLMint64t numafeidx, const ZLMint64t *afeidx)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // Repeats are accepted, since emptying a row twice gives the same result.
  if (const int32_t r = zolmaafe_checkidxlist(task, 0, numafeidx, afeidx)) return r;
  if (numafeidx <= 0) return ZLM_RES_OK;
  return storeres(task, sprmat64_clearrows(task->fstore, numafeidx, afeidx));
}

ZLMrescodee ZLM_emptyafefcol(ZLMtask_t task, ZLMint32t varidx)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkvaridx(task, "varidx", varidx)) return r;
  // No store means no AFE room has been set up, so the column has no elements to remove.
  if (!task->fstore) return ZLM_RES_OK;
  const int64_t j = varidx;
  return storeres(task, sprmat64_clearcols(task->fstore, 1, &j));
}

ZLMrescodee ZLM_emptyafefcollist(ZLMtask_t task, ZLMint64t numvar, const ZLMint32t *varidx)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkvaridxlist(task, numvar, varidx, "varidxlist")) return r;
  // The variable indexes are checked even when there is nothing to clear, so a bad index is
  // reported whether or not F exists.
  if (numvar <= 0 || !task->fstore) return ZLM_RES_OK;
  int32_t result = 0;
  int64_t *wide = zolmaframe_widen(task, numvar, varidx, &result);
  if (result == 0) result = storeres(task, sprmat64_clearcols(task->fstore, numvar, wide));
  ZOLMABUF_FREE(task, wide);
  return result;
}

ZLMrescodee ZLM_getafefnumnz(ZLMtask_t task, ZLMint64t *numnz)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int64_t n = 0;
  if (const int32_t r = storeres(task, sprmat64_getnnz(task->fstore, &n))) return r;
  if (numnz) *numnz = n;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getafefrownumnz(ZLMtask_t task, ZLMint64t afeidx, ZLMint32t *numnz)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaafe_checkidx(task, afeidx)) return r;
  int64_t n = 0;
  // Null outputs ask for the count alone.
  if (const int32_t r = storeres(task, sprmat64_getrow(task->fstore, afeidx, &n, nullptr, nullptr)))
    return r;
  // Narrowing is sound because a row has at most one element per variable, and variables are
  // numbered in 32 bits.
  if (numnz) *numnz = static_cast<int32_t>(n);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getafefrow(ZLMtask_t task, ZLMint64t afeidx, ZLMint32t *numnz, ZLMint32t *varidx,
                           ZLMrealt *val)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaafe_checkidx(task, afeidx)) return r;
  int32_t n = 0;
  // varidx and val need room for the whole row; ZLM_getafefrownumnz gives the length.
  if (const int32_t r = zolmaf_getrow(task, afeidx, &n, varidx, val)) return r;
  if (numnz) *numnz = n;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getafeftrip(ZLMtask_t task, ZLMint64t *afeidx, ZLMint32t *varidx, ZLMrealt *val)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // An output the caller leaves out (null) is skipped.
  int64_t pos = 0;
  // Rows are written one after another in AFE order. Rows with 2, 0 and 1 elements start at
  // positions 0, 2 and 2, and afeidx becomes 0, 0, 2. Each array passed needs room for the total
  // that ZLM_getafefnumnz reports.
  for (int64_t i = 0; i < task->numafe; ++i) {
    int32_t n = 0;
    if (const int32_t r =
            zolmaf_getrow(task, i, &n, varidx ? varidx + pos : nullptr, val ? val + pos : nullptr))
      return r;
    if (afeidx) std::fill_n(afeidx + pos, n, i);
    // Advanced even when all outputs are null, because the start of the next row depends on it.
    pos += n;
  }
  return ZLM_RES_OK;
}
