// The file services the snake-case interface's reading and writing of tasks
// and solutions stands on: the library's readers and writers of the PTF,
// task and JSON task formats (with the INFO hints of the two latter), the
// binary solution writer and the library's solution-file writer.
//
// Each reader and writer raises a response code, already reported on the
// task it works on, as ZLM::ZolmaError, and lets stream errors pass; a
// format the library does not contain yet is refused that way by its entry
// (ZLM_RES_ERR_READ_FORMAT, ZLM_RES_ERR_INVALID_FORMAT_TYPE).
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

// Reads a task file (format 0-2) into an empty task, parameters included.
// The task and JSON readers return, in file order, the INFO lines (task
// format) or "Task/INFO" members (JSON) they do not interpret themselves as
// "key=value" texts; PTF returns none.
void zlm12_format_read(ZLMtask_t task, int32_t format, ZLM::IO::AbstractReader &in,
                       std::vector<std::string> *hints);
// Writes the task (format 0-2); each "key=value" hint becomes a line of the
// INFO entry (task format) or a string member of "Task/INFO" (JSON); PTF
// takes none.
void zlm12_format_write(ZLMtask_t task, int32_t format, ZLM::IO::AbstractWriter &out,
                        const std::vector<std::string> &hints);

// The task's solutions as a binary solution file (compression as the
// library's ZLM_COMPRESS_ codes), and through the library's solution-file
// writer, which chooses format and compression from the name. Both report
// their failures on the task and return the code.
int32_t zlm12_write_bsolution(ZLMtask_t task, const char *name, int32_t compression);
int32_t zlm12_write_solutionfile(ZLMtask_t task, const char *name);

#endif
