// What a run shows: statement results, displayed messages and script-bridge callbacks, either as the
// host's console text or as one JSON object a line.
#pragma once

#include <host/application/Application.h>
#include <host/values/CommandResult.h>
#include <host/commands/Commands.h>
#include <host/values/Progress.h>

#include <map>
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
// {"event": "progress", "title": TEXT, "done": N, "total": N, "percent": P, "finished": BOOL}
std::string progressJson(const host::ProgressEvent& event);

// Text as valid UTF-8: each byte that is not part of a well-formed sequence becomes U+FFFD, so that
// any text a script or a file holds gives valid JSON.
std::string validUtf8(const std::string& text);

// Writes each report as one line, in the order they happen; messages may come from worker threads.
class Output {
public:
    // Human form: results and info on `out`, warnings, errors and progress on `err`. JSON: everything on
    // `out`. `errIsTerminal`: progress is one line on `err` redrawn in place; otherwise (a log) a line
    // each tenth of the work.
    Output(bool json, std::ostream& out, std::ostream& err, bool errIsTerminal = false);

    void statement(const host::StatementOutcome& outcome);
    void message(const host::LogEntry& entry);
    void callback(const host::CallbackEvent& event);
    void progress(const host::ProgressEvent& event);

    bool json() const { return json_; }

private:
    void writeLine(std::ostream& stream, const std::string& line);
    void endProgressLine();

    bool json_;
    std::ostream& out_;
    std::ostream& err_;
    bool errIsTerminal_;
    std::mutex mutex_;
    // A progress line is drawn on the terminal without its line end.
    bool progressLineOpen_ = false;
    // The last tenth written for each task in progress (logs and JSON).
    std::map<std::string, int> progressSteps_;
};

// Whether standard error is a terminal (progress is then redrawn in place).
bool standardErrorIsTerminal();

// Routes the application's messages and callback events to an Output while it lives.
class OutputConnection {
public:
    explicit OutputConnection(Output& output);
    ~OutputConnection();
    OutputConnection(const OutputConnection&) = delete;
    OutputConnection& operator=(const OutputConnection&) = delete;
};

} // namespace velmora
