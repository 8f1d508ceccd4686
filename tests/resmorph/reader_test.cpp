/*
 * Checks the binary solution reader against archives built in memory, first whole ones and then
 * damaged ones. Tests start from sample() or head() and tail(), edit named entries, turn the
 * archive into bytes and pass them to the reader. Damage to the layout must raise FormatError,
 * counts that disagree with the header or the patterns InconsistentSolution, and a wrong magic
 * IncompatibleFileError. Two tables hold the damages with their exact messages, so a change of
 * wording in the reader has to be repeated here.
 */
#include "resmorph/solfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "fixture.h"

namespace {

using namespace resmorph_test;
using resmorph::FormatError;
using resmorph::IncompatibleFileError;
using resmorph::InconsistentSolution;
using resmorph::SolutionFile;

// The StringReader lives only for this call, so the returned SolutionFile has to own everything
// the tests look at later.
std::unique_ptr<SolutionFile> read(const std::string &bytes)
{
  StringReader src(bytes);
  return resmorph::read_binary_solution(src);
}

// Copies the names into strings, so that a comparison is by text and a failure prints the names.
std::vector<std::string> names_of(const resmorph::NameList &list)
{
  std::vector<std::string> v;
  for (const auto &r : list.refs) v.emplace_back(r.view());
  return v;
}

// Same for the information items, whose names are held as a plain vector of references.
std::vector<std::string> names_of(const std::vector<resmorph::NameRef> &refs)
{
  std::vector<std::string> v;
  for (const auto &r : refs) v.emplace_back(r.view());
  return v;
}

TEST(BinarySolutionReader, ReadsEverySection)
{
  const std::string bytes = sample().bytes() + "trailing bytes";
  StringReader src(bytes);
  const auto sf = resmorph::read_binary_solution(src);
  // The text appended after the archive is 14 bytes long, and the reader must leave all of it
  // unread.
  EXPECT_EQ(src.pos, bytes.size() - 14) << "stops right after the end mark";

  EXPECT_EQ(sf->version[0], 10u);
  EXPECT_EQ(sf->version[1], 2u);
  EXPECT_EQ(sf->version[2], 0u);
  EXPECT_EQ(sf->numvar, 2);
  EXPECT_EQ(sf->numcon, 1);
  EXPECT_EQ(sf->numcone, 1);
  EXPECT_EQ(sf->numbarvar, 1);
  EXPECT_EQ(sf->numacc, 1);
  // The matrix variable has dimension 2, so its pattern entry counts the 2 * 3 / 2 = 3 elements of
  // one triangle.
  EXPECT_EQ(sf->barvar_pattern, std::vector<uint64_t>{3});
  EXPECT_EQ(sf->acc_pattern, std::vector<uint64_t>{2});

  ASSERT_EQ(sf->solutions.size(), 2u);
  const resmorph::Solution &itr = sf->solutions[0];
  EXPECT_EQ(itr.name, "interior");
  EXPECT_EQ(itr.prosta, "PRIM_AND_DUAL_FEAS");
  EXPECT_EQ(itr.solsta, "OPTIMAL");
  EXPECT_EQ(itr.pobj, 1.5);
  EXPECT_EQ(itr.dobj, 1.25);
  // Status keys are kept as the raw characters of the file; turning them into words is left to the
  // writers.
  EXPECT_EQ(std::string(itr.skx.begin(), itr.skx.end()), "bl");
  EXPECT_EQ(itr.xx, (std::vector<double>{1, 0.1}));
  // The three arrays of var/dual arrive in the order slx, sux, snx.
  EXPECT_EQ(itr.slx, (std::vector<double>{0, 2}));
  EXPECT_EQ(itr.sux, (std::vector<double>{0, 0}));
  EXPECT_EQ(itr.snx, (std::vector<double>{0.5, -0.5}));
  EXPECT_EQ(itr.barx, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(itr.bars, (std::vector<double>{4, 5, 6}));
  EXPECT_EQ(std::string(itr.skc.begin(), itr.skc.end()), "u");
  EXPECT_EQ(itr.xc, std::vector<double>{3});
  // The arrays of con/dual begin with y: -1, 0, 1 in the file are y, slc and suc.
  EXPECT_EQ(itr.y, std::vector<double>{-1});
  EXPECT_EQ(itr.slc, std::vector<double>{0});
  EXPECT_EQ(itr.suc, std::vector<double>{1});
  EXPECT_EQ(std::string(itr.skn.begin(), itr.skn.end()), "?");
  EXPECT_EQ(itr.doty, (std::vector<double>{0.25, 1e-5}));

  const resmorph::Solution &bas = sf->solutions[1];
  EXPECT_EQ(bas.name, "basic");
  // The basic solution has no objective entries, which the reader shows as NaN. NaN is unequal to
  // itself, hence isnan and not EXPECT_EQ.
  EXPECT_TRUE(std::isnan(bas.pobj));
  EXPECT_TRUE(std::isnan(bas.dobj));
  EXPECT_EQ(bas.xx, (std::vector<double>{inf, -inf}));
  EXPECT_TRUE(bas.slx.empty() && bas.skc.empty() && bas.skn.empty() && bas.doty.empty());

  EXPECT_EQ(names_of(sf->names_var), (std::vector<std::string>{"x", ""}));
  EXPECT_EQ(names_of(sf->names_barvar), std::vector<std::string>{""});
  EXPECT_EQ(names_of(sf->names_con), std::vector<std::string>{"c\"1"});
  EXPECT_EQ(names_of(sf->names_cone), std::vector<std::string>{"k"});
  EXPECT_EQ(names_of(sf->names_acc), std::vector<std::string>{"a"});

  // The lengths 7 and 3 cut the ten bytes BI_TIMEOBJ into these two names.
  EXPECT_EQ(names_of(sf->info_f64_names), (std::vector<std::string>{"BI_TIME", "OBJ"}));
  EXPECT_EQ(sf->info_f64, (std::vector<double>{0.5, 1e16}));
  EXPECT_EQ(names_of(sf->info_i32_names), std::vector<std::string>{"ITER"});
  EXPECT_EQ(sf->info_i32, std::vector<int32_t>{7});
  EXPECT_EQ(names_of(sf->info_i64_names), std::vector<std::string>{"NNZ"});
  // 2 to the power 40 does not fit in 32 bits, so a narrowed value would show here.
  EXPECT_EQ(sf->info_i64, std::vector<int64_t>{int64_t{1} << 40});
}

// Optional parts left out: no solutions, no names, no patterns, a dual
// entry without cone duals, a solution with only its status keys.
TEST(BinarySolutionReader, OptionalSectionsMayBeAbsent)
{
  Archive none = head(1, 0, 0, 0, 0);
  tail(none, {{}, {}, {}, {}, {}});
  none.remove("name/var");
  none.remove("name/problem");
  const auto a = read(none.bytes());
  EXPECT_TRUE(a->solutions.empty());
  EXPECT_TRUE(a->names_var.empty());
  // The information items come last, so finding them shows that the reader kept its place across
  // the absent sections.
  EXPECT_EQ(a->info_f64.size(), 2u);

  Archive basic = head(1, 0, 0, 0, 0);
  basic.add("sol/basic", "[B[B", text("UNKNOWN") + text("UNKNOWN"));
  basic.add("sol/basic/var/sta", "[B", text("?"));
  // Two arrays instead of three: slx and sux are filled and snx stays empty.
  basic.add("sol/basic/var/dual", "[d[d", array(std::vector<double>{1}) + array(std::vector<double>{2}));
  basic.add("sol/integer", "[B[B", text("PRIM_FEAS") + text("INTEGER_OPTIMAL"));
  basic.add("sol/integer/var/sta", "[B", text("b"));
  tail(basic, {{"v"}, {}, {}, {}, {}});
  const auto b = read(basic.bytes());
  ASSERT_EQ(b->solutions.size(), 2u);
  EXPECT_EQ(b->solutions[0].name, "basic");
  EXPECT_EQ(b->solutions[0].sux, std::vector<double>{2});
  EXPECT_TRUE(b->solutions[0].snx.empty());
  EXPECT_EQ(b->solutions[1].name, "integer");
  EXPECT_TRUE(b->solutions[1].xx.empty());
}

// The chunked form of an array delivers the same elements, also when an
// element spans two chunks or a chunk is longer than the 4096-byte buffer.
TEST(BinarySolutionReader, ChunkedArraysEqualPlainOnes)
{
  std::vector<double> xx(700);
  for (size_t i = 0; i < xx.size(); ++i) xx[i] = 0.5 * static_cast<double>(i) - 3;
  // Leaves the bare element bytes: 700 doubles take 5600 bytes, and the length prefix of 5600 is
  // two bytes long.
  const std::string data = array(xx).substr(size_prefix(xx.size() * 8).size());

  Archive plain = head(700, 0, 0, 0, 0);
  plain.add("sol/interior", "[B[B", text("UNKNOWN") + text("UNKNOWN"));
  plain.add("sol/interior/var/sta", "[B", text(std::string(700, 'b')));
  plain.add("sol/interior/var/primal", "[d", array(xx));
  tail(plain, {{}, {}, {}, {}, {}});
  Archive split = plain;
  // The chunks add up to 5600 bytes. The first ends inside the first double and the second
  // completes it; the third exceeds 4096 and, at 512 and a half doubles, splits another element.
  split.at("sol/interior/var/primal").data = chunked(data, {3, 5, 4100, 1492});

  EXPECT_EQ(read(plain.bytes())->solutions[0].xx, xx);
  EXPECT_EQ(read(split.bytes())->solutions[0].xx, xx);
}

// One table row: a label for failure output, an edit applied to a fresh sample, and the complete
// text that the exception must carry.
struct Damage {
  const char *what;
  std::function<void(Archive &)> apply;
  const char *expected;  // FormatError message or InconsistentSolution text
};

// Archive::at throws when the name is missing, so a misspelt entry cannot pass as a tested damage.
void replace_data(Archive &ar, const char *name, std::string data) { ar.at(name).data = std::move(data); }

// The entry is copied before it is removed, because at() returns a reference into the vector. The
// position of `before` is looked up after the removal, which may have shifted it.
void move_before(Archive &ar, const char *name, const char *before)
{
  Entry e = ar.at(name);
  ar.remove(name);
  ar.entries.insert(ar.entries.begin() + ar.index(before), e);
}

// The reader takes sections in a fixed order. An entry that does not fit at its place is not
// skipped: the optional sections are passed over and the next required one is reported, which is
// why several unrelated damages end in "Expected 'inf/f64'".
const Damage format_damages[] = {
    {"version with a wrong signature", [](Archive &a) { a.at("version").sig = "II"; },
     "Expected section 'version'"},
    {"numacc missing", [](Archive &a) { a.remove("numacc"); }, "Expected section 'numacc'"},
    {"pattern with a wrong signature", [](Archive &a) { a.at("barvar/pattern").sig = "[I"; },
     "Invalid format in 'sol/xxx/barvar/pattern'"},
    {"pattern adding up beyond 64 bits",
     [](Archive &a) {
       // In 64 bits this sum wraps around to 3, exactly the number of barx values in the sample,
       // so without an overflow check the counts would seem to agree.
       replace_data(a, "barvar/pattern", array(std::vector<uint64_t>{~uint64_t{0}, 4}));
     },
     "Pattern entries overflow in 'barvar/pattern'"},
    {"solution without var/sta", [](Archive &a) { a.remove("sol/interior/var/sta"); },
     "Expected section 'sol/xxx/var/sta'"},
    {"var/dual with one array", [](Archive &a) { a.at("sol/interior/var/dual").sig = "[d"; },
     "Invalid format in 'sol/xxx/var/dual'"},
    {"con/dual with two arrays", [](Archive &a) { a.at("sol/interior/con/dual").sig = "[d[d"; },
     "Invalid format in 'sol/xxx/con/dual'"},
    {"cone/sta with a wrong signature", [](Archive &a) { a.at("sol/interior/cone/sta").sig = "[b"; },
     "Expected section 'sol/xxx/con/sta'"},
    {"con/primal without con/sta", [](Archive &a) { a.remove("sol/interior/con/sta"); },
     "Expected 'inf/f64'"},
    {"basic before interior", [](Archive &a) {
       // Each entry lands directly before sol/interior, so the three keep their order, and the
       // interior solution then follows the basic one.
       for (const char *n : {"sol/basic", "sol/basic/var/sta", "sol/basic/var/primal"})
         move_before(a, n, "sol/interior");
     },
     "Expected 'inf/f64'"},
    {"a second basic solution", [](Archive &a) {
       const size_t at = a.index("name/var");
       // Listed backwards, since each insertion at the same index pushes the earlier ones back.
       // The originals stand before that index, so at() keeps finding them.
       for (const char *n : {"sol/basic/var/primal", "sol/basic/var/sta", "sol/basic"})
         a.entries.insert(a.entries.begin() + at, a.at(n));
     },
     "Expected 'inf/f64'"},
    {"unknown section", [](Archive &a) { a.entries.insert(a.entries.begin() + a.index("name/var"), Entry{"extra", "I", scalar(1)}); },
     "Expected 'inf/f64'"},
    {"names with a wrong signature", [](Archive &a) { a.at("name/con").sig = "[B"; },
     "Expected names section to have format '[I[B'"},
    {"name lengths beyond the name bytes",
     [](Archive &a) { replace_data(a, "name/var", array(std::vector<uint32_t>{1, 5}) + text("x")); },
     "Name lengths exceed the names in 'name/var'"},
    {"objective name with a wrong signature", [](Archive &a) { a.at("name/objective").sig = "[b"; },
     "Expected objective name to have format '[B'"},
    {"info values fewer than names",
     [](Archive &a) {
       // Two name lengths but a single value.
       replace_data(a, "inf/f64", array(std::vector<uint8_t>{7, 3}) + text("BI_TIMEOBJ") +
                                      array(std::vector<double>{0.5}));
     },
     "Invalid 'inf/f64' entry"},
    {"info name lengths beyond the name bytes",
     [](Archive &a) {
       // A length of 9 reaches past the four bytes of ITER.
       replace_data(a, "inf/i32", array(std::vector<uint8_t>{9}) + text("ITER") +
                                      array(std::vector<int32_t>{7}));
     },
     "Invalid 'inf/i32' entry"},
    {"inf/i64 missing", [](Archive &a) { a.remove("inf/i64"); }, "Expected 'inf/i64'"},
};

// The position is checked only loosely, by a part of the source path and a nonzero line, so that
// edits to the reader do not break the test.
TEST(BinarySolutionReader, DamagedFilesRaiseFormatErrors)
{
  for (const Damage &d : format_damages) {
    // A new sample for each row keeps one damage from carrying over into the next.
    Archive ar = sample();
    d.apply(ar);
    try {
      read(ar.bytes());
      ADD_FAILURE() << d.what << ": no error";
    } catch (const FormatError &e) {
      EXPECT_EQ(e.message, d.expected) << d.what;
      EXPECT_NE(std::string(e.source).find("resmorph"), std::string::npos);
      EXPECT_GT(e.line, 0u);
    }
  }
}

// These archives keep valid signatures and length prefixes, so they parse; just the number of
// elements is off. One status key against numvar = 2 is an example.
const Damage count_damages[] = {
    {"too few variable keys", [](Archive &a) { replace_data(a, "sol/interior/var/sta", text("b")); },
     "sol/interior/var/sta"},
    {"too few primal values",
     [](Archive &a) { replace_data(a, "sol/basic/var/primal", array(std::vector<double>{1})); },
     "sol/basic/var/primal"},
    {"sux shorter than slx",
     [](Archive &a) {
       // The middle array, sux, has one value where two variables need two.
       replace_data(a, "sol/interior/var/dual",
                    array(std::vector<double>{0, 2}) + array(std::vector<double>{0}) +
                        array(std::vector<double>{0.5, -0.5}));
     },
     "sol/interior/var/primal - sux"},
    {"snx too short",
     [](Archive &a) {
       replace_data(a, "sol/interior/var/dual",
                    array(std::vector<double>{0, 2}) + array(std::vector<double>{0, 0}) +
                        array(std::vector<double>{0.5}));
     },
     "sol/interior/var/primal - snx"},
    {"suc shorter than y",
     [](Archive &a) {
       // An empty array is well formed, but one constraint needs one value.
       replace_data(a, "sol/interior/con/dual",
                    array(std::vector<double>{-1}) + array(std::vector<double>{0}) +
                        array(std::vector<double>{}));
     },
     "sol/interior/con/dual - sxc"},
    {"no cone keys", [](Archive &a) { replace_data(a, "sol/interior/cone/sta", text("")); },
     "sol/interior/cone/sta"},
    {"barx without a pattern", [](Archive &a) { a.remove("barvar/pattern"); },
     "sol/interior/barvar/primal"},
    {"doty longer than its pattern",
     [](Archive &a) {
       // Three values against a pattern whose only entry is 2.
       replace_data(a, "sol/interior/acc/dual", array(std::vector<double>{1, 2, 3}));
     },
     "sol/interior/acc/dual"},
};

TEST(BinarySolutionReader, CountMismatchesRaiseInconsistentSolution)
{
  for (const Damage &d : count_damages) {
    Archive ar = sample();
    d.apply(ar);
    try {
      read(ar.bytes());
      // Reached only when the read succeeds. An exception of another type, FormatError included,
      // is not caught here and fails the test.
      ADD_FAILURE() << d.what << ": no error";
    } catch (const InconsistentSolution &e) {
      EXPECT_EQ(e.text, d.expected) << d.what;
    }
  }
}

// A file cut anywhere fails with a FormatError, never with elements made
// of bytes that were not there; a file cut in the end mark is complete.
TEST(BinarySolutionReader, TruncatedFilesFail)
{
  const std::string bytes = sample().bytes();
  // Starting at 4 keeps the magic whole, so the expected error is FormatError and not
  // IncompatibleFileError. The upper limit keeps the cut before the two zero bytes of the end
  // mark; the step of 7 samples positions in between.
  for (size_t cut = 4; cut + 2 < bytes.size(); cut += 7) {
    try {
      read(bytes.substr(0, cut));
      ADD_FAILURE() << "cut at " << cut << ": no error";
    } catch (const FormatError &) {
    }
  }
  // Without both bytes of the end mark the file still reads, as the end of input serves in its
  // place.
  EXPECT_NO_THROW(read(bytes.substr(0, bytes.size() - 2)));
}

TEST(BinarySolutionReader, MissingMagicIsIncompatible)
{
  // A JSON document, the first three bytes of a gzip header, which are also fewer than the magic
  // has, and a complete archive whose magic is reversed.
  for (const std::string &input : {std::string("{\"Task/INFO\":{}}"), std::string("\x1f\x8b\x08"),
                                  std::string("BMLZ") + sample().bytes().substr(4)}) {
    testing::internal::CaptureStderr();
    EXPECT_THROW(read(input), IncompatibleFileError);
    const std::string err = testing::internal::GetCapturedStderr();
    if (input[0] == '{') {
      // The first four bytes, {"Ta or 7b 22 54 61, printed as one little-endian number.
      EXPECT_EQ(err, "Got bad BOM 6154227b\n");
    }
  }
}

TEST(BinarySolutionReader, FormatErrorPrintsItsPositionAtOnce)
{
  testing::internal::CaptureStderr();
  // Constructing the error is enough to print it; nothing is thrown here. The expected line is
  // built from the object's own source and line, so it holds wherever this statement stands.
  const FormatError e("Expected 'inf/f64'");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, std::string(e.source) + ":" + std::to_string(e.line) + ":Expected 'inf/f64'\n");
}

}  // namespace
