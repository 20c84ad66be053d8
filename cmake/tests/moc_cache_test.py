#!/usr/bin/env python3
"""moc-cache.py serves build folders at any depth and outside the checkout.

   moc_cache_test.py <moc>

One header is run through the cache from a build folder inside a checkout, from one outside it at
another depth and from a second one inside it; every output's include must name the header from
where the output lies, and the second build folder inside the checkout must be served from the cache.
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
WRAPPER = os.path.join(os.path.dirname(HERE), "moc-cache.py")


def run(moc, source, build, cache):
    header = os.path.join(source, "widgets", "thing.h")
    output = os.path.join(build, "thing_autogen", "include", "moc_thing.cpp")
    os.makedirs(os.path.dirname(output), exist_ok=True)
    env = dict(os.environ, TAVRO_MOC_CACHE=cache)
    subprocess.check_call([sys.executable, "-S", WRAPPER, moc, source, build,
                           "-o", output, header, "--output-dep-file"], env=env)
    with open(output, encoding="utf-8") as f:
        included = re.search(r'#include "([^"]*thing\.h)"', f.read()).group(1)
    target = os.path.normpath(os.path.join(os.path.dirname(output), included))
    return target == header, included


def entries(cache):
    return sum(len(names) for _, _, names in os.walk(cache))


def main():
    moc = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as top:
        source = os.path.join(top, "checkout")
        os.makedirs(os.path.join(source, "widgets"))
        with open(os.path.join(source, "widgets", "thing.h"), "w", encoding="utf-8") as f:
            f.write("#include <QObject>\nclass Thing : public QObject\n{\n    Q_OBJECT\n};\n")
        cache = os.path.join(top, "cache")
        folders = [("inside", os.path.join(source, "build")),
                   ("outside, deeper", os.path.join(top, "elsewhere", "a", "b", "build")),
                   ("inside, second", os.path.join(source, "build-asan"))]
        for name, build in folders:
            ok, included = run(moc, source, build, cache)
            if not ok:
                failures.append("%s: the output includes %s" % (name, included))
        # Two folders inside the checkout share an entry; the one outside has its own.
        if entries(cache) != 2:
            failures.append("cache entries: %d, expected 2" % entries(cache))
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
