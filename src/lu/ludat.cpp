// The lu object: creation with its dimension-sized arrays, the nonzero
// storage given by ludat_resize, tolerances, thresholds and switches, small
// accessors, and the 53 work counters that every lu kernel charges (a current
// set reset at each load and a total set kept for the object's life).
//
// Failure meaning: out of memory gives 9 with nothing half-built; counts
// above the maxima give 2; bad tolerance or threshold indices and bad
// creation sizes are fatal errors of the system environment.
#include <algorithm>
#include <cstring>

#include "cpub/sysenv.h"
#include "lu/lu.h"

namespace {

// Keeps the lu object's memory, settings and statistics apart from the kernels that compute with
// it. Arrays sized by the dimensions are made once in ludat_create, while the six nonzero arrays
// belong to ludat_resize, so storage can be replaced without rebuilding the rest. The field
// factormode ties the parts together: resizing or changing a dimension sets it to 0, and
// ludat_isfactored accepts only 3. Kernels take a start time with lu_tick and hand it to
// lu_charge, which books the call, its work and its time.
constexpr const char *SRC = "src/lu/ludat";

// Indexed by the counter number k, so the order of the names must follow the numbering that the
// kernels charge under.
constexpr const char *WORKNAMES[LU_NUMWORK] = {
    "Factor input", "Setup init/input", "Setup init. arr.", "Setup transpose",
    "Setup col trian.", "Setup row trian.", "Setup col trian. end", "Setup U", "Setup L",
    "Factor build col", "Factor pivot", "Factor search", "Factor finalize",
    "Update init. sym.", "Update U", "Update of p", "Dense L fw", "Sparse l fw", "Dense l bw",
    "Sparse l bw", "Dense U fw", "Sparse U fw", "Dense U bw", "Sparse U bw", "Transpose",
    "Setup fir. col. tri.", "Building columns", "Factor setup", "Factor resize",
    "Final bld.col.", "Finalize L", "Factor", "Factor move row", "Factor move col",
    "Update numerical", "Update move row", "Update move col", "Update L core ntri.",
    "Update U core ntri.", "Update U non tri.", "", "Update", "Sparse L fw sym",
    "Sparse L fw num", "Sparse L updates fw", "Sparse U fw sym", "Sparse U fw num",
    "Sparse L bw sym", "Sparse L bw num", "Sparse L updates bw", "Sparse U bw sym",
    "Sparse U bw num", "Sparse clean uperm"};

// Shared by ludat_create and ludat_resettols. The two solve tolerances are not set here, so a
// reset leaves them as the caller last put them.
void setdefaulttols(lut *o)
{
  o->droptol = 1e-13;
  o->abspivtol = 1e-8;
  o->relpivtol = 0.01;
  o->tol3 = 1e-6;
  o->updtol = 1e-14;
  o->searchlimit = 5;
  o->refactorfreq = 0;
}

void zerocounters(sysenvt *env, luworkt *set)
{
  for (int32_t k = 0; k < LU_NUMWORK; ++k) {
    set[k].count = 0;
    bigint_zero(&set[k].work);
    sysenv_timerzero(env, &set[k].time);
  }
}

// The six arrays live and die together: wsze is either the length of each of them or 0. Clearing
// the pointers keeps a later call from freeing the same blocks twice.
void freestorage(lut *o)
{
  SYSENV_FREE(o->env, o->valr);
  SYSENV_FREE(o->env, o->valc);
  SYSENV_FREE(o->env, o->subi);
  SYSENV_FREE(o->env, o->subj);
  SYSENV_FREE(o->env, o->posr);
  SYSENV_FREE(o->env, o->posc);
  o->valr = o->valc = nullptr;
  o->subi = o->subj = o->posr = o->posc = nullptr;
  o->wsze = 0;
}

}  // namespace

int32_t ludat_create(sysenvt *env, int32_t m, int32_t n, lut **obj)
{
  // Zero dimensions are allowed, but there may not be more rows than columns.
  sysenv_assert(env, SRC, __LINE__, m >= 0 && n >= 0 && n >= m);
  *obj = nullptr;
  lut *o = SYSENV_CALLOC(env, 1, lut);
  if (!o) return LU_RES_SPACE;
  *obj = o;
  // Set before any other allocation, because ludat_free takes the environment from the object when
  // creation fails.
  o->env = env;
  // The creation sizes stay as the upper limits; ludat_putnumrow and ludat_putnumcol later move
  // nrow and ncol below them without reallocating.
  o->maxnrow = o->nrow = m;
  o->maxncol = o->ncol = n;
  o->pivotrule = 1;
  o->upermdirty = 1;
  setdefaulttols(o);
  o->solvereltol = 1e-14;
  o->solvedroptol = 1e-12;
  o->rowqueue = prque_create(env);
  o->colqueue = prque_create(env);
  bool ok = o->rowqueue && o->colqueue;
  int32_t **marrays[] = {&o->lperm, &o->linvperm, &o->lrowbeg, &o->lrowcnt, &o->lcolbeg,
                         &o->lcolcnt, &o->ufirr, &o->uszer, &o->uuser};
  int32_t **narrays[] = {&o->ufirc, &o->uszec, &o->uusec};
  // A second group of arrays with m entries each, not 2m.
  int32_t **m2arrays[] = {&o->uperm, &o->upermf, &o->upermb, &o->rowperm, &o->q};
  if (m > 0) {
    o->diag = SYSENV_CALLOC(env, m, double);
    ok = ok && o->diag;
    // After the first failure the && chain skips the allocations that follow. Their pointers stay
    // null from the zeroed object, so ludat_free can be run on the partial result.
    for (int32_t **a : marrays) ok = ok && (*a = SYSENV_CALLOC(env, m, int32_t));
  }
  if (n > 0)
    for (int32_t **a : narrays) ok = ok && (*a = SYSENV_CALLOC(env, n, int32_t));
  if (m > 0)
    for (int32_t **a : m2arrays) ok = ok && (*a = SYSENV_CALLOC(env, m, int32_t));
  if (n > 0) ok = ok && (o->invq = SYSENV_CALLOC(env, n, int32_t));
  o->mlu = 2 * m;
  // One entry longer than lupdrow and allocated even for m = 0: m = 3 gives 7 and 6 entries, m = 0
  // gives one entry and no lupdrow. The size is formed in 64 bits.
  ok = ok && (o->lupdbeg = SYSENV_CALLOC(env, 2 * static_cast<int64_t>(m) + 1, int32_t));
  if (m > 0) ok = ok && (o->lupdrow = SYSENV_CALLOC(env, 2 * static_cast<int64_t>(m), int32_t));
  zerocounters(env, o->cur);
  zerocounters(env, o->tot);
  for (int32_t s = 0; s < LU_NUMCLASSES; ++s) o->rowfree[s] = o->colfree[s] = 0;
  if (!ok) {
    // Also sets *obj back to null, so the caller has nothing to release after LU_RES_SPACE.
    ludat_free(obj);
    return LU_RES_SPACE;
  }
  return LU_RES_OK;
}

// Nothing is copied to the new storage, so the matrix has to be loaded again afterwards. The
// caller's file and line are passed on to the allocator in place of this one's.
int32_t ludat_resize(const char *file, int line, lut *o, int32_t capacity)
{
  // Comes before the size test, so even a call with the present capacity drops the factorization.
  o->factormode = 0;
  if (capacity == o->wsze) return LU_RES_OK;
  o->resizeflag = 0;
  // Freeing first avoids holding old and new storage at once; the price is that a failed
  // allocation leaves the object with no storage, not with its former one.
  freestorage(o);
  if (capacity <= 0) return LU_RES_OK;
  sysenvt *env = o->env;
  // The two value arrays come from sysenv_calloc, the four index arrays from sysenv_alloc, so do
  // not count on the indices being zero.
  o->valr = static_cast<double *>(sysenv_calloc(env, file, line, capacity, sizeof(double)));
  o->valc = static_cast<double *>(sysenv_calloc(env, file, line, capacity, sizeof(double)));
  o->subi = static_cast<int32_t *>(sysenv_alloc(env, file, line, capacity, sizeof(int32_t)));
  o->subj = static_cast<int32_t *>(sysenv_alloc(env, file, line, capacity, sizeof(int32_t)));
  o->posr = static_cast<int32_t *>(sysenv_alloc(env, file, line, capacity, sizeof(int32_t)));
  o->posc = static_cast<int32_t *>(sysenv_alloc(env, file, line, capacity, sizeof(int32_t)));
  if (!o->valr || !o->valc || !o->subi || !o->subj || !o->posr || !o->posc) {
    freestorage(o);
    return LU_RES_SPACE;
  }
  // Set only once all six arrays exist; on the failure path it stays at the 0 that freestorage
  // gave it.
  o->wsze = capacity;
  return LU_RES_OK;
}

void ludat_free(lut **obj)
{
  if (!obj || !*obj) return;
  lut *o = *obj;
  // Copied out because the object that holds it is itself freed through it below.
  sysenvt *env = o->env;
  freestorage(o);
  int32_t *arrays[] = {o->lperm,  o->linvperm, o->lrowbeg, o->lrowcnt, o->lcolbeg,
                       o->lcolcnt, o->ufirr,   o->uszer,   o->uuser,   o->ufirc,
                       o->uszec,  o->uusec,    o->uperm,   o->upermf,  o->upermb,
                       o->rowperm, o->q,       o->invq,    o->lupdbeg, o->lupdrow};
  for (int32_t *a : arrays) SYSENV_FREE(env, a);
  SYSENV_FREE(env, o->diag);
  prque_destroy(&o->rowqueue);
  prque_destroy(&o->colqueue);
  SYSENV_FREE(env, o);
  *obj = nullptr;
}

// Suggests a capacity for the next ludat_resize. With wsze = 1000, nrow = 100 and nothing dropped,
// the base is max(2000, 500) + 1 = 2001; a restartrest of 10000 is cut to 3 · 2001 = 6003, giving
// 8004. Sums run in 64 bits and are capped at INT32_MAX at the end.
int32_t ludat_getneededcapacity(const lut *o, int32_t *capacity)
{
  int64_t c = 2 * static_cast<int64_t>(o->wsze);
  if (5 * static_cast<int64_t>(o->nrow) > c) c = 5 * static_cast<int64_t>(o->nrow);
  c += 1;
  // Entries dropped while factoring were counted but took no storage, so wsze does not reflect
  // them. U gets a quarter on top: nzu = 100 adds 125.
  if (o->droplwhilefactor) c += o->nzl;
  if (o->dropuwhilefactor) c += o->nzu + o->nzu / 4;
  // A factorization that stopped short of its last pivot knows the factor
  // only up to there: the dense bound of the rest, up to three times the
  // rule's size, saves the restarts that each double the storage once more.
  c += std::min(o->restartrest, 3 * c);
  *capacity = c > INT32_MAX ? INT32_MAX : static_cast<int32_t>(c);
  return LU_RES_OK;
}

int32_t ludat_getcapacity(const lut *o) { return o->wsze; }
int32_t ludat_getresizeflag(const lut *o) { return o->resizeflag; }

void lu_worksizes(int32_t m, int32_t n, int32_t *a, int32_t *b, int32_t *c)
{
  *a = m + 3 * n;
  *b = m + 2 * n;
  *c = 2 * n;
}

void lu_worksizes64(int32_t m, int32_t n, int64_t *a, int64_t *b, int64_t *c)
{
  *a = m + 3 * static_cast<int64_t>(n);
  *b = m + 2 * static_cast<int64_t>(n);
  *c = 2 * static_cast<int64_t>(n);
}

int32_t ludat_putnumrow(lut *o, int32_t k)
{
  if (k > o->maxnrow) return LU_RES_MAXDIM;
  if (k != o->nrow) {
    o->nrow = k;
    o->factormode = 0;
    // A new row count also voids the order; a new column count in ludat_putnumcol voids only the
    // factorization.
    o->ordervalid = 0;
  }
  return LU_RES_OK;
}

int32_t ludat_putnumcol(lut *o, int32_t k)
{
  if (k > o->maxncol) return LU_RES_MAXDIM;
  if (k != o->ncol) {
    o->ncol = k;
    o->factormode = 0;
  }
  return LU_RES_OK;
}

int32_t ludat_getnumrow(const lut *o) { return o->nrow; }
int32_t ludat_getnumcol(const lut *o) { return o->ncol; }
bool ludat_isfactored(const lut *o) { return o && o->factormode == 3; }
void ludat_invalidate(lut *o) { o->factormode = 0; }
int32_t ludat_getnumupdates(const lut *o) { return o->numupd; }

int32_t ludat_resetnumupdates(lut *o)
{
  o->numupd = 0;
  return LU_RES_OK;
}

// L fills the storage from its upper end downwards, so its size is the distance from lbegfac to
// wsze: 1000 − 940 gives 60.
void ludat_getnnz(const lut *o, int32_t *lcount, int32_t *ucount)
{
  *lcount = o->wsze - o->lbegfac;
  // The row counts leave out the pivots, so one per row is added: three rows with 2, 1 and 0
  // entries give 6.
  int64_t u = o->nrow;
  for (int32_t i = 0; i < o->nrow; ++i) u += o->uuser[i];
  *ucount = static_cast<int32_t>(u);
}

// Reads the fact* fields, not those that ludat_puttol and ludat_putpivotrule write, so later
// changes of the settings do not show here. Null outputs are skipped, and without a factorization
// none is written.
int32_t ludat_getfactorsettings(const lut *o, int32_t *rule, double *relpivtol,
                                double *abspivtol)
{
  if (!ludat_isfactored(o)) return LU_RES_NOTFACTORED;
  if (rule) *rule = o->factpivotrule;
  if (relpivtol) *relpivtol = o->factrelpivtol;
  if (abspivtol) *abspivtol = o->factabspivtol;
  return LU_RES_OK;
}

// Points into the object, so it is valid only until ludat_free. These statistics are separate from
// the cur and tot counter sets.
const lustatt *ludat_getworkcounters(const lut *o) { return &o->stats; }

int32_t ludat_puttol(lut *o, int32_t index, double value)
{
  switch (index) {
    case LU_TOL_DROP: o->droptol = value; break;
    case LU_TOL_ABSPIV: o->abspivtol = value; break;
    case LU_TOL_RELPIV:
      // Clamped to [1e-4, 0.9999] without an error: 0 is stored as 1e-4 and 1 as 0.9999, and
      // ludat_gettol returns the clamped value.
      o->relpivtol = value < 1e-4 ? 1e-4 : (value > 0.9999 ? 0.9999 : value);
      break;
    case LU_TOL_TOL3: o->tol3 = value; break;
    case LU_TOL_UPD: o->updtol = value < 0 ? 0 : value; break;
    case LU_TOL_SOLVEREL: o->solvereltol = value; break;
    case LU_TOL_SOLVEDROP: o->solvedroptol = value; break;
    default: sysenv_fatal(o->env, SRC, __LINE__, "ltol: %d", index);
  }
  return LU_RES_OK;
}

// Every index that ludat_puttol accepts can be read back.
double ludat_gettol(const lut *o, int32_t index)
{
  switch (index) {
    case LU_TOL_DROP: return o->droptol;
    case LU_TOL_ABSPIV: return o->abspivtol;
    case LU_TOL_RELPIV: return o->relpivtol;
    case LU_TOL_TOL3: return o->tol3;
    case LU_TOL_UPD: return o->updtol;
    case LU_TOL_SOLVEREL: return o->solvereltol;
    case LU_TOL_SOLVEDROP: return o->solvedroptol;
    default: sysenv_fatal(o->env, SRC, __LINE__, "%s", "");
  }
}

void ludat_resettols(lut *o)
{
  if (!o) return;
  o->pivotrule = 1;
  setdefaulttols(o);
}

int32_t ludat_putthreshold(lut *o, int32_t index, int32_t value)
{
  // Negative values are stored as 0, not rejected.
  if (value <= 0) value = 0;
  if (index == 0)
    o->searchlimit = value;
  else if (index == 1)
    o->refactorfreq = value;
  else
    sysenv_fatal(o->env, SRC, __LINE__, "Unknown treshold");
  return LU_RES_OK;
}

int32_t ludat_getthreshold(const lut *o, int32_t index, int32_t *value)
{
  // Only index 1 can be read back; index 0, which ludat_putthreshold accepts, is fatal here.
  if (index != 1) sysenv_fatal(o->env, SRC, __LINE__, "Unknown treshold");
  *value = o->refactorfreq;
  return LU_RES_OK;
}

int32_t ludat_putpivotrule(lut *o, int32_t rule)
{
  o->pivotrule = rule;
  return LU_RES_OK;
}

int32_t ludat_getpivotrule(const lut *o) { return o->pivotrule; }

// Another name for the pivot rule: both setters write the same field, so the last call wins.
int32_t ludat_putrefactorflag(lut *o, int32_t value) { return ludat_putpivotrule(o, value); }

int32_t ludat_getrefactorflag(const lut *o) { return ludat_getpivotrule(o); }

// Governs only the clock; calls and work are counted whether it is set or not.
int32_t ludat_putstatsflag(lut *o, int32_t flag)
{
  o->timing = flag ? 1 : 0;
  return LU_RES_OK;
}

// Stores the flag in dropl; the field droplwhilefactor, which ludat_getneededcapacity tests, is a
// different one and does not change here.
void ludat_putdroplwhilefactor(lut *o, int32_t flag) { o->dropl = flag; }
void ludat_putdropuwhilefactor(lut *o, int32_t flag) { o->dropu = flag; }
void ludat_putgrowwhilefactor(lut *o, int32_t flag) { o->growwhilefactor = flag; }

void ludat_putprogressfunc(lut *o, void *handle, lu_progressfunc function)
{
  o->progresshandle = handle;
  o->progressfunc = function;
}

void ludat_putfactorlog(lut *o, int32_t flag) { o->factorlog = flag; }

void ludat_putmaxwork(lut *o, int32_t use, uint64_t maxwork)
{
  o->usemaxwork = use;
  bigint_setuint64(&o->maxwork, maxwork);
}

void lu_countcall(lut *o, int32_t k)
{
  o->cur[k].count += 1;
  o->tot[k].count += 1;
}

// Both sets are charged in step, so zeroing cur in ludat_resetworkstats loses nothing from tot.
void lu_addwork(lut *o, int32_t k, uint64_t amount)
{
  bigint_adduint64(&o->cur[k].work, amount);
  bigint_adduint64(&o->tot[k].work, amount);
}

void lu_addtime(lut *o, int32_t k, const systimert *start, const systimert *end)
{
  systimert d;
  // The end time goes before the start time here, the reverse of this function's own parameters.
  sysenv_timerelapsed(o->env, &d, end, start);
  lu_addtimer(o, k, &d);
}

void lu_addtimer(lut *o, int32_t k, const systimert *t)
{
  sysenv_timeradd(o->env, &o->cur[k].time, t);
  sysenv_timeradd(o->env, &o->tot[k].time, t);
}

void lu_tick(const lut *o, systimert *t)
{
  // With timing off the clock is not read, yet t still gets a defined value.
  if (o->timing)
    sysenv_timerstart(o->env, t);
  else
    sysenv_timerzero(o->env, t);
}

// Expects start from an lu_tick made under the same timing flag: if timing is turned on in
// between, start is a zeroed timer and not a real start time. A null start books the call and its
// work without time.
void lu_charge(lut *o, int32_t k, uint64_t work, const systimert *start)
{
  lu_countcall(o, k);
  lu_addwork(o, k, work);
  if (o->timing && start) {
    systimert end;
    sysenv_timerstart(o->env, &end);
    lu_addtime(o, k, start, &end);
  }
}

void ludat_resetworkstats(lut *o) { zerocounters(o->env, o->cur); }

void lu_workname(const lut *o, int32_t k, char *text)
{
  const char *name = (k >= 0 && k < LU_NUMWORK) ? WORKNAMES[k] : "";
  // The buffer needs at least 21 bytes, as the longest names have 20 characters. An index out of
  // range gives an empty text.
  std::strcpy(text, name);
}

int64_t lu_getworkcount(const lut *o, int32_t k, int32_t set)
{
  // Set 1 is the total and every other value the current set. Unlike in lu_workname, k is not
  // checked and must lie in 0 .. LU_NUMWORK − 1; the same holds for the two getters below.
  return (set == 1 ? o->tot : o->cur)[k].count;
}

int32_t lu_getworkstat(const lut *o, int32_t k, int32_t set, bigint *work)
{
  bigint_copy(work, &(set == 1 ? o->tot : o->cur)[k].work);
  return LU_RES_OK;
}

int32_t lu_getworktime(const lut *o, int32_t k, int32_t set, systimert *time)
{
  *time = (set == 1 ? o->tot : o->cur)[k].time;
  return LU_RES_OK;
}
