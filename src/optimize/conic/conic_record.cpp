// Working record of the cone reformulation module: creation from the
// caller's arrays (the arrays that the steps change are copied, the rest is
// borrowed), the solution arrays, the accessors of cones, members and F rows,
// and destruction. Out of memory is result 1; an index out of range is an
// assertion, or the fatal error "i: %lld < %lld" for an F row.
#include <cstring>

#include "cpub/bufenv.h"
#include "math/mathenv.h"
#include "optimize/conic/conic_internal.h"

// Keeps the problem in two layers: the caller's cones, members and F rows, and added arrays that
// hold what the steps append. One index runs through both, and the accessors compare it with the
// original count to choose the layer. conic_create fills the first layer and copies bounds and
// objectives, conic_allocsolution adds the result arrays once, and conic_free releases what the
// record owns. The allocator for doubles returns null for a count of zero or less, so its callers
// treat null as a failure only when the count is positive.
double *conic_dalloc(conict *rec, int64_t n)
{
  if (n <= 0) return nullptr;
  return rec->mathenv->k.calloc(rec->mathenv, __FILE__, __LINE__, n);
}

// Takes the pointer by reference and clears it, so a second release of the same field does
// nothing. This lets the cleanup paths run over partly filled sets of arrays.
void conic_drelease(conict *rec, double *&p)
{
  if (!p) return;
  void *block = p;
  rec->mathenv->k.freebuf(rec->mathenv, __FILE__, __LINE__, &block);
  p = nullptr;
}

// Scratch blocks come from the buffer environment, not from the math environment that serves
// conic_dalloc, so each must go back through conic_scratchfree.
void *conic_scratchalloc(conict *rec, int64_t bytes)
{
  return bufenv_alloc(__FILE__, __LINE__, rec->benv, static_cast<size_t>(bytes));
}

void conic_scratchfree(conict *rec, void **block) { bufenv_free(__FILE__, __LINE__, rec->benv, block); }

// Returns 1 when item i has neither a lower nor an upper bound flag, whatever values its bound
// arrays hold.
int32_t conic_isfree(const int32_t *bits, int64_t i)
{
  return conic_haslo(bits, i) || conic_hasup(bits, i) ? 0 : 1;
}

// With 5 original cones, k = 7 is addcones[2]. For an original cone the result points into the
// caller's own array, so a write through it changes the caller's data.
conicconet *conic_getcone(conict *rec, int32_t k)
{
  CONIC_ASSERT(rec, k >= 0 && k < rec->numcone);
  return k < rec->numcone0 ? &rec->cones[k] : &rec->addcones[k - rec->numcone0];
}

int64_t *conic_getconemembers(conict *rec, int32_t k)
{
  CONIC_ASSERT(rec, k >= 0 && k < rec->numcone);
  // The const is cast away only to give both layers one return type; the members of an original
  // cone are borrowed and must not be written.
  if (k < rec->numcone0) return const_cast<int64_t *>(rec->members) + rec->cones[k].memberstart;
  const conicconet *cone = &rec->addcones[k - rec->numcone0];
  CONIC_ASSERT(rec, cone->memberstart < rec->maxaddmem + rec->nummem0);
  // An added cone's memberstart counts on from the original members. With 10 of those, a start of
  // 13 is addmembers[3].
  return rec->addmembers + (cone->memberstart - rec->nummem0);
}

int32_t conic_getconesize(conict *rec, int32_t k) { return conic_getcone(rec, k)->size; }

// Here p is a position in the joined member list of all cones, not within one cone, and the result
// is an F row index.
int64_t conic_member(conict *rec, int64_t p)
{
  CONIC_ASSERT(rec, p >= 0 && p < rec->nummem);
  return p < rec->nummem0 ? rec->members[p] : rec->addmembers[p - rec->nummem0];
}

// The line number comes from the accessor's caller, so the message points to the place that asked
// for the bad row.
static void conic_checkfrow(int line, conict *rec, int64_t r)
{
  if (r < 0 || r >= rec->numfrow)
    sysenv_fatal(rec->env, __FILE__, line, "i: %lld < %lld\n", static_cast<long long>(r),
                 static_cast<long long>(rec->numfrow));
}

int32_t conic_getfrowlen(int line, conict *rec, int64_t r)
{
  conic_checkfrow(line, rec, r);
  return r < rec->numfrow0 ? rec->frowlen[r] : rec->addfrowlen[r - rec->numfrow0];
}

// Hands out pointers into the row storage without copying, so they hold only as long as those
// arrays stay where they are. Start and length are stored separately, so rows need not follow each
// other without gaps.
void conic_getfrow(int line, conict *rec, int64_t r, int32_t *len, const int32_t **var,
                   const double **val, double *constant)
{
  conic_checkfrow(line, rec, r);
  if (r < rec->numfrow0) {
    *len = rec->frowlen[r];
    *var = rec->frowvar + rec->frowptr[r];
    *val = rec->frowval + rec->frowptr[r];
    *constant = rec->frowconst[r];
  } else {
    // The added rows have offsets of their own into the added entry arrays, so both the row index
    // and its start are relative to that layer.
    int64_t q = r - rec->numfrow0;
    *len = rec->addfrowlen[q];
    *var = rec->addfrowvar + rec->addfrowptr[q];
    *val = rec->addfrowval + rec->addfrowptr[q];
    *constant = rec->addfrowconst[q];
  }
}

// Once the record itself exists, *record is set even if a later allocation fails and the result is
// 1, so the caller still has it to pass to conic_free.
int32_t conic_create(sysenvt *env, bufenv *benv, mathenvt *mathenv, int32_t numcon,
                     int32_t numvar, int32_t numbarvar, const int32_t *bardim, int32_t numcone,
                     const double *cc, const double *c, mosmt *barc, double cfix,
                     const uint64_t *acolptr, const int32_t *acollen, const int32_t *arowidx,
                     const double *aval, mosmt *bara, const int32_t *bkc, const double *blc,
                     const double *buc, const int32_t *bkx, const double *blx,
                     const double *bux, conicconet *cones, const int64_t *members,
                     int64_t numfrow, const int64_t *frowptr, const int32_t *frowlen,
                     const int32_t *frowvar, const double *frowval, const double *frowconst,
                     conict **record)
{
  *record = nullptr;
  conict *rec = static_cast<conict *>(sysenv_calloc(env, __FILE__, __LINE__, 1, sizeof(conict)));
  if (!rec) return 1;
  *record = rec;
  rec->env = env;
  rec->benv = benv;
  rec->mathenv = mathenv;
  rec->tolcon = 1e-8;
  rec->tolvar = 1e-8;
  rec->tolcert = 1e-8;
  rec->tolzero = 1e-12;
  rec->toldist = 1e-8;

  // The member count is the furthest end of any cone, not the sum of the sizes: cones at 0 with
  // size 3 and at 5 with size 2 give 7. Positions that no cone uses still count, which keeps the
  // numbering of added members clear of them.
  int64_t nummem = 0;
  for (int32_t k = 0; k < numcone; ++k)
    if (cones[k].memberstart + cones[k].size > nummem) nummem = cones[k].memberstart + cones[k].size;
  // A symmetric matrix variable of dimension d stores one triangle, d(d + 1)/2 entries, so 6 for d
  // = 3. The cast comes first so that the product is formed in 64 bits.
  int64_t numbarent = 0;
  for (int32_t j = 0; j < numbarvar; ++j)
    numbarent += static_cast<int64_t>(bardim[j]) * (bardim[j] + 1) / 2;

  // The name with 0 is the caller's count, the plain one the current count and the max one the
  // capacity. All three start equal, so there is no spare room until a step reserves some.
  rec->numcon0 = rec->numcon = rec->maxnumcon = numcon;
  rec->numvar0 = rec->numvar = rec->maxnumvar = numvar;
  rec->numbarvar0 = rec->numbarvar = rec->maxnumbarvar = numbarvar;
  rec->numcone0 = rec->numcone = rec->maxnumcone = numcone;
  rec->numfrow0 = rec->numfrow = rec->maxnumfrow = numfrow;
  rec->nummem0 = rec->nummem = nummem;
  rec->numbarent0 = rec->numbarent = numbarent;

  // These pointers are borrowed: the arrays must outlive the record, and conic_free leaves them
  // alone.
  rec->barc = barc;
  rec->acolptr = acolptr;
  rec->acollen = acollen;
  rec->arowidx = arowidx;
  rec->aval = aval;
  rec->bara = bara;
  rec->bardim = bardim;
  rec->cones = cones;
  rec->members = members;
  rec->frowlen = frowlen;
  rec->frowptr = frowptr;
  rec->frowvar = frowvar;
  rec->frowval = frowval;
  rec->frowconst = frowconst;
  rec->cfix = cfix;

  rec->cc = conic_dalloc(rec, numcon);
  rec->c = conic_dalloc(rec, numvar);
  rec->bkc = conic_alloc<int32_t>(rec, conic_bitwords(3 * static_cast<int64_t>(numcon)));
  rec->blc = conic_dalloc(rec, numcon);
  rec->buc = conic_dalloc(rec, numcon);
  rec->bkx = conic_alloc<int32_t>(rec, conic_bitwords(3 * static_cast<int64_t>(numvar)));
  rec->blx = conic_dalloc(rec, numvar);
  rec->bux = conic_dalloc(rec, numvar);
  rec->barvarremoved = conic_alloc<int32_t>(rec, conic_bitwords(numbarvar));
  rec->coneremoved = conic_alloc<int32_t>(rec, conic_bitwords(numcone));
  rec->changes = stkrec_create(env);
  // The bit arrays are required even when a count is 0, while the double arrays may then be null.
  bool ok = rec->bkc && rec->bkx && rec->barvarremoved && rec->coneremoved && rec->changes &&
            (numcon == 0 || (rec->cc && rec->blc && rec->buc)) &&
            (numvar == 0 || (rec->c && rec->blx && rec->bux));
  if (!ok) return 1;

  // The words are cleared first because the bounds' bits are then put one at a time, three per
  // item; the spare bits of the last word stay 0.
  std::memset(rec->barvarremoved, 0, sizeof(int32_t) * conic_bitwords(numbarvar));
  std::memset(rec->coneremoved, 0, sizeof(int32_t) * conic_bitwords(numcone));
  std::memset(rec->bkc, 0, sizeof(int32_t) * conic_bitwords(3 * static_cast<int64_t>(numcon)));
  std::memset(rec->bkx, 0, sizeof(int32_t) * conic_bitwords(3 * static_cast<int64_t>(numvar)));
  for (int64_t b = 0; b < 3 * static_cast<int64_t>(numcon); ++b)
    conic_putbit(rec->bkc, b, conic_bit(bkc, b));
  for (int64_t b = 0; b < 3 * static_cast<int64_t>(numvar); ++b)
    conic_putbit(rec->bkx, b, conic_bit(bkx, b));
  // With a count of 0 the copies are null, and memcpy must not be given a null pointer even for
  // zero bytes.
  if (numcon > 0) {
    std::memcpy(rec->blc, blc, sizeof(double) * numcon);
    std::memcpy(rec->buc, buc, sizeof(double) * numcon);
    std::memcpy(rec->cc, cc, sizeof(double) * numcon);
  }
  if (numvar > 0) {
    std::memcpy(rec->blx, blx, sizeof(double) * numvar);
    std::memcpy(rec->bux, bux, sizeof(double) * numvar);
    std::memcpy(rec->c, c, sizeof(double) * numvar);
  }
  return 0;
}

static void releasesolution(conict *rec)
{
  conic_release(rec, rec->barvarptr);
  conic_drelease(rec, rec->y);
  conic_release(rec, rec->skc);
  conic_drelease(rec, rec->xc);
  conic_drelease(rec, rec->slc);
  conic_drelease(rec, rec->suc);
  conic_release(rec, rec->skx);
  conic_drelease(rec, rec->xx);
  conic_drelease(rec, rec->slx);
  conic_drelease(rec, rec->sux);
  conic_drelease(rec, rec->barx);
  conic_drelease(rec, rec->bars);
  conic_release(rec, rec->conesta);
  conic_drelease(rec, rec->memberdual);
}

// A second call returns at once and keeps the arrays. The sizes follow the capacities for
// constraints, variables and cones but the current count for members, so a member appended later
// has no slot in memberdual.
int32_t conic_allocsolution(conict *rec)
{
  if (rec->solallocated) return 0;
  CONIC_ASSERT(rec, rec->numbarvar0 == rec->maxnumbarvar);
  rec->barvarptr = conic_alloc<int64_t>(rec, rec->numbarvar0 + 1);
  if (rec->barvarptr) {
    // Running offsets of the triangles: dimensions 2 and 3 give 0, 3, 9, and the last one is the
    // total length of barx and bars.
    rec->barvarptr[0] = 0;
    for (int32_t j = 0; j < rec->numbarvar0; ++j)
      rec->barvarptr[j + 1] =
          rec->barvarptr[j] + static_cast<int64_t>(rec->bardim[j]) * (rec->bardim[j] + 1) / 2;
  }
  // If the offsets could not be allocated the length is taken as 0, and the check below still
  // reports the failure.
  int64_t nbar = rec->barvarptr ? rec->barvarptr[rec->numbarvar0] : 0;
  int32_t m = rec->maxnumcon, n = rec->maxnumvar;
  rec->y = conic_dalloc(rec, m);
  rec->skc = conic_alloc<int32_t>(rec, m);
  rec->xc = conic_dalloc(rec, m);
  rec->slc = conic_dalloc(rec, m);
  rec->suc = conic_dalloc(rec, m);
  rec->skx = conic_alloc<int32_t>(rec, n);
  rec->xx = conic_dalloc(rec, n);
  rec->slx = conic_dalloc(rec, n);
  rec->sux = conic_dalloc(rec, n);
  rec->barx = conic_dalloc(rec, nbar);
  rec->bars = conic_dalloc(rec, nbar);
  rec->conesta = conic_alloc<int32_t>(rec, rec->maxnumcone);
  rec->memberdual = conic_dalloc(rec, rec->nummem);
  bool ok = rec->barvarptr && (m == 0 || (rec->y && rec->skc && rec->xc && rec->slc && rec->suc)) &&
            (n == 0 || (rec->skx && rec->xx && rec->slx && rec->sux)) &&
            (nbar == 0 || (rec->barx && rec->bars)) && (rec->maxnumcone == 0 || rec->conesta) &&
            (rec->nummem == 0 || rec->memberdual);
  if (ok) {
    if (rec->skc) std::memset(rec->skc, 0, sizeof(int32_t) * m);
    if (rec->skx) std::memset(rec->skx, 0, sizeof(int32_t) * n);
    if (rec->conesta) std::memset(rec->conesta, 0, sizeof(int32_t) * rec->maxnumcone);
    rec->solallocated = 1;
    return 0;
  }
  // solallocated is still 0 here, so conic_free will not release these arrays again and a later
  // call may try afresh.
  releasesolution(rec);
  return 1;
}

// Accepts a null argument or a null record. The environments are still needed for the releases, so
// they must be destroyed after the record.
void conic_free(conict **record)
{
  conict *rec = record ? *record : nullptr;
  if (!rec) return;
  conic_release(rec, rec->extracon);
  conic_release(rec, rec->extravar);
  conic_drelease(rec, rec->extraval);
  conic_drelease(rec, rec->cc);
  conic_drelease(rec, rec->c);
  conic_release(rec, rec->bkc);
  conic_drelease(rec, rec->blc);
  conic_drelease(rec, rec->buc);
  conic_release(rec, rec->bkx);
  conic_drelease(rec, rec->blx);
  conic_drelease(rec, rec->bux);
  conic_release(rec, rec->barvarremoved);
  conic_release(rec, rec->coneremoved);
  // Added power cones own their weights, while those of the original cones belong to the caller.
  // The test goes by the current type, so the weights of an added cone are released here only
  // while it is a power cone. The loop has to run before addcones itself is released.
  if (rec->addcones)
    for (int32_t k = rec->numcone0; k < rec->numcone; ++k) {
      conicconet *cone = &rec->addcones[k - rec->numcone0];
      if (cone->type == CONIC_PPOW || cone->type == CONIC_DPOW) conic_drelease(rec, cone->alpha);
    }
  conic_release(rec, rec->addcones);
  conic_release(rec, rec->addmembers);
  conic_release(rec, rec->addfrowlen);
  conic_release(rec, rec->addfrowptr);
  conic_release(rec, rec->addfrowvar);
  conic_drelease(rec, rec->addfrowval);
  conic_drelease(rec, rec->addfrowconst);
  stkrec_destroy(&rec->changes);
  if (rec->solallocated) releasesolution(rec);
  sysenv_free(rec->env, __FILE__, __LINE__, rec);
  *record = nullptr;
}
