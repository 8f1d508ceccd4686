// Linear dependency detection: finds the rows of a sparse matrix A (m x n)
// that are linear combinations of other rows, for the presolve's equality
// constraints. A square basis B of artificial unit columns (-e_i) and columns
// of A restricted to the rows under test is factored with the threshold
// sparse LU; a crash first fills it with cheap columns of A; then, for every
// row whose artificial is still basic, one transposed solve gives y with
// yᵀB = e_pᵀ, and the row is dependent when yᵀA vanishes (within tolerances)
// outside the basis; otherwise the column where |yᵀA| is largest enters.
//
// Results of lindep_check: 0 done; 1 out of memory; 3, 4, 5 stopped by the
// progress function; 8 the crash basis could not be completed or stayed
// ill-conditioned; 12 the LU object could not be made; 26 a rank-deficient
// factorization without completion; 30 LU storage; 32 the probing limit was
// reached. The dependencies found are valid whatever the result. Internal
// inconsistencies (row and column stores that disagree) are fatal.
#ifndef ZOLMA_MATH_LINDEP_H
#define ZOLMA_MATH_LINDEP_H

#include <cstdint>

#include "cpub/bigint.h"

struct sysenvt;
struct bufenv;
struct spmatt;
struct lut;

enum : int32_t {
  LINDEP_OK = 0,
  LINDEP_ERR_SPACE = 1,
  LINDEP_ERR_CRASH = 8,
  LINDEP_ERR_LU = 12,
  LINDEP_RANKDEFICIENT = 26,
  LINDEP_ERR_STORAGE = 30,
  LINDEP_PROBINGLIMIT = 32,
};

struct lindepsett {
  int32_t loglevel;
  double tolaij;      // coefficient tolerance, printed only
  double tolcrash;    // a crash pivot must exceed it in magnitude
  double tolreserve;  // not read by the check
  double tolabsdep;   // absolute dependency tolerance
  double tolreldep;   // relative dependency tolerance (times the row's largest magnitude)
  int32_t chkwrkabs;  // absolute work threshold of the probing limit
  int32_t chkwrkrel;  // relative work threshold of the probing limit
};

struct lindepstatt {
  int32_t numexamined;  // rows examined in the pivot stage
  bigint work;          // entries read by the eliminations of the pivot stage
};

// What the LU's column callbacks see: position p of the basis holds the
// column named by heading[p] (h < m: the artificial of row h, included when
// inclart is set or status[h] != 0; h = m + j: column j of A in the rows with
// status 0).
struct lindepviewt {
  int32_t inclart;
  sysenvt *sys;
  int32_t m, n;
  const int32_t *status;
  const int32_t *heading;
  const spmatt *cols;
};

// Progress function: stage 0 at the start, 1 after each examined row, 2 at
// the end; 0 goes on, 1, 2, 3 stop with 3, 4, 5.
typedef int32_t (*lindep_progressfunc)(void *handle, int32_t stage);

void lindep_initsettings(lindepsett *settings);

// rows and cols hold A by rows and by columns; status (in/out) marks the
// rows to test with 0 and comes back as 0/1; heading (out) the final basis;
// deplist (out, numdep entries) the dependent rows in the order found; bv
// (optional) the right-hand side implied for each dependent row.
int32_t lindep_check(sysenvt *sys, bufenv *buffers, const lindepsett *settings, lindepstatt *stats,
                     int32_t m, int32_t n, const spmatt *rows, const spmatt *cols,
                     const double *rhs, int32_t *status, int32_t *heading, int32_t *numdep,
                     int32_t *deplist, double *bv, void *handle, lindep_progressfunc progress);

// Factors the basis named by heading; numart receives the artificial columns
// inserted by a completion (fillsingular). 0, 1, 5, 8, 12, 26, 30 or 32.
int32_t lindep_refactor(sysenvt *sys, bufenv *buffers, int32_t loglevel, int32_t includeart,
                        int32_t fillsingular, int32_t m, int32_t n, const spmatt *cols,
                        const int32_t *status, const int32_t *heading, lut *lu, int32_t *numart);

// The LU's column callbacks over a lindepviewt.
void lindep_countcolumns(void *view, int32_t *counts);
void lindep_fillcolumns(void *view, const int32_t *starts, int32_t *rowidx, double *values);

// Bytes of scratch a check of m rows and n columns needs.
void lindep_worksize(int32_t m, int32_t n, int64_t *bytes);
// Prints the LU's entry counts and pivot statistics when loglevel > level.
void lindep_printlustats(sysenvt *sys, int32_t loglevel, lut *lu, int32_t level);

#endif
