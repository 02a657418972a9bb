// One fuzz input for vlm2Tools's argument, shared by the fuzz target and the unit test that replays its
// seed corpus and regressions. The input is the command's single argument, run through the command with
// an empty scene: no node has a layer stack and there is no reference mesh, so every document must be
// refused with an error message, leave the command with nothing to undo, and never throw or crash.
// Documents naming the file tools are skipped: their paths come from the input, and a fuzzer must not
// read or write files at will.
#pragma once

#include "core/tools/ToolsCommand.h"

#include <host/application/Application.h>
#include <maya/MArgList.h>
#include <maya/MString.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace toolsCommandFuzz {

// "" when the input was handled well, else what went wrong.
inline std::string runInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find("JsonFile") != std::string::npos) {
        return std::string();
    }
    host::Application& app = host::Application::instance();
    app.clearLog();
    MArgList args;
    args.addArg(MString(text.c_str(), static_cast<int>(text.size())));
    ToolsCommand command;
    const MStatus status = command.doIt(args);
    if (status) {
        return "a document succeeded without any layer stack in the scene";
    }
    if (command.isUndoable()) {
        return "a refused document left something to undo";
    }
    for (const host::LogEntry& entry : app.logEntries()) {
        if (entry.kind == host::MessageKind::Error && !entry.text.empty()) {
            return std::string();
        }
    }
    return "a document was refused without an error message";
}

} // namespace toolsCommandFuzz
