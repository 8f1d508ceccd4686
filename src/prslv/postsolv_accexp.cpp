// Undo of the exponential-ACC reductions (interior driver).
//
// Zero members (primal side): the bound duals that belong to bounds the
// reduction created (or to the whole member, where it was pinned) become the
// ACC's dual w1, which the dual repair moves into the dual cone along the
// pinned member's direction w2; that member's bound dual takes the step.
// Free members (dual side): the duals of created bounds go to the ACC's dual
// and the members' values move into the cone along the free member (first
// off a boundary piece that the free member cannot leave, where another
// member is free to move; see freeboundary).
//
// In every member's equation df cx - A'y - doty = slx - sux: a dual moved
// from slx - sux into doty keeps it, and doty's step t w2 is balanced by
// sux += t (w2 = +1) or slx += t (w2 = -1).
#include <algorithm>
#include <cmath>

#include "cpub/sysenv.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "prslv/prslv.h"
#include "zolma.h"

namespace {

struct expundo {
  int64_t acc;
  int32_t x[3];
  const int32_t *keys;   // recorded keys of x0, x1, x2
  const int32_t *inrow;  // and whether they lay in a live row
  const double *lo, *up;
};

expundo parse(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  expundo u{};
  u.acc = ints[0];
  SYSENV_ASSERT(ctx->p->sysenv, prslv_accdim(ctx->p, u.acc) == 3);
  const int64_t *m = prslv_accmembers(ctx->p, u.acc);
  for (int32_t q = 0; q < 3; ++q) u.x[q] = static_cast<int32_t>(m[q]);
  u.keys = ints + 1;
  u.inrow = ints + 4;
  u.lo = dbls;
  u.up = dbls + 3;
  return u;
}

void putback(prslv_postctx *ctx, const expundo &u)
{
  for (int32_t q = 0; q < 3; ++q) {
    ctx->bkx[u.x[q]] = u.keys[q];
    ctx->blx[u.x[q]] = u.lo[q];
    ctx->bux[u.x[q]] = u.up[q];
  }
}

// The reduction created the lower (upper) bound of member q: the recorded
// key had none, or the reduced problem's bound is tighter.
bool createdlow(const prslv_postctx *ctx, const expundo &u, int32_t q)
{
  int32_t j = u.x[q];
  return !prslv_haslower(u.keys[q]) || (prslv_haslower(ctx->bkx[j]) && u.lo[q] < ctx->blx[j]);
}
bool createdup(const prslv_postctx *ctx, const expundo &u, int32_t q)
{
  int32_t j = u.x[q];
  return !prslv_hasupper(u.keys[q]) || (prslv_hasupper(ctx->bkx[j]) && u.up[q] > ctx->bux[j]);
}

// Moves the lower-bound dual of variable j out (answers it; a status at
// the lower bound becomes superbasic); moveup likewise, negated.
double movelow(prslv_postctx *ctx, int32_t j)
{
  double s = ctx->slx[j];
  ctx->slx[j] = 0.0;
  if (ctx->skx[j] == ZLM_SK_LOW) ctx->skx[j] = ZLM_SK_SUPBAS;
  return s;
}
double moveup(prslv_postctx *ctx, int32_t j)
{
  double s = ctx->sux[j];
  ctx->sux[j] = 0.0;
  if (ctx->skx[j] == ZLM_SK_UPR) ctx->skx[j] = ZLM_SK_SUPBAS;
  return -s;
}
// Moves both bound duals of a member pinned at 0 (unless it was fixed).
double movepinned(prslv_postctx *ctx, const expundo &u, int32_t q)
{
  int32_t j = u.x[q];
  if (u.keys[q] == BK_FX) {
    ctx->skx[j] = ZLM_SK_FIX;
    return 0.0;
  }
  double s = ctx->slx[j] - ctx->sux[j];
  ctx->slx[j] = ctx->sux[j] = 0.0;
  ctx->skx[j] = ZLM_SK_SUPBAS;
  return s;
}

constexpr double kE = 2.718281828459045;

// Member q was fixed at zero before the reduction (within presolve's zero
// test).
bool fixedatzero(const prslv_postctx *ctx, const expundo &u, int32_t q)
{
  double tolx = ctx->settings->tolx;
  return u.keys[q] == BK_FX && std::fabs(u.lo[q]) <= tolx * std::sqrt(tolx);
}

// Member q had a lower bound of its own at zero (within presolve's zero
// test).
bool lowatzero(const prslv_postctx *ctx, const expundo &u, int32_t q)
{
  double tolx = ctx->settings->tolx;
  return prslv_haslower(u.keys[q]) && std::fabs(u.lo[q]) <= tolx * std::sqrt(tolx);
}
bool upatzero(const prslv_postctx *ctx, const expundo &u, int32_t q)
{
  double tolx = ctx->settings->tolx;
  return prslv_hasupper(u.keys[q]) && std::fabs(u.up[q]) <= tolx * std::sqrt(tolx);
}

int32_t undo_zero(prslv_postctx *ctx, int32_t type, const expundo &u)
{
  double w1[3] = {0, 0, 0}, w2[3] = {0, 0, 0};
  int32_t pinned = 0;
  const int32_t *x = u.x;
  switch (type) {
    case ACCPRIMALEXPZEROX0:
      w1[0] = movepinned(ctx, u, 0);
      w1[1] = movepinned(ctx, u, 1);
      if (w1[1] < 0.0 && u.keys[1] != BK_FX && upatzero(ctx, u, 1)) {
        // x1's own upper bound at zero holds the negative part, which the
        // cone's dual could take only with y2 < 0.
        ctx->sux[x[1]] = -w1[1];
        ctx->skx[x[1]] = ZLM_SK_UPR;
        w1[1] = 0.0;
      }
      // x2's upper-bound dual goes to the cone's dual where the reduction
      // created the bound, and where x2's own bound sits at zero: the two
      // weigh the same in the gap there, and with y2 = 0 the cone's dual
      // needs y1 >= 0, which a negative reduced cost of x1 (held by no bound
      // of its own) never met along x0 (a false ill-posedness certificate).
      if (u.keys[2] == BK_FX)
        ctx->skx[x[2]] = ZLM_SK_FIX;
      else if (createdup(ctx, u, 2) || upatzero(ctx, u, 2))
        w1[2] = moveup(ctx, x[2]);
      pinned = 0;
      break;
    case ACCPRIMALEXPZEROX1:
      if (createdlow(ctx, u, 0)) w1[0] = movelow(ctx, x[0]);
      if (createdlow(ctx, u, 1)) {
        w1[1] = ctx->slx[x[1]];
        ctx->slx[x[1]] = 0.0;
        ctx->skx[x[1]] = u.keys[1] == BK_FX ? ZLM_SK_FIX : ZLM_SK_UPR;
      }
      if (createdup(ctx, u, 2)) w1[2] = moveup(ctx, x[2]);
      pinned = 1;
      break;
    case ACCDUALEXPZEROX0:
      if (u.keys[0] == BK_FX) {
        ctx->skx[x[0]] = ZLM_SK_FIX;
      } else {
        w1[0] = ctx->slx[x[0]];
        ctx->slx[x[0]] = 0.0;
        ctx->skx[x[0]] = ZLM_SK_SUPBAS;
      }
      if (createdlow(ctx, u, 1)) w1[1] = movelow(ctx, x[1]);
      w1[2] = movepinned(ctx, u, 2);
      if (w1[2] > 0.0 && lowatzero(ctx, u, 2)) {
        // x2's own lower bound at zero holds the positive part, which the
        // cone's dual could take only with y1 > 0.
        ctx->slx[x[2]] = w1[2];
        ctx->skx[x[2]] = ZLM_SK_LOW;
        w1[2] = 0.0;
      }
      pinned = 0;
      break;
    default:  // ACCDUALEXPZEROX2
      for (int32_t q = 0; q < 2; ++q)
        if (u.keys[q] != BK_FX && createdlow(ctx, u, q)) w1[q] = movelow(ctx, x[q]);
      w1[2] = movepinned(ctx, u, 2);
      pinned = 2;
      break;
  }
  w2[pinned] = type == ACCDUALEXPZEROX2 ? -1.0 : 1.0;
  putback(ctx, u);
  int32_t found = 0;
  double t = 0.0;
  // A second member fixed at zero takes any dual in its bounds at no cost in
  // the gap; where the pinned member alone finds no step, it lends the one
  // the cone needs:
  // - dual cone, x1 fixed: along x0 alone the ACC's dual (t, y1, y2) needs
  //   y2 <= 0 when y1 is zero, and a positive y2 found no step (a false
  //   ill-posedness certificate); along (e, 1, 0) it reaches the cone at
  //   t = y2 (e t >= t exp(y2 / t));
  // - primal cone, x2 fixed: (t, y1, 0) needs y1 >= 0, and y1 = -0.124 found
  //   no step (a planted problem whose optimum sits at x = 0); along
  //   (e, 0, -1) it reaches the dual cone at t = -y1 / 2
  //   (e t >= t exp(-y1 / t - 1)).
  int32_t lender = -1;
  if (type == ACCDUALEXPZEROX0 && fixedatzero(ctx, u, 1)) lender = 1;
  if (type == ACCPRIMALEXPZEROX0 && fixedatzero(ctx, u, 2)) lender = 2;
  if (lender >= 0) {
    int32_t r = prslv_acc_cone_step(ctx->settings, ctx->p, u.acc, 0, w1, w2, 1e12, &found, &t);
    if (r) return r;
    if (!found) {
      w2[0] = kE;
      w2[lender] = lender == 1 ? 1.0 : -1.0;
    }
    found = 0;
    t = 0.0;
  }
  int32_t r = prslv_accdualrepair(ctx, u.acc, w1, w2, 0.0, &found, &t);
  if (r || !found) return r;
  // doty's step t w2 is balanced by the pinned members' bound duals.
  for (int32_t q = 0; q < 3; ++q) {
    if (w2[q] > 0.0) ctx->sux[x[q]] += t * w2[q];
    if (w2[q] < 0.0) ctx->slx[x[q]] -= t * w2[q];
  }
  return PRSLV_OK;
}

// The members' bounds in the reduced problem.
struct bounds {
  int32_t key[3];
  double lo[3], up[3];
};

// A member that may take the value v at no cost: v within its recorded
// bounds and those of the reduced problem, in no row when the reduction
// was made, and neither an objective coefficient nor a dual (a bound dual
// or one in doty) beyond the reduction's threshold. A dual below it weighs
// in the gap no more than the cost the threshold lets pass: the dual of a
// bound the reduction created balances a cost of rounding size, -2.2e-16
// beside -2.2e-16. The rows a later reduction took out are back in the
// solution but not in the matrix: a member held by one of them, moved,
// left the row 3.4 off its right-hand side.
bool movable(prslv_postctx *ctx, const expundo &u, const bounds &reduced, int32_t q, double v)
{
  int32_t j = u.x[q];
  double tols = ctx->settings->tols, free = tols * std::sqrt(tols);
  if (u.inrow[q]) return false;
  for (double d : {ctx->cx[j], ctx->slx[j], ctx->sux[j], prslv_accdoty(ctx, u.acc)[q]})
    if (!(std::fabs(d) < free)) return false;
  auto within = [v](int32_t key, double lo, double up) {
    return !(prslv_haslower(key) && v < lo) && !(prslv_hasupper(key) && v > up);
  };
  return within(u.keys[q], u.lo[q], u.up[q]) &&
         within(reduced.key[q], reduced.lo[q], reduced.up[q]);
}

// The reduced problem keeps the closure of the cone's shadow on the other
// members, so its answer may lie on a boundary piece that no value of the
// free member reaches: (x0, x1 < 0, 0) for the dual cone (x2 must be
// negative), (x0, 0, x2 > 0) for the primal cone (x1 must be positive), and
// their counterparts. When a member that closes that gap is itself free of
// cost, constraints and duals, it moves off the boundary to the point from
// which the free member's direction reaches the cone.
void freeboundary(prslv_postctx *ctx, int32_t type, const expundo &u, const bounds &reduced,
                  double *w1)
{
  // Candidates in order: (member, value), member -1 for none.
  int32_t q[2] = {-1, -1};
  double v[2] = {0.0, 0.0};
  switch (type) {
  case ACCPRIMALEXPDUALZEROS0:  // x1 >= 0 kept: x1 = 0 needs x2 <= 0
    if (w1[2] > 0.0) {
      q[0] = 2, v[0] = 0.0;
      q[1] = 1, v[1] = w1[2];
    }
    break;
  case ACCPRIMALEXPDUALZEROS2:  // x0, x1 >= 0 kept: x1 > 0 needs x0 > 0
    if (w1[1] > 0.0) {
      q[0] = 0, v[0] = std::max(w1[0], w1[1]);
      q[1] = 1, v[1] = 0.0;
    }
    break;
  case ACCDUALEXPDUALZEROS0:  // x2 <= 0 kept: x1 < 0 needs x2 < 0, or x1 = 0
    if (w1[1] < 0.0) {
      q[0] = 2, v[0] = std::min(w1[2], w1[1]);
      q[1] = 1, v[1] = 0.0;
    }
    break;
  default:  // ACCDUALEXPDUALZEROS1, x0 >= 0, x2 <= 0 kept: x2 < 0 needs x0 > 0
    if (w1[2] < 0.0) {
      q[0] = 2, v[0] = 0.0;
      q[1] = 0, v[1] = std::max(w1[0], -w1[2]);
    }
    break;
  }
  for (int32_t c = 0; c < 2; ++c)
    if (q[c] >= 0 && movable(ctx, u, reduced, q[c], v[c])) {
      w1[q[c]] = v[c];
      return;
    }
}

int32_t undo_free(prslv_postctx *ctx, int32_t type, const expundo &u)
{
  const int32_t *x = u.x;
  double *doty = prslv_accdoty(ctx, u.acc);
  std::fill_n(doty, 3, 0.0);
  double w2[3] = {0, 0, 0};
  int32_t status = 7;
  bounds reduced;
  for (int32_t q = 0; q < 3; ++q) {
    reduced.key[q] = ctx->bkx[x[q]];
    reduced.lo[q] = ctx->blx[x[q]];
    reduced.up[q] = ctx->bux[x[q]];
  }
  switch (type) {
    case ACCPRIMALEXPDUALZEROS0:
      w2[0] = 1.0;
      if (createdlow(ctx, u, 1)) doty[1] = movelow(ctx, x[1]);
      break;
    case ACCPRIMALEXPDUALZEROS2:
      w2[2] = -1.0;
      status = 8;
      for (int32_t q = 0; q < 2; ++q)
        if (createdlow(ctx, u, q)) doty[q] = movelow(ctx, x[q]);
      break;
    case ACCDUALEXPDUALZEROS0:
      w2[0] = 1.0;
      status = 8;
      if (u.keys[2] == BK_FX)
        ctx->skx[x[2]] = ZLM_SK_FIX;
      else if (createdup(ctx, u, 2))
        doty[2] = moveup(ctx, x[2]);
      break;
    default:  // ACCDUALEXPDUALZEROS1
      w2[1] = 1.0;
      if (createdlow(ctx, u, 0)) doty[0] = movelow(ctx, x[0]);
      if (createdup(ctx, u, 2)) doty[2] = moveup(ctx, x[2]);
      break;
  }
  putback(ctx, u);
  double w1[3];
  for (int32_t q = 0; q < 3; ++q) w1[q] = ctx->xx[x[q]];
  int32_t found = 0;
  double t = 0.0;
  int32_t r = prslv_acc_cone_step(ctx->settings, ctx->p, u.acc, 1, w1, w2, 1e12, &found, &t);
  if (r) return r;
  if (!found) freeboundary(ctx, type, u, reduced, w1);
  r = prslv_accprimalrepair(ctx, u.acc, w1, w2, &found, &t);
  if (r || !found) return r;
  prslv_accstatus(ctx, u.acc) = status;
  return PRSLV_OK;
}

}  // namespace

int32_t prslv_undoaccexp(prslv_postctx *ctx, int32_t type, const int32_t *ints, const double *dbls)
{
  expundo u = parse(ctx, ints, dbls);
  switch (type) {
    case ACCPRIMALEXPZEROX0:
    case ACCPRIMALEXPZEROX1:
    case ACCDUALEXPZEROX0:
    case ACCDUALEXPZEROX2: return undo_zero(ctx, type, u);
    default: return undo_free(ctx, type, u);
  }
}
