// The presolve's probing state: kept across the probing runs of one solve,
// so that a later run takes first the binaries probed least often and all
// runs together share one work budget.
//
// A run orders the binaries by a key, score - G x (times probed before),
// G one more than the largest score, so that a binary probed fewer times
// always comes first and among those probed equally often the higher
// score (ZLMI_probing_score); equal keys go by ascending position. The
// budget is cumulative: with P probes so far over all runs and a the
// fixings and substitutions per probe (P below 2 taken as 1), the runs are
// over budget once their work reaches (5a + 1) b c, b the budget base and
// c the number of runs (at most 5) when a is above 0.25, else 1. The factor
// 5a + 1 is held at 6 at most, as a single run has always held it: a run
// whose fixings cascade would otherwise probe far past its budget.
#ifndef ZOLMA_CMIO_PRESOL_PROBER_H
#define ZOLMA_CMIO_PRESOL_PROBER_H

#include <cstdint>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"

struct ZLMI_relations;

struct ZLMI_prober {
  double theta = 0.01;               // coefficient guard of the substitutions
  std::vector<int32_t> probecounts;  // by variable: times taken as a candidate
  int64_t work = 0;                  // over all runs
  // Totals over all runs.
  int64_t fixed = 0, tightened = 0, substituted = 0, probes = 0, implications = 0;
  int32_t runs = 0;
  // Probing runs of one presolve: each after the first follows the
  // reductions that the previous run's findings set off (on the miplib3
  // set three reach a second run, which finds nothing more there).
  int32_t passes = 3;
  // Implications of earlier runs that a run applies in its probes (the
  // plan's stored implications); null for none.
  const std::vector<ZLMI_probeimpl> *stored = nullptr;
};

// A probing candidate: its key and variable.
struct ZLMI_probecand {
  double key = 0.0;
  int32_t var = -1;
};

// A prober with the coefficient guard theta; 1 when out of space.
int32_t ZLMI_prober_create(double theta, ZLMI_prober **out);
// Frees a prober made by ZLMI_prober_create and nulls the pointer; null
// accepted.
void ZLMI_prober_free(ZLMI_prober **prober);

// The score of binary j: ln((D + 100 C1 + 10 I0 + 1)(U + 100 C0 + 10 I1 + 1)),
// D and U its down- and up-locks, C0 and C1 the cliques holding j and its
// complement, I0 and I1 its derived implications of j = 1 and j = 0; the
// cliques and implications count only when rels is given. stored1 and
// stored0 add implications of j = 1 and j = 0 kept elsewhere (the stored
// implications of earlier runs) to I0 and I1.
double ZLMI_probing_score(const ZLMI_prob &prob, const ZLMI_relations *rels, int32_t j,
                          int32_t stored1 = 0, int32_t stored0 = 0);
// Whether a comes before b: the larger key first, equal keys by ascending
// variable.
bool ZLMI_prober_comparecand(const ZLMI_probecand &a, const ZLMI_probecand &b);
// Whether the runs' work, with extra work and the counts of res of a run
// under way added to the totals, is over the budget for base.
bool ZLMI_prober_overbudget(const ZLMI_prober &prober, int64_t base, int64_t extra = 0,
                            const ZLMI_proberesult *res = nullptr);

// One probing run over the binaries of lb, ub (ZLMI_prob_probeplanned with
// the prober's order and budget); the counts of out join the totals and
// the work the prober's. A run that finds the budget spent probes nothing.
// False when the bounds are proved infeasible.
bool ZLMI_prober_run(ZLMI_prober *prober, const ZLMI_prob &prob, const ZLMI_settings &s, double *lb,
                     double *ub, int64_t base, bool implications, const ZLMI_relations *rels,
                     ZLMI_proberesult *out);

#endif
