// How many outside addresses the user's input lets leave: one per click or
// key press, right after it. Too many lets a page start programs on its own;
// too few loses the user's own click on a link.
#include "platform/user_gestures.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace kistenbote::platform {
namespace {

enum class Input { Down, Up, KeyDown, KeyUp, FocusLost, Take };

struct Step {
    Input input;
    int ms;
    bool leaves = false; // for Take: the address may leave
    unsigned key = 0;
};

constexpr unsigned Enter = 36, Space = 65, Shift = 50;

Step down(int ms) { return {Input::Down, ms}; }
Step up(int ms) { return {Input::Up, ms}; }
Step keyDown(unsigned key, int ms) { return {Input::KeyDown, ms, false, key}; }
Step keyUp(unsigned key, int ms) { return {Input::KeyUp, ms, false, key}; }
Step focusLost() { return {Input::FocusLost, 0}; }
Step take(int ms, bool leaves) { return {Input::Take, ms, leaves}; }

TEST(UserGestures, OneAddressPerGestureRightAfterIt)
{
    const int reach = static_cast<int>(UserGestures::Reach.count());
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"nothing seen", {take(0, false)}},
        {"one click, five window.open",
         {down(0), up(80), take(100, true), take(101, false), take(102, false), take(103, false), take(104, false)}},
        {"two clicks, one each",
         {down(0), up(50), take(60, true), take(70, false), down(1000), up(1050), take(1060, true)}},
        {"at the edge of the reach", {down(0), up(50), take(50 + reach, true)}},
        {"past the reach", {down(0), up(50), take(51 + reach, false)}},
        {"a late address closes the gesture", {down(0), up(0), take(900, false), take(901, false)}},
        {"a long press counts from its release", {down(0), up(3000), take(3100, true)}},
        {"the release of a spent gesture opens none", {down(0), take(10, true), up(50), take(60, false)}},
        {"Enter on a link", {keyDown(Enter, 0), take(30, true), keyUp(Enter, 90), take(95, false)}},
        {"a held key's repeats start nothing",
         {keyDown(Enter, 0), take(10, true), keyDown(Enter, 500), take(510, false), keyDown(Enter, 533),
          take(540, false), keyUp(Enter, 600), keyDown(Enter, 700), take(710, true)}},
        {"Space clicks a button on its release", {keyDown(Space, 0), keyUp(Space, 800), take(850, true)}},
        {"a release lost to another window",
         {keyDown(Enter, 0), take(10, true), keyDown(Enter, 5000), take(5010, false)}},
        {"the lost focus frees the key",
         {keyDown(Enter, 0), take(10, true), focusLost(), keyDown(Enter, 5000), take(5010, true)}},
        {"a click frees a held key",
         {keyDown(Enter, 0), take(10, true), down(100), take(110, true), keyDown(Enter, 200), take(210, true)}},
        {"another key while one is held", {keyDown(Shift, 0), take(5, true), keyDown(Enter, 10), take(20, true)}},
    };
    for (const auto& c : cases) {
        UserGestures gestures;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            const Moment at = std::chrono::milliseconds(1'000'000 + step.ms);
            switch (step.input) {
            case Input::Down:
                gestures.buttonDown(at);
                break;
            case Input::Up:
                gestures.buttonUp(at);
                break;
            case Input::KeyDown:
                gestures.keyDown(step.key, at);
                break;
            case Input::KeyUp:
                gestures.keyUp(step.key, at);
                break;
            case Input::FocusLost:
                gestures.focusLost();
                break;
            case Input::Take:
                EXPECT_EQ(gestures.takeOne(at), step.leaves) << c.what << ", step " << i;
                break;
            }
        }
    }
}

} // namespace
} // namespace kistenbote::platform
