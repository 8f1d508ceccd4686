// Dense-column components: duplicate groups, component types, the global
// order of the dense items and the item column lists, on a fixture that
// holds one component of every type.
#include "homo_fixture.h"

namespace {

TEST(DenseComponents, EveryTypeWithItsPositions) {
  Problem p;
  p.m = 6;
  p.acols = {{0, 1, 2}, {0, 1, 2}, {3},    {4},    {0},    {5},
             {1, 5},    {},        {1, 2}, {0, 5}, {2, 4}};
  p.avals = {1.0, 2.0, 3.0, 2.0, 4.0, 6.0, 1.0, 1.0, 1.0, 1.0, 1.0,
             1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
  p.diag = {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1};
  p.W = {{2, 3}, {5, 6}, {5}, {7}, {8}};
  p.P = {{9, 10}};
  p.Q = {{10}};
  Fac s(p);
  auto adense = flags(p.n(), {0, 1, 2, 5, 9}), wdense = flags(p.nw(), {0, 1, 2, 3, 4});
  auto pdense = flags(p.np(), {0});
  std::vector<int32_t> dense = {0, 1, 2, 5, 9}, dup(p.n());
  ASSERT_EQ(0, ipfac_duplicatecolumns(s.f, s.A, 5, dense.data(), dup.data()));
  EXPECT_EQ(0, dup[1]);  // column 1 is twice column 0
  EXPECT_EQ(p.n(), dup[0]);
  s.f->ng2 = SYSENV_CALLOC(s.sys, 1, ipfacnextgen2t);
  ASSERT_EQ(0, ipfacnextgen2_components(s.f, s.diag(), s.W, s.P, s.Q, s.A, adense.data(),
                                        wdense.data(), pdense.data(), dup.data()));
  const ipfacnextgen2t *r = s.f->ng2;
  ASSERT_EQ(7, r->ncomp);
  EXPECT_EQ((std::vector<int32_t>{IPFACNG2_SINGLE, IPFACNG2_SINGLE, IPFACNG2_LOWRANK,
                                  IPFACNG2_TWOLOWRANK, IPFACNG2_PAIR, IPFACNG2_EMPTYLOWRANK,
                                  IPFACNG2_NODIAG}),
            std::vector<int32_t>(r->type, r->type + 7));
  EXPECT_EQ(1, r->sum2);
  EXPECT_EQ(5, r->total);
  EXPECT_EQ(5, r->aa);
  EXPECT_EQ(1, r->ab);
  EXPECT_EQ(10, r->nvec);
  // Items in global order: duplicate, kept columns, low-rank vectors, empty.
  int32_t n = p.n(), nw = p.nw();
  std::vector<int32_t> byposition;
  for (int32_t q = 0; q < r->nitem; ++q) byposition.push_back(r->items[r->posmap[q]]);
  EXPECT_EQ((std::vector<int32_t>{1, 0, 2, 5, 9, n + 4, n + 0, n + 1, n + 2, n + nw, n + nw + 1,
                                  n + 3}),
            byposition);
  for (int32_t q = 0; q < r->nitem; ++q) EXPECT_EQ(q, r->posinv[r->posmap[q]]);
  // The duplicate points at its head's kept position with the value ratio.
  ASSERT_EQ(1, r->ndup);
  EXPECT_EQ(1, r->duphead[0]);
  EXPECT_DOUBLE_EQ(2.0, r->dupratio[0]);
  // Item columns: sparse ones first; the second pair vector lacks q's column;
  // the type-7 item lists its paired column; a duplicate lists nothing.
  auto cols = [&](int32_t item) {
    int32_t i = r->posmap[std::find(byposition.begin(), byposition.end(), item) - byposition.begin()];
    return std::vector<int32_t>(r->itemcols + r->itemcolstart[i],
                                r->itemcols + r->itemcolstart[i] + r->itemcolcnt[2 * i] + r->itemcolcnt[2 * i + 1]);
  };
  EXPECT_EQ((std::vector<int32_t>{3, 2}), cols(n + 0));
  EXPECT_EQ((std::vector<int32_t>{6, 5}), cols(n + 1));
  EXPECT_EQ((std::vector<int32_t>{10, 9}), cols(n + nw));
  EXPECT_EQ((std::vector<int32_t>{9}), cols(n + nw + 1));
  EXPECT_EQ((std::vector<int32_t>{8}), cols(n + 4));
  EXPECT_TRUE(cols(1).empty());
  EXPECT_EQ((std::vector<int32_t>{0}), cols(0));
  // Component storage sizes by type.
  int64_t want = 1 + 1 + (2 + 2) + (2 + 9) + (2 + 9) + (1 + 2) + 1 * 1;
  EXPECT_EQ(want, r->nstore);
}

TEST(DenseComponents, MarkedHeadHandsItsGroupToTheLowestMember) {
  Problem p;
  p.m = 3;
  p.acols = {{0, 1}, {0, 1}, {0, 1}, {2}};
  p.avals = {1.0, 2.0, 2.0, 4.0, 3.0, 6.0, 1.0};  // three parallel columns
  std::vector<int32_t> list = {0, 1, 2}, dup(4);
  int32_t head;
  {
    Fac s(p);
    ASSERT_EQ(0, ipfac_duplicatecolumns(s.f, s.A, 3, list.data(), dup.data()));
    head = dup[0] != 4 ? dup[0] : 0;
    for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(j == head ? 4 : head, dup[j]);
  }
  // A dense low-rank column over the head takes it out of its group.
  p.W = {{head, 3}};
  Fac s(p);
  auto adense = flags(4, {0, 1, 2}), wdense = flags(1, {0}), pdense = flags(0);
  s.f->ng2 = SYSENV_CALLOC(s.sys, 1, ipfacnextgen2t);
  ASSERT_EQ(0, ipfacnextgen2_components(s.f, s.diag(), s.W, s.P, s.Q, s.A, adense.data(),
                                        wdense.data(), pdense.data(), dup.data()));
  const ipfacnextgen2t *r = s.f->ng2;
  ASSERT_EQ(3, r->ncomp);
  int32_t lowest = head == 0 ? 1 : 0, other = 3 - head - lowest;
  for (int32_t c = 0; c < 3; ++c) {
    int32_t col = r->cols[r->colstart[c]];
    if (col == head) EXPECT_EQ(IPFACNG2_LOWRANK, r->type[c]);
    if (col == lowest) EXPECT_EQ(0, r->dupcount[c]);  // the new head
    if (col == other) EXPECT_EQ(1, r->dupcount[c]);   // its duplicate
  }
  EXPECT_EQ(1, r->sum2);
  ASSERT_EQ(1, r->ndup);
  EXPECT_DOUBLE_EQ(p.avals[2 * other] / p.avals[2 * lowest], r->dupratio[0]);
  EXPECT_EQ(1, ipfacnextgen2_allemptyordense(s.A, 0, nullptr, adense.data()));
}

}  // namespace
