#include "text/lists.h"

#include <algorithm>
#include <limits>

#include "text/strings.h"

namespace natjoin {

std::size_t countCommas(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), ','));
}

int32_t countElements(std::string_view text) {
  constexpr std::size_t kMax = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::min(countCommas(text), kMax));
}

std::vector<std::string_view> listElements(std::string_view text, std::size_t n) {
  std::vector<std::string_view> elements;
  forEachElement(text, n, [&](std::string_view element) { elements.push_back(element); });
  return elements;
}

std::vector<std::string> fillTomb(std::string_view text, int32_t n) {
  std::vector<std::string> out(static_cast<std::size_t>(std::max<int32_t>(n, 0)));
  const std::vector<std::string_view> elements = listElements(text, out.size());
  std::copy(elements.begin(), elements.end(), out.begin());
  return out;
}

std::vector<std::string> fillMatrix(std::string_view data, int32_t n, int32_t r) {
  const std::string text = replaceAll(data, " ", "");
  std::vector<std::string> out(static_cast<std::size_t>(std::max<int32_t>(n, 0)));
  // The window is computed in 64 bits, so no row index can overflow it.
  const int64_t first = int64_t{n} * r;  // cells after comma `first` ...
  const int64_t last = first + n;        // ... up to and including comma `last`
  int64_t commas = 0;
  std::size_t start = 0;
  std::size_t filled = 0;
  for (std::size_t i = 0; i < text.size() && filled < out.size(); ++i) {
    if (text[i] != ',') continue;
    ++commas;
    if (first < commas && commas <= last) out[filled++] = text.substr(start, i - start);
    start = i + 1;
  }
  return out;
}

}  // namespace natjoin
