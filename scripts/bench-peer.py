#!/usr/bin/env python3
"""Quarnel side by side with Mesa's llvmpipe (`make bench-peer`).

Builds the two-plane scene as a Quarnel level (a description compiled by quarnel-mapc) with the
same picture, view and plane depths the OpenGL peer (bench/peer) draws, checks that both wrote the
expected fragments, then runs every configuration in turn, repetition after repetition, so that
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
NEAR, FAR = 360.0, 440.0       # depths of the two planes, in view space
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
        self.threads = "--threads" in run([self.quarnel, "--help"])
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
        self.still = os.path.join(self.work, "still.txt")
        with open(self.still, "w") as f:
            f.write(f"# standing still\n{self.frames} end\n")
        self.peer_args = ["--width", str(WIDTH), "--height", str(HEIGHT), "--projection", str(d),
                          "--near", f"{NEAR:g}", "--far", f"{FAR:g}", "--frames", str(self.frames)]

    def check(self):
        """Both renderers wrote every fragment of both planes; the figures say so or we stop."""
        lines = []
        out = run([self.peer] + self.peer_args[:-2] + ["--frames", "1"], self.gl_env(1))
        renderer = figure(r"renderer: (.*)", out, "renderer").group(1)
        found = figure(r"fragments: far (\d+), near (\d+)", out, "fragment counts")
        near_pixels = int(figure(r"near pixels: (\d+)", out, "pixel count").group(1))
        gl = (int(found.group(1)), int(found.group(2)))
        if "llvmpipe" not in renderer:
            sys.exit(f"bench-peer: OSMesa draws with {renderer}, not llvmpipe")
        if sum(gl) != FRAGMENTS or near_pixels != WIDTH * HEIGHT:
            sys.exit(f"bench-peer: llvmpipe wrote {gl} fragments and {near_pixels} near pixels")
        lines.append(f"llvmpipe ({renderer}): {gl[0]} + {gl[1]} = {sum(gl)} fragments written "
                     f"(occlusion queries), {near_pixels} pixels of the near plane")

        counts = []
        for level, blue in ((self.far_only, False), (self.planes, True)):
            shot = level[:-4] + ".png"
            stats = level[:-4] + ".jsonl"
            run([self.quarnel, "--headless", "--frames", "2", "--screenshot", shot, "--stats", stats, level])
            _, _, rows = read_png(shot)
            counts.append(count_pixels(rows, blue))
            last = open(stats).read().splitlines()[-1]
            triangles = json.loads(last)["triangles"]
            if triangles != (2 if level == self.far_only else 4):
                sys.exit(f"bench-peer: Quarnel drew {triangles} triangles of {level}")
        if sum(counts) != FRAGMENTS:
            sys.exit(f"bench-peer: Quarnel covered {counts} pixels (far plane alone, near plane)")
        lines.append(f"Quarnel: the far plane alone covers {counts[0]} pixels and the near plane "
                     f"{counts[1]} over it: {sum(counts)} fragments written")
        if self.threads:
            one = self.planes[:-4] + ".png"
            many = os.path.join(self.work, "planes-threads.png")
            run([self.quarnel, "--headless", "--frames", "2", "--threads", str(self.cores), "--screenshot",
                 many, self.planes])
            if open(one, "rb").read() != open(many, "rb").read():
                sys.exit("bench-peer: Quarnel's picture differs between 1 and all threads")
            lines.append(f"Quarnel on {self.cores} threads: the same bytes")
        return lines

    def gl_env(self, threads):
        env = dict(os.environ, GALLIUM_DRIVER="llvmpipe")
        if threads == 1:
            env["LP_NUM_THREADS"] = "1"
        else:
            env.pop("LP_NUM_THREADS", None)
        return env

    def gl(self, threads):
        out = run([self.peer] + self.peer_args, self.gl_env(threads))
        return float(figure(r"ms per frame: median ([\d.]+)", out, "frame time").group(1))

    def quarnel_ms(self, arguments, threads):
        command = [self.quarnel, "--headless", "--bench"] + arguments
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

    demo = []  # the built-in path
    configurations = [
        ("gl1", "llvmpipe, 1 thread", lambda: bench.gl(1)),
        ("glN", f"llvmpipe, {n} threads", lambda: bench.gl(n)),
        ("q1", "Quarnel, 1 thread", lambda: bench.quarnel_ms(["--input", bench.still, bench.planes], 1)),
        ("qN", f"Quarnel, {n} threads" if bench.threads else "Quarnel, 1 thread (no --threads)",
         lambda: bench.quarnel_ms(["--input", bench.still, bench.planes], n)),
        ("d1", "demo --bench 640×400, 1 thread", lambda: bench.quarnel_ms(demo + [bench.demo], 1)),
        ("dN", f"demo --bench 640×400, {n} threads" if bench.threads else "demo --bench 640×400 (no --threads)",
         lambda: bench.quarnel_ms(demo + [bench.demo], n)),
        ("h1", "demo --bench 1920×1080, 1 thread",
         lambda: bench.quarnel_ms(["--size", "1920x1080", bench.demo], 1)),
        ("hN", f"demo --bench 1920×1080, {n} threads" if bench.threads else "demo --bench 1920×1080 (no --threads)",
         lambda: bench.quarnel_ms(["--size", "1920x1080", bench.demo], n)),
    ]
    if not bench.threads:
        # One thread twice would only time the same thing again.
        configurations = [c for c in configurations if c[0] not in ("qN", "dN", "hN")]
    times = {key: [] for key, _, _ in configurations}
    for rep in range(args.repetitions):
        for key, _, measure in configurations:
            times[key].append(measure())
        print(f"repetition {rep + 1} of {args.repetitions} done", file=sys.stderr)
    if not bench.threads:
        for one, all_cores in (("q1", "qN"), ("d1", "dN"), ("h1", "hN")):
            times[all_cores] = times[one]

    labels = {key: label for key, label, _ in configurations}
    print()
    print("| scene | renderer | ms per frame | ns per written fragment | frames per second |")
    print("|---|---|---|---|---|")
    for key in ("gl1", "glN", "q1", "qN"):
        if key not in labels:
            continue
        ns = [ms * 1e6 / FRAGMENTS for ms in times[key]]
        fps = [1000.0 / ms for ms in times[key]]
        print(f"| two planes | {labels[key]} | {spread(times[key], 3)} | {spread(ns)} | {spread(fps, 0)} |")
    for key, pixels in (("d1", WIDTH * HEIGHT), ("dN", WIDTH * HEIGHT), ("h1", 1920 * 1080), ("hN", 1920 * 1080)):
        if key not in labels:
            continue
        fps = [1000.0 / ms for ms in times[key]]
        print(f"| demo, built-in path | {labels[key]} | {spread(times[key], 3)} | "
              f"(per pixel: {spread([ms * 1e6 / pixels for ms in times[key]])}) | {spread(fps, 0)} |")

    def ratio(a, b):
        return [x / y for x, y in zip(times[a], times[b])]

    print()
    print("| ratio, within each repetition | median (range) |")
    print("|---|---|")
    print(f"| Quarnel 1 thread ÷ llvmpipe 1 thread, two planes | {spread(ratio('q1', 'gl1'))} |")
    q_all = f"Quarnel {n} threads" if bench.threads else "Quarnel 1 thread (no --threads)"
    print(f"| {q_all} ÷ llvmpipe {n} threads, two planes | {spread(ratio('qN', 'glN'))} |")
    print(f"| llvmpipe {n} threads ÷ llvmpipe 1 thread | {spread(ratio('glN', 'gl1'))} |")
    if bench.threads:
        print(f"| Quarnel {n} threads ÷ Quarnel 1 thread, two planes | {spread(ratio('qN', 'q1'))} |")
    print(f"| demo 1920×1080 ÷ demo 640×400, same threads | {spread(ratio('hN', 'dN'))} |")
    print()
    for line in present_table(bench):
        print(line)


if __name__ == "__main__":
    main()
