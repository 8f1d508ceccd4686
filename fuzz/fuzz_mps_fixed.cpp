// Fuzz target of the fixed-column MPS reader.
#include <string>

#include "fuzzread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  ZLM_putintparam(fuzzread::task(), ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_STRICT);
  fuzzread::readdata(data, size, ZLM_DATA_FORMAT_MPS, ZLM_COMPRESS_NONE);
  return 0;
}
