// Damaged files through every data reader: a file that a writer made from a
// task with every kind of item the format carries is cut at many places,
// has its counts and numbers replaced by huge, negative and malformed ones
// and its keywords spoilt. Each read must end with a response code that the
// library knows, within a second, and without a large allocation (the
// process's peak memory is checked at the end).
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zolma.h"

namespace {

struct Reader {
  const char *label;
  const char *extension;
  bool conic;  // the format carries affine conic constraints
  bool text;
};

const Reader kReaders[] = {
    {"mps", ".mps", false, true},
    {"lp", ".lp", false, true},
    {"opf", ".opf", false, true},
    {"ptf", ".ptf", true, true},
    {"cbf", ".cbf", true, true},
    {"task", ".task", true, false},
    {"json", ".jtask", true, true},
    {"ptf-gz", ".ptf.gz", true, false},
    {"task-zst", ".task.zst", true, false},
};

std::string scratch(const std::string &name)
{
  const char *tmp = std::getenv("ZOLMA_TEST_TMP");
  const std::filesystem::path dir = tmp && tmp[0] ? tmp : "/tmp";
  std::filesystem::create_directories(dir);
  return (dir / ("malformed_" + name)).string();
}

std::string readfile(const std::string &path)
{
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void writefile(const std::string &path, const std::string &data)
{
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A small problem with bounds of every key, integers and names; with
// `conic`, affine conic constraints of several domains and a semidefinite
// variable, otherwise a quadratic objective and a quadratic constraint.
void build(ZLMtask_t t, bool conic)
{
  auto ok = [](ZLMrescodee r) { ASSERT_EQ(r, 0); };
  ok(ZLM_appendvars(t, 4));
  ok(ZLM_appendcons(t, 3));
  ok(ZLM_putobjname(t, "obj"));
  const int32_t bk[4] = {ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_RA, ZLM_BK_FR};
  const double bl[4] = {0, -INFINITY, -1.5, -INFINITY}, bu[4] = {INFINITY, 4, 2.25, INFINITY};
  for (int32_t j = 0; j < 4; ++j) {
    ok(ZLM_putvarname(t, j, ("x" + std::to_string(j)).c_str()));
    ok(ZLM_putvarbound(t, j, bk[j], bl[j], bu[j]));
    ok(ZLM_putcj(t, j, j - 1.5));
  }
  ok(ZLM_putvartype(t, 2, ZLM_VAR_TYPE_INT));
  const int32_t ck[3] = {ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_FX};
  for (int32_t i = 0; i < 3; ++i) {
    ok(ZLM_putconname(t, i, ("c" + std::to_string(i)).c_str()));
    ok(ZLM_putconbound(t, i, ck[i], i - 1.0, i - 1.0));
    for (int32_t j = 0; j < 4; ++j)
      if ((i + j) % 2 == 0) ok(ZLM_putaij(t, i, j, 1.0 + i * 4 + j));
  }
  ok(ZLM_putcfix(t, 0.75));
  if (!conic) {
    const int32_t qi[2] = {0, 1}, qj[2] = {0, 0};
    const double qv[2] = {2, -0.5};
    ok(ZLM_putqobj(t, 2, qi, qj, qv));
    ok(ZLM_putqconk(t, 1, 1, qi, qj, qv));
    return;
  }
  int64_t dq = 0, de = 0, dp = 0;
  const double alpha[2] = {1, 3};
  ok(ZLM_appendquadraticconedomain(t, 3, &dq));
  ok(ZLM_appendprimalexpconedomain(t, &de));
  ok(ZLM_appendprimalpowerconedomain(t, 3, 2, alpha, &dp));
  ok(ZLM_appendafes(t, 9));
  for (int64_t a = 0; a < 9; ++a) {
    ok(ZLM_putafefentry(t, a, static_cast<int32_t>(a % 4), 1.0 + a));
    ok(ZLM_putafeg(t, a, 0.5 * a));
  }
  const int64_t idx[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  ok(ZLM_appendacc(t, dq, 3, idx, nullptr));
  ok(ZLM_appendacc(t, de, 3, idx + 3, nullptr));
  ok(ZLM_appendacc(t, dp, 3, idx + 6, nullptr));
  const int32_t dim = 2, si[2] = {0, 1}, sj[2] = {0, 0};
  const double sv[2] = {1, 0.5}, w = 1;
  int64_t mat = 0;
  ok(ZLM_appendbarvars(t, 1, &dim));
  ok(ZLM_appendsparsesymmat(t, 2, 2, si, sj, sv, &mat));
  ok(ZLM_putbarcj(t, 0, 1, &mat, &w));
  ok(ZLM_putbaraij(t, 0, 0, 1, &mat, &w));
}

// The damaged copies of one file.
std::vector<std::string> damaged(const std::string &file, bool text)
{
  std::vector<std::string> out;
  const size_t n = file.size();
  const size_t step = std::max<size_t>(1, n / 150);
  for (size_t cut = 0; cut < n; cut += step) out.push_back(file.substr(0, cut));
  if (text) {
    // Each number (a run of digits) replaced by huge, negative and broken
    // ones; each word by a word of its own letters shifted.
    const char *numbers[] = {
        "2147483648", "-1", "99999999999999999999", "-2147483649", "1e999", "0x10", "", "1.2.3"};
    size_t count = 0;
    for (size_t i = 0; i < n && count < 60; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(file[i])) ||
          (i > 0 && std::isdigit(static_cast<unsigned char>(file[i - 1]))))
        continue;
      size_t j = i;
      while (j < n && std::isdigit(static_cast<unsigned char>(file[j]))) ++j;
      ++count;
      for (const char *r : numbers) out.push_back(file.substr(0, i) + r + file.substr(j));
    }
    count = 0;
    for (size_t i = 0; i < n && count < 60; ++i) {
      if (!std::isalpha(static_cast<unsigned char>(file[i])) ||
          (i > 0 && std::isalpha(static_cast<unsigned char>(file[i - 1]))))
        continue;
      ++count;
      std::string spoilt = file;
      spoilt[i] = static_cast<char>(file[i] == 'z' ? 'a' : file[i] + 1);
      out.push_back(spoilt);
    }
  } else {
    // The counts of every array header ("ZLMM", then kind, element type,
    // index type, and four 64-bit numbers) and of every tar size field.
    const uint64_t counts[] = {uint64_t{1} << 62, ~uint64_t{0}, uint64_t{1} << 31, 0,
                               uint64_t{0x7fffffff}};
    for (size_t at = file.find("ZLMM"); at != std::string::npos; at = file.find("ZLMM", at + 1))
      for (size_t field = 8; field < 40; field += 8)
        for (uint64_t c : counts) {
          if (at + field + 8 > n) continue;
          std::string s = file;
          std::memcpy(s.data() + at + field, &c, 8);
          out.push_back(s);
        }
    for (size_t h = 0; h + 512 <= n; h += 512) {
      if (file.compare(h + 257, 5, "ustar") != 0) continue;
      for (const char *size : {"77777777777", "00000000000", "7777777777x"}) {
        std::string s = file;
        std::memcpy(s.data() + h + 124, size, 11);
        out.push_back(s);
      }
    }
    for (size_t at = 0; at < n; at += std::max<size_t>(1, n / 200)) {
      std::string s = file;
      s[at] = static_cast<char>(~s[at]);
      out.push_back(s);
    }
  }
  return out;
}

TEST(FormatMalformed, DamagedFilesGiveCodes)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const Reader &r : kReaders) {
    SCOPED_TRACE(r.label);
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    build(t, r.conic);
    ASSERT_FALSE(HasFatalFailure());
    const std::string path = scratch(std::string("source") + r.extension);
    ASSERT_EQ(ZLM_writedata(t, path.c_str()), 0);
    ZLM_deletetask(&t);
    const std::string file = readfile(path);
    const std::string bad = scratch(std::string("damaged") + r.extension);
    size_t refused = 0, cases = 0;
    for (const std::string &d : damaged(file, r.text)) {
      writefile(bad, d);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
      const auto start = std::chrono::steady_clock::now();
      const ZLMrescodee code = ZLM_readdata(t, bad.c_str());
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_LT(seconds, 1.0) << "case " << cases;
      char symbol[ZLM_MAX_STR_LEN] = {}, text[ZLM_MAX_STR_LEN] = {};
      if (code != ZLM_RES_OK) {
        ++refused;
        EXPECT_EQ(ZLM_getcodedesc(code, symbol, text), 0) << "unknown code " << code;
      }
      ZLM_deletetask(&t);
      ++cases;
    }
    // Most damage is caught (a cut at the end of a section may still be a
    // whole file).
    EXPECT_GT(refused, cases / 3);
  }
  ZLM_deleteenv(&env);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 2L * 1024 * 1024) << "peak memory in KiB";
}

// The same for the solution files: the three solutions of a conic task in
// the binary, task and JSON forms, and the interior solution as text, read
// back into that task.
TEST(FormatMalformed, DamagedSolutionFilesGiveCodes)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t t = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
  ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
  build(t, true);
  ASSERT_FALSE(HasFatalFailure());
  int32_t n = 0, m = 0;
  int64_t dimacc = 0;
  ASSERT_EQ(ZLM_getnumvar(t, &n), 0);
  ASSERT_EQ(ZLM_getnumcon(t, &m), 0);
  ASSERT_EQ(ZLM_getaccntot(t, &dimacc), 0);
  const std::vector<int32_t> skc(m, ZLM_SK_BAS), skx(n, ZLM_SK_LOW);
  std::vector<double> xc(m, 1.5), xx(n, -2), y(m, 0.25), s(n, 3), doty(dimacc, -1);
  for (int32_t sol : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG})
    ASSERT_EQ(
        ZLM_putsolutionnew(t, sol, skc.data(), skx.data(), nullptr, xc.data(), xx.data(), y.data(),
                           y.data(), y.data(), s.data(), s.data(), s.data(), doty.data()),
        0);
  const struct {
    const char *extension;
    bool text;
  } files[] = {{".b", false}, {".task", false}, {".jtask", true}, {".sol", true}};
  for (const auto &f : files) {
    SCOPED_TRACE(f.extension);
    const std::string path = scratch(std::string("solutions") + f.extension);
    const bool plain = std::string(f.extension) == ".sol";
    ASSERT_EQ(plain ? ZLM_writesolution(t, ZLM_SOL_ITR, path.c_str())
                    : ZLM_writesolutionfile(t, path.c_str()),
              0);
    const std::string file = readfile(path);
    const std::string bad = scratch(std::string("damaged") + f.extension);
    for (const std::string &d : damaged(file, f.text)) {
      writefile(bad, d);
      const auto start = std::chrono::steady_clock::now();
      const ZLMrescodee code = plain ? ZLM_readsolution(t, ZLM_SOL_ITR, bad.c_str())
                                     : ZLM_readsolutionfile(t, bad.c_str());
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_LT(seconds, 1.0);
      char symbol[ZLM_MAX_STR_LEN] = {}, text[ZLM_MAX_STR_LEN] = {};
      if (code != ZLM_RES_OK) EXPECT_EQ(ZLM_getcodedesc(code, symbol, text), 0) << code;
    }
  }
  ZLM_deletetask(&t);
  ZLM_deleteenv(&env);
}

}  // namespace
