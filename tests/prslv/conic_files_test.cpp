// Conic problems (and linear ones through the conic optimizer) whose
// presolve once handed back points outside their cones, off their rows, or
// a verdict the problem did not call for, solved with presolve on and
// judged by the shared checker against the planted optimum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

using zolmatest::check;
using zolmatest::Check;
using zolmatest::fetch;
using zolmatest::gather;
using zolmatest::Problem;
using zolmatest::Solution;

struct Case {
  const char *file;
  double optimum;
  int32_t form = ZLM_SOLVE_FREE;
  int32_t optimizer = ZLM_OPTIMIZER_FREE;
  // Size of the optimal duals where they are far beyond 1: the dual
  // residuals are judged relative to it.
  double dualsize = 1.0;
  // Bound on the answer's largest entry (see the test); larger only where
  // the data's own constants are.
  double largest = 1e4;
};

std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.file; }

// pow_growroot_*: a power cone with a free cost-free root and a second
// root that the reduced problem may put at zero (a later reduction fixed it
// there) while the tail is not zero. rquad_freeroot_rowroot: a rotated cone
// with a free cost-free root whose other root sits in a row; the problem has
// optima on both sides. dualsingleton_negfixed: a cone whose one
// linked member is fixed a hair below zero once reached the dual singleton
// reduction, which stopped on its nonnegative bound. quad_root_fixed_late
// (solved in the dual form): singleton rows of the last sweep fix a
// quadratic cone's root at zero and all tail members but one; the cone must
// not reach the optimizer so. forcingvar_semidef_row: a cost-free column
// at its lower bound forced rows with semidefinite terms free; the undo
// placed it by the rows' linear part alone and left a row short by 1.1.
// quad_freeroot_costedtail: min -x1 + 2 x3 with x1 - x3 = 1 and
// (x0, x1, x2) in a quadratic cone whose root x0 is free of rows and cost:
// once called dual ill-posed for the tail member x1 with a cost in one row,
// though the optimum -1 is attained at x1 = 1, x3 = 0.
// rquad_root_fixed_late (solved in the dual form): as quad_root_fixed_late
// for a rotated cone, whose root the last sweep fixed at zero after the
// cone had been compressed; the cone came back with a root's dual 3.6e-9
// beside a tail entry -0.65. rquad_root_fixed_allfixed (dual form): a
// rotated cone whose members the last sweep fixed all, one root at zero;
// it is left to the removal of all-fixed cones (the zero root's repair
// found no step there and answered an empty certificate).
// rquad_singleton_ownbound (dual form): a rotated cone whose members but
// one root are fixed, that root held by a lower bound of its own at least
// as tight as the one the cone implies; the undo moved the bound's dual
// onto the cone, whose point lies inside it, and the primal objective came
// back 17 above the dual one.
// rquad_roots_pinned (rows x0 = 0, x1 = 0 of a rotated cone whose tail
// member x2 has a cost) and rquad_roots_pinned_dual (dual form, both roots
// fixed at zero by the time the cone goes): the zero root's undo grew one
// root's dual until 2 doty(x0) doty(x1) covered the tail, with the other
// root's dual 0, and handed back entries of 1e8. rquad_roots_pinned_late
// (dual form): the same, the tail met later by rows that the blown-up duals
// then left unsolved (unknown). rquad_zeroroot_otherbelowzero: the other
// root's upper bound -1e-15, a rounding of zero, was a failed check.
// rquad_forced_fixedtail: a rotated cone forced onto its boundary, the tail
// member fixed at -1 with a positive reduced cost; the forcing's undo left
// that cost in the cone's dual, found no step and answered a primal
// ill-posedness certificate.
// rquad_dualzeroroot_ownbound (dual form): a cost-free root freed by the
// dual zero root reduction had a lower bound 0.32 of its own, carried to
// it by a substitution; the undo left it at the reduced value 0, and the
// substituted column came back at -0.43 below its bound 0 (unknown).
// rquad_zeroroot_tailbounds: a rotated cone whose root the zero root
// reduction fixed at zero, the other root's dual zero and the two tail
// members at bounds of their own at zero, with reduced costs 0.97 and
// -2.47 of those bounds' signs; the undo put them in the cone's dual and
// grew the root's dual to 3.7e8, which came back as a primal value.
// pexp_freex0_boundary: a primal exponential cone whose x0 is free of cost
// and rows, x1 and x2 free: reduced to x1 >= 0, the problem answered
// x1 = 0 with x2 = 1.2, which no x0 reaches; the undo called the problem
// dual ill-posed, which the driver refused (unknown).
// quad_costfree_late: the substitutions of the last sweep left a quadratic
// cone whose members had no rows and costs of 1e-14, after the ACC stage
// had run; the interior point on that cone alone answered unknown.
// dexp_zerox0_fixedx1 (dual form): a dual exponential cone whose x0 and x1
// were fixed at zero; the zero-x0 undo moved the cone's dual along x0
// alone from (0, 0, 0.77), which never reaches the cone, and answered a
// primal ill-posedness certificate (dual ill-posed for the problem, whose
// optimum 0.138 is attained).
// dexp_zerox0_freex1 (dual form): a dual exponential cone whose x0 was
// held at zero with x1 and x2 free; the reduced problem answered the
// cone's dual (., 0, y2 > 0), which no step reaches, and the undo called
// the problem dual ill-posed though its optimum 2.573 is attained.
// elim_weakpivot_dualface (dual form): a problem whose dual optimal face is
// almost unbounded; the eliminator took out a free column through a pivot
// of 0.0049 in a row with an entry of 567, and the reduced problem's run
// went along that face to a dual of size 2e4 and stalled with residuals
// of 6e-6 (unknown; optimal without presolve).
// pexp_zerox0_rowx1: min -x0 - x1 with x0 + x1 = 0, x0 <= 0 and (x0, x1,
// x2) in a primal exponential cone: the zero-x0 reduction took the row out
// whole with x0 and x1, its dual 0 left x1's reduced cost at -1, and the
// undo, moving the cone's dual along x0 alone, answered primal ill-posed
// though the optimum 0 is attained (with the row's dual -1).
// pexp_zerox0_x1upzero: min -x0 - x1 with x0 <= 0, x1 <= 0 and (x0, x1, x2)
// in a primal exponential cone: the same undo put x1's reduced cost -1 in
// the cone's dual rather than on x1's own upper bound, and answered primal
// ill-posed.
// dexp_freex0_rowx1x2: min -x1 - x2 with -x1 - x2 = 1 and (x0, x1, x2) in a
// dual exponential cone, x0 free of cost and rows: the cone went for
// x2 <= 0, the row was solved at x1 = -1, x2 = 0, which no x0 lifts into
// the cone, and the undo answered dual ill-posed though the optimum 1 is
// attained at x2 < 0.
// dexp_zerox0_lowx2_rowx2: min x1 - x2 with x0 + x2 <= 0, x1 + x2 >= 1,
// x0 <= 0, x2 >= 0 and (x0, x1, x2) in a dual exponential cone: the zero-x0
// reduction pins x2 while it lies in both rows, the first goes whole with
// x0 and x2, and x2's negative reduced cost must come back in the cone's
// dual.
// dexp_zerox0_fixedx1_rowx2: min x2 + x3 with x0 + x2 >= 0, x3 - x2 >= 1,
// x0 <= 0, x1 = 0: the same with x1 fixed at zero, x2 free in both rows and
// its positive reduced cost left for the cone's dual along (e, 1, 0).
// elim_colpivot_accrow: four dual exponential cones and two ACCs; the
// eliminator took the free x12 out through its entry -0.0109 in an ACC's
// affine row, beside its entries up to 1.25 in the other ACC rows, and the
// postsolved point missed a cone by 7e-6 (unknown; optimal without the
// eliminator).
// elim_colpivot_rquad_dual (dual form): rotated quadratic ACCs; a
// substitution of the same kind left a dual violation of 3e-5 after
// postsolve (unknown).
// elim_colpivot_lp_rows, elim_colpivot_lp_dual: linear problems through the
// conic optimizer, whose interior point is the answer (no basis clean-up).
// The first's free x10 went out through its entry 0.019 in an equality
// beside entries up to 0.26 in its other rows: the reduced problem's run
// ended with rows 1e-4 away from their activities, which the undo carried
// into the original rows (unknown). The second's substitutions of the same
// kind sent the reduced dual to a size of 9e4, 6e-5 away from dual
// feasibility (unknown; both optimal without the eliminator).
// dblblock_rootbound_soc: the initial pass took x4 >= 0 out through the
// ACC row x6 = 0.5 x4 + 8553.2827143 (a doubleton block), whose root x6
// took the bound 8553.2827143; the reduced problem met it to 6e-6, which
// came back as x4 = -1.3e-5 (unknown; optimal without presolve).
// dblblock_accroot_pow: the power cone's member -8794.37 x1 + 4 x3 + x4 +
// 2 x5 - 2, with x1, x3 and x4 fixed, became the root of a doubleton block
// that took out x5 of cost -3; the ACC row's dual, taken from x5's reduced
// cost as a difference of terms of size 3, missed the member's cone dual
// 5.9e-10 by 2.6e-9, and the fixed x1 came back with a bound dual 2.3e-5
// off (unknown; optimal without presolve). dblblock_accroot_smallentry:
// rotated cones whose member of entry 3.1e-5 in its ACC row became a root
// beside an entry -1 of the column taken out; the row's dual taken from
// the member's reduced cost moved its residual onto that column 32000
// times over, a dual violation 6.3e-6 (unknown; optimal without presolve).
// dblblock_swamped_accrow: the initial pass took x3 out through the ACC
// row -1.23e-4 x3 - 2.5 of a dual exponential cone, which moved the
// constant 1.6e8 into the ACC row holding -8030.87 x3 beside a constant
// 5139; the reduced problem's accuracy relative to that constant left a
// dual violation 9e-4 (unknown; optimal without presolve).
// elimblock_swamped_accrow: the eliminator's doubleton block took x4 out
// through the ACC row -1.5 x4 + 5415 of a dual power cone onto its member,
// which moved the constant 7.3e6 into the ACC row holding -2012.3 x4
// beside a constant 2460, and 3610 into one of constant 0; the reduced
// problem's answer missed the cones by 1e-3 and left a dual violation
// 8e-4 (unknown; optimal without presolve). Its duals are of size 5e3.
// elimpivot_swamped_accrow: the eliminator's general pivot took the free x2
// out through the ACC row x2 + 928.13 x0 + 14278.5 of a quadratic cone (x0
// at its bound -2), which moved the constant 12422 into the ACC row
// -x1 + x2 + 5961.7 x3 + 2 of the same cone; the reduced problem's answer
// left a dual violation 6e-6 (unknown; optimal without presolve). Its
// constants and its answer are of size 1e4.
// sglrow_tinyentry_midpoint (a linear problem through the conic
// optimizer): x0 in [2, 2 + 1.6e-11] was fixed at its midpoint, which left
// the equation -2 x0 + 9.1e-12 x1 = -4.000000000027 as 9.1e-12 x1 =
// -1.09e-11; that fixed x1 at -1.2, the row -0.5 x1 >= 1.5 was found
// infeasible, and the certificate, of value 0, was refused (unknown; the
// optimum 69 has x1 = -3).
// pow_fixedcol_accrow_gap: the power-cone ACC row 2974.71 x0 + 2 x3 with x0
// fixed at 0: the reduced problem's answer met the member's dual equation
// -(-1) y - doty = 0 to 4.3e-8, x0's undo took its bound dual from y while
// the task's dual of the row is the member's cone dual, and x0 came back
// 1.3e-4 off (unknown; optimal without presolve).
// dexp_fixedcol_movedmember: the same gap on the ACC row 7291.59 x0 + 0.5 x2
// + x3 - 14584.09 with x0 fixed at 2, where the substitution of x3 through
// the first ACC row moved that row's member into this one: only the row's
// own member gives it its dual.
const Case kCases[] = {
    {"pow_growroot_zeroed.cbf", 8.32571075431187},
    {"pow_growroot_mixed.cbf", -11.987081644751614},
    {"rquad_freeroot_rowroot.cbf", 5.574428261530585},
    {"dualsingleton_negfixed.cbf", -22.604830699368584},
    {"quad_root_fixed_late.cbf", -2.63139662302656},
    {"forcingvar_semidef_row.cbf", 39.5009166993259},
    {"quad_freeroot_costedtail.cbf", -1.0},
    {"rquad_root_fixed_late.cbf", -8.674575445952664, ZLM_SOLVE_DUAL},
    {"rquad_root_fixed_allfixed.cbf", 7.494576447314189, ZLM_SOLVE_DUAL},
    {"rquad_singleton_ownbound.cbf", 1.4136936143392, ZLM_SOLVE_DUAL},
    {"rquad_roots_pinned.cbf", 2.0},
    {"rquad_roots_pinned_dual.cbf", 0.15370895262, ZLM_SOLVE_DUAL},
    {"rquad_roots_pinned_late.cbf", 0.0, ZLM_SOLVE_DUAL},
    {"rquad_zeroroot_otherbelowzero.cbf", 2.0},
    {"rquad_forced_fixedtail.cbf", -1.5},
    {"rquad_dualzeroroot_ownbound.cbf", 0.0, ZLM_SOLVE_DUAL},
    {"rquad_zeroroot_tailbounds.cbf", -5.474291871133553},
    {"pexp_freex0_boundary.cbf", -5.603788817085855},
    {"quad_costfree_late.cbf", -258.2530834689794},
    {"dexp_zerox0_fixedx1.cbf", 0.1382081476255325, ZLM_SOLVE_DUAL},
    {"dexp_zerox0_freex1.cbf", 2.5732335788172715, ZLM_SOLVE_DUAL},
    {"elim_weakpivot_dualface.cbf", 0.06320205479849822, ZLM_SOLVE_DUAL},
    {"pexp_zerox0_rowx1.cbf", 0.0, ZLM_SOLVE_PRIMAL},
    {"pexp_zerox0_x1upzero.cbf", 0.0, ZLM_SOLVE_PRIMAL},
    {"dexp_freex0_rowx1x2.ptf", 1.0, ZLM_SOLVE_PRIMAL},
    // dexp_freex0_rowkeepsx1: the free x3 went out through the dual
    // exponential cone's first row, whose member, free of cost and rows,
    // stayed in the cone beside x1 and x2 in the one row 0.5 x1 - x2 = 0.5.
    // The optimizer met the member's dual equation to 8.5e-9, which the
    // row's constant 1470 made a gap of 1.3e-5 (unknown; optimal without
    // presolve). That row keeps x1 = 1 at x2 = 0, so the cone can go for
    // x2 <= 0.
    {"dexp_freex0_rowkeepsx1.ptf", -4.0},
    {"dexp_zerox0_lowx2_rowx2.ptf", 1.0, ZLM_SOLVE_PRIMAL},
    {"dexp_zerox0_fixedx1_rowx2.ptf", 1.0, ZLM_SOLVE_PRIMAL},
    {"elim_colpivot_accrow.ptf", -16.3003415, ZLM_SOLVE_PRIMAL},
    {"elim_colpivot_rquad_dual.ptf", -0.930438989, ZLM_SOLVE_DUAL},
    {"elim_colpivot_lp_rows.mps", -6351.00861655927, ZLM_SOLVE_FREE, ZLM_OPTIMIZER_CONIC},
    {"elim_colpivot_lp_dual.mps", -4.0, ZLM_SOLVE_FREE, ZLM_OPTIMIZER_CONIC},
    {"dblblock_rootbound_soc.ptf", -12483.859134, ZLM_SOLVE_PRIMAL},
    {"dblblock_accroot_pow.ptf", -4193.5063525, ZLM_SOLVE_PRIMAL},
    {"dblblock_accroot_smallentry.ptf", -0.013702065625, ZLM_SOLVE_PRIMAL},
    {"dblblock_swamped_accrow.ptf", -0.916265455, ZLM_SOLVE_PRIMAL},
    {"elimblock_swamped_accrow.ptf", -19750.762234, ZLM_SOLVE_FREE, ZLM_OPTIMIZER_FREE, 5e3},
    {"elimpivot_swamped_accrow.ptf", -49010.93914, ZLM_SOLVE_FREE, ZLM_OPTIMIZER_FREE, 4e3, 2e4},
    {"sglrow_tinyentry_midpoint.ptf", 69.00000001373519, ZLM_SOLVE_FREE, ZLM_OPTIMIZER_CONIC},
    {"pow_fixedcol_accrow_gap.ptf", -0.41608012115, ZLM_SOLVE_PRIMAL},
    {"dexp_fixedcol_movedmember.ptf", -2.0023375433, ZLM_SOLVE_PRIMAL},
    // pexp_edge_apex: a primal exponential cone (x0, x1, x2) whose x0 the
    // rows hold in [0, 1.1e-15], so that the optimum sits at the apex; x1
    // has the cost -0.124 and no rows, so the cone's dual needs y2 < 0 (the
    // optimum's is -1.72). In the primal form the zero-x0 reduction found x2
    // fixed at zero and moved the dual (0, -0.124, 0) along x0 alone, which
    // never reaches the dual cone, and called the problem primal ill-posed.
    // In the dual form (also the default) the dual cone's free x0 left
    // x2 <= 0, the reduced problem answered x2 = 0 beside x1 = -0.124, which
    // no x0 lifts into the cone, and the undo did not move x2 off the
    // boundary because the created bound's dual was -2.2e-16, the rounding
    // of its cost: the same certificate.
    {"pexp_edge_apex.ptf", -3.4329388249078},
    {"pexp_edge_apex.ptf", -3.4329388249078, ZLM_SOLVE_PRIMAL},
    {"pexp_edge_apex.ptf", -3.4329388249078, ZLM_SOLVE_DUAL},
    // pexp_fixedx0_belowzero: the rows fixed x0 of a primal exponential cone
    // at -2.5e-15 and took it out of them; the zero-x0 reduction made it
    // nonnegative, [0, -2.5e-15], its follow-up fixed it again and took it
    // out of its rows a second time (a failed count check). Its entries of
    // 1e-5 give duals of 2e5.
    {"pexp_fixedx0_belowzero.ptf", -200.62359799059, ZLM_SOLVE_PRIMAL, ZLM_OPTIMIZER_FREE, 1.0,
     1e6},
    // rquad_freecol_blockroot_gap: the free x3 (entries -3 and 8685.5 in two
    // ACC rows) went out through the first as a doubleton block whose root
    // is that row's member, which took x3's entry in the second row, where
    // the second row's own member has its one entry. The reduced answer met
    // that member's dual equation to 2.9e-9: a row dual taken from it moved
    // the root's reduced cost by 2895 times that, and the root's row dual,
    // which keeps x3's reduced cost at zero, was 8.4e-6 off the root's cone
    // dual; x3 came back with a dual violation of 2.5e-5 (unknown; optimal
    // without presolve).
    {"rquad_freecol_blockroot_gap.ptf", -14.138420077583, ZLM_SOLVE_PRIMAL},
    // dpow_dblblock_fixedcols_gap: x4 in [-3, 1] went out as a doubleton
    // block through a power cone's row where its entry is 0.0039; the row's
    // member kept a gap of 3.2e-5 beside cone duals of 2.3e-4 (taking it
    // would leave the cone), and x2, fixed at 2 with the entry -1 in that
    // row, came back with that dual violation (unknown; optimal without
    // presolve). pexp_dblsubst_fixedcols_gap: the same after a doubleton
    // substitution, x2 fixed at 1 off by 4.8e-4; its x3, of entry 8703 in a
    // row of dual 200, has a bound dual of 1.7e6.
    {"dpow_dblblock_fixedcols_gap.ptf", -2611.6983283},
    {"pexp_dblsubst_fixedcols_gap.ptf", -246.410937318, ZLM_SOLVE_FREE, ZLM_OPTIMIZER_FREE, 1.0,
     2e6},
    // A reduction that replaced an ACC by a new one (a compression, fixed
    // heads of a rotated cone) left the new one active after its undo, and
    // the last steps of postsolve wrote the member duals into the new
    // ACC's block, which the task never reads. rquad_compress_freecol_memberdual:
    // a rotated cone compressed, the free x4 (cost 2, its only entry 1 in an
    // ACC row) substituted out through that row; the member's cone dual,
    // 2 + 2.2e-8 in the reduced answer, was set to 2 in the new block and x4
    // (at -14.4) kept a dual violation of 2.2e-8 (unknown; optimal without
    // presolve). rquad_fixheads_memberdual: the same after the rotated cone's
    // fixed heads were merged.
    {"rquad_compress_freecol_memberdual.ptf", -24.3092480386},
    {"rquad_fixheads_memberdual.ptf", -28.5197745875},
    // dpow_singleton_wrongsign_bounddual: x3 in [-3, 3], bounded above by
    // 1.446 through the singleton row 2 x3 <= 2.892 (its other columns fixed),
    // went out as a doubleton block through a power cone's row with the entry
    // 1291.5; its reduced cost came back as an upper bound dual of -4.3e-8
    // (the reduced answer's residual, x3 at -1.5e-4 far from the bound), which
    // the singleton's undo moved onto the row as a dual of the wrong sign,
    // judged by the row's activity 760 (unknown; optimal without presolve).
    {"dpow_singleton_wrongsign_bounddual.ptf", 0.499846177746},
    // freesubst_costswamp_dpow: the free x3 of cost -760, in the one row
    // -4 x0 - 2 x1 - 0.00222 x3 - 4 x5 >= -2 (x0, x1 fixed), went out
    // through its entry -0.00222 once the row's dual sign had fixed the row
    // at its bound, as a free column substitution or, when that was refused, as
    // the eliminator's doubleton block; both put the cost 1.37e6 on x5. The
    // reduced answer, optimal on that scale, left 3 x0 + 3 x1 - 4 x2 - 4 x4
    // <= -17.5 missed by 1.1e-7 under its dual 2e6 (unknown; optimal without
    // presolve). Its fixed columns carry bound duals of 1.6e9.
    {"freesubst_costswamp_dpow.ptf", -57227154.6431, ZLM_SOLVE_FREE, ZLM_OPTIMIZER_FREE, 2e9, 2e9},
    // Planted optima whose reduced answers missed a sign by rounding, and
    // whose repairs then found no step and called the problem ill-posed
    // (optimal without presolve). dexp_zerox2_rounddual: a dual exponential
    // cone's x2 pinned at zero; its dual (1.11, -1.1e-8, 0), the x1 entry a
    // lower-bound dual of x1 >= 0, never meets the primal cone along x2.
    // pexp_freex2_roundvalue: a primal exponential cone's cost-free x2 left
    // x1 >= 0, answered at x1 = -1.5e-8, which x2 never lifts into the cone.
    // dexp_freex1_roundvalue: a dual exponential cone's cost-free x1 left
    // x0 >= 0, answered at x0 = -1.9e-8 beside x2 = -11.4.
    // rquad_rootspinned_negdual: both roots of a rotated cone pinned at zero
    // with a tail of reduced costs near 1e-16; the shared root step of
    // length 7.9e-17 never lifted the other root's dual -5.8.
    {"dexp_zerox2_rounddual.cbf", -6.196644225733527},
    {"pexp_freex2_roundvalue.cbf", 1.9122754825964834},
    {"dexp_freex1_roundvalue.cbf", -5.830416649960732},
    {"rquad_rootspinned_negdual.cbf", 4.084983487925157},
    // rquad_zeroroot_tailcost: a rotated cone whose zero root fixed the tail
    // at zero while the other root stays positive: the cone's dual then needs
    // the tail's reduced costs covered by 2 y0 y1 with the other root's y1 at
    // zero, which the reduced problem no longer asks for, and the undo met a
    // tail reduced cost of -79928 and grew the root's dual to 1e13
    // (unknown). The cone now stays for the optimizer, which goes along the
    // dual face where the root's dual grows with the tail's: its answer
    // holds entries of 1.3e8.
    {"rquad_zeroroot_tailcost.cbf", 17.253925018438522, ZLM_SOLVE_FREE, ZLM_OPTIMIZER_FREE, 1.0,
     1e9},
    // pow_zeroleft_tailbound: a power cone (0, 2.49, x11) whose zero left
    // member fixed x11 at zero, x11 <= 0 a bound of its own and x11 in a
    // rotated cone's row as well. The other left member's dual is held at
    // zero, so the cone's dual covers no reduced cost of x11; the undo left
    // it there all the same instead of on x11's own bound, active at zero,
    // found no step and answered a primal ill-posedness certificate.
    {"pow_zeroleft_tailbound.cbf", -7.000190302448962},
    // pow_leftzero_pair: power cones (x9 - 0.837, x12, 0) and (0, -x12, a
    // row of x0, x9, x10) with x12 <= 0: the first holds x12 >= 0, and the
    // second reached the optimizer with both left members the constant 0,
    // where its right member is zero with any dual; the optimizer's set-up
    // called it primal ill-posed.
    {"pow_leftzero_pair.cbf", -4.06432256742691},
    // pexp_zerox0_x2upzero: a primal exponential cone (x10, x3 + 0.882, x11)
    // with x10 <= 0 and x11 <= 0 of their own: the zero-x0 reduction pinned
    // x1's member at zero, whose negative reduced cost the cone's dual takes
    // only beside y2 < 0; the undo left x11's upper-bound dual on the bound,
    // found no step along x0 and answered a primal ill-posedness certificate.
    {"pexp_zerox0_x2upzero.cbf", 0.9625369054542772},
    // pow_half_zeroleft_roundedroot: a power cone of weights (0.5, 0.5),
    // (a row of x0 and x3, 0, a row of x2 and x4), whose first left member
    // presolve's fixings left at the constant 7.5e-18: its one non-constant
    // member became a zero cone, whose dual 1.25 came back beside roots'
    // duals of 1e-9 (the scaled constants), far outside the dual cone.
    {"pow_half_zeroleft_roundedroot.cbf", -1.3346331715963167},
    // pow_zeroleft_pinnedright: a power cone (1.72, x5, a row of x1 and x2)
    // with x5 <= 0 of its own: once presolve had fixed x5 at zero, the
    // singleton reduction bounded the right member by [-0, 0], and its undo
    // divided by that zero width (duals NaN).
    {"pow_zeroleft_pinnedright.cbf", -1.2339520023026407},
    // dexp_freex0_rowx2_freex1 (dual form): a dual exponential cone whose x0
    // is free of cost and rows, x1 free of cost and (by then) of rows, and
    // x2 in a row that a later reduction took out. The reduced answer put
    // x1 at -1.72 with x2 = 0, which no x0 reaches; the undo moved x2, whose
    // row it could not see, and left that row 3.4 off.
    {"dexp_freex0_rowx2_freex1.cbf", -4.726465552571192, ZLM_SOLVE_DUAL},
    // pow_half_zeroleft_roundedright: a power cone of weights (0.5, 0.5),
    // (a row of x0 and x1, 0, a row of x0 and x3), whose right member
    // presolve's fixings left at the constant -2.2e-16: as a rotated cone
    // with a zero root constant it was called primal infeasible by a
    // certificate worth 5e-32, which the final check refused (unknown).
    {"pow_half_zeroleft_roundedright.cbf", -39.9631193392227},
};

class ConicFiles : public ::testing::TestWithParam<Case> {
protected:
  void SetUp() override
  {
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  }
  void TearDown() override
  {
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
};

TEST_P(ConicFiles, PresolvedAnswerMeetsTheCones)
{
  const Case &c = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/prslv/" + c.file;
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, c.form), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, c.optimizer), 0);
  const Problem p = gather(task);
  int32_t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  const Solution s = fetch(task, p);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << c.file;
  EXPECT_EQ(s.prosta, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS);
  const double tol = 1e-6, scale = 1.0 + std::fabs(c.optimum);
  const Check r = check(p, s, 1.0, tol);
  EXPECT_NEAR(r.pobj, c.optimum, tol * scale);
  EXPECT_NEAR(r.dobj, c.optimum, tol * scale);
  EXPECT_LE(r.pviol, tol);
  EXPECT_LE(r.dviol, tol * c.dualsize);
  EXPECT_TRUE(r.pcone);
  EXPECT_TRUE(r.dcone);
  // The data and the optima are of size 1 to 100: an answer far larger is
  // a repair gone along a direction the problem does not need (it may still
  // meet the relative tolerances, but prints without its digits).
  double largest = 0.0;
  for (const std::vector<double> *v : {&s.xx, &s.y, &s.slx, &s.sux, &s.doty})
    for (double e : *v) largest = std::max(largest, std::fabs(e));
  EXPECT_LE(largest, c.largest) << c.file;
}

INSTANTIATE_TEST_SUITE_P(Reproducers, ConicFiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                           // Named by the file and the form it is solved in.
                           std::string name = info.param.file;
                           name = name.substr(0, name.find('.'));
                           if (info.param.form == ZLM_SOLVE_PRIMAL) name += "_primal";
                           if (info.param.form == ZLM_SOLVE_DUAL) name += "_dual";
                           return name;
                         });

}  // namespace
