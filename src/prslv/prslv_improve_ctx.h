// Work record of the bound improvement stage and the operations its steps
// share. Only sources of src/prslv (and their tests) include it; the stage
// itself is offered by prslv_improve.h.
//
// The stage keeps, for one call, private working bounds of the variables
// (wxlo, wxup, each with the row that implied it or numcon for the
// variable's own bound), the row activity bounds over them (finite sums plus
// counts of infinite contributions), bounds on the dual value of every row
// (ylo, yup, each with its origin: a column j < numvar whose dual constraint
// implied it, numvar + i for the row's own key, numvar + numcon for none)
// and the column dual activities sum_i a_ij y_i over them.
//
// Conventions: a row whose key is BK_FR is removed and skipped; a column
// whose key is BK_FX is removed. A column contributes a wxlo to the minimum
// of a live row when a >= 0 and a wxup when a < 0 (the other bound to the
// maximum); fixed columns contribute nothing. The dual activities take
// a ylo to the minimum for a >= 0 and a yup for a < 0.
//
// Sign conventions of the duals: minimize; the reduced cost of column j is
// cx_j - sum_i a_ij y_i, that of row i's activity cc_i + y_i.
#ifndef ZOLMA_PRSLV_PRSLV_IMPROVE_CTX_H
#define ZOLMA_PRSLV_PRSLV_IMPROVE_CTX_H

#include <cstdint>
#include <limits>

#include "prslv/prlog.h"

// A queue over 0..none-1 with a membership byte and links in both
// directions; members enter at the back or the front and leave at the
// front.
struct prslv_impqueue {
  int32_t none;
  int32_t front, back;
  int32_t *tofront;  // the neighbour toward the front
  int32_t *toback;   // the neighbour toward the back
  uint8_t *in;
};

struct prslv_improve_ctx {
  const prslv_settings *settings;
  prslv *p;
  prslv_work *work;
  prslv_sol *sol;
  prslv_stats *stats;
  const spmatt *acolt;
  stkbuft *stk;
  double tols;
  double *wxlo;
  int32_t *wxlo_src;
  double *wxup;
  int32_t *wxup_src;
  int32_t numcon;
  int32_t numvar;
  double *wactmin;
  int32_t *wminninf;
  double *wactmax;
  int32_t *wmaxninf;
  double *ylo;
  int32_t *ylo_src;
  double *yup;
  int32_t *yup_src;
  double *dmin;
  int32_t *dminninf;
  double *dmax;
  int32_t *dmaxninf;
  int32_t sgl_none;
  int32_t *sgl_head;
  int32_t *sgl_next;
  int32_t *sgl_prev;
  int32_t *sgl_row;
  double *sgl_val;
  int32_t *sgl_cnt;
  prslv_impqueue rowq;
  prslv_impqueue colq;
};

constexpr double prslv_imp_inf = std::numeric_limits<double>::infinity();

// Bounds by key (infinite where the key has none).
inline double prslv_imp_keylo(int32_t bk, double bl)
{
  return prslv_haslower(bk) ? bl : -prslv_imp_inf;
}
inline double prslv_imp_keyup(int32_t bk, double bu)
{
  return prslv_hasupper(bk) ? bu : prslv_imp_inf;
}
inline int32_t prslv_imp_none(const prslv_improve_ctx *c) { return c->numvar + c->numcon; }
// Whether an origin of a dual bound is a column.
inline bool prslv_imp_iscol(const prslv_improve_ctx *c, int32_t g)
{
  return g >= 0 && g < c->numvar;
}

// ---- Queues.
void prslv_impqueue_init(prslv_impqueue *q, int32_t none, int32_t *tofront, int32_t *toback,
                         uint8_t *in);
void prslv_impqueue_push_back(prslv_impqueue *q, int32_t k);
void prslv_impqueue_push_front(prslv_impqueue *q, int32_t k);
// The front member, taken off (none when empty); fatal when its membership
// byte is not set.
int32_t prslv_impqueue_pop(sysenvt *env, prslv_impqueue *q);
inline bool prslv_impqueue_empty(const prslv_impqueue *q) { return q->front == q->none; }

// ---- Working bounds and activities (shared operations).
void prslv_imp_implied_xbounds(const prslv_improve_ctx *ctx, int32_t i, int32_t j, double a,
                               double *lo, double *up);
void prslv_imp_act_remove(prslv_improve_ctx *ctx, int32_t i, int32_t j, double a);
void prslv_imp_act_add(prslv_improve_ctx *ctx, int32_t i, int32_t j, double a);
double prslv_imp_drop_wxlo(prslv_improve_ctx *ctx, int32_t j);
double prslv_imp_drop_wxup(prslv_improve_ctx *ctx, int32_t j);
void prslv_imp_set_wxbounds(prslv_improve_ctx *ctx, int32_t j, double lo, double up);
void prslv_imp_reset_wxbounds(prslv_improve_ctx *ctx, int32_t j);
int32_t prslv_imp_relax_lower(prslv_improve_ctx *ctx, int32_t j, int32_t *done);
int32_t prslv_imp_relax_upper(prslv_improve_ctx *ctx, int32_t j, int32_t *done);
void prslv_imp_queue_row(prslv_improve_ctx *ctx, int32_t i);
void prslv_imp_queue_col(prslv_improve_ctx *ctx, int32_t j);
// Queues every non-fixed column of live row i.
void prslv_imp_queue_rowcols(prslv_improve_ctx *ctx, int32_t i);

// ---- Dual bounds and columns.
void prslv_imp_set_ylo(prslv_improve_ctx *ctx, int32_t i, double v, int32_t origin);
void prslv_imp_set_yup(prslv_improve_ctx *ctx, int32_t i, double v, int32_t origin);
void prslv_imp_dual_from_singleton(prslv_improve_ctx *ctx, int32_t i, int32_t j, double a);
int32_t prslv_imp_update_ybounds(prslv_improve_ctx *ctx, int32_t i, double lo, int32_t lo_origin,
                                 int32_t lo_check, double up, int32_t up_origin, int32_t up_check);
void prslv_imp_implied_ybounds(const prslv_improve_ctx *ctx, int32_t i, int32_t j, double a,
                               double *lo, double *up);
bool prslv_imp_ylo_derivable(const prslv_improve_ctx *ctx, int32_t i, int32_t j, double a);
bool prslv_imp_yup_derivable(const prslv_improve_ctx *ctx, int32_t i, int32_t j, double a);
bool prslv_imp_dmin_sources_ok(const prslv_improve_ctx *ctx, int32_t j);
bool prslv_imp_dmax_sources_ok(const prslv_improve_ctx *ctx, int32_t j);
int32_t prslv_imp_con_fix_lower(prslv_improve_ctx *ctx, int32_t i);
int32_t prslv_imp_con_fix_upper(prslv_improve_ctx *ctx, int32_t i);
int32_t prslv_imp_fix_lower(prslv_improve_ctx *ctx, int32_t j);
int32_t prslv_imp_fix_upper(prslv_improve_ctx *ctx, int32_t j);
int32_t prslv_imp_forcing_col(prslv_improve_ctx *ctx, int32_t j, int32_t dir);
void prslv_imp_forget_col(prslv_improve_ctx *ctx, int32_t j);
// A reduced cost shown to have a sign only up to the tolerance t may have
// the wrong one by as much; holding its item at the bound that sign calls
// for then costs the objective that miss times the room the item has beyond
// the bound. prslv_imp_nonneg(v, room, t) takes v as nonnegative when v >= 0,
// or when v >= -t and -v room <= t, so that no such fixing costs more than
// t; prslv_imp_nonneg(-v, ...) takes v as nonpositive.
inline bool prslv_imp_nonneg(double v, double room, double t)
{
  return v >= 0.0 || (v >= -t && -v * room <= t);
}
// The room of column j (of row i's activity): the width of its bounds by key
// within its working bounds (within the working activity range).
double prslv_imp_col_room(const prslv_improve_ctx *ctx, int32_t j);
double prslv_imp_row_room(const prslv_improve_ctx *ctx, int32_t i);
int32_t prslv_imp_sgl_dominated(prslv_improve_ctx *ctx, int32_t j);
int32_t prslv_imp_examine_col(prslv_improve_ctx *ctx, int32_t j);
// Dual bounds derived from the columns' dual constraints (once per stage).
int32_t prslv_imp_ybounds_from_cols(prslv_improve_ctx *ctx);
// Whether every live row of column j has, for the bound that direction dir
// selects, an origin the certificate can use, and the ray so built descends
// (prslv_imp_ray_descends).
bool prslv_imp_ray_ok(const prslv_improve_ctx *ctx, int32_t j, double dir);
// Whether the ray along column j (the columns and row activities that
// prslv_imp_dual_infeasible writes; every origin admissible) lowers the
// objective by more than prslv_dualinfeas_tol per unit of its largest
// column move. A
// crossing of dual bounds that only the rounding of reduced costs brought
// about gives a ray whose small slope the column with the small entries
// carries over a long move; such a ray proves nothing.
bool prslv_imp_ray_descends(const prslv_improve_ctx *ctx, int32_t j, double dir);
// The dual infeasibility certificate along column j (dir +1 or -1).
int32_t prslv_imp_dual_infeasible(prslv_improve_ctx *ctx, int32_t j, double dir);

// ---- Rows and the propagation loop.
int32_t prslv_imp_propagate(prslv_improve_ctx *ctx);
int32_t prslv_imp_examine_row(prslv_improve_ctx *ctx, int32_t i);
void prslv_imp_sgl_register(prslv_improve_ctx *ctx, int32_t i, int32_t j, double a);
void prslv_imp_sgl_link(prslv_improve_ctx *ctx, int32_t i, int32_t j, double a);
void prslv_imp_sgl_unlink(prslv_improve_ctx *ctx, int32_t j);
// Takes column j (one live entry, varok set) as a new singleton: the dual
// bounds of its row from j, then its registration.
void prslv_imp_take_singleton(prslv_improve_ctx *ctx, int32_t j);
int32_t prslv_imp_check_row(prslv_improve_ctx *ctx, int32_t i);
bool prslv_imp_sgl_implied_free(const prslv_improve_ctx *ctx, int32_t j);
bool prslv_imp_xlo_noncircular(const prslv_improve_ctx *ctx, int32_t i, int32_t j, double a);
bool prslv_imp_xup_noncircular(const prslv_improve_ctx *ctx, int32_t i, int32_t j, double a);
int32_t prslv_imp_free_sgl_eliminate(prslv_improve_ctx *ctx, int32_t j);

#endif
