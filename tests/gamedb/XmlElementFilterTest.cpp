/*
 * Tests TXmlElementFilter, which cuts an XML stream down to named elements as it is fed. Text
 * arrives through Feed in pieces of any size, and Finish flushes whatever is still held. The
 * prolog, DOCTYPE and CDATA pass through, while comments and unnamed elements are dropped together
 * with everything inside them. An element given with no attribute list keeps all of its
 * attributes; one given a list keeps only those.
 */
#include "gamedb/XmlElementFilter.h"

#include <gtest/gtest.h>

#include <string>

namespace zk {
namespace {

// Feeds the text in slices of piece bytes, the last one possibly shorter. Equal output for every
// slice size shows that the filter carries its parsing state across Feed calls.
std::string FilterInPieces(const std::string& xml, size_t piece) {
  // The empty attribute lists keep every attribute of these four elements.
  TXmlElementFilter filter({{"mame", {}}, {"machine", {}}, {"description", {}}, {"rom", {}}});
  std::string out;
  for (size_t at = 0; at < xml.size(); at += piece)
    filter.Feed(std::string_view(xml).substr(at, piece), out);
  filter.Finish(out);
  return out;
}

TEST(XmlElementFilter, KeepsTheNamedElementsWhateverTheChunking) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"prolog with an internal subset",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE mame [\n<!ELEMENT mame (machine+)>\n"
       "<!ATTLIST rom status (good|nodump) \"good\">\n]>\n<mame build=\"1\">\n</mame>\n",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE mame [\n<!ELEMENT mame (machine+)>\n"
       "<!ATTLIST rom status (good|nodump) \"good\">\n]>\n<mame build=\"1\">\n</mame>\n"},
      {"dropped elements with their children and text",
       "<mame><machine name=\"a\"><description>A &amp; B</description>"
       "<input players=\"2\"><control type=\"joy\"/></input>"
       "<dipswitch name=\"x\"><dipvalue name=\"on\" value=\"1\">text</dipvalue></dipswitch>"
       "<rom name=\"r\" crc=\"1\"/><chip type=\"cpu\"/></machine></mame>",
       "<mame><machine name=\"a\"><description>A &amp; B</description>"
       "<rom name=\"r\" crc=\"1\"/></machine></mame>"},
      {"a kept name inside a dropped element",
       "<mame><softwarelist name=\"s\"><rom name=\"inner\"/></softwarelist></mame>",
       "<mame></mame>"},
      {"quotes hiding '>' and '/'",
       "<mame><machine name=\"a>b\"><sample name='x>/'/><rom name=\"c'>\"/></machine></mame>",
       "<mame><machine name=\"a>b\"><rom name=\"c'>\"/></machine></mame>"},
      {"comments go, character data stays",
       "<mame><!-- <machine name=\"ghost\"> --><machine name=\"m\">"
       "<description><![CDATA[x <y>]]></description></machine></mame>",
       "<mame><machine name=\"m\"><description><![CDATA[x <y>]]></description></machine></mame>"},
      {"unfinished markup is passed for the parser to report",
       "<mame><machine name=", "<mame><machine name="},
  };
  for (const Case& c : cases) {
    // Slices of 1 and 2 bytes split every tag, quote and entity, while 4096 passes each input
    // whole.
    for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{4096}})
      EXPECT_EQ(FilterInPieces(c.in, piece), c.out) << c.what << ", pieces of " << piece;
  }
}

// Kept attributes keep their own spacing and quotes, as in crc = 'x&amp;'. The tab and newline
// between attributes become a single blank. A tag whose attributes cannot be read, like broken=,
// is passed unchanged.
TEST(XmlElementFilter, KeepsOnlyTheAttributesAskedFor) {
  TXmlElementFilter filter({{"mame", {}}, {"rom", {"name", "crc"}}});
  std::string out;
  filter.Feed(
      "<mame><rom name=\"a b\" size=\"1\" crc = 'x&amp;' sha1=\"z\"/>"
      "<rom\tsha1=\"z\"\n name=\"c\"></rom><rom broken=/></mame>",
      out);
  filter.Finish(out);
  EXPECT_EQ(out,
            "<mame><rom name=\"a b\" crc = 'x&amp;'/><rom name=\"c\"></rom><rom broken=/></mame>");
}

}  // namespace
}  // namespace zk
