// Fuzz target of the LP reader.
#include <string>

#include "fuzzread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  fuzzread::readdata(data, size, ZLM_DATA_FORMAT_LP, ZLM_COMPRESS_NONE);
  return 0;
}
