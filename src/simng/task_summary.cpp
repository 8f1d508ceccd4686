// The "Simplex solution summary": objective values, magnitudes and
// violations of the primal and the dual point (or ray), degeneracy, the
// duality gap with four complementarity figures, and, for a factored basis,
// its condition estimate, a 64-bit fingerprint and the shares of singleton
// columns, singleton rows and triangular part. Diagnostic output through the
// print sinks of the system environment; nothing reads the figures back.
// Written once over the number type of the point.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cpub/sysenv.h"
#include "simng/task.h"

namespace {

// A figure formatted and cut to its buffer of 63 characters.
std::string cut(std::string s, size_t size = 63)
{
  // Only ever shortens; resize on a shorter string would pad it with NUL characters.
  if (s.size() > size) s.resize(size);
  return s;
}

// One significant digit: 0.00032 prints as 3e-04 and an exact zero as 0e+00.
std::string fig(double v) { return cut(fmt::format("{:.0e}", v)); }

std::string share(double v)
{
  // 32 bytes match sim_format_share, which writes at most 31 characters and the closing NUL.
  char buf[32];
  sim_format_share(buf, v);
  return buf;
}

// The tolerance is absolute, so it does not grow with the size of the bound the caller has
// subtracted.
bool at_zero(double d) { return std::fabs(d) <= 1e-6; }

template <class R>
R rabs(const R &a)
{
  return a < R(0.0) ? -a : a;
}

template <class R>
void rmax(R &m, const R &a)
{
  // The accumulators start at zero, so a negative argument, such as a bound kept with slack,
  // leaves the recorded violation at zero.
  if (a > m) m = a;
}

// Thomas Wang's 64-bit integer hash.
uint64_t wang64(uint64_t v)
{
  v = (~v) + (v << 21);
  v ^= v >> 24;
  v *= 265;
  v ^= v >> 14;
  v *= 21;
  v ^= v >> 28;
  return v + (v << 31);
}

std::string hash_text(const int32_t *head, int32_t m)
{
  static const char kAlphabet[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-=";
  uint64_t h = 0;
  // Multiplying the running value by 3 makes the result depend on positions, so the same columns
  // in another order normally give another text. Unsigned arithmetic wraps modulo 2^64.
  for (int32_t k = 0; k < m; ++k)
    h = wang64(static_cast<uint64_t>(static_cast<int64_t>(head[k]))) - 3 * h;
  // 64 bits split as 4 + 10 * 6: the first character takes the top four bits, the loop the ten
  // groups below, so the text always has 11 characters.
  std::string text(1, kAlphabet[h >> 60]);
  for (int32_t shift = 54; shift >= 0; shift -= 6) text += kAlphabet[(h >> shift) & 63];
  return text;
}

}  // namespace

// Writes a ratio as a percentage from 0.001 upward and in parts per million below: 0.0456 gives
// 4.6%, 0.00025 gives 250ppm. The caller's buffer must hold 32 bytes.
void sim_format_share(char *buf, double value)
{
  std::string s;
  if (std::fabs(value) >= 0.001)
    s = fmt::format("{:.1f}%", 100.0 * value);
  else if (value != 0.0)
    s = fmt::format("{:.0f}ppm", 1e6 * value);
  else
    s = "0ppm";
  s = cut(s, 31);
  std::memcpy(buf, s.c_str(), s.size() + 1);
}

// Prints up to four lines, each behind its own condition, and charges the work of every pass to
// info as it goes. x is read only with hasprimal, y and s only with hasdual. head must hold m
// entries whenever colsta is given or the basis is factored.
template <class R>
void simtask_problem::print_solution_summary(sysenvt *sys, simtask_info *info, int32_t solsta,
                                             const simsummary_basis *basis, const uint8_t *colsta,
                                             const int32_t *head, bool hasprimal, bool hasdual,
                                             const R *x, const R *y, const R *s) const
{
  const int32_t m = numcon, n = numvar;
  const int64_t nn = n, mm = m;
  // Ticks per number read: 8 for a double, 16 for a double-double.
  const int64_t w = sizeof(R) > sizeof(double) ? 16 : 8;
  // A certificate of infeasibility is a ray of the opposite problem: with a primal infeasibility
  // certificate the primal line is dropped and the dual line treats y and s as a ray, and the
  // other way round.
  const bool psec = solsta != SIM_SOLSTA_PRIMAL_INFEAS_CER;
  const bool dsec = solsta != SIM_SOLSTA_DUAL_INFEAS_CER;
  const bool osec = solsta == SIM_SOLSTA_UNKNOWN || solsta == SIM_SOLSTA_OPTIMAL;
  const bool dop = psec && hasprimal, dod = dsec && hasdual;
  const bool keys = colsta != nullptr;
  auto lof = [this](int32_t j) { return lower_finite(j); };
  auto upf = [this](int32_t j) { return upper_finite(j); };
  // These read colsta without a null test, so each use below stands behind keys.
  auto bitl = [colsta](int32_t j) { return sim_colsta_atlower(colsta[j]); };
  auto bitu = [colsta](int32_t j) { return sim_colsta_atupper(colsta[j]); };
  auto bit = [&](int32_t j) { return bitl(j) || bitu(j); };
  // A basis position's column among the caller's columns (the unit
  // columns of the rows and empty positions have none here).
  auto own = [n](int32_t j) { return j >= 0 && j < n; };
  // With a null info the figures are still computed and printed; only the accounting is dropped.
  auto charge = [info](int64_t t) {
    if (info) info->ticks += t;
  };
  auto charge_in = [info](int32_t category, int64_t t) {
    if (info) siminfo_charge(*info, category, t);
  };
  // Computes Ax column by column, since the matrix is stored by columns. It reads x, so it may be
  // called only when there is a primal point.
  auto activity = [&]() {
    std::vector<R> ax(m, R(0.0));
    for (int32_t j = 0; j < n; ++j)
      for (int64_t k = colptr[j]; k < colptr[j + 1]; ++k) ax[subi[k]] += R(val[k]) * x[j];
    return ax;
  };
  // c_j − (a_jᵀy + s_j) (weight 1) or −(a_jᵀy + s_j) (weight 0).
  auto dres = [&](int32_t j, double weight) {
    R a = R(0.0);
    for (int64_t k = colptr[j]; k < colptr[j + 1]; ++k) a += R(val[k]) * y[subi[k]];
    a += s[j];
    return R(weight * c[j]) - a;
  };
  int64_t nzb = 0;  // entries of the basic columns (a unit column counts one)
  for (int32_t k = 0; head && k < m; ++k) {
    const int32_t j = head[k];
    // A structural column adds its entries, a row's unit column adds 1 and a negative (empty)
    // position adds 0. Without head the total stays 0.
    nzb += own(j) ? colnz(j) : j >= n;
  }

  sysenv_printf(sys, "%s", "Simplex solution summary");
  sysenv_printf(sys, "%s", "\n");
  sysenv_printf(sys, "%s", "  Solution status : ");
  sysenv_printf(sys, "%s", sim_solsta_name(solsta));
  sysenv_printf(sys, "%s", keys ? "" : " (without status keys)");
  sysenv_printf(sys, "%s", "\n");

  // Declared outside the two sections because the gap further down needs both values.
  R pobj = R(0.0), dobj = R(0.0);
  if (dop) {
    const bool ray = !dsec;
    R xmax = R(0.0), con = R(0.0), var = R(0.0);
    int64_t nsb = 0, ndeg = 0;
    for (int32_t j = 0; j < n; ++j) {
      rmax(xmax, rabs(x[j]));
      if (keys) nsb += colsta[j] == SIM_SB;
    }
    charge(w * nn + (keys ? nn : 0));
    for (int32_t j = 0; j < n; ++j) pobj += R(c[j]) * x[j];
    // The fixed term belongs to the objective of a point; along a ray only the change c'x counts.
    if (!ray) pobj += R(cfix);
    charge(16 * nn);
    const std::vector<R> ax = activity();
    // A ray must keep the activity unchanged, so Ax itself is the violation; for a point it is the
    // distance of Ax from b.
    for (int32_t i = 0; i < m; ++i) rmax(con, rabs(ray ? ax[i] : R(b[i]) - ax[i]));
    // The activity reads every entry once; the point's residual check is
    // primal checking work.
    if (ray)
      charge(76 * numanz + 8 * mm);
    else
      charge_in(SIM_TIMING_CHECK_PRIMAL, 76 * numanz + 24 * mm);
    if (keys && !ray) {
      var = check_nonbasic(colsta, x, info);
    } else {
      int64_t nobit = 0;
      for (int32_t j = 0; j < n; ++j) {
        // Keys get this far only with a ray. A column held at a bound may not move along it, so
        // its whole magnitude counts as violation.
        if (keys && bit(j)) {
          rmax(var, rabs(x[j]));
          continue;
        }
        ++nobit;
        if (ray) {
          // Along a ray a finite lower bound forbids decrease and a finite upper bound forbids
          // increase, whatever the bound's value. With a lower bound only, x[j] = -0.5 is a
          // violation of 0.5.
          if (lof(j)) rmax(var, -x[j]);
          if (upf(j)) rmax(var, x[j]);
        } else {
          if (lof(j)) rmax(var, R(blx[j]) - x[j]);
          if (upf(j)) rmax(var, x[j] - R(bux[j]));
        }
      }
      if (!ray)
        charge_in(SIM_TIMING_CHECK_PRIMAL, 152 * nn);
      else
        charge(keys ? 128 * nobit + 9 * nn : 136 * nn);
    }
    for (int32_t k = 0; keys && k < m; ++k) {
      const int32_t j = head[k];
      if (!own(j)) continue;
      const double xj = tov(x[j]);
      if (ray) {
        // A basic column that does not move along the ray counts as degenerate only if it has a
        // finite bound or an at-bound status; a free column at zero does not.
        ndeg += at_zero(xj) && (bit(j) || lof(j) || upf(j));
        charge(bit(j) ? 0 : 128);
      } else if (bitl(j)) {
        ndeg += at_zero(xj - blx[j]);
      } else if (bitu(j)) {
        ndeg += at_zero(xj - bux[j]);
      } else {
        // A basic column without an at-bound status is degenerate when it lies within the
        // tolerance of either finite bound. The finiteness test comes first so that an absent
        // bound is never compared.
        ndeg += (lof(j) && at_zero(xj - blx[j])) || (upf(j) && at_zero(xj - bux[j]));
      }
      if (!ray) charge(bit(j) ? 128 : 320);
    }
    sysenv_printf(sys, "  %-7s", "Primal.");
    sysenv_printf(sys, "  obj: %-18s", cut(fmt::format("{:e}", tov(pobj))).c_str());
    sysenv_printf(sys, "  |x|: %-7s       %-7s", fig(tov(xmax)).c_str(), "");
    sysenv_printf(sys, "  Viol.  con: %-7s  var: %-7s  %-12s", fig(tov(con)).c_str(),
                  fig(tov(var)).c_str(), "");
    if (keys) {
      // Degeneracy is measured against the m basis positions, superbasics against the n - m
      // others. The casts keep the divisions from truncating to 0 or 1.
      sysenv_printf(sys, "  Degen: %-8s", share(static_cast<double>(ndeg) / m).c_str());
      sysenv_printf(sys, "  Super: %-8s", share(static_cast<double>(nsb) / (n - m)).c_str());
    }
    sysenv_printf(sys, "%s", "\n");
  }

  if (dod) {
    const bool ray = !psec;
    R ymax = R(0.0), smax = R(0.0), map = R(0.0), con = R(0.0), var = R(0.0);
    int64_t nsup = 0, ndeg = 0;
    for (int32_t i = 0; i < m; ++i) rmax(ymax, rabs(y[i]));
    for (int32_t j = 0; j < n; ++j) rmax(smax, rabs(s[j]));
    charge(w * mm + w * nn);
    if (keys) {
      for (int32_t k = 0; k < m; ++k) {
        const int32_t j = head[k];
        if (own(j)) nsup += colsta[j] == SIM_BM || colsta[j] == SIM_BP;
      }
      for (int32_t j = 0; j < n; ++j)
        if (!bit(j)) rmax(map, rabs(s[j]));
      charge(68 * mm + (w + 1) * nn);
    }
    // Weight 0 removes c for a ray, whose condition is A'y + s = 0 instead of A'y + s = c.
    for (int32_t j = 0; j < n; ++j) rmax(con, rabs(dres(j, ray ? 0.0 : 1.0)));
    if (ray)
      charge(76 * numanz + 20 * nn);
    else
      charge_in(SIM_TIMING_CHECK_DUAL, 76 * numanz + 28 * nn);
    R bty = R(0.0), bnds = R(0.0);
    for (int32_t i = 0; i < m; ++i) bty += R(b[i]) * y[i];
    charge(16 * mm);
    for (int32_t j = 0; j < n; ++j) {
      if (keys) {
        // The status picks the bound that enters the dual objective, the lower one first if both
        // bits are set. A column at neither bound contributes nothing.
        if (bitl(j))
          bnds += R(blx[j]) * s[j];
        else if (bitu(j))
          bnds += R(bux[j]) * s[j];
        // A positive s[j] needs the lower bound and a negative one the upper. At the lower bound
        // s[j] = -2 is a violation of 2, at neither bound either sign counts, and with both bits
        // set nothing does.
        if (!bitl(j)) rmax(var, s[j]);
        if (!bitu(j)) rmax(var, -s[j]);
        const uint8_t k = colsta[j];
        ndeg += (k == SIM_SB || k == SIM_UL || k == SIM_LL) && at_zero(tov(s[j]));
      } else {
        // Without statuses the sign of s[j] picks the bound, after the part with no finite bound
        // behind it is clipped away. With s[j] = 3 and no lower bound sigma becomes 0: no
        // objective term, but a violation of 3.
        double sigma = tov(s[j]);
        if (!lof(j)) sigma = std::min(sigma, 0.0);
        if (!upf(j)) sigma = std::max(sigma, 0.0);
        if (sigma > 0.0) bnds += R(blx[j]) * s[j];
        if (sigma < 0.0) bnds += R(bux[j]) * s[j];
        if (!lof(j)) rmax(var, s[j]);
        if (!upf(j)) rmax(var, -s[j]);
      }
    }
    if (keys) {
      charge(25 * nn);
      charge_in(SIM_TIMING_CHECK_DUAL, 9 * nn);
    } else {
      charge(152 * nn);
      charge_in(SIM_TIMING_CHECK_DUAL, 136 * nn);
    }
    dobj = bty + bnds;
    if (!ray) dobj += R(cfix);
    sysenv_printf(sys, "  %-7s", "Dual.");
    sysenv_printf(sys, "  obj: %-18s", cut(fmt::format("{:e}", tov(dobj))).c_str());
    sysenv_printf(sys, "  |y|: %-7s  |s|: %-7s", fig(tov(ymax)).c_str(), fig(tov(smax)).c_str());
    sysenv_printf(sys, "  Viol.  con: %-7s  var: %-7s", fig(tov(con)).c_str(),
                  fig(tov(var)).c_str());
    if (keys) {
      sysenv_printf(sys, "  map: %-7s", fig(tov(map)).c_str());
      sysenv_printf(sys, "  Degen: %-8s", share(static_cast<double>(ndeg) / (n - m)).c_str());
      sysenv_printf(sys, "  Super: %-8s", share(static_cast<double>(nsup) / m).c_str());
    }
    sysenv_printf(sys, "%s", "\n");
  }

  // In both of these statuses psec and dsec hold, so when a point and a dual are present the
  // sections above have already filled pobj and dobj.
  if (osec) {
    sysenv_printf(sys, "  %-7s", "Optima.");
    if (hasprimal && hasdual) {
      sysenv_printf(sys, "  gap: %-7s", fig(std::fabs(tov(dobj) - tov(pobj))).c_str());
      // The complementarity figures need the statuses; without them the
      // line ends after the gap.
      if (keys) {
        R compx = R(0.0), compy = R(0.0), comps = R(0.0), compmap = R(0.0);
        for (int32_t k = 0; k < m; ++k) {
          const int32_t j = head[k];
          // Complementarity of the basic columns: the value of x[j] times its remaining dual
          // residual.
          if (own(j)) rmax(compx, rabs(x[j] * dres(j, 1.0)));
        }
        charge(76 * nzb + 344 * mm);
        // The activity of the primal section was local to it, so it is formed again here.
        const std::vector<R> ax = activity();
        for (int32_t i = 0; i < m; ++i) rmax(compy, rabs(y[i] * (R(b[i]) - ax[i])));
        charge(76 * numanz + 32 * mm);
        for (int32_t j = 0; j < n; ++j) {
          // At a bound the product uses the distance to that bound; elsewhere s[j] should vanish,
          // so x[j] itself is the factor.
          if (bit(j))
            rmax(comps, rabs((x[j] - R(bitl(j) ? blx[j] : bux[j])) * s[j]));
          else
            rmax(compmap, rabs(x[j] * s[j]));
        }
        charge(33 * nn + 17 * nn);
        sysenv_printf(sys, "  (compx: %s", fig(tov(compx)).c_str());
        sysenv_printf(sys, ", compy: %s", fig(tov(compy)).c_str());
        sysenv_printf(sys, ", comps: %s", fig(tov(comps)).c_str());
        sysenv_printf(sys, ", compmap: %s)\n", fig(tov(compmap)).c_str());
      } else {
        sysenv_printf(sys, "%s", "\n");
      }
    } else {
      sysenv_printf(sys, "%s", "  missing\n");
    }
  }

  if (basis && basis->factored) {
    double colmax = 0.0;
    int64_t nsicol = 0, nsirow = 0;
    std::vector<int32_t> count(m, 0);
    for (int32_t k = 0; k < m; ++k) {
      const int32_t j = head[k];
      // A unit column has absolute sum 1 and one entry, so it is a singleton column and adds one
      // to the count of its row.
      if (j >= n && j < n + m) {
        // The unit column of row j − n.
        colmax = std::max(colmax, 1.0);
        ++nsicol;
        ++count[j - n];
        continue;
      }
      // Empty positions add nothing to the norm or to the counts, yet still weigh in the shares,
      // which divide by m.
      if (!own(j)) continue;
      double sum = 0.0;
      for (int64_t e = colptr[j]; e < colptr[j + 1]; ++e) {
        sum += std::fabs(val[e]);
        ++count[subi[e]];
      }
      colmax = std::max(colmax, sum);
      nsicol += colnz(j) == 1;
    }
    for (int32_t i = 0; i < m; ++i) nsirow += count[i] == 1;
    charge(4 * mm + 8 * nzb + 68 * mm + 68 * nzb + 140 * mm + 68 * mm);
    // colmax is the largest absolute column sum, the 1-norm of the basis. A negative invnorm means
    // no estimate is available, and the line then shows NA.
    const double cond = basis->invnorm < 0.0 ? -1.0 : colmax * basis->invnorm;
    sysenv_printf(sys, "  %-7s", "Basis.");
    sysenv_printf(sys, " cond: %-7s", cond >= 0.0 ? fig(cond).c_str() : "NA");
    sysenv_printf(sys, "  hash: %-13s", hash_text(head, m).c_str());
    // The triangular share is what the factorization did not leave over: with m = 200 and
    // lux_remaining = 50 it prints 75.0%.
    sysenv_printf(sys, "  sicol: %-7s  sirow: %-7s  tri: %-7s",
                  share(static_cast<double>(nsicol) / m).c_str(),
                  share(static_cast<double>(nsirow) / m).c_str(),
                  share(1.0 - static_cast<double>(basis->lux_remaining) / m).c_str());
    sysenv_printf(sys, "%s", "\n");
  }
}

// The template body is visible only in this source file, so other callers can link only against
// the types instantiated here.
template void simtask_problem::print_solution_summary<R64>(sysenvt *, simtask_info *, int32_t,
                                                           const simsummary_basis *,
                                                           const uint8_t *, const int32_t *, bool,
                                                           bool, const R64 *, const R64 *,
                                                           const R64 *) const;
template void simtask_problem::print_solution_summary<R128>(sysenvt *, simtask_info *, int32_t,
                                                            const simsummary_basis *,
                                                            const uint8_t *, const int32_t *, bool,
                                                            bool, const R128 *, const R128 *,
                                                            const R128 *) const;
