// Request-level rules of the HTTP interface that need no server: the Accept
// list and the reply format, tokens, the extra reply headers, header-name
// canonical form, and the command-line options.
#include <gtest/gtest.h>

#include "base/flags.h"
#include "cmd/quorvanelight/quorvane.h"
#include "httpd/headers.h"

namespace {

using Strings = std::vector<std::string>;

TEST(AcceptList, WeightsOrderAndFormatChoice) {
  struct Case {
    Strings lines;
    Strings list;
    std::string format;
  };
  // Entries are sorted by falling weight and equal weights keep their order. A missing weight
  // counts as 1, so "x;q=2", "y" and "z;q=-1" stand as 2, 1, -1. An entry with nothing before its
  // semicolon is kept whole, a comma at the end adds an empty entry, and blanks around an entry
  // are cut while its case stays.
  const Case cases[] = {
      {{"text/plain;q=0.5, application/json"}, {"application/json", "text/plain"}, "application/json"},
      // A blank after the semicolon makes the weight 0.
      {{"application/json; q=0.9, text/plain;q=0.5"}, {"text/plain", "application/json"}, "text/plain"},
      {{"application/x-zolma-multiplex;q=0.9, application/x-zolma-b+zstd"},
       {"application/x-zolma-b+zstd", "application/x-zolma-multiplex"},
       "application/x-zolma-b+zstd"},
      {{"*/*"}, {"*/*"}, "application/x-zolma-b+zstd"},
      {{"a;q=", ";q=2"}, {";q=2", "a"}, "application/x-zolma-b+zstd"},
      {{"x;q=2", "y, z;q=-1"}, {"x", "y", "z"}, "application/x-zolma-b+zstd"},
      {{"application/x-zolma-task+gzip,"}, {"application/x-zolma-task+gzip", ""}, "application/x-zolma-task+gzip"},
      {{" TEXT/PLAIN ", "text/plain"}, {"TEXT/PLAIN", "text/plain"}, "text/plain"},
  };
  for (const Case &c : cases) {
    Strings got = quorvane::accepts_list(c.lines);
    EXPECT_EQ(got, c.list) << c.lines[0];
    EXPECT_EQ(quorvane::select_format(got, "application/x-zolma-b+zstd"), c.format) << c.lines[0];
  }
}

TEST(AcceptList, ConverterArguments) {
  // A +zstd ending turns into the suffix .zst behind the one for the format. For the multiplex
  // type the result is empty.
  EXPECT_EQ(quorvane::converter_output_arg("application/x-zolma-jtask+zstd"), "-.jtask.zst");
  EXPECT_EQ(quorvane::converter_output_arg("application/json"), "-.jtask");
  EXPECT_EQ(quorvane::converter_output_arg("text/plain"), "-.txt");
  EXPECT_EQ(quorvane::converter_output_arg("application/x-zolma-multiplex"), "");
}

TEST(Tokens, TextAndParsing) {
  // Tokens are written as 32 lower-case hexadecimal digits with leading zeros. A minus sign takes
  // one of the 32 places, so -1 has 30 zeros, not 31.
  EXPECT_EQ(quorvane::token_text(0), std::string(32, '0'));
  EXPECT_EQ(quorvane::token_text(255), std::string(30, '0') + "ff");
  EXPECT_EQ(quorvane::token_text(-1), "-" + std::string(30, '0') + "1");
  struct Case {
    std::string text;
    int64_t serial;
  };
  // Parsing is hexadecimal and takes a sign, either letter case and any zero padding shown here. A
  // 0x prefix, a trailing blank and values above INT64_MAX give -1, which is also what the valid
  // text "-1" gives.
  const Case cases[] = {
      {"1", 1},  {"01", 1}, {std::string(31, '0') + "1", 1}, {"+A", 10}, {"7fffffffffffffff", INT64_MAX},
      {"-1", -1}, {"g", -1}, {"", -1},  {"0x1", -1},  {"8000000000000000", -1}, {"1 ", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(quorvane::parse_token(c.text), c.serial) << c.text;
}

TEST(ExtraHeaders, ApplyReplacesByCanonicalName) {
  quorvane::HTTPHeaders extra;
  for (const char *v : {"x-extra:  one ", "X-Extra: two", "no colon", ":empty name", "Access-Control-Allow-Origin: me"})
    extra.Set(v);
  httpd::Headers h;
  // Present twice, so that Apply has to remove every old value and not just overwrite the first.
  h.Add("Access-Control-Allow-Origin", "*");
  h.Add("Access-Control-Allow-Origin", "*");
  extra.Apply(h);
  EXPECT_EQ(h.Values("X-Extra"), Strings{"two"});
  EXPECT_EQ(h.Values("access-control-allow-origin"), Strings{"me"});
  // One entry for each of the two usable names: the line without a colon and the one with an empty
  // name add nothing.
  EXPECT_EQ(h.entries().size(), 2u);
  // String gives back the lines as they were set, including those that Apply passes over or lets a
  // later line replace.
  EXPECT_EQ(extra.String(), "x-extra:  one ; X-Extra: two; no colon; :empty name; Access-Control-Allow-Origin: me");
}

TEST(ExtraHeaders, CanonicalNames) {
  // The first letter and each letter after a hyphen become upper case, the others lower. A name
  // with a blank in it comes back unchanged.
  EXPECT_EQ(httpd::canonical_header_key("x-zolma-job-token"), "X-Zolma-Job-Token");
  EXPECT_EQ(httpd::canonical_header_key("CONTENT-type"), "Content-Type");
  EXPECT_EQ(httpd::canonical_header_key("bad name"), "bad name");
}

TEST(Flags, ValuesInEveryForm) {
  base::FlagSet fs("prog");
  int port = 0;
  int64_t limit = 16;
  double timeout = 1;
  bool debug = false;
  std::string host;
  Strings headers;
  fs.add_int("port", &port, "Port");
  fs.add_int64("size-limit", &limit, "Size");
  fs.add_double("timeout", &timeout, "Timeout");
  fs.add_bool("debug", &debug, "Debug");
  fs.add_string("hostname", &host, "Host");
  fs.add_repeated("http-header", [&](const std::string &v) { headers.push_back(v); }, "Headers");
  std::string err;
  // A result of -1 means that parsing succeeded and the program should go on; 0 and 2 are exit
  // statuses. One or two dashes work alike, and a value follows "=" or is the next argument, even
  // an empty one. A bool flag does not take the next argument, so --hostname after -debug is read
  // as a flag.
  EXPECT_EQ(fs.parse({"--port=8080", "-size-limit", "0x10", "-timeout", "0.5", "-debug", "--hostname", "",
                      "-http-header", "A: 1", "-http-header=B: 2", "rest", "-port", "1"},
                     err),
            -1);
  EXPECT_EQ(port, 8080);
  EXPECT_EQ(limit, 16);
  EXPECT_EQ(timeout, 0.5);
  EXPECT_TRUE(debug);
  EXPECT_EQ(headers, (Strings{"A: 1", "B: 2"}));
  // Parsing stops at the first argument that is not a flag. The later "-port" "1" is left in the
  // rest, and port keeps 8080.
  EXPECT_EQ(fs.rest(), (Strings{"rest", "-port", "1"}));
}

TEST(Flags, ErrorsAndHelp) {
  struct Case {
    Strings args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"-bogus"}, 2, "flag provided but not defined: -bogus"},
      {{"-port"}, 2, "flag needs an argument: -port"},
      {{"-port", "12x"}, 2, "invalid value \"12x\" for flag -port"},
      {{"-debug=maybe"}, 2, "invalid value \"maybe\" for flag -debug"},
      {{"-h"}, 0, "Usage of prog:"},
      {{"--help"}, 0, "Usage of prog:"},
  };
  for (const Case &c : cases) {
    base::FlagSet fs("prog");
    int port = 0;
    bool debug = false;
    fs.add_int("port", &port, "Port to listen to");
    fs.add_bool("debug", &debug, "Turn on debugging");
    std::string err;
    EXPECT_EQ(fs.parse(c.args, err), c.status) << c.args[0];
    // Only the start of the text is compared, because the list of flags follows the message.
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
    EXPECT_NE(err.find("  -port int\n    \tPort to listen to\n"), std::string::npos);
  }
}

}  // namespace
