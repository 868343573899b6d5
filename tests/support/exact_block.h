// A copy of a text in a heap block of exactly its size, with nothing after it: a read past the
// end of a view into it is a heap-buffer overflow, which the sanitizer build reports. (A
// std::string keeps a NUL behind its text, so such a read would go unseen there.)
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>

namespace pw::testing {

class ExactBlock {
  public:
    explicit ExactBlock(std::string_view text)
        : size_(text.size()), bytes_(std::make_unique<char[]>(text.size())) {
        std::copy(text.begin(), text.end(), bytes_.get());
    }
    std::string_view view() const { return {bytes_.get(), size_}; }

  private:
    std::size_t size_;
    std::unique_ptr<char[]> bytes_;
};

}  // namespace pw::testing
