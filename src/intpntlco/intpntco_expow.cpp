// Exponential and power cones of the conic interior point: the negative
// gradients of the barriers and of the conjugate barriers, the primal-dual
// scaling M (row-major, H = M M' with H x = s and H mu x~ = mu s~) with its
// inverse, and the centrality measure of one cone. Pure functions on a few
// doubles; a numerical breakdown of a scaling is the result 12.
#include <cmath>
#include <cstring>

#include "intpntlco/intpntco.h"

namespace {

// Turns one primal-dual pair inside a three-dimensional cone into the data of a Newton step. Each
// scaling gets mu = x's/3, puts the conjugate gradient at s/mu into work[0..2], the gradient at
// x/mu into work[3..5] and a Hessian factor into work[12..20]; finishscaling needs these in place,
// adds differences in work[6..11] and builds M and Minv, so work holds at least 21 doubles. The
// measure combines the same gradients without mu. The corrector takes M and Minv as input and
// overwrites the primal direction.
inline double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// -F'(x) of the exponential cone.
void expgrad(const double *x, double *g) {
  // The barrier is -log(x1 f) - log x0 - log x1, so f > 0 is required. x'g = 3 holds throughout: x
  // = (e, 1, 0) gives l = f = 1, g = (2/e, 1, -1) and 2 + 1 + 0 = 3.
  const double l = std::log(x[0] / x[1]);
  const double f = l - x[2] / x[1];
  g[0] = (f + 1.0) / (f * x[0]);
  g[1] = (2.0 * l - 1.0 - x[2] / x[1]) / (f * x[1]);
  g[2] = -1.0 / (f * x[1]);
}

// -F'(x) of the power cone.
void powgrad(double a, const double *x, double *g) {
  // The barrier is -log phi - (1 - a) log x0 - a log x1, with 0 < a < 1 and phi > 0 inside the
  // cone. Again x'g = 3.
  const double P = std::pow(x[0], 2.0 * a) * std::pow(x[1], 2.0 * (1.0 - a));
  const double phi = P - x[2] * x[2];
  g[0] = 2.0 * a * P / (x[0] * phi) + (1.0 - a) / x[0];
  g[1] = 2.0 * (1.0 - a) * P / (x[1] * phi) + a / x[1];
  g[2] = -2.0 * x[2] / phi;
}

// The shared tail of the two scalings: the factor L (row-major, lower) with
// L'L = mu F''(x) is in work[12..20]; x~ and s~ (scaled by mu) in work[0..5].
int32_t finishscaling(bool power, const double *x, const double *s, double mu, double a,
                      double *M, double *Minv, double *work) {
  const double *L = work + 12;
  double *dx = work + 6, *ds = work + 9;
  // The gradients taken at s/mu and x/mu already carry the factor mu, so they subtract directly.
  // It follows that x'ds = s'dx = 3 mu - 3 mu = 0, on which the columns of M rely.
  for (int32_t i = 0; i < 3; ++i) {
    dx[i] = x[i] - work[i];
    ds[i] = s[i] - work[3 + i];
  }
  const double d = dot3(dx, ds);
  // A NaN stops the power cone here; for the exponential cone it fails the negated comparisons
  // further down.
  if (power && (std::isnan(d) || d < -1e-16)) return 12;
  const double sa = std::sqrt(a);
  if (sa == 0.0) return 12;
  // The exponential cone treats a negative d as central, the power cone only a tiny one. This
  // branch has to come first: near the central path mu x~ approaches x, so r below vanishes and d
  // is too small to divide by.
  const bool central = power ? std::fabs(d) / mu < 1e-10 : d / mu < 1e-10;
  if (central) {
    // M = L' (upper triangular), Minv its inverse.
    double U[9] = {L[0], L[3], L[6], 0.0, L[4], L[7], 0.0, 0.0, L[8]};
    std::memcpy(M, U, sizeof(U));
    double I[9] = {0};
    I[0] = 1.0 / U[0];
    I[4] = 1.0 / U[4];
    I[8] = 1.0 / U[8];
    // I[2] uses I[5] and I[8], so it is computed last.
    I[1] = -U[1] * I[4] / U[0];
    I[5] = -U[5] * I[8] / U[4];
    I[2] = -(U[1] * I[5] + U[2] * I[8]) / U[0];
    std::memcpy(Minv, I, sizeof(I));
    return 0;
  }
  // In the coordinates y = L x and z = L mu x~, mu F''(x) becomes the identity. The steps below
  // project e to a unit vector q orthogonal to both; L'q is then orthogonal to x and x~ and cannot
  // disturb the two scaling equations.
  double y[3], z[3], mx[3] = {work[0], work[1], work[2]};
  for (int32_t i = 0; i < 3; ++i) {
    y[i] = L[3 * i] * x[0] + L[3 * i + 1] * x[1] + L[3 * i + 2] * x[2];
    z[i] = L[3 * i] * mx[0] + L[3 * i + 1] * mx[1] + L[3 * i + 2] * mx[2];
  }
  const double yy = dot3(y, y), yz = dot3(y, z);
  if (!(yy > 0.0 && yz > 0.0)) return 12;
  double r[3];
  for (int32_t i = 0; i < 3; ++i) r[i] = z[i] - (yz / yy) * y[i];
  const double rr = dot3(r, r);
  if (!(rr > 0.0)) return 12;
  double e[3] = {1.0, power ? 1.0 : 0.0, power ? 1.0 : 0.0};
  const double ey = dot3(e, y), er = dot3(e, r);
  double q[3];
  for (int32_t i = 0; i < 3; ++i) q[i] = e[i] - (ey / yy) * y[i] - (er / rr) * r[i];
  const double qq = dot3(q, q);
  if (!(qq > 0.0)) return 12;
  const double qn = std::sqrt(qq);
  for (double &v : q) v /= qn;
  if (power && d < 0.0) return 12;
  const double sd = std::sqrt(d);
  if (!(sd > 0.0)) return 12;
  // t = L^-1 q.
  double t[3];
  t[0] = q[0] / L[0];
  t[1] = (q[1] - L[3] * t[0]) / L[4];
  t[2] = (q[2] - L[6] * t[0] - L[7] * t[1]) / L[8];
  // M: columns s/sqrt a, ds/sqrt d, L' q.
  const double lq[3] = {L[0] * q[0] + L[3] * q[1] + L[6] * q[2], L[4] * q[1] + L[7] * q[2],
                        L[8] * q[2]};
  // H x = s since ds'x = 0 and q'y = 0. Applied to mu x~, the first column yields s and the second
  // -ds, because ds'(mu x~) = -d; the sum is mu s~.
  for (int32_t i = 0; i < 3; ++i) {
    M[3 * i] = s[i] / sa;
    M[3 * i + 1] = ds[i] / sd;
    M[3 * i + 2] = lq[i];
  }
  // Rows x/sqrt a and dx/sqrt d already match the first two columns of M. Since t'L'q = q'q = 1, t
  // only has to lose its products with s and ds to become the third row.
  const double st = dot3(s, t) / a, dt = dot3(ds, t) / d;
  for (int32_t j = 0; j < 3; ++j) {
    Minv[j] = x[j] / sa;
    Minv[3 + j] = dx[j] / sd;
    Minv[6 + j] = t[j] - st * x[j] - dt * dx[j];
  }
  return 0;
}

}  // namespace

double intpntco_expconjgrad(double u, double v, double w, double t, double *out) {
  // om solves om + log om = z. Strictly inside the dual cone u > 0, w < 0 and z > 1, hence om > 1;
  // the branches below give only a starting value.
  const double z = std::log(-u / w) + 2.0 - v / w;
  double om;
  if (z >= 1.0 && z <= 4.141592653589793) {
    const double g = z - 1.0;
    om = 1.0 + g / 2.0 + g * g / 16.0 - g * g * g / 192.0 - g * g * g * g / 3072.0 +
         g * g * g * g * g / 61440.0;
  } else {
    const double L = std::log(z);
    om = z - L + L / z - L / (z * z) + L * (1.0 - L) / (z * z * z);
  }
  double r = z - om - std::log(om);
  double q = (1.0 + om) * (1.0 + om + 2.0 * r / 3.0);
  const double om1 = om * (1.0 + (r / (1.0 + om)) * (q - r / 2.0) / (q - r));
  // The residual left after the first correction comes from r and om1 in closed form, without a
  // second logarithm.
  const double r2 = r * r * r * r * (2.0 * om1 * om1 - 8.0 * om1 - 1.0) /
                    (72.0 * std::pow(1.0 + om1, 6.0));
  const double h = 1.0 + om1;
  const double q2 = (h + 2.0 * r2 / 3.0) * h;
  om = om1 * (1.0 + (r2 / h) * (q2 - r2 / 2.0) / (q2 - r2));
  // Keeps the divisor 1 - om nonzero. Example on the boundary: (u, v, w) = (1, -1, -1) gives z = 0
  // + 2 - 1 = 1, zero corrections and om = 1.
  if (om == 1.0) om = 0.999999999999999;
  out[0] = -om / (t * u * (1.0 - om));
  out[1] = 1.0 / (t * w * (1.0 - om));
  out[2] = (3.0 - v / w - 2.0 * om) / (t * w * (1.0 - om));
  return out[2];
}

int32_t intpntco_powconjgrad(double a, double u, double v, double w, double t, double *out) {
  const double c = t * w;
  if (c == 0.0) {
    out[0] = (1.0 + a) / (t * u);
    out[1] = (2.0 - a) / (t * v);
    out[2] = 0.0;
    return 0;
  }
  // eta is |w| relative to its bound in the dual cone, so interior points have eta < 1. The
  // unknown is g = c out[2]; the other components are a t0/(t u) and (1 - a) t1/(t v), which keeps
  // s'out = 3/t for any g.
  const double eta = std::fabs(c) * std::pow(a / (t * u), a) * std::pow((1.0 - a) / (t * v), 1.0 - a);
  const double r0 = (1.0 + a) / a, r1 = (2.0 - a) / (1.0 - a);
  struct val {
    double psi, dpsi;
  };
  // psi is the g-derivative of -log S - a log t1 - (1 - a) log t0, the barrier along this family;
  // R and S2 are the first two derivatives of S.
  auto eval = [&](double g) {
    const double t0 = r0 - g, t1 = r1 - g;
    const double Q = eta * eta * std::pow(t0, 2.0 * a) * std::pow(t1, 2.0 * (1.0 - a));
    const double S = Q - g * g;
    const double R = -2.0 * a * Q / t0 - 2.0 * (1.0 - a) * Q / t1 - 2.0 * g;
    const double psi = a / t1 + (1.0 - a) / t0 - R / S;
    const double S2 = 2.0 * a * (2.0 * a - 1.0) * Q / (t0 * t0) -
                      (2.0 * a - 1.0) * 2.0 * (1.0 - a) * Q / (t1 * t1) +
                      8.0 * a * (1.0 - a) * Q / (t0 * t1) - 2.0;
    const double dpsi = (1.0 - a) / (t0 * t0) + a / (t1 * t1) - (S2 * S - R * R) / (S * S);
    return val{psi, dpsi};
  };
  // S > 0 and t0^a t1^(1-a) <= 3 - g bound g from below. With a = 0.5, t = u = v = 1 and w = -0.5,
  // eta = 0.25 and lo = -0.75/0.75 = -1.
  double lo = -3.0 * eta / (1.0 - eta), hi = 0.0;
  for (int32_t i = 0; i < 5; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (eval(mid).psi > 0.0)
      hi = mid;
    else
      lo = mid;
  }
  double g = 0.5 * (lo + hi), prev = 1.0;
  bool done = false;
  for (int32_t k = 0; k < 10 && !done; ++k) {
    const val e = eval(g);
    const double step = -e.psi / e.dpsi;
    // This is psi^2/dpsi. A tiny value means convergence; a growing one also ends the loop and
    // accepts g. Ten steps without either give 12 and leave out unwritten.
    const double dec = std::fmax(-step * e.psi, 0.0);
    g += step;
    if (dec < 1e-16 || dec > prev) done = true;
    prev = dec;
  }
  if (!done) return 12;
  out[0] = ((1.0 + a) - a * g) / (t * u);
  out[1] = ((2.0 - a) - (1.0 - a) * g) / (t * v);
  out[2] = g / c;
  return 0;
}

int32_t intpntco_expscaling(const double *x, const double *s, double *M, double *Minv,
                            double *work) {
  const double a = dot3(x, s), mu = a / 3.0;
  if (!(a > 0.0)) return 12;
  intpntco_expconjgrad(s[0], s[1], s[2], 1.0 / mu, work);
  const double xm[3] = {x[0] / mu, x[1] / mu, x[2] / mu};
  expgrad(xm, work + 3);
  const double sm = std::sqrt(mu);
  // F'' is homogeneous of degree -2, so F'' at x/sqrt(mu) equals mu F''(x), the matrix to factor.
  const double m[3] = {x[0] / sm, x[1] / sm, x[2] / sm};
  const double lam = std::log(m[0] / m[1]), l = lam - m[2] / m[1];
  double *L = work + 12;
  std::memset(L, 0, 9 * sizeof(double));
  // Real roots need l > 0, the interior of the cone. For m = (e, 1, 0), lam = l = 1, so L[7] = 0
  // and L[8] = 1.
  L[0] = std::sqrt((2.0 + l) / (1.0 + l)) / m[0];
  L[3] = -1.0 / (std::sqrt(l * (1.0 + l)) * m[0]);
  L[4] = std::sqrt((1.0 + l) / l) / m[1];
  L[6] = -1.0 / (l * m[0]);
  L[7] = (1.0 - lam) / (l * m[1]);
  L[8] = 1.0 / (l * m[1]);
  return finishscaling(false, x, s, mu, a, M, Minv, work);
}

int32_t intpntco_powscaling(double al, const double *x, const double *s, double *M,
                            double *Minv, double *work) {
  const double a = dot3(x, s), mu = a / 3.0;
  if (!(a > 0.0)) return 12;
  if (intpntco_powconjgrad(al, s[0], s[1], s[2], 1.0 / mu, work)) return 12;
  const double xm[3] = {x[0] / mu, x[1] / mu, x[2] / mu};
  powgrad(al, xm, work + 3);
  const double sm = std::sqrt(mu);
  const double m[3] = {x[0] / sm, x[1] / sm, x[2] / sm};
  const double P = std::pow(std::pow(m[0], al) * std::pow(m[1], 1.0 - al), 2.0);
  const double rho = m[2] * m[2], phi = P - rho;
  const double u = -4.0 * P / (phi * phi);
  const double w = std::sqrt(4.0 * rho / (phi * phi) + 2.0 / phi);
  // B, b and Ap give the upper 2 by 2 part after the last row, then the middle one, is eliminated.
  // For m = (1, 1, 0) and al = 0.5, A = b = 0 and B = Ap = 1.5, so L is diagonal with squares 1.5,
  // 1.5 and 2.
  const double A = 4.0 * P * rho / (rho + P);
  const double B = (2.0 - al) * P - al * rho - (1.0 - al) * (1.0 - al) * A;
  const double b = -4.0 * al * (1.0 - al) * P * rho / ((rho + P) * std::sqrt(B));
  const double Ap = (1.0 + al) * P - (1.0 - al) * rho - al * al * A - b * b;
  double *L = work + 12;
  std::memset(L, 0, 9 * sizeof(double));
  const double sp = std::sqrt(phi);
  L[0] = std::sqrt(Ap) / (sp * m[0]);
  L[3] = b / (sp * m[0]);
  L[4] = std::sqrt(B) / (sp * m[1]);
  L[6] = al * m[2] * u / (m[0] * w);
  L[7] = (1.0 - al) * m[2] * u / (m[1] * w);
  L[8] = w;
  return finishscaling(true, x, s, mu, a, M, Minv, work);
}

double intpntco_expowmeasure(int32_t power, double al, const double *x, const double *s,
                             int32_t *failed) {
  // The result s~'x~ carries no mu: multiplied by mu = x's/3 it is at least 3, with equality on
  // the central path. Only the power cone can set the flag.
  double g[3], xt[3];
  *failed = 0;
  if (power) {
    powgrad(al, x, g);
    if (intpntco_powconjgrad(al, s[0], s[1], s[2], 1.0, xt)) {
      *failed = 1;
      return 0.0;
    }
  } else {
    expgrad(x, g);
    intpntco_expconjgrad(s[0], s[1], s[2], 1.0, xt);
  }
  return dot3(g, xt);
}

// Third-order corrector term eta = -1/2 F'''(x)[dx, F''(x)^-1 ds] of one
// exponential or power cone, evaluated at the scaled point x/mu_k (mu_k the
// cone's own complementarity), with dx = M^-T dx^ and ds = M ds^ the cone's
// affine directions in unscaled coordinates. Written over dxh.
void intpntco_expowcorrector(int32_t power, double al, const double *x, const double *s,
                             const double *M, const double *Minv, double *dxh,
                             const double *dsh) {
  const double mu = dot3(x, s) / 3.0;
  double v[3], w[3];
  // dxh is input and output, so its values are consumed here before the last loop overwrites them.
  for (int32_t j = 0; j < 3; ++j) v[j] = Minv[j] * dxh[0] + Minv[3 + j] * dxh[1] + Minv[6 + j] * dxh[2];
  for (int32_t i = 0; i < 3; ++i) w[i] = M[3 * i] * dsh[0] + M[3 * i + 1] * dsh[1] + M[3 * i + 2] * dsh[2];
  const double a[3] = {x[0] / mu, x[1] / mu, x[2] / mu};
  // psi and its derivatives at a; F = -log psi - sum c_i log a_i.
  double psi, g[3], H[3][3] = {}, T[3][3][3] = {}, c[3];
  if (!power) {
    const double l = std::log(a[0] / a[1]);
    psi = a[1] * l - a[2];
    g[0] = a[1] / a[0];
    g[1] = l - 1.0;
    g[2] = -1.0;
    H[0][0] = -a[1] / (a[0] * a[0]);
    H[0][1] = H[1][0] = 1.0 / a[0];
    H[1][1] = -1.0 / a[1];
    T[0][0][0] = 2.0 * a[1] / (a[0] * a[0] * a[0]);
    T[0][0][1] = T[0][1][0] = T[1][0][0] = -1.0 / (a[0] * a[0]);
    T[1][1][1] = 1.0 / (a[1] * a[1]);
    // Weights of the plain logarithms. The third is zero, and the tests on c avoid 0/0 when a[2]
    // is zero.
    c[0] = 1.0;
    c[1] = 1.0;
    c[2] = 0.0;
  } else {
    const double P = std::pow(a[0], 2.0 * al) * std::pow(a[1], 2.0 * (1.0 - al));
    psi = P - a[2] * a[2];
    g[0] = 2.0 * al * P / a[0];
    g[1] = 2.0 * (1.0 - al) * P / a[1];
    g[2] = -2.0 * a[2];
    H[0][0] = 2.0 * al * (2.0 * al - 1.0) * P / (a[0] * a[0]);
    H[0][1] = H[1][0] = 4.0 * al * (1.0 - al) * P / (a[0] * a[1]);
    H[1][1] = 2.0 * (1.0 - al) * (1.0 - 2.0 * al) * P / (a[1] * a[1]);
    H[2][2] = -2.0;
    T[0][0][0] = 2.0 * al * (2.0 * al - 1.0) * (2.0 * al - 2.0) * P / (a[0] * a[0] * a[0]);
    T[0][0][1] = T[0][1][0] = T[1][0][0] =
        4.0 * al * (1.0 - al) * (2.0 * al - 1.0) * P / (a[0] * a[0] * a[1]);
    T[0][1][1] = T[1][0][1] = T[1][1][0] =
        4.0 * al * (1.0 - al) * (1.0 - 2.0 * al) * P / (a[0] * a[1] * a[1]);
    T[1][1][1] = -4.0 * al * (1.0 - al) * (1.0 - 2.0 * al) * P / (a[1] * a[1] * a[1]);
    c[0] = 1.0 - al;
    c[1] = al;
    c[2] = 0.0;
  }
  // z = F''(a)^-1 ds, F'' = -H/psi + g g'/psi^2 + diag(c/a^2), by Cramer's rule.
  double F2[3][3];
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j)
      F2[i][j] = -H[i][j] / psi + g[i] * g[j] / (psi * psi) +
                 (i == j && c[i] != 0.0 ? c[i] / (a[i] * a[i]) : 0.0);
  auto det3 = [](const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  const double D = det3(F2);
  double z[3];
  for (int32_t k = 0; k < 3; ++k) {
    double m[3][3];
    for (int32_t i = 0; i < 3; ++i)
      for (int32_t j = 0; j < 3; ++j) m[i][j] = j == k ? w[i] : F2[i][j];
    z[k] = det3(m) / D;
  }
  double gv = 0.0, gz = 0.0, vHz = 0.0;
  for (int32_t i = 0; i < 3; ++i) {
    gv += g[i] * v[i];
    gz += g[i] * z[i];
    for (int32_t j = 0; j < 3; ++j) vHz += v[i] * H[i][j] * z[j];
  }
  for (int32_t i = 0; i < 3; ++i) {
    double t3 = 0.0, hv = 0.0, hz = 0.0;
    for (int32_t j = 0; j < 3; ++j) {
      hv += H[i][j] * v[j];
      hz += H[i][j] * z[j];
      for (int32_t k = 0; k < 3; ++k) t3 += T[i][j][k] * v[j] * z[k];
    }
    const double f3 = -t3 / psi + hv * gz / (psi * psi) + hz * gv / (psi * psi) +
                      g[i] * vHz / (psi * psi) - 2.0 * g[i] * gv * gz / (psi * psi * psi) -
                      (c[i] != 0.0 ? 2.0 * c[i] * v[i] * z[i] / (a[i] * a[i] * a[i]) : 0.0);
    // F'''(x) = F'''(a)/mu^3 and F''(x)^-1 = mu^2 F''(a)^-1, so going back from a to x leaves one
    // division by mu.
    dxh[i] = -f3 / (2.0 * mu);
  }
  // Near the cone's boundary psi loses its digits and the term is no number;
  // the step then goes without the correction of this cone.
  if (!std::isfinite(dxh[0]) || !std::isfinite(dxh[1]) || !std::isfinite(dxh[2]))
    dxh[0] = dxh[1] = dxh[2] = 0.0;
}
