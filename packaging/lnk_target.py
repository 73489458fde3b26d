"""Prints what a Windows shortcut (.lnk) runs, as Explorer reads it: the
target's path, then its arguments and its working folder, one a line.
  python3 packaging/lnk_target.py FILE.lnk
"""

import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 1, 2, 4, 8
HAS_WORKING_DIR, HAS_ARGUMENTS, IS_UNICODE = 16, 32, 128


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    if struct.unpack_from("<I", data, 0)[0] != 0x4C:
        raise ValueError("not a shortcut")
    flags = struct.unpack_from("<I", data, 20)[0]
    at = 76
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = ""
    if flags & HAS_LINK_INFO:
        size, header = struct.unpack_from("<II", data, at)
        info_flags, _, base_path = struct.unpack_from("<III", data, at + 8)
        if info_flags & 1:  # a path on a local volume
            end = data.index(b"\0", at + base_path)
            target = data[at + base_path:end].decode("cp1252")
            if header >= 0x24:  # and its Unicode form, where there is one
                unicode_path = struct.unpack_from("<I", data, at + 28)[0]
                start = at + unicode_path
                end = start
                while data[end:end + 2] != b"\0\0":
                    end += 2
                target = data[start:end].decode("utf-16-le")
        at += size
    strings = {}
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS):
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            at += 2
            width = 2 if flags & IS_UNICODE else 1
            raw = data[at:at + count * width]
            # (Some writers count the string's closing NUL.)
            strings[flag] = raw.decode(
                "utf-16-le" if width == 2 else "cp1252").rstrip("\0")
            at += count * width
    print(target)
    print(strings.get(HAS_ARGUMENTS, ""))
    print(strings.get(HAS_WORKING_DIR, ""))


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except (ValueError, struct.error, IndexError) as error:
        sys.exit("%s: %s" % (sys.argv[1], error))
