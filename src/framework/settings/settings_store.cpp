/*
 * Keeps a JSON object in memory, writes it whole to its file, and hands out such stores by path
 * and by number. A change raises a generation counter and restarts a delayed job, which writes
 * only if the counter still has the value it was given. An explicit save cancels that job, raises
 * the counter and writes at once; both routes end in the same write under the store's lock.
 */
#include "framework/settings/settings_store.hpp"

#include <utility>

namespace framework {

std::shared_ptr<SettingsStore> SettingsStore::open(std::filesystem::path path, Runtime& runtime,
                                                   std::chrono::milliseconds save_delay) {
    auto file = read_settings_file(path);
    // Shared ownership is required: the automatic save reaches the store through weak_from_this.
    return std::make_shared<SettingsStore>(Private{}, std::move(path), std::move(file), runtime, save_delay);
}

SettingsStore::SettingsStore(Private, std::filesystem::path path, SettingsFile file, Runtime& runtime,
                             std::chrono::milliseconds save_delay)
    : m_path(std::move(path)),
      m_runtime(runtime),
      m_save_delay(save_delay),
      m_contents(std::move(file.contents)),
      m_keep_unusable_file(file.unusable),
      m_replace_link(file.replace_link),
      m_notice(std::move(file.notice)) {}

SettingsStore::Lookup SettingsStore::get(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    const auto member = m_contents.find(key);
    if (member == m_contents.end()) return {nullptr, false};
    return {*member, true};
}

void SettingsStore::set(const std::string& key, nlohmann::json value) {
    std::lock_guard lock(m_mutex);
    m_contents[key] = std::move(value);
    schedule_save_locked();
}

bool SettingsStore::erase(const std::string& key) {
    std::lock_guard lock(m_mutex);
    const bool present = m_contents.erase(key) > 0;
    // The save is restarted even when the key was absent.
    schedule_save_locked();
    return present;
}

std::expected<void, std::string> SettingsStore::save() {
    std::lock_guard lock(m_mutex);
    m_pending_save.cancel();
    // Cancelling cannot stop a job that has already started and waits for the lock. If it carries
    // 4, the counter is now 5, and it returns without writing.
    ++m_generation;
    return save_locked();
}

nlohmann::json SettingsStore::contents() const {
    std::lock_guard lock(m_mutex);
    return m_contents;
}

std::string SettingsStore::notice() const {
    std::lock_guard lock(m_mutex);
    return m_notice;
}

// The caller holds m_mutex, which guards both the pending job and the counter.
void SettingsStore::schedule_save_locked() {
    m_pending_save.cancel();
    const std::uint64_t change = ++m_generation;
    // Weak: a store that is gone needs no saving, and a queued job must not keep it alive.
    m_pending_save = m_runtime.spawn_after(m_save_delay, [weak = weak_from_this(), change] {
        if (auto store = weak.lock()) store->save_if_unchanged(change);
    });
}

void SettingsStore::save_if_unchanged(std::uint64_t change) {
    std::lock_guard lock(m_mutex);
    if (change != m_generation) return;
    // Nobody waits for an automatic save; a failure shows at the next explicit save.
    (void)save_locked();
}

std::expected<void, std::string> SettingsStore::save_locked() {
    if (m_keep_unusable_file) {
        // A failure fails the save: replacing the file would lose it silently.
        if (auto kept = keep_unusable_settings_file(m_path); !kept) return kept;
        // Cleared before the write, so that if the write fails, the next save does not move the
        // file aside a second time.
        m_keep_unusable_file = false;
    }
    // A link that was read is written through; one that was not is replaced.
    const auto links = m_replace_link ? platform::LinkAtFile::refused : platform::LinkAtFile::followed_to_own_file;
    auto written = write_settings_file(m_path, m_contents, links);
    if (!written) return written;
    // Reached only after a successful write; a failed one leaves the link choice and the notice
    // for the next try.
    m_replace_link = false;
    m_notice.clear();
    return {};
}

SettingsStoreRegistry::Opened SettingsStoreRegistry::open(const std::filesystem::path& path) {
    std::lock_guard opening(m_open_mutex);
    {
        // Held just for the lookup, so that find() and stores() need not wait for a file to be
        // read. The outer lock stays, so two first calls for one path cannot both read it.
        std::lock_guard lock(m_mutex);
        if (auto known = m_handles.find(path); known != m_handles.end()) {
            return {known->second, m_stores[known->second - 1]};
        }
    }
    auto store = SettingsStore::open(path, m_runtime, m_save_delay);
    std::lock_guard lock(m_mutex);
    m_stores.push_back(store);
    // The size after the push is the handle: the first store gets 1 and sits at index 0, which
    // leaves 0 as a handle that is never valid.
    const Handle handle = m_stores.size();
    m_handles.emplace(path, handle);
    return {handle, std::move(store)};
}

std::shared_ptr<SettingsStore> SettingsStoreRegistry::find(Handle handle) const {
    std::lock_guard lock(m_mutex);
    if (handle == 0 || handle > m_stores.size()) return nullptr;
    return m_stores[handle - 1];
}

std::vector<std::shared_ptr<SettingsStore>> SettingsStoreRegistry::stores() const {
    std::lock_guard lock(m_mutex);
    return m_stores;
}

}  // namespace framework
