// The taa-marbuta fold of word analysis (word_analysis.cpp) as a function of its own, for its
// unit tests; word analysis itself folds in place without building a string.
#pragma once

#include <string>
#include <string_view>

namespace kelvora {

// A final U+0629 (teh marbuta) becomes U+0647 (heh); anything else is copied unchanged.
std::string fold_final_taa_marbuta(std::string_view word);

}  // namespace kelvora
