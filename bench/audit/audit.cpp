// Audit of the solution status on one problem file under given settings:
// reads the file, optionally turns it into its maximization twin or sends it
// through a written copy in another format, optimizes, and judges every
// defined solution with the tests' shared checker against the problem's own
// data (not the optimizer's figures) and a reference objective.
//
// One line per defined solution:
//   NAME SOL SOLSTA PROSTA TRM pobj dobj relp reld relgap cones intviol relerr VERDICT [why]
// relp = primal violation / (1 + largest finite bound), reld = dual
// violation / (1 + largest |c|), relgap = |pobj - dobj| / (1 + |pobj|),
// relerr = |pobj - ref| / max(1, |ref|). With a quadratic objective the
// dual equations c + Qx - A'y - s hold the objective's gradient, so reld
// is taken relative to 1 + largest |c| + largest |(Qx)_j| (not for a
// certificate, which leaves c and Q out), and relgap relative to 1 + the
// smaller of |pobj| and |dobj|, as the interior point's termination test
// measures them. Cones are judged within the run's tolerance (-tol); affine
// conic constraints in linear domains count as rows. Verdicts: ok, BAD (an optimal or
// certificate status whose solution fails the checks), - (nothing promised).
//
// Usage: bench_audit FILE [-ref VALUE|infeasible|unbounded] [-max]
//        [-rt EXT] [-tol T] [-hot] [-d NAME VALUE]...
// -infeas, -unbd: an infeasible or unbounded twin (the reference follows).
// -hot: a run on perturbed costs comes first, the judged run starts from
// its answer (with whatever hot-start setting -d gives).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

const char *solstaname(int32_t s)
{
  static const char *names[] = {"UNKNOWN",
                                "OPTIMAL",
                                "PRIM_FEAS",
                                "DUAL_FEAS",
                                "PRIM_AND_DUAL_FEAS",
                                "PRIM_INFEAS_CER",
                                "DUAL_INFEAS_CER",
                                "PRIM_ILLPOSED_CER",
                                "DUAL_ILLPOSED_CER",
                                "INTEGER_OPTIMAL"};
  return s >= 0 && s <= 9 ? names[s] : "?";
}

// Negates every objective term and flips the sense: the same problem's
// maximization twin, whose optimum is the negated reference.
void maximize(ZLMtask_t task)
{
  int32_t n = 0;
  ZLM_getnumvar(task, &n);
  std::vector<double> c(n);
  if (n > 0) ZLM_getc(task, c.data());
  for (int32_t j = 0; j < n; ++j) ZLM_putcj(task, j, -c[j]);
  double cfix = 0.0;
  ZLM_getcfix(task, &cfix);
  ZLM_putcfix(task, -cfix);
  int32_t nq = 0;
  ZLM_getnumqobjnz(task, &nq);
  if (nq > 0) {
    std::vector<int32_t> qi(nq), qj(nq);
    std::vector<double> qv(nq);
    int32_t got = 0;
    ZLM_getqobj(task, nq, &got, qi.data(), qj.data(), qv.data());
    for (double &v : qv) v = -v;
    ZLM_putqobj(task, got, qi.data(), qj.data(), qv.data());
  }
  int64_t nb = 0;
  ZLM_getnumbarcblocktriplets(task, &nb);
  if (nb > 0) {
    std::vector<int32_t> j(nb), k(nb), l(nb);
    std::vector<double> v(nb);
    int64_t got = 0;
    ZLM_getbarcblocktriplet(task, nb, &got, j.data(), k.data(), l.data(), v.data());
    for (double &e : v) e = -e;
    ZLM_putbarcblocktriplet(task, got, j.data(), k.data(), l.data(), v.data());
  }
  int32_t sense = 0;
  ZLM_getobjsense(task, &sense);
  ZLM_putobjsense(task, sense == ZLM_OBJECTIVE_SENSE_MINIMIZE ? ZLM_OBJECTIVE_SENSE_MAXIMIZE
                                                              : ZLM_OBJECTIVE_SENSE_MINIMIZE);
}

// The reference's own precision: 5 units of its last printed digit, relative.
double digitstol(const std::string &ref, double tol)
{
  std::string mant = ref.substr(0, ref.find_first_of("eE"));
  int digits = 0;
  bool lead = true;
  for (char ch : mant) {
    if (ch < '0' || ch > '9') continue;
    if (lead && ch == '0') continue;
    lead = false;
    ++digits;
  }
  return digits > 0 ? std::max(tol, 5.0 * std::pow(10.0, -digits)) : tol;
}

// The largest dual faults of a linear solution, for a closer look (-v).
void dualdetail(const zolmatest::Problem &p, const zolmatest::Solution &s)
{
  const double sgn = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  std::vector<double> red(p.numvar);
  std::vector<double> qx(p.numvar, 0.0);
  for (size_t t = 0; t < p.qval.size(); ++t) {
    qx[p.qsubi[t]] += p.qval[t] * s.xx[p.qsubj[t]];
    if (p.qsubi[t] != p.qsubj[t]) qx[p.qsubj[t]] += p.qval[t] * s.xx[p.qsubi[t]];
  }
  for (int32_t j = 0; j < p.numvar; ++j)
    red[j] = sgn * (p.c[j] + qx[j]) - s.slx[j] + s.sux[j] - s.snx[j];
  for (size_t t = 0; t < p.aval.size(); ++t) red[p.asubj[t]] -= p.aval[t] * s.y[p.asubi[t]];
  // The same equations with y taken as slc - suc.
  std::vector<double> red2(p.numvar);
  for (int32_t j = 0; j < p.numvar; ++j)
    red2[j] = sgn * (p.c[j] + qx[j]) - s.slx[j] + s.sux[j] - s.snx[j];
  for (size_t t = 0; t < p.aval.size(); ++t)
    red2[p.asubj[t]] -= p.aval[t] * (s.slc[p.asubi[t]] - s.suc[p.asubi[t]]);
  double r1 = 0.0, r2 = 0.0, yd = 0.0;
  for (int32_t j = 0; j < p.numvar; ++j) {
    r1 = std::max(r1, std::fabs(red[j]));
    r2 = std::max(r2, std::fabs(red2[j]));
  }
  for (int32_t i = 0; i < p.numcon; ++i) yd = std::max(yd, std::fabs(s.y[i] - s.slc[i] + s.suc[i]));
  std::printf("  residual with y %.3g, with slc - suc %.3g, |y - (slc - suc)| %.3g\n", r1, r2, yd);
  std::vector<std::pair<double, std::string>> items;
  for (int32_t j = 0; j < p.numvar; ++j) {
    char b[256];
    std::snprintf(b, sizeof b, "var %d bk %d [%g, %g] x %.6g slx %.3g sux %.3g residual %.3g", j,
                  p.bkx[j], p.blx[j], p.bux[j], s.xx[j], s.slx[j], s.sux[j], red[j]);
    items.emplace_back(std::max({std::fabs(red[j]), -s.slx[j], -s.sux[j]}), b);
  }
  for (int32_t i = 0; i < p.numcon; ++i) {
    char b[256];
    std::snprintf(b, sizeof b, "con %d bk %d [%g, %g] xc %.6g y %.3g slc %.3g suc %.3g", i,
                  p.bkc[i], p.blc[i], p.buc[i], s.xc[i], s.y[i], s.slc[i], s.suc[i]);
    items.emplace_back(std::max({std::fabs(s.y[i] - s.slc[i] + s.suc[i]), -s.slc[i], -s.suc[i]}),
                       b);
  }
  std::sort(items.begin(), items.end(), [](auto &a, auto &b) { return a.first > b.first; });
  for (size_t k = 0; k < items.size() && k < 6; ++k)
    std::printf("  %.3g %s\n", items[k].first, items[k].second.c_str());
}

// An infeasible twin: a copy of the first row with an upper bound u (or a
// fixed one), asking for at least u + 1 + |u|.
void makeinfeasible(ZLMtask_t task)
{
  int32_t m = 0;
  ZLM_getnumcon(task, &m);
  for (int32_t i = 0; i < m; ++i) {
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    ZLM_getconbound(task, i, &bk, &bl, &bu);
    if (bk != ZLM_BK_UP && bk != ZLM_BK_FX && bk != ZLM_BK_RA) continue;
    int32_t nz = 0;
    ZLM_getarownumnz(task, i, &nz);
    if (nz == 0) continue;
    std::vector<int32_t> sub(nz);
    std::vector<double> val(nz);
    ZLM_getarow(task, i, &nz, sub.data(), val.data());
    ZLM_appendcons(task, 1);
    ZLM_putarow(task, m, nz, sub.data(), val.data());
    ZLM_putconbound(task, m, ZLM_BK_LO, bu + 1.0 + std::fabs(bu), 1e30);
    return;
  }
}

// An unbounded twin: a new variable at cost -1 that loosens the first row
// with one bound only (coefficient -1 in a row a'x <= u, +1 in a'x >= l),
// so it grows without end; without such a row it enters no row at all.
void makeunbounded(ZLMtask_t task)
{
  int32_t m = 0, n = 0;
  ZLM_getnumcon(task, &m);
  ZLM_getnumvar(task, &n);
  ZLM_appendvars(task, 1);
  ZLM_putvarbound(task, n, ZLM_BK_LO, 0.0, 1e30);
  ZLM_putcj(task, n, -1.0);
  for (int32_t i = 0; i < m; ++i) {
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    ZLM_getconbound(task, i, &bk, &bl, &bu);
    if (bk != ZLM_BK_UP && bk != ZLM_BK_LO) continue;
    const int32_t row[] = {i};
    const double a[] = {bk == ZLM_BK_UP ? -1.0 : 1.0};
    ZLM_putacol(task, n, 1, row, a);
    return;
  }
}

// Affine conic constraints in linear domains are rows (a CBF copy of a linear
// problem holds all its rows there): they are judged as rows, primal
// residuals on the primal scale and the signs of their duals on the dual one,
// and taken out of the cone test, which measures membership against the size
// of the vector itself, an absolute 1e-6 for residuals near zero. Those with
// semidefinite terms stay with the cone test.
zolmatest::Problem linearaccs(const zolmatest::Problem &p,
                              std::vector<zolmatest::Problem::Acc> &lin)
{
  zolmatest::Problem q = p;
  std::vector<bool> bar(p.g.size(), false);
  for (const zolmatest::Problem::Bar &b : p.barf) bar[b.row] = true;
  q.accs.clear();
  for (const zolmatest::Problem::Acc &acc : p.accs) {
    bool linear = acc.domtype == ZLM_DOMAIN_R || acc.domtype == ZLM_DOMAIN_RZERO ||
                  acc.domtype == ZLM_DOMAIN_RPLUS || acc.domtype == ZLM_DOMAIN_RMINUS;
    for (int64_t i = acc.first; linear && i < acc.first + acc.n; ++i) linear = !bar[i];
    (linear ? lin : q.accs).push_back(acc);
  }
  return q;
}

// The largest primal and dual faults of the linear-domain rows.
void linearfaults(const zolmatest::Problem &p, const std::vector<zolmatest::Problem::Acc> &lin,
                  const zolmatest::Solution &s, double weight, double &pviol, double &dviol)
{
  if (lin.empty()) return;
  std::vector<double> fx(p.g.size());
  for (size_t i = 0; i < fx.size(); ++i)
    fx[i] = weight * (p.g[i] - (i < p.b.size() ? p.b[i] : 0.0));
  for (size_t t = 0; t < p.fval.size(); ++t) fx[p.frow[t]] += p.fval[t] * s.xx[p.fcol[t]];
  for (const zolmatest::Problem::Acc &acc : lin)
    for (int64_t i = acc.first; i < acc.first + acc.n; ++i) {
      const double v = fx[i], y = s.doty.empty() ? 0.0 : s.doty[i];
      switch (acc.domtype) {
      case ZLM_DOMAIN_RZERO: pviol = std::max(pviol, std::fabs(v)); break;
      case ZLM_DOMAIN_RPLUS:
        pviol = std::max(pviol, -v);
        dviol = std::max(dviol, -y);
        break;
      case ZLM_DOMAIN_RMINUS:
        pviol = std::max(pviol, v);
        dviol = std::max(dviol, y);
        break;
      default: dviol = std::max(dviol, std::fabs(y)); break;
      }
    }
}

double finitemax(const std::vector<double> &v)
{
  double m = 0.0;
  for (double e : v)
    if (std::fabs(e) < 1e20) m = std::max(m, std::fabs(e));
  return m;
}

}  // namespace

int main(int argc, char **argv)
{
  std::string file, ref = "NA", rt;
  bool max = false, hot = false, verbose = false, infeas = false, unbd = false;
  double tol = 1e-6;
  std::vector<std::pair<std::string, std::string>> params;
  for (int a = 1; a < argc; ++a) {
    const std::string s = argv[a];
    if (s == "-ref" && a + 1 < argc) {
      ref = argv[++a];
    } else if (s == "-infeas") {
      infeas = true;
    } else if (s == "-unbd") {
      unbd = true;
    } else if (s == "-v") {
      verbose = true;
    } else if (s == "-hot") {
      hot = true;
    } else if (s == "-max") {
      max = true;
    } else if (s == "-rt" && a + 1 < argc) {
      rt = argv[++a];
    } else if (s == "-tol" && a + 1 < argc) {
      tol = std::atof(argv[++a]);
    } else if (s == "-d" && a + 2 < argc) {
      params.emplace_back(argv[a + 1], argv[a + 2]);
      a += 2;
    } else {
      file = s;
    }
  }
  std::string name = file.substr(file.find_last_of('/') + 1);
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ZLM_makeenv(&env, nullptr);
  ZLM_maketask(env, 0, 0, &task);
  ZLM_putparam(task, "ZLM_IPAR_READ_MPS_FORMAT", "ZLM_MPS_FORMAT_RELAXED");
  ZLMrescodee r = ZLM_readdata(task, file.c_str());
  if (r != 0) {
    // Not the fixed columns of the public sets: the free form.
    ZLM_putparam(task, "ZLM_IPAR_READ_MPS_FORMAT", "ZLM_MPS_FORMAT_FREE");
    r = ZLM_readdata(task, file.c_str());
  }
  if (r != 0) {
    std::printf("%s READ-ERROR %d\n", name.c_str(), (int)r);
    return 2;
  }
  if (infeas) {
    makeinfeasible(task);
    ref = "infeasible";
    name += "[infeas]";
  }
  if (unbd) {
    makeunbounded(task);
    ref = "unbounded";
    name += "[unbd]";
  }
  if (max) {
    maximize(task);
    if (ref != "NA" && ref != "infeasible" && ref != "unbounded")
      ref = ref[0] == '-' ? ref.substr(1) : ref[0] == '+' ? "-" + ref.substr(1) : "-" + ref;
    name += "[max]";
  }
  if (!rt.empty()) {
    // The settings hold for the writer too (generic names, for one).
    for (auto &[n, v] : params) ZLM_putparam(task, n.c_str(), v.c_str());
    // Through a written copy: the copy's task replaces the original.
    const std::string copy =
        (zolmatest::scratch() / ("audit_" + std::to_string(getpid()) + "." + rt)).string();
    r = ZLM_writedata(task, copy.c_str());
    if (r != 0) {
      std::printf("%s[%s] WRITE-ERROR %d\n", name.c_str(), rt.c_str(), (int)r);
      return 2;
    }
    ZLMtask_t t2 = nullptr;
    ZLM_maketask(env, 0, 0, &t2);
    r = ZLM_readdata(t2, copy.c_str());
    std::remove(copy.c_str());
    if (r != 0) {
      std::printf("%s[%s] REREAD-ERROR %d\n", name.c_str(), rt.c_str(), (int)r);
      return 2;
    }
    ZLM_deletetask(&task);
    task = t2;
    name += "[" + rt + "]";
  }
  for (auto &[n, v] : params) {
    r = ZLM_putparam(task, n.c_str(), v.c_str());
    if (r != 0) {
      std::printf("%s PARAM-ERROR %s %s %d\n", name.c_str(), n.c_str(), v.c_str(), (int)r);
      return 2;
    }
  }
  const zolmatest::Problem p = zolmatest::gather(task);
  std::vector<zolmatest::Problem::Acc> lin;
  const zolmatest::Problem pc = linearaccs(p, lin);
  ZLMrescodee trm = ZLM_RES_OK;
  if (hot) {
    // A run on perturbed costs first; the judged run then starts from its
    // answer on the original costs.
    for (int32_t j = 0; j < p.numvar; ++j)
      ZLM_putcj(task, j, p.c[j] * (1.0 + 0.05 * std::sin(1.0 + j)));
    ZLM_optimizetrm(task, &trm);
    for (int32_t j = 0; j < p.numvar; ++j) ZLM_putcj(task, j, p.c[j]);
    name += "[hot]";
  }
  r = ZLM_optimizetrm(task, &trm);
  char sym[256] = "", desc[1024] = "";
  ZLM_getcodedesc(r != 0 ? r : trm, sym, desc);
  const double bmax = std::max(
      {finitemax(p.blc), finitemax(p.buc), finitemax(p.blx), finitemax(p.bux), finitemax(p.g)});
  const double cmax = finitemax(p.c);
  const double sgn = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  bool bad = false, any = false;
  for (int32_t k : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG}) {
    int32_t def = 0;
    ZLM_solutiondef(task, k, &def);
    if (!def) continue;
    any = true;
    const zolmatest::Solution s = zolmatest::fetch(task, p, k);
    const bool cert = s.solsta >= 5 && s.solsta <= 8;
    // Cones within the judged tolerance: a loose run is held to its own.
    zolmatest::Check c = zolmatest::check(pc, s, cert ? 0.0 : 1.0, tol);
    linearfaults(p, lin, s, cert ? 0.0 : 1.0, c.pviol, c.dviol);
    const bool quadratic = !p.qval.empty() && !cert;
    const double relp = c.pviol / (1.0 + bmax);
    const double reld = c.dviol / (1.0 + cmax + (quadratic ? c.qxmax : 0.0));
    const double relgap =
        std::fabs(c.pobj - c.dobj) /
        (1.0 + (quadratic ? std::min(std::fabs(c.pobj), std::fabs(c.dobj)) : std::fabs(c.pobj)));
    double relerr = NAN;
    if (ref != "NA" && ref != "infeasible" && ref != "unbounded") {
      const double rv = std::atof(ref.c_str());
      relerr = std::fabs(c.pobj - rv) / std::max(1.0, std::fabs(rv));
    }
    std::string why;
    const bool cones = c.pcone && c.dcone;
    if (s.solsta == ZLM_SOL_STA_OPTIMAL) {
      if (relp > tol) why += " primal";
      if (reld > tol) why += " dual";
      if (relgap > tol) why += " gap";
      if (!c.pcone) why += " cone(primal)";
      if (!c.dcone) why += " cone(dual)";
      if (relerr > digitstol(ref, tol)) why += " objective";
      if (k == ZLM_SOL_BAS) {
        std::vector<int32_t> skc(p.numcon), skx(p.numvar);
        if (p.numcon) ZLM_getskc(task, k, skc.data());
        if (p.numvar) ZLM_getskx(task, k, skx.data());
        const std::string fault = zolmatest::check_basis(p, skc, skx, s, 1e-6);
        if (!fault.empty()) why += " basis(" + fault + ")";
      }
    } else if (s.solsta == ZLM_SOL_STA_INTEGER_OPTIMAL) {
      if (relp > tol) why += " primal";
      if (c.intviol > 1e-5) why += " integrality";
      if (!c.pcone) why += " cone";
      if (relerr > std::max(1e-4, digitstol(ref, tol))) why += " objective";
    } else if (s.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
      // A dual ray: dual residuals of the homogeneous system, positive dobj.
      if (reld > tol * std::max(1.0, std::fabs(c.dobj))) why += " ray-residual";
      if (!(sgn * c.dobj > 0)) why += " ray-objective";
      if (!c.dcone) why += " cone";
      if (ref != "NA" && ref != "infeasible") why += " reference";
    } else if (s.solsta == ZLM_SOL_STA_DUAL_INFEAS_CER) {
      if (relp > tol * std::max(1.0, std::fabs(c.pobj))) why += " ray-residual";
      if (!(sgn * c.pobj < 0)) why += " ray-objective";
      if (!c.pcone) why += " cone";
      if (ref != "NA" && ref != "unbounded") why += " reference";
    }
    if (verbose && p.cones.empty() && p.accs.empty()) dualdetail(p, s);
    const bool promised =
        s.solsta == ZLM_SOL_STA_OPTIMAL || s.solsta == ZLM_SOL_STA_INTEGER_OPTIMAL || cert;
    bad = bad || !why.empty();
    std::printf("%s %s %s %d %s %.10g %.10g %.2e %.2e %.2e %s %.1e %.2e %s%s\n", name.c_str(),
                k == 0   ? "itr"
                : k == 1 ? "bas"
                         : "itg",
                solstaname(s.solsta), s.prosta, sym, c.pobj, c.dobj, relp, reld, relgap,
                cones ? "cones-ok" : "CONES", c.intviol, relerr,
                !why.empty() ? "BAD"
                : promised   ? "ok"
                             : "-",
                why.c_str());
  }
  // Work figures, to compare runs (the search's determinism among them).
  int32_t it = 0, sp = 0, sd = 0, nodes = 0, relax = 0;
  ZLM_getintinf(task, ZLM_IINF_INTPNT_ITER, &it);
  ZLM_getintinf(task, ZLM_IINF_SIM_PRIMAL_ITER, &sp);
  ZLM_getintinf(task, ZLM_IINF_SIM_DUAL_ITER, &sd);
  ZLM_getintinf(task, ZLM_IINF_MIO_NUM_SOLVED_NODES, &nodes);
  ZLM_getintinf(task, ZLM_IINF_MIO_NUM_RELAX, &relax);
  std::printf("%s work ipm %d psim %d dsim %d nodes %d relax %d\n", name.c_str(), it, sp, sd, nodes,
              relax);
  if (!any) std::printf("%s none - - %s - - - - - - - - -\n", name.c_str(), sym);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  return bad ? 1 : 0;
}
