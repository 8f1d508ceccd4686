// Cones of the problem model: Lambert W, distances, redundancy and bound
// propagation through the cones.
//
// Propagation reads m(k), the smallest square member k can take over its
// bounds (0 when its range holds 0, else min(l_k^2, u_k^2)), and S(s), the
// sum of m(k) over the members from s on: the tail of a cone is at least
// sqrt(S) long, which bounds the heads from below, and the largest head
// leaves member k at most sqrt(head^2 - S + m(k)).
#include "cmio/include/miocone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <numbers>

#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "math/mathenv.h"
#include "math/mathext.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notanumber = std::numeric_limits<double>::quiet_NaN();
constexpr double e = std::numbers::e;
constexpr double rounding = 1e-6;  // the integer rounding of the bound steps

const char *const names[] = {"CONETYPE_QUAD",     "CONETYPE_ROTATED_QUAD", "CONETYPE_PRIMAL_EXP",
                             "CONETYPE_DUAL_EXP", "CONETYPE_PRIMAL_POW",   "CONETYPE_DUAL_POW"};

// Halley steps for w e^w = x from w; NaN when ten steps neither settle nor
// solve the equation.
double halley(double x, double w)
{
  for (int32_t it = 0; it < 10; ++it) {
    const double ew = std::exp(w), f = w * ew - x, fp = (w + 1.0) * ew;
    const double step = f / (fp - (w + 2.0) * f / (2.0 * w + 2.0));
    w -= step;
    if ((std::fabs(w) + 1.0) * 4e-16 > std::fabs(step)) return w;
  }
  // Next to the branch point -1/e, where the derivative vanishes, rounding
  // keeps the steps from settling: the answer stands when it solves the
  // equation to rounding.
  return std::fabs(w * std::exp(w) - x) <= 1e-15 ? w : notanumber;
}

// p = sqrt(2 (e x + 1)), the variable of the series about -1/e.
double branchvar(double x) { return std::sqrt(std::max(0.0, 2.0 * (e * x + 1.0))); }

// The smallest square of member j over its bounds.
double minsquare(const ZLMI_conebox &b, int32_t j)
{
  const double l = b.lb[j], u = b.ub[j];
  if (l < 0.0 && u > 0.0) return 0.0;
  return std::min(l * l, u * u);
}

double tailsum(const ZLMI_probcone &c, const ZLMI_conebox &b, size_t from)
{
  double sum = 0.0;
  for (size_t k = from; k < c.members.size(); ++k) sum += minsquare(b, c.members[k]);
  return sum;
}

// The upper bound of a head, which the cone keeps nonnegative: a bound
// below 0 within the tolerance (the propagation's margins make those) is 0.
double headub(const ZLMI_conebox &b, int32_t j) { return std::max(b.ub[j], 0.0); }

// Whether a tail of squared length S cannot fit under a head whose largest
// squared length is room: the lengths, not their squares, differ by more
// than the tolerance (the squares of long cones differ by far more for
// points within the tolerance).
bool misses(double room, double S, double tol) { return std::sqrt(S) - std::sqrt(room) > tol; }

// Bounds members from..end by +-sqrt(b + m(k)); false when infeasible.
bool boundtail(const ZLMI_probcone &c, ZLMI_conebox *box, size_t from, double b, bool *infeasible)
{
  for (size_t k = from; k < c.members.size(); ++k) {
    const int32_t j = c.members[k];
    const double f = std::sqrt(b + minsquare(*box, j));
    ZLMI_cone_tightenlb(box, -f, j, infeasible);
    if (*infeasible) return false;
    ZLMI_cone_tightenub(box, f, j, infeasible);
    if (*infeasible) return false;
  }
  return true;
}

void quadratic(const ZLMI_probcone &c, ZLMI_conebox *box, bool *infeasible)
{
  const double tol = box->s->feastol;
  const int32_t x0 = c.members[0];
  const double S = c.members.size() >= 2 ? tailsum(c, *box, 1) : 0.0;
  ZLMI_cone_tightenlb(box, 0.0, x0, infeasible);
  if (*infeasible) return;
  ZLMI_cone_tightenlb(box, std::sqrt(S), x0, infeasible);
  if (*infeasible) return;
  const double u0 = headub(*box, x0), b = u0 * u0 - S;
  if (misses(u0 * u0, S, tol)) {
    *infeasible = true;
    return;
  }
  if (b >= 0.0) boundtail(c, box, 1, b, infeasible);
}

void rotated(const ZLMI_probcone &c, ZLMI_conebox *box, bool *infeasible)
{
  if (c.members.size() < 2) return;
  const double tol = box->s->feastol;
  const int32_t x0 = c.members[0], x1 = c.members[1];
  const double S = c.members.size() >= 3 ? tailsum(c, *box, 2) : 0.0;
  ZLMI_cone_tightenlb(box, 0.0, x0, infeasible);
  if (*infeasible) return;
  ZLMI_cone_tightenlb(box, 0.0, x1, infeasible);
  if (*infeasible) return;
  // 2 x_0 x_1 >= S with x_1 <= u_1 gives x_0 >= S / (2 u_1), and alike.
  const int32_t heads[2][2] = {{x0, x1}, {x1, x0}};
  for (const auto &[h, o] : heads) {
    const double lo = box->lb[o], uo = headub(*box, o);
    if ((lo > tol || S > tol) && std::isfinite(uo) && uo > tol) {
      ZLMI_cone_tightenlb(box, S / (2.0 * uo), h, infeasible);
      if (*infeasible) return;
    }
  }
  const double u0 = headub(*box, x0), u1 = headub(*box, x1);
  const double room = u0 == 0.0 || u1 == 0.0 ? 0.0 : 2.0 * u0 * u1, b = room - S;
  if (misses(room, S, tol)) {
    *infeasible = true;
    return;
  }
  if (b >= 0.0) boundtail(c, box, 2, b, infeasible);
}

void primalexp(const ZLMI_probcone &c, ZLMI_conebox *box, bool *infeasible)
{
  if (c.members.size() != 3) return;
  const int32_t x0 = c.members[0], x1 = c.members[1], x2 = c.members[2];
  const double u0 = headub(*box, x0), l1 = box->lb[x1], u1 = headub(*box, x1), l2 = box->lb[x2];
  ZLMI_cone_tightenlb(box, 0.0, x1, infeasible);
  if (*infeasible) return;
  ZLMI_cone_tightenlb(box, 0.0, x0, infeasible);
  if (*infeasible) return;
  // x_0 >= min over y in [l_1, u_1] of y exp(l_2 / y): y exp(l_2 / y) falls
  // up to y = l_2 and rises after it.
  double low = -inf;
  if (u1 < l2 && u1 > 0.0)
    low = u1 * std::exp(l2 / u1);
  else if (l1 <= l2 && l2 <= u1)
    low = e * l2;
  else if (l1 > l2 && l1 > 0.0)
    low = l1 * std::exp(l2 / l1);
  if (std::isfinite(low)) {
    ZLMI_cone_tightenlb(box, low, x0, infeasible);
    if (*infeasible) return;
  }
  if (u0 == 0.0) {
    // x_0 = 0 leaves x_1 = 0 and x_2 <= 0.
    ZLMI_cone_tightenub(box, 0.0, x2, infeasible);
    if (!*infeasible) ZLMI_cone_tightenub(box, 0.0, x1, infeasible);
    if (!*infeasible) ZLMI_cone_tightenlb(box, 0.0, x1, infeasible);
    return;
  }
  if (!std::isfinite(u0)) return;
  // x_2 <= x_1 log(u_0 / x_1), which is largest, u_0 / e, at x_1 = u_0 / e.
  const double top = u0 / e;
  double x2up = top;
  if (l1 > top)
    x2up = l1 * std::log(u0 / l1);
  else if (u1 < top && u1 > 0.0)
    x2up = u1 * std::log(u0 / u1);
  ZLMI_cone_tightenub(box, x2up, x2, infeasible);
  if (*infeasible) return;
  if (l2 > top) {
    *infeasible = true;
    return;
  }
  // x_1 exp(l_2 / x_1) <= u_0 holds between the two roots -l_2 / W(-l_2 / u_0).
  if (std::fabs(l2) <= 2.220446049250313e-16) {
    ZLMI_cone_tightenub(box, u0, x1, infeasible);
  } else if (std::isfinite(l2)) {
    const double w0 = ZLMI_lambertw0(-l2 / u0);
    if (std::isfinite(w0) && w0 != 0.0) ZLMI_cone_tightenub(box, -l2 / w0, x1, infeasible);
  }
  if (*infeasible || !(l2 > 0.0)) return;
  const double wm1 = ZLMI_lambertwm1(-l2 / u0);
  if (std::isfinite(wm1) && wm1 != 0.0) ZLMI_cone_tightenlb(box, -l2 / wm1, x1, infeasible);
}

void primalpow(const ZLMI_probcone &c, ZLMI_conebox *box, bool *infeasible)
{
  if (c.members.size() < 2 || c.params.empty()) return;
  const double a = c.params[0], tol = box->s->feastol;
  if (!(a > 0.0 && a < 1.0)) return;
  const int32_t x0 = c.members[0], x1 = c.members[1];
  const double S = c.members.size() >= 3 ? tailsum(c, *box, 2) : 0.0, r = std::sqrt(S);
  ZLMI_cone_tightenlb(box, 0.0, x0, infeasible);
  if (*infeasible) return;
  ZLMI_cone_tightenlb(box, 0.0, x1, infeasible);
  if (*infeasible) return;
  double u0 = headub(*box, x0), u1 = headub(*box, x1);
  if (std::isfinite(u1) && u1 > tol) {
    ZLMI_cone_tightenlb(box, std::pow(r / std::pow(u1, 1.0 - a), 1.0 / a), x0, infeasible);
    if (*infeasible) return;
  }
  if (std::isfinite(u0) && u0 > tol) {
    ZLMI_cone_tightenlb(box, std::pow(r / std::pow(u0, a), 1.0 / (1.0 - a)), x1, infeasible);
    if (*infeasible) return;
  }
  u0 = headub(*box, x0);
  u1 = headub(*box, x1);
  const double head = std::pow(u0, a) * std::pow(u1, 1.0 - a);
  if (std::isnan(head)) return;  // 0 times an infinite bound: nothing to say
  if (head - r < -tol) {
    *infeasible = true;
    return;
  }
  if (head - r >= 0.0) boundtail(c, box, 2, head * head - S, infeasible);
}

}  // namespace

const char *ZLMI_conetype_name(int32_t type) { return type >= 0 && type < 6 ? names[type] : ""; }

void ZLMI_cone_getvarpositions(const ZLMI_probcone &cone, int32_t *positions)
{
  std::copy(cone.members.begin(), cone.members.end(), positions);
}

void ZLMI_cone_addvar(ZLMI_probcone *cone, int32_t j) { cone->members.push_back(j); }

void ZLMI_cone_removevar(ZLMI_probcone *cone, int32_t k)
{
  cone->members[static_cast<size_t>(k)] = cone->members.back();
  cone->members.pop_back();
  const int32_t s = ZLMI_cone_firstlifted(*cone);
  if (!cone->aux.empty() && k >= s) {
    cone->aux[static_cast<size_t>(k - s)] = cone->aux.back();
    cone->aux.pop_back();
  }
}

int32_t ZLMI_cone_setname(ZLMI_probcone *cone, const char *text)
{
  try {
    if (text)
      cone->name.assign(text);
    else
      std::string().swap(cone->name);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

int32_t ZLMI_cone_setdefaultname(ZLMI_probcone *cone, const char *prefix)
{
  char name[512];
  std::snprintf(name, sizeof name, "%s%s_%d", prefix, ZLMI_conetype_name(cone->type), cone->id);
  return ZLMI_cone_setname(cone, name);
}

int32_t ZLMI_cone_issolfeas(const ZLMI_probcone &cone, const double *x, double tol, bool *feasible,
                            mathenvt *menv)
{
  double distance = 0.0;
  if (ZLMI_cone_distance(cone, x, &distance, menv)) return 1;
  *feasible = tol >= distance;
  return 0;
}

double ZLMI_lambertw0(double x)
{
  if (x == 0.0) return 0.0;
  if (!(x >= -1.0 / e)) return notanumber;
  const double p = branchvar(x);
  if (x < -0.36777944117144235) {
    // The series of W_0 about -1/e through p^8.
    constexpr double coef[] = {-1.0,
                               1.0,
                               -1.0 / 3.0,
                               11.0 / 72.0,
                               -43.0 / 540.0,
                               769.0 / 17280.0,
                               -221.0 / 8505.0,
                               680863.0 / 43545600.0,
                               -1963.0 / 204120.0};
    double w = 0.0, pk = 1.0;
    for (double ck : coef) {
      w += ck * pk;
      pk *= p;
    }
    return w;
  }
  double w = x < 1.0 ? -1.0 + p - p * p / 3.0 + 11.0 / 72.0 * p * p * p : std::log(x);
  if (x > 3.0) w -= std::log(w);
  return halley(x, w);
}

double ZLMI_lambertwm1(double x)
{
  if (!(x >= -1.0 / e && x < 0.0)) return notanumber;
  double w = 0.0;
  if (x < -1e-6) {
    const double p = branchvar(x);
    w = -1.0 - p - p * p / 3.0 - 11.0 / 72.0 * p * p * p;
    if (p < 1e-4) return w;
  } else {
    const double L1 = std::log(-x), L2 = std::log(-L1);
    w = L1 - L2 + L2 / L1;
  }
  return halley(x, w);
}

namespace {

// The distance of a quadratic or rotated quadratic cone, in closed form;
// false for the other types.
bool quaddistance(const ZLMI_probcone &cone, const double *x, double *distance)
{
  const std::vector<int32_t> &m = cone.members;
  double t = 0.0, r2 = 0.0;
  size_t from = 0;
  if (cone.type == ZLMI_PROBCONE_QUAD) {
    if (m.size() < 2) {
      *distance = m.empty() ? 0.0 : std::max(0.0, -x[m[0]]);
      return true;
    }
    t = x[m[0]];
    from = 1;
  } else if (cone.type == ZLMI_PROBCONE_ROTATED_QUAD && m.size() >= 2) {
    const double a = x[m[0]], b = x[m[1]];
    t = (a + b) / std::numbers::sqrt2;
    r2 = (a - b) * (a - b) / 2.0;
    from = 2;
  } else {
    return false;
  }
  for (size_t k = from; k < m.size(); ++k) r2 += x[m[k]] * x[m[k]];
  const double r = std::sqrt(r2);
  if (r <= -t)
    *distance = std::sqrt(r2 + t * t);
  else if (r > std::fabs(t))
    *distance = (r - t) / std::numbers::sqrt2;
  else
    *distance = 0.0;
  return true;
}

// Whether the projections measure the cone: an exponential cone of three
// members, a power cone of two or more with 0 < a < 1.
bool projectable(const ZLMI_probcone &cone)
{
  switch (cone.type) {
  case ZLMI_PROBCONE_PRIMAL_EXP:
  case ZLMI_PROBCONE_DUAL_EXP: return cone.members.size() == 3;
  case ZLMI_PROBCONE_PRIMAL_POW:
  case ZLMI_PROBCONE_DUAL_POW:
    return cone.members.size() >= 2 && !cone.params.empty() && cone.params[0] > 0.0 &&
           cone.params[0] < 1.0;
  default: return false;
  }
}

}  // namespace

int32_t ZLMI_cone_distance(const ZLMI_probcone &cone, const double *x, double *distance,
                           mathenvt *menv)
{
  if (quaddistance(cone, x, distance)) return 0;
  if (!menv || !projectable(cone)) return 1;
  const auto n = static_cast<int32_t>(cone.members.size());
  std::vector<double> v(static_cast<size_t>(n)), proj(v.size()), residual(v.size());
  for (int32_t k = 0; k < n; ++k) {
    v[k] = x[cone.members[k]];
    // The projections' root searches assume finite data.
    if (!std::isfinite(v[k])) {
      *distance = inf;
      return 0;
    }
  }
  const double a = cone.type >= ZLMI_PROBCONE_PRIMAL_POW ? cone.params[0] : 0.0;
  const double alpha[2] = {a, 1.0 - a};
  double d = inf;
  int32_t r = MATHEXT_OK;
  switch (cone.type) {
  case ZLMI_PROBCONE_PRIMAL_EXP:
    r = mathext_projexpcone(menv->env, v.data(), proj.data(), residual.data(), &d);
    break;
  case ZLMI_PROBCONE_DUAL_EXP:
    r = mathext_projdualexpcone(menv->env, v.data(), proj.data(), residual.data(), &d);
    break;
  case ZLMI_PROBCONE_PRIMAL_POW:
    r = mathext_projpowcone(menv->env, menv, n, 2, alpha, v.data(), proj.data(), residual.data(),
                            &d);
    break;
  default:
    r = mathext_projdualpowcone(menv->env, menv, n, 2, alpha, v.data(), proj.data(),
                                residual.data(), &d);
    break;
  }
  // Without a root bracket the exponential projection ends at a point of
  // the cone all the same: its distance is an upper bound.
  if (r != MATHEXT_OK && r != MATHEXT_ERR_BRACKET) return 1;
  *distance = d;
  return 0;
}

bool ZLMI_cone_pulltail(const ZLMI_probcone &cone, const std::vector<char> &isint, const double *lb,
                        const double *ub, double *x)
{
  const std::vector<int32_t> &m = cone.members;
  const bool power = cone.type == ZLMI_PROBCONE_PRIMAL_POW || cone.type == ZLMI_PROBCONE_DUAL_POW;
  if ((cone.type != ZLMI_PROBCONE_QUAD && cone.type != ZLMI_PROBCONE_ROTATED_QUAD && !power) ||
      !cone.aux.empty() || m.size() < 2 || (power && !projectable(cone)))
    return false;
  const size_t from = cone.type == ZLMI_PROBCONE_QUAD ? 1 : 2;
  double head = x[m[0]];
  if (from == 2) {
    const double x0 = x[m[0]], x1 = x[m[1]];
    if (!(x0 >= 0.0 && x1 >= 0.0)) return false;
    const double a = power ? cone.params[0] : 0.0;
    head = cone.type == ZLMI_PROBCONE_ROTATED_QUAD ? std::sqrt(2.0 * x0 * x1)
           : cone.type == ZLMI_PROBCONE_PRIMAL_POW
               ? std::pow(x0, a) * std::pow(x1, 1.0 - a)
               : std::pow(x0 / a, a) * std::pow(x1 / (1.0 - a), 1.0 - a);
  }
  if (!(head >= 0.0) || !std::isfinite(head)) return false;
  double norm2 = 0.0;
  for (size_t k = from; k < m.size(); ++k) norm2 += x[m[k]] * x[m[k]];
  const double norm = std::sqrt(norm2);
  if (norm <= head) return true;
  const double f = head / norm;
  for (size_t k = from; k < m.size(); ++k) {
    const int32_t j = m[k];
    const double v = x[j] * f;
    if (isint[j] || v < lb[j] || v > ub[j]) return false;
  }
  for (size_t k = from; k < m.size(); ++k) x[m[k]] *= f;
  return true;
}

bool ZLMI_cone_isredundant(const ZLMI_probcone &cone, const double *lb, const double *ub,
                           double tol)
{
  const std::vector<int32_t> &m = cone.members;
  auto magnitude = [](double l, double u) { return std::max(std::fabs(l), std::fabs(u)); };
  double h = 0.0, r2 = 0.0;
  size_t from = 0;
  if (cone.type == ZLMI_PROBCONE_QUAD && !m.empty()) {
    h = lb[m[0]];
    if (m.size() >= 2) {
      const double t = magnitude(lb[m[1]], ub[m[1]]);
      r2 = t * t;
    }
    from = 2;
  } else if (cone.type == ZLMI_PROBCONE_ROTATED_QUAD && m.size() >= 2) {
    const double l0 = lb[m[0]], u0 = ub[m[0]], l1 = lb[m[1]], u1 = ub[m[1]];
    if (m.size() == 2) return l0 >= 0.0 && l1 >= 0.0;
    if (l0 < 0.0 || l1 < 0.0) return false;
    // (x_0 - x_1) / sqrt 2 over the box is largest in magnitude at the
    // corners (u_0, l_1) and (l_0, u_1).
    h = (l0 + l1) / std::numbers::sqrt2;
    const double t = magnitude((u0 - l1) / std::numbers::sqrt2, (l0 - u1) / std::numbers::sqrt2);
    r2 = t * t;
    from = 2;
  } else {
    return false;
  }
  for (size_t k = from; k < m.size(); ++k) {
    const double t = magnitude(lb[m[k]], ub[m[k]]);
    r2 += t * t;
  }
  const double r = std::sqrt(r2);
  if (!std::isfinite(h) || !std::isfinite(r)) return false;
  // The distance of (h, r) to the quadratic cone of two dimensions.
  const double d = r <= -h            ? std::sqrt(r2 + h * h)
                   : r > std::fabs(h) ? (r - h) / std::numbers::sqrt2
                                      : 0.0;
  return d <= tol;
}

// A new bound beyond 1e10 in size is not taken, as the rows' propagation
// takes none: a row and a power cone that raise each other's bounds in
// turn put the cone's head at 2e20 in four turns, which no relaxation
// holds to its tolerance, and the root ended without an answer; with the
// head's bound of the turn before, 8e4, its relaxation proves the problem
// infeasible.
void ZLMI_cone_tightenlb(ZLMI_conebox *box, double v, int32_t j, bool *infeasible)
{
  *infeasible = false;
  if (std::isnan(v)) return;
  const double tol = box->s->feastol, l = box->lb[j], u = box->ub[j];
  if ((*box->isint)[j])
    v = std::ceil(v - rounding);
  else if (std::isfinite(v))
    v -= 1e-9 * std::max(1.0, std::fabs(v));
  if (v - u > tol) {
    *infeasible = true;
    return;
  }
  if ((std::isfinite(l) || v >= -1e6) && v - l > tol && v <= 1e10) {
    box->lb[j] = std::min(v, u);
    ++box->changes;
  }
}

void ZLMI_cone_tightenub(ZLMI_conebox *box, double v, int32_t j, bool *infeasible)
{
  *infeasible = false;
  if (std::isnan(v)) return;
  const double tol = box->s->feastol, l = box->lb[j], u = box->ub[j];
  if ((*box->isint)[j])
    v = std::floor(v + rounding);
  else if (std::isfinite(v))
    v += 1e-9 * std::max(1.0, std::fabs(v));
  if (v - l < -tol) {
    *infeasible = true;
    return;
  }
  if ((std::isfinite(u) || v <= 1e6) && v - u < -tol && v >= -1e10) {
    box->ub[j] = std::max(v, l);
    ++box->changes;
  }
}

void ZLMI_cone_propagate(const ZLMI_probcone &cone, ZLMI_conebox *box, bool *infeasible)
{
  *infeasible = false;
  if (cone.members.empty()) return;
  switch (cone.type) {
  case ZLMI_PROBCONE_QUAD: quadratic(cone, box, infeasible); break;
  case ZLMI_PROBCONE_ROTATED_QUAD: rotated(cone, box, infeasible); break;
  case ZLMI_PROBCONE_PRIMAL_EXP: primalexp(cone, box, infeasible); break;
  case ZLMI_PROBCONE_PRIMAL_POW: primalpow(cone, box, infeasible); break;
  default: break;
  }
}

bool ZLMI_cones_propagate(const std::vector<ZLMI_probcone> &cones, const std::vector<char> &isint,
                          const ZLMI_settings &s, double *lb, double *ub, int64_t *changed)
{
  ZLMI_conebox box{&s, &isint, lb, ub, 0};
  bool infeasible = false;
  for (int32_t round = 0; round < 10; ++round) {
    const int64_t before = box.changes;
    for (const ZLMI_probcone &c : cones) {
      ZLMI_cone_propagate(c, &box, &infeasible);
      if (infeasible) break;
    }
    if (infeasible || box.changes == before) break;
  }
  if (changed) *changed = box.changes;
  return !infeasible;
}

int32_t ZLMI_powerrow_propagate(const ZLMI_powerrow &row, const ZLMI_settings &s, ZLMI_propbox *box,
                                bool *infeasible, int64_t *changes)
{
  *infeasible = false;
  const double tol = s.feastol;
  bool zero = false;
  for (int32_t j : row.left) {
    if (box->ub[j] < -tol) {
      *infeasible = true;
      return ZLMI_RES_OK;
    }
    zero = zero || box->ub[j] <= 0.0;
  }
  if (!zero) return ZLMI_RES_OK;
  for (int32_t j : row.right) {
    const double l = box->lb[j], u = box->ub[j];
    if (l > tol || u < -tol) {
      *infeasible = true;
      return ZLMI_RES_OK;
    }
    // The member at 0, or at the bound that lies within the tolerance of 0.
    const double v = l > 0.0 ? l : u < 0.0 ? u : 0.0;
    if (l < v) {
      ++*changes;
      if (int32_t r = ZLMI_var_setlb(box, j, v)) return r;
    }
    if (u > v) {
      ++*changes;
      if (int32_t r = ZLMI_var_setub(box, j, v)) return r;
    }
  }
  return ZLMI_RES_OK;
}

int32_t ZLMI_conestage_run(void *user, ZLMI_propbox *box, char *infeasible)
{
  if (*infeasible) return ZLMI_RES_OK;
  ZLMI_conestage *st = static_cast<ZLMI_conestage *>(user);
  const auto n = static_cast<size_t>(box->prob->numvar);
  if (st->lb.size() != n) {
    st->lb.assign(n, 0.0);
    st->ub.assign(n, 0.0);
  }
  ZLMI_conebox scratch{st->s, st->isint, st->lb.data(), st->ub.data(), 0};
  for (const ZLMI_probcone &c : *st->cones) {
    for (int32_t j : c.members) {
      st->lb[j] = box->lb[j];
      st->ub[j] = box->ub[j];
    }
    bool empty = false;
    ZLMI_cone_propagate(c, &scratch, &empty);
    if (empty) {
      *infeasible = 1;
      return ZLMI_RES_OK;
    }
    for (int32_t j : c.members) {
      if (st->lb[j] > box->lb[j]) {
        ++st->changes;
        if (int32_t r = ZLMI_var_setlb(box, j, st->lb[j])) return r;
      }
      if (st->ub[j] < box->ub[j]) {
        ++st->changes;
        if (int32_t r = ZLMI_var_setub(box, j, st->ub[j])) return r;
      }
    }
  }
  if (!st->powerrows) return ZLMI_RES_OK;
  for (const ZLMI_powerrow &row : *st->powerrows) {
    bool empty = false;
    if (int32_t r = ZLMI_powerrow_propagate(row, *st->s, box, &empty, &st->changes)) return r;
    if (empty) {
      *infeasible = 1;
      return ZLMI_RES_OK;
    }
  }
  return ZLMI_RES_OK;
}
