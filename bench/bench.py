#!/usr/bin/env python3
"""Times scripted sessions through adivina and through a baseline build that
flushes before every read, and reports wall time, guesses per second, peak
memory and, for the one-round session, the instruction count and the part
of it the program spends relocating itself at startup.

Usage: bench.py BUILD_DIR [--runs N]
"""

import argparse
import hashlib
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

OPENING = (b"Yo he pensado unvalor entre 1 y 1000. \nPuedes acertar mi numero?\n"
           b"Porfavor, escribe tu primer numero.\n? ")
MIB = 1 << 20


def measured(program):
    """How a measured program is started: from its own folder, as
    ./NAME, with the same small environment for every reader. A static
    program's start-up reads every environment variable, so the reader's
    shell would otherwise change the instruction counts."""
    return {"args": ["./" + os.path.basename(program)],
            "cwd": os.path.dirname(os.path.abspath(program)),
            "env": {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}}


def secrets(rounds):
    """The game's secrets, from the same generator and starting state."""
    state = 1
    for _ in range(rounds):
        state = (state * 214013 + 2531011) & 0xFFFFFFFF
        yield ((state >> 16) & 0x7FFF) % 1000 + 1


def misses(path, count=1_000_000):
    with open(path, "w") as f:
        f.write("1\n1000\n" * (count // 2))
        f.write("42\nn\n")
    return count + 1


def binary_search_rounds(path, rounds=100_000):
    guesses = 0
    lines = []
    for i, secret in enumerate(secrets(rounds)):
        low, high = 1, 1000
        while True:
            guess = (low + high) // 2
            lines.append(f"{guess}\n")
            guesses += 1
            if guess == secret:
                break
            if guess < secret:
                low = guess + 1
            else:
                high = guess - 1
        lines.append("s\n" if i + 1 < rounds else "n\n")
    with open(path, "w") as f:
        f.writelines(lines)
    return guesses


def missed_guesses(path, count=100_000):
    with open(path, "w") as f:
        f.write("500\n" * count)
        f.write("42\nn\n")
    return count


def one_round(path):
    with open(path, "w") as f:
        f.write("500\n42\nn\n")
    return 2


def long_line(path, size=200 * MIB):
    chunk = b"abcdefghij" * (MIB // 10 + 1)
    with open(path, "wb") as f:
        for _ in range(size // MIB):
            f.write(chunk[:MIB])
    return 0


def many_digits(path, size=100 * MIB):
    with open(path, "wb") as f:
        for _ in range(size // MIB):
            f.write(b"7" * MIB)
    return 0


def run_once(program, input_path, scratch):
    """One timed run: wall seconds, peak resident KiB and exit status.

    The output goes through a pipe to cat, a reader as fast as a script's
    can be, so that the reader does not set the pace. The peak comes from
    /usr/bin/time: a child forked from this script would report the script's
    own memory as its peak."""
    report = os.path.join(scratch, "time")
    with open(input_path, "rb") as stdin:
        start = time.perf_counter()
        how = measured(program)
        child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", report,
                                  *how.pop("args")], **how, stdin=stdin,
                                 stdout=subprocess.PIPE)
        reader = subprocess.Popen(["cat"], stdin=child.stdout,
                                  stdout=subprocess.DEVNULL)
        child.stdout.close()
        status = child.wait()
        seconds = time.perf_counter() - start
        reader.wait()
    with open(report) as f:
        peak = int(f.read().split()[-1])
    return seconds, peak, status


def output_digest(program, input_path):
    """The output of one untimed run, as a digest, to compare programs."""
    digest = hashlib.sha256()
    with open(input_path, "rb") as stdin:
        how = measured(program)
        child = subprocess.Popen(how.pop("args"), **how, stdin=stdin,
                                 stdout=subprocess.PIPE)
        for block in iter(lambda: child.stdout.read(1 << 20), b""):
            digest.update(block)
        child.wait()
    return digest.hexdigest()


def instructions(program, input_path, scratch):
    """The instructions of one run under callgrind, and how many of them the
    static PIE spent relocating itself before main (0 for another link)."""
    profile = os.path.join(scratch, "callgrind.out")
    with open(input_path, "rb") as stdin:
        how = measured(program)
        done = subprocess.run(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}",
             *how.pop("args")], **how, stdin=stdin, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, text=True, check=True)
    total = int(re.search(r"Collected : (\d+)", done.stderr).group(1))
    annotated = subprocess.run(
        ["callgrind_annotate", "--inclusive=yes", "--threshold=100", profile],
        stdout=subprocess.PIPE, text=True, check=True).stdout
    found = re.search(r"^\s*([\d,]+) .*:_dl_relocate_static_pie ", annotated,
                      re.MULTILINE)
    os.remove(profile)
    return total, int(found.group(1).replace(",", "")) if found else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    # Even the length of the program's path moves the counts by a few
    # instructions (callgrind hands the program its full path), so both
    # run as copies in a folder whose name has the same length everywhere.
    stage = tempfile.mkdtemp(dir="/tmp", prefix="adivina-bench-")
    try:
        adivina = shutil.copy(os.path.join(args.build_dir, "src", "adivina"),
                              stage)
        baseline = shutil.copy(
            os.path.join(args.build_dir, "bench", "adivina_baseline"), stage)
        return measure(args, adivina, baseline)
    finally:
        shutil.rmtree(stage)


def measure(args, adivina, baseline):

    sessions = [
        ("1 one round, 1,000,000 misses", misses),
        ("2 100,000 rounds by binary search", binary_search_rounds),
        ("3 one round (500, 42, n)", one_round),
        ("4a a 200 MiB line, no line end", long_line),
        ("4b 100 MiB of digits", many_digits),
    ]
    failures = []
    ratios = {}
    peak_overall = 0
    with tempfile.TemporaryDirectory() as scratch:
        print(f"{'session':36} {'program':9} {'median s':>9} {'guesses/s':>12} "
              f"{'peak KiB':>9}")
        for name, make in sessions:
            path = os.path.join(scratch, "input")
            guesses = make(path)
            medians = {}
            digests = set()
            for label, program in (("adivina", adivina), ("baseline", baseline)):
                runs = [run_once(program, path, scratch) for _ in range(args.runs)]
                median = statistics.median(r[0] for r in runs)
                peak = max(r[1] for r in runs)
                medians[label] = median
                if label == "adivina":
                    peak_overall = max(peak_overall, peak)
                digests.add(output_digest(program, path))
                for _, _, status in runs:
                    if status != 0:
                        failures.append(f"{name}: {label} exited with {status}")
                rate = f"{guesses / median:12,.0f}" if guesses else f"{'-':>12}"
                print(f"{name:36} {label:9} {median:9.4f} {rate} {peak:9,}")
                if label == "adivina" and peak >= 8 * 1024:
                    failures.append(f"{name}: peak memory {peak} KiB")
            if len(digests) != 1:
                failures.append(f"{name}: the two programs wrote different bytes")
            if name.startswith("4"):
                expected = hashlib.sha256(OPENING + b"\n").hexdigest()
                if digests != {expected}:
                    failures.append(f"{name}: unexpected output")
            ratios[name[0]] = medians["baseline"] / medians["adivina"]
            print(f"{'':36} {'ratio':9} {ratios[name[0]]:8.2f}x")
            os.remove(path)

        path = os.path.join(scratch, "input")
        one_round(path)
        counts = {label: instructions(program, path, scratch)
                  for label, program in (("adivina", adivina),
                                         ("baseline", baseline))}
        missed = missed_guesses(path)
        per_miss = {label: instructions(program, path, scratch)[0] / missed
                    for label, program in (("adivina", adivina),
                                           ("baseline", baseline))}
    total, relocation = counts["adivina"]
    print(f"\ninstructions, one round: adivina {total:,}, "
          f"baseline {counts['baseline'][0]:,}")
    print(f"startup, one round: adivina relocates itself in {relocation:,} "
          f"instructions, {relocation / total:.1%} of the session")
    print(f"instructions per missed guess, 100,000 lines of 500 (the whole "
          f"run divided by 100,000): adivina {per_miss['adivina']:,.0f}, "
          f"baseline {per_miss['baseline']:,.0f}")

    targets = [
        ("session 1 at least 6x faster than the baseline", ratios["1"] >= 6),
        ("session 2 at least 3.5x faster than the baseline", ratios["2"] >= 3.5),
        ("one round under 150,000 instructions", total < 150_000),
        ("at most 690 instructions per missed guess",
         per_miss["adivina"] <= 690),
        ("peak memory under 8 MiB on every session", peak_overall < 8 * 1024),
    ]
    print()
    for label, met in targets:
        print(f"{'met   ' if met else 'MISSED'} {label}")
        if not met:
            failures.append(label)
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
