// The items of a list box are the list box's: each one it gives up reaches
// FreeItem whole, whether the items are cleared or an insert is refused, and
// a list whose iteration is protected keeps every item it holds.

#include "UiFixture.h"
#include "ui/TStrList.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Records the text of each item given up, read while the item is handed over.
struct Freeing : TStrList {
    void FreeItem(std::unique_ptr<TListItem> item) override { freed.push_back(TextOf(item.get())); }
    TList& Held() { return Items(); }
    std::vector<std::string> freed;
};

using ListItems = uitest::UiTest;

TEST_F(ListItems, EachItemGivenUpReachesFreeItemOnce) {
    Freeing list;
    for (const char* text : {"a", "b", "c"})
        ASSERT_EQ(list.AddItem(text, 0), 1);
    TListIter saved;
    list.Held().PushIter(saved);
    EXPECT_EQ(list.AddItem("refused", 0), 0);
    list.ClearItems(); // the protected list keeps its items
    EXPECT_EQ(list.GetItemCount(), 3);
    list.Held().PopIter(saved);
    EXPECT_EQ(list.freed, (std::vector<std::string>{"refused"}));
    list.ClearItems();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.freed, (std::vector<std::string>{"refused", "a", "b", "c"}));
}

} // namespace
