// One fuzz input for the script parser, shared by the fuzz target and the unit test that replays its
// seed corpus and regressions. The bytes are script text; they are parsed only (running statements
// could write files). Whatever the text, parsing ends in statements or in an error that points into
// the text; every string argument, quoted again as the scene file writer quotes strings, parses back
// to the same text.
#pragma once

#include <host/script/ScriptParser.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scriptFuzz {

inline std::string checkErrorLocation(const std::string& text, const host::script::ParseError& error) {
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (error.message.empty()) {
        return "a parse error without a message";
    }
    if (error.at.line < 1 || error.at.line > lines || error.at.column < 1 ||
        error.at.column > static_cast<int>(text.size()) + 1) {
        return "the parse error at line " + std::to_string(error.at.line) + ", column " +
               std::to_string(error.at.column) + " lies outside the text";
    }
    return std::string();
}

inline std::string checkQuotedStrings(const std::vector<host::script::Argument>& arguments) {
    using host::script::Argument;
    for (const Argument& argument : arguments) {
        if (argument.kind == Argument::Kind::String) {
            std::vector<host::script::Statement> statements;
            host::script::ParseError error;
            if (!host::script::parse("print " + host::script::quote(argument.text), statements, error) ||
                statements.size() != 1 || statements[0].args.size() != 1 ||
                statements[0].args[0].kind != Argument::Kind::String ||
                statements[0].args[0].text != argument.text) {
                return "the string \"" + argument.text + "\", quoted, does not parse back to itself";
            }
        }
        std::string problem = checkQuotedStrings(argument.elements);
        if (problem.empty() && argument.command != nullptr) {
            problem = checkQuotedStrings(argument.command->args);
        }
        if (!problem.empty()) {
            return problem;
        }
    }
    return std::string();
}

// "" when the input was handled well, else what went wrong.
inline std::string runInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<host::script::Statement> statements;
    host::script::ParseError error;
    if (!host::script::parse(text, statements, error)) {
        return statements.empty() ? checkErrorLocation(text, error) : "a failed parse kept statements";
    }
    for (const host::script::Statement& statement : statements) {
        if (std::string problem = checkQuotedStrings(statement.args); !problem.empty()) {
            return problem;
        }
    }
    return std::string();
}

} // namespace scriptFuzz
