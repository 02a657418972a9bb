// The paint settings and vlm2PaintSettingsCmd, driven through the host's command engine: defaults made
// on first use, per-mode and shared fields, the change signal, the modifier-key variations with stylus
// pressure, and the refusal of values out of range.
#include "core/paintcontext/PaintSettings.h"
#include "core/paintcontext/PaintSettingsCommand.h"

#include <host/application/Application.h>
#include <host/commands/CommandEngine.h>
#include <host/commands/CommandRegistry.h>
#include <host/values/CommandResult.h>
#include <maya/MGlobal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using PaintSettingsCommand::Cmd;

// The settings, the command registry and the application are shared by the whole process, so the
// fixture puts each of them back after a test. It also counts the change signal, which the tests
// use to tell a real change from a call without effect.
class PaintSettingsCommandTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        // Comes before the listener is connected, because the signal is a member of the settings
        // that are replaced here.
        PaintSettings::global = PaintSettings();
        // A failed registration ends SetUp, and the test body is then not run; without the command
        // its checks would mean nothing.
        ASSERT_TRUE(host::CommandRegistry::instance().add(Cmd::COMMAND_NAME, Cmd::creator, Cmd::syntaxCreator,
                                                          "velmora2"));
        // The listener holds a pointer to the fixture, so it must not be called once the test is
        // over. TearDown assigns fresh settings.
        settings().settingsChanged.connect([this]() { notifications++; });
    }

    void TearDown() override {
        host::CommandRegistry::instance().remove(Cmd::COMMAND_NAME);
        PaintSettings::global = PaintSettings();
        // One test installs its own visibility functions. Resetting them restores the state
        // without a paint tool, which other tests may rely on.
        PaintSettingsCommand::displayNodeVisibility = PaintSettingsCommand::DisplayNodeVisibility();
        app.reset();
        app.setConsoleEcho(true);
    }

    static PaintSettings& settings() { return PaintSettings::global; }

    // Runs "vlm2PaintSettingsCmd <flags>"; a query's result is read as a number.
    MStatus run(const std::string& flags, double* result = nullptr) {
        const MString command = MString(Cmd::COMMAND_NAME) + " " + flags.c_str();
        // The choice picks the overload: with a pointer the command's result is converted to a
        // double, without one only the status comes back.
        return result == nullptr ? MGlobal::executeCommand(command)
                                 : MGlobal::executeCommand(command, *result);
    }

    double query(const std::string& flags) {
        // Starts at a value none of the queried settings takes, so a query that wrote nothing
        // can't pass for a real 0.
        double value = -1.0;
        EXPECT_TRUE(run("-q " + flags, &value)) << flags;
        return value;
    }

    // Walks the log from the start and keeps overwriting, so the newest error wins. Returns an
    // empty text when there is none, so clear the log first if an older error could be mistaken
    // for a new one.
    std::string lastError() const {
        std::string text;
        for (const host::LogEntry& entry : app.logEntries()) {
            if (entry.kind == host::MessageKind::Error) {
                text = entry.text;
            }
        }
        return text;
    }

    host::Application& app = host::Application::instance();
    int notifications = 0;
};

// Reading a mode creates its record with that mode's own defaults, but must not count as a change.
// Intensity and brush shape differ between modes; the other defaults checked here are the same for
// all five.
TEST_F(PaintSettingsCommandTest, QueryingAModeNeverUsedCreatesItsDefaults) {
    struct Case {
        PaintMode mode;
        float intensity;
        BrushShape shape;
    };
    for (const Case& c :
         {Case{PaintMode::replace, 1.0f, BrushShape::solid}, Case{PaintMode::add, 0.1f, BrushShape::solid},
          Case{PaintMode::scale, 0.95f, BrushShape::solid}, Case{PaintMode::smooth, 0.2f, BrushShape::smooth},
          Case{PaintMode::sharpen, 0.2f, BrushShape::smooth}}) {
        const std::string mode = " -pm " + std::to_string(static_cast<int>(c.mode));
        // Holds for replace as well, although it is the current mode: fresh settings contain no
        // records at all.
        ASSERT_EQ(settings().modes.count(c.mode), 0u);
        // The result arrives as a double while the setting is a float, so it is narrowed before it
        // is compared with values such as 0.1 that have no exact binary form.
        EXPECT_FLOAT_EQ(static_cast<float>(query("-bri" + mode)), c.intensity);
        ASSERT_EQ(settings().modes.count(c.mode), 1u) << "the query made the record";
        EXPECT_EQ(query("-brs" + mode), static_cast<int>(c.shape));
        EXPECT_EQ(query("-brt" + mode), 1);
        EXPECT_EQ(query("-brr" + mode), 2.0);
        EXPECT_EQ(query("-tbm" + mode), 0);
        EXPECT_EQ(query("-fiv" + mode), 0);
        // Read from the record because -brr answers with the surface radius in the default
        // projection mode. The opacity is read the same way.
        EXPECT_EQ(settings().getSettingsForMode(c.mode).screenBrushRadius, 50.0);
        EXPECT_EQ(settings().getSettingsForMode(c.mode).opacity, 1.0f);
    }
    // The queries above addressed five modes through -pm, and none of them became the current one.
    EXPECT_EQ(query("-cpm"), 1);
    EXPECT_EQ(notifications, 0) << "queries change nothing";
}

// Scripts see whether they get an integer, a double or a boolean, so the type is part of the
// command's contract. The engine is called directly because a query read as a number would hide
// it.
TEST_F(PaintSettingsCommandTest, QueryResultsAreTypedByWhatTheyRead) {
    using Kind = host::CommandResult::Kind;
    struct Case {
        const char* flag;
        Kind kind;
    };
    // Modes and other enumerations come back as integers, not as names. No mode is given, so the
    // per-mode flags read the current mode.
    for (const Case& c : {Case{"-cpm", Kind::Int}, Case{"-bpm", Kind::Int}, Case{"-brs", Kind::Int},
                          Case{"-brt", Kind::Int}, Case{"-inl", Kind::Int}, Case{"-tbm", Kind::Int},
                          Case{"-wdm", Kind::Int}, Case{"-brr", Kind::Double}, Case{"-bri", Kind::Double},
                          Case{"-rrw", Kind::Bool}, Case{"-fiv", Kind::Bool}, Case{"-led", Kind::Bool},
                          Case{"-inm", Kind::Bool}, Case{"-sjs", Kind::Bool}, Case{"-ssv", Kind::Bool}}) {
        // Made anew for each flag, so a kind left by the previous query can't satisfy the check.
        host::CommandResult result;
        ASSERT_TRUE(host::CommandEngine::instance().execute(std::string(Cmd::COMMAND_NAME) + " -q " + c.flag,
                                                            &result))
            << c.flag;
        EXPECT_EQ(result.kind, c.kind) << c.flag;
    }
}

TEST_F(PaintSettingsCommandTest, SettingsAreStoredUnderLongAndShortNames) {
    // Sets the current mode and its fields in one call. The fields must land in mode 2, so the
    // command has to settle the mode before it stores anything else.
    ASSERT_TRUE(run("-currentPaintMode 2 -brushIntensity 0.3 -brushShape 2 -tabletMode 1 "
                    "-fixedInfluencesPerVertex true -redistributeRemovedWeight true -influencesLimit 4 "
                    "-weightsDisplayMode 2 -layerEffectsDisplay true -interactiveMirror true "
                    "-sampleJointOnStrokeStart true -showSelectedVertsOnly true -brushRadius 3.5"));
    EXPECT_EQ(settings().currentPaintMode, PaintMode::add);
    const PaintModeSettings& add = settings().getSettingsForMode(PaintMode::add);
    EXPECT_FLOAT_EQ(add.intensity, 0.3f);
    EXPECT_EQ(add.brushShape, BrushShape::gaussian);
    EXPECT_EQ(add.tabletMode, TabletMode::intensity);
    EXPECT_TRUE(add.fixedInfluencesPerVertex);
    EXPECT_EQ(add.brushRadius, 3.5);
    // This and the next three fields are shared between the modes; the record of the add mode
    // shows them alongside its own.
    EXPECT_TRUE(add.redistributeRemovedWeight);
    EXPECT_EQ(add.influencesLimit, 4u);
    EXPECT_TRUE(add.interactiveMirror);
    EXPECT_TRUE(add.sampleJointOnStrokeStart);
    EXPECT_EQ(settings().displaySettings.weightsDisplayMode, WeightsDisplayMode::currentInfluenceColored);
    EXPECT_TRUE(settings().displaySettings.layerEffectsDisplay);
    EXPECT_TRUE(settings().displaySettings.showSelectedVertsOnly);
    // Thirteen flags in one call still raise the signal once, so a listener reacts to the finished
    // state and not to each step.
    EXPECT_EQ(notifications, 1) << "one notification for the whole call";

    // The current mode set in the same call is the one addressed; -paintMode addresses another without
    // making it current.
    ASSERT_TRUE(run("-pm 3 -bri 0.5 -brs 1"));
    EXPECT_FLOAT_EQ(settings().getSettingsForMode(PaintMode::scale).intensity, 0.5f);
    EXPECT_EQ(settings().getSettingsForMode(PaintMode::scale).brushShape, BrushShape::smooth);
    EXPECT_EQ(settings().currentPaintMode, PaintMode::add);
    // Without -pm the query reads the current mode, so it finds the 0.3 stored by the first call
    // and not the 0.5 just given to mode 3.
    EXPECT_FLOAT_EQ(static_cast<float>(query("-bri")), 0.3f);
    // Replace was current when the first call began. It still has its default, so nothing was
    // written to the old mode on the way.
    EXPECT_FLOAT_EQ(settings().getSettingsForMode(PaintMode::replace).intensity, 1.0f);
}

// Whether to notify is decided by comparing values, not by which flags were given. Iterations are
// left out because setting them follows another rule, covered by the next test.
TEST_F(PaintSettingsCommandTest, SettingEqualValuesDoesNotNotify) {
    // Each value here equals its default, including the current mode, so the call has nothing to
    // change.
    ASSERT_TRUE(run("-bri 1 -brs 0 -brr 2 -inl 0 -inm false -wdm 0 -led false -cpm 1 -tbm 0"));
    EXPECT_EQ(notifications, 0);
    // Four fields change and one notification follows. Repeating the same call then finds them
    // equal and adds none.
    ASSERT_TRUE(run("-bri 0.5 -brs 2 -inm true -wdm 1"));
    EXPECT_EQ(notifications, 1);
    ASSERT_TRUE(run("-bri 0.5 -brs 2 -inm true -wdm 1"));
    EXPECT_EQ(notifications, 1);
}

TEST_F(PaintSettingsCommandTest, IterationsAreAtLeastOneAndEverySetNotifies) {
    struct Case {
        int given;
        int stored;
    };
    // Counts along with the calls, as each one is expected to add exactly one notification.
    int expectedNotifications = 0;
    // 0 and -3 are raised to 1 instead of being refused, unlike out-of-range values of the other
    // flags. The first two cases store the 1 that is already there and 4 is set twice, so equal
    // values are covered from both sides.
    for (const Case& c : {Case{0, 1}, Case{-3, 1}, Case{4, 4}, Case{4, 4}, Case{1, 1}}) {
        ASSERT_TRUE(run("-brt " + std::to_string(c.given)));
        EXPECT_EQ(settings().currentPaintModeSettings().iterations, c.stored) << c.given;
        EXPECT_EQ(query("-brt"), c.stored);
        EXPECT_EQ(notifications, ++expectedNotifications) << "set to " << c.given;
    }
    // Its own notification comes on top of the call's one.
    ASSERT_TRUE(run("-brt 2 -bri 0.25"));
    EXPECT_EQ(notifications, expectedNotifications + 2);
}

TEST_F(PaintSettingsCommandTest, ProjectionModeChoosesTheRadiusTheCallSets) {
    // One flag, -brr, serves two fields. In projection mode 1 it sets the screen radius and leaves
    // the surface radius at its default of 2.
    ASSERT_TRUE(run("-bpm 1 -brr 40"));
    // This reference is read again after the second command, which works only because the command
    // changes the record in place.
    const PaintModeSettings& replace = settings().getSettingsForMode(PaintMode::replace);
    EXPECT_EQ(replace.screenBrushRadius, 40.0);
    EXPECT_EQ(replace.brushRadius, 2.0);
    EXPECT_EQ(query("-brr"), 40.0);

    // The radius stands before the projection mode in this call. If flags were handled as they
    // come, 60 would go to the screen radius, because mode 1 is still set when the call begins.
    ASSERT_TRUE(run("-brr 60 -bpm 0"));
    EXPECT_EQ(replace.screenBrushRadius, 40.0);
    EXPECT_EQ(replace.brushRadius, 60.0) << "the projection mode of the call counts, whatever the flag order";
    // A query follows the stored projection mode too, so after the switch it reports the surface
    // radius again.
    EXPECT_EQ(query("-brr"), 60.0);
}

TEST_F(PaintSettingsCommandTest, SharedFieldsSetThroughOneModeAreSeenByEveryMode) {
    // Written while addressing mode 2, which is not current. These five fields exist once for all
    // modes, whichever mode the call names.
    ASSERT_TRUE(run("-pm 2 -inl 3 -inm true -rrw true -sjs true -bpm 1"));
    for (const PaintMode mode :
         {PaintMode::replace, PaintMode::add, PaintMode::scale, PaintMode::smooth, PaintMode::sharpen}) {
        // Most of these records are first made here, after the call, and still show the shared
        // values. They can't be plain copies of per-mode defaults.
        const PaintModeSettings& record = settings().getSettingsForMode(mode);
        EXPECT_EQ(record.influencesLimit, 3u);
        EXPECT_TRUE(record.interactiveMirror);
        EXPECT_TRUE(record.redistributeRemovedWeight);
        EXPECT_TRUE(record.sampleJointOnStrokeStart);
        EXPECT_EQ(record.brushProjectionMode, BrushProjectionMode::screen);
        EXPECT_EQ(query("-inl -pm " + std::to_string(static_cast<int>(mode))), 3);
    }
    // Per-mode fields stay per mode.
    ASSERT_TRUE(run("-pm 4 -fiv true"));
    EXPECT_TRUE(settings().getSettingsForMode(PaintMode::smooth).fixedInfluencesPerVertex);
    EXPECT_FALSE(settings().getSettingsForMode(PaintMode::sharpen).fixedInfluencesPerVertex);
}

// A call is checked as a whole before any of it is stored, so one bad value also holds back the
// good ones beside it.
TEST_F(PaintSettingsCommandTest, ValuesOutOfRangeAreRefusedAndChangeNothing) {
    struct Case {
        const char* flags;
        const char* message;
    };
    // The valid -bri 0.5 beside most bad values acts as a probe: if it were stored, the intensity
    // would no longer be 1. It stands before the bad flag in some cases and after it in others, so
    // flag order can't matter. Iterations get their own case because they notify on their own and
    // would give away a partly applied call. The last case shows that a query checks its mode as
    // well.
    const Case cases[] = {
        {"-cpm 0 -bri 0.5", "-currentPaintMode 0 is out of range: it takes 1 to 5"},
        {"-bri 0.5 -currentPaintMode 6", "-currentPaintMode 6 is out of range: it takes 1 to 5"},
        {"-pm 7 -bri 0.5", "-paintMode 7 is out of range: it takes 1 to 5"},
        {"-pm -1 -bri 0.5", "-paintMode -1 is out of range: it takes 1 to 5"},
        {"-bri 0.5 -brs 3", "-brushShape 3 is out of range: it takes 0 to 2"},
        {"-bri 0.5 -brs -1", "-brushShape -1 is out of range: it takes 0 to 2"},
        {"-bri 0.5 -bpm 2", "-brushProjectionMode 2 is out of range: it takes 0 to 1"},
        {"-bri 0.5 -tbm 4", "-tabletMode 4 is out of range: it takes 0 to 3"},
        {"-bri 0.5 -wdm 3", "-weightsDisplayMode 3 is out of range: it takes 0 to 2"},
        {"-bri 0.5 -wdm -1", "-weightsDisplayMode -1 is out of range: it takes 0 to 2"},
        {"-bri 0.5 -inl -2", "-influencesLimit -2 is out of range: it takes 0 or more"},
        {"-brt 5 -brs 9", "-brushShape 9 is out of range"},
        {"-q -bri -pm 9", "-paintMode 9 is out of range"},
    };
    for (const Case& c : cases) {
        // Removes the previous case's message, so lastError can only find the one raised by this
        // call.
        app.clearLog();
        EXPECT_FALSE(run(c.flags)) << c.flags;
        // A search instead of an exact comparison, as the log may put other text around the
        // message; two cases give only its beginning.
        EXPECT_NE(lastError().find(c.message), std::string::npos) << c.flags << ": " << lastError();
        EXPECT_EQ(notifications, 0) << c.flags;
        EXPECT_EQ(settings().currentPaintMode, PaintMode::replace) << c.flags;
        EXPECT_FLOAT_EQ(settings().currentPaintModeSettings().intensity, 1.0f) << c.flags;
        EXPECT_EQ(settings().currentPaintModeSettings().iterations, 1) << c.flags;
        // The one record is that of replace, the current mode, which the checks above have read. A
        // record for mode 7 or 9 would raise the count.
        EXPECT_EQ(settings().modes.size(), 1u) << c.flags << ": no record for a mode out of range";
        EXPECT_EQ(settings().displaySettings, LayersDisplay::Settings()) << c.flags;
    }
    // The limits themselves are accepted.
    EXPECT_TRUE(run("-cpm 5 -pm 1 -brs 2 -bpm 1 -tbm 3 -wdm 2 -inl 0"));
}

TEST_F(PaintSettingsCommandTest, DisplayNodeVisibilityNeedsThePaintTool) {
    // No visibility functions are installed yet, which is how the command knows that the paint
    // tool is not active.
    EXPECT_FALSE(run("-q -dnv"));
    EXPECT_NE(lastError().find("-displayNodeVisible needs the paint tool to be active"), std::string::npos);
    // It comes last: the call's other settings have been applied.
    EXPECT_FALSE(run("-bri 0.5 -dnv true"));
    EXPECT_FLOAT_EQ(settings().currentPaintModeSettings().intensity, 0.5f);
    EXPECT_EQ(notifications, 1);

    // Static so that the two functions can use it without capturing anything. It is set to false
    // separately because a static is initialised only once, even if the test is run repeatedly in
    // one process.
    static bool visible = false;
    visible = false;
    // Installing the pair stands in for an active paint tool; from here on the command passes the
    // flag through to these functions.
    PaintSettingsCommand::displayNodeVisibility.isVisible = []() { return visible; };
    PaintSettingsCommand::displayNodeVisibility.setVisible = [](bool value) { visible = value; };
    EXPECT_TRUE(run("-dnv true"));
    EXPECT_TRUE(visible);
    EXPECT_EQ(query("-dnv"), 1.0);
    EXPECT_TRUE(run("-displayNodeVisible false"));
    EXPECT_FALSE(visible);
}

// ---- variations for modifier keys ----

class PaintSettingsVariationTest : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        // Works on settings of its own, not on the global ones, and calls them directly, so no
        // command needs to be registered.
        settings = PaintSettings();
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    host::Application& app = host::Application::instance();
    PaintSettings settings;
};

TEST_F(PaintSettingsVariationTest, ModifierKeysPickTheModeAndKeepTheSurfaceRadius) {
    struct Case {
        PaintMode current;
        bool control;
        bool shift;
        PaintMode painted;
        float intensity;
    };
    // Shift alone always leads to smooth, and both keys together to sharpen. Control alone picks
    // the opposite mode: add and scale change places, and so do smooth and sharpen. Replace has no
    // such partner, so control keeps the mode and sets the intensity to 0. In the other cases the
    // intensity is the default of the mode that is painted.
    const Case cases[] = {
        {PaintMode::replace, false, false, PaintMode::replace, 1.0f},
        {PaintMode::replace, true, false, PaintMode::replace, 0.0f}, // control erases
        {PaintMode::replace, false, true, PaintMode::smooth, 0.2f},
        {PaintMode::replace, true, true, PaintMode::sharpen, 0.2f},
        {PaintMode::add, true, false, PaintMode::scale, 0.95f},
        {PaintMode::scale, true, false, PaintMode::add, 0.1f},
        {PaintMode::smooth, true, false, PaintMode::sharpen, 0.2f},
        {PaintMode::sharpen, true, false, PaintMode::smooth, 0.2f},
        {PaintMode::add, false, true, PaintMode::smooth, 0.2f},
        {PaintMode::scale, true, true, PaintMode::sharpen, 0.2f},
    };
    for (const Case& c : cases) {
        // Starts from fresh settings, so the radii written for one case can't leak into the next.
        settings = PaintSettings();
        settings.currentPaintMode = c.current;
        // The two radii are given to different records, so the result shows where each came from:
        // the surface radius must stay as the user sees it on the brush when a key is pressed,
        // while the screen radius belongs to the painted mode. Without a mode switch both records
        // are the same one.
        settings.getSettingsForMode(c.current).brushRadius = 7.0;
        settings.getSettingsForMode(c.painted).screenBrushRadius = 33.0;
        settings.sharedSettings.influencesLimit = 2;
        const PaintModeSettings variation = settings.variationForInput(c.control, c.shift);
        const std::string name = std::to_string(static_cast<int>(c.current)) + (c.control ? " control" : "") +
                                 (c.shift ? " shift" : "");
        EXPECT_EQ(variation.mode, c.painted) << name;
        EXPECT_FLOAT_EQ(variation.intensity, c.intensity) << name;
        EXPECT_EQ(variation.brushRadius, 7.0) << name << ": the current mode's surface radius";
        EXPECT_EQ(variation.screenBrushRadius, 33.0) << name << ": the painted mode's screen radius";
        EXPECT_EQ(variation.influencesLimit, 2u) << name;
    }
    // The records themselves are untouched: control in replace mode erases without storing 0.
    EXPECT_FLOAT_EQ(settings.getSettingsForMode(PaintMode::replace).intensity, 1.0f);
}

TEST_F(PaintSettingsVariationTest, StylusPressureScalesWhatTheTabletModeNames) {
    struct Case {
        TabletMode tablet;
        float intensity;
        float opacity;
        double radius;
    };
    // Canned answer to the call that asks the interface for the stylus pressure. It is text and
    // has to be read as the number 0.5.
    app.setResult("getStylusIntensity", "0.5");
    // Half pressure halves exactly one value: the intensity from 0.1 to 0.05, the opacity from 1
    // to 0.5, or the radius from 4 to 2. Without a tablet mode all three stay as stored.
    for (const Case& c :
         {Case{TabletMode::none, 0.1f, 1.0f, 4.0}, Case{TabletMode::intensity, 0.05f, 1.0f, 4.0},
          Case{TabletMode::opacity, 0.1f, 0.5f, 4.0}, Case{TabletMode::radius, 0.1f, 1.0f, 2.0}}) {
        // Empties the record of interface calls, so the count at the end of the loop covers this
        // case alone.
        app.clearCallbackEvents();
        settings.currentPaintMode = PaintMode::add;
        PaintModeSettings& add = settings.getSettingsForMode(PaintMode::add);
        add.tabletMode = c.tablet;
        // The same record is used for all cases. Its radius and intensity start from the same
        // values each time because the pressure is applied to the variation, not to the record.
        add.brushRadius = 4.0;
        const PaintModeSettings variation = settings.variationForInput(false, false);
        const int tablet = static_cast<int>(c.tablet);
        EXPECT_FLOAT_EQ(variation.intensity, c.intensity) << tablet;
        EXPECT_FLOAT_EQ(variation.opacity, c.opacity) << tablet;
        EXPECT_EQ(variation.brushRadius, c.radius) << tablet;
        // Holds for the radius mode too, where only the surface radius is halved.
        EXPECT_EQ(variation.screenBrushRadius, 50.0) << tablet << ": the screen radius is not scaled";
        EXPECT_EQ(app.callbackEvents().size(), c.tablet == TabletMode::none ? 0u : 1u)
            << tablet << ": the interface is asked only in a tablet mode";
    }
}

// Covers what the settings rely on: ids that stay unique for the life of a signal, and a list of
// listeners that may change while it is being called.
TEST(Signal, IdsStartAtOneAndDisconnectStopsAListener) {
    Signal signal;
    std::vector<int> calls;
    const uint64_t first = signal.connect([&]() { calls.push_back(1); });
    const uint64_t second = signal.connect([&]() { calls.push_back(2); });
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    signal.notify();
    EXPECT_EQ(calls.size(), 2u);

    signal.disconnect(first);
    // An id that was never given out is ignored, so a caller may disconnect without checking
    // first.
    signal.disconnect(99);
    calls.clear();
    signal.notify();
    EXPECT_EQ(calls, std::vector<int>{2});

    // A listener may disconnect itself while it is called.
    uint64_t self = 0;
    self = signal.connect([&]() { signal.disconnect(self); });
    // The listener removes its own entry during this call, so notify must not depend on that entry
    // still being there when it moves on to the next.
    signal.notify();
    EXPECT_EQ(signal.listeners.count(self), 0u);
    // Ids 1 and 3 are free again by now, yet the next one is 4. Reusing an id would let a late
    // disconnect remove somebody else's listener.
    EXPECT_EQ(signal.connect([]() {}), 4u) << "ids are never reused";
}

} // namespace
