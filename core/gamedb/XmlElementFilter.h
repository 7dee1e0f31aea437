#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zk {

// An element a reader needs, and the attributes it reads of it (none
// named: all of them).
struct TKeptElement {
  std::string Name;
  std::vector<std::string> Attributes;
};

// A streaming cut of an XML document down to what a reader needs: the kept
// elements pass with their text and the attributes asked for (spelled as
// they stand); every other element is dropped with all it contains; the prolog
// (XML declaration, document type with its internal subset) passes; comments
// are dropped. The XML parser behind it then tokenizes a small part of a
// large document. Bytes arrive in chunks of any size: an unfinished tag or
// section waits for the next chunk.
class TXmlElementFilter {
 public:
  explicit TXmlElementFilter(std::vector<TKeptElement> keep) : keep_(std::move(keep)) {}
  // Appends the filtered bytes of chunk (after what was held back) to out.
  void Feed(std::string_view chunk, std::string& out);
  // The bytes held back at the end of the document (unfinished markup),
  // passed as they are so that the parser reports them.
  void Finish(std::string& out);

 private:
  // Filters from the start of text; returns how many bytes were consumed.
  size_t Filter(std::string_view text, std::string& out);
  const TKeptElement* Kept(std::string_view name) const;

  std::vector<TKeptElement> keep_;
  std::string held_;   // unfinished markup from the previous chunk
  int dropDepth_ = 0;  // depth inside a dropped element, 0 outside
};

}  // namespace zk
