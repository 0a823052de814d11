/*
 * Turns named store operations with JSON arguments into calls on the settings stores and answers
 * each through its reply. Arguments are checked on the calling thread, where a bad one is rejected
 * at once; the work itself goes into a queue that one runtime job at a time empties, so operations
 * take effect in the order they were posted. A load yields the handle that the other operations
 * pass back as "rid". Initialisation must come first, since it creates the state that holds the
 * queue and the registry; at exit every opened store is saved directly.
 */
#include "framework/settings/settings_store_facility.hpp"

#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "manifest/app_manifest.hpp"

namespace framework {

// Shared, because a running drain job holds its own reference: the queue and registry outlive the
// facility until that job has emptied the queue.
struct SettingsStoreFacility::State : std::enable_shared_from_this<State> {
    State(Runtime& runtime, std::string application_identifier, const Options& options)
        : runtime(runtime),
          application_identifier(std::move(application_identifier)),
          environment(options.environment),
          registry(runtime, options.save_delay) {}

    Runtime& runtime;
    const std::string application_identifier;
    const platform::EnvironmentLookup environment;
    SettingsStoreRegistry registry;

    /// Runs `task` on the runtime after every task posted before it.
    void post(Task task) {
        bool start = false;
        {
            std::lock_guard lock(queue_mutex);
            queue.push_back(std::move(task));
            // Only a post that finds no drain under way starts one. If A, B and C arrive in quick
            // succession, A spawns the job, while B and C are merely appended and run after A on
            // the same worker.
            start = !draining;
            draining = true;
        }
        if (start) runtime.spawn([self = shared_from_this()] { self->drain(); });
    }

private:
    void drain() {
        while (true) {
            // Declared inside the loop, so each task and the reply it captured are destroyed
            // before the next one is taken, and outside the lock.
            Task task;
            {
                std::lock_guard lock(queue_mutex);
                if (queue.empty()) {
                    // The empty check and this reset share one hold of the lock. A post therefore
                    // either lands before the check and is run by this loop, or sees false and
                    // starts a new drain; no task is left behind without a job.
                    draining = false;
                    return;
                }
                task = std::move(queue.front());
                queue.pop_front();
            }
            // A task that throws drops its reply, which rejects the call; the
            // queue goes on with the next one.
            try {
                task();
            } catch (const std::exception&) {
            }
        }
    }

    // Guards the queue and the flag, and is not held while a task runs, so posting does not wait
    // for file access.
    std::mutex queue_mutex;
    std::deque<Task> queue;
    bool draining = false;
};

namespace {

using Arguments = nlohmann::json;

std::string describe(std::string_view operation, std::string_view argument) {
    return "argument \"" + std::string(argument) + "\" of store:" + std::string(operation);
}

// The pointer refers into `args` and is good only as long as that object is unchanged. A member
// that is present with the value null counts as given.
std::expected<const nlohmann::json*, std::string> argument(const Arguments& args, std::string_view operation,
                                                           const char* name) {
    if (!args.is_object())
        return std::unexpected("the arguments of store:" + std::string(operation) + " must be an object");
    const auto member = args.find(name);
    if (member == args.end()) return std::unexpected("missing " + describe(operation, name));
    return &*member;
}

std::expected<std::string, std::string> text_argument(const Arguments& args, std::string_view operation,
                                                      const char* name) {
    auto value = argument(args, operation, name);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_string()) return std::unexpected(describe(operation, name) + " must be a text");
    return (*value)->get<std::string>();
}

std::expected<SettingsStoreRegistry::Handle, std::string> handle_argument(const Arguments& args,
                                                                          std::string_view operation) {
    auto value = argument(args, operation, "rid");
    if (!value) return std::unexpected(value.error());
    const auto& rid = **value;
    // The library keeps whole numbers as signed or unsigned, depending on how they were made, so a
    // signed 3 passes as well as an unsigned one. -1 and the floating-point 3.0 are refused, which
    // makes the conversion to an unsigned handle below exact.
    const bool whole = rid.is_number_unsigned() || (rid.is_number_integer() && rid.get<std::int64_t>() >= 0);
    if (!whole) return std::unexpected(describe(operation, "rid") + " must be a store handle (a whole number)");
    return rid.get<SettingsStoreRegistry::Handle>();
}

}  // namespace

SettingsStoreFacility::SettingsStoreFacility() : SettingsStoreFacility(Options{}) {}

SettingsStoreFacility::SettingsStoreFacility(Options options) : m_options(std::move(options)) {}

SettingsStoreFacility::~SettingsStoreFacility() = default;

std::expected<void, std::string> SettingsStoreFacility::initialise(FacilityContext& context) {
    m_state = std::make_shared<State>(context.runtime, std::string(context.identity.identifier), m_options);
    return {};
}

void SettingsStoreFacility::call(std::string_view operation, const nlohmann::json& args, Reply reply) {
    if (!m_state) return reply.reject("the settings store is not ready");

    if (operation == "load") {
        auto path = text_argument(args, operation, "path");
        if (!path) return reply.reject(path.error());
        // The queue belongs to the state, so a shared pointer captured here would form a cycle for
        // as long as the task waits.
        m_state->post([state = m_state.get(), path = std::move(*path), reply = std::move(reply)]() mutable {
            auto resolved = resolve_store_path(state->environment, state->application_identifier, path);
            if (!resolved) return reply.reject(resolved.error());
            // Replies carry JSON text, and a decimal number already is that: the first store
            // opened answers 1.
            reply.resolve(std::to_string(state->registry.open(*resolved).handle));
        });
        return;
    }

    // Tested before the arguments, so that a misspelt operation is reported as such and not as a
    // missing "rid".
    const bool known = operation == "get" || operation == "set" || operation == "delete" || operation == "save" ||
                       operation == "notice";
    if (!known) return reply.reject("unknown store operation: " + std::string(operation));

    auto handle = handle_argument(args, operation);
    if (!handle) return reply.reject(handle.error());
    // Stays empty for "save" and "notice", whose branches below do not read it; the other three
    // may dereference it unchecked.
    std::optional<std::string> key;
    if (operation != "save" && operation != "notice") {
        auto text = text_argument(args, operation, "key");
        if (!text) return reply.reject(text.error());
        key = std::move(*text);
    }
    nlohmann::json value;
    if (operation == "set") {
        auto given = argument(args, operation, "value");
        if (!given) return reply.reject(given.error());
        // Copied, because the task runs after this call has returned and `args` is only borrowed.
        value = **given;
    }

    // Queued tasks run only inside drain(), which keeps the state alive, so a
    // plain pointer is enough in them.
    m_state->post([state = m_state.get(), operation = std::string(operation), handle = *handle, key = std::move(key),
                   value = std::move(value), reply = std::move(reply)]() mutable {
        auto store = state->registry.find(handle);
        if (!store) return reply.reject("unknown settings store handle: " + std::to_string(handle));
        if (operation == "get") {
            auto [found, present] = store->get(*key);
            // The pair tells a stored null from a missing key: [null,true] against [null,false].
            reply.resolve(nlohmann::json::array({std::move(found), present}).dump());
        } else if (operation == "set") {
            store->set(*key, std::move(value));
            reply.resolve("null");
        } else if (operation == "delete") {
            reply.resolve(store->erase(*key) ? "true" : "false");
        } else if (operation == "notice") {
            // By default dump throws on bytes that are not UTF-8; with the replace handler they
            // become replacement characters and the notice still arrives.
            const auto notice = store->notice();
            // A path need not be UTF-8.
            reply.resolve(notice.empty()
                              ? "null"
                              : nlohmann::json(notice).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        } else {
            // Only "save" can get here, since unknown names were rejected before posting.
            auto saved = store->save();
            if (!saved) return reply.reject(saved.error());
            reply.resolve("null");
        }
    });
}

// Saves on the calling thread without going through the queue, so changes still waiting for their
// delayed save are written now. A store that fails is reported and the loop goes on to the rest.
void SettingsStoreFacility::on_exit() {
    if (!m_state) return;
    for (const auto& store : m_state->registry.stores()) {
        // Only this line: the path and the contents are the user's business.
        if (!store->save()) *m_options.errors << "failed to save store\n" << std::flush;
    }
}

}  // namespace framework
