// The factorizations of the pushes of basis identification: when to factor
// the basis anew, and the factorization itself with the pushes' progress
// reaching the lux object while it factors.
#include <cmath>
#include <limits>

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
