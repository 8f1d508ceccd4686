// Counts and capacities that no machine can hold: each append or capacity
// call refuses them with its error code before it allocates or fills
// anything, leaves the task as it was, and the task still takes a small
// problem and optimizes it. Under an address-space limit the same holds
// for counts a large machine could hold but the limit cannot.
#include "task_fixture.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int64_t kTwo31 = int64_t{1} << 31;
constexpr int64_t kTwo40 = int64_t{1} << 40;
constexpr int64_t kTwo62 = int64_t{1} << 62;

using Call = std::function<ZLMrescodee(ZLMtask_t, int64_t)>;

struct HugeCase {
  const char *name;
  Call call;
  int64_t count;
  ZLMrescodee expected;
};

int32_t clamp32(int64_t n) { return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX)); }

const Call appendafes = [](ZLMtask_t t, int64_t n) { return ZLM_appendafes(t, n); };
const Call putmaxnumafe = [](ZLMtask_t t, int64_t n) { return ZLM_putmaxnumafe(t, n); };
const Call appenddjcs = [](ZLMtask_t t, int64_t n) { return ZLM_appenddjcs(t, n); };
const Call putmaxnumdjc = [](ZLMtask_t t, int64_t n) { return ZLM_putmaxnumdjc(t, n); };
const Call putmaxnumacc = [](ZLMtask_t t, int64_t n) { return ZLM_putmaxnumacc(t, n); };
const Call putmaxnumdomain = [](ZLMtask_t t, int64_t n) { return ZLM_putmaxnumdomain(t, n); };
const Call putmaxnumanz = [](ZLMtask_t t, int64_t n) { return ZLM_putmaxnumanz(t, n); };
const Call putmaxnumqnz = [](ZLMtask_t t, int64_t n) { return ZLM_putmaxnumqnz(t, n); };
const Call putmaxnumcon64 = [](ZLMtask_t t, int64_t n) { return ZLM_putmaxnumcon64(t, n); };
const Call putmaxnumvar64 = [](ZLMtask_t t, int64_t n) { return ZLM_putmaxnumvar64(t, n); };
const Call appendvars = [](ZLMtask_t t, int64_t n) { return ZLM_appendvars(t, clamp32(n)); };
const Call appendcons = [](ZLMtask_t t, int64_t n) { return ZLM_appendcons(t, clamp32(n)); };
const Call putmaxnumvar = [](ZLMtask_t t, int64_t n) { return ZLM_putmaxnumvar(t, clamp32(n)); };
const Call putmaxnumcon = [](ZLMtask_t t, int64_t n) { return ZLM_putmaxnumcon(t, clamp32(n)); };
const Call putmaxnumcone = [](ZLMtask_t t, int64_t n) { return ZLM_putmaxnumcone(t, clamp32(n)); };
const Call putmaxnumbarvar = [](ZLMtask_t t, int64_t n) {
  return ZLM_putmaxnumbarvar(t, clamp32(n));
};
// Three entries of a symmetric matrix of order n, out of order, the first
// and the last at one place: the duplicate, whatever the order.
const Call appendsymmatrepeat = [](ZLMtask_t t, int64_t n) {
  const ZLMint32t subi[3] = {5, 1, 5}, subj[3] = {2, 0, 2};
  const ZLMrealt val[3] = {1.0, 2.0, 3.0};
  ZLMint64t idx = -1;
  return ZLM_appendsparsesymmat(t, clamp32(n), 3, subi, subj, val, &idx);
};

// What the task holds; a refused call changes none of it.
struct Counts {
  ZLMint32t numvar = -1, numcon = -1, maxnumvar = -1, maxnumcon = -1;
  ZLMint64t numafe = -1, numdjc = -1, numacc = -1, numdomain = -1;

  static Counts of(ZLMtask_t task)
  {
    Counts c;
    EXPECT_EQ(ZLM_getnumvar(task, &c.numvar), 0);
    EXPECT_EQ(ZLM_getnumcon(task, &c.numcon), 0);
    EXPECT_EQ(ZLM_getmaxnumvar(task, &c.maxnumvar), 0);
    EXPECT_EQ(ZLM_getmaxnumcon(task, &c.maxnumcon), 0);
    EXPECT_EQ(ZLM_getnumafe(task, &c.numafe), 0);
    EXPECT_EQ(ZLM_getnumdjc(task, &c.numdjc), 0);
    EXPECT_EQ(ZLM_getnumacc(task, &c.numacc), 0);
    EXPECT_EQ(ZLM_getnumdomain(task, &c.numdomain), 0);
    return c;
  }
  bool operator==(const Counts &o) const
  {
    return numvar == o.numvar && numcon == o.numcon && maxnumvar == o.maxnumvar &&
           maxnumcon == o.maxnumcon && numafe == o.numafe && numdjc == o.numdjc &&
           numacc == o.numacc && numdomain == o.numdomain;
  }
};

// The calls of the table on one task, each followed by a small append of
// affine expressions, then a small problem solved to optimality: the
// mismatches as text, empty when all went as expected.
std::string runtable(ZLMtask_t task, const std::vector<HugeCase> &table)
{
  std::string faults;
  auto fault = [&](const HugeCase &c, const std::string &what) {
    faults += std::string(c.name) + "(" + std::to_string(c.count) + "): " + what + "\n";
  };
  for (const HugeCase &c : table) {
    const Counts before = Counts::of(task);
    const ZLMrescodee r = c.call(task, c.count);
    if (r != c.expected)
      fault(c, "gave " + std::to_string(r) + ", expected " + std::to_string(c.expected));
    if (!(Counts::of(task) == before)) fault(c, "changed the task");
    if (ZLM_appendafes(task, 1) != 0) fault(c, "a following append of 1 failed");
  }
  // min x0 + x1 subject to x0 + x1 >= 1 on [0, 10].
  ZLMint32t nv = 0, nc = 0;
  ZLM_getnumvar(task, &nv);
  ZLM_getnumcon(task, &nc);
  const ZLMint32t sub[2] = {nv, nv + 1};
  const ZLMrealt one[2] = {1.0, 1.0};
  ZLMrescodee trm = -1;
  ZLMint32t solsta = -1;
  ZLMrealt obj = 0;
  const bool built = ZLM_appendvars(task, 2) == 0 && ZLM_appendcons(task, 1) == 0 &&
                     ZLM_putvarbound(task, nv, ZLM_BK_RA, 0.0, 10.0) == 0 &&
                     ZLM_putvarbound(task, nv + 1, ZLM_BK_RA, 0.0, 10.0) == 0 &&
                     ZLM_putcj(task, nv, 1.0) == 0 && ZLM_putcj(task, nv + 1, 1.0) == 0 &&
                     ZLM_putarow(task, nc, 2, sub, one) == 0 &&
                     ZLM_putconbound(task, nc, ZLM_BK_LO, 1.0, 1e30) == 0;
  if (!built) return faults + "the small problem could not be built\n";
  if (ZLM_optimizetrm(task, &trm) != 0 || trm != 0) faults += "optimize failed\n";
  ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta);
  ZLM_getprimalobj(task, ZLM_SOL_ITR, &obj);
  if (solsta != ZLM_SOL_STA_OPTIMAL || std::abs(obj - 1.0) > 1e-6)
    faults += "not solved: status " + std::to_string(solsta) + ", objective " +
              std::to_string(obj) + "\n";
  return faults;
}

class HugeCount : public TaskTest {};

TEST_F(HugeCount, CountsNoMachineCanHoldAreRefusedAndTheTaskStaysUsable)
{
  Sink errors;
  link(ZLM_STREAM_ERR, errors);
  link(ZLM_STREAM_LOG, errors);
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);  // the matrix room counts only with variables
  const ZLMrescodee space = ZLM_RES_ERR_SPACE;
  const std::vector<HugeCase> table = {
      {"appendafes", appendafes, kTwo40, space},
      {"appendafes", appendafes, kTwo62, space},
      {"appendafes", appendafes, INT64_MAX, space},
      {"appendafes", appendafes, -1, ZLM_RES_ERR_NEGATIVE_APPEND},
      {"appendafes", appendafes, INT64_MIN, ZLM_RES_ERR_NEGATIVE_APPEND},
      {"putmaxnumafe", putmaxnumafe, kTwo40, space},
      {"putmaxnumafe", putmaxnumafe, INT64_MAX, space},
      {"appenddjcs", appenddjcs, kTwo40, space},
      {"appenddjcs", appenddjcs, kTwo62, space},
      {"appenddjcs", appenddjcs, INT64_MAX, space},
      {"appenddjcs", appenddjcs, -1, ZLM_RES_ERR_NEGATIVE_APPEND},
      {"putmaxnumdjc", putmaxnumdjc, kTwo40, space},
      {"putmaxnumdjc", putmaxnumdjc, INT64_MAX, space},
      {"putmaxnumacc", putmaxnumacc, kTwo40, space},
      {"putmaxnumacc", putmaxnumacc, INT64_MAX, space},
      {"putmaxnumdomain", putmaxnumdomain, kTwo40, space},
      {"putmaxnumdomain", putmaxnumdomain, INT64_MAX, space},
      {"putmaxnumanz", putmaxnumanz, kTwo40, space},
      {"putmaxnumanz", putmaxnumanz, INT64_MAX - 8, space},
      {"putmaxnumanz", putmaxnumanz, -1, ZLM_RES_ERR_TOO_SMALL_MAXNUMANZ},
      {"putmaxnumqnz", putmaxnumqnz, kTwo40, ZLM_RES_ERR_MAXNUMQNZ},
      {"putmaxnumcon64", putmaxnumcon64, kTwo31, ZLM_RES_ERR_MAX_NUM_CON_EXCEEDED},
      {"putmaxnumvar64", putmaxnumvar64, INT64_MAX, ZLM_RES_ERR_MAX_NUM_VAR_EXCEEDED},
      {"appendvars", appendvars, -1, ZLM_RES_ERR_NEGATIVE_APPEND},
  };
  const std::string faults = runtable(task, table);
  EXPECT_EQ(faults, "");
  EXPECT_NE(errors.all().find("A (potentially) large memory allocation has failed."),
            std::string::npos);
}

// Peak resident memory of this process in KiB.
long peakresident()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs the table on a fresh task in a child process whose address space may
// grow by bytes; the mismatches as text, and a fault when the calls
// touched more than touchkib KiB of memory on the way.
std::string runlimited(const std::vector<HugeCase> &table, rlim_t bytes, long touchkib)
{
  // An environment made here first leaves the BLAS on one thread, so that
  // the limited child starts no thread pool of its own.
  ZLMenv_t first = nullptr;
  if (ZLM_makeenv(&first, nullptr) != 0) return "no environment";
  ZLM_deleteenv(&first);
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    // The limit counts from what the child holds already (the libraries'
    // thread pools, sized by the machine, among it).
    long pages = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const rlim_t held = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit limit{held + bytes, held + bytes};
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    std::string faults;
    if (setrlimit(RLIMIT_AS, &limit) != 0 || ZLM_makeenv(&env, nullptr) != 0 ||
        ZLM_maketask(env, 0, 0, &task) != 0)
      faults = "no limited task";
    else {
      Sink quiet;
      for (ZLMint32t stream : {ZLM_STREAM_LOG, ZLM_STREAM_ERR, ZLM_STREAM_WRN})
        ZLM_linkfunctotaskstream(task, stream, &quiet, Sink::receive);
      const long before = peakresident();
      faults = runtable(task, table);
      const long touched = peakresident() - before;
      if (touched > touchkib) faults += "touched " + std::to_string(touched) + " KiB\n";
    }
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
    const ssize_t written = write(fds[1], faults.data(), faults.size());
    _exit(written == static_cast<ssize_t>(faults.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(fds[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return "no child";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    text += "the child ended with status " + std::to_string(status) + "\n";
  return text;
}

TEST(HugeCountLimited, CountsBeyondTheAddressSpaceLimitAreRefusedBeforeTheFill)
{
  // The sanitizer's shadow memory needs the whole address space.
  if (kAddressSanitizer) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
  // Each of these would be granted block by block within 256 MiB of address
  // space beyond what the child holds, and then filled past it.
  const ZLMrescodee space = ZLM_RES_ERR_SPACE;
  const int64_t many = int64_t{1} << 26;
  const std::vector<HugeCase> table = {
      {"appendvars", appendvars, INT32_MAX, space},
      {"appendvars", appendvars, many, space},
      {"appendcons", appendcons, INT32_MAX, space},
      {"appendcons", appendcons, many, space},
      {"putmaxnumvar", putmaxnumvar, many, space},
      {"putmaxnumcon", putmaxnumcon, many, space},
      {"putmaxnumcone", putmaxnumcone, many, space},
      {"putmaxnumbarvar", putmaxnumbarvar, many, space},
      {"appendafes", appendafes, kTwo31, space},
      {"appendafes", appendafes, many, space},
      {"putmaxnumafe", putmaxnumafe, many, space},
      {"appenddjcs", appenddjcs, many, space},
      {"putmaxnumacc", putmaxnumacc, many, space},
      {"putmaxnumdomain", putmaxnumdomain, many, space},
      {"appendsparsesymmat", appendsymmatrepeat, INT32_MAX, ZLM_RES_ERR_SYM_MAT_DUPLICATE},
  };
  EXPECT_EQ(runlimited(table, rlim_t{256} << 20, 128 << 10), "");
}

}  // namespace
