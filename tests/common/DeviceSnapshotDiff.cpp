// Comparing two snapshots into readable lines, and the checks tests call.
#include <algorithm>
#include <functional>

#include "common/DeviceSnapshot.h"
#include "common/DeviceSnapshotText.h"
#include "platform/os/files/FileApi.h"

using snapshot_text::utf8;
using Difference = DeviceSnapshot::Difference;
using Entry = DeviceSnapshot::Entry;
using Kind = Difference::Kind;

namespace {

// Walks two maps of the same order side by side: visit(key, before or null, after or null).
template <typename Map, typename Visit> void walkBoth(const Map& before, const Map& after, Visit visit)
{
    // One comparison serves both maps, and it must be the one they are sorted by: with plain
    // string order the two walks would fall out of step and report equal keys as removed and
    // added.
    const auto& less = before.key_comp();
    auto b = before.begin();
    auto a = after.begin();
    while (b != before.end() || a != after.end()) {
        // The smaller key is missing from the other map. With before {a, c} and after {b, c}, a is
        // visited as removed, b as added, and c with both values.
        if (a == after.end() || (b != before.end() && less(b->first, a->first))) {
            visit(b->first, &b->second, nullptr);
            ++b;
        } else if (b == before.end() || less(a->first, b->first)) {
            visit(a->first, nullptr, &a->second);
            ++a;
        } else {
            // Neither key is less than the other, so they are equal and both sides move on
            // together.
            visit(a->first, &b->second, &a->second);
            ++b;
            ++a;
        }
    }
}

const char* kindName(Entry::Kind kind)
{
    switch (kind) {
    case Entry::Kind::File:
        return "file";
    case Entry::Kind::Folder:
        return "folder";
    case Entry::Kind::Link:
        return "link";
    case Entry::Kind::Special:
        break;
    }
    return "special file";
}

std::string attributesOf(const Entry& e)
{
    // An error takes the place of the attributes, whose 0 would otherwise read as a real value.
    if (e.attributeError)
        return "unreadable (error " + std::to_string(e.attributeError) + ")";
    return snapshot_text::attributeText(e.attributes);
}

// "file \\Windows\\a.txt (40 bytes, HIDDEN)": what an added or removed entry was.
std::string describe(const Entry& e)
{
    std::string text = std::string(kindName(e.kind)) + " " + utf8(e.devicePath);
    std::vector<std::string> details;
    if (e.kind == Entry::Kind::File)
        details.push_back(std::to_string(e.size) + " bytes");
    if (e.kind == Entry::Kind::Link)
        text += " → \"" + e.linkTarget + "\"";
    // The attributes an ordinary entry of this kind has; they are left out of the text so that
    // unusual ones stand out. Links and special files are never queried, so theirs are not
    // mentioned.
    const DWORD plain = e.kind == Entry::Kind::Folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if ((e.kind == Entry::Kind::File || e.kind == Entry::Kind::Folder) && (e.attributeError || e.attributes != plain))
        details.push_back(attributesOf(e));
    // Opens the bracket before the first detail and closes it after the last, so an entry without
    // details gets no brackets at all.
    for (size_t i = 0; i < details.size(); ++i)
        text += (i ? ", " : " (") + details[i] + (i + 1 == details.size() ? ")" : "");
    return text;
}

// Empty when the contents are the same.
std::string contentChange(const Entry& b, const Entry& a)
{
    // Unreadable content is also among the snapshot's problems, so the check fails either way.
    if (b.unreadable || a.unreadable)
        return a.unreadable ? "content unreadable" : "content readable again";
    // Folders, links and special files keep size 0 and no digest, so two of the same kind pass as
    // equal here.
    if (b.size == a.size && b.sha1 == a.sha1)
        return {};
    const std::string sizes =
            b.size == a.size ? std::to_string(a.size) : std::to_string(b.size) + " → " + std::to_string(a.size);
    // Compares the kept heads, stopping at the shorter one. For "abc" against "abcd" the offset is
    // 3, which is the old size, so the change is known to start exactly there.
    const auto mismatch = std::mismatch(b.head.begin(), b.head.end(), a.head.begin(), a.head.end());
    const size_t offset = static_cast<size_t>(mismatch.first - b.head.begin());
    // Known when the kept bytes differ there, or when one of the files ends there.
    if (offset < std::min(b.head.size(), a.head.size()) || offset == b.size || offset == a.size)
        return "content differs at offset " + std::to_string(offset) + " (size " + sizes + ")";
    // Both files go on past equal heads, so the first difference lies somewhere beyond the kept
    // 65536 bytes. The digests are shown as the evidence that there is one.
    return "content differs after offset " + std::to_string(offset) + " (size " + sizes + ", SHA-1 " + b.sha1 + " → " +
           a.sha1 + ")";
}

// "REG_SZ \"abc\" → REG_SZ \"abd\"", with the first differing byte when the shown texts are cut
// short before it.
std::string valueChange(const DeviceSnapshot::Value& b, const DeviceSnapshot::Value& a)
{
    const std::string before = snapshot_text::valueText(b.type, b.data);
    const std::string after = snapshot_text::valueText(a.type, a.data);
    std::string line = before + " → " + after;
    // Equal texts for unequal values: two binary values of 40 bytes that differ at byte 35 both
    // show their first 32 bytes and the same length, so the offset is what tells them apart.
    if (before == after) {
        const auto mismatch = std::mismatch(b.data.begin(), b.data.end(), a.data.begin(), a.data.end());
        line += " (bytes differ at offset " + std::to_string(mismatch.first - b.data.begin()) + ")";
    }
    return line;
}

// Runs one comparison of two snapshots, which must outlive it as they are held by reference. The
// compare methods append to out_ in the order walkBoth visits, so the lines come out in tree order
// without sorting.
class Comparison {
public:
    Comparison(const DeviceSnapshot& before, const DeviceSnapshot& after) : before_(before), after_(after) { }

    std::vector<Difference> run()
    {
        walkBoth(before_.entries(), after_.entries(),
                 [this](const std::string&, const Entry* b, const Entry* a) { compareEntry(b, a); });
        walkBoth(before_.keys(), after_.keys(),
                 [this](const std::u16string& path, const DeviceSnapshot::Key* b, const DeviceSnapshot::Key* a) {
                     compareKey(path, b, a);
                 });
        // Moves the list out of the member, so run() is good for one call per object.
        return std::move(out_);
    }

private:
    void add(Kind kind, const std::u16string& where, std::string line)
    {
        out_.push_back(Difference {kind, where, std::move(line)});
    }
    void changed(Kind kind, const Entry& e, const std::string& what)
    {
        add(kind, e.devicePath, "changed " + utf8(e.devicePath) + ": " + what);
    }
    // Takes the time as a pointer to member, so one check serves the three time fields. A time
    // that was not obtained is 0 and reads "none".
    void changedTime(Kind kind, const Entry& b, const Entry& a, ULONGLONG Entry::*time, const char* name)
    {
        if (b.*time != a.*time)
            changed(kind, a,
                    std::string(name) + " " + snapshot_text::timeText(b.*time) + " → " +
                            snapshot_text::timeText(a.*time));
    }

    // Asks both snapshots' lists. An entry ignored by one was never read there, and without this
    // check it would look added or removed.
    bool ignoredPath(const std::u16string& path) const
    {
        return snapshot_text::ignoredPath(path, before_.options().ignorePaths) ||
               snapshot_text::ignoredPath(path, after_.options().ignorePaths);
    }
    bool ignoredKey(const std::u16string& path) const
    {
        return snapshot_text::ignoredKey(path, before_.options().ignoreKeys) ||
               snapshot_text::ignoredKey(path, after_.options().ignoreKeys);
    }

    void compareEntry(const Entry* b, const Entry* a)
    {
        // The side that exists, preferring the newer. walkBoth never passes null for both, so the
        // dereference holds.
        const Entry& any = a ? *a : *b;
        if (ignoredPath(any.devicePath))
            return;
        if (!b || !a) {
            add(a ? Kind::Added : Kind::Removed, any.devicePath, (a ? "added " : "removed ") + describe(any));
            return;
        }
        // Between different kinds the remaining fields mean different things, so a single line
        // reports the change and the rest is not compared.
        if (b->kind != a->kind) {
            changed(Kind::Replaced, *a, std::string(kindName(b->kind)) + " → " + kindName(a->kind));
            return;
        }
        // From here on one entry can yield several lines, one for each aspect that changed.
        if (const std::string content = contentChange(*b, *a); !content.empty())
            changed(Kind::Content, *a, content);
        if (b->linkTarget != a->linkTarget)
            changed(Kind::LinkTarget, *a, "link target \"" + b->linkTarget + "\" → \"" + a->linkTarget + "\"");
        if (b->attributes != a->attributes || b->attributeError != a->attributeError)
            changed(Kind::Attributes, *a, "attributes " + attributesOf(*b) + " → " + attributesOf(*a));
        changedTime(Kind::CreationTime, *b, *a, &Entry::creationTime, "creation time");
        changedTime(Kind::LastWriteTime, *b, *a, &Entry::lastWriteTime, "last-write time");
        // If one snapshot did not read access times, its 0 would differ from nearly every real
        // time.
        if (before_.options().accessTime && after_.options().accessTime)
            changedTime(Kind::LastAccessTime, *b, *a, &Entry::lastAccessTime, "access time");
    }

    static std::string valueLine(const std::u16string& path, const std::u16string& name)
    {
        return utf8(path) + (name.empty() ? " (default)" : " [" + utf8(name) + "]");
    }

    void compareKey(const std::u16string& path, const DeviceSnapshot::Key* b, const DeviceSnapshot::Key* a)
    {
        if (ignoredKey(path))
            return;
        // No return here: the values of an added or removed key are listed after it, one line
        // each.
        if (!b || !a)
            add(a ? Kind::KeyAdded : Kind::KeyRemoved, path, (a ? "added key " : "removed key ") + utf8(path));
        // Stands in for the missing side, so that walkBoth sees its values as absent. It is static
        // because the map must still exist while the references into it are walked.
        static const DeviceSnapshot::Key none;
        walkBoth(b ? b->values : none.values, a ? a->values : none.values,
                 [&](const std::u16string& name, const DeviceSnapshot::Value* vb, const DeviceSnapshot::Value* va) {
                     // `where` holds text for the line, while the Difference itself gets the key's
                     // path; the value's name appears just in the line.
                     const std::string where = valueLine(path, name);
                     if (!vb || !va) {
                         const DeviceSnapshot::Value& v = va ? *va : *vb;
                         add(va ? Kind::ValueAdded : Kind::ValueRemoved, path,
                             (va ? "added value " : "removed value ") + where + " " +
                                     snapshot_text::valueText(v.type, v.data));
                     } else if (vb->type != va->type || vb->data != va->data) {
                         add(Kind::ValueChanged, path, "changed value " + where + ": " + valueChange(*vb, *va));
                     }
                 });
    }

    const DeviceSnapshot& before_;
    const DeviceSnapshot& after_;
    std::vector<Difference> out_;
};

void listProblems(::testing::AssertionResult& result, const char* which, const DeviceSnapshot& s)
{
    // Writes no heading for a complete snapshot, so the message names just the side that had
    // trouble.
    if (s.problems().empty())
        return;
    result << "the snapshot " << which << " is incomplete:\n";
    for (const std::string& problem : s.problems())
        result << "  " << problem << "\n";
}

}  // namespace

std::vector<Difference> DeviceSnapshot::diff(const DeviceSnapshot& before, const DeviceSnapshot& after)
{
    return Comparison(before, after).run();
}

::testing::AssertionResult sameDevice(const DeviceSnapshot& before, const DeviceSnapshot& after)
{
    const std::vector<Difference> differences = DeviceSnapshot::diff(before, after);
    // Problems alone are enough to fail. Something unreadable in both snapshots yields no
    // difference, yet nothing shows that it stayed the same.
    if (differences.empty() && before.problems().empty() && after.problems().empty())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    listProblems(result, "before", before);
    listProblems(result, "after", after);
    if (!differences.empty()) {
        result << "the device changed (" << differences.size()
               << (differences.size() == 1 ? " difference):\n" : " differences):\n");
        for (const Difference& d : differences)
            result << "  " << d.line << "\n";
    }
    return result;
}

::testing::AssertionResult deviceUnchanged(const DeviceSnapshot& before)
{
    // Reads whichever device is current at the time of this call, and passes on the same options
    // so that both snapshots leave out and read the same things.
    return sameDevice(before, DeviceSnapshot::take(before.options()));
}
