// Postsolve set-up and release: the working copies of the reduced problem's
// keys, bounds and costs (from the presolve object's first buffer
// environment), the primal and dual factors by solution status, and the pop
// cursor at the top of the reduction stack.
#include <algorithm>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "prslv/postsolv.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

template <class T>
T *take(bufenv *buffers, int32_t n)
{
  // The count is widened to size_t before multiplying, so 300,000,000 doubles ask for
  // 2,400,000,000 bytes instead of overflowing 32 bits. A null result is passed on for the caller
  // to test.
  return static_cast<T *>(
      bufenv_alloc("be", __LINE__, buffers, static_cast<size_t>(n) * sizeof(T)));
}

// Skips a null block and nulls the pointer after release, so a partly filled context can be
// released and a second release does nothing.
template <class T>
void give(bufenv *buffers, T **block)
{
  if (!*block) return;
  // A T ** does not convert to void **, hence the untyped copy whose address is passed.
  void *raw = *block;
  bufenv_free("be", __LINE__, buffers, &raw);
  *block = nullptr;
}

}  // namespace

int32_t prslv_postsetup(prslv_postctx *ctx, int32_t solsta)
{
  prslv *p = ctx->p;
  SYSENV_ASSERT(p->sysenv, solsta >= 0);
  int32_t m = p->numcon, n = p->numvar;
  ctx->bkc = take<int32_t>(p->bufenv1, m);
  ctx->blc = take<double>(p->bufenv1, m);
  ctx->buc = take<double>(p->bufenv1, m);
  ctx->cc = take<double>(p->bufenv1, m);
  ctx->bkx = take<int32_t>(p->bufenv1, n);
  ctx->blx = take<double>(p->bufenv1, n);
  ctx->bux = take<double>(p->bufenv1, n);
  ctx->cx = take<double>(p->bufenv1, n);
  // Tested only after all eight fields are assigned: on PRSLV_SPACE each holds a block or null,
  // and prslv_postfree can release what was obtained.
  if (!ctx->bkc || !ctx->blc || !ctx->buc || !ctx->cc || !ctx->bkx || !ctx->blx || !ctx->bux ||
      !ctx->cx)
    return PRSLV_SPACE;
  std::copy(p->bkc, p->bkc + m, ctx->bkc);
  std::copy(p->blc, p->blc + m, ctx->blc);
  std::copy(p->buc, p->buc + m, ctx->buc);
  std::copy(p->cc, p->cc + m, ctx->cc);
  std::copy(p->bkx, p->bkx + n, ctx->bkx);
  std::copy(p->blx, p->blx + n, ctx->blx);
  std::copy(p->bux, p->bux + n, ctx->bux);
  std::copy(p->cx, p->cx + n, ctx->cx);
  switch (solsta) {
    case ZLM_SOL_STA_UNKNOWN:
    case ZLM_SOL_STA_OPTIMAL:
    case ZLM_SOL_STA_PRIM_AND_DUAL_FEAS: ctx->pf = ctx->df = 1.0; break;
    case ZLM_SOL_STA_PRIM_FEAS:
      ctx->pf = 1.0;
      ctx->df = 0.0;
      break;
    case ZLM_SOL_STA_DUAL_FEAS:
      ctx->pf = 0.0;
      ctx->df = 1.0;
      break;
    case ZLM_SOL_STA_PRIM_INFEAS_CER:
    case ZLM_SOL_STA_DUAL_INFEAS_CER:
    case ZLM_SOL_STA_PRIM_ILLPOSED_CER:
    case ZLM_SOL_STA_DUAL_ILLPOSED_CER: ctx->pf = ctx->df = 0.0; break;
    // The assertion above stops only negative codes; a nonnegative status outside the cases ends
    // here.
    default: sysenv_fatal(p->sysenv, __FILE__, __LINE__, "prslv_postsetup solsta=%d", solsta);
  }
  // Comes last, so a failed allocation returns with the pop cursor untouched.
  prslvstk_pop_begin(p);
  return PRSLV_OK;
}

// Needs ctx->p still alive, since the blocks go back to its bufenv1.
void prslv_postfree(prslv_postctx *ctx)
{
  bufenv *buffers = ctx->p->bufenv1;
  give(buffers, &ctx->bkc);
  give(buffers, &ctx->blc);
  give(buffers, &ctx->buc);
  give(buffers, &ctx->cc);
  give(buffers, &ctx->bkx);
  give(buffers, &ctx->blx);
  give(buffers, &ctx->bux);
  give(buffers, &ctx->cx);
}
