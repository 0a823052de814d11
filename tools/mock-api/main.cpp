// mock-api: a local stand-in for the Velmora management API, for tests and
// demos. Serves GET /api/peers from a JSON file (read again on every request),
// answers 401 unless "Authorization: Token <token>" matches, and 500 while
// the --fail-file exists. Prints its base URL as the first line on stdout.
// The peers' "last_seen" times are made recent as each answer is served (see
// live_times.hpp); every other byte of the file is served as it is.
// With --vary, each answer after the first has PERCENT of the generated peers
// changed (see peer_variation.hpp), the same changes for the same --seed, and
// the times are counted from the server's start, so that only the changed
// peers differ from one answer to the next.
//
//   mock-api [--peers FILE | --generate N:G:K [--vary PERCENT] [--seed N]] [--token T] [--port N]
//            [--fail-file PATH]
//   mock-api --generate N:G:K --print      write the generated account to stdout

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "mock-api/account_generator.hpp"
#include "mock-api/peer_variation.hpp"

namespace {

struct Options {
    std::string peers_file;
    std::optional<velmora::mock::AccountShape> generate;
    std::string token = "demo-token";
    int port = 0;
    std::string fail_file;
    bool print = false;
    std::optional<double> vary;
    std::uint64_t seed = 1;
};

[[noreturn]] void usage(const std::string& problem) {
    std::cerr
        << "mock-api: " << problem << "\n"
        << "usage: mock-api [--peers FILE | --generate N:G:K [--vary PERCENT] [--seed N]] [--token T] [--port N]\n"
        << "                [--fail-file PATH]\n"
        << "       mock-api --generate N:G:K --print\n";
    std::exit(2);
}

std::optional<velmora::mock::AccountShape> parse_shape(const std::string& text) {
    velmora::mock::AccountShape shape;
    char colon1 = 0, colon2 = 0;
    std::istringstream in(text);
    if (!(in >> shape.peers >> colon1 >> shape.groups >> colon2 >> shape.groups_per_peer) || colon1 != ':' ||
        colon2 != ':') {
        return std::nullopt;
    }
    return shape;
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--peers") {
            options.peers_file = value();
        } else if (arg == "--generate") {
            options.generate = parse_shape(value());
            if (!options.generate) usage("--generate takes PEERS:GROUPS:GROUPS_PER_PEER");
        } else if (arg == "--token") {
            options.token = value();
        } else if (arg == "--port") {
            options.port = std::stoi(value());
        } else if (arg == "--fail-file") {
            options.fail_file = value();
        } else if (arg == "--vary") {
            const std::string text = value();
            std::size_t used = 0;
            try {
                options.vary = std::stod(text, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != text.size() || !(*options.vary >= 0 && *options.vary <= 100)) {
                usage("--vary takes a percentage from 0 to 100");
            }
        } else if (arg == "--seed") {
            options.seed = std::stoull(value());
        } else if (arg == "--print") {
            options.print = true;
        } else {
            usage("unknown option " + arg);
        }
    }
    if (options.peers_file.empty() == !options.generate) usage("give exactly one of --peers and --generate");
    if (options.print && !options.generate) usage("--print needs --generate");
    if (options.vary && !options.generate) usage("--vary needs --generate");
    return options;
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    velmora::mock::AgedPeerList generated =
        options.generate ? velmora::mock::generate_account(*options.generate) : velmora::mock::AgedPeerList({}, {});
    if (options.print) {
        std::cout << generated.at(std::chrono::system_clock::now()) << '\n';
        return 0;
    }

    // Requests are served on several threads; the varying list is shared.
    std::mutex varying_lock;
    velmora::mock::PeerVariation variation(options.vary.value_or(0), options.seed);
    bool answered_once = false;
    const auto started = std::chrono::system_clock::now();

    httplib::Server server;
    server.Get("/api/peers", [&](const httplib::Request& request, httplib::Response& response) {
        if (!options.fail_file.empty() && std::filesystem::exists(options.fail_file)) {
            response.status = 500;
            response.set_content("mock-api: failing on purpose", "text/plain");
            return;
        }
        if (request.get_header_value("Authorization") != "Token " + options.token) {
            response.status = 401;
            return;
        }
        const auto now = std::chrono::system_clock::now();
        if (options.vary) {
            const std::lock_guard lock(varying_lock);
            if (answered_once) variation.step(generated);
            answered_once = true;
            response.set_content(generated.at(started), "application/json");
            return;
        }
        if (options.generate) {
            response.set_content(generated.at(now), "application/json");
            return;
        }
        const std::optional<std::string> peers = read_file(options.peers_file);
        if (!peers) {
            response.status = 500;
            response.set_content("mock-api: cannot read " + options.peers_file, "text/plain");
            return;
        }
        response.set_content(velmora::mock::age_last_seen(*peers).at(now), "application/json");
    });

    const int port = options.port == 0 ? server.bind_to_any_port("127.0.0.1")
                                       : (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
    if (port < 0) {
        std::cerr << "mock-api: cannot listen on 127.0.0.1:" << options.port << "\n";
        return 1;
    }
    std::cout << "http://127.0.0.1:" << port << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
