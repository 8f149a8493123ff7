// KERNEL32: names with their buffer rules, the version, the one clock, the loader with the
// built-in comctl32, error texts and last error.
#include <gtest/gtest.h>
#include <win32/kernel.h>
#include <win32/shell.h>
#include <win32/testing.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Calls the KERNEL32 layer and its neighbours for OLE and the registry, pairing successes with
// refusals. The plat_test setters fix what the calls will report, such as names, versions or a
// failing OLE start, and the reset on both sides of each test keeps those settings from leaking
// into the next. GetLastError is read directly after the failing call, before another call can
// replace it. The registry functions return their error code instead.
class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override { plat_test_reset(); }
  void TearDown() override { plat_test_reset(); }
};

// The size argument goes in as capacity and comes out as a length, so it is set again before each
// call. The two functions count differently: BUILDHOST gives 9 without the terminator, ana gives 4
// with it.
TEST_F(KernelTest, ComputerAndUserNamesHonourTheBufferSize) {
  plat_test_set_computer_name("BUILDHOST");
  char buf[16];
  DWORD n = sizeof buf;
  ASSERT_TRUE(GetComputerNameA(buf, &n));
  EXPECT_STREQ(buf, "BUILDHOST");
  EXPECT_EQ(n, 9u);  // without the terminator
  n = 4;
  EXPECT_FALSE(GetComputerNameA(buf, &n));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  // On failure the needed size does include the terminator: 9 characters plus 1.
  EXPECT_EQ(n, 10u);
  plat_test_set_computer_name("AVERYLONGCOMPUTERNAME");
  // The buffer holds 15 characters and the terminator, while the name has 21, so it cannot fit.
  n = 16;
  EXPECT_FALSE(GetComputerNameA(buf, &n));  // longer than 15 characters
  plat_test_set_user_name("ana");
  char user[257];
  n = sizeof user;
  ASSERT_TRUE(GetUserNameA(user, &n));
  EXPECT_STREQ(user, "ana");
  EXPECT_EQ(n, 4u);  // with the terminator
  n = 2;
  EXPECT_FALSE(GetUserNameA(user, &n));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(KernelTest, VersionIsConfigurable) {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwMajorVersion, 5u);
  EXPECT_EQ(v.dwMinorVersion, 1u);
  EXPECT_EQ(v.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  plat_test_set_version(4, 0, 950, VER_PLATFORM_WIN32_WINDOWS, " B");
  ASSERT_TRUE(GetVersionExA(&v));
  // The text was set with a leading space, so the letter is at index 1.
  EXPECT_EQ(v.szCSDVersion[1], 'B');
  EXPECT_EQ(GetVersion() & 0xFF, 4u);
  // GetVersion packs the major version into the low byte and sets the top bit on platforms other
  // than NT.
  EXPECT_TRUE(GetVersion() & 0x80000000u);
  // The size field tells the call which structure it was given; 8 matches none, so the call fails.
  v.dwOSVersionInfoSize = 8;
  EXPECT_FALSE(GetVersionExA(&v));
}

TEST_F(KernelTest, TheClockIsVirtualUnderTest) {
  DWORD t = GetTickCount();
  plat_test_advance_clock(1234);
  // Unsigned subtraction gives the right difference even if the tick count wraps between the two
  // readings.
  EXPECT_EQ(GetTickCount() - t, 1234u);
  Sleep(10);
  // Sleep moves the virtual clock by exactly its argument, 1234 + 10, so the equality does not
  // depend on real time.
  EXPECT_EQ(GetTickCount() - t, 1244u);
}

// The version is set before the library is loaded, and each pass frees its module so that the next
// one loads afresh. The name is given in capitals to show that case does not matter.
TEST_F(KernelTest, BuiltInComctlReportsTheConfiguredVersion) {
  for (auto [major, minor] : {std::pair<DWORD, DWORD>{5, 82}, {6, 0}}) {
    plat_test_set_comctl_version(major, minor);
    HMODULE m = LoadLibraryA("COMCTL32.DLL");
    ASSERT_TRUE(m);
    // The cast passes through a plain function pointer type first, since the export's real
    // signature differs from what GetProcAddress returns.
    auto get = reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void (*)()>(GetProcAddress(m, "DllGetVersion")));
    ASSERT_TRUE(get);
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    EXPECT_EQ(get(&info), S_OK);
    EXPECT_EQ(info.dwMajorVersion, major);
    EXPECT_EQ(info.dwMinorVersion, minor);
    EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(m));
  }
}

TEST_F(KernelTest, RealLibrariesLoadThroughTheSystemLoader) {
  HMODULE m = LoadLibraryA("libm.so.6");
  ASSERT_TRUE(m);
  auto cosine = reinterpret_cast<double (*)(double)>(reinterpret_cast<void (*)()>(GetProcAddress(m, "cos")));
  ASSERT_TRUE(cosine);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_FALSE(FreeLibrary(m));  // already released
  EXPECT_EQ(LoadLibraryA("/no/such/library.so"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  char text[128];
  // The code passed in is still the one left by the failed load above, so this looks up the text
  // for a missing module.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0,
                           text, sizeof text, nullptr);
  EXPECT_GT(n, 0u);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, text, sizeof text, nullptr), 0u);
  // The code is known, but 4 bytes cannot hold its text, so the result is 0 as it is for an
  // unknown code.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, text, 4, nullptr), 0u);
}

TEST_F(KernelTest, AllocatedMessagesAreFreedWithLocalFree) {
  char* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer, hence the
  // cast, and the size is only a minimum. The caller owns the memory and returns it through
  // LocalFree, which answers null on success.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                           ERROR_ACCESS_DENIED, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  ASSERT_GT(n, 0u);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::string(text, n), "Access is denied.\r\n");
  EXPECT_EQ(LocalFree(text), nullptr);
}

TEST_F(KernelTest, OleInitialisationCanBeMadeToFail) {
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  // Balances the successful initialisation. The failing one below needs no counterpart.
  OleUninitialize();
  plat_test_set_ole_init_fails(true);
  EXPECT_TRUE(FAILED(OleInitialize(nullptr)));
}

TEST_F(KernelTest, ModuleHandleOfTheProgramIsStable) {
  HMODULE a = GetModuleHandleA(nullptr);
  EXPECT_TRUE(a);
  EXPECT_EQ(GetModuleHandleA(nullptr), a);
  EXPECT_EQ(GetModuleHandleA("comctl32.dll"), nullptr);  // not loaded
}

TEST_F(KernelTest, FilesReadWriteSeekAndRefuseDirectories) {
  char path[] = "/tmp/zkfileXXXXXX";
  // mkstemp creates the file to claim a unique name; the descriptor is closed because the test
  // opens the file by path.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  HANDLE w = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  DWORD moved = 0;
  EXPECT_TRUE(WriteFile(w, "hello world", 11, &moved, nullptr));
  EXPECT_EQ(moved, 11u);
  EXPECT_EQ(GetFileSize(w, nullptr), 11u);
  EXPECT_TRUE(CloseHandle(w));
  EXPECT_FALSE(CloseHandle(w));
  HANDLE r = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  EXPECT_EQ(SetFilePointer(r, 6, nullptr, FILE_BEGIN), 6u);
  char buf[16] = {};
  // From offset 6 of the 11 bytes only 5 remain, so a request for 10 yields 5. The zeroed buffer
  // supplies the terminator for the string comparison.
  EXPECT_TRUE(ReadFile(r, buf, 10, &moved, nullptr));
  EXPECT_EQ(moved, 5u);  // a short read at the end succeeds
  EXPECT_STREQ(buf, "world");
  // Reading at the end of the file is not an error: the call succeeds and zero bytes mark the end.
  EXPECT_TRUE(ReadFile(r, buf, 4, &moved, nullptr));
  EXPECT_EQ(moved, 0u);
  // The seeks build on each other: 11 - 2 is 9, then 9 + 100 is 109. Going back 200 from there
  // would give -91, which is refused.
  EXPECT_EQ(SetFilePointer(r, -2, nullptr, FILE_END), 9u);
  EXPECT_EQ(SetFilePointer(r, 100, nullptr, FILE_CURRENT), 109u);  // past the end is allowed
  EXPECT_EQ(SetFilePointer(r, -200, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_TRUE(CloseHandle(r));
  EXPECT_EQ(CreateFileA("/tmp", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(CreateFileA("/tmp/zk-no-such-file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA("/tmp"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_TRUE(DeleteFileA(path));
  EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
  // A value that never came from CreateFileA must be refused rather than used as a pointer.
  EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x1234567)), buf, 1, &moved, nullptr));
}

TEST_F(KernelTest, ReplaceKeepsTheTargetsModeFollowsLinksAndRefusesDevices) {
  char folder[] = "/tmp/zkreplaceXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder, target = dir + "/target", fresh = dir + "/fresh",
                    link = dir + "/link";
  auto write = [](const std::string& path, const char* text, mode_t mode) {
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text, f);
    std::fclose(f);
    // An explicit chmod sets the exact mode, whatever the process umask did when the file was
    // created.
    chmod(path.c_str(), mode);
  };
  auto read = [](const std::string& path) {
    char buf[32] = {};
    FILE* f = std::fopen(path.c_str(), "r");
    // A missing file reads as a marker text, so the test can check that a source was consumed by
    // the replacement.
    if (!f) return std::string("(none)");
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    return std::string(buf, n);
  };
  write(target, "old", 0640);
  write(fresh, "new", 0600);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // The replacement is aimed at the link, so the new content must land in the file behind it, and
  // the link itself must survive.
  EXPECT_TRUE(ReplaceFileA(link.c_str(), fresh.c_str(), nullptr, 0, nullptr, nullptr));
  struct stat sb{};
  ASSERT_EQ(lstat(link.c_str(), &sb), 0);
  EXPECT_TRUE(S_ISLNK(sb.st_mode));  // the link still names the file, which was replaced
  EXPECT_EQ(read(target), "new");
  ASSERT_EQ(stat(target.c_str(), &sb), 0);
  // The mode is the old target's 0640, not the 0600 of the file that took its place.
  EXPECT_EQ(sb.st_mode & 07777, 0640u);
  EXPECT_EQ(read(fresh), "(none)");
  // The successful replacement used up this file, so it is written again. It must outlast the
  // refused calls on the device and the existing target, because the last move still needs it.
  write(fresh, "dev", 0600);
  EXPECT_FALSE(ReplaceFileA("/dev/null", fresh.c_str(), nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetFileAttributesA("/dev/null"), static_cast<DWORD>(FILE_ATTRIBUTE_DEVICE));
  EXPECT_FALSE(MoveFileExA(fresh.c_str(), target.c_str(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(MoveFileExA(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(read(target), "dev");
  // The last move took the fresh file away, so removing the link and the target empties the
  // folder, as rmdir requires.
  unlink(link.c_str());
  unlink(target.c_str());
  rmdir(folder);
}

// Halves round away from zero: 30 / 4 is 7.5 and gives 8, -7.5 gives -8. The product needs 64
// bits, as 300000 * 300000 is 90000000000 before the division brings it to 900000. A zero divisor
// or a result beyond int yields -1.
TEST_F(KernelTest, MulDivRoundsAndRefusesZero) {
  struct Case {
    int a, b, c, want;
  } cases[] = {{10, 3, 4, 8}, {-10, 3, 4, -8}, {7, 1, 2, 4}, {-7, 1, 2, -4}, {1 << 30, 8, 4, -1} /* 2^31 does not fit */,
               {5, 5, 0, -1}, {300000, 300000, 100000, 900000}};
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << " " << c.b << " " << c.c;
}

TEST_F(KernelTest, RegistryHoldsTheSeededFontsFolderAndTypedValues) {
  HKEY k = nullptr;
  const char* folders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, folders, 0, KEY_QUERY_VALUE, &k), ERROR_SUCCESS);
  char buf[512];
  DWORD type = 0, size = sizeof buf;
  // Value names ignore case, so fonts finds Fonts. The returned size counts the string's
  // terminator.
  ASSERT_EQ(RegQueryValueExA(k, "fonts", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, std::strlen(buf) + 1);
  size = 2;
  // A short buffer gives ERROR_MORE_DATA and puts the needed size into the same variable, so it
  // must be set again before the next read.
  EXPECT_EQ(RegQueryValueExA(k, "Fonts", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_MORE_DATA);
  EXPECT_GT(size, 2u);
  EXPECT_EQ(RegQueryValueExA(k, "Nothing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\NoSuchVendor", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  plat_test_set_registry_string("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Fonts",
                                "C:\\Fonts");
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, folders, 0, KEY_READ, &k), ERROR_SUCCESS);
  size = sizeof buf;
  RegQueryValueExA(k, "Fonts", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  EXPECT_STREQ(buf, "C:\\Fonts");
  RegCloseKey(k);
  HKEY made = nullptr;
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zk", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, &disp),
            ERROR_SUCCESS);
  // The disposition 1 is REG_CREATED_NEW_KEY, so the key did not exist before this call.
  EXPECT_EQ(disp, 1u);
  DWORD n = 42;
  EXPECT_EQ(RegSetValueExA(made, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&n), sizeof n), ERROR_SUCCESS);
  DWORD back = 0;
  size = sizeof back;
  // The number comes back through a differently cased name with its type kept, and the size
  // variable is set to the full DWORD first because it serves as capacity.
  EXPECT_EQ(RegQueryValueExA(made, "count", nullptr, &type, reinterpret_cast<BYTE*>(&back), &size), ERROR_SUCCESS);
  EXPECT_EQ(back, 42u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  RegCloseKey(made);
}
