// The file lists of earlier CAB installations: ".unload" files and provisioning documents as the
// device leaves them (UTF-16LE made by iconv), damaged and hostile ones, and the sampled files.
#include <gtest/gtest.h>

#include <filesystem>

#include "kxinstlogic/maintenance/MaintenanceTestSupport.h"
#include "source/kx/instlogic/maintenance/CabFileLists.h"
#include "source/kx/instlogic/maintenance/CabUninstaller.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// Checks the readers that turn a CAB installation's own records into file names, and the choice of
// indices to sample from such a list. The fixture's helpers write a text into the device root in a
// given encoding, run one reader on it and hand back UTF-8, so the case tables compare plain
// strings. Their paths are fixed, so each case overwrites the file of the one before.
std::vector<std::string> utf8List(const std::vector<CString>& files)
{
    std::vector<std::string> out;
    for (const CString& file : files)
        out.push_back(toUtf8(file));
    return out;
}

class CabFileLists : public ::testing::Test {
protected:
    std::vector<std::string> unloadList(const std::string& text)
    {
        device.writeConverted("Windows/App.unload", text, "UTF-16LE");
        return utf8List(readUnloadFileList(device.hal, u"\\Windows\\App.unload"));
    }
    std::vector<std::string> provisioningList(const std::string& text, const char* encoding)
    {
        device.writeConverted("Windows/AppMgr/App/doc", text, encoding);
        // The seeded name shows that the reader appends to the caller's list. Were the list
        // cleared first, the erase below would drop the first name found and the comparison would
        // fail.
        std::vector<CString> files {u"\\kept\\from before"};
        readProvisioningFileList(device.hal, u"\\Windows\\AppMgr\\App\\doc", files);
        files.erase(files.begin());
        return utf8List(files);
    }

    MaintenanceDevice device;
};

TEST_F(CabFileLists, UnloadNamesComeWithoutTheirDelimitersAndOnlyUnderAbsoluteFolders)
{
    using List = std::vector<std::string>;
    // An entry is a "0" line, then a folder line and a name line. A bad folder costs only its own
    // entry, so b.dll is still found after it. An empty name or a missing last line end stops the
    // reading, and what was read before, such as a.dll, stays.
    struct Case {
        const char* name;
        std::string text;
        List files;
    } cases[] = {
            // Names are joined with "/" unless the folder ends with a separator.
            {"two files, header before them",
             "[Files]\n2\n0\n \\Program Files\\Field App\n app.exe\n0\n \\Program Files\\Field App\\Data\n set 1.dat\n",
             {"\\Program Files\\Field App/app.exe", "\\Program Files\\Field App\\Data/set 1.dat"}},
            {"folder with its separator", "0\n \\Windows\\\n fieldapp.dll\n", {"\\Windows\\fieldapp.dll"}},
            {"relative folder passed over",
             "0\n Program Files\n app.exe\n0\n \\Windows\n b.dll\n",
             {"\\Windows/b.dll"}},
            {"empty folder passed over", "0\n\n app.exe\n0\n \\Windows\n b.dll\n", {"\\Windows/b.dll"}},
            {"empty name ends the list", "0\n \\Windows\n \n0\n \\Windows\n b.dll\n", {}},
            {"entry cut short ends the list", "0\n \\Windows\n a.dll\n0\n \\Windows\n b.dll", {"\\Windows/a.dll"}},
            {"no entry", "just some text\n", {}},
            {"no line ends at all", std::string(100000, '0'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unloadList(c.text), c.files);
    }
}

TEST_F(CabFileLists, HostileUnloadFilesAreReadCleanly)
{
    // Each step below changes the same file and reads it again, so the missing-file check has to
    // come before the first write.
    const auto read = [&] { return utf8List(readUnloadFileList(device.hal, u"\\Windows\\App.unload")); };
    EXPECT_TRUE(read().empty()) << "missing file";

    device.write("Windows/App.unload", "");
    EXPECT_TRUE(read().empty()) << "empty file";

    // An odd byte count: the last byte is no character of its own.
    device.writeConverted("Windows/App.unload", "0\n \\Windows\n a.dll\n", "UTF-16LE");
    // The temporary stream closes at the end of the statement, so the byte is on disk before the
    // read. Binary mode keeps it a single byte.
    std::ofstream(device.host("Windows/App.unload"), std::ios::binary | std::ios::app) << '\n';
    EXPECT_EQ(read(), std::vector<std::string> {"\\Windows/a.dll"}) << "odd byte count";

    // A huge file is not read at all (sparse, so the test stays small on disk).
    std::filesystem::resize_file(device.host("Windows/App.unload"), kMaxCabListFileBytes + 2);
    // The file still starts with the a.dll entry, so an empty list shows that its size, one UTF-16
    // unit over the limit, refuses it as a whole.
    EXPECT_TRUE(read().empty()) << "huge file";
}

TEST_F(CabFileLists, ProvisioningDocumentsListTheTranslatedAbsoluteNamesOfTheirFileOperation)
{
    const std::string document = R"(<?xml version="1.0" encoding="utf-8"?>
<wap-provisioningdoc>
 <characteristic type="\Outside\FileOperation" translation="install"/>
 <characteristic type="FileOperation">
  <characteristic type="\Program Files\Field App" translation="install">
   <characteristic type="MakeDir"/>
   <characteristic type="app.exe" translation="install"/>
   <characteristic type="\Program Files\Field App\help.htm" translation="install">
    <characteristic type="Extract"/>
   </characteristic>
   <characteristic type="\Program Files\Field App\untranslated.dat"/>
   <characteristic type="Delete" translation="install"/>
   <characteristic type="DELETE" translation="install"/>
  </characteristic>
  <characteristic type="\Windows\Start Menu" translation="install"/>
 </characteristic>
 <characteristic type="\After\FileOperation" translation="install"/>
</wap-provisioningdoc>
)";
    // Names come in document order, as they stand and not joined to their parent. Each needs the
    // translation attribute and a leading backslash: untranslated.dat lacks the first, app.exe and
    // both spellings of Delete the second.
    const std::vector<std::string> expected {"\\Program Files\\Field App", "\\Program Files\\Field App\\help.htm",
                                             "\\Windows\\Start Menu"};
    EXPECT_EQ(provisioningList(document, "UTF-8"), expected);
    // The text still declares utf-8 while its bytes are UTF-16LE, so the reader cannot go by the
    // declaration.
    EXPECT_EQ(provisioningList(document, "UTF-16LE"), expected);
}

TEST_F(CabFileLists, DamagedProvisioningDocumentsKeepWhatWasReadBeforeTheDamage)
{
    // The inner operation is spelled in lower case and still ends the reading before \B, so the
    // type is matched without regard to case. Well-formed XML allows no repeated attribute, yet
    // here the element is kept with the later value.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> files;
    } cases[] = {
            {"file operation inside another",
             "<a><characteristic type=\"FileOperation\"><characteristic type=\"\\A\" translation=\"x\"/>"
             "<characteristic type=\"fileoperation\"><characteristic type=\"\\B\" translation=\"x\"/>"
             "</characteristic></characteristic></a>",
             {"\\A"}},
            {"cut short",
             "<a><characteristic type=\"FileOperation\"><characteristic type=\"\\A\" translation=\"x\"/><charac",
             {"\\A"}},
            {"not XML", "\x01\x02 plain bytes", {}},
            {"last type attribute wins",
             "<a><characteristic type=\"FileOperation\"><characteristic type=\"\\A\" type=\"\\B\" translation=\"x\"/>"
             "</characteristic></a>",
             {"\\B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(provisioningList(c.text, "UTF-8"), c.files);
    }
}

TEST(CabSampleFiles, SamplesEveryFileUpToTwentyThenAboutTwentySpreadOverTheList)
{
    const auto range = [](std::size_t first, std::size_t last, std::size_t step) {
        std::vector<std::size_t> indices;
        for (std::size_t i = first; i <= last; i += step)
            indices.push_back(i);
        return indices;
    };
    EXPECT_TRUE(selectSampleFiles(0).empty());
    EXPECT_EQ(selectSampleFiles(20), range(0, 19, 1));
    // Past twenty files the expected step is the count divided by 20, rounded down, and the first
    // index is the step itself. 21 gives step 1, so index 0 is left out; 100 gives 5 and ends at
    // 95, as 100 is past the end; 1999 gives 99 and ends at 99 * 20 = 1980.
    EXPECT_EQ(selectSampleFiles(21), range(1, 20, 1));
    EXPECT_EQ(selectSampleFiles(100), range(5, 95, 5));
    EXPECT_EQ(selectSampleFiles(1999), range(99, 1980, 99));
}

}  // namespace
