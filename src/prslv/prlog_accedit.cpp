// Presolve-side edits of affine conic constraints shared by their
// reductions (prlog_acc.h): removal and append with the members' ACC counts,
// room for an appended ACC in the kept solution, the column snapshot, and
// the fixing and bound changes of members.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"

namespace {

// Changes conic constraints and the bounds of their members while keeping the work data in step.
// Removal and append adjust each member's ACC count varacc, its flag varok, which is 1 exactly
// when the count is 0, and the mark list. Bound changes made here can leave crossed or equal
// bounds; prslv_accfollowup resolves them once the reduction has removed its cone. Snapshots must
// be taken before such changes, as they read the current bounds and columns.
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// The ACC must be active: a second removal would lower its members' counts twice.
void prslv_accremove(prslv *p, prslv_work *work, int64_t k)
{
  afcocot *acc = p->acc;
  SYSENV_ASSERT(p->sysenv, k >= 0 && k < acc->count && afcoco_isactive(acc, k));
  const int64_t *members = afcoco_getfrows(acc, k);
  for (int64_t m = 0; m < acc->dim[k]; ++m) {
    int32_t j = static_cast<int32_t>(members[m]);
    prslv_marklist_add(&work->marks, j);
    work->varacc[j] -= 1;
    // A member also held by another ACC goes from 2 to 1 and keeps varok at 0.
    if (work->varacc[j] == 0) work->varok[j] = 1;
  }
  afcoco_deactivate(acc, k);
}

// Reports no failure, so the caller gets the room from prslv_accroom first.
void prslv_accappend(int line, const prslv_settings *settings, prslv *p, prslv_work *work,
                     int64_t n, int32_t code, afcocovect *weights, const int64_t *members)
{
  sysenvt *env = p->sysenv;
  if (settings->log_level > 0) sysenv_printf(env, "%s(%d) ACC append\n", __FILE__, line);
  afcoco_append(p->acc, code, n, weights, members);
  for (int64_t m = 0; m < n; ++m) {
    int32_t j = static_cast<int32_t>(members[m]);
    // Checked before the update, since afterwards varok is 0 and a flag out of step with the count
    // would go unseen.
    SYSENV_ASSERT(env, (work->varok[j] == 1) == (work->varacc[j] == 0));
    prslv_marklist_add(&work->marks, j);
    if (work->varacc[j]++ >= 0) work->varok[j] = 0;
    SYSENV_ASSERT(env, work->varok[j] == 0);
  }
}

// Reserves one more ACC with n members in the problem and, if sol->itrwanted is set, in the
// solution arrays too.
int32_t prslv_accroom(prslv *p, prslv_sol *sol, int64_t n)
{
  afcocot *acc = p->acc;
  if (!afcoco_reserve(acc, 1, n)) return PRSLV_SPACE;
  if (!sol->itrwanted) return PRSLV_OK;
  // Answers the extra capacity, not the new total: 0 if the need fits, else the larger of the
  // shortfall and twice the capacity. Used 10, capacity 10, need 2 gives 20; from capacity 0 it
  // gives the bare need.
  auto grow = [](int64_t used, int64_t cap, int64_t need) {
    return used + need <= cap ? 0 : std::max(used + need - cap, 2 * cap);
  };
  int64_t a = grow(acc->count, sol->accstartcap, 1);
  int64_t b = grow(sol->statusacclen, sol->statusacccap, 1);
  int64_t c = grow(sol->dotylen, sol->dotycap, n);
  if (prslv_growaccsol(p->sysenv, p->mathenv, acc, sol, a, b, c)) return PRSLV_SPACE;
  return PRSLV_OK;
}

// Counts the entries prslv_accsnapshot will write for the same ACC, so both must skip the same
// members.
int64_t prslv_accsnapshot_size(const prslv *p, const prslv_work *work, int64_t k)
{
  const int64_t *members = prslv_accmembers(p, k);
  int64_t total = 0;
  for (int64_t m = 0; m < prslv_accdim(p, k); ++m) {
    int32_t j = static_cast<int32_t>(members[m]);
    if (p->bkx[j] != BK_FX) total += work->varnz[j];
  }
  return total;
}

// Packs the live columns of the members one after another into rows and coefs, with counts[m] as
// the length of each. Columns of 2 entries, a fixed member and 3 entries give counts 2, 0, 3 and
// the result 5.
int64_t prslv_accsnapshot(const prslv_settings *settings, const prslv *p, const prslv_work *work,
                          int64_t k, int32_t *keys, int32_t *counts, int32_t *rows, double *lo,
                          double *up, double *coefs)
{
  const int64_t *members = prslv_accmembers(p, k);
  int64_t n = prslv_accdim(p, k), pos = 0;
  for (int64_t m = 0; m < n; ++m) {
    int32_t j = static_cast<int32_t>(members[m]);
    keys[m] = p->bkx[j];
    lo[m] = p->blx[j];
    up[m] = p->bux[j];
    int32_t nz = p->bkx[j] == BK_FX ? 0 : prslv_acclivecol(p, j, rows + pos, coefs + pos);
    int32_t expect = p->bkx[j] == BK_FX ? 0 : work->varnz[j];
    // The size computed beforehand rests on varnz, so a column with another number of live entries
    // is fatal.
    if (nz != expect) {
      prslv_dumpvar(settings, p, -1, 0, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
      sysenv_fatal(p->sysenv, __FILE__, __LINE__, "varnz[%d]: %d != %d", j, work->varnz[j], nz);
    }
    counts[m] = nz;
    pos += nz;
  }
  return pos;
}

// Either output may be null; with both null it only counts.
int32_t prslv_acclivecol(const prslv *p, int32_t j, int32_t *rows, double *vals)
{
  const spmatt *a = p->a;
  int32_t n = 0;
  for (int64_t e = a->begin[j]; e < a->end[j]; ++e) {
    // A free row restricts nothing and counts as gone, though its entries are still in the matrix.
    if (p->bkc[a->index[e]] == BK_FR) continue;
    if (rows) rows[n] = a->index[e];
    if (vals) vals[n] = a->value[e];
    ++n;
  }
  return n;
}

void prslv_accfixmember(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                        prslv_work *work, int32_t j, double v)
{
  // A fixed member has left its rows already; eliminating it again would move its value into their
  // bounds twice. v is ignored then.
  if (p->bkx[j] == BK_FX) return;
  const spmatt *a = p->a;
  int32_t n = static_cast<int32_t>(a->end[j] - a->begin[j]);
  prslv_elimfixvar(settings, p, stats, work, j, n, a->index + a->begin[j], a->value + a->begin[j],
                   v);
}

void prslv_accsetbounds(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                        prslv_work *work, int32_t j, int32_t bk, double lo, double up)
{
  prslv_chgvarbound(settings, p, stats, work, j, p->cx[j], bk, lo, up);
}

// A fixed member is out of its rows already, its value in their bounds: one
// within tolx of zero stays as it is. Made ranged [0, l], it crossed, was
// fixed again by the follow-up and taken out of its rows a second time (x0
// of an exponential cone fixed at -2.5e-15: a failed count check).
void prslv_accnonnegative(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                          prslv_work *work, int32_t j)
{
  int32_t bk = p->bkx[j];
  double l = p->blx[j], u = p->bux[j];
  // One fixed further below zero, say at -1, becomes the range [0, -1], whose crossing
  // prslv_accfollowup then finds.
  if (bk == BK_FX && l >= -settings->tolx) return;
  if (bk == BK_FR || (bk == BK_LO && l < 0.0))
    prslv_accsetbounds(settings, p, stats, work, j, BK_LO, 0.0, kInf);
  else if (bk == BK_UP || ((bk == BK_FX || bk == BK_RA) && l < 0.0))
    prslv_accsetbounds(settings, p, stats, work, j, BK_RA, 0.0, u);
}

// Fixed members stay untouched, so the exponential cone methods deal with one above tolx before
// they call this.
void prslv_accnonpositive(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                          prslv_work *work, int32_t j)
{
  int32_t bk = p->bkx[j];
  double l = p->blx[j], u = p->bux[j];
  switch (bk) {
    // A positive lower bound is kept: l = 2 gives the crossed range [2, 0] for the follow-up to
    // find.
    case BK_LO: prslv_accsetbounds(settings, p, stats, work, j, BK_RA, l, 0.0); break;
    case BK_UP:
      prslv_accsetbounds(settings, p, stats, work, j, BK_UP, -kInf, std::min(u, 0.0));
      break;
    case BK_RA: prslv_accsetbounds(settings, p, stats, work, j, BK_RA, l, std::min(u, 0.0)); break;
    case BK_FR: prslv_accsetbounds(settings, p, stats, work, j, BK_UP, -kInf, 0.0); break;
    default: break;
  }
}

int32_t prslv_accfollowup(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, int32_t j)
{
  // Once a status is set, no further reduction is tried.
  if (p->bkx[j] == BK_FX || stats->status) return PRSLV_OK;
  int32_t r = prslv_chkcrossvar(settings, p, sol, stats, work, j);
  if (r || stats->status) return r;
  // Read after the cross check, which may have changed the bounds: a member fixed on entry has
  // returned above, so BK_FX here can only come from that check.
  int32_t bk = p->bkx[j];
  if ((bk != BK_RA && bk != BK_FX) || !prslv_eq_tol(p, settings, p->blx[j], p->bux[j]))
    return PRSLV_OK;
  const spmatt *a = p->a;
  int32_t n = static_cast<int32_t>(a->end[j] - a->begin[j]);
  // Bounds that agree within the tolerance are replaced by their midpoint: 0 and 2e-9, if taken as
  // equal, fix the member at 1e-9.
  return prslv_removefixvar(settings, p, sol, stats, work, j, n, a->index + a->begin[j],
                            a->value + a->begin[j], 0.5 * (p->blx[j] + p->bux[j]), 0);
}
