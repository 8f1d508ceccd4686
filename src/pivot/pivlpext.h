// Factoring of simplex bases held as arrays of basis entries (slack of a
// constraint: −e_i; variable: a column of the constraint matrix; artificial of
// a row: +e_i) into an lu object, with enlarge-and-retry of the nonzero
// storage and the replacement of dependent columns by artificials, so that
// the caller always gets a factored nonsingular basis; the refactoring
// decision after a column replacement; and one step of iterative refinement
// of the primal basic values and of the dual values.
//
// Caller result codes: 0 factored; 1 out of memory while enlarging the
// storage; 5 stopped by the lu progress callback; 8 the basis is not factored.
// Unexpected lu results and index errors are fatal.
#ifndef ZOLMA_PIVOT_PIVLPEXT_H
#define ZOLMA_PIVOT_PIVLPEXT_H

#include <cstdint>

#include "cpub/spmat.h"
#include "lu/lu.h"

// One basis entry: kind 0 slack of a constraint, 1 variable, 2 artificial;
// index the constraint, the variable or the row.
struct basvar {
  int32_t kind;
  int32_t index;
};

enum { BASVAR_SLACK = 0, BASVAR_VARIABLE = 1, BASVAR_ARTIFICIAL = 2 };
enum { PIVLPEXT_OK = 0, PIVLPEXT_SPACE = 1, PIVLPEXT_STOPPED = 5, PIVLPEXT_NOTFACTORED = 8 };

// The arrays that the artificial insertion updates; each may be null.
struct pivlpext_arrays {
  int32_t *cstatus;    // per constraint; 2 when its slack leaves the basis
  int32_t *vstatus;    // per variable; 2 when it leaves the basis
  double *cvalues;     // per constraint
  double *vvalues;     // per variable
  double *basic;       // per basis position
  double *perpos;      // per basis position, cleared when asked
  int32_t clearperpos;
};

// Loads basis entries into lu (n rows and columns) and factors, enlarging the
// storage up to eight attempts. Direct addressing without poslist; otherwise
// lu column j is entry poslist[j] and constraint i lies in row rowmap[i].
int32_t pivlpext_factorbasis(sysenvt *env, int32_t nent, int32_t n, const int32_t *poslist,
                             const int32_t *rowmap, const spmatt *a, int32_t artificials,
                             const basvar *basis, lut *lu, int64_t ilen, int32_t *iwork,
                             int64_t dlen, double *dwork);
int32_t pivlpext_factorwithartificials(sysenvt *env, int32_t print, int32_t nent, int32_t n,
                                       int32_t nvar, const int32_t *poslist,
                                       const int32_t *rowmap, const spmatt *a, basvar *basis,
                                       const pivlpext_arrays *arrays, lut *lu, int32_t *nart,
                                       int64_t ilen, int32_t *iwork, int64_t dlen,
                                       double *dwork);
int32_t pivlpext_insertartificials(sysenvt *env, int32_t print, lut *lu, int32_t nent, int32_t n,
                                   int32_t nvar, const int32_t *poslist, basvar *basis,
                                   const pivlpext_arrays *arrays, int64_t ilen, int32_t *iwork);
int32_t pivlpext_refactor(sysenvt *env, int32_t print, int32_t nent, int32_t n, int32_t nvar,
                          const int32_t *poslist, const int32_t *rowmap, const spmatt *a,
                          basvar *basis, const pivlpext_arrays *arrays, lut *lu,
                          int32_t updres, int32_t *refactored, int32_t *nart, int64_t ilen,
                          int32_t *iwork, int64_t dlen, double *dwork);
// One refinement step of the basic values: B·d = r with r = constraint values
// − A·x − artificials, then basic += d. Direct addressing, m rows.
void pivlpext_refineprimal(sysenvt *env, int32_t m, const spmatt *a, const spmatt *at,
                           const double *fallback, const basvar *basis, double *cvalues,
                           double *vvalues, double *basic, lut *lu, int64_t dlen, double *dwork);
// One refinement step of the dual values: Bᵀ·d = c_B − Bᵀ·y, y += d when the
// largest residual exceeds tol.
void pivlpext_refinedual(sysenvt *env, double tol, int32_t m, const spmatt *a,
                         const double *slackcosts, const double *varcosts, const basvar *basis,
                         double *y, lut *lu, int64_t dlen, double *dwork);

#endif
