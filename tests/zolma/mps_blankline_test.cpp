// Lines of blanks only in the free MPS form: they are data lines whose
// fields are all empty, so a section that ignores empty pairs reads on and
// the others refuse them with the code of the empty name, not as a
// malformed header.
#include "files_fixture.h"

#include <string>

namespace {

class MpsBlankLineTest : public FileTest {};

// A small task whose RANGES, SETS or OBJSENSE data may hold a blank line.
std::string withblank(const std::string &before, const std::string &after)
{
  return "NAME t\n" + before + "ROWS\n N obj\n L c1\nCOLUMNS\n x obj 1 c1 1\nRHS\n rhs c1 4\n" +
         after + "ENDATA\n";
}

TEST_F(MpsBlankLineTest, BlankLineIsADataLineWithEmptyFields)
{
  struct Case {
    const char *name;
    std::string text;
    ZLMrescodee code;
  };
  const Case cases[] = {
      {"ranges", withblank("", "RANGES\n r c1 3\n   \n"), ZLM_RES_OK},
      {"sets", withblank("", "SETS\n  \n"), ZLM_RES_OK},
      {"columns", "NAME t\nROWS\n N obj\nCOLUMNS\n   \n x obj 1\nENDATA\n",
       ZLM_RES_ERR_MPS_NULL_VAR_NAME},
      {"rhs", "NAME t\nROWS\n N obj\nCOLUMNS\n x obj 1\nRHS\n \nENDATA\n",
       ZLM_RES_ERR_MPS_NULL_CON_NAME},
      {"sense", withblank("OBJSENSE\n    \n", ""), ZLM_RES_ERR_MPS_INVALID_OBJSENSE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readstring("blank.mps", c.text), c.code);
  }
  // The blank line after the RANGES entry belongs to no chosen vector.
  ASSERT_EQ(readstring("blank.mps", cases[0].text), ZLM_RES_OK);
  EXPECT_EQ(conbound(0), (Bound{ZLM_BK_RA, 1, 4}));
}

}  // namespace

namespace {

// A line of blanks that comes first in RHS, RANGES or BOUNDS is the first
// data line, so it chooses the vector of the empty name (the message names
// it); lines of any other vector are then left out without a message, as
// every unchosen vector's are. RHS and BOUNDS refuse the chosen line's
// empty row or column name; RANGES ignores its empty pairs and reads on.
TEST_F(MpsBlankLineTest, ABlankFirstLineChoosesTheEmptyVector)
{
  const std::string head = "NAME t\nROWS\n N obj\n L c1\nCOLUMNS\n x obj 1 c1 1\n";
  const struct {
    const char *name;
    std::string text;
    ZLMrescodee code;
    const char *message;
  } cases[] = {
      {"rhs", head + "RHS\n  \n rhs c1 4\nENDATA\n", ZLM_RES_ERR_MPS_NULL_CON_NAME,
       "Using '' as rhs vector\n"},
      {"ranges", head + "RHS\n rhs c1 4\nRANGES\n   \n r c1 3\nENDATA\n", ZLM_RES_OK,
       "Using '' as range vector\n"},
      {"bounds", head + "RHS\n rhs c1 4\nBOUNDS\n  \n UP bnd x 4\nENDATA\n",
       ZLM_RES_ERR_MPS_UNDEF_VAR_NAME, "Using '' as bound vector\n"},
  };
  Sink sink;  // outlives every task linked to it
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ZLM_deletetask(&task), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    sink.pieces.clear();
    link(ZLM_STREAM_MSG, sink);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 10), 0);
    EXPECT_EQ(readstring("blank.mps", c.text), c.code);
    EXPECT_NE(sink.all().find(c.message), std::string::npos) << sink.all();
  }
  // The range of vector r was left out: c1 keeps its right-hand side only.
  EXPECT_EQ(readstring("blank.mps", cases[1].text), ZLM_RES_OK);
  EXPECT_EQ(conbound(0), (Bound{ZLM_BK_UP, -1e30, 4}));
}

}  // namespace
