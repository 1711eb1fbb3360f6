#!/usr/bin/env python3
"""Runs pairs of commands alternately and prints the median wall time of each side, the median of their
per-pair ratios with the smallest and largest, and the median peak RSS of three more runs of each.

Reads one row per line on stdin: label, command, yardstick label, yardstick command, separated by tabs; the
commands are argument lists split as a shell would (shlex), run without a shell, and the yardstick may be
empty. Within a pair the order alternates from run to run, so slow spells of a shared machine fall on both
sides alike.
    paired_runs.py RUNS < rows.tsv
"""
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(argv):
    """Wall seconds of one cold run of argv; its output is discarded."""
    started = time.perf_counter()
    child = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - started
    if child.returncode != 0:
        errors = child.stderr.decode(errors="replace").strip()
        sys.exit(f"paired_runs: {' '.join(argv)} exited {child.returncode}: {errors}")
    return wall


def peak_rss_kib(argv):
    """Peak RSS of one run of argv, from /usr/bin/time. A child's own rusage is no good here: the fork of this
    Python process counts towards it, which puts a floor of about 14 MB under every figure."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        return int(report.read().split()[-1])


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 21
    print(f"{runs} paired runs each (median wall), peak RSS the median of 3 runs; load average now "
          f"{' '.join(f'{x:.2f}' for x in os.getloadavg())} on {os.cpu_count()} cores")
    print(f"{'command':<44} {'wall ms':>8} {'RSS MB':>7}   {'yardstick':<28} {'wall ms':>8} {'RSS MB':>7} {'ratio (min-max)':>17}")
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
        wall = statistics.median(ours) * 1000
        rss = statistics.median(peak_rss_kib(shlex.split(command)) for _ in range(3)) / 1024
        row = f"{label:<44} {wall:8.1f} {rss:7.1f}"
        if theirs:
            yard_wall = statistics.median(theirs) * 1000
            yard_rss = statistics.median(peak_rss_kib(shlex.split(yard_command)) for _ in range(3)) / 1024
            # The median of the per-pair ratios: the two sides of a pair ran back to back.
            ratios = [a / b for a, b in zip(ours, theirs)]
            row += (f"   {yard_label:<28} {yard_wall:8.1f} {yard_rss:7.1f} {statistics.median(ratios):6.2f}x"
                    f" ({min(ratios):.2f}-{max(ratios):.2f})")
        print(row, flush=True)


if __name__ == "__main__":
    main()
