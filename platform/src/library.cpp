// Libraries: LoadLibrary over dlopen, module handles as load bases.

#include "vxwin/library.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "modules.h"
#include "vxwin/errors.h"
#include "vxwin/path.h"
#include "vxwin/strings.h"

namespace vxwin {

namespace {

struct LoadedObject {
    std::string path;  // as the loader knows it; "" for the main program and the vDSO
    uintptr_t bias;    // the loader's relocation offset
    uintptr_t base;    // the start of the first mapping, which dladdr reports as dli_fbase
};

int collect_object(dl_phdr_info* info, size_t, void* out) {
    uintptr_t low = UINTPTR_MAX;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < low) low = info->dlpi_phdr[i].p_vaddr;
    }
    if (low == UINTPTR_MAX) return 0;
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    static_cast<std::vector<LoadedObject>*>(out)->push_back(
        {info->dlpi_name ? info->dlpi_name : "", info->dlpi_addr, info->dlpi_addr + (low & ~(page - 1))});
    return 0;
}

// Every object in the process; the main program comes first.
std::vector<LoadedObject> loaded_objects() {
    std::vector<LoadedObject> objs;
    dl_iterate_phdr(collect_object, &objs);
    return objs;
}

std::string main_program_path() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The native path of a module, "" for an object without a file, nullopt for no module.
std::optional<std::string> object_path(HMODULE module) {
    const auto objs = loaded_objects();
    for (size_t i = 0; i < objs.size(); ++i) {
        if (objs[i].base != reinterpret_cast<uintptr_t>(module)) continue;
        return i == 0 ? main_program_path() : objs[i].path;
    }
    return std::nullopt;
}

std::string absolute_path(const std::string& p) {
    std::error_code ec;
    const auto abs = std::filesystem::absolute(p, ec);
    return ec ? p : abs.lexically_normal().string();
}

std::string real_path(const std::string& p) {
    char* r = realpath(p.c_str(), nullptr);
    std::string out = r ? r : "";
    free(r);
    return out;
}

// The folders the program is in: the executable's and this library's (the staged program folder).
std::vector<std::string> program_folders() {
    std::vector<std::string> dirs;
    const std::string exe_dir(path_dirname(real_path(main_program_path())));
    if (!exe_dir.empty()) dirs.push_back(exe_dir);
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LoadLibraryA), &info) && info.dli_fname) {
        const std::string own(path_dirname(real_path(info.dli_fname)));
        if (!own.empty() && own != exe_dir) dirs.push_back(own);
    }
    return dirs;
}

// The file names (code page 1252) a library name stands for: the name itself and, for NAME.DLL
// or a name without extension (to which Windows adds .DLL), libname.so and NAME.so.
std::vector<std::string> file_names_for(std::string_view name) {
    std::vector<std::string> names{std::string(name)};
    const std::string_view ext = path_extension(name);
    if (ext.empty() || cp1252_iequal(ext, "dll")) {
        std::string stem(name.substr(0, ext.empty() ? name.size() : name.size() - ext.size() - 1));
        if (!stem.empty() && stem.back() == '.') stem.pop_back();
        if (stem.empty()) return names;
        names.push_back("lib" + cp1252_lower(stem) + ".so");
        names.push_back(stem + ".so");
    }
    return names;
}

// The file in dir (native) named like one of names: exact spelling first, then without regard
// to case.
std::optional<std::string> find_in_folder(const std::string& dir, const std::vector<std::string>& names) {
    for (const auto& n : names) {
        const std::string p = path_join(dir, cp1252_to_utf8(n));
        if (access(p.c_str(), F_OK) == 0) return p;
    }
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> found;
    while (!found) {
        const dirent* e = readdir(d);
        if (!e) break;
        const std::string entry = utf8_to_cp1252(e->d_name);
        for (const auto& n : names) {
            if (cp1252_iequal(entry, n)) {
                found = path_join(dir, e->d_name);
                break;
            }
        }
    }
    closedir(d);
    return found;
}

bool has_folder(std::string_view name) {
    return path_last_sep(name) != std::string_view::npos || path_is_absolute(name);
}

// The file (absolute native path) LoadLibrary loads for a name, or nullopt.
std::optional<std::string> resolve_library(std::string_view name) {
    std::optional<std::string> found;
    if (has_folder(name)) {
        const std::string native = path_to_native(name);
        if (native.empty()) return std::nullopt;
        if (access(native.c_str(), F_OK) == 0) {
            found = native;
        } else {
            found = find_in_folder(std::string(path_dirname(native)), file_names_for(path_from_native(path_filename(native))));
        }
    } else {
        const auto names = file_names_for(name);
        for (const auto& dir : program_folders()) {
            if ((found = find_in_folder(dir, names))) break;
        }
    }
    if (found) found = absolute_path(*found);
    return found;
}

struct Library {
    void* handle;
    int refs;
    bool attached;  // DllMain was told DLL_PROCESS_ATTACH
};

// Libraries loaded through LoadLibrary, by module handle. Recursive: DllMain may load libraries.
std::recursive_mutex lib_lock;
std::map<uintptr_t, Library> libraries;

HMODULE module_of_handle(void* handle) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
    for (const auto& o : loaded_objects()) {
        if (o.bias == map->l_addr && o.path == (map->l_name ? map->l_name : "")) return reinterpret_cast<HMODULE>(o.base);
    }
    return nullptr;
}

// A symbol of that object itself, not of one it depends on, as Windows looks only at a module's
// own exports.
void* own_symbol(void* handle, HMODULE module, const char* name) {
    void* sym = dlsym(handle, name);
    if (!sym) return nullptr;
    Dl_info info{};
    if (!dladdr(sym, &info) || info.dli_fbase != reinterpret_cast<void*>(module)) return nullptr;
    return sym;
}

// A dlopen handle for a module handle, without loading anything; release with dlclose.
void* handle_of(HMODULE module) {
    const auto objs = loaded_objects();
    for (size_t i = 0; i < objs.size(); ++i) {
        if (objs[i].base != reinterpret_cast<uintptr_t>(module)) continue;
        if (i == 0) return dlopen(nullptr, RTLD_NOW);
        if (objs[i].path.empty()) return nullptr;
        return dlopen(objs[i].path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    }
    return nullptr;
}

void report_failure(LPCSTR name, const char* why) {
    if (getenv("VELMORA_DEBUG")) fprintf(stderr, "velmora: LoadLibrary(\"%s\"): %s\n", name, why);
}

HMODULE load(LPCSTR name, bool call_main) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto file = resolve_library(name);
    if (!file) {
        report_failure(name, "no such library in the program's folders");
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard lock(lib_lock);
    // Loaded already, by us or at start-up: then its DllMain is not ours to call.
    void* handle = dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    const bool resident = handle != nullptr;
    if (!handle) handle = dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* err = dlerror();
        report_failure(name, err ? err : "dlopen failed");
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const HMODULE module = module_of_handle(handle);
    const uintptr_t key = reinterpret_cast<uintptr_t>(module);
    if (!module) {
        dlclose(handle);
        report_failure(name, "loaded object not found");
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (auto it = libraries.find(key); it != libraries.end()) {
        dlclose(handle);  // the table keeps one dlopen reference per library
        ++it->second.refs;
        return module;
    }
    libraries[key] = Library{handle, 1, false};
    if (call_main && !resident) {
        if (auto entry = reinterpret_cast<DLLMAINPROC>(own_symbol(handle, module, "DllMain"))) {
            // Entered before the call: DllMain may ask for its own handle or load itself again.
            if (!entry(module, DLL_PROCESS_ATTACH, nullptr)) {
                libraries.erase(key);
                dlclose(handle);
                report_failure(name, "DllMain refused the load");
                SetLastError(ERROR_DLL_INIT_FAILED);
                return nullptr;
            }
            libraries[key].attached = true;
        }
    }
    return module;
}

}  // namespace

// Module handle of the object an address lies in, or null.
HMODULE module_of_address(const void* address) {
    Dl_info info{};
    if (!address || !dladdr(address, &info)) return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

HMODULE main_module() {
    const auto objs = loaded_objects();
    return objs.empty() ? nullptr : reinterpret_cast<HMODULE>(objs.front().base);
}

}  // namespace vxwin

using namespace vxwin;

HMODULE LoadLibraryA(LPCSTR name) {
    return load(name, true);
}

HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
    constexpr DWORD known = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE | LOAD_WITH_ALTERED_SEARCH_PATH;
    if (file || (flags & ~known)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return load(name, (flags & (DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE)) == 0);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!module) module = main_module();
    std::vector<const char*> names;
    if (IS_INTRESOURCE(name)) {
        // Ordinal 1 is the one export of every module or plug-in, and the scanner source
        // manager's entry.
        if (reinterpret_cast<ULONG_PTR>(name) == 1) names = {"module_entry", "filter_entry", "DSM_Entry"};
    } else {
        names = {name};
    }
    std::lock_guard lock(lib_lock);
    void* handle = nullptr;
    bool borrowed = false;
    if (auto it = libraries.find(reinterpret_cast<uintptr_t>(module)); it != libraries.end()) {
        handle = it->second.handle;
    } else {
        handle = handle_of(module);
        borrowed = handle != nullptr;
        if (!handle) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
    }
    void* sym = nullptr;
    for (const char* n : names) {
        if ((sym = own_symbol(handle, module, n))) break;
    }
    if (borrowed) dlclose(handle);
    if (!sym) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

BOOL FreeLibrary(HMODULE module) {
    std::lock_guard lock(lib_lock);
    const uintptr_t key = reinterpret_cast<uintptr_t>(module);
    const auto it = libraries.find(key);
    if (it == libraries.end()) {
        // The program and the libraries linked at load time stay for the life of the process.
        if (module && object_path(module)) return TRUE;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--it->second.refs > 0) return TRUE;
    const Library lib = it->second;
    if (lib.attached) {
        if (auto entry = reinterpret_cast<DLLMAINPROC>(own_symbol(lib.handle, module, "DllMain"))) {
            entry(module, DLL_PROCESS_DETACH, nullptr);
        }
    }
    libraries.erase(key);
    dlclose(lib.handle);
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR name) {
    if (!name) return main_module();
    const auto objs = loaded_objects();
    const std::string main_path = main_program_path();
    const std::string_view want(name);
    if (has_folder(want)) {
        const std::string target = real_path(path_to_native(want));
        for (size_t i = 0; i < objs.size() && !target.empty(); ++i) {
            if (real_path(i == 0 ? main_path : objs[i].path) == target) return reinterpret_cast<HMODULE>(objs[i].base);
        }
    } else {
        auto names = file_names_for(want);
        // The program itself answers to its name with or without ".EXE".
        if (cp1252_iequal(path_extension(want), "exe")) names.emplace_back(want.substr(0, want.size() - 4));
        for (size_t i = 0; i < objs.size(); ++i) {
            const std::string file = utf8_to_cp1252(path_filename(i == 0 ? main_path : objs[i].path));
            if (file.empty()) continue;
            for (const auto& n : names) {
                if (cp1252_iequal(file, n)) return reinterpret_cast<HMODULE>(objs[i].base);
            }
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    const auto path = object_path(module ? module : main_module());
    if (!path || path->empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::string text = path_from_native(absolute_path(*path));
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() >= size) {
        memcpy(buffer, text.data(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}
