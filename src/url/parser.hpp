#pragma once

#include "url.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

// The basic URL parser's state machine (without url and state override: no setters).
// It walks the UTF-8 bytes of the input; every non-ASCII byte belongs to every
// percent-encode set, so byte steps give the same result as code point steps.
class UrlParser {
public:
    static std::optional<Url> parse(std::string_view input, const Url* base);

private:
    enum class State {
        scheme_start,
        scheme,
        no_scheme,
        special_relative_or_authority,
        path_or_authority,
        relative,
        relative_slash,
        special_authority_slashes,
        special_authority_ignore_slashes,
        authority,
        host,
        port,
        file,
        file_slash,
        file_host,
        path_start,
        path,
        opaque_path,
        query,
        fragment,
    };
    enum class Step { next, failure };

    static constexpr int eof = -1;

    UrlParser(std::string input, const Url* base);
    std::optional<Url> run();

    // The code point at pointer, or eof.
    int c() const;
    // Whether remaining (the input after pointer) starts with ch.
    bool remaining_starts_with(char ch) const;
    bool starts_with_windows_drive_letter(std::ptrdiff_t position) const;
    void shorten_path();
    void append_path_segment(std::string_view segment);
    void copy_path_of_base();

    Step scheme_start_state(int c);
    Step scheme_state(int c);
    Step no_scheme_state(int c);
    Step special_relative_or_authority_state(int c);
    Step path_or_authority_state(int c);
    Step relative_state(int c);
    Step relative_slash_state(int c);
    Step special_authority_slashes_state(int c);
    Step special_authority_ignore_slashes_state(int c);
    Step authority_state(int c);
    Step host_state(int c);
    Step port_state(int c);
    Step file_state(int c);
    Step file_slash_state(int c);
    Step file_host_state(int c);
    Step path_start_state(int c);
    Step path_state(int c);
    Step opaque_path_state(int c);
    Step query_state(int c);
    Step fragment_state(int c);

    std::string m_input;
    const Url* m_base;
    Url m_url;
    bool m_special = false; // cached is_special of m_url's scheme
    State m_state = State::scheme_start;
    std::string m_buffer;
    bool m_at_sign_seen = false;
    bool m_inside_brackets = false;
    bool m_password_token_seen = false;
    std::ptrdiff_t m_pointer = 0;
    // The port state's buffer as a number, saturated above the largest port.
    std::uint32_t m_port_value = 0;
    bool m_port_has_digits = false;
};

} // namespace url::detail
