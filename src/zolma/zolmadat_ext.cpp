// The services of zolmadat_ext.h for a task whose dimension, name and
// solution data are not kept yet: index checks against the counts of the
// task record, scratch blocks from the task's buffer environments, empty
// item names, solutions that are never defined and no matrix variables.
// Each function does what its owner's module will do for such a task.
#include "zolma/zolmadat_ext.h"

#include <cmath>
#include <limits>

#include "cpub/bitvec.h"
#include "cpub/bufenv.h"
#include "cpub/sossm.h"
#include "zolma/resreport.h"
#include "zolma/zolmadef.h"
#include "zolma/zolmatask.h"

namespace {

// A non-zero *result on entry makes the call a no-op, so a caller can request several blocks in a
// row and test the code once after the last. The file and line are those of the caller, so a space
// report points at the request and not at this helper.
void *scratch(const char *file, int line, zlmtaskt *task, bufenv *buffers, int64_t size,
              int64_t count, int32_t *result)
{
  if (*result != 0) return nullptr;
  void *block = nullptr;
  // The division tests the product before it is formed. With size 4 and count 2^62, INT64_MAX /
  // count is 1, so the request is refused instead of wrapping. The count == 0 test has to come
  // first because it guards that division. A refused request leaves block null and is reported
  // below as a lack of space.
  if (size >= 0 && count >= 0 && (count == 0 || size <= INT64_MAX / count))
    block = bufenv_alloc(file, line, buffers, static_cast<size_t>(size * count));
  if (!block) *result = resreport_err_space(file, line, task);
  return block;
}

// The index is 64 bits wide so that 32-bit variable lists and 64-bit term lists share one check.
// With count 0 no index passes: a negative one is too small and any other is too large.
int32_t checkrange(zlmtaskt *task, const char *name, int64_t index, int64_t count)
{
  if (index < 0) return resreport_err_index_is_too_small(__FILE__, __LINE__, task, index, name);
  if (index >= count)
    return resreport_err_index_is_too_large(__FILE__, __LINE__, task, index, name);
  return ZLM_RES_OK;
}

// Bit i lives in word i / 32 at position i % 32, so i = 37 sets bit 5 of word 1. The shift is done
// unsigned because position 31 is the sign bit of the stored word. The caller must have checked i
// against the size of the set.
void setbit(int32_t *words, int64_t i)
{
  words[i >> 5] = static_cast<int32_t>(static_cast<uint32_t>(words[i >> 5]) | (1u << (i & 31)));
}

// The range check of a list, with the repeat test over a bit set of count
// bits when unique is set; the bits are cleared again on every path.
int32_t checkset(zlmtaskt *task, int32_t unique, int64_t n, const char *name, const int32_t *list,
                 int64_t count)
{
  if (n <= 0) return ZLM_RES_OK;
  if (!unique) {
    for (int64_t k = 0; k < n; ++k)
      if (const int32_t r = checkrange(task, name, list[k], count)) return r;
    return ZLM_RES_OK;
  }
  int32_t result = 0;
  // The repeat test relies on this block arriving zeroed, since a leftover bit would make a first
  // occurrence look like a repeat.
  auto *bits = static_cast<int32_t *>(
      zolmabuf_alloc2(__FILE__, __LINE__, task, sizeof(int32_t), bitvec_numwords(count), &result));
  if (result) return result;
  int64_t k = 0;
  for (; k < n && result == 0; ++k) {
    // The range check must come before the bit is read or set, as an index outside the range would
    // address a word outside the block.
    result = checkrange(task, name, list[k], count);
    if (result) break;
    if (bitvec_get(bits, list[k])) {
      result = resreport_err_index_is_not_unique(__FILE__, __LINE__, task, list[k], name);
      break;
    }
    setbit(bits, list[k]);
  }
  // After a break, k is the position of the failing entry, so just the entries before it are
  // cleared. For the list 3, 5, 3 the loop stops at k = 2 and bits 3 and 5 are cleared, which
  // covers the repeated 3. An out-of-range entry is never used to address the set here.
  bitvec_clearlisted(static_cast<int32_t>(k), bits, list);
  zolmabuf_free2t(__FILE__, __LINE__, task, &bits);
  return result;
}

// A strictly increasing list cannot hold a repeat, which lets the row check skip the bit set.
// Lists of zero or one entry pass.
bool strictlyincreasing(int64_t n, const int32_t *idx)
{
  for (int64_t k = 1; k < n; ++k)
    if (idx[k] <= idx[k - 1]) return false;
  return true;
}

}  // namespace

void *zolmabuf_alloc(const char *file, int line, zlmtaskt *task, int64_t size, int64_t count,
                     int32_t *result)
{
  return scratch(file, line, task, task->bufa, size, count, result);
}

void *zolmabuf_alloc2(const char *file, int line, zlmtaskt *task, int64_t size, int64_t count,
                      int32_t *result)
{
  return scratch(file, line, task, task->bufb, size, count, result);
}

void zolmabuf_free(const char *file, int line, zlmtaskt *task, void **block)
{
  if (*block) bufenv_free(file, line, task->bufa, block);
  *block = nullptr;
}

void zolmabuf_free2(const char *file, int line, zlmtaskt *task, void **block)
{
  if (*block) bufenv_free(file, line, task->bufb, block);
  *block = nullptr;
}

int32_t zolmadat_checkconidx(zlmtaskt *task, const char *name, int64_t i)
{
  return checkrange(task, name, i, task->numcon);
}

int32_t zolmadat_checkvaridx(zlmtaskt *task, const char *name, int64_t j)
{
  return checkrange(task, name, j, task->numvar);
}

int32_t zolmadat_checkbarvaridx(zlmtaskt *task, const char *name, int64_t j)
{
  return checkrange(task, name, j, task->numbarvar);
}

int32_t zolmadat_checkconidxlist(zlmtaskt *task, int64_t n, const int32_t *list, const char *name)
{
  int32_t last = ZLM_RES_OK;
  // A good entry does not reset the code. With 10 constraints, the list -1, 2, 99 gives two
  // reports and returns the too-large code.
  for (int64_t k = 0; k < n; ++k)
    if (const int32_t r = checkrange(task, name, list[k], task->numcon)) last = r;
  return last;
}

int32_t zolmadat_checkvaridxlist(zlmtaskt *task, int64_t n, const int32_t *list, const char *name)
{
  return checkset(task, 0, n, name, list, task->numvar);
}

int32_t zolmadat_checkvaridxset(zlmtaskt *task, int32_t unique, int64_t n, const char *name,
                                const int32_t *list)
{
  return checkset(task, unique, n, name, list, task->numvar);
}

int32_t zolmadat_checkbarvaridxset(zlmtaskt *task, int32_t unique, int64_t n, const char *name,
                                   const int32_t *list)
{
  return checkset(task, unique, n, name, list, task->numbarvar);
}

int32_t zolmadat_checkbarvarsubs(zlmtaskt *task, int64_t n, const int32_t *barvaridx,
                                 const char *name, const int32_t *sub)
{
  const int32_t *dims = zolmadat_getbarvardims(task);
  for (int64_t t = 0; t < n; ++t) {
    // The entries of barvaridx index dims unchecked, so the caller must have validated them first.
    // Without dimensions the bound is 0 and every subscript is refused.
    if (const int32_t r = checkrange(task, name, sub[t], dims ? dims[barvaridx[t]] : 0)) return r;
  }
  return ZLM_RES_OK;
}

int32_t zolmadat_checkbarfterms(zlmtaskt *task, int32_t j, int64_t n, const int64_t *termidx,
                                const double *termweight)
{
  const int32_t *dims = zolmadat_getbarvardims(task);
  const int64_t nummat = sossm_getnum(task->symmat);
  int32_t last = ZLM_RES_OK;
  for (int64_t t = 0; t < n; ++t) {
    if (const int32_t r = checkrange(task, "termidx", termidx[t], nummat)) {
      // The dimension is looked up only in the else branch, because the term index must first be
      // known to exist in the store.
      last = r;
    } else if (const int32_t d = sossm_getdim(task->symmat, termidx[t]);
               dims == nullptr || d != dims[j]) {
      last = resreport_err_invalid_sym_mat_dim(__FILE__, __LINE__, task, dims ? dims[j] : 0, d);
    }
    // The weight is tested even when the matrix index was bad, so one term can cause two reports,
    // and the weight's code is then the one kept.
    if (std::isnan(termweight[t]))
      last = resreport_err_nan_in_double_data(__FILE__, __LINE__, task, "termweight");
    else if (std::isinf(termweight[t]))
      last = resreport_err_inf_in_double_data(__FILE__, __LINE__, task, "termweight");
  }
  return last;
}

int32_t zolmadat_checkafefrowlist(zlmtaskt *task, int32_t unique, int64_t m, int32_t ncol,
                                  const char *countname, const int32_t *counts, const char *ptrname,
                                  const int64_t *ptrs, int64_t total, const char *idxname,
                                  const int32_t *idx)
{
  SYSENV_ASSERT(task->sys, unique == 0);
  // All pointers and counts are checked before any column index is read, because the second loop
  // forms row addresses from them. With total 10, a row at 8 may hold 2 entries; a count of 3 ends
  // at 11 and is reported against the counts.
  for (int64_t t = 0; t < m; ++t) {
    const char *f = __FILE__;
    if (ptrs[t] < 0)
      return resreport_err_argument_is_too_small(f, __LINE__, task, ptrs[t], ptrname);
    if (ptrs[t] > total)
      return resreport_err_argument_is_too_large(f, __LINE__, task, ptrs[t], ptrname);
    if (counts[t] < 0)
      return resreport_err_argument_is_too_small(f, __LINE__, task, counts[t], countname);
    if (ptrs[t] + counts[t] > total)
      return resreport_err_argument_is_too_large(f, __LINE__, task, counts[t], countname);
  }
  bool unsorted = false;
  for (int64_t t = 0; t < m; ++t) {
    const int32_t *row = idx + ptrs[t];
    for (int32_t k = 0; k < counts[t]; ++k)
      if (const int32_t r = checkrange(task, idxname, row[k], ncol)) return r;
    // Once one row is out of order, later rows skip the order test and go straight to the bit set,
    // even if sorted. This changes the cost but not the outcome.
    if (!unsorted && strictlyincreasing(counts[t], row)) continue;
    unsorted = true;
    int32_t result = 0;
    auto *bits = static_cast<int32_t *>(
        zolmabuf_alloc2(__FILE__, __LINE__, task, sizeof(int32_t), bitvec_numwords(ncol), &result));
    if (result) return result;
    int32_t k = 0;
    for (; k < counts[t]; ++k) {
      if (bitvec_get(bits, row[k])) {
        result = resreport_err_duplicate_index_in_a_sparse_matrix(__FILE__, __LINE__, task,
                                                                  static_cast<int32_t>(t), row[k]);
        break;
      }
      setbit(bits, row[k]);
    }
    // As in checkset, k stops at the repeated entry, whose bit was set by its earlier occurrence.
    // The set is cleared before the result is examined, so the block goes back zeroed on failure
    // too.
    bitvec_clearlisted(k, bits, row);
    zolmabuf_free2t(__FILE__, __LINE__, task, &bits);
    if (result) return result;
  }
  return ZLM_RES_OK;
}

const int32_t *zolmadat_getbarvardims(const zlmtaskt *) { return nullptr; }

int32_t zolmadat_appendsymmat(zlmtaskt *task, int32_t dim, int64_t nz, const int32_t *subi,
                              const int32_t *subj, const double *valij, int64_t *idx)
{
  // Every triplet is checked before the store is touched, so a fault found here appends nothing.
  // Diagonal entries pass, and isfinite refuses both NaN and infinities.
  for (int64_t k = 0; k < nz; ++k) {
    if (subi[k] < subj[k])
      return resreport_err_sym_mat_not_lower_tringular(__FILE__, __LINE__, task, subi[k], subj[k]);
    if (!std::isfinite(valij[k]))
      return resreport_err_sym_mat_invalid_value(__FILE__, __LINE__, task, subi[k], subj[k]);
  }
  return zolmadef_symmatresult(__FILE__, __LINE__, task,
                               sossm_append(task->symmat, dim, nz, subi, subj, valij, idx));
}

const char *zolmanam_getconname(const zlmtaskt *, int64_t) { return ""; }
const char *zolmanam_getvarname(const zlmtaskt *, int64_t) { return ""; }

void zolmanam_onappenddomains(zlmtaskt *, int64_t) {}
void zolmanam_onappendaccs(zlmtaskt *, int64_t) {}
void zolmanam_onappenddjcs(zlmtaskt *, int64_t) {}

// No names are kept yet, so a handed-over slot array has nothing to hold.
void zolmanam_onmaxnumdomain(zlmtaskt *task, int64_t *slots) { SYSENV_FREE(task->sys, slots); }
void zolmanam_onmaxnumacc(zlmtaskt *task, int64_t *slots) { SYSENV_FREE(task->sys, slots); }
void zolmanam_onmaxnumdjc(zlmtaskt *task, int64_t *slots) { SYSENV_FREE(task->sys, slots); }
namespace {

// The task is checked first, so an invalid task returns its own code instead of the internal
// error. The index and name passed to the callers below are ignored.
int32_t nonames(zlmtaskt *task)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return resreport_err_internal(__FILE__, __LINE__, task, "item names are not kept yet");
}

}  // namespace

ZLMrescodee ZLM_putconname(ZLMtask_t task, ZLMint32t, const char *) { return nonames(task); }
ZLMrescodee ZLM_putvarname(ZLMtask_t task, ZLMint32t, const char *) { return nonames(task); }
ZLMrescodee ZLM_putconename(ZLMtask_t task, ZLMint32t, const char *) { return nonames(task); }
ZLMrescodee ZLM_putbarvarname(ZLMtask_t task, ZLMint32t, const char *) { return nonames(task); }
ZLMrescodee ZLM_putaccname(ZLMtask_t task, ZLMint64t, const char *) { return nonames(task); }
ZLMrescodee ZLM_putdjcname(ZLMtask_t task, ZLMint64t, const char *) { return nonames(task); }

void zolmanam_dropaccindex(zlmtaskt *) {}
void zolmanam_dropdjcindex(zlmtaskt *) {}

void zolmasol_resetstatus(zlmtaskt *) {}
void zolmasol_invalidateonaij(zlmtaskt *) {}
// False would mean a failed allocation to the caller. No solution is stored, so there is nothing
// to resize and success is the right answer.
bool zolmasol_resizedoty(zlmtaskt *, int64_t) { return true; }
