// The termination, information-item and solution statistics files.
#include "solution_fixture.h"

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
}

}  // namespace
