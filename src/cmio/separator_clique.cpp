// Clique cuts over binary literals (x, or its complement 1 - x).
//
// Two literals conflict when they cannot both be one in an integer
// solution. Conflicts come from rows (a row side over binaries, other
// variables at the bound that minimizes their term, in which the two
// weights together exceed the room left above the least activity; the
// heaviest literals of such a row form a clique) and from the implication
// table (x = 1 implying y = 0 makes x and y conflict). A set of pairwise
// conflicting literals L gives sum_L literal <= 1. The separator grows
// cliques greedily from the literals of largest relaxation value and hands
// over the violated ones.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "cmio/include/separator.h"

namespace {

struct cliquedata {
  std::vector<std::vector<int32_t>> cliques;    // literals: 2 j (x_j) and 2 j + 1 (1 - x_j)
  std::vector<std::vector<int32_t>> member;     // per literal: cliques holding it
  std::vector<std::vector<int32_t>> neighbour;  // per literal: pairwise conflicts
  bool built = false;
};

bool isbinary(const ZLMI_sepdata &d, int32_t j)
{
  return d.prob->isint[j] && d.lb[j] == 0.0 && d.ub[j] == 1.0;
}

void rowcliques(const ZLMI_sepdata &d, cliquedata *cd)
{
  const ZLMI_prob &p = *d.prob;
  std::vector<std::pair<double, int32_t>> lit;
  for (int32_t i = 0; i < p.numcon; ++i) {
    if (!p.rowlinear[i]) continue;
    for (double sign : {1.0, -1.0}) {
      double b = sign > 0 ? p.rup[i] : -p.rlo[i];
      if (!std::isfinite(b)) continue;
      lit.clear();
      bool ok = true;
      for (int64_t k = p.rowbeg[i]; ok && k < p.rowbeg[i + 1]; ++k) {
        const int32_t j = p.rowind[k];
        const double a = sign * p.rowval[k];
        if (a == 0.0) continue;
        if (isbinary(d, j)) {
          // a x = a + |a| (1 - x) for a < 0.
          if (a < 0) b -= a;
          lit.push_back({std::fabs(a), a > 0 ? 2 * j : 2 * j + 1});
        } else {
          const double bd = a > 0 ? d.lb[j] : d.ub[j];
          ok = std::isfinite(bd);
          b -= a * bd;
        }
      }
      if (!ok || lit.size() < 2) continue;
      std::sort(lit.begin(), lit.end(), std::greater<>());
      // The heaviest k literals with w_{k-1} + w_k > b pairwise conflict.
      const double tol = 1e-9 * std::max(1.0, std::fabs(b));
      size_t k = 1;
      while (k < lit.size() && lit[k - 1].first + lit[k].first > b + tol) ++k;
      if (k < 2) continue;
      std::vector<int32_t> c;
      for (size_t q = 0; q < k; ++q) c.push_back(lit[q].second);
      cd->cliques.push_back(std::move(c));
    }
  }
}

void build(const ZLMI_sepdata &d, cliquedata *cd)
{
  const int32_t n = d.prob->numvar;
  cd->cliques.clear();
  rowcliques(d, cd);
  cd->member.assign(2 * static_cast<size_t>(n), {});
  cd->neighbour.assign(2 * static_cast<size_t>(n), {});
  for (int32_t c = 0; c < static_cast<int32_t>(cd->cliques.size()); ++c)
    for (int32_t l : cd->cliques[c]) cd->member[l].push_back(c);
  if (d.impl) {
    for (int32_t j = 0; j < n; ++j)
      for (int v = 0; v < 2; ++v)
        for (const ZLMI_implication &im : d.impl->list[2 * static_cast<size_t>(j) + v]) {
          if (!isbinary(d, im.y)) continue;
          // Literal of x_j = v, and the literal of y that is then zero.
          const int32_t lx = v == 1 ? 2 * j : 2 * j + 1;
          int32_t ly = -1;
          if (im.kind == 0 && im.value <= 0.5) ly = 2 * im.y;
          if (im.kind == 1 && im.value >= 0.5) ly = 2 * im.y + 1;
          if (ly < 0) continue;
          cd->neighbour[lx].push_back(ly);
          cd->neighbour[ly].push_back(lx);
        }
  }
  cd->built = true;
}

int32_t execute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool, int32_t budget, int32_t,
                int32_t *result)
{
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  if (budget == 0) return 0;
  cliquedata *cd = static_cast<cliquedata *>(sep->user);
  const int32_t n = d.prob->numvar;
  try {
    if (!cd->built) build(d, cd);
    *result = ZLMI_SEPARATORRES_EXEC;
    std::vector<double> value(2 * static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) {
      value[2 * j] = d.x[j];
      value[2 * j + 1] = 1.0 - d.x[j];
    }
    std::vector<int32_t> seeds;
    for (int32_t l = 0; l < 2 * n; ++l)
      if (isbinary(d, l / 2) && value[l] > 1e-6 && value[l] < 1 - 1e-6 &&
          (!cd->member[l].empty() || !cd->neighbour[l].empty()))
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
      for (int32_t c : cd->member[l])
        for (int32_t o : cd->cliques[c])
          if (o != l) out->push_back(o);
      for (int32_t o : cd->neighbour[l]) out->push_back(o);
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

void freedata(ZLMI_separator *sep)
{
  delete static_cast<cliquedata *>(sep->user);
  sep->user = nullptr;
}

}  // namespace

ZLMI_separator *ZLMI_separator_clique_create(const ZLMI_settings &s)
{
  ZLMI_separator *sep =
      ZLMI_separator_create("SEPARATOR_CLIQUE", ZLMI_SEP_CLIQUE, execute, freedata, s);
  if (!sep) return nullptr;
  sep->user = new (std::nothrow) cliquedata;
  if (!sep->user) ZLMI_separator_free(&sep);
  return sep;
}
