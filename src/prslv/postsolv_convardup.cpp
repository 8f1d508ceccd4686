// Undo of a column merged into its constraint (both drivers alike). The
// reduced solution holds r = a x, the activity without j. j is put back at
// the place that violates the bounds least, in this order (a later place
// wins only when strictly better): j at its lower bound, j at its upper
// bound, the row at its lower bound, the row at its upper bound (j then
// takes (r - row bound) / (-b)). j's bound duals follow from its reduced
// cost cx_j - b y_i.
#include <algorithm>
#include <limits>

#include "cpub/sysenv.h"
#include "prslv/optdat.h"
#include "prslv/postsolv.h"
#include "zolma.h"

namespace {

enum : int32_t { COL_LOWER = 1, COL_UPPER, ROW_LOWER, ROW_UPPER };

struct placement {
  int32_t which = 0;
  double viol = std::numeric_limits<double>::infinity();
  void offer(int32_t w, double v)
  {
    if (which == 0 || v < viol) {
      which = w;
      viol = v;
    }
  }
};

// The status of j when the row sits on a bound: the row's reduced status,
// with LOW and UPR swapped when b > 0.
int32_t mirrored(int32_t s, double b)
{
  if (b > 0.0 && s == ZLM_SK_LOW) return ZLM_SK_UPR;
  if (b > 0.0 && s == ZLM_SK_UPR) return ZLM_SK_LOW;
  return s;
}

}  // namespace

int32_t prslv_undoduplicateconvar(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                  const double *dbls)
{
  int32_t i = ints[0], j = ints[2], nz = ints[4];
  int32_t finalkey = ctx->bkc[i];
  ctx->bkc[i] = ints[1];
  ctx->bkx[j] = ints[3];
  ctx->cc[i] = dbls[0];
  ctx->blc[i] = dbls[1];
  ctx->buc[i] = dbls[2];
  ctx->cx[j] = dbls[3];
  double b = dbls[4];
  ctx->blx[j] = dbls[5];
  ctx->bux[j] = dbls[6];
  if (finalkey == BK_FR) {
    ctx->y[i] -= ctx->df * ctx->cc[i];
    for (int32_t q = 0; q < nz; ++q) {
      int32_t m = ints[5 + q];
      double a = dbls[7 + q];
      ctx->cx[m] -= a * ctx->cc[i];
      ctx->xc[i] += a * ctx->xx[m];
    }
  }

  double pf = ctx->pf;
  uint32_t bkc = static_cast<uint32_t>(ctx->bkc[i]), bkx = static_cast<uint32_t>(ctx->bkx[j]);
  double rl = pf * ctx->blc[i], ru = pf * ctx->buc[i];
  double xl = pf * ctx->blx[j], xu = pf * ctx->bux[j];
  double r = ctx->xc[i];
  placement pl;
  if (prslv_haslower(ctx->bkx[j])) pl.offer(COL_LOWER, optdat_boundviolation(r + b * xl, bkc, rl, ru));
  if (prslv_hasupper(ctx->bkx[j])) pl.offer(COL_UPPER, optdat_boundviolation(r + b * xu, bkc, rl, ru));
  if (prslv_haslower(ctx->bkc[i]))
    pl.offer(ROW_LOWER, optdat_boundviolation((r - rl) / -b, bkx, xl, xu));
  if (prslv_hasupper(ctx->bkc[i]))
    pl.offer(ROW_UPPER, optdat_boundviolation((r - ru) / -b, bkx, xl, xu));
  SYSENV_ASSERT(ctx->p->sysenv, pl.which != 0);
  switch (pl.which) {
    case COL_LOWER:
    case COL_UPPER:
      ctx->skx[j] = pl.which == COL_LOWER ? ZLM_SK_LOW : ZLM_SK_UPR;
      ctx->xx[j] = pl.which == COL_LOWER ? xl : xu;
      ctx->xc[i] += b * ctx->xx[j];
      break;
    default: {
      double bound = pl.which == ROW_LOWER ? rl : ru;
      ctx->skx[j] = mirrored(ctx->skc[i], b);
      ctx->xx[j] = (r - bound) / -b;
      ctx->skc[i] = pl.which == ROW_LOWER ? ZLM_SK_LOW : ZLM_SK_UPR;
      ctx->xc[i] = bound;
    }
  }
  double d = ctx->df * ctx->cx[j] - b * ctx->y[i];
  ctx->slx[j] = prslv_haslower(ctx->bkx[j]) ? std::max(d, 0.0) : 0.0;
  ctx->sux[j] = prslv_hasupper(ctx->bkx[j]) ? std::max(-d, 0.0) : 0.0;
  return PRSLV_OK;
}
