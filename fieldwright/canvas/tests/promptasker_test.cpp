#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <memory>
#include <thread>

#include "promptasker.h"
#include "prompts.h"

namespace {

PromptRequest question()
{
    PromptRequest r;
    r.title = QStringLiteral("Allow Wireless Coordination");
    r.text = QStringLiteral("Unable to talk to the fixtures in network A05.");
    r.buttons = QMessageBox::Yes | QMessageBox::No;
    r.defaultButton = QMessageBox::Yes;
    return r;
}

}  // namespace

// The real box of a withdrawn asker: not shown when it withdrew before, and closed unanswered
// when it withdraws from another thread while the box is up; a box of no asker runs as before.
TEST(PromptAsker, TheRealBoxShowsOnlyWhileItsAskerWaits)
{
    WidgetPrompts widgets;
    auto before = std::make_shared<PromptAsker>();
    before->withdraw();
    {
        PromptAsker::Scope scope(before);
        bool shown = false;
        QTimer::singleShot(0, [&] {
            shown = QApplication::activeModalWidget() != nullptr;
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Yes);
        });
        EXPECT_EQ(widgets.ask(nullptr, question()), QMessageBox::NoButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(shown);
    }

    auto during = std::make_shared<PromptAsker>();
    bool seen = false;
    std::thread asker;
    QTimer::singleShot(0, [&] {
        seen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        asker = std::thread([during] { during->withdraw(); });
    });
    // Should the withdrawal not close it, the box is answered later, and the test fails.
    QTimer late;
    late.setSingleShot(true);
    QObject::connect(&late, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    late.start(10000);
    {
        PromptAsker::Scope scope(during);
        EXPECT_EQ(widgets.ask(nullptr, question()), QMessageBox::NoButton);
    }
    late.stop();
    asker.join();
    EXPECT_TRUE(seen) << "the box never came up";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // No asker: the box is answered as it always was.
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(widgets.ask(nullptr, question()), QMessageBox::Yes);
}
