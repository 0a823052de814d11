#pragma once
// The settings store: a JSON object held in memory for the whole run and
// written whole to its file. Every operation and every write runs under the
// store's one lock, so writes never interleave and a save writes the contents
// of its moment.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/runtime.hpp"
#include "framework/settings/settings_store_file.hpp"

namespace framework {

class SettingsStore : public std::enable_shared_from_this<SettingsStore> {
public:
    static constexpr std::chrono::milliseconds default_save_delay{100};

    struct Lookup {
        nlohmann::json value;  // null when absent
        bool present;
    };

    /// Reads the file at `path` (see read_settings_file) and keeps its members.
    /// A file that was there but unusable is kept aside by the first save
    /// (see keep_unusable_settings_file).
    /// Changes are saved `save_delay` after the last one, on `runtime`, which
    /// must outlive the store.
    static std::shared_ptr<SettingsStore> open(std::filesystem::path path, Runtime& runtime,
                                               std::chrono::milliseconds save_delay = default_save_delay);

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    Lookup get(const std::string& key) const;
    /// Adds or replaces the member and (re)starts the automatic save.
    void set(const std::string& key, nlohmann::json value);
    /// Removes the member, tells whether it was there and (re)starts the automatic save.
    bool erase(const std::string& key);
    /// Writes the whole store now and cancels the automatic save. A failure
    /// leaves the contents in memory as they are.
    std::expected<void, std::string> save();

    /// A copy of all members.
    nlohmann::json contents() const;

    /// Why the file was not read and what the next save does with it, in one
    /// line, until a save has done it; empty otherwise.
    std::string notice() const;

private:
    struct Private {};

public:
    SettingsStore(Private, std::filesystem::path path, SettingsFile file, Runtime& runtime,
                  std::chrono::milliseconds save_delay);

private:
    void schedule_save_locked();
    void save_if_unchanged(std::uint64_t change);
    std::expected<void, std::string> save_locked();

    const std::filesystem::path m_path;
    Runtime& m_runtime;
    const std::chrono::milliseconds m_save_delay;

    mutable std::mutex m_mutex;
    nlohmann::json m_contents;
    bool m_keep_unusable_file;  // until the first save has moved the file aside
    bool m_replace_link;        // until the first save has replaced a link that was not read
    std::string m_notice;       // until the first save
    ScheduledJob m_pending_save;
    // Counts changes and explicit saves, so that an automatic save that had
    // already started when it was superseded does nothing.
    std::uint64_t m_generation = 0;
};

/// Opens each store once per run: the same resolved path gives the same store
/// and the same handle. Safe to use from any thread.
class SettingsStoreRegistry {
public:
    using Handle = std::uint64_t;

    struct Opened {
        Handle handle;
        std::shared_ptr<SettingsStore> store;
    };

    explicit SettingsStoreRegistry(Runtime& runtime,
                                   std::chrono::milliseconds save_delay = SettingsStore::default_save_delay)
        : m_runtime(runtime), m_save_delay(save_delay) {}

    /// The store of `path`, reading its file only on the first call for it.
    Opened open(const std::filesystem::path& path);
    /// The store behind `handle`, or null for a handle never given out.
    std::shared_ptr<SettingsStore> find(Handle handle) const;
    /// Every store opened so far, in the order they were opened.
    std::vector<std::shared_ptr<SettingsStore>> stores() const;

private:
    Runtime& m_runtime;
    const std::chrono::milliseconds m_save_delay;
    std::mutex m_open_mutex;     // serialises opening; held while a file is read
    mutable std::mutex m_mutex;  // guards the tables below; never held during file access
    std::map<std::filesystem::path, Handle> m_handles;
    std::vector<std::shared_ptr<SettingsStore>> m_stores;  // handle n is m_stores[n - 1]
};

}  // namespace framework
