// Growable text whose storage comes from a system environment, for messages
// formatted with fmt. sysenv_allocator allocates through sysenv_alloc and
// frees through sysenv_free; a failed allocation raises std::bad_alloc
// ("bad allocation"), which reaches the caller out of the formatting call.
// sysenv_string keeps up to 15 characters in place and is always
// zero-terminated.
#ifndef ZOLMA_CPUB_SYSENVSTR_H
#define ZOLMA_CPUB_SYSENVSTR_H

#include <cstddef>
#include <new>
#include <string>

#include <fmt/format.h>

#include "cpub/sysenv.h"

template <class T>
struct sysenv_allocator {
  using value_type = T;

  sysenvt *env;

  explicit sysenv_allocator(sysenvt *e) noexcept : env(e) {}
  template <class U>
  sysenv_allocator(const sysenv_allocator<U> &other) noexcept : env(other.env)
  {
  }

  T *allocate(std::size_t n)
  {
    void *block = sysenv_alloc(env, "src/cpub/sysenv", 54, n, sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T *>(block);
  }
  void deallocate(T *block, std::size_t) noexcept { sysenv_free(env, "src/cpub/sysenv", 67, block); }

  template <class U>
  bool operator==(const sysenv_allocator<U> &other) const noexcept
  {
    return env == other.env;
  }
};

using sysenv_string = std::basic_string<char, std::char_traits<char>, sysenv_allocator<char>>;

inline sysenv_string sysenv_makestring(sysenvt *env)
{
  return sysenv_string(sysenv_allocator<char>(env));
}

// Appends the formatted text to out; std::bad_alloc when memory runs out.
inline void sysenv_vformat(sysenv_string &out, fmt::string_view format, fmt::format_args args)
{
  fmt::vformat_to(std::back_inserter(out), format, args);
}

template <class... Args>
void sysenv_format(sysenv_string &out, fmt::format_string<Args...> format, Args &&...args)
{
  fmt::format_to(std::back_inserter(out), format, std::forward<Args>(args)...);
}

#endif
