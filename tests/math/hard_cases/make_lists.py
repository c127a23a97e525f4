#!/usr/bin/env python3
"""Writes tests/math/hard_cases/lists.tar.xz: the published hard-to-round arguments of log, cbrt
and tanh as compact binary lists, read by the MPFR checks of tests/math/.

Run from the repository root:
    python3 tests/math/hard_cases/make_lists.py DIRECTORY
where DIRECTORY holds the published lists as log.wc.xz, cbrt.wc.xz and tanh.wc.xz (one
hexadecimal double a line, # starts a comment; see README.md for their source).

Each list <function>.bin inside the archive is a sequence of unsigned LEB128 numbers: the count
of arguments, then the bit patterns of the distinct arguments in increasing order, each as its
difference from the one before (the first from 0). The archive's members carry no time stamp,
owner or mode, so the same lists give the same bytes.
"""
import io
import lzma
import pathlib
import struct
import sys
import tarfile

FUNCTIONS = ("log", "cbrt", "tanh")
QUIET_NAN = 0x7FF8000000000000
SIGNALLING_NAN = 0x7FF4000000000000


def bits_of(entry):
    """The bit pattern of one entry: a hexadecimal double, possibly signed, or 0, 1, inf, nan,
    snan; anything after a comma (an expected error indication) is not part of the argument."""
    token = entry.split(",")[0].strip()
    sign = 0
    if token[0] in "+-":
        sign = 1 if token[0] == "-" else 0
        token = token[1:]
    if token == "snan":
        magnitude = SIGNALLING_NAN
    elif token == "nan":
        magnitude = QUIET_NAN
    else:
        value = float.fromhex(token) if token.startswith("0x") else float(token)
        magnitude = struct.unpack("<Q", struct.pack("<d", value))[0]
    return magnitude | (sign << 63)


def leb128(n):
    out = bytearray()
    while True:
        low = n & 0x7F
        n >>= 7
        if n:
            out.append(low | 0x80)
        else:
            out.append(low)
            return bytes(out)


def encode(patterns):
    out = bytearray(leb128(len(patterns)))
    previous = 0
    for p in patterns:
        out += leb128(p - previous)
        previous = p
    return bytes(out)


def main():
    source = pathlib.Path(sys.argv[1])
    target = pathlib.Path(__file__).resolve().parent / "lists.tar.xz"
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.USTAR_FORMAT) as archive:
        for name in FUNCTIONS:
            with lzma.open(source / f"{name}.wc.xz", "rt") as text:
                entries = [line for line in text.read().split("\n")
                           if line.strip() and not line.startswith("#")]
            patterns = sorted({bits_of(e) for e in entries})
            data = encode(patterns)
            member = tarfile.TarInfo(f"{name}.bin")
            member.size = len(data)
            member.mtime = 0
            member.mode = 0o644
            archive.addfile(member, io.BytesIO(data))
            print(f"{name}: {len(entries)} entries, {len(patterns)} distinct arguments")
    target.write_bytes(lzma.compress(buffer.getvalue(), preset=9 | lzma.PRESET_EXTREME))
    print(f"{target}: {target.stat().st_size} bytes")


if __name__ == "__main__":
    main()
