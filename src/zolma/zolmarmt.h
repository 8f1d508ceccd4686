// The remote optimization client's frame and reply reader: the connection of
// a call (leased from the environment's pool or over a transport of the
// caller), the reply to a solution request with the replay of a multiplexed
// stream, and the reading of a result body into the task's solutions.
// Failures raise response codes (ZLM::ZolmaError, already reported) or the
// errors of the stream, socket, TLS and HTTP layers.
#ifndef ZOLMA_ZOLMA_ZOLMARMT_H
#define ZOLMA_ZOLMA_ZOLMARMT_H

#include <cstdint>
#include <string>
#include <string_view>

#include "cpub/basichttpclient.h"
#include "cpub/httppool.h"
#include "zolma.h"

struct zlmtaskt;

namespace ZLM::IO {

// A connection whose bytes pass through two functions of the caller; it
// lives in the frame of one call.
class GenericConnection : public AbstractSocketConnection {
public:
  GenericConnection(sysenvt *env, void *handle, ZLMhreadfunc receive, ZLMhwritefunc send) noexcept;
  void connect() override {}
  uint64_t write_some(const void *data, uint64_t n) override;
  uint64_t read_some(void *buffer, uint64_t n) override;
  void close() override {}
  void release() override {}

private:
  void *handle_;
  ZLMhreadfunc receive_;
  ZLMhwritefunc send_;
};

}  // namespace ZLM::IO

// The leased connection of a call for an "http" or "https" address.
httppool_lease_guard zolmarmt_connect(const std::string &address, zlmtaskt *task);
// Adds "X-Zolma-Request-Ver" with the library's major and minor version.
void zolmarmt_addversionheader(ZLM::IO::HTTP::Connection &conn);
// Type, subtype and suffix of a content type ("type/subtype+suffix").
void zolmarmt_splitcontenttype(std::string_view value, std::string_view *type,
                               std::string_view *subtype, std::string_view *suffix);
// Reports ZLM_RES_ERR_SERVER_STATUS with the status, at most 1024 bytes of
// the body (none for a HEAD request) and the address, and raises it.
void zolmarmt_statusfailure(zlmtaskt *task, ZLM::IO::HTTP::Connection &conn, int32_t status,
                            bool head);
// Replaces the task's solutions by those of a task-format or binary body.
void zolmarmt_readresult(zlmtaskt *task, const std::string &contenttype,
                         ZLM::IO::AbstractReader &body);
// Reads the reply to a solution request (token: a buffer of 65 bytes or
// null) and stores ZLM_IINF_OPTIMIZE_RESPONSE.
void zolmarmt_readreply(zlmtaskt *task, ZLM::IO::HTTP::Connection &conn, char *token,
                        std::string_view access, std::string *message, bool *available,
                        int32_t *response, int32_t *termination);
// The code of the exception in flight by the failure table of the remote
// calls; tlsrow tells whether it was one of the TLS errors.
int32_t zolmarmt_failure(zlmtaskt *task, const std::string &address, bool ioerror_unknown,
                         bool *tlsrow);
// Sends the task to "/api/v1/submit+solve" and reads the reply.
void zolmarmt_submitsolve(zlmtaskt *task, ZLM::IO::HTTP::Connection &conn,
                          std::string_view access, int32_t *termination);

#endif
