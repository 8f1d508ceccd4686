// Framed message streams between the server and its workers, and on the
// multiplexed HTTP reply.
//
// Frame: a 16-bit big-endian header (bit 15 = final frame, bits 14..0 = the
// payload length, at most 32767) and the payload. A message is the payloads
// of consecutive frames up to the first final one. Its bytes are a title
// line, "key:value" header lines, an empty line and the body; lines end with
// LF (the reader also accepts CR LF).
//
// None of these types locks: one thread writes a frame writer, one reads a
// frame reader. A dead frame writer or reader (state 2) reports end of stream
// to every call and must be discarded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/io.h"

namespace msgio {

inline constexpr base::ErrorKind StreamStateError{"Stream state error"};
inline constexpr base::ErrorKind ReadNotReady{"Stream not ready for reading"};
inline constexpr base::ErrorKind WriteMessageHeader{"Cannot write message header"};
inline constexpr base::ErrorKind WriteMessageBody{"Cannot write message body"};
inline constexpr base::ErrorKind ReadyError{"Pipe ready error"};

enum StreamState : int64_t {
  StreamState_READY = 0,
  StreamState_MESSAGE = 1,
  StreamState_CLOSED = 2,
};

enum MsgState : int {
  MsgState_READY = 0,
  MsgState_HEADER = 2,
  MsgState_BODY = 3,
  MsgState_ERROR = 4,
  MsgState_END = 5,
};

inline constexpr size_t kMaxFramePayload = 32767;

// Cuts messages into frames; each frame goes to `s` in one write.
class BasicMessageStreamWriter : public base::Writer {
 public:
  explicit BasicMessageStreamWriter(base::Writer *s);

  // Opens a message, first ending one that is still open.
  base::Error NextMessage();
  // Appends payload bytes to the open message.
  base::IoResult Write(const void *buf, size_t len) override;
  using base::Writer::Write;
  // Ends the open message with its final frame.
  base::Error EndMessage() { return flush(true); }
  int64_t state() const { return state_; }

 private:
  base::Error flush(bool final);

  base::Writer *s_;
  uint8_t buf_[kMaxFramePayload + 2];
  int64_t pos_ = 2;
  int64_t state_ = StreamState_READY;
};

// Delivers the payload of one message at a time; end of stream at its end.
class BasicMessageStreamReader : public base::Reader {
 public:
  explicit BasicMessageStreamReader(base::Reader *s) : s_(s) {}

  // Reads the first frame header of the next message.
  base::Error NextMessage();
  // Payload bytes of the current message; blocks until `buf` is full or the
  // message has ended.
  base::IoResult Read(void *buf, size_t len) override;
  int64_t state() const { return state_; }

 private:
  base::IoResult read(void *buf, size_t len);
  void take_header();

  base::Reader *s_;
  uint8_t hdr_[2] = {0, 0};
  int64_t frame_left_ = 0;
  bool last_frame_ = false;
  int64_t state_ = StreamState_READY;
};

// Writes one message: title, headers, body.
class MessageWriter : public base::Writer {
 public:
  // Writes the title line; on failure returns the error and no writer.
  static std::unique_ptr<MessageWriter> NewMessageWriter(base::Writer *f, const std::string &title,
                                                        base::Error &err);

  base::Error AddHeader(const std::string &key, const std::string &value);
  base::Error EndHeader();
  base::Error EndMessage();
  base::IoResult Write(const void *buf, size_t len) override;
  using base::Writer::Write;
  int state() const { return state_; }

 private:
  explicit MessageWriter(base::Writer *f) : f_(f) {}
  base::Error fail(base::Error err);

  base::Writer *f_;
  int state_ = MsgState_HEADER;
};

// Reads one message through a 4096-byte buffer: title, headers, body.
class MessageReader : public base::Reader {
 public:
  explicit MessageReader(base::Reader *f) : f_(f, 4096) {}

  base::Error GetTitle(std::string &title);
  // One header line; `more` is false once the header block has ended.
  base::Error NextHeader(std::string &key, std::string &value, bool &more);
  base::IoResult Read(void *buf, size_t len) override;
  // Discards the rest of the message.
  base::Error Flush();
  int state() const { return state_; }

 private:
  base::BufReader f_;
  int state_ = MsgState_READY;
};

}  // namespace msgio
