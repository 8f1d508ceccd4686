// A cloned task reads back the same data through every getter and has the
// same capacities; it is independent of its source afterwards.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "data_fixture.h"

namespace {

// Fills one task with a little of each kind of data, turns what the getters return into a string,
// and holds it against the string taken from a clone. build() expects an empty task, because its
// fixed indices refer to the three rows and four variables it adds first. Both strings are taken
// before the clone is changed; the source is then read again to show that it kept its data. The
// same filled task serves to check what a resize empties and what it keeps.
class Clone : public DataTest {
protected:
  // Bounds, c, types, quadratic terms, cones, matrix variables with terms,
  // names and a parameter.
  void build()
  {
    // Seven rows are reserved but only three added, so a clone sized to its contents alone would
    // show another capacity in snapshot(). The 12 quadratic terms below serve the same end.
    ASSERT_EQ(ZLM_putmaxnumcon(task, 7), 0);
    addcons(3);
    addvars(4);
    ASSERT_EQ(ZLM_putmaxnumqnz(task, 12), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_RA, -1, 2), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_LO, -1e20, 0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 2, ZLM_BK_UP, 0, 1e9), 0);
    const double c[] = {1, -2, 0, 4};
    ASSERT_EQ(ZLM_putcslice(task, 0, 4, c), 0);
    ASSERT_EQ(ZLM_putcfix(task, 0.5), 0);
    ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
    ASSERT_EQ(ZLM_putvartype(task, 1, ZLM_VAR_TYPE_INT), 0);
    // The terms are lower-triangle entries, (1, 0) = 2 and (3, 3) = 3. The objective takes both
    // and row 2 only the first, so confusing the two would change the text.
    const int32_t qi[] = {1, 3}, qj[] = {0, 3};
    const double qv[] = {2, 3};
    ASSERT_EQ(ZLM_putqobj(task, 2, qi, qj, qv), 0);
    ASSERT_EQ(ZLM_putqconk(task, 2, 1, qi, qj, qv), 0);
    // The members are not in ascending order, so the comparison covers their order in the cone
    // too.
    const int32_t members[] = {3, 0};
    ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_RQUAD, 0, 2, members), 0);
    ASSERT_EQ(ZLM_putconename(task, 0, "k0"), 0);
    const int32_t dims[] = {2, 1};
    ASSERT_EQ(ZLM_appendbarvars(task, 2, dims), 0);
    ASSERT_EQ(ZLM_putbarvarname(task, 1, "X1"), 0);
    // One stored matrix with the entries (0, 0) = 1 and (1, 0) = 2 serves both the objective and
    // row 2; idx must be filled before either call uses it.
    const int32_t r[] = {0, 1}, cc[] = {0, 0};
    const double v[] = {1, 2};
    int64_t idx = -1;
    ASSERT_EQ(ZLM_appendsparsesymmat(task, 2, 2, r, cc, v, &idx), 0);
    const double w = 3.0;
    ASSERT_EQ(ZLM_putbarcj(task, 0, 1, &idx, &w), 0);
    ASSERT_EQ(ZLM_putbaraij(task, 2, 0, 1, &idx, &w), 0);
    ASSERT_EQ(ZLM_puttaskname(task, "source"), 0);
    ASSERT_EQ(ZLM_putobjname(task, "obj"), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_DATA_TOL_BOUND_WRN, 1e7), 0);
  }
};

// Everything a getter reads, as text, for comparing two tasks.
std::string snapshot(ZLMtask_t t)
{
  std::string s;
  // std::to_string writes doubles with six decimals, so 1e-7 and 0 read the same; values in
  // build() must differ by more than that to count.
  auto add = [&](const auto &v) { s += std::to_string(v) + " "; };
  int32_t m = 0, n = 0, k = 0, nb = 0;
  ZLM_getnumcon(t, &m);
  ZLM_getnumvar(t, &n);
  ZLM_getnumcone(t, &k);
  ZLM_getnumbarvar(t, &nb);
  // Counts and capacities can share this list because the getters have one signature with an
  // int32_t result; one with an int64_t result would not fit the deduced type.
  for (auto getter : {ZLM_getnumcon, ZLM_getnumvar, ZLM_getnumcone, ZLM_getnumbarvar,
                      ZLM_getmaxnumcon, ZLM_getmaxnumvar, ZLM_getmaxnumcone, ZLM_getmaxnumqnz,
                      ZLM_getnumintvar}) {
    int32_t value = 0;
    getter(t, &value);
    add(value);
  }
  char name[64];
  for (int32_t i = 0; i < m; ++i) {
    int32_t bk = 0;
    double bl = 0, bu = 0;
    ZLM_getconbound(t, i, &bk, &bl, &bu);
    ZLM_getconname(t, i, sizeof name, name);
    add(bk), add(bl), add(bu), s += name;
    int64_t nz = 0;
    std::array<int32_t, 4> qi{}, qj{};
    std::array<double, 4> qv{};
    ZLM_getqconk64(t, i, 4, &nz, qi.data(), qj.data(), qv.data());
    for (int64_t p = 0; p < nz; ++p) add(qi[p]), add(qj[p]), add(qv[p]);
  }
  for (int32_t j = 0; j < n; ++j) {
    int32_t bk = 0, type = 0;
    double bl = 0, bu = 0, c = 0;
    ZLM_getvarbound(t, j, &bk, &bl, &bu);
    ZLM_getcj(t, j, &c);
    ZLM_getvartype(t, j, &type);
    ZLM_getvarname(t, j, sizeof name, name);
    add(bk), add(bl), add(bu), add(c), add(type), s += name;
  }
  std::array<int32_t, 4> qi{}, qj{};
  std::array<double, 4> qv{};
  int32_t nq = 0, sense = 0;
  double cfix = 0, tol = 0;
  ZLM_getqobj(t, 4, &nq, qi.data(), qj.data(), qv.data());
  for (int32_t p = 0; p < nq; ++p) add(qi[p]), add(qj[p]), add(qv[p]);
  ZLM_getcfix(t, &cfix);
  ZLM_getobjsense(t, &sense);
  ZLM_getdouparam(t, ZLM_DPAR_DATA_TOL_BOUND_WRN, &tol);
  add(cfix), add(sense), add(tol);
  for (int32_t c = 0; c < k; ++c) {
    int32_t ct = 0, nm = 0;
    double par = 0;
    // ZLM_getcone is passed no array length, so mem must hold the longest cone; build() makes one
    // with two members.
    std::array<int32_t, 4> mem{};
    ZLM_getcone(t, c, &ct, &par, &nm, mem.data());
    ZLM_getconename(t, c, sizeof name, name);
    add(ct), add(par), s += name;
    for (int32_t p = 0; p < nm; ++p) add(mem[p]);
  }
  for (int32_t j = 0; j < nb; ++j) {
    int32_t dim = 0;
    ZLM_getdimbarvarj(t, j, &dim);
    ZLM_getbarvarname(t, j, sizeof name, name);
    add(dim), s += name;
  }
  int64_t numc = 0, numa = 0;
  ZLM_getnumbarcblocktriplets(t, &numc);
  ZLM_getnumbarablocktriplets(t, &numa);
  // The arrays are shared, so they are sized for both sets together. The constraint entries must
  // be turned to text before the objective call overwrites tj, tk, tl and tv.
  std::vector<int32_t> ti(numa + numc), tj(numa + numc), tk(numa + numc), tl(numa + numc);
  std::vector<double> tv(numa + numc);
  ZLM_getbarablocktriplet(t, numa, &numa, ti.data(), tj.data(), tk.data(), tl.data(), tv.data());
  for (int64_t p = 0; p < numa; ++p) add(ti[p]), add(tj[p]), add(tk[p]), add(tl[p]), add(tv[p]);
  ZLM_getbarcblocktriplet(t, numc, &numc, tj.data(), tk.data(), tl.data(), tv.data());
  for (int64_t p = 0; p < numc; ++p) add(tj[p]), add(tk[p]), add(tl[p]), add(tv[p]);
  ZLM_gettaskname(t, sizeof name, name);
  s += name;
  ZLM_getobjname(t, sizeof name, name);
  s += name;
  return s;
}

TEST_F(Clone, ReadsBackTheSameData)
{
  build();
  ZLMtask_t copy = nullptr;
  ASSERT_EQ(ZLM_clonetask(task, &copy), 0);
  ASSERT_NE(copy, nullptr);
  const std::string source = snapshot(task);
  EXPECT_EQ(snapshot(copy), source);
  // Two equally empty strings would also compare equal, so names from different parts are looked
  // for in the source's text. build() itself names neither c2 nor x3.
  for (const char *part : {"k0", "X1", "source", "obj", "c2", "x3"})
    EXPECT_NE(source.find(part), std::string::npos) << part;
  int32_t found = 0, index = -1;
  ASSERT_EQ(ZLM_getconnameindex(copy, "c2", &found, &index), 0);
  EXPECT_EQ(index, 2);

  // The copy is on its own afterwards.
  ASSERT_EQ(ZLM_putcj(copy, 0, 9), 0);
  // The source must still count four variables after this, and its c[0] must still be 1, not the 9
  // just put in the copy.
  ASSERT_EQ(ZLM_removevars(copy, 1, std::array<int32_t, 1>{2}.data()), 0);
  double c = 0;
  ASSERT_EQ(ZLM_getcj(task, 0, &c), 0);
  EXPECT_EQ(c, 1.0);
  EXPECT_EQ(count(ZLM_getnumvar), 4);
  EXPECT_EQ(ZLM_deletetask(&copy), 0);
  EXPECT_EQ(copy, nullptr);
}

TEST_F(Clone, NullHandles)
{
  // The output starts as a real handle so that a failed clone writing to it would be noticed. It
  // is only an alias of the fixture's task and must not be deleted here.
  ZLMtask_t copy = task;
  EXPECT_EQ(ZLM_clonetask(nullptr, &copy), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(copy, task);
  EXPECT_EQ(ZLM_clonetask(task, nullptr), ZLM_RES_ERR_NULL_POINTER);
  ZLMtask_t none = nullptr;
  EXPECT_EQ(ZLM_deletetask(&none), 0);
  EXPECT_EQ(ZLM_deletetask(nullptr), 0);
}

// Resizing empties everything but keeps the parameters and the task name.
TEST_F(Clone, ResizingEmptiesTheTask)
{
  build();
  ASSERT_EQ(ZLM_resizetask(task, 2, 2, 0, 0, 0), 0);
  // The last getter is a capacity, not a count: the room for the two matrix variables of build()
  // must be gone as well.
  for (auto getter : {ZLM_getnumcon, ZLM_getnumvar, ZLM_getnumcone, ZLM_getnumbarvar,
                      ZLM_getnumintvar, ZLM_getmaxnumbarvar})
    EXPECT_EQ(count(getter), 0);
  int32_t nq = -1, type = -1;
  ASSERT_EQ(ZLM_getnumqobjnz(task, &nq), 0);
  EXPECT_EQ(nq, 0);
  // With the quadratic terms, cones, matrix variables and integer variable gone, the type falls
  // back to linear.
  ASSERT_EQ(ZLM_getprobtype(task, &type), 0);
  EXPECT_EQ(type, ZLM_PROBTYPE_LO);
  int64_t mats = -1;
  ASSERT_EQ(ZLM_getnumsymmat(task, &mats), 0);
  EXPECT_EQ(mats, 0);
  double tol = 0;
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_DATA_TOL_BOUND_WRN, &tol), 0);
  EXPECT_EQ(tol, 1e7);
  char name[16];
  ASSERT_EQ(ZLM_gettaskname(task, sizeof name, name), 0);
  EXPECT_STREQ(name, "source");
  // The emptied task takes new data as a new one does.
  addvars(2);
  // Numbering starts again at 0: had it gone on from the four old variables, this would be x5.
  EXPECT_EQ(varname(1), "x1");
}

}  // namespace
