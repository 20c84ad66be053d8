#!/usr/bin/env python3
"""Writes database/modulesql/earlier_texts.txt: the fingerprint of every module SQL text that a
commit of this repository has shipped, read from the history of database/modulesql.

Account sets made before XTSqlData kept the fingerprint of its shipped text are upgraded against
this list: a text found here is one the program shipped, one not found is the operator's. The list
only has to cover the builds before that column; run it again only if the parsing of module files
changes."""
import hashlib
import subprocess
import sys

FOLDER = "database/modulesql"


def git(*args):
    return subprocess.run(["git", *args], check=True, capture_output=True).stdout


def module_sql(text):
    """The SQL part of a module file as the loader stores it in XTSqlData.DataSql."""
    lines = []
    for line in text.split("\n"):
        if line.endswith("\r"):
            line = line[:-1]
        t = line.strip()
        if t.lower() == "@columns":
            break
        if t.startswith("#"):
            continue
        if t or lines:
            lines.append(line.rstrip())
    return "\n".join(lines).strip()


def main():
    out = set()
    commits = git("log", "--format=%H", "--", FOLDER).decode().split()
    for commit in commits:
        names = git("ls-tree", "--name-only", commit, FOLDER + "/").decode().split("\n")
        for path in filter(lambda p: p.endswith(".msql"), names):
            key = path.rsplit("/", 1)[1][: -len(".msql")]
            sql = module_sql(git("show", f"{commit}:{path}").decode("utf-8"))
            if sql:
                out.add((key, hashlib.sha256(sql.encode("utf-8")).hexdigest()))
    target = sys.argv[1] if len(sys.argv) > 1 else FOLDER + "/earlier_texts.txt"
    with open(target, "w", encoding="utf-8") as f:
        f.write("# module key and SHA-256 of a text shipped before XTSqlData.ShippedHash; written by\n")
        f.write("# scripts/earlier-module-texts.py\n")
        for key, digest in sorted(out, key=lambda r: (r[0].lower(), r[1])):
            f.write(f"{key} {digest}\n")


if __name__ == "__main__":
    main()
