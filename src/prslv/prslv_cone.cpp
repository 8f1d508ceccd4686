// Step search into the cone (or dual cone) of an affine conic constraint,
// and the validity check of the constraints' status entries.
//
// The search tries m = max(start, 1), 2m, 4m, ... and answers the first m
// with dist(point + m dir, K) within the tolerance, where dist is the
// Euclidean distance that the cone projections give. A step is tried only
// while the step before it was at most max_step; for the quadratic cone,
// whose distance along the ray has a closed form, a step above max_step
// counts as a failure. The postsolve repairs then shrink the answer by
// bisection towards the smallest step that still meets the set, so that a
// repaired member overshoots the cone's boundary by little.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "math/mathext.h"
#include "prslv/afcoco.h"
#include "prslv/prslv.h"

namespace {

struct scratch {
  bufenv *buffers;
  double *x = nullptr, *proj = nullptr, *residual = nullptr;
  ~scratch()
  {
    for (double **b : {&x, &proj, &residual}) {
      void *raw = *b;
      if (raw) bufenv_free(__FILE__, __LINE__, buffers, &raw);
    }
  }
  // The three vectors for a set of n members; false when one cannot be had.
  bool take(int64_t n)
  {
    size_t bytes = static_cast<size_t>(std::max<int64_t>(n, 1)) * sizeof(double);
    for (double **b : {&x, &proj, &residual})
      *b = static_cast<double *>(bufenv_alloc(__FILE__, __LINE__, buffers, bytes));
    return x && proj && residual;
  }
};

struct conectx {
  const prslv *p;
  int32_t cone;  // the cone of the test: the ACC's type or its pair partner
  int64_t n;
  const afcocovect *weights;
  scratch *s;
};

// The cone whose distance is measured: the ACC's own, or for the dual cone
// of the non-self-dual pairs the other member of the pair.
int32_t testcone(int32_t type, int32_t primal)
{
  if (primal || type == AFCOCO_TYPE_QUAD || type == AFCOCO_TYPE_RQUAD) return type;
  static const int32_t partner[14] = {0, 0, 0, 0, 0, 0, 6, 7, 9, 8, 11, 10, 13, 12};
  return partner[type];
}

// dist(x) into *dist; 0, or 1 when a projection lacked scratch memory.
int32_t distance(const conectx &c, const double *x, double *dist)
{
  return prslv_acc_projection(c.p, c.cone, c.n, c.weights, x, c.s->proj, c.s->residual, dist);
}

// Distance from the quadratic cone of point + m dir, from the norms of the
// tails w = |point'|, b = |dir'| and their inner product c.
double quaddist(double t0, double d0, double w, double b, double c, double m)
{
  double r = std::sqrt(std::max(w * w + 2.0 * m * c + m * m * b * b, 0.0));
  double t = t0 + m * d0;
  if (t >= -r) return std::max(r - t, 0.0) / std::sqrt(2.0);
  return std::sqrt(t * t + r * r);
}

}  // namespace

int32_t prslv_acc_projection(const prslv *p, int32_t cone, int64_t dim, const afcocovect *weights,
                             const double *x, double *proj, double *residual, double *dist)
{
  int32_t n = static_cast<int32_t>(dim), r = MATHEXT_OK;
  switch (cone) {
    case AFCOCO_TYPE_QUAD: r = mathext_projquadcone(p->mathenv, n, x, proj, residual, dist); break;
    case AFCOCO_TYPE_RQUAD:
      r = mathext_projrquadcone(p->bufenv1, p->mathenv, n, x, proj, residual, dist);
      break;
    case AFCOCO_TYPE_PEXP: r = mathext_projexpcone(p->sysenv, x, proj, residual, dist); break;
    case AFCOCO_TYPE_DEXP: r = mathext_projdualexpcone(p->sysenv, x, proj, residual, dist); break;
    case AFCOCO_TYPE_PPOW:
    case AFCOCO_TYPE_DPOW: {
      SYSENV_ASSERT(p->sysenv, weights != nullptr);
      int32_t m = static_cast<int32_t>(weights->n);
      r = cone == AFCOCO_TYPE_PPOW
              ? mathext_projpowcone(p->sysenv, p->mathenv, n, m, weights->values, x, proj,
                                    residual, dist)
              : mathext_projdualpowcone(p->sysenv, p->mathenv, n, m, weights->values, x, proj,
                                        residual, dist);
      break;
    }
    case AFCOCO_TYPE_PGM:
      r = mathext_projgeomeancone(p->sysenv, p->bufenv1, p->mathenv, n, x, proj, residual, dist);
      break;
    case AFCOCO_TYPE_DGM:
      r = mathext_projdualgeomeancone(p->sysenv, p->bufenv1, p->mathenv, n, x, proj, residual,
                                      dist);
      break;
    default: sysenv_fatal(p->sysenv, __FILE__, __LINE__, "type: %d\n", cone);
  }
  if (r == MATHEXT_ERR_SCRATCH) return 1;
  // A heuristic exponential-cone result still gives a point of the cone, so
  // its distance is an upper bound of the true one.
  SYSENV_ASSERT(p->sysenv, r == MATHEXT_OK || r == MATHEXT_ERR_BRACKET);
  return 0;
}

int32_t prslv_acc_cone_step(const prslv_settings *settings, const prslv *p, int64_t k,
                            int32_t primal, const double *point, const double *dir, double max_step,
                            int32_t *ok, double *step)
{
  *ok = 1;
  const afcocot *acc = p->acc;
  int64_t n = acc->dim[k];
  scratch s{p->bufenv1};
  if (!s.take(n)) return 1;
  int32_t type = static_cast<int32_t>(acc->type[k]);
  if (type < AFCOCO_TYPE_QUAD || type > AFCOCO_TYPE_DGM)
    sysenv_fatal(p->sysenv, __FILE__, __LINE__, "acc->type[%lld]==%d", static_cast<long long>(k),
                 type);
  conectx c = {p, testcone(type, primal), n, acc->weights[k], &s};
  double e = primal || type == AFCOCO_TYPE_QUAD ? settings->tolx : settings->tols;
  double f = *step, dist = 0.0;
  // A point within the tolerance of the cone needs no step.
  if (distance(c, point, &dist)) return 1;
  if (dist <= e) {
    *step = std::max(f, 0.0);
    return 0;
  }
  double w = 0.0, b = 0.0, cc = 0.0;
  if (type == AFCOCO_TYPE_QUAD)
    for (int64_t q = 1; q < n; ++q) {
      w += point[q] * point[q];
      b += dir[q] * dir[q];
      cc += point[q] * dir[q];
    }
  w = std::sqrt(w);
  b = std::sqrt(b);
  for (double m = std::max(f, 1.0);; m *= 2.0) {
    if (type == AFCOCO_TYPE_QUAD) {
      dist = quaddist(point[0], dir[0], w, b, cc, m);
    } else {
      for (int64_t q = 0; q < n; ++q) s.x[q] = point[q] + m * dir[q];
      if (distance(c, s.x, &dist)) return 1;
    }
    if (dist <= e) {
      if (type == AFCOCO_TYPE_QUAD && m > max_step) {
        *ok = 0;
      } else {
        *step = m;
      }
      return 0;
    }
    if (!(max_step >= m)) {
      *ok = 0;
      return 0;
    }
  }
}

int32_t prslv_acc_cone_step_shrink(const prslv_settings *settings, const prslv *p, int64_t k,
                                   int32_t primal, const double *point, const double *dir,
                                   double lo, double *step)
{
  const afcocot *acc = p->acc;
  int64_t n = acc->dim[k];
  double hi = *step;
  lo = std::max(lo, 0.0);
  if (!(hi > lo)) return 0;
  scratch s{p->bufenv1};
  if (!s.take(n)) return 1;
  int32_t type = static_cast<int32_t>(acc->type[k]);
  conectx c = {p, testcone(type, primal), n, acc->weights[k], &s};
  double e = primal || type == AFCOCO_TYPE_QUAD ? settings->tolx : settings->tols;
  auto dist_at = [&](double m, double *dist) {
    for (int64_t q = 0; q < n; ++q) s.x[q] = point[q] + m * dir[q];
    return distance(c, s.x, dist);
  };
  // The steps whose point is within the set form an interval (the set is
  // convex), so bisection between a step outside and one inside finds its
  // lower end; a step is taken only when its point is no farther from the
  // set than the doubling's answer.
  double target = 0.0;
  if (dist_at(hi, &target)) return 1;
  target = std::min(target, e);
  for (int32_t it = 0; it < 64 && hi - lo > 1e-3 * hi; ++it) {
    double mid = 0.5 * (lo + hi), dist = 0.0;
    if (dist_at(mid, &dist)) return 1;
    if (dist <= target)
      hi = mid;
    else
      lo = mid;
  }
  *step = hi;
  return 0;
}

void prslv_acc_check_status(const char *file, int line, const prslv *p, int32_t active_only,
                            const int32_t *status, const int64_t *first)
{
  const afcocot *acc = p->acc;
  if (!acc) return;
  for (int64_t k = 0; k < acc->count; ++k) {
    if (active_only && !afcoco_isactive(acc, k)) continue;
    int64_t m = acc->type[k] <= 3 ? acc->dim[k] : 1;
    for (int64_t t = 0; t < m; ++t) {
      int32_t key = status[first[k] + t];
      if (key < 0 || key > 10)
        sysenv_fatal(p->sysenv, __FILE__, __LINE__, "accidx: %lld statusacc: %d t: %d",
                     static_cast<long long>(k), key, static_cast<int32_t>(t));
    }
  }
}
