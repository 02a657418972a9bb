// One argument of a command invocation as the command line wrote it: the host's side of MArgList.
#pragma once

#include <maya/MArgList.h>

#include <string>
#include <vector>

namespace host {

enum class ArgKind : int { Flag, Word, String, Number, Array };

struct ArgToken {
    ArgKind kind = ArgKind::Word;
    // A flag keeps its '-'; a string is its value without quotes; a number is as written.
    std::string text;
    // The items of an array.
    std::vector<ArgToken> elements;
};

} // namespace host
