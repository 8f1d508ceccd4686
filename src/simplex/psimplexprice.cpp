/*
 * Chooses the item that enters the basis in one primal simplex iteration, with its reduced cost
 * and direction. psimplex_price hands method 1 to a short list kept sorted over a rotating scan,
 * and methods 2 to 9 to a random sample of a scored candidate vector, which is refilled when it
 * runs empty or its pick proves stale. When neither yields an item, a search for superbasic items
 * is the last resort, and an entering index of numcon + numvar reports that nothing was found. The
 * candidate vector, the scan cursor, the partial list and the random seed persist between calls
 * and shape the next choice.
 */
#include "simplex/psimplexprice.h"

#include <algorithm>
#include <cmath>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "simplex/psimplexrow.h"
#include "simplex/psimplexsvc.h"
#include "simplex/simplexlist.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

int32_t status_of(const psimplex_pricedata *p, int32_t k)
{
  return k < p->numcon ? p->skc[k] : p->skx[k - p->numcon];
}

int32_t boundkey_of(const psimplex_pricedata *p, int32_t k)
{
  return k < p->numcon ? p->bkc[k] : p->bkx[k - p->numcon];
}

// Attractive means that moving off the bound lowers the objective: down from an upper bound needs
// s > tol, up from a lower bound s < -tol. Keys not named here, basic and fixed among them, are
// refused.
bool rule_a(int32_t sk, double s, double tol)
{
  return (sk == ZLM_SK_SUPBAS && std::fabs(s) > tol) || (sk == ZLM_SK_UPR && s > tol) ||
         (sk == ZLM_SK_LOW && s < -tol);
}

// Differs from rule A in its last line: a key that is none of basic, fixed, upper or lower is
// judged by the size of s, as a superbasic item is.
bool rule_b(int32_t sk, double s, double tol)
{
  if (sk == ZLM_SK_BAS || sk == ZLM_SK_FIX) return false;
  if (sk == ZLM_SK_UPR) return s > tol;
  if (sk == ZLM_SK_LOW) return s < -tol;
  return std::fabs(s) > tol;
}

// The score of an attractive item for methods 2 to 9.
double score_of(const psimplex_pricedata *p, int32_t method, int32_t k, int32_t sk, double s)
{
  // Methods 2 and 6 score by the size of s alone. The others divide by the weight: s = -3 with w =
  // 4 scores 9 / 4 = 2.25. The signs are right only for an item that passed rule A.
  if (method == 2 || method == 6)
    return sk == ZLM_SK_SUPBAS ? std::fabs(s) : (sk == ZLM_SK_UPR ? s : -s);
  const double w = k < p->numcon ? p->wc[k] : p->wx[k - p->numcon];
  return s * s / w;
}

// The direction of an entering item with reduced cost s (0 when s lies
// within tol/2 of zero).
int32_t direction_of(int32_t sk, double s, double tol)
{
  // The magnitude 2 tells a superbasic item from one leaving a bound; the sign is opposite to that
  // of s, so that the move lowers the objective.
  const int32_t mag = sk == ZLM_SK_SUPBAS ? 2 : 1;
  if (s >= 0.5 * tol) return -mag;
  if (s <= -0.5 * tol) return mag;
  return 0;
}

struct pricer {
  sysenvt *sys;
  const simplexparamt *par;
  simplexstatt *stat;
  simplex_sparsevec *cand;
  const psimplex_pricedata *p;
  int32_t phase;
  double tol;
  // N = m + n is the number of items and also the index that stands for no item.
  int32_t m, n, N;

  double s_of(int32_t k, bool recompute) const
  {
    return psimplex_reducedcost(p, phase, k, recompute ? 1 : 0);
  }

  // Method 1: the sorted short list.
  int32_t partial(int32_t ifmethod, int32_t select)
  {
    int32_t K1, K2, L;
    // K1 and K2 are scan lengths and L the length of the short list; the shares of N shrink as the
    // problem grows, so that a call does not grow in proportion to it.
    if (N < 10000) {
      K1 = N / 100, K2 = N / 3, L = 15;
    } else if (N < 30000) {
      K1 = N / 250, K2 = N / 5, L = 20;
    } else if (N < 50000) {
      K1 = N / 450, K2 = N / 7, L = 25;
    } else {
      K1 = N / 700, K2 = N / 9, L = 35;
    }
    // The remainder needs N >= 1, which psimplex_price checks before the call.
    const int32_t start = cand->cursor % N;
    int64_t newstart = start;
    // The work of the call: a constraint priced costs 1, a variable the
    // entries of its column (in the re-pricing also when it is basic or
    // fixed).
    uint64_t work = 0;
    auto cost = [&](int32_t k) -> uint64_t {
      return k < m ? 1 : static_cast<uint64_t>(p->a->end[k - m] - p->a->begin[k - m]);
    };
    // In phase one with ifmethod above 2 neither the re-pricing nor the scan runs: the first entry
    // is taken from the vector as it stands, and the cursor stays.
    if (phase != 0 || ifmethod <= 2) {
      for (int32_t t = 0; t < cand->count; ++t) {
        const int32_t k = cand->items[t], sk = status_of(p, k);
        work += cost(k);
        double v = 0.0;
        if (sk != ZLM_SK_BAS && sk != ZLM_SK_FIX) {
          const double s = s_of(k, true);
          if (rule_b(sk, s, tol)) {
            // The random term is of the order of tol, so it reorders near ties only. An entry that
            // is no longer attractive keeps v = 0 into the sort and trim.
            v = std::fabs(s) + tol * simplex_rand(&stat->seed);
            if (k >= m && sk == ZLM_SK_SUPBAS) v *= 100.0;
          }
        }
        cand->values[k] = v;
      }
      simplex_sparsevec_sorttrim(cand, tol);
      const int32_t iter = stat->iter[stat->slot];
      // Under select 10 each 1000th iteration scans all items, because full switches off the early
      // stop below.
      const bool full = select == 10 && iter != 0 && iter % 1000 == 0;
      int32_t k = 0;
      for (; k < N; ++k) {
        const int32_t q = static_cast<int32_t>((static_cast<int64_t>(start) + k) % N);
        // Items already on the list were priced in the loop above, so inserting them again would
        // duplicate them.
        if (!cand->marks[q]) {
          const int32_t sk = status_of(p, q);
          if (q < m) work += 1;
          if (sk != ZLM_SK_BAS && sk != ZLM_SK_FIX) {
            if (q >= m) work += cost(q);
            const double s = s_of(q, true);
            if (rule_b(sk, s, tol)) {
              const double v = std::fabs(s) * (q >= m && sk == ZLM_SK_SUPBAS ? 100.0 : 1.0);
              simplex_sparsevec_insertbounded(cand, q, v, L, tol);
            }
          }
        }
        const int32_t cnt = cand->count;
        // The longer the scan, the fewer candidates suffice. With N = 6000 (K1 = 60, K2 = 2000, L
        // = 15) it stops past offset 60 with 15 candidates, past 600 with 2, and past 2000 with 8.
        if (!full &&
            ((k > K1 && cnt >= L) || (k > 10 * K1 && cnt >= 0.1 * L) || (k > K2 && cnt >= 0.5 * L)))
          break;
      }
      // After an early stop the next call begins at the item where this one stopped; after a full
      // scan start + N wraps round to the same start.
      newstart = k < N ? static_cast<int64_t>(start) + k : static_cast<int64_t>(start) + N;
    }
    int32_t q = N;
    if (cand->count > 0) {
      double v = 0.0;
      simplex_sparsevec_takefirst(cand, &q, &v);
    }
    cand->cursor = static_cast<int32_t>(newstart % std::max(N, 1));
    // An occasional random clearing makes the next call build its list afresh; it comes after q is
    // taken, so this choice is unaffected.
    if (simplex_rand(&stat->seed) > 0.995) simplex_sparsevec_clear(cand);
    bigint w;
    bigint_setuint64(&w, work);
    bigint_add(&stat->pricework, &w);
    return q;
  }

  // Puts every attractive item (rule A) into the candidate vector: the
  // constraints and the variables of the list (all variables when useall).
  void fill(int32_t method, const psimplex_partiallist *pl, bool useall)
  {
    // Uses the kept reduced costs, not recomputed ones, and stamps the variables it finds
    // attractive with the iteration. The list is read only when useall is false.
    const int32_t iter = stat->iter[stat->slot];
    for (int32_t i = 0; i < m; ++i) {
      const int32_t sk = p->skc[i];
      const double s = s_of(i, false);
      if (rule_a(sk, s, tol)) simplex_sparsevec_put(sys, cand, i, score_of(p, method, i, sk, s));
    }
    const int32_t count = useall ? n : pl->size;
    for (int32_t t = 0; t < count; ++t) {
      const int32_t j = useall ? t : pl->list[t], k = m + j;
      const int32_t sk = p->skx[j];
      const double s = s_of(k, false);
      if (!rule_a(sk, s, tol)) continue;
      simplex_sparsevec_put(sys, cand, k, score_of(p, method, k, sk, s));
      if (pl && pl->lastattractive) pl->lastattractive[j] = iter;
    }
  }

  // The sample size of a selection over count candidates.
  int32_t sample_size(bool partiallist, int32_t count, int32_t P) const
  {
    // Example over all items: density 1.8, count 30000 and N = 50000 use the second band, so S =
    // min(max(3000, 2000), 10000, 5000) = 3000. At a density of 5 or more no band applies and S
    // starts from min(count, 40000).
    const double rho = static_cast<double>(stat->lu_nnz) / std::max(m, 1);
    // By fill density: (divisor of count, floor, share of the range, cap)
    // with the range the constraints and the partial list, or all items.
    struct band {
      double below, divisor;
      int64_t floor;
      double share;
      int64_t cap;
    };
    static constexpr band listbands[] = {{1.5, 10.0, 500, 0.4, 1000},
                                         {2.0, 7.0, 1000, 0.5, 2000},
                                         {3.0, 5.0, 2500, 0.6, 8000},
                                         {5.0, 3.0, 5000, 0.7, 15000}};
    static constexpr band allbands[] = {{1.5, 60.0, 1000, 0.1, 3000},
                                        {2.0, 10.0, 2000, 0.2, 5000},
                                        {3.0, 6.0, 3000, 0.4, 10000},
                                        {5.0, 3.0, 5000, 0.5, 20000}};
    const band *bands = partiallist ? listbands : allbands;
    const double range = partiallist ? P : N;
    int64_t S = std::min<int64_t>(count, 40000);
    for (int32_t b = 0; b < 4; ++b)
      if (rho < bands[b].below) {
        const band &x = bands[b];
        S = std::min({std::max(static_cast<int64_t>(count / x.divisor), x.floor),
                      static_cast<int64_t>(x.share * range), x.cap});
        break;
      }
    S = std::min(S, static_cast<int64_t>((partiallist ? 0.8 : 0.3) * range));
    const double iter = stat->iter[stat->slot];
    // Long runs sample more, the largest threshold being tested first. The factor comes after the
    // cap by share of the range, so S may exceed that cap, but not count unless count is below the
    // floor of 10.
    if (iter > 0.4 * n + 3.0 * m)
      S *= 10;
    else if (iter > 2.0 * m + 0.2 * n)
      S *= 5;
    else if (iter > m + 0.2 * n)
      S *= 2;
    return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(S, count), 10));
  }

  void drop_zero_scores()
  {
    // The last entry fills the hole, so t stays put for that entry to be tested too. The mark must
    // go with the entry, or the item would still pass as listed.
    for (int32_t t = 0; t < cand->count;) {
      const int32_t k = cand->items[t];
      if (cand->values[k] != 0.0) {
        ++t;
        continue;
      }
      cand->marks[k] = 0;
      cand->items[t] = cand->items[--cand->count];
    }
  }

  // One sampled selection (methods 2 to 9); N when nothing was counted.
  int32_t select(int32_t method, psimplex_partiallist *pl)
  {
    const bool partiallist = method >= 6 && pl->size > 0;
    const int32_t slot = stat->slot, iter = stat->iter[slot];
    const int32_t count = cand->count;
    stat->quesearch_count[slot] += 2;
    stat->quesearch_total[slot] += 2 * static_cast<int64_t>(count);
    SYSENV_ASSERT(sys, count <= N);
    const int32_t P = m + (partiallist ? pl->size : n);
    // Here method >= 6 decides, not partiallist: with an empty list methods 6 to 9 keep the list
    // bands, over the range P = m + n.
    const int32_t S = sample_size(method >= 6, count, P);
    // When candidates or sample are a large share of the range, the walk goes over item positions
    // and tests marks, otherwise over the entries. Without a list and with N = 1000, 400
    // candidates exceed 300 and are walked by position.
    const bool indexscan =
        partiallist ? std::max(S, count) > 0.5 * P : std::max(S, count) > 0.3 * N;
    const int32_t M = indexscan ? P : count;
    int32_t best = N, second = N, counted = 0, visited = 0;
    double bestv = 0.0, secondv = 0.0;
    auto consider = [&](int32_t k) {
      // Up to 5% of random gain varies the choice between similar scores, and a free variable is
      // preferred by a factor of 100.
      double v = cand->values[k] * (1.0 + 0.05 * simplex_rand(&stat->seed));
      if (k >= m && p->bkx[k - m] == ZLM_BK_FR) v *= 100.0;
      if (v == 0.0) return false;
      ++counted;
      if (k >= m && pl->lastattractive) pl->lastattractive[k - m] = iter;
      if (v > bestv) {
        // The old best becomes second only if it was strictly better. The first candidate finds
        // both values at 0, so second stays N until another one is counted.
        if (!(bestv > secondv)) {
          // The second keeps its index.
        } else {
          second = best;
        }
        secondv = std::max(bestv, secondv);
        best = k;
        bestv = v;
      } else if (v > secondv) {
        second = k;
        secondv = v;
      }
      return true;
    };
    const int32_t u = static_cast<int32_t>(M * simplex_rand(&stat->seed));
    const bool descend = simplex_rand(&stat->seed) > 0.5;
    if (indexscan) {
      for (int32_t t = 0; t < M && counted < S; ++t) {
        // The second remainder lifts negative values into range: with M = 10 and u = 3 the
        // descending walk visits 2, 1, 0, 9 and so on, the ascending one 3, 4, 5.
        const int32_t at = descend ? ((u - 1 - t) % M + M) % M : (u + t) % M;
        int32_t k = at;
        // Positions from m on index the partial list, not the variables themselves.
        if (partiallist && at >= m) k = m + pl->list[at - m];
        if (!cand->marks[k]) continue;
        ++visited;
        consider(k);
      }
      // The vector is compacted only when more than half of the marked items met had score 0.
      if (2 * counted < visited) drop_zero_scores();
    } else {
      // Each entry once from the start in the direction drawn; the entries
      // whose score is 0 leave the vector after the scan.
      for (int32_t t = 0; t < count && counted < S; ++t) {
        const int32_t at = descend ? ((u - 1 - t) % count + count) % count : (u + t) % count;
        consider(cand->items[at]);
      }
      drop_zero_scores();
    }
    // A lone candidate leaves second at N and must be returned as best; otherwise the runner-up is
    // taken in a share of the calls, for variety.
    if (second == N) return best;
    return simplex_rand(&stat->seed) < 0.3 ? second : best;
  }

  // Methods 2 to 9.
  int32_t sampled(int32_t method, psimplex_partiallist *pl, spmatt *acolt, int64_t *entries,
                  simplexacoltlistt *exceptions, int32_t primalfreq, int32_t iterstart)
  {
    const bool partial = method >= 6;
    // The second pass matters when the first ends with an empty vector: if relist left the partial
    // list empty, fill then covers all variables. Periodic rebuilds are considered in the first
    // pass only.
    for (int32_t pass = 0; pass < 2; ++pass) {
      for (;;) {
        const int32_t iter = stat->iter[stat->slot];
        bool rebuild = false;
        const bool startedempty = cand->count == 0;
        if (pass == 0 && partial) {
          const int32_t since = iter - stat->lastrebuild + 1;
          // Besides the fixed interval, a rebuild is due when candidates have dwindled: 3300 at
          // the last count against 299 now gives 3300 / 300 = 11 > 10, provided more than 500
          // iterations have gone by.
          rebuild =
              since % 5000 == 0 ||
              (static_cast<double>(stat->lastcandcount) / (cand->count + 1) > 10.0 && since > 500);
        }
        if (rebuild || cand->count == 0) {
          if (cand->count == 0) fill(method, pl, !partial || pl->size == 0);
          // startedempty was taken before the fill, so the second condition means that a fresh
          // fill over the present list found nothing attractive.
          if (partial && acolt && (rebuild || (startedempty && cand->count == 0))) {
            relist(method, pl, acolt, entries, exceptions, primalfreq, iterstart);
          }
        }
        if (cand->count == 0) break;
        const int32_t q = select(method, pl);
        // Nothing with a nonzero score was met, so the vector is of no use and the pass ends.
        if (q == N) {
          simplex_sparsevec_clear(cand);
          break;
        }
        SYSENV_ASSERT(sys, q >= 0 && q < N);
        const int32_t sk = status_of(p, q);
        const double s = s_of(q, false);
        // Scores may be older than the reduced costs, so the pick is tested again at half the
        // tolerance. A failure clears the vector; the refill applies the full tol to the same
        // values, so its pick passes and the loop ends.
        const bool accept =
            (s >= 0.5 * tol && sk != ZLM_SK_BAS && sk != ZLM_SK_LOW && sk != ZLM_SK_FIX) ||
            (s <= -0.5 * tol && sk != ZLM_SK_BAS && sk != ZLM_SK_UPR && sk != ZLM_SK_FIX);
        if (accept) return q;
        simplex_sparsevec_clear(cand);
      }
    }
    return N;
  }

  // The partial list rebuilt from the candidates of a full fill; the
  // candidate vector is refilled for the constraints and the new list.
  void relist(int32_t method, psimplex_partiallist *pl, spmatt *acolt, int64_t *entries,
              simplexacoltlistt *exceptions, int32_t primalfreq, int32_t iterstart)
  {
    const int32_t iter = stat->iter[stat->slot];
    // The rebuild needs candidates from all variables, so a vector filled under an existing list
    // is discarded first.
    if (cand->count == 0 || pl->size > 0) {
      simplex_sparsevec_clear(cand);
      fill(method, pl, true);
    }
    const psimplex_listshape shape{cand->count,
                                   stat->lu_nnz,
                                   m,
                                   n,
                                   primalfreq,
                                   iter - iterstart,
                                   iter - stat->lastrebuild,
                                   stat->lastlistsize,
                                   &stat->rho_entries,
                                   &stat->row_entries};
    const int32_t target = psimplex_listtarget(&shape);
    // cands points into the candidate vector's own arrays, so the vector may be cleared only after
    // the list is rebuilt.
    const psimplex_candidates cands{cand->count, cand->items, cand->values};
    psimplex_rebuildlist(sys, stat, par, phase, m, n, p->a, acolt, entries, exceptions, p->skx,
                         p->bkx, &cands, target, iter, tol, pl);
    simplex_sparsevec_clear(cand);
    if (pl->size > 0) fill(method, pl, false);
  }

  // The superbasic search from *sbstart.
  int32_t superbasic(int32_t *sbstart, double *s, int32_t *dir) const
  {
    const double tolx = par->tolx[stat->slot];
    // The search wraps round from the stored start. The start is left on the item found, or back
    // where it was when none is found.
    const int32_t p0 = std::clamp(*sbstart, 0, N - 1);
    for (int32_t t = 0; t < N; ++t) {
      const int32_t k = (p0 + t) % N;
      const double x = k < m ? p->xc[k] : p->xx[k - m];
      const int32_t bk = boundkey_of(p, k);
      // A free item already within tolx of zero is passed over, since zero is where the search
      // would move it.
      if (status_of(p, k) == ZLM_SK_SUPBAS && !(bk == ZLM_BK_FR && std::fabs(x) < tolx)) {
        *sbstart = k;
        *s = s_of(k, true);
        // A reduced cost beyond tol sets the direction; otherwise the item heads for a bound, the
        // nearer of two, or for zero when free. With bounds 0 and 10 and x = 7 the distances are 7
        // and 3, so it moves up.
        const double bl = k < m ? p->blc[k] : p->blx[k - m];
        const double bu = k < m ? p->buc[k] : p->bux[k - m];
        if (*s >= tol)
          *dir = -2;
        else if (*s < -tol)
          *dir = 2;
        else if (bk == ZLM_BK_LO)
          *dir = -2;
        else if (bk == ZLM_BK_UP)
          *dir = 2;
        else if (bk == ZLM_BK_FX || bk == ZLM_BK_RA)
          *dir = std::fabs(bl - x) > std::fabs(bu - x) ? 2 : -2;
        else
          *dir = x > 0.0 ? -2 : 2;
        return k;
      }
      *sbstart = (k + 1) % N;
    }
    *sbstart = p0;
    return N;
  }
};

}  // namespace

// Phase one uses y1 and d1 and counts costs as zero; any other phase uses y, d and the costs. A
// constraint is always computed from its dual, while recompute makes a variable's value from its
// column: c = 5 with entries 2 and -1 on duals 1 and 3 gives 5 - 2 + 3 = 6.
double psimplex_reducedcost(const psimplex_pricedata *p, int32_t phase, int32_t k,
                            int32_t recompute)
{
  const int32_t m = p->numcon;
  if (k < m) return phase != 0 ? (p->cc ? p->cc[k] : 0.0) + p->y[k] : p->y1[k];
  const int32_t j = k - m;
  if (!recompute) return phase != 0 ? p->d[j] : p->d1[j];
  const double *y = phase != 0 ? p->y : p->y1;
  double s = phase != 0 ? p->c[j] : 0.0;
  for (int64_t e = p->a->begin[j]; e < p->a->end[j]; ++e) s -= y[p->a->index[e]] * p->a->value[e];
  return s;
}

void psimplex_price(sysenvt *sys, const simplexparamt *par, int32_t ifmethod, int32_t method,
                    int32_t select, simplexstatt *stat, simplex_sparsevec *cand,
                    const psimplex_pricedata *p, spmatt *acolt, int64_t *acoltentries,
                    simplexacoltlistt *exceptions, int32_t phase, double tol, int32_t *entering,
                    double *redcost, int32_t *direction, int32_t *sbstart, int32_t primalfreq,
                    psimplex_partiallist *pl, int32_t iterstart)
{
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  const int32_t m = p->numcon, n = p->numvar, N = m + n;
  *entering = N;
  *redcost = 0.0;
  if (method < 1 || method > 9) sysenv_fatal(sys, __FILE__, __LINE__, "select_method: %d", method);
  pricer pr{sys, par, stat, cand, p, phase, tol, m, n, N};
  int32_t q = N;
  if (method == 1) {
    if (N >= 1) q = pr.partial(ifmethod, select);
  } else {
    q = pr.sampled(method, pl, acolt, acoltentries, exceptions, primalfreq, iterstart);
  }
  if (q < N) {
    const int32_t sk = status_of(p, q);
    // Method 1 ranks by values recomputed from the duals and must report the same kind; the other
    // methods test and report the kept ones.
    const double s = pr.s_of(q, method == 1);
    const int32_t dir = direction_of(sk, s, tol);
    *entering = q;
    *redcost = s;
    // Within tol/2 of zero no direction follows from s, and the caller's value is left in place.
    if (dir != 0) *direction = dir;
  } else if (N >= 1) {
    double s = 0.0;
    int32_t dir = 0;
    // Reached when pricing found nothing: superbasic items are then moved even with a reduced cost
    // within tol.
    q = pr.superbasic(sbstart, &s, &dir);
    if (q < N) {
      *entering = q;
      *redcost = s;
      *direction = dir;
    }
  }
  simplex_timer_add(sys, par, stat, stat->slot, SIMPLEX_TIMER_SELECTION, &start);
}
