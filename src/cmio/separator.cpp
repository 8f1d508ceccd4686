// The separator record, the timed calls of its callbacks, the queue of
// bound changes and the cut selection by efficacy and orthogonality.
#include "cmio/include/separator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "cmio/include/miores.h"

namespace {

double seconds(std::chrono::steady_clock::time_point t0)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// Returns null when memory runs out or when init reports a nonzero result, so the caller needs
// only one test. The three thresholds are copied from s here; the setters can change them later
// for this separator alone.
ZLMI_separator *ZLMI_separator_create(const char *name, int32_t family, ZLMI_sepexec_f execute,
                                      ZLMI_sepfree_f free, const ZLMI_settings &s,
                                      ZLMI_sepinit_f init, ZLMI_sepselect_f select)
{
  ZLMI_separator *sep = nullptr;
  try {
    sep = new ZLMI_separator;
    sep->name = name;
  } catch (const std::bad_alloc &) {
    // If the allocation itself threw, sep is still null and the delete does nothing.
    delete sep;
    return nullptr;
  }
  sep->family = family;
  sep->execute = execute;
  sep->free = free;
  sep->select = select;
  sep->mineff = s.cut_min_efficacy;
  sep->releff = s.cut_rel_efficacy;
  sep->minorth = s.cut_min_orthogonality;
  // The free callback runs even after a failed init, so it must accept whatever state init left
  // behind. The call also nulls sep, which makes the return below yield null.
  if (init && init(sep) != 0) ZLMI_separator_free(&sep);
  return sep;
}

int32_t ZLMI_separator_selectcuts(ZLMI_separator *sep, const double *x, int32_t n, int32_t limit,
                                  ZLMI_cutlist *list)
{
  return ZLMI_cutsel_select(&sep->candidates, x, n, limit, sep->mineff, sep->releff, sep->minorth,
                            list);
}

// Selects by efficacy alone, with no relative threshold or orthogonality test. A negative limit
// means no cap and leaves the cuts in latest-first order.
int32_t ZLMI_separator_addviolatedcuts(ZLMI_separator *sep, const double *x, int32_t, int32_t limit,
                                       ZLMI_cutlist *list)
{
  std::vector<ZLMI_cut *> &c = sep->candidates.cuts;
  std::vector<std::pair<double, size_t>> order;
  try {
    for (size_t k = c.size(); k-- > 0;) {
      const double eff = ZLMI_cut_efficacy(c[k], x);
      if (eff > sep->mineff) order.push_back({eff, k});
    }
    // Stable: at equal efficacy the later candidate still comes first.
    if (limit >= 0)
      std::stable_sort(order.begin(), order.end(),
                       [](const auto &a, const auto &b) { return a.first > b.first; });
    int32_t added = 0;
    for (const auto &[eff, k] : order) {
      if (limit >= 0 && added >= limit) break;
      // A cut that list already holds does not use up the limit: with limit 2 and three violated
      // cuts, the first of them already in list, the other two are both added.
      if (list->find(c[k]) >= 0) continue;
      if (int32_t r = list->add(c[k])) return r;
      ++added;
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  // Candidates that were passed over go too; the error returns above leave them all in place.
  sep->candidates.clear();
  return 0;
}

void ZLMI_separator_free(ZLMI_separator **sep)
{
  if (!sep || !*sep) return;
  // The callback runs first, while the record and its buffer store still exist.
  if ((*sep)->free) (*sep)->free(*sep);
  ZLMI_bufferstore_release(&(*sep)->store);
  delete *sep;
  *sep = nullptr;
}

void ZLMI_separator_setfrequency(ZLMI_separator *sep, int32_t basefreq, double failratio,
                                 int64_t minexec)
{
  sep->basefreq = basefreq;
  sep->failratio = failratio;
  sep->minexec = minexec;
}

void ZLMI_separator_setminefficacy(ZLMI_separator *sep, double value) { sep->mineff = value; }

void ZLMI_separator_setrelefficacy(ZLMI_separator *sep, double value) { sep->releff = value; }

void ZLMI_separator_setminorthogonality(ZLMI_separator *sep, double value) { sep->minorth = value; }

void ZLMI_separator_setpool(ZLMI_separator *sep, ZLMI_cutpool *pool) { sep->pool = pool; }

int32_t ZLMI_separator_getfrequency(const ZLMI_separator *sep) { return sep->basefreq; }

double ZLMI_separator_getlasttime(const ZLMI_separator *sep) { return sep->lasttime; }

double ZLMI_separator_getlastselecttime(const ZLMI_separator *sep) { return sep->lastselecttime; }

// Adds to the caller's counters and zeroes its own, so that repeated calls count each execution
// once.
void ZLMI_separator_takecounts(ZLMI_separator *sep, int64_t *executions, int64_t *fruitless)
{
  *executions += sep->executions;
  *fruitless += sep->fruitless;
  sep->executions = sep->fruitless = 0;
}

int32_t ZLMI_separator_takecandidates(ZLMI_separator *sep, ZLMI_cutlist *list)
{
  std::vector<ZLMI_cut *> &c = sep->candidates.cuts;
  // Each cut leaves the candidates before it is handed over, so a failing take leaves only the
  // cuts not yet tried.
  while (!c.empty()) {
    ZLMI_cut *cut = c.back();
    c.pop_back();
    // The candidate list's reference moves into list.
    if (list->active) ZLMI_cut_addref(cut, true), ZLMI_cut_release(&cut, false);
    if (int32_t r = list->take(cut)) return r;  // take released it
  }
  return 0;
}

int32_t ZLMI_separator_addcut(ZLMI_separator *sep, const int32_t *ind, const double *val,
                              int32_t nz, double up, int32_t rank)
{
  ZLMI_cut *cut = nullptr;
  // A cut that cannot be created is dropped without an error, and found stays as it was.
  if (ZLMI_cut_create(ind, val, nz, up, &cut)) return 0;
  cut->family = sep->family;
  cut->rank = rank;
  ++sep->found;
  if (sep->candidates.add(cut) == 0 && sep->pool) ZLMI_cutpool_add(sep->pool, cut);
  ZLMI_cut_release(&cut, false);
  return 0;
}

// Only queues the change; ZLMI_separator_applyboundchanges reads kind 0 as an upper bound and kind
// 1 as a lower one.
int32_t ZLMI_separator_addboundchange(ZLMI_separator *sep, int32_t var, int32_t kind, double value)
{
  try {
    sep->boundchanges.push_back({value, kind, var});
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

int32_t ZLMI_separator_execute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool atroot,
                               int32_t budget, int32_t round, int32_t *result)
{
  const auto t0 = std::chrono::steady_clock::now();
  // Counts the cuts of this call only; ZLMI_separator_addcut raises it from within the callback.
  sep->found = 0;
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  if (int32_t r = sep->execute(sep, d, atroot, budget, round, result)) return r;
  if (*result != ZLMI_SEPARATORRES_NO_EXEC) {
    ++sep->executions;
    // Queued bound changes do not raise found, so a run that yields nothing else counts as
    // fruitless.
    if (sep->found == 0) ++sep->fruitless;
  }
  sep->totalfound += sep->found;
  sep->lasttime = seconds(t0);
  sep->totaltime += sep->lasttime;
  return 0;
}

int32_t ZLMI_separator_applyboundchanges(ZLMI_separator *sep, const ZLMI_prob &prob, double *lb,
                                         double *ub)
{
  int32_t applied = 0;
  for (const ZLMI_boundchange &c : sep->boundchanges) {
    double v = c.value;
    // The tolerance keeps rounding noise from costing a whole unit: an upper bound of 2.9999999995
    // becomes 3, not 2, while 2.7 still becomes 2.
    if (prob.isint[c.var]) v = c.kind == 0 ? std::floor(v + 1e-9) : std::ceil(v - 1e-9);
    if (c.kind == 0 && v < ub[c.var]) {
      ub[c.var] = v;
      ++applied;
    } else if (c.kind == 1 && v > lb[c.var]) {
      lb[c.var] = v;
      ++applied;
    }
  }
  sep->boundchanges.clear();
  return applied;
}

int32_t ZLMI_separator_select(ZLMI_separator *sep, const double *x, int32_t n, int32_t limit,
                              ZLMI_cutlist *list)
{
  const auto t0 = std::chrono::steady_clock::now();
  const int32_t c0 = list->size();
  const int32_t r = sep->select ? sep->select(sep, x, n, limit, list) : 0;
  // Taken as a difference because list may already hold cuts, and before the error test so that
  // cuts added ahead of a failure are counted.
  sep->selected = list->size() - c0;
  sep->totalselected += sep->selected;
  if (r) return r;
  sep->lastselecttime = seconds(t0);
  sep->totalselecttime += sep->lastselecttime;
  return 0;
}

int32_t ZLMI_cutsel_select(ZLMI_cutlist *candidates, const double *x, int32_t n, int32_t limit,
                           double e, double r, double o, ZLMI_cutlist *list)
{
  struct entry {
    ZLMI_cut *cut;
    double eff, orth, score;
  };
  // Only -1 lifts the cap; a lower limit puts the target below the current size and selects
  // nothing. The sum is formed in 64 bits so that a large limit cannot overflow.
  const int64_t target = limit == -1 ? std::numeric_limits<int32_t>::max()
                                     : static_cast<int64_t>(list->size()) + limit;
  std::vector<entry> es;
  std::vector<double> dense;
  try {
    dense.assign(n, 0.0);
    es.reserve(candidates->cuts.size());
  } catch (const std::bad_alloc &) {
    return 1;
  }
  double best = 0.0;
  for (ZLMI_cut *cut : candidates->cuts) {
    const double eff = ZLMI_cut_efficacy(cut, x);
    es.push_back({cut, eff, 1.0, eff + 1.0});
    best = std::max(best, eff);
  }
  double t = std::max(e, -1.0);
  // A negative r switches the relative test off. With e = 0.01, r = 0.1 and a best efficacy of
  // 0.5, t becomes 0.05.
  if (r >= 0) t = std::max(r * best, t);
  while (!es.empty() && list->size() < target) {
    size_t k = 0;
    for (size_t i = 1; i < es.size(); ++i)
      if (es[i].score > es[k].score) k = i;
    const entry sel = es[k];
    es[k] = es.back();
    es.pop_back();
    // Skips rather than stops, since the score also contains orthogonality: with t = 0.05,
    // efficacy 0.04 and orthogonality 1 score 1.04, ahead of a usable cut with 0.3 and 0.6.
    if (!(sel.eff > t)) continue;
    if (int32_t rr = list->add(sel.cut)) return rr;
    for (size_t q = 0; q < sel.cut->ind.size(); ++q) dense[sel.cut->ind[q]] = sel.cut->val[q];
    for (size_t j = 0; j < es.size();) {
      const double p = ZLMI_cut_parallelism(es[j].cut, dense.data(), sel.cut->norm);
      // Keeps the smallest orthogonality to any cut chosen so far. A parallelism of 0.8 lowers it
      // from 1 to 0.2, and the score at efficacy 0.5 from 1.5 to 0.7.
      es[j].orth = std::min(es[j].orth, 1.0 - p);
      es[j].score = es[j].orth + es[j].eff;
      if (es[j].orth <= o) {
        // The last entry moves into the gap, so j stays put to have that one tested as well.
        es[j] = es.back();
        es.pop_back();
      } else {
        ++j;
      }
    }
    // Clears just the entries that were set, leaving dense all zero for the next chosen cut
    // without a pass over n.
    for (int32_t q : sel.cut->ind) dense[q] = 0.0;
  }
  // The entries in es are plain pointers, so the candidates must not be cleared before the loop
  // ends.
  candidates->clear();
  return 0;
}
