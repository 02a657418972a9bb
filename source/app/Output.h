// What a run shows: statement results, displayed messages and script-bridge callbacks, either as the
// host's console text or as one JSON object a line.
#pragma once

#include <host/application/Application.h>
#include <host/values/CommandResult.h>
#include <host/commands/Commands.h>

#include <mutex>
#include <ostream>
#include <string>

namespace velmora {

// {"statement": TEXT, "status": "ok"|"error", "result": VALUE} with "message" on errors. The result is
// typed: null, a boolean, a number, a string or an array of them.
std::string statementJson(const host::StatementOutcome& outcome);
// {"event": "info"|"warning"|"error", "message": TEXT}
std::string messageJson(const host::LogEntry& entry);
// {"event": "callback", "name": NAME, "args": [TEXT, ...]}
std::string callbackJson(const host::CallbackEvent& event);

// Text as valid UTF-8: each byte that is not part of a well-formed sequence becomes U+FFFD, so that
// any text a script or a file holds gives valid JSON.
std::string validUtf8(const std::string& text);

// Writes each report as one line, in the order they happen; messages may come from worker threads.
class Output {
public:
    // Human form: results and info on `out`, warnings and errors on `err`. JSON: everything on `out`.
    Output(bool json, std::ostream& out, std::ostream& err);

    void statement(const host::StatementOutcome& outcome);
    void message(const host::LogEntry& entry);
    void callback(const host::CallbackEvent& event);

    bool json() const { return json_; }

private:
    void writeLine(std::ostream& stream, const std::string& line);

    bool json_;
    std::ostream& out_;
    std::ostream& err_;
    std::mutex mutex_;
};

// Routes the application's messages and callback events to an Output while it lives.
class OutputConnection {
public:
    explicit OutputConnection(Output& output);
    ~OutputConnection();
    OutputConnection(const OutputConnection&) = delete;
    OutputConnection& operator=(const OutputConnection&) = delete;
};

} // namespace velmora
