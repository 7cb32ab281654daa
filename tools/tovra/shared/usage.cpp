/*
 * Turns CLI11's parse errors into short messages and prints usage text. usage_problem() picks a
 * rewording by the exception's class, then cuts names and values out of CLI11's English message;
 * where no rewording fits, the message is returned as it came. usage_error() prints a problem and
 * returns the exit status.
 */
#include "tovra/shared/usage.h"

#include <stdio.h>

#include <algorithm>

#include "tovra/shared/errors.h"

namespace {

// What follows "PREFIX" in `text`, or "" when it does not begin so.
std::string after(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : "";
}

// The text before the first ": " (an option's name in CLI11's messages).
std::string name_part(const std::string& text) {
  size_t colon = text.find(": ");
  return colon == std::string::npos ? text : text.substr(0, colon);
}

// Levenshtein distance in a single row: before row[j] is overwritten it holds the value for one
// letter less of a, row[j - 1] is already new, and diagonal keeps the old row[j - 1]. "pakc" to
// "pack" costs 2, as a swap counts as two edits.
size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

bool gives_exclude(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "-x" || a == "--exclude" || a.rfind("--exclude=", 0) == 0) return true;
  return false;
}

}  // namespace

std::string choice_list(const std::vector<std::string>& choices) {
  std::string text;
  for (size_t i = 0; i < choices.size(); ++i)
    text += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
  return text;
}

CLI::Option* take_choices(CLI::Option* option, const std::string& name,
                          const std::vector<std::string>& choices) {
  std::string bar;
  for (const std::string& c : choices) bar += (bar.empty() ? "" : "|") + c;
  option->type_name(bar);
  // CLI11 takes an empty string as acceptance and any other as the error message. The lambda
  // copies choices and name because the option keeps it after this call returns.
  return option->check(CLI::Validator(
      [choices, name](std::string& given) {
        if (std::find(choices.begin(), choices.end(), given) != choices.end()) return std::string();
        return name + " takes " + choice_list(choices);
      },
      "", "choice"));
}

std::string nearest_command(const std::string& typed, const std::vector<std::string>& commands) {
  std::string best;
  size_t best_distance = 3;  // more than two edits is no slip
  for (const std::string& c : commands) {
    // A prefix of two or more letters counts as distance 0, so "ex" is as near to "extract" as the
    // full word. On a tie the command listed first wins.
    size_t d = c.rfind(typed, 0) == 0 && typed.size() >= 2 ? 0 : edit_distance(typed, c);
    if (d < best_distance) best = c, best_distance = d;
  }
  return best;
}

std::string usage_problem(const CLI::ParseError& error, const std::vector<std::string>& args) {
  const std::string what = error.what();
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    // Our validators say it all; CLI11 puts the option's name first.
    size_t colon = what.find(": ");
    return colon == std::string::npos ? what : what.substr(colon + 2);
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    std::string rest = after(what, "The following argument was not expected: ");
    // A lone "-" is reported as an argument, since no option name follows the dash.
    if (!rest.empty())
      return (rest[0] == '-' && rest.size() > 1 ? "unknown option '" : "unexpected argument '") +
             rest + "'";
    rest = after(what, "The following arguments were not expected: ");
    if (!rest.empty()) return "unexpected arguments: " + rest;
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    std::string name = what.substr(0, what.rfind(" is required"));
    // 12 is the length of " is required"; the message must end in it and have a name before it.
    if (what.size() > 12 && what.compare(what.size() - 12, 12, " is required") == 0) {
      std::string line = name + " is missing";
      if (name == "FILE" && gives_exclude(args))
        line +=
            " (every argument after -x up to the next option is a pattern to exclude: give "
            "FILE before -x)";
      return line;
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr)
    return name_part(what) + " needs a value";
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    size_t at = what.find(" excludes ");
    if (at != std::string::npos)
      return what.substr(0, at) + " and " + what.substr(at + 10) + " cannot be given together";
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    std::string rest = after(what, "Could not convert: ");
    // CLI11 writes "Could not convert: NAME = VALUE"; the split is at the first " = ", so the
    // value may contain one itself.
    size_t eq = rest.find(" = ");
    if (eq != std::string::npos)
      return rest.substr(0, eq) + " does not take '" + rest.substr(eq + 3) + "'";
  }
  return what;
}

int usage_error(const std::string& command, const std::string& problem) {
  std::string who = command.empty() ? "tovra" : "tovra " + command;
  // Output still buffered goes out first, so the error comes after it where both streams share a
  // terminal.
  fflush(stdout);
  fprintf(stderr, "%s: %s\nTry '%s --help'.\n", who.c_str(), problem.c_str(), who.c_str());
  return kExitUsage;
}

std::string short_usage(const CLI::App& app) {
  std::string text = "Usage: tovra COMMAND [OPTIONS] [ARGUMENTS]\n\nCommands:\n";
  // The empty filter makes CLI11 list every subcommand, not just the parsed ones.
  for (const CLI::App* command : app.get_subcommands({})) {
    std::string name = command->get_name();
    // Descriptions line up for names of up to eight letters: "pack" gets five spaces, a longer
    // name just one.
    text += "  " + name + std::string(name.size() < 9 ? 9 - name.size() : 1, ' ') +
            command->get_description() + "\n";
  }
  return text + "\nTry 'tovra COMMAND --help' for a command's options, or see 'man tovra'.\n";
}

std::vector<std::string> split_empty_values(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  bool options = true;
  for (const std::string& a : args) {
    if (a == "--") options = false;
    // Only a word whose first "=" is its last character is split: "--name=" becomes two words,
    // while "--a=b=" and "--=" stay whole.
    if (options && a.size() > 3 && a.compare(0, 2, "--") == 0 && a.back() == '=' &&
        a.find('=') == a.size() - 1) {
      out.push_back(a.substr(0, a.size() - 1));
      out.emplace_back();
    } else {
      out.push_back(a);
    }
  }
  return out;
}
