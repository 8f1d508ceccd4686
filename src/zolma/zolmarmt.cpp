// The client of the remote optimization server: a task is sent in the task
// format to "/api/v1/submit+solve" and the reply brings back its solutions
// and codes, either as a plain result or as a multiplexed stream of framed
// messages relaying the remote job's channel output, progress callbacks and
// warnings, which are replayed on the local task while the reply is read.
//
// The connection of a call is leased from the environment's pool (with the
// TLS certificate source from the task's parameters) or built over a
// transport of the caller. Every failure becomes a response code by one
// table: a raised response code passes unchanged, an address that does not
// resolve is ZLM_RES_ERR_SERVER_ADDRESS, one where nothing takes the
// connection ZLM_RES_ERR_SERVER_CONNECT, the TLS errors their own codes,
// memory ZLM_RES_ERR_SPACE and anything else ZLM_RES_ERR_UNKNOWN.
#include <algorithm>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cpub/basichttpclient.h"
#include "cpub/httppool.h"
#include "cpub/msgstream.h"
#include "cpub/zio.h"
#include "zolma.h"
#include "zolma/formats/zolmaformats.h"
#include "zolma/messages/constnames.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/messages/zolmastrm.h"
#include "zolma/zolmadiag.h"
#include "zolma/zolmaenv.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmarmt.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace ZLM::IO {

// The handle and the two callbacks are kept as given and not tested here. ZLM_optimizecb and frame
// refuse a null callback before they build this object, and any new user must do the same.
GenericConnection::GenericConnection(sysenvt *env, void *handle, ZLMhreadfunc receive,
                                     ZLMhwritefunc send) noexcept
    : AbstractSocketConnection(env), handle_(handle), receive_(receive), send_(send)
{
}

// The count from the caller's function goes back unchanged. The void handle is passed through
// untouched, so it may be anything the caller's two functions agree on.
uint64_t GenericConnection::write_some(const void *data, uint64_t n)
{
  return send_(handle_, data, n);
}

uint64_t GenericConnection::read_some(void *buffer, uint64_t n)
{
  return receive_(handle_, buffer, n);
}

}  // namespace ZLM::IO

namespace {

using ZLM::IO::HTTP::Connection;
using ZLM::IO::HTTP::Header;
// An entry without a q value weighs 1, so the multiplexed stream is preferred here and the other
// formats are fallbacks. The plain list below drops that entry and moves the others up by 0.1,
// keeping their order.
const char *const kAcceptMultiplex =
    "application/x-zolma-multiplex, application/x-zolma-b+zstd;q=0.9, "
    "application/x-zolma-task+zstd;q=0.8, application/x-zolma-task+gzip;q=0.7, "
    "application/x-zolma-task;q=0.6";
const char *const kAcceptPlain =
    "application/x-zolma-b+zstd, application/x-zolma-task+zstd;q=0.9, "
    "application/x-zolma-task+gzip;q=0.8, application/x-zolma-task;q=0.7";

// The return code of the parameter call is not looked at. Because v starts at 0, a call that
// stores nothing yields 0.
int32_t ipar(zlmtaskt *task, int32_t k)
{
  int32_t v = 0;
  ZLM_getintparam(task, k, &v);
  return v;
}

// The buffer must have room for 65 bytes. A value of 70 characters is cut to its first 64 and the
// terminator lands at index 64; an empty value leaves an empty string.
void copytoken(char *buffer, std::string_view value)
{
  const size_t n = std::min<size_t>(value.size(), 64);
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
}

// A response or termination code named by a header value.
bool codefromname(std::string_view value, int32_t *code)
{
  // A header value is a view with no terminating zero, while the name lookup takes a C string,
  // hence the copy. It is cut at 1023 characters.
  const std::string name(value.substr(0, 1023));
  return constnames_rescode_fromstr(name.c_str(), code);
}

// The value of X-Zolma-Process-Time into ZLM_DINF_REMOTE_TIME.
void processtime(zlmtaskt *task, std::string_view value)
{
  // strtod needs a terminated string, so at most 63 characters are copied first.
  const std::string text(value.substr(0, 63));
  char *end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // When end has not moved, the text held no number and the item keeps its old value. Text after a
  // number is ignored, so "12.5s" stores 12.5.
  if (end != text.c_str()) zolmainfo_putdinf(task, ZLM_DINF_REMOTE_TIME, v);
}

// One framed message read through its own buffered reader.
class Message {
public:
  explicit Message(ZLM::IO::Msg::MessageStream &stream) : reader_(stream, 65536) {}

  // The newline stays in the result. It lets headers tell a complete line from one that was cut by
  // the limit or by the end of the message.
  std::string line(uint64_t limit)
  {
    std::string s;
    reader_.read_line_to_string(s, limit);
    return s;
  }
  // The header lines "key:value\n" up to the line that ends them.
  std::vector<std::pair<std::string, std::string>> headers(uint64_t limit)
  {
    std::vector<std::pair<std::string, std::string>> out;
    for (;;) {
      const std::string l = line(limit);
      const size_t colon = l.find(':');
      // The blank line "\n" has no colon and so ends the headers, as do the end of the message, an
      // empty key and an incomplete line. The line that ends the loop is consumed, which leaves
      // the reader at the first byte of the body.
      if (colon == std::string::npos || colon == 0 || l.empty() || l.back() != '\n') break;
      // For "res:ZLM_RES_OK\n" the size is 15 and the colon is at 3, so the value starts at 4 and
      // has 15 - 3 - 2 = 10 characters, without the newline. Blanks after the colon are kept as
      // part of the value.
      out.emplace_back(l.substr(0, colon), l.substr(colon + 1, l.size() - colon - 2));
    }
    return out;
  }
  // Compares case-sensitively and returns the first match. The pointer refers into h, so it holds
  // only while that vector lives unchanged; the callers keep h in a local variable for this
  // reason.
  static const std::string *find(const std::vector<std::pair<std::string, std::string>> &h,
                                 const char *key)
  {
    for (const auto &kv : h)
      if (kv.first == key) return &kv.second;
    return nullptr;
  }
  // The body has to be read through this same reader, since its buffer may already hold body bytes
  // that arrived together with the title and the header lines.
  ZLM::IO::BufferedReader &reader() { return reader_; }

private:
  ZLM::IO::BufferedReader reader_;
};

// Reads the values of a "cb-info" body into the items named by the maps.
void readinfo(zlmtaskt *task, ZLM::IO::BufferedReader &in, const std::vector<int32_t> maps[3])
{
  // The body holds the values with no names or counts: first the doubles, then the 32-bit
  // integers, then the 64-bit integers, each group in the order of its map. The maps must
  // therefore be complete before a body is read, and an empty map takes no bytes.
  uint8_t buffer[8192];
  for (int kind = 0; kind < 3; ++kind) {
    // Both chunks fill the buffer exactly: 2048 items of 4 bytes or 1024 items of 8 bytes are 8192
    // bytes. Changing the buffer size means changing these counts too.
    const uint64_t size = kind == 1 ? 4 : 8, chunk = kind == 1 ? 2048 : 1024;
    const auto &map = maps[kind];
    for (uint64_t done = 0; done < map.size();) {
      const uint64_t want = std::min<uint64_t>(chunk, map.size() - done);
      // A body may end between two chunks, in which case the remaining items keep their old
      // values. Once a chunk has begun it must be complete, and a shorter one is a protocol error.
      if (in.buffered() == 0) {
        in.refill();
        if (in.buffered() == 0) return;
      }
      if (in.read_items(buffer, size, want) != want) {
        zolmaerror_check(resreport_err_server_protocol(__FILE__, __LINE__, task));
      }
      for (uint64_t k = 0; k < want; ++k) {
        uint64_t bits = 0;
        // The values are sent with the highest byte first, and shifting rebuilds them on a machine
        // of either byte order: the bytes 00 00 01 02 give 258.
        for (uint64_t b = 0; b < size; ++b) bits = (bits << 8) | buffer[k * size + b];
        const int32_t item = map[done + k];
        // A negative entry marks a name this library does not know. Its bytes have been read all
        // the same, so the values after it still meet their own items.
        if (item < 0) continue;
        if (kind == 0) {
          double v = 0.0;
          // The 64 bits are the representation of the double, so they are copied as bits and not
          // converted as a number.
          std::memcpy(&v, &bits, sizeof v);
          zolmainfo_putdinf(task, item, v);
        } else if (kind == 1) {
          // The step through uint32_t keeps the low 32 bits, and the cast then brings back the
          // sign: FF FF FF FF becomes -1.
          zolmainfo_putiinf(task, item, static_cast<int32_t>(static_cast<uint32_t>(bits)));
        } else {
          zolmainfo_putliinf(task, item, static_cast<int64_t>(bits));
        }
      }
      done += want;
    }
  }
}

// The stop request on a second connection to the same server.
void sendstop(zlmtaskt *task, const Connection &conn, const std::string &token,
              std::string_view access)
{
  const std::string address(conn.address().text());
  httppool_lease_guard lease = zolmarmt_connect(address, task);
  Connection &c = *lease.connection;
  c.begin_request(ZLM::IO::HTTP::HTTP_GET, "/api/v1/break");
  c.add_header("X-Zolma-Job-Token", token);
  if (!access.empty()) c.add_header("X-Zolma-Access-Token", access);
  c.end_headers();
  // The status of this reply is not examined. The reply is still read to its end, so that none of
  // it is left on the connection when the lease ends.
  c.read_response();
  c.discard_body();
}

// What a reply said about the job. While available is false the two codes carry no outcome of the
// job, and they are then still 0.
struct ReplyState {
  std::string message;
  bool available = false;
  int32_t response = 0, termination = 0;
};

// Replays the stream message by message until it ends. An "ok" or "fail" message settles the codes
// in out; the messages before it act on the task at once.
void multiplexed(zlmtaskt *task, Connection &conn, const char *token, std::string_view access,
                 ReplyState &out)
{
  // Constructing a std::string from a null pointer is undefined, and zolmarmt_readreply may pass a
  // null token on.
  const std::string jobtoken = token ? token : "";
  // The codes start as unknown errors and are replaced only when an "ok" or "fail" message names
  // something better. A stream that breaks off before either of them is thus reported as a failure
  // and never as success.
  out.response = out.termination = ZLM_RES_ERR_UNKNOWN;
  // Set before the body is fetched, so a reply without a body also counts as an outcome, with the
  // unknown error as its response.
  out.available = true;
  out.message.clear();
  ZLM::IO::AbstractReader *body = conn.body_reader();
  if (!body) return;
  ZLM::IO::Msg::MessageStream stream(*body);
  // These outlive the single message because a "cbmap" message fills the maps that later "cb-info"
  // messages rely on. Names are appended, so a second "cbmap" of the same type extends its map and
  // does not replace it.
  std::vector<int32_t> maps[3];
  int32_t selected = -1;
  // The position in this array is also the stream number handed to zolmastrm_copyfrom, so the
  // order must not change.
  static const char *const kChannels[] = {"log\n", "msg\n", "err\n", "wrn\n"};
  while (stream.next_message()) {
    Message msg(stream);
    std::string title = msg.line(8192);
    if (!title.empty() && title.back() == '\n') title.pop_back();
    bool channel = false;
    for (int32_t c = 0; c < 4; ++c)
      if (title + "\n" == kChannels[c]) {
        // The header lines of a channel message are not used, but they must be read off first, or
        // they would be copied to the stream as text.
        msg.headers(8192);
        zolmastrm_copyfrom(task->streams, c, msg.reader());
        // Flushing after each message lets the output appear while the remote job is still
        // running.
        zolmastrm_flushset(task->streams, c);
        channel = true;
      }
    if (channel) continue;
    if (title == "cbmap") {
      const auto h = msg.headers(8192);
      // A missing or unknown "which" leaves selected as the previous "cbmap" message set it, or at
      // -1 when there was none.
      if (const std::string *which = Message::find(h, "which")) {
        if (*which == "FLOAT") selected = 0;
        else if (*which == "INT") selected = 1;
        else if (*which == "LONG") selected = 2;
      }
      static const char *const kPrefix[] = {"ZLM_DINF_", "ZLM_IINF_", "ZLM_LIINF_"};
      for (;;) {
        std::string l = msg.line(8191);
        // A line holding just the newline, or the end of the message, closes the list of names.
        if (l.size() < 2) break;
        // Without a known type the names cannot be looked up, but the loop goes on so that the
        // list is read to its end.
        if (selected < 0) continue;
        l.pop_back();
        // The names arrive without their prefix: "REMOTE_TIME" under "FLOAT" becomes
        // "ZLM_DINF_REMOTE_TIME".
        const std::string name = kPrefix[selected] + l;
        int32_t index = -1;
        const bool known = selected == 0   ? constnames_dinfitem_fromstr(name.c_str(), &index)
                           : selected == 1 ? constnames_iinfitem_fromstr(name.c_str(), &index)
                                           : constnames_liinfitem_fromstr(name.c_str(), &index);
        // An unknown name still takes a place, as -1. Leaving it out would shift the values of all
        // later names in readinfo by one item.
        maps[selected].push_back(known ? index : -1);
      }
    } else if (title == "cb-code" || title == "cb-info") {
      const auto h = msg.headers(8192);
      int32_t code = -1;
      if (const std::string *name = Message::find(h, "code"))
        if (!constnames_callbackcode_fromstr(name->c_str(), &code)) code = -1;
      // The values are stored before the callback below runs, so the user's function sees the
      // figures that belong to this call.
      if (title == "cb-info") readinfo(task, msg.reader(), maps);
      // A nonzero result asks for a stop. The loop keeps reading afterwards, because the final
      // codes and any solution still come from the closing "ok" or "fail" message.
      if (code >= 0 && zolmalog_callback(task, code) != 0) sendstop(task, conn, jobtoken, access);
    } else if (title == "cb-warn") {
      const auto h = msg.headers(8192);
      int32_t code = -1;
      if (const std::string *name = Message::find(h, "res"))
        if (!constnames_rescode_fromstr(name->c_str(), &code)) code = -1;
      // The text is read only when there is a handler and the code is known; otherwise the warning
      // is passed over.
      if (task->responsefunc && code >= 0) {
        std::string text;
        msg.reader().read_to_string(text, 8191);
        const zolmatask_callbackscope scope(task);
        task->responsefunc(task->responsehandle, code, text.c_str());
      }
    } else if (title == "fail") {
      const auto h = msg.headers(8192);
      int32_t code = 0;
      // With no "res" header or an unknown name the response stays ZLM_RES_ERR_UNKNOWN, so a
      // "fail" message is not turned into success by a name that cannot be read.
      if (const std::string *name = Message::find(h, "res"))
        if (constnames_rescode_fromstr(name->c_str(), &code)) out.response = code;
      // This text ends up as the task's last error message, set by the function that asked for the
      // reply.
      msg.reader().read_to_string(out.message, 8192);
    } else if (title == "ok") {
      const auto h = msg.headers(8191);
      // The solution has not been read yet at this point. If reading it fails, the exception
      // leaves before the caller copies out, so this 0 is not reported.
      out.response = 0;
      int32_t code = 0;
      if (const std::string *name = Message::find(h, "trm"))
        if (constnames_rescode_fromstr(name->c_str(), &code)) out.termination = code;
      const std::string *type = Message::find(h, "content-type");
      // A missing content type is passed as an empty string, which zolmarmt_readresult rejects as
      // a protocol error.
      zolmarmt_readresult(task, type ? *type : std::string(), msg.reader());
    }
  }
}

}  // namespace

// The three results are views into the text of value, so that text must outlive them.
// "application/x-zolma-task+gzip" gives "application", "x-zolma-task" and "gzip".
void zolmarmt_splitcontenttype(std::string_view value, std::string_view *type,
                               std::string_view *subtype, std::string_view *suffix)
{
  *type = *subtype = *suffix = {};
  size_t at = value.find_first_of(",/;");
  *type = value.substr(0, at);
  // Without a further delimiter the remaining parts stay empty, as set at the top:
  // "application/x-zolma-b" has an empty suffix.
  if (at == std::string_view::npos) return;
  value.remove_prefix(at + 1);
  at = value.find_first_of("+,;");
  *subtype = value.substr(0, at);
  if (at == std::string_view::npos) return;
  value.remove_prefix(at + 1);
  *suffix = value.substr(0, value.find_first_of(",;"));
}

void zolmarmt_addversionheader(Connection &conn)
{
  conn.add_header("X-Zolma-Request-Ver",
                  std::to_string(ZLM_VERSION_MAJOR) + "." + std::to_string(ZLM_VERSION_MINOR));
}

// Turns an unexpected HTTP status into the server status error and raises it. The text of the
// reply, if there is one, is included in the report.
void zolmarmt_statusfailure(zlmtaskt *task, Connection &conn, int32_t status, bool head)
{
  // The reply to a HEAD request has no body even where its headers describe one, so with head set
  // nothing is read. Otherwise up to 1024 bytes are taken.
  std::string text;
  if (!head)
    if (ZLM::IO::AbstractReader *body = conn.body_reader()) body->read_to_string(text, 1024);
  // The reply text goes inside one message line.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  const std::string address(conn.address().text());
  zolmaerror_check(
      resreport_err_server_status(__FILE__, __LINE__, task, status, text.c_str(), address.c_str()));
}

// Leases a connection to address. The scheme decides about the certificate: "http" takes none,
// "https" demands one and any other scheme is an address error. The caller must keep the guard for
// as long as it uses the connection.
httppool_lease_guard zolmarmt_connect(const std::string &address, zlmtaskt *task)
{
  ZLM::IO::URI uri(task->sys, address);
  ZLM::IO::TLS_CERT_TYPE kind = ZLM::IO::TLS_CERT_NONE;
  std::string cert;
  if (uri.scheme() == "http") {
  } else if (uri.scheme() == "https") {
    const std::string data = zolmadiag_strparam(task, ZLM_SPAR_REMOTE_TLS_CERT);
    const std::string path = zolmadiag_strparam(task, ZLM_SPAR_REMOTE_TLS_CERT_PATH);
    // Certificate data given directly wins over a path when both parameters are set. With neither,
    // the call fails here, before a connection is tried.
    if (!data.empty()) {
      kind = ZLM::IO::TLS_CERT_DATA;
      cert = data;
    } else if (!path.empty()) {
      kind = ZLM::IO::TLS_CERT_FILE;
      cert = path;
    } else {
      zolmaerror_check(resreport_err_server_certificate(__FILE__, __LINE__, task,
                                                        "No certificate data or path was given"));
    }
  } else {
    zolmaerror_check(resreport_err_server_address(__FILE__, __LINE__, task, address.c_str()));
  }
  // The certificate goes to the pool along with the address, so both belong to the request for a
  // connection.
  return httppool_lease(task->env->httppool, address, kind, cert);
}

// Replaces the solutions of the task by those in body, undoing the compression that the content
// type names.
void zolmarmt_readresult(zlmtaskt *task, const std::string &contenttype,
                         ZLM::IO::AbstractReader &body)
{
  // The type is checked before anything in the task changes, so a reply in a foreign format leaves
  // the existing solutions as they were.
  std::string_view type, subtype, suffix;
  zolmarmt_splitcontenttype(contenttype, &type, &subtype, &suffix);
  if (type != "application" || (subtype != "x-zolma-task" && subtype != "x-zolma-b") ||
      (suffix != "" && suffix != "zstd" && suffix != "gzip"))
    zolmaerror_check(resreport_err_server_protocol(__FILE__, __LINE__, task));
  // All three solutions are removed first. One that the reply does not contain would otherwise
  // remain from an earlier solve and look like part of this result.
  for (const int32_t s : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG})
    if (zolmasol_isdefined(task, s)) zolmasol_delete(task, s);
  // The decoders are declared out here because source points at one of them until the last read.
  // At most one is built; without a suffix the body is read directly.
  std::optional<ZLM::IO::ZSTDReader> zstd;
  std::optional<ZLM::IO::GZipReader> gzip;
  ZLM::IO::AbstractReader *source = &body;
  if (suffix == "zstd") source = &zstd.emplace(body);
  if (suffix == "gzip") source = &gzip.emplace(body);
  ZLM::IO::BufferedReader in(*source, 65536);
  if (subtype == "x-zolma-b")
    btf_read_solution_stream(task, in, 1);
  else
    rtask_read_solutions(task, 0, in);
}

// Reads a whole reply and reports its outcome. A nonnull token must have room for 65 bytes. The
// last four outputs are written at the very end, so they keep their old values when an exception
// leaves this function.
void zolmarmt_readreply(zlmtaskt *task, Connection &conn, char *token, std::string_view access,
                        std::string *message, bool *available, int32_t *response,
                        int32_t *termination)
{
  ReplyState out;
  const int32_t status = conn.read_response();
  // Status 200 carries an outcome. Status 204 passes through with available false and both codes
  // 0, and every other status is raised as an error.
  if (status == 200) {
    bool hasres = false;
    int32_t res = 0, trm = 0;
    std::string contenttype;
    const Header *h = conn.headers();
    for (uint64_t k = 0; k < conn.header_count(); ++k) {
      using ZLM::IO::HTTP::iequals;
      if (iequals(h[k].name, "X-Zolma-Res-Code")) {
        out.available = hasres = true;
        // An unknown response name must not pass for success, so it becomes the unknown error. An
        // unknown termination name is merely dropped to 0.
        if (!codefromname(h[k].value, &res)) res = ZLM_RES_ERR_UNKNOWN;
      } else if (iequals(h[k].name, "X-Zolma-Trm-Code")) {
        out.available = true;
        if (!codefromname(h[k].value, &trm)) trm = 0;
      } else if (iequals(h[k].name, "X-Zolma-Process-Time")) {
        processtime(task, h[k].value);
      } else if (iequals(h[k].name, "Content-Type")) {
        contenttype = std::string(h[k].value);
      } else if (token && (iequals(h[k].name, "X-Zolma-Token") ||
                           iequals(h[k].name, "X-Zolma-Job-Token"))) {
        // The token has to be stored before the body is read, since multiplexed needs it to stop
        // the job while the reply is still coming in.
        copytoken(token, h[k].value);
      }
    }
    if (contenttype == "application/x-zolma-multiplex") {
      // In a multiplexed reply the codes come from the "ok" or "fail" message, and those of the
      // HTTP headers are not used.
      multiplexed(task, conn, token, access, out);
    } else if (ZLM::IO::AbstractReader *body = conn.body_reader()) {
      // With a failed job the body is an explanation and not a solution. It is kept as the message
      // only when it is plain text.
      if (hasres && res != 0) {
        out.message.clear();
        if (contenttype == "text/plain") body->read_to_string(out.message, 2048);
        out.response = res;
      } else {
        zolmarmt_readresult(task, contenttype, *body);
        out.response = 0;
      }
      out.termination = trm;
    }
  } else if (status != 204) {
    zolmarmt_statusfailure(task, conn, status, false);
  }
  zolmainfo_putiinf(task, ZLM_IINF_OPTIMIZE_RESPONSE, out.termination);
  *message = out.message;
  *available = out.available;
  *response = out.response;
  *termination = out.termination;
}

// Call this only from inside a catch block. The bare throw raises the exception being handled once
// more so that the handlers here can sort it; with none being handled the program would terminate.
int32_t zolmarmt_failure(zlmtaskt *task, const std::string &address, bool ioerror_unknown,
                         bool *tlsrow)
{
  *tlsrow = false;
  try {
    throw;
  } catch (const ZLM::ZolmaError &e) {
    // These errors already carry a response code, so the code is returned without a further
    // report.
    return e.code();
  } catch (const ZLM::IO::ConnectionAddressError &) {
    return resreport_err_server_address(__FILE__, __LINE__, task, address.c_str());
  } catch (const ZLM::IO::ConnectionError &) {
    // The address was fine: nothing at it took the connection. Told as
    // such, not as an address that could not be read.
    return resreport_report(task, ZLM_RES_ERR_SERVER_CONNECT,
                            "Could not connect to the solver server at '{0}': the connection was "
                            "refused or timed out.\n",
                            address.c_str());
  } catch (const ZLM::IO::TLSConfigurationError &) {
    *tlsrow = true;
    return resreport_err_tls_configuration(__FILE__, __LINE__, task);
  } catch (const ZLM::IO::TLSHandshakeError &e) {
    *tlsrow = true;
    return resreport_err_server_tls_handshake(__FILE__, __LINE__, task, e.message().c_str());
  } catch (const ZLM::IO::TLSError &e) {
    *tlsrow = true;
    return resreport_err_tls_fail(__FILE__, __LINE__, task, e.message().c_str());
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  } catch (const ZLM::IO::Error &) {
    (void)ioerror_unknown;
    return resreport_err_unknown(__FILE__, __LINE__, task);
  } catch (...) {
    return resreport_err_unknown(__FILE__, __LINE__, task);
  }
}

// Sends the task, waits for the result and stores it in the task. Returning normally means
// success; each failure leaves as an exception, which the public functions turn into a code.
void zolmarmt_submitsolve(zlmtaskt *task, Connection &conn, std::string_view access,
                          int32_t *termination)
{
  const int32_t compress = ipar(task, ZLM_IPAR_REMOTE_USE_COMPRESSION);
  conn.begin_request(ZLM::IO::HTTP::HTTP_POST, "/api/v1/submit+solve");
  zolmarmt_addversionheader(conn);
  if (!access.empty()) conn.add_header("X-Zolma-Access-Token", access);
  bool writers = false;
  // One writer on one of the four streams is enough to ask for the relayed output.
  for (int32_t c = 0; c < 4; ++c) writers = writers || zolmastrm_haswriter(task->streams, c);
  const bool callback = task->progressfunc != nullptr, handler = task->responsefunc != nullptr;
  // The multiplexed form is requested only when something local can receive what it relays.
  // Otherwise a plain result is enough.
  if (callback || writers || handler) {
    conn.add_header("Accept", kAcceptMultiplex);
    if (callback) conn.add_header("X-Zolma-Callback", "VALUES");
    if (writers) {
      conn.add_header("X-Zolma-Stream", "MSG");
      conn.add_header("X-Zolma-Stream", "WRN");
      conn.add_header("X-Zolma-Stream", "ERR");
    }
    if (handler) conn.add_header("X-Zolma-Warning-Callback", "YES");
  } else {
    conn.add_header("Accept", kAcceptPlain);
  }
  // This must name the same format as the writers chosen below. In both places a value that is
  // neither gzip nor zstd means no compression.
  conn.add_header("Content-Type", compress == ZLM_COMPRESS_GZIP   ? "application/x-zolma-task+gzip"
                                  : compress == ZLM_COMPRESS_ZSTD ? "application/x-zolma-task+zstd"
                                                                  : "application/x-zolma-task");
  {
    // The block ends the life of the writers before the reply is read from the same connection.
    ZLM::IO::AbstractWriter *body = conn.body_writer();
    std::optional<ZLM::IO::GZipWriter> gzip;
    std::optional<ZLM::IO::ZSTDWriter> zstd;
    ZLM::IO::AbstractWriter *target = body;
    if (compress == ZLM_COMPRESS_GZIP) target = &gzip.emplace(*body, 3);
    if (compress == ZLM_COMPRESS_ZSTD) target = &zstd.emplace(*body, 3);
    ZLM::IO::BufferedWriter buffered(*target, 32768, false);
    zolmaformats_texts texts;
    wtask_write_task(task, buffered, &texts);
    // The order matters: the buffer is emptied into the compressor, the compressor then writes the
    // end of its data, and only after that is the request ended. Closing them in another order
    // would cut off the task.
    buffered.close();  // hands the buffered bytes on; the target stays open
    if (target != body) target->close();
    conn.end_request();
  }
  // Room for the 64 characters that copytoken keeps at most, and the terminator.
  char token[65] = "";
  std::string message;
  bool available = false;
  int32_t response = 0, trm = 0;
  zolmarmt_readreply(task, conn, token, access, &message, &available, &response, &trm);
  // A reply such as 204 says nothing about the outcome. For a call that waits for its result this
  // is an error.
  if (!available) {
    *termination = 0;
    zolmaerror_check(resreport_err_unknown(__FILE__, __LINE__, task));
  }
  *termination = trm;
  // The message has to be stored before the check, because a nonzero response raises an exception
  // there.
  zolmasys_setlasterror(task, response, message.c_str());
  zolmaerror_check(response);
}

// Solves the task on the server at address and returns when the result has been read. A null
// access token means that no access header is sent.
ZLMrescodee ZLM_optimizermt(ZLMtask_t task, const char *address, const char *accesstoken,
                            ZLMrescodee *trmcode)
{
  // Set before the first return, so the caller finds a defined value on every path.
  if (trmcode) *trmcode = ZLM_RES_OK;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const std::string where = address ? address : "";
  try {
    // The lease lives inside the try block, so it has already been given up when the handler below
    // runs.
    httppool_lease_guard lease = zolmarmt_connect(where, task);
    int32_t trm = 0;
    zolmarmt_submitsolve(task, *lease.connection, accesstoken ? accesstoken : "", &trm);
    // Reached only on success. After a failure *trmcode stays ZLM_RES_OK, and the return value
    // tells what happened.
    if (trmcode) *trmcode = trm;
    return ZLM_RES_OK;
  } catch (...) {
    bool tls = false;
    const int32_t r = zolmarmt_failure(task, where, true, &tls);
    // Every failure after the task check is recorded here, whereas ZLM_optimizecb records the TLS
    // failures only.
    zolmainfo_putiinf(task, ZLM_IINF_OPTIMIZE_RESPONSE, r);
    return r;
  }
}

// The same solve over the caller's own functions. The access token comes before the address here,
// the reverse of ZLM_optimizermt, and as both are strings the compiler does not notice a swap.
ZLMrescodee ZLM_optimizecb(ZLMtask_t task, const char *accesstoken, const char *address,
                           void *handle, ZLMhreadfunc receive, ZLMhwritefunc send,
                           ZLMrescodee *trmcode)
{
  if (trmcode) *trmcode = ZLM_RES_OK;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const std::string where = address ? address : "";
  if (!receive || !send)
    return resreport_err_null_pointer(__FILE__, __LINE__, task, !receive ? "receive" : "send");
  try {
    // The transport and the address are declared before the connection built on them, so they are
    // destroyed after it. This path does not read the certificate parameters, since it does not
    // lease from the pool.
    ZLM::IO::GenericConnection transport(task->sys, handle, receive, send);
    ZLM::IO::URI uri(task->sys, where);
    Connection conn(transport, uri);
    int32_t trm = 0;
    zolmarmt_submitsolve(task, conn, accesstoken ? accesstoken : "", &trm);
    if (trmcode) *trmcode = trm;
    return ZLM_RES_OK;
  } catch (...) {
    bool tls = false;
    const int32_t r = zolmarmt_failure(task, where, false, &tls);
    if (tls) zolmainfo_putiinf(task, ZLM_IINF_OPTIMIZE_RESPONSE, r);
    return r;
  }
}

// ---- Asynchronous jobs ------------------------------------------------------------------

namespace {

const char *const kAcceptResult =
    "application/x-zolma-b+zstd, application/x-zolma-task+zstd;q=0.9, "
    "application/x-zolma-task+gzip;q=0.8, application/x-zolma-task;q=0.7";

// The first reply header of either name, or none.
const Header *findheader(const Connection &conn, std::string_view a, std::string_view b = {})
{
  // The pointer returned refers to the connection's own headers, so use it before the next reply
  // is read. The name b is optional; the test for empty keeps a missing b from being compared at
  // all.
  const Header *h = conn.headers();
  for (uint64_t k = 0; k < conn.header_count(); ++k)
    if (ZLM::IO::HTTP::iequals(h[k].name, a) || (!b.empty() && ZLM::IO::HTTP::iequals(h[k].name, b)))
      return &h[k];
  return nullptr;
}

// Starts a job in two requests on one connection: the first uploads the task and yields the token,
// the second tells the server to begin solving under that token. The token buffer needs 65 bytes.
void submit(zlmtaskt *task, Connection &conn, std::string_view access, char *token)
{
  const int32_t compress = ipar(task, ZLM_IPAR_REMOTE_USE_COMPRESSION);
  conn.begin_request(ZLM::IO::HTTP::HTTP_POST, "/api/v1/submit");
  zolmarmt_addversionheader(conn);
  if (!access.empty()) conn.add_header("X-Zolma-Access-Token", access);
  conn.add_header("Accept", "text/plain");
  // Here a value that is neither none nor gzip means zstd, and the choice of writer below follows
  // the same rule. In zolmarmt_submitsolve such a value means no compression.
  conn.add_header("Content-Type", compress == ZLM_COMPRESS_NONE   ? "application/x-zolma-task"
                                  : compress == ZLM_COMPRESS_GZIP ? "application/x-zolma-task+gzip"
                                                                  : "application/x-zolma-task+zstd");
  {
    ZLM::IO::AbstractWriter *body = conn.body_writer();
    std::optional<ZLM::IO::GZipWriter> gzip;
    std::optional<ZLM::IO::ZSTDWriter> zstd;
    ZLM::IO::AbstractWriter *target = body;
    if (compress == ZLM_COMPRESS_GZIP) target = &gzip.emplace(*body, 3);
    else if (compress != ZLM_COMPRESS_NONE) target = &zstd.emplace(*body, 3);
    zolmaformats_texts texts;
    wtask_write_task(task, *target, &texts);
    if (target != body) target->close();
    conn.end_request();
  }
  const int32_t status = conn.read_response();
  // The token comes in a header with status 204 and as the body with status 200.
  if (status == 204) {
    if (const Header *h = findheader(conn, "X-Zolma-Token", "X-Zolma-Job-Token"))
      copytoken(token, h->value);
  } else if (status == 200) {
    // A reply without a content type is accepted; one that names a type must say plain text.
    if (const Header *h = findheader(conn, "Content-Type")) {
      std::string_view type, subtype, suffix;
      zolmarmt_splitcontenttype(h->value, &type, &subtype, &suffix);
      if (type != "text" || subtype != "plain")
        zolmaerror_check(resreport_err_server_protocol(__FILE__, __LINE__, task));
    }
    ZLM::IO::AbstractReader *body = conn.body_reader();
    if (!body) zolmaerror_check(resreport_err_server_protocol(__FILE__, __LINE__, task));
    // read_full is asked for 64 bytes at most, so n is at most 64 and the terminator fits in the
    // last place.
    char text[65] = "";
    const uint64_t n = body->read_full(text, 64);
    text[n] = '\0';
    copytoken(token, text);
  } else {
    zolmarmt_statusfailure(task, conn, status, false);
  }
  // The rest of the first reply has to be taken off the connection before the second request uses
  // it, or it would be read as the start of the second reply.
  conn.discard_body();
  conn.begin_request(ZLM::IO::HTTP::HTTP_GET, "/api/v1/solve-background");
  conn.add_header("X-Zolma-Job-Token", token);
  zolmarmt_addversionheader(conn);
  conn.add_header("X-Zolma-Access-Token", access);
  conn.end_headers();
  const int32_t started = conn.read_response();
  // The caller's token is already filled at this point, so it stays set even when starting the job
  // fails.
  if (started != 200 && started != 204) zolmarmt_statusfailure(task, conn, started, false);
  conn.discard_body();
}

// Asks whether the job has an outcome without fetching the solution: a HEAD request brings back
// just the headers.
void poll(zlmtaskt *task, Connection &conn, std::string_view access, const char *token,
          ZLMbooleant *available, ZLMrescodee *response, ZLMrescodee *termination)
{
  conn.begin_request(ZLM::IO::HTTP::HTTP_HEAD, "/api/v1/solution");
  conn.add_header("X-Zolma-Job-Token", token ? token : "");
  if (!access.empty()) conn.add_header("X-Zolma-Access-Token", access);
  conn.end_headers();
  const int32_t status = conn.read_response();
  *available = 0;
  *response = *termination = 0;
  // The last argument says that this was a HEAD request, so no body is waited for.
  if (status != 200 && status != 204) zolmarmt_statusfailure(task, conn, status, true);
  const Header *h = conn.headers();
  for (uint64_t k = 0; k < conn.header_count(); ++k) {
    using ZLM::IO::HTTP::iequals;
    // Reset for each header, so a name that fails to translate cannot pick up the code of the
    // header before it.
    int32_t code = 0;
    // Either code header shows that the job is finished. With neither, available stays 0 and both
    // codes stay 0, which means that there is no outcome yet.
    if (iequals(h[k].name, "X-Zolma-Res-Code")) {
      *available = 1;
      *response = codefromname(h[k].value, &code) ? code : ZLM_RES_ERR_UNKNOWN;
    } else if (iequals(h[k].name, "X-Zolma-Trm-Code")) {
      *available = 1;
      *termination = codefromname(h[k].value, &code) ? code : ZLM_RES_ERR_UNKNOWN;
    } else if (iequals(h[k].name, "X-Zolma-Process-Time")) {
      processtime(task, h[k].value);
    }
  }
  // The outputs are already stored when this raises. ZLM_asyncpoll therefore still hands out the
  // available flag and the codes of a job that failed, and returns the same response code.
  if (*response != 0) {
    zolmasys_setlasterror(task, *response, "");
    zolmaerror_check(*response);
  }
}

// Copies the log of the job to the local log stream. A null access leaves the header out, while an
// empty string is sent as it is.
void getlog(zlmtaskt *task, Connection &conn, const char *access, const char *token)
{
  conn.begin_request(ZLM::IO::HTTP::HTTP_GET, "/api/v1/log");
  conn.add_header("X-Zolma-Job-Token", token ? token : "");
  if (access) conn.add_header("X-Zolma-Access-Token", access);
  conn.add_header("Accept", "text/plain");
  conn.end_headers();
  const int32_t status = conn.read_response();
  // Status 204 means there is no log to copy, which is a success.
  if (status == 204) return;
  if (status != 200) zolmarmt_statusfailure(task, conn, status, false);
  ZLM::IO::AbstractReader *body = conn.body_reader();
  const Header *h = findheader(conn, "Content-Type");
  // A reply without a body or without a content type is also taken as having nothing to copy.
  if (!body || !h) return;
  std::string_view type, subtype, suffix;
  zolmarmt_splitcontenttype(h->value, &type, &subtype, &suffix);
  if (type != "text" || subtype != "plain" ||
      (!suffix.empty() && suffix != "zstd" && suffix != "gzip"))
    zolmaerror_check(resreport_err_server_protocol(__FILE__, __LINE__, task));
  // Declared outside the tests below because source may point at one of the decoders while the log
  // is being copied.
  std::optional<ZLM::IO::ZSTDReader> zstd;
  std::optional<ZLM::IO::GZipReader> gzip;
  ZLM::IO::AbstractReader *source = body;
  if (suffix == "zstd") source = &zstd.emplace(*body);
  if (suffix == "gzip") source = &gzip.emplace(*body);
  zolmastrm_copyfrom(task->streams, ZLM_STREAM_LOG, *source);
  zolmastrm_flushset(task->streams, ZLM_STREAM_LOG);
}

// Fetches the solution of a job into the task, through the same reply handling as the direct
// solve. The null token tells zolmarmt_readreply to ignore token headers, as the caller already
// has the token.
void getresult(zlmtaskt *task, Connection &conn, const char *access, const char *token,
               bool *available, ZLMrescodee *response, ZLMrescodee *termination)
{
  *response = *termination = 0;
  conn.begin_request(ZLM::IO::HTTP::HTTP_GET, "/api/v1/solution");
  conn.add_header("X-Zolma-Job-Token", token ? token : "");
  if (access) conn.add_header("X-Zolma-Access-Token", access);
  conn.add_header("Accept", kAcceptResult);
  conn.end_headers();
  std::string message;
  int32_t res = 0, trm = 0;
  zolmarmt_readreply(task, conn, nullptr, access ? access : "", &message, available, &res, &trm);
  *response = res;
  *termination = trm;
  // A failed job has no solution to offer, so available is taken back although the reply did carry
  // a code. The codes are stored before the exception, so the caller still receives them.
  if (res != 0) {
    *available = false;
    zolmasys_setlasterror(task, res, message.c_str());
    zolmaerror_check(res);
  }
}

// Asks the server to stop the job. The status is not examined: the call succeeds once the reply
// has been read, whatever it says.
void stop(Connection &conn, const char *access, const char *token)
{
  conn.begin_request(ZLM::IO::HTTP::HTTP_GET, "/api/v1/break");
  conn.add_header("X-Zolma-Job-Token", token ? token : "");
  if (access) conn.add_header("X-Zolma-Access-Token", access);
  conn.end_headers();
  conn.read_response();
  conn.discard_body();
}

// Runs one remote step on a leased connection (leased) or over the
// caller's transport, turning failures into response codes; the code goes
// to ZLM_IINF_OPTIMIZE_RESPONSE for every failure or, with tlsonly, for the
// TLS failures only.
template <class Step>
int32_t frame(zlmtaskt *task, const char *address, bool leased, void *handle,
              ZLMhreadfunc receive, ZLMhwritefunc send, bool tlsonly, Step &&step)
{
  // The step reports failure by raising an exception and has no return value. What it stored in
  // the caller's variables before that remains, which the poll and result functions rely on.
  const std::string where = address ? address : "";
  try {
    if (leased) {
      httppool_lease_guard lease = zolmarmt_connect(where, task);
      step(*lease.connection);
    } else {
      // This return leaves the try block without an exception, so a null callback is not recorded
      // in the information item.
      if (!receive || !send)
        return resreport_err_null_pointer(__FILE__, __LINE__, task, !receive ? "receive" : "send");
      // The declaration order matters: the connection is built over the transport and is destroyed
      // before it.
      ZLM::IO::GenericConnection transport(task->sys, handle, receive, send);
      ZLM::IO::URI uri(task->sys, where);
      Connection conn(transport, uri);
      step(conn);
    }
    return ZLM_RES_OK;
  } catch (...) {
    bool tls = false;
    const int32_t r = zolmarmt_failure(task, where, false, &tls);
    // Submitting, polling and fetching the result record every failure. Fetching the log and
    // stopping pass tlsonly, so an ordinary failure there leaves the item alone.
    if (!tlsonly || tls) zolmainfo_putiinf(task, ZLM_IINF_OPTIMIZE_RESPONSE, r);
    return r;
  }
}

// The three outputs of poll and result; a null output is skipped.
void putoutputs(ZLMbooleant *respavailable, ZLMrescodee *resp, ZLMrescodee *trm, bool available,
                ZLMrescodee response, ZLMrescodee termination)
{
  if (respavailable) *respavailable = available ? 1 : 0;
  if (resp) *resp = response;
  if (trm) *trm = termination;
}

}  // namespace

// Sends the task and returns once the job has been started. The token written here identifies the
// job in the later poll, log, result and stop calls, and its buffer must hold 65 bytes.
ZLMrescodee ZLM_asyncoptimize(ZLMtask_t task, const char *address, const char *accesstoken,
                              char *token)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (!token) return resreport_err_null_pointer(__FILE__, __LINE__, task, "token");
  // When the call fails before the server has given a token, the caller finds an empty string.
  token[0] = '\0';
  return frame(task, address, true, nullptr, nullptr, nullptr, false, [&](Connection &c) {
    submit(task, c, accesstoken ? accesstoken : "", token);
  });
}

// The job started here is the same as with ZLM_asyncoptimize, but the access token precedes the
// address.
ZLMrescodee ZLM_asyncoptimizecb(ZLMtask_t task, const char *accesstoken, const char *address,
                                void *handle, ZLMhreadfunc receive, ZLMhwritefunc send,
                                char *token)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (!token) return resreport_err_null_pointer(__FILE__, __LINE__, task, "token");
  return frame(task, address, false, handle, receive, send, false, [&](Connection &c) {
    submit(task, c, accesstoken ? accesstoken : "", token);
  });
}

ZLMrescodee ZLM_asyncpoll(ZLMtask_t task, const char *address, const char *accesstoken,
                          const char *token, ZLMbooleant *respavailable, ZLMrescodee *resp,
                          ZLMrescodee *trm)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // Local variables receive the results because the step needs somewhere to write even when the
  // caller passes null outputs. They start at 0, which is what the caller gets when the server
  // cannot be reached.
  ZLMbooleant a = 0;
  ZLMrescodee r0 = 0, t0 = 0;
  const int32_t r = frame(task, address, true, nullptr, nullptr, nullptr, false, [&](Connection &c) {
    poll(task, c, accesstoken ? accesstoken : "", token, &a, &r0, &t0);
  });
  // Done after a failure as well. If the remote job ended in an error, respavailable is 1 and resp
  // equals the return value.
  putoutputs(respavailable, resp, trm, a != 0, r0, t0);
  return r;
}

ZLMrescodee ZLM_asyncpollcb(ZLMtask_t task, const char *accesstoken, const char *address,
                            void *handle, ZLMhreadfunc receive, ZLMhwritefunc send,
                            const char *token, ZLMbooleant *respavailable, ZLMrescodee *resp,
                            ZLMrescodee *trm)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (respavailable) *respavailable = 0;
  ZLMbooleant a = 0;
  ZLMrescodee r0 = 0, t0 = 0;
  const int32_t r = frame(task, address, false, handle, receive, send, false, [&](Connection &c) {
    poll(task, c, accesstoken ? accesstoken : "", token, &a, &r0, &t0);
  });
  putoutputs(respavailable, resp, trm, a != 0, r0, t0);
  return r;
}

ZLMrescodee ZLM_asyncgetlog(ZLMtask_t task, const char *address, const char *accesstoken,
                            const char *token)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // With nobody to receive the log the server is not contacted, and the call succeeds at once.
  if (!zolmastrm_haswriter(task->streams, ZLM_STREAM_LOG)) return ZLM_RES_OK;
  return frame(task, address, true, nullptr, nullptr, nullptr, true, [&](Connection &c) {
    getlog(task, c, accesstoken ? accesstoken : "", token);
  });
}

ZLMrescodee ZLM_asyncgetlogcb(ZLMtask_t task, const char *accesstoken, const char *address,
                              void *handle, ZLMhreadfunc receive, ZLMhwritefunc send,
                              const char *token)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (!zolmastrm_haswriter(task->streams, ZLM_STREAM_LOG)) return ZLM_RES_OK;
  // The access token is passed on as it is, so null reaches getlog and the header is left out.
  return frame(task, address, false, handle, receive, send, true,
               [&](Connection &c) { getlog(task, c, accesstoken, token); });
}

// Fetches the solution of a finished job. While there is none yet, the call returns ZLM_RES_OK
// with respavailable 0, so the flag must be tested as well as the return value.
ZLMrescodee ZLM_asyncgetresult(ZLMtask_t task, const char *address, const char *accesstoken,
                               const char *token, ZLMbooleant *respavailable, ZLMrescodee *resp,
                               ZLMrescodee *trm)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (respavailable) *respavailable = 0;
  bool a = false;
  ZLMrescodee r0 = 0, t0 = 0;
  const int32_t r = frame(task, address, true, nullptr, nullptr, nullptr, false, [&](Connection &c) {
    getresult(task, c, accesstoken ? accesstoken : "", token, &a, &r0, &t0);
  });
  // For a job that failed, respavailable is 0 and resp holds its code, unlike ZLM_asyncpoll, which
  // reports 1 in that case.
  putoutputs(respavailable, resp, trm, a, r0, t0);
  return r;
}

ZLMrescodee ZLM_asyncgetresultcb(ZLMtask_t task, const char *accesstoken, const char *address,
                                 void *handle, ZLMhreadfunc receive, ZLMhwritefunc send,
                                 const char *token, ZLMbooleant *respavailable,
                                 ZLMrescodee *resp, ZLMrescodee *trm)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (respavailable) *respavailable = 0;
  bool a = false;
  ZLMrescodee r0 = 0, t0 = 0;
  // Address and access token change places between this signature and the calls inside, so take
  // care when editing the argument lists.
  const int32_t r = frame(task, address, false, handle, receive, send, false, [&](Connection &c) {
    getresult(task, c, accesstoken, token, &a, &r0, &t0);
  });
  putoutputs(respavailable, resp, trm, a, r0, t0);
  return r;
}

// The request does not change the solutions of the local task. What the stopped job produced has
// to be fetched with ZLM_asyncgetresult.
ZLMrescodee ZLM_asyncstop(ZLMtask_t task, const char *address, const char *accesstoken,
                          const char *token)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return frame(task, address, true, nullptr, nullptr, nullptr, true,
               [&](Connection &c) { stop(c, accesstoken ? accesstoken : "", token); });
}

ZLMrescodee ZLM_asyncstopcb(ZLMtask_t task, const char *accesstoken, const char *address,
                            void *handle, ZLMhreadfunc receive, ZLMhwritefunc send,
                            const char *token)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // The callbacks are checked in frame, so a null one is reported there and no request is sent.
  return frame(task, address, false, handle, receive, send, true,
               [&](Connection &c) { stop(c, accesstoken, token); });
}
