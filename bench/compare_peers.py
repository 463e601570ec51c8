#!/usr/bin/env python3
"""Whole-process figures of fennix beside its peers, as ratios.

  compare_peers.py BUILD_DIR [--pairs N] [--core C] [--work DIR] [--rows ROW,...]

Rows (each a whole process, from start to exit):
  convert   a 15 MB number-dense VRML 1.0 file to scene text
            (peer: Coin3D reading it and writing it back)
  picture   the first picture of a 204,800-triangle scene at 640x480
            (peer: Coin3D reading the file into an OSMesa context of its own
            process, viewAll, one SoGLRenderAction frame, as in the spheres
            row: both processes hold their software rasteriser)
  lisp      (+ 1 2) through `fennix --lisp` (peer: `clisp -C`)
  spheres   the first picture of N equal spheres at random places in a
            100-unit cube (N = 1,000, 10,000, 30,000; bench/spheres_scene.py),
            each an object of its own (peer: Coin3D reading the file with
            SoDB::readAll into an OSMesa context of its own process, viewAll,
            one SoGLRenderAction frame: both processes hold their software
            rasteriser); memory per object is the growth of peak memory from
            1,000 to 30,000 spheres over the 29,000 added; and a steady frame
            of the 30,000 (the frames after the first, see
            compare_steady_spheres)
  distinct  the same first picture of 10,000 and 30,000 spheres of which
            every one has a radius of its own, and of 30,000 cubes, cones,
            cylinders and spheres of sizes of their own (spheres_scene.py
            --distinct, --mixed)

and two measured inside one process: fib 25 and (tak 18 12 6) (bench_lisp
beside byte-compiled CLISP), and a steady frame of the picture row's scene
(bench_render's grid, whole viewer frames, beside the peer drawing the same
file again and again; the peer draws through the X server's GLX, which is
pinned to the same core).

The peers are measured only when installed (Debian's libcoin-dev and
clisp; never a build dependency of the project). The peer programs are
compiled here from bench/peers/ with the peer's own pkg-config flags.

Method: each run pinned to one core with taskset, ours and the peer's
interleaved pair by pair (so load that comes and goes hits both), the
median of N pairs for time and for peak resident memory (wait4's
ru_maxrss); the spread (lowest..highest) is printed to show the noise.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def write_grid(path, side, spacing=0.01):
    """A VRML 1.0 height field of side x side points, two triangles a cell."""
    with open(path, "w") as out:
        out.write("#VRML V1.0 ascii\n\nSeparator {\n  Material { diffuseColor 0.8 0.6 0.3 }\n")
        out.write("  Coordinate3 {\n    point [\n")
        for j in range(side):
            row = []
            for i in range(side):
                x = (i - side / 2) * spacing
                y = (j - side / 2) * spacing
                z = 0.05 * ((i * 7919 + j * 104729) % 1000) / 1000.0
                row.append(f"{x:.6f} {y:.6f} {z:.6f}")
            out.write("      " + ",\n      ".join(row) + ",\n")
        out.write("    ]\n  }\n  IndexedFaceSet {\n    coordIndex [\n")
        for j in range(side - 1):
            faces = []
            for i in range(side - 1):
                a = j * side + i
                b, c, d = a + 1, a + side + 1, a + side
                faces.append(f"{a}, {b}, {c}, -1, {a}, {c}, {d}, -1")
            out.write("      " + ",\n      ".join(faces) + ",\n")
        out.write("    ]\n  }\n}\n")


def run_once(command, core, env=None, stdin_text=None):
    # `core` is what taskset takes: one core or a list ("6,7").
    """Wall time in seconds and peak resident memory in MB of one process."""
    full = ["taskset", "-c", str(core)] + command
    start = time.perf_counter()
    process = subprocess.Popen(full, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=env)
    if stdin_text is not None:
        process.stdin.write(stdin_text.encode())
    process.stdin.close()
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        raise RuntimeError(f"{' '.join(command)} ended with status {status}")
    return elapsed, usage.ru_maxrss / 1024.0


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


class FreshServer:
    """An Xvfb of its own for one peer run, pinned to the run's core.

    The peer draws through the server's GLX: its rasteriser runs and keeps
    its memory in the server. A server of its own per run makes the peer pay
    its first picture's drawing costs there as our process pays them (a
    server kept from run to run has the peer's shaders compiled already; it
    also stopped giving the peer a usable viewport after a few runs), and
    its growth while the peer ran is the peer's drawing memory."""

    def __init__(self, core):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["taskset", "-c", str(core), "Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "+iglx"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
        os.close(write_end)
        # The server writes its display number once it accepts clients.
        with os.fdopen(read_end) as ready:
            number = ready.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.rss_before = status_kb(self.process.pid, "VmRSS")

    def growth_mb(self):
        return max(0, status_kb(self.process.pid, "VmHWM") - self.rss_before) / 1024.0

    def close(self):
        self.process.terminate()
        self.process.wait()


def run_peer_once(peer, core):
    """Time and peak memory of one peer run; with `fresh_server`, in an X
    server of its own whose growth counts as the peer's memory."""
    if not peer.get("fresh_server"):
        return run_once(peer["command"], core, peer.get("env"), peer.get("stdin"))
    server = FreshServer(core)
    try:
        env = dict(peer.get("env") or os.environ)
        env["DISPLAY"] = server.display
        elapsed, peak = run_once(peer["command"], core, env, peer.get("stdin"))
        return elapsed, peak + server.growth_mb()
    finally:
        server.close()


def compare(name, ours, peer, pairs, core):
    times, peaks, peer_times, peer_peaks = [], [], [], []
    # One run of each first, not counted: files come into the page cache.
    run_once(ours["command"], core, ours.get("env"), ours.get("stdin"))
    if peer:
        try:
            run_peer_once(peer, core)
        except RuntimeError as failure:
            print(f"{name:8s} the peer cannot run here: {failure}", flush=True)
            peer = None
    for _ in range(pairs):
        t, m = run_once(ours["command"], core, ours.get("env"), ours.get("stdin"))
        times.append(t)
        peaks.append(m)
        if peer:
            t, m = run_peer_once(peer, core)
            peer_times.append(t)
            peer_peaks.append(m)
    line = (f"{name:8s} ours {statistics.median(times):6.3f} s ({min(times):.3f}..{max(times):.3f})"
            f" {statistics.median(peaks):6.1f} MB")
    if peer:
        line += (f" | {peer['name']} {statistics.median(peer_times):6.3f} s"
                 f" ({min(peer_times):.3f}..{max(peer_times):.3f}) {statistics.median(peer_peaks):6.1f} MB"
                 f" | peer/ours time {statistics.median(peer_times) / statistics.median(times):4.2f}x,"
                 f" ours/peer memory {statistics.median(peaks) / statistics.median(peer_peaks):4.2f}x")
    else:
        line += " | peer not installed"
    print(line, flush=True)
    return statistics.median(peaks), statistics.median(peer_peaks) if peer_peaks else None


def build_peer(source, output, package, header, first_libs=()):
    """The peer program, or None when the peer library is not installed.
    Debian's Coin ships no pkg-config file: its header and -lCoin then.
    `first_libs` are linked before the peer library (OSMesa, whose GL entry
    points the peer library's calls must reach)."""
    if shutil.which("pkg-config") and subprocess.run(["pkg-config", "--exists", package]).returncode == 0:
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", package], capture_output=True,
                               text=True).stdout.split()
    elif os.path.exists(header):
        flags = ["-l" + package]
    else:
        return None
    result = subprocess.run(["g++", "-O2", os.path.join(HERE, "peers", source), "-o", output] + list(first_libs) +
                            flags, capture_output=True, text=True)
    if result.returncode != 0:
        print(f"cannot build {source}: {result.stderr.strip()}", file=sys.stderr)
        return None
    return output


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--pairs", type=int, default=7)
    parser.add_argument("--core", default=str(os.cpu_count() - 1),
                        help="the core (or taskset list, e.g. 6,7) every run is pinned to")
    parser.add_argument("--work")
    parser.add_argument("--rows", default="convert,picture,steady,lisp,in-proc,spheres,distinct",
                        help="the rows to measure, comma-separated (default: all)")
    args = parser.parse_args()
    rows = set(args.rows.split(","))
    fennix = os.path.join(os.path.abspath(args.build), "bin", "fennix")
    work = args.work or tempfile.mkdtemp(prefix="fennix-peers-")
    os.makedirs(work, exist_ok=True)

    big = os.path.join(work, "dense.wrl")
    if not os.path.exists(big):
        write_grid(big, 437)
    scene = os.path.join(work, "triangles_204800.wrl")
    if not os.path.exists(scene):
        write_grid(scene, 321)
    print(f"convert input {os.path.getsize(big) / 1e6:.1f} MB; picture scene "
          f"{2 * 320 * 320} triangles; {args.pairs} pairs on core {args.core}", flush=True)

    coin_convert = build_peer("coin_convert.cpp", os.path.join(work, "coin_convert"), "Coin",
                              "/usr/include/Inventor/SoDB.h")
    coin_render = build_peer("coin_render.cpp", os.path.join(work, "coin_render"), "Coin",
                             "/usr/include/Inventor/SoDB.h")

    if "convert" in rows:
        compare("convert", {"command": [fennix, "--convert", big, os.path.join(work, "ours.kvrx")]},
                coin_convert and {"name": "Coin", "command": [coin_convert, big, os.path.join(work, "peer.iv")]},
                args.pairs, args.core)

    server = None
    env = dict(os.environ)
    fresh_servers = bool(coin_render and shutil.which("Xvfb"))
    if coin_render and "steady" in rows and not env.get("DISPLAY") and fresh_servers:
        server = FreshServer(args.core)
        env["DISPLAY"] = server.display
    # Pixel buffers of the server's GLX report no usable size to the peer.
    env["COIN_GLXGLUE_NO_PBUFFERS"] = "1"
    try:
        if "picture" in rows:
            # Both draw through OSMesa in their own processes, so each one's
            # peak holds its own rasteriser, as in the many-objects rows.
            coin_osmesa, osmesa_env = osmesa_peer(work)
            compare("picture",
                    {"command": [fennix, "--render", scene, "--out", os.path.join(work, "ours.bmp"), "--size",
                                 "640x480"], "env": osmesa_env},
                    coin_osmesa and {"name": "Coin", "env": osmesa_env,
                                     "command": [coin_osmesa, scene, os.path.join(work, "peer.ppm"), "640", "480"]},
                    args.pairs, args.core)
        if "steady" in rows:
            compare_steady_frames(os.path.abspath(args.build), coin_render, scene, work, env, args.pairs, args.core)
    finally:
        if server:
            server.close()

    if "spheres" in rows:
        compare_spheres(fennix, work, args.pairs, args.core)
    if "distinct" in rows:
        compare_distinct(fennix, work, args.pairs, args.core)

    clisp = shutil.which("clisp")
    if "lisp" in rows:
        compare("lisp", {"command": [fennix, "--lisp"], "stdin": "(+ 1 2)\n"},
                clisp and {"name": "clisp -C", "command": [clisp, "-q", "-norc", "-C", "-x", "(+ 1 2)"]},
                args.pairs, args.core)
    if "in-proc" in rows:
        compare_in_process(os.path.abspath(args.build), clisp, args.pairs, args.core)
    return 0


def osmesa_peer(work):
    """The peer drawing into an OSMesa context of its own process, and the
    environment both sides run in; the peer is None when not installed."""
    coin = None
    if os.path.exists("/usr/include/GL/osmesa.h"):
        coin = build_peer("coin_osmesa_render.cpp", os.path.join(work, "coin_osmesa_render"), "Coin",
                          "/usr/include/Inventor/SoDB.h", ["-lOSMesa"])
    env = dict(os.environ)
    env["LIBGL_ALWAYS_SOFTWARE"] = "1"
    return coin, env


def compare_first_picture(name, scene, fennix, coin, env, work, pairs, core):
    return compare(name,
                   {"command": [fennix, "--render", scene, "--out", os.path.join(work, "spheres.bmp")], "env": env},
                   coin and {"name": "Coin", "env": env,
                             "command": [coin, scene, os.path.join(work, "spheres.ppm"), "640", "480"]},
                   pairs, core)


def compare_spheres(fennix, work, pairs, core):
    from spheres_scene import write_spheres
    coin, env = osmesa_peer(work)
    peaks = {}
    for count in (1000, 10000, 30000):
        scene = os.path.join(work, f"spheres_{count}.wrl")
        if not os.path.exists(scene):
            write_spheres(scene, count)
        peaks[count] = compare_first_picture(f"sph{count // 1000}k", scene, fennix, coin, env, work, pairs, core)
    added = 30000 - 1000
    line = f"spheres  memory per object: ours {(peaks[30000][0] - peaks[1000][0]) * 1024 / added:.1f} KB"
    if peaks[30000][1] is not None:
        line += f" | Coin {(peaks[30000][1] - peaks[1000][1]) * 1024 / added:.1f} KB"
    print(line, flush=True)
    compare_steady_spheres(fennix, coin, env, os.path.join(work, "spheres_30000.wrl"), work, pairs, core)


def compare_distinct(fennix, work, pairs, core):
    from spheres_scene import write_spheres
    coin, env = osmesa_peer(work)
    rows = [("dist10k", "distinct_10000.wrl", 10000, {"distinct": True}),
            ("dist30k", "distinct_30000.wrl", 30000, {"distinct": True}),
            ("mixed30k", "mixed_30000.wrl", 30000, {"mixed": True})]
    for name, file, count, kind in rows:
        scene = os.path.join(work, file)
        if not os.path.exists(scene):
            write_spheres(scene, count, **kind)
        compare_first_picture(name, scene, fennix, coin, env, work, pairs, core)


# Frames after the first, of the 30,000 spheres: each side draws the scene
# once and then STEADY_FRAMES more times, and a frame is the difference over
# those frames. Ours are anti-aliasing passes (the whole scene again, moved
# by a fraction of a pixel); the peer's turn the scene a little each time
# (its render caches hold, as when a view is turned).
STEADY_FRAMES = 8


def compare_steady_spheres(fennix, coin, env, scene, work, pairs, core):
    ours_one = [fennix, "--render", scene, "--out", os.path.join(work, "spheres.bmp")]
    ours_more = ours_one + ["--aa", str(STEADY_FRAMES + 1)]
    peer_one = coin and [coin, scene, os.path.join(work, "spheres.ppm"), "640", "480", "1"]
    peer_more = coin and [coin, scene, os.path.join(work, "spheres.ppm"), "640", "480", str(STEADY_FRAMES + 1)]
    ours, peer = [], []
    for _ in range(pairs):
        ours.append((run_once(ours_more, core, env)[0] - run_once(ours_one, core, env)[0]) / STEADY_FRAMES)
        if coin:
            peer.append((run_once(peer_more, core, env)[0] - run_once(peer_one, core, env)[0]) / STEADY_FRAMES)
    line = f"sph30k steady frame: ours {statistics.median(ours):.3f} s ({min(ours):.3f}..{max(ours):.3f})"
    if peer:
        line += (f" | Coin {statistics.median(peer):.3f} s ({min(peer):.3f}..{max(peer):.3f})"
                 f" | peer/ours time {statistics.median(peer) / statistics.median(ours):4.2f}x")
    print(line, flush=True)


# fib 25 and (tak 18 12 6) inside one process: bench_lisp beside
# byte-compiled CLISP timing the same calls with its own clock. Both count
# CPU time (on a loaded machine the wall clock mostly measures the others).
CLISP_IN_PROCESS = """
(defun fib (n) (if (< n 2) n (+ (fib (- n 1)) (fib (- n 2)))))
(defun tak (x y z) (if (< y x) (tak (tak (- x 1) y z) (tak (- y 1) z x) (tak (- z 1) x y)) z))
(compile 'fib) (compile 'tak)
(defun ms (f n)
  (let ((start (get-internal-run-time)))
    (dotimes (i n) (funcall f))
    (/ (* 1000.0 (- (get-internal-run-time) start)) n internal-time-units-per-second)))
(dotimes (round ROUNDS)
  (format t "~,3f ~,3f~%" (ms (compile nil (lambda () (fib 25))) 10) (ms (compile nil (lambda () (tak 18 12 6))) 10)))
"""


def bench_medians(program, pattern, rounds, core, env=None):
    """Median real time in ms of each benchmark of a Google Benchmark program."""
    import json
    run = subprocess.run(["taskset", "-c", str(core), program, "--benchmark_filter=" + pattern,
                          f"--benchmark_repetitions={rounds}", "--benchmark_report_aggregates_only=true",
                          "--benchmark_format=json"], capture_output=True, text=True, env=env)
    medians = {}
    for entry in json.loads(run.stdout)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            medians[entry["run_name"]] = entry["real_time"]
    return medians


def compare_steady_frames(build, coin_render, scene, work, env, rounds, core):
    bench = os.path.join(build, "bin", "bench_render")
    if not os.path.exists(bench):
        print("steady   bench_render is not built", flush=True)
        return
    ours_env = dict(env)
    ours_env["LIBGL_ALWAYS_SOFTWARE"] = "1"
    ours = bench_medians(bench, "GridSteadyFrame|GridCachedFrame|GridUncachedFrame", rounds, core, ours_env)
    steady = ours.get("BM_GridSteadyFrame/real_time", 0)
    line = (f"steady   ours {steady:6.2f} ms a frame (render action alone: lists "
            f"{ours.get('BM_GridCachedFrame/real_time', 0):.2f} ms, without "
            f"{ours.get('BM_GridUncachedFrame/real_time', 0):.2f} ms)")
    if coin_render:
        frames = []
        for _ in range(rounds):
            out = subprocess.run(["taskset", "-c", str(core), coin_render, scene, os.path.join(work, "peer.rgb"),
                                  "640", "480", "20"], capture_output=True, text=True, env=env).stdout.split()
            if out:
                frames.append(float(out[-1]))
        if frames:
            peer = statistics.median(frames)
            line += f" | Coin {peer:6.2f} ms a frame | ours/peer {steady / peer:4.2f}x"
        else:
            line += " | the peer drew no steady frames here"
    print(line, flush=True)


def clisp_timings(clisp, rounds, core):
    """(fib, tak) CPU ms per call of byte-compiled CLISP, one pair a round."""
    out = subprocess.run(["taskset", "-c", str(core), clisp, "-q", "-norc", "-x",
                          CLISP_IN_PROCESS.replace("ROUNDS", str(rounds))], capture_output=True, text=True).stdout
    # CLISP echoes the value of each top-level form too ("FIB ;"): only
    # the lines of two numbers are timings.
    return [tuple(map(float, l.split())) for l in out.splitlines()
            if len(l.split()) == 2 and all(part.replace(".", "", 1).isdigit() for part in l.split())]


def compare_in_process(build, clisp, rounds, core):
    import json
    bench = os.path.join(build, "bin", "bench_lisp")
    if not os.path.exists(bench):
        print("in-proc  bench_lisp is not built", flush=True)
        return
    ours = {"BM_Fib25": [], "BM_Tak18_12_6": []}
    peer = []
    # Ours and the peer's alternate round by round.
    for _ in range(rounds):
        run = subprocess.run(["taskset", "-c", str(core), bench, "--benchmark_filter=Fib25|Tak18",
                              "--benchmark_format=json"], capture_output=True, text=True)
        for entry in json.loads(run.stdout)["benchmarks"]:
            if entry["name"] in ours:
                ours[entry["name"]].append(entry["cpu_time"])
        if clisp:
            peer += clisp_timings(clisp, 1, core)
    fib = statistics.median(ours["BM_Fib25"])
    tak = statistics.median(ours["BM_Tak18_12_6"])
    line = f"in-proc  ours fib 25 {fib:6.2f} ms, tak {tak:6.2f} ms (CPU)"
    if peer:
        peer_fib = statistics.median(r[0] for r in peer)
        peer_tak = statistics.median(r[1] for r in peer)
        line += (f" | clisp byte-code fib 25 {peer_fib:6.2f} ms, tak {peer_tak:6.2f} ms"
                 f" | ours/peer fib {fib / peer_fib:4.2f}x, tak {tak / peer_tak:4.2f}x")
    print(line, flush=True)


if __name__ == "__main__":
    sys.exit(main())
