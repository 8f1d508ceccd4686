// Operations shared by the steps of the cone reformulation module: the
// working record's creation and accessors, bound-key bits, change records,
// growth of the record, appends, classification of F rows, and the helpers
// of the restoration. Only the module's sources include this header.
#ifndef ZOLMA_OPTIMIZE_CONIC_CONIC_INTERNAL_H
#define ZOLMA_OPTIMIZE_CONIC_CONIC_INTERNAL_H

#include <cstdint>
#include <vector>

#include "cpub/stkrec.h"
#include "cpub/sysenv.h"
#include "optimize/conic/conic.h"

#define CONIC_ASSERT(rec, cond) sysenv_assert((rec)->env, __FILE__, __LINE__, (cond) ? 1 : 0)

// ---- bound keys: three bits per item -----------------------------------
inline bool conic_bit(const int32_t *words, int64_t b)
{
  return (static_cast<uint32_t>(words[b >> 5]) >> (b & 31)) & 1u;
}
inline void conic_setbit(int32_t *words, int64_t b)
{
  words[b >> 5] = static_cast<int32_t>(static_cast<uint32_t>(words[b >> 5]) | (1u << (b & 31)));
}
inline void conic_clearbit(int32_t *words, int64_t b)
{
  words[b >> 5] = static_cast<int32_t>(static_cast<uint32_t>(words[b >> 5]) & ~(1u << (b & 31)));
}
inline void conic_putbit(int32_t *words, int64_t b, bool on)
{
  if (on)
    conic_setbit(words, b);
  else
    conic_clearbit(words, b);
}
inline bool conic_haslo(const int32_t *bk, int64_t i) { return conic_bit(bk, 3 * i); }
inline bool conic_hasup(const int32_t *bk, int64_t i) { return conic_bit(bk, 3 * i + 1); }
inline bool conic_isfixed(const int32_t *bk, int64_t i) { return conic_bit(bk, 3 * i + 2); }
// Words of a bit vector of n bits (at least one word, so that a record of
// size zero still has its vectors).
inline int64_t conic_bitwords(int64_t n) { return n / 32 + 1; }

// ---- memory: arrays of the record ----------------------------------------
// Arrays of n items (none for n <= 0); doubles come from the math
// environment. Released with conic_release, which nulls the pointer.
template <class T> T *conic_alloc(conict *rec, int64_t n)
{
  if (n <= 0) return nullptr;
  return static_cast<T *>(sysenv_alloc(rec->env, __FILE__, __LINE__, static_cast<size_t>(n),
                                       sizeof(T)));
}
double *conic_dalloc(conict *rec, int64_t n);
template <class T> void conic_release(conict *rec, T *&p)
{
  if (p) sysenv_free(rec->env, __FILE__, __LINE__, p);
  p = nullptr;
}
void conic_drelease(conict *rec, double *&p);

// Scratch array of n items from the record's buffer environment, released
// at scope end; get() is null when n > 0 and memory ran out.
template <class T> struct conic_scratch {
  conict *rec;
  void *block = nullptr;
  conic_scratch(conict *r, int64_t n);
  ~conic_scratch();
  conic_scratch(const conic_scratch &) = delete;
  conic_scratch &operator=(const conic_scratch &) = delete;
  T *get() { return static_cast<T *>(block); }
};
void *conic_scratchalloc(conict *rec, int64_t bytes);
void conic_scratchfree(conict *rec, void **block);
template <class T> conic_scratch<T>::conic_scratch(conict *r, int64_t n) : rec(r)
{
  if (n > 0) block = conic_scratchalloc(rec, static_cast<int64_t>(sizeof(T)) * n);
}
template <class T> conic_scratch<T>::~conic_scratch()
{
  if (block) conic_scratchfree(rec, &block);
}

// ---- record (creation, accessors) ---------------------------------------
int32_t conic_isfree(const int32_t *bits, int64_t i);
conicconet *conic_getcone(conict *rec, int32_t k);
int64_t *conic_getconemembers(conict *rec, int32_t k);
int32_t conic_getconesize(conict *rec, int32_t k);
int32_t conic_getfrowlen(int line, conict *rec, int64_t r);
int32_t conic_allocsolution(conict *rec);
// Entries of F row r: variables, coefficients and constant.
void conic_getfrow(int line, conict *rec, int64_t r, int32_t *len, const int32_t **var,
                   const double **val, double *constant);
// Member-list entry (F row) at position p.
int64_t conic_member(conict *rec, int64_t p);
// Creation as the reformulation driver's first step: 0, or 1 with *record
// null when the record itself could not be allocated, or 1 with the
// incomplete record in *record.
int32_t conic_create(sysenvt *env, bufenv *benv, mathenvt *mathenv, int32_t numcon,
                     int32_t numvar, int32_t numbarvar, const int32_t *bardim, int32_t numcone,
                     const double *cc, const double *c, mosmt *barc, double cfix,
                     const uint64_t *acolptr, const int32_t *acollen, const int32_t *arowidx,
                     const double *aval, mosmt *bara, const int32_t *bkc, const double *blc,
                     const double *buc, const int32_t *bkx, const double *blx,
                     const double *bux, conicconet *cones, const int64_t *members,
                     int64_t numfrow, const int64_t *frowptr, const int32_t *frowlen,
                     const int32_t *frowvar, const double *frowval, const double *frowconst,
                     conict **record);

// ---- change records --------------------------------------------------------
// Writes one change record: opened with its length in bytes, filled field by
// field, committed. ok stays true while the stack takes the record.
struct conic_chg {
  stkrect *stack;
  bool ok;
  conic_chg(conict *rec, int64_t length, int32_t type) : stack(rec->changes)
  {
    ok = stkrec_begin(stack, length) == 0;
    if (ok) put(type);
  }
  template <class T> void put(T v)
  {
    if (ok) stkrec_write(stack, sizeof(T), &v);
  }
  template <class T> void putn(int64_t n, const T *v)
  {
    if (ok && n > 0) stkrec_write(stack, n * static_cast<int64_t>(sizeof(T)), v);
  }
  // 0 when stored, 1 when the stack ran out.
  int32_t commit()
  {
    if (!ok) return 1;
    return stkrec_commit(stack) == 0 ? 0 : 1;
  }
};
template <class T> inline T conic_read(stkrect *stack)
{
  T v;
  stkrec_read(stack, sizeof(T), &v);
  return v;
}

// ---- shared operations on the record -------------------------------------
uint32_t conic_conetype(conict *rec, int32_t k);
int32_t conic_reserve(conict *rec, int64_t a, int64_t b, int64_t c, int64_t d);
int32_t conic_reservevars(conict *rec, int64_t a, int64_t b);
int32_t conic_reservetriplets(conict *rec, int64_t n);
int32_t conic_reserveconstraint(conict *rec);
void conic_appendrow(conict *rec, double s, int32_t n, const int32_t *var, const double *val,
                     double constant);
void conic_appendvar(conict *rec, double c, int32_t n, const double *val, const int32_t *con,
                     int32_t haslo, int32_t hasup, double lo, double up);
void conic_appendpowcone(conict *rec, int32_t n, int32_t nleft, double *alpha,
                         const int64_t *members);
void conic_appendquadcone(conict *rec, int32_t n, const int64_t *members);
void conic_appendrquadcone(conict *rec, int32_t n, const int64_t *members);
void conic_appendzerocone(conict *rec, int64_t r);
void conic_appendgreater(conict *rec, int64_t r, double v);
void conic_appendless(conict *rec, int64_t r, double v);
int32_t conic_powertorquad(conict *rec, int32_t k);
int32_t conic_fixvarmidpoint(conict *rec, int32_t j);
void conic_resetsolution(conict *rec);
int32_t conic_classifyfrow(conict *rec, int64_t r, int32_t *var, double *coef, double *value);
uint8_t conic_boundflags(const int32_t *bkx, int32_t j);
int32_t conic_removecone(conict *rec, int32_t k);
int32_t conic_dropredundantcone(conict *rec, int32_t k);
int32_t conic_droplowerbound(conict *rec, int32_t j);
void conic_scatterdual(conict *rec, int64_t r, double s, double *lo, double *up);
// The same over the entries whose variable has its fixed bit set in bk
// (every entry when bk is null).
void conic_scatterrow(conict *rec, int64_t r, double s, double *lo, double *up, const int32_t *bk);
void conic_certstatuskeys(conict *rec);
// Status keys of a bound certificate: every constraint and variable
// superbasic, every cone status 7.
void conic_certsupbas(conict *rec);
void conic_countconemembers(conict *rec, int32_t *marks, int32_t *counts);

// ---- members of a cone -------------------------------------------------------
// Category of a member by its F row: constant (kind 0), general (several
// non-fixed variables, or one free variable), bounded below, bounded above
// (one variable bounded on one side, by the sign of its coefficient), ranged.
enum : int32_t { CONIC_CAT_CONST, CONIC_CAT_GENERAL, CONIC_CAT_LOWER, CONIC_CAT_UPPER, CONIC_CAT_RANGED };
struct conic_membert {
  int32_t kind, var, cat;
  double coef, value;
};
std::vector<conic_membert> conic_classifycone(conict *rec, int32_t k);
// Writes a certificate whose only cone dual is y on cone k's members
// (scattered onto the bound duals of the members' variables); sets the
// statuses. 0, or 1 when the solution arrays cannot be allocated.
int32_t conic_certificate(conict *rec, int32_t k, const double *y, int32_t prosta, int32_t solsta);

// ---- normal form of quadratic cones ---------------------------------------
int32_t conic_normalizequadratic(conict *rec, int32_t k);
int32_t conic_normalizerotatedquadratic(conict *rec, int32_t k);
int32_t conic_setrootlowerbound(conict *rec, int32_t k, int32_t p, int32_t j, double a, double v);
int32_t conic_rebuildquadratic(conict *rec, int32_t k, const int32_t *perm, const double *value,
                               const double *sign, int32_t kc, int32_t kz);
int32_t conic_rebuildrotated(conict *rec, int32_t k, const int32_t *perm, const double *value,
                             const double *sign, int32_t kc, int32_t kz);

// ---- cones with few non-constant members ----------------------------------
int32_t conic_reducepinf(conict *rec, int32_t k);
int32_t conic_reducedinf(conict *rec, int32_t k);
int32_t conic_reducequad(conict *rec, int32_t k);
int32_t conic_reducerquad(conict *rec, int32_t k);
int32_t conic_reducepexp(conict *rec, int32_t k);
int32_t conic_reduceppow(conict *rec, int32_t k);
int32_t changeprimalpowertoquadratic(conict *rec, int32_t k);
int32_t conic_powertolower(conict *rec, int32_t k, const std::vector<conic_membert> &m);
int32_t conic_powertorange(conict *rec, int32_t k, const std::vector<conic_membert> &m);

// ---- simplification pass ---------------------------------------------------
int32_t conic_infnormandbounds(conict *rec);
int32_t change2dprimalinfnormtoquadratic(conict *rec, int32_t k);
int32_t change2ddualinfnormtoquadratic(conict *rec, int32_t k);
int32_t changelowerboundtogreaterthan(conict *rec, int32_t j);
int32_t changeupperboundtolessthan(conict *rec, int32_t j);

// ---- power-family pass -----------------------------------------------------
int32_t conic_changecones(conict *rec);
int32_t conic_dualexptoprimalexp(conict *rec, int32_t k);
int32_t changedualpowertoprimalpower(conict *rec, int32_t k);
int32_t changeprimalgeomeantoprimalpower(conict *rec, int32_t k);
int32_t changedualgeomeantodualpower(conict *rec, int32_t k);
int32_t changepowertotwoleft(conict *rec, int32_t k);
int32_t conic_splitpowerright(conict *rec, int32_t k);

// ---- final passes ----------------------------------------------------------
int32_t conic_inequalitiestoequalities(conict *rec);
int32_t conic_freevarstoquadratic(conict *rec);
int32_t conic_smallbarvars(conict *rec);

#endif
