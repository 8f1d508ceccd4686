// Reading and writing the values of a task's solutions: slices, whole
// vectors and single entries of the primal and dual values and status keys,
// the statuses, reduced costs and the packed semidefinite values.
//
// Puts allocate an undefined solution on demand and set its solution status
// to unknown (all but ZLM_putsolutionyi); no put changes the problem status.
// Gets never allocate or change a solution. A solution type outside 0-2 is
// refused by every function with ZLM_RES_ERR_INVALID_WHICHSOL before it is
// used. The first failing check is reported and returned; nothing is
// changed then, except that the single-entry puts allocate before their
// index check.
#include <algorithm>

#include "zolma/messages/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// The vectors reachable by slices, and what each needs of its type.
enum class vec { skc, skx, xc, xx, y, slc, suc, slx, sux, snx };

// Splits the vectors into those with one entry per constraint and the rest, which have one per
// variable. Both the length in countof and the range check in getslice hang on this answer, so a
// new constraint vector must be listed here or it would be measured against numvar.
bool isconvec(vec v)
{
  return v == vec::skc || v == vec::xc || v == vec::y || v == vec::slc || v == vec::suc;
}
// Relies on the order of the enumerators: y and whatever follows it count as dual, snx included. A
// new primal vector has to be inserted before y, or it would be refused for the integer solution.
bool isdual(vec v) { return v >= vec::y; }

// Reads the task without testing it, so a caller must have checked it or, as putwhole does, guard
// against null itself.
int32_t countof(const zlmtaskt *task, vec v) { return isconvec(v) ? task->numcon : task->numvar; }

// The caller's array of n entries of vector v must be given.
int32_t checkvalues(zlmtaskt *task, vec v, int64_t n, const void *values)
{
  // Indexed by the enumerator's value, so the names must keep the order of vec; otherwise a
  // missing array is reported under the wrong argument name.
  static const char *const names[] = {"skc", "skx", "xc",  "xx",  "y",
                                      "slc", "suc", "slx", "sux", "snx"};
  return zolmaframe_checkarrays(task, n, {{values, names[static_cast<int>(v)]}});
}

// Looks up the array at the time of the call. A put must therefore call this after zolmasol_alloc,
// since an undefined solution gets its arrays only there. The status keys have no case of their
// own and would end in the default, so they must go through keys instead.
double *doubles(zlmtaskt *task, int32_t s, vec v)
{
  zolmasol_solution &x = task->sol[s];
  switch (v) {
  case vec::xc: return x.xc;
  case vec::xx: return x.xx;
  case vec::y: return x.y;
  case vec::slc: return x.slc;
  case vec::suc: return x.suc;
  case vec::slx: return x.slx;
  case vec::sux: return x.sux;
  default: return x.snx;
  }
}

// Anything other than skc yields skx, so only the two key vectors may be passed.
int32_t *keys(zlmtaskt *task, int32_t s, vec v)
{
  return v == vec::skc ? task->sol[s].skc : task->sol[s].skx;
}

// The refusals of a vector by solution type: no duals for the integer
// solution, no snx for the basic one.
int32_t refusetype(zlmtaskt *task, int32_t s, vec v)
{
  // Because snx counts as dual, this test also refuses it for the integer solution. Together with
  // the next test that leaves the interior solution as the only one with snx.
  if (isdual(v) && s == ZLM_SOL_ITG)
    return resreport_err_no_dual_for_itg_sol(__FILE__, __LINE__, task);
  if (v == vec::snx && s == ZLM_SOL_BAS)
    return resreport_err_no_snx_for_bas_sol(__FILE__, __LINE__, task);
  return ZLM_RES_OK;
}

// Needs a solution type that has already been checked, which is why callers run
// zolmasys_checksoltype first.
int32_t checkdefined(zlmtaskt *task, int32_t s)
{
  if (zolmasol_isdefined(task, s)) return ZLM_RES_OK;
  return resreport_err_undef_solution(__FILE__, __LINE__, task, s);
}

// The first status key outside 0-6 (as unsigned) of n, reported with its
// position in the caller's array.
int32_t checkkeys(zlmtaskt *task, vec v, int32_t n, const int32_t *values)
{
  // The cast lets one comparison cover both ends: -1 becomes 4294967295 and fails like 7 does. The
  // reported k counts from the start of the caller's array, not of the vector: in a put with first
  // = 5, a bad key at values[2] is reported as 2 although it belongs to entry 7.
  for (int32_t k = 0; k < n; ++k)
    if (static_cast<uint32_t>(values[k]) > ZLM_SK_INF)
      return v == vec::skc ? resreport_err_inv_skc(__FILE__, __LINE__, task, k)
                           : resreport_err_inv_skx(__FILE__, __LINE__, task, k);
  return ZLM_RES_OK;
}

// Shared body of the slice and whole puts for the half-open range [first, last). T is the 32-bit
// key type or the real type, and its size selects between keys and doubles. The checks that can
// refuse the arguments come before the allocation, so a refused call leaves an undefined solution
// undefined.
template <class T>
int32_t putslice(zlmtaskt *task, int32_t s, vec v, int32_t first, int32_t last, const T *values)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, s)) return r;
  if (first < 0) return resreport_err_first(__FILE__, __LINE__, task, first);
  if (last > countof(task, v)) return resreport_err_last(__FILE__, __LINE__, task, last);
  // Placed before the return for an empty range, so putting even an empty slice of y to the
  // integer solution is an error.
  if (const int32_t r = refusetype(task, s, v)) return r;
  if (first >= last) return ZLM_RES_OK;
  if (const int32_t r = checkvalues(task, v, last - first, values)) return r;
  // Must be if constexpr: checkkeys takes 32-bit keys and would not compile for an array of reals.
  // The whole array is examined before anything is copied, so a bad key in the middle cannot leave
  // half a slice written.
  if constexpr (sizeof(T) == sizeof(int32_t))
    if (const int32_t r = checkkeys(task, v, last - first, values)) return r;
  if (const int32_t r = zolmasol_alloc(task, s)) return r;
  // The stored status described the old values and no longer holds once part of them is replaced.
  task->sol[s].solsta = ZLM_SOL_STA_UNKNOWN;
  if constexpr (sizeof(T) == sizeof(int32_t))
    std::copy(values, values + (last - first), keys(task, s, v) + first);
  else
    std::copy(values, values + (last - first), doubles(task, s, v) + first);
  return ZLM_RES_OK;
}

// A whole put is the slice [0, count). For a null task the count is taken as 0 merely to avoid
// reading through it; putslice then reports the null task itself. With no constraints or variables
// the range is empty and values is not examined.
template <class T>
int32_t putwhole(zlmtaskt *task, int32_t s, vec v, const T *values)
{
  return putslice(task, s, v, 0, task ? countof(task, v) : 0, values);
}

// Shared body of the slice gets. The caller's array starts at the slice, not at the vector: with
// first = 4 and last = 6, entries 4 and 5 land in values[0] and values[1].
template <class T>
int32_t getslice(zlmtaskt *task, int32_t s, vec v, int32_t first, int32_t last, T *values)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // The range check also covers the solution type and whether the solution is defined, and it
  // comes before refusetype. Asking for y of an undefined integer solution is thus reported as
  // undefined, not as lacking duals.
  const int32_t checked = isconvec(v) ? zolmasol_checkconslice(task, s, first, last)
                                      : zolmasol_checkvarslice(task, s, first, last);
  if (checked) return checked;
  if (const int32_t r = refusetype(task, s, v)) return r;
  // Leaves values untouched and unchecked, so an empty slice needs no array.
  if (first >= last) return ZLM_RES_OK;
  if (const int32_t r = checkvalues(task, v, last - first, values)) return r;
  if constexpr (sizeof(T) == sizeof(int32_t))
    std::copy_n(keys(task, s, v) + first, last - first, values);
  else
    std::copy_n(doubles(task, s, v) + first, last - first, values);
  return ZLM_RES_OK;
}

// Applies the checks in the same order as getslice but has no range to test. The caller's array
// needs room for numcon or numvar entries, depending on the vector, as no length is passed in.
template <class T>
int32_t getwhole(zlmtaskt *task, int32_t s, vec v, T *values)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, s)) return r;
  if (const int32_t r = checkdefined(task, s)) return r;
  if (const int32_t r = refusetype(task, s, v)) return r;
  const int32_t n = countof(task, v);
  // With nothing to copy, the call succeeds before the array is examined, but only after the type
  // and definedness checks have passed.
  if (n <= 0) return ZLM_RES_OK;
  if (const int32_t r = checkvalues(task, v, n, values)) return r;
  if constexpr (sizeof(T) == sizeof(int32_t))
    std::copy_n(keys(task, s, v), n, values);
  else
    std::copy_n(doubles(task, s, v), n, values);
  return ZLM_RES_OK;
}

// The checks of a slice get: type, defined, first, last.
int32_t checkslice(zlmtaskt *task, int32_t s, int32_t first, int32_t last, int32_t count)
{
  // The type comes first because the next check uses it to find the solution.
  if (const int32_t r = zolmasys_checksoltype(task, s)) return r;
  if (const int32_t r = checkdefined(task, s)) return r;
  // Each end is tested against one limit only, so first > last is not an error: 7 and 3 with a
  // count of 10 pass here, and getslice then treats the range as empty.
  if (first < 0) return resreport_err_first(__FILE__, __LINE__, task, first);
  if (last > count) return resreport_err_last(__FILE__, __LINE__, task, last);
  return ZLM_RES_OK;
}

}  // namespace

// Reads numcon at once, so the task must already have been checked, as getslice does before
// calling.
int32_t zolmasol_checkconslice(zlmtaskt *task, int32_t s, int32_t first, int32_t last)
{
  return checkslice(task, s, first, last, task->numcon);
}

// The counterpart for vectors with one entry per variable; it too needs a checked task.
int32_t zolmasol_checkvarslice(zlmtaskt *task, int32_t s, int32_t first, int32_t last)
{
  return checkslice(task, s, first, last, task->numvar);
}

// ---- Slice and whole puts --------------------------------------------------------------------

ZLMrescodee ZLM_putskcslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                            const ZLMint32t *skc)
{
  // The 32-bit element type makes putslice validate the keys, so one outside the allowed range
  // refuses the entire slice.
  return putslice(task, whichsol, vec::skc, first, last, skc);
}

ZLMrescodee ZLM_putskc(ZLMtask_t task, ZLMint32t whichsol, const ZLMint32t *skc)
{
  return putwhole(task, whichsol, vec::skc, skc);
}

ZLMrescodee ZLM_putskxslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                            const ZLMint32t *skx)
{
  return putslice(task, whichsol, vec::skx, first, last, skx);
}

ZLMrescodee ZLM_putskx(ZLMtask_t task, ZLMint32t whichsol, const ZLMint32t *skx)
{
  return putwhole(task, whichsol, vec::skx, skx);
}

ZLMrescodee ZLM_putxcslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                           const ZLMrealt *xc)
{
  // Reals are stored as given: putslice tests only keys for their value, so a NaN or an infinity
  // reaches the solution unchanged.
  return putslice(task, whichsol, vec::xc, first, last, xc);
}

ZLMrescodee ZLM_putxc(ZLMtask_t task, ZLMint32t whichsol, const ZLMrealt *xc)
{
  return putwhole(task, whichsol, vec::xc, xc);
}

ZLMrescodee ZLM_putxxslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                           const ZLMrealt *xx)
{
  return putslice(task, whichsol, vec::xx, first, last, xx);
}

ZLMrescodee ZLM_putxx(ZLMtask_t task, ZLMint32t whichsol, const ZLMrealt *xx)
{
  return putwhole(task, whichsol, vec::xx, xx);
}

ZLMrescodee ZLM_putyslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                          const ZLMrealt *y)
{
  // The range runs over the constraints, and the integer solution is refused because y is a dual
  // vector.
  return putslice(task, whichsol, vec::y, first, last, y);
}

ZLMrescodee ZLM_puty(ZLMtask_t task, ZLMint32t whichsol, const ZLMrealt *y)
{
  return putwhole(task, whichsol, vec::y, y);
}

ZLMrescodee ZLM_putslcslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                            const ZLMrealt *slc)
{
  return putslice(task, whichsol, vec::slc, first, last, slc);
}

ZLMrescodee ZLM_putslc(ZLMtask_t task, ZLMint32t whichsol, const ZLMrealt *slc)
{
  return putwhole(task, whichsol, vec::slc, slc);
}

ZLMrescodee ZLM_putsucslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                            const ZLMrealt *suc)
{
  return putslice(task, whichsol, vec::suc, first, last, suc);
}

ZLMrescodee ZLM_putsuc(ZLMtask_t task, ZLMint32t whichsol, const ZLMrealt *suc)
{
  return putwhole(task, whichsol, vec::suc, suc);
}

ZLMrescodee ZLM_putslxslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                            const ZLMrealt *slx)
{
  // Indexed by variable, so last is limited by numvar, whereas the otherwise similar slc and suc
  // are limited by numcon.
  return putslice(task, whichsol, vec::slx, first, last, slx);
}

ZLMrescodee ZLM_putslx(ZLMtask_t task, ZLMint32t whichsol, const ZLMrealt *slx)
{
  return putwhole(task, whichsol, vec::slx, slx);
}

ZLMrescodee ZLM_putsuxslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                            const ZLMrealt *sux)
{
  return putslice(task, whichsol, vec::sux, first, last, sux);
}

ZLMrescodee ZLM_putsux(ZLMtask_t task, ZLMint32t whichsol, const ZLMrealt *sux)
{
  return putwhole(task, whichsol, vec::sux, sux);
}

ZLMrescodee ZLM_putsnxslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                            const ZLMrealt *snx)
{
  // Succeeds for the interior solution only; the integer one is refused for having no duals, the
  // basic one for having no snx.
  return putslice(task, whichsol, vec::snx, first, last, snx);
}

ZLMrescodee ZLM_putsnx(ZLMtask_t task, ZLMint32t whichsol, const ZLMrealt *snx)
{
  return putwhole(task, whichsol, vec::snx, snx);
}

// ---- Slice and whole gets --------------------------------------------------------------------

ZLMrescodee ZLM_getskcslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                            ZLMint32t *skc)
{
  return getslice(task, whichsol, vec::skc, first, last, skc);
}

ZLMrescodee ZLM_getskc(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t *skc)
{
  return getwhole(task, whichsol, vec::skc, skc);
}

ZLMrescodee ZLM_getskxslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                            ZLMint32t *skx)
{
  return getslice(task, whichsol, vec::skx, first, last, skx);
}

ZLMrescodee ZLM_getskx(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t *skx)
{
  return getwhole(task, whichsol, vec::skx, skx);
}

ZLMrescodee ZLM_getxcslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                           ZLMrealt *xc)
{
  return getslice(task, whichsol, vec::xc, first, last, xc);
}

ZLMrescodee ZLM_getxc(ZLMtask_t task, ZLMint32t whichsol, ZLMrealt *xc)
{
  return getwhole(task, whichsol, vec::xc, xc);
}

ZLMrescodee ZLM_getxxslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                           ZLMrealt *xx)
{
  return getslice(task, whichsol, vec::xx, first, last, xx);
}

ZLMrescodee ZLM_getxx(ZLMtask_t task, ZLMint32t whichsol, ZLMrealt *xx)
{
  return getwhole(task, whichsol, vec::xx, xx);
}

ZLMrescodee ZLM_getyslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                          ZLMrealt *y)
{
  return getslice(task, whichsol, vec::y, first, last, y);
}

ZLMrescodee ZLM_gety(ZLMtask_t task, ZLMint32t whichsol, ZLMrealt *y)
{
  return getwhole(task, whichsol, vec::y, y);
}

ZLMrescodee ZLM_getslcslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                            ZLMrealt *slc)
{
  return getslice(task, whichsol, vec::slc, first, last, slc);
}

ZLMrescodee ZLM_getslc(ZLMtask_t task, ZLMint32t whichsol, ZLMrealt *slc)
{
  return getwhole(task, whichsol, vec::slc, slc);
}

ZLMrescodee ZLM_getsucslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                            ZLMrealt *suc)
{
  return getslice(task, whichsol, vec::suc, first, last, suc);
}

ZLMrescodee ZLM_getsuc(ZLMtask_t task, ZLMint32t whichsol, ZLMrealt *suc)
{
  return getwhole(task, whichsol, vec::suc, suc);
}

ZLMrescodee ZLM_getslxslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                            ZLMrealt *slx)
{
  return getslice(task, whichsol, vec::slx, first, last, slx);
}

ZLMrescodee ZLM_getslx(ZLMtask_t task, ZLMint32t whichsol, ZLMrealt *slx)
{
  return getwhole(task, whichsol, vec::slx, slx);
}

ZLMrescodee ZLM_getsuxslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                            ZLMrealt *sux)
{
  return getslice(task, whichsol, vec::sux, first, last, sux);
}

ZLMrescodee ZLM_getsux(ZLMtask_t task, ZLMint32t whichsol, ZLMrealt *sux)
{
  return getwhole(task, whichsol, vec::sux, sux);
}

ZLMrescodee ZLM_getsnxslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first, ZLMint32t last,
                            ZLMrealt *values)
{
  return getslice(task, whichsol, vec::snx, first, last, values);
}

// The slice get over all variables, with the slice get's checks.
ZLMrescodee ZLM_getsnx(ZLMtask_t task, ZLMint32t whichsol, ZLMrealt *values)
{
  // A null task yields an empty range here and is then reported by getslice's own task check.
  return getslice(task, whichsol, vec::snx, 0, task ? task->numvar : 0, values);
}

ZLMrescodee ZLM_getsolutionslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t solitem,
                                 ZLMint32t first, ZLMint32t last, ZLMrealt *values)
{
  // Indexed directly by solitem, so the entries must stay in the numeric order of the item codes
  // and reach up to ZLM_SOL_ITEM_SNX. The status keys cannot be added: the output is real, so
  // getslice would read them through doubles.
  static constexpr vec kItems[] = {vec::xc, vec::xx, vec::y, vec::slc,
                                   vec::suc, vec::slx, vec::sux, vec::snx};
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // The unsigned comparison rejects negative items as well, which guards the table index below. It
  // precedes the solution type check, so when both arguments are wrong the item is the one
  // reported.
  if (static_cast<uint32_t>(solitem) > ZLM_SOL_ITEM_SNX)
    return resreport_report(task, ZLM_RES_ERR_SOLITEM, "An invalid solution item is specified.\n");
  return getslice(task, whichsol, kItems[solitem], first, last, values);
}

// Copies the status keys of the cones, numcone of them. No slice or put counterpart goes through
// vec, as neither isconvec nor countof knows a length per cone.
ZLMrescodee ZLM_getskn(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t *skn)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  // Borrows the rule for snx, since cone keys too are given out for the interior solution only.
  // The integer solution is therefore refused with the message about missing duals. Unlike in the
  // vector gets, this refusal comes before the check that the solution is defined.
  if (const int32_t r = refusetype(task, whichsol, vec::snx)) return r;
  if (const int32_t r = checkdefined(task, whichsol)) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, task->numcone, {{skn, "skn"}})) return r;
  if (task->numcone > 0) std::copy_n(task->sol[whichsol].skn, task->numcone, skn);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getprosta(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t *problemsta)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  if (const int32_t r = checkdefined(task, whichsol)) return r;
  // A null output pointer is accepted, which lets a caller use the function just to test whether
  // the solution is defined.
  if (problemsta) *problemsta = task->sol[whichsol].prosta;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getsolsta(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t *solutionsta)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  if (const int32_t r = checkdefined(task, whichsol)) return r;
  // Gives ZLM_SOL_STA_UNKNOWN after a put has stored values, until something sets the status anew.
  // A null pointer is tolerated as in ZLM_getprosta.
  if (solutionsta) *solutionsta = task->sol[whichsol].solsta;
  return ZLM_RES_OK;
}

// Computes the reduced costs from the stored bound duals instead of reading a stored vector, so a
// put to slx or sux changes the result at once.
ZLMrescodee ZLM_getreducedcosts(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first,
                                ZLMint32t last, ZLMrealt *redcosts)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  // Tested before definedness, so an undefined integer solution is reported as having no duals,
  // the reverse of what ZLM_getslx does.
  if (whichsol == ZLM_SOL_ITG) return resreport_err_no_dual_for_itg_sol(__FILE__, __LINE__, task);
  if (const int32_t r = checkdefined(task, whichsol)) return r;
  if (first < 0) return resreport_err_first(__FILE__, __LINE__, task, first);
  if (last > task->numvar) return resreport_err_last(__FILE__, __LINE__, task, last);
  // There is no early return for an empty range, so the length may be zero or negative here.
  // Widening before the subtraction matters: last = -2147483648 with first = 1 would overflow 32
  // bits.
  if (const int32_t r =
          zolmaframe_checkarrays(task, int64_t{last} - first, {{redcosts, "redcosts"}}))
    return r;
  const zolmasol_solution &v = task->sol[whichsol];
  // The result for variable j is slx minus sux, written from index 0 of the output: slx = 3 and
  // sux = 0.5 give 2.5. The loop does nothing when first >= last.
  for (int32_t j = first; j < last; ++j) redcosts[j - first] = v.slx[j] - v.sux[j];
  return ZLM_RES_OK;
}

// ---- Single entries ------------------------------------------------------------------------

int32_t zolmasol_setconsol(zlmtaskt *task, int32_t i, int32_t s, int32_t sk, double x, double sl,
                           double su)
{
  // The task must have been checked by the caller, as ZLM_putconsolutioni does.
  if (const int32_t r = zolmasys_checksoltype(task, s)) return r;
  if (const int32_t r = zolmasol_alloc(task, s)) return r;
  if (const int32_t r = zolmadat_checkconidx(task, "i", i)) return r;
  // Taken only after the allocation and the index check, so the arrays behind it exist and i is
  // within them.
  zolmasol_solution &v = task->sol[s];
  v.solsta = ZLM_SOL_STA_UNKNOWN;
  v.skc[i] = sk;
  v.xc[i] = x;
  // For a type without duals sl and su are silently ignored, whereas a put of the whole slc or suc
  // vector is refused.
  if (zolmasol_hasduals(s)) {
    v.slc[i] = sl;
    v.suc[i] = su;
  }
  return ZLM_RES_OK;
}

int32_t zolmasol_setvarsol(zlmtaskt *task, int32_t j, int32_t s, int32_t sk, double x, double sl,
                           double su, double sn)
{
  if (const int32_t r = zolmasys_checksoltype(task, s)) return r;
  if (const int32_t r = zolmasol_alloc(task, s)) return r;
  if (const int32_t r = zolmadat_checkvaridx(task, "j", j)) return r;
  zolmasol_solution &v = task->sol[s];
  v.solsta = ZLM_SOL_STA_UNKNOWN;
  v.skx[j] = sk;
  v.xx[j] = x;
  // Each group of values is stored only if the solution type has it, so one call with all
  // arguments serves the three types and the surplus ones are dropped.
  if (zolmasol_hasduals(s)) {
    v.slx[j] = sl;
    v.sux[j] = su;
  }
  // Tested separately from the duals because the basic solution has slx and sux but no snx.
  if (zolmasol_hasconic(s)) v.snx[j] = sn;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putconsolutioni(ZLMtask_t task, ZLMint32t i, ZLMint32t whichsol, ZLMint32t sk,
                                ZLMrealt x, ZLMrealt sl, ZLMrealt su)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmasol_setconsol(task, i, whichsol, sk, x, sl, su);
}

ZLMrescodee ZLM_putvarsolutionj(ZLMtask_t task, ZLMint32t j, ZLMint32t whichsol, ZLMint32t sk,
                                ZLMrealt x, ZLMrealt sl, ZLMrealt su, ZLMrealt sn)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmasol_setvarsol(task, j, whichsol, sk, x, sl, su, sn);
}

ZLMrescodee ZLM_putsolutionyi(ZLMtask_t task, ZLMint32t i, ZLMint32t whichsol, ZLMrealt y)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // The index is tested before the allocation here, unlike in the two puts above, so a bad i
  // leaves an undefined solution undefined.
  if (const int32_t r = zolmadat_checkconidx(task, "i", i)) return r;
  if (const int32_t r = zolmasys_checksoltype(task, whichsol)) return r;
  if (const int32_t r = zolmasol_alloc(task, whichsol)) return r;
  // For a type without duals the call still succeeds and may have allocated the solution, but y is
  // dropped; ZLM_puty reports an error instead. The solution status stays as it was.
  if (zolmasol_hasduals(whichsol)) task->sol[whichsol].y[i] = y;
  return ZLM_RES_OK;
}

// ---- Packed semidefinite values ----------------------------------------------------------------

int32_t zolmasol_copybarslice(zlmtaskt *task, int32_t first, int32_t last, const double *source,
                              int64_t stored, double *out)
{
  // Copies the packed entries of matrix variables first to last - 1 from an array that holds only
  // its first stored entries, and supplies zeros for the rest.
  if (first < 0) return resreport_err_index_is_too_small(__FILE__, __LINE__, task, first, "first");
  if (last > task->numbarvar)
    return resreport_err_index_is_too_large(__FILE__, __LINE__, task, last, "last");
  if (first >= last) return ZLM_RES_OK;
  const int64_t start = task->barvaroffset[first];
  // Uses the offset and length of the last variable in the slice, so no offset past the final
  // matrix variable is needed when last equals numbarvar.
  const int64_t end = task->barvaroffset[last - 1] + zolmadat_getlenbarvar(task, last - 1);
  // Counts how many of the wanted entries the source holds. With lengths 3 and 6 at offsets 0 and
  // 3 and stored = 3, the slice [0, 2) has start 0 and end 9, so 3 entries are copied and 6
  // zeroed. For [1, 2) the start is 3, nothing is held and all 6 are zeros. The lower clamp
  // matters when stored lies before start, which would otherwise give a negative count.
  const int64_t held = std::clamp<int64_t>(stored - start, 0, end - start);
  // With nothing held the source is not touched, so it may then be null.
  if (held > 0) std::copy_n(source + start, held, out);
  std::fill(out + held, out + (end - start), 0.0);
  return ZLM_RES_OK;
}

namespace {

// Common body of the two packed gets; barx selects the array to read as well as the error and
// argument name to report.
int32_t getbarslice(zlmtaskt *task, bool barx, int32_t whichsol, int32_t first, int32_t last,
                    int64_t slicesize, double *out)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // These two are valid solution types that lack the matrix values, so they get a specific error;
  // other values fall through to the general refusal.
  if (whichsol == ZLM_SOL_BAS || whichsol == ZLM_SOL_ITG)
    return barx ? resreport_err_no_barx_for_solution(__FILE__, __LINE__, task, whichsol)
                : resreport_err_no_bars_for_solution(__FILE__, __LINE__, task, whichsol);
  if (whichsol != ZLM_SOL_ITR) return resreport_err_whichsol(__FILE__, __LINE__, task, whichsol);
  if (first < 0) return resreport_err_first(__FILE__, __LINE__, task, first);
  if (last > task->numbarvar) return resreport_err_last(__FILE__, __LINE__, task, last);
  if (first >= last) return ZLM_RES_OK;
  // Summed in 64 bits because the packed lengths of several matrix variables can together exceed a
  // 32-bit count.
  int64_t total = 0;
  for (int32_t j = first; j < last; ++j) total += zolmadat_getlenbarvar(task, j);
  // slicesize is a capacity, not an exact length: a larger one is accepted and only the first
  // total entries are written. An empty range has already returned, so its slicesize is never
  // judged.
  if (slicesize < total) return resreport_err_slice_size(__FILE__, __LINE__, task, slicesize);
  if (const int32_t r =
          zolmaframe_checkarrays(task, total, {{out, barx ? "barxslice" : "barsslice"}}))
    return r;
  const zolmasol_solution &v = task->sol[ZLM_SOL_ITR];
  // Passing barlen makes entries beyond the stored length come out as zeros. The range tests
  // inside cannot fail here, since first and last were checked above.
  return zolmasol_copybarslice(task, first, last, barx ? v.barx : v.bars, v.barlen, out);
}

}  // namespace

ZLMrescodee ZLM_getbarxslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first,
                             ZLMint32t last, ZLMint64t slicesize, ZLMrealt *barxslice)
{
  return getbarslice(task, true, whichsol, first, last, slicesize, barxslice);
}

ZLMrescodee ZLM_getbarsslice(ZLMtask_t task, ZLMint32t whichsol, ZLMint32t first,
                             ZLMint32t last, ZLMint64t slicesize, ZLMrealt *barsslice)
{
  return getbarslice(task, false, whichsol, first, last, slicesize, barsslice);
}
