// A print window shows once, with its own title, before its print dialog; a
// window opened only to reach an outside address never stays.
#include "platform/popup_start.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kistenbote::platform {
namespace {

// Each event names one call on PopupStart; Titled and Untitled both go to titled(), with true for
// a page that has a title and false for an empty one.
enum class Event { Titled, Untitled, Waited, PrintAsked, LeftForOutside };

// One call and the Steps that this call alone must return, not everything asked for so far.
struct Step {
    Event event;
    PopupStart::Steps steps;
};

// Aggregate initialisation leaves every flag not named here false, so Nothing has all flags false
// and Show asks for nothing but showing.
constexpr PopupStart::Steps Nothing{}, Show{.show = true}, ShowAndPrint{.show = true, .print = true},
    Print{.print = true}, Close{.close = true};

TEST(PopupStart, ShowsTitledThenPrints)
{
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"a print document: print asked before its title",
         {{Event::PrintAsked, Nothing}, {Event::Titled, ShowAndPrint}, {Event::Waited, Nothing}}},
        {"titled before it prints", {{Event::Titled, Show}, {Event::PrintAsked, Print}, {Event::Waited, Nothing}}},
        {"asked twice before it shows: one dialog",
         {{Event::PrintAsked, Nothing}, {Event::PrintAsked, Nothing}, {Event::Titled, ShowAndPrint}}},
        {"printed again later", {{Event::Titled, Show}, {Event::PrintAsked, Print}, {Event::PrintAsked, Print}}},
        {"a new title after it shows", {{Event::Titled, Show}, {Event::Titled, Nothing}}},
        {"an empty title does not show it", {{Event::Untitled, Nothing}, {Event::Waited, Show}}},
        {"no title in time: it shows, then prints",
         {{Event::PrintAsked, Nothing}, {Event::Waited, ShowAndPrint}, {Event::Titled, Nothing}}},
        {"window.open('') then an outside address", {{Event::LeftForOutside, Close}}},
        {"shown blank, then an outside address", {{Event::Waited, Show}, {Event::LeftForOutside, Close}}},
        {"a print document's outside link keeps it",
         {{Event::Titled, Show}, {Event::Untitled, Nothing}, {Event::LeftForOutside, Nothing}}},
    };
    // A fresh PopupStart per case, so no state carries from one sequence into the next. In "asked
    // twice before it shows", the two printAsked calls return Nothing and the title then returns
    // ShowAndPrint once: one dialog, not two.
    for (const auto& c : cases) {
        PopupStart start;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            PopupStart::Steps got;
            // Each event maps to exactly one call, and that call's result is compared before the
            // next event is fed in.
            switch (c.steps[i].event) {
            case Event::Titled:
                got = start.titled(true);
                break;
            case Event::Untitled:
                got = start.titled(false);
                break;
            case Event::Waited:
                got = start.waited();
                break;
            case Event::PrintAsked:
                got = start.printAsked();
                break;
            case Event::LeftForOutside:
                got = start.leftForOutside();
                break;
            }
            // The message names the case and the step index and spells out all three flags, so a
            // failing step shows what the call actually returned.
            EXPECT_EQ(got, c.steps[i].steps) << c.what << ", step " << i << ": show " << got.show << " print "
                                             << got.print << " close " << got.close;
        }
    }
}

} // namespace
} // namespace kistenbote::platform
