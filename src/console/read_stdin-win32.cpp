// Standard input on Windows: the standard library has no way to read
// "whatever input is there now" without waiting for a full buffer.

#include <io.h>

#include <cerrno>
#include <climits>

#include "console/read_stdin.h"

std::ptrdiff_t read_stdin(char* buffer, std::size_t size) {
  for (;;) {
    // Standard input is in text mode, so a typed CR LF arrives as one LF.
    int count = ::_read(0, buffer,
                        static_cast<unsigned>(size > INT_MAX ? INT_MAX : size));
    if (count >= 0) {
      return count;
    }
    if (errno != EINTR) {
      return -1;
    }
  }
}
