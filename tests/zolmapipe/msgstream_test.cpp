// Frames of the worker's message streams, checked byte for byte on a pipe.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "zolmapipe/msgstream.h"

namespace zolmapipe {
namespace {

// Runs `produce` on a MsgWrite over a pipe and returns every byte written;
// a thread drains the pipe so that large messages never block.
std::vector<unsigned char> capture(const std::function<void(MsgWrite &)> &produce) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::vector<unsigned char> bytes;
  std::thread drainer([&] {
    unsigned char chunk[4096];
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;)
      bytes.insert(bytes.end(), chunk, chunk + n);
  });
  std::FILE *out = fdopen(fds[1], "wb");
  {
    MsgWrite writer(out);
    produce(writer);
  }
  std::fclose(out);
  drainer.join();
  ::close(fds[0]);
  return bytes;
}

// The frame lengths and final flags of a byte sequence.
std::vector<std::pair<int, bool>> frames(const std::vector<unsigned char> &bytes) {
  std::vector<std::pair<int, bool>> result;
  for (std::size_t at = 0; at + 2 <= bytes.size();) {
    const int length = (bytes[at] & 0x7F) * 256 + bytes[at + 1];
    result.emplace_back(length, (bytes[at] & 0x80) != 0);
    at += 2 + static_cast<std::size_t>(length);
  }
  return result;
}

class PipeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(pipe(fds_), 0);
    out_ = fdopen(fds_[1], "wb");
    ASSERT_NE(out_, nullptr);
  }
  void TearDown() override {
    if (out_) std::fclose(out_);
    if (fds_[0] >= 0) ::close(fds_[0]);
  }
  int fds_[2] = {-1, -1};
  std::FILE *out_ = nullptr;
};

TEST(MsgWriteFrames, FrameBoundaries) {
  struct Case {
    std::string title;
    std::size_t body;
    std::vector<std::pair<int, bool>> expected;
  };
  const std::vector<Case> cases = {
      // 32767 bytes of message: one full frame, then the empty final frame.
      {"abcdefghijklmnopqrstuvwxyz", 32767 - 27, {{32767, false}, {0, true}}},
      // A 10-byte title line, then 40000 bytes in one write.
      {"123456789", 40000, {{32767, false}, {7243, true}}},
      {"ok", 0, {{3, true}}},
  };
  for (const Case &c : cases) {
    std::vector<char> body(c.body, 'x');
    auto bytes = capture([&](MsgWrite &writer) {
      writer.begin(c.title.c_str());
      if (!body.empty()) {
        EXPECT_EQ(writer.write(body.data(), body.size()), body.size());
      }
      writer.end();
    });
    EXPECT_EQ(frames(bytes), c.expected) << c.title;
  }
}

TEST(MsgWriteFrames, ValuesAreBigEndianAndNeverSplit) {
  const double one = 1.0;
  const std::int32_t four = 4;
  auto bytes = capture([&](MsgWrite &writer) {
    writer.begin("v");
    writer.write_values(&one, 1, 8);
    writer.write_values(&four, 1, 4);
    writer.end();
  });
  const std::vector<unsigned char> expected = {0x80, 14, 'v', '\n', 0x3F, 0xF0, 0, 0,
                                               0,    0,  0,   0,    0,    0,    0, 4};
  EXPECT_EQ(bytes, expected);

  // After 32763 bytes an 8-byte value does not fit: the frame goes first.
  auto big = capture([&](MsgWrite &writer) {
    writer.begin("t");
    std::vector<char> fill(32763 - 2, 'y');
    writer.write(fill.data(), fill.size());
    writer.write_values(&one, 1, 8);
    writer.end();
  });
  EXPECT_EQ(frames(big), (std::vector<std::pair<int, bool>>{{32763, false}, {8, true}}));
}

TEST_F(PipeFixture, ReaderLinesTitlesAndSkips) {
  MsgWrite writer(out_);
  std::string longline(2000, 'L');
  std::thread producer([&] {
    writer.begin("first");
    writer.write((longline + "\n\nbody").c_str());
    writer.end();
    writer.begin("second");
    writer.write("rest of it");
    writer.end();
    writer.begin("third");
    writer.end();
    std::fclose(out_);
    out_ = nullptr;
  });
  MsgRead reader(fds_[0]);
  std::string title;
  ASSERT_TRUE(reader.next_title(title));
  EXPECT_EQ(title, "first");
  char line[1024];
  EXPECT_EQ(reader.read_line(line, sizeof line), 1023u);
  EXPECT_EQ(reader.read_line(line, sizeof line), 2000u - 1023u + 1u);
  EXPECT_EQ(reader.read_line(line, sizeof line), 1u);  // the empty line
  char body[16];
  EXPECT_EQ(reader.read(body, sizeof body), 4u);
  EXPECT_EQ(std::string(body, 4), "body");
  EXPECT_EQ(reader.read(body, sizeof body), 0u);

  ASSERT_TRUE(reader.next_title(title));
  EXPECT_EQ(title, "second");
  // Unread bytes are left: the next message cannot be started.
  EXPECT_THROW(reader.next_title(title), StateError);
  EXPECT_EQ(reader.skip(), 10u);
  ASSERT_TRUE(reader.next_title(title));
  EXPECT_EQ(title, "third");
  EXPECT_EQ(reader.read(body, sizeof body), 0u);
  // The input ends at the next frame header.
  EXPECT_THROW(reader.next_title(title), PipeEnd);
  EXPECT_EQ(reader.state(), StreamState::CLOSED);
  EXPECT_FALSE(reader.next_title(title));
  producer.join();
}

TEST_F(PipeFixture, WriterAfterABrokenPipe) {
  ::close(fds_[0]);
  fds_[0] = -1;
  MsgWrite writer(out_);
  EXPECT_THROW(writer.write("x", 1), StateError);  // outside a message
  writer.begin("t");
  std::vector<char> data(40000, 'z');
  EXPECT_THROW(writer.write(data.data(), data.size()), PipeError);
  EXPECT_EQ(writer.state(), StreamState::CLOSED);
  EXPECT_EQ(writer.write("more", 4), 0u);
  EXPECT_THROW(writer.begin("next"), PipeEnd);
}

}  // namespace
}  // namespace zolmapipe
