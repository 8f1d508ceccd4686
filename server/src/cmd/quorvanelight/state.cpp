// The configuration record, the extra reply headers, and the texts of
// tokens, times and lists.
#include <cinttypes>
#include <cstdio>

#include "quorvane.h"

namespace quorvane {

// Holds the pointer to the shared configuration and turns option values, job tokens, durations and
// lists into reply headers or text. The pointer starts null, so it must be set before a handler
// reads through it. A non-negative token survives the trip through token_text and parse_token,
// while the text of a negative one is refused on the way back.
const State *global_conf = nullptr;

std::string HTTPHeaders::String() const {
  std::string s;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) s += "; ";
    s += values[i];
  }
  return s;
}

namespace {
std::string trim_space(const std::string &s) {
  const char *ws = " \t\n\r\v\f";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}
}  // namespace

void HTTPHeaders::Apply(httpd::Headers &h) const {
  for (const std::string &v : values) {
    size_t colon = v.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    // Only the first colon splits, so "X-A: b:c" sets X-A to "b:c"; "X-A:" sets an empty value.
    h.Set(v.substr(0, colon), trim_space(v.substr(colon + 1)));
  }
}

std::string token_text(int64_t token) {
  char buf[48];
  if (token >= 0) {
    std::snprintf(buf, sizeof buf, "%032" PRIx64, static_cast<uint64_t>(token));
  } else {
    // The sign counts towards the width.
    std::snprintf(buf, sizeof buf, "-%031" PRIx64, static_cast<uint64_t>(0) - static_cast<uint64_t>(token));
  }
  return buf;
}

int64_t parse_token(const std::string &text) {
  size_t i = 0;
  bool neg = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    neg = text[0] == '-';
    i = 1;
  }
  if (i >= text.size()) return -1;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return -1;
    }
    // Checked before multiplying, so the shift by one digit cannot overflow. Leading zeros leave v
    // at 0, which is why 32 digits can still fit.
    if (v > (static_cast<uint64_t>(INT64_MAX) >> 4)) return -1;
    v = v * 16 + static_cast<uint64_t>(d);
    if (v > static_cast<uint64_t>(INT64_MAX)) return -1;
  }
  // "-0" gives 0, but "-5" gives -1.
  if (neg && v != 0) return -1;
  return static_cast<int64_t>(v);
}

std::string process_time_text(base::Duration d) {
  char buf[64];
  // The count is taken as nanoseconds: 1500000000 becomes "1.500000".
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(d.count()) / 1e9);
  return buf;
}

std::string list_text(const std::vector<std::string> &v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += ' ';
    s += v[i];
  }
  return s + "]";
}

}  // namespace quorvane
