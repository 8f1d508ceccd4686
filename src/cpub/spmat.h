// Sparse vector set: nvec sparse vectors of dimension vlen whose entries
// (int32 index, double value) live in two shared arrays. Vector j is the
// position range [begin[j], end[j]); ranges never overlap but may leave gaps.
// The owner decides whether a vector is a row or a column and keeps the other
// orientation, when it needs one, as a second matrix built by transposition.
//
// Invariants: begin[j] <= end[j] <= used <= limit <= size for j < nvec; new
// and cleared vectors are empty at position 0. Entries inside a vector keep
// the order the producing operation left (transposition gives ascending
// indices); duplicate indices and zeros are stored as given.
//
// Counts are int32, positions int64. Allocation failures are results (none or
// 0) that leave the matrix as it was unless stated. Shape violations are
// fatal errors of the system environment; broken internal contracts are
// assertions.
#ifndef ZOLMA_CPUB_SPMAT_H
#define ZOLMA_CPUB_SPMAT_H

#include <cstdint>

struct sysenvt;
struct mathenvt;

struct spmatt {
  mathenvt *mathenv;  // kept for the value kernels; see spmat_kernels.h
  sysenvt *sysenv;
  int32_t maxnvec;  // capacity of begin and end
  int32_t maxvlen;  // largest dimension the matrix may be given
  int32_t nvec;
  int32_t vlen;
  int64_t base;   // first storage position that builders lay vectors from
  int64_t size;   // entries the index and value arrays hold
  int64_t limit;  // end of the usable storage
  int64_t used;   // first free position
  int32_t borrowed;  // begin and end belong to the caller
  int32_t owned;     // index and value were allocated by the matrix
  int64_t *begin;
  int64_t *end;
  int32_t *index;
  double *value;
};

// Creation and release. spmat_create gives an empty matrix without entry
// storage, or none when memory is short. spmat_createover lays a matrix over
// the caller's four arrays (never freed by it): used = the largest end[j].
spmatt *spmat_create(sysenvt *sysenv, mathenvt *mathenv, int32_t maxnvec, int32_t maxvlen);
spmatt *spmat_createover(sysenvt *sysenv, mathenvt *mathenv, int32_t maxnvec, int32_t maxvlen,
                         int32_t nvec, int32_t vlen, int64_t base, int64_t size, int64_t *begin,
                         int64_t *end, int32_t *index, double *value);
void spmat_destroy(spmatt **m);

// Shape. Growing nvec adds empty vectors; lowering it forgets the vectors
// beyond. Exceeding a maximum is fatal.
int32_t spmat_getnvec(const spmatt *m);
int32_t spmat_getvlen(const spmatt *m);
void spmat_setnvec(spmatt *m, int32_t n);
void spmat_setvlen(spmatt *m, int32_t v);

// Storage. spmat_alloc replaces the entry storage by capacity fresh entries
// (old entries are not kept); with reset every vector becomes empty at 0.
// Returns 1, or 0 when memory is short: then the matrix holds no storage and
// every vector is empty.
int32_t spmat_alloc(spmatt *m, int64_t capacity, int32_t reset);
int32_t spmat_reservennz(const char *file, int line, spmatt *m, int64_t capacity);
void spmat_clear(spmatt *m);
// Fills all nvec vectors from packed arrays: vector j is [ends[j-1], ends[j])
// with ends[-1] = 0. The storage must hold ends[nvec-1] entries.
void spmat_load(spmatt *m, const int64_t *ends, const int32_t *index, const double *value);
int64_t spmat_free_room(const spmatt *m);
// 1 and limit = l when used <= l <= size; else 0.
int32_t spmat_setlimit(spmatt *m, int64_t l);
int64_t spmat_nnz(const spmatt *m);

// Vector operations.
// Gives vector j the length a: shrinks in place, or moves the vector to the
// end of the used storage (old entries first, the tail for the caller to
// fill). 1, or 0 when the usable storage has no room (nothing changes).
int32_t spmat_reservevec(spmatt *m, int32_t j, int32_t a);
// 1 and end[j] = begin[j] + a when vector j has at least a entries; else 0.
int32_t spmat_truncvec(spmatt *m, int32_t j, int32_t a);
void spmat_getvecnnz(const spmatt *m, int32_t j, int32_t *n);
void spmat_swapvec(spmatt *m, int32_t i, int32_t j);
// Vector i moves to position perm[i]; work holds nvec int64; n >= nvec.
void spmat_permutevecs(spmatt *m, const int32_t *perm, int32_t n, int64_t *work);
// y[index[k]] += alpha * value[k] over vector j.
void spmat_axpyvec(double alpha, const spmatt *m, int32_t j, double *y);
// Sum of value[k] * x[index[k]] over vector j, in stored order.
double spmat_dotvec(const spmatt *m, int32_t j, const double *x);
double spmat_maxabsvec(const spmatt *m, int32_t j);
double spmat_maxabs(const spmatt *m);
void spmat_scalevec(double alpha, spmatt *m, int32_t j);
// Prints "name[j] nz: len:" and " value[index]" per entry.
void spmat_printvec(const char *name, const spmatt *m, int32_t j);

// Whole-matrix operations.
// Packed copies (vectors in order from position 0) with the source's maxima;
// the capacity must cover the source's entries. None when memory is short.
spmatt *spmat_copy(const spmatt *m, int64_t capacity);
spmatt *spmat_copycompact(const spmatt *m, int64_t extra);
// The vectors i with vmark[i] < nvec2, in increasing i, as vectors 0, 1, ...
// of a new matrix of dimension vlen2; inside them the entries with
// imap[index] < vlen2, renumbered to imap[index]. Storage: kept + extra.
spmatt *spmat_extract(const spmatt *m, int32_t nvec2, int32_t vlen2, const int32_t *vmark,
                      const int32_t *imap, int64_t extra);
// Transpose of a into *at (created when none, with a's limit as storage).
// Source vectors are visited in order (a list of all vectors) or in
// increasing number; the stored index is the source vector number, or its
// position in order when bypos is set. keep reuses the target's vector ranges
// (the target has a's pattern transposed). 1, or 0 when a new target cannot
// be made.
int32_t spmat_transpose(const spmatt *a, const int32_t *order, int32_t bypos, int32_t keep,
                        spmatt **at);
// Packs the vectors back to back from position 0 in order of their begin
// positions. perm (nvec int32) receives that order; work holds 2 nvec int64.
void spmat_compact(spmatt *m, int32_t *perm, int64_t *work);
// trans = 0: y = beta y + alpha A x (A's columns are the vectors of a, y of
// length vlen); trans = 1: y = beta y + alpha A' x (y of length nvec). at is
// the stored transpose; either matrix may be none.
void spmat_mulvec(int32_t trans, double alpha, const spmatt *a, const spmatt *at, const double *x,
                  double beta, double *y);

// Reshaping a matrix together with its transpose. Maps send old numbers to
// new ones; a number at or above the new count removes the element.
//
// Empties the marked vectors of at in place and refills them from a.
void spmat_retransposevecs(spmatt *at, const int32_t *mark, const spmatt *a);
// t = the transpose of the kept part of a, renumbered: tnvec vectors of
// dimension tvlen; target vector imap[index] receives (vmap[i], value).
void spmat_seltranspose(const spmatt *a, int32_t tvlen, int32_t tnvec, const int32_t *vmap,
                        const int32_t *imap, spmatt *t);
// t = the renumbered transpose of a (nvec_t vectors of dimension nvec_a)
// plus the extra entries (extra_vec[k], extra_index[k], extra_value[k]) of
// t; then a = the transpose of t.
void spmat_transposemapped(spmatt *a, spmatt *t, int32_t nvec_a, int32_t nvec_t,
                           const int32_t *vmap, const int32_t *imap, int32_t extra_n,
                           const int32_t *extra_index, const int32_t *extra_vec,
                           const double *extra_value);

// What spmat_split parks inside a's storage, for spmat_unsplit.
struct spmat_savedt {
  int64_t limit;
  int32_t nvec;
  int32_t vlen;
  int64_t removed;  // entries parked above the lowered limit
  int64_t *pos;     // per old vector: the start of its parked range
};

// Shrinks a and its transpose at to the kept submatrix (vmap must keep the
// kept vectors in their old order, numbered 0 .. nvec2-1) and parks the
// removed entries above a's lowered limit. 1, or 0 when the saved record
// cannot be allocated (nothing changed).
int32_t spmat_split(spmatt *a, spmatt *at, int32_t nvec2, int32_t vlen2, const int32_t *vmap,
                    const int32_t *imap, spmat_savedt **saved);
// Undoes spmat_split through the back maps (new number -> old number) and
// releases the saved record. Nothing without a saved record. Returns 1.
int32_t spmat_unsplit(spmatt *a, spmatt *at, const int32_t *vmapback, const int32_t *imapback,
                      spmat_savedt **saved);

// Removes from a and its transpose t every entry outside the kept part and
// returns them as triplets (old vector, old index, value) in arrays of
// *count elements allocated through sysenv (the caller's). a then holds the
// kept submatrix in new numbering (ascending indices) and t its transpose.
// 1, or 0 when memory is short (nothing changed, no arrays handed out).
int32_t spmat_selectsub(sysenvt *sysenv, spmatt *a, spmatt *t, int32_t nvec2, int32_t vlen2,
                        const int32_t *vmap, const int32_t *imap, int64_t *count, int32_t **vec,
                        int32_t **idx, double **val);
// The same selection done inside the vectors' own ranges: removed entries
// stay just past the new ends. Also hands out copies of both matrices' begin
// and end arrays for spmat_restoreselect.
int32_t spmat_selectinplace(sysenvt *sysenv, spmatt *a, spmatt *t, int32_t nvec2, int32_t vlen2,
                            const int32_t *vmap, const int32_t *imap, int64_t **abegin,
                            int64_t **aend, int64_t **tbegin, int64_t **tend, int64_t *count,
                            int32_t **vec, int32_t **idx, double **val);
// Gives a (nvec vectors of dimension vlen) and t back their entries as
// before spmat_selectinplace; entry order inside a vector may differ.
void spmat_restoreselect(spmatt *a, spmatt *t, int32_t nvec, int32_t vlen,
                         const int32_t *vmapback, const int32_t *imapback, const int64_t *abegin,
                         const int64_t *aend, const int64_t *tbegin, const int64_t *tend);

// Groups of parallel vectors among the *ngroups candidates in list: equal
// patterns of considered indices (mask[i] != 0, or all without a mask) and
// values proportional within tol after scaling each vector by its signed
// largest considered value. On return list[0 .. *ngroups) holds the first
// member of each group and next[v] the following member (nvec ends a group).
// list must have room for nvec entries, whatever the number of candidates:
// finished groups are parked at its end while the others are split.
// Work: pos_work 3 nvec int32, bucket_work vlen int32 (all zero on entry and
// on exit), scale_work 2 nvec doubles; a smaller supply is fatal.
void spmat_duplicates(double tol, const spmatt *m, const int32_t *mask, int32_t *ngroups,
                      int32_t *list, int32_t *next, int32_t *pos_work, int64_t pos_supply,
                      int32_t *bucket_work, int64_t bucket_supply, double *scale_work,
                      int64_t scale_supply);

#endif
