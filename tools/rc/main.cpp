// vxrc: compiles a resource script into a C++ source file that links the resources into a
// deliverable, where the layer finds them by the deliverable's instance handle.
//
//   vxrc [-I dir]... [-D name[=value]]... -o out.cpp [-d out.cpp.d] script.rc
//
// On any error it prints "file:line: reason", writes nothing and exits with 1.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "rc.h"

namespace fs = std::filesystem;

namespace {

int usage(const char* why) {
    std::cerr << "vxrc: " << why << "\nusage: vxrc [-I dir]... [-D name[=value]]... -o out.cpp [-d depfile] script.rc\n";
    return 2;
}

// Written beside the target and renamed over it, so that no half-written file is ever seen.
bool write_atomically(const fs::path& target, const std::string& text) {
    const fs::path tmp = target.string() + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) fs::remove(tmp, ec);
    return !ec;
}

// Make's escaping, which Ninja reads.
std::string dep_escape(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> includes;
    std::vector<std::pair<std::string, std::string>> defines;
    std::string output, depfile, script;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* flag) -> std::string {
            if (a.size() > 2) return a.substr(2);
            if (i + 1 >= argc) throw std::runtime_error(std::string(flag) + " needs a value");
            return argv[++i];
        };
        try {
            if (a.rfind("-I", 0) == 0) {
                includes.emplace_back(value("-I"));
            } else if (a.rfind("-D", 0) == 0) {
                const std::string d = value("-D");
                const size_t eq = d.find('=');
                defines.emplace_back(d.substr(0, eq), eq == std::string::npos ? "1" : d.substr(eq + 1));
            } else if (a == "-o") {
                output = value("-o");
            } else if (a == "-d") {
                depfile = value("-d");
            } else if (!a.empty() && a[0] == '-') {
                return usage(("unknown option " + a).c_str());
            } else if (script.empty()) {
                script = a;
            } else {
                return usage("more than one script");
            }
        } catch (const std::runtime_error& e) {
            return usage(e.what());
        }
    }
    if (script.empty() || output.empty()) return usage("a script and -o are needed");

    try {
        vxrc::Preprocessor pp(includes);
        for (const auto& [name, val] : defines) pp.define(name, val);
        pp.start(script);
        const auto resources = vxrc::compile(pp);
        if (!write_atomically(output, vxrc::generate_cpp(resources, script))) {
            std::cerr << output << ": cannot write\n";
            return 1;
        }
        if (!depfile.empty()) {
            std::string deps = dep_escape(output) + ":";
            for (const auto& f : pp.files_read()) deps += " \\\n  " + dep_escape(f);
            if (!write_atomically(depfile, deps + "\n")) {
                std::cerr << depfile << ": cannot write\n";
                return 1;
            }
        }
    } catch (const vxrc::Error& e) {
        std::cerr << (e.file.empty() ? script : e.file) << ":" << e.line << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
