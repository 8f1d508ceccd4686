// Undo of a doubleton chain (both drivers), links from the last to the
// first, so that a column eliminated by a later link already has its value
// when an earlier row needs it. For link t (row c, column d, pivot w, root
// coefficient v, B = v / w):
//   y_c = cx_d / w - B y_root          (d's reduced cost becomes zero),
//   x_d = (xc_c - sum_m a_m x_m) / w   (row c's activity solved for d),
// where xc_c is |w| times the value d carried (inequality) or the fixed
// activity G (equality; the root gets B G back). d becomes basic
// (superbasic in an interior solution).
#include <algorithm>
#include <cmath>

#include "cpub/sysenv.h"
#include "prslv/postsolv.h"
#include "zolma.h"

namespace {

struct chainrecord {
  int32_t n, root;
  const int32_t *c, *d, *bkc, *bkx, *k, *flag, *cols;
  const double *cc, *blc, *buc, *cx, *blx, *bux, *v, *coefs;
};

chainrecord read_record(const int32_t *ints, const double *dbls)
{
  chainrecord l;
  l.n = ints[0];
  l.root = ints[1];
  int32_t n = l.n;
  l.c = ints + 2;
  l.d = l.c + n;
  l.bkc = l.d + n;
  l.bkx = l.bkc + n;
  l.k = l.bkx + n;
  l.flag = l.k + n;
  l.cols = l.flag + n;
  l.cc = dbls;
  l.blc = l.cc + n;
  l.buc = l.blc + n;
  l.cx = l.buc + n;
  l.blx = l.cx + n;
  l.bux = l.blx + n;
  l.v = l.bux + n;
  l.coefs = l.v + n;
  return l;
}

void undo_link(prslv_postctx *ctx, const chainrecord &l, int32_t t, const int32_t *cols,
               const double *vals)
{
  sysenvt *env = ctx->p->sysenv;
  int32_t c = l.c[t], d = l.d[t], kt = l.k[t], root = l.root;
  ctx->bkc[c] = l.bkc[t];
  ctx->cc[c] = l.cc[t];
  ctx->blc[c] = l.blc[t];
  ctx->buc[c] = l.buc[t];
  ctx->bkx[d] = l.bkx[t];
  ctx->blx[d] = l.blx[t];
  ctx->bux[d] = l.bux[t];
  int32_t pos = -1;
  for (int32_t z = 0; z < kt && pos < 0; ++z)
    if (cols[z] == d) pos = z;
  SYSENV_ASSERT(env, pos >= 0);
  double w = vals[pos], b = l.v[t] / w;
  ctx->cx[d] = l.cx[t];
  ctx->y[c] = ctx->df * ctx->cx[d] / w - b * ctx->y[root];
  if (l.flag[t] == 0) {
    double aw = std::fabs(w);
    ctx->skc[c] = ctx->skx[d];
    ctx->xc[c] = aw * ctx->xx[d];
    ctx->slc[c] = ctx->slx[d] / aw;
    ctx->suc[c] = ctx->sux[d] / aw;
  } else {
    SYSENV_ASSERT(env, l.flag[t] == 1);
    double g = (ctx->blc[c] + ctx->buc[c]) / 2.0;
    ctx->xc[root] += ctx->pf * g * b;
    if (prslv_haslower(ctx->bkc[root])) ctx->blc[root] += g * b;
    if (prslv_hasupper(ctx->bkc[root])) ctx->buc[root] += g * b;
    ctx->skc[c] = ZLM_SK_FIX;
    ctx->xc[c] = ctx->pf * g;
    double z = ctx->df * ctx->cc[c] + ctx->y[c];
    ctx->slc[c] = std::max(z, 0.0);
    ctx->suc[c] = std::max(-z, 0.0);
  }
  ctx->skx[d] = ctx->mode == 1 ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
  ctx->slx[d] = ctx->sux[d] = 0.0;
  double s = 0.0;
  for (int32_t z = 0; z < kt; ++z) {
    if (z == pos) continue;
    ctx->cx[cols[z]] += ctx->cx[d] * vals[z] / w;
    s += vals[z] * ctx->xx[cols[z]];
  }
  ctx->xx[d] = (ctx->xc[c] - s) / w;
}

}  // namespace

int32_t prslv_undodoubletonchain(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                 const double *dbls)
{
  chainrecord l = read_record(ints, dbls);
  int32_t end = 0;
  for (int32_t t = 0; t < l.n; ++t) end += l.k[t];
  for (int32_t t = l.n - 1; t >= 0; --t) {
    end -= l.k[t];
    undo_link(ctx, l, t, l.cols + end, l.coefs + end);
  }
  return PRSLV_OK;
}
