// Resource locators: splits the address of a remote server into scheme,
// host, port and path. The locator keeps its own copy of the text and
// describes each part as a range of positions in it; nothing is decoded or
// validated beyond the split.
#ifndef ZOLMA_CPUB_URI_H
#define ZOLMA_CPUB_URI_H

#include "cpub/sysenv.h"

#include <cstdint>
#include <string_view>

namespace ZLM::IO {

class URI {
public:
  struct Range {
    uint64_t begin = 0;
    uint64_t end = 0;
  };

  // Copies the text through the environment (std::bad_alloc on failure),
  // then parses it.
  URI(sysenvt *env, std::string_view text);
  ~URI();
  URI(const URI &) = delete;
  URI &operator=(const URI &) = delete;

  void parse();

  std::string_view text() const noexcept { return {text_, length_}; }
  std::string_view scheme() const noexcept { return part(scheme_); }
  std::string_view host() const noexcept { return part(host_); }
  std::string_view path() const noexcept { return part(path_); }
  std::string_view port() const noexcept { return part(port_); }
  Range scheme_range() const noexcept { return scheme_; }
  Range host_range() const noexcept { return host_; }
  Range path_range() const noexcept { return path_; }
  Range port_range() const noexcept { return port_; }

private:
  std::string_view part(Range r) const noexcept { return {text_ + r.begin, r.end - r.begin}; }

  sysenvt *env_;
  char *text_;
  uint64_t length_;
  Range scheme_, host_, path_, port_;
};

}  // namespace ZLM::IO

#endif
