/*
 * Replaces the common dialogs by answers that a test queues beforehand. Each call first records
 * what the program proposed, then takes its answer through Next, so the record is kept for
 * cancelled dialogs as well. The object registers itself when made and clears the registration
 * when destroyed, so it must outlive the code that opens dialogs.
 */
#pragma once
// Answers the system's small dialogs from queues and records what each was asked.
#include "platform/ui/CommonDialogs.h"

#include <deque>
#include <vector>

class ScriptedDialogs : public CommonDialogService {
public:
    struct Query {
        QString caption, prompt, value;
    };

    ScriptedDialogs() { SetCommonDialogService(this); }
    ~ScriptedDialogs() override { SetCommonDialogService(nullptr); }

    std::optional<QString> OpenFileName(QWidget*, const QString& proposed) override {
        proposedNames.push_back(proposed);
        return Next(fileNames);
    }
    // Shares both the answers and the record with OpenFileName, so a test queues names in the
    // order the two are called.
    std::optional<QString> SaveFileName(QWidget*, const QString& proposed) override {
        proposedNames.push_back(proposed);
        return Next(fileNames);
    }
    std::optional<QColor> ChooseColor(QWidget*, const QColor& initial) override {
        colourShown.push_back(initial);
        return Next(colours);
    }
    std::optional<FontChoice> ChooseFont(QWidget*, const FontChoice& initial) override {
        fontShown.push_back(initial);
        return Next(fonts);
    }
    std::optional<QString> InputQuery(QWidget*, const QString& caption, const QString& prompt, const QString& value) override {
        queries.push_back({caption, prompt, value});
        return Next(texts);
    }

    // Answers in order; an empty queue cancels.
    std::deque<std::optional<QString>> fileNames;
    std::deque<std::optional<QColor>> colours;
    std::deque<std::optional<FontChoice>> fonts;
    std::deque<std::optional<QString>> texts;

    std::vector<QString> proposedNames;
    std::vector<QColor> colourShown;
    std::vector<FontChoice> fontShown;
    std::vector<Query> queries;

private:
    template <class T>
    static std::optional<T> Next(std::deque<std::optional<T>>& queue) {
        // A queued std::nullopt also cancels, but uses up its place: after "a", std::nullopt, "b"
        // the second dialog is cancelled and the third gets "b".
        if (queue.empty()) return std::nullopt;
        std::optional<T> answer = queue.front();
        queue.pop_front();
        return answer;
    }
};
