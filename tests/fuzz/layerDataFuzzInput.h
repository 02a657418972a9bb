// One fuzz input for the stored layer data readers, shared by the fuzz target and the unit test that
// replays the corpus and the regressions. The first byte picks the form:
//   even: the binary form (version word + data segment), read and decoded into a fresh manager;
//   odd:  the ASCII form's text, split into arguments as the scene reader does, then read and decoded.
// Whatever the bytes, reading must end in a loaded stack or a reported error, and what is then saved,
// in either form, must read back. runInput returns "" or what went wrong.
#pragma once

#include "core/SkinLayerData.h"
#include "core/SkinLayerManager.h"

#include <host/script/ScriptArguments.h>
#include <host/script/ScriptParser.h>
#include <host/commands/ValueText.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace layerDataFuzz {

inline bool readAsciiForm(SkinLayerData& value, const std::string& text) {
    std::vector<host::script::Statement> statements;
    host::script::ParseError parseError;
    if (!host::script::parse("setAttr -type \"vlm2SkinLayerDataStorage\" " + text + ";", statements,
                             parseError) ||
        statements.size() != 1) {
        return false;
    }
    MArgList arguments;
    std::string error;
    if (!host::toArgList(statements[0].args, 2, arguments, error)) {
        return false;
    }
    unsigned int index = 0;
    return static_cast<bool>(value.readASCII(arguments, index));
}

inline std::string runInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return std::string();
    }
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    SkinLayerData value;
    bool read = false;
    if (data[0] % 2 == 0) {
        std::istringstream in(body);
        read = static_cast<bool>(value.readBinary(in, static_cast<unsigned int>(body.size())));
    } else {
        read = readAsciiForm(value, body);
    }
    if (!read) {
        return std::string();
    }
    SkinLayerManager manager;
    value.setValue(manager);

    // What is saved now, in either form, must read back into the same stack.
    SkinLayerData saved;
    saved.setValue(manager);
    std::ostringstream binary;
    if (!saved.writeBinary(binary)) {
        return "the loaded stack cannot be saved";
    }
    const std::string written = binary.str();
    SkinLayerData fromBinary;
    std::istringstream in(written);
    if (!fromBinary.readBinary(in, static_cast<unsigned int>(written.size()))) {
        return "the saved stack does not read back";
    }
    std::ostringstream text;
    if (!saved.writeASCII(text)) {
        return "the loaded stack cannot be saved as text";
    }
    SkinLayerData fromText;
    if (!readAsciiForm(fromText, text.str())) {
        return "the stack saved as text does not read back";
    }
    for (SkinLayerData* reread : {&fromBinary, &fromText}) {
        SkinLayerManager reloaded;
        reread->setValue(reloaded);
        if (reloaded.getLayers().size() != manager.getLayers().size() && manager.unreadLayerData.empty()) {
            return reread == &fromText ? "the stack saved as text reads back with other layers"
                                       : "the saved stack reads back with other layers";
        }
    }
    return std::string();
}

} // namespace layerDataFuzz
