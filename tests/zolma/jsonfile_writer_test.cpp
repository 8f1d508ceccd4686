// The JSON writers: the exact compact text of a small task, the number
// and string forms of the emitter (every double reads back to the same
// bits), the indented layout, and ZLM_writejsonsol with its compression by
// name and its failures.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <sys/stat.h>

#include "jsonfile_fixture.h"
#include "zolma/formats/zolmarjson.h"

namespace {

using namespace jsonfile_test;

// What the emitter makes of one value, written through put.
template <class Put>
std::string emitted(ZLMtask_t task, bool indent, Put put)
{
  // Collects the emitted bytes in memory. It lives outside the inner block so that its data can
  // still be returned once the buffer over it is gone.
  StringWriter target(task->sys);
  {
    // The 64-byte buffer is deliberately small next to a long value. The emitter starts at depth 0
    // with 3 spaces to a level.
    ZLM::IO::BufferedWriter out(target, 64, false);
    wjson_emitter e{task, out, indent, 3, 0};
    put(e);
    // A short value such as "1" does not fill the buffer, so without the flush it may not have
    // reached the target yet.
    out.flush();
  }
  return target.data;
}

// The compact layout is used, so the result is the bare number with no line break or spaces around
// it.
std::string number(ZLMtask_t task, double v)
{
  return emitted(task, false, [&](wjson_emitter &e) { wjson_number(e, v); });
}

// Parses with the JSON reader's own number routine rather than strtod, so a round trip through
// number and readback tests the writer and reader against each other.
double readback(ZLMtask_t task, const std::string &text)
{
  ZLM::IO::StringReader in(text, task->sys);
  ZLM::IO::BufferedReader buffered(in, 64);
  rjson_cursor c(buffered);
  rjson_text scratch = sysenv_makestring(task->sys);
  return rjson_read_double(task, c, scratch);
}

TEST_F(JsonTest, NumberFormsAndTheirRoundTrip)
{
  const double inf = std::numeric_limits<double>::infinity();
  // The pairs sit on both sides of each change of form: 1e15 is still written as plain digits and
  // 1e16 with an exponent, 0.0001 as a decimal and 0.00001 as 1e-05. JSON has no infinity, so it
  // is written as 1e500, which is beyond the range of a double and reads back as infinity.
  const std::pair<double, const char *> forms[] = {
      {1.0, "1"},        {1e15, "1000000000000000"}, {1e16, "1e+16"},   {0.0001, "0.0001"},
      {0.00001, "1e-05"}, {-0.0, "-0"},              {0.0, "0"},        {inf, "1e500"},
      {-inf, "-1e500"},  {2.5, "2.5"},               {100.5, "100.5"},  {1e100, "1e+100"},
      {1.5e-5, "1.5e-05"}, {5e-324, "5e-324"},       {0.1, "0.1"},      {-123.25, "-123.25"}};
  for (const auto &[v, text] : forms) {
    EXPECT_EQ(number(task, v), text);
    // Bits are compared, not values, because 0.0 == -0.0 holds and a lost minus sign would go
    // unnoticed.
    EXPECT_EQ(std::bit_cast<uint64_t>(readback(task, text)), std::bit_cast<uint64_t>(v)) << text;
  }
  // Any double comes back with the same bits, not-a-number included.
  std::mt19937_64 random(7);
  // The generator has a fixed seed, so a failure repeats. Its draws are bit patterns, not values
  // from a range, which spreads them over all exponents, the very large and very small alike.
  for (int k = 0; k < 2000; ++k) {
    const double v = std::bit_cast<double>(random());
    const std::string text = number(task, v);
    const double back = readback(task, text);
    // A NaN equals nothing, itself included, so it needs its own branch; its sign and payload bits
    // are not compared.
    if (std::isnan(v)) EXPECT_TRUE(std::isnan(back)) << text;
    else EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(v)) << text;
  }
  // The most negative integer has no positive counterpart in its type, so code that negates first
  // and then prints digits would overflow here and in the 64-bit case below.
  EXPECT_EQ(emitted(task, false, [](wjson_emitter &e) { wjson_int32(e, INT32_MIN); }),
            "-2147483648");
  EXPECT_EQ(emitted(task, false, [](wjson_emitter &e) { wjson_int64(e, INT64_MIN); }),
            "-9223372036854775808");
  // With a count of 0 the null pointer must not be read; the brackets are still written.
  EXPECT_EQ(emitted(task, false, [](wjson_emitter &e) { wjson_int32_array(e, nullptr, 0); }),
            "[]");
}

TEST_F(JsonTest, StringsAreEscapedByteByByte)
{
  const std::pair<std::string, std::string> forms[] = {
      {std::string("a\x01", 2), "\"a\\u0001\""},
      {"\x1f", "\"\\u001f\""},
      {std::string(1, '\0'), "\"\\u0000\""},
      {"x\ty", "\"x\\ty\""},
      {"\b\f\n\r", "\"\\b\\f\\n\\r\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {"\xc3\xa9/\x7f", "\"\xc3\xa9/\x7f\""},
      {"", "\"\""}};
  for (const auto &form : forms) {
    const auto &bytes = form.first;
    EXPECT_EQ(emitted(task, false, [&](wjson_emitter &e) { wjson_string(e, bytes); }), form.second);
  }
  // An indented line at depth 3 with 8 extra spaces.
  EXPECT_EQ(emitted(task, true,
                    [](wjson_emitter &e) {
                      // Depth 3 at 3 spaces a level gives 9, and the 8 extra make the 17 expected
                      // below.
                      e.depth = 3;
                      wjson_newline(e, 8);
                    }),
            "\n" + std::string(17, ' '));
  // The compact layout drops the line break and the extra spaces alike.
  EXPECT_EQ(emitted(task, false, [](wjson_emitter &e) { wjson_newline(e, 8); }), "");
  // A number that is no bound key gives an empty string, not a null pointer.
  EXPECT_STREQ(wjson_boundkey_name(7), "");
  EXPECT_STREQ(wjson_domaintype_name(12), "svecpsd");
}

TEST_F(JsonTest, SmallTaskCompactText)
{
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_RA, 0, 10), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 1), 0);
  const std::string text = jsontask(task);
  const std::string expected =
      ",\"Task/name\":\"\",\"Task/INFO\":{\"numvar\":1,\"numcon\":0,\"numcone\":0,"
      "\"numbarvar\":0,\"numanz\":0,\"numsymmat\":0,\"numafe\":0,\"numfnz\":0,\"numacc\":0,"
      "\"numdjc\":0,\"numdom\":0,\"zolmaver\":[12,0,2]},\"Task/data\":{\"var\":{\"name\":[\"\"],"
      "\"bk\":[\"ra\"],\"bl\":[0],\"bu\":[10],\"type\":[\"cont\"]},\"objective\":{\"sense\":"
      "\"min\",\"name\":\"\",\"c\":{\"subj\":[0],\"val\":[1]},\"cfix\":0}},\"Task/parameters\":"
      "{\"iparam\":{\"ANA_SOL_BASIS\":\"ON\",";
  // The schema's value is not compared: the text is checked up to its opening quote, and the exact
  // comparison starts at "Task/name".
  ASSERT_EQ(text.rfind("{\"$schema\":\"", 0), 0u);
  EXPECT_EQ(text.substr(text.find(",\"Task/name\""), expected.size()), expected);
  // This can cover the whole text because no name in this task holds a blank.
  EXPECT_EQ(text.find_first_of(" \n\t"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 3), "}}}");
  EXPECT_NE(text.find("\"MAX_NUM_WARNINGS\":"), std::string::npos);
  EXPECT_NE(text.find(",\"dparam\":{\"ANA_SOL_INFEAS_TOL\":1e-06,"), std::string::npos);

  // An empty task: "Task/data" holds the objective alone; the extra pairs
  // of the caller close "Task/INFO".
  const std::string empty = jsontask(copy, {"objrow=-1", "bare"});
  // A pair is split at its "=" and its value stays a string, so -1 comes out quoted; "bare" has no
  // "=" and gets an empty value. With no variables "var" is absent and "c" is an empty object.
  EXPECT_NE(empty.find("\"zolmaver\":[12,0,2],\"objrow\":\"-1\",\"bare\":\"\"},\"Task/data\":"
                       "{\"objective\":{\"sense\":\"min\",\"name\":\"\",\"c\":{},\"cfix\":0}}"),
            std::string::npos);
}

TEST_F(JsonTest, MembersLeftOutOrAlwaysWritten)
{
  // Zero constants g and b are left out; a disjunctive constraint writes
  // its b, zeros included; a free variable keeps its stored bounds (the
  // task keeps infinite bounds as 1e30); a
  // constraint without quadratic terms has no "Q" entry.
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_FR, -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::infinity()),
            0);
  ASSERT_EQ(ZLM_appendcons(task, 2), 0);
  // The term lies in the lower triangle, row 1 and column 0. In the text it becomes
  // [1,[1],[0],[2]], led by the index of its constraint.
  const int32_t qi = 1, qj = 0;
  const double qv = 2;
  ASSERT_EQ(ZLM_putqconk(task, 1, 1, &qi, &qj, &qv), 0);
  ASSERT_EQ(ZLM_appendafes(task, 2), 0);
  int64_t d = 0, z = 0;
  // Domains are numbered in the order they are appended: this one is 0 and the exponential cone 1.
  // Both constraints below use only domain 0, so the cone shows that an unused domain is written
  // too.
  ASSERT_EQ(ZLM_appendrdomain(task, 2, &d), 0);
  ASSERT_EQ(ZLM_appendprimalexpconedomain(task, &z), 0);
  const int64_t afe[2] = {0, 1};
  ASSERT_EQ(ZLM_appendacc(task, d, 2, afe, nullptr), 0);
  ASSERT_EQ(ZLM_appenddjcs(task, 1), 0);
  // One term made of one domain, written as "termsize":[[1]]; the domain's two rows take the two
  // entries of afe.
  const int64_t termsize = 1;
  ASSERT_EQ(ZLM_putdjc(task, 0, 1, &d, 2, afe, nullptr, 1, &termsize), 0);
  const std::string text = jsontask(task);
  // Variable 0 was given no bounds, so it shows the state of a newly appended variable: fixed at
  // zero.
  EXPECT_NE(text.find("\"bk\":[\"fx\",\"fr\"],\"bl\":[0,-1e+30],\"bu\":[0,1e+30]"),
            std::string::npos);
  EXPECT_NE(text.find("\"AFE\":{\"numafe\":2},\"domains\":{\"name\":[\"\",\"\"],\"type\":"
                      "[[\"r\",2],[\"pexp\"]]},\"ACC\":{\"name\":[\"\"],\"domain\":[0],"
                      "\"afeidx\":[[0,1]]},\"DJC\":{\"name\":[\"\"],\"termsize\":[[1]],"
                      "\"domain\":[[0]],\"afeidx\":[[0,1]],\"b\":[[0,0]]},\"Q\":[[1,[1],[0],[2]]]}"),
            std::string::npos);
  ASSERT_EQ(read(text), 0);
  // Equal text shows that the reader fills the members left out with the values that made the
  // writer omit them.
  EXPECT_EQ(jsontask(copy), text);
}

TEST_F(JsonTest, IndentedLayout)
{
  jsonfulltask(task);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_JSON_INDENTATION, ZLM_ON), 0);
  const std::string text = jsontask(task);
  EXPECT_EQ(text.rfind("{\n   \"$schema\":", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 2), "\n}");
  // "Task/INFO" on one line; its "}" alone at the key's indentation.
  EXPECT_NE(text.find(",\n   \"Task/INFO\":{\"numvar\":6,\"numcon\":2,"), std::string::npos);
  // Each level adds 3 spaces: "Task/data" stands at 3, "var" at 6 and "name" at 9.
  EXPECT_NE(text.find("\"zolmaver\":[12,0,2]\n   },\n   \"Task/data\":{\n      \"var\":{\n"
                      "         \"name\":["),
            std::string::npos);
  // Per-item lists line up under their first item.
  EXPECT_NE(text.find("\"type\":[[\"quad\",3],\n" + std::string(17, ' ') + "[\"ppow\",3,[1,2]],"),
            std::string::npos);
  // The extra spaces are the width of the key with its colon and bracket: "afeidx":[ takes 10
  // characters after an indentation of 9, hence 19. In the same way "doty":[ gives 9 + 8 = 17 and
  // "MatrixStore":[ gives 6 + 15 = 21.
  EXPECT_NE(text.find("\"afeidx\":[[0,1,2],\n" + std::string(19, ' ') + "[3,4,5]]"),
            std::string::npos);
  // The "}" of an object stands at the indentation of its key.
  EXPECT_NE(text.find("[\"rzero\",1]]\n      },\n      \"ACC\":{"), std::string::npos);
  EXPECT_NE(text.find("\"val\":[1.5,-2,7]\n         },\n         \"cfix\":2.25,"),
            std::string::npos);
  EXPECT_NE(text.find("\"doty\":[[1,2,3],\n" + std::string(17, ' ') + "[4,5,6]]"),
            std::string::npos);
  EXPECT_NE(text.find("\"MatrixStore\":[[2,[0,1],[0,0],[1,0.5]],\n" + std::string(21, ' ') +
                      "[3,"),
            std::string::npos);
}

TEST_F(JsonTest, SolutionFileByName)
{
  jsonfulltask(task);
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    const char *name;
    std::string start;
  };
  // The compressed files are known by the leading bytes of the gzip and Zstandard formats. The
  // suffix is matched by case, so ".GZ" gives plain text, as does a name without a suffix.
  const Case cases[] = {{"s.json.gz", "\x1f\x8b"},
                        {"s.json.zst", "\x28\xb5\x2f\xfd"},
                        {"s.json.GZ", "{\"$schema\""},
                        {"s", "{\"$schema\""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ZLM_writejsonsol(task, path(c.name).c_str()), 0);
    EXPECT_EQ(readfile(path(c.name)).rfind(c.start, 0), 0u);
  }
  // The log lines of a write, "Open file" only with ZLM_IPAR_LOG_LOCAL_INFO.
  Sink log;
  link(ZLM_STREAM_MSG, log);
  ASSERT_EQ(ZLM_writejsonsol(task, path("s").c_str()), 0);
  EXPECT_NE(log.all().find("Open file '" + path("s") + "'"), std::string::npos);
  EXPECT_NE(log.all().find("Writing started."), std::string::npos);
  EXPECT_NE(log.all().find("Writing terminated. Time: "), std::string::npos);
  // Emptied so that the search below sees the second write alone; the "Open file" line of the
  // first would make it fail.
  log.pieces.clear();
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_LOCAL_INFO, ZLM_OFF), 0);
  ASSERT_EQ(ZLM_writejsonsol(task, path("s").c_str()), 0);
  EXPECT_EQ(log.all().find("Open file"), std::string::npos);
  EXPECT_NE(log.all().find("Writing started."), std::string::npos);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_LOCAL_INFO, ZLM_ON), 0);

  const std::string plain = readfile(path("s"));
  // The file was last written with the local log lines off, and jsonsolution runs with them on
  // again, so the setting must not reach the text. The name was also used for earlier writes,
  // which the last one must have replaced in full.
  EXPECT_EQ(plain, jsonsolution(task));
  EXPECT_NE(plain.find(",\"Task/solutions\":{\"interior\":{\"prosta\":\"unknown\""),
            std::string::npos);
  EXPECT_NE(plain.find(",\"Task/information\":{\"int32\":{"), std::string::npos);
  EXPECT_NE(plain.find("},\"int64\":{"), std::string::npos);
  EXPECT_NE(plain.find("},\"double\":{"), std::string::npos);
  // A solution file carries solutions and information items but not the problem itself.
  EXPECT_EQ(plain.find("Task/data"), std::string::npos);

  // Only the integer solution: its key opens "Task/solutions" without a
  // comma; no solution at all: no "Task/solutions".
  ASSERT_EQ(ZLM_deletesolution(task, ZLM_SOL_ITR), 0);
  ASSERT_EQ(ZLM_deletesolution(task, ZLM_SOL_BAS), 0);
  EXPECT_NE(jsonsolution(task).find("\"Task/solutions\":{\"integer\":{\"prosta\""),
            std::string::npos);
  ASSERT_EQ(ZLM_deletesolution(task, ZLM_SOL_ITG), 0);
  const std::string none = jsonsolution(task);
  EXPECT_EQ(none.find("Task/solutions"), std::string::npos);
  // With the solutions gone the name is followed directly by the information, with a single comma
  // between them.
  EXPECT_NE(none.find("\"Task/name\":\"task\\tname\",\"Task/information\":"), std::string::npos);
}

TEST_F(JsonTest, SolutionFileFailures)
{
  const std::string missingdir = path("no/such/dir/s.json");
  EXPECT_EQ(ZLM_writejsonsol(task, missingdir.c_str()), ZLM_RES_ERR_UNKNOWN);
  // The failed open is also recorded as the task's last response, not just returned.
  EXPECT_EQ(lastresponse(task).message, "Unknown error.\n");
  EXPECT_EQ(ZLM_writejsonsol(nullptr, path("null.json").c_str()), ZLM_RES_ERR_NULL_TASK);
  struct stat st;
  // A null task must be refused before the target is opened, so no file may exist under that name.
  EXPECT_NE(stat(path("null.json").c_str(), &st), 0);
  EXPECT_EQ(ZLM_readjsonsol(nullptr, "x"), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(ZLM_readjsonstring(nullptr, "{}"), ZLM_RES_ERR_NULL_TASK);

  // A target that takes nothing: the write fails with the stream's error
  // and the emitter keeps its brackets balanced on the way out.
  ZLM::IO::Writer refusing(task->sys, nullptr,
                           [](void *, const void *, uint64_t) -> uint64_t { return 0; }, nullptr,
                           nullptr);
  // The writer function is called directly, so the stream's error arrives as an exception; the
  // ZLM_ calls above report theirs as return codes.
  EXPECT_THROW(wjson_write_solution_file(task, refusing), ZLM::IO::Error);
}

}  // namespace
