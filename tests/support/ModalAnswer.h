#pragma once
// Answers the next modal dialog of a class from the event loop it runs, as a user would.
#include <QApplication>
#include <QTimer>
#include <functional>

template <class Dialog>
void AnswerModal(std::function<void(Dialog&)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        answer(*dialog);
    });
    timer->start();
}
