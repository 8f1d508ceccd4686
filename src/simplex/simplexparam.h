// Settings of the classic simplex and their defaults. Four-entry fields hold
// one value per slot (the phases a run goes through); every caller starts
// from simplex_default_settings.
#ifndef ZOLMA_SIMPLEX_SIMPLEXPARAM_H
#define ZOLMA_SIMPLEX_SIMPLEXPARAM_H

#include <cstdint>

struct simplexparamt {
  int32_t optimizer;         // 0 driver's choice, 1 primal, 2 dual
  int32_t bioptimizer;       // simplex of the clean-up run: 0 chosen, 1 primal, 2 dual
  int32_t hotstart;          // start kind of a run
  int32_t perturb_method;    // cost perturbation of the dual loop
  int32_t pairreduce_state;  // 2: pair reduction off or done
  int32_t reserved0;
  int32_t scaling;          // 1: no scaling
  int32_t scaling_noround;  // scale factors not rounded to powers of two
  // Not 0 (with scaling not 1): the driver scales the problem before the
  // engines, which scale their own copies besides. 0, the default: the
  // engines' scaling alone (on netlib the driver's on top took the primal
  // simplex from 49732 to 63394 iterations, the dual from 32962 to 33817).
  int32_t driverscaling;
  int32_t driver_flag_a;
  int32_t objsense;
  int32_t driver_flag_b;
  int32_t driver_flag_c;
  int32_t dualize;  // solve the dual instead: 0 by the driver's rule, 1 never, 2 always
  // Not 0: the driver's own dualization decision takes the optimizer as
  // mirrored (1 and 2 exchanged) for the dual and skips the objective-limit
  // exclusions.
  int32_t dualswap;
  int32_t driver_flag_e;
  int32_t driver_count_a;
  int32_t reserved1;
  int32_t recompute_duals;
  int32_t reserved2;
  // The primal simplex's duplicate-vector run of a cold start (not 0: a
  // first run on the problem with its column singletons and parallel
  // columns merged, without costs; 0 the default: none). With a select
  // method set, the classic iteration takes the groups of those columns
  // into the long step of its phase two instead.
  int32_t colprep;
  // The primal simplex's feasibility-first run of a cold start: 0 none
  // (the default), 1 or 2 a run on implied bounds, 3 or more the dual
  // simplex on the problem without costs; the main run then starts from
  // the basis found.
  int32_t feasrun;
  // The dual simplex's compressed start of a cold run: 0 none (the
  // default), 1 the run with boxed and fixed items at zero, 2 a run on
  // random boxes first, 3 or more a primal run on one-sided bounds first.
  int32_t compress;
  // Not 0: the driver compresses fixed variables and free constraints away
  // before the engines (as it always does after its presolve); 0, the
  // default, by the compress switch alone.
  int32_t driver_compress;
  int32_t crash[4];
  int32_t maxiter[4];
  int32_t reserved4[4];
  int32_t reserved5[4];
  int32_t zeroiter[4];
  int32_t reserved6[4];
  int32_t reserved7[4];
  int32_t maxbadevents[4];
  int32_t selectifmethod[4];
  int32_t select_method[4];
  int32_t lu_threshold[4];
  double tolx[4];
  double tols[4];
  double pivottol[4];
  int32_t objbound_lo_on;
  double objbound_lo;  // read only with objbound_lo_on
  int32_t objbound_up_on;
  double objbound_up;  // read only with objbound_up_on
  int32_t flip_mode;
  // The driver's presolve of a run without a start: 0 off, 1 on, 2 on
  // unless maxiter of slot 0 is below 51 (the default).
  int32_t presolveuse;
  // The dual simplex's iteration loop: 0 the engine of dsimplex, 1 the
  // loop over the update routines (dsimplexselect) for cold starts. The
  // engine is the default: on the 16 netlib instances of the benchmark the
  // loop takes 34339 iterations against 32962 and 0.41 s against 0.31 s
  // (shifted geometric mean), slower per iteration on the larger ones.
  int32_t dual_loop;
  // Presolve settings handed on by the driver: its print level (negative
  // counts as 0), four integer options (dualize and fold modes, the two
  // work thresholds of the dependency check, each taken when positive),
  // a mode (bounding the passes of the repeated stages), the most
  // reductions (-1 unlimited) and six tolerances (primal
  // and dual feasibility, the smallest entry, the absolute and relative
  // dependency tolerances, and a bound perturbation taken when positive).
  int32_t presolvelevel;
  int32_t presolve_int1;
  int32_t presolveopt[4];
  int32_t presolvemode;
  int32_t presolvemaxred;
  double presolvetol[6];
  int32_t deblev;
  int32_t reserved8;
  int32_t logartificials;
  int32_t timing;
  int32_t logfreq[4];
  int32_t reserved9[4];
  double lupivtol;  // relative pivot threshold of the basis LU
  // The presolve's relative pivot threshold of its dependency check on the
  // sparse LU, handed on by the driver.
  double presolvefill;
  // The primal simplex's sifting: the share (0 to 100) that decides how much
  // wider than tall a problem must be to be sifted (0: never), and the
  // choice 0 by the problem's shape, 1 whenever the free variables
  // outnumber the constraints, -1 never.
  int32_t primalfreq;
  int32_t sift;
};

// The settings record under the name the engines' callers use for it.
using simplex_settings = simplexparamt;

// Writes the default of every field that has one; compress is 0.
void simplex_default_settings(simplexparamt *par);

// The work sizes (counts of entries) of the classic simplex on numcon rows
// and numvar columns: integer main, integer fixed, double main and double
// fixed area. Each covers the LU factorization of an m x m basis and its
// sparse solves besides the engine's own arrays.
//
// The primal simplex alone: 14m + 15n and 5m + 6n integers, 6m + 4n and
// 11m + 2n doubles, plus the LU's share of each area.
void psimplex_worksizes(int32_t numcon, int32_t numvar, int64_t *imain, int64_t *ifixed,
                        int64_t *dmain, int64_t *dfixed);
// The dual simplex alone: 17m + 6n and 8m + 2n integers, 3m + 4n and
// 8m + n doubles, plus the LU's share of each area.
void dsimplex_worksizes(int32_t numcon, int32_t numvar, int64_t *imain, int64_t *ifixed,
                        int64_t *dmain, int64_t *dfixed);
// Both engines and the driver: per area the larger of the two engines'
// sizes, the integer main area at least 2m + n, the integer fixed and the
// double main area at least m + n. The settings are not read.
void simplex_worksizes(const simplexparamt *par, int32_t numcon, int32_t numvar, int64_t *imain,
                       int64_t *ifixed, int64_t *dmain, int64_t *dfixed);

#endif
