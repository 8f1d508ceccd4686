// JSON task files through the snake-case layer: the objective-row hint
// travels as the "objrow" member of "Task/INFO" and comes back on reading.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "snake_fixture.h"

namespace {

std::string tempfile(const char *name)
{
  const char *dir = std::getenv("ZOLMA_TEST_TMP");
  return std::string(dir ? dir : "/tmp") + "/" + std::to_string(getpid()) + name;
}

TEST_F(SnakeTest, JsonTaskFilesCarryTheObjectiveRow)
{
  ASSERT_GE(ZLM12_append_vars(h, 3), 0);
  const std::string path = tempfile("snake.jtask");
  ASSERT_EQ(ZLM12_write_task_to_file(h, path.c_str()), 0) << lastmsg();
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();
  const size_t info = json.find("\"Task/INFO\":{");
  ASSERT_NE(info, std::string::npos);
  EXPECT_NE(json.find("\"zolmaver\":[12,0,2],\"objrow\":\"", info), std::string::npos);

  zlm12_task *back = ZLM12_new_task();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ZLM12_read_from_file(back, path.c_str()), 0);
  EXPECT_EQ(ZLM12_get_num_var(back), 3);
  ZLM12_delete_task(back);
  std::remove(path.c_str());
}

}  // namespace
