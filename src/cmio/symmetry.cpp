#include "cmio/include/symmetry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "cmio/include/graph.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miores.h"
#include "cmio/include/orbitope.h"
#include "cmio/include/zlmipqueue.h"

namespace {

uint64_t entrykey(int32_t i, int32_t j)
{
  return (static_cast<uint64_t>(static_cast<uint32_t>(i)) << 32) | static_cast<uint32_t>(j);
}

}  // namespace

bool ZLMI_symmetry_create(int32_t level, ZLMI_symmetry *sym)
{
  *sym = ZLMI_symmetry();
  // Work limit, integer-only switch and orbitope level per level.
  static constexpr struct {
    int64_t worklimit;
    char integeronly;
    int32_t orbitopelevel;
  } table[5] = {{0, 1, 1}, {7500000, 1, 0}, {15000000, 1, 1}, {15000000, 0, 1}, {30000000, 0, 2}};
  if (level < 0 || level > 4) return false;
  sym->worklimit = table[level].worklimit;
  sym->integeronly = table[level].integeronly;
  sym->orbitopelevel = table[level].orbitopelevel;
  return true;
}

namespace {

// Whether g maps every cone onto a cone of the same type, size and
// parameters, each member onto a member of the same class (and a lifted
// member's lifting variable onto the image's), and no two cones onto one.
// A generator that moves a variable of two cones is not taken.
bool conesmapped(const ZLMI_prob &p, const ZLMI_symprobperm &g)
{
  if (p.cones.empty()) return true;
  const auto n = static_cast<size_t>(p.numvar);
  std::vector<int32_t> cone(n, -1), member(n, -1);
  for (size_t q = 0; q < p.cones.size(); ++q) {
    const std::vector<int32_t> &m = p.cones[q].members;
    for (size_t k = 0; k < m.size(); ++k) {
      if (m[k] < 0 || static_cast<size_t>(m[k]) >= n) return false;
      const auto j = static_cast<size_t>(m[k]);
      if (cone[j] >= 0) {
        if (g.varimage[j] != m[k]) return false;
        continue;
      }
      cone[j] = static_cast<int32_t>(q);
      member[j] = static_cast<int32_t>(k);
    }
  }
  for (size_t j = 0; j < n; ++j)
    if ((cone[j] < 0) != (cone[static_cast<size_t>(g.varimage[j])] < 0)) return false;
  std::vector<char> taken(p.cones.size(), 0);
  for (size_t q = 0; q < p.cones.size(); ++q) {
    const ZLMI_probcone &a = p.cones[q];
    if (a.members.empty()) continue;
    const int32_t h = cone[static_cast<size_t>(g.varimage[static_cast<size_t>(a.members[0])])];
    if (h < 0 || taken[static_cast<size_t>(h)]) return false;
    taken[static_cast<size_t>(h)] = 1;
    const ZLMI_probcone &b = p.cones[static_cast<size_t>(h)];
    if (a.type != b.type || a.members.size() != b.members.size() || a.params != b.params ||
        a.aux.size() != b.aux.size())
      return false;
    const int32_t lifted = static_cast<int32_t>(a.members.size() - a.aux.size());
    for (size_t k = 0; k < a.members.size(); ++k) {
      const int32_t t = g.varimage[static_cast<size_t>(a.members[k])];
      const int32_t kt = member[static_cast<size_t>(t)];
      if (cone[static_cast<size_t>(t)] != h ||
          ZLMI_symmetry_coneclass(a.type, static_cast<int32_t>(k)) !=
              ZLMI_symmetry_coneclass(b.type, kt))
        return false;
      const int32_t k0 = static_cast<int32_t>(k) - lifted, k1 = kt - lifted;
      if ((k0 >= 0) != (k1 >= 0)) return false;
      if (k0 >= 0 && g.varimage[static_cast<size_t>(a.aux[static_cast<size_t>(k0)])] !=
                         b.aux[static_cast<size_t>(k1)])
        return false;
    }
  }
  return true;
}

// Whether g maps the model implications of every variable onto those of
// its image: the same literal and direction, the implied variable's image
// and an equal bound.
bool implicationsmapped(const ZLMI_prob &p, const ZLMI_relations *rels, const ZLMI_symprobperm &g)
{
  if (!rels || rels->nummodel == 0) return true;
  constexpr int32_t model = 1;
  const auto n = static_cast<size_t>(p.numvar);
  if (rels->vars.size() < n) return false;
  for (size_t j = 0; j < n; ++j) {
    const auto x = static_cast<int32_t>(j), e = g.varimage[j];
    for (int32_t l = 0; l < 2; ++l)
      for (int32_t r = 0; r < 2; ++r) {
        const int32_t count = ZLMI_var_getnumimpls(*rels, x, l, r, model);
        if (count != ZLMI_var_getnumimpls(*rels, e, l, r, model)) return false;
        for (int32_t q = 0; q < count; ++q) {
          const ZLMI_implentry &a = ZLMI_var_getimpl(*rels, x, q, l, r, model);
          if (a.var < 0 || static_cast<size_t>(a.var) >= n) return false;
          const int32_t y = g.varimage[static_cast<size_t>(a.var)];
          bool found = false;
          for (int32_t u = 0; u < count && !found; ++u) {
            const ZLMI_implentry &b = ZLMI_var_getimpl(*rels, e, u, l, r, model);
            found = b.var == y && std::fabs(a.bound - b.bound) <= 1e-6;
          }
          if (!found) return false;
        }
      }
  }
  return true;
}

}  // namespace

int32_t ZLMI_symmetry_coneclass(int32_t type, int32_t k)
{
  switch (type) {
  case ZLMI_PROBCONE_QUAD: return k == 0 ? 0 : 1;
  case ZLMI_PROBCONE_ROTATED_QUAD: return k < 2 ? 0 : 1;
  case ZLMI_PROBCONE_PRIMAL_EXP:
  case ZLMI_PROBCONE_DUAL_EXP: return std::min(k, 3);
  default: return k < 2 ? k : 2;
  }
}

bool ZLMI_symmetry_isproblemsymmetry(const ZLMI_prob &p, const ZLMI_symprobperm &g,
                                     const ZLMI_relations *rels)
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
  return conesmapped(p, g) && implicationsmapped(p, rels, g);
}

namespace {

// Bound-improvement tolerance of the colour classes.
constexpr double classtol = 1e-6;

// x above y: by more than the tolerance against a finite y, plainly
// against an infinite one.
bool above(double x, double y) { return std::isfinite(y) ? x > y + classtol : x > y; }

int32_t cmpvalue(double x, double y)
{
  if (above(x, y)) return 1;
  if (above(y, x)) return -1;
  return 0;
}

// Class numbers of the values from the counter on, formed against a
// leader after an ascending sort, and the default class: the largest class
// closed before the last one (the first of equal ones); -1 when there is
// none. Returns the number of classes.
int32_t valueclasses(const std::vector<double> &value, int32_t counter, std::vector<int32_t> *cls,
                     int32_t *defaultclass)
{
  const auto n = static_cast<int64_t>(value.size());
  std::vector<int32_t> idx(value.size());
  for (size_t k = 0; k < idx.size(); ++k) idx[k] = static_cast<int32_t>(k);
  int64_t work = 0;
  ZLMI_sortidx_ascending(value.data(), idx.data(), n, &work);
  cls->assign(value.size(), -1);
  *defaultclass = -1;
  int32_t count = 0, members = 0, best = 0;
  double leader = 0.0;
  for (int64_t k = 0; k < n; ++k) {
    const double v = value[static_cast<size_t>(idx[static_cast<size_t>(k)])];
    if (k == 0 || v > leader + classtol) {
      if (k > 0 && members > best) {
        best = members;
        *defaultclass = counter + count - 1;
      }
      leader = v;
      members = 0;
      ++count;
    }
    ++members;
    (*cls)[static_cast<size_t>(idx[static_cast<size_t>(k)])] = counter + count - 1;
  }
  return count;
}

// Joins vertex centre to the vertices of one row's or column's entries:
// entries of the default class directly, those of every other class
// through one new vertex of that class's colour. other[k] is the vertex of
// entry k, cls[k] its class.
void addgadgets(ZLMI_symgraph *g, std::vector<int32_t> *colour, int32_t centre,
                std::vector<int32_t> *other, std::vector<int32_t> *cls, int32_t defaultclass)
{
  std::vector<int32_t> order(other->size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int32_t>(k);
  int64_t work = 0;
  ZLMI_sortidx_int_ascending(cls->data(), order.data(), static_cast<int64_t>(order.size()), &work);
  int32_t gadget = -1, gadgetclass = -1;
  for (const int32_t k : order) {
    const int32_t c = (*cls)[static_cast<size_t>(k)], v = (*other)[static_cast<size_t>(k)];
    if (c == defaultclass) {
      ZLMI_symgraph_addedge(g, v, centre);
      continue;
    }
    if (gadget < 0 || c != gadgetclass) {
      gadget = ZLMI_symgraph_addvertex(g);
      colour->push_back(c);
      gadgetclass = c;
      ZLMI_symgraph_addedge(g, gadget, centre);
    }
    ZLMI_symgraph_addedge(g, v, gadget);
  }
}

}  // namespace

int32_t ZLMI_symmetry_cmpvars(const ZLMI_prob &p, int32_t a, int32_t b)
{
  const auto u = static_cast<size_t>(a), w = static_cast<size_t>(b);
  if (const int32_t d = cmpvalue(p.c[u], p.c[w])) return d;
  if (const int32_t d = cmpvalue(p.lb[u], p.lb[w])) return d;
  if (const int32_t d = cmpvalue(p.ub[u], p.ub[w])) return d;
  return (p.isint[u] ? 1 : 0) - (p.isint[w] ? 1 : 0);
}

int32_t ZLMI_symmetry_cmprows(const ZLMI_prob &p, int32_t a, int32_t b)
{
  const auto u = static_cast<size_t>(a), w = static_cast<size_t>(b);
  if (const int32_t d = cmpvalue(p.rlo[u], p.rlo[w])) return d;
  return cmpvalue(p.rup[u], p.rup[w]);
}

void ZLMI_symmetry_colourvars(const ZLMI_prob &p, ZLMI_symgraph *g, std::vector<int32_t> *colour,
                              int32_t *counter)
{
  std::vector<int32_t> order(static_cast<size_t>(p.numvar));
  for (int32_t j = 0; j < p.numvar; ++j) order[static_cast<size_t>(j)] = j;
  // The heap sort puts the smallest last: compared the other way round.
  int64_t work = 0;
  ZLMI_heapsort(
      order.data(), p.numvar, [&](int32_t a, int32_t b) { return ZLMI_symmetry_cmpvars(p, b, a); },
      &work);
  colour->resize(static_cast<size_t>(p.numvar));
  int32_t cls = *counter - 1, leader = -1;
  for (size_t k = 0; k < order.size(); ++k) {
    const auto j = static_cast<size_t>(order[k]);
    bool start = leader < 0;
    if (!start) {
      const auto l = static_cast<size_t>(leader);
      const auto before = static_cast<size_t>(order[k - 1]);
      start = above(p.ub[j], p.ub[l]) || above(p.lb[j], p.lb[l]) || above(p.c[j], p.c[l]) ||
              (p.isint[j] && !p.isint[before]);
    }
    if (start) {
      leader = order[k];
      ++cls;
    }
    (*colour)[j] = cls;
  }
  *counter = cls + 1;
  for (int32_t j = 0; j < p.numvar; ++j) ZLMI_symgraph_addvertex(g);
}

void ZLMI_symmetry_colourrows(const ZLMI_prob &p, ZLMI_symgraph *g, std::vector<int32_t> *colour,
                              int32_t *counter)
{
  std::vector<int32_t> order(static_cast<size_t>(p.numcon));
  for (int32_t i = 0; i < p.numcon; ++i) order[static_cast<size_t>(i)] = i;
  int64_t work = 0;
  ZLMI_heapsort(
      order.data(), p.numcon, [&](int32_t a, int32_t b) { return ZLMI_symmetry_cmprows(p, b, a); },
      &work);
  colour->resize(static_cast<size_t>(p.numvar) + static_cast<size_t>(p.numcon));
  int32_t cls = *counter - 1, leader = -1;
  for (const int32_t i : order) {
    const auto u = static_cast<size_t>(i);
    if (leader < 0 || above(p.rup[u], p.rup[static_cast<size_t>(leader)]) ||
        above(p.rlo[u], p.rlo[static_cast<size_t>(leader)])) {
      leader = i;
      ++cls;
    }
    (*colour)[static_cast<size_t>(p.numvar) + u] = cls;
  }
  *counter = cls + 1;
  for (int32_t i = 0; i < p.numcon; ++i) ZLMI_symgraph_addvertex(g);
}

void ZLMI_symmetry_addcones(const ZLMI_prob &p, ZLMI_symgraph *g, std::vector<int32_t> *colour,
                            int32_t *counter)
{
  const int32_t c = *counter;
  std::vector<int32_t> vertex(p.cones.size());
  for (size_t q = 0; q < p.cones.size(); ++q) {
    vertex[q] = ZLMI_symgraph_addvertex(g);
    colour->push_back(c + p.cones[q].type);
  }
  for (size_t q = 0; q < p.cones.size(); ++q) {
    const ZLMI_probcone &cone = p.cones[q];
    int32_t last = -1, classvertex = -1;
    for (size_t k = 0; k < cone.members.size(); ++k) {
      const int32_t f = ZLMI_symmetry_coneclass(cone.type, static_cast<int32_t>(k));
      if (f > last) {
        classvertex = ZLMI_symgraph_addvertex(g);
        colour->push_back(c + 6 + f);
        ZLMI_symgraph_addedge(g, classvertex, vertex[q]);
        last = f;
      }
      const int32_t j = cone.members[k];
      if (j >= 0 && j < p.numvar) ZLMI_symgraph_addedge(g, j, classvertex);
    }
  }
  *counter = c + 10;
}

void ZLMI_symmetry_addimplications(const ZLMI_relations &rels, ZLMI_symgraph *g,
                                   std::vector<int32_t> *colour, int32_t *counter)
{
  constexpr int32_t model = 1;
  struct entry {
    int32_t x, y, literal, direction;
  };
  std::vector<entry> list;
  std::vector<double> value;
  for (int32_t i = 0; i < ZLMI_prob_getnumimplvars(rels); ++i) {
    const int32_t x = ZLMI_prob_getimplvar(rels, i);
    for (int32_t l = 0; l < 2; ++l)
      for (int32_t r = 0; r < 2; ++r)
        for (int32_t q = 0; q < ZLMI_var_getnumimpls(rels, x, l, r, model); ++q) {
          const ZLMI_implentry &e = ZLMI_var_getimpl(rels, x, q, l, r, model);
          list.push_back({x, e.var, l, r});
          value.push_back(e.bound);
        }
  }
  if (list.empty()) return;
  std::vector<int32_t> cls;
  int32_t unused = -1;
  const int32_t d = *counter + valueclasses(value, *counter, &cls, &unused);
  const int32_t base = ZLMI_symgraph_addvertex(g);
  colour->push_back(cls[0]);
  for (size_t q = 1; q < list.size(); ++q) {
    ZLMI_symgraph_addvertex(g);
    colour->push_back(cls[q]);
  }
  for (size_t q = 0; q < list.size(); ++q) {
    const int32_t at = base + static_cast<int32_t>(q);
    const int32_t lit = ZLMI_symgraph_addvertex(g);
    colour->push_back(d + list[q].literal);
    ZLMI_symgraph_addedge(g, list[q].x, lit);
    ZLMI_symgraph_addedge(g, lit, at);
    const int32_t dir = ZLMI_symgraph_addvertex(g);
    colour->push_back(d + 2 + list[q].direction);
    ZLMI_symgraph_addedge(g, list[q].y, dir);
    ZLMI_symgraph_addedge(g, dir, at);
  }
  *counter = d + 4;
}

void ZLMI_symmetry_addplainedges(const ZLMI_prob &p, ZLMI_symgraph *g)
{
  for (int32_t i = 0; i < p.numcon; ++i)
    for (int64_t k = p.rowbeg[static_cast<size_t>(i)]; k < p.rowbeg[static_cast<size_t>(i) + 1];
         ++k)
      ZLMI_symgraph_addedge(g, p.rowind[static_cast<size_t>(k)], p.numvar + i);
}

void ZLMI_symmetry_addcoefsbyrows(const ZLMI_prob &p, ZLMI_symgraph *g,
                                  std::vector<int32_t> *colour, int32_t *counter)
{
  if (p.rowval.empty()) return;
  std::vector<int32_t> cls;
  int32_t defaultclass = -1;
  const int32_t count = valueclasses(p.rowval, *counter, &cls, &defaultclass);
  if (count == 1) {
    ZLMI_symmetry_addplainedges(p, g);
    *counter += count;
    return;
  }
  std::vector<int32_t> other, rowcls;
  for (int32_t i = 0; i < p.numcon; ++i) {
    const int64_t b = p.rowbeg[static_cast<size_t>(i)], e = p.rowbeg[static_cast<size_t>(i) + 1];
    other.assign(p.rowind.begin() + b, p.rowind.begin() + e);
    rowcls.assign(cls.begin() + b, cls.begin() + e);
    addgadgets(g, colour, p.numvar + i, &other, &rowcls, defaultclass);
  }
  *counter += count;
}

void ZLMI_symmetry_addcoefsbycols(const ZLMI_prob &p, ZLMI_symgraph *g,
                                  std::vector<int32_t> *colour, int32_t *counter)
{
  if (p.colval.empty()) return;
  std::vector<int32_t> cls;
  int32_t defaultclass = -1;
  const int32_t count = valueclasses(p.colval, *counter, &cls, &defaultclass);
  if (count == 1) {
    ZLMI_symmetry_addplainedges(p, g);
    *counter += count;
    return;
  }
  std::vector<int32_t> other, colcls;
  for (int32_t j = 0; j < p.numvar; ++j) {
    const int64_t b = p.colbeg[static_cast<size_t>(j)], e = p.colbeg[static_cast<size_t>(j) + 1];
    other.clear();
    for (int64_t k = b; k < e; ++k) other.push_back(p.numvar + p.colind[static_cast<size_t>(k)]);
    colcls.assign(cls.begin() + b, cls.begin() + e);
    addgadgets(g, colour, j, &other, &colcls, defaultclass);
  }
  *counter += count;
}

int32_t ZLMI_symmetry_detect(const ZLMI_prob &p, const ZLMI_settings &s, ZLMI_symmetry *sym,
                             const ZLMI_relations *rels)
{
  const bool known = ZLMI_symmetry_create(s.symmetrylevel, sym);
  sym->numvar = p.numvar;
  sym->numcon = p.numcon;
  sym->orbit.resize(static_cast<size_t>(p.numvar));
  for (int32_t j = 0; j < p.numvar; ++j) sym->orbit[static_cast<size_t>(j)] = j;
  if (!known || s.symmetrylevel == 0 || p.quadobj || p.quadcon || p.semidefinite) return 0;
  if (rels && rels->nummodel > 0 && rels->vars.size() < static_cast<size_t>(p.numvar)) return 0;
  // A conic row that is no cone of the model (one over expressions, or of a
  // domain the model has no cone type for) is not seen here: a problem
  // with a variable in such a row is left without symmetries.
  if (!p.incone.empty()) {
    std::vector<char> member(static_cast<size_t>(p.numvar), 0);
    for (const ZLMI_probcone &cone : p.cones) {
      for (int32_t j : cone.members)
        if (j >= 0 && j < p.numvar) member[static_cast<size_t>(j)] = 1;
      for (int32_t j : cone.aux)
        if (j >= 0 && j < p.numvar) member[static_cast<size_t>(j)] = 1;
    }
    for (size_t j = 0; j < member.size() && j < p.incone.size(); ++j)
      if (p.incone[j] && !member[j]) return 0;
  }
  // The graph: vertex j for variable j, vertex numvar + i for row i, the
  // cones with their member classes, the model implications, then the
  // intermediate vertices of the coefficient classes.
  ZLMI_symgraph g;
  std::vector<int32_t> colour;
  int32_t counter = 0;
  ZLMI_symmetry_colourvars(p, &g, &colour, &counter);
  ZLMI_symmetry_colourrows(p, &g, &colour, &counter);
  ZLMI_symmetry_addcones(p, &g, &colour, &counter);
  if (rels && rels->nummodel > 0) ZLMI_symmetry_addimplications(*rels, &g, &colour, &counter);
  if (p.numcon < p.numvar || p.colbeg.size() != static_cast<size_t>(p.numvar) + 1)
    ZLMI_symmetry_addcoefsbyrows(p, &g, &colour, &counter);
  else
    ZLMI_symmetry_addcoefsbycols(p, &g, &colour, &counter);
  std::vector<char> relevant(colour.size(), 0);
  for (size_t j = 0; j < static_cast<size_t>(p.numvar); ++j)
    relevant[j] = !sym->integeronly || p.isint[j];
  // The level's limit counts refinement steps; the search counts the
  // adjacency entries it reads, several per step.
  std::vector<ZLMI_symperm> perms;
  ZLMI_orbitalpartition orbits;
  std::vector<int32_t> path;
  ZLMI_symgraph_findgenerators(g, colour, relevant, sym->worklimit / 4, &sym->work, &perms, &orbits,
                               &path);
  // Only generators that map the problem itself onto itself are kept; the
  // orbits are those of the kept ones.
  std::vector<ZLMI_symprobperm> list;
  ZLMI_orbitalpartition varorbits;
  ZLMI_orbitalpartition_init(&varorbits, p.numvar);
  for (const auto &perm : perms) {
    ZLMI_symprobperm gen;
    gen.varimage.assign(perm.image.begin(), perm.image.begin() + p.numvar);
    for (int32_t i = 0; i < p.numcon; ++i)
      gen.rowimage.push_back(perm.image[static_cast<size_t>(p.numvar + i)] - p.numvar);
    if (!ZLMI_symmetry_isproblemsymmetry(p, gen, rels)) continue;
    bool moves = false;
    for (int32_t j = 0; j < p.numvar; ++j) {
      moves |= gen.varimage[static_cast<size_t>(j)] != j;
      ZLMI_orbitalpartition_join(&varorbits, j, gen.varimage[static_cast<size_t>(j)]);
    }
    if (moves) list.push_back(std::move(gen));
  }
  for (int32_t j = 0; j < p.numvar; ++j)
    sym->orbit[static_cast<size_t>(j)] = ZLMI_orbitalpartition_getrep(&varorbits, j);
  ZLMI_symmetry_orbitstats(sym, p, &varorbits);
  ZLMI_symmetry_buildcomponents(sym, p, &list);
  return ZLMI_symmetry_getnumgenerators(sym);
}

// ---- Use in the search ----------------------------------------------------------------------

namespace {

// Comparison tolerance of bound values.
constexpr double cmptol = 1e-6;

// The bound setters of the propagation: a bound past the opposite one by
// more than the feasibility tolerance empties the node; a smaller overlap
// snaps onto the opposite bound.
struct setter {
  double *lb, *ub;
  double feastol;
  bool *infeasible;
  int64_t *changed;
  void setlb(int32_t j, double v) const
  {
    if (v > ub[j] + feastol) {
      *infeasible = true;
      return;
    }
    lb[j] = std::min(v, ub[j]);
    ++*changed;
  }
  void setub(int32_t j, double v) const
  {
    if (v < lb[j] - feastol) {
      *infeasible = true;
      return;
    }
    ub[j] = std::max(v, lb[j]);
    ++*changed;
  }
};

// The orbits of the component's local indices under the generators, with
// the members of each orbit listed in increasing order: head[r] the first
// member of the orbit of representative r, next[k] the member after k (-1
// ends a list).
struct orbitlists {
  ZLMI_orbitalpartition op;
  std::vector<int32_t> head, next;
};

void makeorbits(int32_t n, const std::vector<const ZLMI_symgenerator *> &gens, orbitlists *o)
{
  ZLMI_orbitalpartition_init(&o->op, n);
  for (const ZLMI_symgenerator *g : gens)
    for (int32_t k = 0; k < n; ++k)
      if (g->varperm[static_cast<size_t>(k)] != k)
        ZLMI_orbitalpartition_join(&o->op, k, g->varperm[static_cast<size_t>(k)]);
  o->head.assign(static_cast<size_t>(n), -1);
  o->next.assign(static_cast<size_t>(n), -1);
  for (int32_t k = n; k-- > 0;) {
    const auto r = static_cast<size_t>(ZLMI_orbitalpartition_getrep(&o->op, k));
    o->next[static_cast<size_t>(k)] = o->head[r];
    o->head[r] = k;
  }
}

// The path elements of a component: its local indices of the path's
// variables, root side first, each at its first occurrence.
void pathelements(const ZLMI_symmetry &sym, const ZLMI_symcomponent &c,
                  const std::vector<int32_t> &path, std::vector<int32_t> *elements)
{
  elements->clear();
  for (int32_t v : path) {
    if (v < 0 || v >= sym.numvar || sym.componentof[static_cast<size_t>(v)] != c.number) continue;
    const int32_t k = sym.localindex[static_cast<size_t>(v)];
    if (std::find(elements->begin(), elements->end(), k) == elements->end()) elements->push_back(k);
  }
}

// Orbital fixing: the generators g with ub(x_i) <= lb(x_g^-1(i)) at every
// path element i they move map every kept solution onto a kept one that
// agrees with it along the path, so the group they generate keeps the
// node's kept set, and every orbit's variables take the intersection of
// their bounds.
void orbitalfixing(const ZLMI_symcomponent &c, const std::vector<int32_t> &elements,
                   const setter &b)
{
  std::vector<const ZLMI_symgenerator *> accepted;
  const auto var = [&](int32_t k) { return c.variables[static_cast<size_t>(k)]; };
  for (auto g = c.generators.rbegin(); g != c.generators.rend(); ++g) {
    bool keeps = true;
    for (int32_t i : elements) {
      const int32_t h = g->varinv[static_cast<size_t>(i)];
      if (h != i && b.ub[var(i)] - b.lb[var(h)] > cmptol) {
        keeps = false;
        break;
      }
    }
    if (keeps) accepted.push_back(&*g);
  }
  if (accepted.empty()) return;
  orbitlists o;
  makeorbits(c.numvar, accepted, &o);
  for (int32_t e = 0; e < c.numvar && !*b.infeasible; ++e) {
    if (o.head[static_cast<size_t>(e)] != e || o.next[static_cast<size_t>(e)] < 0) continue;
    double w = -std::numeric_limits<double>::infinity(),
           x = std::numeric_limits<double>::infinity();
    for (int32_t m = e; m >= 0; m = o.next[static_cast<size_t>(m)]) {
      w = std::max(w, b.lb[var(m)]);
      x = std::min(x, b.ub[var(m)]);
    }
    if (w - x > b.feastol) {
      *b.infeasible = true;
      return;
    }
    for (int32_t m = e; m >= 0 && !*b.infeasible; m = o.next[static_cast<size_t>(m)]) {
      const int32_t j = var(m);
      if (w > b.lb[j] + cmptol) b.setlb(j, w);
      if (b.ub[j] - cmptol > x) b.setub(j, x);
    }
  }
}

// The walk of the look-ahead from position q on the copies lc, uc: true
// when the positions forced equal run into one that cannot be at least its
// image.
bool walk(const ZLMI_symgenerator &g, const std::vector<int32_t> &elements, size_t q,
          double feastol, std::vector<double> *lc, std::vector<double> *uc)
{
  for (size_t p = q; p < elements.size(); ++p) {
    const auto f = static_cast<size_t>(elements[p]);
    const auto k = static_cast<size_t>(g.varinv[f]);
    if (f == k) continue;
    if ((*uc)[f] - (*lc)[k] < -feastol) return true;
    if ((*uc)[f] - (*uc)[k] < -cmptol) (*uc)[k] = (*uc)[f];
    if ((*lc)[f] - (*lc)[k] < -cmptol) (*lc)[f] = (*lc)[k];
    if (!((*uc)[f] - (*lc)[k] < cmptol)) return false;
  }
  return false;
}

// Lexicographic propagation of x >= g(x) along the path elements. At the
// first position q where x = x_e and y = x_g^-1(e) are not forced equal,
// two look-aheads test the values at which they would be: x at its lower
// bound when that is y's lower bound, and y at its upper bound when that is
// x's upper bound; either value forces x = y, and when the positions after
// q then cannot all hold, x lies above (y below) that value. Each
// look-ahead starts from the bounds as they stand.
void lexpropagate(const ZLMI_symcomponent &c, const ZLMI_symgenerator &g, const ZLMI_prob &p,
                  const std::vector<int32_t> &elements, const setter &b, std::vector<double> *lc,
                  std::vector<double> *uc)
{
  const auto var = [&](int32_t k) { return c.variables[static_cast<size_t>(k)]; };
  for (size_t q = 0; q < elements.size(); ++q) {
    const int32_t e = elements[q], h = g.varinv[static_cast<size_t>(e)];
    if (h == e) continue;
    const int32_t x = var(e), y = var(h);
    if (b.ub[x] - b.lb[y] < -b.feastol) {
      *b.infeasible = true;
      return;
    }
    if (b.ub[x] - b.ub[y] < -cmptol) b.setub(y, b.ub[x]);
    if (!*b.infeasible && b.lb[x] - b.lb[y] < -cmptol) b.setlb(x, b.lb[y]);
    if (*b.infeasible) return;
    if (b.ub[x] - b.lb[y] < cmptol) continue;
    const auto copies = [&] {
      for (size_t r = q; r < elements.size(); ++r) {
        const int32_t f = elements[r], k = g.varinv[static_cast<size_t>(f)];
        if (f == k) continue;
        for (int32_t t : {f, k}) {
          (*lc)[static_cast<size_t>(t)] = b.lb[var(t)];
          (*uc)[static_cast<size_t>(t)] = b.ub[var(t)];
        }
      }
    };
    if (std::fabs(b.lb[x] - b.lb[y]) <= cmptol) {
      copies();
      (*uc)[static_cast<size_t>(e)] = (*lc)[static_cast<size_t>(e)];
      if (walk(g, elements, q, b.feastol, lc, uc) && p.isint[static_cast<size_t>(x)])
        b.setlb(x, std::floor(b.lb[x] + 0.5) + 1);
    }
    if (!*b.infeasible && std::fabs(b.ub[x] - b.ub[y]) <= cmptol) {
      copies();
      (*lc)[static_cast<size_t>(h)] = (*uc)[static_cast<size_t>(h)];
      if (walk(g, elements, q, b.feastol, lc, uc) && p.isint[static_cast<size_t>(y)])
        b.setub(y, std::floor(b.ub[y] + 0.5) - 1);
    }
    return;
  }
}

}  // namespace

void zlmi_symmetry_setup(ZLMI_symmetry *sym, int32_t numjobs)
{
  if (!sym || sym->components.empty()) return;
  sym->numberpos.assign(static_cast<size_t>(sym->nextcomponent), -1);
  for (size_t i = 0; i < sym->components.size(); ++i) {
    ZLMI_symcomponent &c = sym->components[i];
    sym->numberpos[static_cast<size_t>(c.number)] = static_cast<int32_t>(i);
    c.touched.assign(static_cast<size_t>(std::max(numjobs, 1)), 0);
  }
}

void ZLMI_symmetry_clearflags(ZLMI_symmetry *sym, int32_t job)
{
  if (!sym) return;
  for (ZLMI_symcomponent &c : sym->components)
    if (static_cast<size_t>(job) < c.touched.size()) c.touched[static_cast<size_t>(job)] = 0;
}

void ZLMI_symmetry_touch(ZLMI_symmetry *sym, int32_t job, int32_t j)
{
  if (!sym || sym->numberpos.empty() || j < 0 || j >= sym->numvar) return;
  const int32_t number = sym->componentof[static_cast<size_t>(j)];
  if (number < 0) return;
  ZLMI_symcomponent &c =
      sym->components[static_cast<size_t>(sym->numberpos[static_cast<size_t>(number)])];
  if (static_cast<size_t>(job) < c.touched.size()) c.touched[static_cast<size_t>(job)] = 1;
}

namespace {

// Whether the component holds an orbitope that the nodes propagate (a
// re-validation may have emptied its list).
bool propagatedorbitopes(const ZLMI_symcomponent &c)
{
  return c.hasorbitopes &&
         std::any_of(c.orbitopes.begin(), c.orbitopes.end(),
                     [](const ZLMI_orbitope &o) { return ZLMI_orbitope_ispropagated(o); });
}

}  // namespace

void ZLMI_symmetry_propagate(const ZLMI_symmetry *sym, const ZLMI_settings &s, const ZLMI_prob &p,
                             double *lb, double *ub, const std::vector<int32_t> &path,
                             int32_t depth, int32_t job, bool *infeasible, int64_t *changed)
{
  if (!sym || *infeasible || ZLMI_symmetry_getnumgenerators(sym) == 0 || p.numvar != sym->numvar)
    return;
  const setter b{lb, ub, s.feastol, infeasible, changed};
  std::vector<int32_t> elements, reversed;
  std::vector<double> lc, uc;
  ZLMI_orbitopebounds ob;
  ob.lb = lb;
  ob.ub = ub;
  ob.isint = p.isint.data();
  ob.changed = [](void *data, int32_t, bool, double) {
    ++*static_cast<int64_t *>(data);
    return static_cast<int32_t>(ZLMI_RES_OK);
  };
  ob.data = changed;
  for (const ZLMI_symcomponent &c : sym->components) {
    if (*infeasible) return;
    if (depth > 0 && static_cast<size_t>(job) < c.touched.size() &&
        !c.touched[static_cast<size_t>(job)])
      continue;
    if (propagatedorbitopes(c)) {
      // A component with propagated orbitopes is propagated through them
      // alone. They take the path from the node up; a failure leaves the
      // bounds written so far, each of which every representative meets.
      if (reversed.size() != path.size()) reversed.assign(path.rbegin(), path.rend());
      char empty = 0;
      for (const ZLMI_orbitope &o : c.orbitopes)
        if (ZLMI_orbitope_ispropagated(o) &&
            (ZLMI_orbitope_propagate(o, s, ob, reversed, &empty) != ZLMI_RES_OK || empty))
          break;
      // A bound written past the opposite one within the tolerance snaps
      // onto it.
      for (const int32_t j : c.variables)
        if (lb[j] > ub[j]) {
          if (lb[j] > ub[j] + s.feastol) empty = 1;
          lb[j] = ub[j];
        }
      if (empty) *infeasible = true;
      continue;
    }
    pathelements(*sym, c, path, &elements);
    orbitalfixing(c, elements, b);
    lc.resize(static_cast<size_t>(c.numvar));
    uc.resize(static_cast<size_t>(c.numvar));
    for (const ZLMI_symgenerator &g : c.generators) {
      if (*infeasible) return;
      lexpropagate(c, g, p, elements, b, &lc, &uc);
    }
  }
}

int32_t ZLMI_symmetry_restoreorbitopebounds(const ZLMI_symmetry *sym, const ZLMI_orbitopebounds &b)
{
  if (!sym) return ZLMI_RES_OK;
  for (const ZLMI_symcomponent &c : sym->components)
    for (const ZLMI_orbitope &o : c.orbitopes)
      if (ZLMI_orbitope_ispropagated(o))
        if (int32_t r = ZLMI_orbitope_restorebounds(o, b)) return r;
  return ZLMI_RES_OK;
}

int32_t ZLMI_symmetry_branch(const ZLMI_symmetry *sym, const ZLMI_settings &s, const ZLMI_prob &p,
                             const double *lb, const double *ub, const double *x)
{
  if (!sym || !sym->branching || ZLMI_symmetry_getnumgenerators(sym) == 0 ||
      p.numvar != sym->numvar)
    return -1;
  size_t best = 0;
  int32_t choice = -1;
  std::vector<const ZLMI_symgenerator *> stabilizers;
  std::vector<double> trial;
  for (const ZLMI_symcomponent &c : sym->components) {
    stabilizers.clear();
    ZLMI_symcomponent_getstabilizers(c, s, p, lb, &stabilizers);
    if (stabilizers.empty()) continue;
    orbitlists o;
    makeorbits(c.numvar, stabilizers, &o);
    for (int32_t e = 0; e < c.numvar; ++e) {
      if (o.head[static_cast<size_t>(e)] != e || o.next[static_cast<size_t>(e)] < 0) continue;
      int32_t candidate = -1;
      bool usable = true;
      for (int32_t m = e; m >= 0 && usable; m = o.next[static_cast<size_t>(m)]) {
        const auto j = static_cast<size_t>(c.variables[static_cast<size_t>(m)]);
        usable = p.isint[j] && lb[j] == 0.0 && ub[j] == 1.0;
        if (usable && x[j] - std::floor(x[j] + s.inttol) > s.inttol)
          candidate = static_cast<int32_t>(j);
      }
      if (!usable || candidate < 0) continue;
      if (trial.empty()) trial.assign(lb, lb + p.numvar);
      trial[static_cast<size_t>(candidate)] = 1.0;
      std::vector<const ZLMI_symgenerator *> kept;
      ZLMI_symcomponent_getstabilizers(c, s, p, trial.data(), &kept);
      trial[static_cast<size_t>(candidate)] = lb[candidate];
      if (kept.size() > best) {
        best = kept.size();
        choice = candidate;
      }
    }
  }
  return choice;
}
