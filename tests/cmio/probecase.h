// The probing tests' helpers: the integer points of a small problem by
// enumeration, a probing run on a copy of its bounds, and runs on random
// problems.
#ifndef ZOLMA_TESTS_CMIO_PROBECASE_H
#define ZOLMA_TESTS_CMIO_PROBECASE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"

namespace probecase {

inline const ZLMI_settings settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);

// Every integer point of the box [lb, ub] (finite, small) that meets the rows.
inline std::vector<std::vector<double>> points(const ZLMI_prob &p)
{
  std::vector<std::vector<double>> out;
  std::vector<double> x(p.lb);
  for (;;) {
    if (ZLMI_prob_maxviol(p, x.data()) <= 1e-9) out.push_back(x);
    int32_t j = 0;
    while (j < p.numvar && x[j] >= p.ub[j]) x[j] = p.lb[j], ++j;
    if (j == p.numvar) return out;
    x[j] += 1;
  }
}

struct Probed {
  bool feasible = false;
  std::vector<double> lb, ub;
  ZLMI_proberesult res;
};

inline Probed probe(const ZLMI_prob &p, int64_t budget = 1000000, double theta = 0.01,
                    bool implications = true)
{
  Probed out;
  out.lb = p.lb;
  out.ub = p.ub;
  out.feasible = ZLMI_prober_run(p, settings, out.lb.data(), out.ub.data(), budget, theta,
                                 implications, &out.res);
  return out;
}

// Probes trials random problems of make(rng) (rng seeded with seed): a
// problem that probing finds infeasible must have no integer point, and is
// counted in *infeasible when given; check(problem, its points, the run)
// judges every other one.
template <class Make, class Check>
void randomruns(int32_t trials, uint32_t seed, Make make, Check check,
                int64_t *infeasible = nullptr)
{
  std::mt19937 rng(seed);
  for (int32_t trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE(trial);
    const ZLMI_prob p = make(rng);
    const std::vector<std::vector<double>> pts = points(p);
    const Probed r = probe(p);
    if (r.feasible) {
      check(p, pts, r);
      continue;
    }
    EXPECT_TRUE(pts.empty());
    if (infeasible) ++*infeasible;
  }
}

}  // namespace probecase

#endif
