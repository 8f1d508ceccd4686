// Starting points, residual evaluation and termination test of the `ipo`
// optimizer. The residuals of the current point are evaluated by four
// tasks in parallel (primal, dual, complementarity, and the scaling of the
// normal equations); the termination test turns them into a solution
// status: optimal, primal infeasible (certificate in y, s) or dual
// infeasible (certificate in x). The evaluation answers 7 for a point with
// a negative complementarity measure.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "cpub/cotton.h"
#include "cpub/sysenv.h"
#include "intpntlco/ipo_internal.h"
#include "math/mathenv.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kEps = 1.1102230246251565e-16;

const mathenvt *ME(const ipoauxt *w) { return w->prob->menv; }

double nanmax(double a, double b) { return (std::isnan(a) || b > a) ? b : a; }
double nanmin(double a, double b) { return (std::isnan(a) || b < a) ? b : a; }

struct taskdata {
  ipoauxt *w;
  int32_t status;
};

void ipo_task_primal(void *data)
{
  taskdata *t = static_cast<taskdata *>(data);
  ipoauxt *w = t->w;
  ipoprobt *p = w->prob;
  const mathenvt *me = ME(w);
  w->xmax = me->k.amax(p->n, p->x, 1);
  w->cx = me->k.dot(p->n, p->c, 1, p->x, 1);
  double abs8[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (int32_t i = 0; i < p->n; ++i) abs8[i & 7] += std::fabs(p->c[i] * p->x[i]);
  w->cxabs = ((abs8[0] + abs8[1]) + (abs8[2] + abs8[3])) + ((abs8[4] + abs8[5]) + (abs8[6] + abs8[7]));
  ipo_mul_a1(w, 0, 1.0, p->x + p->m2, 0.0, w->Ax1);
  if (p->m2 > 0) ipo_mul_b2(w, 0, 1.0, p->x, 0.0, w->Ax2);
  if (p->m3 > 0) ipo_mul_a3(w, 0, 1.0, p->x, 0.0, w->Ax3);
  w->raymaxp = nanmax(nanmax(me->k.amax(p->m1, w->Ax1, 1), me->k.amax(p->m2, w->Ax2, 1)),
                      me->k.amax(p->m3, w->Ax3, 1));
  ipo_res_primal1(w, 1.0, 0.0, w->rp1);
  ipo_res_primal2(w, 1.0, 0.0, w->rp2);
  ipo_res_primal3(w, 1.0, 0.0, w->rp3);
  w->pviol = nanmax(nanmax(me->k.amax(p->m1, w->rp1, 1), me->k.amax(p->m2, w->rp2, 1)),
                    me->k.amax(p->m3, w->rp3, 1));
  w->rp1sq = me->k.sumsq(p->m1, w->rp1, 1);
  w->rp2bsq = me->k.sumsq(p->m2, w->rp2, 1);
  w->rp3sq = me->k.sumsq(p->m3, w->rp3, 1);
  w->rp2sq = w->rp1sq + w->rp2bsq + w->rp3sq;
  w->rpnorm = std::sqrt(w->rp2sq);
  w->pobj = w->cx / p->tau + p->cfix;
  t->status = 0;
}

void ipo_task_dual(void *data)
{
  taskdata *t = static_cast<taskdata *>(data);
  ipoauxt *w = t->w;
  ipoprobt *p = w->prob;
  const mathenvt *me = ME(w);
  w->ymax = nanmax(nanmax(me->k.amax(p->m1, p->y1, 1), me->k.amax(p->m2, p->y2, 1)),
                   me->k.amax(p->m3, p->y3, 1));
  w->smax = me->k.amax(p->n, p->s, 1);
  me->k.zero(p->m2, w->Aty, 1);
  ipo_mul_a1(w, 1, 1.0, p->y1, 0.0, w->Aty + p->m2);
  if (p->m2 > 0) ipo_mul_b2(w, 1, 1.0, p->y2, 1.0, w->Aty);
  if (p->m3 > 0) ipo_mul_a3(w, 1, 1.0, p->y3, 1.0, w->Aty);
  ipo_res_dual(w, 1.0, 0.0, w->rd);
  w->raymaxd = me->k.amax(p->n, w->rd, 1);
  ipo_res_dualtau(w, 1.0, w->rd);
  w->dviol = me->k.amax(p->n, w->rd, 1);
  w->rd2 = me->k.sumsq(p->n, w->rd, 1);
  w->rdnorm = std::sqrt(w->rd2);
  w->by = me->k.dot(p->m1, p->b1, 1, p->y1, 1) + me->k.dot(p->m2, p->b2, 1, p->y2, 1) +
          me->k.dot(p->m3, p->b3, 1, p->y3, 1);
  double ba = 0.0;
  for (int32_t i = 0; i < p->m1; ++i) ba += std::fabs(p->b1[i] * p->y1[i]);
  for (int32_t i = 0; i < p->m2; ++i) ba += std::fabs(p->b2[i] * p->y2[i]);
  for (int32_t i = 0; i < p->m3; ++i) ba += std::fabs(p->b3[i] * p->y3[i]);
  w->byabs = ba;
  w->dobj = w->by / p->tau + p->cfix;
  t->status = 0;
}

void ipo_task_compl(void *data)
{
  taskdata *t = static_cast<taskdata *>(data);
  ipoauxt *w = t->w;
  ipoprobt *p = w->prob;
  const mathenvt *me = ME(w);
  double tk = p->tau * p->kappa;
  w->comptotal = me->k.dot(p->n, p->x, 1, p->s, 1) + tk;
  w->mu = w->comptotal / w->nu1;
  double mp = tk;
  for (int32_t g = 0; g < p->G; ++g) {
    uint32_t ty = p->type[g];
    int32_t o = p->offset[g], d = p->dim[g];
    if (ty == IPO_CONE_LINEAR) {
      for (int32_t i = 0; i < p->count[g] * d; ++i) mp = nanmin(mp, p->x[o + i] * p->s[o + i]);
    } else if (ty == IPO_CONE_QUAD || ty == IPO_CONE_ROTQ) {
      for (int32_t j = 0; j < p->count[g]; ++j) {
        const double *x = p->x + o + j * d, *s = p->s + o + j * d;
        mp = nanmin(mp, std::sqrt(ipo_cone_det(me, ty, d, x) * ipo_cone_det(me, ty, d, s)));
      }
    }
  }
  w->minprod = mp;
  w->centnum = nanmin(ipo_cones_mincompl(w, p->x, p->s), tk);
  // A NaN measure (a point that left the cones or a direction that was not
  // finite) fails like a negative one.
  t->status = (!(w->centnum >= 0) || !(w->minprod >= 0) || !(w->mu >= 0)) ? IPO_RESP_NUMERICAL_FAILURE : 0;
}

void ipo_task_factorprep(void *data)
{
  taskdata *t = static_cast<taskdata *>(data);
  ipo_scalset_current(&t->w->cur, t->w);
  ipo_factor_setscaling(t->w, &t->w->cur);
  t->status = 0;
}

// x := identity of each cone times the factor f (free entries 0); rotated
// cones get (f², 1, 0, …).
void setpoint(ipoauxt *w, double *x, double f)
{
  const ipoprobt *p = w->prob;
  for (int32_t g = 0; g < p->G; ++g) {
    uint32_t ty = p->type[g];
    int32_t o = p->offset[g], d = p->dim[g], len = p->count[g] * d;
    IPO_ASSERT(p->env, ty <= IPO_CONE_ROTQ);
    for (int32_t i = 0; i < len; ++i) x[o + i] = ty == IPO_CONE_LINEAR ? f : 0.0;
    for (int32_t j = 0; j < p->count[g] && ty >= IPO_CONE_QUAD; ++j) {
      double *c = x + o + j * d;
      if (ty == IPO_CONE_QUAD) {
        if (d >= 1) c[0] = kSqrt2 * f;
      } else if (d >= 2) {
        c[0] = f * f;
        c[1] = 1.0;
      }
    }
  }
}

// Pushes x inside its cones: 0.9·(x moved onto the closed cone) + 0.1·f·e.
void pushinside(ipoauxt *w, double *x, double f)
{
  const ipoprobt *p = w->prob;
  const mathenvt *me = ME(w);
  for (int32_t g = 0; g < p->G; ++g) {
    uint32_t ty = p->type[g];
    int32_t o = p->offset[g], d = p->dim[g];
    if (ty == IPO_CONE_LINEAR) {
      for (int32_t i = 0; i < p->count[g] * d; ++i) x[o + i] = 0.9 * std::fmax(x[o + i], 0.0) + 0.1 * f;
    } else if (ty == IPO_CONE_QUAD) {
      for (int32_t j = 0; j < p->count[g]; ++j) {
        double *c = x + o + j * d;
        double nb = me->k.nrm2(d - 1, c + 1, 1);
        c[0] = 0.9 * std::fmax(c[0], nb) + 0.1 * f;
        me->k.scal(d - 1, 0.9, c + 1, 1);
      }
    } else if (ty == IPO_CONE_ROTQ) {
      // Both roots at least ‖x̄‖/√2 put the point on the closed cone; the
      // combination with the identity then lies inside.
      for (int32_t j = 0; j < p->count[g] && d >= 2; ++j) {
        double *c = x + o + j * d;
        double t = me->k.nrm2(d - 2, c + 2, 1) / kSqrt2;
        c[0] = 0.9 * std::fmax(c[0], t) + 0.1 * f;
        c[1] = 0.9 * std::fmax(c[1], t) + 0.1 * f;
        me->k.scal(d - 2, 0.9, c + 2, 1);
      }
    }
  }
}

}  // namespace

int32_t ipo_evalresiduals(ipoauxt *w)
{
  int32_t r = ipo_secopen(w, IPO_SEC_RESIDUALS);
  if (r) return r;
  w->measured = false;
  taskdata td[4] = {{w, 0}, {w, 0}, {w, 0}, {w, 0}};
  const cotton_job jobs[4] = {ipo_task_primal, ipo_task_dual, ipo_task_compl, ipo_task_factorprep};
  void *const data[4] = {&td[0], &td[1], &td[2], &td[3]};
  // The four measures are each a pass over the vectors and a product with
  // the matrix: on small problems they run one after the other on the
  // caller rather than wake the pool.
  const ipoprobt *p = w->prob;
  const int64_t size = int64_t{p->n} + p->m1 + p->m2 + p->m3;
  cotton_invoke32(size >= (int64_t{1} << 15) ? p->cotton : nullptr, 4, jobs, data);
  int32_t status = 0;
  for (const taskdata &t : td)
    if (t.status) {
      status = t.status;
      break;
    }
  if (!status) {
    w->rg = w->by - w->cx - w->prob->kappa;
    w->gviol = std::fabs(w->rg);
    w->r2 = w->rg * w->rg + w->rp2sq + w->rd2;
    w->rnorm = std::sqrt(w->r2);
    if (std::isfinite(w->r2)) w->measured = true;
    else status = IPO_RESP_NUMERICAL_FAILURE;
  }
  ipo_secclose(w, IPO_SEC_RESIDUALS, 0);
  return status;
}

namespace {

// The dual objective once the multiplier of every fixed row that is alone
// in its column (and holds one entry) takes up the dual residual of that
// column: those columns then have none, and the objective is the one a
// caller sees that treats the fixed entries as constants. By the dual
// objective alone the residual left on many fixed columns, each within the
// dual tolerance, adds up to a gap far outside the gap tolerance.
double fixedrowsdobj(const ipoauxt *w)
{
  const ipoprobt *p = w->prob;
  const iposparset &col = p->a3col, &row = p->a3row;
  if (p->m3 <= 0 || !col.count || !row.count) return w->dobj;
  double by = w->by;
  for (int32_t j = 0; j < p->n; ++j) {
    if (col.count[j] != 1) continue;
    const int64_t e = col.start[j];
    const int32_t i = col.idx[e];
    if (row.count[i] == 1 && col.val[e] != 0.0) by -= p->b3[i] * w->rd[j] / col.val[e];
  }
  return by / p->tau + p->cfix;
}

// The dual slack that fits y best as a Farkas certificate: on a linear
// entry the nonnegative part of −(Aᵀy)_j, so that only a positive (Aᵀy)_j
// is left as residual; a free entry keeps no slack; the entries of a
// quadratic or rotated cone keep the iterate's. The iterate's own slack
// carries τ·c besides: as τ shrinks with the whole point on a problem
// infeasible by a small margin, that term stays a fixed part of b'y while
// the fitted slack's residual goes down with the solve's error. Returns
// ‖Aᵀy + s'‖∞ (NaN when any entry is), never above that of the iterate's
// slack; writes s' into out when it is given.
double fittedfarkas(const ipoauxt *w, double *out)
{
  const ipoprobt *p = w->prob;
  double v = 0.0;
  for (int32_t g = 0; g < p->G; ++g) {
    const uint32_t type = p->type[g];
    if (type > IPO_CONE_ROTQ) continue;
    const int32_t first = p->offset[g], last = first + p->count[g] * p->dim[g];
    for (int32_t j = first; j < last; ++j) {
      const double a = w->Aty[j];
      const double sj = type == IPO_CONE_FREE     ? 0.0
                        : type == IPO_CONE_LINEAR ? (a < 0.0 ? -a : 0.0)
                                                  : p->s[j];
      const double e = std::fabs(a + sj);
      if (!(e <= v)) v = e;
      if (out) out[j] = sj;
    }
  }
  return v;
}

}  // namespace

void ipo_checkterm(ipoauxt *w, double r, double rcert)
{
  ipoprobt *p = w->prob;
  const double *D = p->param.dpar;
  double h = 1e30;
  if (p->tau > 0) {
    double pinf = w->pviol / (w->bscale * D[IPO_DPAR_TOLPFEAS] * r * p->tau);
    double dinf = w->dviol / ((std::fmax(w->cnorm, std::fmax(w->anormfloor, 1.0)) + 1.0) *
                              D[IPO_DPAR_TOLDFEAS] * r * p->tau);
    double gap = ipo_relgap(w->pobj, fixedrowsdobj(w)) / (D[IPO_DPAR_TOLRELGAP] * r);
    h = NAN;
    for (double v : {pinf, dinf, gap})
      if (!std::isnan(v) && (std::isnan(h) || v > h)) h = v;
  }
  double t = 1e30, u = 1e30, tbound = 0.0, ubound = 0.0;
  if (w->cx < 0) {
    double e = p->n * kEps;
    tbound = (std::fabs(w->cx) + e / (1.0 - e) * w->cxabs) * D[IPO_DPAR_TOLINFEAS] * rcert;
    t = w->raymaxp / tbound;
  }
  double farkas = w->raymaxd;
  if (w->by > 0) {
    double e = (static_cast<double>(p->m1) + p->m2 + p->m3) * kEps;
    ubound = D[IPO_DPAR_TOLINFEAS] * rcert * (w->by + e / (1.0 - e) * w->byabs);
    // The fitted slack can leave no residual at all; it is tried only when
    // b'y itself is positive beyond the rounding of its sum, which the
    // iterate's τ·c otherwise stands in for.
    if (w->by > e / (1.0 - e) * w->byabs) farkas = nanmin(farkas, fittedfarkas(w, nullptr));
    u = farkas / ubound;
  }
  double mn = std::isnan(t) ? u : std::fmin(t, u);
  w->certmeasure = std::isnan(mn) ? 1e30 : std::fmin(mn * rcert, 1e30);
  const double h1 = h * r;
  w->optmeasure = h1 <= w->certmeasure ? h1 : 1e30;
  mn = std::fmin(mn, 1.0);
  w->withheld = 0.0;
  int32_t found = IPO_SOLSTA_NONE;
  if (mn >= h)
    found = IPO_SOLSTA_OPTIMAL;
  else if (t <= std::fmin(u, 1.0))
    found = IPO_SOLSTA_DUAL_INFEAS;
  else if (u <= 1.0)
    found = IPO_SOLSTA_PRIMAL_INFEAS;
  if (found == IPO_SOLSTA_NONE) return;
  p->solsta = found;
  // A certificate also holds on the caller's own data, to the same bound:
  // the scaled product of a row (a ray's) or a column (the duals') that the
  // scaling shrank can be far larger there.
  double q = 0.0;
  if (found == IPO_SOLSTA_DUAL_INFEAS && p->rayjudge)
    q = p->rayjudge(p->judgehandle, w->Ax1, w->Ax2) / tbound;
  double *fitted = nullptr;
  if (found == IPO_SOLSTA_PRIMAL_INFEAS && farkas < w->raymaxd) {
    // The certificate handed out is the one tested: y with the fitted
    // slack. Without room for it there is none.
    int32_t st = 0;
    fitted = ipo_scratch_alloc(p, p->n, &st);
    if (!fitted) {
      p->solsta = IPO_SOLSTA_NONE;
      return;
    }
    fittedfarkas(w, fitted);
  }
  const double *cert = fitted ? fitted : p->s;
  if (found == IPO_SOLSTA_PRIMAL_INFEAS && p->farkasjudge)
    q = p->farkasjudge(p->judgehandle, w->Aty, cert, p->y1) / ubound;
  if (fitted) {
    if (q <= 1.0) std::copy(fitted, fitted + p->n, p->s);
    ipo_scratch_free(p, &fitted);
  }
  if (q <= 1.0) return;
  p->solsta = IPO_SOLSTA_NONE;
  w->withheld = std::isnan(q) ? 1e300 : q;
}

void ipo_centralstart(ipoauxt *w)
{
  ipoprobt *p = w->prob;
  const mathenvt *me = ME(w);
  p->solsta = IPO_SOLSTA_NONE;
  setpoint(w, p->x, 1.0);
  setpoint(w, p->s, 1.0);
  me->k.zero(p->m1, p->y1, 1);
  me->k.zero(p->m2, p->y2, 1);
  me->k.zero(p->m3, p->y3, 1);
  p->tau = p->kappa = 1.0;
}

int32_t ipo_defaultstart(ipoauxt *w)
{
  ipoprobt *p = w->prob;
  const mathenvt *me = ME(w);
  p->solsta = IPO_SOLSTA_NONE;
  double B = nanmax(nanmax(me->k.amax(p->m1, p->b1, 1), me->k.amax(p->m2, p->b2, 1)),
                    me->k.amax(p->m3, p->b3, 1));
  double C = me->k.amax(p->n, p->c, 1);
  double f = 1.0, g = 1.0;
  if (C >= B) g = std::fmin((C + 1.0) / (B + 1.0), 1000.0);
  else f = std::fmin((B + 1.0) / (C + 1.0), 1000.0);
  setpoint(w, p->x, f);
  setpoint(w, p->s, g);
  me->k.zero(p->m1, p->y1, 1);
  me->k.zero(p->m2, p->y2, 1);
  me->k.zero(p->m3, p->y3, 1);
  p->tau = p->kappa = std::sqrt(f * g);
  ipo_cones_setscaling(w, p->x, p->s, w->eta, w->w, w->lambda);
  int32_t r = ipo_evalresiduals(w);
  if (r) return r;
  ipodirt D;
  r = ipo_dir_alloc(w, &D);
  if (!r) r = ipo_predictor(w, &D);
  if (!r) {
    me->k.axpy(p->n, 1.0, D.dx, 1, p->x, 1);
    me->k.axpy(p->m1, 1.0, D.dy1, 1, p->y1, 1);
    me->k.axpy(p->m2, 1.0, D.dy2, 1, p->y2, 1);
    me->k.axpy(p->m3, 1.0, D.dy3, 1, p->y3, 1);
    me->k.axpy(p->n, 1.0, D.ds, 1, p->s, 1);
    pushinside(w, p->x, f);
    pushinside(w, p->s, g);
    me->k.scal(p->m1, 0.9, p->y1, 1);
    me->k.scal(p->m2, 0.9, p->y2, 1);
    me->k.scal(p->m3, 0.9, p->y3, 1);
    p->tau = 1.0;
    p->kappa = w->nu1 != 1.0 ? me->k.dot(p->n, p->x, 1, p->s, 1) / (w->nu1 - 1.0) : 1.0;
    ipo_cones_setscaling(w, p->x, p->s, w->eta, w->w, w->lambda);
  }
  ipo_dir_free(w, &D);
  return r;
}

int32_t ipo_callerstart(ipoauxt *w)
{
  ipoprobt *p = w->prob;
  const mathenvt *me = ME(w);
  sysenvt *env = p->env;
  IPO_ASSERT(env, p->m3 == 0);
  int32_t kind = p->param.ipar[IPO_IPAR_STARTKIND];
  ipodirt G;
  int32_t r = ipo_dir_alloc(w, &G);
  if (r) {
    ipo_dir_free(w, &G);
    return r;
  }
  me->k.scalcopy(p->n, kind == 3 ? 0.0 : 1.0, p->x, 1, G.dx, 1);
  double ky = kind == 2 ? 0.0 : 1.0;
  me->k.scalcopy(p->m1, ky, p->y1, 1, G.dy1, 1);
  me->k.scalcopy(p->m2, ky, p->y2, 1, G.dy2, 1);
  me->k.scalcopy(p->n, ky, p->s, 1, G.ds, 1);
  G.dtau = p->tau;
  G.dkappa = p->kappa;
  ipo_cones_setscaling(w, p->x, p->s, w->eta, w->w, w->lambda);
  r = ipo_evalresiduals(w);
  if (!r) {
    sysenv_printf(env, "initial point: pviol=%e dviol=%e gviol=%e\n", w->pviol, w->dviol, w->gviol);
    sysenv_printf(env, "initial point: centrality: %e (=%e/%e)\n", w->centnum / (1e-16 + w->mu),
                  w->centnum, w->mu);
  }
  ipo_centralstart(w);
  ipo_cones_setscaling(w, p->x, p->s, w->eta, w->w, w->lambda);
  r = ipo_evalresiduals(w);
  double alpha = 0.0;
  if (!r) {
    sysenv_printf(env, "central point: pviol=%e dviol=%e\n", w->pviol, w->dviol);
    sysenv_printf(env, "central point: centrality: %e (=%e/%e)\n", w->centnum / w->mu, w->centnum, w->mu);
    me->k.axpy(p->n, -1.0, p->x, 1, G.dx, 1);
    me->k.axpy(p->m1, -1.0, p->y1, 1, G.dy1, 1);
    me->k.axpy(p->m2, -1.0, p->y2, 1, G.dy2, 1);
    me->k.axpy(p->n, -1.0, p->s, 1, G.ds, 1);
    me->k.zero(p->m3, G.dy3, 1);
    G.dtau -= p->tau;
    G.dkappa -= p->kappa;
    r = ipo_maxstep(w, &G, &alpha);
  }
  if (!r) {
    alpha *= 0.9;
    me->k.axpy(p->n, alpha, G.dx, 1, p->x, 1);
    me->k.axpy(p->m1, alpha, G.dy1, 1, p->y1, 1);
    me->k.axpy(p->m2, alpha, G.dy2, 1, p->y2, 1);
    me->k.axpy(p->n, alpha, G.ds, 1, p->s, 1);
    if (w->nu1 > 1.0) {
      p->tau = 1.0;
      p->kappa = me->k.dot(p->n, p->x, 1, p->s, 1) / (w->nu1 - 1.0);
    } else {
      p->tau = p->kappa = 1.0;
    }
    sysenv_printf(env, "alpha: %e tau: %e kappa: %e\n", alpha, p->tau, p->kappa);
    ipo_cones_setscaling(w, p->x, p->s, w->eta, w->w, w->lambda);
    r = ipo_evalresiduals(w);
    if (!r) {
      sysenv_printf(env, "pviol=%e dviol=%e\n", w->pviol, w->dviol);
      sysenv_printf(env, "centrality: %e (=%e/%e)\n", w->centnum / w->mu, w->centnum, w->mu);
      ipo_publish(w);
    }
  }
  ipo_dir_free(w, &G);
  return r;
}

void ipo_publish(ipoauxt *w)
{
  ipoprobt *p = w->prob;
  p->counters[2] = w->iter;
  double info[IPO_NUMINFO] = {w->pobj, w->dobj, w->mu, w->pviol, w->dviol, w->gviol, w->tkrate};
  for (int32_t i = 0; i < IPO_NUMINFO; ++i) p->info[i] = info[i];
}
