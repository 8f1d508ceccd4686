// The `ipo` main loop: the homogeneous primal-dual interior-point method on
// the problem record. Per iteration: termination test, predictor (with a
// predictor test that may boost the regularization once), second-order
// corrector, combined direction, neighbourhood line search, extra centrality
// correctors weighted by a two-variable program, step caps on the
// complementarity and (while boosted) on the residuals, and the step with
// its acceptance test. Responses: see ipo.h.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpub/sysenv.h"
#include "homo/ipfac.h"
#include "intpntlco/ipo_internal.h"
#include "math/mathenv.h"

namespace {

constexpr int32_t kNoResp = -1;
constexpr double kAccept = 1.0000000105367124;

const mathenvt *ME(const ipoauxt *w) { return w->prob->menv; }

double nanmax(double a, double b) { return (std::isnan(a) || b > a) ? b : a; }
double nanmin(double a, double b) { return (std::isnan(a) || b < a) ? b : a; }

int32_t callback(ipoprobt *p, int32_t code)
{
  if (!p->callback) return 0;
  return p->callback(p->cbhandle, code, p->counters, p->info, p->proftime, p->profentries, p->profwork);
}

// Per cone 1 or 2 from the predictor: 2 when the primal side moves less.
void classifysides(ipoauxt *w, const ipodirt *P)
{
  ipoprobt *p = w->prob;
  const mathenvt *me = ME(w);
  int64_t k = 0;
  for (int32_t g = 0; g < p->G; ++g) {
    uint32_t t = p->type[g];
    int32_t o = p->offset[g], d = p->dim[g];
    IPO_ASSERT(p->env, t <= IPO_CONE_ROTQ);
    for (int32_t j = 0; j < p->count[g]; ++j, ++k) {
      int32_t i = o + j * d;
      if (t == IPO_CONE_FREE) {
        p->side[k] = 2;
      } else if (t == IPO_CONE_LINEAR) {
        p->side[k] = p->x[i] * std::fabs(P->ds[i]) >= p->s[i] * std::fabs(P->dx[i]) ? 2 : 1;
      } else {
        double dx = ipo_cone_det(me, t, d, p->x + i), ds = ipo_cone_det(me, t, d, p->s + i);
        double ddx = ipo_cone_det(me, t, d, P->dx + i), dds = ipo_cone_det(me, t, d, P->ds + i);
        p->side[k] = dx * std::fabs(dds) >= ds * std::fabs(ddx) ? 2 : 1;
      }
    }
  }
}

struct iterstate {
  ipodirt P;
  ipocorrt q;
  ipo_predflags fl;
  double alphaa, sigma, alpha, alphamax, X, Y, Z;
  int32_t b;
};

double nbhdwidth(const ipoauxt *w)
{
  return nanmin(std::sqrt(w->gamma0), nanmax(w->gamma0, w->minprod / (100.0 * w->mu)));
}

// Steps 9 to 11: combined direction, step to the boundary and line search.
int32_t combined(ipoauxt *w, iterstate &it)
{
  double d = it.fl.secondorder ? 1.0 : 0.0;
  int32_t r = ipo_direction(w, &it.P, it.sigma - 1.0, it.sigma, 1.0, d, &it.q);
  if (!r) r = ipo_maxstep(w, &it.P, &it.alphamax);
  if (r) return r;
  ipo_compcoef(w, &it.P, &it.X, &it.Y, &it.Z);
  it.alpha = ipo_nbhdsearch(w, nbhdwidth(w), &it.P, it.X, it.Y, it.Z, w->minstep, it.alphamax);
  return 0;
}

// Clears the second-order flag and redoes the combined direction.
int32_t firstorder(ipoauxt *w, iterstate &it)
{
  it.fl.secondorder = false;
  it.sigma = nanmax(it.sigma, 0.1);
  return combined(w, it);
}

// Out-of-range complementarity products of P recorded per group; the
// target vector t (with its τκ part) gets the excess. Returns the count.
int32_t correctortargets(ipoauxt *w, const iterstate &it, double lo, double hi, ipocorrt *t,
                         int32_t *gcount, int32_t *gstart, int32_t *items)
{
  ipoprobt *p = w->prob;
  const mathenvt *me = ME(w);
  const double *dx = it.P.dx, *ds = it.P.ds;
  auto excess = [&](double v) { return v < lo ? v - lo : v > hi ? v - hi : 0.0; };
  int32_t N = 0, nitems = 0;
  ipo_zero(p->cotton, p->n, t->q);
  for (int32_t g = 0; g < p->G; ++g) {
    uint32_t ty = p->type[g];
    int32_t o = p->offset[g], d = p->dim[g];
    gstart[g] = nitems;
    gcount[g] = 0;
    if (ty == IPO_CONE_LINEAR) {
      for (int32_t i = 0; i < p->count[g] * d; ++i) {
        double v = (p->x[o + i] + dx[o + i]) * (p->s[o + i] + ds[o + i]);
        double e = excess(v);
        t->q[o + i] = e;
        if (e != 0.0) {
          items[nitems++] = i;
          ++gcount[g];
          ++N;
        }
      }
    } else if (ty == IPO_CONE_QUAD || ty == IPO_CONE_ROTQ) {
      for (int32_t j = 0; j < p->count[g]; ++j) {
        int32_t c = o + j * d;
        double v = me->k.dot(d, p->x + c, 1, p->s + c, 1) +
                   0.5 * (me->k.dot(d, p->x + c, 1, ds + c, 1) + me->k.dot(d, dx + c, 1, p->s + c, 1) +
                          me->k.dot(d, dx + c, 1, ds + c, 1));
        double e = excess(v);
        t->q[c] = e;
        if (ty == IPO_CONE_ROTQ && d >= 2) t->q[c + 1] = e;
        if (e != 0.0) {
          items[nitems++] = j;
          ++gcount[g];
          N += ty == IPO_CONE_ROTQ ? 2 : 1;
        }
      }
    }
  }
  t->qtk = excess((p->tau + it.P.dtau) * (p->kappa + it.P.dkappa));
  return N;
}

// Extra centrality correctors (section 6). Their targets take the place of
// the second-order term it.q: the directions left to this iteration after
// the correctors are first-order ones, which do not read it.
int32_t extracorrectors(ipoauxt *w, iterstate &it)
{
  ipoprobt *p = w->prob;
  int32_t r = ipo_secopen(w, IPO_SEC_CORRECTORS);
  if (r) return r;
  ipodirt dc;
  ipocorrt &t = it.q;
  r = ipo_dir_alloc(w, &dc);
  int32_t *gcount = nullptr, *gstart = nullptr, *items = nullptr;
  if (!r) {
    gcount = static_cast<int32_t *>(sysenv_alloc(p->env, __FILE__, __LINE__, p->G + 1, sizeof(int32_t)));
    gstart = static_cast<int32_t *>(sysenv_alloc(p->env, __FILE__, __LINE__, p->G + 1, sizeof(int32_t)));
    items = static_cast<int32_t *>(sysenv_alloc(p->env, __FILE__, __LINE__, p->n + 1, sizeof(int32_t)));
    if (!gcount || !gstart || !items) r = IPO_RESP_SPACE;
  }
  double lo = 0.001 * it.sigma * w->mu, hi = it.sigma * w->mu / 0.001;
  for (int32_t pass = 0; !r && pass < p->counters[4]; ++pass) {
    if ((r = ipo_secopen(w, IPO_SEC_CORPASS))) break;
    bool more = false;
    int32_t N = correctortargets(w, it, lo, hi, &t, gcount, gstart, items);
    if (N > 0) {
      double c = (ipo_cones_identdot(w, t.q) + t.qtk) / w->nu1;
      ipo_cones_addident(w, -c, t.q);
      t.qtk -= c;
      r = ipo_direction(w, &dc, 0.0, 0.0, 0.0, 1.0, &t);
      p->counters[5] += 1;
      double zc = ME(w)->k.dot(p->n, dc.dx, 1, dc.ds, 1) + dc.dtau * dc.dkappa;
      if (!r && w->mu * w->nu1 > 8.0 * std::fabs(zc)) {
        double as, bs;
        ipo_mulcor_simplex(w, N, gcount, gstart, items, it.P.dx, it.P.ds, dc.dx, dc.ds, &as, &bs);
        if (as > it.alpha && bs > 1e-8 * as) {
          if (!(r = ipo_secopen(w, IPO_SEC_CORTRIAL))) {
            ipo_dircombine(w, 1.0, &it.P, bs / as, &dc);
            double amax2 = 0.0, X2, Y2, Z2;
            r = ipo_maxstep(w, &dc, &amax2);
            if (!r) {
              ipo_compcoef(w, &dc, &X2, &Y2, &Z2);
              double a2 = ipo_nbhdsearch(w, nbhdwidth(w), &dc, X2, Y2, Z2, w->minstep, amax2);
              if (a2 >= it.alpha) {
                ipo_dir_copy(w, &dc, &it.P);
                it.X = X2;
                it.Y = Y2;
                it.Z = Z2;
                it.alphamax = amax2;
                p->counters[6] += 1;
                more = a2 >= 1.05 * it.alpha;
                it.alpha = a2;
              }
            }
            ipo_secclose(w, IPO_SEC_CORTRIAL, 0);
          }
        }
      }
    }
    ipo_secclose(w, IPO_SEC_CORPASS, 0);
    if (!more) break;
  }
  sysenv_free(p->env, __FILE__, __LINE__, gcount);
  sysenv_free(p->env, __FILE__, __LINE__, gstart);
  sysenv_free(p->env, __FILE__, __LINE__, items);
  ipo_dir_free(w, &dc);
  ipo_secclose(w, IPO_SEC_CORRECTORS, 0);
  return r;
}

// The residual cap of a boosted iteration (step 15): min over the parts.
void residualcaps(const ipoauxt *w, const double *m, double *c0, double *c1)
{
  double beta = w->resred;
  double Hp = w->rp2sq, Hd = w->rd2, g = w->gviol, R = w->r2;
  double tp = m[4], td = m[0], tg = m[5], op = m[11], od = m[7], og = m[12];
  double u = m[6], v = m[13];
  if (tp <= 0 && td <= 0 && tg <= 0) {
    *c0 = 2.0 * (beta - 1.0) * tp * Hp / (Hp * op - beta * beta * tp * tp);
    *c1 = -tp / op;
  } else {
    *c0 = std::fmin(1.0, 2.0 * (beta - 1.0) * u * R / (R * v - beta * beta * u * u));
    *c1 = std::fmin(1.0, -u / v);
    const double parts[3][3] = {{tp, op, Hp}, {td, od, Hd}, {tg, og, g * g}};
    for (const auto &pt : parts) {
      double t = pt[0], o = pt[1], H = pt[2];
      if (t > 0)
        *c0 = std::fmin(*c0, std::fmin(1.0, 0.99999999 * H / (t + std::sqrt(t * t + o * H * 1.0001 * 0.9999))));
    }
  }
  *c0 = std::fmin(std::fmax(*c0, 0.0), 1.0);
  *c1 = std::fmin(std::fmax(*c1, 0.0), 1.0);
}

// The direction phase of one iteration (steps 6 to 16); returns a response
// or kNoResp when a step is to be taken.
int32_t directionphase(ipoauxt *w, iterstate &it)
{
  ipoprobt *p = w->prob;
  for (;;) {
    int32_t r = ipo_secopen(w, IPO_SEC_PREDICTOR);
    if (r) return r;
    r = ipo_predictor(w, &it.P);
    bool recomputed = false, threshold = false;
    while (!r) {
      r = ipo_maxstep(w, &it.P, &it.alphaa);
      if (r) break;
      ipo_compcoef(w, &it.P, &it.X, &it.Y, &it.Z);
      classifysides(w, &it.P);
      w->laststep = it.alphaa;
      w->tkrate = it.P.dtau / p->tau - it.P.dkappa / p->kappa;
      bool pass = ipo_predtest(w, it.X, it.Y, it.Z, it.alphaa, &it.fl);
      if (pass || recomputed) break;
      // A predictor rejected at level 0 is answered as a failed
      // factorization is there: a raised pivot threshold and refinement
      // first, then the level. A level added for an unstable factor (one
      // near the optimum) leaves a dual error of about δ·‖dx‖ that the
      // residual cap answers with more levels until the run stalls.
      if (w->boosts == 0 && !threshold && ipo_raisepivotthreshold(w)) {
        threshold = true;
        w->factormode = 4;
        r = ipo_predictor(w, &it.P);
        continue;
      }
      w->factormode = 4;
      w->boosts += 1;
      w->boosted = w->boosts > 0;
      r = ipo_predictor(w, &it.P);
      recomputed = true;
    }
    ipo_secclose(w, IPO_SEC_PREDICTOR, 0);
    if (r) return r;

    if ((r = ipo_secopen(w, IPO_SEC_COMBINED))) return r;
    if (it.fl.secondorder) {
      ipo_corr_fromdir(w, &it.P, &it.q);
      if (it.fl.shift) {
        w->factormode = 4;
        ipo_compshift(w, it.X, it.Y, it.Z, &it.q);
      }
    } else {
      w->factormode = 4;
    }
    it.sigma = nanmax(w->sigmamin, 0.1 * (1.0 - it.alphaa) * (1.0 - it.alphaa));
    if (!it.fl.secondorder) it.sigma = nanmax(it.sigma, 0.1);
    r = combined(w, it);
    if (!r && it.alpha < w->minstep) {
      if (it.fl.secondorder) r = firstorder(w, it);
      if (!r && it.alpha < w->minstep) {
        sysenv_printf(p->env, "%s(%lu): Step to stay in neighborhood too small, setting resp to STALL\n",
                      "src\\intpntlco\\ipo", 2735UL);
        r = IPO_RESP_STALL;
      }
      it.fl.corrpass = false;
    }
    ipo_secclose(w, IPO_SEC_COMBINED, 0);
    if (r) return r;

    if (it.fl.corrpass && p->counters[4] > 0 && (r = extracorrectors(w, it))) return r;

    bool doboost = false;
    if (it.X + it.Y > 0) {
      if (!it.fl.secondorder) {
        doboost = true;
      } else {
        if ((r = firstorder(w, it))) return r;
        if (it.X + it.Y > 0) doboost = true;
        else it.b = std::max(it.b, 1);
      }
    }
    if (!doboost) {
      double a0 = 1.0, a1 = 1.0;
      double xy = -(it.X + it.Y);
      if (it.Z > 0 && it.Z > std::fabs(it.X + it.Y)) {
        a0 = 0.9 * xy / it.Z;
        a1 = 0.5 * xy / it.Z;
      }
      double c0 = 1.0, c1 = 1.0;
      if (w->boosted && w->boosts >= 1) {
        double m[14];
        if ((r = ipo_resmodel(w, &it.P, m))) return r;
        if (m[6] > 0) {
          if (!it.fl.secondorder) {
            doboost = true;
          } else {
            if ((r = firstorder(w, it))) return r;
            if ((r = ipo_resmodel(w, &it.P, m))) return r;
            if (m[6] > 0) doboost = true;
            else it.b = std::max(it.b, 1);
          }
        }
        if (!doboost) {
          IPO_ASSERT(p->env, m[6] <= 0);
          residualcaps(w, m, &c0, &c1);
        }
      }
      if (!doboost) {
        double cap = std::fmin(std::fmin(a0, c0), std::fmax(a1, c1));
        if (it.alpha > cap) {
          it.alpha = cap;
          if (w->boosts <= 11) it.b = 2;
          if (cap < w->minstep) return IPO_RESP_STALL;
        }
        return kNoResp;
      }
    }
    if (w->boosted && w->boosts > 11) return IPO_RESP_STALL;
    w->factormode = 4;
    w->boosts += 1;
    w->boosted = true;
  }
}

// The scaling (w, lambda, eta) is not kept: it is a function of x and s
// alone, made again on the way back (two vectors of n less at the peak).
struct savedpoint {
  double *x, *s, *y1, *y2, *y3;
  double tau, kappa;
  double rp, rd, rg, mu, r;
};

// Copies the point into the saved copy (save) or back; on the way back
// the scaling is made again from x and s.
void copypoint(ipoauxt *w, savedpoint *sp, bool save)
{
  ipoprobt *p = w->prob;
  struct {
    double *live, *copy;
    int64_t n;
  } parts[] = {{p->x, sp->x, p->n},
               {p->s, sp->s, p->n},
               {p->y1, sp->y1, p->m1},
               {p->y2, sp->y2, p->m2},
               {p->y3, sp->y3, p->m3}};
  for (auto &pt : parts) {
    if (save)
      ipo_copy(p->cotton, pt.n, pt.live, pt.copy);
    else
      ipo_copy(p->cotton, pt.n, pt.copy, pt.live);
  }
  if (save) {
    sp->tau = p->tau;
    sp->kappa = p->kappa;
  } else {
    p->tau = sp->tau;
    p->kappa = sp->kappa;
    ipo_cones_setscaling(w, p->x, p->s, w->eta, w->w, w->lambda);
  }
}

int32_t savepoint(ipoauxt *w, savedpoint *sp)
{
  ipoprobt *p = w->prob;
  int32_t st = 0;
  for (double **v : {&sp->x, &sp->s}) *v = ipo_scratch_alloc(p, p->n, &st);
  sp->y1 = ipo_scratch_alloc(p, p->m1, &st);
  sp->y2 = ipo_scratch_alloc(p, p->m2, &st);
  sp->y3 = ipo_scratch_alloc(p, p->m3, &st);
  if (st) return st;
  copypoint(w, sp, true);
  sp->rp = w->rpnorm;
  sp->rd = w->rdnorm;
  sp->rg = std::fabs(w->rg);
  sp->mu = w->mu;
  sp->r = w->rnorm;
  return 0;
}

void restorepoint(ipoauxt *w, savedpoint *sp) { copypoint(w, sp, false); }

void freepoint(ipoauxt *w, savedpoint *sp)
{
  for (double **v : {&sp->x, &sp->s, &sp->y1, &sp->y2, &sp->y3}) ipo_scratch_free(w->prob, v);
}

// Takes the step α·P (sections 20 and 21) and applies the acceptance test;
// *rejected tells whether the point was put back.
int32_t takestep(ipoauxt *w, const iterstate &it, bool *rejected)
{
  ipoprobt *p = w->prob;
  const mathenvt *me = ME(w);
  *rejected = false;
  int32_t r = ipo_secopen(w, IPO_SEC_TAKESTEP);
  if (r) return r;
  if ((r = ipo_secopen(w, IPO_SEC_SAVERESTORE))) {
    ipo_secclose(w, IPO_SEC_TAKESTEP, 0);
    return r;
  }
  savedpoint sp{};
  r = savepoint(w, &sp);
  double alpha = it.alpha;
  if (!r && !(alpha > w->minstep)) {
    sysenv_printf(p->env,
                  "%s(%d): Step to get valid auxillary data too small, (%12.8e < %12.8e), setting resp to STALL\n",
                  "src\\intpntlco\\ipo", 3184, alpha, w->minstep);
    r = IPO_RESP_STALL;
  }
  int32_t lastfail = 0;
  bool moved = false;
  for (int32_t attempt = 0; !r && attempt < 5 && alpha > w->minstep; ++attempt) {
    int32_t f = ipo_secopen(w, IPO_SEC_CONESTEP);
    if (f) {
      r = f;
      break;
    }
    f = ipo_cones_takestep(w, alpha, it.P.dx, it.P.ds, p->x, p->s, w->eta, w->w, w->lambda);
    me->k.axpy(p->m1, alpha, it.P.dy1, 1, p->y1, 1);
    me->k.axpy(p->m2, alpha, it.P.dy2, 1, p->y2, 1);
    me->k.axpy(p->m3, alpha, it.P.dy3, 1, p->y3, 1);
    p->tau += alpha * it.P.dtau;
    p->kappa += alpha * it.P.dkappa;
    ipo_secclose(w, IPO_SEC_CONESTEP, 0);
    if (!f) f = ipo_evalresiduals(w);
    if (!f) {
      moved = true;
      break;
    }
    lastfail = f;
    restorepoint(w, &sp);
    ipo_evalresiduals(w);
    alpha *= 0.9995;
  }
  // Every attempt failed: the last failure is the response.
  if (!r && !moved) r = lastfail ? lastfail : IPO_RESP_STALL;
  if (!r) {
    int32_t e = (w->rpnorm > kAccept * sp.rp) + 2 * (w->rdnorm > kAccept * sp.rd) +
                4 * (std::fabs(w->rg) > kAccept * sp.rg);
    if (w->mu > kAccept * sp.mu || (e != 0 && w->rnorm > kAccept * sp.r)) {
      *rejected = true;
      restorepoint(w, &sp);
      r = ipo_evalresiduals(w);
    }
  }
  freepoint(w, &sp);
  ipo_secclose(w, IPO_SEC_SAVERESTORE, 0);
  ipo_secclose(w, IPO_SEC_TAKESTEP, 0);
  return r;
}

int32_t startpoint(ipoauxt *w)
{
  ipoprobt *p = w->prob;
  int32_t r = ipo_secopen(w, IPO_SEC_START);
  if (r) return r;
  if ((r = ipo_secopen(w, IPO_SEC_STARTPOINT))) return r;
  int32_t kind = p->param.ipar[IPO_IPAR_STARTKIND];
  IPO_ASSERT(p->env, 0 <= kind && kind < 6);
  if (p->m3 > 0) {
    sysenv_printf(p->env, "WARNING (to be fixed): hatm>0 use central path starting point\n");
    ipo_centralstart(w);
  } else if (kind == 0 || kind == 5) {
    r = ipo_defaultstart(w);
  } else if (kind == 1) {
    ipo_centralstart(w);
  } else {
    r = ipo_callerstart(w);
  }
  if (!r) ipo_cones_setscaling(w, p->x, p->s, w->eta, w->w, w->lambda);
  ipo_secclose(w, IPO_SEC_STARTPOINT, 0);
  if (!r) r = ipo_evalresiduals(w);
  ipo_secclose(w, IPO_SEC_START, 0);
  return r;
}

// A point of the run kept aside with its activity sides, put back with
// the scaling made again from x and s and with its measures.
struct heldpoint {
  std::vector<double> x, s, y1, y2, y3;
  std::vector<int32_t> side;
  double tau = 0.0, kappa = 0.0;

  void take(const ipoprobt *p)
  {
    x.assign(p->x, p->x + p->n);
    s.assign(p->s, p->s + p->n);
    y1.assign(p->y1, p->y1 + p->m1);
    y2.assign(p->y2, p->y2 + p->m2);
    y3.assign(p->y3, p->y3 + p->m3);
    side.assign(p->side, p->side + p->sidelen);
    tau = p->tau;
    kappa = p->kappa;
  }
  int32_t put(ipoauxt *w) const
  {
    ipoprobt *p = w->prob;
    std::copy(x.begin(), x.end(), p->x);
    std::copy(s.begin(), s.end(), p->s);
    std::copy(y1.begin(), y1.end(), p->y1);
    std::copy(y2.begin(), y2.end(), p->y2);
    std::copy(y3.begin(), y3.end(), p->y3);
    std::copy(side.begin(), side.end(), p->side);
    p->tau = tau;
    p->kappa = kappa;
    ipo_cones_setscaling(w, p->x, p->s, w->eta, w->w, w->lambda);
    const int32_t r = ipo_evalresiduals(w);
    if (!r) ipo_publish(w);
    return r;
  }
};

// The best optimal point the caller's judge turned down: the answer when
// the iterations that go on from it end without one that the judge takes.
struct heldoptimum {
  bool held = false, taken = false;
  double measure = 0.0;
  int32_t since = 0;  // iterations since the measure last halved
  heldpoint pt;
};

// An optimal point goes on to the caller's judge. One that it turns down
// (its scaled residuals meet the tolerances, those of the caller's own
// data do not) leaves the status open and the iterations go on while the
// judge's measure keeps halving at least every kJudgeRounds of them; the
// best point turned down is held. True: the run ends here (the point is
// taken, or the measure stopped improving).
constexpr int32_t kJudgeRounds = 5;

// The caller's judge of the current point.
double judgement(const ipoauxt *w)
{
  const ipoprobt *p = w->prob;
  return p->judge(p->judgehandle, p->tau, w->pobj, w->dobj, w->rp1, w->rp2, w->rd);
}

bool judgeoptimum(ipoauxt *w, heldoptimum &best)
{
  ipoprobt *p = w->prob;
  const double q = judgement(w);
  if (!(q > 1.0)) {
    best.taken = true;
    return true;
  }
  if (!best.held || q <= 0.5 * best.measure) {
    best.held = true;
    best.measure = q;
    best.since = 0;
    best.pt.take(p);
  } else if (++best.since >= kJudgeRounds) {
    return true;
  }
  p->solsta = IPO_SOLSTA_NONE;
  return false;
}

// Puts the held optimum back as the run's answer, with its measures.
int32_t restoreoptimum(ipoauxt *w, const heldoptimum &best)
{
  const int32_t r = best.pt.put(w);
  w->prob->solsta = IPO_SOLSTA_OPTIMAL;
  return r;
}

// Whether the caller's judge, if any, takes an optimum within the bound it
// set for one that only a looser test took (judgenear, at least 1).
bool judgedwithin(const ipoprobt *p, double q) { return !(q > std::fmax(p->judgenear, 1.0)); }

// Whether the optimum the last test found stands: a point of any other
// status does, and so does an optimum without a judge or one the judge
// takes within judgenear. Otherwise the status is cleared. The test at the
// near factor answers for the caller's data no less than the test at
// factor 1: a stalled point of an LP with entries from 3e-11 to 40, taken
// at the near factor with its scaled dual residual at 4.5 times the
// tolerance, missed a reduced cost on the problem before scaling by 3e-5
// of the costs' size, 8000 times what the judge allows at factor 1.
bool optimumstands(ipoauxt *w)
{
  ipoprobt *p = w->prob;
  if (p->solsta != IPO_SOLSTA_OPTIMAL || !p->judge) return true;
  if (judgedwithin(p, judgement(w))) return true;
  p->solsta = IPO_SOLSTA_NONE;
  return false;
}

// The iterate whose measure at factor 1 was the smallest of the run, held
// once it is within the near factor: one for a certificate (ray or Farkas
// vector), one for an optimum. A run that ends without a status has often
// gone past its best point: the iterates of an LP infeasible by a margin
// of 1e-4 met the Farkas test at 23 times its bound at iteration 37 and
// stalled at 3.5e4 times it three iterations later, beyond the near factor
// of 1e4; those of an LP whose rows agree only to a relative 1e-9 met the
// optimality test at 103 times its tolerances at iteration 19 and stalled
// four iterations later, with τ = 4.9e-8 above κ = 9.2e-9, beyond the near
// factor.
struct heldbest {
  bool held = false;
  double measure = 0.0;
  heldpoint pt;

  void consider(const ipoauxt *w, double m)
  {
    if (!(m <= w->prob->param.dpar[IPO_DPAR_NEARFACTOR]) || (held && !(m < measure))) return;
    held = true;
    measure = m;
    pt.take(w->prob);
  }
};

// A ray that the caller's judge withheld (ipo_checkterm): the iterations
// go on, which sharpen it by the step's factor each, while its measure
// keeps halving at least every kJudgeRounds of them. True: it stopped
// doing so; the run ends with a certificate when the test at the near
// factor takes the point, else as a stall.
struct withheldray {
  double measure = 0.0;
  int32_t since = 0;
};

bool raystalled(const ipoauxt *w, withheldray &held)
{
  if (w->withheld <= 0.0) return false;
  if (held.measure <= 0.0 || w->withheld <= 0.5 * held.measure) {
    held.measure = w->withheld;
    held.since = 0;
    return false;
  }
  return ++held.since >= kJudgeRounds;
}

int32_t iteratejudged(ipoauxt *w, iterstate &it, heldoptimum &best, withheldray &cert,
                      heldbest &held, heldbest &nearopt)
{
  ipoprobt *p = w->prob;
  const ipoparamt &par = p->param;
  for (;;) {
    ipo_publish(w);
    int32_t cb = callback(p, IPO_CB_ITERATION);
    if (cb == 0) {
      bool relax = par.ipar[IPO_IPAR_RELAXTERM] != 0 && w->laststep >= par.dpar[IPO_DPAR_RELAXSTEP];
      // The relaxed level is the optimal verdict's alone, which the basis
      // identification cleans up after; a certificate is handed on as it
      // stands. Taken there too, the dual form's Farkas vector of a 1.4e7
      // ray met its test at 6.5 times the tolerance, and the ray mapped
      // back missed the task's rows by 1e-3 beside 1.5e-4 allowed.
      ipo_checkterm(w, relax ? par.dpar[IPO_DPAR_RELAXFACTOR] : 1.0, 1.0);
      if (p->solsta == IPO_SOLSTA_NONE) {
        held.consider(w, w->certmeasure);
        nearopt.consider(w, w->optmeasure);
      }
      if (p->solsta == IPO_SOLSTA_OPTIMAL && p->judge) judgeoptimum(w, best);
      if (raystalled(w, cert)) {
        // The test at the near factor, judged too, is the last word on it.
        ipo_checkterm(w, par.dpar[IPO_DPAR_NEARFACTOR], par.dpar[IPO_DPAR_NEARFACTOR]);
        if (p->solsta == IPO_SOLSTA_PRIMAL_INFEAS || p->solsta == IPO_SOLSTA_DUAL_INFEAS)
          return IPO_RESP_OK;
        p->solsta = IPO_SOLSTA_NONE;
        return IPO_RESP_STALL;
      }
    }
    if (p->solsta != IPO_SOLSTA_NONE && cb == 0) return IPO_RESP_OK;
    // Any other non-zero answer (a tick limit of the caller, say) ends the
    // run in order as a stop.
    if (cb != 0) return cb == 1 ? IPO_RESP_CALLBACK_STOP : IPO_RESP_STOP;
    if (w->iter >= par.ipar[IPO_IPAR_MAXITER]) return IPO_RESP_MAXITER;
    int32_t r = ipo_secopen(w, IPO_SEC_ITER);
    if (r) return r;
    it.b = 0;
    r = directionphase(w, it);
    ipo_secclose(w, IPO_SEC_ITER, 0);
    if (r != kNoResp) return r;
    bool rejected;
    if ((r = takestep(w, it, &rejected))) return r;
    if (rejected && w->factormode == 0) {
      // The solves ran without refinement: an inaccurate solve, not a
      // singular system, is the likely cause. The next direction is refined
      // before any regularization is added (raising it by two levels here
      // leaves a dual error of about δ·‖dx‖ that the later boosts of the
      // residual cap only enlarge); a cap's request still applies.
      w->factormode = 4;
      if (it.b != 0) {
        w->boosts += it.b;
        w->boosted = w->boosts > 0;
      }
    } else if (rejected && w->boosts == 0 && it.b == 0 && ipfac_getcount(p->ipfac, 18) > 0 &&
               ipo_raisepivotthreshold(w)) {
      // Undone although refined, at level 0, on a factor whose Cholesky
      // lifted pivots: such pivots are small enough that refinement with
      // the factor diverges (its corrections grow past the solution), which
      // the rounding of the dense kernels decides near the optimum. The
      // raised pivot threshold lifts them further and the refined solve
      // converges again; two levels of regularization here (δ² = 1e-7) left
      // greenbea a dual residual of the regularization's size, and the run
      // stalled under some kernel sets. A factor without lifted pivots gives
      // the threshold nothing to mend: its step goes to the levels below
      // (netlib's dual forms 11 iterations fewer, the primal ones 2 more).
    } else if (rejected) {
      if (w->boosts >= 12) return IPO_RESP_STALL;
      it.b = std::max(it.b, 2);
      w->boosts += it.b;
      w->factormode = 4;
      w->boosted = w->boosts > 0;
    } else if (it.b != 0) {
      w->boosts += it.b;
      w->factormode = 4;
      w->boosted = w->boosts > 0;
    }
    w->iter += 1;
  }
}

// A run that stalled without a status (r) while a certificate or an
// optimum was held: the point it ended on is tested at the near factor
// first, as the run's last test does; when that decides nothing, the held
// certificate is, with the caller's judges, and then the held optimum,
// which the caller's judge of optima must take within the bound the caller
// set for it. A status there is the answer; otherwise the run ends on its
// last point as before.
int32_t answerheld(ipoauxt *w, const heldbest &held, const heldbest &nearopt, int32_t r)
{
  ipoprobt *p = w->prob;
  const double near = p->param.dpar[IPO_DPAR_NEARFACTOR];
  if (w->measured) {
    ipo_checkterm(w, near, near);
    if (p->solsta != IPO_SOLSTA_NONE && optimumstands(w)) return r;
  }
  heldpoint last;
  last.take(p);
  if (held.held && !held.pt.put(w)) {
    ipo_checkterm(w, near, near);
    if (p->solsta == IPO_SOLSTA_PRIMAL_INFEAS || p->solsta == IPO_SOLSTA_DUAL_INFEAS)
      return IPO_RESP_OK;
  }
  // The caller learns whether the point that stalled leaned towards a
  // certificate of primal infeasibility (b'y > 0), which it may go on to
  // from its own start. One that leaned towards a ray (τ below κ, c'x < 0)
  // is left as it stands, for the caller to project onto a ray: the held
  // optimum of an LP infeasible by a hair missed its rows by 6e-7 where
  // the stalled point gave a certificate.
  const bool leans = w->by > 0.0, towardsray = p->tau < p->kappa && w->cx < 0.0;
  if (p->holdoptimum && !towardsray && nearopt.held && !nearopt.pt.put(w)) {
    ipo_checkterm(w, near, near);
    if (p->solsta == IPO_SOLSTA_OPTIMAL && optimumstands(w)) {
      p->heldleans = leans ? 1 : 0;
      return IPO_RESP_OK;
    }
  }
  p->solsta = IPO_SOLSTA_NONE;
  last.put(w);
  return r;
}

int32_t iterate(ipoauxt *w, iterstate &it)
{
  heldoptimum best;
  withheldray cert;
  heldbest held, nearopt;
  int32_t r = iteratejudged(w, it, best, cert, held, nearopt);
  // Iterations that went on from a withheld ray and then stalled
  // end with a certificate, not a stall, when the test at the near factor
  // (judged too) takes the point they reached.
  if ((r == IPO_RESP_STALL || r == IPO_RESP_NUMERICAL_FAILURE) && cert.measure > 0.0 &&
      w->measured) {
    ipo_checkterm(w, w->prob->param.dpar[IPO_DPAR_NEARFACTOR],
                  w->prob->param.dpar[IPO_DPAR_NEARFACTOR]);
    if (w->prob->solsta == IPO_SOLSTA_PRIMAL_INFEAS || w->prob->solsta == IPO_SOLSTA_DUAL_INFEAS)
      r = IPO_RESP_OK;
    else
      w->prob->solsta = IPO_SOLSTA_NONE;
  }
  // Whatever ended the iterations after a turned-down optimum (a stall, a
  // limit, a certificate, the judge's measure no longer improving), the
  // run answers with that optimum, as it would have without the judge,
  // when the judge takes it within judgenear. Beyond that no optimum of
  // the run is the answer: the point the run ended on is an optimum only
  // when the judge takes it so, and the run stalled otherwise (the held
  // optimum of an infeasible LP with entries from 1e-6 to 2e4 met the
  // relaxed test with the judge's measure at 87).
  if (best.held && !best.taken) {
    if (judgedwithin(w->prob, best.measure)) return restoreoptimum(w, best);
    if (w->prob->solsta == IPO_SOLSTA_OPTIMAL && !optimumstands(w)) r = IPO_RESP_STALL;
  }
  if ((held.held || nearopt.held) && w->prob->solsta == IPO_SOLSTA_NONE &&
      (r == IPO_RESP_STALL || r == IPO_RESP_NUMERICAL_FAILURE))
    r = answerheld(w, held, nearopt, r);
  return r;
}

// A problem without columns whose rows read 0 = 0 has the optimum y = 0
// (there is no dual equation to meet), given without iterating: the normal
// equations of no columns are an empty matrix, and their solves gave a
// direction of NaN and a NaN y. A nonzero b₁ is left to the iterations,
// which prove the infeasibility along b₁ as for any problem.
bool solvedwithoutcolumns(ipoprobt *p)
{
  if (p->n != 0 || p->m2 != 0 || p->m3 != 0) return false;
  if (p->menv->k.amax(p->m1, p->b1, 1) != 0.0) return false;
  p->menv->k.zero(p->m1, p->y1, 1);
  p->tau = 1.0;
  p->kappa = 0.0;
  p->solsta = IPO_SOLSTA_OPTIMAL;
  const double info[IPO_NUMINFO] = {p->cfix, p->cfix, 0.0, 0.0, 0.0, 0.0, 0.0};
  std::copy(info, info + IPO_NUMINFO, p->info);
  return true;
}

}  // namespace

int32_t ipo_optimize(ipoprobt *p)
{
  p->param.ipar[IPO_IPAR_LOGLEVEL] = 0;
  ipo_param_check(p);
  ipo_checkproblem(p);
  std::memset(p->proftime, 0, sizeof(p->proftime));
  std::memset(p->profentries, 0, sizeof(p->profentries));
  std::memset(p->profwork, 0, sizeof(p->profwork));
  p->counters[0] = p->m1 + p->m2;
  p->counters[1] = p->n;
  p->heldleans = 0;
  for (int64_t k = 0; k < p->sidelen; ++k) p->side[k] = 0;
  if (solvedwithoutcolumns(p)) return 0;
  ipoauxt *w = nullptr;
  int32_t r = ipo_aux_create(p, &w);
  if (r) {
    ipo_aux_free(&w);
    return r;
  }
  if ((r = ipo_secopen(w, IPO_SEC_RUN))) {
    ipo_aux_free(&w);
    return r;
  }
  ipfac_putdouparam(p->ipfac, IPFAC_DPAR_RELTOL, 1e-14);
  callback(p, IPO_CB_BEGIN);
  iterstate it{};
  r = ipo_dir_alloc(w, &it.P);
  if (!r) r = ipo_corr_alloc(w, &it.q);
  if (!r) r = startpoint(w);
  if (!r) r = iterate(w, it);
  ipo_corr_free(w, &it.q);
  ipo_dir_free(w, &it.P);
  // The last test needs measures of a point; a run that failed before its
  // first evaluation reports no status.
  if (p->solsta == IPO_SOLSTA_NONE && w->measured) {
    ipo_checkterm(w, p->param.dpar[IPO_DPAR_NEARFACTOR], p->param.dpar[IPO_DPAR_NEARFACTOR]);
    optimumstands(w);
  }
  callback(p, IPO_CB_END);
  ipo_secclose(w, IPO_SEC_RUN, 0);
  ipo_aux_free(&w);
  return r;
}
