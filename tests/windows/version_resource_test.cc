// The version resource of each Windows DLL, read back the way a file's properties dialog reads it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/host/test_host.h"

namespace jqtest {
namespace {

// The defaults describe a file whose resource can't be read. Each Ms/Ls pair holds a four-part
// version, two 16-bit parts to a word, with the more significant part in the high half.
struct VersionResource {
  bool present = false;
  DWORD fileVersionMs = 0, fileVersionLs = 0;
  DWORD productVersionMs = 0, productVersionLs = 0;
  DWORD fileType = 0;
  std::string fileDescription, fileVersion, productName, productVersion, originalFilename;
};

// Searches one string table only, so a string stored under another language or code page also
// comes back as "<missing>". That marker keeps an absent string distinct from an empty one.
std::string StringValue(const std::vector<char>& block, const char* name) {
  const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
  char* value = nullptr;
  UINT length = 0;
  // On success the pointer leads into the block itself, so the text is copied out before the block
  // goes away.
  if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) ||
      value == nullptr) {
    return "<missing>";
  }
  return std::string(value, length > 0 ? length - 1 : 0);  // length counts the terminating NUL
}

VersionResource ReadVersionResource(const std::string& file) {
  VersionResource resource;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
  if (size == 0) return resource;
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(file.c_str(), 0, size, block.data())) return resource;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root block "\\" yields the fixed header; its length and signature are checked before any
  // field is read.
  if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr || length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD) {
    return resource;
  }
  // Set once the fixed header is accepted; single strings may still be "<missing>".
  resource.present = true;
  resource.fileVersionMs = fixed->dwFileVersionMS;
  resource.fileVersionLs = fixed->dwFileVersionLS;
  resource.productVersionMs = fixed->dwProductVersionMS;
  resource.productVersionLs = fixed->dwProductVersionLS;
  resource.fileType = fixed->dwFileType;
  resource.fileDescription = StringValue(block, "FileDescription");
  resource.fileVersion = StringValue(block, "FileVersion");
  resource.productName = StringValue(block, "ProductName");
  resource.productVersion = StringValue(block, "ProductVersion");
  resource.originalFilename = StringValue(block, "OriginalFilename");
  return resource;
}

class VersionResourceTest : public ::testing::TestWithParam<const char*> {};

TEST_P(VersionResourceTest, CarriesTheProjectVersionAndName) {
  const std::string file = GetParam();
  const VersionResource r = ReadVersionResource(ExecutableFolder() + file);
  // Stops here, since the comparisons below would otherwise run on default zeros and empty
  // strings.
  ASSERT_TRUE(r.present) << file << " has no version resource";

  // MAKELONG takes the low word first. Version 2.5.1 gives ms = 0x00020005 and ls = 0x00010000,
  // the fourth part being always 0.
  const DWORD ms = MAKELONG(JQ_VERSION_MINOR, JQ_VERSION_MAJOR);
  const DWORD ls = MAKELONG(0, JQ_VERSION_PATCH);
  EXPECT_EQ(r.fileVersionMs, ms);
  EXPECT_EQ(r.fileVersionLs, ls);
  EXPECT_EQ(r.productVersionMs, ms);
  EXPECT_EQ(r.productVersionLs, ls);
  EXPECT_EQ(r.fileType, static_cast<DWORD>(VFT_DLL));
  EXPECT_EQ(r.fileVersion, JQ_VERSION);
  EXPECT_EQ(r.productVersion, JQ_VERSION);
  EXPECT_EQ(r.productName, "JqProc");
  EXPECT_EQ(r.originalFilename, file);
  // Both checks are needed: an absent description reads as "<missing>", which is not empty.
  EXPECT_FALSE(r.fileDescription.empty());
  EXPECT_NE(r.fileDescription, "<missing>");
}

INSTANTIATE_TEST_SUITE_P(Dlls, VersionResourceTest, ::testing::Values(JQ_WINDOWS_DLLS),
                         [](const auto& info) {
                           // Test names can't contain a dot, so "Name.dll" becomes "Name". Two
                           // DLLs that differ only after their first dot would clash.
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace jqtest
