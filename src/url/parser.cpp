#include "parser.hpp"

#include "host.hpp"
#include "percent_encoding.hpp"
#include "scheme.hpp"
#include "text.hpp"

#include <algorithm>

namespace url::detail {
namespace {

bool is_ascii_alpha(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_digit(int c)
{
    return c >= '0' && c <= '9';
}

// Code points here are ASCII by the time they are lowered.
char ascii_lower(int c)
{
    return url::ascii_lower(static_cast<char>(c));
}

bool is_c0_control_or_space(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

bool is_ascii_tab_or_newline(char c)
{
    return c == '\t' || c == '\n' || c == '\r';
}

// A Windows drive letter: an ASCII alpha followed by ":" or "|".
bool is_windows_drive_letter(std::string_view text)
{
    return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text)
{
    return is_windows_drive_letter(text) && text[1] == ':';
}

bool iequals(std::string_view a, std::string_view b)
{
    return equals_ignoring_ascii_case(a, b);
}

// "." or "%2e", ASCII case-insensitively.
bool is_single_dot_segment(std::string_view segment)
{
    return segment == "." || iequals(segment, "%2e");
}

// "..", ".%2e", "%2e." or "%2e%2e", ASCII case-insensitively.
bool is_double_dot_segment(std::string_view segment)
{
    return segment == ".." || iequals(segment, ".%2e") || iequals(segment, "%2e.") || iequals(segment, "%2e%2e");
}

// Removes leading and trailing C0 control or space, and every ASCII tab or newline.
std::string clean_input(std::string_view input)
{
    const auto first = std::find_if_not(input.begin(), input.end(), is_c0_control_or_space);
    const auto last =
        std::find_if_not(input.rbegin(), std::make_reverse_iterator(first), is_c0_control_or_space).base();
    std::string output;
    output.reserve(static_cast<std::size_t>(last - first));
    std::copy_if(first, last, std::back_inserter(output), [](char c) { return !is_ascii_tab_or_newline(c); });
    return output;
}

} // namespace

std::optional<Url> UrlParser::parse(std::string_view input, const Url* base)
{
    return UrlParser{clean_input(to_scalar_values(input)), base}.run();
}

UrlParser::UrlParser(std::string input, const Url* base) : m_input(std::move(input)), m_base(base)
{}

int UrlParser::c() const
{
    if (m_pointer < 0 || static_cast<std::size_t>(m_pointer) >= m_input.size()) {
        return eof;
    }
    return static_cast<unsigned char>(m_input[static_cast<std::size_t>(m_pointer)]);
}

bool UrlParser::remaining_starts_with(char ch) const
{
    const auto next = static_cast<std::size_t>(m_pointer + 1);
    return next < m_input.size() && m_input[next] == ch;
}

// Whether the input from position on starts with a Windows drive letter: the letter and
// then the end of input or one of "/", "\", "?", "#".
bool UrlParser::starts_with_windows_drive_letter(std::ptrdiff_t position) const
{
    const auto start = static_cast<std::size_t>(position);
    if (start > m_input.size() || m_input.size() - start < 2) {
        return false;
    }
    if (!is_windows_drive_letter(std::string_view{m_input}.substr(start, 2))) {
        return false;
    }
    if (m_input.size() - start == 2) {
        return true;
    }
    const char third = m_input[start + 2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

// Shorten a url's path.
void UrlParser::shorten_path()
{
    auto& path = m_url.m_path;
    // If url's scheme is "file", path's size is 1, and path[0] is a normalized Windows drive
    // letter, then return.
    if (m_url.m_scheme == "file" && m_url.m_path_segments == 1
        && is_normalized_windows_drive_letter(std::string_view{path}.substr(1))) {
        return;
    }
    // Remove path's last item, if any. Each byte is removed at most once, so popping stays
    // linear however many "../" there are.
    if (m_url.m_path_segments > 0) {
        path.resize(path.rfind('/'));
        --m_url.m_path_segments;
    }
}

void UrlParser::append_path_segment(std::string_view segment)
{
    m_url.m_path += '/';
    m_url.m_path += segment;
    ++m_url.m_path_segments;
}

void UrlParser::copy_path_of_base()
{
    m_url.m_path = m_base->m_path;
    m_url.m_path_segments = m_base->m_path_segments;
}

std::optional<Url> UrlParser::run()
{
    // Keep running the state machine. If after a run pointer points to the EOF code point,
    // go to the next step. Otherwise, increase pointer by 1 and continue.
    for (;; ++m_pointer) {
        const int ch = c();
        Step step = Step::next;
        switch (m_state) {
        case State::scheme_start: step = scheme_start_state(ch); break;
        case State::scheme: step = scheme_state(ch); break;
        case State::no_scheme: step = no_scheme_state(ch); break;
        case State::special_relative_or_authority: step = special_relative_or_authority_state(ch); break;
        case State::path_or_authority: step = path_or_authority_state(ch); break;
        case State::relative: step = relative_state(ch); break;
        case State::relative_slash: step = relative_slash_state(ch); break;
        case State::special_authority_slashes: step = special_authority_slashes_state(ch); break;
        case State::special_authority_ignore_slashes: step = special_authority_ignore_slashes_state(ch); break;
        case State::authority: step = authority_state(ch); break;
        case State::host: step = host_state(ch); break;
        case State::port: step = port_state(ch); break;
        case State::file: step = file_state(ch); break;
        case State::file_slash: step = file_slash_state(ch); break;
        case State::file_host: step = file_host_state(ch); break;
        case State::path_start: step = path_start_state(ch); break;
        case State::path: step = path_state(ch); break;
        case State::opaque_path: step = opaque_path_state(ch); break;
        case State::query: step = query_state(ch); break;
        case State::fragment: step = fragment_state(ch); break;
        }
        if (step == Step::failure) {
            return std::nullopt;
        }
        if (m_pointer >= static_cast<std::ptrdiff_t>(m_input.size())) {
            break;
        }
    }
    return std::move(m_url);
}

UrlParser::Step UrlParser::scheme_start_state(int c)
{
    // If c is an ASCII alpha, append c, lowercased, to buffer, and set state to scheme state.
    if (is_ascii_alpha(c)) {
        m_buffer += ascii_lower(c);
        m_state = State::scheme;
    } else {
        // Otherwise, set state to no scheme state and decrease pointer by 1.
        m_state = State::no_scheme;
        --m_pointer;
    }
    return Step::next;
}

UrlParser::Step UrlParser::scheme_state(int c)
{
    // If c is an ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E (.), append c,
    // lowercased, to buffer.
    if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
        m_buffer += ascii_lower(c);
        return Step::next;
    }
    if (c == ':') {
        m_url.m_scheme = std::move(m_buffer);
        m_buffer.clear();
        m_special = is_special_scheme(m_url.m_scheme);
        if (m_url.m_scheme == "file") {
            // If url's scheme is "file", then set state to file state.
            m_state = State::file;
        } else if (m_special && m_base != nullptr && m_base->m_scheme == m_url.m_scheme) {
            // Otherwise, if url is special, base is non-null, and base's scheme is url's
            // scheme: set state to special relative or authority state.
            m_state = State::special_relative_or_authority;
        } else if (m_special) {
            // Otherwise, if url is special, set state to special authority slashes state.
            m_state = State::special_authority_slashes;
        } else if (remaining_starts_with('/')) {
            // Otherwise, if remaining starts with an U+002F (/), set state to path or
            // authority state and increase pointer by 1.
            m_state = State::path_or_authority;
            ++m_pointer;
        } else {
            // Otherwise, set url's path to the empty string and set state to opaque path
            // state.
            m_url.m_has_opaque_path = true;
            m_state = State::opaque_path;
        }
        return Step::next;
    }
    // Otherwise, set buffer to the empty string, state to no scheme state, and start over
    // (from the first code point in input). This happens at most once.
    m_buffer.clear();
    m_state = State::no_scheme;
    m_pointer = -1;
    return Step::next;
}

UrlParser::Step UrlParser::no_scheme_state(int c)
{
    // If base is null, or base has an opaque path and c is not U+0023 (#), return failure.
    if (m_base == nullptr || (m_base->m_has_opaque_path && c != '#')) {
        return Step::failure;
    }
    if (m_base->m_has_opaque_path && c == '#') {
        // Otherwise, if base has an opaque path and c is U+0023 (#), set url's scheme to
        // base's scheme, url's path to base's path, url's query to base's query, url's
        // fragment to the empty string, and set state to fragment state.
        m_url.m_scheme = m_base->m_scheme;
        m_special = is_special_scheme(m_url.m_scheme);
        m_url.m_has_opaque_path = true;
        m_url.m_path = m_base->m_path;
        m_url.m_query = m_base->m_query;
        m_url.m_fragment.emplace();
        m_state = State::fragment;
    } else if (m_base->m_scheme != "file") {
        // Otherwise, if base's scheme is not "file", set state to relative state and
        // decrease pointer by 1.
        m_state = State::relative;
        --m_pointer;
    } else {
        // Otherwise, set state to file state and decrease pointer by 1.
        m_state = State::file;
        --m_pointer;
    }
    return Step::next;
}

UrlParser::Step UrlParser::special_relative_or_authority_state(int c)
{
    // If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
    // authority ignore slashes state and increase pointer by 1.
    if (c == '/' && remaining_starts_with('/')) {
        m_state = State::special_authority_ignore_slashes;
        ++m_pointer;
    } else {
        // Otherwise, set state to relative state and decrease pointer by 1.
        m_state = State::relative;
        --m_pointer;
    }
    return Step::next;
}

UrlParser::Step UrlParser::path_or_authority_state(int c)
{
    // If c is U+002F (/), then set state to authority state.
    if (c == '/') {
        m_state = State::authority;
    } else {
        // Otherwise, set state to path state, and decrease pointer by 1.
        m_state = State::path;
        --m_pointer;
    }
    return Step::next;
}

UrlParser::Step UrlParser::relative_state(int c)
{
    // Set url's scheme to base's scheme.
    m_url.m_scheme = m_base->m_scheme;
    m_special = is_special_scheme(m_url.m_scheme);
    if (c == '/') {
        // If c is U+002F (/), then set state to relative slash state.
        m_state = State::relative_slash;
    } else if (m_special && c == '\\') {
        // Otherwise, if url is special and c is U+005C (\), set state to relative slash
        // state.
        m_state = State::relative_slash;
    } else {
        // Set url's username, password, host, port, path (a clone) and query to base's.
        m_url.m_username = m_base->m_username;
        m_url.m_password = m_base->m_password;
        m_url.m_host = m_base->m_host;
        m_url.m_port = m_base->m_port;
        copy_path_of_base();
        m_url.m_query = m_base->m_query;
        if (c == '?') {
            // If c is U+003F (?), then set url's query to the empty string, and state to
            // query state.
            m_url.m_query.emplace();
            m_state = State::query;
        } else if (c == '#') {
            // Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state
            // to fragment state.
            m_url.m_fragment.emplace();
            m_state = State::fragment;
        } else if (c != eof) {
            // Otherwise, if c is not the EOF code point: set url's query to null, shorten
            // url's path, set state to path state and decrease pointer by 1.
            m_url.m_query.reset();
            shorten_path();
            m_state = State::path;
            --m_pointer;
        }
    }
    return Step::next;
}

UrlParser::Step UrlParser::relative_slash_state(int c)
{
    if (m_special && (c == '/' || c == '\\')) {
        // If url is special and c is U+002F (/) or U+005C (\), then set state to special
        // authority ignore slashes state.
        m_state = State::special_authority_ignore_slashes;
    } else if (c == '/') {
        // Otherwise, if c is U+002F (/), then set state to authority state.
        m_state = State::authority;
    } else {
        // Otherwise, set url's username, password, host and port to base's, state to path
        // state, and then, decrease pointer by 1.
        m_url.m_username = m_base->m_username;
        m_url.m_password = m_base->m_password;
        m_url.m_host = m_base->m_host;
        m_url.m_port = m_base->m_port;
        m_state = State::path;
        --m_pointer;
    }
    return Step::next;
}

UrlParser::Step UrlParser::special_authority_slashes_state(int c)
{
    // If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
    // authority ignore slashes state and increase pointer by 1.
    if (c == '/' && remaining_starts_with('/')) {
        m_state = State::special_authority_ignore_slashes;
        ++m_pointer;
    } else {
        // Otherwise, set state to special authority ignore slashes state and decrease
        // pointer by 1.
        m_state = State::special_authority_ignore_slashes;
        --m_pointer;
    }
    return Step::next;
}

UrlParser::Step UrlParser::special_authority_ignore_slashes_state(int c)
{
    // If c is neither U+002F (/) nor U+005C (\), then set state to authority state and
    // decrease pointer by 1.
    if (c != '/' && c != '\\') {
        m_state = State::authority;
        --m_pointer;
    }
    return Step::next;
}

UrlParser::Step UrlParser::authority_state(int c)
{
    if (c == '@') {
        // The buffer holds only what came after the previous "@", so each code point is
        // encoded once however many "@" there are.
        auto* target = m_password_token_seen ? &m_url.m_password : &m_url.m_username;
        // If atSignSeen is true, then prepend "%40" to buffer.
        if (m_at_sign_seen) {
            *target += "%40";
        }
        m_at_sign_seen = true;
        for (const char code_point : m_buffer) {
            // If codePoint is U+003A (:) and passwordTokenSeen is false, then set
            // passwordTokenSeen to true and continue.
            if (code_point == ':' && !m_password_token_seen) {
                m_password_token_seen = true;
                target = &m_url.m_password;
                continue;
            }
            append_percent_encoded(code_point, EncodeSet::userinfo, *target);
        }
        m_buffer.clear();
        return Step::next;
    }
    if (c == eof || c == '/' || c == '?' || c == '#' || (m_special && c == '\\')) {
        // If atSignSeen is true and buffer is the empty string, return failure.
        if (m_at_sign_seen && m_buffer.empty()) {
            return Step::failure;
        }
        // Decrease pointer by buffer's code point length + 1, set buffer to the empty string,
        // and set state to host state. Only the text after the last "@" is read again.
        m_pointer -= static_cast<std::ptrdiff_t>(m_buffer.size()) + 1;
        m_buffer.clear();
        m_state = State::host;
        return Step::next;
    }
    // Otherwise, append c to buffer.
    m_buffer += static_cast<char>(c);
    return Step::next;
}

UrlParser::Step UrlParser::host_state(int c)
{
    if (c == ':' && !m_inside_brackets) {
        // If buffer is the empty string, return failure.
        if (m_buffer.empty()) {
            return Step::failure;
        }
        // Let host be the result of host parsing buffer with url is not special.
        auto host = parse_host(m_buffer, !m_special);
        if (!host) {
            return Step::failure;
        }
        m_url.m_host = std::move(host);
        m_buffer.clear();
        m_state = State::port;
        return Step::next;
    }
    if (c == eof || c == '/' || c == '?' || c == '#' || (m_special && c == '\\')) {
        --m_pointer;
        // If url is special and buffer is the empty string, return failure.
        if (m_special && m_buffer.empty()) {
            return Step::failure;
        }
        auto host = parse_host(m_buffer, !m_special);
        if (!host) {
            return Step::failure;
        }
        m_url.m_host = std::move(host);
        m_buffer.clear();
        m_state = State::path_start;
        return Step::next;
    }
    // If c is U+005B ([), then set insideBrackets to true. If c is U+005D (]), then set
    // insideBrackets to false. Append c to buffer.
    if (c == '[') {
        m_inside_brackets = true;
    } else if (c == ']') {
        m_inside_brackets = false;
    }
    m_buffer += static_cast<char>(c);
    return Step::next;
}

UrlParser::Step UrlParser::port_state(int c)
{
    constexpr std::uint32_t saturated = 0x10000;
    // If c is an ASCII digit, append c to buffer.
    if (is_ascii_digit(c)) {
        m_port_value = std::min<std::uint32_t>(m_port_value * 10 + static_cast<std::uint32_t>(c - '0'), saturated);
        m_port_has_digits = true;
        return Step::next;
    }
    if (c == eof || c == '/' || c == '?' || c == '#' || (m_special && c == '\\')) {
        if (m_port_has_digits) {
            // If port is not a 16-bit unsigned integer, return failure.
            if (m_port_value > 0xFFFF) {
                return Step::failure;
            }
            // Set url's port to null, if port is url's scheme's default port; otherwise to
            // port.
            const auto port = static_cast<std::uint16_t>(m_port_value);
            if (default_port(m_url.m_scheme) == port) {
                m_url.m_port.reset();
            } else {
                m_url.m_port = port;
            }
            m_port_value = 0;
            m_port_has_digits = false;
        }
        // Set state to path start state and decrease pointer by 1.
        m_state = State::path_start;
        --m_pointer;
        return Step::next;
    }
    // Otherwise, return failure.
    return Step::failure;
}

UrlParser::Step UrlParser::file_state(int c)
{
    // Set url's scheme to "file". Set url's host to the empty string.
    m_url.m_scheme = "file";
    m_special = true;
    m_url.m_host.emplace();
    if (c == '/' || c == '\\') {
        // If c is U+002F (/) or U+005C (\), then set state to file slash state.
        m_state = State::file_slash;
    } else if (m_base != nullptr && m_base->m_scheme == "file") {
        // Set url's host to base's host, url's path to a clone of base's path, and url's
        // query to base's query.
        m_url.m_host = m_base->m_host;
        copy_path_of_base();
        m_url.m_query = m_base->m_query;
        if (c == '?') {
            m_url.m_query.emplace();
            m_state = State::query;
        } else if (c == '#') {
            m_url.m_fragment.emplace();
            m_state = State::fragment;
        } else if (c != eof) {
            // Set url's query to null.
            m_url.m_query.reset();
            // If the code point substring from pointer to the end of input does not start
            // with a Windows drive letter, then shorten url's path. Otherwise, set url's path
            // to « ».
            if (!starts_with_windows_drive_letter(m_pointer)) {
                shorten_path();
            } else {
                m_url.m_path.clear();
                m_url.m_path_segments = 0;
            }
            m_state = State::path;
            --m_pointer;
        }
    } else {
        // Otherwise, set state to path state, and decrease pointer by 1.
        m_state = State::path;
        --m_pointer;
    }
    return Step::next;
}

UrlParser::Step UrlParser::file_slash_state(int c)
{
    if (c == '/' || c == '\\') {
        // If c is U+002F (/) or U+005C (\), then set state to file host state.
        m_state = State::file_host;
        return Step::next;
    }
    if (m_base != nullptr && m_base->m_scheme == "file") {
        // Set url's host to base's host.
        m_url.m_host = m_base->m_host;
        // If the code point substring from pointer to the end of input does not start with a
        // Windows drive letter and base's path[0] is a normalized Windows drive letter, then
        // append base's path[0] to url's path.
        if (m_base->m_path_segments > 0 && !starts_with_windows_drive_letter(m_pointer)) {
            const std::string_view base_path{m_base->m_path};
            const auto first_segment = base_path.substr(1, base_path.find('/', 1) - 1);
            if (is_normalized_windows_drive_letter(first_segment)) {
                append_path_segment(first_segment);
            }
        }
    }
    // Set state to path state, and decrease pointer by 1.
    m_state = State::path;
    --m_pointer;
    return Step::next;
}

UrlParser::Step UrlParser::file_host_state(int c)
{
    if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
        --m_pointer;
        if (is_windows_drive_letter(m_buffer)) {
            // If buffer is a Windows drive letter, set state to path state. buffer is not
            // reset here and instead used in the path state.
            m_state = State::path;
        } else if (m_buffer.empty()) {
            // Otherwise, if buffer is the empty string: set url's host to the empty string
            // and state to path start state.
            m_url.m_host.emplace();
            m_state = State::path_start;
        } else {
            auto host = parse_host(m_buffer, !m_special);
            if (!host) {
                return Step::failure;
            }
            // If host is "localhost", then set host to the empty string.
            if (*host == "localhost") {
                host->clear();
            }
            m_url.m_host = std::move(host);
            m_buffer.clear();
            m_state = State::path_start;
        }
        return Step::next;
    }
    // Otherwise, append c to buffer.
    m_buffer += static_cast<char>(c);
    return Step::next;
}

UrlParser::Step UrlParser::path_start_state(int c)
{
    if (m_special) {
        // If url is special: set state to path state; if c is neither U+002F (/) nor
        // U+005C (\), then decrease pointer by 1.
        m_state = State::path;
        if (c != '/' && c != '\\') {
            --m_pointer;
        }
    } else if (c == '?') {
        m_url.m_query.emplace();
        m_state = State::query;
    } else if (c == '#') {
        m_url.m_fragment.emplace();
        m_state = State::fragment;
    } else if (c != eof) {
        // Set state to path state. If c is not U+002F (/), then decrease pointer by 1.
        m_state = State::path;
        if (c != '/') {
            --m_pointer;
        }
    }
    return Step::next;
}

UrlParser::Step UrlParser::path_state(int c)
{
    const bool slash = c == '/' || (m_special && c == '\\');
    if (c == eof || slash || c == '?' || c == '#') {
        if (is_double_dot_segment(m_buffer)) {
            // If buffer is a double-dot URL path segment, then: shorten url's path; if neither
            // c is U+002F (/), nor url is special and c is U+005C (\), append the empty string
            // to url's path. ("/usr/.." gives "/", not a lack of a path.)
            shorten_path();
            if (!slash) {
                append_path_segment("");
            }
        } else if (is_single_dot_segment(m_buffer) && !slash) {
            // Otherwise, if buffer is a single-dot URL path segment and if neither c is
            // U+002F (/), nor url is special and c is U+005C (\), append the empty string.
            append_path_segment("");
        } else if (!is_single_dot_segment(m_buffer)) {
            // If url's scheme is "file", url's path is empty, and buffer is a Windows drive
            // letter, then replace the second code point in buffer with U+003A (:).
            if (m_url.m_scheme == "file" && m_url.m_path_segments == 0 && is_windows_drive_letter(m_buffer)) {
                m_buffer[1] = ':';
            }
            append_path_segment(m_buffer);
        }
        m_buffer.clear();
        if (c == '?') {
            m_url.m_query.emplace();
            m_state = State::query;
        } else if (c == '#') {
            m_url.m_fragment.emplace();
            m_state = State::fragment;
        }
        return Step::next;
    }
    // UTF-8 percent-encode c using the path percent-encode set and append the result to
    // buffer.
    append_percent_encoded(static_cast<char>(c), EncodeSet::path, m_buffer);
    return Step::next;
}

UrlParser::Step UrlParser::opaque_path_state(int c)
{
    if (c == '?') {
        m_url.m_query.emplace();
        m_state = State::query;
    } else if (c == '#') {
        m_url.m_fragment.emplace();
        m_state = State::fragment;
    } else if (c == ' ') {
        // If remaining starts with U+003F (?) or U+0023 (#), then append "%20" to url's path;
        // otherwise append U+0020 SPACE. An opaque path never ends in a plain space, so it
        // reads back the same once the query or fragment is gone.
        if (remaining_starts_with('?') || remaining_starts_with('#')) {
            m_url.m_path += "%20";
        } else {
            m_url.m_path += ' ';
        }
    } else if (c != eof) {
        // UTF-8 percent-encode c using the C0 control percent-encode set and append the
        // result to url's path.
        append_percent_encoded(static_cast<char>(c), EncodeSet::c0_control, m_url.m_path);
    }
    return Step::next;
}

UrlParser::Step UrlParser::query_state(int c)
{
    if (c == '#') {
        // Set url's fragment to the empty string and state to fragment state.
        m_url.m_fragment.emplace();
        m_state = State::fragment;
    } else if (c != eof) {
        // With UTF-8 as the only encoding, percent-encoding after encoding the buffer equals
        // encoding each byte as it comes.
        append_percent_encoded(static_cast<char>(c), m_special ? EncodeSet::special_query : EncodeSet::query,
                               *m_url.m_query);
    }
    return Step::next;
}

UrlParser::Step UrlParser::fragment_state(int c)
{
    // If c is not the EOF code point: UTF-8 percent-encode c using the fragment
    // percent-encode set and append the result to url's fragment.
    if (c != eof) {
        append_percent_encoded(static_cast<char>(c), EncodeSet::fragment, *m_url.m_fragment);
    }
    return Step::next;
}

} // namespace url::detail
