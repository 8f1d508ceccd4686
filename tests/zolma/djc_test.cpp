// Disjunctive constraints through the exported functions: the checks of a
// write with their texts, empty disjunctions and terms, slices, rewrites in
// place or at the end of the pools, the compaction when a pool grows, and
// the reads.
#include "probdata_fixture.h"

#include "zolma/zolmadjc.h"
#include "zolma/zolmadomain.h"

namespace {

// Every test starts from a task with 4 AFEs, 3 domains and 3 empty DJCs, so the first invalid
// index is 4 for an AFE and 3 for a domain or a DJC.
class DjcTest : public ProbTest {
protected:
  void SetUp() override
  {
    // The base SetUp has to run first, because the appends below already use task.
    ProbTest::SetUp();
    ASSERT_EQ(ZLM_appendafes(task, 4), 0);
    ASSERT_EQ(ZLM_appendrzerodomain(task, 1, &zero1), 0);
    ASSERT_EQ(ZLM_appendrplusdomain(task, 2, &plus2), 0);
    ASSERT_EQ(ZLM_appendquadraticconedomain(task, 3, &quad3), 0);
    ASSERT_EQ(ZLM_appenddjcs(task, 3), 0);
  }

  // One DJC as the getters return it: b runs parallel to afe, and term holds the number of domains
  // in each term, not AFE counts.
  struct Lists {
    std::vector<int64_t> dom, afe, term;
    std::vector<double> b;
  };

  // Asks for the three counts first, sizes the vectors, then lets the getters fill them. EXPECT is
  // used because ASSERT macros can't be used in a function that returns a value.
  Lists read(ZLMint64t djc)
  {
    Lists l;
    ZLMint64t nd = 0, na = 0, nt = 0;
    EXPECT_EQ(ZLM_getdjcnumdomain(task, djc, &nd), 0);
    EXPECT_EQ(ZLM_getdjcnumafe(task, djc, &na), 0);
    EXPECT_EQ(ZLM_getdjcnumterm(task, djc, &nt), 0);
    // The getters write through raw pointers, so each vector needs its full length before data()
    // is passed on. b has no count of its own and takes the number of AFEs.
    l.dom.resize(nd);
    l.afe.resize(na);
    l.b.resize(na);
    l.term.resize(nt);
    EXPECT_EQ(ZLM_getdjcdomainidxlist(task, djc, l.dom.data()), 0);
    EXPECT_EQ(ZLM_getdjcafeidxlist(task, djc, l.afe.data()), 0);
    EXPECT_EQ(ZLM_getdjcb(task, djc, l.b.data()), 0);
    EXPECT_EQ(ZLM_getdjctermsizelist(task, djc, l.term.data()), 0);
    return l;
  }

  ZLMint64t zero1 = -1, plus2 = -1, quad3 = -1;
};

TEST_F(DjcTest, WriteChecksInOrderWithTheirTexts)
{
  // Dimensions 1 and 2 add up to the three AFEs below, and the two terms of size 1 cover the two
  // domains, so these arrays form a valid write. Most cases change one thing in them.
  const ZLMint64t dom[2] = {zero1, plus2};
  const ZLMint64t afe[3] = {0, 1, 2};
  const ZLMint64t terms[2] = {1, 1};
  struct Case {
    ZLMint64t djc;
    ZLMint64t numdom;
    const ZLMint64t *dom;
    ZLMint64t numafe;
    const ZLMint64t *afe;
    ZLMint64t numterm;
    std::vector<ZLMint64t> terms;
    ZLMrescodee code;
    const char *message;
  };
  const ZLMint64t baddom[1] = {7};
  const ZLMint64t badafe[3] = {0, 4, 1};
  // A cone of dimension 3 that gets only two AFEs in its case, which gives the dimension mismatch.
  const ZLMint64t q[1] = {quad3};
  // The sizes {-1, 3} add up to 2, the right number of domains, so a check of the sum alone would
  // accept them; the sign needs its own check. The sizes {1, 2} are valid one by one and fail by
  // their sum of 3.
  const Case cases[] = {
      {3,
       2,
       dom,
       3,
       afe,
       2,
       {1, 1},
       20700,
       "The disjunctive constraint index '3' is invalid. It should belong to the range [0,3[.\n"},
      {0, 1, baddom, 3, afe, 1, {1}, 20400, nullptr},
      {0, 2, dom, 3, badafe, 2, {1, 1}, 20500, nullptr},
      {0, 2, dom, 3, afe, 2, {-1, 3}, 20703, "The term size '-1' is invalid.\n"},
      {0,
       1,
       q,
       2,
       afe,
       1,
       {1},
       20702,
       "The number affine expressions is 2 and the total dimension of the domain(s) is 3 which "
       "is mismatch.\n"},
      {0,
       2,
       dom,
       3,
       afe,
       2,
       {1, 2},
       20704,
       "The number of domains is 2 and the total term size is 3 which is mismatch.\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ZLM_putdjc(task, c.djc, c.numdom, c.dom, c.numafe, c.afe, nullptr, c.numterm,
                         c.terms.data()),
              c.code);
    // only() also runs for cases without a text, so that their report is consumed before the next
    // case.
    const Reported r = only();
    if (c.message) {
      EXPECT_EQ(r.message, c.message);
    }
  }
  // Five of the six rejected writes were aimed at DJC 0; it must still be empty, so a failed write
  // stores nothing.
  EXPECT_EQ(read(0).dom.size(), 0u);
  const double b[3] = {1, 2, 3};
  EXPECT_EQ(ZLM_putdjc(task, 0, 2, dom, 3, afe, b, 2, terms), 0);
  const Lists l = read(0);
  EXPECT_EQ(l.dom, (std::vector<int64_t>{zero1, plus2}));
  EXPECT_EQ(l.afe, (std::vector<int64_t>{0, 1, 2}));
  EXPECT_EQ(l.b, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(l.term, (std::vector<int64_t>{1, 1}));
}

TEST_F(DjcTest, EmptyDisjunctionsAndEmptyTerms)
{
  // Null lists are accepted when their counts are 0.
  EXPECT_EQ(ZLM_putdjc(task, 1, 0, nullptr, 0, nullptr, nullptr, 0, nullptr), 0);
  // A term may cover no domain at all. The sizes 0 + 1 + 0 still have to add up to the one domain
  // given.
  const ZLMint64t terms[3] = {0, 1, 0};
  const ZLMint64t dom[1] = {zero1};
  const ZLMint64t afe[1] = {3};
  EXPECT_EQ(ZLM_putdjc(task, 2, 1, dom, 1, afe, nullptr, 3, terms), 0);
  EXPECT_EQ(read(2).term, (std::vector<int64_t>{0, 1, 0}));
  // A null b reads back as zeros, one for each AFE.
  EXPECT_EQ(read(2).b, (std::vector<double>{0}));
  ASSERT_EQ(ZLM_putdjcname(task, 2, "d2"), 0);
  // The name is set before the append, which must keep it while the DJCs grow from 3 to 7.
  EXPECT_EQ(ZLM_appenddjcs(task, 4), 0);
  char name[8];
  EXPECT_EQ(ZLM_getdjcname(task, 2, sizeof name, name), 0);
  EXPECT_STREQ(name, "d2");
  EXPECT_EQ(ZLM_getdjcname(task, 6, sizeof name, name), 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(ZLM_appenddjcs(task, 0), 0);
  EXPECT_EQ(ZLM_appenddjcs(task, -2), 1578);
  EXPECT_EQ(only().message,
            "Cannot append -2 of disjunctive constraints. The number must be nonnegative.\n");
  ZLMint64t num = 0;
  EXPECT_EQ(ZLM_getnumdjc(task, &num), 0);
  // 3 from SetUp plus 4; the append of 0 and the rejected append of -2 change nothing.
  EXPECT_EQ(num, 7);
}

TEST_F(DjcTest, SlicesSplitTheListsByTermCounts)
{
  // The domains have dimensions 2, 1 and 1 and so use up the four AFEs in order.
  const ZLMint64t dom[3] = {plus2, zero1, zero1};
  const ZLMint64t afe[4] = {0, 1, 2, 3};
  const double b[4] = {1, 2, 3, 4};
  const ZLMint64t terms[2] = {2, 1};
  // One term for each DJC. DJC 1 takes the term of size 2, hence domains plus2 and zero1 with AFEs
  // 0 to 2; DJC 2 takes the term of size 1, hence the last zero1 with AFE 3 and b = 4.
  const ZLMint64t perdjc[2] = {1, 1};
  EXPECT_EQ(ZLM_putdjcslice(task, 1, 3, 3, dom, 4, afe, b, 2, terms, perdjc), 0);
  Lists l = read(1);
  EXPECT_EQ(l.dom, (std::vector<int64_t>{plus2, zero1}));
  EXPECT_EQ(l.afe, (std::vector<int64_t>{0, 1, 2}));
  l = read(2);
  EXPECT_EQ(l.afe, (std::vector<int64_t>{3}));
  EXPECT_EQ(l.b, (std::vector<double>{4}));

  const ZLMint64t wrong[2] = {2, 1};
  EXPECT_EQ(ZLM_putdjcslice(task, 1, 3, 3, dom, 4, afe, b, 2, terms, wrong), 20705);
  EXPECT_EQ(only().message,
            "The number of terms is 2 and the sum per domain gives 3 which is mismatch.\n");
  // These add up to 2, the right number of terms, so only a check of each count can reject them.
  const ZLMint64t negative[2] = {-1, 3};
  EXPECT_EQ(ZLM_putdjcslice(task, 1, 3, 3, dom, 4, afe, b, 2, terms, negative),
            ZLM_RES_ERR_ARG_IS_TOO_SMALL);
  only();
  // An empty slice is still checked for its start: 3 is out of range with three DJCs, while the
  // empty slice at 0 further down is accepted.
  EXPECT_EQ(ZLM_putdjcslice(task, 3, 3, 0, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr),
            20700);
  only();
  EXPECT_EQ(ZLM_putdjcslice(task, 0, 0, 0, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr), 0);
  // The slice [2,4[ starts at a valid index; the error names 3, the first index outside the range.
  EXPECT_EQ(ZLM_putdjcslice(task, 2, 4, 3, dom, 4, afe, b, 2, terms, perdjc), 20700);
  EXPECT_EQ(
      only().message,
      "The disjunctive constraint index '3' is invalid. It should belong to the range [0,3[.\n");
}

TEST_F(DjcTest, RewritesInPlaceOrAtTheEndThenCompaction)
{
  // Lists of k domains of dimension 1 with k AFEs and k terms of size 1.
  const ZLMint64t dom[3] = {zero1, zero1, zero1};
  const ZLMint64t terms[3] = {1, 1, 1};
  // Uses k for domains, AFEs and terms alike, so the dom pool checked below can be followed with
  // the same numbers for the other lists.
  auto put = [&](ZLMint64t djc, ZLMint64t k, const ZLMint64t *afe, const double *b) {
    return ZLM_putdjc(task, djc, k, dom, k, afe, b, k, terms);
  };
  const ZLMint64t a2[2] = {0, 1}, a1[1] = {3}, a3[3] = {2, 1, 0};
  // Three writes of two domains fill [0,2[, [2,4[ and [4,6[, which leaves 2 of the 8 places free.
  for (ZLMint64t k = 0; k < 3; ++k) ASSERT_EQ(put(k, 2, a2, nullptr), 0);
  // A reference to the task's own list, so the checks below see the state after each later write.
  const zolmadjc_list &d = task->djcs;
  ASSERT_EQ(d.dom.capacity, 8);
  ASSERT_EQ(d.dom.free, 2);
  // Shorter: in place.
  ASSERT_EQ(put(0, 1, a1, nullptr), 0);
  EXPECT_EQ(d.domrange[0], 0);
  EXPECT_EQ(d.domrange[1], 1);
  // Longer, with room left: a fresh range at the end of the used part.
  const double b2[2] = {5, 6};
  ASSERT_EQ(put(0, 2, a2, b2), 0);
  // DJC 0 once held places 0 and 1 but shrank to one, and its current length decides: two domains
  // no longer fit in place, so it moves to 6.
  EXPECT_EQ(d.domrange[0], 6);
  EXPECT_EQ(d.dom.free, 0);
  // Longer without room: the pool grows, the ranges are packed in DJC
  // order, and the rewritten DJC takes a fresh range after them.
  const double b3[3] = {7, 8, 9};
  ASSERT_EQ(put(1, 3, a3, b3), 0);
  EXPECT_EQ(d.dom.capacity, 16);
  // domrange holds a begin and an end for each DJC. Packing gives [0,2[, [2,4[ and [4,6[, with the
  // old entries of DJC 1 still taking their place; its three new ones then go to [6,9[.
  EXPECT_EQ((std::vector<int64_t>(d.domrange, d.domrange + 6)),
            (std::vector<int64_t>{0, 2, 6, 9, 4, 6}));
  EXPECT_EQ(read(0).b, (std::vector<double>{5, 6}));
  EXPECT_EQ(read(1).afe, (std::vector<int64_t>{2, 1, 0}));
  EXPECT_EQ(read(1).b, (std::vector<double>{7, 8, 9}));
  EXPECT_EQ(read(2).afe, (std::vector<int64_t>{0, 1}));
  ZLMint64t tot = 0;
  EXPECT_EQ(ZLM_getdjcnumafetot(task, &tot), 0);
  // 2 + 3 + 2. The totals count live entries only, not the 9 places used in the pool.
  EXPECT_EQ(tot, 7);
  EXPECT_EQ(ZLM_getdjcnumdomaintot(task, &tot), 0);
  EXPECT_EQ(tot, 7);
  EXPECT_EQ(ZLM_getdjcnumtermtot(task, &tot), 0);
  EXPECT_EQ(tot, 7);
}

TEST_F(DjcTest, ConcatenatedReadsAndCloning)
{
  const ZLMint64t dom[1] = {plus2};
  const ZLMint64t afe[2] = {1, 0};
  const double b[2] = {5, 6};
  const ZLMint64t terms[1] = {1};
  ASSERT_EQ(ZLM_putdjc(task, 2, 1, dom, 2, afe, b, 1, terms), 0);
  // Each output list may be null, and then it is skipped.
  EXPECT_EQ(ZLM_getdjcs(task, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ZLMint64t d[1], a[2], t[1], n[3];
  double bb[2];
  EXPECT_EQ(ZLM_getdjcs(task, d, a, bb, t, n), 0);
  // n has one entry for each DJC, its number of terms, which is what lets a caller split the
  // joined lists again.
  EXPECT_EQ((std::vector<int64_t>(n, n + 3)), (std::vector<int64_t>{0, 0, 1}));
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(bb[1], 6.0);

  ZLMtask_t copy = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &copy), 0);
  // DJCs refer to domains and AFEs by index, so the copy gets both before its DJCs are cloned.
  ASSERT_EQ(zolmadomain_clone(copy, task), 0);
  ASSERT_EQ(ZLM_appendafes(copy, 4), 0);
  EXPECT_EQ(zolmadjc_clone(copy, task), 0);
  ZLMint64t num = 0;
  EXPECT_EQ(ZLM_getnumdjc(copy, &num), 0);
  EXPECT_EQ(num, 3);
  double cb[2];
  EXPECT_EQ(ZLM_getdjcb(copy, 2, cb), 0);
  EXPECT_EQ(cb[0], 5.0);
  EXPECT_EQ(ZLM_deletetask(&copy), 0);

  // A maximum below the current count is accepted and drops no DJC.
  EXPECT_EQ(ZLM_putmaxnumdjc(task, 1), 0);
  EXPECT_EQ(ZLM_getnumdjc(task, &num), 0);
  EXPECT_EQ(num, 3);
  EXPECT_EQ(ZLM_getdjcnumafe(task, -1, &num), 20700);
  only();
}

}  // namespace
