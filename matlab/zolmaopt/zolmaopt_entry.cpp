// zolmaopt: the MEX entry. One call reads the command words, builds a fresh
// task in the library's global environment from the problem structure (or a
// file), runs the asked actions (write, analyse, optimize) and assembles the
// result structure res; the response code goes to rcode.
//   [rcode, res] = zolmaopt(cmd, prob, param, callback, quorvane)
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "zolmaopt.h"

using namespace zolmaopt;

namespace {

// Cleared by run() after the first call locks the module. The lock keeps the code loaded between
// calls, which matters because setup() gives the global environment pointers to log_callback and
// fatal_exit, and these can outlive the call.
bool g_first_call = true;

// A MATLAB function to call back: its handle and name, and for the
// iteration function the information structure passed to it.
struct callback_record {
  // A duplicate owned by this record, not the caller's array, so free_callback may destroy it.
  mxArray *handle = nullptr;
  char *function = nullptr;
  // Built once by parse_callback for the iteration function, then refilled in place by
  // iter_callback before each use; it stays null in the log record.
  mxArray *info = nullptr;
};

// Releases what the record owns and resets it to empty, so a second call finds nothing to free and
// a late use sees a null function instead of a dangling name.
void free_callback(callback_record &r)
{
  if (r.handle) mxDestroyArray(r.handle);
  if (r.function) mxFree(r.function);
  if (r.info) mxDestroyArray(r.info);
  r = callback_record{};
}

// One listener for the library's progress calls. Its function returns 0 to go on; another value is
// handed back by progress_dispatch.
struct progress_entry {
  int32_t (*fn)(ZLMtask_t, void *, int32_t);
  void *data;
};

// Has room for exactly the two listeners that setup() can add: the interrupt check and the
// iteration function. A third would need a larger array.
struct progress_list {
  progress_entry entries[2];
  int count = 0;
};

// Ends the MEX call through mexErrMsgTxt, which does not return, so control never goes back to the
// library after a fatal error. The 255 extra bytes hold the fixed text and the line number beside
// the file name.
ZLMint32t fatal_exit(void *, const char *file, ZLMint32t line, const char *)
{
  if (!file) file = "";
  auto *buffer = static_cast<char *>(mxCalloc(std::strlen(file) + 255, 1));
  if (buffer)
    std::snprintf(buffer, std::strlen(file) + 255, "Fatal ZOLMA error in %s line %d.\n", file,
                  static_cast<int>(line));
  mexErrMsgTxt(buffer ? buffer : "Fatal ZOLMA error.\n");
}

// Sends library text to the user's log function as (handle, text). With a null handle or a record
// without a function name it writes to the MATLAB console instead, so an empty logrec is a valid
// target.
void log_callback(void *handle, const char *text)
{
  auto *r = static_cast<callback_record *>(handle);
  if (r && r->function) {
    mxArray *args[2] = {r->handle, mxCreateString(text)};
    // The trapping form returns a MATLAB error as an object; without it the error would jump out
    // across the library's frames that called this function.
    mxArray *exception = mexCallMATLABWithTrap(0, nullptr, 2, args, r->function);
    if (exception) mxDestroyArray(exception);  // an error inside the log function is ignored
    mxDestroyArray(args[1]);
    return;
  }
  mexPrintf("%s", text);
  // Flushes the console so that the text shows up while a long solve is still running.
  mexEvalString("drawnow");
}

// Polls for Ctrl-C, because run() switches off MATLAB's own interrupt handling. Clearing the
// pending flag marks the interrupt as handled, so that it does not strike again after the call.
int32_t interrupt_check(ZLMtask_t, void *, int32_t)
{
  if (utIsInterruptPending()) {
    utSetInterruptPending(false);
    return 1;
  }
  return 0;
}

// Calls the user's function with (handle, caller code, info) and turns its answer into a stop
// code. Answers of 1 or more, or -1 or less, stop the run; 0.5, NaN, an empty result or a
// non-double lets it go on. An error raised in the function also stops it.
int32_t iter_callback(ZLMtask_t task, void *data, int32_t caller)
{
  auto *r = static_cast<callback_record *>(data);
  if (!r->function) return 0;
  mxArray *code = mxCreateDoubleScalar(caller);
  // The order of the tests matters: r->info must be known to exist before refresh_info_struct
  // writes into it.
  if (!code || !r->info || refresh_info_struct(task, r->info) != RES_OK) {
    if (code) mxDestroyArray(code);
    return RES_SPACE;
  }
  mxArray *args[3] = {r->handle, code, r->info};
  // Starts as null so that the check and the clean-up below also work when the function failed and
  // produced no output.
  mxArray *out[1] = {nullptr};
  mxArray *exception = mexCallMATLABWithTrap(1, out, 3, args, r->function);
  mxDestroyArray(code);
  int32_t result = 0;
  if (exception) {
    mxDestroyArray(exception);
    print_error(ZLM_RES_TRM_USER_CALLBACK, "%s", "");
    result = ZLM_RES_TRM_USER_CALLBACK;
  } else if (out[0] && mxIsDouble(out[0]) && !mxIsEmpty(out[0])) {
    double v = mxGetPr(out[0])[0];
    if (v >= 1.0 || v <= -1.0) result = ZLM_RES_TRM_USER_CALLBACK;
  }
  if (out[0]) mxDestroyArray(out[0]);
  return result;
}

// Asks the listeners in the order setup() added them and returns the first non-zero answer. The
// interrupt check comes first, so after Ctrl-C the user's function is not called again in that
// round.
ZLMint32t progress_dispatch(ZLMtask_t task, void *handle, ZLMint32t caller, const ZLMrealt *,
                            const ZLMint32t *, const ZLMint64t *)
{
  auto *list = static_cast<progress_list *>(handle);
  for (int i = 0; i < list->count; ++i) {
    int32_t r = list->entries[i].fn(task, list->entries[i].data, caller);
    if (r != 0) return r;
  }
  return 0;
}

// Fills a record from the log or iter fields of the callback structure. A name that is missing or
// not text leaves the function null and is no error. What was stored before an early return stays
// in the record, and run() frees it.
int32_t parse_callback(ZLMtask_t task, const mxArray *callback, callback_record &r, bool iteration)
{
  if (!present(callback)) return RES_OK;
  if (!mxIsStruct(callback)) {
    print_error(RES_ARG, "callback");
    return RES_ARG;
  }
  int32_t code = RES_OK;
  // The structure with all its field names is made here, so that the progress calls need only
  // replace values.
  if (iteration) code = info_to_struct(task, &r.info);
  const char *name_field = iteration ? "iter" : "log";
  const char *handle_field = iteration ? "iterhandle" : "loghandle";
  const mxArray *name = field(callback, name_field);
  if (!name || !mxIsChar(name)) return code;
  r.function = get_string(name);
  if (!r.function) {
    print_error(RES_ARG, "callback.%s", name_field);
    return RES_ARG;
  }
  if (mxGetFieldNumber(callback, handle_field) < 0) {
    print_error(RES_ARG, "callback.%s", handle_field);
    return RES_ARG;
  }
  r.handle = mxDuplicateArray(field(callback, handle_field));
  return code;
}

// Reads the argument in parentheses at text[*pos] into buf (see the command
// words): nothing to read when no parenthesis follows the word.
bool parse_paren_arg(const char *text, size_t *pos, char *buf)
{
  // The position and buf stay untouched here, so a bare "write" keeps the file name that the
  // options already hold.
  if (text[*pos] != '(') return true;
  // Stops at 1023 characters to leave room for the terminator, so buf must hold 1024 bytes. A
  // longer argument ends on a character other than ')' and is refused. For "write(a.opf)" the scan
  // starts at 6, finds ')' at 11 and leaves *pos at 12.
  size_t p = *pos + 1, k = 0;
  while (text[p] && text[p] != ')' && k < 1023) buf[k++] = text[p++];
  buf[k] = 0;
  if (text[p] != ')') return false;
  *pos = p + 1;
  return true;
}

// Decides how apply_word treats a word: number needs an argument, file may have one, flag and
// sense take none.
enum class word_kind { number, flag, sense, file };

struct command_word {
  const char *word;
  word_kind kind;
  // The sign gives the direction, negative for maximize. Size 1 also starts the optimizer in
  // actions(), while size 2 ("min", "max") just sets the objective sense.
  int sense;
};

// Longer words come first, so that "minimize" wins over "min".
const command_word k_words[] = {
    {"statuskeys", word_kind::number, 0}, {"echo", word_kind::number, 0},
    {"info", word_kind::flag, 0},         {"symbcon", word_kind::flag, 0},
    {"param", word_kind::flag, 0},        {"primalrepair", word_kind::flag, 0},
    {"minimize", word_kind::sense, 1},    {"maximize", word_kind::sense, -1},
    {"min", word_kind::sense, 2},         {"max", word_kind::sense, -2},
    {"read", word_kind::file, 0},         {"write", word_kind::file, 0},
    {"log", word_kind::file, 0},          {"anapro", word_kind::flag, 0},
    {"debug", word_kind::number, 0},      {"use_matlab_calloc", word_kind::flag, 0},
    {"nokeepenv", word_kind::flag, 0},    {"version", word_kind::flag, 0},
    {"toconic", word_kind::flag, 0},      {"prob", word_kind::flag, 0},
};

// Finds the option member that a word switches on, or null for an unknown word. apply_word
// dereferences the result directly, so each flag or file word in k_words needs an entry in this
// table.
bool *flag_of(call_options &o, const char *w)
{
  struct entry { const char *word; bool call_options::*flag; };
  static const entry flags[] = {
      {"info", &call_options::info},         {"symbcon", &call_options::symbcon},
      {"param", &call_options::param},       {"primalrepair", &call_options::primalrepair},
      {"anapro", &call_options::anapro},     {"use_matlab_calloc", &call_options::use_matlab_calloc},
      {"nokeepenv", &call_options::nokeepenv}, {"version", &call_options::version},
      {"toconic", &call_options::toconic},   {"prob", &call_options::prob},
      {"read", &call_options::read},         {"write", &call_options::write},
      {"log", &call_options::log},
  };
  for (const entry &e : flags)
    if (!std::strcmp(e.word, w)) return &(o.*e.flag);
  return nullptr;
}

// Applies one word with its argument at *pos; false on a malformed argument.
bool apply_word(const command_word &w, const char *text, size_t *pos, call_options &o)
{
  switch (w.kind) {
  case word_kind::flag:
    *flag_of(o, w.word) = true;
    return true;
  case word_kind::sense:
    o.sense = w.sense;
    return true;
  case word_kind::number: {
    // A number word needs its argument: without one it is refused.
    char arg[1024] = {};
    // The parenthesis is tested here as well because parse_paren_arg accepts a word that has none.
    if (text[*pos] != '(' || !parse_paren_arg(text, pos, arg)) return false;
    int v = 0;
    if (!parse_int_arg(arg, &v)) return false;
    // The first letter picks the target: "echo(4)" begins with 'e' and sets echo to 4. A new
    // number word needs its own test, or its value lands in debug.
    int &target = w.word[0] == 's' ? o.statuskeys : w.word[0] == 'e' ? o.echo : o.debug;
    target = v;
    return true;
  }
  case word_kind::file: {
    char *buf = w.word[0] == 'r' ? o.readfile : w.word[0] == 'w' ? o.writefile : o.logfile;
    *flag_of(o, w.word) = true;
    return parse_paren_arg(text, pos, buf);
  }
  }
  return false;
}

// Walks through the words, separated by spaces, and applies each to the options. It stops at the
// first bad word and leaves in error the text from that word onward; options set by earlier words
// stay set.
int32_t parse_command(const char *text, call_options &o, char *error, size_t errsize)
{
  size_t pos = 0;
  while (text[pos]) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    // Remembered for the message, since pos moves past the word and its argument before the check
    // is complete.
    size_t start = pos;
    const command_word *found = nullptr;
    for (const command_word &w : k_words)
      if (!std::strncmp(text + pos, w.word, std::strlen(w.word))) {
        found = &w;
        break;
      }
    bool ok = found != nullptr;
    if (ok) {
      pos += std::strlen(found->word);
      // A word must be followed by a space or the end. "minimizer" matches "minimize", stops at
      // 'r' and is refused.
      ok = apply_word(*found, text, &pos, o) && (text[pos] == 0 || text[pos] == ' ');
    }
    if (!ok) {
      std::snprintf(error, errsize, "cmd at -> %s\n", text + start);
      return RES_ARG;
    }
  }
  return RES_OK;
}

void code_texts(int32_t code, char *sym, char *desc)
{
  // Cleared first so that both texts are valid strings if the lookup writes nothing.
  sym[0] = desc[0] = 0;
  ZLM_getcodedesc(static_cast<ZLMrescodee>(code), sym, desc);
}

// The whole state of one call.
struct call {
  int nlhs = 0;
  mxArray **plhs = nullptr;
  int nrhs = 0;
  const mxArray **prhs = nullptr;
  call_options opt;
  int32_t code = RES_OK;
  ZLMtask_t task = nullptr;
  // Their addresses are given to the library as callback data, so this object must stay in place
  // until the task is deleted. The same holds for progress.
  callback_record logrec, iterrec;
  progress_list progress;
  // Borrowed from prhs and never freed here; work() sets it after setup() has run.
  const mxArray *prob = nullptr;
  sensitivity sens;

  // Gives null for an argument that was not passed, which spares the callers a count check.
  const mxArray *input(int i) const { return i < nrhs ? prhs[i] : nullptr; }
  void run();
  void work();
  void out_of_space();
  void setup();
  void link_channels();
  void actions();
  void assemble();
  void finish_result_fields(mxArray *res);
};

// Prepares the task up to the point where a problem can be loaded. A failure leaves its code in
// the member and returns early; run() then deletes a task that was already made.
void call::setup()
{
  if (nrhs >= 1 && present(prhs[0])) {
    if (!mxIsChar(prhs[0])) {
      code = RES_ARG;
      return;
    }
    char *cmd = get_string(prhs[0]);
    if (!cmd) {
      code = RES_SPACE;
      return;
    }
    char error[2048] = {};
    code = parse_command(cmd, opt, error, sizeof error);
    mxFree(cmd);
    if (code != RES_OK) {
      print_line("Error in ZOLMA command argument. %s", error);
      return;
    }
  }
  if (opt.debug >= 1) {
    print_line("Zolma: Open\n");
    print_line("Zolma: Using matlab (1) or system calloc (0) ? %d\n", opt.use_matlab_calloc ? 1 : 0);
  }
  // The null handle sends environment text to the console. The link is removed at the end of the
  // call just when nokeepenv was given.
  ZLM_linkfunctoenvstream(nullptr, ZLM_STREAM_LOG, nullptr, log_callback);
  progress.entries[progress.count++] = {interrupt_check, nullptr};
  ZLM_putexitfunc(nullptr, fatal_exit, nullptr);
  code = ZLM_makeemptytask(nullptr, &task);
  if (code != RES_OK) return;

  const mxArray *callback = input(3);
  if (!present(callback)) {
    ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, nullptr, log_callback);
  } else if (mxIsStruct(callback)) {
    if (mxGetFieldNumber(callback, "log") >= 0) {
      code = parse_callback(task, callback, logrec, false);
      ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, &logrec, log_callback);
    }
  } else {
    print_error(RES_ARG, "callback");
    code = RES_ARG;
  }
  if (code == RES_OK && present(callback) && mxIsStruct(callback) &&
      mxGetFieldNumber(callback, "iter") >= 0) {
    code = parse_callback(task, callback, iterrec, true);
    progress.entries[progress.count++] = {iter_callback, &iterrec};
  }
  const mxArray *quorvane = input(4);
  if (code == RES_OK && nrhs >= 5 && present(quorvane)) {
    const mxArray *host = field(quorvane, "host");
    if (!mxIsStruct(quorvane)) {
      print_error(RES_ARG, "quorvane");
      code = RES_ARG;
    } else if (!host || !mxIsChar(host)) {
      print_error(RES_ARG, "quorvane.host");
      code = RES_ARG;
    } else {
      char *text = get_string(host);
      code = text ? ZLM_putquorvanehost(task, text) : RES_SPACE;
      mxFree(text);
    }
  }
  if (code != RES_OK) return;
  // Registered after the list has been filled, so the library does not see it half built.
  ZLM_putcallbackfunc(task, progress_dispatch, &progress);
  // Parameters are set before the problem is loaded because the conversion reads some of them:
  // convert_bounds takes its tolerances from the task.
  if (nrhs >= 3) code = apply_params(opt.echo, task, prhs[2]);
  if (code != RES_OK) return;
  if (opt.echo > 0 || opt.debug != 0) {
    if (opt.debug >= 1) print_line("Zolma: Echo intro\n");
    ZLM_echointro(nullptr, opt.debug);
  }
  link_channels();
}

// Replaces the stream links from setup() by those the echo level asks for. At 4 or more the log
// stream carries the output; below that it is unlinked, warnings appear from 2 and messages from
// 3. With echo(3) both of these show, with echo(1) neither.
void call::link_channels()
{
  // Stored as a parameter because actions() calls ZLM_readdata without a file name.
  if (opt.read) code = ZLM_putstrparam(task, ZLM_SPAR_DATA_FILE_NAME, opt.readfile);
  if (code != RES_OK) return;
  if (opt.echo >= 4) {
    ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, &logrec, log_callback);
  } else {
    ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, nullptr, nullptr);
    if (opt.echo >= 2) ZLM_linkfunctotaskstream(task, ZLM_STREAM_WRN, &logrec, log_callback);
    if (opt.echo >= 3) ZLM_linkfunctotaskstream(task, ZLM_STREAM_MSG, &logrec, log_callback);
  }
  if (opt.log) code = ZLM_linkfiletotaskstream(task, ZLM_STREAM_LOG, opt.logfile, 0);
}

// Runs the steps in a fixed order, each one only while the code is still RES_OK. Sense, conic form
// and initial solutions are settled before the write, so they are in the task when it is written.
void call::actions()
{
  // A file takes precedence over prob as the source of the model, though initial solutions are
  // still taken from prob when it is present.
  if (opt.read) {
    code = ZLM_readdata(task, nullptr);
    if (code == RES_OK) ZLM_readsummary(task, ZLM_STREAM_LOG);
  } else if (present(prob)) {
    code = prob_to_task(task, prob, sens);
  }
  if (code == RES_OK && opt.sense != 0)
    code = ZLM_putobjsense(task, opt.sense < 0 ? ZLM_OBJECTIVE_SENSE_MAXIMIZE
                                               : ZLM_OBJECTIVE_SENSE_MINIMIZE);
  if (code == RES_OK && opt.toconic) code = ZLM_toconic(task);
  if (code == RES_OK && present(prob)) code = put_initial_solutions(task, prob);
  if (code == RES_OK && opt.write) code = ZLM_writedata(task, opt.writefile);
  if (code == RES_OK && opt.anapro) code = ZLM_analyzeproblem(task, ZLM_STREAM_MSG);
  if (code == RES_OK && opt.primalrepair) code = primal_repair(task, prob);
  // The summaries below run whatever the optimizer returned, but the sensitivity analysis needs a
  // clean RES_OK.
  if (code == RES_OK && (opt.sense == 1 || opt.sense == -1)) {
    code = ZLM_optimize(task);
    ZLM_solutionsummary(task, ZLM_STREAM_MSG);
    ZLM_optimizersummary(task);
    if (opt.log) ZLM_linkfiletotaskstream(task, ZLM_STREAM_LOG, nullptr, 0);
    if (code == RES_OK) code = run_sensitivity(task, sens);
  }
}

void call::assemble()
{
  // Codes from 9999 up count as solved here: a run that was stopped early may still hold a
  // solution worth returning. work() prints no error for them either.
  const bool solved = code == RES_OK || code >= 9999;
  const bool want_prob = code != RES_SPACE && (opt.read || opt.prob);
  // The field names are collected before the structure is made, since mxSetField fills existing
  // fields and does not add new ones. Each condition here must therefore match the one under which
  // the value is set below.
  std::vector<const char *> names;
  if (solved && any_solution_defined(task)) names.push_back("sol");
  if (solved && sens.primal_asked) names.push_back("prisen");
  if (solved && sens.dual_asked) names.push_back("duasen");
  if (want_prob) names.push_back("prob");
  if (code != RES_SPACE) {
    if (opt.param) names.push_back("param");
    if (opt.info) names.push_back("info");
    if (opt.version) names.push_back("version");
    if (opt.symbcon) names.push_back("symbcon");
  }
  for (const char *n : {"rcode", "rmsg", "rcodestr"}) names.push_back(n);
  mxArray *res = mxCreateStructMatrix(1, 1, static_cast<int>(names.size()), names.data());
  if (!res) {
    code = RES_SPACE;
    return;
  }
  // Drops the empty matrix that work() put there, which would otherwise leak.
  if (plhs[1]) mxDestroyArray(plhs[1]);
  plhs[1] = res;
  if (code == RES_OK) code = sensitivity_to_struct(sens, res);
  if (solved) {
    int32_t r = solutions_to_struct(task, opt.statuskeys, res);
    if (code == RES_OK) code = r;
  }
  // Kept apart from code so that parameters and information are still reported after a failed
  // solve. An error in building them becomes the response code just when nothing failed before.
  int32_t member = RES_OK;
  if (want_prob) member = task_to_prob(task, res);
  // Adds one optional field unless an earlier one failed or memory ran out. mxSetField makes res
  // the owner of the value.
  auto put = [&](bool wanted, const char *name, int32_t (*make)(ZLMtask_t, mxArray **)) {
    if (!wanted || member != RES_OK || code == RES_SPACE) return;
    mxArray *value = nullptr;
    member = make(task, &value);
    if (member == RES_OK) mxSetField(res, 0, name, value);
  };
  put(opt.param, "param", params_to_struct);
  put(opt.info, "info", info_to_struct);
  if (opt.version && member == RES_OK && code != RES_SPACE) {
    mxArray *v = version_struct();
    if (v) mxSetField(res, 0, "version", v);
    else member = RES_SPACE;
  }
  put(opt.symbcon, "symbcon", symbcon_to_struct);
  if (code == RES_OK) code = member;
  // Comes last so that rcode and rcodestr also reflect a failure in the conversions above.
  finish_result_fields(res);
}

void call::finish_result_fields(mxArray *res)
{
  char sym[ZLM_MAX_STR_LEN], desc[ZLM_MAX_STR_LEN];
  code_texts(code, sym, desc);
  char msg[ZLM_MAX_STR_LEN] = {};
  ZLMrescodee last = ZLM_RES_OK;
  ZLMint32t len = 0;
  ZLM_getlasterror(task, &last, sizeof msg, &len, msg);
  mxSetField(res, 0, "rcode", mxCreateDoubleScalar(code));
  mxSetField(res, 0, "rmsg", mxCreateString(msg));
  mxSetField(res, 0, "rcodestr", mxCreateString(sym));
}

void call::run()
{
  if (g_first_call) {
    mexLock();
    g_first_call = false;
  }
  // With interrupts off, Ctrl-C cannot break out of the call before the clean-up below;
  // interrupt_check polls for it instead. The previous setting is restored at the end.
  const bool interrupts = utSetInterruptEnabled(false);
  // A request too large for the heap anywhere in the module (a vector the
  // size of a huge dimension) ends the call with the out-of-memory code,
  // as the library's own allocations do, instead of taking MATLAB down.
  try {
    work();
  } catch (const std::bad_alloc &) {
    out_of_space();
  } catch (const std::length_error &) {
    out_of_space();
  }
  // Reached after a normal end and after a caught exception alike. The records are emptied before
  // the task is deleted, so any text logged during the deletion goes to the console.
  free_callback(logrec);
  free_callback(iterrec);
  if (task) ZLM_deletetask(&task);
  if (opt.nokeepenv) ZLM_unlinkfuncfromenvstream(nullptr, ZLM_STREAM_LOG);
  if (nrhs == 0) print_line("\nFor help type: help zolmaopt.\n");
  // Written last because code can change until the end of assemble(); the scalar itself was
  // created at the start of work().
  if (plhs && nlhs >= 1 && plhs[0]) mxGetPr(plhs[0])[0] = code;
  utSetInterruptEnabled(interrupts);
}

void call::work()
{
  if (nlhs >= 1) {
    plhs[0] = mxCreateDoubleScalar(0);
    if (!plhs[0]) code = RES_SPACE;
  }
  if (code == RES_OK) setup();
  prob = nrhs >= 2 ? prhs[1] : nullptr;
  // A placeholder, so that the second output exists even if assemble() cannot create the
  // structure.
  if (code == RES_OK && nlhs >= 2) plhs[1] = mxCreateDoubleMatrix(0, 0, mxREAL);
  if (code != RES_OK) {
    char sym[ZLM_MAX_STR_LEN], desc[ZLM_MAX_STR_LEN];
    code_texts(code, sym, desc);
    print_line("Return code - %d [%s] [%s]\n", code, sym, desc);
  } else {
    actions();
    if (nlhs >= 2) assemble();
    if (code != RES_OK && code < 9999 && opt.echo > 0) {
      char sym[ZLM_MAX_STR_LEN], desc[ZLM_MAX_STR_LEN];
      code_texts(code, sym, desc);
      print_line("Zolma error: %s (%s)\n", sym, desc);
    }
  }
}

void call::out_of_space()
{
  code = RES_SPACE;
  char sym[ZLM_MAX_STR_LEN], desc[ZLM_MAX_STR_LEN];
  code_texts(code, sym, desc);
  print_line("Return code - %d [%s] [%s]\n", code, sym, desc);
  // Keeps an output that was already stored before memory ran out and fills the slot only when it
  // is still empty.
  if (nlhs >= 2 && !plhs[1]) plhs[1] = mxCreateDoubleMatrix(0, 0, mxREAL);
}

}  // namespace

// Holds the state of a call in a local object, so options and records do not carry over to the
// next call. The attribute exports the symbol, by which MATLAB finds the entry point.
extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray *plhs[],
                                                                  int nrhs, const mxArray *prhs[])
{
  call c;
  c.nlhs = nlhs;
  c.plhs = plhs;
  c.nrhs = nrhs;
  c.prhs = prhs;
  c.run();
}
