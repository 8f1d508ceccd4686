// Interior-point factorization object: creation with its defaults, release
// of everything the set-up made, settings, the profile and its phase timers,
// the progress callback, the Cholesky result map and the sticky scratch
// allocation of the set-up.
//
// Failure: creation gives none when the record cannot be allocated; index
// misuse of the accessors is a failed internal check.
#include "homo/ipfac.h"

#include <atomic>
#include <cstring>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "homo/ipfacblkschur.h"
#include "homo/ipfacnextgen2.h"
#include "homo/ipfacops.h"
#include "homo/ipfacsetup.h"
#include "math/mathenv.h"

// The record starts out zeroed, so whatever the set-up has not made yet is null and the release
// routines can run at any stage. Settings go in after creation, the set-up then fills the record,
// ipfac_freesetup empties it for another set-up, and ipfac_free ends it. Phase timers and atomic
// tick counters gather the profile in the record along the way.
ipfact *ipfac_create(sysenvt *env, cottont *cotton, bufenv *buf, bufenv *buf2, mathenvt *menv,
                     int32_t numthreads, int32_t m, int32_t n, int32_t nbar, int32_t ngroup1,
                     int32_t ngroup2, int32_t keepscratch) {
  SYSENV_ASSERT(env, cotton && buf && buf2 && menv);
  SYSENV_ASSERT(env, m >= 0 && n >= 0 && nbar >= 0 && ngroup1 >= 0 && ngroup2 >= 0);
  ipfact *f = SYSENV_CALLOC(env, 1, ipfact);
  if (!f) return nullptr;
  f->env = env;
  f->buf = buf;
  f->buf2 = buf2;
  f->mathenv = menv;
  f->cotton = cotton;
  f->numthreads = numthreads;
  f->m = m;
  f->n = n;
  f->nbar = nbar;
  f->ngroup1 = ngroup1;
  f->ngroup2 = ngroup2;
  f->keepscratch = keepscratch;
  // At least one element is requested, so that a count of 0 cannot bring back a null block that
  // the check below would take for a lack of memory.
  f->adense = SYSENV_CALLOC(env, n > 0 ? n : 1, int32_t);
  f->wdense = SYSENV_CALLOC(env, ngroup1 > 0 ? ngroup1 : 1, int32_t);
  f->pdense = SYSENV_CALLOC(env, ngroup2 > 0 ? ngroup2 : 1, int32_t);
  if (!f->adense || !f->wdense || !f->pdense) {
    // The full release works on this half-made object because env and mathenv, which the release
    // steps read, were stored above.
    ipfac_free(&f);
    return nullptr;
  }
  f->ops = ipfac_getoptable(f);
  f->iparam[IPFAC_IPAR_DENSECOLS] = 1;
  // The values stand in index order, so IPFAC_DPAR_RELTOL (1) starts at 1e-13 and
  // IPFAC_DPAR_RELREG (3) at 0.
  const double ddef[IPFAC_NUMDPAR] = {1e-12, 1e-13, 0.0, 0.0, 1e-4, 0.0};
  std::memcpy(f->dparam, ddef, sizeof ddef);
  for (bigint &b : f->bigints) bigint_zero(&b);
  for (systimert &t : f->timers) sysenv_timerzero(env, &t);
  return f;
}

namespace {

void freepattern(sysenvt *env, ipfac_pattern *p) {
  SYSENV_FREE(env, p->colcnt);
  SYSENV_FREE(env, p->colstart);
  SYSENV_FREE(env, p->colrows);
  SYSENV_FREE(env, p->rowcnt);
  SYSENV_FREE(env, p->rowstart);
  SYSENV_FREE(env, p->rowcols);
  // Clearing the whole struct resets total as well as the pointers, so a repeated release meets an
  // empty pattern and no stale addresses.
  std::memset(p, 0, sizeof *p);
}

// Frees a block and clears the owner's pointer, so that a later set-up
// finds the field empty.
template <typename T>
void release(sysenvt *env, T *&block)
{
  SYSENV_FREE(env, block);
  block = nullptr;
}

}  // namespace

void ipfac_freebarschur(ipfact *f) {
  sysenvt *env = f->env;
  ipfac_barschur *b = &f->bar;
  SYSENV_FREE(env, b->matstart);
  SYSENV_FREE(env, b->order);
  SYSENV_FREE(env, b->singlestart);
  SYSENV_FREE(env, b->singlerow);
  SYSENV_FREE(env, b->singlecol);
  // singleval is math-environment memory and has to go back through that environment's freebuf.
  // The call takes the address of an untyped pointer, hence the local copy; the field itself is
  // cleared by the memset below.
  void *vals = b->singleval;
  f->mathenv->k.freebuf(f->mathenv, __FILE__, __LINE__, &vals);
  SYSENV_FREE(env, b->chunkcount);
  SYSENV_FREE(env, b->chunkstart);
  SYSENV_FREE(env, b->chunkbound);
  SYSENV_FREE(env, b->blocklist);
  SYSENV_FREE(env, b->patstart);
  SYSENV_FREE(env, b->patcum);
  SYSENV_FREE(env, b->patrow);
  SYSENV_FREE(env, b->patcol);
  SYSENV_FREE(env, b->work32);
  SYSENV_FREE(env, b->work64);
  SYSENV_FREE(env, b->matwork);
  std::memset(b, 0, sizeof *b);
}

// The dense flags, the name, setupdiag and setupexempt are left alone here, since a repeated
// set-up still needs them; ipfac_free releases those.
void ipfac_freesetup(ipfact *f)
{
  sysenvt *env = f->env;
  release(env, f->colchunks);
  release(env, f->rowchunks);
  f->numchunks = 0;
  freepattern(env, &f->grp1);
  freepattern(env, &f->grp2);
  freepattern(env, &f->grp3);
  release(env, f->perm);
  release(env, f->invperm);
  ipfac_freecholesky(f);
  release(env, f->prodcnt);
  release(env, f->prodstart);
  release(env, f->prodidx);
  release(env, f->dupcol);
  release(env, f->diagadd_pos);
  release(env, f->diagadd_coef);
  release(env, f->diagadd_col);
  // The switch and the count go down together with the arrays, so that no later step walks freed
  // entries.
  f->diagadd_on = 0;
  f->diagadd_count = 0;
  ipfac_freeproducts(f);
  ipfac_freebarschur(f);
  ipfacnextgen2_free(f, &f->ng2);
  ipfac_freedenseblocks(f);
  release(env, f->adensecopy);
  release(env, f->pairrowmap);
  ipfac_freescratch(f);
  ipfac_freedensepart(f);
  ipfac_blkschur_free(f);
  // The Cholesky object is gone by now, so an earlier factorization must no longer count as
  // present.
  f->factored = 0;
}

void ipfac_free(ipfact **fac)
{
  if (!fac || !*fac) return;
  ipfact *f = *fac;
  sysenvt *env = f->env;
  // The set-up state goes first because its release steps read env, mathenv and other fields of
  // the record, which itself is freed last.
  ipfac_freesetup(f);
  SYSENV_FREE(env, f->name);
  SYSENV_FREE(env, f->adense);
  SYSENV_FREE(env, f->wdense);
  SYSENV_FREE(env, f->pdense);
  SYSENV_FREE(env, f->setupdiag);
  SYSENV_FREE(env, f->setupexempt);
  SYSENV_FREE(env, f);
  *fac = nullptr;
}

void ipfac_freedenseblocks(ipfact *f) {
  release(f->env, f->ng2blocksize);
  release(f->env, f->ng2blockremain);
  release(f->env, f->ng2blockstart);
  release(f->env, f->ng2identity);
  f->ng2nblocks = 0;
}

int32_t ipfac_putname(ipfact *f, const char *name) {
  // The old name is dropped before the copy is made, so a failed copy leaves the object without a
  // name. For the same reason the argument must not point into the current name.
  SYSENV_FREE(f->env, f->name);
  f->name = nullptr;
  if (!name) return 0;
  f->name = SYSENV_STRDUP(f->env, name);
  return f->name ? 0 : 1;
}

void ipfac_putintparam(ipfact *f, int32_t i, int32_t value) {
  // Only the index is checked, with 10 the highest slot; the value is stored as given.
  SYSENV_ASSERT(f->env, i >= 0 && i < IPFAC_NUMIPAR);
  f->iparam[i] = value;
}

void ipfac_putdouparam(ipfact *f, int32_t i, double value) {
  SYSENV_ASSERT(f->env, i >= 0 && i < IPFAC_NUMDPAR);
  f->dparam[i] = value;
}

double ipfac_getdouparam(const ipfact *f, int32_t i) {
  SYSENV_ASSERT(f->env, i >= 0 && i < IPFAC_NUMDPAR);
  return f->dparam[i];
}

void ipfac_putordermethod(ipfact *f, int32_t code) { f->ordermethod = code; }

// A null func switches the callback off, and progress calls then answer 0.
void ipfac_putprogressfunc(ipfact *f, void *handle, ipfac_progressfunc func) {
  f->progresshandle = handle;
  f->progressfunc = func;
}

namespace {

// Calls the progress function with a fresh stop cell; 0 without a function.
int32_t callprogress(ipfact *f, int32_t phase) {
  if (!f->progressfunc) return 0;
  int32_t stop = 0;
  // The function receives the object's own arrays and not copies, so it sees the running profile.
  // Its answer comes back through stop alone; a cell left untouched means go on.
  f->progressfunc(f->progresshandle, phase, f->bigints, f->counts, f->lcounts, f->timers,
                  f->timercounts, f->atomictimes, f->atomiccounts, &stop);
  return stop;
}

}  // namespace

void ipfac_progress(ipfact *f, int32_t phase, int32_t *result) {
  // The callback runs even when *result already holds a code, but the first non-zero code wins: 1
  // stays 1 when the answer is 5, while 0 becomes 5.
  int32_t answer = callprogress(f, phase);
  if (*result == 0) *result = answer;
}

int32_t ipfac_callprogress(ipfact *f, int32_t phase) { return callprogress(f, phase); }

int32_t ipfac_getcount(const ipfact *f, int32_t i) {
  SYSENV_ASSERT(f->env, i >= 0 && i < IPFAC_NUMCOUNT);
  return f->counts[i];
}

int64_t ipfac_getlcount(const ipfact *f, int32_t i) {
  SYSENV_ASSERT(f->env, i >= 0 && i < IPFAC_NUMLCOUNT);
  return f->lcounts[i];
}

bigint *ipfac_getworkcounter(ipfact *f, int32_t i) {
  SYSENV_ASSERT(f->env, i >= 0 && i < IPFAC_NUMBIGINT);
  return &f->bigints[i];
}

void ipfac_getprofile(const ipfact *f, bigint *bigints, int32_t *counts, int64_t *lcounts,
                      systimert *timers, int32_t *timercounts, int64_t *atomictimes,
                      int64_t *atomiccounts) {
  // The lengths come from the object's fields, so the caller's arrays need the full sizes, such as
  // 39 bigints and 144 timers.
  std::memcpy(bigints, f->bigints, sizeof f->bigints);
  std::memcpy(counts, f->counts, sizeof f->counts);
  std::memcpy(lcounts, f->lcounts, sizeof f->lcounts);
  std::memcpy(timers, f->timers, sizeof f->timers);
  std::memcpy(timercounts, f->timercounts, sizeof f->timercounts);
  for (int32_t i = 0; i < IPFAC_NUMATOMIC; ++i) {
    // Other threads may be adding to these cells. Time and count are loaded one after the other,
    // so a pair can stem from slightly different moments.
    atomictimes[i] = std::atomic_ref<const int64_t>(f->atomictimes[i]).load();
    atomiccounts[i] = std::atomic_ref<const int64_t>(f->atomiccounts[i]).load();
  }
}

int32_t ipfac_mapspcholresult(sysenvt *env, int32_t result) {
  switch (result) {
    case 0:
    case 1:
    case 2:
      return result;
    case 3:
      return 4;
    default:
      sysenv_fatal(env, __FILE__, __LINE__, "sr: %d\n", result);
  }
}

bool ipfac_profiling(const ipfact *f) { return f->iparam[IPFAC_IPAR_PROFILE] > 0; }

void ipfac_phasebegin(const ipfact *f, systimert *start) {
  // The setting should stay the same until ipfac_phaseend: switched on in between, the end would
  // measure from a zeroed start.
  if (ipfac_profiling(f))
    sysenv_timerstart(f->env, start);
  else
    sysenv_timerzero(f->env, start);
}

void ipfac_phaseend(ipfact *f, int32_t i, const systimert *start, int32_t count) {
  SYSENV_ASSERT(f->env, i >= 0 && i < IPFAC_NUMTIMER);
  // With profiling on, count has no effect and the call adds one. With it off, count 2 still adds
  // one call, not two, and no time. These are plain increments, so threads must not close the same
  // timer at once; ipfac_ticksadd serves concurrent code.
  if (ipfac_profiling(f)) {
    sysenv_timeraccum(f->env, &f->timers[i], nullptr, start);
    ++f->timercounts[i];
  } else if (count == 2) {
    ++f->timercounts[i];
  }
}

void ipfac_ticksadd(ipfact *f, int32_t i, int64_t startticks) {
  SYSENV_ASSERT(f->env, i >= 0 && i < IPFAC_NUMATOMIC);
  if (!ipfac_profiling(f)) return;
  osutil_accumelapsed(&f->atomictimes[i], startticks);
  std::atomic_ref<int64_t>(f->atomiccounts[i]).fetch_add(1);
}

void *ipfac_scratchalloc(const char *file, int line, ipfact *f, size_t bytes, int32_t *failed) {
  // Thanks to the sticky flag a caller can make several requests in a row and test *failed once at
  // the end.
  if (*failed) return nullptr;
  void *p = bufenv_alloc(file, line, f->buf, bytes);
  if (!p) *failed = 1;
  return p;
}

void ipfac_scratchfree(const char *file, int line, ipfact *f, void **block) {
  // The block must come from f->buf, as those of ipfac_scratchalloc do, and not from buf2.
  bufenv_free(file, line, f->buf, block);
}

namespace {

// The initializer is positional, so its order has to follow the fields of ipfac_optable. The table
// holds no per-object state, which lets all objects share it.
const ipfac_optable optable = {ipfac_factor,      ipfac_solve,   ipfac_setup,
                               ipfac_factorkernel, ipfac_solvewithcallbacks, ipfac_mulvecs,
                               ipfac_mulmatrix,    ipfac_mulblock};

}  // namespace

const ipfac_optable *ipfac_getoptable(const ipfact *) { return &optable; }

bigint *ipfac_getbigint(ipfact *f, int32_t i) { return ipfac_getworkcounter(f, i); }

systimert *ipfac_gettimerval(ipfact *f, int32_t i) {
  SYSENV_ASSERT(f->env, i >= 0 && i < IPFAC_NUMTIMER);
  return &f->timers[i];
}

int64_t ipfac_getatomiccount(const ipfact *f, int32_t i) {
  SYSENV_ASSERT(f->env, i >= 0 && i < IPFAC_NUMATOMIC);
  return std::atomic_ref<const int64_t>(f->atomiccounts[i]).load();
}

// Gives the accumulated time of slot i, whereas ipfac_getatomiccount gives the number of calls
// added to the same slot.
int64_t ipfac_getatomicitem(const ipfact *f, int32_t i) {
  SYSENV_ASSERT(f->env, i >= 0 && i < IPFAC_NUMATOMIC);
  return std::atomic_ref<const int64_t>(f->atomictimes[i]).load();
}

// These three hand out the live arrays without an index check, and the pointers die with the
// object; ipfac_getprofile makes copies instead.
bigint *ipfac_getbigints(ipfact *f) { return f->bigints; }
int32_t *ipfac_getcounts(ipfact *f) { return f->counts; }
int64_t *ipfac_getlcounts(ipfact *f) { return f->lcounts; }
double ipfac_gettaupivot(const ipfact *f) { return f->taupivot; }
