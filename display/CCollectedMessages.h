#pragma once
// A UiServices that holds the messages of work done away from the user (the images a
// loading series builds, a picture rendered from the command line) until its owner
// chooses when and how to show them. Every message answers Ok; beeps and the wait
// cursor mean nothing there.

#include <string>
#include <string_view>
#include <vector>

#include "display/UiServices.h"

class CCollectedMessages final : public UiServices {
public:
    struct Message {
        std::string text;
        MessageIcon icon = MessageIcon::None;
        MessageButtons buttons = MessageButtons::Ok;
        bool operator==(const Message&) const = default;
    };

    MessageResult ShowMessage(std::string_view text, MessageIcon icon, MessageButtons buttons) override {
        m_messages.push_back({std::string(text), icon, buttons});
        return MessageResult::Ok;
    }
    void Beep() override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}

    const std::vector<Message>& Messages() const { return m_messages; }
    void Clear() { m_messages.clear(); }

private:
    std::vector<Message> m_messages;
};
