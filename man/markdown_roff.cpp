/*
 * Converts Markdown to roff line by line, with no parse tree: sectionOf cuts a section's body out,
 * and roffFromMarkdown picks a branch for each line by how it starts. Text lines gather in a
 * Paragraph, which is flushed before a heading, table, fence or new item is written, so the output
 * keeps the source order. Inline marks are converted before the line guard is added, because the
 * guard's own backslash must not be escaped.
 */
#include "markdown_roff.h"

#include <cstddef>
#include <sstream>
#include <vector>

namespace man {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // With CRLF input the "\r" would otherwise stay on a heading and spoil sectionOf's exact
    // comparison.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The level of a heading line ("## X" is 2), 0 for any other line.
std::size_t headingLevel(const std::string& line) {
  std::size_t level = 0;
  while (level < line.size() && line[level] == '#')
    ++level;
  // The space is required, so "#tag" and a bare "##" are plain text; callers rely on it when they
  // cut the title at level + 1.
  return level > 0 && level < line.size() && line[level] == ' ' ? level : 0;
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text)
    out += c == '\\' ? std::string("\\e") : std::string(1, c);
  return out;
}

// A line that roff would read as a request starts with "." or "'".
std::string guarded(const std::string& line) {
  // "\&" prints nothing but takes the first column: ".profile" becomes "\&.profile".
  return !line.empty() && (line[0] == '.' || line[0] == '\'') ? "\\&" + line : line;
}

// The text of inline Markdown without the line guard.
std::string inlineRoff(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool image = text[i] == '!' && i + 1 < text.size() && text[i + 1] == '[';
    if (text[i] == '`') {
      // Code is escaped but not searched for links; a backtick without a partner falls through and
      // is kept as text.
      const std::size_t end = text.find('`', i + 1);
      if (end != std::string::npos) {
        out += "\\fB" + escaped(text.substr(i + 1, end - i - 1)) + "\\fR";
        i = end;
        continue;
      }
    } else if (image || text[i] == '[') {
      const std::size_t open = image ? i + 1 : i;
      const std::size_t middle = text.find("](", open);
      const std::size_t end = middle == std::string::npos ? middle : text.find(')', middle);
      if (end != std::string::npos) {
        // The recursion lets code inside link text come out bold; no guard is added, as the text
        // may land in mid-line.
        if (!image) out += inlineRoff(text.substr(open + 1, middle - open - 1));
        i = end;
        continue;
      }
    }
    out += escaped(std::string(1, text[i]));
  }
  return out;
}

bool isTableLine(const std::string& line) {
  return startsWith(line, "|");
}

bool isTableRule(const std::string& line) {
  return line.find_first_not_of("|-: ") == std::string::npos;
}

// The row must start with "|" after trimming, since substr(1) throws on an empty string. "| a | b
// |" gives "a" and "b".
std::vector<std::string> cellsOf(const std::string& row) {
  std::vector<std::string> cells;
  std::string body = trimmed(row).substr(1);
  if (!body.empty() && body.back() == '|') body.pop_back();
  std::istringstream in(body);
  for (std::string cell; std::getline(in, cell, '|');)
    cells.push_back(trimmed(cell));
  return cells;
}

// One table row as a tagged paragraph: the first cell is the tag, the
// others follow on lines of their own.
std::string tableEntry(const std::string& row) {
  const std::vector<std::string> cells = cellsOf(row);
  if (cells.empty()) return "";
  std::string out = ".TP\n" + guarded("\\fB" + inlineRoff(cells[0]) + "\\fR") + "\n";
  for (std::size_t i = 1; i < cells.size(); ++i) {
    if (i > 1) out += ".br\n";
    out += roffLine(cells[i]) + "\n";
  }
  return out;
}

// Collects paragraph and list item lines, and writes each as one roff line.
struct Paragraph {
  std::string text;
  bool item = false;

  // With no text gathered this writes nothing, so it may be called at every possible paragraph
  // end.
  void flush(std::string& out) {
    const std::string line = roffLine(text);
    if (!line.empty()) out += (item ? ".IP \\(bu 2\n" : ".PP\n") + line + "\n";
    text.clear();
    item = false;
  }
  void add(const std::string& line) { text += (text.empty() ? "" : " ") + trimmed(line); }
};

}  // namespace

std::optional<std::string> sectionOf(const std::string& markdown, const std::string& heading) {
  std::size_t level = 0;
  bool fenced = false;
  std::string body;
  for (const std::string& line : linesOf(markdown)) {
    if (startsWith(line, "```")) fenced = !fenced;
    // A "# comment" inside a fenced block must neither start nor end a section.
    const std::size_t lineLevel = fenced || startsWith(line, "```") ? 0 : headingLevel(line);
    if (level == 0) {
      if (lineLevel > 0 && line.substr(lineLevel + 1) == heading) level = lineLevel;
      continue;
    }
    if (lineLevel > 0 && lineLevel <= level) break;
    body += line + "\n";
  }
  // Tells a heading that was not found from a section that is empty, which returns "".
  if (level == 0) return std::nullopt;
  return body;
}

std::string roffLine(const std::string& text) {
  return guarded(inlineRoff(trimmed(text)));
}

std::string roffFromMarkdown(const std::string& markdown) {
  std::string out;
  Paragraph paragraph;
  bool fenced = false;
  bool inTable = false;
  for (const std::string& line : linesOf(markdown)) {
    if (startsWith(line, "```")) {
      paragraph.flush(out);
      // The flag still holds the state before this line: true means that this fence closes the
      // block.
      out += fenced ? ".fi\n.RE\n" : ".PP\n.RS 4\n.nf\n";
      fenced = !fenced;
    } else if (fenced) {
      out += guarded(escaped(line)) + "\n";
    } else if (isTableLine(line)) {
      paragraph.flush(out);
      // The first line of a table finds inTable false, so the header row is dropped; of a header,
      // a rule and one row, just the last makes an entry.
      if (inTable && !isTableRule(line)) out += tableEntry(line);
      inTable = true;
      // Skips the reset below, which ends the table at any other line.
      continue;
    } else if (trimmed(line).empty()) {
      paragraph.flush(out);
    } else if (headingLevel(line) > 0) {
      paragraph.flush(out);
      out += ".SS " + roffLine(line.substr(headingLevel(line) + 1)) + "\n";
    } else if (startsWith(line, "- ")) {
      paragraph.flush(out);
      paragraph.item = true;
      paragraph.add(line.substr(2));
    } else {
      paragraph.add(line);
    }
    inTable = false;
  }
  paragraph.flush(out);
  // Closes a fence left open, or no-fill mode and the indent would run on into the text that
  // follows.
  if (fenced) out += ".fi\n.RE\n";
  return out;
}

}  // namespace man
