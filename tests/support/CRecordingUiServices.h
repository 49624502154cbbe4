#pragma once
// A UiServices that records every request and answers messages from a queue (Ok
// when it is empty), for tests of everything that talks to the user.

#include <deque>
#include <string>
#include <vector>

#include "display/CCollectedMessages.h"
#include "display/UiServices.h"

class CRecordingUiServices final : public UiServices {
public:
    using Message = CCollectedMessages::Message;

    MessageResult ShowMessage(std::string_view text, MessageIcon icon, MessageButtons buttons) override;
    void Beep() override { ++m_beeps; }
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

    // The answers the next messages get, in order.
    void QueueAnswer(MessageResult answer) { m_answers.push_back(answer); }

    const std::vector<Message>& Messages() const { return m_messages; }
    int Beeps() const { return m_beeps; }
    // How deep the wait cursor is nested now, and how often it was shown at all.
    int WaitDepth() const { return m_waitDepth; }
    int WaitCursorsShown() const { return m_waitCursorsShown; }
    void Clear();

private:
    std::vector<Message> m_messages;
    std::deque<MessageResult> m_answers;
    int m_beeps = 0;
    int m_waitDepth = 0;
    int m_waitCursorsShown = 0;
};
