// Generated names: the generator's names for shapes, placeholders and named
// axes; its refusals and the codes and texts the exported functions give
// them; the checks of dense and sparse requests. Nothing is written to the
// standard output.
#include "probdata_fixture.h"

#include "zolma/zolmagenname.h"

#include <string>
#include <vector>

namespace {

// One request for names. named lists the axes that take labels instead of numbers, and names holds
// those labels end to end in the order of named, as many per axis as its extent: with dims {2, 2}
// and named {0, 1}, the labels p, q, u, v give p and q to axis 0, u and v to axis 1.
struct Shape {
  const char *fmt;
  std::vector<int32_t> dims;
  std::vector<int32_t> named;
  std::vector<const char *> names;
};

// Collects every name the generator yields for s. gen is given pointers into the vectors of s,
// which outlive it here. Without axes the size is 1, so a plain "obj" gives one name; a zero
// extent makes it 0 and the loop never runs.
std::vector<std::string> allnames(const Shape &s)
{
  ZLM::NameGenerator gen(s.fmt, static_cast<int32_t>(s.dims.size()), s.dims.data(),
                         static_cast<int32_t>(s.named.size()), s.named.data(),
                         static_cast<int64_t>(s.names.size()), s.names.data());
  std::vector<std::string> out;
  for (int64_t k = 0; k < gen.totalsize(); ++k) out.emplace_back(gen.name(k));
  return out;
}

TEST(NameGenerator, NamesOfTheElementsInRowMajorOrder)
{
  struct Case {
    Shape shape;
    std::vector<std::string> names;
  };
  // The last axis runs fastest whatever order the format uses: "%1.%0" turns element 1, at (0,1),
  // into v.p. A % without a number, or with empty braces, prints the index of the single axis, and
  // "%%" is two such placeholders, not an escaped percent sign. Digits are read to the end, so
  // "%10" means axis 10 and not axis 1 followed by a 0.
  const Case cases[] = {
      {{"x[%0,%1]", {2, 3}, {}, {}}, {"x[0,0]", "x[0,1]", "x[0,2]", "x[1,0]", "x[1,1]", "x[1,2]"}},
      {{"x[%0,%1]", {2, 3}, {0}, {"a", "b"}},
       {"x[a,0]", "x[a,1]", "x[a,2]", "x[b,0]", "x[b,1]", "x[b,2]"}},
      {{"%1.%0", {2, 2}, {0, 1}, {"p", "q", "u", "v"}}, {"u.p", "v.p", "u.q", "v.q"}},
      {{"c%1_%0", {2, 2}, {}, {}}, {"c0_0", "c1_0", "c0_1", "c1_1"}},
      {{"x%", {4}, {}, {}}, {"x0", "x1", "x2", "x3"}},
      {{"x%{}", {4}, {}, {}}, {"x0", "x1", "x2", "x3"}},
      {{"%%", {3}, {}, {}}, {"00", "11", "22"}},
      {{"obj", {}, {}, {}}, {"obj"}},
      {{"e%10", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 12}, {}, {}},
       {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e10", "e11"}},
      {{"z", {3, 0}, {}, {}}, {}},
  };
  for (const Case &c : cases) EXPECT_EQ(allnames(c.shape), c.names) << c.shape.fmt;
}

class GenNameTest : public ProbTest {};

TEST_F(GenNameTest, RefusalsWithTheirCodesAndTexts)
{
  struct Case {
    const char *fmt;
    std::vector<int32_t> dims;
    std::vector<int32_t> named;
    int64_t numnames;
    int32_t ndims;
    ZLMrescodee code;
    const char *message;
  };
  // Positions count from 0 and point past the percent sign: in "x%2" the 2 stands at 2, in "x%{y}"
  // the y at 3. The three extents of 2^30 multiply to 2^90, beyond 64 bits. Axes {1, 0} are
  // refused for their order, since 4 labels is the right number; axis 1 of {2, 3} needs 3 labels
  // and gets 2.
  const Case cases[] = {
      {"x%2",
       {2, 2},
       {},
       0,
       2,
       1072,
       "The format string 'x%2' is invalid at position 2 in argument 'format'.\n"},
      {"x%{y}",
       {2},
       {},
       0,
       1,
       1072,
       "The format string 'x%{y}' is invalid at position 3 in argument 'format'.\n"},
      {"%{}",
       {},
       {},
       0,
       0,
       1072,
       "The format string '%{}' is invalid at position 2 in argument 'format'.\n"},
      {"ab%99999999999",
       {2},
       {},
       0,
       1,
       1072,
       "The format string 'ab%99999999999' is invalid at position 3 in argument 'format'.\n"},
      {"x%0", {2, -1}, {}, 0, 2, 1082, "Invalid dimension specification in dims.\n"},
      {"x%0",
       {1 << 30, 1 << 30, 1 << 30},
       {},
       0,
       3,
       1202,
       "The size of the shape in argument 'dims' is too large.\n"},
      {"x%0", {2, 2}, {1, 0}, 4, 2, 1083, "Invalid axis names specification.\n"},
      {"x%0", {2, 2}, {-1}, 2, 2, 1083, nullptr},
      {"x%0", {2, 2}, {2}, 2, 2, 1083, nullptr},
      {"x%0", {2, 3}, {1}, 2, 2, 1083, nullptr},
      {"x", {}, {}, 0, -1, 1050, "Unknown error.\n"},
  };
  const char *names[6] = {"a", "b", "c", "d", "e", "f"};
  const ZLMint32t subj[1] = {0};
  // num stays 1 although most shapes hold more elements, so these refusals must come before num is
  // compared with the shape, which would give 1074.
  for (const Case &c : cases) {
    testing::internal::CaptureStdout();
    const ZLMrescodee r = ZLM_generatevarnames(task, 1, subj, c.fmt, c.ndims, c.dims.data(),
                                               nullptr, static_cast<int32_t>(c.named.size()),
                                               c.named.data(), c.numnames, names);
    // Reading the output also ends the capture; a second capture may not start while one is
    // active.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(r, c.code) << c.fmt;
    const Reported rep = only();
    // A null message means that only the code is compared.
    if (c.message) {
      EXPECT_EQ(rep.message, c.message);
    }
  }
}

TEST_F(GenNameTest, DenseAndSparseRequestsAreCheckedBeforeAnyName)
{
  const int32_t dims[2] = {2, 3};
  const ZLMint32t subj[6] = {0, 1, 2, 3, 4, 5};
  testing::internal::CaptureStdout();
  // The shape has 2 x 3 = 6 elements, but num is 5.
  EXPECT_EQ(ZLM_generateconnames(task, 5, subj, "c%0", 2, dims, nullptr, 0, nullptr, 0, nullptr),
            1074);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(only().message, "Mismatching dimensions specified in num and dims.\n");
  // Valid sparse indices are 0 to 5, so the 6 is one too far.
  const ZLMint64t sp[2] = {5, 6};
  EXPECT_EQ(ZLM_generatevarnames(task, 2, subj, "x", 2, dims, sp, 0, nullptr, 0, nullptr), 1073);
  EXPECT_EQ(only().message, "The sparsity specification is invalid.\n");
  EXPECT_EQ(ZLM_generatevarnames(task, 7, subj, "x", 2, dims, sp, 0, nullptr, 0, nullptr), 1073);
  only();
  // With num 0 no entry of sp counts, not even the 6 refused above.
  EXPECT_EQ(ZLM_generatevarnames(task, 0, subj, "x", 2, dims, sp, 0, nullptr, 0, nullptr), 0);
  // A zero extent: the dense form needs num 0, every sparse index is outside.
  const int32_t empty[2] = {2, 0};
  const ZLMint64t sub64[1] = {0};
  EXPECT_EQ(ZLM_generateaccnames(task, 0, sub64, "a", 2, empty, nullptr, 0, nullptr, 0, nullptr),
            0);
  const ZLMint64t zero[1] = {0};
  EXPECT_EQ(ZLM_generatedjcnames(task, 1, sub64, "d", 2, empty, zero, 0, nullptr, 0, nullptr),
            1073);
  only();
  // "%9" is also invalid for one axis, but the null task is answered first.
  EXPECT_EQ(ZLM_generateconenames(nullptr, 1, subj, "%9", 1, dims, nullptr, 0, nullptr, 0, nullptr),
            ZLM_RES_ERR_NULL_TASK);
  EXPECT_TRUE(reports.empty());
}

TEST_F(GenNameTest, NamesAreStoredForTheListedItems)
{
  ASSERT_EQ(ZLM_appendvars(task, 7), 0);
  const int32_t dims[2] = {2, 3};
  // Name k goes to item subj[k], so the reversed list gives x[0,0] to variable 6; variable 0 is
  // not listed and keeps its empty name.
  const ZLMint32t subj[6] = {6, 5, 4, 3, 2, 1};
  ASSERT_EQ(
      ZLM_generatevarnames(task, 6, subj, "x[%0,%1]", 2, dims, nullptr, 0, nullptr, 0, nullptr), 0);
  const char *expected[7] = {"", "x[1,2]", "x[1,1]", "x[1,0]", "x[0,2]", "x[0,1]", "x[0,0]"};
  for (int32_t j = 0; j < 7; ++j) {
    char name[32];
    EXPECT_EQ(ZLM_getvarname(task, j, sizeof name, name), 0);
    EXPECT_STREQ(name, expected[j]);
  }

  // Sparse, with named axes, for affine conic constraints.
  ASSERT_EQ(ZLM_appendafes(task, 1), 0);
  ZLMint64t dom = 0;
  ASSERT_EQ(ZLM_appendrdomain(task, 1, &dom), 0);
  const ZLMint64t afe[1] = {0};
  for (int k = 0; k < 2; ++k) ASSERT_EQ(ZLM_appendacc(task, dom, 1, afe, nullptr), 0);
  const ZLMint64t sub[2] = {1, 0};
  // Sparse indices need not ascend. Index 5 is 1 x 3 + 2, element (1,2): label w on axis 1 and
  // number 1 on axis 0 make "kw1" for constraint 1.
  const ZLMint64t sp[2] = {5, 0};
  const int32_t named[1] = {1};
  const char *axis[3] = {"u", "v", "w"};
  ASSERT_EQ(ZLM_generateaccnames(task, 2, sub, "k%1%0", 2, dims, sp, 1, named, 3, axis), 0);
  char name[32];
  EXPECT_EQ(ZLM_getaccname(task, 1, sizeof name, name), 0);
  EXPECT_STREQ(name, "kw1");
  EXPECT_EQ(ZLM_getaccname(task, 0, sizeof name, name), 0);
  EXPECT_STREQ(name, "ku0");

  // A put that fails stops the loop: the names before it stay.
  const ZLMint32t bad[3] = {0, 9, 1};
  const int32_t three[1] = {3};
  EXPECT_EQ(ZLM_generatevarnames(task, 3, bad, "y%0", 1, three, nullptr, 0, nullptr, 0, nullptr),
            1204);
  EXPECT_EQ(only().message, "The index value 9 occurring in argument 'j' is too large.\n");
  EXPECT_EQ(ZLM_getvarname(task, 0, sizeof name, name), 0);
  EXPECT_STREQ(name, "y0");
  EXPECT_EQ(ZLM_getvarname(task, 1, sizeof name, name), 0);
  EXPECT_STREQ(name, "x[1,2]");
}

}  // namespace
