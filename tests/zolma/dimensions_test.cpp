// Counts and capacities of a task: growth of the capacities on append, the
// defaults of new items, removal with every store following the new order
// (bounds, c, types, names, quadratic terms, cone members), the refusals of
// removal, matrix variables with their packed offsets, and resizing.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

#include "data_fixture.h"
#include "zolma/zolmadat.h"

namespace {

using Dimensions = DataTest;

// Drives a task through appends, removals and resizes, then reads it back to see that counts,
// capacities and each dependent store still agree. The usual pattern is to give items telling
// values, such as a bound equal to the index, so that a wrong renumbering shows up as a wrong
// value. Resizing empties the task, and tests with several cases use it to start each one afresh.
// Refused calls are followed by a look at the message or at the data they should have left alone.
TEST_F(Dimensions, CapacitiesGrowByTheRule)
{
  // A full store grows to twice its capacity or to the size needed, whichever is larger: 10 plus 1
  // gives 20, but 10 plus 25 gives 35. The last row fits, 4 plus 6 in 10, and must not grow.
  struct row {
    int32_t capacity, count, append, expected;
  } rows[] = {{10, 10, 1, 20}, {10, 10, 25, 35}, {0, 0, 7, 7}, {10, 4, 6, 10}};
  for (const row &r : rows) {
    ASSERT_EQ(ZLM_resizetask(task, r.capacity, r.capacity, 0, 0, 0), 0);
    ASSERT_EQ(ZLM_appendcons(task, r.count), 0);
    ASSERT_EQ(ZLM_appendvars(task, r.count), 0);
    ASSERT_EQ(ZLM_appendcons(task, r.append), 0);
    ASSERT_EQ(ZLM_appendvars(task, r.append), 0);
    EXPECT_EQ(count(ZLM_getmaxnumcon), r.expected) << r.capacity << "+" << r.append;
    EXPECT_EQ(count(ZLM_getmaxnumvar), r.expected);
    EXPECT_EQ(count(ZLM_getnumcon), r.count + r.append);
  }
}

// Growth is logged only at the expansion log level above 1.
TEST_F(Dimensions, GrowthIsLoggedAtTheExpansionLevel)
{
  Sink msg;
  link(ZLM_STREAM_MSG, msg);
  // This append leaves the capacity at 2 and logs nothing at the default level. After the level is
  // raised, the third constraint takes the capacity from 2 to 4 and is logged; the fourth fits and
  // stays silent.
  ASSERT_EQ(ZLM_appendcons(task, 2), 0);
  EXPECT_EQ(msg.all(), "");
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_EXPAND, 2), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  const int32_t dim = 1;
  ASSERT_EQ(ZLM_appendbarvars(task, 1, &dim), 0);
  EXPECT_EQ(msg.all(),
            "Expanding the maximum number of constraints from 2 to 4.\n"
            "Expanding the maximum number of symmetric matrix variables from 0 to 1.\n");
}

TEST_F(Dimensions, NewItemsReadBackTheirDefaults)
{
  addcons(1);
  addvars(1);
  // The starting values differ from the expected defaults, so a getter that wrote nothing would be
  // noticed.
  int32_t bk = -1, type = -1;
  double bl = 1, bu = 1, c = 1;
  ASSERT_EQ(ZLM_getvarbound(task, 0, &bk, &bl, &bu), 0);
  // The two kinds of item differ: a new variable is fixed at zero, while a new constraint is free,
  // with its bounds read back as -1e30 and 1e30.
  EXPECT_EQ(bk, ZLM_BK_FX);
  EXPECT_EQ(bl, 0.0);
  EXPECT_EQ(bu, 0.0);
  ASSERT_EQ(ZLM_getcj(task, 0, &c), 0);
  EXPECT_EQ(c, 0.0);
  ASSERT_EQ(ZLM_getvartype(task, 0, &type), 0);
  EXPECT_EQ(type, ZLM_VAR_TYPE_CONT);
  ASSERT_EQ(ZLM_getconbound(task, 0, &bk, &bl, &bu), 0);
  EXPECT_EQ(bk, ZLM_BK_FR);
  EXPECT_EQ(bl, -1e30);
  EXPECT_EQ(bu, 1e30);
}

TEST_F(Dimensions, AppendAndCapacityRefusals)
{
  addcons(3, false);
  EXPECT_EQ(ZLM_appendcons(task, -1), ZLM_RES_ERR_NEGATIVE_APPEND);
  EXPECT_EQ(message(), "Cannot append -1 of constraints. The number must be nonnegative.\n");
  EXPECT_EQ(ZLM_appendvars(task, -2), ZLM_RES_ERR_NEGATIVE_APPEND);
  EXPECT_EQ(ZLM_appendcons(task, 0), 0);
  EXPECT_EQ(count(ZLM_getnumcon), 3);

  EXPECT_EQ(ZLM_putmaxnumcon(task, 2), ZLM_RES_ERR_MAXNUMCON);
  EXPECT_EQ(message(),
            "Maximum number of constraints of '2' is smaller than the number of constraints '3'.\n");
  // 2^31 is one more than a 32-bit count can hold, so the 64-bit setters have to refuse it.
  EXPECT_EQ(ZLM_putmaxnumcon64(task, int64_t{1} << 31), ZLM_RES_ERR_MAX_NUM_CON_EXCEEDED);
  EXPECT_EQ(ZLM_putmaxnumvar64(task, int64_t{1} << 31), ZLM_RES_ERR_MAX_NUM_VAR_EXCEEDED);
  EXPECT_EQ(ZLM_putmaxnumcon64(task, 50), 0);
  EXPECT_EQ(count(ZLM_getmaxnumcon), 50);
  EXPECT_EQ(ZLM_putmaxnumcone(task, -1), ZLM_RES_ERR_MAXNUMCONE);

  // The first order is valid and the second is not. The count of 0 at the end of the test shows
  // that the valid one was not appended on its own.
  const int32_t dims[] = {2, 0};
  EXPECT_EQ(ZLM_appendbarvars(task, 2, dims), ZLM_RES_ERR_BAR_VAR_DIM);
  EXPECT_EQ(message(), "The dimension 0 for a symmetric matrix variable is invalid.\n");
  EXPECT_EQ(ZLM_appendbarvars(task, 1, nullptr), ZLM_RES_ERR_NULL_POINTER);
  // Five orders of 2^31 - 1 are each valid, but their packed triangles
  // together pass 2^63 - 1 entries: refused before anything is appended.
  const int32_t huge[] = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
  // One triangle of order n = 2^31 - 1 has n(n+1)/2 entries, a little under 2^61. Four of them
  // still fit below 2^63, the fifth does not.
  EXPECT_EQ(ZLM_appendbarvars(task, 5, huge), ZLM_RES_ERR_BAR_VAR_DIM);
  EXPECT_EQ(count(ZLM_getnumbarvar), 0);
}

TEST_F(Dimensions, MatrixVariablesGrowAndPackTheirTriangles)
{
  const int32_t four[] = {1, 1, 1, 1};
  ASSERT_EQ(ZLM_appendbarvars(task, 4, four), 0);
  EXPECT_EQ(count(ZLM_getmaxnumbarvar), 4);
  const std::array<int32_t, 10> more{2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  // Only the first three orders are read. Four plus three is 7, less than twice the old capacity,
  // so the capacity becomes 8.
  ASSERT_EQ(ZLM_appendbarvars(task, 3, more.data()), 0);
  EXPECT_EQ(count(ZLM_getmaxnumbarvar), 8);

  ASSERT_EQ(ZLM_resizetask(task, 0, 0, 0, 0, 0), 0);
  ASSERT_EQ(ZLM_appendbarvars(task, 4, four), 0);
  ASSERT_EQ(ZLM_appendbarvars(task, 10, more.data()), 0);
  // Here 4 plus 10 is 14, more than the doubled 8, so the capacity is exactly what is needed.
  EXPECT_EQ(count(ZLM_getmaxnumbarvar), 14);

  ASSERT_EQ(ZLM_resizetask(task, 0, 0, 0, 0, 0), 0);
  const int32_t dims[] = {2, 3};
  ASSERT_EQ(ZLM_appendbarvars(task, 2, dims), 0);
  int64_t len = 0;
  int32_t dim = 0;
  EXPECT_EQ(ZLM_getlenbarvarj(task, 0, &len), 0);
  // A triangle of order 2 packs into 2*3/2 = 3 entries and one of order 3 into 3*4/2 = 6. The
  // second variable therefore starts at offset 3, right behind the first.
  EXPECT_EQ(len, 3);
  EXPECT_EQ(ZLM_getlenbarvarj(task, 1, &len), 0);
  EXPECT_EQ(len, 6);
  EXPECT_EQ(ZLM_getdimbarvarj(task, 1, &dim), 0);
  EXPECT_EQ(dim, 3);
  EXPECT_EQ(zolmadat_getbarvaroffset(task, 1), 3);
  EXPECT_EQ(ZLM_getdimbarvarj(task, 2, &dim), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(ZLM_getlenbarvarj(task, -1, &len), ZLM_RES_ERR_INDEX_IS_TOO_SMALL);
}

TEST_F(Dimensions, RemovalRefusalsLeaveTheTaskUnchanged)
{
  addcons(4);
  const int32_t twice[] = {1, 1};
  EXPECT_EQ(ZLM_removecons(task, 2, twice), ZLM_RES_ERR_NON_UNIQUE_ARRAY);
  EXPECT_EQ(message(), "Array 'subset' is not unique.\n");
  // Five removals from four constraints are refused for the count alone; the message does not
  // mention the 99.
  const int32_t many[] = {0, 1, 2, 3, 99};
  EXPECT_EQ(ZLM_removecons(task, 5, many), ZLM_RES_ERR_ARGUMENT_IS_TOO_LARGE);
  EXPECT_EQ(message(), "The value 5 of argument 'num' is too large.\n");
  const int32_t bad[] = {0, 4};
  EXPECT_EQ(ZLM_removecons(task, 2, bad), ZLM_RES_ERR_INDEX_ARR_IS_TOO_LARGE);
  EXPECT_EQ(message(), "The index value 4 occurring in argument 'subset[1]' is too large(<4).\n");
  EXPECT_EQ(count(ZLM_getnumcon), 4);
  // The names show that no refused call moved or dropped a constraint, even though the lists also
  // held valid indices.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(conname(i), "c" + std::to_string(i));
  // An empty removal succeeds, and its list may be null.
  EXPECT_EQ(ZLM_removecons(task, 0, nullptr), 0);
}

TEST_F(Dimensions, RemovedConstraintsTakeTheirBoundsAlong)
{
  addcons(4);
  // Each lower bound equals the original index, which makes a survivor recognizable after
  // renumbering.
  for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_LO, i, 0), 0);
  const int32_t gone[] = {2, 0};
  ASSERT_EQ(ZLM_removecons(task, 2, gone), 0);
  ASSERT_EQ(count(ZLM_getnumcon), 2);
  for (int32_t i = 0; i < 2; ++i) {
    double bl = 0;
    ASSERT_EQ(ZLM_getconbound(task, i, nullptr, &bl, nullptr), 0);
    // Constraints 1 and 3 survive as 0 and 1, so the bounds are 1 and 3, or 2i + 1. The removal
    // list is deliberately given out of order.
    EXPECT_EQ(bl, 2 * i + 1);
  }
  // The last one goes without reordering.
  const int32_t last[] = {1};
  ASSERT_EQ(ZLM_removecons(task, 1, last), 0);
  EXPECT_EQ(conname(0), "c1");
}

TEST_F(Dimensions, RemovedVariablesRenumberTermsTypesAndIntegers)
{
  addvars(4);
  for (int32_t j = 0; j < 4; ++j) {
    ASSERT_EQ(ZLM_putcj(task, j, 10.0 + j), 0);
    // Variables 1 and 3 become the integer ones.
    ASSERT_EQ(ZLM_putvartype(task, j, j % 2), 0);
  }
  const int32_t i[] = {2, 3}, jj[] = {1, 0};
  const double v[] = {5.0, 7.0};
  ASSERT_EQ(ZLM_putqobj(task, 2, i, jj, v), 0);
  ASSERT_EQ(count(ZLM_getnumintvar), 2);

  const int32_t gone[] = {0};
  ASSERT_EQ(ZLM_removevars(task, 1, gone), 0);
  EXPECT_EQ(varname(0), "x1");
  double c = 0, q = 0;
  ASSERT_EQ(ZLM_getcj(task, 0, &c), 0);
  // Old variable 1 moved to index 0 and brought its cost of 10 + 1 along.
  EXPECT_EQ(c, 11.0);
  ASSERT_EQ(ZLM_getqobjij(task, 1, 0, &q), 0);  // was (2, 1)
  EXPECT_EQ(q, 5.0);
  int32_t n = 0;
  ASSERT_EQ(ZLM_getnumqobjnz(task, &n), 0);
  EXPECT_EQ(n, 1);  // (3, 0) went with variable 0
  EXPECT_EQ(count(ZLM_getnumintvar), 2);

  // Removing the integer variables leaves a problem without any.
  const int32_t ints[] = {2, 0};
  ASSERT_EQ(ZLM_removevars(task, 2, ints), 0);
  EXPECT_EQ(varname(0), "x2");
  EXPECT_EQ(count(ZLM_getnumintvar), 0);
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  int32_t type = -1;
  // Index 2 held the integer variable x3 before the removal. A new variable there must start as
  // continuous and not take over the old type.
  ASSERT_EQ(ZLM_getvartype(task, 2, &type), 0);
  EXPECT_EQ(type, ZLM_VAR_TYPE_CONT);
  EXPECT_EQ(count(ZLM_getnumintvar), 0);
}

// Which member of a cone may go: the first of a quadratic cone, the first
// two of a rotated quadratic or power cone and any of an exponential cone
// are needed; a zero cone loses members freely.
TEST_F(Dimensions, ConeMembersThatCannotBeRemoved)
{
  struct row {
    int32_t ct;
    double par;
    int32_t position;
    bool refused;
  } rows[] = {
      {ZLM_CT_QUAD, 0, 0, true},  {ZLM_CT_QUAD, 0, 1, false}, {ZLM_CT_RQUAD, 0, 1, true},
      {ZLM_CT_RQUAD, 0, 2, false}, {ZLM_CT_PEXP, 0, 2, true},  {ZLM_CT_DEXP, 0, 0, true},
      {ZLM_CT_PPOW, 0.5, 1, true}, {ZLM_CT_DPOW, 0.5, 2, false}, {ZLM_CT_ZERO, 0, 0, false},
  };
  for (const row &r : rows) {
    ASSERT_EQ(ZLM_resizetask(task, 0, 0, 0, 0, 0), 0);
    addvars(3);
    // The order differs from the variable order, so the position within the cone and the variable
    // index cannot be confused: position 0 is variable 2.
    const int32_t members[] = {2, 0, 1};
    ASSERT_EQ(ZLM_appendcone(task, r.ct, r.par, 3, members), 0);
    ASSERT_EQ(ZLM_putconename(task, 0, "k0"), 0);
    const int32_t gone[] = {members[r.position]};
    const ZLMrescodee code = ZLM_removevars(task, 1, gone);
    EXPECT_EQ(code, r.refused ? ZLM_RES_ERR_REMOVE_CONE_VARIABLE : 0) << r.ct << " " << r.position;
    int32_t nummem = 0;
    ASSERT_EQ(ZLM_getnumconemem(task, 0, &nummem), 0);
    // A refusal leaves all three members in place, and an accepted removal takes out just the one.
    EXPECT_EQ(nummem, r.refused ? 3 : 2);
  }
  ASSERT_EQ(ZLM_resizetask(task, 0, 0, 0, 0, 0), 0);
  addvars(2);
  const int32_t members[] = {0, 1};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 2, members), 0);
  ASSERT_EQ(ZLM_putconename(task, 0, "k0"), 0);
  // The count is 1, so only the first entry, variable 0, is to be removed. It leads the quadratic
  // cone and is needed.
  EXPECT_EQ(ZLM_removevars(task, 1, members), ZLM_RES_ERR_REMOVE_CONE_VARIABLE);
  EXPECT_EQ(message(), "If variable 0 ('x0') is removed, then cone 0 ('k0') will be invalid.\n");
}

TEST_F(Dimensions, RemovedConesFreeTheirMembers)
{
  addvars(4);
  const int32_t first[] = {0, 1}, second[] = {2, 3};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 2, first), 0);
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_RQUAD, 0, 2, second), 0);
  const int32_t bad[] = {2};
  // Two cones exist, so index 2 is one past the last.
  EXPECT_EQ(ZLM_removecones(task, 1, bad), ZLM_RES_ERR_CONE_INDEX);
  const int32_t gone[] = {0};
  ASSERT_EQ(ZLM_removecones(task, 1, gone), 0);
  int32_t ct = -1, nummem = 0;
  std::array<int32_t, 2> mem{};
  ASSERT_EQ(ZLM_getcone(task, 0, &ct, nullptr, &nummem, mem.data()), 0);
  EXPECT_EQ(ct, ZLM_CT_RQUAD);
  // The rotated cone moved from index 1 to 0, but its members keep their numbers because no
  // variable was removed.
  EXPECT_EQ(mem, (std::array<int32_t, 2>{2, 3}));
  // The members of the removed cone are free, those of the kept one name it.
  EXPECT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 2, first), 0);
  // Variable 3 belongs to the cone that moved. The message has to name cone 0, its new index, so
  // the link from variable to cone must follow the renumbering.
  const int32_t overlap[] = {3};
  EXPECT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 1, overlap), ZLM_RES_ERR_CONE_OVERLAP_APPEND);
  EXPECT_EQ(message(), "Variable 'x3' (3) is a member of cone '' (0).\n");
}

TEST_F(Dimensions, RemovedMatrixVariablesReportEveryBadEntry)
{
  const int32_t dims[] = {2, 3, 4};
  ASSERT_EQ(ZLM_appendbarvars(task, 3, dims), 0);
  std::vector<int32_t> codes;
  ASSERT_EQ(ZLM_putresponsefunc(
                task,
                [](void *h, ZLMrescodee r, const char *) {
                  static_cast<std::vector<int32_t> *>(h)->push_back(r);
                  return r;
                },
                &codes),
            0);
  const int32_t bad[] = {-1, 5};
  // Both entries are reported in list order, and the return value is the code of the last.
  EXPECT_EQ(ZLM_removebarvars(task, 2, bad), ZLM_RES_ERR_INDEX_ARR_IS_TOO_LARGE);
  EXPECT_EQ(codes, (std::vector<int32_t>{ZLM_RES_ERR_INDEX_ARR_IS_TOO_SMALL,
                                         ZLM_RES_ERR_INDEX_ARR_IS_TOO_LARGE}));
  const int32_t gone[] = {0};
  ASSERT_EQ(ZLM_removebarvars(task, 1, gone), 0);
  int32_t dim = 0;
  ASSERT_EQ(ZLM_getdimbarvarj(task, 0, &dim), 0);
  EXPECT_EQ(dim, 3);
  // Orders 3 and 4 remain. The offset of the second is recomputed from the new first one, 3*4/2 =
  // 6, where it was 3 before the removal.
  EXPECT_EQ(zolmadat_getbarvaroffset(task, 1), 6);
}

// Dropping the last variables keeps only the terms and members below.
TEST_F(Dimensions, DroppingTrailingVariables)
{
  addvars(5);
  const int32_t qi[] = {4, 3, 2, 2}, qj[] = {1, 3, 1, 2};
  const double qv[] = {1, 2, 3, 4};
  ASSERT_EQ(ZLM_putqobj(task, 4, qi, qj, qv), 0);
  const int32_t members[] = {4, 0, 2};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_ZERO, 0, 3, members), 0);
  // Variables 3 and 4 go. The terms (4,1) and (3,3) each name one of them and go too, which leaves
  // the values 3 and 4.
  zolmadat_dropvars(task, 2);
  std::array<int32_t, 4> i{}, j{};
  std::array<double, 4> v{};
  int32_t n = 0;
  ASSERT_EQ(ZLM_getqobj(task, 4, &n, i.data(), j.data(), v.data()), 0);
  ASSERT_EQ(n, 2);
  // The sum does not depend on the order in which the two terms come back.
  EXPECT_EQ(v[0] + v[1], 7.0);  // (2,1) and (2,2)
  std::array<int32_t, 3> mem{};
  int32_t nummem = 0;
  ASSERT_EQ(ZLM_getcone(task, 0, nullptr, nullptr, &nummem, mem.data()), 0);
  ASSERT_EQ(nummem, 2);
  // Member 4 stood first in the cone; the remaining ones close up and keep their order, 0 before
  // 2.
  EXPECT_EQ(mem[0], 0);
  EXPECT_EQ(mem[1], 2);
  // The dropped variables' slots belong to no cone any more.
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  // The new variables take the indices 3 and 4 again. Had the cone link of old variable 4 stayed
  // behind, this append would be refused as an overlap.
  const int32_t fresh[] = {3, 4};
  EXPECT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 2, fresh), 0);
}

TEST_F(Dimensions, QuadraticCapacityAndResizing)
{
  addvars(3);
  const int32_t i[] = {0, 1, 2}, j[] = {0, 1, 2};
  const double v[] = {1, 1, 1};
  ASSERT_EQ(ZLM_putqobj(task, 3, i, j, v), 0);
  // Three terms are stored, so a capacity of 2 is refused.
  EXPECT_EQ(ZLM_putmaxnumqnz(task, 2), ZLM_RES_ERR_MAXNUMQNZ);
  EXPECT_EQ(ZLM_putmaxnumqnz(task, 10), 0);
  int64_t maxq = 0;
  ASSERT_EQ(ZLM_getmaxnumqnz64(task, &maxq), 0);
  EXPECT_EQ(maxq, 10);

  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 7), 0);
  // Resizing drops the items and sets new capacities, but the parameters stay: the log level of 7
  // set just before is read back below.
  ASSERT_EQ(ZLM_resizetask(task, 5, 6, 2, 0, 4), 0);
  EXPECT_EQ(count(ZLM_getnumvar), 0);
  EXPECT_EQ(count(ZLM_getmaxnumcon), 5);
  EXPECT_EQ(count(ZLM_getmaxnumvar), 6);
  EXPECT_EQ(count(ZLM_getmaxnumcone), 2);
  ASSERT_EQ(ZLM_getmaxnumqnz64(task, &maxq), 0);
  EXPECT_EQ(maxq, 4);
  int32_t log = 0;
  ASSERT_EQ(ZLM_getintparam(task, ZLM_IPAR_LOG, &log), 0);
  EXPECT_EQ(log, 7);
  // The resize removed the quadratic terms, so a capacity of 0 is allowed now, and the index array
  // is expected to be a null pointer afterwards.
  ASSERT_EQ(ZLM_putmaxnumqnz(task, 0), 0);
  EXPECT_EQ(task->qsubi, nullptr);
}

}  // namespace
