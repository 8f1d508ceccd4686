// Undo of the bound perturbations (both drivers): the recorded bounds of the
// constraint or variable come back into the working copies. Values, keys and
// status keys stay as the solution has them.
#include "prslv/postsolv.h"

int32_t prslv_undoperturb(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                          const double *dbls)
{
  int32_t k = ints[0];
  if (type == PERTURBCON) {
    ctx->blc[k] = dbls[0];
    ctx->buc[k] = dbls[1];
  } else {
    ctx->blx[k] = dbls[0];
    ctx->bux[k] = dbls[1];
  }
  return PRSLV_OK;
}
