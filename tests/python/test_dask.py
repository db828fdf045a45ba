"""kelvora in other processes: pickling, process pools, and the Dask example on a cluster."""

import concurrent.futures
import importlib.util
import json
import multiprocessing
import os
import pickle
from pathlib import Path

import pytest

import kelvora

EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "dask_ner.py"

# (function name, keyword options) for every function of the module.
CALLS = [
    ("analyze", {}), ("analyze", {"mode": "codeswitch"}), ("analyze", {"fields": ["lang"]}),
    ("run_ner", {"labels": ["PERSON", "LOC"], "config": {"disable_temporal": True}}),
    ("run_codeswitch", {}), ("lookup", {}), ("normalize_arabic", {}),
    ("arabizi_to_arabic", {}), ("normalize", {}), ("tokenize", {}), ("detect_script", {}),
]
PHRASES = ["سيدي محمد بن علي ف الدار البيضاء", "salam khoya, 3afak", "3 دراهم ف الحانوت", ""]


def corpus(n):
    words = ["salam", "خويا", "3afak", "bzaf", "الدار البيضاء", "10:30", "محمد", "بن", "علي",
             "سيدي", "ف", "3 دراهم", "mzyan", "الحانوت", "غدا"]
    return [" ".join(words[(i * k) % len(words)] for k in (1, 3, 7)) for i in range(n)]


def call(name, phrase, options):
    return getattr(kelvora, name)(phrase, **options)


def test_every_function_pickles_by_reference():
    for name in kelvora.__all__[:-1]:
        function = getattr(kelvora, name)
        assert pickle.loads(pickle.dumps(function)) is function, name


@pytest.mark.parametrize("method", ["spawn", "forkserver"])
def test_functions_give_the_same_results_in_worker_processes(method):
    if method not in multiprocessing.get_all_start_methods():
        pytest.skip(f"no {method} start method here")
    tasks = [(name, phrase, options) for name, options in CALLS for phrase in PHRASES]
    context = multiprocessing.get_context(method)
    with concurrent.futures.ProcessPoolExecutor(2, mp_context=context) as pool:
        # The functions themselves travel to the workers, not just their names.
        remote = list(pool.map(getattr(kelvora, "run_ner"), PHRASES))
        results = list(pool.map(call, *zip(*tasks)))
    assert remote == [kelvora.run_ner(phrase) for phrase in PHRASES]
    assert results == [call(*task) for task in tasks]


@pytest.fixture(scope="module")
def example():
    pytest.importorskip("dask.bag")
    pytest.importorskip("dask.distributed")
    location = importlib.util.spec_from_file_location("dask_ner", EXAMPLE)
    module = importlib.util.module_from_spec(location)
    location.loader.exec_module(module)
    return module


@pytest.fixture(scope="module")
def cluster(example):
    from dask.distributed import Client, LocalCluster

    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=":0") as cluster, Client(cluster) as client:
        yield cluster, client


def test_bag_of_phrases_on_two_worker_processes_equals_serial(example, cluster):
    import dask.bag as db

    _, client = cluster
    phrases = corpus(300)
    bag = db.from_sequence(phrases, npartitions=6)
    assert example.entities(bag).compute() == [kelvora.run_ner(p) for p in phrases]
    filtered = example.entities(bag, labels=["PERSON"], config={"disable_lexicon": True})
    assert filtered.compute() == [kelvora.run_ner(p, ["PERSON"], {"disable_lexicon": True})
                                  for p in phrases]
    # The work really ran in the two worker processes, not in this one.
    assert len(client.scheduler_info()["workers"]) == 2
    pids = set(client.run(os.getpid).values())
    assert len(pids) == 2 and os.getpid() not in pids


@pytest.mark.parametrize("own_cluster, to_directory", [(False, False), (False, True),
                                                      (True, False)])
def test_example_script_on_files_equals_serial(example, cluster, tmp_path, capsys,
                                               own_cluster, to_directory):
    local_cluster, _ = cluster
    phrases = corpus(500)
    paths = []
    for part in range(2):
        path = tmp_path / f"phrases-{part}.txt"
        path.write_text("\n".join(phrases[part * 250:(part + 1) * 250]) + "\n", encoding="utf-8")
        paths.append(str(path))
    argv = ["--blocksize", "1KiB", *paths]
    argv += ["--workers", "2"] if own_cluster else ["--scheduler", local_cluster.scheduler_address]
    out = tmp_path / "out"
    if to_directory:
        argv += ["--output", str(out)]
    assert example.main(argv) == 0
    if to_directory:
        parts = sorted(out.glob("part-*.jsonl"))
        assert len(parts) > 2  # the small block size split the files
        text = "".join(part.read_text(encoding="utf-8") for part in parts)
    else:
        text = capsys.readouterr().out
    assert [json.loads(line) for line in text.splitlines()] == [kelvora.run_ner(p)
                                                                for p in phrases]
