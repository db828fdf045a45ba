/*
 * Turns JSON texts into the word sets that the entity rules look words up in. A simdjson DOM
 * parser checks each text, and the strings are copied into WordSets; the name loader then derives
 * further lookup data from the places. Text of the wrong shape ends in empty sets, not in an
 * error. The two accessors at the end keep one constant object each and hand out references to it.
 */
#include "ner_mod/gazetteer.hpp"

#include <algorithm>
#include <utility>

#include <simdjson.h>

#include "common/affix.hpp"
#include "common/embedded.hpp"
#include "ner_mod/vocabulary.hpp"

namespace kelvora::ner {

namespace {

// Fills out with the strings of an array element; false (and out cleared) when the element
// is not an array or holds anything but strings.
bool read_string_array(simdjson::dom::element element, WordSet& out) {
  simdjson::dom::array array;
  if (element.get_array().get(array) != simdjson::SUCCESS) return false;
  for (simdjson::dom::element item : array) {
    std::string_view s;
    if (item.get_string().get(s) != simdjson::SUCCESS) {
      // Strings before the bad item are already in the set: ["a", 1] has inserted "a" by now, and
      // clearing keeps a partial list from reaching the caller.
      out = WordSet{};
      return false;
    }
    out.insert(s);
  }
  return true;
}

// The DOM parser validates the whole text, so trailing content after the value is an error.
bool parse_document(simdjson::dom::parser& parser, std::string_view json,
                    simdjson::dom::element& root) {
  return parser.parse(json.data(), json.size()).get(root) == simdjson::SUCCESS;
}

}  // namespace

WordSet parse_string_array(std::string_view json) {
  WordSet out;
  // The element points into the parser's memory, so the parser has to live until the strings are
  // copied out.
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parse_document(parser, json, root)) read_string_array(root, out);
  return out;
}

NameGazetteer load_name_gazetteer(std::string_view first_names_json,
                                  std::string_view places_json) {
  NameGazetteer g;
  g.first_names = parse_string_array(first_names_json);
  g.places = parse_string_array(places_json);
  for (const std::string& place : g.places) {
    const std::string_view p = place;
    g.places_after_prefix.insert(p);
    // "الرباط" is stored a second time as "رباط", so that a prefix can be matched against either
    // form.
    if (p.starts_with(kArticle)) g.places_after_prefix.insert(p.substr(kArticle.size()));
    if (const std::size_t space = p.find(' '); space != std::string_view::npos) {
      g.multiword_heads.insert(p.substr(0, space));
      g.longest_multiword_place = std::max(g.longest_multiword_place, p.size());
    }
  }
  return g;
}

GroupGazetteer load_group_gazetteer(std::string_view groups_json) {
  GroupGazetteer g;
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  simdjson::dom::object object;
  if (!parse_document(parser, groups_json, root) ||
      root.get_object().get(object) != simdjson::SUCCESS) {
    return g;
  }
  const std::pair<std::string_view, WordSet*> members[] = {
      {"nationalities", &g.nationalities},
      {"languages", &g.languages},
      {"religions", &g.religions},
  };
  for (const auto& [key, set] : members) {
    simdjson::dom::element value;
    if (object.at_key(key).get(value) != simdjson::SUCCESS || !read_string_array(value, *set)) {
      // All or nothing: if "religions" is missing, the nationalities and languages already read
      // are dropped too.
      return GroupGazetteer{};
    }
    for (const std::string& w : *set) g.any.insert(w);
  }
  return g;
}

const NameGazetteer& name_gazetteer() {
  static const NameGazetteer g =
      load_name_gazetteer(embedded::first_names_json(), embedded::places_json());
  return g;
}

const GroupGazetteer& group_gazetteer() {
  static const GroupGazetteer g = load_group_gazetteer(embedded::groups_json());
  return g;
}

}  // namespace kelvora::ner
