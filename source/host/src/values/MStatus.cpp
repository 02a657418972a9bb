/*
 * Pairs a status code with an optional message and turns them into text. A stored message takes
 * precedence, otherwise codeName supplies a fixed description. The stream operator and both perror
 * forms go through errorString, so they print the same text.
 */
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <iostream>

MStatus::MStatus(MStatusCode code, const MString& message) : code_(code), message_(message.asChar()) {}

// Returns string literals, so the pointer stays valid and must not be freed. A value outside the
// listed codes reaches the final return.
const char* MStatus::codeName(MStatusCode code) {
    switch (code) {
    case kSuccess:
        return "Success";
    case kFailure:
        return "(kFailure): Unexpected Internal Failure";
    case kInsufficientMemory:
        return "(kInsufficientMemory): Insufficient Memory";
    case kInvalidParameter:
        return "(kInvalidParameter): Object or parameter is invalid";
    case kLicenseFailure:
        return "(kLicenseFailure): License failure";
    case kUnknownParameter:
        return "(kUnknownParameter): Unknown parameter";
    case kNotImplemented:
        return "(kNotImplemented): Not implemented";
    case kNotFound:
        return "(kNotFound): Object not found";
    case kEndOfFile:
        return "(kEndOfFile): End of file";
    }
    return "(unknown status)";
}

MString MStatus::errorString() const {
    if (!message_.empty()) {
        return MString(message_.c_str());
    }
    return MString(codeName(code_));
}

// Changes the text but not the code. An empty message restores the description derived from the
// code.
void MStatus::setErrorString(const MString& message) {
    message_ = message.asChar();
}

void MStatus::perror(const char* text) const {
    // A null or empty prefix is skipped, which avoids a stray ": " before the error text.
    if (text != nullptr && *text != '\0') {
        std::cerr << text << ": ";
    }
    std::cerr << errorString().asChar() << std::endl;
}

void MStatus::perror(const MString& text) const {
    perror(text.asChar());
}

std::ostream& operator<<(std::ostream& out, const MStatus& status) {
    return out << status.errorString().asChar();
}
