/*
 * Checks tokenize() against hand-written expectations and against a slower second implementation
 * of the same splitting rules, then checks token_spans() against tokenize(). Fixed cases run
 * through one parameterised test that compares text, offset and punctuation flag. The reference
 * comparison feeds the same input to both implementations, first with texts near the recognisers'
 * limits and then with seeded random strings. The last test decodes each text to code points,
 * stores them in each width that fits, and expects the same cuts from each width. Offsets are
 * counted in code points throughout, so byte positions must not be mixed in.
 */
#include "tokenizer/tokenizer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/unicode_props.hpp"
#include "common/utf8.hpp"

namespace kelvora {
namespace {

struct Expected {
  std::string text;
  // Counted in code points from the start of the input. In the Arabic offsets case the second word
  // is at 6 (five letters and a space), although 11 UTF-8 bytes come before it.
  std::size_t offset;
  bool punct;
};

struct Case {
  // Free text with spaces and commas, used in failure messages and by PrintTo. The instantiation
  // passes no name generator, so googletest numbers the cases instead of using this.
  const char* name;
  std::string input;
  std::vector<Expected> tokens;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// It makes a failing parameter print as its short name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TokenizeCases : public ::testing::TestWithParam<Case> {};

TEST_P(TokenizeCases, SplitsAsExpected) {
  const Case& c = GetParam();
  const auto tokens = tokenize(c.input);
  // ASSERT ends the test on a count mismatch. With EXPECT the loop below could index past the end
  // of the shorter expected list.
  ASSERT_EQ(tokens.size(), c.tokens.size()) << c.name;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    EXPECT_EQ(tokens[k].text, c.tokens[k].text) << c.name << " #" << k;
    EXPECT_EQ(tokens[k].char_offset, c.tokens[k].offset) << c.name << " #" << k;
    EXPECT_EQ(tokens[k].is_punct, c.tokens[k].punct) << c.name << " #" << k;
  }
}

// Ten digits starting with 06, so it is accepted as a phone by itself. Cases that add text around
// it derive their offsets from its length: after one copy and a space, the second begins at 11.
const std::string kPhone = "0612345678";

// Several expectations depend on how far the phone scan runs. Two phones with a space between them
// give one run of 20 digits, which is over the limit, so the first number becomes an ordinary word
// and the second is recognised afresh at 11. In the parentheses case the closing one is part of
// the scanned characters and is not trimmed, so it stays in the token.
INSTANTIATE_TEST_SUITE_P(
    Tokenizer, TokenizeCases,
    ::testing::Values(
        Case{"empty", "", {}},
        Case{"separators only", " \t\r\n  ", {}},
        Case{"salam labas", "salam, labas?",
             {{"salam", 0, false}, {",", 5, true}, {"labas", 7, false}, {"?", 12, true}}},
        Case{"offsets count code points", "سلامو عل",
             {{"سلامو", 0, false}, {"عل", 6, false}}},
        Case{"decimal", "3.5", {{"3.5", 0, false}}},
        Case{"arabic-indic decimal", "٣.٥", {{"٣.٥", 0, false}}},
        Case{"mixed-digit decimal", "3.٥", {{"3.٥", 0, false}}},
        Case{"extended digits are not digits", "۳.۵",
             {{"۳", 0, false}, {".", 1, true}, {"۵", 2, false}}},
        Case{"trailing dot", "3.", {{"3", 0, false}, {".", 1, true}}},
        Case{"leading dot", ".5", {{".", 0, true}, {"5", 1, false}}},
        Case{"dot before letter", "3.x", {{"3", 0, false}, {".", 1, true}, {"x", 2, false}}},
        Case{"colon at ends", ":1:", {{":", 0, true}, {"1", 1, false}, {":", 2, true}}},
        Case{"clock", "10:30 9:05", {{"10:30", 0, false}, {"9:05", 6, false}}},
        Case{"arabic-indic clock", "١٠:٣٠", {{"١٠:٣٠", 0, false}}},
        Case{"three-digit hour", "123:45",
             {{"123", 0, false}, {":", 3, true}, {"45", 4, false}}},
        Case{"letter before hour", "a10:30",
             {{"a10", 0, false}, {":", 3, true}, {"30", 4, false}}},
        Case{"letter after minutes", "10:30h",
             {{"10", 0, false}, {":", 2, true}, {"30h", 3, false}}},
        Case{"phone plain", kPhone, {{kPhone, 0, false}}},
        Case{"phone +212", "+212612345678", {{"+212612345678", 0, false}}},
        Case{"phone in pairs", "06 12 34 56 78 ok",
             {{"06 12 34 56 78", 0, false}, {"ok", 15, false}}},
        Case{"phone with dashes, trailing dash trimmed", "06-12-34-56-78- x",
             {{"06-12-34-56-78", 0, false}, {"-", 14, true}, {"x", 16, false}}},
        Case{"too few digits", "0612", {{"0612", 0, false}}},
        Case{"wrong start", "0812345678", {{"0812345678", 0, false}}},
        Case{"two phones in one scan fail", kPhone + " " + kPhone,
             {{kPhone, 0, false}, {kPhone, 11, false}}},
        Case{"phone in parentheses", "(" + kPhone + ")",
             {{"(", 0, true}, {kPhone + ")", 1, false}}},
        Case{"13 digits is a phone", "0612345678901", {{"0612345678901", 0, false}}},
        Case{"14 digits is not", "06123456789012",
             {{"06123456789012", 0, false}}},
        Case{"14 digits in groups is not", "06 12 34 56 78 90 12",
             {{"06", 0, false}, {"12", 3, false}, {"34", 6, false}, {"56", 9, false},
              {"78", 12, false}, {"90", 15, false}, {"12", 18, false}}},
        Case{"nbsp joins", "a\u00A0b", {{"a\u00A0b", 0, false}}},
        Case{"hash and at words", "@user #tag 100% x",
             {{"@user", 0, false}, {"#tag", 6, false}, {"100%", 11, false}, {"x", 16, false}}},
        Case{"latin glued to arabic", "3afakسلام", {{"3afakسلام", 0, false}}},
        Case{"apostrophe splits", "l'ecole",
             {{"l", 0, false}, {"'", 1, true}, {"ecole", 2, false}}},
        Case{"email", "mail: a.b@x.ma.",
             {{"mail", 0, false}, {":", 4, true}, {"a", 6, false}, {".", 7, true},
              {"b@x.ma", 8, false}, {".", 14, true}}},
        Case{"email with empty label", "x@.ma", {{"x@.ma", 0, false}}},
        Case{"email with two at signs", "a@b@c.d",
             {{"a@b@c", 0, false}, {".", 5, true}, {"d", 6, false}}},
        Case{"url keeps closing paren, drops final dot", "http://x.ma/a) www.hespress.com.",
             {{"http://x.ma/a)", 0, false}, {"www.hespress.com", 15, false}, {".", 31, true}}},
        Case{"www needs a dot before punctuation", "www.a-b.com",
             {{"www", 0, false}, {".", 3, true}, {"a", 4, false}, {"-", 5, true},
              {"b", 6, false}, {".", 7, true}, {"com", 8, false}}},
        Case{"www is case-sensitive", "WWW.a.b",
             {{"WWW", 0, false}, {".", 3, true}, {"a", 4, false}, {".", 5, true},
              {"b", 6, false}}},
        Case{"short www", "www.a", {{"www", 0, false}, {".", 3, true}, {"a", 4, false}}},
        Case{"span inside a word is not recognised", "x" + kPhone,
             {{"x" + kPhone, 0, false}}},
        Case{"guillemets and arabic punctuation", "«واش»؟",
             {{"«", 0, true}, {"واش", 1, false}, {"»", 4, true}, {"؟", 5, true}}}));

// A literal transcription of the splitting rules, with every recogniser scanning as far as the
// rules describe (phone digits counted to the end of the run, web span measured before the dot
// test). The real tokenizer stops early; both must agree on every input.
class ReferenceTokenizer {
 public:
  // Decoding once up front makes each index below a code point offset, which is the unit that
  // run() reports.
  explicit ReferenceTokenizer(std::string_view s) : c_(decode_utf8(s)), n_(c_.size()) {}

  std::vector<std::pair<std::u32string, std::size_t>> run() {
    std::vector<std::pair<std::u32string, std::size_t>> out;
    std::u32string w;
    std::size_t s = 0;
    for (std::size_t i = 0; i < n_;) {
      // Recognisers are tried only where no word is open. That is why x followed by a phone number
      // stays one word: by the time the 0 is reached, w already holds the x.
      if (w.empty()) {
        std::size_t e = 0;
        // Short-circuiting keeps the first non-zero end, so the order is the priority: email,
        // http, https, www, then phone. Zero means no match, and a match always ends beyond i, so
        // the jump to e moves forward.
        if (!(e = email(i)) && !(e = web(i, U"http://")) && !(e = web(i, U"https://")) &&
            !(e = www(i)))
          e = phone(i);
        if (e) {
          out.emplace_back(c_.substr(i, e - i), i);
          i = e;
          continue;
        }
      }
      const char32_t c = c_[i];
      // Just these four characters separate words here. A no-break space falls through to the word
      // branch, which is why a and b joined by one form a single token.
      const bool sep = c == U' ' || c == U'\t' || c == U'\n' || c == U'\r';
      if (sep) {
        if (!w.empty()) out.emplace_back(w, s), w.clear();
      } else if ((c == U'.' && i > 0 && i + 1 < n_ && is_digit(c_[i - 1]) && is_digit(c_[i + 1])) ||
                 (c == U':' && clock(i))) {
        // A word can begin with the dot or colon itself. In 0612345678.5 the phone span ends at 10
        // and leaves w empty, yet the dot has digits on both sides in the raw text, so the next
        // token is .5 at offset 10.
        if (w.empty()) s = i;
        w += c;
      } else if (is_punct_char(c)) {
        // The open word is emitted before the mark, which keeps tokens in offset order: labas?
        // gives labas, then ?.
        if (!w.empty()) out.emplace_back(w, s), w.clear();
        out.emplace_back(std::u32string(1, c), i);
      } else {
        if (w.empty()) s = i;
        w += c;
      }
      ++i;
    }
    // Text that ends inside a word has no separator to flush it.
    if (!w.empty()) out.emplace_back(w, s);
    return out;
  }

 private:
  // Accepts a colon with one or two digits on each side and no letter or digit touching the outer
  // ends. The numbers themselves are not range-checked. For 9:05, i is 1, a stops at 0 and b at 4,
  // giving runs of 1 and 2.
  bool clock(std::size_t i) const {
    if (i == 0 || i + 1 >= n_ || !is_digit(c_[i - 1]) || !is_digit(c_[i + 1])) return false;
    std::size_t a = i, b = i + 1;
    while (a > 0 && is_digit(c_[a - 1])) --a;
    while (b < n_ && is_digit(c_[b])) ++b;
    // The digit runs are the half-open ranges from a to i and from i + 1 to b. In 123:45 the left
    // run is 3 long, so the colon becomes a token of its own.
    if (i - a > 2 || b - (i + 1) > 2) return false;
    if (a > 0 && is_alphanumeric(c_[a - 1])) return false;
    if (b < n_ && is_alphanumeric(c_[b])) return false;
    return true;
  }
  bool letter(char32_t c) const { return is_ascii_letter(c) || is_alphabetic(c); }
  std::size_t email(std::size_t i) const {
    std::size_t j = i;
    for (;; ++j) {
      if (j >= n_ || is_white_space(c_[j]) || is_punct_char(c_[j])) return 0;
      if (c_[j] == U'@') break;
    }
    // Rejects an at sign in first place, as in @user, and one that ends the text.
    if (j == i || j + 1 >= n_) return 0;
    std::size_t k = j + 1;
    for (;; ++k) {
      if (k >= n_) return 0;
      // The dot has to be tested before the punctuation check, since it is itself punctuation.
      // Nothing requires a character before it, so x@.ma is accepted.
      if (c_[k] == U'.') break;
      if (is_white_space(c_[k]) || is_punct_char(c_[k])) return 0;
    }
    if (k + 1 >= n_ || !letter(c_[k + 1])) return 0;
    std::size_t e = k + 1;
    while (e < n_) {
      if (is_alphanumeric(c_[e])) ++e;
      else if (c_[e] == U'.' && e + 1 < n_ && letter(c_[e + 1])) e += 2;
      else break;
    }
    std::size_t ats = 0;
    for (std::size_t p = i; p < e; ++p) {
      if (is_white_space(c_[p])) return 0;
      ats += c_[p] == U'@';
    }
    return ats == 1 ? e : 0;
  }
  std::size_t span(std::size_t i) const {
    std::size_t e = i;
    while (e < n_ && !is_white_space(c_[e])) ++e;
    auto tail = [](char32_t c) {
      return std::u32string_view(U"!,.:;?\u060C\u061B\u061F").find(c) != std::u32string_view::npos;
    };
    while (e > i && tail(c_[e - 1])) --e;
    return e - i;
  }
  bool prefix(std::size_t i, std::u32string_view p) const {
    return i + p.size() <= n_ && std::u32string_view(c_).substr(i, p.size()) == p;
  }
  std::size_t web(std::size_t i, std::u32string_view p) const {
    if (!prefix(i, p)) return 0;
    const std::size_t l = span(i);
    return l > 0 ? i + l : 0;
  }
  std::size_t www(std::size_t i) const {
    if (!prefix(i, U"www.")) return 0;
    const std::size_t l = span(i);
    if (l < 5) return 0;
    for (std::size_t k = i + 4; k < n_; ++k) {
      if (c_[k] == U'.') return i + l;
      if (is_white_space(c_[k]) || is_punct_char(c_[k])) return 0;
    }
    return 0;
  }
  std::size_t phone(std::size_t i) const {
    // The scan starts at 0, or at + followed directly by an ASCII digit. Arabic-Indic digits do
    // not count in phone numbers, unlike in decimals and clocks.
    if (!(c_[i] == U'0' || (c_[i] == U'+' && i + 1 < n_ && is_ascii_digit(c_[i + 1])))) return 0;
    std::size_t e = i + 1;
    while (e < n_ && (is_ascii_digit(c_[e]) || c_[e] == U' ' || c_[e] == U'(' || c_[e] == U')' ||
                      c_[e] == U'-'))
      ++e;
    while (e > i + 1 && (c_[e - 1] == U' ' || c_[e - 1] == U'-')) --e;
    std::u32string d;
    for (std::size_t p = i; p < e; ++p)
      if (is_ascii_digit(c_[p])) d += c_[p];
    // The limits count digits only, not spaces, dashes or parentheses. 06 12 34 56 78 is 14
    // characters but 10 digits, so it passes; a fourteenth digit anywhere in the run rejects the
    // whole run.
    if (d.size() < 9 || d.size() > 13) return 0;
    const bool ok = d.starts_with(U"05") || d.starts_with(U"06") || d.starts_with(U"07") ||
                    d.starts_with(U"212");
    return ok ? e : 0;
  }

  // Must be declared before n_, because members are initialised in declaration order and n_ takes
  // its value from c_.size().
  std::u32string c_;
  std::size_t n_;
};

// Needs well-formed UTF-8: tokenize() keeps malformed bytes in its text, while the reference
// re-encodes decoded code points. The punctuation flag is not compared, because the reference does
// not produce one.
void expect_same_as_reference(const std::string& input) {
  const auto fast = tokenize(input);
  const auto ref = ReferenceTokenizer(input).run();
  ASSERT_EQ(fast.size(), ref.size()) << input;
  for (std::size_t k = 0; k < fast.size(); ++k) {
    EXPECT_EQ(fast[k].text, encode_utf8(ref[k].first)) << input << " #" << k;
    EXPECT_EQ(fast[k].char_offset, ref[k].second) << input << " #" << k;
  }
}

TEST(Tokenizer, EarlyStoppingRecognisersAgreeNearTheirLimits) {
  // Phone runs of 8 to 15 digits in various groupings, and "www." starts around the dot test.
  const std::vector<std::string> cases = {
      "0 6 1 2 3 4 5 6 7",     "0 6 1 2 3 4 5 6 7 8 9 0 1",  "0 6 1 2 3 4 5 6 7 8 9 0 1 2",
      "+212 6 12 34 56 78",    "+2126123456789",              "+21261234567890",
      "06123456789012 3",      "0612345678 -",                "(06)12-34-56-78)",
      "0 0 0 0 0 0 0 0 0 0 0", "www.a.b",                      "www.ab",
      "www.a b.c",             "www.-www.-www.a.b",           "www.x.y!!!! www.",
      "www..",                 "www.....",                     "www.a.?",
      "a@b.c@d.e",             "x@y.z.w.v 06 12",             "+1 +1 +1 +1 +1 +1 +1 +1 +1",
  };
  for (const auto& c : cases) expect_same_as_reference(c);
}

TEST(Tokenizer, AgreesWithReferenceOnRandomText) {
  // An alphabet dense in the characters the rules care about.
  const std::vector<std::string> alphabet = {"0", "6", "7", "2", "1", " ", "-", "(", ")", "+",
                                             ".", ":", "@", "w", "a", "h", "t", "p", "/", "?",
                                             "س", "٣", "\u00A0", "!", ",", "\t"};
  // The fixed seed repeats the same texts on each run with a given standard library; the
  // distributions' mapping may differ between libraries.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    // Each pick appends a whole character, never part of a multi-byte one, so the length counts
    // characters and the text stays valid UTF-8.
    for (int k = length(rng); k > 0; --k) s += alphabet[pick(rng)];
    expect_same_as_reference(s);
    // An ASSERT in the helper returns only from the helper, so the loop has to look for failures
    // itself. Stopping at the first bad text keeps the output short.
    if (HasFailure()) return;
  }
}

// token_spans over code points held 1, 2 or 4 bytes wide must cut the same tokens as
// tokenize() over UTF-8. Each text is given in every width that can hold all of it.
void expect_spans_match_tokens(const std::string& utf8) {
  const std::vector<Token> tokens = tokenize(utf8);
  const std::u32string cps = decode_utf8(utf8);
  // Stays 0 for empty text, which then goes through all three widths.
  char32_t widest = 0;
  for (char32_t c : cps) widest = std::max(widest, c);
  std::vector<std::vector<TokenSpan>> runs;
  runs.push_back(token_spans(std::u32string_view(cps)));
  // Up to this limit each code point fills exactly one 16-bit unit, with no surrogate pairs, so
  // span indices remain code point offsets.
  if (widest <= 0xFFFF) {
    const std::u16string units(cps.begin(), cps.end());
    runs.push_back(token_spans(std::u16string_view(units)));
  }
  // é (0xE9) fits in one byte, while an Arabic letter such as U+0633 does not and ends the
  // narrowing at 16 bits.
  if (widest <= 0xFF) {
    const std::basic_string<unsigned char> units(cps.begin(), cps.end());
    runs.push_back(token_spans(std::basic_string_view<unsigned char>(units)));
  }
  // The byte walk that turns spans back into tokens, malformed bytes included.
  const std::vector<Token> walked = tokens_of_spans(utf8, runs.front());
  ASSERT_EQ(walked.size(), tokens.size()) << utf8;
  for (std::size_t k = 0; k < walked.size(); ++k) {
    EXPECT_EQ(walked[k].text, tokens[k].text) << utf8 << " #" << k;
    EXPECT_EQ(walked[k].char_offset, tokens[k].char_offset) << utf8 << " #" << k;
    EXPECT_EQ(walked[k].is_punct, tokens[k].is_punct) << utf8 << " #" << k;
  }
  // Run 0 is 32-bit, run 1 is 16-bit and run 2 is 8-bit. The numbering is stable because text that
  // fits a narrower width also fits the wider ones.
  for (std::size_t width = 0; width < runs.size(); ++width) {
    const std::vector<TokenSpan>& spans = runs[width];
    ASSERT_EQ(spans.size(), tokens.size()) << utf8 << " run " << width;
    for (std::size_t k = 0; k < spans.size(); ++k) {
      // Offsets and lengths in code points: malformed bytes keep their bytes in a token
      // text but count one code point each, like U+FFFD in the code points.
      EXPECT_EQ(spans[k].end - spans[k].begin, count_code_points(tokens[k].text))
          << utf8 << " run " << width << " #" << k;
      EXPECT_EQ(spans[k].begin, tokens[k].char_offset) << utf8 << " run " << width << " #" << k;
      EXPECT_EQ(spans[k].is_punct, tokens[k].is_punct) << utf8 << " run " << width << " #" << k;
    }
  }
}

TEST(TokenSpans, EveryUnitWidthCutsTheTokensOfTheUtf8Text) {
  const std::vector<std::string> cases = {
      "",
      "salam, labas? 3.5 10:30 a.b@gmail.com www.hespress.com. 06 12 34 56 78",
      "caf\u00e9 \u00abok\u00bb na\u00efve",                // fits one byte
      "\u0633\u0644\u0627\u0645 \u060c 0612345678 \u0663.\u0665",  // two bytes
      "\U0001F602 hello \U0001F1F2\U0001F1E6 \u061f x@y.ma",  // four bytes
      "\u00a0www.a.b\u3000+212 6 12 34 56 78\u2003",
      // Malformed UTF-8: every byte of a broken sequence is one U+FFFD code point.
      "a\xD8 b\xE0\x80, \xFF\xFE c\xD9\x84\xD9",
  };
  for (const auto& c : cases) expect_spans_match_tokens(c);
  // The random texts of the reference comparison, in every width they fit.
  const std::vector<std::string> alphabet = {"0", "6", "2", " ", "-", "(", "+", ".", ":", "@",
                                             "w", "h", "t", "p", "/", "\u00e9", "\u00bb",
                                             "\u0633", "\u0663", "\u00A0", "\U0001F602", "!"};
  std::mt19937 rng(54321);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  // One emoji in a text leaves only the 32-bit run, and one Arabic character rules out the 8-bit
  // run. Short lengths keep some texts narrow enough for each width.
  std::uniform_int_distribution<int> length(0, 30);
  for (int round = 0; round < 5000 && !HasFailure(); ++round) {
    std::string s;
    for (int k = length(rng); k > 0; --k) s += alphabet[pick(rng)];
    expect_spans_match_tokens(s);
  }
}

}  // namespace
}  // namespace kelvora
