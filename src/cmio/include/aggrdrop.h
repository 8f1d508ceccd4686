// Dropping a tiny entry of an aggregated row.
//
// An aggregation (a sum of row sides with multipliers) leaves entries of
// the size of rounding where its multipliers cancel a column. Dropping
// such an entry v of a column x in [l, u] relaxes the row by the largest
// term |v| max(|l|, |u|) at most, which the side's rounding error must
// then carry; on a column with an infinite bound the term may hold any
// part of the row, so the entry stays.
#ifndef ZOLMA_CMIO_AGGRDROP_H
#define ZOLMA_CMIO_AGGRDROP_H

#include <algorithm>
#include <cmath>

// Whether the entry v of a column with bounds l, u may leave the
// aggregated row: a zero always; one within 1e-12 of 0 on a column with
// both bounds finite, its largest term then added to *err.
inline bool ZLMI_aggr_droptiny(double v, double l, double u, double *err)
{
  if (v == 0.0) return true;
  if (!(std::fabs(v) <= 1e-12) || !std::isfinite(l) || !std::isfinite(u)) return false;
  *err += std::fabs(v) * std::max(std::fabs(l), std::fabs(u));
  return true;
}

#endif
