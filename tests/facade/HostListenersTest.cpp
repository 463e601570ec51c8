// The facade's host listeners: several listen at once, each leaves alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "facade/HostListeners.h"
#include "facade/ButtonTable.h"
#include "tests/facade/FacadeTestSupport.h"

using drevon::HostListeners;
using drevon::HostSubscription;

// Two listeners are called in the order they subscribed, and resetting one token removes only that
// listener while the other keeps hearing.
TEST(HostListenersTest, TwoListenersHearAndOneLeavingLeavesTheOtherListening)
{
    HostListeners<void(int, int)> listeners;
    std::vector<std::string> heard;
    // Each listener folds both arguments into one number, b * 10 + s, so Notify(1, 1) logs 11,
    // Notify(2, 0) logs 20 and Notify(3, 1) logs 31.
    HostSubscription window = listeners.Subscribe([&](int b, int s) { heard.push_back("window " + std::to_string(b * 10 + s)); });
    HostSubscription control = listeners.Subscribe([&](int b, int s) { heard.push_back("control " + std::to_string(b * 10 + s)); });
    listeners.Notify(1, 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"window 11", "control 11"})) << "in the order they subscribed";
    // The first to come leaves first, the other stays; then the other way round.
    window.Reset();
    listeners.Notify(2, 0);
    EXPECT_EQ(heard.back(), "control 20");
    // The new token is move-assigned into the reset one, so it takes a fresh subscription. After
    // control.Reset the window is the only listener left.
    window = listeners.Subscribe([&](int b, int s) { heard.push_back("window " + std::to_string(b * 10 + s)); });
    control.Reset();
    listeners.Notify(3, 1);
    EXPECT_EQ(heard.back(), "window 31");
    // Four entries in all: two from the first Notify, then one from each later Notify, since only
    // one listener is subscribed at each of those calls.
    EXPECT_EQ(heard.size(), 4u);
    // GetCount counts only subscriptions still live, so the reset control no longer counts.
    EXPECT_EQ(listeners.GetCount(), 1);
}

// A listener may reset another token while Notify is running, a null listener is refused, and a
// token may be reset after its list is destroyed.
TEST(HostListenersTest, ListenersMayLeaveWhileTheyRunAndTokensMayOutliveTheList)
{
    std::vector<int> heard;
    HostSubscription second;
    HostSubscription outliving;
    {
        HostListeners<void(int)> listeners;
        // The first takes the second off before it runs: it is not called.
        HostSubscription first = listeners.Subscribe([&](int v) {
            heard.push_back(v);
            // This Reset runs inside Notify(7), before the second listener's turn, so the second
            // never pushes -7.
            second.Reset();
        });
        second = listeners.Subscribe([&](int v) { heard.push_back(-v); });
        listeners.Notify(7);
        EXPECT_EQ(heard, std::vector<int>{7});
        // Subscribing nullptr returns a token that reports it is not subscribed.
        EXPECT_FALSE(listeners.Subscribe(nullptr).IsSubscribed()) << "a null listener subscribed";
        outliving = listeners.Subscribe([&](int v) { heard.push_back(v); });
    }
    outliving.Reset();  // the list went first: nothing to take off, no crash
    EXPECT_FALSE(outliving.IsSubscribed());
}

// NotifyUntilTaken calls listeners in subscription order and stops at the first that returns true,
// returning whether any did. 'H' is taken by the panel, so the window is never called. 'Q' goes
// past the panel to the window, which takes it. With the window gone, the panel alone returns
// false.
TEST(HostListenersTest, TheFirstListenerThatTakesAKeyKeepsItFromTheRest)
{
    HostListeners<bool(int)> keys;
    std::vector<std::string> heard;
    HostSubscription panel = keys.Subscribe([&](int key) {
        heard.push_back("panel");
        return key == 'H';
    });
    HostSubscription window = keys.Subscribe([&](int) {
        heard.push_back("window");
        return true;
    });
    EXPECT_TRUE(keys.NotifyUntilTaken('H'));
    EXPECT_EQ(heard, std::vector<std::string>{"panel"});
    EXPECT_TRUE(keys.NotifyUntilTaken('Q'));
    EXPECT_EQ(heard, (std::vector<std::string>{"panel", "panel", "window"}));
    window.Reset();
    EXPECT_FALSE(keys.NotifyUntilTaken('Q'));
}

class HostListenersFacadeTest : public facadetest::FacadeTest {};

// SetButtonState reaches every SubscribeButtonState subscriber as well as the fixture's own
// m_states log. A token that goes out of scope stops its listener without touching the others.
TEST_F(HostListenersFacadeTest, ButtonStatesReachEverySubscriberOfTheFacade)
{
    facadetest::StateLog window;
    facadetest::StateLog control;
    HostSubscription windowToken = m_facade->GetHostEvents().SubscribeButtonState(window.Listener());
    {
        HostSubscription controlToken = m_facade->GetHostEvents().SubscribeButtonState(control.Listener());
        // Button 12 is set to state 1; Last(12) reads the latest state each log recorded for that
        // button.
        m_facade->GetButtons().SetButtonState(1, 12, true);
        EXPECT_EQ(window.Last(12), 1);
        EXPECT_EQ(control.Last(12), 1);
    }
    // The control went; the window and the test's own log still hear.
    m_facade->GetButtons().SetButtonState(0, 12, true);
    EXPECT_EQ(window.Last(12), 0);
    // The control's log still holds the 1 it heard before its token ended, which shows the 0 never
    // reached it.
    EXPECT_EQ(control.Last(12), 1);
    EXPECT_EQ(m_states.Last(12), 0);
}
