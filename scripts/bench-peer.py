#!/usr/bin/env python3
"""Quarnel side by side with Mesa's llvmpipe (`make bench-peer`).

Builds the two-plane scene as a Quarnel level (a description compiled by quarnel-mapc) with the
same picture, view and plane depths the OpenGL peer (bench/peer) draws, twice: once with one
texture spread across each plane (one tile, one surface a plane), once with the texture repeated
at one texel per unit (one tile and one surface per 256 x 256 texels, as the compiler cuts a
wall). It checks that both renderers wrote the expected fragments, then runs every configuration in turn, repetition after repetition, so that
the machine's drift falls on all of them alike: llvmpipe on one thread (LP_NUM_THREADS=1) and on
all cores, Quarnel on one thread and on all cores (--threads, when the program has it), and
Quarnel's demo level on its built-in --bench path at 640 x 400 and at 1920 x 1080. Quarnel's
times are the figures of its own --bench; llvmpipe's are the peer's, from the depth clear to
glFinish. Prints ms per frame and ns per written fragment (median and range over the
repetitions), the ratios taken within each repetition, and the window host's upload and
presentation benchmark (bench_present).
"""

import argparse
import json
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import zlib

WIDTH, HEIGHT = 640, 400
NEAR, FAR = 360.0, 440.0       # depths of the two planes, in view space: one texture across each
TILED_NEAR, TILED_FAR = 1800.0, 2000.0  # and with the texture repeated, one tile per 256 x 256 texels
EYE = 112.0                    # the camera's height over the floor that carries it
FRAGMENTS = 2 * WIDTH * HEIGHT # far plane first: every fragment of both planes is written

LEVEL = """# The two-plane scene of `make bench-peer` (written by scripts/bench-peer.py).
[[textures]]
name = "black"
generator = "solid"
size = [32, 32]

[[textures]]
name = "farpic"
generator = "noise"
size = [256, 256]
color = "#e04020"
color2 = "#a01008"

[[textures]]
name = "nearpic"
generator = "noise"
size = [256, 256]
color = "#2040e0"
color2 = "#0810a0"

[[materials]]
name = "nothing"
textures = ["black"]

[[zones]]
name = "planes"
lighting = {{ ambient = 1.0, directional = 0.0, point = 0.0 }}
{planes}
# Out of sight below the camera: the floor it stands on.
[[zones.tiles]]
kind = "floor"
material = "black"
vertices = [[-64, 0, -64, 0, 0], [-64, 0, 64, 0, 1], [64, 0, 64, 1, 1], [64, 0, -64, 1, 0]]

[camera]
zone = "planes"
position = [0, {eye}, 0]
eye_height = {eye}
yaw = 0
pitch = 0
"""


def projection_distance(width):
    """The view frustum's projection distance for a picture `width` pixels wide (60 degrees across)."""
    tan30 = struct.unpack("f", struct.pack("f", 0.57735014))[0]
    return int(struct.unpack("f", struct.pack("f", (width * 0.5) / tan30))[0])


def plane(material, depth, projection):
    """A wall at `depth` facing the camera, a little larger than the picture there. Its texel
    coordinates start at its top-left corner and clamp at 255 beyond the picture's far edges, so
    the 256 x 256 texture spans the picture as the peer's does."""
    x = int(depth * (WIDTH / 2) / projection) + 6
    y = int(depth * (HEIGHT / 2) / projection) + 6
    top, bottom = EYE + y, EYE - y
    u, v = 2 * x / 256, 2 * y / 256
    corners = [[-x, top, depth, 0, 0], [x, top, depth, u, 0], [x, bottom, depth, u, v], [-x, bottom, depth, 0, v]]
    text = ", ".join("[" + ", ".join(f"{c:g}" for c in corner) + "]" for corner in corners)
    return f'\n[[zones.tiles]]\nkind = "wall"\nmaterial = "{material}"\nvertices = [{text}]\n'


def tiled_plane(material, depth, projection):
    """A wall at `depth` covering the picture, cut into 256 x 256 tiles on a grid through the
    origin, each showing the whole texture once (one texel per unit): the texture repeats, and
    every tile has a surface of its own, as in a level the compiler builds."""
    x = depth * (WIDTH / 2) / projection + 6
    y = depth * (HEIGHT / 2) / projection + 6
    tiles = []
    left = int(-x // 256) * 256
    low = int((EYE - y) // 256) * 256
    for top in range(low + 256, int(EYE + y) + 256 + 1, 256):
        for x0 in range(left, int(x) + 1, 256):
            corners = [[x0, top, depth, 0, 0], [x0 + 256, top, depth, 1, 0], [x0 + 256, top - 256, depth, 1, 1],
                       [x0, top - 256, depth, 0, 1]]
            text = ", ".join("[" + ", ".join(f"{c:g}" for c in corner) + "]" for corner in corners)
            tiles.append(f'\n[[zones.tiles]]\nkind = "wall"\nmaterial = "{material}"\nvertices = [{text}]\n')
    return tiles


def read_png(path):
    """Width, height and the RGB rows of an 8-bit RGB PNG without interlace (what quarnel writes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is not a PNG")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 2 or interlace != 0:
                raise ValueError(path + " is not 8-bit RGB")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = previous[i]
            c = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def count_pixels(rows, blue_over_red):
    count = 0
    for row in rows:
        for i in range(0, len(row), 3):
            r, b = row[i], row[i + 2]
            count += (b > r) if blue_over_red else (r > b)
    return count


def run(command, env=None):
    done = subprocess.run(command, capture_output=True, text=True, env=env)
    if done.returncode != 0:
        sys.exit(f"bench-peer: {' '.join(command)} ended with {done.returncode}:\n{done.stderr}")
    return done.stdout


def figure(pattern, text, what):
    found = re.search(pattern, text)
    if not found:
        sys.exit(f"bench-peer: no {what} in:\n{text}")
    return found


class Bench:
    def __init__(self, build, frames):
        self.build = build
        self.quarnel = os.path.join(build, "quarnel")
        self.mapc = os.path.join(build, "quarnel-mapc")
        self.peer = os.path.join(build, "bench", "peer", "bench_peer_gl")
        self.present = os.path.join(build, "bench", "bench_present")
        self.demo = os.path.join(build, "Map.dat")
        self.work = os.path.join(build, "bench-peer")
        self.frames = frames
        self.cores = len(os.sched_getaffinity(0))
        for path in (self.quarnel, self.mapc, self.peer, self.demo):
            if not os.path.exists(path):
                sys.exit(f"bench-peer: {path} is missing; `make bench-peer` builds it")
        usage = run([self.quarnel, "--help"])
        self.threads = "--threads" in usage
        # The span kernels this processor runs, as --help lists them (none listed: the program's one).
        listed = re.search(r"this processor runs ([a-z0-9, ]+?) \(default", usage)
        self.kernels = listed.group(1).split(", ") if listed else []
        os.makedirs(self.work, exist_ok=True)

    def level(self, name, planes):
        source = os.path.join(self.work, name + ".toml")
        with open(source, "w") as f:
            f.write(LEVEL.format(planes="".join(planes), eye=f"{EYE:g}"))
        target = os.path.join(self.work, name + ".dat")
        run([self.mapc, source, "-o", target])
        return target

    def prepare(self):
        d = projection_distance(WIDTH)
        far = plane("farpic", FAR, d)
        near = plane("nearpic", NEAR, d)
        self.planes = self.level("planes", [far, near])
        self.far_only = self.level("planes-far", [far])
        tiled_far = tiled_plane("farpic", TILED_FAR, d)
        tiled_near = tiled_plane("nearpic", TILED_NEAR, d)
        self.tiled = self.level("tiled", tiled_far + tiled_near)
        self.tiled_far_only = self.level("tiled-far", tiled_far)
        self.tiled_triangles = (2 * len(tiled_far), 2 * (len(tiled_far) + len(tiled_near)))
        self.still = os.path.join(self.work, "still.txt")
        with open(self.still, "w") as f:
            f.write(f"# standing still\n{self.frames} end\n")
        common = ["--width", str(WIDTH), "--height", str(HEIGHT), "--projection", str(d)]
        self.peer_args = {
            False: common + ["--near", f"{NEAR:g}", "--far", f"{FAR:g}", "--frames", str(self.frames)],
            True: common + ["--near", f"{TILED_NEAR:g}", "--far", f"{TILED_FAR:g}", "--repeat", "1",
                            "--frames", str(self.frames)],
        }

    def check(self):
        """Both renderers wrote every fragment of both planes; the figures say so or we stop."""
        lines = []
        scenes = ((False, self.planes, self.far_only, (2, 4)), (True, self.tiled, self.tiled_far_only,
                                                             self.tiled_triangles))
        for repeat, planes, far_only, triangles in scenes:
            name = "repeated texture" if repeat else "one texture across"
            out = run([self.peer] + self.peer_args[repeat][:-2] + ["--frames", "1"], self.gl_env(1))
            renderer = figure(r"renderer: (.*)", out, "renderer").group(1)
            found = figure(r"fragments: far (\d+), near (\d+)", out, "fragment counts")
            near_pixels = int(figure(r"near pixels: (\d+)", out, "pixel count").group(1))
            gl = (int(found.group(1)), int(found.group(2)))
            if "llvmpipe" not in renderer:
                sys.exit(f"bench-peer: OSMesa draws with {renderer}, not llvmpipe")
            if sum(gl) != FRAGMENTS or near_pixels != WIDTH * HEIGHT:
                sys.exit(f"bench-peer: llvmpipe wrote {gl} fragments and {near_pixels} near pixels ({name})")
            lines.append(f"{name}: llvmpipe ({renderer}) wrote {gl[0]} + {gl[1]} = {sum(gl)} fragments "
                         f"(occlusion queries), {near_pixels} pixels show the near plane")

            counts = []
            for level, blue, expected in ((far_only, False, triangles[0]), (planes, True, triangles[1])):
                shot = level[:-4] + ".png"
                stats = level[:-4] + ".jsonl"
                run([self.quarnel, "--headless", "--frames", "2", "--screenshot", shot, "--stats", stats, level])
                _, _, rows = read_png(shot)
                counts.append(count_pixels(rows, blue))
                drawn = json.loads(open(stats).read().splitlines()[-1])["triangles"]
                if drawn != expected:
                    sys.exit(f"bench-peer: Quarnel drew {drawn} triangles of {level}, not {expected}")
            if sum(counts) != FRAGMENTS:
                sys.exit(f"bench-peer: Quarnel covered {counts} pixels (far plane alone, near plane; {name})")
            lines.append(f"{name}: Quarnel's far plane alone covers {counts[0]} pixels and the near plane "
                         f"{counts[1]} over it: {sum(counts)} fragments written ({triangles[1]} triangles)")
            if self.threads:
                one = planes[:-4] + ".png"
                many = planes[:-4] + "-threads.png"
                run([self.quarnel, "--headless", "--frames", "2", "--threads", str(self.cores), "--screenshot",
                     many, planes])
                if open(one, "rb").read() != open(many, "rb").read():
                    sys.exit(f"bench-peer: Quarnel's picture differs between 1 and all threads ({name})")
                lines.append(f"{name}: Quarnel on {self.cores} threads gives the same bytes")
        return lines

    def gl_env(self, threads):
        env = dict(os.environ, GALLIUM_DRIVER="llvmpipe")
        if threads == 1:
            env["LP_NUM_THREADS"] = "1"
        else:
            env.pop("LP_NUM_THREADS", None)
        return env

    def gl(self, threads, repeat):
        out = run([self.peer] + self.peer_args[repeat], self.gl_env(threads))
        return float(figure(r"ms per frame: median ([\d.]+)", out, "frame time").group(1))

    def quarnel_ms(self, arguments, threads, kernel=None):
        command = [self.quarnel, "--headless", "--bench"] + arguments
        if kernel == "reference":
            command += ["--reference-raster"]
        elif kernel:
            command += ["--span-kernel", kernel]
        if self.threads:
            command += ["--threads", str(threads)]
        out = run(command)
        return float(figure(r"Milliseconds per frame: median ([\d.]+)", out, "frame time").group(1))


def spread(values, digits=2):
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}–{max(values):.{digits}f})"


def present_table(bench):
    """The host benchmark under the dummy video driver and, where xvfb-run is, under Xvfb."""
    if not os.path.exists(bench.present):
        return ["(bench_present was not built: Google Benchmark is missing)"]
    runs = [("dummy", [bench.present], dict(os.environ, SDL_VIDEODRIVER="dummy"))]
    if shutil.which("xvfb-run"):
        runs.append(("Xvfb", ["xvfb-run", "-a", "-s", "-screen 0 2048x1280x24", bench.present],
                     dict(os.environ, SDL_VIDEODRIVER="x11")))
    lines = ["| host step | picture × scale | driver / renderer | µs per frame, median (range of 7) |",
             "|---|---|---|---|"]
    for name, command, env in runs:
        done = subprocess.run(command + ["--benchmark_format=json", "--benchmark_repetitions=7",
                                         "--benchmark_min_time=0.05"], capture_output=True, text=True, env=env)
        if done.returncode != 0:
            lines.append(f"| (under {name} the benchmark failed: {done.stderr.strip()[:120]}) | | | |")
            continue
        found = {}
        for b in json.loads(done.stdout)["benchmarks"]:
            if b.get("run_type") != "iteration":
                continue
            if b.get("error_occurred"):
                found.setdefault(b["run_name"], ("skipped: " + b.get("error_message", ""), []))
                continue
            key = b["run_name"]
            found.setdefault(key, (b.get("label", ""), []))[1].append(b["real_time"])
        for key, (label, times) in found.items():
            step, w, h, s = re.match(r"(\w+)/width:(\d+)/height:(\d+)/scale:(\d+)", key).groups()
            shown = spread(times, 1) if times else "—"
            lines.append(f"| {step} | {w}×{h} × {s} | {label} | {shown} |")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--repetitions", type=int, default=7, help="at least 7 (default 7)")
    parser.add_argument("--frames", type=int, default=300, help="timed frames of the two planes per run")
    args = parser.parse_args()
    if args.repetitions < 7:
        parser.error("--repetitions must be 7 or more")

    bench = Bench(args.build, args.frames)
    bench.prepare()
    print(f"Machine: {bench.cores} cores; picture {WIDTH}×{HEIGHT}; {FRAGMENTS} written fragments per "
          f"two-plane frame; {args.repetitions} interleaved repetitions")
    for line in bench.check():
        print("check: " + line)
    n = bench.cores
    if not bench.threads:
        print("note: this quarnel has no --threads option: Quarnel runs on one thread only, and its "
              "'all cores' rows are that one thread")

    quarnel_n = f"Quarnel, {n} threads" if bench.threads else "Quarnel, 1 thread (no --threads)"
    planes = {"p": ("two planes, one texture across", bench.planes, False),
              "t": ("two planes, texture repeated", bench.tiled, True)}
    configurations = []
    # Quarnel once per span kernel (and by the reference loop, which runs on one thread only).
    kernels = [(k, f"{k} spans") for k in bench.kernels] + [("reference", "reference loop")]
    for key, (_, level, repeat) in planes.items():
        configurations += [
            (key + "gl1", "llvmpipe, 1 thread", lambda r=repeat: bench.gl(1, r)),
            (key + "glN", f"llvmpipe, {n} threads", lambda r=repeat: bench.gl(n, r)),
            (key + "q1", "Quarnel, 1 thread", lambda l=level: bench.quarnel_ms(["--input", bench.still, l], 1)),
            (key + "qN", quarnel_n, lambda l=level: bench.quarnel_ms(["--input", bench.still, l], n)),
        ]
        for kernel, name in kernels:
            configurations.append((f"{key}k1-{kernel}", f"Quarnel, 1 thread, {name}",
                                   lambda l=level, k=kernel: bench.quarnel_ms(["--input", bench.still, l], 1, k)))
            if kernel != "reference" and bench.threads:
                configurations.append((f"{key}kN-{kernel}", f"{quarnel_n}, {name}",
                                       lambda l=level, k=kernel: bench.quarnel_ms(["--input", bench.still, l], n, k)))
    # The demo level on its built-in path (no --input).
    configurations += [
        ("d1", "Quarnel, 1 thread", lambda: bench.quarnel_ms([bench.demo], 1)),
        ("dN", quarnel_n, lambda: bench.quarnel_ms([bench.demo], n)),
        ("h1", "Quarnel, 1 thread", lambda: bench.quarnel_ms(["--size", "1920x1080", bench.demo], 1)),
        ("hN", quarnel_n, lambda: bench.quarnel_ms(["--size", "1920x1080", bench.demo], n)),
    ]
    copies = {}
    if not bench.threads:
        # One thread twice would only time the same thing again: the "all cores" rows copy it.
        copies = {c[0]: c[0][:-1] + "1" for c in configurations if c[0].endswith("qN") or c[0] in ("dN", "hN")}
        configurations = [c for c in configurations if c[0] not in copies]
    times = {key: [] for key, _, _ in configurations}
    for rep in range(args.repetitions):
        for key, _, measure in configurations:
            times[key].append(measure())
        print(f"repetition {rep + 1} of {args.repetitions} done", file=sys.stderr)
    labels = {key: label for key, label, _ in configurations}
    for copy, source in copies.items():
        times[copy] = times[source]
        labels[copy] = quarnel_n

    def ratio(a, b):
        return [x / y for x, y in zip(times[a], times[b])]

    print()
    print("| scene | renderer | ms per frame | ns per written fragment | frames per second |")
    print("|---|---|---|---|---|")
    for key, (scene, _, _) in planes.items():
        for which in ("gl1", "glN", "q1", "qN"):
            if key + which in copies:
                continue
            values = times[key + which]
            ns = [ms * 1e6 / FRAGMENTS for ms in values]
            fps = [1000.0 / ms for ms in values]
            print(f"| {scene} | {labels[key + which]} | {spread(values, 3)} | {spread(ns)} | {spread(fps, 0)} |")
    for key, scene, pixels in (("d1", "demo --bench, 640×400", WIDTH * HEIGHT),
                               ("dN", "demo --bench, 640×400", WIDTH * HEIGHT),
                               ("h1", "demo --bench, 1920×1080", 1920 * 1080),
                               ("hN", "demo --bench, 1920×1080", 1920 * 1080)):
        if key in copies:
            continue
        values = times[key]
        fps = [1000.0 / ms for ms in values]
        print(f"| {scene} | {labels[key]} | {spread(values, 3)} | "
              f"per pixel {spread([ms * 1e6 / pixels for ms in values])} | {spread(fps, 0)} |")

    q_all = f"Quarnel {n} threads" if bench.threads else "Quarnel 1 thread (no --threads)"
    print()
    print("| ratio, within each repetition | median (range) |")
    print("|---|---|")
    for key, (scene, _, _) in planes.items():
        print(f"| {scene}: Quarnel 1 thread ÷ llvmpipe 1 thread | {spread(ratio(key + 'q1', key + 'gl1'))} |")
        print(f"| {scene}: {q_all} ÷ llvmpipe {n} threads | {spread(ratio(key + 'qN', key + 'glN'))} |")
        print(f"| {scene}: llvmpipe {n} threads ÷ llvmpipe 1 thread | {spread(ratio(key + 'glN', key + 'gl1'))} |")
        if bench.threads:
            print(f"| {scene}: Quarnel {n} threads ÷ Quarnel 1 thread | {spread(ratio(key + 'qN', key + 'q1'))} |")
    print(f"| demo --bench: 1920×1080 ÷ 640×400, {q_all} | {spread(ratio('hN', 'dN'))} |")
    print()
    print(f"| scene | span kernel | 1 thread, ms per frame | ÷ llvmpipe 1 thread | {n} threads, ms per frame | ÷ llvmpipe {n} threads |")
    print("|---|---|---|---|---|---|")
    for key, (scene, _, _) in planes.items():
        for kernel, name in kernels:
            one = times[f"{key}k1-{kernel}"]
            many = times.get(f"{key}kN-{kernel}")
            cells = [spread(one, 3), spread(ratio(f"{key}k1-{kernel}", key + "gl1"))]
            cells += [spread(many, 3), spread(ratio(f"{key}kN-{kernel}", key + "glN"))] if many else ["—", "—"]
            print(f"| {scene} | {name} | " + " | ".join(cells) + " |")
    print()
    for line in present_table(bench):
        print(line)


if __name__ == "__main__":
    main()
