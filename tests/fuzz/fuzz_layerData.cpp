// libFuzzer target: stored layer data in both scene file forms, decoded into a fresh layer stack.
#include "layerDataFuzzInput.h"

#include <host/application/Application.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        host::Application::instance().setConsoleEcho(false);
        return true;
    }();
    (void)quiet;
    host::Application::instance().clearLog();
    layerDataFuzz::runInput(data, size);
    return 0;
}
