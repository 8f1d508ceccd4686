// The termination, information-item and solution statistics files.
#include "solution_fixture.h"

#include "zolma/zolmainfo.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class StatFiles : public SolTest {
protected:
  std::string path(const char *name) const
  {
    const char *t = std::getenv("ZOLMA_TEST_TMP");
    return (t ? std::string(t) : std::filesystem::temp_directory_path().string()) + "/" + name;
  }
  static std::string read(const std::string &name)
  {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string gunzip(const std::string &name)
  {
    gzFile f = gzopen(name.c_str(), "rb");
    std::string out;
    char buffer[4096];
    int n = 0;
    while (f && (n = gzread(f, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    if (f) gzclose(f);
    return out;
  }
  static size_t count(const std::string &s, char c) { return std::count(s.begin(), s.end(), c); }
};

TEST_F(StatFiles, TerminationWords)
{
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_NAME, "lp1"), 0);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_KEY, "r7"), 0);
  const std::string f = path("term.txt");
  const struct {
    ZLMrescodee code;
    const char *word;
  } cases[] = {{ZLM_RES_OK, "OK"},
               {ZLM_RES_TRM_MAX_TIME, "MAXTIME"},
               {ZLM_RES_TRM_MAX_ITERATIONS, "UNKNOWN"},
               {ZLM_RES_ERR_SPACE, "UNKNOWN"}};
  for (const auto &c : cases) {
    ASSERT_EQ(ZLM_writetermination(task, f.c_str(), c.code), 0);
    EXPECT_EQ(read(f), std::string("name,run,termination\r\nlp1,r7,") + c.word);
  }
  EXPECT_EQ(ZLM_writetermination(task, nullptr, 0), ZLM_RES_ERR_INVALID_FILE_NAME);
  EXPECT_EQ(ZLM_writetermination(task, path("no/dir/t.txt").c_str(), 0), ZLM_RES_ERR_FILE_OPEN);
  reports.clear();
}

TEST_F(StatFiles, WideAndLongInformationItemFiles)
{
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_NAME, "n"), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_COMPRESS_STATFILE, 1), 0);
  // The wide form for ".csv" even with compression asked for.
  const std::string wide = path("run.csv");
  ASSERT_EQ(ZLM_writestat(task, wide.c_str()), 0);
  const std::string w = read(wide);
  const size_t eol = w.find("\r\n");
  ASSERT_NE(eol, std::string::npos);
  const std::string head = w.substr(0, eol), values = w.substr(eol + 2);
  EXPECT_EQ(count(head, ','), 718u);
  EXPECT_EQ(count(values, ','), 718u);
  EXPECT_TRUE(head.starts_with("name,run,ZLM_DINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_DENSITY,"));
  EXPECT_NE(head.find(",ZLM_IINF_PRIVATE_"), std::string::npos);
  EXPECT_TRUE(values.starts_with("n,,")) << values.substr(0, 40);
  // Any other name: the long form, gzip-compressed, 16 digits.
  ZLM_putdouparam(task, ZLM_DPAR_ANA_SOL_INFEAS_TOL, 1e-6);
  const std::string longname = path("run.CSV");
  ASSERT_EQ(ZLM_writestat(task, longname.c_str()), 0);
  const std::string l = gunzip(longname);
  EXPECT_EQ(count(l, '\n'), 717u);
  EXPECT_TRUE(l.starts_with("n,,ZLM_DINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_DENSITY,0\r\n")) << l.substr(0, 80);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_COMPRESS_STATFILE, 0), 0);
  const std::string plain = path("s.txt");
  ASSERT_EQ(ZLM_writestat(task, plain.c_str()), 0);
  EXPECT_EQ(read(plain), l);
}

// The form follows the file name alone: the wide two-line form when its last
// four characters are exactly ".csv" (never compressed), else the long form,
// gzip-compressed when asked for. Short names are relative, so the test works
// in a folder of its own.
TEST_F(StatFiles, TheFileNameChoosesTheForm)
{
  const std::filesystem::path before = std::filesystem::current_path();
  const std::filesystem::path folder = path("statforms");
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_NAME, "t"), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_COMPRESS_STATFILE, 1), 0);
  const struct {
    const char *name;
    bool wide;
  } cases[] = {{".csv", true},   {"a.csv", true},   {"csv", false},
               {"a.CSV", false}, {"a.csvx", false}, {"stat.txt", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(c.name);
    ASSERT_EQ(ZLM_writestat(task, c.name), 0);
    const std::string plain = read(c.name);
    if (c.wide) {
      EXPECT_TRUE(plain.starts_with("name,run,ZLM_DINF_")) << plain.substr(0, 40);
      EXPECT_EQ(count(plain, '\n'), 2u);
    } else {
      const std::string l = gunzip(c.name);
      EXPECT_FALSE(plain.starts_with("t,,")) << "not compressed";
      EXPECT_TRUE(l.starts_with("t,,ZLM_DINF_")) << l.substr(0, 40);
      EXPECT_EQ(count(l, '\n'), 717u);
    }
    std::filesystem::remove(c.name);
  }
  std::filesystem::current_path(before);
}

TEST_F(StatFiles, SolutionRows)
{
  const std::string f = path("sol.csv");
  const char *header =
      "name,run,id,type,objsense,status,p_obj,p_con,p_var,p_barvar,p_conic,p_acc,p_djc,p_itg,"
      "p_nrm_con,p_nrm_var,p_nrm_barvar,d_obj,d_con,d_var,d_barvar,d_conic,d_acc,d_nrm_y,"
      "d_nrm_l,d_nrm_u,d_nrm_conic,d_nrm_barvar\r\n";
  ASSERT_EQ(ZLM_writesolutionstat(task, f.c_str()), 0);
  EXPECT_EQ(read(f), header);
  makelp();
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  define(ZLM_SOL_ITG, ZLM_PRO_STA_PRIM_FEAS, ZLM_SOL_STA_INTEGER_OPTIMAL);
  ASSERT_EQ(ZLM_writesolutionstat(task, f.c_str()), 0);
  const std::string s = read(f);
  ASSERT_TRUE(s.starts_with(header));
  const std::string row = s.substr(std::string(header).size());
  EXPECT_TRUE(row.starts_with(",,0,itg,max,OPTIMAL,3.000000e+00,")) << row;
  EXPECT_EQ(count(row, ','), 27u);
  EXPECT_TRUE(row.ends_with("\r\n"));
  // The integer solution has no dual side: its eleven dual fields, d_obj
  // to d_nrm_barvar, hold zeros.
  std::string zeros;
  for (int k = 0; k < 11; ++k) zeros += ",0.000000e+00";
  EXPECT_TRUE(row.ends_with(zeros + "\r\n")) << row;
}

// Doubles carry 16 significant digits in the long form and 6 in the wide
// one; integer and 64-bit items are plain decimals. The groups follow each
// other in the order double, integer, 64-bit, then the private ones.
TEST_F(StatFiles, ItemValueFormatsAndGroupOrder)
{
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_NAME, "v"), 0);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_KEY, "k"), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_COMPRESS_STATFILE, 0), 0);
  zolmainfo_putdinf(task, ZLM_DINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_DENSITY, 1.0 / 3.0);
  zolmainfo_putiinf(task, ZLM_IINF_ANA_PRO_NUM_CON, -7);
  zolmainfo_putliinf(task, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_NZ, 1234567890123);
  const std::string longname = path("items.txt"), widename = path("items.csv");
  ASSERT_EQ(ZLM_writestat(task, longname.c_str()), 0);
  ASSERT_EQ(ZLM_writestat(task, widename.c_str()), 0);
  const std::string l = read(longname), w = read(widename);
  for (const char *line :
       {"v,k,ZLM_DINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_DENSITY,0.3333333333333333\r\n",
        "v,k,ZLM_IINF_ANA_PRO_NUM_CON,-7\r\n",
        "v,k,ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_NZ,1234567890123\r\n"})
    EXPECT_NE(l.find(line), std::string::npos) << line;
  // The wide form: the value line lists the same items in the same order.
  const size_t eol = w.find("\r\n");
  ASSERT_NE(eol, std::string::npos);
  std::vector<std::string> names, values;
  for (const auto &[text, fields] :
       {std::pair{w.substr(0, eol), &names}, std::pair{w.substr(eol + 2), &values}}) {
    std::istringstream in(text);
    for (std::string f; std::getline(in, f, ',');) fields->push_back(f);
  }
  ASSERT_EQ(names.size(), 719u);
  ASSERT_EQ(values.size(), 719u);
  // The columns run group by group, each group as long as its item count.
  const std::pair<const char *, size_t> groups[] = {
      {"ZLM_DINF_", 134},         {"ZLM_IINF_", 138},         {"ZLM_LIINF_", 28},
      {"ZLM_DINF_PRIVATE_", 149}, {"ZLM_IINF_PRIVATE_", 169}, {"ZLM_LIINF_PRIVATE_", 99}};
  size_t column = 2;
  for (const auto &[prefix, items] : groups)
    for (size_t k = 0; k < items; ++k, ++column) {
      const std::string &name = names[column];
      const bool isprivate = name.find("_PRIVATE_") != std::string::npos;
      ASSERT_TRUE(name.starts_with(prefix) &&
                  isprivate == (std::string(prefix).find("PRIVATE") != std::string::npos))
          << column << " " << name << " not in " << prefix;
    }
  EXPECT_TRUE(values.back().ends_with("\r\n"));
  const auto value = [&](const std::string &name) {
    const auto k = std::find(names.begin(), names.end(), name) - names.begin();
    return k < static_cast<long>(values.size()) ? values[k] : std::string("(missing)");
  };
  EXPECT_EQ(values[0] + "," + values[1], "v,k");
  EXPECT_EQ(value("ZLM_DINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_DENSITY"), "0.333333");
  EXPECT_EQ(value("ZLM_IINF_ANA_PRO_NUM_CON"), "-7");
  EXPECT_EQ(value("ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_NZ"), "1234567890123");
  // Every line of the long form is one of the wide form's columns.
  std::istringstream lines(l);
  size_t k = 2;
  for (std::string line; std::getline(lines, line); ++k) {
    ASSERT_LT(k, names.size());
    EXPECT_TRUE(line.starts_with("v,k," + names[k] + ",")) << line << " vs " << names[k];
  }
  EXPECT_EQ(k, 719u);
}

// One basic solution of the small LP at its optimum x = (1, 0) with the
// cost of x1 raised to 3: y = slc = (1, 0, 0) and slx = (0, 2), so the
// objective is 4 on both sides, every violation is 0, and the dual norms
// of y (1) and of slx (2) tell their columns apart. Then the status word of
// every solution status.
TEST_F(StatFiles, SolutionRowFieldsAndStatusWords)
{
  makelp();
  ASSERT_EQ(ZLM_putcj(task, 1, 3.0), 0);
  const ZLMint32t skc[] = {ZLM_SK_LOW, ZLM_SK_BAS, ZLM_SK_BAS}, skx[] = {ZLM_SK_BAS, ZLM_SK_LOW};
  const double xc[] = {1.0, 1.0, 1.0}, xx[] = {1.0, 0.0}, y[] = {1.0, 0.0, 0.0},
               slc[] = {1.0, 0.0, 0.0}, zero3[] = {0.0, 0.0, 0.0}, slx[] = {0.0, 2.0},
               zero2[] = {0.0, 0.0};
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, skc, skx, nullptr, xc, xx, y, slc, zero3, slx, zero2,
                            zero2),
            0);
  setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, ZLM_SOL_STA_OPTIMAL);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_NAME, "lp"), 0);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_KEY, "3"), 0);
  const std::string f = path("solrow.csv");
  const std::string z = "0.000000e+00";
  ASSERT_EQ(ZLM_writesolutionstat(task, f.c_str()), 0);
  const std::string s = read(f);
  const std::string row =
      "lp,3,0,bas,min,OPTIMAL,4.000000e+00," +                               // p_obj
      z + "," + z + "," + z + "," + z + "," + z + "," + z + "," + z + "," +  // p_con .. p_itg
      "1.000000e+00,1.000000e+00," + z + "," +  // p_nrm_con, p_nrm_var, p_nrm_barvar
      "4.000000e+00," + z + "," + z + "," + z + "," + z + "," + z + "," +  // d_obj .. d_acc
      "1.000000e+00,2.000000e+00," + z + "," + z + "," + z + "\r\n";       // y, slx, sux, snx, bars
  EXPECT_TRUE(s.ends_with("\r\n" + row)) << s;
  const struct {
    ZLMint32t solsta;
    const char *word;
  } words[] = {{ZLM_SOL_STA_UNKNOWN, "UNKNOWN"},
               {ZLM_SOL_STA_OPTIMAL, "OPTIMAL"},
               {ZLM_SOL_STA_PRIM_FEAS, "FEASIBLE"},
               {ZLM_SOL_STA_DUAL_FEAS, "UNKNOWN"},
               {ZLM_SOL_STA_PRIM_AND_DUAL_FEAS, "FEASIBLE"},
               {ZLM_SOL_STA_PRIM_INFEAS_CER, "PRIMAL_INFEASIBLE_CERTIFICATE"},
               {ZLM_SOL_STA_DUAL_INFEAS_CER, "DUAL_INFEASIBLE_CERTIFICATE"},
               {ZLM_SOL_STA_PRIM_ILLPOSED_CER, "PRIMAL_ILLPOSED_CERTIFICATE"},
               {ZLM_SOL_STA_DUAL_ILLPOSED_CER, "DUAL_ILLPOSED_CERTIFCATE"},
               {ZLM_SOL_STA_INTEGER_OPTIMAL, "OPTIMAL"}};
  for (const auto &c : words) {
    SCOPED_TRACE(c.word);
    setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_UNKNOWN, c.solsta);
    ASSERT_EQ(ZLM_writesolutionstat(task, f.c_str()), 0);
    const std::string t = read(f);
    EXPECT_NE(t.find(std::string("\r\nlp,3,0,bas,min,") + c.word + ","), std::string::npos) << t;
    EXPECT_EQ(count(t, '\n'), 2u);
  }
}

// A file that takes no byte (/dev/full opens but every write fails): every
// form of the three files returns ZLM_RES_ERR_FILE_WRITE with its message,
// not the open result; a ".csv" link to the device gives the wide form.
// The checks of the handle and the name still come first.
TEST_F(StatFiles, WriteErrorsAreReturned)
{
  if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  makelp();
  define(ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, ZLM_SOL_STA_OPTIMAL);
  define(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, ZLM_SOL_STA_OPTIMAL);
  const std::string widename = path("full.csv");
  std::filesystem::remove(widename);
  std::filesystem::create_symlink("/dev/full", widename);
  const std::string message = "An error occurred while writing to file '/dev/full'.\n";
  for (const int32_t compress : {1, 0}) {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_COMPRESS_STATFILE, compress), 0);
    reports.clear();
    EXPECT_EQ(ZLM_writestat(task, "/dev/full"), ZLM_RES_ERR_FILE_WRITE) << compress;
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.back().message, message);
  }
  EXPECT_EQ(ZLM_writestat(task, widename.c_str()), ZLM_RES_ERR_FILE_WRITE);
  EXPECT_EQ(ZLM_writetermination(task, "/dev/full", 0), ZLM_RES_ERR_FILE_WRITE);
  EXPECT_EQ(ZLM_writesolutionstat(task, "/dev/full"), ZLM_RES_ERR_FILE_WRITE);
  EXPECT_EQ(reports.back().message, message);
  std::filesystem::remove(widename);
  EXPECT_EQ(ZLM_writestat(nullptr, "/dev/full"), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(ZLM_writesolutionstat(nullptr, "/dev/full"), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(ZLM_writetermination(nullptr, "/dev/full", 0), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(ZLM_writestat(task, nullptr), ZLM_RES_ERR_INVALID_FILE_NAME);
  EXPECT_EQ(ZLM_writesolutionstat(task, nullptr), ZLM_RES_ERR_INVALID_FILE_NAME);
  reports.clear();
}

// All three solutions: rows in the order interior, basic, integer with the
// ids 0, 1, 2; tags written as they are, commas included.
TEST_F(StatFiles, RowsOfAllThreeSolutions)
{
  makelp();
  define(ZLM_SOL_ITG, ZLM_PRO_STA_PRIM_FEAS, ZLM_SOL_STA_PRIM_FEAS);
  define(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, ZLM_SOL_STA_OPTIMAL);
  define(ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_NAME, "a,b"), 0);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_KEY, "k"), 0);
  const std::string f = path("three.csv");
  ASSERT_EQ(ZLM_writesolutionstat(task, f.c_str()), 0);
  std::istringstream in(read(f));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[1].starts_with("a,b,k,0,itr,min,PRIMAL_INFEASIBLE_CERTIFICATE,")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("a,b,k,1,bas,min,OPTIMAL,")) << lines[2];
  EXPECT_TRUE(lines[3].starts_with("a,b,k,2,itg,min,FEASIBLE,")) << lines[3];
  for (size_t k = 1; k < 4; ++k) EXPECT_EQ(count(lines[k], ','), 28u) << lines[k];
}

}  // namespace
