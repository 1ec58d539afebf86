#!/usr/bin/env python3
"""What the window costs the machine when nobody touches it.

Starts an X server of its own (Xvfb, with openbox as its window manager when installed), opens
the quarnel window on a level (the demo's Map.dat by default) and, once it has settled, measures
over a span of seconds (10 by default) the process's CPU share (user + system time from
/proc/PID/stat over wall time, 100 % being one core): first untouched on the start view, then
minimized (hidden, without a window manager), then shown again. The window runs without --stats,
which draws every step. With --runs N it does so N times and prints the median and the range;
with --compare OTHER_BUILD it alternates between the two builds, run by run, so that both see the
same machine. Then it runs the host's presentation benchmark (bench_present) on the same server
once per SDL renderer, so the present time of each renderer is seen side by side. Extra
arguments after `--` go to quarnel (`-- --threads 1`, `-- --no-vsync`). Run it under
`taskset -c N` to keep the server, the window and the benchmark on one core.

    scripts/window-cpu.py [--build build] [--compare BUILD] [--runs 1] [--seconds 10] [--level FILE]
                          [-- quarnel options]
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


def measure(pid, seconds):
    """CPU share (% of one core) over `seconds`."""
    cpu0, wall0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    cpu1, wall1 = cpu_seconds(pid), time.monotonic()
    return 100.0 * (cpu1 - cpu0) / (wall1 - wall0)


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


def session(program, level, extra, env, folder, manager, seconds):
    """One window: CPU shares untouched, minimized and shown again, and its log."""
    quarnel = subprocess.Popen([program, level, *extra], env=env, cwd=folder,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        window = find_window(env, quarnel.pid)
        if window is None:
            sys.exit("window-cpu: no window; quarnel said: " + (quarnel.stderr.read() if quarnel.poll() else ""))
        time.sleep(2.0)  # past the first frames and the window manager's placing
        shown = measure(quarnel.pid, seconds)
        # Minimized through the window manager, or unmapped as one would.
        hide, show = ("windowminimize", "windowactivate") if manager else ("windowunmap", "windowmap")
        xdotool(env, hide, "--sync", window)
        time.sleep(1.0)
        hidden = measure(quarnel.pid, seconds)
        xdotool(env, show, "--sync", window)
        time.sleep(1.0)
        back = measure(quarnel.pid, 2.0)
    finally:
        quarnel.terminate()
        try:
            quarnel.wait(20)
        except subprocess.TimeoutExpired:
            quarnel.kill()
    return (shown, hidden, back), quarnel.stderr.read()


def summary(values):
    values = sorted(values)
    middle = len(values) // 2
    median = values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2
    if len(values) == 1:
        return f"{median:6.1f} %"
    return f"{median:6.1f} % (median of {len(values)}, {values[0]:.1f} to {values[-1]:.1f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--compare", help="a second build folder, measured in turn with the first")
    parser.add_argument("--runs", type=int, default=1, help="sessions per build (default 1)")
    parser.add_argument("--seconds", type=float, default=10.0, help="length of each measurement")
    parser.add_argument("--level", help="level to open (default: BUILD/Map.dat)")
    parser.add_argument("--no-wm", action="store_true", help="no window manager: hide by unmapping")
    parser.add_argument("extra", nargs="*", help="options for quarnel (after --)")
    args = parser.parse_args()
    builds = [os.path.abspath(args.build)] + ([os.path.abspath(args.compare)] if args.compare else [])
    build = builds[0]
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
        results = {b: [] for b in builds}
        logs = {}
        for _ in range(max(args.runs, 1)):
            for b in builds:
                shares, logs[b] = session(os.path.join(b, "quarnel"), level, args.extra, env, folder, manager,
                                          args.seconds)
                results[b].append(shares)
        options = " ".join(args.extra) or "default options"
        print(f"quarnel window on {os.path.basename(level)}, {options}, Xvfb"
              f"{' with openbox' if manager else ''}, {os.cpu_count()} processors")
        for b in builds:
            if len(builds) > 1:
                print(f"{b}:")
            print(f"  untouched:   {summary([r[0] for r in results[b]])} of one core over {args.seconds:g} s")
            print(f"  {'minimized' if manager else 'hidden':11}  {summary([r[1] for r in results[b]])} of one core "
                  f"over {args.seconds:g} s")
            print(f"  shown again: {summary([r[2] for r in results[b]])} of one core over 2 s")
            for line in logs[b].splitlines():
                if "present" in line or "renderer" in line or "refresh" in line:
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
