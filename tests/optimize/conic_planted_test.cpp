// The conic optimizer on random problems with a planted answer (see
// conic_planted.h): each family of cones alone and mixed, with the
// infeasible and unbounded twins, rescaled, degenerate, maximized, with
// bounds on cone members, ACC constants, repeated ACCs, semidefinite terms
// in ACCs and the smallest cone shapes. The answer is judged by the shared
// checker on the task's own data: an optimal status must come with the
// planted optimum and small residuals, a certificate must verify.
//
// Longer runs: ZOLMA_PLANTED_SEEDS sets the seeds per family (default 6),
// ZOLMA_PLANTED_FIRST the first of them (default 1), ZOLMA_PLANTED_PARAMS
// adds settings ("NAME=VALUE;..."),
// ZOLMA_PLANTED_KEEP names a folder that receives each failing task, and
// ZOLMA_PLANTED_TALLY prints each instance's solution status ("tally NAME
// STATUS") so that the unknown answers of a run can be counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/checker.h"
#include "optimize/conic_planted.h"
#include "zolma.h"

namespace {

using planted::Options;
using planted::Twin;
using zolmatest::finitemax;

struct Family {
  const char *name;
  std::vector<int32_t> domains;
  bool conevars, accs;
  int32_t barvars;
};

const Family kFamilies[] = {
    {"quadratic", {ZLM_DOMAIN_QUADRATIC_CONE}, true, true, 0},
    {"rotated", {ZLM_DOMAIN_RQUADRATIC_CONE}, true, true, 0},
    {"pexp", {ZLM_DOMAIN_PRIMAL_EXP_CONE}, true, true, 0},
    {"dexp", {ZLM_DOMAIN_DUAL_EXP_CONE}, true, true, 0},
    {"ppow", {ZLM_DOMAIN_PRIMAL_POWER_CONE}, true, true, 0},
    {"dpow", {ZLM_DOMAIN_DUAL_POWER_CONE}, true, true, 0},
    {"sdp", {ZLM_DOMAIN_SVEC_PSD_CONE}, false, false, 2},
    {"sdpacc", {ZLM_DOMAIN_SVEC_PSD_CONE}, false, true, 1},
    {"accsonly", {}, false, true, 0},
    {"mixed", {}, true, true, -1},
};

int seeds()
{
  const char *e = std::getenv("ZOLMA_PLANTED_SEEDS");
  return e != nullptr ? std::max(1, std::atoi(e)) : 6;
}

int firstseed()
{
  const char *e = std::getenv("ZOLMA_PLANTED_FIRST");
  return e != nullptr ? std::max(1, std::atoi(e)) : 1;
}

// The settings of ZOLMA_PLANTED_PARAMS.
void putsettings(ZLMtask_t task)
{
  const char *e = std::getenv("ZOLMA_PLANTED_PARAMS");
  if (e == nullptr) return;
  const std::string list = e;
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find(';', at);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(at, end - at);
    const size_t eq = item.find('=');
    if (eq != std::string::npos)
      EXPECT_EQ(ZLM_putparam(task, item.substr(0, eq).c_str(), item.substr(eq + 1).c_str()), 0)
          << item;
    at = end + 1;
  }
}

double maxabs(const std::vector<double> &v)
{
  double m = 0.0;
  for (double e : v) m = std::max(m, std::fabs(e));
  return m;
}

double maxabs(const std::vector<std::vector<double>> &blocks)
{
  double m = 0.0;
  for (const auto &b : blocks) m = std::max(m, maxabs(b));
  return m;
}

// An ill-posedness certificate is a ray with no objective: a nonzero primal
// direction in the recession cones with c'x = 0 (dual ill-posed), or a
// nonzero dual direction in the dual cones with a zero dual objective
// (primal ill-posed). Empty when it holds.
std::string illposedfault(const zolmatest::Problem &p, const zolmatest::Solution &s)
{
  const double tol = 1e-6;
  const zolmatest::Check c = zolmatest::check(p, s, 0.0, tol);
  char buf[160];
  if (s.solsta == ZLM_SOL_STA_DUAL_ILLPOSED_CER) {
    const double nx = std::max(maxabs(s.xx), maxabs(s.barx));
    if (!(nx > 0.0) || c.pviol > tol * nx || !c.pcone ||
        c.pobj * (p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0) >
            tol * nx * (1.0 + finitemax(p.c))) {
      std::snprintf(buf, sizeof buf,
                    "bad dual ill-posed ray: |x| %.3g pviol %.3g pobj %.3g cone %d", nx, c.pviol,
                    c.pobj, c.pcone);
      return buf;
    }
    return "";
  }
  const double ny = std::max(
      {maxabs(s.y), maxabs(s.doty), maxabs(s.slx), maxabs(s.sux), maxabs(s.snx), maxabs(s.bars)});
  if (!(ny > 0.0) || c.dviol > tol * ny || !c.dcone) {
    std::snprintf(buf, sizeof buf,
                  "bad primal ill-posed ray: |y| %.3g dviol %.3g dobj %.3g cone %d", ny, c.dviol,
                  c.dobj, c.dcone);
    return buf;
  }
  return "";
}

// The verdict on one solve: empty when the answer keeps its promise. With
// answer false, no answer (unknown, or ill-posed) is allowed: the instance
// may be beyond the tolerances or have no interior.
std::string judge(ZLMtask_t task, const planted::Instance &in, bool answer)
{
  const zolmatest::Problem p = zolmatest::gather(task);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  const double sgn = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  const double tol = 1e-6;
  const bool none = s.solsta == ZLM_SOL_STA_UNKNOWN || s.solsta == ZLM_SOL_STA_PRIM_ILLPOSED_CER ||
                    s.solsta == ZLM_SOL_STA_DUAL_ILLPOSED_CER;
  const int32_t want = in.twin == Twin::optimal      ? ZLM_SOL_STA_OPTIMAL
                       : in.twin == Twin::infeasible ? ZLM_SOL_STA_PRIM_INFEAS_CER
                                                     : ZLM_SOL_STA_DUAL_INFEAS_CER;
  if (s.solsta == ZLM_SOL_STA_PRIM_ILLPOSED_CER || s.solsta == ZLM_SOL_STA_DUAL_ILLPOSED_CER) {
    const std::string fault = illposedfault(p, s);
    if (!fault.empty()) return fault;
  }
  if (none && !answer) return "";
  // A problem built infeasible may also be dual infeasible, and the other
  // way round: then either certificate is an answer.
  const bool other = (in.twin == Twin::infeasible && s.solsta == ZLM_SOL_STA_DUAL_INFEAS_CER) ||
                     (in.twin == Twin::unbounded && s.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER);
  char buf[256];
  if (s.solsta != want && !other) {
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, tol);
    std::snprintf(buf, sizeof buf, "solsta %d (pobj %.10g, planted %.10g)", s.solsta, c.pobj,
                  in.optimum);
    return buf;
  }
  if (in.twin == Twin::optimal) {
    // Cones are judged as the residuals are: within tol of 1 + the largest
    // bound or ACC constant (primal) and of 1 + the largest cost (dual).
    const double bmax = std::max(
        {finitemax(p.blc), finitemax(p.buc), finitemax(p.blx), finitemax(p.bux), finitemax(p.g)});
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, tol * (1.0 + bmax));
    const zolmatest::Check cd = zolmatest::check(p, s, 1.0, tol * (1.0 + finitemax(p.c)));
    const zolmatest::Relative r = zolmatest::relative(p, c);
    const double err = std::fabs(c.pobj - in.optimum) / (1.0 + std::fabs(in.optimum));
    if (r.primal > tol || r.dual > tol || r.gap > tol || !c.pcone || !cd.dcone || err > tol) {
      std::snprintf(buf, sizeof buf,
                    "optimal but pobj %.9g (planted %.9g, error %.1e), residuals %.1e %.1e, "
                    "gap %.1e, cones %d %d",
                    c.pobj, in.optimum, err, r.primal, r.dual, r.gap, c.pcone, cd.dcone);
      return buf;
    }
    return "";
  }
  const zolmatest::Check c = zolmatest::check(p, s, 0.0, tol);
  if (s.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
    const double d = sgn * c.dobj;
    if (!(d > 0.0) || c.dviol > tol * d || !c.dcone) {
      std::snprintf(buf, sizeof buf, "bad dual ray: dobj %.3g dviol %.3g cone %d", d, c.dviol,
                    c.dcone);
      return buf;
    }
    return "";
  }
  const double q = sgn * c.pobj;
  if (!(q < 0.0) || c.pviol > -tol * q || !c.pcone) {
    std::snprintf(buf, sizeof buf, "bad primal ray: pobj %.3g pviol %.3g cone %d", q, c.pviol,
                  c.pcone);
    return buf;
  }
  return "";
}

// Builds, solves and judges one instance.
std::string run(const Options &o, const std::string &name, bool answer)
{
  ZLMenv_t env = nullptr;
  EXPECT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ZLMtask_t task = nullptr;
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  const planted::Instance in = planted::build(task, o);
  std::string verdict = name + ": not built";
  if (!::testing::Test::HasFatalFailure()) {
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    putsettings(task);
    ZLMrescodee trm = ZLM_RES_OK;
    const ZLMrescodee rc = ZLM_optimizetrm(task, &trm);
    verdict =
        rc != ZLM_RES_OK ? "optimize returned " + std::to_string(rc) : judge(task, in, answer);
    if (std::getenv("ZOLMA_PLANTED_TALLY") != nullptr) {
      ZLMint32t solsta = ZLM_SOL_STA_UNKNOWN;
      ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta);
      std::printf("tally %s %d\n", name.c_str(), (int)solsta);
    }
    const char *keep = std::getenv("ZOLMA_PLANTED_KEEP");
    if (!verdict.empty() && keep != nullptr) {
      const std::string file = std::string(keep) + "/" + name + ".ptf";
      EXPECT_EQ(ZLM_writedata(task, file.c_str()), 0) << file;
    }
    if (!verdict.empty()) verdict = name + " [" + in.label + "]: " + verdict;
  }
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  return verdict;
}

// A variant applies to every family; answer says whether the planted
// status is required (else only a wrong answer fails).
struct Variant {
  const char *name;
  Options options;
  bool answer = true;
};

const Variant kVariants[] = {
    {"optimal", {}},
    {"maximize", {.maximize = true}},
    {"degenerate", {.degenerate = true, .faces = true}, false},
    {"scaled", {.scale = 2.0}, false},
    {"badlyscaled", {.scale = 4.0}, false},
    // A member with a bound may leave an ACC's root free of cost and of
    // rows: the dual has no interior, which presolve answers as ill-posed.
    {"conebounds", {.conebounds = 0.4}, false},
    {"accextras", {.barf = 0.5, .accextras = true}},
    {"edges", {.conebounds = 0.2, .barf = 0.3, .accextras = true, .edges = true}},
    {"large", {.conebounds = 0.2, .barf = 0.3, .accextras = true, .size = 10}},
    {"largedegenerate",
     {.degenerate = true, .conebounds = 0.2, .barf = 0.3, .accextras = true, .size = 10},
     false},
    {"infeasible", {.twin = Twin::infeasible}},
    {"infeasibleextras",
     {.twin = Twin::infeasible,
      .maximize = true,
      .conebounds = 0.3,
      .barf = 0.3,
      .accextras = true,
      .edges = true}},
    {"infeasiblescaled", {.twin = Twin::infeasible, .scale = 2.0, .maximize = true}},
    {"infeasiblelarge", {.twin = Twin::infeasible, .barf = 0.3, .accextras = true, .size = 10}},
    {"unbounded", {.twin = Twin::unbounded}},
    {"unboundedextras",
     {.twin = Twin::unbounded, .maximize = true, .barf = 0.3, .accextras = true, .edges = true}},
    {"unboundedscaled", {.twin = Twin::unbounded, .scale = 2.0}},
    {"unboundedlarge", {.twin = Twin::unbounded, .barf = 0.3, .accextras = true, .size = 10}},
};

class Planted : public ::testing::TestWithParam<Variant> {};

TEST_P(Planted, AnswersKeepTheirPromise)
{
  const Variant &v = GetParam();
  for (const Family &f : kFamilies)
    for (int k = firstseed(); k < firstseed() + seeds(); ++k) {
      Options o = v.options;
      o.seed = (uint64_t)k * 1000 + (uint64_t)(&f - kFamilies);
      o.domains = f.domains;
      o.conevars = f.conevars;
      o.accs = f.accs;
      o.barvars = f.barvars;
      const std::string name = std::string(v.name) + "_" + f.name + "_" + std::to_string(k);
      const std::string verdict = run(o, name, v.answer);
      if (!verdict.empty()) ADD_FAILURE() << verdict;
    }
}

INSTANTIATE_TEST_SUITE_P(Conic, Planted, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant> &i) {
                           return std::string(i.param.name);
                         });

// Planted instances that once broke the promise, kept as files: each is
// solved with presolve on and off and in both forms, and its answer judged
// against the planted optimum.
struct FileCase {
  const char *file;
  double optimum;
  bool answer = true;  // the optimum is required (else only no wrong answer)
  Twin twin = Twin::optimal;
  bool decided = false;  // without the answer, a verified ill-posedness still, never unknown
};

const FileCase kFiles[] = {
    // The undo of a quadratic ACC whose head presolve fixed at zero, with
    // zero reduced costs on the right part, found no dual step along a zero
    // direction and answered ill-posed with an empty certificate.
    {"planted/quad_zero_head.ptf", -2.4723069007249445},
    // Postsolve of a dropped exponential ACC (a free member without cost)
    // found no primal repair: the reduced answer sat on the cone's boundary
    // piece (x1 < 0, x2 = 0) that the free member cannot lift, and it
    // answered an ill-posedness certificate whose rows missed by 0.4. The
    // first is that instance's dual problem.
    {"planted/exp_dualzero_illposed.ptf", -0.2514338245},
    {"planted/exp_dualzero_boundary.ptf", -0.2514338245},
    // In the dual form a power cone's constant left member of -2.2e-16
    // (rounding) was taken as a proof of infeasibility: a ray of objective
    // -2.2e-16. The primal form may answer the (verified) ill-posedness of
    // its cost-free free root.
    {"planted/dpow_dual_roundoff.ptf", -4.383727313, false},
    // A dual exponential cone whose x2 (free) is a singleton of a ranged
    // row: presolve read the sign of x2's reduced cost as the primal cone's
    // and fixed the row at its lower side, which moved the optimum of the
    // reduced problem to -4.48 (unknown on the task). The dual cone signs
    // the reduced costs of x0 and x1 only.
    {"planted/dexp_singleton_tail.ptf", -7.140579178},
    // Without presolve the run ended at an iterate whose rows' residuals
    // met their duals (one of 8e3) with terms of 2.5e-5 that cancelled to
    // 3e-10: the end test passed it, the driver's bound on the objective's
    // error did not (unknown).
    {"planted/dexp_row_terms.ptf", -3.458236477},
    // Costs from 1e-8 to 3e-3 against a point of size 2e4: the dual form
    // stalled 2.6e-5 above the optimum 4.03e-3, its dual residuals meeting
    // the point with terms that summed to 6e-4 but cancelled to nearly
    // nothing, and the stall's near test called it optimal. The dual form
    // may answer unknown.
    {"planted/pexp_dual_stall_cancelled.ptf", 0.00403419118, false},
    // Under one BLAS kernel the corrected direction of iteration 8 raised
    // the gap at every step length, and so did its repeated attempt and the
    // two with the regularization raised: the run stalled 1.1e-5 off the
    // optimum (unknown).
    {"planted/pexp_retry_gap_increase.ptf", 16.114048},
    // Unbounded, with power-cone, positive and zero ACCs: the dual form
    // stalled at a point of size 7e12 whose multipliers missed the
    // optimizer's ray test by 47 times (the ACCs' slacks), while the point
    // on the task was a ray within 1.4e-12 of its objective (unknown).
    {"planted/accs_stalled_ray.ptf", 0.0, true, Twin::unbounded},
    // Unbounded, with rotated cones and ACCs: the dual form's y met the
    // plain tolerance by its projected slack at iteration 11 while it was
    // still halving its ratio, and the run went on shrinking the point
    // until A'y was 2e-5 of b'y and it stalled (unknown).
    {"planted/rotated_settled_ray.ptf", 0.0, true, Twin::unbounded},
    // Infeasible, with rotated cones: under the Haswell BLAS kernel the dual
    // form's settled ray met 1.09e-6 of its objective on the task and 1.52e-6
    // at the next iterate, which the optimizer's widened level took and the
    // front end refused (unknown); the iterate after that met 7e-14.
    {"planted/rotated_stuck_ray.ptf", 0.0, true, Twin::infeasible},
    // Bounded, with semidefinite entries near 1e7: a stalled run's point,
    // scaled down, was taken for a certificate of dual infeasibility whose
    // objective -1.1e-9 was a cancellation and whose row residual was 24
    // times that, let pass by the first-order charge of that residual.
    // Any form may answer unknown.
    {"planted/sdp_cancelled_ray.ptf", -1.901422144, false},
    // Bounded, with rotated cones, an optimum of -3.5e6 at a point of size
    // 2.4e6: with presolve the run stalled at that optimum, heading for it,
    // with a dual 1.7e-3 off; the point scaled down missed the rows by 8e-7
    // and a cone by 1.3e-6 beside an objective of -1.5 and passed for a
    // certificate of dual infeasibility. Any form may answer unknown.
    {"planted/rotated_leaf_bounded_ray.ptf", -3543137.719, false},
    // Repeated exponential-cone ACCs of the smallest shapes: the dual form
    // passed the end test within 2.5 times its tolerances at iteration 12,
    // and the steps after it met the scaled test while the dual residual on
    // the task grew to 3e-5; the run stalled there, the driver refused that
    // last iterate and the answer was unknown.
    {"planted/dexp_dual_stall_kept.ptf", -1.358753057},
    // Exponential cones and columns of factors 2^-17 under costs up to
    // 2.6e6: the dual form stalled 7e-8 from the optimum, within the
    // relaxed test, with the columns of the task's dual slacks 5.6e-2 below
    // their bound of 0 over tau (2e-8 of the largest cost), and the stall
    // was refused for holding each of those rows to its own bound (unknown).
    {"planted/pexp_dual_bound_rows.cbf", 6368015.835853923},
    // A dual exponential cone over a row with a coefficient of 356 (divided
    // by a factor of 2^9 or so): the end test passed a point whose cone
    // members' dual residual, small beside the member's entry, became
    // 1e-5 on the row's columns through the member duals the way back
    // hands the task (unknown with presolve and in the primal form).
    {"planted/dexp_member_row_factor.ptf", -3.0400739011},
    // A fixed variable with 9.8e3 in the row of a power cone: its reduced
    // cost, formed from the row's multiplier, missed the task's equation,
    // which reads the member dual, by that coefficient times their
    // difference (unknown without presolve).
    {"planted/pow_fixed_column_row.ptf", -0.69402128063},
    // A row of entries near 1e-2 against a semidefinite cost near 2e7 times
    // it: the run stalled 1e-8 off the optimum with a gap of 5e-5, and its
    // point of size 3.9e5, scaled down, was taken for a ray whose rows'
    // miss, the right-hand side's share, was 5e-8 of its objective: a
    // certificate of dual infeasibility. Any form may answer unknown.
    {"planted/sdp_stalled_pair.ptf", -4236.4559, false},
    // Built as an unbounded twin, but a row's entry of 2.2e-12 on the ray's
    // column bounds it at 4.3e13 and the optimum is -6.36e14 (the dual form
    // answers it). The other forms stalled with the objectives agreeing to
    // ten digits and took the point, scaled down, for a certificate of dual
    // infeasibility. Any form may answer unknown.
    {"planted/accs_bounded_by_small_entry.ptf", -636308738286317.5, false},
    // Bounded, with rotated cones and an ACC of entries from 1e-8 to 0.2
    // under costs up to 1.6e7: the run came within 1e-7 of the optimum,
    // turned to the infeasible side and ended at a ray whose ACC missed its
    // cone by 4e-17 beside an objective of -2.5e-9, the whole descent once
    // the ACC's duals near 1e8 meet that miss: a certificate of dual
    // infeasibility. Any form may answer unknown.
    {"planted/rotated_acc_rounding_ray.ptf", -53092.24114, false},
    // Rotated cones, a member of one costing 4.4e5 in the dual form: with
    // presolve the run passed within 5 times its tolerances of the optimum
    // at iteration 13, then drove tau to zero, and its full step ended at a
    // ray whose costly member was -3e-17, outside its cone by 4e-5 of the
    // cone's head; priced at that cost the miss was 6 times the ray's
    // descent of 5.7e-12, and the driver refused the certificate of dual
    // infeasibility (unknown).
    {"planted/rotated_drift_costly_member.ptf", -9.4350543},
    // Infeasible, one variable with finite bounds and two ACCs: without
    // presolve the certificate's dual residual on that variable was 1.65e-5
    // beside an objective of 1, which its own bound duals absorb for
    // 2.4e-7 of the objective, and the certificate was let pass for that
    // and handed back with the residual.
    {"planted/accs_farkas_column_residual.ptf", 0.0, true, Twin::infeasible},
    // Rotated cones in the dual form: the way back kept the dual objective
    // the optimizer reported and recomputed the primal one from its
    // multipliers, 1.5e-7 from the reported one and 1e-8 from the optimum,
    // and the driver, holding the primal objective to the reported one,
    // turned the answer unknown.
    {"planted/rotated_dual_objective_kept.ptf", 0.4515883512},
    // Unbounded (max 3.27 x0, x0 free) with empty rows 0 = 2e-16 and 0 = 0
    // and an ACC 0 = -4.4e-16: without presolve the optimizer took those
    // constants for a certificate of primal infeasibility at iteration 1,
    // which the front end refused as rounding (unknown). Exactly, such rows
    // leave the problem ill-posed, which a form may answer.
    {"planted/accs_rounding_rows.ptf", 0.0, false, Twin::unbounded, true},
    // Primal exponential cones as plain cones, one of them over a fixed
    // member and a member with a lower bound alone in its row: without
    // presolve the multiplier of that row was solved from the member's
    // equation before the way back gave the member its bound dual, moved
    // from -0.245 to 0.285, and the fixed member's reduced cost, formed from
    // it, missed the task's equation by 0.52 (unknown). Kept in the task
    // format, which keeps the plain cones.
    {"planted/pexp_fixed_member_row.task.gz", -3.282137906},
    // Two dual exponential cones, each with a fixed member, the other
    // members of one near 1e7 and 5e4: the block of the scaling left over
    // the two members that are not fixed had entries of 4e-9 and 2e-6 and
    // the determinant 9.5e-15, which an absolute floor of 1e-14 took for
    // singular, and the run ended as stalled 1.4e-6 off the optimum
    // (unknown with presolve).
    {"planted/dexp_fixed_member_scale.ptf", -12517.097258},
    // Bounded, rotated cones as plain cones under costs up to 1.4e7:
    // without presolve the run came within 1e-7 of the optimum, turned to
    // the infeasible side and shrank the whole point to 1.8e-11, one cone
    // 5e-17 outside on the task; that miss times its costs near 1e7 was
    // all of c'x = -2.4e-10, and the point passed for a certificate of dual
    // infeasibility. Kept in the task format, which keeps the plain cones.
    // Any form may answer unknown.
    {"planted/rotated_collapsed_ray.task.gz", 1197.209431, false},
    // Unbounded, rotated cones: the dual form met its certificate at the
    // ninth iterate (3.5e-13 of b'y by the projected measure) with c'x at
    // 0.58 b'y, from an x outside one cone by 4e-3 of tau; the certificate
    // was not taken, the whole point then collapsed and the run ended
    // unknown.
    {"planted/rotated_dual_settled_ray.ptf", 0.0, true, Twin::unbounded},
    // All six cone families, ACC rows scaled by 1e-6 to 1e6 and constants up
    // to 1.3e6: the primal form with presolve stalled at -12.6265, 3.5%
    // below the optimum, with a rotated ACC of size 1.3e-5 missed by 4e-7,
    // which its answer's duals (norm 1) priced at nothing, and called it
    // optimal. Any form may answer unknown.
    {"planted/rowscaled_rotated_far.cbf", -12.164145611555268, false},
    // A rotated ACC whose roots presolve fixed at 0 and 2.01 pins its one
    // free tail member at zero, where the optimum's duals give that member
    // none. As a zero cone the member took the dual -2.83 in the reduced
    // answer, and the way back could carry it only with root duals of
    // 5.7e8, which spread through the rows (unknown with presolve).
    {"planted/rquad_pinned_tail_unknown.cbf", -1.8365284933689474},
    // A power ACC whose left members presolve fixed at 1.98 and 0 pins its
    // right member at zero: the reduced answer gave that member a reduced
    // cost which no dual of the cone carries beside the positive left
    // member, and the way back answered ill-posedness with presolve.
    {"planted/pow_pinned_right_illposed.cbf", 12.457741451264944},
    // A dual power ACC whose rows are near 1e-6 beside an exponential ACC
    // with rows near 1e4: the slacks' entries of -1 left the small rows as
    // handed in, and the dual form called 1630.814, 4.4e-5 below the
    // optimum, optimal; without presolve every form ended unknown.
    {"planted/rowscaled_dual_far.cbf", 1630.8862206526162},
    // An exponential ACC whose head is held at zero, with x1 of cost
    // -0.0255 in no row: the optimum sits at the apex, where x2's bound at
    // zero and another cone hold the same column; the reduced answer gave
    // all of it to the other cone, and the way back, left no dual of x2's
    // bound to carry x1's cost, answered ill-posedness with presolve.
    {"planted/pexp_zero_head_costly_member.cbf", -9.886129154631153},
};

TEST(PlantedFiles, AnswerTheirOptimum)
{
  const char *settings[][2] = {{"ZLM_IPAR_PRESOLVE_USE", "ZLM_PRESOLVE_MODE_ON"},
                               {"ZLM_IPAR_PRESOLVE_USE", "ZLM_PRESOLVE_MODE_OFF"},
                               {"ZLM_IPAR_SOLVE_FORM", "ZLM_SOLVE_PRIMAL"},
                               {"ZLM_IPAR_SOLVE_FORM", "ZLM_SOLVE_DUAL"}};
  for (const FileCase &fc : kFiles)
    for (const auto &setting : settings) {
      SCOPED_TRACE(std::string(fc.file) + " " + setting[1]);
      ZLMenv_t env = nullptr;
      ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/" + fc.file;
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
      EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
      EXPECT_EQ(ZLM_putparam(task, setting[0], setting[1]), 0);
      ZLMrescodee trm = ZLM_RES_OK;
      EXPECT_EQ(ZLM_optimizetrm(task, &trm), 0);
      planted::Instance in;
      in.optimum = fc.optimum;
      in.twin = fc.twin;
      EXPECT_EQ(judge(task, in, fc.answer), "");
      if (fc.decided) {
        ZLMint32t solsta = ZLM_SOL_STA_UNKNOWN;
        EXPECT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
        EXPECT_NE(solsta, ZLM_SOL_STA_UNKNOWN);
      }
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
    }
}

// As above, one more pinned rotated tail: the way back's root duals of
// 1.25e7 stayed within the tolerances, and the answer was optimal with
// them. The optimum's duals are of the size of the costs.
TEST(PlantedFiles, PinnedConeMembersKeepDualsOfTheCostsSize)
{
  for (const char *form : {"ZLM_SOLVE_FREE", "ZLM_SOLVE_PRIMAL", "ZLM_SOLVE_DUAL"}) {
    SCOPED_TRACE(form);
    ZLMenv_t env = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path =
        std::string(ZOLMA_TEST_DATA_DIR) + "/planted/rquad_pinned_tail_big_duals.cbf";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    EXPECT_EQ(ZLM_putparam(task, "ZLM_IPAR_SOLVE_FORM", form), 0);
    EXPECT_EQ(ZLM_putparam(task, "ZLM_IPAR_PRESOLVE_USE", "ZLM_PRESOLVE_MODE_ON"), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    EXPECT_EQ(ZLM_optimizetrm(task, &trm), 0);
    planted::Instance in;
    in.optimum = 3.9313675150347365;
    EXPECT_EQ(judge(task, in, true), "");
    const zolmatest::Problem p = zolmatest::gather(task);
    const zolmatest::Solution s = zolmatest::fetch(task, p);
    EXPECT_LE(std::max({maxabs(s.y), maxabs(s.doty), maxabs(s.slx), maxabs(s.sux)}),
              100.0 * (1.0 + finitemax(p.c)));
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace
