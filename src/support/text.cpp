/*
 * Works on text as raw bytes: ASCII-only case folding and comparison, trimming, splitting and
 * joining, and conversion between UTF-8 and Windows-1252. The trim functions and splitLines return
 * views into their argument, whose storage must outlive the result, while split, join and the
 * converters return copies. The decoders for whole texts and for paths ask isValidUtf8 first and
 * fall back to cp1252ToUtf8, which cannot reject its input because each byte maps to a code point.
 */
#include "support/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace qm::text {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

std::string toLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiLower(c);
  return out;
}

std::string toUpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiUpper(c);
  return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

bool startsWithIgnoreCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

// Bytes compare as unsigned in both modes, so those from 0x80 up sort after ASCII. When one text
// begins the other, the shorter sorts first: "ab" before "abc".
int compareText(std::string_view a, std::string_view b, bool caseInsensitive) {
  if (!caseInsensitive) {
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(asciiLower(a[i]));
    auto cb = static_cast<unsigned char>(asciiLower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and count as
// blank.
bool isBlankChar(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view trimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && isBlankChar(s[b])) ++b;
  return s.substr(b);
}

std::string_view trimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && isBlankChar(s[e - 1])) --e;
  return s.substr(0, e);
}

std::string_view trim(std::string_view s) { return trimRight(trimLeft(s)); }

bool isBlank(std::string_view s) { return trim(s).empty(); }

// Gives one part more than there are separators, so empty parts are kept: "a;;b" split at ';'
// gives "a", "" and "b", and an empty text gives one empty part.
std::vector<std::string> split(std::string_view s, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t pos = s.find(separator, start);
    if (pos == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // An empty pattern matches at start itself and would never move it forward, so the loop could
  // not end.
  if (from.empty()) return std::string(s);
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t pos = s.find(from, start);
    if (pos == std::string_view::npos) break;
    out.append(s.substr(start, pos - start));
    out.append(to);
    // Goes on behind the match, so matches do not overlap and inserted text is not searched:
    // replacing "aa" by "b" in "aaa" gives "ba".
    start = pos + from.size();
  }
  out.append(s.substr(start));
  return out;
}

std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> lines;
  // Without a carriage return every line ends at a line feed, which memchr finds fastest.
  if (s.empty()) return lines;
  if (std::memchr(s.data(), '\r', s.size()) == nullptr) {
    const char* at = s.data();
    const char* end = s.data() + s.size();
    while (at < end) {
      const char* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
      if (!feed) {
        lines.emplace_back(at, static_cast<size_t>(end - at));
        break;
      }
      lines.emplace_back(at, static_cast<size_t>(feed - at));
      at = feed + 1;
    }
    return lines;
  }
  size_t start = 0;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(s.substr(start, i - start));
      // CR LF is skipped as one break; taken singly, its two bytes would add an empty line.
      i += (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  // After a final break start equals the size, so no empty last line is added.
  if (start < s.size()) lines.push_back(s.substr(start));
  return lines;
}

bool isValidUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    // The lead byte gives the length and the top bits of the code point, and each continuation
    // byte adds six bits: for 0xC3 0xA9, cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr std::array<uint32_t, 5> kMinForLength{0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, values beyond Unicode's range and surrogates. 0xC0 0x80, for
    // example, decodes to 0, below the two-byte minimum of 0x80.
    if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

namespace {

// Code points of Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined bytes, which map
// to the C1 control of the same value as most decoders do.
constexpr std::array<uint16_t, 32> kCp1252High{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Cuts the code point into groups of six bits, with the length marker in the first byte: 0x20AC
// becomes 0xE2 0x82 0xAC.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

uint32_t cp1252CodePoint(unsigned char c) {
  // Outside 0x80..0x9F a Windows-1252 byte has the same value as its code point.
  if (c < 0x80 || c >= 0xA0) return c;
  uint16_t mapped = kCp1252High[c - 0x80];
  return mapped ? mapped : c;
}

}  // namespace

std::string cp1252ToUtf8(std::string_view s) {
  std::string out;
  // Bytes from 0x80 up grow to two or three bytes; the extra eighth avoids reallocation while they
  // are few.
  out.reserve(s.size() + s.size() / 8);
  size_t i = 0;
  while (i < s.size()) {
    // ASCII runs are copied whole; most source text is nothing else.
    size_t run = i;
    while (run < s.size() && static_cast<unsigned char>(s[run]) < 0x80) ++run;
    out.append(s.data() + i, run - i);
    if (run == s.size()) break;
    appendUtf8(out, cp1252CodePoint(static_cast<unsigned char>(s[run])));
    i = run + 1;
  }
  return out;
}

std::string utf8ToCp1252(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += s[i++];
      continue;
    }
    size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    // A byte that cannot start a sequence, or a sequence cut off by the end of the text, gives one
    // '?' and moves on by a single byte, so the bytes after it are still looked at.
    if (len == 1 || i + len > s.size()) {
      out += '?';
      ++i;
      continue;
    }
    uint32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    char mapped = '?';
    // 0xA0..0xFF are equal in both encodings. Other code points are searched for in the table,
    // where the index plus 0x80 is the byte: 0x20AC stands at index 0 and gives 0x80.
    if (cp >= 0xA0 && cp <= 0xFF) {
      mapped = static_cast<char>(cp);
    } else {
      for (size_t k = 0; k < kCp1252High.size(); ++k)
        if (kCp1252High[k] == cp || (kCp1252High[k] == 0 && cp == 0x80 + k)) mapped = static_cast<char>(0x80 + k);
    }
    out += mapped;
  }
  return out;
}

std::string fileSystemPathToUtf8(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  size_t start = 0;
  for (;;) {
    size_t end = path.find_first_of("/\\", start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (isValidUtf8(part))
      out += part;
    else
      out += cp1252ToUtf8(part);
    if (end == std::string_view::npos) return out;
    out += '/';
    start = end + 1;
  }
}

std::string decodeProgramText(std::string_view bytes) {
  // Removed before the validity test, so the mark also goes from a text that is then read as
  // Windows-1252.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (isValidUtf8(bytes)) return std::string(bytes);
  return cp1252ToUtf8(bytes);
}

// Counts the bytes that are not continuation bytes (10xxxxxx); valid UTF-8 has exactly one of them
// per character.
size_t utf8Length(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string utf8Prefix(std::string_view s, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      // The cut falls only where a new character starts, so the last character kept has all its
      // continuation bytes.
      if (chars == maxChars) return std::string(s.substr(0, i));
      ++chars;
    }
  }
  return std::string(s);
}

std::string csvField(std::string_view value) {
  if (value.find_first_of(";\"\r\n") == std::string_view::npos) return std::string(value);
  std::string quoted = "\"";
  for (char c : value) {
    // Doubling the quote keeps it from ending the field: a"b is written as "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace qm::text
