// Constraint checks of presolve. A forcing row is one whose only feasible
// activity is an extreme one: every variable must then sit at the bound that
// gives that extreme. An empty row or column is settled by its bounds and
// cost alone. A variable bound that one row already implies can be dropped
// ("Simple relax"), which frees the variable for later eliminations.
#include "prslv/checkcon.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/optdat.h"
#include "prslv/prlogred.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Largest coefficient (signed, from 0) of column j over its live rows.
double colmax(const prslv *p, int32_t j)
{
  const spmatt *a = p->a;
  double m = 0.0;
  for (int64_t q = a->begin[j]; q < a->end[j]; ++q)
    if (p->bkc[a->index[q]] != BK_FR && a->value[q] > m) m = a->value[q];
  return m;
}

// Whether x_j is pinned: the interval left by its bounds and the implied
// bounds, times its largest coefficient, is within tolx.
bool pinned(const prslv_settings *settings, const prslv *p, int32_t j, int32_t ik, double il,
            double iu)
{
  int32_t bk = p->bkx[j];
  double lo = -kInf, up = kInf;
  if (prslv_haslower(ik) && prslv_haslower(bk))
    lo = std::fmax(il, p->blx[j]);
  else if (prslv_haslower(ik))
    lo = il;
  else if (prslv_haslower(bk))
    lo = p->blx[j];
  if (prslv_hasupper(ik) && prslv_hasupper(bk))
    up = std::fmin(iu, p->bux[j]);
  else if (prslv_hasupper(ik))
    up = iu;
  else if (prslv_hasupper(bk))
    up = p->bux[j];
  return !(colmax(p, j) * (up - lo) > settings->tolx);
}

void unbounded_at_forced_side(const char *file, int line, const prslv *p, int32_t j, double a,
                              int32_t onlow, int32_t onupr)
{
  sysenvt *env = p->sysenv;
  sysenv_printf(env, "%s(%d)\n", file, line);
  sysenv_printf(env, "aij: %e onlow: %d onupr: %d\n", a, onlow, onupr);
  optdat_printbound(env, "xx", static_cast<uint32_t>(j), 0.0, static_cast<uint32_t>(p->bkx[j]),
                    p->blx[j], p->bux[j]);
  SYSENV_ASSERT(env, false);
}

}  // namespace

void prslv_forcing_check(const char *file, int line, const prslv_settings *settings, const prslv *p,
                         const prslv_work *work, const spmatt *acolt, int32_t i, int32_t *onlow,
                         int32_t *onupr)
{
  *onlow = *onupr = 0;
  if (work->conz[i] < 1) return;
  double tolx = settings->tolx;
  int32_t bk = p->bkc[i];
  *onlow =
      prslv_haslower(bk) && work->maxninf[i] == 0 && std::fabs(work->actmax[i] - p->blc[i]) <= tolx;
  *onupr =
      prslv_hasupper(bk) && work->minninf[i] == 0 && std::fabs(p->buc[i] - work->actmin[i]) <= tolx;
  for (int64_t q = acolt->begin[i]; q < acolt->end[i] && (*onlow || *onupr); ++q) {
    int32_t j = acolt->index[q];
    if (p->bkx[j] == BK_FX) continue;
    double a = acolt->value[q], il = 0.0, iu = 0.0;
    int32_t ik = BK_FR;
    prslv_impliedboundsw(settings, p, work, i, j, a, &ik, &il, &iu);
    // At the lower side a positive entry needs x_j at its upper bound and a
    // negative one at its lower bound; the upper side mirrors it.
    for (int32_t side = 0; side < 2; ++side) {
      int32_t *flag = side == 0 ? onlow : onupr;
      if (!*flag || a == 0.0) continue;
      bool toupper = (side == 0) == (a > 0.0);
      if (toupper) {
        if (!prslv_hasupper(p->bkx[j])) {
          if (side == 1) unbounded_at_forced_side(file, line, p, j, a, *onlow, *onupr);
          SYSENV_ASSERT(p->sysenv, false);
        }
        *flag = prslv_haslower(ik) && il >= p->bux[j] - tolx;
      } else {
        SYSENV_ASSERT(p->sysenv, prslv_haslower(p->bkx[j]));
        *flag = prslv_hasupper(ik) && iu <= p->blx[j] + tolx;
      }
    }
    if ((*onlow || *onupr) && !pinned(settings, p, j, ik, il, iu)) *onlow = *onupr = 0;
  }
}

void prslv_con_singleton_entry(const prslv *p, const spmatt *acolt, int32_t i, int32_t *j,
                               double *aij)
{
  SYSENV_ASSERT(p->sysenv, acolt != nullptr);
  SYSENV_ASSERT(p->sysenv, i >= 0 && i < p->numcon);
  for (int64_t q = acolt->begin[i]; q < acolt->end[i]; ++q) {
    if (p->bkx[acolt->index[q]] == BK_FX) continue;
    *j = acolt->index[q];
    *aij = acolt->value[q];
    return;
  }
  spmat_printvec("acolt", acolt, i);
  sysenv_fatal(p->sysenv, __FILE__, __LINE__, "Constraint singleton not found i=%d\n", i);
}

int32_t prslv_empty_cons(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work)
{
  static const char *const title = "Check empty constraints";
  systimert t;
  prslv_log_begin(settings, p, title, &t);
  int32_t r = PRSLV_OK;
  for (int32_t i = 0; i < p->numcon && r == PRSLV_OK && stats->status == 0; ++i)
    if (p->bkc[i] != BK_FR && work->conok[i] && work->conz[i] == 0)
      r = prslv_certemptycon(settings, p, sol, stats, work, i);
  prslv_log_end(settings, p, stats, title, r, &t);
  return r;
}

int32_t prslv_empty_var(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, int32_t j)
{
  sysenvt *env = p->sysenv;
  SYSENV_ASSERT(env, work->varnz[j] == 0);
  SYSENV_ASSERT(env, work->varok[j] != 0);
  SYSENV_ASSERT(env, work->varacc[j] == 0);
  int32_t bk = p->bkx[j];
  if (bk == BK_FX) return PRSLV_OK;
  if (bk == BK_RA && p->blx[j] > p->bux[j] + settings->tolx)
    return prslv_infeasvarbound(settings, p, stats, j, bk, p->blx[j], p->bux[j]);
  double c = p->cx[j], tinf = prslv_dualinfeas_tol(settings, p) + prslv_costerr(p, j);
  if ((c > tinf && !prslv_haslower(bk)) || (c < -tinf && !prslv_hasupper(bk)))
    return prslv_certvardualinfeas(settings, p, sol, stats, work, j, c > 0.0 ? -1.0 : 1.0, 0,
                                   nullptr, nullptr, nullptr);
  const spmatt *a = p->a;
  int32_t n = static_cast<int32_t>(a->end[j] - a->begin[j]);
  const int32_t *rows = a->index + a->begin[j];
  const double *vals = a->value + a->begin[j];
  // A wrong sign too small to prove anything leaves the column at the bound
  // it has.
  bool atupper = (c < -settings->tols && prslv_hasupper(bk)) || !prslv_haslower(bk);
  return prslv_fixcolbound(settings, p, sol, stats, work, PRSLV_DUMP_CURRENT, j, n, rows, vals,
                           !atupper, 0);
}

int32_t prslv_empty_vars(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work)
{
  static const char *const title = "Check empty variables";
  systimert t;
  prslv_log_begin(settings, p, title, &t);
  int32_t r = PRSLV_OK;
  for (int32_t j = 0; j < p->numvar && r == PRSLV_OK && stats->status == 0; ++j)
    if (p->bkx[j] != BK_FX && work->varok[j] && work->varnz[j] == 0)
      r = prslv_empty_var(settings, p, sol, stats, work, j);
  prslv_log_end(settings, p, stats, title, r, &t);
  return r;
}

namespace {

// Relaxes at most one bound of the ranged variable j that one of its rows
// implies. The activity bounds of all of j's rows follow the new key.
int32_t relax_variable(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                       prslv_work *work, int32_t j)
{
  const spmatt *a = p->a;
  double tolx = prslv_implied_tolx(settings, p, j);
  int32_t n = static_cast<int32_t>(a->end[j] - a->begin[j]);
  const int32_t *rows = a->index + a->begin[j];
  const double *vals = a->value + a->begin[j];
  for (int32_t k = 0; k < n; ++k) {
    int32_t bk = p->bkx[j], r = rows[k];
    if (bk == BK_FR) break;
    if (!work->conok[r] || p->bkc[r] == BK_FR || (bk != BK_RA && bk != BK_FX)) continue;
    int32_t ik = BK_FR;
    double il = 0.0, iu = 0.0;
    prslv_impliedboundsw(settings, p, work, r, j, vals[k], &ik, &il, &iu);
    bool lowimp = prslv_haslower(bk) ? il >= p->blx[j] - tolx : true;
    bool upimp = prslv_hasupper(bk) ? iu <= p->bux[j] + tolx : true;
    double L = std::fabs(p->blx[j]), U = std::fabs(p->bux[j]);
    if (lowimp && upimp) {
      if (L >= U)
        upimp = false;
      else
        lowimp = false;
    }
    int32_t rellow = lowimp && (U <= 100.0 || U <= 10.0 * L);
    int32_t relupr = upimp && (L <= 100.0 || L <= 10.0 * U);
    if (!rellow && !relupr) continue;
    int32_t refused = 0;
    int32_t code = prslv_relaxcolbound(settings, p, sol, stats, work, j, n, rows, vals, rellow,
                                       relupr, &refused);
    if (code) return code;
  }
  return PRSLV_OK;
}

}  // namespace

int32_t prslv_simple_relax(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work)
{
  static const char *const title = "Simple relax";
  systimert t, stage;
  prslv_log_begin(settings, p, title, &t);
  int32_t r = PRSLV_OK;
  if (prslv_stage_begin(p, settings, stats, PRSLV_STAGE_SIMPLE_RELAX, &stage)) {
    for (int32_t j = 0; j < p->numvar && r == PRSLV_OK && stats->status == 0; ++j)
      if (p->bkx[j] != BK_FX) r = relax_variable(settings, p, sol, stats, work, j);
  }
  prslv_stage_end(p, settings, stats, sol, PRSLV_STAGE_SIMPLE_RELAX, &stage);
  prslv_log_end(settings, p, stats, title, r, &t);
  return r;
}

namespace {

// A candidate bound of x_j from one side of row i: keeps the tighter one
// (ties to the later row).
void offer(int32_t *src, double *val, int32_t none, int32_t source, double candidate, bool lower)
{
  if (*src == none || (lower ? *val <= candidate : *val >= candidate)) {
    *src = source;
    *val = candidate;
  }
}

}  // namespace

double prslv_implied_tolx(const prslv_settings *settings, const prslv *p, int32_t j)
{
  const spmatt *a = p->a;
  double scale = std::fmax(1.0, std::fabs(p->cx[j]));
  for (int64_t q = a->begin[j]; q < a->end[j]; ++q)
    if (p->bkc[a->index[q]] != BK_FR) scale = std::fmax(scale, std::fabs(a->value[q]));
  return settings->tolx / scale;
}

void prslv_implied_col_bounds(const prslv_settings *settings, const prslv *p, const spmatt *acolt,
                              const int32_t *use, const int32_t *minninf, const int32_t *maxninf,
                              const double *actmin, const double *actmax, int32_t *lo_src,
                              int32_t *up_src, double *lo_val, double *up_val)
{
  int32_t m = p->numcon, none = 2 * (p->numcon + p->numvar);
  for (int32_t j = 0; j < p->numvar; ++j) lo_src[j] = up_src[j] = none;
  for (int32_t i = 0; i < m; ++i) {
    int32_t bk = p->bkc[i];
    if (!use[i] || bk == BK_FR) continue;
    for (int32_t side = 0; side < 2; ++side) {
      // side 0: the upper bound of the row against its smallest activity;
      // side 1: the lower bound against its largest activity.
      bool upper = side == 0;
      if (upper ? !prslv_hasupper(bk) : !prslv_haslower(bk)) continue;
      int32_t ninf = upper ? minninf[i] : maxninf[i];
      if (ninf > 1) continue;
      double R = upper ? p->buc[i] - actmin[i] : p->blc[i] - actmax[i];
      int32_t source = upper ? m + i : i;
      for (int64_t q = acolt->begin[i]; q < acolt->end[i]; ++q) {
        int32_t j = acolt->index[q], vk = p->bkx[j];
        double a = acolt->value[q];
        if (vk == BK_FX || a == 0.0) continue;
        // For the upper side a negative entry bounds x_j from below; for the
        // lower side a positive one does.
        bool givelower = upper ? a < 0.0 : a > 0.0;
        if (ninf == 0) {
          double own = givelower ? p->bux[j] : p->blx[j];
          if (givelower)
            offer(&lo_src[j], &lo_val[j], none, source, R / a + own, true);
          else
            offer(&up_src[j], &up_val[j], none, source, R / a + own, false);
          continue;
        }
        // The one infinite contribution: x_j lacks the bound its term uses.
        bool infinite = givelower ? !prslv_hasupper(vk) : !prslv_haslower(vk);
        if (!infinite) continue;
        if (givelower)
          offer(&lo_src[j], &lo_val[j], none, source, R / a, true);
        else
          offer(&up_src[j], &up_val[j], none, source, R / a, false);
        break;
      }
    }
  }
}

bool prslv_ratio_eq(const prslv *p, const prslv_settings *settings, double a, double b, double c,
                    double d)
{
  double t = settings->tols, r1 = a / b, r2 = c / d;
  double scale = 1.0;
  for (double v : {std::fabs(r1), std::fabs(r2)})
    if (v > scale) scale = v;
  return std::fabs(r1 - r2) <= scale * t * std::sqrt(t);
}
