#include "import/dir_totals.h"

#include <string_view>
#include <utility>
#include <vector>

#include "db/active_record.h"
#include "db/data_base.h"

namespace qm::import {

void DirTotals::addDir(const std::string& name) {
  if (name != "/") totals_.try_emplace(name);
}

void DirTotals::add(const FileFigures& file) {
  // The file's directory, then each one above it: "/a/b", "/a".
  std::string_view dir = file.dirName;
  while (dir.size() > 1) {
    auto found = totals_.find(std::string(dir));
    if (found != totals_.end()) {
      DirTotal& t = found->second;
      ++t.files;
      t.size += file.size;
      t.lines += file.lines;
      t.functions += file.functions;
      t.methods += file.methods;
      t.classes += file.classes;
      t.enums += file.enums;
      t.interfaces += file.interfaces;
      t.traits += file.traits;
      t.tokens += file.tokens;
      if (!file.ns.empty()) t.nameSpaces.insert(file.ns);
    }
    auto slash = dir.find_last_of('/');
    if (slash == std::string_view::npos) break;
    dir = dir.substr(0, slash);
  }
}

const DirTotal& DirTotals::of(const std::string& name) const {
  static const DirTotal none;
  auto found = totals_.find(name);
  return found == totals_.end() ? none : found->second;
}

void writeDirTotals(db::DataBase& db) {
  DirTotals totals;
  std::vector<std::pair<int, std::string>> dirs;
  auto dirCursor = db.openQuery("SELECT id, name FROM dir ORDER BY id");
  while (dirCursor->next()) {
    dirs.emplace_back(static_cast<int>(dirCursor->integer(0)), std::string(dirCursor->text(1)));
    totals.addDir(dirs.back().second);
  }
  auto cursor = db.openQuery(
      "SELECT dir_name, namespace, size, line_count, function_count, method_count, class_count, enum_count, "
      "interface_count, trait_count, total_token_count FROM file ORDER BY id");
  FileFigures file;
  while (cursor->next()) {
    file.dirName = cursor->text(0);
    file.ns = cursor->text(1);
    file.size = cursor->integer(2);
    file.lines = cursor->integer(3);
    file.functions = cursor->integer(4);
    file.methods = cursor->integer(5);
    file.classes = cursor->integer(6);
    file.enums = cursor->integer(7);
    file.interfaces = cursor->integer(8);
    file.traits = cursor->integer(9);
    file.tokens = cursor->integer(10);
    totals.add(file);
  }

  db::ActiveRecord record("dir", [&db](db::ActiveRecord& r) { db.save(r); });
  for (const auto& [id, name] : dirs) {
    const DirTotal& t = totals.of(name);
    record.idField().setAsInteger(id);
    record.edit();
    auto set = [&](const char* column, std::int64_t v) { record.fieldByName(column).setAsInteger(static_cast<int32_t>(v)); };
    set("size", t.size);
    set("line_count", t.lines);
    set("file_count", t.files);
    set("namespace_count", static_cast<std::int64_t>(t.nameSpaces.size()));
    set("function_count", t.functions);
    set("method_count", t.methods);
    set("class_count", t.classes);
    set("enum_count", t.enums);
    set("interface_count", t.interfaces);
    set("trait_count", t.traits);
    set("total_token_count", t.tokens);
    record.post();
  }
  db.flush();
}

}  // namespace qm::import
