#pragma once

#include <array>
#include <mutex>
#include <string>

/** A value shared between threads: copied in and copied out under a lock, never handed out by reference. */
template <typename Value>
class Guarded
{
public:
    Guarded() = default;
    explicit Guarded (Value initial)
        : value (std::move (initial)) {}

    Value get() const
    {
        const std::scoped_lock lock (mutex);
        return value;
    }

    void set (Value newValue)
    {
        const std::scoped_lock lock (mutex);
        value = std::move (newValue);
    }

private:
    mutable std::mutex mutex;
    Value value {};
};

/** A fixed list of texts shared between threads. Indexes outside the list are ignored on write
    and read as empty, so that a count or slot number from elsewhere can never reach past the end. */
template <size_t Size>
class GuardedList
{
public:
    static constexpr int size = static_cast<int> (Size);

    std::string get (int index) const
    {
        const std::scoped_lock lock (mutex);
        return isValid (index) ? entries[static_cast<size_t> (index)] : std::string();
    }

    void set (int index, std::string text)
    {
        const std::scoped_lock lock (mutex);
        if (isValid (index))
            entries[static_cast<size_t> (index)] = std::move (text);
    }

    std::array<std::string, Size> getAll() const
    {
        const std::scoped_lock lock (mutex);
        return entries;
    }

    void clear()
    {
        const std::scoped_lock lock (mutex);
        entries = {};
    }

    static bool isValid (int index) noexcept { return index >= 0 && index < size; }

private:
    mutable std::mutex mutex;
    std::array<std::string, Size> entries {};
};
