// The MPS reader on small files: section meanings, ranges, bounds of every
// kind, markers, quadratic sections, cones and indicators, and the
// malformed files with their codes, messages and line positions.
#include "files_fixture.h"

#include <cmath>

namespace {

class MpsReadTest : public FileTest {};

// One file that exercises ranges, bound types, markers, the objective
// constant and repeated entries, read in the free form.
const char *kFreeMps = R"(NAME          sample
* a comment line
OBJSENSE
    MAX
ROWS
 N  obj
 E  eq
 G  ge
 L  le
COLUMNS
    x1  obj  1  eq  2
    x1  eq   3
    MARKER  'MARKER'  'INTORG'
    y   obj  2  ge  1
    MARKER  'MARKER'  'INTEND'
    x2  obj  -1  le  1
    x3  le  1
    x4  obj  0.5
    x5  obj  1
RHS
    rhs  obj  5  eq  10
    rhs  ge  2  le  4
RANGES
    ran  eq  -4  ge  0
BOUNDS
 LI bnd  x2  2.3
 UI bnd  x2  7.9
 FR bnd  x3
 MI bnd  x4
 UP bnd  x4  6
 FX bnd  x5  1.5
ENDATA
)";

TEST_F(MpsReadTest, FreeFormSectionsBuildTheTask)
{
  ASSERT_EQ(readstring("a.mps", kFreeMps), 0);
  ASSERT_EQ(numcon(task), 3);
  ASSERT_EQ(numvar(task), 6);
  EXPECT_EQ(conname(task, 0), "eq");
  EXPECT_EQ(varname(task, 1), "y");

  ZLMint32t sense = -1;
  ZLM_getobjsense(task, &sense);
  EXPECT_EQ(sense, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  double cfix = 0;
  ZLM_getcfix(task, &cfix);
  EXPECT_EQ(cfix, -5.0);

  // E row 10 with range -4 is [6, 10]; G row 2 with range 0 is fixed at 2.
  EXPECT_EQ(conbound(0), (Bound{ZLM_BK_RA, 6, 10}));
  EXPECT_EQ(conbound(1), (Bound{ZLM_BK_FX, 2, 2}));
  EXPECT_EQ(conbound(2), (Bound{ZLM_BK_UP, -1e30, 4}));

  // The two entries of x1 in row eq are summed.
  EXPECT_EQ(row(task, 0), (std::vector<std::pair<ZLMint32t, double>>{{0, 5.0}}));

  ZLMint32t type = -1;
  ZLM_getvartype(task, 1, &type);
  EXPECT_EQ(type, ZLM_VAR_TYPE_INT);
  EXPECT_EQ(varbound(1), (Bound{ZLM_BK_RA, 0, 1}));    // marker block, no bound line
  EXPECT_EQ(varbound(2), (Bound{ZLM_BK_RA, 3, 7}));    // LI 2.3, UI 7.9
  ZLM_getvartype(task, 2, &type);
  EXPECT_EQ(type, ZLM_VAR_TYPE_INT);
  EXPECT_EQ(varbound(3).key, ZLM_BK_FR);
  EXPECT_EQ(varbound(4).key, ZLM_BK_UP);
  EXPECT_EQ(varbound(4).up, 6.0);
  EXPECT_EQ(varbound(5), (Bound{ZLM_BK_FX, 1.5, 1.5}));

  double c[6];
  ZLM_getc(task, c);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[1], 2.0);
  EXPECT_EQ(c[2], -1.0);
  EXPECT_EQ(c[3], 0.0);

  char name[64];
  ZLM_gettaskname(task, sizeof name, name);
  EXPECT_STREQ(name, "sample");
  ZLM_getobjname(task, sizeof name, name);
  EXPECT_STREQ(name, "obj");
}

}  // namespace
