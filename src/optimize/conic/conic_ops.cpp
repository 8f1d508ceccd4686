// Operations that every rewrite of the reformulation module uses on the
// working record: geometric growth of its arrays (cones, appended members,
// F rows and their entries, variables, added matrix entries, constraints),
// appends that assert reserved room, classification of F rows, removal of
// cones and bounds with their change records, scattering of a member's dual
// onto bound duals, and the status keys of a certificate. A reserve returns
// 1 and leaves the failing part unchanged when memory runs out.
#include <algorithm>
#include <cstring>

#include "optimize/conic/conic_internal.h"
#include "zolma.h"

namespace {

// Replaces p (old items kept) by an array of cap items; false when memory
// ran out, p then unchanged.
template <class T> bool conic_grow(conict *rec, T *&p, int64_t keep, int64_t cap)
{
  // The new block is obtained before the old one is released, so a failed call leaves p usable. A
  // null result counts as failure only when cap is positive, since an empty request may yield
  // null.
  T *q = conic_alloc<T>(rec, cap);
  if (!q && cap > 0) return false;
  if (keep > 0) std::memcpy(q, p, sizeof(T) * keep);
  conic_release(rec, p);
  p = q;
  return true;
}

// Capacities here count all cones, original ones included, while addcones holds only those from
// numcone0 on and is sized cap - numcone0. With numcone = maxnumcone = 4 and a = 1, need is 5 and
// cap becomes max(5, 8) = 8.
int32_t conic_reservecones(conict *rec, int64_t a)
{
  int64_t need = rec->numcone + a;
  if (rec->maxnumcone >= need) return 0;
  int64_t cap = std::max<int64_t>(need, 2 * static_cast<int64_t>(rec->maxnumcone));
  int32_t *removed = conic_alloc<int32_t>(rec, conic_bitwords(cap));
  conicconet *added = conic_alloc<conicconet>(rec, cap - rec->numcone0);
  if (!removed || (!added && cap > rec->numcone0)) {
    conic_release(rec, removed);
    conic_release(rec, added);
    return 1;
  }
  // Bits past the old capacity must start as zero. The copy is sized by the old maxnumcone, so it
  // has to run before that field is updated below.
  std::memset(removed, 0, sizeof(int32_t) * conic_bitwords(cap));
  std::memcpy(removed, rec->coneremoved, sizeof(int32_t) * conic_bitwords(rec->maxnumcone));
  int64_t nadded = rec->numcone - rec->numcone0;
  // Cones are copied field by field, and value, nleft and alpha only for the types that carry
  // them. A field added to conicconet must be added here too, or it is reset whenever the array
  // grows. alpha is copied as a pointer, so the new entry refers to the same exponents.
  for (int64_t q = 0; q < nadded; ++q) {
    const conicconet &from = rec->addcones[q];
    conicconet &to = added[q];
    to = conicconet{};
    to.type = from.type;
    to.size = from.size;
    to.memberstart = from.memberstart;
    if (from.type >= CONIC_LESS && from.type <= CONIC_GREATER) to.value = from.value;
    if (from.type == CONIC_PPOW || from.type == CONIC_DPOW) {
      to.nleft = from.nleft;
      to.alpha = from.alpha;
    }
  }
  conic_release(rec, rec->coneremoved);
  conic_release(rec, rec->addcones);
  rec->coneremoved = removed;
  rec->addcones = added;
  rec->maxnumcone = static_cast<int32_t>(cap);
  return 0;
}

// maxaddmem counts appended members only, unlike maxnumcone and maxnumfrow, which include the
// original items. With nummem0 = 10, nummem = 16, maxaddmem = 6 and b = 3, used is 6, need 9 and
// cap 12. Pointers into addmembers held across a growing call become stale.
int32_t conic_reservemembers(conict *rec, int64_t b)
{
  int64_t used = rec->nummem - rec->nummem0;
  int64_t need = used + b;
  if (rec->maxaddmem >= need) return 0;
  int64_t cap = std::max(need, 2 * rec->maxaddmem);
  if (!conic_grow(rec, rec->addmembers, used, cap)) return 1;
  rec->maxaddmem = cap;
  return 0;
}

// Doubling starts from the total row count, so the first growth already leaves ample room:
// numfrow0 = numfrow = maxnumfrow = 100 with c = 2 gives cap = 200 and arrays of 100 appended
// rows.
int32_t conic_reservefrows(conict *rec, int64_t c)
{
  int64_t need = rec->numfrow + c;
  if (rec->maxnumfrow >= need) return 0;
  int64_t cap = std::max(need, 2 * rec->numfrow);
  int64_t used = rec->numfrow - rec->numfrow0, n = cap - rec->numfrow0;
  int32_t *len = conic_alloc<int32_t>(rec, n);
  int64_t *ptr = conic_alloc<int64_t>(rec, n);
  double *cst = conic_dalloc(rec, n);
  if (!len || !ptr || !cst) {
    conic_release(rec, len);
    conic_release(rec, ptr);
    conic_drelease(rec, cst);
    return 1;
  }
  if (used > 0) {
    std::memcpy(len, rec->addfrowlen, sizeof(int32_t) * used);
    std::memcpy(ptr, rec->addfrowptr, sizeof(int64_t) * used);
    std::memcpy(cst, rec->addfrowconst, sizeof(double) * used);
  }
  // The old arrays are released only once all three new ones exist, so length, offset and constant
  // arrays stay equally long under the single maxnumfrow.
  conic_release(rec, rec->addfrowlen);
  conic_release(rec, rec->addfrowptr);
  conic_drelease(rec, rec->addfrowconst);
  rec->addfrowlen = len;
  rec->addfrowptr = ptr;
  rec->addfrowconst = cst;
  rec->maxnumfrow = cap;
  return 0;
}

// Rows refer to their entries by offset in addfrowptr, not by address, so moving the entry arrays
// here needs no repair of existing rows.
int32_t conic_reservefnz(conict *rec, int64_t d)
{
  int64_t need = rec->numaddfnz + d;
  if (rec->maxaddfnz >= need) return 0;
  int64_t cap = std::max(need, 2 * rec->maxaddfnz);
  int32_t *var = conic_alloc<int32_t>(rec, cap);
  double *val = conic_dalloc(rec, cap);
  if (!var || !val) {
    conic_release(rec, var);
    conic_drelease(rec, val);
    return 1;
  }
  if (rec->numaddfnz > 0) {
    std::memcpy(var, rec->addfrowvar, sizeof(int32_t) * rec->numaddfnz);
    std::memcpy(val, rec->addfrowval, sizeof(double) * rec->numaddfnz);
  }
  conic_release(rec, rec->addfrowvar);
  conic_drelease(rec, rec->addfrowval);
  rec->addfrowvar = var;
  rec->addfrowval = val;
  rec->maxaddfnz = cap;
  return 0;
}

// Appends a cone of the given type on n members (room asserted).
conicconet *conic_appendcone(conict *rec, uint32_t type, int32_t n, const int64_t *members)
{
  // Nothing is allocated here: the caller must have reserved one cone and n members beforehand.
  // The returned pointer is good only until addcones grows again.
  CONIC_ASSERT(rec, rec->numcone < rec->maxnumcone);
  CONIC_ASSERT(rec, rec->nummem - rec->nummem0 + n <= rec->maxaddmem);
  conicconet *cone = &rec->addcones[rec->numcone - rec->numcone0];
  *cone = conicconet{};
  cone->type = type;
  cone->size = n;
  // memberstart uses the numbering over all members, original ones first; only the position in
  // addmembers is shifted by nummem0. conic_resetsolution indexes memberdual with the same global
  // number.
  cone->memberstart = rec->nummem;
  if (n > 0) std::memcpy(rec->addmembers + (rec->nummem - rec->nummem0), members, sizeof(int64_t) * n);
  rec->nummem += n;
  conic_clearbit(rec->coneremoved, rec->numcone);
  ++rec->numcone;
  return cone;
}

}  // namespace

uint32_t conic_conetype(conict *rec, int32_t k) { return conic_getcone(rec, k)->type; }

// All four parts are tried even after one fails, so a failure can leave some capacities larger,
// but no item count changes. Rewrites call this before committing their change record, so that the
// appends after the commit need no memory and cannot stop halfway.
int32_t conic_reserve(conict *rec, int64_t a, int64_t b, int64_t c, int64_t d)
{
  int32_t r = conic_reservecones(rec, a);
  r |= conic_reservemembers(rec, b);
  r |= conic_reservefrows(rec, c);
  r |= conic_reservefnz(rec, d);
  return r;
}

// Per-item arrays of variables or constraints (bound keys and three double
// arrays) at capacity cap, the first n items kept; false when memory ran out
// (the arrays then unchanged).
static bool growitems(conict *rec, int32_t *&bk, double *&u, double *&v, double *&w, int64_t n,
                      int64_t oldcap, int64_t cap)
{
  int32_t *nbk = conic_alloc<int32_t>(rec, conic_bitwords(3 * cap));
  double *nu = conic_dalloc(rec, cap), *nv = conic_dalloc(rec, cap), *nw = conic_dalloc(rec, cap);
  if (!nbk || !nu || !nv || !nw) {
    conic_release(rec, nbk);
    conic_drelease(rec, nu);
    conic_drelease(rec, nv);
    conic_drelease(rec, nw);
    return false;
  }
  // Each item owns three bits: 3j for a lower bound, 3j + 1 for an upper bound, 3j + 2 for fixed.
  // Zeroing makes new items start free. The old words are copied by oldcap, which is why callers
  // raise their capacity field only after this returns.
  std::memset(nbk, 0, sizeof(int32_t) * conic_bitwords(3 * cap));
  std::memcpy(nbk, bk, sizeof(int32_t) * conic_bitwords(3 * oldcap));
  if (n > 0) {
    std::memcpy(nu, u, sizeof(double) * n);
    std::memcpy(nv, v, sizeof(double) * n);
    std::memcpy(nw, w, sizeof(double) * n);
  }
  conic_release(rec, bk);
  conic_drelease(rec, u);
  conic_drelease(rec, v);
  conic_drelease(rec, w);
  // The parameters are references to the record's own pointers, so these assignments install the
  // new arrays in the record.
  bk = nbk;
  u = nu;
  v = nv;
  w = nw;
  return true;
}

int32_t conic_reservevars(conict *rec, int64_t a, int64_t b)
{
  if (rec->maxnumvar < rec->numvar + a) {
    // Grows to twice numvar, or further if a is larger: with numvar = 10, a = 3 gives 20 and a =
    // 15 gives 25.
    int64_t cap = rec->numvar + std::max<int64_t>(a, rec->numvar);
    if (!growitems(rec, rec->bkx, rec->c, rec->blx, rec->bux, rec->numvar, rec->maxnumvar, cap))
      return 1;
    rec->maxnumvar = static_cast<int32_t>(cap);
  }
  return conic_reservetriplets(rec, b);
}

int32_t conic_reservetriplets(conict *rec, int64_t n)
{
  int64_t need = rec->numextra + n;
  if (rec->maxnumextra >= need) return 0;
  // Doubles the need rather than the old capacity, with a floor of 8: a need of 3 gives 8, a need
  // of 9 gives 18.
  int64_t cap = std::max<int64_t>(8, 2 * need);
  int32_t *con = conic_alloc<int32_t>(rec, cap), *var = conic_alloc<int32_t>(rec, cap);
  double *val = conic_dalloc(rec, cap);
  if (!con || !var || !val) {
    conic_release(rec, con);
    conic_release(rec, var);
    conic_drelease(rec, val);
    return 1;
  }
  if (rec->numextra > 0) {
    std::memcpy(con, rec->extracon, sizeof(int32_t) * rec->numextra);
    std::memcpy(var, rec->extravar, sizeof(int32_t) * rec->numextra);
    std::memcpy(val, rec->extraval, sizeof(double) * rec->numextra);
  }
  conic_release(rec, rec->extracon);
  conic_release(rec, rec->extravar);
  conic_drelease(rec, rec->extraval);
  rec->extracon = con;
  rec->extravar = var;
  rec->extraval = val;
  rec->maxnumextra = cap;
  return 0;
}

int32_t conic_reserveconstraint(conict *rec)
{
  if (rec->numcon >= rec->maxnumcon) {
    // Doubling zero would give no room, hence the n + 1 branch: capacities run 0 to 1, 1 to 2, 2
    // to 4. One matrix entry is reserved along with the constraint; a caller that needs more must
    // reserve them itself.
    int64_t n = rec->numcon, cap = n < 2 ? n + 1 : 2 * n;
    if (!growitems(rec, rec->bkc, rec->cc, rec->blc, rec->buc, n, rec->maxnumcon, cap)) return 1;
    rec->maxnumcon = static_cast<int32_t>(cap);
  }
  return conic_reservetriplets(rec, 1);
}

void conic_appendrow(conict *rec, double s, int32_t n, const int32_t *var, const double *val,
                     double constant)
{
  // Stores s times the whole row, constant included. var and val may point into the added entry
  // arrays themselves, because writing starts past the used entries and the asserted room rules
  // out a move. They may be null when n is 0, as for a constant row.
  CONIC_ASSERT(rec, rec->numfrow < rec->maxnumfrow && rec->numaddfnz + n <= rec->maxaddfnz);
  int64_t q = rec->numfrow - rec->numfrow0;
  rec->addfrowlen[q] = n;
  rec->addfrowptr[q] = rec->numaddfnz;
  for (int32_t i = 0; i < n; ++i) {
    rec->addfrowvar[rec->numaddfnz + i] = var[i];
    rec->addfrowval[rec->numaddfnz + i] = s * val[i];
  }
  rec->addfrowconst[q] = s * constant;
  rec->numaddfnz += n;
  ++rec->numfrow;
}

void conic_appendvar(conict *rec, double c, int32_t n, const double *val, const int32_t *con,
                     int32_t haslo, int32_t hasup, double lo, double up)
{
  CONIC_ASSERT(rec, rec->numvar < rec->maxnumvar && rec->numextra + n <= rec->maxnumextra);
  int32_t j = rec->numvar;
  rec->c[j] = c;
  // The bits decide whether lo and up count; both values are stored regardless. The fixed bit is
  // cleared even when lo equals up, so such a variable is treated as ranged, not fixed.
  conic_putbit(rec->bkx, 3 * static_cast<int64_t>(j), haslo != 0);
  conic_putbit(rec->bkx, 3 * static_cast<int64_t>(j) + 1, hasup != 0);
  conic_clearbit(rec->bkx, 3 * static_cast<int64_t>(j) + 2);
  rec->blx[j] = lo;
  rec->bux[j] = up;
  for (int32_t i = 0; i < n; ++i) {
    rec->extracon[rec->numextra] = con[i];
    rec->extravar[rec->numextra] = j;
    rec->extraval[rec->numextra] = val[i];
    ++rec->numextra;
  }
  ++rec->numvar;
}

void conic_appendpowcone(conict *rec, int32_t n, int32_t nleft, double *alpha,
                         const int64_t *members)
{
  // alpha is stored, not copied, so the array must live as long as the cone does; the member list
  // is copied.
  CONIC_ASSERT(rec, alpha != nullptr);
  conicconet *cone = conic_appendcone(rec, CONIC_PPOW, n, members);
  cone->nleft = nleft;
  cone->alpha = alpha;
}

void conic_appendquadcone(conict *rec, int32_t n, const int64_t *members)
{
  conic_appendcone(rec, CONIC_QUAD, n, members);
}

void conic_appendrquadcone(conict *rec, int32_t n, const int64_t *members)
{
  CONIC_ASSERT(rec, n > 1);
  conic_appendcone(rec, CONIC_RQUAD, n, members);
}

void conic_appendzerocone(conict *rec, int64_t r)
{
  // Passing the address of the parameter r is fine because conic_appendcone copies the member list
  // before returning.
  conic_appendcone(rec, CONIC_EQZERO, 1, &r)->value = 0.0;
}

void conic_appendgreater(conict *rec, int64_t r, double v)
{
  conic_appendcone(rec, CONIC_GREATER, 1, &r)->value = v;
}

void conic_appendless(conict *rec, int64_t r, double v)
{
  conic_appendcone(rec, CONIC_LESS, 1, &r)->value = v;
}

// Precondition: two left members with exponent 1/2 each, so the cone reads x0 * x1 >= |z|^2. The
// rotated cone reads 2 * y0 * y1 >= |z|^2, and y = x / sqrt(2) makes them equal. For x = (4, 1), y
// is about (2.828, 0.707) and 2 * y0 * y1 = 4, allowing |z| = 2 in both forms.
int32_t conic_powertorquad(conict *rec, int32_t k)
{
  CONIC_ASSERT(rec, !conic_bit(rec->coneremoved, k));
  int32_t n = conic_getconesize(rec, k);
  CONIC_ASSERT(rec, n > 1);
  int64_t fnz = 0;
  // Counts the entries of all members, an upper bound, since only the two root rows are copied
  // below.
  for (int32_t i = 0; i < n; ++i)
    fnz += conic_getfrowlen(__LINE__, rec, conic_getconemembers(rec, k)[i]);
  if (conic_reserve(rec, 1, n, 2, fnz)) return 1;
  conic_scratch<int64_t> scratch(rec, n);
  int64_t *list = scratch.get();
  if (!list) return 1;
  // The member list is read after the reserve, which may have moved addmembers, and goes to
  // scratch so that the root entries can be replaced.
  std::memcpy(list, conic_getconemembers(rec, k), sizeof(int64_t) * n);
  int32_t cnew = rec->numcone;
  conic_chg chg(rec, 12, CHG_PRIMAL_POWER_TO_ROTATED_QUADRATIC);
  chg.put(k);
  chg.put(cnew);
  // Up to here only capacities have changed, so a failed commit leaves the cones and rows as they
  // were.
  if (chg.commit()) return 1;
  conic_setbit(rec->coneremoved, k);
  const double g = 0.7071067811865475;
  for (int32_t i = 0; i < 2; ++i) {
    int32_t len;
    const int32_t *var;
    const double *val;
    double constant;
    conic_getfrow(__LINE__, rec, list[i], &len, &var, &val, &constant);
    int64_t r = rec->numfrow;
    // A scaled copy is appended instead of changing the row in place, since another cone may use
    // the same row. Tail members keep their original rows.
    conic_appendrow(rec, g, len, var, val, constant);
    list[i] = r;
  }
  conic_appendrquadcone(rec, n, list);
  CONIC_ASSERT(rec, conic_bit(rec->coneremoved, k) && !conic_bit(rec->coneremoved, cnew));
  return 0;
}

int32_t conic_fixvarmidpoint(conict *rec, int32_t j)
{
  // Both bounds must exist. They are recorded before being overwritten, because the midpoint alone
  // cannot restore them.
  conic_chg chg(rec, 24, CHG_FIX_VARIABLE);
  chg.put(j);
  chg.put(rec->blx[j]);
  chg.put(rec->bux[j]);
  if (chg.commit()) return 1;
  conic_setbit(rec->bkx, 3 * static_cast<int64_t>(j) + 2);
  // Each bound is halved before adding, so that two huge bounds do not overflow in the sum. Bounds
  // 1 and 4 give 2.5. The lower and upper bits stay set beside the fixed bit.
  double mid = 0.5 * rec->bux[j] + rec->blx[j] * 0.5;
  rec->blx[j] = mid;
  rec->bux[j] = mid;
  return 0;
}

void conic_resetsolution(conict *rec)
{
  // The solution arrays must already be allocated, as conic_certificate ensures. Zeroing the duals
  // matters because conic_scatterrow adds to what is there.
  for (int32_t i = 0; i < rec->numcon; ++i) {
    rec->skc[i] = 0;
    rec->y[i] = rec->xc[i] = rec->slc[i] = rec->suc[i] = 0.0;
  }
  for (int32_t j = 0; j < rec->numvar; ++j) {
    rec->skx[j] = conic_isfixed(rec->bkx, j) ? ZLM_SK_FIX : ZLM_SK_UNK;
    rec->xx[j] = rec->slx[j] = rec->sux[j] = 0.0;
  }
  int64_t nbar = rec->barvarptr[rec->numbarvar0];
  for (int64_t p = 0; p < nbar; ++p) rec->barx[p] = rec->bars[p] = 0.0;
  // Removed cones are cleared as well, since they keep their index and their stretch of
  // memberdual.
  for (int32_t k = 0; k < rec->numcone; ++k) {
    rec->conesta[k] = 0;
    const conicconet *cone = conic_getcone(rec, k);
    for (int32_t i = 0; i < cone->size; ++i) rec->memberdual[cone->memberstart + i] = 0.0;
  }
}

// Returns 0 for a constant row, 1 for one unfixed variable, 2 for more; value is the constant plus
// the fixed part. For 2 x0 + 3 x1 + 1 with x1 fixed at 4 it returns 1 with var = 0, coef = 2,
// value = 13. On 0, var and coef stay untouched, so callers preset them if they read them.
int32_t conic_classifyfrow(conict *rec, int64_t r, int32_t *var, double *coef, double *value)
{
  int32_t len;
  const int32_t *vars;
  const double *vals;
  double constant;
  conic_getfrow(__LINE__, rec, r, &len, &vars, &vals, &constant);
  int32_t nonfixed = 0;
  double v = constant;
  for (int32_t e = 0; e < len; ++e) {
    if (vals[e] == 0.0) continue;  // an entry of value zero does not tie the row to its variable
    if (conic_isfixed(rec->bkx, vars[e])) {
      v += vals[e] * rec->blx[vars[e]];
    } else {
      // Entries are counted, not distinct variables: a variable listed twice in the row makes it
      // kind 2. In that case var and coef describe just the last unfixed entry.
      ++nonfixed;
      *var = vars[e];
      *coef = vals[e];
    }
  }
  *value = v;
  return nonfixed == 0 ? 0 : (nonfixed == 1 ? 1 : 2);
}

uint8_t conic_boundflags(const int32_t *bkx, int32_t j)
{
  // A free variable gives 0, a lower bound alone 2, and a variable fixed by conic_fixvarmidpoint
  // gives 2 + 4 + 8 = 14.
  return static_cast<uint8_t>((conic_haslo(bkx, j) ? 2 : 0) + (conic_hasup(bkx, j) ? 4 : 0) +
                              (conic_isfixed(bkx, j) ? 8 : 0));
}

static int32_t conic_markremoved(conict *rec, int32_t k, int32_t type)
{
  // The change is recorded before the bit is set, so a failed commit leaves the cone active. The
  // cone's data stay in place, and the indices of other cones do not shift.
  conic_chg chg(rec, 8, type);
  chg.put(k);
  if (chg.commit()) return 1;
  conic_setbit(rec->coneremoved, k);
  return 0;
}

int32_t conic_removecone(conict *rec, int32_t k) { return conic_markremoved(rec, k, CHG_REMOVE_CONE); }

int32_t conic_dropredundantcone(conict *rec, int32_t k)
{
  return conic_markremoved(rec, k, CHG_REMOVE_REDUNDANT_BOUND_CONE);
}

int32_t conic_droplowerbound(conict *rec, int32_t j)
{
  conic_chg chg(rec, 16, CHG_DROP_LOWER_BOUND);
  chg.put(j);
  chg.put(rec->blx[j]);
  if (chg.commit()) return 1;
  // Clearing the bit is what removes the bound; the number in blx stays behind and must not be
  // read as a bound.
  conic_clearbit(rec->bkx, 3 * static_cast<int64_t>(j));
  return 0;
}

// Adds -s times the row to lo - up, keeping both parts nonnegative. An entry 2 with s = 3 gives t
// = -6 and adds 6 to up; an entry -2 adds 6 to lo. The row constant plays no part. A non-null bk
// restricts the update to fixed variables.
void conic_scatterrow(conict *rec, int64_t r, double s, double *lo, double *up, const int32_t *bk)
{
  int32_t len;
  const int32_t *var;
  const double *val;
  double constant;
  conic_getfrow(__LINE__, rec, r, &len, &var, &val, &constant);
  for (int32_t e = 0; e < len; ++e) {
    if (bk && !conic_isfixed(bk, var[e])) continue;
    double t = -val[e] * s;
    if (t >= 0.0)
      lo[var[e]] += t;
    else
      up[var[e]] += -t;
  }
}

void conic_scatterdual(conict *rec, int64_t r, double s, double *lo, double *up)
{
  conic_scatterrow(rec, r, s, lo, up, nullptr);
}

void conic_certsupbas(conict *rec)
{
  // Overwrites the keys set by conic_resetsolution, including those of fixed variables.
  for (int32_t i = 0; i < rec->numcon; ++i) rec->skc[i] = ZLM_SK_SUPBAS;
  for (int32_t j = 0; j < rec->numvar; ++j) rec->skx[j] = ZLM_SK_SUPBAS;
  for (int32_t k = 0; k < rec->numcone; ++k) rec->conesta[k] = 7;
}

void conic_certstatuskeys(conict *rec)
{
  // solsta must be set before this call; for any other status the keys are left alone.
  if (rec->solsta != ZLM_SOL_STA_PRIM_INFEAS_CER) return;
  for (int32_t j = 0; j < rec->numvar; ++j) {
    if (rec->skx[j] != 0) continue;
    bool lo = conic_haslo(rec->bkx, j), up = conic_hasup(rec->bkx, j);
    // The default also covers free variables. A ranged variable gets a bound key only if both
    // duals are positive, and then that of the larger: slx = 1, sux = 3 gives upper, and so does a
    // tie. If either dual is zero, it stays superbasic.
    int32_t sk = ZLM_SK_SUPBAS;
    if (conic_isfixed(rec->bkx, j))
      sk = ZLM_SK_FIX;
    else if (lo && !up)
      sk = rec->slx[j] > 0.0 ? ZLM_SK_LOW : ZLM_SK_SUPBAS;
    else if (up && !lo)
      sk = rec->sux[j] > 0.0 ? ZLM_SK_UPR : ZLM_SK_SUPBAS;
    else if (lo && up)
      sk = (rec->slx[j] <= 0.0 || rec->sux[j] <= 0.0)
               ? ZLM_SK_SUPBAS
               : (rec->slx[j] <= rec->sux[j] ? ZLM_SK_UPR : ZLM_SK_LOW);
    rec->skx[j] = sk;
  }
}

void conic_countconemembers(conict *rec, int32_t *marks, int32_t *counts)
{
  // marks needs room for one bit per variable and is shared by all cones, so the counts depend on
  // cone order.
  std::memset(marks, 0, sizeof(int32_t) * conic_bitwords(rec->numvar));
  for (int32_t k = 0; k < rec->numcone; ++k) {
    // counts[k] is not written for a removed cone, so the caller must not rely on that entry.
    if (conic_bit(rec->coneremoved, k)) continue;
    int32_t size = conic_getconesize(rec, k);
    CONIC_ASSERT(rec, size > 0);
    const int64_t *mem = conic_getconemembers(rec, k);
    int32_t count = 0;
    for (int32_t i = 0; i < size; ++i) {
      int32_t j = -1;
      double a, v;
      int32_t kind = conic_classifyfrow(rec, mem[i], &j, &a, &v);
      if (kind == 2) {
        ++count;
      } else if (kind == 1) {
        // A repeated variable counts even if it is bounded. When x has a lower bound and sits in
        // cones 0 and 1, cone 0 counts nothing for it and cone 1 counts one. A free variable
        // counts at its first use too, while constant members never do.
        if (conic_bit(marks, j)) {
          ++count;
        } else {
          conic_setbit(marks, j);
          if (conic_isfree(rec->bkx, j)) ++count;
        }
      }
    }
    counts[k] = count;
  }
}
