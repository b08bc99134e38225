// TIdInputBuffer: the bytes received on a connection and not yet consumed.
//
// Lines are taken from the front. Moving the remaining bytes down on every
// line would make a reply of many short lines quadratic, so the buffer only
// remembers how many leading bytes were consumed and compacts itself when that
// reaches kCompactThreshold or when everything was consumed.
#pragma once

#include <cstddef>
#include <string>

namespace tavzip {

class TIdInputBuffer {
public:
    static constexpr size_t kCompactThreshold = 32768;

    // Bytes not yet consumed.
    size_t Size() const { return data_.size() - consumed_; }
    bool Empty() const { return Size() == 0; }
    // The unconsumed bytes start here; valid until the next change.
    const char* Data() const { return data_.data() + consumed_; }

    void Append(const char* bytes, size_t count) { data_.append(bytes, count); }
    // Position of needle among the unconsumed bytes at or after from, or npos.
    size_t Find(const std::string& needle, size_t from) const;
    // Removes and returns the first count unconsumed bytes (count <= Size()).
    std::string Extract(size_t count);
    void Clear();

private:
    std::string data_;
    size_t consumed_ = 0;
};

}  // namespace tavzip
