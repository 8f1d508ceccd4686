// Private loading of mimalloc; see mialloc.h.
#include "cpub/mialloc.h"

#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// ---- The C library's allocator with mimalloc's contracts ------------------------------------

void *c_zalloc(size_t bytes) { return std::calloc(1, bytes); }

void *c_malloc_aligned(size_t bytes, size_t alignment)
{
  void *block = nullptr;
  if (alignment < sizeof(void *)) alignment = sizeof(void *);
  return posix_memalign(&block, alignment, bytes == 0 ? 1 : bytes) == 0 ? block : nullptr;
}

void *c_calloc_aligned(size_t count, size_t size, size_t alignment)
{
  if (size != 0 && count > static_cast<size_t>(-1) / size) return nullptr;
  void *block = c_malloc_aligned(count * size, alignment);
  if (block) std::memset(block, 0, count * size);
  return block;
}

void *c_realloc_aligned(void *block, size_t bytes, size_t alignment)
{
  if (!block) return c_malloc_aligned(bytes, alignment);
  void *moved = c_malloc_aligned(bytes, alignment);
  if (!moved) return nullptr;
  std::memcpy(moved, block, std::min(bytes, malloc_usable_size(block)));
  std::free(block);
  return moved;
}

char *c_strdup(const char *text) { return ::strdup(text); }

void c_process_info(size_t *elapsed, size_t *user, size_t *system, size_t *rss, size_t *peakrss,
                    size_t *commit, size_t *peakcommit, size_t *faults)
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval &t) {
    return static_cast<size_t>(t.tv_sec) * 1000 + static_cast<size_t>(t.tv_usec) / 1000;
  };
  const size_t peak = static_cast<size_t>(usage.ru_maxrss) * 1024;
  *elapsed = 0;
  *user = ms(usage.ru_utime);
  *system = ms(usage.ru_stime);
  *rss = peak;
  *peakrss = peak;
  *commit = peak;
  *peakcommit = peak;
  *faults = static_cast<size_t>(usage.ru_majflt);
}

void c_collect() { malloc_trim(0); }

mialloc_api c_library()
{
  return {std::malloc,      std::calloc,      c_zalloc,          std::realloc,
          c_malloc_aligned, c_calloc_aligned, c_realloc_aligned, c_strdup,
          std::free,        c_process_info,   c_collect,         false};
}

// Blocks from the C library's allocator are visible to AddressSanitizer
// (bounds, use after release, leaks); mimalloc's own pages are not. Sanitized
// builds and builds configured with ZOLMA_C_ALLOCATOR take them from there.
#if defined(__SANITIZE_ADDRESS__)
#define ZOLMA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLMA_ASAN 1
#endif
#endif
#if defined(ZOLMA_ASAN) || defined(ZOLMA_C_ALLOCATOR)
#define ZOLMA_PLAIN_ALLOCATOR 1
#endif

#if !defined(ZOLMA_PLAIN_ALLOCATOR)
// mimalloc's collection, forced: freed pages go back to the system.
void (*mi_collect_function)(bool force) = nullptr;
void mi_collect_forced() { mi_collect_function(true); }

// ---- mimalloc, loaded privately -------------------------------------------------------------

template <class F>
bool find(void *lib, const char *name, F *&function)
{
  function = reinterpret_cast<F *>(dlsym(lib, name));
  return function != nullptr;
}
#endif

mialloc_api load()
{
#if defined(ZOLMA_PLAIN_ALLOCATOR)
  return c_library();
#else
  // Under valgrind the C library's allocator is taken: valgrind replaces
  // free, which mimalloc's mi_free shares its address with, but not
  // mi_malloc, so every block would be released as one it never saw.
  if (const char *preload = std::getenv("LD_PRELOAD"); preload && std::strstr(preload, "vgpreload"))
    return c_library();
  void *lib = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return c_library();
  mialloc_api api{};
  const bool all = find(lib, "mi_malloc", api.malloc) && find(lib, "mi_calloc", api.calloc) &&
                   find(lib, "mi_zalloc", api.zalloc) && find(lib, "mi_realloc", api.realloc) &&
                   find(lib, "mi_malloc_aligned", api.malloc_aligned) &&
                   find(lib, "mi_calloc_aligned", api.calloc_aligned) &&
                   find(lib, "mi_realloc_aligned", api.realloc_aligned) &&
                   find(lib, "mi_strdup", api.strdup) && find(lib, "mi_free", api.free) &&
                   find(lib, "mi_process_info", api.process_info) &&
                   find(lib, "mi_collect", mi_collect_function);
  if (!all) {
    dlclose(lib);
    return c_library();
  }
  api.collect = mi_collect_forced;
  api.private_mimalloc = true;
  return api;  // the library stays loaded for the life of the process
#endif
}

// ---- Requests the machine cannot hold --------------------------------------------------------

const mialloc_api &loaded()
{
  static const mialloc_api api = load();
  return api;
}

void *bounded_malloc(size_t bytes)
{
  return mialloc_fits(bytes, 1) ? loaded().malloc(bytes) : nullptr;
}

void *bounded_calloc(size_t count, size_t size)
{
  return mialloc_fits(count, size) ? loaded().calloc(count, size) : nullptr;
}

void *bounded_zalloc(size_t bytes)
{
  return mialloc_fits(bytes, 1) ? loaded().zalloc(bytes) : nullptr;
}

void *bounded_realloc(void *block, size_t bytes)
{
  return mialloc_fits(bytes, 1) ? loaded().realloc(block, bytes) : nullptr;
}

void *bounded_malloc_aligned(size_t bytes, size_t alignment)
{
  return mialloc_fits(bytes, 1) ? loaded().malloc_aligned(bytes, alignment) : nullptr;
}

void *bounded_calloc_aligned(size_t count, size_t size, size_t alignment)
{
  return mialloc_fits(count, size) ? loaded().calloc_aligned(count, size, alignment) : nullptr;
}

void *bounded_realloc_aligned(void *block, size_t bytes, size_t alignment)
{
  return mialloc_fits(bytes, 1) ? loaded().realloc_aligned(block, bytes, alignment) : nullptr;
}

mialloc_api bounded()
{
  mialloc_api api = loaded();
  api.malloc = bounded_malloc;
  api.calloc = bounded_calloc;
  api.zalloc = bounded_zalloc;
  api.realloc = bounded_realloc;
  api.malloc_aligned = bounded_malloc_aligned;
  api.calloc_aligned = bounded_calloc_aligned;
  api.realloc_aligned = bounded_realloc_aligned;
  return api;
}

// Requests up to this size are granted without asking the system.
constexpr size_t kSmallRequest = size_t{1} << 26;

}  // namespace

const mialloc_api &mialloc()
{
  static const mialloc_api api = bounded();
  return api;
}

bool mialloc_fits(size_t count, size_t size)
{
  size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) return false;
  if (bytes <= kSmallRequest) return true;
  struct sysinfo machine {};
  if (sysinfo(&machine) == 0) {
    // Physical memory plus swap in bytes; a total that overflows is no bound.
    const size_t unit = machine.mem_unit == 0 ? 1 : machine.mem_unit;
    size_t units = 0, total = 0;
    if (!__builtin_add_overflow(machine.totalram, machine.totalswap, &units) &&
        !__builtin_mul_overflow(units, unit, &total) && total < bytes)
      return false;
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < bytes)
    return false;
  return true;
}
