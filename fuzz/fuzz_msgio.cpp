// Fuzz target of the server's reader of its workers' messages: frames, then
// the title, the header lines and the body of each message, as the server
// reads a worker's replies.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/io.h"
#include "msgio/msgio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  base::StringReader input(std::string(reinterpret_cast<const char *>(data), size));
  msgio::BasicMessageStreamReader frames(&input);
  for (int message = 0; message < 1000; ++message) {
    if (frames.NextMessage()) break;
    msgio::MessageReader reader(&frames);
    std::string title;
    if (reader.GetTitle(title)) break;
    std::string key, value;
    bool more = true;
    while (more)
      if (reader.NextHeader(key, value, more)) break;
    char body[1000];
    reader.Read(body, sizeof body);
    if (reader.Flush()) break;
  }
  return 0;
}
