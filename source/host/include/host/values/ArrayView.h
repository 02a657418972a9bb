// A read-only view of a contiguous array that the caller owns: a pointer and a count. Lets the host's
// bulk functions take a std::vector, a host array (MUintArray, MDoubleArray, ...) or a raw pointer
// and count alike, without copying.
#pragma once

#include <maya/MHostArray.h>

#include <cstddef>
#include <vector>

namespace host {

template <typename T> class ArrayView {
public:
    ArrayView() = default;
    ArrayView(const T* data, std::size_t size) : data_(data), size_(data != nullptr ? size : 0) {}
    ArrayView(const std::vector<T>& items) : data_(items.data()), size_(items.size()) {}
    ArrayView(const MHostArray<T>& items) : data_(items.data()), size_(items.length()) {}

    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](std::size_t index) const { return data_[index]; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

private:
    const T* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace host
