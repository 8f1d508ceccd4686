// Whether the tests are built with AddressSanitizer: a few behaviours of the
// plain build do not hold there (a failed operator new ends the process
// instead of throwing, the shadow memory needs the whole address space), and
// blocks that a test leaves behind on purpose are excused from the leak check.
#ifndef ZOLMA_TESTS_COMMON_SANITIZED_H
#define ZOLMA_TESTS_COMMON_SANITIZED_H

#if defined(__SANITIZE_ADDRESS__)
#define ZOLMA_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLMA_TEST_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef ZOLMA_TEST_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// A block left behind on purpose, to see the leak report, is not one for
// LeakSanitizer to report at the end of a sanitized run.
inline void *deliberateleak(void *block)
{
#ifdef ZOLMA_TEST_ADDRESS_SANITIZER
  if (block) __lsan_ignore_object(block);
#endif
  return block;
}

#endif
