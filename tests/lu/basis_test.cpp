// Basis factoring with artificials (dependent columns replaced, the storage
// grown from nothing, the refactor decisions, one refinement step of primal
// and dual values) and the basis block ordering (unit columns to the end, a
// structural block behind the kept part with no entries in its rows).
#include <set>
#include <string>

#include "cpub/fatal_expect.h"
#include "cpub/spmat.h"
#include "lu/lu_fixture.h"
#include "pivot/basord.h"
#include "pivot/pivlpext.h"

namespace {

// spmat_destroy takes the address of a pointer, so it is handed the address of the deleter's own
// copy. The unique_ptr runs this for a non-null pointer only.
struct SpmatDel {
  void operator()(spmatt *m) const { spmat_destroy(&m); }
};
using Spmat = std::unique_ptr<spmatt, SpmatDel>;

// A column-wise store of a (vectors = columns, indices = rows) and of its
// transpose (vectors = rows).
Spmat tostore(sysenvt *env, const SparseMatrix &a, bool byrows)
{
  const int32_t nvec = byrows ? a.m : a.n, vlen = byrows ? a.n : a.m;
  std::vector<std::vector<std::pair<int32_t, double>>> v(nvec);
  // Columns are visited in ascending order, so in the transpose each row lists its column indices
  // ascending. The column-wise form keeps the order in which the test added the entries.
  for (int32_t j = 0; j < a.n; ++j)
    for (const Entry &e : a.cols[j]) {
      if (byrows)
        v[e.row].push_back({j, e.value});
      else
        v[j].push_back({e.row, e.value});
    }
  Spmat m(spmat_create(env, nullptr, nvec, vlen));
  spmat_setnvec(m.get(), nvec);
  spmat_setvlen(m.get(), vlen);
  // A matrix without entries still asks for room for one; the tests with pure slack bases pass
  // such matrices.
  spmat_alloc(m.get(), std::max<int64_t>(a.nnz(), 1), 1);
  std::vector<int64_t> ends;
  std::vector<int32_t> idx;
  std::vector<double> val;
  for (const auto &vec : v) {
    for (auto [i, x] : vec) {
      idx.push_back(i);
      val.push_back(x);
    }
    // Each vector is described by its end, not its start. Vectors of lengths 2, 0 and 1 give the
    // ends 2, 2, 3, so an empty vector repeats the previous end.
    ends.push_back(static_cast<int64_t>(idx.size()));
  }
  spmat_load(m.get(), ends.data(), idx.data(), val.data());
  return m;
}

// Target of capture, null while no BasisSetup is alive. There is a single target, so two
// BasisSetup objects must not exist at the same time.
std::string *captured = nullptr;
void capture(void *, const char *text)
{
  if (captured) *captured += text;
}

// Environment whose printed text is collected in a string, so that a test can search it for
// messages.
struct BasisSetup {
  TestEnv env = make_test_env();
  std::string printed;
  BasisSetup()
  {
    captured = &printed;
    sysenv_setprintfunc(env.get(), 0, nullptr, capture);
  }
  // The destructor body runs before the members are destroyed, in the order printed, then env.
  // Clearing the pointer here means that text printed while env goes down is dropped instead of
  // being appended to a dead string.
  ~BasisSetup() { captured = nullptr; }
};

// The dense basis matrix of the entries (slack −e_i, variable column,
// artificial +e_i).
SparseMatrix basismatrix(const SparseMatrix &a, const std::vector<basvar> &basis)
{
  const int32_t m = a.m;
  SparseMatrix b(m, m);
  for (int32_t k = 0; k < m; ++k) {
    const basvar &e = basis[k];
    // The index of a slack or artificial is a row, that of a variable a column of a. The opposite
    // signs matter: an artificial entered as −e_i would flip that component of every solution.
    if (e.kind == BASVAR_SLACK)
      b.add(e.index, k, -1.0);
    else if (e.kind == BASVAR_ARTIFICIAL)
      b.add(e.index, k, 1.0);
    else
      b.cols[k] = a.cols[e.index];
  }
  return b;
}

TEST(Pivlpext, SlackBasisFactorsAtOnce)
{
  BasisSetup s;
  SparseMatrix a(4, 2);
  Spmat st = tostore(s.env.get(), a, false);
  std::vector<basvar> basis = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
  LuPtr lu = make_lu(s.env.get(), 4, 4);
  LuWork w(4, 4);
  // Starts at −1 so that the 0 expected below shows that the call has written the count.
  int32_t nart = -1;
  EXPECT_EQ(pivlpext_factorwithartificials(s.env.get(), 1, 4, 4, 2, nullptr, nullptr, st.get(),
                                           basis.data(), nullptr, lu.get(), &nart,
                                           static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                                           static_cast<int64_t>(w.dwork.size()), w.dwork.data()),
            PIVLPEXT_OK);
  EXPECT_EQ(nart, 0);
  EXPECT_TRUE(ludat_isfactored(lu.get()));
  EXPECT_EQ(lu->stats.numtrifactors, 1);
  // Capacity 0 at the start: the first load asks for room, the storage
  // becomes max(5·count, 3·loaded entries).
  EXPECT_EQ(ludat_getcapacity(lu.get()), 20);
  EXPECT_EQ(s.printed.find("Inserted"), std::string::npos);
}

TEST(Pivlpext, DependentColumnIsReplacedByAnArtificial)
{
  BasisSetup s;
  // Variables 0 and 1 are equal columns.
  SparseMatrix a(3, 3);
  // Columns 0 and 1 are both (1, 2, 0). With the slack of row 2 in the third slot the basis has
  // rank 2, so exactly one artificial is needed.
  a.add(0, 0, 1.0);
  a.add(1, 0, 2.0);
  a.add(0, 1, 1.0);
  a.add(1, 1, 2.0);
  a.add(2, 2, 3.0);
  Spmat st = tostore(s.env.get(), a, false);
  std::vector<basvar> basis = {{1, 0}, {1, 1}, {0, 2}};
  std::vector<int32_t> cstatus(3, 1), vstatus(3, 1);
  // The basic values 5, 6, 7 belong to the slots. They differ, so the check below can tell which
  // slot's value was handed to the variable that left.
  std::vector<double> cval(3, 0.0), vval(3, 0.0), basic = {5.0, 6.0, 7.0}, perpos = {1, 1, 1};
  pivlpext_arrays arrays{cstatus.data(), vstatus.data(), cval.data(), vval.data(),
                         basic.data(),   perpos.data(),  1};
  LuPtr lu = make_lu(s.env.get(), 3, 3);
  LuWork w(3, 3);
  int32_t nart = -1;
  ASSERT_EQ(pivlpext_factorwithartificials(s.env.get(), 1, 3, 3, 3, nullptr, nullptr, st.get(),
                                           basis.data(), &arrays, lu.get(), &nart,
                                           static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                                           static_cast<int64_t>(w.dwork.size()), w.dwork.data()),
            PIVLPEXT_OK);
  EXPECT_EQ(nart, 1);
  EXPECT_NE(s.printed.find("Inserted 1 artificials into the basis.\n"), std::string::npos);
  int32_t replaced = -1;
  // Either of the equal columns may be the one that goes, so the test looks for the replaced slot.
  // Slot k held variable k for k < 2, which is why the same number also indexes vstatus and vval
  // below.
  for (int32_t k = 0; k < 2; ++k)
    if (basis[k].kind == BASVAR_ARTIFICIAL) replaced = k;
  ASSERT_GE(replaced, 0);
  EXPECT_EQ(vstatus[replaced], 2);
  // The variable that leaves takes its old basic value along, 5 from slot 0 or 6 from slot 1,
  // while the artificial in its slot starts at 0.
  EXPECT_EQ(vval[replaced], replaced == 0 ? 5.0 : 6.0);
  EXPECT_EQ(basic[replaced], 0.0);
  EXPECT_EQ(perpos[replaced], 0.0);
  EXPECT_NE(s.printed.find("Removing xx["), std::string::npos);
  // The factor is that of the changed basis.
  SparseMatrix b = basismatrix(a, basis);
  // The right-hand side is made from a known solution, so the solve has to return it. A factor of
  // the old basis, or an artificial in the wrong row, would not.
  std::vector<double> xtrue = {1.0, -2.0, 0.5}, rhs = b.mul(xtrue), x(3);
  lufslv_solvedense(lu.get(), rhs.data(), x.data());
  EXPECT_LT(maxabsdiff(x, xtrue), 1e-12);

  // Refactor decisions after a column replacement.
  int32_t refactored = -1;
  // An update result of LU_RES_OK keeps the present factor, and the flag goes from −1 to 0.
  EXPECT_EQ(pivlpext_refactor(s.env.get(), 0, 3, 3, 3, nullptr, nullptr, st.get(), basis.data(),
                              nullptr, lu.get(), LU_RES_OK, &refactored, nullptr,
                              static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                              static_cast<int64_t>(w.dwork.size()), w.dwork.data()),
            PIVLPEXT_OK);
  EXPECT_EQ(refactored, 0);
  // Both results demand a new factor. The basis already holds the artificial, so it is nonsingular
  // and can be factored again with no status arrays passed.
  for (int32_t updres : {LU_RES_REFACTOR, LU_RES_STORAGE}) {
    EXPECT_EQ(pivlpext_refactor(s.env.get(), 0, 3, 3, 3, nullptr, nullptr, st.get(), basis.data(),
                                nullptr, lu.get(), updres, &refactored, nullptr,
                                static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                                static_cast<int64_t>(w.dwork.size()), w.dwork.data()),
              PIVLPEXT_OK);
    EXPECT_EQ(refactored, 1);
    EXPECT_TRUE(ludat_isfactored(lu.get()));
  }
  sysenv_setprintfunc(s.env.get(), 0, nullptr, test_env_print);
  // The value 7 is not an accepted update result; the call must end fatally and name the number.
  EXPECT_FATAL(pivlpext_refactor(s.env.get(), 0, 3, 3, 3, nullptr, nullptr, st.get(),
                                 basis.data(), nullptr, lu.get(), 7, &refactored, nullptr,
                                 static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                                 static_cast<int64_t>(w.dwork.size()), w.dwork.data()),
               "lresp: 7");
}

TEST(Pivlpext, ThroughAPositionListAndARowMap)
{
  BasisSetup s;
  // Constraint 1 is left out of the factor (mapped to n).
  SparseMatrix a(3, 2);
  // Variable 0 has entries in constraints 0 and 2's neighbour 1; the 5 in constraint 1 must not
  // reach the factor.
  a.add(0, 0, 2.0);
  a.add(1, 0, 5.0);
  a.add(2, 1, -1.0);
  Spmat st = tostore(s.env.get(), a, false);
  std::vector<basvar> basis = {{0, 1}, {1, 1}, {1, 0}};
  // Lists the basis slot behind each lu column: column 0 takes slot 2 (variable 0) and column 1
  // takes slot 1 (variable 1). Slot 0, the slack of the omitted constraint 1, is not listed, so
  // the factor is 2 × 2 although the basis has three slots.
  const int32_t poslist[] = {2, 1};
  // Maps constraints to lu rows: 0 to row 0, 2 to row 1, and 1 to n = 2, one past the last row,
  // which marks it as left out.
  const int32_t rowmap[] = {0, 2, 1};
  LuPtr lu = make_lu(s.env.get(), 2, 2);
  LuWork w(2, 2);
  EXPECT_EQ(pivlpext_factorbasis(s.env.get(), 3, 2, poslist, rowmap, st.get(), 1, basis.data(),
                                 lu.get(), static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                                 static_cast<int64_t>(w.dwork.size()), w.dwork.data()),
            LU_RES_OK);
  ASSERT_TRUE(ludat_isfactored(lu.get()));
  // lu column 0 is variable 0 without constraint 1: (2, 0); lu column 1 is
  // variable 1 on constraint 2, which is lu row 1: (0, −1).
  std::vector<double> b = {4.0, 3.0}, x(2);
  lufslv_solvedense(lu.get(), b.data(), x.data());
  // The system is 2·x0 = 4 and −x1 = 3. Swapped columns or a wrong row map would give other
  // numbers.
  EXPECT_DOUBLE_EQ(x[0], 2.0);
  EXPECT_DOUBLE_EQ(x[1], -3.0);
}

TEST(Pivlpext, RefinementReducesTheResiduals)
{
  BasisSetup s;
  const int32_t m = 5, nvar = 7;
  SparseMatrix a(m, nvar);
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  for (int32_t j = 0; j < nvar; ++j) {
    // The entry in row j % m lies between 1 and 3. Of the basic columns only variable 1 has a
    // second entry, in row 3, which is the slack's row. The basis is therefore lower triangular
    // with a nonzero diagonal and cannot be singular.
    a.add(j % m, j, 2.0 + val(rng));
    if (j % 2) a.add((j + 2) % m, j, val(rng));
  }
  Spmat st = tostore(s.env.get(), a, false), at = tostore(s.env.get(), a, true);
  // Basis: variables 0, 1, 2, the slack of constraint 3 and variable 4.
  std::vector<basvar> basis = {{1, 0}, {1, 1}, {1, 2}, {0, 3}, {1, 4}};
  LuPtr lu = make_lu(s.env.get(), m, m);
  LuWork w(m, m);
  ASSERT_EQ(pivlpext_factorwithartificials(s.env.get(), 0, m, m, nvar, nullptr, nullptr, st.get(),
                                           basis.data(), nullptr, lu.get(), nullptr,
                                           static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                                           static_cast<int64_t>(w.dwork.size()), w.dwork.data()),
            PIVLPEXT_OK);
  // Primal: nonbasic variables 5, 6 fixed; constraint values of rows 0, 1, 2,
  // 4 fixed (their slacks are nonbasic). Basic values start perturbed.
  std::vector<double> vval(nvar, 0.0), cval = {1.0, -2.0, 0.5, 0.0, 3.0};
  vval[5] = 0.25;
  vval[6] = -1.0;
  // The start may be far off: the factor is of this very basis, so one correction step removes the
  // whole error up to rounding.
  std::vector<double> basic = {0.1, 0.2, 0.3, 0.4, 0.5};
  // The work array goes in as zeros and must come back as zeros; the dual call below uses it again
  // without clearing.
  std::vector<double> dw(2 * m, 0.0);
  pivlpext_refineprimal(s.env.get(), m, st.get(), at.get(), nullptr, basis.data(), cval.data(),
                        vval.data(), basic.data(), lu.get(), 2 * m, dw.data());
  // Reads vval and cval rather than basic, so the refined values must have been written through to
  // them. In row 3 the slack is basic, and cval[3] has to change from 0 to the row's activity for
  // the check to hold.
  std::vector<double> ax = a.mul(vval);
  for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(ax[i], cval[i], 1e-12) << "row " << i;
  for (double v : dw) EXPECT_EQ(v, 0.0);
  // Dual: Bᵀy = c_B with slack costs and variable costs.
  std::vector<double> vcost = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}, scost = {0, 0, 0, 0.5, 0};
  std::vector<double> y(m, 0.0);
  pivlpext_refinedual(s.env.get(), 1e-12, m, st.get(), scost.data(), vcost.data(), basis.data(),
                      y.data(), lu.get(), 2 * m, dw.data());
  // Each slot gives one equation of Bᵀy = c_B. A variable's column times y must equal its cost;
  // the slack column −e_3 gives −y[3] = 0.5, so y[3] = −0.5.
  for (int32_t k = 0; k < m; ++k) {
    const basvar &e = basis[k];
    if (e.kind == BASVAR_VARIABLE)
      EXPECT_NEAR(spmat_dotvec(st.get(), e.index, y.data()), vcost[e.index], 1e-12);
    else
      EXPECT_NEAR(-y[e.index], scost[e.index], 1e-12);
  }
}

// ---- basis block ordering ---------------------------------------------------

struct BasordCase {
  SparseMatrix a;
  std::vector<basvar> basis;
  // Slots whose entries must stay in the front part.
  std::vector<int32_t> kept;
};

// order[t] is the slot at position t and inv[s] the position of slot s; size counts the positions
// in the trailing part.
struct BasordResult {
  int32_t size;
  std::vector<int32_t> order, inv, kept;
  std::vector<basvar> basis;
};

BasordResult runbasord(sysenvt *env, const BasordCase &c)
{
  const int32_t n = c.a.m, nvar = c.a.n;
  Spmat rows = tostore(env, c.a, true), cols = tostore(env, c.a, false);
  BasordResult r;
  r.order.resize(n);
  r.inv.resize(n);
  for (int32_t i = 0; i < n; ++i) r.order[i] = r.inv[i] = i;
  // The call changes the kept list and the basis in place. Working on copies leaves c as the state
  // before, which checklayout compares against.
  r.kept = c.kept;
  r.basis = c.basis;
  std::vector<int32_t> iwork(6 * n + 8), vwork(nvar, 0);
  r.size = basord_reduce(env, nvar, n, r.inv.data(), r.order.data(),
                         static_cast<int32_t>(r.kept.size()), r.kept.data(), rows.get(), cols.get(),
                         r.basis.data(), static_cast<int64_t>(iwork.size()), iwork.data(), nvar,
                         vwork.data());
  // The work array per variable has to be handed back zeroed, as it came in.
  for (int32_t v : vwork) EXPECT_EQ(v, 0);
  return r;
}

// The layout invariants: order and inverse agree; the last `size` positions
// hold unit columns on their own rows and structural columns whose rows all
// lie in that trailing part; the kept list names the slots of kept entries.
void checklayout(const BasordCase &c, const BasordResult &r)
{
  const int32_t n = c.a.m;
  // Holding for every t, this also shows that order repeats no slot and is a permutation.
  for (int32_t t = 0; t < n; ++t) EXPECT_EQ(r.inv[r.order[t]], t);
  // Entries may change slots but none may be lost, doubled or altered, so the two bases are
  // compared without regard to position.
  std::multiset<std::pair<int32_t, int32_t>> before, after;
  for (const basvar &b : c.basis) before.insert({b.kind, b.index});
  for (const basvar &b : r.basis) after.insert({b.kind, b.index});
  EXPECT_EQ(before, after);
  const int32_t front = n - r.size;
  for (int32_t t = front; t < n; ++t) {
    const basvar &b = r.basis[r.order[t]];
    if (b.kind != BASVAR_VARIABLE) {
      EXPECT_EQ(b.index, r.order[t]);
      continue;
    }
    // Rows and slots share one numbering, so inv also gives the position of a row. With all rows
    // at front or later, the trailing columns are zero in the front rows, which makes the basis
    // block triangular.
    for (const Entry &e : c.a.cols[b.index]) EXPECT_GE(r.inv[e.row], front) << "variable " << b.index;
  }
  // Uses the returned list, since a kept entry may have been swapped into another slot.
  for (int32_t s : r.kept) EXPECT_LT(r.inv[s], front);
}

TEST(Basord, SlacksOnTheirRowsAllMoveToTheEnd)
{
  TestEnv env = make_test_env();
  BasordCase c{SparseMatrix(4, 1), {{0, 0}, {0, 1}, {2, 2}, {0, 3}}, {}};
  BasordResult r = runbasord(env.get(), c);
  EXPECT_EQ(r.size, 4);
  checklayout(c, r);
  // A kept slot holding a slack stays in front.
  c.kept = {1};
  // Size 3 leaves one front position, which kept slot 1 must fill; hence its position 0.
  r = runbasord(env.get(), c);
  EXPECT_EQ(r.size, 3);
  EXPECT_EQ(r.inv[1], 0);
  checklayout(c, r);
}

TEST(Basord, ForeignSlackIsSwappedHome)
{
  TestEnv env = make_test_env();
  SparseMatrix a(3, 1);
  a.add(0, 0, 1.0);
  // Slot 0 holds the slack of row 2; slot 2 holds variable 0.
  BasordCase c{a, {{0, 2}, {0, 1}, {1, 0}}, {}};
  BasordResult r = runbasord(env.get(), c);
  // After the swap slot 2 holds the slack of row 2, and variable 0 sits in slot 0, its only row.
  // Nothing is kept, so all three slots can go to the trailing part.
  EXPECT_EQ(r.size, 3);
  EXPECT_EQ(r.basis[2].kind, BASVAR_SLACK);
  EXPECT_EQ(r.basis[2].index, 2);
  EXPECT_EQ(r.basis[0].kind, BASVAR_VARIABLE);
  checklayout(c, r);
}

TEST(Basord, StructuralBlockGoesBehindTheKeptPart)
{
  TestEnv env = make_test_env();
  SparseMatrix a(3, 3);
  a.add(0, 0, 1.0);
  a.add(0, 1, 1.0);
  a.add(1, 1, 1.0);
  a.add(1, 2, 1.0);
  a.add(2, 2, 1.0);
  // Variable 2 is kept. Variables 0 and 1 only touch rows 0 and 1, which are their own slots, so
  // these two form the trailing block. An entry of variable 1 in row 2 would break that.
  BasordCase c{a, {{1, 0}, {1, 1}, {1, 2}}, {2}};
  BasordResult r = runbasord(env.get(), c);
  EXPECT_EQ(r.size, 2);
  checklayout(c, r);
  ASSERT_EQ(r.kept.size(), 1u);
  // The slot number may change, but it must still lead to variable 2.
  EXPECT_EQ(r.basis[r.kept[0]].index, 2);
}

TEST(Basord, RandomBasesKeepTheLayoutInvariants)
{
  TestEnv env = make_test_env();
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    std::mt19937 rng(seed);
    const int32_t n = 4 + static_cast<int32_t>(rng() % 20), nvar = n + 5;
    SparseMatrix a(n, nvar);
    for (int32_t j = 0; j < nvar; ++j) {
      const int32_t cnt = 1 + static_cast<int32_t>(rng() % 3);
      // The set merges rows drawn twice, so a column has one to three distinct entries.
      std::set<int32_t> rows;
      for (int32_t t = 0; t < cnt; ++t) rows.insert(static_cast<int32_t>(rng() % n));
      for (int32_t i : rows) a.add(i, j, 1.0);
    }
    // Slots hold slacks or artificials of distinct rows and distinct
    // variables, in shuffled slots; a few slots are kept.
    std::vector<basvar> basis(n);
    // There are n + 5 variables for n slots, so giving slot k the entry vars[k] never repeats a
    // variable. Rows are dealt out the same way, which puts many unit columns into slots other
    // than their own row.
    std::vector<int32_t> vars(nvar);
    std::iota(vars.begin(), vars.end(), 0);
    std::shuffle(vars.begin(), vars.end(), rng);
    std::vector<int32_t> rowsleft(n);
    std::iota(rowsleft.begin(), rowsleft.end(), 0);
    std::shuffle(rowsleft.begin(), rowsleft.end(), rng);
    for (int32_t k = 0; k < n; ++k) {
      if (rng() % 3 == 0)
        basis[k] = {static_cast<int32_t>(rng() % 2 ? BASVAR_SLACK : BASVAR_ARTIFICIAL), rowsleft[k]};
      else
        basis[k] = {BASVAR_VARIABLE, vars[k]};
    }
    std::vector<int32_t> kept;
    for (int32_t k = 0; k < n; ++k)
      if (rng() % 5 == 0) kept.push_back(k);
    BasordCase c{a, basis, kept};
    BasordResult r = runbasord(env.get(), c);
    EXPECT_GE(r.size, 0);
    // Kept slots are distinct and stay in front, so at most the others can move. With n = 10 and 3
    // kept slots the size is at most 7; 0 is allowed.
    EXPECT_LE(r.size, n - static_cast<int32_t>(kept.size()));
    checklayout(c, r);
  }
}

TEST(Basord, ShortWorkIsFatal)
{
  TestEnv env = make_test_env();
  SparseMatrix a(2, 1);
  Spmat rows = tostore(env.get(), a, true), cols = tostore(env.get(), a, false);
  std::vector<basvar> basis = {{0, 0}, {0, 1}};
  int32_t order[2] = {0, 1}, inv[2] = {0, 1}, iwork[12], vwork[1] = {0};
  // The array has 12 elements, but its length is given as 11, one below 6·n for n = 2. The call
  // must stop on the stated length.
  EXPECT_FATAL(basord_reduce(env.get(), 1, 2, inv, order, 0, nullptr, rows.get(), cols.get(),
                             basis.data(), 11, iwork, 1, vwork),
               "Work space\\(integer\\)");
}

}  // namespace
