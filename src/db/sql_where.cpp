#include "db/sql_where.h"

#include <string>

#include "support/text.h"

namespace qm::db {

namespace {

bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }

// One past the closing quote of the literal or quoted name opened at Start (a doubled quote
// stands for itself); the text's end when it is never closed.
size_t quotedEnd(std::string_view s, size_t start) {
  const char quote = s[start];
  for (size_t i = start + 1; i < s.size(); ++i) {
    if (s[i] != quote) continue;
    if (i + 1 < s.size() && s[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return s.size();
}

const FieldDef* findColumn(const std::vector<FieldDef>& columns, std::string_view name) {
  for (const FieldDef& c : columns)
    if (text::equalsIgnoreCase(c.name, name)) return &c;
  return nullptr;
}

const char* nullDefault(FieldType type) {
  switch (type) {
    case FieldType::String:
    case FieldType::Memo: return "''";
    case FieldType::Boolean: return "'0'";
    default: return "0";
  }
}

// SQLite's type affinity of a column of that kind. COALESCE(...) has none, so without a CAST
// back to it a compared literal is not converted as it would be against the bare column:
// `line_nr = '12'` and `is_global = false` would match nothing.
const char* sqliteAffinity(FieldType type) {
  switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Boolean: return "TEXT";
    case FieldType::Float: return "REAL";
    case FieldType::Integer:
    case FieldType::AutoInc: return "INTEGER";
  }
  return "TEXT";
}

char nextNonBlank(std::string_view s, size_t from) {
  while (from < s.size() && static_cast<unsigned char>(s[from]) <= ' ') ++from;
  return from < s.size() ? s[from] : '\0';
}

char prevNonBlank(std::string_view s, size_t before) {
  while (before > 0 && static_cast<unsigned char>(s[before - 1]) <= ' ') --before;
  return before > 0 ? s[before - 1] : '\0';
}

}  // namespace

std::string coalesceNullColumns(std::string_view s, const std::vector<FieldDef>& columns, SqlDialect dialect,
                                const std::function<std::string(const std::string&)>& collationOf) {
  std::string out;
  out.reserve(s.size() + 32);
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    size_t end = i + 1;
    std::string_view name;  // set when the token may name a column
    const bool quotedName = c == '`' || (c == '"' && dialect == SqlDialect::Sqlite);
    if (c == '\'' || c == '"' || c == '`') {
      end = quotedEnd(s, i);
      if (quotedName && end - i >= 2 && s[end - 1] == c) name = s.substr(i + 1, end - i - 2);
    } else if (isIdentStart(c)) {
      while (end < s.size() && isIdentChar(s[end])) ++end;
      name = s.substr(i, end - i);
    } else if (c >= '0' && c <= '9') {
      while (end < s.size() && isIdentChar(s[end])) ++end;  // 12, 1e5: never a name
    }
    const std::string_view token = s.substr(i, end - i);
    const FieldDef* column = name.empty() ? nullptr : findColumn(columns, name);
    // A function call, or a name qualified by a table, is not a bare column reference.
    if (column && nextNonBlank(s, end) != '(' && nextNonBlank(s, end) != '.' && prevNonBlank(s, i) != '.') {
      const bool sqlite = dialect == SqlDialect::Sqlite;
      if (sqlite) out += "CAST(";
      out += "COALESCE(";
      out += token;
      out += ", ";
      out += nullDefault(column->type);
      out += ")";
      if (sqlite) out += std::string(" AS ") + sqliteAffinity(column->type) + ")";
      const std::string collation = collationOf ? collationOf(column->name) : std::string();
      if (!collation.empty()) out += " COLLATE " + collation;
    } else {
      out += token;
    }
    i = end;
  }
  return out;
}

}  // namespace qm::db
