// The manual page is made from the README, so that the two cannot tell a
// user different things: these functions turn the small part of Markdown
// the README uses into man(7) roff.
//
// Understood: "#" headings (a section ends at the next heading of its level
// or above), paragraphs, fenced code blocks, "- " list items, tables (one
// entry per row, headed by its first cell), `code` spans, [text](target)
// links (the text is kept) and images (dropped). Anything else is text.
#pragma once

#include <optional>
#include <string>

namespace man {

// The body of the section headed `heading` (without the "#" marks), up to
// the next heading of the same level or above; nothing when no heading of
// that text exists.
//   sectionOf("# A\nx\n## B\ny\n# C\n", "B") == "y\n"
std::optional<std::string> sectionOf(const std::string& markdown, const std::string& heading);

// One line of text with its roff escapes: backslashes doubled as \e, a
// leading "." or "'" guarded, `code` in bold, links reduced to their text.
//   roffLine("see `a\\b`") == "see \\fBa\\eb\\fR"
std::string roffLine(const std::string& text);

// A Markdown body as roff requests and text, ending with a line end.
//   roffFromMarkdown("Hi\nthere.\n") == ".PP\nHi there.\n"
std::string roffFromMarkdown(const std::string& markdown);

}  // namespace man
