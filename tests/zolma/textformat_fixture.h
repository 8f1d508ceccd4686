// A task fixture for the OPF and LP text formats: what a read put into the
// task, read back through the get functions (objective, quadratic entries,
// cones, names, solutions), the last error message, and a second task for
// round trips through a file.
#ifndef ZOLMA_TESTS_TEXTFORMAT_FIXTURE_H
#define ZOLMA_TESTS_TEXTFORMAT_FIXTURE_H

#include "files_fixture.h"

#include <algorithm>
#include <tuple>

using QEntry = std::tuple<ZLMint32t, ZLMint32t, double>;

class TextFormatTest : public FileTest {
protected:
  void SetUp() override
  {
    FileTest::SetUp();
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &other), 0);
  }
  void TearDown() override
  {
    EXPECT_EQ(ZLM_deletetask(&other), 0);
    FileTest::TearDown();
  }

  std::string lasterror(ZLMtask_t t = nullptr) { return lastresponse(t ? t : task).message; }

  std::vector<double> c(ZLMtask_t t)
  {
    std::vector<double> v(numvar(t) + 1);
    EXPECT_EQ(ZLM_getc(t, v.data()), 0);
    v.pop_back();
    return v;
  }
  double cfix(ZLMtask_t t)
  {
    double v = 0;
    EXPECT_EQ(ZLM_getcfix(t, &v), 0);
    return v;
  }
  ZLMint32t sense(ZLMtask_t t)
  {
    ZLMint32t s = -1;
    EXPECT_EQ(ZLM_getobjsense(t, &s), 0);
    return s;
  }
  // The lower-triangle entries of the objective (k < 0) or of constraint k,
  // sorted.
  std::vector<QEntry> q(ZLMtask_t t, ZLMint32t k = -1)
  {
    int64_t n = 0;
    std::vector<ZLMint32t> si(1000), sj(1000);
    std::vector<double> v(1000);
    if (k < 0)
      EXPECT_EQ(ZLM_getqobj64(t, 1000, &n, si.data(), sj.data(), v.data()), 0);
    else
      EXPECT_EQ(ZLM_getqconk64(t, k, 1000, &n, si.data(), sj.data(), v.data()), 0);
    std::vector<QEntry> r;
    for (int64_t e = 0; e < n; ++e) r.emplace_back(si[e], sj[e], v[e]);
    std::sort(r.begin(), r.end());
    return r;
  }
  std::string objname(ZLMtask_t t)
  {
    char b[256] = {0};
    EXPECT_EQ(ZLM_getobjname(t, sizeof b, b), 0);
    return b;
  }
  std::string taskname(ZLMtask_t t)
  {
    char b[256] = {0};
    EXPECT_EQ(ZLM_gettaskname(t, sizeof b, b), 0);
    return b;
  }
  std::string conename(ZLMtask_t t, ZLMint32t k)
  {
    char b[256] = {0};
    EXPECT_EQ(ZLM_getconename(t, k, sizeof b, b), 0);
    return b;
  }
  ZLMint32t numcone(ZLMtask_t t)
  {
    ZLMint32t n = 0;
    EXPECT_EQ(ZLM_getnumcone(t, &n), 0);
    return n;
  }
  struct Cone {
    ZLMint32t type;
    double par;
    std::vector<ZLMint32t> members;
  };
  Cone cone(ZLMtask_t t, ZLMint32t k)
  {
    Cone cn{};
    ZLMint32t nummem = 0;
    std::vector<ZLMint32t> sub(numvar(t) + 1);
    EXPECT_EQ(ZLM_getcone(t, k, &cn.type, &cn.par, &nummem, sub.data()), 0);
    cn.members.assign(sub.begin(), sub.begin() + nummem);
    return cn;
  }
  ZLMint32t vartype(ZLMtask_t t, ZLMint32t j)
  {
    ZLMint32t v = -1;
    EXPECT_EQ(ZLM_getvartype(t, j, &v), 0);
    return v;
  }
  std::vector<double> xx(ZLMtask_t t, ZLMint32t sol)
  {
    std::vector<double> v(numvar(t) + 1);
    EXPECT_EQ(ZLM_getxx(t, sol, v.data()), 0);
    v.pop_back();
    return v;
  }
  std::vector<ZLMint32t> skx(ZLMtask_t t, ZLMint32t sol)
  {
    std::vector<ZLMint32t> v(numvar(t) + 1);
    EXPECT_EQ(ZLM_getskx(t, sol, v.data()), 0);
    v.pop_back();
    return v;
  }
  // Runs a read on a new task with k more allocations granted, for k = 0,
  // 1, 2, ... until it succeeds: every shortage must end in
  // ZLM_RES_ERR_SPACE without a leak (the environment checks at its end).
  // Returns the number of shortages met.
  // A reader whose refused task calls end in `also` may give that code too.
  int64_t readshortofmemory(ZLMrescodee (*read)(ZLMtask_t, const char *), const char *text,
                            ZLMrescodee also = ZLM_RES_ERR_SPACE)
  {
    for (int64_t k = 0; k < 100000; ++k) {
      ZLMtask_t t = nullptr;
      EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
      memman *mm = t->sys->mm;
      mm->alloclimit = blocksmade(mm) + k;
      const ZLMrescodee r = read(t, text);
      mm->alloclimit = -1;
      EXPECT_EQ(ZLM_deletetask(&t), 0);
      if (r == ZLM_RES_OK) return k;
      const bool expected = r == ZLM_RES_ERR_SPACE || r == also;
      EXPECT_TRUE(expected) << r << " with " << k << " allocations";
      if (!expected) return k;
    }
    return -1;
  }
  // The number of blocks the memory manager has handed out so far.
  static int64_t blocksmade(memman *mm)
  {
    for (int64_t limit = 0;; ++limit) {
      mm->alloclimit = limit;
      if (void *p = memman_alloc(__FILE__, __LINE__, mm, 1, 1)) {
        memman_free(__FILE__, __LINE__, mm, p);
        mm->alloclimit = -1;
        return limit;
      }
    }
  }

  // Writes the task to a temporary file of the given name and reads the
  // file into the second task.
  ZLMrescodee roundtrip(const std::string &name)
  {
    const std::string path = tmpfile(name);
    if (const ZLMrescodee r = ZLM_writedata(task, path.c_str())) return r;
    written = readtext(path);
    return ZLM_readdata(other, path.c_str());
  }

  ZLMtask_t other = nullptr;
  std::string written;
};

#endif
