// Fuzz target of the JSON task reader.
#include <string>

#include "fuzzread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  fuzzread::reset();
  fuzzread::readdata(data, size, ZLM_DATA_FORMAT_JSON_TASK, ZLM_COMPRESS_NONE);
  return 0;
}
