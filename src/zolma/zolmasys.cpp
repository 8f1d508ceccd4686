// Task system module (see zolmasys.h): the last response, the response
// handler, the exit function and the fatal stops, the version check, the
// infinity test, the UTF-8 conversions and the memory usage of a task, and
// the small operations the task code shares.
//
// The fatal stops format into fixed buffers and allocate nothing; a fatal
// stop returns only when an exit function is installed, with its result.
#include "zolma/zolmasys.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cpub/mialloc.h"
#include "cpub/utf8wide.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmastrm.h"
#include "zolma/zolmaenv.h"
#include "zolma/zolmatask.h"

namespace {

// Keeps a task's last response, stops on fatal errors and supplies small helpers to the task code.
// A failed assertion or a fatal callback of a task goes through zolmasys_fatalstop, which prints
// the task's block and passes the finished message on to the environment's stop. That one prints
// its own block and calls the exit function or ends the process. The exported functions check
// their task or resolve their environment before touching its fields. The status helpers turn the
// numbers of lower layers into response codes. This constant holds a fatal message of up to 2048
// characters and its terminator; longer text is cut.
constexpr size_t FATALBUFFER = 2049;
constexpr const char *SUPPORT = "support@zolma.org";

// Passing null for a %s or to strlen is undefined, so optional texts go through here.
const char *orempty(const char *text) { return text ? text : ""; }

// Gives an empty name when there is no system environment or no platform record. The length of
// name is not passed on; the callers here provide 64 characters.
void platformname(const sysenvt *sys, char *name)
{
  const sysenv_platform *record = nullptr;
  name[0] = '\0';
  if (sys && sysenv_getplatforminfo(sys, &record)) sysenv_platformname(record, name);
}

int32_t vfatalstopenv(zlmenvt *env, const char *file, int line, const char *format, va_list args)
{
  // Without a valid environment there are no streams and no exit function to use, so a short block
  // goes to standard output and the process ends.
  if (zolmaenv_resolveenv(&env) != 0) {
    std::printf("ZOLMA fatal error stopenv\n");
    std::printf("File : %s\n", orempty(file));
    std::printf("Line : %d\n", line);
    sys_exitprocess(-1);
  }
  // Formatted once up front: a va_list can be walked only once, while the text is needed for
  // standard output, the error stream and the exit function.
  char message[FATALBUFFER];
  std::vsnprintf(message, sizeof message, format, args);
  char platform[64];
  platformname(env->sys, platform);

  std::printf("ZOLMA fatal error stopenv\n");
  std::printf("Version : %d.%d.%d\n", ZLM_VERSION_MAJOR, ZLM_VERSION_MINOR, ZLM_VERSION_REVISION);
  std::printf("Platform: %s\n", platform);
  std::printf("File    : %s\n", orempty(file));
  std::printf("Line    : %d\n", line);
  std::printf("Msg     : %s\n", message);
  // Flushed before the stream functions and the exit function run, so the block is already out if
  // one of them does not return.
  std::fflush(stdout);

  ZLM_echoenv(env, ZLM_STREAM_ERR, "ZOLMA fatal error stopenv.\n");
  ZLM_echoenv(env, ZLM_STREAM_ERR, "Version : %d.%d.%d\n", ZLM_VERSION_MAJOR, ZLM_VERSION_MINOR,
              ZLM_VERSION_REVISION);
  ZLM_echoenv(env, ZLM_STREAM_ERR, "Platform: %s\n", platform);
  ZLM_echoenv(env, ZLM_STREAM_ERR, "File    : %s\n", orempty(file));
  ZLM_echoenv(env, ZLM_STREAM_ERR, "Line    : %d\n", line);
  ZLM_echoenv(env, ZLM_STREAM_ERR, "Msg.    : %s\n", message);
  ZLM_echoenv(env, ZLM_STREAM_ERR, "Please report this message to %s.\n\n\n", SUPPORT);
  // Comes after the error stream has had its block, because it unlinks the files that would
  // receive it, and before the exit function, which may not return.
  for (int32_t c = 0; c < ZOLMASTRM_NUM; ++c) ZLM_linkfiletoenvstream(env, c, nullptr, 0);

  // The exit function's result travels back through the fatal-stop functions to whoever called
  // them.
  if (env->exitfunc) return env->exitfunc(env->exithandle, file, line, message);
  sys_exitprocess(-1);
}

}  // namespace

// ---- Last response, handler, exit function -------------------------------------

int32_t zolmasys_setlasterror(zlmtaskt *task, int32_t code, const char *text)
{
  // The code is stored even if there is no buffer for the text. The stored length counts the
  // terminator: with a capacity of 4, "abcdef" is kept as "abc" with length 4.
  zolmasys_lastresponse &last = task->last;
  last.code = code;
  if (!last.message || last.capacity <= 0) {
    last.length = 0;
    return code;
  }
  // Success stores length 0, unlike a failure with a null text, which stores an empty message of
  // length 1.
  if (code == 0) {
    last.length = 0;
    last.message[0] = '\0';
    return code;
  }
  const size_t n = std::min(std::strlen(orempty(text)), static_cast<size_t>(last.capacity - 1));
  std::memcpy(last.message, orempty(text), n);
  last.message[n] = '\0';
  last.length = static_cast<int64_t>(n) + 1;
  return code;
}

// Each output is optional. The length written is that of the stored message with its terminator,
// not of the part copied, so a caller can ask for it first and then come back with a large enough
// buffer.
ZLMrescodee ZLM_getlasterror64(ZLMtask_t task, ZLMrescodee *lastrescode, ZLMint64t sizelastmsg,
                               ZLMint64t *lastmsglen, char *lastmsg)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const zolmasys_lastresponse &last = task->last;
  if (lastrescode) *lastrescode = last.code;
  if (lastmsglen) *lastmsglen = last.length;
  if (lastmsg && sizelastmsg > 0) {
    // Drops the terminator from the stored length and leaves room for a new one. With "abc" stored
    // and a buffer of 3, stored is 3, n is 2 and the caller gets "ab". With nothing stored n is 0
    // and last.message, which may be null, is not read.
    const int64_t stored = last.length > 0 ? last.length - 1 : 0;
    const int64_t n = std::min(stored, sizelastmsg - 1);
    if (n > 0) std::memcpy(lastmsg, last.message, static_cast<size_t>(n));
    lastmsg[n] = '\0';
  }
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getlasterror(ZLMtask_t task, ZLMrescodee *lastrescode, ZLMint32t sizelastmsg,
                             ZLMint32t *lastmsglen, char *lastmsg)
{
  // Goes through a 64-bit local because the two functions differ in the type of the length;
  // lastmsglen stays untouched when the task check fails.
  ZLMint64t length = 0;
  const ZLMrescodee r = ZLM_getlasterror64(task, lastrescode, sizelastmsg, &length, lastmsg);
  if (r == ZLM_RES_OK && lastmsglen) *lastmsglen = static_cast<ZLMint32t>(length);
  return r;
}

ZLMrescodee ZLM_putresponsefunc(ZLMtask_t task, ZLMresponsefunc responsefunc, void *handle)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // The function and its handle are replaced as a pair, so a handle left from an earlier handler
  // is not kept.
  task->responsefunc = responsefunc;
  task->responsehandle = handle;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putexitfunc(ZLMenv_t env, ZLMexitfunc exitfunc, void *handle)
{
  if (const int32_t r = zolmaenv_resolveenv(&env)) return r;
  // A null function brings back the default, in which a fatal stop ends the process. The handle is
  // stored as a bare pointer and must stay valid as long as the function is installed.
  env->exitfunc = exitfunc;
  env->exithandle = handle;
  return ZLM_RES_OK;
}

// ---- Fatal stops --------------------------------------------------------------------

int32_t zolmasys_fatalstopenv(zlmenvt *env, const char *file, int line, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  const int32_t r = vfatalstopenv(env, file, line, format, args);
  va_end(args);
  return r;
}

int32_t zolmasys_fatalstop(zlmtaskt *task, const char *file, int line, const char *format, ...)
{
  // The text is expanded here once and later handed on through "%s", so that a percent sign in it
  // is not read as a conversion again.
  char message[FATALBUFFER];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  const char *where = file ? file : "(NULL)";

  // Standard output comes first because it needs nothing from the task; the platform name and the
  // echo below read the task itself.
  std::printf("ZOLMA fatal error stoptask\n");
  std::printf("Version : %d.%d.%d\n", ZLM_VERSION_MAJOR, ZLM_VERSION_MINOR, ZLM_VERSION_REVISION);
  std::printf("File    : %s\n", where);
  std::printf("Line    : %d\n", line);
  std::printf("Msg     : %s\n", message);
  std::fflush(stdout);

  char platform[64];
  platformname(task->sys, platform);
  ZLM_echotask(task, ZLM_STREAM_ERR, "\n\nZOLMA fatal error (stoptask)\n");
  ZLM_echotask(task, ZLM_STREAM_ERR, "Version : %d.%d.%d\n", ZLM_VERSION_MAJOR, ZLM_VERSION_MINOR,
               ZLM_VERSION_REVISION);
  ZLM_echotask(task, ZLM_STREAM_ERR, "Platform: %s\n", platform);
  ZLM_echotask(task, ZLM_STREAM_ERR, "File    : %s\n", where);
  ZLM_echotask(task, ZLM_STREAM_ERR, "Line    : %d\n", line);
  ZLM_echotask(task, ZLM_STREAM_ERR, "Msg.    : %s\n", message);
  ZLM_echotask(task, ZLM_STREAM_ERR, "Please report this message to %s.\n", SUPPORT);
  // Each stream is flushed before it loses its file, so that the block just echoed can still reach
  // it.
  for (int32_t c = 0; c < ZOLMASTRM_NUM; ++c) {
    zolmastrm_flush(task, c);
    ZLM_linkfiletotaskstream(task, c, nullptr, 0);
  }
  // The environment prints a second block with the same message and decides how this ends.
  return zolmasys_fatalstopenv(task->env, file, line, "%s", message);
}

void zolmasys_assert(zlmtaskt *task, const char *file, int line, int condition)
{
  // With an exit function installed the fatal stop may return, its result is dropped and the
  // caller goes on after the failed assertion.
  if (!condition) zolmasys_fatalstop(task, file, line, "Assertion failed");
}

void zolmasys_assertenv(zlmenvt *env, const char *file, int line, int condition)
{
  if (!condition) zolmasys_fatalstopenv(env, file, line, "Assertion failed");
}

int zolma_envfatalcb(void *handle, const char *file, int line, const char *message, int)
{
  // The message is passed as an argument and not as the format, since it may contain percent
  // signs. The handle must be the environment this callback was installed with.
  return zolmasys_fatalstopenv(static_cast<zlmenvt *>(handle), file, line, "%s", message);
}

int zolma_taskfatalcb(void *handle, const char *file, int line, const char *message, int)
{
  return zolmasys_fatalstop(static_cast<zlmtaskt *>(handle), file, line, "%s", message);
}

// ---- Version, infinity, text conversion, memory -------------------------------------------

ZLMrescodee ZLM_checkversion(ZLMenv_t, ZLMint32t major, ZLMint32t minor, ZLMint32t revision)
{
  const int32_t mine[] = {ZLM_VERSION_MAJOR, ZLM_VERSION_MINOR, ZLM_VERSION_REVISION};
  const int32_t asked[] = {major, minor, revision};
  // The first part that differs decides. Asking for {1, 5, 0} from a library at {1, 4, 2} stops at
  // the second part with ZLM_RES_ERR_OLDER_DLL; the lower last part is not looked at. Equal
  // versions pass.
  for (int k = 0; k < 3; ++k) {
    if (asked[k] > mine[k]) return ZLM_RES_ERR_OLDER_DLL;
    if (asked[k] < mine[k]) return ZLM_RES_ERR_NEWER_DLL;
  }
  return ZLM_RES_OK;
}

// Tests the positive side only: 1.0e30 gives 1, while -1.0e30 and NaN give 0.
ZLMbooleant ZLM_isinfinity(ZLMrealt value) { return value >= 1.0e30 ? 1 : 0; }

ZLMrescodee ZLM_utf8towchar(size_t outputlen, size_t *len, size_t *conv, uint16_t *output,
                            const char *input)
{
  // A null input is converted as an empty string.
  const char *text = orempty(input);
  return utf8_to_wchar(text, std::strlen(text), output, outputlen, conv, len)
             ? ZLM_RES_OK
             : ZLM_RES_ERR_INVALID_UTF8;
}

ZLMrescodee ZLM_wchartoutf8(size_t outputlen, size_t *len, size_t *conv, char *output,
                            const uint16_t *input)
{
  // The input carries no length, so it must end in a zero unit; a null input counts as zero units.
  size_t n = 0;
  while (input && input[n] != 0) ++n;
  wchar_to_utf8(input, n, output, outputlen, conv, len);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getmemusagetask(ZLMtask_t task, ZLMint64t *meminuse, ZLMint64t *maxmemuse)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // When memory statistics are off both figures are set to -1, so that they cannot be taken for
  // real amounts, and the call also reports an error.
  if (!sysenv_memstatson(task->sys)) {
    if (meminuse) *meminuse = -1;
    if (maxmemuse) *maxmemuse = -1;
    return resreport_err_space_no_info(__FILE__, __LINE__, task);
  }
  uint64_t current = 0, largest = 0;
  sysenv_memusage(task->sys, &current, &largest);
  if (meminuse) *meminuse = static_cast<ZLMint64t>(current);
  if (maxmemuse) *maxmemuse = static_cast<ZLMint64t>(largest);
  return ZLM_RES_OK;
}

// ---- Small operations ---------------------------------------------------------------

int32_t zolmasys_envlock(zlmenvt *env, int32_t lock)
{
  // The lock number indexes env->locks unchecked, so the caller must keep it in range.
  return sysenv_lock(&env->locks[lock]) == 0 ? ZLM_RES_OK : ZLM_RES_ERR_THREAD_MUTEX_LOCK;
}

int32_t zolmasys_envunlock(zlmenvt *env, int32_t lock)
{
  return sysenv_unlock(&env->locks[lock]) == 0 ? ZLM_RES_OK : ZLM_RES_ERR_THREAD_MUTEX_UNLOCK;
}

int32_t zolmasys_toint32(zlmtaskt *task, const char *file, int line, int32_t *out, int64_t value)
{
  // On a value out of range *out keeps its old content; 2147483647 is stored, 2147483648 is
  // reported.
  if (value < INT32_MIN || value > INT32_MAX)
    return resreport_err_int64_to_int32_cast(file, line, task);
  *out = static_cast<int32_t>(value);
  return ZLM_RES_OK;
}

void zolmasys_copydesc(char *destination, const char *source, size_t size)
{
  // With size 0 there is no room even for a terminator, so the destination is left alone.
  if (size > 0) sysenv_strlcpy(size, destination, source);
}

int32_t zolmasys_ioerrtores(int32_t status)
{
  // Statuses 6 and 7 have no case and become ZLM_RES_ERR_INTERNAL like any other number.
  switch (status) {
  case 0: return ZLM_RES_OK;
  case 1: return ZLM_RES_ERR_SPACE;
  case 2: return ZLM_RES_ERR_FILE_OPEN;
  case 3: return ZLM_RES_ERR_FILE_READ;
  case 4: return ZLM_RES_ERR_END_OF_FILE;
  case 5: return ZLM_RES_ERR_FILE_WRITE;
  case 8: return ZLM_RES_ERR_SPACE_LEAKING;
  case 9: return ZLM_RES_ERR_INVALID_FILE_NAME;
  default: return ZLM_RES_ERR_INTERNAL;
  }
}

int32_t zolmasys_storeerrtores(const char *file, int line, zlmtaskt *task, int32_t status)
{
  // These numbers are a different set from those of zolmasys_ioerrtores: 1 means too many rows
  // here and lack of space there, so the two functions cannot stand in for each other.
  switch (status) {
  case 0: return ZLM_RES_OK;
  case 1: return resreport_err_internal(file, line, task, "append too many rows");
  case 2: return resreport_err_internal(file, line, task, "append too many cols");
  case 3: return resreport_err_internal(file, line, task, "maxsize is too small");
  case 6: return resreport_err_space(file, line, task);
  case 7: return resreport_err_negative_surplus(file, line, task);
  default: return resreport_err_unknown(file, line, task);
  }
}

int32_t zolmasys_checkroom(const char *file, int line, zlmtaskt *task, int64_t count,
                           size_t itembytes)
{
  // The sign is tested before the cast, which would turn a negative count into a huge size.
  if (count <= 0 || mialloc_fits(static_cast<size_t>(count), itembytes)) return ZLM_RES_OK;
  return resreport_err_space(file, line, task);
}

int32_t zolmasys_growth(const char *file, int line, zlmtaskt *task, int64_t num, int64_t maxnum,
                        int64_t count, int64_t *capacity)
{
  // Only computes the new capacity; the caller allocates. With 10 of 12 places used, 2 more keep
  // 12, 5 more give 12 + 12 = 24 and 100 more give 12 + 100 = 112. Both additions are checked,
  // since the second can overflow where the first did not.
  int64_t total = 0;
  if (__builtin_add_overflow(num, count, &total) ||
      (total > maxnum && __builtin_add_overflow(maxnum, std::max(maxnum, count), &total)))
    return resreport_err_space(file, line, task);
  *capacity = std::max(total, maxnum);
  return ZLM_RES_OK;
}

int32_t zolmasys_versionstring(size_t size, char *buffer)
{
  sysenv_snprintf(size, buffer, "%d.%d.%d", ZLM_VERSION_MAJOR, ZLM_VERSION_MINOR,
                  ZLM_VERSION_REVISION);
  return ZLM_RES_OK;
}

// Values outside 1..7 become 0, so 7 stays 7 and 8 turns into 0.
int32_t zolmasys_clampkind7(int32_t prosta) { return prosta >= 1 && prosta <= 7 ? prosta : 0; }

int32_t zolmasys_clampkind(int32_t solsta) { return solsta >= 1 && solsta <= 9 ? solsta : 0; }

int32_t zolmasys_checksolsta(zlmtaskt *task, int32_t solsta)
{
  // There is no lower bound, so negative values pass unchanged. The 0 after the fatal stop is
  // reached when an exit function returns.
  if (solsta < 10) return solsta;
  zolmasys_fatalstop(task, __FILE__, __LINE__, " Unhandled solsta: %d\n", solsta);
  return 0;
}

int32_t zolmasys_checksoltype(zlmtaskt *task, int32_t whichsol)
{
  // Accepts 0, 1 and 2; any other number is reported on the task.
  if (whichsol >= 0 && whichsol <= 2) return ZLM_RES_OK;
  return resreport_err_invalid_whichsol(__FILE__, __LINE__, task, whichsol);
}

int32_t zolmasys_starttimer(zlmtaskt *task, systimert *timer)
{
  sysenv_timerstart(task->sys, timer);
  return ZLM_RES_OK;
}

// The progress callback; zolmasys_getmember2 returns the handle stored beside it.
zlmprogressfunc zolmasys_getmember(const zlmtaskt *task) { return task->progressfunc; }

void *zolmasys_getmember2(const zlmtaskt *task) { return task->progresshandle; }

int32_t zolmasys_envnumthreads(const zlmenvt *env) { return sysenv_getnumthreads(env->sys); }

char *zolmasys_strdup(zlmenvt *env, const char *text)
{
  if (!env || !text) return nullptr;
  // One byte more than the text length for the terminator that strcpy writes. The copy belongs to
  // the caller, and null also means that the memory ran out.
  auto *copy = static_cast<char *>(
      sysenv_calloc(env->sys, __FILE__, __LINE__, std::strlen(text) + 1, 1));
  if (copy) std::strcpy(copy, text);
  return copy;
}

void zolmasys_taskfree(const char *file, int line, zlmtaskt *task, void **block)
{
  // Takes the address of the caller's pointer so that it can be cleared after the free and does
  // not keep pointing at the released block.
  sysenv_free(task->sys, file, line, *block);
  *block = nullptr;
}

int32_t zolmasys_createcotton(zlmenvt *env, int32_t threads, cottont **context)
{
  // Zero or a negative number means the environment's own thread count, at most 32: 64 becomes 32
  // and 8 stays 8. A positive request is taken as it is, without that limit.
  if (threads <= 0) threads = std::min(zolmasys_envnumthreads(env), 32);
  *context = cotton_create(env->sys, threads);
  return *context ? ZLM_RES_OK : ZLM_RES_ERR_SPACE;
}

void zolmasys_destroycotton(cottont **context) { cotton_destroy(context); }

void zolmasys_setlogready(zlmtaskt *task) { task->logready = 1; }

void zolmasys_clearlogready(zlmtaskt *task) { task->logready = 0; }

// Reduces the flag to exactly 0 or 1, whatever nonzero value it may hold.
int32_t zolmasys_islogready(const zlmtaskt *task) { return task->logready ? 1 : 0; }
