// How many outside addresses the user's input lets leave: one per click or
// key press, however long the page takes to answer it. Too many lets a page
// start programs on its own; too few loses the user's own click on a link.
#include "platform/user_gestures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kistenbote::platform {
namespace {

enum class Input { Down, KeyDown, KeyUp, FocusLost, Take };

struct Step {
    Input input;
    bool leaves = false; // for Take: the address may leave
    unsigned key = 0;
};

constexpr unsigned Enter = 36, Space = 65, Shift = 50, A = 38;

Step down() { return {Input::Down}; }
Step keyDown(unsigned key) { return {Input::KeyDown, false, key}; }
Step keyUp(unsigned key) { return {Input::KeyUp, false, key}; }
Step focusLost() { return {Input::FocusLost}; }
Step take(bool leaves) { return {Input::Take, leaves}; }

TEST(UserGestures, OneAddressPerGesture)
{
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"nothing seen", {take(false)}},
        {"one click, five window.open", {down(), take(true), take(false), take(false), take(false), take(false)}},
        {"two clicks, one each", {down(), take(true), take(false), down(), take(true)}},
        // Unused gestures do not pile up: a click on nothing, then typing,
        // gives a later click's handler no second address.
        {"a new gesture takes the place of an unused one", {down(), down(), take(true), take(false)}},
        {"typed keys before a click",
         {keyDown(A), keyUp(A), keyDown(Enter), keyUp(Enter), down(), take(true), take(false)}},
        {"Enter on a link", {keyDown(Enter), take(true), keyUp(Enter), take(false)}},
        {"a held key's repeats start nothing",
         {keyDown(Enter), take(true), keyDown(Enter), take(false), keyDown(Enter), take(false), keyUp(Enter),
          keyDown(Enter), take(true)}},
        {"Space clicks a button on its release", {keyDown(Space), keyUp(Space), take(true)}},
        {"a release lost to another window", {keyDown(Enter), take(true), keyDown(Enter), take(false)}},
        {"the lost focus frees the key", {keyDown(Enter), take(true), focusLost(), keyDown(Enter), take(true)}},
        {"a click frees a held key", {keyDown(Enter), take(true), down(), take(true), keyDown(Enter), take(true)}},
        {"another key while one is held", {keyDown(Shift), take(true), keyDown(Enter), take(true)}},
    };
    for (const auto& c : cases) {
        UserGestures gestures;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            switch (step.input) {
            case Input::Down:
                gestures.buttonDown();
                break;
            case Input::KeyDown:
                gestures.keyDown(step.key);
                break;
            case Input::KeyUp:
                gestures.keyUp(step.key);
                break;
            case Input::FocusLost:
                gestures.focusLost();
                break;
            case Input::Take:
                EXPECT_EQ(gestures.takeOne(), step.leaves) << c.what << ", step " << i;
                break;
            }
        }
    }
}

} // namespace
} // namespace kistenbote::platform
