// The homogeneous LP iteration (see homoptlp.h).
//
// Newton system for a step toward the target γμ, residuals scaled by η = 1 − γ:
//
//   A dx − b dτ = η r_p,  dx + dw − u dτ = η r_u,  Aᵀdy + ds − dv − c dτ = η r_d,
//   −cᵀdx + bᵀdy − uᵀdv − dκ = η r_g,
//   S dx + X ds = r_xs,  V dw + W dv = r_wv,  κ dτ + τ dκ = r_τκ.
//
// Eliminating ds, dw, dv and dκ leaves, with D = S/X + V/W,
//
//   −D dx + Aᵀdy = r₁ + ĉ dτ,   A dx = η r_p + b dτ,
//
// ĉ = c − V u/W and r₁ = η r_d − r_xs/X + (r_wv − η V r_u)/W. Its solution is
// (dx₁, dy₁) + dτ (dx₂, dy₂), the second pair solved once per factorization,
// and dτ follows from the gap row.
#include "optimize/homoptlp.h"

#include <algorithm>
#include <cmath>

#include "cpub/bigint.h"
#include "cpub/cotton.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfac.h"
#include "homo/ipfacops.h"

namespace {

constexpr double kInf = 1e30;
// The log lines of a raised relative pivot regularization and of a step
// short against the predictor's (their texts as one piece, so that a
// search for them finds them).
constexpr const char *kRelativeRegularization =
    "Increase relative relative regularization and add iterative refinement. %e\n";
constexpr const char *kShortAgainstAffine =
    "Turn corrector off due to short stepsize compared to affine step.  (%e,%e)\n";

double infnorm(const std::vector<double> &v)
{
  double r = 0.0;
  for (double a : v) r = std::max(r, std::fabs(a));
  return r;
}

double dot(const std::vector<double> &a, const std::vector<double> &b)
{
  double r = 0.0;
  for (size_t i = 0; i < a.size(); ++i) r += a[i] * b[i];
  return r;
}

// The iterate, or a direction.
struct point {
  std::vector<double> x, w, s, v, y;
  double tau = 1.0, kappa = 1.0;
};

// Vectors of the quadratic cone of k entries: the body b first, the root r
// last. J is the sign matrix (+1 on the root, −1 on the body).

// ‖x_b‖₂.
double cone_bodynorm(const double *x, int32_t k)
{
  double t = 0.0;
  for (int32_t i = 0; i + 1 < k; ++i) t += x[i] * x[i];
  return std::sqrt(t);
}

// xᵀJx = x_r² − ‖x_b‖², formed as a product so that a point near the
// boundary keeps its digits.
double cone_det(const double *x, int32_t k)
{
  const double nb = cone_bodynorm(x, k), r = x[k - 1];
  return (r - nb) * (r + nb);
}

double cone_dot(const double *a, const double *b, int32_t k)
{
  double t = 0.0;
  for (int32_t i = 0; i < k; ++i) t += a[i] * b[i];
  return t;
}

// out = W̄ y, or W̄⁻¹ y = J W̄ J y, for a scaling point w with wᵀJw = 1:
// W̄ y = (wᵀy, y_b + (y_r + w_bᵀy_b/(1 + w_r)) w_b),
// W̄⁻¹ y = (w_r y_r − w_bᵀy_b, y_b + (w_bᵀy_b/(1 + w_r) − y_r) w_b).
// out may be y.
void cone_wmul(const double *w, int32_t k, const double *y, double *out, bool inverse)
{
  const int32_t r = k - 1;
  double wb = 0.0;
  for (int32_t i = 0; i < r; ++i) wb += w[i] * y[i];
  const double yr = y[r];
  const double root = inverse ? w[r] * yr - wb : w[r] * yr + wb;
  const double t = inverse ? wb / (1.0 + w[r]) - yr : yr + wb / (1.0 + w[r]);
  for (int32_t i = 0; i < r; ++i) out[i] = y[i] + t * w[i];
  out[r] = root;
}

// The cone's scaling W̄ and its inverse on a cone vector (out may be y).
void homoptlp_conemul(const double *w, int32_t k, const double *y, double *out)
{
  cone_wmul(w, k, y, out, false);
}

void homoptlp_conemuladd(const double *w, int32_t k, const double *y, double *out)
{
  cone_wmul(w, k, y, out, true);
}

// out solves arrow(v)·out = q, arrow(v) = [[v_r, v_bᵀ], [v_b, v_r I]]:
// out_r = (v_r q_r − v_bᵀq_b)/(vᵀJv), out_b = (q_b − out_r v_b)/v_r.
void homoptlp_coneinvmul(const double *v, int32_t k, const double *q, double *out)
{
  const int32_t r = k - 1;
  double vq = 0.0;
  for (int32_t i = 0; i < r; ++i) vq += v[i] * q[i];
  const double zr = (v[r] * q[r] - vq) / cone_det(v, k);
  for (int32_t i = 0; i < r; ++i) out[i] = (q[i] - zr * v[i]) / v[r];
  out[r] = zr;
}

// The Jordan product a∘b = (aᵀb, a_r b_b + b_r a_b).
void cone_jordan(const double *a, const double *b, int32_t k, double *out)
{
  const int32_t r = k - 1;
  const double ar = a[r], br = b[r], dot = cone_dot(a, b, k);
  for (int32_t i = 0; i < r; ++i) out[i] = ar * b[i] + br * a[i];
  out[r] = dot;
}

// The largest step in [0, limit] that keeps x + α dx in the cone (x
// inside it): limit when the end point is in the cone (the cone is convex),
// else the root in (0, limit) of (x + α dx)ᵀJ(x + α dx), past which the
// point leaves the cone.
double cone_maxstep(const double *x, const double *dx, int32_t k, double limit)
{
  const int32_t r = k - 1;
  if (x[r] + limit * dx[r] < 0.0) limit = -x[r] / dx[r];
  double a = dx[r] * dx[r], b = x[r] * dx[r];
  for (int32_t i = 0; i < r; ++i) {
    a -= dx[i] * dx[i];
    b -= x[i] * dx[i];
  }
  b *= 2.0;
  const double c = cone_det(x, k);
  const auto q = [&](double al) { return (a * al + b) * al + c; };
  if (q(limit) >= 0.0) return limit;
  double best = -1.0;
  const auto take = [&](double al) {
    if (al > 0.0 && al <= limit && (best < 0.0 || al < best)) best = al;
  };
  if (a == 0.0) {
    if (b < 0.0) take(-c / b);
  } else {
    const double disc = b * b - 4.0 * a * c;
    if (disc >= 0.0) {
      const double t = -0.5 * (b + std::copysign(std::sqrt(disc), b));
      if (t != 0.0) {
        take(t / a);
        take(c / t);
      }
    }
  }
  if (best > 0.0 && q(best * (1.0 - 1e-12)) >= 0.0) return best;
  // Rounding left no usable root: bisection on the sign of q.
  double lo = 0.0, hi = limit;
  for (int32_t it = 0; it < 100 && hi - lo > 1e-15 * limit; ++it) {
    const double mid = 0.5 * (lo + hi);
    (q(mid) >= 0.0 ? lo : hi) = mid;
  }
  return lo;
}

// Whether x + α dx (α may be 0) lies strictly inside the cone, and then its
// xᵀJx in *det.
bool cone_inside(const double *x, const double *dx, double al, int32_t k, std::vector<double> &tmp,
                 double *det)
{
  tmp.resize(k);
  for (int32_t i = 0; i < k; ++i) tmp[i] = x[i] + al * dx[i];
  *det = cone_det(tmp.data(), k);
  return tmp[k - 1] > 0.0 && *det > 0.0;
}

struct homoptlp_state;

// y ← α y + β A x.
void homoptlp_mulA(homoptlp_state &st, double alpha, std::vector<double> &y, double beta,
                   const std::vector<double> &x);
// out ← Aᵀy.
void homoptlp_mulAt(homoptlp_state &st, const std::vector<double> &y, std::vector<double> &out);

// The state of one run: the problem, the factorization, the residuals and
// measures of the current iterate, and the basis guess.
struct homoptlp_state {
  const homoptlp_problem *prob;
  const homoptlp_settings *sett;
  int32_t m, n;
  // Columns 0 .. nn − 1 are nonnegative; the cone of the free variables
  // holds the k = n − nn columns after them (k = 0: none), its root last.
  int32_t nn = 0, k = 0;
  std::vector<char> up;   // column has an upper bound
  std::vector<double> u;  // finite upper bounds, 0 elsewhere
  ipfact *fac = nullptr;
  // The scaling of the current factorization: D⁻¹ on the nonnegative
  // columns, and for the cone the Nesterov–Todd scaling W = θ W̄ with its
  // point w (wᵀJw = 1), W x = W⁻¹ s = v, W² = θ²(2wwᵀ − J) and
  // W⁻² = θ⁻²(2ggᵀ − J), g = J w. As the root's column is empty, the cone
  // adds θ⁻² A_b A_bᵀ (the diagonal part, in dinv) and ρ a aᵀ with a = A g,
  // ρ = 2/θ² to the normal matrix M0; the solves apply that term by
  // Sherman–Morrison with za = M0⁻¹ a and smden = 1 + ρ aᵀza.
  std::vector<double> dinv;
  double theta = 1.0, rho = 0.0, smden = 1.0;
  // The cone's share of the primal regularization: its factored block is
  // W⁻²/conereg², conereg² = floor/λmin(W²) + 1, so that the largest
  // eigenvalue of W⁻² (the cone's dual slack near its apex drives it far
  // beyond the other columns' weights) comes down to about that of a
  // floored nonnegative column. 1 without the regularization; the solves
  // refine against the true W⁻² as for the nonnegative columns.
  double conereg2 = 1.0;
  std::vector<double> cw, cv, ca, za;
  std::vector<double> dx2, dy2;  // the tau column's solution
  // Residuals of the current iterate and their measures.
  std::vector<double> rp, ru, rd;
  double rg = 0.0;
  double cx = 0.0, by = 0.0, uv = 0.0;  // cᵀx, bᵀy, uᵀv
  double pfeasf = 0.0, dfeasf = 0.0, gfeasf = 0.0, pfeasinff = 0.0, dfeasinff = 0.0;
  double presq = 0.0, dresq = 0.0, gressq = 0.0, meritfeas2f = 0.0, meritfeasif = 0.0;
  double cgapf = 0.0, mu = 0.0, lpval = 0.0, pobj = 0.0, dobj = 0.0, relgap = 0.0;
  double xqxf = 0.0, sqsf = 0.0;                      // xᵀJx and sᵀJs of the cone
  double nb = 0.0, nc = 0.0, nuu = 0.0, ncomp = 1.0;  // ‖b‖∞, ‖c‖∞, ‖u‖∞, ν
  double anorm = 0.0, pscale = 1.0, dscale = 1.0;     // largest |A_ij|, data scales
  int32_t nmulA = 0, nmulAt = 0;
  int32_t numcor = 0;     // centrality correctors computed in the run
  int32_t nocoriter = 0;  // steps taken without the second-order corrector
  // Regularization of the pivots: the dual one reguy² of the current level
  // and the relative one. The solves refine against the unregularized
  // system, so the regularized factor only preconditions them.
  double reguy = 0.0, relreg = 0.0;
  // Primal regularization of the level (from level 1 on): the factored
  // scaling of each nonnegative column is floored at regux², so that columns
  // whose s/x has collapsed (large basic x) no longer make A D⁻¹ Aᵀ nearly
  // singular, which leaves the primal part of the directions inaccurate and
  // the primal residual stalled. dscal keeps the true s/x (+ v/w); the solves
  // refine both equations against it. On columns far below the floor that
  // refinement cannot converge, so their dual equation keeps an error of
  // about (regux² − s/x)·dx: a regularized run trades a dual residual of that
  // size for an accurate primal one.
  double regux = 0.0;
  // The floor shrinks with the average complementarity from its value
  // regumu when the primal regularization first came on. A basic column
  // whose s/x keeps falling far below a fixed floor keeps an error of
  // about floor·dx in its dual equation that no refinement removes, and
  // the dual residual relative to τ stalls there; on a problem whose
  // solution is large (τ small) the run then ends as stalled near the
  // optimum. Near the optimum the basic columns dominate A D⁻¹ Aᵀ and the
  // shrunken floor no longer needs to keep it away from singularity.
  double regumu = 0.0;
  std::vector<double> dscal;
  sysenvt *sys = nullptr;     // prints the diagnostic lines
  cottont *cotton = nullptr;  // runs the measuring tasks
  int32_t loglevel = 0;
  double minlpval = 1.0;  // smallest centrality seen
  // Basis guess (2 basic, 3 nonbasic) of the columns and of the upper-bound
  // slacks, the working copy of the last predictor, and the best number of
  // uncertain indicators so far.
  std::vector<int32_t> xstatus, ustatus, xwork, uwork;
  int32_t bestuncertain = 0;
  // Iterative refinement of both Newton equations in every solve: on from
  // the first regularization level, or after a step too short to take.
  bool refineall = false;

  // Solves −D dx + Aᵀdy = r, A dx = q by the normal equations
  // A D⁻¹ Aᵀ dy = q + A D⁻¹ r, dx = D⁻¹ (Aᵀdy − r). The refinement measures
  // the residual q − A dx of the primal equation itself, where the
  // cancellation of large D⁻¹ shows.
  int32_t normalsolve(const std::vector<double> &r, const std::vector<double> &q,
                      std::vector<double> &dx, std::vector<double> &dy)
  {
    std::vector<double> rhs = q;
    std::vector<double> t(n);
    applydinv(r, t);
    homoptlp_mulA(*this, 1.0, rhs, 1.0, t);
    dy.assign(m, 0.0);
    if (int32_t st = cholsolve(rhs, dy)) return st;
    if (regux > 0.0 || refineall || (k > 0 && sett->conerefine)) return refinewhole(r, q, dx, dy);
    const auto primal = [&](std::vector<double> &x) { recoverdx(r, dy, x); };
    primal(dx);
    double last = HUGE_VAL;
    for (int32_t round = 0; round < 4; ++round) {
      std::vector<double> res = q;
      homoptlp_mulA(*this, 1.0, res, -1.0, dx);
      const double size = infnorm(res);
      if (!(size < 0.5 * last) || size == 0.0) break;
      last = size;
      std::vector<double> corr(m, 0.0);
      if (int32_t st = cholsolve(res, corr)) return st;
      std::vector<double> keep = dy;
      for (int32_t i = 0; i < m; ++i) dy[i] += corr[i];
      std::vector<double> trial;
      primal(trial);
      std::vector<double> after = q;
      homoptlp_mulA(*this, 1.0, after, -1.0, trial);
      if (!(infnorm(after) < size)) {
        dy.swap(keep);
        break;
      }
      dx.swap(trial);
    }
    return 0;
  }

  // Under the primal regularization: dy solves the regularized normal
  // equations and dx follows; rounds of refinement then correct (dx, dy)
  // with the residuals of both equations −D dx + Aᵀdy = r and A dx = q under
  // the true D, each correction solved with the regularized factor. A round
  // that does not lower the larger residual (each relative to the scale of
  // its data) is undone, one that does not halve it is the last.
  int32_t refinewhole(const std::vector<double> &r, const std::vector<double> &q,
                      std::vector<double> &dx, std::vector<double> &dy)
  {
    std::vector<double> t(n);
    recoverdx(r, dy, dx);
    const double rs = dscale, qs = pscale;
    std::vector<double> rd(n), rq(m), ex(n), ey(m);
    const auto residual = [&]() {
      homoptlp_mulAt(*this, dy, rd);
      applyd(dx, t);
      for (int32_t j = 0; j < n; ++j) rd[j] = r[j] + t[j] - rd[j];
      rq = q;
      homoptlp_mulA(*this, 1.0, rq, -1.0, dx);
      return std::max(infnorm(rd) / rs, infnorm(rq) / qs);
    };
    double size = residual();
    for (int32_t round = 0; round < 8 && size > 0.0; ++round) {
      std::vector<double> rhs = rq;
      applydinv(rd, t);
      homoptlp_mulA(*this, 1.0, rhs, 1.0, t);
      ey.assign(m, 0.0);
      if (int32_t st = cholsolve(rhs, ey)) return st;
      recoverdx(rd, ey, ex);
      std::vector<double> keepx = dx, keepy = dy;
      homoptlp_state::axpy(1.0, ex, dx);
      homoptlp_state::axpy(1.0, ey, dy);
      const double after = residual();
      if (!(after < size)) {
        dx.swap(keepx);
        dy.swap(keepy);
        break;
      }
      const bool slow = !(after < 0.5 * size);
      size = after;
      if (slow) break;
    }
    return 0;
  }

  // dx = D⁻¹ (Aᵀdy − r) under the factored scaling.
  void recoverdx(const std::vector<double> &r, const std::vector<double> &dy,
                 std::vector<double> &dx)
  {
    homoptlp_mulAt(*this, dy, dx);
    for (int32_t j = 0; j < n; ++j) dx[j] -= r[j];
    applydinv(dx, dx);
  }

  // out = D in under the true scaling (out may be in).
  void applyd(const std::vector<double> &in, std::vector<double> &out) const
  {
    if (&out != &in) out.resize(n);
    for (int32_t j = 0; j < nn; ++j) out[j] = dscal[j] * in[j];
    if (k > 0) conescale(in.data() + nn, out.data() + nn, false);
  }

  // out = D⁻¹ in under the factored scaling (out may be in).
  void applydinv(const std::vector<double> &in, std::vector<double> &out) const
  {
    if (&out != &in) out.resize(n);
    for (int32_t j = 0; j < nn; ++j) out[j] = dinv[j] * in[j];
    if (k == 0) return;
    conescale(in.data() + nn, out.data() + nn, true);
    if (conereg2 != 1.0)
      for (int32_t j = nn; j < n; ++j) out[j] /= conereg2;
  }

  // out = W² in (inverse: W⁻² in) on a cone vector; out may be in.
  void conescale(const double *in, double *out, bool inverse) const
  {
    const int32_t r = k - 1;
    // W² = θ²(2wwᵀ − J), W⁻² = θ⁻²(2ggᵀ − J) with g = J w.
    double wy = cw[r] * in[r];
    for (int32_t i = 0; i < r; ++i) wy += (inverse ? -cw[i] : cw[i]) * in[i];
    const double f = inverse ? 1.0 / (theta * theta) : theta * theta;
    for (int32_t i = 0; i < r; ++i) out[i] = f * (2.0 * (inverse ? -cw[i] : cw[i]) * wy + in[i]);
    out[r] = f * (2.0 * cw[r] * wy - in[r]);
  }

  // The square root of the factored scaling, the operation the
  // factorization applies to x-vectors: the nonnegative entries times
  // √(x/s) (regularized: the floored √dinv) or divided by it for the
  // inverse; the cone's block times W⁻¹ = θ⁻¹W̄⁻¹, or W = θW̄ for the
  // inverse. Applied twice it is D⁻¹ (inverse: D). Reads only the state.
  static void homoptlp_applyscaling(void *handle, int32_t regularized, int32_t inverse,
                                    int32_t count, double **vectors);

  // Solves M z = rhs with M = M0 + ρ a aᵀ (M0 the factored matrix).
  int32_t cholsolve(std::vector<double> &rhs, std::vector<double> &out)
  {
    if (int32_t st = m0solve(rhs, out)) return st;
    if (k > 0 && rho > 0.0) {
      double t = 0.0;
      for (int32_t i = 0; i < m; ++i) t += ca[i] * out[i];
      t *= rho / smden;
      for (int32_t i = 0; i < m; ++i) out[i] -= t * za[i];
    }
    return 0;
  }

  int32_t m0solve(std::vector<double> &rhs, std::vector<double> &out)
  {
    if (m == 0) return 0;
    std::vector<double> xin(std::max(n, 1), 0.0), xout(std::max(n, 1), 0.0), xbar(1, 0.0);
    double *xi = xin.data(), *xo = xout.data(), *yi = rhs.data(), *yo = out.data();
    double *xb = xbar.data();
    return ipfac_solvewithcallbacks(fac, 1, prob->A, nullptr, nullptr, this, homoptlp_applyscaling,
                                    nullptr, 1, &xi, &xb, &yi, &xo, &xb, &yo, 0, nullptr, nullptr);
  }

  static void axpy(double a, const std::vector<double> &x, std::vector<double> &y)
  {
    for (size_t i = 0; i < x.size(); ++i) y[i] += a * x[i];
  }
};

void homoptlp_state::homoptlp_applyscaling(void *handle, int32_t regularized, int32_t inverse,
                                           int32_t count, double **vectors)
{
  const homoptlp_state &st = *static_cast<const homoptlp_state *>(handle);
  const int32_t nn = st.nn, k = st.k;
  std::vector<double> z(static_cast<size_t>(k));
  for (int32_t c = 0; c < count; ++c) {
    double *v = vectors[c];
    for (int32_t j = 0; j < nn; ++j) {
      const double d = regularized ? std::sqrt(st.dinv[j]) : std::sqrt(1.0 / st.dscal[j]);
      v[j] = inverse ? v[j] / d : v[j] * d;
    }
    if (k == 0) continue;
    double *vc = v + nn;
    if (inverse)
      homoptlp_conemul(st.cw.data(), k, vc, z.data());
    else
      homoptlp_conemuladd(st.cw.data(), k, vc, z.data());
    const double cr = regularized ? std::sqrt(st.conereg2) : 1.0;
    const double f = inverse ? st.theta * cr : 1.0 / (st.theta * cr);
    for (int32_t i = 0; i < k; ++i) vc[i] = f * z[i];
  }
}

void homoptlp_mulA(homoptlp_state &st, double alpha, std::vector<double> &y, double beta,
                   const std::vector<double> &x)
{
  const spmatt *A = st.prob->A;
  if (alpha != 1.0)
    for (double &v : y) v *= alpha;
  for (int32_t j = 0; j < st.n; ++j) {
    if (x[j] == 0.0) continue;
    const double a = beta * x[j];
    for (int64_t e = A->begin[j]; e < A->end[j]; ++e) y[A->index[e]] += a * A->value[e];
  }
  ++st.nmulA;
}

void homoptlp_mulAt(homoptlp_state &st, const std::vector<double> &y, std::vector<double> &out)
{
  const spmatt *A = st.prob->A;
  out.assign(st.n, 0.0);
  for (int32_t j = 0; j < st.n; ++j) {
    double t = 0.0;
    for (int64_t e = A->begin[j]; e < A->end[j]; ++e) t += A->value[e] * y[A->index[e]];
    out[j] = t;
  }
  ++st.nmulAt;
}

// The direction for the right-hand sides (η, r_xs, r_wv, r_τκ) at p. On
// the cone's columns r_xs holds the right side t of the cone's linearized
// complementarity ds = −W² dx + t (see homoptlp_conerhs).
int32_t homoptlp_direction(homoptlp_state &st, const point &p, double eta,
                           const std::vector<double> &rxs, const std::vector<double> &rwv,
                           double rtk, point &d)
{
  const int32_t m = st.m, n = st.n, nn = st.nn;
  const homoptlp_problem *prob = st.prob;
  const std::vector<char> &up = st.up;
  const std::vector<double> &u = st.u, &rd = st.rd, &ru = st.ru, &rp = st.rp;
  const std::vector<double> &dx2 = st.dx2, &dy2 = st.dy2;
  const double rg = st.rg;
  std::vector<double> r1(n), q(m);
  for (int32_t j = 0; j < n; ++j) {
    r1[j] = eta * rd[j] - (j < nn ? rxs[j] / p.x[j] : rxs[j]);
    if (up[j]) r1[j] += (rwv[j] - eta * p.v[j] * ru[j]) / p.w[j];
  }
  for (int32_t i = 0; i < m; ++i) q[i] = eta * rp[i];
  std::vector<double> dx1, dy1;
  if (int32_t r = st.normalsolve(r1, q, dx1, dy1)) return r;
  // The gap row: −gᵀdx + bᵀdy + (uᵀV u/W + κ/τ) dτ = η r_g + uᵀ(r_wv − η V r_u)/W + r_τκ/τ
  // with g = c + V u/W.
  double num = eta * rg + rtk / p.tau, den = p.kappa / p.tau;
  for (int32_t j = 0; j < n; ++j) {
    double g = prob->c[j];
    if (up[j]) {
      g += p.v[j] * u[j] / p.w[j];
      num += u[j] * (rwv[j] - eta * p.v[j] * ru[j]) / p.w[j];
      den += u[j] * p.v[j] * u[j] / p.w[j];
    }
    num += g * dx1[j];
    den -= g * dx2[j];
  }
  for (int32_t i = 0; i < m; ++i) {
    num -= prob->b[i] * dy1[i];
    den += prob->b[i] * dy2[i];
  }
  const double dtau = den != 0.0 ? num / den : 0.0;
  d.x.assign(n, 0.0);
  d.s.assign(n, 0.0);
  d.w.assign(n, 0.0);
  d.v.assign(n, 0.0);
  d.y.assign(m, 0.0);
  for (int32_t i = 0; i < m; ++i) d.y[i] = dy1[i] + dtau * dy2[i];
  for (int32_t j = 0; j < n; ++j) {
    d.x[j] = dx1[j] + dtau * dx2[j];
    if (j >= nn) continue;
    d.s[j] = (rxs[j] - p.s[j] * d.x[j]) / p.x[j];
    if (up[j]) {
      d.w[j] = eta * ru[j] - d.x[j] + u[j] * dtau;
      d.v[j] = (rwv[j] - p.v[j] * d.w[j]) / p.w[j];
    }
  }
  if (st.k > 0) {
    st.conescale(d.x.data() + nn, d.s.data() + nn, false);
    for (int32_t j = nn; j < n; ++j) d.s[j] = rxs[j] - d.s[j];
  }
  d.tau = dtau;
  d.kappa = (rtk - p.kappa * dtau) / p.tau;
  return 0;
}

// The right side t of the cone's linearized complementarity at p,
// ds = −W² dx + t with
//
//   t = −ζ s + μt J x/(xᵀJx) − θ W̄ arrow(v)⁻¹ h,
//
// the Newton step on (W x)∘(W⁻¹ s) = μt e less the second-order term h
// (a Jordan product of scaled directions; none when null): W J v/(vᵀJv)
// = J x/(xᵀJx) is the scaled centre. Written into the cone's entries of t.
void homoptlp_conerhs(const homoptlp_state &st, const point &p, double zeta, double mut,
                      const double *h, std::vector<double> &t)
{
  const int32_t nn = st.nn, k = st.k, r = k - 1;
  const double *x = p.x.data() + nn, *s = p.s.data() + nn;
  double *out = t.data() + nn;
  const double c = mut / cone_det(x, k);
  for (int32_t i = 0; i < k; ++i) out[i] = -zeta * s[i] + c * (i == r ? x[i] : -x[i]);
  if (!h) return;
  std::vector<double> z(k);
  homoptlp_coneinvmul(st.cv.data(), k, h, z.data());
  homoptlp_conemul(st.cw.data(), k, z.data(), z.data());
  for (int32_t i = 0; i < k; ++i) out[i] -= st.theta * z[i];
}

// The largest steps toward the boundary along d, each at most 1/f: αp for
// x, w and τ, αd for s, v and κ; τ and κ limit both.
void homoptlp_maxstep(const homoptlp_state &st, const point &p, const point &d, double f,
                      double *ap, double *ad)
{
  const double start = 1.0 / f;
  const auto ratio = [&](const std::vector<double> &a, const std::vector<double> &da,
                         bool upperonly) {
    double step = start;
    for (size_t j = 0; j < static_cast<size_t>(st.nn); ++j) {
      if (upperonly && !st.up[j]) continue;
      if (a[j] + step * da[j] < 0.0) step = std::min(step, -a[j] / da[j]);
    }
    return step;
  };
  double a = std::min(ratio(p.x, d.x, false), ratio(p.w, d.w, true));
  double b = std::min(ratio(p.s, d.s, false), ratio(p.v, d.v, true));
  if (st.k > 0) {
    const int32_t nn = st.nn;
    const double *x = p.x.data() + nn, *dx = d.x.data() + nn;
    const double *s = p.s.data() + nn, *ds = d.s.data() + nn;
    const double axf = cone_maxstep(x, dx, st.k, start), asf = cone_maxstep(s, ds, st.k, start);
    a = std::min(a, axf);
    b = std::min(b, asf);
    if (st.loglevel >= 9) {
      const char *fmt = "%-12s: %-12.4e  %-12s: %-12.4e\n";
      sysenv_printf(st.sys, fmt, "axf", axf, "asf", asf);
      if (st.loglevel >= 10) {
        // The coefficients of the cone quadratics along the direction.
        const int32_t r = st.k - 1;
        double xqdxf = x[r] * dx[r], dxqdxf = dx[r] * dx[r];
        double sqdsf = s[r] * ds[r], dsqdsf = ds[r] * ds[r];
        for (int32_t i = 0; i < r; ++i) {
          xqdxf -= x[i] * dx[i];
          dxqdxf -= dx[i] * dx[i];
          sqdsf -= s[i] * ds[i];
          dsqdsf -= ds[i] * ds[i];
        }
        sysenv_printf(st.sys, fmt, "dxf", dx[r], "dsf", ds[r]);
        sysenv_printf(st.sys, fmt, "xqxf", cone_det(x, st.k), "xqdxf", 2.0 * xqdxf);
        sysenv_printf(st.sys, fmt, "dxqdxf", dxqdxf, "sqsf", cone_det(s, st.k));
        sysenv_printf(st.sys, fmt, "sqdsf", 2.0 * sqdsf, "dsqdsf", dsqdsf);
      }
    }
  }
  double tk = start;
  if (1.0 + d.tau / (p.tau * f) < 0.0) tk = std::min(tk, -p.tau / d.tau);
  if (1.0 + d.kappa / (p.kappa * f) < 0.0) tk = std::min(tk, -p.kappa / d.kappa);
  *ap = std::min(a, tk);
  *ad = std::min(b, tk);
}

// The cone's pair after the steps g (primal) and h (dual) along d: false
// when a point leaves the cone, else its centrality measure
// √(xᵀJx·sᵀJs) in *least (at most xᵀs) and xᵀs in *sum.
bool homoptlp_conepair(const homoptlp_state &st, const point &p, const point &d, double g, double h,
                       double *least, double *sum)
{
  const int32_t nn = st.nn, k = st.k;
  std::vector<double> xt, st2;
  double xq = 0.0, sq = 0.0;
  if (!cone_inside(p.x.data() + nn, d.x.data() + nn, g, k, xt, &xq) ||
      !cone_inside(p.s.data() + nn, d.s.data() + nn, h, k, st2, &sq))
    return false;
  *least = std::sqrt(xq * sq);
  *sum = cone_dot(xt.data(), st2.data(), k);
  return true;
}

// The factors of the step searches: 1, 0.9999, 0.999, 0.99, 0.9, 0.8, 0.7,
// 0.5, 0.4, 0.3, 0.2, 0.1, then a tenth of the previous one each.
double homoptlp_linefactor(int32_t k)
{
  static const double table[12] = {1.0, 0.9999, 0.999, 0.99, 0.9, 0.8,
                                   0.7, 0.5,    0.4,   0.3,  0.2, 0.1};
  return k < 12 ? table[k] : 0.1 * std::pow(0.1, k - 11);
}

// The equal primal and dual step: the first factor of the table whose step
// W = min(αp, αd)·f·factor keeps every complementarity product at least
// β times the predicted average (with the gap check, the first-order
// decrease of the gap must also reach half of η). Returns 1 with
// αp = αd = W, or 0 with both 0 when W fell to the smallest step.
int32_t homoptlp_commonstep(const homoptlp_state &st, const point &p, const point &d, double eta,
                            double f, double beta, bool gapcheck, double *ap, double *ad)
{
  const int32_t n = st.n;
  const double nu = st.ncomp, cgapf = st.cgapf, start = std::min(*ap, *ad);
  double c1 = 0.0, c2 = 0.0;
  if (gapcheck || cgapf <= 1e-8) {
    c1 = p.tau * d.kappa + p.kappa * d.tau;
    c2 = d.tau * d.kappa;
    for (int32_t j = 0; j < n; ++j) {
      c1 += p.x[j] * d.s[j] + p.s[j] * d.x[j];
      c2 += d.x[j] * d.s[j];
      if (!st.up[j]) continue;
      c1 += p.w[j] * d.v[j] + p.v[j] * d.w[j];
      c2 += d.w[j] * d.v[j];
    }
  }
  for (int32_t k = 0;; ++k) {
    const double W = start * f * homoptlp_linefactor(k);
    if (W <= st.sett->tolstepsize) break;
    if (gapcheck && (W * c2 + c1) / cgapf > -0.5 * eta) {
      if (st.loglevel >= 1)
        sysenv_printf(st.sys, "!!!! Decrease in GAP failure %e > %e a: %e dxds: %e xdssdx: %e\n",
                      W * c2 + c1, -0.5 * eta * cgapf, W, c2, c1);
      continue;
    }
    const double gap = cgapf <= 1e-8 ? cgapf + W * c1 + W * W * c2 : cgapf * (1.0 - eta * W);
    const double bound = beta * gap / nu;
    bool ok = (p.kappa + W * d.kappa) * (p.tau + W * d.tau) >= bound;
    if (ok && st.k > 0) {
      double least = 0.0, sum = 0.0;
      ok = homoptlp_conepair(st, p, d, W, W, &least, &sum) && least >= bound;
    }
    for (int32_t j = 0; ok && j < st.nn; ++j) {
      ok = (p.x[j] + W * d.x[j]) * (p.s[j] + W * d.s[j]) >= bound;
      if (ok && st.up[j]) ok = (p.w[j] + W * d.w[j]) * (p.v[j] + W * d.v[j]) >= bound;
    }
    if (ok) {
      *ap = *ad = W;
      return 1;
    }
  }
  *ap = *ad = 0.0;
  return 0;
}

// Different primal and dual steps g (x, w) and h (y, s, v), tried along the
// factor table from the largest steps (times f): the first pair whose
// products, with τ taking the step that leaves it smaller and κ the other,
// stay in the neighbourhood min·ν >= β·Σ, accepted when the gap after
// rescaling to the smaller τ falls by at least half of η times the smaller
// step. Returns 1 with the steps, else 0.
int32_t homoptlp_diffstep(const homoptlp_state &st, const point &p, const point &d, double eta,
                          double f, double beta, double apmax, double admax, double *ap, double *ad)
{
  const int32_t nn = st.nn;
  const double tp = p.tau + apmax * d.tau, td = p.tau + admax * d.tau;
  if (!(tp * 1.1 >= td && td >= 0.9 * tp)) return 0;
  for (int32_t k = 0;; ++k) {
    const double g = f * homoptlp_linefactor(k) * apmax, h = f * homoptlp_linefactor(k) * admax;
    if (std::max(g, h) <= st.sett->tolstepsize) return 0;
    const double taup = p.tau + g * d.tau, taud = p.tau + h * d.tau;
    const double a2 = taud < taup ? h : g, a1 = taud < taup ? g : h;
    double least = (p.kappa + a1 * d.kappa) * (p.tau + a2 * d.tau), sum = least;
    if (st.k > 0) {
      double cl = 0.0, cs = 0.0;
      if (!homoptlp_conepair(st, p, d, g, h, &cl, &cs)) continue;
      least = std::min(least, cl);
      sum += cs;
    }
    for (int32_t j = 0; j < nn; ++j) {
      const double q = (p.x[j] + g * d.x[j]) * (p.s[j] + h * d.s[j]);
      least = std::min(least, q);
      sum += q;
      if (!st.up[j]) continue;
      const double r = (p.w[j] + g * d.w[j]) * (p.v[j] + h * d.v[j]);
      least = std::min(least, r);
      sum += r;
    }
    if (!(least * st.ncomp >= beta * sum)) continue;
    const double rho = taud < taup ? taud / taup : taup / taud;
    if ((1.0 - 0.5 * eta * std::min(g, h)) * st.cgapf >= sum * rho) {
      *ap = g;
      *ad = h;
      return 1;
    }
    return 0;
  }
}

// The largest a in [0, 1] (with its weight b) such that every listed
// entry stays above −1e-6 of its value along a·d + b·dc: for each a the
// feasible weights form an interval, and the a for which it is not empty
// form an interval from 0 on, found by halving from a = 1 down. b is the
// feasible weight nearest to 0. The planar dual simplex of the
// conic-linear optimizer (corweight.h) ends at the same weights up to the
// last digits, but that difference alone moves this iteration's path on
// the dual form of perold and greenbea enough to cost a second solve.
void homoptlp_corweight(const homoptlp_state &st, const point &p, const point &d, const point &dc,
                        const std::vector<int32_t> &xlist, const std::vector<int32_t> &wlist,
                        double *a, double *b)
{
  const auto interval = [&](double al, double &lo, double &hi) {
    lo = -HUGE_VAL;
    hi = HUGE_VAL;
    const auto one = [&](double x, double dx, double dcx) {
      const double r = -(1.0 + 1e-6) * x - al * dx;  // b·dcx >= r
      if (dcx > 0.0)
        lo = std::max(lo, r / dcx);
      else if (dcx < 0.0)
        hi = std::min(hi, r / dcx);
      else if (r > 0.0)
        lo = HUGE_VAL;
    };
    for (int32_t j : xlist) {
      one(p.x[j], d.x[j], dc.x[j]);
      one(p.s[j], d.s[j], dc.s[j]);
    }
    for (int32_t j : wlist) {
      one(p.w[j], d.w[j], dc.w[j]);
      one(p.v[j], d.v[j], dc.v[j]);
    }
    return lo <= hi;
  };
  double lo = 0.0, hi = 0.0, low = 0.0, high = 1.0;
  if (interval(1.0, lo, hi)) {
    low = 1.0;
  } else {
    for (int32_t k = 0; k < 60 && high - low > 1e-12; ++k) {
      const double mid = 0.5 * (low + high);
      (interval(mid, lo, hi) ? low : high) = mid;
    }
  }
  interval(low, lo, hi);
  *a = low;
  *b = lo <= hi ? std::clamp(0.0, lo, hi) : 0.0;
}

// Centrality correctors on the direction d toward the target μt: the
// products of the full step that leave the band [μt·corband, μt/corband]
// are pulled back into it by a corrector direction whose weight comes from
// the largest step it allows; the weighted sum replaces d when it lengthens
// the step. Stops at a step of 0.99999, at a gain below 5 % and after
// maxncor correctors. Returns 0 or the code of a failed solve; *made counts
// the correctors computed.
int32_t homoptlp_centcorrectors(homoptlp_state &st, const point &p, point &d, double mut,
                                int32_t maxncor, int32_t *made)
{
  const int32_t n = st.n;
  const double bmin = mut * st.sett->corband, bmax = mut / st.sett->corband;
  double ap = 0.0, ad = 0.0;
  homoptlp_maxstep(st, p, d, 1.0, &ap, &ad);
  double alpha = std::min(ap, ad);
  *made = 0;
  if (st.loglevel >= 10) {
    sysenv_printf(st.sys, "%-12s: %-12.4e", "bmin", bmin);
    sysenv_printf(st.sys, "  %-12s: %-12.4e", "mutarget", mut);
    sysenv_printf(st.sys, "  %-12s: %-12.4e\n", "bmax", bmax);
    sysenv_printf(st.sys, "%-12s: %-12.4e", "ap", ap);
    sysenv_printf(st.sys, "  %-12s: %-12.4e", "ad", ad);
    sysenv_printf(st.sys, "  %-12s: %-s\n", "Neigh.", "yes");
  }
  const auto correction = [&](double prod) {
    return prod < bmin ? prod - bmin : (prod > bmax ? prod - bmax : 0.0);
  };
  std::vector<double> rxs(n), rwv(n, 0.0);
  std::vector<int32_t> xlist, wlist;
  while (alpha < 0.99999 && *made < maxncor) {
    xlist.clear();
    wlist.clear();
    std::vector<double> cx(n, 0.0), cw(n, 0.0);
    double sum = 0.0;
    // The cone's products are not corrected: its rows only keep the target.
    for (int32_t j = 0; j < st.nn; ++j) {
      cx[j] = correction((p.x[j] + d.x[j]) * (p.s[j] + d.s[j]));
      if (cx[j] != 0.0) xlist.push_back(j);
      sum += cx[j];
      if (!st.up[j]) continue;
      cw[j] = correction((p.w[j] + d.w[j]) * (p.v[j] + d.v[j]));
      if (cw[j] != 0.0) wlist.push_back(j);
      sum += cw[j];
    }
    const double ctk = correction((p.kappa + d.kappa) * (p.tau + d.tau));
    sum += ctk;
    if (st.loglevel >= 10 && st.k > 0) {
      std::vector<double> xp(st.k), sp(st.k);
      for (int32_t i = 0; i < st.k; ++i) {
        xp[i] = p.x[st.nn + i] + d.x[st.nn + i];
        sp[i] = p.s[st.nn + i] + d.s[st.nn + i];
      }
      sysenv_printf(st.sys, "%-12s: %-12.4e", "xqxp", cone_det(xp.data(), st.k));
      sysenv_printf(st.sys, "  %-12s: %-12.4e\n", "sqsp", cone_det(sp.data(), st.k));
    }
    if (xlist.empty() && wlist.empty() && ctk == 0.0) break;
    ++*made;
    if (st.loglevel >= 10) {
      sysenv_printf(st.sys, "%-12s: %-12.4e", "alpha", alpha);
      sysenv_printf(st.sys, "  %-12s: %-12d  %-12s: %-12.4e\n", "Size",
                    static_cast<int32_t>(xlist.size() + wlist.size() + (ctk != 0.0 ? 1 : 0)), "sum",
                    sum);
    }
    const double muc = sum / st.ncomp;
    for (int32_t j = 0; j < st.nn; ++j) {
      rxs[j] = muc - cx[j];
      if (st.up[j]) rwv[j] = muc - cw[j];
    }
    if (st.k > 0) homoptlp_conerhs(st, p, 0.0, muc, nullptr, rxs);
    point dc;
    if (const int32_t r = homoptlp_direction(st, p, 0.0, rxs, rwv, muc - ctk, dc)) return r;
    double q = dc.tau * dc.kappa + dot(dc.x, dc.s) + dot(dc.w, dc.v);
    if (st.loglevel >= 10) {
      // The gap equation of the corrector: cᵀdxc − bᵀdyc + uᵀdvc + dκc.
      double gres = dc.kappa;
      for (int32_t j = 0; j < n; ++j) gres += st.prob->c[j] * dc.x[j] + st.u[j] * dc.v[j];
      for (int32_t i = 0; i < st.m; ++i) gres -= st.prob->b[i] * dc.y[i];
      sysenv_printf(st.sys, "%-12s: %-12.4e  %-12s: %-12.4e  %-12s: %-12.4e\n", "mu", muc,
                    "dxc'dsc", q, "gres", std::fabs(gres));
    }
    if (!(st.cgapf >= 8.0 * std::fabs(q))) break;
    double a = 0.0, b = 0.0;
    homoptlp_corweight(st, p, d, dc, xlist, wlist, &a, &b);
    if (!(a >= alpha && b > 1e-8 * a)) break;
    point cand = d;
    const double t = b / a;
    homoptlp_state::axpy(t, dc.x, cand.x);
    homoptlp_state::axpy(t, dc.s, cand.s);
    homoptlp_state::axpy(t, dc.w, cand.w);
    homoptlp_state::axpy(t, dc.v, cand.v);
    homoptlp_state::axpy(t, dc.y, cand.y);
    cand.tau += t * dc.tau;
    cand.kappa += t * dc.kappa;
    homoptlp_maxstep(st, p, cand, 1.0, &ap, &ad);
    const double next = std::min(ap, ad);
    if (next < alpha) break;
    d = std::move(cand);
    const double old = alpha;
    alpha = next;
    if (next < 1.05 * old) break;
  }
  return 0;
}

// The basis guess from the predictor direction d: a variable whose value
// changes relatively less than its dual is taken as basic (2), else as
// nonbasic (3). Counts the changes against the working statuses and the
// uncertain indicators (|dx/x − ds/s| <= 0.75).
void homoptlp_indicators(const homoptlp_state &st, const point &p, const point &d,
                         std::vector<int32_t> &xwork, std::vector<int32_t> &uwork, int32_t *changes,
                         int32_t *uncertain)
{
  *changes = *uncertain = 0;
  const auto one = [&](double x, double dx, double s, double ds, int32_t &status) {
    const int32_t now = x * std::fabs(ds) >= s * std::fabs(dx) ? 2 : 3;
    if (std::fabs(dx * s - ds * x) <= 0.75 * x * s) ++*uncertain;
    if (now != status) ++*changes;
    status = now;
  };
  // The cone's columns stay basic (free variables).
  for (int32_t j = 0; j < st.nn; ++j) {
    one(p.x[j], d.x[j], p.s[j], d.s[j], xwork[j]);
    if (st.up[j]) one(p.w[j], d.w[j], p.v[j], d.v[j], uwork[j]);
  }
}

// The number of basic guesses.
int32_t homoptlp_countbasic(const homoptlp_state &st, const std::vector<int32_t> &xs,
                            const std::vector<int32_t> &us)
{
  int32_t count = 0;
  for (int32_t j = 0; j < st.n; ++j) {
    if (xs[j] == 2) ++count;
    if (st.up[j] && us[j] == 2) ++count;
  }
  return count;
}

// The guess of a run that did not end optimal, from the last point: a
// column is basic when its dual is small against its value (scaled by the
// column's largest entry), a bound slack when it is at least its dual. An
// empty column keeps its guess when few columns are bounded (one never
// guessed gets one as if its largest entry were 1); its bound slack is
// judged all the same.
void homoptlp_repairstatus(homoptlp_state &st, const point &p)
{
  const spmatt *A = st.prob->A;
  int32_t nu = 0;
  for (int32_t j = 0; j < st.n; ++j) nu += st.up[j] ? 1 : 0;
  for (int32_t j = 0; j < st.nn; ++j) {
    // The bound slack by itself, whatever the column's entries.
    if (st.up[j]) {
      if (st.ustatus[j] != 2 && p.w[j] >= p.v[j])
        st.ustatus[j] = 2;
      else if (st.ustatus[j] != 3 && p.w[j] <= p.v[j])
        st.ustatus[j] = 3;
    }
    double a = 0.0;
    for (int64_t e = A->begin[j]; e < A->end[j]; ++e) a = std::max(a, std::fabs(A->value[e]));
    if (2 * nu > st.nn)
      a = std::max(a, 1.0);
    else if (a == 0.0 && st.xstatus[j] != 0)
      continue;
    if (a == 0.0) a = 1.0;
    if (st.xstatus[j] != 2 && p.s[j] <= a * a * p.x[j])
      st.xstatus[j] = 2;
    else if (st.xstatus[j] != 3 && p.s[j] >= a * a * p.x[j])
      st.xstatus[j] = 3;
  }
}

// Factors A D⁻¹ Aᵀ; a factorization that fails on a singular pivot is
// retried with the pivot regularization reg raised a hundredfold, up to
// 1e-4. Returns 0 or the factorization's code.
int32_t factorize(homoptlp_state &st, const spmatt *At, double &reg)
{
  int32_t r = 0;
  for (;;) {
    ipfac_putdouparam(st.fac, IPFAC_DPAR_RELTOL, 1e-14);
    ipfac_putdouparam(st.fac, IPFAC_DPAR_RELREG, st.relreg);
    ipfac_putdouparam(st.fac, IPFAC_RTOL_ABSSREGU, std::max(reg, st.reguy * st.reguy));
    r = ipfac_factorkernel(st.fac, st.dinv.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
                           st.prob->A, At, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr,
                           nullptr, nullptr, 0);
    if (r != 2 && r != 4) break;
    if (reg >= 1e-4) break;
    reg *= 100.0;
  }
  return r;
}

// The residuals of p,
//
//   rp = τ b − A x,  ru = τ u − x − w,  rd = τ c − Aᵀy − s + v,
//   rg = κ + cᵀx − bᵀy + uᵀv,
//
// and their measures: infinity norms with and without the τ terms, squared
// 2-norms and the merits, the complementarity cgapf = τκ + xᵀs + wᵀv, its
// average μ = cgapf/ν, the centrality lpval (smallest product over μ), the
// objectives and the relative gap.
// The argument block of the three measuring tasks: each writes only its own
// outputs (and its own residual vectors and product counter in the state).
struct measure {
  homoptlp_state *st;
  const point *p;
  double cgap = 0.0, least = 0.0, xq = 0.0, sq = 0.0;               // complementarity task
  double cx = 0.0, pinf = 0.0, pfeas = 0.0, presq = 0.0;            // primal task
  double by = 0.0, uv = 0.0, dinf = 0.0, dfeas = 0.0, dresq = 0.0;  // dual task
};

// τκ + xᵀs + wᵀv and the smallest of these products.
void homoptlp_compltask(void *data)
{
  auto *a = static_cast<measure *>(data);
  const homoptlp_state &st = *a->st;
  const point &p = *a->p;
  a->least = a->cgap = p.tau * p.kappa;
  for (int32_t j = 0; j < st.n; ++j) {
    a->cgap += p.x[j] * p.s[j];
    if (j >= st.nn) continue;
    a->least = std::min(a->least, p.x[j] * p.s[j]);
    if (!st.up[j]) continue;
    a->cgap += p.w[j] * p.v[j];
    a->least = std::min(a->least, p.w[j] * p.v[j]);
  }
  if (st.k > 0) {
    // The cone's pair enters with √(xᵀJx·sᵀJs), which is at most xᵀs.
    a->xq = cone_det(p.x.data() + st.nn, st.k);
    a->sq = cone_det(p.s.data() + st.nn, st.k);
    a->least = std::min(a->least, std::sqrt(std::max(a->xq, 0.0) * std::max(a->sq, 0.0)));
  }
}

// cᵀx, rp = τ b − A x, ru = τ u − x − w and their measures.
void homoptlp_primaltask(void *data)
{
  auto *a = static_cast<measure *>(data);
  homoptlp_state &st = *a->st;
  const point &p = *a->p;
  const int32_t m = st.m, n = st.n;
  std::vector<double> ax(m, 0.0);
  homoptlp_mulA(st, 0.0, ax, 1.0, p.x);
  a->pinf = infnorm(ax);
  st.rp.assign(m, 0.0);
  st.ru.assign(n, 0.0);
  for (int32_t i = 0; i < m; ++i) st.rp[i] = st.prob->b[i] * p.tau - ax[i];
  a->cx = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    a->cx += st.prob->c[j] * p.x[j];
    if (!st.up[j]) continue;
    a->pinf = std::max(a->pinf, std::fabs(p.x[j] + p.w[j]));
    st.ru[j] = st.u[j] * p.tau - p.x[j] - p.w[j];
  }
  a->pfeas = std::max(infnorm(st.rp), infnorm(st.ru));
  a->presq = dot(st.rp, st.rp) + dot(st.ru, st.ru);
}

// bᵀy, uᵀv, rd = τ c − Aᵀy − s + v and their measures.
void homoptlp_dualtask(void *data)
{
  auto *a = static_cast<measure *>(data);
  homoptlp_state &st = *a->st;
  const point &p = *a->p;
  const int32_t m = st.m, n = st.n;
  std::vector<double> aty;
  homoptlp_mulAt(st, p.y, aty);
  st.rd.assign(n, 0.0);
  a->dinf = 0.0;
  a->uv = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    const double t = aty[j] + p.s[j] - p.v[j];
    a->dinf = std::max(a->dinf, std::fabs(t));
    st.rd[j] = st.prob->c[j] * p.tau - t;
    a->uv += st.u[j] * p.v[j];
  }
  a->by = 0.0;
  for (int32_t i = 0; i < m; ++i) a->by += st.prob->b[i] * p.y[i];
  a->dfeas = infnorm(st.rd);
  a->dresq = dot(st.rd, st.rd);
}

// The residuals of p, measured by the three tasks side by side, and the
// measures that combine them.
void homoptlp_residuals(homoptlp_state &st, const point &p)
{
  measure a;
  a.st = &st;
  a.p = &p;
  const cotton_job jobs[3] = {homoptlp_compltask, homoptlp_primaltask, homoptlp_dualtask};
  void *const data[3] = {&a, &a, &a};
  if (cotton_invoke32(st.cotton, 3, jobs, data) != COTTON_OK)
    for (int32_t k = 0; k < 3; ++k) jobs[k](&a);
  st.cx = a.cx;
  st.by = a.by;
  st.uv = a.uv;
  st.rg = p.kappa + st.cx - st.by + st.uv;
  st.pfeasinff = a.pinf;
  st.dfeasinff = a.dinf;
  st.pfeasf = a.pfeas;
  st.dfeasf = a.dfeas;
  st.gfeasf = std::fabs(st.rg);
  st.presq = a.presq;
  st.dresq = a.dresq;
  st.gressq = st.rg * st.rg;
  st.meritfeasif = std::max({st.pfeasf, st.dfeasf, st.gfeasf});
  st.meritfeas2f = std::sqrt(p.tau * st.gressq / p.kappa + st.presq + st.dresq);
  st.cgapf = a.cgap;
  st.xqxf = a.xq;
  st.sqsf = a.sq;
  st.mu = st.cgapf / st.ncomp;
  st.lpval = st.cgapf > 0.0 ? a.least / st.mu : HUGE_VAL;
  st.pobj = st.cx / p.tau;
  st.dobj = (st.by - st.uv) / p.tau;
  st.relgap = std::min(std::max(st.cgapf - p.tau * p.kappa, 0.0) / (p.tau * p.tau),
                       std::fabs(st.pobj - st.dobj)) /
              std::max(1.0, std::min(std::fabs(st.pobj), std::fabs(st.dobj)));
}

// The termination tests on the measured point p, with the gap code a
// (below −1, −1, 0, above 0: the gap tolerance times 0.001, 0.01, 1, 100)
// and the relaxation r (above 0: the feasibility and infeasibility
// tolerances times 100; below 0: the gap tolerance a hundred times
// tighter). Optimal when the residuals are within the feasibility
// tolerances relative to the data's scale (times τ) and the relative gap
// within the gap tolerance; a dual infeasibility certificate when cᵀx < 0
// dominates the primal residuals without the τ terms, a primal one when
// bᵀy − uᵀv > 0 dominates the dual ones (the primal one loses to the dual
// one when it is the weaker of the two). A τ below the relaxed
// infeasibility tolerance also makes a certificate unless residualonly is
// set. Returns 1 with the statuses and the solution in res when a status
// was found, else 0.
int32_t homoptlp_checkstatus(homoptlp_state &st, const point &p, int32_t a, int32_t r,
                             homoptlp_result *res, bool residualonly)
{
  const int32_t m = st.m, n = st.n;
  const homoptlp_settings *sett = st.sett;
  res->prosta = res->solsta = 0;
  res->relaxed = 0;
  double g = a < -1 ? 0.001 : a == -1 ? 0.01 : a == 0 ? 1.0 : 100.0;
  const double rho = r > 0 ? 100.0 : 1.0;
  if (r < 0) g *= 0.01;
  const double tp = std::max((1.0 + st.pscale) * sett->tolpfeas * p.tau, 1e-12) * rho;
  const double td = std::max((1.0 + st.dscale) * sett->toldfeas * p.tau, 1e-12) * rho;
  const int32_t log = st.loglevel;
  if (log >= 10) {
    sysenv_printf(st.sys, "%d: relax: %e relaxing: %d\n", 4825, rho, r);
    sysenv_printf(st.sys,
                  "pfeasf: %8.1e dfeasf: %8.1e tau: %e tolrpf: %6.1e tolrdf: %6.1e tolrgap: %6.1e "
                  "by: %e\n",
                  st.pfeasf, st.dfeasf, p.tau, sett->tolpfeas, sett->toldfeas, sett->tolrelgap,
                  st.by - st.uv);
    sysenv_printf(st.sys, "Primal feasible: %e <= %e\n", st.pfeasf, tp);
    sysenv_printf(st.sys, "Dual feasible  : %e <= %e\n", st.dfeasf, td);
  }
  if (log >= 10 && st.pfeasf <= tp && st.dfeasf < td)
    sysenv_printf(st.sys, "Relgap: %e tolrgap: %e\n", st.relgap, sett->tolrelgap);
  if (st.pfeasf <= tp && st.dfeasf < td && st.relgap <= g * sett->tolrelgap) {
    if (log >= 6) sysenv_printf(st.sys, "New solution status: %d\n", 1);
    const double inv = 1.0 / p.tau;
    for (int32_t j = 0; j < n; ++j) {
      res->x[j] = p.x[j] * inv;
      res->s[j] = p.s[j] * inv;
      res->v[j] = p.v[j] * inv;
    }
    for (int32_t i = 0; i < m; ++i) res->y[i] = p.y[i] * inv;
    res->prosta = res->solsta = 1;
    res->relaxed = rho > 1.0 || g > 1.0 ? 1 : 0;
    return 1;
  }
  const double e = sett->tolinfeas, sigma = rho * e;
  const bool smalltau = p.tau <= sigma && !residualonly;
  if (log >= 11) sysenv_printf(st.sys, "Infeas. check. by: %e cx: %e\n", st.by - st.uv, st.cx);
  const double bnorm = std::max(st.nb, st.nuu);
  const auto weight = [&](double q) {
    return r < 0 ? std::max(q, 1.0) : r == 0 ? q : std::min(q, 1.0);
  };
  bool dualcert = false;
  if (st.cx < 0.0) {
    const double t = weight(st.nc / std::max({1.0, st.anorm, bnorm}));
    if (log >= 10) {
      sysenv_printf(st.sys,
                    "Dual infeas. check. cx : %e pfeasinff: %.2e rtemp: %.2e tau: %.2e %.2e\n",
                    st.cx, st.pfeasinff, t, p.tau, bnorm * p.tau);
      sysenv_printf(st.sys, "Dual infeas. check. tol: %.2e rel: %.2e rtemp: %.2e\n", e,
                    st.pfeasinff / (-st.cx), t);
    }
    dualcert =
        e * (-st.cx) > t * st.pfeasinff || (smalltau && -st.cx >= p.tau * std::sqrt(sigma) * st.nc);
  }
  bool primalcert = false;
  const double by = st.by - st.uv;
  if (by > 0.0) {
    const double t = weight(bnorm / std::max({1.0, st.anorm, st.nc}));
    if (log >= 10)
      sysenv_printf(st.sys,
                    "Primal infeasibility check: by: %e  eps: %e. dfeasinff: %e rtemp: %e "
                    "Checking: %e by*eps >= dfeasinff*rtemp: %e\n",
                    by, e, st.dfeasinff, t, e * by, t * st.dfeasinff);
    primalcert = e * by >= t * st.dfeasinff || (smalltau && by >= p.tau * std::sqrt(sigma) * bnorm);
    if (primalcert && dualcert && st.pfeasinff / (-st.cx) <= st.dfeasinff / by) primalcert = false;
  }
  if (primalcert) {
    for (int32_t i = 0; i < m; ++i) res->y[i] = p.y[i] / by;
    for (int32_t j = 0; j < n; ++j) {
      res->s[j] = p.s[j] / by;
      res->v[j] = p.v[j] / by;
    }
    res->prosta = 4;
    res->solsta = 5;
    if (log >= 6) sysenv_printf(st.sys, "New solution status: %d\n", 5);
    return 1;
  }
  if (dualcert) {
    for (int32_t j = 0; j < n; ++j) res->x[j] = st.up[j] ? 0.0 : p.x[j] / (-st.cx);
    res->prosta = 5;
    res->solsta = 6;
    if (log >= 6) sysenv_printf(st.sys, "New solution status: %d\n", 6);
    return 1;
  }
  return 0;
}

}  // namespace

namespace {

// The check of a direction d, computed with residual weight η toward the
// target μt, against the linear Newton equations: the first-order and
// second-order complementarity sums and the residuals of the primal, bound,
// dual and gap rows. Prints only from log level 2 on.
void homoptlp_printcheck(int32_t number, homoptlp_state &st, const point &p, const point &d,
                         double mut, double eta)
{
  if (st.loglevel < 2) return;
  const int32_t m = st.m, n = st.n;
  const homoptlp_problem *prob = st.prob;
  sysenvt *sys = st.sys;
  if (st.loglevel >= 9) sysenv_printf(sys, "%-12s: %-d\n", "Check", number);
  double q = p.tau * d.kappa + p.kappa * d.tau, p2 = d.tau * d.kappa;
  for (int32_t j = 0; j < n; ++j) {
    q += p.x[j] * d.s[j] + p.s[j] * d.x[j];
    p2 += d.x[j] * d.s[j];
    if (!st.up[j]) continue;
    q += p.w[j] * d.v[j] + p.v[j] * d.w[j];
    p2 += d.w[j] * d.v[j];
  }
  const double er = st.cgapf + q - st.ncomp * mut;
  sysenv_printf(sys, "%-12s: %-12.4e", "xds+sdx", q);
  sysenv_printf(sys, "  %-12s: %-12.4e", "er(xds+sdx)", er);
  sysenv_printf(sys, "  %-12s: %-12.4e", "rer(xds+sdx)", er / st.cgapf);
  sysenv_printf(sys, "  %-12s: %-12.4e", "dx'ds", p2);
  sysenv_printf(sys, "  %-12s: %-12.4e", "re(dx'ds)", p2 / st.cgapf);
  sysenv_printf(sys, "\n");
  sysenv_printf(sys, "%-12s: %-12.4e", "dtau", d.tau);
  sysenv_printf(sys, "\n");
  // A dx − b dτ − η rp; dx + dw − u dτ − η ru; Aᵀdy + ds − dv − c dτ − η rd;
  // −cᵀdx + bᵀdy − uᵀdv − dκ − η rg.
  std::vector<double> pr(m, 0.0), dr;
  homoptlp_mulA(st, 0.0, pr, 1.0, d.x);
  for (int32_t i = 0; i < m; ++i) pr[i] -= prob->b[i] * d.tau + eta * st.rp[i];
  homoptlp_mulAt(st, d.y, dr);
  double gr = -d.kappa - eta * st.rg, presq = dot(pr, pr), dresq = 0.0, pupi = 0.0;
  double presi = infnorm(pr), dresi = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    dr[j] += d.s[j] - d.v[j] - prob->c[j] * d.tau - eta * st.rd[j];
    dresq += dr[j] * dr[j];
    dresi = std::max(dresi, std::fabs(dr[j]));
    gr += -prob->c[j] * d.x[j] - st.u[j] * d.v[j];
    if (!st.up[j]) continue;
    const double bu = d.x[j] + d.w[j] - st.u[j] * d.tau - eta * st.ru[j];
    presq += bu * bu;
    pupi = std::max(pupi, std::fabs(bu));
  }
  for (int32_t i = 0; i < m; ++i) gr += prob->b[i] * d.y[i];
  presi = std::max(presi, pupi);
  if (st.loglevel >= 9)
    sysenv_printf(sys, "%-12s: %-12.4e  %-12s: %-12.4e  %-12s: %-12.4e\n", "pres", std::sqrt(presq),
                  "dres", std::sqrt(dresq), "gres", std::fabs(gr));
  sysenv_printf(sys, "%-12s: %-12.4e  %-12s: %-12.4e  %-12s: %-12.4e", "presi", presi, "dresi",
                dresi, "gresi", std::fabs(gr));
  sysenv_printf(sys, "  %-12s: %-12.4e  %-12s: %-12.4e\n", "presupi", pupi, "dresupi", 0.0);
}

// The cone's Nesterov–Todd scaling at p: θ = (sᵀJs/xᵀJx)^(1/4), the point
// w = (s/θ + θ J x)/√(2(xᵀs + √(xᵀJx·sᵀJs))), for which W = θ W̄ maps x to
// W⁻¹ s, the scaled point v = W x, and the cone's diagonal θ⁻² in dinv
// (the part −J of W⁻², on the body; the root's column is empty).
void homoptlp_conescaling(homoptlp_state &sv, const point &p)
{
  const int32_t nn = sv.nn, k = sv.k, r = k - 1;
  const double *x = p.x.data() + nn, *s = p.s.data() + nn;
  const double xq = cone_det(x, k), sq = cone_det(s, k);
  sv.theta = std::sqrt(std::sqrt(sq / xq));
  const double th = sv.theta;
  const double den = std::sqrt(2.0 * (cone_dot(x, s, k) + std::sqrt(xq * sq)));
  sv.cw.resize(k);
  for (int32_t i = 0; i < k; ++i) sv.cw[i] = (s[i] / th + th * (i == r ? x[i] : -x[i])) / den;
  sv.cv.resize(k);
  homoptlp_conemul(sv.cw.data(), k, x, sv.cv.data());
  for (double &a : sv.cv) a *= th;
  sv.rho = 2.0 / (th * th);
  for (int32_t j = nn; j < sv.n; ++j) sv.dinv[j] = 1.0 / (th * th);
}

// The smallest eigenvalue (θ(w_r − ‖w_b‖₂))² of the cone's scaling W².
double homoptlp_conelmin(const homoptlp_state &sv)
{
  const double lmin = sv.theta * (sv.cw[sv.k - 1] - cone_bodynorm(sv.cw.data(), sv.k));
  return lmin * lmin;
}

// The predictor at p (its residuals measured): the scaling D = S/X + V/W,
// the factorization of A D⁻¹ Aᵀ, the solution for the τ column and the
// affine direction toward zero complementarity. Returns 0, 1 when memory
// ran out, or another code of the factorization or the solve.
int32_t homoptlp_factor(homoptlp_state &sv, const spmatt *At, const point &p, double &reg,
                        point &da)
{
  const int32_t m = sv.m, n = sv.n, nn = sv.nn;
  const homoptlp_problem *prob = sv.prob;
  sv.dinv.assign(n, 0.0);
  sv.dscal.assign(n, 0.0);
  double floor = sv.regux * sv.regux;
  if (sv.regumu > 0.0) floor *= std::min(1.0, sv.mu / sv.regumu);
  for (int32_t j = 0; j < nn; ++j) {
    double d = p.s[j] / p.x[j];
    if (sv.up[j]) d += p.v[j] / p.w[j];
    sv.dscal[j] = d;
    sv.dinv[j] = 1.0 / std::max(d, floor);
  }
  sv.conereg2 = 1.0;
  if (sv.k > 0) {
    homoptlp_conescaling(sv, p);
    if (floor > 0.0) {
      // λmin(W²) = (θ(w_r − ‖w_b‖))².
      const double lmin = homoptlp_conelmin(sv);
      sv.conereg2 = lmin > 0.0 ? floor / lmin + 1.0 : 1.0;
      sv.rho /= sv.conereg2;
      for (int32_t j = nn; j < n; ++j) sv.dinv[j] /= sv.conereg2;
    }
  }
  // A failed factorization is retried with a larger regularization of the
  // pivots (dependent rows make A D⁻¹ Aᵀ singular).
  if (m > 0) {
    if (const int32_t st = factorize(sv, At, reg)) return st;
    if (sv.k > 0) {
      // The rank-one term ρ a aᵀ of the cone, a = A g with g = J w.
      std::vector<double> g(n, 0.0);
      for (int32_t i = 0; i + 1 < sv.k; ++i) g[nn + i] = -sv.cw[i];
      sv.ca.assign(m, 0.0);
      homoptlp_mulA(sv, 0.0, sv.ca, 1.0, g);
      std::vector<double> rhs = sv.ca;
      sv.za.assign(m, 0.0);
      if (const int32_t st = sv.m0solve(rhs, sv.za)) return st;
      sv.smden = 1.0 + sv.rho * dot(sv.ca, sv.za);
    }
  }
  std::vector<double> chat(n), bb(prob->b, prob->b + m);
  for (int32_t j = 0; j < n; ++j)
    chat[j] = prob->c[j] - (sv.up[j] ? p.v[j] * sv.u[j] / p.w[j] : 0.0);
  if (const int32_t st = sv.normalsolve(chat, bb, sv.dx2, sv.dy2)) return st;
  std::vector<double> rxs(n), rwv(n, 0.0);
  for (int32_t j = 0; j < nn; ++j) {
    rxs[j] = -p.x[j] * p.s[j];
    if (sv.up[j]) rwv[j] = -p.w[j] * p.v[j];
  }
  if (sv.k > 0) homoptlp_conerhs(sv, p, 1.0, 0.0, nullptr, rxs);
  return homoptlp_direction(sv, p, 1.0, rxs, rwv, -p.tau * p.kappa, da);
}

// The starting point. With pv and dv balancing the norms of the primal
// data (b, u) and the dual data (c), capped at 1000: the plain start is a
// uniform point scaled by the norms; the other start takes one full
// predictor step from the uniform point (pv, dv) and pulls the result back
// into the interior (nine tenths of it plus a tenth of the uniform point),
// with τ = 1 and κ the average complementarity. A failed predictor falls
// back to the plain start; 1 is returned only when memory ran out.
int32_t homoptlp_startingpoint(homoptlp_state &sv, const spmatt *At, bool plain, double &reg,
                               point &p)
{
  const int32_t m = sv.m, n = sv.n;
  const double nc = sv.nc, nb = std::max(sv.nb, sv.nuu);
  double pv = 1.0, dv = 1.0;
  if (nb <= nc)
    dv = std::min((nc + 1.0) / (nb + 1.0), 1000.0);
  else
    pv = std::min((nb + 1.0) / (nc + 1.0), 1000.0);
  const int32_t nn = sv.nn;
  // The cone's point is its centre: the root at the value, the body 0.
  const auto uniform = [&](double pval, double dval) {
    p.x.assign(n, pval);
    p.s.assign(n, dval);
    for (int32_t j = nn; j + 1 < n; ++j) p.x[j] = p.s[j] = 0.0;
    p.w.assign(n, 0.0);
    p.v.assign(n, 0.0);
    for (int32_t j = 0; j < n; ++j)
      if (sv.up[j]) {
        p.w[j] = pval;
        p.v[j] = dval;
      }
    p.y.assign(m, 0.0);
    p.tau = p.kappa = std::sqrt(pval * dval);
  };
  if (!plain && m > 0) {
    uniform(pv, dv);
    homoptlp_residuals(sv, p);
    point d;
    const int32_t r = homoptlp_factor(sv, At, p, reg, d);
    if (r == 1) return 1;
    if (r == 0) {
      if (sv.loglevel >= 1) {
        // The predictor: its size and its most negative entries.
        double pmin = HUGE_VAL, dmin = HUGE_VAL, wnorm = 0.0, vnorm = 0.0;
        for (int32_t j = 0; j < nn; ++j) {
          pmin = std::min(pmin, d.x[j]);
          dmin = std::min(dmin, d.s[j]);
          if (!sv.up[j]) continue;
          pmin = std::min(pmin, d.w[j]);
          dmin = std::min(dmin, d.v[j]);
          wnorm = std::max(wnorm, std::fabs(d.w[j]));
          vnorm = std::max(vnorm, std::fabs(d.v[j]));
        }
        sysenv_printf(sv.sys, "Initial factor\n");
        sysenv_printf(sv.sys, "||dx||: %e ||ds||: %e\n", infnorm(d.x), infnorm(d.s));
        sysenv_printf(sv.sys, "||dz||: %e ||dt||: %e\n", wnorm, vnorm);
        sysenv_printf(sv.sys, "min(primal): %e\n", pmin);
        sysenv_printf(sv.sys, "min(dual):   %e\n", dmin);
      }
      double comp = 0.0;
      if (sv.k > 0) {
        // The cone's point: the body nine tenths of its value after the
        // step, the root at least nine tenths of the body's norm plus a
        // tenth of the uniform point.
        const auto pull = [&](std::vector<double> &z, const std::vector<double> &dz, double val) {
          for (int32_t j = nn; j < n; ++j) z[j] += dz[j];
          const double nb = cone_bodynorm(z.data() + nn, sv.k);
          z[n - 1] = 0.9 * std::max(nb, z[n - 1]) + 0.1 * val;
          for (int32_t j = nn; j + 1 < n; ++j) z[j] *= 0.9;
        };
        pull(p.x, d.x, pv);
        pull(p.s, d.s, dv);
        comp += cone_dot(p.x.data() + nn, p.s.data() + nn, sv.k);
      }
      for (int32_t j = 0; j < nn; ++j) {
        p.x[j] = 0.9 * std::max(p.x[j] + d.x[j], 0.0) + 0.1 * pv;
        p.s[j] = 0.9 * std::max(p.s[j] + d.s[j], 0.0) + 0.1 * dv;
        comp += p.x[j] * p.s[j];
        if (!sv.up[j]) continue;
        p.w[j] = 0.9 * std::max(p.w[j] + d.w[j], 0.0) + 0.1 * pv;
        p.v[j] = 0.9 * std::max(p.v[j] + d.v[j], 0.0) + 0.1 * dv;
        comp += p.w[j] * p.v[j];
      }
      for (int32_t i = 0; i < m; ++i) p.y[i] = 0.9 * (p.y[i] + d.y[i]);
      p.tau = 1.0;
      p.kappa = sv.ncomp > 1.0 ? comp / (sv.ncomp - 1.0) : 0.0;
      if (sv.loglevel >= 1) {
        double pmin = HUGE_VAL, dmin = HUGE_VAL;
        for (int32_t j = 0; j < nn; ++j) {
          pmin = std::min(pmin, p.x[j]);
          dmin = std::min(dmin, p.s[j]);
          if (!sv.up[j]) continue;
          pmin = std::min(pmin, p.w[j]);
          dmin = std::min(dmin, p.v[j]);
        }
        sysenv_printf(sv.sys, "min(primal): %e\n", pmin);
        sysenv_printf(sv.sys, "min(dual):   %e\n", dmin);
        sysenv_printf(sv.sys, "tau: %e kappa: %e\n", p.tau, p.kappa);
      }
      if (p.kappa > 0.0) return 0;
    }
  }
  const double w = std::sqrt(std::sqrt((nb + 1.0) * (nc + 1.0)));
  if (nb <= nc)
    uniform(w, dv * w);
  else
    uniform(pv * w, w);
  return 0;
}

// The number of centrality correctors per attempt: the setting when it is
// not negative, else chosen from the share of one solve (the
// factorization's solve work plus the iteration's own vector work) in the
// work of a factorization and a solve: the cheaper the solves, the more
// correctors (1 to 10). Solves that are most of the work allow none.
int32_t homoptlp_maxncor(const homoptlp_state &sv, int32_t maxncorset, int32_t nu)
{
  const double fflops = sv.fac ? bigint_todouble(ipfac_getworkcounter(sv.fac, 2)) : 0.0;
  double sflops = sv.fac ? bigint_todouble(ipfac_getworkcounter(sv.fac, 3)) : 0.0;
  sflops += 3.0 * (14.0 * sv.n + 4.0 * sv.m + 18.0 * nu);
  const double tflops = fflops + sflops;
  int32_t maxncor = std::max(maxncorset, 0);
  if (sflops <= 0.7 * tflops) {
    const double share = sflops / tflops;
    const int32_t automatic = share > 0.6    ? 1
                              : share > 0.3  ? 2
                              : share > 0.2  ? 3
                              : share > 0.1  ? 5
                              : share > 0.05 ? 7
                                             : 10;
    maxncor = maxncorset >= 0 ? maxncorset : automatic;
  }
  if (sv.loglevel >= 2) {
    sysenv_printf(sv.sys, "%-12s: %-12.2e\n", "fflops", fflops);
    sysenv_printf(sv.sys, "%-12s: %-12.2e\n", "sflops", sflops);
    sysenv_printf(sv.sys, "%-12s: %-12.2e\n", "tflops", tflops);
    sysenv_printf(sv.sys, "%-12s: %-12.2e\n", "dflops", sflops);
    sysenv_printf(sv.sys, "tflops: %e dflops: %e maxncor: %d\n", tflops, sflops, maxncor);
  }
  return maxncor;
}

// The relay of one iteration: the factorization's statistics refreshed in
// res (there is no factorization object without rows) and the caller's
// progress with code 3, res holding the iteration's measures. Returns the
// answer, 0 without a progress function.
int32_t homslv_progress(homoptlp_state &sv, homoptlp_result *res, homoptlp_progress progress,
                        void *data)
{
  if (!progress) return 0;
  if (sv.fac) homslv_copyfactstats(sv.fac, res);
  return progress(data, 3, res);
}

int32_t iterate(const homoptlp_env *env, const homoptlp_settings *sett,
                const homoptlp_problem *prob, homoptlp_result *res, homoptlp_progress progress,
                void *data)
{
  homoptlp_state sv;
  sv.prob = prob;
  sv.sett = sett;
  sv.sys = env->sys;
  sv.cotton = env->cotton;
  sv.loglevel = sett->loglevel;
  const int32_t m = sv.m = prob->m, n = sv.n = prob->n;
  sv.up.assign(n, 0);
  sv.u.assign(n, 0.0);
  int32_t nu = 0;
  for (int32_t j = 0; j < n; ++j)
    if (prob->u && prob->u[j] < kInf) {
      sv.up[j] = 1;
      sv.u[j] = prob->u[j];
      ++nu;
    }
  res->x.assign(n, 0.0);
  res->s.assign(n, 0.0);
  res->v.assign(n, 0.0);
  res->y.assign(m, 0.0);
  res->term = 0;
  res->prosta = res->solsta = 0;
  res->iter = 0;
  // The cone of the free variables: at least a body column and the root,
  // no upper bounds, and a root column without entries.
  sv.k = prob->conedim;
  sv.nn = n - sv.k;
  bool coneok =
      sv.k == 0 || (sv.k >= 2 && sv.k <= n && prob->A->end[n - 1] == prob->A->begin[n - 1]);
  for (int32_t j = sv.nn; coneok && j < n; ++j) coneok = !sv.up[j];
  if (!coneok) {
    res->term = 12;
    return 12;
  }

  // The factorization object over A; its set-up orders the rows once.
  spmatt *At = nullptr;
  spm32t *W = spm32_create(env->sys, env->mathenv, 0, std::max(n, 1), 1);
  spm32t *P = spm32_create(env->sys, env->mathenv, 0, std::max(n, 1), 1);
  spm32t *Q = spm32_create(env->sys, env->mathenv, 0, std::max(n, 1), 1);
  int32_t result = (W && P && Q) ? 0 : 1;
  if (progress && progress(data, 1, res) != 0 && result == 0) result = 5;
  if (result == 0 && spmat_transpose(prob->A, nullptr, 0, 0, &At) == 0) result = 1;
  if (result == 0 && m > 0) {
    sv.fac = ipfac_create(env->sys, env->cotton, env->buf, env->buf2, env->mathenv,
                          std::max(env->numthreads, 1), m, n, 0, 0, 0, 0);
    if (!sv.fac) result = 1;
    if (result == 0) {
      ipfac_putintparam(sv.fac, IPFAC_IPAR_LOGLEVEL, 0);
      ipfac_putintparam(sv.fac, IPFAC_IPAR_DENSECOLS, 1);
      ipfac_putordermethod(sv.fac, sett->ordermethod);
      const int32_t r = ipfac_setup(sv.fac, nullptr, nullptr, nullptr, W, P, Q, prob->A, At,
                                    nullptr, nullptr, nullptr);
      if (r != 0) result = r == 1 ? 1 : 8;
      if (r == 0) homslv_copyfactstats(sv.fac, res);
    }
  }
  if (progress && progress(data, 2, res) != 0 && result == 0) result = 5;

  std::vector<double> absb(prob->b, prob->b + m), absc(prob->c, prob->c + n);
  sv.nb = infnorm(absb);
  sv.nc = infnorm(absc);
  sv.nuu = infnorm(sv.u);
  sv.ncomp = static_cast<double>(sv.nn + nu + 1 + (sv.k > 0 ? 1 : 0));
  for (int32_t j = 0; j < n; ++j)
    for (int64_t e = prob->A->begin[j]; e < prob->A->end[j]; ++e)
      sv.anorm = std::max(sv.anorm, std::fabs(prob->A->value[e]));
  sv.pscale = std::max({1.0, sv.anorm, sv.nb, sv.nuu});
  sv.dscale = std::max({1.0, sv.anorm, sv.nc});
  sv.xwork.assign(n, 0);
  sv.uwork.assign(n, 0);
  sv.xstatus.assign(n, 0);
  sv.ustatus.assign(n, 0);
  for (int32_t j = sv.nn; j < n; ++j) sv.xwork[j] = sv.xstatus[j] = 2;
  sv.bestuncertain = sv.nn + nu;
  if (sv.loglevel >= 4) {
    sysenv_printf(sv.sys, "%-12s: %-12.2e\n", "betal", sett->betal);
    sysenv_printf(sv.sys, "%-12s: %-12d", "Sp. type", sett->startingpoint);
    sysenv_printf(sv.sys, "  %-12s: %-12.4e\n", "cf", prob->cfix);
  }
  const int32_t maxncor = homoptlp_maxncor(sv, sett->maxncorset, nu);
  int32_t level = 0;
  double reg = 1e-12;
  point p;
  {
    // Without a factorization (set-up failed) only the plain start is made.
    const bool plain = result != 0 || sett->startingpoint != 0;
    const int32_t r = homoptlp_startingpoint(sv, At, plain, reg, p);
    if (result == 0) result = r;
  }
  const int32_t maxiter = sett->maxiter;

  // Regularization control: the level rises when the factorization fails,
  // when a step is rejected by the merit test, when the step stalls or when
  // the second-order term of the predictor dominates the gap; it never
  // falls. Above the largest level the run ends as stalled.
  const int32_t allow = sett->allowregu ? 1 : 0;
  int32_t regulevel = 0, pending = 0, delay = 0;
  // A step too short to take asks for iterative refinement from the next
  // pass on (the retry that follows at once runs without it).
  bool refinerequest = false;
  // The fast flag of the last predictor: its step nearly full and few
  // changes of the basis guess (with usefast it relaxes the tests).
  bool fast = false;
  const bool residualonly = sett->residualcert != 0;
  homoptlp_residuals(sv, p);
  while (result == 0) {
    const double comp = sv.cgapf, mu = sv.mu;
    res->pobj = prob->objsense * (prob->cfix + sv.pobj);
    res->dobj = prob->objsense * (prob->cfix + sv.dobj);
    res->pfeas = sv.pfeasf / p.tau;
    res->dfeas = sv.dfeasf / p.tau;
    res->gfeas = sv.gfeasf;
    res->cgap = sv.cgapf;
    res->mu = mu;
    // With a level pending or applied the test is relaxed; after good
    // steps (delay) a level-free run asks for a tighter gap.
    const int32_t w = regulevel + pending;
    const bool usefast = sett->usefast != 0;
    const int32_t relax = w >= 3 ? 1 : w >= 1 ? 0 : (usefast || delay > 0) ? -1 : 0;
    // With usefast and no fast flag the gap is asked tighter.
    int32_t gap = 0;
    if (usefast && !fast)
      gap = delay > 2 ? -2 : (w == 0 || delay == 2 || (delay == 1 && w <= 2)) ? -1 : 0;
    if (homoptlp_checkstatus(sv, p, gap, relax, res, residualonly)) {
      if (sv.loglevel >= 3) sysenv_printf(sv.sys, "Normal termination.\n");
      break;
    }
    // Fast convergence: κ small against τ after a fast predictor, with the
    // tolerances relaxed a hundredfold.
    if (usefast && fast && p.kappa <= p.tau * std::sqrt(sett->tolinfeas) &&
        homoptlp_checkstatus(sv, p, 0, 1, res, residualonly)) {
      if (sv.loglevel >= 3) sysenv_printf(sv.sys, "Terminate because off fast convergence.\n");
      break;
    }
    if (res->iter >= maxiter) {
      result = 2;
      break;
    }
    if (homslv_progress(sv, res, progress, data) != 0) {
      result = 5;
      break;
    }
    if (sv.loglevel >= 3) {
      sysenv_printf(sv.sys, "%-12s: %-12d  %-12s: %-12d\n", "Num. ins.", 0, "delay", delay);
      sysenv_printf(sv.sys, "%-12s: %-12.4e  %-12s: %-12.4e", "pfeasf", sv.pfeasf, "dfeasf",
                    sv.dfeasf);
      sysenv_printf(sv.sys, "  %-12s: %-12.4e", "gfeasf", sv.gfeasf);
      sysenv_printf(sv.sys, "  %-12s: %-12.4e  %-12s: %-12.4e\n", "meritfeas2f", sv.meritfeas2f,
                    "meritfeasif", sv.meritfeasif);
      sysenv_printf(sv.sys, "%-12s: %-12.4e  %-12s: %-12.4e", "mu", mu, "cgapf", comp);
      sysenv_printf(sv.sys, "  %-12s: %-12.4e", "lpval", sv.lpval);
      sysenv_printf(sv.sys, "  %-12s: %-12.4e", "cent(tk)", p.tau * p.kappa * sv.ncomp / comp);
      if (sv.k > 0)
        sysenv_printf(sv.sys, "  %-12s: %-12.4e", "cent(f)",
                      std::sqrt(std::max(sv.xqxf * sv.sqsf, 0.0)) * sv.ncomp / comp);
      sysenv_printf(sv.sys, "\n");
      sysenv_printf(sv.sys, "%-12s: %-12.4e  %-12s: %-12.4e  %-12s: %-12.4e", "cx", sv.cx, "by",
                    sv.by - sv.uv, "relgap", sv.relgap);
      sysenv_printf(sv.sys, "  %-12s: %-12d\n", "usefast", fast ? 1 : 0);
      if (sv.loglevel >= 6 && sv.k > 0) {
        sysenv_printf(sv.sys, "%-12s: %-12.4e  %-12s: %-12.4e", "xqxfr", sv.xqxf, "x[root]",
                      p.x[n - 1]);
        sysenv_printf(sv.sys, "  %-12s: %-12.4e  %-12s: %-12.4e\n", "sqsfr", sv.sqsf, "s[root]",
                      p.s[n - 1]);
        sysenv_printf(sv.sys, "%-12s: %-12.4e  %-12s: %-12.4e\n", "diagf",
                      sv.sqsf > 0.0 ? std::sqrt(sv.xqxf / sv.sqsf) : HUGE_VAL, "1/mu",
                      sv.ncomp / comp);
      }
    }
    sv.minlpval = std::min(sv.minlpval, sv.lpval);
    // Regularization control and factorization; a failed factorization
    // that raises the regularization comes back here on the same point.
    point da;
    bool stop = false;
    for (;;) {
      if (regulevel > 2 * allow && delay <= 1 &&
          homoptlp_checkstatus(sv, p, 1, 1, res, residualonly)) {
        if (sv.loglevel >= 3)
          sysenv_printf(sv.sys, "Relaxed termination. Large regulevel. solsta: %d delay: %d\n",
                        res->solsta, delay);
        stop = true;
        break;
      }
      if (regulevel > 4 * allow) {
        if (sv.loglevel >= 3)
          sysenv_printf(
              sv.sys, "%d: Terminate due to numerical problems (regulevel>maxregulevel, %d>%d).\n",
              5365, regulevel, 4 * allow);
        result = 6;
        stop = true;
        break;
      }
      if (pending > 0) {
        regulevel += pending;
        if (sv.loglevel >= 1)
          sysenv_printf(sv.sys, "Increase the regulevel with %d to %d.\n", pending, regulevel);
        pending = 0;
      }
      // From the first level on, or on request, the solves refine both Newton
      // equations against the unregularized system (normalsolve).
      if ((regulevel > 0 || refinerequest) && !sv.refineall) {
        if (sv.loglevel >= 1) sysenv_printf(sv.sys, "Turn on iterative refinement\n");
        sv.refineall = true;
      }
      // The regularization of the level: primal from level 1 on, the dual
      // pivot regularization from level 2 on.
      sv.reguy = regulevel > 1 ? std::pow(10.0, (regulevel - 1) / 2.0) * 1e-6 : 0.0;
      sv.regux = regulevel > 0 ? std::pow(10.0, (regulevel - 1) / 2.0) * 1e-4 : 0.0;
      if (sv.regux > 0.0 && sv.regumu == 0.0) sv.regumu = sv.mu;
      if (regulevel > 0 && sv.loglevel >= 1)
        sysenv_printf(sv.sys, "%-12s: %-12d  %-12s: %12.1e  %-12s: %12.1e\n", "regulevel",
                      regulevel, "regux", sv.regux, "reguy", sv.reguy);
      if (const int32_t st = homoptlp_factor(sv, At, p, reg, da)) {
        if (sv.loglevel >= 1)
          sysenv_printf(sv.sys, "Error while computing factorization. resp: %d\n", st);
        if (st == 1) {
          result = 1;
          stop = true;
          break;
        }
        // A singular factorization first raises the relative regularization
        // of the pivots (while a hundredfold stays at most 1e-8), then the
        // level.
        if (regulevel == 0 && 100.0 * sv.relreg <= 1e-8) {
          sv.relreg = std::max(100.0 * sv.relreg, 1e-14);
          if (sv.loglevel >= 1) sysenv_printf(sv.sys, kRelativeRegularization, 100.0 * sv.relreg);
        } else {
          pending = 1;
          if (sv.loglevel >= 1)
            sysenv_printf(sv.sys, "Increase regularization. Current: %d resp: %d\n", regulevel, st);
        }
        continue;
      }
      break;
    }
    if (stop) break;
    if (res->iter == 0 && sv.loglevel >= 1 && sv.fac && ipfac_getcount(sv.fac, 18) > 0)
      sysenv_printf(sv.sys, "Number of boosted pivots: %d\n", ipfac_getcount(sv.fac, 18));
    if (regulevel > 0 && sv.k > 0 && sv.loglevel >= 1) {
      // The smallest eigenvalue of the cone's scaling.
      sysenv_printf(sv.sys, "lamda(min): %.2e\n", homoptlp_conelmin(sv));
    }
    // From here on the iteration sets its own delay (a pass without a step
    // leaves none).
    refinerequest = false;
    delay = 0;
    homoptlp_printcheck(4086, sv, p, da, 0.0, 1.0);
    std::vector<double> rxs(n), rwv(n, 0.0);
    double ap = 0.0, ad = 0.0;
    homoptlp_maxstep(sv, p, da, 1.0, &ap, &ad);
    const double stainfo = da.tau / p.tau - da.kappa / p.kappa;
    int32_t predictchanges = 0;
    // The predictor's step α_aff.
    const double aaff = std::min({ap, ad, 1.0});
    // The basis guess of this predictor in the working statuses; a guess
    // more uncertain than the best one so far is kept out of the reported
    // guess while the steps are short, unless the step is taken.
    bool guessaccepted = false;
    {
      int32_t changes = 0, uncertain = 0;
      homoptlp_indicators(sv, p, da, sv.xwork, sv.uwork, &changes, &uncertain);
      predictchanges = changes;
      const bool accept = !(uncertain > sv.bestuncertain && aaff < 0.1);
      if (accept) sv.bestuncertain = uncertain;
      guessaccepted = accept;
      if (sv.loglevel >= 1) {
        const int32_t sbas = homoptlp_countbasic(sv, sv.xwork, sv.uwork);
        sysenv_printf(sv.sys, "%-12s: %-12d", "# changes", changes);
        sysenv_printf(sv.sys, "  %-12s: %-12d", "# uncer", uncertain);
        sysenv_printf(sv.sys, "  %-12s: %-12d  %-12s: %-12d\n", "sbas", sbas, "low", n + nu - sbas);
        sysenv_printf(sv.sys, "%-12s: %-12.4e", "aalpmin", aaff);
        sysenv_printf(sv.sys, "  %-12s: %-12d", "Best # uncer", sv.bestuncertain);
        sysenv_printf(sv.sys, "  %-12s: %-12d\n", "Accept sta", accept ? 1 : 0);
      }
    }
    // Centering weight and corrector level from the predictor's step.
    fast = 1.0 - aaff <= sett->fastaalp && predictchanges <= sv.ncomp / 10.0;
    double gamma = std::max(sett->gammabase * (1.0 - aaff) * (1.0 - aaff), 1e-14);
    if (aaff > 0.8)
      level = 0;
    else if (aaff > 0.5)
      level = level < 2 ? 0 : level - 1;
    // The second-order terms, shifted by their mean when they are large
    // against the gap.
    std::vector<double> sxs(n), swv(n, 0.0);
    double stk = da.tau * da.kappa, S = stk;
    for (int32_t j = 0; j < n; ++j) {
      sxs[j] = da.x[j] * da.s[j];
      S += sxs[j];
      if (!sv.up[j]) continue;
      swv[j] = da.w[j] * da.v[j];
      S += swv[j];
    }
    if (sv.k > 0) {
      // The cone's rows hold the Jordan product (W̄ dx)∘(W̄⁻¹ ds), whose
      // root is dxᵀds over the cone (already in S).
      std::vector<double> wx(sv.k), ws(sv.k);
      homoptlp_conemul(sv.cw.data(), sv.k, da.x.data() + sv.nn, wx.data());
      homoptlp_conemuladd(sv.cw.data(), sv.k, da.s.data() + sv.nn, ws.data());
      cone_jordan(wx.data(), ws.data(), sv.k, sxs.data() + sv.nn);
    }
    // A second-order term of the size of the gap means the direction is
    // not to be trusted: no step, and the level rises.
    bool corrector = true, extra = regulevel < 2;
    const double g2 = std::fabs(S);
    if (g2 >= (regulevel > 0 ? 0.9 : 2.0) * comp) {
      const int32_t inc = regulevel > 0 ? 1 : 2;
      pending = std::max(pending, inc);
      if (sv.loglevel >= (regulevel > 0 ? 3 : 1))
        sysenv_printf(sv.sys, "Warning: Large dx'ds. Relative error: %e. incregu: %d\n", g2 / comp,
                      inc);
      ++res->iter;
      continue;
    }
    if (regulevel > 0 && g2 >= 0.1 * comp && aaff <= 0.01) {
      if (sv.loglevel >= 3)
        sysenv_printf(sv.sys, "Warning: Large dx'ds. Relative error: %e.\n", g2 / comp);
      corrector = false;
    }
    if (sv.loglevel >= 2) {
      sysenv_printf(sv.sys, "%-12s: %-12.4e  %-12s: %-12.4e", "aapmax", ap, "aadmax", ad);
      sysenv_printf(sv.sys, "  %-12s: %-12.4e  %-12s: %-12.4e  %-12s: %-12.4e\n", "dt/t",
                    da.tau / p.tau, "dk/k", da.kappa / p.kappa, "status", stainfo);
    }
    if (sv.loglevel >= 11) {
      // The predictor's gap row: cᵀdx against bᵀdy + uᵀdyu, dyu = −dv.
      double cdx = 0.0, bdy = 0.0, udyu = 0.0;
      for (int32_t j = 0; j < n; ++j) {
        cdx += prob->c[j] * da.x[j];
        udyu -= sv.u[j] * da.v[j];
      }
      for (int32_t i = 0; i < m; ++i) bdy += prob->b[i] * da.y[i];
      sysenv_printf(sv.sys, "%-12s: %-12.4e  %-12s: %-12.4e  %-12s: %-12.4e  %-12s: %-12.4e\n",
                    "c'dx", cdx, "b'dy", bdy + udyu, "bup'dyup", udyu, "diff", cdx - bdy - udyu);
    }
    if (std::fabs(S) > 0.1 * comp && S != 0.0) {
      const double sigma = -S / sv.ncomp;
      for (int32_t j = 0; j < sv.nn; ++j) {
        sxs[j] += sigma;
        if (sv.up[j]) swv[j] = 2.0 * swv[j] + sigma;
      }
      if (sv.k > 0) sxs[n - 1] += sigma;
      stk += sigma;
    }
    const double beta = std::min(std::sqrt(sett->betal), std::max(sv.lpval / 100.0, sett->betal));
    // Different primal and dual steps only while τ dominates κ, the gap is
    // still large and no regularization is applied.
    const bool diffallowed = p.tau >= 1000.0 * p.kappa && sv.relgap >= 0.01 && regulevel < 1;
    point d;
    int32_t failed = 0;
    double f = 1.0;
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
      if (corrector) {
        if (sv.lpval <= std::sqrt(sett->betal)) level = std::min(level + 1, 2);
      } else {
        extra = false;
        gamma = std::max(sett->gammabase, gamma);
        level = level < 2 ? level + 2 : 4;
      }
      f = sett->tolrelstep * homoptlp_linefactor(level);
      // A cone far from its share of the gap keeps a little more distance.
      if (sv.k > 0 && sv.sqsf > 0.0 && std::sqrt(sv.xqxf / sv.sqsf) * comp / sv.ncomp > 100.0)
        f *= 0.995;
      const double eta = 1.0 - gamma, mut = comp * gamma / sv.ncomp;
      if (sv.loglevel >= 2) {
        sysenv_printf(sv.sys, "%-12s: %-12d", "diffstep", diffallowed ? 1 : 0);
        sysenv_printf(sv.sys, "  %-12s: %-12d  %-12s: %-12d\n", "Use cor", corrector ? 1 : 0,
                      "Use mul cor", extra ? 1 : 0);
        sysenv_printf(sv.sys, "%-12s: %-12.4e", "gamma", gamma);
        sysenv_printf(sv.sys, "  %-12s: %-12.4e", "eta", eta);
        sysenv_printf(sv.sys, "  %-12s: %-12.4e", "r", 1.0 - aaff);
        sysenv_printf(sv.sys, "  %-12s: %-12.4e\n", "mut", mut);
      }
      for (int32_t j = 0; j < sv.nn; ++j) {
        rxs[j] = mut - p.x[j] * p.s[j] - (corrector ? sxs[j] : 0.0);
        if (sv.up[j]) rwv[j] = mut - p.w[j] * p.v[j] - (corrector ? swv[j] : 0.0);
      }
      if (sv.k > 0)
        homoptlp_conerhs(sv, p, 1.0, mut, corrector ? sxs.data() + sv.nn : nullptr, rxs);
      const double rtk = mut - p.tau * p.kappa - (corrector ? stk : 0.0);
      if ((failed = homoptlp_direction(sv, p, eta, rxs, rwv, rtk, d))) break;
      homoptlp_printcheck(5885, sv, p, d, mut, eta);
      if (extra && maxncor > 0) {
        int32_t made = 0;
        const int32_t code = homoptlp_centcorrectors(sv, p, d, mut, maxncor, &made);
        sv.numcor += made;
        if ((failed = code)) break;
        if (made > 0) homoptlp_printcheck(5899, sv, p, d, mut, eta);
      }
      double apmax = 0.0, admax = 0.0;
      homoptlp_maxstep(sv, p, d, f, &apmax, &admax);
      ap = apmax;
      ad = admax;
      if (!(diffallowed && homoptlp_diffstep(sv, p, d, eta, f, beta, apmax, admax, &ap, &ad)))
        homoptlp_commonstep(sv, p, d, eta, f, beta, regulevel > 0, &ap, &ad);
      if (sv.loglevel >= 2) {
        sysenv_printf(sv.sys, "%-12s: %-12.4e  %-12s: %-12.4e", "apmax", apmax, "admax", admax);
        sysenv_printf(sv.sys, "  %-12s: %-12.4e", "alphas", std::min(ap, ad));
        sysenv_printf(sv.sys, "  %-12s: %-12.4e  %-12s: %-12.4e\n", "alphap", ap, "alphad", ad);
      }
      const double a = std::min(ap, ad);
      if (attempt == 0 && (sett->tolstepsize > f * a || 0.25 * aaff > f * a)) {
        if (sv.loglevel >= 1) {
          if (sett->tolstepsize > f * a)
            sysenv_printf(sv.sys, "Short stepsize. Corrector is %s.\n", corrector ? "on" : "off");
          else
            sysenv_printf(sv.sys, kShortAgainstAffine, a, aaff);
          sysenv_printf(sv.sys, "Warning: Skipping update of the solution\n");
        }
        // A step too short for the corrector asks for refinement; one short
        // against the predictor's drops the extra correctors instead.
        refinerequest = sett->tolstepsize > f * a;
        if (!refinerequest) extra = false;
        corrector = false;
        level = level < 1 ? level + 1 : 2;
        continue;
      }
      break;
    }
    if (failed) {
      result = failed == 1 ? 1 : 8;
      break;
    }
    if (sett->tolstepsize > f * std::max(ap, ad)) {
      // Stalled: with regularization allowed the point stays and the next
      // pass raises the level; otherwise the run ends.
      if (sv.loglevel >= 1 && allow) {
        sysenv_printf(sv.sys,
                      "The solver is stalled due to the short stepsize %-.2e (lpval: %e).\n",
                      std::max(ap, ad), sv.lpval);
        sysenv_printf(sv.sys, "Increasing regulevel\n");
      } else if (sv.loglevel >= 3 && !allow) {
        sysenv_printf(sv.sys, "Warning: The solver is stalled due to the short stepsize %-.2e\n",
                      std::max(ap, ad));
      }
      if (sv.loglevel >= 1) sysenv_printf(sv.sys, "Warning: Skipping update of the solution\n");
      if (!allow) {
        result = 6;
        break;
      }
      pending = std::max(pending, 1);
      ++res->iter;
      continue;
    }
    // The candidate point.
    if (!corrector) ++sv.nocoriter;
    point q = p;
    homoptlp_state::axpy(ap, d.x, q.x);
    homoptlp_state::axpy(ap, d.w, q.w);
    homoptlp_state::axpy(ad, d.s, q.s);
    homoptlp_state::axpy(ad, d.v, q.v);
    homoptlp_state::axpy(ad, d.y, q.y);
    if (ap == ad) {
      q.tau += ap * d.tau;
      q.kappa += ad * d.kappa;
    } else {
      // τ takes the step that leaves it smaller and κ the other; the side
      // whose τ would be larger is scaled down to the smaller τ.
      const double taup = p.tau + ap * d.tau, taud = p.tau + ad * d.tau;
      const bool primallarger = taup > taud;
      const double rho = primallarger ? taud / taup : taup / taud;
      q.tau = std::min(taup, taud);
      q.kappa += (primallarger ? ap : ad) * d.kappa;
      q.kappa *= rho;
      if (sv.loglevel >= 10) {
        sysenv_printf(sv.sys, "%-12s: %-12.4e  %-12s: %-12.4e\n", "alphat", primallarger ? ad : ap,
                      "alphak", primallarger ? ap : ad);
        sysenv_printf(sv.sys, "%-12s: %-12.4e  %-12s: %-12d\n", "fp*fd", rho, "btaup",
                      primallarger ? 1 : 0);
      }
      if (primallarger) {
        for (auto *vec : {&q.x, &q.w})
          for (double &a : *vec) a *= rho;
      } else {
        for (auto *vec : {&q.y, &q.s, &q.v})
          for (double &a : *vec) a *= rho;
      }
    }
    if (sv.loglevel >= 10) {
      sysenv_printf(sv.sys, "%-12s: %-12.4e  %-12s: %-12.4e", "dtau", d.tau, "dkappa", d.kappa);
      sysenv_printf(sv.sys, "  %-12s: %-12.4e  %-12s: %-12.4e\n", "tau", q.tau, "kappa", q.kappa);
    }
    // Keep every complementarity variable strictly positive.
    for (int32_t j = 0; j < sv.nn; ++j) {
      q.x[j] = std::max(q.x[j], 1e-300);
      q.s[j] = std::max(q.s[j], 1e-300);
      if (sv.up[j]) {
        q.w[j] = std::max(q.w[j], 1e-300);
        q.v[j] = std::max(q.v[j], 1e-300);
      }
    }
    if (sv.k > 0)
      for (auto *vec : {&q.x, &q.s}) {
        // Rounding may put a point on the cone's boundary: the root is
        // kept just above the body's norm.
        const double nb = cone_bodynorm(vec->data() + sv.nn, sv.k);
        double &root = (*vec)[n - 1];
        root = std::max(root, nb * (1.0 + 1e-14) + 1e-300);
      }
    q.tau = std::max(q.tau, 1e-300);
    q.kappa = std::max(q.kappa, 1e-300);
    // Acceptance: a merit of the residuals and the gap must both fall by a
    // share of the step, or (regularized) the point be feasible to 1e-8 of
    // the data. The merit is the 2-norm one, whose gap term τ·rg²/κ grows
    // when κ falls faster than τ, or else the largest residual: a step that
    // cuts every residual in proportion is progress whatever κ did.
    const double alpha = std::min(ap, ad), eta = 1.0 - gamma;
    const double share = std::max(1.0 - 0.25 * eta * alpha, 0.5);
    const double meritt = share * sv.meritfeas2f, meritit = share * sv.meritfeasif;
    const double cgapt = (1.0 - 0.5 * eta * alpha) * comp;
    homoptlp_residuals(sv, q);
    const bool meritok = sv.meritfeas2f <= meritt || sv.meritfeasif <= meritit;
    const bool gapok = sv.cgapf <= cgapt;
    const bool accepted =
        res->iter == 0 || (meritok && gapok) ||
        (regulevel > 0 && sv.pfeasf <= 1e-8 * std::max(sv.nb, sv.nuu) && sv.dfeasf <= 1e-8 * sv.nc);
    if (sv.loglevel >= 1)
      sysenv_printf(sv.sys, "%d: accepstatus: %d acceptnew: %d isaccurate: %d\n", 6285,
                    guessaccepted ? 1 : 0, accepted ? 1 : 0, 1);
    if (accepted) {
      p.x.swap(q.x);
      p.s.swap(q.s);
      p.w.swap(q.w);
      p.v.swap(q.v);
      p.y.swap(q.y);
      p.tau = q.tau;
      p.kappa = q.kappa;
      // Delay: how promising the step was for a tighter test next time.
      const double t = sett->tolinfeas, st = std::sqrt(t);
      const bool A = 0.1 < alpha && alpha < 0.8 && p.kappa * t <= p.tau && t * p.tau <= p.kappa;
      const bool B = alpha > 0.1 && p.tau <= p.kappa * st && stainfo >= -0.5;
      const bool C = alpha > 0.5 && p.tau <= p.kappa * st && stainfo >= -0.9;
      const bool D = alpha > 1e-5 && p.tau <= p.kappa * st && stainfo >= 0.5;
      const bool E = alpha >= 0.7 && std::fabs(stainfo) > 0.6 && p.tau / p.kappa >= t * st;
      int32_t dnew = (A || B || C || D || E) ? 1 : 0;
      if (alpha >= 0.2) dnew = 2;
      if (alpha >= 0.5) dnew = 3;
      delay = sv.mu >= 1e-14 ? dnew : 0;
      // Rescale so that the iterate stays of moderate size.
      const double size = std::max(p.tau, p.kappa);
      if (size > 1e8 || size < 1e-8) {
        const double fs = 1.0 / size;
        for (auto *vec : {&p.x, &p.s, &p.w, &p.v, &p.y})
          for (double &a : *vec) a *= fs;
        p.tau *= fs;
        p.kappa *= fs;
        homoptlp_residuals(sv, p);
      }
    } else {
      if (sv.loglevel >= 1) {
        sysenv_printf(sv.sys, "New solution is NOT accepted.\n");
        sysenv_printf(sv.sys, "%-12s: %-12.4e  %-12s: %-12.4e", "pfeasf", sv.pfeasf, "dfeasf",
                      sv.dfeasf);
        sysenv_printf(sv.sys, "  %-12s: %-12.4e", "gfeasf", sv.gfeasf);
        sysenv_printf(sv.sys, "  %-12s: %-12.4e\n", "meritfeas", sv.meritfeas2f);
        if (!gapok) sysenv_printf(sv.sys, "Gap is not ok (cgapf=%e>%e=cgapt) \n", sv.cgapf, cgapt);
        if (!meritok) {
          sysenv_printf(sv.sys, "Merit is not ok. (meritfeas=%e>%e=meritfeast) \n", sv.meritfeas2f,
                        meritt);
          sysenv_printf(sv.sys, "ap: %.2e ad: %.2e at: %.2e ak: %.2e\n", ap, ad, ap, ad);
        }
      }
      delay = alpha >= 0.5 ? 3 : 0;
      pending = std::max(pending, 1);
      homoptlp_residuals(sv, p);
    }
    if (guessaccepted || accepted) {
      sv.xstatus = sv.xwork;
      sv.ustatus = sv.uwork;
    }
    ++res->iter;
  }
  // A stalled run gets one more plain test on its last point. While the
  // iteration goes on, a run asked to find its certificate by the residuals
  // alone leaves the test of a small τ out, so that it keeps reducing them;
  // once it has stalled its last point is all there is, and the small τ
  // counts again: the driver judges such a certificate on the problem
  // itself. (A random LP infeasible by 1e-4 stalled in that run with τ at
  // 1.5e-21 and its dual residual 3.1e-9 of bᵀy − uᵀv, above the
  // tolerance 1e-10 of the test by residuals, and ended unknown; the
  // certificate of its last point misses the problem by 1.2e-10 of its
  // objective.)
  if (result == 6 && homoptlp_checkstatus(sv, p, 0, 0, res, false)) result = 0;
  if (result == 0 && res->solsta == 0) result = 6;
  if (res->solsta == 0) {
    // The last iterate, unverified.
    const double inv = 1.0 / p.tau;
    for (int32_t j = 0; j < n; ++j) {
      res->x[j] = p.x[j] * inv;
      res->s[j] = p.s[j] * inv;
      res->v[j] = p.v[j] * inv;
    }
    for (int32_t i = 0; i < m; ++i) res->y[i] = p.y[i] * inv;
  }
  if (res->solsta != 1 || result == 6) homoptlp_repairstatus(sv, p);
  if (sv.loglevel >= 1) {
    double xmax = 0.0, xmin = 1e30, smax = 0.0, smin = 1e30, ynorm = infnorm(p.y), vnorm = 0.0;
    for (int32_t j = 0; j < sv.nn; ++j) {
      const auto side = [&](int32_t status, double xv, double sv2) {
        if (status == 2) {
          xmax = std::max(xmax, xv);
          xmin = std::min(xmin, xv);
        } else {
          smax = std::max(smax, sv2);
          smin = std::min(smin, sv2);
        }
      };
      side(sv.xstatus[j], p.x[j], p.s[j]);
      if (!sv.up[j]) continue;
      side(sv.ustatus[j], p.w[j], p.v[j]);
      vnorm = std::max(vnorm, std::fabs(p.v[j]));
    }
    sysenv_printf(sv.sys, "resp       : %-d\n", result);
    sysenv_printf(sv.sys, "prosta     : %-d\n", res->prosta);
    sysenv_printf(sv.sys, "solsta     : %-d\n", res->solsta);
    sysenv_printf(sv.sys, "min lpval  : %-18.6e\n", sv.minlpval);
    sysenv_printf(sv.sys, "Cur. lpval : %-18.6e\n", sv.lpval);
    sysenv_printf(sv.sys, "#sbas      : %-12d\n", homoptlp_countbasic(sv, sv.xstatus, sv.ustatus));
    sysenv_printf(sv.sys, "nrm(y)     : %-18.6e\n", ynorm);
    sysenv_printf(sv.sys, "nrm(yup)   : %-18.6e\n", vnorm);
    sysenv_printf(sv.sys, "xmax       : %-18.6e\n", xmax);
    sysenv_printf(sv.sys, "xmin       : %-18.6e\n", xmin);
    sysenv_printf(sv.sys, "smax       : %-18.6e\n", smax);
    sysenv_printf(sv.sys, "smin       : %-18.6e\n", smin);
    sysenv_printf(sv.sys, "numcor     : %d\n", sv.numcor);
  }
  res->xstatus = sv.xstatus;
  res->ustatus = sv.ustatus;
  res->nbasic = homoptlp_countbasic(sv, sv.xstatus, sv.ustatus);
  res->numcor = sv.numcor;
  res->nocoriter = sv.nocoriter;
  res->term = result;
  ipfac_free(&sv.fac);
  spmat_destroy(&At);
  spm32_destroy(&W);
  spm32_destroy(&P);
  spm32_destroy(&Q);
  return result;
}

// Geometric scaling of rows and columns, in powers of two so that scaling
// and unscaling round nothing: a few alternating passes, each scale the
// inverse square root of the largest times the smallest magnitude.
void scales(const homoptlp_problem *prob, std::vector<double> &r, std::vector<double> &f)
{
  const spmatt *A = prob->A;
  const int32_t m = prob->m, n = prob->n;
  r.assign(m, 1.0);
  f.assign(n, 1.0);
  const auto pow2 = [](double v) { return std::exp2(std::round(std::log2(v))); };
  for (int32_t pass = 0; pass < 4; ++pass) {
    std::vector<double> big(m, 0.0), small(m, HUGE_VAL);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t e = A->begin[j]; e < A->end[j]; ++e) {
        const double a = std::fabs(A->value[e]) * f[j];
        if (a == 0.0) continue;
        const int32_t i = A->index[e];
        big[i] = std::max(big[i], a);
        small[i] = std::min(small[i], a);
      }
    for (int32_t i = 0; i < m; ++i)
      r[i] = big[i] > 0.0 ? pow2(1.0 / std::sqrt(big[i] * small[i])) : 1.0;
    for (int32_t j = 0; j < n; ++j) {
      double hi = 0.0, lo = HUGE_VAL;
      for (int64_t e = A->begin[j]; e < A->end[j]; ++e) {
        const double a = std::fabs(A->value[e]) * r[A->index[e]];
        if (a == 0.0) continue;
        hi = std::max(hi, a);
        lo = std::min(lo, a);
      }
      f[j] = hi > 0.0 ? pow2(1.0 / std::sqrt(hi * lo)) : 1.0;
    }
  }
}

// The scaled problem R A F, R b, F c, F⁻¹ u of the set-up, over its own
// copy of the values; r and f are the row and column factors.
struct homslv_scaled {
  std::vector<double> r, f, value, b, c, u;
  std::vector<int64_t> begin, end;
  std::vector<int32_t> index;
  spmatt *A = nullptr;
  homslv_scaled() = default;
  homslv_scaled(const homslv_scaled &) = delete;
  homslv_scaled &operator=(const homslv_scaled &) = delete;
  ~homslv_scaled() { spmat_destroy(&A); }
};

// The set-up's scaling of the standard form: the factors of scales() and
// the scaled copy. The factorization object is created and set up by the
// iteration's start, on the scaled matrix. Returns 0, or 1 when the copy's
// store cannot be had.
int32_t homslv_setup(const homoptlp_env *env, const homoptlp_problem *prob, homslv_scaled *sc)
{
  const int32_t m = prob->m, n = prob->n;
  scales(prob, sc->r, sc->f);
  const std::vector<double> &r = sc->r, &f = sc->f;
  const spmatt *A = prob->A;
  sc->value.assign(static_cast<size_t>(std::max<int64_t>(A->size, 1)), 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t e = A->begin[j]; e < A->end[j]; ++e)
      sc->value[e] = A->value[e] * r[A->index[e]] * f[j];
  sc->begin.assign(A->begin, A->begin + n);
  sc->end.assign(A->end, A->end + n);
  sc->index.assign(A->index, A->index + std::max<int64_t>(A->size, 1));
  sc->begin.push_back(0);
  sc->end.push_back(0);
  sc->A = spmat_createover(env->sys, env->mathenv, std::max(n, 1), std::max(m, 1), n, m, 0, A->size,
                           sc->begin.data(), sc->end.data(), sc->index.data(), sc->value.data());
  if (!sc->A) return 1;
  sc->b.resize(m);
  sc->c.resize(n);
  sc->u.resize(n);
  for (int32_t i = 0; i < m; ++i) sc->b[i] = prob->b[i] * r[i];
  for (int32_t j = 0; j < n; ++j) {
    sc->c[j] = prob->c[j] * f[j];
    sc->u[j] = prob->u && prob->u[j] < kInf ? prob->u[j] / f[j] : kInf;
  }
  return 0;
}

}  // namespace

void homslv_copyfactstats(ipfact *fac, homoptlp_result *res)
{
  res->factdense = ipfac_getcount(fac, 13);
  res->factnzbefore = ipfac_getlcount(fac, 11);
  res->factnz = ipfac_getlcount(fac, 12);
  res->factflops = bigint_todouble(ipfac_getworkcounter(fac, 2));
}

void homslv_setdefaults(homoptlp_settings *sett) { *sett = homoptlp_settings{}; }

void homoptlp_clampsettings(homoptlp_settings *sett)
{
  sett->tolrelstep = std::clamp(sett->tolrelstep, 0.1, 0.999995);
  sett->tolstepsize = std::max(sett->tolstepsize, 1e-10);
  sett->maxiter = std::max(sett->maxiter, 0);
  sett->loglevel = std::max(sett->loglevel, 0);
  sett->gammabase = std::clamp(sett->gammabase, 1e-6, 0.9999);
  sett->betal = std::clamp(sett->betal, 1e-10, 0.5);
  sett->corband = std::clamp(sett->corband, 1e-10, 1.0);
  sett->fastaalp = std::max(sett->fastaalp, 0.0);
}

int32_t homoptlp_optimize(const homoptlp_env *env, const homoptlp_settings *settings,
                          const homoptlp_problem *prob, homoptlp_result *res,
                          homoptlp_progress progress, void *data)
{
  homoptlp_settings clamped = *settings;
  homoptlp_clampsettings(&clamped);
  const homoptlp_settings *sett = &clamped;
  if (!sett->scaling) return iterate(env, sett, prob, res, progress, data);
  const int32_t m = prob->m, n = prob->n;
  homslv_scaled sc;
  if (homslv_setup(env, prob, &sc) != 0) {
    res->term = 1;
    return 1;
  }
  const std::vector<double> &r = sc.r, &f = sc.f;
  const homoptlp_problem scaled{m,           n,          sc.A,           sc.b.data(),  sc.c.data(),
                                sc.u.data(), prob->cfix, prob->objsense, prob->conedim};
  const int32_t result = iterate(env, sett, &scaled, res, progress, data);
  for (int32_t j = 0; j < n && res->x.size() == static_cast<size_t>(n); ++j) {
    res->x[j] *= f[j];
    res->s[j] /= f[j];
    res->v[j] /= f[j];
  }
  for (int32_t i = 0; i < m && res->y.size() == static_cast<size_t>(m); ++i) res->y[i] *= r[i];
  return result;
}
