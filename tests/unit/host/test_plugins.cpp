// Loading and unloading the test plug-in module: registration of each kind, the plug-in path,
// rollback of a failing initializePlugin, the check for what uninitializePlugin leaves behind, and
// the rules that keep the host from running code of a module that is gone.
#include <host/application/Application.h>
#include <host/values/CommandResult.h>
#include <host/commands/Commands.h>
#include <host/viewport/DrawRegistry.h>
#include <host/values/Events.h>
#include <host/graph/Node.h>
#include <host/graph/NodeRegistry.h>
#include <host/plugins/Plugins.h>
#include <host/graph/Scene.h>
#include <maya/MArgList.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPluginData.h>
#include <maya/MPlug.h>
#include <maya/MPxData.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using host::Application;
using host::CommandEngine;
using host::CommandRegistry;
using host::CommandResult;
using host::LogEntry;
using host::MessageKind;
using host::NodeRegistry;
using host::PluginManager;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// The build supplies the path as a macro. The tests expect the file to be called testPlugin.so,
// since the plug-in's name and the path search are checked against that.
const std::string kPluginPath = VELMORA_TEST_PLUGIN;
const MTypeId kNodeId{0x7F101u};
const MTypeId kDataId{0x7F102u};

// Bits of the test plug-in's setTestPluginFaults.
constexpr int kFailInitialize = 1;
constexpr int kThrowInInitialize = 2;
// Each fault is a bit of its own, so faults can be combined: 4 | 16 = 20 leaves both the node type
// and the callback behind.
constexpr int kForgetNodeOnUninitialize = 4;
constexpr int kFailUninitialize = 8;
constexpr int kForgetCallbackOnUninitialize = 16;

// For a path without a slash find_last_of gives npos, and the whole text comes back unchanged.
std::string directoryOf(const std::string& path) {
    return path.substr(0, path.find_last_of('/'));
}

// Whether the dynamic loader still has the module mapped (by anyone).
bool moduleMapped() {
    // RTLD_NOLOAD never maps the module; it gives a handle only when the module is already there.
    // A successful call still adds a reference, so the handle must be closed again, or the probe
    // itself would keep the module mapped.
    void* handle = ::dlopen(kPluginPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        ::dlclose(handle);
    }
    return handle != nullptr;
}

// Sets the test plug-in's faults for as long as it lives. It holds its own handle on the module, so
// the settings survive the plug-in manager's loading and closing it.
class Faults {
public:
    // The check for a missing symbol sits in set() because a fatal gtest assertion returns from
    // its function, which a constructor does not allow. While this object lives the module stays
    // mapped, so moduleMapped() is true whatever the plug-in manager does.
    explicit Faults(int bits) : handle_(::dlopen(kPluginPath.c_str(), RTLD_NOW | RTLD_LOCAL)) { set(bits); }
    // The bits are cleared before the handle is closed: the lookup needs the handle, and the
    // module may outlive it while the manager still has the plug-in loaded.
    ~Faults() {
        set(0);
        if (handle_ != nullptr) {
            ::dlclose(handle_);
        }
    }
    // A copy would close the same handle a second time and take away a reference held by someone
    // else.
    Faults(const Faults&) = delete;
    Faults& operator=(const Faults&) = delete;

    void set(int bits) {
        using SetFaults = void (*)(int);
        // The function is looked up anew on each call. With no handle the lookup is skipped, and
        // the assertion below reports the loader's error.
        auto setFaults = handle_ != nullptr
                             ? reinterpret_cast<SetFaults>(::dlsym(handle_, "setTestPluginFaults"))
                             : nullptr;
        ASSERT_NE(setFaults, nullptr) << ::dlerror();
        setFaults(bits);
    }

private:
    void* handle_;
};

class PluginTest : public testing::Test {
protected:
    void SetUp() override {
        clean();
        // Taken after clean(), so the baseline holds no callback of a test plug-in left loaded
        // earlier. The tests compare with this number instead of zero.
        selectionCallbacks = host::callbackCount("SelectionChanged");
    }
    void TearDown() override {
        clean();
        app.setConsoleEcho(true);
    }
    void clean() {
        // The scene is reset first because an unload is refused, even a forced one, while nodes of
        // the plug-in's types exist. The log is cleared only after the unload, so that messages
        // from it do not show up in the next test's checks.
        app.reset();
        host::UndoQueue::instance().flush();
        if (plugins.isLoaded("testPlugin")) {
            // Forced, so that a plug-in whose uninitializePlugin fails does not stay loaded for
            // the next test.
            plugins.unload("testPlugin", true);
        }
        plugins.setSearchPath({});
        app.clearLog();
        app.setConsoleEcho(false);
    }

    // Texts keep the order of the log, so a check with ElementsAre fixes both the number of
    // messages and their sequence.
    std::vector<std::string> messages(MessageKind kind) const {
        std::vector<std::string> texts;
        for (const LogEntry& entry : app.logEntries()) {
            if (entry.kind == kind) {
                texts.push_back(entry.text);
            }
        }
        return texts;
    }
    std::vector<std::string> errors() const { return messages(MessageKind::Error); }

    // The local shared pointer ends with this call, so the returned reference relies on the
    // scene's ownership. It may be used until the node is deleted or the scene is reset.
    host::Node& createNode(const std::string& typeName) {
        MStatus status;
        std::shared_ptr<host::Node> node = app.scene().makeNode(typeName, &status);
        EXPECT_TRUE(status) << typeName;
        EXPECT_TRUE(app.scene().addNode(node, nullptr, nullptr));
        return *node;
    }

    // Nothing of the test plug-in is left in any registry.
    void expectNothingRegistered() const {
        // The context command brings a tool command with it, which has to disappear as well.
        for (const char* command : {"testPluginHello", "testPluginContext", "testPluginTool"}) {
            EXPECT_FALSE(CommandRegistry::instance().contains(command)) << command;
        }
        EXPECT_EQ(NodeRegistry::instance().find("testPluginNode"), nullptr);
        EXPECT_EQ(NodeRegistry::instance().find(kNodeId), nullptr);
        EXPECT_EQ(NodeRegistry::instance().find("testPluginShape"), nullptr);
        EXPECT_EQ(NodeRegistry::instance().findDataType("testPluginData"), nullptr);
        EXPECT_EQ(host::DrawRegistry::instance().findGeometryOverride("drawdb/geometry/testPluginShape"),
                  nullptr);
        EXPECT_EQ(plugins.shapeUiCreator("testPluginShape"), nullptr);
        // Compared with the baseline from SetUp, since callbacks registered by others may exist.
        EXPECT_EQ(host::callbackCount("SelectionChanged"), selectionCallbacks);
        EXPECT_FALSE(plugins.isLoaded("testPlugin"));
        EXPECT_THAT(plugins.registrationsOf("testPlugin"), IsEmpty());
    }

    Application& app = Application::instance();
    PluginManager& plugins = PluginManager::instance();
    std::size_t selectionCallbacks = 0;
};

} // namespace

TEST_F(PluginTest, LoadedPluginRegistersEachKindAndUnloadingRemovesItAll) {
    std::string name;
    ASSERT_TRUE(plugins.load(kPluginPath, &name));
    EXPECT_EQ(name, "testPlugin");
    ASSERT_TRUE(plugins.isLoaded("testPlugin"));
    const host::PluginInfo* info = plugins.find("testPlugin");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->path, kPluginPath);
    EXPECT_EQ(info->vendor, "Velmora tests");
    EXPECT_EQ(info->version, "1.0");
    EXPECT_EQ(info->apiVersion, "Any");
    // Six registrations in a fixed order; the context command and its tool command share one
    // entry. A forced unload further down counts its leftovers by this list.
    EXPECT_THAT(plugins.registrationsOf("testPlugin"),
                ElementsAre("command testPluginHello",
                            "context command testPluginContext (tool command testPluginTool)",
                            "data testPluginData", "node testPluginNode", "shape testPluginShape",
                            "geometry override drawdb/geometry/testPluginShape (testPlugin)"));
    EXPECT_EQ(plugins.ownerOfNodeType("testPluginNode"), "testPlugin");
    // Binary scene files name node types by id.
    const auto nodeTypeById = NodeRegistry::instance().find(kNodeId);
    ASSERT_NE(nodeTypeById, nullptr);
    EXPECT_EQ(nodeTypeById->name, "testPluginNode");
    EXPECT_EQ(plugins.ownerOfNodeType("testPluginShape"), "testPlugin");
    EXPECT_EQ(plugins.ownerOfDataType("testPluginData"), "testPlugin");
    // The owner is empty both for a built-in type and for an unknown one, so an empty answer alone
    // does not tell the two apart.
    EXPECT_EQ(plugins.ownerOfNodeType("transform"), "");
    EXPECT_EQ(plugins.ownerOfDataType("noSuchData"), "");
    EXPECT_NE(plugins.shapeUiCreator("testPluginShape"), nullptr);
    EXPECT_NE(host::DrawRegistry::instance().findGeometryOverride("drawdb/geometry/testPluginShape"),
              nullptr);

    // The command runs with its syntax.
    CommandResult result;
    ASSERT_TRUE(CommandEngine::instance().execute("testPluginHello -name plugins", &result));
    EXPECT_EQ(result, CommandResult::ofString("Hello, plugins"));

    // The node type computes.
    {
        // The node is deleted before the block ends, because the unload at the end of the test
        // would be refused while it exists. The input 1.5 must come out doubled as 3.0.
        host::Node& node = createNode("testPluginNode");
        MFnDependencyNode fn(node.object());
        ASSERT_TRUE(fn.findPlug("input").setDouble(1.5));
        EXPECT_DOUBLE_EQ(fn.findPlug("output").asDouble(), 3.0);
        ASSERT_TRUE(app.scene().deleteNode(node, nullptr));
    }

    // The data type reads and writes its value in both forms.
    {
        // The block ends the life of both function sets before the unload. The data objects are
        // made by the module, and destroying them runs its code, so they must not outlast it.
        MFnPluginData fn;
        fn.create(kDataId);
        MPxData* data = fn.data();
        ASSERT_NE(data, nullptr);
        MArgList args;
        args.addArg(7).addArg(42);
        // Reading starts at the second argument, so the 7 has to be skipped and 42 read.
        // Afterwards next is 2, one past the argument used.
        unsigned int next = 1;
        ASSERT_TRUE(data->readASCII(args, next));
        EXPECT_EQ(next, 2u);
        std::ostringstream ascii;
        ASSERT_TRUE(data->writeASCII(ascii));
        EXPECT_EQ(ascii.str(), "42");
        std::ostringstream binary;
        ASSERT_TRUE(data->writeBinary(binary));
        // The bytes go into a second object, so the final 42 can only come from readBinary and not
        // from a value that was already there.
        MFnPluginData other;
        other.create(kDataId);
        std::istringstream in(binary.str());
        ASSERT_TRUE(other.data()->readBinary(in, static_cast<unsigned int>(binary.str().size())));
        std::ostringstream copied;
        other.data()->writeASCII(copied);
        EXPECT_EQ(copied.str(), "42");
    }

    ASSERT_TRUE(plugins.unload("testPlugin"));
    expectNothingRegistered();
    // Also shows that the manager gives back its own reference on the module, since nothing else
    // in this test holds one.
    EXPECT_FALSE(moduleMapped());
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(PluginTest, BareNamesAreFoundOnThePluginPathAndLoadingTwiceDoesNothing) {
    // The first directory does not exist, and the search has to pass over it without an error.
    plugins.setSearchPath({"/no/such/directory", directoryOf(kPluginPath)});
    // Only the first name loads the module. The other two must be recognised as the same plug-in
    // and still succeed and return its name.
    for (const std::string& nameOrPath :
         std::vector<std::string>{"testPlugin", "testPlugin.so", kPluginPath}) {
        std::string name;
        ASSERT_TRUE(plugins.load(nameOrPath, &name)) << nameOrPath;
        EXPECT_EQ(name, "testPlugin");
    }
    ASSERT_EQ(plugins.loaded().size(), 1u);
    EXPECT_EQ(plugins.loaded()[0].path, directoryOf(kPluginPath) + "/testPlugin.so");
    EXPECT_THAT(errors(), IsEmpty());
    ASSERT_TRUE(plugins.unload("testPlugin"));
    expectNothingRegistered();
}

TEST_F(PluginTest, ModulesThatCannotBeLoadedAreReported) {
    // A shared object without the plug-in entry points: the host library itself.
    Dl_info hostLibrary{};
    // Asks the dynamic loader which file contains a function of the host, so the test needs no
    // path to that library.
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&PluginManager::instance), &hostLibrary), 0);
    plugins.setSearchPath({directoryOf(kPluginPath)});

    struct Case {
        std::string nameOrPath;
        std::string error;
    };
    // The second case shows that a bare name gets the ending .so before the search: missing is
    // reported as missing.so.
    const std::vector<Case> cases = {
        {"/no/such/directory/missing.so", "file '/no/such/directory/missing.so' not found"},
        {"missing", "no file 'missing.so' in the plug-in path"},
        {hostLibrary.dli_fname, "does not export initializePlugin"},
    };
    for (const Case& c : cases) {
        app.clearLog();
        EXPECT_FALSE(plugins.load(c.nameOrPath)) << c.nameOrPath;
        // One failed load logs one error, not a series of them.
        EXPECT_THAT(errors(), ElementsAre(HasSubstr(c.error))) << c.nameOrPath;
        EXPECT_THAT(plugins.loaded(), IsEmpty());
    }
}

TEST_F(PluginTest, FailingInitializeUndoesItsRegistrations) {
    // An error status and an exception must lead to the same rollback; only the reason in the
    // message differs.
    for (const int fault : {kFailInitialize, kThrowInInitialize}) {
        {
            // The inner block closes the handle held by Faults before moduleMapped() is asked.
            // Inside the block the answer would be true even after a proper rollback.
            Faults faults(fault);
            app.clearLog();
            EXPECT_FALSE(plugins.load(kPluginPath)) << fault;
            EXPECT_THAT(errors(), ElementsAre(HasSubstr("Plug-in 'testPlugin' failed to initialize")))
                << fault;
            EXPECT_THAT(errors()[0],
                        HasSubstr(fault == kFailInitialize ? "asked to fail" : "asked to throw"));
            expectNothingRegistered();
        }
        EXPECT_FALSE(moduleMapped());
    }
    // The names are free again.
    ASSERT_TRUE(plugins.load(kPluginPath));
    ASSERT_TRUE(plugins.unload("testPlugin"));
}

TEST_F(PluginTest, WhatUninitializeLeavesBehindIsReportedAndRemoved) {
    Faults faults(kForgetNodeOnUninitialize | kForgetCallbackOnUninitialize);
    ASSERT_TRUE(plugins.load(kPluginPath));
    EXPECT_EQ(host::callbackCount("SelectionChanged"), selectionCallbacks + 1);
    // False here means that something was left behind, not that the plug-in is still loaded: the
    // leftovers are reported and removed, and the module goes. A failing uninitializePlugin also
    // gives false but keeps the plug-in.
    EXPECT_FALSE(plugins.unload("testPlugin"));
    EXPECT_THAT(errors(), ElementsAre(HasSubstr("Plug-in 'testPlugin' left node testPluginNode registered"),
                                      HasSubstr("Plug-in 'testPlugin' left a callback on SelectionChanged")));
    expectNothingRegistered();

    // The bits belong to the mapped module. They reach the next load because Faults has kept that
    // same module in memory.
    faults.set(0);
    ASSERT_TRUE(plugins.load(kPluginPath));
    ASSERT_TRUE(plugins.unload("testPlugin"));
}

TEST_F(PluginTest, FailingUninitializeKeepsThePluginUnlessForced) {
    Faults faults(kFailUninitialize);
    ASSERT_TRUE(plugins.load(kPluginPath));
    // uninitializePlugin reported failure, so the plug-in stays loaded and its command remains
    // registered. The forced unload below succeeds in the same state.
    EXPECT_FALSE(plugins.unload("testPlugin"));
    EXPECT_THAT(errors(), ElementsAre(HasSubstr("failed to uninitialize")));
    EXPECT_TRUE(plugins.isLoaded("testPlugin"));
    EXPECT_TRUE(CommandRegistry::instance().contains("testPluginHello"));

    app.clearLog();
    EXPECT_TRUE(plugins.unload("testPlugin", true));
    EXPECT_THAT(messages(MessageKind::Warning), ElementsAre(HasSubstr("unloading it anyway")));
    // Each of the six registrations is a leftover, and so is the callback.
    EXPECT_EQ(errors().size(), 7u);
    expectNothingRegistered();
}

TEST_F(PluginTest, UnloadIsRefusedWhileNodesOfItsTypesExist) {
    ASSERT_TRUE(plugins.load(kPluginPath));
    host::Node& first = createNode("testPluginNode");
    host::Node& second = createNode("testPluginNode");
    // Force overrides a failing uninitializePlugin but not this rule: nodes that exist still need
    // the code of their type.
    for (const bool force : {false, true}) {
        app.clearLog();
        EXPECT_FALSE(plugins.unload("testPlugin", force));
        EXPECT_THAT(errors(), ElementsAre(HasSubstr("nodes of its types exist (" + first.name() + ", " +
                                                    second.name() + ")")));
        EXPECT_TRUE(plugins.isLoaded("testPlugin"));
        EXPECT_NE(NodeRegistry::instance().find("testPluginNode"), nullptr);
    }
    ASSERT_TRUE(app.scene().deleteNode(first, nullptr));
    ASSERT_TRUE(app.scene().deleteNode(second, nullptr));
    EXPECT_TRUE(plugins.unload("testPlugin"));
}

TEST_F(PluginTest, UnloadFlushesTheUndoQueue) {
    ASSERT_TRUE(plugins.load(kPluginPath));
    // With the last argument true the command leaves an entry in the undo queue, which the next
    // line confirms.
    ASSERT_TRUE(CommandEngine::instance().execute("testPluginHello", nullptr, true));
    ASSERT_EQ(host::UndoQueue::instance().size(), 1u);
    ASSERT_TRUE(plugins.unload("testPlugin"));
    // An entry kept in the queue could run the command's code on undo, after the module that
    // contains it has been unmapped.
    EXPECT_EQ(host::UndoQueue::instance().size(), 0u);
    EXPECT_FALSE(moduleMapped());
}

TEST_F(PluginTest, PluginCommands) {
    CommandEngine& engine = CommandEngine::instance();
    CommandResult result;
    ASSERT_TRUE(engine.execute("loadPlugin \"" + kPluginPath + "\"", &result));
    EXPECT_EQ(result, CommandResult::ofString("testPlugin"));

    // Loading again: a warning, unless -quiet.
    ASSERT_TRUE(engine.execute("loadPlugin \"" + kPluginPath + "\"", &result));
    EXPECT_THAT(messages(MessageKind::Warning), ElementsAre(HasSubstr("already loaded")));
    ASSERT_TRUE(engine.execute("loadPlugin -qt \"" + kPluginPath + "\"", &result));
    // The log is not cleared in between, so a count that stays at 1 shows that the quiet load
    // added no second warning.
    EXPECT_EQ(messages(MessageKind::Warning).size(), 1u);

    ASSERT_TRUE(engine.execute("pluginInfo -q -loaded testPlugin", &result));
    EXPECT_EQ(result, CommandResult::ofBool(true));
    ASSERT_TRUE(engine.execute("pluginInfo -q -listPlugins", &result));
    EXPECT_EQ(result, CommandResult::ofStrings({"testPlugin"}));
    ASSERT_TRUE(engine.execute("pluginInfo -q -vendor testPlugin", &result));
    EXPECT_EQ(result, CommandResult::ofString("Velmora tests"));

    // Puts an entry into the undo queue, so that the check after unloadPlugin shows the command
    // flushing it too.
    ASSERT_TRUE(engine.execute("testPluginHello", nullptr, true));
    ASSERT_TRUE(engine.execute("unloadPlugin testPlugin", &result));
    EXPECT_EQ(result, CommandResult::ofString("testPlugin"));
    EXPECT_EQ(host::UndoQueue::instance().size(), 0u);
    // Asking about a plug-in that is not loaded is no error; the command succeeds and returns
    // false.
    ASSERT_TRUE(engine.execute("pluginInfo -q -l testPlugin", &result));
    EXPECT_EQ(result, CommandResult::ofBool(false));

    EXPECT_FALSE(engine.execute("unloadPlugin testPlugin"));
    EXPECT_FALSE(engine.execute("loadPlugin \"/no/such/directory/missing.so\""));
    // Contains is used because both failing commands write to the same log.
    EXPECT_THAT(errors(), Contains(HasSubstr("'testPlugin': it is not loaded")));
    EXPECT_THAT(errors(), Contains(HasSubstr("'/no/such/directory/missing.so' not found")));
}
