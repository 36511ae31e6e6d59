#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qm {

// File operations with the fixed messages the rest of the program shows. Texts in memory
// are UTF-8; program text files are written as UTF-8 and read back as UTF-8, or as
// Windows-1252 when their bytes are not valid UTF-8.
class KxFileHelper {
 public:
  // Size in bytes; -1 when there is no such file or folder.
  static std::int64_t getFileSize(const std::string& fileName);
  // The file's lines, each followed by "\r\n" (a last line without a line end too); "" when
  // the file does not exist.
  static std::string fileToStr(const std::string& fileName);
  // The whole file decoded from Windows-1252, line ends unchanged; "" when missing.
  static std::string fileToStr2(const std::string& fileName);
  // "" on success; "Error saving file: directory not found." when the folder is missing;
  // "Error saving file: file is used by another application" when the file exists but
  // cannot be opened; "Error saving file: " + the system's reason otherwise. The text goes
  // to a temporary file in the same folder that is renamed over the target, so a failure
  // never leaves a truncated file. A new file gets `newFileMode` (less the umask), an
  // existing one keeps its mode. An existing file the user may not write is refused with
  // "Error saving file: " + the system's reason, as writing it in place would be.
  static std::string strToFile(std::string_view str, const std::string& fileName,
                               mode_t newFileMode = 0666);
  // strToFile for a file only its owner may read: new or replaced, it gets mode 0600.
  static std::string strToPrivateFile(std::string_view str, const std::string& fileName);
  // True when the file exists and cannot be opened for reading.
  static bool isFileOpen(const std::string& fileName);
  // MD5 of the file's bytes as 32 lower-case hexadecimal digits; "" when unreadable.
  static std::string md5File(const std::string& fileName);
  // MD5 of a byte string as 32 lower-case hexadecimal digits.
  static std::string md5String(std::string_view bytes);
  // The folder of the running program, without a trailing "/".
  static std::string getWorkDir();
  // `fmt` (four "%d") filled with the program version's four numbers when `fileName` is
  // empty or the running program; "" for any other file (Linux programs carry no version
  // resource).
  static std::string getExeVersion(const std::string& fileName, const std::string& fmt = "%d.%d.%d.%d");
  // Opens a document with the desktop's default handler (xdg-open), or starts an
  // executable file with `params` (split at blanks) in `defaultDir`. No shell is involved.
  // Returns a code above 32 on success and 32 or less on failure (2: file not found,
  // 31: no handler could be started). `showCmd` has no meaning here and is ignored.
  static int executeFile(const std::string& fileName, const std::string& params = {},
                         const std::string& defaultDir = {}, int showCmd = 1);
  // The program that opens the file: its associated application's executable when the
  // desktop database names one, else "" (also for a missing file).
  static std::string findExe(const std::string& fileName);

 private:
  static std::string writeThroughTemporaryFile(std::string_view str, const std::string& fileName, mode_t mode,
                                               bool alwaysMode);
};

class KxStringHelper {
 public:
  // After trimming, not empty and only the digits 0-9.
  static bool isInteger(std::string_view s);
};

}  // namespace qm
