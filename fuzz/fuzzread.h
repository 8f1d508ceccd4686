// Shared frame of the reader fuzz targets: one environment and task for the
// whole run, the input handed to a reader from memory or through a file of
// the process's own, and the rule every reader must keep: return a response
// code, whatever the bytes. A crash, a sanitizer report, a hang or an
// allocation beyond libFuzzer's limit is the fault the targets look for.
#ifndef ZOLMA_FUZZ_FUZZREAD_H
#define ZOLMA_FUZZ_FUZZREAD_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "zolma.h"

namespace fuzzread {

// The task every input is read into. The problem readers empty it
// themselves; the targets whose input sets parameters (task, JSON, binary,
// parameter files) start from a new task by reset(). Created on first use,
// never deleted.
ZLMtask_t task();

// Empties the task and restores its parameters.
void reset();

// Reads the bytes through the handle form of the data reader.
int32_t readdata(const uint8_t *data, size_t size, int32_t format, int32_t compress);

// Writes the bytes to a file of this process with the given extension and
// returns its name; the same file is overwritten by every input.
std::string tofile(const uint8_t *data, size_t size, const char *extension);

// A small linear problem (3 variables, 2 constraints, names) as the task,
// for the readers that fill solutions of an existing problem.
void smallproblem();

}  // namespace fuzzread

#endif
