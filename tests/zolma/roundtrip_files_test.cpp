// Every shipped problem file (data/ and the end-to-end files) through every
// writer and back: the file as read is optimized (the free choice, which is
// the interior-point optimizer for linear and conic problems); each format
// writes it, reads it into a fresh task and optimizes that, which must end
// with the same solution status and, for an optimal solution, the same
// objective value. A format that cannot carry the
// problem must refuse it with its refusal code and leave no file; the table
// of expected refusals below says which, so a writer that starts refusing
// (or stops refusing) is caught.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zolma.h"

namespace {

struct Format {
  const char *label;
  const char *extension;
  int32_t mpsform;  // written and read in this MPS form; -1 for other formats
};

// MPS is written in the free form only: its writer writes names and numbers
// in full, for the free form of the reader.
const Format kFormats[] = {
    {"mps-free", ".mps", ZLM_MPS_FORMAT_FREE},
    {"lp", ".lp", -1},
    {"opf", ".opf", -1},
    {"ptf", ".ptf", -1},
    {"cbf", ".cbf", -1},
    {"task", ".task", -1},
    {"json", ".jtask", -1},
    {"ptf-gz", ".ptf.gz", -1},
};

// The refusals the formats' descriptions call for, by file and format:
// the LP writer never writes the ranged form (4002) and takes no conic item
// at all (4005); MPS and OPF carry no affine conic constraints (4012); CBF
// carries no simple cones (4005); MPS, LP and OPF carry no semidefinite
// variables (4000); PTF carries no quadratic terms (4006) and CBF nothing
// nonlinear outside its cones (4010). No format converts one of these into another form.
const std::map<std::string, std::map<std::string, ZLMrescodee>> kRefusals = [] {
  std::map<std::string, std::map<std::string, ZLMrescodee>> r;
  for (const char *f : {"lp1.mps", "lp_fixed_free.opf", "lp_max.mps"})
    r[f]["lp"] = ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_RANGED_CONSTRAINTS;
  for (const char *f : {"cqo1.cbf", "soc_minnorm.cbf", "rquad_max.cbf", "exp_entropy.ptf",
                        "pow_geomean.ptf", "fixed_ranged.ptf", "soc_primal_infeasible.cbf",
                        "soc_dual_infeasible.cbf", "exp_log.cbf", "pow_budget.cbf",
                        "soc_max_primal_infeasible.ptf", "soc_max_dual_infeasible.ptf",
                        "dexp_pgeomean.ptf", "rquad_constant.ptf", "pow_wide.ptf",
                        "redundant_rows.ptf", "cone_shifted.ptf", "psdcon_tridiag.cbf"}) {
    r[f]["mps-free"] = r[f]["opf"] = ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_AFFINE_CONIC_CONSTRAINTS;
    r[f]["lp"] = ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_CONES;
  }
  r["varcones_free.cbf"] = r["soc_minnorm.cbf"];
  for (const char *f : {"cqo1.mps", "cone_ranged.mps", "cqo_split.opf"})
    r[f]["lp"] = r[f]["cbf"] = ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_CONES;
  r["qo_fixed_links.opf"]["ptf"] = r["qo_fixed_links.opf"]["ptf-gz"] =
      ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_QUADRATIC_TERMS;
  r["qo_fixed_links.opf"]["cbf"] = ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_NONLINEAR;
  for (const char *f : {"sdp_eigmin3.cbf", "sdp_eigmax2.ptf", "sdp_dual_infeasible.ptf",
                        "pow_psd_bounded.cbf", "pow_psd_unbounded.cbf", "sdp_large_x.ptf"})
    r[f]["mps-free"] = r[f]["lp"] = r[f]["opf"] = ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_SYM_MAT;
  return r;
}();

// Files left out: sdp_primal_infeasible.ptf stalls in the optimizer.
const std::set<std::string> kLeftOut = {"sdp_primal_infeasible.ptf"};

struct Outcome {
  ZLMrescodee code = ZLM_RES_OK;
  int32_t solsta = -1;
  double objective = 0.0;
};

class RoundTrip : public ::testing::TestWithParam<std::string> {
protected:
  ZLMenv_t env = nullptr;
  void SetUp() override { ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0); }
  void TearDown() override { ZLM_deleteenv(&env); }

  ZLMtask_t fresh()
  {
    ZLMtask_t t = nullptr;
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    return t;
  }

  static Outcome solve(ZLMtask_t t)
  {
    Outcome o;
    o.code = ZLM_optimize(t);
    if (o.code != ZLM_RES_OK) return o;
    EXPECT_EQ(ZLM_getsolsta(t, ZLM_SOL_ITR, &o.solsta), 0);
    if (o.solsta == ZLM_SOL_STA_OPTIMAL)
      EXPECT_EQ(ZLM_getprimalobj(t, ZLM_SOL_ITR, &o.objective), 0);
    return o;
  }
};

std::string pathof(const std::string &name)
{
  const std::string shipped = std::string(ZOLMA_DATA_DIR) + "/" + name;
  if (std::filesystem::exists(shipped)) return shipped;
  return std::string(ZOLMA_TEST_DATA_DIR) + "/e2e/" + name;
}

std::string scratch(const std::string &name)
{
  const char *tmp = std::getenv("ZOLMA_TEST_TMP");
  const std::filesystem::path dir = tmp && tmp[0] ? tmp : "/tmp";
  std::filesystem::create_directories(dir);
  return (dir / ("roundtrip_" + name)).string();
}

TEST_P(RoundTrip, EveryWriterKeepsTheOptimum)
{
  const std::string name = GetParam();
  ZLMtask_t task = fresh();
  ASSERT_EQ(ZLM_readdata(task, pathof(name).c_str()), 0) << name;
  const Outcome first = solve(task);
  ASSERT_EQ(first.code, ZLM_RES_OK);
  ASSERT_NE(first.solsta, ZLM_SOL_STA_UNKNOWN);
  const auto refusals = kRefusals.count(name) ? kRefusals.at(name)
                                              : std::map<std::string, ZLMrescodee>{};
  for (const Format &f : kFormats) {
    SCOPED_TRACE(std::string(name) + " as " + f.label);
    const std::string file = scratch(name + "." + f.label + f.extension);
    std::filesystem::remove(file);
    if (f.mpsform >= 0) ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_MPS_FORMAT, f.mpsform), 0);
    const ZLMrescodee written = ZLM_writedata(task, file.c_str());
    const auto refusal = refusals.find(f.label);
    if (refusal != refusals.end()) {
      EXPECT_EQ(written, refusal->second);
      EXPECT_FALSE(std::filesystem::exists(file)) << "a refused write leaves no file";
      continue;
    }
    ASSERT_EQ(written, ZLM_RES_OK);
    ZLMtask_t back = fresh();
    if (f.mpsform >= 0) ASSERT_EQ(ZLM_putintparam(back, ZLM_IPAR_READ_MPS_FORMAT, f.mpsform), 0);
    ASSERT_EQ(ZLM_readdata(back, file.c_str()), 0);
    const Outcome again = solve(back);
    EXPECT_EQ(again.code, ZLM_RES_OK);
    EXPECT_EQ(again.solsta, first.solsta);
    if (first.solsta == ZLM_SOL_STA_OPTIMAL)
      EXPECT_NEAR(again.objective, first.objective, 1e-6 * (1.0 + std::fabs(first.objective)));
    ZLM_deletetask(&back);
    std::filesystem::remove(file);
  }
  ZLM_deletetask(&task);
}

std::vector<std::string> shippedfiles()
{
  std::vector<std::string> names;
  for (const std::string &dir :
       {std::string(ZOLMA_DATA_DIR), std::string(ZOLMA_TEST_DATA_DIR) + "/e2e"})
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
      const std::string ext = entry.path().extension().string();
      const std::string n = entry.path().filename().string();
      if ((ext == ".mps" || ext == ".lp" || ext == ".opf" || ext == ".ptf" || ext == ".cbf") &&
          !kLeftOut.count(n))
        names.push_back(n);
    }
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Shipped, RoundTrip, ::testing::ValuesIn(shippedfiles()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                           std::string n = info.param;
                           for (char &ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
