// The lexicon store: reading documents of the lexicon schema, the byte-exact lookup, and the
// one-time load of the built-in document.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/internal_error.hpp"
#include "lexicon/lexicon.hpp"

namespace kelvora {
namespace {

constexpr std::string_view kPrefix = "Failed to parse embedded master.json: ";

std::string parse_error(std::string_view json) {
  try {
    parse_lexicon(json);
  } catch (const InternalError& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(ParseLexicon, ReadsEntriesInDocumentOrder) {
  const Lexicon lex = parse_lexicon(R"({
    "بون": [
        {"lang": "fr", "latin_word": "bon", "prob": 25.0, "category": "adjectives_expressions"},
        {"lang": "fr", "latin_word": "pont", "prob": 25.0, "category": "transportation_vehicles"}
    ],
    "آش": [{"lang": "darija", "latin_word": null, "prob": 50.0, "category": "slang_fillers"}]
})");
  ASSERT_EQ(lex.size(), 2u);
  const auto bon = lex.find("بون");
  ASSERT_EQ(bon.size(), 2u);
  EXPECT_EQ(bon[0].lang, "fr");
  EXPECT_EQ(bon[0].latin_word, "bon");
  EXPECT_EQ(bon[0].prob, 25.0);
  EXPECT_EQ(bon[0].category, "adjectives_expressions");
  EXPECT_EQ(bon[1].latin_word, "pont");
  EXPECT_EQ(bon[1].category, "transportation_vehicles");
  const auto ash = lex.find("آش");
  ASSERT_EQ(ash.size(), 1u);
  EXPECT_EQ(ash[0].latin_word, std::nullopt);
}

TEST(ParseLexicon, MemberVariantsTheSchemaAllows) {
  // latin_word missing, integer prob, members in another order, unknown members of every
  // JSON type (skipped), JSON escapes in keys and texts, every kind of JSON whitespace.
  const Lexicon lex = parse_lexicon(
      "{\"\\u0628\\u0632\\u0627\\u0641\":\t[\r\n"
      "  {\"category\": \"slang_fillers\", \"prob\": 100, \"lang\": \"darija\","
      "   \"note\": {\"a\": [1, -2.5e3, true, false, null, \"x\"]}, \"n\": 7},\n"
      "  {\"lang\": \"fr\", \"latin_word\": \"t\\u00e9l\\u00e9\\\"phone\\\"\", \"prob\": 0,"
      "   \"category\": \"technology_digital\"}\n"
      "]}");
  const auto entries = lex.find("بزاف");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].lang, "darija");
  EXPECT_EQ(entries[0].latin_word, std::nullopt);
  EXPECT_EQ(entries[0].prob, 100.0);
  EXPECT_EQ(entries[0].category, "slang_fillers");
  EXPECT_EQ(entries[1].latin_word, "télé\"phone\"");
  EXPECT_EQ(entries[1].prob, 0.0);
}

TEST(ParseLexicon, LaterDuplicateKeyReplacesTheEarlierList) {
  const Lexicon lex = parse_lexicon(R"({
    "ف": [{"lang": "darija", "prob": 50, "category": "first"},
          {"lang": "darija", "prob": 50, "category": "first"}],
    "ب": [{"lang": "darija", "prob": 100, "category": "other"}],
    "ف": [{"lang": "darija", "prob": 100, "category": "second"}]
})");
  EXPECT_EQ(lex.size(), 2u);
  const auto entries = lex.find("ف");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].category, "second");
}

TEST(ParseLexicon, EmptyDocumentsAndLists) {
  EXPECT_EQ(parse_lexicon("{}").size(), 0u);
  EXPECT_EQ(parse_lexicon(" \n{ }\n\n").size(), 0u);
  // A key with an empty list is still a key: probe tells it from an absent one.
  const Lexicon lex = parse_lexicon(R"({"ك": []})");
  EXPECT_TRUE(lex.contains("ك"));
  ASSERT_TRUE(lex.probe("ك").has_value());
  EXPECT_TRUE(lex.probe("ك")->empty());
  EXPECT_FALSE(lex.probe("ل").has_value());
}

struct BrokenDocument {
  const char* what;
  std::string_view json;
  std::string_view kind;
  int line;
  int column;  // in code points
};

// Columns count code points: "ب" is one column although it is two bytes.
const BrokenDocument kBrokenDocuments[] = {
    {"missing comma",
     "{\n  \"ب\": [\n    {\"lang\": \"fr\" \"prob\": 1, \"category\": \"c\"}\n  ]\n}",
     "syntax error: The JSON document has an improper structure: missing or superfluous "
     "commas, braces, missing keys, etc",
     3, 19},
    {"missing colon", R"({"ب" []})",
     "syntax error: The JSON document has an improper structure: missing or superfluous "
     "commas, braces, missing keys, etc",
     1, 6},
    {"trailing comma in a list",
     "{\"ب\": [\n{\"lang\": \"fr\", \"prob\": 1, \"category\": \"c\"},\n]}",
     "syntax error: The JSON document has an improper structure: missing or superfluous "
     "commas, braces, missing keys, etc",
     3, 1},
    {"unclosed string", "{\"ب\": [],\n \"بون", "syntax error: unclosed string", 2, 2},
    {"raw control character in a string", "{\"ب\": [], \"x\ty\": []}",
     "syntax error: unescaped control character in a string", 1, 13},
    {"invalid UTF-8", "{\"ب\": [], \"\xD8\": []}", "syntax error: invalid UTF-8", 1, 12},
    {"bad escape", R"({"\q": []})", "syntax error: invalid string escape", 1, 2},
    {"bad number", R"({"ب": [{"lang": "fr", "prob": 1.2.3, "category": "c"}]})",
     "syntax error: invalid number", 1, 31},
    {"bad literal in a skipped member",
     "{\"ب\": [{\"lang\": \"fr\", \"prob\": 1, \"category\": \"c\",\n \"extra\": [1, tru]}]}",
     "syntax error: invalid literal", 2, 15},
    {"bad literal as latin_word",
     R"({"ب": [{"lang": "fr", "latin_word": nul, "prob": 1, "category": "c"}]})",
     "syntax error: invalid literal", 1, 37},
    {"empty document", " \n ", "syntax error: empty document", 2, 2},
    {"cut off after a closing brace",
     "{\"ب\": [\n  {\"lang\": \"fr\", \"prob\": 1, \"category\": \"c\"}",
     "syntax error: unexpected end of document", 2, 45},
    {"cut off after an opening bracket", "{\"ب\": [\n", "syntax error: unclosed object or array",
     2, 1},
    {"mismatched bracket", R"({"ب": [}])", "syntax error: unexpected '}'", 1, 8},
    {"mismatched bracket inside", R"({"ب": [}})",
     "syntax error: The JSON document has an improper structure: missing or superfluous "
     "commas, braces, missing keys, etc",
     1, 8},

    {"missing prob", "{\"ب\": [\n  {\"lang\": \"fr\", \"category\": \"c\"}\n]}",
     R"(missing field "prob")", 2, 3},
    {"missing lang", R"({"ب": [{"prob": 1, "category": "c"}]})", R"(missing field "lang")", 1, 8},
    {"missing category", R"({"ب": [{"lang": "fr", "prob": 1, "latin_word": null}]})",
     R"(missing field "category")", 1, 8},
    {"missing field in a later entry",
     "{\"ب\": [{\"lang\": \"fr\", \"prob\": 1, \"category\": \"c\"},\n        {\"lang\": \"fr\", "
     "\"prob\": 1}]}",
     R"(missing field "category")", 2, 9},

    {"duplicate lang", R"({"ب": [{"lang": "fr", "prob": 1, "lang": "en", "category": "c"}]})",
     R"(duplicate field "lang")", 1, 34},
    {"duplicate latin_word",
     "{\"ب\": [{\"latin_word\": null, \"lang\": \"fr\", \"prob\": 1, \"category\": \"c\",\n"
     "\"latin_word\": \"x\"}]}",
     R"(duplicate field "latin_word")", 2, 1},
    {"duplicate written with an escape",
     R"({"ب": [{"lang": "fr", "prob": 1, "category": "c", "pro\u0062": 2}]})",
     R"(duplicate field "prob")", 1, 51},
    {"duplicate unknown member",
     R"({"ب": [{"x": 1, "lang": "fr", "prob": 1, "category": "c", "x": 2}]})",
     R"(duplicate field "x")", 1, 59},

    {"prob as a string", R"({"ب": [{"lang": "fr", "prob": "100", "category": "c"}]})",
     R"(invalid type for field "prob": expected a number, found a string)", 1, 31},
    {"lang as a number", R"({"ب": [{"lang": 1, "prob": 1, "category": "c"}]})",
     R"(invalid type for field "lang": expected a string, found a number)", 1, 17},
    {"category as null", R"({"ب": [{"lang": "fr", "prob": 1, "category": null}]})",
     R"(invalid type for field "category": expected a string, found null)", 1, 46},
    {"latin_word as a boolean",
     R"({"ب": [{"lang": "fr", "latin_word": false, "prob": 1, "category": "c"}]})",
     R"(invalid type for field "latin_word": expected a string or null, found a boolean)", 1,
     37},
    {"list as an object", "{\"ب\": [],\n \"بون\": {}}",
     R"(invalid type for key "بون": expected an array, found an object)", 2, 9},
    {"entry as a string", R"({"ب": ["fr"]})",
     R"(invalid type for an entry of "ب": expected an object, found a string)", 1, 8},
    {"root as an array", "[]", "invalid type: expected an object, found an array", 1, 1},

    {"trailing word", R"({"ب": []} x)", "trailing characters", 1, 11},
    {"second root object", "{\"ب\": []}\n\n{}", "trailing characters", 3, 1},
    {"stray closing brace", "{\"ب\": []}\n }", "trailing characters", 2, 2},
};

TEST(ParseLexicon, BrokenDocumentsNameTheKindAndPosition) {
  for (const auto& doc : kBrokenDocuments) {
    const std::string expected = std::string(kPrefix) + std::string(doc.kind) + " at line " +
                                 std::to_string(doc.line) + " column " +
                                 std::to_string(doc.column);
    EXPECT_EQ(parse_error(doc.json), expected) << doc.what;
  }
}

// Nesting inside an ignored member of an entry. The member's value opens level 4 (root
// object, key list, entry object above it), so kMaxLexiconNesting - 3 levels fit in it.
struct NestingCase {
  const char* what;
  std::string prefix;     // ASCII text before the nested value, so columns equal bytes + 1
  std::string opener;     // one level of the nested value
  std::string innermost;  // what the deepest level holds
  std::string closer;
  std::string suffix;
  std::size_t levels;
};

std::string repeat(const std::string& part, std::size_t times) {
  std::string out;
  out.reserve(part.size() * times);
  for (std::size_t k = 0; k < times; ++k) out += part;
  return out;
}

std::string document_of(const NestingCase& c) {
  return c.prefix + repeat(c.opener, c.levels) + c.innermost + repeat(c.closer, c.levels) +
         c.suffix;
}

constexpr std::size_t kRoomInAMember = kMaxLexiconNesting - 3;
const std::string kEntryHead = R"({"k": [{"lang": "fr", "prob": 1, "category": "c", "x": )";
const std::string kEntryTail = "}]}";

const NestingCase kNestingCases[] = {
    {"arrays", kEntryHead, "[", "", "]", kEntryTail, kRoomInAMember},
    {"objects", kEntryHead, R"({"o": )", "1", "}", kEntryTail, kRoomInAMember},
    {"arrays of objects", kEntryHead, R"([{"o": )", "null", "}]", kEntryTail,
     kRoomInAMember / 2},
    // The member comes first in its entry: the fields after it are still read.
    {"member before the fields", R"({"k": [{"x": )", "[", "true", "]",
     R"(, "lang": "fr", "prob": 1, "category": "c"}]})", kRoomInAMember},
};

TEST(ParseLexicon, IgnoredMembersNestedUpToTheLimitAreRead) {
  for (const auto& c : kNestingCases) {
    const Lexicon lex = parse_lexicon(document_of(c));
    const auto entries = lex.find("k");
    ASSERT_EQ(entries.size(), 1u) << c.what;
    EXPECT_EQ(entries[0].lang, "fr") << c.what;
    EXPECT_EQ(entries[0].category, "c") << c.what;
  }
}

TEST(ParseLexicon, NestingPastTheLimitIsAPositionedError) {
  // One level too many, and far too many: 12,500 levels overflowed the stack of a reader
  // that recursed per level under ASan, 43,750 a Release build's.
  for (const std::size_t extra : {std::size_t{1}, std::size_t{12'500}, std::size_t{43'750}}) {
    for (const auto& base : kNestingCases) {
      NestingCase c = base;
      c.levels = kRoomInAMember + extra;
      // The refused bracket opens the first level past the limit; an opener made of two
      // levels ("[{") reaches it halfway through an opener.
      const std::size_t levels_per_opener = c.opener == R"([{"o": )" ? 2 : 1;
      const std::size_t full_openers = kRoomInAMember / levels_per_opener;
      const std::size_t offset = c.prefix.size() + full_openers * c.opener.size() +
                                 (kRoomInAMember % levels_per_opener);
      const std::string expected = std::string(kPrefix) + "syntax error: nesting too deep" +
                                   " at line 1 column " + std::to_string(offset + 1);
      EXPECT_EQ(parse_error(document_of(c)), expected) << c.what << ", " << c.levels;
    }
  }
}

TEST(ParseLexicon, TheNestedDocumentOfTheCrashReport) {
  // {"a":[{"x": followed by 12,500 brackets each way: the error names the bracket that opens
  // level kMaxLexiconNesting + 1, before any missing field is noticed.
  const std::string head = R"({"a":[{"x":)";
  const std::string json = head + std::string(12'500, '[') + std::string(12'500, ']') + "}]}";
  EXPECT_EQ(parse_error(json), std::string(kPrefix) + "syntax error: nesting too deep" +
                                   " at line 1 column " +
                                   std::to_string(head.size() + kRoomInAMember + 1));
}

TEST(FindEntries, IsByteExactOnTheWholeKey) {
  const Lexicon lex = parse_lexicon(R"({
    "أبليكاسيون": [{"lang": "fr", "prob": 50, "category": "technology_digital"}],
    "پور فابور": [{"lang": "es", "latin_word": "por favor", "prob": 100, "category": "x"}],
    "bon": [{"lang": "fr", "prob": 100, "category": "x"}]
})");
  EXPECT_EQ(find_entries(lex, "أبليكاسيون").size(), 1u);
  EXPECT_EQ(find_entries(lex, "پور فابور").size(), 1u);
  EXPECT_EQ(find_entries(lex, "bon").size(), 1u);
  const std::string_view absent[] = {
      "ابليكاسيون",   // bare alef instead of alef with hamza above
      "پور",          // part of a two-word key
      "پور  فابور",   // two spaces
      " پور فابور",  // leading space
      "پور فابور ",  // trailing space
      "BON",          // no case folding
      "",
  };
  for (const auto word : absent) {
    EXPECT_TRUE(find_entries(lex, word).empty()) << word;
    EXPECT_FALSE(lex.probe(word).has_value()) << word;
  }
  // A view into a longer buffer is probed on exactly its own bytes.
  const std::string buffer = "bonus";
  EXPECT_EQ(find_entries(lex, std::string_view(buffer).substr(0, 3)).size(), 1u);
}

TEST(BuiltInLexicon, HoldsTheTellingRows) {
  const Lexicon& lex = lexicon();
  EXPECT_EQ(&lex, &lexicon());
  const auto bon = find_entries(lex, "بون");
  ASSERT_EQ(bon.size(), 4u);
  EXPECT_EQ(bon[0].latin_word, "bon");
  EXPECT_EQ(bon[0].category, "adjectives_expressions");
  EXPECT_EQ(bon[1].latin_word, "bonne");
  EXPECT_EQ(bon[2].category, "money_commerce");
  EXPECT_EQ(bon[3].latin_word, "pont");
  EXPECT_EQ(bon[3].prob, 25.0);
  ASSERT_EQ(find_entries(lex, "پور فابور").size(), 1u);
  EXPECT_EQ(find_entries(lex, "پور فابور")[0].latin_word, "por favor");
  EXPECT_EQ(find_entries(lex, "بزاف").size(), 3u);
  EXPECT_EQ(find_entries(lex, "آش")[1].category, "functional_grammar");
  EXPECT_EQ(find_entries(lex, "أبليكاسيون")[1].lang, "en");
  EXPECT_EQ(find_entries(lex, "آمي")[0].latin_word, "ami");
}

TEST(LexiconOnce, ParsesOnceUnderConcurrentFirstUse) {
  std::atomic<int> reads{0};
  detail::LexiconOnce once([&reads]() -> std::string_view {
    ++reads;
    // Slow enough that the other threads arrive while the first one is still parsing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return R"({"ب": [{"lang": "darija", "prob": 100, "category": "c"}]})";
  });
  std::vector<const Lexicon*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] { seen[i] = &once.get(); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(reads.load(), 1);
  for (const Lexicon* lex : seen) {
    ASSERT_EQ(lex, seen[0]);
  }
  EXPECT_EQ(seen[0]->find("ب").size(), 1u);
}

TEST(LexiconOnce, BrokenDocumentFailsEveryCallTheSameWayWithoutReparsing) {
  int reads = 0;
  detail::LexiconOnce once([&reads]() -> std::string_view {
    ++reads;
    return "{\"ب\": [{\"lang\": \"fr\", \"prob\": 1}],\n \"ف\": []}";
  });
  const std::string expected = std::string(kPrefix) + R"(missing field "category")" +
                               " at line 1 column 8";
  for (int call = 0; call < 3; ++call) {
    try {
      once.get();
      ADD_FAILURE() << "call " << call << " returned a lexicon";
    } catch (const InternalError& e) {
      EXPECT_EQ(e.what(), expected) << "call " << call;
    }
  }
  EXPECT_EQ(reads, 1);
}

}  // namespace
}  // namespace kelvora
