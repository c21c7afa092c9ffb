#pragma once
// A message service that records every box and sound and answers boxes from a queue.
#include "platform/ui/MessageService.h"

#include <deque>
#include <vector>

class RecordingMessages : public MessageService {
public:
    struct Box {
        MsgKind kind;
        QString title;
        QString text;
        MsgButtons buttons;
    };

    RecordingMessages() { SetMessageService(this); }
    ~RecordingMessages() override { SetMessageService(nullptr); }

    int Show(MsgKind kind, const QString& title, const QString& text, MsgButtons buttons) override {
        boxes.push_back({kind, title, text, buttons});
        if (answers.empty()) return buttons == MsgButtons::Ok ? mrOk : mrNo;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Beep(unsigned type) override { beeps.push_back(type); }

    std::vector<Box> boxes;
    std::vector<unsigned> beeps;
    std::deque<int> answers;  // modal results handed out in order; then OK or No
};
