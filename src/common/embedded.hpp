// The built-in JSON documents of data/, compiled into the binary at build time
// (see cmake/embed.cmake). Each accessor returns the document's exact bytes.
#pragma once

#include <string_view>

namespace kelvora::embedded {

std::string_view master_json() noexcept;
std::string_view arabizi_json() noexcept;
std::string_view first_names_json() noexcept;
std::string_view places_json() noexcept;
std::string_view groups_json() noexcept;

// The companion pipeline's vocabularies (data/pipeline/).
std::string_view gazetteer_json() noexcept;
std::string_view latin_words_json() noexcept;
std::string_view arabizi_words_json() noexcept;
std::string_view loans_json() noexcept;
std::string_view social_json() noexcept;

}  // namespace kelvora::embedded
