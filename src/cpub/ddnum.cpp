// Double-double numbers: the processor gate, the dispatch of the arithmetic,
// the splitting path for processors without FMA, and the array conversions.
#include "cpub/ddnum.h"

#include "cpub/cpuinfo.h"
#include "cpub/ddnum_steps.h"
#include "cpub/sysenv.h"

#include <cmath>
#include <cstring>

namespace {

// The only place where the processor is asked about FMA.
bool processor_has_fma()
{
  cpurecordt record{};
  cpuinfo_identify(&record);
  return record.fma != 0;
}

// Exact products without FMA: Veltkamp's split of each factor into two
// halves of at most 26 bits, whose products are exact, then Dekker's sum of
// the partial errors. The split would overflow beyond 2^995.
struct splitproduct {
  static void split(double a, double &hi, double &lo)
  {
    double t = 134217729.0 * a;  // 2^27 + 1
    hi = t - (t - a);
    lo = a - hi;
  }

  static void twoproduct(double p, double q, double &h, double &e)
  {
    h = p * q;
    constexpr double kSplitLimit = 0x1p995;
    if (std::fabs(p) > kSplitLimit || std::fabs(q) > kSplitLimit) {
      e = std::fma(p, q, -h);
      return;
    }
    double ph, pl, qh, ql;
    split(p, ph, pl);
    split(q, qh, ql);
    e = ((ph * qh - h) + ph * ql + pl * qh) + pl * ql;
  }
};

const ddnumops &active_ops()
{
  static const ddnumops *const ops = processor_has_fma() ? &ddnum_fmaops : &ddnum_splitops;
  return *ops;
}

}  // namespace

const ddnumops ddnum_splitops = {
    ddnum_steps::add<splitproduct>, ddnum_steps::sub<splitproduct>,
    ddnum_steps::mul<splitproduct>, ddnum_steps::div<splitproduct>,
    ddnum_steps::fma<splitproduct>,
};

int32_t ddnum_hasfma(sysenvt *sys)
{
  const sysenv_platform *platform = nullptr;
  return sysenv_getplatforminfo(sys, &platform) && platform->fma ? 1 : 0;
}

void ddnum_add(ddnum *result, const ddnum *a, const ddnum *b) { active_ops().add(result, a, b); }
void ddnum_sub(ddnum *result, const ddnum *a, const ddnum *b) { active_ops().sub(result, a, b); }
void ddnum_mul(ddnum *result, const ddnum *a, const ddnum *b) { active_ops().mul(result, a, b); }
void ddnum_div(ddnum *result, const ddnum *a, const ddnum *b) { active_ops().div(result, a, b); }

void ddnum_fma(ddnum *result, const ddnum *a, const ddnum *b, const ddnum *c)
{
  active_ops().fma(result, a, b, c);
}

void ddnum_make(ddnum *result, double v) { *result = ddnum{v, 0.0}; }

void ddnum_fromdoubles(int64_t n, const double *x, int64_t incx, ddnum *y, int64_t incy)
{
  for (int64_t i = 0; i < n; ++i) y[i * incy] = ddnum{x[i * incx], 0.0};
}

void ddnum_todoubles(int64_t n, const ddnum *x, int64_t incx, double *y, int64_t incy)
{
  for (int64_t i = 0; i < n; ++i) y[i * incy] = x[i * incx].hi + x[i * incx].lo;
}

void ddnum_copystrided(int64_t n, const double *x, int64_t incx, double *y, int64_t incy)
{
  for (int64_t i = 0; i < n; ++i) y[i * incy] = x[i * incx];
}

void ddnum_swap(int64_t i, int64_t j, ddnum *x)
{
  ddnum t = x[i];
  x[i] = x[j];
  x[j] = t;
}

void ddnum_zerowords(int64_t n, double *x)
{
  if (n > 0) std::memset(x, 0, sizeof(double) * static_cast<size_t>(n));
}

void ddnum_zero(int64_t n, ddnum *x)
{
  for (int64_t i = 0; i < n; ++i) x[i] = ddnum{0.0, 0.0};
}
