// The OPF reader's entry points and read driver. The driver walks the
// top-level sections of the text, hands each to its parser, skips [hints]
// and [branchpriorities], and passes over text between sections; when the
// whole input has been parsed into the model, the loader puts it into the
// task.
//
// Entries: ZLM_readopfstring (exported; empties the task, reads a
// zero-terminated text), ropf_read_stream (the data-file dispatch, which has
// emptied the task) and ropf_read_reader (a buffered reader the caller
// made). Every reader error becomes exactly one reported response code:
// syntax 1134, premature end 1136, mismatched tag 1137, duplicate bound
// 1138, duplicate constraint name 1139, cone type 1140, tag parameters 1141,
// unknown section 1142, duplicate cone entry 1143, dual values of an integer
// solution 1146, memory 1051; codes the loader raised were reported where
// they arose and pass unchanged.
#include <new>
#include <string_view>

#include "zolma.h"
#include "zolma/formats/zolmaformats.h"
#include "zolma/formats/zolmaropf.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmatask.h"

namespace {

const char *const SRC = "src/zolma/zolmaropf";
constexpr uint64_t READ_BUFFER = 65536;

using kind = ropf_token_kind;

enum class section { objective, constraints, bounds, variables, integer, solutions, vendor,
                     problemname, skipped, unknown };

section sectionof(std::string_view name)
{
  if (name == "objective") return section::objective;
  if (name == "constraints") return section::constraints;
  if (name == "bounds") return section::bounds;
  if (name == "variables") return section::variables;
  if (name == "integer") return section::integer;
  if (name == "solutions") return section::solutions;
  if (name == "vendor") return section::vendor;
  if (name == "problemname") return section::problemname;
  if (name == "hints" || name == "branchpriorities") return section::skipped;
  return section::unknown;
}

// A skipped section: the rest of its start tag, then its content.
void skiptop(ropf_tokenizer &t)
{
  const int64_t depth = ropf_tag_depth(t);
  while (t.kind != kind::BRACKETRIGHT && t.kind != kind::Eof) ropf_next_token(t, false);
  ropf_skip_section(t, depth);
}

void parsesection(ropf_model &m, ropf_tokenizer &t)
{
  switch (sectionof(ropf_token_text(t))) {
  case section::objective: ropf_parse_objective(m, t); break;
  case section::constraints: ropf_parse_constraints(m, t); break;
  case section::bounds: ropf_parse_bounds(m, t); break;
  case section::variables: ropf_parse_variables(m, t); break;
  case section::integer: ropf_parse_integer(m, t); break;
  case section::solutions: ropf_parse_solutions(m, t); break;
  case section::vendor: ropf_parse_vendor(m, t); break;
  case section::problemname: ropf_parse_problemname(m, t); break;
  case section::skipped: skiptop(t); break;
  case section::unknown: ropf_raise<ZLM::opf::UnknownSectionError>(t, __LINE__);
  }
}

int32_t line(const ZLM::opf::BaseError &e) { return static_cast<int32_t>(e.input_line); }
int32_t column(const ZLM::opf::BaseError &e) { return static_cast<int32_t>(e.input_column); }

// The reported code of the exception being handled: reader errors by their
// class, memory as ZLM_RES_ERR_SPACE; anything else is rethrown.
int32_t readererror(zlmtaskt *task)
{
  using namespace ZLM::opf;
  try {
    throw;
  } catch (const SyntaxError &e) {
    return resreport_err_opf_syntax(SRC, __LINE__, task, line(e), column(e));
  } catch (const EOFError &) {
    return resreport_err_opf_premature_eof(SRC, __LINE__, task);
  } catch (const MismatchedTagError &e) {
    return resreport_err_opf_mismatched_tag(SRC, __LINE__, task, line(e), column(e));
  } catch (const DuplicateBoundError &e) {
    return resreport_err_opf_duplicate_bound(SRC, __LINE__, task, line(e), column(e));
  } catch (const DuplicateConstraintNameError &e) {
    return resreport_err_opf_duplicate_constraint_name(SRC, __LINE__, task, line(e), column(e));
  } catch (const UnknownConeTypeError &e) {
    return resreport_err_opf_invalid_cone_type(SRC, __LINE__, task, line(e), column(e));
  } catch (const IncorrectNumberOfParametersError &e) {
    return resreport_err_opf_incorrect_tag_param(SRC, __LINE__, task, line(e), column(e));
  } catch (const UnknownSectionError &e) {
    return resreport_err_opf_invalid_tag(SRC, __LINE__, task, line(e), column(e));
  } catch (const DuplicateConeEntryError &e) {
    return resreport_err_opf_duplicate_cone_entry(SRC, __LINE__, task, line(e), column(e));
  } catch (const DualIntegerSolutionError &e) {
    return resreport_err_opf_dual_integer_solution(SRC, __LINE__, task, line(e), column(e));
  } catch (const std::bad_alloc &) {
    return resreport_err_space(SRC, __LINE__, task);
  }
}

}  // namespace

void ropf_read_task(zlmtaskt *task, ZLM::IO::BufferedReader &in)
{
  ropf_tokenizer t(in, task->sys);
  ropf_model m(task->sys);
  ropf_tag_stack_push(t, "");
  if (ropf_next_token(t, false) == kind::Eof) ropf_raise<ZLM::opf::SyntaxError>(t, __LINE__);
  int64_t sections = 0;
  while (t.kind != kind::Eof) {
    if (t.kind == kind::ScopeOpen) {
      parsesection(m, t);
      ++sections;
    } else {
      ropf_next_token(t, true);
    }
  }
  if (sections == 0) ropf_raise<ZLM::opf::SyntaxError>(t, __LINE__);
  ropf_load_task(m, task);
}

void ropf_read_reader(zlmtaskt *task, ZLM::IO::BufferedReader &in)
{
  try {
    ropf_read_task(task, in);
  } catch (const ZLM::ZolmaError &) {
    throw;
  } catch (const ZLM::opf::BaseError &) {
    zolmaerror_raise(readererror(task));
  } catch (const std::bad_alloc &) {
    zolmaerror_raise(readererror(task));
  }
}

void ropf_read_stream(zlmtaskt *task, ZLM::IO::AbstractReader &in)
{
  ZLM::IO::BufferedReader buffered(in, READ_BUFFER);
  ropf_read_reader(task, buffered);
}

ZLMrescodee ZLM_readopfstring(ZLMtask_t task, const char *data)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (!data) return resreport_err_null_pointer(SRC, __LINE__, task, "data");
  return zolmaerror_guard(task, [&]() -> int32_t {
    ZLM::IO::StringReader text(std::string_view(data), task->sys);
    ZLM::IO::BufferedReader in(text, READ_BUFFER);
    zolmadat_cleartask(task);
    ropf_read_reader(task, in);
    return ZLM_RES_OK;
  });
}
