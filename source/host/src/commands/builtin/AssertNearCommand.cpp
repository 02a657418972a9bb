// assertNear VALUE... -to VALUE... [-tol TOLERANCE]: a check for scripts (the demo, scenarios) that
// fails, naming the first value that is off, unless both lists have the same length and each pair of
// values differs by at most the tolerance (default 1e-6). Arrays and array variables give their
// elements. The result is the largest difference found. Changes nothing.
#include <host/values/ArgToken.h>
#include <host/values/CommandResult.h>
#include <host/commands/Commands.h>
#include <maya/MArgList.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kDefaultTolerance = 1e-6;

// Appends the numbers of a token (an array gives its elements); false for anything else.
bool appendNumbers(const MArgList::Token& token, std::vector<double>& values) {
    if (token.kind == MArgList::Kind::Array) {
        for (const MArgList::Token& element : token.elements) {
            if (!appendNumbers(element, values)) {
                return false;
            }
        }
        return true;
    }
    double value = 0.0;
    if (token.kind == MArgList::Kind::Flag || !MArgList::readDouble(token, value)) {
        return false;
    }
    values.push_back(value);
    return true;
}

class AssertNearCommand : public MPxCommand {
public:
    bool hasSyntax() const override { return false; }

    MStatus doIt(const MArgList& args) override {
        std::vector<double> actual;
        std::vector<double> expected;
        double tolerance = kDefaultTolerance;
        bool toSeen = false;
        const std::vector<MArgList::Token>& tokens = args.tokens();
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const MArgList::Token& token = tokens[i];
            if (token.kind == MArgList::Kind::Flag && token.text == "-to") {
                toSeen = true;
            } else if (token.kind == MArgList::Kind::Flag &&
                       (token.text == "-tol" || token.text == "-tolerance")) {
                if (i + 1 >= tokens.size() || !MArgList::readDouble(tokens[i + 1], tolerance) ||
                    !(tolerance >= 0.0)) {
                    return failure("-tolerance needs a number of at least 0");
                }
                ++i;
            } else if (token.kind == MArgList::Kind::Flag) {
                return failure("unknown flag " + token.text);
            } else if (!appendNumbers(token, toSeen ? expected : actual)) {
                return failure("\"" + token.text + "\" is not a number");
            }
        }
        if (!toSeen) {
            return failure("the values to compare with are missing (-to VALUE...)");
        }
        if (actual.size() != expected.size() || actual.empty()) {
            return failure(std::to_string(actual.size()) + " values compared with " +
                           std::to_string(expected.size()));
        }
        double largest = 0.0;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            const double difference = std::fabs(actual[i] - expected[i]);
            // A NaN on either side never counts as near.
            if (!(difference <= tolerance)) {
                return failure("value " + std::to_string(i) + " is " + host::formatNumber(actual[i]) +
                               ", expected " + host::formatNumber(expected[i]) + " within " +
                               host::formatNumber(tolerance));
            }
            largest = std::fmax(largest, difference);
        }
        setResult(largest);
        return MStatus::kSuccess;
    }

private:
    static MStatus failure(const std::string& why) {
        const std::string message = "assertNear: " + why;
        displayError(MString(message));
        return MStatus(MStatus::kFailure, MString(message));
    }
};

} // namespace

HOST_BUILTIN_COMMAND_WITHOUT_SYNTAX(assertNear, AssertNearCommand);
