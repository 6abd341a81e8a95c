// Loading libraries: the search, ordinal 1, reference counts, DllMain, module handles and names.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "vxtest/support.h"
#include "vxwin/errors.h"
#include "vxwin/library.h"
#include "vxwin/path.h"

namespace fs = std::filesystem;

namespace {

using Entry = int32_t (*)(int16_t, intptr_t);

// As the program casts GetProcAddress's answer.
Entry as_entry(FARPROC p) {
    return reinterpret_cast<Entry>(p);
}

// dladdr looks up the loaded object that contains the address and reports where it starts in
// memory, which is the value the tests compare handles with. If the lookup fails, the zeroed info
// yields a null handle and the test carries on, because EXPECT does not return.
HMODULE base_of(const void* address) {
    Dl_info info{};
    EXPECT_NE(dladdr(address, &info), 0);
    return static_cast<HMODULE>(info.dli_fbase);
}

std::string module_file_name(HMODULE m) {
    char buf[4096];
    // The returned length decides how much of the buffer is read, so a failed call that returns 0
    // gives an empty string although buf is never initialised.
    const DWORD n = GetModuleFileNameA(m, buf, sizeof buf);
    return std::string(buf, n);
}

// DllMain of the test module writes its calls to this log.
struct DllLog {
    vxtest::TempDir dir;
    // Uses dir in its initialiser, so it must stay declared after it. Members are destroyed in
    // reverse, so env goes before the folder it points into.
    vxtest::ScopedEnv env{"RESTEST_LOG", (dir / "log").string()};
    std::string text() const { return vxtest::read_file(dir / "log"); }
};

// Runs a scope in another current directory.
struct ScopedCwd {
    // Initialised before the constructor body runs, so it holds the folder from before the change.
    fs::path old = fs::current_path();
    explicit ScopedCwd(const fs::path& p) { fs::current_path(p); }
    ~ScopedCwd() { fs::current_path(old); }
};

TEST(Library, BareNameFoundInProgramFolderWithoutRegardToCase) {
    const HMODULE m = LoadLibraryA("RESTEST.VXM");
    ASSERT_NE(m, nullptr);
    const FARPROC by_name = GetProcAddress(m, "module_entry");
    ASSERT_NE(by_name, nullptr);
    // The handle is the object's load base, so an address inside it tells its instance.
    EXPECT_EQ(base_of(reinterpret_cast<void*>(by_name)), m);
    EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCE(1)), by_name);
    EXPECT_EQ(as_entry(GetProcAddress(m, MAKEINTRESOURCE(1)))(3, 4), 34);
    // canonical resolves symbolic links and relative parts before the path is turned into its
    // Windows form, so both sides name the same real file.
    EXPECT_EQ(module_file_name(m), vxwin::path_from_native(fs::canonical(VX_RESTEST_MODULE).string()));
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(Library, ProcAddressAnswersOnlyTheModulesOwnExports) {
    const HMODULE m = LoadLibraryA("restest.vxm");
    ASSERT_NE(m, nullptr);
    // Clears the error so that the code read below must come from the failing lookup.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCE(2)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(m, "no_such_function"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // dlsym would find this one in a library the module depends on; Windows would not.
    EXPECT_EQ(GetProcAddress(m, "dlopen"), nullptr);
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(Library, OrdinalOneOfAPlugInIsFilterEntry) {
    const HMODULE m = LoadLibraryA("filtest.vpf");
    ASSERT_NE(m, nullptr);
    const Entry entry = as_entry(GetProcAddress(m, MAKEINTRESOURCE(1)));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(2, 5), 1025);
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(Library, ReferenceCountedWithDllMainAtFirstLoadAndLastFree) {
    // Must come before the first load, so that RESTEST_LOG is already set when DllMain reports its
    // attach.
    DllLog log;
    const HMODULE a = LoadLibraryA("restest.vxm");
    // A spelling that differs only in case must reach the same module: the count goes to 2 and
    // DllMain is not called again.
    const HMODULE b = LoadLibraryA("Restest.Vxm");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(log.text(), "attach\n");

    // The count drops from 2 to 1, so there is no detach and the module can still be found by
    // name. That lookup must not add a reference, or the next FreeLibrary would not be the last.
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(log.text(), "attach\n");
    EXPECT_EQ(GetModuleHandleA("restest.vxm"), a);

    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_EQ(log.text(), "attach\ndetach\n");
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleA("restest.vxm"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // The handle is stale by now; freeing it once more must fail with an error code.
    EXPECT_FALSE(FreeLibrary(a));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Library, DllMainCanRefuseTheLoad) {
    DllLog log;
    vxtest::ScopedEnv refuse("RESTEST_REFUSE", "1");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("restest.vxm"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    // A refused load leaves only the attach line, with no detach after it.
    EXPECT_EQ(log.text(), "attach\n");
    EXPECT_EQ(GetModuleHandleA("restest.vxm"), nullptr);
}

TEST(Library, LoadExWithoutReferencesSkipsDllMain) {
    DllLog log;
    const HMODULE m = LoadLibraryExA("restest.vxm", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(FreeLibrary(m));
    // Read after the free, so it covers both ends: neither attach nor detach was logged.
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(LoadLibraryExA("restest.vxm", nullptr, 0x100000), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Library, MissingLibrariesAndTheCurrentDirectory) {
    vxtest::TempDir dir;
    fs::copy_file(VX_RESTEST_MODULE, dir / "cwdonly.vxm");
    // Declared after dir, so the old current directory is restored before the temporary folder is
    // destroyed.
    ScopedCwd cwd(dir.path());
    // The last name does exist in the current directory, yet must fail like the others: a bare
    // name is not looked up there.
    for (const char* name : {"nosuch.vxm", "NOSUCH.DLL", "nosuch", "cwdonly.vxm"}) {
        SCOPED_TRACE(name);
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
    // With a folder it is found, even a relative one.
    const HMODULE m = LoadLibraryA(".\\CWDONLY.VXM");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(Library, WindowsLibraryNameWithFolderFindsLibSo) {
    vxtest::TempDir dir;
    // ZQTEST.DLL has to map to this file: lower case, "lib" in front and .so in place of .dll.
    fs::copy_file(VX_RESTEST_MODULE, dir / "libzqtest.so");
    const HMODULE m = LoadLibraryA((dir.str() + "\\ZQTEST.DLL").c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetModuleHandleA("ZQTEST.DLL"), m);
    EXPECT_EQ(GetModuleHandleA((dir.str() + "/libzqtest.so").c_str()), m);
    EXPECT_TRUE(module_file_name(m).ends_with("\\libzqtest.so"));
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(Library, ObjectsLinkedAtLoadTimeAndTheProgram) {
    const HMODULE layer = base_of(reinterpret_cast<void*>(&GetLastError));
    EXPECT_EQ(GetModuleHandleA("VXPLATFORM.DLL"), layer);
    EXPECT_EQ(GetModuleHandleA("libvxplatform.so"), layer);
    // Loading it again hands out the same handle; freeing leaves it in place.
    EXPECT_EQ(LoadLibraryA("vxplatform.dll"), layer);
    EXPECT_TRUE(FreeLibrary(layer));
    EXPECT_EQ(GetModuleHandleA("VXPLATFORM.DLL"), layer);

    // Static, so that its address lies in the program's own image; a local would be on the stack,
    // which belongs to no loaded object.
    static int in_program;
    EXPECT_EQ(GetModuleHandleA(nullptr), base_of(&in_program));
    const std::string exe = module_file_name(nullptr);
    EXPECT_TRUE(exe.starts_with("Z:\\"));
    EXPECT_TRUE(exe.ends_with("\\platform_library"));
    EXPECT_EQ(GetModuleHandleA("platform_library.exe"), GetModuleHandleA(nullptr));
}

TEST(Library, ModuleFileNameIsCutLikeWindows) {
    const std::string full = module_file_name(nullptr);
    ASSERT_GT(full.size(), 4u);
    char buf[4096];
    // The length without the terminator, so n + 1 is the smallest buffer that holds the whole
    // name.
    const DWORD n = static_cast<DWORD>(full.size());

    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, n + 1), n);
    EXPECT_EQ(std::string(buf), full);

    SetLastError(0);
    // One byte short: the name is cut to n - 1 characters plus the terminator, and the result is
    // the buffer size. With a 20-character name, a buffer of 20 receives 19 characters and the
    // call returns 20.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, n), n);
    EXPECT_EQ(std::string(buf), full.substr(0, n - 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // Room for the terminator alone: the text is empty, yet the result is still the size, 1.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 1), 1u);
    EXPECT_EQ(buf[0], '\0');

    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x10), buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace
