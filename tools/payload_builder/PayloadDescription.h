// What the payload builder packs, read from a plain text description: one statement per line,
// words separated by blanks ("..." holds blanks), '#' begins a comment. Paths are relative to
// the description's folder.
//
//   method lzma                 method of the entries that follow: stored, lzma or deflate
//   file Data data.xml          an entry holding one file's bytes (method optional after the path)
//   package Feature/Main        a feature package (method optional after the name); the folder and
//   folder <TARGETDIR> tree       record lines below it belong to it: a top-level folder holding
//   folder <WINDOWS>              a host folder's tree (or nothing), and an item record of type 3
//   record 8 shortcuts.xml        to 6, 8 or above holding one file's bytes (an XML document)
//   project data.xml            the project description for the feature lines that follow
//   feature Feature/Main        in a package: that feature of the project, its content tree with
//                                 flags and files read from their OrigPath (relative to the
//                                 project's folder), and its components as item records
//   translation 1030 da.lng     the installer's translation table of a language (its decimal
//                                 language id): the LZMA entry "Translation_1030"; an archive with
//                                 translations also gets the "TranslationMap" that names each
//                                 with the SHA-1 of its stored bytes
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct PackageFolder {
    std::string token;             // the top-level folder's name, such as "<TARGETDIR>"
    std::filesystem::path source;  // empty: an empty folder
};

struct PackageRecordFile {
    std::uint32_t type = 0;
    std::filesystem::path source;
};

struct DescribedEntry {
    std::string name;
    std::uint32_t method = 1;
    bool isPackage = false;
    std::filesystem::path file;  // a file entry's bytes
    std::vector<PackageFolder> folders;
    std::vector<PackageRecordFile> records;
    std::string feature;            // the project's feature to pack, by its tree path
    std::filesystem::path project;  // the "data.xml" it comes from
    std::uint16_t translation = 0;  // a translation entry's language id; 0 for other entries
};

// False with `error` naming the line when the description cannot be read or a statement is wrong.
bool readPayloadDescription(const std::filesystem::path& path, std::vector<DescribedEntry>& entries,
                            std::string& error);
// "stored", "lzma" or "deflate" as an archive method; false for any other word.
bool parseMethod(const std::string& word, std::uint32_t& method);
