// Clones of tasks that have room for matrix variables but none left: the
// clone takes new matrix variables and their terms as any task does, and
// deleting it and its environment finds no block left over.
#include "task_fixture.h"

#include <functional>
#include <string>

namespace {

// Each build step runs on a fresh task with one constraint, before that task is cloned.
struct CloneCase {
  const char *name;
  // The steps return void because ASSERT_EQ needs that. A failed assertion leaves the lambda
  // alone, not the test that called it.
  std::function<void(ZLMtask_t)> build;
};

const CloneCase kCases[] = {
    {"matrix variables appended and removed",
     [](ZLMtask_t t) {
       const ZLMint32t dims[2] = {2, 3};
       ASSERT_EQ(ZLM_appendbarvars(t, 2, dims), 0);
       const ZLMint32t all[2] = {0, 1};
       ASSERT_EQ(ZLM_removebarvars(t, 2, all), 0);
     }},
    {"capacity set ahead", [](ZLMtask_t t) { ASSERT_EQ(ZLM_putmaxnumbarvar(t, 4), 0); }},
    {"one matrix variable kept",
     [](ZLMtask_t t) {
       const ZLMint32t dim = 2;
       ASSERT_EQ(ZLM_appendbarvars(t, 1, &dim), 0);
     }},
};

TEST(CloneBarvar, CloneTakesNewMatrixVariablesWithoutLeaking)
{
  for (const CloneCase &c : kCases) {
    SCOPED_TRACE(c.name);
    ZLMenv_t env = nullptr;
    ZLMtask_t source = nullptr, clone = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, ""), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &source), 0);
    ASSERT_EQ(ZLM_appendcons(source, 1), 0);
    c.build(source);
    ASSERT_EQ(ZLM_clonetask(source, &clone), 0);

    ZLMint32t before = -1;
    // The count before the append is also the index of the appended variable: 0 for the first two
    // cases, 1 where one matrix variable was kept.
    ASSERT_EQ(ZLM_getnumbarvar(clone, &before), 0);
    const ZLMint32t dim = 2;
    ASSERT_EQ(ZLM_appendbarvars(clone, 1, &dim), 0);
    const ZLMint32t subi = 0, subj = 0;
    const double value = 1.0, weight = 1.0;
    ZLMint64t mat = -1;
    // The matrix has the same dimension, 2, as the new variable, so both terms below can use it.
    ASSERT_EQ(ZLM_appendsparsesymmat(clone, dim, 1, &subi, &subj, &value, &mat), 0);
    EXPECT_EQ(ZLM_putbarcj(clone, before, 1, &mat, &weight), 0);
    EXPECT_EQ(ZLM_putbaraij(clone, 0, before, 1, &mat, &weight), 0);
    ZLMint64t barcnz = -1, baranz = -1;
    EXPECT_EQ(ZLM_getnumbarcnz(clone, &barcnz), 0);
    EXPECT_EQ(ZLM_getnumbaranz(clone, &baranz), 0);
    EXPECT_EQ(barcnz, 1);
    EXPECT_EQ(baranz, 1);

    // The environment goes last, after both tasks made in it, so its return code covers whatever
    // the clone and the source left behind.
    EXPECT_EQ(ZLM_deletetask(&clone), 0);
    EXPECT_EQ(ZLM_deletetask(&source), 0);
    EXPECT_EQ(ZLM_deleteenv(&env), 0);
  }
}

}  // namespace
