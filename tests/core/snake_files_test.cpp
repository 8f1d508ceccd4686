// Task files through the snake-case interface: the file-name rule, the
// "objrow" hint, exceptions of the streams turned into codes, the entry
// points while the format services are missing, and the installing of a
// read task: adoption of the layer's own shape and conversion of a classic
// task.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

#include "cpub/gio.h"
#include "snake_fixture.h"
#include "zolma/zolmagenname.h"

namespace {

std::string tempname(const char *name)
{
  const char *dir = std::getenv("ZOLMA_TEST_TMP");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

std::string accname(ZLMtask_t task, int64_t i)
{
  char name[64] = "";
  EXPECT_EQ(ZLM_getaccname(task, i, sizeof name, name), 0);
  return name;
}

struct Acc {
  int32_t type;
  int64_t dim;
  std::vector<int64_t> rows;
  std::vector<double> b;
};

Acc acc(ZLMtask_t task, int64_t i)
{
  Acc a;
  int64_t d = -1;
  EXPECT_EQ(ZLM_getaccdomain(task, i, &d), 0);
  EXPECT_EQ(ZLM_getdomaintype(task, d, &a.type), 0);
  EXPECT_EQ(ZLM_getaccn(task, i, &a.dim), 0);
  a.rows.resize(static_cast<size_t>(a.dim));
  a.b.resize(static_cast<size_t>(a.dim));
  EXPECT_EQ(ZLM_getaccafeidxlist(task, i, a.rows.data()), 0);
  EXPECT_EQ(ZLM_getaccb(task, i, a.b.data()), 0);
  return a;
}

std::vector<std::pair<int32_t, double>> frow(ZLMtask_t task, int64_t i)
{
  int32_t nz = 0;
  EXPECT_EQ(ZLM_getafefrownumnz(task, i, &nz), 0);
  std::vector<int32_t> v(static_cast<size_t>(nz));
  std::vector<double> c(static_cast<size_t>(nz));
  EXPECT_EQ(ZLM_getafefrow(task, i, &nz, v.data(), c.data()), 0);
  std::vector<std::pair<int32_t, double>> row;
  for (int32_t k = 0; k < nz; ++k) row.emplace_back(v[k], c[k]);
  return row;
}

// A classic task on the global environment, deleted at the end.
struct ClassicTask {
  ZLMtask_t task = nullptr;
  ClassicTask() { EXPECT_EQ(ZLM_makeemptytask(nullptr, &task), 0); }
  ~ClassicTask() { ZLM_deletetask(&task); }
};

}  // namespace

TEST(SnakeFileNames, FormatAndCompressionFromTheName)
{
  struct Case {
    const char *name;
    int32_t format, compression;
  };
  const Case cases[] = {
      {"m.task", 1, 0},        {"m.json", 2, 0},          {"m.jtask", 2, 0},
      {"m.ptf", 0, 0},         {"m.PTF", 1, 0},           {"m.txt", 1, 0},
      {"model", 1, 0},         {"m.ptf.gz", 1, 1},        {"m.json.zst", 1, 2},
      {"dir/sub.d/model", 1, 0}, {"a\\b.ptf", 0, 0},      {"dir/", 1, 0},
      {"m.", 1, 0},
  };
  for (const Case &c : cases) {
    int32_t format = -1, compression = -1;
    zlm12_classify_file_name(c.name, &format, &compression);
    EXPECT_EQ(format, c.format) << c.name;
    EXPECT_EQ(compression, c.compression) << c.name;
  }
}

TEST(SnakeFileNames, ObjectiveRowHints)
{
  struct Case {
    const char *hint;
    bool counts;
    int64_t row;
  };
  const Case cases[] = {
      {"objrow=2", true, 2},
      {"objrow=-3", true, -3},
      {"objrow=12x", true, 12},
      {"objrow=9223372036854775807", true, INT64_MAX},
      {"objrow=-9223372036854775808", true, INT64_MIN},
      {"objrow=99999999999999999999", false, 0},
      {"objrow=9223372036854775808", false, 0},
      {"objrow=", false, 0},
      {"objrow=-", false, 0},
      {"objrow", false, 0},
      {"objrows=1", false, 0},
      {"zolmaver=12", false, 0},
  };
  for (const Case &c : cases) {
    int64_t row = 0;
    EXPECT_EQ(zlm12_parse_objrow(c.hint, &row), c.counts) << c.hint;
    if (c.counts) EXPECT_EQ(row, c.row) << c.hint;
  }
}

// The table of stream exceptions, tried in order (the gzip format error is
// an input error and is matched before the input errors).
TEST_F(SnakeTest, StreamExceptionsBecomeCodes)
{
  using thrower = std::function<void()>;
  const char *f = "test";
  struct Case {
    thrower raise;
    int32_t reading, writing;
    const char *message;
  };
  const Case cases[] = {
      {[&] { throw ZLM::IO::FileOpenError(f, 1); }, 1052, 1052,
       "An error occurred while opening file 'm.task'.\n"},
      {[&] { throw ZLM::IO::GZipError(f, 1, -3); }, 1067, 1067,
       "Encountered error -3 in GZIP stream\n"},
      {[&] { throw ZLM::IO::GZipFormatError(f, 1); }, 1067, 1067,
       "Encountered error 0 in GZIP stream\n"},
      {[&] { throw ZLM::IO::ZSTDError(f, 1, 10); }, 1068, 1068, nullptr},
      {[&] { throw ZLM::IO::ZSTDFormatError(f, 1); }, 1068, 1068, nullptr},
      {[&] { throw ZLM::IO::CompressedStreamPrematureEOFError(f, 1); }, 1089, 1089, nullptr},
      {[&] { throw ZLM::IO::IncompleteIOError(f, 1, 5); }, 2563, 2563, nullptr},
      {[&] { throw ZLM::IO::InvalidStreamWriteException(f, 1); }, 1050, 1050, nullptr},
      {[&] { throw ZLM::ZolmaError(1178); }, 1178, 1178, nullptr},
      {[&] { throw std::bad_alloc(); }, 1050, 1051, nullptr},
      {[&] { throw 7; }, 1050, 1050, nullptr},
  };
  for (const Case &c : cases) {
    for (const bool writing : {false, true}) {
      int32_t code = -1;
      try {
        c.raise();
      } catch (...) {
        code = zlm12_io_failure(h->task, "m.task", writing);
      }
      EXPECT_EQ(code, writing ? c.writing : c.reading);
      if (c.message) EXPECT_EQ(lastmsg(), c.message);
    }
  }
}

// A task written in the task format reads back into the layer; missing
// files, unreadable files, unknown codes and the write function are handled
// by the layer with the library's codes.
TEST_F(SnakeTest, TaskFilesThroughTheLayer)
{
  ASSERT_GE(ZLM12_append_vars(h, 3), 0);
  const std::string path = tempname("snake_roundtrip.task");
  EXPECT_EQ(ZLM12_write_task_to_file(h, path.c_str()), 0);
  zlm12_task *back = ZLM12_new_task();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ZLM12_read_from_file(back, path.c_str()), 0);
  EXPECT_EQ(ZLM12_get_num_var(back), 3);
  ZLM12_delete_task(back);

  int calls = 0;
  auto count = [](void *handle, const void *, size_t n) -> int64_t {
    ++*static_cast<int *>(handle);
    return static_cast<int64_t>(n);
  };
  EXPECT_EQ(ZLM12_write_task_to_handle(h, 1, 7, &calls, count), 0);
  EXPECT_EQ(ZLM12_write_task_to_handle(h, 9, 0, &calls, count), 0);
  EXPECT_EQ(calls, 0);

  EXPECT_EQ(ZLM12_read_from_file(h, "nofile.task"), ZLM_RES_ERR_FILE_OPEN);
  EXPECT_EQ(lastmsg(), "An error occurred while opening file 'nofile.task'.\n");
  std::ofstream(path) << "text";
  EXPECT_NE(ZLM12_read_from_file(h, path.c_str()), 0);
  EXPECT_EQ(ZLM12_get_num_var(h), 3);  // a failed read leaves the model as it was

  EXPECT_EQ(ZLM12_write_solution_to_file(h, "no/such/dir/s.b"), ZLM_RES_ERR_FILE_OPEN);
  EXPECT_EQ(lastmsg(), "An error occurred while opening file 'no/such/dir/s.b'.\n");
  EXPECT_EQ(ZLM12_write_solution_to_handle(h, 0, 0, nullptr, nullptr), ZLM_RES_ERR_INTERNAL);
  EXPECT_NE(lastmsg().find("ZLM12_write_solution_to_handle is not implemented"),
            std::string::npos);
  std::remove(path.c_str());
}

// The classic constraints become rows with one-dimensional constraints,
// named after the constraint; a nonzero objective becomes row 0.
TEST_F(SnakeTest, ConvertingClassicConstraintsAndObjective)
{
  ClassicTask src;
  ZLMtask_t t = src.task;
  ASSERT_EQ(ZLM_appendvars(t, 2), 0);
  ASSERT_EQ(ZLM_appendcons(t, 4), 0);
  const int32_t sub[] = {0, 1};
  const double val[] = {1.0, 1.0};
  ASSERT_EQ(ZLM_putarow(t, 0, 2, sub, val), 0);
  ASSERT_EQ(ZLM_putconbound(t, 0, ZLM_BK_RA, 1.0, 3.0), 0);
  ASSERT_EQ(ZLM_putconbound(t, 1, ZLM_BK_FX, 2.0, 2.0), 0);
  ASSERT_EQ(ZLM_putconbound(t, 2, ZLM_BK_FR, 0.0, 0.0), 0);
  ASSERT_EQ(ZLM_putconbound(t, 3, ZLM_BK_LO, 5.0, 0.0), 0);
  ASSERT_EQ(ZLM_putconname(t, 0, "r"), 0);
  ASSERT_EQ(ZLM_putconname(t, 1, "eq"), 0);
  ASSERT_EQ(ZLM_putconname(t, 3, "cap"), 0);
  ASSERT_EQ(ZLM_putcj(t, 0, 2.0), 0);
  ASSERT_EQ(ZLM_putcfix(t, 1.0), 0);
  ASSERT_EQ(ZLM_putobjname(t, "total"), 0);
  ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 3), 0);
  ASSERT_EQ(ZLM_putintparam(t, 186, 1), 0);
  ASSERT_EQ(ZLM_putdouparam(t, ZLM_DPAR_OPTIMIZER_MAX_TIME, 60.0), 0);
  ASSERT_EQ(ZLM_putstrparam(t, ZLM_SPAR_REMOTE_QUORVANE_HOST, "http://elsewhere"), 0);
  ASSERT_EQ(ZLM12_append_sol(h, 0), 0);

  ZLMtask_t source = t;
  ASSERT_EQ(zlm12_convert_task(h, &source, -1, false), 0);
  EXPECT_EQ(source, t);  // converted, not adopted
  ZLMtask_t n = h->task;
  EXPECT_EQ(frow(n, 0), (std::vector<std::pair<int32_t, double>>{{0, 2.0}}));
  double g = 0;
  EXPECT_EQ(ZLM_getafeg(n, 0, &g), 0);
  EXPECT_EQ(g, 1.0);
  EXPECT_EQ(frow(n, 1), (std::vector<std::pair<int32_t, double>>{{0, 1.0}, {1, 1.0}}));
  int64_t row = -1;
  int32_t isset = 0;
  ZLM12_get_obj_row(h, &row, &isset);
  EXPECT_EQ(row, 0);
  char name[32];
  ZLM12_get_obj_name(h, sizeof name, name);
  EXPECT_STREQ(name, "total");

  ASSERT_EQ(ZLM12_get_num_con(h), 5);
  const Acc lb = acc(n, 0), ub = acc(n, 1), eq = acc(n, 2), fr = acc(n, 3), lo = acc(n, 4);
  EXPECT_EQ(lb.type, ZLM_DOMAIN_RPLUS);
  EXPECT_EQ(lb.rows, (std::vector<int64_t>{1}));
  EXPECT_EQ(lb.b, (std::vector<double>{1.0}));
  EXPECT_EQ(ub.type, ZLM_DOMAIN_RMINUS);
  EXPECT_EQ(ub.b, (std::vector<double>{3.0}));
  EXPECT_EQ(eq.type, ZLM_DOMAIN_RZERO);
  EXPECT_EQ(eq.b, (std::vector<double>{2.0}));
  EXPECT_EQ(fr.type, ZLM_DOMAIN_R);
  EXPECT_EQ(fr.b, (std::vector<double>{0.0}));
  EXPECT_EQ(lo.rows, (std::vector<int64_t>{4}));
  EXPECT_EQ(accname(n, 0), "con0-lb-r");
  EXPECT_EQ(accname(n, 1), "con0-ub-r");
  EXPECT_EQ(accname(n, 2), "con1-eq");
  EXPECT_EQ(accname(n, 3), "");
  EXPECT_EQ(accname(n, 4), "con3-cap");

  // The handle's cached domains are the ones the conversion made.
  int64_t rplus = -1;
  EXPECT_EQ(ZLM12_get_domain_rplus(h, &rplus), 0);
  EXPECT_EQ(rplus, 1);
  EXPECT_EQ(ZLM12_get_num_domain(h), 5);

  // Integer and double parameters come along; string parameters and the
  // input solutions do not.
  int32_t v = 0;
  double d = 0;
  EXPECT_EQ(ZLM_getintparam(n, ZLM_IPAR_LOG, &v), 0);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(ZLM_getintparam(n, 186, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(ZLM_getdouparam(n, ZLM_DPAR_OPTIMIZER_MAX_TIME, &d), 0);
  EXPECT_EQ(d, 60.0);
  int32_t len = -1;
  EXPECT_EQ(ZLM_getstrparamlen(n, ZLM_SPAR_REMOTE_QUORVANE_HOST, &len), 0);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(ZLM12_get_num_input_solutions(h), 0);
}

// Constraints over linear domains split into one per row; other domains
// are made anew; legacy cones become rows of their members.
TEST_F(SnakeTest, ConvertingDomainsConesAndDisjunctions)
{
  ClassicTask src;
  ZLMtask_t t = src.task;
  ASSERT_EQ(ZLM_appendvars(t, 8), 0);
  ASSERT_EQ(ZLM_appendafes(t, 9), 0);
  int64_t rp3 = -1, rp1 = -1, q3 = -1, rp2 = -1;
  ASSERT_EQ(ZLM_appendrplusdomain(t, 3, &rp3), 0);
  ASSERT_EQ(ZLM_appendrplusdomain(t, 1, &rp1), 0);
  ASSERT_EQ(ZLM_appendquadraticconedomain(t, 3, &q3), 0);
  ASSERT_EQ(ZLM_appendrplusdomain(t, 2, &rp2), 0);
  const int64_t rows3[] = {0, 1, 2};
  const double b3[] = {1, 2, 3};
  ASSERT_EQ(ZLM_appendacc(t, rp3, 3, rows3, b3), 0);
  ASSERT_EQ(ZLM_appendacc(t, rp1, 1, rows3, nullptr), 0);
  ASSERT_EQ(ZLM_putaccname(t, 0, "c"), 0);
  ASSERT_EQ(ZLM_putaccname(t, 1, "single"), 0);
  // A disjunction: the quadratic cone over rows 3-5, or R-plus of 2 over 6-7.
  ASSERT_EQ(ZLM_appenddjcs(t, 1), 0);
  const int64_t djcdoms[] = {q3, rp2}, djcrows[] = {3, 4, 5, 6, 7}, sizes[] = {1, 1};
  ASSERT_EQ(ZLM_putdjc(t, 0, 2, djcdoms, 5, djcrows, nullptr, 2, sizes), 0);
  const int32_t members[] = {4, 2, 7};
  ASSERT_EQ(ZLM_appendcone(t, ZLM_CT_QUAD, 0.0, 3, members), 0);
  ASSERT_EQ(ZLM_putconename(t, 0, "k"), 0);
  const int32_t zero[] = {0, 1};
  ASSERT_EQ(ZLM_appendcone(t, ZLM_CT_ZERO, 0.0, 2, zero), 0);
  const int32_t pow[] = {3, 5, 6};
  ASSERT_EQ(ZLM_appendcone(t, ZLM_CT_PPOW, 0.3, 3, pow), 0);

  ZLMtask_t source = t;
  ASSERT_EQ(zlm12_convert_task(h, &source, -1, false), 0);
  ZLMtask_t n = h->task;
  int64_t row = 0;
  int32_t isset = 1;
  ZLM12_get_obj_row(h, &row, &isset);
  EXPECT_EQ(isset, 0);  // an all-zero objective makes no row

  // 3 + 1 from the constraints, then 1 + 2 + 1 from the cones.
  ASSERT_EQ(ZLM12_get_num_con(h), 8);
  for (int64_t i = 0; i < 3; ++i) {
    const Acc a = acc(n, i);
    EXPECT_EQ(a.dim, 1);
    EXPECT_EQ(a.rows, (std::vector<int64_t>{i}));
    EXPECT_EQ(a.b, (std::vector<double>{double(i + 1)}));
    EXPECT_EQ(accname(n, i), "c");
  }
  EXPECT_EQ(accname(n, 3), "single");

  // The quadratic cone: rows 9-11 with 1.0 on x4, x2, x7.
  const Acc cone = acc(n, 4);
  EXPECT_EQ(cone.type, ZLM_DOMAIN_QUADRATIC_CONE);
  EXPECT_EQ(cone.rows, (std::vector<int64_t>{9, 10, 11}));
  EXPECT_EQ(frow(n, 10), (std::vector<std::pair<int32_t, double>>{{2, 1.0}}));
  EXPECT_EQ(accname(n, 4), "k");
  EXPECT_EQ(acc(n, 5).type, ZLM_DOMAIN_RZERO);
  EXPECT_EQ(acc(n, 6).rows, (std::vector<int64_t>{13}));
  int64_t pd = -1;
  double alphas[2];
  ASSERT_EQ(ZLM_getaccdomain(n, 7, &pd), 0);
  ASSERT_EQ(ZLM_getpowerdomainalpha(n, pd, alphas), 0);
  EXPECT_EQ(alphas[0], 0.3);
  EXPECT_EQ(alphas[1], 0.7);

  // The disjunction's second term now holds two one-dimensional domains.
  int64_t termsizes[2] = {-1, -1};
  ASSERT_EQ(ZLM_getdjctermsizelist(n, 0, termsizes), 0);
  EXPECT_EQ(termsizes[0], 1);
  EXPECT_EQ(termsizes[1], 2);
}

TEST_F(SnakeTest, ConvertingKeepsTheObjectiveRowHintOrDropsAZeroObjective)
{
  ClassicTask src;
  ASSERT_EQ(ZLM_appendvars(src.task, 1), 0);
  ASSERT_EQ(ZLM_appendafes(src.task, 3), 0);
  ZLMtask_t source = src.task;
  ASSERT_EQ(zlm12_convert_task(h, &source, 2, true), 0);
  int64_t row = -1;
  int32_t isset = 0;
  ZLM12_get_obj_row(h, &row, &isset);
  EXPECT_EQ(row, 2);
  ASSERT_EQ(zlm12_convert_task(h, &source, 3, true), 0);  // beyond the rows
  ZLM12_get_obj_row(h, &row, &isset);
  EXPECT_EQ(isset, 0);
}

// Quadratic terms are refused and the handle keeps its model.
TEST_F(SnakeTest, QuadraticTasksAreRefused)
{
  ASSERT_EQ(ZLM12_append_rows(h, 2), 0);
  ZLMtask_t before = h->task;
  for (const bool objective : {true, false}) {
    ClassicTask src;
    ASSERT_EQ(ZLM_appendvars(src.task, 1), 0);
    ASSERT_EQ(ZLM_appendcons(src.task, 2), 0);
    const int32_t i = 0;
    const double q = 1.0;
    if (objective)
      ASSERT_EQ(ZLM_putqobj(src.task, 1, &i, &i, &q), 0);
    else
      ASSERT_EQ(ZLM_putqconk(src.task, 1, 1, &i, &i, &q), 0);
    // As a read does, the temporary task reports to the handle's task.
    ASSERT_EQ(ZLM_putresponsefunc(src.task, zlm12_forward_response, h->task), 0);
    ZLMtask_t source = src.task;
    EXPECT_EQ(zlm12_convert_task(h, &source, -1, false), ZLM_RES_ERR_TASK_INCOMPATIBLE);
    EXPECT_EQ(lastmsg(), "The Task file is incompatible with this platform.\n");
    EXPECT_EQ(h->task, before);
    EXPECT_EQ(ZLM12_get_num_row(h), 2);
  }
}

namespace {

// A task in the shape the layer writes: the handle's model after the
// objective sync, copied.
ZLMtask_t layershaped(zlm12_task *model)
{
  EXPECT_EQ(zlm12_sync_objective(model), 0);
  ZLMtask_t copy = nullptr;
  EXPECT_EQ(ZLM_clonetask(model->task, &copy), 0);
  return copy;
}

}  // namespace

// A task in the layer's own shape is taken over as it is; the handle's
// state comes back from it and its callbacks move along.
TEST_F(SnakeTest, AdoptingTheLayersOwnShape)
{
  zlm12_task *model = ZLM12_new_task();
  ASSERT_NE(model, nullptr);
  int64_t rplus = -1, qc = -1;
  ASSERT_EQ(ZLM12_append_vars(model, 1), 0);
  ASSERT_EQ(ZLM12_append_rows(model, 3), 0);
  ASSERT_EQ(ZLM12_get_domain_rplus(model, &rplus), 0);
  ASSERT_EQ(ZLM12_get_domain_quadratic_cone(model, 2, &qc), 0);
  ASSERT_EQ(ZLM12_append_cons_seq(model, 1, qc, 0, 2, nullptr), 0);
  ASSERT_EQ(ZLM12_put_obj_row(model, 2), 0);
  ASSERT_EQ(ZLM12_put_obj_name(model, "cost"), 0);
  ZLMtask_t file = layershaped(model);
  ASSERT_EQ(ZLM_putstrparam(file, ZLM_SPAR_REMOTE_QUORVANE_HOST, "http://elsewhere"), 0);

  TextSink sink;
  ASSERT_EQ(ZLM12_put_stream_callback(h, 0, &sink, TextSink::receive), 0);
  ZLMtask_t old = h->task;
  ZLM_echotask(old, ZLM_STREAM_MSG, "before\n");
  ZLMtask_t source = file;
  ASSERT_EQ(zlm12_convert_task(h, &source, 2, true), 0);
  EXPECT_EQ(source, nullptr);
  EXPECT_EQ(h->task, file);
  int64_t row = -1, again = -1;
  int32_t isset = 0;
  ZLM12_get_obj_row(h, &row, &isset);
  EXPECT_EQ(row, 2);
  char name[16];
  ZLM12_get_obj_name(h, sizeof name, name);
  EXPECT_STREQ(name, "cost");
  EXPECT_EQ(ZLM12_get_domain_rplus(h, &again), 0);
  EXPECT_EQ(again, rplus);
  EXPECT_EQ(ZLM12_get_num_domain(h), ZLM12_get_num_domain(model));
  EXPECT_EQ(ZLM12_get_num_con(h), 1);
  int32_t len = -1;
  EXPECT_EQ(ZLM_getstrparamlen(h->task, ZLM_SPAR_REMOTE_QUORVANE_HOST, &len), 0);
  EXPECT_EQ(len, 0);
  ZLM_echotask(h->task, ZLM_STREAM_MSG, "after\n");
  EXPECT_EQ(sink.text, "before\nafter\n");

  // Without a hint the classic objective becomes a new row.
  ZLMtask_t second = layershaped(model);
  source = second;
  ASSERT_EQ(zlm12_convert_task(h, &source, -1, false), 0);
  ZLM12_get_obj_row(h, &row, &isset);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(ZLM12_get_num_row(h), 4);
  ZLM12_delete_task(model);
}

// Any point of the shape that fails leads to a conversion.
TEST_F(SnakeTest, AdoptionTest)
{
  struct Case {
    const char *objname;
    bool classic;
    bool adopted;
  };
  for (const Case &c : {Case{"2:cost", false, true}, Case{":cost", false, true},
                        Case{"cost", false, false}, Case{"x2:cost", false, false},
                        Case{"2:cost", true, false}}) {
    zlm12_task *model = ZLM12_new_task();
    ASSERT_EQ(ZLM12_append_rows(model, 1), 0);
    ZLMtask_t file = layershaped(model);
    ASSERT_EQ(ZLM_putobjname(file, c.objname), 0);
    if (c.classic) ASSERT_EQ(ZLM_appendcons(file, 1), 0);
    ZLMtask_t source = file;
    ASSERT_EQ(zlm12_convert_task(h, &source, -1, false), 0);
    EXPECT_EQ(h->task == file, c.adopted) << c.objname;
    ZLM_deletetask(&source);
    ZLM12_delete_task(model);
  }
}
