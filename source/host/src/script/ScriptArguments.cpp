/*
 * Turns parsed script arguments into the tokens of an MArgList. toArgList walks the arguments from
 * a given index, and toToken maps the kind of one argument to a token kind, calling itself for the
 * items of a list. Variables and nested commands have no literal value, so meeting one at any
 * depth stops the conversion with an error text.
 */
#include <host/script/ScriptArguments.h>
#include <host/values/ArgToken.h>

#include <host/script/ScriptParser.h>

#include <utility>

namespace host {

using Token = MArgList::Token;

namespace {

bool toToken(const script::Argument& argument, Token& token, std::string& error) {
    using Kind = script::Argument::Kind;
    switch (argument.kind) {
    case Kind::Word:
        token.kind = MArgList::Kind::Word;
        break;
    case Kind::Flag:
        token.kind = MArgList::Kind::Flag;
        break;
    case Kind::String:
        token.kind = MArgList::Kind::String;
        break;
    case Kind::Number:
        token.kind = MArgList::Kind::Number;
        break;
    case Kind::Array:
        token.kind = MArgList::Kind::Array;
        token.elements.resize(argument.elements.size());
        for (std::size_t k = 0; k < argument.elements.size(); ++k) {
            if (!toToken(argument.elements[k], token.elements[k], error)) {
                return false;
            }
        }
        break;
    case Kind::Variable:
        error = "a variable ($" + argument.text + ") is not a value here";
        return false;
    case Kind::Command:
        error = "a command result is not a value here";
        return false;
    }
    token.text = argument.text;
    return true;
}

} // namespace

// Appends to the list without clearing it. On failure the tokens added before the bad argument
// stay there, so the list is meaningful only when this returns true.
bool toArgList(const std::vector<script::Argument>& arguments, std::size_t first, MArgList& list,
               std::string& error) {
    for (std::size_t k = first; k < arguments.size(); ++k) {
        Token token;
        if (!toToken(arguments[k], token, error)) {
            return false;
        }
        list.addToken(std::move(token));
    }
    return true;
}

} // namespace host
