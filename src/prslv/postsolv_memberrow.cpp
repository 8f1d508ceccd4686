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
//
// Two cases keep y_h and move the gap into r's cone dual instead, once the
// undos are done (prslv_postmemberduals): r's cone dual is then taken from
// r's equation with the y_h the undos left, so that every column of h was
// answered with the dual the caller reports for h.
// - A free column j substituted out through h (alone or as a doubleton
//   block with r as its root) puts r into j's other rows: r's gap in the
//   reduced problem is the gap of r's own equation once h comes back, and
//   a y_h taken from that equation leaves it on j as a_hj / a_hr times the
//   gap, a free column's reduced cost (2.9e-9 beside an entry 8685.5 of j
//   in h gave 2.5e-5). The undo keeps j's reduced cost at zero and marks r
//   (prslv_markmembersubst). A j with bounds of its own is left as it was:
//   its bound duals come back through r's and y_h, and a cone dual taken
//   from that y_h moved a power-cone problem's dual objective by 5e-6.
// - Another member has an entry in h in the reduced problem more than ten
//   times r's (it took a substituted column's entries, 2895 beside r's
//   -1): y_h moved by r's gap would move that member's reduced cost by its
//   entry over r's times the gap, and that member's column is no column of
//   the caller's that could take it. Done only where the gap is small
//   beside r's cone duals (kSmallGap); a gap as large as them (5e-8 beside
//   cone duals of 9e-8) would take them out of their cone, and y_h is
//   taken from r's equation as above.
//
// Where r's cone dual keeps the gap (the move would take the cone duals out
// of their cone), a column fixed in the problem handed to presolve is the one
// column of h that can still take it: its two bound duals are free in their
// difference, and the gap times its entry in h over r's goes into them
// (prslv_postfixedduals), so that its dual equation holds with the cone dual
// the caller reports for h. x4 in [-3, 1], gone as a doubleton block
// through a power cone's row where its entry was 0.0039, left r's equation
// a gap of 3.2e-5 beside cone duals of 2.3e-4; x2, fixed at 2 with the entry
// -1 in h, kept it in its dual equation, and the answer was judged 5.3e-5
// off its optimum -2611.698 (unknown; optimal without presolve).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cpub/bufenv.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/afcoco.h"
#include "prslv/postsolv.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "prslv/prslv_acc.h"

namespace {

// A gap of a member's dual equation at most this much of its ACC's largest
// cone dual is rounding that the cone duals take in and stay in the cone.
constexpr double kSmallGap = 1e-4;
// Another member's entry in a member's row beyond this many times the
// member's own takes the member's gap to it that many times over.
constexpr double kMemberRatio = 10.0;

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
  ctx->membersubst = SYSENV_CALLOC(p->sysenv, static_cast<size_t>(p->numvar - first), uint8_t);
  if (!ctx->membersubst) return PRSLV_SPACE;
  const size_t n = static_cast<size_t>(p->numvar), m = static_cast<size_t>(p->numcon);
  void *raw = bufenv_alloc(__FILE__, __LINE__, p->bufenv1, (2 * n + m) * sizeof(double) + n);
  if (!raw) return PRSLV_SPACE;
  // Per column: the sum of its cone duals over the active ACCs, the
  // largest cone dual of its ACCs and whether it is a member of one; per
  // row: the largest entry of a member in it.
  double *dual = static_cast<double *>(raw);
  double *size = dual + n;
  double *member_entry = size + n;
  uint8_t *member = reinterpret_cast<uint8_t *>(member_entry + m);
  std::fill(dual, dual + 2 * n + m, 0.0);
  std::fill(member, member + n, uint8_t{0});
  for (int64_t k = 0; k < acc->count; ++k) {
    if (!afcoco_isactive(acc, k)) continue;
    const int64_t *members = acc->members + acc->offset[k];
    const double *doty = prslv_accdoty(ctx, k);
    double largest = 0.0;
    for (int64_t q = 0; q < acc->dim[k]; ++q) largest = std::max(largest, std::fabs(doty[q]));
    for (int64_t q = 0; q < acc->dim[k]; ++q) {
      dual[members[q]] += doty[q];
      size[members[q]] = std::max(size[members[q]], largest);
      member[members[q]] = 1;
    }
  }
  const spmatt *a = p->a;
  for (int32_t r = first; r < p->numvar; ++r) {
    if (!member[r] || ctx->bkx[r] == BK_FX) continue;
    for (int64_t e = a->begin[r]; e < a->end[r]; ++e)
      if (ctx->bkc[a->index[e]] != BK_FR)
        member_entry[a->index[e]] = std::max(member_entry[a->index[e]], std::fabs(a->value[e]));
  }
  for (int32_t r = first; r < p->numvar; ++r) {
    const int32_t h = p->rowmember_rows[r - first];
    double entry = 0.0;
    if (h < 0 || !member[r] || ctx->bkx[r] == BK_FX || ctx->bkc[h] != BK_FX ||
        !solerow(ctx, r, h, &entry))
      continue;
    const double yr = (ctx->df * ctx->cx[r] - dual[r] - ctx->slx[r] + ctx->sux[r]) / entry;
    if (member_entry[h] > kMemberRatio * std::fabs(entry) &&
        std::fabs(entry * (yr - ctx->y[h])) <= kSmallGap * size[r]) {
      ctx->membersubst[r - first] = 1;
      continue;
    }
    ctx->y[h] = yr;
    const double v = ctx->df * ctx->cc[h] + ctx->y[h];
    ctx->slc[h] = std::max(v, 0.0);
    ctx->suc[h] = std::max(-v, 0.0);
  }
  bufenv_free(__FILE__, __LINE__, p->bufenv1, &raw);
  return PRSLV_OK;
}

void prslv_markmembersubst(prslv_postctx *ctx, int32_t i, int32_t nc, const int32_t *cols)
{
  const prslv *p = ctx->p;
  if (!ctx->membersubst) return;
  for (int32_t q = 0; q < nc; ++q) {
    const int32_t r = cols[q];
    if (r >= p->rowmember_first && p->rowmember_rows[r - p->rowmember_first] == i)
      ctx->membersubst[r - p->rowmember_first] = 1;
  }
}

int32_t prslv_postmemberduals(prslv_postctx *ctx)
{
  const prslv *p = ctx->p;
  const afcocot *acc = p->acc;
  const int32_t first = p->rowmember_first;
  uint8_t *mark = ctx->membersubst;
  if (!mark) return PRSLV_OK;
  // A marked member of one active ACC only goes from 1 to 2; one of several
  // goes past 2 and keeps its cone duals.
  int64_t widest = 0;
  for (int64_t k = 0; k < acc->count; ++k) {
    if (!afcoco_isactive(acc, k)) continue;
    const int64_t *members = acc->members + acc->offset[k];
    widest = std::max(widest, acc->dim[k]);
    for (int64_t q = 0; q < acc->dim[k]; ++q) {
      const int64_t r = members[q];
      if (r >= first && mark[r - first] && mark[r - first] < 3) ++mark[r - first];
    }
  }
  prslv_scratch<double> kept(p->bufenv1, 2 * widest);
  if (!kept.ok()) return PRSLV_SPACE;
  double *polar = kept.get() + widest;
  for (int64_t k = 0; k < acc->count; ++k) {
    if (!afcoco_isactive(acc, k)) continue;
    const int64_t *members = acc->members + acc->offset[k];
    const int64_t dim = acc->dim[k];
    double *doty = prslv_accdoty(ctx, k);
    std::copy(doty, doty + dim, kept.get());
    bool moved = false;
    for (int64_t q = 0; q < dim; ++q) {
      const int64_t r = members[q];
      if (r < first || mark[r - first] != 2) continue;
      const int32_t h = p->rowmember_rows[r - first];
      if (ctx->bkx[r] == BK_FX || ctx->bkc[h] != BK_FX) continue;
      doty[q] = ctx->df * ctx->cx[r] - p->rowmember_entries[r - first] * ctx->y[h] - ctx->slx[r] +
                ctx->sux[r];
      moved = true;
    }
    if (!moved) continue;
    // The gap is the rounding of cone duals that it leaves all but where
    // they were, so long as it is small beside them: one as large as a
    // cone dual at the apex (a member's 0 beside 1.6e-7 would become
    // -1.1e-8) takes that dual out of the cone by its own size, and the
    // cone duals are kept.
    double before = 0.0, after = 0.0, size = 0.0;
    for (int64_t q = 0; q < dim; ++q) size = std::max(size, std::fabs(kept.get()[q]));
    if (prslv_acc_dualproj(p, k, kept.get(), polar, &before) ||
        prslv_acc_dualproj(p, k, doty, polar, &after))
      return PRSLV_SPACE;
    if (after > before + kSmallGap * size) std::copy(kept.get(), kept.get() + dim, doty);
  }
  return PRSLV_OK;
}

int32_t prslv_keepfixedentry(prslv_postctx *ctx, int32_t j, int32_t i, double a)
{
  if (!ctx->membersubst) return PRSLV_OK;
  sysenvt *env = ctx->p->sysenv;
  if (ctx->fixedcount == ctx->fixedcap) {
    const int64_t cap = std::max<int64_t>(16, 2 * ctx->fixedcap);
    int32_t *cols = SYSENV_REALLOC(env, ctx->fixedcol, cap, int32_t);
    if (cols) ctx->fixedcol = cols;
    int32_t *rows = SYSENV_REALLOC(env, ctx->fixedrow, cap, int32_t);
    if (rows) ctx->fixedrow = rows;
    double *vals = SYSENV_REALLOC(env, ctx->fixedval, cap, double);
    if (vals) ctx->fixedval = vals;
    if (!cols || !rows || !vals) return PRSLV_SPACE;
    ctx->fixedcap = cap;
  }
  ctx->fixedcol[ctx->fixedcount] = j;
  ctx->fixedrow[ctx->fixedcount] = i;
  ctx->fixedval[ctx->fixedcount] = a;
  ++ctx->fixedcount;
  return PRSLV_OK;
}

int32_t prslv_postfixedduals(prslv_postctx *ctx)
{
  if (ctx->fixedcount == 0) return PRSLV_OK;
  const prslv *p = ctx->p;
  const afcocot *acc = p->acc;
  const int32_t first = p->rowmember_first;
  const int32_t n = p->numvar, m = p->numcon;
  // Per column the sum of its cone duals and whether it is a member; per
  // row the member whose row it is (-1 for none); per column the sum its
  // bound duals take.
  prslv_scratch<double> dual(p->bufenv1, 2 * static_cast<int64_t>(n), true);
  prslv_scratch<int32_t> rowmember(p->bufenv1, m);
  prslv_scratch<uint8_t> member(p->bufenv1, n, true);
  if (!dual.ok() || !rowmember.ok() || !member.ok()) return PRSLV_SPACE;
  double *shift = dual.get() + n;
  for (int64_t k = 0; k < acc->count; ++k) {
    if (!afcoco_isactive(acc, k)) continue;
    const int64_t *members = acc->members + acc->offset[k];
    const double *doty = prslv_accdoty(ctx, k);
    for (int64_t q = 0; q < acc->dim[k]; ++q) {
      dual[members[q]] += doty[q];
      member[members[q]] = 1;
    }
  }
  std::fill(rowmember.get(), rowmember.get() + m, -1);
  for (int32_t r = first; r < n; ++r) {
    const int32_t h = p->rowmember_rows[r - first];
    if (h >= 0 && member[r] && ctx->bkx[r] != BK_FX && ctx->bkc[h] == BK_FX) rowmember[h] = r;
  }
  for (int64_t t = 0; t < ctx->fixedcount; ++t) {
    const int32_t h = ctx->fixedrow[t], r = rowmember[h];
    if (r < 0) continue;
    const double entry = p->rowmember_entries[r - first];
    const double gap =
        ctx->df * ctx->cx[r] - entry * ctx->y[h] - dual[r] - ctx->slx[r] + ctx->sux[r];
    shift[ctx->fixedcol[t]] -= ctx->fixedval[t] * gap / entry;
  }
  for (int64_t t = 0; t < ctx->fixedcount; ++t) {
    const int32_t j = ctx->fixedcol[t];
    if (shift[j] == 0.0) continue;
    const double d = ctx->slx[j] - ctx->sux[j] + shift[j];
    ctx->slx[j] = std::max(d, 0.0);
    ctx->sux[j] = std::max(-d, 0.0);
    shift[j] = 0.0;
  }
  return PRSLV_OK;
}

void prslv_postmemberfree(prslv_postctx *ctx)
{
  sysenvt *env = ctx->p->sysenv;
  for (void *block : {static_cast<void *>(ctx->membersubst), static_cast<void *>(ctx->fixedcol),
                      static_cast<void *>(ctx->fixedrow), static_cast<void *>(ctx->fixedval)})
    if (block) SYSENV_FREE(env, block);
  ctx->membersubst = nullptr;
  ctx->fixedcol = ctx->fixedrow = nullptr;
  ctx->fixedval = nullptr;
  ctx->fixedcount = ctx->fixedcap = 0;
}
