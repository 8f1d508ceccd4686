// The homogeneous primal-dual interior-point method for conic problems:
// statistics and norms, the starting point, the normal-equation scaling, the
// factorization with regularization retries, the affine and corrector
// directions, the neighbourhood line search with its trial loop, the step
// failure escalation (repeat, raise the regularization, stall), the
// termination test and the progress report. The iterate is written in place
// into the state's vectors; every failure becomes a code of the run status.
//
// Families handled: bounded linear variables; quadratic and rotated
// quadratic cones, exponential and power cones, each simple or with bounded
// and fixed (skipped) entries; semidefinite blocks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "cpub/cotton.h"
#include "cpub/sysenv.h"
#include "intpntlco/intpntco.h"
#include "math/mathenv.h"
#include "math/mosm.h"
#include "math/mathext.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/bigint.h"
#include "homo/ipfac.h"

namespace {

constexpr double kInvSqrt2 = 0.7071067811865475;
// Objective movement the residuals may still cause, in units of the gap
// tolerance, that an optimal point may keep: the strict margin always, the
// wide one when the test before found a movement within kSettledBefore.
constexpr double kSettledFactor = 10.0;
constexpr double kSettledWideFactor = 100.0;
constexpr double kSettledBefore = 1000.0;
// A dual residual on an entry with a cost beyond this share of its own
// terms (c_j tau, (A'y)_j and s_j) is one the dual point has not resolved:
// the movement counts it times the primal point's size (see
// requiresettled).
constexpr double kUnresolvedDual = 1e-2;
// Growth a step may give a primal residual inside its tolerance: up to a
// tenth of the tolerance always, beyond that up to ten times the current
// residual. A step that spent the whole tolerance at once could hand the end
// test a point 50 times less feasible than the one before it.
constexpr double kGrowthRoom = 0.1;
constexpr double kGrowthFactor = 10.0;

inline void rotate(double *v) {
  const double a = v[0], b = v[1];
  v[0] = (a + b) * kInvSqrt2;
  v[1] = (a - b) * kInvSqrt2;
}

inline double amax(int64_t n, const double *a) {
  double s = 0.0;
  for (int64_t i = 0; i < n; ++i) s = std::fmax(s, std::fabs(a[i]));
  return s;
}

inline double dotp(int64_t n, const double *a, const double *b) {
  double s = 0.0;
  for (int64_t i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

// The iterate: primal and dual parts with the homogenizing pair.
struct point {
  double *x, *X, *xz, *y, *yz, *yfx, *s, *S, *sz;
  double tau, kappa;
};

// Residual measures of a point.
struct measures {
  double pfeas, dfeas, dfeassc, dz, bndsc, gfeas, gapsc, pfeasinf, dfeasinf, gapm;
  double cx, by;
  double dsize;  // the largest term or multiplier of the linear and conic dual residual
  // The residuals weighted by the point: sum |y_i (A x - b tau)_i| over all
  // rows (term by term) and x'(A'y + s - c tau) over all columns and
  // blocks, the first-order distances (times tau squared) of the two
  // objectives from the optimum.
  double yrp, xrd;
  // The largest dual residual of an entry with a cost (a column or a block
  // entry) that misses its own terms, c_j tau, (A'y)_j and s_j, by more than
  // kUnresolvedDual of the largest of them: the dual point says nothing
  // about that cost yet, and the primal point may still move along it as
  // far as its size.
  double dreach;
  // The largest primal residual of the problem as handed in (the set-up's
  // row and column factors undone; the scaled one without them) and the
  // largest dual residual of its linear columns and their bound rows; the
  // largest residual of its bound rows, each relative to 1 + its own bound.
  double upfeas, udfeas, upbound;
  // The ray residuals pfeasinf and dfeasinf of the problem as handed in.
  double upfeasinf, udfeasinf;
  // What rounding alone can give c'x: the size of its terms, sum |c_j x_j|
  // and |C_ij X_ij|, and the largest entry of x and X (a cost near zero is
  // known only to within rounding of 1); and b'y: sum |b_i y_i| over the
  // rows, bound rows and fixed entries, and the largest multiplier.
  double cxterms, xsize, byterms, ysize;
};

// Everything a run keeps between phases.
struct run {
  intpntcot *st;
  intpntco_iter sc;   // scaling of the iterate
  intpntco_iter tsc;  // trial scaling
  int32_t n, m, nl, nc, nb, nfx, nqr, nsdp;
  int64_t nbar, nsq, nvec;
  double *block;          // the run's one double block
  intpntco_work scratch;  // for the phase routines
  point tp;               // trial point
  double *tax, *taty, *tbaraty;
  // Direction.
  double *dx, *dxz, *ds, *dsd, *dsz, *dy, *dyz, *dyfx, *dX, *dS;
  double dtau, dkappa;
  // The objective movement measured by the end test before the current one
  // and by the current one (infinite before they ran).
  double settledprev = std::numeric_limits<double>::infinity();
  double settledcur = std::numeric_limits<double>::infinity();
  // The smallest ratio of a certificate's residual to its objective met so
  // far on the infeasible side (infinite before any).
  double certbest = std::numeric_limits<double>::infinity();
  double raybest = std::numeric_limits<double>::infinity();
  // The smallest ratio on the task of a settled certificate's residual to
  // its objective met at the iterations before settledrayiter, and at it;
  // whether the last settled iteration before it did not halve the least
  // ratio of those before it.
  double settledray = std::numeric_limits<double>::infinity();
  double settledraynow = std::numeric_limits<double>::infinity();
  int32_t settledrayiter = -1;
  bool settledraystuck = false;
  // Two further direction sets of the extra correctors: the correcting
  // direction and the candidate.
  double *cdir[2][10];
  double ctau[2], ckappa[2];
  double alphap, alphad, aalpha, gamma, beta;
  int32_t corrector, centering, retry, numcorr, raises;
  double nx, ny, gapsc;
  measures meas;
  // The iterate that passes the termination test at the smallest widening
  // of its tolerances up to the relaxed level (bestmiss that factor), with
  // its scaling and the objective movement measured at it.
  point best{};
  intpntco_iter bestsc{};
  double bestmiss = std::numeric_limits<double>::infinity();
  double bestsettled = std::numeric_limits<double>::infinity();
  // Set for the last test of a stalled run of the task's dual: its bound
  // rows count through the residuals as handed in only (requireunscaled).
  bool dualboundsrelaxed = false;
  // The primal and dual residuals and mu of the iterate at the last
  // iteration that halved one of them against the previous such mark.
  int32_t markiter = 0;
  double markp = std::numeric_limits<double>::infinity();
  double markd = std::numeric_limits<double>::infinity();
  double markmu = std::numeric_limits<double>::infinity();
};

double *take(run &r, int64_t &pos, int64_t n) {
  // 16-byte aligned slices of the run's block. Without a block only the
  // length is counted, with room for the alignment.
  if (!r.block) {
    pos += (n > 0 ? n : 0) + 2;
    return nullptr;
  }
  while ((reinterpret_cast<uintptr_t>(r.block + pos) & 15u) != 0) ++pos;
  double *p = r.block + pos;
  pos += n > 0 ? n : 0;
  return p;
}

void allocscaling(run &r, int64_t &pos, intpntco_iter &s)
{
  s.bndscale = take(r, pos, r.nb);
  s.wpoint = take(r, pos, r.nc);
  s.eta = take(r, pos, r.nqr);
  s.conedet = take(r, pos, r.nqr);
  s.lambda = take(r, pos, r.nc);
  s.conework = take(r, pos, 2 * r.nc);
  s.lambdab = take(r, pos, r.nb);
  s.lambdasdp = take(r, pos, r.nvec);
  s.sdpscaling = take(r, pos, r.nsq);
  s.sdpscalinginv = take(r, pos, r.nsq);
  s.sdpw = take(r, pos, r.nbar);
  const int32_t n3 = r.st->numexp + r.st->numpow;
  s.mat3fac = take(r, pos, 9 * n3);
  s.mat3dir = take(r, pos, 9 * n3);
  s.mat3inv = take(r, pos, 9 * n3);
  s.mat3fwd = take(r, pos, 9 * n3);
  s.expowfac = take(r, pos, 9 * n3);
  s.expowinv = take(r, pos, 9 * n3);
}

// The 3x3 tables of the Newton system from the cones' scaling M (row-major
// expowfac, inverse expowinv): the direction map M^-T and the forward factor
// of the scaling (both the bytes of expowinv read by columns), the inverse
// factor M' (the bytes of expowfac) and an identity for the bound factor.
void settables(const run &r, intpntco_iter &s)
{
  const int32_t n3 = r.st->numexp + r.st->numpow;
  for (int32_t c = 0; c < n3; ++c) {
    for (int32_t i = 0; i < 9; ++i) {
      s.mat3dir[9 * c + i] = s.expowinv[9 * c + i];
      s.mat3fwd[9 * c + i] = s.expowinv[9 * c + i];
      s.mat3inv[9 * c + i] = s.expowfac[9 * c + i];
      s.mat3fac[9 * c + i] = (i % 4 == 0) ? 1.0 : 0.0;
    }
  }
}

// Scaling of the exponential and power cones from their pairs (state
// coordinates) with the scaled points lambda = M'x: 0, or 12.
int32_t expowscalings(const run &r, const double *x, const double *sv, intpntco_iter &sc)
{
  const intpntcot *st = r.st;
  const int32_t nqr = r.nqr, n3 = st->numexp + st->numpow;
  double work[21];
  for (int32_t c = 0; c < n3; ++c) {
    const int32_t k = nqr + c, pos = st->conestart[k], p = pos - r.nl;
    double *M = sc.expowfac + 9 * c, *Mi = sc.expowinv + 9 * c;
    const int32_t rc = c < st->numexp
                           ? intpntco_expscaling(x + pos, sv + p, M, Mi, work)
                           : intpntco_powscaling(st->powalpha[k], x + pos, sv + p, M, Mi, work);
    if (rc) return 12;
    for (int32_t i = 0; i < 3; ++i)
      sc.lambda[p + i] = M[i] * x[pos] + M[3 + i] * x[pos + 1] + M[6 + i] * x[pos + 2];
  }
  settables(r, sc);
  return 0;
}

// The room of the kernels' scratch vectors, after the named arrays. Every
// kernel slices its vectors from the position it is given and hands the
// position after them to the kernels it calls, so the room needed is the
// largest sum of slices along one call chain. With V = n + nbar + m + nb +
// nfx and Q = nsq (nvec <= Q, nsdp <= nbar, a cone's length <= n, a block's
// k^2 <= Q), the chains are
//   search direction: 3n + 3nbar + 2m + 4nb + 2nfx, then its right-hand side
//     (2Q) or the refined solve: 3V, then the Newton residual (nb + 2Q) or
//     the reduced solve: 2n + nbar + m + nb, then the back end's solve (m
//     from that position) or its semidefinite callback (2Q);
//     together at most 8V + m + 2Q;
//   multiple correctors: a cone's length, then the search direction, the
//     step to the boundary (2nsdp + 2nbar + 2Q), the Jordan products (3Q) or
//     the eigenvalue map (3Q + nvec): at most 9V + 2Q or V + 4Q;
//   final point: 2V + 3Q; trial residuals 2V + 2Q; full step V + 2Q;
//     semidefinite update 4Q; cone scalings and the trial of a cone 2n.
// Hence 9V + 4Q, plus the alignment of each slice (fewer than 32 along any
// chain, each moved up by less than the alignment unit).
int64_t scratchsize(const run &r)
{
  const int64_t v = static_cast<int64_t>(r.n) + r.nbar + r.m + r.nb + r.nfx;
  return 9 * v + 4 * r.nsq + 32 * static_cast<int64_t>(r.st->mathenv->alignunit) + 16;
}

// ---------------------------------------------------------------------------
// Measures of a point (the trial-residual routine).

// The column factor of bound row i: the factor of its linear variable (a
// one-sided one has one bound row, a ranged one two), 1 for the bound rows
// of cone entries.
double boundfactor(const intpntcot *st, int32_t i)
{
  const int32_t one = st->numbnd1, two = st->numbnd2;
  if (i < one) return st->colscale[i];
  if (i < one + 2 * two) return st->colscale[one + (i - one) / 2];
  return 1.0;
}

void projectdualcone(const run &r, int32_t k, double *c);

// The largest dual residual of the linear columns of the problem as handed
// in when the cone members take the duals the way back gives them, not the
// multipliers of their rows. A member column with one entry a in row q has
// the equation a y_q + s = tau c + e; with s as its dual the row's
// multiplier is y_q - e / a, and every linear column of that row carries
// the difference. A row divided by a large factor gives its member the
// entry 1/factor, so a residual e that the test passes becomes factor times
// e on the row's columns: a fixed-integer problem with a dual exponential
// cone over a row with coefficients near 4e3 (factor 2^13) met the end test
// with a dual residual of 7e-9 and reached the task with one of 2.5e-5 on
// such a column, which the driver refused (unknown); iterated on, it ends
// within the task's tolerances. A cone hands back the s that
// polishconeduals keeps: the projection of the multipliers' slack where
// that is nearer to it. d holds the columns' A'y + B'yz + F'yfx; w is
// scratch.
double memberdualresidual(const run &r, const point &p, const double *d, intpntco_work w)
{
  const intpntcot *st = r.st;
  const spmatt *A = st->amat;
  if (!A || r.m == 0 || r.nc == 0 || r.nl == 0) return 0.0;
  double *dy = intpntco_slice(st->mathenv, &w, r.m);
  double *e = intpntco_slice(st->mathenv, &w, r.nc);
  double *proj = intpntco_slice(st->mathenv, &w, r.nc);
  intpntco_zero(dy, r.m);
  // e = s - w with w = tau c - A'y - B'yz - F'yfx, the multipliers' slack.
  for (int32_t i = r.nl; i < r.n; ++i) e[i - r.nl] = d[i] + p.s[i - r.nl] - p.tau * st->objc[i];
  for (int32_t k = 0; k < st->numcone; ++k) {
    const int32_t pos = st->conestart[k] - r.nl, len = st->conestart[k + 1] - st->conestart[k];
    double kept = 0.0, projected = 0.0;
    for (int32_t i = 0; i < len; ++i) proj[pos + i] = p.s[pos + i] - e[pos + i];
    projectdualcone(r, k, proj + pos);
    for (int32_t i = 0; i < len; ++i) {
      proj[pos + i] -= p.s[pos + i] - e[pos + i];
      kept = std::fmax(kept, std::fabs(e[pos + i]));
      projected = std::fmax(projected, std::fabs(proj[pos + i]));
    }
    if (projected < kept) intpntco_copy(e + pos, proj + pos, len);
  }
  bool moved = false;
  for (int32_t i = r.nl; i < r.n; ++i) {
    if (A->end[i] - A->begin[i] != 1 || A->value[A->begin[i]] == 0.0) continue;
    dy[A->index[A->begin[i]]] -= e[i - r.nl] / A->value[A->begin[i]];
    moved = moved || e[i - r.nl] != 0.0;
  }
  if (!moved) return 0.0;
  double most = 0.0;
  for (int32_t j = 0; j < r.nl; ++j) {
    double t = 0.0;
    for (int64_t q = A->begin[j]; q < A->end[j]; ++q) t += A->value[q] * dy[A->index[q]];
    most = std::fmax(most, std::fabs(d[j] + t - p.tau * st->objc[j]) * st->colscale[j]);
  }
  return most;
}

// With foreign set, s is not the scaling of p's own pair (the current point
// measured through the trial scaling): the semidefinite part of the scaled
// dual then takes p's own blocks S through the congruence, Gᵀ·S·G, instead
// of the scaled eigenvalues of s, which equal Gᵀ·S·G only for the pair that
// s was made from.
void intpntco_trialresiduals(run &r, const point &p, const intpntco_iter &s, const double *ax,
                             const double *aty, const double *baraty, measures &out,
                             bool foreign = false)
{
  intpntcot *st = r.st;
  const int32_t n = r.n, m = r.m, nb = r.nb, nfx = r.nfx, nl = r.nl;
  intpntco_work w = r.scratch;
  double *rp = intpntco_slice(st->mathenv, &w, m);
  double *rz = intpntco_slice(st->mathenv, &w, nb);
  double *d = intpntco_slice(st->mathenv, &w, n + r.nbar);
  // Primal.
  double pinf = amax(m, ax);
  for (int32_t i = 0; i < nb; ++i) rz[i] = p.xz[i];
  if (nb > 0) intpntco_bndmap(st, 1.0, p.x, rz, 0);
  pinf = std::fmax(pinf, amax(nb, rz));
  double fx = 0.0;
  for (int32_t i = 0; i < nfx; ++i) fx = std::fmax(fx, std::fabs(p.x[st->fixidx[i]]));
  out.pfeasinf = std::fmax(pinf, fx);
  for (int32_t i = 0; i < m; ++i) rp[i] = ax[i] - p.tau * st->rhsb[i];
  double pf = amax(m, rp), yrp = 0.0;
  for (int32_t i = 0; i < m; ++i) yrp += std::fabs(p.y[i] * rp[i]);
  for (int32_t i = 0; i < nb; ++i) {
    const double e = rz[i] - p.tau * st->bndval[i];
    pf = std::fmax(pf, std::fabs(e));
    yrp += std::fabs(p.yz[i] * e);
  }
  for (int32_t i = 0; i < nfx; ++i) {
    const double e = p.x[st->fixidx[i]] - p.tau * st->fixval[i];
    pf = std::fmax(pf, std::fabs(e));
    yrp += std::fabs(p.yfx[i] * e);
  }
  out.pfeas = pf;
  out.yrp = yrp;
  // Row i of the problem as handed in is rowscale_i times the scaled row; a
  // linear column's value is its scaled value divided by its factor, so a
  // bound row of a linear variable measures its residual divided by it.
  double upf = pf;
  if (st->rowscale) {
    upf = 0.0;
    for (int32_t i = 0; i < m; ++i) upf = std::fmax(upf, std::fabs(rp[i]) * st->rowscale[i]);
    for (int32_t i = 0; i < nb; ++i)
      upf = std::fmax(upf, std::fabs(rz[i] - p.tau * st->bndval[i]) / boundfactor(st, i));
    for (int32_t i = 0; i < nfx; ++i)
      upf = std::fmax(upf, std::fabs(p.x[st->fixidx[i]] - p.tau * st->fixval[i]));
  }
  out.upfeas = upf;
  // Each bound row of the problem as handed in against its own bound: the
  // residual over the factor, relative to 1 + the bound over the factor.
  double ub = 0.0;
  if (st->rowscale)
    for (int32_t i = 0; i < nb; ++i)
      ub = std::fmax(ub, std::fabs(rz[i] - p.tau * st->bndval[i]) /
                             (boundfactor(st, i) + std::fabs(st->bndval[i])));
  out.upbound = ub;
  // Dual.
  for (int32_t i = 0; i < n; ++i) d[i] = aty[i];
  if (nb > 0) intpntco_bndmap(st, 1.0, p.yz, d, 1);
  for (int32_t i = 0; i < nfx; ++i) d[st->fixidx[i]] += p.yfx[i];
  double dz = 0.0;
  for (int32_t i = 0; i < nb; ++i) dz = std::fmax(dz, std::fabs(p.yz[i] + p.sz[i]));
  out.dz = dz;
  double dinf = 0.0;
  for (int32_t i = 0; i < n; ++i)
    dinf = std::fmax(dinf, std::fabs(d[i] + (i >= nl ? p.s[i - nl] : 0.0)));
  for (int64_t i = 0; i < r.nbar; ++i) dinf = std::fmax(dinf, std::fabs(baraty[i] + p.S[i]));
  out.dfeasinf = std::fmax(dz, dinf);
  double df = 0.0, dsize = 0.0, xrd = dotp(nb, p.xz, p.sz) + dotp(nb, p.xz, p.yz);
  double dreach = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const double si = i >= nl ? p.s[i - nl] : 0.0, ci = p.tau * st->objc[i];
    const double ei = std::fabs(d[i] + si - ci);
    const double terms = std::fmax(std::fabs(d[i]), std::fmax(std::fabs(si), std::fabs(ci)));
    df = std::fmax(df, ei);
    if (ci != 0.0 && ei > kUnresolvedDual * terms) dreach = std::fmax(dreach, ei);
    xrd += p.x[i] * (d[i] + si - ci);
    dsize = std::fmax(dsize, terms);
  }
  // The multipliers enter the residual summed: their size sets its rounding.
  dsize = std::fmax(dsize, std::fmax(std::fmax(amax(m, p.y), amax(nb, p.yz)), amax(nfx, p.yfx)));
  out.dsize = dsize;
  double *cbar = r.nbar > 0 ? intpntco_slice(st->mathenv, &w, r.nbar) : nullptr;
  if (r.nbar > 0) {
    intpntco_zero(cbar, r.nbar);
    if (st->sdpobj) {
      const double one = 1.0;
      mosm_multy(st->sdpobj, 0.0, cbar, 1.0, &one);
    }
    double *e = intpntco_slice(st->mathenv, &w, r.nbar);
    for (int64_t i = 0; i < r.nbar; ++i) {
      e[i] = baraty[i] + p.S[i] - p.tau * cbar[i];
      df = std::fmax(df, std::fabs(e[i]));
      const double terms =
          std::fmax(std::fabs(baraty[i]), std::fmax(std::fabs(p.S[i]), std::fabs(p.tau * cbar[i])));
      if (cbar[i] != 0.0 && std::fabs(e[i]) > kUnresolvedDual * terms)
        dreach = std::fmax(dreach, std::fabs(e[i]));
    }
    for (int32_t j = 0; j < r.nsdp; ++j) {
      const int64_t o = st->sdppackofs[j];
      xrd += intpntco_packeddot(st->sdpdim[j], p.X + o, e + o);
    }
  }
  out.dfeas = df;
  out.xrd = xrd;
  out.dreach = dreach;
  // The dual residual of a linear column of the problem as handed in is its
  // factor times the scaled one, and so is that of a member of a cone of
  // free variables, the one cone whose entries carry factors (the other
  // cone entries and blocks keep theirs, which the test itself judges).
  double udf = 0.0;
  if (st->colscale) {
    for (int32_t i = 0; i < nl; ++i)
      udf = std::fmax(udf, std::fabs(d[i] - p.tau * st->objc[i]) * st->colscale[i]);
    for (int32_t i = nl; i < n; ++i)
      if (st->colscale[i] != 1.0)
        udf = std::fmax(udf, std::fabs(d[i] + p.s[i - nl] - p.tau * st->objc[i]) * st->colscale[i]);
    for (int32_t i = 0; i < nb; ++i)
      udf = std::fmax(udf, std::fabs(p.yz[i] + p.sz[i]) * boundfactor(st, i));
    udf = std::fmax(udf, memberdualresidual(r, p, d, w));
    if (st->objfactor > 0.0) udf *= st->objfactor;
  }
  out.udfeas = udf;
  // The same for the point read as a ray (objective and right-hand sides
  // left out): a column's ray residual is its factor times the scaled one,
  // a row's its factor times the scaled one, a bound row's the scaled one
  // over its column's factor. The scaled measures alone let a column with
  // a large factor (beside an entry of 1e-12 in its row) carry a dual ray
  // residual of 1.1 while its scaled residual met the tolerance. A ray is
  // free to choose the slack of a bound row (and the dual of that slack):
  // only the side its cone forbids counts there, the bound row's map of x
  // above 0 (-x + t = 0 asks x >= 0 of a lower bound) and its dual above 0.
  double udi = out.dfeasinf, upi = out.pfeasinf;
  if (st->colscale) {
    udi = 0.0;
    for (int32_t i = 0; i < n; ++i)
      udi = std::fmax(udi, std::fabs(d[i] + (i >= nl ? p.s[i - nl] : 0.0)) * st->colscale[i]);
    for (int64_t i = 0; i < r.nbar; ++i) udi = std::fmax(udi, std::fabs(baraty[i] + p.S[i]));
    for (int32_t i = 0; i < nb; ++i)
      udi = std::fmax(udi, std::fmax(p.yz[i], 0.0) * boundfactor(st, i));
  }
  if (st->rowscale) {
    upi = fx;
    for (int32_t i = 0; i < m; ++i) upi = std::fmax(upi, std::fabs(ax[i]) * st->rowscale[i]);
    for (int32_t i = 0; i < nb; ++i)
      upi = std::fmax(upi, std::fmax(rz[i] - p.xz[i], 0.0) / boundfactor(st, i));
  }
  out.udfeasinf = udi;
  out.upfeasinf = upi;
  // Scaled dual.
  // A point measured through another point's scalings carries its own
  // dual slack through them; its own scaled point stands for it otherwise
  // (W^-1 s = lambda).
  for (int32_t i = 0; i < n; ++i) d[i] -= p.tau * st->objc[i];
  if (foreign)
    for (int32_t i = nl; i < n; ++i) d[i] += p.s[i - nl];
  intpntco_applyqscaling(st, s.eta, s.wpoint, d + nl, 1);
  if (st->numexp + st->numpow > 0) intpntco_applyexpowscaling(st, s.expowinv, d + nl, 1);
  if (!foreign) intpntco_coneaxpy(st, 1.0, s.lambda, d + nl);
  if (r.nbar > 0) {
    for (int64_t i = 0; i < r.nbar; ++i)
      d[n + i] = baraty[i] + (foreign ? p.S[i] : 0.0) - p.tau * cbar[i];
    intpntco_applysdpscaling(st, s.sdpscaling, d + n, d + n, 1, w);
    for (int32_t j = 0; j < r.nsdp && !foreign; ++j) {
      const int32_t k = st->sdpdim[j];
      int64_t q = st->sdppackofs[j];
      for (int32_t c = 0; c < k; ++c) {
        d[n + q] += s.lambdasdp[st->sdpvecofs[j] + c];
        q += k - c;
      }
    }
  }
  out.dfeassc = amax(n + r.nbar, d);
  double bs = 0.0;
  for (int32_t i = 0; i < nb; ++i)
    bs = std::fmax(bs, std::fabs(p.yz[i] / s.bndscale[i] + s.lambdab[i]));
  out.bndsc = bs;
  // Gap.
  double cx = dotp(n, st->objc, p.x);
  if (r.nbar > 0 && st->sdpobj) mosm_mulx(st->sdpobj, 1.0, &cx, 1.0, p.X);
  const double by = dotp(m, st->rhsb, p.y) + dotp(nfx, st->fixval, p.yfx) +
                    dotp(nb, st->bndval, p.yz);
  double cxterms = 0.0;
  for (int32_t i = 0; i < n; ++i) cxterms += std::fabs(st->objc[i] * p.x[i]);
  for (int64_t i = 0; i < r.nbar; ++i) cxterms += 2.0 * std::fabs(cbar[i] * p.X[i]);
  out.cx = cx;
  out.by = by;
  double byterms = 0.0;
  for (int32_t i = 0; i < m; ++i) byterms += std::fabs(st->rhsb[i] * p.y[i]);
  for (int32_t i = 0; i < nfx; ++i) byterms += std::fabs(st->fixval[i] * p.yfx[i]);
  for (int32_t i = 0; i < nb; ++i) byterms += std::fabs(st->bndval[i] * p.yz[i]);
  out.cxterms = cxterms;
  out.xsize = std::fmax(amax(n, p.x), amax(r.nbar, p.X));
  out.byterms = byterms;
  out.ysize = std::fmax(std::fmax(amax(m, p.y), amax(nb, p.yz)), amax(nfx, p.yfx));
  out.gfeas = std::fabs(by - cx - p.kappa);
  out.gapsc = std::fabs((by - cx) / s.tauscale - s.taulambda);
  out.gapm = 0.01 * std::sqrt((by - cx - p.kappa) * (by - cx - p.kappa) + dotp(m, rp, rp));
}

void products(run &r, const point &p, double *ax, double *aty, double *baraty) {
  intpntcot *st = r.st;
  systimert t;
  intpntco_mulA(st, 0.0, ax, 1.0, p.x);
  if (r.nbar > 0 && st->sdpcon) {
    intpntco_timerbegin(st, &t);
    mosm_mulx(st->sdpcon, 1.0, ax, 1.0, p.X);
    intpntco_timerend(st, 51, &t);
  }
  intpntco_mulAt(st, 0.0, aty, 1.0, p.y);
  if (r.nbar > 0) {
    if (st->sdpcon) {
      intpntco_timerbegin(st, &t);
      mosm_multy(st->sdpcon, 0.0, baraty, 1.0, p.y);
      intpntco_timerend(st, 53, &t);
    } else {
      intpntco_zero(baraty, r.nbar);
    }
  }
}

double scaledgap(const run &r, const intpntco_iter &s)
{
  double g = s.taulambda * s.taulambda + dotp(r.nc, s.lambda, s.lambda) +
             dotp(r.nb, s.lambdab, s.lambdab);
  g += dotp(r.nvec, s.lambdasdp, s.lambdasdp);
  return g;
}

// The centrality of a scaled point: min over pairs of their product, over
// quadratic cones det^2/|l|^2, over blocks the smallest eigenvalue squared.
double centrality(const run &r, const intpntco_iter &s, bool *empty)
{
  const intpntcot *st = r.st;
  double c = s.taulambda * s.taulambda;
  for (int32_t i = 0; i < r.nb; ++i) c = std::fmin(c, s.lambdab[i] * s.lambdab[i]);
  *empty = false;
  for (int32_t k = 0; k < r.nqr; ++k) {
    const int32_t p = st->conestart[k] - r.nl, len = st->conestart[k + 1] - st->conestart[k];
    const double *l = s.lambda + p;
    double rest = 0.0, nn = 0.0;
    for (int32_t i = 0; i < len; ++i) {
      nn += l[i] * l[i];
      if (i > 0) rest += l[i] * l[i];
    }
    if (len < 1 || !(nn > 0.0)) {
      *empty = true;
      return 0.0;
    }
    const double det = l[0] * l[0] - rest;
    c = std::fmin(c, det * det / nn);
  }
  for (int64_t i = 0; i < r.nvec; ++i) c = std::fmin(c, s.lambdasdp[i] * s.lambdasdp[i]);
  return c;
}

// Nesterov-Todd scaling of one quadratic cone (quadratic coordinates) from
// its pair: 0, or 6 when a point is outside its cone.
int32_t ntscaling(const double *x, const double *s, int32_t n, double *theta, double *w,
                  double *lambda, double *det) {
  double xr = 0.0, sr = 0.0, xs = 0.0;
  for (int32_t i = 1; i < n; ++i) {
    xr += x[i] * x[i];
    sr += s[i] * s[i];
  }
  for (int32_t i = 0; i < n; ++i) xs += x[i] * s[i];
  const double dx = x[0] * x[0] - xr, ds = s[0] * s[0] - sr;
  if (!(dx > 0.0) || !(ds > 0.0) || !(x[0] > 0.0) || !(s[0] > 0.0)) return 6;
  const double th = std::sqrt(std::sqrt(ds / dx));
  const double g = std::sqrt(xs + std::sqrt(dx) * std::sqrt(ds));
  w[0] = (th * x[0] + s[0] / th) / (1.4142135623730951 * g);
  for (int32_t i = 1; i < n; ++i) w[i] = (s[i] / th - th * x[i]) / (1.4142135623730951 * g);
  *theta = th;
  for (int32_t i = 0; i < n; ++i) lambda[i] = x[i];
  intpntco_qconescale(th, w, lambda, n, 0);
  double lr = 0.0;
  for (int32_t i = 1; i < n; ++i) lr += lambda[i] * lambda[i];
  *det = lambda[0] * lambda[0] - lr;
  return 0;
}

// Scaling of every quadratic and rotated cone from the pair (x, s) in the
// state's coordinates (rotated heads as stored).
int32_t conescalings(run &r, const double *x, const double *s, intpntco_iter &sc)
{
  const intpntcot *st = r.st;
  int32_t longest = 0;
  for (int32_t k = 0; k < r.nqr; ++k)
    longest = std::max(longest, st->conestart[k + 1] - st->conestart[k]);
  intpntco_work w = r.scratch;
  double *xq = intpntco_slice(st->mathenv, &w, longest);
  double *sq = intpntco_slice(st->mathenv, &w, longest);
  for (int32_t k = 0; k < r.nqr; ++k) {
    const int32_t pos = st->conestart[k], len = st->conestart[k + 1] - pos;
    const int32_t p = pos - r.nl;
    intpntco_copy(xq, x + pos, len);
    intpntco_copy(sq, s + p, len);
    if (k >= st->numquad) {
      rotate(xq);
      rotate(sq);
    }
    const int32_t rc = ntscaling(xq, sq, len, &sc.eta[k], sc.wpoint + p, sc.lambda + p,
                                 &sc.conedet[k]);
    if (rc) return rc;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Phases.

void printf_level(intpntcot *st, int32_t level, const char *text) {
  if (st->sett->loglevel >= level) sysenv_printf(st->env, "%s", text);
}

// The cost model of one iteration (T) and of one extra corrector (M) and the
// number of extra correctors it allows: 10, 3, 1 or 0; 0 with exponential or
// power cones; maxnumcor when that is 0 or more.
int32_t correctorcount(run &r) {
  intpntcot *st = r.st;
  const double n = r.n, m = r.m, nl = r.nl, nc = r.nc, nz = r.nb, L = static_cast<double>(r.nbar);
  double S3 = 0.0;
  for (int32_t j = 0; j < r.nsdp; ++j) S3 += std::pow(static_cast<double>(st->sdpdim[j]), 3.0);
  const double nnzA = st->amat ? static_cast<double>(spmat_nnz(st->amat)) : 0.0;
  double F = 0.0, G = 0.0;
  if (st->fac) {
    F = bigint_todouble(ipfac_getworkcounter(st->fac, 2));
    G = bigint_todouble(ipfac_getworkcounter(st->fac, 3));
  }
  const double initscaling = 3 * nz + nc;
  const double initcorrector = 3 * nz + 4 * (S3 + nc);
  const double stepsize = 21 * nc + 11 * nz + 4 * L + 4 * S3;
  const double B1 = (m - nl) + 7 * nz;
  const double B2 = 5 * n + 20 * nc + B1 + L + 25 * nc + 10 * nl + G + 6 * S3;
  const double B3 = 3 * n + 6 * nc + 6 * nz + 2 * m + 2 * L + 3 * S3;
  const double initsearch = B1 + 3 * L + 7 * nc + 4 * n + B3 + 2 * B2;
  const double computesearch = 5 * n + 12 * nc + m - 2 * nl + 8 * nz + 6 * L + B3 + B2;
  const double update = std::floor(20 * nz + 3 * m + n + 76 * nc + 2 * nl + 2 * B3 + 13 * S3 +
                                   S3 / 3.0 + 4 * nnzA);
  const double M = computesearch + initcorrector + stepsize;
  const double T = initscaling + F + 2 * stepsize + initsearch + computesearch + initcorrector +
                   update;
  if (st->info) {
    bigint_setuint64(&st->info->work[24], static_cast<uint64_t>(T));
    bigint_setuint64(&st->info->work[25], static_cast<uint64_t>(M));
  }
  const int32_t k = intpntco_correctorlimit(T, M, -1, 0);
  if (st->sett->loglevel >= 1) {
    sysenvt *env = st->env;
    sysenv_printf(env, "Flop estimates:\n");
    const char *names[8] = {"factor flops        : %e\n", "initscaling flops   : %e\n",
                            "initcorrector flops : %e\n", "initsearch flops    : %e\n",
                            "computesearch flops : %e\n", "stepsize flops      : %e\n",
                            "update flops        : %e\n", "multcorr flops      : %e\n"};
    const char *shares[8] = {"factor              : %1.3f\n", "initscaling         : %1.3f\n",
                             "initcorrector flops : %1.3f\n", "initsearch          : %1.3f\n",
                             "computesearch       : %1.3f\n", "stepsize            : %1.3f\n",
                             "update              : %1.3f\n", "multcorr flops      : %1.3f\n"};
    const double v[8] = {F, initscaling, initcorrector, initsearch, computesearch, stepsize,
                         update, M};
    for (int32_t i = 0; i < 8; ++i) sysenv_printf(env, names[i], v[i]);
    sysenv_printf(env, "ITERATION FLOPS     : %e\n", T);
    for (int32_t i = 0; i < 8; ++i) sysenv_printf(env, shares[i], v[i] / T);
    sysenv_printf(env, "number of corr.     : %d\n", k);
  }
  return intpntco_correctorlimit(T, M, st->sett->maxnumcor, st->numexp + st->numpow > 0);
}

void intpntco_statistics(run &r) {
  intpntcot *st = r.st;
  intpntco_iter &sc = r.sc;
  if (st->sett->loglevel < 0) st->sett->loglevel = 0;
  if (st->sett->loglevel > 1) {
    sysenvt *env = st->env;
    sysenv_printf(env, "numcon        : %-8d numvar      : %-8d\n", st->numcon, st->numvar);
    sysenv_printf(env, "numloli       : %-8d numrali     : %-8d\n", st->numbnd1, st->numbnd2);
    sysenv_printf(env, "numloco       : %-8d numraco     : %-8d\n", st->numbnd3, st->numbnd5);
    sysenv_printf(env, "numcone       : %-8d\n", st->numcone);
    sysenv_printf(env, "Num. Q cones  : %-8d\n", st->numquad);
    sysenv_printf(env, "Num. R cones  : %-8d\n", st->numrot);
    sysenv_printf(env, "Num. EXP cones: %-8d\n", st->numexp);
    sysenv_printf(env, "Num. pow cones: %-8d\n", st->numpow);
    sysenv_printf(env, "||c||_inf   : %e\n", amax(r.n, st->objc));
    sysenv_printf(env, "||b||_inf   : %e\n", amax(r.m, st->rhsb));
    sysenv_printf(env, "||bz||_inf  : %e\n", amax(r.nb, st->bndval));
    sysenv_printf(env, "||bfx||_inf : %e\n", amax(r.nfx, st->fixval));
  }
  r.numcorr = correctorcount(r);
  if (st->sett->loglevel >= 1)
    sysenv_printf(st->env, "Multiple corrector steps: %d\n", r.numcorr);
  double nu = r.nb + 1 + st->numquad + st->numrot + 3.0 * (st->numexp + st->numpow);
  for (int32_t j = 0; j < r.nsdp; ++j) nu += st->sdpdim[j];
  sc.nu = nu;
  double nrmc = amax(r.n, st->objc);
  if (r.nbar > 0 && st->sdpobj) nrmc = std::fmax(nrmc, mosm_rowmaxabs(st->sdpobj, 0));
  const double nrmb =
      std::fmax(std::fmax(amax(r.nb, st->bndval), amax(r.m, st->rhsb)), amax(r.nfx, st->fixval));
  sc.nrmb = nrmb;
  sc.nrmc = nrmc;
  if (st->sett->loglevel != 0)
    sysenv_printf(st->env, "%-12s: %-12.4e  %-12s: %-12.4e\n", "nrm(b)", nrmb, "nrm(c)", nrmc);
  sc.rnrmb = 1.0 / (nrmb + 1.0);
  sc.rnrmc = sc.rnrmc2 = 1.0 / (nrmc + 1.0);
  sc.rnrmbc = 1.0 / (std::fmax(nrmb, nrmc) + 1.0);
  st->runstatus = 0;
  st->prosta = st->solsta = 0;
  sc.iter = 0;
}

void intpntco_evalresiduals(run &r, const point &p, intpntco_iter &s)
{
  systimert t;
  intpntco_timerbegin(r.st, &t);
  products(r, p, s.auxprimal, s.auxdual, s.auxdualsdp);
  intpntco_trialresiduals(r, p, s, s.auxprimal, s.auxdual, s.auxdualsdp, r.meas);
  intpntco_iter &sc = r.sc;
  sc.cx = r.meas.cx;
  sc.by = r.meas.by;
  sc.pfeas = r.meas.pfeas;
  sc.dfeas = r.meas.dfeas;
  sc.dfeassc = r.meas.dfeassc;
  sc.dz = r.meas.dz;
  sc.gfeas = r.meas.gfeas;
  sc.pfeasinf = r.meas.pfeasinf;
  sc.dfeasinf = r.meas.dfeasinf;
  r.gapsc = r.meas.gapsc;
  sc.cgap = scaledgap(r, s);
  sc.mu = sc.cgap / sc.nu;
  bool empty = false;
  sc.cmes = centrality(r, s, &empty) / sc.mu;
  const intpntcot *st = r.st;
  sc.pobj = st->sett->objscale * (st->cfix + sc.cx / p.tau);
  sc.dobj = st->sett->objscale * (st->cfix + sc.by / p.tau);
  r.nx = std::fmax(amax(r.n, p.x), amax(r.nbar, p.X));
  r.ny = std::fmax(std::fmax(amax(r.m, p.y), amax(r.nb, p.yz)), amax(r.nfx, p.yfx));
  intpntco_timerend(r.st, 64, &t);
}

point iterate(run &r) {
  intpntcot *st = r.st;
  return point{st->xpoint, st->xsdp, st->bndslack, st->y, st->bnddual, st->fixdual,
               st->spoint, st->ssdp, st->bndslackdual, st->tau, st->kappa};
}

// Scaled objective of the tau column: objx = W^-1 c on the cones, objX =
// G' C G.
void scaledobjective(run &r, intpntco_iter &s)
{
  intpntcot *st = r.st;
  intpntco_copy(s.objx, st->objc, r.n);
  intpntco_applyqscaling(st, s.eta, s.wpoint, s.objx + r.nl, 1);
  if (st->numexp + st->numpow > 0) intpntco_applyexpowscaling(st, s.mat3dir, s.objx + r.nl, 1);
  if (r.nbar > 0) {
    intpntco_zero(s.objX, r.nbar);
    if (st->sdpobj) {
      const double one = 1.0;
      mosm_multy(st->sdpobj, 0.0, s.objX, 1.0, &one);
    }
    intpntco_applysdpscaling(st, s.sdpscaling, s.objX, s.objX, 1, r.scratch);
  }
}

int32_t sdpupdate(run &r, intpntco_iter &s, double a, const double *dX, const double *dS, double *X,
                  double *S, int32_t mode)
{
  intpntcot *st = r.st;
  if (r.nsdp <= 0) return 0;
  intpntco_work w = r.scratch;
  intpntco_sdptrialframe f;
  f.st = st;
  f.a = a;
  f.dX = dX;
  f.dS = dS;
  f.lambda = s.lambdasdp;
  f.G = s.sdpscaling;
  f.Ginv = s.sdpscalinginv;
  f.X = X;
  f.S = S;
  f.W = s.sdpw;
  f.scratch = intpntco_slice(st->mathenv, &w, 4 * r.nsq);
  f.mode = mode;
  f.status = &st->status;
  cotton_for32(st->cotton, st->numthreads >= 2, 0, r.nsdp, 1, intpntco_sdptrialbody, &f);
  const int32_t e = __atomic_exchange_n(&st->status, 0, __ATOMIC_SEQ_CST);
  return e;
}

// Whether quadratic cone k only makes its members free: its root has no
// entry in A, no cost and no bound, and no entry of the cone is bounded or
// fixed (the conic form gathers a problem's free variables into such a
// cone). A certificate y of primal infeasibility then needs A'y = 0 on
// the members exactly: the root's dual slack is 0, and the dual cone holds
// the members' slacks at most that.
bool freecone(const run &r, int32_t k)
{
  const intpntcot *st = r.st;
  const int32_t head = st->conestart[k];
  if (k >= st->numquad || st->conestart[k + 1] - head < 2 || st->objc[head] != 0.0) return false;
  if (st->amat && st->amat->end[head] != st->amat->begin[head]) return false;
  for (const int32_t *cnt : {st->conecnt1, st->conecnt2, st->conecnt3, st->conecnt4})
    if (cnt && (cnt[2 * k] != 0 || cnt[2 * k + 1] != 0)) return false;
  return true;
}

// How far (in units of the start values) a bound, a right-hand side or a
// cost must lie from the constant start before the start takes it up (see
// farstart). Below it the constant start is kept: on the public LPs a
// threshold of 100 already made the iteration of 80BAU3B longer by half.
constexpr double kFarStart = 1e4;

// The constant start leaves a residual of the size of every bound, row and
// cost it does not meet, and the homogeneous iteration closes a residual
// far larger than the start by letting tau fall: the bounded complementarity
// of the iterates keeps a bound slack that must grow to u from growing
// beyond the start's scale, so tau ends near 1/u and every quotient by tau
// carries u times the rounding of the iterate. With min (x - 10)^2,
// 0 <= x <= 1e7, tau fell to 5e-7 and the answer missed its gap by 15
// times. So, where the start is that far off (kFarStart times its values),
// it meets the data itself, each pair keeping the product p0 d0 of the
// constant start (the centrality and mu are those of the constant start):
//  - a row with a linear singleton column without cost (a slack) and a
//    lower bound takes that column up to its right-hand side, when the
//    column then lies far above its bound;
//  - a bound slack whose bound row needs it far larger (after the slacks
//    above) takes the value that meets the row, its dual p0 d0 over it;
//  - a linear column with a lower bound and a far larger cost (and a slack
//    left at the constant start) has its bound dual meet the cost, the
//    slack p0 d0 over it. This is the dual form's view of a far bound.
void farstart(run &r, double p0, double d0)
{
  intpntcot *st = r.st;
  intpntco_iter &sc = r.sc;
  const double tau0 = std::sqrt(p0 * d0);
  intpntco_work w = r.scratch;
  double *ax = intpntco_slice(st->mathenv, &w, r.m);
  double *bx = intpntco_slice(st->mathenv, &w, r.nb);
  const spmatt *A = st->amat;
  intpntco_zero(ax, r.m);
  for (int32_t j = 0; j < r.n; ++j)
    for (int64_t q = A->begin[j]; q < A->end[j]; ++q)
      ax[A->index[q]] += A->value[q] * st->xpoint[j];
  for (int32_t j = 0; j < st->numbnd1; ++j) {
    if (A->end[j] - A->begin[j] != 1 || st->objc[j] != 0.0) continue;
    const int32_t i = A->index[A->begin[j]];
    const double a = A->value[A->begin[j]];
    if (a == 0.0) continue;
    const double v = (tau0 * st->rhsb[i] - ax[i]) / a;
    // The lower bound row -x + xz = -l tau: the slack becomes x - l tau.
    if (!(v + tau0 * st->bndval[j] > kFarStart * p0)) continue;
    st->xpoint[j] = v;
    ax[i] += a * v;
  }
  intpntco_zero(bx, r.nb);
  if (r.nb > 0) intpntco_bndmap(st, 1.0, st->xpoint, bx, 0);
  for (int32_t i = 0; i < r.nb; ++i) {
    const double need = tau0 * st->bndval[i] - bx[i];
    if (!(need > kFarStart * p0)) continue;
    st->bndslack[i] = need;
    st->bndslackdual[i] = p0 * d0 / need;
    sc.bndscale[i] = std::sqrt(st->bndslackdual[i] / need);
  }
  for (int32_t j = 0; j < st->numbnd1; ++j) {
    const double need = tau0 * st->objc[j];
    if (!(need > kFarStart * d0) || st->bndslack[j] != p0) continue;
    st->bnddual[j] = -need;
    st->bndslackdual[j] = need;
    st->bndslack[j] = p0 * d0 / need;
    sc.bndscale[j] = std::sqrt(need / st->bndslack[j]);
  }
}

// When every right-hand side (rows, bound rows, fixed entries) lies below
// kFreeRootFar times the constant start, the root of a free-variable cone
// (see freecone) starts at kFreeRootStart times the constant start and its
// dual slack at as many times more, the pair's product that of the constant
// start. Such data make the iterate shrink far below the start towards the
// answer; the root, with no row and no cost, does not follow: its dual
// slack is its own dual residual, which the iteration closes about as fast
// as mu falls, so the root keeps about mu over that slack, its start value.
// The dual form of a mixed conic problem with rows scaled from 1e-3 to 1e3
// (right-hand sides up to 1.4e-5 once scaled; its three equality rows the
// members), without presolve, ended with tau at 1.7e-3 and the root at 590
// over tau beside members of 1.6e-4 (their weights, the root over its
// slack, grow like 1/mu), and the run stalled at a primal residual of 7e-7
// with the objective 18 % off; started 20 times lower, it ends optimal in
// 13 iterations.
//
// The lower start on every problem cut the failures of the planted conic
// test (seeds 71 to 200, four settings) from 15 to 5, but it moved the
// ends of runs elsewhere: GOULDQP2 in the dual form without presolve ended
// 2e-6 off its optimum (at every factor from 0.01 to 0.5), the unbounded
// pow_psd_unbounded.cbf without presolve found its certificate only after
// a stall, and LogExpCR-n20-m400 stalled after 53 iterations at 0.1 where
// it converges in 20. Held to data far below the start it leaves those
// runs as they were.
constexpr double kFreeRootFar = 1e-2;
constexpr double kFreeRootStart = 0.05;

// Starting point: 0, 6 (a cone point outside its cone), 8 (out of space in
// the semidefinite step) or 9 (another semidefinite failure).
int32_t intpntco_startpoint(run &r) {
  intpntcot *st = r.st;
  intpntco_iter &sc = r.sc;
  const intpntsettingst *sett = st->sett;
  const double p0 = sett->startmode == 2 ? 1.0 : sett->startpsafe;
  const double d0 = sett->startmode == 2 ? 1.0 : sett->startdsafe;
  intpntco_zero(st->xpoint, r.n);
  intpntco_zero(st->spoint, r.nc);
  intpntco_zero(st->y, r.m);
  intpntco_zero(st->bnddual, r.nb);
  intpntco_zero(st->fixdual, r.nfx);
  for (int32_t i = 0; i < r.nb; ++i) {
    st->bndslack[i] = p0;
    st->bndslackdual[i] = d0;
    sc.lambdab[i] = std::sqrt(p0 * d0);
    sc.bndscale[i] = std::sqrt(d0 / p0);
  }
  for (int32_t k = 0; k < r.nqr; ++k) {
    const int32_t pos = st->conestart[k], p = pos - r.nl;
    if (k < st->numquad) {
      st->xpoint[pos] = p0;
      st->spoint[p] = d0;
    } else {
      st->xpoint[pos] = st->xpoint[pos + 1] = p0 * kInvSqrt2;
      st->spoint[p] = st->spoint[p + 1] = d0 * kInvSqrt2;
    }
    // Fixed entries: their multipliers start at minus the dual value there.
    if (st->numfix > 0) {
      int32_t f = st->conefixofs[k];
      const int32_t len = st->conestart[k + 1] - pos;
      if (st->conecnt4[2 * k] == 1) {
        st->fixdual[f] = -st->spoint[st->fixidx[f] - r.nl];
        ++f;
      }
      if (st->conecnt4[2 * k + 1] == 1 && len > 0) st->fixdual[f] = -st->spoint[st->fixidx[f] - r.nl];
    }
  }
  static const double kExpStart[3] = {1.290927709856958, 0.8051020015847954,
                                      -0.8278383990656787};
  for (int32_t k = r.nqr; k < st->numcone; ++k) {
    const int32_t pos = st->conestart[k], p = pos - r.nl;
    const bool power = k >= r.nqr + st->numexp;
    const double a = power ? st->powalpha[k] : 0.0;
    const double u[3] = {power ? std::sqrt(1.0 + a) : kExpStart[0],
                         power ? std::sqrt(2.0 - a) : kExpStart[1], power ? 0.0 : kExpStart[2]};
    for (int32_t i = 0; i < 3; ++i) {
      st->xpoint[pos + i] = p0 * u[i];
      st->spoint[p + i] = d0 * u[i];
    }
    for (int32_t e = 0; e < st->conecnt4[2 * k] && st->numfix > 0; ++e) {
      const int32_t f = st->conefixofs[k] + e;
      st->fixdual[f] = -st->spoint[st->fixidx[f] - r.nl];
    }
  }
  double bmax = 0.0;
  for (int32_t i = 0; i < r.m; ++i) bmax = std::fmax(bmax, std::fabs(st->rhsb[i]));
  for (int32_t i = 0; i < r.nb; ++i) bmax = std::fmax(bmax, std::fabs(st->bndval[i]));
  for (int32_t i = 0; i < r.nfx; ++i) bmax = std::fmax(bmax, std::fabs(st->fixval[i]));
  if (bmax < kFreeRootFar * p0)
    for (int32_t k = 0; k < st->numquad; ++k)
      if (freecone(r, k)) {
        st->xpoint[st->conestart[k]] *= kFreeRootStart;
        st->spoint[st->conestart[k] - r.nl] /= kFreeRootStart;
      }
  farstart(r, p0, d0);
  if (conescalings(r, st->xpoint, st->spoint, sc)) return 6;
  if (expowscalings(r, st->xpoint, st->spoint, sc)) return 6;
  for (int32_t j = 0; j < r.nsdp; ++j) {
    const int32_t d = st->sdpdim[j];
    double *X = st->xsdp + st->sdppackofs[j], *S = st->ssdp + st->sdppackofs[j];
    int64_t q = 0;
    for (int32_t c = 0; c < d; ++c)
      for (int32_t rr = c; rr < d; ++rr, ++q) {
        X[q] = rr == c ? p0 : 0.0;
        S[q] = rr == c ? d0 : 0.0;
      }
  }
  const int32_t e = sdpupdate(r, sc, 0.0, nullptr, nullptr, st->xsdp, st->ssdp, 1);
  if (e) return e == 1 ? 8 : 9;
  st->tau = st->kappa = std::sqrt(p0 * d0);
  sc.tauscale = 1.0;
  sc.taulambda = std::sqrt(st->tau * st->kappa);
  scaledobjective(r, sc);
  intpntco_evalresiduals(r, iterate(r), sc);
  return 0;
}

// The factor that the set-up divided the objective by (1 when it did not).
double objectivefactor(const intpntcot *st) { return st->objfactor > 0.0 ? st->objfactor : 1.0; }

// The termination classification of a point, its dual side (objective
// values, dual residuals and norms, the objective's norm) in the units of
// the objective as handed in: its tests then judge the point as they would
// the problem without the objective's factor. Divided by 2^20, the
// objective values of a quadratic problem with a bound of 1e7 in its dual
// form were near 1e-4, and the 1 of the relative gap's denominator passed
// a gap of 1.6e-4 (unknown on the task).
void classifypoint(const intpntcot *st, const intpntco_iter &sc, double nx, double ny, double cx,
                   double by, double pfeas, double dfeas, double dz, double pfeasinf,
                   double dfeasinf, double tau, double factor, int32_t *prosta, int32_t *solsta)
{
  const double w = objectivefactor(st);
  double rc = sc.rnrmc, rc2 = sc.rnrmc2;
  if (w != 1.0) {
    rc = 1.0 / (1.0 + w * (1.0 / rc - 1.0));
    rc2 = 1.0 / (1.0 + w * (1.0 / rc2 - 1.0));
  }
  intpntco_classify(st->sett, nx, w * ny, sc.rnrmb, rc, rc2, w * cx, w * by, pfeas, w * dfeas,
                    w * dz, pfeasinf, w * dfeasinf, tau, factor, prosta, solsta);
}

// An optimal verdict also needs objectives that neither the residuals nor
// the gap leave in doubt, measured against the objective the caller sees,
// constant included: to first order the primal objective lies
// y'(A x - b tau)/tau^2 from the optimum and the dual objective
// x'(A'y + s - c tau)/tau^2, and the two lie |c'x - b'y|/tau apart. A form
// whose constant nearly cancels the variable part (a quadratic objective
// moved into a cone) would otherwise pass on a gap that is small only
// against the variable part. The bound is a margin over the gap tolerance;
// the relaxed end test widens it by its factor as it does the others. The
// estimate is first order only: right after a step that cut the movement
// by orders of magnitude it can fall short of the true distance several
// times over (QAFIRO in the dual form: from 3e5 to 0.8 of the tolerance
// estimated, 3 times the tolerance off), and one more step then settles the
// point. So a point inside the wide margin but outside the strict one
// passes only when the test before (previous: its movement) found the
// point close already, within kSettledBefore; at a stall the movement is
// that of the same point. The primal residuals count term by term, sum
// |y_i (A x - b tau)_i|, as the conic driver bounds the objective's error on
// the task: a planted problem with a dual exponential cone, without
// presolve, ended at its fourth iterate with y'r of -3e-10 beside terms of
// 2.5e-5 (a dual of 8e3 on a row missed by 1.5e-9), and the driver called
// the answer unknown; one more iteration meets both, 4e-13 from the
// optimum. The dual residual of an entry with a cost that misses its own
// terms by more than kUnresolvedDual of them counts times the primal
// point's size, since the primal point may still move that far along it
// and the first-order term x'(A'y + s - c tau) of the point itself does
// not see it: min -1e-9 X11 over a 3 x 3 X with X11 + x = 1e5, x >= 0
// (optimum -1e-4 at X11 = 1e5) ended after one iteration at X = I,
// x = 99999, its dual residual 2e-9 within the tolerance of 1 + |C| and
// the gap 5e-10, called optimal at -1e-9 (the driver refused it); and so
// with the cost 1 on X11 = 1 beside it. Entries without a cost are left
// out: on hinf1, where tau falls to 3e-7, entries whose terms are all near
// zero missed them by their rounding, 2e-10, which times the primal size
// held the run 18 iterations past the answer it ends with. Only the
// optimal status is withdrawn. Returns the movement.
double requiresettled(const intpntcot *st, const measures &m, double tau, double factor,
                      double previous, int32_t *prosta, int32_t *solsta)
{
  if (!(tau > 0.0)) return std::numeric_limits<double>::infinity();
  // In the units of the objective as handed in (all terms are duals or
  // objective values).
  const double w = objectivefactor(st);
  const double cfix = st->cfix * w + st->sett->objoffset, tolrelgap = st->sett->tolrelgap;
  const double moved = w * ((m.yrp + std::fabs(m.xrd) + m.dreach * m.xsize) / (tau * tau) +
                            std::fabs(m.cx - m.by) / tau);
  if (*solsta != 1 || !(tolrelgap > 0.0)) return moved;
  const double size =
      1.0 + std::fmin(std::fabs(cfix + w * m.cx / tau), std::fabs(cfix + w * m.by / tau));
  const double unit = tolrelgap * factor * size;
  if (moved <= kSettledFactor * unit) return moved;
  if (moved <= kSettledWideFactor * unit && previous <= kSettledBefore * unit) return moved;
  *prosta = 0;
  *solsta = 0;
  return moved;
}

// How far the residuals of the problem as handed in may exceed what the
// termination test allows the scaled problem's: the front end keeps an
// answer optimal only within 100 times the tolerances on the task, and the
// way back through the reformulation and presolve moves the residuals too.
// With 10 the quadratic driver's conic forms (CVXQP1_S, CVXQP2_M, a
// singular quadratic objective) iterated on into stalls and re-solves.
constexpr double kUnscaledRoom = 30.0;

// An optimal verdict on the scaled problem also needs the residuals of the
// problem as handed in within kUnscaledRoom times the same tolerances (the
// relaxed end test widens them by its factor). The scaling divides every
// row by the power of two of its largest coefficient, so a row whose
// coefficients reach 2^18 carries 2^18 times the residual the test sees:
// the scaled test alone then accepts a point whose rows miss the tolerance
// by orders of magnitude. Only the optimal status is withdrawn; the run
// goes on iterating.
//
// A bound row is held to its own bound as well, within kBoundRowRoom times
// the tolerance (the slack the conic driver grants an optimal answer on the
// task): measured against the largest right-hand side alone, a small bound
// of a column with a small factor passes with a residual far beyond it. In
// sched_50_50_orig's dual form the linear columns carry the factor 2^-14
// and the bound 0; their scaled rows missed by 1.7e-10, the columns as
// handed in by 6.7e-5 (over tau), which against the largest right-hand
// side of 9.9e3 passed. Those columns are the task's dual slacks, and the
// driver withdrew the optimal answer (a dual violation of 4e-5 against its
// level of 2e-6).
//
// When the task's dual is solved, its bound rows are the sign conditions of
// the task's reduced costs, whose misses the termination test and the conic
// driver both measure against 1 + the largest right-hand side (the task's
// largest cost). A stalled run that no test passes, its last chance being
// unknown, is therefore judged once more with those rows counted through
// the residuals as handed in above (ownbounds false): held to its bound of
// 0, a planted exponential-cone problem in its dual form (costs up to
// 2.6e6, the dual slacks' columns with the factor 2^-17) stalled 7e-8 from
// its optimum at a point whose bound rows missed by 5.6e-2 over tau, 56
// times the hold and 2e-8 of that largest right-hand side, and the answer
// was unknown. Only there: counted so in every widened test, that run's
// iterates ranked differently, and planted infeasible problems in their
// dual form ended at a near optimum the driver refused instead of at
// their certificates. The task's own bounds (its primal form) keep the
// hold at every level: a conic mixed-integer problem whose ACC constant of
// 1.7e8 set the largest right-hand side (conicleaf_outsidebound) had
// leaves whose stalled iterates, so relaxed, missed their bounds by 5e-3
// of 1 + the bound, and the search could not repair them.
constexpr double kBoundRowRoom = 100.0;

// Returns how many times the largest of these residuals exceeds what it
// is allowed (0 when the test does not apply, NaN for a NaN residual).
double requireunscaled(const intpntcot *st, const measures &m, double tau, double factor,
                       int32_t *prosta, int32_t *solsta, bool ownbounds = true)
{
  if (!st->rowscale || *prosta != 1 || *solsta != 1) return 0.0;
  const double room = kUnscaledRoom * factor * tau;
  const double tp = st->sett->tolpfeas, td = st->sett->toldfeas;
  double miss = 0.0;
  if (tp > 0.0) {
    miss = m.upfeas / (room * tp / st->unrnrmb);
    if (ownbounds) miss = std::fmax(miss, m.upbound / (kBoundRowRoom * factor * tau * tp));
  }
  if (td > 0.0) miss = std::fmax(miss, m.udfeas / (room * td / st->unrnrmc));
  if (std::isnan(m.upfeas) || std::isnan(m.upbound) || std::isnan(m.udfeas))
    miss = std::numeric_limits<double>::quiet_NaN();
  if (miss <= 1.0) return miss;
  *prosta = 0;
  *solsta = 0;
  return miss;
}

// A certificate found on the scaled problem also needs its ray residual on
// the problem as handed in within kRayLevel of its objective, or within
// kUnscaledRayRoom times the infeasibility tolerance when that is larger
// (the relaxed end test widens both by its factor): the scaling multiplies
// a column's dual residual by its factor and a row's primal residual by its
// own. min x0 + x1 + x2 with x0 + x1 = 2, 1e-12 x0 + x2 = 1 + 1e-12 and
// x >= 0 (feasible) got a certificate of primal infeasibility whose b'y was
// 1 and whose dual residual on x2's column, small in the scaled problem,
// was 1.1. The level is the one at which the front end keeps a certificate
// on the task: a ray it refuses ends the run unknown, and withdrawn the run
// goes on iterating. Held to the tolerance itself (1e-12 through the front
// end), rays of badly scaled infeasible LPs whose residuals on the task were
// 3e-7 and 1e-9 of their objectives, which the front end keeps, iterated on
// into stalls or by two more iterations. Only the certificate is withdrawn.
//
// A certificate that has settled (see certificatesettled) ends a run that
// could go on, so its level stays the front end's, kRayLevel unwidened: a
// planted infeasible problem with rotated cones and row factors near 2^13,
// solved in its dual form without presolve, settled at its eighth iterate
// with a ray 1.8e-10 of its objective on the scaled problem and 1.05e-6 on
// the problem as handed in, which the relaxed level passed and the front
// end refused (unknown); iterated on, the ninth ends with a ray whose
// residual on the task is 1e-15. A settled ray whose ratio on the task no
// longer halves from one iteration to the next (settledbest, the least
// ratio of the iterations before), and did not at the settled iteration
// before either (stuck), is judged at the widened level after all:
// iterated on it does not reach the plain one. The objective-cut
// chainsing_1000_2 under some BLAS kernels settled at 5.2e-6 on the task,
// then met 1.4e-6, 2.6e-6 and 4e-6 to 8e-6 until it stalled, where the
// relaxed test took the ray at 5.5e-6 and the front end kept it. One
// iterate that fails to halve is not enough: a planted infeasible problem
// with rotated cones, in its dual form under one BLAS kernel, settled at
// 1.09e-6 and met 1.52e-6 next, which the widened level took and the front
// end refused (unknown); iterated on, the iterate after that met 7e-14.
constexpr double kRayLevel = 1e-6;
constexpr double kUnscaledRayRoom = 100.0;

// Returns the ray's ratio on the task (NaN when the test does not apply).
double requireunscaledray(const intpntcot *st, const measures &m, double factor, int32_t *prosta,
                          int32_t *solsta, bool settled = false,
                          double settledbest = std::numeric_limits<double>::infinity(),
                          bool stuck = false)
{
  const double none = std::numeric_limits<double>::quiet_NaN();
  if (!st->rowscale || (*solsta != 5 && *solsta != 6)) return none;
  const double ti = st->sett->tolinfeas > 0.0 ? st->sett->tolinfeas : 0.0;
  const double wide = factor * std::fmax(kUnscaledRayRoom * ti, kRayLevel);
  // A dual ray's residual and b'y carry the objective's factor alike; c'x
  // of a primal ray is that of the divided objective.
  const double res = *solsta == 5 ? m.udfeasinf : m.upfeasinf;
  const double obj = *solsta == 5 ? m.by : -m.cx * objectivefactor(st);
  const double ratio = res / obj;
  double room = wide;
  if (settled && (!(ratio > 0.5 * settledbest) || !stuck))
    room = std::fmax(factor * kUnscaledRayRoom * ti, kRayLevel);
  if (res <= room * obj) return ratio;
  *prosta = 0;
  *solsta = 0;
  return ratio;
}

// The unscaled ray test of finalpoint, keeping the settled ray's ratios.
void requireunscaledray(run &r, double factor, bool certonly, int32_t *prosta, int32_t *solsta)
{
  if (!certonly) {
    requireunscaledray(r.st, r.meas, factor, prosta, solsta);
    return;
  }
  if (r.sc.iter != r.settledrayiter) {
    if (r.settledraynow >= 0.0 && std::isfinite(r.settledraynow))
      r.settledraystuck = r.settledraynow > 0.5 * r.settledray;
    r.settledray = std::fmin(r.settledray, r.settledraynow);
    r.settledraynow = std::numeric_limits<double>::infinity();
    r.settledrayiter = r.sc.iter;
  }
  const double ratio = requireunscaledray(r.st, r.meas, factor, prosta, solsta, true, r.settledray,
                                          r.settledraystuck);
  if (ratio >= 0.0) r.settledraynow = std::fmin(r.settledraynow, ratio);
}

// A certificate of dual infeasibility also needs c'x below the rounding
// level of its terms, kRayObjectiveFloor times sum |c_j x_j| (in the units
// of the objective as handed in) plus the largest entry of x: a cost near
// zero is known only to within rounding of 1. A quadratic cone with no
// rows and costs of 1e-14, the rounding of zero, had at its start point a
// ray without any residual and with c'x = -1e-14, taken for a certificate
// at iteration 0, where the same cone with costs of 0 is optimal. A
// certificate of primal infeasibility needs b'y above the same level of
// its terms, sum |b_i y_i| plus the largest multiplier: without presolve,
// an unbounded problem whose only rows were empty, 0 = 2e-16 and an ACC's
// 0 = -4.4e-16, got a certificate at iteration 1 from those constants
// alone, which the front end refused (unknown). Only the certificate is
// withdrawn; the run goes on iterating.
constexpr double kRayObjectiveFloor = 1e-12;

void requirerayobjective(const intpntcot *st, const measures &m, int32_t *prosta, int32_t *solsta)
{
  if (*solsta != 5 && *solsta != 6) return;
  const double w = objectivefactor(st);
  if (*solsta == 6 && w * -m.cx > kRayObjectiveFloor * (w * m.cxterms + m.xsize)) return;
  if (*solsta == 5 && m.by > kRayObjectiveFloor * (m.byterms + m.ysize)) return;
  *prosta = 0;
  *solsta = 0;
}

// How far x leaves quadratic or rotated cone k: the norm of its tail less
// its head (in quadratic coordinates, returned in *head if asked),
// negative inside.
double conemiss(const run &r, const double *x, int32_t k, double *head = nullptr)
{
  const intpntcot *st = r.st;
  const int32_t pos = st->conestart[k], len = st->conestart[k + 1] - pos;
  const double *c = x + pos;
  double h = c[0], rest = 0.0;
  int32_t from = 1;
  if (k >= st->numquad) {
    h = (c[0] + c[1]) * kInvSqrt2;
    const double d = (c[0] - c[1]) * kInvSqrt2;
    rest = d * d;
    from = 2;
  }
  for (int32_t i = from; i < len; ++i) rest += c[i] * c[i];
  if (head) *head = h;
  return std::sqrt(rest) - h;
}

// An optimal verdict also needs the primal point x inside its quadratic
// and rotated cones, each cone judged against its own size (1 + its head
// over tau), within kUnscaledRoom times the primal tolerance (the relaxed
// end test widens it by its factor). The iterate is formed as W^-1 lambda
// from the cone's scaled point, which stays inside; when the point nears
// the cone's boundary W grows so ill-conditioned that x leaves the cone,
// and no residual of the termination test sees it. On LISWET1 in conic
// form with an objective cut (infeasible) x left its rotated cone at
// iteration 43; at 66 the linear residuals were 2e-7 of what the test allows
// while the cone missed by 1.3e-6 of its head, which let the objective
// fall from 36.1 to 32.0. Only the optimal status is withdrawn; the run
// goes on iterating.
//
// A certificate of dual infeasibility, the ray x, needs the same: raising
// the head of a cone by its miss brings the cone inside at that miss times
// the head's cost, and the ray keeps the certificate only while these costs
// take less than kRayConeShare of its descent -c'x, the share the conic
// driver grants the corrections of a ray on the task. A problem without a
// strictly feasible point drives tau to zero and x towards a ray; a
// rotated cone whose second member costs 4.4e5 had that member at -3e-17
// beside a first member of 3.8e-12 (a miss of 4e-5 of the cone's head),
// worth 6 times the ray's descent of 5.7e-12: every row met within 2e-15
// of the descent, the full-step test took the ray, and the driver refused
// it (unknown) where the run had passed near the optimum. Only the
// certificate is withdrawn; the run goes on iterating.
constexpr double kRayConeShare = 0.5;

void requireincone(const run &r, const double *x, double tau, double cx, double factor,
                   int32_t *prosta, int32_t *solsta)
{
  const intpntcot *st = r.st;
  const double tp = st->sett->tolpfeas;
  const bool ray = *solsta == 6;
  if (!ray && (*prosta != 1 || *solsta != 1 || !(tp > 0.0))) return;
  double cost = 0.0;
  for (int32_t k = 0; k < r.nqr; ++k) {
    const int32_t pos = st->conestart[k];
    if (st->conestart[k + 1] - pos < 2) continue;
    double head = 0.0;
    const double miss = conemiss(r, x, k, &head);
    if (ray) {
      const double *c = st->objc + pos;
      const double headcost = k >= st->numquad ? (c[0] + c[1]) * kInvSqrt2 : c[0];
      if (miss > 0.0) cost += miss * std::fmax(headcost, 0.0);
    } else if (miss > kUnscaledRoom * factor * tp * (tau + std::fabs(head))) {
      *prosta = 0;
      *solsta = 0;
      return;
    }
  }
  if (!ray || cost < kRayConeShare * -cx) return;
  *prosta = 0;
  *solsta = 0;
}

// Copies the scaling of a run (the arrays that swapscaling exchanges).
void copyscaling(const run &r, const intpntco_iter &from, intpntco_iter &to)
{
  const int64_t n3 = 9 * (r.st->numexp + r.st->numpow);
  intpntco_copy(to.lambdasdp, from.lambdasdp, r.nvec);
  intpntco_copy(to.sdpscaling, from.sdpscaling, r.nsq);
  intpntco_copy(to.sdpscalinginv, from.sdpscalinginv, r.nsq);
  intpntco_copy(to.sdpw, from.sdpw, r.nbar);
  intpntco_copy(to.bndscale, from.bndscale, r.nb);
  intpntco_copy(to.wpoint, from.wpoint, r.nc);
  intpntco_copy(to.eta, from.eta, r.nqr);
  intpntco_copy(to.conedet, from.conedet, r.nqr);
  intpntco_copy(to.lambda, from.lambda, r.nc);
  intpntco_copy(to.lambdab, from.lambdab, r.nb);
  intpntco_copy(to.mat3fac, from.mat3fac, n3);
  intpntco_copy(to.mat3dir, from.mat3dir, n3);
  intpntco_copy(to.mat3inv, from.mat3inv, n3);
  intpntco_copy(to.mat3fwd, from.mat3fwd, n3);
  intpntco_copy(to.expowfac, from.expowfac, n3);
  intpntco_copy(to.expowinv, from.expowinv, n3);
  to.taulambda = from.taulambda;
  to.tauscale = from.tauscale;
}

// Copies a point of a run.
void copypoint(const run &r, const point &from, point &to)
{
  intpntco_copy(to.x, from.x, r.n);
  intpntco_copy(to.X, from.X, r.nbar);
  intpntco_copy(to.S, from.S, r.nbar);
  intpntco_copy(to.xz, from.xz, r.nb);
  intpntco_copy(to.y, from.y, r.m);
  intpntco_copy(to.yz, from.yz, r.nb);
  intpntco_copy(to.yfx, from.yfx, r.nfx);
  intpntco_copy(to.s, from.s, r.nc);
  intpntco_copy(to.sz, from.sz, r.nb);
  to.tau = from.tau;
  to.kappa = from.kappa;
}

// Whether the iterate passes the termination test with its tolerances
// widened by factor, the statuses of the run left alone. The objective
// movement before is taken as that of the same point, as at a stall.
bool passesat(run &r, double factor)
{
  intpntcot *st = r.st;
  const intpntco_iter &sc = r.sc;
  int32_t prosta = 0, solsta = 0;
  classifypoint(st, sc, r.nx, r.ny, sc.cx, sc.by, sc.pfeas, sc.dfeas, sc.dz, sc.pfeasinf,
                sc.dfeasinf, st->tau, factor, &prosta, &solsta);
  if (solsta != 1) return false;
  requiresettled(st, r.meas, st->tau, factor, r.settledcur, &prosta, &solsta);
  requireunscaled(st, r.meas, st->tau, factor, &prosta, &solsta);
  requireincone(r, st->xpoint, st->tau, sc.cx, factor, &prosta, &solsta);
  return solsta == 1;
}

// The iterate is kept as the best one seen when the end test passes it at
// a smaller widening of its tolerances (in steps of kNearStep up to the
// relaxed level) than the one kept before; a stalled run is judged at the
// one of the last iterate and the kept one that passes at the smaller
// widening. Near the end of a run the iterate can pass the end test on the
// scaled problem and still miss it on the objective's error or on the
// problem as handed in, and the iteration then goes on until its steps
// fail, its last iterate far worse than one met before:
// - a planted QP (conic primal form, no presolve, a row factor of 2^26)
//   came within 19 times the allowance at iteration 22 with scaled
//   residuals of 3e-10, and the iterate it stalled at (32) missed it by
//   1.3e4 times, its rows about 60 off;
// - a problem without a strictly feasible point drives tau to zero and the
//   dual multipliers up; its residuals over tau stop short of the strict
//   test and, once the dual norm has grown, grow again until the steps
//   fail: a random semidefinite problem (three blocks, eight rows) passed
//   the test within about 100 times its tolerances at iteration 27 and
//   stalled at 70 with a dual residual of 7e-4 and a dual norm of 4e7, a
//   point the relaxed test still passed and the driver's check on the task
//   turned down;
// - a QCQP in its conic primal form under the Haswell kernel, its duals
//   near 1e7, passed the end test within 6 times its tolerances at
//   iteration 24; the steps after it cut a gap already at 1e-20 while the
//   primal residual grew, as the residual test lets it, to its tolerance,
//   which through those duals put the objective's error bound 1.7e4 times
//   beyond its margin, and the run stalled there, its rows 1.5e4 times
//   beyond what the task allows (unknown).
constexpr double kNearStep = 1.25;

void keepifnear(run &r)
{
  const double top = r.st->sett->tolnearrel;
  // Most iterates of a run pass at no level: one test tells.
  if (!(std::fmin(kNearStep, top) < r.bestmiss) || !passesat(r, top)) return;
  for (double f = kNearStep; f < r.bestmiss; f *= kNearStep) {
    const double level = std::fmin(f, top);
    if (!(level < r.bestmiss)) return;
    if (passesat(r, level)) {
      r.bestmiss = level;
      r.bestsettled = r.settledcur;
      copyscaling(r, r.sc, r.bestsc);
      copypoint(r, iterate(r), r.best);
      return;
    }
    if (level >= top) return;
  }
}

// Whether the iterate kept by keepifnear passes the end test at a smaller
// widening than the current one (which is kept instead when it passes at a
// smaller one than that).
bool nearerbest(run &r)
{
  if (!std::isfinite(r.bestmiss)) return false;
  const double kept = r.bestmiss;
  keepifnear(r);
  return r.bestmiss == kept;
}

void intpntco_testtermination(run &r, double factor) {
  intpntcot *st = r.st;
  const intpntco_iter &sc = r.sc;
  systimert t;
  intpntco_timerbegin(st, &t);
  classifypoint(st, sc, r.nx, r.ny, sc.cx, sc.by, sc.pfeas, sc.dfeas, sc.dz, sc.pfeasinf,
                sc.dfeasinf, st->tau, factor, &st->prosta, &st->solsta);
  r.settledprev = r.settledcur;
  r.settledcur =
      requiresettled(st, r.meas, st->tau, factor, r.settledprev, &st->prosta, &st->solsta);
  requireunscaled(st, r.meas, st->tau, factor, &st->prosta, &st->solsta, !r.dualboundsrelaxed);
  requireunscaledray(st, r.meas, factor, &st->prosta, &st->solsta);
  requirerayobjective(st, r.meas, &st->prosta, &st->solsta);
  requireincone(r, st->xpoint, st->tau, sc.cx, factor, &st->prosta, &st->solsta);
  if (factor == 1.0 && st->solsta == 0) keepifnear(r);
  intpntco_timerend(st, 17, &t);
}

// Makes the best iterate kept (see keepifnear) the current one, its
// residuals measured again. False when there is none.
bool restorebest(run &r)
{
  if (!std::isfinite(r.bestmiss)) return false;
  intpntco_iter &sc = r.sc;
  copyscaling(r, r.bestsc, sc);
  point t = iterate(r);
  copypoint(r, r.best, t);
  r.st->tau = t.tau;
  r.st->kappa = t.kappa;
  scaledobjective(r, sc);
  intpntco_evalresiduals(r, iterate(r), sc);
  r.settledprev = r.settledcur = r.bestsettled;
  return true;
}

// Whether the run has made no progress: over kNoProgress iterations none
// of the primal residual, the dual residual and mu fell to half its value
// at the last mark. The steps of such a run are accepted but short, each
// cut by the residual test until it changes nothing, and without this end
// the run turned in place to its iteration limit (a planted QCQP without
// presolve, at its optimum with tau and kappa 1e-7 and 2e-18 and the dual
// residual 1.1 times its tolerance from iteration 30 to 400). It is then
// stalled, and the relaxed test of the exit judges its point.
bool noprogress(run &r)
{
  constexpr int32_t kNoProgress = 20;
  const intpntco_iter &sc = r.sc;
  if (sc.pfeas < 0.5 * r.markp || sc.dfeas < 0.5 * r.markd || sc.mu < 0.5 * r.markmu ||
      sc.iter < r.markiter) {
    r.markiter = sc.iter;
    r.markp = sc.pfeas;
    r.markd = sc.dfeas;
    r.markmu = sc.mu;
    return false;
  }
  return sc.iter - r.markiter >= kNoProgress;
}

void intpntco_reportprogress(run &r, int32_t code) {
  intpntcot *st = r.st;
  const intpntco_iter &sc = r.sc;
  systimert t;
  intpntco_timerbegin(st, &t);
  if (st->info) {
    optinfo_putint(st->info, OPTINFO_INT_ITER, sc.iter);
    optinfo_putdouble(st->info, OPTINFO_DOU_POBJ, sc.pobj);
    optinfo_putdouble(st->info, OPTINFO_DOU_DOBJ, sc.dobj);
    optinfo_putdouble(st->info, OPTINFO_DOU_PFEAS, sc.pfeas);
    optinfo_putdouble(st->info, OPTINFO_DOU_DFEAS, sc.dfeas);
    optinfo_putdouble(st->info, OPTINFO_DOU_GFEAS, sc.gfeas * sc.tauscale);
    optinfo_putdouble(st->info, OPTINFO_DOU_MU, sc.mu);
    optinfo_putdouble(st->info, OPTINFO_DOU_ROWSTATUS, sc.rowstatus);
  }
  if (st->progress) {
    const int32_t answer = st->progress(st->cbhandle, code, st->info);
    static const int32_t map[4] = {0, 3, 4, 5};
    SYSENV_ASSERT(st->env, answer >= 0 && answer <= 3);
    if (st->runstatus == 0 && answer >= 0 && answer <= 3) st->runstatus = map[answer];
  }
  intpntco_timerend(st, 14, &t);
}

// Normal-equation scaling of the iteration: D = scale^2 for the linear
// variables (from their bound slacks) and 1/theta^2 on the simple cones.
}  // namespace

namespace {

// On the infeasible side of the embedding (tau below kappa) the absolute
// regularization of a retried factorization is at least
// kRelativeRegularization times the largest normal-equation weight, a few
// roundings of it, before it grows by 100 per retry. There the weights of
// the cones that approach their boundary spread over 1e14 and more, and the
// Cholesky meets a negative pivot at the rounding level of the largest: the
// absolute ladder from 1e-12 to 1e-4 lies far below it, every retry failed
// and the run ended unknown one iteration short of its certificate (a
// planted unbounded problem with two ACCs and factors of 100, presolve
// off: its ray 6e-6 of its objective at weights of 9e13, one iteration
// later within 1e-12). On the feasible side the ladder stays as it was:
// there a failed factorization ends the run at a point the relaxed test
// judges, and the wider regularization only lengthened stalls (LISWET1 in
// its dual form, 40 iterations to 61, still unknown).
constexpr double kRelativeRegularization = 1e-15;

// Factorization with regularization retries: 0 on success.
int32_t intpntco_factor(run &r) {
  intpntcot *st = r.st;
  int32_t res = 0;
  for (int32_t attempt = 0;; ++attempt) {
    res = st->backend ? st->backend->factor(st, &r.sc, st->backenddata) : -1;
    // A first factorization that boosted pivots sets the regularization.
    if (r.sc.iter == 0 && st->fac && ipfac_getcount(st->fac, 18) >= 1) {
      st->regabs = 1e-12;
      if (res == 0) ipfac_putdouparam(st->fac, IPFAC_RTOL_ABSSREGU, 1e-12);
    }
    if (res == 0) return 0;
    if (res == -1 || res == 1) {
      st->runstatus = res == 1 ? INTPNTCO_OUTOFSPACE : INTPNTCO_SDPFAILED;
      return res;
    }
    if (attempt >= 5) {
      st->runstatus = INTPNTCO_FACTORFAILED;
      return res;
    }
    double weight = 0.0;
    if (st->tau < st->kappa)
      for (int32_t i = 0; i < r.n; ++i) weight = std::fmax(weight, std::fabs(r.sc.nediag[i]));
    st->regabs = std::fmax(std::fmax(100.0 * st->regabs, 1e-12), kRelativeRegularization * weight);
    if (st->sett->loglevel >= 4)
      sysenv_printf(st->env, "Increasing IPFAC_RTOL_ABSSREGU to %e %e\n", st->regabs, 0.0);
  }
}

// The trial point becomes the iterate.
void storepoint(run &r, const point &t) {
  intpntcot *st = r.st;
  intpntco_copy(st->xpoint, t.x, r.n);
  intpntco_copy(st->spoint, t.s, r.nc);
  intpntco_copy(st->bndslack, t.xz, r.nb);
  intpntco_copy(st->bndslackdual, t.sz, r.nb);
  intpntco_copy(st->bnddual, t.yz, r.nb);
  intpntco_copy(st->fixdual, t.yfx, r.nfx);
  intpntco_copy(st->y, t.y, r.m);
  intpntco_copy(st->xsdp, t.X, r.nbar);
  intpntco_copy(st->ssdp, t.S, r.nbar);
  st->tau = t.tau;
  st->kappa = t.kappa;
}

// Full affine step test: the trial point at the affine step length a; when
// the termination test accepts it, it becomes the final iterate. An
// ill-posed verdict there is no answer: a full step may drive the whole
// point to 0, tau and every product with it, where any cone direction
// without rows or cost reads as an ill-posed ray. The primal form of an
// infeasible problem with one free column (the root of its cone has no
// rows) and two empty rows of a zero-cone ACC went so at its first step:
// tau 0, y 0, the root 1, and the front end refused the ray on the task
// (unknown). Refused here, the iteration goes on from the point before it,
// and the next step ends with a certificate of primal infeasibility.
void intpntco_fullstep(run &r, double a) {
  intpntcot *st = r.st;
  intpntco_iter &sc = r.sc;
  if (st->sett->loglevel >= 1) sysenv_printf(st->env, "Testing optimality of full affine step.\n");
  point &t = r.tp;
  const point cur = iterate(r);
  const double th = sc.tauscale;
  t.tau = cur.tau + a * r.dtau / th;
  t.kappa = cur.kappa + a * r.dkappa * th;
  for (int32_t i = 0; i < r.nb; ++i) {
    t.xz[i] = cur.xz[i] + a * r.dxz[i] / sc.bndscale[i];
    t.sz[i] = cur.sz[i] + a * r.dsz[i] * sc.bndscale[i];
  }
  intpntco_copy(t.x, cur.x, r.n);
  for (int32_t i = 0; i < r.nl; ++i) t.x[i] += a * r.dx[i];
  intpntco_work w = r.scratch;
  double *v = intpntco_slice(st->mathenv, &w, r.nc + r.nbar);
  // The conic parts back from scaled coordinates: dx through W^-1 and, on
  // the exponential and power cones, M^-T (M M' x = s); ds through W, and on
  // the exponential and power cones the unscaled dual direction dsd of the
  // affine step, the one along which their dual step length was measured.
  const int32_t n3 = st->numexp + st->numpow;
  auto conic = [&](const double *d, int32_t flag, const double *base, double *out) {
    intpntco_copy(v, d, r.nc);
    for (int32_t k = st->numquad; k < r.nqr; ++k) rotate(v + st->conestart[k] - r.nl);
    intpntco_applyqscaling(st, sc.eta, sc.wpoint, v, flag);
    if (n3 > 0 && flag) intpntco_applyexpowscaling(st, sc.expowinv, v, 0);
    for (int32_t c = 0; c < n3 && !flag; ++c) {
      const int32_t p = st->conestart[r.nqr + c] - r.nl;
      for (int32_t i = 0; i < 3; ++i) v[p + i] = r.dsd[p + i];
    }
    for (int32_t i = 0; i < r.nc; ++i) out[i] = base[i] + a * v[i];
  };
  conic(r.dx + r.nl, 1, cur.x + r.nl, t.x + r.nl);
  conic(r.ds, 0, cur.s, t.s);
  if (r.nbar > 0) {
    intpntco_applysdpscaling(st, sc.sdpscaling, r.dX, v, 0, w);
    for (int64_t i = 0; i < r.nbar; ++i) t.X[i] = cur.X[i] + a * v[i];
    intpntco_applysdpscaling(st, sc.sdpscalinginv, r.dS, v, 1, w);
    for (int64_t i = 0; i < r.nbar; ++i) t.S[i] = cur.S[i] + a * v[i];
  }
  for (int32_t i = 0; i < r.m; ++i) t.y[i] = cur.y[i] + a * r.dy[i];
  for (int32_t i = 0; i < r.nb; ++i) t.yz[i] = cur.yz[i] + a * r.dyz[i];
  for (int32_t i = 0; i < r.nfx; ++i) t.yfx[i] = cur.yfx[i] + a * r.dyfx[i];
  const double nx = std::fmax(amax(r.n, t.x), amax(r.nbar, t.X));
  const double ny = std::fmax(std::fmax(amax(r.m, t.y), amax(r.nb, t.yz)), amax(r.nfx, t.yfx));
  products(r, t, r.tax, r.taty, r.tbaraty);
  measures tm;
  intpntco_trialresiduals(r, t, sc, r.tax, r.taty, r.tbaraty, tm);
  classifypoint(st, sc, nx, ny, tm.cx, tm.by, tm.pfeas, tm.dfeas, tm.dz, tm.pfeasinf, tm.dfeasinf,
                t.tau, 1.0, &st->prosta, &st->solsta);
  requiresettled(st, tm, t.tau, 1.0, r.settledcur, &st->prosta, &st->solsta);
  requireunscaled(st, tm, t.tau, 1.0, &st->prosta, &st->solsta);
  requireunscaledray(st, tm, 1.0, &st->prosta, &st->solsta);
  requirerayobjective(st, tm, &st->prosta, &st->solsta);
  requireincone(r, t.x, t.tau, tm.cx, 1.0, &st->prosta, &st->solsta);
  if (st->prosta == 7) st->prosta = st->solsta = 0;
  if (st->solsta == 0) return;
  storepoint(r, t);
  sc.cx = tm.cx;
  sc.by = tm.by;
  sc.pfeas = tm.pfeas;
  sc.dfeas = tm.dfeas;
  sc.pfeasinf = tm.pfeasinf;
  sc.dfeasinf = tm.dfeasinf;
  sc.dz = tm.dz;
  sc.gfeas = std::fabs(tm.cx - tm.by + t.kappa);
  double gap = dotp(r.nc, t.x + r.nl, t.s) + dotp(r.nb, t.xz, t.sz) + t.tau * t.kappa;
  for (int32_t j = 0; j < r.nsdp; ++j) {
    const int64_t o = st->sdppackofs[j];
    gap += intpntco_packeddot(st->sdpdim[j], t.X + o, t.S + o);
  }
  sc.cgap = gap;
  sc.mu = gap / sc.nu;
  sc.cmes = -1.0;
  const double os = st->sett->objscale;
  sc.pobj = st->prosta == 1 ? os * (st->cfix + tm.cx / t.tau) : os * tm.cx;
  sc.dobj = st->prosta == 1 ? os * (st->cfix + tm.by / t.tau) : os * tm.by;
  r.nx = nx;
  r.ny = ny;
  if (st->sett->loglevel >= 1) sysenv_printf(st->env, "Terminating after full step.\n");
}

// Projection of quadratic or rotated cone k's part c of a vector onto its
// dual cone (rotated heads as stored).
void projectquadratic(const run &r, int32_t k, double *c)
{
  const intpntcot *st = r.st;
  const int32_t len = st->conestart[k + 1] - st->conestart[k];
  const bool rot = k >= st->numquad;
  if (rot) rotate(c);
  double d = 0.0;
  for (int32_t i = 1; i < len; ++i) d += c[i] * c[i];
  d = std::sqrt(d);
  if (d < 1e-16) {
    c[0] = std::fmax(c[0], 0.0);
  } else if (!(d <= c[0])) {
    const double alpha = std::fmax(0.0, (c[0] + d) / (2.0 * d));
    c[0] = alpha * d;
    for (int32_t i = 1; i < len; ++i) c[i] *= alpha;
  }
  if (rot) rotate(c);
}

// Projection of cone k's part c of a vector onto its dual cone: quadratic
// and rotated cones directly, exponential and power cones through the math
// library's projections (a failed projection leaves c as it is).
void projectdualcone(const run &r, int32_t k, double *c)
{
  const intpntcot *st = r.st;
  if (k < r.nqr) {
    projectquadratic(r, k, c);
    return;
  }
  double proj[3], res[3], dist = 0.0;
  int32_t rc;
  if (k < r.nqr + st->numexp) {
    rc = mathext_projdualexpcone(st->env, c, proj, res, &dist);
  } else {
    const double alpha[2] = {st->powalpha[k], 1.0 - st->powalpha[k]};
    rc = mathext_projdualpowcone(st->env, st->mathenv, 3, 2, alpha, c, proj, res, &dist);
  }
  if (rc == 0) intpntco_copy(c, proj, 3);
}

// Projection of the cone part of v onto the dual cones.
void projectdual(const run &r, double *v)
{
  for (int32_t k = 0; k < r.st->numcone; ++k) projectdualcone(r, k, v + r.st->conestart[k]);
}

// The dual slack of the multipliers at tau = t, with aty = A'y: w = t c -
// A'y - B'yz - F'yfx.
void dualslack(const run &r, double t, const double *aty, double *w)
{
  intpntcot *st = r.st;
  for (int32_t i = 0; i < r.n; ++i) w[i] = t * st->objc[i] - aty[i];
  if (r.nb > 0) intpntco_bndmap(st, -1.0, st->bnddual, w, 1);
  for (int32_t k = 0; k < r.nfx; ++k) w[st->fixidx[k]] -= st->fixdual[k];
}

// The dual slack of the iterate's multipliers at tau = t.
void dualslack(const run &r, double t, double *w) { dualslack(r, t, r.sc.auxdual, w); }

// w += A'y + B'yz + F'yfx.
void addmultipliers(const run &r, double *w)
{
  intpntcot *st = r.st;
  for (int32_t i = 0; i < r.n; ++i) w[i] += r.sc.auxdual[i];
  if (r.nb > 0) intpntco_bndmap(st, 1.0, st->bnddual, w, 1);
  for (int32_t k = 0; k < r.nfx; ++k) w[st->fixidx[k]] += st->fixdual[k];
}

// The work areas of the dual-slack tests, cut from the run's scratch: w
// (n) and Wb (nbar) hold a slack, V, Wf and L serve the block projection;
// further areas are cut after them from wk.
struct slackwork {
  intpntco_work wk;
  double *w, *Wb, *V, *Wf, *L;
  explicit slackwork(run &r) : wk(r.scratch)
  {
    mathenvt *env = r.st->mathenv;
    w = intpntco_slice(env, &wk, r.n);
    Wb = intpntco_slice(env, &wk, r.nbar);
    V = intpntco_slice(env, &wk, r.nsq);
    Wf = intpntco_slice(env, &wk, r.nsq);
    L = intpntco_slice(env, &wk, r.nvec);
  }
};

// The residual of y read as a certificate of primal infeasibility: the
// dual slack -A'y - B'yz - F'yfx projected onto the dual cones, and its
// distance from the unprojected one (cone entries and semidefinite blocks),
// with the bound rows' dz. False when a block projection fails.
bool certificatemeasure(run &r, const slackwork &k, double *cert)
{
  intpntcot *st = r.st;
  const intpntco_iter &sc = r.sc;
  double *w = k.w, *Wb = k.Wb, *V = k.V, *Wf = k.Wf, *L = k.L;
  dualslack(r, 0.0, w);
  projectdual(r, w);
  addmultipliers(r, w);
  const double r1 = amax(r.nc, w + r.nl);
  for (int64_t i = 0; i < r.nbar; ++i) Wb[i] = -sc.auxdualsdp[i];
  if (intpntco_sdpproject(st, Wb, Wf, V, L) != 0) return false;
  double r2 = 0.0;
  for (int64_t i = 0; i < r.nbar; ++i) r2 = std::fmax(r2, std::fabs(Wb[i] + sc.auxdualsdp[i]));
  *cert = std::fmax(std::fmax(r1, sc.dz), r2);
  return true;
}

// Projected dual-slack test: the dual slack rebuilt from y and the bound
// and fixed duals, projected onto the dual cones, tested again; when the
// test stops, the projected slack becomes the final point. With certonly
// only a certificate of infeasibility stops it (nothing is written else).
void finalpoint(run &r, double factor, bool certificate, bool certonly)
{
  intpntcot *st = r.st;
  intpntco_iter &sc = r.sc;
  slackwork k(r);
  double *w = k.w, *Wb = k.Wb, *V = k.V, *Wf = k.Wf, *L = k.L;
  auto g = [&](double t) { dualslack(r, t, w); };
  auto gplus = [&]() { addmultipliers(r, w); };
  auto cbar = [&](double t) {
    for (int64_t i = 0; i < r.nbar; ++i) Wb[i] = -sc.auxdualsdp[i];
    if (r.nbar > 0 && st->sdpobj && t != 0.0) {
      const double one = 1.0;
      mosm_multy(st->sdpobj, 1.0, Wb, t, &one);
    }
  };
  double cert = sc.dfeasinf;
  if (certificate && !certificatemeasure(r, k, &cert)) return;
  g(st->tau);
  for (int32_t i = 0; i < r.nl; ++i) w[i] = 0.0;
  projectdual(r, w);
  for (int32_t i = 0; i < r.n; ++i) w[i] -= st->tau * st->objc[i];
  gplus();
  double rd = amax(r.n, w);
  int32_t p = 0, q = 0;
  classifypoint(st, sc, r.nx, r.ny, sc.cx, sc.by, sc.pfeas, rd, sc.dz, sc.pfeasinf, cert, st->tau,
                factor, &p, &q);
  requiresettled(st, r.meas, st->tau, factor, r.settledprev, &p, &q);
  requireunscaled(st, r.meas, st->tau, factor, &p, &q, !r.dualboundsrelaxed);
  requireunscaledray(r, factor, certonly, &p, &q);
  requirerayobjective(st, r.meas, &p, &q);
  requireincone(r, st->xpoint, st->tau, sc.cx, factor, &p, &q);
  if (certonly && q != 5 && q != 6) return;
  if (q == 5 || q == 7) {
    g(0.0);
    projectdual(r, w);
    intpntco_copy(st->spoint, w + r.nl, r.nc);
    cbar(0.0);
    if (intpntco_sdpproject(st, Wb, Wf, V, L) != 0) return;
    intpntco_copy(st->ssdp, Wb, r.nbar);
    st->prosta = p;
    st->solsta = q;
    if (st->sett->loglevel >= 1) sysenv_printf(st->env, "Using -Aty as final s\n");
    return;
  }
  if (p == 0) return;
  cbar(st->tau);
  double *cb = intpntco_slice(st->mathenv, &k.wk, r.nbar);
  intpntco_copy(cb, Wb, r.nbar);
  if (intpntco_sdpproject(st, Wb, Wf, V, L) != 0) return;
  double rb = 0.0;
  for (int64_t i = 0; i < r.nbar; ++i) rb = std::fmax(rb, std::fabs(Wb[i] - cb[i]));
  rd = std::fmax(rd, rb);
  classifypoint(st, sc, r.nx, r.ny, sc.cx, sc.by, sc.pfeas, rd, sc.dz, sc.pfeasinf, cert, st->tau,
                factor, &p, &q);
  requiresettled(st, r.meas, st->tau, factor, r.settledprev, &p, &q);
  requireunscaled(st, r.meas, st->tau, factor, &p, &q, !r.dualboundsrelaxed);
  requireunscaledray(r, factor, certonly, &p, &q);
  requirerayobjective(st, r.meas, &p, &q);
  requireincone(r, st->xpoint, st->tau, sc.cx, factor, &p, &q);
  if (q == 0 || (certonly && q != 6)) return;
  g(st->tau);
  projectdual(r, w);
  intpntco_copy(st->spoint, w + r.nl, r.nc);
  intpntco_copy(st->ssdp, Wb, r.nbar);
  st->prosta = p;
  st->solsta = q;
  if (st->sett->loglevel >= 1) sysenv_printf(st->env, "Using c-Aty as final s\n");
}

// The cone duals of an optimal answer. The iterate's s on a quadratic or
// rotated cone is formed as W lambda from the cone's scaled point; near the
// cone's boundary W grows so ill-conditioned that s drifts from the dual
// equations, and the end test, which measures the dual residual against the
// largest cost, lets the drift pass. The dual slack rebuilt from the
// multipliers, w = tau c - A'y - B'yz - F'yfx, projected onto the dual cone,
// lies in the cone and is no farther from w than s is (the projection is
// the nearest point of the cone), so it replaces s on each cone where it
// meets the equations more closely; the objectives, those of x and the
// multipliers, stay. A problem in its dual form whose presolve left a
// rotated cone over three columns without rows (one cost of -53 among them)
// ended with s up to 4.9e-7 off those columns' equations (over tau): the
// way back solves the task's members of that cone from its rows, which put
// them 3.5e-7 outside the task's cone and the objective 1.2e-6 off. The s of
// an exponential or power cone, formed through its 3x3 scaling, drifts the
// same way and takes the same projection (through the math library's).
void polishconeduals(run &r)
{
  intpntcot *st = r.st;
  if (st->numcone == 0) return;
  intpntco_mulAt(st, 0.0, r.taty, 1.0, st->y);
  slackwork k(r);
  dualslack(r, st->tau, r.taty, k.w);
  double *p = intpntco_slice(st->mathenv, &k.wk, r.n);
  intpntco_copy(p, k.w, r.n);
  for (int32_t c = 0; c < st->numcone; ++c) {
    const int32_t pos = st->conestart[c], len = st->conestart[c + 1] - pos;
    double *s = st->spoint + pos - r.nl;
    const double *w = k.w + pos;
    projectdualcone(r, c, p + pos);
    double kept = 0.0, projected = 0.0;
    for (int32_t i = 0; i < len; ++i) {
      kept = std::fmax(kept, std::fabs(s[i] - w[i]));
      projected = std::fmax(projected, std::fabs(p[pos + i] - w[i]));
    }
    if (projected < kept) intpntco_copy(s, p + pos, len);
  }
}

// On the infeasible side of the embedding (tau below kappa) the iterate
// tends to a certificate: y with by > 0 for primal infeasibility, x with
// cx < 0 for dual infeasibility. Its residual relative to its objective
// falls until it meets the rounding of the products (A'y with a large y);
// past that floor the iteration only shrinks the whole point, tau and kappa
// with it, towards 0, where the certificate is lost and the scaled
// residuals pass the optimality test on a point that means nothing
// (chainsing_1000_2 with an objective cut ended so, its ray 3e-11 off at
// iteration 11 and the point 1e-12 of its size at iteration 35). So once a
// certificate's ratio is within the room the end test grants a stalled run
// (tolnearrel times tolinfeas) and the last iteration has not halved the
// best ratio met before, the certificate has settled: the end test of a
// stalled run judges it as it stands, for a certificate only, and when it
// passes the run ends there. The primal infeasibility is measured through
// the projected dual slack, as that test does. The gap by - cx of the
// embedding (kappa plus the gap residual) must carry at least half of the
// certificate's objective (by for y, -cx for x): on a ray the other side
// of the point shrinks with tau, while on a feasible problem whose solution
// is of a large size tau stays far below kappa and x and y approach an
// optimal pair, cx tracking by. With bounds and right-hand sides of order
// 1e6 (an LP solved in its dual form) y's ratio met the room there (1.3e-10
// at by = 167, cx = 166.95), and the run ended at its twelfth iterate with
// a ray that the task's rows missed by 9e6. A ray x also passes when its
// residual A x is not the share of the right-hand side that tau carries,
// |A x - b tau| at least half |A x|: a scaled feasible point has A x near
// b tau. On the infeasible side y may tend to a dual ray of its own whose
// b'y < 0 takes the gap's share: a planted unbounded problem with bounded
// columns and a zero-cone ACC, solved in its primal form without presolve,
// shrank with by near 0.73 cx (the gap a quarter of -cx) while its ray's
// ratio stalled at 3e-11, until the whole point was 1e-8 of its size and
// the run ended unknown. A ray y passes likewise when x leaves one of its
// quadratic or rotated cones by at least half |A x|: such an x is no
// scaled feasible point that cx could track by with. The dual form of a
// planted unbounded problem with rotated cones met 3.5e-13 of b'y by the
// projected measure at its ninth iterate, where c'x was 0.58 b'y (the gap
// 0.42 of it) from an x whose rows missed by 4.7e-21 but one of whose
// cones missed by 4.8e-17, 4e-3 of tau; then the whole point collapsed
// (mu below zero) and the run ended unknown. Rows missed by x do not show
// as much: an LP with bounds near 1e11 and an objective cut (below), whose
// x missed its rows by more than half |A x|, settled on a y that the front
// end refused.
//
// A y already measured at an iteration before whose projected measure
// meets the plain tolerance (ratio at most tolinfeas) is judged at once,
// halving or not: the loop's own test measures y by the iterate's slack,
// which at such a point is no better than the rounding of A'y, while the
// projected slack shows y a ray. A planted unbounded problem with rotated
// cones and ACCs, in its dual form, met 3.5e-13 so at iteration 11 against
// an own measure 1.2e-9 of b'y; the next iterate shrank b'y from 1.3e-3 to
// 7.7e-8 with the rounding of A'y unchanged, 2e-5 of it on the problem as
// handed in, and the run shrank on into a stall that ended unknown. The y
// of the first iterate with b'y > 0 on that side is not judged so: an LP
// with bounds near 1e11 and an objective cut met 3.8e-13 at the iterate
// where b'y turned positive (2.4e-3 beside c'x = -1.1e-2), a y that the
// front end, charging its residuals at those bounds, refused.
bool certificatesettled(run &r)
{
  intpntcot *st = r.st;
  const intpntco_iter &sc = r.sc;
  const double ei = st->sett->tolinfeas, room = st->sett->tolnearrel * ei;
  if (!(ei > 0.0) || !(st->tau < st->kappa)) return false;
  const double gap = sc.by - sc.cx;
  bool settled = false;
  double xmiss = 0.0;
  for (int32_t k = 0; k < r.nqr; ++k) xmiss = std::fmax(xmiss, conemiss(r, st->xpoint, k));
  if (sc.by > 0.0 && (gap >= 0.5 * sc.by || sc.pfeasinf <= 2.0 * xmiss)) {
    double cert = 0.0;
    if (certificatemeasure(r, slackwork(r), &cert)) {
      const double q = cert / sc.by;
      settled = (q <= ei && std::isfinite(r.certbest)) || (q <= room && q > 0.5 * r.certbest);
      r.certbest = std::fmin(r.certbest, q);
    }
  }
  if (sc.cx < 0.0 && (gap >= -0.5 * sc.cx || sc.pfeasinf <= 2.0 * sc.pfeas)) {
    const double q = sc.pfeasinf / -sc.cx;
    settled = settled || (q <= room && q > 0.5 * r.raybest);
    r.raybest = std::fmin(r.raybest, q);
  }
  return settled;
}

// The most conjugate-gradient steps of the free-member correction.
constexpr int32_t kFreeCorrectionSteps = 50;

// Corrects a certificate y of primal infeasibility on the members F of
// the free-variable cones: y - A_F z with A_F'A_F z = A_F'y, by conjugate
// gradients, so that A_F'y vanishes to rounding. Near the certificate the
// weights of such a cone spread beyond what the factorization resolves
// (its root grows without bound while its dual slack goes to 0), and the
// members' residual stops falling with the rest: a planted unbounded
// problem with dual power cones, solved in its dual form without presolve,
// stalled with A_F'y at 1.4e-11 beside b'y of 7.8e-3, the ratio 1.15e-9
// against the relaxed test's 1e-9, while the other cones' slacks lay well
// inside their cones. The correction moves y by about that residual and
// b'y by its rounding; the caller judges the corrected point by the usual
// tests. True when y changed.
bool correctfreemembers(run &r)
{
  intpntcot *st = r.st;
  const spmatt *A = st->amat;
  if (!A || r.m == 0 || !(st->tau < st->kappa) || !(r.sc.by > 0.0)) return false;
  // Visits the members of the free-variable cones in order: visit(i, column).
  auto members = [&](auto &&visit) {
    int32_t i = 0;
    for (int32_t k = 0; k < st->numquad; ++k)
      if (freecone(r, k))
        for (int32_t j = st->conestart[k] + 1; j < st->conestart[k + 1]; ++j) visit(i++, j);
    return i;
  };
  const int32_t nf = members([](int32_t, int32_t) {});
  if (nf == 0) return false;
  intpntco_work w = r.scratch;
  mathenvt *env = st->mathenv;
  double *res = intpntco_slice(env, &w, nf), *dir = intpntco_slice(env, &w, nf);
  double *q = intpntco_slice(env, &w, nf), *z = intpntco_slice(env, &w, nf);
  double *u = intpntco_slice(env, &w, r.m);
  // v = A_F'y and out = A_F t.
  auto colsdot = [&](const double *y, double *v) {
    members([&](int32_t i, int32_t j) {
      double sum = 0.0;
      for (int64_t p = A->begin[j]; p < A->end[j]; ++p) sum += A->value[p] * y[A->index[p]];
      v[i] = sum;
    });
  };
  auto colscomb = [&](const double *t, double *out) {
    intpntco_zero(out, r.m);
    members([&](int32_t i, int32_t j) {
      for (int64_t p = A->begin[j]; p < A->end[j]; ++p) out[A->index[p]] += A->value[p] * t[i];
    });
  };
  colsdot(st->y, res);
  const double before = amax(nf, res);
  if (!(before > 0.0)) return false;
  intpntco_copy(dir, res, nf);
  intpntco_zero(z, nf);
  double rr = dotp(nf, res, res);
  const double stop = 1e-30 * rr;
  for (int32_t step = 0; step < std::min(nf, kFreeCorrectionSteps) && rr > stop; ++step) {
    colscomb(dir, u);
    colsdot(u, q);
    const double pq = dotp(nf, dir, q);
    if (!(pq > 0.0)) break;
    const double a = rr / pq;
    for (int32_t i = 0; i < nf; ++i) {
      z[i] += a * dir[i];
      res[i] -= a * q[i];
    }
    const double next = dotp(nf, res, res);
    for (int32_t i = 0; i < nf; ++i) dir[i] = res[i] + next / rr * dir[i];
    rr = next;
  }
  colscomb(z, u);
  double *y = r.tp.y;
  for (int32_t i = 0; i < r.m; ++i) y[i] = st->y[i] - u[i];
  colsdot(y, res);
  if (!(amax(nf, res) < 0.5 * before)) return false;
  for (int32_t i = 0; i < r.m; ++i) std::swap(st->y[i], y[i]);
  return true;
}

// The most conjugate-gradient steps of the ray correction.
constexpr int32_t kRayCorrectionSteps = 50;

// Corrects a certificate x of dual infeasibility towards its rows: the ray
// needs A x = 0 and x_z + B x = 0 on the bound rows, and near the end of a
// badly scaled run their residual stops at the rounding of the
// factorization while c'x holds. Each entry of x and x_z moves by a share
// of its own size, x + D e with D = diag(|x|, |x_z|) and e the least
// squares solution of [A; B, I] D e = -[A x; x_z + B x] (conjugate
// gradients on the normal equations, at most kRayCorrectionSteps steps):
// the entries that carry the ray carry the correction, those near 0 (a
// bound held, a cone's boundary) keep their side. Fixed entries, the
// exponential and power cones and the semidefinite blocks stay as they
// are. A planted unbounded problem with rotated cones and row factors up
// to 2^6, solved in its primal form without presolve, stalled with A x at
// 1.5e-9 beside c'x of -0.024, a ratio of 6e-8 against the relaxed test's
// 1e-9. The old x and x_z are left in r.tp.x and r.tp.xz; false (and the
// point unchanged) when the correction does not halve the residual or
// moves an entry out of its cone or a bound slack below 0.
bool correctray(run &r)
{
  intpntcot *st = r.st;
  const int32_t n = r.n, m = r.m, nb = r.nb;
  const int64_t nv = static_cast<int64_t>(n) + nb, nr = static_cast<int64_t>(m) + nb;
  if (!st->amat || m == 0 || r.nbar > 0 || !(st->tau < st->kappa) || !(r.sc.cx < 0.0)) return false;
  intpntco_work w = r.scratch;
  mathenvt *env = st->mathenv;
  double *d = intpntco_slice(env, &w, nv), *e = intpntco_slice(env, &w, nv);
  double *dir = intpntco_slice(env, &w, nv), *g = intpntco_slice(env, &w, nv);
  double *res = intpntco_slice(env, &w, nr), *q = intpntco_slice(env, &w, nr);
  double *t = intpntco_slice(env, &w, n);
  double *x = st->xpoint, *xz = st->bndslack;
  for (int32_t j = 0; j < n; ++j) d[j] = std::fabs(x[j]);
  for (int32_t i = 0; i < nb; ++i) d[n + i] = std::fabs(xz[i]);
  for (int32_t i = 0; i < r.nfx; ++i) d[st->fixidx[i]] = 0.0;
  for (int32_t k = r.nqr; k < st->numcone; ++k)
    for (int32_t j = st->conestart[k]; j < st->conestart[k + 1]; ++j) d[j] = 0.0;
  // out = [A; B, I] D v and out = D [A; B, I]' u.
  auto apply = [&](const double *v, double *out) {
    for (int32_t j = 0; j < n; ++j) t[j] = d[j] * v[j];
    intpntco_mulA(st, 0.0, out, 1.0, t);
    for (int32_t i = 0; i < nb; ++i) out[m + i] = d[n + i] * v[n + i];
    if (nb > 0) intpntco_bndmap(st, 1.0, t, out + m, 0);
  };
  auto applyt = [&](const double *u, double *out) {
    intpntco_mulAt(st, 0.0, t, 1.0, u);
    if (nb > 0) intpntco_bndmap(st, 1.0, u + m, t, 1);
    for (int32_t j = 0; j < n; ++j) out[j] = d[j] * t[j];
    for (int32_t i = 0; i < nb; ++i) out[n + i] = d[n + i] * u[m + i];
  };
  // res = -[A x; x_z + B x], the residual of e = 0.
  intpntco_mulA(st, 0.0, res, 1.0, x);
  for (int32_t i = 0; i < nb; ++i) res[m + i] = xz[i];
  if (nb > 0) intpntco_bndmap(st, 1.0, x, res + m, 0);
  const double before = amax(nr, res);
  if (!(before > 0.0)) return false;
  for (int64_t i = 0; i < nr; ++i) res[i] = -res[i];
  applyt(res, g);
  intpntco_copy(dir, g, nv);
  intpntco_zero(e, nv);
  double gg = dotp(nv, g, g);
  const double stop = 1e-30 * gg;
  for (int32_t step = 0; step < kRayCorrectionSteps && gg > stop; ++step) {
    apply(dir, q);
    const double qq = dotp(nr, q, q);
    if (!(qq > 0.0)) break;
    const double a = gg / qq;
    for (int64_t i = 0; i < nv; ++i) e[i] += a * dir[i];
    for (int64_t i = 0; i < nr; ++i) res[i] -= a * q[i];
    applyt(res, g);
    const double next = dotp(nv, g, g);
    for (int64_t i = 0; i < nv; ++i) dir[i] = g[i] + next / gg * dir[i];
    gg = next;
  }
  double *ox = r.tp.x, *oxz = r.tp.xz;
  intpntco_copy(ox, x, n);
  intpntco_copy(oxz, xz, nb);
  for (int32_t j = 0; j < n; ++j) x[j] += d[j] * e[j];
  for (int32_t i = 0; i < nb; ++i) xz[i] += d[n + i] * e[n + i];
  // The residual measured afresh, not the recurrence's.
  intpntco_mulA(st, 0.0, res, 1.0, x);
  for (int32_t i = 0; i < nb; ++i) res[m + i] = xz[i];
  if (nb > 0) intpntco_bndmap(st, 1.0, x, res + m, 0);
  bool kept = amax(nr, res) < 0.5 * before;
  for (int32_t i = 0; i < nb && kept; ++i) kept = xz[i] >= 0.0 || xz[i] >= oxz[i];
  for (int32_t k = 0; k < r.nqr && kept; ++k)
    kept = conemiss(r, x, k) <= std::fmax(conemiss(r, ox, k), 0.0);
  if (!kept) {
    intpntco_copy(x, ox, n);
    intpntco_copy(xz, oxz, nb);
  }
  return kept;
}

// Timed (timer 17, shared with the termination test) when timing is on.
void intpntco_finalpoint(run &r, double factor, bool certificate, bool certonly = false)
{
  systimert t;
  intpntco_timerbegin(r.st, &t);
  finalpoint(r, factor, certificate, certonly);
  intpntco_timerend(r.st, 17, &t);
}

// Projection onto the second-order cone (head first).
void projsoc(double *u, int32_t len) {
  double rr = 0.0;
  for (int32_t i = 1; i < len; ++i) rr += u[i] * u[i];
  rr = std::sqrt(rr);
  if (rr < 1e-16) {
    u[0] = std::fmax(u[0], 0.0);
    for (int32_t i = 1; i < len; ++i) u[i] = 0.0;
  } else if (!(rr <= u[0])) {
    const double f = std::fmax((u[0] + rr) / (2.0 * rr), 0.0);
    u[0] = f * rr;
    for (int32_t i = 1; i < len; ++i) u[i] *= f;
  }
}

// Extra centrality correctors: corrections of the complementarity products at
// the full step into the band [mu_t/10, 10 mu_t], solved in correction-only
// mode and added with the current step length; kept while the step grows.
void intpntco_multcorr(run &r) {
  intpntcot *st = r.st;
  intpntco_iter &sc = r.sc;
  const double mut = r.gamma * sc.mu, lo = mut / 10.0, hi = 10.0 * mut;
  double alpha = std::isnan(r.alphap) ? r.alphad : std::fmin(r.alphap, r.alphad);
  intpntco_work w = r.scratch;
  int32_t longest = 1;
  for (int32_t k = 0; k < r.nqr; ++k)
    longest = std::max(longest, st->conestart[k + 1] - st->conestart[k]);
  double *gv = intpntco_slice(st->mathenv, &w, longest);
  double **C = r.cdir[0], **N = r.cdir[1];
  int32_t count = 0;
  auto clip = [&](double v) { return std::fmax(lo - v, 0.0) - std::fmax(v - hi, 0.0); };
  while (count < r.numcorr) {
    if (st->status) return;
    if (st->info)
      optinfo_putint(st->info, OPTINFO_INT_CORRTRIED,
                     optinfo_getint(st->info, OPTINFO_INT_CORRTRIED) + 1);
    double sum = 0.0;
    // Corrections in the primal buffers of the correcting direction.
    intpntco_zero(C[0], r.n);
    for (int32_t j = 0; j < r.nb; ++j) {
      const double v = (sc.lambdab[j] + r.dxz[j]) * (sc.lambdab[j] + r.dsz[j]);
      C[1][j] = clip(v);
      sum += C[1][j];
    }
    const double vt = (sc.taulambda + r.dtau) * (sc.taulambda + r.dkappa);
    double ttau = clip(vt);
    sum += ttau;
    for (int32_t k = 0; k < r.nqr; ++k) {
      const int32_t pos = st->conestart[k], len = st->conestart[k + 1] - pos;
      const int32_t p = pos - r.nl;
      const double *l = sc.lambda + p;
      double g0 = 0.0;
      for (int32_t i = 0; i < len; ++i) g0 += (l[i] + r.dx[pos + i]) * (l[i] + r.ds[p + i]);
      const double p0 = l[0] + r.dx[pos], q0 = l[0] + r.ds[p];
      gv[0] = g0;
      for (int32_t i = 1; i < len; ++i) gv[i] = p0 * (l[i] + r.ds[p + i]) + q0 * (l[i] + r.dx[pos + i]);
      double *t = C[0] + pos;
      // z = (hi - lo) e - P(g - lo e); target = hi e - P(z).
      for (int32_t i = 0; i < len; ++i) t[i] = gv[i];
      t[0] -= lo;
      projsoc(t, len);
      for (int32_t i = 0; i < len; ++i) t[i] = -t[i];
      t[0] += hi - lo;
      projsoc(t, len);
      for (int32_t i = 0; i < len; ++i) t[i] = -t[i] - gv[i];
      t[0] += hi;
      sum += t[0];
    }
    if (r.nsdp > 0) {
      for (int32_t j = 0; j < r.nsdp && st->runstatus == 0; ++j) {
        const int64_t o = st->sdppackofs[j];
        const int32_t d = st->sdpdim[j];
        // The two trial matrices at the full step, in the correction area.
        double *P = C[8] + o, *Q = N[8] + o;
        int64_t q = 0;
        for (int32_t c = 0; c < d; ++c)
          for (int32_t rr = c; rr < d; ++rr, ++q) {
            const double lam = rr == c ? sc.lambdasdp[st->sdpvecofs[j] + c] : 0.0;
            P[q] = lam + r.dX[o + q];
            Q[q] = lam + r.dS[o + q];
          }
        const int32_t res = intpntco_sdpjordan(st, P, Q, P, d, w);
        if (res) st->runstatus = res;
      }
      if (st->runstatus) return;
      const int32_t e = intpntco_sdpeigmap(st, C[8], lo, hi, w);
      if (e) {
        st->runstatus = e == 1 ? 1 : 12;
        return;
      }
      for (int32_t j = 0; j < r.nsdp; ++j) {
        const int32_t d = st->sdpdim[j];
        int64_t q = st->sdppackofs[j];
        for (int32_t c = 0; c < d; ++c) {
          sum += C[8][q];
          q += d - c;
        }
      }
    }
    const double mm = sum / sc.nu;
    for (int32_t j = 0; j < r.nb; ++j) C[1][j] = mm - C[1][j];
    ttau = mm - ttau;
    for (int32_t k = 0; k < r.nqr; ++k) {
      const int32_t pos = st->conestart[k], len = st->conestart[k + 1] - pos;
      C[0][pos] = mm - C[0][pos];
      for (int32_t i = 1; i < len; ++i) C[0][pos + i] = -C[0][pos + i];
    }
    for (int32_t j = 0; j < r.nsdp; ++j) {
      const int32_t d = st->sdpdim[j];
      const int64_t o = st->sdppackofs[j];
      int64_t q = 0;
      for (int32_t c = 0; c < d; ++c)
        for (int32_t rr = c; rr < d; ++rr, ++q) C[8][o + q] = -C[8][o + q] + (rr == c ? mm : 0.0);
    }
    double ctau = ttau, ckappa = 0.0;
    intpntco_computesearch(st, &sc, r.gamma, C[0], C[8], C[2], C[3], C[9], C[1], C[5], C[6], C[7],
                           C[4], &ctau, &ckappa, r.retry, r.centering, 1, 1, w);
    // Candidate: current + alpha * correcting.
    double *cur[10] = {r.dx, r.dxz, r.ds, r.dsd, r.dsz, r.dy, r.dyz, r.dyfx, r.dX, r.dS};
    const int64_t len[10] = {r.n, r.nb, r.nc, r.nc, r.nb, r.m, r.nb, r.nfx, r.nbar, r.nbar};
    for (int32_t q = 0; q < 10; ++q)
      for (int64_t i = 0; i < len[q]; ++i) N[q][i] = cur[q][i] + alpha * C[q][i];
    double ntau = r.dtau + alpha * ctau, nkappa = r.dkappa + alpha * ckappa;
    intpntco_dirproducts(st, &sc, N[0], N[8], N[1], N[2], N[9], N[4], ntau, nkappa);
    if (st->status) return;
    double ap = 0.0, ad = 0.0;
    intpntco_maxstep(st, &sc, N[0], N[8], N[1], N[2], N[3], N[9], N[4], &ntau, &nkappa, &ap, &ad,
                     w);
    const double anew = std::isnan(ap) ? ad : std::fmin(ap, ad);
    if (!(anew > alpha)) {
      intpntco_dirproducts(st, &sc, r.dx, r.dX, r.dxz, r.ds, r.dS, r.dsz, r.dtau, r.dkappa);
      return;
    }
    const double decr = 1.0 - anew * (1.0 - r.gamma);
    const double impr = 1.0 - decr / (1.0 - alpha * (1.0 - r.gamma));
    if (st->info)
      optinfo_putint(st->info, OPTINFO_INT_CORRTAKEN,
                     optinfo_getint(st->info, OPTINFO_INT_CORRTAKEN) + 1);
    ++count;
    if (st->sett->loglevel >= 4)
      sysenv_printf(st->env, "multcorr step %d: alpha=%1.3e,  impr=%1.3f,  residual decr=%1.3e\n",
                    count, anew, impr, decr);
    for (int32_t q = 0; q < 10; ++q)
      intpntco_copy(cur[q], N[q], len[q]);
    r.dtau = ntau;
    r.dkappa = nkappa;
    r.alphap = ap;
    r.alphad = ad;
    if (impr < 0.001) return;
    alpha = anew;
  }
}

// Kind codes of the affine direction: per bound row 2 when its primal step
// is not larger than its dual step, else 3; per quadratic or rotated cone 7
// (the full primal step stays well inside), 8 (the dual one does), 9 (both
// stay near the cone) or 10. A cone whose scaled point is not strictly
// inside ends the run as a numerical failure (1 is returned).
int32_t kindcodes(run &r) {
  intpntcot *st = r.st;
  const intpntco_iter &sc = r.sc;
  if (st->bndkind)
    for (int32_t i = 0; i < r.nb; ++i)
      st->bndkind[i] = std::fabs(r.dxz[i]) <= std::fabs(r.dsz[i]) ? 2 : 3;
  if (st->conekind)
    for (int32_t k = 0; k < st->numcone; ++k) st->conekind[k] = 0;
  for (int32_t k = 0; k < r.nqr; ++k) {
    const int32_t pos = st->conestart[k], len = st->conestart[k + 1] - pos, p = pos - r.nl;
    const double *l = sc.lambda + p;
    double rr = 0.0, pr = 0.0, dr = 0.0;
    for (int32_t i = 1; i < len; ++i) {
      rr += l[i] * l[i];
      pr += (l[i] + r.dx[pos + i]) * (l[i] + r.dx[pos + i]);
      dr += (l[i] + r.ds[p + i]) * (l[i] + r.ds[p + i]);
    }
    rr = std::sqrt(rr);
    pr = std::sqrt(pr);
    dr = std::sqrt(dr);
    const double lmin = l[0] - rr;
    if (!(lmin > 0.0)) {
      if (st->sett->loglevel >= 1)
        sysenv_printf(st->env, "k: %d lambdamin: %e x[0]: %e ||x[1]||: %e\n", k, lmin, l[0], rr);
      st->runstatus = INTPNTCO_NUMERICAL;
      return 1;
    }
    const double P0 = l[0] + r.dx[pos], D0 = l[0] + r.ds[p];
    int32_t code = 10;
    if (P0 - pr >= 0.1 * lmin)
      code = 7;
    else if (D0 - dr >= 0.1 * lmin)
      code = 8;
    else if (P0 + pr >= 0.1 * (l[0] + rr) && D0 + dr >= 0.1 * (l[0] + rr))
      code = 9;
    if (st->conekind) st->conekind[k] = code;
  }
  return 0;
}

// The residual block of an iterate (log level 3 and above).
void printresiduals(const run &r)
{
  const intpntcot *st = r.st;
  const intpntco_iter &sc = r.sc;
  sysenvt *env = st->env;
  const double cx = sc.cx / st->tau, by = sc.by / st->tau;
  const double relgap = std::fabs(cx - by) / (std::fmin(std::fabs(cx), std::fabs(by)) + 1.0);
  sysenv_printf(env, "%-12s: %-12.4e  %-12s: %-12.4e", "pfeas", sc.pfeas, "dfeas", sc.dfeas);
  sysenv_printf(env, "  %-12s: %-12.4e", "dfeassc", sc.dfeassc);
  sysenv_printf(env, "  %-12s: %-12.4e\n", "gfeas", sc.gfeas);
  sysenv_printf(env, "%-12s: %-12.4e  %-12s: %-12.4e\n", "pfeasinf", sc.pfeasinf, "dfeasinf",
                sc.dfeasinf);
  sysenv_printf(env, "%-12s: %-12.4e  %-12s: %-12.4e", "cx", sc.cx, "by", sc.by);
  sysenv_printf(env, "  %-12s: %-12.4e\n", "relgap", relgap);
  sysenv_printf(env, "%-12s: %-12.4e", "cgap", sc.cgap);
  sysenv_printf(env, "  %-12s: %-12.4e  %-12s: %-12.4e\n", "mu", sc.mu, "cmes", sc.cmes);
}

// The iteration row of the affine direction (log level 4 and above): the
// step lengths, the row's status value and the objective changes, "c'dx"
// over all n entries of dx (rotated heads transformed) plus the semidefinite
// objective, "b'dy" = bᵀdy + bzᵀdyz + bfxᵀdyfx, and "dxds", the direction
// product.
void printiterationrow(const run &r)
{
  intpntcot *st = r.st;
  const intpntco_iter &sc = r.sc;
  sysenvt *env = st->env;
  sysenv_printf(env, "%-12s: %-12.4e  %-12s: %-12.4e  %-12s: %-12.4e\n", "paalpha", r.alphap,
                "daalpha", r.alphad, "aalpha", r.aalpha);
  sysenv_printf(env, "%-12s: %-12.4e  ", "status", sc.rowstatus);
  double cdx = 0.0, bdy = 0.0;
  for (int32_t j = 0; j < r.n; ++j) cdx += st->objc[j] * r.dx[j];
  if (r.nbar > 0 && st->sdpobj) mosm_mulx(st->sdpobj, 1.0, &cdx, 1.0, r.dX);
  for (int32_t i = 0; i < r.m; ++i) bdy += st->rhsb[i] * r.dy[i];
  for (int32_t i = 0; i < r.nb; ++i) bdy += st->bndval[i] * r.dyz[i];
  for (int32_t i = 0; i < r.nfx; ++i) bdy += st->fixval[i] * r.dyfx[i];
  sysenv_printf(env, "%-12s: %-12.4e  %-12s: %-12.4e  %-12s: %-12.4e\n", "c'dx", cdx, "b'dy", bdy,
                "dxds", sc.comp2);
}

// The affine direction of a pass with the factorization of the pass: the
// pure Newton direction of the homogeneous model (the tau column solved
// anew), its direction products, the largest primal and dual steps and
// aalpha, the kind codes of the bound rows and cones, the row status sigma
// and the neighbourhood width beta, and the iteration row. false when the
// solve or the step lengths failed (status word set; the step lengths of a
// failed eigenvalue computation are not used) or a cone's scaled point left
// its cone (run status set): the pass ends.
bool intpntco_affinestep(run &r)
{
  intpntcot *st = r.st;
  intpntco_iter &sc = r.sc;
  intpntco_affinesearch(st, &sc, r.dx, r.dX, r.ds, r.dsd, r.dS, r.dxz, r.dy, r.dyz, r.dyfx, r.dsz,
                        &r.dtau, &r.dkappa, r.retry, r.scratch);
  if (st->status) return false;
  intpntco_dirproducts(st, &sc, r.dx, r.dX, r.dxz, r.ds, r.dS, r.dsz, r.dtau, r.dkappa);
  if (kindcodes(r)) return false;
  intpntco_maxstep(st, &sc, r.dx, r.dX, r.dxz, r.ds, r.dsd, r.dS, r.dsz, &r.dtau, &r.dkappa,
                   &r.alphap, &r.alphad, r.scratch);
  if (st->status) return false;
  r.aalpha = std::isnan(r.alphap) ? r.alphad : std::fmin(r.alphap, r.alphad);
  sc.rowstatus = (r.dtau - r.dkappa) / sc.taulambda;
  r.beta = std::fmax(st->sett->tolpath, 1e-6);
  if (st->sett->loglevel >= 4) printiterationrow(r);
  return true;
}

// The direction of one pass: affine, then the corrector with gamma.
void direction(run &r)
{
  intpntcot *st = r.st;
  intpntco_iter &sc = r.sc;
  if (!intpntco_affinestep(r)) return;
  if (r.aalpha > 0.9999) {
    intpntco_fullstep(r, r.aalpha);
    if (st->solsta != 0) return;
  }
  const double g = intpntco_centering(r.aalpha, r.centering);
  r.gamma = g;
  // Correction terms over the primal parts.
  if (r.corrector) {
    for (int32_t i = 0; i < r.nb; ++i) r.dxz[i] *= r.dsz[i];
    for (int32_t k = 0; k < r.nqr; ++k) {
      const int32_t pos = st->conestart[k];
      intpntco_qjordan(r.dx + pos, r.ds + (pos - r.nl), st->conestart[k + 1] - pos);
    }
    for (int32_t j = 0; j < r.nsdp && st->runstatus == 0; ++j) {
      const int64_t o = st->sdppackofs[j];
      const int32_t res =
          intpntco_sdpjordan(st, r.dX + o, r.dS + o, r.dX + o, st->sdpdim[j], r.scratch);
      if (res) st->runstatus = res;
    }
    r.dtau *= r.dkappa;
    // The third-order term of the exponential and power cones.
    for (int32_t c = 0; c < st->numexp + st->numpow; ++c) {
      const int32_t k = r.nqr + c, pos = st->conestart[k], p = pos - r.nl;
      const bool power = c >= st->numexp;
      intpntco_expowcorrector(power, power ? st->powalpha[k] : 0.0, st->xpoint + pos,
                              st->spoint + p, sc.expowfac + 9 * c, sc.expowinv + 9 * c,
                              r.dx + pos, r.ds + p);
    }
  }
  if (st->runstatus) return;
  if (st->sett->loglevel >= 4)
    sysenv_printf(st->env, "%-12s: %-12d  %-12s: %-12.4e  %-12s: %-12.4e\n", "Correc.",
                  r.corrector, "eta", 1.0 - g, "gamma", g);
  intpntco_computesearch(st, &sc, g, r.dx, r.dX, r.ds, r.dsd, r.dS, r.dxz, r.dy, r.dyz, r.dyfx,
                         r.dsz, &r.dtau, &r.dkappa, r.retry, r.centering, r.corrector, 0,
                         r.scratch);
  if (st->status) return;
  intpntco_dirproducts(st, &sc, r.dx, r.dX, r.dxz, r.ds, r.dS, r.dsz, r.dtau, r.dkappa);
  if (st->status) return;
  intpntco_maxstep(st, &sc, r.dx, r.dX, r.dxz, r.ds, r.dsd, r.dS, r.dsz, &r.dtau, &r.dkappa,
                   &r.alphap, &r.alphad, r.scratch);
  if (r.numcorr >= 1 && !r.retry && st->status == 0) intpntco_multcorr(r);
}

// Neighbourhood line search: the largest step up to the boundary step at
// which every family stays in the wide neighbourhood; 0 when none.
double linesearch(run &r) {
  intpntcot *st = r.st;
  const intpntco_iter &sc = r.sc;
  const double amaxstep = std::isnan(r.alphap) ? r.alphad : std::fmin(r.alphap, r.alphad);
  const double amin = st->sett->tolstepsize;
  if (!(amaxstep > amin)) return 0.0;
  const int32_t n3 = st->numexp + st->numpow;
  const int32_t N = r.nb + 1 + r.nqr + n3 + r.nsdp;
  auto test = [&](int32_t e, double a) {
    const double t = r.beta * sc.cgap * (1.0 - a * (1.0 - r.gamma)) / sc.nu;
    if (e < r.nb) return (sc.lambdab[e] + a * r.dxz[e]) * (sc.lambdab[e] + a * r.dsz[e]) >= t;
    e -= r.nb;
    if (e == 0) return (sc.taulambda + a * r.dtau) * (sc.taulambda + a * r.dkappa) >= t;
    e -= 1;
    if (e < r.nqr) {
      const int32_t k = e, len = st->conestart[k + 1] - st->conestart[k];
      const double *l = sc.lambda + (st->conestart[k] - r.nl);
      double nn = 0.0, rest = 0.0;
      for (int32_t i = 0; i < len; ++i) {
        nn += l[i] * l[i];
        if (i) rest += l[i] * l[i];
      }
      const double det = l[0] * l[0] - rest;
      const double p = det + a * (sc.conepx[k] + a * sc.conexx[k]);
      const double pd = det + a * (sc.coneds[k] + a * sc.coness[k]);
      const double q = nn + a * (sc.conelin[k] + a * sc.conequad[k]);
      // det(x^) det(s^) / x^'s^ is the centrality of the trial scaled point.
      return p >= 0.0 && pd >= 0.0 && q > 0.0 && t * q <= p * pd;
    }
    e -= r.nqr;
    if (e < n3) {
      const int32_t k = r.nqr + e, pos = st->conestart[k], p = pos - r.nl;
      const double *D = sc.mat3dir + 9 * e, *d = r.dx + pos;
      double xa[3], sa[3];
      for (int32_t i = 0; i < 3; ++i) {
        xa[i] = st->xpoint[pos + i] + a * (D[i] * d[0] + D[3 + i] * d[1] + D[6 + i] * d[2]);
        sa[i] = st->spoint[p + i] + a * r.dsd[p + i];
      }
      const bool power = e >= st->numexp;
      const double al = power ? st->powalpha[k] : 0.0;
      if (power ? !(xa[0] > 0.0 && xa[1] > 0.0 && sa[0] > 0.0 && sa[1] > 0.0)
                : !(xa[1] > 0.0 && xa[0] > 0.0 && sa[2] < 0.0 && sa[0] > 0.0))
        return false;
      int32_t failed = 0;
      const double cc = power ? 1.0 + 2.0 * std::fmax(al, 1.0 - al) : 3.0;
      const double m = intpntco_expowmeasure(power, al, xa, sa, &failed) / cc;
      const double mu = sc.cgap / sc.nu;
      return !failed && m > 0.0 && r.beta * mu * (1.0 - a * (1.0 - r.gamma)) * m <= 1.0;
    }
    e -= n3;
    double l2 = 0.0;
    for (int32_t i = 0; i < st->sdpdim[e]; ++i) {
      const double v = sc.lambdasdp[st->sdpvecofs[e] + i];
      l2 += v * v;
    }
    return l2 + a * (sc.sdplin[e] + a * sc.sdpquad[e]) >= t;
  };
  double lo = 0.0, hi = amaxstep, a = std::fmax(0.95 * amaxstep, 2.0 * amaxstep - 1.0);
  int32_t count = 0, cursor = 0;
  while (amin < hi) {
    if (lo > amin && ((hi <= 2.0 * lo && 1.0 - lo <= 2.0 * (1.0 - hi)) || hi - lo <= 1e-4)) break;
    if (test(cursor, a)) {
      ++count;
      cursor = (cursor + 1) % N;
      if (count >= N) {
        lo = a;
        count = 0;
        a = (lo + hi) / 2.0;
      }
    } else {
      hi = a;
      a = (lo + a) / 2.0;
      count = 0;
      if (amin >= hi) break;
    }
  }
  return lo > amin ? lo : 0.0;
}

enum trialresult { ACCEPTED, CENTRALITY, GAPINCREASE, EMPTYCONE, RESIDUAL, NOSTEP, BOUNDARY,
                   OUTOFSPACE = 8, SDPFAILED = 9, SCALINGFAILED = 10 };

// Builds the trial point at step a with its scaling and tests it.
trialresult trial(run &r, double a) {
  intpntcot *st = r.st;
  intpntco_iter &sc = r.sc, &ts = r.tsc;
  point &tp = r.tp;
  const point cur = iterate(r);
  // Pairs: the primal moves from its stored value (x+ = x + a dx^/v, which
  // is x^/v), the dual is v s^, and the new scale and scaled value follow
  // from the two.
  for (int32_t i = 0; i < r.nb; ++i) {
    const double xh = sc.lambdab[i] + a * r.dxz[i], sh = sc.lambdab[i] + a * r.dsz[i];
    if (!(xh > 0.0) || !(sh > 0.0)) return BOUNDARY;
    const double v = sc.bndscale[i];
    const double xz = cur.xz[i] + a * r.dxz[i] / v, sz = sh * v;
    if (!(xz > 0.0)) return BOUNDARY;
    ts.lambdab[i] = std::sqrt(xz * sz);
    ts.bndscale[i] = std::sqrt(sz / xz);
    tp.xz[i] = xz;
    tp.sz[i] = sz;
  }
  {
    const double xh = sc.taulambda + a * r.dtau, sh = sc.taulambda + a * r.dkappa;
    if (!(xh > 0.0) || !(sh > 0.0)) return BOUNDARY;
    // tau as the primal of a pair, kappa as its dual.
    const double tau = cur.tau + a * r.dtau / sc.tauscale, kappa = sh * sc.tauscale;
    if (!(tau > 0.0)) return BOUNDARY;
    ts.taulambda = std::sqrt(tau * kappa);
    ts.tauscale = std::sqrt(kappa / tau);
    tp.tau = tau;
    tp.kappa = kappa;
  }
  for (int32_t i = 0; i < r.nl; ++i) tp.x[i] = cur.x[i] + a * r.dx[i];
  for (int32_t i = 0; i < r.m; ++i) tp.y[i] = cur.y[i] + a * r.dy[i];
  for (int32_t i = 0; i < r.nb; ++i) tp.yz[i] = cur.yz[i] + a * r.dyz[i];
  for (int32_t i = 0; i < r.nfx; ++i) tp.yfx[i] = cur.yfx[i] + a * r.dyfx[i];
  // Quadratic and rotated cones (quadratic coordinates): the new scaling
  // from the scaled pair x^, s^; the primal moves from its stored value,
  // x+ = x + a W^-1 dx^ (which is W^-1 x^), so that a short step changes
  // the primal residual by the step and not by the rounding of W^-1 lambda,
  // and the dual is the one the new scaling gives, s+ = W+ lambda+ (which is
  // W s^).
  for (int32_t k = 0; k < r.nqr; ++k) {
    const int32_t pos = st->conestart[k], len = st->conestart[k + 1] - pos, p = pos - r.nl;
    double *x = tp.x + pos, *s = tp.s + p;
    for (int32_t i = 0; i < len; ++i) {
      x[i] = sc.lambda[p + i] + a * r.dx[pos + i];
      s[i] = sc.lambda[p + i] + a * r.ds[p + i];
    }
    double xr = 0.0, sr = 0.0;
    for (int32_t i = 1; i < len; ++i) {
      xr += x[i] * x[i];
      sr += s[i] * s[i];
    }
    if (len < 1 || !(x[0] * x[0] - xr > 0.0) || !(s[0] * s[0] - sr > 0.0) || !(x[0] > 0.0))
      return BOUNDARY;
    intpntco_work wk = r.scratch;
    double *v = intpntco_slice(st->mathenv, &wk, len);
    if (intpntco_qupdate(x, s, len, sc.eta[k], sc.wpoint + p, &ts.eta[k], ts.wpoint + p,
                         ts.lambda + p, &ts.conedet[k], v))
      return BOUNDARY;
    double *c = intpntco_slice(st->mathenv, &wk, len);
    for (int32_t i = 0; i < len; ++i) x[i] = r.dx[pos + i];
    intpntco_qconescale(sc.eta[k], sc.wpoint + p, x, len, 1);
    intpntco_copy(c, cur.x + pos, len);
    if (k >= st->numquad) rotate(c);
    for (int32_t i = 0; i < len; ++i) x[i] = c[i] + a * x[i];
    intpntco_copy(s, ts.lambda + p, len);
    intpntco_qconescale(ts.eta[k], ts.wpoint + p, s, len, 0);
    if (k >= st->numquad) {
      rotate(x);
      rotate(s);
    }
  }
  // Exponential and power cones: x(a) = x + a M^-T dx^, s(a) = s + a ds.
  const int32_t n3 = st->numexp + st->numpow;
  for (int32_t c = 0; c < n3; ++c) {
    const int32_t pos = st->conestart[r.nqr + c], p = pos - r.nl;
    const double *D = sc.mat3dir + 9 * c, *d = r.dx + pos;
    const double h[3] = {D[0] * d[0] + D[3] * d[1] + D[6] * d[2],
                         D[1] * d[0] + D[4] * d[1] + D[7] * d[2],
                         D[2] * d[0] + D[5] * d[1] + D[8] * d[2]};
    for (int32_t i = 0; i < 3; ++i) {
      tp.x[pos + i] = cur.x[pos + i] + a * h[i];
      tp.s[p + i] = cur.s[p + i] + a * r.dsd[p + i];
    }
  }
  if (n3 > 0 && expowscalings(r, tp.x, tp.s, ts)) return SCALINGFAILED;
  // Semidefinite blocks.
  if (r.nsdp > 0) {
    intpntco_copy(ts.lambdasdp, sc.lambdasdp, r.nvec);
    intpntco_copy(ts.sdpscaling, sc.sdpscaling, r.nsq);
    intpntco_copy(ts.sdpscalinginv, sc.sdpscalinginv, r.nsq);
    const int32_t e = sdpupdate(r, ts, a, r.dX, r.dS, tp.X, tp.S, 0);
    if (e) return e == 1 ? OUTOFSPACE : SDPFAILED;
  }
  // Gap test.
  const double g = scaledgap(r, ts);
  const double f = 1.0 - 0.2 * a * (1.0 - r.gamma);
  if (g > f * sc.cgap) return GAPINCREASE;
  // Residual test.
  products(r, tp, r.tax, r.taty, r.tbaraty);
  measures tm;
  intpntco_trialresiduals(r, tp, ts, r.tax, r.taty, r.tbaraty, tm);
  const intpntsettingst *sett = st->sett;
  const double nb = 1.0 / sc.rnrmb - 1.0, nc = 1.0 / sc.rnrmc - 1.0;
  const double nbc = 1.0 / sc.rnrmbc - 1.0;
  const double ptol = tp.tau * (2.0 + nb) * sett->tolpfeas;
  const double proom = std::fmin(ptol, std::fmax(kGrowthRoom * ptol, kGrowthFactor * sc.pfeas));
  bool ok = tm.pfeas <= std::fmax(f * sc.pfeas, proom);
  // d1: the current dual residual through the trial's inverse scalings.
  measures cm;
  intpntco_trialresiduals(r, cur, ts, sc.auxprimal, sc.auxdual, sc.auxdualsdp, cm, true);
  const double d1 = cm.dfeassc;
  // A dual residual at the rounding level of its own terms cannot shrink
  // further: it passes. Without this floor a point near an infeasibility
  // certificate, where tau goes to 0 and with it the absolute bound, has
  // every step refused and stalls.
  // A dual residual that falls by the step's factor in the unscaled space
  // passes too. Near an optimum with a large semidefinite primal block the
  // scaled measure is dominated by the error with which the trial's scaling
  // reproduces its own dual block: it jumps between 2e-13 and 8e-13 from one
  // trial to the next, down to steps of 1e-6, against a current value of
  // 2e-13, while the residual itself falls with every step. Every step was
  // refused and the run stalled 4e-8 off the optimum (hinf1 with its
  // constants in b).
  const double dfloor = 100.0 * std::numeric_limits<double>::epsilon() * tm.dsize;
  if (ok && d1 > 0.0)
    ok = tm.dfeassc <= f * d1 || tm.dfeas <= tp.tau * (2.0 + nc) * sett->toldfeas ||
         tm.dfeas <= dfloor || tm.dfeas <= f * sc.dfeas;
  double d2 = 0.0;
  for (int32_t i = 0; i < r.nb; ++i)
    d2 = std::fmax(d2, std::fabs((cur.yz[i] + cur.sz[i]) / ts.bndscale[i]));
  if (ok && d2 > 0.0) ok = tm.bndsc <= f * d2 || tm.dz <= tp.tau * (2.0 + nc) * sett->toldfeas;
  if (ok)
    ok = tm.gapsc <= f * r.gapsc * sc.tauscale / ts.tauscale ||
         tm.gfeas <= tp.tau * (2.0 + nbc) * sett->tolrelgap;
  if (!ok) return RESIDUAL;
  // Centrality test.
  bool empty = false;
  const double cmin = centrality(r, ts, &empty);
  if (empty) return EMPTYCONE;
  const double mu = g / sc.nu;
  if (cmin < r.beta * mu) return CENTRALITY;
  for (int32_t c = 0; c < n3; ++c) {
    const int32_t k = r.nqr + c, pos = st->conestart[k], p = pos - r.nl;
    const bool power = c >= st->numexp;
    const double al = power ? st->powalpha[k] : 0.0;
    int32_t failed = 0;
    const double m = intpntco_expowmeasure(power, al, tp.x + pos, tp.s + p, &failed);
    const double cc = power ? 1.0 + 2.0 * std::fmax(al, 1.0 - al) : 3.0;
    if (failed || !(cc / m >= r.beta * mu)) {
      if (st->sett->loglevel >= 1)
        sysenv_printf(st->env, power ? "%d: pow-cone centrality failed. alpha=%e\n"
                                     : "%d: exp-cone centrality failed. alpha=%e\n",
                      __LINE__, a);
      return CENTRALITY;
    }
  }
  if (st->sett->loglevel >= 4)
    sysenv_printf(st->env, "%-12s: %-12.4e  %-12s: %-12.4e\n", "dxds", sc.comp2, "xdssdx/(g-1)",
                  sc.comp1 / (r.gamma - 1.0));
  r.meas = tm;
  return ACCEPTED;
}

void swapscaling(intpntco_iter &a, intpntco_iter &b)
{
  std::swap(a.bndscale, b.bndscale);
  std::swap(a.wpoint, b.wpoint);
  std::swap(a.eta, b.eta);
  std::swap(a.conedet, b.conedet);
  std::swap(a.lambda, b.lambda);
  std::swap(a.lambdab, b.lambdab);
  std::swap(a.lambdasdp, b.lambdasdp);
  std::swap(a.sdpscaling, b.sdpscaling);
  std::swap(a.sdpscalinginv, b.sdpscalinginv);
  std::swap(a.sdpw, b.sdpw);
  std::swap(a.taulambda, b.taulambda);
  std::swap(a.mat3fac, b.mat3fac);
  std::swap(a.mat3dir, b.mat3dir);
  std::swap(a.mat3inv, b.mat3inv);
  std::swap(a.mat3fwd, b.mat3fwd);
  std::swap(a.expowfac, b.expowfac);
  std::swap(a.expowinv, b.expowinv);
  std::swap(a.tauscale, b.tauscale);
}

void accept(run &r)
{
  intpntco_iter &sc = r.sc;
  swapscaling(sc, r.tsc);
  const point &tp = r.tp;
  storepoint(r, tp);
  scaledobjective(r, sc);
  intpntco_evalresiduals(r, iterate(r), sc);
  r.raises = 0;
}

// Step length, trial loop and failure escalation. Returns 1 when the pass
// is to be repeated with the retry flag.
int32_t step(run &r) {
  intpntcot *st = r.st;
  const int32_t log = st->sett->loglevel;
  auto failure = [&]() -> int32_t {
    if (!r.retry) {
      r.retry = 1;
      r.numcorr = 0;
      if (st->info && optinfo_getint(st->info, OPTINFO_INT_FIRSTRETRY) < 0)
        optinfo_putint(st->info, OPTINFO_INT_FIRSTRETRY, r.sc.iter);
      return st->solsta == 0 ? 1 : 0;
    }
    // The higher-order term of the exponential and power cones can turn
    // the corrected direction into one along which the gap grows at every
    // step length; repeated as it stood, it failed again with the same
    // factorization, and with the regularization raised twice the run
    // stalled (a planted exponential-cone problem under one BLAS kernel, at
    // its iteration 8 with the residuals 4.5e-5, 1.1e-5 off the optimum).
    // Before the regularization is raised, the iteration is tried once more
    // without the corrector, as the short-step rule below would. The first
    // repeated attempt keeps it: going without it there stalled two planted
    // problems under another kernel that the corrected attempt solved.
    if (st->numexp + st->numpow > 0 && r.corrector) {
      r.corrector = 0;
      return st->solsta == 0 ? 1 : 0;
    }
    if (st->regabs < 1.0 && r.raises <= 1) {
      st->regabs = std::fmax(1000.0 * st->regabs, 1e-12);
      if (log >= 4) sysenv_printf(st->env, "Increasing regularization: %e.\n", st->regabs);
      ++r.raises;
      if (st->info && optinfo_getint(st->info, OPTINFO_INT_FIRSTRAISE) < 0)
        optinfo_putint(st->info, OPTINFO_INT_FIRSTRAISE, r.sc.iter);
    } else {
      if (log >= 4)
        sysenv_printf(st->env, "The optimizer is stalled with tau: %e and kappa: %e.\n", st->tau,
                      st->kappa);
      st->runstatus = INTPNTCO_NUMERICAL;
    }
    return 0;
  };
  // The direction's failure word holds 1 for a missing work array, 12 for a
  // failed semidefinite solve, or the code of a dense kernel that failed
  // (an eigenvalue routine on a direction that is not finite): the last is
  // a numerical failure of the iteration, answered as a failed step.
  if (st->status) {
    if (log) sysenv_printf(st->env, "%d: Search direction computation failed\n", __LINE__);
    if (st->status == INTPNTCO_OUTOFSPACE || st->status == INTPNTCO_SDPFAILED) {
      st->runstatus = st->status;
      return 0;
    }
    return failure();
  }
  // Short-step rule (exponential and power cones): switch the corrector,
  // then the centring off and compute the direction again.
  const double amx = std::isnan(r.alphap) ? r.alphad : std::fmin(r.alphap, r.alphad);
  if (st->numexp + st->numpow > 0 && 0.1 * r.aalpha > amx && (r.corrector || r.centering)) {
    if (r.corrector) {
      r.corrector = 0;
      if (log >= 2)
        sysenv_printf(st->env,
                      "Disabling corrector because of short stepsize: alpha=%e, aalpha=%e.\n",
                      amx, r.aalpha);
    } else {
      r.centering = 0;
      if (log >= 2)
        sysenv_printf(st->env,
                      "Disabling centering because of short stepsize: alpha=%e, aalpha=%e.\n",
                      amx, r.aalpha);
    }
    return st->solsta == 0 ? 1 : 0;
  }
  double a = linesearch(r);
  if (!(a > st->sett->tolstepsize)) return failure();
  while (a > st->sett->tolstepsize) {
    const trialresult t = trial(r, a);
    switch (t) {
      case ACCEPTED:
        accept(r);
        return 0;
      case GAPINCREASE:
      case CENTRALITY:
        if (log >= 1 && t == GAPINCREASE)
          sysenv_printf(st->env, "The complementarity gap is inceasing.\n");
        if (log >= 1) sysenv_printf(st->env, "Centrality error alpha: %e.\n", a);
        if (!r.retry && a < 0.99) return failure();
        a /= 2.0;
        break;
      case RESIDUAL:
      case EMPTYCONE:
        if (!r.retry) return failure();
        a /= 2.0;
        break;
      case BOUNDARY: {
        const double old = a;
        a *= 0.9999;
        if (log >= 1)
          sysenv_printf(st->env, "Stepped to boundary. Reducing alpha from %1.5f to %1.5f\n.",
                        old, a);
        if (!(old > st->sett->tolstepsize)) return failure();
        break;
      }
      case SCALINGFAILED:
        return failure();
      case OUTOFSPACE:
        sysenv_printf(st->env, "%s(%d). Out of space\n", __FILE__, __LINE__);
        st->runstatus = INTPNTCO_OUTOFSPACE;
        return 0;
      case SDPFAILED:
      default:
        if (log >= 1) sysenv_printf(st->env, "UPDATE SDP FAILED.\n");
        return failure();
    }
  }
  return failure();
}

// Hands out the named arrays of the run from its block, in one fixed order,
// and returns the length they take. Without a block it only counts: the
// block's size comes from the same list that carves it.
int64_t carve(run &r)
{
  const intpntcot *st = r.st;
  int64_t pos = 0;
  allocscaling(r, pos, r.sc);
  allocscaling(r, pos, r.tsc);
  intpntco_iter &sc = r.sc;
  sc.scale = take(r, pos, r.n);
  sc.nediag = take(r, pos, r.n);
  sc.objx = take(r, pos, r.n);
  sc.objX = take(r, pos, r.nbar);
  sc.auxprimal = take(r, pos, r.m);
  sc.auxdual = take(r, pos, r.n);
  sc.auxdualsdp = take(r, pos, r.nbar);
  sc.colsolx = take(r, pos, r.n);
  sc.colsolX = take(r, pos, r.nbar);
  sc.colsolz = take(r, pos, r.nb);
  sc.colsolf = take(r, pos, r.nfx);
  sc.colsoly = take(r, pos, r.m);
  sc.conelin = take(r, pos, r.nqr);
  sc.conequad = take(r, pos, r.nqr);
  sc.conepx = take(r, pos, r.nqr);
  sc.coneds = take(r, pos, r.nqr);
  sc.conexx = take(r, pos, r.nqr);
  sc.coness = take(r, pos, r.nqr);
  sc.sdplin = take(r, pos, r.nsdp);
  sc.sdpquad = take(r, pos, r.nsdp);
  sc.lru = take(r, pos, r.nc);
  sc.lrv = take(r, pos, r.nc);
  sc.lrcoef = take(r, pos, 2 * st->numcone);
  sc.lrcoefinv = take(r, pos, 2 * st->numcone);
  r.tp.x = take(r, pos, r.n);
  r.tp.X = take(r, pos, r.nbar);
  r.tp.xz = take(r, pos, r.nb);
  r.tp.y = take(r, pos, r.m);
  r.tp.yz = take(r, pos, r.nb);
  r.tp.yfx = take(r, pos, r.nfx);
  r.tp.s = take(r, pos, r.nc);
  r.tp.S = take(r, pos, r.nbar);
  r.tp.sz = take(r, pos, r.nb);
  r.tax = take(r, pos, r.m);
  r.taty = take(r, pos, r.n);
  r.tbaraty = take(r, pos, r.nbar);
  r.dx = take(r, pos, r.n);
  r.dxz = take(r, pos, r.nb);
  r.ds = take(r, pos, r.nc);
  r.dsd = take(r, pos, r.nc);
  r.dsz = take(r, pos, r.nb);
  r.dy = take(r, pos, r.m);
  r.dyz = take(r, pos, r.nb);
  r.dyfx = take(r, pos, r.nfx);
  r.dX = take(r, pos, r.nbar);
  r.dS = take(r, pos, r.nbar);
  for (int32_t c = 0; c < 2; ++c) {
    const int64_t len[10] = {r.n, r.nb, r.nc, r.nc, r.nb, r.m, r.nb, r.nfx, r.nbar, r.nbar};
    for (int32_t q = 0; q < 10; ++q) r.cdir[c][q] = take(r, pos, len[q]);
  }
  allocscaling(r, pos, r.bestsc);
  r.best.x = take(r, pos, r.n);
  r.best.X = take(r, pos, r.nbar);
  r.best.S = take(r, pos, r.nbar);
  r.best.xz = take(r, pos, r.nb);
  r.best.y = take(r, pos, r.m);
  r.best.yz = take(r, pos, r.nb);
  r.best.yfx = take(r, pos, r.nfx);
  r.best.s = take(r, pos, r.nc);
  r.best.sz = take(r, pos, r.nb);
  return pos;
}

}  // namespace

void intpntco_optimize(intpntcot *st)
{
  run r{};
  r.st = st;
  st->runstatus = 0;
  st->prosta = st->solsta = 0;
  st->tau = 1.0;
  st->status = 0;
  if (st->info) {
    sysenv_timerstart(st->env, &st->info->marks[0]);
    optinfo_putint(st->info, OPTINFO_INT_FIRSTRETRY, -1);
    optinfo_putint(st->info, OPTINFO_INT_FIRSTRAISE, -1);
  }
  r.n = st->numvar;
  r.m = st->numcon;
  r.nl = intpntco_nlin(st);
  r.nc = r.n - r.nl;
  r.nb = intpntco_nbnd(st);
  r.nfx = st->numfix;
  r.nqr = intpntco_nqr(st);
  r.nsdp = st->numsdp;
  r.nbar = st->sdplen;
  r.nsq = r.nsdp > 0 ? st->sdpfullofs[r.nsdp] : 0;
  r.nvec = r.nsdp > 0 ? st->sdpvecofs[r.nsdp] : 0;
  r.block = nullptr;
  const int64_t total = carve(r) + scratchsize(r) + 64;
  r.block = st->mathenv->k.calloc(st->mathenv, __FILE__, __LINE__, total);
  if (!r.block) {
    sysenv_printf(st->env, "%s(%d). Out of space\n", __FILE__, __LINE__);
    st->runstatus = INTPNTCO_OUTOFSPACE;
    if (st->info) intpntco_reportprogress(r, 7);
    return;
  }
  int64_t pos = carve(r);
  intpntco_iter &sc = r.sc;
  // The trial scaling shares the data-derived arrays.
  intpntco_iter &ts = r.tsc;
  ts.scale = sc.scale;
  r.scratch = intpntco_work{0, total - pos - 64, take(r, pos, 0)};
  SYSENV_ASSERT(st->env, r.scratch.size > 0);

  intpntco_statistics(r);
  st->regabs = 0.0;
  for (int32_t i = 0; i < r.nb; ++i)
    if (st->bndkind) st->bndkind[i] = 3;
  const int32_t code = intpntco_startpoint(r);
  if (code) {
    if (code == 8) {
      sysenv_printf(st->env, "%s(%d). Out of space\n", __FILE__, __LINE__);
      st->runstatus = INTPNTCO_OUTOFSPACE;
    } else {
      sysenv_printf(st->env, "Error initializing start-point: %d\n", code);
      st->runstatus = INTPNTCO_NUMERICAL;
    }
  }
  for (bool first = true; st->runstatus == 0; first = false) {
    if (!first) {
      ++sc.iter;
      if (st->runstatus) break;
    }
    if (st->solsta == 0) {
      intpntco_testtermination(r, 1.0);
      if (st->solsta == 0 && st->runstatus == 0) intpntco_finalpoint(r, 1.0, false);
      if (st->solsta == 0 && st->runstatus == 0 && certificatesettled(r))
        intpntco_finalpoint(r, st->sett->tolnearrel, true, true);
      if (st->runstatus == 0 && sc.iter >= st->sett->maxiter) st->runstatus = INTPNTCO_MAXITER;
      if (st->solsta == 0 && st->runstatus == 0 && noprogress(r)) {
        printf_level(st, 4, "The optimizer makes no progress.\n");
        st->runstatus = INTPNTCO_NUMERICAL;
      }
    }
    r.retry = 0;
    intpntco_reportprogress(r, 6);
    if (st->runstatus != 0 || st->solsta != 0) {
      printf_level(st, 1, "Terminating\n");
      break;
    }
    if (st->sett->loglevel >= 3) printresiduals(r);
    intpntco_nescale(st, &sc);
    if (st->runstatus) break;
    if (intpntco_factor(r)) break;
    r.corrector = 1;
    r.centering = 1;
    for (;;) {
      st->status = 0;
      direction(r);
      if (st->runstatus || st->solsta) break;
      if (!step(r)) break;
    }
  }
  if (st->runstatus == INTPNTCO_FACTORFAILED) st->runstatus = INTPNTCO_NUMERICAL;
  // The relaxed test needs measured residuals: a start point that could not
  // be formed has none, and its zero measures would pass any test.
  // When the last iterate fails it, the best one met before is judged by
  // the same test, and stays the run's point whatever the verdict.
  if (st->runstatus == INTPNTCO_NUMERICAL && st->solsta == 0 && code == 0) {
    intpntco_testtermination(r, st->sett->tolnearrel);
    if (st->solsta == 0) intpntco_finalpoint(r, st->sett->tolnearrel, true);
    // The run ends at whichever of the last iterate and the kept one passes
    // at the smaller widening; the front end judges the answer again on the
    // task, and a last iterate that passes only at the relaxed level (its
    // residuals grown) it turns down.
    if (st->solsta == 1 && nearerbest(r)) st->prosta = st->solsta = 0;
    if (st->solsta == 0 && restorebest(r)) {
      intpntco_testtermination(r, st->sett->tolnearrel);
      if (st->solsta == 0) intpntco_finalpoint(r, st->sett->tolnearrel, true);
    }
    // A certificate short of the test on the free members alone: the
    // corrected y is judged by the same test, and y goes back unless it
    // passes as a certificate of primal infeasibility (r.tp.y keeps the
    // one before).
    if (st->solsta == 0 && correctfreemembers(r)) {
      intpntco_evalresiduals(r, iterate(r), sc);
      intpntco_testtermination(r, st->sett->tolnearrel);
      if (st->solsta == 0) intpntco_finalpoint(r, st->sett->tolnearrel, true, true);
      if (st->solsta != 5) {
        st->prosta = st->solsta = 0;
        intpntco_copy(st->y, r.tp.y, r.m);
        intpntco_evalresiduals(r, iterate(r), sc);
      }
    }
    // The same for a ray x short of the test on its rows: the corrected x
    // and x_z stay only when they pass as a certificate of dual
    // infeasibility.
    if (st->solsta == 0 && correctray(r)) {
      intpntco_evalresiduals(r, iterate(r), sc);
      intpntco_testtermination(r, st->sett->tolnearrel);
      if (st->solsta == 0) intpntco_finalpoint(r, st->sett->tolnearrel, true, true);
      if (st->solsta != 6) {
        st->prosta = st->solsta = 0;
        intpntco_copy(st->xpoint, r.tp.x, r.n);
        intpntco_copy(st->bndslack, r.tp.xz, r.nb);
        intpntco_evalresiduals(r, iterate(r), sc);
      }
    }
    // The task's dual: its bound rows as the termination test measures
    // them (see kBoundRowRoom).
    if (st->solsta == 0 && st->sett->dualsolved) {
      r.dualboundsrelaxed = true;
      intpntco_testtermination(r, st->sett->tolnearrel);
      if (st->solsta == 0) intpntco_finalpoint(r, st->sett->tolnearrel, true);
      r.dualboundsrelaxed = false;
    }
  }
  if (st->solsta == 1) polishconeduals(r);
  st->mathenv->k.freebuf(st->mathenv, __FILE__, __LINE__, reinterpret_cast<void **>(&r.block));
  intpntco_reportprogress(r, 7);
  if (st->info) sysenv_timerstart(st->env, &st->info->marks[1]);
}
