#pragma once
// The clipboard facility: puts plain text on the desktop's clipboard.

#include "framework/core/facility.hpp"

namespace framework {

class ClipboardFacility final : public Facility {
public:
    std::string_view name() const override { return "clipboard"; }
    std::expected<void, std::string> initialise(FacilityContext&) override { return {}; }
    /// "write_text" {text}: the text becomes the clipboard's content.
    void call(std::string_view operation, const nlohmann::json& args, Reply reply) override;
    /// Main thread: `text` becomes the clipboard's content, as "write_text" does.
    void write_text(std::string_view text);
    /// Hands what we own to the clipboard manager, so a copy outlives the process.
    void on_exit() override;

private:
    bool m_wrote = false;
};

}  // namespace framework
