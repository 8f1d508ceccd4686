// Merge and distribution of the duplicate-vector feasibility run.
#include "simplex/psimplexdupvec.h"

#include <cmath>

#include "cpub/sysenv.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// The group's representative: its last constraint, else its first member
// when that is a variable; -1 when there is none.
int32_t representative(int32_t numcon, const simplex_dupgroups *g, int32_t grp)
{
  int32_t rep = -1;
  for (int32_t k = g->begin[grp]; k < g->end[grp]; ++k) {
    const int32_t item = g->member[k];
    if (item < numcon || (k == g->begin[grp] && rep < 0)) rep = item;
  }
  return rep;
}

// Key and bounds of an item, from the constraint or the variable arrays.
struct itemref {
  int32_t bk;
  double bl, bu;
};

itemref item_of(int32_t numcon, int32_t item, const int32_t *bkc, const double *blc,
                const double *buc, const int32_t *bkx, const double *blx, const double *bux)
{
  if (item < numcon) return {bkc[item], blc[item], buc[item]};
  const int32_t j = item - numcon;
  return {bkx[j], blx[j], bux[j]};
}

bool has_lower(int32_t bk) { return bk <= 4 && simplex_haslower(bk); }
bool has_upper(int32_t bk) { return bk <= 4 && simplex_hasupper(bk); }

// The sums of the members' finite bounds and the counts of the members
// without a finite lower or upper bound; s = -1 takes a member out again.
struct boundsums {
  double lower = 0.0, upper = 0.0;
  int32_t nolower = 0, noupper = 0;
  void add(const itemref &r, int32_t s)
  {
    if (has_lower(r.bk))
      lower += s * r.bl;
    else
      nolower += s;
    if (has_upper(r.bk))
      upper += s * r.bu;
    else
      noupper += s;
  }
};

double start_value(const itemref &r)
{
  switch (r.bk) {
  case ZLM_BK_LO: return r.bl;
  case ZLM_BK_UP: return r.bu;
  case ZLM_BK_FX:
  case ZLM_BK_RA: return std::fabs(r.bl) < std::fabs(r.bu) ? r.bl : r.bu;
  default: return 0.0;
  }
}

}  // namespace

void psimplex_dupvecmerge(sysenvt *sys, int32_t numcon, const simplex_dupgroups *g, int32_t *bkc,
                          double *blc, double *buc, int32_t *bkx, double *blx, double *bux,
                          double *xx, double *repmark)
{
  for (int32_t grp = 0; grp < g->groups; ++grp) {
    SYSENV_ASSERT(sys, g->end[grp] > g->begin[grp]);
    const int32_t rep = representative(numcon, g, grp);
    SYSENV_ASSERT(sys, rep >= 0);
    boundsums sums;
    double value = 0.0;
    for (int32_t k = g->begin[grp]; k < g->end[grp]; ++k) {
      const int32_t item = g->member[k];
      const itemref r = item_of(numcon, item, bkc, blc, buc, bkx, blx, bux);
      sums.add(r, 1);
      if (item < numcon) continue;
      if (r.bk <= 4) value += start_value(r);
      if (item != rep) {
        const int32_t j = item - numcon;
        bkx[j] = ZLM_BK_FX;
        blx[j] = bux[j] = 0.0;
      }
    }
    const bool alllower = sums.nolower == 0, allupper = sums.noupper == 0;
    const int32_t key = alllower && allupper ? ZLM_BK_RA
                        : alllower           ? ZLM_BK_LO
                        : allupper           ? ZLM_BK_UP
                                             : ZLM_BK_FR;
    int32_t *bk = rep < numcon ? bkc + rep : bkx + (rep - numcon);
    double *bl = rep < numcon ? blc + rep : blx + (rep - numcon);
    double *bu = rep < numcon ? buc + rep : bux + (rep - numcon);
    *bk = key;
    *bl = alllower ? sums.lower : 0.0;
    *bu = allupper ? sums.upper : 0.0;
    if (rep >= numcon) {
      repmark[rep - numcon] = 1.0;
      xx[rep - numcon] = value;
    }
  }
}

void psimplex_dupvecdistribute(sysenvt *sys, int32_t numcon, const simplex_dupgroups *g,
                               double tolx, const int32_t *bkc, const double *blc,
                               const double *buc, const int32_t *bkx, const double *blx,
                               const double *bux, int32_t *skc, int32_t *skx, double *xc,
                               double *xx)
{
  for (int32_t grp = 0; grp < g->groups; ++grp) {
    // The bounds of the members not yet placed.
    boundsums rest;
    double rem = 0.0;
    for (int32_t k = g->begin[grp]; k < g->end[grp]; ++k) {
      const int32_t item = g->member[k];
      rest.add(item_of(numcon, item, bkc, blc, buc, bkx, blx, bux), 1);
      rem += item < numcon ? xc[item] : xx[item - numcon];
    }
    const int32_t rep = representative(numcon, g, grp);
    SYSENV_ASSERT(sys, rep >= 0);
    bool basic = (rep < numcon ? skc[rep] : skx[rep - numcon]) == ZLM_SK_BAS;
    for (int32_t k = g->begin[grp]; k < g->end[grp]; ++k) {
      const int32_t item = g->member[k];
      const itemref r = item_of(numcon, item, bkc, blc, buc, bkx, blx, bux);
      const bool fl = has_lower(r.bk), fu = has_upper(r.bk);
      const double lo = fl ? r.bl : -1e30, up = fu ? r.bu : 1e30;
      rest.add(r, -1);
      const double L = rest.lower, U = rest.upper;
      const int32_t nL = rest.nolower, nU = rest.noupper;
      const bool last = k == g->end[grp] - 1;
      int32_t sk;
      double v;
      if (last && basic) {
        sk = -1;
      } else if (fl && (nU > 0 || rem - lo - U <= tolx)) {
        sk = ZLM_SK_LOW;
      } else if (basic) {
        sk = -1;
      } else if (fu && (nL > 0 || rem - up - L >= -tolx)) {
        sk = ZLM_SK_UPR;
      } else {
        sk = -1;
      }
      if (sk == ZLM_SK_LOW) {
        v = lo;
      } else if (sk == ZLM_SK_UPR) {
        v = up;
      } else {
        // The rest, clipped into the member's own bounds.
        sk = basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
        v = rem;
        if (nU == 0 && !std::isnan(rem - U)) v = rem - U;
        if (r.bk == ZLM_BK_LO || r.bk == ZLM_BK_FX || r.bk == ZLM_BK_RA)
          if (!std::isnan(lo)) v = std::fmax(v, lo);
        if (r.bk == ZLM_BK_UP || r.bk == ZLM_BK_FX || r.bk == ZLM_BK_RA)
          if (!std::isnan(up)) v = std::fmin(v, up);
        basic = false;
      }
      if (item < numcon) {
        skc[item] = sk;
        xc[item] = v;
      } else {
        skx[item - numcon] = sk;
        xx[item - numcon] = v;
      }
      rem -= v;
    }
  }
}
