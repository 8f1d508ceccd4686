// The reformulation stage of the conic front end while the cone
// reformulation module is not part of the library: an internal error with
// a message, no solution.
#include "cpub/sysenv.h"
#include "optimize/optconic_solve.h"

bool optconic_available() { return false; }

int32_t optconic_conicstage(const optconic_solvet *p, const double *, int32_t *, const int64_t *,
                            double *, const int64_t *)
{
  sysenv_printf(p->env, "The conic reformulation is not available yet.\n");
  return 12;
}
