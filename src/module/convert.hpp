// Conversion of the core's records into new Python objects: one function per record kind,
// every dict with the key order its record defines. Keys and fixed label values are interned
// once at module creation. Every function returns a new reference, or nullptr with an
// exception set.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codeswitch/codeswitch.hpp"
#include "lexicon/lexicon.hpp"
#include "module/pyref.hpp"
#include "ner_mod/ner.hpp"
#include "router/word_analysis.hpp"
#include "textprep/script.hpp"
#include "tokenizer/tokenizer.hpp"

namespace kelvora::py {

bool intern_result_strings() noexcept;

Ref str(std::string_view text) noexcept;

Ref tokens_to_list(const std::vector<Token>& tokens) noexcept;
Ref entry_to_dict(const Entry& entry) noexcept;
Ref analysis_to_dict(const TokenAnalysis& analysis) noexcept;
Ref analyses_to_list(const std::vector<TokenAnalysis>& analyses) noexcept;
Ref compact_to_list(const std::vector<TokenAnalysis>& analyses) noexcept;
// The selected fields of each analysis, in the caller's order; unknown names are skipped.
Ref selected_fields_to_list(const std::vector<TokenAnalysis>& analyses,
                            const std::vector<std::string>& fields) noexcept;
Ref normalize_to_dict(std::string_view original, const NormalizeResult& result) noexcept;
Ref code_switch_to_dict(const CodeSwitchResult& result) noexcept;
Ref ner_to_dict(const NerResult& result) noexcept;

}  // namespace kelvora::py
