// Interior-point factorization object (`ipfact`): the record through which
// the interior-point optimizers form, factor and solve the normal equations
// A·(D + Σ w_k·W_k·W_kᵀ + Σ (P_j·Q_jᵀ + Q_j·P_jᵀ))·Aᵀ + semidefinite Schur
// terms. This header holds the record with the fields of its symbolic set-up
// (orderings, dense flags, row patterns of the low-rank columns and pairs,
// the product column list, the semidefinite Schur layout, the dense-column
// record), creation and release, the settings, the profile and the progress
// callback. The numeric operations (factor, solves, products) build on it.
//
// Result codes of the set-up routines: 0 success, 1 out of space or a failed
// step, 2 and 4 mapped Cholesky failures, other values stop requests of the
// progress callback. Broken invariants are fatal errors of the system
// environment.
#ifndef ZOLMA_HOMO_IPFAC_H
#define ZOLMA_HOMO_IPFAC_H

#include <cstdint>

#include "cpub/bigint.h"
#include "cpub/osutil.h"

struct sysenvt;
struct bufenv;
struct mathenvt;
struct cottont;
struct spcholt;
struct spaatt;
struct spm32t;
struct spmatt;
struct mosmt;
struct ipfacnextgen2t;
struct blkschur;
struct ipfac_optable;
typedef void (*ipfac_scalefunc)(void *handle, int32_t selector, int32_t direction,
                                int32_t transposed, double *v);
typedef void (*ipfac_barfunc)(void *handle, int32_t a, int32_t b, double *v);

enum : int32_t {
  IPFAC_NUMIPAR = 11,
  IPFAC_NUMDPAR = 6,
  IPFAC_NUMBIGINT = 39,
  IPFAC_NUMCOUNT = 19,
  IPFAC_NUMLCOUNT = 14,
  IPFAC_NUMTIMER = 144,
  IPFAC_NUMATOMIC = 37,
};

// Integer settings read by the set-up.
enum : int32_t {
  IPFAC_IPAR_LOGLEVEL = 1,
  IPFAC_IPAR_PROFILE = 2,
  IPFAC_IPAR_GPSEEDS = 3,
  IPFAC_IPAR_REFINE = 4,  // refinement and factorization mode chosen by the optimizer
  // Dense columns: 0 none; 1 the columns of A and the low-rank columns the
  // rules choose; 2 only low-rank columns (A's columns stay in the factor).
  IPFAC_IPAR_DENSECOLS = 5,
  IPFAC_IPAR_PIVOTMODE = 6,  // 0 or 1: the Cholesky's pivot mode less one
  IPFAC_IPAR_DUMPML = 7,
  IPFAC_IPAR_DUMPGP = 8,
  IPFAC_IPAR_DUMPFINAL = 9,
  // Positive: the dense A columns and dense low-rank columns go through the
  // block-Schur record where its route applies (homo/ipfacblkschur.h); 0
  // (the default) the dense-column kernel.
  IPFAC_IPAR_BLKSCHUR = 10,
};

// Double settings of the numeric factorization, handed to the Cholesky as its
// pivot tolerance, absolute and relative regularization.
enum : int32_t {
  IPFAC_DPAR_RELTOL = 1,
  IPFAC_RTOL_ABSSREGU = 2,
  IPFAC_DPAR_RELREG = 3,
};

// Ordering-method codes of the set-up (the task's order method 1..5 maps
// through 1, 5, 2, 3, 4; anything else gives 0).
enum : int32_t {
  IPFAC_ORDER_FREE = 0,
  IPFAC_ORDER_APPMINLOC = 1,
  IPFAC_ORDER_TRYGRAPHPAR = 2,
  IPFAC_ORDER_FORCEGRAPHPAR = 3,
  IPFAC_ORDER_NONE = 4,
  IPFAC_ORDER_EXPERIMENTAL = 5,
};

// Progress callback: (handle, phase, the seven profile areas, stop cell). The
// cell holds 0 on entry; a non-zero value written there asks to stop.
typedef void (*ipfac_progressfunc)(void *handle, int32_t phase, bigint *bigints, int32_t *counts,
                                   int64_t *lcounts, systimert *timers, int32_t *timercounts,
                                   int64_t *atomictimes, int64_t *atomiccounts, int32_t *stop);

// Row pattern of a set of sparse columns over A's columns (the images A·w of
// the low-rank columns or of one half of the pairs), with its transpose.
struct ipfac_pattern {
  int64_t total;      // (column, row) entries
  int32_t *colcnt;    // per set column: its rows
  int64_t *colstart;
  int32_t *colrows;   // rows of A (or elimination positions, see ipfact)
  int32_t *rowcnt;    // per row: the set columns reaching it
  int64_t *rowstart;
  int32_t *rowcols;
};

// The semidefinite Schur complement layout (filled once by the set-up).
struct ipfac_barschur {
  int64_t *matstart;    // blocks + 1: start of each block's slice of order
  int32_t *order;       // per matrix: the block's matrix indices in computing order
  int64_t *singlestart; // blocks + 1: prefix sums of the single-entry matrices
  int32_t *singlerow;   // per single-entry matrix: its one lower-triangle entry
  int32_t *singlecol;
  double *singleval;    // math-environment memory
  int32_t *chunkcount;  // blocks + 1
  int64_t *chunkstart;  // blocks + 1: offset of each block's boundaries
  int32_t *chunkbound;  // total matrices + 2 blocks
  int32_t listbound[3]; // blocks listed before bound 1 run one at a time
  int32_t *blocklist;
  int64_t *patstart;    // blocks + 1: start into patcum
  int64_t *patcum;      // running union sizes of the pattern-route matrices
  int32_t *patrow;      // union pattern positions in order of first appearance
  int32_t *patcol;
  int32_t *work32;      // numeric-phase work arrays, per block and per matrix
  int64_t *work64;
  int64_t *matwork;
  int64_t numeric[2];   // two fields of the numeric phase
};

// The iteration's data stored by the factor operation (its arguments 2 to
// 23; the reserved ones are stored and not read).
struct ipfac_factorinputs {
  int32_t scaleback;
  const double *colscale;
  const spm32t *xcolmat;
  const double *xcolweight;
  const spm32t *gcolmat1;
  const spm32t *gcolmat2;
  void *reserved8;
  void *cbhandle;
  ipfac_scalefunc scalefunc;
  ipfac_barfunc barfunc;
  double betatau;
  double reserved13;
  double scaltau;
  const spmatt *Acol;
  const spmatt *Arow;
  void *reserved17;
  const double *tauxdense;
  void *reserved19;
  int32_t tauxnnz;
  const int32_t *tauxidx;
  const double *tauxval;
  const double *tauy;
};

// Numeric state of the dense-column Schur complement: the G dense vectors
// V (m-vectors in elimination positions) with the symmetric coupling S
// (a diagonal with pairs coupled by 1), the sparse Y = L⁻¹V and C = YᵀY.
// The normal matrix is L̂·L̂ᵀ with L̂ = L·B, B·Bᵀ = I + Y·S·Yᵀ, by one of
// two routes:
//  - S positive diagonal (route 1): Ŷ = Y·S^½, ŶᵀŶ = E·Λ·Eᵀ and the
//    symmetric B = I + Ŷ·E·diag(1/(1 + σ))·Eᵀ·Ŷᵀ, σ = √(1 + λ), whose
//    inverse is I − Ŷ·E·diag(1/(σ·(1 + σ)))·Eᵀ·Ŷᵀ; no division by a small
//    λ, so near-dependent vectors need no special care;
//  - otherwise (route 0): C ≈ RᵀR by a pivoted Cholesky factorization,
//    Y ≈ Q·R with Q = Y_B·R_B⁻¹ (Y_B the k basis columns, R_B upper
//    triangular), T the lower Cholesky factor of I + R·S·Rᵀ (k × k) and
//    B = I + Q·(T − I)·Qᵀ.
// Both routes work from C, whose small eigenvalues are lost below the
// rounding of its largest; a check of B·Bᵀ against I + Y·S·Yᵀ (with exact
// sparse products) on one vector then sends the factorization to route 2:
// Gram-Schmidt of a dense Y (Q explicit, m × k), as route 0 otherwise.
// Route 2 is also the only one for at most 16 vectors, or when it costs
// less than four times the others (sparse = 0).
// Vectors are numbered by rank, in ascending order of their counts in Y;
// the pattern of Y and the product set-up of C are made at the first
// factorization after a set-up.
struct ipfac_densepart {
  int32_t g;         // dense vectors
  int32_t k;         // rank of Y
  int32_t made;      // 1 once the pattern is made
  int32_t route;     // 1 eigenvalues of ŶᵀŶ, 0 pivoted Cholesky of C,
                     // 2 Gram-Schmidt of a dense copy of Y
  int32_t sparse;    // 1 when the routes from YᵀY are tried (cheaper)
  double *q;         // route 2: m × g, Y, then Q
  int32_t *vecs;     // 2·g: per vector in set-up order its kind (0 A column,
                     // 1 low-rank column, 2 and 3 pair halves) and index
  double *sdiag;     // g: coupling of each vector with itself
  int32_t *partner;  // g: the rank coupled by 1, or -1
  int32_t *vecof;    // g: rank -> vector (set-up order)
  int32_t *basis;    // g: the basis ranks first
  double *c;         // g × g: YᵀY (lower, column-major), then scratch
  double *r;         // g × g: R (k rows, a column per rank); route 1: E
  double *rb;        // g × g: R_B (upper); route 1: √s_i, then the weights
                     // −1/(σ·(1 + σ)) of the inverse
  double *t;         // g × g: lower factor of I + R·S·Rᵀ; route 1: scratch
  double *work;      // 3·g
  int64_t nnz;       // of Y
  int32_t *ccnt;     // Y by ranks: rows ascending
  int64_t *cstart;
  int32_t *crows;
  double *cval;
  int64_t *slot;  // per entry of the ranks' lists: its place by rows
  int32_t *rcnt;  // Y by rows: ranks ascending
  int64_t *rstart;
  int32_t *rranks;
  double *rval;
  spaatt *prod;  // product set-up of C
  int32_t nblocks;
  int32_t *bsize;
  int32_t *bremain;
  int64_t *bstart;
  int32_t *ident;
};

struct ipfact {
  sysenvt *env;
  bufenv *buf;   // first scratch allocator
  bufenv *buf2;  // second scratch allocator
  mathenvt *mathenv;
  cottont *cotton;
  int32_t numthreads;
  char *name;
  int32_t m;        // rows of A
  int32_t n;        // columns of A
  int32_t nbar;     // semidefinite blocks
  int32_t ngroup1;  // low-rank columns W
  int32_t ngroup2;  // column pairs (P, Q)
  int32_t keepscratch;
  int32_t iparam[IPFAC_NUMIPAR];
  double dparam[IPFAC_NUMDPAR];
  int32_t ordermethod;
  void *progresshandle;
  ipfac_progressfunc progressfunc;

  // Chunks of A for the parallel products.
  int32_t numchunks;
  int32_t *colchunks;
  int32_t *rowchunks;
  // The row form of A given at set-up when each of its rows lists its
  // columns in increasing order (none otherwise): a serial product over it
  // adds up every entry of y in the order of the scatter over the columns.
  const spmatt *orderedrows;

  // Row patterns of W (grp1), of the p halves (grp2) and of the q halves
  // (grp3). After the product set-up the pair patterns hold elimination
  // positions instead of rows.
  ipfac_pattern grp1;
  ipfac_pattern grp2;
  ipfac_pattern grp3;

  // Dense flags of the A columns, the low-rank columns and the pairs.
  int32_t *adense;
  int32_t *wdense;
  int32_t *pdense;

  // Rows of A in elimination order: position i holds row perm[i].
  int32_t *perm;
  int32_t *invperm;
  spcholt *chol;

  // Per-row index of the semidefinite constraint store, present while the
  // set-up runs: row r's matrices are entries rowstart[r] .. + rowcount[r].
  int64_t *sdprowstart;
  int32_t *sdprowcount;
  int32_t *sdprowblock;
  int64_t *sdprowpos;
  int64_t *sdprownnz;
  int64_t nbarnz;

  // Product column list: the A columns then the low-rank columns, rows as
  // elimination positions; the duplicate map (none without duplicates) and
  // the A·D·Aᵀ product set-up.
  int32_t prodncol;
  int64_t prodnnz;
  int32_t *prodcnt;
  int64_t *prodstart;
  int32_t *prodidx;
  int32_t *dupcol;
  spaatt *aatsetup;

  // Direct additions to the diagonal of the normal matrix after the
  // product: entry diagadd_pos[k] of the Cholesky's value array gains
  // d_j·diagadd_coef[k] with j = diagadd_col[k] and d the scaling after the
  // duplicate merge. The set-up leaves them off (diagadd_on 0); the arrays
  // belong to the object.
  int32_t diagadd_on;
  int64_t diagadd_count;
  int64_t *diagadd_pos;
  double *diagadd_coef;
  int32_t *diagadd_col;

  ipfac_barschur bar;

  // Dense-column part: the record and the column blocks of its YᵀY product.
  ipfacnextgen2t *ng2;
  int32_t ng2nblocks;
  int32_t *ng2blocksize;
  int32_t *ng2blockremain;
  int64_t *ng2blockstart;
  int32_t *ng2identity;
  spaatt *ng2prod;

  // Product support: the copy of adense and the row map of the pair images.
  int32_t *adensecopy;
  int32_t *pairrowmap;

  // A set-up that split off dense columns keeps its diag and exempt arrays
  // (copies) so that the factor kernel can set up again with every column
  // in the sparse factor when the dense-column update breaks down. Only when
  // no row order was handed out and there are no semidefinite blocks.
  int32_t sparsesetupable;
  int32_t densefailures;  // factorizations in a row whose dense update failed
  int32_t *setupdiag;
  int32_t *setupexempt;

  // Numeric side: the stored factor inputs, the tau columns of the
  // homogeneous mode (x: f, g and for f + g the projection residual r; y:
  // the right-hand side, f, g and for f + g w = M⁻¹·(…) in row order) and
  // the square root of the tau pivot, the dense-column Schur complement and
  // the operation table.
  ipfac_factorinputs fin;
  double *scratchx;
  double *scratchbar;
  double *scratchy;
  double *scratchdotx;
  double taupivot;
  int32_t factored;
  ipfac_densepart dense;
  struct blkschur *blkschur;  // the block-Schur record, or none
  const ipfac_optable *ops;

  // Profile.
  bigint bigints[IPFAC_NUMBIGINT];
  int32_t counts[IPFAC_NUMCOUNT];
  int64_t lcounts[IPFAC_NUMLCOUNT];
  systimert timers[IPFAC_NUMTIMER];
  int32_t timercounts[IPFAC_NUMTIMER];
  int64_t atomictimes[IPFAC_NUMATOMIC];  // updated atomically
  int64_t atomiccounts[IPFAC_NUMATOMIC];
};

// Creation with the default settings (iparam[5] = 1, dparam = 1e-12, 1e-13,
// 0, 0, 1e-4, 0); none when memory is short. The four records must be given
// and the counts be non-negative (assertions).
ipfact *ipfac_create(sysenvt *env, cottont *cotton, bufenv *buf, bufenv *buf2, mathenvt *menv,
                     int32_t numthreads, int32_t m, int32_t n, int32_t nbar, int32_t ngroup1,
                     int32_t ngroup2, int32_t keepscratch);
// Releases everything the object owns and nulls the handle; none is allowed.
void ipfac_free(ipfact **fac);
// Copies the name (none clears it); 1 when the copy cannot be made.
int32_t ipfac_putname(ipfact *fac, const char *name);
void ipfac_putintparam(ipfact *fac, int32_t i, int32_t value);
void ipfac_putdouparam(ipfact *fac, int32_t i, double value);
double ipfac_getdouparam(const ipfact *fac, int32_t i);
void ipfac_putordermethod(ipfact *fac, int32_t code);
void ipfac_putprogressfunc(ipfact *fac, void *handle, ipfac_progressfunc func);
// Calls the progress function with the phase; the answer goes to *result
// when that still holds 0.
void ipfac_progress(ipfact *fac, int32_t phase, int32_t *result);

int32_t ipfac_getcount(const ipfact *fac, int32_t i);
int64_t ipfac_getlcount(const ipfact *fac, int32_t i);
bigint *ipfac_getworkcounter(ipfact *fac, int32_t i);
void ipfac_getprofile(const ipfact *fac, bigint *bigints, int32_t *counts, int64_t *lcounts,
                      systimert *timers, int32_t *timercounts, int64_t *atomictimes,
                      int64_t *atomiccounts);

// The symbolic set-up, run once after creation and settings: row patterns
// of W (the low-rank columns) and of the pair halves P, Q (columns over A's
// columns), dense flags, the row ordering, the Cholesky object's symbolic
// analysis, the normal-equation structure, the semidefinite Schur layout
// and the dense-column part, and the chunks of A for the products. diag
// (per A column, may be none): 0 keeps the column out of A·D·Aᵀ; exempt
// (per low-rank column, may be none): positive keeps it from being made
// dense by propagation. A's column lists and the store's matrices are put
// into elimination order. With keepscratch the tau columns of the
// homogeneous mode are allocated. permout (m, may be none) receives the row
// order. Returns 0, 1 (out of space or a failed step), 2 or 4 (Cholesky
// failures) or the progress function's stop value.
int32_t ipfac_setup(ipfact *fac, const int32_t *diag, const int32_t *unused, const int32_t *exempt,
                    const spm32t *W, const spm32t *P, const spm32t *Q, spmatt *A, spmatt *At,
                    mosmt *bara, const mosmt *barc, int32_t *permout);
// The three-column tau arrays of the homogeneous mode (3n, 3·nbarnz, 3m
// doubles from the math environment); 1 when memory runs out.
int32_t ipfac_allocscratch(ipfact *fac);
void ipfac_freescratch(ipfact *fac);
void ipfac_freedensepart(ipfact *fac);
// Releases the state of the symbolic set-up (patterns, ordering, Cholesky
// object, product set-ups, dense-column part, block-Schur record, scratch),
// so that the set-up can run again; the settings, flags and name stay.
void ipfac_freesetup(ipfact *fac);
// The set-up once more, now with dense-column handling off, on the same W,
// P, Q and A as the first one (A by rows is formed here). 0, 1 when it is not
// allowed or memory runs out, or the set-up's own failure. Afterwards the
// object holds no dense columns and no second repeat is allowed.
int32_t ipfac_sparsesetup(ipfact *fac, const spm32t *W, const spm32t *P, const spm32t *Q,
                          const spmatt *A);
// Chunks of about max(m, n, 2^18) entries over A's columns and rows.
int32_t ipfac_chunks(ipfact *fac, const spmatt *A, const spmatt *At);

// Sparse Cholesky result of the set-up: 0, 1, 2 unchanged, 3 as 4; anything
// else is the fatal error "sr: %d\n".
int32_t ipfac_mapspcholresult(sysenvt *env, int32_t result);

// Phase timing: a phase started with ipfac_phasebegin adds its time to timer
// i and counts a call when profiling is on (always counted with count = 2).
void ipfac_phasebegin(const ipfact *fac, systimert *start);
void ipfac_phaseend(ipfact *fac, int32_t i, const systimert *start, int32_t count = 1);
// Atomic tick accumulator i with its call count (profiling only).
void ipfac_ticksadd(ipfact *fac, int32_t i, int64_t startticks);
bool ipfac_profiling(const ipfact *fac);

// Scratch from the first allocator with a sticky failure flag: nothing is
// allocated once *failed is set, and a failing allocation sets it to 1.
void *ipfac_scratchalloc(const char *file, int line, ipfact *fac, size_t bytes, int32_t *failed);
void ipfac_scratchfree(const char *file, int line, ipfact *fac, void **block);

#define IPFAC_SCRATCH(fac, count, type, failed)                                          \
  static_cast<type *>(ipfac_scratchalloc(__FILE__, __LINE__, (fac),                      \
                                         sizeof(type) * static_cast<size_t>(count), (failed)))
#define IPFAC_SCRATCHFREE(fac, ptr) \
  ipfac_scratchfree(__FILE__, __LINE__, (fac), reinterpret_cast<void **>(&(ptr)))

#endif
