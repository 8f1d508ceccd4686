// Splitting of resource locators "scheme://host:port/path" where every part
// may be missing. A text without "://" after its first '.', '/' or ':' has no
// scheme and starts with the host.
#include "cpub/uri.h"

#include <cstring>
#include <new>

namespace ZLM::IO {

URI::URI(sysenvt *env, std::string_view text) : env_(env), length_(text.size())
{
  text_ = static_cast<char *>(sysenv_alloc(env, "src/cpub/uri", 40, text.size() + 1, 1));
  if (!text_) throw std::bad_alloc();
  std::memcpy(text_, text.data(), text.size());
  text_[text.size()] = 0;
  parse();
}

URI::~URI() { sysenv_free(env_, "src/cpub/uri", 48, text_); }

void URI::parse()
{
  const char *s = text_;
  const uint64_t n = length_;
  scheme_ = host_ = path_ = port_ = Range{};

  uint64_t i = 0;
  while (i < n && s[i] != '.' && s[i] != '/' && s[i] != ':') ++i;

  uint64_t host_begin = 0;
  if (i + 2 < n && s[i] == ':' && s[i + 1] == '/' && s[i + 2] == '/') {
    scheme_ = {0, i};
    host_begin = i + 3;
    if (host_begin >= n) {
      host_ = {n, n};
      return;
    }
    i = host_begin;
  } else if (i == n) {
    host_ = {0, n};
    return;
  }

  uint64_t p = i;
  while (p < n && s[p] != '/' && s[p] != ':') ++p;
  host_ = {host_begin, p};
  if (p == n) return;

  if (s[p] == ':') {
    uint64_t digits = ++p;
    while (p < n && s[p] >= '0' && s[p] <= '9') ++p;
    port_ = {digits, p};
  }
  if (p < n && s[p] == '/') path_ = {p, n};
}

}  // namespace ZLM::IO
