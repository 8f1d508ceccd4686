// Reader of a framed message stream: a body that is a sequence of messages,
// each cut into frames with a two-byte big-endian header (bit 15: last frame
// of its message; bits 0 to 14: the payload length, 0 to 32767). The stream
// presents one message at a time as a reader that ends where the message
// ends, and steps to the next message on request.
//
// Calling order: next_message, read the message until read gives 0, then
// next_message again, until it returns false. Closing or destroying the
// stream reads its source to the end. The source is not owned and must
// outlive the stream.
#ifndef ZOLMA_CPUB_MSGSTREAM_H
#define ZOLMA_CPUB_MSGSTREAM_H

#include "cpub/gio.h"

#include <cstdint>
#include <utility>

namespace ZLM::IO::Msg {

// next_message while the current message is not read to its end.
struct CurrentMessageNotDone {};
// next_message while bytes of the current frame are unread.
struct CurrentFrameNotDone {};

class MessageStream : public AbstractReader {
public:
  explicit MessageStream(AbstractReader &source) noexcept;
  // Reads the source to its end; errors are swallowed.
  ~MessageStream() override;
  void release() override {}

  // True when a message has been entered and can be read; false when no
  // further message comes (or the next header is an empty message).
  bool next_message();
  // The last-frame flag and the bytes left in the current frame.
  std::pair<bool, uint64_t> frame_state() const noexcept { return {last_, left_}; }

protected:
  uint64_t read_some(void *buffer, uint64_t n) override;
  // Reads the source to its end, whatever message or frame is current.
  void do_close() override;

private:
  // Reads a frame header; false (and exhausted) when fewer than 2 bytes came.
  bool read_header();
  void drain();

  AbstractReader *source_;
  uint64_t left_ = 0;
  bool in_message_ = false;
  bool exhausted_ = false;
  bool last_ = false;
};

}  // namespace ZLM::IO::Msg

#endif
