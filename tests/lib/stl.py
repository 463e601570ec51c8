"""Binary STL files as the tests and benchmarks read them."""
import struct


def volume_and_count(path):
    """The signed volume bounded by a binary STL's triangles, and their count."""
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<I", data, 80)[0]
    volume = 0.0
    for k in range(count):
        values = struct.unpack_from("<12f", data, 84 + 50 * k)
        a, b, c = values[3:6], values[6:9], values[9:12]
        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0]))
    return volume / 6.0, count


def volume(path):
    """The signed volume bounded by a binary STL's triangles."""
    return volume_and_count(path)[0]


def vertices(path):
    """The corners of a binary STL's triangles, three a triangle, as float triples."""
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<I", data, 80)[0]
    points = []
    for k in range(count):
        values = struct.unpack_from("<12f", data, 84 + 50 * k)
        points.extend((values[3:6], values[6:9], values[9:12]))
    return points
