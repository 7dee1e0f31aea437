#pragma once

#include <string>

namespace zk {

// Message ids of the zip component.
enum ZipMessageId : int {
  kZipNoZipSpecified = 10102,
  kZipNoMemory = 10103,
  kZipSeekError = 10201,
  kZipUnknownListError = 10202,
  kZipStructureWarning = 10203,
  kZipGarbageWarning = 10204,
  kZipNothingToZip = 10301,
  kZipNothingToDelete = 10401,
  kZipDllLoaded = 10601,
  kZipDllExecMissing = 10602,
  kZipDllVersionMissing = 10603,
  kZipDllNotFound = 10604,
  kUnzDllLoaded = 10701,
  kUnzDllExecMissing = 10702,
  kUnzDllVersionMissing = 10703,
  kUnzDllNotFound = 10704,
  kZipInputMissing = 11001,
  kZipCannotOpen = 11002,
  kZipBadDrive = 11003,
  kZipDriveUndefined = 11004,
  kZipInputSeekError = 11008,
  kZipEocdReadError = 11011,
  kZipCentralReadError = 11013,
  kZipCentralSignatureWrong = 11015,
  kZipCentralNameReadError = 11017,
  kZipCommentReadError = 11022,
  kZipNotAZipArchive = 11036,
  // The first piece of a spanned set, which cannot be listed on its own.
  kZipSpannedFirstPiece = 11037,
};

// The text of a message id ("\n" is a line break); for an id without a text,
// the fallback naming the missing id.
std::string ZipMessageText(int id);

}  // namespace zk
