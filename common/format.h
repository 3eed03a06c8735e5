// Filling the placeholders of a message after it has been translated. Only the forms the
// messages use are known: "%s", "%d", "%r" take the next positional argument, "%(name)s"
// (and "%(name)d") take a named one, "%%" is a percent sign. Any other "%" stays as it is,
// so a translation with a stray percent sign never breaks a message.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vornix {

using NamedArgs = std::vector<std::pair<std::string, std::string>>;

// Positional form: format_message("Line %s does not exist.", {"10"}).
std::string format_message(const std::string& tmpl, const std::vector<std::string>& args);

// Named form: format_named("Expected %(expected)s, got %(actual)s.", {{"expected", "2"}, ...}).
std::string format_named(const std::string& tmpl, const NamedArgs& args);

}  // namespace vornix
