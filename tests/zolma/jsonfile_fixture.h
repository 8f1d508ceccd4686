// Helpers of the JSON task-file tests: a task and a second task to read
// into, a scratch directory, the JSON text of a task as the writer makes
// it, and reads of JSON texts that keep the last response.
#ifndef ZOLMA_TESTS_JSONFILE_FIXTURE_H
#define ZOLMA_TESTS_JSONFILE_FIXTURE_H

#include <string>

#include "task_fixture.h"
#include "taskfile_fixture.h"
#include "zolma/formats/zolmawjson.h"

namespace jsonfile_test {

using taskfile_test::readfile;
using taskfile_test::scratchdir;
using taskfile_test::StringWriter;
using taskfile_test::writefile;

// The JSON task file of a task (texts: extra "key=value" members of
// "Task/INFO").
inline std::string jsontask(ZLMtask_t task, zolmaformats_texts texts = {})
{
  StringWriter out(task->sys);
  wjson_write_task(task, out, &texts);
  return out.data;
}

inline std::string jsonsolution(ZLMtask_t task)
{
  StringWriter out(task->sys);
  wjson_write_solution_file(task, out);
  return out.data;
}

// The full task of the task-file tests with names the JSON reader takes
// back: a JSON text is UTF-8, so the lone byte 0xE9 becomes its two-byte
// form.
inline void jsonfulltask(ZLMtask_t t)
{
  taskfile_test::fulltask(t);
  ASSERT_EQ(ZLM_putvarname(t, 0, "a\nb\\c\xc3\xa9"), 0);
}

class JsonTest : public taskfile_test::TwoTaskTest {
protected:
  // Reads a JSON task text into copy; the result code.
  ZLMrescodee read(const std::string &text) { return ZLM_readjsonstring(copy, text.c_str()); }
};

}  // namespace jsonfile_test

#endif
