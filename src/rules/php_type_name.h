#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm::rules {

// A name split into words, with tests of the four case styles. Names with an underscore
// split at underscores (my__var_2: my, var, 2); others before every upper-case letter after
// the first letter (getXMLData: get, X, M, L, Data; 2fa: 2, fa).
class PHPTypeName {
 public:
  PHPTypeName() = default;
  explicit PHPTypeName(std::string_view value) { setValue(value); }

  void setValue(std::string_view value);
  const std::string& value() const { return value_; }
  int getWordCount() const { return static_cast<int>(wordList_.size()); }
  const std::string& getWord(int index) const { return wordList_[static_cast<size_t>(index)]; }

  bool isValidPascalCase() const;
  bool isValidCamelCase() const;
  bool isValidSnakeCase() const;
  bool isValidAllCaps() const;

 private:
  void parseWords();
  // False without words; otherwise whether every word's first character lies in its set
  // (the first word's in firstWordFirstLetter) and every other character in letter.
  bool validate(std::string_view firstWordFirstLetter, std::string_view wordFirstLetter,
                std::string_view letter) const;

  std::string value_;
  std::vector<std::string> wordList_;
};

}  // namespace qm::rules
