// Problem transforms of the simplex engine: a related problem the phase
// loops solve for a while, owned by the step entry that pushed it and undone
// when that entry is popped, so that transforms unwind in stack order.
//
// The bounded-ray transform (PRIMALBOUNDEDRAY_SEEK_FEAS and _SEEK_REPAIR)
// replaces the right-hand side by 0 and boxes every column: a finite bound
// becomes 0, a missing one ±1 (±1000 for a free column, whose two sides the
// box keeps apart). On the boxed problem every column can flip, so a dual
// feasible basis exists at once and the dual simplex runs; its optimum is
// either dual feasible for the true bounds as well (the dual phase is over)
// or, with cᵀx < 0 and x inside the true bounds' cone, a primal ray. The
// repair form also keeps the column statuses of the push and takes a saved
// status back where it is no worse for the reduced costs.
//
// The dual-ray transform (DUALRAY) zeroes the costs: a certificate of
// primal infeasibility y (with s = −Āᵀy) is then a dual feasible point of
// the zero-cost problem, on which a dual phase may work, and at the pop it
// is a certificate again when its dual objective is positive and no
// reduced cost leans on a missing bound.
//
// The restricted-bound transform (RESTRICTXBOUND_DUALRECOVERY and
// _PRIMALRECOVERY) gives every column the bounds that bound propagation
// implies from the rows (the restricted set of the view's stages). More
// columns are boxed there, so dual phase 1 finds a dual feasible basis by
// flips more often. The feasible set is the same, but a dual point or a
// certificate of the restricted problem may lean on an implied bound: the
// pop walks the propagation records from the last to the first and moves
// each such reduced cost onto the dual of the row that implied the bound
// (the dual recovery), puts the nonbasic columns back on bounds of their
// own and recomputes the basic values (the primal correction).
//
// DUALBOUNDEDRAY has no engine form: pushing one raises SIM_RES_INTERNAL.
#ifndef ZOLMA_SIMNG_SIMTRANSFORM_H
#define ZOLMA_SIMNG_SIMTRANSFORM_H

#include <cstdint>
#include <vector>

#include "simng/siminfo.h"
#include "simng/simstate.h"

struct sysenvt;

struct simtransform {
  int32_t kind = SIM_TRANSFORM_NONE;
  // The problem of the push: bounds per engine column, right-hand side.
  std::vector<double> lo, up, rhs;
  std::vector<uint8_t> colsta;  // the repair form: statuses at the push
  std::vector<double> cost;     // the dual-ray form: the costs of the push
  // The restricted-bound form: the stages whose restricted set the
  // transform applies (owned by the task's state, never rebuilt while the
  // transform lives), null when the view has none.
  const lopro_stages *stages = nullptr;
  // Information items of the push, back at the pop.
  int32_t internalview = 0, compat_dual = 0, compat_primal = 0;
  int32_t source[4] = {};
};

// The release test of a bounded-ray transform on the engine state of the
// boxed problem: dual feasible for the push's bounds, or a ray.
struct pbray_result {
  bool answer = false, dual_feasible = false, ray = false;
  double dviol = 0.0;  // largest dual violation beyond its column's tolerance that no flip repairs
  double cx = 0.0;     // cᵀx of the boxed optimum
  double rviol = 0.0;  // largest violation of the ray's sign conditions
};

// The release test of a dual-ray transform: the dual point (y, s) of the
// zero-cost problem judged on the problem's own bounds and right-hand side.
struct dualray_result {
  bool answer = false;
  double dobj = 0.0;   // rhsᵀy + Σ v_j s_j, v_j the bound the column rests on
  double dviol = 0.0;  // largest reduced cost leaning on a missing bound
};

// Whether kind is a restricted-bound transform (5 or 6).
inline bool sim_transform_restricted(int32_t kind)
{
  return kind == SIM_TRANSFORM_RESTRICTXBOUND_PRIMALRECOVERY ||
         kind == SIM_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY;
}

// Pushes a transform of kind on the engine state alg; the information
// items follow, and the solution status *solsta when given (the dual-ray
// form: a certificate becomes DUAL_FEAS of the zero-cost problem, a primal
// status PRIMAL_FEAS, any other UNKNOWN), and the restricted-bound form
// takes its bounds from stages (see rxbound_push). Kinds outside 1..6 make
// nothing (null).
template <class R>
simtransform *simtransform_push(sysenvt *sys, simstate<R> &alg, simtask_info &info, int32_t kind,
                                int32_t *solsta = nullptr, const lopro_stages *stages = nullptr);

// Undoes the transform in *slot on alg (null: no engine state to restore)
// and the items of info (null: none) and frees it; *slot is cleared, also
// when the pop raises. Undoing one as DUALBOUNDEDRAY raises SIM_RES_INTERNAL. The restricted-bound
// form restores the view's own bounds; with map_back it runs the dual recovery on the dual point (a
// status with a dual part) or on the certificate in alg's ray_y (PRIMAL_INFEAS_CER); a status
// side whose bound the column lacks or the propagation moved is dropped (a nonbasic column left
// on no side stays superbasic at its value), and a dual
// point of OPTIMAL becomes DUAL_FEAS (the dual phase after it confirms the optimum on the
// caller's data), PRIMAL_FEAS becomes UNKNOWN. With map_back, the column
// statuses of the boxed optimum go back to the push's bounds (the repair form's saved statuses
// where no worse) and x is recomputed; the dual-ray form sets *solsta (when given) to
// PRIMAL_INFEAS_CER with the dual point as the certificate (alg's ray_y) when the release test
// (check, or run now when null) answers yes, else to UNKNOWN. Without map_back a status of the
// zero-cost problem's dual (DUAL_FEAS) becomes UNKNOWN.
template <class R>
void simtransform_pop(simstate<R> *alg, simtask_info *info, int32_t kind, simtransform **slot,
                      bool map_back, int32_t *solsta = nullptr,
                      const dualray_result *check = nullptr);

// Computed only for the statuses UNKNOWN, OPTIMAL, PRIMAL_INFEAS_CER and
// DUAL_FEAS (otherwise the answer is no): yes when the dual objective is
// positive and the largest violation within the dual tolerance. A basic
// column with a non-zero reduced cost rests on the bound its sign names.
template <class R>
dualray_result dualray_check(const simstate<R> &alg, int32_t solsta);

// The restricted-bound push of kind 5 or 6 for view lp with its stages:
// the engine state alg, when there is one, takes the restricted set
// (nonbasic columns follow to their new bounds, x recomputed), the
// information items are saved and the state's figures marked unavailable
// (the caller's compatibility cleared: the restricted problem's figures say
// nothing of the caller's). The transform keeps the view's own bounds.
template <class R>
simtransform *rxbound_push(simstate<R> *alg, const lopro &lp, const lopro_stages *stages,
                           simtask_info &info, int32_t kind);

// Gives alg the restricted bounds of transform tr, each nonbasic column
// on its new bound (x of the basic columns is left to the caller); an
// engine state made while tr lives starts on them.
template <class R>
void rxbound_apply(const simtransform &tr, simstate<R> &alg);

// The dual recovery over the propagation records of sg (last to first, at
// most four passes until one makes no pivot). A record (column j, side,
// row r) whose reduced cost σ (s_j for a lower bound, −s_j for an upper
// one) exceeds tol_s pivots on row r: y_r −= E and s_k += a_rk·E over the
// row, with E = −s_j / a_rj, so that s_j becomes 0 and the reduced costs
// of the row's other columns take over the lean. With colsta, a record is
// taken only for a column at the record's bound (or already touched by a
// pivot); without, the sign of s_j names the bound (a certificate). With
// own_lo and own_up, only records of a side the column has no bound of its
// own on are taken. Marks touched columns in touched (one byte per column)
// and returns the number of pivots.
//
// With objchange (and colsta), the change of the dual objective bᵀy +
// Σ v_j·s_j that the pivots make is added to it, v_j the bound of column
// j's status on v_lo, v_up (the lower bound at lower, else the upper one at
// upper, else 0): each pivot adds E·(Σ_k a_rk·v_k − b_r).
template <class R>
int64_t rxbound_dual_recovery(const lopro &lp, const lopro_stages &sg, const uint8_t *colsta,
                              const double *own_lo, const double *own_up, double tol_s,
                              std::vector<R> &y, std::vector<R> &s, std::vector<uint8_t> &touched,
                              int64_t &ticks, R *objchange = nullptr, const double *v_lo = nullptr,
                              const double *v_up = nullptr);

// The column statuses of alg from its reduced costs s on the bounds in
// force: a nonbasic column by siminit_colsta_from_s (mode 0 or 1) or, in
// mode 2, EQ when fixed, else LL for s > tol_s, UL for s < −tol_s and SB
// between (a sign the bounds cannot carry taken as 0); a basic column its
// basic status (siminit_basic_status). The positions of the basic columns
// and the entry count of the basis follow; x is left to the caller.
template <class R>
void basis_status_from_s(simstate<R> &alg, int32_t mode);

template <class R>
pbray_result pbray_check(const simtransform &tr, const simstate<R> &alg, double tol_ray);

#endif
