// file: new scene, open, save, rename, and queries of the scene's name and modified state.
//   file -new [-force]
//   file -open [-force] PATH            result: the path
//   file -save [-type "mayaAscii"|"mayaBinary"]   result: the path
//   file -rename PATH                   result: the path
//   file -q -sceneName | -modified | -anyModified | -type
//   file -import PATH                   rigged assets through assimp (FBX, glTF, COLLADA, .x, ...)
//   file -export | -exportSelected -type "glTF"|"glb"|"FBX" PATH   the (selected) skinned meshes
// Only an import is undoable: a new or opened scene starts with an empty undo queue, and saving or
// exporting changes no scene.
#include <host/assets/AssetFiles.h>
#include <host/commands/Commands.h>
#include <host/files/SceneFile.h>
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs one action per call: doIt parses the arguments, answers a query straight away, and
// otherwise hands over to the method of the one action flag given. The scene's name, form and
// modified state live in the shared SceneFileState. An action that calls the host updates that
// state only once the call has succeeded, so after a failed open or save this class has not
// touched it. The object itself keeps just the edit of an import, which undo and redo work on.
class FileCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-new", "-newFile");
        syntax.addFlag("-o", "-open");
        syntax.addFlag("-s", "-save");
        syntax.addFlag("-rn", "-rename");
        syntax.addFlag("-i", "-import");
        syntax.addFlag("-ea", "-exportAll");
        syntax.addFlag("-es", "-exportSelected");
        syntax.addFlag("-ex", "-export");
        syntax.addFlag("-f", "-force");
        syntax.addFlag("-typ", "-type", MSyntax::kString);
        syntax.addFlag("-sn", "-sceneName");
        syntax.addFlag("-mf", "-modified");
        syntax.addFlag("-amf", "-anyModified");
        // In query mode the string after -type is optional, so file -q -type can ask for the type
        // while -save and the exports still pass one.
        syntax.makeFlagQueryWithFullArgs("-type", true);
        syntax.setObjectType(MSyntax::kStringObjects, 0, 1);
        syntax.enableQuery(true);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        MStringArray objects;
        arguments.getObjects(objects);
        // A missing path becomes an empty string: -save insists on that, while -open, -rename and
        // the exports refuse it.
        const std::string path = objects.length() > 0 ? objects[0].str() : std::string();
        if (arguments.isQuery()) {
            return query(arguments);
        }
        // Each isFlagSet gives a bool, so the sum is the number of actions given: -new with -open
        // makes 2 and -force alone makes 0, and both are refused. A new action flag has to join
        // this sum as well as the dispatch below, or it would be refused when given alone.
        const int actions = arguments.isFlagSet("-new") + arguments.isFlagSet("-open") +
                            arguments.isFlagSet("-save") + arguments.isFlagSet("-rename") +
                            arguments.isFlagSet("-import") + arguments.isFlagSet("-export") +
                            arguments.isFlagSet("-exportAll") + arguments.isFlagSet("-exportSelected");
        if (actions != 1) {
            return fail("file: give one of -new, -open, -save, -rename, -import, -export and -exportSelected");
        }
        // Import and export leave before -force is read, since neither goes through the check for
        // unsaved changes.
        if (arguments.isFlagSet("-import")) {
            return importAsset(path);
        }
        if (arguments.isFlagSet("-export") || arguments.isFlagSet("-exportAll") ||
            arguments.isFlagSet("-exportSelected")) {
            return exportAssets(arguments, path);
        }
        const bool force = arguments.isFlagSet("-force");
        if (arguments.isFlagSet("-new")) {
            return newScene(force);
        }
        if (arguments.isFlagSet("-open")) {
            return open(path, force);
        }
        if (arguments.isFlagSet("-rename")) {
            return rename(path);
        }
        // Exactly one action is set and the others have returned by now, so what is left is -save.
        return save(arguments, path);
    }

private:
    static MStatus fail(const std::string& message) {
        displayError(MString(message));
        return MStatus(MStatus::kFailure, MString(message));
    }

    // `what` completes the sentence: "open a file" ends it with "Use -force to open a file
    // anyway."
    static MStatus refuseUnsaved(const char* what) {
        return fail(
            std::string("Unsaved changes: the scene was modified since it was last saved. Use -force to ") +
            what + " anyway.");
    }

    MStatus newScene(bool force) {
        host::SceneFileState& state = host::SceneFileState::instance();
        if (state.modified() && !force) {
            return refuseUnsaved("start a new scene");
        }
        // The host:: is needed, as a plain newScene would find this method instead. The same holds
        // for importAsset and exportAssets below.
        const MStatus status = host::newScene();
        if (status) {
            // With the name emptied, a later -save is refused until -rename gives one, instead of
            // writing over the previous scene's file.
            state.setSceneName(std::string());
            state.setForm(host::SceneFileForm::Ascii);
            state.markUnmodified();
            setResult(MString(""));
        }
        return status;
    }

    MStatus open(const std::string& path, bool force) {
        if (path.empty()) {
            return fail("file -open: no file given");
        }
        host::SceneFileState& state = host::SceneFileState::instance();
        if (state.modified() && !force) {
            return refuseUnsaved("open a file");
        }
        const MStatus status = host::openScene(path);
        if (!status) {
            return status;
        }
        // From here on a plain -save writes back to the path just opened.
        state.setSceneName(path);
        state.setForm(host::sceneFileFormOf(path));
        state.markUnmodified();
        setResult(MString(path));
        return MStatus::kSuccess;
    }

    // Writes no file: it only sets where a later -save goes. The modified flag is left alone, so a
    // renamed scene with unsaved changes still needs -force for -new and -open.
    MStatus rename(const std::string& path) {
        if (path.empty()) {
            return fail("file -rename: no file name given");
        }
        host::SceneFileState& state = host::SceneFileState::instance();
        state.setSceneName(path);
        state.setForm(host::sceneFileFormOf(path));
        setResult(MString(path));
        return MStatus::kSuccess;
    }

    MStatus save(const MArgDatabase& arguments, const std::string& path) {
        host::SceneFileState& state = host::SceneFileState::instance();
        if (!path.empty()) {
            return fail("file -save takes no file name: use file -rename first");
        }
        const std::string name = state.sceneName();
        if (name.empty()) {
            return fail("file -save: the scene has no name yet; give it one with file -rename");
        }
        // The form is worked out from the name at each save, so a -type applies to the save it is
        // given with and is not carried over to the next.
        host::SceneFileForm form = host::sceneFileFormOf(name);
        if (arguments.isFlagSet("-type")) {
            const std::string typeName = arguments.flagArgumentString("-type", 0).str();
            if (!host::sceneFileFormFromTypeName(typeName, form)) {
                return fail("file: unknown file type \"" + typeName + "\" (mayaAscii or mayaBinary)");
            }
        }
        const MStatus status = host::saveScene(name, form);
        if (!status) {
            return status;
        }
        // The form kept is the one just written, which -type may have made differ from the name's;
        // file -q -type reports it.
        state.setForm(form);
        state.markUnmodified();
        setResult(MString(name));
        return MStatus::kSuccess;
    }

    MStatus importAsset(const std::string& path) {
        // The host puts the edit that can take the import back into import_, so it lives as long
        // as this command object.
        const MStatus status = host::importAsset(path, nullptr, &import_);
        if (status) {
            setResult(MString(path));
        }
        return status;
    }

    // Maya asks this after doIt to decide whether the command goes on the undo queue. undoIt and
    // redoIt use import_ without a check and rely on this answer.
    bool isUndoable() const override { return import_ != nullptr; }
    MStatus undoIt() override { return import_->undo(); }
    MStatus redoIt() override { return import_->redo(); }

    MStatus exportAssets(const MArgDatabase& arguments, const std::string& path) {
        if (path.empty()) {
            return fail("file -export: no file given");
        }
        const std::string typeName =
            arguments.isFlagSet("-type") ? arguments.flagArgumentString("-type", 0).str() : std::string();
        // Unlike a save, an export does not work out its type from the path. The message quotes
        // the type given only when there was one.
        if (!host::assetExportTypeKnown(typeName)) {
            return fail("file -export: give -type " + host::assetExportTypeNames() +
                        (typeName.empty() ? std::string() : " (not \"" + typeName + "\")"));
        }
        // Stays empty for -export and -exportAll, which sets no limit on what is exported. An
        // empty selection must therefore be an error below, or -exportSelected would pass the same
        // list as a full export.
        std::vector<MObject> only;
        if (arguments.isFlagSet("-exportSelected")) {
            MSelectionList selection;
            MGlobal::getActiveSelectionList(selection);
            for (unsigned int i = 0; i < selection.length(); ++i) {
                MObject node;
                if (selection.getDependNode(i, node)) {
                    only.push_back(node);
                }
            }
            if (only.empty()) {
                return fail("file -exportSelected: nothing is selected");
            }
        }
        const MStatus status = host::exportAssets(path, typeName, only);
        if (status) {
            setResult(MString(path));
        }
        return status;
    }

    std::unique_ptr<host::AssetImportEdit> import_;

    // The flags are tried in a fixed order and the first one set gives the answer, so -sceneName
    // together with -modified returns just the name.
    MStatus query(const MArgDatabase& arguments) {
        const host::SceneFileState& state = host::SceneFileState::instance();
        if (arguments.isFlagSet("-sceneName")) {
            setResult(MString(state.sceneName()));
        } else if (arguments.isFlagSet("-modified") || arguments.isFlagSet("-anyModified")) {
            setResult(state.modified());
        } else if (arguments.isFlagSet("-type")) {
            setResult(MString(host::sceneFileTypeName(state.form())));
        } else {
            return fail("file -q: query -sceneName, -modified, -anyModified or -type");
        }
        return MStatus::kSuccess;
    }
};

} // namespace

HOST_BUILTIN_COMMAND(file, FileCommand);
