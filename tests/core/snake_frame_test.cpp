// The handle and its call frame: creation and copies, the last response,
// the names of codes, exceptions turned into response codes, null handles
// and null arrays, and calls from two threads serialized by the handle's
// lock.
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

#include "snake_fixture.h"

TEST_F(SnakeTest, FreshHandleHoldsTheEmptyDomainAndNoResponse)
{
  EXPECT_EQ(ZLM12_get_num_domain(h), 1);
  EXPECT_EQ(lastcode(), 0);
  EXPECT_EQ(ZLM12_get_last_resp_msg_len(h), 0);
  ZLM12_delete_task(nullptr);
}

// The message is cut to the buffer, which always ends in a zero.
TEST_F(SnakeTest, LastResponseMessageIsCutToTheBuffer)
{
  double l = 0, u = 0;
  ASSERT_EQ(ZLM12_get_var_bound(h, 5, &l, &u), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  const std::string full = "The index value 5 occurring in argument 'j' is too large.\n";
  EXPECT_EQ(ZLM12_get_last_resp_msg_len(h), static_cast<int64_t>(full.size()) + 1);
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(ZLM12_get_last_resp_msg(h, buffer, 4), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_STREQ(buffer, "The");
  EXPECT_EQ(ZLM12_get_last_resp_msg(h, buffer, 0), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(buffer[4], 'x');
}

TEST(SnakeCodes, NamesAndDescriptions)
{
  struct Case {
    int32_t code;
    const char *name, *descr;
  };
  for (const Case &c : {Case{0, "OK", "No error occurred."}, Case{1051, "ERR_SPACE", nullptr},
                        Case{100000, "TRM_MAX_ITERATIONS", nullptr},
                        Case{41, "<unknown>", "<n/a>"}}) {
    EXPECT_STREQ(ZLM12_get_resp_name(c.code), c.name);
    EXPECT_STREQ(ZLM12_get_trm_name(c.code), c.name);
    if (c.descr) EXPECT_STREQ(ZLM12_get_resp_descr(c.code), c.descr);
    EXPECT_STREQ(ZLM12_get_trm_descr(c.code), ZLM12_get_resp_descr(c.code));
  }
  EXPECT_STREQ(ZLM12_get_callback_code_name(0), "BEGIN_BI");
  EXPECT_STREQ(ZLM12_get_callback_code_name(153), "WRITE_OPF");
  EXPECT_STREQ(ZLM12_get_callback_code_name(154), "<unknown>");
  EXPECT_STREQ(ZLM12_get_callback_code_name(-1), "<unknown>");
  int32_t major = 0, minor = 0, revision = 0;
  EXPECT_EQ(ZLM12_get_version(&major, &minor, &revision), 0);
  EXPECT_EQ(major * 10000 + minor * 100 + revision, 120002);
  EXPECT_EQ(ZLM12_get_version(nullptr, nullptr, nullptr), 0);
}

// Every operation answers a null handle with a code, a neutral value or
// nothing, without touching memory.
TEST(SnakeNullHandle, IsRefusedWithoutAReport)
{
  EXPECT_EQ(ZLM12_append_vars(nullptr, 1), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(ZLM12_get_num_var(nullptr), 0);
  EXPECT_EQ(ZLM12_get_last_resp(nullptr), 0);
  EXPECT_EQ(ZLM12_get_var_name_len2(nullptr, 0), -1);
  EXPECT_EQ(ZLM12_new_task_from_task(nullptr), nullptr);
  ZLM12_put_obj_sense(nullptr, 1);
  EXPECT_EQ(ZLM12_reserve_num_nz(nullptr, -5), 0);
  zlm12_task *none = nullptr;
  EXPECT_EQ(ZLM12_optimize_batch(0, -1, 1, 1, &none, nullptr, nullptr), ZLM_RES_ERR_NULL_TASK);
}

// A null array where the layer has entries to read is refused with
// ZLM_RES_ERR_NULL_POINTER naming the argument, and nothing is stored; a
// count the caller leaves out is skipped.
TEST_F(SnakeTest, NullArraysAreRefused)
{
  ASSERT_EQ(ZLM12_append_vars(h, 2), 0);
  ASSERT_EQ(ZLM12_append_rows(h, 2), 0);
  const int32_t vars[] = {0, 1}, nzs[] = {1, 1};
  const int64_t rows[] = {0, 1}, nzs64[] = {1, 1};
  const double values[] = {1.0, 2.0};
  struct Case {
    const char *arg;
    std::function<int32_t()> call;
  };
  const std::vector<Case> cases = {
      {"types", [&] { return ZLM12_put_var_type_slice(h, 0, 2, nullptr); }},
      {"types", [&] { return ZLM12_put_var_type_list(h, 2, vars, nullptr); }},
      {"types", [&] { return ZLM12_get_var_type_slice(h, 0, 2, nullptr); }},
      {"upper", [&] { return ZLM12_put_var_bound_slice(h, 0, 2, values, nullptr); }},
      {"lower", [&] { return ZLM12_put_var_low_bound_slice(h, 0, 2, nullptr); }},
      {"nzs", [&] { return ZLM12_put_row_slice(h, 0, 2, nullptr, vars, values); }},
      {"vars", [&] { return ZLM12_put_row_list(h, 2, rows, nzs, nullptr, nullptr); }},
      {"rows", [&] { return ZLM12_put_col_slice(h, 0, 2, nzs64, nullptr, values); }},
      {"nzs", [&] { return ZLM12_put_col_list(h, 2, vars, nullptr, nullptr, nullptr); }},
      {"numterms", [&] { return ZLM12_put_bar_row(h, 0, 1, vars, nullptr, rows, values); }},
      {"nzs", [&] { return ZLM12_get_row_slice(h, 0, 2, 2, nullptr, nullptr, nullptr); }},
      {"values", [&] { return ZLM12_put_all_double_params(h, 3, nullptr); }},
      {"write", [&] { return ZLM12_write_task_to_handle(h, 0, 0, nullptr, nullptr); }},
      {"read", [&] { return ZLM12_read_from_handle(h, 0, 0, nullptr, nullptr); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(c.call(), ZLM_RES_ERR_NULL_POINTER);
    EXPECT_EQ(lastmsg(), std::string("Argument '") + c.arg + "' is unexpectedly a null pointer.\n");
  }
  int64_t nz = -1;
  ASSERT_EQ(ZLM_getafefnumnz(h->task, &nz), 0);
  EXPECT_EQ(nz, 0);
  EXPECT_EQ(ZLM12_get_col_num_nz(h, 0, nullptr), 0);
  ZLM12_get_all_int_params(h, 5, nullptr);
}

// An exception raised inside an operation becomes a reported code: memory
// exhaustion ZLM_RES_ERR_SPACE, anything else ZLM_RES_ERR_UNKNOWN.
TEST_F(SnakeTest, ExceptionsBecomeResponseCodes)
{
  EXPECT_EQ(zlm12_guard(h->task, []() -> int32_t { throw std::bad_alloc(); }), ZLM_RES_ERR_SPACE);
  EXPECT_EQ(lastmsg(), "A (potentially) large memory allocation has failed.\n");
  EXPECT_EQ(zlm12_guard(h->task, []() -> int32_t { throw std::runtime_error("x"); }),
            ZLM_RES_ERR_UNKNOWN);
  EXPECT_EQ(lastmsg(), "Unknown error.\n");

  // A count the layer cannot hold: refused with a code, the handle intact.
  ASSERT_EQ(ZLM12_append_sol(h, 1), 0);
  const double value = 1.0;
  EXPECT_EQ(ZLM12_put_sol_barx(h, 0, int64_t{1} << 58, &value), ZLM_RES_ERR_SPACE);
  EXPECT_EQ(ZLM12_put_sol_barx(h, 0, -1, &value), ZLM_RES_ERR_ARG_IS_TOO_SMALL);
  EXPECT_EQ(ZLM12_put_sol_barx(h, 0, 1, &value), 0);
}

// A copy shares the cached domains and the objective row (they name the
// same items in the cloned task) but nothing else of the handle.
TEST_F(SnakeTest, CopyKeepsDomainsAndObjectiveRowOnly)
{
  int64_t rplus = -1;
  ASSERT_EQ(ZLM12_get_domain_rplus(h, &rplus), 0);
  ASSERT_EQ(ZLM12_append_rows(h, 2), 0);
  ASSERT_EQ(ZLM12_put_obj_row(h, 1), 0);
  ASSERT_EQ(ZLM12_put_obj_name(h, "cost"), 0);
  ASSERT_EQ(ZLM12_append_sol(h, 0), 0);
  ZLM12_put_remote_solver(h, "http://127.0.0.1:1", nullptr);
  zlm12_task *copy = ZLM12_new_task_from_task(h);
  ASSERT_NE(copy, nullptr);
  int64_t again = -1, row = -1;
  int32_t isset = 0;
  EXPECT_EQ(ZLM12_get_domain_rplus(copy, &again), 0);
  EXPECT_EQ(again, rplus);
  EXPECT_EQ(ZLM12_get_num_domain(copy), 2);
  ZLM12_get_obj_row(copy, &row, &isset);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(ZLM12_get_obj_name_len(copy), 0);
  EXPECT_EQ(ZLM12_get_num_input_solutions(copy), 0);
  EXPECT_TRUE(copy->server_address.empty());
  EXPECT_EQ(ZLM12_append_rows(copy, 1), 0);
  EXPECT_EQ(ZLM12_get_num_row(h), 2);
  ZLM12_delete_task(copy);
}

namespace {

// A stream callback that holds its thread inside the operation that
// produced the output.
struct SlowSink {
  std::atomic<bool> inside{false};
  std::atomic<bool> finished{false};
  static void receive(void *handle, const char *)
  {
    auto *s = static_cast<SlowSink *>(handle);
    if (s->inside.exchange(true)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    s->finished = true;
  }
};

}  // namespace

// While one thread is inside an operation (here held in a stream callback
// by the report of a bad index), a second thread's operation on the same
// handle waits for it to end.
TEST_F(SnakeTest, CallsFromTwoThreadsAreSerialized)
{
  SlowSink sink;
  ASSERT_EQ(ZLM12_put_stream_callback(h, 3, &sink, SlowSink::receive), 0);
  std::thread first([&] {
    double l = 0, u = 0;
    ZLM12_get_var_bound(h, 9, &l, &u);
  });
  while (!sink.inside) std::this_thread::yield();
  EXPECT_EQ(ZLM12_append_vars(h, 1), 0);
  EXPECT_TRUE(sink.finished);
  first.join();

  // Many small appends from two threads add up.
  auto appender = [&] {
    for (int k = 0; k < 500; ++k) ZLM12_append_rows(h, 1);
  };
  std::thread a(appender), b(appender);
  a.join();
  b.join();
  EXPECT_EQ(ZLM12_get_num_row(h), 1000);
}
