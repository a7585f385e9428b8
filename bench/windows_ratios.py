#!/usr/bin/env python3
"""The Windows build's targets, from the JSON that ratio_timing prints (run
under Wine): the same speed, floor and heap targets as the native build's
(bench/ratios.py), as ratios within the Windows build's own run, and its
parity with the native build: on the blocks of COPIES, the Windows build's
report, as a number of copies of the block, at most PARITY times the native
build's (from refresh_bench's JSON). Prints a Markdown table; exits 1 when a
target is missed.

  windows_ratios.py --measures               what ratio_timing must time
  windows_ratios.py WINDOWS.json NATIVE.json
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ratios import COPIES, FLOOR, SPEED  # noqa: E402

PARITY = 1.25
# Parity is checked against both copies. The copy into a buffer allocated
# beforehand times only the bytes' way through the caches, the same work in
# both runtimes; the copy into a fresh string adds what the C runtime's heap
# costs for a fresh block of the content's size, which differs between them.
COPY_KINDS = [("Memcpy", "fresh string"), ("MemcpyInto", "buffer allocated beforehand")]
HEAP_BLOCK = "L"


def measures():
    wanted = []
    for measured, reference, block, _ in SPEED:
        wanted += [f"{measured}/{block}", f"{reference}/{block}"]
    for measured, block, _ in FLOOR:
        wanted += [f"{measured}/{block}", f"Memcpy/{block}"]
    for measured, block in COPIES:
        wanted += [f"{measured}/{block}"] + [f"{kind}/{block}" for kind, _ in COPY_KINDS]
    wanted.append(f"BuildGroupedText/{HEAP_BLOCK}")
    return list(dict.fromkeys(wanted))


def native_times(path):
    """The best repetition of each benchmark."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    times = {}
    for run in runs:
        if run.get("run_type") == "aggregate":
            continue
        name = run.get("run_name", run["name"])
        times[name] = min(times.get(name, float("inf")), run["real_time"])
    return times


def check(windows, native_path):
    t = windows["times_ns"]
    ok = True
    rows = []

    def row(measure, block, ours, reference, ratio, target, good):
        nonlocal ok
        ok &= good
        rows.append((measure, block, ours, reference, ratio, target, "met" if good else "MISSED"))

    for measured, reference, block, target in SPEED:
        a, b = t[f"{measured}/{block}"], t[f"{reference}/{block}"]
        row(f"{measured} vs {reference}", block, f"{a / 1e6:.2f} ms", f"{b / 1e6:.2f} ms",
            f"{b / a:.1f}x faster", f">= {target}x", b / a >= target)
    for measured, block, target in FLOOR:
        a, b = t[f"{measured}/{block}"], t[f"Memcpy/{block}"]
        row(f"{measured} vs memcpy", block, f"{a / 1e6:.3f} ms", f"{b / 1e6:.3f} ms",
            f"{a / b:.2f}x memcpy", f"<= {target}x", a / b <= target)
    held = windows["heap_held"][f"BuildGroupedText/{HEAP_BLOCK}"]
    size = windows["content_bytes"][HEAP_BLOCK]
    row("BuildGroupedText heap held", HEAP_BLOCK, f"{held / 2**20:.1f} MiB", f"content {size / 2**20:.1f} MiB",
        f"{held / size:.2f}x content", "<= 1x", held <= size)

    native = native_times(native_path)
    for measured, block in COPIES:
        for kind, label in COPY_KINDS:
            ours = t[f"{measured}/{block}"] / t[f"{kind}/{block}"]
            theirs = native[f"{measured}/{block}"] / native[f"{kind}/{block}"]
            row(f"Parity: {measured} in copies ({label}), Windows vs native", block,
                f"{ours:.1f} copies", f"{theirs:.1f} copies", f"{ours / theirs:.2f}x",
                f"<= {PARITY}x", ours <= PARITY * theirs)

    print(f"The Windows build under Wine (best of {windows['repetitions']}):\n")
    print("| measure | block | ours | reference | ratio | target | |")
    print("|---|---|---|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    return ok


def main(argv):
    if argv[1:] == ["--measures"]:
        print("\n".join(measures()))
        return 0
    if len(argv) != 3:
        print("usage: windows_ratios.py --measures | WINDOWS.json NATIVE.json", file=sys.stderr)
        return 2
    with open(argv[1]) as f:
        windows = json.load(f)
    try:
        return 0 if check(windows, argv[2]) else 1
    except KeyError as missing:
        # e.g. the native run was given a --benchmark_filter that left it out
        print(f"windows_ratios.py: no timing of {missing} in {argv[1]} or {argv[2]}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
