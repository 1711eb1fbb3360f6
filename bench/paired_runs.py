#!/usr/bin/env python3
"""Runs pairs of commands alternately and prints the median wall time and peak RSS of each side and their ratio.

Reads one row per line on stdin: label, command, yardstick label, yardstick command, separated by tabs; the
commands are argument lists split as a shell would (shlex), run without a shell, and the yardstick may be empty. Within a pair the order
alternates from run to run, so slow spells of a shared machine fall on both sides alike.
    paired_runs.py RUNS < rows.tsv
"""
import os
import shlex
import statistics
import subprocess
import sys
import time


def run_once(argv):
    """Wall seconds and peak RSS (KiB) of one cold run of argv; its output is discarded."""
    started = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - started
    child.returncode = os.waitstatus_to_exitcode(status)
    errors = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    if child.returncode != 0:
        sys.exit(f"paired_runs: {' '.join(argv)} exited {child.returncode}: {errors.strip()}")
    return wall, usage.ru_maxrss


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 21
    print(f"{runs} paired runs each; median wall and peak RSS; load average now "
          f"{' '.join(f'{x:.2f}' for x in os.getloadavg())} on {os.cpu_count()} cores")
    print(f"{'command':<44} {'wall ms':>8} {'RSS MB':>7}   {'yardstick':<28} {'wall ms':>8} {'RSS MB':>7} {'ratio':>6}")
    for line in sys.stdin:
        if not line.strip():
            continue
        label, command, yard_label, yard_command = (line.rstrip("\n").split("\t") + ["", "", ""])[:4]
        ours, theirs = [], []
        for i in range(runs):
            sides = [(ours, shlex.split(command))]
            if yard_command:
                sides.append((theirs, shlex.split(yard_command)))
            if i % 2:
                sides.reverse()
            for results, argv in sides:
                results.append(run_once(argv))
        wall = statistics.median(w for w, _ in ours) * 1000
        rss = statistics.median(r for _, r in ours) / 1024
        row = f"{label:<44} {wall:8.1f} {rss:7.1f}"
        if theirs:
            yard_wall = statistics.median(w for w, _ in theirs) * 1000
            yard_rss = statistics.median(r for _, r in theirs) / 1024
            # The median of the per-pair ratios: the two sides of a pair ran back to back.
            ratio = statistics.median(a[0] / b[0] for a, b in zip(ours, theirs))
            row += f"   {yard_label:<28} {yard_wall:8.1f} {yard_rss:7.1f} {ratio:6.2f}x"
        print(row, flush=True)


if __name__ == "__main__":
    main()
