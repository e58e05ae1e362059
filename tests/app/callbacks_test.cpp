// How callbacks reach the shell's objects: a signal's arguments and answer pass
// through unchanged, a gone object is never called, what a connection holds is freed
// with it, and tasks for later run once (or never, once removed).
#include "shell/callbacks.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/gobject_ptr.hpp"

namespace qv::shell {
namespace {

// A GObject with one signal shaped like the engine's: two arguments and a yes/no
// answer, emitted with a GValue marshaller as the engine's are.
guint asked_signal = 0;

GType emitter_type() {
    static const GType type = [] {
        const GType t = g_type_register_static_simple(
            G_TYPE_OBJECT, "QvCallbacksTestEmitter", sizeof(GObjectClass),
            [](gpointer klass, gpointer) {
                asked_signal = g_signal_new("asked", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0,
                                            g_signal_accumulator_true_handled, nullptr, nullptr, G_TYPE_BOOLEAN, 2,
                                            G_TYPE_UINT, G_TYPE_STRING);
            },
            sizeof(GObject), nullptr, GTypeFlags(0));
        return t;
    }();
    return type;
}

GObjectPtr<GObject> new_emitter() { return GObjectPtr<GObject>::adopt(G_OBJECT(g_object_new(emitter_type(), nullptr))); }

// Emits "asked" and gives the answer, or nothing when no handler said TRUE.
bool ask(GObject* emitter, guint number, const char* text) {
    gboolean answer = FALSE;
    g_signal_emit(emitter, asked_signal, 0, number, text, &answer);
    return answer;
}

class Listener {
public:
    bool on_asked(guint number, const char* text) {
        ++calls;
        last = std::to_string(number) + " " + text;
        return number % 2 == 0;
    }
    WeakRef<Listener> weak() const { return self_.weak(); }

    int calls = 0;
    std::string last;

private:
    SelfRef<Listener> self_{this};
};

TEST(Callbacks, AMemberGetsTheSignalsArgumentsAndItsAnswerReachesTheEmitter) {
    auto emitter = new_emitter();
    Listener listener;
    connect<&Listener::on_asked>(emitter.get(), "asked", listener.weak());
    // A bool answer becomes a whole gboolean: an odd number answers FALSE, not a stray byte.
    EXPECT_TRUE(ask(emitter.get(), 4, "quatro"));
    EXPECT_EQ(listener.last, "4 quatro");
    EXPECT_FALSE(ask(emitter.get(), 7, "sete"));
    EXPECT_EQ(listener.last, "7 sete");
    EXPECT_EQ(listener.calls, 2);
}

TEST(Callbacks, AnObjectGoneOrClearedIsNeverCalledAndTheSignalAnswersNo) {
    auto emitter = new_emitter();
    {
        Listener gone;
        connect<&Listener::on_asked>(emitter.get(), "asked", gone.weak());
    }
    EXPECT_FALSE(ask(emitter.get(), 2, "dois"));

    // Emptied by hand (a window being destroyed, before its members go).
    struct Clearing {
        bool on_asked(guint, const char*) {
            ++calls;
            return true;
        }
        int calls = 0;
        SelfRef<Clearing> self{this};
    } clearing;
    connect<&Clearing::on_asked>(emitter.get(), "asked", clearing.self.weak());
    EXPECT_TRUE(ask(emitter.get(), 1, "um"));
    clearing.self.clear();
    EXPECT_FALSE(ask(emitter.get(), 1, "um"));
    EXPECT_EQ(clearing.calls, 1);

    WeakRef<Listener> never_set;
    EXPECT_EQ(never_set.get(), nullptr);
}

TEST(Callbacks, AReactionReadsTypedArgumentsAndIsFreedWithItsEmitter) {
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    std::optional<std::string> seen;
    {
        auto emitter = new_emitter();
        connect<void(guint, const char*)>(emitter.get(), "asked", [held, &seen](guint number, const char* text) {
            ++*held;
            seen = std::to_string(number) + text;
        });
        held.reset();
        // A reaction has no answer: the emitter gets its default.
        EXPECT_FALSE(ask(emitter.get(), 9, "nove"));
        EXPECT_EQ(seen, "9nove");
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

TEST(Callbacks, AMethodNeedingTheEmitterFindsItLast) {
    struct Reader {
        bool on_asked(guint, const char*, GObject* emitter) {
            from = emitter;
            return true;
        }
        GObject* from = nullptr;
        SelfRef<Reader> self{this};
    } reader;
    auto emitter = new_emitter();
    connect<&Reader::on_asked>(emitter.get(), "asked", reader.self.weak());
    EXPECT_TRUE(ask(emitter.get(), 3, "tres"));
    EXPECT_EQ(reader.from, emitter.get());
}

// Runs the default main context until `done` or a second has passed.
template <class Done>
void iterate_until(Done done) {
    const gint64 deadline = g_get_monotonic_time() + G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
}

TEST(Callbacks, TasksForLaterRunOnceAndARemovedTimerNever) {
    int idle_runs = 0, timer_runs = 0, removed_runs = 0;
    run_when_idle([&] { ++idle_runs; });
    start_timer(std::chrono::milliseconds(1), [&] { ++timer_runs; });
    const guint removed = start_timer(std::chrono::milliseconds(1), [&] { ++removed_runs; });
    g_source_remove(removed);
    iterate_until([&] { return idle_runs > 0 && timer_runs > 0; });
    // A few more turns of the loop: nothing runs twice.
    for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(idle_runs, 1);
    EXPECT_EQ(timer_runs, 1);
    EXPECT_EQ(removed_runs, 0);
}

}  // namespace
}  // namespace qv::shell
