// Parameter block of the `ipo` optimizer (defaults, setters, range checks),
// the consistency checks of its problem record and the small utilities of
// the module: the relative gap of the termination test, the map of the
// factorization object's statuses to responses and the statistics getters.
// A violated check is an internal error (fatal assertion).
#include <cmath>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "intpntlco/ipo.h"
#include "intpntlco/ipo_internal.h"

void ipo_param_setdefaults(ipoparamt *param)
{
  static const int32_t idef[IPO_NUMIPAR] = {100, -1, 0, 0, 0};
  static const double ddef[IPO_NUMDPAR] = {1e-6, 1e-6, 1e-8, 1e-10, 1.0, 0.95, 1.0};
  for (int32_t k = 0; k < IPO_NUMIPAR; ++k) param->ipar[k] = idef[k];
  for (int32_t k = 0; k < IPO_NUMDPAR; ++k) param->dpar[k] = ddef[k];
}

void ipo_param_putint(sysenvt *env, ipoparamt *param, int32_t k, int32_t value)
{
  IPO_ASSERT(env, k >= 0 && k < IPO_NUMIPAR);
  param->ipar[k] = value;
}

void ipo_param_putdouble(sysenvt *env, ipoparamt *param, int32_t k, double value)
{
  IPO_ASSERT(env, k >= 0 && k < IPO_NUMDPAR);
  param->dpar[k] = value;
}

void ipo_param_check(const ipoprobt *prob)
{
  const ipoparamt &p = prob->param;
  sysenvt *env = prob->env;
  IPO_ASSERT(env, 0 <= p.ipar[IPO_IPAR_STARTKIND]);
  IPO_ASSERT(env, p.ipar[IPO_IPAR_STARTKIND] < 6);
  IPO_ASSERT(env, p.dpar[IPO_DPAR_TOLRELGAP] >= 0);
  IPO_ASSERT(env, p.dpar[IPO_DPAR_TOLPFEAS] >= 0);
  IPO_ASSERT(env, p.dpar[IPO_DPAR_TOLDFEAS] >= 0);
  IPO_ASSERT(env, p.dpar[IPO_DPAR_TOLRELGAP] >= 0);
  IPO_ASSERT(env, p.dpar[IPO_DPAR_TOLINFEAS] >= 0);
  IPO_ASSERT(env, p.dpar[IPO_DPAR_NEARFACTOR] >= 1);
  IPO_ASSERT(env, p.ipar[IPO_IPAR_MAXITER] >= 0);
}

void ipo_checkproblem(const ipoprobt *prob)
{
  sysenvt *env = prob->env;
  IPO_ASSERT(env, prob->offset[prob->g0] == prob->m2);
  if (prob->m2 > 0 && prob->m3 > 0 && prob->n > 0) {
    for (int32_t j = 0; j < prob->n; ++j) {
      if (prob->a3col.count[j] == 0) continue;
      IPO_ASSERT(env, prob->a3col.count[j] == 1);
      IPO_ASSERT(env, prob->b2col.count[j] == 0);
      if (j >= prob->m2) {
        int32_t cnt = 0;
        spmat_getvecnnz(prob->A1, j - prob->m2, &cnt);
        IPO_ASSERT(env, cnt == 0);
      }
    }
  }
}

double ipo_relgap(double a, double b)
{
  double fa = std::fabs(a), fb = std::fabs(b);
  double lo = (std::isnan(fa) || fb < fa) ? fb : fa;
  return std::fabs(a - b) / (lo + 1.0);
}

int32_t ipo_factorresp(int32_t status)
{
  switch (status) {
    case 0: return IPO_RESP_OK;
    case 1: return IPO_RESP_SPACE;
    case 2: return IPO_RESP_STOP;
    default: return IPO_RESP_FACTOR;
  }
}

int32_t ipo_getintstat(const ipoprobt *prob, int32_t k) { return prob->counters[k]; }

int64_t ipo_getticks(const ipoprobt *prob, int32_t k)
{
  if (k < IPO_NUMSECTIONS) return prob->proftime[k];
  if (k < 2 * IPO_NUMSECTIONS) return prob->profentries[k - IPO_NUMSECTIONS];
  return prob->profwork[k - 2 * IPO_NUMSECTIONS];
}
