"""Sets what wixl 0.101 gets wrong in an MSI's summary information: its
two dates, the creation and the last save, which wixl takes from the time
it runs, to the release's time stamp; the package code, a random one, to
the one given; and its texts, which wixl writes in UTF-8 where the
summary's code page is Windows-1252, so that Windows would show "Ã³" for
the "ó" of a maintainer's name, in that code page. No option of wixl or
msibuild does it, so make_msi.cmake rewrites them here, in place, found
through the compound file's own tables: the eight bytes of each date, the
38 of the code, and each text in as many bytes as before, the rest NULs
(a text ends at its first NUL); nothing else of the file changes.
  python3 packaging/msi_summary.py FILE.msi SECONDS_SINCE_1970 {PACKAGE-CODE}
"""

import re
import struct
import sys

STREAM = "\x05SummaryInformation"
REVISION, CREATED, LAST_SAVED = 9, 12, 13  # the properties' ids
VT_LPSTR, VT_FILETIME = 30, 64
END_OF_CHAIN = 0xFFFFFFFE


def sectors(table, first):
    """The chain of sectors that starts at first, in order."""
    chain, seen = [], set()
    while first != END_OF_CHAIN:
        if first in seen or first >= len(table):
            raise ValueError("a broken chain of sectors")
        seen.add(first)
        chain.append(first)
        first = table[first]
    return chain


def stream_offsets(data):
    """The file offset of each byte of the summary information stream."""
    if data[:8] != bytes.fromhex("d0cf11e0a1b11ae1"):
        raise ValueError("not a compound file")
    sector_size = 1 << struct.unpack_from("<H", data, 0x1E)[0]
    mini_size = 1 << struct.unpack_from("<H", data, 0x20)[0]
    fat_count, directory_start = struct.unpack_from("<II", data, 0x2C)
    cutoff, mini_fat_start, _, difat_start, difat_count = struct.unpack_from(
        "<IIIII", data, 0x38)

    def at(sector):
        return (sector + 1) * sector_size

    def words(sector):
        return struct.unpack_from("<%dI" % (sector_size // 4), data, at(sector))

    fat_sectors = list(struct.unpack_from("<109I", data, 0x4C))
    for _ in range(difat_count):
        entries = words(difat_start)
        fat_sectors += entries[:-1]
        difat_start = entries[-1]
    fat = []
    for sector in fat_sectors[:fat_count]:
        fat += words(sector)

    directory = b"".join(
        data[at(s):at(s) + sector_size] for s in sectors(fat, directory_start))
    entries = [directory[i:i + 128] for i in range(0, len(directory), 128)]
    for entry in entries:
        length = struct.unpack_from("<H", entry, 0x40)[0]
        if entry[:max(length - 2, 0)].decode("utf-16-le", "replace") == STREAM:
            start = struct.unpack_from("<I", entry, 0x74)[0]
            size = struct.unpack_from("<Q", entry, 0x78)[0]
            break
    else:
        raise ValueError("no summary information stream")

    if size >= cutoff:
        return [at(s) + i for s in sectors(fat, start)
                for i in range(sector_size)][:size]
    # A small stream lives in the mini stream, whose own sectors are the
    # root entry's chain.
    root_start = struct.unpack_from("<I", entries[0], 0x74)[0]
    mini_stream = [at(s) + i for s in sectors(fat, root_start)
                   for i in range(sector_size)]
    mini_fat = []
    for sector in sectors(fat, mini_fat_start):
        mini_fat += words(sector)
    return [mini_stream[s * mini_size + i] for s in sectors(mini_fat, start)
            for i in range(mini_size)][:size]


def main(path, seconds, package_code):
    code = package_code.encode("ascii") + b"\0"
    if not re.fullmatch(rb"\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}\0", code):
        raise ValueError("%s is not a package code" % package_code)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    offsets = stream_offsets(data)
    stream = bytes(data[o] for o in offsets)
    # The property set: one section, found by its offset; in it, pairs of
    # property id and offset from the section's start.
    section = struct.unpack_from("<I", stream, 44)[0]
    count = struct.unpack_from("<I", stream, section + 4)[0]
    # Windows dates count 100 ns steps from 1601.
    filetime = struct.pack("<Q", (seconds + 11644473600) * 10**7)
    found = set()
    for i in range(count):
        pid, where = struct.unpack_from("<II", stream, section + 8 + 8 * i)
        value = section + where
        kind = struct.unpack_from("<I", stream, value)[0]
        if pid in (CREATED, LAST_SAVED):
            if kind != VT_FILETIME:
                raise ValueError("property %d is not a date" % pid)
            new = filetime
            start = value + 4
        elif kind == VT_LPSTR:
            # A text: its length, with its closing NUL, then its bytes.
            size = struct.unpack_from("<I", stream, value + 4)[0]
            start = value + 8
            if pid == REVISION:
                if size != len(code):
                    raise ValueError("the package code is not a code")
                new = code
            else:
                old = stream[start:start + size].split(b"\0")[0]
                try:
                    new = old.decode("utf-8").encode("cp1252")
                except UnicodeError:
                    raise ValueError("%r is not in Windows-1252" % old)
                new += b"\0" * (size - len(new))
        else:
            continue
        for j, byte in enumerate(new):
            data[offsets[start + j]] = byte
        found.add(pid)
    if not {REVISION, CREATED, LAST_SAVED} <= found:
        raise ValueError("the summary information lacks a date or the package code")
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    try:
        main(sys.argv[1], int(sys.argv[2]), sys.argv[3])
    except (ValueError, struct.error, IndexError) as error:
        sys.exit("%s: %s" % (sys.argv[1], error))
