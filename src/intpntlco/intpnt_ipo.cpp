// Second back end of the conic front end: rewrites a problem with linear
// variables and quadratic and rotated quadratic cones into the problem
// record of the linear-conic optimizer `ipo` (every bound row as a link row
// with its own slack variable, fixed cone members as fixed rows, the cones
// as cone groups with their entry lists and low-rank stores), creates and
// sets up a factorization object for it, runs `ipo_optimize` and maps
// statuses and solution back. Problems with other cone types or
// semidefinite blocks are refused with the result code 12. The result code
// goes into the information record; everything made here is released on
// every path.
#include <cmath>
#include <cstring>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfac.h"
#include "intpntlco/intpntco_setup.h"
#include "intpntlco/ipo.h"
#include "intpntlco/ipo_build.h"

namespace {

struct group {
  uint32_t type;
  int32_t count, dim;
  int32_t first;  // first problem variable (or slack number for the slack group)
  int32_t cone;   // first cone of a cone group, else -1
};

// Bound entries of the cones of one group (from its first cone): member
// index, position in the cone's block of bz (of bfx for fixed entries), kind
// 0 lower, 1 upper, 2 ranged, 3 fixed.
struct entry {
  int32_t member, pos, kind;
};

std::vector<entry> coneentries(bool rot, int32_t d, const int32_t *L, const int32_t *U,
                               const int32_t *R, const int32_t *X) {
  std::vector<entry> e;
  const int32_t x0 = rot ? X[0] : 0, t0 = rot ? 2 : 1;
  const int32_t hs = L[0] + U[0] + 2 * R[0];
  for (int32_t m = 0; m < L[0]; ++m) e.push_back({x0 + m, m, 0});
  for (int32_t m = 0; m < L[1]; ++m) e.push_back({t0 + m, hs + m, 0});
  for (int32_t m = 0; m < U[0]; ++m) e.push_back({x0 + L[0] + m, L[0] + m, 1});
  for (int32_t m = 0; m < U[1]; ++m) e.push_back({t0 + L[1] + m, hs + L[1] + m, 1});
  for (int32_t m = 0; m < R[0]; ++m) e.push_back({x0 + L[0] + U[0] + m, L[0] + U[0] + 2 * m, 2});
  for (int32_t m = 0; m < R[1]; ++m)
    e.push_back({t0 + L[1] + U[1] + m, hs + L[1] + U[1] + 2 * m, 2});
  int32_t f = 0;
  if (X[0]) e.push_back({0, f++, 3});
  if (X[1]) e.push_back({d - 1, f++, 3});
  return e;
}

// The caller's progress function seen from `ipo`: every iteration puts the
// iterate's measures into the information record and asks the caller, whose
// answer 1, 2 or 3 stops the run as the conic optimizer's would (the run's
// result is then 3, 4 or 5); `ipo` learns of a stop by its own answers, 1
// for the first kind and 3 for the others.
struct progressrelay {
  intpntco_progressfunc progress;
  void *handle;
  optinfot *info;
  int32_t answer = 0;
};

int32_t relayprogress(void *handle, int32_t code, const int32_t *counters, const double *info,
                      const int64_t *, const int64_t *, const int64_t *)
{
  auto *relay = static_cast<progressrelay *>(handle);
  if (code != IPO_CB_ITERATION || !relay->progress) return 0;
  if (relay->info) {
    // info: primal and dual objective, mu, primal, dual and gap violation.
    optinfo_putint(relay->info, OPTINFO_INT_ITER, counters[2]);
    optinfo_putdouble(relay->info, OPTINFO_DOU_POBJ, info[0]);
    optinfo_putdouble(relay->info, OPTINFO_DOU_DOBJ, info[1]);
    optinfo_putdouble(relay->info, OPTINFO_DOU_MU, info[2]);
    optinfo_putdouble(relay->info, OPTINFO_DOU_PFEAS, info[3]);
    optinfo_putdouble(relay->info, OPTINFO_DOU_DFEAS, info[4]);
    optinfo_putdouble(relay->info, OPTINFO_DOU_GFEAS, info[5]);
  }
  const int32_t answer = relay->progress(relay->handle, 6, relay->info);
  if (answer < 1 || answer > 3) return 0;
  relay->answer = answer;
  return answer == 1 ? 1 : 3;
}

}  // namespace

void intpnt_ipo_setup(sysenvt *env, cottont *cotton, bufenv *buf, bufenv *buf2, mathenvt *mathenv,
                      const char *name, intpntsettingst *sett, int32_t numcon, int32_t numcone,
                      int32_t numvar, int32_t numbarvar, int32_t numloli, int32_t numrali,
                      int32_t numloco, int32_t numupco, int32_t numraco, int32_t, int32_t nfx,
                      const int32_t *conecounts, const int32_t *, const int32_t *conestart,
                      const int32_t *coneonebnd, const int32_t *coneonebnd2,
                      const int32_t *conetwobnd, const int32_t *coneskip,
                      const int32_t *conefirstslack, const int32_t *conefixfirst, const int32_t *,
                      const int32_t *, const int32_t *, const double *, const void *,
                      const int32_t *, double *c, mosmt *barc, double cfix, spmatt *A, spmatt *At,
                      mosmt *bara, double *b, double *bz, const double *bfx, int32_t *prosta,
                      int32_t *solsta, int32_t *bndkind, int32_t *conekind, double *x, double *,
                      double *xz, double *y, double *yz, double *, double *s, double *, double *sz,
                      optinfot *info, void *cbhandle, intpntco_progressfunc progress)
{
  *prosta = *solsta = 0;
  sysenv_printf(env, "IPO setup\n");
  sysenv_printf(env, "numcon : %-12d numvar : %-12d numcone: %-12d numbarvar: %-12d\n", numcon,
                numvar, numcone, numbarvar);
  sysenv_printf(env, "numloli: %-12d numrali: %-12d\n", numloli, numrali);
  for (int32_t t = 1; t <= 6 && numcone > 0; ++t)
    if (conecounts[t] > 0) sysenv_printf(env, "numconetype[%d]=%d\n", t, conecounts[t]);
  bool refuse = numcone > 0 && (conecounts[3] > 0 || conecounts[4] > 0 || conecounts[5] > 0 ||
                                conecounts[6] > 0);
  if (numbarvar > 0) {
    sysenv_printf(env, "numloco: %d numupco: %d numraco: %d numfxco: %d numbarvar: %d\n",
                  numloco, numupco, numraco, nfx, numbarvar);
    refuse = true;
  }
  if (refuse) {
    sysenv_printf(env, "Unsupported\n");
    info->result = 12;
    return;
  }
  const int32_t nq = numcone > 0 ? conecounts[1] : 0;
  // Groups: slacks, runs of lower-bounded linear variables (zero bounds:
  // non-negative; others: free with a slack), the ranged variables, runs of
  // cones of one type and dimension.
  std::vector<group> groups;
  int32_t ns = 0;
  for (int32_t j = 0; j < numloli; ++j)
    if (bz[j] != 0.0 || std::isnan(bz[j])) ++ns;
  ns += 2 * numrali;
  auto same = [&](int32_t a, int32_t k) {
    for (int32_t i = 0; i < 2; ++i)
      if (coneonebnd[2 * a + i] != coneonebnd[2 * k + i] ||
          coneonebnd2[2 * a + i] != coneonebnd2[2 * k + i] ||
          conetwobnd[2 * a + i] != conetwobnd[2 * k + i] || coneskip[2 * a + i] != coneskip[2 * k + i])
        return false;
    return true;
  };
  int32_t nfix3 = 0;
  for (int32_t k = 0; k < numcone; ++k) {
    const int32_t *L = coneonebnd + 2 * k, *U = coneonebnd2 + 2 * k, *R = conetwobnd + 2 * k;
    ns += L[0] + L[1] + U[0] + U[1] + 2 * (R[0] + R[1]);
    nfix3 += coneskip[2 * k] + coneskip[2 * k + 1];
  }
  if (ns > 0) groups.push_back({IPO_CONE_LINEAR, ns, 1, 0, -1});
  for (int32_t j = 0; j < numloli;) {
    const bool zero = bz[j] == 0.0;
    int32_t e = j;
    while (e < numloli && (bz[e] == 0.0) == zero) ++e;
    groups.push_back({zero ? IPO_CONE_LINEAR : IPO_CONE_FREE, e - j, 1, j, -1});
    j = e;
  }
  if (numrali > 0) groups.push_back({IPO_CONE_FREE, numrali, 1, numloli, -1});
  for (int32_t k = 0; k < numcone;) {
    const uint32_t type = k < nq ? IPO_CONE_QUAD : IPO_CONE_ROTQ;
    const int32_t d = conestart[k + 1] - conestart[k];
    int32_t e = k;
    while (e < numcone && (e < nq) == (k < nq) && conestart[e + 1] - conestart[e] == d &&
           same(e, k))
      ++e;
    groups.push_back({type, e - k, d, conestart[k], k});
    k = e;
  }
  const int32_t G = static_cast<int32_t>(groups.size());
  const int32_t n = ns + numvar, g0 = ns > 0 ? 1 : 0;
  // Record arrays.
  ipoform f;
  f.size(numcon, ns, nfix3, n);
  f.g0 = g0;
  f.cfix = cfix;
  for (const group &gr : groups) f.addgroup(gr.type, gr.count, gr.dim);
  f.closegroups();
  SYSENV_ASSERT(env, f.offset[G] == n);
  const std::vector<int32_t> &count = f.count, &dim = f.dim, &offset = f.offset;
  std::vector<int32_t> &desc = f.listdesc, &coord = f.coordlist, &base = f.base;
  std::vector<double> &cv = f.c, &b1 = f.b1, &b2 = f.b2, &b3 = f.b3;
  for (int32_t j = 0; j < numvar; ++j) cv[ns + j] = c[j];
  for (int32_t i = 0; i < numcon; ++i) b1[i] = b[i];
  // The link block: row r holds slack r (+1) and its variable (-1 for a
  // lower side, +1 for an upper side).
  std::vector<int32_t> brow, bcol;
  std::vector<double> bval;
  int32_t r = 0;
  auto link = [&](int32_t var, double sign, double value) {
    brow.push_back(r);
    bcol.push_back(r);
    bval.push_back(1.0);
    brow.push_back(r);
    bcol.push_back(ns + var);
    bval.push_back(sign);
    b2[r++] = value;
  };
  for (int32_t j = 0; j < numloli; ++j)
    if (bz[j] != 0.0 || std::isnan(bz[j])) link(j, -1.0, bz[j]);
  for (int32_t i = 0; i < numrali; ++i) {
    link(numloli + i, -1.0, bz[numloli + 2 * i]);
    link(numloli + i, 1.0, bz[numloli + 2 * i + 1]);
  }
  // Cone bound rows (lower s - x = v, upper s + x = v, ranged both) and the
  // fixed rows x = value, cone by cone; the groups' entry lists.
  std::vector<int32_t> frow, fcol, diag(numvar + 1, 1);
  std::vector<double> fval;
  std::vector<std::vector<entry>> gentries(G);
  int32_t nf = 0;
  for (int32_t g = 0; g < G; ++g) {
    if (groups[g].cone < 0) continue;
    const int32_t k0 = groups[g].cone;
    const bool rot = groups[g].type == IPO_CONE_ROTQ;
    gentries[g] = coneentries(rot, groups[g].dim, coneonebnd + 2 * k0, coneonebnd2 + 2 * k0,
                              conetwobnd + 2 * k0, coneskip + 2 * k0);
    for (int32_t q = 0; q < groups[g].count; ++q) {
      const int32_t k = k0 + q, first = conestart[k];
      for (const entry &e : gentries[g]) {
        const double *v = bz + conefirstslack[k] + e.pos;
        if (e.kind == 0) link(first + e.member, -1.0, v[0]);
        if (e.kind == 1) link(first + e.member, 1.0, v[0]);
        if (e.kind == 2) {
          link(first + e.member, -1.0, v[0]);
          link(first + e.member, 1.0, v[1]);
        }
        if (e.kind == 3) {
          frow.push_back(nf);
          fcol.push_back(ns + first + e.member);
          fval.push_back(1.0);
          b3[nf++] = bfx[conefixfirst[k] + e.pos];
        }
      }
    }
  }
  SYSENV_ASSERT(env, r == ns && nf == nfix3);
  f.b2col.build(n, bcol, brow, bval);
  f.b2row.build(ns, brow, bcol, bval);
  f.a3col.build(n, fcol, frow, fval);
  f.a3row.build(nfix3, frow, fcol, fval);
  // Entry lists (member indices: lower, upper, ranged, fixed) and the
  // low-rank stores of the cones over the problem's variables.
  std::vector<std::vector<int32_t>> s1, s2, s3;
  for (int32_t g = 0; g < G; ++g) {
    base[g] = static_cast<int32_t>(s1.size());
    base[G + 1 + g] = static_cast<int32_t>(s2.size());
    base[2 * (G + 1) + g] = static_cast<int32_t>(s3.size());
    for (int32_t kind = 0; kind < 4; ++kind) {
      desc[5 * g + kind] = static_cast<int32_t>(coord.size());
      for (const entry &e : gentries[g])
        if (e.kind == kind) coord.push_back(e.member);
    }
    desc[5 * g + 4] = static_cast<int32_t>(coord.size());
    if (groups[g].cone < 0) continue;
    const int32_t k0 = groups[g].cone, d = groups[g].dim;
    const bool rot = groups[g].type == IPO_CONE_ROTQ;
    const int32_t *X = coneskip + 2 * k0;
    const bool plain = gentries[g].empty();
    const bool headfixed = !rot && X[0] == 1;
    const bool pair = rot && X[0] == 1 && coneonebnd[2 * k0] == 0 && coneonebnd2[2 * k0] == 0 &&
                      conetwobnd[2 * k0] == 0;
    for (int32_t q = 0; q < groups[g].count; ++q) {
      const int32_t co = offset[g] + q * d - ns;
      std::vector<int32_t> all, roots, free;
      for (int32_t i = 0; i < d; ++i) all.push_back(co + i);
      roots.push_back(co);
      if (rot) roots.push_back(co + 1);
      for (int32_t i = 0; i < d; ++i)
        if (!((X[0] && i == 0) || (X[1] && i == d - 1))) free.push_back(co + i);
      if (plain) {
        s1.push_back(all);
        s1.push_back(roots);
      } else if (headfixed) {
        s1.push_back(free);
        diag[co] = 0;
      } else if (pair) {
        s2.push_back(free);
        s3.push_back({free[0]});
        diag[co] = 0;
      } else {
        s1.push_back(free);
        s1.push_back(free);
      }
    }
  }
  coord.push_back(0);
  base[G + 1 + G] = static_cast<int32_t>(s2.size());
  base[2 * (G + 1) + G] = static_cast<int32_t>(s3.size());
  base[G] = static_cast<int32_t>(s1.size());
  int32_t result = 0;
  spm32t *R1 = ipo_makestore(env, mathenv, numvar, s1);
  spm32t *R2 = ipo_makestore(env, mathenv, numvar, s2);
  spm32t *R3 = ipo_makestore(env, mathenv, numvar, s3);
  spmatt *Atown = nullptr;
  if (!R1 || !R2 || !R3) result = 1;
  if (result == 0) result = intpnt_rowform(A, &At, &Atown);
  // Factorization object over A with the cones' low-rank columns. Its
  // progress function never stops the set-up: the caller's is asked from
  // the first iteration on (its answer there stops the run before the first
  // factorization). The low-rank columns of a long cone reach nearly every
  // row: without the dense-column treatment their images would make the
  // normal matrix dense. The columns of A stay in the sparse factor (the
  // iteration's solves are the less accurate with many dense columns).
  ipfact *fac = nullptr;
  if (result == 0) {
    fac = ipfac_create(env, cotton, buf, buf2, mathenv, sett->numthreads, numcon, numvar, 0,
                       R1->ncols, R2->ncols, 1);
    if (!fac) result = 1;
  }
  if (result == 0) {
    ipfac_putintparam(fac, IPFAC_IPAR_LOGLEVEL, 0);
    ipfac_putprogressfunc(fac, nullptr, intpnt_noprogress);
    intpnt_facsettings(fac, sett, name, sett->offcoltrh != 0 ? 2 : 0);
    const int32_t rs = ipfac_setup(fac, diag.data(), nullptr, nullptr, R1, R2, R3, A, At, bara,
                                   barc, nullptr);
    result = intpnt_setupresult(rs);
    intpnt_profile(env, info, fac);
    // The ordering's scratch blocks kept in the pools go back to the system:
    // the iterations reuse few of them.
    bufenv_trim(buf, size_t{1} << 16);
    bufenv_trim(buf2, size_t{1} << 16);
  }
  if (result == 0) {
    f.A1 = A;
    f.A1t = At;
    f.R1 = R1;
    f.R2 = R2;
    f.R3 = R3;
    f.fac = fac;
    ipoprobt p;
    ipoform_record(&p, f, env, buf, cotton, mathenv);
    ipo_param_putdouble(env, &p.param, IPO_DPAR_TOLPFEAS, sett->tolpfeas);
    ipo_param_putdouble(env, &p.param, IPO_DPAR_TOLDFEAS, sett->toldfeas);
    ipo_param_putdouble(env, &p.param, IPO_DPAR_TOLRELGAP, sett->tolrelgap);
    ipo_param_putdouble(env, &p.param, IPO_DPAR_TOLINFEAS, sett->tolinfeas);
    ipo_param_putdouble(env, &p.param, IPO_DPAR_NEARFACTOR, std::fmax(sett->tolnearrel, 1.0));
    ipo_param_putint(env, &p.param, IPO_IPAR_MAXITER, sett->maxiter);
    ipo_param_putint(env, &p.param, IPO_IPAR_MAXCOR, sett->maxnumcor);
    ipo_param_putint(env, &p.param, IPO_IPAR_LOGLEVEL, 0);
    const std::vector<double> &xv = f.x, &sv = f.s, &y1 = f.y1, &y2 = f.y2;
    const std::vector<int32_t> &side = f.side;
    progressrelay relay{progress, cbhandle, info};
    p.cbhandle = &relay;
    p.callback = relayprogress;
    const int32_t rr = ipo_optimize(&p);
    // Responses: 0, 1 as they are; 2 a factorization problem (8); 5 the
    // iteration limit (2); 6 a stall; a numerical failure (7) ends as a
    // stall and a stop request (3, 4) as a stop.
    static const int32_t map[8] = {0, 1, 8, 5, 5, 2, 6, 6};
    result = rr >= 0 && rr < 8 ? map[rr] : 12;
    if ((rr == 3 || rr == 4) && relay.answer > 0) result = 2 + relay.answer;
    if (rr < 0 || rr >= 8) sysenv_printf(env, "ipo_r: %d\n", rr);
    double sigma = 1.0;
    switch (p.solsta) {
      case IPO_SOLSTA_OPTIMAL:
        *prosta = *solsta = 1;
        sigma = 1.0 / p.tau;
        break;
      case IPO_SOLSTA_PRIMAL_INFEAS:
        *prosta = 4;
        *solsta = 5;
        break;
      case IPO_SOLSTA_DUAL_INFEAS:
        *prosta = 5;
        *solsta = 6;
        break;
      default:
        sigma = p.tau > 0.0 ? 1.0 / p.tau : 1.0;
        break;
    }
    // Map back: variables, bounds (slack or the variable itself), cones.
    for (int32_t j = 0; j < numvar; ++j) x[j] = sigma * xv[ns + j];
    // Per item flags: the side array holds one flag per block, groups in order.
    std::vector<int64_t> sidebase(G + 1, 0);
    for (int32_t g = 0; g < G; ++g) sidebase[g + 1] = sidebase[g] + count[g];
    auto flagof = [&](int32_t var) {  // ipo variable -> its item flag
      for (int32_t g = 0; g < G; ++g)
        if (var >= offset[g] && var < offset[g + 1])
          return side[sidebase[g] + (var - offset[g]) / dim[g]];
      return 0;
    };
    int32_t slack = 0;
    auto take = [&](int32_t entry, int32_t var) {
      xz[entry] = sigma * xv[var];
      yz[entry] = -sigma * sv[var];
      sz[entry] = sigma * sv[var];
      if (bndkind) bndkind[entry] = flagof(var) == 1 ? 3 : 2;
    };
    for (int32_t j = 0; j < numloli; ++j) take(j, (bz[j] != 0.0 || std::isnan(bz[j])) ? slack++ : ns + j);
    for (int32_t i = 0; i < numrali; ++i) {
      take(numloli + 2 * i, slack++);
      take(numloli + 2 * i + 1, slack++);
    }
    // Cone bound entries: the slack rows in the order they were made.
    for (int32_t g = 0; g < G; ++g) {
      if (groups[g].cone < 0) continue;
      for (int32_t q = 0; q < groups[g].count; ++q) {
        const int32_t k = groups[g].cone + q;
        for (const entry &e : gentries[g]) {
          const int32_t rows = e.kind == 2 ? 2 : (e.kind == 3 ? 0 : 1);
          for (int32_t h = 0; h < rows; ++h) {
            const int32_t at = conefirstslack[k] + e.pos + h;
            yz[at] = sigma * y2[slack];
            xz[at] = sigma * xv[slack];
            sz[at] = sigma * sv[slack];
            ++slack;
          }
        }
      }
    }
    const int32_t nl = numloli + numrali;
    for (int32_t k = 0; k < numcone; ++k) {
      if (conekind) conekind[k] = flagof(ns + conestart[k]) == 2 ? 2 : 3;
      for (int32_t i = conestart[k]; i < conestart[k + 1]; ++i) s[i - nl] = sigma * sv[ns + i];
    }
    for (int32_t i = 0; i < numcon; ++i) y[i] = sigma * y1[i];
  }
  ipfac_free(&fac);
  spmat_destroy(&Atown);
  spm32_destroy(&R1);
  spm32_destroy(&R2);
  spm32_destroy(&R3);
  info->result = result;
}
