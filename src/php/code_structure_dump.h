#pragma once

#include <string>

#include "php/code_structure.h"

namespace qm::php {

// Deterministic dumps of a parsed file: every field that is set (non-empty text, non-zero
// number, true flag, non-empty list), in declaration order, scalars before lists. The
// parse time (elapsedMilliseconds) is left out so that dumps of one text are identical.
// Texts are Windows-1252 in the model and appear as UTF-8 in both dumps.

// Indented text, one field per line; texts quoted with JSON escapes.
std::string dumpCodeStructure(const CSFile& file);

// The same content as a JSON document ("kind" names each object's class).
std::string dumpCodeStructureJson(const CSFile& file, int indent = 2);

}  // namespace qm::php
