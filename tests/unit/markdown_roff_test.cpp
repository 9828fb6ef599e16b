/*
 * Checks the steps that turn a Markdown readme into roff for a manual page. sectionOf cuts out the
 * text below one heading, roffLine converts a single line with its inline markup, and
 * roffFromMarkdown turns paragraphs, code, lists, headings and tables into requests. Outputs are
 * compared whole, so line ends count as well.
 */
#include "markdown_roff.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace man {
namespace {

TEST(SectionOf, EndsAtTheNextHeadingOfItsLevelOrAbove) {
  const std::string readme =
      "# Tool\nintro\n## Use\nuse it\n### Detail\nmore\n## Next\nnext\n# Top\n";
  EXPECT_EQ(sectionOf(readme, "Use"), "use it\n### Detail\nmore\n");
  EXPECT_EQ(sectionOf(readme, "Detail"), "more\n");
  // A heading with nothing below it gives an empty string, which callers can tell from the nullopt
  // of a missing heading.
  EXPECT_EQ(sectionOf(readme, "Top"), "");
  EXPECT_EQ(sectionOf(readme, "Missing"), std::nullopt);
  EXPECT_EQ(sectionOf(readme, "Us"), std::nullopt);
}

TEST(SectionOf, HashesInsideCodeAreNoHeadings) {
  // The fenced "## B" must neither end section A nor be found as section B.
  const std::string readme = "## A\n```\n# comment\n## B\n```\nafter\n## B\nb\n";
  EXPECT_EQ(sectionOf(readme, "A"), "```\n# comment\n## B\n```\nafter\n");
  EXPECT_EQ(sectionOf(readme, "B"), "b\n");
}

TEST(RoffLine, EscapesWhatRoffWouldReadAsCommands) {
  // In roff `\e` prints a backslash, and the zero-width `\&` keeps a leading dot or quote from
  // starting a request. Markup that is never closed passes through as plain text.
  const std::pair<std::string, std::string> cases[] = {
      {"shown as `\\xc2\\xa0` bytes", "shown as \\fB\\exc2\\exa0\\fR bytes"},
      {"a \\ b", "a \\e b"},
      {".hidden request", "\\&.hidden request"},
      {"'quoted start", "\\&'quoted start"},
      {"[doc/format.md](doc/format.md#x) lists them", "doc/format.md lists them"},
      {"[`a`](b)", "\\fBa\\fR"},
      {"![The page](doc/page.png)", ""},
      {"unclosed `tick and [bracket", "unclosed `tick and [bracket"},
      {"  padded  ", "padded"},
  };
  for (const auto& [markdown, roff] : cases)
    EXPECT_EQ(roffLine(markdown), roff) << markdown;
}

TEST(RoffFromMarkdown, TurnsBlocksIntoRequests) {
  // A fence left open is still closed with .fi and .RE, or the rest of the page would stay
  // unfilled and indented. In a table the heading and dash rows vanish, and each remaining row's
  // first cell becomes the bold tag of a .TP entry.
  const std::pair<std::string, std::string> cases[] = {
      {"one\ntwo\n\nthree\n", ".PP\none two\n.PP\nthree\n"},
      {"```\n.x \\n\n\n```\n", ".PP\n.RS 4\n.nf\n\\&.x \\en\n\n.fi\n.RE\n"},
      {"```\nnever closed\n", ".PP\n.RS 4\n.nf\nnever closed\n.fi\n.RE\n"},
      {"- first\n  goes on\n- second\n", ".IP \\(bu 2\nfirst goes on\n.IP \\(bu 2\nsecond\n"},
      {"### Windows\ntext\n", ".SS Windows\n.PP\ntext\n"},
      {"![shot](doc/page.png)\n", ""},
      {"| Status | Message | Meaning |\n|---|---|---|\n| 0 | (none) | fine |\n"
       "| 2 | `A` | bad \\ file |\n",
       ".TP\n\\fB0\\fR\n(none)\n.br\nfine\n.TP\n\\fB2\\fR\n\\fBA\\fR\n.br\nbad \\e file\n"},
  };
  for (const auto& [markdown, roff] : cases)
    EXPECT_EQ(roffFromMarkdown(markdown), roff) << markdown;
}

}  // namespace
}  // namespace man
