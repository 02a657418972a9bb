// Shared by the layer data tests: a manager fixture that records the host's messages, and a builder of
// raw layer data streams from the writer's primitives (for old versions and damaged input).
#pragma once

#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/binaryStream.h"

#include <host/application/Application.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

class StreamBuilder {
public:
    StreamBuilder& u32(unsigned int value) {
        writer.writeValue(value);
        return *this;
    }
    StreamBuilder& f64(double value) {
        writer.writeValue(value);
        return *this;
    }
    StreamBuilder& flag(bool value) {
        writer.writeValue(value);
        return *this;
    }
    StreamBuilder& text(const std::string& value) {
        writer.writeString(value);
        return *this;
    }
    std::string bytes() const { return out.str(); }

private:
    std::ostringstream out;
    BinaryStreamWriter writer{out};
};

class LayerDataTest : public testing::Test {
protected:
    host::Application& app = host::Application::instance();

    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
    }

    static SkinLayer& addLayer(SkinLayerManager& manager, SkinLayer* parent = nullptr) {
        SkinLayer* layer = manager.createLayer(SkinLayer::UNDEFINED_LAYER_ID);
        layer->setParent(parent != nullptr ? parent : manager.getRootLayer(), LAYER_POSITION_LAST);
        return *layer;
    }

    // The texts of every message of one kind shown so far.
    std::vector<std::string> messages(host::MessageKind kind) const {
        std::vector<std::string> texts;
        for (const host::LogEntry& entry : app.logEntries()) {
            if (entry.kind == kind) {
                texts.push_back(entry.text);
            }
        }
        return texts;
    }
    std::vector<std::string> errors() const { return messages(host::MessageKind::Error); }
    std::vector<std::string> warnings() const { return messages(host::MessageKind::Warning); }
};
