"""The module surface: attributes, signatures, argument binding and conversion errors."""
import subprocess
import sys
import textwrap

import pytest

import kelvora

# name -> parameter names, in order
FUNCTIONS = {
    "analyze": ("phrase", "mode", "fields"),
    "run_ner": ("phrase", "labels", "config"),
    "run_codeswitch": ("phrase",),
    "lookup": ("word",),
    "normalize_arabic": ("text",),
    "arabizi_to_arabic": ("text",),
    "normalize": ("text",),
    "tokenize": ("text",),
    "detect_script": ("text",),
}


def test_module_attributes():
    assert kelvora.__all__ == [*FUNCTIONS, "__version__"]
    assert kelvora.__version__ == "0.15.0"
    assert kelvora.__doc__ == ""
    for name, params in FUNCTIONS.items():
        f = getattr(kelvora, name)
        defaults = "".join(f", {p}=None" for p in params[1:])
        assert f.__text_signature__ == f"({params[0]}{defaults})"
        assert f.__doc__ is None
        assert f.__module__ == "kelvora"


def binding_cases():
    for name, params in FUNCTIONS.items():
        n = len(params)
        takes = "takes 1 positional arguments" if n == 1 else "takes from 1 to 3 positional arguments"
        yield name, ("x",) * (n + 1), {}, f"{name}() {takes} but {n + 1} were given"
        yield name, ("x",), {"bogus": 1}, f"{name}() got an unexpected keyword argument 'bogus'"
        yield name, ("x",), {params[0]: "y"}, f"{name}() got multiple values for argument '{params[0]}'"
        yield name, (), {}, f"{name}() missing 1 required positional argument: '{params[0]}'"
        yield name, (), {params[1] if n > 1 else params[0]: None} if n > 1 else {}, (
            f"{name}() missing 1 required positional argument: '{params[0]}'")
        for value, type_name in [(None, "NoneType"), (b"x", "bytes"), (3, "int")]:
            yield name, (value,), {}, f"argument '{params[0]}': '{type_name}' object cannot be converted to 'str'"


@pytest.mark.parametrize("name,args,kwargs,message", list(binding_cases()))
def test_binding_and_first_argument_errors(name, args, kwargs, message):
    with pytest.raises(TypeError) as info:
        getattr(kelvora, name)(*args, **kwargs)
    assert str(info.value) == message


class Text(str):
    pass


@pytest.mark.parametrize("name,params", FUNCTIONS.items())
def test_first_argument_by_keyword_and_str_subclass(name, params):
    f = getattr(kelvora, name)
    assert f(**{params[0]: "salam"}) == f(Text("salam"))


class FakeNumpyBool:
    """Stands in for numpy.bool_: matched by type name and module, converted by __bool__."""

    def __init__(self, value):
        self.value = value

    def __bool__(self):
        return self.value


FakeNumpyBool.__name__ = FakeNumpyBool.__qualname__ = "bool_"
FakeNumpyBool.__module__ = "numpy"
NoTruthSlot = type("bool_", (), {"__module__": "numpy"})


class BrokenIterable:
    def __len__(self):
        return 1

    def __getitem__(self, i):
        raise ValueError("broken item")


class BadLength(list):
    def __len__(self):
        raise RuntimeError("no length")


@pytest.mark.parametrize(
    "call,message",
    [
        (lambda: kelvora.analyze("x", mode=1), "argument 'mode': 'int' object cannot be converted to 'str'"),
        (lambda: kelvora.analyze("x", fields=3), "argument 'fields': 'int' object cannot be converted to 'Sequence[str]'"),
        (lambda: kelvora.analyze("x", fields={"token": 1}), "argument 'fields': 'dict' object cannot be converted to 'Sequence[str]'"),
        (lambda: kelvora.analyze("x", fields=["token", 1]), "argument 'fields': 'int' object cannot be converted to 'str'"),
        (lambda: kelvora.run_ner("x", labels=[None]), "argument 'labels': 'NoneType' object cannot be converted to 'str'"),
        (lambda: kelvora.run_ner("x", config=[]), "argument 'config': 'list' object cannot be converted to 'dict'"),
        (lambda: kelvora.run_ner("x", config={1: True}), "argument 'config': 'int' object cannot be converted to 'str'"),
        (lambda: kelvora.run_ner("x", config={"disable_semantic": 1}), "argument 'config': 'int' object cannot be converted to 'bool'"),
        (lambda: kelvora.run_ner("x", config={"other": "yes"}), "argument 'config': 'str' object cannot be converted to 'bool'"),
        (lambda: kelvora.run_ner("x", config={"disable_lexicon": NoTruthSlot()}),
         "argument 'config': object of type 'bool_' does not define a '__bool__' conversion"),
    ],
)
def test_conversion_errors(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == message


@pytest.mark.parametrize("call", [
    lambda: kelvora.analyze("x", fields="token"),
    lambda: kelvora.analyze("x", mode="ner", fields="token"),
    lambda: kelvora.analyze("x", mode="codeswitch", fields="token"),
    lambda: kelvora.run_ner("x", labels="PERSON"),
])
def test_a_str_is_not_a_sequence_of_strings_in_any_mode(call):
    with pytest.raises(TypeError, match="a str cannot be taken as a sequence of strings"):
        call()


def test_errors_raised_while_reading_an_argument_pass_through():
    with pytest.raises(ValueError, match="broken item"):
        kelvora.analyze("x", fields=BrokenIterable())
    with pytest.raises(UnicodeEncodeError):
        kelvora.analyze("x", fields=["\ud800"])
    with pytest.raises(UnicodeEncodeError):
        kelvora.lookup("\udfff")
    # The length of a sequence is only a hint: one whose __len__ fails is still read.
    assert kelvora.analyze("x y", fields=BadLength(["token"])) == [{"token": "x"}, {"token": "y"}]


class ClaimedLength:
    """A sequence whose __len__ claims far more items than iteration yields."""

    def __init__(self, items, claimed):
        self.items, self.claimed = items, claimed

    def __len__(self):
        return self.claimed

    def __getitem__(self, i):
        return self.items[i]


@pytest.mark.parametrize("claimed", [2**40, sys.maxsize])
def test_a_claimed_length_is_only_a_capacity_hint(claimed):
    assert kelvora.analyze("x y", fields=ClaimedLength(["token"], claimed)) == \
        [{"token": "x"}, {"token": "y"}]
    assert kelvora.run_ner("3 دراهم", labels=ClaimedLength(["MONEY"], claimed)) == \
        kelvora.run_ner("3 دراهم", labels=["MONEY"])


def test_optional_arguments():
    phrase = "3 دراهم ف الحانوت"
    assert kelvora.analyze(phrase, mode=None, fields=None) == kelvora.analyze(phrase)
    assert kelvora.analyze(phrase, None, ("token",)) == kelvora.analyze(phrase, fields=["token"])
    assert kelvora.run_ner(phrase, None, None) == kelvora.run_ner(phrase)
    assert kelvora.run_ner(phrase, config={"unrelated": True}) == kelvora.run_ner(phrase)
    assert kelvora.run_ner(phrase, config={"disable_semantic": FakeNumpyBool(True)}) == \
        kelvora.run_ner(phrase, config={"disable_semantic": True})
    assert kelvora.run_ner(phrase, config={"disable_semantic": FakeNumpyBool(False)}) == kelvora.run_ner(phrase)


def test_real_numpy_bool_is_accepted():
    np = pytest.importorskip("numpy")
    phrase = "3 دراهم"
    assert kelvora.run_ner(phrase, config={"disable_semantic": np.bool_(True)}) == \
        kelvora.run_ner(phrase, config={"disable_semantic": True})


def run_python(code):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True,
                          text=True, timeout=120)


def test_reimport_returns_the_same_module_object():
    result = run_python("""
        import sys, importlib
        import kelvora
        first = kelvora
        del sys.modules["kelvora"]
        second = importlib.import_module("kelvora")
        assert second is first, (second, first)
        assert second.tokenize("a b") == [{"text": "a", "is_punct": False, "char_offset": 0},
                                         {"text": "b", "is_punct": False, "char_offset": 2}]
        print("ok")
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "ok"


SUBINTERPRETER_CHILD = """
import sys
try:
    import kelvora
    sys.stdout.write("imported\\n")
except ImportError as e:
    sys.stdout.write("refused: %s\\n" % e)
"""


def test_a_second_interpreter_is_refused():
    # An isolated sub-interpreter refuses single-phase modules before kelvora's code runs, so
    # the check is made in a legacy (non-isolated) one: 3.13's "legacy" config, 3.12's
    # isolated=False.
    result = run_python(f"""
        import kelvora
        try:
            import _interpreters
            interp = _interpreters.create("legacy")
        except ImportError:
            try:
                import _xxsubinterpreters as _interpreters
                interp = _interpreters.create(isolated=False)
            except ImportError:
                print("skip")
                raise SystemExit(0)
        _interpreters.run_string(interp, {SUBINTERPRETER_CHILD!r})
    """)
    assert result.returncode == 0, result.stderr
    if result.stdout.strip() == "skip":
        pytest.skip("no legacy sub-interpreter support in this Python")
    assert result.stdout.strip() == "refused: kelvora does not support sub-interpreters: " \
        "it is already loaded in another interpreter of this process", result.stdout


class MutatingBool:
    """A numpy-like boolean whose truth slot runs `mutate` on the config dict that holds it."""

    calls = 0

    def __init__(self, value, mutate):
        self.value, self.mutate, self.config = value, mutate, None

    def __bool__(self):
        MutatingBool.calls += 1
        self.mutate(self.config)
        return self.value


MutatingBool.__name__ = MutatingBool.__qualname__ = "bool_"
MutatingBool.__module__ = "numpy"


def grow(config):
    # Each read adds a key whose value grows the dict again; the cap keeps a reader that
    # follows the live dict from running until MemoryError.
    if len(config) < 2000:
        value = MutatingBool(True, grow)
        value.config = config
        config[f"extra_{len(config)}"] = value


MUTATION_PHRASE = "الحاج عمر شرا 3 كيلو د اللحم من سوق الأحد الساعة 10:30"


@pytest.mark.parametrize(
    "config,expected",
    [
        ({"disable_ner_triggers": MutatingBool(True, grow)}, {"disable_ner_triggers": True}),
        ({"disable_ner_triggers": MutatingBool(True, lambda d: d.__setitem__("disable_temporal", True))},
         {"disable_ner_triggers": True}),
        ({"disable_ner_triggers": MutatingBool(True, lambda d: d.pop("disable_temporal", None)),
          "disable_temporal": True},
         {"disable_ner_triggers": True, "disable_temporal": True}),
        ({"disable_temporal": MutatingBool(True, dict.clear), "disable_ner_triggers": True},
         {"disable_ner_triggers": True, "disable_temporal": True}),
    ],
    ids=["grows_while_read", "adds_a_switch", "removes_a_later_switch", "clears_itself"],
)
def test_config_is_read_as_it_was_when_the_call_began(config, expected):
    for value in config.values():
        if isinstance(value, MutatingBool):
            value.config = config
    MutatingBool.calls = 0
    result = kelvora.run_ner(MUTATION_PHRASE, config=config)
    assert MutatingBool.calls == 1
    assert result == kelvora.run_ner(MUTATION_PHRASE, config=expected)


class HidingDict(dict):
    """A dict subclass whose iteration and item access hide what it stores."""

    def __iter__(self):
        return iter(())

    def keys(self):
        return []

    def __getitem__(self, key):
        raise KeyError(key)


def test_a_dict_subclass_is_read_from_its_stored_items():
    config = HidingDict(disable_ner_triggers=True, disable_temporal=True)
    assert kelvora.run_ner(MUTATION_PHRASE, config=config) == \
        kelvora.run_ner(MUTATION_PHRASE, config=dict(config.items()))
