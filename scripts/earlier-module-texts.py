#!/usr/bin/env python3
"""Writes database/modulesql/earlier_texts.txt: the fingerprint of every module (its SQL text and
its columns) that a commit of this repository has shipped, read from the history of
database/modulesql.

Account sets made before XTSqlData kept the fingerprint of its shipped module are upgraded against
this list: a module found here is one the program shipped, one not found is the operator's. The
list only has to cover the builds before that column; run it again only if the fingerprint or the
parsing of module files changes."""
import hashlib
import subprocess
import sys

FOLDER = "database/modulesql"


def git(*args):
    return subprocess.run(["git", *args], check=True, capture_output=True).stdout


def module_fingerprint(text):
    """The fingerprint of a module file as the program computes it (moduleFingerprint): its SQL
    as the loader stores it in XTSqlData.DataSql and its columns as XTSqlField holds them, in
    field order. None for a file that does not parse."""
    lines, columns = [], []
    in_columns = False
    for line in text.split("\n"):
        if line.endswith("\r"):
            line = line[:-1]
        t = line.strip()
        if t.lower() == "@columns":
            in_columns = True
            continue
        if not in_columns:
            if t.startswith("#"):
                continue
            if t or lines:
                lines.append(line.rstrip())
            continue
        if not t or t.startswith("#"):
            continue
        parts = t.split("|")
        if len(parts) not in (3, 4):
            return None
        try:
            width = int(parts[2].strip())
        except ValueError:
            return None
        flags = parts[3].upper() if len(parts) == 4 else ""
        read, visible, fixed, key, total = "R" in flags, "H" not in flags, "F" in flags, "K" in flags, "S" in flags
        columns.append("%s|%s|%d|%d%d%d%d%d" % (parts[0].strip(), parts[1].strip(), width, read, visible, fixed, key, total))
    sql = "\n".join(lines).strip()
    if not sql or not columns:
        return None
    columns.sort(key=str.lower)
    whole = sql + "\n@columns" + "".join("\n" + c for c in columns)
    return hashlib.sha256(whole.encode("utf-8")).hexdigest()


def main():
    out = set()
    commits = git("log", "--format=%H", "--", FOLDER).decode().split()
    for commit in commits:
        names = git("ls-tree", "--name-only", commit, FOLDER + "/").decode().split("\n")
        for path in filter(lambda p: p.endswith(".msql"), names):
            key = path.rsplit("/", 1)[1][: -len(".msql")]
            digest = module_fingerprint(git("show", f"{commit}:{path}").decode("utf-8"))
            if digest:
                out.add((key, digest))
    target = sys.argv[1] if len(sys.argv) > 1 else FOLDER + "/earlier_texts.txt"
    with open(target, "w", encoding="utf-8") as f:
        f.write("# module key and fingerprint of a module shipped before XTSqlData.ShippedHash; written by\n")
        f.write("# scripts/earlier-module-texts.py\n")
        for key, digest in sorted(out, key=lambda r: (r[0].lower(), r[1])):
            f.write(f"{key} {digest}\n")


if __name__ == "__main__":
    main()
