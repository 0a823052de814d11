// The tray icon against a tray host: sni_watcher.py as the desktop's
// StatusNotifierWatcher, and a bare XEmbed tray manager for the fallback.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_xembed_tray.hpp"
#include "framework/tray/tray.hpp"
#include "main_loop.hpp"
#include "sni_watcher_process.hpp"
#include "tray_fixture.hpp"

namespace tray_test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Gives each test a watcher to question about the icon. m_watcher is null until start_watcher()
// has run, and ask() and labels() dereference it, so a test starts the watcher first. An icon held
// in a local of the test body is destroyed before the fixture, hence before the watcher.
class TrayHostTest : public TrayFixture {
protected:
    // A failed ASSERT leaves only this helper, with m_watcher unchanged. On success the assignment
    // destroys a previous watcher, but only after the new one has started; a test that restarts
    // the watcher therefore kills the old one first.
    void start_watcher() {
        auto started = SniWatcherProcess::start();
        ASSERT_TRUE(started.has_value()) << started.error();
        m_watcher = std::move(*started);
    }

    /// The watcher's reply to `line`; a failed command fails the test.
    json ask(const std::string& line) {
        auto reply = m_watcher->command(line);
        if (!reply) {
            // The failure is recorded without ending the test, and the null JSON returned has size
            // 0 and iterates as empty, so a loop over the reply runs zero times.
            ADD_FAILURE() << line << ": " << reply.error();
            return json();
        }
        return *reply;
    }

    // The menu labels of one item in layout order. `item` is pasted into the command, so it is the
    // item's number as text, such as "0". An entry that has no label counts as an empty string.
    std::vector<std::string> labels(const std::string& item) {
        std::vector<std::string> result;
        for (const json& entry : ask("layout " + item)) result.push_back(entry.value("label", ""));
        return result;
    }

    // Waits for either direction of the change, within the default five seconds. The state follows
    // from events that the main loop delivers, so checking it once without running the loop could
    // read the old value.
    bool wait_for_host(const framework::TrayIcon& tray, bool shown) {
        return run_main_loop_until([&] { return tray.host_available() == shown; });
    }

    // Uses at least `count` rather than exactly: a surplus selection ends the wait too, and the
    // comparison of the whole list that follows in the tests then shows it.
    bool wait_for_selection(std::size_t count) {
        return run_main_loop_until([&] { return selected.size() >= count; });
    }

    std::unique_ptr<SniWatcherProcess> m_watcher;
};

TEST_F(TrayHostTest, RegistersTheIconWithItsImageAndMenu) {
    start_watcher();
    auto tray = build();
    ASSERT_TRUE(tray);

    const json items = ask("wait-items 1");
    ASSERT_EQ(items.size(), 1u);
    // The icon is created inside the test program itself, so the registered item must belong to
    // this very process.
    EXPECT_EQ(items[0]["pid"], getpid());

    const json properties = ask("properties 0");
    EXPECT_EQ(properties["Status"], "Active");
    EXPECT_EQ(properties["Category"], "ApplicationStatus");
    EXPECT_EQ(properties["Title"], "Velmora Clients");
    EXPECT_TRUE(properties["Id"].get<std::string>().starts_with("velmora-clients-" + pid() + "-")) << properties["Id"];
    // The host finds the image as IconName within IconThemePath.
    EXPECT_EQ(properties["IconThemePath"], tray->icon_file().parent_path().string());
    EXPECT_EQ(properties["IconName"], tray->icon_file().stem().string());

    const json layout = ask("layout 0");
    ASSERT_EQ(layout.size(), 2u) << layout;
    EXPECT_EQ(layout[0]["label"], "Show");
    EXPECT_EQ(layout[1]["label"], "Quit");
    for (const json& entry : layout) {
        EXPECT_EQ(entry["type"], "standard") << entry;
        EXPECT_EQ(entry["enabled"], true) << entry;
        EXPECT_EQ(entry["visible"], true) << entry;
    }

    EXPECT_TRUE(wait_for_host(*tray, true));
    // The callback ran once with true: neither an initial false nor a repeated true may appear in
    // the list.
    EXPECT_EQ(host_changes, std::vector<bool>{true});
}

TEST_F(TrayHostTest, AsksForAttentionWithItsAttentionImageAndStopsAgain) {
    start_watcher();
    // The attention image: the test image upside down, so that the two files differ.
    std::vector<std::uint8_t> attention(m_icon.rbegin(), m_icon.rend());
    auto settings_with_attention = settings();
    settings_with_attention.attention_icon_rgba = attention;
    auto built = framework::TrayIcon::build(std::move(settings_with_attention));
    ASSERT_TRUE(built) << built.error();
    auto& tray = *built;
    ask("wait-items 1");

    // Copied before the icon is reset below, because the path is still needed to check that the
    // file is gone.
    const std::filesystem::path attention_file = tray->attention_icon_file();
    ASSERT_FALSE(attention_file.empty());
    EXPECT_EQ(attention_file.parent_path(), tray->icon_file().parent_path()) << "one IconThemePath for both";
    EXPECT_TRUE(std::filesystem::exists(attention_file));
    json properties = ask("properties 0");
    EXPECT_EQ(properties["Status"], "Active");
    EXPECT_EQ(properties["AttentionIconName"], attention_file.stem().string());

    tray->set_attention(true);
    // The new status reaches the watcher over D-Bus some time after set_attention() returns, so
    // the property is asked for repeatedly until it changes.
    ASSERT_TRUE(run_main_loop_until([&] { return ask("properties 0")["Status"] == "NeedsAttention"; }));
    properties = ask("properties 0");
    EXPECT_EQ(properties["IconName"], tray->icon_file().stem().string()) << "the plain image stays the icon";
    EXPECT_EQ(properties["AttentionIconName"], attention_file.stem().string());

    tray->set_attention(false);
    ASSERT_TRUE(run_main_loop_until([&] { return ask("properties 0")["Status"] == "Active"; }));

    tray.reset();
    // Both images share one directory, so its removal shows that neither file was left in it.
    EXPECT_FALSE(std::filesystem::exists(attention_file));
    EXPECT_FALSE(std::filesystem::exists(attention_file.parent_path()));
}

TEST_F(TrayHostTest, AnIconWithoutAnAttentionImageStillAsksForAttention) {
    start_watcher();
    auto tray = build();
    ASSERT_TRUE(tray);
    ask("wait-items 1");
    // An empty path is how the icon says that no attention image was given; the status must change
    // regardless.
    EXPECT_TRUE(tray->attention_icon_file().empty());
    tray->set_attention(true);
    EXPECT_TRUE(run_main_loop_until([&] { return ask("properties 0")["Status"] == "NeedsAttention"; }));
}

TEST_F(TrayHostTest, ReportsEachClickedItemById) {
    start_watcher();
    auto tray = build();
    ASSERT_TRUE(tray);
    ask("wait-items 1");

    // Each click is waited for before the next is sent, which fixes the expected order. The third
    // click repeats the first item, so a selection must be reported again even when its id was
    // seen before.
    ask("click 0 Show");
    ASSERT_TRUE(wait_for_selection(1));
    ask("click 0 Quit");
    ASSERT_TRUE(wait_for_selection(2));
    ask("click 0 Show");
    ASSERT_TRUE(wait_for_selection(3));
    EXPECT_EQ(selected, (std::vector<std::string>{"show", "quit", "show"}));
}

TEST_F(TrayHostTest, ExportsADisabledItemAsDisabledAndIgnoresClicksOnIt) {
    start_watcher();
    auto tray = build({{.id = "show", .label = "Show", .enabled = false}, {.id = "quit", .label = "Quit"}});
    ASSERT_TRUE(tray);
    ask("wait-items 1");

    const json layout = ask("layout 0");
    ASSERT_EQ(layout.size(), 2u);
    EXPECT_EQ(layout[0]["enabled"], false);
    EXPECT_EQ(layout[1]["enabled"], true);

    // The disabled item is clicked first and the enabled one second. Once "quit" has arrived, an
    // earlier "show" should have arrived as well, and the extra 100 ms leaves room for a late one.
    // The list must then hold "quit" alone.
    ask("click 0 Show");
    ask("click 0 Quit");
    ASSERT_TRUE(wait_for_selection(1));
    run_main_loop_for(100ms);
    EXPECT_EQ(selected, std::vector<std::string>{"quit"});
}

TEST_F(TrayHostTest, ExportsAReplacedMenuWithSeparatorsCheckItemsAndLiteralUnderscores) {
    using Kind = framework::MenuItem::Kind;
    start_watcher();
    auto tray = build();
    ASSERT_TRUE(tray);
    ask("wait-items 1");

    // Replaces the two-item menu on a live icon. The six entries cover a disabled line, a label
    // with an underscore and markup characters, a separator, a check item in each state and a
    // plain item, and the checks below address them by position, 0 to 5.
    ASSERT_TRUE(tray->set_menu({
        {.id = "status", .label = "2 of 3 connected", .enabled = false},
        {.id = "first", .label = "web_1 & <b>db</b>"},
        {.kind = Kind::separator},
        {.id = "login", .label = "Start at login", .kind = Kind::check, .checked = true},
        {.id = "off", .label = "Off", .kind = Kind::check, .checked = false},
        {.id = "quit", .label = "Quit"},
    }));
    tray->set_title("Velmora Clients — 2 of 3 connected");

    const json layout = ask("layout 0");
    ASSERT_EQ(layout.size(), 6u) << layout;
    EXPECT_EQ(layout[0]["enabled"], false);
    // dbusmenu marks a mnemonic with "_" and writes a literal one as "__".
    EXPECT_EQ(layout[1]["label"], "web__1 & <b>db</b>");
    EXPECT_EQ(layout[2]["type"], "separator");
    EXPECT_EQ(layout[3]["toggle-type"], "checkmark");
    EXPECT_EQ(layout[3]["toggle-state"], 1);
    EXPECT_EQ(layout[4]["toggle-state"], 0);
    // A plain item has an empty toggle type, which tells it apart from an unchecked check item,
    // whose toggle state is 0.
    EXPECT_EQ(layout[5]["toggle-type"], "");
    EXPECT_EQ(ask("properties 0")["Title"], "Velmora Clients — 2 of 3 connected");

    // Clicks reach the new items by their ids; the separator and the disabled line stay inert.
    ask("click-id 0 " + std::to_string(layout[2]["id"].get<int>()));
    // The ids are read from the layout exported after set_menu(), since those of the first menu
    // need not apply any more. The separator has no label to click by, which is why these clicks
    // go by id. The live item comes last, so its selection marks the point where the two inert
    // clicks have been sent.
    ask("click-id 0 " + std::to_string(layout[0]["id"].get<int>()));
    ask("click-id 0 " + std::to_string(layout[3]["id"].get<int>()));
    ASSERT_TRUE(wait_for_selection(1));
    run_main_loop_for(100ms);
    EXPECT_EQ(selected, std::vector<std::string>{"login"});

    // Back to the first menu, as after a sign-out.
    ASSERT_TRUE(tray->set_menu(show_quit_menu()));
    EXPECT_EQ(labels("0"), (std::vector<std::string>{"Show", "Quit"}));
    // An empty menu is refused with an error, and the menu exported before it must stay in place.
    EXPECT_FALSE(tray->set_menu({}).has_value());
    EXPECT_EQ(labels("0"), (std::vector<std::string>{"Show", "Quit"})) << "a refused menu changes nothing";
}

TEST_F(TrayHostTest, ExportsRadioItemsWhoseMarksMoveOnlyWithTheNextMenu) {
    using Kind = framework::MenuItem::Kind;
    start_watcher();
    auto tray = build({
        {.id = "account:1", .label = "Home", .kind = Kind::radio, .checked = true},
        {.id = "account:2", .label = "Work", .kind = Kind::radio, .checked = false},
        {.kind = Kind::separator},
        {.id = "quit", .label = "Quit"},
    });
    ASSERT_TRUE(tray);
    ask("wait-items 1");
    // Pairs each radio entry's label with its mark, 1 for set and 0 for clear, and skips the
    // separator and the plain item. It asks the watcher anew on each call, so it reflects the menu
    // as exported at that moment.
    const auto states = [&] {
        std::vector<std::pair<std::string, int>> result;
        for (const json& entry : ask("layout 0")) {
            if (entry["toggle-type"] == "radio")
                result.emplace_back(entry["label"].get<std::string>(), entry["toggle-state"].get<int>());
        }
        return result;
    };
    using States = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(states(), (States{{"Home", 1}, {"Work", 0}}));

    // Chosen, either one reports its id; GTK's own flip of the mark is undone.
    ask("click 0 Work");
    ASSERT_TRUE(wait_for_selection(1));
    ask("click 0 Home");
    ASSERT_TRUE(wait_for_selection(2));
    // Gives the main loop time to deliver any mark change or surplus selection that the clicks
    // caused before both are compared. Home was set when the menu was built and must still be,
    // although Work was chosen in between.
    run_main_loop_for(100ms);
    EXPECT_EQ(selected, (std::vector<std::string>{"account:2", "account:1"}));
    EXPECT_EQ(states(), (States{{"Home", 1}, {"Work", 0}}));

    // The next menu moves the mark, and may leave none.
    ASSERT_TRUE(tray->set_menu({
        {.id = "account:1", .label = "Home", .kind = Kind::radio, .checked = false},
        {.id = "account:2", .label = "Work", .kind = Kind::radio, .checked = true},
    }));
    EXPECT_EQ(states(), (States{{"Home", 0}, {"Work", 1}}));
    ASSERT_TRUE(tray->set_menu({
        {.id = "account:1", .label = "Home", .kind = Kind::radio},
        {.id = "account:2", .label = "Work", .kind = Kind::radio},
    }));
    // Neither item sets `checked`, and both marks come out clear: a radio group with no choice is
    // a valid menu.
    EXPECT_EQ(states(), (States{{"Home", 0}, {"Work", 0}}));
}

TEST_F(TrayHostTest, KeepsAMenuSetAgainUnchangedButPutsBackACheckMarkAClickMoved) {
    using Kind = framework::MenuItem::Kind;
    const std::vector<framework::MenuItem> menu{
        {.id = "login", .label = "Start at login", .kind = Kind::check, .checked = true},
        {.id = "quit", .label = "Quit"},
    };
    start_watcher();
    auto tray = build(menu);
    ASSERT_TRUE(tray);
    ask("wait-items 1");
    // The ids of the exported entries serve as their identity: equal lists mean the items were
    // kept, different lists mean they were built again.
    const auto ids = [&] {
        std::vector<int> result;
        for (const json& entry : ask("layout 0")) result.push_back(entry["id"].get<int>());
        return result;
    };
    // Taken before anything is set again, as the reference for both comparisons below.
    const auto exported = ids();

    // The same menu and title again: the exported items stay as they are.
    ASSERT_TRUE(tray->set_menu(menu));
    tray->set_title("Velmora Clients");
    tray->set_title("Velmora Clients");
    EXPECT_EQ(ids(), exported);

    // A click flips GTK's mark; the program's same menu puts it back.
    ask("click 0 Start at login");
    ASSERT_TRUE(wait_for_selection(1));
    // The menu equals the one set last, so comparing menus alone would change nothing. The click
    // has moved the mark away from `checked = true`, and that difference has to be enough to
    // export the items anew.
    ASSERT_TRUE(tray->set_menu(menu));
    const json layout = ask("layout 0");
    // New ids show that the items were replaced, and the mark is back at 1 as the menu says.
    EXPECT_NE(ids(), exported);
    EXPECT_EQ(layout[0]["toggle-state"], 1) << layout;
}

TEST_F(TrayHostTest, FollowsTheWatcherGoingAwayAndComingBack) {
    start_watcher();
    auto tray = build();
    ASSERT_TRUE(tray);
    ASSERT_TRUE(wait_for_host(*tray, true));

    // Only the watcher's service goes away here; its process keeps running and still takes the
    // "start" command below. The test with a killed process covers the other case.
    ask("stop");
    ASSERT_TRUE(wait_for_host(*tray, false));
    EXPECT_EQ(host_changes, (std::vector<bool>{true, false}));

    // Registering again is up to the icon: no one asks it to.
    ask("start");
    ASSERT_EQ(ask("wait-items 1").size(), 1u);
    ASSERT_TRUE(wait_for_host(*tray, true));
    // One entry per change and in order: present, gone, present again. A repeated value would mean
    // that the callback ran without a change.
    EXPECT_EQ(host_changes, (std::vector<bool>{true, false, true}));

    EXPECT_EQ(labels("0"), (std::vector<std::string>{"Show", "Quit"}));
    ask("click 0 Show");
    ASSERT_TRUE(wait_for_selection(1));
    EXPECT_EQ(selected, std::vector<std::string>{"show"});
}

TEST_F(TrayHostTest, RegistersWithARestartedWatcherProcess) {
    start_watcher();
    auto tray = build();
    ASSERT_TRUE(tray);
    ASSERT_TRUE(wait_for_host(*tray, true));

    // Ends the whole process, so nothing can answer commands until start_watcher() has put a new
    // one in its place. The icon stays alive throughout and has to register with a watcher that
    // knows nothing of it.
    m_watcher->kill();
    ASSERT_TRUE(wait_for_host(*tray, false));

    start_watcher();
    ASSERT_EQ(ask("wait-items 1").size(), 1u);
    ASSERT_TRUE(wait_for_host(*tray, true));
    // Names the item by the process that owns it instead of by its position in the watcher's list.
    ask("click pid=" + pid() + " Quit");
    ASSERT_TRUE(wait_for_selection(1));
    EXPECT_EQ(selected, std::vector<std::string>{"quit"});
}

TEST_F(TrayHostTest, BuildsTheIndicatorAgainWhenARegistrationGetsLost) {
    start_watcher();
    // Must come before build(), because it has to be in force when the icon first registers.
    ask("hold-registrations 1");
    auto tray = build();
    ASSERT_TRUE(tray);

    // Goes to command() directly, so that a failure stops the test here with its own message;
    // ask() would record it and carry on.
    auto items = m_watcher->command("wait-items 1 10000");
    ASSERT_TRUE(items.has_value()) << "the icon never registered again: " << items.error();
    ASSERT_EQ(items->size(), 1u);
    ASSERT_TRUE(wait_for_host(*tray, true));
    EXPECT_EQ(labels("0"), (std::vector<std::string>{"Show", "Quit"}));
    ask("click 0 Show");
    ASSERT_TRUE(wait_for_selection(1));
    EXPECT_EQ(selected, std::vector<std::string>{"show"});
}

TEST_F(TrayHostTest, RegistersWhenTheWatcherStartsLater) {
    auto tray = build();
    ASSERT_TRUE(tray);
    // Time in which a host could wrongly be reported. With no watcher running, the state must stay
    // false and the callback must not run at all, not even with false.
    run_main_loop_for(300ms);
    EXPECT_FALSE(tray->host_available());
    EXPECT_TRUE(host_changes.empty());

    start_watcher();
    ASSERT_EQ(ask("wait-items 1").size(), 1u);
    ASSERT_TRUE(wait_for_host(*tray, true));
    EXPECT_EQ(labels("0"), (std::vector<std::string>{"Show", "Quit"}));
}

TEST_F(TrayHostTest, TwoIconsInOneProcessRegisterSeparately) {
    start_watcher();
    auto first = build({{.id = "first", .label = "First"}});
    auto second = build({{.id = "second", .label = "Second"}});
    ASSERT_TRUE(first && second);

    const json items = ask("wait-items 2");
    ASSERT_EQ(items.size(), 2u);
    // Items of one process share its pid, so the object path is what tells them apart.
    EXPECT_NE(items[0]["path"], items[1]["path"]);
    std::vector<std::string> all_labels;
    for (const char* item : {"0", "1"}) {
        for (const std::string& label : labels(item)) all_labels.push_back(label);
    }
    // Which icon registers first is not fixed, so the labels are sorted before they are compared.
    std::sort(all_labels.begin(), all_labels.end());
    EXPECT_EQ(all_labels, (std::vector<std::string>{"First", "Second"}));
}

TEST_F(TrayHostTest, DestroyingTheIconWithdrawsItFromTheBus) {
    start_watcher();
    auto tray = build();
    ASSERT_TRUE(tray);
    ask("wait-items 1");
    ASSERT_TRUE(wait_for_host(*tray, true));

    tray.reset();
    run_main_loop_for(100ms);
    // Here the error is the expected outcome, so the command bypasses ask(), which would fail the
    // test. The dump() in the message is evaluated only when the check fails, which is when a
    // value exists.
    auto properties = m_watcher->command("properties 0");
    EXPECT_FALSE(properties.has_value()) << "the item still answers: " << properties->dump();
    EXPECT_EQ(host_changes, std::vector<bool>{true}) << "no callback after destruction";
}

TEST_F(TrayHostTest, CountsAnXembedTrayAsAHostWhenNoWatcherRuns) {
    auto tray = build();
    ASSERT_TRUE(tray);
    // Shows that the icon finds no host by itself, so that the change below can only come from the
    // fake tray.
    run_main_loop_for(200ms);
    EXPECT_FALSE(tray->host_available());

    auto xembed_tray = std::make_unique<FakeXembedTray>();
    ASSERT_TRUE(wait_for_host(*tray, true));
    xembed_tray.reset();
    ASSERT_TRUE(wait_for_host(*tray, false));
    EXPECT_EQ(host_changes, (std::vector<bool>{true, false}));

    // A tray that is already there when the icon is built counts at once.
    xembed_tray = std::make_unique<FakeXembedTray>();
    run_main_loop_for(100ms);
    auto later = build();
    ASSERT_TRUE(later);
    // Checked without waiting: build() itself has to find the existing tray, where the first icon
    // learned of it from a later change.
    EXPECT_TRUE(later->host_available());
}

}  // namespace
}  // namespace tray_test
