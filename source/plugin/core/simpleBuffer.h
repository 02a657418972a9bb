// Flat owning arrays and a dense int-to-int map: the storage under every weight container.
#pragma once

#include "core/assertions.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

// An owning, fixed-size array of plain elements. It is resized only as a whole: resize neither keeps nor
// initialises the contents, so that large weight arrays cost one allocation and nothing per element.
// Elements are copied bytewise, which also lets T be a plain array type such as float[3].
template <typename T> class SimpleBuffer {
    static_assert(std::is_trivially_copyable<T>::value,
                  "SimpleBuffer holds plain, trivially copyable elements");

public:
    size_t size = 0;

    SimpleBuffer() = default;
    explicit SimpleBuffer(size_t count) { resize(count); }

    SimpleBuffer(SimpleBuffer&& other) noexcept { takeFrom(other); }
    SimpleBuffer& operator=(SimpleBuffer&& other) noexcept {
        if (this != &other) {
            takeFrom(other);
        }
        return *this;
    }
    // Copies are explicit (set(other)): an accidental copy of a weight array is expensive.
    SimpleBuffer(const SimpleBuffer&) = delete;
    SimpleBuffer& operator=(const SimpleBuffer&) = delete;

    void resize(size_t count) {
        if (count == size) {
            return;
        }
        if (count == 0) {
            elements.reset();
            end = nullptr;
            size = 0;
            return;
        }
        // Checked before allocating, so the request can never wrap around into a small allocation.
        if (count > static_cast<size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        // Default-initialisation on purpose: the new elements are left unset.
        elements = std::unique_ptr<T[]>(new T[count]);
        size = count;
        end = elements.get() + count;
    }

    void release() { resize(0); }

    T* get() { return elements.get(); }
    const T* get() const { return elements.get(); }

    T* get(size_t offset) {
        VLM_ASSERT(offset < size);
        return elements.get() + offset;
    }
    const T* get(size_t offset) const {
        VLM_ASSERT(offset < size);
        return elements.get() + offset;
    }

    T* getEnd() { return end; }
    const T* getEnd() const { return end; }

    void set(size_t offset, const T& value) {
        VLM_ASSERT(offset < size);
        std::memcpy(elements.get() + offset, &value, sizeof(T));
    }

    void setValues(const T& value) {
        for (size_t i = 0; i < size; i++) {
            std::memcpy(elements.get() + i, &value, sizeof(T));
        }
    }

    bool empty() const { return !elements || size == 0; }

    // Copies `size` elements of anotherBuffer into this buffer, starting at position offset.
    void copyFrom(const T* anotherBuffer, size_t offset, size_t size) {
        if (size == 0) {
            return;
        }
        VLM_ASSERT(anotherBuffer != nullptr);
        VLM_ASSERT(this->size >= offset + size);
        // memmove: the source may be a part of this very buffer.
        std::memmove(elements.get() + offset, anotherBuffer, size * sizeof(T));
    }

    void set(const T* source, size_t count) {
        resize(count);
        copyFrom(source, 0, count);
    }

    void set(const SimpleBuffer& other) {
        if (this != &other) {
            set(other.get(), other.size);
        }
    }

    void copyTo(T* destination) const {
        VLM_ASSERT(size != 0);
        std::memcpy(destination, elements.get(), size * sizeof(T));
    }

private:
    std::unique_ptr<T[]> elements;
    T* end = nullptr;

    void takeFrom(SimpleBuffer& other) {
        elements = std::move(other.elements);
        size = other.size;
        end = other.end;
        other.size = 0;
        other.end = nullptr;
    }
};

// Dense map from small non-negative keys (logical influence indices) to int values; -1 marks a missing key.
class BufferBasedMap {
public:
    std::vector<int> values;

    // A key beyond the stored slots has no value; a negative key, seen as unsigned, lands there too.
    int get(unsigned int key) const {
        if (key >= values.size()) {
            return -1;
        }
        return values[key];
    }

    bool isDefined(unsigned int key) const { return get(key) != -1; }

    void put(unsigned int key, int value) {
        if (key >= values.size()) {
            values.resize(static_cast<size_t>(key) + 1, -1);
        }
        values[key] = value;
    }
};
