// Optimization through the snake-case interface (objective sync, input
// solutions, callbacks, the solution list) and the solution queries in the
// layer's encodings. The task's solutions are set by hand where a solve is
// not needed.
#include "snake_fixture.h"
#include "zolma/zolmasol.h"

namespace {

// A handle with 2 variables, 3 rows, a quadratic-cone constraint of
// dimension 2 over rows 0 and 1 and one of dimension 1 over row 2, and a
// matrix variable of order 2.
class SnakeSolutionTest : public SnakeTest {
protected:
  void SetUp() override
  {
    SnakeTest::SetUp();
    ASSERT_EQ(ZLM12_append_vars(h, 2), 0);
    ASSERT_EQ(ZLM12_append_rows(h, 3), 0);
    ASSERT_EQ(ZLM12_append_barvar(h, 2), 0);
    int64_t q2 = -1, rplus = -1;
    ASSERT_EQ(ZLM12_get_domain_quadratic_cone(h, 2, &q2), 0);
    ASSERT_EQ(ZLM12_get_domain_rplus(h, &rplus), 0);
    const int64_t rows[] = {0, 1};
    ASSERT_EQ(ZLM12_append_con(h, q2, 2, rows, nullptr), 0);
    const int64_t last = 2;
    ASSERT_EQ(ZLM12_append_con(h, rplus, 1, &last, nullptr), 0);
  }

  // Defines library solution s with the given statuses and x = xx.
  void define(int32_t s, int32_t prosta, int32_t solsta, std::vector<double> xx)
  {
    ASSERT_EQ(ZLM_putxxslice(h->task, s, 0, 2, xx.data()), 0);
    zolmasol_setprosta(h->task, s, prosta);
    zolmasol_setsolsta(h->task, s, solsta);
  }
};

struct Progress {
  std::vector<int32_t> codes;
  int32_t numiinf = 0, numliinf = 0, numdinf = 0;
  static int32_t receive(void *handle, int32_t code, int32_t ni, const int32_t *, int32_t nl,
                         const int64_t *, int32_t nd, const double *)
  {
    auto *p = static_cast<Progress *>(handle);
    p->codes.push_back(code);
    p->numiinf = ni;
    p->numliinf = nl;
    p->numdinf = nd;
    return 0;
  }
};

}  // namespace

// Before a solve the objective row becomes the task's objective; the input
// solutions are consumed; the solve's code comes back and the progress
// callback exists only during the call.
TEST_F(SnakeSolutionTest, OptimizeSyncsTheObjectiveAndPushesInputSolutions)
{
  const int32_t v[] = {0, 1};
  const double c[] = {2.0, -3.0};
  ASSERT_EQ(ZLM12_put_row(h, 2, 2, v, c), 0);
  ASSERT_EQ(ZLM12_put_row_g(h, 2, 5.0), 0);
  const int32_t si[] = {0}, sj[] = {0};
  const double sv[] = {1.0};
  ASSERT_EQ(ZLM12_append_symmat(h, 2, 1, si, sj, sv), 0);
  const int64_t mat = 0;
  const double weight = 4.0;
  ASSERT_EQ(ZLM12_put_bar_entry(h, 2, 0, 1, &mat, &weight), 0);
  ASSERT_EQ(ZLM12_put_obj_row(h, 2), 0);
  ASSERT_EQ(ZLM12_put_obj_name(h, "cost"), 0);
  ASSERT_EQ(ZLM12_append_sol(h, 1), 0);
  ASSERT_EQ(ZLM12_append_sol(h, 9), 0);

  Progress progress;
  int32_t trm = -1;
  const int32_t r = ZLM12_optimize_callback(h, &trm, &progress, Progress::receive, nullptr, nullptr);
  EXPECT_EQ(r, ZLM12_get_last_resp(h));
  EXPECT_EQ(ZLM12_get_num_input_solutions(h), 0);
  ASSERT_FALSE(progress.codes.empty());
  EXPECT_EQ(progress.codes.front(), ZLM_CALLBACK_BEGIN_OPTIMIZER);
  EXPECT_EQ(progress.numiinf, 138);
  EXPECT_EQ(progress.numliinf, 28);
  EXPECT_EQ(progress.numdinf, 134);
  zlmprogressfunc func = nullptr;
  void *handle = &progress;
  EXPECT_EQ(ZLM_getcallbackfunc(h->task, &func, &handle), 0);
  EXPECT_EQ(func, nullptr);

  char name[16];
  double cj[2], cfix = 0;
  EXPECT_EQ(ZLM_getobjname(h->task, sizeof name, name), 0);
  EXPECT_STREQ(name, "2:cost");
  EXPECT_EQ(ZLM_getc(h->task, cj), 0);
  EXPECT_EQ(cj[0], 2.0);
  EXPECT_EQ(cj[1], -3.0);
  EXPECT_EQ(ZLM_getcfix(h->task, &cfix), 0);
  EXPECT_EQ(cfix, 5.0);
  int64_t idx = -1, num = 0, nz = 0, sub = -1;
  int32_t j = -1;
  double w = 0;
  ASSERT_EQ(ZLM_getbarcsparsity(h->task, 1, &nz, &idx), 0);
  ASSERT_EQ(nz, 1);
  EXPECT_EQ(ZLM_getbarcidx(h->task, idx, 1, &j, &num, &sub, &w), 0);
  EXPECT_EQ(j, 0);
  EXPECT_EQ(w, 4.0);

  // Another objective row replaces the objective whole.
  ASSERT_EQ(ZLM12_put_obj_row(h, 1), 0);
  ASSERT_EQ(zlm12_sync_objective(h), 0);
  EXPECT_EQ(ZLM_getc(h->task, cj), 0);
  EXPECT_EQ(cj[0], 0.0);
  ASSERT_EQ(ZLM_getbarcsparsity(h->task, 1, &nz, &idx), 0);
  EXPECT_EQ(ZLM_getbarcidx(h->task, idx, 1, &j, &num, &sub, &w), 0);
  EXPECT_EQ(num, 0);
  EXPECT_EQ(ZLM_getobjname(h->task, sizeof name, name), 0);
  EXPECT_STREQ(name, "1:cost");

  // The list holds what the task defines after the solve.
  int32_t defined = 0, count = 0;
  for (int32_t s : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG}) {
    ZLM_solutiondef(h->task, s, &defined);
    count += defined;
  }
  EXPECT_EQ(ZLM12_get_num_sol(h), count);
}

// A set server address sends the solve to the remote client with the
// certificate as the task's parameter; an empty address solves locally.
TEST_F(SnakeSolutionTest, RemoteSolverSettings)
{
  ZLM12_put_remote_solver(h, "http://127.0.0.1:1", "CERT");
  ZLM12_put_quorvane_access_token(h, "token");
  int32_t trm = -1;
  // Nothing listens on port 1: the remote client cannot connect.
  EXPECT_EQ(ZLM12_optimize(h, &trm), ZLM_RES_ERR_SERVER_CONNECT);
  EXPECT_NE(lastmsg().find("http://127.0.0.1:1"), std::string::npos);
  char cert[8] = "";
  int32_t len = 0;
  EXPECT_EQ(ZLM_getstrparam(h->task, ZLM_SPAR_REMOTE_TLS_CERT, sizeof cert, &len, cert), 0);
  EXPECT_STREQ(cert, "CERT");
  ZLM12_put_remote_solver(h, "", nullptr);
  EXPECT_NE(ZLM12_optimize(h, &trm), ZLM_RES_ERR_SERVER_CONNECT);
  EXPECT_EQ(lastmsg().find("remote optimization"), std::string::npos);
}

// A batch syncs and pushes every handle, solves the tasks together and
// refreshes every solution list.
TEST_F(SnakeSolutionTest, BatchOfHandles)
{
  EXPECT_EQ(ZLM12_optimize_batch(0, -1.0, 1, 0, nullptr, nullptr, nullptr), 0);
  zlm12_task *other = ZLM12_new_task_from_task(h);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(ZLM12_put_obj_name(other, "b"), 0);
  ASSERT_EQ(ZLM12_append_sol(h, 1), 0);
  zlm12_task *const handles[] = {h, other};
  int32_t trm[2] = {-1, -1}, res[2] = {0, 0};
  EXPECT_EQ(ZLM12_optimize_batch(0, -1.0, 2, 2, handles, trm, res), 0);
  EXPECT_EQ(res[0], 0);
  EXPECT_EQ(ZLM12_get_num_input_solutions(h), 0);
  char name[8] = "";
  EXPECT_EQ(ZLM_getobjname(other->task, sizeof name, name), 0);
  EXPECT_STREQ(name, "b");
  ZLM12_delete_task(other);
}

// The most recent input solution of each type is given to the task, padded
// or cut to the task's sizes; a basic solution gets no constraint duals.
TEST_F(SnakeSolutionTest, PushGivesTheLatestSolutionOfEachType)
{
  ASSERT_EQ(ZLM12_append_sol(h, 1), 0);
  const double old[] = {9, 9};
  ASSERT_EQ(ZLM12_put_sol_xx(h, 0, 2, old), 0);
  ASSERT_EQ(ZLM12_append_sol(h, 1), 0);
  const double xx[] = {1, 2, 3};
  ASSERT_EQ(ZLM12_put_sol_xx(h, 1, 3, xx), 0);
  const double y0[] = {0.5};
  ASSERT_EQ(ZLM12_put_sol_yi(h, 1, 0, 1, y0), 0);
  const double barx[] = {4, 5};
  ASSERT_EQ(ZLM12_put_sol_barx(h, 1, 2, barx), 0);
  ASSERT_EQ(ZLM12_append_sol(h, 0), 0);
  ASSERT_EQ(ZLM12_put_sol_yi(h, 2, 1, 1, y0), 0);
  ASSERT_EQ(ZLM12_append_sol(h, 7), 0);

  ASSERT_EQ(zlm12_push_input_solutions(h), 0);
  EXPECT_EQ(ZLM12_get_num_input_solutions(h), 0);
  EXPECT_EQ(lastcode(), 0);  // no constraint duals were offered to the basic solution
  double out[3] = {0, 0, 0};
  EXPECT_EQ(ZLM_getxxslice(h->task, ZLM_SOL_ITR, 0, 2, out), 0);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], 2.0);
  EXPECT_EQ(ZLM_getaccdoty(h->task, ZLM_SOL_ITR, 0, out), 0);
  EXPECT_EQ(out[0], 0.5);
  EXPECT_EQ(out[1], 0.0);
  EXPECT_EQ(ZLM_getbarxj(h->task, ZLM_SOL_ITR, 0, out), 0);
  EXPECT_EQ(out[2], 0.0);
  int32_t defined = 0;
  EXPECT_EQ(ZLM_solutiondef(h->task, ZLM_SOL_BAS, &defined), 0);
  EXPECT_EQ(defined, 1);
  EXPECT_EQ(ZLM_solutiondef(h->task, ZLM_SOL_ITG, &defined), 0);
  EXPECT_EQ(defined, 0);
}

// A constraint's dual vector is rewritten in place while it does not grow
// and moved to the end when it grows.
TEST_F(SnakeSolutionTest, InputDualsGrowAtTheEnd)
{
  ASSERT_EQ(ZLM12_append_sol(h, 1), 0);
  const double three[] = {1, 2, 3}, two[] = {7, 8}, four[] = {4, 4, 4, 4};
  ASSERT_EQ(ZLM12_put_sol_yi(h, 0, 1, 3, three), 0);
  const zlm12_solution &s = h->input_solutions[0];
  EXPECT_EQ(plain(s.doty_lengths), (std::vector<int64_t>{0, 3}));
  ASSERT_EQ(ZLM12_put_sol_yi(h, 0, 1, 2, two), 0);
  EXPECT_EQ(plain(s.doty_values), (std::vector<double>{7, 8, 3}));
  EXPECT_EQ(s.doty_lengths[1], 2);
  ASSERT_EQ(ZLM12_put_sol_yi(h, 0, 1, 4, four), 0);
  EXPECT_EQ(s.doty_offsets[1], 3);
  EXPECT_EQ(s.doty_values.size(), 7u);
  EXPECT_EQ(ZLM12_put_sol_yi(h, 0, 2, 1, two), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(lastmsg(), "The index value 2 occurring in argument 'i' is too large.\n");
  EXPECT_EQ(ZLM12_put_sol_xx(h, 1, 1, two), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(lastmsg(), "The index value 1 occurring in argument 'sol_index' is too large.\n");
  const int32_t flags[] = {0, 5};
  ASSERT_EQ(ZLM12_put_sol_basic_x(h, 0, 2, flags), 0);
  EXPECT_EQ(plain(s.basic_x), (std::vector<bool>{false, true}));
}

// The list numbers integer, interior-point and basic solutions in this
// order; each query checks the number first.
TEST_F(SnakeSolutionTest, SolutionListAndStatuses)
{
  int32_t type = -1;
  EXPECT_EQ(ZLM12_get_num_sol(h), 0);
  EXPECT_EQ(ZLM12_get_sol_type(h, 0, &type), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(lastmsg(), "The index value 0 occurring in argument 'sol_index' is too large.\n");

  define(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, ZLM_SOL_STA_OPTIMAL, {1, 2});
  define(ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER, {3, 4});
  zlm12_collect_solutions(h);
  ASSERT_EQ(ZLM12_get_num_sol(h), 2);
  EXPECT_EQ(ZLM12_get_sol_type(h, 0, &type), 0);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(ZLM12_get_sol_type(h, 1, &type), 0);
  EXPECT_EQ(type, 0);
  int32_t prosta = -1;
  EXPECT_EQ(ZLM12_get_problem_status(h, 0, &prosta), 0);
  EXPECT_EQ(prosta, ZLM_PRO_STA_PRIM_INFEAS);

  // Side statuses of every library solution status.
  const int32_t sides[10][2] = {{0, 0}, {2, 2}, {4, 0}, {0, 4}, {4, 4},
                                {1, 5}, {5, 1}, {1, 6}, {6, 1}, {3, 1}};
  for (int32_t status = 0; status < 10; ++status) {
    zolmasol_setsolsta(h->task, ZLM_SOL_BAS, status);
    int32_t primal = -1, dual = -1;
    EXPECT_EQ(ZLM12_get_sol_status(h, 1, &primal, &dual), 0);
    EXPECT_EQ(primal, sides[status][0]) << status;
    EXPECT_EQ(dual, sides[status][1]) << status;
  }

  define(ZLM_SOL_ITG, ZLM_PRO_STA_PRIM_FEAS, ZLM_SOL_STA_INTEGER_OPTIMAL, {5, 6});
  zlm12_collect_solutions(h);
  EXPECT_EQ(ZLM12_get_sol_type(h, 0, &type), 0);
  EXPECT_EQ(type, 2);
  double x[2] = {0, 0};
  EXPECT_EQ(ZLM12_get_sol_xx_slice(h, 0, 1, 1, x), 0);
  EXPECT_EQ(x[0], 6.0);
  EXPECT_EQ(ZLM12_get_sol_xx_slice(h, 2, 0, 3, x), ZLM_RES_ERR_LAST);
  // The integer solution holds no bound duals: the library says so.
  EXPECT_NE(ZLM12_get_sol_slx_slice(h, 0, 0, 2, x), 0);
}

// Status keys as flags; matrix variables and constraints have none.
TEST_F(SnakeSolutionTest, StatusFlags)
{
  define(ZLM_SOL_BAS, 0, 0, {0, 0});
  const int32_t keys[] = {ZLM_SK_FIX, ZLM_SK_BAS};
  ASSERT_EQ(ZLM_putskxslice(h->task, ZLM_SOL_BAS, 0, 2, keys), 0);
  zlm12_collect_solutions(h);
  int32_t lower = -1, upper = -1, basic = -1;
  EXPECT_EQ(ZLM12_get_sol_sta_var(h, 0, 0, &lower, &upper), 0);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 1);
  EXPECT_EQ(ZLM12_get_sol_basic_xj(h, 0, 1, &basic), 0);
  EXPECT_EQ(basic, 1);
  int32_t lows[2] = {-1, -1}, ups[2] = {-1, -1}, bas[2] = {-1, -1};
  EXPECT_EQ(ZLM12_get_sol_sta_var_slice(h, 0, 0, 2, lows, ups), 0);
  EXPECT_EQ(lows[1], 0);
  EXPECT_EQ(ups[1], 0);
  EXPECT_EQ(ZLM12_get_sol_basic_x_slice(h, 0, 0, 2, bas), 0);
  EXPECT_EQ(bas[0], 0);
  int32_t flag = -1, flags[2] = {-1, -1};
  EXPECT_EQ(ZLM12_get_sol_basic_con(h, 0, 1, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(ZLM12_get_sol_sta_barx(h, 0, 1, &flag), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(ZLM12_get_sol_basic_con_slice(h, 0, 5, 0, flags), 0);
  EXPECT_EQ(ZLM12_get_sol_sta_con_slice(h, 0, 0, 2, flags), 0);
  EXPECT_EQ(flags[1], 0);
  EXPECT_EQ(ZLM12_get_sol_basic_con_slice(h, 0, 1, 2, flags), ZLM_RES_ERR_LAST);
  EXPECT_EQ(lastmsg(), "Invalid index last. A given index was out of expected range, last was 3.\n");
}

// Packed matrix-variable values, constraint duals and activities, each cut
// at the room.
TEST_F(SnakeSolutionTest, PackedValuesAreCutAtTheRoom)
{
  define(ZLM_SOL_ITR, 0, 0, {1, 2});
  const double barx[] = {1, 2, 3};
  ASSERT_EQ(ZLM_putbarxj(h->task, ZLM_SOL_ITR, 0, barx), 0);
  const double d0[] = {5, 6}, d1[] = {7};
  ASSERT_EQ(ZLM_putaccdoty(h->task, ZLM_SOL_ITR, 0, d0), 0);
  ASSERT_EQ(ZLM_putaccdoty(h->task, ZLM_SOL_ITR, 1, d1), 0);
  const int32_t v[] = {0};
  const double one[] = {1.0};
  ASSERT_EQ(ZLM12_put_row(h, 0, 1, v, one), 0);
  zlm12_collect_solutions(h);

  double out[4] = {-1, -1, -1, -1};
  EXPECT_EQ(ZLM12_get_sol_barxj(h, 0, 0, 2, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 3), (std::vector<double>{1, 2, -1}));
  EXPECT_EQ(ZLM12_get_sol_barx_slice(h, 0, 0, 1, 5, out), 0);
  EXPECT_EQ(out[2], 3.0);
  EXPECT_EQ(ZLM12_get_sol_barxj(h, 0, 1, 2, out), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_NE(lastmsg().find("'barj'"), std::string::npos);

  std::fill(out, out + 4, -1);
  EXPECT_EQ(ZLM12_get_sol_y_slice(h, 0, 0, 2, 1, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 2), (std::vector<double>{5, -1}));
  EXPECT_EQ(ZLM12_get_sol_y_slice(h, 0, 0, 2, 3, out), 0);
  EXPECT_EQ(out[2], 7.0);

  // Activities are written whole: with a room of 2 only the first one.
  std::fill(out, out + 4, -1);
  EXPECT_EQ(ZLM12_get_sol_xc_slice(h, 0, 0, 2, 2, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 3), (std::vector<double>{1, 0, -1}));
}

// A copied interior-point solution gives back the same values when pushed.
TEST_F(SnakeSolutionTest, CopiedSolutionPushesBackUnchanged)
{
  define(ZLM_SOL_ITR, 0, 0, {1, 2});
  const double d0[] = {5, 6}, barx[] = {1, 2, 3};
  ASSERT_EQ(ZLM_putaccdoty(h->task, ZLM_SOL_ITR, 0, d0), 0);
  ASSERT_EQ(ZLM_putbarxj(h->task, ZLM_SOL_ITR, 0, barx), 0);
  zlm12_collect_solutions(h);
  EXPECT_EQ(ZLM12_copy_sol_to_input(h, 1), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  ASSERT_EQ(ZLM12_copy_sol_to_input(h, 0), 0);
  const zlm12_solution &s = h->input_solutions[0];
  EXPECT_EQ(s.type, 1);
  EXPECT_EQ(plain(s.doty_lengths), (std::vector<int64_t>{2, 1}));
  EXPECT_EQ(plain(s.xx), (std::vector<double>{1, 2}));

  ASSERT_EQ(ZLM_deletesolution(h->task, ZLM_SOL_ITR), 0);
  ASSERT_EQ(zlm12_push_input_solutions(h), 0);
  double out[3];
  EXPECT_EQ(ZLM_getaccdoty(h->task, ZLM_SOL_ITR, 0, out), 0);
  EXPECT_EQ(out[1], 6.0);
  EXPECT_EQ(ZLM_getbarxj(h->task, ZLM_SOL_ITR, 0, out), 0);
  EXPECT_EQ(out[2], 3.0);
}

// Kinds 0-3 print to a channel; any other kind prints nothing.
TEST_F(SnakeSolutionTest, SummaryGoesToTheChosenChannel)
{
  define(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, ZLM_SOL_STA_OPTIMAL, {1, 2});
  zlm12_collect_solutions(h);
  TextSink log;
  ASSERT_EQ(ZLM12_put_stream_callback(h, 3, &log, TextSink::receive), 0);
  EXPECT_EQ(ZLM12_solution_summary(h, 4), 0);
  EXPECT_EQ(ZLM12_solution_summary(h, -1), 0);
  EXPECT_EQ(log.text, "");
  EXPECT_EQ(ZLM12_solution_summary(h, 3), 0);
  EXPECT_NE(log.text, "");
}
