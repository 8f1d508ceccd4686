// Problem files in a temporary folder: a task fixture that writes a text to
// a file, reads a file into the task, and reads back what the task holds
// (bounds, rows of A, names) for comparisons across a round trip.
#ifndef ZOLMA_TESTS_FILES_FIXTURE_H
#define ZOLMA_TESTS_FILES_FIXTURE_H

#include "task_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

// The folder for temporary files of the tests (ZOLMA_TEST_TMP, or /tmp).
inline std::string tmpdir()
{
  const char *d = std::getenv("ZOLMA_TEST_TMP");
  return d && d[0] ? d : "/tmp";
}

inline std::string tmpfile(const std::string &name)
{
  const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string prefix = std::string(t->test_suite_name()) + "_" + t->name();
  for (char &c : prefix)
    if (c == '/') c = '_';
  return tmpdir() + "/" + prefix + "_" + name;
}

inline void writetext(const std::string &path, const std::string &text)
{
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string readtext(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Bound {
  ZLMint32t key;
  double lo, up;
  bool operator==(const Bound &o) const { return key == o.key && lo == o.lo && up == o.up; }
};

inline std::ostream &operator<<(std::ostream &os, const Bound &b)
{
  return os << "{" << b.key << ", " << b.lo << ", " << b.up << "}";
}

class FileTest : public TaskTest {
protected:
  // Writes text to a temporary file named name and reads it into the task.
  ZLMrescodee readstring(const std::string &name, const std::string &text)
  {
    const std::string path = tmpfile(name);
    writetext(path, text);
    return ZLM_readdata(task, path.c_str());
  }
  Bound conbound(ZLMint32t i)
  {
    Bound b{};
    EXPECT_EQ(ZLM_getconbound(task, i, &b.key, &b.lo, &b.up), 0);
    return b;
  }
  Bound varbound(ZLMint32t j)
  {
    Bound b{};
    EXPECT_EQ(ZLM_getvarbound(task, j, &b.key, &b.lo, &b.up), 0);
    return b;
  }
  // Row i of A as (column, value) pairs in column order.
  std::vector<std::pair<ZLMint32t, double>> row(ZLMtask_t t, ZLMint32t i)
  {
    ZLMint32t n = 0, numvar = 0;
    ZLM_getnumvar(t, &numvar);
    std::vector<ZLMint32t> sub(numvar + 1);
    std::vector<double> val(numvar + 1);
    EXPECT_EQ(ZLM_getarow(t, i, &n, sub.data(), val.data()), 0);
    std::vector<std::pair<ZLMint32t, double>> r;
    for (ZLMint32t k = 0; k < n; ++k) r.emplace_back(sub[k], val[k]);
    std::sort(r.begin(), r.end());
    return r;
  }
  std::string conname(ZLMtask_t t, ZLMint32t i)
  {
    char buffer[256] = {0};
    EXPECT_EQ(ZLM_getconname(t, i, sizeof buffer, buffer), 0);
    return buffer;
  }
  std::string varname(ZLMtask_t t, ZLMint32t j)
  {
    char buffer[256] = {0};
    EXPECT_EQ(ZLM_getvarname(t, j, sizeof buffer, buffer), 0);
    return buffer;
  }
  ZLMint32t numcon(ZLMtask_t t)
  {
    ZLMint32t n = 0;
    ZLM_getnumcon(t, &n);
    return n;
  }
  ZLMint32t numvar(ZLMtask_t t)
  {
    ZLMint32t n = 0;
    ZLM_getnumvar(t, &n);
    return n;
  }
};

#endif
