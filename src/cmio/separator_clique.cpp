// Clique cuts over binary literals (x, or its complement 1 - x).
//
// Two literals conflict when they share a clique of the optimizer's clique
// table (built from the rows' binary knapsacks and the pairs that probing
// found). A set of pairwise conflicting literals L gives
// sum_L literal <= 1. The separator grows cliques greedily from the literals
// of largest relaxation value and hands over the violated ones.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "cmio/include/separator.h"

namespace {

bool isbinary(const ZLMI_sepdata &d, int32_t j)
{
  return d.prob->isint[j] && d.lb[j] == 0.0 && d.ub[j] == 1.0;
}

int32_t execute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool, int32_t budget, int32_t,
                int32_t *result)
{
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  if (budget == 0) return 0;
  if (!d.cliques || !d.rels) return 0;
  const ZLMI_cliquetable &table = *d.cliques;
  const ZLMI_relations &rels = *d.rels;
  const int32_t n = d.prob->numvar;
  // Literals 2 j (x_j) and 2 j + 1 (1 - x_j); the cliques holding one.
  const auto member = [&](int32_t l) -> const std::vector<int32_t> & {
    return rels.vars[l / 2].cliques[l % 2];
  };
  try {
    *result = ZLMI_SEPARATORRES_EXEC;
    std::vector<double> value(2 * static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) {
      value[2 * j] = d.x[j];
      value[2 * j + 1] = 1.0 - d.x[j];
    }
    std::vector<int32_t> seeds;
    for (int32_t l = 0; l < 2 * n; ++l)
      if (isbinary(d, l / 2) && value[l] > 1e-6 && value[l] < 1 - 1e-6 && !member(l).empty())
        seeds.push_back(l);
    std::sort(seeds.begin(), seeds.end(), [&](int32_t a, int32_t b) {
      return value[a] != value[b] ? value[a] > value[b] : a < b;
    });
    std::vector<char> mark(2 * static_cast<size_t>(n), 0), cand(2 * static_cast<size_t>(n), 0);
    std::vector<int32_t> nb, clique, candlist;
    std::vector<int32_t> ind;
    std::vector<double> val;
    int64_t work = 0;
    const int64_t worklimit = 100 * static_cast<int64_t>(d.prob->rowind.size()) + 50000000;
    // The conflicts of a literal, marked in a flag array.
    auto neighbours = [&](int32_t l, std::vector<int32_t> *out) {
      out->clear();
      for (int32_t c : member(l)) {
        const std::vector<ZLMI_literal> &clique = ZLMI_vectors_at(table, c);
        for (int64_t q = 0; q < ZLMI_vector_size8(clique); ++q) {
          const ZLMI_literal lit = ZLMI_literalvec_get(clique, q);
          const int32_t o =
              2 * static_cast<int32_t>(lit.var) + static_cast<int32_t>(lit.complemented);
          if (o != l) out->push_back(o);
        }
      }
      work += static_cast<int64_t>(out->size());
    };
    for (int32_t seed : seeds) {
      if (work > worklimit || (budget >= 0 && sep->found >= budget)) break;
      neighbours(seed, &candlist);
      for (int32_t o : candlist) cand[o] = 1;
      std::vector<int32_t> cl;
      for (int32_t o : candlist)
        if (cand[o] == 1 && value[o] > 1e-9 && isbinary(d, o / 2)) {
          cl.push_back(o);
          cand[o] = 2;
        }
      for (int32_t o : candlist) cand[o] = 0;
      std::sort(cl.begin(), cl.end(), [&](int32_t a, int32_t b) {
        return value[a] != value[b] ? value[a] > value[b] : a < b;
      });
      clique.assign(1, seed);
      double sum = value[seed];
      for (int32_t o : cl) {
        if (mark[o / 2 * 2] || mark[o / 2 * 2 + 1] || o / 2 == seed / 2) continue;
        // o joins when it conflicts with every member.
        neighbours(o, &nb);
        for (int32_t q : nb) cand[q] = 1;
        bool all = true;
        for (int32_t m : clique) all = all && cand[m];
        for (int32_t q : nb) cand[q] = 0;
        if (!all) continue;
        clique.push_back(o);
        mark[o] = 1;
        sum += value[o];
      }
      for (int32_t m : clique) mark[m] = 0;
      if (sum - 1.0 <= 1e-6 || clique.size() < 2) continue;
      ind.clear();
      val.clear();
      double up = 1.0;
      for (int32_t l : clique) {
        ind.push_back(l / 2);
        val.push_back(l % 2 == 0 ? 1.0 : -1.0);
        if (l % 2 == 1) up -= 1.0;
      }
      if ((sum - 1.0) / std::sqrt(static_cast<double>(clique.size())) < d.s->cutminefficacy)
        continue;
      if (int32_t r = ZLMI_separator_addcut(sep, ind.data(), val.data(),
                                            static_cast<int32_t>(ind.size()), up))
        return r;
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

}  // namespace

ZLMI_separator *ZLMI_separator_clique_create(const ZLMI_settings &s)
{
  return ZLMI_separator_create("SEPARATOR_CLIQUE", ZLMI_SEP_CLIQUE, execute, nullptr, s);
}
