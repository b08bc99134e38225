/*
 * Find searches only the unconsumed bytes and returns positions counted from Data(), not from the
 * start of data_.
 */
#include "mail/input_buffer.h"

#include <algorithm>
#include <string_view>

namespace tavzip {

size_t TIdInputBuffer::Find(const std::string& needle, size_t from) const {
    const std::string_view view(Data(), Size());
    if (from >= view.size()) return std::string::npos;
    const size_t p = view.find(needle, from);
    return p == std::string_view::npos ? std::string::npos : p;
}

std::string TIdInputBuffer::Extract(size_t count) {
    // A count larger than Size() is clamped. When every byte is consumed the storage is emptied;
    // once consumed_ reaches kCompactThreshold, the consumed prefix is erased.
    count = std::min(count, Size());
    std::string out(Data(), count);
    consumed_ += count;
    if (consumed_ == data_.size()) {
        data_.clear();
        consumed_ = 0;
    } else if (consumed_ >= kCompactThreshold) {
        data_.erase(0, consumed_);
        consumed_ = 0;
    }
    return out;
}

void TIdInputBuffer::Clear() {
    data_.clear();
    consumed_ = 0;
}

}  // namespace tavzip
