#!/usr/bin/env python3
"""What the window costs the machine when nobody touches it.

Starts an X server of its own (Xvfb, with openbox as its window manager when installed), opens
the quarnel window on a level (the demo's Map.dat by default) and, once it has settled, measures
over a span of seconds (10 by default) the process's CPU share (user + system time from
/proc/PID/stat over wall time, 100 % being one core) and the frames it rendered (from --stats):
first untouched on the start view, then minimized (hidden, without a window manager). Then it runs
the host's presentation benchmark (bench_present) on the same server once per SDL renderer, so
the present time of each renderer is seen side by side. Extra arguments after `--` go to quarnel
(`-- --threads 1`, `-- --no-vsync`).

    scripts/window-cpu.py [--build build] [--seconds 10] [--level FILE] [-- quarnel options]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User plus system time of a process so far, in seconds."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # Fields 14 and 15 of the whole line (utime, stime) are the 12th and 13th after the name.
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def lines(path):
    try:
        with open(path) as text:
            return sum(1 for _ in text)
    except FileNotFoundError:
        return 0


def measure(pid, stats, seconds):
    """CPU share (% of one core) and frames rendered per second over `seconds`."""
    cpu0, frames0, wall0 = cpu_seconds(pid), lines(stats), time.monotonic()
    time.sleep(seconds)
    cpu1, frames1, wall1 = cpu_seconds(pid), lines(stats), time.monotonic()
    wall = wall1 - wall0
    return 100.0 * (cpu1 - cpu0) / wall, (frames1 - frames0) / wall


def start_server(folder):
    """Xvfb on a display number it chooses itself; returns (process, ":N")."""
    read, write = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
        pass_fds=(write,), cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as number:
        display = ":" + number.readline().strip()
    return server, display


def xdotool(env, *arguments):
    return subprocess.run(["xdotool", *arguments], env=env, capture_output=True, text=True).stdout


def find_window(env, pid, seconds=30):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        found = xdotool(env, "search", "--onlyvisible", "--pid", str(pid), "--name", "Quarnel").split()
        if found:
            return found[0]
        time.sleep(0.1)
    return None


def present_times(build, env):
    """bench_present's presentation of a 640 x 400 frame, per SDL renderer available."""
    bench = os.path.join(build, "bench", "bench_present")
    if not os.path.exists(bench):
        return ["bench_present not built (Google Benchmark missing)"]
    report = []
    for driver in ("opengl", "opengles2", "software"):
        run = subprocess.run(
            [bench, "--benchmark_filter=^present/width:640/height:400/scale:1/process_time$", "--benchmark_min_time=0.5"],
            env={**env, "SDL_RENDER_DRIVER": driver}, capture_output=True, text=True)
        match = re.search(r"^present/\S+\s+([\d.]+) us\s+([\d.]+) us.*?(\S+/\S+)\s*$", run.stdout, re.M)
        if match:
            report.append(f"  {driver:10} {float(match.group(1)) / 1000:.3f} ms a frame (wall), "
                          f"{float(match.group(2)) / 1000:.3f} ms CPU  [{match.group(3)}]")
        else:
            report.append(f"  {driver:10} not available")
    return report


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--seconds", type=float, default=10.0, help="length of each measurement")
    parser.add_argument("--level", help="level to open (default: BUILD/Map.dat)")
    parser.add_argument("--no-wm", action="store_true", help="no window manager: hide by unmapping")
    parser.add_argument("extra", nargs="*", help="options for quarnel (after --)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    program = os.path.join(build, "quarnel")
    level = os.path.abspath(args.level or os.path.join(build, "Map.dat"))
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            sys.exit(f"window-cpu: {tool} is not installed")

    with tempfile.TemporaryDirectory() as folder:
        server, display = start_server(folder)
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        env.update({"DISPLAY": display, "SDL_VIDEODRIVER": "x11", "XDG_CONFIG_HOME": folder})
        manager = None
        if not args.no_wm and shutil.which("openbox"):
            manager = subprocess.Popen(["openbox"], env=env, cwd=folder,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1.0)
        stats = os.path.join(folder, "window.jsonl")
        quarnel = subprocess.Popen([program, level, "--stats", stats, *args.extra], env=env, cwd=folder,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            window = find_window(env, quarnel.pid)
            if window is None:
                sys.exit("window-cpu: no window; quarnel said: " + (quarnel.stderr.read() if quarnel.poll() else ""))
            time.sleep(2.0)  # past the first frames and the window manager's placing
            shown = measure(quarnel.pid, stats, args.seconds)
            # Minimized through the window manager, or unmapped as one would.
            hide, show = ("windowminimize", "windowactivate") if manager else ("windowunmap", "windowmap")
            xdotool(env, hide, "--sync", window)
            time.sleep(1.0)
            hidden = measure(quarnel.pid, stats, args.seconds)
            xdotool(env, show, "--sync", window)
            time.sleep(1.0)
            back = measure(quarnel.pid, stats, 2.0)
        finally:
            quarnel.terminate()
            try:
                quarnel.wait(20)
            except subprocess.TimeoutExpired:
                quarnel.kill()
        log = quarnel.stderr.read()
        options = " ".join(args.extra) or "default options"
        print(f"quarnel window on {os.path.basename(level)}, {options}, Xvfb"
              f"{' with openbox' if manager else ''}, {os.cpu_count()} processors")
        print(f"  untouched:  {shown[0]:6.1f} % of one core, {shown[1]:6.1f} frames/s over {args.seconds:g} s")
        print(f"  {'minimized' if manager else 'hidden':10}  {hidden[0]:6.1f} % of one core, "
              f"{hidden[1]:6.1f} frames/s over {args.seconds:g} s")
        print(f"  shown again:{back[0]:6.1f} % of one core, {back[1]:6.1f} frames/s over 2 s")
        for line in log.splitlines():
            if "present" in line or "renderer" in line:
                print("  log: " + line)
        print("present time of a 640 x 400 frame per SDL renderer (bench_present):")
        for line in present_times(build, env):
            print(line)
        if manager is not None:
            manager.terminate()
            manager.wait()
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
