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
// weights normalized to sum 1, geometric mean, and their duals) take the
// math environment's cone projections; until those are part of the library
// the request is answered with ZLM_RES_ERR_INTERNAL ("... not available
// yet"), never with a made-up point. The vectorized PSD cone has no
// projection: an internal error.
#include <algorithm>
#include <cmath>

#include "zolma/resreport.h"
#include "zolma/zolmadomain.h"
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
    return resreport_err_internal(__FILE__, __LINE__, task,
                                  "projection onto the PSD cone domain is not supported");
  default:
    return resreport_err_internal(__FILE__, __LINE__, task,
                                  "projection onto a cone domain is not available yet");
  }
  if (distance) *distance = dist;
  return ZLM_RES_OK;
}
