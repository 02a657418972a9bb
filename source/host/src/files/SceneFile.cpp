// Saving and opening scene files, and the scene's name and modified state.
#include <host/files/SceneFile.h>

#include <host/values/MessageLog.h>
#include <host/commands/Commands.h>
#include <host/values/Events.h>
#include <host/graph/Scene.h>
#include <host/selection/Selection.h>
#include <maya/MGlobal.h>

#include "KeptDocument.h"
#include "SceneFileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

namespace host {

namespace {

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

MStatus failWith(const std::string& message) {
    MGlobal::displayError(MString(message));
    return MStatus(MStatus::kFailure, MString(message));
}

// A file's bytes, read into memory in one piece. (Mapping the file would save the copy, but a file
// truncated by another process while it is read would then kill the program with SIGBUS.)
class FileBytes {
public:
    bool open(const std::string& path) {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            return false;
        }
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
            ::close(descriptor);
            return false;
        }
        if (status.st_size > 0) {
            bytes_.reserve(static_cast<std::size_t>(status.st_size) + (1 << 20));
        }
        const bool read = readAll(descriptor);
        ::close(descriptor);
        return read;
    }

    // The bytes, given up to a text that can be shared.
    std::shared_ptr<const std::string> take() {
        return std::make_shared<const std::string>(std::move(bytes_));
    }

private:
    // Reads to the end, whatever the size was when the file was opened.
    bool readAll(int descriptor) {
        constexpr std::size_t block = 1 << 20;
        while (true) {
            const std::size_t used = bytes_.size();
            bytes_.resize(used + block);
            const ssize_t count = ::read(descriptor, bytes_.data() + used, block);
            bytes_.resize(used + static_cast<std::size_t>(count > 0 ? count : 0));
            if (count == 0) {
                return true;
            }
            if (count < 0 && errno != EINTR) {
                return false;
            }
        }
    }

    std::string bytes_;
};

// Writes the blocks one after the other beside the target and renames, so that a failed save leaves
// an existing file as it was.
bool writeFile(const std::string& path, const std::vector<std::string>& blocks, std::string& error) {
    const std::string temporary = path + ".saving";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot write to " + path;
            return false;
        }
        for (const std::string& block : blocks) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            error = "cannot write to " + path;
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "cannot write to " + path;
        return false;
    }
    return true;
}

// What a new current scene starts with: no selection and no undo history (queued commands refer to
// the nodes of the scene that goes).
void forgetPreviousScene() {
    UndoQueue::instance().flush();
    SelectionState& selection = currentSelection();
    selection.hilite.clear();
    setActiveSelection(MSelectionList());
}

// The document of the scene last opened from an ASCII file, with that scene's root to tell it is still
// the application's scene.
struct OpenedDocument {
    std::weak_ptr<Node> world;
    std::shared_ptr<const files::KeptDocument> document;
};

OpenedDocument& openedDocument() {
    static OpenedDocument opened;
    return opened;
}

} // namespace

namespace files {

const KeptDocument* keptDocumentOf(Scene& scene) {
    const OpenedDocument& opened = openedDocument();
    const std::shared_ptr<Node> world = opened.world.lock();
    return world.get() == &scene.world() ? opened.document.get() : nullptr;
}

void keepDocument(Scene& scene, std::shared_ptr<const KeptDocument> document) {
    OpenedDocument& opened = openedDocument();
    opened.world = document != nullptr ? scene.world().pointer() : std::shared_ptr<Node>();
    opened.document = std::move(document);
}

} // namespace files

const char* sceneFileTypeName(SceneFileForm form) {
    return form == SceneFileForm::Binary ? "mayaBinary" : "mayaAscii";
}

bool sceneFileFormFromTypeName(const std::string& typeName, SceneFileForm& form) {
    if (typeName == "mayaAscii") {
        form = SceneFileForm::Ascii;
        return true;
    }
    if (typeName == "mayaBinary") {
        form = SceneFileForm::Binary;
        return true;
    }
    return false;
}

SceneFileForm sceneFileFormOf(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const bool binary = dot != std::string::npos && path.find('/', dot) == std::string::npos &&
                        path.compare(dot, std::string::npos, ".mb") == 0;
    return binary ? SceneFileForm::Binary : SceneFileForm::Ascii;
}

MStatus saveScene(const std::string& path) {
    return saveScene(path, sceneFileFormOf(path));
}

MStatus saveScene(const std::string& path, SceneFileForm form) {
    if (path.empty()) {
        return failWith("Cannot save: no file name");
    }
    Scene& scene = currentScene();
    std::vector<std::string> blocks;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    bool written = false;
    try {
        written = form == SceneFileForm::Binary
                      ? files::writeBinary(scene, files::keptDocumentOf(scene), blocks, errors, warnings)
                      : files::writeAscii(scene, fileNameOf(path), files::keptDocumentOf(scene), blocks,
                                          errors, warnings);
    } catch (const std::exception& e) {
        errors.push_back(e.what());
    }
    for (const std::string& warning : warnings) {
        MessageLog::instance().add(MessageKind::Warning, path + ": " + warning);
    }
    if (!written) {
        return failWith("Cannot save " + path + ": " + (errors.empty() ? "write failed" : errors.front()));
    }
    std::string error;
    if (!writeFile(path, blocks, error)) {
        return failWith("Cannot save " + path + ": " + error);
    }
    fireEvent("SceneSaved");
    return MStatus::kSuccess;
}

// The running statement's recorded changes refer to the scene being replaced: once it is gone they
// can be neither reverted nor kept, so a statement that opens a file cannot take back what it did
// before the open (the host's file command cannot be undone either).
static void forgetStatementChanges() {
    if (StatementLog* log = StatementLog::active()) {
        log->clear();
    }
}

// Opens the scene a file's bytes hold. A scene read from a .ma file keeps them (see readAscii).
static MStatus openSceneText(const std::string& path, const std::shared_ptr<const std::string>& text) {
    const std::string_view contents(*text);
    std::unique_ptr<Scene> previous = replaceCurrentScene(std::make_unique<Scene>());
    std::string error;
    bool loaded = false;
    auto document = std::make_shared<files::KeptDocument>();
    bool binary = false;
    bool keptInBinary = false; // a .mb file saved from a scene opened from a host-written .ma
    {
        // The fresh scene is dropped whole when the file is bad, so what loading does is not the
        // running statement's to record (and a large file must not be copied into its log).
        StatementLog::Pause notRecorded;
        try {
            files::SceneBuilder builder(currentScene(), contents.size());
            binary = files::looksBinary(contents) || sceneFileFormOf(path) == SceneFileForm::Binary;
            loaded = binary ? files::readBinary(contents, builder, *document, keptInBinary, error)
                            : files::readAscii(text, builder, *document, error);
            if (loaded && !binary) {
                files::noteLoadedState(currentScene(), *document);
            }
        } catch (const std::exception& e) {
            error = std::string("unexpected failure: ") + e.what();
        }
    }
    if (!loaded) {
        std::unique_ptr<Scene> failed = replaceCurrentScene(std::move(previous));
        failed.reset();
        return failWith("Cannot open " + path + ": " + error);
    }
    files::keepDocument(currentScene(), binary && !keptInBinary ? nullptr : std::move(document));
    forgetStatementChanges();
    forgetPreviousScene();
    previous.reset();
    fireEvent("SceneOpened");
    return MStatus::kSuccess;
}

MStatus openScene(const std::string& path) {
    FileBytes file;
    if (!file.open(path)) {
        return failWith("Cannot open " + path + ": the file cannot be read");
    }
    return openSceneText(path, file.take());
}

MStatus openSceneBytes(const std::string& path, std::string_view contents) {
    return openSceneText(path, std::make_shared<const std::string>(contents));
}

MStatus newScene() {
    std::unique_ptr<Scene> previous = replaceCurrentScene(std::make_unique<Scene>());
    forgetStatementChanges();
    forgetPreviousScene();
    previous.reset();
    fireEvent("NewSceneOpened");
    return MStatus::kSuccess;
}

// ---- name and modified state ----

SceneFileState& SceneFileState::instance() {
    static SceneFileState state;
    return state;
}

bool SceneFileState::modified() const {
    const Scene& scene = currentScene();
    if (scene_ == nullptr) {
        return scene.changeCount() != 0; // never opened, saved or reset: changed since it was made
    }
    return &scene != scene_ || scene.changeCount() != changeCount_;
}

void SceneFileState::reset() {
    // The application's reset empties the scene in place: what a file read for it goes too.
    files::keepDocument(currentScene(), nullptr);
    sceneName_.clear();
    form_ = SceneFileForm::Ascii;
    markUnmodified();
}

void SceneFileState::markUnmodified() {
    const Scene& scene = currentScene();
    scene_ = &scene;
    changeCount_ = scene.changeCount();
}

} // namespace host
