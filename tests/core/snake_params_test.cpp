// Information items and parameters by lower-case name, their values from
// text, whole parameter arrays, and names of the task, the objective and
// the items.
#include <string>

#include "snake_fixture.h"

// Every index of every family gives a name whose lookup gives the index
// back; lookups are exact.
TEST(SnakeNames, TablesRoundTrip)
{
  struct Family {
    int32_t count;
    const char *(*name)(int32_t);
    int32_t (*index)(const char *);
    const char *first;
  };
  const Family families[] = {
      {138, ZLM12_get_iinf_name, ZLM12_get_iinf_index, "iinf_ana_pro_num_con"},
      {28, ZLM12_get_liinf_name, ZLM12_get_liinf_index,
       "liinf_ana_pro_scalarized_constraint_matrix_num_columns"},
      {134, ZLM12_get_dinf_name, ZLM12_get_dinf_index, nullptr},
      {187, ZLM12_get_int_param_name, ZLM12_get_int_param_index, "ipar_ana_sol_basis"},
      {68, ZLM12_get_double_param_name, ZLM12_get_double_param_index, "dpar_ana_sol_infeas_tol"},
  };
  EXPECT_EQ(ZLM12_get_num_iinf(), 138);
  EXPECT_EQ(ZLM12_get_num_liinf(), 28);
  EXPECT_EQ(ZLM12_get_num_dinf(), 134);
  EXPECT_EQ(ZLM12_get_num_int_param(), 187);
  EXPECT_EQ(ZLM12_get_num_double_param(), 68);
  for (const Family &f : families) {
    if (f.first) EXPECT_STREQ(f.name(0), f.first);
    for (int32_t k = 0; k < f.count; ++k) EXPECT_EQ(f.index(f.name(k)), k) << f.name(k);
    EXPECT_EQ(f.name(f.count), nullptr);
    EXPECT_EQ(f.name(-1), nullptr);
  }
  for (const char *bad : {"ipar_", "ipar", "IPAR_ANA_SOL_BASIS", "ipar_ana_sol_basis ",
                          "dpar_ana_sol_infeas_tol"})
    EXPECT_EQ(ZLM12_get_int_param_index(bad), -1) << bad;
  EXPECT_EQ(ZLM12_get_int_param_index(nullptr), -1);
}

TEST_F(SnakeTest, ParameterValuesFromText)
{
  struct Case {
    const char *name, *text;
    int32_t code, done;
    const char *message;
  };
  const Case cases[] = {
      {"ipar_optimizer", "optimizer_intpnt", 0, 1, nullptr},
      {"ipar_ana_sol_basis", "on", 0, 1, nullptr},
      {"ipar_ana_sol_basis", "ON", ZLM_RES_ERR_PARAM_VALUE_STR, 0,
       "The parameter value string 'ON' for parameter ipar_ana_sol_basis is incorrect.\n"},
      {"ipar_ana_sol_basis", "1", 0, 1, nullptr},
      {"ipar_presolve_lindep_use", "off", 0, 1, nullptr},
      {"ipar_log", "12x", ZLM_RES_ERR_PARAM_VALUE_STR, 0, nullptr},
      {"ipar_log", "4294967296", ZLM_RES_ERR_PARAM_IS_TOO_LARGE, 0, nullptr},
      {"ipar_no_such_parameter", "1", 0, 0, nullptr},
      {"dpar_optimizer_max_time", "2.5", 0, 1, nullptr},
      {"dpar_optimizer_max_time", "2.5s", ZLM_RES_ERR_PARAM_VALUE_STR, 0, nullptr},
      {"dpar_optimizer_max_time", "", 0, 1, nullptr},
      {"spar_data_file_name", "x", ZLM_RES_ERR_PARAM_NAME, 0,
       "The parameter name 'spar_data_file_name' is invalid.\n"},
      {"ipar_", "1", ZLM_RES_ERR_PARAM_NAME, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " = " << c.text);
    int32_t done = -1;
    EXPECT_EQ(ZLM12_put_param_str(h, c.name, c.text, &done), c.code);
    EXPECT_EQ(done, c.done);
    if (c.message) EXPECT_EQ(lastmsg(), c.message);
  }
  int32_t v = -1;
  EXPECT_EQ(ZLM12_get_int_param(h, "ipar_optimizer", &v), 1);
  EXPECT_EQ(v, ZLM_OPTIMIZER_INTPNT);
  double d = -1;
  EXPECT_EQ(ZLM12_get_double_param(h, "dpar_optimizer_max_time", &d), 1);
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(ZLM12_get_int_param(h, "ipar_nothing", &v), 0);
  EXPECT_EQ(ZLM12_put_param_str(h, nullptr, "1", &v), ZLM_RES_ERR_PARAM_NAME);
}

TEST_F(SnakeTest, ParameterValuesAsText)
{
  int32_t done = 0;
  ASSERT_EQ(ZLM12_put_int_param(h, "ipar_ana_sol_basis", 1, &done), 0);
  ASSERT_EQ(done, 1);
  char buffer[16];
  ZLM12_get_param_str(h, "ipar_ana_sol_basis", 8, buffer);
  EXPECT_STREQ(buffer, "on");
  EXPECT_EQ(ZLM12_get_param_str_len(h, "ipar_ana_sol_basis"), 2);
  ZLM12_get_param_str(h, "ipar_optimizer", 4, buffer);
  EXPECT_STREQ(buffer, "opt");
  ASSERT_EQ(ZLM12_put_int_param(h, "ipar_log", 7, &done), 0);
  ZLM12_get_param_str(h, "ipar_log", 16, buffer);
  EXPECT_STREQ(buffer, "7");
  EXPECT_EQ(ZLM12_get_param_str_len(h, "ipar_log"), 11);
  ASSERT_EQ(ZLM12_put_double_param(h, "dpar_optimizer_max_time", 2.5, &done), 0);
  ZLM12_get_param_str(h, "dpar_optimizer_max_time", 16, buffer);
  EXPECT_STREQ(buffer, "2.500000e+00");
  EXPECT_EQ(ZLM12_get_param_str_len(h, "dpar_optimizer_max_time"), 24);
  ZLM12_get_param_str(h, "ipar_none", 16, buffer);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(ZLM12_get_param_str_len(h, "ipar_none"), 0);

  // A value outside the parameter's limits is the library's report.
  EXPECT_EQ(ZLM12_put_int_param(h, "ipar_num_threads", -1, &done), ZLM_RES_ERR_PARAM_IS_TOO_SMALL);
  EXPECT_EQ(done, 0);
}

// The arrays are checked whole before any value is stored.
TEST_F(SnakeTest, WholeParameterArrays)
{
  std::vector<int32_t> ints(500, -7);
  ZLM12_get_all_int_params(h, 500, ints.data());
  EXPECT_NE(ints[186], -7);
  EXPECT_EQ(ints[187], -7);
  const int32_t logindex = ZLM12_get_int_param_index("ipar_log");
  const int32_t threads = ZLM12_get_int_param_index("ipar_num_threads");
  ints[logindex] = 3;
  ints[threads] = -1;
  EXPECT_EQ(ZLM12_put_all_int_params(h, 187, ints.data()), ZLM_RES_ERR_PARAM_IS_TOO_SMALL);
  EXPECT_EQ(lastmsg(), "The parameter value -1 is too small for parameter 'ipar_num_threads'.\n");
  int32_t v = -1;
  ZLM12_get_int_param(h, "ipar_log", &v);
  EXPECT_NE(v, 3);
  ints[threads] = 2;
  EXPECT_EQ(ZLM12_put_all_int_params(h, 500, ints.data()), 0);
  ZLM12_get_int_param(h, "ipar_log", &v);
  EXPECT_EQ(v, 3);

  std::vector<double> dous(68);
  ZLM12_get_all_double_params(h, 68, dous.data());
  const int32_t maxtime = ZLM12_get_double_param_index("dpar_optimizer_max_time");
  dous[maxtime] = 9.0;
  EXPECT_EQ(ZLM12_put_all_double_params(h, 68, dous.data()), 0);
  double d = 0;
  ZLM12_get_double_param(h, "dpar_optimizer_max_time", &d);
  EXPECT_EQ(d, 9.0);
  EXPECT_EQ(ZLM12_put_all_int_params(h, 0, nullptr), 0);
}

TEST_F(SnakeTest, InformationItemsByIndex)
{
  int32_t i = -1;
  int64_t l = -1;
  double d = -1;
  EXPECT_EQ(ZLM12_get_iinf(h, 0, &i), 0);
  EXPECT_EQ(ZLM12_get_liinf(h, 27, &l), 0);
  EXPECT_EQ(ZLM12_get_dinf(h, 133, &d), 0);
  EXPECT_EQ(ZLM12_get_iinf(h, 138, &i), ZLM_RES_ERR_INF_INT_INDEX);
  EXPECT_EQ(lastmsg(), "The integer information index 138 is out of range.\n");
  EXPECT_EQ(ZLM12_get_liinf(h, -1, &l), ZLM_RES_ERR_INF_LINT_INDEX);
  EXPECT_EQ(ZLM12_get_dinf(h, 134, &d), ZLM_RES_ERR_INF_DOU_INDEX);
}

TEST_F(SnakeTest, TaskObjectiveAndItemNames)
{
  ASSERT_EQ(ZLM12_put_task_name(h, "abcdef"), 0);
  EXPECT_EQ(ZLM12_get_task_name_len(h), 6);
  char buffer[8] = "zzzzzzz";
  ZLM12_get_task_name(h, 4, buffer);
  EXPECT_STREQ(buffer, "abc");
  ZLM12_get_task_name(h, 1, buffer);
  EXPECT_STREQ(buffer, "");
  buffer[0] = 'z';
  ZLM12_get_task_name(h, 0, buffer);
  EXPECT_EQ(buffer[0], 'z');

  // The objective's name stays in the handle until the objective sync.
  ASSERT_EQ(ZLM12_put_obj_name(h, "cost"), 0);
  EXPECT_EQ(ZLM12_get_obj_name_len(h), 4);
  int32_t len = -1;
  EXPECT_EQ(ZLM_getobjnamelen(h->task, &len), 0);
  EXPECT_EQ(len, 0);
  ZLM12_get_obj_name(h, 3, buffer);
  EXPECT_STREQ(buffer, "co");

  ASSERT_EQ(ZLM12_append_vars(h, 1), 0);
  ASSERT_EQ(ZLM12_append_barvar(h, 2), 0);
  ASSERT_EQ(ZLM12_append_empty_cons(h, 1), 0);
  ASSERT_EQ(ZLM12_append_empty_djcs(h, 1), 0);
  ASSERT_EQ(ZLM12_put_var_name(h, 0, "x"), 0);
  ASSERT_EQ(ZLM12_put_barvar_name(h, 0, "bigX"), 0);
  ASSERT_EQ(ZLM12_put_con_name(h, 0, "cone"), 0);
  ASSERT_EQ(ZLM12_put_djc_name(h, 0, "either"), 0);
  EXPECT_EQ(ZLM12_get_var_name_len2(h, 0), 1);
  EXPECT_EQ(ZLM12_get_barvar_name_len2(h, 0), 4);
  EXPECT_EQ(ZLM12_get_con_name_len2(h, 0), 4);
  EXPECT_EQ(ZLM12_get_djc_name_len2(h, 0), 6);
  EXPECT_EQ(ZLM12_get_var_name_len2(h, 1), -1);
  EXPECT_EQ(lastcode(), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(ZLM12_get_var_name_len(h, 1, &len), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(ZLM12_get_djc_name(h, 0, 8, buffer), 0);
  EXPECT_STREQ(buffer, "either");
  EXPECT_EQ(ZLM12_get_con_name_len(h, int64_t{1} << 31, &len), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
}
