/*
 * Shows message boxes and beeps through a replaceable service. Messages returns what current
 * points to, which is never null because SetMessageService swaps nullptr for the built-in service.
 * Show writes errors to stderr, then either answers at once when there is no screen or builds a
 * box, runs it and reads the result stored on the button that ended it.
 */
#include "platform/ui/MessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cstdio>

namespace {

class RealMessageService : public MessageService {
public:
    int Show(MsgKind kind, const QString& title, const QString& text, MsgButtons buttons) override {
        // Comes before the screen check, so an error leaves a trace even when no box appears.
        if (kind == MsgKind::Error) std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        // Without a screen nobody could answer: the box is not shown and the cautious answer given.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || QGuiApplication::platformName() == "offscreen")
            return buttons == MsgButtons::Ok ? mrOk : buttons == MsgButtons::YesNo ? mrNo : mrCancel;
        QMessageBox box(IconOf(kind), title, text, QMessageBox::NoButton, QApplication::activeWindow());
        // A window that stays on top (the start-up's splash) would cover the box: it stays on top too.
        if (AnyWindowStaysOnTop()) box.setWindowFlag(Qt::WindowStaysOnTopHint);
        AddButtons(box, buttons);
        box.exec();
        return ResultOf(box);
    }

    void Beep(unsigned) override {
        // The sound code is ignored: every type gives the same beep. Without a QApplication the
        // call does nothing.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
    }

private:
    static bool AnyWindowStaysOnTop() {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [](const QWidget* w) {
            // A hidden window keeps its flag but covers nothing, so it does not count.
            return w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint);
        });
    }

    static QMessageBox::Icon IconOf(MsgKind kind) {
        switch (kind) {
        case MsgKind::Error: return QMessageBox::Critical;
        case MsgKind::Warning: return QMessageBox::Warning;
        case MsgKind::Information: return QMessageBox::Information;
        case MsgKind::Confirmation: return QMessageBox::Question;
        }
        // Reached only by a value outside the enumeration.
        return QMessageBox::NoIcon;
    }

    static void AddButtons(QMessageBox& box, MsgButtons buttons) {
        auto add = [&](const QString& caption, QMessageBox::ButtonRole role, int result) {
            QPushButton* b = box.addButton(caption, role);
            // The result travels with the button, so ResultOf needs neither its caption nor the
            // value exec returns.
            b->setProperty("modalResult", result);
            return b;
        };
        switch (buttons) {
        // The only button is also the Escape button, so closing the box gives mrOk.
        case MsgButtons::Ok: box.setEscapeButton(add(QStringLiteral("OK"), QMessageBox::AcceptRole, mrOk)); break;
        case MsgButtons::OkCancel:
            box.setDefaultButton(add(QStringLiteral("OK"), QMessageBox::AcceptRole, mrOk));
            box.setEscapeButton(add(QStringLiteral("ｷｬﾝｾﾙ"), QMessageBox::RejectRole, mrCancel));
            break;
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel:
            box.setDefaultButton(add(QStringLiteral("はい(&Y)"), QMessageBox::YesRole, mrYes));
            box.setEscapeButton(add(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole, mrNo));
            // The later call replaces No as the Escape button. Closing a YesNo box therefore gives
            // mrNo (7), closing a YesNoCancel box mrCancel (2).
            if (buttons == MsgButtons::YesNoCancel)
                box.setEscapeButton(add(QStringLiteral("ｷｬﾝｾﾙ"), QMessageBox::RejectRole, mrCancel));
            break;
        }
    }

    // A box closed by its window's close button answers as its Escape button.
    static int ResultOf(const QMessageBox& box) {
        const QAbstractButton* clicked = box.clickedButton();
        if (!clicked) clicked = box.escapeButton();
        return clicked ? clicked->property("modalResult").toInt() : mrCancel;
    }
};

RealMessageService realService;
MessageService* current = &realService;

}  // namespace

MessageService& Messages() { return *current; }

void SetMessageService(MessageService* service) { current = service ? service : &realService; }
