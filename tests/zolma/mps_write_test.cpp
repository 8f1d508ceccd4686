// The MPS writer: the lines it chooses (sense, version comment, ranged rows,
// the objective constant, integer bounds), generic names with their
// warnings, the CPLEX dialect, and round trips through the reader in both
// dialects checked through the task's get functions.
#include "files_fixture.h"

namespace {

class MpsWriteTest : public FileTest {
protected:
  // Named task: objective constant 7, an integer variable in [0, 1], a
  // ranged row [3, 8], a quadratic objective and a quadratic constraint,
  // variables with bounds of every kind and a legacy quadratic cone.
  void build()
  {
    ASSERT_EQ(ZLM_puttaskname(task, "demo"), 0);
    ASSERT_EQ(ZLM_putobjname(task, "cost"), 0);
    ASSERT_EQ(ZLM_appendvars(task, 6), 0);
    ASSERT_EQ(ZLM_appendcons(task, 3), 0);
    const char *vars[] = {"b", "lo", "up", "ra", "fr", "fx"};
    for (ZLMint32t j = 0; j < 6; ++j) ASSERT_EQ(ZLM_putvarname(task, j, vars[j]), 0);
    const char *cons[] = {"ranged", "le", "eq"};
    for (ZLMint32t i = 0; i < 3; ++i) ASSERT_EQ(ZLM_putconname(task, i, cons[i]), 0);
    ASSERT_EQ(ZLM_putvartype(task, 0, ZLM_VAR_TYPE_INT), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_RA, 0, 1), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_LO, -2, 1e30), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 2, ZLM_BK_UP, -1e30, 5), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 3, ZLM_BK_RA, 1, 9), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 4, ZLM_BK_FR, 0, 0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 5, ZLM_BK_FX, 2.5, 2.5), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_RA, 3, 8), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_UP, -1e30, 10), 0);
    ASSERT_EQ(ZLM_putconbound(task, 2, ZLM_BK_FX, 1, 1), 0);
    const ZLMint32t sub[] = {0, 1, 3, 4};
    const double val[] = {1, 2, -1, 0.5};
    ASSERT_EQ(ZLM_putarow(task, 0, 4, sub, val), 0);
    ASSERT_EQ(ZLM_putarow(task, 1, 2, sub + 1, val + 1), 0);
    ASSERT_EQ(ZLM_putaij(task, 2, 5, 1.0), 0);
    ASSERT_EQ(ZLM_putcj(task, 1, 1.5), 0);
    ASSERT_EQ(ZLM_putcj(task, 3, -0.1), 0);
    ASSERT_EQ(ZLM_putcfix(task, 7), 0);
    const ZLMint32t qi[] = {1, 3, 3};
    const ZLMint32t qj[] = {1, 1, 3};
    // 1/3 needs all its digits: the CPLEX dialect once wrote the halves of
    // the quadratic rows with six, and read back 0.333334.
    const double qv[] = {2, 1.0 / 3, 1};
    ASSERT_EQ(ZLM_putqobj(task, 3, qi, qj, qv), 0);
    ASSERT_EQ(ZLM_putqconk(task, 1, 2, qi, qj, qv), 0);
  }

  std::string write(const std::string &name)
  {
    const std::string path = tmpfile(name);
    EXPECT_EQ(ZLM_writedata(task, path.c_str()), 0);
    return path;
  }

  // Compares the problem data of two tasks.
  void expectsame(ZLMtask_t a, ZLMtask_t b)
  {
    ASSERT_EQ(numcon(a), numcon(b));
    ASSERT_EQ(numvar(a), numvar(b));
    for (ZLMint32t i = 0; i < numcon(a); ++i) {
      Bound x{}, y{};
      ZLM_getconbound(a, i, &x.key, &x.lo, &x.up);
      ZLM_getconbound(b, i, &y.key, &y.lo, &y.up);
      EXPECT_EQ(x, y) << i;
      EXPECT_EQ(row(a, i), row(b, i)) << i;
      EXPECT_EQ(conname(a, i), conname(b, i));
    }
    for (ZLMint32t j = 0; j < numvar(a); ++j) {
      Bound x{}, y{};
      ZLM_getvarbound(a, j, &x.key, &x.lo, &x.up);
      ZLM_getvarbound(b, j, &y.key, &y.lo, &y.up);
      EXPECT_EQ(x, y) << j;
      ZLMint32t ta = 0, tb = 0;
      ZLM_getvartype(a, j, &ta);
      ZLM_getvartype(b, j, &tb);
      EXPECT_EQ(ta, tb) << j;
      double ca = 0, cb = 0;
      ZLM_getcj(a, j, &ca);
      ZLM_getcj(b, j, &cb);
      EXPECT_EQ(ca, cb) << j;
    }
    double fa = 0, fb = 0;
    ZLM_getcfix(a, &fa);
    ZLM_getcfix(b, &fb);
    EXPECT_EQ(fa, fb);
    EXPECT_EQ(quadratic(a, -1), quadratic(b, -1));
    for (ZLMint32t i = 0; i < numcon(a); ++i) EXPECT_EQ(quadratic(a, i), quadratic(b, i)) << i;
  }

  // Quadratic terms of the objective (k = -1) or constraint k, sorted.
  std::vector<std::tuple<ZLMint32t, ZLMint32t, double>> quadratic(ZLMtask_t t, ZLMint32t k)
  {
    ZLMint32t n = 0;
    if (k < 0)
      ZLM_getnumqobjnz(t, &n);
    else
      ZLM_getnumqconknz(t, k, &n);
    std::vector<ZLMint32t> qi(n + 1), qj(n + 1);
    std::vector<double> qv(n + 1);
    if (k < 0)
      ZLM_getqobj(t, n, &n, qi.data(), qj.data(), qv.data());
    else
      ZLM_getqconk(t, k, n, &n, qi.data(), qj.data(), qv.data());
    std::vector<std::tuple<ZLMint32t, ZLMint32t, double>> q;
    for (ZLMint32t e = 0; e < n; ++e) q.emplace_back(qi[e], qj[e], qv[e]);
    std::sort(q.begin(), q.end());
    return q;
  }
};

TEST_F(MpsWriteTest, LinesOfANamedTask)
{
  build();
  const std::string text = readtext(write("named.mps"));
  int32_t major = 0, minor = 0, revision = 0;
  ZLM_getversion(&major, &minor, &revision);
  const std::string comment = "* Written by ZOLMA version " + std::to_string(major) + "." +
                              std::to_string(minor) + "." + std::to_string(revision) + "\n";
  EXPECT_NE(text.find("NAME           demo\n"), std::string::npos) << text;
  EXPECT_NE(text.find(comment), std::string::npos);
  EXPECT_NE(text.find("OBJSENSE\n    MIN\n"), std::string::npos);
  EXPECT_NE(text.find(" G  ranged\n"), std::string::npos);
  EXPECT_NE(text.find("    rhs       ranged    3\n"), std::string::npos);
  EXPECT_NE(text.find("    ran       ranged    5\n"), std::string::npos);
  EXPECT_NE(text.find("    rhs       cost      -7\n"), std::string::npos);
  EXPECT_NE(text.find(" BV bound     b       \n"), std::string::npos);
  EXPECT_NE(text.find(" MI bound     up      \n UP bound     up        5\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 7), "ENDATA\n");
}

TEST_F(MpsWriteTest, FreeAndCplexDialectsRoundTrip)
{
  build();
  for (ZLMint32t dialect : {ZLM_MPS_FORMAT_FREE, ZLM_MPS_FORMAT_CPLEX}) {
    SCOPED_TRACE(dialect);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_MPS_FORMAT, dialect), 0);
    const std::string path = write("trip.mps");
    ZLMtask_t other = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &other), 0);
    ASSERT_EQ(ZLM_readdata(other, path.c_str()), 0) << readtext(path);
    expectsame(task, other);
    ASSERT_EQ(ZLM_deletetask(&other), 0);
  }
}

// Integer variables of every bound key keep their bounds and their type in
// both dialects. The CPLEX dialect once wrote an integer upper key as a bare
// UP line (read back with lower bound 0: u = -3 made the problem infeasible)
// and a fixed integer without markers (read back continuous). A fixed
// variable may come back as a range of one point.
TEST_F(MpsWriteTest, IntegerBoundsRoundTripInBothDialects)
{
  const Bound bounds[] = {{ZLM_BK_LO, -2, 1e30}, {ZLM_BK_UP, -1e30, 5}, {ZLM_BK_UP, -1e30, -3},
                          {ZLM_BK_FX, 3, 3},     {ZLM_BK_FX, -4, -4},   {ZLM_BK_FR, -1e30, 1e30},
                          {ZLM_BK_RA, 0, 1},     {ZLM_BK_RA, -1, 7},    {ZLM_BK_LO, 0, 1e30}};
  const ZLMint32t n = sizeof bounds / sizeof *bounds;
  ASSERT_EQ(ZLM_putobjname(task, "obj"), 0);
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 10), 0);
  for (ZLMint32t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putvarname(task, j, ("x" + std::to_string(j)).c_str()), 0);
    ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
    ASSERT_EQ(ZLM_putvarbound(task, j, bounds[j].key, bounds[j].lo, bounds[j].up), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, j, 1.0), 0);
  }
  for (ZLMint32t dialect : {ZLM_MPS_FORMAT_FREE, ZLM_MPS_FORMAT_CPLEX}) {
    SCOPED_TRACE(dialect);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_MPS_FORMAT, dialect), 0);
    const std::string path = write("integers.mps");
    ZLMtask_t other = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &other), 0);
    ASSERT_EQ(ZLM_readdata(other, path.c_str()), 0) << readtext(path);
    for (ZLMint32t j = 0; j < n; ++j) {
      Bound b{};
      ZLMint32t type = 0;
      ZLM_getvarbound(other, j, &b.key, &b.lo, &b.up);
      ZLM_getvartype(other, j, &type);
      if (b.key == ZLM_BK_RA && b.lo == b.up) b.key = ZLM_BK_FX;
      EXPECT_EQ(b, bounds[j]) << j << "\n" << readtext(path);
      EXPECT_EQ(type, ZLM_VAR_TYPE_INT) << j;
    }
    ASSERT_EQ(ZLM_deletetask(&other), 0);
  }
}

TEST_F(MpsWriteTest, ConesRoundTripInBothDialects)
{
  ASSERT_EQ(ZLM_appendvars(task, 6), 0);
  ASSERT_EQ(ZLM_putvarboundsliceconst(task, 0, 6, ZLM_BK_LO, 0, 1e30), 0);
  const ZLMint32t quad[] = {0, 1, 2};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 3, quad), 0);
  const ZLMint32t rquad[] = {5, 3, 4};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_RQUAD, 0.0, 3, rquad), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_GENERIC_NAMES, 1), 0);

  ZLMtask_t other = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &other), 0);
  ASSERT_EQ(ZLM_readdata(other, write("cones.mps").c_str()), 0);
  ZLMint32t numcone = 0, ct = -1, nummem = 0, mem[3];
  double par = 0;
  ZLM_getnumcone(other, &numcone);
  ASSERT_EQ(numcone, 2);
  ASSERT_EQ(ZLM_getcone(other, 1, &ct, &par, &nummem, mem), 0);
  EXPECT_EQ(ct, ZLM_CT_RQUAD);
  EXPECT_EQ(std::vector<ZLMint32t>(mem, mem + 3), std::vector<ZLMint32t>({5, 3, 4}));

  // The CPLEX dialect writes each cone as an L row with a QCMATRIX:
  // -x0^2 + x1^2 + x2^2 <= 0 comes back as the quadratic row of the cone.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_MPS_FORMAT, ZLM_MPS_FORMAT_CPLEX), 0);
  ASSERT_EQ(ZLM_readdata(other, write("cplex.mps").c_str()), 0);
  ASSERT_EQ(numcon(other), 2);
  Bound b{};
  ZLM_getconbound(other, 0, &b.key, &b.lo, &b.up);
  EXPECT_EQ(b, (Bound{ZLM_BK_UP, -1e30, 0}));
  EXPECT_EQ(quadratic(other, 0),
            (std::vector<std::tuple<ZLMint32t, ZLMint32t, double>>{{0, 0, -2.0}, {1, 1, 2.0},
                                                                    {2, 2, 2.0}}));
  ASSERT_EQ(ZLM_deletetask(&other), 0);

  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  const ZLMint32t pow[] = {6, 7, 8};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_PPOW, 0.5, 3, pow), 0);
  EXPECT_EQ(ZLM_writedata(task, tmpfile("pow.mps").c_str()),
            ZLM_RES_ERR_MPS_WRITE_CPLEX_INVALID_CONE_TYPE);
}

// The CPLEX dialect makes a row of each cone under the cone's name: a cone
// named like a constraint or the objective once gave a file with two rows
// of one name, which the reader refuses (1112). Such names now make the
// file generic; a cone name of its own stays.
TEST_F(MpsWriteTest, CplexConeRowsHaveNamesOfTheirOwn)
{
  struct Case {
    const char *cone;
    const char *row;  // the cone's row in the file read back
  };
  const Case cases[] = {{"c", "K1"}, {"obj", "K1"}, {"k", "k"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cone);
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    ASSERT_EQ(ZLM_putobjname(t, "obj"), 0);
    ASSERT_EQ(ZLM_appendvars(t, 3), 0);
    ASSERT_EQ(ZLM_appendcons(t, 1), 0);
    const char *vars[] = {"x", "y", "z"};
    for (ZLMint32t j = 0; j < 3; ++j) ASSERT_EQ(ZLM_putvarname(t, j, vars[j]), 0);
    ASSERT_EQ(ZLM_putvarboundsliceconst(t, 0, 3, ZLM_BK_LO, 0, 1e30), 0);
    ASSERT_EQ(ZLM_putconname(t, 0, "c"), 0);
    ASSERT_EQ(ZLM_putaij(t, 0, 1, 1.0), 0);
    ASSERT_EQ(ZLM_putconbound(t, 0, ZLM_BK_FX, 1, 1), 0);
    const ZLMint32t members[] = {0, 1, 2};
    ASSERT_EQ(ZLM_appendcone(t, ZLM_CT_QUAD, 0.0, 3, members), 0);
    ASSERT_EQ(ZLM_putconename(t, 0, c.cone), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_WRITE_MPS_FORMAT, ZLM_MPS_FORMAT_CPLEX), 0);
    const std::string path = tmpfile("conerows.mps");
    ASSERT_EQ(ZLM_writedata(t, path.c_str()), 0);
    ZLMtask_t back = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &back), 0);
    ASSERT_EQ(ZLM_readdata(back, path.c_str()), 0) << readtext(path);
    ASSERT_EQ(numcon(back), 2);
    EXPECT_EQ(conname(back, 1), c.row);
    ASSERT_EQ(ZLM_deletetask(&back), 0);
    ASSERT_EQ(ZLM_deletetask(&t), 0);
  }
}

TEST_F(MpsWriteTest, UnfitNamesMakeTheFileGeneric)
{
  build();
  struct Case {
    const char *what;
    void (*spoil)(ZLMtask_t);
    ZLMrescodee warning;
  };
  const Case cases[] = {
      {"no objective name", [](ZLMtask_t t) { ZLM_putobjname(t, ""); },
       ZLM_RES_WRN_INVALID_MPS_OBJ_NAME},
      {"blank in a name", [](ZLMtask_t t) { ZLM_putvarname(t, 1, "l o"); },
       ZLM_RES_WRN_INVALID_MPS_NAME},
      {"row named like the objective", [](ZLMtask_t t) { ZLM_putconname(t, 1, "cost"); },
       ZLM_RES_WRN_USING_GENERIC_NAMES},
      // Once refused with 4500 by the search for the objective among them.
      {"two rows of one name", [](ZLMtask_t t) { ZLM_putconname(t, 1, "ranged"); },
       ZLM_RES_WRN_USING_GENERIC_NAMES},
      {"two columns of one name", [](ZLMtask_t t) { ZLM_putvarname(t, 1, "b"); },
       ZLM_RES_WRN_USING_GENERIC_NAMES},
      // Two names of 600 characters and a number exceed the reader's line
      // of 1024: the file once kept them and could not be read back.
      {"names too long for the reader's lines",
       [](ZLMtask_t t) {
         ZLM_putvarname(t, 1, std::string(600, 'l').c_str());
         ZLM_putconname(t, 1, std::string(600, 'r').c_str());
       },
       ZLM_RES_WRN_INVALID_MPS_NAME},
      // The NAME line once carried these as they were: the line break
      // split it and the reader failed with 1101 on the rest; the reader
      // cut the blanks and the carriage return.
      {"task name with a line break", [](ZLMtask_t t) { ZLM_puttaskname(t, "de\nmo"); },
       ZLM_RES_WRN_INVALID_MPS_NAME},
      {"task name after a blank", [](ZLMtask_t t) { ZLM_puttaskname(t, " de mo"); },
       ZLM_RES_WRN_INVALID_MPS_NAME},
      {"task name before a blank", [](ZLMtask_t t) { ZLM_puttaskname(t, "de mo "); },
       ZLM_RES_WRN_INVALID_MPS_NAME},
      {"task name before a carriage return", [](ZLMtask_t t) { ZLM_puttaskname(t, "de\rmo\r"); },
       ZLM_RES_WRN_INVALID_MPS_NAME},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_clonetask(task, &t), 0);
    c.spoil(t);
    const std::string path = tmpfile("generic.mps");
    ASSERT_EQ(ZLM_writedata(t, path.c_str()), 0);
    EXPECT_EQ(lastresponse(t).code, c.warning);
    const std::string text = readtext(path);
    EXPECT_NE(text.find(" N  OBJ\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" G  C1\n"), std::string::npos);
    EXPECT_NE(text.find("    X1        OBJ       0\n"), std::string::npos);
    EXPECT_EQ(text.find("demo"), std::string::npos);
    ZLMtask_t back = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &back), 0);
    EXPECT_EQ(ZLM_readdata(back, path.c_str()), 0);
    EXPECT_EQ(numvar(back), numvar(t));
    ASSERT_EQ(ZLM_deletetask(&back), 0);
    ASSERT_EQ(ZLM_deletetask(&t), 0);
  }
}

// Task names that the NAME line carries whole keep the task's own names.
TEST_F(MpsWriteTest, TaskNamesOfTheNameLineComeBack)
{
  build();
  for (const char *taskname : {"de mo", "de  mo", "de\tmo", "de\rmo", "\tdemo", "d\x01\x7f"}) {
    SCOPED_TRACE(taskname);
    ASSERT_EQ(ZLM_puttaskname(task, taskname), 0);
    const std::string path = write("taskname.mps");
    EXPECT_EQ(lastresponse(task).code, 0);
    ZLMtask_t back = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &back), 0);
    ASSERT_EQ(ZLM_readdata(back, path.c_str()), 0);
    char name[64] = {};
    ASSERT_EQ(ZLM_gettaskname(back, sizeof name, name), 0);
    EXPECT_EQ(std::string(name), taskname);
    EXPECT_EQ(conname(back, 0), "ranged");
    ASSERT_EQ(ZLM_deletetask(&back), 0);
  }
}

TEST_F(MpsWriteTest, RefusesWhatMpsCannotHold)
{
  ASSERT_EQ(ZLM_putobjname(task, "obj"), 0);
  const ZLMint32t dim = 2;
  ASSERT_EQ(ZLM_appendbarvars(task, 1, &dim), 0);
  const std::string path = tmpfile("sdp.mps");
  EXPECT_EQ(ZLM_writedata(task, path.c_str()), ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_SYM_MAT);
  EXPECT_EQ(readtext(path), "");
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS, 1), 0);
  EXPECT_EQ(ZLM_writedata(task, path.c_str()), 0);
}

}  // namespace
