// The parts of the `quorvanelight` program shared between its files: the
// configuration record, the extra reply headers, the request handler and the
// solution delivery.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/io.h"
#include "httpd/server.h"
#include "tasks/taskmap.h"

namespace quorvane {

// The values of the repeatable -http-header option ("Name: value").
struct HTTPHeaders {
  std::vector<std::string> values;

  void Set(const std::string &v) { values.push_back(v); }
  // The values joined with "; ".
  std::string String() const;
  // Sets each value on the reply, replacing earlier values of that name; a
  // value without a colon, or starting with one, is skipped.
  void Apply(httpd::Headers &h) const;
};

// The configuration that the handlers read; written once before serving.
struct State {
  std::shared_ptr<tasks::TaskMap> tasks;
  std::string zolmaver;
  std::string resmorphbin;
  HTTPHeaders headers;
  int64_t filesize_limit = 0;
  // The access token that every routed request must carry in the header
  // X-Zolma-Access-Token; empty: no check. Never logged or echoed.
  std::string access_token;
};

extern const State *global_conf;

// Every request of the server.
void req_handler(httpd::ResponseWriter &w, httpd::Request &r);

// The media types of all Accept lines, highest "q" weight first (stable).
std::vector<std::string> accepts_list(const std::vector<std::string> &accept_values);
// The first entry that is a reply format, else `dflt`.
std::string select_format(const std::vector<std::string> &accepts, const std::string &dflt);
// The converter's output argument for a reply format; "" for none.
std::string converter_output_arg(const std::string &format);
// Writes the whole solution reply for the task with the job token `token`.
void solution_from_task(int64_t token, const std::string &format, httpd::ResponseWriter &w);
// Copies the task's solution to the reply or converts it on the way.
void copy_or_convert_solution(const tasks::TaskPtr &t, const std::string &solution_type,
                              const std::string &format, httpd::ResponseWriter &w);

// A job token as text: 32 lower-case hexadecimal digits.
std::string token_text(int64_t token);
// A token read back: hexadecimal signed 64-bit of any length; -1 when it
// does not parse or is negative.
int64_t parse_token(const std::string &text);
// Seconds with six decimals.
std::string process_time_text(base::Duration d);
// An Accept list as log lines show it: "[a b c]".
std::string list_text(const std::vector<std::string> &v);

}  // namespace quorvane
