// Pieces shared inside this module by the reductions of affine conic
// constraints (ACCs) and their undo steps.
//
// Presolve side: taking an ACC out and putting a new one in (keeping accnz,
// alias varacc, and noacc, alias varok, of the work record), making room in
// the kept solution for an appended ACC, the column snapshot of an ACC's
// members, and the fixing of a member at a value.
//
// Postsolve side (interior driver): the column restore of a member, the
// rule for a fixed member's bound duals, the dual and primal repairs by the
// cone step search, and the two ill-posedness certificates that replace the
// whole solution when a repair finds no step.
//
// Column snapshot of the n members of ACC k, each part at the caller's
// offsets in its record: ints keys[n], counts[n], then the live row indices
// member by member; doubles lo[n], up[n], then the coefficients. A fixed
// member has no live entries (its part of the rows left with its value when
// it was fixed).
#ifndef ZOLMA_PRSLV_PRLOG_ACC_H
#define ZOLMA_PRSLV_PRLOG_ACC_H

#include <cstdint>

#include "prslv/afcoco.h"
#include "prslv/postsolv.h"
#include "prslv/prlog.h"

// ---- presolve side

// The member list of ACC k and its dimension.
inline const int64_t *prslv_accmembers(const prslv *p, int64_t k)
{
  return afcoco_getfrows(p->acc, k);
}
inline int64_t prslv_accdim(const prslv *p, int64_t k)
{
  return p->acc->dim[k];
}
inline int32_t prslv_acctype(const prslv *p, int64_t k)
{
  return static_cast<int32_t>(p->acc->type[k]);
}

// Takes ACC k out of the problem: its members lose one ACC each (marked).
void prslv_accremove(prslv *p, prslv_work *work, int64_t k);
// Appends an ACC (the list must have room: afcoco_reserve); its members
// gain one ACC each (marked). line is the caller's, for the log.
void prslv_accappend(int line, const prslv_settings *settings, prslv *p, prslv_work *work,
                     int64_t n, int32_t code, afcocovect *weights, const int64_t *members);
// Room in the list for one more ACC of n members, and, when the interior
// part of the kept solution is wanted, in its ACC arrays (amortised growth).
// 0, or 1 when memory runs out.
int32_t prslv_accroom(prslv *p, prslv_sol *sol, int64_t n);
// Live entries of the snapshot of ACC k (the members' varnz, 0 when fixed).
int64_t prslv_accsnapshot_size(const prslv *p, const prslv_work *work, int64_t k);
// Writes the snapshot; fatal when a member's live entries do not match its
// varnz ("varnz[%d]: %d != %d"). Answers the entries written.
int64_t prslv_accsnapshot(const prslv_settings *settings, const prslv *p, const prslv_work *work,
                          int64_t k, int32_t *keys, int32_t *counts, int32_t *rows, double *lo,
                          double *up, double *coefs);
// Fixes member j at v (key FX, cost kept) and takes its part out of its
// live rows (bounds, cfix, counts, activities); nothing for a fixed j.
void prslv_accfixmember(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                        prslv_work *work, int32_t j, double v);
// Changes the bounds of member j (cost kept), its rows following.
void prslv_accsetbounds(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                        prslv_work *work, int32_t j, int32_t bk, double lo, double up);
// The bound rules of the reductions: j made nonnegative, or nonpositive.
void prslv_accnonnegative(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                          prslv_work *work, int32_t j);
void prslv_accnonpositive(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                          prslv_work *work, int32_t j);
// The live entries of column j (rows not free) into rows, vals; answers
// their number.
int32_t prslv_acclivecol(const prslv *p, int32_t j, int32_t *rows, double *vals);
// The follow-up of a member whose bounds changed: a ranged member is checked
// for crossing bounds and fixed when they meet within tolx.
int32_t prslv_accfollowup(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, int32_t j);

// ---- postsolve side

// The doty block and the status entry of ACC k in the caller's arrays.
inline double *prslv_accdoty(prslv_postctx *ctx, int64_t k)
{
  return ctx->doty + ctx->dotystart[k];
}
inline int32_t &prslv_accstatus(prslv_postctx *ctx, int64_t k)
{
  return ctx->statusacc[ctx->statusacc_p[k]];
}
// The undo of a reduction that replaced ACC acc by the appended ACC fresh
// puts the list back as it was: acc is active again and fresh is not, so
// that the undos that follow and the last steps of postsolve (which go over
// the active ACCs) see the caller's ACC and write its doty block.
void prslv_accunreplace(prslv *p, int64_t acc, int64_t fresh);

// Puts back member j's key and bounds and its recorded live entries (rows,
// coefs, nz of them): when the reduction fixed j, the rows' bounds move
// back by a v (v the value j was fixed at) and the activities gain a xx[j].
// Answers j's reduced cost df cx[j] - sum a y over those entries.
double prslv_acccolrestore(prslv_postctx *ctx, int32_t j, int32_t key, double lo, double up,
                           int32_t nz, const int32_t *rows, const double *coefs);
// Status and bound duals of a member restored as fixed: its reduced cost s
// goes to them whole (slx its positive part, sux its negative part), and s
// is left 0.
void prslv_accfixedrule(prslv_postctx *ctx, int32_t j, double *s);
// Dual repair of ACC k: a step t >= t0 along w2 that puts w1 + t w2 into the
// dual cone. found = 0 turns the solution into a primal ill-posedness
// certificate along w2. 0, or 1 when the search lacks memory.
int32_t prslv_accdualrepair(prslv_postctx *ctx, int64_t k, const double *w1, const double *w2,
                            double t0, int32_t *found, double *t);
// Primal repair of ACC k: a step t along w2 that puts the members' values
// w1 + t w2 into the cone. found = 0 gives a dual ill-posedness certificate
// along w2. 0, or 1 when the search lacks memory.
int32_t prslv_accprimalrepair(prslv_postctx *ctx, int64_t k, const double *w1, const double *w2,
                              int32_t *found, double *t);
// The certificates; line is the caller's.
void prslv_accprimalillposed(int line, prslv_postctx *ctx, int64_t k, const double *v);
void prslv_accdualillposed(prslv_postctx *ctx, int64_t k, const double *v);

#endif
