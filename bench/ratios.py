#!/usr/bin/env python3
"""Reads refresh_bench's JSON output and checks the speed and memory targets,
as ratios within the one run (absolute times vary by machine). Prints a
Markdown table; exits 1 when a target is missed."""
import json
import sys

# (measured, reference, block, the measured must be this many times faster)
SPEED = [
    ("BuildGroupedText", "Baseline", "L", 30),
    ("BuildGroupedText", "Baseline", "many_groups", 25),
    ("BuildGroupedText", "Baseline", "one_group", 25),
    ("BuildGroupedText", "Baseline", "rewrites", 5),
    ("BuildGroupedText", "Baseline", "S", 3),
]
# (measured, reference, block, the measured may take at most this many times
# the reference): what scripts get against the grouped report of the same
# block; a changes step is one step of `ridava-dump --watch --changes` (with
# --json for the JSON one), as its loop runs it: the block copied, compared,
# parsed once, and what changed rendered.
RELATIVE = [
    ("JsonText", "BuildGroupedText", "L", 3),
    ("JsonText", "BuildGroupedText", "L_japanese", 3),
    ("ChangesStep", "BuildGroupedText", "L", 1.2),
    ("JsonChangesStep", "BuildGroupedText", "L", 2),
    # a recorder's step: one frame of L with 1 % of its entries changed
    ("EncodeFrame", "BuildGroupedText", "L", 1),
]
# The report against both floors, for information: how many copies of the
# content it costs (Memcpy: into a fresh string; MemcpyInto: into a buffer
# allocated beforehand).
COPIES = [("BuildGroupedText", block) for block in ("L", "many_groups", "one_group")]
# (measured, block, at most this many times the memcpy floor)
FLOOR = [
    ("ToRawText", "M", 1.5), ("ToRawText", "L", 1.5),
    ("FormatStatusLine", "M", 2), ("FormatStatusLine", "L", 2),
]


def main(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    times, counters = {}, {}
    for run in runs:
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        name = run.get("run_name", run["name"])
        times.setdefault(name, []).append(run["real_time"])
        counters[name] = run
    t = {name: min(values) for name, values in times.items()}

    ok = True
    rows = []
    for measured, reference, block, target in SPEED:
        a, b = t[f"{measured}/{block}"], t[f"{reference}/{block}"]
        ratio = b / a
        good = ratio >= target
        ok &= good
        rows.append((f"{measured} vs {reference}", block, f"{a / 1e6:.2f} ms", f"{b / 1e6:.2f} ms",
                     f"{ratio:.1f}x faster", f">= {target}x", "met" if good else "MISSED"))
    for measured, reference, block, target in RELATIVE:
        a, b = t[f"{measured}/{block}"], t[f"{reference}/{block}"]
        ratio = a / b
        good = ratio <= target
        ok &= good
        rows.append((f"{measured} vs {reference}", block, f"{a / 1e6:.2f} ms", f"{b / 1e6:.2f} ms",
                     f"{ratio:.2f}x", f"<= {target}x", "met" if good else "MISSED"))
    for measured, block, target in FLOOR:
        a, b = t[f"{measured}/{block}"], t[f"Memcpy/{block}"]
        ratio = a / b
        good = ratio <= target
        ok &= good
        rows.append((f"{measured} vs memcpy", block, f"{a / 1e6:.3f} ms", f"{b / 1e6:.3f} ms",
                     f"{ratio:.2f}x memcpy", f"<= {target}x", "met" if good else "MISSED"))
    for measured, block in COPIES:
        a = t[f"{measured}/{block}"]
        fresh, into = t[f"Memcpy/{block}"], t[f"MemcpyInto/{block}"]
        rows.append((f"{measured} vs both copies", block, f"{a / 1e6:.2f} ms",
                     f"{fresh / 1e6:.3f} ms / {into / 1e6:.3f} ms",
                     f"{a / fresh:.1f}x / {a / into:.1f}x", "(information)", ""))
    run = counters["BuildGroupedText/L"]
    held, size = run["heap_held"], run["content_bytes"]
    good = held <= size
    ok &= good
    rows.append(("BuildGroupedText heap held", "L", f"{held / 2**20:.1f} MiB",
                 f"content {size / 2**20:.1f} MiB", f"{held / size:.2f}x content", "<= 1x",
                 "met" if good else "MISSED"))
    # The parse's own peak, its table included, which the report's does not
    # show: checked on every generated block.
    for name, run in counters.items():
        if not name.startswith("BuildGroupedText/") or "parse_peak" not in run:
            continue
        block = name.split("/", 1)[1]
        peak, size = run["parse_peak"], run["content_bytes"]
        good = peak <= size
        ok &= good
        rows.append(("ParseEntries heap peak, table included", block, f"{peak / 2**20:.2f} MiB",
                     f"content {size / 2**20:.2f} MiB", f"{peak / size:.2f}x content", "<= 1x",
                     "met" if good else "MISSED"))
    size = counters["BuildGroupedText/L"]["content_bytes"]
    base = counters["Baseline/L"]
    rows.append(("Baseline heap held", "L", f"{base['heap_held'] / 2**20:.1f} MiB", "", 
                 f"{base['heap_held'] / size:.2f}x content", "", ""))

    # A recording's delta frame against the bytes that changed (the lines
    # added or changed, whole), and the reads of a 1,000-frame recording.
    rec = counters["RecordingSize/L/iterations:1"]
    ratio = rec["frame_bytes"] / rec["changed_bytes"]
    good = ratio <= 1
    ok &= good
    rows.append(("Recording: a delta frame vs the bytes that changed", "L, 1 % changed",
                 f"{rec['frame_bytes'] / 1024:.1f} KiB", f"{rec['changed_bytes'] / 1024:.1f} KiB",
                 f"{ratio:.2f}x", "<= 1x", "met" if good else "MISSED"))
    last, every = t["ReadToLastState/M_1000_frames"], t["ReadEveryFrame/M_1000_frames"]
    rows.append(("Recording: read to its last state vs every frame made", "M, 1,000 frames",
                 f"{last / 1e6:.1f} ms", f"{every / 1e6:.1f} ms", f"{last / every:.2f}x", "", ""))

    print("| measure | block | ours | reference | ratio | target | |")
    print("|---|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
