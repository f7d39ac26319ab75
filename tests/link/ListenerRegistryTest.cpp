// Bound listeners: callables registered under a key, walked with the plain ones.

#include "link/core/ListenerRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

// Global because Plain is a bare function and cannot capture anything.
std::string g_walk;

std::int32_t Plain(ConnectionRecord)
{
    g_walk += 'P';
    return 1;
}

ConnectionListenerRegistry::Call Bound(char tag, std::int32_t result = 1)
{
    return [tag, result](ConnectionRecord) {
        g_walk += tag;
        return result;
    };
}

// Returns the tags in call order. A listener that returns 0 ends the walk but has already added
// its own tag.
std::string Walk(const ConnectionListenerRegistry& registry)
{
    g_walk.clear();
    for (const auto& listener : *registry.Calls()) {
        if (listener(ConnectionRecord {}) == 0)
            break;
    }
    return g_walk;
}

TEST(ListenerRegistry, BoundAndPlainListenersShareOneKeyOrderAndTheOnceRule)
{
    // A plain listener's key is its address. Keys one below and one above it fix the order A, P, B
    // wherever the function is loaded.
    const auto plainKey = reinterpret_cast<std::uintptr_t>(&Plain);
    ConnectionListenerRegistry registry;
    registry.Register(plainKey + 1, Bound('B'));
    registry.Register(&Plain);
    registry.Register(plainKey - 1, Bound('A'));
    registry.Register(plainKey + 1, Bound('X')); // the key is taken: the first stays
    registry.Register(&Plain);
    // An empty callable is not stored; under so low a key it would come first in the walk.
    registry.Register(7, nullptr);
    EXPECT_EQ(Walk(registry), "APB");
    EXPECT_EQ(*registry.Listeners(), (std::vector<ConnectionListener> { &Plain }));

    registry.Register(plainKey - 2, Bound('S', 0)); // first, and stops the walk
    EXPECT_EQ(Walk(registry), "S");
    registry.Unregister(plainKey - 2);
    // The numeric key removes a plain listener as well.
    registry.Unregister(plainKey);
    EXPECT_EQ(Walk(registry), "AB");
    EXPECT_TRUE(registry.Listeners()->empty());
    registry.Clear();
    EXPECT_TRUE(registry.Empty());
}

TEST(ListenerRegistry, ASnapshotKeepsAnUnregisteredBoundListenerAlive)
{
    ConnectionListenerRegistry registry;
    auto receiver = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = receiver;
    registry.Register(1, [receiver](ConnectionRecord r) { return *receiver += r.change; });
    // From here the registered callable is the sole owner of the integer.
    receiver.reset();
    {
        // The snapshot shares ownership of the callables, so unregistering empties the registry
        // without destroying what a walk may still be calling. The integer goes when the snapshot
        // leaves this scope.
        const auto held = registry.Calls();
        registry.Unregister(1);
        EXPECT_TRUE(registry.Empty());
        ASSERT_FALSE(watch.expired());
        EXPECT_EQ(held->front()(ConnectionRecord { 0, 0, 1 }), 1);
    }
    EXPECT_TRUE(watch.expired());
}

} // namespace
} // namespace tavik
