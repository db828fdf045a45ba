"""kelvora ner/codeswitch --html and kelvora report: what the pages hold, their direction, the
command's errors, and what the pages look like in headless Chromium."""
import html.parser
import importlib.util
import json
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

from kelvora_cli import _pages
from kelvora_pipeline import Pipeline

# Looked for, not imported: the memory measurements of the command's child processes start from
# this process's size.
pytestmark = pytest.mark.skipif(
    importlib.util.find_spec("spacy") is None or importlib.util.find_spec("matplotlib") is None,
    reason="the pages need spaCy and matplotlib (pip install '.[report]')")

PIPELINE = Pipeline()
SCREENS = pathlib.Path(__file__).parent / "fixtures" / "screens"

ARABIC = "سيدي محمد بن علي ف الدار البيضاء"
LATIN = "ana f casa m3a sahbi Mohamed"
PHRASES = [ARABIC, LATIN, "wach nta f lmaghrib? الله يرضي عليك", "il a déserté son poste",
           "المغرب(مراكش) & <b>x</b>"]


def _kelvora(*args, cwd=None):
    return subprocess.run([sys.executable, "-m", "kelvora_cli", *map(str, args)],
                          capture_output=True, cwd=cwd)


class _Blocks(html.parser.HTMLParser):
    """The phrase blocks of a page: their direction and the (text, label) of each mark."""

    def __init__(self):
        super().__init__()
        self.blocks = []
        self._mark = None  # [text pieces, label pieces, in label]
        self._where = False  # inside the heading of a block

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "div" and "phrase" in (attrs.get("class") or "").split():
            self.blocks.append({"dir": attrs.get("dir"), "marks": [], "text": []})
        elif tag == "div" and "where" in (attrs.get("class") or "").split():
            self._where = True
        elif tag == "mark":
            self._mark = [[], [], False]
        elif tag == "span" and self._mark is not None:
            self._mark[2] = True
        elif tag == "br" and self.blocks:
            self.blocks[-1]["text"].append("\n")

    def handle_endtag(self, tag):
        if tag == "mark" and self._mark is not None:
            text, label, _ = self._mark
            self.blocks[-1]["marks"].append(("".join(text).strip(), "".join(label).strip()))
            self.blocks[-1]["text"].append("".join(text).strip())
            self._mark = None
        elif tag == "span" and self._mark is not None:
            self._mark[2] = False
        elif tag == "div":
            self._where = False

    def handle_data(self, data):
        if self._where:
            return
        if self._mark is not None:
            self._mark[1 if self._mark[2] else 0].append(data)
        elif self.blocks:
            self.blocks[-1]["text"].append(data)


def _blocks(page):
    parser = _Blocks()
    parser.feed(page)
    return parser.blocks


@pytest.fixture
def phrases_file(tmp_path):
    path = tmp_path / "phrases.txt"
    path.write_text("\n".join(PHRASES) + "\n", encoding="utf-8")
    return path


@pytest.mark.parametrize("text, expected", [
    (ARABIC, "rtl"), (LATIN, "ltr"), ("", "ltr"), ("123 !!", "ltr"), ("😍😍", "ltr"),
    ("wach nta f lmaghrib? الله يرضي عليك", "ltr"),  # 15 Latin letters, 12 Arabic
    ("salam الله يرضي عليك", "rtl"),
    ("ab سم", "ltr"), ("سم ab", "rtl"),  # a tie: the first strong letter decides
])
def test_direction(text, expected):
    assert _pages.direction(text) == expected


@pytest.mark.parametrize("command", ["ner", "codeswitch"])
def test_page_marks_what_the_pipeline_finds(command, phrases_file, tmp_path):
    page_path = tmp_path / "page.html"
    done = _kelvora(command, "-i", phrases_file, "--html", page_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout == b""
    blocks = _blocks(page_path.read_text(encoding="utf-8"))
    assert len(blocks) == len(PHRASES)
    for phrase, block in zip(PHRASES, blocks):
        if command == "ner":
            expected = [(e["text"], e["entity_type"]) for e in PIPELINE.run_ner(phrase)["entities"]]
        else:
            expected = [(s["text"].strip(), s["lang"].upper())
                        for s in PIPELINE.run_codeswitch(phrase)["spans"] if s["lang"] != "punct"]
        assert block["marks"] == expected
        assert block["dir"] == _pages.direction(phrase)
        # Nothing of the phrase is lost or added around the marks (markup in it is escaped).
        assert "".join("".join(block["text"]).split()) == "".join(phrase.split())


def test_kept_members_name_each_block(tmp_path):
    source = tmp_path / "in.jsonl"
    source.write_text("".join(json.dumps({"id": f"c{i}", "text": p}, ensure_ascii=False) + "\n"
                              for i, p in enumerate(PHRASES[:2])), encoding="utf-8")
    page_path = tmp_path / "page.html"
    done = _kelvora("ner", "-i", source, "--field", "text", "--keep", "id", "--html", page_path)
    assert done.returncode == 0, done.stderr
    page = page_path.read_text(encoding="utf-8")
    assert "id=c0" in page and "id=c1" in page
    assert [b["marks"] for b in _blocks(page)][0] == [("سيدي محمد بن علي", "PERSON"), ("الدار البيضاء", "LOC")]


@pytest.mark.parametrize("command", ["ner", "codeswitch", "report"])
def test_page_to_standard_output(command):
    done = _kelvora(command, ARABIC, "--html", "-")
    assert done.returncode == 0, done.stderr
    page = done.stdout.decode("utf-8")
    assert page.startswith("<!DOCTYPE html>") and page.rstrip().endswith("</html>")
    if command == "ner":
        assert _blocks(page)[0]["marks"] == [("سيدي محمد بن علي", "PERSON"), ("الدار البيضاء", "LOC")]
    with open("/dev/full", "wb") as full:
        failed = subprocess.run([sys.executable, "-m", "kelvora_cli", command, ARABIC, "--html", "-"],
                                stdout=full, stderr=subprocess.PIPE)
    assert failed.returncode == 74
    assert failed.stderr.startswith(b"kelvora: cannot write output: ")


@pytest.mark.parametrize("extra, status, page_written", [
    ([], 1, False),
    (["--skip-bad"], 1, True),
])
def test_bad_input_lines(tmp_path, extra, status, page_written):
    source = tmp_path / "in.jsonl"
    source.write_text('{"text": "ana f casa"}\nnot json\n{"text": "Mohamed"}\n', encoding="utf-8")
    page_path = tmp_path / "page.html"
    done = _kelvora("ner", "-i", source, "--field", "text", "--html", page_path, *extra)
    assert done.returncode == status
    assert b"in.jsonl:2: " in done.stderr
    assert page_path.exists() == page_written
    if page_written:
        blocks = _blocks(page_path.read_text(encoding="utf-8"))
        assert [b["marks"] for b in blocks] == [[("casa", "LOC")], [], [("Mohamed", "PERSON")]]


@pytest.mark.parametrize("args, status, message", [
    (["ner", "x", "--html", "{dir}/absent/page.html"], 74, b"kelvora: cannot write output: "),
    (["report", "x", "--html", "{dir}"], 74, b"kelvora: cannot write output: "),
    (["ner", "x", "--html", "{dir}/p.html", "--pretty"], 2, b"--html writes a page"),
    (["codeswitch", "x", "--html", "{dir}/p.html", "--format", "csv"], 2, b"--html writes a page"),
    (["report", "x"], 2, b"--html"),
    (["report", "-i", "-", "--field", "t", "--keep", "id", "--html", "{dir}/p.html"], 2, b"--keep has no use"),
    (["tokenize", "x", "--html", "{dir}/p.html"], 2, b"unrecognized arguments: --html"),
])
def test_errors(tmp_path, args, status, message):
    done = _kelvora(*[a.format(dir=tmp_path) for a in args])
    assert done.returncode == status
    assert message in done.stderr


@pytest.mark.parametrize("command, missing, install", [
    ("ner", "spacy", b"kelvora[spacy]"),
    ("codeswitch", "spacy", b"kelvora[spacy]"),
    ("report", "matplotlib", b"kelvora[report]"),
])
def test_a_missing_package_is_named(tmp_path, command, missing, install):
    code = (f"import sys; sys.modules[{missing!r}] = None\n"
            "from kelvora_cli import main\n"
            f"sys.exit(main([{command!r}, 'ana f casa', '--html', {str(tmp_path / 'p.html')!r}]))")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True)
    assert done.returncode == 1
    assert install in done.stderr and done.stderr.count(b"\n") == 1
    assert not (tmp_path / "p.html").exists()


# ---------------------------------------------------------------------------------------------
# The report

# Three Darija lines in Arabic script and one French line; a made-up word, missing from every
# lexicon, three times; a place four times.
REPORT_LINES = ["مشيت ل مراكش زرزوبة", "زرزوبة ف مراكش", "مراكش زرزوبة", "il fait beau à Marrakech",
                "مراكش"]


def _report(tmp_path, lines, *extra):
    source = tmp_path / "in.txt"
    source.write_text("\n".join(lines) + "\n", encoding="utf-8")
    page_path = tmp_path / "report.html"
    done = _kelvora("report", "-i", source, "--html", page_path, *extra)
    assert done.returncode == 0, done.stderr
    return page_path.read_text(encoding="utf-8")


class _SvgText(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.svgs = 0
        self.texts = []
        self._in_text = False

    def handle_starttag(self, tag, attrs):
        self.svgs += tag == "svg"
        self._in_text = self._in_text or tag == "text"

    def handle_endtag(self, tag):
        if tag == "text":
            self._in_text = False

    def handle_data(self, data):
        if self._in_text and data.strip():
            self.texts.append(data.strip())


def test_report_charts_keep_their_text_as_text(tmp_path):
    page = _report(tmp_path, REPORT_LINES)
    parser = _SvgText()
    parser.feed(page)
    assert parser.svgs == 5
    assert "زرزوبة" in parser.texts  # the word with no lexicon entry, as a label
    assert "مراكش (LOC)" in parser.texts
    assert {"darija", "fr"} <= set(parser.texts)  # the languages of the lines, as bar labels


def test_report_counts(tmp_path):
    page = _report(tmp_path, REPORT_LINES)
    parser = _SvgText()
    parser.feed(page)
    tokens = [t for line in REPORT_LINES for t in PIPELINE.run_codeswitch(line)["tokens"]
              if t["lang"] != "punct"]
    darija = 100 * sum(t["lang"] == "darija" for t in tokens) / len(tokens)
    assert f"{darija:.1f}%" in parser.texts
    entities = sum(len(PIPELINE.run_ner(line)["entities"]) for line in REPORT_LINES)
    assert f"{len(REPORT_LINES)} lines, {len(tokens)} tokens, {entities} entities" in page


def test_report_with_the_users_lexicon_drops_its_words(tmp_path):
    lexicon = tmp_path / "lexicon.json"
    lexicon.write_text(json.dumps({"زرزوبة": [{"lang": "darija", "prob": 100,
                                              "category": "slang_fillers"}]}, ensure_ascii=False),
                       encoding="utf-8")
    page = _report(tmp_path, REPORT_LINES, "--lexicon", lexicon)
    parser = _SvgText()
    parser.feed(page)
    assert "زرزوبة" not in parser.texts
    assert "مراكش (LOC)" in parser.texts


def test_report_of_an_empty_file(tmp_path):
    page = _report(tmp_path, [""])
    parser = _SvgText()
    parser.feed(page)
    assert parser.svgs == 5 and parser.texts.count("nothing to show") >= 3


# ---------------------------------------------------------------------------------------------
# In a browser

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
browser = pytest.mark.skipif(CHROMIUM is None, reason="chromium is not installed (scripts/deps.sh browser)")


def _chromium(page, *args):
    return subprocess.run(
        [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
         "--force-device-scale-factor=1", "--force-color-profile=srgb", "--enable-logging=stderr",
         "--v=0", *args, page.as_uri()],
        capture_output=True, text=True, timeout=120)


def _page_errors(stderr):
    """Errors of the page itself (scripts, resources), not of the browser's own services."""
    return [line for line in stderr.splitlines()
            if ("CONSOLE" in line and ("Error" in line or "Uncaught" in line))
            or "Failed to load resource" in line or "net::ERR_" in line]


def _look(page, tmp_path, name, height, keep=True):
    """(DOM after loading, screenshot) of a page, with no page error. With KELVORA_SAVE_SCREENS
    set, the screenshot is kept under fixtures/screens for review (one per kind of page)."""
    dom = _chromium(page, "--dump-dom")
    assert dom.returncode == 0, dom.stderr[-2000:]
    shot = tmp_path / f"{name}.png"
    done = _chromium(page, f"--screenshot={shot}", f"--window-size=1000,{height}")
    assert done.returncode == 0 and shot.exists(), done.stderr[-2000:]
    assert _page_errors(dom.stderr + done.stderr) == []
    image = pytest.importorskip("PIL.Image").open(shot).convert("RGB")
    if keep and os.environ.get("KELVORA_SAVE_SCREENS"):
        SCREENS.mkdir(parents=True, exist_ok=True)
        image.save(SCREENS / f"{name}.png", optimize=True)
    return dom.stdout, image


def _box(image, colour, tolerance=6):
    """The bounding box (left, top, right, bottom) of the pixels of this colour, or None."""
    from PIL import ImageChops
    solid = image.copy()
    solid.paste(colour, (0, 0, *image.size))
    difference = ImageChops.difference(image, solid).convert("L")
    return difference.point(lambda v: 255 if v <= tolerance else 0).getbbox()


PERSON, LOC = (0xaa, 0x9c, 0xfc), (0xff, 0x95, 0x61)


@browser
def test_error_check_sees_a_failing_page(tmp_path):
    page = tmp_path / "broken.html"
    page.write_text("<!DOCTYPE html><script>throw new Error('broken page')</script>", encoding="utf-8")
    assert _page_errors(_chromium(page, "--dump-dom").stderr)


@browser
@pytest.mark.parametrize("phrase, way", [(ARABIC, "rtl"), (LATIN, "ltr")])
def test_ner_page_in_a_browser(tmp_path, phrase, way):
    page = tmp_path / "ner.html"
    assert _kelvora("ner", phrase, "--html", page).returncode == 0
    dom, image = _look(page, tmp_path, "ner", 500, keep=way == "rtl")
    blocks = _blocks(dom)
    assert [b["dir"] for b in blocks] == [way]
    assert {label for _, label in blocks[0]["marks"]} == {"PERSON", "LOC"}
    assert len(image.getcolors(1 << 16) or range(1 << 16)) > 50  # drawn text, not a blank page
    colours = {"PERSON": PERSON, "LOC": LOC}
    first, second = [_box(image, colours[e["entity_type"]]) for e in PIPELINE.run_ner(phrase)["entities"]]
    assert first and second
    # The entity that comes first in the phrase is on the right of the other when the phrase
    # runs right to left, on its left otherwise; and the line starts at its own margin.
    assert (first[0] > second[2]) == (way == "rtl") and (first[2] < second[0]) == (way == "ltr")
    assert (first[2] > image.width * 0.8) == (way == "rtl")


@browser
def test_codeswitch_page_in_a_browser(tmp_path, phrases_file):
    page = tmp_path / "codeswitch.html"
    assert _kelvora("codeswitch", "-i", phrases_file, "--html", page).returncode == 0
    dom, image = _look(page, tmp_path, "codeswitch", 900)
    blocks = _blocks(dom)
    assert [b["dir"] for b in blocks] == [_pages.direction(p) for p in PHRASES]
    assert {label for b in blocks for _, label in b["marks"]} >= {"DARIJA", "FR"}
    darija = _box(image, (0xf4, 0xc9, 0x5d))
    french = _box(image, (0x8e, 0xca, 0xe6))
    assert darija and french
    # The first phrase is all Darija in Arabic script: its span ends at the right margin.
    assert darija[2] > image.width * 0.8


@browser
def test_report_in_a_browser(tmp_path):
    source = tmp_path / "in.txt"
    source.write_text("\n".join(REPORT_LINES + PHRASES) + "\n", encoding="utf-8")
    page = tmp_path / "report.html"
    assert _kelvora("report", "-i", source, "--html", page).returncode == 0
    dom, image = _look(page, tmp_path, "report", 1800)
    parser = _SvgText()
    parser.feed(dom)
    assert parser.svgs == 5 and "زرزوبة" in parser.texts
    # The bars drew: the Darija colour of the language charts and the entity colour.
    assert _box(image, (0xf4, 0xc9, 0x5d)) and _box(image, (0xff, 0x95, 0x61))
    assert len(image.getcolors(1 << 16) or range(1 << 16)) > 100
