/*
 * Decides by score whether a backup rule takes a file name: each pattern list yields the
 * specificity of its best match, or -1, and the two results are compared.
 */
#include "source/kx/instlogic/backup/BackupFilters.h"

#include <algorithm>

namespace {

// "*.db" scores 3 and "save*.db" scores 7, so the longer literal text wins.
int specificity(const CString& pattern)
{
    const std::u16string& text = pattern.str();
    return static_cast<int>(text.size() - std::count(text.begin(), text.end(), u'*'));
}

int bestMatch(const CString& name, const std::vector<CString>& patterns)
{
    int best = -1;
    for (const CString& pattern : patterns) {
        if (matchWildcard(pattern, name))
            best = std::max(best, specificity(pattern));
    }
    return best;
}

}  // namespace

bool matchWildcard(const CString& pattern, const CString& name)
{
    const std::u16string& p = pattern.str();
    const std::u16string& n = name.str();
    if (p == u"*")
        return true;
    // After a "*", the text that follows is tried at each later place in the name in turn.
    size_t pi = 0;
    size_t ni = 0;
    size_t starAt = std::u16string::npos;
    size_t resumeAt = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == u'*') {
            starAt = pi++;
            resumeAt = ni;
        } else if (pi < p.size() && p[pi] == n[ni]) {
            ++pi;
            ++ni;
        } else if (starAt != std::u16string::npos) {
            // Example: "a*bc" on "abbc" first tries "bc" at index 1, fails at index 2, and then
            // matches from there.
            pi = starAt + 1;
            ni = ++resumeAt;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}

bool matchesFilters(const CString& name, const std::vector<CString>& includes, const std::vector<CString>& excludes)
{
    const int included = bestMatch(name, includes);
    // The first test is needed because two lists without a match would compare equal at -1.
    return included >= 0 && included >= bestMatch(name, excludes);
}
