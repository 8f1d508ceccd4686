// System environment: creation, memory through the memory manager, fatal
// errors, print sinks, platform facts and environment variables.
//
// Creation makes the memory manager first and takes the record from it, so a
// debug-mode environment accounts for its own record; it then identifies the
// processor and, when asked, counts the cores to set the thread count. A
// failed assertion or memory-manager fault ends in sysenv_fatal, which calls
// the owner's fatal callback and then ends the process with status -1.
#include "cpub/sysenv.h"

#include "cpub/mialloc.h"

#include <cstdlib>
#include <cstring>

#include "cpub/cpuinfo.h"
#include "cpub/memman.h"
#include "cpub/utf8wide.h"

namespace {

constexpr size_t kPrintBuffer = 1048;
constexpr size_t kFatalBuffer = 2048;
constexpr size_t kBuiltinAlignment = 32;

void *builtin_alloc(void *, size_t bytes)
{
  return mialloc().malloc_aligned(bytes, kBuiltinAlignment);
}

void *builtin_calloc(void *, size_t count, size_t size)
{
  return mialloc().calloc_aligned(count, size, kBuiltinAlignment);
}

void *builtin_realloc(void *, void *block, size_t bytes)
{
  return mialloc().realloc_aligned(block, bytes, kBuiltinAlignment);
}

void builtin_free(void *, void *block) { mialloc().free(block); }

// The memory manager's fatal function: the environment's own fatal error.
int memman_fatal_to_env(void *handle, const char *file, int line, const char *message, int)
{
  sysenv_fatal(static_cast<sysenvt *>(handle), file, line, "%s", message);
}

void fill_platform(sysenvt *env, int32_t numthreads)
{
  sysenv_platform &p = env->platform;
  p.code = 0;
  p.numthreads = numthreads;
  p.separator = ':';
  sysenv_strlcpy(sizeof p.pathvariable, p.pathvariable, "PATH");
  sysenv_strlcpy(sizeof p.librarysuffix, p.librarysuffix, ".so");

  cpurecordt cpu{};
  cpuinfo_identify(&cpu);
  p.fma = cpu.fma ? 1 : 0;
  if (numthreads == -1) {
    uint32_t logical = 1, cores = 1, packages = 1;
    cpuinfo_countcores(env, &logical, &cores, &packages);
    p.numthreads = static_cast<int32_t>(cores != 0 ? cores : logical);
  }
  p.processorclass = cpuinfo_processorclass(cpu.processorid);
  env->platformvalid = 1;
}

}  // namespace

sysenvt *sysenv_create(int32_t flags, int32_t memdebug, int64_t alloclimit, int32_t numthreads,
                       void *handle, sysenv_malloccb alloc, sysenv_calloccb calloc,
                       sysenv_realloccb realloc, sysenv_freecb free)
{
  if (!alloc || !calloc || !realloc || !free) {
    handle = nullptr;
    alloc = builtin_alloc;
    calloc = builtin_calloc;
    realloc = builtin_realloc;
    free = builtin_free;
  }
  memman *mm = memman_create(memdebug, alloclimit, handle, alloc, calloc, realloc, free);
  if (!mm) return nullptr;
  auto *env = static_cast<sysenvt *>(memman_calloc(__FILE__, __LINE__, mm, 1, sizeof(sysenvt)));
  if (!env) {
    memman_delete(__FILE__, __LINE__, &mm);
    return nullptr;
  }
  env->mm = mm;
  env->fatal = static_cast<sysenv_fatalhandler *>(
      memman_calloc(__FILE__, __LINE__, mm, 1, sizeof(sysenv_fatalhandler)));
  if (!env->fatal) {
    memman_free(__FILE__, __LINE__, mm, env);
    memman_delete(__FILE__, __LINE__, &mm);
    return nullptr;
  }
  env->flags = flags;
  env->timermode = 0;
  sysenv_qpcfreq(&env->frequency);
  memman_setfatalfunc(mm, memman_fatal_to_env, env);
  fill_platform(env, numthreads);
  return env;
}

sysenvt *sysenv_createdefault(int32_t flags, int32_t memdebug, int32_t numthreads, void *handle,
                              sysenv_malloccb alloc, sysenv_calloccb calloc,
                              sysenv_realloccb realloc, sysenv_freecb free)
{
  return sysenv_create(flags, memdebug, -1, numthreads, handle, alloc, calloc, realloc, free);
}

int32_t sysenv_destroy(sysenvt **env)
{
  if (!env || !*env) return 0;
  memman *mm = (*env)->mm;
  memman_free(__FILE__, __LINE__, mm, (*env)->fatal);
  memman_free(__FILE__, __LINE__, mm, *env);
  *env = nullptr;
  return memman_delete(__FILE__, __LINE__, &mm) > 0 ? SYSENV_ERR_LEAKING : SYSENV_OK;
}

void sysenv_copyplatform(const sysenvt *from, sysenvt *to)
{
  to->platform = from->platform;
  to->platformvalid = from->platformvalid;
}

void sysenv_putfatalfunc(sysenvt *env, void *handle, sysenv_fatalfunc function)
{
  if (!env || !env->fatal) return;
  env->fatal->handle = handle;
  env->fatal->function = function;
}

void sysenv_setprintfunc(sysenvt *env, int32_t index, void *handle, sysenv_printfunc function)
{
  if (!env || index != 0) return;
  env->sinkhandles[0] = handle;
  env->sinks[0] = function;
}

void sysenv_setspincount(sysenvt *env, int64_t count) { env->spincount = count; }

int32_t sysenv_getnumthreads(const sysenvt *env) { return env ? env->platform.numthreads : -1; }

bool sysenv_getplatforminfo(const sysenvt *env, const sysenv_platform **record)
{
  if (env && env->platformvalid) {
    *record = &env->platform;
    return true;
  }
  *record = nullptr;
  return false;
}

bool sysenv_platformname(const sysenv_platform *record, char *buffer)
{
  // A record handed out by sysenv_getplatforminfo is valid; none is not.
  if (!record) return false;
  static const char *const names[] = {"Linux/64-X86",   "Linux/aarch64",  "MACOSX/64-X86",
                                      "MACOSX/aarch64", "Windows/32-X86", "Windows/64-X86",
                                      "WASM32"};
  const char *name = record->code >= 0 && record->code <= 6 ? names[record->code] : "generic";
  sysenv_strlcpy(16, buffer, name);
  return true;
}

int32_t sysenv_getmemdebug(const sysenvt *env) { return memman_getdebug(env->mm); }

bool sysenv_memstatson(const sysenvt *env) { return memman_getdebug(env->mm) != 0; }

void *sysenv_getallochandle(const sysenvt *env) { return env->mm->handle; }
sysenv_malloccb sysenv_getmalloccb(const sysenvt *env) { return env->mm->alloccb; }
sysenv_calloccb sysenv_getcalloccb(const sysenvt *env) { return env->mm->calloccb; }
sysenv_realloccb sysenv_getrealloccb(const sysenvt *env) { return env->mm->realloccb; }
sysenv_freecb sysenv_getfreecb(const sysenvt *env) { return env->mm->freecb; }

void sysenv_memusage(const sysenvt *env, uint64_t *current, uint64_t *maximum)
{
  *current = env->mm->current;
  *maximum = env->mm->maximum;
}

void sysenv_processmemory(const sysenvt *env, uint64_t *current, uint64_t *peak)
{
  memman_processmemory(env->mm, current, peak);
}

int32_t sysenv_getenv(sysenvt *env, const char *name, char **value)
{
  *value = nullptr;
  if (!name || !utf8_to_wchar(name, std::strlen(name), nullptr, 0, nullptr, nullptr))
    return SYSENV_ERR_WIDENAME;
  const char *found = std::getenv(name);
  if (!found) return SYSENV_ERR_NOTSET;
  *value = sysenv_strdup(env, __FILE__, __LINE__, found);
  return *value ? SYSENV_OK : SYSENV_ERR_SPACE;
}

std::tm *sysenv_localtime(const sysenvt *, const int64_t *time, std::tm *out)
{
  std::time_t t = static_cast<std::time_t>(*time);
  return localtime_r(&t, out);
}

void *sysenv_alloc(sysenvt *env, const char *file, int line, size_t count, size_t size)
{
  return memman_alloc(file, line, env->mm, count, size);
}

void *sysenv_calloc(sysenvt *env, const char *file, int line, size_t count, size_t size)
{
  return memman_calloc(file, line, env->mm, count, size);
}

void *sysenv_allocalign(sysenvt *env, const char *file, int line, size_t bytes, size_t alignment)
{
  return memman_allocalign(file, line, env->mm, bytes, 1, alignment);
}

void sysenv_allocpadded(sysenvt *env, const char *file, int line, size_t count, size_t size,
                        size_t pad, void **raw, void **aligned)
{
  *raw = nullptr;
  *aligned = nullptr;
  size_t total, step;
  if (__builtin_add_overflow(count, pad, &total) || __builtin_mul_overflow(size, pad, &step))
    return;
  sysenv_assert(env, file, line, step > 0);
  auto *block = static_cast<char *>(sysenv_alloc(env, file, line, total, size));
  if (!block) return;
  uintptr_t at = reinterpret_cast<uintptr_t>(block);
  char *first = block + (step - at % step);
  sysenv_assert(env, file, line,
                reinterpret_cast<uintptr_t>(first) % step == 0 && first > block &&
                    first + count * size <= block + total * size);
  *raw = block;
  *aligned = first;
}

void *sysenv_realloc(sysenvt *env, const char *file, int line, void *block, size_t bytes)
{
  return memman_realloc(file, line, env->mm, block, bytes);
}

void sysenv_free(sysenvt *env, const char *file, int line, void *block)
{
  if (block == env)
    sysenv_fatal(env, file, line, "Trying to free the sysenv. sys: %p == buffer: %p",
                 static_cast<void *>(env), static_cast<void *>(env));
  memman_free(file, line, env->mm, block);
}

void sysenv_freealign(sysenvt *env, const char *file, int line, void *block)
{
  memman_free(file, line, env->mm, block);
}

char *sysenv_strdup(sysenvt *env, const char *file, int line, const char *text)
{
  return memman_strdup(file, line, env->mm, text);
}

int32_t sysenv_strcat3(sysenvt *env, char **out, const char *a, const char *b, const char *c)
{
  const char *parts[3] = {a ? a : "", b ? b : "", c ? c : ""};
  size_t lengths[3], total = 1;
  for (int i = 0; i < 3; ++i) total += lengths[i] = std::strlen(parts[i]);
  char *text = SYSENV_ALLOC(env, total, char);
  *out = text;
  if (!text) return SYSENV_ERR_SPACE;
  for (int i = 0; i < 3; ++i) {
    std::memcpy(text, parts[i], lengths[i]);
    text += lengths[i];
  }
  *text = '\0';
  return SYSENV_OK;
}

int32_t sysenv_strcat2(sysenvt *env, char **out, const char *a, const char *b)
{
  return sysenv_strcat3(env, out, a, b, nullptr);
}

void sysenv_memcpy(const char *, int, sysenvt *, void *destination, const void *source,
                   size_t bytes)
{
  if (bytes > 0) std::memcpy(destination, source, bytes);
}

void sysenv_checkmemory(sysenvt *env, const char *file, int line, int32_t level)
{
  memman_scan(file, line, env->mm, level);
}

void sysenv_openmemlog(sysenvt *env, const char *filename, const char *header)
{
  memman_openlog(env->mm, filename, header);
}

void sysenv_assert(sysenvt *env, const char *file, int line, int condition)
{
  if (!condition) sysenv_fatal(env, file, line, "Assertion failed at %s(%d).", file, line);
}

void sys_exitprocess(int status)
{
  std::fflush(nullptr);
  std::_Exit(status);
}

void sysenv_fatal(sysenvt *env, const char *file, int line, const char *format, ...)
{
  char message[kFatalBuffer];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(message, sizeof message, format, ap);
  va_end(ap);
  if (!env) {
    std::printf("\n\nFatal error");
    std::printf("\nFile : %s", file ? file : "");
    std::printf("\nLine : %d", line);
    std::printf("\nMsg. : %s\n", message);
    sys_exitprocess(-1);
  }
  if (!env->fatal) sys_exitprocess(-1);
  if (env->fatal->function) env->fatal->function(env->fatal->handle, file, line, message, -1);
  sysenv_printf(env, "\n\nFatal error");
  sysenv_printf(env, "\nFile : %s", file ? file : "");
  sysenv_printf(env, "\nLine : %d", line);
  sysenv_printf(env, "\nMsg. : %s\n", message);
  sys_exitprocess(-1);
}

uint64_t sysenv_checkspace(sysenvt *env, const char *file, int line, uint64_t demand,
                           uint64_t supply)
{
  if (supply < demand)
    sysenv_fatal(env, file, line, " %s(%d): Space. demand: %llu supply: %llu.\n", file, line,
                 static_cast<unsigned long long>(demand), static_cast<unsigned long long>(supply));
  return supply;
}

void sysenv_vprintf(sysenvt *env, const char *format, va_list args)
{
  char text[kPrintBuffer];
  std::vsnprintf(text, sizeof text, format, args);
  for (int i = 0; i < SYSENV_NUMSINKS; ++i)
    if (env->sinks[i]) env->sinks[i](env->sinkhandles[i], text);
}

void sysenv_printf(sysenvt *env, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  sysenv_vprintf(env, format, ap);
  va_end(ap);
}

void sysenv_printflevel(sysenvt *env, int32_t level, int32_t threshold, const char *format, ...)
{
  if (level >= threshold) return;
  va_list ap;
  va_start(ap, format);
  sysenv_vprintf(env, format, ap);
  va_end(ap);
}

void sysenv_printbegin(sysenvt *env, const char *name, int32_t level, int32_t threshold)
{
  if (level < threshold) sysenv_printf(env, "--- BEGIN %s\n", name ? name : "");
}

void sysenv_printend(sysenvt *env, const char *name, int32_t level, int32_t threshold,
                     const systimert *timer)
{
  if (level >= threshold) return;
  char seconds[64] = "";
  if (timer) sysenv_snprintf(sizeof seconds, seconds, "%.2f", sysenv_timersec(env, timer));
  sysenv_printf(env, "--- END %s [%s]\n", name ? name : "", seconds);
}

void sysenv_fprintf(FILE *stream, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stream ? stream : stdout, format, ap);
  va_end(ap);
}

void sysenv_fprintbegin(FILE *stream, const char *name)
{
  sysenv_fprintf(stream, "--- BEGIN %s\n", name ? name : "");
}

void sysenv_fprintend(FILE *stream, const char *name)
{
  sysenv_fprintf(stream, "--- END %s\n", name ? name : "");
}

void sysenv_printtableint(const sysenvt *, int32_t width, const char *label, int32_t valuewidth,
                          int32_t value)
{
  std::printf("%*s: %*d", width, label ? label : "", valuewidth, value);
}

void sysenv_printtablestr(const sysenvt *, int32_t width, const char *label, int32_t valuewidth,
                          const char *text)
{
  std::printf("%*s: %*s", width, label ? label : "", valuewidth, text ? text : "");
}

void sysenv_printnewline(const sysenvt *) { std::printf("\n"); }

int32_t sysenv_initlock(syslockt *lock, int32_t)
{
  if (!lock) return 1;
  return osutil_initlock(lock);
}

int32_t sysenv_lock(syslockt *lock) { return lock ? osutil_enterlock(lock) : 1; }

int32_t sysenv_unlock(syslockt *lock)
{
  if (!lock) return 1;
  osutil_leavelock(lock);
  return 0;
}

int32_t sysenv_deletelock(syslockt *lock) { return lock ? osutil_deletelock(lock) : 1; }
