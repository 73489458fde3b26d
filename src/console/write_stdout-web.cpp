// Standard output on a web page: each chunk the game flushes goes to the
// page in one call, which shows it at once.

#include <emscripten.h>

#include "console/write_stdout.h"

namespace {

// Module.adivinaWrite is the page's: see web/page.js.
EM_JS(void, write_to_page, (const char* data, int size),
      { Module.adivinaWrite(data, size); });

}  // namespace

bool write_stdout(const char* data, std::size_t size) {
  while (size > 0) {
    int chunk = size > 1 << 30 ? 1 << 30 : static_cast<int>(size);
    write_to_page(data, chunk);
    data += chunk;
    size -= static_cast<std::size_t>(chunk);
  }
  return true;
}
