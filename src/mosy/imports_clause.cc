#include "mosy/imports_clause.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace mosy {
namespace {

bool IsDelimiter(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';' || c == '{' ||
         c == '}' || c == '(' || c == ')';
}

// Splits ASN.1 text into words, dropping comments ("--" to "--" or the line end) and
// quoted texts; a ";" is returned as a word of its own.
class Words {
 public:
  explicit Words(std::string_view text) : text_(text) {}

  bool Next(std::string* word) {
    word->clear();
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '-' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '-') {
        if (!word->empty()) return true;
        SkipComment();
        continue;
      }
      if (c == '"') {
        if (!word->empty()) return true;
        std::size_t end = text_.find('"', pos_ + 1);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        continue;
      }
      if (IsDelimiter(c)) {
        if (!word->empty()) return true;
        ++pos_;
        if (c == ';') {
          word->assign(1, ';');
          return true;
        }
        continue;
      }
      word->push_back(c);
      ++pos_;
    }
    return !word->empty();
  }

 private:
  void SkipComment() {
    pos_ += 2;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n' || c == '\r') return;
      if (c == '-' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '-') {
        pos_ += 2;
        return;
      }
      ++pos_;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<std::string> ImportsClauseModules(std::string_view text) {
  std::vector<std::string> modules;
  Words words(text);
  std::string word;
  while (words.Next(&word) && word != "IMPORTS") {
  }
  std::string previous;
  while (words.Next(&word) && word != ";") {
    if (previous == "FROM" && std::find(modules.begin(), modules.end(), word) == modules.end()) {
      modules.push_back(word);
    }
    previous = word;
  }
  return modules;
}

std::vector<std::string> ImportsClauseModulesOfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ImportsClauseModules(text);
}

}  // namespace mosy
