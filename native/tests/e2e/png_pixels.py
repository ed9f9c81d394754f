"""The pixels of the driver's screenshots (8-bit RGB or RGBA PNG, not interlaced), read with the
standard library alone, and where two of them differ."""
import struct
import zlib


class Picture:
    def __init__(self, width, height, channels, rows):
        self.width, self.height, self.channels, self.rows = width, height, channels, rows

    def rgb(self, x, y):
        start = x * self.channels
        return self.rows[y][start:start + 3]


def paeth(left, up, up_left):
    guess = left + up - up_left
    near_left, near_up, near_up_left = abs(guess - left), abs(guess - up), abs(guess - up_left)
    if near_left <= near_up and near_left <= near_up_left:
        return left
    return up if near_up <= near_up_left else up_left


def read_png(path):
    with open(path, "rb") as file:
        data = file.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG file"
    header, compressed, pos = None, bytearray(), 8
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, f"{path}: depth {depth}, colour type {colour}"
    channels = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(bytes(compressed)), width * channels
    rows, above = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up_left = above[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + above[i]) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + above[i]) // 2) & 255
            elif kind == 4:
                line[i] = (line[i] + paeth(left, above[i], up_left)) & 255
        rows.append(bytes(line))
        above = line
    return Picture(width, height, channels, rows)


def differences(first, second, box, tolerance):
    """The pixels inside `box` (left, top, right, bottom; right and bottom excluded) where one of
    the colour channels of the two pictures differs by more than `tolerance`: their count and
    the box around them (None when there are none)."""
    left, top, right, bottom = box
    count, around = 0, None
    for y in range(top, bottom):
        cut = slice(left * first.channels, right * first.channels)
        if first.channels == second.channels and first.rows[y][cut] == second.rows[y][cut]:
            continue
        for x in range(left, right):
            a, b = first.rgb(x, y), second.rgb(x, y)
            if a != b and max(abs(a[i] - b[i]) for i in range(3)) > tolerance:
                count += 1
                around = (x, y, x, y) if around is None else (
                    min(around[0], x), min(around[1], y), max(around[2], x), max(around[3], y))
    return count, around
