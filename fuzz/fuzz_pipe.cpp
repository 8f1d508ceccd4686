// Fuzz target of the worker's framed message reader: the input is the
// worker's standard input, read message by message as its loop reads them
// (title, header lines, body, the rest skipped). A malformed stream must end
// in one of the worker's failure records, never in a fault.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "zolmapipe/msgstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static const int input = memfd_create("fuzz_pipe", 0);
  if (input < 0 || ftruncate(input, 0) != 0 || lseek(input, 0, SEEK_SET) != 0) return 0;
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(input, data + done, size - done);
    if (n <= 0) return 0;
    done += static_cast<size_t>(n);
  }
  lseek(input, 0, SEEK_SET);

  zolmapipe::MsgRead reader(input);
  try {
    std::string title;
    while (reader.next_title(title)) {
      char line[256];
      while (reader.read_line(line, sizeof line) >= 2) {
      }
      char body[1000];
      reader.read(body, sizeof body);
      reader.skip();
    }
  } catch (const zolmapipe::PipeEnd &) {
  } catch (const zolmapipe::StateError &) {
  } catch (const zolmapipe::PipeError &) {
  }
  return 0;
}
