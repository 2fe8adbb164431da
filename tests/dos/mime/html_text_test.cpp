// HTML as a reader of plain text sees it: the renderer's table of cases,
// from what composers send to what broken mail holds.
#include "dos/mime/html_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace dos::mime {
namespace {

using Lines = std::vector<std::string>;

// Each case gives a piece of HTML and the exact lines it must turn into, empty ones included.
TEST(HtmlTextTest, Table) {
  struct Case {
    const char* name;
    std::string html;
    // Lines without their line ends. An empty string is an empty line on the page, and an empty
    // list means there is nothing to show.
    Lines text;
  };
  // Some expected strings are split in two because a hex escape takes every hex digit after it:
  // "\xac" followed directly by 5 would be read as one escape. Of the numeric references, 150
  // becomes the dash U+2013, while 0 and x110000, one past the last code point 10FFFF, become
  // U+FFFD. Empty lines do not pile up: Outlook's paragraph holding only a no-break space leaves
  // one empty line between Hi and Bye, and markup without text leaves none. A > inside a closed
  // quote belongs to the attribute, but a quote that never closes does not swallow the text behind
  // the tag.
  const Case cases[] = {
      {"plain text", "Hello world", {"Hello world"}},
      {"tags out, blanks folded",
       "<b>Hello</b>\n   <i>world</i>",
       {"Hello world"}},
      {"paragraphs are separated by an empty line",
       "<p>One</p><p>Two</p>\n<p>Three</p>",
       {"One", "", "Two", "", "Three"}},
      {"br ends a line, two leave an empty one",
       "a<br>b<br/>c<br><br>d<BR >e",
       {"a", "b", "c", "", "d", "e"}},
      {"divs are lines; an empty div with a br is an empty line",
       "<div>one</div><div><br></div><div>two</div>",
       {"one", "", "two"}},
      {"headings stand apart", "<h1>Title</h1>text", {"Title", "", "text"}},
      {"entities",
       "&lt;tag&gt; &amp; &quot;q&quot; &#39;s&#x27; caf&eacute; &euro;5 "
       "&#8211; &hellip;",
       {"<tag> & \"q\" 's' caf\xc3\xa9 \xe2\x82\xac"
        "5 \xe2\x80\x93 "
        "\xe2\x80\xa6"}},
      {"entities without their semicolon, and ones that are none",
       "a &amp b &lt c &unknown; &; & d &#; AT&T",
       {"a & b < c &unknown; &; & "
        "d &#; AT&T"}},
      {"numeric references in 128-159 are Windows-1252's",
       "&#150; &#147;x&#148; &#0; &#x110000;",
       {"\xe2\x80\x93 \xe2\x80\x9cx\xe2\x80\x9d \xef\xbf\xbd \xef\xbf\xbd"}},
      {"a no-break space is a blank that does not fold",
       "a&nbsp;&nbsp;b",
       {"a  b"}},
      {"links keep their text and their address",
       "See <a href=\"https://example.org/x?a=1&amp;b=2\">the page</a>.",
       {"See the page <https://example.org/x?a=1&b=2>."}},
      {"a link whose text is its address is shown once",
       "<a href='https://example.org/'>https://example.org/</a>",
       {"https://example.org/"}},
      {"mailto links, anchors and scripts",
       "<a href=\"mailto:bob@example.org\">bob@example.org</a> "
       "<a href=\"#top\">top</a> <a href=\"javascript:x()\">run</a> "
       "<a href=\"mailto:a@example.org\">Ann</a>",
       {"bob@example.org top run Ann <a@example.org>"}},
      {"a link with no text shows its address",
       "<a href=\"https://example.org/\"><img src=\"cid:x\"></a>",
       {"https://example.org/"}},
      {"images show their alt text",
       "<img src=\"cid:logo\" alt=\"Company logo\"> and <img src=x alt=\"\">",
       {"[Company logo] and"}},
      {"scripts, styles, the title and comments are dropped",
       "<html><head><title>T</title><style>p {color: red}</style></head>"
       "<body><script>alert('<p>x</p>')</script><!-- a <b>comment</b> -->"
       "<p>Body</p></body></html>",
       {"Body"}},
      {"a head never closed hides only up to the body",
       "<html><head><meta charset=utf-8><body>Text</body>",
       {"Text"}},
      {"lists",
       "<ul><li>one</li><li>two</li></ul>after",
       {"* one", "* two", "after"}},
      {"nested and numbered lists",
       "<ol><li>first<ul><li>inner</li></ul></li><li>second</li></ol>",
       {"1. first", "  * inner", "2. second"}},
      {"table rows are lines, cells are separated",
       "<table><tr><td>Name</td><td>Value</td></tr>"
       "<tr><th>a</th><td>1</td></tr></table>",
       {"Name Value", "a 1"}},
      {"pre keeps its lines and blanks",
       "<pre>  x  = 1\n\n  y = 2</pre>after",
       {"  x  = 1", "", "  y = 2", "", "after"}},
      {"a horizontal rule",
       "above<hr>below",
       {"above", "----------------------------------------", "below"}},
      {"a doctype and an XML declaration",
       "<?xml version=\"1.0\"?><!DOCTYPE html><p>x</p>",
       {"x"}},
      {"a stray < is text",
       "1 < 2 and 3 <> 4 and a <3",
       {"1 < 2 and 3 <> 4 "
        "and a <3"}},
      {"a tag cut at the end", "text <a href=\"https://x", {"text"}},
      {"an unclosed comment drops the rest", "keep <!-- lost", {"keep"}},
      {"an unclosed script drops the rest", "keep<script>lost", {"keep"}},
      {"a > inside a quoted attribute",
       "<a title=\"a>b\" href=\"u\">t</a>",
       {"t <u>"}},
      {"a quote never closed inside a tag", "<p class=\"x>text</p>", {"text"}},
      {"upper-case tags and attributes",
       "<P>One</P><A HREF=\"u\">t</A>",
       {"One", "", "t <u>"}},
      {"bytes that are no UTF-8 are kept", "caf\xe9", {"caf\xe9"}},
      {"empty", "", {}},
      {"only markup", "<p><br></p><div></div>", {}},
      {"Outlook's empty paragraphs",
       "<p class=MsoNormal>Hi<o:p></o:p></p><p class=MsoNormal>"
       "<o:p>&nbsp;</o:p></p><p class=MsoNormal>Bye<o:p></o:p></p>",
       {"Hi", "", "Bye"}},
  };
  for (const Case& c : cases) {
    // Names the case in a failure, as the loop runs them all from one place.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HtmlToText(c.html), c.text);
  }
}

// Random HTML-ish bytes: the renderer always ends, and its lines hold no
// line end, no trailing blank, and never two empty lines in a row.
TEST(HtmlTextTest, RandomInputGivesWellFormedLines) {
  // Mostly openings without their ends and ends without their openings, so that joining them at
  // random gives cut tags, unclosed quotes, half entities and badly nested lists. The lone \xff is
  // not valid UTF-8, and \r and \n test that raw line ends never reach a line, even out of a pre
  // block.
  const std::string pieces[] = {
      "<",      ">",      "</",       "<p>",       "<br>",      "<a href=\"",
      "\"",     "'",      "&",        "&amp;",     "&#",        "&#x",
      ";",      " ",      "\n",       "\r",        "<!--",      "-->",
      "<pre>",  "</pre>", "<script>", "</script>", "<li>",      "<ol>",
      "</ul>",  "text",   "\xc3\xa9", "\xff",      "<img alt=", "<head>",
      "<body>", "=",      "/",        "<td>",      "<!",        "<?"};
  // A fixed seed: std::mt19937 gives the same numbers on every platform, so a failing round fails
  // again on the next run.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string html;
    // From 0 to 39 pieces, so the empty input comes up too.
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      html += pieces[random() % std::size(pieces)];
    }
    // Shows the generated input with a failure; it is the only record of what the round was made
    // of.
    SCOPED_TRACE(html);
    const Lines lines = HtmlToText(html);
    // These checks hold for whatever the input was, as there is no expected text for random markup
    // to compare with.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos);
      // The test for empty comes first because back() on an empty string is undefined. Only a
      // blank counts here, not a tab.
      EXPECT_TRUE(lines[i].empty() || lines[i].back() != ' ');
      // The first line has none before it to compare with.
      if (i > 0) {
        EXPECT_FALSE(lines[i].empty() && lines[i - 1].empty());
      }
    }
    // Input such as a lone comment may give no lines at all, and front() and back() need at least
    // one.
    if (!lines.empty()) {
      // Empty lines only stand between lines of text: the space a paragraph asks for around itself
      // must not show at the top or the bottom.
      EXPECT_FALSE(lines.front().empty());
      EXPECT_FALSE(lines.back().empty());
    }
  }
}

}  // namespace
}  // namespace dos::mime
