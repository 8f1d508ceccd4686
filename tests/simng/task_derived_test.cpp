// The data a task's problem derives on demand: the row-wise copies of the
// TRM and PWL parts, bound propagation with its two bound sets, the
// singleton values, the mean cost step of the terms, the disjoint row sets
// and the column pattern of the matrix products, and when an append or a
// change marks them stale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "simng/simcodes.h"
#include "simng/task.h"
#include "simng/task_fixture.h"

namespace {

using simtask_test::Env;
using simtask_test::TaskPtr;

constexpr double kInf = std::numeric_limits<double>::infinity();

// A column outside terms with lower bound 0 and no upper bound.
void plain(simtask &t, double cost, std::vector<int32_t> rows, std::vector<double> vals)
{
  ASSERT_EQ(t.append_var(cost, static_cast<int32_t>(rows.size()), rows.data(), vals.data(), 1, 0.0,
                         0, 0.0, 0, 0, 1),
            SIM_RES_OK);
}

// A term of costs.size() pieces, each of width 1 from 0 on (the last one
// without an upper bound), the first passing the entries.
void term(simtask &t, std::vector<double> costs, std::vector<int32_t> rows,
          std::vector<double> vals, uint8_t singleton = 0)
{
  const int32_t size = static_cast<int32_t>(costs.size());
  for (int32_t k = 0; k < size; ++k) {
    const bool first = k == 0, last = k == size - 1;
    ASSERT_EQ(t.append_var(costs[k], first ? static_cast<int32_t>(rows.size()) : 0,
                           first ? rows.data() : nullptr, first ? vals.data() : nullptr, 1, 0.0,
                           last ? 0 : 1, 1.0, singleton, k, size),
              SIM_RES_OK);
  }
}

// Fixed column of one entry −1 in row i.
void negslack(simtask &t, int32_t i)
{
  const double v = -1.0;
  ASSERT_EQ(t.append_var(0.0, 1, &i, &v, 1, 0.0, 1, 0.0, 0, 0, 1), SIM_RES_OK);
}

TEST(TaskDerived, RowCopiesSeparateTheColumnsOutsideTermsFromTheTerms)
{
  Env env;
  TaskPtr t(env.sys);
  ASSERT_EQ(t->new_problem(3, 6, 2, 20), SIM_RES_OK);
  const double b[3] = {1.0, 2.0, 3.0};
  ASSERT_EQ(t->append_cons(3, b), SIM_RES_OK);
  plain(*t, 1.0, {2, 0}, {5.0, 6.0});
  term(*t, {1.0, 2.0, 3.0}, {0, 2}, {7.0, 8.0});
  plain(*t, 1.0, {0, 1}, {9.0, 10.0});
  simtask_problem &p = t->problem;
  simtask_info info{};
  p.make_rowwise(&info);
  EXPECT_EQ(p.rows_state, 2);
  EXPECT_GT(info.ticks, 0);
  EXPECT_EQ(info.tickstot[SIM_TIMING_TRANSPOSE], info.ticks);

  // TRM part: columns 0 and 4 (the pieces hold no TRM entries), each row in
  // increasing column order.
  const lopro_rowstore &tr = p.trmrows;
  EXPECT_EQ(tr.rowptr, (std::vector<int64_t>{0, 2, 3, 4}));
  EXPECT_EQ(tr.rownz, (std::vector<int32_t>{2, 1, 1}));
  EXPECT_EQ(tr.idx, (std::vector<int32_t>{0, 4, 4, 0}));
  EXPECT_EQ(tr.val, (std::vector<double>{6.0, 9.0, 10.0, 5.0}));
  // PWL part: the term's entries once, indexed by the term.
  const lopro_rowstore &pr = p.pwlrows;
  EXPECT_EQ(pr.rowptr, (std::vector<int64_t>{0, 1, 1, 2}));
  EXPECT_EQ(pr.idx, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(pr.val, (std::vector<double>{7.0, 8.0}));
  EXPECT_EQ(tr.room, 16);
  EXPECT_EQ(pr.room, 18);

  // Built once: a second call charges nothing; an append marks it stale.
  const int64_t before = info.ticks;
  p.make_rowwise(&info);
  EXPECT_EQ(info.ticks, before);
  plain(*t, 0.0, {1}, {1.0});
  EXPECT_EQ(p.rows_state, 0);
  p.make_rowwise(nullptr);
  EXPECT_EQ(p.trmrows.rownz, (std::vector<int32_t>{2, 2, 1}));
}

TEST(TaskDerived, ProblemWithoutRowsHasEmptyRowCopies)
{
  Env env;
  TaskPtr t(env.sys);
  ASSERT_EQ(t->new_problem(0, 0, 0, 7), SIM_RES_OK);
  simtask_problem &p = t->problem;
  p.make_rowwise(nullptr);
  EXPECT_EQ(p.trmrows.rowptr, (std::vector<int64_t>{0}));
  EXPECT_EQ(p.trmrows.room, 7);
  p.make_disjointrows(nullptr);
  EXPECT_EQ(p.trm_disjoint_count, 0);
  p.propagate_bounds(1e-9, nullptr);
  EXPECT_TRUE(p.propbnd.bkx.empty());
  EXPECT_TRUE(p.implbnd.fixx.empty());
  p.make_colpattern(nullptr);
  EXPECT_EQ(p.pat_runs, 0);
  p.make_pwl_meanstep();
  EXPECT_EQ(p.pwl_meanstep, 0.0);
}

TEST(TaskDerived, SingletonValuesAndMeanCostStep)
{
  Env env;
  TaskPtr t(env.sys);
  ASSERT_EQ(t->new_problem(3, 8, 2, 20), SIM_RES_OK);
  const double b[3] = {1.0, 2.0, 3.0};
  ASSERT_EQ(t->append_cons(3, b), SIM_RES_OK);
  plain(*t, 1.0, {0, 1, 2}, {1.0, 1.0, 1.0});
  const int32_t row0 = 0;
  const double v0 = -2.5;
  ASSERT_EQ(t->append_var(0.0, 1, &row0, &v0, 1, 0.0, 0, 0.0, 1, 0, 1), SIM_RES_OK);
  // A singleton term registers its last piece for the row of its entry.
  term(*t, {1.0, 2.0, 5.0}, {2}, {4.0}, 1);
  term(*t, {0.0, 4.0}, {1}, {3.0});
  simtask_problem &p = t->problem;
  EXPECT_EQ(p.consingleton, (std::vector<int32_t>{1, -1, 4}));
  simtask_info info{};
  p.make_slackcoef(&info);
  EXPECT_EQ(p.slackcoef, (std::vector<double>{-2.5, 0.0, 4.0}));
  EXPECT_EQ(info.ticks, 3 * 332);

  // 2 terms / (2/(5−1) + 1/(4−0)).
  p.make_pwl_meanstep();
  EXPECT_EQ(p.pwl_meanstep_state, 2);
  EXPECT_DOUBLE_EQ(p.pwl_meanstep, 2.0 / 0.75);
}

// Every pair of selected rows shares no column of the part (the store given
// by rows).
void expect_disjoint(const simtask_problem &p, const std::vector<uint32_t> &bits,
                     const lopro_rowstore &rs, int32_t count, int32_t nz)
{
  std::set<int32_t> used;
  int32_t rows = 0, entries = 0;
  for (int32_t i = 0; i < p.numcon; ++i) {
    if (!((bits[i / 32] >> (i % 32)) & 1u)) continue;
    ++rows;
    for (int64_t k = rs.rowptr[i]; k < rs.rowptr[i + 1]; ++k) {
      EXPECT_TRUE(used.insert(rs.idx[k]).second) << "row " << i << " shares " << rs.idx[k];
      ++entries;
    }
  }
  EXPECT_EQ(rows, count);
  EXPECT_EQ(entries, nz);
}

TEST(TaskDerived, DisjointRowSetsShareNoColumnOrTerm)
{
  Env env;
  TaskPtr t(env.sys);
  ASSERT_EQ(t->new_problem(5, 10, 3, 40), SIM_RES_OK);
  const double b[5] = {1, 1, 1, 1, 1};
  ASSERT_EQ(t->append_cons(5, b), SIM_RES_OK);
  plain(*t, 1.0, {0, 1}, {1.0, 1.0});
  plain(*t, 1.0, {1, 2, 3}, {1.0, 1.0, 1.0});
  plain(*t, 1.0, {4}, {1.0});
  plain(*t, 1.0, {3, 4}, {1.0, 2.0});
  term(*t, {1.0, 2.0}, {0, 4}, {1.0, 1.0});
  term(*t, {1.0, 2.0}, {2}, {1.0});
  simtask_problem &p = t->problem;
  p.make_disjointrows(nullptr);
  EXPECT_EQ(p.disjoint_state, 2);
  EXPECT_EQ(p.rows_state, 2);
  expect_disjoint(p, p.trm_disjoint, p.trmrows, p.trm_disjoint_count, p.trm_disjoint_nz);
  expect_disjoint(p, p.pwl_disjoint, p.pwlrows, p.pwl_disjoint_count, p.pwl_disjoint_nz);
  // Greedy from the shortest rows (empty ones included): TRM rows 0, 2 and
  // 4; PWL rows 1 and 3 (empty), one of the rows 0 and 4 of term 0, and
  // row 2 of term 1.
  EXPECT_EQ(p.trm_disjoint_count, 3);
  EXPECT_EQ(p.trm_disjoint_nz, 4);
  EXPECT_EQ(p.pwl_disjoint_count, 4);
  EXPECT_EQ(p.pwl_disjoint_nz, 2);
}

// The columns of a pattern case: lead empty columns, a block of negslack
// columns (the first ident of them in rows 0, 1, ..., the others from row
// ident + 1 on), trail empty columns, then long columns of 3 entries.
struct PatternCase {
  int32_t lead, ident, extra, trail, longcols;
  std::vector<uint32_t> runs;
};

TEST(TaskDerived, ColumnPatternOfTheLeadingBlockAndRunCodes)
{
  const PatternCase cases[] = {
      // Seven identity columns give no code of their own: they open a
      // homogeneous run that the long columns join.
      {0, 7, 0, 0, 3, {20}},
      // From eight on they make the first code 2·8 + 1.
      {0, 8, 0, 0, 3, {17, 6}},
      // Leading empty columns come before the block and the codes. After
      // the identity code, the extra block column opens a homogeneous run
      // of 1 (3), which the empty and the long columns join (mixed, 10).
      {2, 8, 1, 2, 2, {17, 10}},
  };
  for (const PatternCase &pc : cases) {
    SCOPED_TRACE(testing::Message() << "lead " << pc.lead << " ident " << pc.ident);
    Env env;
    TaskPtr t(env.sys);
    const int32_t m = 12;
    ASSERT_EQ(t->new_problem(m, 40, 0, 200), SIM_RES_OK);
    std::vector<double> b(m, 1.0);
    ASSERT_EQ(t->append_cons(m, b.data()), SIM_RES_OK);
    for (int32_t k = 0; k < pc.lead; ++k) plain(*t, 0.0, {}, {});
    for (int32_t k = 0; k < pc.ident; ++k) negslack(*t, k);
    for (int32_t k = 0; k < pc.extra; ++k) negslack(*t, pc.ident + 1 + k);
    for (int32_t k = 0; k < pc.trail; ++k) plain(*t, 0.0, {}, {});
    for (int32_t k = 0; k < pc.longcols; ++k) plain(*t, 1.0, {0, 5, 9}, {1.0, 2.0, 3.0});
    simtask_problem &p = t->problem;
    p.make_colpattern(nullptr);
    EXPECT_EQ(p.pat_state, 2);
    EXPECT_EQ(p.pat_lead_empty, pc.lead);
    EXPECT_EQ(p.pat_ident, pc.ident);
    EXPECT_EQ(p.pat_negslack, pc.ident + pc.extra);
    EXPECT_EQ(p.pat_all_fixed, 1);
    EXPECT_EQ(p.pat_trail_empty, pc.trail);
    EXPECT_EQ(p.pat_contiguous, 1);
    EXPECT_EQ(p.pat_rows_alone, 0);  // the row copies were not built
    EXPECT_EQ(p.pat_run, pc.runs);
    EXPECT_EQ(p.pat_runs, static_cast<int32_t>(p.pat_run.size()));
    int64_t total = 0;
    for (uint32_t w : p.pat_run) total += w / 2;
    EXPECT_EQ(total, p.numvar - pc.lead);
    int32_t inblock = 0;
    for (int32_t i = 0; i < m; ++i) inblock += p.pat_rowcount[i];
    EXPECT_EQ(inblock, pc.ident + pc.extra);

    // With the row copies built, each row's block entries stand first.
    p.make_rowwise(nullptr);
    p.pat_state = 0;
    p.make_colpattern(nullptr);
    EXPECT_EQ(p.pat_rows_alone, 1);
  }
}

TEST(TaskDerived, LeadingBlockStopsAtAFreeOrPositiveColumn)
{
  Env env;
  TaskPtr t(env.sys);
  ASSERT_EQ(t->new_problem(4, 10, 0, 40), SIM_RES_OK);
  const double b[4] = {1, 1, 1, 1};
  ASSERT_EQ(t->append_cons(4, b), SIM_RES_OK);
  negslack(*t, 0);
  negslack(*t, 1);
  // Value −1 but not fixed: ends the block.
  const int32_t r2 = 2;
  const double v = -1.0;
  ASSERT_EQ(t->append_var(0.0, 1, &r2, &v, 1, 0.0, 1, 1.0, 0, 0, 1), SIM_RES_OK);
  negslack(*t, 3);
  simtask_problem &p = t->problem;
  p.make_rowwise(nullptr);
  p.make_colpattern(nullptr);
  EXPECT_EQ(p.pat_negslack, 2);
  EXPECT_EQ(p.pat_ident, 2);
  EXPECT_EQ(p.pat_rows_alone, 1);
  EXPECT_EQ(p.pat_rowcount, (std::vector<int32_t>{1, 1, 0, 0}));
}

TEST(TaskDerived, PropagationImpliesBoundsAndRelaxesTheRedundantOnes)
{
  Env env;
  TaskPtr t(env.sys);
  ASSERT_EQ(t->new_problem(1, 3, 0, 10), SIM_RES_OK);
  const double b = 1.0;
  ASSERT_EQ(t->append_cons(1, &b), SIM_RES_OK);
  const int32_t rows[1] = {0};
  const double one = 1.0;
  // x0 + x1 = 1, 0 ≤ x ≤ 10: the row implies x ≤ 1, so the own upper bounds
  // are redundant.
  ASSERT_EQ(t->append_var(1.0, 1, rows, &one, 1, 0.0, 1, 10.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t->append_var(1.0, 1, rows, &one, 1, 0.0, 1, 10.0, 0, 0, 1), SIM_RES_OK);
  simtask_problem &p = t->problem;
  simtask_info info{};
  p.propagate_bounds(1e-9, &info);
  EXPECT_EQ(p.prop_state, 2);
  EXPECT_GT(info.ticks, 0);
  for (int32_t j = 0; j < 2; ++j) {
    SCOPED_TRACE(j);
    EXPECT_TRUE(p.implbnd.lower_finite(j));
    EXPECT_TRUE(p.implbnd.upper_finite(j));
    // Implied bounds carry a small safety margin.
    EXPECT_GE(p.implbnd.bux[j], 1.0);
    EXPECT_NEAR(p.implbnd.bux[j], 1.0, 1e-5);
    EXPECT_EQ(p.implbnd.blx[j], 0.0);
    EXPECT_TRUE(p.propbnd.lower_finite(j));
    // The relaxed set keeps the problem's own values.
    EXPECT_EQ(p.propbnd.bux, p.bux.data());
    EXPECT_EQ(p.propbnd.blx, p.blx.data());
  }
  EXPECT_FALSE(p.propbnd.upper_finite(0) && p.propbnd.upper_finite(1));
  EXPECT_GE(p.prop_count, 1);
  EXPECT_EQ(p.prop_cap, p.numanz);
  for (int64_t k = 0; k < p.prop_count; ++k) {
    EXPECT_EQ(p.prop_list[k], 0);
    EXPECT_EQ(p.prop_list2[k] % 2, 0);  // upper bounds
    EXPECT_LT(p.prop_list2[k] / 2, 2);
  }
  EXPECT_EQ(p.prop_result, 0.0);
  EXPECT_EQ(p.prop_result2, -1);

  // A bound change marks the data stale; the next build sees a conflict:
  // x0 + x1 = 1 with x ≤ 0.25 each cannot hold.
  EXPECT_EQ(t->put_bound(0, 1, 0.0, 1, 0.25), SIM_RES_OK);
  EXPECT_EQ(p.prop_state, 0);
  EXPECT_EQ(t->put_bound(1, 1, 0.0, 1, 0.25), SIM_RES_OK);
  p.propagate_bounds(1e-9, nullptr);
  EXPECT_GT(p.prop_result, 0.0);
  EXPECT_EQ(p.prop_result2, 0);
  EXPECT_LT(p.prop_result3 / 2, 2);

  // A refused change has marked the data stale as well.
  p.propagate_bounds(1e-9, nullptr);
  EXPECT_EQ(t->put_bound(0, 1, 3.0, 1, 2.0), SIM_RES_INCONSISTENT_BOUND);
  EXPECT_EQ(p.prop_state, 0);
  EXPECT_EQ(p.bux[0], 0.25);

  // A right-hand side change too; release frees the lists.
  EXPECT_EQ(t->put_rhs(0, 0.5), SIM_RES_OK);
  EXPECT_EQ(p.prop_state, 0);
  p.release_propagation();
  EXPECT_TRUE(p.prop_list.empty());
  EXPECT_EQ(p.propbnd.blx, nullptr);
}

TEST(TaskDerived, BoundSetBitsFollowTheColumns)
{
  lopro_bounds s;
  s.reset(0);
  EXPECT_TRUE(s.bkx.empty());
  EXPECT_TRUE(s.fixx.empty());
  s.reset(40);
  EXPECT_EQ(s.bkx.size(), 3u);
  EXPECT_EQ(s.fixx.size(), 2u);
  s.put(17, true, 2.0, true, 2.0);
  s.put(33, false, -kInf, true, 4.0);
  EXPECT_TRUE(s.lower_finite(17));
  EXPECT_TRUE(s.upper_finite(17));
  EXPECT_TRUE(s.fixed(17));
  EXPECT_EQ(s.bkx[1], 3u << 2);
  EXPECT_FALSE(s.lower_finite(33));
  EXPECT_TRUE(s.upper_finite(33));
  EXPECT_FALSE(s.fixed(33));
  EXPECT_EQ(s.fixx[1], 0u);
  s.put(17, true, 2.0, true, 3.0);
  EXPECT_FALSE(s.fixed(17));
}

}  // namespace
