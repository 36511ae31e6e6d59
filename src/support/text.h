#pragma once

#include <string>
#include <string_view>
#include <vector>

// Small text helpers shared by every layer. PHP sources are handled as Windows-1252 bytes
// (one byte is one character); program text files are UTF-8, with a Windows-1252 fallback
// for files written by older versions.
namespace qm::text {

// ASCII-only case folding: bytes >= 0x80 are never changed.
char asciiLower(char c);
char asciiUpper(char c);
std::string toLowerAscii(std::string_view s);
std::string toUpperAscii(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool startsWithIgnoreCase(std::string_view s, std::string_view prefix);
// -1, 0 or 1 as a sorts before, with or after b: by bytes, or with ASCII letters folded.
int compareText(std::string_view a, std::string_view b, bool caseInsensitive);

// Trimming treats every character <= 0x20 as blank.
bool isBlankChar(char c);
std::string_view trim(std::string_view s);
std::string_view trimLeft(std::string_view s);
std::string_view trimRight(std::string_view s);
bool isBlank(std::string_view s);

std::vector<std::string> split(std::string_view s, char separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);

// Lines split at CR LF, lone CR and lone LF. "a\nb\n" is two lines, "" none.
std::vector<std::string_view> splitLines(std::string_view s);

// Encodings.
bool isValidUtf8(std::string_view s);
std::string cp1252ToUtf8(std::string_view s);
// Characters that Windows-1252 cannot hold become '?'.
std::string utf8ToCp1252(std::string_view s);
// Bytes of a program text file: valid UTF-8 stays, anything else is read as Windows-1252.
// A UTF-8 byte order mark is dropped.
std::string decodeProgramText(std::string_view bytes);

// A path from the file system as it is stored: every "\\" becomes "/", and each part between
// "/" stays as it is when it is valid UTF-8 and is read as Windows-1252 otherwise. Parts are
// converted one by one, so a folder's stored name always begins its files' stored names.
std::string fileSystemPathToUtf8(std::string_view path);

// Number of characters in a UTF-8 text, and its first n characters.
size_t utf8Length(std::string_view s);
std::string utf8Prefix(std::string_view s, size_t maxChars);

// A field of a ";"-separated CSV text: quoted, with doubled quotes, when it holds the
// separator, a quote, CR or LF; otherwise as it is.
std::string csvField(std::string_view value);

}  // namespace qm::text
