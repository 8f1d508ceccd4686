// Row duals of the reduced problem made to agree with the cone duals of the
// ACC members that stand for rows, for callers that report such a row's
// dual through its member (acc_rowmember_first of the settings, recorded
// by prslv_save_rowmembers when reduction began).
//
// The caller's member r stands for its row h's affine expression: the
// caller maps h back through r's cone dual alone, and every column of h
// sees the dual that r's equation gives h in place of y_h. Where h is still
// r's one row in the reduced problem (no reduction took h out and moved r
// into other rows), the reduced problem's answer meets r's dual equation
//
//   c_r - a_hr y_h - doty_r = slx_r - sux_r
//
// only to the optimizer's tolerance, and the undo of every column that
// comes back into h (a fixed column, a substituted one) takes its bound
// duals from y_h: the gap then reaches that column times its entry in h,
// which the reduced problem never saw (a gap of 4.3e-8 beside an entry
// 2974.7 of a column fixed at zero left its bound dual 1.3e-4 off). y_h is
// taken from r's equation instead: the columns still in h see the dual the
// caller reports for them as before, and those that come back are judged
// by it too.
#include <algorithm>
#include <cstdint>

#include "cpub/bufenv.h"
#include "cpub/spmat.h"
#include "prslv/afcoco.h"
#include "prslv/postsolv.h"

namespace {

// True when row h is column r's one row still in the reduced problem.
bool solerow(const prslv_postctx *ctx, int32_t r, int32_t h, double *entry)
{
  const spmatt *a = ctx->p->a;
  bool found = false;
  for (int64_t e = a->begin[r]; e < a->end[r]; ++e) {
    if (ctx->bkc[a->index[e]] == BK_FR || a->value[e] == 0.0) continue;
    if (a->index[e] != h) return false;
    found = true;
    *entry = a->value[e];
  }
  return found;
}

}  // namespace

int32_t prslv_postmemberrows(prslv_postctx *ctx)
{
  prslv *p = ctx->p;
  const afcocot *acc = p->acc;
  const int32_t first = p->rowmember_first;
  if (!p->rowmember_rows || !acc || !ctx->doty) return PRSLV_OK;
  const size_t n = static_cast<size_t>(p->numvar);
  void *raw = bufenv_alloc(__FILE__, __LINE__, p->bufenv1, n * sizeof(double) + n);
  if (!raw) return PRSLV_SPACE;
  // Per column: the sum of its cone duals over the active ACCs and whether
  // it is a member of one.
  double *dual = static_cast<double *>(raw);
  uint8_t *member = reinterpret_cast<uint8_t *>(dual + n);
  std::fill(dual, dual + n, 0.0);
  std::fill(member, member + n, uint8_t{0});
  for (int64_t k = 0; k < acc->count; ++k) {
    if (!afcoco_isactive(acc, k)) continue;
    const int64_t *members = acc->members + acc->offset[k];
    for (int64_t q = 0; q < acc->dim[k]; ++q) {
      dual[members[q]] += ctx->doty[ctx->dotystart[k] + q];
      member[members[q]] = 1;
    }
  }
  for (int32_t r = first; r < p->numvar; ++r) {
    const int32_t h = p->rowmember_rows[r - first];
    double entry = 0.0;
    if (h < 0 || !member[r] || ctx->bkx[r] == BK_FX || ctx->bkc[h] != BK_FX ||
        !solerow(ctx, r, h, &entry))
      continue;
    ctx->y[h] = (ctx->df * ctx->cx[r] - dual[r] - ctx->slx[r] + ctx->sux[r]) / entry;
    const double v = ctx->df * ctx->cc[h] + ctx->y[h];
    ctx->slc[h] = std::max(v, 0.0);
    ctx->suc[h] = std::max(-v, 0.0);
  }
  bufenv_free(__FILE__, __LINE__, p->bufenv1, &raw);
  return PRSLV_OK;
}
