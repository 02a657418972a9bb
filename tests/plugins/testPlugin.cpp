// A small plug-in that registers a command, a node type and a data type, so that tests can load and
// unload a real module.
extern "C" int velmoraTestPluginPlaceholder() {
    return 0;
}
