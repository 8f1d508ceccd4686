// Weights of an extra centrality corrector of the `ipo` optimizer: the
// two-variable linear program
//   maximize α  subject to  α ≤ 1, β ≥ 0,
//   x_p + α·dx_p + β·dxc_p ≥ 0 and s_p + α·ds_p + β·dsc_p ≥ 0
// for every recorded position p, solved by a dual simplex method in the
// plane (corweight_plane). An infeasible program answers (0, 0), which
// makes the caller skip the corrector.
#include "cpub/sysenv.h"
#include "intpntlco/corweight.h"
#include "intpntlco/ipo_internal.h"

void ipo_mulcor_simplex(ipoauxt *w, int32_t N, const int32_t *groupcount,
                        const int32_t *groupstart, const int32_t *items, const double *dx,
                        const double *ds, const double *dxc, const double *dsc, double *alpha,
                        double *beta)
{
  if (N < 1) {
    *alpha = 1.0;
    *beta = 0.0;
    return;
  }
  const ipoprobt *p = w->prob;
  corweight_plane pl(2 * static_cast<int64_t>(N));
  while (pl.satisfied < N && pl.feasible) {
    for (int32_t i = 0; i < p->G && pl.feasible; ++i) {
      int32_t g = (i + p->g0) % p->G;
      uint32_t t = p->type[g];
      if (t == IPO_CONE_FREE) continue;
      IPO_ASSERT(p->env, t <= IPO_CONE_ROTQ);
      for (int32_t k = 0; k < groupcount[g] && pl.feasible; ++k) {
        int32_t pos = p->offset[g] + p->dim[g] * items[groupstart[g] + k];
        pl.constrain(dx[pos], dxc[pos], p->x[pos]);
        if (pl.feasible) pl.constrain(ds[pos], dsc[pos], p->s[pos]);
      }
    }
  }
  pl.weights(alpha, beta);
}
