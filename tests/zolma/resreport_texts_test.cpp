// Message texts of the response reporters across the code ranges: the exact
// message a response handler receives, the reporter's result, the channel
// line without a handler, and the disabled-warning notice.
#include "task_fixture.h"

#include "zolma/messages/resreport.h"
#include "zolma/zolmasys.h"

#include <cstdint>

namespace {

// Holds one response as the handler got it. The text is copied into a std::string, so the
// comparison after the report has returned does not depend on how long the reporter keeps its own
// buffer alive.
struct Captured {
  ZLMrescodee code;
  std::string message;
};

// The handle is the pointer that was given to ZLM_putresponsefunc, so it must point to a
// std::vector<Captured>; the cast cannot check that. Each call appends one entry, which lets a
// test count how often a report reached the handler.
ZLMrescodee capture(void *handle, ZLMrescodee code, const char *message)
{
  static_cast<std::vector<Captured> *>(handle)->push_back({code, message});
  // This 0 is the handler's own result. The error rows still expect their code back from the
  // reporter, so a 0 from here does not replace it.
  return 0;
}

using Report = int32_t (*)(zlmtaskt *);

// A row pairs one reporter call, its arguments fixed inside the lambda, with what must come out of
// it. The lambdas capture nothing, which is what lets them convert to the plain function pointer
// Report; a row that needs outside state would not compile.
struct Case {
  // Serves twice: it is the code the handler must receive, and it decides the expected return
  // value. It is not a unique key: 1320 and 20102 each have two rows that differ in the number
  // they format.
  int32_t code;
  Report report;
  // The whole text, with its closing newline and any double blanks, since it is compared character
  // by character. It carries no prefix with the code or its name.
  const char *message;
};

// Field specifications, out-of-order fields, 64-bit and unsigned values,
// negative values, empty texts and the texts' own spelling.
const Case kCases[] = {
    {51, [](zlmtaskt *t) { return resreport_wrn_large_bound(__FILE__, __LINE__, t, 1e30, "constraint", "c0", 3); },
     "A numerically large bound value  1.0e+30 is specified for constraint 'c0' (3).\n"},
    {57, [](zlmtaskt *t) { return resreport_wrn_large_cj(__FILE__, __LINE__, t, 2.5e9, "x1", 1); },
     "A large value of 2.5e+09 has been specified in c for variable 'x1' (1).\n"},
    {400, [](zlmtaskt *t) { return resreport_wrn_too_few_basis_vars(__FILE__, __LINE__, t, 5, 7); },
     "7 basis variables are expected but only 5 basis variables are specified.\n"},
    {710, [](zlmtaskt *t) { return resreport_wrn_zeros_in_sparse_col(__FILE__, __LINE__, t, 3, "x2", 2, "A"); },
     "#3 (nearly) zero elements are specified in sparse col 'x2' (2) of matrix 'A'.\n"},
    {803, [](zlmtaskt *t) { return resreport_wrn_presolve_primal_perturbations(__FILE__, __LINE__, t, 4, 0.125); },
     "The bounds of the constraints and variables was perturbed. The number of perturbations is 4 "
     "and the sum of perturbations is 1.25e-01.\n"},
    {960, [](zlmtaskt *t) { return resreport_wrn_sym_mat_large(__FILE__, __LINE__, t, 2.5, 1, 0); },
     "E[1,0] = 2.5 is large in absolute size.\n"},
    {980, [](zlmtaskt *t) { return resreport_wrn_large_fij(__FILE__, __LINE__, t, 1e9, 5000000000, 2); },
     "The F matrix contains a large value of 1.0e+09 in row 5000000000 and column 2.\n"},
    {981, [](zlmtaskt *t) { return resreport_wrn_ptf_unknown_section(__FILE__, __LINE__, t, 3, 7, "Foo"); },
     "Skipping unknown section 'Foo' in PTF file at 3:7.\n"},
    {1067, [](zlmtaskt *t) { return resreport_err_read_gzip(__FILE__, __LINE__, t, 0); },
     "Encountered error 0 in GZIP stream\n"},
    {1107, [](zlmtaskt *t) { return resreport_err_mps_invalid_con_key(__FILE__, __LINE__, t, "X", "c0"); },
     "'X' is an invalid constraint key for constraint 'c0'.\n"},
    {1130, [](zlmtaskt *t) { return resreport_err_mps_invalid_indicator_constraint(__FILE__, __LINE__, t, 4); },
     "Constraint '4' is an invalid indicator constraint.\n"},
    {1132, [](zlmtaskt *t) { return resreport_err_mps_invalid_indicator_value(__FILE__, __LINE__, t, 0.5); },
     "'0.5' is an invalid indicator value.\n"},
    {1158,
     [](zlmtaskt *t) { return resreport_err_lp_expected_number(__FILE__, __LINE__, t, UINT64_MAX, 2, "x"); },
     "Syntax error in LP file at 18446744073709551615:2: Expected a number, but got 'x'\n"},
    {1163,
     [](zlmtaskt *t) { return resreport_err_lp_ambiguous_constraint_bound(__FILE__, __LINE__, t, -1, 4, "c1"); },
     "Syntax error in LP file at -1:4: Constraint 'c1' has ambiguous or invalid bound.\n"},
    {1179, [](zlmtaskt *t) { return resreport_err_json_data(__FILE__, __LINE__, t, "var[bl]"); },
     "Inconsistent data in JSON Task in section \"var[bl]\"\n"},
    {1184, [](zlmtaskt *t) { return resreport_err_ptf_format(__FILE__, __LINE__, t, 4, 2, ""); },
     "Syntax error in an PTF file: 4:2: .\n"},
    {1190, [](zlmtaskt *t) { return resreport_err_b_format(__FILE__, __LINE__, t, "", ""); },
     "Syntax error in an B file: '' : ''\n"},
    {1203, [](zlmtaskt *t) { return resreport_err_index_is_too_small(__FILE__, __LINE__, t, -1, "i"); },
     "The index value -1 occurring in argument 'i' is too small.\n"},
    {1221,
     [](zlmtaskt *t) { return resreport_err_index_arr_is_too_small(__FILE__, __LINE__, t, -2, "qosubi", 3, 0); },
     "The index value -2 occurring in argument 'qosubi[3]' is too small(>=0).\n"},
    {1230, [](zlmtaskt *t) { return resreport_err_inf_dou_name(__FILE__, __LINE__, t, "foo"); },
     "The  double information name 'foo' is invalid.\n"},
    {1252, [](zlmtaskt *t) { return resreport_err_too_small_maxnumanz(__FILE__, __LINE__, t, -5); },
     "Too small maximum number of non-zeros for -5 A is specified.\n"},
    {1256, [](zlmtaskt *t) { return resreport_err_inv_bkc(__FILE__, __LINE__, t, 9, "bkx"); },
     "An invalid bound key for a constraint value of 9 in argument 'bkx' has been specified.\n"},
    {1285, [](zlmtaskt *t) { return resreport_err_firsti(__FILE__, __LINE__, t, -3); },
     "'-3' is an invalid value for firsti.\n"},
    {1301, [](zlmtaskt *t) { return resreport_err_cone_size(__FILE__, __LINE__, t, "At least", 2, "RQUAD"); },
     "Wrong number of variables in the cone. At least 2 members are required for cones of type RQUAD.\n"},
    {1302,
     [](zlmtaskt *t) { return resreport_err_cone_overlap(__FILE__, __LINE__, t, "x1", 1, "k2", 2, "k0", 0); },
     "Variable 'x1' (1) is a member of cone 'k2' (2) and cone 'k0' (0).\n"},
    {1310, [](zlmtaskt *t) { return resreport_err_remove_cone_variable(__FILE__, __LINE__, t, 1, "x1", 0, "k0"); },
     "If variable 1 ('x1') is removed, then cone 0 ('k0') will be invalid.\n"},
    {1320, [](zlmtaskt *t) { return resreport_err_cone_parameter(__FILE__, __LINE__, t, 1.5); },
     "An invalid cone parameter value of 1.5 is specified.\n"},
    {1320, [](zlmtaskt *t) { return resreport_err_cone_parameter(__FILE__, __LINE__, t, 2.0); },
     "An invalid cone parameter value of 2 is specified.\n"},
    {1375, [](zlmtaskt *t) { return resreport_err_huge_c(__FILE__, __LINE__, t, 1e30, "x0", 0); },
     "A huge value of 1.0e+30 has been specified in c for variable 'x0' (0).\n"},
    {1380, [](zlmtaskt *t) { return resreport_err_huge_aij(__FILE__, __LINE__, t, 1e30, "c0", 0, "x1", 1); },
     "The A matrix contains a huge value of  1.0e+30 in constraint 'c0' (0) at variable 'x1' (1).\n"},
    {1420, [](zlmtaskt *t) { return resreport_err_fixed_bound_values(__FILE__, __LINE__, t, 1.0, 2.0); },
     "For a fixed constraint/variable the specified lower bound   1.0000000000000000e+00 and upper "
     "bound   2.0000000000000000e+00 are different.\n"},
    {1421, [](zlmtaskt *t) { return resreport_err_too_small_a_truncation_value(__FILE__, __LINE__, t, 1e-15, 1e-14); },
     "A truncation value of 1e-15 is too small. It greater or equal to 1e-14.\n"},
    {1482, [](zlmtaskt *t) { return resreport_err_sym_mat_huge(__FILE__, __LINE__, t, -1e30, 2, 1); },
     "Position [2,1] = -1.0e+30 is huge in absolute size.\n"},
    {1570, [](zlmtaskt *t) { return resreport_err_first(__FILE__, __LINE__, t, -3); },
     "Invalid index first. A given index as out of expected range, first was -3.\n"},
    {1750, [](zlmtaskt *t) { return resreport_err_name_max_len(__FILE__, __LINE__, t, "abcdef", 6, 4); },
     "A name('abcdef') of length 6 is longer than the buffer of length 4 that is supposed to hold it.\n"},
    {3000, [](zlmtaskt *t) { return resreport_err_internal(__FILE__, __LINE__, t, ""); },
     "An internal error occurred ''.\n"},
    {3005, [](zlmtaskt *t) { return resreport_err_api_fatal_error(__FILE__, __LINE__, t, "", ""); },
     "An internal error occurred in the  API: \n"},
    {3050, [](zlmtaskt *t) { return resreport_err_sen_format(__FILE__, __LINE__, t, 12, "\n Mark (L/U/LU) expected."); },
     "Syntax error in sensitivity analysis file at line number: 12. \n Mark (L/U/LU) expected.\n"},
    {3944, [](zlmtaskt *t) { return resreport_err_sym_mat_duplicate(__FILE__, __LINE__, t, 2, 1, 0, 5); },
     "The value (2,1) in a sparse symmetric has been specified twice at position 0 and position 5.\n"},
    {5004, [](zlmtaskt *t) { return resreport_err_argument_is_too_small(__FILE__, __LINE__, t, -1, "ptrrow"); },
     "The value -1 of argument 'ptrrow' is too small.\n"},
    {6000, [](zlmtaskt *t) { return resreport_err_invalid_problem_type(__FILE__, __LINE__, t); },
     "An invalid problem type.\n"},
    {7100, [](zlmtaskt *t) { return resreport_err_cbf_parse(__FILE__, __LINE__, t, 2147483648); },
     "(line=2147483648) Parse error.\n"},
    {7102, [](zlmtaskt *t) { return resreport_err_cbf_no_variables(__FILE__, __LINE__, t, 7); },
     "(line=7) No variables have been specified.\n"},
    {7132, [](zlmtaskt *t) { return resreport_err_cbf_invalid_power(__FILE__, __LINE__, t, 0.5); },
     "0.5 is an invalid power.\n"},
    {7141, [](zlmtaskt *t) { return resreport_err_cbf_invalid_dimension_of_cones(__FILE__, __LINE__, t, 0); },
     "0 is an invalid total dimension of the cones.\n"},
    {7203, [](zlmtaskt *t) { return resreport_err_cbf_invalid_psdcon_index(__FILE__, __LINE__, t, 4, 9); },
     "Invalid PSDCON of 9 at coordinate 4.\n"},
    {8002, [](zlmtaskt *t) { return resreport_err_server_status(__FILE__, __LINE__, t, 404, "", "x"); },
     "Server returned status: 404  for 'x'.\n"},
    {20050, [](zlmtaskt *t) { return resreport_err_duplicate_index_in_a_sparse_matrix(__FILE__, __LINE__, t, 1, 2); },
     "The the element in row '1'and column '2' is specfied twice.\n"},
    {20102, [](zlmtaskt *t) { return resreport_err_huge_fij(__FILE__, __LINE__, t, 1e30, 0, 0); },
     "The F matrix contains a huge value of  1.0e+30 in row 0 and column 0.\n"},
    {20102, [](zlmtaskt *t) { return resreport_err_huge_fij(__FILE__, __LINE__, t, -1.5e100, 3, 1); },
     "The F matrix contains a huge value of -1.5e+100 in row 3 and column 1.\n"},
    {20401, [](zlmtaskt *t) { return resreport_err_domain_dimension(__FILE__, __LINE__, t, 0, "at least", 1); },
     "The dimension 0 is invalid for this domain. It should be at least 1.\n"},
    {20702, [](zlmtaskt *t) { return resreport_err_djc_afe_domain_mismatch(__FILE__, __LINE__, t, 2, 3); },
     "The number affine expressions is 2 and the total dimension of the domain(s) is 3 which is mismatch.\n"},
    {30001, [](zlmtaskt *t) { return resreport_err_precision_unvailable(__FILE__, __LINE__, t, 128); },
     "The 128 bit floating point precision is not available.\n"},
};

// Adds nothing to TaskTest; it gives these tests a suite name of their own while they use the base
// fixture's task.
class ReporterTexts : public TaskTest {};

// With a handler installed, each report reaches it once with its code and
// message; a warning returns 0, an error its code.
TEST_F(ReporterTexts, HandlerReceivesTheExactMessage)
{
  // The task is handed the address of this vector, so it has to exist before the handler is
  // installed and stay in place while the loop runs.
  std::vector<Captured> seen;
  ASSERT_EQ(ZLM_putresponsefunc(task, capture, &seen), 0);
  // All rows run on the same task with the handler installed once, so a report must also work
  // after many others, warnings and errors mixed.
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.code);
    // Without this the entries of earlier rows would remain: the second row would find two
    // entries, and seen[0] would still be the first row's message.
    seen.clear();
    // The limit of 1000 splits this table: its warnings run from 51 to 981 and its errors start at
    // 1067. So row 981 must return 0 and row 1067 must return 1067. A new warning row with a code
    // of 1000 or more would need another rule here.
    EXPECT_EQ(c.report(task), c.code < 1000 ? 0 : c.code);
    // Stops the test if nothing arrived, because seen[0] on an empty vector would be out of range.
    // It also catches a report that is delivered twice.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, c.code);
    // For the two rows with code 1320 only this check tells them apart: 1.5 must appear as 1.5,
    // but 2.0 as 2.
    EXPECT_EQ(seen[0].message, c.message);
  }
}

// No handler is installed here, so the reports are read as text from the two linked channels. The
// steps share both sinks: err is emptied between them, while wrn never is, so each check on wrn
// covers everything since the start.
TEST_F(ReporterTexts, ChannelLinesCarryTheCodesOwnName)
{
  Sink err, wrn;
  // Both channels are linked before the first report, so a line that lands on the wrong one is
  // seen as well as one that is lost.
  link(ZLM_STREAM_ERR, err);
  link(ZLM_STREAM_WRN, wrn);

  // A message that spans two lines reaches the error channel whole, ended by
  // its own newline only.
  EXPECT_EQ(resreport_err_sen_format(__FILE__, __LINE__, task, 12, "\n Mark (L/U/LU) expected."), 3050);
  // The handler gets this text for 3050 without the leading part; the channel line puts the kind,
  // the number and the code's name before it. The newline inside the message starts no second
  // prefix.
  EXPECT_EQ(err.all(), "ZOLMA error 3050 (ZLM_RES_ERR_SEN_FORMAT): Syntax error in sensitivity analysis "
                       "file at line number: 12. \n Mark (L/U/LU) expected.\n");

  // Two codes with one message differ in the name on the line.
  err.pieces.clear();
  // The order of these two calls matters, as the expected text below lists 20602 before 20702.
  // Only the lines are checked here, not the return values.
  resreport_err_acc_afe_domain_mismatch(__FILE__, __LINE__, task, 2, 3);
  resreport_err_djc_afe_domain_mismatch(__FILE__, __LINE__, task, 2, 3);
  // Ends in a newline, so joining it with the next prefix gives two separate lines without an
  // added separator.
  const std::string mismatch =
      "The number affine expressions is 2 and the total dimension of the domain(s) is 3 which is mismatch.\n";
  EXPECT_EQ(err.all(), "ZOLMA error 20602 (ZLM_RES_ERR_ACC_AFE_DOMAIN_MISMATCH): " + mismatch +
                           "ZOLMA error 20702 (ZLM_RES_ERR_DJC_AFE_DOMAIN_MISMATCH): " + mismatch);
  // Covers all three error reports made so far, since wrn has not been emptied.
  EXPECT_TRUE(wrn.pieces.empty());

  // A warning goes to the warning channel only.
  err.pieces.clear();
  EXPECT_EQ(resreport_wrn_ptf_unknown_section(__FILE__, __LINE__, task, 3, 7, "Foo"), 0);
  // The layout is that of an error line with the word warning in its place; the arguments 3 and 7
  // come out as 3:7.
  EXPECT_EQ(wrn.all(), "ZOLMA warning 981 (ZLM_RES_WRN_PTF_UNKNOWN_SECTION): Skipping unknown section "
                       "'Foo' in PTF file at 3:7.\n");
  // Meaningful only because err was emptied just before; otherwise the two mismatch lines would
  // still be there.
  EXPECT_TRUE(err.pieces.empty());
  // The warning is recorded as the last response even though the call returned 0, and it takes the
  // place of the errors reported earlier on this task.
  EXPECT_EQ(lastresponse(task).code, 981);
}

// The notice goes to the message channel only while the task is ready for
// log output, and leaves the last response alone.
TEST_F(ReporterTexts, NoticeWaitsForLogReadiness)
{
  Sink msg;
  link(ZLM_STREAM_MSG, msg);
  // Logging is set to 1 before both calls, so the readiness flag is the only thing that changes
  // between them.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 1), 0);

  // Cleared explicitly, so the first half does not depend on the state in which the fixture leaves
  // the task.
  zolmasys_clearlogready(task);
  resreport_warningdisabled(task, 62);
  EXPECT_TRUE(msg.pieces.empty());

  zolmasys_setlogready(task);
  resreport_warningdisabled(task, 62);
  // Two notices were requested but one line is expected: the one made before the task was ready is
  // dropped, not kept and written later.
  EXPECT_EQ(msg.all(), "Warning number 62 is disabled.\n");
  // Still 0 after both calls, unlike the 981 that a real warning leaves behind. The check relies
  // on nothing else being reported on this task during the test.
  EXPECT_EQ(lastresponse(task).code, 0);
}

}  // namespace
