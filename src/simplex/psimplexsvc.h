// The helpers that the classic primal simplex shares with the classic dual
// simplex, under the names the primal simplex calls them by. Each name is a
// reference to the one shared routine (or the one shared record), so both
// simplex methods run the same code; nothing is repeated here.
//
//   simplex_rand             the generator of every random choice
//   simplex_updaterowwise    the upkeep of the row-wise nonbasic copy
//   simplex_longstepselect   the long-step selection of the ratio test
//   simplex_clearmarks       the clearing of a listed marks and values pair
//   simplex_sparsevec        the candidate list of the pricing, with
//     _init _insertbounded _put _putabove _sorttrim _takefirst _clear
//                            (beside the record, in simplexlist.h)
//   simplex_scatterbasic     xB into xc and xx by the basis list
//   simplex_gatherbasic      xc and xx into xB by the basis list
//   simplex_recomputexb      one refinement step of xB
//   simplex_recomputey       one refinement step of y
//   simplex_reducedcosts     all reduced costs from y
//   simplex_handlelresp      the answer to an LU return code
//   simplex_luworkshort      whether the work areas fall short of an LU
//   simplex_adjustreport     the callback-code exchange of a dualized run
//   simplex_timer_start      the end mark of a slot's run
//   simplex_finddupcols, simplex_makedupgroups, simplex_scaledupcols,
//   simplex_unscaledupcols   the duplicate-vector detection and grouping
//   simplex_relaxcoveredrows, simplex_restorerelaxedrows
//                            the covered-row relaxation and its undoing
#ifndef ZOLMA_SIMPLEX_PSIMPLEXSVC_H
#define ZOLMA_SIMPLEX_PSIMPLEXSVC_H

#include "simplex/bsimplex.h"
#include "simplex/psimplexdupvec.h"
#include "simplex/simplexartif.h"
#include "simplex/simplexflip.h"
#include "simplex/simplexlist.h"
#include "simplex/simplexstat.h"
#include "simplex/simplexvalues.h"
#include "simplex/usimplex.h"

inline constexpr auto &simplex_rand = simplex_random;
inline constexpr auto &simplex_updaterowwise = simplex_acolt_update;
inline constexpr auto &simplex_clearmarks = simplex_spvec_clear;
inline constexpr auto &simplex_longstepselect = simplex_flipselect_vec;

inline constexpr auto &simplex_scatterbasic = usimplex_scatter_xb;
inline constexpr auto &simplex_gatherbasic = simplex_gather_xb;
inline constexpr auto &simplex_recomputexb = simplex_refine_xb;
inline constexpr auto &simplex_recomputey = simplex_refine_y;
inline constexpr auto &simplex_reducedcosts = simplex_dual_slacks;

inline constexpr auto &simplex_handlelresp = simplex_handle_lresp;
inline constexpr auto &simplex_luworkshort = simplex_luworkcheck;

inline constexpr auto &simplex_adjustreport = simplex_prepare_callback;
inline constexpr auto &simplex_timer_start = simplex_stat_stop;

inline constexpr auto &simplex_finddupcols = simplex_duplicaterows;
inline constexpr auto &simplex_makedupgroups = simplex_groups_build;
inline constexpr auto &simplex_scaledupcols = simplex_scale_columns;
inline constexpr auto &simplex_unscaledupcols = simplex_unscale_columns;
inline constexpr auto &simplex_relaxcoveredrows = simplex_fix_free_columns;
inline constexpr auto &simplex_restorerelaxedrows = simplex_release_free_columns;

#endif
