// The presolve's persistent probing state (presol_prober.h).
#include "cmio/include/presol_prober.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "cmio/include/miorel.h"

// Returns 0 with a new prober that the caller owns and releases through ZLMI_prober_free, or 1
// with *out null when the allocation fails.
int32_t ZLMI_prober_create(double theta, ZLMI_prober **out)
{
  *out = new (std::nothrow) ZLMI_prober;
  if (!*out) return 1;
  (*out)->theta = theta;
  return 0;
}

void ZLMI_prober_free(ZLMI_prober **prober)
{
  // Deleting null does nothing, so a second call on the same pointer is harmless; prober itself
  // must not be null.
  delete *prober;
  *prober = nullptr;
}

double ZLMI_probing_score(const ZLMI_prob &prob, const ZLMI_relations *rels, int32_t j,
                          int32_t stored1, int32_t stored0)
{
  int32_t down = 0, up = 0;
  ZLMI_var_getlocks(prob, j, &down, &up);
  double c0 = 0.0, c1 = 0.0, i0 = stored1, i1 = stored0;
  if (rels && static_cast<size_t>(j) < rels->vars.size()) {
    constexpr int32_t derived = 0;
    c0 = ZLMI_var_getnumcliques(*rels, j, false);
    c1 = ZLMI_var_getnumcliques(*rels, j, true);
    for (int32_t r = 0; r < 2; ++r) {
      i0 += ZLMI_var_getnumimpls(*rels, j, 0, r, derived);
      i1 += ZLMI_var_getnumimpls(*rels, j, 1, r, derived);
    }
  }
  // The 1.0 in each factor keeps a side without locks, cliques or implications from zeroing the
  // product: with all counts zero the score is log(1) = 0.
  return std::log((down + 100.0 * c1 + 10.0 * i0 + 1.0) * (up + 100.0 * c0 + 10.0 * i1 + 1.0));
}

bool ZLMI_prober_comparecand(const ZLMI_probecand &a, const ZLMI_probecand &b)
{
  // Higher keys come first; equal keys fall back to the column index, so the order is
  // deterministic.
  if (a.key != b.key) return a.key > b.key;
  return a.var < b.var;
}

bool ZLMI_prober_overbudget(const ZLMI_prober &prober, int64_t base, int64_t extra,
                            const ZLMI_proberesult *res)
{
  int64_t probes = prober.probes, found = prober.fixed + prober.substituted;
  // A running probe's results are not in the prober's totals yet, so res adds them here.
  if (res) {
    probes += res->probes;
    found += res->fixed + static_cast<int64_t>(res->subst.size());
  }
  const double avg = static_cast<double>(found) / static_cast<double>(std::max<int64_t>(probes, 1));
  // Earlier runs enlarge the budget only above 0.25 finds per probe. With 40 finds in 100 probes,
  // run 3 and base 1000, the factor is 3 * 3 and the limit 9000; with 20 finds it is 2 and 2000.
  const double runs = avg > 0.25 ? std::min(prober.runs, 5) : 1;
  const double factor = std::min(5.0 * avg + 1.0, 6.0) * std::max(runs, 1.0);
  return prober.work + extra >= static_cast<int64_t>(factor * static_cast<double>(base));
}

bool ZLMI_prober_run(ZLMI_prober *prober, const ZLMI_prob &prob, const ZLMI_settings &s, double *lb,
                     double *ub, int64_t base, bool implications, const ZLMI_relations *rels,
                     ZLMI_proberesult *out)
{
  *out = ZLMI_proberesult{};
  // Counted before the budget test, which reads runs.
  ++prober->runs;
  if (prober->probecounts.size() < static_cast<size_t>(prob.numvar))
    prober->probecounts.resize(static_cast<size_t>(prob.numvar), 0);
  // An exhausted budget returns true, meaning no infeasibility was found, with out left empty.
  if (ZLMI_prober_overbudget(*prober, base)) return true;
  // The stored implications of each binary by the value that implies them.
  std::vector<int32_t> stored[2];
  if (prober->stored && !prober->stored->empty())
    for (std::vector<int32_t> &n : stored) n.assign(static_cast<size_t>(prob.numvar), 0);
  if (!stored[0].empty())
    for (const ZLMI_probeimpl &e : *prober->stored)
      if (e.x >= 0 && e.x < prob.numvar && (e.value & ~1) == 0)
        ++stored[e.value][static_cast<size_t>(e.x)];
  std::vector<ZLMI_probecand> cand;
  std::vector<double> score;
  double top = 0.0;
  for (int32_t j = 0; j < prob.numvar; ++j) {
    if (!prob.isint[j] || lb[j] != 0.0 || ub[j] != 1.0) continue;
    const auto at = static_cast<size_t>(j);
    score.push_back(stored[0].empty()
                        ? ZLMI_probing_score(prob, rels, j)
                        : ZLMI_probing_score(prob, rels, j, stored[1][at], stored[0][at]));
    top = std::max(top, score.back());
    cand.push_back({0.0, j});
  }
  // One more probe costs more than the whole score range, so less probed columns go first: with
  // top 4 and g 5, an unprobed column of score 0 has key 0, a once probed one of score 4 has key
  // -1.
  const double g = 1.0 + top;
  for (size_t q = 0; q < cand.size(); ++q)
    cand[q].key = score[q] - g * prober->probecounts[static_cast<size_t>(cand[q].var)];
  std::sort(cand.begin(), cand.end(), ZLMI_prober_comparecand);
  ZLMI_probeplan plan;
  plan.order.reserve(cand.size());
  for (const ZLMI_probecand &c : cand) plan.order.push_back(c.var);
  // The plan borrows the prober's vector, which must not be resized during the call.
  plan.visits = &prober->probecounts;
  plan.stored = prober->stored;
  plan.overbudget = [&](int64_t work, const ZLMI_proberesult &res) {
    return ZLMI_prober_overbudget(*prober, base, work, &res);
  };
  const bool feasible =
      ZLMI_prob_probeplanned(prob, s, lb, ub, prober->theta, implications, &plan, out);
  // The totals are updated even when the probing proves infeasibility.
  prober->work += plan.work;
  prober->fixed += out->fixed;
  prober->tightened += out->tightened;
  prober->substituted += static_cast<int64_t>(out->subst.size());
  prober->probes += out->probes;
  prober->implications += out->implications;
  return feasible;
}
