#include "cmio/include/symmetry.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

#include "cmio/include/graph.h"

namespace {

using colourkey = std::tuple<int32_t, int32_t, double, double, double>;

enum vertexkind : int32_t { VARIABLE = 0, ROW = 1, COEFFICIENT = 2 };

uint64_t entrykey(int32_t i, int32_t j)
{
  return (static_cast<uint64_t>(static_cast<uint32_t>(i)) << 32) | static_cast<uint32_t>(j);
}

}  // namespace

bool ZLMI_symmetry_levellimits(int32_t level, int64_t *worklimit, bool *integeronly)
{
  switch (level) {
  case 0:
    *worklimit = 0;
    *integeronly = true;
    return true;
  case 1:
    *worklimit = 7500000;
    *integeronly = true;
    return true;
  case 2:
    *worklimit = 15000000;
    *integeronly = true;
    return true;
  case 3:
    *worklimit = 15000000;
    *integeronly = false;
    return true;
  case 4:
    *worklimit = 30000000;
    *integeronly = false;
    return true;
  default: return false;
  }
}

bool ZLMI_symmetry_isproblemsymmetry(const ZLMI_prob &p, const ZLMI_symprobperm &g)
{
  const auto n = static_cast<size_t>(p.numvar), m = static_cast<size_t>(p.numcon);
  if (g.varimage.size() != n || g.rowimage.size() != m) return false;
  std::vector<char> seen(n, 0);
  for (size_t j = 0; j < n; ++j) {
    const int32_t t = g.varimage[j];
    if (t < 0 || static_cast<size_t>(t) >= n || seen[static_cast<size_t>(t)]) return false;
    seen[static_cast<size_t>(t)] = 1;
    const auto u = static_cast<size_t>(t);
    if (p.lb[j] != p.lb[u] || p.ub[j] != p.ub[u] || p.c[j] != p.c[u] ||
        (p.isint[j] != 0) != (p.isint[u] != 0))
      return false;
  }
  seen.assign(m, 0);
  for (size_t i = 0; i < m; ++i) {
    const int32_t t = g.rowimage[i];
    if (t < 0 || static_cast<size_t>(t) >= m || seen[static_cast<size_t>(t)]) return false;
    seen[static_cast<size_t>(t)] = 1;
    const auto u = static_cast<size_t>(t);
    if (p.rlo[i] != p.rlo[u] || p.rup[i] != p.rup[u]) return false;
    if (p.rowbeg[i + 1] - p.rowbeg[i] != p.rowbeg[u + 1] - p.rowbeg[u]) return false;
  }
  std::unordered_map<uint64_t, double> entries;
  for (int32_t i = 0; i < p.numcon; ++i)
    for (int64_t k = p.rowbeg[static_cast<size_t>(i)]; k < p.rowbeg[static_cast<size_t>(i) + 1];
         ++k)
      entries[entrykey(i, p.rowind[static_cast<size_t>(k)])] = p.rowval[static_cast<size_t>(k)];
  for (const auto &[key, a] : entries) {
    const auto i = static_cast<int32_t>(key >> 32), j = static_cast<int32_t>(key & 0xffffffffu);
    const auto it = entries.find(
        entrykey(g.rowimage[static_cast<size_t>(i)], g.varimage[static_cast<size_t>(j)]));
    if (it == entries.end() || it->second != a) return false;
  }
  return true;
}

int32_t ZLMI_symmetry_detect(const ZLMI_prob &p, const ZLMI_settings &s, ZLMI_symmetry *sym)
{
  *sym = ZLMI_symmetry();
  sym->orbit.resize(static_cast<size_t>(p.numvar));
  for (int32_t j = 0; j < p.numvar; ++j) sym->orbit[static_cast<size_t>(j)] = j;
  int64_t worklimit = 0;
  bool integeronly = true;
  if (!ZLMI_symmetry_levellimits(s.symmetrylevel, &worklimit, &integeronly) ||
      s.symmetrylevel == 0 || p.nonlinear())
    return 0;
  // The graph and the colour keys of its vertices.
  ZLMI_symgraph g;
  std::vector<colourkey> keys;
  for (int32_t j = 0; j < p.numvar; ++j) {
    const auto u = static_cast<size_t>(j);
    ZLMI_symgraph_addvertex(&g);
    keys.emplace_back(VARIABLE, p.isint[u] ? 1 : 0, p.lb[u], p.ub[u], p.c[u]);
  }
  for (int32_t i = 0; i < p.numcon; ++i) {
    ZLMI_symgraph_addvertex(&g);
    keys.emplace_back(ROW, 0, p.rlo[static_cast<size_t>(i)], p.rup[static_cast<size_t>(i)], 0.0);
  }
  for (int32_t i = 0; i < p.numcon; ++i)
    for (int64_t k = p.rowbeg[static_cast<size_t>(i)]; k < p.rowbeg[static_cast<size_t>(i) + 1];
         ++k) {
      const int32_t v = ZLMI_symgraph_addvertex(&g);
      keys.emplace_back(COEFFICIENT, 0, p.rowval[static_cast<size_t>(k)], 0.0, 0.0);
      ZLMI_symgraph_addedge(&g, v, p.rowind[static_cast<size_t>(k)]);
      ZLMI_symgraph_addedge(&g, v, p.numvar + i);
    }
  std::map<colourkey, int32_t> colours;
  for (const auto &k : keys) colours.emplace(k, 0);
  int32_t next = 0;
  for (auto &[k, c] : colours) c = next++;
  std::vector<int32_t> colour(keys.size());
  std::vector<char> relevant(keys.size(), 0);
  for (size_t v = 0; v < keys.size(); ++v) colour[v] = colours[keys[v]];
  for (size_t j = 0; j < static_cast<size_t>(p.numvar); ++j)
    relevant[j] = !integeronly || p.isint[j];
  // The level's limit counts refinement steps; the search counts the
  // adjacency entries it reads, several per step.
  std::vector<ZLMI_symperm> perms;
  ZLMI_orbitalpartition orbits;
  std::vector<int32_t> path;
  ZLMI_symgraph_findgenerators(g, colour, relevant, worklimit / 4, &sym->work, &perms, &orbits,
                               &path);
  for (int32_t v : path) sym->path.push_back(v < p.numvar ? v : -1);
  ZLMI_orbitalpartition varorbits;
  ZLMI_orbitalpartition_init(&varorbits, p.numvar);
  for (const auto &perm : perms) {
    ZLMI_symprobperm gen;
    gen.varimage.assign(perm.image.begin(), perm.image.begin() + p.numvar);
    for (int32_t i = 0; i < p.numcon; ++i)
      gen.rowimage.push_back(perm.image[static_cast<size_t>(p.numvar + i)] - p.numvar);
    if (!ZLMI_symmetry_isproblemsymmetry(p, gen)) continue;
    for (int32_t j = 0; j < p.numvar; ++j)
      ZLMI_orbitalpartition_join(&varorbits, j, gen.varimage[static_cast<size_t>(j)]);
    sym->generators.push_back(std::move(gen));
  }
  int32_t insome = 0;
  for (int32_t j = 0; j < p.numvar; ++j) {
    sym->orbit[static_cast<size_t>(j)] = ZLMI_orbitalpartition_find(&varorbits, j);
    insome += ZLMI_orbitalpartition_getsize(&varorbits, j) > 1;
  }
  sym->factor = p.numvar > 0 ? static_cast<double>(insome) / p.numvar : 0.0;
  return static_cast<int32_t>(sym->generators.size());
}

void ZLMI_symmetry_leaderpairs(const ZLMI_prob &p, const ZLMI_symmetry &sym, int32_t limit,
                               std::vector<std::pair<int32_t, int32_t>> *pairs)
{
  pairs->clear();
  ZLMI_orbitalpartition orbits;
  ZLMI_orbitalpartition_init(&orbits, p.numvar);
  // A generator belongs to the group of level l when it fixes the path's
  // variables above l; its deepest such level is that of the first path
  // variable it moves (checked here, not taken from the search).
  const auto depth = static_cast<int32_t>(sym.path.size());
  std::vector<std::pair<int32_t, const ZLMI_symprobperm *>> gens;
  for (const auto &g : sym.generators) {
    int32_t l = 0;
    while (l < depth && (sym.path[static_cast<size_t>(l)] < 0 ||
                         g.varimage[static_cast<size_t>(sym.path[static_cast<size_t>(l)])] ==
                             sym.path[static_cast<size_t>(l)]))
      ++l;
    gens.push_back({l, &g});
  }
  std::stable_sort(gens.begin(), gens.end(),
                   [](const auto &a, const auto &b) { return a.first > b.first; });
  size_t next = 0;
  for (int32_t l = depth; l-- > 0;) {
    for (; next < gens.size() && gens[next].first >= l; ++next)
      for (int32_t j = 0; j < p.numvar; ++j)
        ZLMI_orbitalpartition_join(&orbits, j, gens[next].second->varimage[static_cast<size_t>(j)]);
    const int32_t v = sym.path[static_cast<size_t>(l)];
    if (v < 0 || !p.isint[static_cast<size_t>(v)] || ZLMI_orbitalpartition_getsize(&orbits, v) < 2)
      continue;
    const int32_t r = ZLMI_orbitalpartition_find(&orbits, v);
    for (int32_t u = 0; u < p.numvar; ++u) {
      if (u == v || ZLMI_orbitalpartition_find(&orbits, u) != r) continue;
      if (static_cast<int32_t>(pairs->size()) >= limit) return;
      pairs->push_back({v, u});
    }
  }
}

void ZLMI_symmetry_addrows(ZLMI_prob *p, const std::vector<std::pair<int32_t, int32_t>> &pairs)
{
  for (const auto &[v, u] : pairs) {
    p->rowind.push_back(u);
    p->rowval.push_back(1.0);
    p->rowind.push_back(v);
    p->rowval.push_back(-1.0);
    p->rowbeg.push_back(static_cast<int64_t>(p->rowind.size()));
    p->rlo.push_back(-std::numeric_limits<double>::infinity());
    p->rup.push_back(0.0);
    p->rowlinear.push_back(1);
    ++p->numcon;
  }
  // The columns anew.
  const auto n = static_cast<size_t>(p->numvar);
  p->colbeg.assign(n + 1, 0);
  for (int32_t j : p->rowind) ++p->colbeg[static_cast<size_t>(j) + 1];
  for (size_t j = 0; j < n; ++j) p->colbeg[j + 1] += p->colbeg[j];
  std::vector<int64_t> pos(p->colbeg.begin(), p->colbeg.end() - 1);
  p->colind.resize(p->rowind.size());
  p->colval.resize(p->rowind.size());
  for (int32_t i = 0; i < p->numcon; ++i)
    for (int64_t k = p->rowbeg[static_cast<size_t>(i)]; k < p->rowbeg[static_cast<size_t>(i) + 1];
         ++k) {
      const auto j = static_cast<size_t>(p->rowind[static_cast<size_t>(k)]);
      p->colind[static_cast<size_t>(pos[j])] = i;
      p->colval[static_cast<size_t>(pos[j]++)] = p->rowval[static_cast<size_t>(k)];
    }
}
