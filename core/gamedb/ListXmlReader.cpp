// The game list of emulators that describe their machines in XML only
// (-listxml), read in one streaming pass into the same model as the text
// list: each <machine> with at least one <rom> is one entry; a rom without
// a known dump (status="nodump" or no crc) has the CRC "00000000".
#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "gamedb/GamesList.h"
#include "gamedb/XmlElementFilter.h"
#include "platform/ProcessRunner.h"
#include "util/Errors.h"
#include "util/TextCompare.h"

namespace zk {
namespace {

struct Machine {
  std::string Name;
  std::string CloneOf;
  std::string Description;
  std::vector<std::pair<std::string, std::string>> Roms;  // file name (lower case), CRC
};

class ListXmlParser {
 public:
  ListXmlParser(TGamesList& games, std::uint64_t fileSize) : games_(games), fileSize_(fileSize) {
    parser_ = XML_ParserCreate(nullptr);
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &ListXmlParser::Start, &ListXmlParser::End);
    XML_SetCharacterDataHandler(parser_, &ListXmlParser::Text);
  }
  ~ListXmlParser() { XML_ParserFree(parser_); }
  ListXmlParser(const ListXmlParser&) = delete;
  ListXmlParser& operator=(const ListXmlParser&) = delete;

  XML_Parser Parser() const { return parser_; }
  std::uint64_t BytesRead = 0;  // of the file, for progress

 private:
  static const char* Attribute(const XML_Char** attributes, std::string_view name) {
    for (int i = 0; attributes[i]; i += 2)
      if (name == attributes[i]) return attributes[i + 1];
    return nullptr;
  }

  static void Start(void* self, const XML_Char* element, const XML_Char** attributes) {
    auto* p = static_cast<ListXmlParser*>(self);
    ++p->depth_;
    const std::string_view tag = element;
    if (tag == "machine" || tag == "game") {
      const char* name = Attribute(attributes, "name");
      const char* cloneOf = Attribute(attributes, "cloneof");
      p->machine_ = Machine{name ? name : "", cloneOf ? cloneOf : "", {}, {}};
      p->machineDepth_ = p->depth_;
    } else if (p->machineDepth_ && p->depth_ == p->machineDepth_ + 1) {
      if (tag == "description") {
        p->inDescription_ = true;
      } else if (tag == "rom") {
        const char* name = Attribute(attributes, "name");
        const char* crc = Attribute(attributes, "crc");
        const char* status = Attribute(attributes, "status");
        const bool noDump = !crc || (status && std::string_view(status) == "nodump");
        p->machine_.Roms.emplace_back(FoldCase(name ? name : ""), noDump ? kNoDumpCrc : crc);
      }
    }
  }

  static void End(void* self, const XML_Char* /*element*/) {
    auto* p = static_cast<ListXmlParser*>(self);
    if (p->depth_ == p->machineDepth_) {
      p->machineDepth_ = 0;
      p->AddMachine();
    }
    p->inDescription_ = false;
    --p->depth_;
  }

  static void Text(void* self, const XML_Char* text, int length) {
    auto* p = static_cast<ListXmlParser*>(self);
    if (p->inDescription_) p->machine_.Description.append(text, static_cast<size_t>(length));
  }

  void AddMachine() {
    // A list read from a pipe has no size to measure progress against.
    if (fileSize_ > 0)
      games_.ReportProgress(static_cast<int>(BytesRead * 1000 / (fileSize_ + 1)), 1000);
    games_.ReportCounts();
    if (machine_.Roms.empty()) return;
    TClone* clone = games_.GameOfEntry(machine_.Name, machine_.Description, machine_.CloneOf)
                        ->AddClone(machine_.Name, machine_.Description);
    for (const auto& [name, crc] : machine_.Roms) games_.LinkListedRom(clone, crc, name);
  }

  TGamesList& games_;
  std::uint64_t fileSize_;
  XML_Parser parser_;
  Machine machine_;
  int depth_ = 0;
  int machineDepth_ = 0;  // depth of the open <machine>, 0 outside one
  bool inDescription_ = false;
};

}  // namespace

namespace {

// Streams a document through the filter into the parser. read fills a
// buffer and returns the bytes it gave, 0 at the end, -1 on a read error.
void StreamListXml(TGamesList& games, std::uint64_t size, const std::string& name,
                   const std::function<ssize_t(char*, size_t)>& read) {
  ListXmlParser reader(games, size);
  // Most of the list describes inputs, chips, displays and the like: only
  // machines, their descriptions and roms reach the parser.
  TXmlElementFilter filter({{"mame", {"build"}},
                            {"machine", {"name", "cloneof"}},
                            {"game", {"name", "cloneof"}},
                            {"description", {}},
                            {"rom", {"name", "crc", "status"}}});
  std::string chunk(1 << 20, '\0');
  std::string filtered;
  for (;;) {
    const ssize_t n = read(chunk.data(), chunk.size());
    if (n < 0) throw EZkError("Cannot read the game list " + name + ": " + std::strerror(errno));
    filtered.clear();
    if (n > 0)
      filter.Feed(std::string_view(chunk.data(), static_cast<size_t>(n)), filtered);
    else
      filter.Finish(filtered);
    reader.BytesRead += static_cast<std::uint64_t>(n);
    if (XML_Parse(reader.Parser(), filtered.data(), static_cast<int>(filtered.size()), n == 0) !=
        XML_STATUS_OK)
      throw EZkError("Cannot read the game list " + name + ": line " +
                     std::to_string(XML_GetCurrentLineNumber(reader.Parser())) + ": " +
                     XML_ErrorString(XML_GetErrorCode(reader.Parser())));
    if (n == 0) return;
  }
}

}  // namespace

void TGamesList::ReadListXml(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EZkError("Cannot open file " + path + ": " + std::strerror(errno));
  struct Closer {
    int Fd;
    ~Closer() { ::close(Fd); }
  } closer{fd};
  struct stat st {};
  ::fstat(fd, &st);
  StreamListXml(*this, static_cast<std::uint64_t>(st.st_size), path,
                [fd](char* buffer, size_t len) {
                  ssize_t n = 0;
                  do n = ::read(fd, buffer, len);
                  while (n < 0 && errno == EINTR);
                  return n;
                });
}

bool TGamesList::ReadEmulatorListXml() {
  TPipedProcess process;
  if (!StartWithOutputPipe({MameExe, "-listxml"}, TRunOptions{{}, "/dev/null", {}}, process))
    return false;
  ReportStatus("Extracting Games...");
  WorkList.Clear();
  if (OnVersion) OnVersion(MameVersion);
  FindOrAddGame("neogeo", "Neo-Geo Bios")->AddClone("neogeo", "Neo-Geo Bios");
  // A list that does not parse is reported once the emulator has ended, and
  // only when it ended well: an emulator that fails lists nothing.
  std::exception_ptr error;
  try {
    StreamListXml(*this, 0, WorkDir + "infos.xml", [&process](char* buffer, size_t len) {
      ssize_t n = 0;
      do n = ::read(process.OutputFd, buffer, len);
      while (n < 0 && errno == EINTR);
      return n;
    });
  } catch (...) {
    error = std::current_exception();
  }
  if (FinishPiped(process) != 0) {
    // What was read of a list cut short is dropped: as when the emulator
    // fails before it writes anything, the database stays empty.
    Clear();
    NoDumpRoms.Clear();
    return false;
  }
  if (error) std::rethrow_exception(error);
  return true;
}

void TGamesList::ReadListXmlText(std::string_view xml) {
  size_t at = 0;
  StreamListXml(*this, xml.size(), "(text)", [&](char* buffer, size_t len) {
    const size_t n = std::min(len, xml.size() - at);
    std::memcpy(buffer, xml.data() + at, n);
    at += n;
    return static_cast<ssize_t>(n);
  });
}

}  // namespace zk
