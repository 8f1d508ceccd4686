// Affine conic constraints through the exported functions: the checks of
// appends and puts with their texts, the slot rule and the compacting
// growth, b, and the stacked views of F and g.
#include "probdata_fixture.h"

#include "zolma/zolmaacc.h"
#include "zolma/zolmadomain.h"

#include <cmath>
#include <limits>

namespace {

// Checks affine conic constraints (ACCs) by appending or rewriting them, then reading back their
// expression lists and constants with afes and bof. SetUp gives each test three variables, six
// affine expressions and domains of dimension 3, 2, 4 and 1, whose indexes stay in quad3, plus2,
// free4 and free1. An ACC ties one domain to as many expressions as its dimension, so the list
// lengths in the tests follow from these four sizes. GoogleTest builds a new fixture object per
// test, so ACC indexes start again at 0. Refused calls are compared by return code, and often by
// the reported text taken with only().
class AccTest : public ProbTest {
protected:
  // The base set-up has to run first, since the appends below work on the inherited task. The
  // domain indexes must be filled in before a test body uses them; until then they hold -1.
  void SetUp() override
  {
    ProbTest::SetUp();
    appendvars(3);
    ASSERT_EQ(ZLM_appendafes(task, 6), 0);
    ASSERT_EQ(ZLM_appendquadraticconedomain(task, 3, &quad3), 0);
    ASSERT_EQ(ZLM_appendrplusdomain(task, 2, &plus2), 0);
    ASSERT_EQ(ZLM_appendrdomain(task, 4, &free4), 0);
    ASSERT_EQ(ZLM_appendrdomain(task, 1, &free1), 0);
  }

  // Asks for the dimension first and sizes the buffer from it. It uses EXPECT because the ASSERT
  // macros return without a value and so cannot stand in a function that returns a vector.
  std::vector<int64_t> afes(ZLMint64t acc)
  {
    ZLMint64t n = 0;
    EXPECT_EQ(ZLM_getaccn(task, acc, &n), 0);
    std::vector<int64_t> l(n);
    EXPECT_EQ(ZLM_getaccafeidxlist(task, acc, l.data()), 0);
    return l;
  }

  // Reads b the same way as afes reads the expressions: one constant per position of the ACC, not
  // per expression.
  std::vector<double> bof(ZLMint64t acc)
  {
    ZLMint64t n = 0;
    EXPECT_EQ(ZLM_getaccn(task, acc, &n), 0);
    std::vector<double> b(n);
    EXPECT_EQ(ZLM_getaccb(task, acc, b.data()), 0);
    return b;
  }

  ZLMint64t quad3 = -1, plus2 = -1, free4 = -1, free1 = -1;
};

TEST_F(AccTest, AppendChecksDomainsAfesDimensionAndB)
{
  const ZLMint64t l2[2] = {0, 1};
  EXPECT_EQ(ZLM_appendacc(task, quad3, 2, l2, nullptr), 20602);
  EXPECT_EQ(only().message,
            "The number affine expressions is 2 and the total dimension of the domain(s) is 3 "
            "which is mismatch.\n");
  // Four domains exist, with indexes 0 to 3, so 9 is out of range. The count of 3 announced with
  // it does not decide the result: the domain error comes back, not the mismatch 20602.
  const ZLMint64t doms[2] = {plus2, 9};
  EXPECT_EQ(ZLM_appendaccs(task, 2, doms, 3, l2, nullptr), 20400);
  only();
  // With six expressions the valid indexes end at 5, so 6 is the first one refused.
  const ZLMint64t bad[2] = {0, 6};
  EXPECT_EQ(ZLM_appendacc(task, plus2, 2, bad, nullptr), 20500);
  EXPECT_EQ(only().message,
            "The affine expression index '6' is invalid. It should belong to the range [0,6[.\n");
  const double b[2] = {1.0, std::nan("")};
  EXPECT_EQ(ZLM_appendacc(task, plus2, 2, l2, b), 20150);
  EXPECT_EQ(only().message, "The value of b in position 1 is invalid.\n");
  // Domains whose sizes add up past the largest count (as a damaged file
  // can state them) are a mismatch, not an overflow.
  ZLMint64t huge = -1;
  // Three quarters of the largest count fits in one domain, but two of them come to one and a half
  // times that limit, so a plain signed sum would overflow.
  ASSERT_EQ(ZLM_appendrdomain(task, std::numeric_limits<ZLMint64t>::max() / 4 * 3, &huge), 0);
  const ZLMint64t hugetwice[2] = {huge, huge};
  EXPECT_EQ(ZLM_appendaccs(task, 2, hugetwice, 2, l2, nullptr), 20602);
  only();
  ZLMint64t num = -1;
  EXPECT_EQ(ZLM_getnumacc(task, &num), 0);
  // None of the refused appends above left an ACC behind.
  EXPECT_EQ(num, 0);

  // Several ACCs in one call share the lists in order.
  const ZLMint64t two[2] = {plus2, free1};
  // The first two entries go to plus2 and the last to free1, and b3 is split alike: ACC 0 gets
  // expressions 5, 5 with 1, 2 and ACC 1 gets expression 2 with 3. The repeated 5 is accepted.
  const ZLMint64t l3[3] = {5, 5, 2};
  const double b3[3] = {1, 2, 3};
  EXPECT_EQ(ZLM_appendaccs(task, 2, two, 3, l3, b3), 0);
  EXPECT_EQ(afes(0), (std::vector<int64_t>{5, 5}));
  // Names move with the growing capacity.
  ASSERT_EQ(ZLM_putaccname(task, 1, "second"), 0);
  // Three more ACCs bring the count to five, which is why index 5 is the first invalid one below.
  for (int k = 0; k < 3; ++k) ASSERT_EQ(ZLM_appendacc(task, free1, 1, l3, nullptr), 0);
  char name[16];
  EXPECT_EQ(ZLM_getaccname(task, 1, sizeof name, name), 0);
  EXPECT_STREQ(name, "second");
  EXPECT_EQ(afes(1), (std::vector<int64_t>{2}));
  EXPECT_EQ(bof(1), (std::vector<double>{3}));
  EXPECT_EQ(ZLM_getaccn(task, 5, nullptr), 20600);
  EXPECT_EQ(
      only().message,
      "The affine conic constraint index '5' is invalid. It should belong to the range [0,5[.\n");
}

TEST_F(AccTest, SequentialFormsCheckTheirRange)
{
  ZLMint64t zero = -1;
  ASSERT_EQ(ZLM_appendrdomain(task, 0, &zero), 0);
  // With an empty domain and no expressions the single form succeeds without looking at the start
  // 99, and appends nothing.
  EXPECT_EQ(ZLM_appendaccseq(task, zero, 0, 99, nullptr), 0);
  ZLMint64t num = -1;
  EXPECT_EQ(ZLM_getnumacc(task, &num), 0);
  EXPECT_EQ(num, 0);
  // The list form does check the start for an empty domain: 6 lies outside [0,6[. With the valid
  // start 0 further down it succeeds and appends an ACC of dimension 0, so the final count is 3.
  EXPECT_EQ(ZLM_appendaccsseq(task, 1, &zero, 0, 6, nullptr), 20500);
  only();
  // Three expressions from 4 on are 4, 5 and 6; the message names the first one past the end.
  EXPECT_EQ(ZLM_appendaccseq(task, quad3, 3, 4, nullptr), 20500);
  EXPECT_EQ(only().message,
            "The affine expression index '6' is invalid. It should belong to the range [0,6[.\n");
  const ZLMint64t doms[2] = {quad3, plus2};
  // Five expressions from 1 on are dealt out in domain order: 1 to 3 to quad3, 4 and 5 to plus2.
  EXPECT_EQ(ZLM_appendaccsseq(task, 2, doms, 5, 1, nullptr), 0);
  EXPECT_EQ(afes(0), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(afes(1), (std::vector<int64_t>{4, 5}));
  EXPECT_EQ(ZLM_appendaccsseq(task, 1, &zero, 0, 0, nullptr), 0);
  EXPECT_EQ(ZLM_getnumacc(task, &num), 0);
  EXPECT_EQ(num, 3);
}

TEST_F(AccTest, SlotRuleAndCompactingGrowth)
{
  const ZLMint64t l3[3] = {0, 1, 2};
  const double b3[3] = {1, 2, 3};
  ASSERT_EQ(ZLM_appendacc(task, quad3, 3, l3, b3), 0);
  ASSERT_EQ(ZLM_appendacc(task, quad3, 3, l3, b3), 0);
  const int64_t second = zolmaacc_getoffset(task, 1);
  // Smaller domain: same slot, its first positions rewritten.
  const ZLMint64t l2[2] = {4, 5};
  // The null b resets the constants to zero; the old 1 and 2 do not survive in the reused slot.
  EXPECT_EQ(ZLM_putacc(task, 1, plus2, 2, l2, nullptr), 0);
  EXPECT_EQ(zolmaacc_getoffset(task, 1), second);
  EXPECT_EQ(bof(1), (std::vector<double>{0, 0}));
  // Larger domain: a new slot at the end of the used entries.
  const int64_t end = task->accs.room - task->accs.free;
  const ZLMint64t l4[4] = {5, 4, 3, 2};
  const double b4[4] = {4, 3, 2, 1};
  // Guards the next check: without four free entries the put would need a growth, and the offset
  // would not be the end noted above.
  ASSERT_GE(task->accs.free, 4);
  EXPECT_EQ(ZLM_putacc(task, 0, free4, 4, l4, b4), 0);
  EXPECT_EQ(zolmaacc_getoffset(task, 0), end);
  // A growth compacts the ACCs in index order from position 0.
  const ZLMint64t many[20] = {};
  const ZLMint64t doms[5] = {free4, free4, free4, free4, free4};
  // Twenty new entries force the growth. ACC 0 now has dimension 4 and ACC 1 dimension 2, so
  // packed in index order they start at 0 and 4, and ACC 2 at 6. The unused third entry of ACC 1's
  // old slot is gone.
  ASSERT_EQ(ZLM_appendaccs(task, 5, doms, 20, many, nullptr), 0);
  EXPECT_EQ(zolmaacc_getoffset(task, 0), 0);
  EXPECT_EQ(zolmaacc_getoffset(task, 1), 4);
  EXPECT_EQ(zolmaacc_getoffset(task, 2), 6);
  EXPECT_EQ(afes(0), (std::vector<int64_t>{5, 4, 3, 2}));
  EXPECT_EQ(bof(0), (std::vector<double>{4, 3, 2, 1}));
  EXPECT_EQ(afes(1), (std::vector<int64_t>{4, 5}));
  ZLMint64t ntot = 0;
  EXPECT_EQ(ZLM_getaccntot(task, &ntot), 0);
  // The total counts dimensions, not slots: 4 + 2 + 5 * 4 = 26.
  EXPECT_EQ(ntot, 26);

  // A repeated ACC in a put list is set again.
  const ZLMint64t accs[2] = {1, 1};
  const ZLMint64t dd[2] = {free1, plus2};
  const ZLMint64t l[3] = {0, 1, 2};
  // The first item sets ACC 1 to free1 with expression 0, the second to plus2 with expressions 1
  // and 2. The later one stands.
  EXPECT_EQ(ZLM_putacclist(task, 2, accs, dd, 3, l, nullptr), 0);
  EXPECT_EQ(afes(1), (std::vector<int64_t>{1, 2}));
  // A maximum below the current count is accepted and removes nothing: all seven ACCs remain.
  EXPECT_EQ(ZLM_putmaxnumacc(task, 0), 0);
  ZLMint64t num = 0;
  EXPECT_EQ(ZLM_getnumacc(task, &num), 0);
  EXPECT_EQ(num, 7);
}

TEST_F(AccTest, ConstantVectorOfOneAcc)
{
  const ZLMint64t l3[3] = {0, 1, 2};
  ASSERT_EQ(ZLM_appendacc(task, quad3, 3, l3, nullptr), 0);
  const double b[3] = {1, 2, 3};
  EXPECT_EQ(ZLM_putaccb(task, 0, 3, b), 0);
  EXPECT_EQ(bof(0), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(ZLM_putaccb(task, 0, 2, b), 20602);
  only();
  // The bad value sits behind a valid 0. The later read still finds 1 in position 0, so a refused
  // vector writes nothing, not even the items ahead of the bad one.
  const double inf[3] = {0, -INFINITY, 0};
  EXPECT_EQ(ZLM_putaccb(task, 0, 3, inf), 20150);
  EXPECT_EQ(only().message, "The value of b in position 1 is invalid.\n");
  EXPECT_EQ(ZLM_putaccbj(task, 0, 2, 9.0), 0);
  EXPECT_EQ(bof(0), (std::vector<double>{1, 2, 9}));
  EXPECT_EQ(ZLM_putaccbj(task, 0, 3, 1.0), 20601);
  EXPECT_EQ(only().message,
            "The element index '3' is invalid for constraint '0'. It should belong to the range "
            "[0,3[.\n");
  EXPECT_EQ(ZLM_putaccbj(task, 0, 0, std::nan("")), 20150);
  EXPECT_EQ(only().message, "The value of b in position 0 is invalid.\n");
  // Length 0 with a null pointer is not a mismatch here; it clears the whole vector.
  EXPECT_EQ(ZLM_putaccb(task, 0, 0, nullptr), 0);
  EXPECT_EQ(bof(0), (std::vector<double>{0, 0, 0}));
}

TEST_F(AccTest, StackedViewsFollowTheAccsAfeLists)
{
  const ZLMint32t v1[2] = {0, 2};
  const double f1[2] = {1.5, 2.5};
  const ZLMint32t v0[1] = {1};
  const double f0[1] = {7.0};
  ASSERT_EQ(ZLM_putafefrow(task, 1, 2, v1, f1), 0);
  ASSERT_EQ(ZLM_putafefrow(task, 0, 1, v0, f0), 0);
  ASSERT_EQ(ZLM_putafeg(task, 0, -1.0), 0);
  ASSERT_EQ(ZLM_putafeg(task, 1, -2.0), 0);
  const ZLMint64t doms[3] = {free1, free1, free1};
  // Expression 1 is stacked twice, so its two nonzeros count twice: 2 + 1 + 2 = 5.
  const ZLMint64t l[3] = {1, 0, 1};
  ASSERT_EQ(ZLM_appendaccs(task, 3, doms, 3, l, nullptr), 0);
  ZLMint64t nnz = 0;
  EXPECT_EQ(ZLM_getaccfnumnz(task, &nnz), 0);
  ASSERT_EQ(nnz, 5);
  std::vector<ZLMint64t> row(5);
  std::vector<ZLMint32t> col(5);
  std::vector<double> val(5);
  EXPECT_EQ(ZLM_getaccftrip(task, row.data(), col.data(), val.data()), 0);
  // Rows are positions in the stack, not expression indexes: expression 1 shows up as rows 0 and
  // 2.
  EXPECT_EQ(row, (std::vector<ZLMint64t>{0, 0, 1, 2, 2}));
  EXPECT_EQ(col, (std::vector<ZLMint32t>{0, 2, 1, 0, 2}));
  EXPECT_EQ(val, (std::vector<double>{1.5, 2.5, 7.0, 1.5, 2.5}));
  double g[3];
  EXPECT_EQ(ZLM_getaccgvector(task, g), 0);
  EXPECT_EQ((std::vector<double>(g, g + 3)), (std::vector<double>{-2, -1, -2}));

  std::vector<ZLMint64t> domlist(3), afelist(3);
  EXPECT_EQ(ZLM_getaccs(task, domlist.data(), afelist.data(), nullptr), 0);
  EXPECT_EQ(afelist, (std::vector<ZLMint64t>{1, 0, 1}));
  // Every output of the read may be null.
  EXPECT_EQ(ZLM_getaccs(task, nullptr, nullptr, nullptr), 0);
}

TEST_F(AccTest, StackOfAllAfesInOrderReadsF)
{
  const ZLMint32t v[1] = {2};
  const double f[1] = {3.0};
  ASSERT_EQ(ZLM_putafefrow(task, 4, 1, v, f), 0);
  const ZLMint64t doms[2] = {quad3, quad3};
  // Two ACCs of dimension 3 from expression 0 on stack all six in order, so stack row and
  // expression index agree and the entry of expression 4 comes back in row 4.
  ASSERT_EQ(ZLM_appendaccsseq(task, 2, doms, 6, 0, nullptr), 0);
  ZLMint64t nnz = 0;
  EXPECT_EQ(ZLM_getaccfnumnz(task, &nnz), 0);
  ASSERT_EQ(nnz, 1);
  ZLMint64t row = -1;
  ZLMint32t col = -1;
  double val = 0;
  EXPECT_EQ(ZLM_getaccftrip(task, &row, &col, &val), 0);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(col, 2);
  ZLMint64t numtrip = -1;
  EXPECT_EQ(ZLM_getaccbarfnumblocktriplets(task, &numtrip), 0);
  EXPECT_EQ(numtrip, 0);
}

TEST_F(AccTest, CloneCopiesEveryAcc)
{
  const ZLMint64t l[3] = {2, 0, 1};
  const double b[3] = {1, 2, 3};
  ASSERT_EQ(ZLM_appendacc(task, quad3, 3, l, b), 0);
  ASSERT_EQ(ZLM_appendacc(task, free1, 1, l, nullptr), 0);
  ZLMtask_t copy = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &copy), 0);
  // ACCs refer to domains and expressions by index, so both are cloned ahead of them; the same
  // index then means the same thing in the copy.
  ASSERT_EQ(zolmadomain_clone(copy, task), 0);
  ASSERT_EQ(zolmaafe_clone(copy, task), 0);
  EXPECT_EQ(zolmaacc_clone(copy, task), 0);
  ZLMint64t num = 0, dom = -1;
  EXPECT_EQ(ZLM_getnumacc(copy, &num), 0);
  EXPECT_EQ(num, 2);
  EXPECT_EQ(ZLM_getaccdomain(copy, 1, &dom), 0);
  EXPECT_EQ(dom, free1);
  double back[3];
  EXPECT_EQ(ZLM_getaccb(copy, 0, back), 0);
  EXPECT_EQ((std::vector<double>(back, back + 3)), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(ZLM_deletetask(&copy), 0);
}

}  // namespace
