// The zolma program under a limit on its address space (ulimit -v): the
// mixed-integer optimizer, which starts a thread and a problem copy per job,
// must keep within the limit. A thread the system refuses once ended the
// process from inside the thread scheduler, and the thread pool OpenBLAS
// starts at load did not fit at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/checker.h"
#include "common/sanitized.h"

namespace {

struct LimitedRun {
  int status = -1;  // the exit status; -1 when ended by a signal
  int signal = 0;
  std::string output;
};

// Runs the program on file in a child whose address space is limited to
// bytes, with the output in log.
LimitedRun run_limited(const std::string &file, rlim_t bytes, const std::string &log)
{
  LimitedRun r;
  const pid_t child = fork();
  if (child == 0) {
    struct rlimit limit {
      bytes, bytes
    };
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    dup2(fd, 1);
    dup2(fd, 2);
    execl(ZOLMA_PROGRAM, "zolma", file.c_str(), static_cast<char *>(nullptr));
    _exit(126);
  }
  if (child < 0) return r;
  int s = 0;
  if (waitpid(child, &s, 0) != child) return r;
  if (WIFEXITED(s)) r.status = WEXITSTATUS(s);
  if (WIFSIGNALED(s)) r.signal = WTERMSIG(s);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  r.output = text.str();
  return r;
}

TEST(AddressLimit, MixedIntegerRunsWithinTheLimit)
{
  // The sanitizer's shadow memory needs the whole address space.
  if (kAddressSanitizer) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
  const std::filesystem::path dir = zolmatest::scratch() / "address_limit";
  std::filesystem::create_directories(dir);
  const std::filesystem::path copy = dir / "p0201.mps.gz";
  std::filesystem::copy_file(std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/p0201.mps.gz", copy,
                             std::filesystem::copy_options::overwrite_existing);
  for (rlim_t mib : {2048, 1024, 512}) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    const std::string log = (dir / ("run_" + std::to_string(mib) + ".log")).string();
    const LimitedRun r = run_limited(copy.string(), mib << 20, log);
    ASSERT_EQ(r.signal, 0) << r.output;
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("terminate called"), std::string::npos);
    EXPECT_NE(r.output.find("Solution status : INTEGER_OPTIMAL"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Primal.  obj: 7.6150000000e+03"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Return code - 0  [ZLM_RES_OK]"), std::string::npos);
  }
}

}  // namespace
