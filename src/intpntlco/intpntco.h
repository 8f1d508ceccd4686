// Homogeneous primal-dual interior-point method for conic problems: the
// settings record, the state of a run (`intpntcot`), the per-iteration
// scaling record (`intpntco_iter`) and the routines of the method.
//
// Problem layout. The primal vector x (n = numvar entries) holds first the
// n_l = numbnd1 + numbnd2 linear variables (one-sided, then ranged), then the
// cone entries, cones ordered quadratic, rotated quadratic, exponential,
// power (conestart[k] .. conestart[k+1] - 1). The dual slack s covers the cone
// part only (index = position - n_l). Bound rows: n_b = numbnd1 + numbnd3 +
// numbnd4 + 2 (numbnd2 + numbnd5) slacks (one per one-sided linear variable,
// two per ranged one, then the bounded cone entries cone by cone). Fixed
// entries: numfix positions fixidx, cone entries at a cone's head or tail
// that carry no coefficients in A (their values are part of the right-hand
// sides) and are held at their values by the fixed rows. Semidefinite blocks are packed lower
// triangles column by column at sdppackofs, sdplen doubles in all.
//
// Rotated quadratic cones are held in quadratic coordinates where a scaled
// point or direction is stored: the first two entries (u, v) map to
// ((u + v)/sqrt2, (u - v)/sqrt2), a map that is its own inverse.
//
// Failures of parallel kernels travel through the 32-bit word `status`
// (set by compare-and-swap from 0: 1 out of space, other values kernel
// failures); the run's outcome is the word `runstatus` (codes below). No
// routine here throws or returns an error through the loop bodies.
#ifndef ZOLMA_INTPNTLCO_INTPNTCO_H
#define ZOLMA_INTPNTLCO_INTPNTCO_H

#include <cstdint>

#include "cpub/bigint.h"
#include "cpub/osutil.h"

struct sysenvt;
struct bufenv;
struct mathenvt;
struct cottont;
struct spmatt;
struct spm32t;
struct mosmt;
struct ipfact;

// ---------------------------------------------------------------------------
// Settings of the conic interior point (filled with optdat_setdefaults,
// then by the conic front end from the task's parameters).
struct intpntsettingst {
  int32_t maxiter;       // iteration limit (200)
  int32_t loglevel;      // log level of the method (0)
  int32_t gpnumseeds;    // partitioner seeds of the factorization (0)
  int32_t numthreads;    // parallel width: 1, or twice the thread count (1)
  int32_t ordermethod;   // ordering method 1..5 kept, else 0 (0)
  int32_t factflag;      // factorization integer setting 3 (0)
  double dtol1;          // (1e-13)
  int32_t offcoltrh;     // dense-column handling when non-zero (30)
  int32_t scaling;       // scale the problem by powers of two (1)
  double dval0;
  double tolnearrel;     // near-optimality factor of the exit test (100)
  double tolpfeas;       // primal feasibility tolerance (1e-10)
  double toldfeas;       // dual feasibility tolerance (1e-10)
  double dtol2;          // (1e-10)
  double tolrelgap;      // relative gap tolerance (1e-8)
  double tolmured;       // complementarity reduction tolerance (1e-8)
  double tolinfeas;      // infeasibility tolerance (1e-8)
  double tolpath;        // neighbourhood parameter (1e-8)
  double tolstepsize;    // step-size tolerance (1e-10)
  double dval1;          // (10)
  uint8_t bflag1, bflag2;
  int32_t startmode;     // 1 constant start, 2 default start (2)
  double startpsafe;     // primal start factor (1)
  double startdsafe;     // dual start factor (1)
  double dval4;          // (10)
  double dval4b;
  double dval5, dval6;   // (0.1, 0.25)
  double tolrelstep;     // relative step to the boundary (0.9999)
  double dval8;          // (0.9999)
  int32_t iword6;        // (1)
  int32_t maxnumcor;     // extra correctors, -1 automatic (-1)
  double dval9, dval10, dval11, dval12;  // (0.1, 100, 100, 100)
  double objscale;       // factor of the reported objectives (1)
  double objoffset;      // constant the caller adds to the reported objectives (0)
  int32_t timinglevel;   // 1 or more: phases are timed into optinfot (0)
  // Positive: the factorization eliminates its dense columns through its
  // block-Schur record where that applies, else through its dense-column
  // kernel (0).
  int32_t blkschur;
  // Nonzero when the problem is the dual of the task: its bound rows are
  // then the sign conditions of the task's reduced costs, not the task's
  // own bounds (0).
  int32_t dualsolved;
};

void optdat_setdefaults(intpntsettingst *sett);

// ---------------------------------------------------------------------------
// Optimizer information record of a conic run: the items the interior point
// writes, the work records and one accumulating timer with a call count per
// timed phase (profile entries).
enum : int32_t {
  OPTINFO_NUMMARK = 6,
  OPTINFO_NUMINT = 46,
  OPTINFO_NUMLINT = 5,
  OPTINFO_NUMDOU = 8,
  OPTINFO_NUMWORK = 26,
  OPTINFO_NUMTIMER = 69,
  OPTINFO_NUMTICK = 11,
};

// Integer items the conic interior point writes.
enum : int32_t {
  OPTINFO_INT_ITER = 36,         // iterations made
  OPTINFO_INT_FIRSTRETRY = 39,   // first iteration with a repeated attempt (-1: none)
  OPTINFO_INT_REFINESTEPS = 40,  // refinement steps of the Newton solves
  OPTINFO_INT_FIRSTRAISE = 41,   // first iteration with a raised regularization (-1: none)
  OPTINFO_INT_CORRTRIED = 42,    // extra correctors tried
  OPTINFO_INT_CORRTAKEN = 43,    // extra correctors accepted
};
// Double items of the progress report.
enum : int32_t {
  OPTINFO_DOU_POBJ = 1,
  OPTINFO_DOU_DOBJ = 2,
  OPTINFO_DOU_MU = 3,
  OPTINFO_DOU_PFEAS = 4,
  OPTINFO_DOU_DFEAS = 5,
  OPTINFO_DOU_GFEAS = 6,      // gap infeasibility scaled by the tau scale
  OPTINFO_DOU_ROWSTATUS = 7,  // the status value of the iteration row
};

struct optinfot {
  int32_t result;                         // result code of the run
  systimert marks[OPTINFO_NUMMARK];       // 0 start and 1 end of the method
  int32_t intitems[OPTINFO_NUMINT];
  int64_t lintitems[OPTINFO_NUMLINT];
  double douitems[OPTINFO_NUMDOU];
  bigint work[OPTINFO_NUMWORK];           // flop counts
  systimert timers[OPTINFO_NUMTIMER];
  int32_t timercounts[OPTINFO_NUMTIMER];
  int64_t ticks[OPTINFO_NUMTICK];
  int64_t tickcounts[OPTINFO_NUMTICK];
  int32_t lock;                           // spin word of the parallel updates
};

// Zeroes the items, work counters, timers and tick accumulators with their
// counts; the result code and the time marks are kept.
void optinfo_reset(sysenvt *env, optinfot *info);
int32_t optinfo_getint(const optinfot *info, int32_t i);
void optinfo_putint(optinfot *info, int32_t i, int32_t value);
double optinfo_getdouble(const optinfot *info, int32_t i);
void optinfo_putdouble(optinfot *info, int32_t i, double value);
int64_t optinfo_getitem(const optinfot *info, int32_t i);
int64_t optinfo_getlong(const optinfot *info, int32_t i);
bigint *optinfo_getwork(optinfot *info, int32_t i);
systimert *optinfo_getworkrec(optinfot *info, int32_t i);

// Progress function of the front end: (handle, code, information record);
// 0 to go on, 1, 2 or 3 to ask for a stop.
typedef int32_t (*intpntco_progressfunc)(void *handle, int32_t code, optinfot *info);

// Run status codes (runstatus).
enum : int32_t {
  INTPNTCO_RUNNING = 0,
  INTPNTCO_OUTOFSPACE = 1,
  INTPNTCO_MAXITER = 2,
  INTPNTCO_STOP1 = 3,
  INTPNTCO_STOP2 = 4,
  INTPNTCO_STOP3 = 5,
  INTPNTCO_NUMERICAL = 6,
  INTPNTCO_FACTORFAILED = 8,
  INTPNTCO_SDPFAILED = 12,
};

struct intpntcot;
struct intpntco_iter;
struct intpntco_work;
struct intpntco_cbcontext;

// The normal-equation back end of a run: the factorization of the scaled
// normal equations at the current iterate and the solve of the reduced
// Newton system with the caller's scaling products (the interior-point
// factorization object in a run; a dense one in tests).
// factor: 0 success, 1 out of space, -1 not available, any other value (a
// dense kernel that failed, 2, or a pivot that was not positive, 4) a
// numerical failure retried with more regularization. solve: 0 success, non-zero failure.
struct intpntco_backend {
  int32_t (*factor)(intpntcot *st, intpntco_iter *sc, void *data);
  int32_t (*solve)(intpntcot *st, intpntco_cbcontext *ctx, const double *xin, const double *Xin,
                   const double *yin, double *xout, double *Xout, double *yout,
                   intpntco_work *w, void *data);
};

// ---------------------------------------------------------------------------
// The state of a run. Pointers are borrowed from the set-up unless noted.
struct intpntcot {
  sysenvt *env;
  cottont *cotton;
  mathenvt *mathenv;
  int32_t numthreads;  // loops run in parallel only when at least 2
  int32_t status;      // kernel failure word (compare-and-swap from 0)
  int32_t runstatus;   // outcome of the run (codes above)

  // Sizes.
  int32_t numcon;     // m
  int32_t numcone;
  int32_t numvar;     // n
  int32_t numsdp;     // semidefinite blocks
  int32_t numbnd1, numbnd2, numbnd3, numbnd4, numbnd5;
  int32_t numfix;
  int32_t numquad, numrot, numexp, numpow;
  int32_t densequad, denserot;  // leading quadratic / rotated cones without bounds or skips

  // Cone layout.
  const int32_t *conestart;     // numcone + 1 positions
  const int32_t *conecnt1;      // per cone (head, tail): entries with a lower bound
  const int32_t *conecnt2;      // per cone (head, tail): entries with an upper bound
  const int32_t *conecnt3;      // per cone (head, tail): ranged entries (two slacks)
  const int32_t *conecnt4;      // per cone (head, tail): fixed (skipped) entries
  const int32_t *conefirstslack;  // per cone: first bound slack
  const int32_t *conefixofs;    // per cone: first entry in the fixed block
  const int32_t *cone3fixofs;   // per 3-dimensional cone: offset into cone3fixpos
  const int32_t *cone3fixpos;   // positions: skipped, then two-slack, then one-slack entries
  const int32_t *fixidx;        // numfix positions
  const double *powalpha;       // per cone number: power-cone exponent
  // Size records of the four runs of quadratic and rotated cones: five
  // counts each (sizes 0, 1, 2, 3, larger).
  int32_t sizerec[4][5];

  // Semidefinite layout.
  int64_t sdplen;
  int32_t sdpmaxdim;
  const int32_t *sdpdim;
  const int64_t *sdpvecofs;   // numsdp + 1: prefix sums of d
  const int64_t *sdppackofs;  // numsdp + 1: prefix sums of d(d+1)/2
  const int64_t *sdpfullofs;  // numsdp + 1: prefix sums of d^2

  // The set-up's power-of-two row and column factors (none when the
  // problem is not scaled) and the norm factors of the data as handed in,
  // 1/(1 + largest |b|, |bz|, |bfx|) and 1/(1 + largest |c|): an optimal
  // point must also keep the residuals of the unscaled problem near the
  // tolerances (intpntco_optimize.cpp, requireunscaled).
  const double *rowscale;  // m
  const double *colscale;  // n
  double unrnrmb, unrnrmc;
  // The power of two that the set-up divided the objective by (1 when
  // not): the unscaled duals are this factor times the scaled ones.
  double objfactor;

  // Data.
  const double *objc;   // n
  const double *rhsb;   // m
  const double *bndval; // n_b
  const double *fixval; // numfix
  double cfix;
  mosmt *sdpobj;        // semidefinite objective (one row), may be none
  mosmt *sdpcon;        // semidefinite constraints (m rows), may be none
  spmatt *amat;         // A by columns
  spmatt *amat2;        // A by rows, may be none
  ipfact *fac;
  const intpntco_backend *backend;
  void *backenddata;
  double regabs;        // absolute regularization of the factorization
  spm32t *lrcols;       // low-rank columns of the normal equations
  double *lrweight;
  spm32t *pairp, *pairq;

  // The iterate (written in place).
  double *xpoint;       // n
  double *spoint;       // n - n_l
  double *xsdp;         // sdplen
  double *ssdp;         // sdplen
  double *y;            // m
  double *bndslack;     // n_b
  double *bnddual;      // n_b
  double *bndslackdual; // n_b
  double *fixdual;      // numfix
  double tau, kappa;
  int32_t prosta, solsta;
  int32_t *bndkind;     // n_b
  int32_t *conekind;    // numcone

  intpntsettingst *sett;
  optinfot *info;
  void *cbhandle;
  intpntco_progressfunc progress;
};

// ---------------------------------------------------------------------------
// The scaling of an iterate and the measures of one iteration (the
// residual steps call it intpntco_scalingt).
struct intpntco_iter {
  double mu;
  double *scale;        // n: square root of the diagonal D
  double *altscale;     // n, may be none
  uint8_t usealtscale;
  double *bndscale;     // n_b: sqrt(s/x) of each bound slack
  double *wpoint;       // cone part: normalized NT scaling vectors (quadratic coordinates)
  double *eta;          // per quadratic or rotated cone
  double *conedet;      // per quadratic or rotated cone: lambda' J lambda
  double *lru, *lrv;    // cone part: rank-one factors of bounded cones
  double *conework;     // 2 x cone part: scratch of the bounded-cone product form
  double *lrcoef;       // 2 per cone: forward coefficients
  double *lrcoefinv;    // 2 per cone: inverse coefficients
  double *mat3fac;      // 9 per 3-dimensional cone, column order: M with M M' = Hessian
  double *mat3dir;      // inverse of M
  double *mat3inv;      // factor of the inverse scaling
  double *mat3fwd;      // factor of the scaling (with bound updates)
  double *sdpscaling;   // per block the NT factor G (full, at sdpfullofs)
  double *sdpscalinginv;// per block G^-1 (full)
  double *sdpw;         // per block W = G G' (packed)
  double taulambda;     // sqrt(tau kappa)
  double tauscale;      // sqrt(kappa / tau)
  double *lambda;       // cone part, quadratic coordinates
  double *lambdab;      // n_b
  double *lambdasdp;    // per block eigenvalues at sdpvecofs
  double *objx;         // n
  double *objX;         // sdplen
  double *auxprimal;    // m: A x + sdp part
  double *auxdual;      // n: A'y
  double *auxdualsdp;   // sdplen: adjoint of the semidefinite constraints applied to y
  double cx, by;
  // Cached reduced solution of the tau column.
  double *colsolx, *colsolX, *colsolz, *colsolf, *colsoly;
  // Step coefficients.
  double comp1, comp2;
  double *conelin, *conequad, *conepx, *coneds, *conexx, *coness;
  double *sdplin, *sdpquad;
  // Normal-equation data.
  double *nediag;       // n
  double *expowfac;     // 9 per 3-dimensional cone, row order
  double *expowinv;
  // Measures of the iteration.
  double nu;
  double nrmb, nrmc, rnrmb, rnrmc, rnrmc2, rnrmbc;
  int32_t iter;
  double cgap, pfeas, dfeas, dfeassc, dz, gfeas, pfeasinf, dfeasinf, cmes;
  double pobj, dobj;
  double rowstatus;
};

// ---------------------------------------------------------------------------
// Work buffer: routines take (position, capacity, buffer) by value and carve
// 16-byte aligned slices above the position; the slices are given back when
// the routine returns.
struct intpntco_work {
  int64_t pos;
  int64_t size;
  double *buf;
};
double *intpntco_slice(mathenvt *menv, intpntco_work *w, int64_t n);

// Copy and clear of n doubles; nothing for n <= 0 (the pointers may then be
// none).
void intpntco_copy(double *to, const double *from, int64_t n);
void intpntco_zero(double *to, int64_t n);

// Profile entries of the information record (timed only when the timing
// level is positive; safe from parallel bodies).
void intpntco_timerbegin(const intpntcot *st, systimert *t);
void intpntco_timerend(intpntcot *st, int32_t entry, const systimert *t);

// Derived sizes.
inline int32_t intpntco_nlin(const intpntcot *st) { return st->numbnd1 + st->numbnd2; }
inline int32_t intpntco_nbnd(const intpntcot *st) {
  return st->numbnd1 + st->numbnd3 + st->numbnd4 + 2 * (st->numbnd2 + st->numbnd5);
}
inline int32_t intpntco_nqr(const intpntcot *st) { return st->numquad + st->numrot; }

// ---------------------------------------------------------------------------
// Helper products (the building blocks of the Newton system).

// v += alpha*R*lambda over the conic variables, R the identity except on the
// heads (u, v) of rotated cones, which take ((u + v)/sqrt2, (u - v)/sqrt2).
void intpntco_addlambda(const intpntcot *st, double alpha, const double *lambda, double *v);
// y := alpha*y + beta*A*x (m entries).
void intpntco_amul(intpntcot *st, double alpha, double *y, double beta, const double *x);
// x := beta*x + gamma*A'*y (n entries).
void intpntco_atrans(intpntcot *st, double beta, double *x, double gamma, const double *y);
// flag 1: out (primal) += alpha*B'*in (bound rows); flag 0: out (bound rows)
// += alpha*B*in (primal). A lower-bounded entry has coefficient -1, an
// upper-bounded one +1; a two-slack entry -1 on its first and +1 on its
// second slack.
void intpntco_bndtrans(const intpntcot *st, double alpha, const double *in, double *out,
                       int32_t flag);
// Inner product of the scaled point with the sum of two scaled direction
// parts over every family: out := lambda'(p + q) over the cone entries (p
// indexed by primal position, q by position in the cone part), the diagonal
// of each packed block pair weighted by its scaled eigenvalues, the bound rows
// (pz + qz) and taulambda*(ptau + qtau).
void intpntco_lambdadot(const intpntcot *st, const intpntco_iter *sc, const double *p,
                        const double *P, const double *q, const double *Q, const double *pz,
                        const double *qz, double ptau, double qtau, double *out);
// y := M y (trans 0) or M' y (trans 1) for one 3x3 matrix in column order.
inline void intpntco_mat3vec(const double *M, double *y, int32_t trans) {
  const double y0 = y[0], y1 = y[1], y2 = y[2];
  if (!trans) {
    y[0] = M[0] * y0 + M[3] * y1 + M[6] * y2;
    y[1] = M[1] * y0 + M[4] * y1 + M[7] * y2;
    y[2] = M[2] * y0 + M[5] * y1 + M[8] * y2;
  } else {
    y[0] = M[0] * y0 + M[1] * y1 + M[2] * y2;
    y[1] = M[3] * y0 + M[4] * y1 + M[5] * y2;
    y[2] = M[6] * y0 + M[7] * y1 + M[8] * y2;
  }
}
// For every exponential and power cone: y := M*y (flag 0) or M'*y (flag 1),
// M nine doubles in column order; v is the cone part of a primal vector.
void intpntco_mul3x3(const intpntcot *st, const double *mats, double *v, int32_t flag);
// Over all quadratic and rotated cones: v := W*v (flag 0) or W^-1*v (flag 1)
// on the cone part v.
void intpntco_mulqcones(intpntcot *st, const double *eta, const double *wpoint, double *v,
                        int32_t flag);
// The four range kernels: cones first..end-1 of one run with its size record
// (counts of sizes 0, 1, 2, 3; none for no record); start[0] is the base of
// v, eta and w. v := W*v (intpntco_qscale) or W^-1*v (intpntco_qinvscale)
// on plain quadratic cones; the same on rotated cones, whose first two
// entries change to quadratic coordinates before and back after
// (intpntco_rqscale, intpntco_rinvscale). A run may hold no cone of order 0
// or 1. With a record, intpntco_rqscale expects the cones of order 2, then
// those of order 3, at the head of the run and computes them in closed form.
void intpntco_qscale(sysenvt *env, const int32_t *start, const double *eta, const double *w,
                     double *v, int32_t first, int32_t end, const int32_t *sizes);
void intpntco_qinvscale(sysenvt *env, const int32_t *start, const double *eta, const double *w,
                        double *v, int32_t first, int32_t end, const int32_t *sizes);
void intpntco_rqscale(sysenvt *env, const int32_t *start, const double *eta, const double *w,
                      double *v, int32_t first, int32_t end, const int32_t *sizes);
void intpntco_rinvscale(sysenvt *env, const int32_t *start, const double *eta, const double *w,
                        double *v, int32_t first, int32_t end, const int32_t *sizes);
// One plain quadratic cone of order n: v := W*v, or W^-1*v when inverse.
void intpntco_qscale(double eta, const double *w, double *v, int32_t n, int32_t inverse);
// The scaling of one quadratic cone after a step, from the scaled pair
// x^ = lambda + a dx^, s^ = lambda + a ds^ and the current theta, w: the new
// theta, w and scaled point lambda+ = W+ W^-1 x^ = W+^-1 W s^ with its
// determinant lambda0^2 - |lambda_rest|^2; 6 when a scaled point is not
// strictly inside the cone. v is scratch of n entries.
int32_t intpntco_qupdate(const double *xh, const double *sh, int32_t n, double theta,
                         const double *w, double *thetanew, double *wnew, double *lambda,
                         double *det, double *v);
// Per block: out := R*in*R' (mode 0) or R'*in*R (mode 1), R full at
// sdpfullofs; in and out may be the same vector.
void intpntco_sdpscale(intpntcot *st, const double *R, const double *in, double *out, int32_t mode,
                       intpntco_work w);
// Congruence of one block on full column-major storage: R := P*Q*P'
// (flag 0) or P'*Q*P (flag 1) for symmetric Q given by its lower triangle,
// with one triangular and one general product; only R's lower triangle is
// meaningful, Q is overwritten, kernel failures go into status.
void intpntco_sdpcongr(mathenvt *menv, const double *P, double *Q, double *R, int32_t n,
                       int32_t flag, int32_t *status);
// Parallel body of intpntco_sdpscale.
void intpntco_sdpscale_body(int32_t j, void *frame);

// Packed symmetric helpers.
void intpntco_unpack(int32_t n, const double *P, double *A);
void intpntco_pack(int32_t n, const double *A, double *P);
double intpntco_packeddot(int32_t n, const double *P, const double *Q);

// ---------------------------------------------------------------------------
// Kernels of the method.

// Termination classification of one point (problem and solution status).
void intpntco_classify(const intpntsettingst *sett, double nrm_x, double nrm_s, double rho_b,
                       double rho_c, double rho_c2, double cx, double by, double pfeas,
                       double dfeas, double dfeas2, double pfeasinf, double dfeasinf, double tau,
                       double omega, int32_t *prosta, int32_t *solsta);

// Centring parameter of the corrector from the affine step length aalpha:
// (1 - a) min((1 - a)^2, 1/4), at least 1e-16 (also for a NaN length) while
// centring is on, 0 when it is off.
double intpntco_centering(double aalpha, int32_t centering);
// Jordan product p o q of two vectors of a quadratic cone (head first),
// written over p: p0 := <p, q>, pi := qi p0 + pi q0.
void intpntco_qjordan(double *p, const double *q, int32_t len);
// Number of extra centrality correctors per iteration from the flop
// estimates T (one iteration) and M (one extra corrector): none with
// exponential or power cones, maxnumcor when it is 0 or more, else 10, 3, 1
// or 0 as the corrector's share of an iteration shrinks.
int32_t intpntco_correctorlimit(double T, double M, int32_t maxnumcor, int32_t expow);

// Projection of every block of P onto the semidefinite cone: 0, 1 (out of
// space) or 12. W and V are full-storage areas, L the eigenvalues.
int32_t intpntco_sdpproject(intpntcot *st, double *P, double *W, double *V, double *L);

// R := (PQ + QP)/2 for one packed block of order k: 0, 1 or 12.
int32_t intpntco_sdpjordan(intpntcot *st, const double *P, const double *Q, double *R, int32_t k,
                           intpntco_work w);
// Eigenvalue map of every block: each eigenvalue x becomes
// (lo - min(x, lo)) + (hi - max(x, hi)). Returns the status word.
struct intpntco_eigmapframe {
  intpntcot *st;
  double *P;            // packed source, overwritten
  double *A, *V, *W;    // full areas at sdpfullofs
  double *eig;          // at sdpvecofs
  double lo, hi;
  int32_t *status;
};
int32_t intpntco_sdpeigmap_body(int32_t j, void *frame);
int32_t intpntco_sdpeigmap(intpntcot *st, double *P, double lo, double hi, intpntco_work w);

// Trial point and NT scaling of the semidefinite blocks (parallel body).
struct intpntco_sdptrialframe {
  intpntcot *st;
  double a;
  const double *dX, *dS;  // packed scaled directions (mode 0)
  double *lambda;         // scaled eigenvalues, updated
  double *G, *Ginv;       // full factors, updated
  double *X, *S;          // packed: outputs (mode 0) or inputs (mode 1)
  double *W;              // packed G G', may be none
  double *scratch;        // 4 full areas
  int32_t mode;
  int32_t *status;
};
void intpntco_sdptrialbody(int32_t j, void *frame);

// Complementarity and step coefficients of a direction: comp1 (first-order
// term lambda'(d + e) over every family), comp2 (dtau dkappa + dx'ds +
// <dX, dS> + dxb'dzb), per quadratic or rotated cone lambda'(dx + ds), dx'ds,
// 2 lambda'J dx, 2 lambda'J ds, dx'J dx, ds'J ds, and per semidefinite block
// sum lambda_i (dX_ii + dS_ii) and <dX, dS>.
void intpntco_stepcoefs(const intpntcot *st, const intpntco_iter *sc, const double *dx,
                        const double *dX, const double *dxb, const double *ds, const double *dS,
                        const double *dzb, double dtau, double dkappa, double *comp1, double *comp2,
                        double *conelin, double *conequad, double *conepx, double *coneds,
                        double *conexx, double *coness, double *sdplin, double *sdpquad);
// The first-order complementarity term of a direction into out.
inline void intpntco_comp1(const intpntcot *st, const intpntco_iter *sc, const double *dx,
                           const double *dX, const double *ds, const double *dS, const double *dxb,
                           const double *dzb, double dtau, double dkappa, double *out)
{
  intpntco_lambdadot(st, sc, dx, dX, ds, dS, dxb, dzb, dtau, dkappa, out);
}
// The same into the arrays of the scaling record.
void intpntco_dirproducts(intpntcot *st, intpntco_iter *sc, const double *dx, const double *dX,
                          const double *dxb, const double *ds, const double *dS, const double *dzb,
                          double dtau, double dkappa);
// Largest steps (at most 1) that keep the primal and dual iterate inside
// their cones.
void intpntco_maxstep(intpntcot *st, intpntco_iter *sc, const double *dx, const double *dX,
                      const double *dxb, const double *ds, const double *dsc, const double *dS,
                      const double *dzb, const double *dtau, const double *dkappa, double *alphap,
                      double *alphad, intpntco_work w);
// Maximum step of one block along a packed direction in scaled coordinates.
double intpntco_sdpblockstep(mathenvt *menv, const double *D, const double *lambda, double *M,
                             int32_t k, int32_t *status);

// Exponential and power cones: -F*'(t (u, v, w)) of the conjugate barrier
// (the power form returns 12, leaving out unwritten, when its Newton solve
// does not converge); the scaling M (row-major) and its inverse from the
// cone's pair, 0 or 12; and <-F'(x), x~(s)> of the centrality measure
// (failed set when the conjugate gradient cannot be had).
double intpntco_expconjgrad(double u, double v, double w, double t, double *out);
int32_t intpntco_powconjgrad(double a, double u, double v, double w, double t, double *out);
int32_t intpntco_expscaling(const double *x, const double *s, double *M, double *Minv,
                            double *work);
int32_t intpntco_powscaling(double a, const double *x, const double *s, double *M, double *Minv,
                            double *work);
double intpntco_expowmeasure(int32_t power, double a, const double *x, const double *s,
                             int32_t *failed);
// Third-order corrector term of one cone written over its scaled affine
// primal direction dxh (in unscaled coordinates), from the scaled dual
// direction dsh and the cone's scaling M (row-major) and its inverse.
void intpntco_expowcorrector(int32_t power, double a, const double *x, const double *s,
                             const double *M, const double *Minv, double *dxh,
                             const double *dsh);

// Newton system.
void intpntco_newtonresidual(intpntcot *st, intpntco_iter *sc, const double *dx, const double *dX,
                             const double *dz, const double *dy, const double *df, double dtau,
                             const double *rx, const double *rz, const double *rf, const double *ry,
                             const double *rg, double *ey, double *ez, double *ef, double *ex,
                             double *eg, bool subtract, intpntco_work w);
void intpntco_reducedsolve(intpntcot *st, intpntco_iter *sc, double *x, double *X, double *z,
                           double *f, double *y, const double *rx, const double *rz,
                           const double *rf, const double *ry, intpntco_work w);
void intpntco_refinedsolve(intpntcot *st, intpntco_iter *sc, double *x, double *X, double *z,
                           double *f, double *y, double *dtau, const double *gx, const double *gz,
                           const double *gf, const double *gy, const double *rx, const double *rz,
                           const double *rf, const double *ry, const double *rg, int32_t colflag,
                           int32_t refine, intpntco_work w);
double intpntco_residualrhs(intpntcot *st, intpntco_iter *sc, double f, double *ry, double *rz,
                            double *rf, double *rx, double *rw, double *rg, intpntco_work w);
void intpntco_searchdir(intpntcot *st, intpntco_iter *sc, double gamma, double *dx, double *dX,
                        double *ds, double *dsc, double *dS, double *dxb, double *dy, double *dzbu,
                        double *dfix, double *dzb, double *dtau, double *dkappa, int32_t refine,
                        int32_t centring, int32_t keep, int32_t corrector, intpntco_work w);

// The same with the tau column solved anew first (colflag 1: the first
// solve after a new factorization, the affine direction).
void intpntco_searchdircol(intpntcot *st, intpntco_iter *sc, double gamma, double *dx, double *dX,
                           double *ds, double *dsc, double *dS, double *dxb, double *dy,
                           double *dzbu, double *dfix, double *dzb, double *dtau, double *dkappa,
                           int32_t refine, int32_t centring, int32_t keep, int32_t corrector,
                           int32_t colflag, intpntco_work w);
// The affine (pure Newton) direction of the homogeneous model: no centring,
// no correction terms, the tau column solved anew.
void intpntco_affinesearch(intpntcot *st, intpntco_iter *sc, double *dx, double *dX, double *ds,
                           double *dsc, double *dS, double *dxb, double *dy, double *dzbu,
                           double *dfix, double *dzb, double *dtau, double *dkappa, int32_t refine,
                           intpntco_work w);

// Scaling products.
void intpntco_mulscaling(const intpntcot *st, const intpntco_iter *sc, const double *scale,
                         double *x, int32_t mode, int32_t order);
void intpntco_mulfactor(const intpntcot *st, const intpntco_iter *sc, double *x, int32_t mode);
void intpntco_mullowrank(const int32_t *conestart, const intpntco_iter *sc, double *x, int32_t k,
                         int32_t forward, int32_t order);
struct intpntco_cbcontext {
  intpntcot *st;
  intpntco_iter *sc;
  const double *scale;
};
void intpntco_mulscaling_cb(void *context, int32_t flag1, int32_t flag2, int32_t count,
                            double **vectors);
void intpntco_sdpprod_cb(void *context, int32_t mode, int32_t count, double **vectors,
                         int64_t workpos, int64_t worksize, double *workbuf);

// Normal-equation data of the iteration: the diagonal D (nediag) with its
// square root (scale) and the values and weights of the low-rank columns, so
// that D + sum weight w w' is the inverse of each cone's scaling block.
// Sets the run status to 6 for families it cannot represent.
void intpntco_nescale(intpntcot *st, intpntco_iter *sc);

// ---------------------------------------------------------------------------
// The other names the helpers go by in the main routine.
inline void intpntco_coneaxpy(const intpntcot *st, double alpha, const double *lambda, double *v)
{
  intpntco_addlambda(st, alpha, lambda, v);
}
inline void intpntco_mulA(intpntcot *st, double alpha, double *y, double beta, const double *x)
{
  intpntco_amul(st, alpha, y, beta, x);
}
inline void intpntco_mulAt(intpntcot *st, double beta, double *x, double gamma, const double *y)
{
  intpntco_atrans(st, beta, x, gamma, y);
}
inline void intpntco_bndmap(const intpntcot *st, double alpha, const double *in, double *out,
                            int32_t flag)
{
  intpntco_bndtrans(st, alpha, in, out, flag);
}
inline void intpntco_applyexpowscaling(const intpntcot *st, const double *mats, double *v,
                                       int32_t flag)
{
  intpntco_mul3x3(st, mats, v, flag);
}
inline void intpntco_applyqscaling(intpntcot *st, const double *eta, const double *wpoint,
                                   double *v, int32_t flag)
{
  intpntco_mulqcones(st, eta, wpoint, v, flag);
}
inline void intpntco_rscale(sysenvt *env, const int32_t *start, const double *eta, const double *w,
                            double *v, int32_t first, int32_t end, const int32_t *sizes)
{
  intpntco_rqscale(env, start, eta, w, v, first, end, sizes);
}
inline void intpntco_qconescale(double eta, const double *w, double *v, int32_t n, int32_t inverse)
{
  intpntco_qscale(eta, w, v, n, inverse);
}
inline void intpntco_applysdpscaling(intpntcot *st, const double *R, const double *in, double *out,
                                     int32_t mode, intpntco_work w)
{
  intpntco_sdpscale(st, R, in, out, mode, w);
}
inline void intpntco_congruence(mathenvt *menv, const double *P, double *Q, double *R, int32_t n,
                                int32_t flag, int32_t *status)
{
  intpntco_sdpcongr(menv, P, Q, R, n, flag, status);
}
inline void intpntco_sdpscalebody(int32_t j, void *frame) { intpntco_sdpscale_body(j, frame); }
inline int32_t intpntco_sdpclipbody(int32_t j, void *frame)
{
  return intpntco_sdpeigmap_body(j, frame);
}
inline void intpntco_computesearch(intpntcot *st, intpntco_iter *sc, double gamma, double *dx,
                                   double *dX, double *ds, double *dsc, double *dS, double *dxb,
                                   double *dy, double *dzbu, double *dfix, double *dzb,
                                   double *dtau, double *dkappa, int32_t refine, int32_t centring,
                                   int32_t keep, int32_t corrector, intpntco_work w)
{
  intpntco_searchdir(st, sc, gamma, dx, dX, ds, dsc, dS, dxb, dy, dzbu, dfix, dzb, dtau, dkappa,
                     refine, centring, keep, corrector, w);
}

// ---------------------------------------------------------------------------
// The method: runs on a state filled by intpnt_setup.
void intpntco_optimize(intpntcot *st);

#endif
