/*
 * Checks the writers that turn a solution file into JSON, a text report and a tar-based task
 * archive. Tests parse sample bytes or fill a SolutionFile by hand, write it to a string and
 * compare whole documents or search for fragments. Archives are taken apart by untar(), which
 * checks padding and the closing blocks on the way, while the expected entries come from the
 * test's own encoder, array_entry(). A file built by hand needs counts, patterns and vectors that
 * fit together, because they decide which items the writers emit.
 */
#include "resmorph/solwrite.h"
#include "resmorph/tarwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "fixture.h"
#include "golden.h"

namespace {

using namespace resmorph_test;
using resmorph::Solution;
using resmorph::SolutionFile;

// The StringReader is gone once this returns, so the parsed file must not depend on it.
std::unique_ptr<SolutionFile> read(const std::string &bytes)
{
  StringReader src(bytes);
  return resmorph::read_binary_solution(src);
}

std::string json_of(const SolutionFile &sf)
{
  std::ostringstream os;
  resmorph::write_json_solution(os, sf);
  return os.str();
}

std::string text_of(const SolutionFile &sf)
{
  std::ostringstream os;
  resmorph::write_text_report(os, sf);
  return os.str();
}

std::string task_of(const SolutionFile &sf)
{
  std::ostringstream os;
  resmorph::write_task_file(os, sf);
  return os.str();
}

// A file with one variable and a basic solution whose xx holds the values.
std::unique_ptr<SolutionFile> one_solution(std::vector<double> xx)
{
  auto sf = std::make_unique<SolutionFile>();
  sf->numvar = static_cast<int32_t>(xx.size());
  Solution &s = sf->solutions.emplace_back();
  s.name = "basic";
  s.prosta = "UNKNOWN";
  s.solsta = "UNKNOWN";
  s.skx.assign(xx.size(), 'b');
  // Moved last, because the size of xx is still needed for numvar and for the one 'b' key per
  // value above.
  s.xx = std::move(xx);
  return sf;
}

TEST(JsonWriter, SampleDocument)
{
  EXPECT_EQ(json_of(*read(sample().bytes())), sample_json);
}

TEST(JsonWriter, EmptyPartsAndLargeCounts)
{
  Archive ar = head(0, 0, 0, 0, 0);
  // The count lies above 2^32, so narrowing it to 32 bits would print 705032704 instead.
  ar.at("numacc").data = scalar(uint64_t{5000000000});
  tail(ar, {{}, {}, {}, {}, {}});
  ar.at("inf/f64").data = text("") + text("") + text("");
  const auto sf = read(ar.bytes());
  Solution &s = sf->solutions.emplace_back();
  s.name = "integer";
  s.prosta = "PRIM_FEAS";
  s.solsta = "INTEGER_OPTIMAL";
  // skx and skc appear even with no keys, while the empty xx and xc are left out. The status texts
  // are written in lower case.
  EXPECT_EQ(json_of(*sf),
            std::string("{\"$schema\" : \"") + resmorph::json_solution_schema +
                "\",\"Task/INFO\":{\"numvar\" : 0, \"numcon\" : 0, \"numcone\" : 0, "
                "\"numbarvar\" : 0, \"numacc\" : 5000000000, \"zolmaver\":[10,2,0]},"
                "\"Task/solutions\":{\"integer\":{\"prosta\":\"prim_feas\","
                "\"solsta\":\"integer_optimal\",\"skx\" : [],\"skc\" : []}},"
                "\"Task/information\":{\"int32\":{\"ITER\":7},\"int64\":{\"NNZ\":1099511627776},"
                "\"double\":{}}}");
  sf->solutions.clear();
  EXPECT_NE(json_of(*sf).find("\"Task/solutions\":{},"), std::string::npos);
}

TEST(JsonWriter, NumberForms)
{
  // Values print in a short form that still reads back as the same double. The exponent form
  // starts at 1e16 on the large side and by 1e-05 on the small side, while 1e15 and 0.0001 are
  // written out. JSON has no infinity, so 1e500 stands in for it, a number too large for a double.
  // NaN loses its sign, but negative zero keeps it.
  const std::pair<double, const char *> cases[] = {
      {1.0, "1"},
      {0.1, "0.1"},
      {1e-5, "1e-05"},
      {1e-4, "0.0001"},
      {1e15, "1000000000000000"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {123456.789, "123456.789"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::infinity(), "1e500"},
      {-std::numeric_limits<double>::infinity(), "-1e500"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {5e-324, "5e-324"},
  };
  for (const auto &[value, form] : cases) {
    const std::string doc = json_of(*one_solution({value}));
    // The closing bracket makes the match exact; without it the form 1 would also be found in
    // 1e-05.
    EXPECT_NE(doc.find(std::string("\"xx\" : [") + form + "]"), std::string::npos) << form;
  }
}

TEST(JsonWriter, StatusWordsAndGroups)
{
  auto sf = one_solution({1, 2, 3, 4});
  sf->solutions[0].name = "interior";
  sf->solutions[0].skx = {'b', 's', 'l', 'u'};
  // 'Q' is not a known key letter and must give the same word as '?' rather than an error.
  sf->solutions[0].skc = {'x', '*', '?', 'Q'};
  // The pattern says how many consecutive values of the flat barx belong to each semidefinite
  // variable: 3, 0 and 1 split the four values into [1,2,3], [] and [4]. A variable of length 0
  // keeps its place as an empty list.
  sf->barvar_pattern = {3, 0, 1};
  sf->solutions[0].barx = {1, 2, 3, 4};
  const std::string doc = json_of(*sf);
  EXPECT_NE(doc.find("\"skx\" : [\"bas\",\"supbas\",\"low\",\"upr\"],"
                     "\"skc\" : [\"fix\",\"inf\",\"unk\",\"unk\"]"),
            std::string::npos);
  EXPECT_NE(doc.find("\"barx\" : [[1,2,3],[],[4]]}"), std::string::npos);
}

// The binary file gives every solution placeholders for what only the
// interior solution holds (cone keys and duals, semidefinite values, ACC
// duals) and the integer solution no duals; the library's JSON reader
// refuses them, so each solution writes only what its kind holds.
TEST(JsonWriter, EachSolutionHoldsWhatItsKindHolds)
{
  const std::vector<std::string> all = {"skn", "xx",  "xc", "slx",  "sux",  "snx",
                                        "slc", "suc", "y",  "barx", "bars", "doty"};
  const struct {
    const char *name;
    std::vector<std::string> held;
  } cases[] = {{"interior", all},
               {"basic", {"xx", "xc", "slx", "sux", "slc", "suc", "y"}},
               {"integer", {"xx", "xc"}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto sf = one_solution({1});
    sf->numcon = 1, sf->numcone = 1, sf->numbarvar = 1, sf->numacc = 1;
    sf->barvar_pattern = {1};
    sf->acc_pattern = {1};
    Solution &s = sf->solutions[0];
    s.name = c.name;
    s.skc = {'b'}, s.skn = {'b'};
    // Each of these vectors gets a value, so a key absent from the document is absent because of
    // the solution's name and not for want of data.
    for (std::vector<double> *v :
         {&s.xc, &s.slx, &s.sux, &s.snx, &s.slc, &s.suc, &s.y, &s.barx, &s.bars, &s.doty})
      *v = {2};
    const std::string doc = json_of(*sf);
    for (const std::string &key : all) {
      const bool held = std::find(c.held.begin(), c.held.end(), key) != c.held.end();
      EXPECT_EQ(doc.find("\"" + key + "\" : ") != std::string::npos, held) << key;
    }
  }
}

// Every text of the document goes through JSON escaping, so any name the
// file holds gives valid JSON.
TEST(JsonWriter, TextsAreEscaped)
{
  auto sf = one_solution({});
  sf->solutions[0].prosta = "A\"B";
  std::string item = "q\"b\\s\b\f\n\r\t";
  item += '\x01';
  item += "\xc3\xa9";
  // The name entry below is a pointer and length into this buffer, so the characters must be in
  // place first; growing the buffer afterwards could leave the pointer dangling.
  sf->info_i32_chars.assign(item.begin(), item.end());
  sf->info_i32_names.push_back({sf->info_i32_chars.data(), sf->info_i32_chars.size()});
  sf->info_i32.push_back(-3);
  const std::string doc = json_of(*sf);
  EXPECT_NE(doc.find("\"prosta\":\"a\\\"b\","), std::string::npos);
  EXPECT_NE(doc.find("\"int32\":{\"q\\\"b\\\\s\\b\\f\\n\\r\\t\\u0001\xc3\xa9\":-3}"),
            std::string::npos);
}

struct TarEntry {
  std::string name;
  std::string header;
  std::string data;
};

// Stops at a NUL or at the end of the field, so it reads both "00000600" and eleven digits closed
// by a NUL. For example, 103 gives 1 * 64 + 0 * 8 + 3 = 67. It does not understand the base-256
// size form, so untar() suits only archives whose entries stay below 2^29 bytes.
uint64_t octal(std::string_view field)
{
  uint64_t v = 0;
  for (char c : field) {
    if (c == '\0') break;
    v = v * 8 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

// Splits an archive into its entries; checks the padding and the end.
std::vector<TarEntry> untar(const std::string &tar)
{
  EXPECT_EQ(tar.size() % 512, 0u);
  std::vector<TarEntry> entries;
  size_t pos = 0;
  // A block of 512 zero bytes marks the end of the entries.
  while (pos + 512 <= tar.size() && tar.compare(pos, 512, std::string(512, '\0')) != 0) {
    TarEntry e;
    e.header = tar.substr(pos, 512);
    // Relies on names shorter than 100 bytes; a name that fills its field has no NUL, and the mode
    // digits behind it would be taken along.
    e.name = e.header.substr(0, e.header.find('\0'));
    const uint64_t size = octal(e.header.substr(124, 12));
    e.data = tar.substr(pos + 512, size);
    // Rounds up to whole blocks: 67 becomes 512, 512 stays 512, and 0 stays 0, so an empty entry
    // is followed directly by the next header.
    const size_t padded = (size + 511) / 512 * 512;
    EXPECT_EQ(tar.substr(pos + 512 + size, padded - size), std::string(padded - size, '\0'))
        << e.name;
    entries.push_back(std::move(e));
    pos += 512 + padded;
  }
  // The tar format closes with at least two zero blocks, which is 1024 bytes.
  EXPECT_GE(tar.size() - pos, 1024u);
  EXPECT_EQ(tar.substr(pos), std::string(tar.size() - pos, '\0'));
  return entries;
}

// Builds the 40-byte head that precedes the values: a four-byte mark, four single bytes and four
// 64-bit integers, with the length given twice. In the calls below, type is 9 for double, 3 for
// int32_t, 4 for int64_t and 1 for status keys. An array without values consists of this head
// alone.
std::string array_head(uint8_t kind, uint8_t type, uint8_t rank, uint64_t n)
{
  std::string h = "ZLMM";
  h += static_cast<char>(kind);
  h += '\0';
  h += static_cast<char>(type);
  h += static_cast<char>(rank);
  return h + scalar(uint64_t{1}) + scalar(n) + scalar(n) + scalar(uint64_t{0});
}

template <class T>
std::string array_entry(uint8_t kind, uint8_t type, uint8_t rank, const std::vector<T> &v)
{
  std::string data(v.size() * sizeof(T), '\0');
  // Copies the values in the host's byte order. The check is there because data() of an empty
  // vector may be null, which memcpy does not allow.
  if (!v.empty()) std::memcpy(data.data(), v.data(), data.size());
  return array_head(kind, type, rank, v.size()) + data;
}

std::string keys(std::string_view k) { return array_head(8, 1, 3, k.size()) + std::string(k); }

TEST(TaskWriter, SampleArchive)
{
  const std::vector<TarEntry> entries = untar(task_of(*read(sample().bytes())));
  // The order of this list matters too, as entries are compared by position. Information items
  // take two entries each, the names one per line and then the values as an array.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Task/INFO", "zolmaver=10.2.0.0\nnumvar=2\nnumcon=1\nnumcone=1\nnumbarvar=1\nnumacc=1\n"},
      {"Task/information/doubleitems", "BI_TIME\nOBJ\n"},
      {"Task/information/double", array_entry(8, 9, 3, std::vector<double>{0.5, 1e16})},
      {"Task/information/intitems", "ITER\n"},
      {"Task/information/int", array_entry(8, 3, 3, std::vector<int32_t>{7})},
      {"Task/information/longitems", "NNZ\n"},
      {"Task/information/long", array_entry(8, 4, 3, std::vector<int64_t>{int64_t{1} << 40})},
      {"Task/solution/interior/status", "prosta=PRIM_AND_DUAL_FEAS\nsolsta=OPTIMAL\n"},
      {"Task/solution/interior/skx", keys("bl")},
      {"Task/solution/interior/skc", keys("u")},
      {"Task/solution/interior/skn", keys("?")},
      {"Task/solution/interior/xx", array_entry(8, 9, 3, std::vector<double>{1, 0.1})},
      {"Task/solution/interior/xc", array_entry(8, 9, 3, std::vector<double>{3})},
      {"Task/solution/interior/y", array_entry(8, 9, 3, std::vector<double>{-1})},
      {"Task/solution/interior/slc", array_entry(8, 9, 3, std::vector<double>{0})},
      {"Task/solution/interior/suc", array_entry(8, 9, 3, std::vector<double>{1})},
      {"Task/solution/interior/slx", array_entry(8, 9, 3, std::vector<double>{0, 2})},
      {"Task/solution/interior/sux", array_entry(8, 9, 3, std::vector<double>{0, 0})},
      {"Task/solution/interior/snx", array_entry(8, 9, 3, std::vector<double>{0.5, -0.5})},
      {"Task/solution/interior/doty", array_entry(8, 9, 4, std::vector<double>{0.25, 1e-5})},
      {"Task/solution/interior/barx", array_entry(0, 9, 3, std::vector<double>{1, 2, 3})},
      {"Task/solution/interior/bars", array_entry(0, 9, 3, std::vector<double>{4, 5, 6})},
      {"Task/solution/basic/status", "prosta=PRIM_FEAS\nsolsta=PRIM_FEAS\n"},
      {"Task/solution/basic/skx", keys("x*")},
      // The basic solution carries no constraint or dual part: the items
      // the task format requires of it are unknown keys and zeros.
      {"Task/solution/basic/skc", keys("?")},
      {"Task/solution/basic/skn", keys("?")},
      {"Task/solution/basic/xx", array_entry(8, 9, 3, std::vector<double>{inf, -inf})},
      {"Task/solution/basic/xc", array_entry(8, 9, 3, std::vector<double>{0})},
      {"Task/solution/basic/y", array_entry(8, 9, 3, std::vector<double>{0})},
      {"Task/solution/basic/slc", array_entry(8, 9, 3, std::vector<double>{0})},
      {"Task/solution/basic/suc", array_entry(8, 9, 3, std::vector<double>{0})},
      {"Task/solution/basic/slx", array_entry(8, 9, 3, std::vector<double>{0, 0})},
      {"Task/solution/basic/sux", array_entry(8, 9, 3, std::vector<double>{0, 0})},
      {"Task/solution/basic/snx", array_entry(8, 9, 3, std::vector<double>{0, 0})},
  };
  // Has to stop the test on a mismatch, because the loop indexes both lists with the same i.
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].first);
    EXPECT_EQ(entries[i].data, expected[i].second) << entries[i].name;
  }
}

// The binary file leaves out the primal part of a primal certificate and
// the dual part of a dual one; the task file still holds every item its
// reader requires of the group, as zeros, and keeps cone duals, ACC duals
// and semidefinite values to the interior group.
TEST(TaskWriter, GroupsHoldWhatTheFormatRequires)
{
  SolutionFile sf;
  sf.numvar = 2, sf.numcon = 1, sf.numcone = 1, sf.numbarvar = 1, sf.numacc = 1;
  sf.barvar_pattern = {3};
  sf.acc_pattern = {2};
  // Keeps itr valid. Without the reserved room, adding the second solution could reallocate the
  // vector, and itr is read again in the expected list.
  sf.solutions.reserve(2);
  Solution &itr = sf.solutions.emplace_back();
  itr.name = "interior", itr.skx = {'b', 'l'}, itr.skc = {'u'}, itr.skn = {'b'};
  itr.y = {1}, itr.slc = {2}, itr.suc = {3}, itr.slx = {4, 5}, itr.sux = {6, 7};
  itr.snx = {8, 9}, itr.doty = {10, 11}, itr.bars = {12, 13, 14};
  // Starts as a copy of the interior solution, so it still carries doty and bars and is given barx
  // as well; the basic group must leave all three out. The vectors cleared below must come back as
  // zeros.
  Solution &bas = sf.solutions.emplace_back(itr);
  bas.name = "basic", bas.barx = {1, 1, 1}, bas.xx = {-1, -2};
  bas.slx.clear(), bas.sux.clear(), bas.snx.clear();
  // The lengths follow the counts above: one constraint, two variables, and three values in the
  // single semidefinite variable.
  const std::vector<double> z1(1, 0.0), z2(2, 0.0), z3(3, 0.0);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"interior/skx", keys("bl")},
      {"interior/skc", keys("u")},
      {"interior/skn", keys("b")},
      {"interior/xx", array_entry(8, 9, 3, z2)},
      {"interior/xc", array_entry(8, 9, 3, z1)},
      {"interior/y", array_entry(8, 9, 3, itr.y)},
      {"interior/slc", array_entry(8, 9, 3, itr.slc)},
      {"interior/suc", array_entry(8, 9, 3, itr.suc)},
      {"interior/slx", array_entry(8, 9, 3, itr.slx)},
      {"interior/sux", array_entry(8, 9, 3, itr.sux)},
      {"interior/snx", array_entry(8, 9, 3, itr.snx)},
      {"interior/doty", array_entry(8, 9, 4, itr.doty)},
      {"interior/barx", array_entry(0, 9, 3, z3)},
      {"interior/bars", array_entry(0, 9, 3, itr.bars)},
      {"basic/skx", keys("bl")},
      {"basic/skc", keys("u")},
      {"basic/skn", keys("b")},
      {"basic/xx", array_entry(8, 9, 3, bas.xx)},
      {"basic/xc", array_entry(8, 9, 3, z1)},
      {"basic/y", array_entry(8, 9, 3, bas.y)},
      {"basic/slc", array_entry(8, 9, 3, bas.slc)},
      {"basic/suc", array_entry(8, 9, 3, bas.suc)},
      {"basic/slx", array_entry(8, 9, 3, z2)},
      {"basic/sux", array_entry(8, 9, 3, z2)},
      {"basic/snx", array_entry(8, 9, 3, z2)},
  };
  std::vector<std::pair<std::string, std::string>> got;
  // Keeps only the solution items and leaves out the status texts. 14 is the length of
  // "Task/solution/", so names are compared from the group on.
  for (const TarEntry &e : untar(task_of(sf)))
    if (e.name.rfind("Task/solution/", 0) == 0 && e.name.find("/status") == std::string::npos)
      got.emplace_back(e.name.substr(14), e.data);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, expected[i].first);
    EXPECT_EQ(got[i].second, expected[i].second) << got[i].first;
  }
}

// Counts that only the file's head or patterns give, with no vector of the
// file that has them, are filled only within a budget: a damaged file
// claiming 2^30 constraints and ACC entries gives a small archive without
// those items rather than gigabytes of zeros; small such counts are filled.
TEST(TaskWriter, UnbackedCountsAreFilledWithinABudget)
{
  // 2^30 still fits the int32_t of numcon, but filling a single item of that many doubles would
  // take 8 GiB.
  for (const uint64_t count : {uint64_t{3}, uint64_t{1} << 30}) {
    SolutionFile sf;
    sf.numvar = 1, sf.numcon = static_cast<int32_t>(count), sf.numacc = 1;
    sf.acc_pattern = {count};
    Solution &s = sf.solutions.emplace_back();
    // The single variable is backed by real vectors, so its zero-filled slx and sux appear for
    // both counts. The items sized by numcon (skc, xc, y, slc, suc) and by the ACC pattern (doty)
    // appear only for the small one. With no cones and no semidefinite variables, skn, snx, barx
    // and bars are never called for.
    s.name = "interior", s.skx = {'b'}, s.xx = {1};
    const std::string tar = task_of(sf);
    std::vector<std::string> names;
    // 23 is the length of the prefix just matched.
    for (const TarEntry &e : untar(tar))
      if (e.name.rfind("Task/solution/interior/", 0) == 0) names.push_back(e.name.substr(23));
    if (count == 3) {
      EXPECT_EQ(names, (std::vector<std::string>{"status", "skx", "skc", "xx", "xc", "y", "slc",
                                                 "suc", "slx", "sux", "doty"}));
    } else {
      EXPECT_LT(tar.size(), 1u << 20);
      EXPECT_EQ(names, (std::vector<std::string>{"status", "skx", "xx", "slx", "sux"}));
    }
  }
}

// The header fields of one entry, byte for byte, and the checksum as a
// reader recomputes it.
TEST(TaskWriter, HeaderFields)
{
  const std::vector<TarEntry> entries = untar(task_of(*read(sample().bytes())));
  const std::string &h = entries[0].header;
  EXPECT_EQ(h.substr(100, 8), "00000600");
  // Owner and group are octal: 1751 is 512 + 448 + 40 + 1 = 1001.
  EXPECT_EQ(h.substr(108, 8), "00001751");
  EXPECT_EQ(h.substr(116, 8), "00001751");
  EXPECT_EQ(h.substr(124, 12), "000000000103");  // 67 bytes of INFO
  EXPECT_EQ(h.substr(136, 12), std::string("00000000000") + '\0');
  EXPECT_EQ(h[156], '0');
  EXPECT_EQ(h.substr(257, 8), "ustar 00");
  EXPECT_EQ(h.substr(265, 32), std::string("zolma") + std::string(27, '\0'));
  EXPECT_EQ(h.substr(297, 32), std::string("zolma") + std::string(27, '\0'));
  EXPECT_EQ(h.substr(329, 8), std::string("0000000") + '\0');
  EXPECT_EQ(h.substr(337, 8), std::string("0000000") + '\0');
  EXPECT_EQ(h.substr(345), std::string(167, '\0'));
  for (const TarEntry &e : entries) {
    // The checksum is taken as if its own eight bytes, 148 to 155, were spaces, since its value is
    // not known while the sum is made. The cast fixes the bytes as signed whatever the platform's
    // plain char is; for pure ASCII headers signed and unsigned sums agree.
    int64_t sum = 0;
    for (size_t i = 0; i < 512; ++i)
      sum += (i >= 148 && i < 156) ? ' ' : static_cast<signed char>(e.header[i]);
    EXPECT_EQ(octal(e.header.substr(148, 8)), static_cast<uint64_t>(sum)) << e.name;
  }
}

TEST(TaskWriter, SizesAndPadding)
{
  // An integer solution: xx is the only item its 100 variables call for.
  auto sf = one_solution(std::vector<double>(100, 0.5));
  sf->solutions[0].name = "integer";
  sf->solutions[0].skx.clear();
  const std::string tar = task_of(*sf);
  const std::vector<TarEntry> entries = untar(tar);
  // INFO and the three pairs of information entries make seven, which are written even when they
  // are empty. The solution adds status, skx, skc and xx.
  ASSERT_EQ(entries.size(), 11u);
  EXPECT_EQ(entries[1].name, "Task/information/doubleitems");
  // A size of zero takes eleven digits and a NUL, unlike the twelve digits used for 67 bytes of
  // INFO.
  EXPECT_EQ(entries[1].header.substr(124, 12), std::string("00000000000") + '\0');
  EXPECT_EQ(entries[9].name, "Task/solution/integer/skc");
  // skx was cleared, so its entry is the bare head even though numvar is 100.
  EXPECT_EQ(entries[8].data.size(), 40u);
  EXPECT_EQ(entries[10].name, "Task/solution/integer/xx");
  // The 40-byte head plus 100 doubles of 8 bytes.
  EXPECT_EQ(entries[10].data.size(), 840u);
  // 840 bytes of data and 184 of padding, then the end of the archive.
  EXPECT_EQ(tar.size() - tar.find(entries[10].data) - 840, 184u + 1024u);

  auto none = one_solution({});
  none->solutions.clear();
  EXPECT_EQ(untar(task_of(*none)).size(), 7u);
}

// Sizes from 2^29 up take the base-256 form, whose 0x80 byte counts as
// -128 in the checksum; a 100-byte name fills its field unterminated.
TEST(TaskWriter, LargeSizesAndFullNames)
{
  // In the base-256 form the marker byte is followed by the size in eleven bytes, highest first,
  // so 2^29 ends in 20 00 00 00. The explicit length 12 is needed because these literals contain
  // NULs, where the string constructor would otherwise stop.
  const std::pair<uint64_t, std::string> sizes[] = {
      {(uint64_t{1} << 29) - 1, "003777777777"},
      {uint64_t{1} << 29, std::string("\x80\0\0\0\0\0\0\0\x20\0\0\0", 12)},
      {uint64_t{0x0102030405}, std::string("\x80\0\0\0\0\0\0\x01\x02\x03\x04\x05", 12)},
  };
  for (const auto &[size, field] : sizes) {
    std::ostringstream os;
    resmorph::TarWriter w = resmorph::tar_writer(os);
    // Only the header is written at this point, so sizes of gigabytes can be tested without
    // producing any data.
    resmorph::begin_entry(w, std::string(100, 'n'), 0600, 1001, 1001, "zolma", "zolma", size);
    const std::string h = os.str();
    ASSERT_EQ(h.size(), 512u);
    // The character right after the name is the first digit of the mode, which shows that no
    // terminator was squeezed in.
    EXPECT_EQ(h.substr(0, 101), std::string(100, 'n') + "0");
    EXPECT_EQ(h.substr(124, 12), field);
    int64_t sum = 0;
    for (size_t i = 0; i < 512; ++i)
      sum += (i >= 148 && i < 156) ? ' ' : static_cast<signed char>(h[i]);
    EXPECT_EQ(octal(h.substr(148, 8)), static_cast<uint64_t>(sum));
    // pending is the padding owed after the data. The outer remainder turns a full 512 into 0: the
    // three sizes give 1, 0 and 507.
    EXPECT_EQ(w.pending, (512 - size % 512) % 512);
  }
}

TEST(TaskWriter, ItemNamesAreEscaped)
{
  auto sf = one_solution({});
  std::string item = "a\tb\\c\nd\re";
  item += '\x01';
  item += "\xc3\xa9";
  sf->info_f64_chars.assign(item.begin(), item.end());
  sf->info_f64_names.push_back({sf->info_f64_chars.data(), sf->info_f64_chars.size()});
  sf->info_f64.push_back(1);
  // The items entry holds one name per line, so a raw newline would split a name in two. Unlike in
  // the JSON output, bytes above ASCII are written as hex escapes here.
  EXPECT_EQ(untar(task_of(*sf))[1].data, "a\\tb\\\\c\\nd\\re\\x01\\xc3\\xa9\n");
}

TEST(TextWriter, SampleReport)
{
  EXPECT_EQ(text_of(*read(sample().bytes())), sample_text);
}

TEST(TextWriter, NoSolutionsAndMissingVectors)
{
  auto none = one_solution({});
  none->solutions.clear();
  EXPECT_EQ(text_of(*none), "Solutions\n");

  auto sf = one_solution({0.1, 1e20, 1.0 / 3.0});
  sf->numcon = 1;
  Solution &s = sf->solutions[0];
  s.pobj = 1.5;
  s.skx = {'b', 'l', '?'};
  const std::string report = text_of(*sf);
  // Values are right-aligned in 24 columns, and a missing one shows as a dot. The padding below
  // follows from this: 21 + 3 for 0.1, 19 + 5 for 1e+20 and 6 + 18 for 0.3333333333333333.
  const std::string dot = std::string(23, ' ') + ".";
  // Only pobj was set, so the second objective shows as a dot.
  EXPECT_NE(report.find("    Objective 1.5 . \n"), std::string::npos);
  EXPECT_NE(report.find("      var0000             : bas    " + std::string(21, ' ') + "0.1 " +
                        dot + " " + dot + " " + dot + "\n"),
            std::string::npos);
  EXPECT_NE(report.find("      var0001             : low    " + std::string(19, ' ') + "1e+20 "),
            std::string::npos);
  EXPECT_NE(report.find("      var0002             : unk    " + std::string(6, ' ') +
                        "0.3333333333333333 "),
            std::string::npos);
  // A constraint without a status key shows the unknown word.
  EXPECT_NE(report.find("      con0000             : unk    " + dot), std::string::npos);
}

TEST(TextWriter, DisplayNames)
{
  // Control characters without a short escape and bytes from 0x80 up become hex escapes, but 0x7f
  // is passed through as it is.
  const std::pair<std::string, std::string> quoted[] = {
      {"x", "\"x\""},
      {"a b", "\"a b\""},
      {"q\"b\\s", "\"q\\\"b\\\\s\""},
      {"\b\t\n\r", "\"\\b\\t\\n\\r\""},
      {std::string("\x01\x7f\xc3\xa9"), "\"\\x01\x7f\\xc3\\xa9\""},
  };
  for (const auto &[name, form] : quoted) EXPECT_EQ(resmorph::quote_name(name), form);

  // With 12346 variables the last index is 12345, which shows that the four-digit padding is a
  // minimum and does not cut longer numbers.
  auto sf = one_solution(std::vector<double>(12346, 0));
  sf->names_var.bytes = {'x'};
  // Only two names are given, and the first is empty. An empty name and an index past the end of
  // the list, such as 7, both fall back to a generated name. The refs point into bytes, which
  // therefore has to be filled first.
  sf->names_var.refs = {{sf->names_var.bytes.data(), 0}, {sf->names_var.bytes.data(), 1}};
  const std::string report = text_of(*sf);
  EXPECT_NE(report.find("      var0000             : "), std::string::npos);
  EXPECT_NE(report.find("      \"x\"                 : "), std::string::npos);
  EXPECT_NE(report.find("      var0007             : "), std::string::npos);
  EXPECT_NE(report.find("      var12345            : "), std::string::npos);
}

TEST(TextWriter, StatusWords)
{
  using Words = std::pair<std::string_view, std::string_view>;
  // The first word describes the primal side and the second the dual. A certificate of primal
  // infeasibility is a dual object, so PRIM_INFEAS_CER sets the second word and DUAL_INFEAS_CER
  // the first. Matching is case-sensitive: lower-case "optimal" gives unknown on both sides.
  const std::pair<const char *, Words> sol[] = {
      {"OPTIMAL", {"optimal", "optimal"}},
      {"INTEGER_OPTIMAL", {"optimal", "unknown"}},
      {"PRIM_FEAS", {"feasible", "unknown"}},
      {"DUAL_FEAS", {"unknown", "feasible"}},
      {"PRIM_AND_DUAL_FEAS", {"feasible", "feasible"}},
      {"PRIM_INFEAS_CER", {"unknown", "infeas_cert"}},
      {"DUAL_INFEAS_CER", {"infeas_cert", "unknown"}},
      {"PRIM_ILLPOSED_CER", {"unknown", "illposed_cert"}},
      {"DUAL_ILLPOSED_CER", {"illposed_cert", "unknown"}},
      {"UNKNOWN", {"unknown", "unknown"}},
      {"optimal", {"unknown", "unknown"}},
  };
  for (const auto &[text, words] : sol) EXPECT_EQ(resmorph::solution_status_words(text), words) << text;
  // Here a status names its own side, so PRIM_INFEAS sets the first word, the opposite of the
  // certificate above. ILL_POSED and PRIM_INFEAS_OR_UNBOUNDED do not settle on one side and fill
  // both words.
  const std::pair<const char *, Words> pro[] = {
      {"PRIM_FEAS", {"feasible", "unknown"}},
      {"DUAL_FEAS", {"unknown", "feasible"}},
      {"PRIM_AND_DUAL_FEAS", {"feasible", "feasible"}},
      {"PRIM_INFEAS", {"infeasible", "unknown"}},
      {"DUAL_INFEAS", {"unknown", "infeasible"}},
      {"PRIM_AND_DUAL_INFEAS", {"infeasible", "infeasible"}},
      {"ILL_POSED", {"illposed", "illposed"}},
      {"PRIM_INFEAS_OR_UNBOUNDED", {"infeasible_or_unbounded", "infeasible_or_unbounded"}},
      {"UNKNOWN", {"unknown", "unknown"}},
  };
  for (const auto &[text, words] : pro) EXPECT_EQ(resmorph::problem_status_words(text), words) << text;
}

}  // namespace
