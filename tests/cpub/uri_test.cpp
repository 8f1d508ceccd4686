/*
 * Checks that a URI object splits its text into scheme, host, port and path, reporting a missing
 * part as empty and keeping the text whole.
 */
#include "cpub/uri.h"
#include "stream_fixtures.h"

#include <gtest/gtest.h>

using ZLM::IO::URI;

TEST(URI, SplitsIntoSchemeHostPortAndPath)
{
  streamtest::Env env;
  struct Case {
    const char *text, *scheme, *host, *port, *path;
  } cases[] = {
      {"x://y:12/z", "x", "y", "12", "/z"},
      {"https://solve.example.org:30080/api/submit", "https", "solve.example.org", "30080",
       "/api/submit"},
      {"http://10.0.0.1/", "http", "10.0.0.1", "", "/"},
      {"y:12", "", "y", "12", ""},
      {"a.b/c", "", "a.b", "", "/c"},
      {"a.b:80", "", "a.b", "80", ""},
      {"/z", "", "", "", "/z"},
      {"x://y", "x", "y", "", ""},
      {"x://", "x", "", "", ""},
      {"y:", "", "y", "", ""},
      {"y:ab/c", "", "y", "", ""},
      {"localhost", "", "localhost", "", ""},
      {"", "", "", "", ""},
  };
  for (const Case &c : cases) {
    URI uri(env, c.text);
    EXPECT_EQ(uri.text(), c.text);
    EXPECT_EQ(uri.scheme(), c.scheme) << c.text;
    EXPECT_EQ(uri.host(), c.host) << c.text;
    EXPECT_EQ(uri.port(), c.port) << c.text;
    EXPECT_EQ(uri.path(), c.path) << c.text;
  }
  URI empty_host(env, "x://");
  // The scheme and its separator fill all four characters, so the empty host sits at offset 4, the
  // end of the text, rather than at 0.
  EXPECT_EQ(empty_host.host_range().begin, 4u);
}
