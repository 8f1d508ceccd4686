// The classic primal simplex: its entry, the main run and the sifting run
// for problems with many more variables than constraints.
//
// psimplex_optimize (declared with the dual simplex in dsimplex.h) first
// tries psimplex_sift; when the problem is wide the sifting solves a
// sequence of working problems made of the basic variables and the most
// attractive others, and hands its last basis to the main run, which then
// solves the whole problem from it (psimplex_run). The answer is always the
// main run's on the problem as given, so the sifting never decides a
// status by itself.
#ifndef ZOLMA_SIMPLEX_PSIMPLEX_H
#define ZOLMA_SIMPLEX_PSIMPLEX_H

#include <cstdint>

#include "simplex/dsimplex.h"

// The main run of the primal simplex: phase one on the sum of the bound
// violations, phase two on the costs, and the finish on the problem as
// given (see dsimplex.h for the outcome). Starts from the basis of the
// status keys when hotstart is set (repaired to numcon basic items as the
// dual simplex does).
void psimplex_run(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                  const simplexprobt *prob, int32_t hotstart, simplexsolt *sol);

// What a sifting run hands on.
struct psimplex_siftresult {
  int32_t ran = 0;         // 1: the problem was sifted
  int32_t passes = 0;      // working problems solved
  int32_t iterations = 0;  // simplex iterations over all passes
  int32_t finished = 0;    // 1: the last pass left no attractive variable out
};

// Decides whether the problem is wide (by par->sift and par->primalfreq)
// and, if so, sifts it. On return with ran set, skc and skx hold the start
// for the main run (exactly numcon basic items when the passes found a
// basis) and *hotstart is 1; otherwise nothing was written. The work
// arrays are allocated here and released before return; a shortage of
// memory sets stat->trmcode to 1.
void psimplex_sift(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                   const simplexprobt *prob, int32_t *hotstart, int32_t *skc, int32_t *skx,
                   psimplex_siftresult *res);

#endif
