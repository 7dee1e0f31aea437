#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zk {

// text read as code page 437 (the DOS code page of old archives), in UTF-8.
std::string Cp437ToUtf8(std::string_view text);

// Hosts whose member names are in the DOS code page: MS-DOS/FAT (0), HPFS (6),
// and NTFS (11) when the version byte is 50.
bool IsDosFamilyHost(std::uint16_t versionMadeBy);

// General-purpose flag bit 11: the member's name and comment are UTF-8.
constexpr std::uint16_t kZipUtf8Flag = 0x0800;

// A member name or comment as the program keeps it: converted from code page
// 437 when a DOS-family host wrote it, the member does not carry the UTF-8
// flag and the text has bytes from 128 up; otherwise the bytes as stored.
std::string ConvertZipText(std::string_view raw, std::uint16_t versionMadeBy, std::uint16_t flags);

}  // namespace zk
