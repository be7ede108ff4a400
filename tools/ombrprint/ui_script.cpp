#include "ui_script.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// A whole non-negative number (decimal or 0x hexadecimal) up to `max`; -1
// when the word is not one.
long number(const std::string& word, long max) {
  if (word.empty() || word[0] == '-' || word[0] == '+') return -1;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(word.c_str(), &end, 0);
  if (errno || *end || v < 0 || v > max) return -1;
  return v;
}

}  // namespace

std::vector<UiAction> parseUiScript(const std::string& text) {
  std::vector<UiAction> actions;
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    if (raw.size() > 4096) throw UiScriptError(line, "line too long");
    const size_t hash = raw.find('#');
    const std::string l = trim(hash == std::string::npos ? raw : raw.substr(0, hash));
    if (l.empty()) continue;
    if (actions.size() == 10000) throw UiScriptError(line, "too many actions");
    const size_t sp = l.find_first_of(" \t");
    const std::string verb = l.substr(0, sp);
    const std::string rest = sp == std::string::npos ? std::string() : trim(l.substr(sp));
    UiAction a;
    a.line = line;
    auto control = [&](const std::string& word) {
      const long id = number(word, 0xFFFF);
      if (id < 0) throw UiScriptError(line, "'" + word + "' is not a control identifier");
      return id;
    };
    if (verb == "page") {
      if (rest.empty()) throw UiScriptError(line, "page needs a name or an index");
      a.kind = UiAction::Page;
      a.number = number(rest, 99);
      if (a.number < 0) a.name = rest;
    } else if (verb == "type" || verb == "select") {
      const size_t gap = rest.find_first_of(" \t");
      if (rest.empty()) throw UiScriptError(line, verb + " needs a control identifier");
      a.number = control(rest.substr(0, gap));
      const std::string arg = gap == std::string::npos ? std::string() : trim(rest.substr(gap));
      if (verb == "type") {
        a.kind = UiAction::Type;
        a.text = arg;
      } else {
        a.kind = UiAction::Select;
        a.value = number(arg, 0xFFFF);
        if (a.value < 0) throw UiScriptError(line, "select needs a line number from 0");
      }
    } else if (verb == "click") {
      a.kind = UiAction::Click;
      a.number = control(rest);
    } else if (verb == "file") {
      if (rest.empty() || rest.size() > 259)
        throw UiScriptError(line, "file needs a path of 1 to 259 characters");
      a.kind = UiAction::File;
      a.text = rest;
    } else if (verb == "picture") {
      if (rest.empty() || rest.size() > 64)
        throw UiScriptError(line, "picture needs a name of 1 to 64 characters");
      a.kind = UiAction::Picture;
      a.name = rest;
    } else if (verb == "ok" || verb == "cancel") {
      if (!rest.empty()) throw UiScriptError(line, verb + " takes nothing more");
      a.kind = verb == "ok" ? UiAction::Ok : UiAction::Cancel;
    } else {
      throw UiScriptError(line, "unknown action '" + verb + "'");
    }
    actions.push_back(a);
  }
  return actions;
}
