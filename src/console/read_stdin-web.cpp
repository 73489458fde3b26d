// Standard input on a web page: the page keeps the lines the player has
// finished, and the game waits for the next one without blocking the page
// (the call is suspended with Asyncify).

#include <emscripten.h>

#include "console/read_stdin.h"

namespace {

// Resolves to the number of bytes copied into buffer, 0 at end of input.
// Module.adivinaRead is the page's: see web/page.js.
EM_ASYNC_JS(int, read_from_page, (char* buffer, int size),
            { return await Module.adivinaRead(buffer, size); });

}  // namespace

std::ptrdiff_t read_stdin(char* buffer, std::size_t size) {
  int most = size > 1 << 30 ? 1 << 30 : static_cast<int>(size);
  int count = read_from_page(buffer, most);
  return count > 0 ? count : 0;
}
