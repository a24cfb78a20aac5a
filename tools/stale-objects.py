#!/usr/bin/env python3
"""Finds the outputs of a Ninja build tree that hold an older text of their sources.

A source or header written while its object was compiling (a merge or a checkout during a build)
leaves an object older in content than its inputs but newer in time: Ninja 1.11 compares the
object's time with its inputs' and never compiles it again. The program then runs the code from
before the change, half of a class from one state and half from the other. This lists every
object whose compile began before one of its inputs was last written; with --remove it deletes
them, so that the next build compiles them afresh.

Usage: stale-objects.py [--remove] BUILD_DIR...   (exit status 0; the list goes to stdout)
"""
import os
import subprocess
import sys


def compiles(build):
    """The last run of each output: (began, output time) in seconds, from the build log."""
    path = os.path.join(build, ".ninja_log")
    try:
        with open(path) as log:
            header = log.readline().strip()
            # Version 5 records each output's own time after its command; a later log version
            # belongs to a Ninja that keeps the time its command began and sees the change itself.
            if header != "# ninja log v5":
                return {}
            last = {}
            for line in log:
                fields = line.rstrip("\n").split("\t")
                if len(fields) < 5:
                    continue
                start_ms, end_ms, mtime_ns, output = int(fields[0]), int(fields[1]), int(fields[2]), fields[3]
                last[output] = (mtime_ns / 1e9 - (end_ms - start_ms) / 1000.0, mtime_ns / 1e9)
            return last
    except FileNotFoundError:
        return {}


def inputs(build):
    """Each output's inputs as its compiler named them (the deps log)."""
    try:
        text = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True).stdout
    except FileNotFoundError:
        return {}
    found, current = {}, None
    for line in text.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            current = line.split(":", 1)[0]
            found[current] = []
        elif current is not None:
            found[current].append(line.strip())
    return found


def mtime(path):
    try:
        return os.stat(path).st_mtime_ns / 1e9
    except FileNotFoundError:
        return None


def stale(build):
    runs = compiles(build)
    tree = os.path.realpath(build) + os.sep
    for output, names in inputs(build).items():
        if output not in runs:
            continue
        began, logged = runs[output]
        now = mtime(os.path.join(build, output))
        # An object compiled again since the log's entry, or already older than an input, is
        # Ninja's own business.
        if now is None or abs(now - logged) > 0.001:
            continue
        for name in names:
            path = os.path.realpath(name if os.path.isabs(name) else os.path.join(build, name))
            # What the build writes itself (moc files, generated proxies) is written before the
            # compiles that read it; only the checkout and the system change beneath a build.
            if path.startswith(tree):
                continue
            written = mtime(path)
            if written is not None and began + 0.01 < written <= now:
                yield output, name, written - began
                break


def main(argv):
    remove = "--remove" in argv
    builds = [a for a in argv if a != "--remove"]
    if not builds:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    for build in builds:
        for output, name, after in stale(build):
            print(f"{build}/{output}: compiled from an older {name} (written {after:.1f} s into the compile)")
            if remove:
                os.remove(os.path.join(build, output))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
