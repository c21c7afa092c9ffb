#include "platform/files/FileOpProgress.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>

namespace {

constexpr int ProgressAfterMs = 1000;  // shorter work shows no progress window
constexpr int TickMs = 100;            // how often the window follows a file's bytes
constexpr int BarSteps = 10000;        // steps of the bar for the whole operation

// Its close button, Escape and its cancel all cancel; Return does nothing, so that a key meant
// for a question never stops the operation.
class ProgressWindow : public QDialog {
public:
    ProgressWindow(const QString& title, std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {
        setObjectName(QStringLiteral("FileOpProgress"));
        setWindowTitle(title);
        setWindowModality(Qt::ApplicationModal);
        label = new QLabel(this);
        label->setMinimumWidth(360);
        bar = new QProgressBar(this);
        bar->setTextVisible(false);
        auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
        cancel->setObjectName(QStringLiteral("bt_cancel"));
        cancel->setAutoDefault(false);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(bar);
        layout->addLayout(buttons);
    }
    void reject() override { onCancel_(); }

    QLabel* label;
    QProgressBar* bar;

private:
    std::function<void()> onCancel_;
};

}  // namespace

FileOpProgress::FileOpProgress(const QString& title, int count) : count_(std::max(count, 1)) {
    since_.start();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    auto* window = new ProgressWindow(title, [this] {
        cancelled_ = true;
        window_->hide();
    });
    window_.reset(window);
    label_ = window->label;
    bar_ = window->bar;
    bar_->setRange(0, BarSteps);
}

FileOpProgress::~FileOpProgress() = default;

bool FileOpProgress::At(int index, const QString& path) {
    index_ = index;
    if (window_) {
        label_->setText(path);
        SetBar(0, 0);
        Serve(false);
    }
    return !Cancelled();
}

int FileOpProgress::Run(const std::function<int(const CopyTicker&)>& work) {
    std::atomic<int64_t> copied{0}, total{0};
    const CopyTicker ticker = [&](int64_t c, int64_t t) {
        copied = c;
        total = t;
        return !Cancelled();
    };
    if (!window_) return work(ticker);
    std::atomic<bool> finished{false};
    int result = 0;
    std::thread worker([&] {
        result = work(ticker);
        finished = true;
        // Wakes the wait below.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { SetBar(copied, total); });
    tick.start(TickMs);
    // At least one round, so that even a short file lets the program's timers run.
    do Serve(true);
    while (!finished);
    worker.join();
    return result;
}

void FileOpProgress::Serve(bool wait) {
    ShowWhenDue();
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
    if (!window_->isVisible()) flags |= QEventLoop::ExcludeUserInputEvents;  // nothing may start meanwhile
    if (wait) flags |= QEventLoop::WaitForMoreEvents;
    QCoreApplication::processEvents(flags);
}

void FileOpProgress::ShowWhenDue() {
    if (boxes_ > 0 || Cancelled() || window_->isVisible() || since_.elapsed() < ProgressAfterMs) return;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void FileOpProgress::SetBar(int64_t copied, int64_t total) {
    // The files done and the share of the current one's bytes, each file an equal part.
    const double file = total > 0 ? double(copied) / double(total) : 0.0;
    bar_->setValue(int((index_ + file) * BarSteps / count_));
}

FileOpProgress::Box::Box(FileOpProgress& progress) : p_(progress) {
    ++p_.boxes_;
    if (p_.window_) p_.window_->hide();
}

FileOpProgress::Box::~Box() {
    --p_.boxes_;
    p_.since_.restart();
}
