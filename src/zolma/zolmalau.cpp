// Exported dense linear-algebra functions: argument checks, the kernels of
// the environment's math environment, and the translation of the kernels'
// status word into a response code.
//
// Every argument error leaves through lau_argerror, the one place where it
// is to be reported to the environment's error channel.
#include "zolma/zolmalau.h"

#include "math/mathenv.h"
#include "zolma.h"
#include "zolma/zolmaenv.h"

#include <cstring>
#include <initializer_list>

namespace {

// The argument-error exit of the functions below.
int32_t lau_argerror(int32_t code) { return code; }

// Whether an array of n > 0 entries that the call reads or writes is null.
bool missing(int64_t n, std::initializer_list<const void *> arrays)
{
  // Without entries a null array is acceptable. Matrix callers pass a product of extents, so one
  // zero extent is enough to waive the test.
  if (n <= 0) return false;
  for (const void *a : arrays)
    if (!a) return true;
  return false;
}

// Whether a flag argument is neither 0 nor 1. The argument is read as the
// integer the caller passed: a C caller may pass any int for an enumeration,
// a value that C++ may not load as the enumeration's type.
template <class Flag>
bool bad_flag(const Flag &flag)
{
  // The copy below fills exactly four bytes from the flag, so a type of another size must not
  // compile.
  static_assert(sizeof(Flag) == sizeof(int32_t));
  int32_t value;
  std::memcpy(&value, &flag, sizeof value);
  // As unsigned, -1 becomes 4294967295, so this one comparison rejects negative values as well as
  // 2 and above.
  return static_cast<uint32_t>(value) > 1;
}

// Any value other than 1 means no transpose, so a bad flag has to be rejected before this call or
// it would pass unnoticed.
inline int32_t trans_code(int32_t value) { return value == 1 ? MATHENV_TRANS : MATHENV_NOTRANS; }

// Likewise, any value other than 1 selects the lower triangle.
inline int32_t uplo_code(int32_t value) { return value == 1 ? MATHENV_UPPER : MATHENV_LOWER; }

// Resolves an environment handle to its math environment; a null handle is
// the global environment. The library does not create environments yet, so
// there is no global environment and no handle to resolve: every call gets
// ZLM_RES_ERR_NULL_ENV.
int32_t lau_resolve(ZLMenv_t env, mathenvt **menv)
{
  *menv = nullptr;
  // Works on the local copy of the handle, so whatever is resolved into it does not reach the
  // caller's variable. On failure *menv stays null.
  if (const int32_t r = zolmaenv_resolveenv(&env)) return r;
  *menv = env->math;
  // An environment that has no math environment is answered like a missing one.
  return *menv ? ZLM_RES_OK : ZLM_RES_ERR_NULL_ENV;
}

// A zero-filled n x n work matrix of the math environment, or none.
double *work_matrix(mathenvt *menv, int32_t n)
{
  // The size is multiplied in 64 bits: n = 50000 needs 2500000000 entries, more than a 32-bit
  // integer holds. The caller must release the matrix with freebuf of the same math environment.
  return menv->k.calloc(menv, __FILE__, __LINE__, static_cast<int64_t>(n) * n);
}

}  // namespace

// Kernels that can fail write a status word, which this turns into a response code. A status
// without a case of its own becomes the unknown error, so a new kernel status needs a new case
// here.
int32_t zolmalau_rescode(int32_t status)
{
  switch (status) {
    case MATHENV_OK:
      return ZLM_RES_OK;
    case MATHENV_ERR_SPACE:
      return ZLM_RES_ERR_SPACE;
    case MATHENV_ERR_NOTPOSDEF:
      return ZLM_RES_ERR_LAU_NOT_POSITIVE_DEFINITE;
    default:
      return ZLM_RES_ERR_LAU_UNKNOWN;
  }
}

int32_t zolmalau_axpy(mathenvt *menv, int32_t n, double alpha, const double *x, double *y)
{
  // A zero or negative n is no argument error here: null arrays are then accepted and the kernel
  // gets n as it is.
  if (missing(n, {x, y})) return lau_argerror(ZLM_RES_ERR_NULL_POINTER);
  menv->k.axpy(n, alpha, x, 1, y, 1);
  return ZLM_RES_OK;
}

int32_t zolmalau_dot(mathenvt *menv, int32_t n, const double *x, const double *y, double *xty)
{
  // The result is tested with a count of 1 because it is written even when n is 0 and x and y may
  // be null.
  if (missing(1, {xty}) || missing(n, {x, y})) return lau_argerror(ZLM_RES_ERR_NULL_POINTER);
  *xty = menv->k.dot(n, x, 1, y, 1);
  return ZLM_RES_OK;
}

int32_t zolmalau_gemv(mathenvt *menv, int32_t transa, int32_t m, int32_t n, double alpha,
                      const double *a, const double *x, double beta, double *y)
{
  if (bad_flag(transa)) return lau_argerror(ZLM_RES_ERR_LAU_ARG_TRANSA);
  if (m < 0) return lau_argerror(ZLM_RES_ERR_LAU_ARG_M);
  if (n < 0) return lau_argerror(ZLM_RES_ERR_LAU_ARG_N);
  // The matrix is stored as m x n in both cases; transposing swaps the vector lengths. With m = 2
  // and n = 3, x has 3 entries and y has 2; transposed, x has 2 and y has 3.
  const int64_t xlen = transa == 1 ? m : n, ylen = transa == 1 ? n : m;
  if (missing(int64_t{m} * n, {a}) || missing(xlen, {x}) || missing(ylen, {y}))
    return lau_argerror(ZLM_RES_ERR_NULL_POINTER);
  // Storage is by columns without gaps, so entry (i, j) is a[i + j * m] and m is also the leading
  // dimension.
  menv->k.gemv(menv, MATHENV_COLMAJOR, trans_code(transa), m, n, alpha, a, m, x, 1, beta, y, 1);
  return ZLM_RES_OK;
}

int32_t zolmalau_gemm(mathenvt *menv, int32_t transa, int32_t transb, int32_t m, int32_t n,
                      int32_t k, double alpha, const double *a, const double *b, double beta,
                      double *c)
{
  if (bad_flag(transa)) return lau_argerror(ZLM_RES_ERR_LAU_ARG_TRANSA);
  if (bad_flag(transb)) return lau_argerror(ZLM_RES_ERR_LAU_ARG_TRANSB);
  if (m < 0) return lau_argerror(ZLM_RES_ERR_LAU_ARG_M);
  if (n < 0) return lau_argerror(ZLM_RES_ERR_LAU_ARG_N);
  if (k < 0) return lau_argerror(ZLM_RES_ERR_LAU_ARG_K);
  // The inputs are required only when all three extents are positive: with k = 0 there is no
  // product to form, and only c has to be there.
  if (missing(int64_t{m} * n, {c}) || missing(int64_t{m} * n * k, {a, b}))
    return lau_argerror(ZLM_RES_ERR_NULL_POINTER);
  int32_t status;
  // The status starts uninitialized and is read after the kernel, so it must be set first.
  menv->k.statusinit(menv, 0, &status);
  // The leading dimension is the row count as stored, before transposing. With m = 2, n = 3, k =
  // 4, a is 2 x 4 (lda 2) or, transposed, 4 x 2 (lda 4); b is 4 x 3 (ldb 4) or 3 x 4 (ldb 3).
  const int32_t lda = transa == 1 ? k : m;
  const int32_t ldb = transb == 1 ? n : k;
  menv->k.gemm(menv, MATHENV_COLMAJOR, trans_code(transa), trans_code(transb), m, n, k, alpha, a,
               lda, b, ldb, beta, c, m, &status);
  return zolmalau_rescode(status);
}

int32_t zolmalau_syrk(mathenvt *menv, int32_t uplo, int32_t trans, int32_t n, int32_t k,
                      double alpha, const double *a, double beta, double *c)
{
  if (bad_flag(uplo)) return lau_argerror(ZLM_RES_ERR_LAU_ARG_UPLO);
  if (bad_flag(trans)) return lau_argerror(ZLM_RES_ERR_LAU_ARG_TRANS);
  if (n < 0) return lau_argerror(ZLM_RES_ERR_LAU_ARG_N);
  if (k < 0) return lau_argerror(ZLM_RES_ERR_LAU_ARG_K);
  // The result is n x n, so n alone tells whether it has entries.
  if (missing(n, {c}) || missing(int64_t{n} * k, {a}))
    return lau_argerror(ZLM_RES_ERR_NULL_POINTER);
  int32_t status;
  menv->k.statusinit(menv, 0, &status);
  // The product is n x n either way: a is stored as n x k, or as k x n when transposed.
  const int32_t lda = trans == 1 ? k : n;
  menv->k.syrk(menv, MATHENV_COLMAJOR, uplo_code(uplo), trans_code(trans), n, k, alpha, a, lda,
               beta, c, n, &status);
  return zolmalau_rescode(status);
}

// Expects uplo to be 0 or 1 already; ZLM_potrf tests it, and other callers must do the same. The
// factor replaces the matrix in a.
int32_t zolmalau_potrf(mathenvt *menv, int32_t uplo, int32_t n, double *a)
{
  if (n < 1) return ZLM_RES_OK;
  if (missing(n, {a})) return lau_argerror(ZLM_RES_ERR_NULL_POINTER);
  int32_t status;
  menv->k.statusinit(menv, 0, &status);
  menv->k.potrf(menv, uplo_code(uplo), n, a, n, &status);
  // A matrix that is not positive definite shows only in the status, so this translation is what
  // tells the caller.
  return zolmalau_rescode(status);
}

int32_t zolmalau_syevd(mathenvt *menv, int32_t uplo, int32_t n, double *a, double *w)
{
  // Tested before the size, so a bad flag is reported even for an empty matrix.
  if (bad_flag(uplo)) return lau_argerror(ZLM_RES_ERR_LAU_ARG_UPLO);
  if (n < 1) return ZLM_RES_OK;
  if (missing(n, {a, w})) return lau_argerror(ZLM_RES_ERR_NULL_POINTER);
  int32_t status;
  menv->k.statusinit(menv, 0, &status);
  // Allocated after the argument checks, so the returns above have nothing to release; once it
  // succeeds, the path must reach freebuf.
  double *V = work_matrix(menv, n);
  if (!V) return ZLM_RES_ERR_SPACE;
  menv->k.syevd(menv, uplo_code(uplo), a, V, w, n, &status);
  // The kernel reads a and leaves its vectors in V; copying only on success means that a failed
  // call keeps the caller's matrix.
  if (status == MATHENV_OK)
    menv->k.gecopy(menv, MATHENV_COLMAJOR, MATHENV_NOTRANS, n, n, V, n, a, n);
  menv->k.freebuf(menv, __FILE__, __LINE__, reinterpret_cast<void **>(&V));
  return zolmalau_rescode(status);
}

// Runs the same kernel as zolmalau_syevd but drops the vectors: a stays unchanged and only w is
// handed back. The n x n work matrix is still needed, because the kernel writes to it.
int32_t zolmalau_syeig(mathenvt *menv, int32_t uplo, int32_t n, const double *a, double *w)
{
  if (bad_flag(uplo)) return lau_argerror(ZLM_RES_ERR_LAU_ARG_UPLO);
  if (n < 1) return ZLM_RES_OK;
  if (missing(n, {a, w})) return lau_argerror(ZLM_RES_ERR_NULL_POINTER);
  int32_t status;
  menv->k.statusinit(menv, 0, &status);
  double *V = work_matrix(menv, n);
  if (!V) return ZLM_RES_ERR_SPACE;
  menv->k.syevd(menv, uplo_code(uplo), a, V, w, n, &status);
  menv->k.freebuf(menv, __FILE__, __LINE__, reinterpret_cast<void **>(&V));
  return zolmalau_rescode(status);
}

ZLMrescodee ZLM_axpy(ZLMenv_t env, ZLMint32t n, ZLMrealt alpha, const ZLMrealt *x, ZLMrealt *y)
{
  mathenvt *menv;
  // The environment is resolved before the arguments are looked at, so its error wins over a null
  // array.
  if (int32_t r = lau_resolve(env, &menv)) return r;
  return zolmalau_axpy(menv, n, alpha, x, y);
}

ZLMrescodee ZLM_dot(ZLMenv_t env, ZLMint32t n, const ZLMrealt *x, const ZLMrealt *y,
                    ZLMrealt *xty)
{
  mathenvt *menv;
  if (int32_t r = lau_resolve(env, &menv)) return r;
  return zolmalau_dot(menv, n, x, y, xty);
}

ZLMrescodee ZLM_gemv(ZLMenv_t env, ZLMtranspose_enum transa, ZLMint32t m, ZLMint32t n,
                     ZLMrealt alpha, const ZLMrealt *a, const ZLMrealt *x, ZLMrealt beta,
                     ZLMrealt *y)
{
  mathenvt *menv;
  if (int32_t r = lau_resolve(env, &menv)) return r;
  return zolmalau_gemv(menv, transa, m, n, alpha, a, x, beta, y);
}

ZLMrescodee ZLM_gemm(ZLMenv_t env, ZLMtranspose_enum transa, ZLMtranspose_enum transb,
                     ZLMint32t m, ZLMint32t n, ZLMint32t k, ZLMrealt alpha, const ZLMrealt *a,
                     const ZLMrealt *b, ZLMrealt beta, ZLMrealt *c)
{
  mathenvt *menv;
  if (int32_t r = lau_resolve(env, &menv)) return r;
  return zolmalau_gemm(menv, transa, transb, m, n, k, alpha, a, b, beta, c);
}

ZLMrescodee ZLM_syrk(ZLMenv_t env, ZLMuplo_enum uplo, ZLMtranspose_enum trans, ZLMint32t n,
                     ZLMint32t k, ZLMrealt alpha, const ZLMrealt *a, ZLMrealt beta, ZLMrealt *c)
{
  mathenvt *menv;
  if (int32_t r = lau_resolve(env, &menv)) return r;
  // Both flags become plain integers here and share the range 0 to 1, so neither the compiler nor
  // bad_flag would notice if they were swapped.
  return zolmalau_syrk(menv, uplo, trans, n, k, alpha, a, beta, c);
}

ZLMrescodee ZLM_potrf(ZLMenv_t env, ZLMuplo_enum uplo, ZLMint32t n, ZLMrealt *a)
{
  // Tested before the environment is resolved, so a bad flag wins over an environment error, the
  // reverse of the order in ZLM_syevd.
  if (bad_flag(uplo)) return lau_argerror(ZLM_RES_ERR_LAU_ARG_UPLO);
  mathenvt *menv;
  if (int32_t r = lau_resolve(env, &menv)) return r;
  return zolmalau_potrf(menv, uplo, n, a);
}

ZLMrescodee ZLM_syevd(ZLMenv_t env, ZLMuplo_enum uplo, ZLMint32t n, ZLMrealt *a, ZLMrealt *w)
{
  mathenvt *menv;
  if (int32_t r = lau_resolve(env, &menv)) return r;
  // The matrix is input and output at once: a caller that still needs it afterwards should use
  // ZLM_syeig or keep a copy.
  return zolmalau_syevd(menv, uplo, n, a, w);
}

ZLMrescodee ZLM_syeig(ZLMenv_t env, ZLMuplo_enum uplo, ZLMint32t n, const ZLMrealt *a,
                      ZLMrealt *w)
{
  mathenvt *menv;
  if (int32_t r = lau_resolve(env, &menv)) return r;
  return zolmalau_syeig(menv, uplo, n, a, w);
}
