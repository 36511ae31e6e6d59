#include "import/snapshot_rows.h"

#include <string>

#include "db/data_base.h"

namespace qm::import {

namespace {

// Walks "SELECT columns FROM table ORDER BY id", handing each row to Fill with a reader
// that yields the columns in the order they were named.
class Rows {
 public:
  explicit Rows(db::RowCursor& cursor) : cursor_(cursor) {}
  std::string text() { return std::string(cursor_.text(column_++)); }
  int integer() { return static_cast<int>(cursor_.integer(column_++)); }
  bool boolean() { return cursor_.text(column_++) == "1"; }
  void reset() { column_ = 0; }

 private:
  db::RowCursor& cursor_;
  int column_ = 0;
};

template <class Fill>
void forEachRow(db::DataBase& db, const std::string& table, const std::string& columns, Fill fill,
                const std::string& where = {}) {
  auto cursor = db.openQuery("SELECT " + columns + " FROM " + db.quoteIdentifier(table) + where + " ORDER BY id");
  Rows row(*cursor);
  while (cursor->next()) {
    row.reset();
    fill(row);
  }
}

std::int64_t sum(db::DataBase& db, const std::string& column, const std::string& table, const std::string& where) {
  return db.getCount("SELECT COALESCE(SUM(" + column + "), 0) FROM " + db.quoteIdentifier(table) + where);
}

// " WHERE column IN (...)" for the given ids; nothing for every row.
std::string whereIn(const std::string& column, const std::vector<int>* ids) {
  if (!ids) return {};
  std::string list;
  for (int id : *ids) list += (list.empty() ? "" : ",") + std::to_string(id);
  return " WHERE " + column + " IN (" + (list.empty() ? std::string("NULL") : list) + ")";
}

// A row read from the columns "id, file_id, line_nr, char_nr, name", in this order.
template <class Placed>
Placed placedRow(Rows& r) {
  Placed p;
  p.id = r.integer();
  p.fileId = r.integer();
  p.lineNr = r.integer();
  p.charNr = r.integer();
  p.name = r.text();
  return p;
}

}  // namespace

NodeSource loadNodeSource(db::DataBase& db, const std::vector<int>* fileIds) {
  NodeSource s;
  const std::string ofFiles = whereIn("file_id", fileIds);
  forEachRow(db, "dir", "name, dir_name", [&](Rows& r) { s.dirs.push_back({r.text(), r.text()}); });
  forEachRow(db, "file", "id, name, dir_name, class_count, enum_count, interface_count, trait_count, function_count",
             [&](Rows& r) {
               NodeSource::File f;
               f.id = r.integer();
               f.name = r.text();
               f.dirName = r.text();
               f.classCount = r.integer();
               f.enumCount = r.integer();
               f.interfaceCount = r.integer();
               f.traitCount = r.integer();
               f.functionCount = r.integer();
               s.files.push_back(std::move(f));
             });
  forEachRow(db, "function", "id, file_id, line_nr, char_nr, name",
             [&](Rows& r) { s.functions.push_back(placedRow<NodeSource::Function>(r)); }, ofFiles);
  forEachRow(db, "class",
             "id, file_id, line_nr, char_nr, name, extends_class_name, is_final, is_readonly, is_abstract",
             [&](Rows& r) {
               auto t = placedRow<NodeSource::Type>(r);
               t.extendsClassName = r.text();
               t.isFinal = r.boolean();
               t.isReadonly = r.boolean();
               t.isAbstract = r.boolean();
               s.classes.push_back(std::move(t));
             }, ofFiles);
  auto types = [&](const char* table, std::vector<NodeSource::Type>& out) {
    forEachRow(db, table, "id, file_id, line_nr, char_nr, name",
               [&](Rows& r) { out.push_back(placedRow<NodeSource::Type>(r)); }, ofFiles);
  };
  types("enum", s.enums);
  types("interface", s.interfaces);
  types("trait", s.traits);
  forEachRow(db, "interface_implement", "class_id, interface_name",
             [&](Rows& r) { s.interfaceImplements.push_back({r.integer(), r.text()}); });
  forEachRow(db, "const", "file_id, line_nr, char_nr, object_type, object_name, name", [&](Rows& r) {
    NodeSource::Const c;
    c.fileId = r.integer();
    c.lineNr = r.integer();
    c.charNr = r.integer();
    c.objectType = r.text();
    c.objectName = r.text();
    c.name = r.text();
    s.consts.push_back(std::move(c));
  }, ofFiles);
  forEachRow(db, "trait_use", "class_id, line_nr, char_nr, use_trait_name", [&](Rows& r) {
    NodeSource::TraitUse u;
    u.classId = r.integer();
    u.lineNr = r.integer();
    u.charNr = r.integer();
    u.useTraitName = r.text();
    s.traitUses.push_back(std::move(u));
  }, ofFiles);
  forEachRow(db, "property", "owner_code, name, type, access, line_nr, char_nr, is_readonly, is_static",
             [&](Rows& r) {
               NodeSource::Property p;
               p.ownerCode = r.text();
               p.name = r.text();
               p.type = r.text();
               p.access = r.text();
               p.lineNr = r.integer();
               p.charNr = r.integer();
               p.isReadonly = r.boolean();
               p.isStatic = r.boolean();
               s.properties.push_back(std::move(p));
             }, ofFiles);
  forEachRow(db, "method", "id, line_nr, char_nr, owner_code, name, result_type, access, is_abstract, is_static, is_final",
             [&](Rows& r) {
               NodeSource::Method m;
               m.id = r.integer();
               m.lineNr = r.integer();
               m.charNr = r.integer();
               m.ownerCode = r.text();
               m.name = r.text();
               m.resultType = r.text();
               m.access = r.text();
               m.isAbstract = r.boolean();
               m.isStatic = r.boolean();
               m.isFinal = r.boolean();
               s.methods.push_back(std::move(m));
             }, ofFiles);
  forEachRow(db, "argument", "owner_code, name, type, line_nr, char_nr", [&](Rows& r) {
    NodeSource::Argument a;
    a.ownerCode = r.text();
    a.name = r.text();
    a.type = r.text();
    a.lineNr = r.integer();
    a.charNr = r.integer();
    s.arguments.push_back(std::move(a));
  }, ofFiles);
  s.methodResultTypeCount = sum(db, "result_type_count", "method", ofFiles);
  s.propertyTypeCount = sum(db, "type_count", "property", ofFiles);
  s.argumentTypeCount = sum(db, "type_count", "argument", ofFiles);
  return s;
}

DpcSource loadDpcSource(db::DataBase& db, const std::vector<int>* fileIds) {
  DpcSource s;
  const std::string ofFiles = whereIn("file_id", fileIds);
  auto types = [&](const char* table, std::vector<DpcSource::Type>& out, bool withExtends) {
    std::string columns = "id, file_id, line_nr, char_nr, namespace, name";
    if (withExtends) columns += ", extends_namespace, extends_class_name";
    forEachRow(db, table, columns, [&](Rows& r) {
      DpcSource::Type t;
      t.id = r.integer();
      t.fileId = r.integer();
      t.lineNr = r.integer();
      t.charNr = r.integer();
      t.ns = r.text();
      t.name = r.text();
      if (withExtends) {
        t.extendsNamespace = r.text();
        t.extendsClassName = r.text();
      }
      out.push_back(std::move(t));
    }, ofFiles);
  };
  types("class", s.classes, true);
  types("enum", s.enums, false);
  types("trait", s.traits, false);
  forEachRow(db, "method",
             "object_type, namespace, object_name, result_type_namespace, result_type, result_type_is_scalar, "
             "doc_comment_result_type_namespace, doc_comment_result_type, doc_comment_result_type_is_scalar, "
             "file_id, line_nr, char_nr",
             [&](Rows& r) {
               DpcSource::Method m;
               m.objectType = r.text();
               m.ns = r.text();
               m.objectName = r.text();
               m.resultTypeNamespace = r.text();
               m.resultType = r.text();
               m.resultTypeIsScalar = r.boolean();
               m.docResultTypeNamespace = r.text();
               m.docResultType = r.text();
               m.docResultTypeIsScalar = r.boolean();
               m.fileId = r.integer();
               m.lineNr = r.integer();
               m.charNr = r.integer();
               s.methods.push_back(std::move(m));
             }, ofFiles);
  forEachRow(db, "property",
             "object_type, namespace, object_name, type_namespace, type, doc_comment_type_namespace, "
             "doc_comment_type, doc_comment_type_is_scalar, file_id, line_nr, char_nr",
             [&](Rows& r) {
               DpcSource::Property p;
               p.objectType = r.text();
               p.ns = r.text();
               p.objectName = r.text();
               p.typeNamespace = r.text();
               p.type = r.text();
               p.docTypeNamespace = r.text();
               p.docType = r.text();
               p.docTypeIsScalar = r.boolean();
               p.fileId = r.integer();
               p.lineNr = r.integer();
               p.charNr = r.integer();
               s.properties.push_back(std::move(p));
             }, ofFiles);
  forEachRow(db, "argument",
             "object_type, namespace, object_name, type_namespace, type, doc_comment_type_namespace, "
             "doc_comment_type, is_internal, is_scalar, file_id, line_nr, char_nr",
             [&](Rows& r) {
               DpcSource::Argument a;
               a.objectType = r.text();
               a.ns = r.text();
               a.objectName = r.text();
               a.typeNamespace = r.text();
               a.type = r.text();
               a.docTypeNamespace = r.text();
               a.docType = r.text();
               a.isInternal = r.boolean();
               a.isScalar = r.boolean();
               a.fileId = r.integer();
               a.lineNr = r.integer();
               a.charNr = r.integer();
               s.arguments.push_back(std::move(a));
             }, ofFiles);
  forEachRow(db, "trait_use", "use_trait_name, use_trait_namespace, class_id, enum_id, trait_id", [&](Rows& r) {
    DpcSource::Use u;
    u.name = r.text();
    u.ns = r.text();
    u.classId = r.integer();
    u.enumId = r.integer();
    u.traitId = r.integer();
    s.traitUses.push_back(std::move(u));
  }, ofFiles);
  forEachRow(db, "interface_implement", "interface_name, interface_namespace, class_id, enum_id, trait_id",
             [&](Rows& r) {
               DpcSource::Use u;
               u.name = r.text();
               u.ns = r.text();
               u.classId = r.integer();
               u.enumId = r.integer();
               u.traitId = r.integer();
               s.interfaceImplements.push_back(std::move(u));
             });
  forEachRow(db, "object_create",
             "object_type, namespace, object_name, create_object_namespace, create_object_class_name, is_internal, "
             "is_var, file_id, line_nr, char_nr",
             [&](Rows& r) {
               DpcSource::ObjectCreate c;
               c.objectType = r.text();
               c.ns = r.text();
               c.objectName = r.text();
               c.createNamespace = r.text();
               c.createClassName = r.text();
               c.isInternal = r.boolean();
               c.isVar = r.boolean();
               c.fileId = r.integer();
               c.lineNr = r.integer();
               c.charNr = r.integer();
               s.objectCreates.push_back(std::move(c));
             }, ofFiles);
  return s;
}

StoredSnapshotFiles loadStoredSnapshotFiles(db::DataBase& db) {
  StoredSnapshotFiles s;
  forEachRow(db, "file", "id, name, md5, size", [&](Rows& r) {
    StoredFile f;
    f.id = r.integer();
    f.name = r.text();
    f.md5 = r.text();
    f.size = r.integer();
    s.files.push_back(std::move(f));
  });
  forEachRow(db, "dir", "id, name", [&](Rows& r) {
    StoredDir d;
    d.id = r.integer();
    d.name = r.text();
    s.dirs.push_back(std::move(d));
  });
  forEachRow(db, "file_error", "name, md5, size", [&](Rows& r) {
    StoredFile f;
    f.name = r.text();
    f.md5 = r.text();
    f.size = r.integer();
    s.errorFiles.push_back(std::move(f));
  });
  return s;
}

}  // namespace qm::import
