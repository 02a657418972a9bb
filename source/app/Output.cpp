/*
 * Turns host events into lines on standard output and standard error, as JSON objects or as
 * console text. OutputConnection registers listeners that forward messages, callbacks and progress
 * to an Output, which formats them and passes finished lines to writeLine. Progress on a terminal
 * is the exception: it is redrawn in place, and progressLineOpen_ records that such a line still
 * lacks its newline. JSON mode writes to the output stream alone.
 */
#include "Output.h"

#include <rapidjson/stringbuffer.h>
#include <unistd.h>
#include <rapidjson/writer.h>

#include <cmath>

namespace velmora {
namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void writeString(JsonWriter& writer, const std::string& text) {
    // Repaired first, so the JSON stays valid UTF-8 whatever bytes a script produced. Passing the
    // size keeps text after an embedded NUL.
    const std::string valid = validUtf8(text);
    writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
}

// JSON has no NaN or infinity: those are written as null.
void writeNumber(JsonWriter& writer, double value) {
    // The writer puts out no value for a non-finite double by default, which would leave a key or
    // array slot without one.
    if (std::isfinite(value)) {
        writer.Double(value);
    } else {
        writer.Null();
    }
}

void writeResult(JsonWriter& writer, const host::CommandResult& result) {
    using Kind = host::CommandResult::Kind;
    switch (result.kind) {
    case Kind::None:
        writer.Null();
        return;
    case Kind::Bool:
        writer.Bool(result.boolValue);
        return;
    case Kind::Int:
        writer.Int(result.intValue);
        return;
    case Kind::Double:
        writeNumber(writer, result.doubleValue);
        return;
    case Kind::String:
        writeString(writer, result.stringValue);
        return;
    case Kind::IntArray:
        writer.StartArray();
        for (const int value : result.intValues) {
            writer.Int(value);
        }
        writer.EndArray();
        return;
    case Kind::DoubleArray:
        writer.StartArray();
        for (const double value : result.doubleValues) {
            writeNumber(writer, value);
        }
        writer.EndArray();
        return;
    case Kind::StringArray:
        writer.StartArray();
        for (const std::string& value : result.stringValues) {
            writeString(writer, value);
        }
        writer.EndArray();
        return;
    }
    // Reached only when kind matches no case; the key already written still needs a value.
    writer.Null();
}

// The length of the well-formed UTF-8 sequence at `at`, 0 when the bytes there are not one
// (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t sequenceLength(const std::string& text, std::size_t at) {
    // char may be signed, in which case a byte such as 0xC3 would be negative and pass for ASCII
    // below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Only the second byte has a narrower range. After 0xE0 it starts at 0xA0, which excludes
        // overlong forms; after 0xED it stops at 0x9F, since ED A0 80 would be the surrogate
        // U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        // F4 8F BF BF is U+10FFFF, the last code point, so a higher second byte is refused.
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // Has to precede the reads below, which would otherwise run past the end of a truncated
    // sequence.
    if (at + length > text.size()) {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string validUtf8(const std::string& text) {
    std::string valid;
    valid.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = sequenceLength(text, at);
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a valid character right after a broken sequence
            // survives: E2 82 41 becomes two replacement characters and "A".
            ++at;
        } else {
            valid.append(text, at, length);
            at += length;
        }
    }
    return valid;
}

std::string statementJson(const host::StatementOutcome& outcome) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("statement");
    writeString(writer, outcome.text);
    writer.Key("status");
    writer.String(outcome.ok ? "ok" : "error");
    writer.Key("result");
    writeResult(writer, outcome.result);
    if (!outcome.ok) {
        writer.Key("message");
        writeString(writer, outcome.message);
    }
    writer.EndObject();
    // The writer adds no line breaks and escapes control characters inside strings, so even a
    // statement of several lines gives one line of JSON.
    return buffer.GetString();
}

std::string messageJson(const host::LogEntry& entry) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("event");
    writer.String(host::messageKindName(entry.kind));
    writer.Key("message");
    writeString(writer, entry.text);
    writer.EndObject();
    return buffer.GetString();
}

std::string callbackJson(const host::CallbackEvent& event) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("event");
    writer.String("callback");
    writer.Key("name");
    writeString(writer, event.name);
    writer.Key("args");
    writer.StartArray();
    for (const std::string& argument : event.args) {
        writeString(writer, argument);
    }
    writer.EndArray();
    writer.EndObject();
    return buffer.GetString();
}

std::string progressJson(const host::ProgressEvent& event) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("event");
    writer.String("progress");
    writer.Key("title");
    writeString(writer, event.title);
    writer.Key("done");
    writer.Uint64(event.done);
    writer.Key("total");
    writer.Uint64(event.total);
    writer.Key("percent");
    writer.Int(event.percent());
    writer.Key("finished");
    writer.Bool(event.finished);
    writer.EndObject();
    return buffer.GetString();
}

bool standardErrorIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

Output::Output(bool json, std::ostream& out, std::ostream& err, bool errIsTerminal)
    : json_(json), out_(out), err_(err), errIsTerminal_(errIsTerminal && !json) {}

void Output::progress(const host::ProgressEvent& event) {
    const std::string text = event.title + ": " + std::to_string(event.percent()) + "%";
    // This path takes the lock itself because writeLine would end the line, and the next report
    // could not overwrite it.
    if (errIsTerminal_) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Redrawn in place; the spaces wipe what a longer earlier line left.
        err_ << '\r' << text << "    ";
        if (event.finished) {
            err_ << '\n';
        }
        err_.flush();
        // Lets writeLine know that it must move to a new line before printing anything else.
        progressLineOpen_ = !event.finished;
        return;
    }
    // Logs and JSON: the first report, each new tenth, and the end (all done is said once, by the end).
    const int step = event.percent() / 10;
    auto found = progressSteps_.find(event.title);
    // With 30, 37 and 41 percent, the steps are 3, 3 and 4, so the second report is dropped. Step
    // 10 is dropped until the finished event arrives, so completion is not written twice.
    if (!event.finished && ((found != progressSteps_.end() && found->second == step) || step == 10)) {
        return;
    }
    if (event.finished) {
        if (found != progressSteps_.end()) {
            // Forgetting the title lets a later task of the same name report from its beginning
            // again.
            progressSteps_.erase(found);
        }
    } else {
        progressSteps_[event.title] = step;
    }
    writeLine(json_ ? out_ : err_, json_ ? progressJson(event) : "// Progress: " + text + " //");
}

void Output::endProgressLine() {
    // writeLine calls this while holding mutex_, which is not recursive, so locking here would
    // deadlock.
    if (progressLineOpen_) {
        err_ << '\n';
        progressLineOpen_ = false;
    }
}

void Output::statement(const host::StatementOutcome& outcome) {
    if (json_) {
        // JSON reports each statement, including failed ones and those without a result; console
        // text shows only successful statements that have a result.
        writeLine(out_, statementJson(outcome));
    } else if (outcome.ok && !outcome.result.empty()) {
        // A failing statement has already displayed its error, with the file and line.
        writeLine(out_, "// Result: " + outcome.result.text() + " //");
    }
}

void Output::message(const host::LogEntry& entry) {
    if (json_) {
        writeLine(out_, messageJson(entry));
    } else {
        // In console text only Info goes to standard output; the other kinds go to standard error.
        writeLine(entry.kind == host::MessageKind::Info ? out_ : err_, host::consoleText(entry));
    }
}

void Output::callback(const host::CallbackEvent& event) {
    writeLine(out_, json_ ? callbackJson(event) : host::consoleText(event));
}

void Output::writeLine(std::ostream& stream, const std::string& line) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Closes an open progress line on the error stream even when the new line goes to standard
    // output, since both may share one terminal.
    endProgressLine();
    // Flushed line by line so that standard output and standard error interleave in the order
    // things happened, and a shell user sees each answer at once.
    stream << line << '\n';
    stream.flush();
}

// The listeners hold a reference to output, so it has to outlive this connection.
OutputConnection::OutputConnection(Output& output) {
    host::OutputListener listener;
    listener.onMessage = [&output](const host::LogEntry& entry) { output.message(entry); };
    listener.onCallback = [&output](const host::CallbackEvent& event) { output.callback(event); };
    host::Application::instance().setOutputListener(std::move(listener));
    host::setProgressListener([&output](const host::ProgressEvent& event) { output.progress(event); });
}

OutputConnection::~OutputConnection() {
    // Installs empty listeners so the host no longer calls into the Output. Listeners that were
    // set before the connection are not restored.
    host::setProgressListener(host::ProgressListener());
    host::Application::instance().setOutputListener(host::OutputListener());
}

} // namespace velmora
