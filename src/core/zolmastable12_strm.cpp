// Output streams, error and warning callbacks of the snake-case interface,
// and the process-wide banner, version and thread-pool operations.
//
// A stream kind maps to a library channel: 0 message, 1 warning, 2 error,
// any other value (compared unsigned) the log channel. The handle remembers
// the callback linked to each channel, so that a read that replaces the
// inner task can move it (ZLM12_read_from_file).
//
// The error and warning callbacks are served by one response handler on the
// inner task, the trampoline. It sorts a response by its code's symbolic
// name: ERR_ codes (errors, whatever their number) go to the error
// callback, WRN_ and TRM_ codes to the warning callback; a code without a
// name is sorted by its response class. While the trampoline is installed
// a response whose callback is not set is neither printed nor passed on;
// clearing both callbacks removes it and the library prints again.
#include <cstring>

#include "core/zolmastable12.h"
#include "zolma/messages/constnames.h"
#include "zolma/zolmadef.h"

namespace {

int32_t channel(int32_t kind)
{
  switch (static_cast<uint32_t>(kind)) {
    case 0: return ZLM_STREAM_MSG;
    case 1: return ZLM_STREAM_WRN;
    case 2: return ZLM_STREAM_ERR;
    default: return ZLM_STREAM_LOG;
  }
}

bool iserror(int32_t code)
{
  const char *name = constnames_rescode_name(code);
  if (name) return std::strncmp(name, "ERR_", 4) == 0;
  int32_t cls = ZLM_RESPONSE_UNK;
  ZLM_getresponseclass(code, &cls);
  return cls == ZLM_RESPONSE_ERR;
}

bool iswarning(int32_t code)
{
  const char *name = constnames_rescode_name(code);
  if (name) return std::strncmp(name, "WRN_", 4) == 0 || std::strncmp(name, "TRM_", 4) == 0;
  int32_t cls = ZLM_RESPONSE_UNK;
  ZLM_getresponseclass(code, &cls);
  return cls == ZLM_RESPONSE_WRN || cls == ZLM_RESPONSE_TRM;
}

// Installs or removes the trampoline on the inner task as the callbacks ask.
int32_t installtrampoline(zlm12_task *h, bool on)
{
  h->trampoline = on;
  return on ? ZLM_putresponsefunc(h->task, zlm12_response_trampoline, h)
            : ZLM_putresponsefunc(h->task, nullptr, nullptr);
}

}  // namespace

ZLMrescodee zlm12_response_trampoline(void *handle, ZLMrescodee code, const char *message)
{
  const zlm12_task *h = static_cast<const zlm12_task *>(handle);
  zlm12_response_func func = nullptr;
  void *funchandle = nullptr;
  if (iserror(code)) {
    func = h->error_callback;
    funchandle = h->error_callback_handle;
  } else if (iswarning(code)) {
    func = h->warning_callback;
    funchandle = h->warning_callback_handle;
  }
  if (!func) return code;
  return func(funchandle, code, ZLM12_get_resp_name(code), ZLM12_get_resp_descr(code), message)
             ? ZLM_RES_OK
             : code;
}

ZLMint32t ZLM12_put_stream_callback(zlm12_task *h, ZLMint32t kind, void *handle,
                                    zlm12_stream_func func)
{
  return zlm12_call(h, [&]() -> int32_t {
    const int32_t c = channel(kind);
    h->stream_handles[c] = handle;
    h->stream_callbacks[c] = func;
    return ZLM_linkfunctotaskstream(h->task, c, handle, func);
  });
}

// A callback linked earlier to the channel stays linked in the library; the
// handle only stops remembering it.
ZLMint32t ZLM12_put_stream_file(zlm12_task *h, ZLMint32t kind, const char *filename,
                                ZLMint32t append)
{
  return zlm12_call(h, [&]() -> int32_t {
    const int32_t c = channel(kind);
    const int32_t r = ZLM_linkfiletotaskstream(h->task, c, filename, append != 0);
    h->stream_handles[c] = nullptr;
    h->stream_callbacks[c] = nullptr;
    return r;
  });
}

ZLMint32t ZLM12_clear_stream_file(zlm12_task *h, ZLMint32t kind)
{
  return zlm12_call(h, [&]() -> int32_t {
    const int32_t c = channel(kind);
    if (h->stream_callbacks[c]) return ZLM_RES_OK;
    return ZLM_linkfiletotaskstream(h->task, c, nullptr, 0);
  });
}

ZLMint32t ZLM12_clear_stream_callback(zlm12_task *h, ZLMint32t kind)
{
  return zlm12_call(h, [&]() -> int32_t {
    const int32_t c = channel(kind);
    h->stream_handles[c] = nullptr;
    h->stream_callbacks[c] = nullptr;
    return ZLM_unlinkfuncfromtaskstream(h->task, c);
  });
}

ZLMint32t ZLM12_put_error_callback(zlm12_task *h, void *handle, zlm12_response_func func)
{
  return zlm12_call(h, [&]() -> int32_t {
    h->error_callback_handle = handle;
    h->error_callback = func;
    return installtrampoline(h, true);
  });
}

ZLMint32t ZLM12_put_warning_callback(zlm12_task *h, void *handle, zlm12_response_func func)
{
  return zlm12_call(h, [&]() -> int32_t {
    h->warning_callback_handle = handle;
    h->warning_callback = func;
    return installtrampoline(h, true);
  });
}

ZLMint32t ZLM12_clear_error_callback(zlm12_task *h)
{
  return zlm12_call(h, [&]() -> int32_t {
    h->error_callback = nullptr;
    if (!h->warning_callback) installtrampoline(h, false);
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_clear_warning_callback(zlm12_task *h)
{
  return zlm12_call(h, [&]() -> int32_t {
    h->warning_callback = nullptr;
    if (!h->error_callback) installtrampoline(h, false);
    return ZLM_RES_OK;
  });
}

ZLMint32t ZLM12_echo_intro(ZLMint32t longver)
{
  return ZLM_echointro(nullptr, longver);
}

ZLMint32t ZLM12_get_version(ZLMint32t *major, ZLMint32t *minor, ZLMint32t *revision)
{
  ZLM_getversion(major, minor, revision);
  return ZLM_RES_OK;
}

ZLMint32t ZLM12_shutdown_global_threadpool(void)
{
  ZLM_shutdownglobalthreadpool();
  return ZLM_RES_OK;
}
