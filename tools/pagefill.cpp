// Build tool: fills the @NAME@ holes of a page template.
//   pagefill TEMPLATE OUTPUT NAME=text... NAME=<base64-of:FILE
// Every hole in the template must be given and every given name must occur once or
// more, so a typo in a template fails the build instead of shipping a hole.
// CMake's configure_file would fill a misspelt hole with nothing, and it cannot put a
// file in as base64 (the splash page's images); hence this tool.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "core/base64.hpp"

namespace {

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: pagefill TEMPLATE OUTPUT NAME=VALUE...\n";
        return 2;
    }
    std::string tmpl;
    if (!read_file(argv[1], tmpl)) {
        std::cerr << "pagefill: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::map<std::string, std::string> values;
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        auto eq = arg.find('=');
        if (eq == std::string::npos) {
            std::cerr << "pagefill: bad argument " << arg << "\n";
            return 2;
        }
        std::string name = arg.substr(0, eq), value = arg.substr(eq + 1);
        const std::string file_prefix = "<base64-of:";
        if (value.rfind(file_prefix, 0) == 0) {
            std::string bytes;
            if (!read_file(value.substr(file_prefix.size()), bytes)) {
                std::cerr << "pagefill: cannot read " << value << "\n";
                return 1;
            }
            value = qv::base64::encode(bytes);
        }
        values[name] = value;
    }
    std::string out;
    std::map<std::string, int> used;
    for (std::size_t i = 0; i < tmpl.size();) {
        if (tmpl[i] == '@') {
            auto end = tmpl.find('@', i + 1);
            if (end != std::string::npos) {
                std::string name = tmpl.substr(i + 1, end - i - 1);
                bool is_name = !name.empty() && name.find_first_not_of(
                    "ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789") == std::string::npos;
                if (is_name) {
                    auto it = values.find(name);
                    if (it == values.end()) {
                        std::cerr << "pagefill: " << argv[1] << ": no value for @" << name << "@\n";
                        return 1;
                    }
                    out += it->second;
                    ++used[name];
                    i = end + 1;
                    continue;
                }
            }
        }
        out += tmpl[i++];
    }
    for (const auto& [name, value] : values) {
        if (!used.count(name)) {
            std::cerr << "pagefill: " << argv[1] << " has no hole @" << name << "@\n";
            return 1;
        }
    }
    std::ofstream o(argv[2], std::ios::binary);
    o << out;
    return o ? 0 : 1;
}
