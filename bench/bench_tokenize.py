"""Throughput of kelvora.tokenize on ordinary text and on adversarial texts of 1,000,000 chars.

Run: python bench/bench_tokenize.py   (with kelvora installed). Prints MB/s (UTF-8 bytes).
"""
import time

import kelvora

ORDINARY = (
    "salam 3likom, kidayr labas? ana mzyan l7amdolilah. "
    "شحال ديال الوقت وانا كنتسناك ف الحانوت، جيب معاك 3 دراهم و الخبز. "
    "appelle-moi sur 06 12 34 56 78 ola sift email l a.b@gmail.com wla www.hespress.com ! "
    "الساعة 10:30 ديال الصباح, 2.5 كيلو ديال البطاطا ب 15 درهم. "
)
N = 1_000_000


def adversarial():
    return {
        "ordinary mixed Darija": (ORDINARY * (N // len(ORDINARY) + 1))[:N],
        '"0 0 0 ..."': ("0 " * (N // 2))[:N],
        '"+1 +1 ..."': ("+1 " * (N // 3 + 1))[:N],
        '"a@a@a@..."': ("a@" * (N // 2))[:N],
        '"www.-www.-..."': ("www.-" * (N // 5))[:N],
        "one 1 MB word": "a" * N,
        '"0((((..."': ("0" + "(" * 99) * (N // 100),
    }


def measure(text, repeat=3):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        tokens = len(kelvora.tokenize(text))
        best = min(best, time.perf_counter() - start)
    return len(text.encode("utf-8")) / best / 1e6, best, tokens


def main():
    # The cost per token is what the adversarial texts must not inflate; texts made of many
    # one-character tokens take longer per megabyte only because each token is a Python dict.
    print(f"{'text (1,000,000 chars)':28} {'MB/s':>8} {'seconds':>9} {'tokens':>9} {'ns/token':>9}")
    for name, text in adversarial().items():
        rate, seconds, tokens = measure(text)
        print(f"{name:28} {rate:8.1f} {seconds:9.4f} {tokens:9d} {1e9 * seconds / max(tokens, 1):9.0f}")


if __name__ == "__main__":
    main()
