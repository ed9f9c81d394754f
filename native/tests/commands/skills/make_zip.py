#!/usr/bin/env python3
"""Writes a ZIP archive for the skill package tests: make_zip.py OUT < JSON.

JSON: {"entries": [{"name": "a/b.txt", "data": "text", "method": "stored", "kind": "file"}]}
method: stored, deflate, lzma, xz or zstd; kind: file, dir or link (data is the link's target).
"name_hex" gives the name's bytes instead of "name", and "utf8": false clears the UTF-8 flag.
The local headers and the central directory are written here because the standard zipfile
module cannot store XZ (95) or Zstandard (93) entries.
"""
import json
import lzma
import struct
import sys
import zipfile
import zlib

METHODS = {"stored": 0, "deflate": 8, "lzma": 14, "zstd": 93, "xz": 95}
MODES = {"file": 0o100644, "dir": 0o040755, "link": 0o120777}


def zstd_frame(data):
    """One frame of raw (uncompressed) blocks, with the content size in the header."""
    out = struct.pack("<IBI", 0xFD2FB528, 0xA0, len(data))  # single segment, 4-byte size
    pieces = [data[i:i + 65536] for i in range(0, len(data), 65536)] or [b""]
    for index, piece in enumerate(pieces):
        last = 1 if index == len(pieces) - 1 else 0
        out += (len(piece) << 3 | last).to_bytes(3, "little") + piece
    return out


def compress(method, data):
    if method == "stored":
        return data
    if method == "deflate":
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        return packer.compress(data) + packer.flush()
    if method == "lzma":
        packer = zipfile.LZMACompressor()
        return packer.compress(data) + packer.flush()
    if method == "xz":
        return lzma.compress(data, format=lzma.FORMAT_XZ)
    return zstd_frame(data)


def main():
    layout = json.load(sys.stdin)
    body, directory = b"", b""
    for entry in layout["entries"]:
        name = bytes.fromhex(entry["name_hex"]) if "name_hex" in entry else entry["name"].encode("utf-8")
        data = entry.get("data", "").encode("utf-8")
        method = entry.get("method", "stored")
        kind = entry.get("kind", "file")
        packed = compress(method, data)
        flags = (0x800 if entry.get("utf8", True) else 0) | (0x2 if method == "lzma" else 0)  # LZMA end marker
        version = 20 if method in ("stored", "deflate") else 63
        crc = zlib.crc32(data)
        common = struct.pack("<HHHHHIIIH", version, flags, METHODS[method], 0, 0x21, crc, len(packed), len(data), len(name))
        offset = len(body)
        body += b"PK\x03\x04" + common + struct.pack("<H", 0) + name + packed
        attributes = MODES[kind] << 16 | (0x10 if kind == "dir" else 0)
        directory += (b"PK\x01\x02" + struct.pack("<H", 3 << 8 | 63) + common +
                      struct.pack("<HHHHII", 0, 0, 0, 0, attributes, offset) + name)
    count = len(layout["entries"])
    end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, count, count, len(directory), len(body), 0)
    with open(sys.argv[1], "wb") as out:
        out.write(body + directory + end)


main()
