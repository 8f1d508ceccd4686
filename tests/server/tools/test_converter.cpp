// A stand-in for the solution converter in the server's tests: reads its
// whole standard input and writes one line naming its two arguments and the
// byte count, with a note on its standard error. A missing output argument
// makes it fail.
#include <cstdio>
#include <string>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: converter INFILE OUTFILE\n");
    return 1;
  }
  long n = 0;
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, stdin)) > 0) n += static_cast<long>(got);
  std::fprintf(stderr, "converting %s to %s\n", argv[1], argv[2]);
  std::printf("converted %s %s %ld\n", argv[1], argv[2], n);
  return 0;
}
