/*
 * Shows a form with one child control, lets the application handle its pending messages, then
 * grabs the child's widget and checks that its own Paint override has filled it red.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "vcl/Controls.h"
#include "vcl/Forms.h"

using namespace vcl;

namespace {

class Painted : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    void Paint() override {
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->FillRect(ClientRect());
    }
};

TEST(SmokeTest, AFormShowsAndAChildPaints) {
    TForm* form = NewForm<TForm>(Application);
    form->SetBounds(10, 10, 200, 100);
    auto* c = new Painted(form);
    c->SetParent(form);
    c->SetBounds(5, 5, 50, 20);
    form->Show();
    Application->ProcessMessages();
    ASSERT_TRUE(c->HandleAllocated());
    QImage img = c->Widget()->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(1, 1)), QColor(255, 0, 0));
    // The form owns c, so c needs no Free of its own.
    form->Free();
}

} // namespace
