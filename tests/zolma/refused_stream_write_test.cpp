// A write through the caller's own function that a writer refuses (a
// solution value that PTF or OPF cannot hold, a name that is no UTF-8 text
// for JSON) hands the function nothing: the refusal comes before the first
// byte, also when the refused datum stands far behind the first buffer of
// output. A named file would be removed; a stream cannot take bytes back.
#include "task_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class RefusedStreamWriteTest : public TaskTest {
protected:
  void resettask()
  {
    ASSERT_EQ(ZLM_deletetask(&task), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  }
  // Enough long-named variables that the text before the last one's data
  // fills several write buffers; one row over all of them and a basic
  // solution whose last variable value is last (an infinite value makes the
  // objective value infinite too).
  void bigtask(double last, const char *lastname)
  {
    constexpr int n = 4000;
    ASSERT_EQ(ZLM_appendvars(task, n), 0);
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    ASSERT_EQ(ZLM_putvarboundsliceconst(task, 0, n, ZLM_BK_RA, 0, 1), 0);
    std::vector<ZLMint32t> sub(n);
    std::vector<double> val(n, 1.0);
    for (int j = 0; j < n; ++j) {
      sub[j] = j;
      const std::string name = "a_variable_with_a_long_name_" + std::to_string(j);
      ASSERT_EQ(ZLM_putvarname(task, j, j + 1 == n ? lastname : name.c_str()), 0);
    }
    ASSERT_EQ(ZLM_putarow(task, 0, n, sub.data(), val.data()), 0);
    ASSERT_EQ(ZLM_putclist(task, n, sub.data(), val.data()), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 10), 0);
    std::vector<ZLMint32t> skx(n, ZLM_SK_LOW), skn(n, 0);
    ZLMint32t skc[1] = {ZLM_SK_BAS};
    std::vector<double> xx(n, 0.0), slx(n, 0.0), sux(n, 0.0), snx(n, 0.0);
    xx[n - 1] = last;
    double xc[1] = {0}, y[1] = {0}, slc[1] = {0}, suc[1] = {0};
    ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, skc, skx.data(), skn.data(), xc, xx.data(), y, slc,
                              suc, slx.data(), sux.data(), snx.data()),
              0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PTF_WRITE_SOLUTIONS, 1), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPF_WRITE_SOLUTIONS, 1), 0);
  }
  ZLMrescodee write(ZLMint32t format, std::string *text)
  {
    text->clear();
    auto sink = [](void *handle, const void *data, size_t n) -> size_t {
      static_cast<std::string *>(handle)->append(static_cast<const char *>(data), n);
      return n;
    };
    return ZLM_writedatahandle(task, sink, text, format, ZLM_COMPRESS_NONE);
  }
};

TEST_F(RefusedStreamWriteTest, ARefusedWriteHandsOutNothing)
{
  const struct {
    const char *name;
    ZLMint32t format;
    double last;
    const char *lastname;
    ZLMrescodee code;
  } cases[] = {
      {"ptf nan", ZLM_DATA_FORMAT_PTF, std::nan(""), "last", ZLM_RES_ERR_NAN_IN_DOUBLE_DATA},
      {"ptf inf", ZLM_DATA_FORMAT_PTF, INFINITY, "last", ZLM_RES_ERR_INF_IN_DOUBLE_DATA},
      {"opf nan", ZLM_DATA_FORMAT_OP, std::nan(""), "last", ZLM_RES_ERR_NAN_IN_DOUBLE_DATA},
      {"opf inf", ZLM_DATA_FORMAT_OP, -INFINITY, "last", ZLM_RES_ERR_INF_IN_DOUBLE_DATA},
      {"json name", ZLM_DATA_FORMAT_JSON_TASK, 0.5, "bad\xff", ZLM_RES_ERR_INVALID_UTF8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    resettask();
    bigtask(c.last, c.lastname);
    std::string text;
    EXPECT_EQ(write(c.format, &text), c.code);
    EXPECT_EQ(text.size(), 0u);
    // The same task with a datum the format holds is written whole, and its
    // text is longer than the buffers that a late refusal would have sent.
    resettask();
    bigtask(0.5, "last");
    ASSERT_EQ(write(c.format, &text), ZLM_RES_OK);
    EXPECT_GT(text.size(), 200000u);
  }
}

}  // namespace
