// The factorizations of the pushes of basis identification: when to factor
// the basis anew, and the factorization itself with the pushes' progress
// reaching the lux object while it factors.
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "cpub/sysenv.h"
#include "lo/purify.h"
#include "lo/purify_subbasis.h"

void purify_factored(purify_refactor *r, uint64_t w)
{
  r->work = w;
  r->updates = 0;
  r->least = std::numeric_limits<double>::quiet_NaN();
}

bool purify_checkrefactor(purify_refactor *r, bool force, uint64_t w)
{
  r->work += w;
  const double work = static_cast<double>(r->work);
  if (r->updates == 0) {
    r->updates = 1;
    r->least = work;
    return false;
  }
  if (!force) {
    const double f = r->updates < 11 ? 1.5 : 1.2;
    if (work < static_cast<double>(r->updates) * f * r->least) {
      ++r->updates;
      const double avg = work / static_cast<double>(r->updates);
      r->least = std::isnan(r->least) ? avg : std::fmin(avg, r->least);
      return false;
    }
  }
  return true;
}

int32_t purify_lux_estcond(simfactor<double> &fac, const lopro &lp, const int32_t *head,
                           double *estimate, int64_t *work)
{
  *estimate = -1.0;
  *work = 0;
  if (!fac.lu || !lux_isfactored(fac.lu) || lux_getdim(fac.lu) != lp.m) return 8;
  double norm = 0.0;
  for (int32_t p = 0; p < lp.m; ++p) {
    const int32_t j = head[p];
    double sum = 1.0;  // a row logical
    if (j < lp.n) {
      sum = 0.0;
      for (int64_t e = lp.cbeg[j]; e < lp.cbeg[j + 1]; ++e) sum += std::fabs(lp.cval[e]);
      *work += 12 * (lp.cbeg[j + 1] - lp.cbeg[j]);
    }
    norm = std::fmax(norm, sum);
  }
  std::vector<unsigned char> vwork, iwork;
  try {
    vwork.resize(static_cast<size_t>(lux_conddworksize(fac.lu)));
    iwork.resize(static_cast<size_t>(lux_condiworksize(fac.lu)));
  } catch (const std::bad_alloc &) {
    return 3;
  }
  double inv = 0.0;
  int64_t w = 0;
  const int32_t r =
      lux_estcond(fac.lu, &inv, vwork.size(), vwork.data(), iwork.size(), iwork.data(), &w);
  *work += w;
  if (r != 0) return 5;
  *estimate = norm * inv;
  return 0;
}

void purify_factornnz(const simfactor<double> &fac, int64_t *lnnz, int64_t *unnz)
{
  *lnnz = -1;
  *unnz = -1;
  if (!fac.lu || !lux_isfactored(fac.lu) || lux_getdim(fac.lu) != fac.m) return;
  if (lux_getlnnz(fac.lu, lnnz) != 0) *lnnz = -1;
  if (lux_getunnz(fac.lu, unnz) != 0) *unnz = -1;
}

void purify_lux_getnnz(const simfactor<double> &fac, int64_t *count)
{
  int64_t lnnz = -1, unnz = -1;
  purify_factornnz(fac, &lnnz, &unnz);
  *count = lnnz < 0 || unnz < 0 ? -1 : lnnz + unnz;
}

int32_t purify_luxresp(sysenvt *sys, int32_t lux_resp)
{
  switch (lux_resp) {
  case 0: return PURIFY_RES_OK;
  case 1: return PURIFY_RES_SPACE;
  case 2: return PURIFY_RES_SINGULAR;
  case 3: return PURIFY_RES_UNSTABLE;
  case 6: return PURIFY_RES_TIME_LIMIT;
  case 7: return PURIFY_RES_STOPPED;
  case 8: return PURIFY_RES_LUX_OTHER;
  default: break;
  }
  sysenv_fatal(sys, __FILE__, __LINE__, "lux_resp: %d\n", lux_resp);
}

namespace {

// Installs the pushes' progress relay on a lux object for its lifetime,
// keeping what the owner had installed.
struct relay {
  luxt<double> *lu;
  lux_progressfunc fn = nullptr;
  void *handle = nullptr;
  relay(luxt<double> *l, purify_progressstate *prog) : lu(l)
  {
    lux_getprogressfunc(lu, &fn, &handle);
    if (prog && prog->fn) lux_putprogressfunc(lu, purify_luxprogress, static_cast<void *>(prog));
  }
  ~relay() { lux_putprogressfunc(lu, fn, handle); }
  relay(const relay &) = delete;
  relay &operator=(const relay &) = delete;
};

}  // namespace

void purify_factor(simfactor<double> &fac, const lopro &lp, int32_t *head,
                   std::vector<int32_t> *dropped, purify_progressstate *prog)
{
  if (!fac.lu) {
    fac.factor(lp, head, dropped);
    return;
  }
  const relay r(fac.lu, prog);
  fac.factor(lp, head, dropped);
}
