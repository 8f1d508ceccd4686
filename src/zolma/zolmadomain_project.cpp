// Projection of a point onto a domain of the task, used to measure how far
// a solution violates a constraint. For the linear domains the projection
// and the distance are computed here:
//
//   R      p = x              distance 0
//   RZERO  p = 0              max |x_i|
//   RPLUS  p = max(x, 0)      -min x_i when negative, else 0
//   RMINUS p = min(x, 0)      max x_i when positive, else 0
//
// The cones (quadratic, rotated quadratic, exponential, power with its
// weights divided by their sum, geometric mean, and their duals) take the
// cone projections of the math module, which also give the Euclidean
// distance; their scratch comes from the task's first buffer environment
// (ZLM_RES_ERR_SPACE when missing) and a failure they report is an
// internal error. The scaled-vectorized PSD cone holds the lower triangle of
// a symmetric matrix X column by column, off-diagonal entries times sqrt(2);
// its projection clips the negative eigenvalues of X, and the distance is
// the Euclidean norm of x - p (the Frobenius norm of the matrix difference).
#include <algorithm>
#include <cmath>

#include "math/mathenv.h"
#include "math/mathext.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmadomain.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmatask.h"

namespace {

void projectlinear(int32_t type, int64_t n, const double *x, double *p, double *distance)
{
  double dist = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    switch (type) {
    case ZLM_DOMAIN_R: p[i] = x[i]; break;
    case ZLM_DOMAIN_RZERO:
      p[i] = 0.0;
      dist = std::max(dist, std::fabs(x[i]));
      break;
    case ZLM_DOMAIN_RPLUS:
      p[i] = std::max(x[i], 0.0);
      dist = std::max(dist, -x[i]);
      break;
    default:
      p[i] = std::min(x[i], 0.0);
      dist = std::max(dist, x[i]);
      break;
    }
  }
  *distance = dist;
}

// The power-cone weights of domain d divided by their sum, into alpha.
void normalizedweights(const zlmtaskt *task, int64_t d, double *alpha)
{
  const zolmadomain_power *p = zolmadomain_getparams(task, d);
  double sum = 0.0;
  for (int32_t k = 0; k < p->nleft; ++k) sum += p->alpha[k];
  for (int32_t k = 0; k < p->nleft; ++k) alpha[k] = p->alpha[k] / sum;
}

int32_t projectcone(zlmtaskt *task, int64_t d, int32_t n, const double *x, double *p, double *dist)
{
  int32_t result = 0;
  double *residual = ZOLMABUF_ALLOC(task, n, double, &result);
  const int32_t nleft = zolmadomain_getparamlen(task, d);
  double *alpha = ZOLMABUF_ALLOC(task, nleft, double, &result);
  if (result) {
    ZOLMABUF_FREE(task, residual);
    ZOLMABUF_FREE(task, alpha);
    return result;
  }
  mathenvt *menv = task->math;
  sysenvt *sys = task->sys;
  int32_t status = MATHEXT_OK;
  switch (zolmadomain_gettype(task, d)) {
  case ZLM_DOMAIN_QUADRATIC_CONE:
    status = mathext_projquadcone(menv, n, x, p, residual, dist);
    break;
  case ZLM_DOMAIN_RQUADRATIC_CONE:
    status = mathext_projrquadcone(task->bufa, menv, n, x, p, residual, dist);
    break;
  case ZLM_DOMAIN_PRIMAL_EXP_CONE: status = mathext_projexpcone(sys, x, p, residual, dist); break;
  case ZLM_DOMAIN_DUAL_EXP_CONE: status = mathext_projdualexpcone(sys, x, p, residual, dist); break;
  case ZLM_DOMAIN_PRIMAL_POWER_CONE:
    normalizedweights(task, d, alpha);
    status = mathext_projpowcone(sys, menv, n, nleft, alpha, x, p, residual, dist);
    break;
  case ZLM_DOMAIN_DUAL_POWER_CONE:
    normalizedweights(task, d, alpha);
    status = mathext_projdualpowcone(sys, menv, n, nleft, alpha, x, p, residual, dist);
    break;
  case ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE:
    status = mathext_projgeomeancone(sys, task->bufa, menv, n, x, p, residual, dist);
    break;
  default:
    status = mathext_projdualgeomeancone(sys, task->bufa, menv, n, x, p, residual, dist);
    break;
  }
  ZOLMABUF_FREE(task, residual);
  ZOLMABUF_FREE(task, alpha);
  if (status == MATHEXT_OK) return ZLM_RES_OK;
  if (status == MATHEXT_ERR_SCRATCH) return resreport_err_space(__FILE__, __LINE__, task);
  return resreport_err_internal(__FILE__, __LINE__, task, "the cone projection failed");
}

// Order d of a scaled-vectorized block of n = d(d+1)/2 entries.
int32_t svecorder(int64_t n)
{
  return static_cast<int32_t>((std::sqrt(8.0 * static_cast<double>(n) + 1.0) - 1.0) / 2.0 + 0.5);
}

int32_t projectpsd(zlmtaskt *task, int64_t n, const double *x, double *p, double *dist)
{
  constexpr double sqrt2 = 1.4142135623730951;
  const int32_t d = svecorder(n);
  const int64_t dd = static_cast<int64_t>(d) * d;
  int32_t result = 0;
  double *X = ZOLMABUF_ALLOC(task, dd, double, &result);
  double *V = ZOLMABUF_ALLOC(task, dd, double, &result);
  double *w = ZOLMABUF_ALLOC(task, d, double, &result);
  if (result) {
    ZOLMABUF_FREE(task, X);
    ZOLMABUF_FREE(task, V);
    ZOLMABUF_FREE(task, w);
    return result;
  }
  for (int32_t j = 0, k = 0; j < d; ++j)
    for (int32_t i = j; i < d; ++i, ++k) X[i + static_cast<int64_t>(j) * d] = i == j ? x[k] : x[k] / sqrt2;
  mathenvt *menv = task->math;
  int32_t status = 0;
  menv->k.statusinit(menv, 0, &status);
  menv->k.syevd(menv, MATHENV_LOWER, X, V, w, d, &status);
  if (status == 0) {
    // p = sum over positive eigenvalues of w_e v_e v_e', taken back to svec.
    double sum = 0.0;
    for (int32_t j = 0, k = 0; j < d; ++j) {
      for (int32_t i = j; i < d; ++i, ++k) {
        double v = 0.0;
        for (int32_t e = 0; e < d; ++e)
          if (w[e] > 0.0) v += w[e] * V[i + static_cast<int64_t>(e) * d] * V[j + static_cast<int64_t>(e) * d];
        p[k] = i == j ? v : v * sqrt2;
        sum += (x[k] - p[k]) * (x[k] - p[k]);
      }
    }
    *dist = std::sqrt(sum);
  }
  ZOLMABUF_FREE(task, X);
  ZOLMABUF_FREE(task, V);
  ZOLMABUF_FREE(task, w);
  if (status == 0) return ZLM_RES_OK;
  if (status == MATHENV_ERR_SPACE) return resreport_err_space(__FILE__, __LINE__, task);
  return resreport_err_internal(__FILE__, __LINE__, task, "the cone projection failed");
}

}  // namespace

int32_t zolmadomain_project(zlmtaskt *task, int64_t d, const double *x, double *p, double *distance)
{
  const int32_t type = zolmadomain_gettype(task, d);
  const int64_t n = zolmadomain_getsize(task, d);
  double dist = 0.0;
  switch (type) {
  case ZLM_DOMAIN_R:
  case ZLM_DOMAIN_RZERO:
  case ZLM_DOMAIN_RPLUS:
  case ZLM_DOMAIN_RMINUS: projectlinear(type, n, x, p, &dist); break;
  case ZLM_DOMAIN_SVEC_PSD_CONE:
    if (const int32_t r = projectpsd(task, n, x, p, &dist)) return r;
    break;
  default: {
    int32_t n32 = 0;
    if (const int32_t r = zolmaframe_toint32(task, n, &n32)) return r;
    if (const int32_t r = projectcone(task, d, n32, x, p, &dist)) return r;
  }
  }
  if (distance) *distance = dist;
  return ZLM_RES_OK;
}
