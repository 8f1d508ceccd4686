// Cuts and cut pools: reference counting, efficacy, duplicate detection by
// row hash and aging of the global pool. See cut.h for the contract.
#include "cmio/include/cut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>

// Builds cuts of the form row * x <= up, shares them between lists and pools by reference count,
// and selects, deduplicates and retires them. Creation stores the norm and hash that efficacy and
// duplicate checks read later, so whoever rewrites a row must refresh both. A pool may have a
// parent: lookups span the two, flushing moves cuts up into the parent, and aging acts on a pool
// without one. Functions that allocate and report a status return 1 when memory runs out; in
// ZLMI_cutpool_accept, 1 means the cut was accepted.
int32_t ZLMI_cut_create(const int32_t *ind, const double *val, int32_t nz, double up,
                        ZLMI_cut **out)
{
  *out = nullptr;
  try {
    ZLMI_cut *cut = new ZLMI_cut;
    cut->ind.assign(ind, ind + nz);
    cut->val.assign(val, val + nz);
    cut->up = up;
    double sq = 0.0;
    for (int32_t k = 0; k < nz; ++k) sq += val[k] * val[k];
    cut->norm = std::sqrt(sq);
    cut->hash = ZLMI_row_hash(ind, val, nz, up);
    *out = cut;
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

// Norm and hash are computed afresh from the row. Besides the row only family and rank carry over;
// references, age and check counts are not taken from the source.
int32_t ZLMI_cut_createcopy(const ZLMI_cut *source, ZLMI_cut **out)
{
  if (ZLMI_cut_create(source->ind.data(), source->val.data(),
                      static_cast<int32_t>(source->ind.size()), source->up, out))
    return 1;
  (*out)->family = source->family;
  (*out)->rank = source->rank;
  return 0;
}

// The active argument must be the same in the matching release, or the active count drifts from
// the references that are really held.
void ZLMI_cut_addref(ZLMI_cut *cut, bool active)
{
  std::lock_guard<std::mutex> g(cut->lock);
  ++cut->refs;
  if (active) ++cut->active;
}

void ZLMI_cut_release(ZLMI_cut **cut, bool active)
{
  if (!cut || !*cut) return;
  bool last = false;
  {
    std::lock_guard<std::mutex> g((*cut)->lock);
    // Decided under the lock, so that exactly one releasing thread sees itself as the last. The
    // delete waits until the guard is gone, because the mutex lives inside the cut.
    last = (*cut)->refs == 1;
    --(*cut)->refs;
    if (active) --(*cut)->active;
  }
  if (last) {
    delete *cut;
    *cut = nullptr;
  }
}

double ZLMI_cut_activity(const ZLMI_cut *cut, const double *x)
{
  double a = 0.0;
  for (size_t k = 0; k < cut->ind.size(); ++k) a += cut->val[k] * x[cut->ind[k]];
  return a;
}

// Distance by which x violates the cut, and 0 when it is satisfied. For x0 + x1 <= 1 at (1, 1) the
// excess is 1 and the norm about 1.414, giving about 0.707. The floor on the norm avoids dividing
// by zero for an empty row.
double ZLMI_cut_efficacy(const ZLMI_cut *cut, const double *x)
{
  return std::max(ZLMI_cut_activity(cut, x) - cut->up, 0.0) / std::max(cut->norm, 1e-9);
}

void ZLMI_cut_countviolated(ZLMI_cut *cut)
{
  std::lock_guard<std::mutex> g(cut->lock);
  ++cut->violated;
}

void ZLMI_cut_countsatisfied(ZLMI_cut *cut)
{
  std::lock_guard<std::mutex> g(cut->lock);
  ++cut->satisfied;
}

// Folds the counts since the last step into the total. One violation resets the age; otherwise the
// age grows by the satisfied checks: age 3 with 2 satisfied and 0 violated becomes 5.
void ZLMI_cut_agestep(ZLMI_cut *cut)
{
  cut->totalchecks += cut->violated + cut->satisfied;
  if (cut->violated > 0) {
    cut->age = cut->violated = cut->satisfied = 0;
  } else {
    cut->age += cut->satisfied;
    cut->satisfied = 0;
  }
}

int64_t ZLMI_cut_getnumchecks(const ZLMI_cut *cut)
{
  // Adds the counts that ZLMI_cut_agestep has not folded in yet, so the result is right before and
  // after a step.
  return cut->totalchecks + cut->violated + cut->satisfied;
}

int32_t ZLMI_cut_getconid(const ZLMI_cut *cut) { return cut->conid; }

bool ZLMI_cut_isbasic(const ZLMI_cut *cut, const std::vector<uint8_t> &basis, int32_t numvar)
{
  if (cut->conid < 0) return false;
  // The basis lists the variables first and the rows after them: with 10 variables, row 3 is at
  // position 13. A row beyond the end of the basis counts as not basic.
  const size_t pos = static_cast<size_t>(numvar) + static_cast<size_t>(cut->conid);
  if (pos >= basis.size()) return false;
  // The engine's codes: 0 superbasic, 4 to 6 basic.
  const uint8_t sta = basis[pos];
  return sta == 0 || (sta >= 4 && sta <= 6);
}

namespace {

// The result depends on the order of the calls, which is why ZLMI_row_hash sorts the entries
// first.
uint64_t mix(uint64_t h, uint64_t v)
{
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

// A value quantized to about nine significant digits, so that rows scaled
// by a factor hash alike despite rounding in the last bits.
uint64_t quantize(double v)
{
  if (v == 0.0) return 0;
  if (!std::isfinite(v)) return v > 0 ? 1 : 2;
  int e = 0;
  // The mantissa has magnitude in [0.5, 1), so rounding keeps the same relative precision at every
  // scale. For 1.0 it is 0.5 with exponent 1, so q is 500000000. A negative q wraps in the
  // unsigned cast, which is well defined.
  const double m = std::frexp(v, &e);
  const int64_t q = std::llround(m * 1e9);
  return static_cast<uint64_t>(q) * 31 + static_cast<uint64_t>(e + 2048);
}

}  // namespace

// Gives the same hash to rows that differ in entry order, explicit zeros or a positive factor. 2
// x0 + 4 x1 <= 6 is scaled by 0.5 to coefficients 1 and 2 with bound 3, just like x0 + 2 x1 <= 3.
// The scale uses the absolute value, since a negative factor would turn the inequality around.
uint64_t ZLMI_row_hash(const int32_t *ind, const double *val, int32_t nz, double up)
{
  std::vector<int32_t> order(nz);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return ind[a] < ind[b]; });
  double scale = 1.0;
  for (int32_t k : order)
    if (val[k] != 0.0) {
      scale = 1.0 / std::fabs(val[k]);
      break;
    }
  uint64_t h = 0xcbf29ce484222325ULL;
  for (int32_t k : order) {
    if (val[k] == 0.0) continue;
    h = mix(h, static_cast<uint64_t>(ind[k]));
    h = mix(h, quantize(val[k] * scale));
  }
  return mix(h, quantize(up * scale));
}

// Absolute cosine of the angle between cut a and a row given as a dense vector with norm normb.
// Opposite directions therefore count as parallel too. The dense vector must cover every index in
// the cut.
double ZLMI_cut_parallelism(const ZLMI_cut *a, const double *dense, double normb)
{
  double dot = 0.0;
  for (size_t k = 0; k < a->ind.size(); ++k) dot += a->val[k] * dense[a->ind[k]];
  if (dot == 0.0) return 0.0;
  return std::fabs(dot) / std::max(a->norm * normb, 1e-18);
}

// Rewrites the cut through the presolve records from first on. A row that cannot be carried over
// is no error: the result is 0 with *expressible false and the cut unchanged.
int32_t ZLMI_cut_renewrow(ZLMI_cut *cut, const std::vector<ZLMI_presolve_record> &stack,
                          size_t first, int32_t numvar, ZLMI_presolve_crushwork *work,
                          bool *expressible)
{
  *expressible = false;
  try {
    // Works on a copy, so that an early return or a failed allocation leaves the cut as it was.
    ZLMI_conflictrow row{cut->ind, cut->val, -std::numeric_limits<double>::infinity(), cut->up};
    for (const int32_t j : row.ind)
      if (j < 0 || j >= numvar) return 0;  // a position the problem no longer has
    if (!ZLMI_con_crush(&row, stack, first, numvar, work) || row.ind.empty() ||
        !std::isfinite(row.up))
      return 0;
    double sq = 0.0;
    for (const double v : row.val) sq += v * v;
    const auto nz = static_cast<int32_t>(row.ind.size());
    // Hashing allocates, so it comes before the first write to the cut; the moves below cannot
    // throw.
    cut->hash = ZLMI_row_hash(row.ind.data(), row.val.data(), nz, row.up);
    cut->norm = std::sqrt(sq);
    cut->up = row.up;
    cut->ind = std::move(row.ind);
    cut->val = std::move(row.val);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  *expressible = true;
  return 0;
}

// Appends the cuts as linear rows without a lower bound and then rebuilds the columns. If memory
// runs out, the row arrays and numcon go back to their old sizes.
int32_t ZLMI_cutlist_addrows(const ZLMI_cutlist &list, ZLMI_prob *prob)
{
  if (list.cuts.empty()) return 0;
  ZLMI_prob &p = *prob;
  // There is one more row start than there are rows, hence the rows - 1 in the rollback.
  const size_t nz = p.rowind.size(), rows = p.rowbeg.size();
  try {
    for (const ZLMI_cut *cut : list.cuts) {
      p.rowind.insert(p.rowind.end(), cut->ind.begin(), cut->ind.end());
      p.rowval.insert(p.rowval.end(), cut->val.begin(), cut->val.end());
      p.rowbeg.push_back(static_cast<int64_t>(p.rowind.size()));
      p.rlo.push_back(-std::numeric_limits<double>::infinity());
      p.rup.push_back(cut->up);
      p.rowlinear.push_back(1);
    }
    p.numcon += list.size();
    ZLMI_prob_buildcolumns(&p);
  } catch (const std::bad_alloc &) {
    p.numcon = static_cast<int32_t>(rows) - 1;
    p.rowind.resize(nz);
    p.rowval.resize(nz);
    p.rowbeg.resize(rows);
    p.rlo.resize(rows - 1);
    p.rup.resize(rows - 1);
    p.rowlinear.resize(rows - 1);
    return 1;
  }
  return 0;
}

ZLMI_cutlist::~ZLMI_cutlist() { clear(); }

int32_t ZLMI_cutlist::add(ZLMI_cut *cut)
{
  try {
    cuts.push_back(cut);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  // Counted only after the push succeeded, so a failure leaves the counts as they were.
  ZLMI_cut_addref(cut, active);
  return 0;
}

// Takes over a reference the caller already holds instead of adding one. On failure that reference
// is released, so in either case the caller no longer owns it. It must have been counted with the
// list's own active setting.
int32_t ZLMI_cutlist::take(ZLMI_cut *cut)
{
  try {
    cuts.push_back(cut);
  } catch (const std::bad_alloc &) {
    ZLMI_cut_release(&cut, active);
    return 1;
  }
  return 0;
}

void ZLMI_cutlist::clear()
{
  for (size_t k = cuts.size(); k-- > 0;) ZLMI_cut_release(&cuts[k], active);
  cuts.clear();
}

// Compares pointers, so an equal row in another cut object is not found.
int32_t ZLMI_cutlist::find(const ZLMI_cut *cut) const
{
  for (size_t k = 0; k < cuts.size(); ++k)
    if (cuts[k] == cut) return static_cast<int32_t>(k);
  return -1;
}

// Drops old pointers without releasing them, so a pool that still holds cuts must go through
// ZLMI_cutpool_destroy first.
void ZLMI_cutpool_init(ZLMI_cutpool *pool, ZLMI_cutpool *parent, int32_t maxcuts, int32_t maxage,
                       int32_t minchecks, bool duplicates)
{
  pool->parent = parent;
  pool->cuts.clear();
  pool->map.clear();
  pool->map.max_load_factor(0.9f);
  pool->maxcuts = maxcuts;
  pool->maxage = maxage;
  pool->minchecks = minchecks;
  pool->duplicates = duplicates;
}

void ZLMI_cutpool_destroy(ZLMI_cutpool *pool)
{
  // Only the pool's own cuts are released; those of the parent stay. The map holds plain pointers
  // without references and is just cleared.
  for (size_t k = pool->cuts.size(); k-- > 0;) ZLMI_cut_release(&pool->cuts[k], false);
  pool->cuts.clear();
  pool->map.clear();
}

int32_t ZLMI_cutpool_getsize(const ZLMI_cutpool *pool)
{
  const int32_t p = pool->parent ? static_cast<int32_t>(pool->parent->cuts.size()) : 0;
  return p + static_cast<int32_t>(pool->cuts.size());
}

// Indices run through the parent first: with 5 parent cuts, index 6 is the pool's own cut 1. They
// are valid only until either array changes.
ZLMI_cut *ZLMI_cutpool_get(const ZLMI_cutpool *pool, int32_t i)
{
  const int32_t p = pool->parent ? static_cast<int32_t>(pool->parent->cuts.size()) : 0;
  return i < p ? pool->parent->cuts[i] : pool->cuts[i - p];
}

// Also registers the hash when the cut is accepted, so asking twice for the same cut gives 1 and
// then 0. Equal hashes are taken as equal rows. With duplicates off, every cut passes and the map
// is not filled.
int32_t ZLMI_cutpool_accept(ZLMI_cutpool *pool, ZLMI_cut *cut)
{
  if (!pool->duplicates) return 1;
  if (pool->map.count(cut->hash)) return 0;
  if (pool->parent && pool->parent->map.count(cut->hash)) return 0;
  pool->map.emplace(cut->hash, cut);
  return 1;
}

// A rejected duplicate also returns 0, but the pool takes no reference to it.
int32_t ZLMI_cutpool_add(ZLMI_cutpool *pool, ZLMI_cut *cut)
{
  try {
    if (!ZLMI_cutpool_accept(pool, cut)) return 0;
    pool->cuts.push_back(cut);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  ZLMI_cut_addref(cut, false);
  return 0;
}

void ZLMI_cutpool_remove(ZLMI_cutpool *pool, int32_t i)
{
  ZLMI_cut *cut = ZLMI_cutpool_get(pool, i);
  if (pool->duplicates) pool->map.erase(cut->hash);
  const int32_t p = pool->parent ? static_cast<int32_t>(pool->parent->cuts.size()) : 0;
  std::vector<ZLMI_cut *> &arr = i < p ? pool->parent->cuts : pool->cuts;
  const int32_t slot = i < p ? i : i - p;
  // Fills the gap with the last cut, so order is not kept. A caller that walks from the end only
  // gets cuts moved into slots it has already passed.
  arr[slot] = arr.back();
  arr.pop_back();
  ZLMI_cut_release(&cut, false);
}

int32_t ZLMI_cutpool_getcandidates(ZLMI_cutpool *pool, const double *x, double e,
                                   const ZLMI_cutlist *node, ZLMI_cutlist *list)
{
  for (int32_t i = ZLMI_cutpool_getsize(pool); i-- > 0;) {
    ZLMI_cut *cut = ZLMI_cutpool_get(pool, i);
    // An efficacy of exactly e counts as satisfied. Violated cuts that the node list already holds
    // are neither counted nor added.
    if (ZLMI_cut_efficacy(cut, x) <= e) {
      ZLMI_cut_countsatisfied(cut);
    } else if (!node || node->find(cut) < 0) {
      ZLMI_cut_countviolated(cut);
      if (int32_t r = list->add(cut)) return r;
    }
  }
  return 0;
}

int32_t ZLMI_cutpool_addviolated(const ZLMI_cutpool *pool, const double *x, double t, int32_t limit,
                                 ZLMI_cutlist *list)
{
  const int32_t n = ZLMI_cutpool_getsize(pool);
  try {
    std::vector<std::pair<double, int32_t>> violated;
    for (int32_t i = 0; i < n; ++i) {
      const ZLMI_cut *cut = ZLMI_cutpool_get(pool, i);
      // The threshold t applies to the plain violation, while the ranking below uses efficacy.
      if (ZLMI_cut_activity(cut, x) - cut->up > t)
        violated.push_back({-ZLMI_cut_efficacy(cut, x), i});
    }
    // Efficacies are stored negated, so ascending order puts the strongest first and breaks ties
    // by lower index. Efficacies 0.2, 0.9 and 0.5 with limit 2 select cuts 1 and 2.
    std::sort(violated.begin(), violated.end());
    int32_t added = 0;
    for (const auto &[eff, i] : violated) {
      // A negative limit means no limit. Cuts already in the list are skipped without using it up.
      if (limit >= 0 && added >= limit) break;
      ZLMI_cut *cut = ZLMI_cutpool_get(pool, i);
      if (list->find(cut) >= 0) continue;
      if (int32_t r = list->add(cut)) return r;
      ++added;
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

int32_t ZLMI_cutpool_flush(ZLMI_cutpool *pool)
{
  pool->map.clear();
  if (!pool->parent) return 0;
  ZLMI_cutpool *parent = pool->parent;
  try {
    // Room first, so that a cut is never both moved and left behind.
    parent->cuts.reserve(parent->cuts.size() + pool->cuts.size());
    while (!pool->cuts.empty()) {
      ZLMI_cut *cut = pool->cuts.back();
      if (ZLMI_cutpool_accept(parent, cut)) {
        parent->cuts.push_back(cut);  // the reference moves with the cut
      } else {
        ZLMI_cut_release(&cut, false);
      }
      // Popped only once the cut is settled; if registering it in the parent throws, this pool
      // still holds it.
      pool->cuts.pop_back();
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

int32_t ZLMI_cutpool_renew(ZLMI_cutpool *pool, const std::vector<ZLMI_presolve_record> &stack,
                           size_t first, int32_t numvar)
{
  // Rewriting changes the hashes, so the map is rebuilt from empty, with each kept cut registered
  // by ZLMI_cutpool_accept.
  pool->map.clear();
  try {
    ZLMI_presolve_crushwork work;
    // Going backwards, the cut swapped into slot k has been handled already. Among duplicates, the
    // one met first, nearest the end, survives.
    for (size_t k = pool->cuts.size(); k-- > 0;) {
      ZLMI_cut *cut = pool->cuts[k];
      bool expressible = true;
      // Without new records the rows stay as they are and the pass only removes duplicates.
      if (first < stack.size())
        if (int32_t r = ZLMI_cut_renewrow(cut, stack, first, numvar, &work, &expressible)) return r;
      if (expressible && ZLMI_cutpool_accept(pool, cut)) continue;
      // Not through ZLMI_cutpool_remove: the map holds the new hashes only.
      pool->cuts[k] = pool->cuts.back();
      pool->cuts.pop_back();
      ZLMI_cut_release(&cut, false);
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

// Flushes before renewing, so that the cuts just moved up are rewritten together with the parent's
// own.
int32_t ZLMI_cutpool_maintain(ZLMI_cutpool *pool, const std::vector<ZLMI_presolve_record> &stack,
                              size_t first, int32_t numvar)
{
  if (!pool->parent) return 0;
  if (ZLMI_cutpool_flush(pool)) return 1;
  return ZLMI_cutpool_renew(pool->parent, stack, first, numvar);
}

int32_t ZLMI_cutpool_agecompare(const ZLMI_cut *a, const ZLMI_cut *b)
{
  if ((a->active > 0) != (b->active > 0)) return a->active > 0 ? -1 : 1;
  if (a->age != b->age) return a->age < b->age ? -1 : 1;
  if (a->ind.size() != b->ind.size()) return a->ind.size() < b->ind.size() ? -1 : 1;
  return 0;
}

void ZLMI_cutpool_age(ZLMI_cutpool *pool)
{
  if (pool->parent) return;
  for (ZLMI_cut *cut : pool->cuts) ZLMI_cut_agestep(cut);
  // Active cuts first, then younger, then shorter: the walk from the end
  // meets the least useful cuts first.
  std::sort(pool->cuts.begin(), pool->cuts.end(),
            [](const ZLMI_cut *a, const ZLMI_cut *b) { return ZLMI_cutpool_agecompare(a, b) < 0; });
  // Removal shrinks the pool, so its size is read anew in each round.
  for (int32_t i = ZLMI_cutpool_getsize(pool); i-- > 0;) {
    ZLMI_cut *cut = pool->cuts[i];
    const int32_t n = ZLMI_cutpool_getsize(pool);
    if (pool->maxage >= 0 && cut->age > pool->maxage && cut->active == 0) {
      ZLMI_cutpool_remove(pool, i);
    } else if (pool->maxcuts < 0 || pool->maxcuts >= n) {
      // This cut is active or young enough, and sorting put only active or no older cuts before
      // it. With the size within its limit too, nothing further can qualify.
      break;
    } else if (pool->minchecks == -1 || ZLMI_cut_getnumchecks(cut) >= pool->minchecks) {
      // Over the limit, active cuts can go as well; a list that references one keeps it alive.
      // Cuts with too few checks stay, unless minchecks is -1, so the pool may remain above
      // maxcuts.
      ZLMI_cutpool_remove(pool, i);
    }
  }
}
