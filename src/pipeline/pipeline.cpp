#include "pipeline/pipeline.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "codeswitch/codeswitch.hpp"
#include "common/unicode_props.hpp"
#include "common/utf8.hpp"
#include "ner_mod/rules.hpp"
#include "pipeline/fold.hpp"
#include "semantics/tagger.hpp"
#include "textprep/arabic.hpp"
#include "textprep/arabizi.hpp"
#include "tokenizer/tokenizer.hpp"

namespace kelvora::pipeline {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kDarija = "darija";
constexpr std::string_view kFr = "fr";
constexpr std::string_view kEn = "en";
constexpr std::string_view kEs = "es";
constexpr std::string_view kNum = "num";
constexpr std::string_view kPunct = "punct";
constexpr std::string_view kOther = "other";
constexpr std::string_view kUnknown = "unknown";

// A sense found only through a spelling fold is a little less certain than a direct one.
constexpr double kFoldedConfidence = 0.9;

// starts_with and ends_with for the short affixes of the loops below, compared in line
// rather than through a call to memcmp.
inline bool starts_with_bytes(std::string_view s, std::string_view p) noexcept {
  if (s.size() < p.size()) return false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (s[i] != p[i]) return false;
  }
  return true;
}

inline bool ends_with_bytes(std::string_view s, std::string_view e) noexcept {
  if (s.size() < e.size()) return false;
  const std::size_t from = s.size() - e.size();
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (s[from + i] != e[i]) return false;
  }
  return true;
}

bool has_arabic(std::string_view s) noexcept {
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (is_arabic_char(decode_one(s, pos))) return true;
  }
  return false;
}

// ASCII letters and digits with no run of more than four digits: the tokenizer keeps such a
// word whole (a longer run of digits may be a phone number, which it cuts off).
bool is_plain_ascii_word(std::string_view s) noexcept {
  std::size_t digits = 0;
  for (const char c : s) {
    if (c >= '0' && c <= '9') {
      if (++digits > 4) return false;
    } else if (is_ascii_letter(static_cast<unsigned char>(c))) {
      digits = 0;
    } else {
      return false;
    }
  }
  return !s.empty();
}

// At least two code points, without counting them all.
bool has_two_code_points(std::string_view s) noexcept {
  std::size_t starts = 0;
  for (const char c : s) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++starts == 2) return true;
  }
  return false;
}

bool has_ascii_letter(std::string_view s) noexcept {
  return std::any_of(s.begin(), s.end(), [](char c) { return is_ascii_letter(static_cast<unsigned char>(c)); });
}

// Arabizi writes some Arabic letters as digits inside words: 3afak, m3a, 7ta, s9ar.
bool has_arabizi_digit(std::string_view s) noexcept {
  bool letter = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (is_ascii_letter(static_cast<unsigned char>(c))) letter = true;
    if ((c == '2' || c == '3' || c == '5' || c == '7' || c == '8' || c == '9') && letter) return true;
    if ((c == '3' || c == '7' || c == '9') && i + 1 < s.size() &&
        is_ascii_letter(static_cast<unsigned char>(s[i + 1])))
      return true;
  }
  return false;
}

// Latin-script words of money, measure and time, as the semantic tagger knows them in Arabic
// script: currencies and units, the months and days of French and English, and the Arabizi
// words of days, parts of the day and lengths of time, whose letter-by-letter spelling
// (lbare7: لباريح) is not the word the tagger knows (البارح). The keys are folds
// (fold_latin). Left out on purpose: "may" (the English verb), "tlat" and "tlata" (three
// before Tuesday), "nhar" (a day, and the daytime), "had" (this).
std::string_view latin_semantic_word(std::string_view folded) {
  static const FlatWordMap<std::string_view> kWords = [] {
    const std::pair<std::string_view, std::string_view> words[] = {
      // Currencies and units.
      {"dh", "درهم"}, {"dhs", "درهم"}, {"dirham", "درهم"}, {"dirhams", "درهم"}, {"drahm", "دراهم"},
      {"drahem", "دراهم"}, {"drham", "دراهم"}, {"drhm", "درهم"}, {"mad", "درهم"}, {"euro", "يورو"},
      {"euros", "يورو"}, {"eur", "يورو"}, {"dollar", "دولار"}, {"dollars", "دولار"}, {"usd", "دولار"},
      {"centimes", "سنتيم"}, {"ryal", "سنتيم"}, {"km", "كلم"}, {"kg", "كيلو"}, {"kilo", "كيلو"},
      {"kilos", "كيلو"}, {"metre", "متر"}, {"m2", "متر"}, {"litre", "لتر"},
      // Units of time.
      {"heures", "ساعات"}, {"heure", "ساعة"}, {"minutes", "دقايق"}, {"min", "دقيقة"},
      {"sa3a", "ساعة"}, {"sa3at", "ساعات"}, {"swaye3", "سوايع"}, {"d9i9a", "دقيقة"}, {"dqiqa", "دقيقة"},
      {"d9aye9", "دقايق"}, {"d9ay9", "دقايق"},
      // Lengths of time (a date after a number).
      {"iyam", "أيام"}, {"ayam", "أيام"}, {"ayyam", "أيام"}, {"youm", "يوم"}, {"yom", "يوم"},
      {"yomin", "يومين"}, {"youmin", "يومين"}, {"simana", "سيمانة"}, {"smana", "سيمانة"},
      {"simanat", "سيمانات"}, {"chhar", "شهر"}, {"chher", "شهر"}, {"cheher", "شهر"}, {"chahr", "شهر"},
      {"chhour", "شهور"}, {"chhor", "شهور"}, {"chhrin", "شهرين"}, {"chahrin", "شهرين"}, {"3am", "عام"},
      {"3amin", "عامين"}, {"snin", "سنين"}, {"sinin", "سنين"}, {"jours", "أيام"}, {"jour", "يوم"},
      {"mois", "شهر"}, {"ans", "سنين"}, {"semaines", "أسابيع"}, {"semaine", "أسبوع"}, {"days", "أيام"},
      {"weeks", "أسابيع"}, {"week", "أسبوع"}, {"months", "شهور"}, {"month", "شهر"}, {"years", "سنين"},
      // Days, yesterday, today and tomorrow.
      {"lbare7", "البارح"}, {"lbar7", "البارح"}, {"lbareh", "البارح"}, {"lbarh", "البارح"},
      {"lbara7", "البارح"}, {"ghedda", "غدا"}, {"ghadda", "غدا"}, {"ghdda", "غدا"}, {"ghedwa", "غدوة"},
      {"ghadwa", "غدوة"}, {"lyom", "اليوم"}, {"lyouma", "اليوم"}, {"lyoma", "اليوم"}, {"lioum", "اليوم"},
      {"liyoum", "اليوم"}, {"ljem3a", "الجمعة"}, {"jem3a", "الجمعة"}, {"jm3a", "الجمعة"},
      {"ljm3a", "الجمعة"}, {"ssebt", "السبت"}, {"sebt", "السبت"}, {"l7ed", "الحد"}, {"l7ad", "الحد"},
      {"letnin", "التنين"}, {"ltnin", "التنين"}, {"larb3", "الاربعاء"}, {"larba3", "الاربعاء"},
      {"lkhmis", "الخميس"}, {"lekhmis", "الخميس"}, {"khmis", "الخميس"},
      {"aujourd'hui", "اليوم"}, {"demain", "غدا"}, {"hier", "البارح"}, {"today", "اليوم"},
      {"tomorrow", "غدا"}, {"yesterday", "البارح"},
      {"lundi", "الاثنين"}, {"mardi", "الثلاثاء"}, {"mercredi", "الأربعاء"}, {"jeudi", "الخميس"},
      {"vendredi", "الجمعة"}, {"samedi", "السبت"}, {"dimanche", "الأحد"}, {"monday", "الاثنين"},
      {"tuesday", "الثلاثاء"}, {"wednesday", "الأربعاء"}, {"thursday", "الخميس"}, {"friday", "الجمعة"},
      {"saturday", "السبت"}, {"sunday", "الأحد"},
      {"janvier", "يناير"}, {"fevrier", "فبراير"}, {"mars", "مارس"}, {"avril", "أبريل"}, {"mai", "ماي"},
      {"juin", "يونيو"}, {"juillet", "يوليوز"}, {"aout", "غشت"}, {"septembre", "شتنبر"},
      {"octobre", "أكتوبر"}, {"novembre", "نونبر"}, {"decembre", "دجنبر"}, {"january", "يناير"},
      {"february", "فبراير"}, {"april", "أبريل"}, {"june", "يونيو"}, {"july", "يوليوز"},
      {"august", "غشت"}, {"september", "شتنبر"}, {"october", "أكتوبر"}, {"november", "نونبر"},
      {"december", "دجنبر"}, {"ramadan", "رمضان"}, {"ramdan", "رمضان"}, {"rmdan", "رمضان"},
      // Parts of the day (a time after a number and د, 10 d sba7).
      {"sba7", "الصباح"}, {"sbah", "الصباح"}, {"ssba7", "الصباح"}, {"sbe7", "الصباح"},
      {"l3chiya", "العشية"}, {"l3chia", "العشية"}, {"3chiya", "العشية"}, {"3chia", "العشية"},
      {"l3achiya", "العشية"}, {"lil", "الليل"}, {"llil", "الليل"}, {"l3asr", "العصر"},
      {"l3sar", "العصر"}, {"3asr", "العصر"},
    };
    FlatWordMap<std::string_view> map;
    for (const auto& [word, tagged] : words) {
      if (!map.get(word)) map[word] = tagged;  // the first of a word, as in a map's initializer
    }
    return map;
  }();
  const std::string_view* tagged = kWords.get(folded);
  return tagged ? *tagged : std::string_view{};
}

// A time written with letters, as the text the tagger reads: a clock time the French way (10h,
// 10h30, 17H05) or the English way (8am, 10pm) as H:MM, and a number of hours (24h, 48h) as
// the word "hours". Nothing for any other token. Such a token is a time, not an Arabizi word
// to spell out.
std::string latin_clock(std::string_view text) {
  const auto digit = [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)); };
  std::size_t k = 0;
  while (k < text.size() && k < 2 && digit(text[k])) ++k;
  if (k == 0 || k >= text.size()) return {};
  int h = k == 1 ? text[0] - '0' : (text[0] - '0') * 10 + (text[1] - '0');
  const std::string_view rest = text.substr(k);
  int m = 0;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (rest.size() == 2 && lower(rest[1]) == 'm' && (lower(rest[0]) == 'a' || lower(rest[0]) == 'p')) {
    if (h < 1 || h > 12) return {};
    // 2, 3, 5, 7, 8 and 9 are letters in Arabizi: 3am is عام "a year", 9am قام "he stood up".
    // No Arabizi word ends in "pm".
    if (lower(rest[0]) == 'a' && k == 1 && text[0] != '1' && text[0] != '4' && text[0] != '6') return {};
    h = h % 12 + (lower(rest[0]) == 'p' ? 12 : 0);
  } else if (lower(rest[0]) == 'h' &&
             (rest.size() == 1 || (rest.size() == 3 && digit(rest[1]) && digit(rest[2])))) {
    if (rest.size() == 3) m = (rest[1] - '0') * 10 + (rest[2] - '0');
    if (h > 23 && rest.size() == 1) return std::string("ساعات");
    if (h > 23 || m > 59) return {};
  } else {
    return {};
  }
  std::string clock = std::to_string(h);
  clock.push_back(':');
  clock.push_back(static_cast<char>('0' + m / 10));
  clock.push_back(static_cast<char>('0' + m % 10));
  return clock;
}

// Unit words that are also everyday words of Arabizi or English ("min", from; "mad"): units
// only right after a number (10 min, 200 mad).
bool unit_needs_number(std::string_view folded) noexcept { return folded == "min" || folded == "mad"; }

bool is_digits(std::string_view s) noexcept {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)); });
}

TokenKind kind_of(const Token& t) {
  if (t.is_punct) return TokenKind::Punct;
  std::size_t pos = 0;
  const char32_t first = decode_one(t.text, pos);
  if (is_emoji_part(first)) return TokenKind::Emoji;
  if (first == U'@' && t.text.size() > 1) return TokenKind::Handle;
  if (first == U'#' && t.text.size() > 1) return TokenKind::Hashtag;
  return TokenKind::Word;
}

// Lexicon analysis of an Arabic-script word: the word as written if it is a key; otherwise
// one search, with the clitic and affix stripping of word analysis, among the folded keys, so
// that spelling variants find their word (مدرسه, بزااااف, احمد). A word written with two lams
// may be searched among the keys as written as well (see below).
TokenAnalysis analyze_arabic(const Vocabulary& v, std::string_view word, std::string_view folded,
                             const AnalysisConfig& config) {
  TokenAnalysis a = analyze_senses(v.lexicon, word, config.disable_lexicon, /*disable_morphology=*/true);
  if (!a.entries.empty() || config.disable_lexicon) return a;
  if (folded.empty()) return a;
  // The fold shrinks a run of one letter, so it merges the article's lam with a word's own
  // (اللايف, الليل, فاللعب) and a clitic before الله with it (بالله folds to باله, the key of
  // pala "shovel"). Such a word is also searched as written, behind its clitics: that reading
  // is taken when the fold finds nothing, or when it finds a Darija word and the fold none.
  const bool two_lams = !config.disable_morphology && word.find("\u0644\u0644") != std::string_view::npos;
  const auto as_written = [&]() -> std::optional<TokenAnalysis> {
    TokenAnalysis c = analyze_senses(v.lexicon, word, false, false);
    // An interjection takes no article: اللول is "the first", not the article and lol.
    const bool article = c.stem && c.stem->stripped_prefix &&
                         (c.stem->stripped_prefix->ends_with("ال") || *c.stem->stripped_prefix == "لل");
    const bool interjection = std::all_of(c.entries.begin(), c.entries.end(),
                                          [](const Entry& e) { return e.category == "slang_fillers"; });
    if (c.entries.empty() || (article && interjection)) return std::nullopt;
    return c;
  };
  const auto darija = [](const TokenAnalysis& t) {
    return std::any_of(t.entries.begin(), t.entries.end(), [](const Entry& e) { return e.lang == kDarija; });
  };
  TokenAnalysis b = analyze_senses(v.folded_lexicon, folded, false, config.disable_morphology);
  if (b.entries.empty()) {
    if (two_lams) {
      if (std::optional<TokenAnalysis> c = as_written()) return std::move(*c);
    }
    return a;
  }
  if (two_lams && !darija(b)) {
    if (std::optional<TokenAnalysis> c = as_written(); c && darija(*c)) return std::move(*c);
  }
  a.entries = b.entries;
  const bool refolded = folded != word;
  if (b.stem) {
    a.stem = std::move(b.stem);
    a.confidence = refolded ? b.confidence * kFoldedConfidence : b.confidence;
  } else {
    // The folded word is itself a folded key: a spelling variant of that key.
    a.stem = StemMatch{std::string(folded), {}, {}, true};
    a.confidence = kFoldedConfidence;
  }
  return a;
}

std::string_view entries_label(const TokenAnalysis& a, bool arabic) noexcept {
  if (a.entries.empty()) return arabic ? kDarija : kUnknown;
  if (a.entries.size() > 1 && arabic) {
    for (const Entry& e : a.entries) {
      if (e.lang == kDarija) return kDarija;
    }
  }
  return a.entries.front().lang;
}

// Labels that follow from the semantic tag: punctuation, web and e-mail addresses and phone
// numbers; a number written in digits is "num" (the 200 of 200 dh too). A word keeps its
// language whatever its tag: جوج, الأول and درهم are Darija words.
std::optional<std::string_view> semantic_label(const TokenAnalysis& a, bool has_letters) noexcept {
  if (!a.semantic) return std::nullopt;
  switch (*a.semantic) {
    case SemanticTag::Punct: return kPunct;
    case SemanticTag::Url: case SemanticTag::Email: case SemanticTag::Phone: return kOther;
    default: return has_letters ? std::nullopt : std::optional(kNum);
  }
}

std::string_view bit_label(std::uint8_t bit) noexcept {
  switch (bit) {
    case kBitFr: return kFr;
    case kBitEn: return kEn;
    case kBitEs: return kEs;
    default: return kDarija;
  }
}

std::uint8_t label_bit(std::string_view lang) noexcept {
  if (lang == kFr) return kBitFr;
  if (lang == kEn) return kBitEn;
  if (lang == kEs) return kBitEs;
  if (lang == kDarija) return kBitDarija;
  return 0;
}

// Word shapes that only one of the three languages has, for a Latin word in no list.
std::uint8_t shape_guess(std::string_view folded, std::string_view written) noexcept {
  std::size_t pos = 0;
  while (pos < written.size()) {
    const char32_t cp = decode_one(written, pos);
    if (cp == 0xE9 || cp == 0xE8 || cp == 0xEA || cp == 0xE0 || cp == 0xE7 || cp == 0xF9 ||
        cp == 0xE2 || cp == 0xEE || cp == 0xF4 || cp == 0xFB || cp == 0x153)
      return kBitFr;  // é è ê à ç ù â î ô û œ
    if (cp == 0xF1 || cp == 0xE1 || cp == 0xED || cp == 0xF3 || cp == 0xFA || cp == 0xBF ||
        cp == 0xA1)
      return kBitEs;  // ñ á í ó ú ¿ ¡
  }
  // Most words end in none of these: the last letter rules out all but a few at once.
  const char last = folded.empty() ? '\0' : folded.back();
  auto ends = [&](std::string_view e) {
    return e.back() == last && folded.size() > e.size() + 2 && ends_with_bytes(folded, e);
  };
  for (std::string_view e : {"tion"sv, "tions"sv, "ment"sv, "ments"sv, "eux"sv, "euse"sv, "eur"sv, "eurs"sv,
                             "ique"sv, "iques"sv, "aient"sv, "ait"sv, "ais"sv, "ez"sv, "oir"sv, "ette"sv, "isme"sv,
                             "iste"sv})
    if (ends(e)) return kBitFr;
  for (std::string_view e : {"ing"sv, "ings"sv, "ness"sv, "ship"sv, "ful"sv, "less"sv, "ly"sv, "ght"sv, "ould"sv})
    if (ends(e)) return kBitEn;
  for (std::string_view e : {"cion"sv, "ciones"sv, "dad"sv, "mente"sv, "ando"sv, "iendo"sv, "ado"sv, "ada"sv})
    if (ends(e)) return kBitEs;
  return 0;
}

// Arabizi words whose Arabic reading is a title the entity rules know, though the word is not
// one: 7aja ("thing", chi 7aja) reads as حاجة, the title of a woman back from the pilgrimage,
// which lhaja and hajja spell. The rules see such a word as written. Asked of every token, so
// four comparisons rather than a hash.
bool reads_as_title_wrongly(const PipelineToken& t) noexcept {
  if (!t.latin) return false;
  const std::string_view f = t.folded;
  return f == "7aja" || f == "l7aja" || f == "7ajat" || f == "l7ajat";
}

// The kinds of name whose language is that of the words around them.
constexpr std::uint8_t kNamesOfContext = kPlace | kFirstName | kSurname;

struct LatinEvidence {
  std::uint8_t options = 0;  // LatinLang bits the word may be
  bool certain = false;      // one language, from a list or an Arabizi digit
  bool foreign = false;      // listed in French, English or Spanish only, never Darija
};

// Clitics that Arabizi glues to a foreign word: lvideo, flblack, bl'auto, wlfamille.
constexpr std::string_view kLatinClitics[] = {"l", "el", "fl", "bl", "f", "b", "w", "wl", "d", "dl"};

LatinEvidence latin_evidence(const Vocabulary& v, std::string_view written, const std::string& folded) {
  LatinEvidence e;
  if (has_arabizi_digit(folded)) return {kBitDarija, true};
  if (const std::uint8_t bits = v.latin_langs(folded)) {
    e.options = bits;
    const bool ambiguous = v.ambiguous_latin.contains(folded);
    e.certain = std::has_single_bit(e.options) && !ambiguous;
    e.foreign = !(bits & kBitDarija);
    // A place or a person's name that is also a foreign word (casa, anis, said) takes the
    // language of its context; brands keep the language of their word (twitter, orange).
    if (const std::uint8_t* kinds = v.find_name(folded); kinds && (*kinds & kNamesOfContext)) {
      e.options |= kBitDarija;
      e.certain = false;
      e.foreign = false;
    }
    return e;
  }
  // A name no word list holds (abdo, sultana) is of its context's language too, whatever its
  // letters look like.
  if (const std::uint8_t* kinds = v.find_name(folded); kinds && (*kinds & kNamesOfContext)) return e;
  if (const std::uint8_t guess = shape_guess(folded, written)) return {guess, false};
  for (std::string_view clitic : kLatinClitics) {
    if (!starts_with_bytes(folded, clitic) || folded.size() < clitic.size() + 3) continue;
    const std::uint8_t bits = v.latin_langs(std::string_view(folded).substr(clitic.size()));
    if (bits && !(bits & kBitDarija)) return {bits, false};
  }
  // No list knows the word: its letters decide, and where they hardly do, so does context.
  const auto [lang, margin] = v.letters.best(folded);
  // Spanish is rare in Moroccan comments and its short words look like Arabizi: it needs a
  // clearer lead.
  if (lang) e.options = margin > (lang == kBitEs ? 0.9 : 0.3) ? lang : 0;
  return e;
}

// The language of a reading whose senses are all loans of one language, reached as a key or
// behind a prefix only (a suffix makes a Darija form of it); 0 otherwise.
std::uint8_t loan_bit(const TokenAnalysis& a) noexcept {
  if (a.entries.empty() || (a.stem && a.stem->stripped_suffix)) return 0;
  const std::uint8_t bit = label_bit(a.entries.front().lang);
  if (bit == kBitDarija || !bit) return 0;
  for (const Entry& e : a.entries) {
    if (label_bit(e.lang) != bit) return 0;
  }
  return bit;
}

constexpr std::size_t kContextWindow = 8;

// Whether a Latin word next to token i is certainly of a language token i may be, other than
// `bit`.
bool next_to_other_language(const std::vector<PipelineToken>& tokens, const std::vector<LatinEvidence>& ev,
                            std::size_t i, std::uint8_t bit) noexcept {
  const std::uint8_t others = static_cast<std::uint8_t>(ev[i].options & ~bit & ~kBitDarija);
  for (std::size_t k : {i - 1, i + 1}) {
    if (k >= tokens.size() || !tokens[k].latin || !ev[k].certain) continue;
    if (ev[k].options & others) return true;
  }
  return false;
}

// French and Spanish articles and the prepositions joined to them, folded.
bool is_romance_article(std::string_view folded) noexcept {
  for (std::string_view a : {"la"sv, "le"sv, "les"sv, "de"sv, "du"sv, "des"sv, "un"sv, "une"sv, "au"sv, "aux"sv,
                             "del"sv, "los"sv, "las"sv}) {
    if (folded == a) return true;
  }
  return false;
}

// The language of every Latin word: certain words first, then each uncertain word takes the
// language most common among the certain words near it, among the languages it may be.
void label_latin_words(std::vector<PipelineToken>& tokens, const std::vector<TokenAnalysis>& analyses,
                       const std::vector<LatinEvidence>& ev) {
  const std::size_t n = tokens.size();
  for (std::size_t i = 0; i < n; ++i) {
    PipelineToken& t = tokens[i];
    if (!t.latin || !t.lang.empty()) continue;
    if (ev[i].certain) {
      t.lang = bit_label(ev[i].options);
      t.lang_confidence = 0.9;
    } else if (const std::uint8_t loan = loan_bit(analyses[i]);
               loan && (!ev[i].options || (ev[i].options & loan)) && !next_to_other_language(tokens, ev, i, loan)) {
      // The Arabizi reading is a loanword of the lexicon, alone or behind a clitic, and the
      // word may be of that language: it is, whatever its neighbours, unless a word beside it
      // is certainly of another language the word may be (nice video bro).
      t.lang = bit_label(loan);
      t.lang_confidence = 0.8;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    PipelineToken& t = tokens[i];
    if (!t.latin || !t.lang.empty()) continue;
    // Votes of the certain words, nearer ones weighing more; a word in the lexicon through its
    // transliteration votes for Darija (or its loan's language).
    std::array<double, 4> votes{};  // by bit: fr en es darija
    // Neighbours within a window, so that the work stays linear in the phrase.
    const std::size_t from = i > kContextWindow ? i - kContextWindow : 0;
    const std::size_t to = std::min(n, i + kContextWindow + 1);
    for (std::size_t k = from; k < to; ++k) {
      if (k == i || tokens[k].lang.empty()) continue;
      const std::uint8_t bit = label_bit(tokens[k].lang);
      if (!bit || !tokens[k].latin) continue;
      const double distance = static_cast<double>(k > i ? k - i : i - k);
      votes[static_cast<std::size_t>(std::countr_zero(bit))] += 1.0 / distance;
    }
    std::uint8_t options = ev[i].options;
    // The Arabizi reading's senses make a Darija word of it, unless the lists know it as a
    // word of other languages only (bien, of French and Spanish, is no بين).
    const TokenAnalysis& analysis = analyses[i];
    if (!analysis.entries.empty() && !(ev[i].foreign && options)) options |= label_bit(entries_label(analysis, true));
    std::uint8_t best = 0;
    double best_votes = -1.0;
    for (std::uint8_t bit : {std::uint8_t{kBitDarija}, std::uint8_t{kBitFr}, std::uint8_t{kBitEn}, std::uint8_t{kBitEs}}) {
      if (options && !(options & bit)) continue;
      const double w = votes[static_cast<std::size_t>(std::countr_zero(bit))];
      if (w > best_votes) {
        best = bit;
        best_votes = w;
      }
    }
    t.lang = bit_label(best);
    t.lang_confidence = options ? 0.6 : 0.4;
  }
  // An article or preposition of French or Spanish goes with the word after it, whatever the
  // words around say: la fibre, le vote, de la salle (right to left, so that a chain of them
  // follows its noun). Darija's la ("no") stays Darija before a Darija word.
  for (std::size_t i = n; i-- > 1;) {
    const PipelineToken& next = tokens[i];
    PipelineToken& t = tokens[i - 1];
    if (!t.latin || !next.latin || ev[i - 1].certain || !is_romance_article(t.folded)) continue;
    const std::uint8_t bit = label_bit(next.lang);
    if ((bit == kBitFr || bit == kBitEs) && (ev[i - 1].options & bit) && label_bit(t.lang) != bit) {
      t.lang = next.lang;
      t.lang_confidence = 0.6;
    }
  }
  // French elision: a letter, an apostrophe and a word, glued (c'est, j'adore, t'es, l'équipe).
  // After c', j', t', m', s', n' and qu' the word is French unless the lists make it a Darija
  // word and no French one (t'es is no Spanish es); the letter goes with a French word after
  // it. l' and d' are Darija's article and preposition as well (l'3id), so they only follow a
  // word that is French already.
  for (std::size_t i = 0; i + 2 < n; ++i) {
    PipelineToken& letter = tokens[i];
    const PipelineToken& mark = tokens[i + 1];
    PipelineToken& word = tokens[i + 2];
    if (!letter.latin || !word.latin || (mark.text != "'" && mark.text != "\u2019") || letter.end != mark.start ||
        mark.end != word.start)
      continue;
    const std::string_view f = letter.folded;
    const bool french_only = f == "c" || f == "j" || f == "t" || f == "m" || f == "s" || f == "n" || f == "qu";
    if (!french_only && f != "l" && f != "d") continue;
    const std::uint8_t options = ev[i + 2].options;
    if (french_only && label_bit(word.lang) != kBitFr && ((options & kBitFr) || !(options & kBitDarija))) {
      word.lang = bit_label(kBitFr);
      word.lang_confidence = 0.6;
    }
    if (label_bit(word.lang) == kBitFr && label_bit(letter.lang) != kBitFr) {
      letter.lang = word.lang;
      letter.lang_confidence = 0.6;
    }
  }
}

}  // namespace

PipelineAnalysis analyze_phrase(const Vocabulary& v, std::string_view phrase, const AnalysisConfig& config) {
  PipelineAnalysis out;
  out.original = std::string(phrase);
  {
    // At most one code point a byte: the offsets are written in place, then the list is cut
    // to their number, rather than pushed back one by one.
    out.original_bytes.resize(phrase.size() + 1);
    std::size_t* offset = out.original_bytes.data();
    std::size_t pos = 0;
    while (pos < phrase.size()) {
      *offset++ = pos;
      decode_one(phrase, pos);
    }
    *offset++ = phrase.size();
    out.original_bytes.resize(static_cast<std::size_t>(offset - out.original_bytes.data()));
  }
  const CleanText clean = clean_social_text(phrase, v.html_entities);
  std::vector<Token> tokens = tokenize(clean.text);
  const std::size_t n = tokens.size();
  out.tokens.resize(n);
  out.analyses.resize(n);
  std::vector<LatinEvidence> evidence(n);
  // The text each token is tagged by: views of the token's own strings (out.tokens is not
  // resized again) or of static unit words.
  std::vector<std::string_view> semantic_texts(n);
  // Latin words tagged through their Arabizi reading (not through a unit word).
  std::vector<bool> read_for_tag(n);
  // The H:MM of clock times written with letters (10h30, 8pm), which semantic_texts views.
  // Most phrases have none: room for one a token is made at the first, so that the views stay
  // valid while the list grows.
  std::vector<std::string> clock_texts;
  // The fold of an Arabizi word's Arabic reading, one buffer for every word.
  std::string reading_fold;

  for (std::size_t i = 0; i < n; ++i) {
    Token& tok = tokens[i];
    PipelineToken& t = out.tokens[i];
    TokenAnalysis& analysis = out.analyses[i];
    t.start = clean.original_begin(tok.char_offset);
    t.end = clean.original_end(tok.char_offset + count_code_points(tok.text));
    t.kind = kind_of(tok);
    t.text = std::move(tok.text);
    analysis.index = i;
    analysis.char_offset = t.start;
    const std::string& text = t.text;
    semantic_texts[i] = text;
    if (t.kind == TokenKind::Punct) {
      analysis.semantic = SemanticTag::Punct;
      t.lang = kPunct;
      t.lang_confidence = 1.0;
      continue;
    }
    if (t.kind != TokenKind::Word) {
      t.lang = kOther;
      t.lang_confidence = 1.0;
      continue;
    }
    if (has_arabic(text)) {
      t.arabic_script = true;
      t.folded = fold_arabic(text);
      analysis = analyze_arabic(v, text, t.folded, config);
    } else if (std::string clock = latin_clock(text); !clock.empty()) {
      if (clock_texts.empty()) clock_texts.reserve(n);
      clock_texts.push_back(std::move(clock));
      semantic_texts[i] = clock_texts.back();
    } else if (has_ascii_letter(text) && !classify_token(text)) {
      t.latin = true;
      t.capitalized = text.front() >= 'A' && text.front() <= 'Z';
      t.folded = fold_latin(text);
      const std::string& folded = t.folded;
      evidence[i] = latin_evidence(v, text, folded);
      std::string_view unit = latin_semantic_word(folded);
      if (!unit.empty() && unit_needs_number(folded) && (i == 0 || !is_digits(out.tokens[i - 1].text))) unit = {};
      if (!unit.empty()) semantic_texts[i] = unit;
      read_for_tag[i] = unit.empty();
      const bool european = evidence[i].certain && !(evidence[i].options & kBitDarija);
      if (!european) {
        // The Arabizi reading: its lexicon senses make the word Darija or a known loan.
        // A plain ASCII fold is one token of its own: it is read as a word, without
        // tokenizing it again.
        const ArabiziMap& table = arabizi_map();
        t.arabic = is_plain_ascii_word(folded) ? arabizi_word_to_arabic(folded, table)
                                               : arabizi_to_arabic(folded, table);
        fold_arabic(t.arabic, reading_fold);
        analysis = analyze_arabic(v, t.arabic, reading_fold, config);
        if (unit.empty()) semantic_texts[i] = t.arabic;
      }
    }
    analysis.index = i;
    analysis.char_offset = t.start;
  }

  if (!config.disable_semantic && n > 0) {
    const std::vector<OptionalTag> tags = tag_semantics(semantic_texts);
    for (std::size_t i = 0; i < n; ++i) {
      OptionalTag tag = tags[i];
      if (!tag) continue;
      if (config.disable_temporal && (*tag == SemanticTag::Time || *tag == SemanticTag::Date)) continue;
      TokenAnalysis& a = out.analyses[i];
      if (a.semantic) continue;
      a.semantic = tag;
      if (a.confidence == 0.0) a.confidence = 0.6;
    }
  }

  for (std::size_t i = 0; i < n; ++i) {
    PipelineToken& t = out.tokens[i];
    if (!t.lang.empty()) continue;
    const TokenAnalysis& analysis = out.analyses[i];
    if (const auto label = semantic_label(analysis, t.latin || !t.reading().empty())) {
      t.lang = *label;
      t.lang_confidence = 1.0;
    } else if (!t.latin) {
      const bool arabic = !t.reading().empty();
      t.lang = arabic ? entries_label(analysis, true) : kOther;
      t.lang_confidence = arabic ? (analysis.entries.empty() ? 0.5 : analysis.confidence) : 1.0;
    }
  }
  label_latin_words(out.tokens, out.analyses, evidence);
  // A French, English or Spanish word has no Arabic reading, unless the lexicon knows it as a
  // loanword of its language through one; the senses of a Darija word its letters happen to
  // spell are not its own. Nor is the tag of its Arabic spelling: lol (a loan, لول) is no
  // لول "the first".
  for (std::size_t i = 0; i < n; ++i) {
    PipelineToken& t = out.tokens[i];
    if (!t.latin || t.lang == kDarija || t.arabic.empty()) continue;
    TokenAnalysis& analysis = out.analyses[i];
    if (read_for_tag[i]) analysis.semantic.reset();
    const auto& entries = analysis.entries;
    if (std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.lang == t.lang; })) continue;
    t.arabic.clear();
    analysis.entries = {};
    analysis.stem.reset();
  }
  // The entity rules read Arabic script: each token in its Arabic reading where it has one.
  for (std::size_t i = 0; i < n; ++i) {
    const PipelineToken& t = out.tokens[i];
    // A word in Arabic script is its own reading.
    out.analyses[i].token = t.arabic_script || t.arabic.empty() || reads_as_title_wrongly(t) ? t.text : t.arabic;
  }
  return out;
}

PipelineAnalysis analyze_single_word(const Vocabulary& v, std::string_view word) {
  PipelineAnalysis a = analyze_phrase(v, word);
  if (a.tokens.size() == 1) return a;
  PipelineToken t;
  t.text = std::string(word);
  t.end = count_code_points(word);
  TokenAnalysis analysis = analyze_arabic(v, word, fold_arabic(word), {});
  t.arabic_script = has_arabic(word);
  t.lang = entries_label(analysis, t.arabic_script);
  analysis.token = t.text;
  a.tokens.clear();
  a.tokens.push_back(std::move(t));
  a.analyses.clear();
  a.analyses.push_back(std::move(analysis));
  return a;
}

namespace {

// The statistics slot of a language label, in kStatLabels order; anything else is "unknown".
std::size_t stat_slot(std::string_view lang) noexcept {
  static_assert(kStatLabels[0] == "darija" && kStatLabels[1] == "fr" && kStatLabels[2] == "en" &&
                kStatLabels[3] == "es" && kStatLabels[4] == "num" && kStatLabels[5] == "punct" &&
                kStatLabels[6] == "other" && kStatLabels[7] == "unknown");
  switch (lang.size()) {
    case 6: return lang == "darija" ? 0 : 7;
    case 2: return lang == "fr" ? 1 : lang == "en" ? 2 : lang == "es" ? 3 : 7;
    case 3: return lang == "num" ? 4 : 7;
    case 5: return lang == "punct" ? 5 : lang == "other" ? 6 : 7;
    default: return 7;
  }
}

}  // namespace

PipelineCodeSwitch code_switch(const PipelineAnalysis& a) {
  PipelineCodeSwitch out;
  std::array<std::size_t, 8> counts{};
  for (std::size_t i = 0; i < a.tokens.size(); ++i) {
    const PipelineToken& t = a.tokens[i];
    ++counts[stat_slot(t.lang)];
    if (!out.spans.empty() && out.spans.back().lang == t.lang) {
      out.spans.back().end = t.end;
      out.spans.back().last = i;
    } else {
      out.spans.push_back(PipelineSpan{t.start, t.end, t.lang, i, i});
    }
  }
  if (const std::size_t n = a.tokens.size(); n > 0) {
    for (std::size_t k = 0; k < counts.size(); ++k) {
      out.stats[k] = std::round(static_cast<double>(counts[k]) / static_cast<double>(n) * 10000.0) / 100.0;
    }
  }
  return out;
}

namespace {

// Clitics written before a name: Arabic script (folded forms) and Arabizi.
constexpr std::string_view kArabicPrefixes[] = {"وال", "فال", "بال", "كال", "لل", "ال", "و", "ف", "ب", "ل"};

// The same clitics with what the name search asks of each, worked out once.
struct ArabicPrefix {
  std::string_view text;
  bool with_article;  // ends in the article ال (ال itself, وال, فال ...)
  bool fused;         // a clitic before the article or its merged lam: وال, فال ..., لل and ل
  bool conjunction;   // و
};
constexpr auto kArabicPrefixRows = [] {
  std::array<ArabicPrefix, std::size(kArabicPrefixes)> rows{};
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::string_view p = kArabicPrefixes[k];
    const bool with_article = p.ends_with("ال");
    rows[k] = {p, with_article, p != "ال" && (with_article || p == "لل" || p == "ل"), p == "و"};
  }
  return rows;
}();
constexpr std::string_view kLatinPrefixes[] = {"l", "el", "al", "f", "fl", "b", "bl", "w", "wl"};

// The rows of kArabicPrefixRows grouped by the first letter of their clitic, each group in
// table order, so that a word is compared with the clitics of its own first letter only.
constexpr std::string_view kCliticLetters[] = {"و", "ف", "ب", "ك", "ل", "ا"};
struct CliticGroups {
  std::array<ArabicPrefix, std::size(kArabicPrefixes)> rows{};
  std::array<std::size_t, std::size(kCliticLetters) + 1> begin{};  // group g: [begin[g], begin[g + 1])
};
constexpr CliticGroups kCliticGroups = [] {
  CliticGroups g;
  std::size_t k = 0;
  for (std::size_t letter = 0; letter < std::size(kCliticLetters); ++letter) {
    g.begin[letter] = k;
    for (const ArabicPrefix& row : kArabicPrefixRows) {
      if (row.text.starts_with(kCliticLetters[letter])) g.rows[k++] = row;
    }
  }
  g.begin[std::size(kCliticLetters)] = k;
  return g;
}();
static_assert(kCliticGroups.begin.back() == std::size(kArabicPrefixes), "every clitic starts with a listed letter");

// The clitics of kArabicPrefixRows that start with the word's first letter, in table order:
// none for a word that starts with no clitic letter. Every clitic letter takes two bytes.
std::span<const ArabicPrefix> clitic_rows(std::string_view word) noexcept {
  if (word.size() < 2) return {};
  const auto b0 = static_cast<unsigned char>(word[0]);
  const auto b1 = static_cast<unsigned char>(word[1]);
  std::size_t g = std::size(kCliticLetters);
  if (b0 == 0xD9) {
    g = b1 == 0x88 ? 0 : b1 == 0x81 ? 1 : b1 == 0x83 ? 3 : b1 == 0x84 ? 4 : g;  // و ف ك ل
  } else if (b0 == 0xD8) {
    g = b1 == 0xA8 ? 2 : b1 == 0xA7 ? 5 : g;  // ب ا
  }
  if (g == std::size(kCliticLetters)) return {};
  return std::span<const ArabicPrefix>(kCliticGroups.rows).subspan(kCliticGroups.begin[g],
                                                                    kCliticGroups.begin[g + 1] - kCliticGroups.begin[g]);
}
constexpr std::string_view kNameConnectors[] = {"بن", "بنت", "ابن", "ولد", "ben", "bin", "ibn", "bent", "ould", "el"};

bool is_connector(std::string_view folded) noexcept {
  return std::find(std::begin(kNameConnectors), std::end(kNameConnectors), folded) != std::end(kNameConnectors);
}

std::string_view label_of(std::uint8_t kinds) noexcept {
  if (kinds & kOrganisation) return ner::label::kOrg;
  if (kinds & kPlace) return ner::label::kLoc;
  if (kinds & (kFirstName | kSurname)) return ner::label::kPerson;
  if (kinds & (kNationality | kLanguage | kReligion | kEvent)) return ner::label::kMisc;
  return {};
}

constexpr std::uint8_t kPersonKinds = kFirstName | kSurname;

struct NameHit {
  std::uint8_t kinds = 0;
  bool conjunction = false;  // found after removing "و"/"w": a second name, not the same one
};

NameHit find_name_as_written(const Vocabulary& v, std::string_view folded, bool arabic);
template <class Visit>
bool for_group_variants(const Vocabulary& v, std::string_view folded, bool arabic, Visit visit);

constexpr std::uint8_t kGroupKinds = kNationality | kLanguage | kReligion | kEvent;

// Whether an Arabic word is a word of the lexicon other than the name of a state: such a word
// without its article is the word, not the town that carries it (جديدة "new" is not
// الجديدة, while مغرب is the country).
bool is_plain_lexicon_word(const Vocabulary& v, std::string_view folded) noexcept {
  const std::span<const Entry> entries = v.folded_lexicon.find(folded);
  return !entries.empty() && std::none_of(entries.begin(), entries.end(), [](const Entry& e) {
    return e.category == "administration_official";
  });
}

NameHit find_name(const Vocabulary& v, std::string_view folded, bool arabic) {
  NameHit hit = find_name_as_written(v, folded, arabic);
  if (hit.kinds) return hit;
  // A place is found through another form only for a word that is not itself vocabulary.
  std::optional<bool> place_form;
  for_group_variants(v, folded, arabic, [&](std::string_view variant) {
    hit = find_name_as_written(v, variant, arabic);
    // Events are names as written: كان is no الكان.
    std::uint8_t kinds = kGroupKinds & ~kEvent;
    if (arabic && (hit.kinds & kPlace)) {
      if (!place_form) place_form = !is_plain_lexicon_word(v, folded);
      if (*place_form) kinds |= kPlace;
    }
    hit.kinds &= kinds;
    return hit.kinds != 0;
  });
  return hit.kinds ? hit : NameHit{};
}

NameHit find_name_as_written(const Vocabulary& v, std::string_view folded, bool arabic) {
  if (const std::uint8_t* kinds = v.find_name(folded)) return {*kinds, false};
  if (arabic) {
    // Every clitic starts with و ف ب ك ل or ا: a word that starts otherwise has none.
    for (const ArabicPrefix& row : clitic_rows(folded)) {
      const std::string_view p = row.text;
      if (!starts_with_bytes(folded, p)) continue;
      const std::string_view rest = folded.substr(p.size());
      if (!has_two_code_points(rest)) continue;
      // A clitic before a function word makes no name of it (فكيف "so how" is no Kyiv, وكان
      // "and was" no CAN). Asked only of a word that names something.
      std::optional<bool> function_word;
      const auto names_nothing = [&] {
        if (!function_word) function_word = v.is_function_word(rest, rest);
        return *function_word;
      };
      const std::uint8_t* as_rest = v.find_name(rest);
      // The name that rest is with the article added, asked once.
      std::optional<const std::uint8_t*> with_article;
      const auto name_with_article = [&] {
        if (!with_article) with_article = v.find_name_with_article(rest);
        return *with_article;
      };
      // An event so spelled must not be a word of its own: وكان ("and was") is no الكان, while
      // فديربي is "in the derby".
      const auto events_kept = [&] {
        return static_cast<std::uint8_t>(is_plain_lexicon_word(v, rest) ? ~kEvent : 0xFF);
      };
      // A clitic fused with the article (فال, لل ...) is followed by the word with its article:
      // فالسعودية is in السعودية (the country), where سعودية alone is Saudi, a nationality. The
      // fold merges the two lams of لل, so ل may be one as well (للسعودية folds to لسعوديه). A
      // rest that is a place itself keeps it (لسورية is to Syria, not the Syrian).
      if (row.fused && !(as_rest && (*as_rest & kPlace))) {
        if (const std::uint8_t* found = name_with_article()) {
          const std::uint8_t kinds = *found & ~kPersonKinds & events_kept();
          if (kinds && !names_nothing()) return {kinds, false};
        }
      }
      if (as_rest) {
        // A first name after the article is no name (الكريم, العلي): only places and groups.
        const std::uint8_t kinds = row.with_article ? (*as_rest & ~kPersonKinds) : *as_rest;
        if (kinds && !names_nothing()) return {kinds, row.conjunction};
      }
      if (!row.with_article) {
        const std::uint8_t* found = name_with_article();
        const std::uint8_t kinds = found ? static_cast<std::uint8_t>(*found & events_kept()) : 0;
        if (kinds && !names_nothing()) return {kinds, row.conjunction};
      }
    }
    return {};
  }
  // Every Latin clitic starts with l, e, a, f, b or w.
  if (folded.size() < 4) return {};
  if (const char c = folded[0]; c != 'l' && c != 'e' && c != 'a' && c != 'f' && c != 'b' && c != 'w') return {};
  for (std::string_view p : kLatinPrefixes) {
    if (!starts_with_bytes(folded, p) || folded.size() < p.size() + 3) continue;
    if (const std::uint8_t* found = v.find_name(folded.substr(p.size()))) {
      // Glued clitics go with places and groups (fl maghrib, lmaghribi), not with first names.
      const std::uint8_t kinds = *found & ~kPersonKinds;
      if (kinds) return {kinds, p == "w"};
    }
  }
  return {};
}

bool is_name_token(const PipelineToken& t) noexcept {
  return (t.kind == TokenKind::Word || t.kind == TokenKind::Hashtag) && !t.text.empty();
}

// The token as a name: its fold without a leading # and without quotes or other marks glued
// to its ends (”كود”, فالمغرب”, غاتوزو|). Folding leaves such marks as they are, so they can be
// cut from the fold. The key is a view of the token's fold, or of `owned` when the token has
// no fold of its own. `plain` tells whether every code point of the key is alphanumeric.
std::string_view folded_name_key(const PipelineToken& t, std::string& owned, bool& plain) {
  const std::string_view text = t.folded.empty() ? std::string_view(t.text) : std::string_view(t.folded);
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t pos = 0;
  bool seen = false;
  std::size_t gap = text.size();  // the first code point after `begin` that is not alphanumeric
  while (pos < text.size()) {
    const std::size_t at = pos;
    const char32_t cp = decode_one(text, pos);
    if (is_alphanumeric(cp)) {
      if (!seen) begin = at;
      seen = true;
      end = pos;
    } else if (seen && gap == text.size()) {
      gap = at;
    }
  }
  plain = true;
  if (!seen) return {};
  if (!t.folded.empty()) {
    plain = gap >= end;
    return text.substr(begin, end - begin);
  }
  owned = fold_word(text.substr(begin, end - begin));
  for (std::size_t q = 0; q < owned.size() && plain;) plain = is_alphanumeric(decode_one(owned, q));
  return owned;
}

// Forms of a demonym or a language name that the lists hold in one form: the feminine and the
// plurals of المغربي, and the word without its article (عربية for العربية). Each is given to
// visit in turn, built in one buffer, until visit returns true; returns whether it did.
template <class Visit>
bool for_group_variants(const Vocabulary& v, std::string_view folded, bool arabic, Visit visit) {
  std::string form;
  if (arabic) {
    constexpr std::string_view kEndings[] = {"يه", "يات", "يين", "يون"};
    // The singular of an ending form: the stem with ي.
    const auto singular = [&](std::string_view ending, std::string& out) {
      if (!ends_with_bytes(folded, ending) || count_code_points(folded) <= count_code_points(ending) + 2) return false;
      out.assign(folded.substr(0, folded.size() - ending.size())).append("ي");
      return true;
    };
    // Which endings the word has, asked once for both passes below.
    bool has_ending[std::size(kEndings)];
    for (std::size_t k = 0; k < std::size(kEndings); ++k) has_ending[k] = ends_with_bytes(folded, kEndings[k]);
    for (std::size_t k = 0; k < std::size(kEndings); ++k) {
      if (has_ending[k] && singular(kEndings[k], form) && visit(std::string_view(form))) return true;
    }
    if (folded.starts_with("ال")) return false;
    // Only article forms the names may hold: an article form's clitic readings are those of
    // the form without it, which is tried already.
    if (v.name_shapes.may_hold("ال", folded)) {
      form.assign("ال").append(folded);
      if (v.spelled_by_added_article(form) && visit(std::string_view(form))) return true;
    }
    std::string stem;
    for (std::size_t k = 0; k < std::size(kEndings); ++k) {
      if (!has_ending[k] || !singular(kEndings[k], stem) || !v.name_shapes.may_hold("ال", stem)) continue;
      form.assign("ال").append(stem);
      if (v.spelled_by_added_article(form) && visit(std::string_view(form))) return true;
    }
    return false;
  }
  for (std::string_view ending : {"iya"sv, "ia"sv, "iyat"sv, "iyin"sv, "yin"sv, "yat"sv, "in"sv, "a"sv}) {
    if (ends_with_bytes(folded, ending) && folded.size() > ending.size() + 3) {
      form.assign(folded.substr(0, folded.size() - ending.size())).append("i");
      if (visit(std::string_view(form))) return true;
    }
  }
  return false;
}

// A word that is ordinary vocabulary as well as a name (hana, amal, orange; كريم): a name only
// with more evidence. A Latin word common only in another language than the phrase's is a
// name (casa, Spanish for house, in Darija).
bool is_common_word(const Vocabulary& v, const PipelineToken& t, const TokenAnalysis& analysis,
                    std::string_view folded, std::string_view phrase_lang) {
  if (!t.latin) return !analysis.entries.empty() && !analysis.stem;
  const std::uint8_t bits = v.latin_langs(folded);
  return (bits & kBitDarija) || (bits & label_bit(phrase_lang));
}

// The language most Latin words of the phrase have.
std::string_view latin_majority(const PipelineAnalysis& a) {
  std::array<std::size_t, 4> counts{};
  for (const PipelineToken& t : a.tokens) {
    if (!t.latin) continue;
    if (const std::uint8_t bit = label_bit(t.lang)) ++counts[static_cast<std::size_t>(std::countr_zero(bit))];
  }
  const auto best = std::max_element(counts.begin(), counts.end());
  return *best == 0 ? kDarija : bit_label(static_cast<std::uint8_t>(1u << (best - counts.begin())));
}

// A set of words in their fold, for the word lists of the rules below.
FoldedSet folded_words(std::initializer_list<std::string_view> words) {
  FoldedSet out;
  for (std::string_view w : words) out.insert(fold_word(w));
  return out;
}

// Words that open the name of a party, an association, a union, a council or the media (حزب
// العدالة والتنمية, جمعية, نقابة, مجلس النواب, جريدة, قناة, إذاعة, مديرية, وكالة), folded and
// without the article, which the shared organisation rule does not know.
bool is_organisation_word(std::string_view folded) {
  // Every word with every clitic, behind a shape filter: most words are out without a hash.
  struct Forms {
    FoldedSet words;
    ShapeFilter shapes;
  };
  static const Forms kForms = [] {
    Forms f;
    const FoldedSet words =
        folded_words({"حزب", "جمعية", "نقابة", "مجلس", "جبهة", "حركة", "مديرية", "وكالة", "جريدة", "صحيفة", "قناة",
                      "إذاعة", "اذاعة", "نادي", "اتحاد", "منتخب", "فريق", "مكتب", "مندوبية", "محكمة"});
    for (std::string_view clitic : {"وال"sv, "فال"sv, "بال"sv, "لل"sv, "ال"sv, "و"sv, "ف"sv, "ب"sv, "ل"sv, ""sv}) {
      for (const std::string& w : words) {
        std::string form = std::string(clitic) + w;
        f.shapes.add(form);
        f.words.insert(std::move(form));
      }
    }
    return f;
  }();
  return kForms.shapes.may_hold(folded) && kForms.words.contains(folded);
}

// The article, alone or behind a one-letter clitic (الشارع, فالشارع, للشارع), as written: the
// fold merges the two lams of للشارع.
bool starts_with_article(std::string_view word) noexcept {
  const std::span<const ArabicPrefix> rows = clitic_rows(word);
  return std::any_of(rows.begin(), rows.end(), [&](const ArabicPrefix& row) {
    return (row.with_article || row.text == "لل") && starts_with_bytes(word, row.text);
  });
}

bool is_definite(std::string_view folded) noexcept {
  return starts_with_bytes(folded, "ال") || starts_with_bytes(folded, "وال") || starts_with_bytes(folded, "لل");
}

bool is_amen(std::string_view folded) noexcept {
  return folded == "amin" || folded == "amine" || folded == "amiin" || folded == "amiine" || folded == "ameen";
}

// Whether the words beside keys[i] make it part of a prayer: "allahoma" before it, or "ya
// rab(i)" after it.
bool prayer_beside(const std::vector<std::string_view>& keys, std::size_t i) noexcept {
  const auto any_of = [](std::string_view w, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), w) != words.end();
  };
  if (i > 0 && any_of(keys[i - 1], {"allahoma", "allahouma", "allahuma", "allahomma", "llahoma", "lahoma", "allahom"}))
    return true;
  const auto lord = [&](std::size_t k) {
    return k < keys.size() && any_of(keys[k], {"rabi", "rab", "rbi", "rabbi"});
  };
  if (i + 1 >= keys.size()) return false;
  return any_of(keys[i + 1], {"yarab", "yarabi", "yarbi", "yarabbi"}) || lord(i + 1) ||
         (keys[i + 1] == "ya" && lord(i + 2));
}

bool is_generic_place_word(std::string_view base) noexcept {
  return base == "بلاد" || base == "مدينة" || base == "منطقة" || base == "بلاصة";
}

bool is_rule_label(std::string_view label) noexcept {
  return label == ner::label::kPerson || label == ner::label::kOrg || label == ner::label::kFacility ||
         label == ner::label::kEvent || label == ner::label::kLoc;
}

// A word that can close a name: not a verb, particle, filler or time word of the lexicon,
// and no function word. Past the first word after an organisation or event word, the name
// goes on only with definite words (وزارة الثقافة والاتصال) or known names.
bool ends_a_name(const Vocabulary& v, const PipelineToken& t, const TokenAnalysis& analysis, bool definite_only,
                 bool person) {
  if (t.kind != TokenKind::Word && t.kind != TokenKind::Hashtag) return true;
  const std::string& folded = t.folded;
  if (v.is_function_word(t.text, folded)) return false;
  // A common word in Latin letters is no part of a name (lala 3nda: the title and a preposition).
  if (t.latin && v.latin_langs(folded) && !v.find_name(folded)) return false;
  if (definite_only && !t.latin) {
    if (!is_definite(folded) && !v.names.contains(folded)) return false;
  }
  const auto& entries = analysis.entries;
  if (entries.empty()) return true;
  // A first name may also be a word (علي, "on me"): after a title only verbs end the name.
  for (const Entry& e : entries) {
    if (person ? e.category != "common_verbs"
               : (e.category != "common_verbs" && e.category != "functional_grammar" &&
                  e.category != "slang_fillers" && e.category != "time_expressions"))
      return true;
  }
  return false;
}

bool looks_like_surname(std::string_view folded) noexcept {
  for (std::string_view p : {"el"sv, "al"sv, "ben"sv, "bou"sv, "ait"sv, "ou"sv}) {
    if (folded.size() >= p.size() + 3 && starts_with_bytes(folded, p)) return true;
  }
  return folded.size() >= 5 && folded.starts_with("l") && folded.ends_with("i");  // lmalki, lfassi
}

// The shapes of Moroccan surnames in Arabic script (folded): a nisba with the article (العلمي,
// الحافظي), or بن, بو or ايت and a name (بنجلون, بوعياش, ايت الطالب).
bool looks_like_arabic_surname(std::string_view folded) noexcept {
  const std::size_t letters = count_code_points(folded);
  if (letters >= 5 && starts_with_bytes(folded, "ال") && ends_with_bytes(folded, "ي")) return true;
  return letters >= 5 && (starts_with_bytes(folded, "بن") || starts_with_bytes(folded, "بو") ||
                          starts_with_bytes(folded, "ايت"));
}

// The name a hashtag of several words spells (#SaadLamjarred, #سعد_لمجرد, #raja_casablanca):
// its words, split at underscores and hyphens and where a capital follows a small letter, as a
// listed name; or a person, when the words are capitalised and the first is a first name and
// nothing else (#HananeElKhader, #IhabAmir).
NameHit hashtag_name(const Vocabulary& v, std::string_view text) {
  std::vector<std::string> words;
  bool camel = false;
  std::string word;
  const auto flush = [&] {
    if (!word.empty()) words.push_back(fold_word(word));
    word.clear();
  };
  char previous = 0;
  for (std::size_t pos = text.starts_with('#') ? 1 : 0; pos < text.size();) {
    const std::size_t at = pos;
    const char32_t cp = decode_one(text, pos);
    if (cp == U'_' || cp == U'-') {
      flush();
    } else {
      const char ch = text[at];
      if (ch >= 'A' && ch <= 'Z' && previous >= 'a' && previous <= 'z') {
        flush();
        camel = true;
      }
      word.append(text.substr(at, pos - at));
    }
    previous = cp < 0x80 ? static_cast<char>(cp) : 0;
  }
  flush();
  if (words.size() < 2) return {};
  std::string joined = words.front();
  for (std::size_t k = 1; k < words.size(); ++k) joined.append(" ").append(words[k]);
  if (const std::uint8_t* kinds = v.find_name(joined)) return {*kinds, false};
  if (camel) {
    const std::uint8_t* kinds = v.find_name(words.front());
    if (kinds && (*kinds & kFirstName) && !(*kinds & ~kPersonKinds)) return {kFirstName, false};
  }
  return {};
}

// Whether token i opens a sentence: nothing but handles, hashtags, emoji and web addresses
// before it (@user Malak a khti), or a full stop, "!" or "?" just before it. A capital there
// is no evidence of a name.
bool starts_sentence(const PipelineAnalysis& a, std::size_t i) noexcept {
  while (i > 0) {
    const PipelineToken& before = a.tokens[--i];
    switch (before.kind) {
      case TokenKind::Handle: case TokenKind::Hashtag: case TokenKind::Emoji: case TokenKind::Web:
        continue;
      case TokenKind::Punct:
        return before.text.find_first_of(".!?") != std::string::npos ||
               before.text.find("\u061f") != std::string::npos || before.text.find("\u2026") != std::string::npos;
      case TokenKind::Word:
        return false;
    }
  }
  return true;
}

// A person written in Latin letters names someone: a known first name or surname, or a
// capitalised word that does not open a sentence. A title rule alone on Arabizi (7aja y,
// "a thing") finds no person.
bool person_evidence(const Vocabulary& v, const PipelineAnalysis& a, std::size_t first, std::size_t last) {
  bool latin = false;
  for (std::size_t k = first; k <= last; ++k) {
    const PipelineToken& t = a.tokens[k];
    if (!t.latin) return true;
    latin = true;
    if (t.capitalized && !starts_sentence(a, k)) return true;
    if (const std::uint8_t* kinds = v.find_name(t.folded); kinds && (*kinds & kPersonKinds)) return true;
    // A first name behind a glued preposition (lhanane, "to Hanane"; fhanan, "in Hanan").
    const std::string_view f = t.folded;
    if (f.size() >= 5 && (f[0] == 'l' || f[0] == 'f' || f[0] == 'b') && !v.latin_langs(f)) {
      const std::uint8_t* kinds = v.find_name(f.substr(1));
      if (kinds && (*kinds & kFirstName) && !v.latin_langs(f.substr(1))) return true;
    }
  }
  return !latin;
}

// Lalla and Moulay, folded, in both scripts: titles that are part of the name after them.
bool is_lalla_or_moulay(std::string_view key) noexcept {
  return key == "lalla" || key == "lala" || key == "moulay" || key == "mulay" || key == "لاله" || key == "لالا" ||
         key == "مولاي";
}

// Titles of respect and of office, folded; Sidi, Moulay and Lalla are left out on purpose.
bool is_honorific(const PipelineToken& t) {
  static const FoldedSet kHonorifics = folded_words({"الأستاذ", "الأستاذة", "أستاذ", "أستاذة", "الدكتور", "الدكتورة", "الدوكتور",
                               "دكتور", "الحاج", "الحاجة", "حاج", "حاجة", "الشيخ", "الشيخة", "شيخ", "شيخة",
                               "المعلم", "معلم", "القائد", "قائد", "الباشا", "باشا", "عمي", "خالي", "سيدتي",
                               "السيد", "السيدة", "السي", "الرئيس", "الوزير", "الوزيرة", "المدرب", "الفنان",
                               "الفنانة", "اللاعب", "اللاعبة", "الصحفي", "الصحفية", "الصحافي", "الصحافية",
                               "المحامي", "الأمير", "الأميرة", "الملك", "المغني", "المغنية", "المطرب",
                               "المطربة", "الممثل", "الممثلة", "الإعلامي", "الإعلامية", "الكاتب", "الكاتبة",
                               "الشاعر", "النائب", "البرلماني", "البرلمانية", "الداعية"});
  // The same titles in Latin letters; not 7aja, which is "thing" far more often than the title.
  static const FoldedSet kLatinHonorifics = folded_words({"lhaj", "l7aj", "haj", "7aj", "hajj", "lhajj", "lhaja",
                                                          "lhajja", "3mi", "3ami", "khali", "khalti", "3emti",
                                                          "3mti", "chikh", "cheikh", "lchikh", "ostad", "oustad",
                                                          "ostada", "lostad", "l2ostad", "docteur", "doctor"});
  return t.latin ? kLatinHonorifics.contains(t.folded) : kHonorifics.contains(t.folded);
}

// First names that are adjectives as well (جميلة "beautiful", سعيد "happy", الطيب "the good"),
// folded.
bool is_adjective_name(std::string_view folded) {
  static const FoldedSet kNames = folded_words({"سعيد", "سعيدة", "جميل", "جميلة", "حسن", "حسنة", "طيب", "الطيب", "كريم",
                               "كريمة", "لطيف", "لطيفة", "نبيل", "نبيلة", "أمين", "امين", "أمينة", "امينة",
                               "عادل", "سالم", "سليم", "سليمة", "رشيد", "حكيم", "حكيمة", "عزيز", "عزيزة",
                               "فريد", "فريدة", "منير", "منيرة", "صالح", "صالحة", "مبارك", "مبروك", "نجيب",
                               "نجيبة", "شريف", "شريفة", "ظريف", "ظريفة", "حميد", "حميدة", "غالي", "غالية",
                               "حبيب", "حبيبة",
                               // The same in Latin letters, for the formulae below.
                               "karim", "kareem", "karima", "said", "saida", "sa3id", "sa3ida", "mbarek",
                               "mobarak", "mubarak", "mabrouk", "mabrok", "mabrook", "mbrouk", "jamil", "jamila",
                               "aziz", "aziza", "latif", "latifa", "hamid", "habib", "habiba"});
  return kNames.contains(folded);
}

// The words of God and of the blessed times that the formulae of comments praise with an
// adjective that is a first name as well: الله كريم, ربي كريم, رمضان كريم, جمعة مباركة,
// rabi karim, ramadan karim, 3id mbarek said.
bool is_praised_word(std::string_view folded) {
  static const FoldedSet kWords = folded_words(
      {"الله", "لله", "ربي", "ربنا", "رب", "يارب", "مولانا", "رمضان", "عيد", "العيد", "عيدكم", "عيدك",
       "جمعة", "الجمعة", "جمعتكم", "صباح", "مساء", "نهاركم", "ليلتكم", "عامكم", "عواشر", "عواشركم", "allah",
       "lah", "llah", "alah", "rabi", "rebbi", "rabbi", "rbi", "rab", "yarabi", "yarab", "ramadan", "ramadane",
       "ramdan", "rmdan", "ramadhan", "3id", "l3id", "aid", "eid", "3idkom", "3idek", "jom3a", "jem3a", "jomo3a",
       "sbah", "sba7", "msa", "nharkom", "3wacher", "3wacherkom", "3wachrkom"});
  return kWords.contains(folded);
}

// Whether the adjective-name (is_adjective_name) at token i is said of someone: it follows a
// pronoun of the second or third person (انتي جميلة, هو سعيد, nti jamila), or "to be" in the
// first or second person (كنت سعيد "I was happy", وليتي جميلة, kont sa3id), whose subject
// cannot be the name; it comes before "very" (سعيد بزاف, karim bzaf); or it is حسن "better"
// before من "than", opening the phrase or after a particle (ما حسن من, هو حسن بزاف منو), not
// after a verb (جا حسن من الدار is Hassan). The first person pronoun is left out: انا كريم,
// ana karim is how people give their name. In Latin letters a capital makes it the name.
bool is_predicate_adjective(const PipelineAnalysis& a, std::size_t i) {
  const auto word_at = [&a](std::size_t k) {
    return k < a.tokens.size() && a.tokens[k].kind == TokenKind::Word;
  };
  static const FoldedSet kCopulas = folded_words(
      {"كنت", "كنتي", "كنا", "كنتو", "نكون", "تكون", "تكوني", "نكونو", "تكونو", "غانكون", "غاتكون", "وليت",
       "وليتي", "ولينا", "وليتو", "بقيت", "بقيتي", "بقينا", "kont", "konti", "kona", "kounti", "nkoun", "nkon",
       "tkoun", "tkouni", "wlit", "wliti", "b9it", "b9iti"});
  static const FoldedSet kVery = folded_words({"بزاف", "بالزاف", "جدا", "bzaf", "bzzaf", "bzf", "bezaf", "jidan"});
  const bool name_capital = a.tokens[i].latin && a.tokens[i].capitalized;
  if (!name_capital && ((i > 0 && word_at(i - 1) && kCopulas.contains(a.tokens[i - 1].folded)) ||
                        (word_at(i + 1) && kVery.contains(a.tokens[i + 1].folded))))
    return true;
  static const FoldedSet kPronouns = folded_words(
      {"انت", "انتي", "انتى", "انتا", "نتي", "نتا", "نتايا", "نتيا", "هي", "هيا", "هو", "هوا", "هما", "هوما",
       "انتما", "نتوما", "انك", "انكي", "انها", "انه", "راك", "راكي", "راه", "راها", "راهي", "nti", "nta",
       "ntiya", "ntia", "ntaya", "nty", "inti", "enti", "anti", "inta", "enta", "anta", "intiya", "hiya",
       "hia", "hya", "howa", "huwa", "hwa", "houwa", "houa", "rak", "raki", "rah", "raha", "rahi"});
  if (i > 0 && a.tokens[i - 1].kind == TokenKind::Word && kPronouns.contains(a.tokens[i - 1].folded)) return true;
  static const std::string kBetter = fold_word("حسن");
  static const FoldedSet kAdverbs = folded_words({"بزاف", "بكثير", "شوية"});
  static const FoldedSet kBefore = folded_words({"ما", "والو", "غير", "كان", "كانت", "يكون", "تكون", "ولا", "ولات"});
  if (a.tokens[i].latin || a.tokens[i].folded != kBetter) return false;
  if (i > 0 && !kBefore.contains(a.tokens[i - 1].folded)) return false;
  std::size_t k = i + 1;
  if (k < a.tokens.size() && kAdverbs.contains(a.tokens[k].folded)) ++k;
  return k < a.tokens.size() && a.tokens[k].kind == TokenKind::Word && starts_with_bytes(a.tokens[k].folded, "من");
}

// Whether the first name at token i is a word of a fixed phrase instead: عمر before ما is
// "ever" (عمر ما شفت, "I never saw"), and حسن before the nouns of the prayers and praises
// is "goodness of" (حسن الخاتمة "a good end", حسن الخلق).
bool is_word_of_phrase(const PipelineAnalysis& a, std::size_t i) {
  if (i + 1 >= a.tokens.size() || a.tokens[i].latin || a.tokens[i + 1].kind != TokenKind::Word) return false;
  static const std::string kEver = fold_word("عمر");
  static const std::string kNot = fold_word("ما");
  static const std::string kGoodness = fold_word("حسن");
  static const FoldedSet kNouns = folded_words({"الخاتمة", "الخلق", "الأخلاق", "الاخلاق", "الظن", "النية",
                                                "الحظ", "المعاملة", "الاستقبال", "الجوار"});
  const std::string_view word = a.tokens[i].folded;
  const std::string_view next = a.tokens[i + 1].folded;
  return (word == kEver && next == kNot) || (word == kGoodness && kNouns.contains(next));
}

// The vocative particle before a name (a hana, ya salma, يا حنان).
bool is_vocative(const PipelineToken& t) {
  static const FoldedSet kWords = folded_words({"a", "ya", "yaa", "يا"});
  return t.kind == TokenKind::Word && kWords.contains(t.folded);
}

// Words after which a noun, not a name, is expected: "some", "without", "I have" and the like
// (3andi amal, عندي أمل "I have hope"). (After "there is", kayna hanane, and after "at", عند
// محمد, a name is as likely.)
bool is_noun_determiner(const PipelineToken& t) {
  static const FoldedSet kWords = folded_words(
      {"chi", "shi", "chy", "bla", "blach", "شي", "بلا", "بدون", "عندي", "عندك", "عندو", "عندها", "عندنا",
       "عندكم", "3ndi", "3andi", "3endi", "3ndk", "3ndek", "3andek", "3ndo", "3ando", "3ndha", "3andha", "3ndna",
       "3andna", "3ndkom", "3andkom"});
  return t.kind == TokenKind::Word && kWords.contains(t.folded);
}

// Whether the adjective-name at token i is the adjective of such a formula: it follows a word
// of God or of a blessed time, an event or a date the rules found, or a listed holiday that
// opens with such a word (3id al adha mbarek), maybe behind other such adjectives (عيد مبارك
// سعيد). A nationality before a name is no formula (الكاتب المغربي سعيد).
bool praises_word_before(const PipelineAnalysis& a, std::span<const ner::EntityCandidate> c, std::size_t i) {
  std::size_t k = i;
  while (k > 0) {
    const PipelineToken& before = a.tokens[--k];
    if (before.kind != TokenKind::Word || before.folded.empty()) return false;
    if (is_praised_word(before.folded)) return true;
    // God called on by more than one name: يا رب يا كريم, ya rabi ya latif.
    if (is_vocative(before)) continue;
    if (c[k].labelled() && (*c[k].label == ner::label::kDate || *c[k].label == ner::label::kEvent)) return true;
    if (c[k].labelled() && *c[k].label == ner::label::kMisc) {
      std::size_t first = k;
      while (first > 0 && c[first - 1].labelled() && c[first - 1].span_id == c[k].span_id) --first;
      return first < k && is_praised_word(a.tokens[first].folded);
    }
    if (!is_adjective_name(before.folded)) return false;
  }
  return false;
}

// Whether any sense of the entries is of one of the categories.
bool of_category(std::span<const Entry> entries, std::span<const std::string_view> categories) noexcept {
  return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) {
    return std::find(categories.begin(), categories.end(), e.category) != categories.end();
  });
}

// The categories of lexicon words that an adjective-name after them does not qualify: verbs
// (قال سعيد), particles, fillers and kinship words (خالتي جميلة).
constexpr std::string_view kNoQualifiedNoun[] = {"common_verbs", "functional_grammar", "slang_fillers",
                                                 "family_relationships"};

// Whether the adjective-name at token i qualifies the word before it, a noun: both definite or
// both not (صباح سعيد, الولد الطيب), and the noun feminine like the adjective (صورة جميلة,
// فكرة جميلة) or a lexicon word that is neither a verb (قال سعيد) nor a particle. Titles,
// kinship words and names before it make it a name (الحاج الطيب, خالتي جميلة, اسي نبيل, محمد
// أمين).
//
// The word before may also be another adjective joined by a separate و (انيقة و جميلة), or an
// indefinite nisba adjective (عام هجري سعيد); a noun with a possessive suffix is definite
// (شعبها الطيب, "her good people").
bool qualifies_noun_before(const Vocabulary& v, const PipelineAnalysis& a, std::size_t i) {
  if (i == 0) return false;
  std::size_t before = i - 1;
  static const std::string kAnd = fold_word("و");
  const bool coordinated = before > 0 && a.tokens[before].folded == kAnd;
  if (coordinated) --before;
  const PipelineToken& noun = a.tokens[before];
  const PipelineToken& adjective = a.tokens[i];
  if (noun.kind != TokenKind::Word || noun.latin || noun.folded.empty() || is_honorific(noun) ||
      v.find_name(noun.folded) || v.is_function_word(noun.text, noun.folded))
    return false;
  const auto possessive = [](std::string_view w) {
    return count_code_points(w) >= 4 && (ends_with_bytes(w, "ها") || ends_with_bytes(w, "هم") ||
                                         ends_with_bytes(w, "نا") || ends_with_bytes(w, "كم"));
  };
  const bool noun_definite = is_definite(noun.folded) || (!coordinated && possessive(noun.folded));
  if (noun_definite != is_definite(adjective.folded)) return false;
  if (ends_with_bytes(adjective.folded, "ه") && ends_with_bytes(noun.folded, "ه")) return true;
  if (coordinated) return false;
  // A nisba adjective no list holds as a name, before a masculine adjective, both indefinite.
  if (!noun_definite && !ends_with_bytes(adjective.folded, "ه") && ends_with_bytes(noun.folded, "ي") &&
      count_code_points(noun.folded) >= 4 && a.analyses[before].entries.empty())
    return true;
  const auto& entries = a.analyses[before].entries;
  return !entries.empty() && !of_category(entries, kNoQualifiedNoun);
}

// Whether the feminine adjective-name at token i is said of the definite feminine noun just
// before it, in a phrase of that noun and that adjective alone: الدنيا جميلة "life is
// beautiful", هاد الصورة جميلة "this picture is beautiful".
// - The noun opens the phrase: it is the first word, or comes after punctuation, و or a
//   demonstrative. After a verb the name is its subject or object (شفت الفرملية جميلة).
// - The noun is a lexicon word of things, not of people or times: no verb, particle, filler,
//   kinship word, profession, health word, description or time word (البنت جميلة may be
//   Jamila's daughter, الصغيرة جميلة "little Jamila", الدابا جميلة "now Jamila"). It is no
//   title and no name (الأستاذة جميلة).
// - The adjective has no article, and no verb follows it: الليلة جميلة غادا تجي is "tonight
//   Jamila will come".
bool predicate_of_noun_before(const Vocabulary& v, const PipelineAnalysis& a, std::size_t i) {
  if (i == 0) return false;
  const PipelineToken& noun = a.tokens[i - 1];
  const PipelineToken& adjective = a.tokens[i];
  const auto feminine = [](std::string_view w) {
    return count_code_points(w) >= 4 && (ends_with_bytes(w, "ه") || ends_with_bytes(w, "ا"));
  };
  if (noun.kind != TokenKind::Word || noun.latin || !starts_with_article(noun.text) || !feminine(noun.folded) ||
      !ends_with_bytes(adjective.folded, "ه") || is_definite(adjective.folded) || is_honorific(noun) ||
      v.find_name(noun.folded) || v.is_function_word(noun.text, noun.folded))
    return false;
  static const FoldedSet kOpeners = folded_words(
      {"و", "هاد", "هادي", "هادا", "هاذ", "هاذي", "هاذا", "هذه", "هذا", "هاته", "هادو", "هاذو"});
  if (i >= 2) {
    const PipelineToken& before = a.tokens[i - 2];
    if (before.kind != TokenKind::Punct && !(before.kind == TokenKind::Word && kOpeners.contains(before.folded)))
      return false;
  }
  // Besides the words no adjective-name qualifies, the words of people and of times.
  static constexpr std::string_view kPeopleAndTimes[] = {"work_professions", "health_medicine",
                                                         "common_descriptions", "time_expressions"};
  const auto& entries = a.analyses[i - 1].entries;
  if (entries.empty() || of_category(entries, kNoQualifiedNoun) || of_category(entries, kPeopleAndTimes))
    return false;
  if (i + 1 < a.tokens.size() && a.tokens[i + 1].kind == TokenKind::Word) {
    const PipelineToken& next = a.tokens[i + 1];
    static const FoldedSet kAuxiliaries =
        folded_words({"غادي", "غادا", "غادية", "غا", "كانت", "كان", "باقي", "مازال", "ديما", "ولات", "بقات"});
    static constexpr std::string_view kVerbs[] = {"common_verbs"};
    if (kAuxiliaries.contains(next.folded) || of_category(a.analyses[i + 1].entries, kVerbs)) return false;
  }
  return true;
}

// Whether the town at token i, written with the article and ending in the feminine letter
// (الجديدة "the new", الداخلة "the inner"), is the adjective of a definite feminine noun just
// before it, with its article alone or behind a clitic: الحكومة الجديدة, للحكومة الجديدة,
// فالسيارة الجديدة. After an indefinite noun (مدينة الجديدة, إقليم الجديدة), a preposition or
// nothing, it is the town.
bool adjective_of_noun_before(const Vocabulary& v, const PipelineAnalysis& a, std::size_t i) {
  if (i == 0) return false;
  const PipelineToken& noun = a.tokens[i - 1];
  const PipelineToken& place = a.tokens[i];
  const auto feminine = [](std::string_view w) { return ends_with_bytes(w, "ه") && count_code_points(w) >= 4; };
  return noun.kind == TokenKind::Word && !noun.latin && starts_with_article(noun.text) && feminine(noun.folded) &&
         starts_with_bytes(place.folded, "ال") && feminine(place.folded) && !v.find_name(noun.folded) &&
         !v.is_function_word(noun.text, noun.folded);
}

}  // namespace

PipelineNer find_entities(const Vocabulary& v, const PipelineAnalysis& a, bool disable_ner_triggers) {
  const std::size_t n = a.tokens.size();
  // The analyses hold the texts the rules read (analyze_phrase).
  const std::vector<TokenAnalysis>& rule_tokens = a.analyses;
  std::vector<ner::EntityCandidate> c(n);
  std::vector<bool> listed(n);  // labelled from the name lists, not by a trigger rule
  std::vector<bool> several(n);  // part of a listed name of several words (dizzy dros)
  std::uint32_t counter = 0;
  ner::apply_semantic_stage(rule_tokens, c, counter);
  ner::merge_semantic_spans(c);
  // What the trigger rules ask of each token, worked out once for all of them.
  const std::vector<std::uint32_t> facts =
      disable_ner_triggers ? std::vector<std::uint32_t>(n) : ner::token_facts(ner::rule_words(), rule_tokens);
  if (!disable_ner_triggers) {
    // The keys and forms below that no string of a token holds. Few tokens need one: room for
    // every one a phrase can need (three a token) is made at the first, so that the views of
    // them stay valid while the list grows.
    std::vector<std::string> owned;
    const auto own = [&]() -> std::string& {
      if (owned.empty()) owned.reserve(3 * n);
      return owned.emplace_back();
    };
    std::vector<std::string_view> keys(n);
    // Keys whose code points are all alphanumeric: they hold neither a mark nor a no-break
    // space, so the forms below leave them as they are.
    std::vector<char> plain(n, 1);
    for (std::size_t i = 0; i < n; ++i) {
      bool all_alphanumeric = true;
      if (is_name_token(a.tokens[i])) {
        // A token with a fold of its own is keyed by a view of it: nothing is written.
        std::string unused;
        keys[i] = folded_name_key(a.tokens[i], a.tokens[i].folded.empty() ? own() : unused, all_alphanumeric);
      }
      plain[i] = all_alphanumeric;
    }
    // Two forms of a name the tokens hide. A quote or other mark between a clitic and the name
    // (و”لاسامير”, لـ”كود”, الـ”BNPJ”) is cut out, so that the clitic rules see the name. A
    // no-break space inside the token (a word joined to the next one) becomes a plain space:
    // the token is looked up as the words it holds, then as its first word.
    std::vector<std::string_view> before_nbsp(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::string_view key = keys[i];
      if (key.empty() || plain[i]) continue;
      std::string fixed;
      if (!a.tokens[i].latin) {
        std::size_t pos = 0;
        std::size_t mark = key.size();
        while (pos < key.size()) {
          const std::size_t at = pos;
          if (!is_alphanumeric(decode_one(key, pos))) {
            mark = at;
            break;
          }
        }
        const std::string_view clitic = key.substr(0, mark);
        const bool is_clitic = clitic == "ال" || std::find(std::begin(kArabicPrefixes), std::end(kArabicPrefixes),
                                                            clitic) != std::end(kArabicPrefixes);
        if (mark < key.size() && is_clitic) {
          std::size_t rest = mark;
          while (rest < key.size()) {
            std::size_t next = rest;
            if (is_alphanumeric(decode_one(key, next))) break;
            rest = next;
          }
          bool clean = rest < key.size();
          for (std::size_t q = rest; q < key.size() && clean;) clean = is_alphanumeric(decode_one(key, q));
          if (clean) fixed.assign(clitic).append(key.substr(rest));
        }
      }
      const std::string_view base = fixed.empty() ? key : std::string_view(fixed);
      if (const std::size_t nbsp = base.find("\u00a0"); nbsp != std::string_view::npos && nbsp > 0) {
        std::string& first_word = own();
        first_word.assign(base.substr(0, nbsp));
        before_nbsp[i] = first_word;
        std::string spaced;
        for (std::size_t q = 0; q < base.size();) {
          if (base.compare(q, 2, "\u00a0") == 0) {
            spaced += ' ';
            q += 2;
          } else {
            spaced += base[q++];
          }
        }
        fixed = std::move(spaced);
      }
      if (!fixed.empty()) {
        std::string& key_form = own();
        key_form = std::move(fixed);
        keys[i] = key_form;
      }
    }
    // Names of several words, longest first, at position i: the number of tokens labelled.
    // Only a token that is the first word of such a name, maybe behind a clitic, can start one,
    // and no longer than the longest name with that first word.
    const auto most_tokens_uncached = [&](std::size_t i) {
      const std::string_view key = keys[i];
      std::size_t most = v.name_head_tokens(key);
      if (a.tokens[i].latin) return most;
      for (const ArabicPrefix& row : clitic_rows(key)) {
        if (!starts_with_bytes(key, row.text)) continue;
        const std::string_view rest = key.substr(row.text.size());
        most = std::max(most, v.name_head_tokens(rest));
        if (!row.with_article) most = std::max(most, v.name_head_tokens("ال", rest));
      }
      return most;
    };
    // Asked in both passes below; it depends on the keys alone.
    constexpr std::size_t kNotAsked = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> most_tokens(n, kNotAsked);
    const auto most_tokens_from = [&](std::size_t i) {
      if (most_tokens[i] == kNotAsked) most_tokens[i] = most_tokens_uncached(i);
      return most_tokens[i];
    };
    // Tokens of a listed name of several words that is a surname only (el omari): a first
    // name just before it is the same person's.
    std::vector<bool> surname_span(n);
    std::string joined;  // the words of a candidate name, one buffer for every candidate
    const auto match_several = [&](std::size_t i) -> std::size_t {
      if (i + 1 >= n) return 0;
      std::size_t most = most_tokens_from(i);
      if (most < 2) return 0;
      // A conjunction written apart (العدالة و التنمية) is one more token than the name as
      // listed (العدالة والتنمية).
      const std::size_t listed_most = most;
      for (std::size_t k = i + 1; k < std::min(n, i + listed_most); ++k) {
        if (keys[k] == "و") ++most;
      }
      for (std::size_t len = std::min(most, n - i); len >= 2; --len) {
        joined.assign(keys[i]);
        bool ok = true;
        bool after_hyphen = false;
        bool after_conjunction = false;
        for (std::size_t k = i + 1; k < i + len && ok; ++k) {
          if (keys[k] == "و" && !a.tokens[k].latin && k + 1 < i + len && !after_conjunction) {
            joined += " و";
            after_conjunction = true;
            continue;
          }
          // A hyphen glued to the words on both sides joins them as written (en-nesyri,
          // pays-bas); it cannot end the name.
          if (keys[k].empty() && a.tokens[k].text == "-" && k + 1 < i + len && !after_hyphen &&
              a.tokens[k - 1].end == a.tokens[k].start && a.tokens[k].end == a.tokens[k + 1].start) {
            joined += '-';
            after_hyphen = true;
            continue;
          }
          // An ordinal, a number or a day may be part of a listed name (محمد السادس, الحسن
          // الثاني, mohammed 6, medi 1 tv, سوق الأربعاء).
          ok = !keys[k].empty() && (!c[k].labelled() || *c[k].label == ner::label::kOrdinal ||
                                    *c[k].label == ner::label::kCardinal || *c[k].label == ner::label::kDate);
          if (!after_hyphen && !after_conjunction) joined += ' ';
          after_hyphen = false;
          after_conjunction = false;
          joined += keys[k];
        }
        if (!ok) continue;
        NameHit hit;
        if (const std::uint8_t* kinds = v.find_name(joined)) hit.kinds = *kinds;
        if (!hit.kinds && !a.tokens[i].latin) {
          // فالدار البيضاء: a clitic on the first word.
          for (const ArabicPrefix& row : clitic_rows(joined)) {
            if (!starts_with_bytes(joined, row.text)) continue;
            const std::string_view rest = std::string_view(joined).substr(row.text.size());
            if (const std::uint8_t* kinds = v.find_name(rest)) {
              hit.kinds = *kinds;
            } else if (!row.with_article) {
              if (const std::uint8_t* with_article = v.find_name_with_article(rest)) hit.kinds = *with_article;
            }
            if (hit.kinds) break;
          }
        }
        const std::string_view label = label_of(hit.kinds);
        if (label.empty()) continue;
        const bool surname_only = !(hit.kinds & ~kSurname);
        for (std::size_t k = i; k < i + len; ++k) {
          c[k].set(label, 0.8, counter);
          listed[k] = true;
          several[k] = true;
          surname_span[k] = surname_only;
        }
        // Lalla or Moulay before the name is part of it (lalla fatima zahra).
        if (label == ner::label::kPerson && i > 0 && !c[i - 1].labelled() && is_lalla_or_moulay(keys[i - 1])) {
          c[i - 1].set(label, 0.8, counter);
          listed[i - 1] = true;
          several[i - 1] = true;
        }
        ++counter;
        return len;
      }
      return 0;
    };
    // Known names of several words go first: سيدي بنور is a town, not a title and a name, and
    // سبت الكردان a town, not a day.
    for (std::size_t i = 0; i < n;) {
      const bool free = !c[i].labelled() || *c[i].label == ner::label::kDate;
      const std::size_t len = free && !keys[i].empty() ? match_several(i) : 0;
      i += len ? len : 1;
    }
    ner::apply_title_rule(rule_tokens, facts, c, counter);
    // The street rule lets go of a street word whose next word is labelled already, even when
    // the two are one listed name (الحي المحمدي, حي الفتح): such words get their label back.
    std::vector<ner::EntityCandidate> before_street;
    for (std::size_t k = 0; k < n; ++k) {
      if (listed[k] && (facts[k] & ner::kStreetToken)) {
        before_street.assign(c.begin(), c.end());
        break;
      }
    }
    ner::apply_street_rule(rule_tokens, facts, c, counter);
    if (!before_street.empty()) {
      for (std::size_t k = 0; k < n; ++k) {
        if (listed[k] && !c[k].labelled()) c[k] = before_street[k];
      }
    }
    // A street, district or building named after a listed person is the place, the word
    // before the name included (شارع محمد الخامس, حي الحسن الثاني, مطار محمد الخامس); a street
    // named after an organisation too (شارع الجيش الملكي).
    for (std::size_t i = 0; i + 1 < n; ++i) {
      // (The street rule has let go of a street word before a name the lists labelled.)
      if (c[i].labelled() || !c[i + 1].labelled() || !several[i + 1] || a.tokens[i].latin) continue;
      const std::string_view named = *c[i + 1].label;
      const bool street = facts[i] & ner::kStreetToken;
      const bool building = !street && named == ner::label::kPerson && (facts[i] & ner::kFacilityToken);
      if (!(street && (named == ner::label::kPerson || named == ner::label::kOrg)) && !building) continue;
      const std::string_view label = street ? ner::label::kLoc : ner::label::kFacility;
      const std::uint32_t span = c[i + 1].span_id;
      c[i].set(label, 0.8, span);
      listed[i] = true;
      several[i] = true;
      for (std::size_t k = i + 1; k < n && c[k].labelled() && c[k].span_id == span; ++k) c[k].set(label, 0.8, span);
    }
    // بلاد, مدينة, منطقة and بلاصة (country, town, region, place) are plain words far more
    // often than the start of a name (بلادي "my country", فالمدينة): the words after them are
    // names only when the lists know them, which the name search below finds on its own.
    for (std::size_t i = 0; i < n; ++i) {
      if (!c[i].labelled() || listed[i] || *c[i].label != ner::label::kLoc ||
          !is_generic_place_word(base_form(rule_tokens[i])))
        continue;
      const std::uint32_t span = c[i].span_id;
      for (std::size_t k = i; k < n && c[k].labelled() && c[k].span_id == span; ++k) c[k].reset();
    }
    ner::apply_org_rule(rule_tokens, facts, c, counter);
    // More organisation words, each followed by the definite words or known names of the name
    // (حزب التحرير الإسلامي, مجلس النواب, جريدة هسبريس); "a nice team" (فريق زوين) is none, and
    // a person after the word is the person (حزب بنكيران).
    const auto names_organisation = [&](std::string_view key) {
      const std::uint8_t* kinds = v.find_name(key);
      return kinds && (*kinds & (kOrganisation | kPlace));
    };
    for (std::size_t i = 0; i + 1 < n; ++i) {
      if (c[i].labelled() || a.tokens[i].latin || keys[i].empty() || !is_organisation_word(keys[i])) continue;
      std::size_t j = i + 1;
      while (j < n && j <= i + 3 && !c[j].labelled() && !keys[j].empty() && !a.tokens[j].latin &&
             !(facts[j] & ner::kBoundaryToken) && !v.is_function_word(a.tokens[j].text, keys[j]) &&
             (is_definite(keys[j]) || names_organisation(keys[j])))
        ++j;
      if (j == i + 1) continue;
      for (std::size_t k = i; k < j; ++k) c[k].set(ner::label::kOrg, k == i ? 0.85 : 0.75, counter);
      ++counter;
    }
    ner::apply_facility_rule(rule_tokens, facts, c, counter);
    ner::apply_event_rule(rule_tokens, facts, c, counter);

    // A first name behind a glued preposition in Arabizi: lhanane ("to Hanane"), fhanan ("in
    // Hanan"). Many first names are adjectives or nouns too, and l- is also the article: the
    // shapes of those (karim, hamid: CaCiC; kamal, amal: CaCaC; the feminine in -a; names of
    // four letters) are left to the word after l-, and CaCiC after f- and b- as well.
    const auto glued_first_name = [&](std::string_view key) {
      if (key.size() < 6 || (key[0] != 'l' && key[0] != 'f' && key[0] != 'b')) return false;
      const std::string_view rest = key.substr(1);
      if (v.latin_langs(key) || v.latin_langs(rest) || v.is_function_word(rest, rest)) return false;
      const std::uint8_t* kinds = v.find_name(rest);
      if (!kinds || !(*kinds & kFirstName)) return false;
      const auto vowel = [](char ch) { return ch == 'a' || ch == 'e' || ch == 'i' || ch == 'o' || ch == 'u'; };
      const bool five = rest.size() == 5 && !vowel(rest[0]) && rest[1] == 'a' && !vowel(rest[2]) && !vowel(rest[4]);
      if (five && rest[3] == 'i') return false;  // CaCiC
      if (key[0] == 'l' && ((five && rest[3] == 'a') || rest.back() == 'a')) return false;
      return true;
    };
    std::vector<NameHit> hits(n);
    const std::string_view phrase_lang = latin_majority(a);
    std::size_t i = 0;
    while (i < n) {
      if (c[i].labelled() || keys[i].empty() || v.is_function_word(a.tokens[i].text, keys[i])) {
        ++i;
        continue;
      }
      if (const std::size_t matched = match_several(i)) {
        i += matched;
        continue;
      }
      const PipelineToken& t = a.tokens[i];
      NameHit hit = find_name(v, keys[i], !t.latin);
      if (!hit.kinds && !before_nbsp[i].empty()) hit = find_name(v, before_nbsp[i], !t.latin);
      if (!hit.kinds && t.kind == TokenKind::Hashtag) hit = hashtag_name(v, t.text);
      const std::string_view key = !before_nbsp[i].empty() && !v.find_name(keys[i]) ? before_nbsp[i] : keys[i];
      const bool as_written = v.find_name(key) != nullptr;
      const TokenAnalysis& analysis = a.analyses[i];
      if (!hit.kinds && analysis.stem && !t.latin && !a.tokens[i].reading().empty()) {
        // The stem the lexicon found behind clitics, unless it is a function word (فكيف, "so
        // how", is no Kyiv).
        const std::string stem = fold_arabic(analysis.stem->matched_stem);
        hit = find_name(v, stem, true);
        hit.kinds &= ~kPersonKinds;  // a stem stripped of clitics is no first name
        if (hit.kinds && v.is_function_word(analysis.stem->matched_stem, stem)) hit = NameHit{};
      }
      if (hit.kinds && !as_written && !hit.conjunction) {
        if (!t.latin) {
          // ب, ف or ك and a first name make other words (بسمية, "in the name of"). (A lexicon
          // word that is a town only with the article it lacks, جديدة, find_name leaves alone.)
          const bool one_letter_clitic = key.starts_with("ب") || key.starts_with("ف") || key.starts_with("ك");
          if (one_letter_clitic && !(hit.kinds & ~kPersonKinds)) hit = NameHit{};
        } else if (!(hit.kinds & kPersonKinds) && key.size() <= 5 &&
                   (key[0] == 'b' || key[0] == 'f' || key[0] == 'w')) {
          // b, f or w glued to a name of three or four letters is more often a word (biran).
          hit = NameHit{};
        }
      }
      if (hit.kinds == kPlace && !t.latin && adjective_of_noun_before(v, a, i)) hit = NameHit{};
      if (!hit.kinds && t.latin && glued_first_name(key)) hit = NameHit{kFirstName, false};
      // Amine is also "amen": in a prayer (allahoma amine, amine ya rabi) it is no name.
      if (hit.kinds && t.latin && is_amen(key) && prayer_beside(keys, i)) hit = NameHit{};
      const std::string_view label = label_of(hit.kinds);
      if (!label.empty()) {
        const bool person_only = !(hit.kinds & ~kPersonKinds);
        bool accept = true;
        // A nationality, language or religion word in Arabizi is a Darija word (l3rab): that
        // alone does not make it ordinary vocabulary.
        const bool darija_group = t.latin && !(hit.kinds & ~kGroupKinds) &&
                                  !(v.latin_langs(key) & ~kBitDarija);
        // Nationality, language and religion words are written in lower case in French, and
        // often in English (en anglais, les marocains, my english): being words of the phrase's
        // language does not make them ordinary vocabulary either. Events are left out (can).
        const bool group_word = t.latin && !(hit.kinds & ~(kNationality | kLanguage | kReligion));
        if (!darija_group && !group_word && is_common_word(v, t, a.analyses[i], key, phrase_lang)) {
          // Capitals count only where a sentence does not begin.
          const bool capital = t.latin && t.capitalized && !starts_sentence(a, i);
          // A title before the word (الفنانة دنيا) counts as a name beside it, and so does the
          // vocative a or ya (rabi m3ak a hana), unless the word is an adjective: ya karim, ya
          // latif call on God.
          const bool beside_name =
              (i > 0 && hits[i - 1].kinds & kPersonKinds) || (i > 0 && is_honorific(a.tokens[i - 1])) ||
              (i > 0 && is_vocative(a.tokens[i - 1]) && !is_adjective_name(key)) ||
              (i + 1 < n && (find_name(v, keys[i + 1], !a.tokens[i + 1].latin).kinds & kPersonKinds));
          // A word of the phrase's own French, English or Spanish in lower case is that word
          // beside a name too (Trump said); a Darija word beside one is a second first name
          // (mohamed karim).
          const bool foreign_word = t.latin && phrase_lang != kDarija && (v.latin_langs(key) & label_bit(phrase_lang));
          // In Arabic script only first names need it: a place or a group word is itself a
          // lexicon word often (المغاربة).
          accept = capital || (person_only && beside_name && !foreign_word) ||
                   (!person_only && (!t.latin || t.capitalized));
        }
        // After "some" or "without" a first name that is also a noun is the noun (chi amal,
        // bla amal, شي أمل): a capital inside the sentence still makes it a name.
        if (accept && person_only && i > 0 && is_noun_determiner(a.tokens[i - 1]) &&
            !(t.latin && t.capitalized))
          accept = false;
        if (accept) {
          hits[i] = hit;
          const double confidence = person_only ? 0.7 : 0.75;
          // A surname or a second first name joins the person before it, through a connector
          // (Mohamed ben Ali) or directly (Aziz Akhannouch), unless a conjunction starts it.
          std::size_t joined_to = n;
          // A hashtag is a name of its own: nothing joins it (#IhabAmir ihab).
          const bool hashtag = t.kind == TokenKind::Hashtag || (i > 0 && a.tokens[i - 1].kind == TokenKind::Hashtag);
          if (label == ner::label::kPerson && !hit.conjunction && i > 0 && !hashtag) {
            if (c[i - 1].label == ner::label::kPerson) {
              joined_to = i - 1;
            } else if (i > 1 && is_connector(keys[i - 1]) && !c[i - 1].labelled() &&
                       c[i - 2].label == ner::label::kPerson) {
              c[i - 1].set(label, confidence, c[i - 2].span_id);
              joined_to = i - 2;
            }
          }
          if (joined_to == n && label == ner::label::kPerson && (hit.kinds & kFirstName) && i + 1 < n &&
              t.kind != TokenKind::Hashtag && surname_span[i + 1] && c[i + 1].label == ner::label::kPerson)
            joined_to = i + 1;
          if (joined_to < n) {
            c[i].set(label, confidence, c[joined_to].span_id);
          } else {
            c[i].set(label, confidence, counter++);
            // Lalla and Moulay are part of the name they precede (lalla salma, moulay hafid).
            if (label == ner::label::kPerson && i > 0 && !c[i - 1].labelled() && is_lalla_or_moulay(keys[i - 1]))
              c[i - 1].set(label, confidence, c[i].span_id);
          }
          listed[i] = true;
        }
      } else if (t.latin && i > 0 && c[i - 1].label == ner::label::kPerson && a.tokens[i - 1].latin &&
                 a.tokens[i - 1].kind != TokenKind::Hashtag && t.kind != TokenKind::Hashtag &&
                 (t.capitalized || looks_like_surname(keys[i])) && !v.latin_langs(keys[i]) &&
                 !has_arabizi_digit(keys[i]) && !v.is_function_word(a.tokens[i].text, keys[i])) {
        // A capitalised word that no list knows, or one shaped like a Moroccan surname (lmalki,
        // benjelloun), after a Latin-script name: its surname.
        c[i].set(ner::label::kPerson, 0.6, c[i - 1].span_id);
      } else if (!t.latin && i > 0 && c[i - 1].label == ner::label::kPerson && !a.tokens[i - 1].latin &&
                 !a.tokens[i].reading().empty() && a.analyses[i].entries.empty() && !a.analyses[i].semantic &&
                 looks_like_arabic_surname(keys[i]) && !v.is_function_word(a.tokens[i].text, keys[i])) {
        // The same in Arabic script: a word that no list or lexicon knows, shaped like a
        // surname, after a name (عبد الرحيم الحافظي).
        c[i].set(ner::label::kPerson, 0.6, c[i - 1].span_id);
      }
      ++i;
    }
    // A capitalised word that no list knows, just before a listed surname, is the first name
    // of its person (Emmanuel Macron, Zinedine Zidane).
    for (std::size_t k = n; k-- > 1;) {
      const PipelineToken& before = a.tokens[k - 1];
      if (c[k].label != ner::label::kPerson || !listed[k] || !(hits[k].kinds & kSurname) || c[k - 1].labelled() ||
          !before.latin || !before.capitalized || keys[k - 1].empty() || v.latin_langs(keys[k - 1]) ||
          has_arabizi_digit(keys[k - 1]) || v.is_function_word(before.text, keys[k - 1]) ||
          before.kind != TokenKind::Word)
        continue;
      c[k - 1].set(ner::label::kPerson, c[k].confidence, c[k].span_id);
      listed[k - 1] = true;
    }
  }

  PipelineNer out;
  out.tags.resize(n);
  std::size_t i = 0;
  while (i < n) {
    if (!c[i].labelled()) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j + 1 < n && c[j + 1].label == c[i].label && c[j + 1].span_id == c[i].span_id) ++j;
    const std::size_t whole = j;
    // A street word with the article is the street, the public (الشارع يحتجون, للشارع
    // للمطالبة, الزنقة لي قالو): a street's name carries the article on the name (شارع
    // الزرقطوني), and named districts written with it (الحي المحمدي) are in the lists.
    // Nor is حي in the prayer يا حي يا قيوم ("O Living, O Sustainer") a district.
    static const std::string kVocative = fold_word("يا");
    const auto vocative = [&](std::size_t k) { return k < n && a.tokens[k].folded == kVocative; };
    if (*c[i].label == ner::label::kLoc && !listed[i] && !disable_ner_triggers && !a.tokens[i].latin &&
        (facts[i] & ner::kStreetToken) &&
        (starts_with_article(a.tokens[i].text) || (i > 0 && vocative(i - 1)) || vocative(i + 1))) {
      for (std::size_t k = i; k <= whole; ++k) c[k].reset();
      i = whole + 1;
      continue;
    }
    // The trigger rules take the words after a title or an organisation word whatever they
    // are; a span does not end in a verb or a particle (وزارة الثقافة عزلات).
    if (is_rule_label(*c[i].label) && !listed[i]) {
      const bool institution = *c[i].label == ner::label::kOrg || *c[i].label == ner::label::kEvent;
      const bool person = *c[i].label == ner::label::kPerson;
      // An organisation word with the article names one only with definite words or known
      // names after it (البنك الشعبي, الشركة الوطنية للطرق السيارة); before anything else it
      // is the common noun (البنك رفض, الشركة خلصات الخدامة).
      if (*c[i].label == ner::label::kOrg && !a.tokens[i].latin && starts_with_article(a.tokens[i].text)) {
        for (std::size_t k = i + 1; k <= j; ++k) {
          if (a.tokens[k].latin || starts_with_article(a.tokens[k].text) || v.find_name(a.tokens[k].folded)) continue;
          for (std::size_t q = k; q <= j; ++q) c[q].reset();
          j = k - 1;
          break;
        }
      }
      // A name holds no function word: the span ends before the first (الحي ديالنا زوين).
      for (std::size_t k = i + 1; k <= j; ++k) {
        if (!v.is_function_word(a.tokens[k].text, a.tokens[k].folded)) continue;
        for (std::size_t q = k; q <= j; ++q) c[q].reset();
        j = k - 1;
        break;
      }
      while (j > i && !ends_a_name(v, a.tokens[j], a.analyses[j], institution && j > i + 1, person)) {
        c[j].reset();
        --j;
      }
    }
    if (j < whole && j == i && *c[i].label != ner::label::kFacility) {
      // Nothing of the name is left beside the trigger word.
      c[i].reset();
      i = whole + 1;
      continue;
    }
    // A listed name of several words is evidence of its own: its words together name the
    // person even in lower case (dizzy dros, elgrande toto), where no word alone would.
    if (*c[i].label == ner::label::kPerson &&
        ((!person_evidence(v, a, i, j) && !(several[i] && j > i)) ||
         (i == j && listed[i] && is_adjective_name(a.tokens[i].folded) &&
          ((!a.tokens[i].latin && (qualifies_noun_before(v, a, i) || predicate_of_noun_before(v, a, i))) ||
           praises_word_before(a, c, i) || is_predicate_adjective(a, i))) ||
         (i == j && listed[i] && is_word_of_phrase(a, i)))) {
      for (std::size_t k = i; k <= whole; ++k) c[k].reset();
      i = whole + 1;
      continue;
    }
    std::size_t first = i;
    if (*c[i].label == ner::label::kPerson && !listed[i]) {
      // An honorific or a rank before a name is no part of it (الأستاذة X, القائد الإقليمي X),
      // nor are the adjectives of the rank; Sidi, Moulay and Lalla are, and stay.
      while (first < j && is_honorific(a.tokens[first])) ++first;
      if (first > i) {
        while (first < j && !v.find_name(a.tokens[first].folded) && a.tokens[first].folded.starts_with("ال") &&
               (a.tokens[first].folded.ends_with("ي") || a.tokens[first].folded.ends_with("يه")))
          ++first;
      }
      for (std::size_t k = i; k < first; ++k) c[k].reset();
      // What is left after a title is one short word no list knows: most often the verb of
      // the title (الأستاذ غاب, الشيخ قرا), seldom a name.
      const PipelineToken& rest = a.tokens[first];
      if (first > i && first == j && !rest.latin && count_code_points(rest.folded) <= 3 &&
          !v.find_name(rest.folded)) {
        for (std::size_t k = first; k <= whole; ++k) c[k].reset();
        i = whole + 1;
        continue;
      }
    }
    PipelineEntity e{a.tokens[first].start, a.tokens[j].end, *c[first].label, first, j, 0.0};
    for (std::size_t k = first; k <= j; ++k) e.confidence = std::max(e.confidence, c[k].confidence);
    out.entities.push_back(e);
    i = whole + 1;
  }
  for (std::size_t k = 0; k < n; ++k) out.tags[k] = c[k].label;
  return out;
}

void filter_entities(PipelineNer& ner, const std::vector<std::string>& labels) {
  const auto keeps = [&](std::string_view type) {
    return std::find(labels.begin(), labels.end(), type) != labels.end();
  };
  std::erase_if(ner.entities, [&](const PipelineEntity& e) { return !keeps(e.type); });
  for (auto& tag : ner.tags) {
    if (tag && !keeps(*tag)) tag.reset();
  }
}

}  // namespace kelvora::pipeline
