#pragma once
// `honeycomb-server operator …`: makes, removes and lists the operators of the console, straight in
// the store (a SQLite file must not be in use by a running server). A password is read from the
// terminal with its echo off (twice), or as one line from standard input; a flag that carries one is
// refused, since a command line is seen by every user of the machine and kept in shell histories.

#include <cstdio>
#include <istream>
#include <string>
#include <vector>

namespace server::admin {

/// Runs the sub-command of `args` (after "operator"); the process's exit code. Messages go to `err`,
/// the list to `out`.
int RunOperatorCommand(const std::vector<std::string>& args, std::istream& in, bool interactive,
                       std::FILE* out, std::FILE* err);

/// Whether `name` may name an operator: 1 to 32 letters, digits, '.', '_' or '-'.
bool IsOperatorName(const std::string& name);

}  // namespace server::admin
