// Output channels: every environment and every task owns a stream set of
// four channels, log (0), message (1), error (2) and warning (3). A caller
// links a file, a function of its own, or both, to a channel. Text written
// to a channel goes through a 4096-byte line buffer to a fan-out that hands
// it to the linked function, the linked file and, on channels 1 to 3, to the
// line buffer of the log channel, so that the log channel sees everything.
//
// Environment channels each hold a mutex taken by the environment forms of
// the operations; task channels take no lock (one thread per task).
// Operations that write or flush may raise std::bad_alloc and the stream
// errors of ZLM::IO; the exported functions turn them into response codes.
#ifndef ZOLMA_ZOLMA_ZOLMASTRM_H
#define ZOLMA_ZOLMA_ZOLMASTRM_H

#include <cstdarg>
#include <cstdint>
#include <mutex>

#include "cpub/fdio.h"
#include "cpub/gio.h"
#include "zolma.h"

namespace ZLM::IO {

// Hands every write to up to N target writers in order; a target that is
// null, closed or failed is skipped. The targets are not owned.
template <int N>
class BroadcastWriter : public AbstractWriter {
public:
  explicit BroadcastWriter(sysenvt *env) noexcept : AbstractWriter(env) {}
  void release() override { release_to_environment(); }
  void set_target(int k, AbstractWriter *target) noexcept { targets_[k] = target; }
  AbstractWriter *target(int k) const noexcept { return targets_[k]; }

protected:
  uint64_t write_some(const void *data, uint64_t n) override
  {
    for (AbstractWriter *t : targets_)
      if (t && !t->is_closed() && !t->has_failed()) t->write_all(data, n);
    return n;
  }

private:
  AbstractWriter *targets_[N] = {};
};

}  // namespace ZLM::IO

constexpr int32_t ZOLMASTRM_NUM = 4;
constexpr uint64_t ZOLMASTRM_LINEBUFFER = 4096;

struct zlmtaskt;

struct zolmastrm_channel {
  sysenvt *env;
  ZLMstreamfunc func;  // the linked function, or null
  void *handle;        // passed back as its first argument
  ZLM::IO::Writer *funcout;      // owned; present exactly when func is set
  ZLM::IO::FileWriter *fileout;  // owned; null when no file is linked
  ZLM::IO::BroadcastWriter<3> fanout;  // function, file, log channel's buffer
  ZLM::IO::BufferedWriter line;        // 4096 bytes in line mode over the fan-out
  std::mutex mutex;                    // taken by the environment forms only
  // The task of a task's channel (null for an environment's): its linked
  // function runs as one of the task's callbacks, which may only read it.
  const zlmtaskt *owner = nullptr;

  explicit zolmastrm_channel(sysenvt *e);
};

struct zolmastrm_streamset {
  sysenvt *env;
  zolmastrm_channel *channels[ZOLMASTRM_NUM];
};

struct zlmenvt;

// Creation and destruction of the sets (see the channel rules above).
// createtaskset reports a failure on the task (1051 or 1050) and returns the
// reporter's code; createenvset only returns the code.
int32_t zolmastrm_createtaskset(zlmtaskt *task);
int32_t zolmastrm_createenvset(zlmenvt *env);
// Passes on every buffer, detaches and frees every output, and destroys the
// set; the owner's pointer is cleared. Nothing is written after a target was
// cleared.
void zolmastrm_flushtaskset(zlmtaskt *task);
// Environment deletion: passes every buffer on and detaches every output
// (functions and files); the set itself stays until flushenvset frees it.
void zolmastrm_closeenvset(zlmenvt *env);
void zolmastrm_flushenvset(zlmenvt *env);

// Writes a zero-terminated text into a channel's line buffer; a channel
// outside 0-3 is ignored. No lock. False when the channel's outputs have
// failed (a file that could not be written); std::bad_alloc passes on.
bool zolmastrm_write(zolmastrm_streamset *set, int32_t channel, const char *text);
// Whether the channel or the log channel has a function or file output.
bool zolmastrm_haswriter(const zolmastrm_streamset *set, int32_t channel);
// Flush of a task channel (and, above 0, of the log channel): 0, or the code
// of the reporter of 1051 / 1050 when the flush raises.
int32_t zolmastrm_flush(zlmtaskt *task, int32_t channel);
// The same flush on any set, exceptions passed on.
void zolmastrm_flushset(zolmastrm_streamset *set, int32_t channel);
// Environment flush under the channel's mutex: 0, 1051 or 1050, no report.
int32_t zolmastrm_flushenv(zlmenvt *env, int32_t channel);
// Copies everything a reader delivers into a channel; the bytes copied.
uint64_t zolmastrm_copyfrom(zolmastrm_streamset *set, int32_t channel, ZLM::IO::AbstractReader &reader);

// Formatted environment write without the test for linked outputs.
int32_t zolmastrm_venvwrite(zlmenvt *env, int32_t channel, const char *format, va_list args);

#endif
