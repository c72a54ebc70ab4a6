// A form that shows queues a focus request and a shown event for itself. If
// it goes before they are routed, a form built in the very same block (placed
// there, so no freed memory is touched) must get neither: the request would
// give it the focus, the shown event run its handler. Without the rebuild the
// form that showed gets both, so the events were there to be routed.
#include "AppUi.h"

#include "ui/TWinForm.h"

#include <new>

namespace {

using namespace uitest;

struct Counter : TNamedObj {
    int Count(TObject*, TEvent*) {
        ++runs;
        return 0;
    }
    int runs = 0;
};

class QueuedTargetTest : public AppUiTest<TWinApp> {
protected:
    void Route() {
        for (int guard = 0; guard < 20 && app.ModalStep(); ++guard) {
        }
    }
    Counter shown;
};

TEST_F(QueuedTargetTest, AShownFormsRequestsReachNoFormBuiltAtItsAddress) {
    alignas(TWinForm) unsigned char place[sizeof(TWinForm)];
    auto formIn = [&] {
        auto* form = new (place) TWinForm;
        form->SetRect(100, 100, 200, 150);
        form->SetStyle(TControl::stFocusable);
        form->Open(&app);
        return form;
    };
    for (const bool rebuilt : {true, false}) {
        SCOPED_TRACE(rebuilt ? "rebuilt" : "the same form");
        Drain();
        shown.runs = 0;
        TWinForm* form = formIn();
        const uint64_t serial = form->Serial();
        form->TFocusCtl::Show();
        TWinForm* routed = form;
        if (rebuilt) {
            form->~TWinForm();
            routed = formIn();
            routed->SetVisible(true);
            routed->SetEnabled(true);
            ASSERT_EQ(static_cast<void*>(routed), static_cast<void*>(place));
            ASSERT_NE(routed->Serial(), serial);
        }
        routed->Add<Counter, &Counter::Count>(evShown, &shown);
        Route();
        EXPECT_EQ(routed->IsFocused(), !rebuilt);
        EXPECT_EQ(shown.runs, rebuilt ? 0 : 1);
        routed->~TWinForm();
    }
}

} // namespace
