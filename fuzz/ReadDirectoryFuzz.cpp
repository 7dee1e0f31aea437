// libFuzzer target: the central-directory reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zip/ZipDirectoryReader.h"
#include "zip/ZipInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The whole fuzz input is the archive.
  zk::TMemoryZipInput input(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<zk::ZipDirEntry> entries;
  std::string comment;
  zk::TZipReadEvents events;
  std::size_t names = 0;
  events.OnWarning = [](int) {};
  // Summing the name lengths makes each reported entry's name be read, so a sanitizer sees any bad
  // string.
  events.OnNewName = [&](int, const zk::ZipDirEntry& e) { names += e.FileName.size(); };
  // The reader's result is ignored; the run only has to finish.
  zk::ReadZipDirectory(input, entries, comment, events);
  return 0;
}
