// Fuzz target of the binary solution reader.
#include <string>

#include "fuzzread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  fuzzread::smallproblem();
  const std::string name = fuzzread::tofile(data, size, ".bsol");
  ZLM_readbsolution(fuzzread::task(), name.c_str(), ZLM_COMPRESS_NONE);
  return 0;
}
