// Affine conic constraints (ACCs) of a task: ACC i states that the stack of
// its affine expressions l_i, minus its constant vector b_i, lies in its
// domain d_i, whose dimension n_i fixes the length of l_i and b_i.
//
// Storage: per ACC its domain and the start of its entries in two shared
// entry arrays (AFE indexes and b values). An ACC that gets a domain larger
// than its old one takes a new slot at the end of the used entries; one
// that gets a domain not larger keeps its slot. Abandoned slots are
// reclaimed by the next growth of the entry arrays, which at least doubles
// them and compacts the ACCs in index order from position 0.
//
// Failures are reported on the task and returned; a failed growth leaves
// the ACCs as they were.
#ifndef ZOLMA_ZOLMA_ZOLMAACC_H
#define ZOLMA_ZOLMA_ZOLMAACC_H

#include <cstdint>

struct zlmtaskt;

struct zolmaacc_list {
  int64_t num;
  int64_t maxnum;
  int64_t *dom;    // maxnum: domain index of each ACC (-1 only inside an append)
  int64_t *start;  // maxnum: first entry of each ACC
  int64_t room;    // entries of afeidx and b
  int64_t free;    // entries not yet handed out at their end
  int64_t *afeidx;
  double *b;  // from the math environment
};

int64_t zolmaacc_getnumacc(const zlmtaskt *task);
int64_t zolmaacc_getmaxnumacc(const zlmtaskt *task);
int64_t zolmaacc_getdim(const zlmtaskt *task, int64_t i);
int64_t zolmaacc_getdomidx(const zlmtaskt *task, int64_t i);
int64_t zolmaacc_getoffset(const zlmtaskt *task, int64_t i);
// Sum of the dimensions of all ACCs.
int64_t zolmaacc_getdimtot(const zlmtaskt *task);
const int64_t *zolmaacc_getafeidx(const zlmtaskt *task, int64_t i);
const double *zolmaacc_getb(const zlmtaskt *task, int64_t i);
// The b values of all ACCs one after another (getdimtot entries).
void zolmaacc_gatherb(const zlmtaskt *task, double *b);
// Sum over ACC i's AFEs of v[k] * g[l_k].
double zolmaacc_dotg(const zlmtaskt *task, int64_t i, const double *v);

// r = d r - cb b_i + bg g[l] + a (F x + barF . barX)[l] over ACC i's AFEs l
// (barx packed at barvaroffset per matrix variable).
int32_t zolmaacc_evalactivity(zlmtaskt *task, int64_t i, double a, double bg, double cb,
                              const double *x, const double *barx, const int64_t *barvaroffset,
                              double d, double *r);
// x += s F[l]^T y and the semidefinite part into bars over ACC i's AFEs.
int32_t zolmaacc_addtransposed(zlmtaskt *task, int64_t i, double s, const double *y, double *x,
                               double *bars, const int64_t *barvaroffset);

// ZLM_RES_ERR_ACC_INVALID_INDEX (reported) unless 0 <= i < numacc.
int32_t zolmaacc_checkindex(zlmtaskt *task, int64_t i);
// The entries in order, stopping at the first bad one.
int32_t zolmaacc_checkidxlist(zlmtaskt *task, int64_t n, const int64_t *list);

// The room of ACCs (ZLM_putmaxnumacc without the task check).
int32_t zolmaacc_setmaxnumacc(zlmtaskt *task, int64_t m);
// Drops the last n ACCs (their slots are abandoned) and the index of their
// names.
void zolmaacc_removelast(zlmtaskt *task, int64_t n);
// Copies every ACC of source into the task, which has none.
int32_t zolmaacc_clone(zlmtaskt *task, zlmtaskt *source);
// Frees every array of the list (task deletion and clearing).
void zolmaacc_destroy(zlmtaskt *task);

// marks[j] = 1 for every variable (matrix variable) in the F (barF) rows
// of the AFEs of any ACC, 0 for the others (numvar / numbarvar entries).
int32_t zolmaacc_markvars(zlmtaskt *task, int32_t *marks);
int32_t zolmaacc_markbarvars(zlmtaskt *task, int32_t *marks);

#endif
