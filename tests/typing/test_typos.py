"""mypy --strict, against the installed stubs, refuses a misspelt mode, label, field name or
config switch, and accepts the same call spelt right."""

import textwrap

import pytest

mypy_api = pytest.importorskip("mypy.api")

# (name, the call spelt right, the same call with the typo). Each becomes a small module.
CALLS = [
    ("mode", 'kelvora.analyze("x", mode="ner")', 'kelvora.analyze("x", mode="NER")'),
    ("mode-positional", 'kelvora.analyze("x", "compact")', 'kelvora.analyze("x", "compakt")'),
    ("labels", 'kelvora.run_ner("x", labels=["PERSON"])', 'kelvora.run_ner("x", labels=["PER"])'),
    ("labels-tuple", 'kelvora.run_ner("x", ("LOC", "DATE"))',
     'kelvora.run_ner("x", ("LOC", "Date"))'),
    ("fields", 'kelvora.analyze("x", fields=["token"])', 'kelvora.analyze("x", fields=["tok"])'),
    ("fields-with-mode", 'kelvora.analyze("x", "full", ["lang", "stem"])',
     'kelvora.analyze("x", "full", ["lang", "stems"])'),
    ("config", 'kelvora.run_ner("x", config={"disable_lexicon": True})',
     'kelvora.run_ner("x", config={"disable_lexcon": True})'),
    ("config-variable", 'config: kelvora.NerConfig = {"disable_temporal": True}',
     'config: kelvora.NerConfig = {"disable_temporal": True, "disable_tmporal": True}'),
]


def module(call):
    return textwrap.dedent("""\
        from __future__ import annotations

        import kelvora

        {call}
        """).format(call=call)


@pytest.fixture(scope="module")
def mypy_reports(tmp_path_factory):
    """One mypy run over every module; returns the lines it reported for each file name."""
    root = tmp_path_factory.mktemp("typos")
    files = []
    for name, right, typo in CALLS:
        for kind, call in (("right", right), ("typo", typo)):
            path = root / f"{kind}_{name.replace('-', '_')}.py"
            path.write_text(module(call), encoding="utf-8")
            files.append(str(path))
    out, err, status = mypy_api.run(["--strict", "--no-incremental", "--cache-dir",
                                     str(root / "cache"), *files])
    assert err == "", err
    reports = {path.rsplit("/", 1)[1]: [] for path in files}
    for line in out.splitlines():
        if ": error:" in line:
            reports[line.split(":", 1)[0].rsplit("/", 1)[1]].append(line)
    return reports


@pytest.mark.parametrize("name", [name for name, _, _ in CALLS])
def test_typo_is_an_error_and_the_right_spelling_is_not(mypy_reports, name):
    stem = name.replace("-", "_")
    assert mypy_reports[f"right_{stem}.py"] == []
    errors = mypy_reports[f"typo_{stem}.py"]
    assert len(errors) == 1, errors
    # The call is on line 5 of each module.
    assert f"typo_{stem}.py:5:" in errors[0]
