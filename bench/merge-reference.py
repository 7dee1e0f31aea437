#!/usr/bin/env python3
"""The reference for the merge benchmark: the same additions made with
Info-ZIP's unzip and zip.

Usage: merge-reference.py PLAN OURS_ROOT REF_ROOT

PLAN lists the additions the program made (target archive, member name,
CRC, source archive, source member; tab-separated), with target archives
under OURS_ROOT; the reference makes them under REF_ROOT, a fresh copy of
the same collection. Its best case: each source archive is extracted once
(only the members needed, by one unzip), and each target archive receives
all its additions in one zip run (-9, names read from standard input,
no wildcards). Prints the wall time of the whole, the removal of the
extracted files included.
"""

import collections
import os
import shutil
import subprocess
import sys
import tempfile
import time


def unzip_pattern(name):
    """unzip takes member names as wildcard patterns: brackets make the
    special characters plain."""
    return "".join("[" + c + "]" if c in "*?[" else c for c in name)


def main():
    plan_file, ours, ref = sys.argv[1:4]
    additions = []
    with open(plan_file, encoding="utf-8", errors="surrogateescape") as plan:
        for line in plan:
            target, name, crc, source, member = line.rstrip("\n").split("\t")
            assert target.startswith(ours)
            additions.append((ref + target[len(ours):], name, source, member.replace("\\", "/")))
    stage = tempfile.mkdtemp(prefix="zk-ref-")
    started = time.monotonic()
    by_source = collections.OrderedDict()
    for _, _, source, member in additions:
        by_source.setdefault(source, set()).add(member)
    extracted = {}
    for n, (source, members) in enumerate(by_source.items()):
        out = os.path.join(stage, "s%d" % n)
        os.mkdir(out)
        subprocess.run(["unzip", "-q", "-o", "-j", source] + [unzip_pattern(m) for m in members]
                       + ["-d", out], check=True)
        for m in members:
            extracted[(source, m)] = os.path.join(out, m.rsplit("/", 1)[-1])
    by_target = collections.OrderedDict()
    for target, name, source, member in additions:
        by_target.setdefault(target, []).append((name, extracted[(source, member)]))
    for n, (target, files) in enumerate(by_target.items()):
        out = os.path.join(stage, "t%d" % n)
        os.mkdir(out)
        for name, path in files:
            os.link(path, os.path.join(out, name))
        names = "".join(name + "\n" for name, _ in files)
        subprocess.run(["zip", "-q", "-9", "-nw", target, "-@"], cwd=out, input=names.encode(
            "utf-8", "surrogateescape"), check=True)
    shutil.rmtree(stage)  # the extracted files go, as the program's do
    elapsed = time.monotonic() - started
    print("reference sources=%d added=%d archives=%d time_s=%.3f" %
          (len(by_source), len(additions), len(by_target), elapsed))


if __name__ == "__main__":
    main()
