# Writes the page's service worker into the gathered page: the list of the
# page's files, each with its SHA-256 for the browser to check (as a
# Subresource Integrity string), and a cache name made from them all, so
# that every deploy with other bytes gets a cache of its own.
#   cmake -DPAGE=FOLDER -DTEMPLATE=service-worker.js -P make_worker.cmake

# CMake has hexadecimal hashes only; Subresource Integrity wants base64.
function(hex_to_base64 hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(result "")
  set(i 0)
  while(i LESS length)
    string(SUBSTRING "${hex}" ${i} 6 group)  # up to three bytes
    string(LENGTH "${group}" digits)
    set(padded "${group}000000")
    string(SUBSTRING "${padded}" 0 6 padded)
    math(EXPR n "0x${padded}")
    # Two hex digits a byte: three bytes make four characters, two make
    # three and a "=", one makes two and "==".
    math(EXPR chars "${digits} * 4 / 6 + 1")
    if(digits EQUAL 6)
      set(chars 4)
    endif()
    foreach(k RANGE 0 3)
      if(k LESS chars)
        math(EXPR index "(${n} >> (18 - 6 * ${k})) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 char)
        string(APPEND result "${char}")
      else()
        string(APPEND result "=")
      endif()
    endforeach()
    math(EXPR i "${i} + 6")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(GLOB names RELATIVE ${PAGE} ${PAGE}/*)
list(REMOVE_ITEM names service-worker.js)
list(SORT names)
set(entries "")
set(all "")
foreach(name IN LISTS names)
  file(SHA256 ${PAGE}/${name} hash)
  hex_to_base64(${hash} integrity)
  string(APPEND all "${name} ${hash}\n")
  # The page's own address is its folder's, with index.html's bytes.
  if(name STREQUAL "index.html")
    string(APPEND entries "\n  ['./', 'sha256-${integrity}'],")
  endif()
  string(APPEND entries "\n  ['${name}', 'sha256-${integrity}'],")
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING ${version} 0 16 version)

file(READ ${TEMPLATE} worker)
string(REPLACE "/* @FILES@ */" "${entries}\n" worker "${worker}")
string(REPLACE "@VERSION@" "${version}" worker "${worker}")
file(WRITE ${PAGE}/service-worker.js "${worker}")
