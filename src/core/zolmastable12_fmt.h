// The file services the snake-case interface's reading and writing of tasks
// and solutions stands on: the library's readers and writers of the PTF,
// task and JSON task formats (with the INFO hints of the two latter), and
// its solution-file writers.
//
// A service this build does not contain answers "not available": the
// availability queries say so before anything is opened, and the entries
// themselves report ZLM_RES_ERR_INTERNAL on the task and raise it as
// ZLM::ZolmaError, reading and writing nothing.
#ifndef ZOLMA_CORE_ZOLMASTABLE12_FMT_H
#define ZOLMA_CORE_ZOLMASTABLE12_FMT_H

#include <cstdint>
#include <string>
#include <vector>

#include "cpub/gio.h"
#include "zolma.h"

// Format codes of the snake-case interface.
constexpr int32_t ZLM12_FORMAT_PTF = 0;
constexpr int32_t ZLM12_FORMAT_TASK = 1;
constexpr int32_t ZLM12_FORMAT_JSON = 2;

// Name of a format's reader or writer in messages ("task-format reader").
const char *zlm12_format_service(int32_t format, bool writing);
bool zlm12_format_available(int32_t format, bool writing);

// Reads a task file into an empty task. The task and JSON readers return,
// in file order, the INFO lines (task format) or "Task/INFO" members (JSON)
// they do not interpret themselves as "key=value" texts; PTF returns none.
void zlm12_format_read(ZLMtask_t task, int32_t format, ZLM::IO::AbstractReader &in,
                       std::vector<std::string> *hints);
// Writes the task; each "key=value" hint becomes a line of the INFO entry
// (task format) or a string member of "Task/INFO" (JSON); PTF takes none.
void zlm12_format_write(ZLMtask_t task, int32_t format, ZLM::IO::AbstractWriter &out,
                        const std::vector<std::string> &hints);

// The solution writers: the binary solution file (compression as the
// library's ZLM_COMPRESS_ codes) and the library's own name rule.
bool zlm12_bsolution_available();
int32_t zlm12_write_bsolution(ZLMtask_t task, const char *name, int32_t compression);
bool zlm12_solutionfile_available();
int32_t zlm12_write_solutionfile(ZLMtask_t task, const char *name);

#endif
