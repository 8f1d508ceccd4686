// What the presolve takes from a symmetry record: the orbits of variables
// it may aggregate, and the re-validation of the record after a restart.
//
// Re-validation of a symmetry record after its problem changed (a restart's
// presolve tightened bounds, removed variables and rewrote rows): every
// generator is checked against the changed problem, and a generator that no
// longer maps it onto itself, or that moves no variable still in the
// problem, is removed together with the orbitopes of its component.
//
// The variables keep their ids across the change, the rows do not: a
// generator's row permutation is found anew by matching the image of each
// row it touches with a row of the changed problem (same sides, same
// coefficients on the image variables). Rows derived from cuts take no
// part: a cut holds at every integer point the search still looks for, so
// it changes neither those points nor their symmetries. Cones must map
// onto cones with each member in the same role, and model implications
// onto model implications.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "cmio/include/miorel.h"
#include "cmio/include/miores.h"
#include "cmio/include/orbitalpartition.h"
#include "cmio/include/orbitope.h"
#include "cmio/include/symmetry.h"

namespace {

// Comparison tolerance of bounds, costs, sides and coefficients.
constexpr double cmptol = 1e-6;

bool differ(double a, double b) { return a != b && !(std::fabs(a - b) <= cmptol); }

// The rows with their entries sorted by variable, a key per row from its
// variable ids, and the rows ordered by key for the lookup of an image.
struct rowtable {
  std::vector<int64_t> beg;
  std::vector<int32_t> ind;
  std::vector<double> val;
  std::vector<uint64_t> key;
  std::vector<std::pair<uint64_t, int32_t>> bykey;
};

uint64_t keyof(const int32_t *ind, int64_t n)
{
  uint64_t h = 1469598103934665603ull ^ static_cast<uint64_t>(n);
  for (int64_t q = 0; q < n; ++q) {
    h ^= static_cast<uint64_t>(static_cast<uint32_t>(ind[q]));
    h *= 1099511628211ull;
  }
  return h;
}

void buildtable(const ZLMI_prob &p, rowtable *t)
{
  const auto m = static_cast<size_t>(p.numcon);
  t->beg.assign(p.rowbeg.begin(), p.rowbeg.begin() + static_cast<std::ptrdiff_t>(m + 1));
  t->ind.resize(static_cast<size_t>(t->beg[m]));
  t->val.resize(t->ind.size());
  t->key.resize(m);
  t->bykey.resize(m);
  std::vector<std::pair<int32_t, double>> entries;
  for (size_t i = 0; i < m; ++i) {
    entries.clear();
    for (int64_t q = t->beg[i]; q < t->beg[i + 1]; ++q)
      entries.emplace_back(p.rowind[static_cast<size_t>(q)], p.rowval[static_cast<size_t>(q)]);
    std::sort(entries.begin(), entries.end());
    for (size_t q = 0; q < entries.size(); ++q) {
      const auto at = static_cast<size_t>(t->beg[i]) + q;
      t->ind[at] = entries[q].first;
      t->val[at] = entries[q].second;
    }
    t->key[i] = keyof(t->ind.data() + t->beg[i], t->beg[i + 1] - t->beg[i]);
    t->bykey[i] = {t->key[i], static_cast<int32_t>(i)};
  }
  std::sort(t->bykey.begin(), t->bykey.end());
}

// The work of one re-validation: the generator lifted to the problem's
// variables, the image of one row, and per row the generation in which it
// was last touched or taken as an image; per variable its cone and member
// position (-1 for none), and per cone the cone the generator maps it onto
// (-1 while unknown; the cones set are listed in mapped).
struct checker {
  const ZLMI_prob &p;
  const rowtable &t;
  const std::vector<char> &derived;
  std::vector<int32_t> varimage;
  std::vector<std::pair<int32_t, double>> image;
  std::vector<int64_t> touched, taken;
  int64_t stamp = 0;
  std::vector<int32_t> cone, member, conemap, mapped;

  checker(const ZLMI_prob &prob, const rowtable &table, const std::vector<char> &isderived)
      : p(prob),
        t(table),
        derived(isderived),
        varimage(static_cast<size_t>(prob.numvar)),
        touched(static_cast<size_t>(prob.numcon), -1),
        taken(static_cast<size_t>(prob.numcon), -1)
  {
    for (size_t j = 0; j < varimage.size(); ++j) varimage[j] = static_cast<int32_t>(j);
    if (prob.cones.empty()) return;
    cone.assign(static_cast<size_t>(prob.numvar), -1);
    member.assign(static_cast<size_t>(prob.numvar), -1);
    conemap.assign(prob.cones.size(), -1);
    for (size_t q = 0; q < prob.cones.size(); ++q) {
      const std::vector<int32_t> &m = prob.cones[q].members;
      for (size_t k = 0; k < m.size(); ++k)
        if (m[k] >= 0 && m[k] < prob.numvar && cone[static_cast<size_t>(m[k])] < 0) {
          cone[static_cast<size_t>(m[k])] = static_cast<int32_t>(q);
          member[static_cast<size_t>(m[k])] = static_cast<int32_t>(k);
        }
    }
  }

  int32_t role(int32_t j) const
  {
    const int32_t q = cone[static_cast<size_t>(j)];
    return q < 0 ? ZLMI_var_getconerole(-1, -1)
                 : ZLMI_var_getconerole(p.cones[static_cast<size_t>(q)].type,
                                        member[static_cast<size_t>(j)]);
  }

  // Whether d may map onto e as far as the cones go: both in no cone, or
  // d's cone mapped onto e's alone (same type and size), in the same role.
  bool conesmatch(int32_t d, int32_t e)
  {
    if (cone.empty()) return true;
    const int32_t g = cone[static_cast<size_t>(d)], h = cone[static_cast<size_t>(e)];
    if (g < 0 || h < 0) return g == h;
    const ZLMI_probcone &a = p.cones[static_cast<size_t>(g)], &b = p.cones[static_cast<size_t>(h)];
    if (a.type != b.type || a.members.size() != b.members.size()) return false;
    int32_t &m = conemap[static_cast<size_t>(g)];
    if (m >= 0 && m != h) return false;
    if (m < 0) mapped.push_back(g);
    m = h;
    return role(d) == role(e);
  }

  // With the generator lifted, whether every cone mapped onto another has
  // each member's image in that cone, in the role its position expects.
  bool conesmapped() const
  {
    for (int32_t g : mapped) {
      const int32_t h = conemap[static_cast<size_t>(g)];
      if (h == g) continue;
      const ZLMI_probcone &a = p.cones[static_cast<size_t>(g)];
      for (size_t k = 0; k < a.members.size(); ++k) {
        const int32_t o = varimage[static_cast<size_t>(a.members[k])];
        if (cone[static_cast<size_t>(o)] != h ||
            role(o) != ZLMI_cone_expectedrole(a.type, static_cast<int32_t>(k)))
          return false;
      }
    }
    return true;
  }

  void clearcones()
  {
    for (int32_t g : mapped) conemap[static_cast<size_t>(g)] = -1;
    mapped.clear();
  }

  bool isderived(int32_t i) const
  {
    return static_cast<size_t>(i) < derived.size() && derived[static_cast<size_t>(i)] != 0;
  }

  // Whether row u is the image (sides and entries) of row i.
  bool isimage(int32_t i, int32_t u) const
  {
    const auto a = static_cast<size_t>(i), b = static_cast<size_t>(u);
    if (isderived(u)) return false;
    if (differ(p.rlo[a], p.rlo[b]) || differ(p.rup[a], p.rup[b])) return false;
    if (t.beg[b + 1] - t.beg[b] != static_cast<int64_t>(image.size())) return false;
    for (size_t q = 0; q < image.size(); ++q) {
      const auto at = static_cast<size_t>(t.beg[b]) + q;
      if (t.ind[at] != image[q].first || differ(t.val[at], image[q].second)) return false;
    }
    return true;
  }

  // The row permutation of the lifted generator over the rows that hold a
  // moved variable, as (row, image) pairs; false when some row has no
  // image in the problem.
  bool maprows(const std::vector<int32_t> &movedvars, std::vector<std::pair<int32_t, int32_t>> *map)
  {
    ++stamp;
    map->clear();
    std::vector<int32_t> rows;
    for (int32_t j : movedvars)
      for (int64_t q = p.colbeg[static_cast<size_t>(j)]; q < p.colbeg[static_cast<size_t>(j) + 1];
           ++q) {
        const int32_t i = p.colind[static_cast<size_t>(q)];
        if (touched[static_cast<size_t>(i)] == stamp) continue;
        touched[static_cast<size_t>(i)] = stamp;
        if (!isderived(i)) rows.push_back(i);
      }
    std::sort(rows.begin(), rows.end());
    for (int32_t i : rows) {
      const auto a = static_cast<size_t>(i);
      image.clear();
      for (int64_t q = t.beg[a]; q < t.beg[a + 1]; ++q)
        image.emplace_back(varimage[static_cast<size_t>(t.ind[static_cast<size_t>(q)])],
                           t.val[static_cast<size_t>(q)]);
      std::sort(image.begin(), image.end(),
                [](const auto &x, const auto &y) { return x.first < y.first; });
      std::vector<int32_t> ids(image.size());
      for (size_t q = 0; q < image.size(); ++q) ids[q] = image[q].first;
      const uint64_t key = keyof(ids.data(), static_cast<int64_t>(ids.size()));
      int32_t found = -1;
      auto it = std::lower_bound(t.bykey.begin(), t.bykey.end(), std::make_pair(key, INT32_MIN));
      for (; it != t.bykey.end() && it->first == key && found < 0; ++it)
        if (taken[static_cast<size_t>(it->second)] != stamp && isimage(i, it->second))
          found = it->second;
      if (found < 0) return false;
      taken[static_cast<size_t>(found)] = stamp;
      map->emplace_back(i, found);
    }
    return true;
  }
};

// Whether g maps the model implications of every variable of c onto
// those of its image.
bool implicationsmatch(const ZLMI_symcomponent &c, const ZLMI_symmetry &sym,
                       const ZLMI_symgenerator &g, const ZLMI_relations &rels)
{
  for (int32_t k = 0; k < c.numvar; ++k) {
    const int32_t d = c.variables[static_cast<size_t>(k)];
    const int32_t e = c.variables[static_cast<size_t>(g.varperm[static_cast<size_t>(k)])];
    if (static_cast<size_t>(d) >= rels.vars.size() || static_cast<size_t>(e) >= rels.vars.size())
      continue;
    for (int32_t literal = 0; literal < 2; ++literal)
      for (int32_t direction = 0; direction < 2; ++direction)
        if (!ZLMI_symcomponent_implicationsmatch(c, sym, g, rels, d, e, literal, direction))
          return false;
  }
  return true;
}

// Checks generator g of component c on the problem, fixing the pairs that
// presolve removed; true when g stays. Its row permutation goes to rowmap.
bool validate(const ZLMI_symcomponent &c, ZLMI_symgenerator *g, const std::vector<char> &removed,
              checker *w, std::vector<std::pair<int32_t, int32_t>> *rowmap)
{
  const ZLMI_prob &p = w->p;
  w->clearcones();
  int32_t moved = 0;
  for (int32_t k = 0; k < c.numvar; ++k) {
    const auto t = static_cast<size_t>(g->varperm[static_cast<size_t>(k)]);
    if (t == static_cast<size_t>(k)) continue;
    const auto d = static_cast<size_t>(c.variables[static_cast<size_t>(k)]);
    const auto e = static_cast<size_t>(c.variables[t]);
    const bool outd = removed[d] != 0, oute = removed[e] != 0;
    if (outd && oute) {
      g->varperm[static_cast<size_t>(k)] = k;
      g->varinv[static_cast<size_t>(k)] = k;
      continue;
    }
    ++moved;
    if (outd != oute || differ(p.lb[d], p.lb[e]) || differ(p.ub[d], p.ub[e]) ||
        differ(p.c[d], p.c[e]) || (p.isint[d] != 0) != (p.isint[e] != 0) ||
        !w->conesmatch(static_cast<int32_t>(d), static_cast<int32_t>(e)))
      return false;
  }
  if (moved == 0) return false;
  std::vector<int32_t> movedvars;
  for (int32_t k = 0; k < c.numvar; ++k) {
    const auto t = g->varperm[static_cast<size_t>(k)];
    if (t == k) continue;
    const int32_t d = c.variables[static_cast<size_t>(k)];
    w->varimage[static_cast<size_t>(d)] = c.variables[static_cast<size_t>(t)];
    movedvars.push_back(d);
  }
  const bool ok = w->conesmapped() && w->maprows(movedvars, rowmap);
  for (int32_t d : movedvars) w->varimage[static_cast<size_t>(d)] = d;
  return ok;
}

// The rows the kept generators move, in local indices, and each kept
// generator's row permutation over them.
void rebuildrows(ZLMI_symcomponent *c,
                 const std::vector<std::vector<std::pair<int32_t, int32_t>>> &rowmaps,
                 std::vector<int32_t> *rowlocal)
{
  c->rows.clear();
  for (const auto &map : rowmaps)
    for (const auto &[i, u] : map)
      if (i != u && (*rowlocal)[static_cast<size_t>(i)] < 0) {
        (*rowlocal)[static_cast<size_t>(i)] = static_cast<int32_t>(c->rows.size());
        c->rows.push_back(i);
      }
  c->numrow = static_cast<int32_t>(c->rows.size());
  for (size_t q = 0; q < c->generators.size(); ++q) {
    ZLMI_symgenerator &g = c->generators[q];
    g.rowperm.resize(static_cast<size_t>(c->numrow));
    for (int32_t r = 0; r < c->numrow; ++r) g.rowperm[static_cast<size_t>(r)] = r;
    for (const auto &[i, u] : rowmaps[q])
      if (i != u)
        g.rowperm[static_cast<size_t>((*rowlocal)[static_cast<size_t>(i)])] =
            (*rowlocal)[static_cast<size_t>(u)];
  }
  for (int32_t i : c->rows) (*rowlocal)[static_cast<size_t>(i)] = -1;
}

int32_t revalidate(ZLMI_symmetry *sym, const ZLMI_prob &p, const std::vector<char> &removed,
                   const std::vector<char> &derived, const ZLMI_relations *rels)
{
  rowtable table;
  buildtable(p, &table);
  checker w(p, table, derived);
  std::vector<int32_t> rowlocal(static_cast<size_t>(p.numcon), -1);
  for (size_t k = sym->components.size(); k-- > 0;) {
    ZLMI_symcomponent &c = sym->components[k];
    bool marked = false;
    // Generators from the top of the stack down; a removed one gives its
    // place to the top.
    std::vector<std::vector<std::pair<int32_t, int32_t>>> rowmaps(c.generators.size());
    for (size_t q = c.generators.size(); q-- > 0;) {
      if (validate(c, &c.generators[q], removed, &w, &rowmaps[q]) &&
          (!rels || rels->nummodel == 0 || implicationsmatch(c, *sym, c.generators[q], *rels)))
        continue;
      marked = true;
      if (q + 1 != c.generators.size()) {
        c.generators[q] = std::move(c.generators.back());
        rowmaps[q] = std::move(rowmaps.back());
      }
      c.generators.pop_back();
      rowmaps.pop_back();
    }
    if (c.generators.empty()) {
      ZLMI_symmetry_dropcomponent(sym, k);
      continue;
    }
    rebuildrows(&c, rowmaps, &rowlocal);
    if (marked) {
      for (auto &o : c.orbitopes) {
        ZLMI_orbitope_unregister(&o);
        ZLMI_orbitope_destroy(&o);
      }
      c.orbitopes.clear();
    }
  }
  sym->numcon = p.numcon;
  // The orbits of the generators that stay.
  ZLMI_orbitalpartition orbits;
  ZLMI_orbitalpartition_init(&orbits, p.numvar);
  for (const auto &c : sym->components)
    for (const auto &g : c.generators)
      for (int32_t k = 0; k < c.numvar; ++k)
        ZLMI_orbitalpartition_join(
            &orbits, c.variables[static_cast<size_t>(k)],
            c.variables[static_cast<size_t>(g.varperm[static_cast<size_t>(k)])]);
  sym->orbit.resize(static_cast<size_t>(p.numvar));
  for (int32_t j = 0; j < p.numvar; ++j)
    sym->orbit[static_cast<size_t>(j)] = ZLMI_orbitalpartition_getrep(&orbits, j);
  return ZLMI_RES_OK;
}

// The aggregation orbits of the components that qualify (see the header),
// each component used dropped.
void aggregationorbits(ZLMI_symmetry *sym, const ZLMI_prob &p,
                       std::vector<std::vector<int32_t>> *orbits)
{
  // Per variable, the rows of its entries as bits of row mod 32.
  std::vector<uint32_t> signature(static_cast<size_t>(p.numvar), 0);
  for (int32_t i = 0; i < p.numcon; ++i)
    for (int64_t q = p.rowbeg[static_cast<size_t>(i)]; q < p.rowbeg[static_cast<size_t>(i) + 1];
         ++q)
      signature[static_cast<size_t>(p.rowind[static_cast<size_t>(q)])] |= 1u << (i % 32);
  for (size_t k = sym->components.size(); k-- > 0;) {
    const ZLMI_symcomponent &c = sym->components[k];
    if (!c.alllinear) continue;
    if (!c.allcontinuous) {
      uint32_t seen = 0;
      bool apart = true;
      for (int32_t id : c.variables) {
        const uint32_t sig = signature[static_cast<size_t>(id)];
        if (seen & sig) {
          apart = false;
          break;
        }
        seen |= sig;
      }
      if (!apart) continue;
    }
    ZLMI_orbitalpartition op;
    ZLMI_orbitalpartition_init(&op, c.numvar);
    for (const ZLMI_symgenerator &g : c.generators)
      for (int32_t l = 0; l < c.numvar; ++l)
        ZLMI_orbitalpartition_join(&op, l, g.varperm[static_cast<size_t>(l)]);
    std::vector<std::vector<int32_t>> members(static_cast<size_t>(c.numvar));
    for (int32_t l = 0; l < c.numvar; ++l)
      members[static_cast<size_t>(ZLMI_orbitalpartition_getrep(&op, l))].push_back(l);
    for (int32_t r = 0; r < c.numvar; ++r) {
      const auto &orbit = members[static_cast<size_t>(r)];
      if (orbit.size() < 2) continue;
      std::vector<int32_t> ids{c.variables[static_cast<size_t>(r)]};
      for (int32_t l : orbit)
        if (l != r) ids.push_back(c.variables[static_cast<size_t>(l)]);
      orbits->push_back(std::move(ids));
    }
    ZLMI_symmetry_dropcomponent(sym, k);
  }
}

}  // namespace

int32_t ZLMI_var_getconerole(int32_t type, int32_t member)
{
  switch (type) {
  case ZLMI_PROBCONE_QUAD: return member == 0 ? 0 : 1;
  case ZLMI_PROBCONE_ROTATED_QUAD: return member <= 1 ? 0 : 1;
  case ZLMI_PROBCONE_PRIMAL_EXP:
  case ZLMI_PROBCONE_PRIMAL_POW: return member <= 1 ? member : 2;
  default: return 3;
  }
}

int32_t ZLMI_cone_expectedrole(int32_t type, int32_t member)
{
  if (type == ZLMI_PROBCONE_PRIMAL_EXP && member >= 2) return member;
  return ZLMI_var_getconerole(type, member);
}

bool ZLMI_symcomponent_implicationsmatch(const ZLMI_symcomponent &c, const ZLMI_symmetry &sym,
                                         const ZLMI_symgenerator &g, const ZLMI_relations &rels,
                                         int32_t d, int32_t e, int32_t literal, int32_t direction)
{
  constexpr int32_t model = 1;
  const int32_t nd = ZLMI_var_getnumimpls(rels, d, literal, direction, model);
  if (nd != ZLMI_var_getnumimpls(rels, e, literal, direction, model)) return false;
  // The local index of a variable of c, -1 for one outside it.
  auto local = [&](int32_t t) {
    if (t < 0 || static_cast<size_t>(t) >= sym.localindex.size()) return -1;
    const int32_t i = sym.localindex[static_cast<size_t>(t)];
    return i >= 0 && i < c.numvar && c.variables[static_cast<size_t>(i)] == t ? i : -1;
  };
  if (nd == 1 && d < e) {
    // Settled by the other half of the swap, (e, d).
    const int32_t kd = local(d), ke = local(e);
    if (kd >= 0 && ke >= 0 && g.varperm[static_cast<size_t>(ke)] == kd) return true;
  }
  for (int32_t q = 0; q < nd; ++q) {
    const ZLMI_implentry &a = ZLMI_var_getimpl(rels, d, q, literal, direction, model);
    int32_t t = a.var;
    const int32_t i = local(t);
    if (i >= 0) t = c.variables[static_cast<size_t>(g.varperm[static_cast<size_t>(i)])];
    bool found = false;
    for (int32_t r = 0; r < nd && !found; ++r) {
      const ZLMI_implentry &b = ZLMI_var_getimpl(rels, e, r, literal, direction, model);
      found = b.var == t && !differ(a.bound, b.bound);
    }
    if (!found) return false;
  }
  return true;
}

int32_t ZLMI_symmetry_getaggregationorbits(ZLMI_symmetry *sym, const ZLMI_prob &p,
                                           std::vector<std::vector<int32_t>> *orbits)
{
  if (!sym) return ZLMI_RES_OK;
  try {
    aggregationorbits(sym, p, orbits);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

int32_t ZLMI_symmetry_revalidate(ZLMI_symmetry *sym, const ZLMI_prob &p,
                                 const std::vector<char> &removed, const std::vector<char> &derived,
                                 const ZLMI_relations *rels)
{
  if (!sym || sym->components.empty()) return ZLMI_RES_OK;
  if (sym->numvar != p.numvar || removed.size() != static_cast<size_t>(p.numvar) ||
      p.colbeg.size() != static_cast<size_t>(p.numvar) + 1 || p.colind.size() != p.rowind.size())
    return ZLMI_RES_ERR_MIO_INTERNAL;
  try {
    return revalidate(sym, p, removed, derived, rels);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}
