// Standard output on Windows, through the C runtime's descriptor in text
// mode, so that each line end the game writes becomes CR LF as a Windows
// console and Notepad expect.

#include <io.h>

#include <cerrno>
#include <climits>

#include "console/write_stdout.h"

bool write_stdout(const char* data, std::size_t size) {
  while (size > 0) {
    unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    // The count is of the bytes given, not of those written with the
    // carriage returns added.
    int count = ::_write(1, data, chunk);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return false;
    }
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}
