// The PTF reader's entry points and read driver. The driver parses the whole
// text into a model (rptf_parse_sections), then loads the model into the
// task (rptf_load_model); the model and the number-conversion environment
// live for one read.
//
// Entries: rptf_read_stream (the data-file dispatch and the snake-case
// layer, with an emptied or new task) and ZLM_readptfstring (exported;
// empties the task and reads a zero-terminated text in place). Reader faults
// are reported once: syntax 1184 with line and column, undefined name 1182,
// inconsistent size 1183, memory 1051. rptf_read_stream raises the reported
// code as ZLM::ZolmaError and lets other exceptions pass; ZLM_readptfstring
// returns the code, and reports any other failure (a task call of the loader
// that failed and reported its own code included) as ZLM_RES_ERR_UNKNOWN.
#include <cstring>
#include <new>
#include <string_view>

#include "cpub/dtoaenv.h"
#include "zolma.h"
#include "zolma/formats/zolmaformats.h"
#include "zolma/formats/zolmarptf.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmatask.h"

namespace {

const char *const SRC = "src/zolma/zolmarptf";
constexpr uint64_t READ_BUFFER = 65536;

class number_environment {
public:
  explicit number_environment(sysenvt *sys) : env_(numparse_acquire(sys)) {}
  ~number_environment() { numparse_release(env_); }
  number_environment(const number_environment &) = delete;
  number_environment &operator=(const number_environment &) = delete;
  dtoaenv *get() const { return env_; }

private:
  dtoaenv *env_;
};

// The reported code of the reader fault being handled; anything else is
// rethrown.
int32_t report(zlmtaskt *task)
{
  try {
    throw;
  } catch (const std::bad_alloc &) {
    return resreport_err_space(SRC, __LINE__, task);
  } catch (const ZLM::ptf::syntax_error &e) {
    return resreport_err_ptf_format(SRC, __LINE__, task, e.input_line, e.input_column,
                                    e.message.c_str());
  } catch (const ZLM::ptf::undefined_problem_item_error &e) {
    return resreport_err_ptf_undefined_item(SRC, __LINE__, task, e.item.c_str());
  } catch (const ZLM::ptf::inconsistent_item_error &e) {
    return resreport_err_ptf_inconsistency(SRC, __LINE__, task, e.item.c_str());
  }
}

}  // namespace

void rptf_read_task(zlmtaskt *task, ZLM::IO::BufferedReader &reader)
{
  number_environment numbers(task->sys);
  rptf_tokenizer t(numbers.get(), reader);
  rptf_model m(task->sys);
  rptf_parse_sections(task, t, m);
  rptf_load_model(task, m);
}

void rptf_read_stream(zlmtaskt *task, ZLM::IO::AbstractReader &stream)
{
  try {
    ZLM::IO::BufferedReader reader(stream, READ_BUFFER);
    rptf_read_task(task, reader);
  } catch (const std::bad_alloc &) {
    zolmaerror_raise(report(task));
  } catch (const ZLM::ptf::syntax_error &) {
    zolmaerror_raise(report(task));
  } catch (const ZLM::ptf::item_error &) {
    zolmaerror_raise(report(task));
  }
}

ZLMrescodee ZLM_readptfstring(ZLMtask_t task, const char *data)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (!data) return resreport_err_null_pointer(SRC, __LINE__, task, "data");
  try {
    ZLM::IO::StringReader text(std::string_view(data, std::strlen(data)), task->sys);
    ZLM::IO::BufferedReader reader(text, READ_BUFFER);
    zolmadat_cleartask(task);
    rptf_read_task(task, reader);
    return ZLM_RES_OK;
  } catch (const ZLM::ZolmaError &e) {
    return e.code();
  } catch (const std::bad_alloc &) {
    return report(task);
  } catch (const ZLM::ptf::syntax_error &) {
    return report(task);
  } catch (const ZLM::ptf::item_error &) {
    return report(task);
  } catch (...) {
    return resreport_err_unknown(SRC, __LINE__, task);
  }
}
