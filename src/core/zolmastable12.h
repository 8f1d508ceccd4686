// The snake-case interface (ZLM12_ functions): the handle record zlm12_task
// that owns one library task, the call frame every operation follows, and
// the argument checks and small helpers the families share.
//
// The frame: take the handle's recursive lock for the whole call, run the
// layer's own checks (a failed check is reported on the inner task by the
// reporter of its code and returned, nothing changed), forward to the ZLM_
// functions, return the code of the last call made. No exception leaves an
// operation: memory exhaustion is reported as ZLM_RES_ERR_SPACE and anything
// else as ZLM_RES_ERR_UNKNOWN. A null handle gives ZLM_RES_ERR_NULL_TASK
// without a report (0 or the documented neutral value where the operation
// returns a count). A lock that cannot be taken ends the process.
#ifndef ZOLMA_CORE_ZOLMASTABLE12_H
#define ZOLMA_CORE_ZOLMASTABLE12_H

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "zolma.h"
#include "zolma/messages/resreport.h"

// The allocator of the layer's arrays, whose sizes often come from the
// caller: memory that cannot be had raises std::bad_alloc, which the frame
// turns into ZLM_RES_ERR_SPACE (the process-wide operator new would end the
// process instead).
template <class T>
struct zlm12_allocator {
  using value_type = T;
  zlm12_allocator() noexcept = default;
  template <class U>
  zlm12_allocator(const zlm12_allocator<U> &) noexcept
  {
  }
  T *allocate(size_t n)
  {
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_alloc();
    void *p = std::malloc(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T *>(p);
  }
  void deallocate(T *p, size_t) noexcept { std::free(p); }
  template <class U>
  bool operator==(const zlm12_allocator<U> &) const noexcept
  {
    return true;
  }
};

template <class T>
using zlm12_vector = std::vector<T, zlm12_allocator<T>>;

// An input solution kept in the handle until the next optimization.
struct zlm12_solution {
  int32_t type = 0;                   // 0 basic, 1 interior-point, 2 integer
  zlm12_vector<double> xx, slx, sux;   // per variable
  zlm12_vector<double> doty_values;    // the constraints' duals, each from its offset
  zlm12_vector<int64_t> doty_lengths;  // per constraint: stored values, 0 = none
  zlm12_vector<int64_t> doty_offsets;  // per constraint: start in doty_values
  zlm12_vector<double> barx, bars;     // matrix variables packed one after another
  zlm12_vector<bool> basic_x, basic_c;
};

constexpr int32_t ZLM12_NUM_STREAMS = 4;

struct zlm12_task {
  std::recursive_mutex lock;
  ZLMtask_t task = nullptr;  // owned, set for the handle's whole life
  // Domains handed out once per handle (-1 until first requested).
  int64_t empty_domain = -1;
  int64_t rzero_domain = -1;
  int64_t r_domain = -1;
  int64_t rplus_domain = -1;
  int64_t rminus_domain = -1;
  int64_t pexp_domain = -1;
  int64_t dexp_domain = -1;
  int64_t objective_row = -1;  // -1: no row chosen
  std::string objective_name;
  zlm12_vector<zlm12_solution> input_solutions;
  std::string server_address;  // empty: optimize locally
  std::string tls_certificate;
  std::string access_token;
  int32_t solution_slots[3] = {0, 0, 0};  // library solution types
  int32_t num_solutions = 0;
  void *error_callback_handle = nullptr;
  zlm12_response_func error_callback = nullptr;
  void *warning_callback_handle = nullptr;
  zlm12_response_func warning_callback = nullptr;
  bool trampoline = false;  // the response trampoline is installed on task
  void *stream_handles[ZLM12_NUM_STREAMS] = {};
  zlm12_stream_func stream_callbacks[ZLM12_NUM_STREAMS] = {};
};

// ---- The frame ------------------------------------------------------------------------------

// Runs work() and turns an escaping exception into a reported code.
template <class Work>
int32_t zlm12_guard(ZLMtask_t task, Work &&work) noexcept
{
  try {
    return work();
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  } catch (...) {
    return resreport_err_unknown(__FILE__, __LINE__, task);
  }
}

// An operation returning a response code.
template <class Work>
int32_t zlm12_call(zlm12_task *h, Work &&work) noexcept
{
  if (!h) return ZLM_RES_ERR_NULL_TASK;
  std::lock_guard<std::recursive_mutex> guard(h->lock);
  return zlm12_guard(h->task, work);
}

// An operation returning a value (a count, a flag) or nothing: fallback for
// a null handle or when the work raised (the failure is reported).
template <class T, class Work>
T zlm12_value(zlm12_task *h, T fallback, Work &&work) noexcept
{
  if (!h) return fallback;
  std::lock_guard<std::recursive_mutex> guard(h->lock);
  T result = fallback;
  zlm12_guard(h->task, [&]() -> int32_t {
    result = work();
    return ZLM_RES_OK;
  });
  return result;
}

template <class Work>
void zlm12_void(zlm12_task *h, Work &&work) noexcept
{
  if (!h) return;
  std::lock_guard<std::recursive_mutex> guard(h->lock);
  zlm12_guard(h->task, [&]() -> int32_t {
    work();
    return ZLM_RES_OK;
  });
}

// ---- Argument checks (reported on the task) -------------------------------------------------

// A single index: below 0 ZLM_RES_ERR_INDEX_IS_TOO_SMALL, at or above items
// ZLM_RES_ERR_INDEX_IS_TOO_LARGE, both with the index and the argument name.
int32_t zlm12_checkindex(ZLMtask_t task, int64_t index, int64_t items, const char *arg);

// A slice (first, count) over items. Form A: count 0 is an empty slice;
// form B: a count of 0 or less is an empty slice. Otherwise first outside
// [0, items) gives ZLM_RES_ERR_FIRST with first, then a negative count or
// first + count above items ZLM_RES_ERR_LAST with first + count. *empty
// tells the caller to do nothing (and return 0).
enum zlm12_sliceform { ZLM12_SLICE_A, ZLM12_SLICE_B };
int32_t zlm12_checkslice(ZLMtask_t task, int64_t first, int64_t count, int64_t items,
                         zlm12_sliceform form, bool *empty);

// A count that sizes an array the layer builds: negative ones are
// ZLM_RES_ERR_ARG_IS_TOO_SMALL with the argument name.
int32_t zlm12_checkcount(ZLMtask_t task, int64_t count, const char *arg);

// The reported error for a library service this build does not contain:
// ZLM_RES_ERR_INTERNAL naming what is missing.
int32_t zlm12_unavailable(ZLMtask_t task, const char *what);

// ---- Counts of the inner task ---------------------------------------------------------------

int32_t zlm12_numvar(ZLMtask_t task);
int32_t zlm12_numbarvar(ZLMtask_t task);
int64_t zlm12_numrow(ZLMtask_t task);
int64_t zlm12_numdomain(ZLMtask_t task);
int64_t zlm12_numcon(ZLMtask_t task);
int64_t zlm12_numdjc(ZLMtask_t task);
int64_t zlm12_numsymmat(ZLMtask_t task);
int32_t zlm12_barvardim(ZLMtask_t task, int32_t j);
// d(d + 1)/2, the number of packed entries of a matrix variable of order d.
int64_t zlm12_packedsize(int32_t dim);

// ---- Shared steps of several families -------------------------------------------------------

// The objective sync: writes the objective row (name "<row>:<objective_name>",
// constant, c and barC) into the inner task's own objective; without a row
// the name is objective_name, c and barC become zero.
int32_t zlm12_sync_objective(zlm12_task *h);
// The input solutions given to the task before a solve: its three
// solutions are deleted, then for each solution type the most recent input
// solution of that type is put (only the vectors the type holds); all
// input solutions are then dropped. A failing put ends it with its code
// and keeps them.
int32_t zlm12_push_input_solutions(zlm12_task *h);
// The solution list after a solve or a read: integer, interior-point, basic,
// each when the task defines it.
void zlm12_collect_solutions(zlm12_task *h);
// The response handler that serves the error and warning callbacks.
ZLMrescodee zlm12_response_trampoline(void *handle, ZLMrescodee code, const char *message);

// The code of the exception being handled while a task file is read or
// written, reported on task: the stream errors by kind (gzip 1067, zstd
// 1068, premature end 1089, file open 1052 with the name, other input
// errors 2563, other stream errors 1050), a raised response code as it is,
// memory exhaustion 1051 when writing and 1050 when reading, anything else
// 1050. Call it only inside a catch clause.
int32_t zlm12_io_failure(ZLMtask_t task, const char *filename, bool writing);

// ---- Reading tasks into the layer's model ---------------------------------------------------

// Format and compression codes of a file name: only what follows the last
// "/" counts; ".gz" and ".zst" give a compressed task-format file, "ptf"
// PTF, "json" and "jtask" JSON, anything else (or nothing) the task format.
void zlm12_classify_file_name(const char *name, int32_t *format, int32_t *compression);
// The value of an "objrow=<integer>" hint (text after the digits ignored);
// false for any other hint or a value outside the 64-bit range.
bool zlm12_parse_objrow(const std::string &hint, int64_t *row);
// The response handler of a task read or built for a handle: the report
// becomes one of the handle's inner task (handle), with its last response,
// its handler or its error and warning channels.
ZLMrescodee zlm12_forward_response(void *handle, ZLMrescodee code, const char *message);
// Installs a task read from a file as the handle's model: refuses
// quadratic terms (ZLM_RES_ERR_TASK_INCOMPATIBLE), adopts a task in the
// layer's own shape (*source becomes null, the handle owns it) or builds
// a new task in that shape from it (*source stays the caller's). The
// objective row comes from the "objrow" hint when found. On failure the
// handle keeps its old model.
int32_t zlm12_convert_task(zlm12_task *h, ZLMtask_t *source, int64_t objrow, bool found);

// The result of converting a classic task: the new task and the indexes of
// the domains the handle caches (-1 where not made).
struct zlm12_conversion {
  ZLMtask_t task = nullptr;
  int64_t empty_domain = -1;
  int64_t r_domain = -1;
  int64_t rzero_domain = -1;
  int64_t rplus_domain = -1;
  int64_t rminus_domain = -1;
  int64_t pexp_domain = -1;
  int64_t dexp_domain = -1;
  int64_t objective_row = -1;
};
// Builds the new task from source (only read); reports reach owner through
// zlm12_forward_response. On failure nothing is left of the new task.
int32_t zlm12_convert_classic(ZLMtask_t owner, ZLMtask_t source, int64_t objrow,
                              zlm12_conversion *out);

#endif
