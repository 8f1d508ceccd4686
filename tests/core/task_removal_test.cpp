// Removal of constraints and variables against a task built fresh: a
// seeded task with names, bounds, a stored solution and quadratic terms of
// its constraints goes through a sequence of removals (rows near the end and
// from the front, the last row alone, columns in between, the matrix held by
// rows or with a pending change at the time of a removal), and after every
// step each item it reads back matches a task that was built with only the
// items that are left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "zolma.h"

namespace {

// The problem by original row and column numbers; live lists which of them
// are left, in their current order.
struct Model {
  std::map<std::pair<int32_t, int32_t>, double> a;
  std::vector<std::tuple<int32_t, int32_t, int32_t, double>> q;  // row, i >= j, value
  std::vector<int32_t> rows, cols;
  std::vector<double> xc, y, xx;
  std::vector<int32_t> skc;
};

// Everything the comparison reads from a task; matrix entries and
// quadratic terms as sorted lists, since their order within a row or
// column follows the store's history.
struct Snapshot {
  std::vector<std::tuple<int32_t, int32_t, double>> bycol, byrow, q;
  std::vector<std::tuple<int32_t, double, double>> conbounds, varbounds;
  std::vector<std::string> connames, varnames;
  std::vector<double> xc, y, xx;
  std::vector<int32_t> skc;
};

std::string name(ZLMtask_t task, bool con, int32_t k)
{
  char text[64] = {};
  EXPECT_EQ(con ? ZLM_getconname(task, k, 64, text) : ZLM_getvarname(task, k, 64, text), 0);
  return text;
}

Snapshot snapshot(ZLMtask_t task)
{
  Snapshot s;
  int32_t m = 0, n = 0;
  EXPECT_EQ(ZLM_getnumcon(task, &m), 0);
  EXPECT_EQ(ZLM_getnumvar(task, &n), 0);
  std::vector<int32_t> sub(static_cast<size_t>(std::max(m, n) + 1));
  std::vector<double> val(sub.size());
  for (int32_t j = 0; j < n; ++j) {
    int32_t nz = 0;
    EXPECT_EQ(ZLM_getacol(task, j, &nz, sub.data(), val.data()), 0);
    for (int32_t k = 0; k < nz; ++k) s.bycol.emplace_back(sub[k], j, val[k]);
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    EXPECT_EQ(ZLM_getvarbound(task, j, &bk, &bl, &bu), 0);
    s.varbounds.emplace_back(bk, bl, bu);
    s.varnames.push_back(name(task, false, j));
  }
  for (int32_t i = 0; i < m; ++i) {
    int32_t nz = 0;
    EXPECT_EQ(ZLM_getarow(task, i, &nz, sub.data(), val.data()), 0);
    for (int32_t k = 0; k < nz; ++k) s.byrow.emplace_back(i, sub[k], val[k]);
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    EXPECT_EQ(ZLM_getconbound(task, i, &bk, &bl, &bu), 0);
    s.conbounds.emplace_back(bk, bl, bu);
    s.connames.push_back(name(task, true, i));
    int32_t nq = 0;
    EXPECT_EQ(ZLM_getnumqconknz(task, i, &nq), 0);
    std::vector<int32_t> qi(static_cast<size_t>(nq) + 1), qj(qi.size());
    std::vector<double> qv(qi.size());
    int32_t got = 0;
    EXPECT_EQ(ZLM_getqconk(task, i, nq, &got, qi.data(), qj.data(), qv.data()), 0);
    for (int32_t k = 0; k < got; ++k) s.q.emplace_back(i, qi[k] * n + qj[k], qv[k]);
  }
  std::sort(s.bycol.begin(), s.bycol.end());
  std::sort(s.byrow.begin(), s.byrow.end());
  std::sort(s.q.begin(), s.q.end());
  s.xc.resize(m + 1);
  s.y.resize(m + 1);
  s.skc.resize(m + 1);
  s.xx.resize(n + 1);
  EXPECT_EQ(ZLM_getxc(task, ZLM_SOL_ITR, s.xc.data()), 0);
  EXPECT_EQ(ZLM_gety(task, ZLM_SOL_ITR, s.y.data()), 0);
  EXPECT_EQ(ZLM_getskc(task, ZLM_SOL_ITR, s.skc.data()), 0);
  EXPECT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, s.xx.data()), 0);
  return s;
}

// Bounds and names follow from the original numbers.
double lower(int32_t orig) { return -1.0 - orig; }
double upper(int32_t orig) { return 2.0 + orig; }

class TaskRemoval : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    std::mt19937 rng(20270102);
    constexpr int32_t m = 60, n = 40;
    for (int32_t j = 0; j < n; ++j)
      for (int32_t k = 0; k < 4; ++k)
        model.a[{static_cast<int32_t>(rng() % m), j}] = 1.0 + static_cast<double>(rng() % 97);
    for (int32_t k = 0; k < 30; ++k) {
      const int32_t i = static_cast<int32_t>(rng() % m), u = static_cast<int32_t>(rng() % n),
                    v = static_cast<int32_t>(rng() % n);
      if (std::none_of(model.q.begin(), model.q.end(), [&](const auto &t) {
            return std::get<0>(t) == i && std::get<1>(t) == std::max(u, v) &&
                   std::get<2>(t) == std::min(u, v);
          }))
        model.q.emplace_back(i, std::max(u, v), std::min(u, v), 0.5 + k);
    }
    for (int32_t i = 0; i < m; ++i) {
      model.rows.push_back(i);
      model.xc.push_back(10.0 * i + 0.25);
      model.y.push_back(-3.0 * i);
      model.skc.push_back(i % 3 == 0 ? ZLM_SK_LOW : ZLM_SK_BAS);
    }
    for (int32_t j = 0; j < n; ++j) {
      model.cols.push_back(j);
      model.xx.push_back(0.5 * j);
    }
    task = build(true);
  }
  void TearDown() override
  {
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }

  // The task of the live items; with mixed set the entries of odd columns
  // go in through the rows, the others as columns whose rows are listed
  // from the highest down.
  ZLMtask_t build(bool mixed)
  {
    const auto m = static_cast<int32_t>(model.rows.size()),
               n = static_cast<int32_t>(model.cols.size());
    std::map<int32_t, int32_t> row, col;
    for (int32_t i = 0; i < m; ++i) row[model.rows[i]] = i;
    for (int32_t j = 0; j < n; ++j) col[model.cols[j]] = j;
    ZLMtask_t t = nullptr;
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    EXPECT_EQ(ZLM_appendcons(t, m), 0);
    EXPECT_EQ(ZLM_appendvars(t, n), 0);
    std::vector<std::vector<std::pair<int32_t, double>>> bycol(n), byrow(m);
    for (const auto &[pos, v] : model.a) {
      if (!row.count(pos.first) || !col.count(pos.second)) continue;
      const int32_t i = row[pos.first], j = col[pos.second];
      if (mixed && model.cols[j] % 2)
        byrow[i].emplace_back(j, v);
      else
        bycol[j].emplace_back(i, v);
    }
    // A row put replaces the whole row: the rows go first, then the columns
    // that were not in them.
    for (int32_t i = 0; i < m; ++i) {
      std::vector<int32_t> sub;
      std::vector<double> val;
      for (const auto &[j, v] : byrow[i]) {
        sub.push_back(j);
        val.push_back(v);
      }
      if (!sub.empty())
        EXPECT_EQ(ZLM_putarow(t, i, static_cast<int32_t>(sub.size()), sub.data(), val.data()), 0);
    }
    for (int32_t j = 0; j < n; ++j) {
      std::vector<int32_t> sub;
      std::vector<double> val;
      for (auto e = bycol[j].rbegin(); e != bycol[j].rend(); ++e) {
        sub.push_back(e->first);
        val.push_back(e->second);
      }
      if (!sub.empty())
        EXPECT_EQ(ZLM_putacol(t, j, static_cast<int32_t>(sub.size()), sub.data(), val.data()), 0);
      EXPECT_EQ(ZLM_putvarbound(t, j, ZLM_BK_RA, lower(model.cols[j]), upper(model.cols[j])), 0);
      EXPECT_EQ(ZLM_putvarname(t, j, ("x" + std::to_string(model.cols[j])).c_str()), 0);
    }
    for (int32_t i = 0; i < m; ++i) {
      const int32_t o = model.rows[i];
      EXPECT_EQ(ZLM_putconbound(t, i, o % 2 ? ZLM_BK_UP : ZLM_BK_RA, lower(o), upper(o)), 0);
      EXPECT_EQ(ZLM_putconname(t, i, ("c" + std::to_string(o)).c_str()), 0);
      std::vector<int32_t> qi, qj;
      std::vector<double> qv;
      for (const auto &[r, u, v, w] : model.q) {
        if (r != o || !col.count(u) || !col.count(v)) continue;
        qi.push_back(col[u]);
        qj.push_back(col[v]);
        qv.push_back(w);
      }
      if (!qi.empty())
        EXPECT_EQ(
            ZLM_putqconk(t, i, static_cast<int32_t>(qi.size()), qi.data(), qj.data(), qv.data()),
            0);
    }
    std::vector<double> xc, y, xx;
    std::vector<int32_t> skc;
    for (int32_t i = 0; i < m; ++i) {
      xc.push_back(model.xc[model.rows[i]]);
      y.push_back(model.y[model.rows[i]]);
      skc.push_back(model.skc[model.rows[i]]);
    }
    for (int32_t j = 0; j < n; ++j) xx.push_back(model.xx[model.cols[j]]);
    EXPECT_EQ(ZLM_putsolution(t, ZLM_SOL_ITR, skc.data(), nullptr, nullptr, xc.data(), xx.data(),
                              y.data(), nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    return t;
  }

  // Removes the listed current rows (or columns) from the task and the model.
  void removecons(std::vector<int32_t> list)
  {
    ASSERT_EQ(ZLM_removecons(task, static_cast<int32_t>(list.size()), list.data()), 0);
    erase(model.rows, list);
  }
  void removevars(std::vector<int32_t> list)
  {
    ASSERT_EQ(ZLM_removevars(task, static_cast<int32_t>(list.size()), list.data()), 0);
    erase(model.cols, list);
  }
  static void erase(std::vector<int32_t> &live, std::vector<int32_t> list)
  {
    std::sort(list.rbegin(), list.rend());
    for (const int32_t k : list) live.erase(live.begin() + k);
  }

  // The task against a fresh one of the live items.
  void expectasfresh(const char *step)
  {
    ZLMtask_t fresh = build(false);
    const Snapshot a = snapshot(task), b = snapshot(fresh);
    EXPECT_EQ(a.bycol, b.bycol) << step;
    EXPECT_EQ(a.byrow, b.byrow) << step;
    EXPECT_EQ(a.q, b.q) << step;
    EXPECT_EQ(a.conbounds, b.conbounds) << step;
    EXPECT_EQ(a.varbounds, b.varbounds) << step;
    EXPECT_EQ(a.connames, b.connames) << step;
    EXPECT_EQ(a.varnames, b.varnames) << step;
    EXPECT_EQ(a.xc, b.xc) << step;
    EXPECT_EQ(a.y, b.y) << step;
    EXPECT_EQ(a.skc, b.skc) << step;
    EXPECT_EQ(a.xx, b.xx) << step;
    ZLM_deletetask(&fresh);
  }

  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  Model model;
};

TEST_F(TaskRemoval, RowsColumnsAndRowsAgainMatchAFreshTask)
{
  expectasfresh("as built");
  removecons({57, 3, 59, 58});
  expectasfresh("rows near the end and one near the front");
  // The matrix is held by rows now, and a pending change waits in the
  // store when the columns go.
  int32_t nz = 0;
  std::vector<int32_t> sub(64);
  std::vector<double> val(64);
  ASSERT_EQ(ZLM_getarow(task, 0, &nz, sub.data(), val.data()), 0);
  ASSERT_EQ(ZLM_putaij(task, 10, 5, 2.5), 0);
  model.a[{model.rows[10], model.cols[5]}] = 2.5;
  removevars({0, 39, 20});
  expectasfresh("columns");
  ASSERT_EQ(ZLM_getarow(task, 1, &nz, sub.data(), val.data()), 0);
  ASSERT_EQ(ZLM_putaij(task, 52, 30, -4.0), 0);
  model.a[{model.rows[52], model.cols[30]}] = -4.0;
  removecons({40, 53, 50});
  expectasfresh("rows with the matrix by rows and a pending change");
  removecons({52});
  expectasfresh("the last row alone");
  removevars({36, 1});
  removecons({0, 25, 51});
  expectasfresh("columns, then rows from the first one");
  std::vector<int32_t> all(model.rows.size());
  for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int32_t>(all.size() - 1 - k);
  removecons(all);
  expectasfresh("every row");
}

}  // namespace
