// The steps of the classic simplex driver around its engines. simplex_optimize
// (declared with the engines in dsimplex.h) solves a problem without
// constraints at once by the costs' signs; otherwise it raises the progress
// code 50. A run without a start first has its pairs of absolute-value
// rows reduced (simplex_prereduce; not with pairreduce_state 2), solves
// the reduced problem by the steps below and maps the answer back
// (simplex_prerestore). A run
// without a start is presolved when presolveuse says so
// (copies of the problem; presolve's own events reach the progress
// function): the engines solve what presolve leaves (or presolve answers
// itself) and the basic postsolve maps the solution, its status keys and
// the heading back; a run stopped by a limit or the progress function is
// postsolved as well. Without presolve the driver solves a ranged item
// with equal bounds as fixed (returning it at
// upper when its upper bound dual is the larger, else at lower), with
// par->compress or par->driver_compress set takes fixed variables and free constraints out by the
// compression rule (simplexrules) and puts them back afterwards, and runs
// simplex_runengines on what is left. When simplex_dualizedecision says so
// it solves the dual (dualize) with the engines instead and maps the
// solution and basis back; superbasic items left by that mapping are
// finished by the primal simplex.
// Code 51 is raised on every return; the answer of code 50 stops the call
// (trmcode 3, 4 or 5 and no status), that of code 51 becomes the trmcode
// when the run left it 0. An optimizer above 3 is fatal ("Optimizer : %d"),
// and 3 outside the clean-up run (hot starts 7 to 9) fails an internal check.
#ifndef ZOLMA_SIMPLEX_SIMPLEXDRIVER_H
#define ZOLMA_SIMPLEX_SIMPLEXDRIVER_H

#include <cstdint>

struct sysenvt;
struct simplexparamt;
struct simplexstatt;
struct simplexprobt;
struct simplexsolt;
struct prslv_stats;
struct prslv_settings;
struct simplexkeept;

// The progress of the driver's presolve: the record's progress function
// (of the statistics) called with the presolve's own event code, its
// answer unmapped (the presolve maps it); 0 without a function.
struct simplex_presolverecord {
  sysenvt *sys;
  const simplexstatt *stat;
};
int32_t simplex_presolveprogress(void *record, int32_t code, prslv_stats *stats);

// The settings of the driver's presolve from the driver's own: print
// level, timing, use, the integer options, the mode (the passes of the
// repeated stages: a negative mode means one, except for a start of which
// nothing is kept, where it leaves them unbounded), the most reductions,
// the tolerances with the pivot tolerances of the dependency check (1e-8
// and presolvefill); what is kept of the start hotstart (keep) and the
// records a basic postsolve needs.
void simplex_presolvesettings(const simplexparamt *par, int32_t hotstart, const simplexkeept *keep,
                              prslv_settings *settings);

// The choice and run of the engines (the contract of simplex_optimize in
// dsimplex.h, without the driver's own steps above).
void simplex_runengines(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                        const simplexprobt *prob, int32_t hotstart, simplexsolt *sol);

// Whether the driver solves the dual of the problem (m rows, n columns) in
// place of the problem itself: never without rows or columns or with
// dualize 1. With dualswap clear, dualize 2 dualizes; otherwise an
// objective lower limit under the dual simplex, an upper limit under the
// primal simplex or a maxiter of slot 0 below 1000 keep the problem, and
// else the rule decides. With dualswap set the optimizer is taken as
// mirrored (1 and 2 exchanged), and a maxiter of slot 0 below 1000 leaves
// only dualize 2 to dualize. The rule (simplex_dualizerule, on the dual's
// dimensions and the fixed variables) runs for dualize 0 alone and writes
// stat->dualdecision; any other value but 2 keeps the problem. *optimizer
// (may be null) receives the optimizer for the dual: the settings' one,
// mirrored under dualswap. kind is the hot-start kind (0 none).
int32_t simplex_dualizedecision(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                                const simplexprobt *prob, int32_t kind, int32_t *optimizer);

// A problem without constraints: each variable goes to the bound its cost
// points to (status LO or UP, the cost in slx or sux), or with cost 0 to its
// lower bound for LO, its upper bound for UP, FX and RA and 0 for FR (status
// SB); optimal. A cost pointing to a missing bound makes the problem dual
// infeasible: the last such variable moves by 1 against its cost (status SB),
// every other value is 0, the certificate DUAINFEASCER.
void simplex_solvenoconstraints(const simplexprobt *prob, simplexsolt *sol);

// Whether a solution still holds a superbasic item that a basic solution
// may not: status SB on any item but a free one within tolx of zero. The
// driver then finishes a dual simplex run with the primal simplex.
int32_t simplex_superbasicleft(int32_t numcon, int32_t numvar, const int32_t *bkc,
                               const int32_t *bkx, const int32_t *skc, const int32_t *skx,
                               const double *xc, const double *xx, double tolx);

#endif
