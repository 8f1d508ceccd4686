// Shared argument checks of the task's data functions and the predicates on
// the kind of problem a task holds. A check reports its fault through the
// reporter of its code and returns that code, so that the same argument
// fault gives the same code and message everywhere; the bit sets of the
// uniqueness tests come zero-filled from the second scratch environment and
// go back zero-filled.
#include <cmath>
#include <limits>

#include "cpub/sysenv.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadat_hooks.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmatask.h"

namespace {

// The one place where an index is judged, valid being 0 <= v < bound. The arguments are 64-bit so
// that item indexes and symmetric-matrix references share it, and a bound of 0 rejects every
// value.
int32_t checkrange(zlmtaskt *task, const char *name, int64_t v, int64_t bound)
{
  if (v < 0) return resreport_err_index_is_too_small(__FILE__, __LINE__, task, v, name);
  if (v >= bound) return resreport_err_index_is_too_large(__FILE__, __LINE__, task, v, name);
  return ZLM_RES_OK;
}

// Checks the array itself before reading from it, then stops at the first element out of range.
int32_t checklist(zlmtaskt *task, int64_t n, const int32_t *list, const char *name, int64_t bound)
{
  if (const int32_t r = zolmaframe_checkarrays(task, n, {{list, name}})) return r;
  for (int64_t t = 0; t < n; ++t)
    if (const int32_t r = checkrange(task, name, list[t], bound)) return r;
  return ZLM_RES_OK;
}

// Bit k lives in word k / 32 at position k mod 32, so k = 37 is bit 5 of word 1. The three helpers
// do no range check; callers must have passed k through checkrange first.
void setbit(uint32_t *bits, int64_t k) { bits[k >> 5] |= uint32_t{1} << (k & 31); }
void clearbit(uint32_t *bits, int64_t k) { bits[k >> 5] &= ~(uint32_t{1} << (k & 31)); }
bool testbit(const uint32_t *bits, int64_t k) { return (bits[k >> 5] >> (k & 31)) & 1U; }

// Range test of every element and, with unique set, 1205 for a repeat.
int32_t checkset(zlmtaskt *task, int32_t unique, int64_t n, const char *name, const int32_t *list,
                 int64_t bound)
{
  // Without the uniqueness test no scratch memory is needed.
  if (!unique) return checklist(task, n, list, name, bound);
  if (const int32_t r = zolmaframe_checkarrays(task, n, {{list, name}})) return r;
  int32_t result = ZLM_RES_OK;
  // One word more than bound / 32 covers a partly used last word: a bound of 33 gives 2 words.
  // With a bound of 0 there is no set, and the null pointer is never read because checkrange
  // rejects every element before testbit runs.
  auto *bits = bound > 0 ? ZOLMABUF_ALLOC2(task, (bound >> 5) + 1, uint32_t, &result) : nullptr;
  if (result != ZLM_RES_OK) return result;
  int64_t t = 0;
  for (; t < n; ++t) {
    // The loop is left by break, not by return, since the bits set so far have to be cleared and
    // the block given back on failure too.
    if ((result = checkrange(task, name, list[t], bound))) break;
    if (testbit(bits, list[t])) {
      result = resreport_err_index_is_not_unique(__FILE__, __LINE__, task, list[t], name);
      break;
    }
    setbit(bits, list[t]);
  }
  // Every element before t is in range and had its bit set.
  for (int64_t s = 0; s < t; ++s) clearbit(bits, list[s]);
  // The set is zero again at this point, as the second environment demands. Clearing by list
  // element costs time in proportion to n, not to bound.
  if (bits) ZOLMABUF_FREE2(task, bits);
  return result;
}

// False for NaN, which is why checkdouble tests for NaN separately.
bool infinite(double v) { return std::fabs(v) > std::numeric_limits<double>::max(); }

}  // namespace

// ---- Single indexes and lists --------------------------------------------------------------

int32_t zolmadat_checkvaridx(zlmtaskt *task, const char *name, int64_t j)
{
  // The limit is the number of variables present, not the capacity, so reserved but unused
  // positions are rejected.
  return checkrange(task, name, j, task->numvar);
}

int32_t zolmadat_checkconidx(zlmtaskt *task, const char *name, int64_t i)
{
  return checkrange(task, name, i, task->numcon);
}

int32_t zolmadat_checkconeidx(zlmtaskt *task, const char *name, int64_t k)
{
  return checkrange(task, name, k, task->numcone);
}

int32_t zolmadat_checkbarvaridx(zlmtaskt *task, const char *name, int64_t j)
{
  return checkrange(task, name, j, task->numbarvar);
}

int32_t zolmadat_checkconidxlist(zlmtaskt *task, int64_t n, const int32_t *list, const char *name)
{
  if (const int32_t r = zolmaframe_checkarrays(task, n, {{list, name}})) return r;
  // Keeps the code of the latest fault while the loop goes on, so a list with three bad indexes
  // produces three reports and one return value.
  int32_t last = ZLM_RES_OK;
  for (int64_t t = 0; t < n; ++t)
    if (const int32_t r = checkrange(task, name, list[t], task->numcon)) last = r;
  return last;
}

int32_t zolmadat_checkvaridxlist(zlmtaskt *task, int64_t n, const int32_t *list, const char *name)
{
  return checklist(task, n, list, name, task->numvar);
}

int32_t zolmadat_checkconeidxlist(zlmtaskt *task, int64_t n, const int32_t *list,
                                  const char *name)
{
  return checklist(task, n, list, name, task->numcone);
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
  // The entries of barvaridx are used as array indexes unchecked, so they must have been validated
  // before, for instance by zolmadat_checkbarvaridxset.
  for (int64_t t = 0; t < n; ++t)
    if (const int32_t r = checkrange(task, name, sub[t], task->barvardim[barvaridx[t]])) return r;
  return ZLM_RES_OK;
}

// ---- Matrix references and values ------------------------------------------------------------

namespace {

int32_t checkref(zlmtaskt *task, int32_t j, const char *name, int64_t ref)
{
  // The reference has to be in range before its dimension is looked up, as the accessor does no
  // check of its own.
  if (const int32_t r = checkrange(task, name, ref, zolmadat_getnumsymmat(task))) return r;
  const int32_t dim = zolmadat_getsymmatdim(task, ref);
  // A coefficient matrix must match its matrix variable exactly: a stored matrix of dimension 3 is
  // refused for a variable of dimension 4. The index j is taken as valid.
  if (dim != task->barvardim[j])
    return resreport_err_invalid_sym_mat_dim(__FILE__, __LINE__, task, task->barvardim[j], dim);
  return ZLM_RES_OK;
}

int32_t checkdouble(zlmtaskt *task, const char *name, double v)
{
  if (std::isnan(v)) return resreport_err_nan_in_double_data(__FILE__, __LINE__, task, name);
  if (infinite(v)) return resreport_err_inf_in_double_data(__FILE__, __LINE__, task, name);
  return ZLM_RES_OK;
}

}  // namespace

int32_t zolmadat_checksymmatrefs(zlmtaskt *task, int32_t j, const char *name, int64_t n,
                                 const int64_t *refs)
{
  for (int64_t t = 0; t < n; ++t)
    if (const int32_t r = checkref(task, j, name, refs[t])) return r;
  return ZLM_RES_OK;
}

int32_t zolmadat_checkdoubles(zlmtaskt *task, const char *name, int64_t n, const double *values)
{
  // Makes the array check first, so values is not read if that check fails.
  if (const int32_t r = zolmaframe_checkarrays(task, n, {{values, name}})) return r;
  for (int64_t t = 0; t < n; ++t)
    if (const int32_t r = checkdouble(task, name, values[t])) return r;
  return ZLM_RES_OK;
}

int32_t zolmadat_checkbarfterms(zlmtaskt *task, int32_t j, int64_t n, const int64_t *termidx,
                                const double *termweight)
{
  if (const int32_t r =
          zolmaframe_checkarrays(task, n, {{termidx, "termidx"}, {termweight, "termweight"}}))
    return r;
  int32_t last = ZLM_RES_OK;
  for (int64_t t = 0; t < n; ++t) {
    int32_t r = checkref(task, j, "termidx", termidx[t]);
    // The weight is looked at only when the reference is good, so each term yields at most one
    // report. With a bad reference in term 0 and a NaN weight in term 2, both are reported and the
    // code of term 2 is returned.
    if (r == ZLM_RES_OK) r = checkdouble(task, "termweight", termweight[t]);
    if (r != ZLM_RES_OK) last = r;
  }
  return last;
}

int32_t zolmadat_checkafefrowlist(zlmtaskt *task, int32_t unique, int64_t m, int32_t ncol,
                                  const char *countname, const int32_t *counts,
                                  const char *ptrname, const int64_t *ptrs, int64_t total,
                                  const char *colname, const int32_t *cols)
{
  // The uniqueness argument has to be 0: this function does not test rows for being listed twice.
  SYSENV_ASSERT(task->sys, unique == 0);
  const char *f = __FILE__;
  const int l = __LINE__;
  if (const int32_t r = zolmaframe_checkarrays(task, m, {{counts, countname}, {ptrs, ptrname}}))
    return r;
  if (const int32_t r = zolmaframe_checkarrays(task, total, {{cols, colname}})) return r;
  // All counts and pointers are validated before any column is read, because the second loop
  // addresses cols through them. Rows may overlap or come in any order as long as each lies within
  // the total entries.
  for (int64_t t = 0; t < m; ++t) {
    if (ptrs[t] < 0) return resreport_err_argument_is_too_small(f, l, task, ptrs[t], ptrname);
    // A pointer equal to total is allowed and suits an empty row at the end.
    if (ptrs[t] > total) return resreport_err_argument_is_too_large(f, l, task, ptrs[t], ptrname);
    if (counts[t] < 0)
      return resreport_err_argument_is_too_small(f, l, task, counts[t], countname);
    // With total = 10, a row starting at 8 may hold 2 entries; a count of 3 would reach 11 and is
    // refused.
    if (ptrs[t] + counts[t] > total)
      return resreport_err_argument_is_too_large(f, l, task, counts[t], countname);
  }
  // Stays set once a row was found that is not strictly ascending; from then on every row with two
  // or more entries is tested with a bit set.
  bool bitset = false;
  for (int64_t t = 0; t < m; ++t) {
    const int32_t *row = cols + ptrs[t];
    const int32_t nz = counts[t];
    // The range test covers the whole row first, since the bit set below is addressed by these
    // columns.
    for (int32_t k = 0; k < nz; ++k)
      if (const int32_t r = checkrange(task, colname, row[k], ncol)) return r;
    // A strictly ascending row cannot repeat a column, so sorted input needs no scratch memory. A
    // row such as {5, 2} turns the bit set on but passes, while {1, 4, 4} turns it on and then
    // fails at the second 4.
    for (int32_t k = 1; !bitset && k < nz; ++k) bitset = row[k] <= row[k - 1];
    if (!bitset || nz < 2) continue;
    int32_t result = ZLM_RES_OK;
    auto *bits = ZOLMABUF_ALLOC2(task, (ncol >> 5) + 1, uint32_t, &result);
    if (result != ZLM_RES_OK) return result;
    int32_t k = 0;
    for (; k < nz; ++k) {
      if (testbit(bits, row[k])) {
        result = resreport_err_duplicate_index_in_a_sparse_matrix(f, l, task,
                                                                  static_cast<int32_t>(t), row[k]);
        break;
      }
      setbit(bits, row[k]);
    }
    // Exactly the first k columns had their bits set, also after a break at a duplicate, so this
    // restores the zeros before the block goes back.
    for (int32_t s = 0; s < k; ++s) clearbit(bits, row[s]);
    ZOLMABUF_FREE2(task, bits);
    // Returned only after the block has been released. Each row starts from an empty set, so the
    // same column in two rows is no duplicate.
    if (result != ZLM_RES_OK) return result;
  }
  return ZLM_RES_OK;
}

// ---- Predicates ----------------------------------------------------------------------------

int64_t zolmadat_getnumqobjnz(const zlmtaskt *task) { return task->qobjend - task->qobjbeg; }

bool zolmadat_hasqcon(const zlmtaskt *task)
{
  // Without range arrays no constraint can have quadratic terms, and the loop below must not read
  // them.
  if (!task->qconbeg) return false;
  for (int32_t i = 0; i < task->numcon; ++i)
    if (task->qconend[i] != task->qconbeg[i]) return true;
  return false;
}

bool zolmadat_hasnoq(const zlmtaskt *task)
{
  return zolmadat_getnumqobjnz(task) == 0 && !zolmadat_hasqcon(task);
}

bool zolmadat_hasconic(const zlmtaskt *task)
{
  // One cone, matrix variable or affine conic constraint is enough.
  return task->numcone > 0 || task->numbarvar > 0 || zolmaacc_getnumacc(task) > 0;
}

bool zolmadat_islinear(const zlmtaskt *task)
{
  // Disjunctive constraints and integer variables are not considered; zolmadat_hasdjc answers for
  // the former.
  return zolmadat_hasnoq(task) && !zolmadat_hasconic(task);
}

bool zolmadat_hasdjc(const zlmtaskt *task) { return zolmadjc_getnumdjc(task) > 0; }

int32_t zolmadat_checkmixedconicnl(zlmtaskt *task)
{
  // Either kind alone passes; only the combination is refused.
  if (!zolmadat_hasnoq(task) && zolmadat_hasconic(task))
    return resreport_err_mixed_conic_and_nl(__FILE__, __LINE__, task);
  return ZLM_RES_OK;
}

int32_t zolmadat_getobjsense(const zlmtaskt *task) { return task->objsense; }

// Stores the value unchecked and leaves the solutions untouched, so both are up to the caller.
void zolmadat_setobjsense(zlmtaskt *task, int32_t sense) { task->objsense = sense; }
