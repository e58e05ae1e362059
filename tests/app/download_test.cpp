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
#include <future>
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
        auto job = qv::updates::prepare_download(url, nome, data_.path(), "");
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

TEST_F(Download, TwoAtOnceEachSaveTheWholeFile) {
    // Both fetch into the same partial file's place: one waits for the other.
    const std::string url = "https://" + host + "/corpo/3000000";
    auto first = std::async(std::launch::async, [&] { return download(url, "Instalador.dmg"); });
    auto second = std::async(std::launch::async, [&] { return download(url, "Instalador.dmg"); });
    const auto a = first.get();
    const auto b = second.get();
    ASSERT_TRUE(a) << a.error();
    ASSERT_TRUE(b) << b.error();
    EXPECT_TRUE(holds_served_bytes(folder_ / "Instalador.dmg", 3'000'000));
    EXPECT_EQ(listing(folder_), (std::vector<std::string>{"Instalador.dmg", "sub/"}));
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

// --- signed installers ---

// Runs a command line of the test's own (paths it made itself) and says whether it worked.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Downloads from the stand-in's /arquivos/, which serves what the test writes into
// QV_HTTPS_FILES; installers signed at test time with the minisign tool, by a key of the
// release and by another.
class SignedDownload : public Download {
protected:
    void SetUp() override {
        Download::SetUp();
        if (IsSkipped()) return;
        served_ = std::getenv("QV_HTTPS_FILES");
        ASSERT_TRUE(run("command -v minisign")) << "minisign (the Debian package) is needed to sign";
        for (const char* name : {"release", "outra"}) {
            const fs::path base = keys_.path() / name;
            ASSERT_TRUE(run("minisign -G -W -p '" + base.string() + ".pub' -s '" + base.string() + ".key'"));
        }
        release_key_ = public_key_line(keys_.path() / "release.pub");
    }
    void TearDown() override {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(served_, ignored)) fs::remove(entry.path(), ignored);
    }

    static std::string public_key_line(const fs::path& pub) {
        const std::string text = qv::test_support::read_file(pub);
        const auto second = text.find('\n') + 1;
        return text.substr(second, text.find('\n', second) - second);
    }

    // Writes the installer `name` (bytes the stand-in's pattern, `size` of them) to the
    // served folder, signed by `signer` ("" for no signature); `legacy` signs the file
    // itself rather than its hash.
    void publish(const std::string& name, std::uintmax_t size = 120'000, const char* signer = "release",
                 bool legacy = false) {
        std::string bytes(size, '\0');
        for (std::uintmax_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(served_byte(i));
        write_file(served_ / name, bytes);
        if (*signer) {
            ASSERT_TRUE(run(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s '" +
                            (keys_.path() / signer).string() + ".key' -m '" + (served_ / name).string() +
                            "' -t 'Quorvane 0.1.8 " + name + "'"));
        }
    }

    qv::Result<std::string> download_signed(const std::string& name, const std::string& key) {
        auto job = qv::updates::prepare_download("https://" + host + "/arquivos/" + name, name, data_.path(), key);
        if (!job) return qv::Error{"prepare_download: " + job.error()};
        return qv::updates::run_download(job.value());
    }

    void expect_refused(const qv::Result<std::string>& saved, const std::string& error) {
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error(), error);
        expect_only_the_sub_folder();
    }

    TempDir keys_;
    fs::path served_;
    std::string release_key_;
};

TEST_F(SignedDownload, AnInstallerSignedByTheReleaseKeyIsKept) {
    publish("Quorvane-0.1.8.deb");
    publish("Legado.deb", 150'000, "release", true);
    for (const std::string name : {"Quorvane-0.1.8.deb", "Legado.deb"}) {
        SCOPED_TRACE(name);
        const auto saved = download_signed(name, release_key_);
        ASSERT_TRUE(saved) << saved.error();
        EXPECT_TRUE(holds_served_bytes(folder_ / name, name == "Legado.deb" ? 150'000 : 120'000));
        EXPECT_EQ(listing(folder_), (std::vector<std::string>{name, "sub/"}));
    }
    // A build without a key keeps what it fetched, signed or not, as before.
    publish("Sem-assinatura.deb", 120'000, "");
    const auto unsigned_saved = download_signed("Sem-assinatura.deb", "");
    ASSERT_TRUE(unsigned_saved) << unsigned_saved.error();
    EXPECT_TRUE(holds_served_bytes(folder_ / "Sem-assinatura.deb", 120'000));
}

TEST_F(SignedDownload, WhatIsNotTheReleasesSignatureIsRefusedAndNothingKept) {
    const std::string invalid = "assinatura do instalador invalida";
    publish("a.deb");
    const std::string good = qv::test_support::read_file(served_ / "a.deb.minisig");
    const auto lines = [&] {
        std::vector<std::string> out;
        std::string rest = good;
        for (auto end = rest.find('\n'); end != std::string::npos; end = rest.find('\n')) {
            out.push_back(rest.substr(0, end));
            rest.erase(0, end + 1);
        }
        return out;
    }();
    ASSERT_EQ(lines.size(), 4u);
    const auto with = [&](std::size_t index, const std::string& line) {
        auto changed = lines;
        changed[index] = line;
        std::string text;
        for (const auto& l : changed) text += l + "\n";
        return text;
    };
    std::string other_key_id = lines[1];
    other_key_id[5] = other_key_id[5] == 'A' ? 'B' : 'A';  // within the key id's bytes

    const struct {
        const char* what;
        std::string signature;  // the .minisig served beside a.deb
    } cases[] = {
        {"a signature file of another key id", with(1, other_key_id)},
        {"a trusted comment changed after signing", with(2, "trusted comment: Quorvane 9.9.9 a.deb")},
        {"a truncated signature", good.substr(0, good.size() / 2)},
        {"an oversized signature", good + std::string(70 * 1024, '#')},
        {"binary garbage", std::string("\x00\xff\xfe\x7f garbage \x01\x02", 16)},
        {"ten megabytes", std::string(10 << 20, 'R')},
        {"lines of a megabyte", std::string(1 << 20, 'a') + "\n" + std::string(1 << 20, 'b') + "\n"},
        {"a comment with control characters", with(2, "trusted comment: Quorvane\x1b[2J\x07 a.deb")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(served_ / "a.deb.minisig", c.signature);
        expect_refused(download_signed("a.deb", release_key_), invalid);
    }

    // The installer changed after it was signed: one byte.
    write_file(served_ / "a.deb.minisig", good);
    std::string bytes = qv::test_support::read_file(served_ / "a.deb");
    bytes[bytes.size() / 2] ^= 0x01;
    write_file(served_ / "a.deb", bytes);
    expect_refused(download_signed("a.deb", release_key_), invalid);

    // Signed, and well, but by a key that is not the release's.
    publish("b.deb", 120'000, "outra");
    expect_refused(download_signed("b.deb", release_key_), invalid);
    // No signature at all (the server answers 404).
    publish("c.deb", 120'000, "");
    expect_refused(download_signed("c.deb", release_key_), invalid);
}

TEST_F(SignedDownload, ASignatureThatCannotBeFetchedSaysWhy) {
    // The signature is sent on to plain http, which is never followed.
    publish("d.deb");
    fs::rename(served_ / "d.deb.minisig", served_ / "d.minisig");
    write_file(served_ / "d.deb.minisig.para", "http://" + host + ":" + plain_port() + "/arquivos/d.minisig");
    const auto saved = download_signed("d.deb", release_key_);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with("nao consegui baixar a assinatura: ")) << saved.error();
    EXPECT_NE(saved.error().find("http"), std::string::npos) << saved.error();
    expect_only_the_sub_folder();
    // Followed over https, on to the file host, it is checked as any other.
    write_file(served_ / "d.deb.minisig.para", "https://" + file_host + "/arquivos/d.minisig");
    const auto moved = download_signed("d.deb", release_key_);
    ASSERT_TRUE(moved) << moved.error();
}

TEST_F(SignedDownload, ABuildKeyThatCannotBeReadAcceptsNothing) {
    publish("e.deb");
    const auto job = qv::updates::prepare_download("https://" + host + "/arquivos/e.deb", "e.deb", data_.path(),
                                                   "RWnaoeumachave");
    ASSERT_FALSE(job);
    EXPECT_EQ(job.error(), "assinatura do instalador invalida");
}

}  // namespace
