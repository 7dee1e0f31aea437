#pragma once

#include <string>
#include <vector>

#include "ZipFixture.h"

namespace zk {
class TGamesList;
}

// A small game database for the new-roms tests. Rom contents are labelled;
// the CRC of a label's content is its rom's CRC.
//   alpha "Alpha One": a1.bin (A1), a2.bin (A2)
//     alphab "Alpha One (bootleg)": a1.bin (A1), b1x.bin (A2), ab2.bin (AB2)
//   beta "Beta Two": b1.bin (B1), b2.bin (B2)
//   gamma "Gamma Three": g1.bin (G1), shared.bin (S)
//   delta "Delta Four": other.bin (S)
//   epsilon "Epsilon Five": e1.bin (E1), pal.bin (no dump)
//   zeta "Zeta Six": "three wishes.bin" (W)
namespace zktest {

std::string LabelData(const std::string& label);
std::string LabelCrc(const std::string& label);
void FillSmallGames(zk::TGamesList& games);

// A stored member holding a label's content.
FixtureMember Rom(const std::string& name, const std::string& label);

// Writes an archive of members at path.
void WriteArchive(const std::string& path, const std::vector<FixtureMember>& members);

// The members of an archive as "name=crc", in directory order; "unreadable"
// when it cannot be listed.
std::vector<std::string> ArchiveMembers(const std::string& path);

}  // namespace zktest
