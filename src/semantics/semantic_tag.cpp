/*
 * Turns a semantic tag into its fixed upper-case name; the views refer to string literals, so they
 * stay valid for the whole run and need no owner.
 */
#include "semantics/semantic_tag.hpp"

namespace kelvora {

std::string_view tag_name(SemanticTag tag) noexcept {
  // There is no default case, so compilers that check enum switches can warn when a new tag has no
  // name here.
  switch (tag) {
    case SemanticTag::Punct: return "PUNCT";
    case SemanticTag::Email: return "EMAIL";
    case SemanticTag::Url: return "URL";
    case SemanticTag::Phone: return "PHONE";
    case SemanticTag::Percent: return "PERCENT";
    case SemanticTag::Decimal: return "DECIMAL";
    case SemanticTag::Cardinal: return "CARDINAL";
    case SemanticTag::Date: return "DATE";
    case SemanticTag::Time: return "TIME";
    case SemanticTag::Money: return "MONEY";
    case SemanticTag::Measure: return "MEASURE";
    case SemanticTag::Address: return "ADDRESS";
    case SemanticTag::Ordinal: return "ORDINAL";
    case SemanticTag::Fraction: return "FRACTION";
  }
  return {};  // unreachable for a valid enumerator; keeps -Wreturn-type quiet
}

}  // namespace kelvora
