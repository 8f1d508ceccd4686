// Running a peer solver from a benchmark program: the whole output of a
// shell command, and the value a pattern captures in it.
#ifndef ZOLMA_BENCH_PEER_H
#define ZOLMA_BENCH_PEER_H

#include <cstdio>
#include <cstdlib>
#include <regex>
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

// Whether a program is found on the search path.
inline bool peeronpath(const char *program)
{
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The objective and iterations of clp's "Optimal objective" line; false
// when its output has none.
inline bool clpoptimal(const std::string &text, double *objective, long *iterations)
{
  std::smatch match;
  const std::regex re("Optimal objective ([-+0-9.eE]+) - ([0-9]+) iterations");
  if (!std::regex_search(text, match, re)) return false;
  *objective = std::atof(match[1].str().c_str());
  *iterations = std::atol(match[2].str().c_str());
  return true;
}

#endif
