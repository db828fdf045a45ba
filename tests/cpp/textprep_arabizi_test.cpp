// Arabizi transliteration: the table loader, the built-in table, the protected forms, the
// letter rules and the joining of pieces.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/embedded.hpp"
#include "common/utf8.hpp"
#include "textprep/arabizi.hpp"

namespace kelvora {
namespace {

// Checks the path from the JSON text of the word table to the converted sentence.
// parse_arabizi_map builds a map, arabizi_map holds the one made from the embedded document, and
// arabizi_to_arabic looks up each lower-cased token in a map before it falls back to protected
// forms and letter rules. Tests of whole texts use the built-in table, while tests of single rules
// pass an empty or handmade one so that no stored word can hide the rule.
std::string u8(std::u32string_view cps) { return encode_utf8(cps); }

struct Case {
  const char* name;
  std::u32string in;
  std::u32string want;
};

// Converts with exactly the table given, so the expected text depends only on the rules and on the
// entries the test put in.
void check(const std::vector<Case>& cases, const ArabiziMap& table) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(arabizi_to_arabic(u8(c.in), table), u8(c.want));
  }
}

// Uses the one-argument form, so a row's result may come from a stored word or from the letter
// rules.
void check_builtin(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(arabizi_to_arabic(u8(c.in)), u8(c.want));
  }
}

// --- Table loader -------------------------------------------------------------------------

TEST(ParseArabiziMap, BrokenDocumentsGiveAnEmptyMap) {
  // Failure is all or nothing: in the unterminated object the member salam is complete, yet the
  // map must be empty. Valid JSON whose root is not an object gives the same empty map, so a
  // caller cannot tell the two apart by the result.
  const struct {
    const char* name;
    std::string_view json;
  } cases[] = {
      {"empty text", ""},
      {"unterminated object", R"({"salam": "x")"},
      {"missing colon", R"({"salam" "x"})"},
      {"trailing comma", R"({"salam": "x",})"},
      {"content after the root", R"({"salam": "x"} {"a": "b"})"},
      {"root is an array", R"(["salam", "x"])"},
      {"root is a string", R"("salam")"},
      {"root is a number", "42"},
      {"root is null", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(parse_arabizi_map(c.json).empty());
  }
}

// A member of the wrong type is passed over without rejecting the document: i follows five such
// members and is still stored.
TEST(ParseArabiziMap, SkipsNonStringMembers) {
  const ArabiziMap map = parse_arabizi_map(
      R"({"a": "x", "b": 1, "c": null, "d": ["y"], "e": {"f": "g"}, "h": true, "i": "z"})");
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("a"), "x");
  EXPECT_EQ(map.at("i"), "z");
  EXPECT_FALSE(map.contains("f"));  // members of a nested object are not members
}

// The last string value for a key wins and the key counts once, so three members give a size of 2.
TEST(ParseArabiziMap, LaterDuplicateReplacesEarlier) {
  const ArabiziMap map = parse_arabizi_map(R"({"wach": "first", "x": "y", "wach": "second"})");
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("wach"), "second");
  // A non-string duplicate is skipped, so it does not undo the earlier string.
  const ArabiziMap kept = parse_arabizi_map(R"({"wach": "first", "wach": 7})");
  EXPECT_EQ(kept.at("wach"), "first");
}

TEST(ParseArabiziMap, KeysAndValuesUnescapedButOtherwiseUnchanged) {
  const ArabiziMap map = parse_arabizi_map(R"({"\u0033la": "\u0639\u0644\u0649", "Ab": "  "})");
  EXPECT_EQ(map.at("3la"), u8(U"\u0639\u0644\u0649"));
  EXPECT_EQ(map.at("Ab"), "  ");
}

// --- Built-in table -----------------------------------------------------------------------

TEST(BuiltinArabiziTable, DocumentAndTellingRows) {
  // The byte count of the document and the entry count of the map are pinned together, so an edit
  // to the embedded table has to update both numbers here.
  EXPECT_EQ(embedded::arabizi_json().size(), 10746u);
  const ArabiziMap& map = arabizi_map();
  EXPECT_EQ(map.size(), 427u);
  // Two calls must return the same object, not two equal copies.
  EXPECT_EQ(&map, &arabizi_map());
  const struct {
    const char* key;
    std::u32string value;
  } rows[] = {
      {"7a99", U"\u062D\u0642\u0651"},
      {"3la7ssab", U"\u0639\u0644\u0649\u062D\u0633\u0627\u0628"},
      {"ddar", U"\u0627\u0644\u062F\u0627\u0631"},
      {"3la", U"\u0639\u0644\u0649"},
      {"ana", U"\u0623\u0646\u0627"},
      {"allah", U"\u0627\u0644\u0644\u0647"},
      {"telephone", U"\u062A\u064A\u0644\u064A\u0641\u0648\u0646"},
      {"bzaaaaf", U"\u0628\u0632\u0627\u0641"},
      {"zwina", U"\u0632\u0648\u064A\u0646\u0629"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    const auto it = map.find(std::string_view(row.key));
    // Fatal on purpose: the next line dereferences the iterator, which must not be done at end().
    ASSERT_NE(it, map.end());
    EXPECT_EQ(it->second, u8(row.value));
  }
}

// The threads race on building the table only if nothing in the process has used it yet, as when
// this test runs alone; after that it checks concurrent reads.
TEST(BuiltinArabiziTable, ConcurrentFirstUseSeesOneTable) {
  constexpr int kThreads = 8;
  // Sized before the threads start, so each thread writes only its own element and no lock or
  // reallocation is involved.
  std::vector<const ArabiziMap*> seen(kThreads);
  std::vector<std::string> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      seen[t] = &arabizi_map();
      results[t] = arabizi_to_arabic("labas");
    });
  }
  // Joining first makes the threads' writes visible to the checks below.
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(seen[t]->size(), 427u);
    EXPECT_EQ(results[t], u8(U"\u0644\u0627\u0628\u0627\u0633"));
  }
}

// --- Whole texts with the built-in table --------------------------------------------------

TEST(ArabiziToArabic, TableWordsPunctuationAndJoining) {
  // Pieces are joined by one space, except that a piece of one punctuation character attaches to
  // the text before it. That is why "salam (labas)" moves its space to after the parenthesis. A
  // no-break space does not separate pieces but is trimmed from them, so "a", U+00A0, "b" has an
  // empty middle piece and ends up with two spaces. Table values skip the collapse of runs: allah
  // keeps its double lam, while the same word typed in Arabic script loses one.
  check_builtin({
      {"empty", U"", U""},
      {"spaces only", U"    ", U""},
      {"question mark sticks to the word", U"labas?", U"\u0644\u0627\u0628\u0627\u0633\u061F"},
      {"capital letter lower-cased before lookup", U"Labas?",
       U"\u0644\u0627\u0628\u0627\u0633\u061F"},
      {"comma and one space", U"wach, labas",
       U"\u0648\u0627\u0634\u060C \u0644\u0627\u0628\u0627\u0633"},
      {"semicolon", U"wach;labas", U"\u0648\u0627\u0634\u061B \u0644\u0627\u0628\u0627\u0633"},
      {"other punctuation copied", U"labas!", U"\u0644\u0627\u0628\u0627\u0633!"},
      {"table value as stored: double lam kept", U"allah", U"\u0627\u0644\u0644\u0647"},
      {"table value as stored: shadda kept", U"7a99", U"\u062D\u0642\u0651"},
      {"same word in Arabic script is not a key and collapses", U"\u0627\u0644\u0644\u0647",
       U"\u0627\u0644\u0647"},
      {"opening parenthesis sticks left, next word gets a space",
       U"salam (labas)",
       U"\u0633\u0627\u0644\u0627\u0645( \u0644\u0627\u0628\u0627\u0633)"},
      {"punctuation first", U"?labas", U"\u061F \u0644\u0627\u0628\u0627\u0633"},
      {"an empty piece still gets its space", U"a \u00A0 b", U"\u0627  \u0628"},
      {"a later word loses its leading no-break space", U"salam \u00A0wach",
       U"\u0633\u0627\u0644\u0627\u0645 \u0648\u0627\u0634"},
      {"separators of every kind", U"\tsalam\r\nwach ",
       U"\u0633\u0627\u0644\u0627\u0645 \u0648\u0627\u0634"},
  });
}

TEST(ArabiziToArabic, ProtectedForms) {
  check_builtin({
      {"integer", U"2024", U"2024"},
      {"decimal", U"3.5", U"3.5"},
      {"version number", U"3.5.1", U"3.5.1"},
      {"clock time", U"10:30", U"10:30"},
      {"clock time in a sentence", U"rdv 3la 17:30",
       U"\u0631\u062F\u0641 \u0639\u0644\u0649 17:30"},
      {"phone number as ten plain digits", U"0612345678", U"0612345678"},
      {"phone number with spaces", U"06 12 34 56 78", U"06 12 34 56 78"},
      {"phone number with a leading plus", U"+212612345678", U"+212612345678"},
      {"phone number with brackets and dashes", U"+212 (6) 12-34-56",
       U"+212 (6) 12-34-56"},
      {"percentage", U"50%", U"50%"},
      {"a lone percent sign is no number", U"%", U"%"},
      {"letters make a word: 17h30", U"17h30", U"1\u062D\u0647\u06390"},
      {"letters make a word: 200dh", U"200dh", U"\u062100\u0630"},
      {"web address in capitals comes back lower-cased", U"WWW.Example.COM/Path",
       U"www.example.com/path"},
      {"https address", U"HTTPS://Kelvora.ma/X?", U"https://kelvora.ma/x\u061F"},
      {"six-byte address", U"ab@c.d", U"ab@c.d"},
      {"capital address", U"Ali@Mail.MA", U"ali@mail.ma"},
      {"five-byte address is spelled out", U"a@b.c", U"\u0627@\u0628.\u0643"},
  });
}

TEST(ArabiziToArabic, LetterRulesOnWordsOutsideTheTable) {
  // Pairs are consumed from the left. hhhhh is hh, hh, h and gives heh with shadda twice and then
  // a bare heh; the shaddas keep the letters from collapsing. looool is l, oo, oo, l, and its two
  // waws have nothing between them, so they become one. Lower-casing covers ASCII only, so U+00C9
  // comes through as it was.
  check_builtin({
      {"salam", U"salam", U"\u0633\u0627\u0644\u0627\u0645"},
      {"3 is ain, vowels written", U"3andi", U"\u0639\u0627\u0646\u062F\u064A"},
      {"2 is hamza", U"2ana", U"\u0621\u0627\u0646\u0627"},
      {"doubled consonant gets shadda", U"ssalam",
       U"\u0633\u0651\u0627\u0644\u0627\u0645"},
      {"run of five h", U"hhhhh", U"\u0647\u0651\u0647\u0651\u0647"},
      {"two oo digraphs collapse", U"looool", U"\u0644\u0648\u0644"},
      {"tripled o collapses", U"booom", U"\u0628\u0648\u0645"},
      {"x is kaf seen", U"taxi", U"\u062A\u0627\u0643\u0633\u064A"},
      {"p stays Latin", U"pizza", U"p\u064A\u0632\u0651\u0627"},
      {"capitals", U"SALAM", U"\u0633\u0627\u0644\u0627\u0645"},
      {"accented capital not lower-cased", U"CAF\u00C9", U"\u0643\u0627\u0641\u00C9"},
  });
}

// --- Letter rules in isolation (empty table) ----------------------------------------------

TEST(ArabiziToArabic, DigraphsAndDoubling) {
  // With no entries, a token that is not a protected form has to go through the letter rules.
  const ArabiziMap empty;
  // At each position a doubled consonant is tried first, then a digraph, then a single character.
  // So ssh is ss and h, not s and sh, while shh is sh and h. The leading a in a22 and a014568 is
  // needed: digits alone would be kept as a number. xx gives kaf, seen, kaf, seen, where no two
  // neighbours are equal, so nothing collapses.
  check({
            {"kh", U"kh", U"\u062E"},
            {"sh", U"sh", U"\u0634"},
            {"ch", U"ch", U"\u0634"},
            {"gh", U"gh", U"\u063A"},
            {"th", U"th", U"\u062B"},
            {"dh", U"dh", U"\u0630"},
            {"aa", U"aa", U"\u0627"},
            {"ii", U"ii", U"\u064A"},
            {"ee", U"ee", U"\u064A"},
            {"uu", U"uu", U"\u0648"},
            {"oo", U"oo", U"\u0648"},
            {"ou", U"ou", U"\u0648"},
            {"hk is no digraph", U"hk", U"\u0647\u0643"},
            {"doubling wins over the digraph after it", U"ssh", U"\u0633\u0651\u0647"},
            {"digraph then single", U"shh", U"\u0634\u0647"},
            {"doubled digit with a row", U"33a", U"\u0639\u0651\u0627"},
            {"y and w are consonants for doubling", U"yyww", U"\u064A\u0651\u0648\u0651"},
            {"xx has no doubling rule", U"xx", U"\u0643\u0633\u0643\u0633"},
            {"pp has no row", U"pp", U"pp"},
            {"2 never doubles; hamza run collapses", U"a22", U"\u0627\u0621"},
            {"digits without rows and with rows", U"a014568",
             U"\u062701\u0636\u062E\u0637\u0642"},
            {"tripled vowel: digraph then single, collapsed", U"aaa", U"\u0627"},
            {"q v g c", U"qvgc", U"\u0642\u0641\u0642\u0643"},
            {"inner no-break space kept, trailing one trimmed", U"a\u00A0b\u00A0",
             U"\u0627\u00A0\u0628"},
            {"symbols kept", U"#a_b%", U"#\u0627_\u0628%"},
        },
        empty);
}

TEST(ArabiziToArabic, UsesTheGivenTableOnLowerCasedTokens) {
  ArabiziMap table;
  table.emplace("salam", "S");
  // Tokens are lower-cased before lookup but keys are not, so this entry is unreachable and the
  // word is spelled out by w, a and ch.
  table.emplace("Wach", "W");
  // On its own this token would be a protected number; the stored value shows that the lookup
  // happens earlier.
  table.emplace("2024", "N");
  // Joining looks at the converted piece, not at the token: q is a letter, but its value is one
  // punctuation mark, so no space goes before it. The value also stays an ASCII question mark.
  table.emplace("q", "?");
  check(
      {
          {"key found after lower-casing", U"SALAM", U"S"},
          {"key with a capital can never match", U"Wach", U"\u0648\u0627\u0634"},
          {"table comes before the number rule", U"2024", U"N"},
          {"a piece of one punctuation character sticks", U"salam q", U"S?"},
      },
      table);
}

TEST(ArabiziToArabic, LongAdversarialWords) {
  // 1 << 18 letters form 1 << 17 pairs with none left over. Each pair becomes heh and shadda, four
  // UTF-8 bytes for two bytes of input, so the output is twice as long as the input.
  const std::string run_of_h(1 << 18, 'h');
  std::string want;
  for (int k = 0; k < (1 << 17); ++k) want += u8(U"\u0647\u0651");
  EXPECT_EQ(arabizi_to_arabic(run_of_h), want);

  const std::string run_of_o(1 << 18, 'o');  // pairs of oo, each one waw, all collapse
  EXPECT_EQ(arabizi_to_arabic(run_of_o), u8(U"\u0648"));
}

}  // namespace
}  // namespace kelvora
