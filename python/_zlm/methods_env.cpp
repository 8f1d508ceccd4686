// Generated Env methods: dense linear algebra on the caller's arrays, the
// triangular solve with a sparse factor, the introduction banner, a stream
// linked to a file, and the two static methods (version, code description).
// Matrices are dense, in the library's column order; the sparse Cholesky
// factorization and the batch optimization are written out in irregular.cpp.
#include "frame.h"

namespace zlmpy {
namespace {

using namespace forms;

const row rows[] = {
    ZLMPY_ROW(axpy, "n alpha x[n] y[n]", V),
    ZLMPY_ROW(dot, "n x[n] y[n] >xty", V),
    ZLMPY_ROW(echointro, "longver", V),
    ZLMPY_ROW(gemm, "transa transb m n k alpha a[m*k] b[k*n] beta c[m*n]", V),
    ZLMPY_ROW(gemv, "transa m n alpha a[n*m] x[transa?m:n] beta y[transa?n:m]", V),
    ZLMPY_ROW(linkfiletoenvstream, "whichstream filename append", V),
    ZLMPY_ROW(potrf, "uplo n a[n*n]", V),
    ZLMPY_ROW(syeig, "uplo n a[n*n] w[n]", VB),
    ZLMPY_ROW(syevd, "uplo n a[n*n]& w[n]", VB),
    ZLMPY_ROW(syrk, "uplo trans n k alpha a[n*k] beta c[n*n]", V),
    // The factor's columns lie at lptrc[j] .. lptrc[j] + lnzc[j] - 1 of lsubc
    // and lvalc, which must reach the last of them.
    ZLMPY_ROW(sparsetriangularsolvedense,
              "transposed #b,lnzc,lptrc lnzc[] lptrc[] #lsubc,lvalc "
              "lsubc[spans(lptrc,lnzc,group(lnzc))] lvalc[spans(lptrc,lnzc,group(lnzc))] b[]",
              V),
    ZLMPY_ROW(getcodedesc, "code *symname[1024] *str[1024]", V),
    ZLMPY_ROW(getversion, ">major >minor >revision", V),
};

}  // namespace

const row_table env_rows{rows, std::size(rows)};

}  // namespace zlmpy
