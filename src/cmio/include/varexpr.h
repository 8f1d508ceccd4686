// Replacements of variables of the mixed-integer problem and their records:
// an aggregation x = sum c_i y_i + d carried out on the rows and the
// objective (x keeps an empty column and leaves the active variables by its
// status), a merge of two variables W and t that occur only as W + g t into
// a new variable z, and the definition of a variable that stands for an
// expression of others. The records live beside the problem, one per
// variable and kind, like the relations (miorel.h); solution expansion reads
// them back. Variables are named by their position in the problem.
#ifndef ZOLMA_CMIO_VAREXPR_H
#define ZOLMA_CMIO_VAREXPR_H

#include <cstdint>
#include <memory>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"

struct ZLMI_relations;

// The expression sum coefs[k] x_{vars[k]} + constant over count entries; a
// count of 0 is the fixed value constant.
struct ZLMI_varexpr {
  std::vector<double> coefs;
  std::vector<int32_t> vars;
  int32_t count = 0;
  double constant = 0.0;
};

// z = W + g t; W and t each hold a copy.
struct ZLMI_varmerge {
  int32_t z = -1, w = -1, t = -1;
  double g = 0.0;
};

// The records of all variables: the status (ZLMI_varsta_e of presolve.h: 0
// active, 1 aggregated, 2 merged), and at most one aggregation expression,
// one definition expression and one merge record each (empty when absent).
struct ZLMI_varrecords {
  std::vector<int8_t> status;
  std::vector<std::unique_ptr<ZLMI_varexpr>> aggr, def;
  std::vector<std::unique_ptr<ZLMI_varmerge>> merge;
};

// Room for n active variables without records.
void ZLMI_varrecords_reset(ZLMI_varrecords *recs, int32_t n);

// A new expression of n entries in *out, the arrays copied when given (left
// zero for the caller to fill otherwise), no arrays for n = 0. 1 when out of
// space, *out then empty.
int32_t ZLMI_varexpr_create(const double *coefs, const int32_t *vars, int32_t n, double constant,
                            std::unique_ptr<ZLMI_varexpr> *out);
// The value of the expression at a point by position.
double ZLMI_varexpr_eval(const ZLMI_varexpr &e, const double *x);

// Attaches the aggregation expression of x and marks x aggregated; rows and
// objective are left alone (the caller removes x itself). 1 when out of
// space.
int32_t ZLMI_var_setaggrexpr(ZLMI_varrecords *recs, int32_t x, const double *coefs,
                             const int32_t *vars, int32_t n, double constant);
// The aggregation expression that equality row i gives for the variable x
// of its nonzero k: the row's other nonzeros with coefficients -a_i / a and
// the constant lower / a, a the coefficient of x; x is marked aggregated,
// rows and objective are left alone. 1 when out of space.
int32_t ZLMI_var_aggregatefromrow(ZLMI_varrecords *recs, const ZLMI_prob &prob, int32_t i,
                                  int64_t k);
inline bool ZLMI_var_isaggregated(const ZLMI_varrecords &recs, int32_t x)
{
  return recs.aggr[x] != nullptr;
}
inline int32_t ZLMI_var_getaggrcount(const ZLMI_varrecords &recs, int32_t x)
{
  return recs.aggr[x]->count;
}
inline const int32_t *ZLMI_var_getaggrvars(const ZLMI_varrecords &recs, int32_t x)
{
  return recs.aggr[x]->vars.data();
}
inline const double *ZLMI_var_getaggrcoefs(const ZLMI_varrecords &recs, int32_t x)
{
  return recs.aggr[x]->coefs.data();
}
inline double ZLMI_var_getaggrconst(const ZLMI_varrecords &recs, int32_t x)
{
  return recs.aggr[x]->constant;
}
// Attaches the definition expression of x; the status stays.
int32_t ZLMI_var_setdefexpr(ZLMI_varrecords *recs, int32_t x, const double *coefs,
                            const int32_t *vars, int32_t n, double constant);
// Attaches the merge record z = w + g t to w and to t and marks both
// merged; taking them out of the rows is the caller's. 1 when out of space.
int32_t ZLMI_var_merge(ZLMI_varrecords *recs, int32_t z, int32_t w, int32_t t, double g);
// The merge record of x; false when x has none.
bool ZLMI_var_getmerge(const ZLMI_varrecords &recs, int32_t x, int32_t *z, int32_t *w, int32_t *t,
                       double *g);

// The objective part of replacing x by sum c_i y_i + d, o the objective
// coefficient of x: the constant grows by o d; each y_i's coefficient
// becomes e = o c_i + its old one, 0 when |e| is below the zero tolerance,
// and the rows of y_i's column are marked in modified (by row, when given)
// when e's sign differs from the old one's; x's coefficient becomes 0, its
// rows marked when o is not 0.
void ZLMI_var_substobj(ZLMI_prob *prob, const ZLMI_settings &s, int32_t x, const double *coefs,
                       const int32_t *vars, int32_t n, double constant, char *modified);
// Replaces x by sum c_i y_i + d (y_i not x) in its rows and the objective:
// mode 0 adds a_j c into each row r_j of x's column, mode 1 adds c_i a into
// each y_i's column, mode 2 takes the rows for m < n (m the entries of x's
// column), else the columns; then each finite side of r_j moves by -a_j d
// and x's nonzero goes; then the objective (ZLMI_var_substobj). With rels
// and n = 1 the model implications of x pass to y_0, literal flags swapped
// when x = 1 - y_0 (c_0 and d within the zero tolerance of -1 and 1), and
// x keeps none; with n != 1 they stay on x. 1 when out of space, the rows
// already changed keeping their changes.
int32_t ZLMI_var_substitute(ZLMI_prob *prob, const ZLMI_settings &s, ZLMI_relations *rels,
                            int32_t x, const double *coefs, const int32_t *vars, int32_t n,
                            double constant, int32_t mode, char *modified);
// The whole aggregation: the expression attached, x marked aggregated, and
// substituted (ZLMI_var_substitute); x keeps its place with an empty column
// and a zero objective coefficient, out of the active range by its status.
// Each step answers its error at once, x then left half aggregated.
int32_t ZLMI_var_aggregate(ZLMI_prob *prob, const ZLMI_settings &s, ZLMI_varrecords *recs,
                           ZLMI_relations *rels, int32_t x, const double *coefs,
                           const int32_t *vars, int32_t n, double constant, int32_t mode,
                           char *modified);

// Model implications (table 1) of x in list (l, r) appended to y's list
// (l xor flip, r); 1 when out of space (entries added so far stay).
int32_t ZLMI_var_copyimpllist(ZLMI_relations *rels, int32_t x, int32_t y, int32_t l, int32_t r,
                              bool flip);
// Removes every model implication of x in list (l, r).
void ZLMI_var_removeimpls(ZLMI_relations *rels, int32_t x, int32_t l, int32_t r);

#endif
