// Conic items that list no expressions: DJCs appended and never filled, an
// ACC on a domain of dimension 0 and a DJC whose term is such a domain. Each
// format that holds ACCs and DJCs writes them and reads them back with the
// same counts of constraints, terms, domains and expressions.
#include "files_fixture.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct EmptyConicCase {
  const char *name;
  std::function<void(ZLMtask_t)> build;
};

// What the conic items of a task hold, as counts.
struct ConicCounts {
  // Starting at -1 keeps a getter that wrote nothing from looking like a count of 0, and makes the
  // loops below run zero times.
  ZLMint64t numacc = -1, numdjc = -1, numdomain = -1;
  std::vector<ZLMint64t> accdims, djcterms, djcdomains, djcafes;

  // Failures are recorded with EXPECT_EQ because ASSERT_EQ cannot be used in a function that
  // returns a value. A failing getter therefore marks the test as failed while the counts are
  // still returned.
  static ConicCounts of(ZLMtask_t task)
  {
    ConicCounts c;
    EXPECT_EQ(ZLM_getnumacc(task, &c.numacc), 0);
    EXPECT_EQ(ZLM_getnumdjc(task, &c.numdjc), 0);
    EXPECT_EQ(ZLM_getnumdomain(task, &c.numdomain), 0);
    for (ZLMint64t i = 0; i < c.numacc; ++i) {
      ZLMint64t n = -1;
      EXPECT_EQ(ZLM_getaccn(task, i, &n), 0);
      c.accdims.push_back(n);
    }
    for (ZLMint64t i = 0; i < c.numdjc; ++i) {
      ZLMint64t terms = -1, domains = -1, afes = -1;
      EXPECT_EQ(ZLM_getdjcnumterm(task, i, &terms), 0);
      EXPECT_EQ(ZLM_getdjcnumdomain(task, i, &domains), 0);
      EXPECT_EQ(ZLM_getdjcnumafe(task, i, &afes), 0);
      c.djcterms.push_back(terms);
      c.djcdomains.push_back(domains);
      c.djcafes.push_back(afes);
    }
    return c;
  }
  bool operator==(const ConicCounts &o) const
  {
    return numacc == o.numacc && numdjc == o.numdjc && accdims == o.accdims &&
           djcterms == o.djcterms && djcdomains == o.djcdomains && djcafes == o.djcafes;
  }
};

// GoogleTest finds this operator when it prints the two sides of a failed comparison.
std::ostream &operator<<(std::ostream &os, const ConicCounts &c)
{
  os << "{acc " << c.numacc << ", djc " << c.numdjc << ", terms";
  for (ZLMint64t t : c.djcterms) os << " " << t;
  return os << "}";
}

const EmptyConicCase kCases[] = {
    {"djcs never filled",
     [](ZLMtask_t t) {
       ASSERT_EQ(ZLM_appendvars(t, 1), 0);
       // The two DJCs get no ZLM_putdjc call, so they are written with no term at all.
       ASSERT_EQ(ZLM_appenddjcs(t, 2), 0);
     }},
    {"acc on a domain of dimension 0",
     [](ZLMtask_t t) {
       ASSERT_EQ(ZLM_appendvars(t, 1), 0);
       ZLMint64t d = -1;
       ASSERT_EQ(ZLM_appendrzerodomain(t, 0, &d), 0);
       // A domain of dimension 0 takes 0 expressions, which is why both list pointers can be null.
       ASSERT_EQ(ZLM_appendacc(t, d, 0, nullptr, nullptr), 0);
     }},
    {"djc term on a domain of dimension 0",
     [](ZLMtask_t t) {
       ASSERT_EQ(ZLM_appendvars(t, 1), 0);
       ZLMint64t d = -1;
       ASSERT_EQ(ZLM_appendrzerodomain(t, 0, &d), 0);
       ASSERT_EQ(ZLM_appenddjcs(t, 1), 0);
       // The one term spans one domain, so the DJC has 1 term and 1 domain but 0 expressions,
       // unlike the unfilled DJCs above with no term.
       const ZLMint64t termsize = 1;
       ASSERT_EQ(ZLM_putdjc(t, 0, 1, &d, 0, nullptr, nullptr, 1, &termsize), 0);
     }},
};

const char *const kFormats[] = {".task", ".task.gz", ".jtask", ".ptf"};

// The source is rebuilt for each of the 12 pairs of case and format, while the fixture's task is
// read into again and again. A read must therefore replace what the previous one left, or the
// counts would mix.
TEST_F(FileTest, ConicItemsWithoutExpressionsReadBack)
{
  for (const EmptyConicCase &c : kCases) {
    for (const char *ext : kFormats) {
      SCOPED_TRACE(std::string(c.name) + " in " + ext);
      ZLMtask_t source = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &source), 0);
      c.build(source);
      const std::string path = tmpfile(std::string("conic") + ext);
      EXPECT_EQ(ZLM_writedata(source, path.c_str()), 0);
      EXPECT_EQ(ZLM_readdata(task, path.c_str()), 0) << lastresponse(task).message;
      EXPECT_EQ(ConicCounts::of(task), ConicCounts::of(source));
      // The task that was read must also pass through the analysis, which walks the problem by
      // another way than the count getters.
      EXPECT_EQ(ZLM_analyzeproblem(task, ZLM_STREAM_LOG), 0);
      EXPECT_EQ(ZLM_deletetask(&source), 0);
      // The cases share one file name per format, so the file is removed before the next case asks
      // for it.
      std::remove(path.c_str());
    }
  }
}

}  // namespace
