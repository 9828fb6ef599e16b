// Writes the manual page: make_man_page TEMPLATE README OUTPUT [KEY=VALUE...]
// copies TEMPLATE to OUTPUT with each line "@README Heading@" replaced by
// that README section in roff, and each "@KEY@" by its VALUE. A section the
// README lacks fails the build (status 1) rather than leave a gap.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "markdown_roff.h"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

bool readFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  return static_cast<bool>(in);
}

std::string replaced(std::string text, const Keys& keys) {
  for (const auto& [key, value] : keys) {
    const std::string mark = "@" + key + "@";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), value);
      at += value.size();
    }
  }
  return text;
}

// TEMPLATE's text with its marks filled in; false, with the heading in
// `missing`, when the README lacks a section the template asks for.
bool filled(const std::string& page, const std::string& readme, const Keys& keys, std::string& out,
            std::string& missing) {
  const std::string prefix = "@README ";
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) != 0 || line.size() <= prefix.size() || line.back() != '@') {
      out += replaced(line, keys) + "\n";
      continue;
    }
    const std::string heading = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    const std::optional<std::string> section = man::sectionOf(readme, heading);
    if (!section) {
      missing = heading;
      return false;
    }
    out += man::roffFromMarkdown(*section);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: make_man_page TEMPLATE README OUTPUT [KEY=VALUE...]\n";
    return 2;
  }
  std::string page;
  std::string readme;
  if (!readFile(argv[1], page) || !readFile(argv[2], readme)) {
    std::cerr << "make_man_page: cannot read " << argv[1] << " or " << argv[2] << "\n";
    return 1;
  }
  Keys keys;
  for (int i = 4; i < argc; ++i) {
    const std::string pair = argv[i];
    const std::size_t equals = pair.find('=');
    if (equals != std::string::npos)
      keys.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
  }
  std::string out;
  std::string missing;
  if (!filled(page, readme, keys, out, missing)) {
    std::cerr << "make_man_page: " << argv[2] << " has no section '" << missing << "'\n";
    return 1;
  }
  std::ofstream file(argv[3], std::ios::binary);
  file << out;
  if (!file.flush()) {
    std::cerr << "make_man_page: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
