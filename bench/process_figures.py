#!/usr/bin/env python3
"""Runs one command and tells what its process cost, as the system counted
it: wall time, CPU time (user + system) and the peak resident set.

  process_figures.py COMMAND [ARGS...]

The command's output goes to this script's standard error; the one line
on standard output reads "<wall s> <cpu s> <peak MiB> <exit status>". The
figures come from wait4: the CPU time of the process and of the children
it waited for, and the largest peak resident set among them (VmHWM). A
Windows program started through cmake/wine-run.sh is that very process
(the script and Wine's loader replace themselves with it); the Wine
server it talks to is a process of its own and is not counted.
"""
import os
import subprocess
import sys
import time


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    start = time.perf_counter()
    child = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=sys.stderr, stderr=sys.stderr)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    cpu = usage.ru_utime + usage.ru_stime
    print(f"{wall:.4f} {cpu:.4f} {usage.ru_maxrss / 1024:.2f} {child.returncode}", flush=True)


if __name__ == "__main__":
    main()
