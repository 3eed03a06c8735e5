// A local HTTPS server for tests: Python's http.server in an ssl context on 127.0.0.1, with
// a certificate made for it by `openssl req -x509` in a temporary folder of its own. It
// serves the files put into its root and the special paths of https_test_server.py
// (/status/<code>, /redirect?to=, /slow?seconds=, /bytes?count=, /wait?for=, POST echoed), and
// records every request. Stopped (its own process, by its id) and removed when destroyed.
//
//     HttpsTestServer server;
//     server.put_file("vornix/interpreter/programs/a.txt", "text");
//     server.use_in_this_process();   // VORNIX_SERVER and VORNIX_CA_FILE point at it
//
// Needs VORNIX_TEST_DATA_DIR (the tests' fixtures folder), which every test target has.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace vornix::testing {

struct RecordedRequest {
    std::string method;
    std::string path;  // with its query
    std::string body;
};

class HttpsTestServer {
public:
    HttpsTestServer() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vornix-https-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        dir_ = pattern;
        try {
            std::filesystem::create_directories(root());
            make_certificate("server");
            make_certificate("other");
            start();
        } catch (...) {
            stop();
            throw;
        }
    }
    ~HttpsTestServer() { stop(); }
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

private:
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (out_fd_ >= 0) close(out_fd_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        pid_ = -1;
        out_fd_ = -1;
    }

public:
    // "https://127.0.0.1:<port>", without a final "/".
    const std::string& base_address() const { return base_; }
    // The address of `path` ("/a/b.txt").
    std::string url(std::string_view path) const { return base_ + std::string(path); }
    // The server's own certificate: trusting it trusts this server.
    std::string ca_file() const { return (dir_ / "server.pem").string(); }
    // Another self-signed certificate: a client that trusts only it refuses this server.
    std::string untrusted_ca_file() const { return (dir_ / "other.pem").string(); }
    // The folder whose files GET serves.
    std::filesystem::path root() const { return dir_ / "root"; }

    // Writes `bytes` to `relative` inside the root, creating its folders.
    void put_file(const std::string& relative, std::string_view bytes) const {
        const auto path = root() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Points VORNIX_SERVER at this server and makes VORNIX_CA_FILE trust it (or, with
    // `trusted` false, trust only another certificate). Call before any transfer starts.
    void use_in_this_process(bool trusted = true) const {
        setenv("VORNIX_SERVER", base_.c_str(), 1);
        setenv("VORNIX_CA_FILE", (trusted ? ca_file() : untrusted_ca_file()).c_str(), 1);
    }

    // Every request answered or being answered so far, in the order they arrived.
    std::vector<RecordedRequest> requests() const {
        std::vector<RecordedRequest> out;
        std::ifstream log(dir_ / "requests.log");
        std::string line;
        while (std::getline(log, line)) {
            if (line.empty()) continue;
            const auto entry = nlohmann::json::parse(line, nullptr, false);
            if (entry.is_discarded()) continue;
            out.push_back({entry.value("method", ""), entry.value("path", ""),
                           entry.value("body", "")});
        }
        return out;
    }

private:
    static std::string script() {
        return std::string(VORNIX_TEST_DATA_DIR) + "/../support/https_test_server.py";
    }

    // Runs a program (no shell) with its output in `log`; returns its exit status.
    static int run(const std::vector<std::string>& args, const std::string& log) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void make_certificate(const std::string& name) {
        const std::string cert = (dir_ / (name + ".pem")).string();
        const std::string key = (dir_ / (name + ".key")).string();
        const int rc = run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                            "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out",
                            cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                            "subjectAltName=IP:127.0.0.1"},
                           (dir_ / "openssl.log").string());
        if (rc != 0) throw std::runtime_error("openssl could not make a certificate");
    }

    void start() {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) throw std::runtime_error("no pipe");
        const std::string errors = (dir_ / "server.err").string();
        std::vector<std::string> args = {"python3", script(), root().string(), ca_file(),
                                         (dir_ / "server.key").string(),
                                         (dir_ / "requests.log").string()};
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipe_fds[1]);
        out_fd_ = pipe_fds[0];
        if (rc != 0) {
            pid_ = -1;
            throw std::runtime_error("python3 could not be started");
        }
        // A generous guard against a server that never starts; a busy machine may be slow.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string line;
        fcntl(out_fd_, F_SETFL, O_NONBLOCK);
        while (line.find('\n') == std::string::npos) {
            char buf[64];
            const ssize_t n = read(out_fd_, buf, sizeof buf);
            if (n > 0) {
                line.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0 || std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the HTTPS test server did not start");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::istringstream in(line);
        std::string word;
        int port = 0;
        in >> word >> port;
        if (word != "PORT" || port <= 0) throw std::runtime_error("the HTTPS test server gave no port");
        base_ = "https://127.0.0.1:" + std::to_string(port);
    }

    std::filesystem::path dir_;
    std::string base_;
    pid_t pid_ = -1;
    int out_fd_ = -1;
};

}  // namespace vornix::testing
