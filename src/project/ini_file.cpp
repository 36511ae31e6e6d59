/*
 * Keeps an INI file as a list of decoded text lines and answers each lookup by scanning that list
 * again, with no separate table of sections or keys. The constructor fills the list, reads and
 * writes first locate the section's line range and then the key inside it, and the update methods
 * join the lines back into text for the file helper. Because an edit replaces or inserts single
 * lines, everything else in the file survives a round trip in its old place. Ranges and line
 * indexes hold only until the next insertion.
 */
#include "project/ini_file.h"

#include <charconv>
#include <filesystem>
#include <stdexcept>

#include "support/file_helper.h"
#include "support/file_reading.h"
#include "support/text.h"

namespace qm::project {

namespace {

// The largest size_t, which no real line index can reach.
constexpr size_t kNone = static_cast<size_t>(-1);

bool isComment(std::string_view trimmed) {
  return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// The name of a "[name]" line, or false when the line is no section header.
bool sectionName(std::string_view line, std::string_view& name) {
  // Text after the first ']' is ignored, so "[ a ] x" names section "a", and "[]" is a header with
  // an empty name.
  const std::string_view t = text::trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  const size_t close = t.find(']');
  if (close == std::string_view::npos) return false;
  name = text::trim(t.substr(1, close - 1));
  return true;
}

// Splits at the first '=', so "a = b=c" gives key "a" and value "b=c". Both views point into the
// line's own storage and die when that line is changed.
bool keyOf(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::string_view t = text::trim(line);
  if (t.empty() || isComment(t) || t.front() == '[') return false;
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = text::trim(t.substr(0, eq));
  value = text::trim(t.substr(eq + 1));
  return true;
}

}  // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {
  std::error_code ec;
  // A missing file is no error: the object starts empty with fileExisted_ false, and the
  // error_code overload keeps the check itself from throwing.
  if (!std::filesystem::is_regular_file(fileName_, ec)) return;
  fileExisted_ = true;
  std::string bytes;
  std::string error;
  if (!readFileBytes(fileName_, bytes, error)) throw std::runtime_error("Can't read " + fileName_);
  const std::string decoded = text::decodeProgramText(bytes);
  // LF is chosen only if no CRLF occurs at all; a mixed file, or one with no line break, is
  // written with CRLF.
  if (decoded.find("\r\n") == std::string::npos && decoded.find('\n') != std::string::npos) lineEnd_ = "\n";
  for (std::string_view line : text::splitLines(decoded)) lines_.emplace_back(line);
}

bool IniFile::findSection(const std::string& section, SectionRange& range) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name;
    // The first matching header wins, so a later section of the same name is never searched.
    if (!sectionName(lines_[i], name) || !text::equalsIgnoreCase(name, section)) continue;
    range.header = i;
    range.begin = i + 1;
    // The body runs to the next header of whatever name or to the end of the file; a header
    // directly followed by another gives an empty range.
    range.end = range.begin;
    while (range.end < lines_.size() && !sectionName(lines_[range.end], name)) ++range.end;
    return true;
  }
  return false;
}

size_t IniFile::findKey(const SectionRange& range, const std::string& key) const {
  for (size_t i = range.begin; i < range.end; ++i) {
    std::string_view k;
    std::string_view v;
    // With duplicate keys the first line is the one that is both read and replaced.
    if (keyOf(lines_[i], k, v) && text::equalsIgnoreCase(k, key)) return i;
  }
  return kNone;
}

bool IniFile::sectionExists(const std::string& section) const {
  SectionRange range{};
  return findSection(section, range);
}

bool IniFile::valueExists(const std::string& section, const std::string& key) const {
  SectionRange range{};
  return findSection(section, range) && findKey(range, key) != kNone;
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
  SectionRange range{};
  if (!findSection(section, range)) return defaultValue;
  const size_t line = findKey(range, key);
  if (line == kNone) return defaultValue;
  std::string_view k;
  std::string_view value;
  // Splits the found line again just to get the value; this succeeds because findKey accepted the
  // same line.
  keyOf(lines_[line], k, value);
  // Removes one pair of quotes only, after the outer trim, so blanks inside the quotes survive. A
  // lone quote character stays as it is.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return std::string(value);
}

int IniFile::readInteger(const std::string& section, const std::string& key, int defaultValue) const {
  const std::string value = readString(section, key, {});
  std::string_view digits = value;
  // std::from_chars accepts a minus sign but no plus sign.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int result = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
  // The whole value must be consumed: "12x" stops at the 'x' and "2147483648" overflows, so both
  // give the default.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return defaultValue;
  return result;
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
  // A break would turn the rest of the value into a separate line on the next read.
  if (value.find_first_of("\r\n") != std::string::npos) {
    throw std::invalid_argument("The value of " + key + " in " + fileName_ + " can't hold a line break");
  }
  std::string written = value;
  // Quotes protect what readString would strip: the value "a" with its own quotes is stored as
  // ""a"" and loses just the outer pair when read.
  const bool needsQuotes = !value.empty() && (text::isBlankChar(value.front()) || text::isBlankChar(value.back()) ||
                                              (value.size() >= 2 && value.front() == '"' && value.back() == '"'));
  if (needsQuotes) written = "\"" + value + "\"";
  std::string line = key + "=" + written;

  SectionRange range{};
  if (!findSection(section, range)) {
    lines_.push_back("[" + section + "]");
    lines_.push_back(std::move(line));
    return;
  }
  const size_t existing = findKey(range, key);
  // The whole line is replaced, so the caller's spelling of the key and no blanks around '=' take
  // the place of the old form.
  if (existing != kNone) {
    lines_[existing] = std::move(line);
    return;
  }
  // Steps back over trailing blank lines so the gap before the next header stays. With the header
  // at 0, a key at 1, a blank at 2 and the next header at 3, the new line goes in at 2.
  size_t insertAt = range.end;
  while (insertAt > range.begin && text::isBlank(lines_[insertAt - 1])) --insertAt;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
}

void IniFile::writeInteger(const std::string& section, const std::string& key, int value) {
  writeString(section, key, std::to_string(value));
}

std::string IniFile::toString() const {
  std::string out;
  // The last line gets a line end too.
  for (const std::string& line : lines_) {
    out += line;
    out += lineEnd_;
  }
  return out;
}

std::string IniFile::updateFile(mode_t newFileMode) const {
  return KxFileHelper::strToFile(toString(), fileName_, newFileMode);
}

std::string IniFile::updatePrivateFile() const { return KxFileHelper::strToPrivateFile(toString(), fileName_); }

}  // namespace qm::project
