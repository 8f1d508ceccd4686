// The snake-case model: a small problem built through the ZLM12_ functions
// and read back through the classic getters of the inner task, the bound
// keys and type encodings at the boundary, the layer's own slice and index
// checks, the cached domains, and the readers that cut at a room.
#include <cmath>

#include "snake_fixture.h"

namespace {

// Reads the row indices of constraint i from the library in two steps: the dimension first, to
// size the vector, then the list. n starts at 0 and the checks don't abort, so a failed read shows
// up both here and in the caller's comparison.
std::vector<int64_t> acclist(ZLMtask_t task, int64_t i)
{
  int64_t n = 0;
  EXPECT_EQ(ZLM_getaccn(task, i, &n), 0);
  std::vector<int64_t> rows(static_cast<size_t>(n));
  EXPECT_EQ(ZLM_getaccafeidxlist(task, i, rows.data()), 0);
  return rows;
}

// Same two-step read as acclist, for the constants b. There is one per row of the constraint, so
// the dimension sizes this vector too.
std::vector<double> accb(ZLMtask_t task, int64_t i)
{
  int64_t n = 0;
  EXPECT_EQ(ZLM_getaccn(task, i, &n), 0);
  std::vector<double> b(static_cast<size_t>(n));
  EXPECT_EQ(ZLM_getaccb(task, i, b.data()), 0);
  return b;
}

}  // namespace

// Builds through the layer but checks mostly with the library's own getters on the same task, so
// an error made alike in a layer writer and its reader would still show. The building order
// matters: variables and rows exist before entries name them, domains before the constraints that
// use them, and the symmetric matrix and matrix variable before the term that joins them.
TEST_F(SnakeTest, SmallModelReadsBackThroughTheClassicGetters)
{
  ZLMtask_t t = h->task;
  ASSERT_EQ(ZLM12_append_vars(h, 3), 0);
  ASSERT_EQ(ZLM12_put_var_type(h, 0, 0), 0);
  ASSERT_EQ(ZLM12_put_var_bound(h, 0, 0.0, kInf), 0);
  ASSERT_EQ(ZLM12_put_var_bound(h, 1, -kInf, kInf), 0);
  ASSERT_EQ(ZLM12_put_var_bound(h, 2, 1.0, 2.0), 0);

  ASSERT_EQ(ZLM12_append_rows(h, 4), 0);
  const int32_t v01[] = {0, 1};
  const double c01[] = {1.0, -1.0};
  ASSERT_EQ(ZLM12_put_row(h, 0, 2, v01, c01), 0);
  const int32_t nzs[] = {1, 1};
  const int32_t vs[] = {1, 2};
  const double cs[] = {2.0, 3.0};
  // The second number is a count, not an end: rows 1 and 2 are written. With one entry each, row 1
  // becomes 2 x1 and row 2 becomes 3 x2.
  ASSERT_EQ(ZLM12_put_row_slice(h, 1, 2, nzs, vs, cs), 0);
  ASSERT_EQ(ZLM12_put_row_g(h, 3, 7.0), 0);
  // Sets a single coefficient and leaves the constant just stored, so row 3 reads 5 x2 + 7.
  ASSERT_EQ(ZLM12_put_ijc(h, 3, 2, 5.0), 0);

  int64_t rplus = -1, qc = -1;
  ASSERT_EQ(ZLM12_get_domain_rplus(h, &rplus), 0);
  ASSERT_EQ(ZLM12_get_domain_quadratic_cone(h, 3, &qc), 0);
  const double b0 = 4.0;
  // One constraint over one row starting at row 0, with the constant 4.
  ASSERT_EQ(ZLM12_append_cons_seq(h, 1, rplus, 0, 1, &b0), 0);
  // Deliberately not ascending, so that the check on constraint 1 can tell a kept order from a
  // sorted one.
  const int64_t qrows[] = {3, 1, 2};
  ASSERT_EQ(ZLM12_append_con(h, qc, 3, qrows, nullptr), 0);
  const int64_t djcdoms[] = {rplus, rplus}, sizes[] = {1, 1}, djcrows[] = {0, 1};
  const double djcb[] = {1.0, 2.0};
  // Two terms of one domain each: row 0 with constant 1 in the first, row 1 with constant 2 in the
  // second. The three counts are all 2 here, for terms, domains and rows.
  ASSERT_EQ(ZLM12_append_djc(h, 2, 2, 2, djcdoms, sizes, djcrows, djcb), 0);

  ASSERT_EQ(ZLM12_append_barvar(h, 2), 0);
  // Triplets of the lower triangle: 1.0 at (0,0) and 0.5 at (1,0).
  const int32_t si[] = {0, 1}, sj[] = {0, 0};
  const double sv[] = {1.0, 0.5};
  ASSERT_EQ(ZLM12_append_symmat(h, 2, 2, si, sj, sv), 0);
  // The matrix appended above is the task's first, hence index 0. Its dimension 2 matches that of
  // matrix variable 0, which it is paired with in row 3.
  const int64_t mat = 0;
  const double w = 2.0;
  ASSERT_EQ(ZLM12_put_bar_entry(h, 3, 0, 1, &mat, &w), 0);
  ASSERT_EQ(ZLM12_put_obj_row(h, 3), 0);
  ZLM12_put_obj_sense(h, 1);

  // Variables: the layer's integer (0) is the library's 1; keys from values.
  int32_t type = -1, key = -1;
  double bl = 0, bu = 0;
  EXPECT_EQ(ZLM_getvartype(t, 0, &type), 0);
  EXPECT_EQ(type, ZLM_VAR_TYPE_INT);
  EXPECT_EQ(ZLM_getvartype(t, 1, &type), 0);
  EXPECT_EQ(type, ZLM_VAR_TYPE_CONT);
  EXPECT_EQ(ZLM_getvarbound(t, 0, &key, &bl, &bu), 0);
  EXPECT_EQ(key, ZLM_BK_LO);
  EXPECT_EQ(ZLM_getvarbound(t, 1, &key, &bl, &bu), 0);
  EXPECT_EQ(key, ZLM_BK_FR);
  EXPECT_EQ(ZLM_getvarbound(t, 2, &key, &bl, &bu), 0);
  EXPECT_EQ(key, ZLM_BK_RA);
  EXPECT_EQ(bl, 1.0);
  EXPECT_EQ(bu, 2.0);

  // Rows are the affine expressions.
  int64_t numafe = 0;
  EXPECT_EQ(ZLM_getnumafe(t, &numafe), 0);
  EXPECT_EQ(numafe, 4);
  int32_t nz = 0, vars[3];
  double vals[3], g = 0;
  // Row 2 was the second row of the slice. Finding 3 x2 here shows that the writer moved past row
  // 1's single entry before reading vs and cs.
  EXPECT_EQ(ZLM_getafefrow(t, 2, &nz, vars, vals), 0);
  // Asserted rather than expected: vars and vals are uninitialized, and the lines below may read
  // them only once an entry has been stored.
  ASSERT_EQ(nz, 1);
  EXPECT_EQ(vars[0], 2);
  EXPECT_EQ(vals[0], 3.0);
  EXPECT_EQ(ZLM_getafeg(t, 3, &g), 0);
  EXPECT_EQ(g, 7.0);

  // Constraints are the affine conic constraints, the disjunctive
  // constraint the task's own.
  EXPECT_EQ(ZLM12_get_num_con(h), 2);
  EXPECT_EQ(acclist(t, 0), (std::vector<int64_t>{0}));
  EXPECT_EQ(accb(t, 0), (std::vector<double>{4.0}));
  EXPECT_EQ(acclist(t, 1), (std::vector<int64_t>{3, 1, 2}));
  int64_t dom = -1;
  EXPECT_EQ(ZLM_getaccdomain(t, 1, &dom), 0);
  EXPECT_EQ(dom, qc);
  int64_t numdjc = 0, djcn = 0;
  EXPECT_EQ(ZLM_getnumdjc(t, &numdjc), 0);
  EXPECT_EQ(numdjc, 1);
  EXPECT_EQ(ZLM_getdjcnumterm(t, 0, &djcn), 0);
  EXPECT_EQ(djcn, 2);

  // Matrix variables and the semidefinite term of the objective row.
  int32_t dim = 0, entries = 0;
  int64_t terms = 0;
  EXPECT_EQ(ZLM_getdimbarvarj(t, 0, &dim), 0);
  EXPECT_EQ(dim, 2);
  // Counts the matrix variables present in the row and the weighted matrices over them; the single
  // entry put above makes both 1.
  EXPECT_EQ(ZLM_getafebarfrowinfo(t, 3, &entries, &terms), 0);
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(terms, 1);

  // The objective is a row kept in the handle; the sense lives in the task.
  int64_t row = -1;
  int32_t isset = 0, sense = -1;
  ZLM12_get_obj_row(h, &row, &isset);
  EXPECT_EQ(isset, 1);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(ZLM_getobjsense(t, &sense), 0);
  EXPECT_EQ(sense, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  EXPECT_EQ(ZLM12_get_obj_sense(h), 1);
}

// The key follows from the two values (infinities are absent sides); the
// library then checks and normalizes the pair, and a read reports absent
// sides as infinities again.
TEST_F(SnakeTest, BoundKeysFollowFromTheValues)
{
  const double nan = std::nan("");
  // The key and the two values read back have a meaning only where code is 0; refused rows fill
  // them with placeholders.
  struct Case {
    double l, u;
    int32_t code, key;
    double readl, readu;
  };
  // A finite side is present and an infinite one absent; two equal values give a fixed key and two
  // different ones a range. The pair 2, 1 is still a range: crossed bounds are accepted and come
  // back unswapped.
  const Case cases[] = {
      {-kInf, kInf, 0, ZLM_BK_FR, -kInf, kInf},
      {-kInf, 5.0, 0, ZLM_BK_UP, -kInf, 5.0},
      {0.0, kInf, 0, ZLM_BK_LO, 0.0, kInf},
      {3.0, 3.0, 0, ZLM_BK_FX, 3.0, 3.0},
      {1.0, 2.0, 0, ZLM_BK_RA, 1.0, 2.0},
      {2.0, 1.0, 0, ZLM_BK_RA, 2.0, 1.0},
      {-1e30, 1.0, 0, ZLM_BK_UP, -kInf, 1.0},  // a side beyond the tolerance is absent
      {nan, 1.0, ZLM_RES_ERR_LOWER_BOUND_IS_A_NAN, -1, 0, 0},
      {kInf, kInf, ZLM_RES_ERR_LOWER_BOUND_IS_A_NAN, -1, 0, 0},  // LO with no finite lower
  };
  ASSERT_EQ(ZLM12_append_vars(h, 1), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.l << " " << c.u);
    // Returns the variable to a fixed 0 before each case. No accepted case expects 0, 0, so a put
    // that changed nothing can't pass on bounds left by the case before.
    ASSERT_EQ(ZLM12_put_var_bound(h, 0, 0.0, 0.0), 0);
    EXPECT_EQ(ZLM12_put_var_bound(h, 0, c.l, c.u), c.code);
    if (c.code != 0) continue;
    int32_t key = -1;
    double l = 0, u = 0;
    // The library is asked for the key alone. Its l and u are not compared; the layer's getter
    // overwrites them next, and those are the values checked.
    EXPECT_EQ(ZLM_getvarbound(h->task, 0, &key, &l, &u), 0);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(ZLM12_get_var_bound(h, 0, &l, &u), 0);
    EXPECT_EQ(l, c.readl);
    EXPECT_EQ(u, c.readu);
  }
}

// The slice forms keep the other side of each variable, also an absent one,
// and go through the library's checks like the single forms.
TEST_F(SnakeTest, BoundSlicesKeepTheOtherSide)
{
  ASSERT_EQ(ZLM12_append_vars(h, 3), 0);
  // Starts with both sides absent, so the calls below must carry an absent upper side along while
  // they set the lower one.
  ASSERT_EQ(ZLM12_put_var_bound_slice_value(h, 0, 3, -kInf, kInf), 0);
  const double lower[] = {1.0, 2.0, 3.0};
  ASSERT_EQ(ZLM12_put_var_low_bound_slice(h, 0, 3, lower), 0);
  // First 1 and count 2, so variables 1 and 2 get the upper bound 10 and variable 0 keeps none.
  // The results are [1, inf), [2, 10] and [3, 10].
  ASSERT_EQ(ZLM12_put_var_upr_bound_slice_value(h, 1, 2, 10.0), 0);
  int32_t keys[3];
  double bl[3], bu[3];
  ASSERT_EQ(ZLM_getvarboundslice(h->task, 0, 3, keys, bl, bu), 0);
  EXPECT_EQ(keys[0], ZLM_BK_LO);
  EXPECT_EQ(keys[1], ZLM_BK_RA);
  EXPECT_EQ(keys[2], ZLM_BK_RA);
  double l[3], u[3];
  ASSERT_EQ(ZLM12_get_var_bound_slice(h, 0, 3, l, u), 0);
  EXPECT_EQ(u[0], kInf);
  EXPECT_EQ(l[2], 3.0);
  EXPECT_EQ(u[2], 10.0);

  // Values the library refuses are refused through the slices too.
  const double bad[] = {std::nan(""), 0.0};
  EXPECT_EQ(ZLM12_put_var_upr_bound_slice(h, 0, 2, bad), ZLM_RES_ERR_UPPER_BOUND_IS_A_NAN);
}

// In the layer 0 is integer and 1 continuous; the library's constants run the other way. The test
// writes through the layer and checks the library's encoding, then reads back through the layer to
// cover the conversion in both directions.
TEST_F(SnakeTest, VariableTypesAreTheLibrarysReversed)
{
  ASSERT_EQ(ZLM12_append_vars(h, 3), 0);
  const int32_t types[] = {0, 1, 0};
  ASSERT_EQ(ZLM12_put_var_type_slice(h, 0, 3, types), 0);
  int32_t lib[3];
  const int32_t all[] = {0, 1, 2};
  ASSERT_EQ(ZLM_getvartypelist(h->task, 3, all, lib), 0);
  EXPECT_EQ(lib[0], ZLM_VAR_TYPE_INT);
  EXPECT_EQ(lib[1], ZLM_VAR_TYPE_CONT);
  int32_t back[3] = {-1, -1, -1};
  // First 1 and count 2, so back[0] belongs to variable 1 and back[1] to variable 2. If the 2 were
  // taken as an end, back[1] would keep its -1.
  ASSERT_EQ(ZLM12_get_var_type_slice(h, 1, 2, back), 0);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[1], 0);
  ASSERT_EQ(ZLM12_put_var_type_slice_value(h, 0, 3, 1), 0);
  int32_t t = -1;
  EXPECT_EQ(ZLM12_get_var_type(h, 2, &t), 0);
  EXPECT_EQ(t, 1);
  // Only 0 and 1 appear as types in the layer; 2 is refused, not mapped to one of them.
  EXPECT_EQ(ZLM12_put_var_type(h, 0, 2), ZLM_RES_ERR_INV_VAR_TYPE);
}

// Form A over 3 variables: first is checked before the end; a count of 0
// succeeds whatever first is; a failure stays the last response through
// later successes.
TEST_F(SnakeTest, SliceChecksReportFirstThenLast)
{
  ASSERT_EQ(ZLM12_append_vars(h, 3), 0);
  // Four entries each, although there are three variables, so the arrays cover the count of 4
  // tried below.
  const double l[4] = {0, 0, 0, 0}, u[4] = {1, 1, 1, 1};
  // Both ends are out of range here, since first is 3 and the end 3 + 1 = 4. The code for first
  // shows which check comes first.
  EXPECT_EQ(ZLM12_put_var_bound_slice(h, 3, 1, l, u), ZLM_RES_ERR_FIRST);
  EXPECT_EQ(lastmsg(), "Invalid index first. A given index as out of expected range, first was 3.\n");
  EXPECT_EQ(ZLM12_put_var_bound_slice(h, 0, 4, l, u), ZLM_RES_ERR_LAST);
  EXPECT_EQ(lastmsg(), "Invalid index last. A given index was out of expected range, last was 4.\n");
  // The message reports first plus count, not the count itself: 0 + 4 gave 4 above, and 0 + -1
  // gives -1 here.
  EXPECT_EQ(ZLM12_put_var_bound_slice(h, 0, -1, l, u), ZLM_RES_ERR_LAST);
  EXPECT_EQ(lastmsg(), "Invalid index last. A given index was out of expected range, last was -1.\n");
  EXPECT_EQ(ZLM12_put_var_bound_slice(h, 7, 0, l, u), 0);
  // The successful call just above returned 0 without clearing the stored response, so a caller
  // must go by the returned code to judge a single call.
  EXPECT_EQ(lastcode(), ZLM_RES_ERR_LAST);

  double lo = 0, up = 0;
  // Single-index access has its own codes, which name the argument and tell too large from too
  // small, unlike the first and last codes of slices.
  EXPECT_EQ(ZLM12_get_var_bound(h, 99, &lo, &up), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(lastmsg(), "The index value 99 occurring in argument 'j' is too large.\n");
  EXPECT_EQ(ZLM12_get_var_bound(h, -1, &lo, &up), ZLM_RES_ERR_INDEX_IS_TOO_SMALL);

  // Form B (symmetric matrices): a negative count is an empty slice.
  int32_t dims[1] = {-7};
  int64_t nzs[1] = {-7};
  // Succeeds and leaves both outputs at their -7, where the bound slice above refused the same
  // count of -1.
  EXPECT_EQ(ZLM12_get_symmat_slice_info(h, 0, -1, dims, nzs), 0);
  EXPECT_EQ(dims[0], -7);
}

// The number of domains is the evidence throughout: it grows when a domain is created and stays
// put when a cached one is returned or a request is refused.
TEST_F(SnakeTest, DomainsOfFixedSizeAreHandedOutOnce)
{
  // The empty domain is there from the start at index 0, so asking for it below creates nothing.
  EXPECT_EQ(ZLM12_get_num_domain(h), 1);
  int64_t d = -1, again = -1;
  int32_t kind = -1, alphas = -1;
  int64_t dim = -1;
  EXPECT_EQ(ZLM12_get_domain_empty(h, &d), 0);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(ZLM12_get_domain_info(h, 0, &kind, &dim, &alphas), 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(dim, 0);
  EXPECT_EQ(alphas, 0);

  EXPECT_EQ(ZLM12_get_domain_rplus(h, &d), 0);
  EXPECT_EQ(ZLM12_get_domain_rplus(h, &again), 0);
  EXPECT_EQ(d, again);
  // Kind 2 with dimension 1 is the same domain as the named getter's, and the general entry point
  // finds it in the same cache. Three requests therefore add one domain, for a total of 2.
  EXPECT_EQ(ZLM12_get_domain(h, 2, 1, 0, nullptr, &again), 0);
  EXPECT_EQ(d, again);
  EXPECT_EQ(ZLM12_get_num_domain(h), 2);

  EXPECT_EQ(ZLM12_get_domain(h, 1, 2, 0, nullptr, &d), ZLM_RES_ERR_DOMAIN_DIMENSION);
  EXPECT_EQ(lastmsg(), "The dimension 2 is invalid for this domain. It should be exactly 1.\n");
  EXPECT_EQ(ZLM12_get_domain(h, 7, 4, 0, nullptr, &d), ZLM_RES_ERR_DOMAIN_DIMENSION);
  EXPECT_EQ(lastmsg(), "The dimension 4 is invalid for this domain. It should be exactly 3.\n");
  // Kind 14 is past the kinds the layer accepts, and is refused as an index before any dimension
  // matters.
  EXPECT_EQ(ZLM12_get_domain(h, 14, 1, 0, nullptr, &d), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(ZLM12_get_num_domain(h), 2);

  // A cone whose dimension the caller chooses is not cached: two equal requests give two indices.
  // Code that compares domain indices can't take different ones to mean different cones.
  EXPECT_EQ(ZLM12_get_domain_quadratic_cone(h, 3, &d), 0);
  EXPECT_EQ(ZLM12_get_domain_quadratic_cone(h, 3, &again), 0);
  EXPECT_NE(d, again);
}

// The layer's kind and dimension of each library domain, also of domains
// made outside the layer; power cones report their weights.
TEST_F(SnakeTest, DomainInfoMapsTheLibrarysTypes)
{
  int64_t r4 = -1, z5 = -1, pexp = -1, pow = -1;
  // These two bypass the layer, so it can't have noted their kind when they were made and has to
  // work it out from the library's data.
  ASSERT_EQ(ZLM_appendrdomain(h->task, 4, &r4), 0);
  ASSERT_EQ(ZLM_appendrzerodomain(h->task, 5, &z5), 0);
  ASSERT_EQ(ZLM12_get_domain_primal_exponential_cone(h, &pexp), 0);
  const double alphas[] = {0.3, 0.7};
  ASSERT_EQ(ZLM12_get_domain_primal_power_cone(h, 3, 2, alphas, &pow), 0);
  struct Case {
    int64_t domain;
    int32_t kind;
    int64_t dim;
    int32_t alphas;
  };
  // The dimension is not simply the one passed at creation: r4 was made with 4 and is expected as
  // 1, while z5 keeps its 5.
  for (const Case &c : {Case{r4, 4, 1, 0}, Case{z5, 1, 5, 0}, Case{pexp, 7, 3, 0},
                        Case{pow, 9, 3, 2}}) {
    int32_t kind = -1, na = -1;
    int64_t dim = -1;
    EXPECT_EQ(ZLM12_get_domain_info(h, c.domain, &kind, &dim, &na), 0);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(dim, c.dim);
    EXPECT_EQ(na, c.alphas);
  }
  double out[3] = {-1, -1, -1};
  // The third argument is the room in out. A room of 1 copies one of the two weights; a room of 3
  // copies both and leaves out[2] alone.
  EXPECT_EQ(ZLM12_get_domain_alpha(h, pow, 1, out), 0);
  EXPECT_EQ(out[0], 0.3);
  EXPECT_EQ(out[1], -1);
  EXPECT_EQ(ZLM12_get_domain_alpha(h, pow, 3, out), 0);
  EXPECT_EQ(out[1], 0.7);
  EXPECT_EQ(out[2], -1);
  EXPECT_EQ(ZLM12_get_domain_alpha(h, 99, 3, out), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
}

// Rows of 2, 3 and 1 entries read with a room of 4: all counts, the first
// row whole, the first two entries of the second, nothing of the third.
TEST_F(SnakeTest, RowAndColumnReadersCutAtTheRoom)
{
  ASSERT_EQ(ZLM12_append_vars(h, 3), 0);
  ASSERT_EQ(ZLM12_append_rows(h, 3), 0);
  const int32_t nzs[] = {2, 3, 1};
  const int32_t vars[] = {0, 1, 0, 1, 2, 2};
  const double vals[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(ZLM12_put_row_slice(h, 0, 3, nzs, vars, vals), 0);

  int32_t counts[3] = {-1, -1, -1}, idx[6] = {-1, -1, -1, -1, -1, -1};
  double out[6] = {0, 0, 0, 0, 0, 0};
  // The counts are not cut along with the entries: their sum, 6, tells the caller the room needed
  // for a full read, while the room of 4 stops the entries after 3 and 4 of row 1.
  ASSERT_EQ(ZLM12_get_row_slice(h, 0, 3, 4, counts, idx, out), 0);
  EXPECT_EQ(std::vector<int32_t>(counts, counts + 3), (std::vector<int32_t>{2, 3, 1}));
  EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(idx[4], -1);

  int32_t one[1] = {-1};
  double oneval[1] = {0};
  ASSERT_EQ(ZLM12_get_row(h, 1, 1, one, oneval), 0);
  EXPECT_EQ(oneval[0], 3.0);
  ASSERT_EQ(ZLM12_get_row(h, 1, 0, one, oneval), 0);

  int64_t total = -1;
  EXPECT_EQ(ZLM12_get_row_slice_num_nz(h, 0, 3, &total), 0);
  EXPECT_EQ(total, 6);
  // An empty slice still stores its result, replacing the 6 from the call before with 0.
  EXPECT_EQ(ZLM12_get_row_slice_num_nz(h, 0, 0, &total), 0);
  EXPECT_EQ(total, 0);

  // Column 2 holds rows 1 and 2.
  int64_t colnz = -1, rows[2] = {-1, -1};
  double colvals[2] = {0, 0};
  EXPECT_EQ(ZLM12_get_col_num_nz(h, 2, &colnz), 0);
  EXPECT_EQ(colnz, 2);
  // With a room of 1 the first of the column's two rows is stored and rows[1] keeps its -1.
  EXPECT_EQ(ZLM12_get_col(h, 2, 1, rows, colvals), 0);
  EXPECT_EQ(rows[0], 1);
  EXPECT_EQ(rows[1], -1);
  EXPECT_EQ(ZLM12_get_col_num_nz(h, 3, &colnz), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(ZLM12_get_col_slice_num_nz(h, 0, 3, &total), 0);
  EXPECT_EQ(total, 6);
}

// The column writers check every index before writing any column.
TEST_F(SnakeTest, ColumnWritersWriteNothingAfterABadIndex)
{
  ASSERT_EQ(ZLM12_append_vars(h, 2), 0);
  ASSERT_EQ(ZLM12_append_rows(h, 2), 0);
  const int64_t nzs[] = {1, 2};
  // Column 0 takes row 0 and column 1 takes rows 1 and 5. Only the 5 is out of range, so column 0
  // on its own would be valid; the count of 0 below shows that it was not written either.
  const int64_t rows[] = {0, 1, 5};
  const double vals[] = {1, 2, 3};
  EXPECT_EQ(ZLM12_put_col_slice(h, 0, 2, nzs, rows, vals), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(lastmsg(), "The index value 5 occurring in argument 'row_idxs' is too large.\n");
  int64_t fnz = -1;
  EXPECT_EQ(ZLM_getafefnumnz(h->task, &fnz), 0);
  EXPECT_EQ(fnz, 0);

  // Variable 2 doesn't exist, while the row indices reached with these counts, 0 and then 0 and 1,
  // are valid. The refusal can therefore come only from the variable list.
  const int32_t listvars[] = {1, 2};
  const int64_t *listrows[] = {rows, rows};
  const double *listvals[] = {vals, vals};
  EXPECT_EQ(ZLM12_put_col_list(h, 2, listvars, nzs, listrows, listvals),
            ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_NE(lastmsg().find("'var_idxs'"), std::string::npos);

  const int64_t rowlist[] = {0, 4};
  const int32_t rnz[] = {0, 0};
  // Null entries are fine here because the matching counts are 0. The refusal concerns row 4
  // alone, and carries the library's own code and message for it.
  const int32_t *rv[] = {nullptr, nullptr};
  const double *rc[] = {nullptr, nullptr};
  EXPECT_EQ(ZLM12_put_row_list(h, 2, rowlist, rnz, rv, rc), ZLM_RES_ERR_AFE_INVALID_INDEX);
  EXPECT_EQ(lastmsg(),
            "The affine expression index '4' is invalid. It should belong to the range [0,2[.\n");

  // Column 0 gets row 0, and column 1 gets rows 0 and 1. The total of exactly 3 also confirms that
  // the refused calls left no entries behind.
  const int64_t good[] = {0, 0, 1};
  ASSERT_EQ(ZLM12_put_col_slice(h, 0, 2, nzs, good, vals), 0);
  EXPECT_EQ(ZLM_getafefnumnz(h->task, &fnz), 0);
  EXPECT_EQ(fnz, 3);
}

// Constraint numbers carry through the whole test: 0 to 2 are the empty ones, 3 is the free-domain
// one, and 4 and 5 are the cones. The later slices depend on these positions, so an append added
// in between would shift them.
TEST_F(SnakeTest, ConstraintsAndTheirListReaders)
{
  ASSERT_EQ(ZLM12_append_rows(h, 16), 0);
  ASSERT_EQ(ZLM12_append_empty_cons(h, 3), 0);
  int64_t total = -1, doms[3] = {-1, -1, -1};
  EXPECT_EQ(ZLM12_get_con_slice_num_row(h, 0, 3, &total), 0);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(ZLM12_get_con_slice_domains(h, 0, 3, doms), 0);
  EXPECT_EQ(doms[2], 0);

  // The plural setters pass infinite entries of b as 0; the single append
  // passes b on to the library unchanged.
  int64_t free3 = -1;
  ASSERT_EQ(ZLM_appendrdomain(h->task, 3, &free3), 0);
  const int64_t rows3[] = {0, 1, 2};
  const double b[] = {1.0, kInf, -kInf};
  ASSERT_EQ(ZLM12_append_cons(h, 1, &free3, 3, rows3, b), 0);
  EXPECT_EQ(accb(h->task, 3), (std::vector<double>{1.0, 0.0, 0.0}));
  // The refused append leaves no constraint behind: the cones appended later are found at 4 and 5,
  // directly after constraint 3.
  EXPECT_NE(ZLM12_append_con(h, free3, 3, rows3, b), 0);

  // A scalar constraint on the handle's free domain gets the constant 1.
  int64_t r = -1, rplus = -1;
  ASSERT_EQ(ZLM12_get_domain_r(h, &r), 0);
  ASSERT_EQ(ZLM12_get_domain_rplus(h, &rplus), 0);
  ASSERT_EQ(ZLM12_put_scalar_con(h, 0, r, 4, 9.0), 0);
  EXPECT_EQ(accb(h->task, 0), (std::vector<double>{1.0}));
  // The same 9.0 is kept for this domain, while constraint 0 above stored 1.0 in its place.
  ASSERT_EQ(ZLM12_put_scalar_con(h, 1, rplus, 4, 9.0), 0);
  EXPECT_EQ(accb(h->task, 1), (std::vector<double>{9.0}));

  // Consecutive rows from the first one given.
  int64_t c3 = -1;
  ASSERT_EQ(ZLM12_get_domain_quadratic_cone(h, 3, &c3), 0);
  // Six rows shared by two cones of dimension 3: rows 10 to 12 go to the first and 13 to 15 to the
  // second.
  ASSERT_EQ(ZLM12_append_cons_seq(h, 2, c3, 10, 6, nullptr), 0);
  int64_t seq[6] = {};
  ASSERT_EQ(ZLM12_get_con_slice(h, 4, 2, 6, seq), 0);
  EXPECT_EQ(std::vector<int64_t>(seq, seq + 6), (std::vector<int64_t>{10, 11, 12, 13, 14, 15}));

  // Dimensions 1, 0 and 3 with a room of 3: the first whole, two of the third.
  int64_t cut[4] = {-1, -1, -1, -1};
  ASSERT_EQ(ZLM12_get_con_slice(h, 1, 3, 3, cut), 0);
  EXPECT_EQ(std::vector<int64_t>(cut, cut + 4), (std::vector<int64_t>{4, 0, 1, -1}));
  EXPECT_EQ(ZLM12_get_con_slice_domains(h, 0, -2, doms), 0);
  // There are six constraints, so first 5 is valid and the end 5 + 2 = 7 is not.
  EXPECT_EQ(ZLM12_get_con_slice_num_row(h, 5, 2, &total), ZLM_RES_ERR_LAST);
}

// Covers the nested layout of disjunctive constraints: terms per constraint, domains per term and
// rows per domain, held in flat arrays that are walked in step. Each reader takes a separate room
// for terms, domains and rows.
TEST_F(SnakeTest, DisjunctiveConstraintsAndTheirReaders)
{
  ASSERT_EQ(ZLM12_append_rows(h, 3), 0);
  int64_t rplus = -1, rzero = -1;
  ASSERT_EQ(ZLM12_get_domain_rplus(h, &rplus), 0);
  ASSERT_EQ(ZLM12_get_domain_rzero(h, &rzero), 0);
  ASSERT_EQ(ZLM12_append_empty_djcs(h, 2), 0);
  // Two constraints of one slice: (2 terms: rplus | rzero) and (1 term: rplus).
  const int64_t sizes[] = {1, 1, 1}, doms[] = {rplus, rzero, rplus}, rows[] = {0, 1, 2};
  const double b[] = {1, 2, 3};
  const int64_t terms[] = {2, 1};
  // The counts in terms split the flat arrays: constraint 0 takes the first two sizes, domains and
  // rows, and constraint 1 the third.
  ASSERT_EQ(ZLM12_put_djc_slice(h, 0, 2, 3, 3, 3, sizes, doms, rows, b, terms), 0);

  int64_t nt = -1, nd = -1, nr = -1;
  EXPECT_EQ(ZLM12_get_djc_info(h, 0, &nt, &nd, &nr), 0);
  EXPECT_EQ(nt, 2);
  EXPECT_EQ(nr, 2);
  EXPECT_EQ(ZLM12_get_djc_info(h, 2, &nt, &nd, &nr), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(ZLM12_get_djc_slice_info(h, 0, 2, &nt, &nd, &nr), 0);
  EXPECT_EQ(nt, 3);
  EXPECT_EQ(nd, 3);
  EXPECT_EQ(nr, 3);

  int64_t os[3] = {-1, -1, -1}, od[3] = {-1, -1, -1}, orows[3] = {-1, -1, -1}, per[2] = {-1, -1};
  double ob[3] = {0, 0, 0};
  // With each room at 0 the call succeeds and writes nothing.
  EXPECT_EQ(ZLM12_get_djc(h, 0, 0, 0, 0, os, od, orows, ob), 0);
  EXPECT_EQ(os[0], -1);
  // Only the room for rows is short, 2 for 3. It cuts the constants as well, so ob[2] stays 0
  // instead of 3, while the terms, domains and terms per constraint come back whole.
  EXPECT_EQ(ZLM12_get_djc_slice(h, 0, 2, 3, 3, 2, os, od, orows, ob, per), 0);
  EXPECT_EQ(std::vector<int64_t>(per, per + 2), (std::vector<int64_t>{2, 1}));
  EXPECT_EQ(std::vector<int64_t>(od, od + 3), (std::vector<int64_t>{rplus, rzero, rplus}));
  EXPECT_EQ(std::vector<int64_t>(orows, orows + 3), (std::vector<int64_t>{0, 1, -1}));
  EXPECT_EQ(ob[2], 0.0);

  // A failing put leaves the appended disjunctive constraint, empty.
  const int64_t badrow[] = {9};
  // Row 9 doesn't exist among the 3 rows. Since the new constraint stays behind, a caller that
  // simply repeats the append would add one more.
  EXPECT_NE(ZLM12_append_djc(h, 1, 1, 1, &rplus, sizes, badrow, b), 0);
  EXPECT_EQ(ZLM12_get_num_djc(h), 3);
  EXPECT_EQ(ZLM12_get_djc_info(h, 2, &nt, &nd, &nr), 0);
  EXPECT_EQ(nt, 0);
}

// Element counts of matrix variables cover the lower triangle, n(n+1)/2: dimension 3 gives 6, and
// dimensions 3, 1 and 2 together give 6 + 1 + 3 = 10. The symmetric matrices are stored as
// triplets and counted by those.
TEST_F(SnakeTest, MatrixVariablesAndSymmetricMatrices)
{
  ASSERT_EQ(ZLM12_append_barvar(h, 3), 0);
  const int32_t dims[] = {1, 2};
  ASSERT_EQ(ZLM12_append_barvars(h, 2, dims), 0);
  int32_t d = -1;
  int64_t elements = -1;
  EXPECT_EQ(ZLM12_get_barvar_dim(h, 0, &d), 0);
  EXPECT_EQ(d, 3);
  EXPECT_EQ(ZLM12_get_barvar_slice_num_elm(h, 0, 1, &elements), 0);
  EXPECT_EQ(elements, 6);
  EXPECT_EQ(ZLM12_get_barvar_slice_num_elm(h, 0, 3, &elements), 0);
  EXPECT_EQ(elements, 10);
  int32_t got[2] = {-1, -1};
  EXPECT_EQ(ZLM12_get_barvar_slice_dims(h, 1, 2, got), 0);
  EXPECT_EQ(got[1], 2);
  EXPECT_EQ(ZLM12_get_barvar_dim(h, 3, &d), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);

  // Two matrices of 2 and 3 triplets; the second starts at position 2.
  const int32_t i2[] = {0, 1}, j2[] = {0, 1};
  const double v2[] = {1, 2};
  ASSERT_EQ(ZLM12_append_symmat(h, 2, 2, i2, j2, v2), 0);
  EXPECT_EQ(ZLM12_get_num_symmat(h), 1);
  const int32_t dims2[] = {3};
  const int64_t nz3[] = {3};
  const int32_t i3[] = {0, 1, 2}, j3[] = {0, 0, 2};
  const double v3[] = {3, 4, 5};
  ASSERT_EQ(ZLM12_append_symmats(h, 1, dims2, nz3, i3, j3, v3), 0);
  EXPECT_EQ(ZLM12_get_num_symmat(h), 2);
  int32_t sd[2] = {-1, -1};
  int64_t snz[2] = {-1, -1};
  EXPECT_EQ(ZLM12_get_symmat_slice_info(h, 0, 2, sd, snz), 0);
  EXPECT_EQ(sd[1], 3);
  EXPECT_EQ(snz[1], 3);
  // First 1 and count 2 end at 3, past the two matrices stored.
  EXPECT_EQ(ZLM12_get_symmat_slice_info(h, 1, 2, sd, snz), ZLM_RES_ERR_LAST);
  int32_t ri[5], ci[5];
  double vv[5];
  ASSERT_EQ(ZLM12_get_symmat_slice(h, 0, 2, 5, ri, ci, vv), 0);
  EXPECT_EQ(std::vector<double>(vv, vv + 5), (std::vector<double>{1, 2, 3, 4, 5}));
  // A room below the slice's triplets is refused before anything is written.
  vv[0] = -1;
  EXPECT_EQ(ZLM12_get_symmat_slice(h, 0, 2, 4, ri, ci, vv), ZLM_RES_ERR_ARG_IS_TOO_SMALL);
  EXPECT_EQ(vv[0], -1);
}

TEST_F(SnakeTest, ObjectiveRowAndSense)
{
  // A recognizable start value: with no objective row set, the getter reports isset as 0 and
  // leaves row alone, so callers must look at isset before using row.
  int64_t row = 42;
  int32_t isset = -1;
  ZLM12_get_obj_row(h, &row, &isset);
  EXPECT_EQ(isset, 0);
  EXPECT_EQ(row, 42);
  EXPECT_EQ(ZLM12_get_obj_sense(h), 0);
  // A sense other than the two known ones is ignored, which the getter shows by still returning 0.
  ZLM12_put_obj_sense(h, 2);
  EXPECT_EQ(ZLM12_get_obj_sense(h), 0);
  ASSERT_EQ(ZLM12_append_rows(h, 2), 0);
  // Rows count from 0, so with two rows 2 is the first index out of range and 1 the last valid
  // one.
  EXPECT_EQ(ZLM12_put_obj_row(h, 2), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(lastmsg(), "The index value 2 occurring in argument 'index' is too large.\n");
  EXPECT_EQ(ZLM12_put_obj_row(h, 1), 0);
  ZLM12_get_obj_row(h, &row, &isset);
  EXPECT_EQ(isset, 1);
  EXPECT_EQ(row, 1);
}
