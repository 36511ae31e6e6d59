#pragma once

#include <map>
#include <string>
#include <string_view>

#include "support/kx_string_list.h"

namespace qm::browse {

// How a column shows in grids, details and filters.
enum class FieldInfoColumnShow {
  On,     // always shown, cannot be switched off
  Off,    // internal: never offered in details or filters
  True,   // shown by default, can be switched
  False,  // hidden by default, can be switched
};

enum class FieldDataType { String, Boolean, Integer };

// What the browser knows about one snapshot column: its labels, width, visibility, kind
// and, for list columns, the stored values with their texts.
struct FieldInfoItem {
  std::string fieldName;
  std::string detailLabel;
  std::string columnTitle;
  int columnWidth = 50;
  FieldInfoColumnShow columnShow = FieldInfoColumnShow::True;
  FieldDataType dataType = FieldDataType::String;
  bool isList = false;
  KxStringList valueList;  // stored value -> text
  // Help line; "@type" stands for the table's item name ("Class").
  std::string info;

  // The info line with "@type" replaced by the item name.
  std::string infoFor(std::string_view itemName) const;
  bool isSwitchable() const {
    return columnShow == FieldInfoColumnShow::True || columnShow == FieldInfoColumnShow::False;
  }
};

// The catalogue of every known snapshot column, filled by the constructor. A column it does
// not list still gets a label derived from its name (see describe).
class FieldInfo {
 public:
  FieldInfo();

  // The catalogue every screen shares.
  static const FieldInfo& instance();

  FieldInfoItem& add(std::string fieldName, std::string detailLabel, FieldInfoColumnShow show,
                     int width, std::string info = {});
  FieldInfoItem& addBoolean(std::string fieldName, std::string detailLabel,
                            FieldInfoColumnShow show, int width, std::string info = {});
  FieldInfoItem& addInteger(std::string fieldName, std::string detailLabel,
                            FieldInfoColumnShow show, int width, std::string info = {});
  FieldInfoItem& addList(std::string fieldName, std::string detailLabel, FieldInfoColumnShow show,
                         int width, std::string info = {});
  // Adds a value to the list column added last.
  void addValue(std::string value, std::string text);

  // The item, or nullptr when the catalogue does not list the field.
  const FieldInfoItem* get(std::string_view fieldName) const;
  // The label, or "" when the field is not listed.
  std::string getLabel(std::string_view fieldName) const;
  // The listed item, or one made from the name alone: "_" as blank, the first letter upper
  // case, width 50 (250 for the long text columns), shown by default.
  FieldInfoItem describe(std::string_view fieldName) const;

  int count() const { return static_cast<int>(items_.size()); }

 private:
  FieldInfoItem& insert(std::string fieldName, std::string detailLabel, FieldInfoColumnShow show,
                        int width, std::string info, FieldDataType type);

  std::map<std::string, FieldInfoItem, std::less<>> items_;
  FieldInfoItem* lastAdded_ = nullptr;
};

// "line_nr" -> "Line nr".
std::string labelFromFieldName(std::string_view fieldName);

}  // namespace qm::browse
