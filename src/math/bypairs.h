// Entry-wise vector loops that run two entries a step: both entries of a
// pair are read before either is written, so the compiler packs the pair
// into one vector instruction where the plain loop, which cannot rule out
// that x and y overlap, stays scalar. Every entry is computed and rounded
// as on its own: the results are those of the plain loop, whatever x and
// y share.
#ifndef ZOLMA_MATH_BYPAIRS_H
#define ZOLMA_MATH_BYPAIRS_H

// y[i] := op(y[i], x[i]) for first <= i < last.
template <class I, class Op>
inline void math_bypairs(I first, I last, const double *x, double *y, Op op)
{
  I i = first;
  for (; i + 1 < last; i += 2) {
    const double a0 = op(y[i], x[i]), a1 = op(y[i + 1], x[i + 1]);
    y[i] = a0;
    y[i + 1] = a1;
  }
  if (i < last) y[i] = op(y[i], x[i]);
}

#endif
