// BLAS and LAPACK error handling, and the translation of the environment's
// matrix codes into the CBLAS enumerations.
//
// The BLAS and LAPACK report an invalid argument by calling xerbla_, whose
// library version prints and may end the process. The version here records
// the report for the calling thread instead; the kernel that made the call
// reads and consumes it right after (mathenv_blaserror) and sets status 7. A
// per-thread record keeps concurrent kernels from seeing each other's
// failures, and consuming it keeps one bad call from failing later ones.
#include <cblas.h>

#include <cstddef>
#include <cstdint>

#include "math/mathenv_kernels.h"

namespace {

thread_local int32_t t_blaserror = 0;

}  // namespace

// Exported so that it takes the place of the BLAS library's own handler.
extern "C" __attribute__((visibility("default"))) void xerbla_(const char *name,
                                                                const int *info, size_t length)
{
  t_blaserror = 1;
}

int32_t mathenv_blaserror()
{
  int32_t raised = t_blaserror;
  t_blaserror = 0;
  return raised;
}

int32_t mathenv_cblaslayout(int32_t layout)
{
  return layout == MATHENV_COLMAJOR ? CblasColMajor : CblasRowMajor;
}

int32_t mathenv_cblastrans(int32_t trans)
{
  return trans == MATHENV_TRANS ? CblasTrans : CblasNoTrans;
}

int32_t mathenv_cblasuplo(int32_t uplo) { return uplo == MATHENV_LOWER ? CblasLower : CblasUpper; }

int32_t mathenv_cblasdiag(int32_t diag) { return diag == MATHENV_UNIT ? CblasUnit : CblasNonUnit; }
