// Whole-list figures for the game-list readers and the cache, one mode per
// process so that each peak memory is its own:
//   xml FILE DIR        XML list -> model -> DIR/games.dat
//   text FILE DIR       old-style text list -> model -> DIR/games.dat
//   cache DIR           DIR/games.dat -> model
//   emulator EXE DIR    version check and LoadGames through the emulator
//   to-text XML TEXT FILTERED_XML
//                       writes the machines the old text format can express
//                       (rom names without blanks, descriptions without
//                       double quotes) as a text list and as XML
// Each prints: mode, sets, clones, roms, wall seconds, peak MiB.
#include <expat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "gamedb/GamesList.h"
#include "util/TextFile.h"

namespace {

using zkbench::PeakMiB;

// The database as the readers leave it, with the header of the real list.
std::unique_ptr<zk::TGamesList> NewGames(const std::string& dir) {
  auto games = std::make_unique<zk::TGamesList>(dir, dir);
  // The version and the emulator path are fixed here, so the xml, text and cache modes never run
  // an emulator.
  games->MameVersion = "MAME v0.251 (unknown)";
  games->MameExe = "/usr/games/mame";
  return games;
}

// Seconds run from the start of main, so each figure covers all of the mode's work up to this
// call.
void Report(const char* mode, const zk::TGamesList& games, double seconds) {
  std::printf("%-9s sets=%d clones=%d roms=%d time_s=%.3f peak_MiB=%.1f\n", mode, games.SetsCount(),
              games.ClonesCount(), games.RomsCount(), seconds, PeakMiB());
}

// ---- converter --------------------------------------------------------------

struct Converter {
  // Size and Crc are kept as the text found in the list; an empty Crc marks a rom with no dump.
  struct Rom {
    std::string Name, Size, Crc;
  };
  struct Machine {
    std::string Name, CloneOf, Description;
    std::vector<Rom> Roms;
    std::string XmlText;  // the machine element as it will be written
  };
  std::ofstream Text, Xml;
  // Depth counts the open elements. MachineDepth is the depth of the open machine element, or 0
  // outside one, so only a machine's direct children are read.
  Machine Current;
  int Depth = 0, MachineDepth = 0;
  bool InDescription = false;
  int Written = 0, Skipped = 0;

  // Replaces &, < and the double quote, which covers element text and double-quoted attributes;
  // A<B & "C" becomes A&lt;B &amp; &quot;C&quot;.
  static std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == '&')
        out += "&amp;";
      else if (c == '<')
        out += "&lt;";
      else if (c == '"')
        out += "&quot;";
      else
        out += c;
    }
    return out;
  }
  // Expat's attribute array alternates names and values and ends with a null pointer; null is
  // returned when the name is absent.
  static const char* Attr(const XML_Char** a, const char* name) {
    for (int i = 0; a[i]; i += 2)
      if (std::string(a[i]) == name) return a[i + 1];
    return nullptr;
  }
  static void Start(void* self, const XML_Char* el, const XML_Char** a) {
    auto* c = static_cast<Converter*>(self);
    ++c->Depth;
    const std::string tag = el;
    if (tag == "machine") {
      c->Current =
          Machine{Attr(a, "name"), Attr(a, "cloneof") ? Attr(a, "cloneof") : "", "", {}, ""};
      c->MachineDepth = c->Depth;
    } else if (c->MachineDepth && c->Depth == c->MachineDepth + 1) {
      if (tag == "description") c->InDescription = true;
      if (tag == "rom") {
        const char* crc = Attr(a, "crc");
        const char* status = Attr(a, "status");
        // A rom without a crc attribute, or with status nodump, gets an empty Crc; a missing size
        // becomes "0".
        const bool noDump = !crc || (status && std::string(status) == "nodump");
        c->Current.Roms.push_back(
            {Attr(a, "name"), Attr(a, "size") ? Attr(a, "size") : "0", noDump ? "" : crc});
      }
    }
  }
  static void End(void* self, const XML_Char*) {
    auto* c = static_cast<Converter*>(self);
    // Only the end tag at the machine's own depth writes it; MachineDepth returning to 0 stops
    // collection outside machines.
    if (c->Depth == c->MachineDepth) {
      c->MachineDepth = 0;
      c->Flush();
    }
    c->InDescription = false;
    --c->Depth;
  }
  static void Chars(void* self, const XML_Char* s, int len) {
    auto* c = static_cast<Converter*>(self);
    if (c->InDescription) c->Current.Description.append(s, static_cast<size_t>(len));
  }
  void Flush() {
    const Machine& m = Current;
    // A machine without roms goes to neither output and is counted neither as written nor as
    // skipped.
    if (m.Roms.empty()) return;
    // The text format quotes the description and separates rom names by blanks, so a double quote
    // or a blank cannot be written there. Such a machine is left out of both outputs, which keeps
    // the two files' machines the same.
    bool expressible = m.Description.find('"') == std::string::npos;
    for (const Rom& r : m.Roms) expressible = expressible && r.Name.find(' ') == std::string::npos;
    if (!expressible) {
      ++Skipped;
      return;
    }
    ++Written;
    Text << "game (\n\tname " << m.Name << "\n\tdescription \"" << m.Description << "\"\n";
    if (!m.CloneOf.empty()) Text << "\tcloneof " << m.CloneOf << "\n\tromof " << m.CloneOf << "\n";
    Xml << "<machine name=\"" << Escape(m.Name) << "\"";
    if (!m.CloneOf.empty()) Xml << " cloneof=\"" << Escape(m.CloneOf) << "\"";
    Xml << ">\n\t<description>" << Escape(m.Description) << "</description>\n";
    for (const Rom& r : m.Roms) {
      // A rom with no dump gets an all-zero crc field plus "flags nodump" in the text list, and
      // status="nodump" instead of a crc in the XML.
      Text << "\trom ( name " << r.Name << " size " << r.Size << " crc "
           << (r.Crc.empty() ? "00000000" : r.Crc) << (r.Crc.empty() ? " flags nodump" : "")
           << " )\n";
      Xml << "\t<rom name=\"" << Escape(r.Name) << "\" size=\"" << r.Size << "\"";
      if (r.Crc.empty())
        Xml << " status=\"nodump\"/>\n";
      else
        Xml << " crc=\"" << r.Crc << "\"/>\n";
    }
    Text << ")\n\n";
    Xml << "</machine>\n";
  }
};

int ToText(const std::string& xmlPath, const std::string& textPath, const std::string& xmlOut) {
  Converter c;
  c.Text.open(textPath, std::ios::binary);
  c.Xml.open(xmlOut, std::ios::binary);
  c.Xml << "<?xml version=\"1.0\"?>\n<mame build=\"0.251 (filtered)\">\n";
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetUserData(p, &c);
  XML_SetElementHandler(p, &Converter::Start, &Converter::End);
  XML_SetCharacterDataHandler(p, &Converter::Chars);
  std::ifstream in(xmlPath, std::ios::binary);
  // The input is fed in 1 MiB pieces. The last read may return fewer bytes, even none, and is
  // passed as final because the stream is then at end of file.
  std::vector<char> buffer(1 << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (XML_Parse(p, buffer.data(), static_cast<int>(in.gcount()), in.eof()) != XML_STATUS_OK) {
      std::fprintf(stderr, "XML error: %s\n", XML_ErrorString(XML_GetErrorCode(p)));
      return 1;
    }
  }
  XML_ParserFree(p);
  c.Xml << "</mame>\n";
  std::printf("to-text   machines_written=%d machines_not_expressible=%d\n", c.Written, c.Skipped);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto t0 = std::chrono::steady_clock::now();
  auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  try {
    if (args.size() == 3 && (args[0] == "xml" || args[0] == "text")) {
      auto games = NewGames(args[2]);
      // Before reading, the xml and text modes add a set named neogeo with a clone of the same
      // name, so the readers start from a database already holding it.
      games->FindOrAddGame("neogeo", "Neo-Geo Bios")->AddClone("neogeo", "Neo-Geo Bios");
      if (args[0] == "xml") {
        games->ReadListXml(args[1]);
      } else {
        zk::LoadFromFile(games->WorkList, args[1]);
        games->ReadListInfo();
      }
      // The read time is taken before the cache is written; the second line splits the total into
      // reading and writing.
      const double read = seconds();
      games->SaveToCache(args[2] + "/games.dat");
      Report(args[0].c_str(), *games, seconds());
      std::printf("          (read %.3f s, games.dat written in %.3f s)\n", read, seconds() - read);
    } else if (args.size() == 2 && args[0] == "cache") {
      auto games = NewGames(args[1]);
      games->LoadFromCache();
      Report("cache", *games, seconds());
    } else if (args.size() == 3 && args[0] == "emulator") {
      // Here the version comes from the given executable through ReadMameVersion, and an
      // executable that fails the check ends with code 1.
      zk::TGamesList games(args[2], args[2]);
      games.MameExe = args[1];
      if (!games.ReadMameVersion()) {
        std::fprintf(stderr, "%s is not a usable emulator\n", args[1].c_str());
        return 1;
      }
      games.LoadGames();
      std::printf("version   %s\n", games.MameVersion.c_str());
      Report("emulator", games, seconds());
    } else if (args.size() == 4 && args[0] == "to-text") {
      return ToText(args[1], args[2], args[3]);
    } else {
      // Exit codes are 2 for a wrong command line, 1 for an error or an unusable emulator, and 0
      // otherwise.
      std::fprintf(stderr, "usage: see the comment at the top of GameListBench.cpp\n");
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  return 0;
}
