"""Command-line front end of the kelvora module (the ``kelvora`` console script)."""

from ._cli import build_parser, main

__all__ = ["build_parser", "main"]
