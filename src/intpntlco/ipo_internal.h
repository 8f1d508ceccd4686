// Internal records and routines of the `ipo` optimizer, shared by its
// source files only: the work record, the timed-section profile, search
// directions and correctors, scaling-factor sets, the cone-group
// dispatchers and the per-type kernels.
#ifndef ZOLMA_INTPNTLCO_IPO_INTERNAL_H
#define ZOLMA_INTPNTLCO_IPO_INTERNAL_H

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cpub/cotton.h"
#include "cpub/spm32.h"
#include "intpntlco/ipo.h"
#include "math/mathenv.h"

struct mathenvt;

#define IPO_ASSERT(env, cond) sysenv_assert((env), __FILE__, __LINE__, (cond) ? 1 : 0)

// Profile sections.
enum : int32_t {
  IPO_SEC_RUN = 0,
  IPO_SEC_START = 1,
  IPO_SEC_STARTPOINT = 2,
  IPO_SEC_ITER = 3,
  IPO_SEC_PREDICTOR = 4,
  IPO_SEC_COMBINED = 5,
  IPO_SEC_CORRECTORS = 6,
  IPO_SEC_CORPASS = 7,
  IPO_SEC_RHSCOMPL = 8,
  IPO_SEC_RHSREST = 9,
  IPO_SEC_PREDSOLVE = 10,
  IPO_SEC_DIRSOLVE = 11,
  IPO_SEC_COMPLETE = 12,
  IPO_SEC_CORTRIAL = 13,
  IPO_SEC_EXTRACOL = 14,
  IPO_SEC_SETREG = 15,
  IPO_SEC_AFFINESOLVE = 16,
  IPO_SEC_MAXSTEP = 17,
  IPO_SEC_NBHD = 18,
  IPO_SEC_RESIDUALS = 19,
  IPO_SEC_TAKESTEP = 20,
  IPO_SEC_SAVERESTORE = 21,
  IPO_SEC_CONESTEP = 22,
};

struct ipo_profile {
  sysenvt *env;
  int32_t nodecap;
  int32_t nodecount;
  int32_t *nodetab;     // 24 per node: section, then child per section
  int64_t *nodesums;    // 5 per node: entries, excl. work, incl. work, incl. time, excl. time
  int64_t *nodetimers;  // 3 per node: start tick, child work, child time
  int32_t rootchild[IPO_NUMSECTIONS];
  int64_t *secentries;  // the record's array B
  int64_t secexclwork[IPO_NUMSECTIONS];
  int64_t *secinclwork;  // the record's array C
  int64_t *secincltime;  // the record's array A
  int64_t secexcltime[IPO_NUMSECTIONS];
  int32_t stackcap;
  int32_t depth;
  int32_t *stack;
};

int32_t ipo_profile_create(sysenvt *env, ipo_profile *p, int64_t *B, int64_t *C, int64_t *A);
void ipo_profile_free(sysenvt *env, ipo_profile *p);
int32_t ipo_profile_start(sysenvt *env, ipo_profile *p, int32_t section);
int32_t ipo_profile_stop(ipo_profile *p, int64_t work);

// The normal-equation scaling D of the main block as pointers into storage
// owned by the work or problem record.
struct iposcalsett {
  double *dinv;
  double *dinvsqrt;
  double *d;
  double *tauratio;
  double *tauscale;
  double *coneeta;
  double *conevec;
  spm32t *store1;
  double *pairs;
  spm32t *store2;
  spm32t *store3;
  double *crosssum;
};

struct iposcalviewt {
  int32_t g;
  int32_t flag;
  iposcalsett *set;
};

struct ipoauxt;

struct ipodirt {
  double *dx, *dy1, *dy2, *dy3, *ds;
  double dtau, dkappa;
};

struct ipocorrt {
  double *q;
  double qtk;
};

struct ipoauxt {
  ipoprobt *prob;
  double minstep, stepfrac, gamma0, sigmamin, resred;
  int32_t factormode;
  int32_t conecount[6];
  int32_t entrycount[6];
  double nu1;
  int32_t iter;
  ipo_profile profile;
  double bnorm1, bnorm2, bnorm3, bnorm, cnorm, anorm, anormfloor, bscale, cscale;
  double *Ax1, *Ax2, *Ax3, *Aty, *scratch;
  uint32_t *groupmode;
  // c with the listed cone entries zeroed; without quadratic cones it is
  // the problem's c itself (cfactorowned 0) rather than a copy.
  double *cfactor;
  uint8_t cfactorowned;
  uint8_t boosted;
  int32_t boosts;
  int32_t *firstcone;
  double *eta;
  double *w;
  double *lambda;
  double *dinvsqrt, *dinv, *d;
  double tauscale, tauratio;
  // The regularised scaling set, made at the first boost (regmade 1 then).
  int32_t regmade;
  double *rdinvsqrt, *rdinv, *rd_d;
  double *reta, *rw;
  double *rpairs;
  double *rstoreval[3];
  spm32t rstore[3];  // headers sharing the problem's patterns, own values
  iposcalsett cur;
  iposcalsett reg;
  double *rd, *rp1, *rp2, *rp3;
  uint8_t linkflag;
  int32_t linkgroup;
  int64_t listedcount;
  int32_t *listedpos;
  double *listedval;
  int32_t *grouplisted;
  int32_t *groupfirstlisted;
  double crosssum;
  double *linkacc;
  double *pairs;
  int64_t nq;
  // Progress of the run.
  double laststep;
  double tkrate;
  // Measures of the current point (ipo_evalresiduals).
  double xmax, cx, cxabs, raymaxp, pviol, rp2sq, rpnorm, pobj;
  double rp1sq, rp2bsq, rp3sq;
  double ymax, smax, raymaxd, dviol, rd2, rdnorm, by, byabs, dobj;
  double comptotal, mu, minprod, centnum;
  double rg, gviol, r2, rnorm;
  bool measured;  // the last evaluation succeeded: the measures describe the point
  // The last termination test's ray that the caller's judge withheld: its
  // measure there (the ratio to the test's bound, above 1), 0 when none
  // was withheld.
  double withheld;
  // The last termination test's certificate measure at factor 1: the
  // smaller ratio of the ray's and the Farkas vector's residual to their
  // bound without the factor (the factor the test would take the better of
  // the two at, before the caller's judges), 1e30 when neither applies.
  double certmeasure;
  // The last termination test's optimality measure at factor 1 (the
  // largest of the primal, dual and gap ratios to their tolerances) when
  // the test at a large enough factor would take the point as optimal, that
  // is when it is not above the certificate measure; 1e30 otherwise.
  double optmeasure;
};

// Work record (ipo_aux.cpp).
int32_t ipo_aux_create(ipoprobt *prob, ipoauxt **out);
void ipo_aux_free(ipoauxt **work);
double *ipo_scratch_alloc(ipoprobt *prob, int64_t count, int32_t *status);
void ipo_scratch_free(ipoprobt *prob, double **p);
int32_t ipo_aux_listlen(const ipoauxt *w, int32_t g);
// Makes the arrays of the regularised scaling set once (zeroed); 0 or
// IPO_RESP_SPACE.
int32_t ipo_aux_makeregular(ipoauxt *w);
const int32_t *ipo_aux_list(const ipoauxt *w, int32_t g);
int32_t ipo_aux_coneindex(const ipoauxt *w, int32_t g, int32_t j);
double *ipo_aux_conew(const ipoauxt *w, int32_t g, int32_t j);
double *ipo_aux_eta(const ipoauxt *w);
double *ipo_aux_coneeta(const ipoauxt *w, int32_t g, int32_t j);
double *ipo_aux_conelambda(const ipoauxt *w, int32_t g, int32_t j);
double *ipo_aux_regconew(const ipoauxt *w, int32_t g, int32_t j);
double *ipo_aux_regeta(const ipoauxt *w);

// A₃ column arrays seen from one block: column m of the block is column
// (block start + m) of A₃.
struct ipo_cols {
  const int32_t *count;
  const int64_t *start;
  const int32_t *idx;
  const double *val;
};
ipo_cols ipo_cols_at(const ipoprobt *prob, int32_t first);

// a_jᵀ·y and out += a·a_j for column j of a block's columns.
inline double ipo_coldot(const mathenvt *me, const ipo_cols &c, int32_t j, const double *y)
{
  if (!c.count) return 0.0;
  return me->k.doti(c.count[j], c.val + c.start[j], c.idx + c.start[j], y);
}
inline void ipo_colaxpy(const mathenvt *me, const ipo_cols &c, int32_t j, double a, double *out)
{
  if (!c.count) return;
  me->k.axpyi(c.count[j], a, c.val + c.start[j], c.idx + c.start[j], out);
}
// f(k) for every cone-local position k < n not on the sorted list.
template <typename F>
void ipo_forunlisted(int32_t n, const int32_t *list, int32_t len, F f)
{
  int32_t p = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (p < len && list[p] == k) ++p;
    else f(k);
  }
}
// out := β·out over n entries (β = 0 writes zeros, β = 1 does nothing).
inline void ipo_scaleby(const mathenvt *me, int32_t n, double beta, double *out)
{
  if (n <= 0 || beta == 1.0) return;
  if (beta == 0.0) me->k.zero(n, out, 1);
  else me->k.scal(n, beta, out, 1);
}

// Entries of one piece of a long vector loop.
constexpr int64_t IPO_PIECE = int64_t{1} << 15;

// body(first, last) over [0, n): a long range is cut into pieces that run on
// the run's parallel context. Bodies compute every entry on its own, so the
// result is the same for any thread count.
template <class Body>
void ipo_forpieces(cottont *cotton, int64_t n, Body body)
{
  if (n < 4 * IPO_PIECE || !cotton || cotton_getnumthreads(cotton) < 2) {
    if (n > 0) body(int64_t{0}, n);
    return;
  }
  struct piecesctx {
    Body *body;
    int64_t n;
  } ctx{&body, n};
  const int32_t pieces = static_cast<int32_t>((n + IPO_PIECE - 1) / IPO_PIECE);
  cotton_for32(
      cotton, 1, 0, pieces, 1,
      [](int32_t k, void *user) {
        auto *c = static_cast<piecesctx *>(user);
        const int64_t first = k * IPO_PIECE;
        (*c->body)(first, std::min(c->n, first + IPO_PIECE));
      },
      &ctx);
}
// dst := src over n doubles, in pieces when long.
inline void ipo_copy(cottont *cotton, int64_t n, const double *src, double *dst)
{
  ipo_forpieces(cotton, n, [=](int64_t first, int64_t last) {
    std::memcpy(dst + first, src + first, sizeof(double) * static_cast<size_t>(last - first));
  });
}

// x := 0 over n doubles, in pieces when long.
inline void ipo_zero(cottont *cotton, int64_t n, double *x)
{
  ipo_forpieces(cotton, n, [=](int64_t first, int64_t last) {
    std::memset(x + first, 0, sizeof(double) * static_cast<size_t>(last - first));
  });
}

// The math environment's elementwise y := a·x + b·y, y := a·x and
// x := a·x over n doubles, in pieces when long (the same values).
inline void ipo_axpby(cottont *cotton, const mathenvt *me, int64_t n, double a, const double *x,
                      double b, double *y)
{
  ipo_forpieces(cotton, n, [=](int64_t first, int64_t last) {
    me->k.axpby(static_cast<int32_t>(last - first), a, x + first, 1, b, y + first, 1);
  });
}
inline void ipo_scalcopy(cottont *cotton, const mathenvt *me, int64_t n, double a, const double *x,
                         double *y)
{
  ipo_forpieces(cotton, n, [=](int64_t first, int64_t last) {
    me->k.scalcopy(static_cast<int32_t>(last - first), a, x + first, 1, y + first, 1);
  });
}
inline void ipo_scal(cottont *cotton, const mathenvt *me, int64_t n, double a, double *x)
{
  ipo_forpieces(cotton, n, [=](int64_t first, int64_t last) {
    me->k.scal(static_cast<int32_t>(last - first), a, x + first, 1);
  });
}

// Cone-group dispatchers (ipo_cones.cpp).
void ipo_cones_addident(ipoauxt *w, double alpha, double *v);
double ipo_cones_identdot(ipoauxt *w, const double *v);
void ipo_cones_sqscalemul(ipoauxt *w, double alpha, const double *eta, const double *wv,
                          const double *v, double beta, double *out);
void ipo_cones_setscaling(ipoauxt *w, const double *x, const double *s, double *eta,
                          double *wv, double *lambda);
void ipo_cones_inverse(ipoauxt *w, const double *x, double *out);
void ipo_cones_scaledprod(ipoauxt *w, const double *eta, const double *wv, const double *p,
                          const double *q, double *out);
void ipo_cones_arrowsolve(ipoauxt *w, double alpha, const double *eta, const double *wv,
                          const double *lambda, const double *x, const double *v, double beta,
                          double *out);
double ipo_cones_maxstep(ipoauxt *w, double alpha, const double *x, const double *s,
                         const double *dx, const double *ds);
double ipo_cones_mincompl(ipoauxt *w, const double *x, const double *s);
bool ipo_cones_nbhdtest(ipoauxt *w, double alpha, const double *x, const double *s,
                        const double *dx, const double *ds, double theta);
int32_t ipo_cones_takestep(ipoauxt *w, double alpha, const double *dx, const double *ds,
                           double *x, double *s, double *eta, double *wv, double *lambda);
void ipo_cones_sqscaleatmul(ipoauxt *w, double alpha, const double *eta, const double *wv,
                            const double *y3, double beta, double *out);
void ipo_cones_crossmul(ipoauxt *w, double alpha, const double *eta, const double *wv,
                        const double *v, double *out);
void ipo_cones_normalmul(ipoauxt *w, double alpha, const double *eta, const double *wv,
                         const double *y3, double *out);
double ipo_cones_normaldot(ipoauxt *w, const double *eta, const double *wv, const double *y3);

// Free and linear kernels (ipo_lincone.cpp).
void ipo_lincone_addident(int32_t n, double alpha, double *v);
double ipo_lincone_identdot(const mathenvt *me, int32_t n, const double *v);
void ipo_lincone_sqscalemul(const mathenvt *me, int32_t n, double alpha, const double *w,
                            const double *v, double beta, double *out);
void ipo_lincone_setscaling(int32_t n, const double *x, const double *s, double *w,
                            double *lambda);
void ipo_lincone_inverse(int32_t n, const double *x, double *out);
void ipo_lincone_scaledprod(int32_t n, const double *p, const double *q, double *out);
void ipo_lincone_arrowsolve(const mathenvt *me, int32_t n, double alpha, const double *x,
                            const double *v, double beta, double *out);
double ipo_lincone_maxstep(int32_t n, double alpha, const double *x, const double *s,
                           const double *dx, const double *ds);
double ipo_lincone_mincompl(int32_t n, const double *x, const double *s);
bool ipo_lincone_nbhdtest(int32_t n, double alpha, const double *x, const double *s,
                          const double *dx, const double *ds, double theta);
int32_t ipo_lincone_takestep(const mathenvt *me, int32_t n, double alpha, const double *dx,
                             const double *ds, double *x, double *s, double *w, double *lambda);
void ipo_lincone_sqscaleatmul(const mathenvt *me, int32_t n, double alpha, const double *w,
                              const int32_t *list, int32_t listlen, const ipo_cols &cols,
                              const double *y3, double beta, double *out);
void ipo_lincone_normalmul(const mathenvt *me, int32_t n, double alpha, const double *w,
                           const int32_t *list, int32_t listlen, const ipo_cols &cols,
                           const double *y3, double *out);
double ipo_lincone_normaldot(const mathenvt *me, int32_t n, const double *w,
                             const int32_t *list, int32_t listlen, const ipo_cols &cols,
                             const double *y3);
void ipo_lincone_sdivx(int32_t n, const double *x, const double *s, double *out);

// Kernels of the free type: a free block has no cone, so its identity,
// scaling and complementarity are empty; a step moves x only.
double ipo_freecone_zero();
void ipo_freecone_scaleout(const mathenvt *me, int32_t n, double beta, double *out);
void ipo_freecone_zeroout(const mathenvt *me, int32_t n, double *out);
double ipo_freecone_keepstep(double alpha);
double ipo_freecone_inf();
int32_t ipo_freecone_takestep(const mathenvt *me, int32_t n, double alpha, const double *dx,
                              double *x);
void ipo_freecone_scaleout2(const mathenvt *me, int32_t n, double beta, double *out);

// Quadratic cone kernels (ipo_quadcone.cpp).
double ipo_quadcone_det(const mathenvt *me, int32_t n, const double *x);
void ipo_quadcone_setident(int32_t n, double *x);
double ipo_quadcone_identdot(int32_t n, const double *x);
void ipo_quadcone_addident(int32_t n, double alpha, double *x);
void ipo_quadcone_invert(const mathenvt *me, int32_t n, double *x);
void ipo_quadcone_inverse(const mathenvt *me, int32_t n, const double *x, double *out);
void ipo_quadcone_ntpoint(const mathenvt *me, int32_t n, const double *x, const double *s,
                          double *rho, double *w);
void ipo_quadcone_setscaling(const mathenvt *me, int32_t n, const double *x, const double *s,
                             double *eta, double *w, double *lambda);
int32_t ipo_quadcone_takestep(sysenvt *env, const mathenvt *me, int32_t n, double alpha,
                              const double *dx, const double *ds, double *x, double *s,
                              double *eta, double *w, double *lambda);
double ipo_quadcone_maxstep(const mathenvt *me, int32_t n, double alpha, const double *x,
                            const double *s, const double *dx, const double *ds);
double ipo_quadcone_mincompl(const mathenvt *me, int32_t n, const double *x, const double *s);
bool ipo_quadcone_nbhdtest(const mathenvt *me, int32_t n, double alpha, const double *x,
                           const double *s, const double *dx, const double *ds, double theta);
void ipo_quadcone_sqscalemul(const mathenvt *me, int32_t n, double alpha, double eta,
                             const double *w, const double *v, double beta, double *out);
void ipo_quadcone_scaledprod(const mathenvt *me, int32_t n, double eta, const double *w,
                             const double *a, const double *b, double *out);
void ipo_quadcone_arrowsolve(const mathenvt *me, int32_t n, double alpha, double eta,
                             const double *w, const double *lambda, const double *v,
                             double beta, double *out);
void ipo_quadcone_sqscaleatmul(const mathenvt *me, int32_t n, double alpha, double eta,
                               const double *w, const int32_t *list, int32_t listlen,
                               const ipo_cols &cols, const double *y, double beta, double *out);
void ipo_quadcone_crossmul(const mathenvt *me, int32_t m, int32_t n, double alpha,
                           const int32_t *list, int32_t listlen, const ipo_cols &cols,
                           const double *w, const double *v, double beta, double *out);
void ipo_quadcone_normalmul(const mathenvt *me, int32_t m, int32_t n, double alpha,
                            const int32_t *list, int32_t listlen, const ipo_cols &cols,
                            double eta, const double *w, const double *y, double beta,
                            double *out);
double ipo_quadcone_normaldot(const mathenvt *me, int32_t m, int32_t n, const int32_t *list,
                              int32_t listlen, const ipo_cols &cols, double eta,
                              const double *w, const double *y);
void ipo_quadcone_splitmul(const mathenvt *me, int32_t n, double alpha, const int32_t *list,
                           int32_t listlen, const ipo_cols &cols, double eta, const double *w,
                           const double *y, double beta, double *out);
void ipo_quadcone_mulw(const mathenvt *me, int32_t n, double b, double eta, const double *w,
                       double *v);
void ipo_quadcone_mulwinv(const mathenvt *me, int32_t n, double eta, const double *w, double *v);

// Rotated quadratic cone kernels (ipo_rotqcone.cpp).
double ipo_rotqcone_det(const mathenvt *me, int32_t n, const double *x);
void ipo_rotqcone_setident(int32_t n, double *x);
double ipo_rotqcone_identdot(int32_t n, const double *x);
void ipo_rotqcone_addident(int32_t n, double alpha, double *x);
void ipo_rotqcone_inverse(const mathenvt *me, int32_t n, const double *x, double *out);
void ipo_rotqcone_ntpoint(const mathenvt *me, int32_t n, const double *x, const double *s,
                          double *rho, double *w);
void ipo_rotqcone_setscaling(const mathenvt *me, int32_t n, const double *x, const double *s,
                             double *eta, double *w, double *lambda);
int32_t ipo_rotqcone_takestep(sysenvt *env, const mathenvt *me, int32_t n, double alpha,
                              const double *dx, const double *ds, double *x, double *s,
                              double *eta, double *w, double *lambda);
double ipo_rotqcone_maxstep(const mathenvt *me, int32_t n, double alpha, const double *x,
                            const double *s, const double *dx, const double *ds);
double ipo_rotqcone_mincompl(const mathenvt *me, int32_t n, const double *x, const double *s);
bool ipo_rotqcone_nbhdtest(const mathenvt *me, int32_t n, double alpha, const double *x,
                           const double *s, const double *dx, const double *ds, double theta);
void ipo_rotqcone_sqscalemul(const mathenvt *me, int32_t n, double alpha, double eta,
                             const double *w, const double *v, double beta, double *out);
void ipo_rotqcone_winvaxpby(const mathenvt *me, int32_t n, double c, double eta,
                            const double *w, const double *b, double beta, double *out);
void ipo_rotqcone_scaledprod(const mathenvt *me, int32_t n, double eta, const double *w,
                             const double *a, const double *b, double *out);
void ipo_rotqcone_arrowsolve(const mathenvt *me, int32_t n, double alpha, double eta,
                             const double *w, const double *lambda, const double *v,
                             double beta, double *out);
void ipo_rotqcone_sqscaleatmul(const mathenvt *me, int32_t n, double alpha, double eta,
                               const double *w, const int32_t *list, int32_t listlen,
                               const ipo_cols &cols, const double *y, double beta, double *out);
void ipo_rotqcone_crossmul(const mathenvt *me, int32_t m, int32_t n, double alpha, double eta,
                           const int32_t *list, int32_t listlen, const ipo_cols &cols,
                           const double *w, const double *v, double beta, double *out);
void ipo_rotqcone_normalmul(const mathenvt *me, int32_t m, int32_t n, double alpha,
                            const int32_t *list, int32_t listlen, const ipo_cols &cols,
                            double eta, const double *w, const double *y, double beta,
                            double *out);
double ipo_rotqcone_normaldot(const mathenvt *me, int32_t m, int32_t n, const int32_t *list,
                              int32_t listlen, const ipo_cols &cols, double eta,
                              const double *w, const double *y);
void ipo_rotqcone_splitmul(const mathenvt *me, int32_t n, double alpha, const int32_t *list,
                           int32_t listlen, const ipo_cols &cols, double eta, const double *w,
                           const double *y, double beta, double *out);
void ipo_rotqcone_mulw(const mathenvt *me, int32_t n, double b, double eta, const double *w,
                       double *v);
void ipo_rotqcone_mulwinv(const mathenvt *me, int32_t n, double eta, const double *w, double *v);

// Determinant of a cone of either type (quadratic or rotated).
double ipo_cone_det(const mathenvt *me, uint32_t type, int32_t n, const double *x);

// Products with the three constraint blocks (ipo_matrixops.cpp). Flag a = 0:
// q := α·M·p + β·q; a ≠ 0: q := α·Mᵀ·p + β·q.
void ipo_mul_a1(ipoauxt *w, int32_t a, double alpha, const double *p, double beta, double *q);
void ipo_mul_b2(ipoauxt *w, int32_t a, double alpha, const double *p, double beta, double *q);
void ipo_mul_b2struct(ipoauxt *w, int32_t a, double alpha, const double *p, double beta,
                      double *q);
void ipo_mul_a3(ipoauxt *w, int32_t a, double alpha, const double *p, double beta, double *q);
void ipo_mul_a3struct(ipoauxt *w, int32_t a, double alpha, const double *p, double beta,
                      double *q);
void ipo_mul_sqscale(ipoauxt *w, double alpha, const double *p, double beta, double *q);
void ipo_mul_a3sqscaleat(ipoauxt *w, double alpha, const double *y, double *q);
void ipo_mul_a3cross(ipoauxt *w, double alpha, const double *v, double *q);
void ipo_mul_a3normal(ipoauxt *w, double alpha, const double *y, double *q);
double ipo_a3_normaldot(ipoauxt *w, const double *y);
void ipo_mul_a3listdiag(ipoauxt *w, double alpha, const double *p, double *v);
void ipo_zero_listed(ipoauxt *w, double *v);
double ipo_a3_listnorm(ipoauxt *w, const double *p);
double ipo_a3_listbilin(ipoauxt *w, const double *p, const double *q);
double ipo_a3_listdot(ipoauxt *w, const double *p, const double *v);

// Residual kernels (ipo_residuals.cpp).
void ipo_res_primal1(ipoauxt *w, double a, double b, double *p);
void ipo_res_primal2(ipoauxt *w, double a, double b, double *p);
void ipo_res_primal3(ipoauxt *w, double a, double b, double *p);
void ipo_res_primal1dir(ipoauxt *w, double a, const ipodirt *D, double b, double *p);
void ipo_res_primal2dir(ipoauxt *w, double a, const ipodirt *D, double b, double *p);
void ipo_res_primal3dir(ipoauxt *w, double a, const ipodirt *D, double b, double *p);
void ipo_res_dual(ipoauxt *w, double a, double b, double *v);
void ipo_res_dualtau(ipoauxt *w, double a, double *v);
void ipo_res_dualdir(ipoauxt *w, double a, const ipodirt *D, double b, double *p);
double ipo_res_gap(ipoauxt *w);
double ipo_res_gapdir(ipoauxt *w, const ipodirt *D);
void ipo_res_compl(ipoauxt *w, double a, double b, double c, const double *p, double d,
                   double *q);
void ipo_res_compldir(ipoauxt *w, double a, const ipodirt *D, double b, double *p);
double ipo_res_tk(ipoauxt *w, double a, double b, double c, double d);
double ipo_res_tkdir(ipoauxt *w, const ipodirt *D);
void ipo_res_scaledprod(ipoauxt *w, const double *p, const double *q, double *r);

// Two-variable program of the extra correctors (ipo_mulcor_simplex.cpp).
void ipo_mulcor_simplex(ipoauxt *w, int32_t N, const int32_t *groupcount,
                        const int32_t *groupstart, const int32_t *items, const double *dx,
                        const double *ds, const double *dxc, const double *dsc, double *alpha,
                        double *beta);

// Scaling-factor sets and views (ipo_scaling.cpp).
iposcalsett *ipo_scalset_current(iposcalsett *set, ipoauxt *w);
iposcalsett *ipo_scalset_regular(iposcalsett *set, ipoauxt *w);
double *ipo_scalview_dinv(const ipoauxt *w, const iposcalviewt *v);
double *ipo_scalview_dinvsqrt(const ipoauxt *w, const iposcalviewt *v);
double *ipo_scalview_d(const ipoauxt *w, const iposcalviewt *v);
double *ipo_scalview_coneeta(const ipoauxt *w, const iposcalviewt *v, int32_t j);
double *ipo_scalview_conevec(const ipoauxt *w, const iposcalviewt *v, int32_t j);
int32_t ipo_scalview_coneoffset(const ipoauxt *w, const iposcalviewt *v, int32_t j);
int32_t *ipo_scalview_s1counts(const ipoauxt *w, const iposcalviewt *v);
int64_t *ipo_scalview_s1starts(const ipoauxt *w, const iposcalviewt *v);
int32_t *ipo_scalview_s1rows(const iposcalviewt *v);
double *ipo_scalview_s1values(const iposcalviewt *v);
double *ipo_scalview_pair(const ipoauxt *w, const iposcalviewt *v);
int32_t *ipo_scalview_s2counts(const ipoauxt *w, const iposcalviewt *v);
int64_t *ipo_scalview_s2starts(const ipoauxt *w, const iposcalviewt *v);
int32_t *ipo_scalview_s2rows(const iposcalviewt *v);
double *ipo_scalview_s2values(const iposcalviewt *v);
int32_t *ipo_scalview_s3counts(const ipoauxt *w, const iposcalviewt *v);
int64_t *ipo_scalview_s3starts(const ipoauxt *w, const iposcalviewt *v);
int32_t *ipo_scalview_s3rows(const iposcalviewt *v);
double *ipo_scalview_s3values(const iposcalviewt *v);

// One low-rank column of a view's store (1, 2 or 3), column c from the
// group's base: count, main-block positions and values.
struct ipo_lrcol {
  int32_t n;
  const int32_t *pos;
  double *val;
};
ipo_lrcol ipo_scalview_col(const ipoauxt *w, const iposcalviewt *v, int32_t store, int32_t c);
// D = r + η, D^−½ and D⁻¹ (1/D, or 1/η when inv is false) over one cone
// starting at main position co.
void ipo_scalview_setdiag(const iposcalviewt *v, int32_t co, int32_t n, const double *r,
                          double eta, bool inv);

void ipo_lincone_view(iposcalviewt *view, ipoauxt *w, iposcalsett *set, int32_t g);
void ipo_lincone_setdiag(ipoauxt *w, const double *src, const iposcalviewt *v);
// D = 1/(s/x + src) over one linear group; no src is a zero shift.
void ipo_lincone_setdiagxs(ipoauxt *w, const double *src, const double *x, const double *s,
                           const iposcalviewt *v);
void ipo_lincone_regularize(ipoauxt *w, double delta, const iposcalviewt *cur,
                            const iposcalviewt *reg);
void ipo_lincone_scaledown(ipoauxt *w, const iposcalviewt *v, double *vec);
void ipo_lincone_scaleup(ipoauxt *w, const iposcalviewt *v, double *vec);

// Product-form square roots F = D^½(I + U·M·Uᵀ) of D + Y·S·Yᵀ (k ≤ 2).
double ipo_factor_sqrtcoef1(double sigma, double g);
void ipo_factor_sqrtcoef2(double s1, double s2, double g11, double g12, double g22, double M[3]);
double ipo_sparse_mergedot(int32_t na, const int32_t *ia, const double *a, int32_t nb,
                           const int32_t *ib, const double *b, const double *D);
// M̃ of the stored representation D⁻¹ + σ₁v₁v₁ᵀ + σ₂v₂v₂ᵀ: G̃ from the two
// sparse vectors (their cross term by one merge pass), then the k = 2 form.
void ipo_factor_sqrtcoef2inv(const double *dinv, double s1, int32_t n1, const int32_t *i1,
                             const double *v1, double s2, int32_t n2, const int32_t *i2,
                             const double *v2, double M[3]);
// M̃ solving 2M̃ + M̃·G̃·M̃ = [[0, 1], [1, 0]] for G̃ = [[s22, s23], [s23, s33]].
void ipo_rotqcone_crosscoef(double s22, double s23, double s33, double M[3]);
// p := F⁻¹·p (flag 0) or F⁻ᵀ·p for the stored representation
// D⁻¹ + σ₁v₁v₁ᵀ + σ₂v₂v₂ᵀ, positions in the main block, p over the main block.
void ipo_factor_mulfactorinv2(int32_t flag, const double *dinv, const double *dinvsqrt,
                              double s1, int32_t n1, const int32_t *i1, const double *v1,
                              double s2, int32_t n2, const int32_t *i2, const double *v2,
                              int32_t first, int32_t len, double *p);

// Quadratic and rotated cone factors (ipo_quadcone_scaling_factors.cpp,
// ipo_rotqcone_scaling_factors.cpp). Vectors and shifts are main-block
// vectors (entry 0 belongs to variable m₂).
void ipo_quadcone_scalingview(iposcalviewt *view, ipoauxt *w, iposcalsett *set, int32_t g);
void ipo_quadcone_buildfactors(ipoauxt *w, int32_t n, int32_t ncones, const double *r,
                               const iposcalviewt *v);
void ipo_quadcone_buildshiftedfactors(ipoauxt *w, int32_t n, int32_t ncones, double xi,
                                      const double *r, const iposcalviewt *src,
                                      const iposcalviewt *dst);
void ipo_quadcone_applyfactor(ipoauxt *w, int32_t flag, int32_t n, int32_t ncones,
                              const iposcalviewt *v, double *p);
void ipo_quadcone_applyfactorinv(ipoauxt *w, int32_t flag, int32_t n, int32_t ncones,
                                 const iposcalviewt *v, double *p);
void ipo_rotqcone_scalingview(iposcalviewt *view, ipoauxt *w, iposcalsett *set, int32_t g);
void ipo_rotqcone_buildfactors(ipoauxt *w, int32_t n, int32_t ncones, const double *r,
                               const iposcalviewt *v);
void ipo_rotqcone_buildshiftedfactors(ipoauxt *w, int32_t n, int32_t ncones, double xi,
                                      const double *r, const iposcalviewt *src,
                                      const iposcalviewt *dst);
void ipo_rotqcone_applyfactor(ipoauxt *w, int32_t flag, int32_t n, int32_t ncones,
                              const iposcalviewt *v, double *p);
void ipo_rotqcone_applyfactorinv(ipoauxt *w, int32_t flag, int32_t n, int32_t ncones,
                                 const iposcalviewt *v, double *p);

// Profile sections of the work record: opening returns the profile's
// status; closing asserts that the section closed is the one given.
int32_t ipo_secopen(ipoauxt *w, int32_t section);
void ipo_secclose(ipoauxt *w, int32_t section, int64_t work);

// Directions, correctors and the factorization layer (ipo_searchdir.cpp).
int32_t ipo_dir_alloc(ipoauxt *w, ipodirt *D);
void ipo_dir_free(ipoauxt *w, ipodirt *D);
void ipo_dir_copy(ipoauxt *w, const ipodirt *src, ipodirt *dst);
void ipo_dircombine(ipoauxt *w, double a, const ipodirt *P, double b, ipodirt *D);
int32_t ipo_corr_alloc(ipoauxt *w, ipocorrt *q);
void ipo_corr_free(ipoauxt *w, ipocorrt *q);
void ipo_corr_fromdir(ipoauxt *w, const ipodirt *D, ipocorrt *q);
double ipo_compshift(ipoauxt *w, double X, double Y, double Z, ipocorrt *q);
void ipo_compcoef(ipoauxt *w, const ipodirt *D, double *X, double *Y, double *Z);
int32_t ipo_resmodel(ipoauxt *w, const ipodirt *D, double out[14]);
struct ipo_predflags {
  bool secondorder;
  bool spare;
  bool shift;
  bool corrpass;
};
bool ipo_predtest(ipoauxt *w, double X, double Y, double Z, double alpha, ipo_predflags *f);
int32_t ipo_searchdir_rhs(ipoauxt *w, ipodirt *D, double a, double b, double c, double d,
                          const ipocorrt *q);
int32_t ipo_searchdir_complete(ipoauxt *w, ipodirt *D);
// After refined solves, the dual slack of the quadratic and rotated cones
// from the dual equation with residual weight a, when the eliminated form
// leaves a dual error above the dual residual; 0 or 1 (scratch).
int32_t ipo_searchdir_conedual(ipoauxt *w, ipodirt *D, double a);
double *ipo_factor_setscaling(ipoauxt *w, iposcalsett *cur);
void ipo_factor_regularize(ipoauxt *w, iposcalsett *cur, double delta, iposcalsett *reg);
void ipo_factor_applyscaling(void *handle, int32_t selector, int32_t direction,
                             int32_t transposed, double *v);
int32_t ipo_factor_extracol(ipoauxt *w);
int32_t ipo_factor_factorsolve(ipoauxt *w, int32_t rhsflag, double t, double *dx, double *dy1,
                               double *dtau, double *scratch);
// work (n, may be none) is scratch the solve may overwrite.
int32_t ipo_factor_solve(ipoauxt *w, double t, double *dx, double *dy1, double *dtau,
                         double *scratch, double *work);
int64_t ipo_factor_work(ipoauxt *w);

// Directions, boosts and step search (ipo_step.cpp).
int32_t ipo_predictor(ipoauxt *w, ipodirt *D);
// Raises the factorization's relative pivot threshold a hundredfold (to at
// least its floor) while it is at most 1e-8; false when it is above.
bool ipo_raisepivotthreshold(ipoauxt *w);
// Sets the regularised scaling from the current one at the boost level;
// 0 or IPO_RESP_SPACE when its arrays cannot be made.
int32_t ipo_setregularization(ipoauxt *w);
int32_t ipo_affinesolve(ipoauxt *w, ipodirt *D, double t);
int32_t ipo_maxstep(ipoauxt *w, const ipodirt *D, double *alpha);
// The direction for the right-hand side (a, b, c, d, q). q's vector is
// read only while the right-hand side is formed; the solve then works in
// it, so that it is undefined on return.
int32_t ipo_direction(ipoauxt *w, ipodirt *D, double a, double b, double c, double d, ipocorrt *q);
double ipo_nbhdsearch(ipoauxt *w, double gamma, const ipodirt *D, double X, double Y, double Z,
                      double minstep, double alphamax);

// Starting points, residuals and termination (ipo_start.cpp).
int32_t ipo_evalresiduals(ipoauxt *w);
// The termination test: the optimal verdict at r times the tolerances, the
// certificates at rcert times the infeasibility tolerance.
void ipo_checkterm(ipoauxt *w, double r, double rcert);
void ipo_centralstart(ipoauxt *w);
int32_t ipo_defaultstart(ipoauxt *w);
int32_t ipo_callerstart(ipoauxt *w);
void ipo_publish(ipoauxt *w);

#endif
