// The math environment's value arrays and kernels as the sparse stores of
// this folder use them (spm32, spsymp, symmat). The math environment is not
// in place yet: value arrays come from the system environment, the kernels
// are plain loops or the real-vector kernels, and the error flag and the
// scratch of the in-place permutation are the caller's. These functions are
// the only place to rewire once it is: each names the entry of the math
// environment it stands for.
#ifndef ZOLMA_CPUB_MATHBRIDGE_H
#define ZOLMA_CPUB_MATHBRIDGE_H

#include <cstdint>

struct sysenvt;
struct bufenv;
struct mathenvt;

// Stands for the assertion that a math environment is given; there is none
// to check yet, so nothing is asserted.
void mathbridge_assertenv(sysenvt *env, const mathenvt *menv);

// Value-array allocation: n doubles, not zero-filled, with the caller's
// source file and line; null when memory is short.
double *mathbridge_allocvalues(const mathenvt *menv, sysenvt *env, const char *file, int line,
                               int64_t n);
// Value-array release: frees *values (none accepted) and sets it to null.
void mathbridge_freevalues(const mathenvt *menv, sysenvt *env, const char *file, int line,
                           double **values);
// Dense copy with unit strides: y[k] = x[k] for k < n.
void mathbridge_copy(const mathenvt *menv, int64_t n, const double *x, double *y);
// Sparse scatter: dense[idx[k]] = values[k] for k < n.
void mathbridge_scatter(const mathenvt *menv, int32_t n, const double *values, const int32_t *idx,
                        double *dense);
// Error flag: clear (the address must be 4-aligned) and atomic read.
void mathbridge_clearflag(const mathenvt *menv, sysenvt *env, int32_t *flag);
int32_t mathbridge_readflag(const mathenvt *menv, int32_t *flag);
// In-place permutation x[i] = x_old[perm[i]] through n doubles of scratch
// from buffers; when the scratch cannot be had, the flag goes from 0 to 1
// atomically and x is left unchanged.
void mathbridge_permute(const mathenvt *menv, bufenv *buffers, int64_t n, double *x,
                        const int64_t *perm, int32_t *flag);

#endif
