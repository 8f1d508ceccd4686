// Symbolic set-up of the interior-point factorization, inside the module:
// row patterns of the low-rank columns and pairs, dense flags, the graph of
// the normal matrix and its compressed form, orderings with their predicted
// cost, the dense set and the row groups found by graph partitioning, and
// the normal-equation column structure.
//
// Shared conventions. The normal matrix takes part from the A columns with
// diag[j] != 0 (every column without diag) that are not dense, the low-rank
// columns W (images A·w) and pairs (P, Q) that are not dense, and every
// semidefinite block (a clique over the constraint rows of its matrices).
// Flags are int32 arrays, non-zero meaning dense. The representative map
// gives for each A column the first column of its group of identical
// columns, n for a first column or a column without twin. Routines return 0,
// or 1 when memory runs out or a step fails; broken invariants are fatal.
#ifndef ZOLMA_HOMO_IPFACSETUP_H
#define ZOLMA_HOMO_IPFACSETUP_H

#include <cstdint>

#include "cpub/bigint.h"
#include "homo/ipfac.h"

struct spm32t;
struct spmatt;
struct mosmt;

// The problem data the set-up reads: diag per A column (may be none), the
// exemption flags per low-rank column (may be none), the low-rank columns W
// and the pair halves P, Q (columns over A's columns), A by columns and by
// rows, and the semidefinite constraint store (may be none without blocks).
struct ipfacsetup_data {
  const int32_t *diag;
  const int32_t *exempt;
  const spm32t *W;
  const spm32t *P;
  const spm32t *Q;
  const spmatt *A;
  const spmatt *At;
  const mosmt *bara;
};

// The graph of the normal matrix over the m rows: every list holds its
// smaller neighbours ascending, the row itself and its larger neighbours
// ascending. The compressed form has one node per set of rows with equal
// lists (first member, then next member until m).
struct ipfacgrapht {
  int32_t order;
  int32_t *deg;
  int64_t *start;
  int32_t *adj;
  int32_t ncomp;
  int32_t ncomp2;  // second copy of ncomp, checked by every user
  int32_t *cdeg;
  int64_t *cstart;
  int32_t *cadj;
  int32_t *cweight;
  int32_t *cfirst;
  int32_t *cnext;
  int64_t lower;  // adjacent pairs of distinct rows
  bigint work;    // forming work: Σ c(c+1) over the sparse columns
};

// A sum of many 64-bit terms into a big integer: the terms gather in a
// machine word, which goes into the big integer only when the next term
// would carry out of it, and once at the end. The total is exact, as one
// big-integer addition per term would give it.
struct ipfacsetup_bigsum {
  bigint *to;
  uint64_t pending = 0;
  explicit ipfacsetup_bigsum(bigint *b) : to(b) {}
  ipfacsetup_bigsum(const ipfacsetup_bigsum &) = delete;
  ipfacsetup_bigsum &operator=(const ipfacsetup_bigsum &) = delete;
  ~ipfacsetup_bigsum() { flush(); }
  void add(uint64_t v)
  {
    if (v > UINT64_MAX - pending) flush();
    pending += v;
  }
  void flush()
  {
    if (pending != 0) bigint_adduint64(to, pending);
    pending = 0;
  }
};

// Predicted shape and cost of factoring one candidate ordering.
struct ipfacsetup_prediction {
  int32_t roots;
  int32_t nodes;
  int32_t height;
  int64_t lower;
  int64_t fnnz;
  bigint work;
};

// The augmented system of the rows with their column nodes: parts of
// consecutive nodes (extra nodes, rows by label, dense nodes) and sorted
// lists holding each node itself. Arrays belong to the caller.
struct ipfacsetup_augmented {
  int32_t ngroups;
  int32_t *groupsize;
  int32_t *cnt;
  int64_t *start;
  int32_t *adj;
};

// ---- Row patterns (ipfacsetup_patterns.cpp) ---------------------------------------

int32_t ipfacsetup_setpatterns(sysenvt *env, int32_t m, int32_t k, const spm32t *set,
                               const spmatt *A, ipfac_pattern *out);
void ipfacsetup_transposepattern(int32_t nout, int32_t nin, const int32_t *incnt,
                                 const int64_t *instart, const int32_t *inidx,
                                 const int32_t *order, int32_t *outcnt, int64_t *outstart,
                                 int32_t *outidx);
int32_t ipfacsetup_unionpatterns(sysenvt *env, int32_t m, int32_t k, const spm32t *set,
                                 const spmatt *A, const int32_t *amask, const int32_t *setmask,
                                 int32_t *cnt, int64_t *start, int32_t *idx);
int32_t ipfacsetup_lowrankpatterns(ipfact *f, const spm32t *W, const spm32t *P, const spm32t *Q,
                                   const spmatt *A, const int32_t *amask, const int32_t *wmask,
                                   const int32_t *pmask, const int32_t *roworder);

// ---- Dense flags (ipfacsetup_flags.cpp) -------------------------------------------

int32_t ipfacsetup_propagatedense(ipfact *f, const int32_t *diag, const int32_t *exempt,
                                  const spm32t *W, const spm32t *P, const spm32t *Q,
                                  const int32_t *repmap, int32_t *adense, int32_t *wdense,
                                  int32_t *pdense);
int32_t ipfacnextgen2_densecomponents(ipfact *f, const spm32t *W, const spm32t *P,
                                      const spm32t *Q, const int32_t *adense, int32_t *wdense,
                                      const int32_t *pdense);
void ipfacsetup_clearflags(int32_t n, int32_t nw, int32_t np, int32_t *adense, int32_t *wdense,
                           int32_t *pdense);
// Non-zero entries of adense and wdense plus twice those of the pair flags.
int64_t ipfacsetup_countdense(int32_t n, int32_t nw, int32_t np, const int32_t *adense,
                              const int32_t *wdense, const int32_t *pdense);
// Greedy degree rule on the incidence graph of rows, A columns, low-rank
// columns and semidefinite blocks; adense and wdense are zero on entry.
int32_t ipfacsetup_degreedense(ipfact *f, const ipfacsetup_data *d, int32_t *adense,
                               int32_t *wdense);

// ---- Graphs (ipfacsetup_graph.cpp) ------------------------------------------------

int32_t ipfacsetup_normalgraph(ipfact *f, const ipfacsetup_data *d, const int32_t *adense,
                               const int32_t *wdense, const int32_t *pdense, int32_t compress,
                               ipfacgrapht *g);
void ipfacsetup_freegraph(sysenvt *env, ipfacgrapht *g);
// Block b's constraint rows (one per matrix) from the per-row index of the
// semidefinite store, rows ascending; arrays from the system environment.
int32_t ipfacsetup_blockrows(ipfact *f, int32_t **cnt, int64_t **start, int32_t **rows);
// Sorted symmetric lists from each node's smaller neighbours: list i =
// smaller ascending, i, larger ascending at start[i] in adj (whose room and
// the counts the caller sized: cnt[i] = smaller + larger + 1).
void ipfacsetup_sortlists(int32_t nnode, const int32_t *smallcnt, const int64_t *smallstart,
                          const int32_t *small, const int32_t *cnt, const int64_t *start,
                          int32_t *adj, int32_t *fill);

// ---- Orderings (ipfacsetup_order.cpp, ipfacsetup_border.cpp) ----------------------

int32_t ipfacsetup_mlorder(ipfact *f, const ipfacgrapht *g, int32_t *perm, int32_t *setaside);
int32_t ipfacsetup_ordercost(sysenvt *env, bufenv *buf, const ipfacgrapht *g,
                             const int32_t *perm, int32_t *parent, int32_t *colcounts,
                             int64_t *fnnz, bigint *work);
int32_t ipfacsetup_progress(ipfact *f);
int32_t ipfacsetup_evalorder(ipfact *f, const ipfacsetup_data *d, const int32_t *repmap,
                             const int32_t *adense, const int32_t *wdense, const int32_t *pdense,
                             const ipfacgrapht *g, const int32_t *labels, int32_t *perm,
                             ipfacsetup_prediction *pred);
// Adds to work the work of the dense-column part of one factorization with g
// dense vectors beside a sparse factor of fnnz entries over m rows, at its
// dearest: the dense route that the factorization takes where the sparse
// ones lose accuracy (its orthogonal factor of L⁻¹V is dense whatever the
// sparsity of L⁻¹V).
void ipfacsetup_densework(int64_t m, int64_t g, int64_t fnnz, bigint *work);
void ipfacsetup_borderedorder(ipfact *f, const ipfacsetup_data *d, const int32_t *repmap,
                              const int32_t *adense, const int32_t *wdense,
                              const int32_t *pdense, const int32_t *labels, int32_t *perm);
int32_t ipfacsetup_augmentedgraph(ipfact *f, const ipfacsetup_data *d, const int32_t *repmap,
                                  const int32_t *adense, const int32_t *wdense,
                                  const int32_t *pdense, const int32_t *labels, int32_t *perm,
                                  ipfacsetup_augmented *out);
void ipfacsetup_freeaugmented(sysenvt *env, ipfacsetup_augmented *a);
// True when an A column enters the normal matrix as a column node: taking
// part (diag), not dense, first of its group and with at least 2 entries.
bool ipfacsetup_iscolumnnode(const ipfact *f, const ipfacsetup_data *d, const int32_t *repmap,
                             const int32_t *adense, int32_t j);

// ---- Partitioning (ipfacsetup_gp.cpp) ---------------------------------------------

int32_t ipfacsetup_gpdense(ipfact *f, const ipfacsetup_data *d, const int32_t *repmap,
                           int32_t *adense, int32_t *wdense, int32_t *pdense, int64_t budget);
// Seeds of the partitioner: the object's setting when positive, else the
// smaller of 4 and the threads of its parallel-loop context.
int32_t ipfacsetup_gpseeds(const ipfact *f);
int32_t ipfacsetup_gppartition(ipfact *f, int32_t parallel, const ipfacgrapht *g,
                               int32_t *labels);

// ---- Normal-equation column structure (ipfacsetup_product.cpp) --------------------

// Also reorders A's column lists and the semidefinite store's matrices into
// elimination order and turns the pair patterns into elimination positions.
int32_t ipfacsetup_productsetup(ipfact *f, const int32_t *diag, const spm32t *W, const spm32t *P,
                                const spm32t *Q, spmatt *A, const spmatt *At, mosmt *bara,
                                const int32_t *adense, const int32_t *wdense,
                                const int32_t *pdense, const int32_t *perm,
                                const int32_t *invperm);

// ---- Object internals (ipfac.cpp and the set-up modules) --------------------------

int32_t ipfac_callprogress(ipfact *f, int32_t phase);
// The Cholesky object's progress index 0 .. 10 relayed as the object's
// codes 2, 5, 6, 7, 8, 9, 10, 4, 11, 12, 13: 0 to go on, 2 or 5 to stop
// (stored in *answer as well).
int32_t ipfac_spcholprogress(ipfact *f, int32_t index, int32_t *answer);
int64_t ipfac_spcholowner(void *owner, int32_t code, int64_t *result);
void ipfac_freebarschur(ipfact *f);
void ipfac_freedenseblocks(ipfact *f);
void ipfac_freecholesky(ipfact *f);
void ipfac_freeproducts(ipfact *f);
// Entries of A column j (rows of A).
int32_t ipfacsetup_colnnz(const spmatt *A, int32_t j);
const int32_t *ipfacsetup_colrows(const spmatt *A, int32_t j);
// Whether A column j takes part in the normal matrix by its diag entry.
inline bool ipfacsetup_indiag(const int32_t *diag, int32_t j) { return !diag || diag[j] != 0; }

#endif
