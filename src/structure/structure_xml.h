#pragma once

#include <string>

#include "structure/data_set_node_def.h"

namespace qm::structure {

// structure.xml: the node definition and its params. Attribute values are escaped ("&",
// "\"", "<", ">") so any name or description reads back intact; values without those
// characters are written as they are.

// The file text (lines ended by CR LF): every node in the table's current order, every
// param in theirs (filters do not hide rows from the file). Both tables' view state is kept.
std::string dataSetToXml(DataSetNodeDef& nodeDef, DataSetNodeParam& nodeParam);

// Reads a structure text into the two tables. The text is read into scratch tables first:
// on a fault (a node id that is not a number, or a repeated id) the message is returned and
// both tables stay as they were. On success the derived fields are set, the nodes are in
// tree order and the params indexed by name. `fileName` only names the source in messages.
std::string structureXmlToDataSet(const std::string& xml, DataSetNodeDef& nodeDef,
                                  DataSetNodeParam& nodeParam, const std::string& fileName = {});

// File forms. Loading a missing file empties both tables and returns ""; a file that exists
// but cannot be read leaves them as they were and gives a message naming it. Saving returns
// the file routine's error text, "" on success.
std::string loadStructureFile(const std::string& fileName, DataSetNodeDef& nodeDef,
                              DataSetNodeParam& nodeParam);
std::string saveStructureFile(const std::string& fileName, DataSetNodeDef& nodeDef,
                              DataSetNodeParam& nodeParam);

// Writes the structure.xml of a new project: just the root node. False and a message in
// `error` when the file cannot be written.
bool writeEmptyStructureXml(const std::string& path, std::string& error);

}  // namespace qm::structure
