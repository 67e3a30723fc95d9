// The themed header's required widths and the list's column fitting: rows measured around the
// visible page and never twice, growing and spreading to the client width, the shrink that stops
// at zero, and the fitting that stops once the user resized a column.
#include <gtest/gtest.h>

#include <numeric>

#include "platform/ui/controls/ImageListApi.h"
#include "platform/ui/window/InputApi.h"
#include "vkuiutils/ListTestSupport.h"

namespace {

constexpr int kEdgeMetric = 45;  // SM_CXEDGE

}  // namespace

TEST(ZelHeaderCtrl, RequiredWidthsCountTextImageAndGaps)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    uitest::ListHost host(LVS_REPORT);
    host.addColumns({u"Name", u"", u"Size"});
    CZelHeaderCtrl& header = host.list.header();
    const int gap = 3 * GetSystemMetrics(kEdgeMetric);
    ASSERT_EQ(header.imageGap(), gap);
    const int text = host.list.GetStringWidth(u"Name");
    ASSERT_GT(text, 0);
    // No images yet: the text and four gaps, an empty column only the gaps.
    EXPECT_EQ(header.getRequiredWidth(0), text + 4 * gap);
    EXPECT_EQ(header.getRequiredWidth(1), 4 * gap);

    CImageList images;
    ASSERT_TRUE(images.Create(16, 12, ILC_COLOR24, 1, 1));
    header.SetImageList(&images);
    for (int column : {0, 1}) {
        HDITEMW item {};
        item.mask = HDI_FORMAT | HDI_IMAGE;
        ASSERT_TRUE(header.GetItem(column, &item));
        item.fmt |= HDF_IMAGE;
        item.iImage = 0;
        ASSERT_TRUE(header.SetItem(column, &item));
    }
    struct Case {
        const char* name;
        int column;
        int required;
    } cases[] = {
            {"text and image: a gap between them", 0, text + gap + 16 + 4 * gap},
            {"image only: no gap before the image", 1, 16 + 4 * gap},
            {"text only", 2, host.list.GetStringWidth(u"Size") + 4 * gap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(header.getRequiredWidth(c.column), c.required);
    }
    header.SetImageList(nullptr);
}

TEST(ZelListFit, RowsAreMeasuredAroundTheVisiblePageAndNeverTwice)
{
    uitest::ListSetup setup(LVS_REPORT, {u"Name", u"Kind"}, 1000);
    uitest::ListHost& host = setup.host;
    // Ten rows to a page.
    for (int height = 40; height < 400 && host.list.GetCountPerPage() != 10; ++height)
        host.list.MoveWindow(10, 10, 300, height);
    ASSERT_EQ(host.list.GetCountPerPage(), 10);
    uitest::pump();
    RECT row {};
    ASSERT_TRUE(host.list.GetItemRect(0, &row, LVIR_BOUNDS));
    const int rowHeight = row.bottom - row.top;

    auto rowsReadBy = [&](auto&& action) {
        host.list.rowsRead.clear();
        host.list.listening = true;
        action();
        host.list.listening = false;
        return host.list.rowsRead;
    };
    auto span = [](int first, int end) {
        std::set<int> rows;
        for (int r = first; r < end; ++r)
            rows.insert(r);
        return rows;
    };
    auto scrollTo = [&](int top) {
        host.list.Scroll(SIZE {0, (top - host.list.GetTopIndex()) * rowHeight});
        ASSERT_EQ(host.list.GetTopIndex(), top);
    };
    EXPECT_EQ(rowsReadBy([&] { host.list.fitColumns(0x103, -1, -1); }), span(0, 160));
    const int firstWidth = host.list.GetColumnWidth(0);
    scrollTo(100);
    EXPECT_EQ(rowsReadBy([&] { host.list.SendMessage(kListRefitMessage, 1); }), std::set<int> {});
    scrollTo(155);
    EXPECT_EQ(rowsReadBy([&] { host.list.SendMessage(kListRefitMessage, 1); }), span(160, 315));
    EXPECT_EQ(host.list.fitOptions().measuredFirstRow, 0);
    EXPECT_EQ(host.list.fitOptions().measuredLastRow, 315);
    // Rows like the ones before leave the width as it was: the margins are not added again.
    EXPECT_EQ(host.list.GetColumnWidth(0), firstWidth);
    // Back at the top everything around it was measured.
    scrollTo(0);
    EXPECT_EQ(rowsReadBy([&] { host.list.SendMessage(kListRefitMessage, 1); }), std::set<int> {});
}

TEST(ZelListFit, RowRangesToMeasure)
{
    struct Case {
        const char* name;
        int count, top, perPage, measuredFirst, measuredEnd;
        int first, end;  // first == end: nothing
    } cases[] = {
            {"a short list is measured whole", 120, 0, 10, -1, -1, 0, 120},
            {"a short list measured whole is not measured again", 120, 50, 10, 0, 120, 0, 0},
            {"a long list around the top", 1000, 0, 10, -1, -1, 0, 160},
            {"visible rows inside the measured ones", 1000, 150, 10, 0, 160, 0, 0},
            {"scrolled down past them: only the rows after", 1000, 155, 10, 0, 160, 160, 315},
            {"scrolled up: only the rows before", 1000, 300, 10, 400, 600, 150, 400},
            {"far away: the whole new range", 1000, 800, 10, 0, 160, 650, 960},
            {"no rows", 0, 0, 10, -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowRange range = rowsToMeasure(c.count, c.top, c.perPage, c.measuredFirst, c.measuredEnd);
        if (c.first == c.end) {
            EXPECT_GE(range.first, range.end);
        } else {
            EXPECT_EQ(range.first, c.first);
            EXPECT_EQ(range.end, c.end);
        }
    }
}

TEST(ZelListFit, ColumnsGrowOrSpreadToTheClientWidth)
{
    uitest::ListSetup setup(LVS_REPORT, {u"N", u"K", u"S"}, 5, u"c");
    uitest::ListHost& host = setup.host;
    const int client = host.clientWidth();
    // Fitted to header and contents only: the widths the stretching starts from.
    const int natural = host.list.fitColumns(0x3, -1, -1);
    const std::vector<int> before = host.widths();
    ASSERT_EQ(natural, std::accumulate(before.begin(), before.end(), 0));
    ASSERT_LT(natural, client);
    const int cell = host.list.GetStringWidth(u"ca");
    const int header = host.list.header().getRequiredWidth(0);
    EXPECT_EQ(before[0], std::max(cell + 4 * host.list.header().imageGap(), header) + 30);

    EXPECT_EQ(host.list.fitColumns(0x103, -1, -1), client);
    EXPECT_EQ(host.widths(), (std::vector<int> {before[0], before[1], before[2] + client - natural}));

    EXPECT_EQ(host.list.fitColumns(0x10103, -1, -1), client);
    std::vector<int> spread;
    int given = 0;
    for (int j = 0; j < 2; ++j) {
        spread.push_back(before[static_cast<size_t>(j)] * 100 / natural * client / 100);
        given += spread.back();
    }
    spread.push_back(client - given);
    EXPECT_EQ(host.widths(), spread);

    // The grow column takes it all when named.
    host.list.fitColumns(0x103, 1, -1);
    EXPECT_EQ(host.widths(), (std::vector<int> {before[0], before[1] + client - natural, before[2]}));
}

TEST(ZelListFit, AShrunkColumnStopsAtZero)
{
    uitest::ListSetup setup(LVS_REPORT, {u"Name", u"Kind", u"Size"}, 5, u"cell ");
    uitest::ListHost& host = setup.host;
    const int natural = host.list.fitColumns(0x3, -1, -1);
    const std::vector<int> before = host.widths();
    // A client narrower than the columns by the first column's width and 2 more: the first
    // column, shrinking, would come out at -2, which the platform takes as "size to the header".
    RECT window {};
    host.list.GetWindowRect(&window);
    const int frame = (window.right - window.left) - host.clientWidth();
    host.list.MoveWindow(10, 10, natural - before[0] - 2 + frame, 200);
    ASSERT_EQ(host.clientWidth(), natural - before[0] - 2);
    host.list.fitColumns(0x203, -1, 0);
    EXPECT_EQ(host.list.GetColumnWidth(0), 0);
    EXPECT_EQ(host.list.GetColumnWidth(1), before[1]);
}

TEST(ZelListFit, AListWithoutColumnsHasNothingToFit)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    uitest::ListHost host(LVS_REPORT);
    EXPECT_EQ(host.list.fitColumns(0x103, -1, -1), -1);
    EXPECT_EQ(host.list.fitColumnToContent(0, 3), -1);
    EXPECT_FALSE(host.list.isFitActive());
}

TEST(ZelListFit, ChangedColumnsResetTheFitOrSwitchItOff)
{
    auto insert = [](CZelListCtrl& list) { list.InsertColumn(1, u"New", LVCFMT_LEFT, 20); };
    auto remove = [](CZelListCtrl& list) { list.DeleteColumn(0); };
    struct Case {
        const char* name;
        void (*change)(CZelListCtrl&);
    } cases[] = {{"insert", insert}, {"delete", remove}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Before the first fit (10 ms on, not pumped here) only the last column is fitted:
            // a refit measures it, a change of columns forgets that and the fit stays on.
            uitest::UiDevice device;
            uitest::SavedTheme theme;
            uitest::ListHost host(LVS_REPORT);
            host.addColumns({u"Name", u"Kind"});
            host.addRows(5, 2);
            ASSERT_EQ(host.list.fitOptions().lastColumnMode, 1u);
            EXPECT_EQ(host.list.SendMessage(kListRefitMessage, 0), 1);
            ASSERT_EQ(host.list.fitOptions().headerWidths.size(), 1u);
            ASSERT_EQ(host.list.fitOptions().firstColumn, 1);
            c.change(host.list);
            EXPECT_TRUE(host.list.fitOptions().headerWidths.empty());
            EXPECT_TRUE(host.list.fitOptions().contentWidths.empty());
            EXPECT_EQ(host.list.fitOptions().firstColumn, -1);
            EXPECT_EQ(host.list.fitOptions().totalWidth, -1);
            EXPECT_TRUE(host.list.isFitActive());
        }
        {
            // After the first fit the columns were fitted for the ones there were: a change of
            // columns switches the fitting off.
            uitest::ListSetup setup(LVS_REPORT, {u"Name", u"Kind"}, 5);
            ASSERT_EQ(setup.host.list.fitOptions().lastColumnMode, 0u);
            ASSERT_TRUE(setup.host.list.isFitActive());
            c.change(setup.host.list);
            EXPECT_FALSE(setup.host.list.isFitActive());
            EXPECT_EQ(setup.host.list.SendMessage(kListRefitMessage, 0), 0);
        }
    }
}

TEST(ZelListFit, AfterTheUserDragsADividerNoColumnIsRefitted)
{
    uitest::ListSetup setup(LVS_REPORT, {u"Name", u"Kind"}, 400);
    uitest::ListHost& host = setup.host;
    ASSERT_TRUE(host.list.isFitActive());
    ASSERT_EQ(host.list.fitOptions().flags, 0x103u);  // the fit after subclassing
    // A wider list refits: the last column follows the client width.
    host.list.MoveWindow(10, 10, 360, 200);
    uitest::pump();
    std::vector<int> widths = host.widths();
    EXPECT_EQ(widths[0] + widths[1], host.clientWidth());

    RECT divider {};
    host.list.header().GetItemRect(0, &divider);
    POINT from {divider.right - 1, (divider.top + divider.bottom) / 2};
    ::ClientToScreen(host.list.header().m_hWnd, &from);
    platform::ui::drag(from, POINT {from.x + 25, from.y}, 5);
    uitest::pump();
    EXPECT_TRUE(host.list.header().isUserResized());
    EXPECT_FALSE(host.list.isFitActive());
    widths = host.widths();
    host.list.MoveWindow(10, 10, 300, 180);
    uitest::pump();
    host.list.EnsureVisible(300, FALSE);
    uitest::pump();
    EXPECT_EQ(host.list.SendMessage(kListRefitMessage, 0), 0);
    EXPECT_EQ(host.widths(), widths);

    // A double-click on a divider still fits that one column to header and contents.
    host.list.SetColumnWidth(0, 5);
    host.list.header().GetItemRect(0, &divider);
    POINT at {divider.right - 1, (divider.top + divider.bottom) / 2};
    ::ClientToScreen(host.list.header().m_hWnd, &at);
    platform::ui::tap(at);
    platform::ui::tap(at);
    uitest::pump();
    EXPECT_EQ(host.list.fitOptions().firstColumn, 0);
    EXPECT_EQ(host.list.fitOptions().endColumn, 1);
    EXPECT_GT(host.list.GetColumnWidth(0), 5);
}
