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
