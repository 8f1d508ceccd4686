// Fuzz target of the parameter-file reader.
#include <string>

#include "fuzzread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  fuzzread::reset();
  const std::string name = fuzzread::tofile(data, size, ".par");
  ZLM_readparamfile(fuzzread::task(), name.c_str());
  return 0;
}
