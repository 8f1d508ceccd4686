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
#include <limits>
#include <string>
#include <vector>

#include "cpub/sysenv.h"
#include "simng/task.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// A figure formatted and cut to its buffer of 63 characters.
std::string cut(std::string s, size_t size = 63)
{
  if (s.size() > size) s.resize(size);
  return s;
}

std::string fig(double v) { return cut(fmt::format("{:.0e}", v)); }

std::string share(double v)
{
  char buf[32];
  sim_format_share(buf, v);
  return buf;
}

bool at_zero(double d) { return std::fabs(d) <= 1e-6; }

template <class R>
R rabs(const R &a)
{
  return a < R(0.0) ? -a : a;
}

template <class R>
void rmax(R &m, const R &a)
{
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
  for (int32_t k = 0; k < m; ++k)
    h = wang64(static_cast<uint64_t>(static_cast<int64_t>(head[k]))) - 3 * h;
  std::string text(1, kAlphabet[h >> 60]);
  for (int32_t shift = 54; shift >= 0; shift -= 6) text += kAlphabet[(h >> shift) & 63];
  return text;
}

}  // namespace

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

template <class R>
void simtask_problem::print_solution_summary(sysenvt *sys, int32_t solsta,
                                             const simsummary_basis *basis, const uint8_t *colsta,
                                             const int32_t *head, bool hasprimal, bool hasdual,
                                             const R *x, const R *y, const R *s) const
{
  const int32_t m = numcon, n = numvar;
  const bool psec = solsta != SIM_SOLSTA_PRIMAL_INFEAS_CER;
  const bool dsec = solsta != SIM_SOLSTA_DUAL_INFEAS_CER;
  const bool osec = solsta == SIM_SOLSTA_UNKNOWN || solsta == SIM_SOLSTA_OPTIMAL;
  const bool dop = psec && hasprimal, dod = dsec && hasdual;
  const bool keys = colsta != nullptr;
  auto lof = [this](int32_t j) { return blx[j] > -INF; };
  auto upf = [this](int32_t j) { return bux[j] < INF; };
  auto bitl = [colsta](int32_t j) { return sim_colsta_atlower(colsta[j]); };
  auto bitu = [colsta](int32_t j) { return sim_colsta_atupper(colsta[j]); };
  auto bit = [&](int32_t j) { return bitl(j) || bitu(j); };
  auto activity = [&]() {
    std::vector<R> ax(m, R(0.0));
    for (int32_t j = 0; j < n; ++j)
      for (int64_t k = colptr[j]; k < colptr[j + 1]; ++k) ax[subi[k]] += R(val[k]) * x[j];
    return ax;
  };
  // c_j − a_jᵀy − s_j (weight 1) or −(a_jᵀy + s_j) (weight 0).
  auto dres = [&](int32_t j, double weight) {
    R d = R(weight * c[j]);
    for (int64_t k = colptr[j]; k < colptr[j + 1]; ++k) d -= R(val[k]) * y[subi[k]];
    return d - s[j];
  };

  sysenv_printf(sys, "%s", "Simplex solution summary");
  sysenv_printf(sys, "%s", "\n");
  sysenv_printf(sys, "%s", "  Solution status : ");
  sysenv_printf(sys, "%s", sim_solsta_name(solsta));
  sysenv_printf(sys, "%s", keys ? "" : " (without status keys)");
  sysenv_printf(sys, "%s", "\n");

  R pobj = R(0.0), dobj = R(0.0);
  if (dop) {
    const bool ray = !dsec;
    R xmax = R(0.0), con = R(0.0), var = R(0.0);
    int64_t nsb = 0, ndeg = 0;
    for (int32_t j = 0; j < n; ++j) {
      rmax(xmax, rabs(x[j]));
      if (keys) nsb += colsta[j] == SIM_SB;
      pobj += R(c[j]) * x[j];
    }
    if (!ray) pobj += R(cfix);
    const std::vector<R> ax = activity();
    for (int32_t i = 0; i < m; ++i) rmax(con, rabs(ray ? ax[i] : R(b[i]) - ax[i]));
    for (int32_t j = 0; j < n; ++j) {
      if (keys && bit(j)) {
        if (ray)
          rmax(var, rabs(x[j]));
        else
          rmax(var, rabs(x[j] - R(bitl(j) ? blx[j] : bux[j])));
        continue;
      }
      if (ray) {
        if (lof(j)) rmax(var, -x[j]);
        if (upf(j)) rmax(var, x[j]);
      } else {
        if (lof(j)) rmax(var, R(blx[j]) - x[j]);
        if (upf(j)) rmax(var, x[j] - R(bux[j]));
      }
    }
    for (int32_t k = 0; keys && k < m; ++k) {
      const int32_t j = head[k];
      if (j < 0 || j >= n) continue;
      const double xj = tov(x[j]);
      if (ray) {
        ndeg += at_zero(xj) && (bit(j) || lof(j) || upf(j));
      } else if (bitl(j)) {
        ndeg += at_zero(xj - blx[j]);
      } else if (bitu(j)) {
        ndeg += at_zero(xj - bux[j]);
      } else {
        ndeg += (lof(j) && at_zero(xj - blx[j])) || (upf(j) && at_zero(xj - bux[j]));
      }
    }
    sysenv_printf(sys, "  %-7s", "Primal.");
    sysenv_printf(sys, "  obj: %-18s", cut(fmt::format("{:e}", tov(pobj))).c_str());
    sysenv_printf(sys, "  |x|: %-7s       %-7s", fig(tov(xmax)).c_str(), "");
    sysenv_printf(sys, "  Viol.  con: %-7s  var: %-7s  %-12s", fig(tov(con)).c_str(),
                  fig(tov(var)).c_str(), "");
    if (keys) {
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
    for (int32_t k = 0; keys && k < m; ++k) {
      const int32_t j = head[k];
      if (j >= 0 && j < n) nsup += colsta[j] == SIM_BM || colsta[j] == SIM_BP;
    }
    for (int32_t j = 0; j < n; ++j) {
      rmax(con, rabs(dres(j, ray ? 0.0 : 1.0)));
      if (keys && !bit(j)) rmax(map, rabs(s[j]));
    }
    for (int32_t i = 0; i < m; ++i) dobj += R(b[i]) * y[i];
    for (int32_t j = 0; j < n; ++j) {
      if (keys) {
        if (bitl(j))
          dobj += R(blx[j]) * s[j];
        else if (bitu(j))
          dobj += R(bux[j]) * s[j];
        if (!bitl(j)) rmax(var, s[j]);
        if (!bitu(j)) rmax(var, -s[j]);
        const uint8_t k = colsta[j];
        ndeg += (k == SIM_SB || k == SIM_UL || k == SIM_LL) && at_zero(tov(s[j]));
      } else {
        double sigma = tov(s[j]);
        if (!lof(j)) sigma = std::min(sigma, 0.0);
        if (!upf(j)) sigma = std::max(sigma, 0.0);
        if (sigma > 0.0) dobj += R(blx[j]) * s[j];
        if (sigma < 0.0) dobj += R(bux[j]) * s[j];
        if (!lof(j)) rmax(var, s[j]);
        if (!upf(j)) rmax(var, -s[j]);
      }
    }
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

  if (osec) {
    sysenv_printf(sys, "  %-7s", "Optima.");
    if (hasprimal && hasdual) {
      sysenv_printf(sys, "  gap: %-7s", fig(std::fabs(tov(dobj) - tov(pobj))).c_str());
      if (keys) {
        R compx = R(0.0), compy = R(0.0), comps = R(0.0), compmap = R(0.0);
        for (int32_t k = 0; k < m; ++k) {
          const int32_t j = head[k];
          if (j >= 0 && j < n) rmax(compx, rabs(x[j] * dres(j, 1.0)));
        }
        const std::vector<R> ax = activity();
        for (int32_t i = 0; i < m; ++i) rmax(compy, rabs(y[i] * (R(b[i]) - ax[i])));
        for (int32_t j = 0; j < n; ++j) {
          if (bit(j))
            rmax(comps, rabs((x[j] - R(bitl(j) ? blx[j] : bux[j])) * s[j]));
          else
            rmax(compmap, rabs(x[j] * s[j]));
        }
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
      if (j < 0 || j >= n) {
        // A row's unit column: one entry of 1 in the row of its position.
        colmax = std::max(colmax, 1.0);
        ++nsicol;
        ++count[k];
        continue;
      }
      double sum = 0.0;
      for (int64_t e = colptr[j]; e < colptr[j + 1]; ++e) {
        sum += std::fabs(val[e]);
        ++count[subi[e]];
      }
      colmax = std::max(colmax, sum);
      nsicol += colptr[j + 1] - colptr[j] == 1;
    }
    for (int32_t i = 0; i < m; ++i) nsirow += count[i] == 1;
    const double cond = basis->invnorm < 0.0 ? -1.0 : colmax * basis->invnorm;
    sysenv_printf(sys, "  %-7s", "Basis.");
    sysenv_printf(sys, " cond: %-7s", cond >= 0.0 ? fig(cond).c_str() : "NA");
    sysenv_printf(sys, "  hash: %-13s", hash_text(head, m).c_str());
    sysenv_printf(sys, "  sicol: %-7s  sirow: %-7s  tri: %-7s",
                  share(static_cast<double>(nsicol) / m).c_str(),
                  share(static_cast<double>(nsirow) / m).c_str(),
                  share(1.0 - static_cast<double>(basis->lux_remaining) / m).c_str());
    sysenv_printf(sys, "%s", "\n");
  }
}

template void simtask_problem::print_solution_summary<R64>(sysenvt *, int32_t,
                                                           const simsummary_basis *,
                                                           const uint8_t *, const int32_t *, bool,
                                                           bool, const R64 *, const R64 *,
                                                           const R64 *) const;
template void simtask_problem::print_solution_summary<R128>(sysenvt *, int32_t,
                                                            const simsummary_basis *,
                                                            const uint8_t *, const int32_t *, bool,
                                                            bool, const R128 *, const R128 *,
                                                            const R128 *) const;
