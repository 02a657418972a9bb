// Lexer and parser of the host command language, the form of every script the velmora program runs and
// of the statements of an ASCII scene file:
//     createNode transform -n "arm";             // a command with flags, words, strings, numbers
//     $joints = `ls -type joint`;                // a command's result kept in a variable
//     select $joints;                            // an array variable gives one argument per element
//     setAttr -type "stringArray" n.a 2 {"a", "b"};
// Statements end at ';' or at a line end outside strings, backticks and braces; a backslash at the end
// of a line continues the statement on the next one. Parsing never throws for any input (beyond
// std::bad_alloc) and reports the first error with its line and column.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MTypes.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {
namespace script {

// 1-based line and column (in bytes) in the parsed text.
struct Location {
    int line = 1;
    int column = 1;
};

struct Statement;

struct Argument {
    enum class Kind {
        Word,     // a bare word: a name, "pCube1.vtx[3:7]", "true", "on"
        Flag,     // "-name": '-' followed by a letter; the text keeps the '-'
        String,   // "..." with its escapes resolved; the text is the value without quotes
        Number,   // "12", "-5", "1.5e-3", as written
        Variable, // "$name"; the text is the name without '$'
        Command,  // `command ...`: `command` holds the statement inside the backticks
        Array,    // { a, b, ... }: `elements` holds the items
    };
    Kind kind = Kind::Word;
    std::string text;
    Location at;
    std::vector<Argument> elements;
    std::shared_ptr<Statement> command;
};

struct Statement {
    Location at;
    // The statement's source text without the terminating ';' and surrounding blanks.
    std::string text;
    // "$x = ...": the variable's name without '$'; empty for a plain command.
    std::string assignTo;
    // The command's name. An assignment of a backtick command ("$x = `ls`") has that command's name
    // and arguments here; an assignment of a value ("$x = 3", "$x = $y", "$x = {1, 2}") has an empty
    // command and the value as its one argument.
    std::string command;
    std::vector<Argument> args;
};

struct ParseError {
    Location at;
    std::string message;
};

// Parses every statement of the text (empty statements and comments produce none). On an error the
// statements are cleared and `error` says where and what.
HOST_EXPORT bool parse(const std::string& text, std::vector<Statement>& statements, ParseError& error);

// Parses the one statement that starts at `offset` (where no blanks, comments or empty statements come
// first), on line `line` of the text, for readers that take a large text a statement at a time. On
// success `offset` is moved past the statement and its ';'; locations are those in the whole text.
HOST_EXPORT bool parseStatementAt(std::string_view text, std::size_t& offset, int line,
                                     Statement& statement, ParseError& error);

// The text of a string written as a quoted literal of the language, escapes included.
HOST_EXPORT std::string quote(const std::string& text);

} // namespace script
} // namespace host
