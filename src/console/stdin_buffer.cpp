#include "console/stdin_buffer.h"

#include "console/read_stdin.h"

stdin_buffer::stdin_buffer(std::ostream& flush_before_waiting)
    : output_(flush_before_waiting) {}

stdin_buffer::int_type stdin_buffer::underflow() {
  if (gptr() < egptr()) {
    return traits_type::to_int_type(*gptr());
  }
  // Whatever the player is to answer must be on the screen first. If it
  // cannot get there, nobody can answer: report the end of input rather
  // than wait for it.
  if (ended_ || !output_.flush()) {
    return traits_type::eof();
  }
  std::ptrdiff_t count = read_stdin(buffer_, sizeof buffer_);
  if (count <= 0) {
    ended_ = true;
    failed_ = count < 0;
    return traits_type::eof();
  }
  setg(buffer_, buffer_, buffer_ + count);
  return traits_type::to_int_type(*gptr());
}
