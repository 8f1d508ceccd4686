// The remote optimization client over a transport of the test: the request
// is collected, the reply is served from a prepared text.
#include "solution_fixture.h"

#include "http/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Plays the network for the client: a pointer to the object goes in as the handle, so the two
// functions can be static and still reach its data. Requests pile up in request without a
// separator, and a test that causes two of them has to split the text itself.
struct Transport {
  std::string request;
  std::string reply;
  // Read position in reply, never past its end, so the subtraction in receive cannot wrap around.
  // It is not set back when reply is assigned anew.
  size_t at = 0;

  // Hands out at most n bytes and moves on. Once the reply is used up it returns 0, which is how
  // the client meets the end of the data.
  static size_t receive(void *handle, void *buffer, size_t n)
  {
    auto *t = static_cast<Transport *>(handle);
    const size_t k = std::min(n, t->reply.size() - t->at);
    std::memcpy(buffer, t->reply.data() + t->at, k);
    t->at += k;
    return k;
  }
  // Takes all bytes offered, so no test here sees a failure while sending.
  static size_t send(void *handle, const void *data, size_t n)
  {
    static_cast<Transport *>(handle)->request.append(static_cast<const char *>(data), n);
    return n;
  }
};

// One framed message: the title, header lines, an empty line, the body.
std::string message(const std::string &title, const std::vector<std::string> &headers,
                    const std::string &body)
{
  std::string m = title + "\n";
  for (const std::string &h : headers) m += h + "\n";
  m += "\n" + body;
  std::string framed;
  size_t at = 0;
  // Cuts the text into frames of at most 32767 bytes, the most that 15 bits can count. Each frame
  // starts with two bytes, high byte first: the top bit marks the last frame, the rest is the
  // length. The "log" message with body "remote line\n" has 4 + 1 + 12 = 17 bytes, so its header
  // is 0x8011. The text holds at least the title's line feed, so a frame is always made.
  do {
    const size_t n = std::min<size_t>(32767, m.size() - at);
    const bool last = at + n == m.size();
    const unsigned header = static_cast<unsigned>(n) | (last ? 0x8000u : 0u);
    framed += static_cast<char>(header >> 8);
    framed += static_cast<char>(header & 0xff);
    framed += m.substr(at, n);
    at += n;
  } while (at < m.size());
  return framed;
}

// The eight bytes of a double, most significant first, taken by shifts so that the byte order of
// the host does not matter. 4.25 has the bits 0x4011000000000000 and gives 40 11 followed by six
// zero bytes.
std::string bigendian(double v)
{
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof v);
  std::string s;
  for (int b = 7; b >= 0; --b) s += static_cast<char>((bits >> (8 * b)) & 0xff);
  return s;
}

// An HTTP reply whose Content-Length is taken from the body, so that replies can be placed one
// after another in a Transport. The reason phrase is a bare "X"; the tests of status failures
// thereby show that the text in the message comes from the body and not from the status line.
std::string reply(int status, const std::vector<std::string> &headers, const std::string &body)
{
  std::string r = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
  for (const std::string &h : headers) r += h + "\r\n";
  r += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return r;
}

class Remote : public SolTest {
protected:
  // A binary solution body: the basic solution of the task, optimal.
  std::string solutionbody()
  {
    // The problem stays in the task after the call, so a test that uses this body also has the
    // model that the solution belongs to.
    makelp();
    define(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, ZLM_SOL_STA_OPTIMAL);
    // One file per process: CTest runs the tests of this file side by side.
    const char *t = std::getenv("ZOLMA_TEST_TMP");
    const std::string name =
        (t ? std::string(t) : std::filesystem::temp_directory_path().string()) + "/remote_sol_" +
        std::to_string(getpid()) + ".b";
    EXPECT_EQ(ZLM_writesolutionfile(task, name.c_str()), 0);
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::filesystem::remove(name);
    // The solution is taken out again and the reports are dropped: a basic solution that a test
    // finds later must have come from the server's reply.
    EXPECT_EQ(ZLM_deletesolution(task, ZLM_SOL_BAS), 0);
    reports.clear();
    return s.str();
  }
  // One synchronous solve with t as the handle of both directions. Without an access argument a
  // null token is passed.
  ZLMrescodee run(Transport &t, ZLMrescodee *trm, const char *access = nullptr)
  {
    return ZLM_optimizecb(task, access, "http://solver.example:30080", &t, Transport::receive,
                          Transport::send, trm);
  }
  double dinf(ZLMdinfitem_enum k)
  {
    double v = 0;
    EXPECT_EQ(ZLM_getdouinf(task, k, &v), 0);
    return v;
  }
  int iinf(ZLMiinfitem_enum k)
  {
    ZLMint32t v = 0;
    EXPECT_EQ(ZLM_getintinf(task, k, &v), 0);
    return v;
  }
};

// A reply that is the result itself, not a multiplexed stream. The job's response code becomes the
// return value and the termination code goes to trm, so a time limit still counts as a successful
// call.
TEST_F(Remote, PlainResultReply)
{
  Transport t;
  t.reply = reply(200,
                  {"X-Zolma-Res-Code: ZLM_RES_OK", "X-Zolma-Trm-Code: ZLM_RES_TRM_MAX_TIME",
                   "X-Zolma-Process-Time: 1.5", "Content-Type: application/x-zolma-b"},
                  solutionbody());
  // With this setting the task travels uncompressed, which the content type without "+zstd" and
  // the readable "Task/data/" below depend on.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_REMOTE_USE_COMPRESSION, ZLM_COMPRESS_FREE), 0);
  ZLMrescodee trm = -1;
  ASSERT_EQ(run(t, &trm, "secret"), 0);
  EXPECT_EQ(trm, ZLM_RES_TRM_MAX_TIME);
  EXPECT_TRUE(defined(ZLM_SOL_BAS));
  EXPECT_EQ(solsta(ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
  // The item holds the termination code, although the call itself returned 0.
  EXPECT_EQ(iinf(ZLM_IINF_OPTIMIZE_RESPONSE), ZLM_RES_TRM_MAX_TIME);
  // The request: the task in the task format, the multiplexed Accept list
  // (the task has a response handler) and the warning-callback header.
  const std::string &q = t.request;
  EXPECT_TRUE(q.starts_with("POST /api/v1/submit+solve HTTP/1.1\r\n")) << q.substr(0, 200);
  EXPECT_NE(q.find("X-Zolma-Request-Ver: 12.0\r\n"), std::string::npos);
  EXPECT_NE(q.find("X-Zolma-Access-Token: secret\r\n"), std::string::npos);
  EXPECT_NE(q.find("Accept: application/x-zolma-multiplex, application/x-zolma-b+zstd;q=0.9"),
            std::string::npos);
  EXPECT_NE(q.find("X-Zolma-Warning-Callback: YES\r\n"), std::string::npos);
  // No log writer is linked in this test. MultiplexedReplayAndResult links one and expects these
  // header lines.
  EXPECT_EQ(q.find("X-Zolma-Stream"), std::string::npos);
  EXPECT_NE(q.find("Content-Type: application/x-zolma-task\r\n"), std::string::npos);
  EXPECT_NE(q.find("Transfer-Encoding: chunked"), std::string::npos);
  EXPECT_NE(q.find("Task/data/"), std::string::npos);
  // Compressed with zstd when asked for.
  Transport z;
  // An empty 204 is enough here: the outcome of the run is ignored and the request alone is looked
  // at.
  z.reply = reply(204, {}, "");
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_REMOTE_USE_COMPRESSION, ZLM_COMPRESS_ZSTD), 0);
  run(z, &trm);
  EXPECT_NE(z.request.find("Content-Type: application/x-zolma-task+zstd\r\n"), std::string::npos);
  EXPECT_EQ(z.request.find("Task/data/"), std::string::npos);
  // The blank line takes 4 bytes from the position found, so more than 16 bytes must come after
  // it: the compressed task was really sent.
  EXPECT_GT(z.request.size(), z.request.find("\r\n\r\n") + 20);
  reports.clear();
}

TEST_F(Remote, FailedJobAndStatusFailures)
{
  Transport t;
  // Status 200 says that the exchange worked; the job failed, as the response code header tells.
  // The code is returned, the plain text body becomes the error message, and the process time is
  // stored even so.
  t.reply = reply(200,
                  {"X-Zolma-Res-Code: ZLM_RES_ERR_SERVER_PROBLEM_SIZE", "Content-Type: text/plain",
                   "X-Zolma-Process-Time: 1.5"},
                  "too many items");
  ZLMrescodee trm = -1;
  EXPECT_EQ(run(t, &trm), ZLM_RES_ERR_SERVER_PROBLEM_SIZE);
  EXPECT_EQ(dinf(ZLM_DINF_REMOTE_TIME), 1.5);
  const LastResponse last = lastresponse(task);
  EXPECT_EQ(last.code, ZLM_RES_ERR_SERVER_PROBLEM_SIZE);
  EXPECT_EQ(last.message, "too many items");
  EXPECT_TRUE(reports.empty());  // stored as the last error, not reported
  Transport big;
  big.reply = reply(413, {}, "large");
  EXPECT_EQ(run(big, &trm), ZLM_RES_ERR_SERVER_STATUS);
  EXPECT_EQ(only(), "Server returned status: 413 large for 'http://solver.example:30080'.");
  Transport empty;
  // A success status without any result is an error for a solve, while trm is set to 0. The poll
  // and result calls of asynchronous jobs read a bare 204 as "not finished".
  empty.reply = reply(204, {}, "");
  EXPECT_EQ(run(empty, &trm), ZLM_RES_ERR_UNKNOWN);
  EXPECT_EQ(trm, 0);
  reports.clear();
  Transport garbage;
  garbage.reply = "not http at all";
  EXPECT_EQ(run(garbage, &trm), ZLM_RES_ERR_UNKNOWN);
  reports.clear();
  // A refusal's text ends in a line feed; the message stays one line.
  Transport denied;
  denied.reply = reply(401, {"Content-Type: text/plain; charset=utf-8"}, "Unauthorized\n");
  EXPECT_EQ(run(denied, &trm), ZLM_RES_ERR_SERVER_STATUS);
  EXPECT_EQ(only(), "Server returned status: 401 Unauthorized for 'http://solver.example:30080'.");
  reports.clear();
  // Addresses of the leased path: scheme checks come before any connection.
  EXPECT_EQ(ZLM_optimizermt(task, "HTTP://localhost:1", nullptr, &trm), ZLM_RES_ERR_SERVER_ADDRESS);
  // The scheme in capitals above is refused as an address, whereas https is told apart by a code
  // of its own.
  EXPECT_EQ(ZLM_optimizermt(task, "https://localhost:1", nullptr, &trm),
            ZLM_RES_ERR_SERVER_CERTIFICATE);
  reports.clear();
}

// Records each progress call. The one value of interest is copied out of the array during the
// call, and returning 0 lets the solve go on, unlike Stopper below.
struct Progress {
  std::vector<ZLMint32t> codes;
  std::vector<double> values;
  static ZLMint32t callback(ZLMtask_t, void *handle, ZLMint32t code, const double *dinf,
                            const ZLMint32t *, const ZLMint64t *)
  {
    auto *p = static_cast<Progress *>(handle);
    p->codes.push_back(code);
    p->values.push_back(dinf[ZLM_DINF_INTPNT_PRIMAL_OBJ]);
    return 0;
  }
};

// Replays one stream with a message of several kinds and checks where each ends up: log text at
// the log writer, values at the progress callback, the warning at the response handler, and the
// solution in the task.
TEST_F(Remote, MultiplexedReplayAndResult)
{
  const std::string body = solutionbody();
  Progress progress;
  ASSERT_EQ(ZLM_putcallbackfunc(task, Progress::callback, &progress), 0);
  Sink log;
  link(ZLM_STREAM_LOG, log);
  std::string stream;
  stream += message("log", {}, "remote line\n");
  // Names the values of later "cb-info" messages by position, so it has to come before them. The
  // second name is unknown to the client on purpose.
  stream += message("cbmap", {"which:FLOAT"}, "INTPNT_PRIMAL_OBJ\nNO_SUCH_ITEM\n\n");
  // Two values for the two names: 4.25 belongs to INTPNT_PRIMAL_OBJ and 9.0 to the unknown name.
  // The unknown one must be passed over without disturbing the first, hence the check for 4.25
  // below.
  stream += message("cb-info", {"code:ZLM_CALLBACK_INTPNT"}, bigendian(4.25) + bigendian(9.0));
  // Nothing is checked for this message itself; the warning and the result behind it must still
  // arrive.
  stream += message("stats", {"a:1", "b:2"}, "");
  stream += message("cb-warn", {"res:ZLM_RES_WRN_LARGE_BOUND"}, "a warning");
  // Ends the stream with the result. Its own header lines carry the termination code and the type
  // of the body, in place of the HTTP headers used by a plain reply.
  stream += message("ok", {"trm:ZLM_RES_OK", "content-type:application/x-zolma-b"}, body);
  Transport t;
  t.reply = reply(200, {"Content-Type: application/x-zolma-multiplex", "X-Zolma-Job-Token: abc"},
                  stream);
  ZLMrescodee trm = -1;
  ASSERT_EQ(run(t, &trm), 0);
  EXPECT_EQ(trm, 0);
  EXPECT_NE(log.all().find("remote line\n"), std::string::npos) << log.all();
  // One call for the one "cb-info"; the log, map, statistics and warning messages do not reach the
  // progress callback.
  ASSERT_EQ(progress.codes.size(), 1u);
  EXPECT_EQ(progress.codes[0], ZLM_CALLBACK_INTPNT);
  EXPECT_EQ(progress.values[0], 4.25);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, ZLM_RES_WRN_LARGE_BOUND);
  EXPECT_EQ(reports[0].message, "a warning");
  EXPECT_EQ(solsta(ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
  EXPECT_NE(t.request.find("X-Zolma-Callback: VALUES\r\n"), std::string::npos);
  // One header line for each stream, looked for as a single text, so their order and adjacency are
  // checked too.
  EXPECT_NE(t.request.find("X-Zolma-Stream: MSG\r\nX-Zolma-Stream: WRN\r\nX-Zolma-Stream: ERR\r\n"),
            std::string::npos);
  // A stream that ends without "ok" or "fail".
  Transport cut;
  cut.reply = reply(200, {"Content-Type: application/x-zolma-multiplex"}, message("log", {}, "x\n"));
  EXPECT_EQ(run(cut, &trm), ZLM_RES_ERR_UNKNOWN);
  reports.clear();
}

// ---- Asynchronous jobs --------------------------------------------------------------------

class AsyncRemote : public Remote {
protected:
  // Each test gets a new fixture object and so starts with an empty transport. Tests that need
  // more than one independent exchange make further local ones.
  Transport t;
  static constexpr const char *kAddress = "http://solver.example:30080";
};

TEST_F(AsyncRemote, SubmitThenStartTheJob)
{
  // Submitting takes two requests over the same transport, answered by two replies in a row. The
  // client has to stop after the 32 bytes of the first body, or it would swallow the start of the
  // second reply. The header token differs from the body on purpose: the body is the one that
  // counts.
  t.reply = reply(200, {"Content-Type: text/plain", "X-Zolma-Job-Token: 0123"},
                  "0123456789abcdef0123456789abcdef") +
            reply(204, {}, "");
  // Filled beforehand so that a call that leaves the buffer alone is noticed. The token's 32
  // characters and the terminating zero fit.
  char token[65] = "stale";
  ASSERT_EQ(ZLM_asyncoptimizecb(task, nullptr, kAddress, &t, Transport::receive, Transport::send,
                                token),
            0);
  EXPECT_STREQ(token, "0123456789abcdef0123456789abcdef");
  EXPECT_TRUE(t.request.starts_with("POST /api/v1/submit HTTP/1.1\r\n"));
  // The default compression is zstd; FREE is zstd too.
  EXPECT_NE(t.request.find("Content-Type: application/x-zolma-task+zstd\r\n"), std::string::npos);
  // Both requests lie in one text. It is split here so that each header is looked for in the right
  // request; the position must be asserted first, since substr throws on npos.
  const size_t start = t.request.find("GET /api/v1/solve-background HTTP/1.1\r\n");
  ASSERT_NE(start, std::string::npos);
  const std::string second = t.request.substr(start);
  EXPECT_NE(second.find("X-Zolma-Job-Token: 0123456789abcdef0123456789abcdef\r\n"), std::string::npos);
  EXPECT_NE(second.find("X-Zolma-Access-Token: \r\n"), std::string::npos);  // always sent
  // With a null token the submission leaves the header out, while the start request sends it
  // empty.
  EXPECT_EQ(t.request.substr(0, start).find("X-Zolma-Access-Token"), std::string::npos);
  // A refused submission: 429 with its text.
  Transport busy;
  busy.reply = reply(429, {}, "too many tasks");
  EXPECT_EQ(ZLM_asyncoptimizecb(task, nullptr, kAddress, &busy, Transport::receive,
                                Transport::send, token),
            ZLM_RES_ERR_SERVER_STATUS);
  EXPECT_EQ(only(), "Server returned status: 429 too many tasks for 'http://solver.example:30080'.");
}

TEST_F(AsyncRemote, PollStatesAndFailedJobs)
{
  // Values that no successful poll stores, so that an output left unset shows up.
  ZLMbooleant avail = -1;
  ZLMrescodee res = -1, trm = -1;
  // Written by hand because reply() always adds a Content-Length. Without a response code header
  // the job is still running: the poll succeeds, avail is 0 and both codes are 0.
  t.reply = "HTTP/1.1 204 No Content\r\n\r\n";
  ASSERT_EQ(ZLM_asyncpollcb(task, "tok", kAddress, &t, Transport::receive, Transport::send, "job",
                            &avail, &res, &trm),
            0);
  EXPECT_EQ(avail, 0);
  EXPECT_EQ(res, 0);
  EXPECT_EQ(trm, 0);
  EXPECT_TRUE(t.request.starts_with("HEAD /api/v1/solution HTTP/1.1\r\n"));
  EXPECT_NE(t.request.find("X-Zolma-Access-Token: tok\r\n"), std::string::npos);
  Transport done;
  // The same status as before; it is the response code header that marks the job as finished and
  // makes avail 1.
  done.reply = "HTTP/1.1 204 No Content\r\nX-Zolma-Res-Code: ZLM_RES_OK\r\n"
               "X-Zolma-Trm-Code: ZLM_RES_TRM_MAX_TIME\r\nX-Zolma-Process-Time: 2.250000\r\n\r\n";
  ASSERT_EQ(ZLM_asyncpollcb(task, nullptr, kAddress, &done, Transport::receive, Transport::send,
                            "job", &avail, &res, &trm),
            0);
  EXPECT_EQ(avail, 1);
  EXPECT_EQ(res, ZLM_RES_OK);
  EXPECT_EQ(trm, ZLM_RES_TRM_MAX_TIME);
  EXPECT_EQ(dinf(ZLM_DINF_REMOTE_TIME), 2.25);
  Transport failed;
  // The poll went through, but the job's own error becomes the return value and the task's last
  // error.
  failed.reply = "HTTP/1.1 204 No Content\r\nX-Zolma-Res-Code: ZLM_RES_ERR_INTERNAL\r\n\r\n";
  EXPECT_EQ(ZLM_asyncpollcb(task, nullptr, kAddress, &failed, Transport::receive, Transport::send,
                            "job", &avail, &res, &trm),
            ZLM_RES_ERR_INTERNAL);
  EXPECT_EQ(lastresponse(task).code, ZLM_RES_ERR_INTERNAL);
  Transport unknown;
  // The poll is a HEAD request, whose reply has no body in HTTP. The text after the headers is
  // therefore not used, and the message expected below has nothing between its two spaces after
  // 404.
  unknown.reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nNot found";
  EXPECT_EQ(ZLM_asyncpollcb(task, nullptr, kAddress, &unknown, Transport::receive,
                            Transport::send, "job", &avail, &res, &trm),
            ZLM_RES_ERR_SERVER_STATUS);
  EXPECT_EQ(only(), "Server returned status: 404  for 'http://solver.example:30080'.");
}

TEST_F(AsyncRemote, LogResultAndStop)
{
  // No log writer: nothing is sent.
  EXPECT_EQ(ZLM_asyncgetlogcb(task, nullptr, kAddress, &t, Transport::receive, Transport::send,
                              "job"),
            0);
  EXPECT_EQ(t.request, "");
  Sink log;
  link(ZLM_STREAM_LOG, log);
  // Assigning a new reply to the same transport works because the call above read nothing, so the
  // read position is still 0.
  t.reply = reply(200, {"Content-Type: text/plain", "X-Zolma-Job-State: done"}, "remote log\n");
  ASSERT_EQ(ZLM_asyncgetlogcb(task, nullptr, kAddress, &t, Transport::receive, Transport::send,
                              "job"),
            0);
  EXPECT_EQ(log.all(), "remote log\n");
  EXPECT_EQ(t.request.find("X-Zolma-Access-Token"), std::string::npos);  // twin, null token
  Transport html;
  // A log must be plain text; another content type is a protocol error even with status 200.
  html.reply = reply(200, {"Content-Type: text/html"}, "<p>");
  EXPECT_EQ(ZLM_asyncgetlogcb(task, nullptr, kAddress, &html, Transport::receive, Transport::send,
                              "job"),
            ZLM_RES_ERR_SERVER_PROTOCOL);
  reports.clear();
  // A result before the job ends: nothing changes.
  const std::string body = solutionbody();
  Transport early;
  early.reply = "HTTP/1.1 204 No Content\r\n\r\n";
  ZLMbooleant avail = -1;
  ZLMrescodee res = -1, trm = -1;
  // An empty access token is not the same as a null one: here the header is sent with an empty
  // value, while the log request above, with null, had no such line.
  ASSERT_EQ(ZLM_asyncgetresultcb(task, "", kAddress, &early, Transport::receive, Transport::send,
                                 "job", &avail, &res, &trm),
            0);
  EXPECT_EQ(avail, 0);
  EXPECT_FALSE(defined(ZLM_SOL_BAS));
  EXPECT_NE(early.request.find("X-Zolma-Access-Token: \r\n"), std::string::npos);
  Transport ready;
  ready.reply = reply(200,
                      {"X-Zolma-Res-Code: ZLM_RES_OK", "X-Zolma-Trm-Code: ZLM_RES_OK",
                       "Content-Type: application/x-zolma-b"},
                      body);
  ASSERT_EQ(ZLM_asyncgetresultcb(task, nullptr, kAddress, &ready, Transport::receive,
                                 Transport::send, "job", &avail, &res, &trm),
            0);
  EXPECT_EQ(avail, 1);
  EXPECT_EQ(solsta(ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
  // Stop ignores the status of its reply.
  Transport gone;
  // The same status makes a poll fail. For a stop it is no error, so the call returns 0.
  gone.reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
  EXPECT_EQ(ZLM_asyncstopcb(task, nullptr, kAddress, &gone, Transport::receive, Transport::send,
                            "job"),
            0);
  EXPECT_TRUE(gone.request.starts_with("GET /api/v1/break HTTP/1.1\r\n"));
  // The leased path checks the address first.
  EXPECT_EQ(ZLM_asyncstop(task, "ftp://x", nullptr, "job"), ZLM_RES_ERR_SERVER_ADDRESS);
  reports.clear();
}

// ---- Over a socket, with the leased connections of the environment ------------------------

struct Stopper {
  // Counts the progress calls. Since each call asks to stop, the count is also the number of stop
  // requests a test can expect.
  int calls = 0;
  static ZLMint32t callback(ZLMtask_t, void *handle, ZLMint32t, const double *, const ZLMint32t *,
                            const ZLMint64t *)
  {
    ++static_cast<Stopper *>(handle)->calls;
    return 1;  // asks to stop every time
  }
};

// A well-formed address where nothing listens (a port bound but not
// listening refuses at once): told as a failed connection, with the address.
TEST_F(Remote, NothingListening)
{
  // The socket stays open to the end of the test, which keeps the port from being given to a
  // server that would answer.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The address was zeroed, so port 0 is asked for and the system picks a free one. getsockname
  // then tells which, in network byte order.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len), 0);
  const std::string address = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  ZLMrescodee trm = -1;
  EXPECT_EQ(ZLM_optimizermt(task, address.c_str(), nullptr, &trm), ZLM_RES_ERR_SERVER_CONNECT);
  EXPECT_EQ(only(), "Could not connect to the solver server at '" + address +
                        "': the connection was refused or timed out.");
  // A solve that never reached the server still leaves its error code in the item.
  EXPECT_EQ(iinf(ZLM_IINF_OPTIMIZE_RESPONSE), ZLM_RES_ERR_SERVER_CONNECT);
  reports.clear();
  char token[65] = "";
  EXPECT_EQ(ZLM_asyncoptimize(task, address.c_str(), nullptr, token), ZLM_RES_ERR_SERVER_CONNECT);
  reports.clear();
  ::close(fd);
}

TEST_F(Remote, StopRequestsGoOutOnASecondConnection)
{
  const std::string body = solutionbody();
  // The server's handler adds to breaks and the test reads it, so both hold this lock.
  std::mutex lock;
  std::vector<std::string> breaks;
  // Two progress messages, hence two callback calls and two stop requests. The whole stream is
  // sent in one go: the client must go on reading after the first stop request, up to the "ok"
  // that carries the solution and the termination code.
  std::string stream = message("cb-code", {"code:ZLM_CALLBACK_INTPNT"}, "") +
                       message("cb-code", {"code:ZLM_CALLBACK_INTPNT"}, "") +
                       message("ok", {"trm:ZLM_RES_TRM_USER_CALLBACK",
                                      "content-type:application/x-zolma-b"},
                               body);
  // Serves requests on a connection until one comes in incomplete. Stop requests are told from the
  // solve by their request line, recorded and answered with 204; anything else gets the prepared
  // stream, with the job token that the stop requests must repeat.
  httptest::Loopback server([&](httptest::Peer &peer) {
    for (;;) {
      const httptest::Request q = peer.read_request();
      if (!q.complete) return;
      if (q.head.starts_with("GET /api/v1/break ")) {
        std::lock_guard<std::mutex> hold(lock);
        breaks.push_back(q.head);
        peer.write("HTTP/1.1 204 No Content\r\n\r\n");
      } else {
        peer.write(reply(200,
                         {"Content-Type: application/x-zolma-multiplex", "X-Zolma-Job-Token: feed"},
                         stream));
      }
    }
  });
  Stopper stopper;
  ASSERT_EQ(ZLM_putcallbackfunc(task, Stopper::callback, &stopper), 0);
  // Setting the host is all it takes to send the plain optimize call below to the server.
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_REMOTE_QUORVANE_HOST, server.address().c_str()), 0);
  // ZLM_optimize takes the remote path and returns the remote termination code.
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_TRM_USER_CALLBACK);
  EXPECT_EQ(stopper.calls, 2);
  EXPECT_TRUE(defined(ZLM_SOL_BAS));
  // Waited for before the list is read, so that requests still being served are not missed.
  server.wait_finished(2);
  std::lock_guard<std::mutex> hold(lock);
  ASSERT_EQ(breaks.size(), 2u);
  for (const std::string &b : breaks) EXPECT_NE(b.find("X-Zolma-Job-Token: feed\r\n"), std::string::npos);
}

}  // namespace
