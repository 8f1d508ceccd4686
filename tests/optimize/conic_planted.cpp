// The planted conic problems of conic_planted.h. Minimization form:
//   min c'x + sum_j <C_j, X_j>
//   lc <= A x + sum_j <Abar_ij, X_j> <= uc, lx <= x <= ux,
//   x_k in K_k (cones on the variables), F x + g in D_l (ACCs), X_j PSD,
// optimal at (x*, X*) with multipliers y (rows), s (variables), z (ACCs)
// and S_j when c = A'y + F'z + s and C_j = sum_i y_i Abar_ij + S_j, every
// pair complementary: the optimum is c'x* + <C, X*>.
#include "optimize/conic_planted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace planted {

namespace {

using Vec = std::vector<double>;
using Mat = std::vector<Vec>;  // dense, row-major

struct Rng {
  uint64_t s;
  uint64_t next()
  {
    uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  double uniform() { return (double)(next() >> 11) * 0x1.0p-53; }
  double uniform(double a, double b) { return a + (b - a) * uniform(); }
  int32_t below(int32_t n) { return (int32_t)(next() % (uint64_t)n); }
  double normal()
  {
    const double u = std::max(uniform(), 1e-300);
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * uniform());
  }
  bool chance(double p) { return uniform() < p; }
};

double dot(const Vec &a, const Vec &b)
{
  double s = 0.0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

double nrm(const double *v, int64_t n)
{
  double s = 0.0;
  for (int64_t i = 0; i < n; ++i) s += v[i] * v[i];
  return std::sqrt(s);
}

// A random orthogonal d x d matrix (Gram-Schmidt on Gaussian columns).
Mat orthogonal(int32_t d, Rng &r)
{
  Mat q(d, Vec(d));
  for (int32_t k = 0; k < d; ++k) {
    Vec v(d);
    for (double &e : v) e = r.normal();
    for (int32_t p = 0; p < k; ++p) {
      double t = 0.0;
      for (int32_t i = 0; i < d; ++i) t += q[i][p] * v[i];
      for (int32_t i = 0; i < d; ++i) v[i] -= t * q[i][p];
    }
    const double len = nrm(v.data(), d);
    for (int32_t i = 0; i < d; ++i) q[i][k] = v[i] / len;
  }
  return q;
}

// Q diag(ev) Q'.
Mat spectral(const Mat &q, const Vec &ev)
{
  const size_t d = ev.size();
  Mat m(d);
  for (Vec &row : m) row.assign(d, 0.0);
  for (size_t i = 0; i < d; ++i)
    for (size_t j = 0; j < d; ++j)
      for (size_t k = 0; k < d; ++k) m[i][j] += q[i][k] * ev[k] * q[j][k];
  return m;
}

double frob(const Mat &a, const Mat &b)
{
  double s = 0.0;
  for (size_t i = 0; i < a.size(); ++i) s += dot(a[i], b[i]);
  return s;
}

// A complementary pair of d x d semidefinite matrices.
void psdpair(int32_t d, Pair mode, Rng &r, Mat &x, Mat &s)
{
  const Mat q = orthogonal(d, r);
  Vec lx(d, 0.0), ls(d, 0.0);
  for (int32_t k = 0; k < d; ++k) {
    const double a = r.uniform(0.2, 2.0);
    switch (mode) {
    case Pair::strict:
    case Pair::face: (k % 2 == 0 ? lx : ls)[k] = a; break;
    case Pair::primal: lx[k] = a; break;
    case Pair::dual: ls[k] = a; break;
    case Pair::zero:
      // One eigenvalue pair left at zero on both sides.
      if (k > 0) (k % 2 == 0 ? lx : ls)[k] = a;
      break;
    }
  }
  x = spectral(q, lx);
  s = spectral(q, ls);
}

int64_t svecsize(int32_t d) { return (int64_t)d * (d + 1) / 2; }

int32_t svecdim(int64_t n)
{
  int32_t d = 0;
  while (svecsize(d + 1) <= n) ++d;
  return d;
}

Vec svec(const Mat &m)
{
  const int32_t d = (int32_t)m.size();
  Vec v;
  for (int32_t l = 0; l < d; ++l)
    for (int32_t k = l; k < d; ++k) v.push_back(k == l ? m[k][l] : std::sqrt(2.0) * m[k][l]);
  return v;
}

// A block of a conic family: a cone on variables, an ACC or a bound.
struct Shape {
  int32_t dom = ZLM_DOMAIN_R;
  int64_t n = 0, nleft = 0;
  Vec alpha;         // power cones: the weights, summing to 1
  bool geo = false;  // a power cone stated as the geometric mean cone
};

int32_t dualdomain(int32_t dom)
{
  switch (dom) {
  case ZLM_DOMAIN_R: return ZLM_DOMAIN_RZERO;
  case ZLM_DOMAIN_RZERO: return ZLM_DOMAIN_R;
  case ZLM_DOMAIN_PRIMAL_EXP_CONE: return ZLM_DOMAIN_DUAL_EXP_CONE;
  case ZLM_DOMAIN_DUAL_EXP_CONE: return ZLM_DOMAIN_PRIMAL_EXP_CONE;
  case ZLM_DOMAIN_PRIMAL_POWER_CONE: return ZLM_DOMAIN_DUAL_POWER_CONE;
  case ZLM_DOMAIN_DUAL_POWER_CONE: return ZLM_DOMAIN_PRIMAL_POWER_CONE;
  default: return dom;
  }
}

// A point inside the domain.
Vec interior(const Shape &sh, Rng &r)
{
  const int64_t n = sh.n;
  Vec v(n, 0.0);
  switch (sh.dom) {
  case ZLM_DOMAIN_RZERO: break;
  case ZLM_DOMAIN_R:
    for (double &e : v) e = r.normal();
    break;
  case ZLM_DOMAIN_RPLUS:
    for (double &e : v) e = r.uniform(0.2, 2.0);
    break;
  case ZLM_DOMAIN_RMINUS:
    for (double &e : v) e = -r.uniform(0.2, 2.0);
    break;
  case ZLM_DOMAIN_QUADRATIC_CONE:
    for (int64_t i = 1; i < n; ++i) v[i] = r.normal();
    v[0] = nrm(v.data() + 1, n - 1) + r.uniform(0.2, 2.0);
    break;
  case ZLM_DOMAIN_RQUADRATIC_CONE: {
    for (int64_t i = 2; i < n; ++i) v[i] = r.normal();
    const double w = nrm(v.data() + 2, n - 2);
    v[0] = r.uniform(0.3, 2.0);
    v[1] = (w * w + r.uniform(0.2, 2.0)) / (2.0 * v[0]);
    break;
  }
  case ZLM_DOMAIN_PRIMAL_EXP_CONE:
    v[1] = r.uniform(0.3, 2.0);
    v[2] = r.uniform(-2.0, 1.0);
    v[0] = v[1] * std::exp(v[2] / v[1]) + r.uniform(0.2, 2.0);
    break;
  case ZLM_DOMAIN_DUAL_EXP_CONE:
    v[2] = -r.uniform(0.3, 2.0);
    v[1] = r.uniform(-1.0, 2.0);
    v[0] = -v[2] * std::exp(v[1] / v[2] - 1.0) + r.uniform(0.2, 2.0);
    break;
  case ZLM_DOMAIN_PRIMAL_POWER_CONE:
  case ZLM_DOMAIN_DUAL_POWER_CONE: {
    double lp = 0.0;
    for (int64_t i = 0; i < sh.nleft; ++i) {
      v[i] = r.uniform(0.3, 2.0);
      const double base = sh.dom == ZLM_DOMAIN_DUAL_POWER_CONE ? v[i] / sh.alpha[i] : v[i];
      lp += sh.alpha[i] * std::log(base);
    }
    for (int64_t i = sh.nleft; i < n; ++i) v[i] = r.normal();
    const double w = nrm(v.data() + sh.nleft, n - sh.nleft);
    const double f = r.uniform(0.2, 0.9) * std::exp(lp) / std::max(w, 1e-300);
    for (int64_t i = sh.nleft; i < n; ++i) v[i] *= f;
    break;
  }
  case ZLM_DOMAIN_SVEC_PSD_CONE: {
    Mat x, s;
    psdpair(svecdim(n), Pair::primal, r, x, s);
    v = svec(x);
    break;
  }
  }
  return v;
}

// Both on the boundary, u in the domain, z in its dual, u'z = 0.
void boundary(const Shape &sh, Rng &r, Vec &u, Vec &z)
{
  const int64_t n = sh.n;
  const bool power = sh.dom == ZLM_DOMAIN_PRIMAL_POWER_CONE || sh.dom == ZLM_DOMAIN_DUAL_POWER_CONE;
  if ((sh.dom == ZLM_DOMAIN_QUADRATIC_CONE && n == 1) || (power && sh.nleft == n)) {
    // Without a right-hand part both cones are the nonnegative orthant.
    boundary({ZLM_DOMAIN_RPLUS, n, 0, {}}, r, u, z);
    return;
  }
  u.assign(n, 0.0);
  z.assign(n, 0.0);
  switch (sh.dom) {
  case ZLM_DOMAIN_R: u = interior(sh, r); break;
  case ZLM_DOMAIN_RZERO:
    for (double &e : z) e = r.normal();
    break;
  case ZLM_DOMAIN_RPLUS:
  case ZLM_DOMAIN_RMINUS: {
    const double sg = sh.dom == ZLM_DOMAIN_RPLUS ? 1.0 : -1.0;
    for (int64_t i = 0; i < n; ++i) (r.chance(0.5) ? u : z)[i] = sg * r.uniform(0.2, 2.0);
    break;
  }
  case ZLM_DOMAIN_QUADRATIC_CONE:
  case ZLM_DOMAIN_RQUADRATIC_CONE: {
    Vec v(n - 1);
    for (double &e : v) e = r.normal();
    const double len = nrm(v.data(), n - 1);
    const double t = r.uniform(0.3, 2.0), q = r.uniform(0.3, 2.0);
    u[0] = t;
    z[0] = q;
    for (int64_t i = 1; i < n; ++i) {
      u[i] = t * v[i - 1] / len;
      z[i] = -q * v[i - 1] / len;
    }
    if (sh.dom == ZLM_DOMAIN_RQUADRATIC_CONE)
      // (a + b, a - b)/sqrt(2) on the heads maps the quadratic cone onto
      // the rotated one and keeps inner products.
      for (Vec *w : {&u, &z}) {
        const double a = (*w)[0], b = (*w)[1];
        (*w)[0] = (a + b) / std::sqrt(2.0);
        (*w)[1] = (a - b) / std::sqrt(2.0);
      }
    break;
  }
  case ZLM_DOMAIN_PRIMAL_EXP_CONE:
  case ZLM_DOMAIN_DUAL_EXP_CONE: {
    // x = x1 (e^t, 1, t) on the primal cone's surface and its normal
    // s = m (1, (t - 1) e^t, -e^t) on the dual cone's.
    const double t = r.uniform(-2.0, 1.0), x1 = r.uniform(0.3, 2.0), m = r.uniform(0.3, 2.0);
    Vec x = {x1 * std::exp(t), x1, x1 * t};
    Vec s = {m, m * (t - 1.0) * std::exp(t), -m * std::exp(t)};
    u = sh.dom == ZLM_DOMAIN_PRIMAL_EXP_CONE ? x : s;
    z = sh.dom == ZLM_DOMAIN_PRIMAL_EXP_CONE ? s : x;
    break;
  }
  case ZLM_DOMAIN_PRIMAL_POWER_CONE:
  case ZLM_DOMAIN_DUAL_POWER_CONE: {
    // x with prod x_i^a_i = |w| = P and the normal
    // s = m (a_i P / x_i, -w / |w|), on the dual cone's surface.
    Vec x(n), s(n);
    double lp = 0.0;
    for (int64_t i = 0; i < sh.nleft; ++i) {
      x[i] = r.uniform(0.3, 2.0);
      lp += sh.alpha[i] * std::log(x[i]);
    }
    const double p = std::exp(lp), m = r.uniform(0.3, 2.0);
    Vec v(n - sh.nleft);
    for (double &e : v) e = r.normal();
    const double len = nrm(v.data(), (int64_t)v.size());
    for (int64_t i = 0; i < sh.nleft; ++i) s[i] = m * sh.alpha[i] * p / x[i];
    for (int64_t i = sh.nleft; i < n; ++i) {
      x[i] = p * v[i - sh.nleft] / len;
      s[i] = -m * v[i - sh.nleft] / len;
    }
    u = sh.dom == ZLM_DOMAIN_PRIMAL_POWER_CONE ? x : s;
    z = sh.dom == ZLM_DOMAIN_PRIMAL_POWER_CONE ? s : x;
    break;
  }
  case ZLM_DOMAIN_SVEC_PSD_CONE: {
    Mat x, s;
    psdpair(svecdim(n), Pair::strict, r, x, s);
    u = svec(x);
    z = svec(s);
    break;
  }
  }
}

// A pair on the exponential cone's non-smooth face: its closure (x1 = 0,
// x0 >= 0, x2 <= 0) against the dual cone's (s2 = 0). False for other
// cones.
bool facepair(const Shape &sh, Rng &r, Vec &u, Vec &z)
{
  if (sh.dom == ZLM_DOMAIN_PRIMAL_EXP_CONE || sh.dom == ZLM_DOMAIN_DUAL_EXP_CONE) {
    Vec x(3, 0.0), s(3, 0.0);
    if (r.chance(0.5)) {
      x = {r.chance(0.7) ? r.uniform(0.2, 2.0) : 0.0, 0.0,
           r.chance(0.5) ? -r.uniform(0.2, 2.0) : 0.0};
      s = {0.0, r.uniform(0.2, 2.0), 0.0};
    } else {
      x = {0.0, 0.0, -r.uniform(0.2, 2.0)};
      s = {r.uniform(0.2, 2.0), r.chance(0.5) ? r.uniform(0.2, 2.0) : 0.0, 0.0};
    }
    u = sh.dom == ZLM_DOMAIN_PRIMAL_EXP_CONE ? x : s;
    z = sh.dom == ZLM_DOMAIN_PRIMAL_EXP_CONE ? s : x;
    return true;
  }
  return false;
}

void makepair(const Shape &sh, Pair mode, Rng &r, Vec &u, Vec &z)
{
  Shape dual = sh;
  dual.dom = dualdomain(sh.dom);
  u.assign(sh.n, 0.0);
  z.assign(sh.n, 0.0);
  switch (mode) {
  case Pair::face:
    if (facepair(sh, r, u, z)) return;
    boundary(sh, r, u, z);
    return;
  case Pair::strict: boundary(sh, r, u, z); return;
  case Pair::primal: u = interior(sh, r); break;
  case Pair::dual: z = interior(dual, r); break;
  case Pair::zero: break;
  }
  // The linear domains fix one side whatever the mode asks.
  if (sh.dom == ZLM_DOMAIN_RZERO) u.assign(sh.n, 0.0);
  if (sh.dom == ZLM_DOMAIN_R) z.assign(sh.n, 0.0);
}

Pair drawmode(bool degenerate, Rng &r, bool faces = false)
{
  if (faces && r.chance(0.5)) return Pair::face;
  const double p = r.uniform();
  if (!degenerate) return p < 0.7 ? Pair::strict : p < 0.85 ? Pair::primal : Pair::dual;
  return p < 0.3 ? Pair::strict : p < 0.5 ? Pair::primal : p < 0.7 ? Pair::dual : Pair::zero;
}

int32_t drawdomain(const Options &o, bool acc, Rng &r)
{
  std::vector<int32_t> pool;
  const int32_t all[] = {ZLM_DOMAIN_QUADRATIC_CONE,
                         ZLM_DOMAIN_RQUADRATIC_CONE,
                         ZLM_DOMAIN_PRIMAL_EXP_CONE,
                         ZLM_DOMAIN_DUAL_EXP_CONE,
                         ZLM_DOMAIN_PRIMAL_POWER_CONE,
                         ZLM_DOMAIN_DUAL_POWER_CONE,
                         ZLM_DOMAIN_SVEC_PSD_CONE,
                         ZLM_DOMAIN_RPLUS,
                         ZLM_DOMAIN_RZERO};
  for (int32_t d : all) {
    const bool linear = d == ZLM_DOMAIN_RPLUS || d == ZLM_DOMAIN_RZERO;
    if (!acc && (linear || d == ZLM_DOMAIN_SVEC_PSD_CONE)) continue;
    if (!o.domains.empty() && !linear &&
        std::find(o.domains.begin(), o.domains.end(), d) == o.domains.end())
      continue;
    pool.push_back(d);
  }
  if (pool.empty()) return ZLM_DOMAIN_RPLUS;
  return pool[r.below((int32_t)pool.size())];
}

// The shape of a block; edges draws the smallest shapes a user may state
// (a 1-entry quadratic cone, a 2-entry rotated one) and geometric mean
// cones.
Shape drawshape(int32_t dom, bool acc, bool edges, Rng &r)
{
  Shape sh;
  sh.dom = dom;
  const bool edge = edges && r.chance(0.2);
  switch (dom) {
  case ZLM_DOMAIN_QUADRATIC_CONE: sh.n = edge ? 1 : 2 + r.below(5); break;
  case ZLM_DOMAIN_RQUADRATIC_CONE: sh.n = edge ? 2 : 3 + r.below(4); break;
  case ZLM_DOMAIN_PRIMAL_EXP_CONE:
  case ZLM_DOMAIN_DUAL_EXP_CONE: sh.n = 3; break;
  case ZLM_DOMAIN_PRIMAL_POWER_CONE:
  case ZLM_DOMAIN_DUAL_POWER_CONE: {
    // Cones on variables carry the two weights a, 1 - a.
    sh.nleft = acc ? 1 + r.below(3) : 2;
    sh.n = sh.nleft + 1 + r.below(3);
    sh.geo = acc && edges && r.chance(0.3);
    if (sh.geo) sh.nleft = sh.n - 1;
    double sum = 0.0;
    for (int64_t i = 0; i < sh.nleft; ++i)
      sum += sh.alpha.emplace_back(sh.geo ? 1.0 : r.uniform(0.1, 1.0));
    for (double &a : sh.alpha) a /= sum;
    break;
  }
  case ZLM_DOMAIN_SVEC_PSD_CONE: sh.n = svecsize(1 + r.below(4)); break;
  default: sh.n = 1 + r.below(3); break;
  }
  return sh;
}

int32_t conetype(int32_t dom)
{
  switch (dom) {
  case ZLM_DOMAIN_QUADRATIC_CONE: return ZLM_CT_QUAD;
  case ZLM_DOMAIN_RQUADRATIC_CONE: return ZLM_CT_RQUAD;
  case ZLM_DOMAIN_PRIMAL_EXP_CONE: return ZLM_CT_PEXP;
  case ZLM_DOMAIN_DUAL_EXP_CONE: return ZLM_CT_DEXP;
  case ZLM_DOMAIN_PRIMAL_POWER_CONE: return ZLM_CT_PPOW;
  default: return ZLM_CT_DPOW;
  }
}

// The whole problem, densely.
struct Data {
  int32_t n = 0, m = 0;
  // Variable blocks: cones (shape, first member) and bounded scalars.
  std::vector<std::pair<Shape, int32_t>> cones;
  std::vector<int32_t> bkx;
  Vec blx, bux;
  std::vector<int32_t> bkc;
  Vec blc, buc;
  Mat a;                               // m x n
  std::vector<int32_t> bard;           // bar variable dimensions
  std::vector<std::vector<Mat>> abar;  // [row][barvar] (empty: zero)
  std::vector<Mat> cbar;
  Vec c;
  std::vector<Shape> accs;
  Mat f;                               // stacked ACC rows x n
  std::vector<std::vector<Mat>> fbar;  // [ACC row][barvar] (empty: zero)
  Vec g;
  // The planted point and multipliers.
  Vec x, s, y, u, z;
  std::vector<Mat> xbar, sbar;
};

Mat zeros(int32_t d) { return Mat(d, Vec(d, 0.0)); }

Mat randsym(int32_t d, Rng &r)
{
  Mat m = zeros(d);
  for (int32_t i = 0; i < d; ++i)
    for (int32_t j = 0; j <= i; ++j)
      if (i == j || r.chance(0.5)) m[i][j] = m[j][i] = r.normal();
  return m;
}

// Variables: cones first, then bounded scalars with their multipliers.
void drawvariables(const Options &o, Rng &r, Data &p)
{
  const int32_t ncone = o.conevars ? 1 + r.below(4 * o.size) : 0;
  for (int32_t k = 0; k < ncone; ++k) {
    const Shape sh = drawshape(drawdomain(o, false, r), false, o.edges, r);
    Vec u, z;
    makepair(sh, drawmode(o.degenerate, r, o.faces), r, u, z);
    p.cones.emplace_back(sh, p.n);
    for (int64_t i = 0; i < sh.n; ++i) {
      // A bound on a member adds its multiplier to the member's reduced
      // cost; the unbounded twin keeps its members free for the direction.
      int32_t bk = ZLM_BK_FR;
      double bl = -INFINITY, bu = INFINITY, lambda = 0.0;
      // Active bounds only where the member is nonzero: a member fixed at 0
      // can leave the cone without interior (a power cone's right part).
      if (o.twin != Twin::unbounded && r.chance(o.conebounds)) {
        const double v = r.uniform(0.2, 2.0), w = r.uniform(0.2, 2.0);
        switch (u[i] == 0.0 ? 3 + r.below(2) : r.below(5)) {
        case 0:
          bk = ZLM_BK_FX;
          bl = bu = u[i];
          lambda = o.twin == Twin::optimal ? r.normal() : 0.0;
          break;
        case 1:
          bk = ZLM_BK_LO;
          bl = u[i];
          lambda = o.twin == Twin::optimal ? v : 0.0;
          break;
        case 2:
          bk = ZLM_BK_UP;
          bu = u[i];
          lambda = o.twin == Twin::optimal ? -v : 0.0;
          break;
        case 3:
          bk = ZLM_BK_LO;
          bl = u[i] - w;
          break;
        default:
          bk = ZLM_BK_RA;
          bl = u[i] - w;
          bu = u[i] + v;
        }
      }
      p.bkx.push_back(bk);
      p.blx.push_back(bl);
      p.bux.push_back(bu);
      p.x.push_back(u[i]);
      p.s.push_back(z[i] + lambda);
    }
    p.n += (int32_t)sh.n;
  }
  const int32_t nlin = 1 + r.below(5 * o.size);
  for (int32_t j = 0; j < nlin; ++j) {
    const int32_t kind = r.below(4);
    const double lo = r.uniform(-2.0, 1.0), w = r.uniform(0.5, 3.0);
    const double v = o.degenerate && r.chance(0.3) ? 0.0 : r.uniform(0.2, 2.0);
    double x = r.normal(), s = 0.0, bl = -INFINITY, bu = INFINITY;
    int32_t bk = ZLM_BK_FR;
    if (kind == 1 || kind == 2) {  // x >= lo: at it with s >= 0 or above with s = 0
      bk = ZLM_BK_LO;
      bl = lo;
      const bool active = r.chance(0.6);
      x = active ? lo : lo + r.uniform(0.2, 2.0);
      s = active ? v : 0.0;
    } else if (kind == 3) {  // lo <= x <= lo + w
      bk = ZLM_BK_RA;
      bl = lo;
      bu = lo + w;
      const int32_t at = r.below(3);
      x = at == 0 ? bl : at == 1 ? bu : lo + 0.5 * w;
      s = at == 0 ? v : at == 1 ? -v : 0.0;
    }
    p.bkx.push_back(bk);
    p.blx.push_back(bl);
    p.bux.push_back(bu);
    p.x.push_back(x);
    p.s.push_back(s);
    ++p.n;
  }
  const int32_t nbar = o.barvars >= 0 ? o.barvars : r.below(3);
  const bool psd = o.domains.empty() || std::find(o.domains.begin(), o.domains.end(),
                                                  ZLM_DOMAIN_SVEC_PSD_CONE) != o.domains.end();
  for (int32_t j = 0; j < (psd ? nbar : 0); ++j) {
    const int32_t d = 1 + r.below(o.maxbardim);
    Mat x, s;
    psdpair(d, drawmode(o.degenerate, r), r, x, s);
    p.bard.push_back(d);
    p.xbar.push_back(x);
    p.sbar.push_back(s);
  }
}

void drawaccs(const Options &o, Rng &r, Data &p)
{
  const int32_t nacc = o.accs ? 1 + r.below(3 * o.size) : 0;
  for (int32_t k = 0; k < nacc; ++k) {
    const Shape sh = drawshape(drawdomain(o, true, r), true, o.edges, r);
    Vec u, z;
    makepair(sh, drawmode(o.degenerate, r, o.faces), r, u, z);
    p.accs.push_back(sh);
    p.u.insert(p.u.end(), u.begin(), u.end());
    p.z.insert(p.z.end(), z.begin(), z.end());
  }
  p.f.assign(p.u.size(), Vec(p.n, 0.0));
  for (Vec &row : p.f)
    for (double &e : row)
      if (r.chance(0.6)) e = r.normal();
  p.fbar.assign(p.u.size(), std::vector<Mat>(p.bard.size()));
  for (auto &row : p.fbar)
    for (size_t j = 0; j < p.bard.size(); ++j)
      if (r.chance(o.barf)) row[j] = randsym(p.bard[j], r);
}

// Rows: their kinds and multipliers, A and Abar (bounds come later).
void drawrows(const Options &o, Rng &r, Data &p, Vec &slack)
{
  p.m = 1 + r.below(std::max(2, std::min(10 * o.size, p.n)));
  p.a.assign(p.m, Vec(p.n, 0.0));
  p.abar.assign(p.m, std::vector<Mat>(p.bard.size()));
  for (int32_t i = 0; i < p.m; ++i) {
    for (double &e : p.a[i])
      if (r.chance(0.6)) e = r.normal();
    for (size_t j = 0; j < p.bard.size(); ++j)
      if (r.chance(0.7)) p.abar[i][j] = randsym(p.bard[j], r);
    // Row 0 is an equality: the infeasible twin plants its ray there.
    const int32_t kind = i == 0 ? 0 : r.below(4);
    const bool active = r.chance(0.6);
    const double v = o.degenerate && r.chance(0.3) ? 0.0 : r.uniform(0.2, 2.0);
    double y = r.normal(), sl = 0.0;
    int32_t bk = ZLM_BK_FX;
    if (kind == 1) {
      bk = ZLM_BK_LO;
      y = active ? v : 0.0;
      sl = active ? 0.0 : r.uniform(0.2, 2.0);
    } else if (kind == 2) {
      bk = ZLM_BK_UP;
      y = active ? -v : 0.0;
      sl = active ? 0.0 : -r.uniform(0.2, 2.0);
    } else if (kind == 3) {
      bk = ZLM_BK_RA;
      y = active ? v : 0.0;
      sl = active ? 0.0 : r.uniform(0.2, 2.0);
    }
    p.bkc.push_back(bk);
    p.y.push_back(y);
    slack.push_back(sl);
  }
}

double barproduct(const std::vector<Mat> &row, const std::vector<Mat> &xbar)
{
  double t = 0.0;
  for (size_t j = 0; j < row.size(); ++j)
    if (!row[j].empty()) t += frob(row[j], xbar[j]);
  return t;
}

double barproduct(const Data &p, int32_t i, const std::vector<Mat> &xbar)
{
  return barproduct(p.abar[i], xbar);
}

// m += t a over a bar variable's matrix (a empty: zero).
void addto(Mat &m, double t, const Mat &a)
{
  if (a.empty()) return;
  for (size_t k = 0; k < a.size(); ++k)
    for (size_t l = 0; l < a.size(); ++l) m[k][l] += t * a[k][l];
}

// Bounds of the rows from the planted activity, row kind and slack.
void putbounds(Data &p, const Vec &slack, Rng &r)
{
  p.blc.assign(p.m, -INFINITY);
  p.buc.assign(p.m, INFINITY);
  for (int32_t i = 0; i < p.m; ++i) {
    const double act = dot(p.a[i], p.x) + barproduct(p, i, p.xbar);
    switch (p.bkc[i]) {
    case ZLM_BK_FX: p.blc[i] = p.buc[i] = act; break;
    case ZLM_BK_LO: p.blc[i] = act - slack[i]; break;
    case ZLM_BK_UP: p.buc[i] = act - slack[i]; break;
    default: p.blc[i] = act - slack[i]; p.buc[i] = p.blc[i] + slack[i] + r.uniform(0.5, 2.0);
    }
  }
  p.g.resize(p.u.size());
  for (size_t k = 0; k < p.u.size(); ++k)
    p.g[k] = p.u[k] - dot(p.f[k], p.x) - barproduct(p.fbar[k], p.xbar);
}

// c = A'y + F'z + s and C_j = sum_i y_i Abar_ij + S_j.
void putcosts(Data &p)
{
  p.c = p.s;
  for (int32_t i = 0; i < p.m; ++i)
    for (int32_t j = 0; j < p.n; ++j) p.c[j] += p.a[i][j] * p.y[i];
  for (size_t k = 0; k < p.z.size(); ++k)
    for (int32_t j = 0; j < p.n; ++j) p.c[j] += p.f[k][j] * p.z[k];
  p.cbar = p.sbar;
  for (size_t j = 0; j < p.bard.size(); ++j)
    for (int32_t i = 0; i < p.m; ++i)
      if (!p.abar[i][j].empty())
        for (int32_t k = 0; k < p.bard[j]; ++k)
          for (int32_t l = 0; l < p.bard[j]; ++l) p.cbar[j][k][l] += p.y[i] * p.abar[i][j][k][l];
  for (size_t j = 0; j < p.bard.size(); ++j)
    for (size_t k = 0; k < p.z.size(); ++k) addto(p.cbar[j], p.z[k], p.fbar[k][j]);
}

// A Farkas ray planted in row 0: multipliers in the dual cones with
// A'y + F'z + s = 0, sum_i y_i Abar_i + S = 0, and a right-hand side of
// row 0 that makes the bound they give positive.
void plantinfeasible(Data &p, Rng &r)
{
  Vec y(p.m, 0.0), s(p.n, 0.0), z;
  for (int32_t i = 0; i < p.m; ++i)
    if (p.bkc[i] == ZLM_BK_FX) y[i] = r.normal();
  y[0] = r.chance(0.5) ? 1.0 : -1.0;
  for (const auto &[sh, first] : p.cones) {
    Shape dual = sh;
    dual.dom = dualdomain(sh.dom);
    const Vec v = interior(dual, r);
    std::copy(v.begin(), v.end(), s.begin() + first);
  }
  double bound = 0.0;  // the least s'x over the scalars' bounds
  const int32_t scalars =
      p.cones.empty() ? 0 : p.cones.back().second + (int32_t)p.cones.back().first.n;
  for (int32_t j = scalars; j < p.n; ++j) {
    if (p.bkx[j] == ZLM_BK_LO) s[j] = r.uniform(0.2, 2.0);
    if (p.bkx[j] == ZLM_BK_RA) s[j] = r.normal();
    if (p.bkx[j] != ZLM_BK_FR) bound += std::min(s[j] * p.blx[j], s[j] * p.bux[j]);
  }
  for (const Shape &sh : p.accs) {
    Shape dual = sh;
    dual.dom = dualdomain(sh.dom);
    const Vec v = interior(dual, r);
    z.insert(z.end(), v.begin(), v.end());
  }
  Vec row = s;
  for (int32_t i = 1; i < p.m; ++i)
    for (int32_t j = 0; j < p.n; ++j) row[j] += y[i] * p.a[i][j];
  for (size_t k = 0; k < z.size(); ++k)
    for (int32_t j = 0; j < p.n; ++j) row[j] += z[k] * p.f[k][j];
  for (int32_t j = 0; j < p.n; ++j) p.a[0][j] = -row[j] / y[0];
  for (size_t j = 0; j < p.bard.size(); ++j) {
    Mat sum = spectral(orthogonal(p.bard[j], r), interior({ZLM_DOMAIN_RPLUS, p.bard[j], 0, {}}, r));
    for (int32_t i = 1; i < p.m; ++i)
      if (!p.abar[i][j].empty())
        for (int32_t k = 0; k < p.bard[j]; ++k)
          for (int32_t l = 0; l < p.bard[j]; ++l) sum[k][l] += y[i] * p.abar[i][j][k][l];
    for (size_t k = 0; k < z.size(); ++k) addto(sum, z[k], p.fbar[k][j]);
    for (auto &rw : sum)
      for (double &e : rw) e /= -y[0];
    p.abar[0][j] = sum;
  }
  // 0 = y'(Ax) + z'(Fx) + s'x >= sum_{i>0} y_i b_i + y_0 b_0 - z'g + bound
  // on every feasible point: make the right side positive.
  double rest = bound - dot(z, p.g);
  for (int32_t i = 1; i < p.m; ++i)
    if (y[i] != 0.0) rest += y[i] * p.blc[i];
  const double b0 = (r.uniform(0.5, 2.0) * (1.0 + std::fabs(rest)) - rest) / y[0];
  p.blc[0] = p.buc[0] = b0;
}

// An improving direction planted in the data: d in the variables'
// recession cone, A d + Abar D = 0, F d in the ACCs' domains, and the
// objective made to decrease along it.
void plantunbounded(Data &p, Rng &r)
{
  Vec d(p.n, 0.0);
  for (const auto &[sh, first] : p.cones) {
    const Vec v = interior(sh, r);
    std::copy(v.begin(), v.end(), d.begin() + first);
  }
  for (int32_t j = 0; j < p.n; ++j) {
    if (p.bkx[j] == ZLM_BK_LO) d[j] = r.uniform(0.2, 2.0);
    if (p.bkx[j] == ZLM_BK_FR &&
        j >= (p.cones.empty() ? 0 : p.cones.back().second + (int32_t)p.cones.back().first.n))
      d[j] = r.normal();
  }
  if (std::all_of(d.begin(), d.end(), [](double v) { return v == 0.0; })) {
    // Only ranged scalars: free the last one to carry the direction.
    p.bkx[p.n - 1] = ZLM_BK_FR;
    p.blx[p.n - 1] = -INFINITY;
    p.bux[p.n - 1] = INFINITY;
    d[p.n - 1] = 1.0;
  }
  std::vector<Mat> dbar;
  for (int32_t dim : p.bard)
    dbar.push_back(spectral(orthogonal(dim, r), interior({ZLM_DOMAIN_RPLUS, dim, 0, {}}, r)));
  double dd = dot(d, d);
  for (const Mat &m : dbar) dd += frob(m, m);
  if (dd == 0.0) return;
  for (int32_t i = 0; i < p.m; ++i) {
    const double t = (dot(p.a[i], d) + barproduct(p, i, dbar)) / dd;
    for (int32_t j = 0; j < p.n; ++j) p.a[i][j] -= t * d[j];
    for (size_t j = 0; j < p.bard.size(); ++j) {
      if (p.abar[i][j].empty()) p.abar[i][j] = zeros(p.bard[j]);
      for (int32_t k = 0; k < p.bard[j]; ++k)
        for (int32_t l = 0; l < p.bard[j]; ++l) p.abar[i][j][k][l] -= t * dbar[j][k][l];
    }
  }
  const double d2 = dot(d, d);
  if (d2 > 0.0) {
    size_t k0 = 0;
    for (const Shape &sh : p.accs) {
      const Vec w = interior(sh, r);
      for (int64_t k = 0; k < sh.n; ++k) {
        const double t = (w[k] - dot(p.f[k0 + k], d) - barproduct(p.fbar[k0 + k], dbar)) / d2;
        for (int32_t j = 0; j < p.n; ++j) p.f[k0 + k][j] += t * d[j];
      }
      k0 += sh.n;
    }
  } else {
    for (Vec &row : p.f) std::fill(row.begin(), row.end(), 0.0);
    for (auto &row : p.fbar)
      for (Mat &m : row) m.clear();
  }
  double slope = dot(p.c, d);
  for (size_t j = 0; j < dbar.size(); ++j) slope += frob(p.cbar[j], dbar[j]);
  const double t = (slope + r.uniform(0.5, 2.0) * (1.0 + std::fabs(slope))) / dd;
  for (int32_t j = 0; j < p.n; ++j) p.c[j] -= t * d[j];
  for (size_t j = 0; j < dbar.size(); ++j)
    for (int32_t k = 0; k < p.bard[j]; ++k)
      for (int32_t l = 0; l < p.bard[j]; ++l) p.cbar[j][k][l] -= t * dbar[j][k][l];
}

double factor(double spread, Rng &r) { return std::pow(10.0, r.uniform(-spread, spread)); }

// Rows, columns (a cone's members together), bar variables, ACC blocks and
// the objective each by a factor 10^[-spread, spread]; returns the
// objective's factor.
double rescale(Data &p, double spread, Rng &r)
{
  for (int32_t i = 0; i < p.m; ++i) {
    const double f = factor(spread, r);
    for (double &e : p.a[i]) e *= f;
    for (Mat &m : p.abar[i])
      for (Vec &rw : m)
        for (double &e : rw) e *= f;
    p.blc[i] *= f;
    p.buc[i] *= f;
  }
  Vec col(p.n, 0.0);
  for (const auto &[sh, first] : p.cones) {
    const double f = factor(spread, r);
    for (int64_t k = 0; k < sh.n; ++k) col[first + k] = f;
  }
  for (int32_t j = 0; j < p.n; ++j) {
    if (col[j] == 0.0) col[j] = factor(spread, r);
    // x = f x': columns times f, bounds over f.
    for (Vec &rw : p.a) rw[j] *= col[j];
    for (Vec &rw : p.f) rw[j] *= col[j];
    p.c[j] *= col[j];
    p.blx[j] /= col[j];
    p.bux[j] /= col[j];
  }
  for (size_t j = 0; j < p.bard.size(); ++j) {
    const double f = factor(spread, r);
    for (int32_t i = 0; i < p.m; ++i)
      for (Vec &rw : p.abar[i][j])
        for (double &e : rw) e *= f;
    for (Vec &rw : p.cbar[j])
      for (double &e : rw) e *= f;
    for (auto &row : p.fbar)
      for (Vec &rw : row[j])
        for (double &e : rw) e *= f;
  }
  size_t k0 = 0;
  for (const Shape &sh : p.accs) {
    const double f = factor(spread, r);
    for (int64_t k = 0; k < sh.n; ++k) {
      for (double &e : p.f[k0 + k]) e *= f;
      for (Mat &m : p.fbar[k0 + k])
        for (Vec &rw : m)
          for (double &e : rw) e *= f;
      p.g[k0 + k] *= f;
    }
    k0 += sh.n;
  }
  const double f = factor(spread, r);
  for (double &e : p.c) e *= f;
  for (Mat &m : p.cbar)
    for (Vec &rw : m)
      for (double &e : rw) e *= f;
  return f;
}

void ok(ZLMrescodee rc, const char *what) { ASSERT_EQ(rc, ZLM_RES_OK) << what; }

// A symmetric matrix as the task's lower-triangle triplets.
int64_t putsym(ZLMtask_t task, const Mat &m)
{
  std::vector<int32_t> si, sj;
  Vec v;
  for (size_t i = 0; i < m.size(); ++i)
    for (size_t j = 0; j <= i; ++j)
      if (m[i][j] != 0.0) {
        si.push_back((int32_t)i);
        sj.push_back((int32_t)j);
        v.push_back(m[i][j]);
      }
  int64_t idx = -1;
  ok(ZLM_appendsparsesymmat(task, (int32_t)m.size(), (int64_t)v.size(), si.data(), sj.data(),
                            v.data(), &idx),
     "appendsparsesymmat");
  return idx;
}

void write(ZLMtask_t task, const Data &p, bool maximize, const Vec &accb,
           const std::vector<bool> &duplicate)
{
  const double sg = maximize ? -1.0 : 1.0;
  ok(ZLM_appendvars(task, p.n), "appendvars");
  ok(ZLM_appendcons(task, p.m), "appendcons");
  for (int32_t j = 0; j < p.n; ++j) {
    ok(ZLM_putvarbound(task, j, p.bkx[j], p.blx[j], p.bux[j]), "putvarbound");
    ok(ZLM_putcj(task, j, sg * p.c[j]), "putcj");
  }
  for (int32_t i = 0; i < p.m; ++i) {
    std::vector<int32_t> sub;
    Vec val;
    for (int32_t j = 0; j < p.n; ++j)
      if (p.a[i][j] != 0.0) {
        sub.push_back(j);
        val.push_back(p.a[i][j]);
      }
    ok(ZLM_putarow(task, i, (int32_t)sub.size(), sub.data(), val.data()), "putarow");
    ok(ZLM_putconbound(task, i, p.bkc[i], p.blc[i], p.buc[i]), "putconbound");
  }
  for (const auto &[sh, first] : p.cones) {
    std::vector<int32_t> members((size_t)sh.n);
    std::iota(members.begin(), members.end(), first);
    const double par = sh.alpha.empty() ? 0.0 : sh.alpha[0];
    ok(ZLM_appendcone(task, conetype(sh.dom), par, (int32_t)sh.n, members.data()), "appendcone");
  }
  if (!p.bard.empty()) ok(ZLM_appendbarvars(task, (int32_t)p.bard.size(), p.bard.data()), "bar");
  for (size_t j = 0; j < p.bard.size(); ++j) {
    Mat cb = p.cbar[j];
    for (Vec &rw : cb)
      for (double &e : rw) e *= sg;
    const int64_t idx = putsym(task, cb);
    const double one = 1.0;
    ok(ZLM_putbarcj(task, (int32_t)j, 1, &idx, &one), "putbarcj");
    for (int32_t i = 0; i < p.m; ++i)
      if (!p.abar[i][j].empty()) {
        const int64_t ia = putsym(task, p.abar[i][j]);
        ok(ZLM_putbaraij(task, i, (int32_t)j, 1, &ia, &one), "putbaraij");
      }
  }
  ok(ZLM_appendafes(task, (int64_t)p.g.size()), "appendafes");
  for (size_t k = 0; k < p.g.size(); ++k) {
    std::vector<int32_t> sub;
    Vec val;
    for (int32_t j = 0; j < p.n; ++j)
      if (p.f[k][j] != 0.0) {
        sub.push_back(j);
        val.push_back(p.f[k][j]);
      }
    ok(ZLM_putafefrow(task, (int64_t)k, (int32_t)sub.size(), sub.data(), val.data()), "afefrow");
    ok(ZLM_putafeg(task, (int64_t)k, p.g[k] + accb[k]), "putafeg");
    for (size_t j = 0; j < p.bard.size(); ++j)
      if (!p.fbar[k][j].empty()) {
        const int64_t idx = putsym(task, p.fbar[k][j]);
        const double one = 1.0;
        ok(ZLM_putafebarfentry(task, (int64_t)k, (int32_t)j, 1, &idx, &one), "afebarf");
      }
  }
  int64_t k0 = 0;
  for (const Shape &sh : p.accs) {
    int64_t dom = -1;
    switch (sh.dom) {
    case ZLM_DOMAIN_RZERO: ok(ZLM_appendrzerodomain(task, sh.n, &dom), "dom"); break;
    case ZLM_DOMAIN_RPLUS: ok(ZLM_appendrplusdomain(task, sh.n, &dom), "dom"); break;
    case ZLM_DOMAIN_QUADRATIC_CONE:
      ok(ZLM_appendquadraticconedomain(task, sh.n, &dom), "dom");
      break;
    case ZLM_DOMAIN_RQUADRATIC_CONE:
      ok(ZLM_appendrquadraticconedomain(task, sh.n, &dom), "dom");
      break;
    case ZLM_DOMAIN_PRIMAL_EXP_CONE: ok(ZLM_appendprimalexpconedomain(task, &dom), "dom"); break;
    case ZLM_DOMAIN_DUAL_EXP_CONE: ok(ZLM_appenddualexpconedomain(task, &dom), "dom"); break;
    case ZLM_DOMAIN_PRIMAL_POWER_CONE:
      if (sh.geo) {
        ok(ZLM_appendprimalgeomeanconedomain(task, sh.n, &dom), "dom");
        break;
      }
      ok(ZLM_appendprimalpowerconedomain(task, sh.n, sh.nleft, sh.alpha.data(), &dom), "dom");
      break;
    case ZLM_DOMAIN_DUAL_POWER_CONE:
      if (sh.geo) {
        ok(ZLM_appenddualgeomeanconedomain(task, sh.n, &dom), "dom");
        break;
      }
      ok(ZLM_appenddualpowerconedomain(task, sh.n, sh.nleft, sh.alpha.data(), &dom), "dom");
      break;
    default: ok(ZLM_appendsvecpsdconedomain(task, sh.n, &dom), "dom");
    }
    // The ACC's own constant b moves g: F x + (g + b) - b.
    ok(ZLM_appendaccseq(task, dom, sh.n, k0, accb.data() + k0), "appendaccseq");
    // The same constraint stated twice shares its rows and splits its dual.
    if (duplicate[&sh - p.accs.data()])
      ok(ZLM_appendaccseq(task, dom, sh.n, k0, accb.data() + k0), "appendaccseq");
    k0 += sh.n;
  }
  ok(ZLM_putobjsense(task, maximize ? ZLM_OBJECTIVE_SENSE_MAXIMIZE : ZLM_OBJECTIVE_SENSE_MINIMIZE),
     "putobjsense");
}

std::string describe(const Data &p)
{
  std::string t = "n=" + std::to_string(p.n) + " m=" + std::to_string(p.m) + " cones:";
  for (const auto &c : p.cones)
    t += " " + std::to_string(c.first.dom) + "/" + std::to_string(c.first.n);
  t += " accs:";
  for (const Shape &sh : p.accs) t += " " + std::to_string(sh.dom) + "/" + std::to_string(sh.n);
  t += " bar:";
  for (int32_t d : p.bard) t += " " + std::to_string(d);
  return t;
}

}  // namespace

Instance build(ZLMtask_t task, const Options &o)
{
  Rng r{o.seed * 0x2545f4914f6cdd1dull + 7};
  Data p;
  drawvariables(o, r, p);
  drawaccs(o, r, p);
  Vec slack;
  drawrows(o, r, p, slack);
  if (o.twin == Twin::unbounded) {
    putcosts(p);
    plantunbounded(p, r);
    putbounds(p, slack, r);
  } else {
    putbounds(p, slack, r);
    putcosts(p);
    if (o.twin == Twin::infeasible) plantinfeasible(p, r);
  }
  double optimum = dot(p.c, p.x);
  for (size_t j = 0; j < p.bard.size(); ++j) optimum += frob(p.cbar[j], p.xbar[j]);
  if (o.scale > 0.0) optimum *= rescale(p, o.scale, r);
  // Extras a user writes: ACC constants b and constraints stated twice.
  Vec accb(p.g.size(), 0.0);
  std::vector<bool> duplicate(p.accs.size(), false);
  if (o.accextras) {
    for (double &e : accb)
      if (r.chance(0.5)) e = r.normal();
    for (size_t k = 0; k < duplicate.size(); ++k) duplicate[k] = r.chance(0.3);
  }
  write(task, p, o.maximize, accb, duplicate);
  Instance in;
  in.label = describe(p);
  in.twin = o.twin;
  in.optimum = o.maximize ? -optimum : optimum;
  return in;
}

}  // namespace planted
