// softSelect and symmetricModelling: the settings from which the rich selection is made
// (host/Selection.h). A change is undoable; undo puts back the settings that were in force.
#include <host/Application.h>
#include <host/Commands.h>
#include <host/Selection.h>
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MSyntax.h>

#include <cmath>
#include <string>

namespace {

host::SelectionState& selectionState() {
    return host::Application::instance().selection();
}

// softSelect [-e] -sse BOOL -ssd RADIUS; softSelect -q -sse / -q -ssd.
class SoftSelectCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-sse", "-softSelectEnabled", MSyntax::kBoolean);
        syntax.addFlag("-ssd", "-softSelectDistance", MSyntax::kDouble);
        syntax.enableQuery(true);
        syntax.enableEdit(true);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        // Parsing against the declared syntax comes first; on failure the command returns before
        // it reads or changes a setting.
        const MArgDatabase arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        // A copy, not a reference: it has to keep the old values for undo after redoIt has changed
        // the live settings.
        const host::SoftSelectSettings current = selectionState().softSelect;
        if (arguments.isQuery()) {
            // One query returns one value. If both flags are given, -softSelectEnabled wins.
            if (arguments.isFlagSet("-softSelectEnabled")) {
                setResult(current.enabled ? 1 : 0);
            } else if (arguments.isFlagSet("-softSelectDistance")) {
                setResult(current.radius);
            } else {
                displayError("softSelect: query -softSelectEnabled or -softSelectDistance");
                return MStatus::kInvalidParameter;
            }
            return MStatus::kSuccess;
        }
        // Starting from the current settings keeps whatever is not named: with enabled true and
        // radius 5, "-ssd 2" gives enabled true and radius 2.
        after_ = current;
        if (arguments.isFlagSet("-softSelectEnabled")) {
            arguments.getFlagArgument("-softSelectEnabled", 0, after_.enabled);
        }
        if (arguments.isFlagSet("-softSelectDistance")) {
            arguments.getFlagArgument("-softSelectDistance", 0, after_.radius);
            // NaN compares false with everything, so the sign test alone would let it through. A
            // radius of 0 is allowed.
            if (!std::isfinite(after_.radius) || after_.radius < 0.0) {
                displayError("softSelect: -softSelectDistance must be a distance of 0 or more");
                return MStatus::kInvalidParameter;
            }
        }
        // Reached only when every given flag was accepted. Queries and rejected calls leave
        // changed_ false, so they are not reported as undoable.
        before_ = current;
        changed_ = true;
        // The first run and a later redo share this path, so both apply exactly the same settings.
        return redoIt();
    }

    MStatus undoIt() override {
        // Both values are restored together, even if the command changed just one of them.
        host::setSoftSelect(before_.enabled, before_.radius);
        return MStatus::kSuccess;
    }
    MStatus redoIt() override {
        host::setSoftSelect(after_.enabled, after_.radius);
        return MStatus::kSuccess;
    }
    // The answer depends on what doIt did, so it is meaningful only after doIt has run.
    bool isUndoable() const override { return changed_; }

private:
    host::SoftSelectSettings before_;
    host::SoftSelectSettings after_;
    bool changed_ = false;
};

const char* axisName(host::SymmetryAxis axis) {
    switch (axis) {
    case host::SymmetryAxis::X:
        return "x";
    case host::SymmetryAxis::Y:
        return "y";
    case host::SymmetryAxis::Z:
        return "z";
    }
    // Reached only by a value outside the three enumerators, which a C++ enum can hold; it then
    // reads as "x".
    return "x";
}

// Takes a single letter in either case. For other text, including an empty one, it returns false
// and leaves axis unchanged.
bool readAxis(const std::string& text, host::SymmetryAxis& axis) {
    if (text == "x" || text == "X") {
        axis = host::SymmetryAxis::X;
    } else if (text == "y" || text == "Y") {
        axis = host::SymmetryAxis::Y;
    } else if (text == "z" || text == "Z") {
        axis = host::SymmetryAxis::Z;
    } else {
        return false;
    }
    return true;
}

// symmetricModelling [-e] -s BOOL -ax x|y|z; symmetricModelling -q -s / -q -ax / -q -about. Symmetry
// here is always about the object's own axes, so -about accepts "object" (and "world", treated the
// same for objects whose transform is the identity).
class SymmetricModellingCommand : public MPxCommand {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-s", "-symmetry", MSyntax::kBoolean);
        syntax.addFlag("-ax", "-axis", MSyntax::kString);
        syntax.addFlag("-a", "-about", MSyntax::kString);
        syntax.enableQuery(true);
        syntax.enableEdit(true);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        // Copied before any change, so it can serve as the undo state below.
        const host::SymmetrySettings current = selectionState().symmetry;
        if (arguments.isQuery()) {
            if (arguments.isFlagSet("-symmetry")) {
                setResult(current.enabled ? 1 : 0);
            } else if (arguments.isFlagSet("-axis")) {
                // The name is one of the letters readAxis accepts, so a queried axis can be passed
                // back to -axis as it is.
                setResult(axisName(current.axis));
            } else if (arguments.isFlagSet("-about")) {
                // A fixed answer: no -about value is stored, so the query gives "object" even
                // after "world" was passed.
                setResult("object");
            } else {
                displayError("symmetricModelling: query -symmetry, -axis or -about");
                return MStatus::kInvalidParameter;
            }
            return MStatus::kSuccess;
        }
        after_ = current;
        if (arguments.isFlagSet("-symmetry")) {
            arguments.getFlagArgument("-symmetry", 0, after_.enabled);
        }
        if (arguments.isFlagSet("-axis")) {
            const std::string text = arguments.flagArgumentString("-axis", 0).asChar();
            // after_ is only a working copy, so returning on a bad axis leaves the live symmetry
            // settings as they were, even if -symmetry was read just before.
            if (!readAxis(text, after_.axis)) {
                displayError(MString("symmetricModelling: invalid axis '") + text.c_str() +
                             "' (use x, y or z)");
                return MStatus::kInvalidParameter;
            }
        }
        // The value is checked but not kept; it has no effect on the settings that are applied.
        if (arguments.isFlagSet("-about")) {
            const std::string about = arguments.flagArgumentString("-about", 0).asChar();
            if (about != "object" && about != "world") {
                displayError(MString("symmetricModelling: invalid -about '") + about.c_str() +
                             "' (use object or world)");
                return MStatus::kInvalidParameter;
            }
        }
        // From here the command counts as undoable, even when the new settings equal the old ones.
        before_ = current;
        changed_ = true;
        return redoIt();
    }

    MStatus undoIt() override {
        // Puts back the enabled state and the axis from before doIt, whichever of them the command
        // changed.
        host::setSymmetry(before_.enabled, before_.axis);
        return MStatus::kSuccess;
    }
    MStatus redoIt() override {
        host::setSymmetry(after_.enabled, after_.axis);
        return MStatus::kSuccess;
    }
    bool isUndoable() const override { return changed_; }

private:
    // Both states stay in the command object, so undo and redo can alternate without parsing the
    // arguments again.
    host::SymmetrySettings before_;
    host::SymmetrySettings after_;
    bool changed_ = false;
};

} // namespace

HOST_BUILTIN_COMMAND(softSelect, SoftSelectCommand);
HOST_BUILTIN_COMMAND(symmetricModelling, SymmetricModellingCommand);
