// Affine conic constraint list: storage, growth and the active mask.
// Entry i's members occupy members[offset[i] .. offset[i] + dim[i]); the
// offset of an entry is the number of members appended before it, so growing
// the member store keeps every offset.
#include "prslv/afcoco.h"

#include <algorithm>
#include <cstring>

#include "cpub/sysenv.h"
#include "math/mathenv.h"

namespace {

// Entries live in parallel arrays that share one index, and their member lists are packed back to
// back in a single store. Callers reserve room first and then append; the append functions do not
// grow anything and assert when room is short. Both growth helpers fill the new storage before
// they release the old, so a failed allocation leaves the list as it was. The write position in
// the store has no field of its own: it is membercap - freemembers, so these two must change
// together. Copying replays the source through create, append and deactivate.
constexpr int64_t kMinDim[15] = {0, 0, 0, 0, 0, 0, 0, 2, 3, 3, 1, 1, 2, 2, 1};

// Covers word i / 32 for every i below the capacity: 40 entries give 2 words, and 64 give 3, one
// of them spare.
int64_t maskwords(int64_t capacity) { return capacity > 0 ? capacity / 32 + 1 : 0; }

// The per-entry arrays at one capacity.
struct entryarrays {
  uint32_t *active = nullptr;
  int64_t *offset = nullptr;
  uint32_t *type = nullptr;
  int64_t *dim = nullptr;
  afcocovect **weights = nullptr;
};

// Releases only the arrays; the weight vectors that weights points to stay alive, which
// grow_entries relies on. Some pointers can be null when alloc_entries backs out halfway.
void free_entries(sysenvt *env, entryarrays *e)
{
  SYSENV_FREE(env, e->dim);
  SYSENV_FREE(env, e->type);
  SYSENV_FREE(env, e->active);
  SYSENV_FREE(env, e->offset);
  SYSENV_FREE(env, e->weights);
  *e = entryarrays();
}

// All or nothing: on failure the arrays already obtained are released and e is left empty.
// Capacity 0 succeeds with null pointers.
bool alloc_entries(sysenvt *env, int64_t capacity, entryarrays *e)
{
  *e = entryarrays();
  if (capacity == 0) return true;
  size_t n = static_cast<size_t>(capacity);
  e->dim = SYSENV_CALLOC(env, n, int64_t);
  e->type = SYSENV_CALLOC(env, n, uint32_t);
  // The words must start at zero, because openentry and grow_entries set bits with OR and do not
  // clear the others first.
  e->active = SYSENV_CALLOC(env, static_cast<size_t>(maskwords(capacity)), uint32_t);
  e->offset = SYSENV_CALLOC(env, n, int64_t);
  e->weights = SYSENV_CALLOC(env, n, afcocovect *);
  if (e->dim && e->type && e->active && e->offset && e->weights) return true;
  free_entries(env, e);
  return false;
}

// The new capacity must be at least count, which the sizes computed in afcoco_reserve ensure. On
// failure the list is untouched.
bool grow_entries(afcocot *list, int64_t capacity)
{
  entryarrays e;
  if (!alloc_entries(list->env, capacity, &e)) return false;
  size_t n = static_cast<size_t>(list->count);
  if (n > 0) {
    std::memcpy(e.dim, list->dim, n * sizeof(int64_t));
    std::memcpy(e.type, list->type, n * sizeof(uint32_t));
    std::memcpy(e.offset, list->offset, n * sizeof(int64_t));
    std::memcpy(e.weights, list->weights, n * sizeof(afcocovect *));
    // Full mask words are copied whole and the bits of the last partial word one by one. With 70
    // entries, 2 words are copied and bits 64 to 69 are set singly, so bits beyond count stay
    // zero.
    std::memcpy(e.active, list->active, static_cast<size_t>(list->count / 32) * sizeof(uint32_t));
    for (int64_t i = list->count / 32 * 32; i < list->count; ++i)
      if (afcoco_isactive(list, i)) e.active[i / 32] |= 1u << (i % 32);
  }
  // The initializer follows the field order of entryarrays. Only the old pointer array is freed;
  // the weight vectors now belong to the new one.
  entryarrays old = {list->active, list->offset, list->type, list->dim, list->weights};
  free_entries(list->env, &old);
  list->active = e.active;
  list->offset = e.offset;
  list->type = e.type;
  list->dim = e.dim;
  list->weights = e.weights;
  list->capacity = capacity;
  return true;
}

// Only the used front part is copied, and offsets count from the start of the store, so they
// remain valid while raw member pointers do not.
bool grow_members(afcocot *list, int64_t membercap)
{
  int64_t *store = SYSENV_ALLOC(list->env, static_cast<size_t>(membercap), int64_t);
  if (!store) return false;
  int64_t used = list->membercap - list->freemembers;
  if (used > 0) std::memcpy(store, list->members, static_cast<size_t>(used) * sizeof(int64_t));
  SYSENV_FREE(list->env, list->members);
  list->members = store;
  // This must run before membercap is overwritten. Growing from 10 to 20 with 3 free gives 13
  // free, and the used part stays at 7.
  list->freemembers += membercap - list->membercap;
  list->membercap = membercap;
  return true;
}

}  // namespace

// Codes 0 to 6 accept an entry without members, while code 7 needs 2 and code 8 needs 3. If the
// assertion returns, a code out of range yields 0.
int64_t afcoco_mindim(sysenvt *env, int32_t code)
{
  SYSENV_ASSERT(env, code >= 0 && code <= AFCOCO_TYPE_SVECPSD);
  return code >= 0 && code <= AFCOCO_TYPE_SVECPSD ? kMinDim[code] : 0;
}

afcocot *afcoco_create(sysenvt *env, mathenvt *mathenv, int64_t universe, int64_t capacity,
                       int64_t membercap)
{
  SYSENV_ASSERT(env, capacity >= 0 && membercap >= 0);
  afcocot *list = SYSENV_CALLOC(env, 1, afcocot);
  if (!list) return nullptr;
  list->env = env;
  list->mathenv = mathenv;
  list->universe = universe;
  entryarrays e;
  bool ok = alloc_entries(env, capacity, &e);
  if (ok && membercap > 0) {
    list->members = SYSENV_ALLOC(env, static_cast<size_t>(membercap), int64_t);
    ok = list->members != nullptr;
  }
  // The member store is allocated last, so on this path there is never one to release.
  if (!ok) {
    free_entries(env, &e);
    SYSENV_FREE(env, list);
    return nullptr;
  }
  list->active = e.active;
  list->offset = e.offset;
  list->type = e.type;
  list->dim = e.dim;
  list->weights = e.weights;
  list->capacity = capacity;
  list->membercap = membercap;
  list->freemembers = membercap;
  return list;
}

void afcoco_free(afcocot **handle)
{
  if (!handle || !*handle) return;
  afcocot *list = *handle;
  // The vectors go first, because this loop reads type and weights, and afcoco_freevec needs the
  // list's math environment.
  for (int64_t i = 0; i < list->count; ++i) {
    if (list->type[i] == AFCOCO_TYPE_PPOW || list->type[i] == AFCOCO_TYPE_DPOW)
      afcoco_freevec(list, &list->weights[i]);
    else
      SYSENV_ASSERT(list->env, list->weights[i] == nullptr);
  }
  // Kept in a local because the record that holds it is itself released through it.
  sysenvt *env = list->env;
  entryarrays e = {list->active, list->offset, list->type, list->dim, list->weights};
  free_entries(env, &e);
  SYSENV_FREE(env, list->members);
  SYSENV_FREE(env, list);
  *handle = nullptr;
}

// The record comes from the system environment and the values from the math environment;
// afcoco_freevec must return each to its own source.
afcocovect *afcoco_newvec(afcocot *list, int64_t n, const double *values)
{
  SYSENV_ASSERT(list->env, n > 0);
  afcocovect *vec = SYSENV_CALLOC(list->env, 1, afcocovect);
  if (!vec) return nullptr;
  vec->values = list->mathenv->k.calloc(list->mathenv, __FILE__, __LINE__, n);
  if (!vec->values) {
    SYSENV_FREE(list->env, vec);
    return nullptr;
  }
  vec->n = n;
  if (values) std::memcpy(vec->values, values, static_cast<size_t>(n) * sizeof(double));
  return vec;
}

void afcoco_freevec(afcocot *list, afcocovect **vec)
{
  if (!vec || !*vec) return;
  // The release function takes the address of a void pointer, so the double pointer is first
  // copied into one.
  void *values = (*vec)->values;
  list->mathenv->k.freebuf(list->mathenv, __FILE__, __LINE__, &values);
  SYSENV_FREE(list->env, *vec);
  *vec = nullptr;
}

// Overwrites in place: values must hold vec->n doubles, and the length cannot change.
void afcoco_setvec(afcocot *list, afcocovect *vec, const double *values)
{
  SYSENV_ASSERT(list->env, vec != nullptr);
  if (vec->n > 0) std::memcpy(vec->values, values, static_cast<size_t>(vec->n) * sizeof(double));
}

namespace {

// Opens entry count with its code, dimension and weights; the caller fills
// its dim members at the returned position of the member store.
int64_t *openentry(afcocot *list, int32_t code, int64_t dim, afcocovect *weights)
{
  int64_t mindim = afcoco_mindim(list->env, code);
  SYSENV_ASSERT(list->env, dim >= mindim);
  SYSENV_ASSERT(list->env, list->count < list->capacity);
  SYSENV_ASSERT(list->env, list->freemembers >= dim);
  int64_t i = list->count;
  list->type[i] = static_cast<uint32_t>(code);
  list->dim[i] = dim;
  list->weights[i] = weights;
  list->active[i / 32] |= 1u << (i % 32);
  // Must be computed before freemembers shrinks. With membercap 20 and 13 free, the new entry
  // starts at 7.
  int64_t offset = list->membercap - list->freemembers;
  list->offset[i] = offset;
  list->freemembers -= dim;
  list->count = i + 1;
  return list->members + offset;
}

}  // namespace

// Equal capacities guarantee that each append below finds its room.
afcocot *afcoco_copy(const afcocot *list)
{
  afcocot *c = afcoco_create(list->env, list->mathenv, list->universe, list->capacity,
                             list->membercap);
  if (!c) return nullptr;
  for (int64_t i = 0; i < list->count; ++i) {
    afcocovect *w = nullptr;
    if (const afcocovect *v = list->weights[i]) {
      w = afcoco_newvec(c, v->n, v->values);
      if (!w) {
        // The copy holds only complete entries at this point, so freeing it also releases the
        // vectors already handed over.
        afcoco_free(&c);
        return nullptr;
      }
    }
    afcoco_append(c, static_cast<int32_t>(list->type[i]), list->dim[i], w,
                  list->members + list->offset[i]);
    // Append marks the entry active, so an inactive source entry has its bit cleared afterwards.
    if (!afcoco_isactive(list, i)) afcoco_deactivate(c, i);
  }
  return c;
}

void afcoco_append(afcocot *list, int32_t code, int64_t dim, afcocovect *weights,
                   const int64_t *members)
{
  int64_t *to = openentry(list, code, dim, weights);
  if (dim > 0) std::memcpy(to, members, static_cast<size_t>(dim) * sizeof(int64_t));
}

// Widens each index to 64 bits, hence a loop instead of a block copy.
void afcoco_append32(afcocot *list, int32_t code, int64_t dim, afcocovect *weights,
                     const int32_t *members)
{
  int64_t *to = openentry(list, code, dim, weights);
  for (int64_t t = 0; t < dim; ++t) to[t] = members[t];
}

void afcoco_appendrange(afcocot *list, int32_t code, int64_t dim, afcocovect *weights,
                        int64_t first)
{
  int64_t *to = openentry(list, code, dim, weights);
  for (int64_t t = 0; t < dim; ++t) to[t] = first + t;
}

// Growth at least doubles the size, which keeps repeated small reserves cheap. From capacity 10,
// asking for 3 more gives 20 and asking for 15 gives 25; that suffices because count never exceeds
// the capacity.
int32_t afcoco_reserve(afcocot *list, int64_t a, int64_t b)
{
  SYSENV_ASSERT(list->env, a >= 0 && b >= 0);
  if (list->capacity < list->count + a) {
    int64_t capacity = list->capacity + (a < list->capacity ? list->capacity : a);
    if (!grow_entries(list, capacity)) return 0;
  }
  if (list->freemembers < b) {
    int64_t membercap = list->membercap + (b < list->membercap ? list->membercap : b);
    if (!grow_members(list, membercap)) return 0;
  }
  return 1;
}

int64_t *afcoco_getfrows(afcocot *list, int64_t i) { return list->members + list->offset[i]; }

int32_t afcoco_isactive(const afcocot *list, int64_t i)
{
  SYSENV_ASSERT(list->env, i >= 0 && i < list->count);
  return static_cast<int32_t>((list->active[i / 32] >> (i % 32)) & 1u);
}

// Strict, unlike afcoco_activate: deactivating an inactive entry is an assertion, while activating
// an active one changes nothing.
void afcoco_deactivate(afcocot *list, int64_t i)
{
  SYSENV_ASSERT(list->env, i >= 0);
  SYSENV_ASSERT(list->env, i < list->count);
  SYSENV_ASSERT(list->env, afcoco_isactive(list, i) == 1);
  list->active[i / 32] &= ~(1u << (i % 32));
}

void afcoco_activate(afcocot *list, int64_t i)
{
  SYSENV_ASSERT(list->env, i >= 0);
  SYSENV_ASSERT(list->env, i < list->count);
  list->active[i / 32] |= 1u << (i % 32);
}
