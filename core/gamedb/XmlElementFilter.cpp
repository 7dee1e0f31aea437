#include "gamedb/XmlElementFilter.h"

#include <algorithm>
#include <cstring>

namespace zk {
namespace {

constexpr size_t kNotFound = std::string_view::npos;

// End of a start or end tag opened at 0: the position of its '>', skipping
// quoted attribute values; kNotFound when the text ends first.
size_t TagEnd(std::string_view text) {
  // Fast path: the first '>' closes the tag when the double quotes before it
  // pair up and there is no single quote.
  size_t gt = text.find('>', 1);
  if (gt == kNotFound) return kNotFound;
  const std::string_view tag = text.substr(0, gt);
  if (tag.find('\'') == kNotFound && std::count(tag.begin(), tag.end(), '"') % 2 == 0) return gt;
  char quote = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return kNotFound;
}

// End of a document type declaration opened at 0: its '>' outside the
// internal subset's brackets and outside quotes.
size_t DoctypeEnd(std::string_view text) {
  char quote = 0;
  int brackets = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      return i;
    }
  }
  return kNotFound;
}

// Position just past terminator, searched from from; kNotFound when absent.
size_t PastTerminator(std::string_view text, size_t from, std::string_view terminator) {
  const size_t at = text.find(terminator, from);
  return at == kNotFound ? kNotFound : at + terminator.size();
}

bool IsNameEnd(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

}  // namespace

const TKeptElement* TXmlElementFilter::Kept(std::string_view name) const {
  for (const TKeptElement& element : keep_)
    if (element.Name == name) return &element;
  return nullptr;
}

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Appends the start tag with only the wanted attributes, each spelled as it
// stands. A tag it cannot take apart is appended whole, for the parser to
// judge.
void AppendWithAttributes(std::string_view tag, size_t nameEnd, const TKeptElement& element,
                          std::string& out) {
  const size_t mark = out.size();
  out.append(tag.data(), nameEnd);
  size_t i = nameEnd;
  for (;;) {
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    if (i >= tag.size() || tag[i] == '/' || tag[i] == '>') break;
    const size_t start = i;
    while (i < tag.size() && tag[i] != '=' && !IsBlank(tag[i]) && tag[i] != '>') ++i;
    const std::string_view name = tag.substr(start, i - start);
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') break;
    ++i;
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    const size_t close =
        i < tag.size() && (tag[i] == '"' || tag[i] == '\'') ? tag.find(tag[i], i + 1) : kNotFound;
    if (close == kNotFound) {
      out.resize(mark);
      out.append(tag);
      return;
    }
    if (std::find(element.Attributes.begin(), element.Attributes.end(), name) !=
        element.Attributes.end()) {
      out += ' ';
      out.append(tag.data() + start, close + 1 - start);
    }
    i = close + 1;
  }
  out.append(tag.size() >= 2 && tag[tag.size() - 2] == '/' ? "/>" : ">");
}

}  // namespace

void TXmlElementFilter::Feed(std::string_view chunk, std::string& out) {
  if (held_.empty()) {
    const size_t used = Filter(chunk, out);
    held_.assign(chunk.substr(used));
    return;
  }
  held_.append(chunk);
  const size_t used = Filter(held_, out);
  held_.erase(0, used);
}

void TXmlElementFilter::Finish(std::string& out) {
  out += held_;
  held_.clear();
}

size_t TXmlElementFilter::Filter(std::string_view text, std::string& out) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t lt = text.find('<', pos);
    const size_t textEnd = lt == kNotFound ? text.size() : lt;
    if (dropDepth_ == 0) out.append(text.data() + pos, textEnd - pos);
    if (lt == kNotFound) return text.size();
    const std::string_view rest = text.substr(lt);
    size_t end = kNotFound;  // just past the markup at lt
    bool keep = dropDepth_ == 0;
    if (rest.size() < 9) return lt;  // too short to tell the kind: wait
    if (rest.compare(0, 4, "<!--") == 0) {
      end = PastTerminator(rest, 4, "-->");
      keep = false;
    } else if (rest.compare(0, 9, "<![CDATA[") == 0) {
      end = PastTerminator(rest, 9, "]]>");
    } else if (rest[1] == '?') {
      end = PastTerminator(rest, 2, "?>");
    } else if (rest[1] == '!') {
      const size_t close = DoctypeEnd(rest);
      end = close == kNotFound ? kNotFound : close + 1;
    } else if (rest[1] == '/') {
      const size_t close = TagEnd(rest);
      if (close != kNotFound) {
        end = close + 1;
        if (dropDepth_ > 0) --dropDepth_;
      }
    } else {
      const size_t close = TagEnd(rest);
      if (close != kNotFound) {
        end = close + 1;
        const bool selfClosing = rest[close - 1] == '/';
        size_t nameEnd = 1;
        while (nameEnd < close && !IsNameEnd(rest[nameEnd])) ++nameEnd;
        if (dropDepth_ > 0) {
          if (!selfClosing) ++dropDepth_;
        } else if (const TKeptElement* element = Kept(rest.substr(1, nameEnd - 1)); !element) {
          keep = false;
          if (!selfClosing) dropDepth_ = 1;
        } else if (!element->Attributes.empty()) {
          keep = false;
          AppendWithAttributes(rest.substr(0, end), nameEnd, *element, out);
        }
      }
    }
    if (end == kNotFound) return lt;  // unfinished: wait for more
    if (keep) out.append(rest.data(), end);
    pos = lt + end;
  }
  return pos;
}

}  // namespace zk
