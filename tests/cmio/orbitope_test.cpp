// Orbitopes on hand-built symmetry components: detection from column-swap
// generators (and its refusal of generator sets that do not chain columns),
// the classification by set-packing rows into kinds, registration, bound
// snapshots and static fixings, and the node propagation judged against
// brute force: every 0/1 (or small integer) matrix inside the bounds that
// is a representative (columns in non-increasing lexicographic order over
// the rows the kind orders by, rows packing or partitioning as classified)
// must survive the propagation, and a node is declared infeasible only
// when no representative exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/orbitope.h"
#include "cmio/include/symcomponent.h"
#include "cmio/include/symmetry.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// A generator of a component over n elements as its image array.
using perm = std::vector<int32_t>;

perm identity(int32_t n)
{
  perm p(static_cast<size_t>(n));
  std::iota(p.begin(), p.end(), 0);
  return p;
}

// The swap of columns j and j+1 of an r-row matrix whose entry (i, j) is
// element at[i][j].
perm columnswap(const std::vector<std::vector<int32_t>> &at, int32_t n, int32_t j)
{
  perm p = identity(n);
  for (const auto &row : at) {
    const int32_t a = row[static_cast<size_t>(j)], b = row[static_cast<size_t>(j) + 1];
    p[static_cast<size_t>(a)] = b;
    p[static_cast<size_t>(b)] = a;
  }
  return p;
}

perm fromcycles(int32_t n, const std::vector<std::pair<int32_t, int32_t>> &cycles)
{
  perm p = identity(n);
  for (const auto &[a, b] : cycles) {
    p[static_cast<size_t>(a)] = b;
    p[static_cast<size_t>(b)] = a;
  }
  return p;
}

std::vector<ZLMI_orbitope> detect(const std::vector<perm> &gens, int32_t r, int32_t n)
{
  std::vector<const int32_t *> ptrs;
  for (const auto &g : gens) ptrs.push_back(g.data());
  std::vector<ZLMI_orbitope> list;
  EXPECT_EQ(ZLMI_orbitope_detect(ptrs, r, n, &list), ZLMI_RES_OK);
  return list;
}

int32_t entry(const ZLMI_orbitope &o, int32_t i, int32_t j)
{
  return o.matrix[static_cast<size_t>(i) + static_cast<size_t>(o.rows) * static_cast<size_t>(j)];
}

// An r x n layout of the elements 0..r*n-1, scrambled by the seed.
std::vector<std::vector<int32_t>> layout(int32_t r, int32_t n, std::mt19937 *rng)
{
  perm elems = identity(r * n);
  std::shuffle(elems.begin(), elems.end(), *rng);
  std::vector<std::vector<int32_t>> at(static_cast<size_t>(r));
  for (int32_t i = 0; i < r; ++i)
    for (int32_t j = 0; j < n; ++j)
      at[static_cast<size_t>(i)].push_back(elems[static_cast<size_t>(i * n + j)]);
  return at;
}

TEST(Orbitope, DetectsTheAssignmentMatrixFromAdjacentColumnSwapsInAnyOrder)
{
  std::mt19937 rng(7);
  for (const auto &[r, n] :
       std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {1, 5}, {3, 4}, {4, 6}, {2, 2}}) {
    for (int trial = 0; trial < 20; ++trial) {
      const auto at = layout(r, n, &rng);
      std::vector<perm> gens;
      for (int32_t j = 0; j + 1 < n; ++j) gens.push_back(columnswap(at, r * n, j));
      std::shuffle(gens.begin(), gens.end(), rng);
      const auto list = detect(gens, r, r * n);
      ASSERT_EQ(list.size(), 1u) << r << "x" << n << " trial " << trial;
      const ZLMI_orbitope &o = list[0];
      EXPECT_EQ(o.rows, r);
      EXPECT_EQ(o.cols, n);
      EXPECT_EQ(o.kind, ZLMI_ORBITOPE_NONE);
      EXPECT_FALSE(o.registered);
      // Where each element sits in the layout.
      std::vector<std::pair<int32_t, int32_t>> where(static_cast<size_t>(r * n));
      for (int32_t i = 0; i < r; ++i)
        for (int32_t j = 0; j < n; ++j)
          where[static_cast<size_t>(at[static_cast<size_t>(i)][static_cast<size_t>(j)])] = {i, j};
      // Rows are layout rows; columns are layout columns, in order or
      // reversed (for two columns each row may pick its own direction,
      // since the single swap acts on every row alone).
      for (int32_t i = 0; i < r; ++i)
        for (int32_t j = 0; j < n; ++j)
          EXPECT_EQ(where[static_cast<size_t>(entry(o, i, j))].first,
                    where[static_cast<size_t>(entry(o, i, 0))].first);
      if (n == 2) continue;
      const bool forward = where[static_cast<size_t>(entry(o, 0, 0))].second == 0;
      EXPECT_TRUE(forward || where[static_cast<size_t>(entry(o, 0, 0))].second == n - 1);
      for (int32_t i = 0; i < r; ++i)
        for (int32_t j = 0; j < n; ++j)
          EXPECT_EQ(where[static_cast<size_t>(entry(o, i, j))].second, forward ? j : n - 1 - j);
    }
  }
}

TEST(Orbitope, ChainOfTwoGeneratorsGivesTheRowsInChainOrder)
{
  const auto list =
      detect({fromcycles(6, {{0, 1}, {2, 3}}), fromcycles(6, {{1, 4}, {3, 5}})}, 2, 6);
  ASSERT_EQ(list.size(), 1u);
  const ZLMI_orbitope &o = list[0];
  ASSERT_EQ(o.rows, 2);
  ASSERT_EQ(o.cols, 3);
  EXPECT_EQ((std::vector<int32_t>{entry(o, 0, 0), entry(o, 0, 1), entry(o, 0, 2)}),
            (std::vector<int32_t>{4, 1, 0}));
  EXPECT_EQ((std::vector<int32_t>{entry(o, 1, 0), entry(o, 1, 1), entry(o, 1, 2)}),
            (std::vector<int32_t>{5, 3, 2}));
  // The second generator may continue a row at either element of the
  // first one's pair: rows 0-1-4 and 3-2-5.
  const auto other =
      detect({fromcycles(6, {{0, 1}, {2, 3}}), fromcycles(6, {{1, 4}, {2, 5}})}, 2, 6);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(
      (std::vector<int32_t>{entry(other[0], 0, 0), entry(other[0], 0, 1), entry(other[0], 0, 2)}),
      (std::vector<int32_t>{4, 1, 0}));
  EXPECT_EQ(
      (std::vector<int32_t>{entry(other[0], 1, 0), entry(other[0], 1, 1), entry(other[0], 1, 2)}),
      (std::vector<int32_t>{5, 2, 3}));
}

TEST(Orbitope, TwoChainsOfOneComponentGiveTwoOrbitopes)
{
  // Columns {0,1,2} chained and {3,4} chained, one row each.
  const auto list =
      detect({fromcycles(5, {{0, 1}}), fromcycles(5, {{3, 4}}), fromcycles(5, {{1, 2}})}, 1, 5);
  ASSERT_EQ(list.size(), 2u);
  std::vector<int32_t> cols{list[0].cols, list[1].cols};
  std::sort(cols.begin(), cols.end());
  EXPECT_EQ(cols, (std::vector<int32_t>{2, 3}));
  EXPECT_NE(list[0].id, list[1].id);
}

TEST(Orbitope, GeneratorsThatDoNotChainColumnsGiveNothing)
{
  struct refused {
    const char *what;
    int32_t r, n;
    std::vector<perm> gens;
  };
  const std::vector<refused> cases{
      {"equal generators",
       2,
       4,
       {fromcycles(4, {{0, 1}, {2, 3}}), fromcycles(4, {{0, 1}, {2, 3}})}},
      {"two pairs of one row",
       2,
       6,
       {fromcycles(6, {{0, 1}, {2, 3}}), fromcycles(6, {{0, 4}, {1, 5}})}},
      {"pair inside one chain",
       2,
       4,
       {fromcycles(4, {{0, 1}, {2, 3}}), fromcycles(4, {{0, 2}, {1, 3}})}},
      {"branching chain",
       1,
       4,
       {fromcycles(4, {{0, 1}}), fromcycles(4, {{0, 2}}), fromcycles(4, {{0, 3}})}},
      {"closed cycle of swaps",
       1,
       3,
       {fromcycles(3, {{0, 1}}), fromcycles(3, {{1, 2}}), fromcycles(3, {{0, 2}})}},
      {"pairs of a chain and of fresh elements in one generator",
       2,
       7,
       {fromcycles(7, {{0, 1}, {2, 3}}), fromcycles(7, {{1, 4}, {5, 6}})}},
  };
  for (const auto &c : cases) EXPECT_TRUE(detect(c.gens, c.r, c.n).empty()) << c.what;
}

// A problem over nvar variables with the given types and bounds, and rows
// given densely.
struct Model {
  std::vector<double> lb, ub;
  std::vector<char> isint;
  std::vector<std::vector<int32_t>> rowvars;
  std::vector<double> rlo, rup;

  int32_t addvars(int32_t count, bool integer, double l, double u)
  {
    const auto first = static_cast<int32_t>(lb.size());
    for (int32_t k = 0; k < count; ++k) {
      lb.push_back(l);
      ub.push_back(u);
      isint.push_back(integer);
    }
    return first;
  }
  void addrow(std::vector<int32_t> vars, double lo, double up)
  {
    rowvars.push_back(std::move(vars));
    rlo.push_back(lo);
    rup.push_back(up);
  }
  ZLMI_prob prob() const
  {
    ZLMI_prob p;
    p.numvar = static_cast<int32_t>(lb.size());
    p.numcon = static_cast<int32_t>(rowvars.size());
    p.c.assign(lb.size(), 0.0);
    p.lb = lb;
    p.ub = ub;
    p.isint = isint;
    p.rlo = rlo;
    p.rup = rup;
    p.rowlinear.assign(rowvars.size(), 1);
    p.rowbeg.push_back(0);
    for (const auto &r : rowvars) {
      for (const int32_t j : r) {
        p.rowind.push_back(j);
        p.rowval.push_back(1.0);
      }
      p.rowbeg.push_back(static_cast<int64_t>(p.rowind.size()));
    }
    ZLMI_prob_buildcolumns(&p);
    return p;
  }
};

// A component over the variables [first, first + rows*cols) with the
// adjacent column swaps of the matrix whose entry (i, j) is variable
// first + i + rows*j, listed as component-local generators.
ZLMI_symcomponent matrixcomponent(int32_t first, int32_t rows, int32_t cols, int32_t number)
{
  ZLMI_symcomponent comp;
  comp.number = number;
  comp.numvar = rows * cols;
  for (int32_t k = 0; k < rows * cols; ++k) comp.variables.push_back(first + k);
  std::vector<std::vector<int32_t>> at(static_cast<size_t>(rows));
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < cols; ++j) at[static_cast<size_t>(i)].push_back(i + rows * j);
  for (int32_t j = 0; j + 1 < cols; ++j) {
    ZLMI_symgenerator g;
    g.varperm = columnswap(at, rows * cols, j);
    g.varinv = g.varperm;
    comp.generators.push_back(std::move(g));
  }
  return comp;
}

ZLMI_symmetry symmetryof(int32_t numvar, int32_t level)
{
  ZLMI_symmetry sym;
  sym.localindex.assign(static_cast<size_t>(numvar), -1);
  sym.componentof.assign(static_cast<size_t>(numvar), -1);
  sym.orbitopelevel = level;
  return sym;
}

void addcomponent(ZLMI_symmetry *sym, ZLMI_symcomponent comp)
{
  for (size_t k = 0; k < comp.variables.size(); ++k) {
    sym->localindex[static_cast<size_t>(comp.variables[k])] = static_cast<int32_t>(k);
    sym->componentof[static_cast<size_t>(comp.variables[k])] = comp.number;
  }
  sym->components.push_back(std::move(comp));
}

// Variables of row i of the rows x cols matrix starting at first.
std::vector<int32_t> matrixrow(int32_t first, int32_t rows, int32_t cols, int32_t i)
{
  std::vector<int32_t> v;
  for (int32_t j = 0; j < cols; ++j) v.push_back(first + i + rows * j);
  return v;
}

TEST(Orbitope, RowsAreClassifiedByTheirPackingAndPartitioningRows)
{
  struct rowcase {
    const char *what;
    double lo;
    bool extra;  // a binary variable outside the orbitope in the row
    std::vector<int32_t> pack, part;
  };
  const std::vector<rowcase> cases{
      {"equality over exactly the row", 1.0, false, {0}, {0}},
      {"packing over exactly the row", -inf, false, {0}, {}},
      {"equality with a variable outside", 1.0, true, {0}, {}},
  };
  for (const auto &c : cases) {
    Model d;
    d.addvars(9, true, 0.0, 1.0);
    const int32_t outside = d.addvars(1, true, 0.0, 1.0);
    auto vars = matrixrow(0, 3, 3, 0);
    if (c.extra) vars.push_back(outside);
    d.addrow(vars, c.lo, 1.0);
    const ZLMI_prob p = d.prob();
    ZLMI_symmetry sym = symmetryof(p.numvar, 1);
    addcomponent(&sym, matrixcomponent(0, 3, 3, 0));
    ZLMI_settings s;
    ASSERT_EQ(ZLMI_symmetry_findorbitopes(&sym, s, p, false), ZLMI_RES_OK) << c.what;
    ASSERT_EQ(sym.components[0].orbitopes.size(), 1u) << c.what;
    const ZLMI_orbitope &o = sym.components[0].orbitopes[0];
    EXPECT_EQ(o.packrows, c.pack) << c.what;
    EXPECT_EQ(o.partrows, c.part) << c.what;
  }
}

TEST(Orbitope, KindFollowsRowsTypesAndLevel)
{
  struct kindcase {
    const char *what;
    int32_t rows, cols;
    int32_t level;
    int32_t ncont, ngen;  // leading rows continuous, then general integer rows, the rest binary
    std::vector<int32_t> packing, partitioning;  // orbitope rows with such a row
    int32_t kind;
  };
  const std::vector<kindcase> cases{
      {"partitioning rows", 3, 3, 1, 0, 0, {}, {0, 2}, ZLMI_ORBITOPE_PARTITIONING},
      {"single binary row, partitioning",
       1,
       4,
       1,
       0,
       0,
       {},
       {0},
       ZLMI_ORBITOPE_STATIC_PARTITIONING},
      {"single binary row, packing", 3, 4, 1, 2, 0, {2}, {}, ZLMI_ORBITOPE_STATIC_PACKING},
      {"mostly continuous", 3, 3, 1, 2, 0, {}, {}, ZLMI_ORBITOPE_LEXICOGRAPHIC},
      {"general integers at level 1", 2, 3, 1, 0, 2, {}, {}, ZLMI_ORBITOPE_NONE},
      {"general integers at level 2", 2, 3, 2, 0, 2, {}, {}, ZLMI_ORBITOPE_LEXICOGRAPHIC},
      {"binary without packing rows", 3, 3, 1, 0, 0, {}, {}, ZLMI_ORBITOPE_NONE},
      {"half the rows packing at level 1", 10, 6, 1, 0, 0, {0, 1, 2, 3, 4}, {}, ZLMI_ORBITOPE_NONE},
      {"half the rows packing at level 2",
       10,
       6,
       2,
       0,
       0,
       {0, 1, 2, 3, 4},
       {},
       ZLMI_ORBITOPE_PACKING},
      {"six of ten rows packing", 10, 6, 1, 0, 0, {0, 1, 2, 3, 4, 5}, {}, ZLMI_ORBITOPE_PACKING},
      {"more packing rows than columns",
       10,
       6,
       1,
       0,
       0,
       {0, 1, 2, 3, 4, 5, 6},
       {},
       ZLMI_ORBITOPE_NONE},
  };
  for (const auto &c : cases) {
    Model d;
    for (int32_t j = 0; j < c.cols; ++j)
      for (int32_t i = 0; i < c.rows; ++i) {
        if (i < c.ncont)
          d.addvars(1, false, 0.0, 5.0);
        else if (i < c.ncont + c.ngen)
          d.addvars(1, true, 0.0, 5.0);
        else
          d.addvars(1, true, 0.0, 1.0);
      }
    for (const int32_t i : c.packing) d.addrow(matrixrow(0, c.rows, c.cols, i), -inf, 1.0);
    for (const int32_t i : c.partitioning) d.addrow(matrixrow(0, c.rows, c.cols, i), 1.0, 1.0);
    const ZLMI_prob p = d.prob();
    ZLMI_symmetry sym = symmetryof(p.numvar, c.level);
    addcomponent(&sym, matrixcomponent(0, c.rows, c.cols, 0));
    ZLMI_settings s;
    ASSERT_EQ(ZLMI_symmetry_findorbitopes(&sym, s, p, false), ZLMI_RES_OK) << c.what;
    auto &comp = sym.components[0];
    ASSERT_EQ(comp.orbitopes.size(), 1u) << c.what;
    const ZLMI_orbitope &o = comp.orbitopes[0];
    EXPECT_EQ(o.kind, c.kind) << c.what;
    EXPECT_EQ(comp.hasorbitopes != 0, ZLMI_orbitope_ispropagated(o)) << c.what;
    EXPECT_EQ(o.savedlb.size(), ZLMI_orbitope_ispropagated(o) ? o.matrix.size() : 0u) << c.what;
    // With the drop switch an orbitope of kind none is not kept.
    ZLMI_symmetry again = symmetryof(p.numvar, c.level);
    addcomponent(&again, matrixcomponent(0, c.rows, c.cols, 0));
    ASSERT_EQ(ZLMI_symmetry_findorbitopes(&again, s, p, true), ZLMI_RES_OK);
    EXPECT_EQ(again.components[0].orbitopes.size(), c.kind == ZLMI_ORBITOPE_NONE ? 0u : 1u)
        << c.what;
  }
}

TEST(Orbitope, DriverSkipsComponentsWhoseGeneratorsAreNoCommonInvolutions)
{
  Model d;
  d.addvars(6, false, 0.0, 1.0);
  const ZLMI_prob p = d.prob();
  ZLMI_settings s;
  // A three-cycle, and two involutions with different numbers of pairs.
  ZLMI_symmetry sym = symmetryof(p.numvar, 2);
  ZLMI_symcomponent cyc;
  cyc.number = 0;
  cyc.variables = {0, 1, 2};
  cyc.generators.push_back({{1, 2, 0}, {}, {2, 0, 1}});
  addcomponent(&sym, std::move(cyc));
  ZLMI_symcomponent mixed;
  mixed.number = 1;
  mixed.variables = {3, 4, 5};
  mixed.generators.push_back({{1, 0, 2}, {}, {1, 0, 2}});
  mixed.generators.push_back({{0, 1, 2}, {}, {0, 1, 2}});  // fixes everything
  addcomponent(&sym, std::move(mixed));
  ASSERT_EQ(ZLMI_symmetry_findorbitopes(&sym, s, p, true), ZLMI_RES_OK);
  EXPECT_TRUE(sym.components[0].orbitopes.empty());
  EXPECT_TRUE(sym.components[1].orbitopes.empty());
  // Orbitope level 0: no detection at all, even on a good component.
  ZLMI_symmetry off = symmetryof(p.numvar, 0);
  addcomponent(&off, matrixcomponent(0, 2, 3, 0));
  ASSERT_EQ(ZLMI_symmetry_findorbitopes(&off, s, p, false), ZLMI_RES_OK);
  EXPECT_TRUE(off.components[0].orbitopes.empty());
}

// An orbitope of rows x cols whose entry (i, j) is local index i + rows*j
// of component k, registered there.
ZLMI_orbitope plainorbitope(ZLMI_symmetry *sym, size_t k, int32_t rows, int32_t cols)
{
  ZLMI_orbitope o;
  ZLMI_orbitope_init(&o, rows, cols);
  std::iota(o.matrix.begin(), o.matrix.end(), 0);
  EXPECT_EQ(ZLMI_orbitope_register(&o, sym, &sym->components[k]), ZLMI_RES_OK);
  return o;
}

TEST(Orbitope, RegistrationStampsMembershipAndUnregistrationClearsIt)
{
  ZLMI_symmetry sym = symmetryof(20, 1);
  addcomponent(&sym, matrixcomponent(8, 2, 3, 0));
  ZLMI_orbitope o = plainorbitope(&sym, 0, 2, 3);
  ASSERT_EQ(sym.orbitopeof.size(), 20u);
  for (int32_t v = 0; v < 20; ++v) {
    const bool in = v >= 8 && v < 14;
    EXPECT_EQ(sym.orbitopeof[static_cast<size_t>(v)], in ? o.id : -1);
    EXPECT_EQ(sym.orbitoperow[static_cast<size_t>(v)], in ? (v - 8) % 2 : -1);
  }
  ZLMI_orbitope_unregister(&o);
  EXPECT_FALSE(o.registered);
  EXPECT_TRUE(
      std::all_of(sym.orbitopeof.begin(), sym.orbitopeof.end(), [](int32_t x) { return x == -1; }));
}

// A bound hook that counts and can fail at a given call.
struct hook {
  int32_t calls = 0, failat = -1;
  std::vector<std::pair<int32_t, double>> seen;
  static int32_t call(void *data, int32_t var, bool islower, double value)
  {
    auto *h = static_cast<hook *>(data);
    h->seen.emplace_back(islower ? var : -1 - var, value);
    return h->calls++ == h->failat ? ZLMI_RES_ERR_SPACE : ZLMI_RES_OK;
  }
};

TEST(Orbitope, RestoredBoundsAreTheSnapshotAndTheFirstHookErrorStops)
{
  ZLMI_symmetry sym = symmetryof(6, 1);
  addcomponent(&sym, matrixcomponent(0, 2, 3, 0));
  ZLMI_orbitope o = plainorbitope(&sym, 0, 2, 3);
  std::vector<double> lb{0, 1, 2, 3, 4, 5}, ub{10, 11, 12, 13, 14, 15};
  ZLMI_orbitope_savebounds(&o, lb.data(), ub.data());
  std::vector<double> nlb(6, -1.0), nub(6, 99.0);
  const std::vector<char> isint(6, 1);
  hook h;
  ZLMI_orbitopebounds b{nlb.data(), nub.data(), isint.data(), &hook::call, &h};
  ASSERT_EQ(ZLMI_orbitope_restorebounds(o, b), ZLMI_RES_OK);
  EXPECT_EQ(nlb, lb);
  EXPECT_EQ(nub, ub);
  // Row by row, lower before upper: row 0 holds variables 0, 2, 4.
  ASSERT_EQ(h.seen.size(), 12u);
  EXPECT_EQ(h.seen[0], (std::pair<int32_t, double>{0, 0.0}));
  EXPECT_EQ(h.seen[1], (std::pair<int32_t, double>{-1, 10.0}));
  EXPECT_EQ(h.seen[2], (std::pair<int32_t, double>{2, 2.0}));
  hook fail;
  fail.failat = 3;
  ZLMI_orbitopebounds bf{nlb.data(), nub.data(), isint.data(), &hook::call, &fail};
  EXPECT_EQ(ZLMI_orbitope_restorebounds(o, bf), ZLMI_RES_ERR_SPACE);
  EXPECT_EQ(fail.calls, 4);
}

TEST(Orbitope, StaticFixingsPutTheOnesOnTheStaircaseAndDropTheirComponent)
{
  // Component 0: a 3 x 4 orbitope whose binary row 2 is a packing row and
  // rows 0, 1 continuous (kind 2), plus a second, propagated orbitope.
  // Component 1: a 1 x 3 partitioning orbitope (kind 1). Component 2: a
  // lexicographic orbitope that stays.
  ZLMI_symmetry sym = symmetryof(40, 1);
  addcomponent(&sym, matrixcomponent(0, 3, 4, 0));
  addcomponent(&sym, matrixcomponent(20, 1, 3, 1));
  addcomponent(&sym, matrixcomponent(30, 2, 2, 2));
  ZLMI_orbitope a = plainorbitope(&sym, 0, 3, 4);
  a.kind = ZLMI_ORBITOPE_STATIC_PACKING;
  a.packrows = {2};
  ZLMI_orbitope extra;
  ZLMI_orbitope_init(&extra, 1, 2);
  extra.kind = ZLMI_ORBITOPE_PARTITIONING;
  ZLMI_orbitope b = plainorbitope(&sym, 1, 1, 3);
  b.kind = ZLMI_ORBITOPE_STATIC_PARTITIONING;
  b.packrows = {0};
  b.partrows = {0};
  ZLMI_orbitope c = plainorbitope(&sym, 2, 2, 2);
  c.kind = ZLMI_ORBITOPE_LEXICOGRAPHIC;
  sym.components[0].orbitopes.push_back(std::move(a));
  sym.components[0].orbitopes.push_back(std::move(extra));
  sym.components[1].orbitopes.push_back(std::move(b));
  sym.components[2].orbitopes.push_back(std::move(c));
  std::vector<int32_t> one, zero;
  ASSERT_EQ(ZLMI_symmetry_getstaticfixings(&sym, &one, &zero), ZLMI_RES_OK);
  // Components from the last: the partitioning row's 1 in column 0, then
  // the packing row's columns 1..3.
  EXPECT_EQ(one, (std::vector<int32_t>{20}));
  EXPECT_EQ(zero, (std::vector<int32_t>{21, 22, 5, 8, 11}));
  ASSERT_EQ(sym.components.size(), 1u);
  auto &kept = sym.components[0];
  EXPECT_EQ(kept.number, 2);
  ASSERT_EQ(kept.orbitopes.size(), 1u);
  EXPECT_EQ(kept.orbitopes[0].component, &kept);
  EXPECT_EQ(sym.orbitopeof[30], kept.orbitopes[0].id);
  EXPECT_EQ(sym.orbitopeof[0], -1);
  EXPECT_EQ(sym.componentof[0], -1);
  EXPECT_EQ(sym.componentof[30], 2);
}

// ---------------------------------------------------------------------------
// Propagation against brute force.

// One orbitope of rows x cols over variables first.. (matrix scrambled),
// registered in its own record, with bounds arrays over all variables.
struct propfixture {
  int32_t rows, cols, first = 5;
  ZLMI_symmetry sym;
  ZLMI_orbitope o;
  std::vector<double> lb, ub;
  std::vector<char> isint;

  propfixture(int32_t r, int32_t c, int32_t kind, std::mt19937 *rng, bool integer = true)
      : rows(r), cols(c)
  {
    const int32_t nvar = first + r * c + 3;
    sym = symmetryof(nvar, 1);
    ZLMI_symcomponent comp;
    comp.number = 0;
    for (int32_t k = 0; k < r * c; ++k) comp.variables.push_back(first + k);
    addcomponent(&sym, std::move(comp));
    ZLMI_orbitope_init(&o, r, c);
    std::iota(o.matrix.begin(), o.matrix.end(), 0);
    std::shuffle(o.matrix.begin(), o.matrix.end(), *rng);
    o.kind = kind;
    EXPECT_EQ(ZLMI_orbitope_register(&o, &sym, &sym.components[0]), ZLMI_RES_OK);
    lb.assign(static_cast<size_t>(nvar), 0.0);
    ub.assign(static_cast<size_t>(nvar), 1.0);
    isint.assign(static_cast<size_t>(nvar), integer);
  }
  int32_t var(int32_t i, int32_t j) const { return first + entry(o, i, j); }
  ZLMI_orbitopebounds bounds(hook *h)
  {
    return {lb.data(), ub.data(), isint.data(), h ? &hook::call : nullptr, h};
  }
};

// Whether the columns of x (x(i, j) by a function) are non-increasing
// lexicographically over the rows R in order.
template <class X>
bool sortedover(const std::vector<int32_t> &R, int32_t cols, X x)
{
  for (int32_t j = 0; j + 1 < cols; ++j)
    for (const int32_t i : R) {
      if (x(i, j) > x(i, j + 1)) break;
      if (x(i, j) < x(i, j + 1)) return false;
    }
  return true;
}

struct bruteforce {
  bool any = false;
  std::vector<double> lo, hi;  // hull of the representatives per variable
};

// Every integer matrix inside the bounds whose row sums over sumrows are at
// most 1 (exactly 1 when exact) and whose columns are sorted over order.
bruteforce representatives(const propfixture &f, const std::vector<int32_t> &order,
                           const std::vector<int32_t> &sumrows, bool exact)
{
  const int32_t n = f.rows * f.cols;
  std::vector<int32_t> vals(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k)
    vals[static_cast<size_t>(k)] = static_cast<int32_t>(f.lb[static_cast<size_t>(f.first + k)]);
  bruteforce out;
  out.lo.assign(f.lb.size(), inf);
  out.hi.assign(f.lb.size(), -inf);
  auto x = [&](int32_t i, int32_t j) { return vals[static_cast<size_t>(f.var(i, j) - f.first)]; };
  for (;;) {
    bool ok = true;
    for (const int32_t i : sumrows) {
      int32_t sum = 0;
      for (int32_t j = 0; j < f.cols; ++j) sum += x(i, j);
      ok = ok && (exact ? sum == 1 : sum <= 1);
    }
    if (ok && sortedover(order, f.cols, x)) {
      out.any = true;
      for (int32_t k = 0; k < n; ++k) {
        const auto v = static_cast<size_t>(f.first + k);
        out.lo[v] = std::min(out.lo[v], static_cast<double>(vals[static_cast<size_t>(k)]));
        out.hi[v] = std::max(out.hi[v], static_cast<double>(vals[static_cast<size_t>(k)]));
      }
    }
    int32_t k = 0;
    for (; k < n; ++k) {
      auto &v = vals[static_cast<size_t>(k)];
      if (v < static_cast<int32_t>(f.ub[static_cast<size_t>(f.first + k)])) {
        ++v;
        break;
      }
      v = static_cast<int32_t>(f.lb[static_cast<size_t>(f.first + k)]);
    }
    if (k == n) break;
  }
  return out;
}

// Random integer bounds inside [0, top]: mostly the whole range, some fixed.
void randombounds(propfixture *f, int32_t top, double fixshare, std::mt19937 *rng)
{
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::uniform_int_distribution<int32_t> val(0, top);
  for (int32_t k = 0; k < f->rows * f->cols; ++k) {
    const auto v = static_cast<size_t>(f->first + k);
    f->lb[v] = 0.0;
    f->ub[v] = top;
    if (u(*rng) < fixshare) {
      int32_t a = val(*rng), b = val(*rng);
      if (a > b) std::swap(a, b);
      f->lb[v] = a;
      f->ub[v] = u(*rng) < 0.5 ? a : b;
    }
  }
}

// The propagation keeps every representative; it declares infeasibility
// only without one. Returns whether it was infeasible.
bool checksound(const propfixture &f, const bruteforce &bf, char infeasible, const char *what)
{
  if (infeasible) {
    EXPECT_FALSE(bf.any) << what << ": a representative was cut off by infeasibility";
    return true;
  }
  if (!bf.any) return false;
  for (int32_t k = 0; k < f.rows * f.cols; ++k) {
    const auto v = static_cast<size_t>(f.first + k);
    EXPECT_LE(f.lb[v], bf.lo[v]) << what << ": variable " << v << " lost a representative";
    EXPECT_GE(f.ub[v], bf.hi[v]) << what << ": variable " << v << " lost a representative";
  }
  return false;
}

TEST(OrbitopePropagation, LexicographicKeepsEveryRepresentativeAndFixesTheCommonPrefix)
{
  std::mt19937 rng(11);
  struct shape {
    int32_t rows, cols, top;
  };
  const ZLMI_settings s;
  int64_t infeasible = 0, tightened = 0;
  for (const auto &sh : std::vector<shape>{{3, 3, 1}, {3, 4, 1}, {2, 3, 2}, {2, 4, 1}, {4, 3, 1}}) {
    for (int trial = 0; trial < 400; ++trial) {
      propfixture f(sh.rows, sh.cols, ZLMI_ORBITOPE_LEXICOGRAPHIC, &rng);
      randombounds(&f, sh.top, 0.3, &rng);
      // A branching order over a random subset of the rows; the path lists
      // it from the current node up (last branched first), with repeated
      // rows and variables of no orbitope mixed in.
      std::vector<int32_t> order(static_cast<size_t>(sh.rows));
      std::iota(order.begin(), order.end(), 0);
      std::shuffle(order.begin(), order.end(), rng);
      order.resize(static_cast<size_t>(std::uniform_int_distribution<int32_t>(1, sh.rows)(rng)));
      // The parent node branched on the first rows of the order; its
      // fixings come first and must not cut off any representative of the
      // longer order either.
      const auto parentrows = std::uniform_int_distribution<size_t>(0, order.size() - 1)(rng);
      std::vector<int32_t> path, parentpath;
      for (size_t k = 0; k < order.size(); ++k) {
        path.push_back(
            f.var(order[k], std::uniform_int_distribution<int32_t>(0, sh.cols - 1)(rng)));
        if (rng() % 3 == 0) path.push_back(rng() % 2 ? 0 : f.var(order[0], 0));
        if (k + 1 == parentrows) parentpath = path;
      }
      std::reverse(path.begin(), path.end());
      std::reverse(parentpath.begin(), parentpath.end());
      const bruteforce bf = representatives(f, order, {}, false);
      char inf_ = 0;
      ASSERT_EQ(ZLMI_orbitope_propagate(f.o, s, f.bounds(nullptr), parentpath, &inf_), ZLMI_RES_OK);
      if (checksound(f, bf, inf_, "lexicographic, parent")) {
        ++infeasible;
        continue;
      }
      hook h;
      ASSERT_EQ(ZLMI_orbitope_propagate(f.o, s, f.bounds(&h), path, &inf_), ZLMI_RES_OK);
      if (checksound(f, bf, inf_, "lexicographic")) {
        ++infeasible;
        continue;
      }
      // Without a representative the lexicographic minimum does not exist.
      EXPECT_EQ(inf_ != 0, !bf.any);
      if (!bf.any) continue;
      // Complete on each column's common prefix: up to the first position
      // where the representatives differ, the bounds are their hull.
      for (int32_t j = 0; j < sh.cols; ++j)
        for (const int32_t i : order) {
          const auto v = static_cast<size_t>(f.var(i, j));
          EXPECT_EQ(f.lb[v], bf.lo[v]) << "column " << j << " row " << i;
          EXPECT_EQ(f.ub[v], bf.hi[v]) << "column " << j << " row " << i;
          if (bf.lo[v] < bf.hi[v]) break;
        }
      for (const auto &[var, value] : h.seen) {
        const auto v = static_cast<size_t>(var >= 0 ? var : -1 - var);
        EXPECT_EQ(var >= 0 ? f.lb[v] : f.ub[v], value);
      }
      if (!h.seen.empty()) ++tightened;
    }
  }
  EXPECT_GT(infeasible, 20);
  EXPECT_GT(tightened, 200);
}

TEST(OrbitopePropagation, StaircaseKindsKeepEveryRepresentative)
{
  std::mt19937 rng(5);
  const ZLMI_settings s;
  struct shape {
    int32_t rows, cols;
    bool partitioning;
  };
  int64_t infeasible = 0, fixedone = 0;
  for (const auto &sh : std::vector<shape>{{3, 3, true},
                                           {3, 4, true},
                                           {4, 3, true},
                                           {3, 3, false},
                                           {3, 4, false},
                                           {4, 3, false},
                                           {2, 5, false}}) {
    for (int trial = 0; trial < 600; ++trial) {
      propfixture f(sh.rows, sh.cols,
                    sh.partitioning ? ZLMI_ORBITOPE_PARTITIONING : ZLMI_ORBITOPE_PACKING, &rng);
      randombounds(&f, 1, 0.25, &rng);
      // Some rows are packing or partitioning rows; with partitioning
      // rows, the others may still be packing rows.
      std::vector<int32_t> part, pack;
      for (int32_t i = 0; i < sh.rows; ++i) {
        const bool in = rng() % 4 != 0;
        if (sh.partitioning && in) part.push_back(i);
        if (in || (sh.partitioning && rng() % 2)) pack.push_back(i);
      }
      if (sh.partitioning && part.empty()) part.push_back(0);
      if (pack.empty()) pack.push_back(0);
      if (sh.partitioning)
        for (const int32_t i : part)
          if (std::find(pack.begin(), pack.end(), i) == pack.end()) pack.push_back(i);
      std::sort(pack.begin(), pack.end());
      f.o.partrows = part;
      f.o.packrows = pack;
      const auto &R = sh.partitioning ? part : pack;
      const bruteforce bf = representatives(f, R, R, sh.partitioning);
      const auto before = f.lb;
      char inf_ = 0;
      ASSERT_EQ(ZLMI_orbitope_propagate(f.o, s, f.bounds(nullptr), {}, &inf_), ZLMI_RES_OK);
      if (checksound(f, bf, inf_, sh.partitioning ? "partitioning" : "packing")) {
        ++infeasible;
        continue;
      }
      if (!bf.any) continue;
      // The staircase itself is always fixed: row p of R holds no 1
      // right of column p.
      for (size_t p = 0; p < R.size(); ++p)
        for (auto j = static_cast<int32_t>(p) + 1; j < sh.cols; ++j)
          EXPECT_EQ(f.ub[static_cast<size_t>(f.var(R[p], j))], 0.0);
      if (sh.partitioning) EXPECT_EQ(f.lb[static_cast<size_t>(f.var(R[0], 0))], 1.0);
      for (size_t v = 0; v < f.lb.size(); ++v)
        if (f.lb[v] > before[v] && (!sh.partitioning || v != static_cast<size_t>(f.var(R[0], 0))))
          ++fixedone;
    }
  }
  EXPECT_GT(infeasible, 20);
  EXPECT_GT(fixedone, 20);
}

TEST(OrbitopePropagation, NamedCases)
{
  std::mt19937 rng(3);
  const ZLMI_settings s;
  {
    // Two binary columns over one branched row, column 1 fixed to 1:
    // column 0 must be 1 as well.
    propfixture f(1, 2, ZLMI_ORBITOPE_LEXICOGRAPHIC, &rng);
    f.lb[static_cast<size_t>(f.var(0, 1))] = 1.0;
    char inf_ = 0;
    ASSERT_EQ(ZLMI_orbitope_propagate(f.o, s, f.bounds(nullptr), {f.var(0, 1)}, &inf_),
              ZLMI_RES_OK);
    EXPECT_FALSE(inf_);
    EXPECT_EQ(f.lb[static_cast<size_t>(f.var(0, 0))], 1.0);
    // No branched row of the orbitope: nothing happens.
    propfixture g(1, 2, ZLMI_ORBITOPE_LEXICOGRAPHIC, &rng);
    g.lb[static_cast<size_t>(g.var(0, 1))] = 1.0;
    ASSERT_EQ(ZLMI_orbitope_propagate(g.o, s, g.bounds(nullptr), {0, 1, 2}, &inf_), ZLMI_RES_OK);
    EXPECT_EQ(g.lb[static_cast<size_t>(g.var(0, 0))], 0.0);
  }
  {
    // Partitioning 3 x 3: row 0 becomes (1, 0, 0); a 1 at row 1, column 2
    // lies above the staircase.
    propfixture f(3, 3, ZLMI_ORBITOPE_PARTITIONING, &rng);
    f.o.partrows = f.o.packrows = {0, 1, 2};
    char inf_ = 0;
    ASSERT_EQ(ZLMI_orbitope_propagate(f.o, s, f.bounds(nullptr), {}, &inf_), ZLMI_RES_OK);
    EXPECT_FALSE(inf_);
    EXPECT_EQ(f.lb[static_cast<size_t>(f.var(0, 0))], 1.0);
    EXPECT_EQ(f.ub[static_cast<size_t>(f.var(0, 1))], 0.0);
    EXPECT_EQ(f.ub[static_cast<size_t>(f.var(0, 2))], 0.0);
    EXPECT_EQ(f.ub[static_cast<size_t>(f.var(1, 2))], 0.0);
    propfixture g(3, 3, ZLMI_ORBITOPE_PARTITIONING, &rng);
    g.o.partrows = g.o.packrows = {0, 1, 2};
    g.lb[static_cast<size_t>(g.var(1, 2))] = 1.0;
    ASSERT_EQ(ZLMI_orbitope_propagate(g.o, s, g.bounds(nullptr), {}, &inf_), ZLMI_RES_OK);
    EXPECT_TRUE(inf_);
  }
  {
    // Packing: rows 0 and 1 all zero, row 2 free only in column 0: no 1
    // is forced.
    propfixture f(3, 3, ZLMI_ORBITOPE_PACKING, &rng);
    f.o.packrows = {0, 1, 2};
    for (int32_t j = 0; j < 3; ++j) {
      f.ub[static_cast<size_t>(f.var(0, j))] = 0.0;
      f.ub[static_cast<size_t>(f.var(1, j))] = 0.0;
      if (j > 0) f.ub[static_cast<size_t>(f.var(2, j))] = 0.0;
    }
    char inf_ = 0;
    ASSERT_EQ(ZLMI_orbitope_propagate(f.o, s, f.bounds(nullptr), {}, &inf_), ZLMI_RES_OK);
    EXPECT_FALSE(inf_);
    EXPECT_EQ(f.lb[static_cast<size_t>(f.var(2, 0))], 0.0);
  }
  {
    // Partitioning 2 x 3 where row 1 can only use column 1: row 1 opens
    // column 1, so it is fixed there.
    propfixture f(2, 3, ZLMI_ORBITOPE_PARTITIONING, &rng);
    f.o.partrows = f.o.packrows = {0, 1};
    f.ub[static_cast<size_t>(f.var(1, 0))] = 0.0;
    char inf_ = 0;
    ASSERT_EQ(ZLMI_orbitope_propagate(f.o, s, f.bounds(nullptr), {}, &inf_), ZLMI_RES_OK);
    EXPECT_FALSE(inf_);
    EXPECT_EQ(f.lb[static_cast<size_t>(f.var(1, 1))], 1.0);
  }
  {
    // Partitioning 3 x 3 where row 2 can use only column 2: row 1 must
    // open column 1 for it.
    propfixture f(3, 3, ZLMI_ORBITOPE_PARTITIONING, &rng);
    f.o.partrows = f.o.packrows = {0, 1, 2};
    f.ub[static_cast<size_t>(f.var(2, 0))] = 0.0;
    f.ub[static_cast<size_t>(f.var(2, 1))] = 0.0;
    char inf_ = 0;
    ASSERT_EQ(ZLMI_orbitope_propagate(f.o, s, f.bounds(nullptr), {}, &inf_), ZLMI_RES_OK);
    EXPECT_FALSE(inf_);
    EXPECT_EQ(f.lb[static_cast<size_t>(f.var(1, 1))], 1.0);
    EXPECT_EQ(f.lb[static_cast<size_t>(f.var(2, 2))], 1.0);
  }
  {
    // Another kind has no propagation.
    propfixture f(2, 2, ZLMI_ORBITOPE_STATIC_PACKING, &rng);
    char inf_ = 0;
    EXPECT_EQ(ZLMI_orbitope_propagate(f.o, s, f.bounds(nullptr), {}, &inf_),
              ZLMI_RES_ERR_MIO_INTERNAL);
  }
  {
    // A failing hook ends the propagation with its result.
    propfixture f(3, 3, ZLMI_ORBITOPE_PARTITIONING, &rng);
    f.o.partrows = f.o.packrows = {0, 1, 2};
    hook h;
    h.failat = 1;
    char inf_ = 0;
    EXPECT_EQ(ZLMI_orbitope_propagate(f.o, s, f.bounds(&h), {}, &inf_), ZLMI_RES_ERR_SPACE);
    EXPECT_EQ(h.calls, 2);
  }
}

TEST(OrbitopePropagation, ContinuousColumnsRecordCriticalPositions)
{
  std::mt19937 rng(9);
  const ZLMI_settings s;
  // Rows a (0) and b (1) branched in that order; columns 2, 1, 0.
  // Column 2: a = 0.5, b in [0.3, 1]; column 1: a in [0, 1], b in [0, 0.2].
  // Column 1 can only pass column 2 at a, strictly: a > 0.5.
  auto setup = [&](propfixture *f, double col0aup) {
    auto set = [&](int32_t i, int32_t j, double l, double u) {
      f->lb[static_cast<size_t>(f->var(i, j))] = l;
      f->ub[static_cast<size_t>(f->var(i, j))] = u;
    };
    set(0, 2, 0.5, 0.5);
    set(1, 2, 0.3, 1.0);
    set(0, 1, 0.0, 1.0);
    set(1, 1, 0.0, 0.2);
    set(0, 0, 0.0, col0aup);
    set(1, 0, 0.0, 1.0);
  };
  const std::vector<int32_t> L{0, 1};
  {
    propfixture f(2, 3, ZLMI_ORBITOPE_LEXICOGRAPHIC, &rng, false);
    setup(&f, 0.7);
    std::vector<double> lmin;
    std::vector<int32_t> crit;
    ASSERT_EQ(ZLMI_orbitope_lexmin(f.o, s, L, f.bounds(nullptr), &lmin, &crit), 0);
    EXPECT_EQ(crit[1], 0);
    EXPECT_EQ(crit[0], 0);
    EXPECT_EQ(lmin[2], 0.5);  // column 1, position a
    char inf_ = 0;
    ASSERT_EQ(ZLMI_orbitope_propagate(f.o, s, f.bounds(nullptr), {f.var(1, 0), f.var(0, 0)}, &inf_),
              ZLMI_RES_OK);
    EXPECT_FALSE(inf_);
    EXPECT_EQ(f.lb[static_cast<size_t>(f.var(0, 0))], 0.5);
    EXPECT_EQ(f.lb[static_cast<size_t>(f.var(0, 1))], 0.5);
  }
  {
    // Column 0's a at most 0.5 cannot lie above column 1's a > 0.5.
    propfixture f(2, 3, ZLMI_ORBITOPE_LEXICOGRAPHIC, &rng, false);
    setup(&f, 0.5);
    char inf_ = 0;
    ASSERT_EQ(ZLMI_orbitope_propagate(f.o, s, f.bounds(nullptr), {f.var(1, 0), f.var(0, 0)}, &inf_),
              ZLMI_RES_OK);
    EXPECT_TRUE(inf_);
  }
}

}  // namespace
