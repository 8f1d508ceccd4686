// Domains through the exported functions: the dimension rule of every type
// with its texts, the capacity's growth, power-cone parameters, queries,
// cloning, the writer's export and the projections.
#include "probdata_fixture.h"

#include "zolma/zolmadomain.h"

#include <cmath>
#include <functional>

namespace {

using Append = std::function<ZLMrescodee(ZLMtask_t, ZLMint64t, ZLMint64t *)>;

// Adds nothing to the base; the type gives these tests their own suite name. The task starts
// without domains, so the first append gets index 0.
class DomainTest : public ProbTest {};

TEST_F(DomainTest, DimensionRuleOfEveryType)
{
  const char *atleast0 = "The dimension -1 is invalid for this domain. It should be at least 0.\n";
  const char *atleast1 = "The dimension 0 is invalid for this domain. It should be at least 1.\n";
  struct Case {
    Append append;
    ZLMint64t n;
    ZLMrescodee code;
    const char *message;
  };
  // A scaled-vectorized PSD cone of order d has d(d+1)/2 entries, so 1, 3, 6 and 10 pass for d = 1
  // to 4, while 2, 4 and 5 match no order and fail. Dimension 0 fails with the other text, since
  // the lower bound has a code of its own.
  const Case cases[] = {
      {ZLM_appendrdomain, 0, 0, nullptr},
      {ZLM_appendrdomain, -1, 20401, atleast0},
      {ZLM_appendrzerodomain, -1, 20401, atleast0},
      {ZLM_appendrplusdomain, -1, 20401, atleast0},
      {ZLM_appendrminusdomain, 2, 0, nullptr},
      {ZLM_appendquadraticconedomain, 0, 20401, atleast1},
      {ZLM_appendquadraticconedomain, 1, 0, nullptr},
      {ZLM_appendrquadraticconedomain, 0, 20401, atleast1},
      {ZLM_appendprimalgeomeanconedomain, 0, 20401, atleast1},
      {ZLM_appenddualgeomeanconedomain, 4, 0, nullptr},
      {ZLM_appendsvecpsdconedomain, 0, 20401, atleast1},
      {ZLM_appendsvecpsdconedomain, 1, 0, nullptr},
      {ZLM_appendsvecpsdconedomain, 3, 0, nullptr},
      {ZLM_appendsvecpsdconedomain, 6, 0, nullptr},
      {ZLM_appendsvecpsdconedomain, 10, 0, nullptr},
      {ZLM_appendsvecpsdconedomain, 2, 20402,
       "The dimension 2 is invalid for a positive semi-definite cone domain.\n"},
      {ZLM_appendsvecpsdconedomain, 4, 20402, nullptr},
      {ZLM_appendsvecpsdconedomain, 5, 20402, nullptr},
  };
  // Counts the accepted appends only. The index returned must equal it, so a rejected append may
  // not use up an index.
  ZLMint64t expected = 0;
  for (const Case &c : cases) {
    ZLMint64t idx = -1;
    EXPECT_EQ(c.append(task, c.n, &idx), c.code) << c.n;
    if (c.code == 0) {
      EXPECT_EQ(idx, expected++);
      // This can hold after an earlier failure only because only() in the other branch leaves
      // reports empty.
      EXPECT_TRUE(reports.empty());
    } else {
      const Reported r = only();
      if (c.message) {
        EXPECT_EQ(r.message, c.message);
      }
    }
  }
  ZLMint64t num = 0, n = 0;
  EXPECT_EQ(ZLM_getnumdomain(task, &num), 0);
  EXPECT_EQ(num, expected);
  EXPECT_EQ(ZLM_getdomainn(task, num - 1, &n), 0);
  // The last accepted case is the PSD cone of dimension 10; the rejected ones after it left no
  // domain behind.
  EXPECT_EQ(n, 10);
  // The exponential cone takes no dimension, as it is fixed at 3, and the index output may be
  // null. num still holds the count from before this append, which makes it the new domain's
  // index.
  EXPECT_EQ(ZLM_appendprimalexpconedomain(task, nullptr), 0);
  ZLMint32t type = -1;
  EXPECT_EQ(ZLM_getdomaintype(task, num, &type), 0);
  EXPECT_EQ(type, ZLM_DOMAIN_PRIMAL_EXP_CONE);
  EXPECT_EQ(ZLM_getdomainn(task, num, &n), 0);
  EXPECT_EQ(n, 3);
}

TEST_F(DomainTest, CapacityDoublesFromOneAndMayGrowForARejectedAppend)
{
  std::vector<int64_t> rooms;
  for (int k = 0; k < 5; ++k) {
    ASSERT_EQ(ZLM_appendrdomain(task, 1, nullptr), 0);
    // Read after each append, so the list shows when room is made: a full capacity doubles at the
    // 2nd, 3rd and 5th append, and the 4th still fits.
    rooms.push_back(zolmadat_getmaxnumdomain(task));
    if (k == 0) {
      // Named while the capacity is 1, so the name has to survive the growth to 2, 4 and 8.
      ASSERT_EQ(ZLM_putdomainname(task, 0, "first"), 0);
    }
  }
  EXPECT_EQ(rooms, (std::vector<int64_t>{1, 2, 4, 4, 8}));
  // Names move with the growing capacity; new domains have none.
  char name[16];
  EXPECT_EQ(ZLM_getdomainname(task, 0, sizeof name, name), 0);
  EXPECT_STREQ(name, "first");
  EXPECT_EQ(ZLM_getdomainname(task, 4, sizeof name, name), 0);
  EXPECT_STREQ(name, "");
  // Five domains plus three fill the capacity of 8 exactly, so the next append needs room.
  for (int k = 0; k < 3; ++k) ASSERT_EQ(ZLM_appendrdomain(task, 1, nullptr), 0);
  // Dimension 0 is refused and the count stays 8, yet the capacity has gone to 16. Callers can't
  // take an unchanged capacity as a sign of a failed append.
  EXPECT_EQ(ZLM_appendquadraticconedomain(task, 0, nullptr), 20401);
  EXPECT_EQ(zolmadat_getmaxnumdomain(task), 16);
  ZLMint64t num = 0;
  EXPECT_EQ(ZLM_getnumdomain(task, &num), 0);
  EXPECT_EQ(num, 8);
  // The capacity only grows.
  EXPECT_EQ(ZLM_putmaxnumdomain(task, 3), 0);
  EXPECT_EQ(zolmadat_getmaxnumdomain(task), 16);
  // An explicit maximum is taken as given: 40, not the next doubling to 32 or 64.
  EXPECT_EQ(ZLM_putmaxnumdomain(task, 40), 0);
  EXPECT_EQ(zolmadat_getmaxnumdomain(task), 40);
}

TEST_F(DomainTest, PowerConeChecksAndWeights)
{
  struct Case {
    ZLMint64t n, nleft;
    std::vector<double> alpha;
    ZLMrescodee code;
    const char *message;
  };
  const double nan = std::nan("");
  // The left dimension has to lie in [1,n[, so 3 of 3 fails as well as 0. Zero weights get the
  // code for not strictly positive, NaN and infinity the one for invalid. With {nan, -1} the
  // report names alpha[0], the first bad weight.
  const Case cases[] = {
      {0,
       1,
       {1.0},
       20401,
       "The dimension 0 is invalid for this domain. It should be at least 1.\n"},
      {3,
       3,
       {1, 1, 1},
       20406,
       "The left dimension '3' is invalid. It should belong to the range [1,3[.\n"},
      {3,
       0,
       {},
       20406,
       "The left dimension '0' is invalid. It should belong to the range [1,3[.\n"},
      {3, 2, {1, 0}, 20405, "The value of alpha[1] not strictly positive.\n"},
      {3, 2, {nan, -1}, 20404, "The value of alpha[0] is invalid.\n"},
      {3, 2, {1, INFINITY}, 20404, "The value of alpha[1] is invalid.\n"},
  };
  for (const Case &c : cases) {
    // In the case with left dimension 0 the weight list is empty and data() may be null; that is
    // fine, because the left dimension is refused and no weight is needed.
    EXPECT_EQ(ZLM_appendprimalpowerconedomain(task, c.n, c.nleft, c.alpha.data(), nullptr), c.code);
    EXPECT_EQ(only().message, c.message);
  }
  ZLMint64t idx = -1;
  const double alpha[2] = {3.0, 1.0};
  // The dual power cone shares the info and alpha getters with the primal one. The six failures
  // above added nothing, so this is domain 0.
  ASSERT_EQ(ZLM_appenddualpowerconedomain(task, 5, 2, alpha, &idx), 0);
  ZLMint64t n = 0, nleft = 0;
  EXPECT_EQ(ZLM_getpowerdomaininfo(task, idx, &n, &nleft), 0);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(nleft, 2);
  double back[2] = {0, 0};
  EXPECT_EQ(ZLM_getpowerdomainalpha(task, idx, back), 0);
  EXPECT_EQ(back[0], 3.0);  // stored as given, not normalized
  EXPECT_EQ(back[1], 1.0);
  // Null outputs are allowed in both getters and are simply skipped.
  EXPECT_EQ(ZLM_getpowerdomainalpha(task, idx, nullptr), 0);
  EXPECT_EQ(ZLM_getpowerdomaininfo(task, idx, nullptr, nullptr), 0);

  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 3, nullptr), 0);
  // idx + 1 is the quadratic cone just added: a valid index of the wrong type, which has a
  // different code from an index out of range.
  EXPECT_EQ(ZLM_getpowerdomainalpha(task, idx + 1, back), 20403);
  EXPECT_EQ(only().message, "The domain 1 is not a power cone domain.\n");
  EXPECT_EQ(ZLM_getdomaintype(task, 2, nullptr), 20400);
  EXPECT_EQ(only().message,
            "The domain index '2' is invalid. It should belong to the range [0,2[.\n");
}

TEST_F(DomainTest, SequenceOfPowerConesStopsAtTheFirstFailure)
{
  // The third cone has n = 2 and left dimension 2, outside [1,2[, and is there to fail in the call
  // with three cones.
  const ZLMint64t n[3] = {3, 4, 2};
  const ZLMint64t nleft[3] = {1, 2, 2};
  // The weights of all cones stand one after another, split by nleft: cone 0 takes 0.5, cone 1
  // takes 1.0 and 2.0, and cone 2 would take the last two.
  const double alpha[5] = {0.5, 1.0, 2.0, 1.0, 1.0};
  ZLMint64t idx[3] = {-1, -1, -1};
  EXPECT_EQ(ZLM_appendprimalpowerconedomainseq(task, 2, n, nleft, alpha, idx), 0);
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[1], 1);
  double back[2];
  EXPECT_EQ(ZLM_getpowerdomainalpha(task, 1, back), 0);
  EXPECT_EQ(back[0], 1.0);
  EXPECT_EQ(back[1], 2.0);
  EXPECT_EQ(ZLM_appenddualpowerconedomainseq(task, 2, n, nleft, alpha, nullptr), 0);
  // The call isn't undone on failure: the two cones before the bad one stay in the task.
  EXPECT_EQ(ZLM_appendprimalpowerconedomainseq(task, 3, n, nleft, alpha, idx), 20406);
  only();
  ZLMint64t num = 0;
  EXPECT_EQ(ZLM_getnumdomain(task, &num), 0);
  // Two primal cones, two dual ones, and two more from the call that failed at its third.
  EXPECT_EQ(num, 6);
}

TEST_F(DomainTest, CloneKeepsIndexesTypesSizesAndWeights)
{
  // The three domains below cover a size given by the caller, a size with weights, and a fixed
  // size.
  const double alpha[3] = {1.0, 2.0, 3.0};
  ASSERT_EQ(ZLM_appendrplusdomain(task, 2, nullptr), 0);
  ASSERT_EQ(ZLM_appendprimalpowerconedomain(task, 4, 3, alpha, nullptr), 0);
  ASSERT_EQ(ZLM_appenddualexpconedomain(task, nullptr), 0);
  ZLMtask_t copy = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &copy), 0);
  EXPECT_EQ(zolmadomain_clone(copy, task), 0);
  for (ZLMint64t d = 0; d < 3; ++d) {
    // The start values differ between the two tasks, so a getter that succeeds without writing
    // can't make the comparison pass.
    ZLMint32t t1 = -1, t2 = -2;
    ZLMint64t n1 = -1, n2 = -2;
    EXPECT_EQ(ZLM_getdomaintype(copy, d, &t1), 0);
    EXPECT_EQ(ZLM_getdomaintype(task, d, &t2), 0);
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(ZLM_getdomainn(copy, d, &n1), 0);
    EXPECT_EQ(ZLM_getdomainn(task, d, &n2), 0);
    EXPECT_EQ(n1, n2);
  }
  double back[3];
  EXPECT_EQ(ZLM_getpowerdomainalpha(copy, 1, back), 0);
  EXPECT_EQ(std::vector<double>(back, back + 3), std::vector<double>(alpha, alpha + 3));

  int64_t numint = 0, numweight = 0;
  // First of two steps: collect gives the lengths, and fill then writes into arrays the caller has
  // sized by them. Both read the copy, so they also check what the clone stored.
  EXPECT_EQ(zolmadomain_collect(copy, nullptr, &numint, &numweight), 0);
  EXPECT_EQ(numint, 3);
  EXPECT_EQ(numweight, 3);
  int32_t types[3];
  int64_t ints[3];
  double weights[3];
  EXPECT_EQ(zolmadomain_fill(copy, types, ints, weights), 0);
  // One integer for each domain, its dimension: 2, then 4 for the power cone and 3 for the
  // exponential one. Only the power cone adds weights.
  EXPECT_EQ((std::vector<int64_t>(ints, ints + 3)), (std::vector<int64_t>{2, 4, 3}));
  EXPECT_EQ(types[2], ZLM_DOMAIN_DUAL_EXP_CONE);
  EXPECT_EQ(ZLM_deletetask(&copy), 0);
}

TEST_F(DomainTest, ProjectionOntoTheLinearDomains)
{
  struct Case {
    ZLMrescodee (*append)(ZLMtask_t, ZLMint64t, ZLMint64t *);
    double p0, p1, distance;
  };
  // Expected results for x = (-1, 2). The zero domain moves both entries, by 1 and 2, and the
  // distance is 2: for these domains it is the largest change of an entry, not the Euclidean
  // length, which would be sqrt(5).
  const Case cases[] = {
      {ZLM_appendrdomain, -1, 2, 0},
      {ZLM_appendrzerodomain, 0, 0, 2},
      {ZLM_appendrplusdomain, 0, 2, 1},
      {ZLM_appendrminusdomain, -1, 0, 2},
  };
  const double x[2] = {-1.0, 2.0};
  for (const Case &c : cases) {
    ZLMint64t d = -1;
    ASSERT_EQ(c.append(task, 2, &d), 0);
    // Start values that no case expects, so an output left unwritten shows up.
    double p[2] = {9, 9}, distance = -1;
    EXPECT_EQ(zolmadomain_project(task, d, x, p, &distance), 0);
    // Exact comparison is fine here, because a projection onto these domains keeps an entry or
    // sets it to 0.
    EXPECT_EQ(p[0], c.p0);
    EXPECT_EQ(p[1], c.p1);
    EXPECT_EQ(distance, c.distance);
  }
}

TEST_F(DomainTest, ProjectionOntoCones)
{
  // Quadratic cone: a point inside stays; (0, 3, 4) goes to (2.5, 1.5, 2)
  // at distance 5 / sqrt(2).
  ZLMint64t q = -1;
  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 3, &q), 0);
  double p[3], distance = -1;
  // 5 equals the length of (3, 4), so the point lies right on the boundary. It must count as a
  // member and come back bit for bit with distance exactly 0.
  const double inside[3] = {5, 3, 4};
  EXPECT_EQ(zolmadomain_project(task, q, inside, p, &distance), 0);
  EXPECT_EQ((std::vector<double>(p, p + 3)), (std::vector<double>(inside, inside + 3)));
  EXPECT_EQ(distance, 0.0);
  const double outside[3] = {0, 3, 4};
  // The tail has length 5 and the head is 0, so the new head is (0 + 5) / 2 = 2.5 and the tail
  // shrinks by 2.5 / 5. Unlike for the linear domains, the distance here is Euclidean.
  EXPECT_EQ(zolmadomain_project(task, q, outside, p, &distance), 0);
  EXPECT_NEAR(p[0], 2.5, 1e-12);
  EXPECT_NEAR(p[1], 1.5, 1e-12);
  EXPECT_NEAR(p[2], 2.0, 1e-12);
  EXPECT_NEAR(distance, 5.0 / std::sqrt(2.0), 1e-12);

  // Power cone x0^a0 x1^a1 >= |z|: the weights are normalized, so (2, 2)
  // acts as (1/2, 1/2); (1, 4, 2) lies on the boundary, (1, 4, 3) outside
  // goes to a point of the cone closer than the boundary point.
  ZLMint64t pow = -1;
  const double alpha[2] = {2.0, 2.0};
  ASSERT_EQ(ZLM_appendprimalpowerconedomain(task, 3, 2, alpha, &pow), 0);
  // sqrt(1 * 4) = 2 = |z|. Without normalizing, the left side would be 1 * 16 and the next point,
  // with z = 3, would pass as inside.
  const double onboundary[3] = {1, 4, 2};
  EXPECT_EQ(zolmadomain_project(task, pow, onboundary, p, &distance), 0);
  EXPECT_NEAR(distance, 0.0, 1e-9);
  const double above[3] = {1, 4, 3};
  EXPECT_EQ(zolmadomain_project(task, pow, above, p, &distance), 0);
  EXPECT_GT(distance, 0.0);
  // Going straight down to (1, 4, 2) costs exactly 1, so the nearest point has to be closer than
  // that.
  EXPECT_LT(distance, 1.0);
  // The result sits on the boundary, so the membership test needs a little slack for rounding.
  EXPECT_GE(std::sqrt(p[0] * p[1]) + 1e-9, std::fabs(p[2]));

  // Exponential cone x >= y exp(z / y): (3, 1, 1) is inside.
  ZLMint64t e = -1;
  ASSERT_EQ(ZLM_appendprimalexpconedomain(task, &e), 0);
  // 1 * exp(1 / 1) is about 2.718, below 3.
  const double expin[3] = {3, 1, 1};
  EXPECT_EQ(zolmadomain_project(task, e, expin, p, &distance), 0);
  EXPECT_NEAR(distance, 0.0, 1e-12);

  // Scaled-vectorized PSD cone of order 2: svec(X) = (X00, sqrt2 X10, X11).
  // X = [[1, 2], [2, 1]] has eigenvalues 3 and -1 with eigenvectors
  // (1, 1)/sqrt2 and (1, -1)/sqrt2; its projection is 1.5 [[1, 1], [1, 1]].
  ZLMint64t psd = -1;
  ASSERT_EQ(ZLM_appendsvecpsdconedomain(task, 3, &psd), 0);
  const double s2 = std::sqrt(2.0);
  const double indefinite[3] = {1, 2 * s2, 1};
  double pq[3];
  EXPECT_EQ(zolmadomain_project(task, psd, indefinite, pq, &distance), 0);
  EXPECT_NEAR(pq[0], 1.5, 1e-12);
  // The off-diagonal entry carries the factor sqrt2 in the result too; leaving it out would give
  // 1.5.
  EXPECT_NEAR(pq[1], 1.5 * s2, 1e-12);
  EXPECT_NEAR(pq[2], 1.5, 1e-12);
  EXPECT_NEAR(distance, 1.0, 1e-12);  // the dropped eigenvalue -1
  // Stands for [[2, 1], [1, 3]] with determinant 5, which is positive definite and so must come
  // back unchanged.
  const double definite[3] = {2, s2, 3};
  EXPECT_EQ(zolmadomain_project(task, psd, definite, pq, &distance), 0);
  EXPECT_NEAR(distance, 0.0, 1e-12);
  EXPECT_NEAR(pq[1], s2, 1e-12);

  // Order 3 through the general eigen-solver: the projection is positive
  // semidefinite and projecting it again changes nothing.
  ZLMint64t psd3 = -1;
  ASSERT_EQ(ZLM_appendsvecpsdconedomain(task, 6, &psd3), 0);
  const double x6[6] = {1, -3, 0.5, -2, 1, 0.25};
  double p6[6], pp6[6], d6 = 0, dd6 = 0;
  EXPECT_EQ(zolmadomain_project(task, psd3, x6, p6, &d6), 0);
  // Projects the first result instead of x6. A point of the cone is its own projection, so this
  // checks membership without computing eigenvalues here.
  EXPECT_EQ(zolmadomain_project(task, psd3, p6, pp6, &dd6), 0);
  EXPECT_GT(d6, 0.0);
  EXPECT_NEAR(dd6, 0.0, 1e-10);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(pp6[k], p6[k], 1e-10);
}

}  // namespace
