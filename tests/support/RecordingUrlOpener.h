#pragma once
// A URL opener that records what it was handed instead of starting a program.
#include "platform/files/FileOpener.h"

#include <vector>

class RecordingUrlOpener : public UrlOpenService {
public:
    RecordingUrlOpener() { SetUrlOpenService(this); }
    ~RecordingUrlOpener() override { SetUrlOpenService(nullptr); }

    bool OpenUrl(const QUrl& url) override {
        urls.push_back(url);
        return true;
    }

    std::vector<QUrl> urls;
};
