#ifndef ADIVINA_CONSOLE_STDIN_BUFFER_H_
#define ADIVINA_CONSOLE_STDIN_BUFFER_H_

#include <ostream>
#include <streambuf>

// A stream buffer over standard input that flushes an output stream only
// when it must ask the platform for more input, that is, just before the
// program may have to wait. The standard tie flushes before every read,
// even one served from input already buffered, which costs a write per
// guess when a script pipes many guesses at once.
class stdin_buffer : public std::streambuf {
 public:
  explicit stdin_buffer(std::ostream& flush_before_waiting);

  // Whether input ended because it could not be read (a folder, a broken
  // device, output lost while waiting) rather than because it was over.
  [[nodiscard]] bool failed() const { return failed_; }

 protected:
  int_type underflow() override;

 private:
  std::ostream& output_;
  // End of input is for good, as with C's stdio: a terminal would
  // otherwise wait for a second Ctrl-D after the game has seen the first.
  bool ended_ = false;
  bool failed_ = false;
  char buffer_[1 << 16];
};

#endif  // ADIVINA_CONSOLE_STDIN_BUFFER_H_
