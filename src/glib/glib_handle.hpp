#pragma once
// Owners for GLib/GObject handles: the one idiom for every GLib lifetime in the
// program. Names show lifetime: `adopt` takes over a reference the caller
// already holds, `ref` takes a new one. Neither GTK nor the framework here, so
// the libraries below the framework use it too.

#include <memory>
#include <string>
#include <utility>

#include <glib-object.h>

namespace glib {

/// Reference-counted GObject.
template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    static GObjectPtr ref(T* object) { return GObjectPtr(object ? static_cast<T*>(g_object_ref(object)) : nullptr); }
    /// For floating references (widgets): sinks it, so this pointer owns it.
    static GObjectPtr sink(T* object) {
        return GObjectPtr(object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr);
    }

    GObjectPtr(const GObjectPtr& other) : m_object(other.m_object) {
        if (m_object) g_object_ref(m_object);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~GObjectPtr() {
        if (m_object) g_object_unref(m_object);
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    T* release() { return std::exchange(m_object, nullptr); }
    void reset(T* adopted = nullptr) { *this = adopt(adopted); }

private:
    explicit GObjectPtr(T* object) : m_object(object) {}
    T* m_object = nullptr;
};

/// Calls `Free` on the pointer it is given; the deleter of GHandle.
template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* handle) const {
        Free(handle);
    }
};

/// Single owner of a plain GLib value released by `Free`: GHandle<GBytes, g_bytes_unref>.
template <typename T, auto Free>
using GHandle = std::unique_ptr<T, FreeWith<Free>>;

using GCharPtr = GHandle<char, g_free>;
using GBytesPtr = GHandle<GBytes, g_bytes_unref>;
using GErrorPtr = GHandle<GError, g_error_free>;

/// The error out-parameter of a call that fails through `GError**`, owning what
/// it receives:
///
///     GErrorSlot error;
///     if (!g_file_get_contents(path, &text, nullptr, error.out())) return error.message();
class GErrorSlot {
public:
    GErrorSlot() = default;
    GErrorSlot(const GErrorSlot&) = delete;
    GErrorSlot& operator=(const GErrorSlot&) = delete;
    ~GErrorSlot() { clear(); }

    /// Clears an earlier error, then hands out the slot for the next call.
    GError** out() {
        clear();
        return &m_error;
    }
    explicit operator bool() const { return m_error != nullptr; }
    const GError* get() const { return m_error; }
    /// The error's message, or `fallback` when the call set none.
    std::string message(const char* fallback = "unknown error") const {
        return m_error && m_error->message ? m_error->message : fallback;
    }

private:
    void clear() {
        if (m_error) g_clear_error(&m_error);
    }
    GError* m_error = nullptr;
};

}  // namespace glib
