// System environment: the record every object of the numerical core carries
// as its first field. Through it the core allocates (naming the call site),
// raises assertions and fatal errors, prints through sinks, reads the clock
// and learns the processor class and the thread count.
//
// System status codes returned by these services (and by the system file
// streams): 0 success, 1 out of memory, 2 a file could not be opened, 3 short
// read, 4 end of file, 5 short write, 6 the stream cannot be read, 7 the
// stream cannot be rewound, 8 memory is leaking, 12 a name cannot be
// converted to wide characters, 14 an environment variable is not set.
#ifndef ZOLMA_CPUB_SYSENV_H
#define ZOLMA_CPUB_SYSENV_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "cpub/osutil.h"

typedef void *(*sysenv_malloccb)(void *handle, size_t bytes);
typedef void *(*sysenv_calloccb)(void *handle, size_t count, size_t size);
typedef void *(*sysenv_realloccb)(void *handle, void *block, size_t bytes);
typedef void (*sysenv_freecb)(void *handle, void *block);
typedef void (*sysenv_printfunc)(void *handle, const char *text);
typedef int (*sysenv_fatalfunc)(void *handle, const char *file, int line, const char *message,
                                int code);

enum {
  SYSENV_OK = 0,
  SYSENV_ERR_SPACE = 1,
  SYSENV_ERR_OPEN = 2,
  SYSENV_ERR_SHORTREAD = 3,
  SYSENV_ERR_EOF = 4,
  SYSENV_ERR_SHORTWRITE = 5,
  SYSENV_ERR_NOTREADABLE = 6,
  SYSENV_ERR_NOREWIND = 7,
  SYSENV_ERR_LEAKING = 8,
  SYSENV_ERR_WIDENAME = 12,
  SYSENV_ERR_NOTSET = 14,
};

enum { SYSENV_NUMSINKS = 10 };

// Platform facts handed out by sysenv_getplatforminfo.
struct sysenv_platform {
  int32_t code;            // see sysenv_platformname; 0 on this system
  int32_t numthreads;      // threads the environment's work may use
  int32_t processorclass;  // 10, 100, 110, 120, 1000 or 1005
  int32_t fma;             // 1 when the processor has FMA3
  char separator;          // separator of the search-path variable
  char pathvariable[80];   // "PATH"
  char librarysuffix[83];  // ".so"
};

struct memman;

struct sysenv_fatalhandler {
  void *handle;
  sysenv_fatalfunc function;
};

struct sysenvt {
  int32_t platformvalid;
  int32_t flags;
  memman *mm;
  sysenv_fatalhandler *fatal;
  sysenv_platform platform;
  int32_t timermode;  // 0: performance-counter ticks; otherwise milliseconds
  int64_t spincount;
  int64_t frequency;  // performance-counter ticks per second
  void *sinkhandles[SYSENV_NUMSINKS];
  sysenv_printfunc sinks[SYSENV_NUMSINKS];
};

// Creation and teardown. Thread count -1 asks for detection; allocation limit
// -1 means none. A missing allocator callback replaces all four by built-ins.
// Memory-debug mode 0 is off; any other value turns the debug mode on.
sysenvt *sysenv_create(int32_t flags, int32_t memdebug, int64_t alloclimit, int32_t numthreads,
                       void *handle, sysenv_malloccb alloc, sysenv_calloccb calloc,
                       sysenv_realloccb realloc, sysenv_freecb free);
sysenvt *sysenv_createdefault(int32_t flags, int32_t memdebug, int32_t numthreads, void *handle,
                              sysenv_malloccb alloc, sysenv_calloccb calloc,
                              sysenv_realloccb realloc, sysenv_freecb free);
// Returns 0, or 8 when blocks were still allocated (debug mode).
int32_t sysenv_destroy(sysenvt **env);
void sysenv_copyplatform(const sysenvt *from, sysenvt *to);
// The callback is called as function(handle, file, line, message, -1).
void sysenv_putfatalfunc(sysenvt *env, void *handle, sysenv_fatalfunc function);
// Only sink index 0 is accepted; other indices are ignored.
void sysenv_setprintfunc(sysenvt *env, int32_t index, void *handle, sysenv_printfunc function);
void sysenv_setspincount(sysenvt *env, int64_t count);

// Queries.
int32_t sysenv_getnumthreads(const sysenvt *env);
bool sysenv_getplatforminfo(const sysenvt *env, const sysenv_platform **record);
// Writes the platform's name into a buffer of at least 16 bytes.
bool sysenv_platformname(const sysenv_platform *record, char *buffer);
int32_t sysenv_getmemdebug(const sysenvt *env);
bool sysenv_memstatson(const sysenvt *env);
void *sysenv_getallochandle(const sysenvt *env);
sysenv_malloccb sysenv_getmalloccb(const sysenvt *env);
sysenv_calloccb sysenv_getcalloccb(const sysenvt *env);
sysenv_realloccb sysenv_getrealloccb(const sysenvt *env);
sysenv_freecb sysenv_getfreecb(const sysenvt *env);
void sysenv_memusage(const sysenvt *env, uint64_t *current, uint64_t *maximum);
void sysenv_processmemory(const sysenvt *env, uint64_t *current, uint64_t *peak);
// Looks up an environment variable by UTF-8 name; the value is a copy in
// environment memory. Status 0, 1, 12 or 14 (value none on failure).
int32_t sysenv_getenv(sysenvt *env, const char *name, char **value);
std::tm *sysenv_localtime(const sysenvt *env, const int64_t *time, std::tm *out);

// Memory. A request of zero bytes gives none without a failure.
void *sysenv_alloc(sysenvt *env, const char *file, int line, size_t count, size_t size);
void *sysenv_calloc(sysenvt *env, const char *file, int line, size_t count, size_t size);
void *sysenv_allocalign(sysenvt *env, const char *file, int line, size_t bytes, size_t alignment);
// size * (count + pad) bytes: raw receives the block, aligned the first
// address strictly after raw that is a multiple of size * pad.
void sysenv_allocpadded(sysenvt *env, const char *file, int line, size_t count, size_t size,
                        size_t pad, void **raw, void **aligned);
void *sysenv_realloc(sysenvt *env, const char *file, int line, void *block, size_t bytes);
void sysenv_free(sysenvt *env, const char *file, int line, void *block);
void sysenv_freealign(sysenvt *env, const char *file, int line, void *block);
char *sysenv_strdup(sysenvt *env, const char *file, int line, const char *text);
int32_t sysenv_strcat2(sysenvt *env, char **out, const char *a, const char *b);
int32_t sysenv_strcat3(sysenvt *env, char **out, const char *a, const char *b, const char *c);
void sysenv_memcpy(const char *file, int line, sysenvt *env, void *destination,
                   const void *source, size_t bytes);
void sysenv_checkmemory(sysenvt *env, const char *file, int line, int32_t level);
void sysenv_openmemlog(sysenvt *env, const char *filename, const char *header);

// Assertions and fatal errors: the process ends unless the fatal callback
// ends it first.
void sysenv_assert(sysenvt *env, const char *file, int line, int condition);
[[noreturn]] void sysenv_fatal(sysenvt *env, const char *file, int line, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
uint64_t sysenv_checkspace(sysenvt *env, const char *file, int line, uint64_t demand,
                           uint64_t supply);
// Flushes the C streams and ends the process with the given status.
[[noreturn]] void sys_exitprocess(int status);

// Printing through the sinks (text cut to 1,047 characters).
void sysenv_printf(sysenvt *env, const char *format, ...) __attribute__((format(printf, 2, 3)));
void sysenv_vprintf(sysenvt *env, const char *format, va_list args);
void sysenv_printflevel(sysenvt *env, int32_t level, int32_t threshold, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void sysenv_printbegin(sysenvt *env, const char *name, int32_t level, int32_t threshold);
void sysenv_printend(sysenvt *env, const char *name, int32_t level, int32_t threshold,
                     const systimert *timer);
void sysenv_fprintf(FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
void sysenv_fprintbegin(FILE *stream, const char *name);
void sysenv_fprintend(FILE *stream, const char *name);
void sysenv_printtableint(const sysenvt *env, int32_t width, const char *label,
                          int32_t valuewidth, int32_t value);
void sysenv_printtablestr(const sysenvt *env, int32_t width, const char *label,
                          int32_t valuewidth, const char *text);
void sysenv_printnewline(const sysenvt *env);

// Locks: 1 for a none lock, 0 otherwise. Critical sections are reentrant.
int32_t sysenv_initlock(syslockt *lock, int32_t spare);
int32_t sysenv_lock(syslockt *lock);
int32_t sysenv_unlock(syslockt *lock);
int32_t sysenv_deletelock(syslockt *lock);

// Performance counter and timer values.
int64_t sysenv_qpcnow(int64_t *out);
int64_t sysenv_qpcfreq(int64_t *out);
void sysenv_timerzero(const sysenvt *env, systimert *t);
void sysenv_timerstart(const sysenvt *env, systimert *t);
void sysenv_timercopy(const sysenvt *env, systimert *to, const systimert *from);
// out = end - start (end = now when none); returns the millisecond difference.
int64_t sysenv_timerelapsed(const sysenvt *env, systimert *out, const systimert *end,
                            const systimert *start);
// total += end - start (end = now when none); returns the millisecond difference.
int64_t sysenv_timeraccum(const sysenvt *env, systimert *total, const systimert *end,
                          const systimert *start);
double sysenv_timersec(const sysenvt *env, const systimert *t);
void sysenv_timeradd(const sysenvt *env, systimert *total, const systimert *t);

// Text and number utilities (no state).
uint64_t sysenv_strlen(const char *text);
int32_t sysenv_strlen32(const sysenvt *env, const char *text);
uint32_t sysenv_strlenu(const char *text);
char *sysenv_strlcpy(size_t size, char *buffer, const char *source);
void sysenv_strremovechar(char *text, char character);
void sysenv_strtoupper(size_t n, char *text);
size_t sysenv_strtrimleft(char *text, char character);
void sysenv_strtrimright(char *text, char character);
void sysenv_strtoken(const char *text, const char *separators, const char *stops, char *out,
                     size_t *start, size_t *end);
bool sysenv_strprintable(const char *text, int32_t allowblanks);
int32_t sysenv_isprintname(const char *text, int32_t allowblanks);
uint32_t sysenv_strhash(const char *text);
bool sysenv_strtoint32(const char *text, int32_t *value);
bool sysenv_strtoint64(const char *text, int64_t *value);
bool sysenv_strtodouble(const char *text, double *value);
int32_t sysenv_snprintf(size_t size, char *buffer, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int32_t sysenv_vsnprintf(size_t size, char *buffer, const char *format, va_list args);
int32_t sysenv_vsnprintf_env(const sysenvt *env, size_t size, char *buffer, const char *format,
                             va_list args);
void sysenv_formatsize(int32_t grouped, size_t size, char *buffer, uint64_t bytes);
bool sysenv_fitsint32(const sysenvt *env, int64_t value);
int64_t sysenv_int32to64(const sysenvt *env, int32_t value);
double sysenv_int64todouble(const sysenvt *env, int64_t value);
int64_t ret_second_arg(const sysenvt *env, int64_t count);
int32_t *sysenv_intelem(const sysenvt *env, int32_t *array, int64_t index);
// Converts UTF-8 text into 16-bit wide characters. With a buffer: at most
// capacity - 1 units and a terminator; count receives the units written.
// Without one: count receives the units needed. consumed receives the bytes
// read. Status 0, or 12 when the text is not valid.
int32_t sysenv_utf8towide(const sysenvt *env, size_t capacity, size_t *count, uint16_t *buffer,
                          size_t *consumed, const char *text);

// Call-site helpers used throughout the core.
#define SYSENV_ALLOC(env, count, type) \
  static_cast<type *>(sysenv_alloc((env), __FILE__, __LINE__, (count), sizeof(type)))
#define SYSENV_CALLOC(env, count, type) \
  static_cast<type *>(sysenv_calloc((env), __FILE__, __LINE__, (count), sizeof(type)))
#define SYSENV_REALLOC(env, block, count, type) \
  static_cast<type *>(sysenv_realloc((env), __FILE__, __LINE__, (block), (count) * sizeof(type)))
#define SYSENV_FREE(env, block) sysenv_free((env), __FILE__, __LINE__, (block))
#define SYSENV_STRDUP(env, text) sysenv_strdup((env), __FILE__, __LINE__, (text))
#define SYSENV_ASSERT(env, condition) sysenv_assert((env), __FILE__, __LINE__, (condition) ? 1 : 0)

#endif
