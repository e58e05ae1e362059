#pragma once
// How the toolkit's and the engine's callbacks reach the shell's objects, in one way:
// an object hands out weak references to itself that empty when it goes, and signals
// are connected to its member functions with the signal's own argument types, so that
// a callback arriving late (an engine's answer, a signal of an object that outlives
// it, a timer) finds nothing instead of a destroyed object.

#include <glib-object.h>

#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace qv::shell {

template <class T>
class SelfRef;

// What a late callback holds of an object: the object while it lives, then nothing.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    T* get() const {
        const auto target = target_.lock();
        return target ? *target : nullptr;
    }

private:
    friend class SelfRef<T>;
    explicit WeakRef(std::weak_ptr<T*> target) : target_(std::move(target)) {}
    std::weak_ptr<T*> target_;
};

// Held by the object itself: it hands out its weak references and empties them when
// it is destroyed, or earlier when it stops taking callbacks (`clear`).
template <class T>
class SelfRef {
public:
    explicit SelfRef(T* self) : self_(std::make_shared<T*>(self)) {}
    ~SelfRef() { clear(); }
    SelfRef(const SelfRef&) = delete;
    SelfRef& operator=(const SelfRef&) = delete;

    WeakRef<T> weak() const { return WeakRef<T>(self_); }
    void clear() { *self_ = nullptr; }

private:
    std::shared_ptr<T*> self_;
};

namespace signal_detail {

// What a handler gives back to C: a bool becomes a gboolean (an int), as the
// signal's marshaller reads it; a handler with no answer answers FALSE (not handled),
// so that one connected to a signal that takes an answer gives a defined one.
template <class R>
using CReturn = std::conditional_t<std::is_same_v<R, bool> || std::is_void_v<R>, gboolean, R>;

template <class M>
struct Member;
template <class T, class R, class... Args>
struct Member<R (T::*)(Args...)> {
    using Target = T;
    using Return = R;
    template <auto Method>
    static CReturn<R> call(gpointer data, Args... args) {
        T* target = static_cast<WeakRef<T>*>(data)->get();
        if constexpr (std::is_void_v<R>) {
            if (target) (target->*Method)(args...);
            return FALSE;
        } else {
            if (!target) return CReturn<R>{};
            return static_cast<CReturn<R>>((target->*Method)(args...));
        }
    }
};
// A const member is called the same way.
template <class T, class R, class... Args>
struct Member<R (T::*)(Args...) const> : Member<R (T::*)(Args...)> {};

template <class F>
struct Function;
template <class R, class Emitter, class... Args>
struct Function<R (*)(Emitter*, Args...)> {
    template <auto F>
    static CReturn<R> call(Emitter* emitter, Args... args, gpointer) {
        if constexpr (std::is_void_v<R>) {
            F(emitter, args...);
            return FALSE;
        } else {
            return static_cast<CReturn<R>>(F(emitter, args...));
        }
    }
};

template <class Signature>
struct Reaction;
template <class... Args>
struct Reaction<void(Args...)> {
    using Function = std::function<void(Args...)>;
    static gboolean call(gpointer data, Args... args) {
        if (const auto& reaction = *static_cast<Function*>(data)) reaction(args...);
        return FALSE;
    }
};

}  // namespace signal_detail

// Connects `signal` of `instance` to `Method` of the object `target` refers to. The
// method takes the signal's arguments after the emitter, with their C types, and may
// leave out the last ones; one that needs the emitter takes it after all of them (it
// comes last, as the connection is swapped). Once the object is gone the signal does
// nothing (and answers FALSE or null).
template <auto Method>
gulong connect(gpointer instance, const char* signal,
               WeakRef<typename signal_detail::Member<decltype(Method)>::Target> target) {
    using M = signal_detail::Member<decltype(Method)>;
    using Ref = WeakRef<typename M::Target>;
    // Swapped: the reference comes first and the emitter, last, is not read.
    return g_signal_connect_data(
        instance, signal, G_CALLBACK(&M::template call<Method>), new Ref(std::move(target)),
        [](gpointer data, GClosure*) { delete static_cast<Ref*>(data); }, G_CONNECT_SWAPPED);
}

// Connects `signal` of `instance` to a function of no state of its own, which takes the
// emitter and the signal's arguments.
template <auto F>
gulong connect(gpointer instance, const char* signal) {
    using Fn = signal_detail::Function<decltype(F)>;
    return g_signal_connect_data(instance, signal, G_CALLBACK(&Fn::template call<F>), nullptr, nullptr,
                                 GConnectFlags(0));
}

// Connects `signal` of `instance` to `reaction`, which lives as long as the connection.
// `Signature` gives the arguments it reads, after the emitter (none by default).
template <class Signature = void()>
gulong connect(gpointer instance, const char* signal, std::type_identity_t<std::function<Signature>> reaction) {
    using Reaction = signal_detail::Reaction<Signature>;
    return g_signal_connect_data(
        instance, signal, G_CALLBACK(&Reaction::call), new typename Reaction::Function(std::move(reaction)),
        [](gpointer data, GClosure*) { delete static_cast<typename Reaction::Function*>(data); }, G_CONNECT_SWAPPED);
}

// A task for the user-interface thread after `delay`; the source's id, to remove it
// (g_source_remove) before it runs.
guint start_timer(std::chrono::milliseconds delay, std::function<void()> task);

// A task for the user-interface thread once it has nothing else to do.
void run_when_idle(std::function<void()> task, int priority = G_PRIORITY_DEFAULT_IDLE);

}  // namespace qv::shell
