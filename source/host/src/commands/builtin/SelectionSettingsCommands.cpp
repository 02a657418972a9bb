// softSelect and symmetricModelling: the settings from which the rich selection is made
// (host/Selection.h). A change is undoable; undo puts back the settings that were in force.

#include <host/commands/Commands.h>
#include <host/selection/Selection.h>
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MSyntax.h>

#include <cmath>
#include <string>

namespace {

// Returns a reference to the shared state, not a copy. The commands read their settings from it
// through inForce and write them through host setters in apply.
host::SelectionState& selectionState() {
    return host::currentSelection();
}

// What both commands share: a query answers from the settings in force; an edit changes a copy of them
// and applies it, undoably (undo puts back the settings in force before).
template <typename Settings> class SettingsCommand : public MPxCommand {
public:
    // Takes a snapshot of the settings in force, then either answers a query from it or lets edit
    // change a copy. Nothing is applied until edit succeeds, so a command with one bad flag
    // changes none of the settings, even those edit had already read.
    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        const Settings current = inForce();
        // A query returns before changed_ is set, so it stays off the undo queue. Anything else
        // counts as an edit, with or without -e.
        if (arguments.isQuery()) {
            return query(arguments, current);
        }
        // Starting from the current settings keeps those the flags do not mention. With soft
        // selection on at radius 2, "-sse 0" changes only enabled, and the radius of 2 is applied
        // again unchanged.
        after_ = current;
        status = edit(arguments, after_);
        if (!status) {
            return status;
        }
        before_ = current;
        changed_ = true;
        // The first application takes the same path as a later redo, so the two cannot drift
        // apart.
        return redoIt();
    }

    MStatus undoIt() override {
        // Puts back the whole earlier snapshot, not just the settings whose flags were given.
        apply(before_);
        return MStatus::kSuccess;
    }
    MStatus redoIt() override {
        apply(after_);
        return MStatus::kSuccess;
    }
    bool isUndoable() const override { return changed_; }

protected:
    virtual Settings inForce() const = 0;
    virtual MStatus query(const MArgDatabase& arguments, const Settings& current) = 0;
    // May leave settings half changed when it fails, because doIt then discards the copy. It must
    // not touch the shared state itself; that is left to apply.
    virtual MStatus edit(const MArgDatabase& arguments, Settings& settings) = 0;
    virtual void apply(const Settings& settings) = 0;

    // Takes the syntax by value, adds the query and edit modes and returns it, so each newSyntax
    // lists only its own flags.
    static MSyntax queryAndEditSyntax(MSyntax syntax) {
        syntax.enableQuery(true);
        syntax.enableEdit(true);
        return syntax;
    }

private:
    // before_ and after_ are meaningful for undo and redo only once changed_ is true.
    Settings before_;
    Settings after_;
    bool changed_ = false;
};

// softSelect [-e] -sse BOOL -ssd RADIUS; softSelect -q -sse / -q -ssd.
class SoftSelectCommand : public SettingsCommand<host::SoftSelectSettings> {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-sse", "-softSelectEnabled", MSyntax::kBoolean);
        syntax.addFlag("-ssd", "-softSelectDistance", MSyntax::kDouble);
        return queryAndEditSyntax(syntax);
    }

protected:
    host::SoftSelectSettings inForce() const override { return selectionState().softSelect; }

    MStatus query(const MArgDatabase& arguments, const host::SoftSelectSettings& current) override {
        // One value is returned per query; if both flags are given, the enabled state wins.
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

    MStatus edit(const MArgDatabase& arguments, host::SoftSelectSettings& settings) override {
        if (arguments.isFlagSet("-softSelectEnabled")) {
            arguments.getFlagArgument("-softSelectEnabled", 0, settings.enabled);
        }
        if (arguments.isFlagSet("-softSelectDistance")) {
            arguments.getFlagArgument("-softSelectDistance", 0, settings.radius);
            // The finite test is needed besides the sign test: NaN compares false with 0.0 and
            // infinity is positive, so both would otherwise pass. Zero is allowed.
            if (!std::isfinite(settings.radius) || settings.radius < 0.0) {
                displayError("softSelect: -softSelectDistance must be a distance of 0 or more");
                return MStatus::kInvalidParameter;
            }
        }
        return MStatus::kSuccess;
    }

    void apply(const host::SoftSelectSettings& settings) override {
        host::setSoftSelect(settings.enabled, settings.radius);
    }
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
    // Reached only by a value outside the three enumerators; the function still has to return a
    // string then.
    return "x";
}

bool readAxis(const std::string& text, host::SymmetryAxis& axis) {
    // Takes a single letter in either case. For other text it returns false and leaves axis as it
    // was.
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
class SymmetricModellingCommand : public SettingsCommand<host::SymmetrySettings> {
public:
    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-s", "-symmetry", MSyntax::kBoolean);
        syntax.addFlag("-ax", "-axis", MSyntax::kString);
        syntax.addFlag("-a", "-about", MSyntax::kString);
        return queryAndEditSyntax(syntax);
    }

protected:
    host::SymmetrySettings inForce() const override { return selectionState().symmetry; }

    MStatus query(const MArgDatabase& arguments, const host::SymmetrySettings& current) override {
        if (arguments.isFlagSet("-symmetry")) {
            setResult(current.enabled ? 1 : 0);
        } else if (arguments.isFlagSet("-axis")) {
            setResult(axisName(current.axis));
        } else if (arguments.isFlagSet("-about")) {
            // A constant, because edit stores nothing for -about: the answer is "object" even
            // after "-about world".
            setResult("object");
        } else {
            displayError("symmetricModelling: query -symmetry, -axis or -about");
            return MStatus::kInvalidParameter;
        }
        return MStatus::kSuccess;
    }

    MStatus edit(const MArgDatabase& arguments, host::SymmetrySettings& settings) override {
        if (arguments.isFlagSet("-symmetry")) {
            arguments.getFlagArgument("-symmetry", 0, settings.enabled);
        }
        if (arguments.isFlagSet("-axis")) {
            const std::string text = arguments.flagArgumentString("-axis", 0).asChar();
            if (!readAxis(text, settings.axis)) {
                displayError(MString("symmetricModelling: invalid axis '") + text.c_str() +
                             "' (use x, y or z)");
                return MStatus::kInvalidParameter;
            }
        }
        if (arguments.isFlagSet("-about")) {
            const std::string about = arguments.flagArgumentString("-about", 0).asChar();
            // The value is checked but not kept. A wrong one still fails the whole edit, so "-s 1
            // -about foo" does not turn symmetry on.
            if (about != "object" && about != "world") {
                displayError(MString("symmetricModelling: invalid -about '") + about.c_str() +
                             "' (use object or world)");
                return MStatus::kInvalidParameter;
            }
        }
        return MStatus::kSuccess;
    }

    void apply(const host::SymmetrySettings& settings) override {
        host::setSymmetry(settings.enabled, settings.axis);
    }
};

} // namespace

HOST_BUILTIN_COMMAND(softSelect, SoftSelectCommand);
HOST_BUILTIN_COMMAND(symmetricModelling, SymmetricModellingCommand);
