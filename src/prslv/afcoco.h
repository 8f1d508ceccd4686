// Affine conic constraint list: entries that each require the vector of a
// list of problem columns (the entry's members, in order) to lie in a domain.
// The list never removes an entry: a redundant entry is deactivated and keeps
// its index, domain code, members and weight vector. Member lists of all
// entries share one contiguous store addressed by offsets.
//
// This holds the operations that presolve and its reductions use (create,
// release, weight vectors, append, reserve, member access, activity); the
// conic front end adds its copy and its other append forms here. The list
// lives with presolve, the lowest of the folders that use it.
//
// Out of memory is a result (null or 0); every broken precondition (code
// range, minimum dimension, capacity, free member slots, index range, active
// bit) is an assertion of the system environment.
#ifndef ZOLMA_PRSLV_AFCOCO_H
#define ZOLMA_PRSLV_AFCOCO_H

#include <cstdint>

struct sysenvt;
struct mathenvt;

// Domain codes. Codes 0 to 3 carry one scalar constraint per member, every
// other code one per entry.
enum : int32_t {
  AFCOCO_TYPE_RESERVED0 = 0,
  AFCOCO_TYPE_RESERVED1 = 1,
  AFCOCO_TYPE_ZERO = 2,
  AFCOCO_TYPE_FREE = 3,
  AFCOCO_TYPE_PINFNORM = 4,
  AFCOCO_TYPE_DINFNORM = 5,
  AFCOCO_TYPE_QUAD = 6,
  AFCOCO_TYPE_RQUAD = 7,
  AFCOCO_TYPE_PEXP = 8,
  AFCOCO_TYPE_DEXP = 9,
  AFCOCO_TYPE_PPOW = 10,
  AFCOCO_TYPE_DPOW = 11,
  AFCOCO_TYPE_PGM = 12,
  AFCOCO_TYPE_DGM = 13,
  AFCOCO_TYPE_SVECPSD = 14,
};

// Weight vector of a power-cone entry (codes 10 and 11).
struct afcocovect {
  int64_t n;
  double *values;  // from the math environment's vector allocator
};

struct afcocot {
  sysenvt *env;
  mathenvt *mathenv;
  int64_t capacity;      // entries the per-entry arrays hold
  int64_t universe;      // size given at creation; no operation reads it
  uint32_t *active;      // capacity/32 + 1 words; none for capacity 0
  int64_t freemembers;   // membercap minus the members of all appended entries
  int64_t membercap;     // length of the member store
  int64_t *offset;       // capacity entries: start of entry i's members
  int64_t *members;      // membercap column indexes
  int64_t count;         // entries appended
  uint32_t *type;        // domain code per entry
  int64_t *dim;          // number of members per entry
  afcocovect **weights;  // weight vector per entry; null unless code 10 or 11
};

// Smallest dimension an entry of the code may have (codes 0 to 14).
int64_t afcoco_mindim(sysenvt *env, int32_t code);

afcocot *afcoco_create(sysenvt *env, mathenvt *mathenv, int64_t universe, int64_t capacity,
                       int64_t membercap);
// A copy with the same entries, activity and weight vectors (each copied),
// with room for the same number of entries and members; null when memory
// runs out.
afcocot *afcoco_copy(const afcocot *list);
// Releases the weight vectors, the arrays and the record; nulls the handle.
void afcoco_free(afcocot **list);

// A weight vector of n > 0 doubles copied from values, or zero-filled when
// values is none; null when memory runs out.
afcocovect *afcoco_newvec(afcocot *list, int64_t n, const double *values);
void afcoco_freevec(afcocot *list, afcocovect **vec);
void afcoco_setvec(afcocot *list, afcocovect *vec, const double *values);

// Appends an active entry at index count; the list takes over the weights.
void afcoco_append(afcocot *list, int32_t code, int64_t dim, afcocovect *weights,
                   const int64_t *members);
// The same with 32-bit members, and with the members first .. first+dim-1.
void afcoco_append32(afcocot *list, int32_t code, int64_t dim, afcocovect *weights,
                     const int32_t *members);
void afcoco_appendrange(afcocot *list, int32_t code, int64_t dim, afcocovect *weights,
                        int64_t first);
// Room for a more entries and b more members: 1, or 0 when memory runs out
// (the entries keep their data; entry arrays grown before a failure of the
// member store stay grown).
int32_t afcoco_reserve(afcocot *list, int64_t a, int64_t b);
// Entry i's members inside the store; valid until a reserve grows the store.
int64_t *afcoco_getfrows(afcocot *list, int64_t i);
int32_t afcoco_isactive(const afcocot *list, int64_t i);
void afcoco_deactivate(afcocot *list, int64_t i);
void afcoco_activate(afcocot *list, int64_t i);

#endif
