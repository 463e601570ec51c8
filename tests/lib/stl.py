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


def contains(corners, point, direction=(1.0, 0.000123, 0.000371)):
    """Whether `point` lies inside the closed surface of the triangles (`corners`, three a triangle, as
    `vertices` gives them): the parity of the crossings of a ray from it, on a slant no face of a box
    or a turned box is likely to hold."""
    crossings = 0
    dx, dy, dz = direction
    px, py, pz = point
    for k in range(0, len(corners) - 2, 3):
        a, b, c = corners[k], corners[k + 1], corners[k + 2]
        e1 = (b[0] - a[0], b[1] - a[1], b[2] - a[2])
        e2 = (c[0] - a[0], c[1] - a[1], c[2] - a[2])
        h = (dy * e2[2] - dz * e2[1], dz * e2[0] - dx * e2[2], dx * e2[1] - dy * e2[0])
        det = e1[0] * h[0] + e1[1] * h[1] + e1[2] * h[2]
        if det == 0.0:
            continue
        s = (px - a[0], py - a[1], pz - a[2])
        u = (s[0] * h[0] + s[1] * h[1] + s[2] * h[2]) / det
        if u < 0.0 or u > 1.0:
            continue
        q = (s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0])
        v = (dx * q[0] + dy * q[1] + dz * q[2]) / det
        if v < 0.0 or u + v > 1.0:
            continue
        if (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det > 0.0:
            crossings += 1
    return crossings % 2 == 1
