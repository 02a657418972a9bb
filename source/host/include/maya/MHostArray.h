// The host's value arrays (MIntArray, MDoubleArray, ...) share this implementation: a contiguous,
// growable array with the host's method names. Out-of-range element access is a programming error
// and is checked when assertions are on.
#pragma once

#include <maya/MStatus.h>

#include <cassert>
#include <initializer_list>
#include <vector>

template <typename T> class MHostArray {
public:
    MHostArray() = default;
    explicit MHostArray(unsigned int count, const T& initial = T()) : items_(count, initial) {}
    MHostArray(const T* source, unsigned int count) : items_(source, source + count) {}
    MHostArray(std::initializer_list<T> items) : items_(items) {}

    unsigned int length() const { return static_cast<unsigned int>(items_.size()); }
    MStatus setLength(unsigned int count) {
        items_.resize(count);
        return MStatus::kSuccess;
    }
    MStatus append(const T& item) {
        items_.push_back(item);
        return MStatus::kSuccess;
    }
    MStatus set(const T& item, unsigned int index) {
        if (index >= items_.size()) {
            return MStatus::kFailure;
        }
        items_[index] = item;
        return MStatus::kSuccess;
    }
    MStatus insert(const T& item, unsigned int index) {
        if (index > items_.size()) {
            return MStatus::kFailure;
        }
        items_.insert(items_.begin() + index, item);
        return MStatus::kSuccess;
    }
    MStatus remove(unsigned int index) {
        if (index >= items_.size()) {
            return MStatus::kFailure;
        }
        items_.erase(items_.begin() + index);
        return MStatus::kSuccess;
    }
    MStatus clear() {
        items_.clear();
        return MStatus::kSuccess;
    }
    MStatus copy(const MHostArray& other) {
        items_ = other.items_;
        return MStatus::kSuccess;
    }
    // Copies every element into destination, which must hold length() elements.
    MStatus get(T* destination) const {
        for (const T& item : items_) {
            *destination++ = item;
        }
        return MStatus::kSuccess;
    }
    // Capacity hints of the host; the storage grows geometrically anyway.
    void setSizeIncrement(unsigned int) {}
    unsigned int sizeIncrement() const { return 1; }

    T& operator[](unsigned int index) {
        assert(index < items_.size());
        return items_[index];
    }
    const T& operator[](unsigned int index) const {
        assert(index < items_.size());
        return items_[index];
    }

    bool operator==(const MHostArray& other) const { return items_ == other.items_; }
    bool operator!=(const MHostArray& other) const { return items_ != other.items_; }

    // Standard iteration and raw access, for the host's own code and for tests.
    typename std::vector<T>::iterator begin() { return items_.begin(); }
    typename std::vector<T>::iterator end() { return items_.end(); }
    typename std::vector<T>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T>::const_iterator end() const { return items_.end(); }
    T* data() { return items_.data(); }
    const T* data() const { return items_.data(); }

private:
    std::vector<T> items_;
};
