/*
 * Keeps one mouse mode value and calls registered callbacks when it changes. Observe stores a
 * callback under a new key in a shared table and returns a move-only subscription holding a weak
 * pointer to that table and the key. Destroying or reassigning the subscription erases the entry,
 * or does nothing once the model is gone. Set walks a snapshot of the keys.
 */
#include "display/CMouseModeModel.h"

#include <utility>
#include <vector>

// Keys grow, so the map keeps the observers in the order they came.
struct CMouseModeModel::CSubscription::CObservers {
    int nextKey = 1;
    std::map<int, Observer> entries;
};

CMouseModeModel::CSubscription::CSubscription(std::weak_ptr<CObservers> observers, int key)
    : m_observers(std::move(observers)), m_key(key) {}

CMouseModeModel::CSubscription::~CSubscription() {
    Release();
}

CMouseModeModel::CSubscription::CSubscription(CSubscription&& other) noexcept
    : m_observers(std::move(other.m_observers)), m_key(std::exchange(other.m_key, 0)) {}

CMouseModeModel::CSubscription& CMouseModeModel::CSubscription::operator=(CSubscription&& other) noexcept {
    if (this != &other) {
        Release();
        m_observers = std::move(other.m_observers);
        m_key = std::exchange(other.m_key, 0);
    }
    return *this;
}

void CMouseModeModel::CSubscription::Release() {
    // Lock fails once the model, and with it the table, is destroyed; then nothing is erased.
    if (const auto observers = m_observers.lock())
        observers->entries.erase(m_key);
    m_observers.reset();
    m_key = 0;
}

CMouseModeModel::CMouseModeModel() : m_observers(std::make_shared<CSubscription::CObservers>()) {}

CMouseModeModel::~CMouseModeModel() = default;

void CMouseModeModel::Set(MouseMode mode) {
    // Setting the current mode again tells no observer.
    if (mode == m_mode)
        return;
    m_mode = mode;
    // An observer may end its own or another's subscription while it is told.
    std::vector<int> keys;
    keys.reserve(m_observers->entries.size());
    for (const auto& entry : m_observers->entries)
        keys.push_back(entry.first);
    for (const int key : keys) {
        // An entry erased by an earlier observer is skipped; one added during this pass is not in
        // the snapshot and is told only on the next change.
        const auto found = m_observers->entries.find(key);
        if (found == m_observers->entries.end())
            continue;
        const Observer tell = found->second; // the entry may go while it runs
        tell(mode);
    }
}

CMouseModeModel::CSubscription CMouseModeModel::Observe(Observer observer) {
    // Keys start at 1, so 0, held by released or moved-from subscriptions, never names an entry.
    const int key = m_observers->nextKey++;
    m_observers->entries.emplace(key, std::move(observer));
    return CSubscription(m_observers, key);
}
