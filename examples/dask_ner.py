"""Named entities for a corpus too large for one machine, on a Dask cluster.

Each input file holds one phrase per line. The phrases are read as a Dask bag, split into
blocks, and every phrase is mapped through ``kelvora.run_ner`` on the cluster's workers; the
results come back as JSON Lines in input order.

    # a local cluster of 4 worker processes, results on standard output
    python examples/dask_ner.py --workers 4 tweets-*.txt > entities.jsonl

    # an existing cluster; every worker writes its own part files into out/
    python examples/dask_ner.py --scheduler tcp://scheduler:8786 --output out/ corpus/*.txt

Needs ``pip install kelvora[dask]`` on the client and on every worker.
"""

from __future__ import annotations

import argparse
import json
import sys
from collections.abc import Sequence

import dask.bag as db
from dask.distributed import Client, LocalCluster

import kelvora


def strip_newline(line: str) -> str:
    return line.removesuffix("\n").removesuffix("\r")


def read_phrases(paths: str | Sequence[str], blocksize: str = "64MiB") -> db.Bag:
    """One phrase per line; each block of a file becomes one partition."""
    return db.read_text(paths, blocksize=blocksize, encoding="utf-8").map(strip_newline)


def entities(phrases: db.Bag, labels: Sequence[str] | None = None,
             config: dict[str, bool] | None = None) -> db.Bag:
    """The run_ner result of every phrase, in the bag's order.

    kelvora's functions are built-in functions of an importable module, so they pickle by
    reference and every worker process calls its own copy of the module.
    """
    return phrases.map(kelvora.run_ner, labels=labels, config=config)


def to_json_line(result: dict) -> str:
    return json.dumps(result, ensure_ascii=False)


def main(argv: Sequence[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("paths", nargs="+", help="text files (globs allowed), one phrase a line")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler; without it a "
                                            "local cluster is started")
    parser.add_argument("--workers", type=int, default=2,
                        help="worker processes of the local cluster (default 2)")
    parser.add_argument("--blocksize", default="64MiB", help="bytes of input per partition")
    parser.add_argument("--labels", help="comma-separated entity types to keep, e.g. PERSON,LOC")
    parser.add_argument("--output", help="directory for part files (one per partition), "
                                         "written by the workers; default: standard output")
    args = parser.parse_args(argv)
    labels = args.labels.split(",") if args.labels else None

    if args.scheduler:
        client = Client(args.scheduler)
        cluster = None
    else:
        # One thread per worker: kelvora holds the interpreter lock for the whole of a call,
        # so processes, not threads, are what spreads the work.
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True)
        client = Client(cluster)
    try:
        lines = entities(read_phrases(args.paths, args.blocksize), labels).map(to_json_line)
        if args.output:
            # Zero-padded part numbers, so that the files sort in input order.
            lines.to_textfiles(f"{args.output.rstrip('/')}/part-*.jsonl", encoding="utf-8",
                               name_function="{:06d}".format, last_endline=True)
        else:
            # All partitions are computed at once; each is written, in order, as soon as it
            # and those before it are done, and then let go.
            for future in client.compute(lines.to_delayed()):
                sys.stdout.writelines(line + "\n" for line in future.result())
                future.release()
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
