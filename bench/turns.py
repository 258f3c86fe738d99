#!/usr/bin/env python3
"""CPU time (user + system, from the kernel's accounting of each finished
process) of commands run in turn: A B C, A B C, ... so that a drift in the
machine's speed weighs on all of them alike. Each run starts from what
--reset names: those files are removed first, outside the time.

  turns.py [--runs N] [--warmup N] [--reset FILE]... [--against NAME] NAME=COMMAND...

Prints each command's median and range in milliseconds and, with
--against, its ratio to that command round by round: the median of those
ratios, and their range."""
import argparse
import os
import shlex
import shutil
import statistics
import sys


def cpu_ms(argv, devnull):
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)])
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"turns: {' '.join(argv)} failed ({os.waitstatus_to_exitcode(status)})")
    return (usage.ru_utime + usage.ru_stime) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--reset", action="append", default=[])
    parser.add_argument("--against")
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    commands = [c.split("=", 1) for c in args.commands]
    devnull = os.open(os.devnull, os.O_RDWR)
    times = {name: [] for name, _ in commands}
    programs = {}
    for name, command in commands:
        argv = shlex.split(command)
        found = shutil.which(argv[0])
        if found is None:
            sys.exit(f"turns: {argv[0]} is not installed")
        programs[name] = [found] + argv[1:]
    for round_ in range(args.warmup + args.runs):
        for name, _ in commands:
            for path in args.reset:
                if os.path.exists(path):
                    os.remove(path)
            ms = cpu_ms(programs[name], devnull)
            if round_ >= args.warmup:
                times[name].append(ms)
    width = max(len(name) for name in times)
    head = f"{'':{width}}  {'CPU ms (median)':>15}  {'range':>13}"
    if args.against:
        head += f"  {'of ' + args.against:>10}  {'range':>11}"
    print(head)
    for name, ms in times.items():
        line = f"{name:{width}}  {statistics.median(ms):15.2f}  {min(ms):6.2f}-{max(ms):6.2f}"
        if args.against:
            ratios = [a / b for a, b in zip(ms, times[args.against])]
            line += f"  {statistics.median(ratios):10.2f}  {min(ratios):5.2f}-{max(ratios):5.2f}"
        print(line)


if __name__ == "__main__":
    main()
