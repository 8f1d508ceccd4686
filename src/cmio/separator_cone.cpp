// Conic cuts: linear cuts for the quadratic and rotated quadratic cones of
// a mixed-integer conic problem at a relaxation point that violates them.
//
// For each violated cone one of three kinds is made. A rotated cone of
// three members with one integer member and one member fixed by its global
// bounds describes a hyperbola (fixed third member) or a parabola (fixed
// second member) in the two others: the secant through the curve's points
// at two consecutive integer values of the integer member holds for every
// integer value. A cone of four or more members with auxiliary variables
// (2 x_0 t_j >= x_i^2 per member) gets one cut per violated sub-cone.
// Every other cone gets the supporting hyperplane at the projection of the
// point: with P the projection onto the cone K, n = p - P(p) lies in the
// polar cone, so n . y <= 0 for every y in K. n is scaled by a power of two
// to about unit length, which is exact.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "cmio/include/miomem.h"
#include "cmio/include/miores.h"
#include "cmio/include/separator.h"

namespace {

constexpr double tinycoef = 1e-9;

// Projects p (n entries) onto the cone {x_0 >= |x_1..|}; the distance of p
// to the cone.
double projectquadratic(double *p, int32_t n)
{
  double sq = 0.0;
  for (int32_t k = 1; k < n; ++k) sq += p[k] * p[k];
  const double nv = std::sqrt(sq), t = p[0];
  if (nv <= t) return 0.0;
  if (nv <= -t) {
    const double d = std::sqrt(t * t + sq);
    std::fill(p, p + n, 0.0);
    return d;
  }
  const double a = 0.5 * (t + nv);
  double d2 = (t - a) * (t - a);
  p[0] = a;
  for (int32_t k = 1; k < n; ++k) {
    const double nk = a * p[k] / nv;
    d2 += (p[k] - nk) * (p[k] - nk);
    p[k] = nk;
  }
  return std::sqrt(d2);
}

// The orthogonal involution between the rotated cone {2 x_0 x_1 >= |x_2..|^2,
// x_0, x_1 >= 0} and the quadratic cone.
void rotate(double *p)
{
  const double a = p[0], b = p[1];
  p[0] = (a + b) * M_SQRT1_2;
  p[1] = (a - b) * M_SQRT1_2;
}

}  // namespace

double ZLMI_cone_project(int32_t type, double *p, int32_t n)
{
  if (type == ZLMI_CONE_QUADRATIC) return projectquadratic(p, n);
  if (type != ZLMI_CONE_ROTATED || n < 2) return std::numeric_limits<double>::infinity();
  rotate(p);
  const double d = projectquadratic(p, n);
  rotate(p);
  return d;
}

double ZLMI_cone_project(int32_t type, std::vector<double> *p)
{
  return ZLMI_cone_project(type, p->data(), static_cast<int32_t>(p->size()));
}

double ZLMI_cone_dist(const ZLMI_cone &cone, const double *x, double *work)
{
  const std::vector<int32_t> &members = ZLMI_cone_getmembers(cone);
  const int32_t n = ZLMI_cone_getsize(cone);
  for (int32_t k = 0; k < n; ++k) work[k] = x[members[k]];
  return ZLMI_cone_project(cone.type, work, n);
}

bool ZLMI_cone_contains(const ZLMI_cone &cone, const double *x, double tol, double *work)
{
  return ZLMI_cone_dist(cone, x, work) <= tol;
}

double ZLMI_cones_maxdist(const std::vector<ZLMI_cone> &cones, const double *x)
{
  double worst = 0.0;
  std::vector<double> work;
  for (const ZLMI_cone &cone : cones) {
    work.resize(cone.members.size());
    worst = std::max(worst, ZLMI_cone_dist(cone, x, work.data()));
  }
  return worst;
}

namespace {

// v scaled by 2^-e where d = m 2^e with 0.5 <= m < 1: a division by about
// d that is exact.
double ZLMI_scalepow2(double v, double d)
{
  int32_t e = 0;
  std::frexp(d, &e);
  return std::ldexp(v, -e);
}

// p - P(p) for p outside the cone, into nrm: p itself when its projection
// is 0, else (|y| - t) / 2 (-1, y / |y|) in the quadratic cone's frame
// (p = (t, y), -|y| < t < |y|). The direction comes from p alone, not from
// the difference p - P(p): near the cone that difference cancels, and on
// points of size 1e9 at a distance of 1e-6 it kept about one digit, which
// tilted the hyperplane off the cone and cut away points of the cone. The
// factor in front may lose its digits the same way, but it only scales
// the cut. False when the point lies on the cone as computed.
bool outernormal(int32_t type, const double *p, int32_t n, double *nrm)
{
  std::copy(p, p + n, nrm);
  if (type == ZLMI_CONE_ROTATED) rotate(nrm);
  double sq = 0.0;
  for (int32_t k = 1; k < n; ++k) sq += nrm[k] * nrm[k];
  const double nv = std::sqrt(sq), c = 0.5 * (nv - nrm[0]);
  if (!(c > 0.0)) return false;
  if (nv > -nrm[0]) {
    nrm[0] = -c;
    for (int32_t k = 1; k < n; ++k) nrm[k] = c * (nrm[k] / nv);
  }
  if (type == ZLMI_CONE_ROTATED) rotate(nrm);
  return true;
}

// The projection cut at the values p of the n members (or of a sub-cone),
// with proj, ind and val room for n entries; nothing when the point lies
// within tol of the cone.
int32_t projectioncut(ZLMI_separator *sep, int32_t type, const int32_t *members, const double *p,
                      int32_t n, double tol, double *proj, int32_t *ind, double *val)
{
  std::copy(p, p + n, proj);
  const double d = ZLMI_cone_project(type, proj, n);
  if (!(d > tol)) return 0;
  if (!outernormal(type, p, n, proj)) return 0;
  int32_t nz = 0;
  double viol = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    const double a = ZLMI_scalepow2(proj[k], d);
    // A small coefficient of a member of the quadratic cone's tail may go:
    // the rest of the tail stays within the head's coefficient. The first
    // two members of a rotated cone are nonnegative, and their coefficients
    // (never positive) stay, since leaving one out would sharpen the cut.
    if (std::fabs(a) <= tinycoef && (type == ZLMI_CONE_QUADRATIC ? k > 0 : k > 1)) continue;
    ind[nz] = members[k];
    val[nz++] = a;
    viol += a * p[k];
  }
  if (nz == 0 || !(viol > tol)) return 0;
  return ZLMI_separator_addcut(sep, ind, val, nz, 0.0);
}

bool fixed(const ZLMI_sepdata &d, int32_t j) { return d.lb[j] == d.ub[j]; }

// The secant cut k q - s <= rhs of a curve in (q, s); a tiny slope is
// left out.
int32_t addsecant(ZLMI_separator *sep, int32_t q, double k, int32_t s, double rhs)
{
  int32_t ind[2];
  double val[2];
  int32_t nz = 0;
  if (std::fabs(k) > tinycoef) {
    ind[nz] = q;
    val[nz++] = k;
  }
  ind[nz] = s;
  val[nz++] = -1.0;
  return ZLMI_separator_addcut(sep, ind, val, nz, rhs);
}

// 2 x_0 x_1 >= t^2 with x_2 fixed at t and x_0 or x_1 integer.
bool ZLMI_conesep_hyperbolacut(ZLMI_separator *sep, const ZLMI_sepdata &d, const ZLMI_cone &cone,
                               int32_t *res)
{
  *res = 0;
  if (cone.type != ZLMI_CONE_ROTATED || cone.members.size() != 3) return false;
  const int32_t x0 = cone.members[0], x1 = cone.members[1], x2 = cone.members[2];
  if (d.x[x0] < 0.1 || d.x[x1] < 0.1 || !fixed(d, x2)) return false;
  int32_t s = -1, q = -1;
  if (d.prob->isint[x0]) {
    s = x0;
    q = x1;
  } else if (d.prob->isint[x1]) {
    s = x1;
    q = x0;
  } else {
    return false;
  }
  const double c = d.lb[x2] * d.lb[x2];
  if (c <= tinycoef) return false;  // s q >= 0: no curve to cut along
  // The curve s = c / (2 q); the secant through its points at the integer
  // e = ceil(s at x*_q) and at e - 1 (at s itself when e is 1).
  double dd = c / (2.0 * d.x[q]);
  const double e = std::ceil(dd);
  if (e > 1) dd = e - 1;
  const double f = c / (2.0 * e);
  const double g = c / (2.0 * dd);
  if (!(std::fabs(f - g) > tinycoef)) return true;
  const double k = (e - dd) / (f - g);
  *res = addsecant(sep, q, k, s, -(e - k * f));
  return true;
}

// 2 phi s >= q^2 with one of x_0, x_1 fixed at phi and the other integer.
bool ZLMI_conesep_parabolacut(ZLMI_separator *sep, const ZLMI_sepdata &d, const ZLMI_cone &cone,
                              int32_t *res)
{
  *res = 0;
  if (cone.type != ZLMI_CONE_ROTATED || cone.members.size() != 3) return false;
  const int32_t x0 = cone.members[0], x1 = cone.members[1], q = cone.members[2];
  int32_t s = -1, fix = -1;
  if (d.prob->isint[x0] && fixed(d, x1)) {
    s = x0;
    fix = x1;
  } else if (d.prob->isint[x1] && fixed(d, x0)) {
    s = x1;
    fix = x0;
  } else {
    return false;
  }
  const double phi = d.lb[fix];
  if (phi <= tinycoef) return false;
  // The secant of s = q^2 / (2 phi) through its points at the integers
  // dd - 1 and dd (the value of s at x*_q rounded up, at least 1 so that
  // both points exist), on the side of the curve where x*_q lies: the curve
  // is even in q, so the mirrored secant holds as well, and only the one on
  // x*_q's side can cut the point off.
  const double dd = std::max(1.0, std::ceil(d.x[q] * d.x[q] / (2.0 * phi)));
  const double f = std::sqrt(2.0 * dd * phi), g = std::sqrt(2.0 * phi * (dd - 1.0));
  const double h = 1.0 / (f - g);
  *res = addsecant(sep, q, d.x[q] < 0.0 ? -h : h, s, -(dd - h * f));
  return true;
}

// One cut per violated sub-cone 2 x_0 t_j >= x_i^2 of a lifted cone.
int32_t ZLMI_conesep_liftedcuts(ZLMI_separator *sep, const ZLMI_sepdata &d, const ZLMI_cone &cone,
                                double tol)
{
  const std::vector<int32_t> &members = ZLMI_cone_getmembers(cone);
  const std::vector<int32_t> &aux = ZLMI_cone_getauxvars(cone);
  const size_t first = cone.type == ZLMI_CONE_ROTATED ? 2 : 1;
  for (size_t i = first, j = 0; i < members.size() && j < aux.size(); ++i, ++j) {
    const int32_t m[3] = {members[0], aux[j], members[i]};
    const double p[3] = {d.x[m[0]], d.x[m[1]], d.x[m[2]]};
    double proj[3], val[3];
    int32_t ind[3];
    if (int32_t r = projectioncut(sep, ZLMI_CONE_ROTATED, m, p, 3, tol, proj, ind, val)) return r;
  }
  return 0;
}

int32_t ZLMI_conesep_execute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool, int32_t, int32_t,
                             int32_t *result)
{
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  if (!d.cones || d.cones->empty()) return 0;
  const double tol = d.s->feastol;
  int64_t maxsize = 0;
  for (const ZLMI_cone &cone : *d.cones)
    maxsize = std::max<int64_t>(maxsize, ZLMI_cone_getsize(cone));
  // The point, its projection and the cut's coefficients and positions, lent
  // by the separator's store for the whole execution.
  ZLMI_scratch<double> values(&sep->store, false);
  ZLMI_scratch<int32_t> positions(&sep->store, false);
  if (values.get(3 * maxsize) || positions.get(maxsize)) return ZLMI_RES_ERR_SPACE;
  double *const point = values.data(), *const proj = point + maxsize, *const val = proj + maxsize;
  int32_t *const ind = positions.data();
  try {
    for (const ZLMI_cone &cone : *d.cones) {
      *result = ZLMI_SEPARATORRES_EXEC;
      // The supporting hyperplane needs the cone's projection, which only
      // the quadratic cones have here: another cone is no point to cut off
      // but a fault of the caller.
      if (cone.type != ZLMI_CONE_QUADRATIC && cone.type != ZLMI_CONE_ROTATED)
        return ZLMI_RES_ERR_MIO_INTERNAL;
      if (ZLMI_cone_contains(cone, d.x, tol, proj)) continue;
      int32_t r = 0;
      if (ZLMI_conesep_hyperbolacut(sep, d, cone, &r) ||
          ZLMI_conesep_parabolacut(sep, d, cone, &r)) {
        if (r) return r;
        continue;
      }
      // A lifted cone without its auxiliary variables is cut as a whole.
      if (ZLMI_cone_getsize(cone) >= 4 && !ZLMI_cone_getauxvars(cone).empty()) {
        if (int32_t rr = ZLMI_conesep_liftedcuts(sep, d, cone, tol)) return rr;
        continue;
      }
      const std::vector<int32_t> &members = ZLMI_cone_getmembers(cone);
      const int32_t n = ZLMI_cone_getsize(cone);
      for (int32_t k = 0; k < n; ++k) point[k] = d.x[members[k]];
      if (int32_t rr = projectioncut(sep, cone.type, members.data(), point, n, tol, proj, ind, val))
        return rr;
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return 0;
}

// The separator keeps no state of its own: one byte marks it made.
int32_t ZLMI_conesep_init(ZLMI_separator *sep)
{
  sep->user = new (std::nothrow) unsigned char(0);
  return sep->user ? 0 : 1;
}

void ZLMI_conesep_free(ZLMI_separator *sep)
{
  delete static_cast<unsigned char *>(sep->user);
  sep->user = nullptr;
}

}  // namespace

ZLMI_separator *ZLMI_separator_cone_create(const ZLMI_settings &s)
{
  ZLMI_separator *sep = ZLMI_separator_create("SEPARATOR_CONE", ZLMI_SEP_CONE, ZLMI_conesep_execute,
                                              ZLMI_conesep_free, s, ZLMI_conesep_init,
                                              ZLMI_separator_addviolatedcuts);
  // Every violated cone's cut is taken: the selection adds all candidates.
  if (sep) sep->mineff = sep->releff = sep->minorth = -1.0;
  return sep;
}
