// Shared frame of the reader fuzz targets; see fuzzread.h.
#include "fuzzread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace fuzzread {
namespace {

ZLMenv_t environment = nullptr;
// Null until task() first makes it. reset() replaces this task with a new one, while the
// environment is made once and kept.
ZLMtask_t current = nullptr;

struct memory {
  const uint8_t *data;
  size_t size;
  // Stays between 0 and size, so size - at cannot wrap around.
  size_t at;
};

// Read callback for the library. With 10 bytes and a count of 4, successive calls return 4, 4, 2
// and then 0, which marks the end of the input.
size_t take(void *handle, void *dest, size_t count)
{
  auto *m = static_cast<memory *>(handle);
  const size_t n = std::min(count, m->size - m->at);
  // The test keeps a null data pointer of an empty input away from memcpy.
  if (n > 0) std::memcpy(dest, m->data + m->at, n);
  m->at += n;
  return n;
}

}  // namespace

ZLMtask_t task()
{
  if (!current) {
    if (ZLM_makeenv(&environment, nullptr) != ZLM_RES_OK || !environment) std::abort();
    if (ZLM_makeemptytask(environment, &current) != ZLM_RES_OK || !current) std::abort();
  }
  return current;
}

void reset()
{
  // Makes sure the environment exists, since the new task below is made in it.
  task();
  ZLM_deletetask(&current);
  if (ZLM_makeemptytask(environment, &current) != ZLM_RES_OK || !current) std::abort();
}

int32_t readdata(const uint8_t *data, size_t size, int32_t format, int32_t compress)
{
  memory m{data, size, 0};
  return ZLM_readdatahandle(task(), take, &m, format, compress, "fuzz");
}

std::string tofile(const uint8_t *data, size_t size, const char *extension)
{
  const char *dir = std::getenv("TMPDIR");
  // The process id keeps fuzz processes running side by side from overwriting each other's input.
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/zolma-fuzz-" +
                     std::to_string(static_cast<long>(getpid())) + extension;
  FILE *f = std::fopen(name.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return name;
}

void smallproblem()
{
  reset();
  ZLMtask_t t = task();
  const int32_t sub[] = {0, 1, 2};
  const double row0[] = {1.0, 1.0, 0.0};
  const double row1[] = {0.0, 2.0, 1.0};
  // The rows are x + y and 2y + z, with their zeros passed explicitly.
  if (ZLM_appendvars(t, 3) || ZLM_appendcons(t, 2) ||
      ZLM_putarow(t, 0, 3, sub, row0) || ZLM_putarow(t, 1, 3, sub, row1))
    std::abort();
  const char *names[] = {"x", "y", "z"};
  for (int32_t j = 0; j < 3; ++j) ZLM_putvarname(t, j, names[j]);
  ZLM_putconname(t, 0, "c1");
  ZLM_putconname(t, 1, "c2");
}

}  // namespace fuzzread
