// Fuzz target of the CBF reader.
#include <string>

#include "fuzzread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  fuzzread::readdata(data, size, ZLM_DATA_FORMAT_CB, ZLM_COMPRESS_NONE);
  return 0;
}
