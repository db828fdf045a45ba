// Spelling folds for lookup in the pipeline's vocabularies.
//
// People write one word many ways: with or without hamza and diacritics, ة or ه, ى or ي,
// ک or ك, letters stretched for emphasis (بزااااف, bzaaaaf), capitals and accents in Latin
// letters. A fold maps all the spellings of a word that differ only in these ways to one key;
// vocabularies store folded keys and words are folded the same way before every probe. Folds
// are pure and linear; they never fail.
#pragma once

#include <string>
#include <string_view>

namespace kelvora::pipeline {

// Arabic script: diacritics, tatweel and the superscript alef dropped; أ إ آ ٱ -> ا; ى ی -> ي;
// ة -> ه; ک گ ڭ -> ك; every run of one letter shrunk to one. ASCII letters are lower-cased;
// anything else is kept.
std::string fold_arabic(std::string_view word);
// The same, written into out (its earlier text replaced), for a caller that reuses a buffer.
void fold_arabic(std::string_view word, std::string& out);

// Latin letters: lower-cased, accents removed (é -> e, ç -> c, ñ -> n, œ -> oe ...), the
// typographic apostrophe written as ', and runs of three or more of one character shrunk to
// one (bzaaaaf -> bzaf, hhhhh -> h) while doubles stay (bzzaf, allah).
std::string fold_latin(std::string_view word);

// The fold that fits the word's script: fold_arabic when it holds an Arabic letter.
std::string fold_word(std::string_view word);

}  // namespace kelvora::pipeline
