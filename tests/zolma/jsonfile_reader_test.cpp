// The JSON reader: malformed texts end with their response codes and
// positioned messages and leave the task as it was; the cross-checks of
// the loader; names, INFO entries and parameters; solution files loading
// only their solutions; a read short of memory at every allocation.
#include <gtest/gtest.h>

#include <random>

#include "jsonfile_fixture.h"
#include "textformat_fixture.h"
#include "zolma/formats/zolmarjson.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmasol.h"

namespace {

using namespace jsonfile_test;

// Feeds JSON texts and files to the reader and judges it by result code, last response message and
// what the receiving task holds afterwards. A text is parsed, its sections are checked against
// each other, and only then is the task emptied and loaded, so a failure in the first two stages
// leaves the former problem while one during the load does not. The table tests rely on this:
// their cases run one after another on the same copy, which keeps its single variable as long as
// the reads fail. Separate tests cover reads that take solutions only, damaged texts, and reads
// and writes that run out of memory.
struct Bad {
  const char *text;
  ZLMrescodee code;
  // Held without the closing newline, which expectbad adds before comparing.
  const char *message;
};

// The copy holds one named variable before every read, so that a failed
// read can be seen to leave it.
class JsonReadTest : public JsonTest {
protected:
  void SetUp() override
  {
    // The override replaces the inherited SetUp, so that one has to be called by hand, and before
    // the lines that use copy.
    JsonTest::SetUp();
    ASSERT_EQ(ZLM_appendvars(copy, 1), 0);
    ASSERT_EQ(ZLM_putvarname(copy, 0, "keep"), 0);
  }
  // Returns -1 when the query fails, a count that no test expects. EXPECT is used because the
  // ASSERT macros return without a value and so do not compile in a function that returns one.
  int32_t numvar(ZLMtask_t t)
  {
    ZLMint32t n = -1;
    EXPECT_EQ(ZLM_getnumvar(t, &n), 0);
    return n;
  }
  // The buffer starts zeroed, so a failed query gives back an empty name, not stray bytes.
  std::string taskname(ZLMtask_t t)
  {
    char name[128] = {};
    EXPECT_EQ(ZLM_gettaskname(t, sizeof name, name), 0);
    return name;
  }
  // Needs copy to hold exactly one variable on entry and checks that the failed read left it so. A
  // text that was accepted by mistake would replace that problem, and the cases after it would
  // then fail on the count as well. The trace prints the text, since the table has no other label
  // for a case.
  void expectbad(const Bad &b)
  {
    SCOPED_TRACE(b.text);
    EXPECT_EQ(read(b.text), b.code);
    EXPECT_EQ(lastresponse(copy).message, std::string(b.message) + "\n");
    EXPECT_EQ(numvar(copy), 1);
  }
};

TEST_F(JsonReadTest, MalformedTextsGiveTheirCodesAndPositions)
{
  // Positions are line:column, both counted from 1, with the column starting again after a
  // newline: in the text with "x" on its second line, two blanks, the key, the colon and a blank
  // put true at 2:8. What the position points at depends on what was refused. An integer out of
  // range is reported at its last character (3000000000 fills columns 24 to 33, hence 1:33), an
  // unknown status word just after its closing quote, and a text that ends too early one column
  // past its end.
  const Bad cases[] = {
      {"{}", ZLM_RES_ERR_JSON_FORMAT, "Error in JSON Task file at 1:2."},
      {"", ZLM_RES_ERR_JSON_FORMAT, "Error in JSON Task file at 1:1."},
      {"[1]", ZLM_RES_ERR_JSON_FORMAT, "Error in JSON Task file at 1:1."},
      {"{\"Task/name\":\"a\"", ZLM_RES_ERR_JSON_FORMAT, "Error in JSON Task file at 1:17."},
      {"{\"Task/INFO\":{\"numvar\":3000000000}}", ZLM_RES_ERR_JSON_NUMBER_OVERFLOW,
       "Invalid number entry at 1:33 - wrong type or value overflow."},
      {"{\"Task/INFO\":{\"numvar\":-2147483649}}", ZLM_RES_ERR_JSON_NUMBER_OVERFLOW,
       "Invalid number entry at 1:34 - wrong type or value overflow."},
      {"{\"Task/INFO\":{\"flag\":true}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:22."},
      {"{\"Task/INFO\":{\"zolmaver\":\"12\"}}", ZLM_RES_ERR_JSON_SYNTAX, "Syntax error at 1:26."},
      {"{\n  \"x\": true}", ZLM_RES_ERR_JSON_SYNTAX, "Syntax error at 2:8."},
      {"{\"k\\\"\":1}", ZLM_RES_ERR_JSON_FORMAT, "Error in JSON Task file at 1:4."},
      {"{\"Task/parameters\":{\"other\":{}}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:29."},
      {"{\"Task/parameters\":{\"dparam\":{\"X\":\"a\"}}}", ZLM_RES_ERR_JSON_SYNTAX,
       "Syntax error at 1:35."},
      {"{\"Task/parameters\":{\"iparam\":{\"X\" 1}}}", ZLM_RES_ERR_JSON_SYNTAX,
       "Syntax error at 1:35."},
      {"{\"Task/solutions\":{\"basic\":{\"solsta\":\"Optimal\"}}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:47."},
      {"{\"Task/solutions\":{\"basic\":{\"skx\":[\"bas\",\"xyz\"]}}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:47."},
      {"{\"Task/solutions\":{\"best\":{}}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:27."},
      {"{\"Task/data\":{}}", ZLM_RES_ERR_JSON_FORMAT, "Error in JSON Task file at 1:15."},
      {"{\"Task/data\":{\"var\":{\"bk\":[\"LO\"]}}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:32."},
      {"{\"Task/data\":{\"var\":{\"other\":[]}}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:30."},
      {"{\"Task/data\":{\"AFE\":{\"other\":[]}}}", ZLM_RES_ERR_JSON_SYNTAX,
       "Syntax error at 1:30."},
      {"{\"Task/data\":{\"other\":true}}", ZLM_RES_ERR_JSON_SYNTAX, "Syntax error at 1:23."},
      {"{\"Task/data\":{\"objective\":{\"sense\":\"minimize\"}}}", ZLM_RES_ERR_JSON_DATA,
       "Inconsistent data in JSON Task in section \"sense\""},
      {"{\"Task/data\":{\"objective\":{\"barc\":[[0,[1,2],[0,1,2]]]}}}", ZLM_RES_ERR_JSON_DATA,
       "Inconsistent data in JSON Task in section \"barc\""},
      {"{\"Task/data\":{\"objective\":{\"barc\":[[0,[1],[0],1]]}}}", ZLM_RES_ERR_JSON_SYNTAX,
       "Syntax error at 1:46."},
      {"{\"Task/data\":{\"domains\":{\"type\":[[\"pexp\",3]]}}}", ZLM_RES_ERR_JSON_SYNTAX,
       "Syntax error at 1:41."},
      {"{\"Task/data\":{\"A\":{\"subi\":[1,]}}}", ZLM_RES_ERR_JSON_SYNTAX, "Syntax error at 1:30."},
      {"{\"Task/data\":{\"A\":{\"subi\":[1.5]}}}", ZLM_RES_ERR_JSON_SYNTAX,
       "Syntax error at 1:29."},
      {"{\"Task/data\":{\"A\":{\"subi\":[-0]}}}", ZLM_RES_ERR_JSON_SYNTAX, "Syntax error at 1:29."},
      {"{\"Task/data\":{\"objective\":{\"cfix\":Inf}}}", ZLM_RES_ERR_JSON_SYNTAX,
       "Syntax error at 1:38."},
      {"{\"Task/data\":{\"objective\":{\"cfix\":.5}}}", ZLM_RES_ERR_JSON_SYNTAX,
       "Syntax error at 1:35."},
      {"{\"Task/data\":{\"objective\":{\"cfix\":1.}}}", ZLM_RES_ERR_JSON_SYNTAX,
       "Syntax error at 1:37."},
      {"{\"Task/data\":{\"objective\":{\"cfix\":1e}}}", ZLM_RES_ERR_JSON_SYNTAX,
       "Syntax error at 1:37."},
      // Objects and entry arrays of the data section: a section or inner
      // object that is no object, an entry array or entry that is no array
      // (an entry of the constraints' "Q" is read as a syntax), an object or
      // entry left open, fields of one entry of unequal length, names not in
      // their lists.
      {"{\"Task/data\":[1]}", ZLM_RES_ERR_JSON_FORMAT, "Error in JSON Task file at 1:14."},
      {"{\"Task/data\":{\"var\":[]}}", ZLM_RES_ERR_JSON_FORMAT, "Error in JSON Task file at 1:21."},
      {"{\"Task/data\":{\"objective\":{\"c\":[]}}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:32."},
      {"{\"Task/data\":{\"AFE\":{\"g\":[]}}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:26."},
      {"{\"Task/data\":{\"bara\":{}}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:22."},
      {"{\"Task/data\":{\"domains\":{\"type\":{}}}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:33."},
      {"{\"Task/data\":{\"MatrixStore\":[1]}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:30."},
      {"{\"Task/data\":{\"AFE\":{\"barf\":[1]}}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:30."},
      {"{\"Task/data\":{\"Q\":[1]}}", ZLM_RES_ERR_JSON_SYNTAX, "Syntax error at 1:20."},
      {"{\"Task/data\":{\"Q\":[[0,[0],[0]]]}}", ZLM_RES_ERR_JSON_SYNTAX, "Syntax error at 1:30."},
      {"{\"Task/data\":{\"var\":{\"bl\":[0]]}}", ZLM_RES_ERR_JSON_SYNTAX, "Syntax error at 1:30."},
      {"{\"Task/data\":{\"objective\":{\"barc\":[[0,[1],[0]]}}}", ZLM_RES_ERR_JSON_SYNTAX,
       "Syntax error at 1:47."},
      {"{\"Task/data\":{\"Q\":[[0,[0],[0],[1,2]]]}}", ZLM_RES_ERR_JSON_DATA,
       "Inconsistent data in JSON Task in section \"Q\""},
      {"{\"Task/data\":{\"bara\":[[0,0,[1],[0,1]]]}}", ZLM_RES_ERR_JSON_DATA,
       "Inconsistent data in JSON Task in section \"bara\""},
      {"{\"Task/data\":{\"MatrixStore\":[[2,[0],[0],[1,2]]]}}", ZLM_RES_ERR_JSON_DATA,
       "Inconsistent data in JSON Task in section \"MatrixStore\""},
      {"{\"Task/data\":{\"AFE\":{\"barf\":[[0,0,[1],[0,1]]]}}}", ZLM_RES_ERR_JSON_DATA,
       "Inconsistent data in JSON Task in section \"barf\""},
      {"{\"Task/data\":{\"domains\":{\"type\":[[\"xyz\",1]]}}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:40."},
      {"{\"Task/data\":{\"var\":{\"type\":[\"integer\"]}}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:39."},
      {"{\"Task/data\":{\"qcone\":{\"type\":[\"QUAD\"]}}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:38."},
      // The top-level sections left open or of the wrong form: "Task/INFO"
      // is a format fault, parameter groups and solutions a syntax fault.
      {"{\"Task/INFO\":[1]}", ZLM_RES_ERR_JSON_FORMAT, "Error in JSON Task file at 1:14."},
      {"{\"Task/INFO\":{\"numvar\":1]}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:25."},
      {"{\"Task/parameters\":{\"iparam\":[1]}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:30."},
      {"{\"Task/parameters\":{\"iparam\":{\"X\":1]}}", ZLM_RES_ERR_JSON_SYNTAX,
       "Syntax error at 1:36."},
      {"{\"Task/parameters\":{\"iparam\":{\"X\":1}]}", ZLM_RES_ERR_JSON_SYNTAX,
       "Syntax error at 1:37."},
      {"{\"Task/solutions\":{\"basic\":[1]}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:28."},
      {"{\"Task/solutions\":{\"basic\":{}]}", ZLM_RES_ERR_JSON_SYNTAX, "Syntax error at 1:30."},
      {"{\"Task/solutions\":{\"basic\":{\"xx\":[1]]}}", ZLM_RES_ERR_JSON_SYNTAX,
       "Syntax error at 1:37."},
      {"{\"Task/solutions\":{\"basic\":{\"other\":1}}}", ZLM_RES_ERR_JSON_FORMAT,
       "Error in JSON Task file at 1:37."},
      {"{\"Task/name\":\"t\"]", ZLM_RES_ERR_JSON_FORMAT, "Error in JSON Task file at 1:17."},
      {"{\"Task/name\":\"a\\qb\"}", ZLM_RES_ERR_JSON_SYNTAX, "Syntax error at 1:17."},
      {"{\"Task/name\":\"\xe9x\"}", ZLM_RES_ERR_JSON_STRING, "Error in JSON string at 1:16."},
      {"{\"Task/name\":\"\x80\"}", ZLM_RES_ERR_JSON_STRING, "Error in JSON string at 1:15."},
      {"{\"Task/name\":\"ab", ZLM_RES_ERR_JSON_STRING, "Error in JSON string at 1:17."},
      {"{\"Task/name\":\"a\\u00g0\"}", ZLM_RES_ERR_JSON_SYNTAX, "Syntax error at 1:20."},
  };
  // Numbers follow the JSON grammar strictly: ".5" is refused at the point itself, in column 35,
  // while "1." and "1e" are refused at the character after them, where a digit had to come. Lists
  // of unequal length can only be seen once the entry has been read, so those cases name a section
  // instead of a position.
  for (const Bad &b : cases) expectbad(b);
}

TEST_F(JsonReadTest, CrossChecksLeaveTheFormerProblem)
{
  // Both statuses are required in a solution; the case below that gives only "prosta" ends in a
  // missing "solsta".
  const char *sol = "\"prosta\":\"unknown\",\"solsta\":\"unknown\"";
  // One symmetric matrix variable of order 3. Its packed triangle has 3 * 4 / 2 = 6 values, so the
  // "barx" of five values further down is one short, while the "bars" of six has the right length.
  const std::string barvar = "\"barvar\":{\"dim\":[3]}";
  // Each row holds the members of "Task/data", the expected code as text, and the section the
  // message names. Code 1179 goes with inconsistent data and 1180 with a missing entry, written as
  // "entry|section". Many rows are wrong by one: a second matrix index where "MatrixStore" has one
  // matrix, or a "b" of two values for a domain of dimension 1. The objective's "Q" is refused
  // although both of its indexes exist, because row 0, column 1 lies above the diagonal.
  const std::string cases[][3] = {
      {"\"var\":{\"bk\":[\"lo\",\"lo\",\"lo\"],\"bl\":[0,0],\"bu\":[1,1,1]}", "1179", "var[bl]"},
      {"\"var\":{\"bk\":[\"lo\"],\"bl\":[0]}", "1180", "bu|var"},
      {"\"var\":{\"bl\":[0]}", "1180", "bk|var"},
      {"\"var\":{\"bk\":[\"lo\"],\"bl\":[0],\"bu\":[1],\"name\":[\"a\",\"b\"]}", "1179",
       "var[names]"},
      {"\"var\":{\"bk\":[\"lo\"],\"bl\":[0],\"bu\":[1]},\"con\":{\"bk\":[\"up\"],\"bl\":[0],"
       "\"bu\":[1]},\"A\":{\"subi\":[0],\"subj\":[1],\"val\":[1]}",
       "1179", "A[subj]"},
      {"\"var\":{\"bk\":[\"lo\"],\"bl\":[0],\"bu\":[1]},\"A\":{\"subi\":[-1],\"subj\":[0],"
       "\"val\":[1]}",
       "1179", "A[subi]"},
      {"\"var\":{\"bk\":[\"lo\",\"lo\"],\"bl\":[0,0],\"bu\":[1,1]},\"objective\":{\"Q\":{"
       "\"subi\":[0],\"subj\":[1],\"val\":[1]}}",
       "1179", "objective[Q]"},
      {"\"objective\":{\"Q\":{\"subj\":[0],\"val\":[1]}}", "1180", "subi|objective[Q]"},
      {"\"objective\":{\"c\":{\"subj\":[0]}}", "1180", "c|objective"},
      {"\"AFE\":{\"numafe\":3},\"domains\":{\"type\":[[\"r\",2],[\"r\",1]]},\"ACC\":{"
       "\"domain\":[0,1],\"afeidx\":[[0,1],[2]],\"b\":[[0,0],[0,0]]}",
       "1179", "ACC[b]"},
      {"\"ACC\":{\"afeidx\":[[0]]}", "1180", "domain|ACC"},
      {"\"DJC\":{\"termsize\":[[1]]}", "1180", "domain|DJC"},
      {"\"DJC\":{\"domain\":[[0]],\"termsize\":[[1]]}", "1180", "afeidx|DJC"},
      {"\"AFE\":{\"numafe\":2,\"g\":{\"subi\":[2],\"val\":[1]}}", "1179", "g[subi]"},
      {barvar +
           ",\"MatrixStore\":[[3,[0],[0],[1]]],\"AFE\":{\"numafe\":1,\"barf\":[[0,0,[1],[1]]]}",
       "1179", "barf[midx]"},
      {"\"var\":{\"bk\":[\"lo\"],\"bl\":[0],\"bu\":[1]},\"qcone\":{\"type\":[\"quad\",\"quad\"],"
       "\"par\":[0,0],\"members\":[[0]]}",
       "1179", "qcone[members]"},
      {"\"qcone\":{\"par\":[0]}", "1180", "type|qcone"},
      {barvar + ",\"MatrixStore\":[[3,[0],[0],[1]]],\"objective\":{\"barc\":[[0,[1],[0]]],"
                "\"barc\":[[0,[1],[0]]]}",
       "1179", "barc"},
      {"\"barvar\":{\"name\":[\"X\"]}", "1180", "dim|barvar"},
      {"\"var\":{\"bk\":[\"lo\"],\"bl\":[0],\"bu\":[1],\"type\":[\"int\",\"int\"]}", "1179",
       "var[type]"},
      {"\"AFE\":{\"numafe\":1,\"F\":{\"subi\":[0],\"subj\":[0]}}", "1180", "val|F"},
      {"\"var\":{\"bk\":[\"lo\"],\"bl\":[0],\"bu\":[1]},\"AFE\":{\"numafe\":1,\"F\":{"
       "\"subi\":[1],\"subj\":[0],\"val\":[1]}}",
       "1179", "F[subi]"},
      {"\"domains\":{\"type\":[[\"r\",1]],\"name\":[\"a\",\"b\"]}", "1179", "domains[name]"},
      {"\"ACC\":{\"domain\":[0]}", "1180", "afeidx|ACC"},
      {"\"DJC\":{\"afeidx\":[[0]]}", "1180", "termsize|DJC"},
      {"\"DJC\":{\"domain\":[[0]]}", "1180", "termsize|DJC"},
      {"\"DJC\":{\"domain\":[[0]],\"termsize\":[[1]],\"afeidx\":[[0],[1]]}", "1179", "DJC[afeidx]"},
      {"\"DJC\":{\"domain\":[[0],[0]],\"termsize\":[[1]],\"afeidx\":[[0]]}", "1179", "DJC[domain]"},
      {"\"DJC\":{\"domain\":[[0]],\"termsize\":[[1]],\"afeidx\":[[0]],\"b\":[[0,0]]}", "1179",
       "DJC[b]"},
      {"\"var\":{\"bk\":[\"lo\"],\"bl\":[0],\"bu\":[1]},\"Q\":[[0,[0],[0],[1]]]}", "1179", "Q"},
      {barvar + ",\"MatrixStore\":[[3,[0],[0],[1]]],\"bara\":[[0,0,[1],[0]]]", "1179",
       "objective[bara]"},
      {"\"qcone\":{\"type\":[\"quad\"],\"par\":[0]}", "1180", "subj|qcone"},
      {"\"qcone\":{\"type\":[\"quad\"],\"members\":[[0]]}", "1180", "par|qcone"},
      {"\"var\":{\"bk\":[\"lo\"],\"bl\":[0],\"bu\":[1]},\"qcone\":{\"name\":[\"a\",\"b\"],"
       "\"type\":[\"quad\"],\"par\":[0,0],\"members\":[[0]]}",
       "1179", "qcone[names]"},
      {"\"var\":{\"bk\":[\"lo\"],\"bl\":[0],\"bu\":[1]},\"qcone\":{\"type\":[\"quad\"],"
       "\"par\":[0,0],\"members\":[[0]]}",
       "1179", "qcone[par]"},
      {"\"var\":{\"bk\":[\"lo\"],\"bl\":[0],\"bu\":[1]},\"qcone\":{\"type\":[\"quad\"],"
       "\"par\":[0],\"members\":[[1]]}",
       "1179", "qcone[subj]"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c[0]);
    // Set again for each case, so that finding "n" afterwards proves that this read, and not an
    // earlier one, stored the name.
    ASSERT_EQ(ZLM_puttaskname(copy, "before"), 0);
    EXPECT_EQ(read("{\"Task/name\":\"n\",\"Task/data\":{" + c[0] + "}}"), std::stoi(c[1]));
    // Without a bar the whole text is the section. With one it is split: "bu|var" has its bar at
    // 2, giving the entry "bu" and, from position 3 on, the section "var".
    const size_t bar = c[2].find('|');
    const std::string message = bar == std::string::npos
                                    ? "Inconsistent data in JSON Task in section \"" + c[2] + "\"\n"
                                    : "Missing required entry \"" + c[2].substr(0, bar) +
                                          "\" in section \"" + c[2].substr(bar + 1) +
                                          "\" in JSON task file.\n";
    EXPECT_EQ(lastresponse(copy).message, message);
    EXPECT_EQ(numvar(copy), 1);
    EXPECT_EQ(taskname(copy), "n");  // the name is set before the checks
  }

  // Here the problem itself is valid and has the matrix variable but no scalar variables or
  // constraints, so an "snx" with one value is already too long. An integer solution may carry a
  // list of duals as long as it is empty, as the two rows with code 0 show.
  const std::string solcases[][3] = {
      {"\"basic\":{" + std::string(sol) + ",\"snx\":[1]}", "1179", "solutions[basic][snx]"},
      {"\"interior\":{\"prosta\":\"unknown\"}", "1180", "solsta|solutions[interior]"},
      {"\"interior\":{" + std::string(sol) + ",\"barx\":[[1,2,3,4,5]]}", "1179",
       "solutions[interior][barx]"},
      {"\"integer\":{" + std::string(sol) + ",\"y\":[]}", "0", ""},
      {"\"integer\":{" + std::string(sol) + ",\"doty\":[[1]]}", "1179", "solutions[integer][doty]"},
      // The semidefinite duals are refused before the conic duals, and
      // every list count is compared before the packed triangles.
      {"\"integer\":{" + std::string(sol) + ",\"doty\":[[1]],\"bars\":[[1,2,3,4,5,6]]}", "1179",
       "solutions[integer][bars]"},
      {"\"interior\":{" + std::string(sol) + ",\"barx\":[[1,2,3,4,5]],\"bars\":[[1],[2]]}", "1179",
       "solutions[interior][bars]"},
      {"\"integer\":{" + std::string(sol) + ",\"barx\":[]}", "0", ""},
  };
  for (const auto &c : solcases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(read("{\"Task/data\":{" + barvar + "},\"Task/solutions\":{" + c[0] + "}}"),
              std::stoi(c[1]));
    // A success has no message to compare. It also replaces the problem in copy by one without
    // scalar variables, so the count of one checked in the loop above would not hold in this one.
    if (c[1] == "0") continue;
    const size_t bar = c[2].find('|');
    EXPECT_EQ(lastresponse(copy).message,
              bar == std::string::npos
                  ? "Inconsistent data in JSON Task in section \"" + c[2] + "\"\n"
                  : "Missing required entry \"" + c[2].substr(0, bar) + "\" in section \"" +
                        c[2].substr(bar + 1) + "\" in JSON task file.\n");
  }
}

// Matrix variables whose orders are each valid but whose packed triangles
// together pass 2^63 - 1: the order that would pass it is refused.
TEST_F(JsonReadTest, MatrixVariablesBeyondSixtyFourBitsAreRefused)
{
  // An order of 2^31 - 1 needs (2^31 - 1) * 2^31 / 2 = 2^61 - 2^30 packed values. Four of them
  // make 2^63 - 2^32, which still fits in a signed 64-bit integer; the fifth does not. The total
  // therefore has to be tested before each addition, as the sum itself would overflow.
  EXPECT_EQ(read("{\"Task/data\":{\"barvar\":{\"dim\":[2147483647,2147483647,2147483647,"
                 "2147483647,2147483647]}}}"),
            ZLM_RES_ERR_BAR_VAR_DIM);
  EXPECT_EQ(lastresponse(copy).message,
            "The dimension 2147483647 for a symmetric matrix variable is invalid.\n");
  // Two such variables need 2^62 - 2^31 values and are accepted, which shows that the order alone
  // is not what was refused.
  EXPECT_EQ(read("{\"Task/data\":{\"barvar\":{\"dim\":[2147483647,2147483647]}}}"), 0);
}

// Keys met again: arrays grow, also across a repeated "Task/data"; a name
// list is replaced; the objective's name text grows; single values are
// overwritten.
TEST_F(JsonReadTest, RepeatedKeysGrowReplaceOrOverwrite)
{
  // The two "var" objects give one variable each, in the order met. Had the name lists grown like
  // the bounds, there would be three names for two variables and the count check would refuse the
  // text.
  const std::string var =
      "\"var\":{\"bk\":[\"ra\"],\"bl\":[1],\"bu\":[2]},\"var\":{\"bk\":[\"fx\"],"
      "\"bl\":[3],\"bu\":[3],\"name\":[\"a\"],\"name\":[\"b\",\"c\"]}";
  // The two pieces of the name join to "obj", while the constant and the sense keep what came
  // last: 2 and "min".
  const std::string objective =
      "\"objective\":{\"name\":\"o\",\"cfix\":1,\"sense\":\"max\","
      "\"name\":\"bj\",\"cfix\":2,\"sense\":\"min\"}";
  // The second "Task/data" adds a constraint without dropping what the first one gave, so both
  // variables and the constraint must be there after one read.
  ASSERT_EQ(read("{\"Task/data\":{" + var + "," + objective +
                 ",\"AFE\":{\"numafe\":2,\"numafe\":3}},\"Task/data\":{\"con\":{\"bk\":[\"fr\"],"
                 "\"bl\":[0],\"bu\":[0]}}}"),
            0)
      << lastresponse(copy).message;
  ASSERT_EQ(numvar(copy), 2);
  ZLMint32t bk[2] = {}, numcon = 0, sense = -1;
  double bl[2] = {}, bu[2] = {}, cfix = 0;
  ASSERT_EQ(ZLM_getvarboundslice(copy, 0, 2, bk, bl, bu), 0);
  // The first variable comes from the first object, ranged with bounds 1 and 2, and the second
  // from the other, fixed at 3.
  EXPECT_EQ(std::vector<ZLMint32t>(bk, bk + 2), (std::vector<ZLMint32t>{ZLM_BK_RA, ZLM_BK_FX}));
  EXPECT_EQ(std::vector<double>(bl, bl + 2), (std::vector<double>{1, 3}));
  EXPECT_EQ(std::vector<double>(bu, bu + 2), (std::vector<double>{2, 3}));
  char name[16] = {};
  ASSERT_EQ(ZLM_getvarname(copy, 1, sizeof name, name), 0);
  EXPECT_STREQ(name, "c");
  ASSERT_EQ(ZLM_getobjname(copy, sizeof name, name), 0);
  EXPECT_STREQ(name, "obj");
  ASSERT_EQ(ZLM_getcfix(copy, &cfix), 0);
  EXPECT_EQ(cfix, 2);
  ASSERT_EQ(ZLM_getobjsense(copy, &sense), 0);
  EXPECT_EQ(sense, ZLM_OBJECTIVE_SENSE_MINIMIZE);
  ZLMint64t numafe = 0;
  ASSERT_EQ(ZLM_getnumafe(copy, &numafe), 0);
  // The later value 3 replaces the 2; a sum would give 5.
  EXPECT_EQ(numafe, 3);
  ASSERT_EQ(ZLM_getnumcon(copy, &numcon), 0);
  EXPECT_EQ(numcon, 1);
}

TEST_F(JsonReadTest, NamesInfoAndParameters)
{
  // A text without "Task/data" is still a whole task: the read succeeds, the variable set up in
  // copy is gone, and the "$schema" member is passed over.
  ASSERT_EQ(read("{\"$schema\":\"x\",\"Task/name\":\"t\"}"), 0);
  EXPECT_EQ(numvar(copy), 0);
  EXPECT_EQ(taskname(copy), "t");
  ASSERT_EQ(read("{\"Task/name\":\"a\",\"Task/name\":\"b\\u00e9\\t\"}"), 0);
  EXPECT_EQ(taskname(copy), "ab\xc3\xa9\t");

  // Extra INFO members come back as texts for the caller; the counts are
  // only read.
  zolmaformats_texts texts;
  // "numanz" takes 3000000000, a value that "numvar" refuses in the table of malformed texts, so
  // the two counts have different ranges. Numbers among the extra members keep their spelling:
  // -1.5e+3 comes back as written and not as -1500.
  const std::string info =
      "{\"Task/INFO\":{\"numvar\":3,\"numanz\":3000000000,\"objrow\":12,"
      "\"origin\":\"lp\",\"x\":-1.5e+3,\"zolmaver\":[1,2]}}";
  // The reader is called directly because ZLM_readjsonstring has no argument through which the
  // texts could be returned.
  ZLM::IO::StringReader in(info, copy->sys);
  rjson_read_task(copy, in, &texts);
  EXPECT_EQ(texts, (zolmaformats_texts{"objrow=12", "origin=lp", "x=-1.5e+3"}));

  // Parameters: unknown names and values are warnings; a numeric value wins
  // over a symbolic one given for the same parameter.
  Sink warnings;
  // The sink has to be linked before the read, as the warnings are sent while it runs.
  ASSERT_EQ(ZLM_linkfunctotaskstream(copy, ZLM_STREAM_WRN, &warnings, Sink::receive), 0);
  ASSERT_EQ(read("{\"Task/parameters\":{\"iparam\":{\"NO_SUCH\":1,\"LOG\":\"x\","
                 "\"OPTIMIZER\":\"ZLM_OPTIMIZER_CONIC\",\"MAX_NUM_WARNINGS\":\"ON\","
                 "\"SIM_SEED\":\"OFF\",\"SIM_SEED\":5},\"dparam\":{\"MIO_MAX_TIME\":-Infinity,"
                 "\"NOPE\":1},\"sparam\":{\"PARAM_READ_FILE_NAME\":\"f\",\"NONE\":\"\"}}}"),
            0);
  const std::string w = warnings.all();
  EXPECT_NE(w.find("ZOLMA warning 511 (ZLM_RES_WRN_PARAM_NAME_INT): The parameter name "
                   "'NO_SUCH' is not recognized as an integer parameter."),
            std::string::npos);
  EXPECT_NE(w.find("The value 'x' is not valid for parameter 'LOG'."), std::string::npos);
  EXPECT_NE(w.find("'NOPE'"), std::string::npos);
  EXPECT_NE(w.find("'NONE'"), std::string::npos);
  // A name that is recognized must not be reported, otherwise the searches above would also pass
  // for a reader that warned about every parameter.
  EXPECT_EQ(w.find("PARAM_READ_FILE_NAME"), std::string::npos);
  ZLMint32t v = 0;
  ASSERT_EQ(ZLM_getintparam(copy, ZLM_IPAR_LOG, &v), 0);
  // The refused value 'x' leaves the parameter at 10, and the rest of the group is still applied.
  EXPECT_EQ(v, 10);
  ASSERT_EQ(ZLM_getintparam(copy, ZLM_IPAR_OPTIMIZER, &v), 0);
  EXPECT_EQ(v, ZLM_OPTIMIZER_CONIC);
  ASSERT_EQ(ZLM_getintparam(copy, ZLM_IPAR_SIM_SEED, &v), 0);
  EXPECT_EQ(v, 5);
  double d = 0;
  // JSON has no token for infinity, but this reader takes the full word, also with a minus sign.
  // The shortened "Inf" is among the malformed texts above.
  ASSERT_EQ(ZLM_getdouparam(copy, ZLM_DPAR_MIO_MAX_TIME, &d), 0);
  EXPECT_EQ(d, -std::numeric_limits<double>::infinity());
}

TEST_F(JsonReadTest, SolutionsOnlyAndStatuses)
{
  jsonfulltask(task);
  // A failed ASSERT inside the helper returns only from the helper, so the test has to ask whether
  // it may go on with a half-built task.
  ASSERT_FALSE(HasFatalFailure());
  zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_OPTIMAL);
  zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS);
  // The problem in copy, with no solutions; then a whole task file, and
  // a compressed solution file, give only their solutions.
  ASSERT_EQ(read(jsontask(task)), 0);
  // With all three solutions deleted, whatever copy holds after the first pass must have come from
  // the file.
  for (int32_t s : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG})
    ASSERT_EQ(ZLM_deletesolution(copy, s), 0);
  // Marks the problem in copy. A read that also loaded "Task/data" would replace the 99 with the
  // constant from the file.
  ASSERT_EQ(ZLM_putcfix(copy, 99), 0);
  for (const char *name : {"t.jtask", "s.json.gz"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "t.jtask")
      writefile(path(name), jsontask(task));
    else
      ASSERT_EQ(ZLM_writejsonsol(task, path(name).c_str()), 0);
    ASSERT_EQ(ZLM_readjsonsol(copy, path(name).c_str()), 0) << lastresponse(copy).message;
    double cfix = 0;
    ASSERT_EQ(ZLM_getcfix(copy, &cfix), 0);
    EXPECT_EQ(cfix, 99);
    // Comparing the written texts covers all that the solution writer puts out at once. The
    // comparison stops at "Task/information", since a read of solutions is not expected to carry
    // the information items over. If that key were absent, find would give npos and the whole
    // texts would be compared.
    EXPECT_EQ(jsonsolution(copy).substr(0, jsonsolution(copy).find("Task/information")),
              jsonsolution(task).substr(0, jsonsolution(task).find("Task/information")));
    ZLMint32t solsta = 0;
    ASSERT_EQ(ZLM_getsolsta(copy, ZLM_SOL_ITR, &solsta), 0);
    EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
  }

  EXPECT_EQ(ZLM_readjsonsol(copy, path("missing.json").c_str()), ZLM_RES_ERR_FILE_OPEN);
  EXPECT_EQ(lastresponse(copy).message,
            "An error occurred while opening file '" + path("missing.json") + "'.\n");
  // Skipped members are checked only for strings and brackets.
  writefile(path("skip.json"),
            "{\"Task/data\":{\"var\":[1,,2]},\"Task/solutions\":{\"basic\":{\"prosta\":"
            "\"near_prim_feas\",\"solsta\":\"near_optimal\"}}}");
  // The empty element in [1,,2] goes unnoticed because the data section is not parsed as values
  // here. The "near_" forms of the two statuses are accepted as well.
  EXPECT_EQ(ZLM_readjsonsol(copy, path("skip.json").c_str()), 0);
  // The solution-only read skips "Task/INFO" (which must still be an object
  // or array) and "Task/parameters" unread.
  const std::pair<const char *, ZLMrescodee> skipped[] = {
      {"{\"Task/INFO\":{\"numvar\":3000000000},\"Task/parameters\":{\"bogus\":1}}", ZLM_RES_OK},
      {"{\"Task/INFO\":[1,,]}", ZLM_RES_OK},
      {"{\"Task/INFO\":\"x\"}", ZLM_RES_ERR_JSON_SYNTAX},
      {"{\"Task/name\":1}", ZLM_RES_ERR_JSON_SYNTAX},
  };
  // The first text would fail a full read twice, through the overflowing "numvar" and through the
  // unknown parameter group. "Task/name" is not skipped in the same way: it still has to be a
  // string.
  for (const auto &[text, code] : skipped) {
    writefile(path("p.json"), text);
    EXPECT_EQ(ZLM_readjsonsol(copy, path("p.json").c_str()), code) << text;
  }
  writefile(path("open.json"), "{\"Task/data\":{\"var\":\"x}}");
  // The string opened at "x never closes, so the skipping runs off the end of the text. It reports
  // a syntax error, where the full reader gives ZLM_RES_ERR_JSON_STRING for an unclosed name.
  EXPECT_EQ(ZLM_readjsonsol(copy, path("open.json").c_str()), ZLM_RES_ERR_JSON_SYNTAX);
  // A solution of the wrong size changes nothing.
  writefile(path("short.json"),
            "{\"Task/solutions\":{\"basic\":{\"prosta\":\"unknown\","
            "\"solsta\":\"unknown\",\"xx\":[1]}}}");
  EXPECT_EQ(ZLM_readjsonsol(copy, path("short.json").c_str()), ZLM_RES_ERR_JSON_DATA);

  // A basic solution with doty passes the checks and is refused by the
  // putter once the problem is loaded.
  EXPECT_EQ(read("{\"Task/data\":{\"AFE\":{\"numafe\":1},\"domains\":{\"type\":[[\"r\",1]]},"
                 "\"ACC\":{\"domain\":[0],\"afeidx\":[[0]]}},\"Task/solutions\":{\"basic\":{"
                 "\"prosta\":\"unknown\",\"solsta\":\"unknown\",\"doty\":[[1]]}}}"),
            ZLM_RES_ERR_NO_DOTY);
}

// Seeded damage to a whole task file (bytes changed, dropped or doubled)
// ends in a JSON or task code, or in success, never in a crash; a failure
// while parsing leaves the former problem.
TEST_F(JsonReadTest, DamagedFilesEndInACode)
{
  jsonfulltask(task);
  ASSERT_FALSE(HasFatalFailure());
  const std::string text = jsontask(task);
  // Weighted toward bytes that steer the parser: brackets, separators, quotes and backslash, and
  // the characters of numbers, with the "I" that begins Infinity. 0x80 and 0xC3 are pieces of
  // UTF-8 sequences that are invalid when they stand alone.
  const std::string alphabet = "{}[],:\"\\-0123456789.eE+Iabcdefg \n\x80\xc3";
  // The standard fixes the sequence of mt19937 for a given seed, and reducing it with % instead of
  // a library distribution keeps the draws equal on all platforms. A failing round can thus be
  // repeated as long as the written text is unchanged.
  std::mt19937 random(11);
  for (int k = 0; k < 400; ++k) {
    std::string damaged = text;
    // One to three edits. Each removes at most 8 bytes, so together they cannot empty a text
    // longer than 24 bytes, and the remainder by its size below stays defined.
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
      const size_t at = random() % damaged.size();
      switch (random() % 3) {
      case 0: damaged[at] = alphabet[random() % alphabet.size()]; break;
      case 1: damaged.erase(at, 1 + random() % 8); break;
      // Doubles a run of 1 to 8 bytes in place. Near the end of the text both substr and erase
      // stop at the last byte, and the position is always below the size, so neither throws.
      default: damaged.insert(at, damaged.substr(at, 1 + random() % 8)); break;
      }
    }
    const ZLMrescodee r = read(damaged);
    // Codes from the loads (task operations, or a doty list that does not
    // fit its constraint) come after the task was emptied.
    const bool parsing = r >= ZLM_RES_ERR_JSON_SYNTAX && r <= ZLM_RES_ERR_JSON_FORMAT;
    // Only these codes show that the read stopped before the load. With others the task may
    // already be empty, so nothing is asked of its count.
    if (parsing || r == ZLM_RES_ERR_JSON_MISSING_DATA) EXPECT_EQ(numvar(copy), 1);
    EXPECT_LT(r, 100000);
    // Gives copy its one variable again for the next round, since a damaged text that was accepted
    // or that failed in the load has changed it. Without this the count above would fail for
    // reasons that lie in an earlier round.
    ASSERT_EQ(ZLM_readjsonstring(copy,
                                 "{\"Task/data\":{\"var\":{\"bk\":[\"fr\"],\"bl\":[0],"
                                 "\"bu\":[0]}}}"),
              0);
  }
}

// Adds nothing to its base; it gives the memory tests a suite of their own, apart from the copy
// that JsonReadTest prepares.
class JsonShortOfMemory : public TextFormatTest {};

TEST_F(JsonShortOfMemory, EveryShortageEndsInSpace)
{
  // A valid text that touches many sections, so that a shortage can strike in each of them. Its
  // sizes agree: two variables and two names, a cone of dimension 3 with three "afeidx" entries,
  // and three "barx" values for the matrix variable of order 2. The bounds of 1e500 lie beyond the
  // largest double.
  const char *text =
      "{\"Task/name\":\"t\",\"Task/INFO\":{\"extra\":\"x\"},\"Task/"
      "data\":{\"var\":{\"name\":[\"x\","
      "\"y\"],\"bk\":[\"lo\",\"ra\"],\"bl\":[0,1],\"bu\":[1e500,2],\"type\":[\"int\",\"cont\"]},"
      "\"con\":{\"bk\":[\"up\"],\"bl\":[-1e500],\"bu\":[3]},\"barvar\":{\"dim\":[2]},"
      "\"objective\":{\"sense\":\"max\",\"name\":\"o\",\"c\":{\"subj\":[1],\"val\":[2]},"
      "\"Q\":{\"subi\":[1],\"subj\":[0],\"val\":[1]},\"barc\":[[0,[1],[0]]]},\"A\":{\"subi\":[0],"
      "\"subj\":[1],\"val\":[4]},\"AFE\":{\"numafe\":3,\"F\":{\"subi\":[0],\"subj\":[1],"
      "\"val\":[1]},\"g\":{\"subi\":[2],\"val\":[1]}},\"domains\":{\"name\":[\"d\"],\"type\":"
      "[[\"quad\",3]]},\"ACC\":{\"domain\":[0],\"afeidx\":[[0,1,2]],\"b\":[[1,0,0]]},"
      "\"MatrixStore\":[[2,[1],[0],[0.5]]],\"qcone\":{\"type\":[\"quad\"],\"par\":[0],"
      "\"members\":[[0,1]]}},\"Task/solutions\":{\"interior\":{\"prosta\":\"unknown\","
      "\"solsta\":\"optimal\",\"xx\":[1,2],\"barx\":[[1,0,1]]}},\"Task/parameters\":"
      "{\"iparam\":{\"LOG\":0}}}";
  EXPECT_GT(readshortofmemory(ZLM_readjsonstring, text), 10);
}

// The writers short of memory at every allocation: ZLM_writejsonsol
// answers ZLM_RES_ERR_UNKNOWN, the task writer raises std::bad_alloc or
// the code of a task query, and nothing leaks.
TEST_F(JsonShortOfMemory, WritersShortOfMemory)
{
  // The test makes its own task and so has to delete it at the end, after the last shortage, where
  // the deletion is checked too.
  ZLMtask_t t = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
  jsonfile_test::jsonfulltask(t);
  ASSERT_FALSE(HasFatalFailure());
  const std::string name = tmpfile("short.json.gz");
  memman *mm = t->sys->mm;
  int64_t shortages = 0;
  for (int64_t k = 0; k < 100000; ++k) {
    // Allows k more blocks from here on, so round 0 fails at the first request and later rounds
    // get further. The limit is set once for both writers: blocks used by ZLM_writejsonsol are no
    // longer there for jsontask.
    mm->alloclimit = blocksmade(mm) + k;
    const ZLMrescodee r = ZLM_writejsonsol(t, name.c_str());
    bool raised = false;
    try {
      jsonfile_test::jsontask(t);
    } catch (const std::bad_alloc &) {
      raised = true;
    } catch (const ZLM::ZolmaError &e) {  // a query of the task short of memory
      EXPECT_EQ(e.code(), ZLM_RES_ERR_SPACE);
      raised = true;
    }
    // Lifted before the loop can end, so that the deletion of the task and the next round's setup
    // do not run under the limit.
    mm->alloclimit = -1;
    // Stops at the first k that is enough for both writers in one round.
    if (r == ZLM_RES_OK && !raised) break;
    // The report itself may lack the memory for its message: 1051.
    if (r != ZLM_RES_OK) EXPECT_TRUE(r == ZLM_RES_ERR_UNKNOWN || r == ZLM_RES_ERR_SPACE) << k;
    ++shortages;
  }
  // Guards against a loop that ends almost at once, which would mean that the limit hardly reached
  // the writers.
  EXPECT_GT(shortages, 10);
  EXPECT_EQ(ZLM_deletetask(&t), 0);
}

}  // namespace
