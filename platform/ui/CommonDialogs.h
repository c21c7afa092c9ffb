#pragma once
// The system's small dialogs (open and save file names, colour, font, one line of text), behind an
// interface so that tests can answer them.
#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

class QWidget;

// A font with the colour of its text.
struct FontChoice {
    QFont font;
    QColor color = Qt::black;
};

class CommonDialogService {
public:
    virtual ~CommonDialogService() = default;
    // An existing file to read, proposed is the name shown first; none when cancelled.
    virtual std::optional<QString> OpenFileName(QWidget* owner, const QString& proposed) = 0;
    // A file to write; none when cancelled.
    virtual std::optional<QString> SaveFileName(QWidget* owner, const QString& proposed) = 0;
    // Any colour, the full dialog open; none when cancelled.
    virtual std::optional<QColor> ChooseColor(QWidget* owner, const QColor& initial) = 0;
    // A font with its effects (colour, underline, strike-out); none when cancelled.
    virtual std::optional<FontChoice> ChooseFont(QWidget* owner, const FontChoice& initial) = 0;
    // A caption, a prompt and an edit holding value; the edited text, none when cancelled.
    virtual std::optional<QString> InputQuery(QWidget* owner, const QString& caption, const QString& prompt,
                                              const QString& value) = 0;
};

// The service in use: the real one unless a test installed another.
CommonDialogService& CommonDialogs();
// Installs a service (nullptr restores the real one); the caller keeps ownership.
void SetCommonDialogService(CommonDialogService* service);
