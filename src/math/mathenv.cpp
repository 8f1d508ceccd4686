// Math environment: creation with the binding chosen by processor class, and
// the table's own services (padded leading dimensions, work arrays carved from
// scratch buffers, the failure-status word, the summary).
//
// Both bindings hand their BLAS and LAPACK work to the same library here; they
// differ, as the two vendor bindings they stand for, in the work-array sizes
// of the eigenvalue kernels and in the transposition routine.
#include "math/mathenv.h"

#include <cblas.h>

#include <cstdarg>
#include <cstdint>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "math/mathenv_kernels.h"

namespace {

// Tested once, by mathenv_create. A class outside these four gets the default binding, so a new
// processor class needs no entry here unless it wants the alternative one.
bool alternative_class(int32_t processorclass)
{
  return processorclass == 100 || processorclass == 120 || processorclass == 1000 ||
         processorclass == 1005;
}

// The paired slots calloc/callocb, slice/sliceb and slice2d/slice2db each share one function, so a
// caller may use either name with the same result.
void fill_services(mathenv_table &t)
{
  t.padld = mathenv_padld;
  t.calloc = mathenv_calloc;
  t.callocb = mathenv_calloc;
  t.alloc = mathenv_alloc;
  t.freebuf = mathenv_freebuf;
  t.slice = mathenv_slice;
  t.sliceb = mathenv_slice;
  t.getslice = mathenv_getslice;
  t.slice2d = mathenv_slice2d;
  t.slice2db = mathenv_slice2d;
  t.statusinit = mathenv_statusinit;
  t.statusget = mathenv_statusget;
  t.statustake = mathenv_statustake;
  t.statuspeek = mathenv_statuspeek;
  t.summary = mathenv_summary;
}

// These slots are the same in both bindings. Other kernels go through them too: mathenv_geadd adds
// its separate vectors with k.axpy, so the table must be filled before a kernel runs.
void fill_vector(mathenv_table &t)
{
  t.scalcopy = mathenv_scalcopy;
  t.scalecopy = mathenv_scalecopy;
  t.scalcopy64 = mathenv_scalcopy64;
  t.axpy = mathenv_axpy;
  t.axpy64 = mathenv_axpy64;
  t.axpby = mathenv_axpby;
  t.copy = mathenv_copy;
  t.copy64 = mathenv_copy64;
  t.dot = mathenv_dot;
  t.dot64 = mathenv_dot64;
  t.fill = mathenv_fill;
  t.allfinite = mathenv_allfinite;
  t.vecmax = mathenv_vecmax;
  t.vecmin = mathenv_vecmin;
  t.amax = mathenv_amax;
  t.amax64 = mathenv_amax64;
  t.asum = mathenv_asum;
  t.asum64 = mathenv_asum64;
  t.nrm2 = mathenv_nrm2;
  t.nrm264 = mathenv_nrm264;
  t.permute = mathenv_permute;
  t.permute64 = mathenv_permute64;
  t.scal = mathenv_scal;
  t.scal64 = mathenv_scal64;
  t.sort = mathenv_sort;
  t.sum = mathenv_sum;
  t.sum64 = mathenv_sum64;
  t.sumsq = mathenv_sumsq;
  t.sumsq64 = mathenv_sumsq64;
  t.swap = mathenv_swap;
  t.vdiv = mathenv_vdiv;
  t.vmul = mathenv_vmul;
  t.zero = mathenv_zero;
  t.iszero = mathenv_iszero;
}

// The slots transpose, mineig and syevd are left out here because they depend on the binding;
// fill_binding sets them.
void fill_dense(mathenv_table &t)
{
  t.geadd = mathenv_geadd;
  t.gecopy = mathenv_gecopy;
  t.unpacklower = mathenv_unpacklower;
  t.gemv = mathenv_gemv;
  t.pgemv = mathenv_pgemv;
  t.symv = mathenv_symv;
  t.syr = mathenv_syr;
  t.trsv = mathenv_trsv;
  t.gezero = mathenv_gezero;
  t.gemm = mathenv_gemm;
  t.gesdd = mathenv_gesdd;
  t.potrf = mathenv_potrf;
  t.syrk = mathenv_syrk;
  t.syrkrec = mathenv_syrkrec;
  t.syrktrap = mathenv_syrktrap;
  t.syr2k = mathenv_syr2k;
  t.trmm = mathenv_trmm;
  t.trsm = mathenv_trsm;
  t.paxpy = mathenv_paxpy;
  t.pdot = mathenv_pdot;
  t.pgemm = mathenv_pgemm;
  t.pgemmrec = mathenv_pgemmrec;
  t.ppotrf = mathenv_ppotrf;
  t.psyrk = mathenv_psyrk;
  t.psyrkrec = mathenv_psyrkrec;
  t.psyrktrap = mathenv_psyrktrap;
  t.ptrmm = mathenv_ptrmm;
  t.ptrsm = mathenv_ptrsm;
  t.trapadd = mathenv_trapadd;
  t.trapscatter = mathenv_trapscatter;
  t.sytrd = mathenv_sytrd;
}

void fill_sparse(mathenv_table &t)
{
  t.axpyi = mathenv_axpyi;
  t.axpyi64 = mathenv_axpyi64;
  t.doti = mathenv_doti;
  t.doti64 = mathenv_doti64;
  t.dotii = mathenv_dotii;
  t.amaxi = mathenv_amaxi;
  t.asumi = mathenv_asumi;
  t.nrm2i = mathenv_nrm2i;
  t.nrm2i64 = mathenv_nrm2i64;
  t.sumsqi = mathenv_sumsqi;
  t.sumsqi64 = mathenv_sumsqi64;
  t.gthr = mathenv_gthr;
  t.gthr64 = mathenv_gthr64;
  t.gthrmove = mathenv_gthrmove;
  t.gthrcols = mathenv_gthrcols;
  t.scali = mathenv_scali;
  t.sctr = mathenv_sctr;
  t.zeroidx = mathenv_zeroidx;
  t.sptranspose = mathenv_sptranspose;
  t.spmv = mathenv_spmv;
  t.productplan = sparseblas_productplan;
  t.pspmv = mathenv_pspmv;
  t.spblasfree = mathenv_spblasfree;
}

void fill_binding(mathenv_table &t, bool alternative)
{
  fill_services(t);
  fill_vector(t);
  fill_dense(t);
  fill_sparse(t);
  // Only these three slots differ between the bindings. The syevd entry also serves as the
  // binding's mark in mathenv_isalternative, so its two functions must stay distinct.
  t.transpose = alternative ? mathenv_transpose_alt : mathenv_transpose;
  t.mineig = alternative ? mathenv_mineig_alt : mathenv_mineig;
  t.syevd = alternative ? mathenv_syevd_alt : mathenv_syevd;
}

// The processor record; a system environment without one is an internal
// error.
const sysenv_platform *platform_of(sysenvt *env)
{
  const sysenv_platform *record = nullptr;
  if (!sysenv_getplatforminfo(env, &record)) {
    SYSENV_ASSERT(env, false);
    return nullptr;
  }
  return record;
}

}  // namespace

mathenvt *mathenv_create(sysenvt *env, bufenv *buffers)
{
  // Looked up before the allocation, so a failure here leaves nothing to free.
  const sysenv_platform *platform = platform_of(env);
  if (!platform) return nullptr;
  mathenvt *menv = SYSENV_CALLOC(env, 1, mathenvt);
  if (!menv) return nullptr;
  menv->env = env;
  // Borrowed: mathenv_free releases the record but not this scratch allocator, which must outlive
  // the kernels that draw work arrays from it.
  menv->buffers = buffers;
  menv->alignunit = 2;
  menv->blocksize = 8;
  fill_binding(menv->k, alternative_class(platform->processorclass));
  // Parallelism comes from the parallel-loop layer only: the BLAS leaves run
  // on the thread that calls them. Setting the count starts the BLAS's own
  // thread pool anew in a forked child, which can fail under an
  // address-space limit, so it is set only when it is not one already.
  if (openblas_get_num_threads() != 1) openblas_set_num_threads(1);
  return menv;
}

void mathenv_free(mathenvt **menv)
{
  if (!menv || !*menv) return;
  // Read out first, since the pointer lives in the record about to be freed.
  sysenvt *env = (*menv)->env;
  if (!platform_of(env)) return;
  SYSENV_FREE(env, *menv);
  *menv = nullptr;
}

bool mathenv_isalternative(const mathenvt *menv) { return menv->k.syevd == mathenv_syevd_alt; }

// Squares up to the largest power-of-two exponent, then multiplies in the rest. For k = -27, c is
// 27, squaring stops at b = 16 with x = 65536, the remaining 11 is one factor 256 and three
// doublings, and the result is 1 / 2^27.
double mathenv_pow2(int32_t k)
{
  if (k == 0) return 1.0;
  // Widened before the negation, because the negative of the smallest int32_t does not fit in 32
  // bits.
  int64_t c = k < 0 ? -static_cast<int64_t>(k) : k;
  // x = 2^b with b the largest power of two not above c.
  double x = 2.0;
  int64_t b = 1;
  while (b <= c / 2) {
    x *= x;
    b *= 2;
  }
  int64_t rest = c - b;
  for (; rest >= 8; rest -= 8) x *= 256.0;
  for (; rest > 0; --rest) x *= 2.0;
  return k > 0 ? x : 1.0 / x;
}

// Sizes up to 1 come back unchanged; others are rounded up to even and moved off multiples of
// 2048, where successive columns tend to compete for the same cache sets. So 7 gives 8, and 2047
// gives 2048 and then 2050.
int32_t mathenv_padld(const mathenvt *menv, int32_t n)
{
  if (n <= 0 || n == 1) return n;
  int32_t r = n + n % 2;
  return r % 2048 == 0 ? r + 2 : r;
}

// n counts doubles and must not be negative, as the cast to size_t would make it huge.
double *mathenv_calloc(mathenvt *menv, const char *file, int line, int64_t n)
{
  return static_cast<double *>(
      sysenv_calloc(menv->env, file, line, static_cast<size_t>(n), sizeof(double)));
}

void *mathenv_alloc(mathenvt *menv, const char *file, int line, int64_t n)
{
  return sysenv_alloc(menv->env, file, line, static_cast<size_t>(n), 8);
}

double *mathenv_dalloc(mathenvt *menv, const char *file, int line, int64_t n)
{
  // Asks for at least one double, so a null result means short memory and not an empty request.
  return static_cast<double *>(mathenv_alloc(menv, file, line, n > 0 ? n : 1));
}

void mathenv_dfree(mathenvt *menv, const char *file, int line, double **a)
{
  void *block = *a;
  mathenv_freebuf(menv, file, line, &block);
  *a = nullptr;
}

// Takes blocks from the system environment's allocator, not scratch from the buffer environment.
// The pointer is nulled, so a second call does nothing.
void mathenv_freebuf(mathenvt *menv, const char *file, int line, void **block)
{
  if (!*block) return;
  sysenv_assert(menv->env, file, line, line >= 0);
  sysenv_free(menv->env, file, line, *block);
  *block = nullptr;
}

// Carves n doubles at the next aligned place and moves the position past them. With a 16-byte
// aligned buffer, position 3 and n = 5, the slice starts at 4 and the position becomes 9; the next
// slice starts at 10. The caller must size the buffer for these gaps, up to one double per slice.
void mathenv_slice(mathenvt *menv, const char *file, int line, int64_t *position, int64_t length,
                   double *buffer, int64_t n, double **result)
{
  *result = nullptr;
  // An empty slice of no buffer is allowed: the result is null and the position stays.
  if (!buffer) {
    if (n != 0)
      sysenv_fatal(menv->env, file, line, "buf==NULL && slicesize!=0 slicesize: %llu",
                   static_cast<unsigned long long>(n));
    return;
  }
  // The unit is 2 doubles, 16 bytes. The search below steps by whole doubles, so it ends only if
  // the buffer itself is 8-byte aligned.
  const uintptr_t unit = static_cast<uintptr_t>(menv->alignunit) * sizeof(double);
  int64_t p = *position;
  while (reinterpret_cast<uintptr_t>(buffer + p) % unit != 0) ++p;
  *result = buffer + p;
  *position = p + n;
}

void mathenv_getslice(mathenvt *menv, const char *file, int line, int64_t *position, double *buffer,
                      int64_t length, int64_t n, double **result)
{
  // Same as mathenv_slice except for the parameter order: buffer and length are swapped back here.
  mathenv_slice(menv, file, line, position, length, buffer, n, result);
}

void mathenv_slice2d(mathenvt *menv, const char *file, int line, int64_t *position,
                     int64_t length, double *buffer, int32_t rows, int32_t cols,
                     double **result)
{
  // The product is formed in 64 bits: 50000 by 50000 is 2.5e9 entries, too many for int32_t.
  mathenv_slice(menv, file, line, position, length, buffer,
                static_cast<int64_t>(rows) * static_cast<int64_t>(cols), result);
}

void mathenv_statusinit(mathenvt *menv, int32_t flag, int32_t *status)
{
  // The atomic compare-and-swap used on this word later relies on its natural alignment. The store
  // below is a plain one, so initialise before kernels share the word.
  SYSENV_ASSERT(menv->env, reinterpret_cast<uintptr_t>(status) % 4 == 0);
  *status = 0;
}

int32_t mathenv_statusget(mathenvt *menv, int32_t *status)
{
  int32_t expected = 0;
  // An atomic read: swapping 0 for 0 changes nothing, and a mismatch loads the current value into
  // expected. A word holding 3 thus returns 3 and keeps it.
  __atomic_compare_exchange_n(status, &expected, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return expected;
}

// Reads and clears in two plain steps, so call it once the kernels sharing the word have finished.
// Clearing lets mathenv_statusset record a new failure, which it does only from 0.
int32_t mathenv_statustake(mathenvt *menv, int32_t *status)
{
  int32_t value = *status;
  *status = 0;
  return value;
}

// A plain read that leaves the code in place, without the ordering mathenv_statusget gives between
// threads.
int32_t mathenv_statuspeek(mathenvt *menv, int32_t *status) { return *status; }

void mathenv_summary(mathenvt *menv, ...) { sysenv_printf(menv->env, "\n%s\n", "*** mathenv summary"); }
