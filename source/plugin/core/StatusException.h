// The error that aborts an operation of the plug-in: it carries the host status and the message.
// runEntryPoint (entryPoint.h) catches it where the host called in and hands the status back.
#pragma once

#include <maya/MStatus.h>
#include <maya/MString.h>

#include <stdexcept>

class StatusException : public std::runtime_error {
public:
    StatusException(const MString& message, const MStatus& status)
        : std::runtime_error(message.asChar()), status(status), message(message) {}

    const MStatus& getStatus() const { return status; }
    const MString& getMessage() const { return message; }

private:
    MStatus status;
    MString message;
};

[[noreturn]] inline void throwStatusException(const MString& message, const MStatus& status) {
    throw StatusException(message, status);
}

// Does nothing when status is a success; otherwise throws a StatusException with the message.
#define CHECK_STATUS(message, status)                                                                        \
    do {                                                                                                     \
        const MStatus checkedStatus_ = (status);                                                             \
        if (checkedStatus_.error()) {                                                                        \
            throwStatusException((message), checkedStatus_);                                                 \
        }                                                                                                    \
    } while (false)
