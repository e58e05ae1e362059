// The installer download against the stand-in service's transfer paths
// (qvharness.standin): bodies of known and unknown length, redirects, failures and
// stalls, and what each leaves in the updates folder.
#include "commands/updates/updates.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "config/build_config.hpp"
#include "scratch_files.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using qv::test_support::listing;
using qv::test_support::write_file;
using TempDir = qv::test_support::ScratchDir;

const std::string host{qv::config::service_settings().service_host};

// The stand-in's bodies: byte i of the body is the pattern's byte i mod 65521 (a prime,
// so that a dropped or repeated block shows).
unsigned char served_byte(std::uintmax_t offset) {
    const std::uintmax_t i = offset % 65521;
    return static_cast<unsigned char>((i * 31 + (i >> 8) * 7) & 0xFF);
}

::testing::AssertionResult holds_served_bytes(const fs::path& file, std::uintmax_t size) {
    std::error_code failure;
    const auto actual = fs::file_size(file, failure);
    if (failure) return ::testing::AssertionFailure() << file << ": " << failure.message();
    if (actual != size) return ::testing::AssertionFailure() << file << " holds " << actual << " bytes, not " << size;
    std::ifstream in(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    std::uintmax_t offset = 0;
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i, ++offset) {
            if (static_cast<unsigned char>(block[i]) != served_byte(offset)) {
                return ::testing::AssertionFailure() << file << " differs at byte " << offset;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::string port(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return value ? value : fallback;
}
// The stand-in's listener whose certificate comes from a CA nobody trusts.
std::string untrusted_port() { return port("QV_HTTPS_UNTRUSTED_PORT", "8443"); }
// The stand-in's paths over plain http.
std::string plain_port() { return port("QV_HTTPS_PLAIN_PORT", "8080"); }
// A listener that accepts connections and never answers.
std::string silent_port() { return port("QV_HTTPS_SILENT_PORT", "8444"); }
// A host of somebody else's (qvharness.names.FORA), served by the same stand-in: the
// service's file host in these tests.
const std::string file_host = "pagamentos.example";

// Downloads from the HTTPS stand-in. They run under tests/https/with-server.sh inside
// tests/harness/in-namespace, where the service host is the local stand-in; anywhere
// else they would reach the real service, so they skip.
class Download : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("QV_HTTPS_FIXTURE")) GTEST_SKIP() << "runs under tests/https/with-server.sh";
        folder_ = data_.path() / "atualizacoes";
        fs::create_directories(folder_ / "sub");
        write_file(folder_ / "antigo.dmg", "instalador anterior");
        write_file(folder_ / "sub" / "guardado.txt", "fica");
    }

    // `max_stall` shortens the program's minute so that a stalled transfer can be tested.
    qv::Result<std::string> download(const std::string& url, const std::string& nome,
                                     std::chrono::seconds max_stall = qv::installer::max_stall) {
        auto job = qv::updates::prepare_download(url, nome, data_.path());
        if (!job) return qv::Error{"prepare_download: " + job.error()};
        job.value().max_stall = max_stall;
        return qv::updates::run_download(job.value());
    }

    // What every failure leaves: the old installer gone, the sub-folder kept.
    void expect_only_the_sub_folder() {
        EXPECT_EQ(listing(folder_), std::vector<std::string>{"sub/"});
        EXPECT_TRUE(fs::exists(folder_ / "sub" / "guardado.txt"));
    }

    TempDir data_;
    fs::path folder_;
};

TEST_F(Download, SavesTheBodyUnderTheFinalNameAndNothingElse) {
    const auto saved = download("https://" + host + "/corpo/100000", "pasta/Instalador.dmg");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved.value(), (folder_ / "Instalador.dmg").string());
    EXPECT_TRUE(holds_served_bytes(folder_ / "Instalador.dmg", 100'000));
    EXPECT_EQ(listing(folder_), (std::vector<std::string>{"Instalador.dmg", "sub/"}));
    EXPECT_TRUE(fs::exists(folder_ / "sub" / "guardado.txt"));
}

TEST_F(Download, ReadsABodyOfUnannouncedLengthToTheEnd) {
    const auto saved = download("https://www." + host + "/sem-tamanho/300000", "Instalador.pkg");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_TRUE(holds_served_bytes(folder_ / "Instalador.pkg", 300'000));
}

TEST_F(Download, StopsAtTwoHundredMebibytesWithoutError) {
    for (const std::string path : {"/corpo/209715201", "/sem-tamanho/209715201"}) {
        SCOPED_TRACE(path);
        const auto saved = download("https://" + host + path, "Grande.dmg");
        ASSERT_TRUE(saved) << saved.error();
        EXPECT_TRUE(holds_served_bytes(folder_ / "Grande.dmg", 209'715'200));
    }
}

TEST_F(Download, ReplacesAnOldInstallerOfTheSameName) {
    write_file(folder_ / "Instalador.dmg", std::string(300'000, 'x'));
    const auto saved = download("https://" + host + "/corpo/100000", "Instalador.dmg");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_TRUE(holds_served_bytes(folder_ / "Instalador.dmg", 100'000));
}

TEST_F(Download, SendsNeitherUserAgentNorAppToken) {
    // The stand-in answers 400 when either is in the request. Capitals in the address
    // pass the rules and are fetched in their normal form.
    std::string upper_host = host;
    std::transform(upper_host.begin(), upper_host.end(), upper_host.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    const auto saved = download("HTTPS://" + upper_host + "/sem-agente/100000", "Instalador.dmg");
    ASSERT_TRUE(saved) << saved.error();
}

TEST_F(Download, RefusesAShortBodyAndWritesNothing) {
    const auto saved = download("https://" + host + "/corpo/99999", "Instalador.dmg");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "o arquivo veio pequeno demais \u2014 download incompleto");
    expect_only_the_sub_folder();
}

TEST_F(Download, FailedFetchesLeaveTheFolderEmptied) {
    const struct {
        std::string url, prefix, detail;
    } cases[] = {
        {"https://" + host + "/status/404", "nao consegui baixar: ", "404"},
        {"https://" + host + "/status/500", "nao consegui baixar: ", "500"},
        {"https://" + host + "/mudo", "nao consegui baixar: ", ""},
        {"https://" + host + ":" + untrusted_port() + "/corpo/100000", "nao consegui baixar: ", "certificate"},
        {"https://" + host + "/cortar/400000", "falhou no meio do download: ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        write_file(folder_ / "antigo.dmg", "instalador anterior");
        const auto saved = download(c.url, "Instalador.dmg");
        ASSERT_FALSE(saved);
        EXPECT_TRUE(saved.error().starts_with(c.prefix)) << saved.error();
        EXPECT_GT(saved.error().size(), c.prefix.size()) << "no description after the prefix";
        EXPECT_NE(saved.error().find(c.detail), std::string::npos) << saved.error();
        expect_only_the_sub_folder();
    }
}

TEST_F(Download, FollowsRedirectsOverHttpsToTheFinalBody) {
    const std::string service = "https://" + host;
    const struct {
        std::string path;
        std::uintmax_t size;
    } cases[] = {
        // The service sends the download on to its file host.
        {"/redirecionar/302?para=https://" + file_host + "/corpo/150000", 150'000},
        {"/redirecionar/301?para=/sem-tamanho/120000", 120'000},
        {"/redirecionar/303?para=" + service + "/corpo/110000", 110'000},
        {"/redirecionar/307?para=/corpo/100000", 100'000},
        {"/redirecionar/308?para=/corpo/100001", 100'001},
        // The redirect's own body, large enough to pass for an installer, is no part of it.
        {"/redirecionar/302?corpo=200000&para=/corpo/100000", 100'000},
        {"/saltos/10", 100'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto saved = download(service + c.path, "Instalador.dmg");
        ASSERT_TRUE(saved) << saved.error();
        EXPECT_TRUE(holds_served_bytes(folder_ / "Instalador.dmg", c.size));
        EXPECT_EQ(listing(folder_), (std::vector<std::string>{"Instalador.dmg", "sub/"}));
    }
}

TEST_F(Download, RefusesRedirectsAnOrdinaryClientWouldNotFollowAndWritesNothing) {
    const std::string service = "https://" + host;
    const std::string plain = "http://" + host + ":" + plain_port();
    const struct {
        std::string path, detail;
    } cases[] = {
        {"/saltos/11", "redirects"},
        {"/redirecionar/302?para=" + plain + "/corpo/100000", "http"},
        {"/redirecionar/302?corpo=200000&para=" + plain + "/corpo/100000", "http"},
        {"/redirecionar/301?para=https://" + file_host + "/redirecionar/302?para=" + plain + "/corpo/100000", "http"},
        // A redirect without an address ends the transfer: its body is not the installer.
        {"/redirecionar/302?corpo=200000", "302"},
        {"/redirecionar/300?corpo=200000", "300"},
        {"/redirecionar/302?para=https://" + host + ":" + untrusted_port() + "/corpo/100000", "certificate"},
        {"/redirecionar/302?para=/status/404", "404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        write_file(folder_ / "antigo.dmg", "instalador anterior");
        const auto saved = download(service + c.path, "Instalador.dmg");
        ASSERT_FALSE(saved);
        EXPECT_TRUE(saved.error().starts_with("nao consegui baixar: ")) << saved.error();
        EXPECT_NE(saved.error().find(c.detail), std::string::npos) << saved.error();
        expect_only_the_sub_folder();
    }
}

TEST_F(Download, GivesUpATransferThatStopsMovingAndWritesNothing) {
    const std::string service = "https://" + host;
    const struct {
        std::string url, prefix;
    } cases[] = {
        {service + "/parar/400000", "falhou no meio do download: "},
        {service + "/redirecionar/302?para=https://" + file_host + "/parar/400000", "falhou no meio do download: "},
        // Silence before the answer, and before the handshake: there is no answer yet.
        {service + "/calar", "nao consegui baixar: "},
        {"https://" + host + ":" + silent_port() + "/corpo/100000", "nao consegui baixar: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        write_file(folder_ / "antigo.dmg", "instalador anterior");
        const auto saved = download(c.url, "Instalador.dmg", std::chrono::seconds(2));
        ASSERT_FALSE(saved);
        EXPECT_TRUE(saved.error().starts_with(c.prefix)) << saved.error();
        EXPECT_GT(saved.error().size(), c.prefix.size()) << "no description after the prefix";
        expect_only_the_sub_folder();
    }
}

TEST_F(Download, RefusesANameWithANulOnlyAtTheWrite) {
    const auto saved = download("https://" + host + "/corpo/100000", "Instalador\0.dmg"s);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "nao consegui gravar: Invalid argument (os error 22)");
    expect_only_the_sub_folder();  // in particular no "Instalador"
}

TEST_F(Download, ReportsAFileTheSystemCannotWrite) {
    const auto saved = download("https://" + host + "/corpo/100000", "sub");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "nao consegui gravar: Is a directory (os error 21)");
    expect_only_the_sub_folder();
}

}  // namespace
