// A copyable callable taking no arguments, for the statements of a trapped program: one runs
// for every line of a file, so calling it is a single indirect call. A callable that is small
// and trivially copyable (a lambda capturing a pointer or two) is kept in place and copied as
// bytes; any other is kept on the heap, each copy with its own.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace pw {

template <typename Result>
class SmallFunction;

// What a SmallFunction<Result> holds: a callable that, called with no arguments as the stored
// copy it becomes, gives a result that converts to Result. Another SmallFunction<Result> is
// copied, not wrapped.
template <typename Stored, typename Result>
concept CallableAs = std::is_invocable_r_v<Result, Stored&>;
template <typename Callable, typename Result>
concept HeldCallable = CallableAs<std::decay_t<Callable>, Result> &&
    !std::is_same_v<std::remove_cvref_t<Callable>, SmallFunction<Result>>;

template <typename Result>
class SmallFunction {
  public:
    template <HeldCallable<Result> Callable>
    // NOLINTNEXTLINE(bugprone-forwarding-reference-overload): HeldCallable keeps copies out
    SmallFunction(Callable&& callable) {
        using Stored = std::decay_t<Callable>;
        if constexpr (kept_in_place<Stored>) {
            ::new (static_cast<void*>(storage_)) Stored(std::forward<Callable>(callable));
            invoke_ = [](void* storage) -> Result {
                return static_cast<Result>((*static_cast<Stored*>(storage))());
            };
        } else {
            heap_pointer() = new Stored(std::forward<Callable>(callable));
            invoke_ = [](void* storage) -> Result {
                return static_cast<Result>((**static_cast<Stored**>(storage))());
            };
            clone_ = [](const void* callable) -> void* {
                return new Stored(*static_cast<const Stored*>(callable));
            };
            destroy_ = [](void* callable) { delete static_cast<Stored*>(callable); };
        }
    }

    SmallFunction(const SmallFunction& other)
        : invoke_(other.invoke_), clone_(other.clone_), destroy_(other.destroy_) {
        if (clone_)
            heap_pointer() = clone_(other.heap_pointer());
        else
            copy_storage(other);
    }
    // A moved-from SmallFunction may only be destroyed or assigned to.
    SmallFunction(SmallFunction&& other) noexcept
        : invoke_(other.invoke_), clone_(other.clone_), destroy_(other.destroy_) {
        copy_storage(other);  // takes over a heap callable's pointer, too
        other.clone_ = nullptr;
        other.destroy_ = nullptr;
    }
    SmallFunction& operator=(SmallFunction other) noexcept {
        swap(other);
        return *this;
    }
    ~SmallFunction() {
        if (destroy_) destroy_(heap_pointer());
    }

    // Calls the callable as itself, not const: like std::function, a const SmallFunction
    // may run a callable that changes its own captures.
    Result operator()() const { return invoke_(storage_); }

  private:
    static constexpr std::size_t capacity = 3 * sizeof(void*);
    template <typename Stored>
    static constexpr bool kept_in_place =
        sizeof(Stored) <= capacity &&
        alignof(Stored) <= alignof(void*) && std::is_trivially_copyable_v<Stored>;

    void*& heap_pointer() const { return *reinterpret_cast<void**>(storage_); }
    void copy_storage(const SmallFunction& other) {
        std::memcpy(storage_, other.storage_, capacity);
    }
    void swap(SmallFunction& other) noexcept {
        unsigned char bytes[capacity];
        std::memcpy(bytes, storage_, capacity);
        copy_storage(other);
        std::memcpy(other.storage_, bytes, capacity);
        std::swap(invoke_, other.invoke_);
        std::swap(clone_, other.clone_);
        std::swap(destroy_, other.destroy_);
    }

    // mutable: a statement table is const while it runs, and its callables run as themselves.
    alignas(void*) mutable unsigned char storage_[capacity]{};
    Result (*invoke_)(void*);
    void* (*clone_)(const void*) = nullptr;  // set for a callable on the heap
    void (*destroy_)(void*) = nullptr;
};

}  // namespace pw
