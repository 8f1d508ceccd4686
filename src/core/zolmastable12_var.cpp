// Variables, matrix variables and symmetric matrices of the snake-case
// interface.
//
// A variable's type is 0 (integer) or 1 (continuous), the reverse of the
// library's values; the mapping is its own inverse and leaves every other
// value as it is, so that the library refuses it with its own report. A
// bound is given as two values, an infinity meaning an absent side; the
// bound key is derived from them and never taken from the caller. Every
// bound write goes through the library's bound setters, which check the
// values, turn sides at or beyond the bound-infinity tolerance into absent
// ones and mark the task's solutions as outdated; a read reports an absent
// side as an infinity.
//
// Matrix variables and symmetric matrices forward to the library; the slice
// readers check their slices (form A for matrix variables, form B for
// symmetric matrices) and then cannot fail.
#include <limits>

#include "core/zolmastable12.h"
#include "zolma/zolmaframe.h"

namespace {

// Absent sides are found by exact comparison with this value and its negation, so a large finite
// number such as 1e30 still counts as a present side in boundkey.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Used by each setter of types before the library sees a value: 0 becomes ZLM_VAR_TYPE_INT, 1
// becomes ZLM_VAR_TYPE_CONT, and 7 goes through as 7.
int32_t libtype(int32_t type)
{
  if (type == 0) return ZLM_VAR_TYPE_INT;
  if (type == 1) return ZLM_VAR_TYPE_CONT;
  return type;
}

// Relies on libtype undoing itself. If libtype gained a value that does not map back, this
// function would need its own inverse, or a type read back would differ from the type that was
// put.
int32_t layertype(int32_t type)
{
  return libtype(type);
}

// The bound key of (lower, upper): minus infinity below and plus infinity
// above are absent sides; two ordered different values are a range, equal
// values (or a NaN) a fixed bound.
int32_t boundkey(double lower, double upper)
{
  // The lower side is tested first, so (-inf, 5) is ZLM_BK_UP and (-inf, +inf) is ZLM_BK_FR. Past
  // this line the lower side counts as present, which is why the next test needs to look at the
  // upper side alone: (2, +inf) is ZLM_BK_LO.
  if (lower == -kInf) return upper == kInf ? ZLM_BK_FR : ZLM_BK_UP;
  if (upper == kInf) return ZLM_BK_LO;
  // Crossed bounds such as (5, 2) also get the range key, so the library receives them as given
  // and judges them. The two ordered comparisons are not the same as lower != upper: with a NaN
  // both are false and the pair falls through to ZLM_BK_FX, whereas != would be true and make it a
  // range.
  if (lower < upper || lower > upper) return ZLM_BK_RA;
  return ZLM_BK_FX;
}

// The bounds as the layer reports them: absent sides as infinities.
void reported(int32_t key, double *lower, double *upper)
{
  // The key decides, not the stored number: whatever value the library returned for an absent side
  // is overwritten. ZLM_BK_FR passes both tests and gets two infinities, while fixed and range
  // bounds pass neither and stay as read.
  if (key == ZLM_BK_LO || key == ZLM_BK_FR) *upper = kInf;
  if (key == ZLM_BK_UP || key == ZLM_BK_FR) *lower = -kInf;
}

// Reported bounds of the variables [first, first + count), count > 0.
int32_t getbounds(ZLMtask_t task, int32_t first, int32_t count, double *lower, double *upper)
{
  // The count must be positive here, since it sizes the vector through a cast to size_t; callers
  // check their slice and leave early when it is empty.
  zlm12_vector<int32_t> keys(static_cast<size_t>(count));
  // The library takes a half-open range, so (first, count) = (4, 3) becomes 4 to 7 and covers
  // variables 4, 5 and 6. The values land directly in the caller's arrays and are corrected in
  // place below.
  const int32_t r = ZLM_getvarboundslice(task, first, first + count, keys.data(), lower, upper);
  if (r != ZLM_RES_OK) return r;
  for (int32_t k = 0; k < count; ++k) reported(keys[k], &lower[k], &upper[k]);
  return ZLM_RES_OK;
}

// Reported bounds of variable j; a bad j is the library's report.
int32_t getbound(ZLMtask_t task, int32_t j, double *lower, double *upper)
{
  int32_t key = 0;
  // No index check comes first, unlike in ZLM12_get_var_bound: a failing call returns before the
  // key is used, and its code goes up unchanged.
  if (const int32_t r = ZLM_getvarbound(task, j, &key, lower, upper)) return r;
  reported(key, lower, upper);
  return ZLM_RES_OK;
}

// Stores (lower[k], upper[k]) with their keys into the slice.
int32_t putbounds(ZLMtask_t task, int32_t first, int32_t count, const double *lower,
                  const double *upper)
{
  zlm12_vector<int32_t> keys(static_cast<size_t>(count));
  // Keys are worked out per variable, because one slice may mix kinds: (0, 1), (-inf, 3) and (2,
  // 2) give a range, an upper bound and a fixed bound in the same call.
  for (int32_t k = 0; k < count; ++k) keys[k] = boundkey(lower[k], upper[k]);
  return ZLM_putvarboundslice(task, first, first + count, keys.data(), lower, upper);
}

// Replaces one side of the bounds of a slice: the side comes from side(k),
// the other is the variable's present one.
template <class Side>
int32_t putside(zlm12_task *h, int32_t first, int32_t count, bool lowerside, Side side)
{
  // The slice check has to come before the vectors are sized: a negative count cast to size_t
  // would ask for an enormous allocation. An empty slice ends here with success and without
  // touching the task.
  bool empty = false;
  if (const int32_t r =
          zlm12_checkslice(h->task, first, count, zlm12_numvar(h->task), ZLM12_SLICE_A, &empty))
    return r;
  if (empty) return ZLM_RES_OK;
  zlm12_vector<double> lower(static_cast<size_t>(count)), upper(static_cast<size_t>(count));
  // Both sides are read before one is replaced, because the library's setter takes the complete
  // pair and its key. The read turns absent sides into infinities, and boundkey recognises exactly
  // those when the pair is stored again.
  if (const int32_t r = getbounds(h->task, first, count, lower.data(), upper.data())) return r;
  // The key can change with the new side. A variable bounded by (0, 10) that gets the upper value
  // 0 becomes (0, 0), a fixed bound; a free variable that gets the lower value 2 becomes (2,
  // +inf), a lower bound.
  for (int32_t k = 0; k < count; ++k) (lowerside ? lower : upper)[k] = side(k);
  return putbounds(h->task, first, count, lower.data(), upper.data());
}

// The variable types of (first, count) as library types.
int32_t puttypes(ZLMtask_t task, int32_t first, int32_t count, const int32_t *types, bool onevalue)
{
  // A count of zero or less goes to the library with null arrays, so its return code is the answer
  // and no vector is sized from a negative number.
  if (count <= 0) return ZLM_putvartypelist(task, count, nullptr, nullptr);
  if (const int32_t r = zolmaframe_checkarrays(task, count, {{types, "types"}})) return r;
  zlm12_vector<int32_t> vars(static_cast<size_t>(count)), libtypes(static_cast<size_t>(count));
  // The library call used here takes a list of indexes, so the slice is spelled out: first = 5 and
  // count = 3 give 5, 6, 7. Whether these indexes exist is left to that call.
  for (int32_t k = 0; k < count; ++k) {
    vars[k] = first + k;
    // With onevalue set, types points at a single value and types[k] for k > 0 must not be read.
    libtypes[k] = libtype(onevalue ? types[0] : types[k]);
  }
  return ZLM_putvartypelist(task, count, vars.data(), libtypes.data());
}

}  // namespace

// ---- Counts and types -----------------------------------------------------------------------

ZLMint32t ZLM12_reserve_num_var(zlm12_task *h, ZLMint32t count)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_putmaxnumvar(h->task, count); });
}

ZLMint32t ZLM12_get_num_var(zlm12_task *h)
{
  return zlm12_value<int32_t>(h, 0, [&] { return zlm12_numvar(h->task); });
}

ZLMint32t ZLM12_append_vars(zlm12_task *h, ZLMint32t count)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_appendvars(h->task, count); });
}

ZLMint32t ZLM12_put_var_type(zlm12_task *h, ZLMint32t j, ZLMint32t type)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_putvartype(h->task, j, libtype(type)); });
}

ZLMint32t ZLM12_put_var_type_slice(zlm12_task *h, ZLMint32t first, ZLMint32t count,
                                   const ZLMint32t *types)
{
  return zlm12_call(h, [&]() -> int32_t { return puttypes(h->task, first, count, types, false); });
}

ZLMint32t ZLM12_put_var_type_slice_value(zlm12_task *h, ZLMint32t first, ZLMint32t count,
                                         ZLMint32t type)
{
  // The address of the by-value parameter acts as an array of one element; the flag true keeps
  // puttypes from reading past it.
  return zlm12_call(h, [&]() -> int32_t { return puttypes(h->task, first, count, &type, true); });
}

ZLMint32t ZLM12_put_var_type_list(zlm12_task *h, ZLMint32t count, const ZLMint32t *vars,
                                  const ZLMint32t *types)
{
  return zlm12_call(h, [&]() -> int32_t {
    // Handled before the copy below, because the range types to types + count is not valid for a
    // negative count. The library's answer to such a count is returned as it is.
    if (count <= 0) return ZLM_putvartypelist(h->task, count, vars, nullptr);
    if (const int32_t r =
            zolmaframe_checkarrays(h->task, count, {{vars, "vars"}, {types, "types"}}))
      return r;
    // The caller's array is const and holds this interface's values, so the translation is done in
    // a copy. The indexes need no translation and are passed straight on.
    zlm12_vector<int32_t> libtypes(types, types + count);
    for (int32_t &t : libtypes) t = libtype(t);
    return ZLM_putvartypelist(h->task, count, vars, libtypes.data());
  });
}

ZLMint32t ZLM12_get_var_type(zlm12_task *h, ZLMint32t j, ZLMint32t *type)
{
  return zlm12_call(h, [&]() -> int32_t {
    int32_t t = 0;
    const int32_t r = ZLM_getvartype(h->task, j, &t);
    // The output is written on success alone, and a null type is allowed: the call then just tells
    // whether j can be read.
    if (r == ZLM_RES_OK && type) *type = layertype(t);
    return r;
  });
}

ZLMint32t ZLM12_get_var_type_slice(zlm12_task *h, ZLMint32t first, ZLMint32t count,
                                   ZLMint32t *types)
{
  return zlm12_call(h, [&]() -> int32_t {
    // The slice is checked before the array, so an empty slice succeeds whatever types points to.
    bool empty = false;
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, zlm12_numvar(h->task), ZLM12_SLICE_A, &empty))
      return r;
    if (empty) return ZLM_RES_OK;
    if (const int32_t r = zolmaframe_checkarrays(h->task, count, {{types, "types"}})) return r;
    zlm12_vector<int32_t> vars(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) vars[k] = first + k;
    // Until the loop below has run, types holds library values. A failing call returns before the
    // translation, so its contents are of no use to the caller then.
    if (const int32_t r = ZLM_getvartypelist(h->task, count, vars.data(), types)) return r;
    for (int32_t k = 0; k < count; ++k) types[k] = layertype(types[k]);
    return ZLM_RES_OK;
  });
}

// ---- Bounds ---------------------------------------------------------------------------------

ZLMint32t ZLM12_put_var_bound(zlm12_task *h, ZLMint32t j, ZLMrealt lower, ZLMrealt upper)
{
  return zlm12_call(h, [&]() -> int32_t {
    return ZLM_putvarbound(h->task, j, boundkey(lower, upper), lower, upper);
  });
}

// The kept side is the present one as the layer reports it (an absent side
// as an infinity, which keeps it absent).
ZLMint32t ZLM12_put_var_low_bound(zlm12_task *h, ZLMint32t j, ZLMrealt lower)
{
  return zlm12_call(h, [&]() -> int32_t {
    double l = 0.0, u = 0.0;
    // Reading first also rejects a bad j before anything is stored. The value in l is not used; it
    // is fetched because the library returns bounds as a pair. With a present upper side of 10, a
    // new lower value of 3 gives a range and a new lower value of 10 a fixed bound.
    if (const int32_t r = getbound(h->task, j, &l, &u)) return r;
    return ZLM_putvarbound(h->task, j, boundkey(lower, u), lower, u);
  });
}

ZLMint32t ZLM12_put_var_upr_bound(zlm12_task *h, ZLMint32t j, ZLMrealt upper)
{
  return zlm12_call(h, [&]() -> int32_t {
    double l = 0.0, u = 0.0;
    // Mirror of the lower-side setter: l is kept and u dropped. If the lower side is absent, l is
    // -inf, so an upper value of 4 gives ZLM_BK_UP and an upper value of +inf gives ZLM_BK_FR.
    if (const int32_t r = getbound(h->task, j, &l, &u)) return r;
    return ZLM_putvarbound(h->task, j, boundkey(l, upper), l, upper);
  });
}

ZLMint32t ZLM12_put_var_bound_slice(zlm12_task *h, ZLMint32t first, ZLMint32t count,
                                    const ZLMrealt *lower, const ZLMrealt *upper)
{
  return zlm12_call(h, [&]() -> int32_t {
    // An empty slice returns before the arrays are checked, so its bounds arrays are not looked
    // at. For any other slice both arrays must pass the check before putbounds reads them.
    bool empty = false;
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, zlm12_numvar(h->task), ZLM12_SLICE_A, &empty))
      return r;
    if (empty) return ZLM_RES_OK;
    if (const int32_t r =
            zolmaframe_checkarrays(h->task, count, {{lower, "lower"}, {upper, "upper"}}))
      return r;
    return putbounds(h->task, first, count, lower, upper);
  });
}

ZLMint32t ZLM12_put_var_low_bound_slice(zlm12_task *h, ZLMint32t first, ZLMint32t count,
                                        const ZLMrealt *lower)
{
  return zlm12_call(h, [&]() -> int32_t {
    // The array must be checked here, ahead of putside, which sees just the function that reads
    // lower[k] and has no pointer of its own to check.
    if (const int32_t r = zolmaframe_checkarrays(h->task, count, {{lower, "lower"}})) return r;
    return putside(h, first, count, true, [&](int32_t k) { return lower[k]; });
  });
}

ZLMint32t ZLM12_put_var_upr_bound_slice(zlm12_task *h, ZLMint32t first, ZLMint32t count,
                                        const ZLMrealt *upper)
{
  return zlm12_call(h, [&]() -> int32_t {
    // Same order as in the lower-side slice setter, since the function handed over reads upper[k]
    // without a check.
    if (const int32_t r = zolmaframe_checkarrays(h->task, count, {{upper, "upper"}})) return r;
    return putside(h, first, count, false, [&](int32_t k) { return upper[k]; });
  });
}

ZLMint32t ZLM12_put_var_bound_slice_value(zlm12_task *h, ZLMint32t first, ZLMint32t count,
                                          ZLMrealt lower, ZLMrealt upper)
{
  return zlm12_call(h, [&]() -> int32_t {
    // One pair of values means one key for the whole slice, so a single constant call does the
    // work and no vectors are needed.
    const int32_t key = boundkey(lower, upper);
    bool empty = false;
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, zlm12_numvar(h->task), ZLM12_SLICE_A, &empty))
      return r;
    if (empty) return ZLM_RES_OK;
    return ZLM_putvarboundsliceconst(h->task, first, first + count, key, lower, upper);
  });
}

ZLMint32t ZLM12_put_var_low_bound_slice_value(zlm12_task *h, ZLMint32t first, ZLMint32t count,
                                              ZLMrealt lower)
{
  return zlm12_call(h, [&]() -> int32_t {
    // The constant library call used for a full pair does not fit here: the kept upper sides may
    // differ between variables, and so may the keys. The slice therefore goes through the read and
    // rewrite in putside.
    return putside(h, first, count, true, [&](int32_t) { return lower; });
  });
}

ZLMint32t ZLM12_put_var_upr_bound_slice_value(zlm12_task *h, ZLMint32t first, ZLMint32t count,
                                              ZLMrealt upper)
{
  return zlm12_call(h, [&]() -> int32_t {
    return putside(h, first, count, false, [&](int32_t) { return upper; });
  });
}

ZLMint32t ZLM12_get_var_bound(zlm12_task *h, ZLMint32t j, ZLMrealt *lower, ZLMrealt *upper)
{
  return zlm12_call(h, [&]() -> int32_t {
    // The index is checked first because the read below goes through the slice call with the range
    // j to j + 1; this way a bad index is reported under the name j.
    if (const int32_t r = zlm12_checkindex(h->task, j, zlm12_numvar(h->task), "j")) return r;
    double l = 0.0, u = 0.0;
    if (const int32_t r = getbounds(h->task, j, 1, &l, &u)) return r;
    // Values pass through locals, so either output may be null and neither is written when the
    // read fails.
    if (lower) *lower = l;
    if (upper) *upper = u;
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_get_var_bound_slice(zlm12_task *h, ZLMint32t first, ZLMint32t count,
                                    ZLMrealt *lower, ZLMrealt *upper)
{
  return zlm12_call(h, [&]() -> int32_t {
    bool empty = false;
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, zlm12_numvar(h->task), ZLM12_SLICE_A, &empty))
      return r;
    if (empty) return ZLM_RES_OK;
    // Both arrays need room for count values: the library fills them, and reported() then writes
    // infinities into either one where a side is absent.
    return getbounds(h->task, first, count, lower, upper);
  });
}

// ---- Matrix variables -----------------------------------------------------------------------

ZLMint32t ZLM12_reserve_num_barvar(zlm12_task *h, ZLMint32t count)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_putmaxnumbarvar(h->task, count); });
}

ZLMint32t ZLM12_get_num_barvar(zlm12_task *h)
{
  return zlm12_value<int32_t>(h, 0, [&] { return zlm12_numbarvar(h->task); });
}

ZLMint32t ZLM12_append_barvar(zlm12_task *h, ZLMint32t dim)
{
  // The address of dim serves as a list of length one, so a single matrix variable takes the same
  // library path as several.
  return zlm12_call(h, [&]() -> int32_t { return ZLM_appendbarvars(h->task, 1, &dim); });
}

ZLMint32t ZLM12_append_barvars(zlm12_task *h, ZLMint32t count, const ZLMint32t *dims)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_appendbarvars(h->task, count, dims); });
}

ZLMint32t ZLM12_get_barvar_dim(zlm12_task *h, ZLMint32t j, ZLMint32t *dim)
{
  return zlm12_call(h, [&]() -> int32_t {
    // zlm12_barvardim returns the dimension itself and no response code, so the index has to be
    // proved good before it is called.
    if (const int32_t r = zlm12_checkindex(h->task, j, zlm12_numbarvar(h->task), "index")) return r;
    if (dim) *dim = zlm12_barvardim(h->task, j);
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_get_barvar_slice_dims(zlm12_task *h, ZLMint32t first, ZLMint32t count,
                                      ZLMint32t *dims)
{
  return zlm12_call(h, [&]() -> int32_t {
    bool empty = false;
    if (const int32_t r = zlm12_checkslice(h->task, first, count, zlm12_numbarvar(h->task),
                                           ZLM12_SLICE_A, &empty))
      return r;
    // The empty flag sits in the loop condition, so an empty slice skips the loop and dims is not
    // touched.
    for (int32_t k = 0; !empty && k < count; ++k) dims[k] = zlm12_barvardim(h->task, first + k);
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_get_barvar_slice_num_elm(zlm12_task *h, ZLMint32t first, ZLMint32t count,
                                         ZLMint64t *total)
{
  return zlm12_call(h, [&]() -> int32_t {
    bool empty = false;
    if (const int32_t r = zlm12_checkslice(h->task, first, count, zlm12_numbarvar(h->task),
                                           ZLM12_SLICE_A, &empty))
      return r;
    // An empty slice returns before the sum, and total keeps whatever value it held.
    if (empty) return ZLM_RES_OK;
    // The sum is kept in 64 bits, since element counts grow much faster than dimensions and may
    // pass the 32-bit range across a slice.
    int64_t sum = 0;
    for (int32_t k = 0; k < count; ++k)
      sum += zlm12_packedsize(zlm12_barvardim(h->task, first + k));
    if (total) *total = sum;
    return ZLM_RES_OK;
  });
}

// ---- Symmetric matrices ---------------------------------------------------------------------

ZLMint64t ZLM12_get_num_symmat(zlm12_task *h)
{
  return zlm12_value<int64_t>(h, 0, [&] { return zlm12_numsymmat(h->task); });
}

ZLMint32t ZLM12_append_symmat(zlm12_task *h, ZLMint32t dim, ZLMint64t nz, const ZLMint32t *subi,
                              const ZLMint32t *subj, const ZLMrealt *values)
{
  return zlm12_call(h, [&]() -> int32_t {
    // The library call hands back an index for the new matrix, which this interface does not pass
    // on.
    int64_t idx = 0;
    return ZLM_appendsparsesymmat(h->task, dim, nz, subi, subj, values, &idx);
  });
}

ZLMint32t ZLM12_append_symmats(zlm12_task *h, ZLMint64t count, const ZLMint32t *dims,
                               const ZLMint64t *nzs, const ZLMint32t *subi, const ZLMint32t *subj,
                               const ZLMrealt *values)
{
  return zlm12_call(h, [&]() -> int32_t {
    // The list call takes a 32-bit count, so larger values are refused before the cast; 2147483648
    // would otherwise turn negative.
    if (count > std::numeric_limits<int32_t>::max())
      return resreport_err_arg_is_too_large(__FILE__, __LINE__, h->task, count, "count");
    const int32_t n = static_cast<int32_t>(count);
    if (n <= 0)
      return ZLM_appendsparsesymmatlist(h->task, n, dims, nzs, subi, subj, values, nullptr);
    // The call writes one index per matrix. The vector exists to receive them and is dropped on
    // return.
    zlm12_vector<int64_t> indexes(static_cast<size_t>(n));
    return ZLM_appendsparsesymmatlist(h->task, n, dims, nzs, subi, subj, values, indexes.data());
  });
}

ZLMint32t ZLM12_get_symmat_info(zlm12_task *h, ZLMint64t idx, ZLMint32t *dim, ZLMint64t *nz)
{
  return zlm12_call(h, [&]() -> int32_t {
    // The library also reports a storage type, which has no output here.
    int32_t type = 0;
    return ZLM_getsymmatinfo(h->task, idx, dim, nz, &type);
  });
}

ZLMint32t ZLM12_get_symmat(zlm12_task *h, ZLMint64t idx, ZLMint64t room, ZLMint32t *subi,
                           ZLMint32t *subj, ZLMrealt *values)
{
  return zlm12_call(
      h, [&]() -> int32_t { return ZLM_getsparsesymmat(h->task, idx, room, subi, subj, values); });
}

ZLMint32t ZLM12_get_symmat_slice_info(zlm12_task *h, ZLMint64t first, ZLMint64t count,
                                      ZLMint32t *dims, ZLMint64t *nzs)
{
  return zlm12_call(h, [&]() -> int32_t {
    bool empty = false;
    // Positions and counts of symmetric matrices are 64-bit, unlike those of variables, so the
    // loop counter below is 64-bit as well.
    if (const int32_t r = zlm12_checkslice(h->task, first, count, zlm12_numsymmat(h->task),
                                           ZLM12_SLICE_B, &empty))
      return r;
    for (int64_t k = 0; !empty && k < count; ++k) {
      int32_t type = 0;
      if (const int32_t r = ZLM_getsymmatinfo(h->task, first + k, &dims[k], &nzs[k], &type))
        return r;
    }
    return ZLM_RES_OK;
  });
}

// Every triplet of the slice is written, one matrix after another; a room
// below the slice's total nonzero count is refused with
// ZLM_RES_ERR_ARG_IS_TOO_SMALL before anything is written.
ZLMint32t ZLM12_get_symmat_slice(zlm12_task *h, ZLMint64t first, ZLMint64t count, ZLMint64t room,
                                 ZLMint32t *subi, ZLMint32t *subj, ZLMrealt *values)
{
  return zlm12_call(h, [&]() -> int32_t {
    bool empty = false;
    if (const int32_t r = zlm12_checkslice(h->task, first, count, zlm12_numsymmat(h->task),
                                           ZLM12_SLICE_B, &empty))
      return r;
    if (empty) return ZLM_RES_OK;
    // The first pass collects the nonzero counts. They are needed twice: their sum decides whether
    // room is enough before any output, and each one sets the size and offset of its matrix in the
    // second pass.
    zlm12_vector<int64_t> nzs(static_cast<size_t>(count));
    int64_t total = 0;
    for (int64_t k = 0; k < count; ++k) {
      int32_t dim = 0, type = 0;
      if (const int32_t r = ZLM_getsymmatinfo(h->task, first + k, &dim, &nzs[k], &type)) return r;
      total += nzs[k];
    }
    // A room equal to the total is enough. With 3, 0 and 2 nonzeros the total is 5, so 5 passes
    // and 4 is refused.
    if (room < total)
      return resreport_err_arg_is_too_small(__FILE__, __LINE__, h->task, room, "room");
    int64_t offset = 0;
    for (int64_t k = 0; k < count; ++k) {
      // Each matrix is offered exactly its own count as room and starts where the previous one
      // ended: counts 3, 0 and 2 give offsets 0, 3 and 3. The output does not mark these borders;
      // callers get the counts from ZLM12_get_symmat_slice_info.
      if (const int32_t r = ZLM_getsparsesymmat(h->task, first + k, nzs[k], subi + offset,
                                                subj + offset, values + offset))
        return r;
      offset += nzs[k];
    }
    return ZLM_RES_OK;
  });
}
