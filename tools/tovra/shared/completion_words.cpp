/*
 * Turns the CLI's option definitions into bash assignments. completion_words() walks the
 * subcommands once and fills three associative arrays side by side: options are keyed by command,
 * values and kinds by command and spelling. The method lists come from the method table instead,
 * for decoding and encoding apart.
 */
#include "tovra/shared/completion_words.h"

#include "tovra/shared/method_names.h"

namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// What an option's value is, from the name its help shows.
std::string value_kind(const std::string& type_name) {
  if (type_name.find('|') != std::string::npos) return "choice";
  if (type_name == "PATH") return "file";
  if (type_name == "DIR") return "dir";
  return "text";
}

// Nothing is escaped, so the text must hold no single quote.
std::string in_quotes(const std::string& text) { return "'" + text + "'"; }

}  // namespace

std::string completion_words(const CLI::App& app) {
  std::vector<std::string> commands;
  std::string options = "declare -gA _tovra_options=(";
  std::string values = "declare -gA _tovra_values=(";
  std::string kinds = "declare -gA _tovra_value_kind=(";
  // The empty filter asks CLI11 for every subcommand; the call without an argument would give only
  // those parsed on the command line.
  for (const CLI::App* command : app.get_subcommands({})) {
    const std::string name = command->get_name();
    commands.push_back(name);
    std::vector<std::string> names;
    for (const CLI::Option* option : command->get_options()) {
      if (option->get_positional()) continue;
      std::vector<std::string> spellings;
      for (const std::string& s : option->get_snames()) spellings.push_back("-" + s);
      for (const std::string& l : option->get_lnames()) spellings.push_back("--" + l);
      for (const std::string& spelling : spellings) {
        names.push_back(spelling);
        if (option->get_type_name().empty()) continue;  // a flag
        std::string type = option->get_type_name();
        std::string kind = value_kind(type);
        // Each spelling gets its own key: -x, --exclude of test, with the type PATTERN, adds
        // [test:-x]=text and [test:--exclude]=text.
        kinds += " [" + name + ":" + spelling + "]=" + kind;
        if (kind == "choice") {
          std::string words = type;
          // A type shown as fast|small becomes the two words 'fast small'.
          for (char& c : words)
            if (c == '|') c = ' ';
          values += " [" + name + ":" + spelling + "]=" + in_quotes(words);
        }
      }
    }
    options += " [" + name + "]=" + in_quotes(joined(names));
  }
  return "_tovra_commands=" + in_quotes(joined(commands)) + "\n" + options + " )\n" + values +
         " )\n" + kinds + " )\n" +
         "_tovra_decode_methods=" + in_quotes(joined(method_cli_names(false))) + "\n" +
         "_tovra_encode_methods=" + in_quotes(joined(method_cli_names(true))) + "\n";
}
