// Counts and sizes read from a file are promises the file may not keep.
// Every reader gets inputs whose counts reach far beyond their bytes, and
// files cut short or damaged, and must answer with its error code without
// asking for memory in proportion to a count it has not seen the data of.
// Each read runs in a child process whose address space is limited to a
// little more than it already uses, so that an allocation sized by a bare
// count fails the test instead of passing unnoticed on a large machine.
#include "files_fixture.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimit = false;  // the sanitizer's shadow needs the address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressLimit = false;
#else
constexpr bool kAddressLimit = true;
#endif
#else
constexpr bool kAddressLimit = true;
#endif

// Address space the child may add to what it has mapped already.
constexpr uint64_t kHeadroom = uint64_t{1} << 30;

uint64_t mappedbytes()
{
  FILE *f = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  if (f) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

bool readcode(int fd, int32_t *code)
{
  auto *p = reinterpret_cast<char *>(code);
  size_t got = 0;
  while (got < sizeof *code) {
    const ssize_t n = read(fd, p + got, sizeof *code - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// The response code of read() run in a child with limited address space;
// -1 when the child did not end normally (a crash or a signal).
int64_t boundedread(const std::function<int32_t()> &read)
{
  int fds[2];
  if (pipe(fds) != 0) return -2;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (kAddressLimit) {
      const rlim_t limit = mappedbytes() + kHeadroom;
      const rlimit r{limit, limit};
      setrlimit(RLIMIT_AS, &r);
    }
    const int32_t code = read();
    if (write(fds[1], &code, sizeof code) != sizeof code) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  int32_t code = 0;
  const bool got = pid > 0 && readcode(fds[0], &code);
  close(fds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return code;
}

struct Case {
  const char *name;  // the extension gives the format
  const char *text;
  ZLMrescodee code;
};

class ReaderLimitsTest : public FileTest {
protected:
  // Reads each case's text from a file in a bounded child and compares codes.
  void run(const std::vector<Case> &cases)
  {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + ": " + c.text);
      const std::string path = tmpfile(c.name);
      writetext(path, c.text);
      EXPECT_EQ(boundedread([&] { return ZLM_readdata(task, path.c_str()); }), c.code);
    }
  }
};

// A count of 2147483647 lines, cones, entries or matrices in a file of a
// few bytes ends at the end of the file: the tables grow with the lines read.
TEST_F(ReaderLimitsTest, CbfCountsBeyondTheFileEndAtItsEnd)
{
  const char *head = "VER\n3\nVAR\n2 1\nF 2\nCON\n1 1\nL= 1\nPSDCON\n1\n2\n";
  const std::string sections[] = {"ACOORD", "BCOORD", "OBJACOORD", "OBJFCOORD",
                                  "FCOORD", "HCOORD", "DCOORD"};
  std::vector<std::string> texts = {
      "VER\n3\n\nPOWCONES\n1 2147483647\n",
      "VER\n3\nPOW*CONES\n2147483647 2147483647\n1\n0.5\n",
      "VER\n3\nPSDVAR\n2147483647\n2\n",
      "VER\n3\nPSDCON\n2147483647\n2\n",
      "VER\n3\nVAR\n2147483647 2147483647\nF 1\n",
      "VER\n3\nVAR\n2 1\nF 2\nINT\n2\n0\n",
  };
  for (const std::string &s : sections) texts.push_back(std::string(head) + s + "\n2147483647\n");
  std::vector<Case> cases;
  for (const std::string &t : texts) cases.push_back({"count.cbf", t.c_str(), ZLM_RES_ERR_END_OF_FILE});
  run(cases);
}

// The shipped crasher: a power-cone table of 2^31 - 1 exponents.
TEST_F(ReaderLimitsTest, CbfPowerConeCrasherIsAnEndOfFile)
{
  run({{"cbf-1.cbf", "VER\n3\n\nPOWCONES\n1 2147483647\n", ZLM_RES_ERR_END_OF_FILE}});
}

}  // namespace
