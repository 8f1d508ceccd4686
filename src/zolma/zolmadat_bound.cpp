// Bounds of constraints and variables: every exported put form, the change
// of one side, the readers, and the bounds as the optimizers see them.
//
// The list put is the primitive: it validates every entry (index, key,
// finite values, equal values of a fixed bound; large values draw warnings)
// before it stores any, so a failure leaves every bound as it was. Storing
// normalizes the key: a lower value <= -T or an upper value >= T (T =
// ZLM_DPAR_DATA_TOL_BOUND_INF) removes that side. The slice, constant and
// single forms call the primitive one index at a time, so their failures
// leave the earlier indexes changed. A missing side reads as -1e30 / +1e30.
#include <cmath>
#include <limits>

#include "zolma/messages/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadat_hooks.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmatask.h"

namespace {

// Stands for a side that is absent, both in storage and in what the readers hand out. The data
// layer never uses IEEE infinities for this; optimizerbounds turns missing sides into those.
constexpr double kInf = 1.0e30;

// The constraint and the variable bounds are twins; a side tells which.
struct side {
  // The pointer is borrowed, and the accessors below fetch the array from the task at each call,
  // so a side stays usable when the task replaces its bound arrays.
  bool var;
  zlmtaskt *task;

  int32_t count() const { return var ? task->numvar : task->numcon; }
  int32_t *bk() const { return var ? task->bkx : task->bkc; }
  double *bl() const { return var ? task->blx : task->blc; }
  double *bu() const { return var ? task->bux : task->buc; }
  const char *arg() const { return var ? "j" : "i"; }
  const char *kind() const { return var ? "variable" : "constraint"; }
  const char *name(int32_t k) const
  {
    return var ? zolmanam_getvarname(task, k) : zolmanam_getconname(task, k);
  }
};

// These two decide which of the stored values means anything. A free key satisfies neither, so
// both of its values are ignored when checked and when read.
bool haslower(int32_t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }
bool hasupper(int32_t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }
// Also false for NaN, since a comparison with NaN fails; the lower and upper tests in checkentry
// therefore reject NaN and infinities alike.
bool isfinitevalue(double v) { return std::fabs(v) <= std::numeric_limits<double>::max(); }

// Checks of one entry in order; warnings are reported and passed.
int32_t checkentry(const side &s, int32_t k, int32_t bk, double bl, double bu, double tinf,
                   double twrn)
{
  zlmtaskt *task = s.task;
  const char *f = __FILE__;
  const int l = __LINE__;
  // The index is tested before anything else because the warnings further down look up a name by
  // k.
  if (k < 0) return resreport_err_index_is_too_small(f, l, task, k, s.arg());
  if (k >= s.count()) return resreport_err_index_is_too_large(f, l, task, k, s.arg());
  // The cast turns a negative key into a huge one, for example -1 into 4294967295, so one
  // comparison rejects keys on both sides of the range.
  if (static_cast<uint32_t>(bk) > ZLM_BK_RA)
    return resreport_err_inv_bkc(f, l, task, bk, s.var ? "bkx" : "bkc");
  // Only the sides that the key has are tested: a lower-bound key with NaN as its upper value
  // passes, because storeentry never reads that value.
  if (haslower(bk) && !isfinitevalue(bl)) return resreport_err_lower_bound_is_a_nan(f, l, task);
  if (hasupper(bk) && !isfinitevalue(bu)) return resreport_err_upper_bound_is_a_nan(f, l, task);
  // A value beyond -tinf or tinf on its own side is not worth a warning, as storeentry removes
  // that side. A lower value that is large and positive does get one.
  const bool largelo = std::fabs(bl) >= twrn && bl >= -tinf;
  const bool largeup = std::fabs(bu) >= twrn && bu <= tinf;
  int32_t r = ZLM_RES_OK;
  // A fixed constraint gets one warning, for its single value, where a fixed variable goes through
  // the two one-sided tests below.
  if (!s.var && bk == ZLM_BK_FX) {
    if (largelo) r = resreport_wrn_large_con_fx(f, l, task, s.name(k), k, bl);
  } else {
    if (haslower(bk) && largelo)
      r = resreport_wrn_large_lo_bound(f, l, task, bl, s.kind(), s.name(k), k);
    if (r == ZLM_RES_OK && hasupper(bk) && largeup)
      r = resreport_wrn_large_up_bound(f, l, task, bu, s.kind(), s.name(k), k);
  }
  // A warning whose reporter returns 0 lets the entry pass. Any other return value stops the put
  // like an error, and as putlist is still validating at this point, nothing has been stored.
  if (r != ZLM_RES_OK) return r;
  // Only fixed bounds have their two values compared; a range whose lower value exceeds its upper
  // one is accepted here.
  if (bk == ZLM_BK_FX && !(bl == bu)) return resreport_err_fixed_bound_values(f, l, task, bl, bu);
  return ZLM_RES_OK;
}

// Stores one entry with its key normalized.
void storeentry(const side &s, int32_t k, int32_t bk, double bl, double bu, double tinf)
{
  // Starting from the missing values means that a one-sided or free key leaves a defined number in
  // the side it lacks, whatever the caller passed there.
  double lo = -kInf, up = kInf;
  switch (bk) {
  case ZLM_BK_LO:
    lo = bl;
    // The key alone records the removal, while the huge value stays in the array. Code that reads
    // the arrays directly has to go by the key, as readentry and optimizerbounds do.
    if (lo <= -tinf) bk = ZLM_BK_FR;
    break;
  case ZLM_BK_UP:
    up = bu;
    if (up >= tinf) bk = ZLM_BK_FR;
    break;
  case ZLM_BK_FX:
  case ZLM_BK_RA:
    lo = bl;
    // The upper value of a fixed bound is copied from the lower one, so both stored sides are
    // identical.
    up = bk == ZLM_BK_FX ? bl : bu;
    // With tinf = 1e16, the range (-1e20, 5) gets the upper-bound key and (-1e20, 1e20) the free
    // key. If only the upper side is too large, as in (2, 1e20), the lower-bound key remains.
    if (lo <= -tinf)
      bk = up >= tinf ? ZLM_BK_FR : ZLM_BK_UP;
    else if (up >= tinf)
      bk = ZLM_BK_LO;
    break;
  default: break;
  }
  s.bk()[k] = bk;
  s.bl()[k] = lo;
  s.bu()[k] = up;
}

// The bound as read: missing sides as -1e30 / +1e30.
void readentry(const side &s, int32_t k, int32_t *bk, double *bl, double *bu)
{
  // The key is returned as stored, and each output pointer may be null when the caller does not
  // want that part.
  const int32_t key = s.bk()[k];
  if (bk) *bk = key;
  if (bl) *bl = haslower(key) ? s.bl()[k] : -kInf;
  if (bu) *bu = hasupper(key) ? s.bu()[k] : kInf;
}

// Works in two passes, first checking all entries and then storing them. If an index occurs twice,
// the later entry wins, and the old bound seen for it is the one the earlier entry has just
// stored.
int32_t putlist(const side &s, int32_t num, const int32_t *sub, const int32_t *bk,
                const double *bl, const double *bu)
{
  zlmtaskt *task = s.task;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // Both tolerances are read once, after the task check, so that checking and storing use the same
  // limit for an infinite side.
  const double tinf = zolmatask_getdou(task, ZLM_DPAR_DATA_TOL_BOUND_INF);
  const double twrn = zolmatask_getdou(task, ZLM_DPAR_DATA_TOL_BOUND_WRN);
  if (num <= 0) {
    // An empty list for variables still invalidates the structure, exactly as a non-empty one does
    // at the end.
    if (s.var) zolmasol_invalidatestructure(task);
    return ZLM_RES_OK;
  }
  if (const int32_t r =
          zolmaframe_checkarrays(task, num, {{sub, "sub"}, {bk, "bk"}, {bl, "bl"}, {bu, "bu"}}))
    return r;
  for (int32_t t = 0; t < num; ++t)
    if (const int32_t r = checkentry(s, sub[t], bk[t], bl[t], bu[t], tinf, twrn)) return r;
  for (int32_t t = 0; t < num; ++t) {
    const int32_t k = sub[t];
    // A side the key lacks holds no value (a new constraint's never had
    // one): the old bound is read as the key defines it.
    int32_t oldbk = 0;
    // The old bound must be read before storeentry overwrites it, because zolmasol_adjustconbound
    // is called after the store and needs the previous key and values.
    double oldbl = 0.0, oldbu = 0.0;
    readentry(s, k, &oldbk, &oldbl, &oldbu);
    storeentry(s, k, bk[t], bl[t], bu[t], tinf);
    if (!s.var) zolmasol_adjustconbound(task, k, oldbk, oldbl, oldbu);
  }
  // Constraints are adjusted one by one inside the loop, whereas variables need a single call once
  // all entries are stored.
  if (s.var) zolmasol_invalidatestructure(task);
  return ZLM_RES_OK;
}

// Requires a checked task, since count() reads it. The order of first and last is not tested: for
// first = 5 and last = 3 the callers' loops run zero times.
int32_t checkslice(const side &s, int32_t first, int32_t last)
{
  if (first < 0) return resreport_err_first(__FILE__, __LINE__, s.task, first);
  if (last > s.count()) return resreport_err_last(__FILE__, __LINE__, s.task, last);
  return ZLM_RES_OK;
}

int32_t putslice(const side &s, int32_t first, int32_t last, const int32_t *bk, const double *bl,
                 const double *bu)
{
  if (const int32_t r = zolmadat_checktask(s.task)) return r;
  if (const int32_t r = checkslice(s, first, last)) return r;
  if (const int32_t r = zolmaframe_checkarrays(s.task, int64_t{last} - first,
                                               {{bk, "bk"}, {bl, "bl"}, {bu, "bu"}}))
    return r;
  // The arrays are indexed relative to the slice, so with first = 10 the bound of item 12 comes
  // from position 2. An empty slice never reaches putlist and so leaves the structure of the
  // variables alone.
  for (int32_t k = first; k < last; ++k) {
    const int32_t t = k - first;
    if (const int32_t r = putlist(s, 1, &k, bk + t, bl + t, bu + t)) return r;
  }
  return ZLM_RES_OK;
}

int32_t putsliceconst(const side &s, int32_t first, int32_t last, int32_t bk, double bl,
                      double bu)
{
  if (const int32_t r = zolmadat_checktask(s.task)) return r;
  if (const int32_t r = checkslice(s, first, last)) return r;
  // Key and values are the same for each index, so a bad key or value already fails at first,
  // before any bound has changed.
  for (int32_t k = first; k < last; ++k)
    if (const int32_t r = putlist(s, 1, &k, &bk, &bl, &bu)) return r;
  return ZLM_RES_OK;
}

int32_t putlistconst(const side &s, int32_t num, const int32_t *sub, int32_t bk, double bl,
                     double bu)
{
  // With num <= 0 the function returns 0 without looking at the task or at sub.
  if (num > 0) {
    if (const int32_t r = zolmadat_checktask(s.task)) return r;
    if (const int32_t r = zolmaframe_checkarrays(s.task, num, {{sub, "sub"}})) return r;
  }
  // Indexes are checked only as they are reached: for sub = {0, 1, -1} the bounds 0 and 1 are
  // already changed when -1 is rejected.
  for (int32_t t = 0; t < num; ++t)
    if (const int32_t r = putlist(s, 1, sub + t, &bk, &bl, &bu)) return r;
  return ZLM_RES_OK;
}

int32_t get(const side &s, int32_t k, int32_t *bk, double *bl, double *bu)
{
  if (const int32_t r = zolmadat_checktask(s.task)) return r;
  // The readers report a bad index through the argument reporters, not through the index reporters
  // that the put forms and change use.
  if (k < 0) return resreport_err_arg_is_too_small(__FILE__, __LINE__, s.task, k, s.arg());
  if (k >= s.count()) return resreport_err_arg_is_too_large(__FILE__, __LINE__, s.task, k, s.arg());
  readentry(s, k, bk, bl, bu);
  return ZLM_RES_OK;
}

int32_t getslice(const side &s, int32_t first, int32_t last, int32_t *bk, double *bl,
                 double *bu)
{
  if (const int32_t r = zolmadat_checktask(s.task)) return r;
  if (const int32_t r = checkslice(s, first, last)) return r;
  for (int32_t k = first; k < last; ++k) {
    const int32_t t = k - first;
    // An offset is added only to arrays that were passed, so a null one stays null and readentry
    // skips it.
    readentry(s, k, bk ? bk + t : nullptr, bl ? bl + t : nullptr, bu ? bu + t : nullptr);
  }
  return ZLM_RES_OK;
}

// The new key and values after one side of (k, l, u) changed.
int32_t change(const side &s, int32_t i, int32_t lower, int32_t finiteside, double value)
{
  zlmtaskt *task = s.task;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (i < 0) return resreport_err_index_is_too_small(__FILE__, __LINE__, task, i, s.arg());
  if (i >= s.count()) return resreport_err_index_is_too_large(__FILE__, __LINE__, task, i, s.arg());
  const double twrn = zolmatask_getdou(task, ZLM_DPAR_DATA_TOL_BOUND_WRN);
  const double tinf = zolmatask_getdou(task, ZLM_DPAR_DATA_TOL_BOUND_INF);
  int32_t k = 0;
  double l = 0, u = 0;
  readentry(s, i, &k, &l, &u);
  // A NaN value counts as removing the side. The sign matters too: a lower value of 1e30 is not
  // infinite here, only one at or below -tinf is.
  const bool infinite =
      finiteside == 0 || std::isnan(value) || (lower ? value <= -tinf : value >= tinf);
  if (lower) {
    if (infinite) {
      // Taking away the lower side leaves a free bound if there was no upper side. Otherwise the
      // upper one stays: fixed at 3 becomes an upper bound of 3.
      k = (k == ZLM_BK_LO || k == ZLM_BK_FR) ? ZLM_BK_FR : ZLM_BK_UP;
      l = -kInf;
    } else {
      if (std::fabs(value) >= twrn)
        if (const int32_t r = resreport_wrn_large_lo_bound(__FILE__, __LINE__, task, value,
                                                           s.kind(), s.name(i), i))
          return r;
      // A value equal to the present one returns before putlist, so neither the bound nor any
      // solution state is touched.
      if ((k == ZLM_BK_LO || k == ZLM_BK_FX) && l == value) return ZLM_RES_OK;
      if (!(k == ZLM_BK_RA && l == value)) l = value;
      if (k == ZLM_BK_LO || k == ZLM_BK_FR)
        k = ZLM_BK_LO;
      else
        k = l == u ? ZLM_BK_FX : ZLM_BK_RA;
    }
  } else {
    if (infinite) {
      // The mirror image of the lower case: fixed at 3 becomes a lower bound of 3, and an upper
      // bound alone becomes free.
      k = (k == ZLM_BK_UP || k == ZLM_BK_FR) ? ZLM_BK_FR : ZLM_BK_LO;
      u = kInf;
    } else {
      if (std::fabs(value) >= twrn)
        if (const int32_t r = resreport_wrn_large_up_bound(__FILE__, __LINE__, task, value,
                                                           s.kind(), s.name(i), i))
          return r;
      if ((k == ZLM_BK_UP || k == ZLM_BK_FX) && u == value) return ZLM_RES_OK;
      if (!(k == ZLM_BK_RA && u == value)) u = value;
      if (k == ZLM_BK_UP || k == ZLM_BK_FR)
        k = ZLM_BK_UP;
      else
        k = l == u ? ZLM_BK_FX : ZLM_BK_RA;
    }
  }
  // Going through putlist applies the same checks, key normalization and solution updates as any
  // other put.
  return putlist(s, 1, &i, &k, &l, &u);
}

// Neither helper reads the task, so the exported functions can build a side before
// zolmadat_checktask has examined the pointer.
side con(zlmtaskt *task) { return side{false, task}; }
side var(zlmtaskt *task) { return side{true, task}; }

}  // namespace

// ---- Exported forms ------------------------------------------------------------------

ZLMrescodee ZLM_putconboundlist(ZLMtask_t task, ZLMint32t num, const ZLMint32t *sub,
                                const ZLMint32t *bkc, const ZLMrealt *blc, const ZLMrealt *buc)
{
  return putlist(con(task), num, sub, bkc, blc, buc);
}
ZLMrescodee ZLM_putvarboundlist(ZLMtask_t task, ZLMint32t num, const ZLMint32t *sub,
                                const ZLMint32t *bkx, const ZLMrealt *blx, const ZLMrealt *bux)
{
  return putlist(var(task), num, sub, bkx, blx, bux);
}
ZLMrescodee ZLM_putconbound(ZLMtask_t task, ZLMint32t i, ZLMint32t bkc, ZLMrealt blc,
                            ZLMrealt buc)
{
  // The arguments themselves serve as a list of length one, so a rejected bound leaves the old one
  // in place.
  return putlist(con(task), 1, &i, &bkc, &blc, &buc);
}
ZLMrescodee ZLM_putvarbound(ZLMtask_t task, ZLMint32t j, ZLMint32t bkx, ZLMrealt blx,
                            ZLMrealt bux)
{
  return putlist(var(task), 1, &j, &bkx, &blx, &bux);
}
ZLMrescodee ZLM_putconboundslice(ZLMtask_t task, ZLMint32t first, ZLMint32t last,
                                 const ZLMint32t *bkc, const ZLMrealt *blc, const ZLMrealt *buc)
{
  return putslice(con(task), first, last, bkc, blc, buc);
}
ZLMrescodee ZLM_putvarboundslice(ZLMtask_t task, ZLMint32t first, ZLMint32t last,
                                 const ZLMint32t *bkx, const ZLMrealt *blx, const ZLMrealt *bux)
{
  return putslice(var(task), first, last, bkx, blx, bux);
}
ZLMrescodee ZLM_putconboundsliceconst(ZLMtask_t task, ZLMint32t first, ZLMint32t last,
                                      ZLMint32t bkc, ZLMrealt blc, ZLMrealt buc)
{
  return putsliceconst(con(task), first, last, bkc, blc, buc);
}
ZLMrescodee ZLM_putvarboundsliceconst(ZLMtask_t task, ZLMint32t first, ZLMint32t last,
                                      ZLMint32t bkx, ZLMrealt blx, ZLMrealt bux)
{
  return putsliceconst(var(task), first, last, bkx, blx, bux);
}
ZLMrescodee ZLM_putconboundlistconst(ZLMtask_t task, ZLMint32t num, const ZLMint32t *sub,
                                     ZLMint32t bkc, ZLMrealt blc, ZLMrealt buc)
{
  return putlistconst(con(task), num, sub, bkc, blc, buc);
}
ZLMrescodee ZLM_putvarboundlistconst(ZLMtask_t task, ZLMint32t num, const ZLMint32t *sub,
                                     ZLMint32t bkx, ZLMrealt blx, ZLMrealt bux)
{
  return putlistconst(var(task), num, sub, bkx, blx, bux);
}
ZLMrescodee ZLM_chgconbound(ZLMtask_t task, ZLMint32t i, ZLMint32t lower, ZLMint32t finite,
                            ZLMrealt value)
{
  return change(con(task), i, lower, finite, value);
}
ZLMrescodee ZLM_chgvarbound(ZLMtask_t task, ZLMint32t j, ZLMint32t lower, ZLMint32t finite,
                            ZLMrealt value)
{
  return change(var(task), j, lower, finite, value);
}
ZLMrescodee ZLM_getconbound(ZLMtask_t task, ZLMint32t i, ZLMint32t *bk, ZLMrealt *bl,
                            ZLMrealt *bu)
{
  return get(con(task), i, bk, bl, bu);
}
ZLMrescodee ZLM_getvarbound(ZLMtask_t task, ZLMint32t i, ZLMint32t *bk, ZLMrealt *bl,
                            ZLMrealt *bu)
{
  return get(var(task), i, bk, bl, bu);
}
ZLMrescodee ZLM_getconboundslice(ZLMtask_t task, ZLMint32t first, ZLMint32t last, ZLMint32t *bk,
                                 ZLMrealt *bl, ZLMrealt *bu)
{
  return getslice(con(task), first, last, bk, bl, bu);
}
ZLMrescodee ZLM_getvarboundslice(ZLMtask_t task, ZLMint32t first, ZLMint32t last, ZLMint32t *bk,
                                 ZLMrealt *bl, ZLMrealt *bu)
{
  return getslice(var(task), first, last, bk, bl, bu);
}

// ---- Internal forms ---------------------------------------------------------------------

namespace {

// Does no task check and reports nothing; a bad interval or an unknown stored key is caught by
// assertions only.
void optimizerbounds(zlmtaskt *task, const side &s, int32_t first, int32_t last, double *lo,
                     double *up)
{
  SYSENV_ASSERT(task->sys, first >= 0 && last <= s.count());
  constexpr double inf = std::numeric_limits<double>::infinity();
  for (int32_t k = first; k < last; ++k) {
    // These may be leftovers of a removed side, so each case below uses only the values its key
    // vouches for.
    const double l = s.bl()[k], u = s.bu()[k];
    double a = 0, b = 0;
    switch (s.bk()[k]) {
    case ZLM_BK_LO: a = l, b = inf; break;
    case ZLM_BK_UP: a = -inf, b = u; break;
    // Halving before adding keeps the sum of two huge values from overflowing. The two sides can
    // differ when they came through zolmadat_setvarbounds_raw: 2 and 4 give 3.
    case ZLM_BK_FX: a = b = 0.5 * u + 0.5 * l; break;
    case ZLM_BK_FR: a = -inf, b = inf; break;
    case ZLM_BK_RA: a = l, b = u; break;
    default: SYSENV_ASSERT(task->sys, false);
    }
    lo[k - first] = a;
    up[k - first] = b;
  }
}

}  // namespace

void zolmadat_getconboundslice(zlmtaskt *task, int32_t first, int32_t last, double *lo,
                               double *up)
{
  optimizerbounds(task, con(task), first, last, lo, up);
}

void zolmadat_getvarboundslice(zlmtaskt *task, int32_t first, int32_t last, double *lo,
                               double *up)
{
  optimizerbounds(task, var(task), first, last, lo, up);
}

// Skips the index, key and value checks as well as the normalization, so the caller must pass
// valid indexes and consistent keys. It resets the solution statuses where putlist would
// invalidate the structure.
int32_t zolmadat_setvarbounds_raw(zlmtaskt *task, int32_t num, const int32_t *sub,
                                  const int32_t *bk, const double *bl, const double *bu)
{
  for (int32_t t = 0; t < num; ++t) {
    task->bkx[sub[t]] = bk[t];
    task->blx[sub[t]] = bl[t];
    task->bux[sub[t]] = bu[t];
  }
  zolmasol_resetstatus(task);
  return ZLM_RES_OK;
}
