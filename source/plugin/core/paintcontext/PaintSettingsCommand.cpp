/*
 * Parses one command call into reads and writes of the process-wide paint settings. doIt builds
 * the argument database from the syntax, checks the ranges, then passes a SettingsCall through
 * applySettings, where flags are tied to the fields they read or write. The SettingsCall decides
 * between query and set and remembers whether a stored value changed, which doIt turns into one
 * notification. The range check has to run before the first store, because later steps cast the
 * integers without looking at them again. Display node visibility is handled last, through
 * functions installed from outside.
 */
#include "core/paintcontext/PaintSettingsCommand.h"

#include "core/StatusException.h"
#include "core/entryPoint.h"
#include "core/paintcontext/PaintSettings.h"

#include <maya/MArgDatabase.h>
#include <maya/MString.h>

#include <algorithm>
#include <climits>
#include <iostream>
#include <string>
#include <type_traits>

namespace PaintSettingsCommand {

DisplayNodeVisibility displayNodeVisibility;

const char* const Cmd::COMMAND_NAME = "vlm2PaintSettingsCmd";

namespace {

struct Flag {
    const char* shortName;
    const char* longName;
};

constexpr Flag PAINT_MODE{"-pm", "-paintMode"};
constexpr Flag CURRENT_PAINT_MODE{"-cpm", "-currentPaintMode"};
constexpr Flag BRUSH_PROJECTION_MODE{"-bpm", "-brushProjectionMode"};
constexpr Flag REDISTRIBUTE_REMOVED_WEIGHT{"-rrw", "-redistributeRemovedWeight"};
constexpr Flag BRUSH_RADIUS{"-brr", "-brushRadius"};
constexpr Flag BRUSH_INTENSITY{"-bri", "-brushIntensity"};
constexpr Flag BRUSH_SHAPE{"-brs", "-brushShape"};
constexpr Flag BRUSH_ITERATIONS{"-brt", "-brushIterations"};
constexpr Flag INFLUENCES_LIMIT{"-inl", "-influencesLimit"};
constexpr Flag FIXED_INFLUENCES_PER_VERTEX{"-fiv", "-fixedInfluencesPerVertex"};
constexpr Flag TABLET_MODE{"-tbm", "-tabletMode"};
constexpr Flag WEIGHTS_DISPLAY_MODE{"-wdm", "-weightsDisplayMode"};
constexpr Flag LAYER_EFFECTS_DISPLAY{"-led", "-layerEffectsDisplay"};
constexpr Flag DISPLAY_NODE_VISIBLE{"-dnv", "-displayNodeVisible"};
constexpr Flag INTERACTIVE_MIRROR{"-inm", "-interactiveMirror"};
constexpr Flag SAMPLE_JOINT_ON_STROKE_START{"-sjs", "-sampleJointOnStrokeStart"};
constexpr Flag SHOW_SELECTED_VERTS_ONLY{"-ssv", "-showSelectedVertsOnly"};

// The integer flags whose values have a range, and how the refusal describes it.
struct RangeCheck {
    Flag flag;
    EnumRange range;
    const char* allowed;
    // -paintMode addresses a record, so it carries its argument in query mode as well.
    bool readInQuery = false;
};

// -brushIterations has no entry because applySettings raises low counts to 1 instead of refusing
// them. An integer flag that is cast to an enumeration needs an entry here, since applyInteger
// casts whatever it reads.
const RangeCheck RANGE_CHECKS[] = {
    {PAINT_MODE, PAINT_MODE_RANGE, "1 to 5 (1 replace, 2 add, 3 scale, 4 smooth, 5 sharpen)", true},
    {CURRENT_PAINT_MODE, PAINT_MODE_RANGE, "1 to 5 (1 replace, 2 add, 3 scale, 4 smooth, 5 sharpen)"},
    {BRUSH_PROJECTION_MODE, BRUSH_PROJECTION_MODE_RANGE, "0 to 1 (0 surface, 1 screen)"},
    {BRUSH_SHAPE, BRUSH_SHAPE_RANGE, "0 to 2 (0 solid, 1 smooth, 2 gaussian)"},
    {TABLET_MODE, TABLET_MODE_RANGE, "0 to 3 (0 none, 1 intensity, 2 opacity, 3 radius)"},
    {WEIGHTS_DISPLAY_MODE, WEIGHTS_DISPLAY_MODE_RANGE,
     "0 to 2 (0 allInfluences, 1 currentInfluence, 2 currentInfluenceColored)"},
    // Stored unsigned: a negative limit would become a huge one.
    {INFLUENCES_LIMIT, EnumRange{0, INT_MAX}, "0 or more (0 for no limit)"},
};

// The host SDK's report of a failed API call: where it happened, then the status.
MStatus reportApiError(const MStatus& status, int line) {
    std::cerr << "\nAPI error detected in " << __FILE__ << " at line " << line << "\n";
    status.perror("vlm2PaintSettingsCmd");
    return status;
}

// The index 0 asks for the flag's first argument; the flags of this command take one each. The
// variable's type has to fit the type given to addFlag: int for kLong here, double for kDouble and
// bool for kBoolean in the two readers below.
int readInt(const MArgDatabase& args, const Flag& flag) {
    int value = 0;
    CHECK_STATUS(MString("could not read the argument of ") + flag.longName,
                 args.getFlagArgument(flag.shortName, 0, value));
    return value;
}

double readDouble(const MArgDatabase& args, const Flag& flag) {
    double value = 0.0;
    CHECK_STATUS(MString("could not read the argument of ") + flag.longName,
                 args.getFlagArgument(flag.shortName, 0, value));
    return value;
}

bool readBool(const MArgDatabase& args, const Flag& flag) {
    bool value = false;
    CHECK_STATUS(MString("could not read the argument of ") + flag.longName,
                 args.getFlagArgument(flag.shortName, 0, value));
    return value;
}

// Refuses the call before anything changes when one of its values lies outside its range.
void refuseValuesOutOfRange(const MArgDatabase& args) {
    for (const RangeCheck& check : RANGE_CHECKS) {
        // In query mode a flag other than -paintMode comes without an argument, so there is
        // nothing to read: `-query -brushShape` is skipped, while `-query -paintMode 7` is read
        // and refused.
        const bool hasArgument = !args.isQuery() || check.readInQuery;
        if (!hasArgument || !args.isFlagSet(check.flag.shortName)) {
            continue;
        }
        const int value = readInt(args, check.flag);
        if (!check.range.contains(value)) {
            const std::string message = std::string(check.flag.longName) + " " + std::to_string(value) +
                                        " is out of range: it takes " + check.allowed;
            // The first bad value in table order ends the check, so the message names one flag
            // even when several are wrong.
            throwStatusException(message.c_str(), MStatus::kInvalidParameter);
        }
    }
}

// One call's queries and sets. A set stores a value only when it differs from the stored one and
// then marks the call changed; a query makes the value the command's result.
class SettingsCall {
public:
    explicit SettingsCall(const MArgDatabase& args) : args(args) {}

    bool changed = false;

    bool isSet(const Flag& flag) const { return args.isFlagSet(flag.shortName); }
    bool isQuery() const { return args.isQuery(); }

    // The overloads share one pattern: an absent flag leaves field and result alone, a query
    // answers with the field, and otherwise the argument goes through store. The field's type
    // picks the overload, and with it the reader.
    void apply(const Flag& flag, bool& field) {
        if (!isSet(flag)) {
            return;
        }
        if (isQuery()) {
            MPxCommand::setResult(field);
            return;
        }
        store(field, readBool(args, flag));
    }

    // Stored as float, answered as double.
    void apply(const Flag& flag, float& field) {
        if (!isSet(flag)) {
            return;
        }
        if (isQuery()) {
            MPxCommand::setResult(static_cast<double>(field));
            return;
        }
        // Narrowed before store compares, so float meets float: sending 0.1 twice counts as a
        // change at most once, whereas the double 0.1 would never equal the stored float.
        store(field, static_cast<float>(readDouble(args, flag)));
    }

    void apply(const Flag& flag, double& field) {
        if (!isSet(flag)) {
            return;
        }
        if (isQuery()) {
            MPxCommand::setResult(field);
            return;
        }
        store(field, readDouble(args, flag));
    }

    // Enumerations and counts: integers in and out (their range was checked before the call began).
    template <typename Field> void applyInteger(const Flag& flag, Field& field) {
        static_assert(std::is_enum<Field>::value || std::is_integral<Field>::value, "an integer setting");
        if (!isSet(flag)) {
            return;
        }
        if (isQuery()) {
            MPxCommand::setResult(static_cast<int>(field));
            return;
        }
        // The cast relies on refuseValuesOutOfRange; a flag handled here without a table entry
        // could put a number that is no enumerator into the field.
        store(field, static_cast<Field>(readInt(args, flag)));
    }

    // The paint mode that the per-mode flags address: -paintMode, else the current one.
    PaintMode addressedMode(PaintMode current) const {
        // Works in query mode too, because the syntax makes -paintMode carry its argument there.
        return isSet(PAINT_MODE) ? static_cast<PaintMode>(readInt(args, PAINT_MODE)) : current;
    }

    int intArgument(const Flag& flag) const { return readInt(args, flag); }
    bool boolArgument(const Flag& flag) const { return readBool(args, flag); }

private:
    // `changed` is only ever raised here, not lowered, so one differing value among many is enough
    // for doIt's notification, and storing an equal value does not cause one.
    template <typename Field> void store(Field& field, Field value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    }

    // A reference: the database must outlive this object, as it does in doIt, where both are
    // locals and the database is declared first.
    const MArgDatabase& args;
};

void applySettings(SettingsCall& call, PaintSettings& settings) {
    // Has to run before the addressed record is looked up: `-currentPaintMode 2 -brushIntensity
    // 0.3` makes add current and then stores 0.3 in the record of add.
    call.applyInteger(CURRENT_PAINT_MODE, settings.currentPaintMode);
    // A reference into the settings' map, so the sets below reach the stored record itself. Its
    // shared fields were copied just now and are overwritten at the next request, which is why
    // shared flags write to sharedSettings instead.
    PaintModeSettings& addressed = settings.getSettingsForMode(call.addressedMode(settings.currentPaintMode));
    // The shared fields and the display settings live in PaintSettings itself: every record handed
    // out later carries them.
    PaintModeSettings& shared = settings.sharedSettings;
    LayersDisplay::Settings& display = settings.displaySettings;

    call.apply(REDISTRIBUTE_REMOVED_WEIGHT, shared.redistributeRemovedWeight);
    call.applyInteger(BRUSH_PROJECTION_MODE, shared.brushProjectionMode);
    // Chosen after this call's -brushProjectionMode took effect.
    call.apply(BRUSH_RADIUS, shared.brushProjectionMode == BrushProjectionMode::screen
                                 ? addressed.screenBrushRadius
                                 : addressed.brushRadius);
    call.apply(BRUSH_INTENSITY, addressed.intensity);
    call.applyInteger(BRUSH_SHAPE, addressed.brushShape);
    // Goes around store, so the count does not raise `changed`; when another setting of the call
    // differs, doIt notifies once more afterwards. Counts of 0 or -3 are stored as 1.
    if (call.isSet(BRUSH_ITERATIONS)) {
        if (call.isQuery()) {
            MPxCommand::setResult(static_cast<int>(addressed.iterations));
        } else {
            // Listeners hear of every set, even of an unchanged count.
            addressed.iterations = std::max(1, call.intArgument(BRUSH_ITERATIONS));
            settings.settingsChanged.notify();
        }
    }
    call.applyInteger(INFLUENCES_LIMIT, shared.influencesLimit);
    call.apply(FIXED_INFLUENCES_PER_VERTEX, addressed.fixedInfluencesPerVertex);
    call.applyInteger(TABLET_MODE, addressed.tabletMode);
    call.applyInteger(WEIGHTS_DISPLAY_MODE, display.weightsDisplayMode);
    call.apply(LAYER_EFFECTS_DISPLAY, display.layerEffectsDisplay);
    call.apply(INTERACTIVE_MIRROR, shared.interactiveMirror);
    call.apply(SAMPLE_JOINT_ON_STROKE_START, shared.sampleJointOnStrokeStart);
    call.apply(SHOW_SELECTED_VERTS_ONLY, display.showSelectedVertsOnly);
}

// Visibility belongs to the active paint context, not to PaintSettings, so setting it neither
// raises `changed` nor fires settingsChanged from here.
void applyDisplayNodeVisibility(SettingsCall& call) {
    if (!call.isSet(DISPLAY_NODE_VISIBLE)) {
        return;
    }
    // Checked for queries as well as sets, since both call through the installed pointers.
    // Settings given in the same call are already stored by now and stay so.
    if (!displayNodeVisibility.installed()) {
        throwStatusException(
            MString(DISPLAY_NODE_VISIBLE.longName) +
                " needs the paint tool to be active: there is no display node to show or hide",
            MStatus::kFailure);
    }
    if (call.isQuery()) {
        MPxCommand::setResult(displayNodeVisibility.isVisible());
    } else {
        displayNodeVisibility.setVisible(call.boolArgument(DISPLAY_NODE_VISIBLE));
    }
}

} // namespace

void* Cmd::creator() {
    return new Cmd();
}

// A new flag needs three things to agree: its addFlag type here, the matching reader, and its line
// in applySettings; an enumeration or limited count also needs a RANGE_CHECKS entry.
MSyntax Cmd::syntaxCreator() {
    MSyntax syntax;
    syntax.enableQuery(true);
    syntax.addFlag(PAINT_MODE.shortName, PAINT_MODE.longName, MSyntax::kLong);
    // It addresses a mode's record, so a query needs its argument too.
    syntax.makeFlagQueryWithFullArgs(PAINT_MODE.shortName, false);
    syntax.addFlag(CURRENT_PAINT_MODE.shortName, CURRENT_PAINT_MODE.longName, MSyntax::kLong);
    syntax.addFlag(BRUSH_PROJECTION_MODE.shortName, BRUSH_PROJECTION_MODE.longName, MSyntax::kLong);
    syntax.addFlag(REDISTRIBUTE_REMOVED_WEIGHT.shortName, REDISTRIBUTE_REMOVED_WEIGHT.longName,
                   MSyntax::kBoolean);
    syntax.addFlag(BRUSH_RADIUS.shortName, BRUSH_RADIUS.longName, MSyntax::kDouble);
    syntax.addFlag(BRUSH_INTENSITY.shortName, BRUSH_INTENSITY.longName, MSyntax::kDouble);
    syntax.addFlag(BRUSH_SHAPE.shortName, BRUSH_SHAPE.longName, MSyntax::kLong);
    syntax.addFlag(BRUSH_ITERATIONS.shortName, BRUSH_ITERATIONS.longName, MSyntax::kLong);
    syntax.addFlag(INFLUENCES_LIMIT.shortName, INFLUENCES_LIMIT.longName, MSyntax::kLong);
    syntax.addFlag(FIXED_INFLUENCES_PER_VERTEX.shortName, FIXED_INFLUENCES_PER_VERTEX.longName,
                   MSyntax::kBoolean);
    syntax.addFlag(TABLET_MODE.shortName, TABLET_MODE.longName, MSyntax::kLong);
    syntax.addFlag(WEIGHTS_DISPLAY_MODE.shortName, WEIGHTS_DISPLAY_MODE.longName, MSyntax::kLong);
    syntax.addFlag(LAYER_EFFECTS_DISPLAY.shortName, LAYER_EFFECTS_DISPLAY.longName, MSyntax::kBoolean);
    syntax.addFlag(DISPLAY_NODE_VISIBLE.shortName, DISPLAY_NODE_VISIBLE.longName, MSyntax::kBoolean);
    syntax.addFlag(INTERACTIVE_MIRROR.shortName, INTERACTIVE_MIRROR.longName, MSyntax::kBoolean);
    syntax.addFlag(SAMPLE_JOINT_ON_STROKE_START.shortName, SAMPLE_JOINT_ON_STROKE_START.longName,
                   MSyntax::kBoolean);
    syntax.addFlag(SHOW_SELECTED_VERTS_ONLY.shortName, SHOW_SELECTED_VERTS_ONLY.longName, MSyntax::kBoolean);
    return syntax;
}

MStatus Cmd::doIt(const MArgList& argList) {
    // The return type is spelled out because the lambda returns both an MStatus and the enumerator
    // MStatus::kSuccess, from which no single type could be deduced.
    return runEntryPoint(COMMAND_NAME, [&]() -> MStatus {
        MStatus status;
        const MArgDatabase args(syntax(), argList, &status);
        // Arguments that do not fit the syntax, such as an unknown flag, end the call here with no
        // setting touched.
        if (!status) {
            return reportApiError(status, __LINE__);
        }
        refuseValuesOutOfRange(args);

        PaintSettings& settings = PaintSettings::global;
        SettingsCall call(args);
        applySettings(call, settings);
        // A query stores nothing, so it does not notify.
        if (call.changed) {
            settings.settingsChanged.notify();
        }
        applyDisplayNodeVisibility(call);
        return MStatus::kSuccess;
    });
}

} // namespace PaintSettingsCommand
