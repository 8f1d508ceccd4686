// Symmetry detection: every generator must map the problem onto itself
// (checked here on the dense data, independently of the detection's own
// check), and the symmetries planted in small problems (interchangeable
// bins of a bin packing, colours of a graph colouring, copies of a block)
// must show in the orbits. Small graphs show the automorphism search alone.
// The use in the search is judged against enumeration: random symmetric
// problems keep their optimum, and the propagation never removes a point
// that is lexicographically largest along the path among its images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "cmio/conicjudge.h"
#include "cmio/include/graph.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/orbitope.h"
#include "cmio/include/restart.h"
#include "cmio/include/symmetry.h"
#include "cmio/mioload.h"
#include "cmio/presolvecase.h"
#include "common/checker.h"
#include "common/planted_symmetry.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The dense model and its optimizer form are the presolve tests' own.
using Model = presolvecase::Dense;
using presolvecase::toprob;

// Whether a generator maps the dense model onto itself.
bool mapsonto(const Model &d, const ZLMI_symprobperm &g)
{
  const size_t n = d.c.size(), m = d.rows.size();
  if (g.varimage.size() != n || g.rowimage.size() != m) return false;
  for (size_t j = 0; j < n; ++j) {
    const auto t = static_cast<size_t>(g.varimage[j]);
    if (d.c[j] != d.c[t] || d.lb[j] != d.lb[t] || d.ub[j] != d.ub[t] || d.isint[j] != d.isint[t])
      return false;
  }
  for (size_t i = 0; i < m; ++i) {
    const auto r = static_cast<size_t>(g.rowimage[i]);
    if (d.rlo[i] != d.rlo[r] || d.rup[i] != d.rup[r]) return false;
    for (size_t j = 0; j < n; ++j)
      if (d.rows[i][j] != d.rows[r][static_cast<size_t>(g.varimage[j])]) return false;
  }
  return true;
}

// The generators of the record's components over the whole problem.
std::vector<ZLMI_symprobperm> generators(const ZLMI_symmetry &sym)
{
  std::vector<ZLMI_symprobperm> out;
  for (const ZLMI_symcomponent &c : sym.components)
    for (const ZLMI_symgenerator &g : c.generators) {
      ZLMI_symprobperm h;
      for (int32_t j = 0; j < sym.numvar; ++j) h.varimage.push_back(j);
      for (int32_t i = 0; i < sym.numcon; ++i) h.rowimage.push_back(i);
      for (size_t k = 0; k < g.varperm.size(); ++k)
        h.varimage[static_cast<size_t>(c.variables[k])] =
            c.variables[static_cast<size_t>(g.varperm[k])];
      for (size_t r = 0; r < g.rowperm.size(); ++r)
        h.rowimage[static_cast<size_t>(c.rows[r])] = c.rows[static_cast<size_t>(g.rowperm[r])];
      out.push_back(std::move(h));
    }
  return out;
}

ZLMI_symmetry detect(const Model &d, int32_t level = 2)
{
  ZLMI_settings s;
  s.symmetrylevel = level;
  ZLMI_symmetry sym;
  ZLMI_symmetry_detect(toprob(d), s, &sym);
  for (const auto &g : generators(sym)) EXPECT_TRUE(mapsonto(d, g));
  return sym;
}

// Bin packing: items of the given weights into nbins bins of capacity cap;
// y_b says bin b is used (cost 1), x_ib puts item i into bin b.
Model binpacking(const std::vector<double> &weight, int nbins, double cap, std::vector<int32_t> *y)
{
  Model d;
  const auto nitems = static_cast<int>(weight.size());
  std::vector<std::vector<int32_t>> x(static_cast<size_t>(nitems));
  for (int b = 0; b < nbins; ++b) y->push_back(d.addvar(1, 0, 1, true));
  for (int i = 0; i < nitems; ++i)
    for (int b = 0; b < nbins; ++b) x[static_cast<size_t>(i)].push_back(d.addvar(0, 0, 1, true));
  for (int i = 0; i < nitems; ++i) {
    std::vector<double> a(d.c.size(), 0.0);
    for (int32_t j : x[static_cast<size_t>(i)]) a[static_cast<size_t>(j)] = 1;
    d.addrow(a, 1, 1);
  }
  for (int b = 0; b < nbins; ++b) {
    std::vector<double> a(d.c.size(), 0.0);
    for (int i = 0; i < nitems; ++i)
      a[static_cast<size_t>(x[static_cast<size_t>(i)][static_cast<size_t>(b)])] =
          weight[static_cast<size_t>(i)];
    a[static_cast<size_t>((*y)[static_cast<size_t>(b)])] = -cap;
    d.addrow(a, -inf, 0);
  }
  return d;
}

TEST(MioSymmetry, BinsAreInterchangeable)
{
  std::vector<int32_t> y;
  const Model d = binpacking({3, 4, 2, 5}, 4, 7, &y);
  const ZLMI_symmetry sym = detect(d);
  EXPECT_GE(ZLMI_symmetry_getnumgenerators(&sym),
            3);  // the symmetric group of 4 bins needs 3 or more
  for (int32_t b : y) EXPECT_EQ(sym.orbit[static_cast<size_t>(b)], y[0]);
  EXPECT_EQ(sym.factor, 1.0);
  // Level 0 looks for nothing.
  EXPECT_TRUE(detect(d, 0).components.empty());
}

// Bins and items of equal weight share one component, whose generators
// form no orbitope; the subgroup of the bin swaps does, and with the
// subgroup switch on it becomes the component's group, handled through the
// orbitope of the bins.
TEST(MioSymmetry, BinsFormAnOrbitopeInASubgroup)
{
  std::vector<int32_t> y;
  const Model d = binpacking({3, 3, 4, 4, 2}, 4, 7, &y);
  for (const int on : {0, 1}) {
    SCOPED_TRACE(on);
    ZLMI_settings s;
    s.symmetrylevel = 2;
    const ZLMI_prob p = toprob(d);
    ZLMI_symmetry sym;
    ASSERT_GT(ZLMI_symmetry_detect(p, s, &sym), 0);
    ASSERT_EQ(sym.components.size(), 1u);
    const size_t before = sym.components[0].generators.size();
    sym.subgrouporbitopes = static_cast<char>(on);
    ASSERT_EQ(ZLMI_symmetry_findorbitopes(&sym, s, p, true), ZLMI_RES_OK);
    const ZLMI_symcomponent &c = sym.components[0];
    if (!on) {
      EXPECT_TRUE(c.orbitopes.empty());
      EXPECT_EQ(c.generators.size(), before);
      continue;
    }
    ASSERT_EQ(c.orbitopes.size(), 1u);
    const ZLMI_orbitope &o = c.orbitopes[0];
    EXPECT_EQ(o.cols, 4);  // the bins
    EXPECT_EQ(o.rows, 6);  // five items and the bin's switch
    EXPECT_EQ(c.generators.size(), 3u);
    EXPECT_LT(c.generators.size(), before);
    for (const auto &g : generators(sym)) EXPECT_TRUE(mapsonto(d, g));
  }
}

TEST(MioSymmetry, ColoursOfAGraphColouringAreInterchangeable)
{
  // A 5-cycle coloured with 3 colours: x_vk vertex v takes colour k, w_k
  // colour k used.
  const int nv = 5, nk = 3;
  Model d;
  std::vector<int32_t> w;
  for (int k = 0; k < nk; ++k) w.push_back(d.addvar(1, 0, 1, true));
  std::vector<std::vector<int32_t>> x(nv);
  for (int v = 0; v < nv; ++v)
    for (int k = 0; k < nk; ++k) x[static_cast<size_t>(v)].push_back(d.addvar(0, 0, 1, true));
  for (int v = 0; v < nv; ++v) {
    std::vector<double> a(d.c.size(), 0.0);
    for (int32_t j : x[static_cast<size_t>(v)]) a[static_cast<size_t>(j)] = 1;
    d.addrow(a, 1, 1);
  }
  for (int v = 0; v < nv; ++v)
    for (int k = 0; k < nk; ++k) {
      std::vector<double> a(d.c.size(), 0.0);
      a[static_cast<size_t>(x[static_cast<size_t>(v)][static_cast<size_t>(k)])] = 1;
      a[static_cast<size_t>(x[static_cast<size_t>((v + 1) % nv)][static_cast<size_t>(k)])] = 1;
      a[static_cast<size_t>(w[static_cast<size_t>(k)])] = -1;
      d.addrow(a, -inf, 0);
    }
  const ZLMI_symmetry sym = detect(d);
  EXPECT_GT(ZLMI_symmetry_getnumgenerators(&sym), 0);
  for (int32_t j : w) EXPECT_EQ(sym.orbit[static_cast<size_t>(j)], w[0]);
  // The cycle's rotations and reflections move the vertices too.
  EXPECT_EQ(sym.orbit[static_cast<size_t>(x[4][2])], x[0][0]);
}

TEST(MioSymmetry, NoSymmetryWhereCostsOrTypesDiffer)
{
  std::vector<int32_t> y;
  Model d = binpacking({3, 4}, 2, 7, &y);
  d.c[static_cast<size_t>(y[1])] = 2;  // bins of different cost
  EXPECT_TRUE(detect(d).components.empty());
  Model e = binpacking({3, 4}, 2, 7, &y);
  e.isint[static_cast<size_t>(y[1])] = 0;  // a continuous bin variable
  // At level 2 only integer variables count: the x columns of bin 1 are
  // tied to a continuous y, so no integer symmetry swaps the bins either.
  for (const auto &g : generators(detect(e, 3)))
    EXPECT_EQ(g.varimage[static_cast<size_t>(y[0])], y[0]);
}

// nb copies of one random block of bn integer variables in [0, ub(j)]
// (costs c, drawn from -2..2) and bm rows with coefficients from -2..2, each
// row with upper side 1 and the lower side lo() gives.
Model copies(std::mt19937 &rng, int nb, int bn, int bm, const std::function<double(int)> &ub,
             const std::function<double()> &lo, std::vector<double> *c)
{
  std::uniform_int_distribution<int> coef(-2, 2);
  c->resize(static_cast<size_t>(bn));
  std::vector<std::vector<double>> a(static_cast<size_t>(bm),
                                     std::vector<double>(static_cast<size_t>(bn)));
  for (double &v : *c) v = coef(rng);
  for (auto &r : a)
    for (double &v : r) v = coef(rng);
  Model d;
  for (int b = 0; b < nb; ++b)
    for (int j = 0; j < bn; ++j) d.addvar((*c)[static_cast<size_t>(j)], 0, ub(j), true);
  for (int b = 0; b < nb; ++b)
    for (int i = 0; i < bm; ++i) {
      std::vector<double> row(d.c.size(), 0.0);
      for (int j = 0; j < bn; ++j)
        row[static_cast<size_t>(b * bn + j)] = a[static_cast<size_t>(i)][static_cast<size_t>(j)];
      d.addrow(row, lo(), 1);
    }
  return d;
}

// Random problems made of copies of one random block, the copies joined by
// a row over all of them: the copies must be found interchangeable, and every
// generator must be a symmetry.
TEST(MioSymmetry, CopiesOfABlockAreFound)
{
  std::mt19937 rng(111);
  std::uniform_int_distribution<int> pick(0, 9);
  for (int t = 0; t < 200; ++t) {
    SCOPED_TRACE(t);
    const int nb = 2 + static_cast<int>(rng() % 3), bn = 2 + static_cast<int>(rng() % 3),
              bm = 1 + static_cast<int>(rng() % 3);
    std::vector<double> c;
    Model d = copies(
        rng, nb, bn, bm, [](int j) { return 1 + j % 2; }, [] { return -inf; }, &c);
    std::vector<double> link(d.c.size(), 0.0);
    for (int b = 0; b < nb; ++b) link[static_cast<size_t>(b * bn)] = 1;
    d.addrow(link, -inf, 1);
    if (pick(rng) < 3) d.c[0] += 1;  // breaks the symmetry of block 0
    const bool broken = d.c[0] != c[0];
    const ZLMI_symmetry sym = detect(d);
    if (!broken)
      for (int b = 1; b < nb; ++b) EXPECT_EQ(sym.orbit[static_cast<size_t>(b * bn)], 0);
    else
      EXPECT_EQ(sym.orbit[0], 0);
  }
}

TEST(MioSymmetry, GraphSearchEdgeCases)
{
  int64_t work = 0;
  std::vector<ZLMI_symperm> gens;
  ZLMI_orbitalpartition orbits;
  std::vector<int32_t> path;
  {  // no vertex, one vertex
    ZLMI_symgraph g;
    ZLMI_symgraph_findgenerators(g, {}, {}, 1000, &work, &gens, &orbits, &path);
    EXPECT_TRUE(gens.empty());
    ZLMI_symgraph_addvertex(&g);
    ZLMI_symgraph_findgenerators(g, {0}, {1}, 1000, &work, &gens, &orbits, &path);
    EXPECT_TRUE(gens.empty());
  }
  {  // two isolated relevant vertices of one colour: one swap
    ZLMI_symgraph g;
    ZLMI_symgraph_addvertex(&g);
    ZLMI_symgraph_addvertex(&g);
    ZLMI_symgraph_findgenerators(g, {0, 0}, {1, 1}, 1000, &work, &gens, &orbits, &path);
    ASSERT_EQ(gens.size(), 1u);
    EXPECT_EQ(gens[0].image, (std::vector<int32_t>{1, 0}));
    // Different colours are never exchanged.
    ZLMI_symgraph_findgenerators(g, {0, 1}, {1, 1}, 1000, &work, &gens, &orbits, &path);
    EXPECT_TRUE(gens.empty());
    // A swap of irrelevant vertices only gives no generator.
    ZLMI_symgraph_findgenerators(g, {0, 0}, {0, 0}, 1000, &work, &gens, &orbits, &path);
    EXPECT_TRUE(gens.empty());
  }
  {  // a path a-b-c: the ends swap, the middle stays
    ZLMI_symgraph g;
    for (int k = 0; k < 3; ++k) ZLMI_symgraph_addvertex(&g);
    ZLMI_symgraph_addedge(&g, 0, 1);
    ZLMI_symgraph_addedge(&g, 1, 2);
    ZLMI_symgraph_findgenerators(g, {0, 0, 0}, {1, 1, 1}, 1000, &work, &gens, &orbits, &path);
    ASSERT_EQ(gens.size(), 1u);
    EXPECT_EQ(gens[0].image, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(ZLMI_orbitalpartition_getsize(&orbits, 1), 1);
    EXPECT_EQ(ZLMI_orbitalpartition_getsize(&orbits, 2), 2);
  }
  {  // a 6-cycle: the dihedral group of order 12, all vertices in one orbit
    ZLMI_symgraph g;
    for (int k = 0; k < 6; ++k) ZLMI_symgraph_addvertex(&g);
    for (int k = 0; k < 6; ++k) ZLMI_symgraph_addedge(&g, k, (k + 1) % 6);
    const std::vector<int32_t> colour(6, 0);
    ZLMI_symgraph_findgenerators(g, colour, std::vector<char>(6, 1), 100000, &work, &gens, &orbits,
                                 &path);
    EXPECT_FALSE(gens.empty());
    for (const auto &p : gens) EXPECT_TRUE(ZLMI_symgraph_isautomorphism(g, colour, p.image));
    EXPECT_EQ(ZLMI_orbitalpartition_getsize(&orbits, 0), 6);
  }
}

// The search explores below every first-path level, not only the first
// path's continuation: whole groups of vertex-transitive graphs are found,
// a rigid regular graph gives nothing, and every generator is an
// automorphism. The same graph always gives the same generators.
TEST(MioSymmetry, GraphSearchFindsWholeGroups)
{
  struct graphcase {
    const char *name;
    int32_t n;
    std::vector<std::pair<int32_t, int32_t>> edges;
    int32_t orbitof0;  // size of vertex 0's orbit
    bool symmetric;
  };
  std::vector<graphcase> cases;
  {  // Petersen graph: vertex-transitive, group of order 120
    graphcase c{"petersen", 10, {}, 10, true};
    for (int32_t i = 0; i < 5; ++i) {
      c.edges.push_back({i, (i + 1) % 5});
      c.edges.push_back({i + 5, (i + 2) % 5 + 5});
      c.edges.push_back({i, i + 5});
    }
    cases.push_back(c);
  }
  {  // three disjoint triangles: every vertex onto every other
    graphcase c{"triangles", 9, {}, 9, true};
    for (int32_t t = 0; t < 3; ++t)
      for (int32_t k = 0; k < 3; ++k) c.edges.push_back({3 * t + k, 3 * t + (k + 1) % 3});
    cases.push_back(c);
  }
  {  // the cube: 8 vertices in one orbit
    graphcase c{"cube", 8, {}, 8, true};
    for (int32_t v = 0; v < 8; ++v)
      for (int32_t b = 1; b < 8; b <<= 1)
        if ((v & b) == 0) c.edges.push_back({v, v | b});
    cases.push_back(c);
  }
  {  // Frucht graph: 3-regular, no automorphism but the identity
    graphcase c{"frucht", 12, {}, 1, false};
    const int32_t lcf[12] = {-5, -2, -4, 2, 5, -2, 2, 5, -2, -5, 4, 2};
    for (int32_t i = 0; i < 12; ++i) {
      c.edges.push_back({i, (i + 1) % 12});
      const int32_t j = ((i + lcf[i]) % 12 + 12) % 12;
      if (i < j) c.edges.push_back({i, j});
    }
    cases.push_back(c);
  }
  for (const graphcase &c : cases) {
    SCOPED_TRACE(c.name);
    ZLMI_symgraph g;
    for (int32_t v = 0; v < c.n; ++v) ZLMI_symgraph_addvertex(&g);
    for (const auto &[a, b] : c.edges) ZLMI_symgraph_addedge(&g, a, b);
    const std::vector<int32_t> colour(static_cast<size_t>(c.n), 0);
    const std::vector<char> relevant(static_cast<size_t>(c.n), 1);
    int64_t work = 0;
    std::vector<ZLMI_symperm> gens, again;
    ZLMI_orbitalpartition orbits, orbits2;
    std::vector<int32_t> path;
    ZLMI_symgraph_findgenerators(g, colour, relevant, 1000000, &work, &gens, &orbits, &path);
    EXPECT_EQ(!gens.empty(), c.symmetric);
    for (const auto &p : gens) EXPECT_TRUE(ZLMI_symgraph_isautomorphism(g, colour, p.image));
    EXPECT_EQ(ZLMI_orbitalpartition_getsize(&orbits, 0), c.orbitof0);
    ZLMI_symgraph_findgenerators(g, colour, relevant, 1000000, &work, &again, &orbits2, &path);
    ASSERT_EQ(again.size(), gens.size());
    for (size_t k = 0; k < gens.size(); ++k) EXPECT_EQ(again[k].image, gens[k].image);
  }
  {  // the Petersen graph with one vertex irrelevant and another coloured
    // apart: vertex 0 is fixed, so its neighbours 1, 4, 5 form one orbit
    ZLMI_symgraph g;
    for (int32_t v = 0; v < 10; ++v) ZLMI_symgraph_addvertex(&g);
    for (const auto &[a, b] : cases[0].edges) ZLMI_symgraph_addedge(&g, a, b);
    std::vector<int32_t> colour(10, 0);
    colour[0] = 1;
    int64_t work = 0;
    std::vector<ZLMI_symperm> gens;
    ZLMI_orbitalpartition orbits;
    std::vector<int32_t> path;
    ZLMI_symgraph_findgenerators(g, colour, std::vector<char>(10, 1), 1000000, &work, &gens,
                                 &orbits, &path);
    EXPECT_EQ(ZLMI_orbitalpartition_getsize(&orbits, 0), 1);
    EXPECT_EQ(ZLMI_orbitalpartition_getsize(&orbits, 1), 3);
    EXPECT_TRUE(ZLMI_orbitalpartition_same(&orbits, 1, 5));
    EXPECT_EQ(ZLMI_orbitalpartition_getsize(&orbits, 2), 6);
  }
  {  // a work limit of zero still makes the first path, but no generator
    ZLMI_symgraph g;
    ZLMI_symgraph_addvertex(&g);
    ZLMI_symgraph_addvertex(&g);
    int64_t work = 0;
    std::vector<ZLMI_symperm> gens;
    ZLMI_orbitalpartition orbits;
    std::vector<int32_t> path;
    ZLMI_symgraph_findgenerators(g, {0, 0}, {1, 1}, 0, &work, &gens, &orbits, &path);
    EXPECT_EQ(path, (std::vector<int32_t>{0}));
    EXPECT_TRUE(gens.empty());
  }
}

// Splits and individualizations are undone by backtracking to a depth of
// the split stack, the singleton count with them.
TEST(MioSymmetry, PartitionBacktracksItsSplits)
{
  ZLMI_sympartition p;
  ZLMI_sympartition_init(&p, 6);
  const int32_t q = ZLMI_sympartition_split(&p, 0, 2);
  EXPECT_EQ(q, 2);
  EXPECT_EQ(p.cells[0].size, 2);
  EXPECT_EQ(p.cells[2].size, 4);
  const size_t depth = p.splits.size();
  const int32_t single = ZLMI_sympartition_individualize(&p, 3);
  EXPECT_EQ(single, 5);
  EXPECT_EQ(p.elem[5], 3);
  EXPECT_EQ(p.cell[3], 5);
  EXPECT_EQ(p.numsingletons, 1);
  ZLMI_sympartition_individualize(&p, 0);
  EXPECT_EQ(p.numsingletons, 3);  // 0 alone, and 1 left alone
  ZLMI_sympartition_backtrack(&p, depth);
  EXPECT_EQ(p.numsingletons, 0);
  EXPECT_EQ(p.cells[0].size, 2);
  EXPECT_EQ(p.cells[2].size, 4);
  for (int32_t v = 0; v < 6; ++v)
    EXPECT_EQ(p.cell[static_cast<size_t>(v)], p.pos[static_cast<size_t>(v)] < 2 ? 0 : 2);
  ZLMI_sympartition_backtrack(&p, 0);
  EXPECT_EQ(p.cells[0].size, 6);
  // Counts split a cell: untouched first, then by ascending count.
  for (const int32_t v : {1, 4, 5}) {
    p.count[static_cast<size_t>(v)] = v == 4 ? 2 : 1;
    p.cells[0].touched.push_back(v);
  }
  std::vector<int32_t> pieces;
  int64_t work = 0;
  ZLMI_sympartition_splitbycount(&p, 0, &pieces, &work);
  EXPECT_EQ(pieces, (std::vector<int32_t>{0, 3, 5}));
  EXPECT_EQ(p.cell[4], 5);
  EXPECT_EQ(p.cell[1], 3);
  EXPECT_EQ(p.cell[5], 3);
  EXPECT_EQ(p.cell[0], 0);
  for (int32_t v = 0; v < 6; ++v) EXPECT_EQ(p.count[static_cast<size_t>(v)], 0);
}

// The graph of the detection: colour classes within the tolerance, the
// kinds of vertices apart, and the coefficient encoding (direct edges for
// the default class, one vertex per other class at each row or column).
TEST(MioSymmetry, DetectionGraphColoursAndCoefficients)
{
  const auto graphof = [](const Model &d, std::vector<int32_t> *colour, ZLMI_symgraph *g) {
    const ZLMI_prob p = toprob(d);
    int32_t counter = 0;
    ZLMI_symmetry_colourvars(p, g, colour, &counter);
    ZLMI_symmetry_colourrows(p, g, colour, &counter);
    if (p.numcon < p.numvar)
      ZLMI_symmetry_addcoefsbyrows(p, g, colour, &counter);
    else
      ZLMI_symmetry_addcoefsbycols(p, g, colour, &counter);
    EXPECT_EQ(static_cast<int32_t>(colour->size()), ZLMI_symgraph_getnumvertices(*g));
    EXPECT_GE(counter, *std::max_element(colour->begin(), colour->end()) + 1);
  };
  {  // variables: tolerance classes, infinite bounds, integer apart
    Model d;
    d.addvar(1.0, 0, 1, false);         // 0
    d.addvar(1.0 + 5e-7, 0, 1, false);  // 1: same class as 0
    d.addvar(1.0 + 2e-6, 0, 1, false);  // 2: a class of its own
    d.addvar(1.0, 0, 1, true);          // 3: integer, apart from 0
    d.addvar(1.0, 0, inf, false);       // 4
    d.addvar(1.0, 0, inf, false);       // 5: with 4
    d.addvar(1.0, -inf, inf, false);    // 6: apart from 4
    d.addrow({1, 1, 1, 1, 1, 1, 1}, -inf, 1);
    d.addrow({1, 1, 1, 1, 1, 1, 1}, -inf, 1 + 1e-7);  // with row 0
    std::vector<int32_t> colour;
    ZLMI_symgraph g;
    graphof(d, &colour, &g);
    EXPECT_EQ(colour[0], colour[1]);
    EXPECT_NE(colour[0], colour[2]);
    EXPECT_NE(colour[0], colour[3]);
    EXPECT_EQ(colour[4], colour[5]);
    EXPECT_NE(colour[4], colour[6]);
    EXPECT_NE(colour[4], colour[0]);
    EXPECT_EQ(colour[7], colour[8]);
    for (int32_t j = 0; j < 7; ++j) EXPECT_NE(colour[static_cast<size_t>(j)], colour[7]);
    // All coefficients 1: no vertex beyond variables and rows, every
    // nonzero a direct edge.
    EXPECT_EQ(ZLMI_symgraph_getnumvertices(g), 9);
    EXPECT_EQ(g.adj[7].size(), 7u);
  }
  {  // three values at the rows: 1 (four entries), 2 (two), 5 (the last, one)
    Model d;
    for (int j = 0; j < 4; ++j) d.addvar(0, 0, 1, true);
    d.addrow({1, 1, 2, 5}, -inf, 4);
    d.addrow({1, 1, 2, 0}, -inf, 4);
    std::vector<int32_t> colour;
    ZLMI_symgraph g;
    graphof(d, &colour, &g);
    // Row 0: x0, x1 direct; one vertex for the 2 and one for the 5. Row 1:
    // one vertex for the 2.
    ASSERT_EQ(ZLMI_symgraph_getnumvertices(g), 6 + 3);
    EXPECT_EQ(g.adj[4].size(), 4u);
    EXPECT_EQ(g.adj[5].size(), 3u);
    EXPECT_EQ(colour[6], colour[8]);  // the 2s of both rows
    EXPECT_NE(colour[6], colour[7]);
    for (int32_t v = 6; v < 9; ++v) {
      EXPECT_EQ(g.adj[static_cast<size_t>(v)].size(), 2u);
      for (int32_t u = 0; u < 6; ++u)
        EXPECT_NE(colour[static_cast<size_t>(v)], colour[static_cast<size_t>(u)]);
    }
  }
  {  // more rows than columns: the vertices hang at the columns
    Model d;
    d.addvar(0, 0, 1, true);
    d.addvar(0, 0, 1, true);
    d.addrow({1, 3}, -inf, 4);
    d.addrow({3, 1}, -inf, 4);
    d.addrow({1, 1}, -inf, 4);
    std::vector<int32_t> colour;
    ZLMI_symgraph g;
    graphof(d, &colour, &g);
    // Values 1 (four entries, the default) and 3 (the last class): one
    // vertex per column for its 3.
    ASSERT_EQ(ZLMI_symgraph_getnumvertices(g), 5 + 2);
    EXPECT_EQ(g.adj[0].size(), 3u);  // rows 0 and 2, and its vertex of the 3
    EXPECT_EQ(colour[5], colour[6]);
  }
}

ZLMtask_t buildtask(ZLMenv_t env, const Model &d, int32_t level,
                    const std::vector<std::pair<int32_t, int32_t>> &params);

// Planted cyclic symmetries with mixed coefficients, more columns than rows
// and more rows than columns: every generator maps a feasible point (the
// row sides of each orbit span the activities of one random point) onto a
// point that the checker finds feasible, with the same objective.
TEST(MioSymmetry, GeneratorsMapFeasiblePointsToFeasiblePoints)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  std::mt19937 rng(11);
  struct Shape {
    int32_t m0, n0, t;
  };
  for (const Shape shape : {Shape{2, 3, 4}, Shape{4, 2, 3}, Shape{3, 3, 5}}) {
    std::uniform_int_distribution<int> value(-2, 3);
    const zolmatest::CyclicProblem cp = zolmatest::cyclic_problem(
        rng, shape.m0, shape.n0, shape.t, [&] { return static_cast<double>(value(rng)); });
    Model d;
    std::vector<double> cost(static_cast<size_t>(shape.n0));
    for (double &cj : cost) cj = static_cast<double>(value(rng));
    std::vector<double> x(static_cast<size_t>(cp.n));
    for (int32_t j = 0; j < cp.n; ++j) {
      int32_t orbit = 0;
      for (int32_t k = 0; k < cp.n; ++k)
        if (cp.col[static_cast<size_t>(k)] == j) orbit = k / shape.t;
      d.addvar(cost[static_cast<size_t>(orbit)], 0, 3, true);
      x[static_cast<size_t>(j)] = static_cast<double>(rng() % 4);
    }
    std::vector<double> act(static_cast<size_t>(cp.m), 0.0);
    for (int32_t i = 0; i < cp.m; ++i)
      for (int32_t j = 0; j < cp.n; ++j)
        act[static_cast<size_t>(i)] +=
            cp.a[static_cast<size_t>(i)][static_cast<size_t>(j)] * x[static_cast<size_t>(j)];
    std::vector<double> lo(static_cast<size_t>(cp.m)), up(static_cast<size_t>(cp.m));
    for (int32_t i = 0; i < shape.m0; ++i) {
      double l = inf, u = -inf;
      for (int32_t s = 0; s < shape.t; ++s) {
        const double a = act[static_cast<size_t>(cp.row[static_cast<size_t>(i * shape.t + s)])];
        l = std::min(l, a);
        u = std::max(u, a);
      }
      for (int32_t s = 0; s < shape.t; ++s) {
        lo[static_cast<size_t>(cp.row[static_cast<size_t>(i * shape.t + s)])] = l;
        up[static_cast<size_t>(cp.row[static_cast<size_t>(i * shape.t + s)])] = u;
      }
    }
    for (int32_t i = 0; i < cp.m; ++i)
      d.addrow(cp.a[static_cast<size_t>(i)], lo[static_cast<size_t>(i)],
               up[static_cast<size_t>(i)]);
    const ZLMI_symmetry sym = detect(d, 3);
    const std::vector<ZLMI_symprobperm> gens = generators(sym);
    EXPECT_FALSE(gens.empty()) << shape.m0 << "x" << shape.n0 << "x" << shape.t;
    // The planted shift puts every column into an orbit of t or more.
    for (int32_t j = 0; j < cp.n; ++j)
      EXPECT_GT(std::count(sym.orbit.begin(), sym.orbit.end(), sym.orbit[static_cast<size_t>(j)]),
                1);
    ZLMtask_t task = buildtask(env, d, 3, {});
    const zolmatest::Problem prob = zolmatest::gather(task);
    ZLM_deletetask(&task);
    zolmatest::Solution sol;
    sol.xx = x;
    sol.xc = act;
    sol.y = sol.slc = sol.suc = std::vector<double>(static_cast<size_t>(cp.m), 0.0);
    sol.slx = sol.sux = sol.snx = std::vector<double>(static_cast<size_t>(cp.n), 0.0);
    const zolmatest::Check base = zolmatest::check(prob, sol, 1.0, 1e-9);
    ASSERT_LE(base.pviol, 1e-9);
    for (const ZLMI_symprobperm &g : gens) {
      zolmatest::Solution moved = sol;
      for (int32_t j = 0; j < cp.n; ++j)
        moved.xx[static_cast<size_t>(g.varimage[static_cast<size_t>(j)])] =
            x[static_cast<size_t>(j)];
      for (int32_t i = 0; i < cp.m; ++i) {
        double a = 0.0;
        for (int32_t j = 0; j < cp.n; ++j)
          a += cp.a[static_cast<size_t>(i)][static_cast<size_t>(j)] *
               moved.xx[static_cast<size_t>(j)];
        moved.xc[static_cast<size_t>(i)] = a;
      }
      const zolmatest::Check c = zolmatest::check(prob, moved, 1.0, 1e-9);
      EXPECT_LE(c.pviol, 1e-9);
      EXPECT_NEAR(c.pobj, base.pobj, 1e-9);
    }
  }
  ZLM_deleteenv(&env);
}

// The partition against a plain labelling on random joins: same classes,
// sizes, the smallest member as representative and listed first, every
// member listed once.
TEST(MioSymmetry, OrbitalPartitionJoins)
{
  ZLMI_orbitalpartition *op = nullptr;
  ASSERT_EQ(ZLMI_orbitalpartition_create(5, &op), ZLMI_RES_OK);
  ASSERT_NE(op, nullptr);
  // {3} and {1}: one class of two whose representative is 1, listed 1, 3.
  EXPECT_TRUE(ZLMI_orbitalpartition_join(op, 3, 1));
  EXPECT_FALSE(ZLMI_orbitalpartition_join(op, 1, 3));
  int32_t members[5], count = 0;
  ZLMI_orbitalpartition_getmembers(op, 3, members, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(members[0], 1);
  EXPECT_EQ(members[1], 3);
  EXPECT_EQ(ZLMI_orbitalpartition_getrep(op, 3), 1);
  EXPECT_TRUE(ZLMI_orbitalpartition_isrep(op, 1));
  EXPECT_FALSE(ZLMI_orbitalpartition_isrep(op, 3));
  EXPECT_EQ(ZLMI_orbitalpartition_getsize(op, 1), 2);
  EXPECT_TRUE(ZLMI_orbitalpartition_same(op, 1, 3));
  EXPECT_FALSE(ZLMI_orbitalpartition_same(op, 0, 3));
  ZLMI_orbitalpartition_free(&op);
  EXPECT_EQ(op, nullptr);
  ZLMI_orbitalpartition_free(&op);

  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    const int32_t n = 1 + static_cast<int32_t>(rng() % 40);
    ZLMI_orbitalpartition part;
    ZLMI_orbitalpartition_init(&part, n);
    std::vector<int32_t> label(static_cast<size_t>(n));
    std::iota(label.begin(), label.end(), 0);
    for (int k = 0; k < n; ++k) {
      const auto a = static_cast<int32_t>(rng() % static_cast<uint32_t>(n)),
                 b = static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
      const int32_t la = label[static_cast<size_t>(a)], lb = label[static_cast<size_t>(b)];
      EXPECT_EQ(ZLMI_orbitalpartition_join(&part, a, b), la != lb);
      for (int32_t &l : label)
        if (l == lb) l = la;
    }
    std::vector<int32_t> list(static_cast<size_t>(n));
    for (int32_t v = 0; v < n; ++v) {
      std::vector<int32_t> cls;
      for (int32_t u = 0; u < n; ++u)
        if (label[static_cast<size_t>(u)] == label[static_cast<size_t>(v)]) cls.push_back(u);
      EXPECT_EQ(ZLMI_orbitalpartition_getrep(&part, v), cls[0]);
      EXPECT_EQ(ZLMI_orbitalpartition_getsize(&part, v), static_cast<int32_t>(cls.size()));
      int32_t c = 0;
      ZLMI_orbitalpartition_getmembers(&part, v, list.data(), &c);
      ASSERT_EQ(c, static_cast<int32_t>(cls.size()));
      EXPECT_EQ(list[0], cls[0]);
      std::sort(list.begin(), list.begin() + c);
      EXPECT_TRUE(std::equal(cls.begin(), cls.end(), list.begin()));
    }
  }
}

// The next integer point of the box after x in enumeration order; false
// after the last.
bool nextpoint(const std::vector<double> &lb, const std::vector<double> &ub, std::vector<double> *x)
{
  size_t j = 0;
  while (j < x->size() && (*x)[j] >= ub[j]) {
    (*x)[j] = lb[j];
    ++j;
  }
  if (j == x->size()) return false;
  (*x)[j] += 1;
  return true;
}

// The optimum of an all-integer model by enumeration (inf when infeasible).
double enumerate(const Model &m)
{
  std::vector<double> x(m.lb);
  double best = inf;
  for (;;) {
    bool ok = true;
    for (size_t i = 0; i < m.rows.size() && ok; ++i) {
      double a = 0.0;
      for (size_t j = 0; j < x.size(); ++j) a += m.rows[i][j] * x[j];
      ok = a >= m.rlo[i] - 1e-9 && a <= m.rup[i] + 1e-9;
    }
    if (ok) {
      double z = 0.0;
      for (size_t j = 0; j < x.size(); ++j) z += m.c[j] * x[j];
      best = std::min(best, z);
    }
    if (!nextpoint(m.lb, m.ub, &x)) return best;
  }
}

// A random graph on nv vertices: each pair is an edge with probability p.
std::vector<std::pair<int32_t, int32_t>> randomgraph(std::mt19937 &rng, int32_t nv, double p)
{
  std::vector<std::pair<int32_t, int32_t>> edges;
  for (int32_t u = 0; u < nv; ++u)
    for (int32_t v = u + 1; v < nv; ++v)
      if (std::uniform_real_distribution<double>(0.0, 1.0)(rng) < p) edges.push_back({u, v});
  return edges;
}

// A graph colouring: x_vk vertex v takes colour k, w_k colour k is used
// (cost 1); adjacent vertices differ in colour.
Model colouring(int32_t nv, const std::vector<std::pair<int32_t, int32_t>> &edges, int32_t nk,
                std::vector<int32_t> *w)
{
  Model d;
  for (int k = 0; k < nk; ++k) w->push_back(d.addvar(1, 0, 1, true));
  std::vector<std::vector<int32_t>> x(static_cast<size_t>(nv));
  for (auto &xv : x)
    for (int k = 0; k < nk; ++k) xv.push_back(d.addvar(0, 0, 1, true));
  for (const auto &xv : x) {
    std::vector<double> a(d.c.size(), 0.0);
    for (int32_t j : xv) a[static_cast<size_t>(j)] = 1;
    d.addrow(a, 1, 1);
  }
  for (const auto &[u, v] : edges)
    for (int k = 0; k < nk; ++k) {
      std::vector<double> a(d.c.size(), 0.0);
      a[static_cast<size_t>(x[static_cast<size_t>(u)][static_cast<size_t>(k)])] = 1;
      a[static_cast<size_t>(x[static_cast<size_t>(v)][static_cast<size_t>(k)])] = 1;
      a[static_cast<size_t>((*w)[static_cast<size_t>(k)])] = -1;
      d.addrow(a, -inf, 0);
    }
  return d;
}

// Solves an all-integer model through the public interface at a symmetry
// level; the solution is judged by the checker. Returns the solved nodes.
// The task of a model at a symmetry level, without log.
ZLMtask_t buildtask(ZLMenv_t env, const Model &d, int32_t level,
                    const std::vector<std::pair<int32_t, int32_t>> &params)
{
  ZLMtask_t task = nullptr;
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  const auto n = static_cast<int32_t>(d.c.size());
  EXPECT_EQ(ZLM_appendvars(task, n), 0);
  EXPECT_EQ(ZLM_appendcons(task, static_cast<int32_t>(d.rows.size())), 0);
  for (int32_t j = 0; j < n; ++j) {
    const auto u = static_cast<size_t>(j);
    EXPECT_EQ(ZLM_putcj(task, j, d.c[u]), 0);
    EXPECT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, d.lb[u], d.ub[u]), 0);
    if (d.isint[u]) EXPECT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
  }
  for (size_t i = 0; i < d.rows.size(); ++i) {
    const auto ii = static_cast<int32_t>(i);
    for (int32_t j = 0; j < n; ++j)
      if (d.rows[i][static_cast<size_t>(j)] != 0.0)
        EXPECT_EQ(ZLM_putaij(task, ii, j, d.rows[i][static_cast<size_t>(j)]), 0);
    const bool lo = std::isfinite(d.rlo[i]), up = std::isfinite(d.rup[i]);
    const int32_t key = lo && up ? (d.rlo[i] == d.rup[i] ? ZLM_BK_FX : ZLM_BK_RA)
                        : lo     ? ZLM_BK_LO
                        : up     ? ZLM_BK_UP
                                 : ZLM_BK_FR;
    EXPECT_EQ(ZLM_putconbound(task, ii, key, lo ? d.rlo[i] : 0.0, up ? d.rup[i] : 0.0), 0);
  }
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_SYMMETRY_LEVEL, level), 0);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  for (const auto &[param, value] : params) EXPECT_EQ(ZLM_putintparam(task, param, value), 0);
  return task;
}

// Solves a model through the public interface at a symmetry level; the
// solution is judged by the checker. Returns the solved nodes.
int32_t solve(ZLMenv_t env, const Model &d, int32_t level, double *obj, bool symmetric = true,
              const std::vector<std::pair<int32_t, int32_t>> &params = {})
{
  ZLMtask_t task = buildtask(env, d, level, params);
  // The node counts compared here depend on how many jobs a round runs:
  // the same four threads on every machine.
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 4), ZLM_RES_OK);
  const zolmatest::Problem prob = zolmatest::gather(task);
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  int32_t prosta = 0;
  EXPECT_EQ(ZLM_getprosta(task, ZLM_SOL_ITG, &prosta), 0);
  if (prosta == ZLM_PRO_STA_PRIM_INFEAS) {
    *obj = inf;
    ZLM_deletetask(&task);
    return 0;
  }
  const zolmatest::Solution sol = zolmatest::fetch(task, prob, ZLM_SOL_ITG);
  EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  const zolmatest::Check c = zolmatest::check(prob, sol, 1.0, 1e-6);
  EXPECT_LE(c.pviol, 1e-6);
  EXPECT_LE(c.intviol, 1e-9);
  *obj = c.pobj;
  int32_t nodes = 0;
  EXPECT_EQ(ZLM_getintinf(task, ZLM_IINF_MIO_NUM_SOLVED_NODES, &nodes), 0);
  double factor = 0.0;
  EXPECT_EQ(ZLM_getdouinf(task, ZLM_DINF_MIO_SYMMETRY_FACTOR, &factor), 0);
  if (symmetric) EXPECT_EQ(factor > 0.0, level > 0);
  ZLM_deletetask(&task);
  return nodes;
}

// Symmetric problems solved with symmetry handling on and off: the same
// optimum, and fewer nodes with it on.
TEST(MioSymmetry, SymmetricProblemsSolveWithFewerNodes)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  std::vector<int32_t> y, w;
  struct Case {
    const char *what;
    Model m;
    double optimum;
    bool fewer;  // the root alone does not settle it
  };
  const std::vector<std::pair<int32_t, int32_t>> bare = {
      {ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF},
      {ZLM_IPAR_MIO_HEURISTIC_LEVEL, 0},
      {ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 0},
      {ZLM_IPAR_MIO_PROBING_LEVEL, 0}};
  std::vector<Case> cases;
  cases.push_back({"bin packing", binpacking({6, 6, 6, 5, 5, 4, 4, 3}, 6, 11, &y), 4.0, false});
  cases.push_back({"five large items", binpacking({6, 6, 6, 6, 6}, 5, 10, &y), 5.0, false});
  cases.push_back({"equal items", binpacking({4, 4, 4, 4, 4, 4, 4}, 4, 10, &y), 4.0, false});
  cases.push_back({"mixed items", binpacking({7, 6, 5, 4, 4, 3, 3, 2, 2}, 5, 9, &y), 4.0, false});
  // A wheel of seven spokes: an odd cycle and a hub, four colours.
  std::vector<std::pair<int32_t, int32_t>> wheel;
  for (int32_t v = 0; v < 7; ++v) {
    wheel.push_back({v, (v + 1) % 7});
    wheel.push_back({v, 7});
  }
  cases.push_back({"wheel colouring", colouring(8, wheel, 5, &w), 4.0, true});
  for (const auto &cs : cases) {
    SCOPED_TRACE(cs.what);
    double on = 0.0, off = 0.0;
    const int32_t nodeson = solve(env, cs.m, 2, &on), nodesoff = solve(env, cs.m, 0, &off);
    EXPECT_EQ(on, cs.optimum);
    EXPECT_EQ(off, cs.optimum);
    if (cs.fewer) EXPECT_LT(nodeson, nodesoff);
    // Without presolve, cuts, probing and heuristics the search alone
    // decides, and symmetry handling cuts its nodes.
    const int32_t bareon = solve(env, cs.m, 2, &on, true, bare);
    const int32_t bareoff = solve(env, cs.m, 0, &off, true, bare);
    EXPECT_EQ(on, cs.optimum);
    EXPECT_EQ(off, cs.optimum);
    EXPECT_LT(bareon, bareoff);
  }
  ZLM_deleteenv(&env);
}

// Colourings of random graphs without automorphisms of their own: the
// colours' swaps chain into an orbitope, and the search that propagates it
// at the nodes keeps the optimum of a run without symmetry handling, in
// less than a quarter of the nodes (a search that left the orbitope's
// component without propagation took nearly as many nodes as one without
// symmetry handling).
TEST(MioSymmetry, ColouringsArePropagatedThroughTheirOrbitope)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  const std::vector<std::pair<int32_t, int32_t>> bare = {
      {ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF},
      {ZLM_IPAR_MIO_HEURISTIC_LEVEL, 0},
      {ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 0},
      {ZLM_IPAR_MIO_PROBING_LEVEL, 0}};
  int32_t withorbitope = 0, nodeson = 0, nodesoff = 0;
  std::mt19937 rng(11);
  for (int32_t k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    const int32_t nv = 9 + k % 5, nk = 5 + k % 2;
    const std::vector<std::pair<int32_t, int32_t>> edges = randomgraph(rng, nv, 0.45);
    std::vector<int32_t> w;
    const Model d = colouring(nv, edges, nk, &w);
    ZLMI_symmetry sym = detect(d);
    ZLMI_settings s;
    ASSERT_EQ(ZLMI_symmetry_findorbitopes(&sym, s, toprob(d), true), ZLMI_RES_OK);
    for (const ZLMI_symcomponent &c : sym.components) withorbitope += c.hasorbitopes;
    for (const auto &params : {std::vector<std::pair<int32_t, int32_t>>{}, bare}) {
      double on = 0.0, off = 0.0;
      const int32_t a = solve(env, d, 2, &on, true, params);
      const int32_t b = solve(env, d, 0, &off, true, params);
      EXPECT_EQ(on, off);
      nodeson += a;
      nodesoff += b;
    }
  }
  EXPECT_GE(withorbitope, 6);
  EXPECT_LT(4 * nodeson, nodesoff);
  ZLM_deleteenv(&env);
}

// Random models made of copies of a block (some with a general integer
// variable, some with the symmetry broken in one place), solved with
// symmetry handling on and off, with and without the presolve and with the
// cuts and heuristics off so that the search branches: the optimum of
// enumeration every time.
TEST(MioSymmetry, SymmetryHandlingKeepsTheOptimum)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> pick(0, 9);
  const std::vector<std::pair<int32_t, int32_t>> bare = {
      {ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF},
      {ZLM_IPAR_MIO_HEURISTIC_LEVEL, 0},
      {ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 0},
      {ZLM_IPAR_MIO_PROBING_LEVEL, 0}};
  int symmetric = 0;
  for (int t = 0; t < 160; ++t) {
    SCOPED_TRACE(t);
    const int nb = 2 + static_cast<int>(rng() % 3), bn = 2 + static_cast<int>(rng() % 2),
              bm = 1 + static_cast<int>(rng() % 2);
    std::vector<double> c;
    Model d = copies(
        rng, nb, bn, bm, [](int j) { return 1.0 + (j == 1); },
        [&] { return pick(rng) < 3 ? -1 : -inf; }, &c);
    std::vector<double> link(d.c.size(), 0.0);
    for (int b = 0; b < nb; ++b)
      for (int j = 0; j < bn; ++j) link[static_cast<size_t>(b * bn + j)] = 1 + j;
    d.addrow(link, nb, inf);
    if (pick(rng) < 2) d.c[0] += 1;
    const ZLMI_symmetry sym = detect(d);
    symmetric += ZLMI_symmetry_getnumgenerators(&sym) > 0;
    const double best = enumerate(d);
    for (int variant = 0; variant < 2; ++variant) {
      double on = 0.0, off = 0.0;
      const auto &params = variant == 0 ? bare : std::vector<std::pair<int32_t, int32_t>>{};
      solve(env, d, 2, &on, false, params);
      solve(env, d, 0, &off, false, params);
      for (double z : {on, off}) {
        EXPECT_EQ(std::isinf(z), std::isinf(best));
        if (!std::isinf(best)) EXPECT_NEAR(z, best, 1e-6);
      }
    }
  }
  EXPECT_GT(symmetric, 80);
  ZLM_deleteenv(&env);
}

// enigma (MIPLIB 3) is a puzzle whose zero objective makes every solution
// optimal, and which has very few of them: its one symmetry swaps two rows
// of its 10 x 10 assignment (a fifth of the variables move). A reduction
// that removed a solution whose image it does not keep would leave none,
// so the search with symmetry handling must still find a point of
// objective 0 that the checker accepts, at every seed and thread count.
TEST(MioSymmetry, EnigmaKeepsItsSolutions)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/enigma.mps.gz";
  struct run {
    int32_t seed, threads;
  };
  for (const run r : {run{42, 1}, run{2, 1}, run{42, 4}, run{7, 8}}) {
    SCOPED_TRACE(testing::Message() << "seed " << r.seed << ", threads " << r.threads);
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_SEED, r.seed), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, r.threads), 0);
    const zolmatest::Problem prob = zolmatest::gather(task);
    EXPECT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    double factor = 0.0;
    EXPECT_EQ(ZLM_getdouinf(task, ZLM_DINF_MIO_SYMMETRY_FACTOR, &factor), 0);
    EXPECT_NEAR(factor, 0.2, 1e-12);
    const zolmatest::Solution sol = zolmatest::fetch(task, prob, ZLM_SOL_ITG);
    EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    const zolmatest::Check c = zolmatest::check(prob, sol, 1.0, 1e-6);
    EXPECT_LE(c.pviol, 1e-6);
    EXPECT_LE(c.intviol, 1e-9);
    EXPECT_NEAR(c.pobj, 0.0, 1e-9);
    ZLM_deletetask(&task);
  }
  ZLM_deleteenv(&env);
}

// A symmetry record of n integer variables in [lo, up] from generators
// given by their variable images.
ZLMI_symmetry record(int32_t n, const std::vector<std::vector<int32_t>> &images, ZLMI_prob *p)
{
  p->numvar = n;
  p->numcon = 0;
  p->isint.assign(static_cast<size_t>(n), 1);
  p->lb.assign(static_cast<size_t>(n), 0.0);
  p->ub.assign(static_cast<size_t>(n), 1.0);
  p->rowind = {0};  // one entry for the grouping budget
  ZLMI_symmetry sym;
  EXPECT_TRUE(ZLMI_symmetry_create(2, &sym));
  sym.numvar = n;
  std::vector<ZLMI_symprobperm> list;
  for (const auto &im : images) list.push_back({im, {}});
  ZLMI_symmetry_buildcomponents(&sym, *p, &list);
  EXPECT_TRUE(list.empty());
  return sym;
}

TEST(MioSymmetry, LevelsAndComponents)
{
  // The level table: work limit, integer-only switch, orbitope level.
  const int64_t limits[5] = {0, 7500000, 15000000, 15000000, 30000000};
  const char intonly[5] = {1, 1, 1, 0, 0};
  const int32_t orbitope[5] = {1, 0, 1, 1, 2};
  for (int32_t level = 0; level < 5; ++level) {
    ZLMI_symmetry sym;
    ASSERT_TRUE(ZLMI_symmetry_create(level, &sym));
    EXPECT_EQ(sym.worklimit, limits[level]);
    EXPECT_EQ(sym.integeronly, intonly[level]);
    EXPECT_EQ(sym.orbitopelevel, orbitope[level]);
  }
  ZLMI_symmetry bad;
  EXPECT_FALSE(ZLMI_symmetry_create(5, &bad));
  // Sparse bit sets.
  ZLMI_sparsebitset a, b;
  ZLMI_sparsebitset_init(&a, 200);
  ZLMI_sparsebitset_init(&b, 200);
  ZLMI_sparsebitset_set(&a, 150);
  ZLMI_sparsebitset_set(&a, 3);
  ZLMI_sparsebitset_set(&b, 4);
  EXPECT_FALSE(ZLMI_sparsebitset_intersects(a, b));
  ZLMI_sparsebitset_set(&b, 150);
  EXPECT_TRUE(ZLMI_sparsebitset_intersects(a, b));
  ZLMI_sparsebitset_merge(&a, b);
  EXPECT_EQ(ZLMI_sparsebitset_count(a), 3);
  std::vector<int32_t> ids;
  ZLMI_sparsebitset_members(a, &ids);
  EXPECT_EQ(ids, (std::vector<int32_t>{3, 4, 150}));
  ZLMI_sparsebitset_clear(&a);
  EXPECT_EQ(ZLMI_sparsebitset_count(a), 0);
  EXPECT_FALSE(ZLMI_sparsebitset_test(a, 150));
  // Swaps of {1, 2} and {3, 4} make two components; a swap of {2, 3} joins
  // them into one of four variables with three generators.
  ZLMI_prob p;
  ZLMI_symmetry two = record(6, {{0, 2, 1, 3, 4, 5}, {0, 1, 2, 4, 3, 5}}, &p);
  ASSERT_EQ(two.components.size(), 2u);
  for (const ZLMI_symcomponent &c : two.components) {
    EXPECT_EQ(c.numvar, 2);
    EXPECT_EQ(c.generators.size(), 1u);
  }
  EXPECT_EQ(two.componentof[0], -1);
  EXPECT_EQ(two.componentof[5], -1);
  EXPECT_NE(two.componentof[1], two.componentof[3]);
  ZLMI_symmetry one = record(6, {{0, 2, 1, 3, 4, 5}, {0, 1, 2, 4, 3, 5}, {0, 1, 3, 2, 4, 5}}, &p);
  ASSERT_EQ(one.components.size(), 1u);
  const ZLMI_symcomponent &c = one.components[0];
  EXPECT_EQ(c.variables, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(c.generators.size(), 3u);
  EXPECT_EQ(ZLMI_symmetry_getnumgenerators(&one), 3);
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(one.localindex[static_cast<size_t>(k + 1)], k);
  for (const ZLMI_symgenerator &g : c.generators)
    for (size_t k = 0; k < g.varperm.size(); ++k)
      EXPECT_EQ(g.varinv[static_cast<size_t>(g.varperm[k])], static_cast<int32_t>(k));
}

TEST(MioSymmetry, OrbitStatistics)
{
  // Orbits of 10, 10, 10, 10, 10 and 40 among 100 binaries: factor 0.9,
  // and the five largest hold 80: no symmetry branching. Orbits of 50 and
  // 45: factor 0.95, and it stays on.
  for (const auto &sizes :
       {std::vector<int32_t>{10, 10, 10, 10, 10, 40}, std::vector<int32_t>{50, 45}}) {
    ZLMI_prob p;
    p.numvar = 100;
    p.isint.assign(100, 1);
    p.lb.assign(100, 0.0);
    p.ub.assign(100, 1.0);
    ZLMI_orbitalpartition orbits;
    ZLMI_orbitalpartition_init(&orbits, 100);
    int32_t first = 0;
    for (int32_t size : sizes) {
      for (int32_t k = 1; k < size; ++k) ZLMI_orbitalpartition_join(&orbits, first, first + k);
      first += size;
    }
    ZLMI_symmetry sym;
    ZLMI_symmetry_create(2, &sym);
    ZLMI_symmetry_orbitstats(&sym, p, &orbits);
    EXPECT_DOUBLE_EQ(ZLMI_symmetry_getfactor(&sym), sizes.size() == 2 ? 0.95 : 0.9);
    EXPECT_EQ(sym.branching, sizes.size() == 2 ? 1 : 0);
  }
  EXPECT_EQ(ZLMI_symmetry_getfactor(nullptr), 0.0);
  auto *record = new ZLMI_symmetry;
  ZLMI_symmetry_free(&record);
  EXPECT_EQ(record, nullptr);
  ZLMI_symmetry_free(&record);
}

// Hand-made cases of the propagation: bounds before, the path, the
// bounds expected after (or an empty node).
TEST(MioSymmetry, PropagationAlongThePath)
{
  struct Case {
    const char *what;
    int32_t n;
    std::vector<std::vector<int32_t>> images;
    std::vector<double> lb, ub;
    std::vector<int32_t> path;
    bool infeasible;
    std::vector<double> lbafter, ubafter;
  };
  const std::vector<Case> cases = {
      {"root: an orbit takes equal bounds", 2, {{1, 0}}, {0, 0}, {0, 1}, {}, false, {0, 0}, {0, 0}},
      {"root: an orbit with empty common bounds", 2, {{1, 0}}, {1, 0}, {1, 0}, {}, true, {}, {}},
      {"x0 branched to 0: its orbit follows",
       2,
       {{1, 0}},
       {0, 0},
       {0, 1},
       {0},
       false,
       {0, 0},
       {0, 0}},
      {"x0 branched to 1: nothing follows",
       2,
       {{1, 0}},
       {1, 0},
       {1, 1},
       {0},
       false,
       {1, 0},
       {1, 1}},
      // A 3-cycle with g^-1(0) = 1 and g^-1(1) = 2, x2 fixed at 1: x0 = x1 = 0
      // would leave x1 < x2 at the next position, so x0 = 1; x0 = x1 = 1 is
      // kept.
      {"look-ahead", 3, {{2, 0, 1}}, {0, 0, 1}, {1, 1, 1}, {0, 1}, false, {1, 0, 1}, {1, 1, 1}},
  };
  ZLMI_settings s;
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.what);
    ZLMI_prob p;
    ZLMI_symmetry sym = record(cs.n, cs.images, &p);
    std::vector<double> lb(cs.lb), ub(cs.ub);
    bool infeasible = false;
    int64_t changed = 0;
    ZLMI_symmetry_propagate(&sym, s, p, lb.data(), ub.data(), cs.path,
                            static_cast<int32_t>(cs.path.size()), 0, &infeasible, &changed);
    EXPECT_EQ(infeasible, cs.infeasible);
    if (cs.infeasible) continue;
    EXPECT_EQ(lb, cs.lbafter);
    EXPECT_EQ(ub, cs.ubafter);
  }
}

// Symmetry branching: of an orbit of free binaries the last fractional
// member, when fixing it at 1 keeps a generator; nothing with the switch
// off, with integral values or when no generator would survive.
TEST(MioSymmetry, BranchingOnAnOrbit)
{
  ZLMI_settings s;
  ZLMI_prob p;
  ZLMI_symmetry sym = record(3, {{1, 0, 2}, {0, 2, 1}}, &p);
  const std::vector<double> lb(3, 0.0), ub(3, 1.0), half(3, 0.5), whole = {0, 1, 0};
  sym.branching = 1;
  EXPECT_EQ(ZLMI_symmetry_branch(&sym, s, p, lb.data(), ub.data(), half.data()), 2);
  EXPECT_EQ(ZLMI_symmetry_branch(&sym, s, p, lb.data(), ub.data(), whole.data()), -1);
  sym.branching = 0;
  EXPECT_EQ(ZLMI_symmetry_branch(&sym, s, p, lb.data(), ub.data(), half.data()), -1);
  ZLMI_symmetry swap = record(2, {{1, 0}}, &p);
  swap.branching = 1;
  EXPECT_EQ(ZLMI_symmetry_branch(&swap, s, p, lb.data(), ub.data(), half.data()), -1);
}

// Random groups on a few integer variables, random paths with branching
// bounds on their variables: propagation to a fixpoint never removes a
// point whose values along the path are lexicographically at least those of
// every image under the group (enumerated), from the branching bounds alone
// or from the tightest bounds of those points.
TEST(MioSymmetry, PropagationKeepsTheLexicographicallyLargest)
{
  std::mt19937 rng(17);
  ZLMI_settings s;
  int64_t tightened = 0;
  for (int t = 0; t < 3000; ++t) {
    SCOPED_TRACE(t);
    const int32_t n = 3 + static_cast<int32_t>(rng() % 3);
    const double up = 1 + static_cast<double>(rng() % 2);
    std::vector<std::vector<int32_t>> images;
    for (int32_t k = 1 + static_cast<int32_t>(rng() % 2); k > 0; --k) {
      std::vector<int32_t> im(static_cast<size_t>(n));
      for (int32_t j = 0; j < n; ++j) im[static_cast<size_t>(j)] = j;
      std::shuffle(im.begin(), im.end(), rng);
      images.push_back(im);
    }
    // The group: closure of the generators.
    std::vector<std::vector<int32_t>> group = {images[0]};
    for (size_t i = 0; i < group.size(); ++i)
      for (const auto &g : images) {
        std::vector<int32_t> h(static_cast<size_t>(n));
        for (int32_t j = 0; j < n; ++j)
          h[static_cast<size_t>(j)] = g[static_cast<size_t>(group[i][static_cast<size_t>(j)])];
        if (std::find(group.begin(), group.end(), h) == group.end()) group.push_back(h);
      }
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) order[static_cast<size_t>(j)] = j;
    std::shuffle(order.begin(), order.end(), rng);
    order.resize(rng() % (static_cast<size_t>(n) + 1));
    std::vector<double> lb(static_cast<size_t>(n), 0.0), ub(static_cast<size_t>(n), up);
    for (int32_t v : order) {
      const double a = static_cast<double>(rng() % static_cast<uint32_t>(up + 1));
      const double b = static_cast<double>(rng() % static_cast<uint32_t>(up + 1));
      lb[static_cast<size_t>(v)] = std::min(a, b);
      ub[static_cast<size_t>(v)] = std::max(a, b);
    }
    // The kept points.
    std::vector<std::vector<double>> kept;
    std::vector<double> x(lb);
    for (;;) {
      bool keep = true;
      for (const auto &g : group) {
        // (g x)_i = x_{g^-1(i)}: compare x with its image along the path.
        std::vector<double> gx(static_cast<size_t>(n));
        for (int32_t j = 0; j < n; ++j)
          gx[static_cast<size_t>(g[static_cast<size_t>(j)])] = x[static_cast<size_t>(j)];
        for (int32_t v : order) {
          if (x[static_cast<size_t>(v)] != gx[static_cast<size_t>(v)]) {
            keep = x[static_cast<size_t>(v)] > gx[static_cast<size_t>(v)];
            break;
          }
        }
        if (!keep) break;
      }
      if (keep) kept.push_back(x);
      if (!nextpoint(lb, ub, &x)) break;
    }
    for (int variant = 0; variant < 2; ++variant) {
      std::vector<double> l(lb), u(ub);
      if (variant == 1 && !kept.empty())
        for (int32_t j = 0; j < n; ++j) {
          l[static_cast<size_t>(j)] = u[static_cast<size_t>(j)] = kept[0][static_cast<size_t>(j)];
          for (const auto &k : kept) {
            l[static_cast<size_t>(j)] =
                std::min(l[static_cast<size_t>(j)], k[static_cast<size_t>(j)]);
            u[static_cast<size_t>(j)] =
                std::max(u[static_cast<size_t>(j)], k[static_cast<size_t>(j)]);
          }
        }
      ZLMI_prob p;
      ZLMI_symmetry sym = record(n, images, &p);
      bool infeasible = false;
      for (int pass = 0; pass < 10 && !infeasible; ++pass) {
        int64_t changed = 0;
        ZLMI_symmetry_propagate(&sym, s, p, l.data(), u.data(), order,
                                static_cast<int32_t>(order.size()), 0, &infeasible, &changed);
        tightened += changed;
        if (changed == 0) break;
      }
      if (kept.empty()) continue;
      ASSERT_FALSE(infeasible);
      for (const auto &k : kept)
        for (int32_t j = 0; j < n; ++j) {
          ASSERT_GE(k[static_cast<size_t>(j)], l[static_cast<size_t>(j)]);
          ASSERT_LE(k[static_cast<size_t>(j)], u[static_cast<size_t>(j)]);
        }
    }
  }
  EXPECT_GT(tightened, 1000);
}

// Re-validation after the problem changed: the rows come back in another
// order, a bound is tightened, variables are removed. Every generator that
// stays must map the changed problem onto itself (judged on the dense
// model), and one that the change broke must go with its component's
// orbitopes.
TEST(MioSymmetry, RevalidationKeepsWhatStillMapsTheChangedProblem)
{
  ZLMI_settings s;
  std::vector<int32_t> w;
  // The graph has no automorphism: the symmetries are the colours'.
  const Model d = colouring(6, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {2, 4}, {4, 5}, {1, 5}}, 3, &w);
  const int32_t x00 = w.back() + 1;  // vertex 0 in colour 0
  const int32_t x01 = x00 + 1;       // vertex 0 in colour 1
  struct change {
    const char *what;
    std::function<void(Model *, std::vector<char> *, std::vector<char> *)> apply;
    bool keepsall;
  };
  const std::vector<change> changes = {
      {"rows in reverse order",
       [](Model *m, std::vector<char> *, std::vector<char> *) {
         std::reverse(m->rows.begin(), m->rows.end());
         std::reverse(m->rlo.begin(), m->rlo.end());
         std::reverse(m->rup.begin(), m->rup.end());
       },
       true},
      {"a colour forbidden for vertex 0",
       [&](Model *m, std::vector<char> *, std::vector<char> *) {
         m->ub[static_cast<size_t>(x00)] = 0.0;
       },
       false},
      {"a coefficient changed",
       [&](Model *m, std::vector<char> *, std::vector<char> *) {
         m->rows[0][static_cast<size_t>(x01)] = 2.0;
       },
       false},
      {"a cut over vertex 0's colour 0, a derived row",
       [&](Model *m, std::vector<char> *, std::vector<char> *derived) {
         std::vector<double> a(m->c.size(), 0.0);
         a[static_cast<size_t>(x00)] = 1.0;
         m->addrow(a, -inf, 1.0);
         derived->assign(m->rows.size(), 0);
         derived->back() = 1;
       },
       true},
      {"vertex 0's colour 0 removed",
       [&](Model *m, std::vector<char> *removed, std::vector<char> *) {
         for (auto &row : m->rows) row[static_cast<size_t>(x00)] = 0.0;
         m->c[static_cast<size_t>(x00)] = 0.0;
         (*removed)[static_cast<size_t>(x00)] = 1;
       },
       false},
  };
  for (const change &ch : changes) {
    SCOPED_TRACE(ch.what);
    ZLMI_symmetry sym = detect(d);
    ASSERT_EQ(ZLMI_symmetry_findorbitopes(&sym, s, toprob(d), true), ZLMI_RES_OK);
    const int32_t before = ZLMI_symmetry_getnumgenerators(&sym);
    ASSERT_GT(before, 0);
    bool hadorbitope = false;
    for (const ZLMI_symcomponent &c : sym.components) hadorbitope |= !c.orbitopes.empty();
    ASSERT_TRUE(hadorbitope);
    Model changed = d;
    std::vector<char> removed(d.c.size(), 0), derived;
    ch.apply(&changed, &removed, &derived);
    ASSERT_EQ(ZLMI_symmetry_revalidate(&sym, toprob(changed), removed, derived), ZLMI_RES_OK);
    Model own = changed;  // the rows that are not derived
    for (size_t i = derived.size(); i-- > 0;)
      if (derived[i]) {
        own.rows.erase(own.rows.begin() + static_cast<std::ptrdiff_t>(i));
        own.rlo.erase(own.rlo.begin() + static_cast<std::ptrdiff_t>(i));
        own.rup.erase(own.rup.begin() + static_cast<std::ptrdiff_t>(i));
      }
    for (auto g : generators(sym)) {
      g.rowimage.resize(own.rows.size());
      EXPECT_TRUE(mapsonto(own, g));
    }
    const int32_t after = ZLMI_symmetry_getnumgenerators(&sym);
    if (ch.keepsall) {
      EXPECT_EQ(after, before);
      for (const ZLMI_symcomponent &c : sym.components) EXPECT_FALSE(c.orbitopes.empty());
    } else {
      EXPECT_LT(after, before);
      for (const ZLMI_symcomponent &c : sym.components) EXPECT_TRUE(c.orbitopes.empty());
    }
    // The orbits follow the generators that stay.
    ZLMI_orbitalpartition op;
    ZLMI_orbitalpartition_init(&op, static_cast<int32_t>(d.c.size()));
    for (const auto &g : generators(sym))
      for (size_t j = 0; j < g.varimage.size(); ++j)
        ZLMI_orbitalpartition_join(&op, static_cast<int32_t>(j), g.varimage[j]);
    for (int32_t j = 0; j < static_cast<int32_t>(d.c.size()); ++j)
      EXPECT_EQ(sym.orbit[static_cast<size_t>(j)] == sym.orbit[static_cast<size_t>(x00)],
                ZLMI_orbitalpartition_getrep(&op, j) == ZLMI_orbitalpartition_getrep(&op, x00));
  }
}

// Two interchangeable variables: when presolve removes both, their swap
// moves nothing that is left and goes; when it removes one, the swap maps
// a variable onto a removed one and goes too. Either way the component is
// dropped.
TEST(MioSymmetry, RevalidationDropsSwapsOfRemovedVariables)
{
  Model d;
  const int32_t a = d.addvar(1, 0, 4, true), b = d.addvar(1, 0, 4, true);
  const int32_t z = d.addvar(2, 0, 9, true);
  d.addrow({1, 1, 1}, 3, inf);
  for (const std::vector<char> &removed : {std::vector<char>{1, 1, 0}, {1, 0, 0}}) {
    ZLMI_symmetry sym = detect(d);
    ASSERT_EQ(ZLMI_symmetry_getnumgenerators(&sym), 1);
    Model changed = d;
    for (int32_t j : {a, b})
      if (removed[static_cast<size_t>(j)]) changed.rows[0][static_cast<size_t>(j)] = 0.0;
    ASSERT_EQ(ZLMI_symmetry_revalidate(&sym, toprob(changed), removed, {}), ZLMI_RES_OK);
    EXPECT_EQ(ZLMI_symmetry_getnumgenerators(&sym), 0);
    EXPECT_TRUE(sym.components.empty());
    EXPECT_EQ(sym.componentof[static_cast<size_t>(a)], -1);
    EXPECT_EQ(sym.orbit[static_cast<size_t>(a)] == sym.orbit[static_cast<size_t>(b)], false);
  }
  (void)z;
}

// The roles a symmetry must keep within a cone, and the role each position
// expects.
TEST(MioSymmetry, ConeRolesByTypeAndPosition)
{
  struct row {
    int32_t type, member, role, expected;
  };
  const row rows[] = {
      {ZLMI_PROBCONE_QUAD, 0, 0, 0},
      {ZLMI_PROBCONE_QUAD, 1, 1, 1},
      {ZLMI_PROBCONE_QUAD, 5, 1, 1},
      {ZLMI_PROBCONE_ROTATED_QUAD, 0, 0, 0},
      {ZLMI_PROBCONE_ROTATED_QUAD, 1, 0, 0},
      {ZLMI_PROBCONE_ROTATED_QUAD, 2, 1, 1},
      {ZLMI_PROBCONE_PRIMAL_EXP, 0, 0, 0},
      {ZLMI_PROBCONE_PRIMAL_EXP, 1, 1, 1},
      {ZLMI_PROBCONE_PRIMAL_EXP, 2, 2, 2},
      {ZLMI_PROBCONE_PRIMAL_EXP, 3, 2, 3},
      {ZLMI_PROBCONE_PRIMAL_POW, 1, 1, 1},
      {ZLMI_PROBCONE_PRIMAL_POW, 4, 2, 2},
      {ZLMI_PROBCONE_DUAL_EXP, 0, 3, 3},
      {ZLMI_PROBCONE_DUAL_POW, 2, 3, 3},
      {-1, -1, 3, 3},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(testing::Message() << "type " << r.type << " member " << r.member);
    EXPECT_EQ(ZLMI_var_getconerole(r.type, r.member), r.role);
    EXPECT_EQ(ZLMI_cone_expectedrole(r.type, r.member), r.expected);
  }
}

// The swap of a and b (equal bounds, costs and columns) on a problem that
// has gained cones or model implications since the detection: it stays only
// where it maps every cone onto a cone with each member in the same role,
// and the implications of a and b onto each other's.
TEST(MioSymmetry, RevalidationChecksConesAndModelImplications)
{
  Model d;
  const int32_t a = d.addvar(1, 0, 1, true), b = d.addvar(1, 0, 1, true);
  const int32_t z = d.addvar(2, 0, 9, true), h1 = d.addvar(3, 0, 9, false);
  const int32_t h2 = d.addvar(4, 0, 9, false);
  d.addrow({1, 1, 1, 0, 0}, 1, inf);
  const std::vector<char> removed(d.c.size(), 0);
  struct conecase {
    const char *what;
    std::vector<ZLMI_probcone> cones;
    bool stays;
  };
  const std::vector<conecase> conecases = {
      {"no cone", {}, true},
      {"both in the tail", {ZLMI_probcone(ZLMI_PROBCONE_QUAD, {}, {z, a, b})}, true},
      {"head and tail", {ZLMI_probcone(ZLMI_PROBCONE_QUAD, {}, {a, b, z})}, false},
      {"both heads of a rotated cone",
       {ZLMI_probcone(ZLMI_PROBCONE_ROTATED_QUAD, {}, {a, b, z})},
       true},
      {"one in a cone, one in none", {ZLMI_probcone(ZLMI_PROBCONE_QUAD, {}, {z, a})}, false},
      {"two cones whose heads stay",
       {ZLMI_probcone(ZLMI_PROBCONE_QUAD, {}, {h1, a}),
        ZLMI_probcone(ZLMI_PROBCONE_QUAD, {}, {h2, b})},
       false},
      {"cones of different types",
       {ZLMI_probcone(ZLMI_PROBCONE_QUAD, {}, {h1, a}),
        ZLMI_probcone(ZLMI_PROBCONE_DUAL_EXP, {}, {h2, b, z})},
       false},
  };
  for (const conecase &k : conecases) {
    SCOPED_TRACE(k.what);
    ZLMI_symmetry sym = detect(d);
    ASSERT_EQ(ZLMI_symmetry_getnumgenerators(&sym), 1);
    ZLMI_prob p = toprob(d);
    p.cones = k.cones;
    ASSERT_EQ(ZLMI_symmetry_revalidate(&sym, p, removed, {}), ZLMI_RES_OK);
    EXPECT_EQ(ZLMI_symmetry_getnumgenerators(&sym), k.stays ? 1 : 0);
  }
  // Model implications (x, literal flag, implied y, bound, direction).
  struct impl {
    int32_t x, l, y;
    double v;
    int32_t r;
  };
  struct implcase {
    const char *what;
    std::vector<impl> impls;
    bool stays;
  };
  const std::vector<implcase> implcases = {
      {"none", {}, true},
      {"only a's", {{a, 0, z, 2, 0}}, false},
      {"the same on both", {{a, 0, z, 2, 0}, {b, 0, z, 2, 0}}, true},
      {"other bounds", {{a, 0, z, 2, 0}, {b, 0, z, 3, 0}}, false},
      {"other directions", {{a, 0, z, 2, 0}, {b, 0, z, 2, 1}}, false},
      {"onto each other", {{a, 0, b, 0, 0}, {b, 0, a, 0, 0}}, true},
      {"a's onto b, b's onto z", {{a, 0, b, 0, 0}, {b, 0, z, 0, 0}}, false},
  };
  for (const implcase &k : implcases) {
    SCOPED_TRACE(k.what);
    ZLMI_symmetry sym = detect(d);
    ASSERT_EQ(ZLMI_symmetry_getnumgenerators(&sym), 1);
    ZLMI_relations rels;
    ZLMI_relations_reset(&rels, static_cast<int32_t>(d.c.size()));
    for (const impl &m : k.impls) ASSERT_EQ(ZLMI_var_addimpl(&rels, m.x, m.y, m.l, m.v, m.r, 1), 0);
    ASSERT_EQ(ZLMI_symmetry_revalidate(&sym, toprob(d), removed, {}, &rels), ZLMI_RES_OK);
    EXPECT_EQ(ZLMI_symmetry_getnumgenerators(&sym), k.stays ? 1 : 0);
  }
}

// Aggregation orbits: continuous copies, and integer copies that share no
// row, are replaced by the first of their orbit in presolve; integer copies
// that share a row are not. Each model keeps the optimum it has without
// symmetry handling, judged by the checker.
TEST(MioSymmetry, PresolveAggregatesOrbitsThatAnOptimumTakesEqual)
{
  struct example {
    const char *what;
    Model d;
    int32_t level;  // 3 and up also look for symmetries of continuous variables
    bool aggregates;
  };
  std::vector<example> examples;
  {
    Model d;  // min 2z + x1 + x2 + x3, z + x_i >= 2.5, z integer
    const int32_t z = d.addvar(2, 0, 5, true);
    std::vector<int32_t> x;
    for (int k = 0; k < 3; ++k) x.push_back(d.addvar(1, 0, 4, false));
    for (int32_t j : x) {
      std::vector<double> a(d.c.size(), 0.0);
      a[static_cast<size_t>(z)] = a[static_cast<size_t>(j)] = 1.0;
      d.addrow(a, 2.5, inf);
    }
    examples.push_back({"continuous copies", d, 3, true});
  }
  for (bool share : {false, true}) {
    Model d;  // min w1 + w2 + 1.5 y, w_i + y >= 1.5, w integer
    const int32_t w1 = d.addvar(1, 0, 3, true), w2 = d.addvar(1, 0, 3, true);
    const int32_t y = d.addvar(1.5, 0, 5, false);
    for (int32_t j : {w1, w2}) {
      std::vector<double> a(d.c.size(), 0.0);
      a[static_cast<size_t>(j)] = a[static_cast<size_t>(y)] = 1.0;
      d.addrow(a, 1.5, inf);
    }
    if (share) d.addrow({1.0, 1.0, 0.0}, -inf, 3.0);
    examples.push_back(
        {share ? "integer copies in one row" : "integer copies apart", d, 2, !share});
  }
  // Random copies w_1..w_k, each in its own rows with the same pattern over
  // common variables y of distinct costs.
  std::mt19937 rng(5);
  for (int t = 0; t < 6; ++t) {
    std::uniform_int_distribution<int> coef(-3, 3);
    Model d;
    const int ny = 2 + t % 2, k = 2 + t % 3;
    std::vector<int32_t> y, w;
    for (int q = 0; q < ny; ++q) y.push_back(d.addvar(1.0 + 0.37 * q, -2, 4, q % 2 == 0));
    for (int q = 0; q < k; ++q) w.push_back(d.addvar(1.5, 0, 3, true));
    for (int r = 0; r < 2; ++r) {
      std::vector<double> pattern(static_cast<size_t>(ny));
      for (double &v : pattern) v = coef(rng);
      const double b = 1 + coef(rng), lo = coef(rng);
      for (int32_t j : w) {
        std::vector<double> a(d.c.size(), 0.0);
        for (int q = 0; q < ny; ++q)
          a[static_cast<size_t>(y[static_cast<size_t>(q)])] = pattern[static_cast<size_t>(q)];
        a[static_cast<size_t>(j)] = b;
        d.addrow(a, lo, inf);
      }
    }
    examples.push_back({"random copies apart", d, 2, true});
  }
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const example &e : examples) {
    SCOPED_TRACE(e.what);
    double on = 0.0, off = 0.0;
    solve(env, e.d, e.level, &on, true);
    solve(env, e.d, 0, &off, false);
    if (std::isinf(off)) {
      EXPECT_EQ(on, off);
      continue;
    }
    EXPECT_NEAR(on, off, 1e-7);
    ZLMtask_t task = buildtask(env, e.d, e.level, {});
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
    const ZLMI_settings s = ZLMI_settings_fromtask(task, 1, prob.sign);
    auto o = std::make_unique<ZLMI_zlmi>(task, s, std::move(prob));
    zlmi_solve(o.get());
    EXPECT_EQ(o->stats.symmetryaggregated > 0, e.aggregates);
    ASSERT_TRUE(o->hasinc);
    std::vector<double> x = o->incx;
    ZLMI_presolve_expand(o->presolved.stack, x.data());
    EXPECT_NEAR(ZLMI_prob_linobj(o->presolved.original, x.data()), off, 1e-7);
    EXPECT_LE(ZLMI_prob_maxviol(o->presolved.original, x.data()), 1e-7);
    o.reset();
    ZLM_deletetask(&task);
  }
  ZLM_deleteenv(&env);
}

// A search stopped at a branch limit and restarted: the restart's
// presolve changes the problem, the symmetries found before are checked
// against it, and the search goes on with those that still hold. The
// optimum is the one found without symmetry handling, judged by the
// checker on the expanded incumbent.
TEST(MioSymmetry, RestartKeepsTheSymmetriesThatStillHold)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  std::mt19937 rng(3);
  int32_t restarts = 0, kept = 0;
  for (int32_t k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const int32_t nv = 10 + k % 4, nk = 5;
    const std::vector<std::pair<int32_t, int32_t>> edges = randomgraph(rng, nv, 0.5);
    std::vector<int32_t> w;
    const Model d = colouring(nv, edges, nk, &w);
    double off = 0.0;
    solve(env, d, 0, &off, false);
    ZLMtask_t task = buildtask(env, d, 2, {});
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
    ZLMI_settings s = ZLMI_settings_fromtask(task, 1, prob.sign);
    s.restartlimit = 1;
    s.relgaptol = 0.0;
    s.maxbranches = 2;
    // With clique cuts these colourings are solved within the first
    // branches; the restart needs a tree left open.
    s.cutclique = false;
    auto o = std::make_unique<ZLMI_zlmi>(task, s, std::move(prob));
    const int32_t first = zlmi_solve(o.get());
    if (first == ZLMI_RES_TRM_MIO_MAX_BRANCHS && o->symmetry &&
        ZLMI_nodestore_count(&o->store) > 0) {
      o->s.maxbranches = -1;
      bool restarted = false;
      zlmi_restart(o.get(), &restarted);
      restarts += restarted;
      kept += restarted && o->symmetry != nullptr;
    } else if (first == ZLMI_RES_TRM_MIO_MAX_BRANCHS) {
      o->s.maxbranches = -1;
      zlmi_search(o.get());
    }
    ASSERT_TRUE(o->hasinc);
    std::vector<double> x = o->incx;
    ZLMI_presolve_expand(o->presolved.stack, x.data());
    EXPECT_NEAR(ZLMI_prob_linobj(o->presolved.original, x.data()), off, 1e-7);
    EXPECT_LE(ZLMI_prob_maxviol(o->presolved.original, x.data()), 1e-7);
    o.reset();
    ZLM_deletetask(&task);
  }
  EXPECT_GT(restarts, 0);
  EXPECT_GT(kept, 0);
  ZLM_deleteenv(&env);
}

// A later pass (a restart's, a further root pass's) checks the generators
// of the record held against the problem as it then is; it searches for the
// symmetries again only when no record is held and the searches so far
// took less than a fifth of the level's work limit. Colourings stopped with
// an open tree are restarted with their record, without it, and without it
// with the budget spent: the restart's pass searches anew only in the
// second case (the record then speaks of the new problem), and the optimum
// is the one without symmetry handling in all three.
TEST(MioSymmetry, LaterPassesSearchAgainWithinTheWorkBudget)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  std::mt19937 rng(3);
  {
    std::vector<int32_t> w;
    const Model d = colouring(6, randomgraph(rng, 6, 0.5), 3, &w);
    ZLMtask_t task = buildtask(env, d, 2, {});
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
    const ZLMI_settings s = ZLMI_settings_fromtask(task, 1, prob.sign);
    ZLMI_zlmi o(task, s, std::move(prob));
    struct Case {
      int32_t level;
      bool record;
      int32_t searches;
      int64_t work;
      bool again;
    } cases[] = {
        {2, false, 0, 0, true},        {2, false, 0, 100000000, true}, {2, false, 1, 2999999, true},
        {2, false, 1, 3000000, false}, {2, true, 0, 0, false},         {2, true, 1, 0, false},
        {1, false, 2, 1499999, true},  {1, false, 2, 1500000, false},  {0, false, 0, 0, false},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << "level " << c.level << " record " << c.record
                                      << " searches " << c.searches << " work " << c.work);
      o.s.symmetrylevel = c.level;
      o.symmetry.reset();
      if (c.record) {
        o.symmetry = std::make_unique<ZLMI_symmetry>();
        ASSERT_TRUE(ZLMI_symmetry_create(c.level, o.symmetry.get()));
      }
      o.stats.symmetrydetections = c.searches;
      o.stats.symmetrywork = c.work;
      EXPECT_EQ(zlmi_symmetry_detectagain(&o), c.again);
    }
    o.symmetry.reset();
    ZLM_deletetask(&task);
  }
  struct Way {
    bool drop, spent;
    int32_t searches;  // more than before the restart
  } ways[] = {{false, false, 0}, {true, false, 1}, {true, true, 0}};
  int32_t restarts[3] = {0, 0, 0}, found = 0;
  for (int32_t k = 0; k < 8; ++k) {
    const int32_t nv = 10 + k % 4, nk = 5;
    const std::vector<std::pair<int32_t, int32_t>> edges = randomgraph(rng, nv, 0.5);
    std::vector<int32_t> w;
    const Model d = colouring(nv, edges, nk, &w);
    double off = 0.0;
    solve(env, d, 0, &off, false);
    for (int32_t way = 0; way < 3; ++way) {
      const Way &c = ways[way];
      SCOPED_TRACE(testing::Message()
                   << "colouring " << k << " drop " << c.drop << " spent " << c.spent);
      ZLMtask_t task = buildtask(env, d, 2, {});
      ZLMI_prob prob;
      ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
      ZLMI_settings s = ZLMI_settings_fromtask(task, 1, prob.sign);
      s.restartlimit = 1;
      s.relgaptol = 0.0;
      s.maxbranches = 2;
      s.cutclique = false;  // leaves a tree open after two branches
      auto o = std::make_unique<ZLMI_zlmi>(task, s, std::move(prob));
      const int32_t first = zlmi_solve(o.get());
      o->s.maxbranches = -1;
      if (first != ZLMI_RES_TRM_MIO_MAX_BRANCHS || ZLMI_nodestore_count(&o->store) == 0 ||
          !o->symmetry) {
        o.reset();
        ZLM_deletetask(&task);
        continue;
      }
      const int32_t generators = ZLMI_symmetry_getnumgenerators(o->symmetry.get());
      if (c.drop) o->symmetry.reset();
      if (c.spent) o->stats.symmetrywork = o->symmetry ? o->symmetry->worklimit : 15000000;
      const int32_t before = o->stats.symmetrydetections;
      bool sawrestart = false, looked = false;
      ZLMI_zlmi *oo = o.get();
      o->callback = [&](int32_t event) {
        if (event == ZLMI_EVENT_RESTART) sawrestart = true;
        if (!sawrestart || looked || event != ZLMI_EVENT_END_PRESOLVE) return 0;
        looked = true;
        EXPECT_EQ(oo->stats.symmetrydetections, before + c.searches);
        if (oo->symmetry) {
          EXPECT_EQ(oo->symmetry->numvar, oo->prob.numvar);
          // A held record only loses generators.
          if (!c.drop) EXPECT_LE(ZLMI_symmetry_getnumgenerators(oo->symmetry.get()), generators);
        }
        found += c.searches > 0 && oo->symmetry != nullptr;
        return 0;
      };
      bool restarted = false;
      const int32_t r = zlmi_restart(o.get(), &restarted);
      o->callback = nullptr;
      ASSERT_TRUE(restarted);
      EXPECT_TRUE(looked);
      EXPECT_TRUE(r == ZLMI_RES_TRM_MIO_ABS_GAP || r == ZLMI_RES_TRM_MIO_REL_GAP) << r;
      ++restarts[way];
      ASSERT_TRUE(o->hasinc);
      std::vector<double> x = o->incx;
      ZLMI_presolve_expand(o->presolved.stack, x.data());
      EXPECT_NEAR(ZLMI_prob_linobj(o->presolved.original, x.data()), off, 1e-7);
      EXPECT_LE(ZLMI_prob_maxviol(o->presolved.original, x.data()), 1e-7);
      o.reset();
      ZLM_deletetask(&task);
    }
  }
  for (int32_t way = 0; way < 3; ++way) EXPECT_GT(restarts[way], 0);
  EXPECT_GT(found, 0);
  ZLM_deleteenv(&env);
}

// Colourings stopped after their root: the root's bounds, which the
// fixings by reduced costs read for the rest of the search, hold the
// snapshot of every propagated orbitope within the global bounds, though
// the orbitope propagation at the root tightens those snapshots.
TEST(MioSymmetry, RootBoundsOfPropagatedOrbitopesGoBackToTheirSnapshot)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  std::mt19937 rng(3);
  int32_t checked = 0;
  for (int32_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const int32_t nv = 10 + k % 4, nk = 5;
    const std::vector<std::pair<int32_t, int32_t>> edges = randomgraph(rng, nv, 0.5);
    std::vector<int32_t> w;
    const Model d = colouring(nv, edges, nk, &w);
    ZLMtask_t task = buildtask(env, d, 2, {});
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
    ZLMI_settings s = ZLMI_settings_fromtask(task, 1, prob.sign);
    s.restartlimit = 0;
    s.relgaptol = 0.0;
    s.maxbranches = 2;
    s.cutclique = false;
    auto o = std::make_unique<ZLMI_zlmi>(task, s, std::move(prob));
    zlmi_solve(o.get());
    const ZLMI_symmetry *sym = o->symmetry.get();
    const auto n = static_cast<size_t>(o->prob.numvar);
    if (sym && o->rootlb.size() == n) {
      // The root's propagation of the snapshots alone.
      std::vector<double> lb = o->glb, ub = o->gub;
      ZLMI_orbitopebounds b;
      b.lb = lb.data();
      b.ub = ub.data();
      b.isint = o->prob.isint.data();
      ASSERT_EQ(ZLMI_symmetry_restoreorbitopebounds(sym, b), ZLMI_RES_OK);
      std::vector<double> plb = lb, pub = ub;
      bool infeasible = false;
      int64_t changed = 0;
      ZLMI_symmetry_propagate(sym, o->s, o->prob, plb.data(), pub.data(), {}, 0, 0, &infeasible,
                              &changed);
      int32_t members = 0;
      for (const ZLMI_symcomponent &c : sym->components)
        for (const ZLMI_orbitope &t : c.orbitopes) {
          if (!ZLMI_orbitope_ispropagated(t)) continue;
          for (size_t e = 0; e < t.matrix.size(); ++e) {
            const auto j = static_cast<size_t>(c.variables[static_cast<size_t>(t.matrix[e])]);
            EXPECT_EQ(o->rootlb[j], std::max(t.savedlb[e], o->glb[j])) << j;
            EXPECT_EQ(o->rootub[j], std::min(t.savedub[e], o->gub[j])) << j;
            ++members;
          }
        }
      if (members > 0 && changed > 0) ++checked;
    }
    o.reset();
    ZLM_deletetask(&task);
  }
  EXPECT_GT(checked, 0);
  ZLM_deleteenv(&env);
}

}  // namespace

namespace {

// Cones and model implications: n variables of equal data under the row
// sum x <= n (so that the rows alone let any two trade places), with the
// cones and implications given; the generators detected, each checked to
// keep every cone on a cone of its type, size and parameters with every
// member in its class, and every implication on an implication.
struct ConicCase {
  int32_t n = 0;
  bool integer = false;
  double upper = 4.0;
  std::vector<ZLMI_probcone> cones;
  std::vector<ZLMI_modelimpl> impls;
  std::vector<int32_t> hidden;  // variables of a conic row that is no cone of the model

  std::vector<ZLMI_symprobperm> detect(ZLMI_symmetry *sym) const
  {
    std::vector<double> c(static_cast<size_t>(n), 1.0), lb(static_cast<size_t>(n), 0.0),
        ub(static_cast<size_t>(n), upper), val(static_cast<size_t>(n), 1.0);
    std::vector<int32_t> ind(static_cast<size_t>(n)), types(static_cast<size_t>(n), integer);
    std::iota(ind.begin(), ind.end(), 0);
    const int64_t beg[2] = {0, n};
    const double rlo = -inf, rup = n;
    ZLMI_prob p;
    ZLMI_relations rels;
    EXPECT_EQ(ZLMI_prob_load(&p, &rels, 1, n, c.data(), 0.0, beg, beg + 1, ind.data(), val.data(),
                             &rlo, &rup, lb.data(), ub.data(), cones, impls, types.data()),
              ZLMI_RES_OK);
    for (int32_t j : hidden) {
      p.incone.resize(static_cast<size_t>(n), 0);
      p.incone[static_cast<size_t>(j)] = 1;
    }
    ZLMI_settings s;
    s.symmetrylevel = 3;
    ZLMI_symmetry_detect(p, s, sym, &rels);
    std::vector<ZLMI_symprobperm> gens = generators(*sym);
    for (const ZLMI_symprobperm &g : gens) {
      for (const ZLMI_probcone &a : cones) {
        // The image cone holds the image of the first member.
        const ZLMI_probcone *b = nullptr;
        for (const ZLMI_probcone &e : cones)
          if (std::find(e.members.begin(), e.members.end(), g.varimage[a.members[0]]) !=
              e.members.end())
            b = &e;
        EXPECT_NE(b, nullptr);
        if (!b) continue;
        EXPECT_EQ(a.type, b->type);
        EXPECT_EQ(a.params, b->params);
        for (size_t k = 0; k < a.members.size(); ++k) {
          const auto at = std::find(b->members.begin(), b->members.end(), g.varimage[a.members[k]]);
          EXPECT_NE(at, b->members.end());
          if (at == b->members.end()) continue;
          EXPECT_EQ(
              ZLMI_symmetry_coneclass(a.type, static_cast<int32_t>(k)),
              ZLMI_symmetry_coneclass(b->type, static_cast<int32_t>(at - b->members.begin())));
        }
      }
      for (const ZLMI_modelimpl &e : impls) {
        bool found = false;
        for (const ZLMI_modelimpl &f : impls)
          found =
              found || (f.x == g.varimage[e.x] && f.y == g.varimage[e.y] &&
                        f.literal == e.literal && f.direction == e.direction && f.bound == e.bound);
        EXPECT_TRUE(found) << e.x << " -> " << e.y;
      }
    }
    return gens;
  }
};

bool together(const ZLMI_symmetry &sym, int32_t a, int32_t b)
{
  return sym.orbit[static_cast<size_t>(a)] == sym.orbit[static_cast<size_t>(b)];
}

}  // namespace

TEST(MioSymmetry, ConesKeepTheirMembersInTheirClasses)
{
  using Cone = ZLMI_probcone;
  struct Case {
    const char *name;
    std::vector<Cone> cones;
    std::vector<std::pair<int32_t, int32_t>> same, apart;  // in one orbit, in two
  };
  const Case cases[] = {
      // The head of a quadratic cone stays; its other members and the
      // variables outside may trade places among themselves.
      {"quadratic",
       {Cone(ZLMI_PROBCONE_QUAD, {}, {0, 1, 2})},
       {{1, 2}, {3, 4}},
       {{0, 1}, {0, 3}, {1, 3}}},
      {"rotated",
       {Cone(ZLMI_PROBCONE_ROTATED_QUAD, {}, {0, 1, 2, 3})},
       {{0, 1}, {2, 3}},
       {{1, 2}, {3, 4}}},
      // Two cones of one type trade places as wholes.
      {"two quadratic",
       {Cone(ZLMI_PROBCONE_QUAD, {}, {0, 1, 2}), Cone(ZLMI_PROBCONE_QUAD, {}, {3, 4, 5})},
       {{0, 3}, {1, 5}},
       {{0, 1}, {0, 4}}},
      // Types or power parameters that differ keep the cones apart.
      {"two types",
       {Cone(ZLMI_PROBCONE_QUAD, {}, {0, 1, 2}), Cone(ZLMI_PROBCONE_ROTATED_QUAD, {}, {3, 4, 5})},
       {{1, 2}},
       {{0, 3}, {1, 4}, {2, 5}}},
      {"power weights",
       {Cone(ZLMI_PROBCONE_PRIMAL_POW, {0.3}, {0, 1, 2, 3}),
        Cone(ZLMI_PROBCONE_PRIMAL_POW, {0.7}, {4, 5, 6, 7})},
       {{2, 3}, {6, 7}},
       {{0, 4}, {1, 5}, {2, 6}, {0, 1}, {2, 8}}},
      {"power equal weights",
       {Cone(ZLMI_PROBCONE_DUAL_POW, {0.3}, {0, 1, 2}),
        Cone(ZLMI_PROBCONE_DUAL_POW, {0.3}, {3, 4, 5})},
       {{0, 3}, {2, 5}},
       {{0, 1}, {0, 2}, {1, 2}}},
      // No member of an exponential cone, primal or dual, may take
      // another's place.
      {"dual exponential",
       {Cone(ZLMI_PROBCONE_DUAL_EXP, {}, {0, 1, 2})},
       {{3, 4}},
       {{0, 1}, {0, 2}, {1, 2}, {0, 3}}},
      {"primal exponential",
       {Cone(ZLMI_PROBCONE_PRIMAL_EXP, {}, {0, 1, 2}),
        Cone(ZLMI_PROBCONE_PRIMAL_EXP, {}, {3, 4, 5})},
       {{0, 3}, {1, 4}, {2, 5}},
       {{0, 1}, {1, 2}, {0, 5}}},
  };
  // A variable of a conic row the model does not hold as a cone: the
  // detection cannot see what that row asks, and finds nothing.
  {
    ConicCase c;
    c.n = 9;
    c.cones = {Cone(ZLMI_PROBCONE_QUAD, {}, {0, 1, 2})};
    c.hidden = {7};
    ZLMI_symmetry sym;
    EXPECT_TRUE(c.detect(&sym).empty());
    c.hidden = {};
    EXPECT_FALSE(c.detect(&sym).empty());
  }
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    for (const bool integer : {false, true}) {
      ConicCase c;
      c.n = 9;
      c.integer = integer;
      c.cones = k.cones;
      ZLMI_symmetry sym;
      c.detect(&sym);
      ASSERT_EQ(sym.orbit.size(), 9u);
      for (auto [a, b] : k.same) EXPECT_TRUE(together(sym, a, b)) << a << " " << b;
      for (auto [a, b] : k.apart) EXPECT_FALSE(together(sym, a, b)) << a << " " << b;
    }
  }
}

TEST(MioSymmetry, ModelImplicationsMapOntoModelImplications)
{
  // Five binaries of equal data.
  struct Case {
    const char *name;
    std::vector<ZLMI_modelimpl> impls;
    std::vector<std::pair<int32_t, int32_t>> same, apart;
  };
  const Case cases[] = {
      // x0 = 1 forces x2 <= 0: x0 and x2 leave the others.
      {"one", {{0, 2, 0, 0.0, 0}}, {{1, 3}, {3, 4}}, {{0, 1}, {2, 3}, {0, 2}}},
      // x0 -> x2 <= 0 and x1 -> x3 <= 0: the pairs trade places.
      {"two", {{0, 2, 0, 0.0, 0}, {1, 3, 0, 0.0, 0}}, {{0, 1}, {2, 3}}, {{0, 2}, {0, 4}, {2, 4}}},
      // Bounds, directions or literals that differ keep them apart.
      {"bounds", {{0, 2, 0, 0.0, 0}, {1, 3, 0, 1.0, 0}}, {}, {{0, 1}, {2, 3}}},
      {"directions", {{0, 2, 0, 1.0, 0}, {1, 3, 1, 1.0, 0}}, {}, {{0, 1}, {2, 3}}},
      {"literals", {{0, 2, 0, 0.0, 0}, {1, 3, 0, 0.0, 1}}, {}, {{0, 1}, {2, 3}}},
      // A chain x0 -> x1 -> x2 and x3 alone.
      {"chain", {{0, 1, 0, 0.0, 0}, {1, 2, 0, 0.0, 0}}, {}, {{0, 1}, {1, 2}, {0, 2}, {2, 3}}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    ConicCase c;
    c.n = 5;
    c.integer = true;
    c.upper = 1.0;
    c.impls = k.impls;
    ZLMI_symmetry sym;
    c.detect(&sym);
    ASSERT_EQ(sym.orbit.size(), 5u);
    for (auto [a, b] : k.same) EXPECT_TRUE(together(sym, a, b)) << a << " " << b;
    for (auto [a, b] : k.apart) EXPECT_FALSE(together(sym, a, b)) << a << " " << b;
  }
}

// Three interchangeable blocks, each the cone t_b >= |(x_b, y_b)| over
// integers x_b, y_b in [0, 3] with x_b + y_b >= 2, linked by sum x_b >= 4,
// at the cost sum t_b + 0.1 sum y_b: the search with symmetry handling
// finds the optimum of the enumeration (judged by the checker), and the
// symmetries it found show in the symmetry factor. A fourth, cheaper block
// of the same rows but a rotated cone takes no part in them.
TEST(MioSymmetry, SymmetricConicBlocksKeepTheOptimum)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const bool rotated : {false, true}) {
    SCOPED_TRACE(rotated);
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ZLM_putintparam(task, ZLM_IPAR_LOG, 0);
    const int nb = rotated ? 4 : 3;
    mioload::Model m;
    for (int b = 0; b < nb; ++b) {
      m.addvar(0.0, 0.0, 3.0, true);   // x_b = 3b
      m.addvar(0.1, 0.0, 3.0, true);   // y_b = 3b + 1
      m.addvar(1.0, 0.0, inf, false);  // t_b = 3b + 2
    }
    for (int b = 0; b < nb; ++b) {
      std::vector<double> a(static_cast<size_t>(3 * nb), 0.0);
      a[static_cast<size_t>(3 * b)] = a[static_cast<size_t>(3 * b + 1)] = 1.0;
      m.addrow(a, 2.0, inf);
    }
    std::vector<double> link(static_cast<size_t>(3 * nb), 0.0);
    for (int b = 0; b < nb; ++b) link[static_cast<size_t>(3 * b)] = 1.0;
    m.addrow(link, 4.0, inf);
    mioload::load(task, m);
    for (int b = 0; b < nb; ++b) {
      const bool rq = rotated && b == nb - 1;
      // 2 t 0.5 >= x^2 + y^2 in the rotated block: t >= x^2 + y^2, with
      // the constant member fixed in a variable of its own.
      std::vector<int32_t> mem{3 * b + 2, 3 * b, 3 * b + 1};
      if (rq) {
        int32_t half = 0;
        ASSERT_EQ(ZLM_getnumvar(task, &half), 0);
        ASSERT_EQ(ZLM_appendvars(task, 1), 0);
        ASSERT_EQ(ZLM_putvarbound(task, half, ZLM_BK_FX, 0.5, 0.5), 0);
        mem.insert(mem.begin() + 1, half);
      }
      ASSERT_EQ(ZLM_appendcone(task, rq ? ZLM_CT_RQUAD : ZLM_CT_QUAD, 0.0,
                               static_cast<int32_t>(mem.size()), mem.data()),
                0);
    }
    // The optimum by enumeration over the blocks' (x, y).
    std::vector<std::pair<int, double>> choices[2];  // per kind of block: (x, cost)
    for (int k = 0; k < 2; ++k)
      for (int x = 0; x <= 3; ++x)
        for (int y = 0; y <= 3; ++y)
          if (x + y >= 2)
            choices[k].push_back(
                {x, (k == 0 ? std::sqrt(x * x + y * y) : double(x * x + y * y)) + 0.1 * y});
    double best = inf;
    std::function<void(int, int, double)> walk = [&](int b, int xs, double cost) {
      if (b == nb) {
        if (xs >= 4) best = std::min(best, cost);
        return;
      }
      const auto &list = choices[rotated && b == nb - 1 ? 1 : 0];
      for (const auto &[x, c] : list) walk(b + 1, xs + x, cost + c);
    };
    walk(0, 0, 0.0);
    conicjudge::solveandjudge(task, best);
    double factor = 0.0;
    ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_MIO_SYMMETRY_FACTOR, &factor), 0);
    EXPECT_GT(factor, 0.0) << "the blocks' cones are interchangeable";
    ZLM_deletetask(&task);
  }
  ZLM_deleteenv(&env);
}

namespace {

// The presolve's symmetry step on the model at the level: the optimizer
// after zlmi_solve, its incumbent judged on the original problem against
// the optimum without symmetry handling.
std::unique_ptr<ZLMI_zlmi> solvewithsymmetry(ZLMenv_t env, const Model &d, int32_t level,
                                             ZLMtask_t *task)
{
  *task = buildtask(env, d, level, {});
  ZLMI_prob prob;
  EXPECT_EQ(miomain_buildfromtask(*task, &prob), 0);
  const ZLMI_settings s = ZLMI_settings_fromtask(*task, 1, prob.sign);
  auto o = std::make_unique<ZLMI_zlmi>(*task, s, std::move(prob));
  zlmi_solve(o.get());
  return o;
}

}  // namespace

// The symmetry step repeats while its static fixings move bounds: the
// fixings propagate, the generators left are checked on the result, and
// the next pass takes their fixings and orbits; without static fixings the
// step ends after its first pass. The optimum is the one without symmetry
// handling.
TEST(MioSymmetry, SymmetryStepRepeatsAfterStaticFixings)
{
  struct repeatcase {
    const char *what;
    Model d;
    int32_t passes;
    bool fixes;
  };
  std::vector<repeatcase> cases;
  {
    // One of four binaries x_k chosen, each bounding its continuous z_k
    // (z_k <= 10 x_k), max sum z_k with sum z_k <= 7: a static orbitope.
    Model d;
    std::vector<int32_t> x, z;
    for (int k = 0; k < 4; ++k) x.push_back(d.addvar(0, 0, 1, true));
    for (int k = 0; k < 4; ++k) z.push_back(d.addvar(-1, 0, 10, false));
    std::vector<double> a(d.c.size(), 0.0);
    for (int32_t j : x) a[static_cast<size_t>(j)] = 1;
    d.addrow(a, 1, 1);
    for (int k = 0; k < 4; ++k) {
      std::vector<double> b(d.c.size(), 0.0);
      b[static_cast<size_t>(z[static_cast<size_t>(k)])] = 1;
      b[static_cast<size_t>(x[static_cast<size_t>(k)])] = -10;
      d.addrow(b, -inf, 0);
    }
    std::vector<double> t(d.c.size(), 0.0);
    for (int32_t j : z) t[static_cast<size_t>(j)] = 1;
    d.addrow(t, -inf, 7);
    cases.push_back({"static orbitope", d, 2, true});
  }
  {
    std::vector<int32_t> y;
    cases.push_back({"bin packing", binpacking({3, 4, 5, 6}, 4, 9, &y), 1, false});
  }
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const repeatcase &c : cases) {
    SCOPED_TRACE(c.what);
    double on = 0.0, off = 0.0;
    solve(env, c.d, 2, &on, true);
    solve(env, c.d, 0, &off, false);
    EXPECT_NEAR(on, off, 1e-7);
    ZLMtask_t task = nullptr;
    std::unique_ptr<ZLMI_zlmi> o = solvewithsymmetry(env, c.d, 2, &task);
    EXPECT_EQ(o->stats.symmetrypasses, c.passes);
    EXPECT_EQ(o->stats.symmetryfixed > 0, c.fixes);
    ASSERT_TRUE(o->hasinc);
    std::vector<double> x = o->incx;
    ZLMI_presolve_expand(o->presolved.stack, x.data());
    const ZLMI_prob &orig = o->presolved.active ? o->presolved.original : o->prob;
    EXPECT_NEAR(ZLMI_prob_linobj(orig, x.data()), off, 1e-7);
    EXPECT_LE(ZLMI_prob_maxviol(orig, x.data()), 1e-7);
    o.reset();
    ZLM_deletetask(&task);
  }
  ZLM_deleteenv(&env);
}
