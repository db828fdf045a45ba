"""The stubs against the installed module: the same names, the same parameters, and examples
that still give what they show."""

import ast
import doctest
import inspect
import sysconfig
from pathlib import Path

import pytest

import kelvora


def installed_stubs():
    # The copy that type checkers find beside the installed module, not the source tree's.
    for key in ("purelib", "platlib"):
        path = Path(sysconfig.get_path(key)) / "kelvora-stubs" / "__init__.pyi"
        if path.is_file():
            return path
    pytest.fail("kelvora-stubs is not installed beside kelvora")


def stub_tree():
    return ast.parse(installed_stubs().read_text(encoding="utf-8"))


def stub_functions():
    functions = {}
    for node in stub_tree().body:
        if isinstance(node, ast.FunctionDef):
            functions.setdefault(node.name, []).append(node)
    return functions


def test_stub_declares_the_module_names():
    declared = next(ast.literal_eval(node.value) for node in stub_tree().body
                    if isinstance(node, ast.Assign) and node.targets[0].id == "__all__")
    assert declared == kelvora.__all__
    assert sorted(stub_functions()) == sorted(kelvora.__all__[:-1])


@pytest.mark.parametrize("name", kelvora.__all__[:-1])
def test_stub_parameters_match_the_module(name):
    module_params = [(p.name, p.default is not p.empty)
                     for p in inspect.signature(getattr(kelvora, name)).parameters.values()]
    for node in stub_functions()[name]:
        # Every overload uses the module's parameter names; keyword-only ones stand for
        # parameters the module also takes by position.
        args = node.args
        module_names = [n for n, _ in module_params]
        positional = [a.arg for a in args.args]
        assert positional == module_names[:len(positional)], ast.unparse(args)
        assert all(a.arg in module_names[len(positional):] for a in args.kwonlyargs)
        assert not args.vararg and not args.kwarg and not args.posonlyargs
    widest = stub_functions()[name][-1].args
    required = len(widest.args) - len(widest.defaults)
    with_default = [False] * required + [True] * len(widest.defaults)
    assert list(zip([a.arg for a in widest.args], with_default)) == module_params


@pytest.mark.parametrize("name", kelvora.__all__[:-1])
def test_stub_example_gives_what_it_shows(name):
    docstrings = [ast.get_docstring(node) for node in stub_functions()[name]]
    docstring = next(d for d in docstrings if d)
    test = doctest.DocTestParser().get_doctest(docstring, dict(vars(kelvora)), name,
                                               str(installed_stubs()), 0)
    assert test.examples, f"{name} has no example"
    runner = doctest.DocTestRunner()
    runner.run(test)
    assert runner.failures == 0
