// Running a peer solver from a benchmark program: the whole output of a
// shell command, and the value a pattern captures in it.
#ifndef ZOLMA_BENCH_PEER_H
#define ZOLMA_BENCH_PEER_H

#include <cstdio>
#include <string>

// Standard output of a shell command (empty when it cannot be started).
inline std::string runpeer(const std::string &command)
{
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

#endif
