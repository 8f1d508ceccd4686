// A fatal-error function for death tests of the purification: the message
// goes to stderr, where the death test looks for it.
#ifndef ZOLMA_TESTS_BASIC_FATAL_TO_STDERR_H
#define ZOLMA_TESTS_BASIC_FATAL_TO_STDERR_H

#include <cstdio>

inline int fataltostderr(void *, const char *file, int line, const char *message, int)
{
  std::fprintf(stderr, "%s(%d): %s\n", file, line, message);
  return 0;
}

#endif
