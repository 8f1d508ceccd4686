// Fuzz target of the text solution reader.
#include <string>

#include "fuzzread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  fuzzread::smallproblem();
  const std::string name = fuzzread::tofile(data, size, ".sol");
  // The first byte picks the solution the text is read into.
  const int32_t which = size > 0 ? data[0] % 3 : 0;
  ZLM_readsolution(fuzzread::task(), which, name.c_str());
  return 0;
}
