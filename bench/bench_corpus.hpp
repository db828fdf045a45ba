// Shared by the C++ benchmarks: the tweets of a tab-separated corpus file (tweet<TAB>label,
// one header line), read from a path given on the command line.
#pragma once

#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> read_corpus(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> phrases;
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (header) {
      header = false;
      continue;
    }
    phrases.push_back(line.substr(0, line.find('\t')));
  }
  return phrases;
}
