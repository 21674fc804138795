#include "remedy.h"

#include <cctype>
#include <utility>
#include <vector>

namespace tinct::vstest {

std::string RemedyIn(const std::string& message) {
  const size_t start = message.find("core.");
  if (start == std::string::npos) return "";
  int depth = 0;
  for (size_t i = start; i < message.size(); ++i) {
    if (message[i] == '(') ++depth;
    if (message[i] == ')' && --depth == 0) return message.substr(start, i - start + 1);
  }
  return message.substr(start);  // unbalanced: left for the parser to refuse
}

namespace {

// The vs module's format constants that a remedy may name. A name not here fails the test
// rather than being guessed.
struct FormatConstant {
  const char* name;
  int id;
};
constexpr FormatConstant kFormats[] = {{"RGB24", pfRGB24}, {"RGB27", pfRGB27}, {"RGB30", pfRGB30},
                                       {"RGB36", pfRGB36}, {"RGB42", pfRGB42}, {"RGB48", pfRGB48},
                                       {"RGBH", pfRGBH},   {"RGBS", pfRGBS}};

class Evaluator {
 public:
  Evaluator(Session& s, const std::string& text, VSNode* clip) : s_(s), t_(text), clip_(clip) {}

  Session::Result Run() {
    Session::Result r;
    r.node = Expression();
    if (r.node && pos_ != t_.size()) Fail("text after the expression");
    if (!error_.empty()) {
      s_.api->freeNode(r.node);
      r.node = nullptr;
      r.error = error_;
    }
    return r;
  }

 private:
  // A new reference, or null with error_ set.
  VSNode* Expression() {
    if (Eat("clip")) return s_.api->addNodeRef(clip_);
    if (!Eat("core.")) return Fail("expected clip or core.");
    const std::string ns = Name();
    if (!Eat(".")) return Fail("expected . after core." + ns);
    const std::string function = Name();
    if (!Eat("(")) return Fail("expected ( after " + function);
    VSNode* source = Expression();
    if (!source) return nullptr;
    std::vector<Arg> args;
    std::vector<VSNode*> held{source};
    while (error_.empty() && Eat(", ")) {
      const std::string key = Name();
      if (!Eat("=")) {
        Fail("expected = after " + key);
        break;
      }
      Value(key, args, held);
    }
    if (error_.empty() && !Eat(")")) Fail("expected , or ) in the arguments of " + function);
    Session::Result r;
    if (error_.empty()) r = s_.InvokeNamespace(ns.c_str(), function.c_str(), source, args);
    for (VSNode* n : held) s_.api->freeNode(n);
    if (!error_.empty()) return nullptr;
    if (!r.node) return Fail("core." + ns + "." + function + ": " + r.error);
    return r.node;
  }

  void Value(const std::string& key, std::vector<Arg>& args, std::vector<VSNode*>& held) {
    if (Eat("vs.")) {
      const std::string name = Name();
      for (const FormatConstant& c : kFormats)
        if (name == c.name) return args.push_back(I(key, c.id));
      Fail("vs." + name + " is not a constant this test knows");
    } else if (Eat("\"")) {
      const size_t end = t_.find('"', pos_);
      if (end == std::string::npos || t_.find('\\', pos_) < end) {
        Fail("a string this test does not read");
        return;
      }
      args.push_back(D(key, t_.substr(pos_, end - pos_)));
      pos_ = end + 1;
    } else if (pos_ < t_.size() &&
               (std::isdigit(static_cast<unsigned char>(t_[pos_])) || t_[pos_] == '-')) {
      size_t used = 0;
      const long long v = std::stoll(t_.substr(pos_), &used);
      args.push_back(I(key, v));
      pos_ += used;
    } else if (VSNode* n = Expression()) {
      held.push_back(n);
      args.push_back(N(key, n));
    }
  }

  std::string Name() {
    const size_t start = pos_;
    while (pos_ < t_.size() &&
           (std::isalnum(static_cast<unsigned char>(t_[pos_])) || t_[pos_] == '_'))
      ++pos_;
    return t_.substr(start, pos_ - start);
  }

  bool Eat(const std::string& literal) {
    if (t_.compare(pos_, literal.size(), literal) != 0) return false;
    pos_ += literal.size();
    return true;
  }

  VSNode* Fail(const std::string& why) {
    if (error_.empty()) error_ = why + " at offset " + std::to_string(pos_) + " of " + t_;
    return nullptr;
  }

  Session& s_;
  const std::string& t_;
  VSNode* clip_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

Session::Result RunRemedy(Session& s, const std::string& remedy, VSNode* clip) {
  return Evaluator(s, remedy, clip).Run();
}

}  // namespace tinct::vstest
