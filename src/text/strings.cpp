#include "text/strings.h"

namespace natjoin {

namespace {

bool occursAt(std::string_view text, std::size_t pos, std::string_view pattern) {
  return text.size() - pos >= pattern.size() && text.compare(pos, pattern.size(), pattern) == 0;
}

// The scan with a non-empty replacement, done on a working copy. No caller of
// the tool passes one; it exists so that the function keeps its full meaning.
std::string replaceAllInserting(std::string_view text, std::string_view pattern,
                                std::string_view replacement) {
  std::string work(text);
  for (std::size_t i = 0; i < work.size(); ++i) {
    if (occursAt(work, i, pattern)) work.replace(i, pattern.size(), replacement);
  }
  return work;
}

}  // namespace

bool isContain(std::string_view text, std::string_view pattern) {
  return !text.empty() && text.find(pattern) != std::string_view::npos;
}

void appendRemovingAll(std::string& out, std::string_view text, std::string_view pattern) {
  if (pattern.empty()) {
    out.append(text);
    return;
  }
  // `pos` is where the scan stands in `text`; everything before it is final.
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t hit = text.find(pattern, pos);
    if (hit == std::string_view::npos) break;
    out.append(text, pos, hit - pos);
    pos = hit + pattern.size();
    // The character that moves up into the removed place is not examined.
    if (pos < text.size()) out.push_back(text[pos++]);
  }
  if (pos < text.size()) out.append(text, pos, std::string_view::npos);
}

std::string replaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement) {
  if (!replacement.empty()) return replaceAllInserting(text, pattern, replacement);
  std::string out;
  out.reserve(text.size());
  appendRemovingAll(out, text, pattern);
  return out;
}

std::string replaceES(std::string_view text) {
  std::string out = replaceAll(text, " ", "");
  out = replaceAll(out, "(", "");
  out = replaceAll(out, ")", "");
  // The last removal goes into a string with room for the comma, which
  // would otherwise double the string's capacity.
  std::string normalised;
  normalised.reserve(out.size() + 1);
  appendRemovingAll(normalised, out, "\t");
  normalised.push_back(',');
  return normalised;
}

}  // namespace natjoin
