#pragma once
// Owning pointers for GLib's reference-counted and malloc'd resources.

#include <glib-object.h>

#include <memory>
#include <utility>

namespace qv::shell {

// Owns one reference to a GObject (or any type with g_object_ref/unref).
template <class T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    // Takes over a reference the caller owns ("transfer full").
    static GObjectPtr adopt(T* p) {
        GObjectPtr r;
        r.p_ = p;
        return r;
    }
    // Adds a reference of its own ("transfer none").
    static GObjectPtr share(T* p) {
        if (p) g_object_ref(p);
        return adopt(p);
    }
    GObjectPtr(const GObjectPtr& o) : p_(o.p_) {
        if (p_) g_object_ref(p_);
    }
    GObjectPtr(GObjectPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~GObjectPtr() {
        if (p_) g_object_unref(p_);
    }
    [[nodiscard]] T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T* release() { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

// Owns one reference to (or the only copy of) a value that `unref` gives back.
template <class T, void (*unref)(T*)>
struct Unref {
    void operator()(T* p) const { unref(p); }
};
template <class T, void (*unref)(T*)>
using UnrefPtr = std::unique_ptr<T, Unref<T, unref>>;

using GErrorPtr = UnrefPtr<GError, g_error_free>;
using GBytesPtr = UnrefPtr<GBytes, g_bytes_unref>;

}  // namespace qv::shell
