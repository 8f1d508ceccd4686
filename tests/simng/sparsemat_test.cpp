// The engine's pivot-row products: the row-wise product (single row,
// sparse accumulation with and without the disjoint row set, dense
// accumulation), the column-wise product over the run codes and the view's
// product against a plain dense α = −ρᵀA on seeded random matrices, in
// double and double-double; the drop tolerance, the disjoint row sets, the
// column summary and the switch point with its warning line; the
// row-combination kernels over ranges of the row-wise copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/bitvec.h"
#include "cpub/test_env.h"
#include "simng/import/number.h"
#include "simng/import/sparsemat.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"

namespace {

// A seeded random problem: m rows, n columns, a share of them slack-like
// (one −1 in the identity-ordered prefix), runs of one- and two-entry
// columns and denser ones.
struct random_view {
  int32_t m, n;
  std::vector<int64_t> ptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, b, bl, bu;
  lopro lp;

  random_view(int32_t rows, int32_t slacks, int32_t cols, uint32_t seed) : m(rows)
  {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> v(-2.0, 2.0);
    for (int32_t i = 0; i < slacks; ++i) add({{i, -1.0}});
    for (int32_t j = 0; j < cols; ++j) {
      const int32_t kind = j / 6 % 3;  // runs of six equal-count columns
      const int32_t cnt = kind == 0 ? 1 : kind == 1 ? 2 : 1 + static_cast<int32_t>(gen() % 6);
      std::vector<int32_t> rows_of(m);
      for (int32_t i = 0; i < m; ++i) rows_of[i] = i;
      std::shuffle(rows_of.begin(), rows_of.end(), gen);
      std::vector<std::pair<int32_t, double>> e;
      for (int32_t k = 0; k < std::min(cnt, m); ++k) e.push_back({rows_of[k], v(gen)});
      add(e);
    }
    n = static_cast<int32_t>(ptr.size()) - 1;
    b.assign(m, 0.0);
    EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(m, ptr, sub, val, c, b, bl, bu), false));
  }
  void add(const std::vector<std::pair<int32_t, double>> &e)
  {
    for (const auto &[i, a] : e) {
      sub.push_back(i);
      val.push_back(a);
    }
    ptr.push_back(static_cast<int64_t>(sub.size()));
    c.push_back(0.0);
    bl.push_back(0.0);
    bu.push_back(1.0);
  }
};

// ρ with nz listed rows (distinct, random order) and random statuses with
// about a fifth of the columns basic.
template <class R>
struct random_rho {
  std::vector<int32_t> list;
  std::vector<R> val;
  std::vector<uint8_t> sta;
  random_rho(int32_t m, int32_t ntot, int32_t nz, uint32_t seed) : val(m, R(0.0)), sta(ntot, SIM_LL)
  {
    std::mt19937 gen(seed);
    std::vector<int32_t> rows(m);
    for (int32_t i = 0; i < m; ++i) rows[i] = i;
    std::shuffle(rows.begin(), rows.end(), gen);
    std::uniform_real_distribution<double> v(-1.0, 1.0);
    for (int32_t k = 0; k < nz; ++k) {
      list.push_back(rows[k]);
      val[rows[k]] = R(v(gen)) / R(3.0);
    }
    for (auto &s : sta) s = gen() % 5 == 0 ? SIM_BS : SIM_LL;
  }
};

// Checks an output (cnt entries of cols, vals over ncols) against the
// dense α of the first ncols columns of lp (logicals +e_i after n).
template <class R>
void expect_matches(const random_view &rv, const random_rho<R> &rho, int32_t ncols, int32_t cnt,
                    const std::vector<int32_t> &cols, const std::vector<R> &vals)
{
  const lopro &lp = rv.lp;
  std::vector<double> ref(ncols, 0.0);
  std::vector<uint8_t> listed(rv.m, 0);
  for (int32_t i : rho.list) listed[i] = 1;
  for (int32_t j = 0; j < ncols; ++j) {
    if (j >= lp.n) {
      if (listed[j - lp.n]) ref[j] = -tov(rho.val[j - lp.n]);
      continue;
    }
    for (int64_t k = lp.cbeg[j]; k < lp.cbeg[j + 1]; ++k)
      ref[j] -= lp.cval[k] * tov(rho.val[lp.cidx[k]]);
  }
  std::vector<int32_t> seen(ncols, 0);
  for (int32_t k = 0; k < cnt; ++k) {
    const int32_t j = cols[k];
    ASSERT_GE(j, 0);
    ASSERT_LT(j, ncols);
    EXPECT_EQ(seen[j]++, 0) << "column " << j << " twice";
    EXPECT_EQ(rho.sta[j] & 4, 0) << "basic column " << j << " output";
    EXPECT_NEAR(tov(vals[k]), ref[j], 1e-13) << "column " << j;
  }
  for (int32_t j = 0; j < ncols; ++j)
    if ((rho.sta[j] & 4) == 0 && std::fabs(ref[j]) > 1e-12) EXPECT_EQ(seen[j], 1) << "column " << j;
}

template <class R>
class SparsematProducts : public ::testing::Test {};
using NumberTypes = ::testing::Types<R64, R128>;
TYPED_TEST_SUITE(SparsematProducts, NumberTypes);

// Every branch of both products and of the view's product gives the
// dense α: no listed row (every entry of ρ dropped as noise), one listed
// row, a few rows (sparse accumulation, with and without the disjoint
// set), many rows (dense accumulation, column order).
TYPED_TEST(SparsematProducts, AgreeWithTheDenseProduct)
{
  using R = TypeParam;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    random_view rv(40, 40, 90, seed);
    const lopro &lp = rv.lp;
    ASSERT_EQ(lp.idslack, 40);
    const sparsemat_rows rows{lp.m, lp.rbeg.data(), lp.ridx.data(), lp.rval.data()};
    for (int32_t nz : {0, 1, 2, 5, 12, 40}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " nz " + std::to_string(nz));
      random_rho<R> rho(lp.m, lp.ntot, nz, seed * 100 + nz);
      std::vector<int32_t> cols(lp.ntot), map(lp.n, 0);
      std::vector<R> vals(lp.ntot);
      int64_t ticks = 0;
      for (const int32_t *set : {static_cast<const int32_t *>(nullptr), lp.rowset_bits.data()}) {
        int32_t cnt = -1;
        sparsemat_rowwise_trm(lp.n, rows, set, nz, rho.list.data(), rho.val.data(), rho.sta.data(),
                              &cnt, cols.data(), vals.data(), nz == 1 ? nullptr : map.data(),
                              ticks);
        expect_matches(rv, rho, lp.n, cnt, cols, vals);
        EXPECT_TRUE(std::all_of(map.begin(), map.end(), [](int32_t v) { return v == 0; }));
        int64_t touched = 0;
        for (int32_t i : rho.list) touched += lp.rbeg[i + 1] - lp.rbeg[i];
        const double share = sizeof(R) > 8 ? 0.5625 : 0.3125;
        if (nz > 1 && share * lp.n < static_cast<double>(touched))
          EXPECT_TRUE(std::is_sorted(cols.begin(), cols.begin() + cnt));
      }
      const sparsemat_colsummary sum{0, lp.idslack, static_cast<int32_t>(lp.snippet.size()),
                                     lp.snippet.data()};
      int32_t cnt = -1;
      sparsemat_colwise_trm(lp.n, lp.cbeg.data(), lp.cidx.data(), lp.cval.data(), sum, nz,
                            rho.list.data(), rho.val.data(), rho.sta.data(), &cnt, cols.data(),
                            vals.data(), ticks);
      expect_matches(rv, rho, lp.n, cnt, cols, vals);
      // The slack prefix comes in ρ's order, the other columns in order.
      auto rest = std::find_if(cols.begin(), cols.begin() + cnt, [](int32_t j) { return j >= 40; });
      EXPECT_TRUE(std::is_sorted(rest, cols.begin() + cnt));
      // The view's product, both ways round the switch point.
      for (int64_t hint : {int64_t{0}, int64_t{1000}}) {
        lp.vecmatmul_trm(nullptr, hint, false, true, rho.sta.data(), nz, rho.list.data(),
                         rho.val.data(), &cnt, cols.data(), vals.data(), map.data(), ticks);
        expect_matches(rv, rho, lp.ntot, cnt, cols, vals);
      }
      EXPECT_GT(ticks, 0);
    }
  }
}

// A part that lists the columns holding its entries (as the ordinary part
// of a copy split by groups does) gives the product of the same part
// unlisted, entry for entry and in the same order, on every path, in the
// row-wise product and in the row-combination kernel; the dense
// accumulation then sweeps only the listed columns, so values left in the
// output or accumulation array elsewhere must not leak into it.
TYPED_TEST(SparsematProducts, ListedColumnsGiveTheUnlistedProduct)
{
  using R = TypeParam;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    random_view rv(40, 40, 90, seed);
    const lopro &lp = rv.lp;
    // Every third column leaves the part, as the pieces leave the split.
    std::vector<int64_t> rbeg{0};
    std::vector<int32_t> ridx, listed;
    std::vector<double> rval;
    for (int32_t i = 0; i < lp.m; ++i) {
      for (int64_t k = lp.rbeg[i]; k < lp.rbeg[i + 1]; ++k) {
        if (lp.ridx[k] % 3 == 1) continue;
        ridx.push_back(lp.ridx[k]);
        rval.push_back(lp.rval[k]);
      }
      rbeg.push_back(static_cast<int64_t>(ridx.size()));
    }
    for (int32_t j = 0; j < lp.n; ++j)
      if (j % 3 != 1) listed.push_back(j);
    const sparsemat_rows plain{lp.m, rbeg.data(), ridx.data(), rval.data()};
    const auto nlisted = static_cast<int32_t>(listed.size());
    const sparsemat_rows split{lp.m, rbeg.data(), ridx.data(), rval.data(), listed.data(), nlisted};
    for (int32_t nz : {1, 2, 5, 12, 40}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " nz " + std::to_string(nz));
      random_rho<R> rho(lp.m, lp.ntot, nz, seed * 100 + nz);
      std::vector<int32_t> map(lp.n, 0);
      int64_t t1 = 0, t2 = 0;
      std::vector<int32_t> c1(lp.n, -1), c2(lp.n, -1);
      std::vector<R> v1(lp.n, R(7.0)), v2(lp.n, R(7.0));
      int32_t n1 = -1, n2 = -1;
      sparsemat_rowwise_trm(lp.n, plain, nullptr, nz, rho.list.data(), rho.val.data(),
                            rho.sta.data(), &n1, c1.data(), v1.data(), map.data(), t1);
      sparsemat_rowwise_trm(lp.n, split, nullptr, nz, rho.list.data(), rho.val.data(),
                            rho.sta.data(), &n2, c2.data(), v2.data(), map.data(), t2);
      ASSERT_EQ(n1, n2);
      EXPECT_EQ(t1, t2);
      for (int32_t k = 0; k < n1; ++k) {
        EXPECT_EQ(c1[k], c2[k]) << k;
        EXPECT_EQ(tov(v1[k]), tov(v2[k])) << k;
        EXPECT_NE(c1[k] % 3, 1) << k;
      }
      EXPECT_TRUE(std::all_of(map.begin(), map.end(), [](int32_t v) { return v == 0; }));
      // The kernel over the same part, every column marked.
      std::vector<int32_t> count(lp.m);
      for (int32_t i = 0; i < lp.m; ++i) count[i] = static_cast<int32_t>(rbeg[i + 1] - rbeg[i]);
      const std::vector<uint8_t> mark(lp.n, 1);
      std::vector<R> rhoval;
      for (int32_t i : rho.list) rhoval.push_back(rho.val[i]);
      std::vector<R> a1(lp.n, R(7.0)), a2(lp.n, R(7.0));
      std::fill(c1.begin(), c1.end(), -1);
      std::fill(c2.begin(), c2.end(), -1);
      sparsemat_rowcombine_trma(nullptr, lp.n, lp.m, count.data(), rbeg.data(), ridx.data(),
                                rval.data(), nullptr, nz, rho.list.data(), rhoval.data(),
                                rho.sta.data(), mark.data(), SPARSEMAT_DROP, &n1, c1.data(),
                                v1.data(), map.data(), a1.data(), t1);
      sparsemat_rowcombine_trma(nullptr, lp.n, lp.m, count.data(), rbeg.data(), ridx.data(),
                                rval.data(), nullptr, nz, rho.list.data(), rhoval.data(),
                                rho.sta.data(), mark.data(), SPARSEMAT_DROP, &n2, c2.data(),
                                v2.data(), map.data(), a2.data(), t2, listed.data(), nlisted);
      ASSERT_EQ(n1, n2);
      EXPECT_EQ(t1, t2);
      for (int32_t k = 0; k < n1; ++k) {
        EXPECT_EQ(c1[k], c2[k]) << k;
        EXPECT_EQ(tov(v1[k]), tov(v2[k])) << k;
      }
    }
  }
}

// A split copy of the rows after a walk of joins, leaves and exchanges
// holds in each row the row's entries, those of the set's members behind
// the front and the others in it, as a copy made afresh for the same set
// does; settle drops the members that no longer belong and sync makes the
// set whole.
TEST(SparsematSplitRows, KeepsEachRowSplitByTheSet)
{
  using entry = std::pair<int32_t, double>;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    random_view rv(30, 30, 90, seed);
    const lopro &lp = rv.lp;
    const sparsemat_rows rows{lp.m, lp.rbeg.data(), lp.ridx.data(), lp.rval.data()};
    // Three units beyond the columns hold no entries: never members.
    const int32_t units = lp.n + 3;
    // Row i's entries of units inside (back) or outside (front) a set.
    auto part = [&](const sparsemat_splitrows &sp, int32_t i, bool back) {
      const int64_t b = sp.beg[i] + (back ? sp.front[i] : 0);
      const int64_t e = back ? sp.beg[i] + (lp.rbeg[i + 1] - lp.rbeg[i]) : sp.beg[i] + sp.front[i];
      std::vector<entry> v;
      for (int64_t p = b; p < e; ++p) v.push_back({sp.idx[p], sp.val[p]});
      std::sort(v.begin(), v.end());
      return v;
    };
    auto expect_split = [&](const sparsemat_splitrows &sp, const std::vector<uint8_t> &in) {
      sparsemat_splitrows fresh;
      fresh.build_rows(rows, units);
      fresh.sync([&](int32_t u) { return in[u] != 0; });
      int64_t behind = 0;
      for (int32_t i = 0; i < lp.m; ++i) {
        std::vector<entry> front, back;
        for (int64_t k = lp.rbeg[i]; k < lp.rbeg[i + 1]; ++k)
          (in[lp.ridx[k]] ? back : front).push_back({lp.ridx[k], lp.rval[k]});
        std::sort(front.begin(), front.end());
        std::sort(back.begin(), back.end());
        ASSERT_EQ(part(sp, i, false), front) << "row " << i;
        ASSERT_EQ(part(sp, i, true), back) << "row " << i;
        ASSERT_EQ(part(fresh, i, false), front) << "row " << i;
        behind += static_cast<int64_t>(back.size());
      }
      ASSERT_EQ(sp.behind, behind);
      std::vector<int32_t> members = sp.members, want;
      std::sort(members.begin(), members.end());
      for (int32_t u = 0; u < units; ++u) {
        const uint8_t inside = u < lp.n ? in[u] : 0;
        if (inside) want.push_back(u);
        ASSERT_EQ(sp.member[u], inside) << "unit " << u;
        if (inside) ASSERT_EQ(sp.members[sp.place[u]], u) << "unit " << u;
      }
      ASSERT_EQ(members, want);
    };
    sparsemat_splitrows sp;
    sp.build_rows(rows, units);
    std::vector<uint8_t> in(units, 0);
    expect_split(sp, in);
    std::mt19937 gen(seed);
    for (int32_t step = 1; step <= 400; ++step) {
      const auto j = static_cast<int32_t>(gen() % units), q = static_cast<int32_t>(gen() % units);
      switch (gen() % 3) {
      case 0: sp.join(j), in[j] = 1; break;
      case 1: sp.leave(j), in[j] = 0; break;
      default: sp.exchange(j, q), in[j] = 0, in[q] = 1; break;
      }
      if (step % 100 == 0) expect_split(sp, in);
    }
    // Statuses that no longer match the set: settle lets go of the members
    // outside them, sync then takes in the rest.
    std::vector<uint8_t> basic(units);
    for (auto &b : basic) b = gen() % 2;
    sp.settle([&](int32_t u) { return basic[u] != 0; });
    for (int32_t u = 0; u < units; ++u) in[u] = in[u] && basic[u];
    expect_split(sp, in);
    sp.sync([&](int32_t u) { return basic[u] != 0; });
    expect_split(sp, basic);
  }
}

// The dense accumulation over a split copy gives the product over the
// plain rows entry for entry, in the same order and with the same ticks,
// in the row-wise product and in the row-combination kernel, while the
// statuses move: through exchanges the copy hears of, and ones it does not
// (a column that left the basis unannounced is settled before the sum, one
// that entered unannounced is summed and left out). Every path of both is
// run with the copy given; the dense products read the plain rows until
// those over kMakeAbove entries per row summed kMakeAfter times the rows'
// entries, and then the copy where it pays (worth).
TYPED_TEST(SparsematProducts, SplitRowsGiveThePlainProduct)
{
  using R = TypeParam;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    random_view rv(40, 40, 90, seed);
    const lopro &lp = rv.lp;
    const sparsemat_rows rows{lp.m, lp.rbeg.data(), lp.ridx.data(), lp.rval.data()};
    std::vector<int32_t> count(lp.m);
    for (int32_t i = 0; i < lp.m; ++i) count[i] = static_cast<int32_t>(lp.rbeg[i + 1] - lp.rbeg[i]);
    const std::vector<uint8_t> mark(lp.n, 1);
    random_rho<R> base(lp.m, lp.ntot, 1, seed);
    std::vector<uint8_t> sta = base.sta;
    sparsemat_splitrows split_rows, split_ranges;
    std::mt19937 gen(seed);
    int64_t entries = lp.rbeg[lp.m], summed = 0;
    int32_t read = 0;  // the dense products that read the copies
    for (int32_t it = 0; it < 60; ++it) {
      // One exchange: a basic column leaves, a nonbasic one enters.
      int32_t p = -1, q = -1;
      while (p < 0 || (sta[p] & 4) == 0) p = static_cast<int32_t>(gen() % lp.n);
      while (q < 0 || (sta[q] & 4) != 0) q = static_cast<int32_t>(gen() % lp.n);
      sta[p] = SIM_LL;
      sta[q] = SIM_BS;
      if (it % 3 != 0) {
        split_rows.exchange(p, q);
        split_ranges.exchange(p, q);
      }
      for (int32_t nz : {1, 5, 12, 40}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " it " + std::to_string(it) + " nz " +
                     std::to_string(nz));
        random_rho<R> rho(lp.m, lp.ntot, nz, seed * 100 + it * 10 + nz);
        std::vector<int32_t> map(lp.n, 0), c1(lp.n, -1), c2(lp.n, -1);
        std::vector<R> v1(lp.n), v2(lp.n), a1(lp.n), a2(lp.n);
        int32_t n1 = -1, n2 = -1;
        int64_t t1 = 0, t2 = 0;
        auto expect_same = [&] {
          ASSERT_EQ(n1, n2);
          EXPECT_EQ(t1, t2);
          for (int32_t k = 0; k < n1; ++k) {
            EXPECT_EQ(c1[k], c2[k]) << k;
            EXPECT_EQ(tov(v1[k]), tov(v2[k])) << k;
            EXPECT_EQ(sta[c1[k]] & 4, 0) << k;
          }
        };
        sparsemat_rowwise_trm(lp.n, rows, nullptr, nz, rho.list.data(), rho.val.data(), sta.data(),
                              &n1, c1.data(), v1.data(), map.data(), t1);
        sparsemat_rowwise_trm(lp.n, rows, nullptr, nz, rho.list.data(), rho.val.data(), sta.data(),
                              &n2, c2.data(), v2.data(), map.data(), t2, &split_rows);
        expect_same();
        std::vector<R> rhoval;
        for (int32_t i : rho.list) rhoval.push_back(rho.val[i]);
        sparsemat_rowcombine_trma(nullptr, lp.n, lp.m, count.data(), lp.rbeg.data(), lp.ridx.data(),
                                  lp.rval.data(), nullptr, nz, rho.list.data(), rhoval.data(),
                                  sta.data(), mark.data(), SPARSEMAT_DROP, &n1, c1.data(),
                                  v1.data(), map.data(), a1.data(), t1);
        sparsemat_rowcombine_trma(nullptr, lp.n, lp.m, count.data(), lp.rbeg.data(), lp.ridx.data(),
                                  lp.rval.data(), nullptr, nz, rho.list.data(), rhoval.data(),
                                  sta.data(), mark.data(), SPARSEMAT_DROP, &n2, c2.data(),
                                  v2.data(), map.data(), a2.data(), t2, nullptr, 0, &split_ranges);
        expect_same();
        EXPECT_TRUE(std::all_of(map.begin(), map.end(), [](int32_t v) { return v == 0; }));
        int64_t touched = 0;
        for (int32_t i : rho.list) touched += count[i];
        if (nz > 1 && touched > (sizeof(R) > 8 ? 0.5625 : 0.3125) * lp.n) {
          if (summed < sparsemat_splitrows::kMakeAfter * entries &&
              touched >= sparsemat_splitrows::kMakeAbove * lp.m)
            summed += touched;
          read += split_rows.ready && split_rows.worth(touched);
        }
      }
      // The copies are made once the dense products summed enough; no
      // member is a nonbasic column.
      const bool made = summed >= sparsemat_splitrows::kMakeAfter * entries;
      ASSERT_EQ(split_rows.ready, made);
      ASSERT_EQ(split_ranges.ready, made);
      for (const sparsemat_splitrows *sp : {&split_rows, &split_ranges})
        for (int32_t u : sp->members) EXPECT_NE(sta[u] & 4, 0) << "member " << u;
    }
    // Enough of the products read the copies.
    EXPECT_GT(read, 10);
  }
}

// The group form leaves out groups whose byte is set and otherwise sums as
// the ordinary form.
TYPED_TEST(SparsematProducts, GroupFormLeavesMarkedGroupsOut)
{
  using R = TypeParam;
  // Two rows over three groups: row 0 = (1, 2, 0), row 1 = (0, 4, -1).
  const std::vector<int64_t> rbeg{0, 2, 4};
  const std::vector<int32_t> ridx{0, 1, 1, 2};
  const std::vector<double> rval{1.0, 2.0, 4.0, -1.0};
  const sparsemat_rows rows{2, rbeg.data(), ridx.data(), rval.data()};
  const std::vector<int32_t> list{0, 1};
  const std::vector<R> rho{R(1.0), R(0.5)};
  const std::vector<uint8_t> mark{0, 0, 1};
  std::vector<int32_t> cols(3), map(3, 0);
  std::vector<R> vals(3);
  int32_t cnt = -1;
  int64_t ticks = 0;
  sparsemat_rowwise_pwl(3, rows, nullptr, 2, list.data(), rho.data(), mark.data(), &cnt,
                        cols.data(), vals.data(), map.data(), ticks);
  ASSERT_EQ(cnt, 2);
  EXPECT_EQ(cols[0], 0);
  EXPECT_EQ(tov(vals[0]), -1.0);
  EXPECT_EQ(cols[1], 1);
  EXPECT_EQ(tov(vals[1]), -4.0);
}

// |v| = 1e-80 is output, 0.99e-80 is not, a NaN is, a basic column never.
TYPED_TEST(SparsematProducts, DropToleranceAndBasicColumns)
{
  using R = TypeParam;
  const std::vector<int64_t> rbeg{0, 4};
  const std::vector<int32_t> ridx{0, 1, 2, 3};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> rval{1e-80, 0.99e-80, nan, 5.0};
  const sparsemat_rows rows{1, rbeg.data(), ridx.data(), rval.data()};
  const std::vector<int32_t> list{0};
  const std::vector<R> rho{R(1.0)};
  std::vector<int32_t> cols(4);
  std::vector<R> vals(4);
  int64_t ticks = 0;
  for (const uint8_t basic : {SIM_BS, SIM_BM, SIM_BP}) {
    const std::vector<uint8_t> sta{SIM_LL, SIM_UL, SIM_SB, basic};
    int32_t cnt = -1;
    sparsemat_rowwise_trm(4, rows, nullptr, 1, list.data(), rho.data(), sta.data(), &cnt,
                          cols.data(), vals.data(), nullptr, ticks);
    ASSERT_EQ(cnt, 2);
    EXPECT_EQ(cols[0], 0);
    EXPECT_EQ(tov(vals[0]), -1e-80);
    EXPECT_EQ(cols[1], 2);
    EXPECT_TRUE(std::isnan(tov(vals[1])));
  }
}

// The column-wise product over runs of one- and two-entry columns behind
// a column of three: the run's columns found from the first one's start,
// basic columns inside a run passed over without disturbing the next
// ones' entries, and the drop tolerance (1e-80 kept, 0.99e-80 dropped, a
// NaN kept) within the runs.
TYPED_TEST(SparsematProducts, ColumnWiseRunsOfShortColumns)
{
  using R = TypeParam;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // (column, rows, values, status); ρ = (1, 0.5, 0).
  struct col {
    std::vector<int32_t> rows;
    std::vector<double> vals;
    uint8_t sta;
  };
  const std::vector<col> cols{
      {{0, 1, 2}, {1.0, 2.0, 3.0}, SIM_LL},  // −2
      {{0, 2}, {1e-80, 7.0}, SIM_LL},        // −1e-80
      {{0, 1}, {1.0, -2.0}, SIM_UL},         // 0: dropped
      {{1, 2}, {4.0, 1.0}, SIM_BS},          // basic
      {{0, 2}, {0.99e-80, 1.0}, SIM_LL},     // dropped
      {{0, 1}, {nan, 1.0}, SIM_SB},          // NaN
      {{2}, {3.0}, SIM_LL},                  // 0: dropped
      {{1}, {2.0}, SIM_LL},                  // −1
      {{0}, {5.0}, SIM_BP},                  // basic
      {{0}, {-1e-80}, SIM_UL},               // 1e-80
      {{1}, {4.0}, SIM_LL},                  // −2
  };
  const std::vector<std::pair<int32_t, double>> want{{0, -2.0}, {1, -1e-80}, {5, nan},
                                                     {7, -1.0}, {9, 1e-80},  {10, -2.0}};
  const auto n = static_cast<int32_t>(cols.size());
  std::vector<int64_t> cbeg{0};
  std::vector<int32_t> cidx;
  std::vector<double> cval;
  std::vector<uint8_t> sta;
  for (const col &c : cols) {
    cidx.insert(cidx.end(), c.rows.begin(), c.rows.end());
    cval.insert(cval.end(), c.vals.begin(), c.vals.end());
    cbeg.push_back(static_cast<int64_t>(cidx.size()));
    sta.push_back(c.sta);
  }
  std::vector<int32_t> snippet(n + 1);
  int32_t idslack = -1;
  const int32_t nsnip =
      sparsemat_analyse_columns(n, cbeg.data(), cidx.data(), cval.data(), &idslack, snippet.data());
  ASSERT_EQ(idslack, 0);
  ASSERT_EQ(std::vector<int32_t>(snippet.begin(), snippet.begin() + nsnip),
            (std::vector<int32_t>{2, 2 * 5 + 1, 2 * 5 + 1}));
  const sparsemat_colsummary sum{0, 0, nsnip, snippet.data()};
  const std::vector<R> rho{R(1.0), R(0.5), R(0.0)};
  const std::vector<int32_t> rholist{0, 1};
  std::vector<int32_t> out(n, -1);
  std::vector<R> vals(n, R(0.0));
  int32_t cnt = -1;
  int64_t ticks = 0;
  sparsemat_colwise_trm(n, cbeg.data(), cidx.data(), cval.data(), sum, 2, rholist.data(),
                        rho.data(), sta.data(), &cnt, out.data(), vals.data(), ticks);
  ASSERT_EQ(cnt, static_cast<int32_t>(want.size()));
  for (int32_t k = 0; k < cnt; ++k) {
    EXPECT_EQ(out[k], want[k].first) << "entry " << k;
    if (std::isnan(want[k].second))
      EXPECT_TRUE(std::isnan(tov(vals[k]))) << "entry " << k;
    else
      EXPECT_EQ(tov(vals[k]), want[k].second) << "entry " << k;
  }
}

// The row-combination kernel against the dense α over the marked nonbasic
// columns, for a single row, sparse (merge, and concatenation when the
// rows are disjoint) and dense accumulation; the orders of the forms, the
// position map given back zero, and the tolerance.
TYPED_TEST(SparsematProducts, RowCombineForms)
{
  using R = TypeParam;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    random_view rv(40, 40, 90, seed);
    const lopro &lp = rv.lp;
    std::vector<int32_t> count(lp.m);
    for (int32_t i = 0; i < lp.m; ++i) count[i] = static_cast<int32_t>(lp.rbeg[i + 1] - lp.rbeg[i]);
    std::vector<uint8_t> mark(lp.n, 1);
    for (int32_t j = 0; j < lp.n; j += 7) mark[j] = 0;
    for (int32_t nz : {1, 2, 5, 12, 40}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " nz " + std::to_string(nz));
      random_rho<R> rho(lp.m, lp.ntot, nz, seed * 100 + nz);
      // Unmarked columns count as basic for the dense reference.
      random_rho<R> ref = rho;
      for (int32_t j = 0; j < lp.n; ++j)
        if (!mark[j]) ref.sta[j] = SIM_BS;
      std::vector<R> rhoval;
      for (int32_t i : rho.list) rhoval.push_back(rho.val[i]);
      int64_t touched = 0;
      for (int32_t i : rho.list) touched += count[i];
      const bool dense = nz > 1 && touched > (sizeof(R) > 8 ? 0.5625 : 0.3125) * lp.n;
      for (const int32_t *set : {static_cast<const int32_t *>(nullptr), lp.rowset_bits.data()}) {
        std::vector<int32_t> cols(lp.n, -1), map(lp.n, 0);
        std::vector<R> vals(lp.n), acc(lp.n);
        int32_t cnt = -1;
        int64_t ticks = 0;
        sparsemat_rowcombine_trma(nullptr, lp.n, lp.m, count.data(), lp.rbeg.data(), lp.ridx.data(),
                                  lp.rval.data(), set, nz, rho.list.data(), rhoval.data(),
                                  rho.sta.data(), mark.data(), 1e-300, &cnt, cols.data(),
                                  vals.data(), map.data(), acc.data(), ticks);
        expect_matches(rv, ref, lp.n, cnt, cols, vals);
        EXPECT_TRUE(std::all_of(map.begin(), map.end(), [](int32_t v) { return v == 0; }));
        EXPECT_GT(ticks, 0);
        if (dense) {
          EXPECT_TRUE(std::is_sorted(cols.begin(), cols.begin() + cnt));
          continue;
        }
        // Sparse forms: first appearance along ρ's rows and their ranges.
        std::vector<int32_t> order;
        std::vector<uint8_t> seen(lp.n, 0);
        for (int32_t i : rho.list)
          for (int64_t k = lp.rbeg[i]; k < lp.rbeg[i + 1]; ++k)
            if (!seen[lp.ridx[k]]++) order.push_back(lp.ridx[k]);
        auto pos = [&](int32_t j) { return std::find(order.begin(), order.end(), j); };
        for (int32_t k = 1; k < cnt; ++k) EXPECT_LT(pos(cols[k - 1]), pos(cols[k]));
      }
    }
  }
}

// The pivot-row products over a column list (and over the same columns
// taken as terms) against the dense α, both forms (row-wise while ρ's count is within the hint, and
// a row-wise copy marked 1 giving the column-wise form once), with the identity slack block and a
// partial one, runs of each kind, single columns with single and paired sums and a tail.
TYPED_TEST(SparsematProducts, VecmatmulBothForms)
{
  using R = TypeParam;
  for (const int32_t slacks : {40, 15}) {
    random_view rv(40, slacks, 90, 7 + slacks);
    const lopro &lp = rv.lp;
    ASSERT_EQ(lp.idslack, slacks);
    const int32_t n = lp.n;
    std::vector<int32_t> list(n), colnz(n), runlen, cnt1(lp.m), cnt2(lp.m, 0);
    std::vector<int64_t> start1(lp.m), start2(lp.m, 0);
    std::vector<uint8_t> runkind, marks(n, 1);
    for (int32_t j = 0; j < n; ++j) {
      list[j] = j;
      colnz[j] = static_cast<int32_t>(lp.cbeg[j + 1] - lp.cbeg[j]);
    }
    // The tail's columns are not reached through the row ranges.
    for (int32_t j = n - 10; j < n; ++j) marks[j] = 0;
    // Runs from the column summary, all but its last two codes: the
    // columns after them are single columns, the last 10 the tail.
    int32_t j = slacks;
    for (size_t c = 1; c + 2 < lp.snippet.size(); ++c) {
      const int32_t len = lp.snippet[c] / 2;
      runlen.push_back(len);
      const bool homog = (lp.snippet[c] & 1) != 0 && colnz[j] <= 2;
      runkind.push_back(static_cast<uint8_t>(homog ? colnz[j] : 3));
      j += len;
    }
    for (int32_t i = 0; i < lp.m; ++i) {
      const int32_t sl = i < slacks ? 1 : 0;
      start1[i] = lp.rbeg[i] + sl;
      cnt1[i] = static_cast<int32_t>(lp.rbeg[i + 1] - lp.rbeg[i]) - sl;
    }
    for (const int32_t nz : {1, 3, 12, 40}) {
      random_rho<R> rho(lp.m, lp.ntot, nz, 500 + nz);
      std::vector<R> rhoval;
      for (int32_t i : rho.list) rhoval.push_back(rho.val[i]);
      for (const int32_t way : {0, 1, 2, 3}) {
        SCOPED_TRACE("slacks " + std::to_string(slacks) + " nz " + std::to_string(nz) + " way " +
                     std::to_string(way));
        sparsemat_part part;
        part.m = lp.m;
        part.n = n;
        part.numvar = lp.ntot;
        part.numanz = way == 3 ? 100 * lp.numanz_col : lp.numanz_col;  // 3: paired sums
        part.numanz_part = lp.numanz_col;
        part.ptr = lp.cbeg.data();
        part.nz = colnz.data();
        part.subi = lp.cidx.data();
        part.val = lp.cval.data();
        part.ridx = lp.ridx.data();
        part.rval = lp.rval.data();
        part.disjoint = way == 0 ? lp.rowset_bits.data() : nullptr;
        part.rows_state = way == 1 ? 1 : 2;
        int64_t hint = way <= 1 ? 1000 : 0;
        std::vector<int32_t> cols(n), map(n, 0);
        std::vector<R> vals(n), acc(n);
        int32_t cnt = -1;
        int64_t ticks = 0;
        sparsemat_vecmatmul_trma(part, hint, rho.sta.data(), nz, rho.list.data(), rhoval.data(),
                                 rho.val.data(), &cnt, cols.data(), vals.data(), n, slacks, n - 10,
                                 list.data(), marks.data(), static_cast<int32_t>(runlen.size()),
                                 runlen.data(), runkind.data(), cnt1.data(), start1.data(),
                                 cnt2.data(), start2.data(), map.data(), acc.data(), ticks);
        expect_matches(rv, rho, n, cnt, cols, vals);
        EXPECT_TRUE(std::all_of(map.begin(), map.end(), [](int32_t v) { return v == 0; }));
        EXPECT_EQ(part.rows_state, way == 1 ? 0 : 2);
        EXPECT_GT(ticks, 0);
        // The slack columns come first.
        auto first_other =
            std::find_if(cols.begin(), cols.begin() + cnt, [&](int32_t c) { return c >= slacks; });
        EXPECT_TRUE(
            std::all_of(first_other, cols.begin() + cnt, [&](int32_t c) { return c >= slacks; }));
        // The same columns as terms: no slack block (the slack columns are
        // a run of one-entry units and the ranges whole rows), a term with
        // a basic piece left out.
        std::vector<int32_t> tlen{slacks}, tcnt(lp.m);
        std::vector<uint8_t> tkind{1}, pwlmark(n);
        tlen.insert(tlen.end(), runlen.begin(), runlen.end());
        tkind.insert(tkind.end(), runkind.begin(), runkind.end());
        std::vector<int64_t> tstart(lp.rbeg.begin(), lp.rbeg.end() - 1);
        for (int32_t i = 0; i < lp.m; ++i)
          tcnt[i] = static_cast<int32_t>(lp.rbeg[i + 1] - lp.rbeg[i]);
        for (int32_t u = 0; u < n; ++u) pwlmark[u] = (rho.sta[u] & 4) != 0 ? 1 : 0;
        part.rows_state = way == 1 ? 1 : 2;
        hint = way <= 1 ? 1000 : 0;
        sparsemat_vecmatmul_pwla(part, hint, pwlmark.data(), nz, rho.list.data(), rhoval.data(),
                                 rho.val.data(), &cnt, cols.data(), vals.data(), n, n - 10,
                                 list.data(), marks.data(), static_cast<int32_t>(tlen.size()),
                                 tlen.data(), tkind.data(), tcnt.data(), tstart.data(), cnt2.data(),
                                 start2.data(), map.data(), acc.data(), ticks);
        expect_matches(rv, rho, n, cnt, cols, vals);
        EXPECT_EQ(part.rows_state, way == 1 ? 0 : 2);
      }
    }
  }
  // A negative hint takes the model's value; an empty part's is m.
  sparsemat_part empty;
  empty.m = 3;
  empty.n = 0;
  int64_t hint = -1;
  int32_t cnt = -1;
  int64_t ticks = 0;
  sparsemat_vecmatmul_trma<R>(empty, hint, nullptr, 0, nullptr, nullptr, nullptr, &cnt, nullptr,
                              nullptr, 0, 0, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, ticks);
  EXPECT_EQ(hint, 3);
  EXPECT_EQ(cnt, 0);
}

// Edge cases of the kernel: an empty ρ gives nothing and costs nothing; a
// value of exactly the tolerance is kept, a smaller one is not, a NaN is;
// zero-length ranges add nothing; a unit reached through two rows gets the
// sum of both in the merge and in the dense form; the term form leaves out
// terms whose byte is set.
TYPED_TEST(SparsematProducts, RowCombineEdgeCases)
{
  using R = TypeParam;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Row 0 = (1e-9, 2, 0, 0.5e-9, nan), row 1 = (0, 4, -1, 0, 0) over five units.
  const std::vector<int64_t> start{0, 4};
  const std::vector<int32_t> idx{0, 1, 3, 4, 1, 2};
  const std::vector<double> val{1e-9, 2.0, 0.5e-9, nan, 4.0, -1.0};
  const std::vector<int32_t> count{4, 2}, none{0, 0};
  const std::vector<uint8_t> sta(5, SIM_LL), mark(5, 1);
  const std::vector<int32_t> rows{0, 1};
  const std::vector<R> rho{R(-1.0), R(0.5)};
  std::vector<int32_t> cols(5), map(5, 0);
  std::vector<R> vals(5), acc(5);
  int32_t cnt = -1;
  int64_t ticks = 0;
  // Empty ρ.
  sparsemat_rowcombine_trma(nullptr, 5, 2, count.data(), start.data(), idx.data(), val.data(),
                            nullptr, 0, rows.data(), rho.data(), sta.data(), mark.data(), 1e-9,
                            &cnt, cols.data(), vals.data(), map.data(), acc.data(), ticks);
  EXPECT_EQ(cnt, 0);
  EXPECT_EQ(ticks, 0);
  // One row: 1e-9 kept at the tolerance, 0.5e-9 dropped, the NaN kept.
  sparsemat_rowcombine_trma(nullptr, 5, 2, count.data(), start.data(), idx.data(), val.data(),
                            nullptr, 1, rows.data(), rho.data(), sta.data(), mark.data(), 1e-9,
                            &cnt, cols.data(), vals.data(), map.data(), acc.data(), ticks);
  ASSERT_EQ(cnt, 3);
  EXPECT_EQ(cols[0], 0);
  EXPECT_EQ(tov(vals[0]), 1e-9);
  EXPECT_EQ(cols[1], 1);
  EXPECT_EQ(tov(vals[1]), 2.0);
  EXPECT_EQ(cols[2], 4);
  EXPECT_TRUE(std::isnan(tov(vals[2])));
  // Zero-length ranges.
  sparsemat_rowcombine_trma(nullptr, 5, 2, none.data(), start.data(), idx.data(), val.data(),
                            nullptr, 2, rows.data(), rho.data(), sta.data(), mark.data(), 1e-9,
                            &cnt, cols.data(), vals.data(), map.data(), acc.data(), ticks);
  EXPECT_EQ(cnt, 0);
  // Both rows, merged (len 100 keeps it sparse) and dense (len 5): unit 1
  // gets 2 − 2 = 0 and is dropped, unit 2 gets 0.5, the NaN stays.
  for (const int32_t len : {100, 5}) {
    std::vector<int32_t> c(len), mp(len, 0);
    std::vector<R> v(len), a(len);
    std::vector<uint8_t> st(len, SIM_LL), mk(len, 1);
    sparsemat_rowcombine_trma(nullptr, len, 2, count.data(), start.data(), idx.data(), val.data(),
                              nullptr, 2, rows.data(), rho.data(), st.data(), mk.data(), 1e-9, &cnt,
                              c.data(), v.data(), mp.data(), a.data(), ticks);
    ASSERT_EQ(cnt, 3) << len;
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[len == 5 ? 1 : 2], 2);
    EXPECT_EQ(tov(v[len == 5 ? 1 : 2]), 0.5);
    EXPECT_EQ(c[len == 5 ? 2 : 1], 4);
    EXPECT_TRUE(std::all_of(mp.begin(), mp.end(), [](int32_t x) { return x == 0; }));
  }
  // Terms: a set byte (a basic piece) leaves the term out, a mark of 0 too.
  const std::vector<uint8_t> pwlmark{0, 1, 0, 0, 0}, tmark{1, 1, 0, 1, 1};
  sparsemat_rowcombine_pwla(nullptr, 100, 2, count.data(), start.data(), idx.data(), val.data(),
                            nullptr, 2, rows.data(), rho.data(), pwlmark.data(), tmark.data(), 1e-9,
                            &cnt, cols.data(), vals.data(), map.data(), acc.data(), ticks);
  ASSERT_EQ(cnt, 2);
  EXPECT_EQ(cols[0], 0);
  EXPECT_EQ(cols[1], 4);
}

// No two selected rows share a column, and every other row shares one
// with a selected row.
TEST(SparsematDisjointRows, SelectedRowsAreDisjointAndMaximal)
{
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    random_view rv(30, 0, 45, seed);
    const lopro &lp = rv.lp;
    ASSERT_EQ(lp.rowset_built, 2);
    std::vector<int32_t> owner(lp.n, -1);
    int32_t count = 0;
    int64_t total = 0;
    for (int32_t i = 0; i < lp.m; ++i) {
      if (!bitvec_get(lp.rowset_bits.data(), i)) continue;
      ++count;
      total += lp.rbeg[i + 1] - lp.rbeg[i];
      for (int64_t k = lp.rbeg[i]; k < lp.rbeg[i + 1]; ++k) {
        EXPECT_EQ(owner[lp.ridx[k]], -1) << "rows " << owner[lp.ridx[k]] << " and " << i;
        owner[lp.ridx[k]] = i;
      }
    }
    EXPECT_EQ(count, lp.rowset_count);
    EXPECT_EQ(total, lp.rowset_total);
    for (int32_t i = 0; i < lp.m; ++i) {
      if (bitvec_get(lp.rowset_bits.data(), i)) continue;
      bool meets = false;
      for (int64_t k = lp.rbeg[i]; k < lp.rbeg[i + 1]; ++k) meets |= owner[lp.ridx[k]] >= 0;
      EXPECT_TRUE(meets || lp.rbeg[i + 1] == lp.rbeg[i]) << "row " << i << " could be added";
    }
  }
}

// The run codes: the slack prefix, homogeneous runs of at least four
// equal-count (below 3) columns and the mixed rest.
TEST(SparsematColumns, RunCodes)
{
  // Columns: 3 slacks (−e_0, −e_1, −e_2), 4 singletons, 2 doubles, 1
  // triple, 5 doubles.
  std::vector<int64_t> cbeg{0};
  std::vector<int32_t> cidx;
  std::vector<double> cval;
  auto col = [&](std::vector<int32_t> rows, double v) {
    for (int32_t i : rows) {
      cidx.push_back(i);
      cval.push_back(v);
    }
    cbeg.push_back(static_cast<int64_t>(cidx.size()));
  };
  for (int32_t i = 0; i < 3; ++i) col({i}, -1.0);
  for (int32_t i = 0; i < 4; ++i) col({i}, 2.0);
  for (int32_t i = 0; i < 2; ++i) col({0, 1}, 1.0);
  col({0, 1, 2}, 1.0);
  for (int32_t i = 0; i < 5; ++i) col({1, 2}, 1.0);
  const int32_t n = static_cast<int32_t>(cbeg.size()) - 1;
  std::vector<int32_t> snippet(n + 1);
  int32_t idslack = -1;
  const int32_t k =
      sparsemat_analyse_columns(n, cbeg.data(), cidx.data(), cval.data(), &idslack, snippet.data());
  EXPECT_EQ(idslack, 3);
  snippet.resize(k);
  EXPECT_EQ(snippet, (std::vector<int32_t>{2 * 3 + 1, 2 * 4 + 1, 2 * 3, 2 * 5 + 1}));
}

// Text printed through the environment.
struct printed {
  sysenvt *env;
  std::string text;
  static void append(void *h, const char *t) { static_cast<std::string *>(h)->append(t); }
  explicit printed(sysenvt *e) : env(e) { sysenv_setprintfunc(env, 0, &text, append); }
  ~printed() { sysenv_setprintfunc(env, 0, nullptr, test_env_print); }
};

TEST(SparsematSwitchPoint, ModelAndWarning)
{
  TestEnv env = make_test_env();
  {
    printed out(env.get());
    // No entries: the row count, no warning.
    EXPECT_EQ(sparsemat_maxsparsexnz_trm(env.get(), true, 1000, 5000, 0, 8), 1000);
    // m = n = 1000, 50000 entries: ⌊(0 + 1000 − 50)/100⌋ + 1 = 10 < 100.
    EXPECT_EQ(sparsemat_maxsparsexnz_trm(env.get(), false, 1000, 1000, 50000, 8), 10);
    EXPECT_EQ(out.text, "");
    EXPECT_EQ(sparsemat_maxsparsexnz_trm(env.get(), true, 1000, 1000, 50000, 8), 10);
    EXPECT_EQ(out.text,
              "WARNING: suspicious maxsparsexnz: 10 (m: 1000 n: 1000 basprobability: 100.0%)\n");
    // 1000 rows, 5000 columns, 20000 entries: u = 4, ⌊(16000 + 1000 − 20)/40⌋ + 1.
    EXPECT_EQ(sparsemat_maxsparsexnz_trm(env.get(), true, 1000, 5000, 20000, 8), 425);
    // The group product: 1000 groups over 1000 piece columns of n = 1000
    // (g = 1, no expected nonbasic group), 50000 entries: u = 50 and
    // ⌊(0 + 1000 − 50)/100⌋ + 1; the group count follows n unspaced.
    out.text.clear();
    EXPECT_EQ(sparsemat_maxsparsexnz_pwl(env.get(), false, 1000, 1000, 1000, 1000, 50000, 8), 10);
    EXPECT_EQ(out.text, "");
    EXPECT_EQ(sparsemat_maxsparsexnz_pwl(env.get(), true, 1000, 1000, 1000, 1000, 50000, 8), 10);
    EXPECT_EQ(out.text,
              "WARNING: suspicious maxsparsexnz: 10 (m: 1000 n: 1000numpwl: 1000 "
              "basprobability: 100.0%)\n");
    EXPECT_EQ(sparsemat_maxsparsexnz_pwl(env.get(), true, 1000, 1000, 1000, 1000, 0, 8), 1000);
    // A footprint beyond the cache raises the column cost.
    EXPECT_GT(sparsemat_maxsparsexnz_trm(env.get(), true, 100000, 500000, 2000000, 8),
              sparsemat_maxsparsexnz_trm(env.get(), true, 100000, 500000, 2000000, 1));
  }
  {
    printed out(env.get());
    simng_print_ratio_line(env.get(), "WARNING: suspicious maxsparsexnz: ", 12, " (m: ", 1000,
                           " n: ", 5000, " basprobability: ", 0.2, ")");
    EXPECT_EQ(out.text,
              "WARNING: suspicious maxsparsexnz: 12 (m: 1000 n: 5000 basprobability: 20.0%)");
    out.text.clear();
    simng_print_ratio_line(env.get(), "a", 1, "b", 2, "c", 3, "d", 0.0004, "e");
    EXPECT_EQ(out.text, "a1b2c3d400ppme");
  }
}

}  // namespace
