// Undo of a forcing constraint (both drivers). The variables go back to the
// bounds they were forced to, with their entries. The constraint's dual y_i
// is chosen as the extreme of the candidates that keep every reduced cost of
// the right sign: the constraint's own -cc_i (its bound dual then zero) and,
// per variable, the y_i rho_j that makes its reduced cost zero; the largest
// when the constraint sits at its lower bound, the smallest at its upper.
// The owner of the chosen value (the constraint or one variable) becomes
// basic (superbasic in an interior solution; an equation that owns its
// dual keeps its fixed status there); ties keep the earlier candidate, the
// constraint's own first.
#include <algorithm>

#include "cpub/sysenv.h"
#include "prslv/postsolv.h"
#include "zolma.h"

namespace {

struct forcing {
  int32_t d, atlower, i;
  const int32_t *vars;    // d times [j, nz, bkx]
  const double *bounds;   // d times [blx, bux]
  const int32_t *rows;    // the constraint lists, one after the other
  const double *coefs;
};

forcing read_record(const int32_t *ints, const double *dbls)
{
  forcing f;
  f.d = ints[0];
  f.atlower = ints[1];
  f.i = ints[2];
  f.vars = ints + 4;
  f.bounds = dbls + 3;
  f.rows = ints + 4 + 3 * f.d;
  f.coefs = dbls + 3 + 2 * f.d;
  return f;
}

double column_dot(const double *y, int32_t nz, const int32_t *rows, const double *coefs)
{
  double s = 0.0;
  for (int32_t k = 0; k < nz; ++k) s += coefs[k] * y[rows[k]];
  return s;
}

// Puts variable t back at its forced bound; answers its candidate rho_j.
double restore_variable(prslv_postctx *ctx, const forcing &f, int32_t t, const int32_t *rows,
                        const double *coefs)
{
  int32_t j = f.vars[3 * t], nz = f.vars[3 * t + 1];
  ctx->bkx[j] = f.vars[3 * t + 2];
  ctx->blx[j] = f.bounds[2 * t];
  ctx->bux[j] = f.bounds[2 * t + 1];
  double a = coefs[0];
  double rho = (ctx->slx[j] - ctx->sux[j] - column_dot(ctx->y, nz, rows, coefs)) / a;
  bool toupper = f.atlower ? a > 0.0 : a <= 0.0;
  double x = toupper ? ctx->bux[j] : ctx->blx[j];
  ctx->skx[j] = toupper ? ZLM_SK_UPR : ZLM_SK_LOW;
  ctx->xx[j] = ctx->pf * x;
  if (toupper) {
    ctx->sux[j] -= ctx->slx[j];
    ctx->slx[j] = 0.0;
  } else {
    ctx->slx[j] -= ctx->sux[j];
    ctx->sux[j] = 0.0;
  }
  for (int32_t k = 1; k < nz; ++k) {
    int32_t r = rows[k];
    if (ctx->bkc[r] == BK_FR) continue;
    if (prslv_haslower(ctx->bkc[r])) ctx->blc[r] += coefs[k] * x;
    if (prslv_hasupper(ctx->bkc[r])) ctx->buc[r] += coefs[k] * x;
  }
  return rho;
}

void set_constraint_duals(prslv_postctx *ctx, int32_t i)
{
  double t = ctx->df * ctx->cc[i] + ctx->y[i];
  switch (ctx->skc[i]) {
    case ZLM_SK_UPR:
      ctx->slc[i] = 0.0;
      ctx->suc[i] = -t;
      break;
    case ZLM_SK_LOW:
      ctx->slc[i] = t;
      ctx->suc[i] = 0.0;
      break;
    default:
      ctx->slc[i] = std::max(t, 0.0);
      ctx->suc[i] = std::max(-t, 0.0);
  }
}

// Activities and bound duals of the variables under the chosen y_i.
void finish_variables(prslv_postctx *ctx, const forcing &f)
{
  const int32_t *rows = f.rows;
  const double *coefs = f.coefs;
  for (int32_t t = 0; t < f.d; ++t) {
    int32_t j = f.vars[3 * t], nz = f.vars[3 * t + 1];
    for (int32_t k = 0; k < nz; ++k) ctx->xc[rows[k]] += ctx->xx[j] * coefs[k];
    double reduced = ctx->slx[j] - ctx->sux[j];
    double ay = column_dot(ctx->y, nz, rows, coefs);
    if (ctx->skx[j] == ZLM_SK_LOW) {
      ctx->slx[j] = reduced - ay;
      ctx->sux[j] = 0.0;
    } else {
      ctx->sux[j] = ay - reduced;
      ctx->slx[j] = 0.0;
    }
    rows += nz;
    coefs += nz;
  }
}

}  // namespace

int32_t prslv_undoforcingcon(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                             const double *dbls)
{
  forcing f = read_record(ints, dbls);
  int32_t i = f.i;
  int32_t basic = ctx->mode == 0 ? ZLM_SK_SUPBAS : ZLM_SK_BAS;
  ctx->skc[i] = basic;
  ctx->bkc[i] = ints[3];
  ctx->cc[i] = dbls[0];
  ctx->blc[i] = dbls[1];
  ctx->buc[i] = dbls[2];
  int32_t bk = ctx->bkc[i];
  SYSENV_ASSERT(ctx->p->sysenv, f.atlower ? prslv_haslower(bk) : prslv_hasupper(bk));
  ctx->skc[i] = bk == BK_FX ? ZLM_SK_FIX : f.atlower ? ZLM_SK_LOW : ZLM_SK_UPR;

  // Owner of the candidate: -1 the constraint, t >= 0 variable t. An
  // equation bounds its dual on neither side, and its own candidate is as
  // good as any beyond the variables' extreme: taking a variable's there
  // instead divides that variable's reduced cost by its entry, which for a
  // small entry (3e-6 x_j = 0 with x_j >= 0) swells the dual and, in a
  // certificate, the duals of the rows undone after it.
  if (bk == BK_FX && f.d == 0) sysenv_fatal(ctx->p->sysenv, __FILE__, __LINE__, "No y bound");
  int32_t owner = -1;
  double cand = -ctx->df * ctx->cc[i];
  const int32_t *rows = f.rows;
  const double *coefs = f.coefs;
  for (int32_t t = 0; t < f.d; ++t) {
    int32_t nz = f.vars[3 * t + 1];
    double rho = restore_variable(ctx, f, t, rows, coefs);
    if (f.atlower ? rho > cand : rho < cand) {
      cand = rho;
      owner = t;
    }
    rows += nz;
    coefs += nz;
  }
  ctx->y[i] = cand;
  set_constraint_duals(ctx, i);
  finish_variables(ctx, f);
  if (owner >= 0)
    ctx->skx[f.vars[3 * owner]] = basic;
  else if (bk != BK_FX || ctx->mode != 0)
    ctx->skc[i] = basic;
  return PRSLV_OK;
}
