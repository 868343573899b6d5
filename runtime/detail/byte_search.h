// Finding a byte in the bytes of a line. Lines are short: on a dozen bytes the library's
// memchr costs more in setting itself up than the search itself, so the first bytes are
// looked at sixteen at a time (eight where the processor has no vector compare) in a loop of
// our own, and only a long stretch is left to memchr.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pw::detail {

inline constexpr std::uint64_t every_byte = 0x0101010101010101;  // 1 in each byte of a word
inline constexpr std::size_t word_bytes = sizeof(std::uint64_t);
// How far the loop of our own goes before memchr takes over.
inline constexpr std::size_t short_stretch = 64;
// What a small letter has that its capital has not.
inline constexpr unsigned char case_bit = 0x20;

// The zero bytes of the word, each with its high bit set. A zero byte keeps its high bit
// through the subtraction; a byte above a zero one may seem zero too, so only the lowest one
// marked is a sure answer.
inline std::uint64_t zero_bytes(std::uint64_t chunk) {
    return (chunk - every_byte) & ~chunk & (every_byte * 0x80);
}

// The place of the lowest byte marked, or word_bytes when none is.
inline std::size_t lowest_marked(std::uint64_t marks) {
    return marks ? static_cast<std::size_t>(std::countr_zero(marks)) / 8 : word_bytes;
}

// The place of the first zero byte of the word, or word_bytes when it has none.
inline std::size_t first_zero_byte(std::uint64_t chunk) {
    return lowest_marked(zero_bytes(chunk));
}

// Where the processor compares sixteen bytes in one instruction, a whole short line is looked
// at in one step. A buffer that keeps this many bytes after the last one a search may cover
// lets every search read a whole vector wherever it starts.
inline constexpr std::size_t vector_bytes = 16;

#if defined(__SSE2__)
inline __m128i load_vector(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One bit for each of the sixteen bytes that is set in `marks`' byte.
inline unsigned vector_marks(__m128i marks) {
    return static_cast<unsigned>(_mm_movemask_epi8(marks));
}

inline void store_vector(char* at, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
}

// The vector's first `count` bytes (at most sixteen), and NUL in the others.
inline __m128i first_bytes(__m128i bytes, std::size_t count) {
    const __m128i places = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i kept = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(count)), places);
    return _mm_and_si128(bytes, kept);
}

// The marks of a vector at `from` without those of the bytes at or past `end`.
inline unsigned within_range(unsigned marks, std::size_t from, std::size_t end) {
    const std::size_t left = end - from;
    return left < vector_bytes ? marks & ((1U << left) - 1) : marks;
}
#endif

// The first place at or after `from` and before `end` whose byte, with the bits of `fold`
// set, is `sought`; `end` when there is none. With the case bit as `fold` and a small letter
// as `sought`, the letter is found in either case. Bytes from `end` up to `readable` may be
// read as well, and are passed over: a range that ends inside a vector is then looked at in
// one step, without the word and byte loops.
[[gnu::always_inline]] inline std::size_t find_byte(const char* bytes, std::size_t from,
                                                    std::size_t end, char sought,
                                                    unsigned char fold = 0,
                                                    std::size_t readable = 0) {
    const std::uint64_t folds = every_byte * fold;
    const std::uint64_t pattern = every_byte * static_cast<unsigned char>(sought);
    // A folded byte has no memchr: the loop goes on to the end then.
    const std::size_t looped_end =
        fold == 0 && end - from > short_stretch ? from + short_stretch : end;
#if defined(__SSE2__)
    const __m128i vector_folds = _mm_set1_epi8(static_cast<char>(fold));
    const __m128i vector_pattern = _mm_set1_epi8(sought);
    auto marks_at = [&](std::size_t at) {
        const __m128i chunk = _mm_or_si128(load_vector(bytes + at), vector_folds);
        return vector_marks(_mm_cmpeq_epi8(chunk, vector_pattern));
    };
    if (readable > end) {
        for (; from < looped_end && from + vector_bytes <= readable; from += vector_bytes)
            if (unsigned marks = within_range(marks_at(from), from, end))
                return from + static_cast<std::size_t>(std::countr_zero(marks));
        if (from >= end) return end;
    }
    for (; from + vector_bytes <= looped_end; from += vector_bytes)
        if (unsigned marks = marks_at(from))
            return from + static_cast<std::size_t>(std::countr_zero(marks));
#else
    (void)readable;
#endif
    for (; from + word_bytes <= looped_end; from += word_bytes) {
        std::uint64_t chunk;
        std::memcpy(&chunk, bytes + from, word_bytes);
        if (std::size_t at = first_zero_byte((chunk | folds) ^ pattern); at < word_bytes)
            return from + at;
    }
    if (fold == 0 && end - from > word_bytes) {
        const void* found = std::memchr(bytes + from, sought, end - from);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes) : end;
    }
    for (; from < end; ++from)
        if (static_cast<char>(bytes[from] | fold) == sought) return from;
    return end;
}

// The first place at or after `from` and before `end` whose byte is `one` or `other`; `end`
// when there is none.
[[gnu::always_inline]] inline std::size_t find_either_byte(const char* bytes, std::size_t from,
                                                           std::size_t end, char one, char other) {
#if defined(__SSE2__)
    const __m128i vector_ones = _mm_set1_epi8(one);
    const __m128i vector_others = _mm_set1_epi8(other);
    for (; from + vector_bytes <= end; from += vector_bytes) {
        const __m128i chunk = load_vector(bytes + from);
        const __m128i marks =
            _mm_or_si128(_mm_cmpeq_epi8(chunk, vector_ones), _mm_cmpeq_epi8(chunk, vector_others));
        if (unsigned found = vector_marks(marks))
            return from + static_cast<std::size_t>(std::countr_zero(found));
    }
#endif
    const std::uint64_t ones = every_byte * static_cast<unsigned char>(one);
    const std::uint64_t others = every_byte * static_cast<unsigned char>(other);
    for (; from + word_bytes <= end; from += word_bytes) {
        std::uint64_t chunk;
        std::memcpy(&chunk, bytes + from, word_bytes);
        const std::uint64_t marks = zero_bytes(chunk ^ ones) | zero_bytes(chunk ^ others);
        if (marks) return from + lowest_marked(marks);
    }
    for (; from < end; ++from)
        if (bytes[from] == one || bytes[from] == other) return from;
    return end;
}

}  // namespace pw::detail
