// The heap of the MEX test program refuses any single request above 1 GiB,
// as a machine without that much memory would: a vector that a module
// sizes by a huge dimension fails at once with std::bad_alloc instead of
// being zero-filled page by page on a machine that overcommits. Under
// AddressSanitizer the sanitizer's own operators stay: blocks the library
// takes through them would otherwise be freed past them.
#include <cstdlib>
#include <new>

#include "common/sanitized.h"

#ifndef ZOLMA_TEST_ADDRESS_SANITIZER

void *operator new(std::size_t n)
{
  if (n > (std::size_t{1} << 30)) throw std::bad_alloc();
  if (void *p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#endif
