/*
 * Collects the places where a class is used into a result table, one row per use. A small table of
 * scans describes which stored data sets to search, which columns hold the used class and which
 * name the user. The same loop runs for each scan, so the rows come out grouped by usage:
 * extending, creating, then argument types.
 */
#include "browse/where_used_data_set_builder.h"

#include "store/code_db_data.h"

namespace qm::browse {

namespace {

// Appends one result row for every stored row of `source` whose two key columns hold the
// namespace and name; the owner columns name the using object.
struct UsageScan {
  // The last three members describe the using object, the two key columns the used one. Scanned
  // tables must also have file_id, line_nr, char_nr and is_vendor, which are read from each of
  // them.
  const char* dataSetName;
  const char* nameSpaceColumn;
  const char* nameColumn;
  const char* usageType;
  const char* ownerType;  // fixed type letter, or nullptr to read object_type
  const char* ownerNameSpaceColumn;
  const char* ownerNameColumn;
};

const UsageScan kScans[] = {
    {"DataSetClass", "extends_namespace", "extends_class_name", "E", "C", "namespace", "name"},
    {"DataSetObjectCreate", "create_object_namespace", "create_object_class_name", "O", "C",
     "namespace", "object_name"},
    {"DataSetArgument", "type_namespace", "type", "A", nullptr, "namespace", "object_name"},
};

}  // namespace

void WhereUsedDataSetBuilder::defineFields(MemTable& table) {
  // A table that already has fields is left alone, so the same result can be passed to execute
  // repeatedly.
  if (table.fieldCount() > 0) return;
  table.addField("object_type", FieldType::String, 1);
  table.addField("object_namespace", FieldType::String, 255);
  table.addField("object_name", FieldType::String, 255);
  table.addField("usage_type", FieldType::String, 1);
  table.addField("file_id", FieldType::Integer);
  table.addField("line_nr", FieldType::Integer);
  table.addField("char_nr", FieldType::Integer);
  table.addField("is_vendor", FieldType::Boolean);
}

void WhereUsedDataSetBuilder::execute(const std::string& objectType,
                                      const std::string& objectNameSpace,
                                      const std::string& objectName, MemTable& result) {
  defineFields(result);
  // The fields must be defined before the data set is created. Emptying it below removes the rows
  // of an earlier search.
  if (!result.active()) result.createDataSet();
  result.disableControls();
  result.emptyDataSet();
  // For any other object type no scan runs and the result stays empty.
  if (objectType == "C") {
    for (const UsageScan& scan : kScans) {
      MemTable& source = codeData_.getDataSet(scan.dataSetName, true);
      // Column positions are looked up once per table, not for each row.
      const int fNameSpace = source.fieldIndex(scan.nameSpaceColumn);
      const int fName = source.fieldIndex(scan.nameColumn);
      // The -1 is never used as a column: the loop reads this index only when ownerType is null.
      const int fOwnerType = scan.ownerType ? -1 : source.fieldIndex("object_type");
      const int fOwnerNameSpace = source.fieldIndex(scan.ownerNameSpaceColumn);
      const int fOwnerName = source.fieldIndex(scan.ownerNameColumn);
      const int fFile = source.fieldIndex("file_id");
      const int fLine = source.fieldIndex("line_nr");
      const int fChar = source.fieldIndex("char_nr");
      const int fVendor = source.fieldIndex("is_vendor");
      // Stored rows in table order, whatever filter a screen has set on the source.
      for (RowId row = 0; row < source.rowLimit(); ++row) {
        // Row ids can have gaps, so each one is checked before its values are read.
        if (!source.rowExists(row)) continue;
        // Name and namespace must both match. Rows are not merged, so an object that creates the
        // class twice appears twice.
        if (source.textAt(row, fName) != objectName) continue;
        if (source.textAt(row, fNameSpace) != objectNameSpace) continue;
        result.append();
        result.fieldByName("object_type")
            .setAsString(scan.ownerType ? std::string(scan.ownerType)
                                        : source.stringAt(row, fOwnerType));
        result.fieldByName("object_namespace").setAsString(source.stringAt(row, fOwnerNameSpace));
        result.fieldByName("object_name").setAsString(source.stringAt(row, fOwnerName));
        result.fieldByName("usage_type").setAsString(scan.usageType);
        result.fieldByName("file_id").setAsInteger(source.integerAt(row, fFile));
        result.fieldByName("line_nr").setAsInteger(source.integerAt(row, fLine));
        result.fieldByName("char_nr").setAsInteger(source.integerAt(row, fChar));
        result.fieldByName("is_vendor").setAsBoolean(source.booleanAt(row, fVendor));
        result.post();
      }
    }
  }
  result.first();
  result.enableControls();
}

}  // namespace qm::browse
