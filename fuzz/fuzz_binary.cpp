// Fuzz target of the binary update reader.
#include <string>

#include "fuzzread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  fuzzread::reset();
  const std::string name = fuzzread::tofile(data, size, ".b");
  ZLM_readbupdate(fuzzread::task(), name.c_str(), ZLM_COMPRESS_NONE);
  return 0;
}
