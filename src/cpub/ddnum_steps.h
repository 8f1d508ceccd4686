// The steps of the double-double operations, written once over the way the
// exact product of two doubles is formed (a Product type with a static
// twoproduct(p, q, h, e) giving h = fl(p*q) and e = p*q - h). Include only in
// a translation unit that instantiates them; compiled with fp-contract off so
// that no step is fused.
#ifndef ZOLMA_CPUB_DDNUM_STEPS_H
#define ZOLMA_CPUB_DDNUM_STEPS_H

#include "cpub/ddnum.h"

namespace ddnum_steps {

#ifdef __FMA__
// The exact product by the fused multiply-add instruction: e = fma(p, q, -h)
// is p*q - h without rounding. Visible only in units compiled for FMA, whose
// code runs only where ddnum_hasfma says 1.
struct fmaproduct {
  static void twoproduct(double p, double q, double &h, double &e)
  {
    h = p * q;
    e = __builtin_fma(p, q, -h);
  }
};
#endif

// s + e = p + q exactly.
inline void twosum(double p, double q, double &s, double &e)
{
  s = p + q;
  double v = s - p;
  e = (q - v) + (p - (s - v));
}

// s + e = p + q exactly when |p| >= |q|.
inline void fasttwosum(double p, double q, double &s, double &e)
{
  s = p + q;
  e = q - (s - p);
}

// (a.hi + a.lo) + (bhi + blo) in the six steps of the addition, renormalized.
inline ddnum sum(const ddnum &a, double bhi, double blo)
{
  double s, e1, t, e2;
  twosum(a.hi, bhi, s, e1);
  twosum(a.lo, blo, t, e2);
  e1 = e1 + t;
  fasttwosum(s, e1, s, e1);
  e1 = e1 + e2;
  ddnum r;
  fasttwosum(s, e1, r.hi, r.lo);
  return r;
}

// The product a*b as an unnormalized pair (p, e); the product of the trailing
// parts is left out.
template <class Product>
inline ddnum product(const ddnum &a, const ddnum &b)
{
  double p, e;
  Product::twoproduct(a.hi, b.hi, p, e);
  e = e + (a.hi * b.lo + a.lo * b.hi);
  return ddnum{p, e};
}

template <class Product>
inline void add(ddnum *result, const ddnum *a, const ddnum *b)
{
  *result = sum(*a, b->hi, b->lo);
}

template <class Product>
inline void sub(ddnum *result, const ddnum *a, const ddnum *b)
{
  *result = sum(*a, -b->hi, -b->lo);
}

template <class Product>
inline void mul(ddnum *result, const ddnum *a, const ddnum *b)
{
  ddnum pe = product<Product>(*a, *b);
  fasttwosum(pe.hi, pe.lo, result->hi, result->lo);
}

template <class Product>
inline void div(ddnum *result, const ddnum *a, const ddnum *b)
{
  double q1 = a->hi / b->hi;
  double p, e;
  Product::twoproduct(b->hi, q1, p, e);
  double r = ((a->hi - p) - e) + a->lo;
  r = r - q1 * b->lo;
  double q2 = r / b->hi;
  fasttwosum(q1, q2, result->hi, result->lo);
}

template <class Product>
inline void fma(ddnum *result, const ddnum *a, const ddnum *b, const ddnum *c)
{
  ddnum pe = product<Product>(*a, *b);
  *result = sum(pe, c->hi, c->lo);
}

}  // namespace ddnum_steps

#endif
