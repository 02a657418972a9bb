// The stored form of a layer stack: the plug-in data type "vlm2SkinLayerDataStorage" that the data
// node's "layerData" attribute holds. Reading a scene only keeps the raw data segment; the layers are
// decoded when the value is handed to a manager (setValue).
#pragma once

#include "core/simpleBuffer.h"

#include <maya/MArgList.h>
#include <maya/MPxData.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MTypeId.h>

#include <cstddef>
#include <iosfwd>
#include <string>

class ByteSink;
class SkinLayerManager;

using DataVersion = unsigned int;

class SkinLayerData : public MPxData {
public:
    static const MString typeName; // "vlm2SkinLayerDataStorage"
    static const MTypeId id;       // 0x115A85
    static constexpr DataVersion CurrVersion = 14;
    static void* creator();

    SkinLayerData() = default;
    ~SkinLayerData() override;

    MStatus readASCII(const MArgList& arguments, unsigned int& index) override;
    MStatus readBinary(std::istream& in, unsigned int length) override;
    MStatus writeASCII(std::ostream& out) override;
    MStatus writeBinary(std::ostream& out) override;
    void copy(const MPxData& other) override;
    MTypeId typeId() const override;
    MString name() const override;

    virtual MStatus readBinaryDataSegment(unsigned int version, std::istream& in, unsigned int length);
    virtual MStatus writeBinaryDataSegment(std::ostream& out);

    // Remembers the manager and decodes a pending segment into it.
    void setValue(SkinLayerManager& manager);
    SkinLayerManager* getManager() const { return manager; }
    // Decodes a pending segment into the carried manager (at most once).
    void loadRawData();
    // The segment read and not yet decoded, and its version: the stored bytes of the stack it holds.
    bool hasPendingSegment() const { return pending; }
    DataVersion getSegmentVersion() const { return rawDataVersion; }
    const SimpleBuffer<char>& getSegment() const { return rawData; }

    static void encodeInChunks(std::istream& in, std::ostream& out, long chunkSize);
    static void encodeInChunks(const char* data, size_t length, std::ostream& out, long chunkSize);
    static void decodeChunks(const MStringArray& chunks, std::ostream& out, long& decodedLength);
    static void decodeChunks(const MArgList& arguments, unsigned int& index, std::ostream& out);
    // The same into a buffer of exactly the decoded bytes, without going through a stream.
    static void decodeChunks(const MArgList& arguments, unsigned int& index, SimpleBuffer<char>& segment);

private:
    // What the scene receives for this value: stored bytes written back as they are, or a stack to
    // save and compress (the manager's, or an empty one when there is no manager).
    struct SegmentSource {
        DataVersion version = CurrVersion;
        bool stored = false;
        const char* bytes = nullptr;
        size_t length = 0;
        SkinLayerManager* stack = nullptr;
    };

    SkinLayerManager* manager = nullptr;
    SimpleBuffer<char> rawData;
    DataVersion rawDataVersion = 0;
    bool pending = false;

    // The manager's stack, or the layers it kept unread while it holds nothing else, or (without a
    // manager) what this value read.
    SegmentSource segmentToWrite();
    static void writeSegment(const SegmentSource& source, ByteSink& out);
    // Keeps a read segment for decoding later (readBinaryDataSegment without the stream).
    MStatus acceptSegment(DataVersion version, SimpleBuffer<char>&& segment);
    // Moves the undecodable segment into the manager, which writes it back on the next save.
    void keepUnreadData();
};
