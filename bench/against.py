#!/usr/bin/env python3
"""Runs two builds of report_timing alternately on the same blocks and
prints, for each block, the time of the working tree's report against the
other commit's: the median of the per-round ratios, and their spread.

    against.py WORK_EXE OTHER_EXE OTHER_NAME ROUNDS CALLS BLOCK...

Each round asks both programs for the fastest of CALLS calls on each block,
the two in turns (which goes first alternates from round to round), so a
noisy machine weighs on both alike. Exits 1 when the two builds write
different reports for a block, 2 when a program fails."""
import statistics
import subprocess
import sys


def start(path):
    program = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    if program.stdout.readline().strip() != "ready":
        sys.exit(f"{path} did not start")
    return program


def ask(program, block, calls):
    program.stdin.write(f"{block} {calls}\n")
    program.stdin.flush()
    reply = program.stdout.readline().split()
    if len(reply) != 4 or reply[0] != block:
        sys.exit(f"no timing of {block} (exit code {program.poll()})")
    return int(reply[1]), (reply[2], reply[3])


def main(work_exe, other_exe, other_name, rounds, calls, blocks):
    programs = {"work": start(work_exe), "other": start(other_exe)}
    times = {block: {"work": [], "other": []} for block in blocks}
    same = {block: True for block in blocks}
    for r in range(rounds):
        order = ["work", "other"] if r % 2 == 0 else ["other", "work"]
        for block in blocks:
            outputs = {}
            for which in order:
                ns, outputs[which] = ask(programs[which], block, calls)
                times[block][which].append(ns)
            same[block] &= outputs["work"] == outputs["other"]
    for program in programs.values():
        program.stdin.close()
        if program.wait() != 0:
            sys.exit(2)

    print(f"Working tree against {other_name}: {rounds} alternating rounds, the fastest of {calls} calls each;")
    print("ratio = working tree's time / its time (below 1: faster now).")
    print()
    print(f"| block | {other_name} (median) | working tree (median) | ratio (median) | spread (min-max) | same bytes |")
    print("|---|---|---|---|---|---|")
    for block in blocks:
        t = times[block]
        ratios = sorted(w / o for w, o in zip(t["work"], t["other"]))
        print(f"| {block} | {statistics.median(t['other']) / 1e6:.2f} ms | {statistics.median(t['work']) / 1e6:.2f} ms"
              f" | {statistics.median(ratios):.3f} | {ratios[0]:.3f}-{ratios[-1]:.3f}"
              f" | {'yes' if same[block] else 'NO'} |")
    return 0 if all(same.values()) else 1


if __name__ == "__main__":
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), sys.argv[6:]))
