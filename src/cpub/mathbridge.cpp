// Stand-ins for the math environment's value arrays and kernels (see
// mathbridge.h), over the system environment, a buffer environment and the
// real-vector kernels.
#include "cpub/mathbridge.h"

#include "cpub/bufenv.h"
#include "cpub/rvector.h"
#include "cpub/sysenv.h"

#include <atomic>
#include <cstring>

// Wrappers that allocate, release, copy, scatter and permute arrays of doubles and keep a caller's
// error flag; the math environment argument is ignored throughout. Value arrays come from the
// system environment, while mathbridge_permute takes its scratch from a buffer environment. That
// function returns nothing, so a caller clears the flag first and reads it afterwards to learn of
// a failure.
void mathbridge_assertenv(sysenvt *, const mathenvt *) {}

double *mathbridge_allocvalues(const mathenvt *, sysenvt *env, const char *file, int line,
                               int64_t n)
{
  return static_cast<double *>(sysenv_alloc(env, file, line, n, sizeof(double)));
}

void mathbridge_freevalues(const mathenvt *, sysenvt *env, const char *file, int line,
                           double **values)
{
  if (!*values) return;
  sysenv_assert(env, file, line, line >= 0);
  sysenv_free(env, file, line, *values);
  *values = nullptr;
}

void mathbridge_copy(const mathenvt *, int64_t n, const double *x, double *y)
{
  // The test keeps a negative n from turning into a huge byte count.
  if (n > 0) std::memcpy(y, x, n * sizeof(double));
}

void mathbridge_scatter(const mathenvt *, int32_t n, const double *values, const int32_t *idx,
                        double *dense)
{
  rvec_scatter(n, values, idx, dense);
}

void mathbridge_clearflag(const mathenvt *, sysenvt *env, int32_t *flag)
{
  SYSENV_ASSERT(env, reinterpret_cast<uintptr_t>(flag) % 4 == 0);
  std::atomic_ref<int32_t>(*flag).store(0);
}

int32_t mathbridge_readflag(const mathenvt *, int32_t *flag)
{
  return std::atomic_ref<int32_t>(*flag).load();
}

void mathbridge_permute(const mathenvt *, bufenv *buffers, int64_t n, double *x,
                        const int64_t *perm, int32_t *flag)
{
  if (n < 1) return;
  auto *work = static_cast<double *>(bufenv_alloc(__FILE__, __LINE__, buffers, n * sizeof(double)));
  if (!work) {
    int32_t expected = 0;
    // Only a flag still at 0 becomes 1, so a nonzero value already there is kept.
    std::atomic_ref<int32_t>(*flag).compare_exchange_strong(expected, 1);
    return;
  }
  // With x = {10, 20, 30} and perm = {2, 0, 1}, work becomes {30, 10, 20}; writing straight into x
  // would overwrite entries still to be read.
  for (int64_t i = 0; i < n; ++i) work[i] = x[perm[i]];
  std::memcpy(x, work, n * sizeof(double));
  bufenv_free(__FILE__, __LINE__, buffers, reinterpret_cast<void **>(&work));
}
