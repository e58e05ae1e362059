// Runs the web-platform-tests URL data against qv::Url.
//
//   url_conformance [FILE...]
//
// Each FILE is either the parsing cases (urltestdata.json: input, base, and the
// expected attributes or "failure") or the host cases (toascii.json: input and output,
// null output meaning failure), in the format the web-platform-tests publish: a base
// of null (or none) means no base, keys the runner does not know are left alone. Every
// failing case is printed with its details, and so is a case that does not have the
// published shape (it counts as failed; the run goes on); the last line is
// "N passed, M failed", and the exit status is non-zero on any failure.
//
// A case of a later FILE replaces the cases of earlier ones with the same kind, input
// and base: newer data of the standard goes after an older copy.

#include "core/url.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#ifndef QV_CONFORMANCE_DIR
#define QV_CONFORMANCE_DIR "../shared/conformance"
#endif

namespace {

using nlohmann::json;

// Host cases whose expected result comes from newer UTS #46 tables than those of the
// libidn2 on this system (2.3.3, Debian 12): the tables of Unicode 15.1 and later make
// these code points valid, mapped or ignored, and libidn2 still refuses them (as does
// the system's ICU 72, on Unicode 15.0). Listed cases are reported, not counted; one
// that starts passing is reported so that it can leave the list.
struct KnownDifference {
    std::string_view input;
    std::string_view reason;
};
constexpr std::string_view old_tables = "libidn2 2.3.3 refuses this code point; newer UTS #46 tables accept it";
const std::array known_differences = {
    KnownDifference{"look\u180Eout.net", old_tables}, KnownDifference{"look\u206Bout.net", old_tables},
    KnownDifference{"\u04C0.com", old_tables},        KnownDifference{"\U0002F868.com", old_tables},
    KnownDifference{"\u2183.com", old_tables},
};

const KnownDifference* known_difference(std::string_view input) {
    for (const auto& k : known_differences)
        if (k.input == input) return &k;
    return nullptr;
}

struct Tally {
    int passed = 0;
    int failed = 0;
    int known = 0;
};

std::string quoted(const std::string& s) { return json(s).dump(); }

// JSON text may escape lone surrogates, which nlohmann refuses; a page's string
// conversion turns them into U+FFFD, and so does this.
std::string replace_lone_surrogates(const std::string& text) {
    auto hex4 = [&](std::size_t at, unsigned& v) {
        if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return false;
        v = 0;
        for (std::size_t i = at + 2; i < at + 6; ++i) {
            const char c = text[i];
            unsigned d;
            if (c >= '0' && c <= '9')
                d = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = static_cast<unsigned>(c - 'A' + 10);
            else
                return false;
            v = v * 16 + d;
        }
        return true;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i++];
            continue;
        }
        unsigned v = 0, w = 0;
        if (!hex4(i, v)) {  // any other escape, copied whole
            out.append(text, i, 2);
            i += 2;
            continue;
        }
        if (v >= 0xD800 && v <= 0xDBFF && hex4(i + 6, w) && w >= 0xDC00 && w <= 0xDFFF) {
            out.append(text, i, 12);
            i += 12;
        } else if (v >= 0xD800 && v <= 0xDFFF) {
            out += "\\uFFFD";
            i += 6;
        } else {
            out.append(text, i, 6);
            i += 6;
        }
    }
    return out;
}

// Why a case does not have the published shape, or nothing.
std::optional<std::string> malformed_parsing_case(const json& c) {
    if (!c.contains("input") || !c["input"].is_string()) return "no text \"input\"";
    if (c.contains("base") && !c["base"].is_null() && !c["base"].is_string())
        return "\"base\" is neither null nor a text";
    if (c.contains("failure") && !c["failure"].is_boolean()) return "\"failure\" is not true or false";
    if (c.contains("relativeTo") && !c["relativeTo"].is_string()) return "\"relativeTo\" is not a text";
    for (const char* name : {"href", "origin", "protocol", "username", "password", "host", "hostname", "port",
                             "pathname", "search", "hash"}) {
        if (c.contains(name) && !c[name].is_string()) return std::string("\"") + name + "\" is not a text";
    }
    if (!c.value("failure", false) && !c.contains("href")) return "neither \"failure\" nor \"href\"";
    return std::nullopt;
}

void run_parsing_case(const json& c, Tally& tally) {
    const std::string input = c.at("input").get<std::string>();
    const bool has_base = c.contains("base") && c.at("base").is_string();
    const std::string base_text = has_base ? c.at("base").get<std::string>() : std::string();
    const bool expect_failure = c.value("failure", false);
    const std::string relative_to = c.value("relativeTo", std::string());

    std::ostringstream problems;
    std::optional<qv::Url> base;
    std::optional<qv::Url> url;
    bool base_failed = false;
    if (has_base) {
        base = qv::Url::parse(base_text);
        base_failed = !base;
    }
    if (!base_failed) url = qv::Url::parse(input, base ? &*base : nullptr);

    if (expect_failure || base_failed) {
        if (!expect_failure)
            problems << "  base did not parse\n";
        else if (url)
            problems << "  expected failure, got " << quoted(url->href()) << "\n";
        // A failure without a base may still parse against one: "any-base" against any,
        // "non-opaque-path-base" only against a base without an opaque path, and
        // without relativeTo against none. about:blank, whose path is opaque, tells them apart.
        if (expect_failure && !has_base) {
            const auto blank = qv::Url::parse("about:blank");
            const auto against_blank = qv::Url::parse(input, &*blank);
            if (relative_to == "any-base" && !against_blank)
                problems << "  expected to parse against about:blank (relativeTo any-base), got failure\n";
            if (relative_to != "any-base" && against_blank)
                problems << "  expected failure against about:blank, got " << quoted(against_blank->href()) << "\n";
        }
    } else if (!url) {
        problems << "  expected " << quoted(c.value("href", "")) << ", got failure\n";
    } else {
        const std::pair<const char*, std::string> attributes[] = {
            {"href", url->href()},         {"origin", url->origin()},     {"protocol", url->protocol()},
            {"username", url->username()}, {"password", url->password()}, {"host", url->host()},
            {"hostname", url->hostname()}, {"port", url->port()},         {"pathname", url->pathname()},
            {"search", url->search()},     {"hash", url->hash()},
        };
        for (const auto& [name, got] : attributes) {
            if (!c.contains(name)) continue;  // older cases leave origin out
            const std::string expected = c.at(name).get<std::string>();
            if (expected != got)
                problems << "  " << name << ": expected " << quoted(expected) << ", got " << quoted(got) << "\n";
        }
    }
    const std::string text = problems.str();
    if (text.empty()) {
        ++tally.passed;
        return;
    }
    ++tally.failed;
    std::cout << "FAIL input " << quoted(input);
    if (has_base) std::cout << " base " << quoted(base_text);
    std::cout << "\n" << text;
}

std::optional<std::string> malformed_host_case(const json& c) {
    if (!c.contains("input") || !c["input"].is_string()) return "no text \"input\"";
    if (!c["output"].is_null() && !c["output"].is_string()) return "\"output\" is neither null nor a text";
    return std::nullopt;
}

void run_host_case(const json& c, Tally& tally) {
    const std::string input = c.at("input").get<std::string>();
    const bool expect_failure = c.at("output").is_null();
    const std::string expected = expect_failure ? std::string() : c.at("output").get<std::string>();

    std::ostringstream problems;
    const auto url = qv::Url::parse("https://" + input + "/x");
    if (expect_failure) {
        if (url) problems << "  expected failure, got host " << quoted(url->hostname()) << "\n";
    } else if (!url) {
        problems << "  expected " << quoted(expected) << ", got failure\n";
    } else {
        if (url->host() != expected) problems << "  host: got " << quoted(url->host()) << "\n";
        if (url->hostname() != expected) problems << "  hostname: got " << quoted(url->hostname()) << "\n";
        if (url->pathname() != "/x") problems << "  pathname: got " << quoted(url->pathname()) << "\n";
        if (url->href() != "https://" + expected + "/x") problems << "  href: got " << quoted(url->href()) << "\n";
        if (!problems.str().empty()) problems.str("  expected " + quoted(expected) + "\n" + problems.str());
    }
    const std::string text = problems.str();
    const KnownDifference* known = known_difference(input);
    if (known) {
        if (text.empty()) {
            std::cout << "NOTE input " << quoted(input) << " now passes; it can leave the list of known differences\n";
            ++tally.passed;
        } else {
            std::cout << "KNOWN input " << quoted(input) << ": " << known->reason << "\n";
            ++tally.known;
        }
        return;
    }
    if (text.empty()) {
        ++tally.passed;
        return;
    }
    ++tally.failed;
    std::cout << "FAIL host input " << quoted(input) << "\n" << text;
}

struct LoadedFile {
    std::string path;
    json cases;  // an array
};

std::optional<LoadedFile> load_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cout << "cannot read " << path << "\n";
        return std::nullopt;
    }
    std::stringstream content;
    content << in.rdbuf();
    LoadedFile file{path, {}};
    try {
        file.cases = json::parse(replace_lone_surrogates(content.str()));
    } catch (const json::exception& e) {
        std::cout << "cannot parse " << path << ": " << e.what() << "\n";
        return std::nullopt;
    }
    if (!file.cases.is_array()) {
        std::cout << "cannot read " << path << ": not an array of cases\n";
        return std::nullopt;
    }
    return file;
}

// What makes two cases the same question: their kind, input and base.
std::optional<std::string> case_key(const json& c) {
    if (!c.is_object() || !c.contains("input") || !c["input"].is_string()) return std::nullopt;
    const bool host_case = c.contains("output");
    std::string key = host_case ? "host\n" : "parse\n";
    key += c["input"].get<std::string>();
    if (!host_case && c.contains("base") && c["base"].is_string()) key += "\n" + c["base"].get<std::string>();
    return key;
}

void run_file(const LoadedFile& file, const std::map<std::string, std::size_t>& last_file_of, std::size_t file_index,
              Tally& total) {
    Tally tally;
    int superseded = 0;
    std::size_t index = 0;
    for (const auto& c : file.cases) {
        ++index;
        if (!c.is_object()) continue;  // comments
        if (const auto key = case_key(c); key && last_file_of.at(*key) != file_index) {
            ++superseded;
            continue;
        }
        const bool host_case = c.contains("output");
        if (const auto why = host_case ? malformed_host_case(c) : malformed_parsing_case(c)) {
            ++tally.failed;
            std::cout << "FAIL case " << index << " is not in the published format: " << *why << "\n";
            continue;
        }
        if (host_case)
            run_host_case(c, tally);
        else
            run_parsing_case(c, tally);
    }
    std::cout << file.path << ": " << tally.passed << " passed, " << tally.failed << " failed";
    if (tally.known > 0) std::cout << ", " << tally.known << " known differences (listed above)";
    if (superseded > 0) std::cout << ", " << superseded << " replaced by a later file";
    std::cout << "\n";
    total.passed += tally.passed;
    total.failed += tally.failed;
    total.known += tally.known;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) paths.emplace_back(argv[i]);
    if (paths.empty()) paths.emplace_back(QV_CONFORMANCE_DIR "/urltestdata.json");

    bool readable = true;
    std::vector<LoadedFile> files;
    for (const auto& p : paths) {
        if (auto f = load_file(p))
            files.push_back(std::move(*f));
        else
            readable = false;
    }
    std::map<std::string, std::size_t> last_file_of;
    for (std::size_t i = 0; i < files.size(); ++i) {
        for (const auto& c : files[i].cases) {
            if (const auto key = case_key(c)) last_file_of[*key] = i;
        }
    }
    Tally total;
    for (std::size_t i = 0; i < files.size(); ++i) run_file(files[i], last_file_of, i, total);
    std::cout << total.passed << " passed, " << total.failed << " failed" << std::endl;
    return readable && total.failed == 0 ? 0 : 1;
}
