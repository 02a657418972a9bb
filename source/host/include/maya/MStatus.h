// Result of a host API call: a status code and, for failures, an optional message.
#pragma once

#include <maya/MTypes.h>

#include <iosfwd>
#include <string>

class MString;

class HOSTAPI_EXPORT MStatus {
public:
    // The numeric values match the host's: plug-ins and scripts may compare them as integers.
    enum MStatusCode {
        kSuccess = 0,
        kFailure = 1,
        kInsufficientMemory = 2,
        kInvalidParameter = 3,
        kLicenseFailure = 4,
        kUnknownParameter = 5,
        kNotImplemented = 6,
        kNotFound = 7,
        kEndOfFile = 8,
    };

    MStatus() = default;
    MStatus(MStatusCode code) : code_(code) {}
    MStatus(MStatusCode code, const MString& message);

    bool error() const { return code_ != kSuccess; }
    explicit operator bool() const { return code_ == kSuccess; }
    MStatusCode statusCode() const { return code_; }

    // The message set with setErrorString, or the name of the status code.
    MString errorString() const;
    void setErrorString(const MString& message);
    void clear() { *this = MStatus(); }

    // Writes "<text>: <errorString>" to standard error, as the host does.
    void perror(const char* text = nullptr) const;
    void perror(const MString& text) const;

    bool operator==(const MStatus& other) const { return code_ == other.code_; }
    bool operator!=(const MStatus& other) const { return code_ != other.code_; }
    bool operator==(MStatusCode code) const { return code_ == code; }
    bool operator!=(MStatusCode code) const { return code_ != code; }

    static const char* codeName(MStatusCode code);

private:
    MStatusCode code_ = kSuccess;
    std::string message_;
};

HOSTAPI_EXPORT std::ostream& operator<<(std::ostream& out, const MStatus& status);
