// Domains, constraints and disjunctive constraints of the snake-case
// interface.
//
// Domains are handed out by kind. The kinds of one fixed size (empty, zero,
// nonnegative, nonpositive, free, the two exponential cones) exist at most
// once per handle: the first request appends the domain and keeps its
// index, later requests return it. Every other request appends a new
// domain. The library checks dimensions and power-cone weights; the layer
// checks the one dimension the fixed kinds accept.
//
// A constraint is an affine conic constraint (rows - b in a domain); a
// disjunctive constraint a list of terms over domains and rows. The plural
// setters pass b with its infinite entries replaced by 0, and a scalar
// constraint on the handle's free domain gets the constant 1. The readers
// check their slices (form B for constraints, form A for disjunctive
// constraints) and cut their output at the room given.
#include <algorithm>
#include <cmath>

#include "core/zolmastable12.h"
#include "zolma/zolmaframe.h"

namespace {

// The kinds run from 0 to 13 and this is the exclusive bound ZLM12_get_domain checks against. A
// new kind also needs a row in kCached or a case in that function's switch, whose default takes
// whatever is left, and a line in layerkind so that it can be read back.
constexpr int32_t kNumKinds = 14;

// The kinds handed out once per handle, with the one dimension they accept.
struct cachedkind {
  // The same numbering as the kind argument of ZLM12_get_domain and the result of layerkind.
  int32_t kind;
  int64_t dim;
  // A pointer to member, so one constant row serves all handles: h->*field picks the index cached
  // in the handle at hand.
  int64_t zlm12_task::*field;
  // Appends the domain to the task and gives its index. Null for the empty domain, which is not
  // appended here: a request for it returns the handle's field as it stands.
  int32_t (*append)(ZLMtask_t task, int64_t *domidx);
};

// The kinds missing here (5, 6 and 9 to 13) vary in size or weights, so they cannot be shared
// through one field and are appended anew on each request.
const cachedkind kCached[] = {
    {0, 0, &zlm12_task::empty_domain, nullptr},
    {1, 1, &zlm12_task::rzero_domain,
     [](ZLMtask_t t, int64_t *d) { return ZLM_appendrzerodomain(t, 1, d); }},
    {2, 1, &zlm12_task::rplus_domain,
     [](ZLMtask_t t, int64_t *d) { return ZLM_appendrplusdomain(t, 1, d); }},
    {3, 1, &zlm12_task::rminus_domain,
     [](ZLMtask_t t, int64_t *d) { return ZLM_appendrminusdomain(t, 1, d); }},
    {4, 1, &zlm12_task::r_domain,
     [](ZLMtask_t t, int64_t *d) { return ZLM_appendrdomain(t, 1, d); }},
    {7, 3, &zlm12_task::pexp_domain,
     [](ZLMtask_t t, int64_t *d) { return ZLM_appendprimalexpconedomain(t, d); }},
    {8, 3, &zlm12_task::dexp_domain,
     [](ZLMtask_t t, int64_t *d) { return ZLM_appenddualexpconedomain(t, d); }},
};

// Null means the kind is not cached. ZLM12_get_domain uses that answer to choose between the
// cached path and its switch, while getcached dereferences the result and so must be given a kind
// listed in kCached.
const cachedkind *findcached(int32_t kind)
{
  for (const cachedkind &c : kCached)
    if (c.kind == kind) return &c;
  return nullptr;
}

// The cached domain of a kind, appended on first use; a failed append
// leaves the field unset and the output unwritten.
int32_t cached(zlm12_task *h, const cachedkind &c, int64_t *domidx)
{
  // A reference into the handle, so the assignment below is what later requests see. The caller
  // holds the handle's lock, which keeps two threads from both finding the field negative and
  // appending the domain twice.
  int64_t &field = h->*c.field;
  if (field < 0 && c.append) {
    // The index goes into a local first, so the field changes only after the append has succeeded.
    // A failed request can then be repeated and will try the append again.
    int64_t idx = -1;
    if (const int32_t r = c.append(h->task, &idx)) return r;
    field = idx;
  }
  // The output is optional here. With a null domidx the domain is still created and cached.
  if (domidx) *domidx = field;
  return ZLM_RES_OK;
}

// The shared body of the getters for fixed-size kinds. They pass literal kinds (0 to 4, 7 and 8)
// that all have a row in kCached, so the lookup is dereferenced without a test and no dimension
// check is needed.
int32_t getcached(zlm12_task *h, int32_t kind, int64_t *domidx)
{
  return zlm12_call(h, [&]() -> int32_t { return cached(h, *findcached(kind), domidx); });
}

// The layer's kind of a library domain type with the dimension it reports
// (the free domain always reports 1, the exponential cones 3); -1 for a
// type the layer does not know.
int32_t layerkind(int32_t type, int64_t size, int64_t *dim)
{
  *dim = size;
  // The inverse of the numbering in ZLM12_get_domain. Kinds 0 and 1 share one library type and
  // differ only in size: a zero domain of size 0 is kind 0, and one of size 1 or more is kind 1.
  switch (type) {
    case ZLM_DOMAIN_R: *dim = 1; return 4;
    case ZLM_DOMAIN_RZERO: return size == 0 ? 0 : 1;
    case ZLM_DOMAIN_RPLUS: return 2;
    case ZLM_DOMAIN_RMINUS: return 3;
    case ZLM_DOMAIN_QUADRATIC_CONE: return 5;
    case ZLM_DOMAIN_RQUADRATIC_CONE: return 6;
    case ZLM_DOMAIN_PRIMAL_EXP_CONE: *dim = 3; return 7;
    case ZLM_DOMAIN_DUAL_EXP_CONE: *dim = 3; return 8;
    case ZLM_DOMAIN_PRIMAL_POWER_CONE: return 9;
    case ZLM_DOMAIN_DUAL_POWER_CONE: return 10;
    case ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE: return 11;
    case ZLM_DOMAIN_DUAL_GEO_MEAN_CONE: return 12;
    case ZLM_DOMAIN_SVEC_PSD_CONE: return 13;
    default: return -1;
  }
}

// These two types are the ones that carry weights. The info and alpha readers ask this before
// calling the library's power-domain functions.
bool ispower(int32_t type)
{
  return type == ZLM_DOMAIN_PRIMAL_POWER_CONE || type == ZLM_DOMAIN_DUAL_POWER_CONE;
}

// b itself, or a copy with every infinite entry replaced by 0 when it has
// one (NaN entries are copied as they are).
const double *finiteb(const double *b, int64_t n, zlm12_vector<double> &copy)
{
  // A null b stays null and is left for the library to interpret. The test also keeps a negative n
  // out of the pointer arithmetic below.
  if (!b || n <= 0) return b;
  if (std::none_of(b, b + n, [](double v) { return std::isinf(v); })) return b;
  // The caller's array is const, so the change is made in a copy: {1, +inf, NaN, -inf} becomes {1,
  // 0, NaN, 0}. The result points into copy, which the caller must therefore keep alive and
  // unchanged until the library call has returned.
  copy.assign(b, b + n);
  for (double &v : copy)
    if (std::isinf(v)) v = 0.0;
  return copy.data();
}

// count copies of one index (none for a count of 0 or less).
zlm12_vector<int64_t> repeated(int64_t count, int64_t value)
{
  // A negative count must not reach the size_t conversion, where it would turn into a huge size.
  // The callers still hand the original count to the library, which gets to judge it.
  return zlm12_vector<int64_t>(count > 0 ? static_cast<size_t>(count) : 0, value);
}

// The indexes first, first + 1, ... (none for a count of 0 or less).
zlm12_vector<int64_t> sequence(int64_t first, int64_t count)
{
  // For example, first 4 and count 3 give {4, 5, 6}.
  zlm12_vector<int64_t> list(count > 0 ? static_cast<size_t>(count) : 0);
  for (size_t k = 0; k < list.size(); ++k) list[k] = first + static_cast<int64_t>(k);
  return list;
}

// data() of an empty vector may or may not be null. This makes it null in every case, so the
// library sees the same argument whenever there is no list.
const int64_t *orNull(const zlm12_vector<int64_t> &v)
{
  return v.empty() ? nullptr : v.data();
}

// Copies min(n, room left) entries of src to dst at *pos; *pos advances.
template <class T>
void copycut(const T *src, int64_t n, int64_t room, T *dst, int64_t *pos)
{
  // With room 5, *pos 3 and n 4, two entries are copied and *pos becomes 5; the next call finds no
  // room and copies nothing. The lower bound of 0 covers a negative room, so *pos never moves
  // backwards.
  const int64_t take = std::max<int64_t>(0, std::min(n, room - *pos));
  // Nothing is touched when there is nothing to take, so dst may be null when its room is 0, and
  // src may be the null data() of an empty vector.
  if (take > 0) std::copy(src, src + take, dst + *pos);
  *pos += take;
}

// The lists of one disjunctive constraint.
struct djclists {
  // termsizes splits domains into terms: sizes {2, 1} mean that the first two domains form one
  // term and the third another. rows and b run in parallel, one constant for each row.
  zlm12_vector<int64_t> termsizes, domains, rows;
  zlm12_vector<double> b;
};

// Reads one disjunctive constraint whole, whatever room the user gave; the callers cut it
// afterwards with copycut. The caller must have checked djc. On failure the lists may be partly
// filled and should not be used.
int32_t getdjc(ZLMtask_t task, int64_t djc, djclists *lists)
{
  int64_t nterms = 0, ndoms = 0, nrows = 0;
  if (const int32_t r = ZLM_getdjcnumterm(task, djc, &nterms)) return r;
  if (const int32_t r = ZLM_getdjcnumdomain(task, djc, &ndoms)) return r;
  if (const int32_t r = ZLM_getdjcnumafe(task, djc, &nrows)) return r;
  // The list functions below take no length, so each vector must have its full size before its
  // data() is passed on. resize also lets ZLM12_get_djc_slice reuse one djclists for constraints
  // of different sizes.
  lists->termsizes.resize(static_cast<size_t>(nterms));
  lists->domains.resize(static_cast<size_t>(ndoms));
  lists->rows.resize(static_cast<size_t>(nrows));
  lists->b.resize(static_cast<size_t>(nrows));
  if (const int32_t r = ZLM_getdjctermsizelist(task, djc, lists->termsizes.data())) return r;
  if (const int32_t r = ZLM_getdjcdomainidxlist(task, djc, lists->domains.data())) return r;
  if (const int32_t r = ZLM_getdjcafeidxlist(task, djc, lists->rows.data())) return r;
  return ZLM_getdjcb(task, djc, lists->b.data());
}

}  // namespace

// ---- Domains --------------------------------------------------------------------------------

ZLMint32t ZLM12_reserve_num_dom(zlm12_task *h, ZLMint64t count)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_putmaxnumdomain(h->task, count); });
}

ZLMint64t ZLM12_get_num_domain(zlm12_task *h)
{
  return zlm12_value<int64_t>(h, 0, [&] { return zlm12_numdomain(h->task); });
}

// A kind outside 0-13 is refused like an index out of range ("kind").
ZLMint32t ZLM12_get_domain(zlm12_task *h, ZLMint32t kind, ZLMint64t n, ZLMint32t nleft,
                           const ZLMrealt *alphas, ZLMint64t *domidx)
{
  // The order matters: the kind is checked first, then the cached kinds are served, and only then
  // the switch runs. For a cached kind, n must equal the one dimension in its row, so kind 7 with
  // n 4 is refused as needing exactly 3, and nothing is appended.
  return zlm12_call(h, [&]() -> int32_t {
    if (const int32_t r = zlm12_checkindex(h->task, kind, kNumKinds, "kind")) return r;
    if (const cachedkind *c = findcached(kind)) {
      if (n != c->dim)
        return resreport_err_domain_dimension(__FILE__, __LINE__, h->task, n, "exactly", c->dim);
      return cached(h, *c, domidx);
    }
    switch (kind) {
      case 5: return ZLM_appendquadraticconedomain(h->task, n, domidx);
      case 6: return ZLM_appendrquadraticconedomain(h->task, n, domidx);
      case 9: return ZLM_appendprimalpowerconedomain(h->task, n, nleft, alphas, domidx);
      case 10: return ZLM_appenddualpowerconedomain(h->task, n, nleft, alphas, domidx);
      case 11: return ZLM_appendprimalgeomeanconedomain(h->task, n, domidx);
      case 12: return ZLM_appenddualgeomeanconedomain(h->task, n, domidx);
      // Only kind 13 gets here: the range check has removed everything outside 0 to 13, and the
      // cached kinds have already returned.
      default: return ZLM_appendsvecpsdconedomain(h->task, n, domidx);
    }
  });
}

// Unlike ZLM12_get_domain with kind 0, this takes no dimension, so there is none to refuse. The
// other fixed-size getters below work the same way.
ZLMint32t ZLM12_get_domain_empty(zlm12_task *h, ZLMint64t *domidx)
{
  return getcached(h, 0, domidx);
}

ZLMint32t ZLM12_get_domain_rzero(zlm12_task *h, ZLMint64t *domidx)
{
  return getcached(h, 1, domidx);
}

ZLMint32t ZLM12_get_domain_rplus(zlm12_task *h, ZLMint64t *domidx)
{
  return getcached(h, 2, domidx);
}

ZLMint32t ZLM12_get_domain_rminus(zlm12_task *h, ZLMint64t *domidx)
{
  return getcached(h, 3, domidx);
}

ZLMint32t ZLM12_get_domain_r(zlm12_task *h, ZLMint64t *domidx)
{
  return getcached(h, 4, domidx);
}

ZLMint32t ZLM12_get_domain_primal_exponential_cone(zlm12_task *h, ZLMint64t *domidx)
{
  return getcached(h, 7, domidx);
}

ZLMint32t ZLM12_get_domain_dual_exponential_cone(zlm12_task *h, ZLMint64t *domidx)
{
  return getcached(h, 8, domidx);
}

// Goes straight to the library and bypasses the handle's cache, so two calls with the same n give
// two domains with different indexes. The same holds for the other getters that take n.
ZLMint32t ZLM12_get_domain_quadratic_cone(zlm12_task *h, ZLMint64t n, ZLMint64t *domidx)
{
  return zlm12_call(h,
                    [&]() -> int32_t { return ZLM_appendquadraticconedomain(h->task, n, domidx); });
}

ZLMint32t ZLM12_get_domain_rotated_quadratic_cone(zlm12_task *h, ZLMint64t n, ZLMint64t *domidx)
{
  return zlm12_call(
      h, [&]() -> int32_t { return ZLM_appendrquadraticconedomain(h->task, n, domidx); });
}

// nleft is 64 bits wide here but 32 bits in ZLM12_get_domain; both end in the same library call.
// alphas holds the weights of the left-hand part.
ZLMint32t ZLM12_get_domain_primal_power_cone(zlm12_task *h, ZLMint64t n, ZLMint64t nleft,
                                             const ZLMrealt *alphas, ZLMint64t *domidx)
{
  return zlm12_call(h, [&]() -> int32_t {
    return ZLM_appendprimalpowerconedomain(h->task, n, nleft, alphas, domidx);
  });
}

ZLMint32t ZLM12_get_domain_dual_power_cone(zlm12_task *h, ZLMint64t n, ZLMint64t nleft,
                                           const ZLMrealt *alphas, ZLMint64t *domidx)
{
  return zlm12_call(h, [&]() -> int32_t {
    return ZLM_appenddualpowerconedomain(h->task, n, nleft, alphas, domidx);
  });
}

ZLMint32t ZLM12_get_domain_primal_geometric_mean_cone(zlm12_task *h, ZLMint64t n, ZLMint64t *domidx)
{
  return zlm12_call(
      h, [&]() -> int32_t { return ZLM_appendprimalgeomeanconedomain(h->task, n, domidx); });
}

ZLMint32t ZLM12_get_domain_dual_geometric_mean_cone(zlm12_task *h, ZLMint64t n, ZLMint64t *domidx)
{
  return zlm12_call(
      h, [&]() -> int32_t { return ZLM_appenddualgeomeanconedomain(h->task, n, domidx); });
}

ZLMint32t ZLM12_get_domain_svecpsd_cone(zlm12_task *h, ZLMint64t n, ZLMint64t *domidx)
{
  return zlm12_call(h,
                    [&]() -> int32_t { return ZLM_appendsvecpsdconedomain(h->task, n, domidx); });
}

ZLMint32t ZLM12_get_domain_info(zlm12_task *h, ZLMint64t domidx, ZLMint32t *kind, ZLMint64t *dim,
                                ZLMint32t *numalphas)
{
  // Each output may be null. The results are written as they become known, so a failure in the
  // power-domain query comes after dim and kind have been set.
  return zlm12_call(h, [&]() -> int32_t {
    if (const int32_t r = zlm12_checkindex(h->task, domidx, zlm12_numdomain(h->task), "index"))
      return r;
    int32_t type = 0;
    int64_t size = 0;
    if (const int32_t r = ZLM_getdomaintype(h->task, domidx, &type)) return r;
    if (const int32_t r = ZLM_getdomainn(h->task, domidx, &size)) return r;
    // layerkind may replace the library's size with the fixed dimension of the kind, so the
    // reported value is kept apart from size.
    int64_t reportdim = size;
    const int32_t k = layerkind(type, size, &reportdim);
    if (dim) *dim = reportdim;
    // An unknown type still counts as success: dim holds the library's size, while kind and
    // numalphas are left as the caller had them. A caller can detect this by presetting kind to
    // -1.
    if (k < 0) return ZLM_RES_OK;
    if (kind) *kind = k;
    // Stays 0 for anything but a power cone, so numalphas is then reported as 0. For a power cone
    // it is the length of the array ZLM12_get_domain_alpha fills.
    int64_t nleft = 0;
    if (ispower(type))
      if (const int32_t r = ZLM_getpowerdomaininfo(h->task, domidx, &size, &nleft)) return r;
    if (numalphas) *numalphas = static_cast<int32_t>(nleft);
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_get_domain_alpha(zlm12_task *h, ZLMint64t domidx, ZLMint64t room, ZLMrealt *alphas)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (const int32_t r = zlm12_checkindex(h->task, domidx, zlm12_numdomain(h->task), "index"))
      return r;
    int32_t type = 0;
    if (const int32_t r = ZLM_getdomaintype(h->task, domidx, &type)) return r;
    // A domain without weights, or no room for them, is not an error; alphas is left untouched.
    if (!ispower(type) || room <= 0) return ZLM_RES_OK;
    int64_t n = 0, nleft = 0;
    if (const int32_t r = ZLM_getpowerdomaininfo(h->task, domidx, &n, &nleft)) return r;
    // The library writes all nleft weights and takes no length, so they go to a temporary first.
    // With nleft 3 and room 2, the caller receives the first two.
    zlm12_vector<double> all(static_cast<size_t>(nleft));
    if (const int32_t r = ZLM_getpowerdomainalpha(h->task, domidx, all.data())) return r;
    int64_t pos = 0;
    copycut(all.data(), nleft, room, alphas, &pos);
    return ZLM_RES_OK;
  });
}

// ---- Constraints ----------------------------------------------------------------------------

ZLMint32t ZLM12_reserve_num_con(zlm12_task *h, ZLMint32t count)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_putmaxnumacc(h->task, count); });
}

ZLMint64t ZLM12_get_num_con(zlm12_task *h)
{
  return zlm12_value<int64_t>(h, 0, [&] { return zlm12_numcon(h->task); });
}

// Appends constraints with no rows, all on the handle's empty domain. They act as placeholders
// that ZLM12_put_con, ZLM12_put_scalar_con or ZLM12_put_con_slice can fill later.
ZLMint32t ZLM12_append_empty_cons(zlm12_task *h, ZLMint64t count)
{
  return zlm12_call(h, [&]() -> int32_t {
    const zlm12_vector<int64_t> domains = repeated(count, h->empty_domain);
    // With a row count of 0 these two values are not used as data; they only give the library
    // valid pointers for the row and constant arrays.
    const int64_t row = 0;
    const double b = 0.0;
    return ZLM_appendaccs(h->task, count, orNull(domains), 0, &row, &b);
  });
}

ZLMint32t ZLM12_append_con(zlm12_task *h, ZLMint64t domidx, ZLMint64t numrows,
                           const ZLMint64t *rows, const ZLMrealt *b)
{
  return zlm12_call(h,
                    [&]() -> int32_t { return ZLM_appendacc(h->task, domidx, numrows, rows, b); });
}

ZLMint32t ZLM12_append_cons(zlm12_task *h, ZLMint64t count, const ZLMint64t *domidxs,
                            ZLMint64t numrows, const ZLMint64t *rows, const ZLMrealt *b)
{
  return zlm12_call(h, [&]() -> int32_t {
    // Declared before the call because finiteb may return a pointer into it, which has to stay
    // valid until the library is done.
    zlm12_vector<double> copy;
    return ZLM_appendaccs(h->task, count, domidxs, numrows, rows, finiteb(b, numrows, copy));
  });
}

ZLMint32t ZLM12_append_cons_seq(zlm12_task *h, ZLMint64t count, ZLMint64t domidx,
                                ZLMint64t firstrow, ZLMint64t numrows, const ZLMrealt *b)
{
  return zlm12_call(h, [&]() -> int32_t {
    // One domain index is given for all count constraints, but the library wants a list with one
    // entry for each. The rows are consecutive, starting at firstrow, so no row list is built.
    const zlm12_vector<int64_t> domains = repeated(count, domidx);
    return ZLM_appendaccsseq(h->task, count, orNull(domains), numrows, firstrow, b);
  });
}

ZLMint32t ZLM12_put_con(zlm12_task *h, ZLMint64t con, ZLMint64t numrows, ZLMint64t domidx,
                        const ZLMint64t *rows, const ZLMrealt *b)
{
  // Takes numrows before domidx, while the library wants the domain first; both are 64-bit
  // integers, so the compiler would not notice a swap.
  return zlm12_call(h, [&]() -> int32_t {
    zlm12_vector<double> copy;
    return ZLM_putacc(h->task, con, domidx, numrows, rows, finiteb(b, numrows, copy));
  });
}

ZLMint32t ZLM12_put_scalar_con(zlm12_task *h, ZLMint64t con, ZLMint64t domidx, ZLMint64t row,
                               ZLMrealt constant)
{
  return zlm12_call(h, [&]() -> int32_t {
    // The test for r_domain >= 0 is needed because the field is -1 until the free domain exists;
    // without it a domidx of -1 would match. The comparison is by index, so a free domain with
    // another index keeps the caller's constant.
    const double b = h->r_domain >= 0 && domidx == h->r_domain ? 1.0 : constant;
    return ZLM_putacc(h->task, con, domidx, 1, &row, &b);
  });
}

ZLMint32t ZLM12_put_con_slice(zlm12_task *h, ZLMint64t first, ZLMint64t count, ZLMint64t numrows,
                              const ZLMint64t *domidxs, const ZLMint64t *rows, const ZLMrealt *b)
{
  return zlm12_call(h, [&]() -> int32_t {
    // The library call takes an explicit list of constraints, so the slice is written out as
    // indexes. The slice is not checked in this function; bounds are left to the library.
    const zlm12_vector<int64_t> cons = sequence(first, count);
    zlm12_vector<double> copy;
    return ZLM_putacclist(h->task, count, orNull(cons), domidxs, numrows, rows,
                          finiteb(b, numrows, copy));
  });
}

ZLMint32t ZLM12_get_con_slice_domains(zlm12_task *h, ZLMint64t first, ZLMint64t count,
                                      ZLMint64t *domidxs)
{
  return zlm12_call(h, [&]() -> int32_t {
    bool empty = false;
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, zlm12_numcon(h->task), ZLM12_SLICE_B, &empty))
      return r;
    // The output array is checked only when something will be written, so an empty slice succeeds
    // whatever pointer is passed.
    if (!empty)
      if (const int32_t r = zolmaframe_checkarrays(h->task, count, {{domidxs, "domidxs"}}))
        return r;
    // Entries are written one at a time, so a failure partway leaves the earlier ones in domidxs.
    for (int64_t k = 0; !empty && k < count; ++k)
      if (const int32_t r = ZLM_getaccdomain(h->task, first + k, &domidxs[k])) return r;
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_get_con_slice_num_row(zlm12_task *h, ZLMint64t first, ZLMint64t count,
                                      ZLMint64t *total)
{
  return zlm12_call(h, [&]() -> int32_t {
    bool empty = false;
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, zlm12_numcon(h->task), ZLM12_SLICE_B, &empty))
      return r;
    // *total is left unwritten for an empty slice, so a caller that allows one should set it to 0
    // beforehand.
    if (empty) return ZLM_RES_OK;
    // Summed locally and stored at the end, so a failing read leaves *total alone. Constraints
    // with 2 and 3 rows give 5, the room ZLM12_get_con_slice needs to return the slice uncut.
    int64_t sum = 0;
    for (int64_t k = 0; k < count; ++k) {
      int64_t n = 0;
      if (const int32_t r = ZLM_getaccn(h->task, first + k, &n)) return r;
      sum += n;
    }
    if (total) *total = sum;
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_get_con_slice(zlm12_task *h, ZLMint64t first, ZLMint64t count, ZLMint64t room,
                              ZLMint64t *rows)
{
  return zlm12_call(h, [&]() -> int32_t {
    bool empty = false;
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, zlm12_numcon(h->task), ZLM12_SLICE_B, &empty))
      return r;
    if (empty) return ZLM_RES_OK;
    if (const int32_t r = zolmaframe_checkarrays(h->task, room, {{rows, "rows"}})) return r;
    int64_t pos = 0;
    zlm12_vector<int64_t> list;
    // Stops as soon as the room is used up, so constraints beyond that point are not read. The
    // rows are packed without separators: {7, 8} and {9} with room 3 give 7, 8, 9.
    for (int64_t k = 0; k < count && pos < room; ++k) {
      int64_t n = 0;
      if (const int32_t r = ZLM_getaccn(h->task, first + k, &n)) return r;
      // The vector is reused between constraints, but it must have the full size n even if only
      // part fits, since the library writes the whole list.
      list.resize(static_cast<size_t>(n));
      if (const int32_t r = ZLM_getaccafeidxlist(h->task, first + k, list.data())) return r;
      copycut(list.data(), n, room, rows, &pos);
    }
    return ZLM_RES_OK;
  });
}

// ---- Disjunctive constraints ----------------------------------------------------------------

ZLMint64t ZLM12_get_num_djc(zlm12_task *h)
{
  return zlm12_value<int64_t>(h, 0, [&] { return zlm12_numdjc(h->task); });
}

ZLMint32t ZLM12_append_empty_djcs(zlm12_task *h, ZLMint64t count)
{
  return zlm12_call(h, [&]() -> int32_t { return ZLM_appenddjcs(h->task, count); });
}

ZLMint32t ZLM12_put_djc(zlm12_task *h, ZLMint64t djc, ZLMint64t numrows, ZLMint64t numdoms,
                        ZLMint64t numterms, const ZLMint64t *domidxs, const ZLMint64t *termsizes,
                        const ZLMint64t *rows, const ZLMrealt *b)
{
  return zlm12_call(h, [&]() -> int32_t {
    // The layer passes the counts as rows, domains, terms, while the library takes domains, rows,
    // terms, each next to its array. Keep the pairs together when changing this call.
    return ZLM_putdjc(h->task, djc, numdoms, domidxs, numrows, rows, b, numterms, termsizes);
  });
}

// A failing put leaves the appended disjunctive constraint in place, empty.
ZLMint32t ZLM12_append_djc(zlm12_task *h, ZLMint64t numrows, ZLMint64t numdoms, ZLMint64t numterms,
                           const ZLMint64t *domidxs, const ZLMint64t *termsizes,
                           const ZLMint64t *rows, const ZLMrealt *b)
{
  return zlm12_call(h, [&]() -> int32_t {
    // The count before the append is the index the new constraint gets. The handle's lock is held
    // across all three steps, so no other call on this handle can append in between.
    const int64_t djc = zlm12_numdjc(h->task);
    if (const int32_t r = ZLM_appenddjcs(h->task, 1)) return r;
    return ZLM_putdjc(h->task, djc, numdoms, domidxs, numrows, rows, b, numterms, termsizes);
  });
}

ZLMint32t ZLM12_put_djc_slice(zlm12_task *h, ZLMint64t first, ZLMint64t count, ZLMint64t numrows,
                              ZLMint64t numdoms, ZLMint64t numterms, const ZLMint64t *termsizes,
                              const ZLMint64t *domidxs, const ZLMint64t *rows, const ZLMrealt *b,
                              const ZLMint64t *termsperdjc)
{
  return zlm12_call(h, [&]() -> int32_t {
    // The library takes the end of the slice, not its length: first 2 and count 3 are passed as 2
    // and 5, covering 2, 3 and 4.
    return ZLM_putdjcslice(h->task, first, first + count, numdoms, domidxs, numrows, rows, b,
                           numterms, termsizes, termsperdjc);
  });
}

ZLMint32t ZLM12_get_djc_info(zlm12_task *h, ZLMint64t djc, ZLMint64t *numterms, ZLMint64t *numdoms,
                             ZLMint64t *numrows)
{
  // The three counts are the room ZLM12_get_djc needs for an uncut result; numrows applies to both
  // rows and b. A failure partway leaves the earlier outputs written.
  return zlm12_call(h, [&]() -> int32_t {
    if (const int32_t r = zlm12_checkindex(h->task, djc, zlm12_numdjc(h->task), "index")) return r;
    if (const int32_t r = ZLM_getdjcnumterm(h->task, djc, numterms)) return r;
    if (const int32_t r = ZLM_getdjcnumdomain(h->task, djc, numdoms)) return r;
    return ZLM_getdjcnumafe(h->task, djc, numrows);
  });
}

ZLMint32t ZLM12_get_djc(zlm12_task *h, ZLMint64t djc, ZLMint64t roomterms, ZLMint64t roomdoms,
                        ZLMint64t roomrows, ZLMint64t *termsizes, ZLMint64t *domidxs,
                        ZLMint64t *rows, ZLMrealt *b)
{
  return zlm12_call(h, [&]() -> int32_t {
    if (const int32_t r = zlm12_checkindex(h->task, djc, zlm12_numdjc(h->task), "index")) return r;
    djclists l;
    if (const int32_t r = getdjc(h->task, djc, &l)) return r;
    // Each output array has its own position because each is cut separately. rows and b share
    // roomrows and have equal length, so they are cut at the same entry and stay matched.
    int64_t pt = 0, pd = 0, pr = 0, pb = 0;
    copycut(l.termsizes.data(), static_cast<int64_t>(l.termsizes.size()), roomterms, termsizes,
            &pt);
    copycut(l.domains.data(), static_cast<int64_t>(l.domains.size()), roomdoms, domidxs, &pd);
    copycut(l.rows.data(), static_cast<int64_t>(l.rows.size()), roomrows, rows, &pr);
    copycut(l.b.data(), static_cast<int64_t>(l.b.size()), roomrows, b, &pb);
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_get_djc_slice_info(zlm12_task *h, ZLMint64t first, ZLMint64t count,
                                   ZLMint64t *numterms, ZLMint64t *numdoms, ZLMint64t *numrows)
{
  return zlm12_call(h, [&]() -> int32_t {
    bool empty = false;
    // Form A is stricter than the form used for constraints: only a count of exactly 0 is empty.
    // With five constraints, first 2 and count -1 give ZLM_RES_ERR_LAST here, where the constraint
    // readers would return success.
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, zlm12_numdjc(h->task), ZLM12_SLICE_A, &empty))
      return r;
    if (empty) return ZLM_RES_OK;
    int64_t t = 0, d = 0, a = 0;
    for (int64_t k = first; k < first + count; ++k) {
      int64_t nt = 0, nd = 0, na = 0;
      if (const int32_t r = ZLM_getdjcnumterm(h->task, k, &nt)) return r;
      if (const int32_t r = ZLM_getdjcnumdomain(h->task, k, &nd)) return r;
      if (const int32_t r = ZLM_getdjcnumafe(h->task, k, &na)) return r;
      t += nt;
      d += nd;
      a += na;
    }
    // The totals are stored only after all constraints in the slice have been read, so a failure
    // leaves the outputs unchanged. Each one may be null.
    if (numterms) *numterms = t;
    if (numdoms) *numdoms = d;
    if (numrows) *numrows = a;
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_get_djc_slice(zlm12_task *h, ZLMint64t first, ZLMint64t count, ZLMint64t roomterms,
                              ZLMint64t roomdoms, ZLMint64t roomrows, ZLMint64t *termsizes,
                              ZLMint64t *domidxs, ZLMint64t *rows, ZLMrealt *b,
                              ZLMint64t *termsperdjc)
{
  return zlm12_call(h, [&]() -> int32_t {
    bool empty = false;
    if (const int32_t r =
            zlm12_checkslice(h->task, first, count, zlm12_numdjc(h->task), ZLM12_SLICE_A, &empty))
      return r;
    // All output arrays are checked before anything is written, each against its own room.
    // termsperdjc has no room argument and must hold count entries.
    if (!empty) {
      if (const int32_t r = zolmaframe_checkarrays(h->task, count, {{termsperdjc, "termsperdjc"}}))
        return r;
      if (const int32_t r = zolmaframe_checkarrays(h->task, roomterms, {{termsizes, "termsizes"}}))
        return r;
      if (const int32_t r = zolmaframe_checkarrays(h->task, roomdoms, {{domidxs, "domidxs"}}))
        return r;
      if (const int32_t r = zolmaframe_checkarrays(h->task, roomrows, {{rows, "rows"}, {b, "b"}}))
        return r;
    }
    // Declared outside the loop so that each constraint continues where the previous one ended in
    // the packed output arrays.
    int64_t pt = 0, pd = 0, pr = 0, pb = 0;
    djclists l;
    for (int64_t k = 0; !empty && k < count; ++k) {
      if (const int32_t r = getdjc(h->task, first + k, &l)) return r;
      // Always the full number of terms, even when termsizes is cut. Two constraints of 2 terms
      // each with roomterms 3 give termsperdjc {2, 2} but only three sizes, so a caller can tell
      // from the sum that entries are missing.
      termsperdjc[k] = static_cast<int64_t>(l.termsizes.size());
      copycut(l.termsizes.data(), termsperdjc[k], roomterms, termsizes, &pt);
      copycut(l.domains.data(), static_cast<int64_t>(l.domains.size()), roomdoms, domidxs, &pd);
      copycut(l.rows.data(), static_cast<int64_t>(l.rows.size()), roomrows, rows, &pr);
      copycut(l.b.data(), static_cast<int64_t>(l.b.size()), roomrows, b, &pb);
    }
    return ZLM_RES_OK;
  });
}
