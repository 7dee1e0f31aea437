/*
 * Turns the zip component's numeric message ids into English text, and a CRC into text.
 * ZipMessageText maps each id of ZipMessageId to a fixed string through one switch. An id with no
 * case gets a fallback text naming that id, so the call always returns something. Texts with %s
 * are returned unformatted, for the caller to fill in.
 */
#include "zip/ZipMessages.h"

#include <cstdio>

#include "zip/ZipDirEntry.h"

namespace zk {

std::string ZipMessageText(int id) {
  switch (id) {
    case 10102:
      return "Error - no zip file specified!";
    case 10103:
      return "Requested memory not available";
    case 10201:
      return "Seek error reading Zip archive!";
    case 10202:
      return "Unknown error in List() function\n";
    case 10203:
      return "Warning - Error in zip structure!";
    case 10204:
      return "Warning - Garbage at the end of the zipfile!";
    case 10301:
      return "Error - no files to zip!";
    case 10401:
      return "Error - no files selected for deletion";
    case 10601:
      return "ZIP DLL Loaded";
    case 10602:
      return "ZipDllExec function not found in ZIPDLL.DLL!";
    case 10603:
      return "GetZipDllVersion function not found in ZIPDLL.DLL!";
    case 10604:
      return "ZIPDLL.DLL not found!";
    case 10701:
      return "UNZDLL Loaded!";
    case 10702:
      return "UnzDllExec function not found in UNZDLL.DLL!";
    case 10703:
      return "GetUnzDllVersion function not found in UNZDLL.DLL!";
    case 10704:
      return "UNZDLL.DLL not found!";
    case 11001:
      return "Input file does not exist";
    case 11002:
      return "Zip file could not be opened";
    case 11003:
      return "Not a valid drive: %s";
    case 11004:
      return "Drive %s is NOT defined";
    case 11008:
      return "Seek error in input file";
    case 11011:
      return "Error while reading the End Of Central Directory";
    case 11013:
      return "Error while reading a central header";
    case 11015:
      return "A central header signature is wrong";
    case 11017:
      return "Error while reading a central file name";
    case 11022:
      return "Error while reading a file comment";
    case 11036:
      return "This archive is not a valid Zip archive";
    case 11037:
      return "This archive is the first piece of a spanned set and cannot be read on its own";
    // Every id without a case lands here: for example, id 99 gives a text ending in "Missing
    // String ID is: 99".
    default:
      return "ZipMsgXX.res is probably not linked to the executable\nMissing String ID is: " +
             std::to_string(id);
  }
}

std::string CrcToText(std::uint32_t crc) {
  // Nine bytes hold the eight hex digits plus the terminating zero; %08x never writes more than
  // eight digits for a 32-bit value, so nothing is cut off. Example: 0x1f becomes "0000001f".
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
  return text;
}

}  // namespace zk
