/*
 * Cuts sequence texts into value lists: both readers find where the values of a section start and
 * end, and hand that range to one splitter that appends the pieces.
 */
#include "source/kx/core/model/project/SequenceText.h"

namespace {

// Appends the pieces of text[first, end) split at ","; a last empty piece is left out.
void appendValues(const CString& text, int first, int end, std::vector<CString>& values)
{
    int start = first;
    while (start < end) {
        int comma = text.Find(u',', start);
        // Find searches the whole text, so a comma in a later section is cut back to the end of
        // this one.
        if (comma < 0 || comma > end)
            comma = end;
        values.push_back(text.Mid(start, comma - start));
        start = comma + 1;
    }
}

}  // namespace

void readSequenceSection(const CString& sequence, const CString& name, std::vector<CString>& values)
{
    values.clear();
    if (name.IsEmpty())
        return;
    int at = sequence.Find(name.GetString());
    // A name at index 0 has no room for "[" and fails here. In "[A]x,y;" the name is at 1, and the
    // values in the range from 3 up to 6 are x and y.
    while (at > 0 && sequence[at - 1] == u'[') {
        const int after = at + name.GetLength();
        if (after < sequence.GetLength() && sequence[after] == u']') {
            const int end = sequence.Find(u';', after);
            if (end >= 0)
                appendValues(sequence, after + 1, end, values);
            return;
        }
        at = sequence.Find(name.GetString(), at + 1);
    }
}

void readAllSequenceValues(const CString& sequence, std::vector<CString>& values)
{
    int position = 0;
    for (;;) {
        const int open = sequence.Find(u']', position);
        if (open < 0)
            return;
        const int end = sequence.Find(u';', open);
        // An unclosed last section ends the scan: "[A]x;[B]y" gives only x.
        if (end < 0)
            return;
        appendValues(sequence, open + 1, end, values);
        position = end + 1;
    }
}
