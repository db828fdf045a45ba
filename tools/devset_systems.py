"""Systems for tools/score_devset.py beyond the fixed module:

    python tools/score_devset.py --system devset_systems:pipeline
"""
from kelvora_pipeline import Pipeline

_PIPELINE = Pipeline()


def pipeline(text):
    """The companion pipeline with its built-in vocabularies."""
    ner = _PIPELINE.run_ner(text)
    cs = _PIPELINE.run_codeswitch(text)
    return {"entities": ner["entities"], "tokens": cs["tokens"]}
