// Output channels (see zolmastrm.h): creation and destruction of the stream
// sets of tasks and environments, linking files and functions, writing,
// flushing and echoing.
//
// Every change of a channel's outputs first passes its line buffer on, so
// text goes to the outputs that were linked when it was written. A linked
// function receives the text in zero-terminated pieces of at most 4095
// characters. Failures of the task forms are reported on the task (1051 for
// memory, 1050 for anything else, a file that cannot be opened included);
// the environment forms only return the code.
#include "zolma/messages/zolmastrm.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "zolma/messages/resreport.h"
#include "zolma/zolmaenv.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

constexpr size_t PIECE = 4095;
constexpr size_t ECHOBUFFER = 4196;

bool outside(int32_t channel) { return channel < 0 || channel >= ZOLMASTRM_NUM; }

// A channel's two outputs are set under its lock, but an environment echo
// tests for a linked output before it formats and locks, on any thread: the
// two pointers are set and tested as atomics.
template <class T>
void setoutput(T *&slot, T *value)
{
  std::atomic_ref<T *>(slot).store(value, std::memory_order_relaxed);
}

template <class T>
bool linked(T *const &slot)
{
  return std::atomic_ref<T *>(const_cast<T *&>(slot)).load(std::memory_order_relaxed) != nullptr;
}

// The function output: cuts the bytes into zero-terminated pieces for the
// linked function. It takes everything, so it never fails.
uint64_t chunkwrite(void *handle, const void *data, uint64_t n)
{
  const auto *ch = static_cast<const zolmastrm_channel *>(handle);
  const auto *bytes = static_cast<const char *>(data);
  char piece[PIECE + 1];
  for (uint64_t at = 0; at < n; at += PIECE) {
    const size_t len = static_cast<size_t>(std::min<uint64_t>(PIECE, n - at));
    std::memcpy(piece, bytes + at, len);
    piece[len] = '\0';
    if (!ch->func) continue;
    // The function of a task's channel runs as one of the task's callbacks.
    const zolmatask_callbackscope scope(ch->owner ? ch->owner : zolmatask_callbacktask);
    ch->func(ch->handle, piece);
  }
  return n;
}

void *allocate(sysenvt *env, size_t bytes)
{
  void *block = sysenv_alloc(env, "src/cpub/sysenv", 54, 1, bytes);
  if (!block) throw std::bad_alloc();
  return block;
}

void releaseoutputs(zolmastrm_channel *ch)
{
  for (int k = 0; k < 3; ++k) ch->fanout.set_target(k, nullptr);
  if (ch->fileout) ch->fileout->release();
  if (ch->funcout) ch->funcout->release();
  setoutput(ch->fileout, static_cast<ZLM::IO::FileWriter *>(nullptr));
  setoutput(ch->funcout, static_cast<ZLM::IO::Writer *>(nullptr));
}

// The line buffer passes on what it holds while it is destroyed; with the
// function and file targets cleared first, that text reaches only the log
// channel's buffer (channels 1 to 3), which goes last.
void destroychannel(zolmastrm_channel *ch)
{
  if (!ch) return;
  sysenvt *env = ch->env;
  ch->fanout.set_target(0, nullptr);
  ch->fanout.set_target(1, nullptr);
  ZLM::IO::FileWriter *file = ch->fileout;
  ZLM::IO::Writer *out = ch->funcout;
  ch->~zolmastrm_channel();
  if (file) file->release();
  if (out) out->release();
  sysenv_free(env, "src/cpub/sysenv", 67, ch);
}

zolmastrm_streamset *createset(sysenvt *env)
{
  auto *set = static_cast<zolmastrm_streamset *>(allocate(env, sizeof(zolmastrm_streamset)));
  set->env = env;
  for (zolmastrm_channel *&ch : set->channels) ch = nullptr;
  try {
    for (zolmastrm_channel *&ch : set->channels) {
      void *block = allocate(env, sizeof(zolmastrm_channel));
      try {
        ch = new (block) zolmastrm_channel(env);
      } catch (...) {
        sysenv_free(env, "src/cpub/sysenv", 67, block);
        throw;
      }
    }
  } catch (...) {
    for (int32_t c = ZOLMASTRM_NUM - 1; c >= 0; --c) destroychannel(set->channels[c]);
    sysenv_free(env, "src/cpub/sysenv", 67, set);
    throw;
  }
  for (int32_t c = 1; c < ZOLMASTRM_NUM; ++c)
    set->channels[c]->fanout.set_target(2, &set->channels[0]->line);
  return set;
}

// Passes on the buffers of channels 0 to 3 and then 0 again (the others
// feed the log channel); nothing raised here stops a teardown.
void passon(zolmastrm_streamset *set)
{
  for (int32_t c : {0, 1, 2, 3, 0}) {
    try {
      set->channels[c]->line.flush_buffer();
    } catch (...) {
    }
  }
}

void destroyset(zolmastrm_streamset **set)
{
  if (!*set) return;
  passon(*set);
  for (zolmastrm_channel *ch : (*set)->channels) {
    ch->fanout.set_target(0, nullptr);
    ch->fanout.set_target(1, nullptr);
  }
  for (int32_t c = ZOLMASTRM_NUM - 1; c >= 0; --c) destroychannel((*set)->channels[c]);
  sysenv_free((*set)->env, "src/cpub/sysenv", 67, *set);
  *set = nullptr;
}

void linkfile(zolmastrm_channel *ch, const char *name, bool append)
{
  if (name) {
    ch->line.flush_buffer();
    auto *file = ZLM::IO::create<ZLM::IO::FileWriter>(ch->env, ch->env, name, append, true);
    ch->fanout.set_target(1, file);
    if (ch->fileout) ch->fileout->release();
    setoutput(ch->fileout, file);
  } else if (ch->fileout) {
    ch->line.flush_buffer();
    ch->fanout.set_target(1, nullptr);
    ch->fileout->release();
    setoutput(ch->fileout, static_cast<ZLM::IO::FileWriter *>(nullptr));
  }
}

void linkfunc(zolmastrm_channel *ch, void *handle, ZLMstreamfunc func)
{
  if (func) {
    ch->line.flush_buffer();
    auto *out = ZLM::IO::create<ZLM::IO::Writer>(ch->env, ch->env, static_cast<void *>(ch),
                                                 chunkwrite, nullptr, nullptr);
    ch->func = func;
    ch->handle = handle;
    ch->fanout.set_target(0, out);
    if (ch->funcout) ch->funcout->release();
    setoutput(ch->funcout, out);
  } else if (ch->funcout) {
    ch->line.flush_buffer();
    ch->fanout.set_target(0, nullptr);
    ch->funcout->release();
    setoutput(ch->funcout, static_cast<ZLM::IO::Writer *>(nullptr));
    ch->func = nullptr;
    ch->handle = nullptr;
  }
}

// Runs an operation on a task channel and turns what it raises into the
// reported response code.
template <class Op>
int32_t ontask(zlmtaskt *task, Op op)
{
  try {
    op();
    return ZLM_RES_OK;
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  } catch (...) {
    return resreport_err_unknown(__FILE__, __LINE__, task);
  }
}

// The same on an environment channel, under its mutex (and the log
// channel's, which channels 1 to 3 feed); no report.
template <class Op>
int32_t onenv(zlmenvt *env, int32_t c, Op op)
{
  zolmastrm_streamset *set = env->streams;
  std::unique_lock<std::mutex> own(set->channels[c]->mutex);
  std::unique_lock<std::mutex> log;
  if (c > 0) log = std::unique_lock<std::mutex>(set->channels[0]->mutex);
  try {
    op(set->channels[c]);
    return ZLM_RES_OK;
  } catch (const std::bad_alloc &) {
    return ZLM_RES_ERR_SPACE;
  } catch (...) {
    return ZLM_RES_ERR_UNKNOWN;
  }
}

}  // namespace

zolmastrm_channel::zolmastrm_channel(sysenvt *e)
    : env(e), func(nullptr), handle(nullptr), funcout(nullptr), fileout(nullptr), fanout(e),
      line(fanout, ZOLMASTRM_LINEBUFFER, true)
{
}

// ---- Sets ------------------------------------------------------------------------

int32_t zolmastrm_createtaskset(zlmtaskt *task)
{
  if (task->streams) return ZLM_RES_OK;
  return ontask(task, [&] {
    task->streams = createset(task->sys);
    for (zolmastrm_channel *ch : task->streams->channels) ch->owner = task;
  });
}

int32_t zolmastrm_createenvset(zlmenvt *env)
{
  if (env->streams) return ZLM_RES_OK;
  try {
    env->streams = createset(env->sys);
    return ZLM_RES_OK;
  } catch (const std::bad_alloc &) {
    return ZLM_RES_ERR_SPACE;
  } catch (...) {
    return ZLM_RES_ERR_UNKNOWN;
  }
}

void zolmastrm_flushtaskset(zlmtaskt *task) { destroyset(&task->streams); }

void zolmastrm_closeenvset(zlmenvt *env)
{
  zolmastrm_streamset *set = env->streams;
  if (!set) return;
  passon(set);
  for (zolmastrm_channel *ch : set->channels) {
    std::lock_guard<std::mutex> lock(ch->mutex);
    releaseoutputs(ch);
  }
}

void zolmastrm_flushenvset(zlmenvt *env) { destroyset(&env->streams); }

// ---- Writing and flushing ------------------------------------------------------------

bool zolmastrm_write(zolmastrm_streamset *set, int32_t channel, const char *text)
{
  if (outside(channel)) return true;
  try {
    set->channels[channel]->line.write_all(text, std::strlen(text));
  } catch (const ZLM::IO::Error &) {
    return false;
  }
  return true;
}

bool zolmastrm_haswriter(const zolmastrm_streamset *set, int32_t channel)
{
  if (outside(channel)) return false;
  const zolmastrm_channel *ch = set->channels[channel];
  const zolmastrm_channel *log = set->channels[0];
  return linked(ch->funcout) || linked(ch->fileout) || linked(log->funcout) || linked(log->fileout);
}

void zolmastrm_flushset(zolmastrm_streamset *set, int32_t channel)
{
  if (outside(channel)) return;
  for (int32_t c : {channel, 0}) {
    zolmastrm_channel *ch = set->channels[c];
    ch->line.flush_buffer();
    if (ch->fileout) ch->fileout->flush();
    if (channel == 0) break;
  }
}

int32_t zolmastrm_flush(zlmtaskt *task, int32_t channel)
{
  if (!task->streams || outside(channel)) return ZLM_RES_OK;
  return ontask(task, [&] { zolmastrm_flushset(task->streams, channel); });
}

int32_t zolmastrm_flushenv(zlmenvt *env, int32_t channel)
{
  if (!env->streams || outside(channel)) return ZLM_RES_OK;
  return onenv(env, channel, [&](zolmastrm_channel *) { zolmastrm_flushset(env->streams, channel); });
}

uint64_t zolmastrm_copyfrom(zolmastrm_streamset *set, int32_t channel,
                            ZLM::IO::AbstractReader &reader)
{
  if (outside(channel)) return 0;
  zolmastrm_channel *ch = set->channels[channel];
  const uint64_t copied = ch->line.copy_from(reader);
  ch->line.flush_buffer();
  return copied;
}

int32_t zolmastrm_venvwrite(zlmenvt *env, int32_t channel, const char *format, va_list args)
{
  if (outside(channel) || !env->streams) return ZLM_RES_OK;
  char text[ECHOBUFFER];
  std::vsnprintf(text, sizeof text, format, args);
  bool written = true;
  const int32_t r = onenv(env, channel, [&](zolmastrm_channel *) {
    written = zolmastrm_write(env->streams, channel, text);
  });
  return r != ZLM_RES_OK ? r : (written ? ZLM_RES_OK : ZLM_RES_ERR_UNKNOWN);
}

// ---- Exported functions of a task ------------------------------------------------------

ZLMrescodee ZLM_linkfiletotaskstream(ZLMtask_t task, ZLMint32t whichstream, const char *filename,
                                     ZLMint32t append)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (outside(whichstream) || !task->streams) return ZLM_RES_OK;
  return ontask(task, [&] {
    linkfile(task->streams->channels[whichstream], filename, append != 0);
  });
}

ZLMrescodee ZLM_linkfunctotaskstream(ZLMtask_t task, ZLMint32t whichstream, void *handle,
                                     ZLMstreamfunc func)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (outside(whichstream) || !task->streams) return ZLM_RES_OK;
  return ontask(task, [&] { linkfunc(task->streams->channels[whichstream], handle, func); });
}

ZLMrescodee ZLM_unlinkfuncfromtaskstream(ZLMtask_t task, ZLMint32t whichstream)
{
  return ZLM_linkfunctotaskstream(task, whichstream, nullptr, nullptr);
}

ZLMrescodee ZLM_echotask(ZLMtask_t task, ZLMint32t whichstream, const char *format, ...)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (!task->logready || outside(whichstream) || !task->streams) return ZLM_RES_OK;
  if (!zolmastrm_haswriter(task->streams, whichstream)) return ZLM_RES_OK;
  char text[ECHOBUFFER];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format ? format : "", args);
  va_end(args);
  bool written = true;
  const int32_t r = ontask(task, [&] { written = zolmastrm_write(task->streams, whichstream, text); });
  if (r != ZLM_RES_OK) return r;
  return written ? ZLM_RES_OK : resreport_err_unknown(__FILE__, __LINE__, task);
}

// ---- Exported functions of an environment -----------------------------------------------

ZLMrescodee ZLM_linkfiletoenvstream(ZLMenv_t env, ZLMint32t whichstream, const char *filename,
                                    ZLMint32t append)
{
  if (const int32_t r = zolmaenv_resolveenv(&env)) return r;
  if (outside(whichstream) || !env->streams) return ZLM_RES_OK;
  return onenv(env, whichstream,
               [&](zolmastrm_channel *ch) { linkfile(ch, filename, append != 0); });
}

ZLMrescodee ZLM_linkfunctoenvstream(ZLMenv_t env, ZLMint32t whichstream, void *handle,
                                    ZLMstreamfunc func)
{
  if (const int32_t r = zolmaenv_resolveenv(&env)) return r;
  if (outside(whichstream) || !env->streams) return ZLM_RES_OK;
  return onenv(env, whichstream, [&](zolmastrm_channel *ch) { linkfunc(ch, handle, func); });
}

ZLMrescodee ZLM_unlinkfuncfromenvstream(ZLMenv_t env, ZLMint32t whichstream)
{
  return ZLM_linkfunctoenvstream(env, whichstream, nullptr, nullptr);
}

ZLMrescodee ZLM_echoenv(ZLMenv_t env, ZLMint32t whichstream, const char *format, ...)
{
  if (const int32_t r = zolmaenv_resolveenv(&env)) return r;
  if (outside(whichstream) || !env->streams) return ZLM_RES_OK;
  if (!zolmastrm_haswriter(env->streams, whichstream)) return ZLM_RES_OK;
  va_list args;
  va_start(args, format);
  const int32_t r = zolmastrm_venvwrite(env, whichstream, format ? format : "", args);
  va_end(args);
  return r;
}
