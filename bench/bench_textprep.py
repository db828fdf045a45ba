"""Throughput of the text preparation functions on ordinary text and on adversarial texts of
1,000,000 chars: normalize_arabic, arabizi_to_arabic, detect_script and normalize.

Run: python bench/bench_textprep.py   (with kelvora installed). Prints MB/s (UTF-8 bytes of the
input), best of three runs.
"""
import time

import kelvora

ORDINARY = (
    "salam khouya, kidayr? labas 3lik, l7amdolilah. "
    "ana ghadi l dar daba, nchoufk mn ba3d inchallah "
    "السلام عليكم، أشنو الأخبار؟ كلشي مزيان الحمد لله "
    "wach nta f lmaghrib wla mazal f fransa? "
    "3afak 3tini 2 kilo dyal lbanane b 15 dh, merci bzaaaf!! "
    "هههههه واش بصح هادشي، ما عرفتش آش نقول "
    "appelle-moi 3la 06 12 34 56 78 ola sift email l a.b@gmail.com. "
)
N = 1_000_000


def texts():
    return {
        "ordinary mixed Darija": (ORDINARY * (N // len(ORDINARY) + 1))[:N],
        "one 1 MB Arabizi word": ("k3h7b9sa" * (N // 8 + 1))[:N],
        "one 1 MB Arabic word": ("كتبـًٌ" * (N // 6 + 1))[:N],
        '"hhhh..." (1 MB)': "h" * N,
        '"oooo..." (1 MB)': "o" * N,
        '"هههه..." (1 MB)': "ه" * N,
        "diacritics only (1 MB)": ("\u064b\u0651" * (N // 2))[:N],
        "spaces only (1 MB)": " " * N,
        '"a a a ..." (1 MB)': ("a " * (N // 2))[:N],
    }


FUNCTIONS = {
    "normalize_arabic": kelvora.normalize_arabic,
    "arabizi_to_arabic": kelvora.arabizi_to_arabic,
    "detect_script": kelvora.detect_script,
    "normalize": kelvora.normalize,
}


def measure(function, text, repeat=3):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        function(text)
        best = min(best, time.perf_counter() - start)
    return len(text.encode("utf-8")) / best / 1e6


def main():
    kelvora.arabizi_to_arabic("salam")  # build the Arabizi table outside the timings
    header = f"{'text':26}" + "".join(f"{name:>19}" for name in FUNCTIONS)
    print(header)
    print(f"{'':26}" + "".join(f"{'MB/s':>19}" for _ in FUNCTIONS))
    for label, text in texts().items():
        rates = [measure(function, text) for function in FUNCTIONS.values()]
        print(f"{label:26}" + "".join(f"{rate:19.1f}" for rate in rates))


if __name__ == "__main__":
    main()
