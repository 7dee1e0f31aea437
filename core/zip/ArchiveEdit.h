#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zk {

// A member of an archive as an edit sees it.
struct TEditMember {
  std::string Name;        // as listed ("\" separators), or as added (a bare name)
  std::uint32_t Crc = 0;   // CRC-32 of its data
  std::int64_t BaseIndex;  // its position in the archive on disk; -1 when added by the edit
  std::string HeldFile;    // for an added member: the file that holds its data
};

// The changes planned for one archive, kept in memory and written later, all
// at once: adding files under a name and removing members. The archive is
// listed once, with the program's own reader, when the edit is made;
// Members() then always tells what it will hold once the changes are
// written, so that every change is judged, in order, on the archive as the
// earlier changes leave it.
//
// Changes carry a stage number (segment): the writer applies the changes of
// one stage to every archive, makes them durable, and only then goes on to
// the next stage. A change never goes into an earlier stage than an earlier
// change of the same member name, so the order of the changes of one name is
// kept; changes of different names commute.
class TArchiveEdit {
 public:
  // Lists the archive at path (which may not exist yet).
  explicit TArchiveEdit(std::string path);

  const std::string& Path() const { return path_; }
  // Whether the archive existed when it was listed.
  bool Existed() const { return existed_; }
  // 0 when the archive could be listed or does not exist; otherwise the
  // reader's failure (or warning) id, and Message() its text.
  int ErrCode() const { return errCode_; }
  const std::string& Message() const { return message_; }
  const std::vector<TEditMember>& Members() const { return members_; }
  bool Changed() const { return !ops_.empty(); }
  // The highest stage of a change; -1 without changes.
  int LastSegment() const { return lastSegment_; }

  // Position in Members() of the first member named name (letter case and
  // the separators "/" and "\" ignored), with that CRC when one is given;
  // -1 when there is none.
  int Find(std::string_view name) const;
  int Find(std::string_view name, std::uint32_t crc) const;

  // The earliest stage at which a change of that member name may be made.
  int FirstSegmentFor(std::string_view name) const;

  // Records that heldFile's data is stored under name (a bare name) at
  // stage segment (at least FirstSegmentFor(name)). A member of that name
  // with the same CRC is replaced. False, with the reason in error, when the
  // archive cannot be read or a member of that name holds other data.
  bool Add(const std::string& name, std::uint32_t crc, const std::string& heldFile, int segment,
           std::string& error);
  // Records the removal, at stage segment, of every member named name whose
  // CRC is crc. Returns how many there are (0: nothing recorded).
  int Delete(std::string_view name, std::uint32_t crc, int segment);

  // Writes member index of Members() into dir under the file name asName,
  // never over an existing file. False, with the reason in error, when
  // nothing was written (a member whose data does not match its CRC is not
  // written).
  bool Extract(int index, const std::string& dir, const std::string& asName,
               std::string& error) const;

  enum class TWriteResult {
    Unchanged,  // nothing to write at that stage
    Written,    // the new archive is in partPath, to take the archive's place
    Emptied,    // no member is left: the archive is to be removed
    InPlace,    // the file system allows no hard link: written over the archive
    Failed,     // error says why; the archive is as it was
  };
  // Applies the changes of one stage to the archive as it is on disk now
  // (the earlier stages written), into a new file beside it. The archive
  // itself is not touched (except InPlace, through the zip library's own
  // temporary file and rename).
  TWriteResult WriteSegment(int segment, std::string& partPath, std::string& error) const;

 private:
  struct TOp {
    bool IsAdd;
    std::string Name;
    std::uint32_t Crc;
    std::string HeldFile;
    int Segment;
  };
  void Note(std::string_view name, int segment);

  std::string path_;
  bool existed_ = false;
  int errCode_ = 0;
  std::string message_;
  std::int64_t baseCount_ = 0;
  std::vector<TEditMember> members_;
  std::vector<TOp> ops_;
  std::unordered_map<std::string, int> lastSegmentOfName_;
  int lastSegment_ = -1;
};

// A member name as archives compare it: letters folded, "/" spelled "\".
std::string MemberKey(std::string_view name);

}  // namespace zk
