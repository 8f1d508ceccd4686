// Sparse product M = A·D·Aᵀ (+ paired terms u vᵀ + v uᵀ) compiled once into a
// product program against the row blocks of a factor, and evaluated at every
// iteration through the caller's per-block and global functions.
//
// A (m x n) is given by columns: colcount[j] entries from colstart[j] in
// rowidx, strictly ascending rows. Block k holds rows s_k .. s_k + w_k - 1.
// The program (one int32 array) holds, per block, [count, operations...] of
// kinds SB_COLUMNS, SB_DENSE and SB_RUNS, and behind the blocks the global
// operations (SB_DENSE, SB_TAILRUNS, SB_DENSECOLS, SB_SINGLETONS) that are
// worth doing as dense rank-k updates over many blocks:
//
//   SB_COLUMNS    0, k, k pairs (c, p): column c from position p on
//   SB_DENSE      1, w, L, w columns: identical last L rows
//   SB_RUNS       2, r, r runs (n, L, n columns): same first row in the block
//   SB_TAILRUNS   3, r, r runs (n, L0, n pairs (c, p)): column c from p to its end
//   SB_DENSECOLS  4, nd, M, M rows, nd pairs (c, 0): whole dense columns
//   SB_SINGLETONS 6, ns, nblocks, ns pairs (c, 0), then per block k: k, q,
//                 q doubleton entries (c, 0, pos2[, pos1]) into its row list
//
// Block operations make their block's columns of M; global operations the
// whole lower triangle of their columns' product over the rows they name.
// Work is counted exactly (2 flops per multiply-add) in bigint counters.
// Failure: creation returns none when memory runs out; internal consistency
// checks are fatal assertions.
#ifndef ZOLMA_MATH_SPAAT_H
#define ZOLMA_MATH_SPAAT_H

#include <cstdint>

#include "cpub/bigint.h"

struct sysenvt;
struct mathenvt;
struct bufenv;
struct cottont;

enum : int32_t {
  SB_COLUMNS = 0,
  SB_DENSE = 1,
  SB_RUNS = 2,
  SB_TAILRUNS = 3,
  SB_DENSECOLS = 4,
  SB_SINGLETONS = 6,
};

struct spaatt {
  sysenvt *sys;
  mathenvt *menv;
  bufenv *buffers1, *buffers2;
  int32_t mode;
  int32_t nthreads, m, n, nterms, nblocks;
  int64_t *blockpos;  // position of block k's program
  int32_t *program;
  int64_t programsize;  // entries written
  int32_t nglobal;
  int64_t *globalpos;  // positions of the nglobal global operations
  int32_t *termcount;  // paired terms touching block k
  int64_t *termpos;    // 3 x the triples of the blocks before k
  int32_t *termtriples;
  int32_t nchunks;
  int32_t *chunkstart;  // nblocks + 1 entries
  bigint work[3];       // 1 total, 2 block programs and terms, 3 global operations
};

// Compiles the product program. The term arrays may be null when nterms is
// 0; the block row lists are read only when blockrowstart is not null (and
// only then are singletons and doubletons separated). A, the terms and the
// row lists are not copied.
spaatt *spaat_create(sysenvt *sys, mathenvt *menv, bufenv *buffers1, bufenv *buffers2, int32_t mode,
                     int32_t nthreads, int32_t m, int32_t n, const int32_t *colcount,
                     const int64_t *colstart, const int32_t *rowidx, int32_t nterms,
                     const int32_t *count1, const int64_t *start1, const int32_t *rows1,
                     const int32_t *t1count, const int64_t *t1start, const int32_t *t1list,
                     const int32_t *count2, const int64_t *start2, const int32_t *rows2,
                     const int32_t *t2count, const int64_t *t2start, const int32_t *t2list,
                     int32_t nblocks, const int32_t *blocksize, const int32_t *blockrowcount,
                     const int64_t *blockrowstart, const int32_t *blockrows);
void spaat_free(spaatt **record);
// Work counter i = 1, 2 or 3.
bigint *spaat_getworkcounter(spaatt *record, int32_t i);

// Per-block function: adds block k's columns of M (its program and its
// paired terms) to the caller's storage; may run concurrently for different
// blocks. 0 = success.
typedef int32_t (*spaat_blockfunc)(void *user, cottont *cotton, int32_t nthreads, int32_t k,
                                   int32_t n, const int32_t *program, const int32_t *signbits,
                                   const int32_t *colcount, const int64_t *colstart,
                                   const int32_t *rowidx, const double *values, int32_t nterms,
                                   int32_t termcount, const int32_t *triples, const int32_t *count1,
                                   const int64_t *start1, const int32_t *rows1,
                                   const double *values1, const int32_t *count2,
                                   const int64_t *start2, const int32_t *rows2,
                                   const double *values2);
// Global function: carries out every global operation of the list.
typedef int32_t (*spaat_globalfunc)(void *user, cottont *cotton, int32_t nthreads, int32_t n,
                                    int32_t nglobal, const int64_t *globalpos,
                                    const int32_t *program, const int32_t *signbits,
                                    const int32_t *colcount, const int64_t *colstart,
                                    const int32_t *rowidx, const double *values);

// Runs the block programs chunk by chunk on the parallel-loop context (which
// must be given), then, when every block succeeded, the global function in
// the calling thread. Returns 0, the first code stored by a failing block,
// or the global function's code. A set sign bit (bit j of word j/32) makes
// column j enter with +, a clear one with -; none makes every column +.
// reserved and denseupdate take no part in the evaluation.
int32_t spaat_evaluate(const spaatt *record, cottont *cotton, int32_t nthreads, int64_t reserved,
                       const int32_t *signbits, const int32_t *colcount, const int64_t *colstart,
                       const int32_t *rowidx, const double *values, const int32_t *count1,
                       const int64_t *start1, const int32_t *rows1, const double *values1,
                       const int32_t *count2, const int64_t *start2, const int32_t *rows2,
                       const double *values2, void *user, spaat_blockfunc blockfn,
                       spaat_globalfunc globalfn, const void *denseupdate);
// Worker body of spaat_evaluate: runs the blocks of chunk c.
void spaat_chunkbody(int32_t c, void *args);

#endif
