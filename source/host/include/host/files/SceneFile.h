// Scene files: the host's ASCII form (.ma, statements of the host command language) and a binary
// chunked form (.mb). Both hold the plug-ins the scene needs, every node with its type and DAG parent,
// every stored attribute value that differs from its default (skin weights compactly, mesh data,
// plug-in data through its MPxData writers) and every connection, and both read back to the same scene.
//
// Opening reads into a fresh scene that is the application's scene while it loads (plug-in nodes may
// look at it) and keeps it only when the whole file was read; on any error the previous scene comes
// back untouched and the error names the file and the line or byte offset.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

enum class SceneFileForm { Ascii, Binary };

// The host's file type names: "mayaAscii" and "mayaBinary".
HOST_EXPORT const char* sceneFileTypeName(SceneFileForm form);
// Parses a file type name; false for an unknown one.
HOST_EXPORT bool sceneFileFormFromTypeName(const std::string& typeName, SceneFileForm& form);
// By the extension: ".mb" is binary, anything else ASCII.
HOST_EXPORT SceneFileForm sceneFileFormOf(const std::string& path);

// Writes the application's scene. Does not change the scene's name or modified state (the file command
// does that).
HOST_EXPORT MStatus saveScene(const std::string& path, SceneFileForm form);
HOST_EXPORT MStatus saveScene(const std::string& path);

// Replaces the application's scene by the file's (the form is recognised by the file's first bytes).
// On success the selection is cleared and the undo queue flushed; on failure nothing changed.
HOST_EXPORT MStatus openScene(const std::string& path);
// Opens a file's bytes that are already in memory, as openScene does: `path` names the file in errors,
// and its extension picks the form when the bytes do not show it.
HOST_EXPORT MStatus openSceneBytes(const std::string& path, std::string_view contents);
// Replaces the application's scene by an empty one, clearing the selection and flushing the undo queue.
HOST_EXPORT MStatus newScene();

// ---- the scene's name and modified state, as the file command keeps them ----
class HOST_EXPORT SceneFileState {
public:
    static SceneFileState& instance();

    // "" for an untitled scene.
    const std::string& sceneName() const { return sceneName_; }
    void setSceneName(const std::string& path) { sceneName_ = path; }
    // The form the scene was last opened or saved in (file -save uses it).
    SceneFileForm form() const { return form_; }
    void setForm(SceneFileForm form) { form_ = form; }

    // Whether the scene changed since it was last opened, saved or made new.
    bool modified() const;
    // Takes the current state of the application's scene as the unmodified one.
    void markUnmodified();
    // An untitled, unmodified scene (Application::reset).
    void reset();

private:
    SceneFileState() = default;

    std::string sceneName_;
    SceneFileForm form_ = SceneFileForm::Ascii;
    const void* scene_ = nullptr;
    std::uint64_t changeCount_ = 0;
};

} // namespace host
