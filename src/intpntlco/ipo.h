// The interior-point optimizer `ipo` for linear and linear-conic problems.
//
// It solves the homogeneous model
//   A·x − b·τ = 0,  Aᵀ·y + s − c·τ = 0,  bᵀ·y − cᵀ·x − κ = 0,
//   x ∈ K, s ∈ K*, τ, κ ≥ 0,
// with K a product of cone groups (free, nonnegative orthant, quadratic and
// rotated quadratic cones) and A in three row blocks: A₁ over the main
// entries (from offset[g₀] = m₂ on), the link block B₂ over all entries and
// A₃ over all entries. The caller fills one problem record, creates the
// interior-point factorization object, calls ipo_optimize and reads the
// iterate, the solution status and the counters back from the record.
//
// The caller creates the factorization object over A₁ (m₁ rows, n − m₂
// columns, keepscratch set for the homogeneous system, the low-rank
// columns of R₁ and the pairs of R₂/R₃ as its groups) and runs its set-up
// with R₁, R₂, R₃, A₁ and A₁ᵀ before the call; the optimizer factors and
// solves through the object's operation table and forms its A₁ products on
// the object's chunks.
//
// Responses of ipo_optimize: 0 finished (solsta tells what was found),
// 1 out of memory, 2 factorization failed, 3 and 4 stopped through the
// progress callback, 5 iteration limit, 6 stall, 7 numerical failure.
#ifndef ZOLMA_INTPNTLCO_IPO_H
#define ZOLMA_INTPNTLCO_IPO_H

#include <cstdint>

struct sysenvt;
struct bufenv;
struct cottont;
struct mathenvt;
struct spmatt;
struct spm32t;
struct ipfact;

enum : int32_t {
  IPO_RESP_OK = 0,
  IPO_RESP_SPACE = 1,
  IPO_RESP_FACTOR = 2,
  IPO_RESP_CALLBACK_STOP = 3,
  IPO_RESP_STOP = 4,
  IPO_RESP_MAXITER = 5,
  IPO_RESP_STALL = 6,
  IPO_RESP_NUMERICAL_FAILURE = 7,
};

// Solution statuses written into ipoprobt::solsta.
enum : int32_t {
  IPO_SOLSTA_NONE = 0,
  IPO_SOLSTA_OPTIMAL = 1,
  IPO_SOLSTA_PRIMAL_INFEAS = 2,
  IPO_SOLSTA_DUAL_INFEAS = 3,
};

// Cone-group types.
enum : uint32_t { IPO_CONE_FREE = 0, IPO_CONE_LINEAR = 1, IPO_CONE_QUAD = 2, IPO_CONE_ROTQ = 3 };

// Progress callback codes.
enum : int32_t { IPO_CB_BEGIN = 0, IPO_CB_ITERATION = 3, IPO_CB_END = 5 };

enum : int32_t { IPO_NUMSECTIONS = 23, IPO_NUMINFO = 7, IPO_NUMCOUNTERS = 8 };

// Integer and double parameter indexes.
enum : int32_t {
  IPO_IPAR_MAXITER = 0,
  IPO_IPAR_MAXCOR = 1,
  IPO_IPAR_STARTKIND = 2,
  IPO_IPAR_LOGLEVEL = 3,
  IPO_IPAR_RELAXTERM = 4,
  IPO_NUMIPAR = 5,
};
enum : int32_t {
  IPO_DPAR_TOLPFEAS = 0,
  IPO_DPAR_TOLDFEAS = 1,
  IPO_DPAR_TOLRELGAP = 2,
  IPO_DPAR_TOLINFEAS = 3,
  IPO_DPAR_NEARFACTOR = 4,
  IPO_DPAR_RELAXSTEP = 5,
  IPO_DPAR_RELAXFACTOR = 6,
  IPO_NUMDPAR = 7,
};

struct ipoparamt {
  int32_t ipar[IPO_NUMIPAR];
  double dpar[IPO_NUMDPAR];
};

// A sparse matrix in one orientation: vector j holds count[j] entries from
// start[j] in the index and value arrays.
struct iposparset {
  int64_t *start;
  int32_t *count;
  int32_t *idx;
  double *val;
};

// Progress callback: (handle, code, counters, info, inclusive times,
// entries, inclusive work) → 0 continue, at code 3: 1 stop (response 3),
// 3 stop (response 4); any other non-zero answer at code 3 stops with
// response 4 too.
typedef int32_t (*ipo_callbackfunc)(void *handle, int32_t code, const int32_t *counters,
                                    const double *info, const int64_t *times,
                                    const int64_t *entries, const int64_t *work);

// Judge of an optimal point on the caller's own data (the problem the
// caller scaled and shifted before handing it over): (handle, τ, the
// primal and dual objectives, the residual vectors rp₁ = A₁x − τb₁,
// rp₂ = B₂x − τb₂ and rd = Aᵀy + s − τc) → the largest ratio of a
// residual there to its tolerance; 1 or less takes the point, a NaN too.
typedef double (*ipo_judgefunc)(void *handle, double tau, double pobj, double dobj,
                                const double *rp1, const double *rp2, const double *rd);

// Judge of a certificate of dual infeasibility on the caller's own data:
// (handle, the products A₁x and B₂x of the ray x) → the largest of |A₁x|
// and |B₂x| in the caller's units, the counterpart of the optimizer's own
// largest residual of a ray. The termination test holds it to the bound it
// holds its own residual to; a ray beyond it (or NaN) is withheld and the
// iterations go on.
typedef double (*ipo_rayjudgefunc)(void *handle, const double *Ax1, const double *Ax2);

// Judge of a certificate of primal infeasibility on the caller's own data:
// (handle, Aᵀy and the certificate's dual slack s of the optimizer's n
// columns, the iterate's or the one fitted to y, y₁) → the largest amount
// by which a column's |Aᵀy + s| in the caller's units exceeds the rounding
// of its products, the counterpart of the optimizer's own largest residual
// of a certificate. The termination test holds it to the bound it holds its
// own residual to; a certificate beyond it (or NaN) is withheld and the
// iterations go on.
typedef double (*ipo_farkasjudgefunc)(void *handle, const double *Aty, const double *s,
                                      const double *y1);

struct ipoprobt {
  sysenvt *env;
  bufenv *scratch;
  cottont *cotton;
  mathenvt *menv;
  int32_t m1, m2, m3, n;
  double *c;
  double cfix;
  spmatt *A1;   // m₁ rows over the n − m₂ main entries, by columns
  spmatt *A1t;  // the same by rows
  iposparset b2col;  // n columns
  iposparset b2row;  // m₂ rows
  iposparset a3col;  // n columns
  iposparset a3row;  // m₃ rows (not read)
  double *b1, *b2, *b3;
  int32_t G;
  int32_t g0;
  uint32_t *type;
  int32_t *count;
  int32_t *dim;
  int32_t *offset;    // G + 1 entries
  int32_t *listdesc;  // five positions per group
  int32_t *coordlist;
  int32_t *base1, *base2, *base3;  // per group: first column in store 1, 2, 3
  // Kept for the caller; not read by the optimizer.
  int32_t *cdata32;
  int64_t *cdata64;
  int32_t ccount32;
  int64_t ccount64;
  int32_t *cdataa, *cdatab, *cdatac;
  spm32t *R1, *R2, *R3;  // low-rank stores of the quadratic and rotated factors
  ipfact *ipfac;
  ipoparamt param;
  int32_t solsta;
  int32_t *side;
  int64_t sidelen;
  // On a certificate of primal infeasibility s is the slack the test
  // took with y: the iterate's, or the nonnegative part of −Aᵀy on the
  // linear entries (zero on the free ones).
  double *x, *s;
  double *y1, *y2, *y3;
  double tau, kappa;
  double info[IPO_NUMINFO];
  int32_t counters[IPO_NUMCOUNTERS];
  int64_t proftime[IPO_NUMSECTIONS];     // A: inclusive ticks per section
  int64_t profentries[IPO_NUMSECTIONS];  // B: entries per section
  int64_t profwork[IPO_NUMSECTIONS];     // C: inclusive work per section
  void *cbhandle;
  ipo_callbackfunc callback;
  // Null: every point that meets the tolerances here is optimal.
  void *judgehandle;
  ipo_judgefunc judge;
  // Non-zero: a run that stalls may answer with the best point that met the
  // optimality test at the near factor (a held optimum), when the judge,
  // if any, takes it within judgenear; 0: only certificates are held.
  int32_t holdoptimum;
  // The bound on the judge's measure for a held optimum; below 1 counts
  // as 1.
  double judgenear;
  // Written by ipo_optimize: 1 when its answer is a held optimum of a run
  // that stalled on a point leaning towards a certificate of primal
  // infeasibility (b'y > 0), else 0.
  int32_t heldleans;
  // Null: every ray that meets the tolerances here is taken. It is called
  // with judgehandle.
  ipo_rayjudgefunc rayjudge;
  // Null: every certificate of primal infeasibility that meets the
  // tolerances here is taken. It is called with judgehandle.
  ipo_farkasjudgefunc farkasjudge;
};

void ipo_param_setdefaults(ipoparamt *param);
void ipo_param_putint(sysenvt *env, ipoparamt *param, int32_t k, int32_t value);
void ipo_param_putdouble(sysenvt *env, ipoparamt *param, int32_t k, double value);
void ipo_param_check(const ipoprobt *prob);
void ipo_checkproblem(const ipoprobt *prob);

// |a − b| / (min(|a|, |b|) + 1), the minimum ignoring a NaN a.
double ipo_relgap(double a, double b);
// Factorization status 0, 1, 2 → response 0, 1, 4; anything else 2.
int32_t ipo_factorresp(int32_t status);

int32_t ipo_optimize(ipoprobt *prob);

int32_t ipo_getintstat(const ipoprobt *prob, int32_t k);
int64_t ipo_getticks(const ipoprobt *prob, int32_t k);
// Prints the counters as the "IPO summary" block on standard output.
void ipo_printsummary(const ipoprobt *prob);

#endif
