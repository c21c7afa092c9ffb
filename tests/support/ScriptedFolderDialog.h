#pragma once
// A folder dialog that records every request and answers from a queue (then cancels).
#include "platform/ui/FolderDialog.h"

#include <deque>
#include <vector>

class ScriptedFolderDialog : public FolderDialogService {
public:
    ScriptedFolderDialog() { SetFolderDialogService(this); }
    ~ScriptedFolderDialog() override { SetFolderDialogService(nullptr); }

    std::optional<QString> ChooseFolder(const FolderDialogRequest& request) override {
        requests.push_back(request);
        if (answers.empty()) return std::nullopt;
        const std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<FolderDialogRequest> requests;
    std::deque<std::optional<QString>> answers;  // a folder, or std::nullopt for a cancelled dialog
};
