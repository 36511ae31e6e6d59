// Runs every tests/fixtures/php/NAME.php through the file driver and compares the dump of
// its code structure with NAME.expected, and the tokens the parser reads (whitespace left
// out) with NAME.tokens. QM_UPDATE_GOLDEN=1 rewrites the expectations (review every change
// by hand before committing it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "php/code_structure.h"
#include "php/code_structure_dump.h"
#include "php/php_code_to_cs_file_converter.h"
#include "php/php_code_tokenizer.h"
#include "php/token_list.h"
#include "support/text.h"

namespace qm::php {
namespace {

namespace fs = std::filesystem;

fs::path fixtureDir() { return fs::path(QM_FIXTURES_DIR) / "php"; }

std::vector<std::string> fixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fixtureDir())) {
    if (entry.path().extension() == ".php") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The non-blank tokens as `quillmark tokens` prints them, one per line: the line breaks
// inside a token shown as \r and \n.
std::string dumpTokens(std::string_view code) {
  TokenList all;
  PHPCodeTokenizer tokenizer;
  tokenizer.setMaxTime(60'000);
  tokenizer.execute(code, all);
  TokenList visited;
  for (Token* t = all.first(); t; t = all.next()) {
    if (t->type == TokenType::Char && text::isBlank(t->content)) continue;
    std::string content;
    for (char c : t->content.view()) {
      if (c == '\r') content += "\\r";
      else if (c == '\n') content += "\\n";
      else content += c;
    }
    visited.add(Token(t->lineNr, t->charNr, t->type, content));
  }
  std::string dump = text::cp1252ToUtf8(visited.getAsString());
  std::string lf;
  for (char c : dump)
    if (c != '\r') lf += c;
  return lf;
}

bool updating() {
  const char* update = std::getenv("QM_UPDATE_GOLDEN");
  return update && std::string(update) == "1";
}

void expectMatches(const fs::path& expectedPath, const std::string& actual) {
  if (updating()) {
    std::ofstream(expectedPath, std::ios::binary) << actual;
    return;
  }
  ASSERT_TRUE(fs::exists(expectedPath)) << "no expectation " << expectedPath;
  EXPECT_EQ(readAll(expectedPath), actual) << expectedPath;
}

class ParserGoldenTest : public testing::TestWithParam<std::string> {};

TEST_P(ParserGoldenTest, DumpsMatchExpectations) {
  const fs::path source = fixtureDir() / (GetParam() + ".php");
  const std::string code = readAll(source);
  CSFile file(source.filename().string());
  PHPCodeToCSFileConverter converter;
  converter.execute(file, code);
  expectMatches(fixtureDir() / (GetParam() + ".expected"), dumpCodeStructure(file));
  expectMatches(fixtureDir() / (GetParam() + ".tokens"), dumpTokens(code));
  if (updating()) GTEST_SKIP() << "rewrote the expectations of " << source;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ParserGoldenTest, testing::ValuesIn(fixtureNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace_if(name.begin(), name.end(),
                                           [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

}  // namespace
}  // namespace qm::php
