#include "lib/commands/commands.hpp"

#include <array>
#include <charconv>
#include <exception>
#include <filesystem>

#include "desktop_notifications/desktop_notifications.hpp"
#include "file_export/export_file.hpp"
#include "framework/settings/settings_store_location.hpp"
#include "history/history_location.hpp"
#include "identity/app_identity.hpp"
#include "kept_list/kept_list.hpp"
#include "kept_list/kept_list_location.hpp"
#include "velmora/peer_list/peer_list_reader.hpp"
#include "peer_actions/peer_host.hpp"
#include "peer_actions/terminal.hpp"
#include "platform/environment.hpp"
#include "token_store/token_store.hpp"
#include "velmora/api/connection_problem.hpp"
#include "velmora/api/http_engine.hpp"
#include "velmora/api/management_commands.hpp"

namespace shell {
namespace {

constexpr std::array<std::string_view, 2> url_and_token{"apiUrl", "token"};
constexpr std::array<std::string_view, 1> url_only{"apiUrl"};
constexpr std::array<std::string_view, 2> url_and_account{"apiUrl", "account"};
constexpr std::array<std::string_view, 3> url_account_and_token{"apiUrl", "account", "token"};
constexpr std::array<std::string_view, 4> url_account_peers_and_time{"apiUrl", "account", "peers", "at?"};
constexpr std::array<std::string_view, 3> url_account_and_time{"apiUrl", "account", "at?"};
constexpr std::array<std::string_view, 5> tray_summary{"connected", "total", "favorites", "accounts", "asOf"};
constexpr std::array<std::string_view, 2> health_and_since{"health", "since"};
constexpr std::array<std::string_view, 2> summary_and_body{"summary", "body"};
constexpr std::array<std::string_view, 5> history_of_peer{"apiUrl", "account", "peer", "from", "to"};
constexpr std::array<std::string_view, 5> history_event_page{"apiUrl", "account", "before", "limit", "name"};
constexpr std::array<std::string_view, 1> host_only{"host"};
constexpr std::array<std::string_view, 3> host_user_port{"host", "user?", "port?"};
constexpr std::array<std::string_view, 2> name_and_text{"suggestedName", "text"};
constexpr std::array<std::string_view, 0> no_arguments{};
constexpr std::array<std::string_view, 1> settings_file{"settingsFile"};

std::string json_string(std::string_view text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void answer_null_or_reject(std::expected<void, std::string> done, framework::Reply& reply) {
    if (done)
        reply.resolve("null");
    else
        reply.reject(done.error());
}

/// A token as a JSON string, null when the keyring holds none.
void answer_token(const std::expected<std::optional<std::string>, std::string>& token, framework::Reply& reply) {
    if (!token)
        reply.reject(token.error());
    else if (!*token)
        reply.resolve("null");
    else
        reply.resolve(json_string(**token));
}

// The management commands complete wherever the HTTP engine runs its completions.
velmora::Completion answer_with(framework::Reply reply) {
    return [reply = std::move(reply)](velmora::CommandResult result) mutable {
        if (result)
            reply.resolve(std::move(*result));
        else
            reply.reject(result.error().text());
    };
}

void fetch_peers_body(const CommandServices& services, std::vector<std::string> arguments, framework::Reply& reply) {
    velmora::fetch_peers(services.http, std::move(arguments[0]), std::move(arguments[1]),
                         answer_with(std::move(reply)));
}

void test_connection_body(const CommandServices& services, std::vector<std::string> arguments,
                          framework::Reply& reply) {
    velmora::test_connection(services.http, std::move(arguments[0]), std::move(arguments[1]),
                             answer_with(std::move(reply)));
}

// Blocks its worker for at most the probe's time-out; asked only after a
// failure that says nothing of its reason.
void connection_problem_body(const CommandServices&, std::vector<std::string> arguments, framework::Reply& reply) {
    reply.resolve(json_string(velmora::connection_problem_name(velmora::connection_problem(arguments[0]))));
}

void get_server_name_body(const CommandServices&, std::vector<std::string> arguments, framework::Reply& reply) {
    reply.resolve(json_string(velmora::get_server_name(arguments[0])));
}

void store_token_body(const CommandServices&, std::vector<std::string> arguments, framework::Reply& reply) {
    answer_null_or_reject(token_store::store_token(arguments[0], arguments[1]), reply);
}

void load_token_body(const CommandServices&, std::vector<std::string> arguments, framework::Reply& reply) {
    answer_token(token_store::load_token(arguments[0]), reply);
}

void delete_token_body(const CommandServices&, std::vector<std::string> arguments, framework::Reply& reply) {
    answer_null_or_reject(token_store::delete_token(arguments[0]), reply);
}

// A further account at a URL: its token has an item of its own.
void store_account_token_body(const CommandServices&, std::vector<std::string> arguments, framework::Reply& reply) {
    answer_null_or_reject(token_store::store_account_token(arguments[0], arguments[1], arguments[2]), reply);
}

void load_account_token_body(const CommandServices&, std::vector<std::string> arguments, framework::Reply& reply) {
    answer_token(token_store::load_account_token(arguments[0], arguments[1]), reply);
}

void delete_account_token_body(const CommandServices&, std::vector<std::string> arguments, framework::Reply& reply) {
    answer_null_or_reject(token_store::delete_account_token(arguments[0], arguments[1]), reply);
}

// The kept list: its calls come from the page one at a time (the page
// waits for each answer before the next call), so a save sent before a
// sign-out cannot overtake the deletion that follows it. The URL and the
// account lead the arguments of each.
/// The kept list's file for the URL and account that lead `arguments`, or
/// none once `reply` is rejected with the reason.
std::optional<std::filesystem::path> kept_list_file_of(const CommandServices& services,
                                                       const std::vector<std::string>& arguments,
                                                       framework::Reply& reply) {
    auto file = kept_list::kept_list_file(services.environment, identity::identifier, arguments[0], arguments[1]);
    if (file) return std::move(*file);
    reply.reject(file.error());
    return std::nullopt;
}

void load_kept_list_body(const CommandServices& services, std::vector<std::string> arguments,
                         framework::Reply& reply) {
    const auto file = kept_list_file_of(services, arguments, reply);
    if (!file) return;
    auto kept = kept_list::load_kept_list(*file, arguments[0], arguments[1]);
    reply.resolve(kept ? std::move(*kept) : std::string("null"));
}

void delete_kept_list_body(const CommandServices& services, std::vector<std::string> arguments,
                           framework::Reply& reply) {
    const auto file = kept_list_file_of(services, arguments, reply);
    if (!file) return;
    answer_null_or_reject(kept_list::delete_kept_list(*file), reply);
}

// The history: file work on the worker the body runs on, one call at a
// time per account's file (the store's lock), so that a record and a
// deletion never interleave.
std::optional<std::filesystem::path> history_file_of(const CommandServices& services,
                                                     const std::vector<std::string>& arguments,
                                                     framework::Reply& reply) {
    auto file = history::history_file(services.environment, identity::identifier, arguments[0], arguments[1]);
    if (file) return std::move(*file);
    reply.reject(file.error());
    return std::nullopt;
}

/// Decimal text as a whole number, or none.
std::optional<std::int64_t> whole_number(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

/// The argument `name` of `command` as ms since the epoch, or none once `reply` is rejected.
std::optional<std::int64_t> time_argument(std::string_view command, std::string_view name, std::string_view text,
                                          framework::Reply& reply) {
    if (auto value = whole_number(text)) return value;
    reply.reject("command " + std::string(command) + ": argument `" + std::string(name) +
                 "` must be a time in ms since the epoch, not " + json_string(text));
    return std::nullopt;
}

// A kept answer's time, the last argument: "" for an answer kept but not
// recorded in the history.
struct KeptAnswerTime {
    bool valid = false;
    std::optional<std::int64_t> at;
};

KeptAnswerTime kept_answer_time(std::string_view command, std::string_view text, framework::Reply& reply) {
    if (text.empty()) return {true, std::nullopt};
    auto at = time_argument(command, "at", text, reply);
    return {at.has_value(), at};
}

/// Answers a kept answer: recorded in the account's history when it has a
/// time. A failure rejects, so that the page sends the answer again.
void answer_kept(const CommandServices& services, const std::vector<std::string>& arguments,
                 std::optional<std::int64_t> at, const velmora::PeerListReading& reading, framework::Reply& reply) {
    if (at) {
        const auto history_file = history_file_of(services, arguments, reply);
        if (!history_file) return;
        if (auto recorded = services.history->record(*history_file, *at, reading); !recorded)
            return reply.reject(recorded.error());
    }
    reply.resolve("null");
}

/// Keeps an answer as the account's kept list and in its history, the list
/// read once for both.
void save_kept_list_body(const CommandServices& services, std::vector<std::string> arguments,
                         framework::Reply& reply) {
    const auto kept_file = kept_list_file_of(services, arguments, reply);
    if (!kept_file) return;
    const auto time = kept_answer_time("save_kept_list", arguments[3], reply);
    if (!time.valid) return;
    const auto reading = velmora::read_peer_list(arguments[2]);
    if (auto kept = kept_list::save_kept_list(*kept_file, arguments[0], arguments[1], arguments[2], reading); !kept)
        return reply.reject(kept.error());
    answer_kept(services, arguments, time.at, reading, reply);
}

/// The answer is the very text kept last: the kept list's time moves on,
/// and the history records the list from the file.
void renew_kept_list_body(const CommandServices& services, std::vector<std::string> arguments,
                          framework::Reply& reply) {
    const auto kept_file = kept_list_file_of(services, arguments, reply);
    if (!kept_file) return;
    const auto time = kept_answer_time("renew_kept_list", arguments[2], reply);
    if (!time.valid) return;
    const auto peers = kept_list::renew_kept_list(*kept_file, arguments[0], arguments[1]);
    if (!peers) return reply.reject(peers.error());
    answer_kept(services, arguments, time.at, *peers, reply);
}

void peer_history_body(const CommandServices& services, std::vector<std::string> arguments,
                       framework::Reply& reply) {
    const auto file = history_file_of(services, arguments, reply);
    if (!file) return;
    const auto from = time_argument("peer_history", "from", arguments[3], reply);
    if (!from) return;
    const auto to = time_argument("peer_history", "to", arguments[4], reply);
    if (!to) return;
    auto history = services.history->peer_history(*file, arguments[2], *from, *to);
    if (history)
        reply.resolve(history::peer_history_json(*history));
    else
        reply.reject(history.error());
}

void history_events_body(const CommandServices& services, std::vector<std::string> arguments,
                         framework::Reply& reply) {
    const auto file = history_file_of(services, arguments, reply);
    if (!file) return;
    std::optional<std::int64_t> before;
    if (!arguments[2].empty()) {
        before = time_argument("history_events", "before", arguments[2], reply);
        if (!before) return;
    }
    const auto limit = whole_number(arguments[3]);
    if (!limit || *limit < 0 || *limit > static_cast<std::int64_t>(history::max_event_page)) {
        reply.reject("command history_events: argument `limit` must be a whole number from 0 to " +
                     std::to_string(history::max_event_page) + ", not " + json_string(arguments[3]));
        return;
    }
    auto page = services.history->events(*file, before, static_cast<std::size_t>(*limit), arguments[4]);
    if (page)
        reply.resolve(history::event_page_json(*page));
    else
        reply.reject(page.error());
}

void delete_history_body(const CommandServices& services, std::vector<std::string> arguments,
                         framework::Reply& reply) {
    const auto file = history_file_of(services, arguments, reply);
    if (!file) return;
    answer_null_or_reject(services.history->remove(*file), reply);
}

// The page waits for each answer before it sends the next summary, so
// answering only after handing the summary on keeps them in order.
void update_tray_body(const CommandServices& services, std::vector<std::string> arguments, framework::Reply& reply) {
    auto summary =
        quick_menu::parse_tray_summary(arguments[0], arguments[1], arguments[2], arguments[3], arguments[4]);
    if (!summary) {
        reply.reject("command update_tray: " + summary.error());
        return;
    }
    services.show_tray_summary(std::move(*summary));
    reply.resolve("null");
}

// Apart from the summary: a token can be rejected before any list arrived.
void update_tray_health_body(const CommandServices& services, std::vector<std::string> arguments,
                             framework::Reply& reply) {
    auto health = quick_menu::parse_tray_health(arguments[0], arguments[1]);
    if (!health) {
        reply.reject("command update_tray_health: " + health.error());
        return;
    }
    services.show_tray_health(std::move(*health));
    reply.resolve("null");
}

void clear_tray_body(const CommandServices& services, std::vector<std::string>, framework::Reply& reply) {
    services.show_tray_summary(std::nullopt);
    reply.resolve("null");
}

void show_notification_body(const CommandServices& services, std::vector<std::string> arguments,
                            framework::Reply& reply) {
    if (!services.notifications) {
        reply.reject("Desktop notifications are not available");
        return;
    }
    answer_null_or_reject(services.notifications->show(arguments[0], arguments[1]), reply);
}

// Peer actions: the host is the server's text, checked again here whatever
// the page checked, and it reaches ssh and the terminal as one argument.
void find_terminal_body(const CommandServices& services, std::vector<std::string>, framework::Reply& reply) {
    auto terminal =
        peer_actions::terminal_command(services.environment, peer_actions::path_lookup(services.environment));
    // A refused $TERMINAL leaves the page not knowing, so that opening SSH shows why.
    if (!terminal) {
        reply.reject(terminal.error());
        return;
    }
    reply.resolve(*terminal ? json_string((*terminal)->front()) : std::string("null"));
}

void open_ssh_in_terminal_body(const CommandServices& services, std::vector<std::string> arguments,
                               framework::Reply& reply) {
    // The host, user and port first: a hostile one is refused whether or not a terminal is there.
    if (auto problem = peer_actions::host_problem(arguments[0])) {
        reply.reject(*problem);
        return;
    }
    if (auto problem = arguments[1].empty() ? std::nullopt : peer_actions::ssh_user_problem(arguments[1])) {
        reply.reject(*problem);
        return;
    }
    if (auto problem = arguments[2].empty() ? std::nullopt : peer_actions::ssh_port_problem(arguments[2])) {
        reply.reject(*problem);
        return;
    }
    auto terminal =
        peer_actions::terminal_command(services.environment, peer_actions::path_lookup(services.environment));
    if (!terminal) {
        reply.reject(terminal.error());
        return;
    }
    if (!*terminal) {
        reply.reject("No terminal found");
        return;
    }
    auto argv = peer_actions::ssh_in_terminal(std::move(**terminal), arguments[0], arguments[1], arguments[2]);
    if (!argv) {
        reply.reject(argv.error());
        return;
    }
    answer_null_or_reject(peer_actions::start_detached(*argv), reply);
}

void open_in_browser_body(const CommandServices& services, std::vector<std::string> arguments,
                          framework::Reply& reply) {
    if (auto problem = peer_actions::host_problem(arguments[0])) {
        reply.reject(*problem);
        return;
    }
    services.open_uri("http://" + arguments[0] + "/", std::move(reply));
}

void desktop_color_scheme_body(const CommandServices& services, std::vector<std::string>, framework::Reply& reply) {
    services.desktop_color_scheme(std::move(reply));
}

// "About": the build's identity, and where the settings file the page opens
// as `settingsFile` and the kept lists are for this user.
void app_about_body(const CommandServices& services, std::vector<std::string> arguments, framework::Reply& reply) {
    auto settings = framework::resolve_store_path(services.environment, identity::identifier, arguments[0]);
    if (!settings) {
        reply.reject(settings.error());
        return;
    }
    auto kept_lists = kept_list::kept_list_folder(services.environment, identity::identifier);
    if (!kept_lists) {
        reply.reject(kept_lists.error());
        return;
    }
    const nlohmann::json about{{"version", identity::version},
                               {"license", identity::license},
                               {"homepage", identity::homepage},
                               {"settings", settings->string()},
                               {"keptLists", kept_lists->string()}};
    // A path need not be UTF-8: what is not is shown replaced.
    reply.resolve(about.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// An export of the shown peers: the page has written the text; here the user
// chooses the file, in a dialog that the page's call waits on, and it is
// written once chosen. Answers the path written, or null when cancelled.
void export_to_file_body(const CommandServices& services, std::vector<std::string> arguments, framework::Reply& reply) {
    auto offer = file_export::save_offer(arguments[0], services.environment);
    if (!offer) {
        reply.reject(offer.error());
        return;
    }
    services.choose_save_path(std::move(*offer), [reply = std::move(reply), text = std::move(arguments[1]),
                                                  environment = services.environment](auto chosen) mutable {
        if (!chosen) {
            reply.reject(chosen.error());
        } else if (!*chosen) {
            reply.resolve("null");
        } else if (auto written = file_export::write_export(**chosen, text, environment); !written) {
            reply.reject(written.error());
        } else {
            reply.resolve(json_string((*chosen)->string()));
        }
    });
}

constexpr std::array commands{
    // Management: the account's peer list from its API, the server's name
    // from the URL alone, and why a URL cannot be reached.
    Command{"fetch_peers", url_and_token, fetch_peers_body},
    Command{"get_server_name", url_and_token, get_server_name_body},
    Command{"test_connection", url_and_token, test_connection_body},
    Command{"connection_problem", url_only, connection_problem_body},
    // Tokens: the access token of the first account at an API URL, in the
    // secret store.
    Command{"store_token", url_and_token, store_token_body, Lane::keyring},
    Command{"load_token", url_only, load_token_body, Lane::keyring},
    Command{"delete_token", url_only, delete_token_body, Lane::keyring},
    // Account tokens: each further account at a URL has an item of its own.
    Command{"store_account_token", url_account_and_token, store_account_token_body, Lane::keyring},
    Command{"load_account_token", url_and_account, load_account_token_body, Lane::keyring},
    Command{"delete_account_token", url_and_account, delete_account_token_body, Lane::keyring},
    // Kept list: an account's last peer list, shown at the next start while
    // the server cannot be reached.
    Command{"load_kept_list", url_and_account, load_kept_list_body},
    Command{"save_kept_list", url_account_peers_and_time, save_kept_list_body},
    Command{"renew_kept_list", url_account_and_time, renew_kept_list_body},
    Command{"delete_kept_list", url_and_account, delete_kept_list_body},
    // History: each account's changes of its peers and when answers arrived,
    // in the state folder.
    Command{"peer_history", history_of_peer, peer_history_body},
    Command{"history_events", history_event_page, history_events_body},
    Command{"delete_history", url_and_account, delete_history_body},
    // Tray: the quick menu follows the page's account; its title and
    // attention state follow how that account fares.
    Command{"update_tray", tray_summary, update_tray_body},
    Command{"update_tray_health", health_and_since, update_tray_health_body},
    Command{"clear_tray", no_arguments, clear_tray_body},
    // Notifications: the watched peers' changes, through the desktop's
    // notification service.
    Command{"show_notification", summary_and_body, show_notification_body, Lane::notifications},
    // Peer actions: ssh to a peer in a terminal, or open its address in the browser.
    Command{"find_terminal", no_arguments, find_terminal_body},
    Command{"open_ssh_in_terminal", host_user_port, open_ssh_in_terminal_body},
    Command{"open_in_browser", host_only, open_in_browser_body},
    // Appearance: whether the desktop asks for a light or a dark window.
    Command{"desktop_color_scheme", no_arguments, desktop_color_scheme_body},
    // Export: the shown peers' text to a file the user chooses.
    Command{"export_to_file", name_and_text, export_to_file_body},
    // About: the version, the licence, the home page and where the files are.
    Command{"app_about", settings_file, app_about_body},
};

std::string_view json_type_name(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "a number";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::object: return "an object";
    default: return "not a string";
    }
}

framework::Runtime& lane_runtime(Lane lane, const CommandServices& services, framework::Runtime& shared) {
    switch (lane) {
    case Lane::keyring: return services.keyring_worker;
    case Lane::notifications: return services.notification_worker;
    case Lane::shared: break;
    }
    return shared;
}

}  // namespace

std::span<const Command> command_table() {
    return commands;
}

std::expected<std::vector<std::string>, std::string> take_arguments(const Command& command, nlohmann::json args) {
    std::vector<std::string> texts;
    texts.reserve(command.arguments.size());
    for (std::string_view name : command.arguments) {
        // A name ending in '?' is an optional argument: missing, it is "".
        const bool optional = name.ends_with('?');
        if (optional) name.remove_suffix(1);
        const std::string prefix = "command " + std::string(command.name) + ": argument `" + std::string(name) + "` ";
        auto value = args.is_object() ? args.find(name) : args.end();
        if (value == args.end() && optional) {
            texts.emplace_back();
            continue;
        }
        if (value == args.end()) return std::unexpected(prefix + "is missing");
        if (!value->is_string())
            return std::unexpected(prefix + "must be a string, not " + std::string(json_type_name(*value)));
        // Moved, not copied: a kept list to save is a text of megabytes.
        texts.push_back(std::move(value->get_ref<std::string&>()));
    }
    return texts;
}

bool dispatch_command(std::span<const Command> table, const CommandServices& services, framework::Runtime& runtime,
                      framework::Invocation& invocation) {
    for (const Command& command : table) {
        if (command.name != invocation.command) continue;
        lane_runtime(command.lane, services, runtime)
            .spawn([&command, &services, invocation = std::move(invocation)]() mutable {
                auto arguments = take_arguments(command, std::move(invocation.args));
                if (!arguments) {
                    invocation.reply.reject(arguments.error());
                    return;
                }
                // A body that throws rejects its call with the exception's text;
                // a reply it already answered or handed on ignores the rejection.
                try {
                    command.body(services, std::move(*arguments), invocation.reply);
                } catch (const std::exception& error) {
                    invocation.reply.reject(error.what());
                } catch (...) {
                    invocation.reply.reject("command " + invocation.command + " failed");
                }
            });
        return true;
    }
    return false;
}

}  // namespace shell
