#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Catalogues of what belongs to PHP itself rather than to the analysed project: the names of
// PHP's built-in functions (as of PHP 7.1, with the regular-expression functions marked) and a
// few built-in classes. Both are filled from lists compiled into the program and never change
// afterwards, so one instance may be read from any number of threads.
namespace qm::php {

// One built-in function.
class PHPFunction {
 public:
  explicit PHPFunction(std::string name) : name(std::move(name)) {}
  // Sets the flag and returns the function itself, so it chains onto addFunction().
  PHPFunction& setIsRegExp(bool value = true) {
    isRegExp = value;
    return *this;
  }

  std::string name;
  bool isRegExp = false;
};

// The built-in function names and the list of regular-expression functions.
class PHPInternalFunctions {
 public:
  PHPInternalFunctions();

  // Exact, case-sensitive lookups: "StrLen" is not "strlen".
  bool isFunction(std::string_view functionName) const;
  bool isRegExpFunction(std::string_view functionName) const;
  const PHPFunction* findFunction(std::string_view functionName) const;

  const std::vector<std::string>& regExpFunctions() const { return regExpFunctions_; }
  // Every function in catalogue order.
  std::span<const PHPFunction> functions() const { return functions_; }

 private:
  PHPFunction& addFunction(std::string_view functionName);

  std::vector<std::string> regExpFunctions_;
  std::vector<PHPFunction> functions_;
  std::unordered_map<std::string_view, size_t> byName_;
};

// A handful of built-in class names, looked up case-insensitively.
class PHPInternalClasses {
 public:
  PHPInternalClasses();

  // False for an empty name.
  bool isInternalClass(std::string_view className) const;
  // Lower-cased name to the name as written.
  const std::unordered_map<std::string, std::string>& classes() const { return classes_; }

 private:
  std::unordered_map<std::string, std::string> classes_;
};

// Shared instances, built on first use (thread-safe) and never changed afterwards.
const PHPInternalFunctions& phpInternalFunctions();
const PHPInternalClasses& phpIntClasses();

}  // namespace qm::php
