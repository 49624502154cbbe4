/*
 * Records each message and answers it from the queue in order, with Ok once the queue is empty;
 * the wait cursor counts as shown only on an outermost Begin.
 */
#include "tests/support/CRecordingUiServices.h"

MessageResult CRecordingUiServices::ShowMessage(std::string_view text, MessageIcon icon,
                                                MessageButtons buttons) {
    m_messages.push_back({std::string(text), icon, buttons});
    if (m_answers.empty())
        return MessageResult::Ok;
    const MessageResult answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void CRecordingUiServices::BeginWaitCursor() {
    if (m_waitDepth++ == 0)
        ++m_waitCursorsShown;
}

void CRecordingUiServices::EndWaitCursor() {
    // An unmatched End is ignored, so the depth never goes below zero.
    if (m_waitDepth > 0)
        --m_waitDepth;
}

void CRecordingUiServices::Clear() {
    m_messages.clear();
    m_answers.clear();
    m_beeps = 0;
    m_waitDepth = 0;
    m_waitCursorsShown = 0;
}
