// Bounds that one constraint implies on one of its variables, from the
// activity bounds of the constraint (infinite counts and finite parts).
//
// With the row bounds bl <= a_i x <= bu and the largest activity Lup (nup
// infinite terms): for a > 0, x_j >= (bl - (Lup - a*bux_j))/a when j's own
// term is the only one left to move, which gives (bl - Lup)/a + bux_j when
// nup = 0, and (bl - Lup)/a when j has no upper bound and is the one
// infinite term (nup = 1). The upper side and a < 0 follow by symmetry.
#include <cmath>
#include <limits>

#include "prslv/prlog.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct activity {
  int32_t nlo, nup;  // infinite terms of the smallest and largest activity
  double llo, lup;   // their finite parts
};

void implied(const prslv_settings *settings, const prslv *p, const activity &act, int32_t i,
             int32_t j, double a, int32_t *bk, double *lo, double *up)
{
  *bk = BK_FR;
  *lo = -kInf;
  *up = kInf;
  if (a == 0.0) return;
  int32_t rk = p->bkc[i], vk = p->bkx[j];
  double bl = p->blc[i], bu = p->buc[i];
  bool haslo = false, hasup = false;
  if (a > 0.0) {
    if (prslv_haslower(rk)) {
      if (!prslv_hasupper(vk) && act.nup == 1) {
        *lo = (bl - act.lup) / a;
        haslo = true;
      } else if (prslv_hasupper(vk) && act.nup == 0) {
        *lo = (bl - act.lup) / a + p->bux[j];
        haslo = true;
      }
    }
    if (prslv_hasupper(rk)) {
      if (!prslv_haslower(vk) && act.nlo == 1) {
        *up = (bu - act.llo) / a;
        hasup = true;
      } else if (prslv_haslower(vk) && act.nlo == 0) {
        *up = (bu - act.llo) / a + p->blx[j];
        hasup = true;
      }
    }
  } else {
    if (prslv_haslower(rk)) {
      if (!prslv_haslower(vk) && act.nup == 1) {
        *up = (bl - act.lup) / a;
        hasup = true;
      } else if (prslv_haslower(vk) && act.nup == 0) {
        *up = (bl - act.lup) / a + p->blx[j];
        hasup = true;
      }
    }
    if (prslv_hasupper(rk)) {
      if (!prslv_hasupper(vk) && act.nlo == 1) {
        *lo = (bu - act.llo) / a;
        haslo = true;
      } else if (prslv_hasupper(vk) && act.nlo == 0) {
        *lo = (bu - act.llo) / a + p->bux[j];
        haslo = true;
      }
    }
  }
  if (haslo && hasup)
    *bk = *up - *lo <= settings->tolx ? BK_FX : BK_RA;
  else if (haslo)
    *bk = BK_LO;
  else if (hasup)
    *bk = BK_UP;
}

}  // namespace

void prslv_impliedbounds(const prslv_settings *settings, const prslv *p, const int32_t *minninf,
                         const int32_t *maxninf, const double *actmin, const double *actmax,
                         int32_t i, int32_t j, double a, int32_t *bk, double *lo, double *up)
{
  activity act = {minninf[i], maxninf[i], actmin[i], actmax[i]};
  implied(settings, p, act, i, j, a, bk, lo, up);
}

void prslv_impliedboundsw(const prslv_settings *settings, const prslv *p, const prslv_work *work,
                          int32_t i, int32_t j, double a, int32_t *bk, double *lo, double *up)
{
  prslv_impliedbounds(settings, p, work->minninf, work->maxninf, work->actmin, work->actmax, i, j,
                      a, bk, lo, up);
}

void prslv_tightestbounds(const prslv_settings *settings, const prslv *p, const int32_t *active,
                          const int32_t *minninf, const int32_t *maxninf, const double *actmin,
                          const double *actmax, int32_t j, int32_t n, const int32_t *rows,
                          const double *vals, int32_t *losrc, double *lo, int32_t *upsrc,
                          double *up)
{
  *losrc = *upsrc = p->numcon;
  *lo = *up = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    int32_t i = rows[k];
    if (p->bkc[i] == BK_FR || !active[i] || (minninf[i] > 1 && maxninf[i] > 1)) continue;
    int32_t bk = BK_FR;
    double l = 0.0, u = 0.0;
    prslv_impliedbounds(settings, p, minninf, maxninf, actmin, actmax, i, j, vals[k], &bk, &l, &u);
    if (prslv_haslower(bk) && (*losrc == p->numcon || l > *lo)) {
      *losrc = i;
      *lo = l;
    }
    if (prslv_hasupper(bk) && (*upsrc == p->numcon || u < *up)) {
      *upsrc = i;
      *up = u;
    }
  }
}
