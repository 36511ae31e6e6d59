#include "support/cell_text.h"

#include <charconv>

#include "support/text.h"

namespace qm::cell {

std::string formatInteger(std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string formatFloat(double v) {
  if (v == 0) return "0";
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool parseInteger(std::string_view s, std::int64_t& out) {
  s = text::trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseFloat(std::string_view s, double& out) {
  s = text::trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseBoolean(std::string_view s, bool& out) {
  s = text::trim(s);
  if (s.empty() || s == "0" || text::equalsIgnoreCase(s, "false")) {
    out = false;
    return true;
  }
  if (s == "1" || text::equalsIgnoreCase(s, "true")) {
    out = true;
    return true;
  }
  return false;
}

}  // namespace qm::cell
