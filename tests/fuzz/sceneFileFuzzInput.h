// One fuzz input for the scene file readers, shared by the .ma and .mb fuzz targets and the unit test
// that replays their seed corpora and regressions. The bytes are opened from memory as the file
// "fuzz.ma" or "fuzz.mb" (the form by the extension unless the bytes start like a binary file), into a
// fresh empty scene, with the plug-in loaded so that its node and data types are read too. Whatever the
// bytes:
//   - an open that fails reports an error and leaves the scene as it was;
//   - a scene that opened saves in the same form, and what was saved opens and saves again into the
//     same bytes (reading and writing lose nothing of each other); once through the binary form, its
//     text taken through the binary form again gives the same text (the two forms hold the same of
//     a scene).
#pragma once

#include <host/application/Application.h>
#include <host/plugins/Plugins.h>
#include <host/graph/Scene.h>
#include <host/files/SceneFile.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace sceneFileFuzz {

namespace fs = std::filesystem;

// Loads the plug-in module built beside the program. Scene files name other plug-ins only to fail:
// the plug-in path is emptied, so that no input loads a module of its choosing.
inline bool loadPlugin() {
    host::PluginManager& plugins = host::PluginManager::instance();
    plugins.setSearchPath({});
    const fs::path module = fs::read_symlink("/proc/self/exe").parent_path() / "velmora2.so";
    return static_cast<bool>(plugins.load(module.string()));
}

// A folder of this process for the saved files, removed at exit.
class ScratchFolder {
public:
    ScratchFolder() {
        const fs::path shared("/dev/shm");
        const fs::path base = fs::is_directory(shared) ? shared : fs::temp_directory_path();
        path_ = base / ("velmora-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool loggedAnError() {
    for (const host::LogEntry& entry : host::Application::instance().logEntries()) {
        if (entry.kind == host::MessageKind::Error) {
            return true;
        }
    }
    return false;
}

// Saves the application's scene and returns the file's bytes ("" when the save failed).
inline std::string saveAndRead(const fs::path& file, host::SceneFileForm form) {
    if (!host::saveScene(file.string(), form)) {
        return std::string();
    }
    return readFile(file);
}

// "" when the input was handled well, else what went wrong.
inline std::string runInput(host::SceneFileForm form, const std::uint8_t* data, std::size_t size) {
    static ScratchFolder scratch;
    host::Application& application = host::Application::instance();
    host::newScene();
    application.clearLog();
    const host::Scene* empty = &application.scene();
    const std::size_t emptyNodes = empty->nodes().size();

    const bool binary = form == host::SceneFileForm::Binary;
    const std::string_view contents(reinterpret_cast<const char*>(data), size);
    if (!host::openSceneBytes(binary ? "fuzz.mb" : "fuzz.ma", contents)) {
        if (&application.scene() != empty || empty->nodes().size() != emptyNodes) {
            return "a failed open changed the scene";
        }
        return loggedAnError() ? std::string() : "a failed open reported no error";
    }

    const fs::path file = scratch.path() / (binary ? "saved.mb" : "saved.ma");
    const std::string saved = saveAndRead(file, form);
    if (saved.empty()) {
        return "the opened scene cannot be saved";
    }
    if (!host::openScene(file.string())) {
        return "the saved scene does not open";
    }
    if (saveAndRead(file, form) != saved) {
        return "the saved scene, opened and saved again, gives other bytes";
    }

    // Through both forms, compared as text: the text form has one NaN, where the binary form keeps
    // whatever bits a NaN had, so the comparison starts from a scene that has been through the binary
    // form once. (A text file's own statements that the scene does not hold, nodes of unknown types,
    // uuids, ..., go through the binary form in its KDOC chunk.)
    const fs::path textFile = scratch.path() / "saved.ma";
    const fs::path binaryFile = scratch.path() / "saved.mb";
    const auto throughBinary = [&](std::string& text) {
        if (saveAndRead(binaryFile, host::SceneFileForm::Binary).empty() ||
            !host::openScene(binaryFile.string())) {
            return false;
        }
        text = saveAndRead(textFile, host::SceneFileForm::Ascii);
        return !text.empty() && host::openScene(textFile.string());
    };
    std::string once;
    std::string twice;
    if (!throughBinary(once)) {
        return "the scene saved in the binary form does not open, or its text does not";
    }
    if (!throughBinary(twice)) {
        return "the scene saved as text and opened, saved in the binary form, does not open";
    }
    if (twice != once) {
        return "the scene saved as text gives other text after going through the binary form";
    }
    return std::string();
}

} // namespace sceneFileFuzz
