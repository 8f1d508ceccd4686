// Weights of an extra centrality corrector of the `ipo` optimizer: the
// two-variable linear program
//   maximize α  subject to  α ≤ 1, β ≥ 0,
//   x_p + α·dx_p + β·dxc_p ≥ 0 and s_p + α·ds_p + β·dsc_p ≥ 0
// for every recorded position p, solved by a dual simplex method in the
// plane over the vertex e = (−α, −β) with constraints w·e ≤ C. An
// infeasible program answers (0, 0), which makes the caller skip the
// corrector.
#include "cpub/sysenv.h"
#include "intpntlco/ipo_internal.h"

namespace {

struct plane {
  double r1[2], v;  // first active constraint R₁·e = v
  double r2[2], u;  // second active constraint R₂·e = u
  double h1, h2;    // multipliers: h₁R₁ + h₂R₂ = (−1, 0)
  double e[2];
  bool feasible;
  int64_t satisfied;

  // Solves the two active equations for the vertex and the multipliers.
  void update()
  {
    double m = r1[0] * r2[1] - r1[1] * r2[0];
    e[0] = (v * r2[1] - u * r1[1]) / m;
    e[1] = (r1[0] * u - r2[0] * v) / m;
    // h₁·r1 + h₂·r2 = (−1, 0).
    h1 = (-1.0 * r2[1]) / m;
    h2 = (r1[1] * 1.0) / m;
  }

  // One constraint w·e ≤ C (violated beyond a relative tolerance).
  void constrain(double w0, double w1, double C)
  {
    if (!(w0 * e[0] + w1 * e[1] > 1.000001 * C)) {
      ++satisfied;
      return;
    }
    double m = r1[0] * r2[1] - r1[1] * r2[0];
    if (m == 0.0) {
      // Parallel active constraints leave no vertex: give up on the corrector.
      feasible = false;
      return;
    }
    double D = (r2[1] * w0 - r2[0] * w1) / m;
    double E = (r1[0] * w1 - r1[1] * w0) / m;
    if (D <= 0 && E <= 0) {
      feasible = false;
      return;
    }
    bool first = D > 0 && (E <= 0 || h1 / D <= h2 / E);
    if (first) {
      r1[0] = w0;
      r1[1] = w1;
      v = C;
    } else {
      r2[0] = w0;
      r2[1] = w1;
      u = C;
    }
    update();
    satisfied = 0;
  }
};

}  // namespace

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
  plane pl = {{-1.0, 0.0}, 1.0, {0.0, 1.0}, 0.0, 1.0, 0.0, {-1.0, 0.0}, true, 0};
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
  if (pl.feasible) {
    *alpha = -pl.e[0];
    *beta = -pl.e[1];
  } else {
    *alpha = 0.0;
    *beta = 0.0;
  }
}
