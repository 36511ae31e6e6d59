/*
 * Turns the stored rows of code objects into dependency rows, one pass for each kind of relation.
 * A pass skips entries that name no dependency, settles the type code and hands the row to a
 * shared emitter, which fills in the file id, counts the row and passes it to onRow. DpcTypeIndex
 * answers the class and enum lookups by exact text. Its resolve applies the same rules to a row
 * that already exists, so the passes and resolve must change together.
 */
#include "import/dpc_data_set_builder.h"

#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "support/text.h"

namespace qm::import {

bool isDpcType(const std::string& name) {
  static const std::set<std::string> kNotTypes = {"self",  "string", "bool",  "boolean",   "int",      "integer",
                                                  "void",  "true",   "false", "never",     "float",    "null",
                                                  "mixed", "exception", "static", "resource", "$this", "object",
                                                  "array"};
  // Only the two ends are stripped, so "?String[]" becomes "string" and is refused, while
  // "string|null" stays whole and counts as a type. The stripped text serves this test alone;
  // callers put the name into the row as it was given.
  auto strip = [](char c) { return c == ' ' || c == '[' || c == ']' || c == '?'; };
  size_t b = 0, e = name.size();
  while (b < e && strip(name[b])) ++b;
  while (e > b && strip(name[e - 1])) --e;
  return !kNotTypes.count(text::toLowerAscii(name.substr(b, e - b)));
}

DpcTypeIndex::DpcTypeIndex(const std::vector<DpcSource::Type>& classes, const std::vector<DpcSource::Type>& enums) {
  // The first row per name wins, as an index lookup on those two columns finds it.
  for (const auto& c : classes) classFileIds_.emplace(Key{c.ns, c.name}, c.fileId);
  for (const auto& e : enums) enums_.emplace(e.ns, e.name);
}

bool DpcTypeIndex::classExists(const std::string& ns, const std::string& name) const {
  return classFileIds_.count({ns, name}) > 0;
}

bool DpcTypeIndex::enumExists(const std::string& ns, const std::string& name) const {
  return enums_.count({ns, name}) > 0;
}

int DpcTypeIndex::classFileId(const std::string& ns, const std::string& name) const {
  auto it = classFileIds_.find({ns, name});
  return it == classFileIds_.end() ? 0 : it->second;
}

void DpcTypeIndex::resolve(DpcRow& row) const {
  const std::string& ns = row.dpcObjectNamespace;
  const std::string& name = row.dpcObjectName;
  // When a class and an enum share the name, the class wins for results and properties, but the
  // enum wins for arguments. A name found in neither list gets "C".
  if (row.dpcType == "R" || row.dpcType == "P")
    row.dpcObjectType = !classExists(ns, name) && enumExists(ns, name) ? "E" : "C";
  else if (row.dpcType == "A")
    row.dpcObjectType = enumExists(ns, name) ? "E" : "C";
  // Must follow the choice above, since the file id depends on the code just set. Rows of other
  // kinds keep the code they came with, so a trait or interface row gets 0 here.
  row.dpcFileId = row.dpcObjectType == "C" ? classFileId(ns, name) : 0;
}

namespace {

// The index points into the given vector, which must outlive it and not grow meanwhile. The first
// row of a repeated id is kept.
std::unordered_map<int, const DpcSource::Type*> indexById(const std::vector<DpcSource::Type>& rows) {
  std::unordered_map<int, const DpcSource::Type*> index;
  for (const auto& row : rows) index.emplace(row.id, &row);
  return index;
}

}  // namespace

int DpcDataSetBuilder::execute(const DpcSource& s) { return execute(s, DpcTypeIndex(s.classes, s.enums)); }

int DpcDataSetBuilder::execute(const DpcSource& s, const DpcTypeIndex& index) {
  // Counts one step for each entry of the seven lists, not for each row made. The passes call
  // visit before any skip, so progress ends exactly at this number.
  int max = static_cast<int>(s.classes.size() + s.methods.size() + s.properties.size() + s.arguments.size() +
                             s.traitUses.size() + s.interfaceImplements.size() + s.objectCreates.size());
  if (onStart) onStart(max);
  if (max == 0) return 0;

  auto classesById = indexById(s.classes);
  auto enumsById = indexById(s.enums);
  auto traitsById = indexById(s.traits);

  int progress = 0;
  int made = 0;
  auto visit = [&] {
    if (onProgress) onProgress(++progress);
  };
  auto emit = [&](DpcRow row) {
    // Overwrites the 0 that the passes put in as a placeholder. A class outside the index also
    // ends up with 0.
    row.dpcFileId = row.dpcObjectType == "C" ? index.classFileId(row.dpcObjectNamespace, row.dpcObjectName) : 0;
    ++made;
    if (onRow) onRow(row);
  };

  for (const auto& c : s.classes) {
    visit();
    // The callback is optional; without it no parent class is treated as built in.
    if (c.extendsClassName.empty() || (isInternalClass && isInternalClass(c.extendsClassName)) ||
        !isDpcType(c.extendsClassName))
      continue;
    emit({"C", c.ns, c.name, "C", c.extendsNamespace, c.extendsClassName, "E", 0, c.fileId, c.lineNr, c.charNr});
  }
  auto typeCode = [&](const std::string& ns, const std::string& name) {
    return !index.classExists(ns, name) && index.enumExists(ns, name) ? "E" : "C";
  };
  for (const auto& m : s.methods) {
    visit();
    // The doc comment's type counts only when no type is declared. A declared "array" documented
    // as "User[]" therefore makes no row: the declared type is chosen, and isDpcType refuses it.
    bool useDoc = m.resultType.empty();
    const std::string& ns = useDoc ? m.docResultTypeNamespace : m.resultTypeNamespace;
    const std::string& type = useDoc ? m.docResultType : m.resultType;
    bool scalar = useDoc ? m.docResultTypeIsScalar : m.resultTypeIsScalar;
    if (type.empty() || scalar || !isDpcType(type)) continue;
    emit({m.objectType, m.ns, m.objectName, typeCode(ns, type), ns, type, "R", 0, m.fileId, m.lineNr, m.charNr});
  }
  for (const auto& p : s.properties) {
    visit();
    // A declared property type is never taken as scalar here: its flag column is text.
    bool useDoc = p.type.empty();
    const std::string& ns = useDoc ? p.docTypeNamespace : p.typeNamespace;
    const std::string& type = useDoc ? p.docType : p.type;
    bool scalar = useDoc && p.docTypeIsScalar;
    if (type.empty() || scalar || !isDpcType(type)) continue;
    emit({p.objectType, p.ns, p.objectName, typeCode(ns, type), ns, type, "P", 0, p.fileId, p.lineNr, p.charNr});
  }
  for (const auto& a : s.arguments) {
    visit();
    if (a.isInternal || a.isScalar) continue;
    bool useDoc = a.type.empty();
    const std::string& ns = useDoc ? a.docTypeNamespace : a.typeNamespace;
    const std::string& type = useDoc ? a.docType : a.type;
    if (type.empty() || !isDpcType(type)) continue;
    // The enum is asked first and alone here, unlike in typeCode, which matches the "A" case of
    // resolve.
    emit({a.objectType, a.ns, a.objectName, index.enumExists(ns, type) ? "E" : "C", ns, type, "A", 0, a.fileId, a.lineNr,
          a.charNr});
  }
  // Finds the type that holds the use, trying class id, then enum id, then trait id, and sets the
  // code to match. The result is null when the id has no row, and the passes then skip the use.
  auto owner = [&](const DpcSource::Use& u, const char*& code) -> const DpcSource::Type* {
    auto find = [](const std::unordered_map<int, const DpcSource::Type*>& index, int id) {
      auto it = index.find(id);
      return it == index.end() ? nullptr : it->second;
    };
    if (u.classId > 0) {
      code = "C";
      return find(classesById, u.classId);
    }
    if (u.enumId > 0) {
      code = "E";
      return find(enumsById, u.enumId);
    }
    code = "T";
    return find(traitsById, u.traitId);
  };
  for (const auto& u : s.traitUses) {
    visit();
    const char* code = "";
    const auto* o = owner(u, code);
    if (!o || !isDpcType(u.name)) continue;
    // A use has no position of its own, so the row takes the file, line and character of the
    // owning type.
    emit({code, o->ns, o->name, "T", u.ns, u.name, "U", 0, o->fileId, o->lineNr, o->charNr});
  }
  for (const auto& u : s.interfaceImplements) {
    visit();
    const char* code = "";
    const auto* o = owner(u, code);
    if (!o || !isDpcType(u.name)) continue;
    emit({code, o->ns, o->name, "I", u.ns, u.name, "I", 0, o->fileId, o->lineNr, o->charNr});
  }
  for (const auto& c : s.objectCreates) {
    visit();
    if (c.isInternal || c.isVar || !isDpcType(c.createClassName)) continue;
    emit({c.objectType, c.ns, c.objectName, "C", c.createNamespace, c.createClassName, "O", 0, c.fileId, c.lineNr,
          c.charNr});
  }
  // Rows are counted even when no onRow is set.
  return made;
}

}  // namespace qm::import
