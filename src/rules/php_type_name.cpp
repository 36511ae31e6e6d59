/*
 * Splits a name into words and tests them against a case style. Storing a value rebuilds the word
 * list at once, so the list always matches the stored text. The style tests only read that list
 * through validate and differ just in the three character sets they pass.
 */
#include "rules/php_type_name.h"

namespace qm::rules {

namespace {

constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kLowerDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kUpperDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::string_view kLowerUnderscore = "abcdefghijklmnopqrstuvwxyz_";

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLetter(char c) { return isUpper(c) || (c >= 'a' && c <= 'z'); }

}  // namespace

void PHPTypeName::setValue(std::string_view value) {
  value_ = std::string(value);
  parseWords();
}

void PHPTypeName::parseWords() {
  wordList_.clear();
  std::string word;
  auto flush = [&] {
    // Empty words are dropped, so a value of only underscores yields no words and fails every
    // style. validate reads word[0] unchecked and relies on this.
    if (!word.empty()) wordList_.push_back(std::move(word));
    word.clear();
  };
  if (value_.find('_') != std::string::npos) {
    for (char c : value_) {
      if (c == '_') flush();
      else word += c;
    }
    flush();
    return;
  }
  // Any letter starts the first word; after it only upper-case letters start words.
  bool anyLetterStarts = true;
  for (char c : value_) {
    if (anyLetterStarts ? isLetter(c) : isUpper(c)) {
      anyLetterStarts = false;
      flush();
    }
    word += c;
  }
  flush();
}

bool PHPTypeName::validate(std::string_view firstWordFirstLetter,
                           std::string_view wordFirstLetter, std::string_view letter) const {
  if (wordList_.empty()) return false;
  for (size_t w = 0; w < wordList_.size(); ++w) {
    const std::string& word = wordList_[w];
    std::string_view firstSet = w == 0 ? firstWordFirstLetter : wordFirstLetter;
    if (firstSet.find(word[0]) == std::string_view::npos) return false;
    // A one-letter word has nothing left to test here, so getXMLData passes as camel case: X, M
    // and L each need only the first-letter check.
    for (size_t i = 1; i < word.size(); ++i)
      if (letter.find(word[i]) == std::string_view::npos) return false;
  }
  return true;
}

bool PHPTypeName::isValidCamelCase() const { return validate(kLower, kUpper, kLowerDigits); }
bool PHPTypeName::isValidPascalCase() const { return validate(kUpper, kUpper, kLowerDigits); }
// A digit may start any word but the first: my_2 passes, 2_my fails.
bool PHPTypeName::isValidSnakeCase() const {
  return validate(kLowerUnderscore, kLowerDigits, kLowerDigits);
}
bool PHPTypeName::isValidAllCaps() const { return validate(kUpper, kUpper, kUpperDigits); }

}  // namespace qm::rules
