// Framed message stream over a source reader (in practice an HTTP response
// body). A frame of length L after its header carries L payload bytes; a
// message is the concatenation of its frames up to and including the one
// marked last. A last frame of length 0 between messages is an empty
// message, which is skipped.
//
// Failure meaning: stepping to the next message too early raises
// CurrentMessageNotDone or CurrentFrameNotDone; a source that ends inside a
// frame ends the message early with the frame still unfinished; errors of
// the source propagate except from the destructor.
#include "cpub/msgstream.h"

namespace ZLM::IO::Msg {

namespace {
constexpr uint8_t kLastFrame = 0x80;
constexpr uint64_t kDrainPiece = 4096;
}  // namespace

MessageStream::MessageStream(AbstractReader &source) noexcept
    : AbstractReader(source.environment()), source_(&source)
{
}

MessageStream::~MessageStream()
{
  try {
    drain();
  } catch (...) {
  }
}

bool MessageStream::read_header()
{
  uint8_t header[2];
  if (source_->read_full(header, 2) < 2) {
    in_message_ = false;
    exhausted_ = true;
    return false;
  }
  last_ = (header[0] & kLastFrame) != 0;
  left_ = static_cast<uint64_t>(header[0] & ~kLastFrame) << 8 | header[1];
  return true;
}

bool MessageStream::next_message()
{
  if (in_message_) throw CurrentMessageNotDone{};
  if (exhausted_) return false;
  in_message_ = true;
  if (left_ > 0) throw CurrentFrameNotDone{};
  if (!read_header()) return false;
  if (last_ && left_ == 0) {
    in_message_ = false;
    return false;
  }
  reopen();
  return true;
}

uint64_t MessageStream::read_some(void *buffer, uint64_t n)
{
  while (left_ == 0) {
    if (!in_message_) return 0;
    if (!read_header()) return 0;
    if (last_ && left_ == 0) {
      in_message_ = false;
      return 0;
    }
    reopen();
  }
  const uint64_t got = source_->read(buffer, n < left_ ? n : left_);
  left_ -= got;
  if (left_ == 0 && last_) in_message_ = false;
  return got;
}

void MessageStream::drain()
{
  uint8_t block[kDrainPiece];
  while (source_->read(block, sizeof block) > 0) {
  }
}

void MessageStream::do_close() { drain(); }

}  // namespace ZLM::IO::Msg
