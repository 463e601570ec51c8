"""Reads the BMP pictures `fennix --render` writes, for pixel probes in the
host-level tests and for comparing pictures whole (bench/compare_pictures.py)."""
import struct


def _layout(data):
    """(offset, width, height, bytes a pixel, bytes a row, bottom up)."""
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    step = struct.unpack_from("<H", data, 28)[0] // 8
    row = (width * step + 3) // 4 * 4
    return offset, width, abs(height), step, row, height > 0


def read_bmp(path):
    """Returns (width, height, pixel) where pixel(x, y) gives (r, g, b) with
    y counted from the top of the picture, for 24- and 32-bit pictures stored
    either way up."""
    with open(path, "rb") as f:
        data = f.read()
    offset, width, height, step, row, bottom_up = _layout(data)

    def pixel(x, y):
        r = height - 1 - y if bottom_up else y
        at = offset + r * row + x * step
        return data[at + 2], data[at + 1], data[at]

    return width, height, pixel


def read_rows(path):
    """Returns (width, height, rows): the rows top first, each width * 3
    bytes r, g, b."""
    with open(path, "rb") as f:
        data = f.read()
    offset, width, height, step, stride, bottom_up = _layout(data)
    rows = []
    for y in range(height):
        r = height - 1 - y if bottom_up else y
        raw = data[offset + r * stride: offset + r * stride + width * step]
        line = bytearray(width * 3)
        line[0::3] = raw[2::step]
        line[1::3] = raw[1::step]
        line[2::3] = raw[0::step]
        rows.append(bytes(line))
    return width, height, rows
