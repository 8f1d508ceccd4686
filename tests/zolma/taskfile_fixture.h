// Helpers of the task-file and binary-file tests: a scratch directory, tar
// archives taken apart and put together in memory (so that a test can build
// or damage one entry), array headers of the task format, an in-memory
// writer, and a task that holds every kind of data the formats carry.
#ifndef ZOLMA_TESTS_TASKFILE_FIXTURE_H
#define ZOLMA_TESTS_TASKFILE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cpub/gio.h"
#include "cpub/tarfile.h"
#include "task_fixture.h"
#include "zolma.h"

namespace taskfile_test {

inline std::string scratchdir()
{
  const char *base = std::getenv("ZOLMA_TEST_TMP");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/taskfmtXXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Removes a scratch directory and what the test left in it.
inline void removescratch(const std::string &dir)
{
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

inline std::string readfile(const std::string &path)
{
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void writefile(const std::string &path, const std::string &data)
{
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A task, a second task to read into and a scratch directory.
class TwoTaskTest : public TaskTest {
protected:
  void SetUp() override
  {
    TaskTest::SetUp();
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &copy), 0);
    dir = scratchdir();
  }
  void TearDown() override
  {
    EXPECT_EQ(ZLM_deletetask(&copy), 0);
    removescratch(dir);
    TaskTest::TearDown();
  }
  std::string path(const std::string &name) const { return dir + "/" + name; }

  ZLMtask_t copy = nullptr;
  std::string dir;
};

struct TarEntry {
  std::string name, data;
  bool operator==(const TarEntry &) const = default;
  friend void PrintTo(const TarEntry &e, std::ostream *os)
  {
    *os << e.name << " (" << e.data.size() << " bytes): " << ::testing::PrintToString(e.data);
  }
};

// The entries of a plain archive (names and contents; the rest of each
// header is not kept).
inline std::vector<TarEntry> tarentries(const std::string &bytes)
{
  std::vector<TarEntry> entries;
  size_t pos = 0;
  while (pos + 512 <= bytes.size() && bytes[pos] != '\0') {
    const char *h = bytes.data() + pos;
    uint64_t size = 0;
    for (int k = 0; k < 11; ++k) size = size * 8 + static_cast<uint64_t>(h[124 + k] - '0');
    entries.push_back({std::string(h, strnlen(h, 100)), bytes.substr(pos + 512, size)});
    pos += 512 + (size + 511) / 512 * 512;
  }
  return entries;
}

inline std::vector<std::string> tarnames(const std::string &bytes)
{
  std::vector<std::string> names;
  for (const TarEntry &e : tarentries(bytes)) names.push_back(e.name);
  return names;
}

// An archive of the entries as the writer makes it.
inline std::string tarbytes(const std::vector<TarEntry> &entries)
{
  std::string out;
  for (const TarEntry &e : entries) {
    ZLM::tarfile::TarHeader h;
    h.name = e.name;
    h.mode = 0600;
    h.size = e.data.size();
    h.uname = h.gname = "zolma";
    uint8_t block[512];
    ZLM::tarfile::build_header(block, h, 1);
    out.append(reinterpret_cast<const char *>(block), 512);
    out += e.data;
    out.append((512 - e.data.size() % 512) % 512, '\0');
  }
  return out + std::string(1024, '\0');
}

template <class T>
std::string raw(const std::vector<T> &v)
{
  std::string s(v.size() * sizeof(T), '\0');
  if (!v.empty()) std::memcpy(s.data(), v.data(), s.size());
  return s;
}

// The 40-byte array header of the task format.
inline std::string matrixheader(uint8_t kind, uint8_t elemtype, uint8_t indextype, int64_t rows,
                                int64_t cols, int64_t count, int64_t listlen = 0)
{
  std::string h = "ZLMM";
  h += static_cast<char>(kind);
  h += '\0';
  h += static_cast<char>(elemtype);
  h += static_cast<char>(indextype);
  h += raw(std::vector<int64_t>{rows, cols, count, listlen});
  return h;
}

// The INFO entry of a task with the given sizes (no other data).
inline TarEntry info(int numvar, int numcon, const std::string &extra = "")
{
  return {"Task/INFO", "numvar=" + std::to_string(numvar) + "\nnumcon=" + std::to_string(numcon) +
                           "\nnumanz=0\nobjsense=MIN\n" + extra};
}

// Collects what it is given in memory.
class StringWriter : public ZLM::IO::AbstractWriter {
public:
  explicit StringWriter(sysenvt *env) : AbstractWriter(env) {}
  void release() override {}
  std::string data;

protected:
  uint64_t write_some(const void *p, uint64_t n) override
  {
    data.append(static_cast<const char *>(p), n);
    return n;
  }
};

// A task with variables of every bound key, an integer variable, A, c,
// cfix, quadratic terms in the objective and a constraint, a quadratic and
// a power cone, two semidefinite variables with barA and barC, affine
// expressions with F, g and barF, domains of six kinds, two affine conic
// constraints, a disjunctive constraint, names of every class (some with
// bytes that need escapes), non-default parameters and the three
// solutions. Without legacy parts (legacy false) it has neither the
// cones nor the name of the disjunctive constraint, which the binary update
// cannot carry.
inline void fulltask(ZLMtask_t t, bool legacy = true)
{
  auto ok = [](ZLMrescodee r) { ASSERT_EQ(r, 0); };
  ok(ZLM_appendvars(t, 6));
  const int32_t bkx[6] = {ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_FX, ZLM_BK_FR, ZLM_BK_RA, ZLM_BK_LO};
  const double blx[6] = {0, -1e30, 2, -1e30, -1, 0.5}, bux[6] = {1e30, 4, 2, 1e30, 3, 1e30};
  ok(ZLM_putvarboundslice(t, 0, 6, bkx, blx, bux));
  ok(ZLM_appendcons(t, 2));
  const int32_t bkc[2] = {ZLM_BK_RA, ZLM_BK_LO};
  const double blc[2] = {-2, 1}, buc[2] = {5, 1e30};
  ok(ZLM_putconboundslice(t, 0, 2, bkc, blc, buc));
  const int32_t row0[3] = {0, 1, 5}, row1[2] = {5, 2};
  const double val0[3] = {1, 2, 3}, val1[2] = {-4, 0.125};
  ok(ZLM_putarow(t, 0, 3, row0, val0));
  ok(ZLM_putarow(t, 1, 2, row1, val1));
  const int32_t cj[3] = {0, 3, 5};
  const double cv[3] = {1.5, -2, 7};
  ok(ZLM_putclist(t, 3, cj, cv));
  ok(ZLM_putcfix(t, 2.25));
  ok(ZLM_putobjsense(t, ZLM_OBJECTIVE_SENSE_MAXIMIZE));
  ok(ZLM_putvartype(t, 1, ZLM_VAR_TYPE_INT));
  const int32_t qi[2] = {0, 1}, qj[2] = {0, 0};
  const double qv[2] = {2, 0.5};
  ok(ZLM_putqobj(t, 2, qi, qj, qv));
  ok(ZLM_putqconk(t, 1, 1, qi + 1, qj + 1, qv + 1));
  const int32_t quad[3] = {0, 1, 2}, pow[3] = {3, 4, 5};
  if (legacy) ok(ZLM_appendcone(t, ZLM_CT_QUAD, 0.0, 3, quad));
  if (legacy) ok(ZLM_appendcone(t, ZLM_CT_PPOW, 0.3, 3, pow));
  const int32_t dims[2] = {2, 3};
  ok(ZLM_appendbarvars(t, 2, dims));
  int64_t m0 = 0, m1 = 0;
  const int32_t si0[2] = {0, 1}, sj0[2] = {0, 0}, si1[1] = {2}, sj1[1] = {1};
  const double sv0[2] = {1, 0.5}, sv1[1] = {0.25};
  ok(ZLM_appendsparsesymmat(t, 2, 2, si0, sj0, sv0, &m0));
  ok(ZLM_appendsparsesymmat(t, 3, 1, si1, sj1, sv1, &m1));
  const double w2 = 2.0, w15 = 1.5, w3 = 3.0;
  ok(ZLM_putbarcj(t, 0, 1, &m0, &w2));
  ok(ZLM_putbaraij(t, 1, 1, 1, &m1, &w15));
  ok(ZLM_appendafes(t, 6));
  const int32_t fv[2] = {0, 5};
  const double fw[2] = {1, -1};
  ok(ZLM_putafefrow(t, 0, 2, fv, fw));
  ok(ZLM_putafefrow(t, 4, 1, fv + 1, fw));
  const double g[6] = {0.5, 0, 0, 1, 0, -3};
  ok(ZLM_putafegslice(t, 0, 6, g));
  ok(ZLM_putafebarfentry(t, 2, 1, 1, &m1, &w3));
  int64_t dq = 0, dp = 0, dr = 0, dv = 0, de = 0, dz = 0;
  const double alpha[2] = {1, 2};
  ok(ZLM_appendquadraticconedomain(t, 3, &dq));
  ok(ZLM_appendprimalpowerconedomain(t, 3, 2, alpha, &dp));
  ok(ZLM_appendrdomain(t, 1, &dr));
  ok(ZLM_appendsvecpsdconedomain(t, 3, &dv));
  ok(ZLM_appenddualexpconedomain(t, &de));
  ok(ZLM_appendrzerodomain(t, 1, &dz));
  const int64_t acc0[3] = {0, 1, 2}, acc1[3] = {3, 4, 5};
  const double b0[3] = {0.5, 0, -1};
  ok(ZLM_appendacc(t, dq, 3, acc0, b0));
  ok(ZLM_appendacc(t, dv, 3, acc1, nullptr));
  ok(ZLM_appenddjcs(t, 1));
  const int64_t djcdom[2] = {dr, dz}, djcafe[2] = {3, 5}, termsizes[2] = {1, 1};
  const double djcb[2] = {0.75, 0};
  ok(ZLM_putdjc(t, 0, 2, djcdom, 2, djcafe, djcb, 2, termsizes));
  ok(ZLM_puttaskname(t, "task\tname"));
  ok(ZLM_putobjname(t, "obj\\1"));
  ok(ZLM_putvarname(t, 0, "a\nb\\c\xe9"));
  ok(ZLM_putvarname(t, 5, "x5"));
  ok(ZLM_putconname(t, 1, "c1"));
  if (legacy) ok(ZLM_putconename(t, 1, "pow"));
  ok(ZLM_putbarvarname(t, 0, "X"));
  ok(ZLM_putdomainname(t, dv, "psd"));
  ok(ZLM_putaccname(t, 1, "acc1"));
  if (legacy) ok(ZLM_putdjcname(t, 0, "d\x7f"));
  ok(ZLM_putintparam(t, ZLM_IPAR_MAX_NUM_WARNINGS, 7));
  ok(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX));
  ok(ZLM_putdouparam(t, ZLM_DPAR_OPTIMIZER_MAX_TIME, 123.25));
  const int32_t skc[2] = {ZLM_SK_BAS, ZLM_SK_LOW};
  const int32_t skx[6] = {ZLM_SK_BAS,    ZLM_SK_UPR, ZLM_SK_FIX,
                          ZLM_SK_SUPBAS, ZLM_SK_LOW, ZLM_SK_INF};
  const int32_t skn[2] = {ZLM_SK_UNK, ZLM_SK_BAS};
  const double xc[2] = {1, 2}, xx[6] = {0.5, 1, 2, -3, 0, 4}, y[2] = {-1, 1};
  const double slc[2] = {0, 1}, suc[2] = {1, 0}, slx[6] = {1, 2, 3, 4, 5, 6};
  const double sux[6] = {6, 5, 4, 3, 2, 1}, snx[6] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
  const double doty[6] = {1, 2, 3, 4, 5, 6};
  ok(ZLM_putsolutionnew(t, ZLM_SOL_ITR, skc, skx, skn, xc, xx, y, slc, suc, slx, sux, snx, doty));
  const double bx0[3] = {1, 0.5, 2}, bx1[6] = {1, 2, 3, 4, 5, 6};
  ok(ZLM_putbarxj(t, ZLM_SOL_ITR, 0, bx0));
  ok(ZLM_putbarxj(t, ZLM_SOL_ITR, 1, bx1));
  ok(ZLM_putbarsj(t, ZLM_SOL_ITR, 1, bx1));
  const int32_t bskc[2] = {ZLM_SK_BAS, ZLM_SK_UPR};
  const int32_t bskx[6] = {ZLM_SK_LOW, ZLM_SK_BAS, ZLM_SK_FIX, ZLM_SK_LOW, ZLM_SK_UPR, ZLM_SK_LOW};
  ok(ZLM_putsolution(t, ZLM_SOL_BAS, bskc, bskx, nullptr, xc, xx, y, slc, suc, slx, sux, nullptr));
  ok(ZLM_putsolution(t, ZLM_SOL_ITG, skc, skx, skn, xc, xx, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr));
}

}  // namespace taskfile_test

#endif
