// Solutions through the binary solution file, the converter's task-format
// and JSON outputs and this library's solver-result and JSON readers. The
// binary file leaves out the primal part of a primal certificate and the
// dual part of a dual certificate or an integer solution; the converter's task file must still
// hold every item that the reader requires of the group, so the solution
// comes back with the parts the binary file carried and zeros for the rest.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <random>

#include "cpub/fdio.h"
#include "cpub/zio.h"
#include "task_fixture.h"
#include "taskfile_fixture.h"
#include "zolma/formats/zolmataskfmt.h"
#include "zolma/zolmasol.h"

extern char **environ;

namespace {

using namespace taskfile_test;

int run_converter(const std::string &in, const std::string &out)
{
  std::string program = ZOLMA_RESMORPH_PROGRAM, a = in, b = out;
  char *argv[] = {program.data(), a.data(), b.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every vector of one solution; the primal and the dual part apart.
struct Parts {
  int32_t prosta = 0, solsta = 0;
  std::vector<int32_t> skc, skx, skn;
  std::vector<double> xc, xx, barx;                            // primal
  std::vector<double> y, slc, suc, slx, sux, snx, doty, bars;  // dual
  bool operator==(const Parts &) const = default;
};

struct Sizes {
  int32_t n = 0, m = 0, k = 0, p = 0;
  int64_t dimacc = 0, lenbar = 0;
};

Sizes sizes(ZLMtask_t t)
{
  Sizes z;
  EXPECT_EQ(ZLM_getnumvar(t, &z.n), 0);
  EXPECT_EQ(ZLM_getnumcon(t, &z.m), 0);
  EXPECT_EQ(ZLM_getnumcone(t, &z.k), 0);
  EXPECT_EQ(ZLM_getnumbarvar(t, &z.p), 0);
  EXPECT_EQ(ZLM_getaccntot(t, &z.dimacc), 0);
  for (int32_t j = 0, d = 0; j < z.p; ++j) {
    EXPECT_EQ(ZLM_getdimbarvarj(t, j, &d), 0);
    z.lenbar += int64_t{d} * (d + 1) / 2;
  }
  return z;
}

Parts parts(ZLMtask_t t, int32_t s)
{
  const Sizes z = sizes(t);
  Parts v;
  v.skc.resize(z.m), v.skx.resize(z.n), v.skn.resize(z.k);
  v.xc.resize(z.m), v.y.resize(z.m), v.slc.resize(z.m), v.suc.resize(z.m);
  v.xx.resize(z.n), v.slx.resize(z.n), v.sux.resize(z.n), v.snx.resize(z.n);
  v.doty.resize(z.dimacc);
  EXPECT_EQ(ZLM_getsolutionnew(t, s, &v.prosta, &v.solsta, v.skc.data(), v.skx.data(), v.skn.data(),
                               v.xc.data(), v.xx.data(), v.y.data(), v.slc.data(), v.suc.data(),
                               v.slx.data(), v.sux.data(), v.snx.data(), v.doty.data()),
            0);
  if (s != ZLM_SOL_ITR || z.p == 0) return v;
  v.barx.resize(z.lenbar), v.bars.resize(z.lenbar);
  EXPECT_EQ(ZLM_getbarxslice(t, s, 0, z.p, z.lenbar, v.barx.data()), 0);
  EXPECT_EQ(ZLM_getbarsslice(t, s, 0, z.p, z.lenbar, v.bars.data()), 0);
  return v;
}

void expect_parts(const Parts &got, const Parts &want)
{
  EXPECT_EQ(got.prosta, want.prosta);
  EXPECT_EQ(got.solsta, want.solsta);
  EXPECT_EQ(got.skc, want.skc);
  EXPECT_EQ(got.skx, want.skx);
  EXPECT_EQ(got.skn, want.skn);
  const std::pair<const char *, std::vector<double> Parts::*> vectors[] = {
      {"xc", &Parts::xc},   {"xx", &Parts::xx},     {"barx", &Parts::barx}, {"y", &Parts::y},
      {"slc", &Parts::slc}, {"suc", &Parts::suc},   {"slx", &Parts::slx},   {"sux", &Parts::sux},
      {"snx", &Parts::snx}, {"doty", &Parts::doty}, {"bars", &Parts::bars}};
  for (const auto &[name, v] : vectors) EXPECT_EQ(got.*v, want.*v) << name;
}

void zero(std::vector<double> &v) { std::fill(v.begin(), v.end(), 0.0); }

// What the binary file carries of a solution: no primal part for a primal
// certificate, no dual part for a dual one or an integer solution; only the
// interior solution has cone duals, ACC duals and semidefinite values, and
// cone duals only where there are cones.
Parts carried(Parts v, int32_t s)
{
  const bool primal =
      v.solsta != ZLM_SOL_STA_PRIM_INFEAS_CER && v.solsta != ZLM_SOL_STA_PRIM_ILLPOSED_CER;
  const bool dual = s != ZLM_SOL_ITG && v.solsta != ZLM_SOL_STA_DUAL_INFEAS_CER &&
                    v.solsta != ZLM_SOL_STA_DUAL_ILLPOSED_CER;
  if (!primal)
    for (std::vector<double> *p : {&v.xc, &v.xx, &v.barx}) zero(*p);
  if (!dual)
    for (std::vector<double> *d : {&v.y, &v.slc, &v.suc, &v.slx, &v.sux, &v.snx, &v.doty, &v.bars})
      zero(*d);
  if (s != ZLM_SOL_ITR || v.skn.empty()) zero(v.snx);
  if (s != ZLM_SOL_ITR) zero(v.doty);
  return v;
}

// A task with variables, constraints, cones, affine conic constraints and
// semidefinite variables, and no quadratic terms.
void conictask(ZLMtask_t t)
{
  fulltask(t);
  ASSERT_EQ(ZLM_putqobj(t, 0, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ZLM_putqconk(t, 1, 0, nullptr, nullptr, nullptr), 0);
}

// Random values in every vector of solution s, with the given statuses.
void plant(ZLMtask_t t, int32_t s, int32_t prosta, int32_t solsta, std::mt19937 &rng)
{
  const Sizes z = sizes(t);
  std::uniform_real_distribution<double> value(-4, 4);
  std::uniform_int_distribution<int32_t> key(ZLM_SK_UNK, ZLM_SK_INF);
  auto doubles = [&](int64_t n) {
    std::vector<double> v(n);
    for (double &x : v) x = value(rng);
    return v;
  };
  auto keys = [&](int64_t n) {
    std::vector<int32_t> v(n);
    for (int32_t &x : v) x = key(rng);
    return v;
  };
  const std::vector<int32_t> skc = keys(z.m), skx = keys(z.n), skn = keys(z.k);
  const std::vector<double> xc = doubles(z.m), xx = doubles(z.n), y = doubles(z.m),
                            slc = doubles(z.m), suc = doubles(z.m), slx = doubles(z.n),
                            sux = doubles(z.n), snx = doubles(z.n), doty = doubles(z.dimacc);
  const ZLMrescodee r =
      ZLM_putsolutionnew(t, s, skc.data(), skx.data(), skn.data(), xc.data(), xx.data(), y.data(),
                         slc.data(), suc.data(), slx.data(), sux.data(), snx.data(), doty.data());
  ASSERT_TRUE(r == 0 || r == ZLM_RES_WRN_TOO_FEW_BASIS_VARS || r == ZLM_RES_WRN_TOO_MANY_BASIS_VARS)
      << r;
  if (s == ZLM_SOL_ITR)
    for (int32_t j = 0, d = 0; j < z.p; ++j) {
      ASSERT_EQ(ZLM_getdimbarvarj(t, j, &d), 0);
      const std::vector<double> barx = doubles(int64_t{d} * (d + 1) / 2),
                                bars = doubles(barx.size());
      ASSERT_EQ(ZLM_putbarxj(t, s, j, barx.data()), 0);
      ASSERT_EQ(ZLM_putbarsj(t, s, j, bars.data()), 0);
    }
  zolmasol_setprosta(t, s, prosta);
  zolmasol_setsolsta(t, s, solsta);
}

class ConverterTaskFile : public TaskTest {
protected:
  void SetUp() override
  {
    TaskTest::SetUp();
    dir = scratchdir();
  }
  void TearDown() override
  {
    removescratch(dir);
    TaskTest::TearDown();
  }
  std::string path(const std::string &name) const { return dir + "/" + name; }
  std::string dir;
};

// Each row: the solutions a task holds and their statuses; the converter's
// task file of their binary file is read back into the task.
TEST_F(ConverterTaskFile, EverySolutionKindComesBack)
{
  struct Planted {
    int32_t s, prosta, solsta;
  };
  struct Case {
    const char *what;
    std::vector<Planted> sols;
  };
  const Case cases[] = {
      {"interior primal certificate",
       {{ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER}}},
      {"interior dual certificate",
       {{ZLM_SOL_ITR, ZLM_PRO_STA_DUAL_INFEAS, ZLM_SOL_STA_DUAL_INFEAS_CER}}},
      {"interior optimal", {{ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, ZLM_SOL_STA_OPTIMAL}}},
      {"basic primal certificate",
       {{ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER}}},
      {"basic dual certificate",
       {{ZLM_SOL_BAS, ZLM_PRO_STA_DUAL_INFEAS, ZLM_SOL_STA_DUAL_INFEAS_CER}}},
      {"integer optimal", {{ZLM_SOL_ITG, ZLM_PRO_STA_PRIM_FEAS, ZLM_SOL_STA_INTEGER_OPTIMAL}}},
      {"illposed certificates",
       {{ZLM_SOL_ITR, ZLM_PRO_STA_ILL_POSED, ZLM_SOL_STA_PRIM_ILLPOSED_CER},
        {ZLM_SOL_BAS, ZLM_PRO_STA_ILL_POSED, ZLM_SOL_STA_DUAL_ILLPOSED_CER}}},
      {"all three",
       {{ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER},
        {ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_FEAS, ZLM_SOL_STA_PRIM_FEAS},
        {ZLM_SOL_ITG, ZLM_PRO_STA_PRIM_FEAS, ZLM_SOL_STA_PRIM_FEAS}}},
  };
  std::mt19937 rng(62);
  for (const bool conic : {true, false})
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (conic ? ", conic task" : ", linear task"));
      ZLMtask_t t = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
      if (conic) {
        conictask(t);
      } else {
        ASSERT_EQ(ZLM_appendvars(t, 3), 0);
        ASSERT_EQ(ZLM_appendcons(t, 2), 0);
      }
      ASSERT_FALSE(HasFatalFailure());
      for (const Planted &p : c.sols) plant(t, p.s, p.prosta, p.solsta, rng);
      ASSERT_FALSE(HasFatalFailure());
      std::vector<Parts> expected;
      for (const Planted &p : c.sols) expected.push_back(carried(parts(t, p.s), p.s));
      ASSERT_EQ(ZLM_writebsolution(t, path("s.b").c_str(), ZLM_COMPRESS_NONE), 0);
      ASSERT_EQ(run_converter(path("s.b"), path("s.task")), 0);
      for (int32_t s = 0; s < 3; ++s) ASSERT_EQ(ZLM_deletesolution(t, s), 0);
      {
        ZLM::IO::FileReader file(t->sys, path("s.task").c_str());
        ZLM::IO::BufferedReader in(file, 65536);
        ASSERT_NO_THROW(rtask_read_solutions(t, 0, in));
      }
      for (size_t i = 0; i < c.sols.size(); ++i) {
        SCOPED_TRACE(c.sols[i].s);
        expect_parts(parts(t, c.sols[i].s), expected[i]);
      }
      // The public reader takes the same file, without its statuses.
      for (int32_t s = 0; s < 3; ++s) ASSERT_EQ(ZLM_deletesolution(t, s), 0);
      EXPECT_EQ(ZLM_readsolutionfile(t, path("s.task").c_str()), 0);
      for (const Planted &p : c.sols) {
        ZLMbooleant defined = 0;
        EXPECT_EQ(ZLM_solutiondef(t, p.s, &defined), 0);
        EXPECT_TRUE(defined);
      }
      // The converter's JSON document goes back through the library's JSON
      // solution reader (its statuses are not judged here). The binary
      // file's placeholders for what the basic and the integer solution lack
      // (cone keys and duals, semidefinite values, ACC duals) stay out of
      // it: the reader refuses them there.
      ASSERT_EQ(run_converter(path("s.b"), path("s.json")), 0);
      for (int32_t s = 0; s < 3; ++s) ASSERT_EQ(ZLM_deletesolution(t, s), 0);
      ASSERT_EQ(ZLM_readjsonsol(t, path("s.json").c_str()), 0);
      for (size_t i = 0; i < c.sols.size(); ++i) {
        SCOPED_TRACE(std::string("JSON, solution ") + std::to_string(c.sols[i].s));
        Parts got = parts(t, c.sols[i].s);
        got.prosta = expected[i].prosta, got.solsta = expected[i].solsta;
        expect_parts(got, expected[i]);
      }
      ASSERT_EQ(ZLM_deletetask(&t), 0);
    }
}

}  // namespace
