// Store of the symmetric data matrices of semidefinite blocks. Every matrix
// belongs to one block (of dimension d) and one row r of the operator A; its
// entries are kept in packed lower-triangle form: entry (i, l), i >= l, at
// position l*d + i - l(l+1)/2, with the off-diagonal values stored doubled, so
// that <A, X> over a packed X with undoubled values is one sparse dot product.
//
// Building runs in order: mosm_create, mosm_addrows (before the matrices that
// use the rows), then per block mosm_beginblock, mosm_addmat..., mosm_endblock.
// Capacity and index violations are fatal assertions; only creation reports
// a shortage (none). After building, reading operations may run concurrently;
// the scaling operations and mosm_permuterows need exclusive use.
#ifndef ZOLMA_MATH_MOSM_H
#define ZOLMA_MATH_MOSM_H

#include <cstdint>

struct sysenvt;
struct mathenvt;

struct mosmt {
  sysenvt *sys;
  mathenvt *menv;
  int32_t maxrows, maxblocks, nrows, nblocks;
  int64_t maxnz, nz;
  int64_t *pos;  // packed position of each entry within its block
  double *val;   // stored value (off-diagonals doubled)
  int64_t maxmat, nmat;
  int64_t *blockfirst;  // first matrix of each block
  int32_t *nummat;      // matrices of each block
  int32_t *matrow;      // row of each matrix
  int64_t *matstart;    // first entry of each matrix
  int64_t *matnnz;      // entries of each matrix
  int32_t *dim;         // dimension of each block
};

mosmt *mosm_create(sysenvt *sys, mathenvt *menv, int32_t maxrows, int32_t maxblocks, int64_t maxmat,
                   int64_t maxnz);
void mosm_free(mosmt **store);
void mosm_addrows(mosmt *store, int32_t k);
void mosm_beginblock(mosmt *store, int32_t d);
// Appends a matrix of row r to the open block from lower-triangle triplets
// (rows[e] >= cols[e]); entries keep the caller's order, duplicates stay.
void mosm_addmat(mosmt *store, int32_t r, int64_t nnz, const int32_t *rows, const int32_t *cols,
                 const double *values);
void mosm_endblock(mosmt *store);

int32_t mosm_getdim(const mosmt *store, int32_t j);
int32_t mosm_getmaxdim(const mosmt *store);
int32_t mosm_getnummat(const mosmt *store, int32_t j);
const int32_t *mosm_getnummatlist(const mosmt *store);
const int32_t *mosm_getrowlist(const mosmt *store);
void mosm_getmat(const mosmt *store, int32_t j, int32_t k, int32_t *row, int64_t *nnz);
// Unpacks matrix k of block j into triplets with the matrix values (values
// may be null); returns d.
int64_t mosm_getmattriplets(const mosmt *store, int32_t j, int32_t k, int32_t *rows, int32_t *cols,
                            double *values);
// Groups the entries of matrix k of block j by column, in order of first
// appearance. scratch[offset .. offset + d) must be zero and is left zero.
void mosm_getmatcolumns(const mosmt *store, int32_t j, int32_t k, int32_t *row, int32_t *d,
                        int32_t *ncols, int32_t *colkey, int64_t *colstart, int32_t *colcount,
                        int32_t *entryrow, double *entryvalue, int64_t offset, int64_t capacity,
                        int32_t *scratch);
// Counts the packed positions of matrix k of block j in counts; new
// positions (count 0 before) are counted in *counter and, when rows and cols
// are given, listed there. Returns the matrix's packed positions.
const int64_t *mosm_listnewpattern(const mosmt *store, int32_t j, int32_t k, int32_t *counts,
                                 int64_t *counter, int32_t *rows, int32_t *cols);
void mosm_clearpatternmarks(const mosmt *store, int32_t j, int32_t k, int32_t *counts);
// Lists at work[offset ..] the indices of block j that some matrix touches;
// returns how many of its d indices none touches.
int32_t mosm_usedindices(const mosmt *store, int32_t j, int64_t offset, int64_t capacity,
                         int32_t *work);

// y := a*y + b*A(X) and X := a*X + b*A^T(y), X the packed blocks one after
// another with undoubled off-diagonal values.
void mosm_mulx(const mosmt *store, double a, double *y, double b, const double *X);
void mosm_multy(const mosmt *store, double a, double *X, double b, const double *y);
double mosm_dotpacked(mathenvt *menv, const mosmt *store, int32_t j, int32_t k, const double *Xj);

void mosm_rowcounts(const mosmt *store, int32_t *counts);
// Row r of A over the concatenated packed blocks, at rowstart[r] ...
void mosm_torows(const mosmt *store, int32_t *fill, const int64_t *rowstart, int32_t *index,
                 double *value);
// Lists the matrices by row: (block, start, count) at rowstart[r] + ...;
// fill (zero on entry) returns the number of matrices of each row.
bool mosm_byrow(const mosmt *store, int64_t *rowstart, int32_t *fill, int32_t *block,
                int64_t *start, int64_t *count);
// Reorders the matrices of every block by the row order; with renumber the
// t-th row of the order becomes row t.
void mosm_permuterows(mosmt *store, const int64_t *rowstart, const int32_t *rowcount,
                      const int32_t *block, const int64_t *start, const int64_t *count,
                      int32_t renumber, const int32_t *order);

void mosm_scale(mosmt *store, double alpha);
void mosm_scalerows(mosmt *store, const double *s);
void mosm_scaleblock(mosmt *store, int32_t j, const double *s);
double mosm_rowmaxabs(const mosmt *store, int32_t r);
void mosm_rowminmaxabs(const mosmt *store, double *minv, double *maxv);
// Lists the indices of block j that matrices touch and the largest
// magnitude of each diagonal entry (at least 1); bits are left clear.
void mosm_blockdiagmax(const mosmt *store, int32_t j, int32_t *count, int32_t *list, double *diag,
                       int32_t *bits);

#endif
