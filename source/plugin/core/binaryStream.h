// The primitive values of the layer data stream: little-endian, unaligned, no padding or tags.
// The writer appends to a ByteSink (a std::ostream, a byte buffer, a counter, a compressor); the reader
// is a bounded cursor over bytes in memory that refuses to read past their end, so damaged or truncated
// stored data surfaces as an error instead of an overrun.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

using DataVersion = unsigned int;

// Stored layer data that does not hold what its layout promises (ends early, counts larger than the
// bytes that follow, values out of range). The message says what was wrong and where.
class LayerDataFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StreamHandler {
public:
    explicit StreamHandler(DataVersion version) : version(version) {}
    DataVersion getVersion() const { return version; }

protected:
    DataVersion version;
};

// Where written bytes go. A stack of a million vertices makes a stream of hundreds of megabytes, so
// the writer hands bytes on as they are made instead of collecting them in a growing stream.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(const char* bytes, size_t length) = 0;
    // A sink that only counts bytes accepts write(nullptr, length), so that a writer can skip making
    // bytes nobody reads.
    virtual bool needsBytes() const { return true; }
};

class OstreamSink : public ByteSink {
public:
    explicit OstreamSink(std::ostream& out) : out(out) {}
    void write(const char* bytes, size_t length) override;

private:
    std::ostream& out;
};

// Counts what a writer would write: the exact length of a stream before it is made.
class ByteCounter : public ByteSink {
public:
    size_t count = 0;
    void write(const char*, size_t length) override { count += length; }
    bool needsBytes() const override { return false; }
};

// A growable byte array. Room reserved and not yet written is left unset, so reserving a generous
// bound costs address space, not memory.
class ByteBuffer : public ByteSink {
public:
    void reserve(size_t capacity);
    void write(const char* bytes, size_t length) override;
    const char* data() const { return bytes.get(); }
    size_t size() const { return length; }
    void release();

private:
    std::unique_ptr<char[]> bytes;
    size_t length = 0;
    size_t capacity = 0;
};

class BinaryStreamWriter : public StreamHandler {
public:
    static constexpr DataVersion CurrVersion = 14;

    explicit BinaryStreamWriter(std::ostream& out)
        : StreamHandler(CurrVersion), streamSink(std::in_place, out), sink(*streamSink) {}
    explicit BinaryStreamWriter(ByteSink& sink) : StreamHandler(CurrVersion), sink(sink) {}
    BinaryStreamWriter(const BinaryStreamWriter&) = delete;
    BinaryStreamWriter& operator=(const BinaryStreamWriter&) = delete;

    // unsigned int (4 bytes), double (8) or bool (1 byte: 1 or 0).
    template <typename T> void writeValue(const T& value);
    // u32 byte count, then the bytes without terminator.
    void writeString(const std::string& text);
    // Values as they lie in memory; this machine is little-endian, as is the stream.
    template <typename T> void writeBuffer(const T* values, size_t count) {
        writeBytes(values, count * sizeof(T));
    }
    // count floats read `stride` floats apart (a column of vertex-major rows), each widened to f64.
    void writeWidened(const float* values, size_t count, size_t stride);

private:
    std::optional<OstreamSink> streamSink; // the sink of a writer made on a std::ostream
    ByteSink& sink;

    void writeBytes(const void* bytes, size_t length) { sink.write(static_cast<const char*>(bytes), length); }
};

class BinaryStreamReader : public StreamHandler {
public:
    BinaryStreamReader(const char* data, size_t length, DataVersion version)
        : StreamHandler(version), data(data), length(length) {}

    // unsigned int, double or bool (one byte, true when not 0).
    template <typename T> T readValue();
    // Copies count values to destination. The count is checked against the remaining bytes first.
    template <typename T> void readBuffer(T* destination, size_t count);
    // A u32 that means true only when it equals 1.
    bool readBool() { return readValue<unsigned int>() == 1; }
    std::string readString();

    // Throws unless count values of elementSize bytes remain; `what` names them in the message.
    // Callers check a count read from the stream with this before allocating anything from it.
    void require(uint64_t count, uint64_t elementSize, const char* what) const;
    void skip(size_t bytes, const char* what);
    size_t position() const { return offset; }
    size_t remaining() const { return length - offset; }

private:
    const char* data;
    size_t length;
    size_t offset = 0;

    void readBytes(void* destination, size_t count, const char* what);
};

template <typename T> void BinaryStreamWriter::writeValue(const T& value) {
    static_assert(std::is_same<T, unsigned int>::value || std::is_same<T, double>::value ||
                      std::is_same<T, bool>::value,
                  "the stream holds u32, f64 and byte-bool values");
    if constexpr (std::is_same<T, bool>::value) {
        const unsigned char byte = value ? 1 : 0;
        writeBytes(&byte, 1);
    } else {
        writeBytes(&value, sizeof(T));
    }
}

template <typename T> T BinaryStreamReader::readValue() {
    static_assert(std::is_same<T, unsigned int>::value || std::is_same<T, double>::value ||
                      std::is_same<T, bool>::value,
                  "the stream holds u32, f64 and byte-bool values");
    if constexpr (std::is_same<T, bool>::value) {
        unsigned char byte = 0;
        readBytes(&byte, 1, "a flag");
        return byte != 0;
    } else {
        T value{};
        readBytes(&value, sizeof(T), std::is_same<T, double>::value ? "a number" : "a count");
        return value;
    }
}

template <typename T> void BinaryStreamReader::readBuffer(T* destination, size_t count) {
    static_assert(std::is_trivially_copyable<T>::value && !std::is_same<T, bool>::value,
                  "plain values only; flags are read one by one");
    require(count, sizeof(T), "values");
    readBytes(destination, count * sizeof(T), "values");
}
