// The linear objective (c, its constant term and the sense), the variable
// types with the count of integer variables, the problem type, and the
// input of a whole linear problem in one call.
//
// An objective coefficient is checked before it is stored: NaN (1470),
// infinite (1474), above ZLM_DPAR_DATA_TOL_C_HUGE in absolute value (1375),
// and above ZLM_DPAR_DATA_TOL_CJ_LARGE a warning (57); both thresholds are
// strict. The list and slice puts store nothing unless every entry passed.
#include <cmath>
#include <limits>

#include "zolma/messages/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadat_hooks.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmatask.h"

namespace {

// Written as one comparison so that NaN fails as well: a comparison with NaN is false, and both
// infinities exceed the largest double. A caller that wants a separate report for NaN has to test
// for it first.
bool isfinitevalue(double v) { return std::fabs(v) <= std::numeric_limits<double>::max(); }

// Checks the half-open range [first, last) against the variables. A range with first >= last
// passes as long as first is not negative and last is not above numvar, so callers must cope with
// an empty or reversed range themselves; their loops simply run no times.
int32_t checkfirstlast(zlmtaskt *task, int32_t first, int32_t last)
{
  if (first < 0) return resreport_err_first(__FILE__, __LINE__, task, first);
  if (last > task->numvar) return resreport_err_last(__FILE__, __LINE__, task, last);
  return ZLM_RES_OK;
}

}  // namespace

// ---- Coefficients -----------------------------------------------------------------------

int32_t zolmadat_checkcj(zlmtaskt *task, int32_t j, double cj)
{
  // The index comes first because each report below looks up the name of variable j. The tests
  // then run from the most specific to the widest: NaN before the finite test, which would also
  // catch it, and the huge threshold before the large one, so that a value above both is reported
  // as huge.
  if (const int32_t r = zolmadat_checkvaridx(task, "j", j)) return r;
  const char *f = __FILE__;
  const int l = __LINE__;
  if (std::isnan(cj)) return resreport_err_nan_in_c(f, l, task, zolmanam_getvarname(task, j), j);
  if (!isfinitevalue(cj)) return resreport_err_invalid_cj(f, l, task, zolmanam_getvarname(task, j), j);
  if (std::fabs(cj) > zolmatask_getdou(task, ZLM_DPAR_DATA_TOL_C_HUGE))
    return resreport_err_huge_c(f, l, task, cj, zolmanam_getvarname(task, j), j);
  if (std::fabs(cj) > zolmatask_getdou(task, ZLM_DPAR_DATA_TOL_CJ_LARGE))
    return resreport_wrn_large_cj(f, l, task, cj, zolmanam_getvarname(task, j), j);
  return ZLM_RES_OK;
}

// Stores without any check, so j must be in range and cj must have passed zolmadat_checkcj. Cached
// objective values are not touched here either; the callers follow up with
// zolmasol_invalidateobjective.
void zolmadat_setcj(zlmtaskt *task, int32_t j, double cj)
{
  // An equal value is not written again. As 0.0 == -0.0 holds, putting -0.0 over a stored 0.0
  // keeps the stored sign.
  if (!(task->c[j] == cj)) task->c[j] = cj;
}

// Hands out the task's own array, not a copy: the caller must not free it, and later coefficient
// puts show through it.
const double *zolmadat_getc(const zlmtaskt *task) { return task->c; }
double zolmadat_getcfix(const zlmtaskt *task) { return task->cfix; }

// Copies with a shift, so out needs last - first places: first = 2 and last = 5 fill out[0] to
// out[2] from c[2] to c[4]. The range is asserted, not reported, so the callers have to check it
// beforehand.
void zolmadat_getcslice(zlmtaskt *task, int32_t first, int32_t last, double *out)
{
  SYSENV_ASSERT(task->sys, first >= 0 && last <= task->numvar);
  for (int32_t j = first; j < last; ++j) out[j - first] = task->c[j];
}

ZLMrescodee ZLM_putcj(ZLMtask_t task, ZLMint32t j, ZLMrealt cj)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkcj(task, j, cj)) return r;
  zolmadat_setcj(task, j, cj);
  zolmasol_invalidateobjective(task);
  return ZLM_RES_OK;
}

// Works in two passes over the list: the first checks every pair, the second stores. Merging them
// would leave earlier entries changed when a later one is refused. An index that occurs twice ends
// with the value of its last occurrence.
ZLMrescodee ZLM_putclist(ZLMtask_t task, ZLMint32t num, const ZLMint32t *subj, const ZLMrealt *val)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, num, {{subj, "subj"}, {val, "val"}})) return r;
  for (int32_t t = 0; t < num; ++t)
    if (const int32_t r = zolmadat_checkcj(task, subj[t], val[t])) return r;
  for (int32_t t = 0; t < num; ++t) zolmadat_setcj(task, subj[t], val[t]);
  zolmasol_invalidateobjective(task);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putcslice(ZLMtask_t task, ZLMint32t first, ZLMint32t last, const ZLMrealt *slice)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int32_t r = checkfirstlast(task, first, last);
  // The length is formed in 64 bits because last has no lower limit at this point; a very negative
  // last minus a large first would overflow int32.
  if (r == ZLM_RES_OK) r = zolmaframe_checkarrays(task, int64_t{last} - first, {{slice, "slice"}});
  for (int32_t j = first; r == ZLM_RES_OK && j < last; ++j)
    r = zolmadat_checkcj(task, j, slice[j - first]);
  // Storing starts after the checking loop has run to its end with r still ZLM_RES_OK, which keeps
  // a refused slice from being stored in part.
  if (r == ZLM_RES_OK)
    for (int32_t j = first; j < last; ++j) zolmadat_setcj(task, j, slice[j - first]);
  zolmasol_invalidateobjective(task);
  return r;
}

ZLMrescodee ZLM_getcj(ZLMtask_t task, ZLMint32t j, ZLMrealt *cj)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkvaridx(task, "j", j)) return r;
  if (cj) *cj = task->c[j];
  return ZLM_RES_OK;
}

// Checks and copies entry by entry, so when an index is refused the values before it are already
// in c. With a null c the call still checks every index.
ZLMrescodee ZLM_getclist(ZLMtask_t task, ZLMint32t num, const ZLMint32t *subj, ZLMrealt *c)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, num, {{subj, "subj"}})) return r;
  for (int32_t t = 0; t < num; ++t) {
    if (const int32_t r = zolmadat_checkvaridx(task, "j", subj[t])) return r;
    if (c) c[t] = task->c[subj[t]];
  }
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getcslice(ZLMtask_t task, ZLMint32t first, ZLMint32t last, ZLMrealt *c)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkfirstlast(task, first, last)) return r;
  // A reversed range is let through by checkfirstlast; this guard makes it, like an empty one, a
  // successful call that writes nothing.
  if (c && first < last) zolmadat_getcslice(task, first, last, c);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getc(ZLMtask_t task, ZLMrealt *c)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (c) zolmadat_getcslice(task, 0, task->numvar, c);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putcfix(ZLMtask_t task, ZLMrealt cfix)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // NaN and both infinities fail the same test and get the same error, unlike the coefficients,
  // where NaN has its own.
  if (!isfinitevalue(cfix)) return resreport_err_invalid_cfix(__FILE__, __LINE__, task);
  task->cfix = cfix;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getcfix(ZLMtask_t task, ZLMrealt *cfix)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (cfix) *cfix = task->cfix;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putobjsense(ZLMtask_t task, ZLMint32t sense)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // The cast to unsigned folds two tests into one: a negative sense such as -1 becomes 4294967295
  // and is refused together with 2 and above.
  if (static_cast<uint32_t>(sense) > 1)
    return resreport_err_invalid_objective_sense(__FILE__, __LINE__, task, sense);
  // The comparison has to come before the assignment below, or a change could no longer be seen.
  // Putting the sense that is already set keeps the solution status.
  if (sense != task->objsense) zolmasol_resetstatus(task);
  task->objsense = sense;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getobjsense(ZLMtask_t task, ZLMint32t *sense)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (sense) *sense = task->objsense;
  return ZLM_RES_OK;
}

// ---- Variable types -----------------------------------------------------------------------

int32_t zolmadat_getvartype(const zlmtaskt *task, int32_t j)
{
  // A task without a type array counts as having continuous variables throughout.
  return task->vartype ? task->vartype[j] : ZLM_VAR_TYPE_CONT;
}

ZLMrescodee ZLM_putvartype(ZLMtask_t task, ZLMint32t j, ZLMint32t vartype)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkvaridx(task, "j", j)) return r;
  if (static_cast<uint32_t>(vartype) > 1)
    return resreport_err_inv_var_type(__FILE__, __LINE__, task, vartype,
                                      zolmanam_getvarname(task, j), j, "vartype");
  // Keeps numintvar equal to the number of integer entries by taking out the old type and adding
  // the new one. Integer to integer gives -1 + 1 = 0, continuous to integer gives +1. The old type
  // must be read before it is overwritten below.
  if (task->vartype[j] == ZLM_VAR_TYPE_INT) --task->numintvar;
  if (vartype == ZLM_VAR_TYPE_INT) ++task->numintvar;
  task->vartype[j] = vartype;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putvartypelist(ZLMtask_t task, ZLMint32t num, const ZLMint32t *subj,
                               const ZLMint32t *vartype)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, num, {{subj, "subj"}, {vartype, "vartype"}}))
    return r;
  // Each entry is checked and stored in turn by ZLM_putvartype, so entries before a refused one
  // keep their new type. A repeated index ends with its last type and is still counted once in
  // numintvar.
  for (int32_t t = 0; t < num; ++t)
    if (const int32_t r = ZLM_putvartype(task, subj[t], vartype[t])) return r;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getvartype(ZLMtask_t task, ZLMint32t j, ZLMint32t *vartype)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkvaridx(task, "j", j)) return r;
  if (vartype) *vartype = zolmadat_getvartype(task, j);
  return ZLM_RES_OK;
}

// Entries are read from the last to the first; a negative count reads none.
ZLMrescodee ZLM_getvartypelist(ZLMtask_t task, ZLMint32t num, const ZLMint32t *subj,
                               ZLMint32t *vartype)
{
  // A zero count succeeds before the task is even checked, so it gives no information on whether
  // the task is valid.
  if (num == 0) return ZLM_RES_OK;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (num < 0) return resreport_err_arg_is_too_small(__FILE__, __LINE__, task, num, "num");
  if (const int32_t r = zolmaframe_checkarrays(task, num, {{subj, "subj"}})) return r;
  // Because the walk goes downwards, a refused index at t leaves the outputs above t already
  // written and those below it untouched.
  for (int32_t t = num - 1; t >= 0; --t) {
    if (const int32_t r = zolmadat_checkvaridx(task, "subj", subj[t])) return r;
    if (vartype) vartype[t] = zolmadat_getvartype(task, subj[t]);
  }
  return ZLM_RES_OK;
}

// ---- Problem type and commit ---------------------------------------------------------------

ZLMrescodee ZLM_getprobtype(ZLMtask_t task, ZLMint32t *probtype)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const bool qobj = zolmadat_getnumqobjnz(task) != 0;
  const bool qcon = zolmadat_hasqcon(task);
  const bool conic = zolmadat_hasconic(task);
  int32_t type = ZLM_PROBTYPE_LO;
  // Quadratic terms decide first. Without them the type is conic or linear; with them any conic
  // part makes the problem mixed. Otherwise quadratic constraints outrank a quadratic objective,
  // so a problem with both is QCQO, and QO means that the objective alone is quadratic.
  if (!qobj && !qcon)
    type = conic ? ZLM_PROBTYPE_CONIC : ZLM_PROBTYPE_LO;
  else if (conic)
    type = ZLM_PROBTYPE_MIXED;
  else
    type = qcon ? ZLM_PROBTYPE_QCQO : ZLM_PROBTYPE_QO;
  if (probtype) *probtype = type;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_commitchanges(ZLMtask_t task)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaa_commit(task);
}

// ---- A whole linear problem -------------------------------------------------------------------

namespace {

// Column pointers, rows in range and no row twice in a column; the total
// number of entries in *total. marks: numcon zeros, zero again on return.
template <class P>
int32_t checkcolumns(zlmtaskt *task, int32_t numcon, int32_t numvar, const P *aptrb,
                     const P *aptre, const int32_t *asub, int32_t *marks, int64_t *total)
{
  *total = 0;
  for (int32_t j = 0; j < numvar; ++j) {
    // Equal pointers are an empty column and pass.
    if (aptre[j] < aptrb[j]) return resreport_err_inv_aptre(__FILE__, __LINE__, task, j);
    if (const int32_t r = zolmaframe_checkarrays(task, aptre[j] - aptrb[j], {{asub, "asub"}}))
      return r;
    int32_t r = ZLM_RES_OK;
    P p = aptrb[j];
    for (; p < aptre[j]; ++p) {
      const int32_t i = asub[p];
      if (i < 0) r = resreport_err_index_is_too_small(__FILE__, __LINE__, task, i, "sub");
      else if (i >= numcon) r = resreport_err_index_is_too_large(__FILE__, __LINE__, task, i, "sub");
      else if (marks[i]) r = resreport_err_mul_a_element(__FILE__, __LINE__, task, i, j);
      if (r != ZLM_RES_OK) break;
      marks[i] = 1;
    }
    // Clears the marks of the entries visited, which costs as much as the column is long rather
    // than numcon steps per column. It also runs after an error: with rows 3, 5, 3 the loop stops
    // at the third entry, and rows 3 and 5 are cleared through the first two. The refused entry at
    // p set no mark and is not looked up.
    for (P q = aptrb[j]; q < p; ++q) marks[asub[q]] = 0;
    if (r != ZLM_RES_OK) return r;
    *total += static_cast<int64_t>(aptre[j] - aptrb[j]);
  }
  return ZLM_RES_OK;
}

// Shared body of the two public input calls, with P as the type of the column pointers. Array and
// column structure checks come first, while the task's problem data is still untouched. After that
// come sizes, constraints and variables, objective, bounds and matrix columns; a failure there
// stops the remaining steps but does not undo the earlier ones.
template <class P>
int32_t inputdata(zlmtaskt *task, int32_t maxnumcon, int32_t maxnumvar, int32_t numcon,
                  int32_t numvar, const double *c, double cfix, const P *aptrb, const P *aptre,
                  const int32_t *asub, const double *aval, const int32_t *bkc, const double *blc,
                  const double *buc, const int32_t *bkx, const double *blx, const double *bux)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r =
          zolmaframe_checkarrays(task, numcon, {{bkc, "bkc"}, {blc, "blc"}, {buc, "buc"}}))
    return r;
  if (const int32_t r =
          zolmaframe_checkarrays(task, numvar, {{bkx, "bkx"}, {blx, "blx"}, {bux, "bux"}}))
    return r;
  // Without constraints there can be no matrix entries, so the column arrays are neither checked
  // nor read and may be absent. The same condition guards checkcolumns and the column puts below.
  if (numcon > 0)
    if (const int32_t r =
            zolmaframe_checkarrays(task, numvar, {{aptrb, "aptrb"}, {aptre, "aptre"}}))
      return r;
  int32_t r = ZLM_RES_OK;
  auto *marks = ZOLMABUF_ALLOC2(task, numcon > 0 ? numcon : 0, int32_t, &r);
  if (r != ZLM_RES_OK) return r;
  int64_t total = 0;
  if (numvar > 0 && numcon > 0)
    r = checkcolumns(task, numcon, numvar, aptrb, aptre, asub, marks, &total);
  // Freed before r is examined, so a refused column does not leak the marks.
  ZOLMABUF_FREE2(task, marks);
  // The number of values is known only once the columns have been summed up, so aval is checked
  // here and not with the other arrays.
  if (!r) r = zolmaframe_checkarrays(task, total, {{aval, "aval"}});
  if (r != ZLM_RES_OK) return r;

  if (!r) r = ZLM_resizetask(task, maxnumcon, maxnumvar, 0, total, 0);
  if (!r) r = ZLM_appendcons(task, numcon);
  if (!r) r = ZLM_appendvars(task, numvar);
  if (!r) r = ZLM_putcfix(task, cfix);
  for (int32_t j = 0; !r && j < numvar; ++j) {
    // A null c stands for an objective of zeros.
    const double cj = c ? c[j] : 0.0;
    r = zolmadat_checkcj(task, j, cj);
    if (!r) {
      zolmadat_setcj(task, j, cj);
      zolmasol_invalidateobjective(task);
    }
  }
  // Each bound goes through the list put as a list of length one, with &i as the index list and
  // pointers to the i-th entries as the values.
  for (int32_t i = 0; !r && i < numcon; ++i)
    r = ZLM_putconboundlist(task, 1, &i, bkc + i, blc + i, buc + i);
  for (int32_t j = 0; !r && j < numvar; ++j)
    r = ZLM_putvarboundlist(task, 1, &j, bkx + j, blx + j, bux + j);
  // Columns go in last because they refer to both rows and variables. The narrowing of the length
  // to int32 loses nothing: checkcolumns refused repeated rows, so a column has at most numcon
  // entries.
  if (numcon > 0)
    for (int32_t j = 0; !r && j < numvar; ++j)
      r = zolmaa_putcol(task, j, static_cast<int32_t>(aptre[j] - aptrb[j]), asub + aptrb[j],
                        aval + aptrb[j]);
  return r;
}

}  // namespace

ZLMrescodee ZLM_inputdata(ZLMtask_t task, ZLMint32t maxnumcon, ZLMint32t maxnumvar,
                          ZLMint32t numcon, ZLMint32t numvar, const ZLMrealt *c, ZLMrealt cfix,
                          const ZLMint32t *aptrb, const ZLMint32t *aptre, const ZLMint32t *asub,
                          const ZLMrealt *aval, const ZLMint32t *bkc, const ZLMrealt *blc,
                          const ZLMrealt *buc, const ZLMint32t *bkx, const ZLMrealt *blx,
                          const ZLMrealt *bux)
{
  return inputdata(task, maxnumcon, maxnumvar, numcon, numvar, c, cfix, aptrb, aptre, asub, aval,
                   bkc, blc, buc, bkx, blx, bux);
}

// Differs from ZLM_inputdata in the width of the column pointers, which lets the matrix hold more
// entries than an int32 can count.
ZLMrescodee ZLM_inputdata64(ZLMtask_t task, ZLMint32t maxnumcon, ZLMint32t maxnumvar,
                            ZLMint32t numcon, ZLMint32t numvar, const ZLMrealt *c, ZLMrealt cfix,
                            const ZLMint64t *aptrb, const ZLMint64t *aptre, const ZLMint32t *asub,
                            const ZLMrealt *aval, const ZLMint32t *bkc, const ZLMrealt *blc,
                            const ZLMrealt *buc, const ZLMint32t *bkx, const ZLMrealt *blx,
                            const ZLMrealt *bux)
{
  return inputdata(task, maxnumcon, maxnumvar, numcon, numvar, c, cfix, aptrb, aptre, asub, aval,
                   bkc, blc, buc, bkx, blx, bux);
}
