#ifndef ADIVINA_CONSOLE_STDOUT_BUFFER_H_
#define ADIVINA_CONSOLE_STDOUT_BUFFER_H_

#include <streambuf>

// A stream buffer over standard output that hands what it holds to the
// platform in whole chunks, when the stream is flushed or the buffer is
// full. The library's file buffer takes a refused write on a non-blocking
// descriptor for lost output; this one waits for the reader instead (see
// write_stdout). Once a write has failed, the rest of the output is
// dropped and every flush fails.
class stdout_buffer : public std::streambuf {
 public:
  stdout_buffer();

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  // Writes out what the buffer holds and empties it; false once output
  // has been lost.
  bool drain();

  bool failed_ = false;
  char buffer_[1 << 16];
};

#endif  // ADIVINA_CONSOLE_STDOUT_BUFFER_H_
