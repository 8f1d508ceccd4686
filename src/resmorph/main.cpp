// Entry of the resmorph program. A write to a closed pipe must come back as
// an error, not end the process, so SIGPIPE is ignored.
#include <csignal>

#include "resmorph/converter.h"

int main(int argc, char **argv)
{
  std::signal(SIGPIPE, SIG_IGN);
  return resmorph::resmorph_main(argc, argv);
}
