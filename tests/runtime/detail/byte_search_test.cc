#include "runtime/detail/byte_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace pw::detail {
namespace {

// The answers a byte at a time, which the word and vector loops must give for every place.
std::size_t naive_find(const std::string& bytes, std::size_t from, std::size_t end, char sought,
                       unsigned char fold) {
    for (; from < end; ++from)
        if (static_cast<char>(bytes[from] | fold) == sought) return from;
    return end;
}

std::size_t naive_find_either(const std::string& bytes, std::size_t from, std::size_t end, char one,
                              char other) {
    for (; from < end; ++from)
        if (bytes[from] == one || bytes[from] == other) return from;
    return end;
}

// Every size up to a few vector and word steps and the byte loop after them, and sizes that
// go on to memchr beyond the loop of our own; each buffer holds the sought byte at one place,
// or at two.
const std::size_t sizes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                             15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 31, 32, 33, 39,
                             40, 41, 47, 48, 63, 64, 65, 66, 72, 73, 80, 81, 99};
// Starts at every place of the first two vectors, so that each lies at every offset of a step.
constexpr std::size_t last_start = 33;

std::string filler(std::size_t size) {
    std::string bytes(size, 'x');
    // Bytes that differ from the sought ones in one bit, and ones above 0x7F, which a subtraction
    // of the word loop could take for a match.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = "x\x0c\x8c\xff\x01Q"[i % 6];
    return bytes;
}

TEST(ByteSearch, FindsTheFirstPlaceOfEveryRangeAndFold) {
    struct Case {
        char sought;
        unsigned char fold;
        char planted;
    };
    const Case cases[] = {
        {'\r', 0, '\r'},
        {'\0', 0, '\0'},
        {'p', case_bit, 'P'},
        {'p', case_bit, 'p'},
        {static_cast<char>(0x8d | case_bit), case_bit, '\x8d'},
    };
    for (const Case& c : cases) {
        for (const std::size_t size : sizes) {
            for (std::size_t first = 0; first <= size; ++first) {
                std::string bytes = filler(size);
                if (first < size) bytes[first] = c.planted;
                if (first + 5 < size) bytes[first + 5] = c.planted;
                for (std::size_t from = 0; from <= std::min(size, last_start); ++from)
                    for (std::size_t end = from; end <= size; ++end)
                        ASSERT_EQ(find_byte(bytes.data(), from, end, c.sought, c.fold),
                                  naive_find(bytes, from, end, c.sought, c.fold))
                            << "sought " << int(c.sought) << " size " << size << " at " << first
                            << " from " << from << " end " << end;
            }
        }
    }
}

TEST(ByteSearch, FindsTheFirstOfEitherByte) {
    for (const std::size_t size : sizes) {
        for (std::size_t cr = 0; cr <= size; cr += 3) {
            for (std::size_t lf = 0; lf <= size; lf += 2) {
                std::string bytes = filler(size);
                if (cr < size) bytes[cr] = '\r';
                if (lf < size) bytes[lf] = '\n';
                for (std::size_t from = 0; from <= std::min(size, last_start); ++from)
                    for (std::size_t end = from; end <= size; ++end)
                        ASSERT_EQ(find_either_byte(bytes.data(), from, end, '\r', '\n'),
                                  naive_find_either(bytes, from, end, '\r', '\n'))
                            << "size " << size << " CR " << cr << " LF " << lf << " from " << from
                            << " end " << end;
            }
        }
    }
}

}  // namespace
}  // namespace pw::detail
