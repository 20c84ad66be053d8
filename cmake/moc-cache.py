#!/usr/bin/env python3
"""moc through a cache that every checkout and build folder of the tree shares.

   moc-cache.py <moc> <source folder> <build folder> <moc's arguments...>

moc reads a header and every header it includes (over a second of CPU for one of ours) and writes
the same text in any checkout: its includes name the header relative to the output. A new checkout
or build folder would run it again on every header; this takes the output from the cache when the
arguments (with the checkout's folders left out), the way from the build folder to the checkout, the header, the files named on the command line
and every file moc read (its dependency file lists them) are as they were, and runs moc otherwise.
Files of the tree are compared by content (the checkout's folders left out), others (Qt's and the system's headers) by size and time.
TAVRO_MOC_CACHE names the cache folder (default ~/.cache/tavro-moc); entries unused for 30 days go.
"""
import hashlib
import json
import os
import sys


def main():
    moc, source, build = sys.argv[1:4]
    args = sys.argv[4:]
    if "-o" not in args or "--output-dep-file" not in args or "--dep-file-path" in args:
        os.execv(moc, [moc] + args)
    output = args[args.index("-o") + 1]
    depfile = output + ".d"
    roots = [(os.path.join(build, "").encode(), b"\0B/"), (os.path.join(source, "").encode(), b"\0S/")]

    def fold(data):
        for path, mark in roots:   # the build folder first: it may lie in the source folder
            data = data.replace(path, mark)
        return data

    def unfold(data):
        for path, mark in roots:
            data = data.replace(mark, path)
        return data

    def signature(path):
        st = os.stat(path)
        if path.startswith(source + os.sep) or path.startswith(build + os.sep):
            with open(path, "rb") as f:   # moc_predefs.h names the checkout (QT_TESTCASE_BUILDDIR)
                return hashlib.sha256(fold(f.read())).hexdigest()
        return "%d:%d" % (st.st_size, st.st_mtime_ns)

    key = hashlib.sha256()
    st = os.stat(moc)
    key.update(("%s %d %d\0" % (moc, st.st_size, st.st_mtime_ns)).encode())
    # moc names the header relative to its output, so the way from the build folder to the source
    # folder is part of the output: a build folder at another depth or outside the checkout would
    # otherwise take an include that points nowhere.
    key.update(os.path.relpath(source, build).encode() + b"\0")
    skip = False
    for arg in args:
        key.update(fold(arg.encode()) + b"\0")
        if not skip and arg != output and os.path.isfile(arg):
            key.update(signature(arg).encode() + b"\0")
        skip = arg == "-o"
    digest = key.hexdigest()
    folder = os.environ.get("TAVRO_MOC_CACHE") or os.path.expanduser("~/.cache/tavro-moc")
    entry = os.path.join(folder, digest[:2], digest[2:] + ".json")

    try:
        with open(entry, encoding="utf-8") as f:
            cached = json.load(f)
        if all(signature(unfold(p.encode()).decode()) == sig for p, sig in cached["deps"]):
            os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
            for path, text in ((output, cached["out"]), (depfile, cached["dep"])):
                with open(path + ".tmp", "wb") as f:
                    f.write(unfold(text.encode("latin-1")))
                os.replace(path + ".tmp", path)
            os.utime(entry)
            return 0
    except (OSError, ValueError, KeyError):
        pass

    import random, re, subprocess   # a hit does without them (a fifth of the start under load)
    rc = subprocess.call([moc] + args)
    if rc != 0:
        return rc
    try:
        with open(output, "rb") as f:
            out = f.read()
        with open(depfile, "rb") as f:
            dep = f.read()
        # "target: dep dep \<newline> dep ...", spaces in names escaped.
        body = dep.decode().replace("\\\n", " ").split(": ", 1)[1]
        deps = [p.replace("\\ ", " ") for p in re.split(r"(?<!\\)\s+", body) if p]
        record = {
            "deps": [[fold(p.encode()).decode(), signature(p)] for p in deps],
            "out": fold(out).decode("latin-1"),
            "dep": fold(dep).decode("latin-1"),
        }
        os.makedirs(os.path.dirname(entry), exist_ok=True)
        temp = "%s.%d.tmp" % (entry, os.getpid())
        with open(temp, "w", encoding="utf-8") as f:
            json.dump(record, f)
        os.replace(temp, entry)
        if random.random() < 0.01:
            prune(folder)
    except (OSError, ValueError, IndexError):
        pass
    return 0


def prune(folder):
    import time
    limit = time.time() - 30 * 86400
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            try:
                if os.stat(path).st_mtime < limit:
                    os.remove(path)
            except OSError:
                pass


if __name__ == "__main__":
    sys.exit(main())
