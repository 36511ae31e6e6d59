/*
 * Turns stored tables into the plain structs the later import phases work on: field maps pair
 * column names with struct members, and the generic helpers of `store` run the queries from them.
 * The maps are function-local statics, built on first use and only read afterwards, so the state
 * shared between calls is constant. A loader picks its maps, queries one table after another and
 * returns the rows by value; the type counts are summed in the database instead. An optional list
 * of file ids narrows member tables through one shared condition. The maps for directory figures,
 * node rows and dependency rows are handed to callers rather than queried here.
 */
#include "import/snapshot_rows.h"

#include <string>

#include "db/data_base.h"
#include "store/field_map.h"

namespace qm::import {

namespace {

using store::FieldMap;
using store::forEachRow;
using store::selectRows;

// Adds up one column in the database, so the rows need not be loaded for it. For values 2, 1 and 3
// it returns 6. `where` goes into the statement as it is, so it must be empty or a complete clause
// ready to follow the table name, as ofFiles makes it.
std::int64_t sum(db::DataBase& db, const store::TableDef& table, const std::string& column, const std::string& where) {
  // Checked before the statement is built, so a misspelled column ends in an exception that names
  // table and column.
  if (!table.hasColumn(column)) throw std::logic_error("Table " + table.tableName + " has no column " + column);
  // SUM over no rows is NULL in SQL; COALESCE turns that into 0, so an empty table or a filter
  // that matches nothing still gives a number.
  return db.getCount("SELECT COALESCE(SUM(" + db.quoteIdentifier(column) + "), 0) FROM " +
                     db.quoteIdentifier(table.tableName) + where);
}

// The rows the node tree is built from.
struct NodeMaps {
  // No id is read, as NodeSource::Dir has no member for it; the order of the list is all that is
  // left of the ids.
  FieldMap<NodeSource::Dir> dir{"dir", {{"name", &NodeSource::Dir::name}, {"dir_name", &NodeSource::Dir::dirName}}};
  // The counts are stored per file and come with the file row, so they are there even for files
  // whose members were left out by `fileIds`.
  FieldMap<NodeSource::File> file{"file",
                                  {{"id", &NodeSource::File::id},
                                   {"name", &NodeSource::File::name},
                                   {"dir_name", &NodeSource::File::dirName},
                                   {"class_count", &NodeSource::File::classCount},
                                   {"enum_count", &NodeSource::File::enumCount},
                                   {"interface_count", &NodeSource::File::interfaceCount},
                                   {"trait_count", &NodeSource::File::traitCount},
                                   {"function_count", &NodeSource::File::functionCount}}};
  // Functions hang directly on a file through file_id, so no owner code is needed here, unlike for
  // methods.
  FieldMap<NodeSource::Function> function{"function",
                                          {{"id", &NodeSource::Function::id},
                                           {"file_id", &NodeSource::Function::fileId},
                                           {"line_nr", &NodeSource::Function::lineNr},
                                           {"char_nr", &NodeSource::Function::charNr},
                                           {"name", &NodeSource::Function::name}}};
  // Enums, interfaces and traits; a class adds what its node shows.
  FieldMap<NodeSource::Type> type{"enum",
                                  {{"id", &NodeSource::Type::id},
                                   {"file_id", &NodeSource::Type::fileId},
                                   {"line_nr", &NodeSource::Type::lineNr},
                                   {"char_nr", &NodeSource::Type::charNr},
                                   {"name", &NodeSource::Type::name}}};
  // Starts from the columns of `type`, pointed at another table, and adds four. `type` must stay
  // declared above this member and the two below, because members are initialized in declaration
  // order and these read it while being built. A column added to `type` is then read from all four
  // tables, so each of them must have it.
  FieldMap<NodeSource::Type> classType = type.forTable("class").with({{"extends_class_name", &NodeSource::Type::extendsClassName},
                                                                       {"is_final", &NodeSource::Type::isFinal},
                                                                       {"is_readonly", &NodeSource::Type::isReadonly},
                                                                       {"is_abstract", &NodeSource::Type::isAbstract}});
  // Adds no columns, so extendsClassName and the three flags of these rows keep the defaults of
  // NodeSource::Type: empty and false.
  FieldMap<NodeSource::Type> interfaceType = type.forTable("interface");
  FieldMap<NodeSource::Type> traitType = type.forTable("trait");
  // Only the owning class and the interface name are read; there is no position, so a node made
  // from such a row has no line of its own to take from here.
  FieldMap<NodeSource::InterfaceImplement> interfaceImplement{
      "interface_implement",
      {{"class_id", &NodeSource::InterfaceImplement::classId},
       {"interface_name", &NodeSource::InterfaceImplement::interfaceName}}};
  // A constant names its owner by object_type and object_name together with file_id. Properties,
  // methods and arguments carry an owner_code instead, so the two kinds of link cannot be looked
  // up in the same way.
  FieldMap<NodeSource::Const> constant{"const",
                                       {{"file_id", &NodeSource::Const::fileId},
                                        {"line_nr", &NodeSource::Const::lineNr},
                                        {"char_nr", &NodeSource::Const::charNr},
                                        {"object_type", &NodeSource::Const::objectType},
                                        {"object_name", &NodeSource::Const::objectName},
                                        {"name", &NodeSource::Const::name}}};
  // Of the possible owners only class_id is read, while the dependency maps read enum_id and
  // trait_id of the same table too. The query has no condition on the owner, so a row whose owner
  // is not a class is returned as well.
  FieldMap<NodeSource::TraitUse> traitUse{"trait_use",
                                          {{"class_id", &NodeSource::TraitUse::classId},
                                           {"line_nr", &NodeSource::TraitUse::lineNr},
                                           {"char_nr", &NodeSource::TraitUse::charNr},
                                           {"use_trait_name", &NodeSource::TraitUse::useTraitName}}};
  // Properties are tied to their type by owner_code alone; neither an id nor file_id is read into
  // the row, although file_id may still serve as the filter.
  FieldMap<NodeSource::Property> property{"property",
                                          {{"owner_code", &NodeSource::Property::ownerCode},
                                           {"name", &NodeSource::Property::name},
                                           {"type", &NodeSource::Property::type},
                                           {"access", &NodeSource::Property::access},
                                           {"line_nr", &NodeSource::Property::lineNr},
                                           {"char_nr", &NodeSource::Property::charNr},
                                           {"is_readonly", &NodeSource::Property::isReadonly},
                                           {"is_static", &NodeSource::Property::isStatic}}};
  // Methods are read with their own id besides the owner_code, which properties and arguments are
  // not. The number of result types is not part of the row; loadNodeSource sums it separately.
  FieldMap<NodeSource::Method> method{"method",
                                      {{"id", &NodeSource::Method::id},
                                       {"line_nr", &NodeSource::Method::lineNr},
                                       {"char_nr", &NodeSource::Method::charNr},
                                       {"owner_code", &NodeSource::Method::ownerCode},
                                       {"name", &NodeSource::Method::name},
                                       {"result_type", &NodeSource::Method::resultType},
                                       {"access", &NodeSource::Method::access},
                                       {"is_abstract", &NodeSource::Method::isAbstract},
                                       {"is_static", &NodeSource::Method::isStatic},
                                       {"is_final", &NodeSource::Method::isFinal}}};
  // Same link by owner_code as for properties and methods, but without access or flags, as
  // NodeSource::Argument has none.
  FieldMap<NodeSource::Argument> argument{"argument",
                                          {{"owner_code", &NodeSource::Argument::ownerCode},
                                           {"name", &NodeSource::Argument::name},
                                           {"type", &NodeSource::Argument::type},
                                           {"line_nr", &NodeSource::Argument::lineNr},
                                           {"char_nr", &NodeSource::Argument::charNr}}};
};

// Builds the maps on the first call and keeps them until the program ends, so the reference stays
// valid. The language makes this initialization happen once even if several threads arrive
// together.
const NodeMaps& nodeMaps() {
  static const NodeMaps maps;
  return maps;
}

// The rows the dependency passes work on.
struct DpcMaps {
  // Enums and traits; a class adds what it extends.
  FieldMap<DpcSource::Type> type{"enum",
                                 {{"id", &DpcSource::Type::id},
                                  {"file_id", &DpcSource::Type::fileId},
                                  {"line_nr", &DpcSource::Type::lineNr},
                                  {"char_nr", &DpcSource::Type::charNr},
                                  {"namespace", &DpcSource::Type::ns},
                                  {"name", &DpcSource::Type::name}}};
  // Derived from `type` as in NodeMaps, so `type` must be declared first. For enums and traits,
  // which lack these two columns in their maps, the extends members are not filled from the table.
  FieldMap<DpcSource::Type> classType = type.forTable("class").with(
      {{"extends_namespace", &DpcSource::Type::extendsNamespace},
       {"extends_class_name", &DpcSource::Type::extendsClassName}});
  // The same columns as for enums, read from another table. There is no counterpart for
  // interfaces, since loadDpcSource does not load them.
  FieldMap<DpcSource::Type> traitType = type.forTable("trait");
  // Declared result type and doc comment result type are kept side by side, each with its own
  // namespace and scalar flag, so the passes can tell the two sources apart. The owner is given by
  // object_type, namespace and object_name, not by an id.
  FieldMap<DpcSource::Method> method{"method",
                                     {{"object_type", &DpcSource::Method::objectType},
                                      {"namespace", &DpcSource::Method::ns},
                                      {"object_name", &DpcSource::Method::objectName},
                                      {"result_type_namespace", &DpcSource::Method::resultTypeNamespace},
                                      {"result_type", &DpcSource::Method::resultType},
                                      {"result_type_is_scalar", &DpcSource::Method::resultTypeIsScalar},
                                      {"doc_comment_result_type_namespace", &DpcSource::Method::docResultTypeNamespace},
                                      {"doc_comment_result_type", &DpcSource::Method::docResultType},
                                      {"doc_comment_result_type_is_scalar", &DpcSource::Method::docResultTypeIsScalar},
                                      {"file_id", &DpcSource::Method::fileId},
                                      {"line_nr", &DpcSource::Method::lineNr},
                                      {"char_nr", &DpcSource::Method::charNr}}};
  // Only the doc comment type has a scalar flag here; the declared type comes without one. Methods
  // have both flags and arguments have one for the row, so code shared by the three kinds cannot
  // count on the same members.
  FieldMap<DpcSource::Property> property{"property",
                                         {{"object_type", &DpcSource::Property::objectType},
                                          {"namespace", &DpcSource::Property::ns},
                                          {"object_name", &DpcSource::Property::objectName},
                                          {"type_namespace", &DpcSource::Property::typeNamespace},
                                          {"type", &DpcSource::Property::type},
                                          {"doc_comment_type_namespace", &DpcSource::Property::docTypeNamespace},
                                          {"doc_comment_type", &DpcSource::Property::docType},
                                          {"doc_comment_type_is_scalar", &DpcSource::Property::docTypeIsScalar},
                                          {"file_id", &DpcSource::Property::fileId},
                                          {"line_nr", &DpcSource::Property::lineNr},
                                          {"char_nr", &DpcSource::Property::charNr}}};
  // Has is_internal and is_scalar, but no separate scalar flag for the doc comment type.
  FieldMap<DpcSource::Argument> argument{"argument",
                                         {{"object_type", &DpcSource::Argument::objectType},
                                          {"namespace", &DpcSource::Argument::ns},
                                          {"object_name", &DpcSource::Argument::objectName},
                                          {"type_namespace", &DpcSource::Argument::typeNamespace},
                                          {"type", &DpcSource::Argument::type},
                                          {"doc_comment_type_namespace", &DpcSource::Argument::docTypeNamespace},
                                          {"doc_comment_type", &DpcSource::Argument::docType},
                                          {"is_internal", &DpcSource::Argument::isInternal},
                                          {"is_scalar", &DpcSource::Argument::isScalar},
                                          {"file_id", &DpcSource::Argument::fileId},
                                          {"line_nr", &DpcSource::Argument::lineNr},
                                          {"char_nr", &DpcSource::Argument::charNr}}};
  // Trait uses and interface implementations share the struct DpcSource::Use: use_trait_name here
  // and interface_name below both land in `name`, and the namespaces both in `ns`. Which table a
  // row came from is therefore known only by the list it sits in.
  FieldMap<DpcSource::Use> traitUse{"trait_use",
                                    {{"use_trait_name", &DpcSource::Use::name},
                                     {"use_trait_namespace", &DpcSource::Use::ns},
                                     {"class_id", &DpcSource::Use::classId},
                                     {"enum_id", &DpcSource::Use::enumId},
                                     {"trait_id", &DpcSource::Use::traitId}}};
  // Three owner columns are read because a class, an enum or a trait can be the owner; the row
  // does not name the kind in a separate member.
  FieldMap<DpcSource::Use> interfaceImplement{"interface_implement",
                                              {{"interface_name", &DpcSource::Use::name},
                                               {"interface_namespace", &DpcSource::Use::ns},
                                               {"class_id", &DpcSource::Use::classId},
                                               {"enum_id", &DpcSource::Use::enumId},
                                               {"trait_id", &DpcSource::Use::traitId}}};
  // Holds two names: object_type, namespace and object_name say where the creation stands, the
  // create_object columns say what is created. Swapping them would turn the dependency around.
  FieldMap<DpcSource::ObjectCreate> objectCreate{
      "object_create",
      {{"object_type", &DpcSource::ObjectCreate::objectType},
       {"namespace", &DpcSource::ObjectCreate::ns},
       {"object_name", &DpcSource::ObjectCreate::objectName},
       {"create_object_namespace", &DpcSource::ObjectCreate::createNamespace},
       {"create_object_class_name", &DpcSource::ObjectCreate::createClassName},
       {"is_internal", &DpcSource::ObjectCreate::isInternal},
       {"is_var", &DpcSource::ObjectCreate::isVar},
       {"file_id", &DpcSource::ObjectCreate::fileId},
       {"line_nr", &DpcSource::ObjectCreate::lineNr},
       {"char_nr", &DpcSource::ObjectCreate::charNr}}};
  // The class and enum names the passes look dependencies up in.
  FieldMap<DpcSource::Type> typeKey{"class",
                                    {{"file_id", &DpcSource::Type::fileId},
                                     {"namespace", &DpcSource::Type::ns},
                                     {"name", &DpcSource::Type::name}}};
};

// Kept apart from nodeMaps, so a run that needs only one of the two sources builds only its maps.
const DpcMaps& dpcMaps() {
  static const DpcMaps maps;
  return maps;
}

// The columns that identify a stored file: name, md5 and size. The same struct StoredFile serves
// for good files and for files with errors.
struct StoredFileMaps {
  FieldMap<StoredFile> file{"file",
                            {{"id", &StoredFile::id},
                             {"name", &StoredFile::name},
                             {"md5", &StoredFile::md5},
                             {"size", &StoredFile::size}}};
  // Directories have no checksum or size in this map, so they can be matched by name only.
  FieldMap<StoredDir> dir{"dir", {{"id", &StoredDir::id}, {"name", &StoredDir::name}}};
  // The ids of file_error rows are not used.
  FieldMap<StoredFile> errorFile{"file_error",
                                 {{"name", &StoredFile::name}, {"md5", &StoredFile::md5}, {"size", &StoredFile::size}}};
};

// The smallest set of project columns, shared by loadStoredRunState and, as a base, by
// loadStoredProject. A column added here is asked of every snapshot, including older ones that may
// lack it, so further columns belong in loadStoredProject.
const FieldMap<StoredProject>& runStateFields() {
  static const FieldMap<StoredProject> map{
      "project", {{"version", &StoredProject::version}, {"is_completed", &StoredProject::isCompleted}}};
  return map;
}

// Only the rows of the given files where a table has a file_id; every row without `fileIds`.
std::string ofFiles(const store::TableDef& table, const std::vector<int>* fileIds) {
  return store::whereIdIn(table, "file_id", fileIds);
}

// Takes the table for the condition from the map itself, so query and filter cannot refer to
// different tables. With `fileIds` 3 and 7 and the function map, it returns the functions whose
// file_id is 3 or 7.
template <class Row>
std::vector<Row> rowsOfFiles(db::DataBase& db, const FieldMap<Row>& map, const std::vector<int>* fileIds) {
  return selectRows(db, map, ofFiles(map.table(), fileIds));
}

}  // namespace

// The lists come from one query after another, so they fit together only if the tables do not
// change in between.
NodeSource loadNodeSource(db::DataBase& db, const std::vector<int>* fileIds) {
  const NodeMaps& m = nodeMaps();
  NodeSource s;
  // Directories and files ignore `fileIds`, so the tree keeps its full frame even when members are
  // loaded for a few files only.
  s.dirs = selectRows(db, m.dir);
  s.files = selectRows(db, m.file);
  s.functions = rowsOfFiles(db, m.function, fileIds);
  s.classes = rowsOfFiles(db, m.classType, fileIds);
  s.enums = rowsOfFiles(db, m.type, fileIds);
  s.interfaces = rowsOfFiles(db, m.interfaceType, fileIds);
  s.traits = rowsOfFiles(db, m.traitType, fileIds);
  // Read whole, so with `fileIds` this list can hold rows of classes that are missing from
  // `classes`; code that walks it must not expect a match for each row.
  s.interfaceImplements = selectRows(db, m.interfaceImplement);
  s.consts = rowsOfFiles(db, m.constant, fileIds);
  s.traitUses = rowsOfFiles(db, m.traitUse, fileIds);
  s.properties = rowsOfFiles(db, m.property, fileIds);
  s.methods = rowsOfFiles(db, m.method, fileIds);
  s.arguments = rowsOfFiles(db, m.argument, fileIds);
  // The three sums use the same condition as the row lists above. Without it, a partial load would
  // estimate its progress from the types of the whole snapshot.
  s.methodResultTypeCount = sum(db, m.method.table(), "result_type_count", ofFiles(m.method.table(), fileIds));
  s.propertyTypeCount = sum(db, m.property.table(), "type_count", ofFiles(m.property.table(), fileIds));
  s.argumentTypeCount = sum(db, m.argument.table(), "type_count", ofFiles(m.argument.table(), fileIds));
  return s;
}

// With `fileIds` the classes and enums in the result are just those of the given files. To look up
// names across the whole snapshot, loadDpcTypeKeys has to be called without `fileIds`.
DpcSource loadDpcSource(db::DataBase& db, const std::vector<int>* fileIds) {
  const DpcMaps& m = dpcMaps();
  DpcSource s;
  s.classes = rowsOfFiles(db, m.classType, fileIds);
  s.enums = rowsOfFiles(db, m.type, fileIds);
  s.traits = rowsOfFiles(db, m.traitType, fileIds);
  s.methods = rowsOfFiles(db, m.method, fileIds);
  s.properties = rowsOfFiles(db, m.property, fileIds);
  s.arguments = rowsOfFiles(db, m.argument, fileIds);
  s.traitUses = rowsOfFiles(db, m.traitUse, fileIds);
  // The one list here that is not narrowed by `fileIds`, so it can name owners that the other
  // lists do not contain.
  s.interfaceImplements = selectRows(db, m.interfaceImplement);
  s.objectCreates = rowsOfFiles(db, m.objectCreate, fileIds);
  return s;
}

// Points the three-column map at the given table and reads file, namespace and name only; the
// other members of DpcSource::Type, such as the id and the position, are not filled and must not
// be used. The table needs these three columns.
std::vector<DpcSource::Type> loadDpcTypeKeys(db::DataBase& db, const std::string& tableName,
                                             const std::vector<int>* fileIds) {
  return rowsOfFiles(db, dpcMaps().typeKey.forTable(tableName), fileIds);
}

// Works for a table that has the columns id and name; `tableName` is chosen anew on each call.
std::vector<StoredName> loadStoredNames(db::DataBase& db, const std::string& tableName) {
  // The table name here is only a starting value, replaced through forTable before the query. That
  // lets one static map serve every table: a call with "var" reads id and name from `var` and
  // leaves the map unchanged for the next call.
  static const FieldMap<StoredName> names{"name_space", {{"id", &StoredName::id}, {"name", &StoredName::name}}};
  return selectRows(db, names.forTable(tableName));
}

// Extends the run state columns by four, so it needs a snapshot whose project table has them all.
// Where that is not certain, loadStoredRunState has to come first to check the version.
std::optional<StoredProject> loadStoredProject(db::DataBase& db) {
  static const FieldMap<StoredProject> map = runStateFields().with({{"dir", &StoredProject::dir},
                                                                      {"end_date_time", &StoredProject::endDateTime},
                                                                      {"vendor_dirs", &StoredProject::vendorDirs},
                                                                      {"elapsed_time", &StoredProject::elapsedTime}});
  // The result is optional, so callers must handle a missing project row before they read from it.
  return store::firstRow(db, map);
}

// Returns the same struct as loadStoredProject, but dir, endDateTime, vendorDirs and elapsedTime
// keep their defaults. An empty dir here means that it was not read, not that none is stored.
std::optional<StoredProject> loadStoredRunState(db::DataBase& db) { return store::firstRow(db, runStateFields()); }

// Pairs the sums with their columns in `dir`. The id and the name are not among them, so whoever
// uses the map has to identify the directory row by other means.
const store::FieldMap<DirFigures>& dirFigureFields() {
  static const FieldMap<DirFigures> map{"dir",
                                        {{"size", &DirFigures::size},
                                         {"line_count", &DirFigures::lineCount},
                                         {"file_count", &DirFigures::fileCount},
                                         {"namespace_count", &DirFigures::namespaceCount},
                                         {"function_count", &DirFigures::functionCount},
                                         {"method_count", &DirFigures::methodCount},
                                         {"class_count", &DirFigures::classCount},
                                         {"enum_count", &DirFigures::enumCount},
                                         {"interface_count", &DirFigures::interfaceCount},
                                         {"trait_count", &DirFigures::traitCount},
                                         {"total_token_count", &DirFigures::totalTokenCount}}};
  return map;
}

// Reads one row per file, without id or name, as only the directory and the amounts matter for the
// sums. file_count and namespace_count of a directory have no column here: the rows give the
// namespace itself, so distinct ones can be counted.
std::vector<FileFigures> loadFileFigures(db::DataBase& db) {
  static const FieldMap<FileFigures> map{"file",
                                         {{"dir_name", &FileFigures::dirName},
                                          {"namespace", &FileFigures::ns},
                                          {"size", &FileFigures::size},
                                          {"line_count", &FileFigures::lines},
                                          {"function_count", &FileFigures::functions},
                                          {"method_count", &FileFigures::methods},
                                          {"class_count", &FileFigures::classes},
                                          {"enum_count", &FileFigures::enums},
                                          {"interface_count", &FileFigures::interfaces},
                                          {"trait_count", &FileFigures::traits},
                                          {"total_token_count", &FileFigures::tokens}}};
  return selectRows(db, map);
}

// Lists every member of NodeRow, the id included, because the tree builder numbers the nodes
// itself and parent_id refers to those numbers. A member added to NodeRow is not covered by this
// map until it is listed here too.
const store::FieldMap<NodeRow>& nodeRowFields() {
  static const store::FieldMap<NodeRow> map{"node",
                                            {{"id", &NodeRow::id},
                                             {"name", &NodeRow::name},
                                             {"node_type", &NodeRow::nodeType},
                                             {"parent_id", &NodeRow::parentId},
                                             {"level", &NodeRow::level},
                                             {"code_file_id", &NodeRow::codeFileId},
                                             {"access", &NodeRow::access},
                                             {"is_readonly", &NodeRow::isReadonly},
                                             {"is_static", &NodeRow::isStatic},
                                             {"is_final", &NodeRow::isFinal},
                                             {"is_abstract", &NodeRow::isAbstract},
                                             {"file_id", &NodeRow::fileId},
                                             {"line_nr", &NodeRow::lineNr},
                                             {"char_nr", &NodeRow::charNr}}};
  return map;
}

// A dependency row has two ends: the object_ columns with file_id, and the dpc_object_ columns
// with dpc_file_id. The two groups have matching names, so take care to pair each column with the
// member of the same end.
const store::FieldMap<DpcRow>& dpcRowFields() {
  static const store::FieldMap<DpcRow> map{"dpc",
                                           {{"object_type", &DpcRow::objectType},
                                            {"object_namespace", &DpcRow::objectNamespace},
                                            {"object_name", &DpcRow::objectName},
                                            {"dpc_object_type", &DpcRow::dpcObjectType},
                                            {"dpc_object_namespace", &DpcRow::dpcObjectNamespace},
                                            {"dpc_object_name", &DpcRow::dpcObjectName},
                                            {"dpc_type", &DpcRow::dpcType},
                                            {"dpc_file_id", &DpcRow::dpcFileId},
                                            {"file_id", &DpcRow::fileId},
                                            {"line_nr", &DpcRow::lineNr},
                                            {"char_nr", &DpcRow::charNr}}};
  return map;
}

// Reads three whole tables, with no narrowing by file ids. Files with errors stay in a list of
// their own, and their id is left at its default, so it must not be used to find a row in `file`.
StoredSnapshotFiles loadStoredSnapshotFiles(db::DataBase& db) {
  static const StoredFileMaps maps;
  StoredSnapshotFiles s;
  s.files = selectRows(db, maps.file);
  s.dirs = selectRows(db, maps.dir);
  s.errorFiles = selectRows(db, maps.errorFile);
  return s;
}

}  // namespace qm::import
